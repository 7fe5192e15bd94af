// The guild-application lists: the guilds a player without a guild browses and applies to, by
// page, with the application window "WND_GUILD_APPLY"; and the applications to the own guild with
// the review window "WND_GUILD_APPLY_REVIEW". Each holds its records by value; the stage proc's
// social set makes them when their windows first ask.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

class CStageProc;
class CWndBase;

// One guild as messages 421 and 423 to 425 send it (56 bytes).
struct GuildApplyEntry {
    static constexpr size_t kSize = 56;
    static constexpr size_t kNameAt = 4, kNameEnd = 40, kLevelAt = 40, kMembersAt = 44, kCampAt = 48, kOpenAt = 52;
    uint32_t guildId = 0;  // 0: an empty entry
    std::string name;      // ends inside bytes 4 to 39
    uint32_t level = 0;
    uint32_t members = 0;
    uint32_t camp = 0;     // 1 to 4: also the browsing page that lists the guild
    uint8_t open = 0;      // chooses the apply button's text
    static GuildApplyEntry Decode(std::span<const uint8_t, kSize> record);
};

class CGuildApplyList {
public:
    // Page 0 all guilds (and a search's result), 1 to 4 the camps, 5 the guilds applied to.
    static constexpr int kPages = 6, kAppliedPage = 5;
    static constexpr size_t kAppliedCapacity = 5, kPageCapacity = 15;
    // A record of message 421: the page (32 bits), then the entry.
    static constexpr size_t kPagedRecordSize = 4 + GuildApplyEntry::kSize;
    // Requests of the application window wait this long after the last one.
    static constexpr int64_t kRequestWaitSeconds = 6;

    // Without a proc the lists keep their records and show nothing.
    explicit CGuildApplyList(CStageProc* proc = nullptr) : proc_(proc) {}

    static size_t Capacity(int page) { return page == kAppliedPage ? kAppliedCapacity : kPageCapacity; }
    static bool IsPage(int64_t page) { return page >= 0 && page < kPages; }

    // The six pages, empty.
    void ResetPages();
    void ClearPage(int page);
    // Appends when the page exists and holds fewer entries than its capacity.
    bool AddEntry(int page, const GuildApplyEntry& entry);
    // The first entry of that guild leaves the page.
    bool RemoveEntry(int page, uint32_t guildId);
    // The pages made again, each paged record (60 bytes) added to the page it names, then shown.
    void SetAll(std::span<const uint8_t> pagedRecords);
    // An existing page replaced by the entries (56 bytes each) with a guild id, however many
    // (the window shows 15); then shown.
    void SetPage(int page, std::span<const uint8_t> entries);
    // The server's answer to an application (applied) or a withdrawal.
    void OnApplyAnswer(bool applied, uint32_t result, const GuildApplyEntry& entry);

    // The window's requests: at most one per 6 wall-clock seconds (text 2369 otherwise).
    bool CanSend();
    void SendThrottled(int command, uint32_t a, uint32_t b);
    void Apply(uint32_t guildId);
    void LookInfo(uint32_t guildId);
    void RefreshPage();
    void Search();
    void ShowGuildInfo(const char* a, const char* b);
    // The page of the Lua global "WND_GUILD_APPLY_PAGE" shown (page 0 for one above 4).
    void Refresh();
    void ShowPage(uint32_t page);

    std::map<int, std::vector<GuildApplyEntry>> pages;
    int64_t lastRequestTime = 0;

private:
    CWndBase* Window() const;
    void ShowRows(CWndBase* window, const std::vector<const GuildApplyEntry*>& shown, size_t applied, bool allPage);

    CStageProc* proc_;
};

// One application to the own guild as message 426 sends it (48 bytes).
struct GuildApplicant {
    static constexpr size_t kSize = 48;
    static constexpr size_t kNameAt = 4, kNameEnd = 40, kLevelAt = 40, kClassAt = 44;
    uint32_t id = 0;  // the applicant's character id; 0: an empty entry
    std::string name;
    uint32_t level = 0;
    uint8_t classId = 0;
    static GuildApplicant Decode(std::span<const uint8_t, kSize> record);
};

class CGuildApplyReviewList {
public:
    static constexpr size_t kCapacity = 30, kPageRows = 15;
    // The review window asks the server again only after this many seconds.
    static constexpr int64_t kRequestWaitSeconds = 30;

    explicit CGuildApplyReviewList(CStageProc* proc = nullptr) : proc_(proc) { applicants.reserve(kCapacity); }
    // The list replaced by the records (48 bytes each) with an id, at most 30; then shown from
    // page 1.
    void SetList(std::span<const uint8_t> records);
    // The first applicant of that id leaves the list; the window shows the rest.
    bool Remove(uint32_t applicantId);
    // Accepts or refuses an application (guild command 31).
    void Reply(uint32_t applicantId, uint32_t answer);
    bool CanRequest();
    void Show();

    std::vector<GuildApplicant> applicants;
    int64_t lastRequestTime = 0;

private:
    CStageProc* proc_;
};
