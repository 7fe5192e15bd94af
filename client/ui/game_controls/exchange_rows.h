// The two exchange lists that differ from the base list only in how a row is drawn, as row
// layouts: the one-line item list of the exchange confirmation (kind 0x40009: picture, name,
// count and a value) and the list of exchange-group pairs of the activity board (kind 0xA0009:
// two groups a row, each with its button on the board's panel).
#pragma once
#include <cstdint>

#include "client/ui/game_controls/row_layout.h"

// The row data of the one-line item list.
struct ExchangeMutiRow {
    int32_t itemId = 0;
    int32_t value = 0;
    int32_t count = 0;
};

// The row data of the exchange-group pairs: group ids below 1 for none.
struct ExchangeABRow {
    int32_t firstGroup = 0;
    int32_t secondGroup = 0;
};

const RowLayout& ExchangeMutiCListLayout();
const RowLayout& ABExchangeListLayout();

class CWndExchangeMutiCList : public CWndLayoutList {
public:
    CWndExchangeMutiCList() : CWndLayoutList(ExchangeMutiCListLayout()) {}
};

class CWndABExchangeList : public CWndLayoutList {
public:
    // The board window's global, its button panel and the buttons of visible row v: first
    // group kFirstButton + 2v, second group kFirstButton + 1 + 2v.
    static constexpr const char* kBoardGlobal = "WND_ACTBOARD";
    static constexpr int kPanelId = 16260;
    static constexpr int kFirstButton = 16264;
    static constexpr int kGroupIcon = 16204;

    CWndABExchangeList() : CWndLayoutList(ABExchangeListLayout()) {}
};
