// The quiz window's rows (quiz_rows.h) over the stage's quiz.
#include "client/ui_logic/events/quiz_rows.h"

#include "client/stage/net/request_index.h"
#include "client/stage/quiz/quiz_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {
// A guild option global in use: the number 1 (a missing global reads as 0).
uint8_t GuildOptionInUse(const char* global) { return uint8_t(GetLua().GetGlobalNumber(global) == 1); }
}  // namespace

void QuizJoin() {
    if (!CurrentStageProc) return;
    // Each flag is sent as 0 or 1; a global holding another number, such as 2, counts as not in
    // use.
    SendFixedRequest(kQuizJoinLayout, {GuildOptionInUse("GUILD_USE_BEATIFYITEM"), GuildOptionInUse("GUILD_USE_EXPBELL")});
    CurrentStageProc->Quiz().State().shift = 0;
}

// The counter is only tested here, not lowered, so a second call sends the request again while it
// is still above 0.
void QuizUseHeart() {
    if (CurrentStageProc && CurrentStageProc->Quiz().State().firstCounter > 0) SendFixedRequest(kQuizHeartLayout, {});
}

void QuizUseStar() {
    if (CurrentStageProc && CurrentStageProc->Quiz().State().secondCounter > 0) SendFixedRequest(kQuizStarLayout, {});
}

void QuizGotoMap() {
    if (!CurrentStageProc) return;
    SendFixedRequest(kQuizMapLayout, {});
    GetLua().CallFunction("DestroyGotoQtMapWnd");
}

void QuizHelp() {}

LuaPushed QuizSelectAnswer(lua_State* L, LuaNum button) {
    CWndManagerEx* windows = GetLuaWindowManager();
    const uint32_t quiz = GetLua().GetGlobalNumber("WND_QUESTION");
    if (!windows || !quiz || !windows->GetWnd(WndHandle(quiz))) return {};
    // Looked up before any button is touched, so a stale button handle leaves the three answers as
    // they were.
    CWndBase* chosen = windows->GetWnd(WndHandle(button.value));
    if (!chosen) return {};
    for (int i = 0; i < 3; ++i) {
        if (CWndBase* answer = windows->FindChild(WndHandle(quiz), quiz_ui::kFirstAnswerButton + i)) {
            answer->Enable(true);
            answer->Show(false);
        }
    }
    // Must follow the loop: the chosen button is normally one of the three, and the loop would
    // hide and enable it again.
    chosen->Enable(false);
    chosen->Show(true);
    // The answer comes from the button's user value, not from its position among the three. The
    // buttons change even when there is no stage to answer.
    if (CurrentStageProc) CurrentStageProc->AnswerQuizRandomly(int(chosen->appdata));
    LuaPushTop(L);
    return {1};
}
