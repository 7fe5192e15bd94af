// The test stage's window events and the console's effects on the running game.
#include "client/ui_logic/test_stage/test_wnd_handler.h"

#include <algorithm>

#include "client/stage/chat_input.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/test_stage/export_folder.h"
#include "client/world/objects/sprite.h"
#include "gfx/render/draw_list.h"
#include "platform/sound/dxsound.h"
#include "engine/util/format_checked.h"

namespace {

constexpr int kConsoleEdit = 62;
constexpr int kMusicVolume = 100;
constexpr int kMusicFileKind = 1;
constexpr const char* kBuildCodeName = "veyrun";

bool infoDisplay = false;

CWndManagerEx* Windows() { return GetLuaWindowManager(); }

}  // namespace

bool TestInfoDisplay() { return infoDisplay; }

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

int32_t GameConsoleTarget::HighestWindowDefinition() {
    CWndManagerEx* windows = Windows();
    return windows && !windows->Definitions().empty() ? windows->Definitions().rbegin()->first : 0;
}

uint32_t GameConsoleTarget::CreateTestWindow(int32_t defId) {
    CWndManagerEx* windows = Windows();
    if (!windows || !windows->Definitions().count(defId)) return 0;
    CWndBase* wnd = windows->CreateWnd(defId, 0, 0, notify_);
    return wnd ? wnd->handle : 0;
}

void GameConsoleTarget::DestroyWindow(uint32_t handle) {
    if (CWndManagerEx* windows = Windows()) windows->DestroyWnd(handle);
}

void GameConsoleTarget::ClearTestBubble() {}
void GameConsoleTarget::InitIconColourTest() {}
void GameConsoleTarget::InitBubbleTest() {}

bool GameConsoleTarget::RunLua(std::string_view chunk) {
    CLuaObj* lua = GetLuaObj();
    return lua && lua->RunBuffer(chunk.data(), chunk.size(), "CLua");
}

void GameConsoleTarget::ToggleInfoDisplay() { infoDisplay = !infoDisplay; }

void GameConsoleTarget::ShowObject(int32_t objectId) {
    CSprite* own = CurrentStageProc ? CurrentStageProc->OwnCharacter() : nullptr;
    if (own && objectId > 0) own->ChangeThing(objectId, true);
}

void GameConsoleTarget::ClearKeptMagic() {}

void GameConsoleTarget::SetDayHour(int hour) {
    if (CurrentStageProc) CurrentStageProc->Map().SetDayHour(hour, false);
}

void GameConsoleTarget::SetLight(int value) {}

void GameConsoleTarget::PlayMusic(const std::string& path) {
    SoundPlayMusic(path.c_str(), kMusicVolume, true, false, kMusicFileKind);
}

void GameConsoleTarget::StopMusic() { SoundStopMusic(false); }

void GameConsoleTarget::MessageBox(const std::string& text) {
    if (CWndManagerEx* windows = Windows()) windows->MessageBox(text.c_str(), 0, 0, 0, nullptr);
}

void GameConsoleTarget::ExportImages() {}
void GameConsoleTarget::ExportCharacterArea() {}
void GameConsoleTarget::ExportObjects(int32_t, int32_t) {}

bool GameConsoleTarget::WriteExportFile(const char* name, std::string_view bytes, std::string* shownPath) {
    std::string message;
    return ExportFolder().Write("", name, bytes, shownPath, &message);
}

std::string GameConsoleTarget::BuildStamp() {
    // The compiler takes __DATE__ and __TIME__ from SOURCE_DATE_EPOCH when it is set.
    return FormatCheckedString("%s\n%s\n%s", kBuildCodeName, __DATE__, __TIME__);
}

int CTestWndHandler::OnNotify(CWndBase* wnd, int kind, int defId, uint32_t p1, uint32_t p2) {
    ++events;
    if (!wnd || defId != kConsoleEdit) return 1;
    auto* edit = dynamic_cast<CWndEdit*>(wnd);
    if (!edit) return 1;
    if (kind == kWndOnEditInput) {
        const std::string line = edit->GetText();
        if (!line.empty()) {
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
