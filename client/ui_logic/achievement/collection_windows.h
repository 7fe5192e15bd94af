// The collection window's award page and the collection type lists, and the crown and collection
// rows of the "game" library that send requests. Controls are found in the window of the Lua
// global WND_CLTN by the control id that their own Lua global holds; without the window or the
// control nothing happens.
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"

namespace collection_windows {

// The text of every collection type together.
constexpr int kAllTypesText = 2991;

// WNDID_CLTN_AWD_SHOW_TYPE shows the type's name (text 2991 for a type outside 0..8); controls
// WNDID_CLTN_TYPE_SCORE + i (i = 0..7) the type scores and WNDID_CLTN_TOTAL_SCORE the total;
// list WNDID_CLTN_AWDLIST is made anew: a type outside 0..8 lists every award 1..2000 with a
// record and a needed score above 0, another type its awards in the type's order; each row
// {reached (the score of the award's type, the total for type 8, is at least the needed score),
// the type's name text, award id}; row 0 selected.
void UpdateCollectionAwardList(int type);
// The list: rows with the names of types 0..8 (their value the type), then text 2991 (value -1).
void FillCollectionTypeList(uint32_t list);

// The collection book's page window: the list WNDID_CLTN_BKLIST is given the page (main page
// CLTN_MainPage, sub page CLTN_SubPage) and refilled with five rows, keys 1 to 5 on main page 7
// and 0 to 4 otherwise, each {key, the five slot values of that key, the change of each slot,
// the main page}; the change is 0 except in the slot of the item about to be handed in, where it
// is its value less the slot's (on main page 7 its value); row 0 selected.
// WNDID_CLTN_P1_TYPE_SCORE shows the main page's type score, WNDID_CLTN_P1_TOTAL the total;
// control 28275 is shown when the main page is not 7 and the page has no fifth slot.
void UpdateCollectionWnd();

// game.opencollectionbook: net command 50 (0) once the book has come from the server.
void OpenCollectionBookRow();
// game.changecltnpage: the page window refilled.
void ChangeCollectionPageRow();
// game.updatecltnawdwnd(type), game.cltnpoplist(list) (answers the top), game.buycltnslot(a, b)
// (net command 52 with a and b).
void UpdateCollectionAwardRow(LuaInt type);
LuaTop CollectionTypePopListRow(LuaNum list);
void BuyCollectionSlotRow(LuaNum a, LuaNum b);
// game.equipcrown(on): on = 1 wears the crown selected in WND_CROWN_LIST of WND_ACHIMNT when the
// own character owns it and does not wear it yet; another value takes off a worn crown (net
// command 49 with the crown id, or 0).
void EquipCrownRow(LuaInt on);

}  // namespace collection_windows
