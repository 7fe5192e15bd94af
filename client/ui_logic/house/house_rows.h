// The house rows of the "game" library: the deed's requests (furnish the house, register its
// password), leaving and closing the house, saving the furniture, the furniture recycle, and the
// vote-note window (cast a note, list, select, page, visit the sender) and the ranking's visit.
// Each checks the state the stage's house area keeps, then runs the area's request. Also the
// editing of placed furniture, the house windows' rows and the house entry requests.
#pragma once
#include <string_view>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/drag_record.h"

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

// ---- editing the placed furniture (the piece picked on the house map, house_edit_state.h) ----
// game.updatehouseinfo: the house information window refilled.
void GameUpdateHouseInfo();
// game.movefurniture: the picked piece becomes the one moved (cursor mode 29); its cells freed.
void GameMoveFurniture();
// game.rotatefurniture: the picked piece turned by 64 (rotatable furniture: its own look at 0
// and 64, the alternative look at 128 and 192, mirrored at 64 and 128, flag 2 inverting the
// mirror) or mirrored (wall pieces by the wall side, others flipped); an area piece whose new
// footprint meets a blocked cell or leaves the map is turned back.
void GameRotateFurniture();
// game.hidefurniture: the picked piece moved to (0, 0). game.showallfurniture: every placed
// piece back at its stored position.
void GameHideFurniture();
void GameShowAllFurniture();
// game.recoverfurniture: the picked piece taken down. game.clearfurniture: as many placed pieces
// as the house storage has free slots taken down, the default room and floor put back for a room
// or floor taken; a full house storage clears nothing.
void GameRecoverFurniture();
void GameClearFurniture();
// game.getfurniturename: the picked piece's item name ("NULL" without an item record); the top
// when nothing is picked; nothing without the own character.
LuaPushed GameGetFurnitureName(lua_State* L);

// ---- the house windows' rows ----
// game.sethousepassword(edit): 0 when the edit's text has 4 to 10 characters, each an ASCII digit
// or letter, else 2353; nothing when the window is gone.
LuaPushed GameSetHousePassword(lua_State* L, LuaNum edit);
void GameInsertFurnitureType(LuaNum window);
void GameUpdateFurnitureList(LuaNum window);
// game.isfurnitureuse(slot control): its house-storage item (definition id - 26648) is placed.
bool GameIsFurnitureUse(LuaNum control);
bool GameAtSelfHouse(LuaNum window);
// game.gethousename(object), game.tryentryhouse(object), game.trypwenterhouse(object, password),
// game.tryshowhouseinfo(x): exact argument counts, else no result.
LuaPushed GameGetHouseName(lua_State* L);
LuaPushed GameTryEntryHouse(lua_State* L);
LuaPushed GameTryPwEnterHouse(lua_State* L);
LuaPushed GameTryShowHouseInfo(lua_State* L);
// The house pet and egg slots, and their most (10).
int GameGetHousePetValidNum();
int GameGetHouseMobGenValidNum();
int GameGetHousePetMaxNum();
// The furniture recycle window: a dragged bag item dropped on a slot; the slots emptied.
void GameDropFurnitureRecycle(LuaNum slotWindow, LuaRef<ScriptRefKind::DragRecord, DragRecord> record);
void GameClearFurnitureRecycle(LuaNum window);
// game.listtrypwenterhouse(house id, password): the house list's entry request.
void GameListTryPwEnterHouse(LuaNum houseId, std::string_view password);
// game.checkhouseoption(list, row): the row selected unless it is disabled, else unselected.
void GameCheckHouseOption(LuaNum list, LuaInt row);
// The house rankings' lists refilled.
void GameShowHitParadeHouseData();
void GameShowBillboardHouseData();
void GameShowHitParadeHouseScore();

// The house entry requests: 314 (a house's id and the proof of the password, an empty text for
// an empty password) and 321 from the house list (selector 255; a house id of 0 does nothing, an
// empty password shows text 2363). The typed password is wiped once the proof is made.
void SendHouseEntryPassword(uint32_t houseId, std::string_view password);
void SendListedHouseEntryPassword(uint32_t houseId, std::string_view password);
// The password rule of game.sethousepassword (true: allowed).
bool IsHousePasswordAllowed(std::string_view text);
