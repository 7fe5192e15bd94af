// The skill-change window and its rows.
#include "client/ui_logic/skills/skill_change_window.h"

#include "client/data/strings/msg_format.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/skills/life_skill_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"

namespace skill_change {
namespace {

constexpr int kFirstActiveButton = 27672, kPageGroup = 12194, kFirstPageButton = 12203;
constexpr life_skills::DetailControls kActiveDetails = {12185, 12187, 12184};
constexpr life_skills::DetailControls kPageDetails = {12200, 12202, 12199};
constexpr int kDefaultX = 523, kDefaultY = 129;

bool IsSpecialKind(int kind) { return kind >= 32 && kind <= 34; }

}  // namespace

constexpr int kCostItemText = 715, kNoCostItemText = 716;
constexpr int kItemNameSize = 128;

// The active row is filled before the page row because the slot it answers decides which page
// skills are offered. Without the window or an own character nothing is touched.
void FillChangeSkillsWnd(CStageProc& proc, OwnLiveNumbers& live, WndHandle handle, int selectedActive,
                         int selectedPage, int page) {
    CWndManagerEx* windows = proc.wndManager_;
    CWndBase* window = windows ? windows->GetWnd(handle) : nullptr;
    if (!window || !proc.OwnCharacter()) return;
    const life_skills::ActiveSkills skills = proc.Events().skills;
    // The last argument puts the kind on each button, but the answer is still a slot index, or -1
    // when the selected position holds no skill; that gives kind 0 below, which restricts nothing.
    const int chosen = life_skills::FillActiveButtons(proc, window, kFirstActiveButton, selectedActive, true);
    const int chosenKind = chosen >= 0 ? skills[size_t(chosen)].kind : 0;
    if (chosen >= 0) life_skills::ShowActiveDetails(proc, live, window, kActiveDetails, chosen);
    else life_skills::ClearDetails(proc, window, kActiveDetails);
    // Pages count from 1 and radio buttons from 0, so page 1 checks index 0.
    if (CWndBase* group = windows->FindChild(handle, kPageGroup)) group->SetRadioIndex(page - 1);
    const bool special = IsSpecialKind(chosenKind);
    life_skills::FillPageButtons(proc, window, kFirstPageButton, kPageDetails, selectedPage, page, [&](int kind) {
        // The limit works one way: an ordinary selected skill still lets kinds 32-34 through to
        // the test below.
        if (special && !IsSpecialKind(kind)) return false;
        const SkillDefine* record = datas::GetSkillData(kind);
        const int exclusive = record ? record->exclusive1 : 0;
        // A kind without a record, or whose record names no exclusive skill, is offered.
        if (exclusive == 0) return true;
        // The chosen slot is passed over because its skill is the one to be given up. If a page
        // skill names kind 7 as exclusive and slot 2 holds 7 in use, the page skill is offered
        // while slot 2 is chosen and left out while slot 4 is.
        for (int i = 0; i < life_skills::kActiveSkills; ++i)
            if (i != chosen && skills[size_t(i)].inUse && skills[size_t(i)].kind == exclusive) return false;
        return true;
    });
}

WndHandle OpenSkillChangeWnd(CStageProc& proc, WndHandle remembered) {
    CWndManagerEx* windows = proc.wndManager_;
    if (!windows || !proc.OwnCharacter()) return 0;
    CWndBase* window = windows->GetWnd(remembered);
    // A window found under the handle counts only with this definition; any other window is left
    // alone and a new one is created.
    if (!window || window->definitionId != kWindow)
        window = windows->CreateWnd(kWindow, 0, 0, GetStageWindowUi().StageWndNotify());
    if (!window) return 0;
    CLua& lua = GetLua();
    const int x = lua.GetGlobalInt("WND_SKILLS_CHANGE_X"), y = lua.GetGlobalInt("WND_SKILLS_CHANGE_Y");
    // One negative coordinate voids the pair: x 10 with y -1 replaces both globals by the
    // defaults, while 0 and 0 is a valid place.
    if (x >= 0 && y >= 0) {
        window->MoveTo(x, y);
    } else {
        lua.SetGlobalInt("WND_SKILLS_CHANGE_X", kDefaultX);
        lua.SetGlobalInt("WND_SKILLS_CHANGE_Y", kDefaultY);
    }
    RegisterLayoutWindow(window->handle, "WND_SKILLS_CHANGE");
    lua.SetGlobalInt("WND_SKILLS_CHANGE", int(window->handle));
    // Reset for a reused window too, matching the 0, 0 and page 1 that
    // StageWindowUi::FillChangeSkillsWnd fills with.
    lua.SetGlobalInt("WND_OLD_SKILLS_SELECT", 0);
    lua.SetGlobalInt("WND_NEW_SKILLS_SELECT", 0);
    lua.SetGlobalInt("WND_NEW_SKILLS_TYPE", 1);
    return window->handle;
}

void CloseSkillChangeWnd(CStageProc& proc) {
    GetStageWindowUi().DestroyWndByName("WND_SKILLS_CHANGE");
    // With both fields at 0 no old handle stays remembered, and SetChangeSkillCostItem shows the
    // text for no cost item.
    proc.Events().skillChangeWnd = 0;
    proc.Events().skillChangeValue = 0;
}

}  // namespace skill_change

void InitChangeSkills(LuaNum window, LuaInt selectedActive, LuaInt selectedPage, LuaInt page) {
    if (CStageProc* proc = CurrentStageProc)
        skill_change::FillChangeSkillsWnd(*proc, GetStageWindowUi().liveNumbers(), WndHandle(window.value),
                                          selectedActive, selectedPage, page);
}

void SetChangeSkillCostItem(LuaNum control) {
    CStageProc* proc = CurrentStageProc;
    CWndManagerEx* windows = proc ? proc->wndManager_ : nullptr;
    auto* field = windows ? dynamic_cast<CWndStatic*>(windows->GetWnd(WndHandle(control.value))) : nullptr;
    if (!field) return;
    const uint32_t item = proc->Events().skillChangeValue;
    if (item == 0) {
        field->SetText(MsgStringF(skill_change::kNoCostItemText).c_str());
        return;
    }
    char name[skill_change::kItemNameSize];
    datas::FormatItemName(int(item), name, sizeof(name), 1);
    field->SetText(MsgStringF(skill_change::kCostItemText, static_cast<const char*>(name)).c_str());
}

// ---- the window side's rows ----

WndHandle StageWindowUi::OpenSkillChangeWnd(WndHandle remembered) {
    return CurrentStageProc ? skill_change::OpenSkillChangeWnd(*CurrentStageProc, remembered) : 0;
}

void StageWindowUi::FillChangeSkillsWnd(WndHandle window) {
    // The window as event 10 leaves it: nothing selected yet, the first page.
    if (CurrentStageProc) skill_change::FillChangeSkillsWnd(*CurrentStageProc, liveNumbers_, window, 0, 0, 1);
}

void StageWindowUi::CloseSkillChangeWnd() {
    if (CurrentStageProc) skill_change::CloseSkillChangeWnd(*CurrentStageProc);
}
