// The pending coin list.
#include "client/social/store/pending_coin_list.h"

#include <algorithm>

#include "engine/charset/charset.h"
#include "engine/core/byte_reader.h"

namespace {

// The whole characters of the client's code page within the first `limit` bytes: a character
// whose bytes pass the limit or the text's end is left out with all after it.
std::string WholeCharacters(std::string_view text, size_t limit) {
    size_t n = 0;
    while (n < text.size()) {
        // A reported length below 1 counts as 1, so the loop always advances.
        const size_t length = size_t(std::max(1, CharSetLeadByteLength(static_cast<unsigned char>(text[n]))));
        // With a limit of 64, a two-byte character starting at byte 63 would end at 65, so the
        // text stops at 63 bytes.
        if (n + length > text.size() || n + length > limit) break;
        n += length;
    }
    return std::string(text.substr(0, n));
}

}  // namespace

void PendingCoinList::SetRecords(int32_t total, std::span<const PendingCoinRecord> records) {
    total_ = std::max(total, 0);
    records_.clear();
    const size_t n = std::min(records.size(), kMaxRecords);
    // The cut to 20 comes before the amount test: 25 records with three zero amounts among the
    // first 20 leave 17.
    for (size_t k = 0; k < n; ++k)
        if (records[k].amount > 0) records_.push_back(records[k]);
}

void PendingCoinList::SetWireRecords(int32_t total, int32_t count, std::span<const uint8_t> bytes) {
    const size_t held = bytes.size() / kPendingCoinWireSize;
    // A negative count becomes 0 before the cast, which would otherwise wrap it to a huge size
    // that limits nothing.
    const size_t n = std::min({held, size_t(std::max(count, 0)), kMaxRecords});
    std::vector<PendingCoinRecord> records(n);
    ByteReader reader(bytes);
    for (size_t k = 0; k < n; ++k) {
        ByteReader r = reader.sub(k * kPendingCoinWireSize, kPendingCoinWireSize);
        records[k].name = WholeCharacters(r.fixedText(0, 65), 64);
        records[k].amount = r.s32(65);
        records[k].releaseTime = int64_t(r.u64(69));
    }
    SetRecords(total, records);
}

bool PendingCoinList::NeedsRefresh(int64_t now) const {
    // 64 bits, since 20 amounts of 32 bits can add up past the 32-bit range.
    int64_t sum = 0;
    for (const PendingCoinRecord& r : records_) {
        if (r.releaseTime <= now) return true;
        sum += r.amount;
    }
    return records_.size() >= kMaxRecords && int64_t{total_} > sum;
}

bool PendingCoinList::RefreshDue(int64_t now) {
    if (!NeedsRefresh(now)) return false;
    if (now < lastRequest_ || now - lastRequest_ < kRefreshSeconds) return false;
    // Stamped only when a request is due, so refused calls don't lengthen the wait: after one at
    // 100, the next can come at 115.
    lastRequest_ = now;
    return true;
}
