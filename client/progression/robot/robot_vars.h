// The typed variables of the auto-play settings store: seven kinds that differ only in their
// payload, each written as one record of the robot data file (id, type byte, payload).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/byte_reader.h"

enum RobotVarType : int32_t {
    kRobotVarInt = 1,
    kRobotVarBool = 2,
    kRobotVarString = 3,
    kRobotVarIntList = 4,
    kRobotVarInt2List = 5,
    kRobotVarStringList = 6,
    kRobotVarInt64 = 7,
};

// A list holds up to this many entries when read from a file; adding refuses once the count is
// above kRobotListAddLimit - 1, so a list built through the store holds at most 1999.
constexpr uint32_t kRobotListSlots = 2000;
constexpr size_t kRobotListAddLimit = 1999;
// The longest text a script may ask for (its length beyond the script's own string is zeros):
// a length from a script never becomes an allocation of gigabytes.
constexpr int32_t kRobotMaxTextLength = 1 << 20;

namespace robot_detail {
inline void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char(uint8_t(value >> (8 * i))));
}
// A text from the file: a 32-bit length n, then n bytes and a terminator. False (nothing taken)
// when the length or its bytes run past the end.
bool TakeText(ByteReader& in, std::string* text);
}  // namespace robot_detail

class CRobotVarBase {
public:
    CRobotVarBase(uint32_t id, int32_t type) : id(id), type(type) {}
    virtual ~CRobotVarBase() = default;
    CRobotVarBase(const CRobotVarBase&) = delete;
    CRobotVarBase& operator=(const CRobotVarBase&) = delete;
    // Appends the whole record (id, type byte, payload).
    virtual void Write(std::string& out) const {
        robot_detail::PutLe(out, id, 4);
        robot_detail::PutLe(out, uint32_t(type), 1);
    }
    // Reads the payload from the reader's position; false when it is damaged (a count above the
    // list's slots, a length beyond the bytes left, the bytes ending inside it), and then the
    // variable is to be dropped.
    virtual bool Read(ByteReader&) { return true; }
    // The debug line of the variable.
    virtual std::string DumpLine() const { return "BaseData:" + std::to_string(id) + " " + std::to_string(type) + "\n"; }
    void Dump() const { std::fputs(DumpLine().c_str(), stdout); }

    uint32_t id;
    int32_t type;
};

// ---- the payload kinds ----

template <class T, int32_t Type>
struct RobotScalarPayload {
    using Value = T;
    static constexpr int32_t kType = Type;
    static void Put(std::string& out, const Value& v) { robot_detail::PutLe(out, uint64_t(v), sizeof(T)); }
    static bool Take(ByteReader& in, Value& v) {
        if (in.remaining() < sizeof(T)) return false;
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t(in.next8()) << (8 * i);
        v = T(bits);
        return true;
    }
};
using RobotIntPayload = RobotScalarPayload<int32_t, kRobotVarInt>;
using RobotBoolPayload = RobotScalarPayload<uint8_t, kRobotVarBool>;
using RobotInt64Payload = RobotScalarPayload<int64_t, kRobotVarInt64>;

// A text with its stored length: the bytes (zero-padded up to the length) without the
// terminator the file and the readers add.
struct RobotTextPayload {
    using Value = std::string;
    static constexpr int32_t kType = kRobotVarString;
    static void Put(std::string& out, const Value& v) {
        robot_detail::PutLe(out, v.size(), 4);
        out.append(v);
        out.push_back('\0');
    }
    static bool Take(ByteReader& in, Value& v) { return robot_detail::TakeText(in, &v); }
};

using RobotPair = std::pair<int32_t, int32_t>;

// A counted list of items (at most kRobotListSlots read from a file).
template <class Item, int32_t Type>
struct RobotListPayload {
    using Value = std::vector<typename Item::Value>;
    static constexpr int32_t kType = Type;
    static void Put(std::string& out, const Value& v) {
        robot_detail::PutLe(out, v.size(), 4);
        for (const auto& item : v) Item::Put(out, item);
    }
    static bool Take(ByteReader& in, Value& v) {
        if (in.remaining() < 4) return false;
        const uint32_t count = in.next32();
        if (count > kRobotListSlots || uint64_t(count) * Item::kMinBytes > in.remaining()) return false;
        v.resize(count);
        for (auto& item : v) {
            if (!Item::Take(in, item)) return false;
        }
        return true;
    }
};
struct RobotIntItem : RobotIntPayload {
    static constexpr size_t kMinBytes = 4;
};
struct RobotPairItem {
    using Value = RobotPair;
    static constexpr size_t kMinBytes = 8;
    static void Put(std::string& out, const Value& v) {
        robot_detail::PutLe(out, uint32_t(v.first), 4);
        robot_detail::PutLe(out, uint32_t(v.second), 4);
    }
    static bool Take(ByteReader& in, Value& v) {
        if (in.remaining() < 8) return false;
        v.first = int32_t(in.next32());
        v.second = int32_t(in.next32());
        return true;
    }
};
// A text of a list is a plain zero-terminated text: written with its current byte length.
struct RobotListTextItem {
    using Value = std::string;
    static constexpr size_t kMinBytes = 5;
    static void Put(std::string& out, const Value& v) {
        const size_t length = std::char_traits<char>::length(v.c_str());
        robot_detail::PutLe(out, length, 4);
        out.append(v.c_str(), length);
        out.push_back('\0');
    }
    static bool Take(ByteReader& in, Value& v) {
        if (!robot_detail::TakeText(in, &v)) return false;
        v.resize(std::char_traits<char>::length(v.c_str()));
        return true;
    }
};
using RobotIntListPayload = RobotListPayload<RobotIntItem, kRobotVarIntList>;
using RobotInt2ListPayload = RobotListPayload<RobotPairItem, kRobotVarInt2List>;
using RobotStringListPayload = RobotListPayload<RobotListTextItem, kRobotVarStringList>;

// One variable kind over its payload.
template <class Payload>
class CRobotVar : public CRobotVarBase {
public:
    using Value = typename Payload::Value;
    static constexpr int32_t kType = Payload::kType;
    explicit CRobotVar(uint32_t id) : CRobotVarBase(id, Payload::kType) {}
    void Write(std::string& out) const override {
        CRobotVarBase::Write(out);
        Payload::Put(out, value);
    }
    bool Read(ByteReader& in) override { return Payload::Take(in, value); }
    std::string DumpLine() const override;

    Value value{};
};

using CRobotVarInt = CRobotVar<RobotIntPayload>;
using CRobotVarBool = CRobotVar<RobotBoolPayload>;
using CRobotVarIntList = CRobotVar<RobotIntListPayload>;
using CRobotVarInt2List = CRobotVar<RobotInt2ListPayload>;
using CRobotVarStringList = CRobotVar<RobotStringListPayload>;
using CRobotVarInt64 = CRobotVar<RobotInt64Payload>;

class CRobotVarString : public CRobotVar<RobotTextPayload> {
public:
    using CRobotVar::CRobotVar;
    // The stored length becomes length (0 below 1; at most kRobotMaxTextLength), the text the
    // first length bytes of text, or all of it followed by zeros when it is shorter: never a
    // byte beyond the text's own end.
    void SetText(std::string_view text, int32_t length);
    // The text as a zero-terminated text (up to its first zero byte).
    const char* Text() const { return value.c_str(); }
};

// A new variable of a type 1 to 7; null for any other type.
std::unique_ptr<CRobotVarBase> NewRobotVar(uint32_t id, int32_t type);
