// What the house windows keep between the player's clicks while a stage proc lives: the furniture
// picked on the house map (its object handle, 0: none) and the farm value of the farm plot
// clicked last (the farm requests carry it). The piece being moved is the furniture store's.
#pragma once
#include <cstdint>

struct HouseEditState {
    uint32_t selectedFurniture = 0;
    uint32_t farmValue = 0;
};
