// The lists that show goods with prices: the item-mall pages (kind 0xA09), the store's products
// with a buy button per row (0xF009), the two-line and one-line sale rows (0x109, 0x909) whose
// quantity the player sets with the arrow keys, and the investment rows of the totem window
// (0xC09, 0xD09); the time-limit text of the mall and the totals of a sale list's window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/wnd/wnd_list.h"

struct ShapeHandle;

// The time limit of a mall row: text 629 with the days, 630 with the hours and 631 with the
// minutes, each only when not 0; text 631 with 0 for a limit of 0 or less.
std::string FormatMallTime(int32_t minutes);
// The list definitions that draw the quality frame of their items.
bool IsQualityFrameList(int32_t definitionId);

// The lists whose rows are sale rows (the rows UpdateTotals sums); the list owns the records.
class CWndSaleRowList : public CWndList {
public:
    // The list whose quantities stop at kStallLimit instead of the row's count.
    static constexpr int32_t kStallListId = 13411;
    static constexpr int32_t kStallLimit = 2000;

    ~CWndSaleRowList() override;
    void FreeItemData(void* data) override;
    const SaleRow* RowAt(int row) const { return static_cast<const SaleRow*>(GetItemData(row)); }

protected:
    // The arrow keys of the lists whose quantities the player sets: codes 1 and 2 step the
    // selected row's chosen quantity by -1 and +1 within 0 and its limit, and the totals follow;
    // false (nothing done) for other codes and for a row that cannot be adjusted.
    bool StepQuantity(int code);
    // The one-line row: the highlight's first fill, the item's picture, its name in font 1 at
    // (44, 7), its count at (its offset, 26), the price (when shown and set) at (256, 7) and the
    // quantity (when set, or always) at (317, 7), then the highlight's second fill.
    struct OneLineColumns {
        bool price = true;
        bool quantityAlways = false;
        bool qualityFrame = false;
    };
    void DrawOneLineRow(int l, int t, int r, int b, ListItem* item, OneLineColumns columns);
};

class CWndMallList : public CWndList {
public:
    ~CWndMallList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    // The mall row of a row; null when the row has none.
    const MallRow* RowAt(int row) const { return static_cast<const MallRow*>(GetItemData(row)); }

private:
    ShapeHandle* secondPriceMark_ = nullptr;  // "wnd01\w070_10", loaded on first use
};

class CWndSaleList : public CWndSaleRowList {
public:
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    bool Navigate(int code, int notify, int direct) override;
    void EnablePriceColors() { priceColours = 1; }
    // The price colour of the price colours.
    static int PriceColour(int32_t price);
    // The debug line of a row whose drawn price or quantity text changed.
    void ReportDrawnRow(int rowIndex, int32_t itemId, const std::string& price, const std::string& quantity);

    uint8_t priceColours = 0;

private:
    // The price and quantity texts each row last drew (a debug line reports a change).
    std::vector<std::string> drawnRows_;
};

class CWndSaleCList : public CWndSaleRowList {
public:
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndInvestList : public CWndSaleRowList {
public:
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

class CWndInvestCList : public CWndSaleRowList {
public:
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
};

// The store's products; each visible row shows a panel (name, price and buy button) made from a
// panel definition, which the list places over the row it draws.
class CWndIAPList : public CWndList, public IWndNotify {
public:
    static constexpr int kNameId = 25255;
    static constexpr int kPriceId = 25256;
    static constexpr int kBuyId = 25257;

    ~CWndIAPList() override;
    void FreeItemData(void* data) override;
    void DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) override;
    int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) override;
    // First call: one hidden panel per visible row (its windows let the mouse wheel pass);
    // later calls hide them all.
    void PrepareRowButtons(int definitionId, WndHandle parentHandle);
    // The product name in the client's language (name 0 when that one is missing or empty).
    static const std::string& ProductName(const StoreProduct& product, int languageIndex);
    // "USD %s%d.%02d" of a price in cents.
    static std::string PriceText(int32_t cents);

    std::vector<WndHandle> rowPanels;
};
