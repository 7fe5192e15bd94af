// The notify object of the test stage's tool windows (debug setting on, "-teststage"): every
// event of those windows goes to it, and it keeps the console's values and runs its lines.
#pragma once
#include <string>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui_logic/test_stage/console_commands.h"

// The console's effects on the running game (the stage proc, its windows, Lua and sound).
class GameConsoleTarget : public IConsoleTarget {
public:
    explicit GameConsoleTarget(IWndNotify* notify) : notify_(notify) {}
    ChatInputState& History() override;
    void ResetDrawList() override;
    void EnterMap(uint32_t mapId) override;
    bool HasWindowDefinition(int32_t id) override;
    int32_t HighestWindowDefinition() override;
    uint32_t CreateTestWindow(int32_t defId) override;
    void DestroyWindow(uint32_t handle) override;
    void ClearTestBubble() override;
    void InitIconColourTest() override;
    void InitBubbleTest() override;
    bool RunLua(std::string_view chunk) override;
    void ToggleInfoDisplay() override;
    void ShowObject(int32_t objectId) override;
    void ClearKeptMagic() override;
    void SetDayHour(int hour) override;
    void SetLight(int value) override;
    void PlayMusic(const std::string& path) override;
    void StopMusic() override;
    void MessageBox(const std::string& text) override;
    void ExportImages() override;
    void ExportCharacterArea() override;
    void ExportObjects(int32_t first, int32_t last) override;
    bool WriteExportFile(const char* name, std::string_view bytes, std::string* shownPath) override;
    std::string BuildStamp() override;

private:
    IWndNotify* notify_;
};

// The information display flag that "showinfo" toggles.
bool TestInfoDisplay();

class CTestWndHandler : public IWndNotify {
public:
    CTestWndHandler() : target_(this) {}
    int OnNotify(CWndBase* wnd, int kind, int defId, uint32_t p1, uint32_t p2) override;
    // Runs one console line (the console edit's Enter).
    void RunConsoleLine(const char* line);
    // The console row of that name with an argument, without the history (the chat's
    // "freewin"); false for no such row.
    bool RunMember(const char* name, const char* argument);
    TestConsoleState& console() { return console_; }
    // Events heard so far.
    int events = 0;

private:
    TestConsoleState console_;
    GameConsoleTarget target_;
};
