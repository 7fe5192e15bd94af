// game.dragcharitem: the refusals, the targeting modes of a tool item picked before (one table
// row a mode) with their confirmations, the split and the plain drag; game.setsplititemnum,
// game.useitem2itemconfirm and the cursor-mode rows.
#include <algorithm>
#include <array>
#include <string>

#include "client/data/strings/durations.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/items/item_target_rules.h"
#include "client/ui_logic/items/slot_index.h"
#include "client/ui_logic/lua/item_drag.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "client/world/script/autoplay_natives.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lua.h>
}

// ---- the item facts ----

namespace char_item {
namespace {
constexpr uint32_t kSoulBoundBit = 0x1;
constexpr size_t kOwnerByte = 0, kBindCountByte = 4;  // of ItemHeader::unused52 (record offset 52)
}  // namespace

bool IsSoulBound(const CItem& item) { return (item.header.flags & kSoulBoundBit) != 0; }
bool IsLocked(const CItem& item) { return (item.header.flags & ItemHeader::kFlagUserLocked) != 0; }
uint32_t BoundOwnerId(const CItem& item) {
    const auto& b = item.header.unused52;
    return uint32_t(b[kOwnerByte]) | uint32_t(b[kOwnerByte + 1]) << 8 | uint32_t(b[kOwnerByte + 2]) << 16 |
           uint32_t(b[kOwnerByte + 3]) << 24;
}
int BindCount(const CItem& item) { return item.header.unused52[kBindCountByte]; }
void BindToOwner(CItem& item, uint32_t ownerId) {
    item.header.flags |= kSoulBoundBit;
    for (size_t k = 0; k < 4; ++k) item.header.unused52[kOwnerByte + k] = uint8_t(ownerId >> (8 * k));
}
int FirstGrade(const CItem& item) { return item.header.gemCount; }
int SecondGrade(const CItem& item) { return item.header.enhanceLevel; }
int Level(const CItem& item) { return item.define ? item.define->level : 0; }
int LevelBound(const CItem& item) { return item.define ? item.define->level_limit : 0; }
int RangeValue(const CItem& item, int which) {
    if (!item.define) return 0;
    return which == 0 ? item.define->param1 : item.define->param2;
}
}  // namespace char_item

namespace {

using namespace char_item;

constexpr int kSplitModifierSlot = 5;
constexpr int kSplitFirst = 20, kSplitLast = 169;
constexpr uint32_t kOwnItemDrag = 1;
// The confirmations: the text form (23600) and the columns form (23604), the extra text window.
constexpr int kConfirmWnd = 23600, kConfirmText = 23601, kConfirmYes = 23602, kConfirmNo = 23603;
constexpr int kColumnsWnd = 23604, kColumnsText = 23605, kColumnFirst = 23606, kColumnsYes = 23609, kColumnsNo = 23610;
constexpr int kExtraTextWnd = 944;
// The furniture recycler's five slots.
constexpr int kRecycleSlotFirst = 27303, kRecycleSlotLast = 27307;
// The cursor modes in which an item with a highest allowed level is refused.
constexpr std::array<int, 11> kLevelCappedModes = {10, 11, 12, 13, 14, 21, 27, 28, 33, 35, 36};
// Tool items whose use opens the bank (game.useitem2itemconfirm).
constexpr std::array<int, 3> kPortableBanks = {6854, 7173, 19254};
constexpr int kPortableBankKind = 82;
constexpr int kNeedsStateText = 4420;

CStageProc* DragProc() { return CurrentStageProc; }
CWndManagerEx* DragWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }
// A copy: the display name is written into one shared buffer, so two names in one text need two.
std::string DragItemName(const CItem& item) {
    const char* name = GetItemDisplayName(&item);
    return name ? name : "";
}
void DragLine(const std::string& text) { CStageProc::AddSystemMessage(text.c_str(), kSystemLineKind); }
void DragLine(int textId) {
    const char* text = GetMsgString(textId);
    DragLine(std::string(text ? text : ""));
}
int DragKind(const CItem& item) { return item.ItemType(); }
void SetConfirmText(CWndBase* control, const std::string& text) {
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}
CWndBase* ConfirmChild(CWndBase* window, int defId) {
    CWndManagerEx* windows = DragWindows();
    return windows && window ? windows->FindChild(window->handle, defId) : nullptr;
}
void MoveConfirmChild(CWndBase* window, int defId, int dx, int dy) {
    if (CWndBase* c = ConfirmChild(window, defId)) c->MoveTo(window->left + dx, window->top + dy);
}
bool DragWindowOpen(const char* global) {
    CWndManagerEx* windows = DragWindows();
    return windows && GetLua().IsGlobalOfType(global, LUA_TNUMBER) && maps::WindowOfGlobal(windows, global);
}

// What a targeting case works on: the tool item T, the dragged item D, the confirmation's parent.
struct Targeting {
    CStageProc& proc;
    int mode;
    int toolSlot;
    const CItem& tool;
    int dragSlot;
    const CItem& dragged;
    WndHandle parent;

    // A confirmation window with the record {mode, tool slot, dragged slot, special}.
    CWndBase* Open(int defId, bool special = false) const {
        CWndManagerEx* windows = proc.wndManager_;
        CWndBase* wnd = windows ? windows->CreateWnd(defId, parent, 0, GetStageUi().StageWndNotify()) : nullptr;
        if (wnd) GetStageUi().AttachItemUseConfirm(wnd->handle, mode, toolSlot, uint32_t(dragSlot), special);
        return wnd;
    }
    CWndBase* Confirm(const std::string& text, bool special = false) const {
        CWndBase* wnd = Open(kConfirmWnd, special);
        SetConfirmText(ConfirmChild(wnd, kConfirmText), text);
        return wnd;
    }
};

// The short confirmation (modes 26 and 31): the text in an extra window inside a small one.
void ShortConfirm(const Targeting& t, int textId) {
    CWndBase* wnd = t.Open(kConfirmWnd);
    if (!wnd) return;
    wnd->Resize(180, 90);
    if (CWndBase* text = ConfirmChild(wnd, kConfirmText)) {
        text->Resize(1, 1);
        SetConfirmText(text, "");
    }
    CWndManagerEx* windows = t.proc.wndManager_;
    if (CWndBase* extra = windows->CreateWnd(kExtraTextWnd, wnd->handle, 0, nullptr)) {
        const char* s = GetMsgString(textId);
        SetConfirmText(extra, s ? s : "");
    }
    MoveConfirmChild(wnd, kConfirmYes, 50, 60);
    MoveConfirmChild(wnd, kConfirmNo, 100, 60);
}

// The value confirmation (mode 30): the stored value beside the tool's range.
void ValueConfirm(const Targeting& t) {
    CWndBase* wnd = t.Open(kColumnsWnd);
    if (!wnd) return;
    wnd->Resize(210, 120);
    const char* head = GetMsgString(2538);
    SetConfirmText(ConfirmChild(wnd, kColumnsText), head ? head : "");
    std::array<CWndBase*, 3> columns{};
    for (int i = 0; i < 3; ++i) columns[size_t(i)] = ConfirmChild(wnd, kColumnFirst + i);
    if (!columns[0] || !columns[1] || !columns[2]) return;
    const uint32_t stored = t.dragged.value85;
    const char* label = GetMsgString(2540);
    SetConfirmText(columns[0], label ? label : "");
    SetConfirmText(columns[1],
                   stored ? FormatCheckedString("/c#00FF00%u/c*", stored) : FormatCheckedString("%d", int32_t(stored)));
    SetConfirmText(columns[2],
                   FormatCheckedString("/c#00FF00%d - %d/c*", RangeValue(t.tool, 0), RangeValue(t.tool, 1)));
    for (CWndBase* c : columns) c->Resize(100, 30);
    MoveConfirmChild(wnd, kColumnsYes, 75, 90);
    MoveConfirmChild(wnd, kColumnsNo, 115, 90);
}

// The attribute confirmation (mode 27): each attribute the dragged item's look can carry, its
// current value and its range.
void AttributeConfirm(const Targeting& t) {
    CWndBase* wnd = t.Open(kColumnsWnd);
    if (!wnd) return;
    const ItemDefine* d = t.dragged.define;
    const AdvDefine* adv = d ? datas::GetAdvData(datas::GetLookIndex(d->type, d->level, d->enchant)) : nullptr;
    if (!adv) return;
    std::array<std::string, 3> texts;
    for (int i = 0; i < std::clamp(adv->entry_count, 0, kAdvMaxEntries); ++i) {
        const AdvEntry& e = adv->entry[i];
        if (e.kind == 0) continue;
        const int value = t.dragged.GetAttrValue(e.kind);
        const char* label = datas::GetAttribNameId(e.kind);
        for (std::string* s : {&texts[0], &texts[1], &texts[2]})
            if (!s->empty()) *s += "\n";
        texts[0] += label ? label : "";
        texts[1] += value ? FormatCheckedString("/c#00FF00%d/c*", value) : FormatCheckedString("%d", value);
        texts[2] += FormatCheckedString("/c#00FF00%d - %d/c*", 0, e.to);
    }
    for (int i = 0; i < 3; ++i) SetConfirmText(ConfirmChild(wnd, kColumnFirst + i), texts[size_t(i)]);
}

// The attribute transfer (mode 27 with a tool whose second range value names an attribute): the
// dragged item's look must carry that attribute (else nothing, no text) and the item must have a
// free attribute word or one of that attribute (else text 2134); then the columns confirmation
// in one line of 12 pixels: the attribute's label, its current value and its range. False when
// nothing opened.
bool OpenAttributeTransfer(const Targeting& t) {
    constexpr int kLineHeight = 12, kShrink = 84;
    const ItemDefine* d = t.dragged.define;
    const AdvDefine* adv = d ? datas::GetAdvData(datas::GetLookIndex(d->type, d->level, d->enchant)) : nullptr;
    if (!adv) return false;
    const int kind = RangeValue(t.tool, 1);
    const AdvEntry* entry = nullptr;
    for (int i = 0; i < std::clamp(adv->entry_count, 0, kAdvMaxEntries) && !entry; ++i)
        if (adv->entry[i].kind == kind) entry = &adv->entry[i];
    bool room = false;
    for (uint32_t word : t.dragged.header.attrWords) {
        const int wordKind = int(ItemHeader::AttrKind(word));
        room = room || wordKind == 0 || wordKind == kind;
    }
    if (!entry || !room) {
        DragLine(2134);
        return false;
    }
    CWndBase* wnd = t.Open(kColumnsWnd);
    if (!wnd) return false;
    wnd->Resize(wnd->Width(), std::max(0, wnd->Height() - kShrink));
    for (int id : {kColumnsYes, kColumnsNo})
        if (CWndBase* button = ConfirmChild(wnd, id)) button->MoveTo(button->left, button->top - kShrink);
    CWndBase* first = ConfirmChild(wnd, kColumnFirst);
    const int width = first ? first->Width() : 0;
    const int value = t.dragged.GetAttrValue(kind);
    const char* label = datas::GetAttribNameId(kind);
    const std::string texts[3] = {
        label ? label : "",
        value ? FormatCheckedString("/c#00FF00%d/c*", value) : FormatCheckedString("%d", value),
        FormatCheckedString("/c#00FF00%d - %d/c*", 0, entry->to)};
    for (int i = 0; i < 3; ++i) {
        CWndBase* column = ConfirmChild(wnd, kColumnFirst + i);
        if (!column) continue;
        column->Resize(width, kLineHeight);
        SetConfirmText(column, texts[i]);
    }
    return true;
}

// Rate A of mode 13 and rate B of mode 14 with the bonuses of the stage and the own states; the
// confirmation is made first so that the compound-state global can name it.
int ServerRateBonus() { return std::clamp(GetStageWindowUi().serverRateBonus, 0, 40); }

void ConfirmRateA(const Targeting& t) {
    const int grade = FirstGrade(t.dragged);
    int rate = GetItemPairRule(grade, Level(t.tool) / 10, Level(t.dragged) / 10);
    const int state = t.proc.FindOwnSpecialState();
    if (grade == 0) rate += GetStateRateBonus(state, 37, 0);
    rate = std::clamp(rate + ServerRateBonus(), 0, 100);
    CWndBase* wnd = t.Confirm(MsgStringF(737, DragItemName(t.dragged).c_str(), rate));
    if (wnd && state != 0) GetLua().SetGlobalInt("WND_COMPOUNDBUFFWND", int(wnd->handle));
}

void ConfirmRateB(const Targeting& t) {
    const int grade = SecondGrade(t.dragged);
    int rate = ItemRateBBase(grade, ServerRateBonus());
    const int state = t.proc.FindOwnSpecialState();
    const bool stateCounts = grade == 3 || grade == 4;
    if (stateCounts) rate += GetStateRateBonus(state, DragKind(t.tool), grade - 3);
    rate = std::clamp(rate, 0, 100);
    CWndBase* wnd = t.Confirm(MsgStringF(736, DragItemName(t.dragged).c_str(), rate), stateCounts && state != 0);
    if (wnd && stateCounts && state != 0) GetLua().SetGlobalInt("WND_COMPOUNDBUFFWND", int(wnd->handle));
}

// Mode 14's level test of a level-gated tool.
bool Mode14LevelPasses(const Targeting& t) {
    if (RangeValue(t.tool, 0) != 1) return true;
    const int needed = DragKind(t.tool) == 50 ? LevelBound(t.dragged) : Level(t.dragged);
    return Level(t.tool) / 10 >= needed / 10;
}

// Mode 11 (a magic scroll on an equipment piece): the item records here carry no magic of their
// own, so the scroll's magic always lands on an item without one.
void MagicTargeting(const Targeting& t) {
    if (DragKind(t.dragged) != 24) return;
    t.Confirm(MsgStringF(774, DragItemName(t.dragged).c_str(), DragItemName(t.tool).c_str()));
}

using TargetingCase = void (*)(const Targeting&);
struct TargetingRow {
    int mode;
    TargetingCase run;
};

// The targeting modes; a mode without a row is the plain drag.
const TargetingRow kTargetingRows[] = {
    {10, [](const Targeting& t) { SendUseItem(t.proc, t.toolSlot, uint32_t(t.dragSlot)); }},
    {11, MagicTargeting},
    {12,
     [](const Targeting& t) {
         if (IsMode12TargetKind(DragKind(t.dragged), DragKind(t.tool)))
             t.Confirm(MsgStringF(735, DragItemName(t.tool).c_str(), DragItemName(t.dragged).c_str()));
         else
             DragLine(MsgStringF(825, DragItemName(t.dragged).c_str()));
     }},
    {13,
     [](const Targeting& t) {
         if (!IsEquippableItemKind(DragKind(t.dragged)))
             return DragLine(MsgStringF(824, DragItemName(t.dragged).c_str()));
         if (Level(t.tool) / 10 < Level(t.dragged) / 10) return DragLine(1605);
         if (FirstGrade(t.dragged) > 4) return DragLine(MsgStringF(1606, DragItemName(t.dragged).c_str()));
         ConfirmRateA(t);
     }},
    {14,
     [](const Targeting& t) {
         if (!IsMode14TargetKind(DragKind(t.dragged), DragKind(t.tool)))
             return DragLine(MsgStringF(823, DragItemName(t.dragged).c_str()));
         if (SecondGrade(t.dragged) >= 15) return DragLine(3275);
         if (!Mode14LevelPasses(t)) return DragLine(1618);
         ConfirmRateB(t);
     }},
    {21,
     [](const Targeting& t) {
         if (DragKind(t.dragged) == 24)
             t.Confirm(MsgStringF(768, DragItemName(t.tool).c_str(), DragItemName(t.dragged).c_str()));
     }},
    {26,
     [](const Targeting& t) {
         if (DragKind(t.tool) == 52 && DragKind(t.dragged) == 23 && int32_t(t.dragged.pet.petValue) < 1)
             ShortConfirm(t, 2110);
     }},
    {27,
     [](const Targeting& t) {
         if (!IsWearableItemKind(DragKind(t.dragged))) return DragLine(2134);
         const int level = DragKind(t.dragged) == 25 ? LevelBound(t.dragged) : Level(t.dragged);
         if (Level(t.tool) / 10 < level / 10) return DragLine(2135);
         // A tool with its second range value hands over to the attribute transfer.
         if (RangeValue(t.tool, 1) != 0) return void(OpenAttributeTransfer(t));
         AttributeConfirm(t);
     }},
    {28,
     [](const Targeting& t) {
         if (!IsEquippableItemKind(DragKind(t.dragged)))
             return DragLine(MsgStringF(2696, DragItemName(t.dragged).c_str()));
         if (Level(t.tool) / 10 < Level(t.dragged) / 10) return DragLine(2698);
         int lastInlay = 0;
         for (int gem : t.dragged.header.gems)
             if (gem != 0) lastInlay = gem;
         if (FirstGrade(t.dragged) == 0 || lastInlay == 0)
             return DragLine(MsgStringF(2696, DragItemName(t.dragged).c_str()));
         char inlay[64] = "";
         datas::FormatItemName(lastInlay, inlay, sizeof inlay, 1);
         t.Confirm(MsgStringF(2697, DragItemName(t.dragged).c_str(), static_cast<const char*>(inlay)));
     }},
    {30,
     [](const Targeting& t) {
         if (DragKind(t.tool) != 60) return;
         if (DragKind(t.dragged) == 58)
             ValueConfirm(t);
         else
             DragLine(2533);
     }},
    {31,
     [](const Targeting& t) {
         if (DragKind(t.tool) == 61 && DragKind(t.dragged) == 57) ShortConfirm(t, 2536);
     }},
};

const TargetingRow* FindTargetingRow(int mode) {
    for (const TargetingRow& row : kTargetingRows)
        if (row.mode == mode) return &row;
    return nullptr;
}

// The refusals of step 4 (true: refused, the line shown where there is one).
bool RefusedHeldElsewhere(CStageProc& proc, const CItem& item, int slot) {
    const uint64_t serial = item.header.serial;
    if (proc.progression().TradeOfferContainsSerial(serial)) return DragLine(375), true;
    if (GetStageWindowUi().itemFuse.ContainsSerial(serial)) return DragLine(2699), true;
    if (DragWindowOpen("WND_FURNITURE_RECYCLE")) {
        CWndBase* recycler = maps::WindowOfGlobal(proc.wndManager_, "WND_FURNITURE_RECYCLE");
        for (int id = kRecycleSlotFirst; id <= kRecycleSlotLast; ++id)
            if (CWndBase* c = ConfirmChild(recycler, id); c && c->appdata == uint32_t(slot)) return true;
    }
    if (proc.social().StallSetupActive() && proc.social().StallListsItem(serial, item.header.itemId))
        return DragLine(376), true;
    if (proc.GetSalonWndObject() == item.header.itemId) return DragLine(2142), true;
    return false;
}

}  // namespace

void DragCharItem(LuaNum source, LuaNum sourceId, LuaNum, CharItemDragSlot dragSlot) {
    CStageProc* proc = DragProc();
    CWndManagerEx* windows = DragWindows();
    if (!proc || !windows) return;
    StageWindowUi& side = GetStageWindowUi();
    DragRecord& record = side.dragRecord;
    record.sourceHandle = source.value;
    record.type = kOwnItemDrag;
    record.sourceDefId = sourceId.value;
    CWndBase* control = windows->GetWnd(WndHandle(source.value));
    if (!control) return;
    const int slot = side.GetItemSlot(LuaInt{control->definitionId});
    const CItem* dragged = slot >= 0 ? proc->ownItems.GetAt(slot) : nullptr;
    if (!dragged) return;
    record.set = dragged->define ? uint32_t(dragged->define->flag) : 0;
    record.value = uint32_t(slot);

    const int mode = proc->cursorMode;
    if (std::find(kLevelCappedModes.begin(), kLevelCappedModes.end(), mode) != kLevelCappedModes.end() &&
        LevelBound(*dragged) < 0) {
        proc->cursorMode = 0;
        proc->SetTargetingItemSlot(-1);
        return DragLine(2246);
    }
    if (RefusedHeldElsewhere(*proc, *dragged, slot)) return;

    if (const TargetingRow* row = FindTargetingRow(mode)) {
        proc->cursorMode = 0;
        const int toolSlot = proc->GetTargetingItemSlot();
        const CItem* tool = proc->ownItems.GetAt(toolSlot);
        if (!tool) return;
        const Targeting t{*proc, mode, toolSlot, *tool, slot, *dragged, control->parentHandle};
        row->run(t);
        proc->SetTargetingItemSlot(-1);
        return;
    }

    const bool stack = dragged->define && (uint32_t(dragged->define->flag) & kStackFlag);
    if (Input().CommandKeyIsDown(kSplitModifierSlot) && stack && slot >= kSplitFirst && slot <= kSplitLast) {
        if (BoundOwnerId(*dragged) != 0) return DragLine(4281);
        if (IsLocked(*dragged)) return DragLine(4310);
        GetLua().CallGlobal<void>("CreateSplitItemWnd", source.value, dragged->header.count);
        return;
    }
    if (!dragSlot) return;
    BeginItemDrag(dragged->define ? int(dragged->define->icon) : 0);
    dragSlot->data = &record;
}

// Whether the drag in progress carries an item of the container kind from that slot (any slot
// for a slot below 0). An own item's drag keeps its slot in its value's low half (the bag page
// may have turned since); other item drags are known by their source control.
bool StageWindowUi::IsDraggingFrom(int containerKind, int slot) {
    CWndManagerEx* windows = DragWindows();
    if (!windows || windows->drag.data != &dragRecord) return false;
    const int sourceControl = int(dragRecord.sourceDefId);
    if (GetSlotKindByCtrlId(sourceControl) != containerKind) return false;
    if (slot < 0) return true;
    const int dragged = dragRecord.type == kOwnItemDrag ? int(dragRecord.value & 0xFFFF) : SlotIndexOfControl(sourceControl);
    return dragged == slot;
}

void SetSplitItemNum(LuaInt count) {
    CStageProc* proc = DragProc();
    CWndManagerEx* windows = DragWindows();
    if (!proc || !windows) return;
    StageWindowUi& side = GetStageWindowUi();
    DragRecord& record = side.dragRecord;
    CItems* container = proc->GetContainer(GetSlotKindByCtrlId(int(record.sourceDefId)));
    const CItem* item = container ? container->GetAt(int(record.value & 0xFFFF)) : nullptr;
    if (!item || count.value <= 0 || item->header.count < count.value) return;
    record.value &= 0xFFFF;
    if (count.value < item->header.count) record.value += uint32_t(count.value) << 16;
    BeginItemDrag(item->define ? int(item->define->icon) : 0);
    windows->drag.data = &record;
}

void UseItem2ItemConfirm(LuaNum button) {
    CStageProc* proc = DragProc();
    CWndManagerEx* windows = DragWindows();
    CWndBase* pressed = windows ? windows->GetWnd(WndHandle(button.value)) : nullptr;
    if (!proc || !pressed) return;
    const auto* record = GetStageWindowUi().FindItemUseConfirm(pressed->parentHandle);
    if (!record) return;
    if (record->special && proc->FindOwnSpecialState() == 0) return DragLine(kNeedsStateText);
    const CItem* tool = proc->ownItems.GetAt(record->toolSlot);
    if (tool && std::find(kPortableBanks.begin(), kPortableBanks.end(), tool->header.itemId) != kPortableBanks.end() &&
        !DragWindowOpen("WND_BANK") && proc->bankItems.GetMoney() > 0)
        proc->portableBank = true;
    if (tool && DragKind(*tool) == kPortableBankKind)
        SendUseItem2ItemConfirm(uint32_t(record->toolSlot));
    else
        SendUseItem(*proc, record->toolSlot, record->target);
}

void SetCursorModeRow(LuaInt mode) {
    if (CStageProc* proc = DragProc()) proc->cursorMode = mode.value;
}

int GetCursorModeRow() { return DragProc() ? DragProc()->cursorMode : 0; }
