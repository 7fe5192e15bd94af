// A server message's fixed part described once, as a list of fields, from which its record's
// members, its reader and the length of its fixed part all follow (the message list's minimum
// length is checked against that length when the program is built: message_layouts.cpp).
// Counted records and parts that depend on a value keep their reader code after the list.
//
// A field list is a macro taking (F, R) and calling, once per field in offset order,
//   F(kind, member, offset, n)    a field of the message
//   R(Record, member, offset, n)  a record described by its own field list, read at offset
// where kind is
//   U8 U16 U32 I32 U64   little-endian integers; n = 1 for one value, else an array of n values
//   Flag                 a byte read as true when not 0 (n = 1)
//   Name                 a name field of n bytes: up to its first zero, at most 32 bytes kept
//   Text                 a zero-terminated text to the message end (n = 0; a view into the
//                        message, valid while the message is)
//   Bytes                n bytes copied whole
// and for R, n = 1 for one record, else n records in a row, each as long as its own list.
// Offsets count from the start of the message (the 16-bit id is at 0); a record read at an
// offset has its own offsets counted from there.
//
// A record is declared with its list's members, then any members its reader code fills:
//   #define VR_OBJECT_TURN_FIELDS(F, R) F(U32, serverId, 2, 1) F(U8, facing, 6, 1)
//   struct ObjectTurnRecord { VR_OBJECT_TURN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER) };
//   VR_MESSAGE_FIELDS(ObjectTurnRecord, VR_OBJECT_TURN_FIELDS)
// and decoded with DecodeMessageFields (the whole fixed part is checked before any field is
// taken, so a short message fails with the record untouched). A record with a member function
// Derive() has it called after its fields were read (values the record keeps in another form).
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "client/stage/net/msg_reader.h"

enum class MsgFieldKind : uint8_t { U8, U16, U32, I32, U64, Flag, Name, Text, Bytes, Record };

// The longest name a name field keeps (its terminating zero comes after).
inline constexpr size_t kMsgNameKept = 32;

constexpr bool IsMsgScalar(MsgFieldKind kind) {
    return kind == MsgFieldKind::U8 || kind == MsgFieldKind::U16 || kind == MsgFieldKind::U32 ||
           kind == MsgFieldKind::I32 || kind == MsgFieldKind::U64 || kind == MsgFieldKind::Flag;
}

constexpr size_t MsgScalarWidth(MsgFieldKind kind) {
    switch (kind) {
    case MsgFieldKind::U8:
    case MsgFieldKind::Flag: return 1;
    case MsgFieldKind::U16: return 2;
    case MsgFieldKind::U32:
    case MsgFieldKind::I32: return 4;
    case MsgFieldKind::U64: return 8;
    default: return 0;
    }
}

// The bytes a field of the kind occupies in the message (a text: none beyond its start).
constexpr size_t MsgFieldSize(MsgFieldKind kind, size_t n) {
    if (IsMsgScalar(kind)) return MsgScalarWidth(kind) * n;
    return kind == MsgFieldKind::Text ? 0 : n;
}

template <MsgFieldKind K>
struct MsgScalar;
template <>
struct MsgScalar<MsgFieldKind::U8> { using type = uint8_t; };
template <>
struct MsgScalar<MsgFieldKind::U16> { using type = uint16_t; };
template <>
struct MsgScalar<MsgFieldKind::U32> { using type = uint32_t; };
template <>
struct MsgScalar<MsgFieldKind::I32> { using type = int32_t; };
template <>
struct MsgScalar<MsgFieldKind::U64> { using type = uint64_t; };
template <>
struct MsgScalar<MsgFieldKind::Flag> { using type = bool; };

template <MsgFieldKind K, size_t N>
struct MsgFieldStorage { using type = std::array<typename MsgScalar<K>::type, N>; };
template <MsgFieldKind K>
    requires(IsMsgScalar(K))
struct MsgFieldStorage<K, 1> { using type = typename MsgScalar<K>::type; };
template <size_t N>
struct MsgFieldStorage<MsgFieldKind::Name, N> { using type = char[std::min(N, kMsgNameKept) + 1]; };
template <size_t N>
struct MsgFieldStorage<MsgFieldKind::Text, N> { using type = std::string_view; };
template <size_t N>
struct MsgFieldStorage<MsgFieldKind::Bytes, N> { using type = std::array<uint8_t, N>; };
template <MsgFieldKind K, size_t N>
using MsgFieldType = typename MsgFieldStorage<K, N>::type;

template <class Record, size_t N>
struct MsgRecordStorage { using type = std::array<Record, N>; };
template <class Record>
struct MsgRecordStorage<Record, 1> { using type = Record; };
template <class Record, size_t N>
using MsgRecordType = typename MsgRecordStorage<Record, N>::type;

// One described field: its member name, kind, offset, the bytes it occupies and its n (the
// values of an array, the width of a name or a block, the records in a row); a record field also
// names its record's fields (offsets from the record's start, each record as long as its list).
struct MsgFieldDesc {
    const char* name;
    MsgFieldKind kind;
    uint32_t offset;
    uint32_t size;
    uint32_t count;
    std::span<const MsgFieldDesc> record = {};
};

// Where a field list's fixed part ends: the furthest end of its fields.
template <size_t N>
constexpr size_t MsgFieldsEnd(const MsgFieldDesc (&fields)[N]) {
    size_t end = 0;
    for (const MsgFieldDesc& f : fields) end = std::max<size_t>(end, size_t(f.offset) + f.size);
    return end;
}

// The description of a record: kFields, kEnd and Read (VR_MESSAGE_FIELDS specialises it).
template <class Record>
struct MsgFields;

template <MsgFieldKind K>
typename MsgScalar<K>::type ReadMsgScalar(MsgReader& r, size_t at, const char* field) {
    if constexpr (K == MsgFieldKind::U8) return r.u8(at, field);
    else if constexpr (K == MsgFieldKind::U16) return r.u16(at, field);
    else if constexpr (K == MsgFieldKind::U32) return r.u32(at, field);
    else if constexpr (K == MsgFieldKind::I32) return r.i32(at, field);
    else if constexpr (K == MsgFieldKind::U64) return r.u64(at, field);
    else return r.u8(at, field) != 0;
}

template <MsgFieldKind K, size_t N, class T>
void ReadMsgField(MsgReader& r, size_t at, T& out, const char* field) {
    if constexpr (K == MsgFieldKind::Name) {
        CopyMessageText(out, r.name(at, N, field));
    } else if constexpr (K == MsgFieldKind::Text) {
        out = r.text(at, field);
    } else if constexpr (K == MsgFieldKind::Bytes) {
        const StageMessage bytes = r.span(at, N, field);
        if (bytes.size() == N) std::memcpy(out.data(), bytes.data(), N);
    } else if constexpr (N == 1) {
        out = ReadMsgScalar<K>(r, at, field);
    } else {
        for (size_t k = 0; k < N; ++k) out[k] = ReadMsgScalar<K>(r, at + k * MsgScalarWidth(K), field);
    }
}

template <class Record>
void ReadMsgRecordFields(MsgReader& r, size_t at, Record& out) {
    MsgFields<Record>::Read(r, at, out);
    if constexpr (requires { out.Derive(); }) out.Derive();
}

template <class Record, size_t N, class T>
void ReadMsgRecord(MsgReader& r, size_t at, T& out) {
    if constexpr (N == 1) {
        ReadMsgRecordFields(r, at, out);
    } else {
        for (size_t k = 0; k < N; ++k) ReadMsgRecordFields(r, at + k * MsgFields<Record>::kEnd, out[k]);
    }
}

// The expansions of a field list: members, descriptions and reads.
#define VR_MSG_MEMBER(kind, member, offset, n) MsgFieldType<MsgFieldKind::kind, n> member{};
#define VR_MSG_RECORD_MEMBER(Type, member, offset, n) MsgRecordType<Type, n> member{};
#define VR_MSG_DESC(kind, member, offset, n) \
    MsgFieldDesc{#member, MsgFieldKind::kind, offset, uint32_t(MsgFieldSize(MsgFieldKind::kind, n)), uint32_t(n)},
#define VR_MSG_RECORD_DESC(Type, member, offset, n)                                                  \
    MsgFieldDesc{#member, MsgFieldKind::Record, offset, uint32_t(n * MsgFields<Type>::kEnd), uint32_t(n), \
                 MsgFields<Type>::kFields},
#define VR_MSG_READ(kind, member, offset, n) ReadMsgField<MsgFieldKind::kind, n>(r, at + (offset), o.member, #member);
#define VR_MSG_RECORD_READ(Type, member, offset, n) ReadMsgRecord<Type, n>(r, at + (offset), o.member);

// Declares the description of Record from its field list (at namespace scope, after Record).
#define VR_MESSAGE_FIELDS(Record, LIST)                                                                \
    template <>                                                                                        \
    struct MsgFields<Record> {                                                                         \
        static constexpr MsgFieldDesc kFields[] = {LIST(VR_MSG_DESC, VR_MSG_RECORD_DESC)};             \
        static constexpr size_t kEnd = MsgFieldsEnd(kFields);                                          \
        static void Read([[maybe_unused]] MsgReader& r, [[maybe_unused]] size_t at, Record& o) {      \
            LIST(VR_MSG_READ, VR_MSG_RECORD_READ)                                                      \
        }                                                                                              \
    };

// Reads Record's fixed part at offset `at`: when the message ends before the part does, the
// reader fails at the first field outside it and no field is taken.
template <class Record>
void DecodeFieldsAt(MsgReader& r, size_t at, Record& out) {
    if (!r.ok()) return;
    if (r.size() < at + MsgFields<Record>::kEnd) {
        for (const MsgFieldDesc& f : MsgFields<Record>::kFields) {
            if (at + f.offset + f.size > r.size()) {
                r.Fail(at + f.offset, f.name);
                return;
            }
        }
        r.Fail(r.size(), "fixed part");
        return;
    }
    ReadMsgRecordFields(r, at, out);
}

// Reads a message's fixed part into its record (see DecodeFieldsAt).
template <class Record>
void DecodeMessageFields(MsgReader& r, Record& out) {
    DecodeFieldsAt(r, 0, out);
}

// Reads a message's fixed part, then its counted part: `o.count` records of `size` bytes right
// after the fixed part, each decoded into (o.*list)[k]. A count below 0 fails at the count's
// offset; records past the message's end fail before any is taken.
template <class Record, class Item>
void DecodeCountedRecords(MsgReader& r, Record& o, std::vector<Item> Record::*list, size_t size, const char* field) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    if (o.count < 0) {
        for (const MsgFieldDesc& f : MsgFields<Record>::kFields)
            if (r.ok() && std::string_view(f.name) == "count") r.Fail(f.offset, f.name);
        if (r.ok()) r.Fail(0, "count");
        return;
    }
    const RecordRange range = r.records(MsgFields<Record>::kEnd, uint64_t(o.count), size, field);
    if (!r.ok()) return;
    (o.*list).resize(range.count);
    for (size_t k = 0; k < range.count; ++k) DecodeFieldsAt(r, range.at(k), (o.*list)[k]);
}

// Reads a message's fixed part, then the bytes of its counted part: `o.count` records of `size`
// bytes right after the fixed part, the product checked in 64 bits against what the message holds
// before any byte is taken (empty and the reader failed when the message is too short).
template <class Record>
StageMessage DecodeCountedRecordBytes(MsgReader& r, Record& o, size_t size, const char* field) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return {};
    const RecordRange range = r.records(MsgFields<Record>::kEnd, o.count, size, field);
    if (!r.ok()) return {};
    return r.span(range.offset, range.count * range.size, field);
}
