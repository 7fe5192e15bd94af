// The item sets of the auto-play windows and the assist entries' packing.
#include "client/progression/autoplay/autoplay_items.h"

#include <algorithm>
#include <iterator>

namespace {
// Answers membership questions by a linear search of fixed id arrays, and packs a kind and a
// 24-bit value into one integer that UnpackTypeValue splits again.
constexpr int kBackItems[] = {3694, 15165, 20094, 20569, 20570, 20578, 20579, 74160};
constexpr int kOtherReturnItems[] = {1894, 1895, 1896, 1897, 1905, 6097};
constexpr int kPetFeedItems[] = {3374, 3375, 3376, 5331, 5332, 15166, 20074, 28861};

template <size_t N>
bool In(const int (&set)[N], int id) {
    return std::find(std::begin(set), std::end(set), id) != std::end(set);
}
}  // namespace

bool IsBackItemAllowed(int itemId) { return In(kBackItems, itemId); }
bool IsReturnItem(int itemId) { return In(kOtherReturnItems, itemId) || IsBackItemAllowed(itemId); }
bool IsPetFeedItem(int itemId) { return In(kPetFeedItems, itemId); }

// Kind 2 with value 5 gives 33554437, which unpacks to 2 and 5. A value of -1 is masked to
// 16777215 and comes back as that.
int32_t PackTypeValue(int32_t kind, int32_t value) {
    return int32_t(uint32_t(kind) * 16777216u + (uint32_t(value) & 0xFFFFFFu));
}

std::pair<int32_t, int32_t> UnpackTypeValue(int32_t packed) {
    return {int32_t(uint32_t(packed) >> 24), int32_t(uint32_t(packed) & 0xFFFFFFu)};
}
