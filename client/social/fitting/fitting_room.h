// The item mall's fitting room and the hair salon: stand-alone previews of the own character
// drawn in a custom control of their window. The stage proc makes each once, when its window
// first asks, and deletes both when it leaves the world; the preview characters, the furniture
// preview and the choices come with the mall and salon features.
#pragma once
#include <string>

#include "client/ui/wnd/wnd_base.h"

class CWndManagerEx;
class CStageProc;

class CFittingRoom : public IWndCustom {
public:
    // In the mall: (window manager, stage proc, "WND_MALL", 12610, 12602).
    CFittingRoom(CWndManagerEx* wnd, CStageProc* proc, const char* globalName, int previewId, int listId);

    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override { return handle; }
    void Draw(int x, int y) override {}

    CWndManagerEx* wndManager() const { return wnd_; }
    CStageProc* stageProc() const { return proc_; }
    const std::string& globalName() const { return globalName_; }
    int previewId() const { return previewId_; }
    int listId() const { return listId_; }

private:
    CWndManagerEx* wnd_;
    CStageProc* proc_;
    // The Lua global that holds the window's handle (at most 127 bytes).
    std::string globalName_;
    int previewId_;
    int listId_;
    // 0: no furniture shown.
    int shownDecorateKind_ = 0;
};

// The salon preview bound to WND_SALON. The preview character, its look and drawing come with
// the salon feature; until then Pick, StepHeight and Turn change nothing and there is no height
// to confirm.
class CSalonFitting : public IWndCustom {
public:
    CSalonFitting(CWndManagerEx* wnd, CStageProc* proc) : wnd_(wnd), proc_(proc) {}

    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override { return 0; }
    void Draw(int x, int y) override {}

    // Attaches the preview to a custom control of the window (nothing when the control is
    // absent); true when attached.
    bool Begin(WndHandle window, int controlId);
    // The list's choice on the current page; the height stepped by step (clamped to the three
    // heights); the preview turned by steps facing units.
    void Pick() {}
    void StepHeight(int step) {}
    void Turn(int steps) {}
    // The preview's height byte (page 1's choice); -1 while there is no preview.
    int GetHeightIndex() const { return -1; }

    CWndManagerEx* wndManager() const { return wnd_; }
    CStageProc* stageProc() const { return proc_; }

private:
    CWndManagerEx* wnd_;
    CStageProc* proc_;
};

// The salon rows of the "game" library (game.salonfitting, game.salontallfitting,
// game.turnsalonfitting, game.salonok), registered with the row registry.
void RegisterSalonRows();
