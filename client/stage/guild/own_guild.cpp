// The own guild's record: the guild block's fields, the member records, the notice.
#include "client/stage/guild/own_guild.h"

#include <algorithm>
#include <cstring>

#include "client/stage/net/msg_reader.h"
#include "engine/core/byte_reader.h"

namespace {

// Converts the guild block and member records between their received bytes and decoded fields, and
// keeps the live copy in step with later changes. Decode keeps the raw bytes beside the fields,
// and Encode overlays the current fields on that copy, so bytes without a field survive the round
// trip. The OwnGuild setters change only decoded fields, so a reader of changed data needs the
// fields or Encode, not the stored bytes.
void PutGuildU32(std::span<uint8_t> out, size_t at, uint32_t v) {
    for (size_t k = 0; k < 4; ++k) out[at + k] = uint8_t(v >> (8 * k));
}

// A name field of `width` bytes: up to its first zero, whole characters within kNameKept bytes.
void GuildNameFrom(char (&out)[GuildBlock::kNameKept + 1], const ByteReader& r, size_t at, size_t width) {
    const uint8_t* p = r.data() + at;
    // A field with no zero byte yields its full width, so the scan never runs into the next field.
    const size_t n = static_cast<size_t>(std::find(p, p + width, uint8_t(0)) - p);
    CopyMessageText(out, std::string_view(reinterpret_cast<const char*>(p), n));
}

// Writes a kept name (at most 32 bytes) into a field of `width` bytes, zero-filled after it.
void GuildNameTo(std::span<uint8_t> out, size_t at, size_t width, const char* name) {
    std::fill(out.begin() + at, out.begin() + at + width, uint8_t(0));
    // A 32-byte guild name fills its 32-byte field with no zero after it; the 33-byte rank fields
    // keep at least one.
    std::memcpy(out.data() + at, name, std::min(std::strlen(name), width));
}

}  // namespace

GuildBlock GuildBlock::Decode(std::span<const uint8_t, kSize> block) {
    GuildBlock b;
    std::copy(block.begin(), block.end(), b.bytes.begin());
    ByteReader r(block.data(), block.size());
    b.value = r.u32(kValueAt);
    GuildNameFrom(b.name, r, kNameAt, kNameWidth);
    for (size_t k = 0; k < kRanks; ++k) GuildNameFrom(b.rankNames[k], r, kRankNamesAt + k * kRankNameWidth, kRankNameWidth);
    for (size_t k = 0; k < kValues; ++k) b.values[k] = r.u32(kValuesAt + 4 * k);
    b.mark = r.u32(kMarkAt);
    b.bank = r.u32(kBankAt);
    b.flagA = r.u8(kFlagAAt) != 0;
    b.flagB = r.u8(kFlagBAt) != 0;
    return b;
}

std::array<uint8_t, GuildBlock::kSize> GuildBlock::Encode() const {
    // Starting from the received bytes matters: a zeroed array would lose whatever has no decoded
    // field.
    std::array<uint8_t, kSize> out = bytes;
    PutGuildU32(out, kValueAt, value);
    GuildNameTo(out, kNameAt, kNameWidth, name);
    for (size_t k = 0; k < kRanks; ++k) GuildNameTo(out, kRankNamesAt + k * kRankNameWidth, kRankNameWidth, rankNames[k]);
    for (size_t k = 0; k < kValues; ++k) PutGuildU32(out, kValuesAt + 4 * k, values[k]);
    PutGuildU32(out, kMarkAt, mark);
    PutGuildU32(out, kBankAt, bank);
    // Decode takes any nonzero byte as true, so a received 5 is written back as 1.
    out[kFlagAAt] = flagA ? 1 : 0;
    out[kFlagBAt] = flagB ? 1 : 0;
    return out;
}

GuildMember GuildMember::Decode(std::span<const uint8_t, kSize> record) {
    GuildMember m;
    std::copy(record.begin(), record.end(), m.bytes.begin());
    ByteReader r(record.data(), record.size());
    m.id = r.u32(kIdAt);
    m.rank = r.u8(kRankAt);
    m.contribution = r.u32(kContributionAt);
    return m;
}

std::array<uint8_t, GuildMember::kSize> GuildMember::Encode() const {
    std::array<uint8_t, kSize> out = bytes;
    PutGuildU32(out, kIdAt, id);
    out[kRankAt] = rank;
    PutGuildU32(out, kContributionAt, contribution);
    return out;
}

void OwnGuild::SetNotice(std::string_view text) {
    char kept[kNoticeBytes] = {};
    CopyMessageText(kept, text);
    notice_ = kept;
}

void OwnGuild::Clear() {
    // The rejoin time is left alone, since the wait must outlast the guild's data.
    block = GuildBlock();
    members.clear();
    notice_.clear();
}

bool OwnGuild::SetRankName(uint64_t index, std::string_view name) {
    if (index >= GuildBlock::kRanks) return false;
    CopyMessageText(block.rankNames[index], name);
    return true;
}

bool OwnGuild::SetValue(uint64_t index, uint32_t value) {
    if (index >= GuildBlock::kValues) return false;
    block.values[index] = value;
    return true;
}

bool OwnGuild::SetMemberRank(uint32_t id, uint8_t rank) {
    auto it = members.find(id);
    if (it == members.end()) return false;
    it->second.rank = rank;
    return true;
}

bool OwnGuild::ChangeContribution(uint32_t id, int32_t change) {
    auto it = members.find(id);
    if (it == members.end()) return false;
    // The sum is taken in 64 bits so it can't wrap before clamping: 10 changed by -25 gives 0, not
    // a huge unsigned number.
    const int64_t sum = int64_t(it->second.contribution) + change;
    it->second.contribution = uint32_t(std::clamp<int64_t>(sum, 0, UINT32_MAX));
    return true;
}

void OwnGuild::SetMembers(std::span<const uint8_t> records) {
    members.clear();
    // A trailing partial record is ignored: 120 bytes hold two 53-byte records and 14 unused
    // bytes.
    for (size_t at = 0; at + GuildMember::kSize <= records.size(); at += GuildMember::kSize) {
        const GuildMember m = GuildMember::Decode(records.subspan(at).first<GuildMember::kSize>());
        // When a member id repeats, the later record replaces the earlier one.
        members[m.id] = m;
    }
}
