// The reader of one received game-server message.
#include "client/stage/net/msg_reader.h"

#include <string>

#include "engine/util/client_utils.h"

void MsgReader::Fail(size_t offset, const char* field) {
    if (ok_) {
        failOffset_ = offset;
        failField_ = field ? field : "";
    }
    ok_ = false;
    reader_.fail();
}


std::string_view MsgReader::name(size_t offset, size_t width, const char* field) {
    return Check(offset, width, field) ? reader_.fixedText(offset, width) : std::string_view();
}

std::string_view MsgReader::text(size_t offset, const char* field) {
    return Check(offset, 0, field) ? reader_.text(offset) : std::string_view();
}

StageMessage MsgReader::span(size_t offset, size_t length, const char* field) {
    return Check(offset, length, field) ? reader_.bytes(offset, length) : StageMessage();
}

StageMessage MsgReader::rest(size_t offset, const char* field) {
    if (!Check(offset, 0, field)) return {};
    return reader_.bytes(offset, size() - offset);
}

RecordRange MsgReader::records(size_t offset, uint64_t count, size_t size, const char* field) {
    // count < 2^32 and size < 2^32 in every layout; the product is formed in 64 bits and an
    // overflowing one is refused by Check's comparison with what is left.
    if (size && count > UINT64_MAX / size) {
        Fail(offset, field);
        return {};
    }
    if (!Check(offset, count * size, field)) return {};
    return {offset, size_t(count), size};
}

RecordWalk MsgReader::walk(size_t offset, uint64_t count, const TailRecordLayout& layout, const char* field) {
    RecordWalk walk;
    uint64_t least = uint64_t(layout.lead) + layout.fixed;
    if (layout.fixed < layout.tailLengthAt + 2 || (least && count > UINT64_MAX / least)) {
        Fail(offset, field);
        return walk;
    }
    if (!Check(offset, count * least, field)) return walk;
    walk.reader_ = this;
    walk.layout_ = layout;
    walk.position_ = offset;
    walk.left_ = size_t(count);
    walk.field_ = field ? field : "";
    return walk;
}

bool RecordWalk::Next(size_t& recordOffset, size_t& recordSize) {
    if (!reader_ || !left_ || !reader_->ok()) return false;
    size_t start = position_ + layout_.lead;
    if (!reader_->Check(position_, uint64_t(layout_.lead) + layout_.fixed, field_)) return false;
    size_t tail = reader_->reader_.u16(start + layout_.tailLengthAt);
    if (!reader_->Check(start, uint64_t(layout_.fixed) + tail, field_)) {
        left_ = 0;
        return false;
    }
    recordOffset = start;
    recordSize = layout_.fixed + tail;
    position_ = start + recordSize;
    --left_;
    return true;
}

void CopyMessageText(char* destination, size_t destinationSize, std::string_view text) {
    if (!destination || destinationSize == 0) return;
    // StrCopyN reads a zero-terminated source: the view is copied with its terminator first
    // (whole, so that a double-byte character at the cut is seen whole and left out).
    std::string source(text);
    StrCopyN(destination, source.c_str(), int(destinationSize - 1));
}
