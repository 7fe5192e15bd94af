// The item windows of the window side: the slot filler, the refresh of every window that shows
// the own character's items, their preparation (drop filters), the map change's pause and the
// bag sort's row.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/items/bag_paging.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/item_kinds.h"
#include "client/world/items/items.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"

namespace {

// Carries the own character's items into the slot controls of the item windows that are open.
// UpdateItemUI leads: it goes through the windows in order and hands each control and its
// container index to SetItemSlot, which sets the count, icon, background and grey mark.
// ClearItemSlotTexts sets a hold on the stage proc, and while it stands UpdateItemUI returns at
// once. The control helpers for scripts, the fuse window and the bag sort rest on the same window
// lookups and do nothing when their window or control is missing.
constexpr int kOwnContainer = 1;
constexpr int kWeaponTypeA = 24, kWeaponTypeB = 25, kHouseEggType = 59;
// The index whose weapon family the two hand slots and the last costume depend on.
constexpr int kWeaponFamilyIndex = 10;
constexpr int kHouseStage = 500;

// A range of container indexes shown in consecutive controls of a window.
struct ItemSlotRange {
    const char* window;
    // Control firstControl + k shows container index firstIndex + k, for k from 0 up to count - 1.
    int firstIndex;
    int firstControl;
    int count;
};

// The windows of the refresh's fifth step, in order (the equipment pets' names follow their range).
constexpr ItemSlotRange kEquipmentRanges[] = {
    {"WND_EQUIP", ItemSlot::kEquipFirst, 3901, 12},
    {"WND_EQUIP", ItemSlot::kBadge, 3913, 1},
    {"WND_EQUIP", ItemSlot::kPetFitting, 16026, 1},
    {"WND_PET_EQUIP_WINDOW", ItemSlot::kPetEquipFirst, 16110, 9},
    {"WND_EQUIP", ItemSlot::kCostumeFirst, 2016, 8},
    {"WND_EQUIP", ItemSlot::kBubble, 19016, 1},
    {"WND_EQUIP_PET_NEW", ItemSlot::kPetFittingFirst, 18001, 40},
};
constexpr ItemSlotRange kBagRanges[] = {
    {"WND_DOLLCARD_BAG", ItemSlot::kDollBagFirst, 14800, 200},
    {"WND_DOLLCARD_BAG", ItemSlot::kFurnitureFirst, 27100, 100},
    {"WND_DOLLCARD_BAG", ItemSlot::kBubbleBagFirst, 19111, 50},
    {"WND_HOUSEINFO", ItemSlot::kHouse, 27016, 1},
};
// This range and the egg range below stand outside the tables because each has its own update
// function, which can refresh that window alone; UpdateItemUI reaches them through those
// functions.
constexpr ItemSlotRange kHousePetRange = {"WND_HOUSEPET_SLOT", ItemSlot::kPetEggFirst, 27210, 10};
constexpr ItemSlotRange kHouseEggRange = {"WND_HOUSEMOBGEN_SLOT", ItemSlot::kMonsterEggFirst, 27240, 10};
// The rented part begins 40 controls after the first carried one, so the first 40 carried slots
// never get the rental overlay.
constexpr int kCarriedFirstControl = 3151, kRentedFirstControl = 3191, kRentedOverlay = 16616;
constexpr int kPackageFirstControl = 3801, kPackagePageButton = 3143;
constexpr int kPackageOpenOverlay = 3401, kPackageLockedOverlay = 3402;
constexpr int kMoneyControl = 3034, kWeightBar = 3035, kBankButton = 3036;
// Runs parallel to the pet controls from 18001: the name of the pet in control 18001 + k stands in
// 18251 + k.
constexpr int kEquipPetNameFirst = 18251;

// The count texts the map change clears: controls first..last of a window.
struct ItemTextRange {
    const char* window;
    int first, last;
};
constexpr ItemTextRange kItemTextRanges[] = {
    {"WND_ITEM", 3151, 3200},         {"WND_PACKAGE", 3801, 3825},          {"WND_EQUIP", 3901, 3913},
    {"WND_PET_EQUIP_WINDOW", 16110, 16118}, {"WND_MALL", 12502, 12526},   {"WND_DOLLCARD_BAG", 14800, 14999},
    {"WND_DOLLCARD_BAG", 27100, 27199}, {"WND_DOLLCARD_BAG", 19111, 19160}, {"WND_HOUSEINFO", 27016, 27016},
    {"WND_HOUSEPET_SLOT", 27210, 27219}, {"WND_HOUSEMOBGEN_SLOT", 27240, 27249},
};

// The drop filters game.inititemwnd gives a window's slot controls, by kind.
constexpr uint32_t kAnyItem = 0x80000000u, kEquipmentItem = 0x000081FFu;
// One kind can have several rows, and InitItemWnd applies every row of the kind it is given. This
// is how the controls of one window get different masks.
struct DropFilterRange {
    int kind;
    int first, last;
    uint32_t mask;
    bool sameSlot;  // also lets a control take a drag that started at its own definition
};
constexpr DropFilterRange kDropFilters[] = {
    {0, 3151, 3200, kAnyItem, false},       {0, 3037, 3037, kAnyItem, false},
    {1, 3801, 3825, kAnyItem, true},        {2, 3901, 3913, kEquipmentItem, false},
    {2, 16026, 16026, kAnyItem, false},     {3, 2016, 2023, kEquipmentItem, false},
    {3, 19016, 19016, kAnyItem, false},     {4, 14800, 14899, kEquipmentItem, false},
    {4, 14900, 14999, kAnyItem, false},     {4, 27100, 27199, kAnyItem, false},
    {4, 19111, 19160, kAnyItem, false},     {5, 27016, 27016, kAnyItem, false},
    {6, 27210, 27219, kAnyItem, false},     {7, 27240, 27249, kAnyItem, false},
    {8, 27303, 27307, kAnyItem, false},     {9, 18001, 18040, kAnyItem, false},
    {10, 16110, 16118, kAnyItem, false},
};
constexpr int kItemSlotDragKind = 1;
constexpr int kCarriedShownControl = 3049;
constexpr int kSortButton = 24409, kSortIconIdle = 16152, kSortIconBusy = 16153;
// game.autosortitem: the windows during which the bag is not sorted, its refusal and request.
constexpr const char* kSortBlockingWindows[] = {"WND_BANK", "WND_TRADE", "WND_SALE", "WND_SALE_TRADE", "WND_MAKE",
                                                "WND_NPCSALE"};
constexpr int kSortRefusedText = 4275, kSortCommand = 81;
// Another player's equipment.
constexpr int kEquipViewFirstControl = 2470, kEquipViewLastSlot = 11;

CWndManager* ItemWindowManager() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// A slot control of an item window; a missing one leaves the caller's name in the trace ring.
CWndBase* ItemControl(CWndBase* window, int defId, const char* caller) {
    CWndBase* control = maps::ChildOf(ItemWindowManager(), window, defId);
    // A miss is recorded only when the window itself exists, so a closed window leaves no trace
    // entry.
    if (!control && window) TraceRecord(caller, nullptr, defId);
    return control;
}

// The controls of one item window by definition id, found in one walk of its subtree: each id
// names the control FindChild would find (a child before its own children, then the next child),
// so a refresh of hundreds of slots does not search the window once for each.
class ItemWindowControls {
public:
    // The entries are plain pointers taken at this moment, so an object of this class must not
    // outlive a change to the window's children. Build one for a refresh and let it go afterwards.
    explicit ItemWindowControls(CWndBase* window) : window_(window) {
        if (!window || !ItemWindowManager()) return;
        // Counts only the direct children, as a starting size; deeper controls make the vector
        // grow.
        byId_.reserve(window->children.size());
        Walk(*window, 0);
        // Stable: of equal ids the first in the walk's order stays first.
        std::stable_sort(byId_.begin(), byId_.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }
    // A missing control leaves the caller's name in the trace ring.
    CWndBase* Find(int defId, const char* caller) const {
        // Lands on the first of several equal ids, which the stable sort has kept in walk order.
        // This is what makes the result agree with a direct search when an id occurs twice.
        auto it = std::lower_bound(byId_.begin(), byId_.end(), defId,
                                   [](const Entry& e, int id) { return e.first < id; });
        if (it != byId_.end() && it->first == defId) return it->second;
        if (window_) TraceRecord(caller, nullptr, defId);
        return nullptr;
    }

private:
    using Entry = std::pair<int, CWndBase*>;
    void Walk(CWndBase& parent, int depth) {
        // Bounds the recursion even if child lists should form a loop. Controls deeper than this
        // are not entered and count as missing.
        if (depth > CWndManager::kMaxCreateDepth * 4) return;
        for (WndHandle h : parent.children) {
            CWndBase* child = ItemWindowManager()->GetWnd(h);
            if (!child) continue;
            // Entered before its own children are walked, which gives the order the class
            // promises.
            byId_.emplace_back(child->definitionId, child);
            Walk(*child, depth + 1);
        }
    }
    CWndBase* window_;
    std::vector<Entry> byId_;
};

// The -1 for no item equals none of the types compared here, so callers can compare the result
// without a null test of their own.
int TypeOf(const CItem* item) { return item ? item->ItemType() : -1; }

const DollDefine* DollOf(const CItem* item) {
    return item && item->define ? datas::GetDollData(int(item->define->outlook)) : nullptr;
}

// Only sets the mark. Taking it away is left to SetItemSlot, which sets or clears the mark when it
// fills that control with an item that has an icon.
void MarkControl(CWndBase* window, int defId) {
    if (CWndBase* control = ItemControl(window, defId, "UpdateItemUI")) GreySlotIcon(*control, true);
}

void SetMark(CWndBase& control, bool mark) {
    if (mark)
        GreySlotIcon(control, true);
    else
        UngreySlotIcon(control);
}

// Equipment at durability 0 turns red, below a tenth of its maximum yellow (the current
// durability is the header's kind-43 base, the maximum the one the item tooltip shows: the
// record's dur and the item's kind-43 total).
void ShowDurabilityWarning(CWndBase& control, const CItem& item) {
    // In 64 bits, so that neither this sum nor the multiplication by 100 below can overflow.
    const int64_t maximum = item.define ? int64_t{item.define->dur} + item.kind43Total : 0;
    // A record durability of 0 means no warning, whatever the item's own total adds. The sum is
    // tested as well because a negative total can bring it to 0, and it is the divisor below.
    if (item.define == nullptr || item.define->dur == 0 || maximum == 0) return;
    // With a maximum of 250, a current value of 24 gives 9 after the division and turns yellow,
    // while 25 gives 10 and changes nothing. An earlier colour is not removed here, so callers set
    // the default background first.
    const int64_t current = item.header.kind43Base;
    if (current == 0)
        control.SetBgColorRGB(255, 0, 0, 100);
    else if (current * 100 / maximum < 10)
        control.SetBgColorRGB(225, 225, 0, 100);
}

// Colour id 0, the default set: the background the control's definition gives it.
void SetDefaultBackground(CWndBase& control) {
    // Stays 0 when there is no window manager or the control has no definition.
    int colour = 0;
    if (CWndManager* windows = ItemWindowManager()) {
        const auto& definitions = windows->Definitions();
        if (auto it = definitions.find(control.definitionId); it != definitions.end()) colour = it->second.bcolor;
    }
    control.SetBgColor(colour);
}

void ClearSlot(CWndBase& control) {
    SetDefaultBackground(control);
    if (auto* text = dynamic_cast<CWndStatic*>(&control)) text->SetText("");
    control.SetIcon(0, nullptr);
    control.appdata = 0;
}

// The button's present background is passed back unchanged, so only the overlay changes. A null
// control fails the cast, which lets callers pass a lookup result straight in.
void SetOverlay(CWndBase* control, int iconId) {
    if (auto* button = dynamic_cast<CWndItemButton*>(control)) button->SetIconSlot(button->slotBackground, iconId);
}

}  // namespace

void StageWindowUi::SetIconFromItemDef(CWndBase* control, const ItemDefine* record) {
    if (control) control->SetIcon(record ? int(record->icon) : 0, record);
}

// A null control is accepted, so callers may pass a failed lookup. The reasons for greying are
// gathered in one flag and applied together after step 5; the steps after that set the mark again,
// and the last one that applies wins.
void StageWindowUi::SetItemSlot(CWndBase* control, int index) {
    if (!control || !CurrentStageProc) return;
    CStageProc& proc = *CurrentStageProc;
    const CItems& items = proc.ownItems;
    const CItem* item = items.GetAt(index);
    const CItem* family = items.GetAt(kWeaponFamilyIndex);
    // Step 2: an empty index.
    if (!item) {
        ClearSlot(*control);
        return;
    }
    // Step 3.
    if (!item->define) return;
    // The count is bound and not copied, so a stack that grows or shrinks shows its new number
    // without another fill. The serial keeps the number from passing to a different item that
    // later takes this index.
    if (auto* text = dynamic_cast<CWndStatic*>(control))
        text->BindNumber(itemCounts_.CountToken(kOwnContainer, index, item->header.serial), kWndTextUnsigned);
    SetIconFromItemDef(control, item->define);
    control->appdata = uint32_t(item->header.itemId);
    SetDefaultBackground(*control);
    // The steps below mark or change the main icon, and step 6 uses it without a further test, so
    // a control without one ends here.
    if (!control->mainIcon) return;
    // Step 4.
    auto* own = dynamic_cast<CCharObject*>(proc.OwnCharacter());
    // Without an own character object the usability test is skipped and the slot starts unmarked.
    bool mark = own && !own->CanUseItemMagic(item->header.itemId, own->handle);
    if ((index == ItemSlot::kWeapon || index == ItemSlot::kOffHand) && TypeOf(family) == kWeaponTypeA) mark = true;
    // Step 5 (the equipment window is looked up only by the indexes that mark its controls).
    const auto equip = [&proc] { return maps::WindowOfGlobal(proc.wndManager_, "WND_EQUIP"); };
    if (index == ItemSlot::kCostumeMount) {
        // A ride needs a weapon of type 25 at index 10 and a robot one of type 24; with nothing at
        // that index the costume is marked whatever its flags. A ride with type 24 is therefore
        // marked. A costume without a doll record has no flags and is marked only when the weapon
        // is missing.
        const DollDefine* doll = DollOf(item);
        const uint32_t flags = doll ? uint32_t(doll->flag) : 0;
        if (!family || ((flags & DollDefine::kRide) && TypeOf(family) != kWeaponTypeB) ||
            ((flags & DollDefine::kRobot) && TypeOf(family) != kWeaponTypeA))
            mark = true;
    } else if (index == kWeaponFamilyIndex) {
        if (const CItem* costume = items.GetAt(ItemSlot::kCostumeMount)) {
            // Each test is true when exactly one of the two items has the type. Types 24 and 24
            // agree, and so do two items that are neither 24 nor 25; 24 against 25 differs in both
            // tests and marks the costume's control from the weapon's side.
            const bool oneB = (TypeOf(item) == kWeaponTypeB) != (TypeOf(costume) == kWeaponTypeB);
            const bool oneA = (TypeOf(item) == kWeaponTypeA) != (TypeOf(costume) == kWeaponTypeA);
            if (oneA || oneB) MarkControl(equip(), 2016 + (ItemSlot::kCostumeMount - ItemSlot::kCostumeFirst));
        }
    } else if (index == ItemSlot::kCostumeBody) {
        if (const DollDefine* doll = DollOf(item)) {
            const uint32_t flags = uint32_t(doll->flag);
            struct FlagMark {
                uint32_t flag;
                int control;
            };
            static constexpr FlagMark kBodyMarks[] = {{0x1, 2016}, {0x10, 2020}, {0x20, 2021}, {0x40, 2022}};
            for (const FlagMark& m : kBodyMarks)
                if (flags & m.flag) MarkControl(equip(), m.control);
            if (flags & DollDefine::kFullCostume)
                for (int i = ItemSlot::kCostumeFirst; i <= ItemSlot::kCostumeLast; ++i)
                    if (i != ItemSlot::kCostumeBody && i != ItemSlot::kCostumeMount && items.GetAt(i))
                        MarkControl(equip(), 1774 + i);
        }
    } else if (index == 245) {
        const DollDefine* doll = DollOf(items.GetAt(ItemSlot::kCostumeWeapon));
        constexpr uint32_t kBothHands = DollDefine::kMainHand | DollDefine::kOffHand;
        if (doll && (uint32_t(doll->flag) & kBothHands) == kBothHands) MarkControl(equip(), 2019);
    }
    // Limited to the character's and the pet's worn equipment, so the same item lying in a bag
    // gets no warning colour. It follows the default background set above, which would otherwise
    // wipe the warning out.
    if ((index >= ItemSlot::kEquipFirst && index <= ItemSlot::kEquipLast) ||
        (index >= ItemSlot::kPetEquipFirst && index <= ItemSlot::kPetEquipLast))
        ShowDurabilityWarning(*control, *item);
    SetMark(*control, mark);
    // Step 6: the item of the pet that is out is drawn translucent; a dead pet is marked.
    const int type = TypeOf(item);
    // The pet that is out skips the check for a dead pet in this step. The attribute is added to
    // the icon's others and must come after the icon has been set.
    if (item == proc.GetActivePetItem())
        control->mainIcon->attrib |= kIconAttribTranslucent;
    else if (type == item_kind::kPet && item->header.count < 1)
        SetMark(*control, true);
    // Step 7: the house's pet and egg slots beyond those the house unlocks.
    if (type == item_kind::kPet && index >= ItemSlot::kPetEggFirst && index <= ItemSlot::kPetEggLast)
        SetMark(*control, index > ItemSlot::kPetEggFirst - 1 + housePetSlots);
    // With 3 unlocked slots the first three indexes stay clear and the fourth is marked. The call
    // replaces the mark and does not add to it, so an unlocked slot ends unmarked even if an
    // earlier step had marked it. The pet slots above work the same way.
    if (type == kHouseEggType && index >= ItemSlot::kMonsterEggFirst && index <= ItemSlot::kMonsterEggLast)
        SetMark(*control, index > ItemSlot::kMonsterEggFirst - 1 + houseEggSlots);
    // Step 8: furniture placed in the house.
    if (type == item_kind::kFurniture && proc.stage && proc.stage->StageId() == kHouseStage &&
        proc.social().FindFurnitureKeyBySerial(item->header.serial) != 0)
        control->SetBgColorRGB(255, 0, 0, 100);
    // Step 9: the equipment pets.
    if (type == item_kind::kPet && index >= ItemSlot::kPetFittingFirst && index <= ItemSlot::kPetFittingLast)
        SetMark(*control, item->header.count < 1);
}

namespace {

// Fills the controls of a range when its window is open.
void FillItemRange(StageWindowUi& ui, const ItemSlotRange& range, const char* caller) {
    // The window is looked up first, so a closed one costs no walk through its controls.
    CWndBase* window = maps::WindowOfGlobal(ItemWindowManager(), range.window);
    if (!window) return;
    const ItemWindowControls controls(window);
    for (int k = 0; k < range.count; ++k)
        if (CWndBase* control = controls.Find(range.firstControl + k, caller))
            ui.SetItemSlot(control, range.firstIndex + k);
}

}  // namespace

void StageWindowUi::UpdateItemUI() {
    // Besides a missing proc or character, the hold stops the whole refresh, including the windows
    // other functions update from here.
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter() || CurrentStageProc->itemWindowHold) return;
    CStageProc& proc = *CurrentStageProc;
    CWndManager* windows = proc.wndManager_;
    npcSaleAmountMarker = -1;
    UpdateNPCSaleSellWnd();
    UpdateRepairList();
    // The carried items, the money and the bank's button.
    if (CWndBase* carried = maps::WindowOfGlobal(windows, "WND_ITEM")) {
        const bool rented = proc.IsBagRented();
        const ItemWindowControls controls(carried);
        for (int k = 0; k <= ItemSlot::kCarryLast - ItemSlot::kCarryFirst; ++k) {
            const int id = kCarriedFirstControl + k;
            CWndBase* control = controls.Find(id, "UpdateItemUI");
            SetItemSlot(control, ItemSlot::kCarryFirst + k);
            // Overlay 0 is set as well as the rental one, so the sign goes away at the first
            // refresh after the bag has been rented.
            if (id >= kRentedFirstControl) SetOverlay(control, rented ? 0 : kRentedOverlay);
        }
        if (auto* weight = dynamic_cast<CWndProgress*>(controls.Find(kWeightBar, "UpdateItemUI"))) {
            // The bar is bound to tokens for both ends and its position, so a changed weight or
            // limit needs no new fill.
            const ItemCountBindings::WeightTokens tokens = itemCounts_.WeightTokensOf();
            weight->BindRange(tokens.zero, tokens.maximum);
            weight->BindPos(tokens.weight);
        }
        if (auto* money = dynamic_cast<CWndStatic*>(controls.Find(kMoneyControl, "UpdateItemUI")))
            money->BindNumber(itemCounts_.MoneyToken(), kWndTextUnsigned);
        // The button can be used only while the bank window is open.
        if (CWndBase* bank = controls.Find(kBankButton, "UpdateItemUI"))
            bank->Enable(maps::WindowOfGlobal(windows, "WND_BANK") != nullptr);
    }
    // The package window: its pages, then the current page's slots.
    if (CWndBase* package = maps::WindowOfGlobal(windows, "WND_PACKAGE")) {
        const int last = LastUsableBagPage(proc.ownItems);
        const ItemWindowControls controls(package);
        for (int page = 0; page < ItemSlot::kBagPages; ++page)
            if (CWndBase* button = controls.Find(kPackagePageButton + page, "UpdateItemUI"))
                button->Enable(page <= last);
        // Must come before the slots are filled: if the bag has shrunk, the page shown may no
        // longer be usable. Page 4 with a last usable page of 2 becomes page 2.
        bagPage = std::min(bagPage, last);
        const int capacity = proc.GetBagCapacity();
        for (int k = 0; k < ItemSlot::kBagPageSlots; ++k) {
            // Counts through the whole bag and not within the page, because the capacity it is
            // compared with covers all pages. With 25 slots a page, the fourth control of page 1
            // is position 28.
            const int position = ItemSlot::kBagPageSlots * bagPage + k;
            CWndBase* control = controls.Find(kPackageFirstControl + k, "UpdateItemUI");
            SetItemSlot(control, ItemSlot::kBagFirst + position);
            SetOverlay(control, position >= capacity ? kPackageLockedOverlay : kPackageOpenOverlay);
        }
    }
    for (const ItemSlotRange& range : kEquipmentRanges) FillItemRange(*this, range, "UpdateItemUI");
    UpdateEquipPetNewNames();
    UpdateMakeWndMaterials();
    for (const ItemSlotRange& range : kBagRanges) FillItemRange(*this, range, "UpdateItemUI");
    UpdateFurnitureList();
    UpdateHousePetWnd();
    UpdateHouseMobGenWnd();
    UpdateAutoAssistWnd();
    UpdateAutoFightWnd();
    UpdateAutoOtherWnd();
    UpdateAutoPetWnd();
    UpdateAutoSupplyWnd();
    // Also changes state: it empties the fuse slots whose items are no longer in the carried slots
    // or the bag.
    UpdateFuseSlots();
}

namespace {

// The control of the window whose definition id a Lua global holds (null when either is missing).
CWndBase* ControlOfGlobal(CWndBase* window, const char* global) {
    CWndManager* windows = ItemWindowManager();
    if (!windows || !window || !global) return nullptr;
    return maps::ChildOf(windows, window, GetLua().GetGlobalInt(global));
}

void SetTextOfGlobal(CWndBase* window, const char* global, const std::string& text) {
    // Text goes only to a control that is a CWndStatic; any other class is passed over silently.
    if (auto* shown = dynamic_cast<CWndStatic*>(ControlOfGlobal(window, global))) shown->SetText(text.c_str());
}

}  // namespace

void StageWindowUi::SetCtrlTextU64(CWndBase* window, const char* global, uint64_t value) {
    // I64u is the Microsoft runtime's conversion for an unsigned 64-bit number; a plain u would
    // read only 32 bits.
    SetTextOfGlobal(window, global, FormatCheckedString("%I64u", value));
}

void StageWindowUi::SetCtrlTextInt(CWndBase* window, const char* global, int32_t value) {
    SetTextOfGlobal(window, global, FormatCheckedString("%d", value));
}

void StageWindowUi::SetCtrlText(CWndBase* window, const char* global, const char* text) {
    // A null text becomes an empty one here, since a std::string must not be built from a null
    // pointer.
    SetTextOfGlobal(window, global, text ? text : "");
}

void StageWindowUi::EnableCtrl(CWndBase* window, const char* global, bool enable) {
    if (CWndBase* control = ControlOfGlobal(window, global)) control->Enable(enable);
}

void StageWindowUi::SetCtrlIcon(CWndBase* window, const char* global, int iconId) {
    if (CWndBase* control = ControlOfGlobal(window, global)) control->SetIcon(iconId, nullptr);
}

void StageWindowUi::ShowCtrl(CWndBase* window, const char* global, bool show) {
    if (CWndBase* control = ControlOfGlobal(window, global)) control->Show(show);
}

void StageWindowUi::UpdateEquipPetNewNames() {
    if (!CurrentStageProc) return;
    CWndBase* window = maps::WindowOfGlobal(ItemWindowManager(), "WND_EQUIP_PET_NEW");
    if (!window) return;
    for (int index = ItemSlot::kPetFittingFirst; index <= ItemSlot::kPetFittingLast; ++index) {
        auto* name = dynamic_cast<CWndStatic*>(
            ItemControl(window, kEquipPetNameFirst + index - ItemSlot::kPetFittingFirst, "UpdateEquipPetNewNames"));
        if (!name) continue;
        const CItem* item = CurrentStageProc->ownItems.GetAt(index);
        // Written for empty indexes too, so the name of a pet that was taken out disappears.
        name->SetText(item && item->define ? item->define->name : "");
    }
}

void StageWindowUi::UpdateHousePetWnd() { FillItemRange(*this, kHousePetRange, "UpdateHousePetWnd"); }

void StageWindowUi::UpdateHouseMobGenWnd() { FillItemRange(*this, kHouseEggRange, "UpdateHouseMobGenWnd"); }

void StageWindowUi::SetEquipViewSlot(int slot) {
    if (!CurrentStageProc || slot < 0 || slot > kEquipViewLastSlot) return;
    CWndBase* view = maps::WindowOfGlobal(ItemWindowManager(), "WND_EQUIP_VIEW");
    if (!view) return;
    const CItem* item = CurrentStageProc->Character().EquipView().GetAt(slot);
    // Returns without clearing, so the control of an empty slot keeps what it showed.
    if (!item || !item->define) return;
    // Slot 0 is shown in the last control, 2481, while slots 1 to 11 take 2471 to 2481 by plain
    // addition.
    CWndBase* control =
        ItemControl(view, kEquipViewFirstControl + (slot == 0 ? kEquipViewLastSlot : slot), "SetEquipViewSlot");
    if (!control) return;
    SetIconFromItemDef(control, item->define);
    // A copy of the count, unlike the own slots: it stays as it is until this function runs again
    // for the slot.
    if (auto* text = dynamic_cast<CWndStatic*>(control)) text->SetNumber(uint32_t(item->header.count), kWndTextUnsigned);
    // Holds the slot number here, whereas SetItemSlot stores the item id in the same field.
    control->appdata = uint32_t(slot);
    SetDefaultBackground(*control);
    if (slot >= 1) ShowDurabilityWarning(*control, *item);
}

void StageWindowUi::ClearItemSlotTexts() {
    if (!CurrentStageProc) return;
    for (const ItemTextRange& range : kItemTextRanges) {
        CWndBase* window = maps::WindowOfGlobal(ItemWindowManager(), range.window);
        if (!window) continue;
        for (int id = range.first; id <= range.last; ++id) {
            // A bound count shows what its item holds now; any other text goes.
            auto* text = dynamic_cast<CWndStatic*>(maps::ChildOf(ItemWindowManager(), window, id));
            if (text && !(text->textMode & kWndTextByRef)) text->SetText("");
        }
    }
    // Set even if none of the windows was open. Counts bound by reference keep updating during the
    // hold, because they do not depend on UpdateItemUI.
    CurrentStageProc->itemWindowHold = true;
}

void StageWindowUi::InitItemWnd(LuaInt window, LuaInt kind) {
    CWndManager* windows = ItemWindowManager();
    // The handle comes from a script as a number, so it may name no window.
    CWndBase* wnd = windows ? windows->GetWnd(WndHandle(window)) : nullptr;
    if (!wnd) return;
    for (const DropFilterRange& range : kDropFilters) {
        if (range.kind != kind) continue;
        for (int id = range.first; id <= range.last; ++id) {
            CWndBase* control = maps::ChildOf(windows, wnd, id);
            // Missing controls are skipped without a trace entry, because the lookup goes past
            // ItemControl.
            if (!control) continue;
            control->dropType = kItemSlotDragKind;
            control->dropSet = range.mask;
            if (range.sameSlot) control->acceptOwnDrops = 1;
        }
    }
    if (kind == 0)
        if (CWndBase* shown = maps::ChildOf(windows, wnd, kCarriedShownControl)) shown->Show(true);
    // Refreshes every open item window, not just the one being prepared. During a hold it does
    // nothing, but the drop filters above are set all the same.
    UpdateItemUI();
    // The sort button belongs to the carried items' window alone, so kind 0 given for another
    // window ends here.
    if (kind != 0 || wnd != maps::WindowOfGlobal(windows, "WND_ITEM")) return;
    const bool busy = !IsAutoSortReady();
    if (CWndBase* button = maps::ChildOf(windows, wnd, kSortButton)) {
        button->SetIcon(busy ? kSortIconBusy : kSortIconIdle, nullptr);
        button->Enable(!busy);
    }
    // Called after the icon and the enabled state are set, so the script function finds the button
    // already in its new state.
    CallWndFunction("UpdateAutoSortItemButton");
}

void StageWindowUi::FuseOk(LuaInt mode) {
    // The old result goes before the request is sent, so an earlier answer cannot be taken for the
    // answer to this one.
    itemFuse.ClearResult();
    itemFuse.SendFuse(int(mode));
}

void StageWindowUi::UpdateFuseSlots() {
    struct FuseControl {
        int slot, control;
    };
    // Each control is 15004 plus its slot, so slot 3 is 15007. The rows follow the order in which
    // the request lists the slots, but each is handled by itself.
    static constexpr FuseControl kFuseControls[] = {{0, 15004}, {3, 15007}, {1, 15005}, {2, 15006}};
    if (!CurrentStageProc) return;
    CWndBase* fuse = maps::WindowOfGlobal(ItemWindowManager(), "WND_FUSE");
    if (!fuse) return;
    for (const FuseControl& f : kFuseControls) {
        CWndBase* control = ItemControl(fuse, f.control, "UpdateFuseSlots");
        if (!control) continue;
        const uint64_t serial = itemFuse.GetSlotSerial(f.slot);
        // The search goes by serial, so an item moved within the carried slots and the bag is
        // still found. One that was equipped or used up is not.
        const CItem* item =
            serial ? CurrentStageProc->ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial) : nullptr;
        auto* text = dynamic_cast<CWndStatic*>(control);
        if (!item || !item->define) {
            if (text) text->SetText("");
            control->SetIcon(0, nullptr);
            // The stored slot is emptied along with its control, so an item that is gone is not
            // sent with the next request.
            itemFuse.ClearSlot(f.slot);
            continue;
        }
        SetIconFromItemDef(control, item->define);
        // The number is a copy, so a changed stack shows here only after the next refresh.
        if (text) text->SetNumber(uint32_t(item->header.count), kWndTextSigned);
    }
}

namespace {

// A fuse control showing an item record's picture and a count held by value (no record: empty).
void ShowFuseControl(CWndBase* fuse, int defId, const ItemDefine* record, int32_t count) {
    CWndBase* control = ItemControl(fuse, defId, "OnEventFuse");
    if (!control) return;
    auto* text = dynamic_cast<CWndStatic*>(control);
    if (!record) {
        control->SetIcon(0, nullptr);
        if (text) text->SetText("");
        return;
    }
    StageWindowUi::SetIconFromItemDef(control, record);
    if (text) text->SetNumber(uint32_t(count), kWndTextSigned);
}

}  // namespace

void StageWindowUi::OnEventFuse(int id, int value) {
    constexpr int kPlacedControl = 15004, kResultControl = 15008;
    if (!CurrentStageProc) return;
    CWndBase* fuse = maps::WindowOfGlobal(ItemWindowManager(), "WND_FUSE");
    // The value decides what the id means. With -1 it is the own container index of an item placed
    // in fuse slot 0; with 0 it is the own container index of the result; with any other value it
    // is an item record id, and the value is the count to show. For example, id 30 with value 5
    // shows five of item 30, while id 30 with value 0 shows what lies at index 30.
    if (value == -1) {
        const CItem* item = CurrentStageProc->ownItems.GetAt(id);
        // The state is kept up to date even when the window is closed, and an empty index empties
        // the slot.
        itemFuse.SetSlot(0, item);
        if (fuse) ShowFuseControl(fuse, kPlacedControl, item ? item->define : nullptr, 1);
    } else if (value == 0) {
        const CItem* item = CurrentStageProc->ownItems.GetAt(id);
        itemFuse.SetResultB(id);
        if (fuse) ShowFuseControl(fuse, kResultControl, item ? item->define : nullptr, item ? item->header.count : 0);
    } else {
        itemFuse.SetResultA(id);
        if (fuse) ShowFuseControl(fuse, kResultControl, datas::GetItemData(id), value);
    }
}

bool StageWindowUi::AutoSortItem() {
    if (!CurrentStageProc) return false;
    CWndManager* windows = ItemWindowManager();
    // Sorting is refused while the cursor is in a special mode or something is being dragged, as
    // well as during the windows listed above.
    bool blocked = CurrentStageProc->cursorMode != 0 || (windows && windows->drag.data != nullptr);
    for (const char* name : kSortBlockingWindows) blocked = blocked || maps::WindowOfGlobal(windows, name) != nullptr;
    if (blocked) {
        ShowSystemTextById(kSortRefusedText);
        return false;
    }
    // Not being ready gives false without a message, unlike the refusal above, so a caller cannot
    // tell the two apart by the result.
    if (!IsAutoSortReady()) return false;
    SendNetCommand(kSortCommand, 0);
    StartAutoSort();
    return true;
}

bool StageWindowUi::IsAutoSortItemReady() {
    // Stricter than the test AutoSortItem makes: a sort that has been requested also counts as not
    // ready.
    return CurrentStageProc && IsAutoSortReady() && !CurrentStageProc->autoSortRequested;
}
