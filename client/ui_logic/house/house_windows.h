// The house windows: the house information (values, rank and its bonus, grade rows), the furniture
// information and list (its kind filter), the furniture types shown, the furniture recycle window
// (its five slots and total) and the house ranking's billboard list.
#pragma once
#include <array>
#include <cstdint>

#include "client/stage/house/house_records.h"
#include "client/ui/wnd/wnd_handle.h"

namespace house_windows {

// One row of the house grades: the score that reaches it and up to three text ids (0: none).
struct HouseGrade {
    uint32_t threshold;
    std::array<int, 3> texts;
};
inline constexpr std::array<HouseGrade, 15> kHouseGrades = {{
    {0, {2482, 0, 0}},          {500, {2483, 2484, 2485}},   {900, {2486, 0, 0}},
    {1500, {2487, 2488, 2489}}, {2700, {2490, 0, 0}},        {4500, {2491, 2492, 2493}},
    {9000, {2494, 0, 0}},       {15000, {2495, 2496, 2497}}, {27000, {2498, 2499, 2500}},
    {40000, {2501, 2502, 2503}}, {48000, {2878, 2879, 2880}}, {56000, {2881, 2882, 2883}},
    {64000, {2884, 2885, 2886}}, {72000, {2887, 2888, 2889}}, {84000, {2890, 2891, 2892}},
}};
// The grade of a score: the thresholds above 0 it reaches, plus 1 (1 to 15).
int GradeOfScore(uint64_t score);
// The bonus of a house rank (1 is best; 0 or above 200: none) and of the level value.
int RankBonus(int rank);
int LevelBonus(int level);
// Whether a furniture type filter lists a furniture type: 0 lists all, a type lists itself, and
// the group filters 31, 32 and 61 to 64 their member types.
bool FurnitureTypeMatches(int filter, int type);
// The number of placed pieces a house of the kind holds (0 for an unknown kind).
int FurnitureLimitOfHouseKind(int kind);

// Controls of WND_HOUSEINFO found under the caller name "UpdateHouseInfo" (a missing one is
// traced and left): a number shown as text 2505 (hidden below 1), a signed value, a text.
void SetHouseInfoNumber(WndHandle window, int control, int value);
void BindHouseInfoValue(WndHandle window, int control, int32_t value);
void SetHouseInfoText(WndHandle window, int control, const char* text);

// WND_HOUSEINFO refilled from the house values (only while it is open).
void UpdateHouseInfo(const HouseInfo& info);
// WND_FURNITUREINFO: the score, the number of pieces against the limit and the kinds placed;
// with full, also the floor piece's icon and the owner line.
void UpdateFurnitureInfoWnd(int full);
// WND_FURNITURELIST: the unplaced furniture of the house storage that the filter lists.
void UpdateFurnitureList();
// The type controls of a furniture type window that have placed or stored furniture, stacked.
void InsertFurnitureType(WndHandle window);
// The billboard list of the house ranking (panel 27603 shown).
void UpdateHouseBillboardList();

// The menu clicks on house-map objects: a placed piece of furniture on the house map (stage 500)
// is picked and Lua OnFurnitureMenu told whether it is a wall piece (kinds 1 to 3); a house
// object's handle goes to WND_CLICK_HOUSEOBJ_ID and Lua OnHouseObjMenu; a farm plot makes the
// farm control (Lua CreateFarmControl), moves WND_FARM to the point within the screen and keeps
// the plot's id as the farm value. Any other object opens nothing.
void OpenFurnitureMenu(uint32_t object);
void OpenHouseObjMenu(uint32_t object);
void OpenFarmControl(uint32_t object, int x, int y);
// The panel of a house come into view (window 12965, made for each call): its waiting count
// (the house's second value) in 12967 and its two captions (its name, then its owner) in 12966;
// attached above the house in slot 4, centred 10 pixels right of it. Nothing without the own
// character, a house object or the window's definition.
void ShowHouseWaitList(uint32_t house);

// ---- the furniture recycle window (WND_FURNITURE_RECYCLE) ----
inline constexpr int kRecycleFirstSlot = 27303, kRecycleSlots = 5, kRecycleTotalControl = 27639;
// The item use while the window is open: true when the window took (or refused with a line) the
// item of the bag slot.
bool UseItemOnFurnitureRecycle(int bagSlot);
// The item of the bag slot into the slot control (refusals: not furniture 2446, locked 4310,
// time-limited 2926; a position outside the bag and the house storage is not taken); then the
// total shown.
void PutFurnitureInRecycleSlot(WndHandle slotWindow, int bagSlot);
// The five slots emptied and the total 0.
void ClearFurnitureRecycle(WndHandle window);
// The points of the filled slots: the sum of each item's recycle value and its furniture score.
int64_t RecycleTotal(WndHandle window);

}  // namespace house_windows
