// The own guild as the stage keeps it: the guild block (its named fields decoded, the bytes only
// the guild window reads kept beside them), the member records by member id, the notice and the
// wall-clock time from which the own character may join a guild again.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "client/stage/net/guild_messages.h"

struct GuildBlock {
    static constexpr size_t kSize = kGuildBlockSize;
    static constexpr size_t kRanks = 4, kValues = 5;
    // Offsets of the named fields in the block.
    static constexpr size_t kValueAt = 4, kNameAt = 12, kNameWidth = 32, kRankNamesAt = 78, kRankNameWidth = 33, kValuesAt = 210,
                            kMarkAt = 230, kBankAt = 234, kFlagAAt = 238, kFlagBAt = 239;
    // The longest name kept (whole characters of the client code page).
    static constexpr size_t kNameKept = 32;

    uint32_t value = 0;               // set by event 19
    char name[kNameKept + 1] = {};    // the guild's name
    char rankNames[kRanks][kNameKept + 1] = {};
    uint32_t values[kValues] = {};    // set by event 8
    uint32_t mark = 0;                // shown with the guild name above characters
    uint32_t bank = 0;
    bool flagA = false, flagB = false;  // block bytes 238 and 239
    // The block as received; Encode writes the fields above over a copy of it.
    std::array<uint8_t, kSize> bytes{};

    static GuildBlock Decode(std::span<const uint8_t, kSize> block);
    std::array<uint8_t, kSize> Encode() const;
    bool empty() const { return name[0] == 0; }
};

struct GuildMember {
    static constexpr size_t kSize = kGuildMemberRecordSize;
    static constexpr size_t kIdAt = 0, kRankAt = 42, kContributionAt = 44;
    uint32_t id = 0;
    uint8_t rank = 0;
    uint32_t contribution = 0;
    // The record as received (the guild window reads the rest); Encode writes the fields over it.
    std::array<uint8_t, kSize> bytes{};

    static GuildMember Decode(std::span<const uint8_t, kSize> record);
    std::array<uint8_t, kSize> Encode() const;
};

class OwnGuild {
public:
    // Whole characters of the notice, its zero byte within 1024 bytes.
    static constexpr size_t kNoticeBytes = 1024;
    // How long the own character waits before joining a guild again after leaving one.
    static constexpr int64_t kRejoinWaitSeconds = 7200;

    GuildBlock block;
    std::map<uint32_t, GuildMember> members;

    const std::string& Notice() const { return notice_; }
    void SetNotice(std::string_view text);

    // The block, the notice and the members emptied (the own character left the guild).
    void Clear();
    // A rank name: false (nothing written) for an index outside 0 to 3.
    bool SetRankName(uint64_t index, std::string_view name);
    // Guild value 0 to 4: false (nothing written) for another index.
    bool SetValue(uint64_t index, uint32_t value);
    // The rank byte of a held member; false when the member is not held.
    bool SetMemberRank(uint32_t id, uint8_t rank);
    // A held member's contribution changed by a signed amount, never below 0 nor above the
    // 32-bit range; false when the member is not held.
    bool ChangeContribution(uint32_t id, int32_t change);
    // The member list replaced by the records (53 bytes each, keyed by their member ids).
    void SetMembers(std::span<const uint8_t> records);

    // The wall-clock second from which the own character may join again (0: no wait).
    int64_t rejoinAt = 0;

private:
    std::string notice_;
};
