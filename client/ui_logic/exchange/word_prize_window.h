// The word-prize window (WND_WORD_PRIZE) on the window side: the words whose letters the bag
// holds, the amount of the selected word's prize, its weight, the two steps of the exchange and
// the requirement lines of a word's tooltip.
#pragma once
#include <cstdint>
#include <string>

#include "client/ui/lua/lua_bind.h"

class CWndBase;

// A row of the word list (24 bytes in the design): the word id, 0, the prize item id, the chosen
// amount, the prize count and -1. The lists keep the row's index in their row value.
struct WordPrizeRow {
    int32_t wordId = 0;
    int32_t zero = 0;
    int32_t prizeItemId = 0;
    int32_t chosen = 0;
    int32_t prizeCount = 0;
    int32_t end = -1;
};

// How often the own bag (slots 20 to 169) makes the word's exchange; 0 without the own character
// or the word's record (ids 1 to 256).
int64_t WordExchangeLimit(int wordId);

// game.updatewordprizewnd: the money 2489 and the weight bar 2490 follow the own character, the
// amount 2487 and its scroll bar 2488 start at 0, the check 2494 shows WORD_PRIZE_ONLY; the list
// 2485 holds the words 1 to 256 with a record and a prize item (only those exchangeable at least
// once while WORD_PRIZE_ONLY is set), the first selected; then the amount editor.
void UpdateWordPrizeList();
// game.setwordbuyvalue(window, rowClicked): the selected word's amount between 0 and what the
// bag makes (every other row's amount 0); a click toggles 0 and 1, the scroll bar sets it
// otherwise. The weight of the prizes (2493) in the warning colour 21001 on 2490 when the bag
// cannot carry it. An empty list disables the editor.
void SetWordBuyValue(uint32_t window, bool rowClicked);
void GameSetWordBuyValue(LuaNum window, bool rowClicked);
// game.wordbuyex(window, row): that row selected unless it is disabled, the amount shown as 0.
void GameWordBuyEx(LuaNum window, LuaInt row);
// game.wordbuy(window): behind the second-password gate (action 13): an amount of 0 gives text
// 421, prizes the bag cannot carry text 377; otherwise the confirmation 2495 under
// WND_WORD_PRIZE with the weight (2499) and the chosen word (list 2496).
void GameWordBuy(LuaNum window);
// game.wordbuyconfirm(window): the chosen word of list 2496 sent (out-id 308: its word id and
// amount), WND_WORD_PRIZE closed.
void GameWordBuyConfirm(LuaNum window);
// The word of a row of the word list 2485 or of the confirmation's list 2496 (null for another
// list, a row that is not there or a row of a list refilled since).
const WordPrizeRow* WordPrizeRowAt(const CWndBase* list, int row);
// The requirement lines of a word (text 2320 and its letters, or the collected amount), wrapped
// at 44 columns, added to a control's tooltip.
std::string WordRequirementText(int wordId);
void TipWordRequirement(CWndBase* control, int wordId);
