// What the toolkit reads from the game window, through one narrow interface that the program
// registers at start-up (the toolkit never includes the program's headers). Nothing registered
// answers 0 and false.
#pragma once
#include <cstdint>

class UiHost {
public:
    virtual ~UiHost() = default;
    // Logic ticks run since start (OnUpdate's second value).
    virtual uint32_t LogicTickCount() const { return 0; }
    // The [SYSTEM] Debug setting.
    virtual bool DebugEnabled() const { return false; }
    // The game screen size (0 while unknown).
    virtual int ScreenWidth() const { return 0; }
    virtual int ScreenHeight() const { return 0; }
    // The input-layer handle of the game window's command key device (-1 while none).
    virtual int CommandKeyDevice() const { return -1; }
    // The game window's shadow switch (framed dialogs draw their drop shadow while it is on).
    virtual bool ShadowSwitch() const { return false; }
};

void SetUiHost(UiHost* host);
UiHost* GetUiHost();  // null while nothing is registered
uint32_t UiLogicTickCount();
bool UiDebugEnabled();
bool UiShadowSwitch();
