// The character window and the life-skill rows.
#include "client/ui_logic/character/char_window.h"

#include <array>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/character/live_numbers.h"
#include "client/ui_logic/skills/life_skill_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/net_object.h"

namespace char_window {
namespace {

using Of = OwnLiveNumbers::Of;
// Fills the character window from the own character and ties its changing numbers to live tokens.
// InitCharInfoWnd sets the whole window and ends in UpdateSkillWnds, which lays out the life-skill
// rows and then refreshes the skill panels that are visible. The small helpers look their control
// up at each call and skip one that is absent or of another type, so the rest is still filled. The
// StageWindowUi methods at the end forward to the functions here or in life_skills, and do nothing
// without a stage proc.
constexpr int kClassTexts = 1030, kRankTexts = 1699;
constexpr uint32_t kSideFlag = 0x80000000u;

CWndBase* CharWnd(CStageProc& proc) { return maps::WindowOfGlobal(proc.wndManager_, "WND_CHAR_INFO"); }
CWndBase* CharControl(CStageProc& proc, int id) { return maps::ChildOf(proc.wndManager_, CharWnd(proc), id); }
void SetCharText(CStageProc& proc, int id, const char* text) {
    if (auto* field = dynamic_cast<CWndStatic*>(CharControl(proc, id))) field->SetText(text);
}
void BindCharNumber(CStageProc& proc, int id, uint32_t token) {
    if (auto* field = dynamic_cast<CWndStatic*>(CharControl(proc, id))) field->BindNumber(token, kWndTextSigned);
}
// A bar whose range runs from 0 to one live value and whose position follows another.
void BindCharBar(CStageProc& proc, OwnLiveNumbers& live, int id, Of maximum, Of position, int index = 0) {
    auto* bar = dynamic_cast<CWndProgress*>(CharControl(proc, id));
    if (!bar) return;
    // BindRange takes tokens, not values, so the fixed lower end needs a live number of its own,
    // Of::Zero. It keeps index 0 whatever the bar's index is, because Token refuses other indexes
    // for single values.
    bar->BindRange(live.Token(Of::Zero), live.Token(maximum, index));
    bar->BindPos(live.Token(position, index));
}

}  // namespace

void InitCharInfoWnd(CStageProc& proc, OwnLiveNumbers& live) {
    auto* own = dynamic_cast<CCharObject*>(proc.OwnCharacter());
    if (!own || !CharWnd(proc)) return;
    if (auto* net = dynamic_cast<CNetObject*>(proc.OwnCharacter())) {
        SetCharText(proc, kName, net->name);
        // The own head: the own class's logo, else the head of the own sex and the face picture.
        if (CWndBase* head = CharControl(proc, kHead))
            proc.SetPartnerHead(head->handle, uint32_t(net->serverId), net->name, int(own->sex), 0, -1);
    }
    proc.Attributes().ShowOwnLevel();
    // The three experience numbers are issued as wide records, so they go to the 64-bit binds; the
    // other bars use 32-bit ones.
    if (auto* bar = dynamic_cast<CWndProgress*>(CharControl(proc, kExperienceBar))) {
        bar->BindRange64(live.Token(Of::ExperienceLow), live.Token(Of::ExperienceHigh));
        bar->BindPos64(live.Token(Of::Experience));
    }
    BindCharBar(proc, live, kHpBar, Of::MaxHp, Of::Hp);
    if (own->attrCode3 != 0) {
        BindCharBar(proc, live, kMpBar, Of::MaxMp, Of::Mp);
    } else if (auto* bar = dynamic_cast<CWndProgress*>(CharControl(proc, kMpBar))) {
        // With attrCode3 at 0 the bar follows no live value: the binds get token 0, which names no
        // record, and range and position are then set to fixed zeros. This matters when the window
        // is filled again after the bar was bound.
        bar->BindRange(0, 0);
        bar->BindPos(0);
        bar->SetRange(0, 0);
        bar->SetPos(0);
    }
    BindCharBar(proc, live, kStaminaBar, Of::StaminaMax, Of::Stamina);
    // Titles are kept by object handle; without an entry the control keeps the text it has.
    if (auto title = GetStageWindowUi().titles.find(own->handle); title != GetStageWindowUi().titles.end())
        SetCharText(proc, kTitle, title->second.c_str());
    UpdateLifeSkillTitle(proc);
    // The top bit of side is not part of the text number: side 0x80000002 gives 1030 + 2 = text
    // 1032.
    SetCharText(proc, kClassLine, GetMsgString(kClassTexts + int64_t(own->side & ~kSideFlag)));
    BindCharNumber(proc, kRankValue, live.Token(Of::Rank));
    if (auto* bar = dynamic_cast<CWndProgress*>(CharControl(proc, kRankBar))) {
        bar->BindRangeUnsigned(live.Token(Of::RankLow), live.Token(Of::RankHigh));
        bar->BindPosUnsigned(live.Token(Of::RankPoints));
    }
    // The text is picked once, from attribute 51 as it is now (3 gives text 1702), while the rank
    // value above is bound live. A later rank change reaches the name only when it is set again.
    SetCharText(proc, kRankName, GetMsgString(kRankTexts + int64_t(proc.Attributes().ownMirror.attribute51)));
    for (int k = 0; k < OwnMirror::kStatPositions; ++k) BindCharNumber(proc, kFirstStat + k, live.Token(Of::Stat, k));
    UpdateSkillWnds(proc, live);
}

void UpdateLifeSkillTitle(CStageProc& proc) {
    if (!CharWnd(proc)) return;
    std::array<int32_t, life_skills::kActiveSkills> ids{};
    const auto& skills = proc.Events().skills;
    // In a skill entry, kind is the key of the skill and id acts as its level. A slot that is
    // unused or has no level goes in as 0, so every slot keeps its position in the array.
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = skills[i].inUse && skills[i].id > 0 ? skills[i].kind : 0;
    SetCharText(proc, kLifeSkillTitle, datas::GetClassValueBySkills(0, ids.data()));
}

void UpdateSkillWnds(CStageProc& proc, OwnLiveNumbers& live) {
    const life_skills::ActiveSkills skills = proc.Events().skills;
    if (CharWnd(proc))
        for (int i = 0; i < life_skills::kActiveSkills; ++i) {
            // i is the skill's slot and b the display row it lands on. Controls are chosen by b,
            // live tokens by i; mixing them would show one skill's numbers under another's name.
            const int b = i + life_skills::GetSkillSlotShift(skills, i);
            if (b < 0 || b >= life_skills::kActiveSkills) continue;  // no row there
            // Low rows have name and value in pairs and the progress bars in a separate range: row
            // 2 uses 322, 323 and 332. High rows have all three together, and b is not rebased to
            // 0: row 6 uses 27663, 27664 and 27665.
            const int name = b < kLowRows ? kLowName + 2 * b : kHighName + 3 * b;
            const int value = name + 1;
            const int progress = b < kLowRows ? kLowProgress + b : kHighName + 2 + 3 * b;
            const OwnSkillEntry& e = skills[size_t(i)];
            const bool present = e.inUse && e.kind != 0;
            // The mark goes away only for a present skill above level 5: level 5 still shows it,
            // level 6 hides it, and an empty slot shows it too.
            if (b >= kLowRows)
                if (CWndBase* mark = CharControl(proc, kHighMark + b)) mark->Show(!(present && e.id > kMarkAboveLevel));
            const bool shown = present && e.id >= 1 && e.id <= kHighestShownLevel;
            // All three controls are shown or hidden together before the early continue, so a row
            // whose skill has gone does not stay on screen. Levels outside 1..9 count as not
            // shown.
            for (int id : {name, value, progress})
                if (CWndBase* control = CharControl(proc, id)) control->Show(shown);
            if (!shown) continue;
            if (const SkillDefine* skill = datas::GetSkillData(e.kind)) SetCharText(proc, name, skill->name ? skill->name : "");
            BindCharNumber(proc, value, live.Token(Of::SkillLevel, i));
            if (auto* bar = dynamic_cast<CWndProgress*>(CharControl(proc, progress))) {
                bar->BindRangeUnsigned(live.Token(Of::Zero), live.Token(Of::SkillProgressMax, i));
                bar->BindPosUnsigned(live.Token(Of::SkillProgress, i));
            }
        }
    // This part runs without the character window as well, since the check above guards only the
    // rows. Hidden panels are passed over.
    CWndBase* skillsWnd = maps::WindowOfGlobal(proc.wndManager_, "WND_SKILLS");
    CWndBase* active = maps::ChildOf(proc.wndManager_, skillsWnd, life_skills::kActivePanel);
    if (active && active->visible)
        life_skills::FillSkillsWnd(proc, live, active->handle, GetLua().GetGlobalInt("WND_SKILLS_SELECT"));
    CWndBase* own = maps::ChildOf(proc.wndManager_, skillsWnd, life_skills::kOwnPanel);
    if (own && own->visible)
        life_skills::FillOwnSkillsWnd(proc, own->handle, GetLua().GetGlobalInt("WND_SKILLS_SELECT"),
                                      GetLua().GetGlobalInt("WND_SKILLS_TYPE"));
}

}  // namespace char_window

// ---- the window side's rows ----

void StageWindowUi::InitCharInfoWnd() {
    if (CurrentStageProc) char_window::InitCharInfoWnd(*CurrentStageProc, liveNumbers_);
}

void StageWindowUi::UpdateLifeSkillTitle() {
    if (CurrentStageProc) char_window::UpdateLifeSkillTitle(*CurrentStageProc);
}

void StageWindowUi::UpdateSkillWnds() {
    if (CurrentStageProc) char_window::UpdateSkillWnds(*CurrentStageProc, liveNumbers_);
}

void StageWindowUi::UpdateSkillList(int activePanel) {
    if (CurrentStageProc) life_skills::UpdateSkillList(*CurrentStageProc, activePanel);
}
