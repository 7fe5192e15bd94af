// The making window's lists, details, queue and buttons. The known recipes, the making flag and
// the make-speed percentage are the stage's; the window reads them through the proc each time.
#include "client/ui_logic/make/make_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/events/events_area.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/map_marks.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"

namespace make_window {

namespace {

constexpr int kChanceTextId = 382, kAlreadyQueuedText = 381, kQueueRowTextId = 762;
constexpr int kSecondsText = 383, kMinutesText = 384, kHoursText = 385;
// The highest recipe id: the scans over recipes run from 1 to this value, both ends included.
constexpr int kRecipeLast = 4096;
// The row buffer counts its terminator, so a queue row holds at most 127 bytes of text.
constexpr size_t kQueueRowBuffer = 128, kDropNameMax = 48;
// Material slot looks: the bag covers the amount, or not.
constexpr int32_t kMaterialEnough = 3, kMaterialMissing = 4;
constexpr int kSecondFrameShown = 2805, kFrameHidden = 2806;

// Ties a window kind to the life skill its recipes must list. Kinds absent from the table, such as
// 0 and 4, have no skill and MakeKindSkill gives 0 for them.
struct KindSkill {
    int kind;
    int skill;
};
constexpr std::array<KindSkill, 5> kKindSkills{{{1, 27}, {2, 28}, {3, 29}, {5, 31}, {6, 26}}};

// The product kinds whose title does not follow the rule of base plus kind. Kind 67 has text 2782,
// where the rule would give 1456 + 67 = 1523.
struct KindText {
    int kind;
    int64_t text;
};
constexpr std::array<KindText, 4> kKindTexts{{{67, 2782}, {58, 2522}, {63, 2642}, {27, 2924}}};
constexpr int64_t kKindTextBase = 1456;

// Null while no stage proc lives. The lookups below pass a null on, so a caller can chain them and
// test only the last result.
CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }
CWndBase* MakeWnd() { return Windows() ? maps::WindowOfGlobal(Windows(), "WND_MAKE") : nullptr; }
CWndBase* WndOf(uint32_t handle) { return Windows() ? Windows()->GetWnd(WndHandle(handle)) : nullptr; }
CWndBase* Child(CWndBase* window, int id) { return window ? maps::ChildOf(Windows(), window, id) : nullptr; }
// Null both for a missing control and for one that is not a list, so one test by the caller covers
// the two cases.
CWndList* ListOf(CWndBase* window, int id) { return dynamic_cast<CWndList*>(Child(window, id)); }
CWndStatic* TextOf(CWndBase* window, int id) { return dynamic_cast<CWndStatic*>(Child(window, id)); }
void SetText(CWndBase* window, int id, const std::string& text) {
    if (CWndStatic* control = TextOf(window, id)) control->SetText(text.c_str());
}
void Enable(CWndBase* window, int id, bool enable) {
    if (CWndBase* control = Child(window, id)) control->Enable(enable);
}
bool Enabled(CWndBase* window, int id) {
    CWndBase* control = Child(window, id);
    return control && control->enabled;
}

CPlayerData* OwnPlayerData() {
    auto* own = CurrentStageProc ? dynamic_cast<CCharObject*>(CurrentStageProc->OwnCharacter()) : nullptr;
    return own ? own->PlayerData() : nullptr;
}
bool HasOwnCharacter() { return CurrentStageProc && CurrentStageProc->OwnCharacter(); }
bool Making() { return CurrentStageProc && CurrentStageProc->making; }
bool RecipeKnown(int id) { return CurrentStageProc && CurrentStageProc->Events().RecipeKnown(uint32_t(id)); }
bool CoversMaterial(int itemId, int64_t amount) {
    return CurrentStageProc && CurrentStageProc->ShopMake().CountMakeMaterial(itemId, amount);
}

// The kind byte of the making window (0 when it is gone).
int MakeKind(CWndBase* window) { return window ? int(window->appdata & 0xFF) : 0; }

// Skill 0 marks an unused position in a recipe. Without the first test, a kind that has no skill
// would match each recipe with a free position.
bool ListsSkill(const MakeDefine& make, int skill) {
    return skill != 0 && std::find(std::begin(make.skill), std::end(make.skill), skill) != std::end(make.skill);
}

// The own character holds the life skill at the level or above.
bool HoldsLifeSkill(int skill, int level) {
    CPlayerData* data = OwnPlayerData();
    if (!data) return false;
    for (int i = 0; i < CPlayerData::kLifeSkillsSearched; ++i) {
        const LifeSkillEntry e = data->GetLifeSkill(i);
        // The first entry of the skill decides: if its level is too low the answer is no, and
        // later entries are not looked at.
        if (e.kind == skill && skill != 0) return e.level >= level;
    }
    return false;
}

// The skill test of the make button: with kind 0, a recipe passes when one of its listed skills
// is held at its level (a recipe listing none passes); with a kind, the kind's skill must be
// listed and held at the level of its position.
bool SkillTestPasses(int kind, const MakeDefine& make) {
    if (kind == 0) {
        bool listed = false;
        for (size_t p = 0; p < std::size(make.skill); ++p) {
            // Skill and level are paired by position, so an unused position is skipped together
            // with its level.
            if (make.skill[p] == 0) continue;
            listed = true;
            // One held skill is enough: for skills 27 and 28 at levels 10 and 5, a character with
            // skill 28 at level 6 passes without having 27.
            if (HoldsLifeSkill(make.skill[p], make.level[p])) return true;
        }
        return !listed;
    }
    // A kind without a skill gets 0 here, matches no position and so fails for each recipe.
    const int skill = MakeKindSkill(kind);
    for (size_t p = 0; p < std::size(make.skill); ++p)
        if (skill != 0 && make.skill[p] == skill) return HoldsLifeSkill(skill, make.level[p]);
    return false;
}

// A slot shows an item record's icon, a user value and a count (number mode 2; "*" above 65,000).
void ShowSlotCount(CWndStatic& slot, int64_t count) {
    // The large counts are turned into "*" before the narrowing to 32 bits, so a 64-bit product of
    // count and amount cannot wrap into a wrong small number.
    if (count > kShownCountMax) slot.SetText("*");
    else slot.SetNumber(uint32_t(int32_t(count)), kWndTextSigned);
}
// Fills a slot from nothing: icon, user value and count. An item id without a record still gets
// its user value and count, with icon 0.
void ShowSlot(CWndBase* window, int id, int itemId, uint32_t userValue, int64_t count) {
    auto* slot = TextOf(window, id);
    if (!slot) return;
    const ItemDefine* item = datas::GetItemData(itemId);
    slot->SetIcon(item ? int(item->icon) : 0, item);
    slot->appdata = userValue;
    slot->SetText("");
    ShowSlotCount(*slot, count);
}
// Clears the icon, the item record, the user value and the text together, so that nothing of the
// previous item stays attached to the slot.
void EmptySlot(CWndBase* window, int id) {
    auto* slot = TextOf(window, id);
    if (!slot) return;
    slot->SetIcon(0, nullptr);
    slot->appdata = 0;
    slot->SetText("");
}
// A material slot's look: state 3 when the bag covers it, state 4 and its icon greyed when not.
void SetMaterialLook(CWndBase* window, int id, bool covered) {
    CWndBase* slot = Child(window, id);
    if (!slot) return;
    slot->SetState(covered ? kMaterialEnough : kMaterialMissing);
    if (covered) UngreySlotIcon(*slot);
    else GreySlotIcon(*slot, true);
}
// Changes only the number. The icon and user value stay as ShowSlot left them, which is what a
// change of count needs.
void ShowCount(CWndBase* window, int id, int64_t count) {
    if (auto* slot = TextOf(window, id)) ShowSlotCount(*slot, count);
}

// The recipe behind the selected row, found through the id that FillRecipeList stored as the row's
// number. Null without a selection or a record; recipeId is written only when a row is selected,
// so callers give it a start value.
const MakeDefine* SelectedRecipe(CWndList* list, int* recipeId = nullptr) {
    const int row = list ? list->GetSelIndex() : -1;
    const ListItem* item = row >= 0 ? list->GetItem(row) : nullptr;
    if (!item) return nullptr;
    if (recipeId) *recipeId = int(item->appValue);
    return datas::GetMakeData(int(item->appValue));
}

// The product counts for n portions, as the count edit shows them.
void ShowProductCounts(CWndBase* window, const MakeDefine& make, int64_t n) {
    // Flag 0 means that make.item is an item id and stack is the amount per portion: a stack of 5
    // and 3 portions show 15. With another flag, make.item is the id of a drop record, which holds
    // its own counts.
    if (make.flag == 0) {
        ShowCount(window, kFirstProduct, int64_t(make.stack) * n);
        return;
    }
    const DropDefine* drop = datas::GetDropData(make.item);
    if (!drop) return;
    switch (drop->item_count) {
    case 1: ShowCount(window, kFirstProduct, int64_t(drop->count[0]) * n); break;
    case 2:
        ShowCount(window, kFirstProduct, int64_t(drop->count[1]) * n);
        ShowCount(window, kSecondProduct, int64_t(drop->count[0]) * n);
        break;
    case 3:
        ShowCount(window, kFirstProduct, int64_t(drop->count[2]) * n);
        ShowCount(window, kSecondProduct, int64_t(drop->count[1]) * n);
        ShowCount(window, kThirdProduct, int64_t(drop->count[0]) * n);
        break;
    default: break;
    }
}

// The count the edit holds (0 for a text that is no number).
int64_t EditCount(CWndBase* window) {
    // Only the leading number counts: "12abc" gives 12 and "abc" gives 0. A negative number is
    // passed on, so GameMakeItemNum raises it to 0 and GameMakeAdd refuses it.
    CWndStatic* edit = TextOf(window, kCountEdit);
    const char* text = edit ? edit->GetText() : nullptr;
    if (!text) return 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    // A script may put any text there: the count stays within 32 bits, so that count times
    // amount stays within 64.
    return end == text ? 0 : std::clamp<long long>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// The window a make row names: the window itself when it holds the recipe list, else WND_MAKE.
CWndBase* MakeWindowOf(uint32_t handle) {
    // A handle that finds no window falls back to WND_MAKE too, since a null window has no child.
    // The result can still be null when WND_MAKE is not open.
    CWndBase* window = WndOf(handle);
    return Child(window, kRecipeList) ? window : MakeWnd();
}

// The queue list of a making window. Each row's number packs two values, the recipe id in the
// upper 16 bits and the count in the lower 16; GameMakeAdd writes it, and the time and delete
// functions take it apart.
CWndList* QueueOf(CWndBase* window) { return ListOf(window, kQueueList); }

// The queue's seconds, stored as the time control's user value.
int64_t QueuedSeconds(CWndBase* window) {
    // The user value is unsigned, so the cast through 32 signed bits brings back a negative total
    // as it was stored.
    CWndStatic* time = TextOf(window, kTimeText);
    return time ? int64_t(int32_t(time->appdata)) : 0;
}
// Writes the total and its text in one step, so the two agree. hoursModulo100 changes the text
// only; the stored seconds stay whole and later sums can build on them.
void StoreQueuedSeconds(CWndBase* window, int64_t seconds, bool hoursModulo100) {
    CWndStatic* time = TextOf(window, kTimeText);
    if (!time) return;
    // Clamped before the narrowing: a total above 2,147,483,647 would otherwise wrap to a negative
    // one, which QueueTimeText shows as an empty text.
    seconds = std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    time->appdata = uint32_t(int32_t(seconds));
    time->SetText(QueueTimeText(seconds, hoursModulo100).c_str());
}

// Whole seconds of n portions: the scaled time times n in single precision, truncated.
int64_t PortionSeconds(const MakeDefine& make, int64_t n) {
    // The fraction is cut off after the multiplication, not for each portion. A time of 10 at a
    // speed of 25 percent is 7.5 seconds, so 3 portions take 22.5 and give 22; cutting each
    // portion first would give 21.
    const float product = GetScaledMakeTime(make.time) * float(n);
    if (!std::isfinite(product)) return 0;
    // Keeps the value inside the 64-bit range, since converting a float beyond it to an integer is
    // undefined. The test above does the same for infinity and NaN.
    return int64_t(std::clamp(product, -9.0e15f, 9.0e15f));
}

// The list rows of the known recipes of a product kind that list the skill (any, with
// filterBySkill false), ids 4096 down to 1, each with the recipe id as its number.
void FillRecipeList(CWndList& list, int itemType, bool filterBySkill, int skill) {
    // Emptying the list first lets the same control be refilled when the kind changes. The scan
    // runs downwards, so the recipe with the highest id ends up in row 0.
    list.Clear();
    for (int id = kRecipeLast; id >= 1; --id) {
        if (!RecipeKnown(id)) continue;
        const MakeDefine* make = datas::GetMakeData(id);
        // ProductKind gives -1 for a product without a record, so such a recipe is left out of the
        // list of each real kind.
        if (!make || (filterBySkill && !ListsSkill(*make, skill)) || ProductKind(*make) != itemType) continue;
        const std::string name = ProductName(*make);
        if (!list.AppendItem(kListItemText, name.c_str(), 0)) return;
        // The new row is the last one. Its number is the only link back to the recipe, and
        // SelectedRecipe reads it.
        list.GetItem(list.GetItemCount() - 1)->appValue = uint32_t(id);
    }
    // A selection is needed for what follows: UpdateMakeMaterials shows the selected recipe and
    // finds none without it.
    if (list.GetItemCount() > 0) list.SetSel(0, true, true);
}

// The title text of a product kind ("" when the string table lacks it).
const char* KindTitle(int kind) {
    const char* text = GetMsgString(ProductKindText(kind));
    return text ? text : "";
}

void ClearResultSlots(CWndBase* window) {
    EmptySlot(window, kFirstProduct);
    for (int p = 0; p < kMaterials; ++p) EmptySlot(window, kFirstMaterial + p);
}

// The product kind is kept as the title's user value beside its text; MakeWndItemKind reads it
// back from there.
void ShowTitle(CWndBase* window, int id, int itemType) {
    CWndStatic* title = TextOf(window, id);
    if (!title) return;
    title->SetText(KindTitle(itemType));
    title->appdata = uint32_t(itemType);
}

// The class pop-up's rows: one per product kind of the known recipes that pass the skill filter.
void FillClassPopup(CWndList& list, bool anySkill, int skill) {
    list.Clear();
    // The kinds already listed. Ids are scanned upwards, so the kinds appear in the order of their
    // lowest matching recipe.
    std::vector<int> kinds;
    for (int id = 1; id <= kRecipeLast; ++id) {
        if (!RecipeKnown(id)) continue;
        const MakeDefine* make = datas::GetMakeData(id);
        if (!make || (!anySkill && !ListsSkill(*make, skill))) continue;
        const int kind = ProductKind(*make);
        // Drops recipes whose product has no record, and kinds that have a row already: five
        // recipes of one kind give one row.
        if (kind < 0 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) continue;
        kinds.push_back(kind);
        if (!list.AppendItem(kListItemText, KindTitle(kind), 0)) return;
        list.GetItem(list.GetItemCount() - 1)->appValue = uint32_t(kind);
    }
}

// The number stored in a row, or -1 for a missing list or row. The callers read -1 as "no kind",
// which is unambiguous because FillClassPopup stores no negative kind.
int RowNumber(CWndList* list, int row) {
    const ListItem* item = list ? list->GetItem(row) : nullptr;
    return item ? int(item->appValue) : -1;
}

}  // namespace

// Gives 0 for a kind that is not in the table; ListsSkill and SkillTestPasses both treat 0 as a
// skill that nothing lists.
int MakeKindSkill(int kind) {
    for (const KindSkill& k : kKindSkills)
        if (k.kind == kind) return k.skill;
    return 0;
}

// The exceptions come first, then base plus kind: kind 10 gives 1466, while kind 27 gives 2924 and
// not 1483.
int64_t ProductKindText(int kind) {
    for (const KindText& k : kKindTexts)
        if (k.kind == kind) return k.text;
    return kKindTextBase + kind;
}

// The type of the item a recipe makes, or -1 when the drop or item record is missing. A recipe
// that makes a drop is filed under the drop's first entry, whatever the types of its other
// entries.
int ProductKind(const MakeDefine& make) {
    int itemId = make.item;
    if (make.flag != 0) {
        const DropDefine* drop = datas::GetDropData(make.item);
        if (!drop) return -1;
        itemId = drop->item[0];
    }
    const ItemDefine* item = datas::GetItemData(itemId);
    return item ? int(item->type) : -1;
}

// A drop has a name of its own, taken up to the length that fits in 48 bytes; a plain item's name
// is formatted from its id. A drop without a record or name gives an empty string.
std::string ProductName(const MakeDefine& make) {
    if (make.flag != 0) {
        const DropDefine* drop = datas::GetDropData(make.item);
        if (!drop || !drop->name) return std::string();
        return std::string(drop->name, size_t(CharSetFitBytes(drop->name, int(kDropNameMax))));
    }
    char name[128] = {};
    datas::FormatItemName(make.item, name, sizeof name, 0);
    return name;
}

// Picks the text by size: 59 uses the seconds text, 60 the minutes text with 1 and 0, and 3,725
// the hours text with 1, 2 and 5. A negative time gives an empty string.
std::string QueueTimeText(int64_t s, bool hoursModulo100) {
    if (s < 0) return std::string();
    if (s < 60) return MsgStringF(kSecondsText, int32_t(s));
    if (s < 3600) return MsgStringF(kMinutesText, int32_t(s / 60), int32_t(s % 60));
    // With the modulo the hours shown wrap at 100: 363,600 seconds are 101 hours and show as 1.
    const int64_t hours = hoursModulo100 ? s / 3600 % 100 : s / 3600;
    return MsgStringF(kHoursText, int32_t(hours), int32_t(s / 60 % 60), int32_t(s % 60));
}

// Builds a row by laying the name over an already formatted text. The text with the count is
// written first, because the name is copied without a terminator: a name of 6 bytes replaces bytes
// 0 to 5, and the text goes on from byte 6.
std::string QueueRowText(int64_t count, const std::string& productName) {
    char buffer[kQueueRowBuffer] = {};
    FormatMsgString(buffer, sizeof buffer, kQueueRowTextId, int32_t(count));
    // The name goes over the first bytes; the last byte stays the buffer's terminator.
    const int fit = CharSetFitBytes(productName.c_str(), int(std::min(productName.size(), kQueueRowBuffer - 1)));
    // A negative length would become a huge size in the cast, so it is raised to 0 and nothing is
    // copied.
    std::memcpy(buffer, productName.data(), size_t(std::max(fit, 0)));
    return std::string(buffer);
}

// The number of portions the bag allows, from 0 to kShownCountMax. Each material can only lower
// the result, so the scarcest one decides; a recipe without materials gives kShownCountMax.
int64_t LargestMakeCount(const MakeDefine& make) {
    int64_t largest = kShownCountMax;
    for (int p = 0; p < kMaterials && p < make.mat_count; ++p) {
        const int64_t amount = make.num[p];
        // The largest k the bag covers: the test holds for 0..k and fails above (it only grows
        // with k), so k is found by halving the range rather than by trying every count.
        int64_t low = 0, high = kShownCountMax;
        // When even one portion is not covered, the range shrinks to 0..0, the loop does not run
        // and the result is 0.
        if (!CoversMaterial(make.mat[p], amount)) high = 0;
        while (low < high) {
            // Rounds up so that the range shrinks at each step: with low 4 and high 5, rounding
            // down would try 4 again without end. For a bag of 17, an amount of 5 and a range of
            // 0..7, it tries 4 (20, too many), 2 (10, covered) and 3 (15, covered), and ends at 3.
            const int64_t mid = low + (high - low + 1) / 2;
            if (CoversMaterial(make.mat[p], mid * amount)) low = mid;
            else high = mid - 1;
        }
        largest = std::min(largest, low);
    }
    return largest;
}

// The time of one portion after the stage's speed percentage: 40 seconds at 25 percent give 40 *
// 75 / 100 = 30. The product is taken in 64 bits, as a large time multiplied by 100 would overflow
// 32. Without an own character the time is 0.
float GetScaledMakeTime(int32_t seconds) {
    if (!HasOwnCharacter()) return 0.0f;
    const int64_t scaled = int64_t(seconds) * (100 - int64_t(CurrentStageProc->makeSpeedPercent));
    return float(scaled) / 100.0f;
}

// Reads back the kind that ShowTitle stored; -1 when the window or its title is missing.
int MakeWndItemKind() {
    CWndBase* make = MakeWnd();
    if (!make) return -1;
    CWndStatic* title = TextOf(make, kTitle);
    return title ? int(title->appdata) : -1;
}

void UpdateMakeItemList(int itemType) {
    CWndBase* make = MakeWnd();
    CWndList* list = ListOf(make, kRecipeList);
    if (!list) return;
    const int kind = MakeKind(make);
    const int skill = MakeKindSkill(kind);
    // Kind 0 lists every recipe; a kind without a skill lists none (no recipe lists skill 0).
    FillRecipeList(*list, itemType, kind != 0, skill);
    // Clears the slots before the material update, which is skipped for an empty list; the product
    // of the former kind would otherwise stay in view.
    ClearResultSlots(make);
    if (list->GetItemCount() > 0) UpdateMakeMaterials(make->handle, true);
    ShowTitle(make, kTitle, itemType);
}

// The same refill for the panel inside the skills window. Here the user value is the skill itself,
// not a kind byte as in WND_MAKE, so the filter is always on.
void UpdateSkillMakeList(CWndBase* panel, int itemType) {
    CWndList* list = ListOf(panel, kPanelList);
    if (!list) return;
    FillRecipeList(*list, itemType, true, int(panel->appdata));
    ClearResultSlots(panel);
    if (list->GetItemCount() > 0) UpdateMakeMaterials(panel->handle, false);
    ShowTitle(panel, kPanelTitle, itemType);
}

void ShowSkillMakePanel(int activePanel, int skill) {
    constexpr int kActiveSkills = 12133, kOwnSkills = 12134, kOwnListCheck = 12152;
    constexpr int kActiveIcon = 12137, kOwnIcon = 12138, kActiveList = 12172, kOwnList = 12173;
    constexpr int kActivePageFirst = 12145, kActivePageLast = 12147, kOwnPageFirst = 12169, kOwnPageLast = 12171;
    constexpr int kOwnMoreFirst = 12159, kOwnMoreLast = 12164;
    CWndManagerEx* windows = Windows();
    CWndBase* skills = windows ? maps::WindowOfGlobal(windows, "WND_SKILLS") : nullptr;
    CWndBase* panel = Child(skills, activePanel ? kActiveSkills : kOwnSkills);
    if (!panel) return;
    // The own-skills side goes on only while its check control is set; a missing control counts as
    // not set.
    if (!activePanel) {
        CWndBase* check = Child(panel, kOwnListCheck);
        if (!check || !check->GetCheckFlag()) return;
    }
    panel->SetIcon(activePanel ? kActiveIcon : kOwnIcon, nullptr);
    // The list and the controls of the skill page are hidden to make room for the making panel,
    // which is placed in the same parent.
    if (CWndBase* list = Child(panel, activePanel ? kActiveList : kOwnList)) list->Show(false);
    const int first = activePanel ? kActivePageFirst : kOwnPageFirst, last = activePanel ? kActivePageLast : kOwnPageLast;
    for (int id = first; id <= last; ++id)
        if (CWndBase* control = Child(panel, id)) control->Show(false);
    if (!activePanel)
        for (int id = kOwnMoreFirst; id <= kOwnMoreLast; ++id)
            if (CWndBase* control = Child(panel, id)) control->Show(false);
    // A panel left from an earlier call is used again. It is positioned only when newly created,
    // so repeated calls do not shift it. windows cannot be null here, since the parent panel was
    // found through it.
    CWndBase* make = Child(panel, kMakePanel);
    if (!make) {
        make = windows->CreateWnd(kMakePanel, panel->handle, 0, GetStageUi().StageWndNotify());
        if (!make) return;
        make->Offset(1, activePanel ? 113 : 90);
    }
    // Must come before UpdateSkillMakeList, which takes its skill filter from this value.
    make->appdata = uint32_t(skill);
    for (int id = 1; id <= kRecipeLast; ++id) {
        if (!RecipeKnown(id)) continue;
        const MakeDefine* recipe = datas::GetMakeData(id);
        if (!recipe || !ListsSkill(*recipe, skill)) continue;
        // The first known recipe that lists the skill, counting from id 1, sets the product kind
        // the panel opens with; the scan ends there.
        UpdateSkillMakeList(make, ProductKind(*recipe));
        return;
    }
}

// Redraws the details of the selected recipe. With normal true it serves WND_MAKE, with its count
// edit and make button; with false the panel in the skills window, which only displays. The make
// button is switched on first and the later tests can only switch it off, so a new condition
// belongs after the reset.
void UpdateMakeMaterials(WndHandle handle, bool normal) {
    CWndBase* window = WndOf(handle);
    if (!HasOwnCharacter() || !window) return;
    if (normal) {
        for (int id : {kMakeButton, kCountEdit, kCountScroll}) Enable(window, id, true);
        SetText(window, kCountEdit, "0");
        if (auto* scroll = dynamic_cast<CWndScroll*>(Child(window, kCountScroll))) scroll->SetPos(0, true);
    }
    SetText(window, kChanceText, "");
    EmptySlot(window, kFirstProduct);
    // Undoes what a drop with two or three products left behind, since a recipe with a single
    // product does not touch these frames and markers.
    for (int frame : {kSecondFrame, kThirdFrame})
        if (CWndBase* f = Child(window, frame)) f->SetIcon(kFrameHidden, nullptr);
    for (int marker : {kSecondMarker, kThirdMarker})
        if (CWndBase* m = Child(window, marker)) m->Show(false);
    for (int slot : {kSecondProduct, kThirdProduct}) EmptySlot(window, slot);
    for (int p = 0; p < kMaterials; ++p) EmptySlot(window, kFirstMaterial + p);

    CWndList* list = ListOf(window, normal ? kRecipeList : kPanelList);
    // Nothing to make: the controls switched on above go off again, and the slots stay empty.
    if (!list || list->GetItemCount() == 0) {
        if (normal)
            for (int id : {kMakeButton, kCountEdit, kCountScroll}) Enable(window, id, false);
        return;
    }
    int recipeId = 0;
    const MakeDefine* make = SelectedRecipe(list, &recipeId);
    if (!make) {
        if (normal) Enable(window, kMakeButton, false);
        return;
    }
    SetText(window, kChanceText, MsgStringF(kChanceTextId, int32_t(make->prob)));

    if (make->flag == 0) {
        // The product slot of a plain recipe carries the recipe id as its user value; the slots of
        // a drop carry item ids instead.
        ShowSlot(window, kFirstProduct, make->item, uint32_t(recipeId), make->stack);
    } else if (const DropDefine* drop = datas::GetDropData(make->item)) {
        auto show = [&](int slot, int entry) {
            ShowSlot(window, slot, drop->item[entry], uint32_t(drop->item[entry]), drop->count[entry]);
        };
        // The record holds running totals, so the single shares are differences: totals of 10, 40
        // and 100 give shares of 10, 30 and 60.
        const int64_t a = drop->prob[0], b = int64_t(drop->prob[1]) - drop->prob[0],
                      c = int64_t(drop->prob[2]) - drop->prob[1];
        if (drop->item_count == 1) {
            show(kFirstProduct, 0);
        } else if (drop->item_count == 2) {
            // Equal shares keep the order of the record, unequal ones put entry 1 first: totals of
            // 30 and 100 give 30 and 70, and entry 1 leads.
            show(kFirstProduct, a == b ? 0 : 1);
            show(kSecondProduct, a == b ? 1 : 0);
            if (CWndBase* f = Child(window, kSecondFrame)) f->SetIcon(kSecondFrameShown, nullptr);
            if (CWndBase* m = Child(window, kSecondMarker)) m->Show(true);
        } else if (drop->item_count == 3) {
            // All shares equal keep the order of the record. When only the first two are equal,
            // entry 2 leads: totals of 20, 40 and 100 give 20, 20 and 60, and the order 2, 0, 1.
            // Otherwise the order is reversed, as for 10, 40 and 100.
            const std::array<int, 3> order = a == b ? (b == c ? std::array<int, 3>{0, 1, 2} : std::array<int, 3>{2, 0, 1})
                                                    : std::array<int, 3>{2, 1, 0};
            show(kFirstProduct, order[0]);
            show(kSecondProduct, order[1]);
            show(kThirdProduct, order[2]);
            for (int frame : {kSecondFrame, kThirdFrame})
                if (CWndBase* f = Child(window, frame)) f->SetIcon(kSecondFrameShown, nullptr);
            for (int marker : {kSecondMarker, kThirdMarker})
                if (CWndBase* m = Child(window, marker)) m->Show(true);
        }
    }

    // Bounded by the slots of the window as well as by the recipe's own number of materials.
    for (int p = 0; p < kMaterials && p < make->mat_count; ++p) {
        ShowSlot(window, kFirstMaterial + p, make->mat[p], uint32_t(make->mat[p]), make->num[p]);
        // The panel does not look into the bag, so its materials are not greyed.
        const bool covered = !normal || CoversMaterial(make->mat[p], make->num[p]);
        SetMaterialLook(window, kFirstMaterial + p, covered);
        // One uncovered material is enough to switch the button off. The loop still goes on, so
        // that each slot gets its own look.
        if (!covered) Enable(window, kMakeButton, false);
    }
    if (!normal || !Enabled(window, kMakeButton)) return;
    // The count was put to 0 above, so the button normally goes off here and comes back through
    // RecheckMakeButton once a count is set.
    if (EditCount(window) == 0) Enable(window, kMakeButton, false);
    if (!SkillTestPasses(MakeKind(window), *make)) Enable(window, kMakeButton, false);
    if (Making()) Enable(window, kMakeButton, false);
}

// Swaps the buttons by the making flag: make, delete and start work while nothing is being made,
// stop only during a make. The queue is not looked at here; the button functions test it
// themselves.
void UpdateMakeButtons() {
    CWndBase* make = MakeWnd();
    if (!make) return;
    for (int id : {kMakeButton, kDelButton, kStartButton}) Enable(make, id, !Making());
    Enable(make, kStopButton, Making());
}

// Adds the total up from the rows again, where GameMakeAdd and GameMakeDel only adjust the stored
// one. The times are scaled anew, so a changed make speed reaches the whole queue.
void UpdateMakeTimes() {
    CWndBase* make = MakeWnd();
    CWndList* queue = QueueOf(make);
    if (!queue) return;
    int64_t seconds = 0;
    for (int row = 0; row < queue->GetItemCount(); ++row) {
        const uint32_t word = queue->GetItem(row)->appValue;
        const MakeDefine* recipe = datas::GetMakeData(int(word >> 16));
        if (!recipe) continue;
        seconds += PortionSeconds(*recipe, word & 0xFFFF);
        StoreQueuedSeconds(make, seconds, false);
    }
}

// Hands the script the time of one portion of the queue's first row, not of the whole row. Nothing
// is called while the queue is empty or the recipe has no record.
void ShowMakeDuration() {
    CWndBase* make = MakeWnd();
    CWndList* queue = QueueOf(make);
    const ListItem* first = queue ? queue->GetItem(0) : nullptr;
    const MakeDefine* recipe = first ? datas::GetMakeData(int(first->appValue >> 16)) : nullptr;
    if (!recipe) return;
    GetLua().CallWithFloat("ShowMakeWnd", GetScaledMakeTime(recipe->time));
}

namespace {

// The class pop-ups: made under the window, filled with the product kinds of the recipes that
// pass the window's skill filter.
void OpenClassPopup(uint32_t handle, int popupId, int listId, bool anySkill, int skill) {
    CWndManagerEx* windows = Windows();
    CWndBase* window = WndOf(handle);
    if (!windows || !window) return;
    CWndBase* popup = windows->CreateWnd(popupId, window->handle, 0, GetStageUi().StageWndNotify());
    if (CWndList* list = ListOf(popup, listId)) FillClassPopup(*list, anySkill, skill);
}

// The make button's tests after a count change: materials, a count of 0, the skill, a make in
// progress.
void RecheckMakeButton(CWndBase* window, const MakeDefine& make, int64_t n, bool materialsMissing) {
    // The materials decide first and may switch the button on again; the tests after that only
    // switch it off. They are the same tests as at the end of UpdateMakeMaterials, so a change to
    // one belongs in the other.
    Enable(window, kMakeButton, !materialsMissing);
    if (!Enabled(window, kMakeButton)) return;
    if (n == 0) Enable(window, kMakeButton, false);
    if (!SkillTestPasses(MakeKind(window), make)) Enable(window, kMakeButton, false);
    if (Making()) Enable(window, kMakeButton, false);
}

}  // namespace

// A window of kind 0 offers the product kinds of all known recipes; another kind only those whose
// recipes list its skill.
void GameInitMakeClassWnd(LuaNum window) {
    CWndBase* make = WndOf(window);
    const int kind = MakeKind(make);
    OpenClassPopup(window, kClassPopup, kClassPopupList, kind == 0, MakeKindSkill(kind));
}

void GameInitMakeClassSkillWnd(LuaNum window) {
    CWndBase* panel = WndOf(window);
    // The panel's user value is the skill that ShowSkillMakePanel stored, so no kind has to be
    // translated.
    OpenClassPopup(window, kSkillPopup, kSkillPopupList, false, panel ? int(panel->appdata) : 0);
}

// The script passes the list itself, and the pop-up is its parent. The window is closed last,
// because the row and the parent handle are read from it.
void GameMakeSelectClass(LuaNum list, LuaInt row) {
    CWndBase* rows = WndOf(list);
    const int kind = RowNumber(dynamic_cast<CWndList*>(rows), row);
    if (kind < 0) return;
    UpdateMakeItemList(kind);
    if (Windows() && rows && rows->parentHandle) Windows()->DestroyWnd(rows->parentHandle);
}

// Here the script passes the pop-up, and its parent is the panel to refill. A kind of 0 or more
// means that the row was found, so popup is not null below.
void GameMakeSkillSelectClass(LuaNum window, LuaInt row) {
    CWndBase* popup = WndOf(window);
    const int kind = RowNumber(ListOf(popup, kSkillPopupList), row);
    if (kind < 0) return;
    UpdateSkillMakeList(WndOf(popup->parentHandle), kind);
    if (Windows()) Windows()->DestroyWnd(popup->handle);
}

void GameMakeSelectItem(LuaNum list, LuaInt row) {
    auto* rows = dynamic_cast<CWndList*>(WndOf(list));
    if (!rows || !rows->GetItem(row)) return;
    // The selection has to be set before UpdateMakeMaterials, which reads the recipe from it.
    rows->SetSel(row, true, true);
    // The same function serves both lists; the control id tells whether the row belongs to
    // WND_MAKE or to the panel in the skills window.
    if (rows->definitionId == kRecipeList) {
        if (CWndBase* make = MakeWnd()) UpdateMakeMaterials(make->handle, true);
    } else if (rows->definitionId == kPanelList) {
        UpdateMakeMaterials(rows->parentHandle, false);
    }
}

// Follows a change of the count edit: scales the products and materials to the new count and tests
// the make button again. An amount of 4 and a count of 3 ask the bag for 12. The edit is only read
// here, not written.
void GameMakeItemNum(LuaNum handle) {
    CWndBase* window = MakeWindowOf(handle);
    const MakeDefine* make = SelectedRecipe(ListOf(window, kRecipeList));
    if (!make) return;
    // A negative count is treated as 0, so no slot shows a negative amount.
    const int64_t n = std::max<int64_t>(EditCount(window), 0);
    ShowProductCounts(window, *make, n);
    bool missing = false;
    for (int p = 0; p < kMaterials && p < make->mat_count; ++p) {
        const int64_t need = int64_t(make->num[p]) * n;
        const bool covered = CoversMaterial(make->mat[p], need);
        SetMaterialLook(window, kFirstMaterial + p, covered);
        missing = missing || !covered;
        ShowCount(window, kFirstMaterial + p, need);
    }
    RecheckMakeButton(window, *make, n, missing);
}

void GameMakeMax(LuaNum handle) {
    CWndBase* window = MakeWindowOf(handle);
    const MakeDefine* make = SelectedRecipe(ListOf(window, kRecipeList));
    if (!make) return;
    const int64_t m = LargestMakeCount(*make);
    const int64_t e = std::min(m, kShownCountMax);
    for (int p = 0; p < kMaterials && p < make->mat_count; ++p) {
        SetMaterialLook(window, kFirstMaterial + p, m != 0);
        ShowCount(window, kFirstMaterial + p, e * make->num[p]);
    }
    // The edit and the scroll bar are set to the same count. The steps below use e itself and do
    // not depend on reading the edit back.
    SetText(window, kCountEdit, FormatCheckedString("%d", int32_t(e)));
    if (auto* scroll = dynamic_cast<CWndScroll*>(Child(window, kCountScroll))) scroll->SetPos(int(e), true);
    ShowProductCounts(window, *make, e);
    RecheckMakeButton(window, *make, e, m == 0);
}

// Puts the selected recipe with the edit's count into the queue. The queue holds a recipe once at
// most; a second try shows a system text and changes nothing.
void GameMakeAdd(LuaNum handle) {
    CWndBase* window = MakeWindowOf(handle);
    CWndList* queue = QueueOf(window);
    int recipeId = 0;
    const MakeDefine* make = SelectedRecipe(ListOf(window, kRecipeList), &recipeId);
    const int64_t n = EditCount(window);
    // The count shares the row's number with the recipe id: above 16 bits it would change it.
    if (!queue || !make || n < 1 || n > kQueueCountMax || recipeId < 1) return;
    for (int row = 0; row < queue->GetItemCount(); ++row)
        if (int(queue->GetItem(row)->appValue >> 16) == recipeId) {
            GetStageWindowUi().ShowSystemTextById(kAlreadyQueuedText);
            return;
        }
    StoreQueuedSeconds(window, QueuedSeconds(window) + PortionSeconds(*make, n), true);
    const std::string text = QueueRowText(n, ProductName(*make));
    if (!queue->AppendItem(kListItemText, text.c_str(), 0)) return;
    // Recipe 300 with a count of 20 is stored as 300 * 65536 + 20 = 19,660,820. Recipe ids up to
    // 4096 fit the upper half, and the count must stay within the lower one.
    queue->GetItem(queue->GetItemCount() - 1)->appValue = uint32_t(std::min(n, kShownCountMax)) | uint32_t(recipeId) << 16;
    // Puts the count back to 0 and redraws the recipe, ready for the next entry.
    UpdateMakeMaterials(window->handle, true);
    // The first row is selected at once, so that GameMakeDel has a row to work on without a click.
    if (queue->GetItemCount() == 1) {
        queue->SetSel(0, true, true);
        Enable(window, kStartButton, true);
        Enable(window, kDelButton, true);
    }
}

void GameMakeDel(LuaNum handle) {
    CWndBase* window = MakeWindowOf(handle);
    CWndList* queue = QueueOf(window);
    if (!queue || queue->GetItemCount() == 0) return;
    const int row = queue->GetSelIndex();
    const ListItem* item = row >= 0 ? queue->GetItem(row) : nullptr;
    if (!item) return;
    // The count and recipe are taken from the row before DeleteItem, as item points into the list.
    // The seconds subtracted use the present make speed.
    if (const MakeDefine* make = datas::GetMakeData(int(item->appValue >> 16)))
        StoreQueuedSeconds(window, QueuedSeconds(window) - PortionSeconds(*make, item->appValue & 0xFFFF), false);
    queue->DeleteItem(row);
    UpdateMakeMaterials(window->handle, true);
    // With the last row gone there is nothing to start or delete, and the time text is blanked
    // rather than left at zero seconds.
    if (queue->GetItemCount() == 0) {
        Enable(window, kStartButton, false);
        Enable(window, kDelButton, false);
        SetText(window, kTimeText, "");
    }
}

// Sends the start and sets the making flag at once, without waiting for an answer. The flag has to
// be set before UpdateMakeButtons, which reads it. An empty queue sends nothing.
void GameMakeStart(LuaNum handle) {
    CWndList* queue = QueueOf(MakeWindowOf(handle));
    if (!queue || queue->GetItemCount() == 0 || !CurrentStageProc) return;
    CurrentStageProc->ShopMake().SendMakeStart();
    CurrentStageProc->making = true;
    UpdateMakeButtons();
}

// Only sends the stop. The making flag and the buttons stay as they are here, so the window still
// counts as making after this call.
void GameMakeStop(LuaNum handle) {
    CWndList* queue = QueueOf(MakeWindowOf(handle));
    if (!queue || queue->GetItemCount() == 0 || !CurrentStageProc) return;
    CurrentStageProc->ShopMake().SendMakeStop();
}

}  // namespace make_window
