// The stage's command, input and focus members: those built, and those whose windows have not
// landed yet (each traces its name once).
#include "client/ui_logic/commands/command_members.h"

#include <cstring>
#include <string>

#include "client/app/shell_links.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/find_child_or_trace.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/binding/binding_table.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/player_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/maps/stage_map.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/client_utils.h"

namespace {

// Carries out what the player does in the stage's windows: names committed on leaving an edit,
// clicks on target buttons, submitted values and clicks on the stage map. A handler finds its
// control through a Lua global or the clicked window's parent handle, checks it together with the
// stage's state, and then calls the own character, a send function or the robot store. Refusals
// reach the player as system lines or a message box, while a missing window, control or character
// ends the handler with nothing sent. Both name edits share NameRefused and RefuseName, and both
// target buttons share ActionTarget.
void CommandSystemLine(const std::string& text) { GetStageWindowUi().AddSystemMessage(text.c_str(), kSystemLineKind); }

// A control of the window a Lua global names; null (traced under the caller's name) when the
// window is open without it.
CWndBase* ControlOfGlobal(const char* global, int controlId, const char* caller) {
    CWndManagerEx* manager = GetLuaWindowManager();
    CWndBase* window = maps::WindowOfGlobal(manager, global);
    return window ? FindChildOrTrace(*manager, window->handle, controlId, caller) : nullptr;
}

// Null both without an own character and when it is not a CPlayerObject, so callers need just this
// one check.
CPlayerObject* OwnPlayer(CStageProc& proc) { return dynamic_cast<CPlayerObject*>(proc.OwnCharacter()); }

// The character a target-window button names by its value, when the own player may act on it.
CCharObject* ActionTarget(CStageProc& proc, const CWndBase* button, CPlayerObject** own) {
    constexpr int kBusyActionState = 7;
    *own = OwnPlayer(proc);
    if (!button || !*own || !proc.spriteManager_ || (*own)->current.kind == kBusyActionState) return nullptr;
    // The button carries a handle rather than a pointer, so the object is looked up anew at each
    // click and one that is not found ends the action. The class test has to come before
    // AsCharObject, because the handle may name a sprite that is not a character.
    CSprite* object = proc.spriteManager_->GetObject(ObjectHandle(button->appdata));
    if (!object || !object->IsKindOf(class_code::kCharacter)) return nullptr;
    return object->AsCharObject();
}

// A typed name refused: the kept name back into its edit, and the refusal with the typed name
// as its argument.
void RefuseName(CWndStatic* edit, const char* kept, int textId, const std::string& typed) {
    // With the kept name back in the edit, the next loss of focus finds no change and does not
    // repeat the refusal.
    edit->SetText(kept);
    CommandSystemLine(MsgStringF(textId, typed));
}

// True means refused. The tests stop at the first hit, so the banned-word filter sees only names
// that passed the other two. It takes a writable buffer and therefore works on a copy, which
// leaves the caller's text as typed for the refusal line.
bool NameRefused(const std::string& name, bool maskBanned) {
    std::string copy = name;
    return !IsValidName(name.c_str(), false, true) || ShellContainsReservedWord(name.c_str()) ||
           ShellFilterBannedWords(copy.data(), maskBanned, false);
}

}  // namespace

void OnChatTabClick(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) {
    // A missing window gives -1, which the range test below rejects together with indexes past the
    // last chat window; the current window then stays as it was.
    const int index = wnd ? wnd->GetRadioIndex() : -1;
    if (index >= 0 && index < ChatOutput::kWindows) GetStageWindowUi().chat().currentWindow = index;
}

void CheckNicknameEdit(CStageProc& proc) {
    constexpr int kNicknameEdit = 376, kNicknameRefused = 641;
    auto* own = dynamic_cast<CCharObject*>(proc.OwnCharacter());
    auto* edit = dynamic_cast<CWndStatic*>(ControlOfGlobal("WND_CHAR_INFO", kNicknameEdit, "CheckNicknameEdit"));
    if (!own || !edit) return;
    const std::string typed = edit->GetText();
    // Leaving the edit without a change must send nothing, and the name check is skipped too, so a
    // name already in use is not refused here.
    if (typed == own->secondName) return;
    if (NameRefused(typed, false)) RefuseName(edit, own->secondName, kNicknameRefused, typed);
    else SendSecondNameChange(typed.c_str());
}

void OnNicknameFocus(CStageProc& proc, CWndBase*, uint32_t focused, uint32_t) {
    if (focused == 0) CheckNicknameEdit(proc);
}

void OnPetNameFocus(CStageProc& proc, CWndBase*, uint32_t focused, uint32_t) {
    constexpr int kPetNameEdit = 881, kPetNameRefused = 416;
    constexpr size_t kPetNameBytes = 24;
    if (focused != 0) return;
    auto* edit = dynamic_cast<CWndStatic*>(ControlOfGlobal("WND_PET_INFO", kPetNameEdit, "OnPetNameFocus"));
    if (!edit) return;
    // The cut comes first, so the comparison, the check and the request all work on the same
    // shortened text, and a multibyte character is not split at the end.
    const std::string typed = CutToWholeChars(edit->GetText(), kPetNameBytes + 1);
    if (typed == proc.petName.data()) return;
    // Empty text is refused here by its own test, before the name check is asked.
    if (typed.empty() || NameRefused(typed, true)) {
        RefuseName(edit, proc.petName.data(), kPetNameRefused, typed);
        return;
    }
    // Puts the shortened text into the edit, so the player sees exactly the name that is sent.
    edit->SetText(typed.c_str());
    proc.SendPetRename(typed.c_str());
}

void OnCloseParentWnd(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) {
    CWndManagerEx* manager = GetLuaWindowManager();
    // The parent is looked up first, so DestroyWnd is called only for a handle that still names a
    // window.
    if (wnd && manager && manager->GetWnd(wnd->parentHandle)) manager->DestroyWnd(wnd->parentHandle);
}

void OnTargetCommand(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    constexpr int kAttackMove = 3, kAttackAction = 1, kApproachMove = 5, kApproachAction = 4;
    constexpr uint32_t kApproachableFlag = 0x1;
    CPlayerObject* own = nullptr;
    CCharObject* target = ActionTarget(proc, wnd, &own);
    if (!target) return;
    // The handle is copied because the calls below identify the target by handle; none of them
    // needs the pointer again.
    const ObjectHandle handle = target->handle;
    // Enemies are attacked and get their info window updated. Others are approached only when
    // their state word has the approachable bit; without it the click does nothing.
    if (own->IsEnemyOf(target)) {
        own->SetPendingMagic(kAttackMove, handle, 0, 0, 0);
        if (own->MoveToTarget(handle, kAttackMove)) own->SetAction(kAttackAction, handle, 0);
        proc.UpdateNpcInfoWnd(handle);
    } else if ((target->stateWord1 & kApproachableFlag) && !own->MoveToTarget(handle, kApproachMove)) {
        own->SetAction(kApproachAction, handle, 0);
    }
}

void OnTargetMagic(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    CPlayerObject* own = nullptr;
    CCharObject* target = ActionTarget(proc, wnd, &own);
    if (!target) return;
    own->UseMagic(proc.pendingMagicId, target->handle, 0, 0);
    proc.UpdateNpcInfoWnd(target->handle);
}

// Works only while the cursor is in the self-magic mode. The mode is cleared after the use, so one
// choice of a magic gives one use and a second click does nothing.
void OnSelfMagicClick(CStageProc& proc, CWndBase*, uint32_t, uint32_t) {
    constexpr int kSelfMagicCursor = 17;
    CPlayerObject* own = OwnPlayer(proc);
    if (proc.cursorMode != kSelfMagicCursor || !own) return;
    own->UseMagic(proc.pendingMagicId, own->handle, 0, 0);
    proc.cursorMode = 0;
}

void OnValueSubmit(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) {
    constexpr int kEmptyValueText = 1885;
    CWndManagerEx* manager = GetLuaWindowManager();
    CWndBase* window = wnd && manager ? manager->GetWnd(wnd->parentHandle) : nullptr;
    if (!window) return;
    // The button's value is the control id of the text field, so one handler serves windows with
    // different field ids.
    auto* field = dynamic_cast<CWndStatic*>(FindChildOrTrace(*manager, window->handle, int(wnd->appdata), "OnValueSubmit"));
    if (!field) return;
    const std::string text = field->GetText();
    // An empty field keeps the window open under the message box, so the player can type and
    // submit again.
    if (text.empty()) {
        const char* message = GetMsgString(kEmptyValueText);
        manager->MessageBox(message ? message : "", 0, window->handle, 0, nullptr);
        return;
    }
    // The window's own value goes out with the text as the number of the request. It is read
    // before DestroyWnd, after which the window pointer must not be used.
    SendCommand77(int(window->appdata), text.c_str());
    manager->DestroyWnd(window->handle);
}

// Scales a click inside the border to a cell, in 64 bits so that the products cannot overflow. On
// false, column and row are left untouched.
bool StageMapClickCell(const StageMapClick& click, int* column, int* row) {
    const int64_t innerWidth = int64_t{click.width} - 2 * int64_t{click.borderX};
    const int64_t innerHeight = int64_t{click.height} - 2 * int64_t{click.borderY};
    // A control no larger than its border has no map inside.
    if (innerWidth <= 0 || innerHeight <= 0 || click.mapWidth <= 0 || click.mapHeight <= 0) return false;
    // Takes the border off: with a control 220 by 170 and borders of 10, a mouse at (60, 10)
    // becomes x 50, y 0 in an inner area of 200 by 150.
    const int64_t x = int64_t{click.mouseX} - click.borderX, y = int64_t{click.mouseY} - click.borderY;
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return false;
    // Multiplying before dividing keeps the precision. For a map of 3200 by 2400 pixels, x 50
    // gives 50 * 100 / 200 = column 25, and y 0 gives 149 * 75 / 150 = row 74, the top one. The
    // bottom line, y 149, gives row 0.
    constexpr int64_t kCellPixels = 32;
    *column = int(x * (click.mapWidth / kCellPixels) / innerWidth);
    // Rows are counted from the bottom.
    *row = int((innerHeight - 1 - y) * (click.mapHeight / kCellPixels) / innerHeight);
    return true;
}

void OnStageMapClick(CStageProc& proc, CWndBase*, uint32_t, uint32_t) {
    constexpr int kUnwalkableText = 3964;
    constexpr int kTargetSet = 5054, kTargetMap = 5055, kTargetColumn = 5056, kTargetRow = 5057;
    constexpr int kWalkOn = 5050, kWalkMap = 5051, kWalkColumn = 5052, kWalkRow = 5053, kWalkDone = 5058;
    CStage* stage = proc.stage.get();
    CWndBase* host = ControlOfGlobal("WND_STAGEMAP", kStageMapHostId, "OnStageMapClick");
    RobotStore* store = GetRobotStore();
    if (!stage || !host || !store) return;
    const CStageMap* map = proc.stageMap.get();
    // The mouse is made relative to the host control. Without a stage map the borders count as 0,
    // so the whole control is taken as the picture.
    const StageMapClick click{proc.mouseX - host->left, proc.mouseY - host->top, host->Width(), host->Height(),
                              map ? map->GetPictureOffsetX() : 0, map ? map->GetPictureOffsetY() : 0,
                              stage->MapWidth(), stage->MapHeight()};
    int column = 0, row = 0;
    if (!StageMapClickCell(click, &column, &row)) return;
    // A closed cell is reported with its column and row, and the stored walk and target stay
    // unchanged.
    if (!stage->IsCellOpen(column, row)) {
        CommandSystemLine(MsgStringF(kUnwalkableText, column, row));
        return;
    }
    const int mapId = stage->StageId();
    // With the target flag off, the click also fills the walk entries, switches the walk on and
    // clears its done flag. With the flag on, only the target entries below change. A click on
    // cell (25, 74) of map 3 thus stores 3, 25 and 74 either once or twice.
    if (!store->RobotBool(kTargetSet)) {
        store->RobotSetBool(kWalkOn, true);
        store->RobotSetInt(kWalkMap, mapId);
        store->RobotSetInt(kWalkColumn, column);
        store->RobotSetInt(kWalkRow, row);
        store->RobotSetBool(kWalkDone, false);
    }
    store->RobotSetInt(kTargetMap, mapId);
    store->RobotSetInt(kTargetColumn, column);
    store->RobotSetInt(kTargetRow, row);
    // The own character's actions are cleared so that they do not compete with the new
    // destination. The walking state is reset even when there is no own player object.
    if (CPlayerObject* own = OwnPlayer(proc)) own->ClearActions();
    proc.walking.Reset();
}

// The chat edits: Enter sends the line (the chat input of the stage), the arrow keys recall the
// history (p1: 3 the previous line, 4 the next).
void OnChatSend(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { proc.OnChatSend(wnd); }
void OnChatHistoryKey(CStageProc& proc, CWndBase* wnd, uint32_t key, uint32_t) { proc.OnChatHistoryKey(wnd, key); }

// The item-use confirmation boxes' buttons: the salon item's command, or the kept item's use.
void OnNetCommandConfirm(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { proc.OnNetCommandConfirm(wnd); }
void OnUseItemConfirm(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { proc.OnUseItemConfirm(wnd); }
