// The star-card windows' rows of "game" (star_card_rows.h).
#include "client/ui_logic/starcard/star_card_rows.h"

#include <array>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/lua/item_drag.h"
#include "client/ui_logic/mall/mall_window.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/util/client_utils.h"

namespace star_card_rows {
namespace {

// The card areas by control id: the first control, the count of cards (index = id - first + 1).
struct CardArea {
    int area;
    uint32_t firstControl;
    int cards;
};
// The four ranges don't overlap, so the order of the rows doesn't matter. A row covers its first
// control and the ones right after it: area 1 runs from 50251 to 50270, area 3 from 50021 to
// 50028.
constexpr std::array<CardArea, 4> kCardAreas = {{
    {1, 50251, 20},  // the temporary slots
    {2, 50101, 10},  // the saved cards
    {3, 50021, 8},   // the equipped cards
    {4, 50071, 1},   // the level-up card
}};

// The move codes: a card goes from the source area to the target area.
struct MoveRow {
    int sourceArea, targetArea, code;
};
// Source, target, code. Moves inside areas 1, 2 and 3 have codes of their own (9 to 11), while
// pairs such as 1 to 3 or 4 to 1 are absent and so move nothing. The array's size comes from the
// header: a new row needs kMoveCodes raised with it.
constexpr std::array<MoveRow, kMoveCodes> kMoveRows = {{
    {1, 2, 1}, {2, 1, 2}, {2, 3, 3}, {2, 4, 4}, {3, 4, 5}, {3, 2, 6},
    {4, 3, 7}, {4, 2, 8}, {1, 1, 9}, {2, 2, 10}, {3, 3, 11},
}};

// Pick a card: the generic command and its two values.
constexpr int kPickCommand = 70;
constexpr uint32_t kPickWhenEmpty = 1, kPickKindFour = 4;

// The confirmations: their text controls, texts and the bag's slots they look through.
constexpr int kExchangeSummaryControl = 50067;
constexpr int kBingoConfirmControl = 50381, kCoinConfirmControl = 50391;
constexpr int kConfirmText = 3618, kConfirmArgumentText = 3620;
constexpr int kNoTicketText = 3617, kBingoPendingText = 3622, kNoCoinText = 3604;
constexpr int kBingoTicketKind = 79, kCoinTicketKind = 78;
constexpr int kFirstBagSlot = 20, kLastBagSlot = 169;
constexpr int kSystemLine = 7;

// Null when there is no stage, when no service is registered or when the service has no module. A
// result that isn't null therefore also proves CurrentStageProc is set, which the callers of
// BagHoldsKind rely on.
UiStarCards* StarCards() {
    UiStarCardServices* services = GetUiService<UiStarCardServices>();
    return CurrentStageProc && services ? services->StarCards() : nullptr;
}

LuaPushed Top(lua_State* L) {
    LuaPushTop(L);
    return {1};
}

// Null for a missing window manager, a missing control, or a control that is no CWndStatic, so
// callers must test the result.
CWndStatic* TextControl(WndHandle wnd, int defId) {
    CWndManagerEx* windows = GetLuaWindowManager();
    return windows ? dynamic_cast<CWndStatic*>(windows->FindChild(wnd, defId)) : nullptr;
}

void ShowConfirmText(WndHandle wnd, int control) {
    if (CWndStatic* text = TextControl(wnd, control)) {
        // The argument text goes into the format of text 3618; a missing one becomes an empty
        // string because a null must not reach the formatter.
        const char* argument = GetMsgString(kConfirmArgumentText);
        text->SetText(MsgStringF(kConfirmText, argument ? argument : "").c_str());
    }
}

void SystemText(int textId) {
    const char* text = GetMsgString(textId);
    CStageProc::AddSystemMessage(text ? text : "", kSystemLine);
}

// Whether the own bag's slots 20 to 169 hold an item of the kind.
bool BagHoldsKind(int kind) {
    // Both end slots are included. CurrentStageProc is used without a test here, so call this only
    // once StarCards() has returned a module.
    for (int slot = kFirstBagSlot; slot <= kLastBagSlot; ++slot)
        if (const CItem* item = CurrentStageProc->ownItems.GetAt(slot); item && item->ItemType() == kind) return true;
    return false;
}

void CallLua(const char* function) { GetLua().CallFunction(function); }

}  // namespace

std::optional<CardPlace> CardPlaceOf(uint32_t controlId) {
    // The lower bound is tested before the subtraction, so the unsigned difference can't wrap.
    // Control 50103 gives area 2 and index 50103 - 50101 + 1 = 3.
    for (const CardArea& a : kCardAreas)
        if (controlId >= a.firstControl && controlId < a.firstControl + uint32_t(a.cards))
            return CardPlace{a.area, int(controlId - a.firstControl) + 1};
    return std::nullopt;
}

int MoveCode(int sourceArea, int targetArea) {
    for (const MoveRow& row : kMoveRows)
        if (row.sourceArea == sourceArea && row.targetArea == targetArea) return row.code;
    // 0 can stand for "no move" because the codes in the table start at 1.
    return 0;
}

void SendCardMove(uint32_t code, uint32_t sourceIndex, uint32_t targetIndex) {
    SendFixedRequest(kStarCardMoveLayout, {code, sourceIndex, targetIndex});
}

void SendCardExchange(uint32_t a, uint32_t b) { SendFixedRequest(kStarCardExchangeLayout, {a, b}); }

LuaPushed GetStarPower(lua_State* L) {
    const UiStarCards* cards = StarCards();
    if (!cards) return Top(L);
    lua_pushnumber(L, cards->StarPower());
    return {1};
}

LuaPushed ShowTempSlot(lua_State* L, LuaNum handle) {
    if (UiStarCards* cards = StarCards()) {
        cards->ShowTempSlot(WndHandle(handle.value));
        mall_window::RefreshStarCardMoney();
    }
    return Top(L);
}

LuaPushed StarDragItem(lua_State* L, LuaNum handle, LuaNum controlId, LuaUnread, StarDragSlot slot) {
    const UiStarCards* cards = StarCards();
    if (!cards) return Top(L);
    // The control id goes in as the record's last word, which StarDropItem later reads as the
    // source of the move. The record is written before the card is looked up, so an empty place or
    // a foreign control fills it too.
    if (slot) GetStageWindowUi().StartDrag(*slot.object, {handle.value, 0xFFFFFFFFu, 0xFFFFFFFFu, controlId.value, controlId.value});
    const std::optional<CardPlace> place = CardPlaceOf(controlId.value);
    // A control outside the four areas is asked for as area 0, index 0, a place no real card
    // control maps to.
    const int32_t card = cards->CardAt(place ? place->area : 0, place ? place->index : 0);
    if (card) BeginItemDrag(cards->CardIcon(card));
    else SetCursorDragShape(nullptr);
    return {};
}

// Needs the stage but not the star-card module. A drag from 50105 dropped on 50022 goes from area
// 2, index 5 to area 3, index 2; that pair has code 3, so the request carries {3, 5, 2}.
LuaTop StarDropItem(LuaUnread, LuaNum target) {
    if (!CurrentStageProc) return {};
    // The source is the record's last word, which any script may have written (game.putdragdata):
    // only a control of the four areas moves a card.
    const std::optional<CardPlace> from = CardPlaceOf(GetStageWindowUi().dragRecord.value);
    const std::optional<CardPlace> to = CardPlaceOf(target.value);
    if (!from || !to) return {};
    // A pair without a code gives 0 and sends nothing.
    if (const int code = MoveCode(from->area, to->area))
        SendCardMove(uint32_t(code), uint32_t(from->index), uint32_t(to->index));
    return {};
}

LuaTop SendStarSlotChange(LuaNum code, LuaNum a, LuaNum b) {
    if (CurrentStageProc) SendCardMove(code.value, a.value, b.value);
    return {};
}

LuaPushed ShowMainStarCard(lua_State* L, LuaNum handle) {
    if (UiStarCards* cards = StarCards()) cards->ShowMainCard(WndHandle(handle.value));
    return Top(L);
}

LuaPushed PickACard(lua_State* L, LuaInt kind) {
    if (const UiStarCards* cards = StarCards()) {
        // With nothing to pick, the command goes out with value 1 whatever the kind is. With cards
        // left, only kind 4 sends something (value 4); the other kinds send nothing.
        if (cards->PickCount(kind.value) <= 0) SendNetCommand(kPickCommand, kPickWhenEmpty);
        else if (kind.value == 4) SendNetCommand(kPickCommand, kPickKindFour);
    }
    return Top(L);
}

LuaPushed AutoGetStarCard(lua_State* L) {
    if (UiStarCards* cards = StarCards()) cards->AutoTakeCards();
    return Top(L);
}

LuaPushed ShowExchange(lua_State* L, LuaNum handle, LuaInt group) {
    UiStarCards* cards = StarCards();
    if (cards && group.value > 0) {
        cards->ShowExchange(WndHandle(handle.value), group.value);
        // The view has to be set up for the group before its page 1 is chosen. The page call's
        // result is dropped here, whereas ChangeExchangeSubPage hands it to the script.
        cards->ChangeExchangePage(WndHandle(handle.value), group.value, 1, 0);
    }
    return Top(L);
}

LuaTop SendExchange(LuaInt a, LuaInt b) {
    // Both values must be positive, which also keeps the casts to unsigned from changing them.
    if (CurrentStageProc && a.value > 0 && b.value > 0) SendCardExchange(uint32_t(a.value), uint32_t(b.value));
    return {};
}

LuaPushed ShowConfirmExchange(lua_State* L, LuaNum handle) {
    const UiStarCards* cards = StarCards();
    // The text stays null without the module, so the test below covers both the control and the
    // module.
    CWndStatic* text = cards ? TextControl(WndHandle(handle.value), kExchangeSummaryControl) : nullptr;
    if (text) {
        const std::string summary = cards->ExchangeSummary();
        // One byte more than the limit and zeroed, which leaves room for the end of the string
        // after 512 bytes of summary.
        char shown[kExchangeSummaryBytes + 1] = {};
        StrCopyN(shown, summary.c_str(), int(kExchangeSummaryBytes));
        text->SetText(shown);
    }
    return Top(L);
}

LuaPushed ChangeExchangeSubPage(lua_State* L, LuaNum handle, LuaInt group, LuaInt page, LuaInt action) {
    UiStarCards* cards = StarCards();
    if (!cards) return Top(L);
    lua_pushinteger(L, cards->ChangeExchangePage(WndHandle(handle.value), group.value, page.value, action.value));
    return {1};
}

LuaTop ShowConfirmBingo(LuaNum handle) {
    ShowConfirmText(WndHandle(handle.value), kBingoConfirmControl);
    return {};
}

LuaTop ShowConfirmCoin(LuaNum handle) {
    ShowConfirmText(WndHandle(handle.value), kCoinConfirmControl);
    return {};
}

LuaPushed ShowBingoCoin(lua_State* L) {
    const UiStarCards* cards = StarCards();
    if (!cards) return Top(L);
    // A waiting bingo is reported first and the bag isn't searched then. Otherwise an item of kind
    // 79 opens the confirmation, and without one text 3617 is shown.
    if (cards->BingoPending()) SystemText(kBingoPendingText);
    else if (BagHoldsKind(kBingoTicketKind)) CallLua("CreateStarCardBingoConfirm");
    else SystemText(kNoTicketText);
    return Top(L);
}

LuaPushed ShowBestCoin(lua_State* L) {
    const UiStarCards* cards = StarCards();
    if (!cards) return Top(L);
    // State 0 only shows text 3604, and state 1 looks for an item of kind 78 in the bag. Any other
    // state shows nothing.
    const int state = cards->CoinState();
    if (state == 0) SystemText(kNoCoinText);
    else if (state == 1) {
        if (BagHoldsKind(kCoinTicketKind)) CallLua("CreateStarCardCoinConfirm");
        else SystemText(kNoTicketText);
    }
    return Top(L);
}

}  // namespace star_card_rows
