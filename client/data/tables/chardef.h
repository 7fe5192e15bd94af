// The character definitions of "setting\chardef.xml": body and hair numbers, hair and skin
// colours, rides, the equipment look numbers of each slot and the speech-bubble styles, with
// their lookups. Lookups outside a list's count give 0 or null.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr const char* kCharDefFilePath = "setting\\chardef.xml";
constexpr int kCharDefHairMax = 64;
constexpr int kCharDefColorMax = 64;
constexpr int kCharDefRideMax = 2048;  // the empty entry 0 included
constexpr int kCharDefSlotLookMax = 64;
constexpr int kCharDefSlots = 7;  // head, right, left, body, feet, back, hands

struct CharColorDefine {
    int32_t color;
    int32_t param1;
    int16_t param2;
    int32_t param3;
};
struct RideDefine {
    int32_t number, height, layer, type;
};
struct BubbleGroupDefine {
    int32_t number, lbubble, mbubble, bbubble;
};
struct BubbleDataDefine {
    int32_t number, obdnum, toffsetx, toffsety, tcolor;
};

// Fills the stores from the file; a file that cannot be opened leaves them empty.
void LoadCharDefTables(const char* path);
bool LoadCharDefStep(const char* systemFile);  // the load step: the file above, no result
void FreeCharDefTables();

// Entry counts by store name ("boy_hair", "girl_hair", "hcolor", "scolor", "rides", "head",
// "right", "left", "body", "feet", "back", "hands", "bubble_groups", "bubble_data").
size_t CharDefStoreCount(const char* store);

namespace datas {
// gender 0 girl, 1 boy; flag 1 adds 50.
int GetIndexedValue(int gender, int flag);
int GetHairNumber(int gender, int flag, int index);
int GetHairCount(int gender);
const CharColorDefine* GetHairColor(int index);
int GetHairColorCount();
const CharColorDefine* GetSkinColor(int index);
int GetSkinColorCount();
const RideDefine* GetRideRow(int index);
int GetRideCount();
// The index of the first ride entry (entry 0 included) with the number, or -1.
int FindRideIndex(int number);
// 16.16 scales of the heights 0..2 (0 outside).
int GetHeightScale(int index);
int GetSlotLookNumber(int slot, int index);
int GetSlotLookCount(int slot);
const BubbleGroupDefine* GetBubbleGroup(int number);
const BubbleDataDefine* GetBubbleData(int number);
}  // namespace datas
