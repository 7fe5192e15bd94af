// The class skill-set window: the nine chosen skills, the class tabs' lists and the presets.
#include "client/ui_logic/skills/skill_set_window.h"

#include <algorithm>

#include "client/data/strings/msg_format.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/commands/command_members.h"
#include "client/ui_logic/skills/life_skill_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"

namespace skill_set {
namespace {

// Indexed by class tab. Shorter lists are padded with 0, which ShowClassSkills skips.
constexpr std::array<SkillRow, kClassTabs> kClassSkillLists = {{
    {1, 2, 3, 4, 5, 6, 7, 8, 34},
    {9, 10, 11, 12, 13, 14, 15, 16, 33},
    {17, 18, 19, 32},
    {20, 21, 22, 23, 24, 25},
    {26, 27, 28, 29, 30, 31},
}};

// Six skills each; the last three entries stay 0 and travel as 0 in the preset's row.
constexpr std::array<SkillRow, kPresets> kPresetRows = {{
    {1, 5, 6, 7, 8, 34},
    {2, 5, 6, 7, 8, 34},
    {3, 5, 6, 7, 8, 34},
    {4, 5, 6, 7, 8, 34},
    {10, 12, 13, 14, 15, 33},
    {10, 12, 13, 15, 16, 33},
    {9, 12, 13, 15, 16, 33},
    {11, 12, 13, 15, 16, 33},
    {17, 15, 16, 18, 19, 32},
    {26, 22, 23, 24, 25, 32},
    {27, 20, 22, 24, 25, 32},
    {28, 20, 21, 24, 25, 32},
    {29, 20, 23, 24, 25, 32},
    {31, 20, 21, 24, 25, 32},
    {30, 13, 15, 35, 36, 32},
}};
// Class ids by preset index. They are the index plus 1 except at the end, where preset 13 is class
// 15 and preset 14 is class 14, so the id cannot be computed from the index.
constexpr std::array<int, kPresets> kPresetClasses = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14};

constexpr int kClassLineIncomplete = 511, kClassLineText = 509;
constexpr int kAlreadyChosenText = 330, kLinkedSkillText = 332;

// Where event 12 places the preset buttons and their labels, from the window's top-left corner.
struct PresetPlace {
    int button, label;
    int x, y, labelX, labelY;
};
constexpr int kPresetColumn = 79, kPresetsPerRow = 7;

CWndManagerEx* Windows(CStageProc& proc) { return proc.wndManager_; }
CWndBase* Child(CStageProc& proc, CWndBase* window, int id) {
    return window && Windows(proc) ? Windows(proc)->FindChild(window->handle, id) : nullptr;
}
void SetChildText(CStageProc& proc, CWndBase* window, int id, const std::string& text) {
    if (auto* field = dynamic_cast<CWndStatic*>(Child(proc, window, id))) field->SetText(text.c_str());
}
using life_skills::SkillIcon;
using life_skills::SkillName;
// A reference into the stage's event state: writing through it changes the chosen skills
// themselves, with no separate store step.
SkillRow& Chosen(CStageProc& proc) { return proc.Events().chosenSkills; }
// The first slot button answers for its whole radio group. Without the window or the button the
// answer is -1, which matches no slot.
int SelectedSlot(CStageProc& proc, CWndBase* window) {
    CWndBase* first = Child(proc, window, kFirstSlot);
    return first ? first->GetRadioIndex() : -1;
}
void SelectSlot(CStageProc& proc, CWndBase* window, int slot) {
    if (CWndBase* first = Child(proc, window, kFirstSlot)) first->SetRadioIndex(slot);
}
void SystemLine(const std::string& text) { GetStageWindowUi().AddSystemMessage(text.c_str(), kSystemLineKind); }

// Offsets follow from column and row: preset 9 is column 2 of row 1, so its button goes to 19 +
// 158 = 177 and 52 + 83 = 135. Preset 14 would compute to column 0 of a third row, hence its own
// case; its 572 is 19 + 79 * 7, the eighth column of the first row.
PresetPlace PlaceOf(int preset) {
    // Presets 0-6 on the first row, 14 at its end, 7-13 on the second row.
    if (preset == kPresets - 1) return {kFirstPresetButton + 14, kFirstPresetLabel + 14, 572, 52, 575, 119};
    const int column = preset % kPresetsPerRow, row = preset / kPresetsPerRow;
    return {kFirstPresetButton + preset, kFirstPresetLabel + preset, 19 + kPresetColumn * column, 52 + 83 * row,
            22 + kPresetColumn * column, 119 + 83 * row};
}

}  // namespace

const SkillRow* ClassSkillList(int tab) { return tab >= 0 && tab < kClassTabs ? &kClassSkillLists[size_t(tab)] : nullptr; }
const SkillRow* PresetRow(int preset) { return preset >= 0 && preset < kPresets ? &kPresetRows[size_t(preset)] : nullptr; }
int PresetClass(int preset) { return preset >= 0 && preset < kPresets ? kPresetClasses[size_t(preset)] : 0; }

// The remembered handle is checked for both a live window and the right definition, so callers get
// null for a handle that now names something else. Child and SetChildText accept that null.
CWndBase* OpenWindow(CStageProc& proc) {
    CWndBase* window = Windows(proc) ? Windows(proc)->GetWnd(proc.Events().classSkillsWnd) : nullptr;
    return window && window->definitionId == kWindow ? window : nullptr;
}

// Redraws all slots from the chosen skills and the radio index, so it has to run after either of
// them changes. An empty slot loses its icon and is disabled; the filled slots other than the
// selected one are dimmed.
void UpdateSkillClassSlots(CStageProc& proc) {
    CWndBase* window = OpenWindow(proc);
    if (!window) return;
    const SkillRow& chosen = Chosen(proc);
    const int selected = SelectedSlot(proc, window);
    for (int k = 0; k < kSlots; ++k) {
        CWndBase* slot = Child(proc, window, kFirstSlot + k);
        if (!slot) continue;
        const int32_t skill = chosen[size_t(k)];
        slot->SetIcon(skill != 0 ? SkillIcon(skill) : 0, nullptr);
        slot->Enable(skill != 0);
        if (skill != 0) life_skills::SetDimmed(*slot, k != selected);
    }
}

void UpdateSkillClassText(CStageProc& proc) {
    CWndBase* window = OpenWindow(proc);
    if (!window) return;
    const SkillRow& chosen = Chosen(proc);
    // A single 0 means the set is unfinished. The class lookup below gets a bare pointer and is
    // reached only with every entry filled.
    if (std::find(chosen.begin(), chosen.end(), 0) != chosen.end()) {
        SetChildText(proc, window, kClassLine, MsgStringF(kClassLineIncomplete));
        return;
    }
    const int classId = datas::GetClassBySkills(chosen.data());
    SetChildText(proc, window, kClassLine,
                 MsgStringF(kClassLineText, datas::GetClassValue(0, classId), datas::GetClassValue(1, classId)));
}

// Tests in order for a duplicate, an excluded skill and a free slot; a false answer leaves the
// chosen skills as they were. The class line is not renewed here, the caller does that.
bool AddSkill(CStageProc& proc, int32_t skill) {
    CWndBase* window = OpenWindow(proc);
    if (!window || skill <= 0) return false;
    SkillRow& chosen = Chosen(proc);
    if (std::find(chosen.begin(), chosen.end(), skill) != chosen.end()) {
        SystemLine(MsgStringF(kAlreadyChosenText, SkillName(skill)));
        return false;
    }
    // A held skill's record can name two skills, and a match with either refuses the new one with
    // a line naming both. Empty slots and skills without a record are passed over.
    for (int32_t held : chosen) {
        const SkillDefine* record = held != 0 ? datas::GetSkillData(held) : nullptr;
        if (record && (record->exclusive1 == skill || record->exclusive2 == skill)) {
            SystemLine(MsgStringF(kLinkedSkillText, SkillName(held), SkillName(skill)));
            return false;
        }
    }
    const auto empty = std::find(chosen.begin(), chosen.end(), 0);
    // A full row refuses the skill without a message.
    if (empty == chosen.end()) return false;
    *empty = skill;
    // The selection moves to the new skill before the redraw, because the redraw takes the dimming
    // from it.
    SelectSlot(proc, window, int(empty - chosen.begin()));
    UpdateSkillClassSlots(proc);
    return true;
}

// Keeps the chosen skills packed at the front with the zeros behind them: removing 5 from 1, 5, 6,
// 7 leaves 1, 6, 7 and then zeros. The data changes even when the window is not open.
bool RemoveSkillFromList(CStageProc& proc, int32_t skill) {
    SkillRow& chosen = Chosen(proc);
    // 0 is ruled out first, since searching for it would find an empty slot.
    const auto found = skill != 0 ? std::find(chosen.begin(), chosen.end(), skill) : chosen.end();
    if (found == chosen.end()) return false;
    const size_t i = size_t(found - chosen.begin());
    CWndBase* window = OpenWindow(proc);
    // Removing the last held skill empties its slot, so the selection steps back by one: with 1,
    // 5, 6 held, removing 6 selects slot 1. This must come before the shift, as it looks at the
    // next entry; testing for the final slot first avoids reading past the row's end.
    if (window && i > 0 && (i == kSlots - 1 || chosen[i + 1] == 0)) SelectSlot(proc, window, int(i) - 1);
    // Copying forward is valid on this overlap because the target starts before the source. It
    // leaves the final entry doubled, which is why that is set to 0 next.
    std::copy(chosen.begin() + std::ptrdiff_t(i) + 1, chosen.end(), chosen.begin() + std::ptrdiff_t(i));
    chosen.back() = 0;
    UpdateSkillClassSlots(proc);
    return true;
}

void ShowClassSkills(CStageProc& proc, int tab) {
    const SkillRow* skills = ClassSkillList(tab);
    auto* list = dynamic_cast<CWndList*>(Child(proc, OpenWindow(proc), kSkillList));
    if (!skills || !list) return;
    list->Clear();
    for (int32_t skill : *skills) {
        if (skill == 0) continue;
        // When the row could not be added, the last row belongs to the previous skill, and going
        // on would overwrite that row's value.
        if (!list->AddItem(kListItemText, SkillName(skill), SkillIcon(skill))) continue;
        // OnSkillSlotAdd reads the skill back from this value.
        list->GetItem(list->GetItemCount() - 1)->appValue = uint32_t(skill);
    }
    list->SetMustOneCheck(true);
    // Selecting the first row gives the add button a skill to take straight away.
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
}

void ShowPreset(CStageProc& proc, CWndBase* window, CWndBase* button) {
    if (!window || !button) return;
    // The button's value comes from a window definition: only 0..14 name a preset.
    const int preset = int(int32_t(button->appdata));
    const SkillRow* row = PresetRow(preset);
    if (!row) return;
    for (int k = 0; k < kSlots; ++k) {
        const int32_t skill = (*row)[size_t(k)];
        // Zero entries leave their controls untouched. Every preset fills the same first six
        // places, so no icon or name of the preset shown before remains.
        if (skill <= 0) continue;
        if (CWndBase* icon = Child(proc, window, kFirstPresetIcon + k)) {
            icon->SetIcon(SkillIcon(skill), nullptr);
            icon->appdata = uint32_t(skill);
        }
        SetChildText(proc, window, kFirstPresetName + k, SkillName(skill));
    }
    // The marker is both the visible frame and the stored choice: ConfirmPreset reads the preset
    // index from its value.
    if (CWndBase* marker = Child(proc, window, kPresetMarker)) {
        marker->MoveTo(button->left, button->top);
        marker->appdata = uint32_t(preset);
    }
    SetChildText(proc, window, kPresetClassText, datas::GetClassValue(1, PresetClass(preset)));
}

// Expects the window as OpenClassSkillsWnd leaves it, with the preset index on each button. A
// class without a record or text gets an empty label.
void FillClassSkillsWnd(CStageProc& proc, WndHandle handle) {
    CWndBase* window = Windows(proc) ? Windows(proc)->GetWnd(handle) : nullptr;
    if (!window) return;
    for (int n = 0; n < kPresets; ++n) {
        const ClassDefine* record = datas::GetClassData(PresetClass(n));
        SetChildText(proc, window, kFirstPresetLabel + n, record && record->text1 ? record->text1 : "");
        if (CWndBase* button = Child(proc, window, kFirstPresetButton + n)) button->SetIcon(kFirstPresetButton + n, nullptr);
    }
    // The first button carries index 0, so preset 0 is shown and marked at the start.
    ShowPreset(proc, window, Child(proc, window, kFirstPresetButton));
}

// A window still open is answered at once, keeping its selection and places. The handle is only
// returned here; OpenWindow finds the window once classSkillsWnd holds it.
WndHandle OpenClassSkillsWnd(CStageProc& proc, WndHandle remembered) {
    CWndManagerEx* windows = Windows(proc);
    if (!windows) return 0;
    if (CWndBase* open = windows->GetWnd(remembered); open && open->definitionId == kWindow) return remembered;
    CWndBase* window = windows->CreateWnd(kWindow, 0, 0, GetStageWindowUi().StageWndNotify());
    if (!window) return 0;
    const WndHandle handle = window->handle;
    for (int n = 0; n < kPresets; ++n) {
        const PresetPlace place = PlaceOf(n);
        CWndBase* button = windows->FindChild(handle, place.button);
        // A control the window already has is reused, and created only when absent, so none
        // appears twice.
        if (!button) button = windows->CreateWnd(place.button, handle, 0, nullptr);
        if (button) {
            // MoveTo takes the same coordinates as the window's own corner, so the offsets are
            // added to it.
            button->MoveTo(window->left + place.x, window->top + place.y);
            button->appdata = uint32_t(n);
        }
        CWndBase* label = windows->FindChild(handle, place.label);
        if (!label) label = windows->CreateWnd(place.label, handle, 0, nullptr);
        if (label) label->MoveTo(window->left + place.labelX, window->top + place.labelY);
    }
    if (!windows->FindChild(handle, kPresetMarker)) windows->CreateWnd(kPresetMarker, handle, 0, nullptr);
    return handle;
}

// Sends the marked preset, not the chosen skills. The row points into the constant table, so it
// does not depend on the window that is destroyed afterwards.
bool ConfirmPreset(CStageProc& proc) {
    CWndBase* window = OpenWindow(proc);
    CWndBase* marker = Child(proc, window, kPresetMarker);
    // The marker's value is window state: only an index of the table sends anything.
    const SkillRow* row = marker ? PresetRow(int(int32_t(marker->appdata))) : nullptr;
    if (!row) return false;
    SendCommand58(std::span<const int32_t, kSlots>(*row));
    Windows(proc)->DestroyWnd(window->handle);
    proc.Events().classSkillsWnd = 0;
    return true;
}

}  // namespace skill_set

// ---- the window's command members ----

void OnSkillClassSelect(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    // The selected tab of the clicked tab's group; a group longer than the five lists names none.
    if (wnd) skill_set::ShowClassSkills(proc, wnd->GetRadioIndex());
}

// The class line is renewed even when the skill was refused or no row is selected.
void OnSkillSlotAdd(CStageProc& proc, CWndBase*, uint32_t, uint32_t) {
    CWndBase* window = skill_set::OpenWindow(proc);
    auto* list = window ? dynamic_cast<CWndList*>(proc.wndManager_->FindChild(window->handle, skill_set::kSkillList)) : nullptr;
    const ListItem* row = list ? list->GetItem(list->GetSelIndex()) : nullptr;
    if (row) skill_set::AddSkill(proc, int32_t(row->appValue));
    skill_set::UpdateSkillClassText(proc);
}

void OnSkillSlotRemove(CStageProc& proc, CWndBase*, uint32_t, uint32_t) {
    CWndBase* window = skill_set::OpenWindow(proc);
    CWndBase* first = window ? proc.wndManager_->FindChild(window->handle, skill_set::kFirstSlot) : nullptr;
    const int slot = first ? first->GetRadioIndex() : -1;
    // The skill is passed by value, so the shift inside the removal cannot change what is being
    // removed. An empty slot passes 0, which is refused there.
    if (slot >= 0 && slot < skill_set::kSlots) skill_set::RemoveSkillFromList(proc, proc.Events().chosenSkills[size_t(slot)]);
    skill_set::UpdateSkillClassText(proc);
}

// Choosing a slot changes no skill; the redraw only renews the dimming.
void OnSkillSlotClick(CStageProc& proc, CWndBase*, uint32_t, uint32_t) { skill_set::UpdateSkillClassSlots(proc); }

void OnSkillPresetClick(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    CWndManagerEx* windows = proc.wndManager_;
    // The window is taken from the clicked button's parent, not from the remembered handle.
    if (wnd && windows) skill_set::ShowPreset(proc, windows->GetWnd(wnd->parentHandle), wnd);
}

void OnSkillPresetOpen(CStageProc& proc, CWndBase*, uint32_t, uint32_t) {
    CWndBase* window = skill_set::OpenWindow(proc);
    // Opening the confirmation sends nothing; the preset goes out only through
    // OnSkillPresetConfirm.
    if (window) proc.wndManager_->CreateWnd(skill_set::kConfirmWnd, window->handle, 0, GetStageWindowUi().StageWndNotify());
}

void OnSkillPresetConfirm(CStageProc& proc, CWndBase*, uint32_t, uint32_t) { skill_set::ConfirmPreset(proc); }

// ---- the window side's rows ----

WndHandle StageWindowUi::OpenClassSkillsWnd(WndHandle remembered) {
    return CurrentStageProc ? skill_set::OpenClassSkillsWnd(*CurrentStageProc, remembered) : 0;
}

void StageWindowUi::FillClassSkillsWnd(WndHandle window) {
    if (CurrentStageProc) skill_set::FillClassSkillsWnd(*CurrentStageProc, window);
}

void StageWindowUi::OnSkillPresetClick(WndHandle window, int iconId) {
    CStageProc* proc = CurrentStageProc;
    CWndManagerEx* windows = proc ? proc->wndManager_ : nullptr;
    // Takes a control id where the command member has the button itself; an id the window lacks
    // gives null, and ShowPreset then does nothing.
    if (CWndBase* wnd = windows ? windows->GetWnd(window) : nullptr)
        skill_set::ShowPreset(*proc, wnd, windows->FindChild(window, iconId));
}
