// The class codes of the map objects. A code's low byte is its kind and the bits above narrow it:
// `IsKindOf(code)` is true for the code and every code under it (a pet is an NPC, every player a
// character made by the client).
#pragma once
#include "client/ui/wnd/base_class.h"

namespace class_code {
constexpr ClassCode kCharacter = 0x80000002;       // a character the server sent
constexpr ClassCode kCharacterClient = 0x102;      // a character the client made
constexpr ClassCode kOwnPlayer = 0x1102;
constexpr ClassCode kOtherPlayer = 0x80000102;
constexpr ClassCode kNpc = 0x80000202;
constexpr ClassCode kPet = 0x80010202;
constexpr ClassCode kGuardNpc = 0x80020202;
constexpr ClassCode kStatic = 0x80000004;
constexpr ClassCode kGatherPoint = 0x80000104;
constexpr ClassCode kStatic204 = 0x80000204;
constexpr ClassCode kStatic404 = 0x80000404;
constexpr ClassCode kHouse = 0x80000804;
constexpr ClassCode kFurniture = 0x80001004;
constexpr ClassCode kFarmPlot = 0x80002004;
}  // namespace class_code
