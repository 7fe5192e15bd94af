// The pending coins the item mall shows: named amounts with a release time and their total, as
// the server lists them (message 435), and when to ask the server for the list again.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct PendingCoinRecord {
    std::string name;  // at most 64 bytes, whole characters
    int32_t amount = 0;
    int64_t releaseTime = 0;  // seconds since 1970 (UTC)
};

// A record of message 435: the name in 65 bytes, the amount, the release time.
constexpr size_t kPendingCoinWireSize = 77;

class PendingCoinList {
public:
    static constexpr size_t kMaxRecords = 20;
    static constexpr int64_t kRefreshSeconds = 15;

    // The total (negative as 0) and the first 20 records, less those of amount 0 or below.
    void SetRecords(int32_t total, std::span<const PendingCoinRecord> records);
    // The records of message 435: at most count of the 77-byte records the bytes hold.
    void SetWireRecords(int32_t total, int32_t count, std::span<const uint8_t> records);
    // A record released at or before now, or a full list that shows less than the total.
    bool NeedsRefresh(int64_t now) const;
    // NeedsRefresh, at most once per 15 seconds of the wall clock (never while it goes back);
    // true keeps now as the time of the request.
    bool RefreshDue(int64_t now);

    int32_t Total() const { return total_; }
    const std::vector<PendingCoinRecord>& Records() const { return records_; }
    int64_t LastRefreshRequest() const { return lastRequest_; }

private:
    std::vector<PendingCoinRecord> records_;
    int32_t total_ = 0;
    int64_t lastRequest_ = 0;
};
