// The small world requests over the request index's field lists.
#include "client/stage/net/world_requests.h"

#include <array>
#include <cstring>

#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "engine/util/client_utils.h"

namespace {
// The pet resurrection's variable layout: the count at 2, then one u16 bag slot each.
constexpr int kPetResurrectOutId = 74;
constexpr size_t kPetResurrectMaxSlots = 255;
}  // namespace

void SendCommand7(int value) { SendFixedRequest(kCommand7Layout, {uint32_t(value)}); }
void SendCommand12(int direction) { SendFixedRequest(kCommand12Layout, {uint32_t(direction)}); }
void SendCommand13(uint32_t firstId, uint32_t secondId, int kind) {
    SendFixedRequest(kCommand13Layout, {firstId, secondId, uint32_t(kind)});
}
void SendCommand45(uint32_t x, uint32_t y) { SendFixedRequest(kCommand45Layout, {x, y}); }
// The span's fixed extent makes the compiler hold callers to nine values. A value past one byte
// loses its high bits: 300 goes out as 44.
void SendCommand58(std::span<const int32_t, 9> v) {
    std::array<uint8_t, 9> bytes;
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(v[k]);
    SendFixedRequest(kCommand58Layout, {std::span<const uint8_t>(bytes)});
}
void SendCommand77(int value, const char* name) {
    const auto field = RequestTextField<33>(name);
    SendFixedRequest(kCommand77Layout, {uint32_t(value), std::span<const uint8_t>(field)});
}
void SendPetRenameRequest(const char* name) {
    const auto field = RequestTextField<25>(name);
    SendFixedRequest(kPetRenameLayout, {std::span<const uint8_t>(field)});
}
void SendPetCommandRequest(int command) { SendFixedRequest(kPetCommandLayout, {uint32_t(command)}); }

// The size is the 3 bytes before the slots plus 2 per slot. Slots {5, 9} give 3 + 2 * 2 = 7 bytes:
// the count 2 at offset 2, then 5 at offset 3 and 9 at offset 5. An empty span gives a request of
// 3 bytes with count 0.
bool SendPetResurrect(std::span<const int32_t> slots) {
    if (slots.size() > kPetResurrectMaxSlots) {
        // The out-id travels in the pointer argument as a bare number; it is not an address and
        // must not be dereferenced.
        TraceRecord("NetEvent:requestOverflow", reinterpret_cast<const void*>(intptr_t{kPetResurrectOutId}), 2);
        return false;
    }
    RequestWriter writer(kPetResurrectOutId, 3 + 2 * int64_t(slots.size()));
    writer.u8(2, uint32_t(slots.size()));
    // The mask keeps the low 16 bits, so -1 is written as 65535.
    for (size_t k = 0; k < slots.size(); ++k) writer.u16(3 + 2 * k, uint32_t(slots[k]) & 0xFFFF);
    return SendRequest(writer);
}

void SendSecondNameChange(const char* text) {
    const auto field = RequestTextField<33>(text);
    SendFixedRequest(kSecondNameLayout, {std::span<const uint8_t>(field)});
}
void SendAnswerCaptcha(const char* answer) {
    const auto field = RequestTextField<17>(answer);
    SendFixedRequest(kCaptchaAnswerLayout, {std::span<const uint8_t>(field)});
}
int SendAutoFightCheck(void*) {
    SendFixedRequest(kAutoFightCheckLayout, {});
    return 0;
}
void SendObjectInfoRequest(uint32_t objectId) { SendFixedRequest(kObjectInfoLayout, {objectId}); }
void SendViewOtherPlayerEquip(uint32_t characterId) { SendFixedRequest(kViewEquipLayout, {characterId}); }
void SendPickupTowerRequest(uint32_t towerId) { SendFixedRequest(kPickupTowerLayout, {towerId}); }
void SendCommand318(uint32_t value) { SendFixedRequest(kCommand318Layout, {value}); }
void SendTimeLimitBuyCount(uint32_t rouletteId, int freeSpin) {
    SendFixedRequest(kTimeLimitBuyCountLayout, {rouletteId, uint32_t(freeSpin)});
}
void SendTimeLimitBuy(uint32_t rouletteId) { SendFixedRequest(kTimeLimitBuyLayout, {rouletteId}); }

// Only the last object asked about is remembered. Requests for A, B and A again are therefore sent
// three times, even within 30 ticks.
bool ObjectInfoRequests::Request(uint32_t objectId, uint32_t now) {
    // The unsigned difference stays right when the tick count wraps: last 0xFFFFFFF0 and now 5
    // give 21, which is still refused. A difference of 30 is refused and 31 is sent. any_ lets the
    // first request through even for id 0, which equals the initial lastId_.
    if (any_ && objectId == lastId_ && now - lastTick_ <= 30) return false;
    any_ = true;
    lastId_ = objectId;
    lastTick_ = now;
    SendObjectInfoRequest(objectId);
    return true;
}
