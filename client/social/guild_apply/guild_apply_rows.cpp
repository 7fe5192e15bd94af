// The guild-application rows of "game". Each first applies the stage proc's rule: the
// application list lives only while the player has no guild, the review list only while the
// player has one; a row that finds the other state deletes its list and does nothing else.
#include "client/social/guild_apply/guild_apply_rows.h"

#include "client/social/stage/social_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {

bool InGuild(CStageProc& proc) { return !proc.ownGuildName.empty(); }

// The application list while the player has no guild (made when `make` and missing); null in a
// guild, where it is deleted.
CGuildApplyList* ApplyList(bool make) {
    SocialRecords* social = CurrentStageSocial();
    if (!social) return nullptr;
    if (InGuild(*CurrentStageProc)) {
        social->guildApplyList.reset();
        return nullptr;
    }
    if (!social->guildApplyList && make) social->guildApplyList = std::make_unique<CGuildApplyList>(CurrentStageProc);
    return social->guildApplyList.get();
}
CGuildApplyReviewList* ReviewList() {
    SocialRecords* social = CurrentStageSocial();
    if (!social) return nullptr;
    if (!InGuild(*CurrentStageProc)) {
        social->guildApplyReviewList.reset();
        return nullptr;
    }
    if (!social->guildApplyReviewList)
        social->guildApplyReviewList = std::make_unique<CGuildApplyReviewList>(CurrentStageProc);
    return social->guildApplyReviewList.get();
}
// The guild id a row's button carries (its value); 0 without the window.
uint32_t ButtonGuild(uint32_t handle) {
    CWndManager* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    CWndBase* button = windows ? windows->GetWnd(WndHandle(handle)) : nullptr;
    return button ? button->appdata : 0;
}

void SwitchPageRow() {
    if (CGuildApplyList* list = ApplyList(true)) list->Refresh();
}
void LookInfoRow(LuaNum handle) {
    if (CGuildApplyList* list = ApplyList(false)) list->LookInfo(ButtonGuild(handle));
}
void ApplyRequestRow(LuaNum handle) {
    if (CGuildApplyList* list = ApplyList(false)) list->Apply(ButtonGuild(handle));
}
void RefreshGuildRow() {
    if (CGuildApplyList* list = ApplyList(false)) list->RefreshPage();
}
void SearchGuildRow() {
    if (CGuildApplyList* list = ApplyList(false)) list->Search();
}
void ReviewDataRow() {
    if (CGuildApplyReviewList* list = ReviewList()) list->Show();
}
void ReviewReplyRow(LuaNum applicant, LuaNum answer) {
    if (CGuildApplyReviewList* list = ReviewList()) list->Reply(applicant, answer);
}

}  // namespace

void RegisterGuildApplyRows() {
    RegisterRowFunction("GuildApplyWndSwitchPage", LuaFn<&SwitchPageRow>);
    RegisterRowFunction("GuildApplyWndLookInfo", LuaFn<&LookInfoRow>);
    RegisterRowFunction("GuildApplyWndApplyRequest", LuaFn<&ApplyRequestRow>);
    RegisterRowFunction("GuildApplyWndRefreshGuild", LuaFn<&RefreshGuildRow>);
    RegisterRowFunction("GuildApplyWndSearchGuild", LuaFn<&SearchGuildRow>);
    RegisterRowFunction("WndSettingGuildApplyReviewData", LuaFn<&ReviewDataRow>);
    RegisterRowFunction("GuildApplyReviewReply", LuaFn<&ReviewReplyRow>);
}
