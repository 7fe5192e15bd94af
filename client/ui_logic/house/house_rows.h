// The house rows of the "game" library: the deed's requests (furnish the house, register its
// password), leaving and closing the house, saving the furniture, the furniture recycle, and the
// vote-note window (cast a note, list, select, page, visit the sender) and the ranking's visit.
// Each checks the state the stage's house area keeps, then runs the area's request.
#pragma once
#include <string_view>

#include "client/ui/lua/lua_bind.h"

// game.furnishhouse: unless the furniture is being edited.
void GameFurnishHouse();
// game.registryhouse(window, password): refused with text 2356 while furnishing or inside a
// house; the window's check flag hands the password to the script's UseHousePassword instead.
void GameRegistryHouse(LuaNum window, std::string_view password);
// game.closehouse: inside a house and not furnishing. game.leavehouse: always.
void GameCloseHouse();
void GameLeaveHouse();
// game.leavefurnish: only while furnishing.
void GameLeaveFurnish();
// game.savefurniture: refused with text 2373 when the placed pieces (a default room not counted)
// would not fit into the free house-storage slots.
void GameSaveFurniture();
// game.furniturerecycle(window): all five slots filled, else text 2546; the request, then the
// window closed and WND_FURNITURE_RECYCLE set to 0.
void GameFurnitureRecycle(LuaNum window);
// game.usefurniture(list, row): the row's bag slot; a room or base piece is used at once, any
// other piece waits for a click on the map (cursor mode 29 with the slot as the targeting slot).
void GameUseFurniture(LuaNum list, LuaInt row);
// The vote notes and the ranking's visit.
void GameTryCastVote(std::string_view text);
void GameUpdateVoteNoteList(LuaNum window);
void GameVoteNoteChangePage(LuaInt value, bool absolute);
void GameSelectVoteNoteList(LuaNum window);
void GameTryGoToSenderHouse(LuaNum window);
void GameGoToBillboardHouse();
