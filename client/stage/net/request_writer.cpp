// The writer of the game world's requests and their send path.
#include "client/stage/net/request_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "client/stage/net/game_connection.h"
#include "engine/util/client_utils.h"
#include "platform/net/net_frame.h"

namespace {
// Builds one outgoing request in a packet and hands it on. The constructor or GameCommand sizes
// the packet; the field writers then pass through Begin, which checks the range and keeps the
// first failure, so a caller can write every field and test once at the end. SendRequest drops a
// failed writer's packet and otherwise gives it to g_sink, or to the network while that is null.
RequestSink g_sink = nullptr;
constexpr size_t kName32Field = 33;
}  // namespace

// A body of kMessageNeverFits - 3 makes a block of kMessageNeverFits - 1 bytes, the largest below
// the limit.
int MaxRequestBody() {
    // CSendPacket::Send refuses a block of L + 2 bytes reaching the library's message limit.
    return std::min(kSendPacketMaxBody, kMessageNeverFits - 3);
}

RequestWriter::RequestWriter(int outId, int64_t bodyLength) : outId_(outId) {
    // Compared in 64 bits before the cast to int, where 4294967298 would narrow to 2.
    if (bodyLength > MaxRequestBody()) {
        Fail(size_t(bodyLength));
        return;
    }
    if (!packet_.Init(outId, int(bodyLength))) Fail(0);
}

RequestWriter RequestWriter::GameCommand(int subCommand, int64_t bodyLength, bool flag) {
    RequestWriter writer;
    // Set before the size check so that a request refused there still has its out-id for the
    // trace.
    writer.outId_ = flag ? 16 : 31;
    if (bodyLength > MaxRequestBody()) writer.Fail(size_t(bodyLength));
    else if (!writer.packet_.InitGameCommand(subCommand, int(bodyLength), flag)) writer.Fail(0);
    return writer;
}

void RequestWriter::Fail(size_t offset) {
    if (ok_) failOffset_ = offset;
    ok_ = false;
}

bool RequestWriter::Begin(size_t offset, size_t size) {
    if (!ok_) return false;
    // Testing the offset first keeps the subtraction from wrapping, and offset + size is never
    // formed. With length 10, size 4 at offset 8 fails because 4 > 2.
    if (!packet_.ok() || offset > size_t(packet_.length) || size > size_t(packet_.length) - offset) {
        Fail(offset);
        return false;
    }
    return true;
}

void RequestWriter::u8(size_t offset, uint32_t value) {
    if (Begin(offset, 1)) packet_.Writer().put8(offset, uint8_t(value));
}
void RequestWriter::u16(size_t offset, uint32_t value) {
    if (Begin(offset, 2)) packet_.Writer().put16(offset, uint16_t(value));
}
void RequestWriter::u32(size_t offset, uint32_t value) {
    if (Begin(offset, 4)) packet_.Writer().put32(offset, value);
}
void RequestWriter::u64(size_t offset, uint64_t value) {
    if (!Begin(offset, 8)) return;
    ByteWriter writer = packet_.Writer();
    writer.put32(offset, uint32_t(value));
    writer.put32(offset + 4, uint32_t(value >> 32));
}

void RequestWriter::name32(size_t offset, const char* text) {
    if (!Begin(offset, kName32Field)) return;
    char field[kName32Field] = {};
    StrCopyN(field, text ? text : "", int(kName32Field - 1));
    packet_.Writer().putBytes(offset, field, kName32Field);
}

size_t RequestTextLength(const char* text, size_t limit) {
    if (!text || limit == 0) return 0;
    // Capped before limit + 1, which would wrap to 0 for the largest size_t.
    limit = std::min(limit, size_t(kSendPacketMaxBody));
    std::string cut(limit + 1, '\0');
    StrCopyN(cut.data(), text, int(limit));
    return std::strlen(cut.c_str());
}

void RequestWriter::textz(size_t offset, const char* text, size_t limit) {
    size_t length = RequestTextLength(text, limit);
    // Text and zero are checked as one range, so a text that does not fit leaves nothing written.
    if (!Begin(offset, length + 1)) return;
    ByteWriter writer = packet_.Writer();
    writer.putBytes(offset, text, length);
    writer.put8(offset + length, 0);
}

void RequestWriter::bytes(size_t offset, const void* data, size_t size) {
    if (!Begin(offset, size)) return;
    if (size) packet_.Writer().putBytes(offset, data, size);
}

void SendRequest(CSendPacket& packet) {
    if (!packet.ok()) return;
    if (g_sink) {
        // The sink must copy what it keeps, because the packet is replaced right after the call.
        g_sink(static_cast<const uint8_t*>(packet.buffer), packet.BlockSize());
        packet = CSendPacket();  // released
        return;
    }
    packet.Send(GameConnectionIndex);
}

bool SendRequest(RequestWriter& writer) {
    if (!writer.ok()) {
        TraceRecord("NetEvent:requestOverflow", reinterpret_cast<const void*>(static_cast<intptr_t>(writer.outId())),
                    int32_t(writer.failOffset()));
        writer.packet() = CSendPacket();
        return false;
    }
    SendRequest(writer.packet());
    return true;
}

void SetRequestSinkForTests(RequestSink sink) { g_sink = sink; }
