// The guild-application list (the guilds a player without a guild browses and applies to, by
// page) and the review list (the applications to the own guild): made by their handlers when the
// windows first ask, deleted with the stage proc. Each holds its records by value; the windows
// and requests come with the guild application feature.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

// One guild as messages 421 and 423 to 425 send it: the guild id at 0 (0: an empty entry), the
// camp (the browsing page that lists it) at 48; the rest as received.
struct GuildApplyEntry {
    static constexpr size_t kSize = 56;
    static constexpr size_t kCampAt = 48;
    uint32_t guildId = 0;
    uint32_t camp = 0;
    std::array<uint8_t, kSize> bytes{};
    static GuildApplyEntry Decode(std::span<const uint8_t, kSize> record);
};

class CGuildApplyList {
public:
    // Page 0 all guilds, 1 to 4 the camps, 5 the guilds applied to.
    static constexpr int kPages = 6, kAppliedPage = 5;
    static constexpr size_t kAppliedCapacity = 5, kPageCapacity = 15;
    // A record of message 421: the page (32 bits), then the entry.
    static constexpr size_t kPagedRecordSize = 4 + GuildApplyEntry::kSize;

    static size_t Capacity(int page) { return page == kAppliedPage ? kAppliedCapacity : kPageCapacity; }
    static bool IsPage(int64_t page) { return page >= 0 && page < kPages; }

    // The six pages, empty.
    void ResetPages();
    void ClearPage(int page);
    // Appends when the page exists and holds fewer entries than its capacity.
    bool AddEntry(int page, const GuildApplyEntry& entry);
    // The first entry of that guild leaves the page.
    bool RemoveEntry(int page, uint32_t guildId);
    // The pages made again and each paged record (60 bytes) added to the page it names.
    void SetAll(std::span<const uint8_t> pagedRecords);
    // The page emptied and the entries (56 bytes each) with a guild id appended, up to the page's
    // capacity; nothing for a page that does not exist.
    void SetPage(int page, std::span<const uint8_t> entries);

    std::map<int, std::vector<GuildApplyEntry>> pages;
    int64_t lastRequestTime = 0;
};

// One application to the own guild as message 426 sends it: the applicant's character id at 0
// (0: an empty entry); the rest as received.
struct GuildApplicant {
    static constexpr size_t kSize = 48;
    uint32_t id = 0;
    std::array<uint8_t, kSize> bytes{};
    static GuildApplicant Decode(std::span<const uint8_t, kSize> record);
};

class CGuildApplyReviewList {
public:
    static constexpr size_t kCapacity = 30;
    CGuildApplyReviewList() { applicants.reserve(kCapacity); }
    // The list replaced by the records (48 bytes each) with an id, at most 30.
    void SetList(std::span<const uint8_t> records);
    // The first applicant of that id leaves the list.
    bool Remove(uint32_t applicantId);

    std::vector<GuildApplicant> applicants;
    int64_t lastRequestTime = 0;
};
