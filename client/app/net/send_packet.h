// The outgoing message builder: one zero-filled heap block laid out as the network library
// queues a message (16-bit length L counting the id, 16-bit id, payload), filled field by field
// through a ByteWriter and handed to NetSend, which then owns it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/byte_reader.h"

// Largest body (id and payload) the 16-bit length word can describe.
constexpr int kSendPacketMaxBody = 0xFFFF;

class CSendPacket {
public:
    CSendPacket() = default;
    CSendPacket(int messageId, int bodyLength) { Init(messageId, bodyLength); }
    ~CSendPacket();
    CSendPacket(CSendPacket&& other) noexcept;
    CSendPacket& operator=(CSendPacket&& other) noexcept;
    CSendPacket(const CSendPacket&) = delete;
    CSendPacket& operator=(const CSendPacket&) = delete;

    // Clears the fields, allocates the block for the body length (0 or less: 2, an id without
    // payload) and writes the id and the length word. False, with no block, when the body
    // length does not fit the length word or memory runs out.
    bool Init(int messageId, int bodyLength);
    // Allocates the zero-filled block of body length + 2 bytes and writes the low 16 bits of
    // the body length as the length word (any earlier block is freed first).
    bool Alloc(int bodyLength);
    // A game command: out-id 16 when the flag is set, 31 when it is clear, the 16-bit
    // sub-command at body offset 2; a body length of 0 or less becomes 4.
    bool InitGameCommand(int subCommand, int bodyLength, bool flag);

    bool ok() const { return buffer != nullptr; }
    // Writer over the body (offset 0 is the id); refuses writes past the body.
    ByteWriter Writer() const { return ByteWriter(body, body ? size_t(length) : 0, false); }
    size_t BlockSize() const { return body ? size_t(length) + 2 : 0; }

    // Hands the block to NetSend on the connection. A block that the connection refuses before
    // queueing (no such connection, sending refused, a message that can never fit a frame) is
    // freed here; either way the packet is empty afterwards. NetSend's result.
    int Send(int handle);
    // Gives the block up to the caller (who frees it with MemFree or hands it to NetSend).
    void* Release();

    uint16_t* frame = nullptr;  // the length word
    uint8_t* body = nullptr;    // the message id, then the payload
    int32_t length = 0;         // body length given at construction (id plus payload)
    void* buffer = nullptr;     // the allocated block (equal to frame)

private:
    void Free();
};
