// The outgoing message builder.
#include "client/app/net/send_packet.h"

#include <utility>

#include "engine/core/engine.h"
#include "platform/net/my_socket.h"
#include "platform/net/net.h"
#include "platform/net/net_frame.h"

// Builds one outgoing message and holds its memory until it is sent or given up. InitGameCommand
// goes through Init, and Init through Alloc, each adding its own field; Release, which Send also
// uses, is how the block leaves the packet unfreed. frame and body point into buffer, so all four
// fields are set and cleared together.
CSendPacket::~CSendPacket() { Free(); }

CSendPacket::CSendPacket(CSendPacket&& other) noexcept
    : frame(std::exchange(other.frame, nullptr)),
      body(std::exchange(other.body, nullptr)),
      length(std::exchange(other.length, 0)),
      buffer(std::exchange(other.buffer, nullptr)) {}

CSendPacket& CSendPacket::operator=(CSendPacket&& other) noexcept {
    // Without this test a self-move would free the very block it is about to take over.
    if (this != &other) {
        Free();
        frame = std::exchange(other.frame, nullptr);
        body = std::exchange(other.body, nullptr);
        length = std::exchange(other.length, 0);
        buffer = std::exchange(other.buffer, nullptr);
    }
    return *this;
}

void CSendPacket::Free() {
    MemFree(buffer);
    frame = nullptr;
    body = nullptr;
    length = 0;
    buffer = nullptr;
}

bool CSendPacket::Alloc(int bodyLength) {
    Free();
    // Init puts the id in block bytes 2 and 3, so a body under 2 bytes has no room for it. Free
    // has already run, so a refused length drops the earlier message too.
    if (bodyLength < 2 || bodyLength > kSendPacketMaxBody) return false;
    void* block = MemCalloc(size_t(bodyLength) + 2, 1);
    if (!block) return false;
    buffer = block;
    frame = static_cast<uint16_t*>(block);
    body = static_cast<uint8_t*>(block) + 2;
    length = bodyLength;
    // The word does not count itself: a body of 10 makes a 12-byte block whose length word is 10.
    ByteWriter(block, 2, false).put16(0, uint16_t(bodyLength));
    return true;
}

bool CSendPacket::Init(int messageId, int bodyLength) {
    Free();
    if (bodyLength <= 0) bodyLength = 2;
    if (!Alloc(bodyLength)) return false;
    ByteWriter(buffer, 4, false).put16(2, uint16_t(messageId));
    return true;
}

bool CSendPacket::InitGameCommand(int subCommand, int bodyLength, bool flag) {
    if (bodyLength <= 0) bodyLength = 4;
    if (!Init(flag ? 16 : 31, bodyLength)) return false;
    ByteWriter(body, size_t(length), false).put16(2, uint16_t(subCommand));
    return true;
}

int CSendPacket::Send(int handle) {
    if (!buffer) return 0;
    CMySocket* socket = NetGetSocket(handle);
    if (!socket || socket->sendRefused() || length + 2 >= kMessageNeverFits) {
        Free();  // refused before queueing: the block is still ours
        return 0;
    }
    // From here on the library owns the block whatever it answers.
    return NetSend(handle, Release());
}

void* CSendPacket::Release() {
    void* block = buffer;
    frame = nullptr;
    body = nullptr;
    length = 0;
    buffer = nullptr;
    return block;
}
