// The quiz window's row of the "game" library: the player's choice among the three answer
// buttons of WND_QUESTION.
#pragma once

#include "client/ui/lua/lua_bind.h"

struct lua_State;

// game.QTSelectAns(button): with WND_QUESTION open, the three answer buttons are enabled and
// hidden, the chosen one is disabled and shown, and the stage answers with the chosen button's
// user value. Returns the top; nothing when the button or WND_QUESTION is missing.
LuaPushed QuizSelectAnswer(lua_State* L, LuaNum button);
