// The command keys of the game world (the command-key table: features opened through the window
// scripts and the actions of a few rows) and the cancel key.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/procs/pad_control.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/wnd_focus.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/stage/net/request_index.h"
#include "client/world/chars/char_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite.h"
#include "platform/input/dxinput.h"

namespace {

// Slots of the game window's command key device: M is binding 3 or 4 held (the Alt keys), S
// binding 1 or 2 (the Ctrl keys).
constexpr int kBindingLeftCtrl = 1, kBindingRightCtrl = 2, kBindingLeftAlt = 3, kBindingRightAlt = 4;
// The keyboard device's slot of the cancel key (Escape).
constexpr int kCancelKeySlot = 1;

// What a column of a row does: open a feature through the Lua function "OnTryOpenWnd"(0,
// feature), or one of the actions below. Rows whose action belongs to a feature not built yet
// take their binding and do nothing.
enum class KeyAction : uint8_t {
    None,
    Feature,
    SitOrStand,
    QuickPagePrevious,
    QuickPageNext,
    TradeCursor,
    TellLastWhisper,
    PartyHpBars,
    EquipWnd,
    WeaponSet,
    CharInfoSwitch,
    SkillExpSwitch,
    PetDetail,
    PetNextBehaviour,
    RobotSwitch,
    BattlePassOpen,
    NextSpeechMode,
    NotBuilt,
};
struct KeyColumn {
    KeyAction action = KeyAction::None;
    int feature = 0;
};
constexpr KeyColumn F(int feature) { return {KeyAction::Feature, feature}; }
constexpr KeyColumn A(KeyAction action) { return {action, 0}; }
constexpr KeyColumn kNone{};

// One row: the binding, the column acted with M held and the one with S held; `always`: the M
// column also acts without M or S; `sFirst`: the S column is tested before the M column.
struct CommandKeyRow {
    int binding;
    KeyColumn withM, withS;
    bool always = false, sFirst = false;
};
// In the table's order; only the first pressed binding acts in a tick.
const CommandKeyRow kCommandKeyRows[] = {
    {7, A(KeyAction::SitOrStand), kNone, true},
    {23, A(KeyAction::QuickPagePrevious), kNone, true},
    {24, A(KeyAction::QuickPageNext), kNone, true},
    {8, F(117), F(28201)},
    {22, A(KeyAction::TradeCursor), F(28350), false, true},
    {33, A(KeyAction::TellLastWhisper), kNone},
    {9, F(118), F(50001)},
    {25, A(KeyAction::PartyHpBars), kNone},
    {10, F(119), F(24768)},
    {11, F(120), F(15002)},
    {12, kNone, F(122)},
    {26, F(12600), kNone},
    {32, F(24733), kNone},
    {16, F(125), kNone},  // the large map
    {13, F(124), kNone},
    {14, kNone, A(KeyAction::NextSpeechMode)},
    {15, A(KeyAction::EquipWnd), F(16199)},
    {0, A(KeyAction::WeaponSet), kNone},
    {30, F(27017), kNone},
    {17, kNone, F(181)},
    {21, A(KeyAction::RobotSwitch), F(28318), false, true},
    {34, A(KeyAction::BattlePassOpen), kNone},  // the battle pass's action 1: its window
    {18, F(123), F(25156)},
    {19, A(KeyAction::CharInfoSwitch), F(28116)},
    {20, A(KeyAction::SkillExpSwitch), kNone},
    {27, A(KeyAction::PetNextBehaviour), F(17100)},
    {28, A(KeyAction::PetDetail), kNone},
};

// The quick-slot bindings (the function keys, then the number keys 1 to 4): the quick command
// of the slot on the current page, slot 9 also reloading the window scripts while debugging,
// and with M the four quick emotes.
enum class QuickSlotAction : uint8_t { Command, CommandAndReload, Emote };
struct QuickSlotRow {
    int slot;
    QuickSlotAction action;
    int value;  // the command's index or the emote's position
};
const QuickSlotRow kQuickSlotRows[] = {
    {0, QuickSlotAction::Command, 0},           {1, QuickSlotAction::Command, 1},
    {2, QuickSlotAction::Command, 2},           {3, QuickSlotAction::Command, 3},
    {4, QuickSlotAction::Command, 4},           {5, QuickSlotAction::Command, 5},
    {6, QuickSlotAction::Command, 6},           {7, QuickSlotAction::Command, 7},
    {8, QuickSlotAction::Command, 8},           {9, QuickSlotAction::CommandAndReload, 9},
    {10, QuickSlotAction::Command, 10},         {11, QuickSlotAction::Command, 11},
    {12, QuickSlotAction::Emote, 0},            {13, QuickSlotAction::Emote, 1},
    {14, QuickSlotAction::Emote, 2},            {15, QuickSlotAction::Emote, 3},
};
// Binding 4 shows or hides all character information once a press; binding 2 steps the target
// (with binding 1 held) or repeats the attack on it.
constexpr int kBindingShowInfo = 4, kBindingTarget = 2;
// While debugging, binding 6 held shows the object-id plates over a character with state bit 31;
// held at any time it is the pet-detail mode.
constexpr int kBindingObjectIds = 6, kBindingPetDetail = 6;
// Binding 5 pressed turns the worn-item comparison of the shown tooltip on or off.
constexpr int kBindingTipCompare = 5;
constexpr uint32_t kObjectIdsStateBit = 0x80000000u;
// Net command 1 sends an emote; the quick command kinds 2 and 4 use a bag item, 3 a net command.
constexpr int kEmoteCommand = 1;
constexpr uint8_t kQuickMagic = 1, kQuickItemById = 2, kQuickNetCommand = 3;
constexpr int kQuickEmoteCommand = 1;
constexpr int kAttackKind = 3;
// The target stepping looks this many cells around the own character.
constexpr int kStepTargetRange = 16;
constexpr uint8_t kDeadPose = 7;
constexpr uint32_t kWaitingRevival = 0x8000000;

// The pet window's detail control.
constexpr int kPetDetailControl = 936;

// The game pad's commands, in the order they are tested: only the first binding pressed acts in
// a tick. Key rows run a command-key action; the others are the pad's own.
enum class PadAction : uint8_t {
    Cancel,
    ChatFocus,
    CycleEnemy,
    CycleParty,
    CycleObject,
    CycleFriend,
    Key,
    QuickItem,
    CursorStep,
    CursorCommand,
    Screenshot,
    Nothing,
    Close,
    QuickCommand,
};
struct PadRow {
    int binding;
    PadAction action;
    int value;  // the direction, the step, the command-key action or the quick command's index
};
constexpr PadRow kPadRows[] = {
    {0, PadAction::Cancel, 0},
    {1, PadAction::ChatFocus, 0},
    {4, PadAction::CycleEnemy, -1},
    {5, PadAction::CycleEnemy, 1},
    {6, PadAction::CycleParty, -1},
    {7, PadAction::CycleParty, 1},
    {16, PadAction::CycleObject, -1},
    {17, PadAction::CycleObject, 1},
    {18, PadAction::CycleFriend, -1},
    {19, PadAction::CycleFriend, 1},
    {2, PadAction::Key, int(KeyAction::SitOrStand)},
    {20, PadAction::Key, int(KeyAction::QuickPageNext)},
    {21, PadAction::QuickItem, 0},
    {22, PadAction::Key, int(KeyAction::PetNextBehaviour)},
    {25, PadAction::CursorStep, 1},
    {26, PadAction::CursorStep, -1},
    {27, PadAction::CursorCommand, 0},
    {23, PadAction::Screenshot, 0},
    {24, PadAction::Nothing, 0},
    {29, PadAction::Close, 0},
    {8, PadAction::QuickCommand, 0},
    {9, PadAction::QuickCommand, 1},
    {10, PadAction::QuickCommand, 2},
    {11, PadAction::QuickCommand, 3},
    {12, PadAction::QuickCommand, 4},
    {13, PadAction::QuickCommand, 5},
    {14, PadAction::QuickCommand, 6},
    {15, PadAction::QuickCommand, 7},
};
// The quick-slot cursor's range and the marks of WND_QUICK_COMMAND (controls 211 to 222, the
// mark picture 211 on the one under the cursor).
constexpr int kQuickSlotCursorSlots = 12;
constexpr int kQuickSlotMarkFirst = 211, kQuickSlotMarkIcon = 211;
// The item type the pad's quick-item binding looks for in the bag when the remembered item is
// gone.
constexpr int kPadQuickItemType = 23;

bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

void ToggleLuaBool(const char* name) {
    CLua& lua = GetLua();
    lua.SetGlobalBool(name, !lua.GetGlobalOption(name));
}

}  // namespace

GameWindowKeys::GameWindowKeys() {
    UiHost* host = GetUiHost();
    device_ = host ? host->CommandKeyDevice() : -1;
}
bool GameWindowKeys::Down(int slot) { return device_ >= 0 && InputIsDown(device_, slot); }
bool GameWindowKeys::Pressed(int slot) { return device_ >= 0 && InputIsPressed(device_, slot); }
bool GameWindowKeys::CancelPressed() { return KeyIsPressed(kCancelKeySlot); }
bool GameWindowKeys::QuickPressed(int slot) {
    if (quickDevice_ < 0)
        if (UiHost* host = GetUiHost()) quickDevice_ = host->QuickSlotKeyDevice();
    return quickDevice_ >= 0 && InputIsPressed(quickDevice_, slot);
}

bool GameWindowKeys::PadDown(int binding) {
    const CPadControl* pad = GetPadControl();
    return pad && pad->IsBindingDown(binding);
}
bool GameWindowKeys::PadStick(float* angle) {
    CPadControl* pad = GetPadControl();
    return pad && pad->GetStickAngle(angle);
}

void CStageProc::UpdateCommandKeys(bool clicksAllowed) {
    GameWindowKeys keys;
    RunCommandKeys(keys, clicksAllowed);
}

void CStageProc::RunCommandKeys(CommandKeyInput& keys, bool clicksAllowed) {
    const CCharObject* ownChar = OwnCharacter() ? OwnCharacter()->AsCharObject() : nullptr;
    if (ownChar && (ownChar->stateWord1 & kObjectIdsStateBit) && UiDebugEnabled()) {
        // Held: every object that came into view gets its plate too; released: all go.
        const bool held = keys.Down(kBindingObjectIds);
        if (held || objectIdPlatesShown) GetStageUi().ShowObjectIdPlates(held);
        objectIdPlatesShown = held;
    }
    if (keys.CancelPressed()) OnCancelKey(false);
    CLua& lua = GetLua();
    if (keys.Pressed(kBindingShowInfo)) {
        const bool show = !lua.GetGlobalOption("ShowCharInfo");
        lua.SetGlobalBool("ShowCharInfo", show);
        objects_.ShowAllInfo(show);
    }
    RunCommandKeyBindings(keys, clicksAllowed);
    if (keys.Pressed(kBindingTipCompare)) UpdateTipCompareToggle();
    // Every tick, whatever the keys above did: binding 6 held is the pet-detail mode.
    SetPetDetailMode(keys.Down(kBindingPetDetail) ? 1 : 0);
}

void CStageProc::SetPetDetailMode(int mode) {
    const uint8_t byte = uint8_t(mode);
    if (byte == petDetailMode) return;
    petDetailMode = byte;
    RefreshListUnderMouse();
}

void CStageProc::UpdateTipCompareToggle() { GetStageUi().ToggleTooltipCompare(); }

void CStageProc::RunCommandKeyBindings(CommandKeyInput& keys, bool clicksAllowed) {
    const bool m = keys.Down(kBindingLeftAlt) || keys.Down(kBindingRightAlt);
    const bool s = keys.Down(kBindingLeftCtrl) || keys.Down(kBindingRightCtrl);
    for (const QuickSlotRow& row : kQuickSlotRows) {
        if (!keys.QuickPressed(row.slot)) continue;
        if (row.action == QuickSlotAction::Emote) {
            if (m && quickEmotes[size_t(row.value)] != 0) SendNetCommand(kEmoteCommand, quickEmotes[size_t(row.value)]);
        } else {
            UseQuickCommand(row.value, -1, true);
            if (row.action == QuickSlotAction::CommandAndReload && UiDebugEnabled() && wndManager_)
                wndManager_->ReloadScripts();
        }
        return;
    }
    bool tablePressed = false;
    for (const CommandKeyRow& row : kCommandKeyRows) tablePressed = tablePressed || keys.Pressed(row.binding);
    if (!tablePressed && clicksAllowed && keys.Pressed(kBindingTarget)) {
        if (keys.Down(kBindingLeftCtrl)) {
            StepTarget();
        } else if (CSprite* own = OwnCharacter(); own && own->AsCharObject() && spriteManager_ &&
                                                 spriteManager_->GetObject(steppedTarget)) {
            own->AsCharObject()->MoveToTarget(steppedTarget, kAttackKind);
        }
        return;
    }
    for (const CommandKeyRow& row : kCommandKeyRows) {
        if (!keys.Pressed(row.binding)) continue;
        // S is tested only when M is not held, except in the rows that test S first.
        const bool sColumn = row.withS.action != KeyAction::None && s && (row.sFirst || !m);
        const KeyColumn& column = sColumn ? row.withS : (m || row.always) ? row.withM : kNone;
        RunCommandKeyAction(int(column.action), column.feature);
        break;
    }
}

void CStageProc::RunCommandKeyAction(int action, int feature) {
    CLua& lua = GetLua();
    switch (KeyAction(action)) {
        case KeyAction::Feature: lua.CallWith2Ints("OnTryOpenWnd", 0, feature); break;
        case KeyAction::SitOrStand:
            // Stand up while sitting, sit down while waiting; any other action does nothing.
            if (CSprite* own = OwnCharacter()) {
                if (EqualsNoCase(own->actionName, "sit")) SendNetCommand(5, 0);
                else if (EqualsNoCase(own->actionName, "wait")) SendNetCommand(4, 0);
            }
            break;
        case KeyAction::QuickPagePrevious: lua.CallWithInt("ChangeQuickPage", -1); break;
        case KeyAction::QuickPageNext: lua.CallWithInt("ChangeQuickPage", 1); break;
        case KeyAction::TradeCursor:
            if (!progression().ItemLockBusy()) cursorMode = 9;
            break;
        case KeyAction::TellLastWhisper:
            if (!lastWhisperPartner.empty()) lua.CallFunctionString("SetTell", lastWhisperPartner.c_str());
            break;
        case KeyAction::PartyHpBars:
            party_.ToggleHpBars();
            break;
        case KeyAction::EquipWnd: lua.CallFunction("CreateEquipWnd"); break;
        case KeyAction::WeaponSet: lua.CallFunction("SwitchWeaponSet"); break;
        case KeyAction::CharInfoSwitch:
        case KeyAction::SkillExpSwitch:
            ToggleLuaBool(KeyAction(action) == KeyAction::CharInfoSwitch ? "SWITCH_CHARINFO" : "SWITCH_SKILLEXP");
            lua.CallFunction("UpdateCharInfoWnd");
            break;
        case KeyAction::PetDetail: {
            const CWndBase* pet = wndManager_ ? wndManager_->GetWnd(lua.GetGlobalNumber("WND_PET_INFO")) : nullptr;
            const CWndBase* detail = pet ? wndManager_->FindChild(pet->handle, kPetDetailControl) : nullptr;
            if (detail) lua.CallFunctionObject("OnClickPetDetail", detail->handle);
            break;
        }
        case KeyAction::PetNextBehaviour: {
            // The pet's three behaviours in turn, sent and kept in the script's global.
            const int next = ((lua.GetGlobalInt("PET_CURRENT_AI") % 3 + 3) % 3 + 1) % 3;
            SendPetCommandRequest(next);
            lua.SetGlobalInt("PET_CURRENT_AI", next);
            break;
        }
        case KeyAction::RobotSwitch: {
            // The robot's open flag turned over: its window's check control shows it, the
            // window script opens or closes the robot.
            int id = 0;
            RobotStore* store = GetRobotStore();
            const bool open = store && RobotVariableId("DATAID_AUTOROBOT_ISOPEN_CHECK", &id) && store->RobotBool(id);
            const CWndBase* robot = wndManager_ ? wndManager_->GetWnd(lua.GetGlobalNumber("WND_AUTOROBOT")) : nullptr;
            CWndBase* check =
                robot ? wndManager_->FindChild(robot->handle, lua.GetGlobalInt("AUTOROBOT_CHECK_RES_ID")) : nullptr;
            if (check && check->visible) check->SetCheckFlag(!open);
            lua.CallWithBool("OnOpenOrCloseRobot", !open);
            break;
        }
        case KeyAction::BattlePassOpen: progression().BattlePassDoAction(1); break;
        case KeyAction::NextSpeechMode: NextSpeechMode(); break;
        case KeyAction::None:
        case KeyAction::NotBuilt: break;
    }
}

bool CStageProc::IsStageMapOpen() const {
    if (!wndManager_) return false;
    const CWndBase* map = wndManager_->GetWnd(GetLua().GetGlobalNumber("WND_STAGEMAP"));
    return map && map->visible;
}

void CStageProc::UseQuickCommand(int index, int page, bool fromQuickKey) {
    if (page < 0) page = GetLua().GetGlobalInt("QUICK_COMMAND_PAGE");
    if (page < 0 || page >= CharacterArea::kQuickCommandPages || index < 0 || index >= CharacterArea::kQuickCommandsPerPage)
        return;
    const CharacterArea::QuickCommandEntry& entry = character_.QuickCommands()[size_t(page)][size_t(index)];
    switch (entry.kind) {
        case kQuickItemById:
        case CharacterArea::kQuickItemBySerial: {
            // The own character's items are the proc's own container; its bag is slots 20 to 169.
            const CItem* item =
                !OwnCharacter() ? nullptr
                : entry.kind == kQuickItemById
                    ? ownItems.FindById(ItemSlot::kCarryFirst, ItemSlot::kBagLast, int(entry.first))
                    : ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, uint64_t(entry.second) << 32 | entry.first);
            if (item) UseCharItem(item->header.slot);
            break;
        }
        // The generic command 1 (a quick emote) with the entry's value.
        case kQuickNetCommand: SendNetCommand(kQuickEmoteCommand, entry.first & 0xFFFF); break;
        case kQuickMagic: CastMagic(int(entry.first & 0xFFFF), fromQuickKey); break;
        default: break;
    }
}

void CStageProc::OnPadCommand() {
    GameWindowKeys keys;
    RunPadCommand(keys);
}

void CStageProc::RunPadCommand(CommandKeyInput& keys) {
    const PadRow* row = nullptr;
    for (const PadRow& r : kPadRows)
        if (keys.PadDown(r.binding)) {
            row = &r;
            break;
        }
    if (!row) return;
    switch (row->action) {
        case PadAction::Cancel: OnCancelKey(true); break;
        case PadAction::ChatFocus: {
            const WndHandle chat = GetLua().CallHandleResult("GetChatInputWindow");
            if (wndManager_ && chat && wndManager_->GetWnd(chat)) wndManager_->focusHandle = chat;
            break;
        }
        case PadAction::CycleEnemy: padTargets_.CycleEnemy(row->value); break;
        case PadAction::CycleParty: padTargets_.CycleParty(row->value); break;
        case PadAction::CycleObject: padTargets_.CycleObject(row->value); break;
        case PadAction::CycleFriend: padTargets_.CycleFriend(row->value); break;
        case PadAction::Key: RunCommandKeyAction(row->value, 0); break;
        case PadAction::QuickItem: {
            if (UseItemBySerial(uint32_t(lastQuickItemSerial), uint32_t(lastQuickItemSerial >> 32))) break;
            for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot) {
                const CItem* item = ownItems.GetAt(slot);
                if (!item || item->ItemType() != kPadQuickItemType) continue;
                lastQuickItemSerial = item->header.serial;
                UseItemBySerial(uint32_t(lastQuickItemSerial), uint32_t(lastQuickItemSerial >> 32));
                break;
            }
            break;
        }
        case PadAction::CursorStep:
            quickSlotCursor = ((quickSlotCursor + row->value) % kQuickSlotCursorSlots + kQuickSlotCursorSlots) %
                              kQuickSlotCursorSlots;
            DrawQuickSlotMarks();
            break;
        case PadAction::CursorCommand:
            if (!clickConsumed) UseQuickCommand(quickSlotCursor, -1, true);
            break;
        case PadAction::Screenshot:
            if (CGameWnd* game = GetGameWnd()) game->SaveScreenshot();
            break;
        case PadAction::Nothing: break;
        case PadAction::Close: {
            // A window that takes the focus by itself gives it up first.
            if (wndManager_)
                if (const CWndBase* focus = wndManager_->GetWnd(wndManager_->focusHandle);
                    focus && IsFocusTargetId(focus->definitionId))
                    wndManager_->focusHandle = 0;
            if (cursorMode != 0) cursorMode = 0;
            else if (wndManager_ && wndManager_->drag.data) wndManager_->CancelDrag();
            else CloseTopWindow(true);
            break;
        }
        case PadAction::QuickCommand: UseQuickCommand(row->value, -1, true); break;
    }
}

void CStageProc::DrawQuickSlotMarks() {
    if (!wndManager_) return;
    const CWndBase* quick = wndManager_->GetWnd(GetLua().GetGlobalNumber("WND_QUICK_COMMAND"));
    if (!quick) return;
    for (int k = 0; k < kQuickSlotCursorSlots; ++k)
        if (CWndBase* mark = wndManager_->FindChild(quick->handle, kQuickSlotMarkFirst + k))
            mark->SetIcon(k == quickSlotCursor ? kQuickSlotMarkIcon : 0, nullptr);
}

bool CStageProc::StepTarget() {
    CSprite* own = OwnCharacter();
    if (!own || !spriteManager_ || !stage) return false;
    std::vector<ObjectHandle> found(64);
    found.resize(size_t(picking_.CollectNearbyObjects(own, PickLivingEnemy, kStepTargetRange, found)));
    if (found.empty()) return false;
    auto at = std::find(found.begin(), found.end(), steppedTarget);
    steppedTarget = at == found.end() || at + 1 == found.end() ? found.front() : *(at + 1);
    worldLink_.SetCurrentTarget(steppedTarget);
    UpdateNpcInfoWnd(steppedTarget);
    return true;
}

void CStageProc::OnCancelKey(bool fromWindow) {
    CLua& lua = GetLua();
    // A dead character: the revival choices, unless this map is the one the death keeps.
    if (auto* own = dynamic_cast<CCharObject*>(OwnCharacter()); own && own->specialPose == kDeadPose) {
        if (!stage || worldLink_.FlagPointStage() != stage->StageId())
            lua.CallWithInt("ShowDeadOptionWindow", (own->stateWord1 & kWaitingRevival) ? 1 : 0);
        return;
    }
    if (lua.GetGlobalInt("MESSAGE_IS_TALK") != 0) {
        lua.CallFunction("DestroyMessageWnd");
        return;
    }
    if (IsStageMapOpen()) {
        lua.CallFunction("OnCloseStageMapWnd");
        return;
    }
    if (fromWindow) {
        if (!CloseTopWindow(true)) lua.CallWithInt("ShowHideCommand", 1);
        return;
    }
    // Gathering is stopped by the key (net command 5, as standing up).
    const CWndBase* gathering = wndManager_ ? wndManager_->GetWnd(lua.GetGlobalNumber("WND_GATHERING")) : nullptr;
    if (gathering && gathering->visible) SendNetCommand(5, 0);
    else if (!CloseTopWindow(true)) lua.CallFunction("CreateSystemWnd");
}
