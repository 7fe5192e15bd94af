// The reader of one received game-server message: a thin layer over ByteReader that names each
// field, keeps the offset and name of the first read that fell outside the message, and walks
// counted records (fixed records, and records whose size carries a per-record tail length).
// Failure is sticky: after the first bad read every read gives 0 or an empty value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/byte_reader.h"

// One received message: its bytes from the 16-bit id on, with its length.
using StageMessage = std::span<const uint8_t>;

// A checked range of `count` records of `size` bytes from `offset`; empty when the range failed.
struct RecordRange {
    size_t offset = 0;
    size_t count = 0;
    size_t size = 0;
    size_t at(size_t index) const { return offset + index * size; }
};

// Records that carry their own tail: `lead` bytes before each record, a fixed part of `fixed`
// bytes, and a 16-bit tail length at `tailLengthAt` inside the fixed part; a record occupies
// lead + fixed + tail bytes.
struct TailRecordLayout {
    size_t lead = 0;
    size_t fixed = 0;
    size_t tailLengthAt = 0;
};

class MsgReader;

// Walks `count` tail records; Next gives the offset of each record's fixed part (after its lead
// bytes) and its whole size without the lead. Each step checks that the record and its tail lie
// inside the message before giving it; a record that runs past the end fails the reader.
class RecordWalk {
public:
    RecordWalk() = default;
    bool Next(size_t& recordOffset, size_t& recordSize);
    size_t remaining() const { return left_; }

private:
    friend class MsgReader;
    MsgReader* reader_ = nullptr;
    TailRecordLayout layout_;
    size_t position_ = 0;
    size_t left_ = 0;
    const char* field_ = "";
};

class MsgReader {
public:
    explicit MsgReader(StageMessage message) : reader_(message.data(), message.size()), message_(message) {}
    MsgReader(const uint8_t* bytes, size_t length) : MsgReader(StageMessage(bytes, bytes ? length : 0)) {}

    size_t size() const { return message_.size(); }
    bool ok() const { return ok_; }
    // The offset and field name of the first read outside the message (0 and "" while ok).
    size_t failOffset() const { return failOffset_; }
    const char* failField() const { return failField_; }
    // The message id (0 for a message shorter than 2 bytes; never fails the reader).
    uint16_t id() const { return message_.size() >= 2 ? uint16_t(message_[0] | message_[1] << 8) : 0; }

    // The fixed-width reads, inline: a handler makes many of them for every message.
    uint8_t u8(size_t offset, const char* field) { return Check(offset, 1, field) ? reader_.u8(offset) : 0; }
    uint16_t u16(size_t offset, const char* field) { return Check(offset, 2, field) ? reader_.u16(offset) : 0; }
    uint32_t u32(size_t offset, const char* field) { return Check(offset, 4, field) ? reader_.u32(offset) : 0; }
    int32_t i32(size_t offset, const char* field) { return Check(offset, 4, field) ? reader_.s32(offset) : 0; }
    uint64_t u64(size_t offset, const char* field) { return Check(offset, 8, field) ? reader_.u64(offset) : 0; }
    // A fixed name field of `width` bytes in the client code page: up to the first zero inside
    // the field, never past the field or the message.
    std::string_view name(size_t offset, size_t width, const char* field = "name");
    // A zero-terminated text running to the message end; ends at the end when no zero follows.
    std::string_view text(size_t offset, const char* field = "text");
    // `length` bytes at `offset` (handed whole to another object, which reads them through its
    // own MsgReader).
    StageMessage span(size_t offset, size_t length, const char* field = "span");
    // The bytes from `offset` to the message end.
    StageMessage rest(size_t offset, const char* field = "span");
    // count x size bytes from offset, the product in 64 bits, compared with what is left before
    // anything is read.
    RecordRange records(size_t offset, uint64_t count, size_t size, const char* field = "records");
    // count tail records from offset: count x (lead + fixed) is compared with what is left first.
    RecordWalk walk(size_t offset, uint64_t count, const TailRecordLayout& layout, const char* field = "records");

    // Marks the reader failed at offset (a value that breaks the layout); the first failure stays.
    void Fail(size_t offset, const char* field);

private:
    friend class RecordWalk;
    bool Check(size_t offset, uint64_t length, const char* field) {
        if (ok_ && length <= SIZE_MAX && reader_.has(offset, size_t(length))) return true;
        if (ok_) Fail(offset, field);
        return false;
    }

    ByteReader reader_;
    StageMessage message_;
    bool ok_ = true;
    size_t failOffset_ = 0;
    const char* failField_ = "";
};

// Bounded copy of a text read from a message into a fixed buffer: whole characters of the
// client code page that fit before the terminating zero.
void CopyMessageText(char* destination, size_t destinationSize, std::string_view text);
template <size_t N>
void CopyMessageText(char (&destination)[N], std::string_view text) {
    CopyMessageText(destination, N, text);
}
