// The quiz window's row (quiz_rows.h) over the stage's quiz.
#include "client/ui_logic/events/quiz_rows.h"

#include "client/stage/quiz/quiz_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"

LuaPushed QuizSelectAnswer(lua_State* L, LuaNum button) {
    CWndManagerEx* windows = GetLuaWindowManager();
    const uint32_t quiz = GetLua().GetGlobalNumber("WND_QUESTION");
    if (!windows || !quiz || !windows->GetWnd(WndHandle(quiz))) return {};
    CWndBase* chosen = windows->GetWnd(WndHandle(button.value));
    if (!chosen) return {};
    for (int i = 0; i < 3; ++i) {
        if (CWndBase* answer = windows->FindChild(WndHandle(quiz), quiz_ui::kFirstAnswerButton + i)) {
            answer->Enable(true);
            answer->Show(false);
        }
    }
    chosen->Enable(false);
    chosen->Show(true);
    if (CurrentStageProc) CurrentStageProc->AnswerQuizRandomly(int(chosen->appdata));
    LuaPushTop(L);
    return {1};
}
