// The quiz window's rows of the "game" library: joining the quiz, the heart and the star, the
// travel to the quiz map, the help button and the player's choice among the three answer
// buttons of WND_QUESTION.
#pragma once

#include "client/ui/lua/lua_bind.h"

struct lua_State;

// game.QTJoin: the join request with whether the Lua globals GUILD_USE_BEATIFYITEM and
// GUILD_USE_EXPBELL are 1 (a missing one is not); the stage's button shift starts again at 0.
void QuizJoin();
// game.UseHeart, game.UseStar: the request of the heart (the stage's first counter) or the star
// (its second), only while that counter is above 0.
void QuizUseHeart();
void QuizUseStar();
// game.gotoqtmap: the travel request, then Lua "DestroyGotoQtMapWnd".
void QuizGotoMap();
// game.QTHelp: nothing.
void QuizHelp();

// game.QTSelectAns(button): with WND_QUESTION open, the three answer buttons are enabled and
// hidden, the chosen one is disabled and shown, and the stage answers with the chosen button's
// user value. Returns the top; nothing when the button or WND_QUESTION is missing.
LuaPushed QuizSelectAnswer(lua_State* L, LuaNum button);
