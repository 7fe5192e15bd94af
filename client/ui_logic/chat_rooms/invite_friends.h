// A conversation's invitation window: the friends that may still be invited into it.
#pragma once
#include "client/ui/lua/lua_bind.h"

// game.messageinvite(conversation window): window 2931 made under it, centred on it (its user
// value is the conversation's id); box 2942 checked; list 2938 filled anew with the on-line
// friends that are not members yet: those without a group first (inserted at the top, so in the
// reverse of the list's order), then every group as a heading (an emptied or all off-line one
// too) with such members as its child rows. A friend's row shows the name and keeps the friend's
// key as its value.
void OpenInviteFriendsWindow(LuaNum window);
