// The purchase module's product table: the store's products as the server lists them (message
// 427 in chunks), the product window, the purchase flow and its message boxes, and the top-up
// page's token request. Held by the stage proc's social set for its life; window thread only.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "client/ui/wnd/wnd_msgbox.h"

class CIapProductTable;
class CStageProc;

// One purchasable product: price in hundredths of the currency unit, the shop points it gives,
// and its name per language column 0 to 9.
struct IapProduct {
    int32_t id = 0;
    int32_t price = 0;
    int32_t point = 0;
    std::array<std::string, 10> texts;
};

// A product record of message 427.
constexpr size_t kIapProductRecordSize = 652;
constexpr size_t kIapProductTextSize = 64;

// The window and control ids of the product window, the texts and user values of the boxes.
constexpr int kIapProductWindow = 25248;
constexpr int kIapProductList = 25251;
constexpr int kIapProductRow = 25253;
constexpr int kIapPurchaseClosedText = 4059;
constexpr int kIapTopUpNoticeText = 4260;
constexpr int kIapValueNoticeText = 4261;
constexpr int kIapPlainNoticeText = 4272;
constexpr int32_t kIapPurchaseClosedBox = 2001;
constexpr int32_t kIapTopUpNoticeBox = 2002;

// Answers the boxes the table opens: their one button (result 0) of boxes 2001 and 2002 asks
// for the top-up page.
class IapMessageBoxHandler : public IMBNotify {
public:
    explicit IapMessageBoxHandler(CIapProductTable* table) : table_(table) {}
    void OnMsgBox(int result, WndHandle ownerHandle, int32_t userValue) override {
        OnMBNotify(result, userValue, ownerHandle);
    }
    void OnMBNotify(int result, int32_t userValue, WndHandle ownerValue);

private:
    CIapProductTable* table_;
};

class CIapProductTable {
public:
    CIapProductTable();
    ~CIapProductTable();
    CIapProductTable(const CIapProductTable&) = delete;
    CIapProductTable& operator=(const CIapProductTable&) = delete;

    // The stage proc whose windows and connection the table uses (null: none).
    void SetStageProc(CStageProc* proc) { proc_ = proc; }
    CStageProc* StageProc() const { return proc_; }

    // Deletes the handler and empties the products (the stage proc's end).
    void Reset();
    bool IsReady() const { return ready_; }
    bool FindProduct(int32_t id, IapProduct* out) const;
    // One chunk of records (count records of 652 bytes; an empty span for none): a chunk at
    // offset 0 starts the list afresh; false for a chunk that is not taken (records missing,
    // count <= 0, offset < 0 or total < 0). Ready once offset + count reaches the total.
    bool MergeChunk(std::span<const uint8_t> records, int32_t count, int32_t offset, int32_t total);
    // Message 427's chunk: merged, the purchase-enabled byte kept, the window shown once the list
    // is whole, and the line saying which.
    void ReceiveChunk(int32_t offset, int32_t total, int32_t count, uint8_t purchaseEnabled,
                      std::span<const uint8_t> records);
    // Opens (or finds) the product window, centres it and lists the products in id order.
    void ShowProductList();
    // The boxes of results 841, 842 and 843 of a purchase answer.
    void ShowTopUpNotice(int32_t a, int32_t b);
    void ShowValueNotice(int32_t a);
    void ShowPlainNotice();
    // A buy button of the product window (the product id).
    void StartSteamPurchase(int32_t productId);

    uint8_t PurchaseEnabled() const { return purchaseEnabled_; }
    size_t ProductCount() const { return products_.size(); }
    const std::map<int32_t, IapProduct>& Products() const { return products_; }
    IapMessageBoxHandler* Handler() const { return handler_.get(); }

private:
    CStageProc* proc_ = nullptr;
    bool ready_ = false;
    std::map<int32_t, IapProduct> products_;
    uint8_t purchaseEnabled_ = 0;
    std::unique_ptr<IapMessageBoxHandler> handler_;
};

// The requests of the purchase module: the product list (out-id 365) and the member-site token
// of the top-up page (out-id 366), each with its line; nothing without a stage proc.
bool RequestIapProductList(CStageProc* proc);
bool RequestPlatformToken(CStageProc* proc);
