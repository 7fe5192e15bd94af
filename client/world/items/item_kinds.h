// Item kinds (an item record's type) that several parts of the client test by number.
#pragma once

namespace item_kind {
inline constexpr int kPet = 23;
inline constexpr int kFurniture = 58;
}  // namespace item_kind
