// The life-skill windows and their "game" rows.
#include "client/ui_logic/skills/life_skill_windows.h"
#include "client/ui_logic/make/make_window.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "engine/util/format_checked.h"

#include "client/data/tables/magic_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/character/live_numbers.h"
#include "client/ui_logic/lua/item_drag.h"
#include "client/ui_logic/quick/quick_bars.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/map_marks.h"

namespace life_skills {
namespace {

// The page of each kind 0..36.
constexpr std::array<uint8_t, 37> kPageOfKind = {
    0,                       // kind 0: no skill
    1, 1, 1, 1, 1, 1, 1, 1,  // 1-8
    2, 2, 2, 2, 2, 2, 2, 2,  // 9-16
    3, 3, 3,                 // 17-19
    4, 4, 4, 4, 4, 4,        // 20-25
    5, 5, 5, 5,              // 26-29
    2,                       // 30
    5,                       // 31
    3,                       // 32
    2,                       // 33
    1,                       // 34
    2, 2,                    // 35, 36
};

// The kinds that move the buttons of later kinds one place to the right.
constexpr int kShiftKindA = 30, kShiftKindB = 35, kShiftKindC = 36;

// The active-skills panel's controls.
constexpr int kFirstSkillButton = 27681;
constexpr DetailControls kActiveDetails = {12142, 12144, 12141};
// Control 12145 has two roles: it holds the page text and is also the first of the three page
// controls that are shown or hidden together.
constexpr int kActivePageText = 12145, kActivePageFirst = 12145, kActivePageLast = 12147, kActiveList = 12172;
constexpr int kOwnPageText = 12169, kOwnList = 12173, kOwnFirstButton = 12153;
constexpr int kOwnPanelIcon = 12135, kOwnPanelPlainIcon = 12136;
constexpr int kMakePanel = 2802;
constexpr uint32_t kDimmedIcon = kIconAttribAltLevel;
// The last index read from the magic array, so that array must reach at least this far.
constexpr int kHighestMagic = 25000;

// Any index may be passed: one outside the list, such as the -1 of a failed search, and a slot not
// in use both give kind 0, which means no skill throughout this code.
int KindAt(ActiveSkills skills, int i) {
    return i >= 0 && i < int(skills.size()) && skills[size_t(i)].inUse ? skills[size_t(i)].kind : 0;
}
bool Present(ActiveSkills skills, int i) { return KindAt(skills, i) != 0; }
// Free slots are offered to the test as kind 0, so a test must refuse 0 or it would find an empty
// slot. The ones used below all ask for a kind above 11 or higher.
int FirstSlotWith(ActiveSkills skills, bool (*fits)(int kind)) {
    for (int i = 0; i < kActiveSkills; ++i)
        if (fits(KindAt(skills, i))) return i;
    return -1;
}

CWndManagerEx* Windows(CStageProc& proc) { return proc.wndManager_; }
CWndBase* ChildOfPanel(CStageProc& proc, CWndBase* panel, int id) {
    return panel && Windows(proc) ? Windows(proc)->FindChild(panel->handle, id) : nullptr;
}
void SetPanelText(CStageProc& proc, CWndBase* panel, int id, const std::string& text) {
    if (auto* field = dynamic_cast<CWndStatic*>(ChildOfPanel(proc, panel, id))) field->SetText(text.c_str());
}
void ShowChild(CStageProc& proc, CWndBase* panel, int id, bool show) {
    if (CWndBase* control = ChildOfPanel(proc, panel, id)) control->Show(show);
}
}  // namespace

void SetDimmed(CWndBase& control, bool dimmed) {
    // The dimming bit sits on the main icon, so a control without one is left alone. Callers
    // therefore set the icon first and dim it afterwards.
    if (!control.mainIcon) return;
    if (dimmed) control.mainIcon->attrib |= kDimmedIcon;
    else control.mainIcon->attrib &= ~kDimmedIcon;
}
const char* SkillName(int kind) {
    const SkillDefine* skill = datas::GetSkillData(kind);
    return skill && skill->name ? skill->name : "";
}
int SkillIcon(int kind) {
    const SkillDefine* skill = datas::GetSkillData(kind);
    return skill ? int(skill->icon) : 0;
}

namespace {

ActiveSkills SkillsOf(CStageProc& proc) { return proc.Events().skills; }

// A panel's skill buttons without a skill: no icon, disabled, user value -1.
void ClearSkillButtons(CStageProc& proc, CWndBase* panel, int first, int count) {
    for (int p = 0; p < count; ++p)
        if (CWndBase* button = ChildOfPanel(proc, panel, first + p)) {
            button->SetIcon(0, nullptr);
            button->Enable(false);
            // Read back as an int this is -1, which KindAt turns into no skill, so choosing an
            // empty button of the own panel leads to an empty list.
            button->appdata = 0xFFFFFFFFu;
        }
}

}  // namespace

// The details of no skill: name and level empty, the bar at 0 of 0..1 and following nothing.
void ClearDetails(CStageProc& proc, CWndBase* panel, const DetailControls& c) {
    SetPanelText(proc, panel, c.name, "");
    SetPanelText(proc, panel, c.level, "");
    if (auto* bar = dynamic_cast<CWndProgress*>(ChildOfPanel(proc, panel, c.bar))) {
        // The bindings are dropped before the plain values are set, so the bar no longer follows
        // the skill that was shown before.
        bar->BindRange(0, 0);
        bar->BindPos(0);
        bar->SetRange(0, 1);
        bar->SetPos(0);
    }
}

void ShowActiveDetails(CStageProc& proc, OwnLiveNumbers& live, CWndBase* panel, const DetailControls& c, int slot) {
    // The name is plain text and changes only when the panel is filled again, whereas level and
    // progress are bound to live numbers of the slot and follow it by themselves.
    SetPanelText(proc, panel, c.name, SkillName(KindAt(SkillsOf(proc), slot)));
    if (auto* level = dynamic_cast<CWndStatic*>(ChildOfPanel(proc, panel, c.level)))
        level->BindNumber(live.Token(OwnLiveNumbers::Of::SkillLevel, slot), kWndTextSigned);
    if (auto* bar = dynamic_cast<CWndProgress*>(ChildOfPanel(proc, panel, c.bar))) {
        bar->BindRangeUnsigned(live.Token(OwnLiveNumbers::Of::Zero), live.Token(OwnLiveNumbers::Of::SkillProgressMax, slot));
        bar->BindPosUnsigned(live.Token(OwnLiveNumbers::Of::SkillProgress, slot));
    }
}

// Kinds outside the table give page 0, the same as kind 0, so callers can treat 0 as not listed.
// Kind 30 gives page 2, kind 37 gives 0.
int GetSkillPage(int kind) { return kind >= 0 && kind < int(kPageOfKind.size()) ? kPageOfKind[size_t(kind)] : 0; }

// Stricter than KindAt: the entry must be in use and also have an id above 0.
bool HasActiveSkill(ActiveSkills skills, int kind) {
    for (const OwnSkillEntry& e : skills)
        if (e.inUse && e.kind == kind && e.id > 0) return true;
    return false;
}

// Gives how far a skill's button stands from its slot. With kinds 3, 12, 18, 30 in slots 0 to 3,
// kind 30 gets 1 - 3 = -2 and stands at 1, while 12 and 18 move by one to 2 and 3. The sums work
// for slots in rising order of kind; in another order two skills could claim one position.
int GetSkillSlotShift(ActiveSkills skills, int a) {
    if (a < 0 || a >= kActiveSkills) return 0;
    const int a30 = HasActiveSkill(skills, kShiftKindA) ? 1 : 0;
    const int a35 = HasActiveSkill(skills, kShiftKindB) ? 1 : 0;
    const int a36 = HasActiveSkill(skills, kShiftKindC) ? 1 : 0;
    const int kind = KindAt(skills, a);
    switch (kind) {
        case kShiftKindA: {
            const int i = FirstSlotWith(skills, [](int k) { return k > 11; });
            return i < 0 ? 0 : i - a;
        }
        // Kind 35 goes before the first kind above 19, one further if kind 30 is there. With 12,
        // 20, 30, 35 in slots 0 to 3 it gets 1 - 3 + 1 = -1 and stands at 2; the order shown is
        // 30, 12, 35, 20.
        case kShiftKindB: {
            const int j = FirstSlotWith(skills, [](int k) { return k > 19; });
            return j < 0 ? 0 : j - a + a30;
        }
        // Kind 36 follows kind 35 when both are there. With 20, 35, 36 in slots 0 to 2, kind 35
        // stands at 0, kind 36 at 0 - 2 + 0 + 1 = -1 from its slot, so at 1, and kind 20 at 2.
        case kShiftKindC: {
            const int b = FirstSlotWith(skills, [](int k) { return k >= 20; });
            return b < 0 ? 0 : b - a + a30 + a35;
        }
        default: break;
    }
    if (kind < 12) return 0;
    if (kind <= 19) return a30;
    if (kind <= 29) return a30 + a35 + a36;
    // Kind 30 is not counted here: its slot already lies before these kinds, so moving it further
    // forward does not shift them. Kinds 35 and 36 lie behind them and each push them one place
    // on.
    if (kind >= 31 && kind <= 34) return a35 + a36;
    return 0;
}

// The reverse of the shift: it tries each slot and returns the one whose button stands at the
// position, or -1 when that button is empty.
int SlotAtPosition(ActiveSkills skills, int position) {
    for (int i = 0; i < kActiveSkills; ++i)
        if (Present(skills, i) && i + GetSkillSlotShift(skills, i) == position) return i;
    return -1;
}

// Returns the slot of the selected skill, not its position, or -1 when no skill stands there. All
// nine buttons are emptied first, so those no skill reaches stay blank and disabled.
int FillActiveButtons(CStageProc& proc, CWndBase* panel, int firstButton, int selected, bool kindAsValue) {
    const ActiveSkills skills = SkillsOf(proc);
    ClearSkillButtons(proc, panel, firstButton, kActiveSkills);
    int chosen = -1;
    for (int i = 0; i < kActiveSkills; ++i) {
        const int p = i + GetSkillSlotShift(skills, i);
        // A position outside the nine buttons names no button: the skill shows nowhere.
        if (!Present(skills, i) || p < 0 || p >= kActiveSkills) continue;
        if (CWndBase* button = ChildOfPanel(proc, panel, firstButton + p)) {
            button->SetIcon(SkillIcon(KindAt(skills, i)), nullptr);
            button->Enable(true);
            // The button remembers which skill it shows, as a slot or as a kind depending on the
            // caller, because its position alone does not tell once skills are shifted.
            button->appdata = uint32_t(kindAsValue ? KindAt(skills, i) : i);
            SetDimmed(*button, p != selected);
        }
        if (p == selected) chosen = i;
    }
    return chosen;
}

void FillSkillsWnd(CStageProc& proc, OwnLiveNumbers& live, WndHandle panelHandle, int selected) {
    CWndManagerEx* windows = Windows(proc);
    CWndBase* panel = windows ? windows->GetWnd(panelHandle) : nullptr;
    if (!panel || !proc.OwnCharacter()) return;
    const ActiveSkills skills = SkillsOf(proc);
    // A placeholder for a panel without a list; when the skill has one, UpdateSkillList at the end
    // writes the real page numbers over it.
    SetPanelText(proc, panel, kActivePageText, "0 / 0");
    const int chosen = FillActiveButtons(proc, panel, kFirstSkillButton, selected, false);
    if (chosen < 0) {
        ClearDetails(proc, panel, kActiveDetails);
        panel->SetIcon(kActivePanel, nullptr);
        ShowChild(proc, panel, kActiveList, false);
        return;
    }
    const int kind = KindAt(skills, chosen);
    ShowActiveDetails(proc, live, panel, kActiveDetails, chosen);
    // The old make panel must go before the list is refilled, because UpdateSkillList may open a
    // new one for the skill now selected.
    if (CWndBase* make = ChildOfPanel(proc, panel, kMakePanel)) windows->DestroyWnd(make->handle);
    // A skill that neither a magic nor a recipe uses has nothing to list, so the panel takes its
    // other picture and the page controls and the list are hidden.
    const bool listed = datas::IsSkillUsedByMagic(kind) || datas::IsSkillUsedByMake(kind);
    panel->SetIcon(listed ? kActivePanel : kOwnPanel, nullptr);
    for (int id = kActivePageFirst; id <= kActivePageLast; ++id) ShowChild(proc, panel, id, listed);
    ShowChild(proc, panel, kActiveList, listed);
    // This takes the selection and the page from WND_SKILLS_SELECT and WND_SKILLS_PAGE, not from
    // the argument here, so a script must keep these globals in step with the position it passes.
    if (listed) UpdateSkillList(proc, 1);
}

namespace {

constexpr int kOwnButtons = 12;
constexpr DetailControls kOwnDetails = {12166, 12168, 12165};
constexpr int kOwnPageFirst = 12169, kOwnPageLast = 12171;
constexpr int kFirstInactiveEntry = 6;
constexpr int kShiftingPage = 2;
constexpr int kKind33 = 33;

const CPlayerData* OwnData(CStageProc& proc) {
    auto* own = dynamic_cast<CCharObject*>(proc.OwnCharacter());
    return own ? own->PlayerData() : nullptr;
}
// Joins four bytes with the lowest first: 0x10, 0x27, 0, 0 give 0x2710, which is 10000. The caller
// must keep at + 3 inside the entry's bytes.
uint32_t EntryWord(const LifeSkillEntry& e, size_t at) {
    return uint32_t(e.more[at]) | uint32_t(e.more[at + 1]) << 8 | uint32_t(e.more[at + 2]) << 16 |
           uint32_t(e.more[at + 3]) << 24;
}
// The entry's experience and the experience it needs (bytes 5 and 9 of the 14-byte entry).
uint32_t EntryProgress(const LifeSkillEntry& e) { return EntryWord(e, 2); }
uint32_t EntryNeeded(const LifeSkillEntry& e) { return EntryWord(e, 6); }

// The position of a page-2 skill moved by the kinds the character has.
int PageTwoPosition(const CPlayerData& data, ActiveSkills skills, int kind, int n) {
    auto has = [&](int k) { return HasActiveSkill(skills, k); };
    if (kind == kShiftKindA) {
        // Kind 30 stands right after the inactive page-2 kinds below 12, so these are counted over
        // the whole table, whatever n is. With 9, 12 and 30 inactive the count is 1, which puts it
        // between 9 and 12.
        int below12 = 0;
        for (int e = kFirstInactiveEntry; e < CPlayerData::kLifeSkills && below12 < kOwnButtons; ++e) {
            const LifeSkillEntry other = data.GetLifeSkill(e);
            if (other.kind != 0 && !other.active && GetSkillPage(other.kind) == kShiftingPage && other.kind < 12) ++below12;
        }
        return below12;
    }
    // Kinds 35 and 36 come later in the count but stand before 33, so each one that is not active
    // pushes it one place on. The next line takes that same place back from them.
    if (kind == kKind33) return n + (has(kShiftKindB) ? 0 : 1) + (has(kShiftKindC) ? 0 : 1);
    if (kind == kShiftKindB || kind == kShiftKindC) return n - (has(kKind33) ? 0 : 1);
    if (kind >= 12 && kind <= 29) return n + (has(kShiftKindA) ? 0 : 1);
    return n;
}

}  // namespace

int FillPageButtons(CStageProc& proc, CWndBase* panel, int firstButton, const DetailControls& details, int selected,
                    int page, const std::function<bool(int kind)>& takesPart) {
    const CPlayerData* data = OwnData(proc);
    // The buttons and details are emptied before the player data is tested, so a panel without
    // data shows nothing and not the skills of an earlier filling.
    ClearSkillButtons(proc, panel, firstButton, kOwnButtons);
    SetPanelText(proc, panel, details.name, "");
    SetPanelText(proc, panel, details.level, "");
    if (auto* bar = dynamic_cast<CWndProgress*>(ChildOfPanel(proc, panel, details.bar))) {
        bar->SetRange(0, 1);
        bar->SetPos(0);
    }
    if (!data) return -1;
    const ActiveSkills skills = SkillsOf(proc);
    int chosen = -1;
    int n = 0;
    for (int e = kFirstInactiveEntry; e < CPlayerData::kLifeSkills && n < kOwnButtons; ++e) {
        const LifeSkillEntry entry = data->GetLifeSkill(e);
        // Kinds of no page (0, above 36) are never listed, not even on a page 0.
        if (entry.kind == 0 || entry.active || GetSkillPage(entry.kind) == 0 || GetSkillPage(entry.kind) != page) continue;
        // An empty function lets every kind take part; a refused kind does not raise n, so the
        // skills after it close the gap.
        if (takesPart && !takesPart(entry.kind)) continue;
        const int position = page == kShiftingPage ? PageTwoPosition(*data, skills, entry.kind, n) : n;
        // Counted before the position is checked: a skill that ends up without a button still uses
        // its place, and the positions after it do not change.
        ++n;
        // A position outside the twelve buttons names a control that is no button of the page.
        if (position < 0 || position >= kOwnButtons) continue;
        if (CWndBase* button = ChildOfPanel(proc, panel, firstButton + position)) {
            button->SetIcon(SkillIcon(entry.kind), nullptr);
            button->Enable(true);
            // The index of the life-skill entry, starting at 6, not the button's position; on page
            // 2 the two have no fixed relation.
            button->appdata = uint32_t(e);
            SetDimmed(*button, position != selected);
        }
        if (position == selected) chosen = e;
    }
    if (chosen < 0) return -1;
    const LifeSkillEntry entry = data->GetLifeSkill(chosen);
    SetPanelText(proc, panel, details.name, SkillName(entry.kind));
    SetPanelText(proc, panel, details.level, FormatCheckedString("%d", int(entry.level)));
    if (auto* bar = dynamic_cast<CWndProgress*>(ChildOfPanel(proc, panel, details.bar))) {
        // These are copies of the entry's numbers, not live bindings as in ShowActiveDetails, so
        // progress made later shows only after the next filling.
        bar->SetRangeUnsigned(0, EntryNeeded(entry));
        bar->SetPosUnsigned(EntryProgress(entry));
    }
    return chosen;
}

void FillOwnSkillsWnd(CStageProc& proc, WndHandle panelHandle, int selected, int page) {
    CWndManagerEx* windows = Windows(proc);
    CWndBase* panel = windows ? windows->GetWnd(panelHandle) : nullptr;
    const CPlayerData* data = OwnData(proc);
    if (!panel || !data) return;
    SetPanelText(proc, panel, kOwnPageText, "0 / 0");
    const int chosen = FillPageButtons(proc, panel, kOwnFirstButton, kOwnDetails, selected, page, nullptr);
    // Done before the test for a selected skill, so the make panel also goes when the chosen
    // button is empty.
    if (CWndBase* make = ChildOfPanel(proc, panel, kMakePanel)) windows->DestroyWnd(make->handle);
    if (chosen < 0) {
        panel->SetIcon(kOwnPanelIcon, nullptr);
        ShowChild(proc, panel, kOwnList, false);
        return;
    }
    const int kind = data->GetLifeSkill(chosen).kind;
    const bool listed = datas::IsSkillUsedByMagic(kind) || datas::IsSkillUsedByMake(kind);
    panel->SetIcon(listed ? kOwnPanelIcon : kOwnPanelPlainIcon, nullptr);
    for (int id = kOwnPageFirst; id <= kOwnPageLast; ++id) ShowChild(proc, panel, id, listed);
    ShowChild(proc, panel, kOwnList, listed);
    if (listed) UpdateSkillList(proc, 0);
}

std::vector<int> LearnedMagicsOfSkill(CStageProc& proc, int skill) {
    std::vector<std::pair<int32_t, int>> found;
    auto* own = dynamic_cast<CCharObject*>(proc.OwnCharacter());
    const CPlayerData* data = own ? own->PlayerData() : nullptr;
    // A skill of 0 is what KindAt gives for no skill, so it finds no magics and is not searched
    // for.
    if (!data || skill <= 0) return {};
    MagicDefine* const* magics = datas::GetMagicArray();
    // The ids run upward from 1 and gaps in the array are null entries. A missing array ends the
    // loop at once and gives an empty list.
    for (int id = 1; magics && id <= kHighestMagic; ++id) {
        const MagicDefine* m = magics[id];
        if (!m || !data->IsMagicLearned(id)) continue;
        if (std::find(std::begin(m->skill), std::end(m->skill), skill) != std::end(m->skill))
            found.emplace_back(m->group, id);
    }
    // Only the group is compared, and the stable sort keeps the rising ids within a group. Ids 5,
    // 7, 9 with groups 2, 1, 2 come out as 7, 5, 9.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> ids;
    ids.reserve(found.size());
    for (const auto& [group, id] : found) ids.push_back(id);
    return ids;
}

void UpdateSkillList(CStageProc& proc, int activePanel) {
    CWndManagerEx* windows = Windows(proc);
    CWndBase* skillsWnd = windows ? maps::WindowOfGlobal(windows, "WND_SKILLS") : nullptr;
    CWndBase* panel = ChildOfPanel(proc, skillsWnd, activePanel ? kActivePanel : kOwnPanel);
    auto* list = dynamic_cast<CWndList*>(ChildOfPanel(proc, panel, activePanel ? kActiveList : kOwnList));
    if (!list) return;
    list->Clear();
    CLua& lua = GetLua();
    const int select = lua.GetGlobalInt("WND_SKILLS_SELECT");
    const ActiveSkills skills = SkillsOf(proc);
    int slot = -1;
    if (activePanel) {
        // The global holds a button position, which is not the slot once skills are shifted. When
        // no skill stands at that position the number is used as a slot directly.
        slot = SlotAtPosition(skills, select);
        if (slot < 0) slot = select;
    } else if (CWndBase* button = ChildOfPanel(proc, panel, kOwnFirstButton + select);
               button && select >= 0 && select < 12) {
        // The own panel's buttons carry their entry in the user value. A selection outside 0 to 11
        // or a missing button leaves slot at -1, which ends in the no-skill branch.
        slot = int(button->appdata);
    }
    const int skill = KindAt(skills, slot);
    int page = lua.GetGlobalInt("WND_SKILLS_PAGE");
    const int pageText = activePanel ? kActivePageText : kOwnPageText;
    if (skill == 0) {
        SetPanelText(proc, panel, pageText, FormatCheckedString("%d / %d", page, 0));
        return;
    }
    const std::vector<int> magics = LearnedMagicsOfSkill(proc, skill);
    size_t count = magics.size();
    if (count == 0)  // make mode: the recipes count the pages (the make panel shows them)
        for (int recipe = 1; recipe < EventsArea::kRecipeBits; ++recipe)
            if (proc.Events().RecipeKnown(uint32_t(recipe)))
                if (const MakeDefine* make = datas::GetMakeData(recipe))
                    if (std::find(std::begin(make->skill), std::end(make->skill), skill) != std::end(make->skill)) ++count;
    // Opened only when the skill has no learned magic but at least one known recipe; the list
    // itself then stays empty, since the row loop below runs over magics alone.
    if (magics.empty() && count > 0) make_window::ShowSkillMakePanel(activePanel, skill);
    // Rounded up and never below 1: with 8 rows to a page, 17 entries would give (17 + 7) / 8 = 3
    // pages, and no entries still one.
    const int pages = std::max<int>(1, int((count + kListRowsPerPage - 1) / kListRowsPerPage));
    if (page > pages) {
        page = pages;
        // Written back so that the script's page buttons go on from the page that is really shown,
        // for example after a skill with fewer pages was selected.
        lua.SetGlobalInt("WND_SKILLS_PAGE", page);
    }
    auto* own = dynamic_cast<CCharObject*>(proc.OwnCharacter());
    // The lower bound is applied before the change to an unsigned type; otherwise page 0 would
    // become a huge start index and the list would stay empty. Page 0 thus lists the same rows as
    // page 1.
    const size_t first = size_t(std::max(page - 1, 0)) * kListRowsPerPage;
    for (size_t k = first; k < magics.size() && k < first + kListRowsPerPage; ++k) {
        const MagicDefine* m = datas::GetMagicData(magics[k]);
        if (!m || !list->AddItem(kListItemText, m->name ? m->name : "", int(m->icon))) continue;
        ListItem* row = list->GetItem(list->GetItemCount() - 1);
        // RowMagic reads the id back from here when the row is used or dragged.
        row->appValue = uint32_t(magics[k]);
        // A magic that cannot be used now stays in the list and can be dragged; only its icon
        // changes, with the doubling bit replaced by the level bit and a fixed level.
        if (own && !own->CanUseMagic(magics[k], 0, 0)) {
            constexpr int32_t kCannotUseLevel = 8;
            row->icon.attrib = (row->icon.attrib & ~kIconAttribDouble) | kIconAttribLevel;
            row->icon.level = kCannotUseLevel;
        }
    }
    SetPanelText(proc, panel, pageText, FormatCheckedString("%d / %d", page, pages));
}

}  // namespace life_skills

namespace {
// The magic id of a list row; negative for a row that is no magic (none, or a recipe row).
int32_t RowMagic(CStageProc& proc, LuaNum list, LuaInt row) {
    CWndManagerEx* windows = proc.wndManager_;
    auto* rows = windows ? dynamic_cast<CWndList*>(windows->GetWnd(WndHandle(list.value))) : nullptr;
    const ListItem* item = rows ? rows->GetItem(row.value) : nullptr;
    return item ? int32_t(item->appValue) : -1;
}
}  // namespace

// The second argument is accepted but not used: the list's handle and the row are enough to find
// the magic. A row that gives no magic casts nothing.
void UseSkillsMagic(LuaNum list, LuaNum, LuaInt row) {
    CStageProc* proc = CurrentStageProc;
    if (!proc) return;
    const int32_t magic = RowMagic(*proc, list, row);
    if (magic >= 0) proc->CastMagic(magic, false);
}

void InitSkillsWnd(LuaNum panel, LuaInt selected) {
    if (CStageProc* proc = CurrentStageProc)
        life_skills::FillSkillsWnd(*proc, GetStageWindowUi().liveNumbers(), WndHandle(panel.value), selected);
}

void InitOwnSkills(LuaNum panel, LuaInt selected, LuaInt page) {
    if (CStageProc* proc = CurrentStageProc) life_skills::FillOwnSkillsWnd(*proc, WndHandle(panel.value), selected, page);
}

void DragMagic(LuaNum list, LuaNum control, LuaInt row, SkillDragSlot slot) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !slot) return;
    const int32_t magic = RowMagic(*proc, list, row);
    if (magic < 0) return;
    const MagicDefine* record = datas::GetMagicData(magic);
    // The last word carries the magic id and the kind tells the receiver how to read it. A magic
    // without a record is still dragged, with icon 0.
    GetStageWindowUi().StartDrag(*slot.object, {list, quick_bars::kMagicDrag, 0xFFFFFFFFu, control, uint32_t(magic)});
    BeginItemDrag(record ? int(record->icon) : 0);
}

// An unknown id or a record without a name gives an empty string, so a script gets text in either
// case.
std::string GetMagicName(LuaInt magicId) {
    const MagicDefine* record = datas::GetMagicData(magicId);
    return record && record->name ? record->name : "";
}
