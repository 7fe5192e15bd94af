// The item sets of the auto-play windows: the return items a return slot accepts (with the eight
// that name a saved stage, IsBackItemAllowed), the pet foods of the assist window's pet slot, and
// the packing of an assist entry's kind and value into one integer.
#pragma once
#include <cstdint>
#include <utility>

// True for exactly the eight return items that take the player to the saved stage.
bool IsBackItemAllowed(int itemId);
// A return slot's items: 1905, 1894 to 1897, 6097 and the eight of IsBackItemAllowed.
bool IsReturnItem(int itemId);
bool IsPetFeedItem(int itemId);

// kind * 16777216 + (value & 0xFFFFFF) as a signed 32-bit number (computed unsigned, so kinds of
// 128 and above give negative numbers without overflow).
int32_t PackTypeValue(int32_t kind, int32_t value);
// Bits 24 to 31 as 0 to 255 and bits 0 to 23.
std::pair<int32_t, int32_t> UnpackTypeValue(int32_t packed);
