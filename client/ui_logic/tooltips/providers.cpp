// The tooltip providers of the stage windows: counts and gauges, stats with their bonus, texts by
// id, and the item or magic tooltips of slots, lists, rewards, quick commands and auto-play
// settings. Values that index a table are checked first; a list row without data clears the
// tooltip.
#include "client/ui_logic/tooltips/providers.h"

#include <algorithm>
#include <string>

#include "client/data/strings/durations.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/app/gameWnd.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/item_tooltip_list.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/chat/chat_output.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/magic_tooltip.h"
#include "client/ui_logic/tooltips/tooltip_members.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/item_kinds.h"
#include "client/world/links/world_links.h"
#include "client/world/maps/map_marks.h"
#include "engine/util/format_checked.h"

namespace {

constexpr int kOwnContainerKind = 1, kBankContainerKind = 2, kMallStorageKind = 5;
constexpr int kSenderText = 928, kUsableServersText = 3645;
// A sender's name is shown with at most 256 bytes.
constexpr size_t kSenderNameBytes = 256;
// Skill records 1 to 36; text ids that label the tooltips.
constexpr int kLastSkillId = 36;
constexpr int kSkillNameText = 717, kSkillLinkText = 714, kSkillLinkSecondText = 703;
constexpr int kSkillWrapColumns = 40;
constexpr int kRequiredSkillsText = 399;
constexpr int kStillWornText = 919, kTimeLeftText = 633;
// The pet window's bar texts and its first skill icon.
constexpr int kPetBarsText = 2279, kPetFirstPercentText = 936, kPetSecondPercentText = 937, kPetLifeText = 938;
constexpr int kFirstPetSkillControl = 920;

// ---- small helpers ----

void ClearTips(CWndBase* wnd, bool second) {
    wnd->SetTooltipText("");
    if (second) wnd->SetTooltip2Text("");
}

void ShowText(CWndBase* wnd, int64_t textId) {
    const char* text = GetMsgString(textId);
    wnd->SetTooltipText(text ? text : "");
}

void ShowItemById(CWndBase* wnd, int itemId, bool fixedAdvancement) {
    SetItemTooltipById(wnd, TooltipSidePanel(wnd), itemId, fixedAdvancement, false, false);
}

void ShowItem(CWndBase* wnd, const CItem* item) { BuildItemTooltip(wnd, TooltipSidePanel(wnd), item, false, false, false); }

// The top-level window the control belongs to (null: none) and its definition id.
CWndBase* OwnerWindow(const CWndBase& wnd) {
    const CWndManager* manager = wnd.manager;
    return manager ? manager->GetWnd(manager->TopLevelOf(wnd.handle)) : nullptr;
}
int OwnerWindowId(const CWndBase& wnd) {
    const CWndBase* top = OwnerWindow(wnd);
    return top ? top->definitionId : 0;
}

// The row's script number of the list under the tooltip; false for a negative row, a row that is
// not there or a window that is no list.
bool ListRowValue(CWndBase* wnd, uint32_t row, int32_t* value) {
    auto* list = wnd->IsKind(kWndKindList) || wnd->IsKind(kWndKindTree) ? dynamic_cast<CWndList*>(wnd) : nullptr;
    const ListItem* item = list && static_cast<int32_t>(row) >= 0 ? list->GetItem(static_cast<int>(row)) : nullptr;
    if (!item) return false;
    *value = static_cast<int32_t>(item->appValue);
    return true;
}

// The record of a sale list's row (null for another list, a negative row or a row without one).
const SaleRow* SaleListRow(CWndBase* wnd, uint32_t row) {
    auto* list = dynamic_cast<CWndSaleRowList*>(wnd);
    if (!list || static_cast<int32_t>(row) < 0) return nullptr;
    return static_cast<const SaleRow*>(list->GetItemData(static_cast<int>(row)));
}

const char* ItemName(int itemId) {
    const ItemDefine* record = datas::GetItemData(itemId);
    return record && record->name ? record->name : "";
}

const char* SkillName(int skillId) {
    const SkillDefine* record = datas::GetSkillData(skillId);
    return record && record->name ? record->name : "";
}

void AddWrappedLine(CWndBase* wnd, const std::string& text, int columns) {
    TooltipWrapScope wrap(wnd, columns);
    wnd->AddTooltipLine(text.c_str());
}

// ---- item slots ----

// The container of a slot kind (the mall storage has none yet).
CItems* SlotKindContainer(CStageProc& proc, int kind) {
    if (kind == kOwnContainerKind) return &proc.ownItems;
    if (kind == kBankContainerKind) return &proc.bankItems;
    return nullptr;
}

// The item a slot control shows, with its container's slot.
const CItem* SlotControlItem(CStageProc& proc, CWndBase& wnd, int* slot) {
    const StageWindowUi& side = GetStageWindowUi();
    const int id = static_cast<int>(wnd.definitionId);
    *slot = CtrlIdToSlotIndex(id, SlotPages{side.bagPage, side.mallPage});
    CItems* container = SlotKindContainer(proc, GetSlotKindByCtrlId(id));
    return container && *slot >= 0 ? container->GetAt(*slot) : nullptr;
}

// A mall-storage entry: its item, the sender and the servers it may be used on (their names are
// arguments of the colour form, never formats). False for an empty entry.
bool ShowMallStorageEntry(CWndBase* wnd, int slot) {
    const auto& entries = GetStageWindowUi().mallStorage;
    if (slot < 0 || slot >= static_cast<int>(entries.size()) || entries[static_cast<size_t>(slot)].count == 0) return false;
    const StageWindowUi::MallStorageEntry& entry = entries[static_cast<size_t>(slot)];
    wnd->SetTooltipText("");
    ShowItemById(wnd, entry.itemId, false);
    if (!entry.sender.empty()) {
        wnd->AddTooltipLine(" ");
        wnd->AddTooltipLine(MsgStringF(kSenderText, CutToWholeChars(entry.sender, kSenderNameBytes + 1)).c_str());
    }
    if (entry.servers == 0) return true;
    wnd->AddTooltipLine(" ");
    wnd->AddTooltipLine(MsgStringF(kUsableServersText).c_str());
    if (const CGameWnd* game = GetGameWnd())
        for (const ServerInfo& server : game->serverList_)
            if (server.id >= 1 && server.id <= 64 && (entry.servers >> (server.id - 1) & 1))
                wnd->AddTooltipLine(FormatCheckedString("/c$9%s/c*", server.name).c_str());
    return true;
}

// The name text of an empty equipment slot, 0 for a slot without one.
int EmptyEquipSlotText(int slot) {
    static constexpr struct {
        int slot, text;
    } kEmptySlotTexts[] = {{1, 540},  {2, 541},  {3, 542},  {11, 542}, {4, 543},   {12, 543},  {5, 544},
                           {6, 545},  {7, 546},  {8, 547},  {9, 547},  {10, 548},  {250, 1789}, {633, 2730}};
    for (const auto& row : kEmptySlotTexts)
        if (row.slot == slot) return row.text;
    return 0;
}

// The own item of a slot, or the slot's name text while it is empty.
void ShowOwnSlot(CStageProc& proc, CWndBase* wnd, int slot, int emptyText) {
    if (const CItem* item = proc.ownItems.GetAt(slot)) {
        ShowItem(wnd, item);
        return;
    }
    wnd->SetTooltipText("");
    if (const char* text = emptyText ? GetMsgString(emptyText) : nullptr) wnd->AddTooltipLine(text);
}

// The fixed slot windows: controls first..last show own slots firstSlot.. and name an empty slot.
struct FixedSlotRange {
    int firstControl, lastControl, firstSlot;
    int (*emptyText)(int slot);
};

int KindLevelEmptyText(int slot) {
    switch ((slot - 674) % 3) {
    case 1: return 3492;
    case 2: return 3493;
    default: return 3491;
    }
}
int SuitEmptyText(int) { return 3414; }
int CostumeEmptyText(int slot) { return slot == 249 ? 548 : 540 + (slot - 242); }
int Slot691EmptyText(int) { return 3756; }

constexpr FixedSlotRange kKindLevelSlots{16110, 16118, 674, KindLevelEmptyText};
constexpr FixedSlotRange kSuitSlots{18001, 18040, 634, SuitEmptyText};
constexpr FixedSlotRange kCostumeSlots{2016, 2023, 242, CostumeEmptyText};
constexpr FixedSlotRange kSlot691{19016, 19016, 691, Slot691EmptyText};

void ShowFixedSlot(CStageProc& proc, CWndBase* wnd, const FixedSlotRange& range) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int id = wnd->definitionId;
    if (id < range.firstControl || id > range.lastControl) return;
    const int slot = range.firstSlot + (id - range.firstControl);
    ShowOwnSlot(proc, wnd, slot, range.emptyText(slot));
}

// ---- auto-play settings ----

// The Lua global that names the auto-play setting of a control.
const char* AutoPlayGlobal(int controlId) {
    static constexpr struct {
        int control;
        const char* global;
    } kGlobals[] = {{966, "AF_INT_SKILL1"},   {967, "AF_INT_SKILL2"},  {968, "AF_INT_SKILL3"},
                    {10045, "AF_INT_BACKITEM"}, {10046, "AF_INT_INVOKEID"}, {10050, "AF_INT_SPSKILL"},
                    {10053, "AF_INT_GROUPATTACKSKILL"}, {10116, "AF_INT_CLONINGID"}};
    for (const auto& row : kGlobals)
        if (row.control == controlId) return row.global;
    return nullptr;
}

// The auto-play store's value of the setting whose id the Lua global holds (0 without a store).
int AutoPlaySetting(const char* global) {
    RobotStore* store = GetRobotStore();
    return store ? store->RobotInt(GetLua().GetGlobalInt(global)) : 0;
}

// ---- skills ----

// The skill id a skill control names: the value itself, or inside WND_SKILLS the kind of the own
// life-skill entry the value selects (-1: none).
int SkillIdOfControl(CStageProc& proc, CWndBase& wnd) {
    const int32_t value = static_cast<int32_t>(wnd.appdata);
    CWndBase* skills = maps::WindowOfGlobal(proc.wndManager_, "WND_SKILLS");
    if (!skills || !wnd.manager || wnd.manager->TopLevelOf(wnd.handle) != skills->handle || value < 0) return value;
    auto* own = dynamic_cast<CCharObject*>(proc.OwnCharacter());
    const CPlayerData* data = own ? own->PlayerData() : nullptr;
    if (!data || value >= CPlayerData::kLifeSkills) return -1;
    return data->GetLifeSkill(value).kind;
}

int NegativeSkillText(int controlId) {
    switch (controlId) {
    case 27678: case 27687: return 3656;
    case 27679: case 27688: return 3657;
    case 27680: case 27689: return 3658;
    default: return 0;
    }
}

}  // namespace

// ---- slots ----

void TipItemSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int slot = -1;
    if (GetSlotKindByCtrlId(wnd->definitionId) == kMallStorageKind) {
        const StageWindowUi& side = GetStageWindowUi();
        if (ShowMallStorageEntry(wnd, CtrlIdToSlotIndex(wnd->definitionId, SlotPages{side.bagPage, side.mallPage}))) return;
    }
    if (const CItem* item = SlotControlItem(proc, *wnd, &slot)) ShowItem(wnd, item);
}

void TipEquipSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int slot = -1;
    if (const CItem* item = SlotControlItem(proc, *wnd, &slot)) {
        ShowItem(wnd, item);
        return;
    }
    wnd->SetTooltipText("");
    if (const int text = EmptyEquipSlotText(slot)) wnd->AddTooltipLine(GetMsgString(text));
}

void TipKindLevelSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { ShowFixedSlot(proc, wnd, kKindLevelSlots); }
void TipSuitSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { ShowFixedSlot(proc, wnd, kSuitSlots); }
void TipCostumeSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { ShowFixedSlot(proc, wnd, kCostumeSlots); }
void TipSlot691(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) { ShowFixedSlot(proc, wnd, kSlot691); }

void TipViewedEquipSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const uint32_t n = wnd->appdata;
    if (n < 1 || n > 11) return;
    if (const CItem* item = proc.Character().EquipView().GetAt(n == 11 ? 0 : static_cast<int>(n))) ShowItem(wnd, item);
}

// ---- texts and values ----

void TipSecondPassword(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (wnd) ShowText(wnd, proc.Character().Own().secondPasswordSet ? 898 : 899);
}

void TipFixedText3998(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) {
    if (wnd) ShowText(wnd, 3998);
}

void TipCharStat(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int n = wnd->definitionId - 358;
    const OwnMirror& mirror = proc.Attributes().ownMirror;
    if (n < 0 || n >= OwnMirror::kStatPositions) return;
    CWndBase* info = maps::WindowOfGlobal(proc.wndManager_, "WND_CHAR_INFO");
    auto* label = dynamic_cast<CWndStatic*>(maps::ChildOf(proc.wndManager_, info, wnd->definitionId - 18));
    const char* name = label && label->GetText() ? label->GetText() : "";
    const int32_t v = mirror.statCurrent[static_cast<size_t>(n)], b = mirror.statBase[static_cast<size_t>(n)];
    const std::string text =
        v == b ? FormatCheckedString("%s %d", name, v)
               : FormatCheckedString("%s %d (%d %s %d/C*)", name, v, b, v >= b ? "/C#00FF00+" : "/C#FF0000-",
                                     static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t{v} - b), INT32_MAX)));
    wnd->SetTooltipText(text.c_str());
}

void TipExp(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const OwnMirror& mirror = proc.Attributes().ownMirror;
    const std::string text = FormatCheckedString("%llu/%llu", static_cast<unsigned long long>(mirror.experience),
                                                 static_cast<unsigned long long>(mirror.experienceHigh));
    wnd->SetTooltipText(text.c_str());
}

// Gauge n (the control's value, 0 to 8) of the gauge table with its pair n + 9.
void TipGaugePair(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter() || wnd->appdata > 8) return;
    const auto& gauges = GetStageWindowUi().gaugeTable;
    const std::string text = FormatCheckedString("%lu/%lu", static_cast<unsigned long>(gauges[wnd->appdata]),
                                                 static_cast<unsigned long>(gauges[wnd->appdata + 9]));
    wnd->SetTooltipText(text.c_str());
}

// The carried weight and its limit (attributes 6 and 7), after text 1698.
void TipLabelledPair(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const OwnMirror& mirror = proc.Attributes().ownMirror;
    const char* label = GetMsgString(1698);
    const std::string text = FormatCheckedString("%s%d/%d", label ? label : "", mirror.attribute6, mirror.attribute7);
    wnd->SetTooltipText(text.c_str());
}

void TipIndexedText(CStageProc&, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd) return;
    const int64_t n = static_cast<int32_t>(p1);
    ShowText(wnd, 2506 + n > 2515 ? 2883 + n : 2506 + n);
}

void TipItem82050(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd) return;
    wnd->SetTooltipText(MsgStringF(3965, ItemName(82050)).c_str());
}

// ---- items and magics by value ----

void TipRewardItem(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int n = wnd->definitionId - 483;
    if (n < 1 || n > 6) return;
    const int itemId = GetLua().GetGlobalInt(FormatCheckedString("MESSAGE_REWARD%lu", static_cast<unsigned long>(n)).c_str());
    if (itemId != 0) ShowItemById(wnd, itemId, true);
}

void TipDiceItem(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const char* global = wnd->definitionId == 28010 ? "MESSAGE_DICE_WIN" : wnd->definitionId == 28011 ? "MESSAGE_DICE_LOSE" : nullptr;
    if (global) ShowItemById(wnd, GetLua().GetGlobalInt(global), false);
}

void TipValueItem(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (wnd && proc.OwnCharacter()) ShowItemById(wnd, static_cast<int32_t>(wnd->appdata), false);
}
void TipValueItemB(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2) { TipValueItem(proc, wnd, p1, p2); }
void TipValueItemC(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) {
    if (wnd) ShowItemById(wnd, static_cast<int32_t>(wnd->appdata), false);
}

// The short magic tooltip of an icon's magic (its replacement when the record names one). No
// remaining cooldown is kept per magic yet: the magic's own value shows.
void TipMagicIcon(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int magicId = static_cast<int32_t>(wnd->appdata);
    if (const MagicDefine* magic = datas::GetMagicData(magicId); magic && magic->replace > 0 && datas::GetMagicData(magic->replace))
        magicId = magic->replace;
    SetMagicTooltip(wnd, magicId, true, -1);
}

void TipMagicValue(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int32_t magicId = static_cast<int32_t>(wnd->appdata);
    if (magicId > 0) SetMagicTooltip(wnd, magicId, false, -1);
}

// ---- quick commands ----

void TipQuickCommand(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int page = GetLua().GetGlobalInt("QUICK_COMMAND_PAGE");
    const int slot = wnd->definitionId - 211;
    if (page < 0 || page >= CharacterArea::kQuickCommandPages || slot < 0 || slot >= CharacterArea::kQuickCommandsPerPage) return;
    const auto& entry = proc.Character().QuickCommands()[static_cast<size_t>(page)][static_cast<size_t>(slot)];
    switch (entry.kind) {
    case 1:
        SetMagicTooltip(wnd, static_cast<int>(entry.first & 0xFFFF), false, -1);
        return;
    case 2:
        ShowItemById(wnd, static_cast<int32_t>(entry.first), false);
        return;
    case CharacterArea::kQuickItemBySerial: {
        const uint64_t serial = uint64_t{entry.second} << 32 | entry.first;
        const CItem* item = proc.ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial);
        if (!item) item = proc.ownItems.FindBySerial(ItemSlot::kMoreBagFirst, ItemSlot::kMoreBagLast, serial);
        if (item) ShowItem(wnd, item);
        else ClearTips(wnd, false);
        return;
    }
    case 3:
        wnd->SetTooltipText(EmoteNameText(static_cast<int32_t>(entry.first)).c_str());
        return;
    default:
        // An empty or unknown slot clears.
        ClearTips(wnd, false);
        return;
    }
}

// ---- auto-play settings ----

void TipAutoPlaySkill(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const char* global = AutoPlayGlobal(wnd->definitionId);
    if (!global) {
        wnd->SetTooltipText("");
        return;
    }
    const int value = AutoPlaySetting(global);
    if (value == 0) return;
    if (std::string(global) == "AF_INT_BACKITEM") ShowItemById(wnd, value, false);
    else SetMagicTooltip(wnd, value, false, -1);
}

void TipAutoSupportSkill(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    if (const int magicId = AutoPlaySetting("AO_INT_SUPPORTSKILL")) SetMagicTooltip(wnd, magicId, false, -1);
}

void TipBackTownItem(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    if (const int itemId = AutoPlaySetting("AS_INT_BACKTOWNITEM")) ShowItemById(wnd, itemId, false);
}

// ---- making and skills ----

void TipMakeOrMagic(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int32_t v = 0;
    if (!ListRowValue(wnd, p1, &v)) {
        ClearTips(wnd, false);
        return;
    }
    if (v > 0) {
        SetMagicTooltip(wnd, v, false, -1);
        return;
    }
    const MakeDefine* make = datas::GetMakeData(static_cast<int>(static_cast<uint32_t>(v) & 0x7FFFFFFFu));
    if (!make) {
        ClearTips(wnd, false);
        return;
    }
    ShowItemById(wnd, make->item, false);
    // The materials, one line each: the material's name and the count needed.
    for (int i = 0; i < 5; ++i)
        if (make->mat[i] > 0 && make->num[i] > 0)
            wnd->AddTooltipLine(FormatCheckedString("%s x %d", ItemName(make->mat[i]), make->num[i]).c_str());
}

void TipMakeProduct(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int owner = OwnerWindowId(*wnd);
    const int listId = owner == 2801 ? 2814 : owner == 2802 ? 2850 : 0;
    CWndBase* top = OwnerWindow(*wnd);
    auto* list = listId ? dynamic_cast<CWndList*>(maps::ChildOf(wnd->manager, top, listId)) : nullptr;
    const ListItem* row = list ? list->GetItem(list->GetSelIndex()) : nullptr;
    const MakeDefine* make = row ? datas::GetMakeData(static_cast<int32_t>(row->appValue)) : nullptr;
    if (!make) return;
    const int32_t valueItem = static_cast<int32_t>(wnd->appdata);
    const uint32_t flags = static_cast<uint32_t>(make->flag);
    if (flags == 0) {
        ShowItemById(wnd, make->item, false);
    } else if (flags & 2u) {
        // A rental of the product: a temporary item with the rental state bit and no owner, its
        // time value the rental period of the control in minutes (30, 90 or 180 days).
        const ItemDefine* record = datas::GetItemData(valueItem);
        if (!record) return;
        const int id = wnd->definitionId;
        CItem rental;
        rental.SetDef(record);
        rental.header.itemId = valueItem;
        rental.header.count = 1;
        rental.header.flags |= 2u;
        rental.header.timeLimit = id == 2842 ? 259200 : id == 2841 ? 129600 : 43200;
        ShowItem(wnd, &rental);
    } else {
        ShowItemById(wnd, valueItem, false);
    }
    std::string skills;
    for (int i = 0; i < 5; ++i)
        if (make->skill[i] > 0) AppendTooltipPiece(skills, SkillName(make->skill[i]), true);
    wnd->AddTooltipLine(" ");
    const char* label = GetMsgString(kRequiredSkillsText);
    wnd->AddTooltipLine((std::string(label ? label : "") + skills).c_str());
}

void TipSkill(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    if (static_cast<int32_t>(wnd->appdata) < 0) {
        if (const int text = NegativeSkillText(wnd->definitionId)) ShowText(wnd, text);
        return;
    }
    const int id = SkillIdOfControl(proc, *wnd);
    const SkillDefine* skill = id >= 1 && id <= kLastSkillId ? datas::GetSkillData(id) : nullptr;
    if (!skill) return;
    wnd->SetTooltipText("");
    AddWrappedLine(wnd, MsgStringF(kSkillNameText, skill->name ? skill->name : ""), kSkillWrapColumns);
    if (skill->exclusive1 > 0) {
        std::string linked = SkillName(skill->exclusive1);
        if (skill->exclusive2 > 0) linked += MsgStringF(kSkillLinkSecondText, SkillName(skill->exclusive2));
        AddWrappedLine(wnd, MsgStringF(kSkillLinkText, linked), kSkillWrapColumns);
    }
    wnd->AddTooltipLine(" ");
    AddWrappedLine(wnd, skill->description ? skill->description : "", kSkillWrapColumns);
}

void TipCostumeDuration(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int32_t v = 0;
    if (!ListRowValue(wnd, p1, &v) || v < 0) {
        ClearTips(wnd, false);
        return;
    }
    wnd->SetTooltipText("");
    for (int slot = 231; slot <= 240; ++slot) {
        const CItem* item = proc.ownItems.GetAt(slot);
        if (!item || !item->define || item->header.itemId != v) continue;
        if (item->header.timeLimit > 0) {
            wnd->AddTooltipLine(MsgStringF(kTimeLeftText, FormatDuration(GetSecondsUntil(item->header.timeLimit))).c_str());
            return;
        }
        wnd->AddTooltipLine(MsgStringF(kStillWornText).c_str());
    }
}

// ---- list rows ----

void TipListItemId(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const SaleRow* row = SaleListRow(wnd, p1);
    if (!row || !datas::GetItemData(row->itemId)) {
        ClearTips(wnd, true);
        return;
    }
    ShowItemById(wnd, row->itemId, false);
}

// The item of a sale list row's serial in the container's slots first..last; the row's item
// having left the container clears the tooltip.
void ShowListSerialItem(CWndBase* wnd, uint32_t p1, const CItems& container, int first, int last) {
    const SaleRow* row = SaleListRow(wnd, p1);
    const CItem* item = row && row->serial ? container.FindBySerial(first, last, row->serial) : nullptr;
    if (item) ShowItem(wnd, item);
    else ClearTips(wnd, false);
}

void TipListBagSerial(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (wnd && proc.OwnCharacter()) ShowListSerialItem(wnd, p1, proc.ownItems, ItemSlot::kCarryFirst, ItemSlot::kBagLast);
}

// The viewed stall's goods, held in the stall container.
void TipListStoredItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (wnd && proc.OwnCharacter()) ShowListSerialItem(wnd, p1, proc.stallItems, 0, proc.stallItems.Size() - 1);
}

// ---- the fuse window and the house ----

// Fuse slot n (controls 15004 to 15007): the bag item whose serial the slot holds.
void TipFuseSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const int n = wnd->definitionId - 15004;
    const uint64_t serial = n >= 0 && n < CItemFuse::kSlots ? GetStageWindowUi().itemFuse.GetSlotSerial(n) : 0;
    const CItem* item = serial ? proc.ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial) : nullptr;
    if (item) ShowItem(wnd, item);
    else ClearTips(wnd, false);
}

// The fuse result: nothing before an answer; the result item's id (state 1) or the own item in
// the result slot.
void TipFuseResult(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const CItemFuse& fuse = GetStageWindowUi().itemFuse;
    if (fuse.ResultState() == 0) return;
    if (fuse.ResultState() == 1) {
        ShowItemById(wnd, fuse.ResultA(), false);
        return;
    }
    if (const CItem* item = proc.ownItems.GetAt(fuse.ResultB())) ShowItem(wnd, item);
    else ClearTips(wnd, false);
}

// A furniture slot: the own item in the slot the control's value holds, furniture only.
void TipFurnitureSlot(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const CItem* item = proc.ownItems.GetAt(static_cast<int32_t>(wnd->appdata));
    if (item && item->define && static_cast<int>(item->define->type) == item_kind::kFurniture) ShowItem(wnd, item);
}

// The trade window's item slots: 3755 to 3762 the partner's offer, 3763 to 3770 the own. The slot
// follows from the control; its item is read from the running trade's record when shown, so an
// emptied slot or an ended trade clears the tooltip.
void TipItemObject(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    constexpr int kPartnerFirst = 3755, kOwnFirst = 3763, kTradeSlots = 8;
    const int id = wnd->definitionId;
    const bool own = id >= kOwnFirst;
    const int slot = id - (own ? kOwnFirst : kPartnerFirst);
    const CItem* item = slot >= 0 && slot < kTradeSlots ? proc.progression().TradeSlotItem(own, slot) : nullptr;
    if (item && item->define) ShowItem(wnd, item);
    else ClearTips(wnd, false);
}

// The auto-assist list's row {kind, id}: 1 a magic, 2 and 4 an item id, 3 an emote's name; other
// kinds clear.
void TipAssistListRow(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    auto* list = dynamic_cast<CWndAssistList*>(wnd);
    const auto* row = list && static_cast<int32_t>(p1) >= 0 ? static_cast<const AssistRow*>(list->GetItemData(static_cast<int>(p1))) : nullptr;
    if (row && row->kind == 1 && datas::GetMagicData(row->id)) SetMagicTooltip(wnd, row->id, false, -1);
    else if (row && (row->kind == 2 || row->kind == 4) && datas::GetItemData(row->id)) ShowItemById(wnd, row->id, false);
    else if (row && row->kind == 3) wnd->SetTooltipText(EmoteNameText(row->id).c_str());
    else ClearTips(wnd, false);
}

// ---- the pet window ----

// The pet window's bars: the experience, HP and MP bars share one tooltip (the current experience
// and its upper bound, then HP, its maximum, MP and its maximum); the two percent bars and the life
// bar have their own texts.
void TipTwoBigValues(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const PetMirror& pet = proc.Objects().OwnPetMirror();
    wnd->SetTooltipText(MsgStringF(kPetBarsText, pet.experience, pet.experienceHigh, pet.hp, pet.maxHp, pet.mp, pet.maxMp).c_str());
}

void TipText936(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (wnd && proc.OwnCharacter()) wnd->SetTooltipText(MsgStringF(kPetFirstPercentText, proc.Objects().OwnPetMirror().attribute53).c_str());
}

void TipText937(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (wnd && proc.OwnCharacter()) wnd->SetTooltipText(MsgStringF(kPetSecondPercentText, proc.Objects().OwnPetMirror().attribute54).c_str());
}

// The life bar: its maximum and the life, nothing while the life is below 1.
void TipText938(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const PetMirror& pet = proc.Objects().OwnPetMirror();
    if (pet.attribute55 < 1) return;
    wnd->SetTooltipText(MsgStringF(kPetLifeText, pet.attribute56, pet.attribute55).c_str());
}

// Skill icon n (controls 920 to 922): the magic of the pet's skill n; an empty skill clears.
void TipStoredMagic(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    const auto& skills = proc.Objects().OwnPetMirror().values;
    const int n = wnd->definitionId - kFirstPetSkillControl;
    const int magicId = n >= 0 && n < static_cast<int>(skills.size()) ? skills[static_cast<size_t>(n)] : 0;
    if (magicId != 0) SetMagicTooltip(wnd, magicId, false, -1);
    else ClearTips(wnd, false);
}

// The resurrection list's row: the dead pet in the own slot the row holds.
void TipListItemObject(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int32_t slot = -1;
    const CItem* item = ListRowValue(wnd, p1, &slot) ? proc.ownItems.GetAt(slot) : nullptr;
    if (item && item->define) ShowItem(wnd, item);
    else ClearTips(wnd, false);
}

// ---- bound at run time ----

void TipBoundItem(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    int itemId = 0;
    if (dynamic_cast<ItemTooltipList*>(wnd)) {
        const CWndManager* manager = wnd->manager;
        if (manager && ItemAtPoint(wnd, manager->lastMouseX, manager->lastMouseY, &itemId)) ShowItemById(wnd, itemId, false);
        else ClearTips(wnd, true);
        return;
    }
    if ((wnd->appdata >> 24) == 2 && datas::GetItemData(static_cast<int>(wnd->appdata & 0xFFFFFF))) {
        ShowItemById(wnd, static_cast<int>(wnd->appdata & 0xFFFFFF), false);
        return;
    }
    ClearTips(wnd, true);
}

void TipBoundMagic(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd || !proc.OwnCharacter()) return;
    if ((wnd->appdata >> 24) == 1 && datas::GetMagicData(static_cast<int>(wnd->appdata & 0xFFFFFF))) {
        SetMagicTooltip(wnd, static_cast<int>(wnd->appdata & 0xFFFFFF), false, -1);
        return;
    }
    ClearTips(wnd, true);
}

void BindTooltipProvider(CWndHandler& handler, int defId) {
    if (!handler.Find(kWndEvTooltip, static_cast<uint32_t>(defId))) handler.Bind(kWndEvTooltip, static_cast<uint32_t>(defId), &TipBoundItem);
}

void BindMagicTooltipProvider(CWndHandler& handler, int defId) {
    if (!handler.Find(kWndEvTooltip, static_cast<uint32_t>(defId))) handler.Bind(kWndEvTooltip, static_cast<uint32_t>(defId), &TipBoundMagic);
}

void StageWindowUi::BindItemTooltip(int defId) { BindTooltipProvider(wndHandler(), defId); }
void StageWindowUi::BindMagicTooltip(int defId) { BindMagicTooltipProvider(wndHandler(), defId); }

// ---- list tooltip functions ----

void RaiseListTooltip(CWndBase* wnd, int x, int y) {
    auto* list = wnd && (wnd->IsKind(kWndKindList) || wnd->IsKind(kWndKindTree)) ? dynamic_cast<CWndList*>(wnd) : nullptr;
    if (!list) return;
    const int row = list->ItemFromPoint(x, y);
    const int cell = row < 0 ? 0 : std::max(list->ColumnFromPoint(x, y), 0);
    list->FireEvent(kWndEvTooltip, static_cast<uint32_t>(row), static_cast<uint32_t>(cell));
}

// The pet-detail mode changed: the list the mouse rests on (the window manager's hover window)
// asks its tooltip again for the row under the mouse.
void StageWindowUi::RefreshListUnderMouse() {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CWndBase* hovered = windows ? windows->hoverWnd : nullptr;
    if (!hovered) return;
    int x = 0, y = 0;
    Input().GetMousePos(&x, &y);
    RaiseListTooltip(hovered, x, y);
}

// The comparison key: the control the mouse rests on (the window manager's hover window) with its
// tooltip shown and the mouse inside it has its tooltip built again for the mouse position with
// the key waiting; a two-slot doll comparison may take the key (it then shows the other worn
// doll). A key nobody took turns the game's comparison setting over (switching it off resets the
// other-doll preference) and the tooltip is built once more. Then it is placed at the mouse.
void StageWindowUi::ToggleTooltipCompare() {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CWndBase* owner = windows ? windows->hoverWnd : nullptr;
    if (!owner || !owner->tooltipFlag) return;
    CWndBase* tip = windows->GetWnd(owner->tooltipHandles[0]);
    if (!tip || !tip->visible) return;
    int x = 0, y = 0;
    Input().GetMousePos(&x, &y);
    if (!owner->IsPointInside(x, y)) return;
    ItemTooltipSettings& settings = TooltipSettings();
    const WndHandle self = owner->handle;
    // Asks the tooltip again; false when the handler destroyed the control.
    auto rebuild = [&] {
        if (owner->IsKind(kWndKindList) || owner->IsKind(kWndKindTree)) RaiseListTooltip(owner, x, y);
        else owner->FireEvent(kWndEvTooltip, 0, 0);
        return windows->GetWnd(self) == owner;
    };
    settings.keyPending = true;
    const bool alive = rebuild();
    const bool taken = !settings.keyPending;
    settings.keyPending = false;
    if (!alive) return;
    if (!taken) {
        settings.compare = !settings.compare;
        if (!settings.compare) settings.otherDollFirst = false;
        if (!rebuild()) return;
    }
    owner->ArrangeTooltips(x, y);
    owner->ShowTooltips(true);
}

void SetListRange(CWndBase* wnd, int first, int last) {
    auto* list = wnd && (wnd->IsKind(kWndKindList) || wnd->IsKind(kWndKindTree)) ? dynamic_cast<CWndList*>(wnd) : nullptr;
    if (CWndScroll* bar = list ? list->ScrollBar() : nullptr) bar->SetRange(first, last);
}

void AddSpecialTooltip(CWndBase* window) {
    if (!window || !window->manager) return;
    static constexpr struct {
        int control, text;
    } kCaptions[] = {{28010, 2688}, {28011, 2689}};
    for (const auto& c : kCaptions)
        if (CWndBase* control = maps::ChildOf(window->manager, window, c.control)) {
            const char* text = GetMsgString(c.text);
            control->AddTooltipLine(text ? text : "");
        }
}
