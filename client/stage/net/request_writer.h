// The writer of the game world's requests and their one send path. A request is a zero-filled
// CSendPacket (length word, out-id, payload) written field by field at its offsets; a write
// outside the body fails the writer stickily, and a failed request is never sent: it is traced
// as "NetEvent:requestOverflow" (data: out-id, value: the failing offset), a programming error.
#pragma once
#include <cstddef>
#include <cstdint>

#include "client/app/net/send_packet.h"

// The largest body a request may have: it must fit the 16-bit length word and, with its length
// word, the network library's message limit.
int MaxRequestBody();

class RequestWriter {
public:
    // A request of out-id with body length L (the id included; 0 or less: 2). A length beyond
    // MaxRequestBody (lengths computed from texts and counts are formed in 32 or 64 bits) fails
    // the writer at once and nothing is built.
    RequestWriter(int outId, int64_t bodyLength);
    // A game command (CSendPacket::InitGameCommand): out-id 16 with the flag, 31 without; the
    // sub-command at 2; length 4 when 0 or less.
    static RequestWriter GameCommand(int subCommand, int64_t bodyLength, bool flag);
    RequestWriter(RequestWriter&&) = default;

    void u8(size_t offset, uint32_t value);
    void u16(size_t offset, uint32_t value);
    void u32(size_t offset, uint32_t value);
    // Two 32-bit words, the low word first.
    void u64(size_t offset, uint64_t value);
    // A name[32] field of 33 bytes: the whole characters of the client code page that fit in 32
    // bytes, then zero; the rest of the field stays zero.
    void name32(size_t offset, const char* text);
    // A variable text cut to `limit` bytes by whole characters, followed by its zero byte (the
    // body length counts it: RequestTextLength(text, limit) + 1 bytes from offset).
    void textz(size_t offset, const char* text, size_t limit);
    void bytes(size_t offset, const void* data, size_t size);

    bool ok() const { return ok_; }
    size_t failOffset() const { return failOffset_; }
    int outId() const { return outId_; }
    CSendPacket& packet() { return packet_; }

private:
    RequestWriter() = default;
    void Fail(size_t offset);
    bool Begin(size_t offset, size_t size);

    CSendPacket packet_;
    int outId_ = 0;
    bool ok_ = true;
    size_t failOffset_ = 0;
};

// The bytes textz writes for a text before its zero: whole characters within `limit` bytes.
size_t RequestTextLength(const char* text, size_t limit);

// The one send path: hands the frame to NetSend on GameConnectionIndex. A frame the library
// refuses (no connection, sending blocked) is released; the result is otherwise not looked at.
// The packet is empty afterwards.
void SendRequest(CSendPacket& packet);
// Sends the writer's request when every write succeeded; otherwise records
// "NetEvent:requestOverflow" and releases it. True when it was handed on.
bool SendRequest(RequestWriter& writer);

// Tests only: while set, SendRequest hands every frame (length word and body) to the sink
// instead of the network library and releases it. Nothing in the program sets it.
using RequestSink = void (*)(const uint8_t* frame, size_t size);
void SetRequestSinkForTests(RequestSink sink);
