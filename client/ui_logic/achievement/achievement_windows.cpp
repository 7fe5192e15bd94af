// The achievement page of the achievement window (achievement_windows.h).
#include "client/ui_logic/achievement/achievement_windows.h"

#include <memory>

#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite.h"
#include "engine/util/format_checked.h"

namespace achievement_windows {
namespace {

// Rule types of an achievement record: for the first, rule_param lists the ids of other
// achievements; for the second, rule_param[0] is a quest id.
constexpr int kGroupKind = 12, kQuestKind = 19;
constexpr int kSubAchievements = 9;
constexpr int kLastAchievementId = 6000;

// Both the window handle and the control id come from Lua globals, so the caller passes the name
// of a global. A missing stage, a closed window or an id of 0 gives null, and the callers then
// skip that control.
CWndBase* AchievementControl(const char* controlGlobal) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CLua& lua = GetLua();
    const uint32_t window = lua.GetGlobalNumber("WND_ACHIMNT");
    if (!windows || !window || !windows->GetWnd(WndHandle(window))) return nullptr;
    const uint32_t id = lua.GetGlobalNumber(controlGlobal);
    return id ? windows->FindChild(WndHandle(window), int(id)) : nullptr;
}

// The cast drops controls that hold no text, and a null text clears the label.
void SetText(const char* controlGlobal, const char* text) {
    if (auto* label = dynamic_cast<CWndStatic*>(AchievementControl(controlGlobal))) label->SetText(text ? text : "");
}

CPlayerData* OwnPlayerData() {
    CSprite* own = CurrentStageProc ? CurrentStageProc->OwnCharacter() : nullptr;
    CCharObject* ch = own ? own->AsCharObject() : nullptr;
    return ch ? ch->PlayerData() : nullptr;
}

// The text of a condition row: a quest's name for a quest condition, else the record's name;
// null when a quest condition's quest has no record.
const char* ConditionText(const AchievementDefine& record) {
    // A missing name still gives an empty row, while null makes FillConditions leave the row out.
    if (record.rule_type != kQuestKind) return record.name ? record.name : "";
    const QuestDefine* quest = datas::GetQuestData(record.rule_param[0]);
    return quest ? (quest->name ? quest->name : "") : nullptr;
}

void FillConditions(CWndList& list, const AchievementDefine& group, const CPlayerData* own) {
    // The first 0 ends the list, so parameters 101, 102, 0, 104 give two conditions and 104 is not
    // looked at.
    for (int k = 0; k < kSubAchievements && group.rule_param[k] != 0; ++k) {
        const int id = group.rule_param[k];
        const AchievementDefine* sub = datas::GetAchievementData(id);
        // Conditions without a record or not marked visible are skipped, so the row number can lag
        // behind k; the row data is therefore set on the last row, not on row k.
        if (!sub || sub->visible <= 0) continue;
        const char* text = ConditionText(*sub);
        if (!text || !list.AppendItem(kListItemText, ListValue(text), 0)) continue;
        // With no player data the condition counts as not reached.
        auto row = std::make_unique<AchCondRow>(AchCondRow{uint8_t(own && own->TestFlag(id)), id});
        // Ownership passes to the list only when it accepts the data; on a refusal the unique_ptr
        // still holds the row and frees it.
        if (list.SetItemData(list.GetItemCount() - 1, row.get())) row.release();
    }
}

template <class List>
List* ListOfHandle(uint32_t handle) {
    CWndManagerEx* windows = GetLuaWindowManager();
    return windows ? dynamic_cast<List*>(windows->GetWnd(WndHandle(handle))) : nullptr;
}

// The value rides on the row itself, so the type index can be read back without comparing texts.
void AddValueRow(CWndList& list, const char* text, int value) {
    if (!list.AppendItem(kListItemText, ListValue(text ? text : ""), 0)) return;
    if (ListItem* row = list.GetItem(list.GetItemCount() - 1)) row->appValue = uint32_t(value);
}

}  // namespace

// Adds up the points anew on each call by testing the flags of ids 1 to 6000, both ends included.
// Flags set for ids 5 and 9 worth 10 and 20 points give 30; a set flag without a record adds
// nothing, and without player data the sum is 0.
int64_t AchievementPoints() {
    const CPlayerData* own = OwnPlayerData();
    if (!own) return 0;
    int64_t points = 0;
    for (int id = 1; id <= kLastAchievementId; ++id)
        if (own->TestFlag(id))
            if (const AchievementDefine* record = datas::GetAchievementData(id)) points += record->ach_points;
    return points;
}

// Refreshes the whole page for the main and sub type held in the Lua globals. The list is filled
// before the tip is updated, because the tip is drawn from the list's selected row.
void UpdateAchievementWnd() {
    CLua& lua = GetLua();
    const int mainType = lua.GetGlobalInt("ACHIEVEMENT_SELECTED_MAIN_TYPE");
    const int subType = lua.GetGlobalInt("ACHIEVEMENT_SELECTED_SUB_TYPE");
    SetText("ACHIEVEMENT_MAIN_RES_ID", datas::GetAchievementMainType(mainType));
    SetText("ACHIEVEMENT_SUB_RES_ID", datas::GetAchievementTypeText(mainType, subType));
    SetText("ACHIEVEMENT_POINTS_RES_ID", FormatCheckedString("%lld", static_cast<long long>(AchievementPoints())).c_str());
    if (auto* list = dynamic_cast<CWndAchList*>(AchievementControl("WND_ACH_LIST"))) list->Fill(mainType, subType);
    UpdateAchievementTip();
}

// Text and conditions are cleared first, so an early return for no selection or an unknown id
// leaves an empty tip and not the previous one's.
void UpdateAchievementTip() {
    SetText("ACHIEVEMENT_TIP_RES_ID", "");
    auto* conditions = dynamic_cast<CWndList*>(AchievementControl("ACHIEVEMENT_CONDLIST_RES_ID"));
    if (conditions) conditions->Clear();
    auto* list = dynamic_cast<CWndAchList*>(AchievementControl("WND_ACH_LIST"));
    // The cast is unchecked: it relies on the rows of this list carrying AchRow as their item
    // data.
    auto* row = list ? static_cast<AchRow*>(GetSelItemData(*list)) : nullptr;
    const AchievementDefine* record = row ? datas::GetAchievementData(row->achievementId) : nullptr;
    if (!record) return;
    SetText("ACHIEVEMENT_TIP_RES_ID", record->description);
    CPlayerData* own = OwnPlayerData();
    // Showing the tip counts as having seen the achievement. The mark is cleared in the player
    // data and in the row, so the two stay in step without refilling the list.
    if (own) own->SetAchievementNewMark(row->achievementId, 0);
    row->isNew = 0;
    // Other rule types leave the condition list empty, as cleared above.
    if (record->rule_type == kGroupKind && conditions) FillConditions(*conditions, *record, own);
}

// Without a stage the page, its Lua globals included, is left alone.
void UpdateAchievementWndRow() {
    if (CurrentStageProc) UpdateAchievementWnd();
}

void UpdateAchievementTipRow() {
    if (CurrentStageProc) UpdateAchievementTip();
}

// Appends one row per main type with its index from 0 as the value. The list is not cleared here,
// so a second call on the same list adds the rows again.
void MainTypePopListRow(LuaNum list) {
    auto* target = ListOfHandle<CWndList>(list);
    if (!target) return;
    for (int i = 0; i < datas::GetAchievementMainTypeCount(); ++i) AddValueRow(*target, datas::GetAchievementMainType(i), i);
}

// The values count from 0 within the given main type, so a sub type's value means something only
// together with that main type.
void SubTypePopListRow(LuaNum list, LuaInt mainType) {
    auto* target = ListOfHandle<CWndList>(list);
    if (!target) return;
    for (int i = 0; i < datas::GetAchievementSubTypeCount(mainType); ++i)
        AddValueRow(*target, datas::GetAchievementTypeText(mainType, i), i);
}

}  // namespace achievement_windows
