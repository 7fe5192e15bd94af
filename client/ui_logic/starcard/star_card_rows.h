// The star-card windows' rows of "game": the card areas and the move codes as data, the drag and
// the drop between the areas (request 351), the exchange (request 352), picking a card, the
// bingo and coin confirmations, and the rows that hand a window to the star-card module. The
// module is reached through UiStarCards, which its owner registers (UiStarCardServices); every
// row that needs it returns the top without it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/ui/wnd/wnd_manager.h"

struct lua_State;

// The star-card module as the rows use it.
class UiStarCards {
public:
    virtual ~UiStarCards() = default;
    virtual uint32_t StarPower() const = 0;
    // The card (0: none) at an index of an area: 1 the temporary slots, 2 the saved cards, 3 the
    // equipped cards, 4 the level-up card.
    virtual int32_t CardAt(int area, int index) const = 0;
    virtual int CardIcon(int32_t card) const = 0;
    // The module's count for a pick kind (0 or less: no card to pick).
    virtual int32_t PickCount(int kind) const = 0;
    // A bingo waiting to be cashed; the coin state (1: a coin may be used).
    virtual bool BingoPending() const = 0;
    virtual int CoinState() const = 0;
    virtual void ShowTempSlot(WndHandle wnd) = 0;
    virtual void ShowMainCard(WndHandle wnd) = 0;
    virtual void AutoTakeCards() = 0;
    // The exchange view of a group, then its first page.
    virtual void ShowExchange(WndHandle wnd, int group) = 0;
    virtual int ChangeExchangePage(WndHandle wnd, int group, int page, int action) = 0;
    // What the pending exchange gives back and makes.
    virtual std::string ExchangeSummary() const = 0;
    // The tooltip texts: the card at an index of an area (1 temporary, 2 saved, 3 equipped; ""
    // for an empty place), a card by its id, and the level-up card now and at its next level.
    virtual std::string PlaceText(int area, int index) const { return {}; }
    virtual std::string CardText(int32_t card) const { return {}; }
    virtual std::string LevelUpText() const { return {}; }
};

class UiStarCardServices {
public:
    virtual ~UiStarCardServices() = default;
    // The module; null while the stage has none.
    virtual UiStarCards* StarCards() = 0;
};

namespace star_card_rows {

// A control of the star-card windows as a card place: its area (1 to 4) and the card's index in
// the area (from 1); none for any other control.
struct CardPlace {
    int area = 0;
    int index = 0;
};
std::optional<CardPlace> CardPlaceOf(uint32_t controlId);
// The move code of (source area, target area), 0 for a pair that moves nothing.
int MoveCode(int sourceArea, int targetArea);
inline constexpr int kMoveCodes = 11;

// Requests 351 {code, source index, target index} and 352 {a, b}.
void SendCardMove(uint32_t code, uint32_t sourceIndex, uint32_t targetIndex);
void SendCardExchange(uint32_t a, uint32_t b);

// The longest exchange summary a confirmation shows, in bytes.
inline constexpr size_t kExchangeSummaryBytes = 512;

using StarDragSlot = LuaRef<ScriptRefKind::DragState, CWndManagerEx::DragState>;

LuaPushed GetStarPower(lua_State* L);
LuaPushed ShowTempSlot(lua_State* L, LuaNum handle);
// game.starDragItem(handle, control id, -, drag slot): the drag record {handle, -1, -1, control
// id, control id}; the card's icon on the cursor, or no drag shape without a card.
LuaPushed StarDragItem(lua_State* L, LuaNum handle, LuaNum controlId, LuaUnread, StarDragSlot slot);
// game.starDropItem(-, target control id): the move from the drag record's source control (its
// last word) to the target, when the pair has a code.
LuaTop StarDropItem(LuaUnread, LuaNum target);
LuaTop SendStarSlotChange(LuaNum code, LuaNum a, LuaNum b);
LuaPushed ShowMainStarCard(lua_State* L, LuaNum handle);
LuaPushed PickACard(lua_State* L, LuaInt kind);
LuaPushed AutoGetStarCard(lua_State* L);
LuaPushed ShowExchange(lua_State* L, LuaNum handle, LuaInt group);
LuaTop SendExchange(LuaInt a, LuaInt b);
LuaPushed ShowConfirmExchange(lua_State* L, LuaNum handle);
// game.changeSCExchangeSubPage and game.sendExchangeConfirm (handle, group, page, action).
LuaPushed ChangeExchangeSubPage(lua_State* L, LuaNum handle, LuaInt group, LuaInt page, LuaInt action);
LuaTop ShowConfirmBingo(LuaNum handle);
LuaTop ShowConfirmCoin(LuaNum handle);
LuaPushed ShowBingoCoin(lua_State* L);
LuaPushed ShowBestCoin(lua_State* L);

}  // namespace star_card_rows
