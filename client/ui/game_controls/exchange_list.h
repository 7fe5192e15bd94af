// The list of the item-exchange window (kind 0x5009): one row per exchange (up to four prizes for
// up to four materials). The list keeps the player's choice (which exchanges, how many times),
// the materials it reserves and the weight it adds, drives the window's quantity scroll bar and
// edit, and fills the confirmation list. The stage proc fills the rows (SetRow, TakeMaterial,
// SetUsedCount) and refills the window through UiExchangeServices.
#pragma once
#include <cstdint>
#include <map>

#include "client/ui/game_controls/item_tooltip_list.h"
#include "client/ui/wnd/game_services.h"

class CWndEdit;
class CWndScroll;
struct ExchangeDefine;

// The row data of an exchange row (12 bytes in the design).
struct ExchangeRowData {
    int32_t exchangeId = 0;
    int32_t rowNumber = 0;  // counted from 1
    int8_t materialFlags[4] = {};  // 1 enough, 0 not enough, -1 no such material
};

// How many times an exchange can be made from the bag counts of its materials: 0 when a named
// material is missing (or counted below 0), the smallest count / summed amount over the items
// that materials with an amount above 0 name, kUnboundedCount (9,999) when none does.
int64_t ExchangeMaterialBound(const ExchangeDefine& exchange, const std::map<int32_t, int64_t>& bagCounts);

class CWndExchangeList : public ItemTooltipList {
public:
    static constexpr int kQuantityBarId = 27705;
    static constexpr int kQuantityEditId = 27706;
    static constexpr int kCheckListId = 27710;
    // The count of an exchange that no material bounds.
    static constexpr int64_t kUnboundedCount = 9999;
    // Bag slots whose items count as materials.
    static constexpr int kBagFirstSlot = 20, kBagLastSlot = 169;
    // Items with this flag bit are not offered as materials.
    static constexpr uint32_t kBagItemExcluded = 0x10;

    ~CWndExchangeList() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    void FreeItemData(void* data) override;
    bool GetTooltipItem(int row, int pointX, int pointY, int* itemId) override;

    // The choice. Increase and Decrease return false when the stage's refill destroyed the list.
    bool Increase(int64_t n);
    bool Decrease(int64_t n);
    bool SetCount(int64_t current);
    int32_t MaxCount() const;
    int64_t ChosenTotal() const;
    bool WeightFits() const;
    void ClearBagCounts() { bagCounts.clear(); }
    void ClearChosen() { chosen.clear(); }
    void ClearReserved() { reserved.clear(); }
    void ClearUsedCounts() { usedCounts.clear(); }
    bool TakeMaterial(int itemId, int amount, bool first);
    void FillBagCounts();
    // The stage's rows: row numbers below 1 or more than one past the last row do nothing.
    void SetRow(int exchangeId, int rowNumber, const int8_t materialFlags[4]);
    const std::map<int32_t, int64_t>& GetChosen() const { return chosen; }
    void SetUsedCount(int exchangeId, int used);
    void FillCheckWindow();
    // The check of game.checkexitem: nothing without a choice; the confirmation window when the
    // choice fits the weight limit, else text 377 in the chat.
    void CheckChoice();

    // The controls of the exchange window ("WND_EXCHANGE"); null when missing.
    CWndScroll* QuantityBar() const;
    CWndEdit* QuantityEdit() const;
    const ExchangeDefine* SelectedExchange() const;
    // The edit-to-scroll sync value shared by every exchange list.
    static int64_t& SyncValue();

    // Fields, in the order of the design. The exchange records are kept by id and looked up on
    // each use; the selected row's data is the list's own copy, refreshed by SetRow.
    std::map<int32_t, int64_t> bagCounts;
    std::map<int32_t, int64_t> chosen;
    std::map<int32_t, int64_t> reserved;
    int32_t selectedRow = -1;
    int64_t addedWeight = 0;
    int32_t selectedExchange = 0;  // the id of the selected row's exchange, 0 none
    ExchangeRowData selectedRowData;
    std::map<int32_t, int32_t> rowExchanges;  // row index -> exchange id of every row selected
    std::map<int32_t, int64_t> usedCounts;

private:
    // Lets the stage refill the window; false when that destroyed this list.
    bool RefillWindow();
    void SelectRow(int row);
    void ShowCount(int64_t value);
    std::map<int32_t, int64_t> taken_;  // TakeMaterial's working map
};
