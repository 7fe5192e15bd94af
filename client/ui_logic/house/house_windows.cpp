// The house windows (house_windows.h) over the stage's house values and the furniture store.
#include "client/ui_logic/house/house_windows.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <set>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/find_child_or_trace.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/plates/plate_rules.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

namespace house_windows {
namespace {

using char_item::BoundOwnerId;
using char_item::IsLocked;

// Fills the house windows from the stage's house values, the placed furniture and the own item
// slots, and opens the menus and panels of house-map objects. Windows are looked up again on each
// call, and a function whose window or stage is gone returns without effect. Controls carry
// working state in their appdata: a recycle slot holds the bag slot put into it (0 when empty),
// the furniture list its type filter, a type control its own filter. List rows carry the bag slot,
// grade threshold or ranking key in appValue. Placed pieces are matched to owned items by serial
// number.
constexpr const char* kHouseInfoCaller = "UpdateHouseInfo";
// WND_HOUSEINFO.
constexpr int kScoreControl = 27009, kLevelControl = 27010, kValueAControl = 27011, kValueCControl = 27012,
              kValueBControl = 27013, kValueDControl = 27014, kGradeControl = 27310, kOwnerControl = 27015,
              kSecondNameControl = 27317, kSecondLineControl = 27318, kRankControl = 27624,
              kRankBonusControl = 27625, kBonusControl = 27314, kLevelBonusControl = 27321,
              kFirstStateControl = 27626, kStateControls = 3, kProgressControl = 27322, kGradeList = 27028;
constexpr int kBonusText = 2505, kRankText = 2524, kUnrankedText = 2523, kSecondLineText = 2504;
constexpr int kLastShownRank = 500, kTenthState = 10;
// WND_FURNITUREINFO.
constexpr int kFloorIconControl = 27091, kOwnerLineControl = 27092, kFurnitureScoreControl = 27086,
              kFurnitureCountControl = 27088, kFurnitureKindsControl = 27090;
constexpr int kOwnerLineText = 2354, kFloorFurnitureType = 9, kPlainFloorFurniture = 721;
// WND_FURNITURELIST.
constexpr int kFurnitureListControl = 27057, kFurnitureScrollControl = 27058;
// A furniture type window's type controls and its row height.
constexpr int kFirstTypeControl = 27060, kTypeRowHeight = 14, kTypeWindowWidth = 72, kTypeWindowMargin = 20;
// The recycle window's refusals.
constexpr int kNotFurnitureText = 2446, kLockedText = 4310, kTimeLimitedText = 2926, kTradeOfferText = 375,
              kStallListText = 376, kFuseText = 2699, kRecycleTotalText = 2548;
// The ranking's billboard.
constexpr int kBillboardPanel = 27603, kBillboardList = 27622;
// The panel over a house in view: its names and its waiting count, in the object's slot 4.
constexpr int kHousePanel = 12965, kHouseNamesControl = 12966, kHouseWaitCountControl = 12967, kHousePanelSlot = 4,
              kNoFrameHouseHead = -100;

CStageProc* Proc() { return CurrentStageProc; }
// Null when no stage process runs, so callers test it before looking up a window.
CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }
CWndBase* GlobalWnd(const char* name) { return maps::WindowOfGlobal(Windows(), name); }
CWndBase* ChildOf(CWndBase* window, int id) { return maps::ChildOf(Windows(), window, id); }

void SetStaticText(CWndBase* control, const char* text) {
    // The cast yields null for a missing control or one of another class, so lookup results can be
    // passed in without a test.
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text);
}

// An item points at its furniture record through param1. The result is null when the item has no
// record of its own, so callers test it before reading score or type.
const FurnitureDefine* FurnitureOfItem(int itemId) {
    const ItemDefine* item = datas::GetItemData(itemId);
    return item ? datas::GetFurnitureData(item->param1) : nullptr;
}

bool IsDefaultBasePiece(const HouseFurnitureRecord& r) {
    return r.itemId == kDefaultRoomItem || r.itemId == kDefaultBaseItem;
}

// The placed pieces' records in key order.
std::vector<HouseFurnitureRecord> PlacedRecords(CStageProc& proc) {
    // The records are copies, so changing one here leaves the store as it was. A key whose record
    // can't be found is skipped.
    std::vector<HouseFurnitureRecord> out;
    for (uint32_t key : proc.social().GetFurnitureObjectKeys()) {
        HouseFurnitureRecord r{};
        if (proc.social().FindFurnitureRecord(key, &r)) out.push_back(r);
    }
    return out;
}

bool IsPlaced(CStageProc& proc, const CItem& item) {
    // Serial 0 is ruled out first, so an item without a serial can't match a piece; a key of 0
    // stands for no match.
    return item.header.serial != 0 && proc.social().FindFurnitureKeyBySerial(item.header.serial) != 0;
}

}  // namespace

// Grade 1 needs no score, and each positive threshold reached adds one. A row with threshold 0 is
// passed over, or it would raise every house by a grade. With thresholds 0, 100 and 300, a score
// of 150 gives grade 2.
int GradeOfScore(uint64_t score) {
    int grade = 1;
    for (const HouseGrade& g : kHouseGrades)
        if (g.threshold > 0 && score >= g.threshold) ++grade;
    return grade;
}

int RankBonus(int rank) {
    struct Step {
        int lastRank, bonus;
    };
    // The first step whose last rank is not below the given rank wins, so the steps must stay in
    // ascending order. Rank 3 gives 40, rank 4 gives 30, rank 200 gives 15 and rank 201 nothing.
    static constexpr Step kSteps[] = {{1, 50}, {3, 40}, {10, 30}, {50, 25}, {100, 20}, {200, 15}};
    if (rank < 1) return 0;
    for (const Step& s : kSteps)
        if (rank <= s.lastRank) return s.bonus;
    return 0;
}

// Level 89 gives 0, 90 to 100 give 10, and 101 upwards 20.
int LevelBonus(int level) { return level >= 101 ? 20 : level >= 90 ? 10 : 0; }

bool FurnitureTypeMatches(int filter, int type) {
    struct Group {
        int filter, first, second;
    };
    // Some filters are group codes that stand for one or two real types: filter 61 accepts 605 and
    // 603, while 31 accepts just 301. A group of one repeats its type in both places.
    static constexpr Group kGroups[] = {{31, 301, 301}, {32, 302, 302}, {61, 605, 603},
                                        {62, 604, 602}, {63, 601, 606}, {64, 607, 607}};
    // Filter 0 accepts every type. A filter that is neither 0 nor a group code matches only the
    // type equal to it.
    if (filter == 0 || filter == type) return true;
    for (const Group& g : kGroups)
        if (g.filter == filter) return type == g.first || type == g.second;
    return false;
}

int FurnitureLimitOfHouseKind(int kind) {
    static constexpr int kLimits[] = {35, 60, 100, 120, 140, 160, 180};
    // Kinds 0 to 6 index the table, so kind 2 allows 100 pieces; any other kind gives 0 instead of
    // reading past the table.
    return kind >= 0 && kind < int(std::size(kLimits)) ? kLimits[kind] : 0;
}

void SetHouseInfoNumber(WndHandle window, int control, int value) {
    CWndManagerEx* windows = Windows();
    CWndBase* c = windows ? FindChildOrTrace(*windows, window, control, kHouseInfoCaller) : nullptr;
    if (!c) return;
    // A bonus below 1 is blanked and hidden. Both branches set text and visibility, so nothing
    // remains from the house shown before.
    if (value < 1) {
        SetStaticText(c, "");
        c->Show(false);
        return;
    }
    SetStaticText(c, MsgStringF(kBonusText, value).c_str());
    c->Show(true);
}

// The value travels as unsigned bits and the signed flag has it read back as signed: -5 is passed
// as 4294967291.
void BindHouseInfoValue(WndHandle window, int control, int32_t value) {
    CWndManagerEx* windows = Windows();
    if (auto* c = dynamic_cast<CWndStatic*>(windows ? FindChildOrTrace(*windows, window, control, kHouseInfoCaller)
                                                    : nullptr))
        c->SetNumber(uint32_t(value), kWndTextSigned);
}

void SetHouseInfoText(WndHandle window, int control, const char* text) {
    CWndManagerEx* windows = Windows();
    SetStaticText(windows ? FindChildOrTrace(*windows, window, control, kHouseInfoCaller) : nullptr, text);
}

void UpdateHouseInfo(const HouseInfo& info) {
    CWndManagerEx* windows = Windows();
    CWndBase* wnd = GlobalWnd("WND_HOUSEINFO");
    if (!windows || !wnd) return;
    const WndHandle h = wnd->handle;
    const HouseInfoRecord& v = info.values;
    // The unsigned grade is cut to 15 before the conversion to int, so a huge value can't turn
    // negative, then held to the number of grade rows. It decides how many rows step 7 selects.
    const int grade = std::clamp<int>(int(std::min<uint32_t>(v.grade, 15)), 0, int(kHouseGrades.size()));
    // Step 1: the values as the house-values message brings them.
    BindHouseInfoValue(h, kScoreControl, int32_t(v.score));
    BindHouseInfoValue(h, kLevelControl, int32_t(v.level));
    BindHouseInfoValue(h, kValueAControl, int32_t(v.valueA));
    BindHouseInfoValue(h, kValueCControl, int32_t(v.valueC));
    BindHouseInfoValue(h, kValueBControl, int32_t(v.valueB));
    BindHouseInfoValue(h, kValueDControl, int32_t(v.valueD));
    // The number shown is the grade as received; the clamped copy serves the row selection alone.
    BindHouseInfoValue(h, kGradeControl, int32_t(v.grade));
    SetHouseInfoText(h, kOwnerControl, info.ownerName);
    SetHouseInfoText(h, kSecondNameControl, "");
    // Step 2: the rank.
    const std::string rank = v.rank <= kLastShownRank ? MsgStringF(kRankText, int(v.rank)) : MsgStringF(kUnrankedText);
    // Rank 500 is still printed as a number; from 501 on the unranked text stands in its place.
    SetHouseInfoText(h, kRankControl, rank.c_str());
    // Step 3: the bonuses.
    SetHouseInfoNumber(h, kRankBonusControl, RankBonus(v.rank));
    SetHouseInfoNumber(h, kBonusControl, int(v.bonus));
    SetHouseInfoNumber(h, kLevelBonusControl, LevelBonus(v.level));
    // Step 4: the second name's line (no second name is kept: empty).
    SetHouseInfoText(h, kSecondLineControl, "");
    // Step 5: the state marks.
    for (int k = 0; k < kStateControls; ++k)
        if (CWndBase* c = FindChildOrTrace(*windows, h, kFirstStateControl + k, kHouseInfoCaller)) c->Show(false);
    // State 0 leaves all three marks hidden. State 10 gives the first control (27626) icon 27627
    // and shows control 27628; any other state gives it icon 27626 and shows control 27627.
    if (v.state != 0) {
        const bool tenth = v.state == kTenthState;
        if (CWndBase* c = FindChildOrTrace(*windows, h, kFirstStateControl, kHouseInfoCaller)) {
            c->SetIcon(tenth ? kFirstStateControl + 1 : kFirstStateControl, nullptr);
            c->Show(true);
        }
        if (CWndBase* c = FindChildOrTrace(*windows, h, tenth ? kFirstStateControl + 2 : kFirstStateControl + 1,
                                           kHouseInfoCaller))
            c->Show(true);
    }
    // Step 6: the progress within the score range.
    if (auto* bar = dynamic_cast<CWndProgress*>(FindChildOrTrace(*windows, h, kProgressControl, kHouseInfoCaller))) {
        // The range goes in before the position, so the score is set against this house's bounds
        // and not those of the house shown before.
        bar->SetRange(int32_t(v.scoreLow), int32_t(v.scoreHigh));
        bar->SetPos(int32_t(v.score));
    }
    // Step 7: the grade rows, those reached selected.
    if (auto* list = dynamic_cast<CWndList*>(FindChildOrTrace(*windows, h, kGradeList, kHouseInfoCaller))) {
        list->Clear();
        for (const HouseGrade& g : kHouseGrades) {
            // When the list takes no further row the fill stops, since the cells below would
            // otherwise be written to the previous grade's row.
            if (!list->AddItem(kListItemText, MsgStringF(g.texts[0]).c_str(), 0)) break;
            const int row = list->GetItemCount() - 1;
            // The further texts go into the cells after the row's own (numbered from 0).
            for (int t = 1; t < 3; ++t)
                if (g.texts[size_t(t)])
                    list->SetSubItem(row, t - 1, kListItemText, MsgStringF(g.texts[size_t(t)]).c_str(), 0);
            if (ListItem* item = list->GetItem(row)) item->appValue = g.threshold;
        }
        // Grade 3 selects rows 0, 1 and 2, that is, the reached grade and those below it.
        for (int row = 0; row < grade; ++row) list->SetSel(row, true, false);
    }
}

// Nonzero full also redoes the floor icon and the owner line; the score and the counts are
// recomputed from the placed pieces on every call.
void UpdateFurnitureInfoWnd(int full) {
    CStageProc* proc = Proc();
    CWndBase* wnd = GlobalWnd("WND_FURNITUREINFO");
    if (!proc || !wnd) return;
    const std::vector<HouseFurnitureRecord> placed = PlacedRecords(*proc);
    if (full) {
        // With no item in the house slot the floor icon stays as it is.
        if (proc->ownItems.GetAt(ItemSlot::kHouse)) {
            // The default base item stands in until a placed piece of the floor type is found; the
            // first such piece in key order wins.
            int floorItem = int(kDefaultBaseItem);
            for (const HouseFurnitureRecord& r : placed) {
                const FurnitureDefine* f = FurnitureOfItem(int(r.itemId));
                if (f && f->decorate == kFloorFurnitureType) {
                    floorItem = int(r.itemId);
                    break;
                }
            }
            const ItemDefine* item = datas::GetItemData(floorItem);
            // A floor whose furniture id is 721 is shown with the default base item's icon instead
            // of its own.
            if (item && item->param1 == kPlainFloorFurniture) item = datas::GetItemData(int(kDefaultBaseItem));
            StageWindowUi::SetIconFromItemDef(ChildOf(wnd, kFloorIconControl), item);
        }
        SetStaticText(ChildOf(wnd, kOwnerLineControl), MsgStringF(kOwnerLineText, proc->Character().Own().name).c_str());
    }
    // The score: each piece's bonus and its furniture score, the two base pieces not counted.
    int64_t score = 0;
    int pieces = 0;
    std::set<int> kinds;
    // These are 14 types, the figure written out in the kinds line below; a type added here needs
    // that text changed too.
    static constexpr int kCountedTypes[] = {1, 2, 4, 5, 10, 301, 302, 601, 602, 603, 604, 605, 606, 607};
    for (const HouseFurnitureRecord& r : placed) {
        if (IsDefaultBasePiece(r)) continue;
        // Counted before the furniture record is looked up, so a piece without one still takes a
        // place in the count but adds no score and no kind.
        ++pieces;
        const FurnitureDefine* f = FurnitureOfItem(int(r.itemId));
        if (!f) continue;
        score += int64_t{r.count} + f->score;
        if (std::find(std::begin(kCountedTypes), std::end(kCountedTypes), f->type) != std::end(kCountedTypes))
            kinds.insert(f->type);
    }
    // The sum is kept in 64 bits and clamped to the signed 32-bit range, so a large total stops at
    // the limit instead of wrapping to the other sign.
    if (auto* s = dynamic_cast<CWndStatic*>(ChildOf(wnd, kFurnitureScoreControl)))
        s->SetNumber(uint32_t(int32_t(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX))), kWndTextSigned);
    const int limit = proc->social().HouseFurnitureLimit();
    char line[48];
    // A negative limit falls back to that of house kind 0, so 12 pieces would then read "12/35".
    std::snprintf(line, sizeof line, "%d/%d", pieces, limit >= 0 ? limit : FurnitureLimitOfHouseKind(0));
    SetStaticText(ChildOf(wnd, kFurnitureCountControl), line);
    std::snprintf(line, sizeof line, "%d/14", int(kinds.size()));
    SetStaticText(ChildOf(wnd, kFurnitureKindsControl), line);
}

// Lists the stored furniture that can still be placed and passes the filter kept in the list's
// appdata. Whoever changes the filter must set that value before calling.
void UpdateFurnitureList() {
    CStageProc* proc = Proc();
    CWndBase* wnd = GlobalWnd("WND_FURNITURELIST");
    auto* list = dynamic_cast<CWndList*>(ChildOf(wnd, kFurnitureListControl));
    if (!proc || !list) return;
    list->Clear();
    const int filter = int(list->appdata);
    const uint32_t ownId = proc->Character().Own().id;
    for (int slot = ItemSlot::kFurnitureFirst; slot <= ItemSlot::kFurnitureLast; ++slot) {
        const CItem* item = proc->ownItems.GetAt(slot);
        // A placed piece may still have its item in a storage slot, so it is left out here to keep
        // it from being offered twice.
        if (!item || IsPlaced(*proc, *item)) continue;
        // An owner id of 0 means the item is bound to nobody; items bound to another character are
        // not listed.
        if (BoundOwnerId(*item) != 0 && BoundOwnerId(*item) != ownId) continue;
        const FurnitureDefine* f = FurnitureOfItem(item->header.itemId);
        if (!f) break;  // an item without a furniture record ends the refill
        if (!FurnitureTypeMatches(filter, f->type)) continue;
        if (!list->AppendItem(kListItemText, "1", item->define ? int(item->define->icon) : 0)) break;
        // The row remembers its storage slot, because skipped items make row numbers and slot
        // numbers differ.
        if (ListItem* row = list->GetItem(list->GetItemCount() - 1)) row->appValue = uint16_t(slot);
    }
    // Clearing the list took the rows away, so the scroll position kept in the scroll control is
    // applied once they are back.
    if (CWndBase* scroll = ChildOf(wnd, kFurnitureScrollControl)) list->SetScrollPos(int(scroll->appdata));
}

void InsertFurnitureType(WndHandle window) {
    CStageProc* proc = Proc();
    CWndManagerEx* windows = Windows();
    CWndBase* wnd = windows ? windows->GetWnd(window) : nullptr;
    if (!proc || !wnd) return;
    // Collects the types of both placed and stored pieces, so a type stays on offer while its only
    // piece stands in the house.
    std::set<int> present;
    for (const HouseFurnitureRecord& r : PlacedRecords(*proc))
        if (const FurnitureDefine* f = FurnitureOfItem(int(r.itemId))) present.insert(f->type);
    for (int slot = ItemSlot::kFurnitureFirst; slot <= ItemSlot::kFurnitureLast; ++slot)
        if (const CItem* item = proc->ownItems.GetAt(slot))
            if (const FurnitureDefine* f = FurnitureOfItem(item->header.itemId)) present.insert(f->type);
    int shown = 0;
    // The window's appdata is an exclusive upper bound: a value of 8 covers controls 27061 to
    // 27067.
    const int types = int(wnd->appdata);
    for (int i = 1; i < types; ++i) {
        CWndBase* c = windows->FindChild(window, kFirstTypeControl + i);
        if (!c) continue;
        const int type = int(c->appdata);
        // Each control's own type is used as the filter. A control with filter 0 thus shows as
        // soon as any furniture is present, and with none present every control is hidden.
        const bool listed =
            std::any_of(present.begin(), present.end(), [type](int t) { return FurnitureTypeMatches(type, t); });
        c->Show(listed);
        if (!listed) continue;
        // Only shown controls advance the row, so hidden ones leave no gap; the third shown sits
        // 28 below the window's top.
        c->MoveTo(c->left, wnd->top + kTypeRowHeight * shown);
        ++shown;
    }
    // The height follows the rows shown: three give 62, none leaves the margin of 20.
    wnd->Resize(kTypeWindowWidth, kTypeRowHeight * shown + kTypeWindowMargin);
}

void UpdateHouseBillboardList() {
    CStageProc* proc = Proc();
    CWndBase* wnd = GlobalWnd("WND_HITPARADE_HOUSE");
    CWndBase* panel = ChildOf(wnd, kBillboardPanel);
    auto* list = dynamic_cast<CWndList*>(ChildOf(wnd, kBillboardList));
    // A hidden billboard panel skips the refill; a panel that can't be found does not.
    if (!proc || !list || (panel && !panel->visible)) return;
    const int type = int(GetLua().GetGlobalNumber("WND_BILLBOARD_HOUSE_TYPE"));
    list->Clear();
    // Checked after the clear, so a type outside the rankings leaves an empty list and not the
    // rows of the previous type.
    if (type < 0 || type >= HitParadeLists::kHouseLists) return;
    for (const HouseRankingEntry& e : proc->HitParade().Houses()[size_t(type)]) {
        if (!list->AddItem(kListItemText, e.name, 0)) break;
        const int row = list->GetItemCount() - 1;
        // A signed 32-bit number needs at most 11 characters and the terminator, so 16 are enough.
        char value[16];
        std::snprintf(value, sizeof value, "%d", int32_t(e.first));
        list->SetSubItem(row, 0, kListItemText, value, 0);
        std::snprintf(value, sizeof value, "%d", int32_t(e.second));
        list->SetSubItem(row, 1, kListItemText, value, 0);
        // The entry's key ties the row to its house, whatever its position in the list.
        if (ListItem* item = list->GetItem(row)) item->appValue = e.key;
    }
    // The first row is selected after a refill, so a filled list starts with a selection.
    if (list->GetItemCount() > 0) list->SetSel(0, true, false);
}

// ---- the menus of house-map objects ----

namespace {
constexpr int kHouseStage = 500;
constexpr int kWallKindLast = 3;
CSprite* SpriteOf(uint32_t object) {
    CSpriteManager* sprites = CurrentStageProc ? CurrentStageProc->spriteManager_ : nullptr;
    return sprites ? sprites->GetObject(object) : nullptr;
}
}  // namespace

// Opens the menu for a placed piece, and only on stage 500. An object without a furniture record
// is no placed piece and is ignored.
void OpenFurnitureMenu(uint32_t object) {
    CStageProc* proc = Proc();
    CSprite* o = SpriteOf(object);
    if (!proc || !o || !o->IsKindOf(class_code::kStatic) || !proc->stage || proc->stage->StageId() != kHouseStage) return;
    HouseFurnitureRecord r{};
    if (!proc->social().FindFurnitureRecord(object, &r)) return;
    // Stored before the script runs, so the menu's commands find the piece already picked.
    GetStageWindowUi().house.selectedFurniture = object;
    const FurnitureDefine* f = FurnitureOfItem(int(r.itemId));
    // The script is told whether the piece is of wall kind, decorate 1 to 3; a piece without a
    // furniture definition counts as not.
    GetLua().CallWithBool("OnFurnitureMenu", f && f->decorate >= 1 && f->decorate <= kWallKindLast);
}

void OpenHouseObjMenu(uint32_t object) {
    CSprite* o = SpriteOf(object);
    if (!o || !o->IsKindOf(class_code::kHouse)) return;
    // The script function takes no argument, so the object id must be in this global before the
    // call.
    GetLua().SetGlobalInt("WND_CLICK_HOUSEOBJ_ID", int32_t(object));
    GetLua().CallFunction("OnHouseObjMenu");
}

void ShowHouseWaitList(uint32_t house) {
    CStageProc* proc = Proc();
    CWndManagerEx* windows = Windows();
    auto* h = dynamic_cast<CHouseObject*>(SpriteOf(house));
    // The panel is created only if its definition is loaded, the own character exists and the
    // object is a house.
    if (!proc || !windows || !proc->OwnCharacter() || !h || !h->IsKindOf(class_code::kHouse) ||
        !windows->Definitions().count(kHousePanel))
        return;
    CWndBase* panel = windows->CreateWnd(kHousePanel, 0, 0, GetStageWindowUi().StageWndNotify());
    if (!panel) return;
    // The panel remembers which house it belongs to.
    panel->appdata = house;
    if (CWndBase* count = ChildOf(panel, kHouseWaitCountControl)) {
        count->SetIcon(0, nullptr);
        // For a house object, secondFlags holds the number shown as its waiting count.
        SetStaticText(count, std::to_string(h->secondFlags).c_str());
    }
    const std::string names = std::string(h->name) + "\n" + h->GetCaption2();
    SetStaticText(ChildOf(panel, kHouseNamesControl), names.c_str());
    // The last argument is the head height used when the house has no frame to measure.
    const int head = plates::HeadHeight(h, kNoFrameHouseHead);
    // The offsets centre the panel about a point 10 right of the object's origin and lift it by
    // its own height and 9 more. A panel 80 wide with top 0 and bottom 39 over a head at -100
    // lands at -30, -148.
    proc->AttachWndToObject(kHousePanelSlot, house, panel->handle, 10 - panel->Width() / 2,
                            int32_t(int64_t{head} + panel->top - panel->bottom - 9), plates::kForever, 0, true);
}

void OpenFarmControl(uint32_t object, int x, int y) {
    CSprite* o = SpriteOf(object);
    if (!o || !o->IsKindOf(class_code::kFarmPlot)) return;
    // The script creates the window and sets its global, so the lookup has to follow this call.
    GetLua().CallFunction("CreateFarmControl");
    if (CWndBase* farm = GlobalWnd("WND_FARM")) {
        const int width = WndScreenSize(true), height = WndScreenSize(false);
        // The window is kept on the screen: 200 wide on a screen of 800, an x of 700 becomes 600.
        // The inner maximum keeps the upper bound from falling below 0 when the window is larger
        // than the screen, as std::clamp requires.
        farm->MoveTo(std::clamp(x, 0, std::max(0, width - farm->Width())),
                     std::clamp(y, 0, std::max(0, height - (farm->bottom - farm->top + 1))));
    }
    // The plot's server id is kept for the farm commands even when the window was not found.
    if (auto* plot = dynamic_cast<CNetObject*>(o)) GetStageWindowUi().house.farmValue = uint32_t(plot->serverId);
}

// ---- the furniture recycle window ----

namespace {

bool AcceptedRecyclePosition(int slot) {
    // Two separate ranges are accepted, the carried slots up to the end of the bags and the
    // furniture storage; other slots, such as worn equipment outside them, are not.
    return (slot >= ItemSlot::kCarryFirst && slot <= ItemSlot::kBagLast) ||
           (slot >= ItemSlot::kFurnitureFirst && slot <= ItemSlot::kFurnitureLast);
}

bool IsFurnitureItem(const CItem& item) { return item.ItemType() == HouseArea::kFurnitureItemType; }

bool IsTimeLimited(const CItem& item) { return item.header.timeLimit != 0; }

CWndBase* RecycleSlot(CWndBase* recycler, int k) { return ChildOf(recycler, kRecycleFirstSlot + k); }

// The item's recycle points: its record's recycle value and its furniture score.
int64_t RecyclePoints(const CItem& item) {
    const FurnitureDefine* f = FurnitureOfItem(item.header.itemId);
    // A missing item or furniture record adds 0. Recycle value 3 and furniture score 4 make 7
    // points.
    return int64_t{item.define ? item.define->recycle : 0} + (f ? f->score : 0);
}

void ShowRecycleTotal(CWndBase* recycler) {
    const int64_t total = RecycleTotal(recycler ? recycler->handle : 0);
    // Five points make one unit, shown with one decimal in whole-number arithmetic: 7 points give
    // 7 / 5 = 1 and 14 % 10 = 4, so 1.4.
    SetStaticText(ChildOf(recycler, kRecycleTotalControl),
                  MsgStringF(kRecycleTotalText, total / 5, (2 * total) % 10).c_str());
}

void Line(int textId) { GetStageWindowUi().ShowSystemTextById(textId); }

}  // namespace

int64_t RecycleTotal(WndHandle window) {
    CStageProc* proc = Proc();
    CWndManagerEx* windows = Windows();
    CWndBase* recycler = windows ? windows->GetWnd(window) : nullptr;
    if (!proc || !recycler) return 0;
    int64_t total = 0;
    for (int k = 0; k < kRecycleSlots; ++k) {
        CWndBase* c = RecycleSlot(recycler, k);
        // The slot keeps a bag position and not the item, so the item is read afresh each time; a
        // position emptied since then adds nothing.
        const CItem* item = c && c->appdata ? proc->ownItems.GetAt(int(c->appdata)) : nullptr;
        if (item) total += RecyclePoints(*item);
    }
    return total;
}

// False means the recycle window does not take the item at all. True means the use was dealt with
// here, which includes refusals with a text and cases where nothing changes.
bool UseItemOnFurnitureRecycle(int bagSlot) {
    CStageProc* proc = Proc();
    CWndBase* recycler = GlobalWnd("WND_FURNITURE_RECYCLE");
    if (!proc || !recycler || !proc->OwnCharacter()) return false;
    const CItem* item = proc->ownItems.GetAt(bagSlot);
    if (!item || !IsFurnitureItem(*item) || IsTimeLimited(*item) || !AcceptedRecyclePosition(bagSlot)) return false;
    const uint64_t serial = item->header.serial;
    if (IsLocked(*item)) return Line(kLockedText), true;
    // An item already offered in a trade, laid in the fuse window or listed for the stall is
    // refused, so one item is not committed in two places.
    if (proc->progression().TradeOfferContainsSerial(serial)) return Line(kTradeOfferText), true;
    if (GetStageWindowUi().itemFuse.ContainsSerial(serial)) return Line(kFuseText), true;
    if (proc->social().StallSetupActive() && proc->social().StallListsItem(serial, item->header.itemId))
        return Line(kStallListText), true;
    if (IsPlaced(*proc, *item)) return true;
    CWndBase* empty = nullptr;
    for (int k = 0; k < kRecycleSlots; ++k) {
        CWndBase* c = RecycleSlot(recycler, k);
        if (!c) continue;
        // The scan goes on after an empty slot is found, because a later slot may already hold
        // this same bag position. With all five slots filled, the item is silently left out.
        if (c->appdata == uint32_t(bagSlot)) return true;
        if (!empty && c->appdata == 0) empty = c;
    }
    if (empty) PutFurnitureInRecycleSlot(empty->handle, bagSlot);
    return true;
}

void PutFurnitureInRecycleSlot(WndHandle slotWindow, int bagSlot) {
    CStageProc* proc = Proc();
    CWndManagerEx* windows = Windows();
    CWndBase* slot = windows ? windows->GetWnd(slotWindow) : nullptr;
    if (!proc || !slot) return;
    const CItem* item = proc->ownItems.GetAt(bagSlot);
    if (!item) return;
    // Each refusal here shows its own text, including the two cases that UseItemOnFurnitureRecycle
    // passes over silently.
    if (!IsFurnitureItem(*item)) return Line(kNotFurnitureText);
    if (IsLocked(*item)) return Line(kLockedText);
    if (IsTimeLimited(*item)) return Line(kTimeLimitedText);
    CWndBase* recycler = windows->GetWnd(slot->parentHandle);
    // A filled slot is not overwritten; it must be cleared before it takes another item.
    if (AcceptedRecyclePosition(bagSlot) && slot->appdata == 0) {
        bool held = false;
        // All slots are searched for this bag position first, or one item could fill several slots
        // and be counted more than once in the total.
        for (int k = 0; k < kRecycleSlots && recycler; ++k)
            if (CWndBase* c = RecycleSlot(recycler, k); c && c->appdata == uint32_t(bagSlot)) held = true;
        if (!held) {
            StageWindowUi::SetIconFromItemDef(slot, item->define);
            char count[16];
            std::snprintf(count, sizeof count, "%d", item->header.count);
            SetStaticText(slot, count);
            // This mark is what RecycleTotal reads, so it must be set before the total is shown
            // below.
            slot->appdata = uint32_t(bagSlot);
        }
    }
    ShowRecycleTotal(recycler);
}

void ClearFurnitureRecycle(WndHandle window) {
    CWndManagerEx* windows = Windows();
    CWndBase* recycler = windows ? windows->GetWnd(window) : nullptr;
    if (!recycler) return;
    for (int k = 0; k < kRecycleSlots; ++k) {
        CWndBase* c = RecycleSlot(recycler, k);
        if (!c) continue;
        StageWindowUi::SetIconFromItemDef(c, nullptr);
        SetStaticText(c, "");
        // Zero marks the slot as free again. The items themselves stay in the bag, since the slots
        // only refer to them.
        c->appdata = 0;
    }
    // Two zeros are what an empty window's total works out to, so no sum is needed.
    SetStaticText(ChildOf(recycler, kRecycleTotalControl), MsgStringF(kRecycleTotalText, 0, 0).c_str());
}

}  // namespace house_windows
