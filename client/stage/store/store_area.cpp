// The store's purchase messages, the transaction callback and the bag rent's result.
#include "client/stage/store/store_area.h"

#include <cinttypes>
#include <cstdio>

#include "client/app/web/member_site.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/store_messages.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/page_opener.h"

namespace {

constexpr const char* kHashLine = "#################################################\n";
constexpr const char* kEqualsLine = "=================================================\n";

// Null means the real browser is used. It is one pointer for the whole process because
// OpenStorePage is static, and a replacement stays in force until null is set again.
StoreArea::PageOpener storePageOpener = nullptr;

// The flush after each line lets a log reader see how far the purchase flow got even if the
// process ends abruptly. The text goes through fputs, so a percent sign in it is printed as it
// stands; lines with values use printf followed by FlushStoreLog.
void StoreLog(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// After a line written with a literal format.
void FlushStoreLog() { std::fflush(stdout); }

}  // namespace

// The length limit is tested first, so an address of 2,049 bytes is refused before its characters
// are looked at.
bool IsOpenableStoreAddress(std::string_view address) {
    return address.size() <= kStorePageAddressMax && IsOpenablePageAddress(address);
}

std::string StoreAddressForLog(std::string_view address) {
    if (!IsOpenableStoreAddress(address)) return "(hidden)";
    const size_t start = address.find("://") + 3;
    const size_t end = address.find_first_of("/?#", start);
    return std::string(address.substr(0, end));
}

// Store addresses that come from the server or the settings file both pass through here, so the
// check covers both. The refusal line gives only the byte count, since a refused address may still
// hold a token.
bool StoreArea::OpenStorePage(std::string_view address) {
    if (!IsOpenableStoreAddress(address)) {
        std::printf("[IAP ERROR] Refused a store address of %zu bytes that is not a plain web address\n", address.size());
        FlushStoreLog();
        return false;
    }
    const std::string program = ReadMemberSiteSettings().browser;
    return storePageOpener ? storePageOpener(program, std::string(address)) : OpenPageInBrowser(program, std::string(address));
}

void StoreArea::SetPageOpenerForFuzzing(PageOpener opener) { storePageOpener = opener; }

// Called with the user's answer from the overlay. Only an authorised order leads to a request; a
// denied one ends here with log lines and nothing sent, and null data is logged and dropped before
// a field is read.
void StoreArea::OnMicroTxnAuthorization(const MicroTxnAuthorizationResponse* response) {
    StoreLog("\n");
    StoreLog(kHashLine);
    StoreLog("# STEAM CALLBACK: MicroTxnAuthorizationResponse\n");
    StoreLog(kHashLine);
    if (!response) {
        StoreLog("[STEAM CALLBACK ERROR] pCallback is NULL!\n");
        StoreLog(kHashLine);
        return;
    }
    // Widened to match the %llu format, whatever type uint64_t is on the platform.
    const unsigned long long order = response->orderId;
    StoreLog("[STEAM CALLBACK] Callback Details:\n");
    std::printf("  AppID:      %u\n", unsigned(response->appId));
    FlushStoreLog();
    std::printf("  OrderID:    %llu\n", order);
    FlushStoreLog();
    std::printf("  Authorized: %s\n", response->authorized ? "YES" : "NO");
    FlushStoreLog();
    StoreLog("-------------------------------------------------\n");
    if (response->authorized) {
        StoreLog("[STEAM CALLBACK] User AUTHORIZED the purchase!\n");
        StoreLog("[STEAM CALLBACK] Sending FinalizeTxn request to server...\n");
        // Only the order id goes to the server, not the application id. The reply is not awaited
        // here.
        SendFixedRequest(kFinalizeTxnLayout, {response->orderId});
        StoreLog("[STEAM CALLBACK] Request sent. Waiting for server response...\n");
    } else {
        StoreLog("[STEAM CALLBACK] User DENIED/CANCELLED the purchase.\n");
        std::printf("[STEAM CALLBACK] Transaction OrderID %llu will not be finalized.\n", order);
        FlushStoreLog();
    }
}

// The result picks one of three paths: 841 to 843 hand the outcome with its two values to the
// social records, 0 logs a failed start, and the remaining values log that the overlay is awaited.
// Only the first path changes anything beyond the log.
void StoreArea::OnSteamTxnAck(StageMessage message) {
    DecodeThenApply<SteamTxnAckRecord>(message, DecodeMessageFields<SteamTxnAckRecord>, [this](const SteamTxnAckRecord& m) {
        StoreLog(kEqualsLine);
        StoreLog("[STEAM] OnSteamMicroTxnAck received from server\n");
        StoreLog(kEqualsLine);
        switch (m.result) {
        case 841:
        case 842:
        case 843: context_.Social().ShowIapTxnResult(m.result, m.a, m.b); break;
        case 0:
            StoreLog("[STEAM ERROR] InitTxn FAILED!\n");
            StoreLog("[STEAM ERROR] Possible causes:\n");
            StoreLog("  1. Invalid Steam API Key\n");
            StoreLog("  2. Microtransactions not enabled in Steamworks\n");
            StoreLog("  3. Invalid ItemID or Amount\n");
            StoreLog("  4. App not published or in wrong state\n");
            StoreLog("[STEAM ERROR] Check ZAZedize logs for details.\n");
            StoreLog(kEqualsLine);
            break;
        default:
            StoreLog("[STEAM] InitTxn SUCCESS!\n");
            StoreLog("[STEAM] Waiting for Steam Overlay authorization window...\n");
            StoreLog("[STEAM] If Overlay doesn't appear, check:\n");
            StoreLog("  1. Steam Overlay is enabled in Steam settings\n");
            StoreLog("  2. Game is launched through Steam\n");
            StoreLog("  3. Microtransactions are enabled for this AppID\n");
            StoreLog(kEqualsLine);
            break;
        }
    });
}

// The list comes in chunks, each with its offset and the full total, and the social records put
// them together. Note the argument order: the total goes before the count, unlike in the log line.
void StoreArea::OnIapProductList(StageMessage message) {
    DecodeThenApply<IapProductListRecord>(message, DecodeIapProductList, [this](const IapProductListRecord& m) {
        std::printf("[IAP] Received product list: offset=%d, count=%d, total=%d\n", m.offset, m.count, m.total);
        FlushStoreLog();
        context_.Social().ReceiveIapProductChunk(m.offset, m.total, m.count, m.purchaseEnabled, m.products);
    });
}

// Nothing of the area is used, so the handler captures no object. Both log lines pass the address
// through StoreAddressForLog, because its path and query may carry the token.
void StoreArea::OnPlatformTokenReply(StageMessage message) {
    DecodeThenApply<PlatformTokenRecord>(message, DecodeMessageFields<PlatformTokenRecord>, [](const PlatformTokenRecord& m) {
        StoreLog("[QZ Token] Received QZ Token response from server\n");
        std::printf("[IAP] Received QZ Token ACK: result=%d, url=%s\n", m.result, StoreAddressForLog(m.url).c_str());
        FlushStoreLog();
        if (m.result != 0) {
            std::printf("[IAP ERROR] QZ Token request failed with result=%d\n", m.result);
            FlushStoreLog();
            // After a failed token request the user still gets a store page, the one from the
            // member site settings. A zero result with an empty address opens nothing.
            OpenStorePage(ReadMemberSiteSettings().storePage);
        } else if (!m.url.empty()) {
            std::printf("[IAP] Opening QZ redirect URL: %s\n", StoreAddressForLog(m.url).c_str());
            FlushStoreLog();
            OpenStorePage(m.url);
        }
    });
}

void StoreArea::OnBagRent(StageMessage message) {
    DecodeThenApply<BagRentRecord>(message, DecodeMessageFields<BagRentRecord>, [this](const BagRentRecord& m) {
        // A text id other than 0 means the rent was refused or needs a message: the box is shown,
        // and neither the item windows nor the timer are touched. A missing text gives an empty
        // box instead of a null pointer.
        if (m.textId != 0) {
            if (CWndManagerEx* windows = context_.Windows()) {
                const char* text = GetMsgString(m.textId);
                windows->MessageBox(text ? text : "", 0, 0, 0, nullptr);
            }
            return;
        }
        // The item windows are refreshed before the script's rent display and the timer, so they
        // already show the new state when the countdown starts.
        GetStageUi().UpdateItemUI();
        GetLua().CallFunction("UpdateBagRentUI");
        context_.StartBagRentTimer();
    });
}

// The message body is not read; its arrival alone makes the script build the window.
void StoreArea::OnTopupGuide(StageMessage) { GetLua().CallFunction("OnCreateTopupGuideWnd"); }
