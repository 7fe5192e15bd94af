// The test stage's window events and the console's effects on the running game.
#include "client/ui_logic/test_stage/test_wnd_handler.h"

#include <algorithm>

#include "client/app/gameWnd.h"
#include "client/stage/chat_input.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/test_stage/export_folder.h"
#include "client/ui_logic/test_stage/picture_exporters.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_scripts.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/ui_input.h"
#include "platform/video/dxvideo.h"
#include "gfx/render/draw_list.h"
#include "platform/sound/dxsound.h"
#include "engine/util/format_checked.h"

namespace {


// Connects the test stage's tool windows and console to the running game. OnNotify receives the
// windows' events and passes typed lines to RunConsoleCommand together with GameConsoleTarget,
// while TestTick turns mouse and keys into a TestInputTick that TestStage::RunInput plays out
// through GameTestStageActions. The handler, the target and the actions share one console state,
// which holds the open test window's handle and definition id and the last line. The window
// manager and the stage proc are looked up again at each call and checked for null, so a console
// effect without them does nothing or returns an empty result. StartTestStage has to come before
// TestTick, which needs the tool handles and the character.
constexpr int kMusicVolume = 100;
constexpr int kMusicFileKind = 1;
constexpr const char* kBuildCodeName = "veyrun";

bool infoDisplay = false;

CWndManagerEx* Windows() { return GetLuaWindowManager(); }

}  // namespace

bool TestInfoDisplay() { return infoDisplay; }

// The fallback keeps the console usable without a stage proc. The two histories are separate, and
// the choice is made at each call, so a caller should not hold the reference across a change of
// proc.
ChatInputState& GameConsoleTarget::History() {
    static ChatInputState standalone;
    return CurrentStageProc ? CurrentStageProc->chatInput : standalone;
}

void GameConsoleTarget::ResetDrawList() { ::ResetDrawList(); }

void GameConsoleTarget::EnterMap(uint32_t mapId) {
    if (CurrentStageProc) CurrentStageProc->EnterStage(mapId, 0, 0);
}

bool GameConsoleTarget::HasWindowDefinition(int32_t id) {
    CWndManagerEx* windows = Windows();
    return windows && windows->Definitions().count(id);
}

// The definitions are sorted by id, so the last key is the highest; 0 stands for no manager or no
// definitions.
int32_t GameConsoleTarget::HighestWindowDefinition() {
    CWndManagerEx* windows = Windows();
    return windows && !windows->Definitions().empty() ? windows->Definitions().rbegin()->first : 0;
}

// Returns 0 for a missing manager, an unknown id or a failed creation. Passing notify_ is what
// brings the new window's events to the handler.
uint32_t GameConsoleTarget::CreateTestWindow(int32_t defId) {
    CWndManagerEx* windows = Windows();
    if (!windows || !windows->Definitions().count(defId)) return 0;
    CWndBase* wnd = windows->CreateWnd(defId, 0, 0, notify_);
    return wnd ? wnd->handle : 0;
}

void GameConsoleTarget::DestroyWindow(uint32_t handle) {
    if (CWndManagerEx* windows = Windows()) windows->DestroyWnd(handle);
}

void GameConsoleTarget::ClearTestBubble() {
    if (stage_) stage_->CloseBubbleTest();
}

// The handle is read from the console state at the time of the call, so the console must have
// stored the new window's handle before this runs.
void GameConsoleTarget::InitIconColourTest() {
    if (stage_ && console_) stage_->InitIconColourTest(console_->testWnd);
}

void GameConsoleTarget::InitBubbleTest() {
    if (stage_ && console_) stage_->InitBubbleTest(console_->testWnd);
}

bool GameConsoleTarget::RunLua(std::string_view chunk) {
    CLuaObj* lua = GetLuaObj();
    return lua && lua->RunBuffer(chunk.data(), chunk.size(), "CLua");
}

void GameConsoleTarget::ToggleInfoDisplay() { infoDisplay = !infoDisplay; }

// Without a test character the player's own sprite changes instead, and an id of 0 or less then
// does nothing. With one, a positive id hides the layered look and shows that object, while 0 or
// less brings the layers back.
void GameConsoleTarget::ShowObject(int32_t objectId) {
    CCharObject* ch = stage_ ? stage_->Character() : nullptr;
    if (!ch) {
        CSprite* own = CurrentStageProc ? CurrentStageProc->OwnCharacter() : nullptr;
        if (own && objectId > 0) own->ChangeThing(objectId, true);
        return;
    }
    if (objectId > 0) {
        ch->EnableDollLayers(false);
        ch->ChangeThing(objectId, true);
        return;
    }
    // Back to its own look: the layers again, the saved look, every layer rebuilt.
    ch->EnableDollLayers(true);
    // stage_ cannot be null here, because ch was obtained through it.
    stage_->ApplyLook();
}

// The character keeps no magic id from a cast here: nothing to clear.
void GameConsoleTarget::ClearKeptMagic() {}

void GameConsoleTarget::SetDayHour(int hour) {
    if (CurrentStageProc) CurrentStageProc->Map().SetDayHour(hour, false);
}

void GameConsoleTarget::SetLight(int value) {
    if (CCharObject* ch = stage_ ? stage_->Character() : nullptr) ch->lightIntensity = value;
}

void GameConsoleTarget::PlayMusic(const std::string& path) {
    SoundPlayMusic(path.c_str(), kMusicVolume, true, false, kMusicFileKind);
}

void GameConsoleTarget::StopMusic() { SoundStopMusic(false); }

void GameConsoleTarget::MessageBox(const std::string& text) {
    if (CWndManagerEx* windows = Windows()) windows->MessageBox(text.c_str(), 0, 0, 0, nullptr);
}

namespace {
// Runs one export over the export folder of the current folder and shows how it ended.
template <typename Run>
void RunExport(GameConsoleTarget& target, Run run) {
    ExportFolder folder;
    PictureExporter exporter(folder, GameExportScene());
    const int written = run(exporter);
    // A message from the exporter takes the place of the file count, so it has to be read after
    // the run.
    target.MessageBox(exporter.message().empty()
                          ? FormatCheckedString("%d files exported to %s.", written, folder.FolderPath(""))
                          : exporter.message());
}
}  // namespace

void GameConsoleTarget::ExportImages() {
    RunExport(*this, [](PictureExporter& e) { return e.ExportImages(); });
}

void GameConsoleTarget::ExportCharacterArea() {
    RunExport(*this, [](PictureExporter& e) { return e.ExportCharacterArea(); });
}

void GameConsoleTarget::ExportObjects(int32_t first, int32_t last) {
    RunExport(*this, [&](PictureExporter& e) { return e.ExportObjectFigures(first, last); });
}

bool GameConsoleTarget::WriteExportFile(const char* name, std::string_view bytes, std::string* shownPath) {
    std::string message;
    return ExportFolder().Write("", name, bytes, shownPath, &message);
}

// Both macros are fixed when this source file is compiled, so a build that recompiles only other
// files keeps the earlier stamp.
std::string GameConsoleTarget::BuildStamp() {
    // The compiler takes __DATE__ and __TIME__ from SOURCE_DATE_EPOCH when it is set.
    return FormatCheckedString("%s\n%s\n%s", kBuildCodeName, __DATE__, __TIME__);
}

// ---- the test input step's effects ----

namespace {
CCharObject* TestCharacter(TestStage& stage) { return stage.Character(); }
}  // namespace

void GameTestStageActions::ReloadWindowScripts() {
    if (CWndManagerEx* windows = Windows()) windows->ReloadScripts();
}

void GameTestStageActions::RunLastConsoleLine() {
    // A copy, because RunConsoleCommand gets the same console state by modifiable reference and
    // may overwrite lastLine while the line is still in use.
    const std::string line = console_.lastLine;
    if (!line.empty()) RunConsoleCommand(console_, target_, line);
}

// The order matters: the definitions are loaded first, then the objects on the stage are refreshed
// from them, and last the draw list built from the earlier state is dropped.
void GameTestStageActions::ReloadObjectDefinitions() {
    if (CGameWnd* game = GetGameWnd()) game->ReloadSystemObjects();
    if (CurrentStageProc) CurrentStageProc->RefreshStageObjects();
    ::ResetDrawList();
}

void GameTestStageActions::ReloadMap() {
    if (CurrentStageProc) CurrentStageProc->EnterStage(CurrentStageProc->currentMapId, 0, 0);
}

void GameTestStageActions::ReloadWorldScripts() {
    if (CGameWnd* game = GetGameWnd())
        ::ReloadScripts(game->systemFile_, CurrentStageProc ? CurrentStageProc->spriteManager_ : nullptr);
}

void GameTestStageActions::ReloadWindowDefinitions() {
    if (CWndManagerEx* windows = Windows()) windows->ReloadWindows(true);
}

void GameTestStageActions::WalkTo(int x, int y) {
    if (CCharObject* ch = TestCharacter(stage_)) ch->WalkToPoint(x, y);
}

// x and y are map pixels. FacePoint takes 16.16 fixed point, so 400 becomes 26214400, while
// PlayMotion takes the plain pixels. Coordinates must stay below 32768, as 32768 * 65536 no longer
// fits a 32-bit int.
void GameTestStageActions::Attack(int x, int y, int style, int level) {
    if (CCharObject* ch = TestCharacter(stage_)) {
        ch->FacePoint(x * 65536, y * 65536);
        ch->PlayMotion(x, y, style, 0, level);
    }
}

// Works like Attack, except that PlayMotion's last argument carries the magic id instead of the
// attack level.
void GameTestStageActions::Cast(int x, int y, int action, int32_t magicId) {
    if (CCharObject* ch = TestCharacter(stage_)) {
        ch->FacePoint(x * 65536, y * 65536);
        ch->PlayMotion(x, y, action, 0, magicId);
    }
}

void GameTestStageActions::PlaceAt(int x, int y) {
    if (CCharObject* ch = TestCharacter(stage_)) {
        // The move is stopped before the jump so that a walk under way does not carry on from the
        // new place.
        ch->StopMove(false);
        ch->SetPosition(x * 65536, y * 65536);
    }
}

// ---- the handler ----

void CTestWndHandler::StartTestStage() {
    CStageProc* proc = CurrentStageProc;
    // A second start argument of 2 selects the message check, which also drops the map: arguments
    // 999 and 0 start map 999, while 999 and 2 pass map 0 with messageCheck true.
    const bool messageCheck = proc && proc->startArgs[1] == 2;
    stage_.Start(proc, this, proc && !messageCheck ? static_cast<uint32_t>(proc->startArgs[0]) : 0u, messageCheck);
    if (!proc) return;
    // The proc is switched over only after Start has set up the stage, so the first TestUpdate
    // finds the windows and the character in place.
    proc->updateState = &CStageProc::TestUpdate;
    proc->drawState = &CStageProc::DrawInGame;
}

void CTestWndHandler::TestTick(CommandKeyInput& keys) {
    CStageProc* proc = CurrentStageProc;
    if (!proc) return;
    CWndManagerEx* windows = proc->wndManager_;
    // Step 1: the console key gives the console edit the focus unless an edit has it.
    if (windows && keys.Pressed(0)) {
        CWndBase* focus = windows->GetWnd(windows->focusHandle);
        // The cast gives null for a null pointer too, so having no focused window counts the same
        // as focus on something other than an edit.
        if (!dynamic_cast<CWndEdit*>(focus)) {
            if (CWndBase* edit = windows->FindChild(stage_.tools[3], test_stage::kConsoleEdit)) {
                // Drops the characters already typed, so the console key itself does not end up in
                // the edit that is about to get the focus.
                Input().ClearTypedText();
                windows->FocusFirst(edit);
            }
        }
    }
    // Step 2.
    proc->hoveredWnd = windows ? windows->ProcessInput() : 0;
    if (proc->spriteManager_) proc->spriteManager_->UpdateAll();
    // Step 3: the colour pick.
    int x = 0, y = 0;
    Input().GetMousePos(&x, &y);
    // Keeps GetFramePixel to coordinates inside the game area; the cursor can lie outside it.
    const bool inGameArea = x >= 0 && y >= 0 && x < GameAreaWidth() && y < GameAreaHeight();
    const bool armed = stage_.cursorMode == test_stage::kPickBase || stage_.cursorMode == test_stage::kPickMask;
    if (armed && inGameArea && Input().MouseIsPressed(0)) stage_.PickColour(GetFramePixel(x, y), console_.testWnd);
    // Tested again because PickColour disarms the mode; this way the plain cursor returns in the
    // same tick as the pick.
    const bool stillArmed = stage_.cursorMode == test_stage::kPickBase || stage_.cursorMode == test_stage::kPickMask;
    SetCursorShape(stillArmed ? test_stage::kArmedCursor : test_stage::kPlainCursor);
    // Step 4: the test input step, while the mouse is on the map.
    if (!proc->stage || !proc->IsStageInputFree(proc->hoveredWnd)) return;
    const MapView view = proc->stage->View();
    TestInputTick tick;
    tick.keys = &keys;
    tick.leftPressed = Input().MouseIsPressed(0);
    tick.rightPressed = Input().MouseIsPressed(1);
    tick.mapX = x + view.viewX;
    // Screen y grows downwards and map y upwards, hence the flip. With mapHeight 2000, viewY 500
    // and verticalOffset 0, screen row 100 gives 2000 - 500 - 1 + 0 - 100 = 1399, and row 101
    // gives 1398.
    tick.mapY = view.mapHeight - view.viewY - 1 + view.verticalOffset - y;
    stage_.RunInput(tick, console_, actions_);
}

// Events of every control but the console edit go to TestStage. The console edit's own events
// either run a line or step through the history. The result is 1 on every path, whether or not
// anything was done.
int CTestWndHandler::OnNotify(CWndBase* wnd, int kind, int defId, uint32_t p1, uint32_t p2) {
    ++events;
    // The open test window re-created by a reload of the window definitions.
    if (wnd && kind == kWndEvReload && !wnd->parentHandle && console_.testWndId && wnd->definitionId == console_.testWndId) {
        // The stored handle belonged to the window before the reload, so the new one is adopted by
        // matching the definition id, for top-level windows only. The event still goes on to
        // TestStage::OnEvent below.
        console_.testWnd = wnd->handle;
        if (console_.testWndId == test_console::kBubbleTestWnd) stage_.InitBubbleTest(wnd->handle);
    }
    if (wnd && defId != test_stage::kConsoleEdit) {
        stage_.OnEvent(wnd, kind, defId, p1, p2);
        return 1;
    }
    if (!wnd) return 1;
    auto* edit = dynamic_cast<CWndEdit*>(wnd);
    if (!edit) return 1;
    if (kind == kWndOnEditInput) {
        const std::string line = edit->GetText();
        if (!line.empty()) {
            // Cleared before the line runs, and the edit is not touched afterwards: a console line
            // can reload or destroy windows, this edit's among them.
            edit->SetText("");
            RunConsoleLine(line.c_str());
        }
    } else if (kind == kWndOnEnter && (p1 == ChatInputState::kRecallPrevious || p1 == ChatInputState::kRecallNext)) {
        if (CurrentStageProc) CurrentStageProc->OnChatHistoryKey(wnd, p1);
    }
    return 1;
}

void CTestWndHandler::RunConsoleLine(const char* line) { RunConsoleCommand(console_, target_, line ? line : ""); }

bool CTestWndHandler::RunMember(const char* name, const char* argument) {
    return RunConsoleMember(console_, target_, name ? name : "", argument ? argument : "");
}

// ---- the developer-test rows ----

void CTestWndHandler::TestBiasColor(uint32_t, int set) {
    // The window argument is unused; the edits are read from the console's open test window. set
    // is 0 for the base colours and 12 for the mask.
    if (UiDebugEnabled()) stage_.ApplyIconColourSet(console_.testWnd, set);
}

// Unlike the other rows, this one uses the window passed in: it is the box whose checked state
// arms the pick.
void CTestWndHandler::TestPickMode(uint32_t window, int mode) {
    if (UiDebugEnabled()) stage_.ArmColourPick(window, mode);
}

void CTestWndHandler::TestInitValues() {
    if (UiDebugEnabled()) stage_.ReadIconColours(console_.testWnd);
}

void CTestWndHandler::TestCopyValues() {
    if (UiDebugEnabled()) stage_.CopyIconValues(console_.testWnd);
}

void CTestWndHandler::TestBubbleClose() {
    if (!UiDebugEnabled() || console_.testWndId != test_console::kBubbleTestWnd) return;
    // The bubble is removed while its test window still exists. Clearing the handle and id
    // afterwards keeps a later reload event from matching a closed test.
    stage_.CloseBubbleTest();
    target_.DestroyWindow(console_.testWnd);
    console_.testWnd = 0;
    console_.testWndId = 0;
}

void CTestWndHandler::TestBubbleValues(int fromData) {
    // Only exactly 1 takes the values from the bubble record; any other number reads them from the
    // spins.
    if (UiDebugEnabled() && console_.testWndId == test_console::kBubbleTestWnd) stage_.ApplyBubbleTest(fromData == 1);
}

void CTestWndHandler::TestBubbleColourCode() {
    if (UiDebugEnabled() && console_.testWndId == test_console::kBubbleTestWnd) stage_.OnBubbleColourCode();
}
