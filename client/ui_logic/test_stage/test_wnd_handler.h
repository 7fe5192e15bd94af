// The notify object of the test stage's tool windows (debug setting on, "-teststage"): every
// event of those windows goes to it, and it keeps the console's values and runs its lines.
#pragma once
#include <string>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui_logic/test_stage/console_commands.h"
#include "client/ui_logic/test_stage/test_stage.h"

// The console's effects on the running game (the stage proc, its windows, Lua and sound).
class GameConsoleTarget : public IConsoleTarget {
public:
    GameConsoleTarget(IWndNotify* notify, TestStage* stage, const TestConsoleState* console)
        : notify_(notify), stage_(stage), console_(console) {}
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
    TestStage* stage_;
    const TestConsoleState* console_;
};

// The test input step's effects on the running stage.
class GameTestStageActions : public ITestStageActions {
public:
    GameTestStageActions(TestStage& stage, TestConsoleState& console, IConsoleTarget& target)
        : stage_(stage), console_(console), target_(target) {}
    void ShowObject(int32_t objectId) override { target_.ShowObject(objectId); }
    void ReloadWindowScripts() override;
    void RunLastConsoleLine() override;
    void ReloadObjectDefinitions() override;
    void ReloadMap() override;
    void ReloadWorldScripts() override;
    void ReloadWindowDefinitions() override;
    void WalkTo(int x, int y) override;
    void Attack(int x, int y, int style, int level) override;
    void Cast(int x, int y, int action, int32_t magicId) override;
    void PlaceAt(int x, int y) override;

private:
    TestStage& stage_;
    TestConsoleState& console_;
    IConsoleTarget& target_;
};

// The information display flag that "showinfo" toggles.
bool TestInfoDisplay();

class CTestWndHandler : public IWndNotify {
public:
    CTestWndHandler() : target_(this, &stage_, &console_), actions_(stage_, console_, target_) {}
    int OnNotify(CWndBase* wnd, int kind, int defId, uint32_t p1, uint32_t p2) override;
    // Runs one console line (the console edit's Enter).
    void RunConsoleLine(const char* line);
    // The console row of that name with an argument, without the history (the chat's
    // "freewin"); false for no such row.
    bool RunMember(const char* name, const char* argument);
    TestConsoleState& console() { return console_; }
    TestStage& stage() { return stage_; }
    // The test stage's set-up in the running stage proc (its start arguments choose the map and
    // the message-check mode); the proc's update becomes TestUpdate.
    void StartTestStage();
    // One tick of the test stage's window side: the console key, the windows' input, the map
    // objects, the colour pick and the test input step.
    void TestTick(CommandKeyInput& keys);
    // The developer-test rows of "game" (debug setting only; they do nothing without it).
    void TestBiasColor(uint32_t window, int set);
    void TestPickMode(uint32_t window, int mode);
    void TestInitValues();
    void TestCopyValues();
    void TestBubbleClose();
    void TestBubbleValues(int fromData);
    void TestBubbleColourCode();
    // Events heard so far.
    int events = 0;

private:
    TestConsoleState console_;
    TestStage stage_;
    GameConsoleTarget target_;
    GameTestStageActions actions_;
};
