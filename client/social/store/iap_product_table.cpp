// The purchase module's product table and purchase flow.
#include "client/social/store/iap_product_table.h"

#include <cinttypes>
#include <cstdio>

#include "client/app/settings/steam_api.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/byte_reader.h"
#include "engine/util/format_checked.h"

namespace {

// Every line is flushed at once: the purchase flow is followed in the console as it happens.
void IapLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// Folds a null proc and a proc without windows into one null result, so callers need a single
// test.
CWndManagerEx* WindowsOf(CStageProc* proc) { return proc ? proc->wndManager_ : nullptr; }

// A record holds three 32-bit numbers at bytes 0, 4 and 8, then the fixed-size texts from byte 12:
// text k starts at 12 + k * kIapProductTextSize. Any change here must agree with
// kIapProductRecordSize, by which MergeChunk steps.
IapProduct ReadProduct(ByteReader record) {
    IapProduct p;
    p.id = record.s32(0);
    p.price = record.s32(4);
    p.point = record.s32(8);
    for (size_t k = 0; k < p.texts.size(); ++k) p.texts[k] = std::string(record.fixedText(12 + k * kIapProductTextSize, kIapProductTextSize));
    return p;
}

}  // namespace

// The user value tells which box was answered. Only the purchase-closed and top-up boxes, answered
// with result 0, lead to a token request; the other boxes here are opened with no handler at all.
void IapMessageBoxHandler::OnMBNotify(int result, int32_t userValue, WndHandle) {
    if (!table_ || result != 0) return;
    if (userValue == kIapPurchaseClosedBox || userValue == kIapTopUpNoticeBox) RequestPlatformToken(table_->StageProc());
}

// The handler keeps a pointer back to this table and is owned by it, so the two share one
// lifetime.
CIapProductTable::CIapProductTable() : handler_(std::make_unique<IapMessageBoxHandler>(this)) {}

CIapProductTable::~CIapProductTable() = default;

// The handler is not made again here, so boxes opened after a reset get a null notify and their
// answers request no token. ready_ and purchaseEnabled_ keep their values.
void CIapProductTable::Reset() {
    handler_.reset();
    products_.clear();
}

bool CIapProductTable::FindProduct(int32_t id, IapProduct* out) const {
    const auto it = products_.find(id);
    if (it == products_.end()) return false;
    // A null out makes this a plain existence test, as StartSteamPurchase uses it.
    if (out) *out = it->second;
    return true;
}

// Offset 0 starts a new list and drops the old one, even if the chunk is then refused. A refused
// chunk at another offset changes nothing. Within a list, a repeated product id overwrites the
// earlier entry.
bool CIapProductTable::MergeChunk(std::span<const uint8_t> records, int32_t count, int32_t offset, int32_t total) {
    if (offset == 0) {
        products_.clear();
        ready_ = false;
    }
    // A total of 0 means a complete list without products, so it is ready at once and its records
    // are not looked at.
    if (total == 0) {
        ready_ = true;
        return true;
    }
    // Dividing the byte size avoids a multiplication that could overflow, and testing count first
    // keeps a negative one from becoming a huge size_t.
    if (count <= 0 || offset < 0 || total < 0 || records.size() / kIapProductRecordSize < size_t(count)) return false;
    ByteReader reader(records);
    for (int32_t k = 0; k < count; ++k) {
        IapProduct p = ReadProduct(reader.sub(size_t(k) * kIapProductRecordSize, kIapProductRecordSize));
        products_[p.id] = std::move(p);
    }
    // In 64 bits: an offset near the top of the range plus the count must not wrap.
    ready_ = int64_t{offset} + int64_t{count} >= int64_t{total};
    return true;
}

void CIapProductTable::ReceiveChunk(int32_t offset, int32_t total, int32_t count, uint8_t purchaseEnabled,
                                    std::span<const uint8_t> records) {
    // MergeChunk takes these numbers in another order than this method does, and as all are
    // int32_t the compiler would not notice a swap. The result is not needed: ready_ decides what
    // follows.
    MergeChunk(records, count, offset, total);
    // The newest chunk sets the switch that StartSteamPurchase checks, whether or not its records
    // were accepted.
    purchaseEnabled_ = purchaseEnabled;
    if (ready_) {
        ShowProductList();
        IapLine(FormatCheckedString("[IAP] Product cache ready. Total=%d items\n", int32_t(products_.size())));
    } else {
        IapLine(FormatCheckedString("[IAP] Product cache receiving... offset=%d, count=%d, total=%d\n", offset, count, total));
    }
}

void CIapProductTable::ShowProductList() {
    CWndManagerEx* windows = WindowsOf(proc_);
    if (!windows) return;
    CWndBase* window = windows->FindChild(0, kIapProductWindow);
    if (!window) window = windows->CreateWnd(kIapProductWindow, 0, 0, nullptr);
    if (!window) return;
    const WndHandle handle = window->handle;
    // Centres the window, with right and bottom counted as inside it: a screen of 1024 and edges
    // 100 and 499 (width 400) give (1024 + 100 - 499 - 1) / 2 = 312.
    window->MoveTo((WndScreenSize(true) + window->left - window->right - 1) / 2,
                   (WndScreenSize(false) + window->top - window->bottom - 1) / 2);
    auto* list = dynamic_cast<CWndIAPList*>(windows->FindChild(handle, kIapProductList));
    if (!list) return;
    list->Clear();
    // The row panels are prepared once and reused when a later product list refills the window.
    if (list->rowPanels.empty()) list->PrepareRowButtons(kIapProductRow, handle);
    for (const auto& [id, product] : products_) {
        // The item must exist before its data is set, because the data goes to the last index; a
        // refused item ends the fill with the rows added so far.
        if (!list->AddItem(kListItemText, "", 0)) break;
        auto row = std::make_unique<StoreProduct>();
        row->productId = product.id;
        row->price = product.price;
        row->names.assign(product.texts.begin(), product.texts.end());
        list->SetItemData(list->GetItemCount() - 1, row.release());  // the list deletes it with the row
    }
}

namespace {

// Without a proc or window manager the text is dropped silently.
void OneButtonBox(CStageProc* proc, const std::string& text, int32_t userValue, IMBNotify* notify) {
    if (CWndManagerEx* windows = WindowsOf(proc)) windows->MessageBox(text.c_str(), 0, 0, userValue, notify);
}

std::string IapText(int id) {
    // A std::string must not be built from a null pointer, so a missing message becomes an empty
    // text.
    const char* text = GetMsgString(id);
    return text ? text : "";
}

}  // namespace

// The handler goes along with the box, so answering it with result 0 ends in RequestPlatformToken.
void CIapProductTable::ShowTopUpNotice(int32_t a, int32_t b) {
    char text[256];
    FormatMsgString(text, sizeof text, kIapTopUpNoticeText, a, b);
    OneButtonBox(proc_, text, kIapTopUpNoticeBox, handler_.get());
}

void CIapProductTable::ShowValueNotice(int32_t a) {
    char text[256];
    FormatMsgString(text, sizeof text, kIapValueNoticeText, a);
    OneButtonBox(proc_, text, 0, nullptr);
}

void CIapProductTable::ShowPlainNotice() { OneButtonBox(proc_, IapText(kIapPlainNoticeText), 0, nullptr); }

// Checks run from the window manager, which the refusal boxes need, through the purchase switch
// and the product to the Steam user. Each failure returns before anything is sent; a missing Steam
// user shows only in the console.
void CIapProductTable::StartSteamPurchase(int32_t productId) {
    if (!WindowsOf(proc_)) return;
    if (purchaseEnabled_ == 0) {
        OneButtonBox(proc_, IapText(kIapPurchaseClosedText), kIapPurchaseClosedBox, handler_.get());
        return;
    }
    if (!FindProduct(productId, nullptr)) {
        OneButtonBox(proc_, FormatCheckedString("IAP product not found (id=%d)", productId), 0, nullptr);
        return;
    }
    ISteamUser* user = GetSteamUser();
    if (!user) {
        IapLine("[STEAM ERROR] SteamUser() is NULL! Cannot proceed with purchase.\n");
        return;
    }
    const uint64_t steamId = user->GetSteamID();
    IapLine(FormatCheckedString("[STEAM] Starting purchase flow. SteamID64: %llu\n", static_cast<unsigned long long>(steamId)));
    // The values must follow the layout's order: the 64-bit Steam id, then the product id as 32
    // bits. The send result is not checked, so the next console line appears either way.
    SendFixedRequest(kSteamPurchaseLayout, {steamId, uint32_t(productId)});
    IapLine("[STEAM] Sending purchase request to server...\n");
}

// The proc serves only as a test that a stage exists. The console line is printed even when
// sending failed; the return value tells the difference.
bool RequestIapProductList(CStageProc* proc) {
    if (!proc) return false;
    const bool sent = SendFixedRequest(kIapProductListLayout, {});
    IapLine("[IAP] Requested product list from server\n");
    return sent;
}

// The first line is printed before the null test, so the console shows the attempt even when no
// stage proc exists and nothing is sent.
bool RequestPlatformToken(CStageProc* proc) {
    IapLine("[IAP] Steam 渠道關閉訊息框確認按鈕已觸發，發送 QZ Token 請求...\n");
    if (!proc) {
        IapLine("[IAP ERROR] CStageProc::m_pThis is NULL!\n");
        return false;
    }
    return SendFixedRequest(kPlatformTokenLayout, {});
}
