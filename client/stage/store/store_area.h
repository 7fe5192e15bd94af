// The store area of the game world: the store's purchase messages (420, 427, 428, 434), the bag
// rent's result (429) and the store transaction callback with its finalising request (out-id 363).
// Its log lines go to standard output as the purchase flow writes them; a store address from the
// server opens in the user's browser only when it is a plain web address.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "client/stage/net/msg_reader.h"

class ISocialRecords;
class CWndManagerEx;

// The store transaction callback's data: application id, order id, whether the user authorised.
struct MicroTxnAuthorizationResponse {
    uint32_t appId = 0;
    uint64_t orderId = 0;
    uint8_t authorized = 0;
};

// The longest store address opened.
constexpr size_t kStorePageAddressMax = 2048;
// Whether a store address may be opened: http or https, no blanks or control characters, at most
// 2,048 bytes.
bool IsOpenableStoreAddress(std::string_view address);
// What the log lines show of an address: its scheme and host ("https://shop.example"), never its
// path or query (which carry the store token); "(hidden)" for anything else.
std::string StoreAddressForLog(std::string_view address);

class StoreArea {
public:
    class Context {
    public:
        virtual ~Context() = default;
        virtual ISocialRecords& Social() = 0;
        virtual CWndManagerEx* Windows() = 0;
        virtual bool IsBagRented() = 0;
        virtual void StartBagRentTimer() = 0;
    };

    explicit StoreArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Store).
    void OnSteamTxnAck(StageMessage message);
    void OnIapProductList(StageMessage message);
    void OnPlatformTokenReply(StageMessage message);
    void OnBagRent(StageMessage message);
    void OnTopupGuide(StageMessage message);

    // The store's decision on an order (null: no data): an authorised one is finalised with
    // out-id 363.
    void OnMicroTxnAuthorization(const MicroTxnAuthorizationResponse* response);

    // Opens a store address in the browser of "web.ini"; false (nothing started, a line without
    // the address written) for an address IsOpenableStoreAddress refuses.
    static bool OpenStorePage(std::string_view address);
    // Fuzz targets: checked addresses go to this opener (program, address) instead of a browser
    // (null: the page opener again).
    using PageOpener = bool (*)(const std::string& program, const std::string& address);
    static void SetPageOpenerForFuzzing(PageOpener opener);

private:
    Context& context_;
};
