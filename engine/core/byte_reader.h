// Bounds-checked little-endian access to outside bytes. Failure is sticky: once a read falls
// outside the span every later read returns 0 and ok() stays false, so a handler decodes fully
// and then checks ok() once before applying anything.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    size_t size() const { return size_; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    const uint8_t* data() const { return data_; }

    // True when [offset, offset + n) lies inside the span; overflow-safe; does not fail.
    bool has(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }

    // Reads at a fixed offset.
    uint8_t u8(size_t off) { return static_cast<uint8_t>(get(off, 1)); }
    uint16_t u16(size_t off) { return static_cast<uint16_t>(get(off, 2)); }
    uint32_t u32(size_t off) { return static_cast<uint32_t>(get(off, 4)); }
    uint64_t u64(size_t off) { return get(off, 8); }
    int8_t s8(size_t off) { return static_cast<int8_t>(u8(off)); }
    int16_t s16(size_t off) { return static_cast<int16_t>(u16(off)); }
    int32_t s32(size_t off) { return static_cast<int32_t>(u32(off)); }

    // n bytes at off (empty and failed when outside).
    std::span<const uint8_t> bytes(size_t off, size_t n) {
        if (!check(off, n)) return {};
        return {data_ + off, n};
    }
    // Fixed-width name field: up to the first zero inside the field.
    std::string_view fixedText(size_t off, size_t width) {
        auto b = bytes(off, width);
        size_t n = 0;
        while (n < b.size() && b[n]) ++n;
        return {reinterpret_cast<const char*>(b.data()), n};
    }
    // Zero-terminated text starting at off; stops at the end of the span (not a failure).
    std::string_view text(size_t off) {
        if (!check(off, 0)) return {};
        size_t n = 0;
        while (off + n < size_ && data_[off + n]) ++n;
        return {reinterpret_cast<const char*>(data_ + off), n};
    }
    // count records of recordSize bytes at off, overflow-safe.
    bool hasRecords(size_t off, size_t count, size_t recordSize) const {
        if (recordSize && count > (SIZE_MAX / recordSize)) return false;
        return has(off, count * recordSize);
    }
    ByteReader sub(size_t off, size_t n) {
        if (!check(off, n)) return ByteReader();
        return ByteReader(data_ + off, n);
    }

    // Sequential reads from a cursor.
    size_t pos() const { return pos_; }
    void seek(size_t p) {
        if (p > size_) ok_ = false;
        else pos_ = p;
    }
    size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
    uint8_t next8() { return static_cast<uint8_t>(advance(1)); }
    uint16_t next16() { return static_cast<uint16_t>(advance(2)); }
    uint32_t next32() { return static_cast<uint32_t>(advance(4)); }
    uint64_t next64() { return advance(8); }
    std::span<const uint8_t> nextBytes(size_t n) {
        auto b = bytes(pos_, n);
        if (ok_) pos_ += n;
        return b;
    }
    void skip(size_t n) {
        if (check(pos_, n)) pos_ += n;
    }

private:
    bool check(size_t off, size_t n) {
        if (!ok_ || !has(off, n)) {
            ok_ = false;
            return false;
        }
        return true;
    }
    uint64_t get(size_t off, size_t n) {
        if (!check(off, n)) return 0;
        uint64_t v = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, data_ + off, n);  // one load once n is known where this is inlined
        } else {
            for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(data_[off + i]) << (8 * i);
        }
        return v;
    }
    uint64_t advance(size_t n) {
        uint64_t v = get(pos_, n);
        if (ok_) pos_ += n;
        return v;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Little-endian writer over a fixed span: zero-filled on construction, refuses (sticky) to
// write past its length.
class ByteWriter {
public:
    ByteWriter(void* data, size_t size, bool zeroFill = true) : data_(static_cast<uint8_t*>(data)), size_(data ? size : 0) {
        if (zeroFill && data_) std::memset(data_, 0, size_);
    }
    bool ok() const { return ok_; }
    size_t size() const { return size_; }
    size_t pos() const { return pos_; }

    void put8(size_t off, uint8_t v) { put(off, v, 1); }
    void put16(size_t off, uint16_t v) { put(off, v, 2); }
    void put32(size_t off, uint32_t v) { put(off, v, 4); }
    void put64(size_t off, uint64_t v) { put(off, v, 8); }
    void putBytes(size_t off, const void* src, size_t n) {
        if (!check(off, n)) return;
        if (n) std::memcpy(data_ + off, src, n);
    }
    // Text into a fixed-width field, cut to width - 1 and zero-terminated.
    void putFixedText(size_t off, std::string_view text, size_t width) {
        if (!check(off, width) || width == 0) return;
        size_t n = text.size() < width ? text.size() : width - 1;
        std::memcpy(data_ + off, text.data(), n);
        std::memset(data_ + off + n, 0, width - n);
    }

    void next8(uint8_t v) { advance(v, 1); }
    void next16(uint16_t v) { advance(v, 2); }
    void next32(uint32_t v) { advance(v, 4); }
    void next64(uint64_t v) { advance(v, 8); }
    void nextBytes(const void* src, size_t n) {
        putBytes(pos_, src, n);
        if (ok_) pos_ += n;
    }

private:
    bool check(size_t off, size_t n) {
        if (!ok_ || off > size_ || n > size_ - off) {
            ok_ = false;
            return false;
        }
        return true;
    }
    void put(size_t off, uint64_t v, size_t n) {
        if (!check(off, n)) return;
        for (size_t i = 0; i < n; ++i) data_[off + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void advance(uint64_t v, size_t n) {
        put(pos_, v, n);
        if (ok_) pos_ += n;
    }

    uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};
