// The character-definition stores and the reader of their file (the engine's XML reader).
#include "client/data/tables/chardef.h"

#include <strings.h>

#include <map>

#include "engine/config/xml_parse.h"

namespace {

// Fills fixed arrays and two maps from one XML file, then answers lookups from memory by index or
// by number. LoadCharDefTables opens the file and the Read helpers search it by element name
// through the reader's shared state, so they belong between XmlOpen and XmlClose. Each array has a
// count beside it, and the lookups test an index against that count before they touch the array.
// Several lookups hand out pointers into these stores, so a caller must not keep one across a
// reload or FreeCharDefTables.
struct CharDefStores {
    int32_t body[2];  // 0 girl, 1 boy
    int32_t hair[2][kCharDefHairMax];
    int hairCount[2];
    CharColorDefine hcolor[kCharDefColorMax];
    int hcolorCount;
    CharColorDefine scolor[kCharDefColorMax];
    int scolorCount;
    RideDefine rides[kCharDefRideMax];
    int rideCount;
    int32_t slots[kCharDefSlots][kCharDefSlotLookMax];
    int slotCount[kCharDefSlots];
};
CharDefStores g_chardef;
std::map<int32_t, BubbleGroupDefine> g_bubbleGroups;
std::map<int32_t, BubbleDataDefine> g_bubbleData;

constexpr const char* kSlotNames[kCharDefSlots] = {"head", "right", "left", "body", "feet", "back", "hands"};

// A value that is present overwrites out; an absent one leaves it.
void ReadInt(XmlNode* node, const char* name, int32_t* out) {
    int v = 0;
    if (XmlGetAttrInt(node, name, 1, &v) == 0) *out = v;
}

// The numbers 1, 2, 3 ... of the first element of the name, appended while they exist; further
// numbers than the list holds are ignored.
void ReadNumberList(const char* element, int32_t* list, int* count, int max) {
    XmlNode* node = XmlFindNode(element);
    if (!XmlIsNode(node)) return;
    // Numbers count from 1 and the first one missing ends the list: with 1, 2 and 4 present, the
    // fourth is not reached.
    for (int n = 1;; ++n) {
        int v = 0;
        if (XmlGetAttrInt(node, "number", n, &v) != 0) break;
        if (*count < max) list[(*count)++] = v;
    }
}

void ReadFirstNumber(const char* element, int32_t* out) {
    XmlNode* node = XmlFindNode(element);
    if (XmlIsNode(node)) ReadInt(node, "number", out);
}

// Every element takes a place, with zeros for absent values; elements past the list are ignored.
void ReadColors(const char* element, CharColorDefine* list, int* count) {
    for (XmlNode* node = XmlFindNode(element); XmlIsNode(node); node = XmlNextNode(node)) {
        if (*count >= kCharDefColorMax) break;
        CharColorDefine& c = list[*count];
        ReadInt(node, "color", &c.color);
        ReadInt(node, "param1", &c.param1);
        // The reader writes 32-bit values while the field has 16, so the value passes through a
        // wider copy. The copy starts from the field so that an absent attribute changes nothing.
        // Only the low 16 bits are kept, and 65535 becomes -1.
        int32_t p2 = c.param2;
        ReadInt(node, "param2", &p2);
        c.param2 = static_cast<int16_t>(static_cast<uint16_t>(p2 & 0xFFFF));
        ReadInt(node, "param3", &c.param3);
        ++*count;
    }
}

}  // namespace

void LoadCharDefTables(const char* path) {
    g_chardef.hairCount[0] = g_chardef.hairCount[1] = 0;
    g_chardef.hcolorCount = g_chardef.scolorCount = 0;
    g_chardef.rideCount = 0;
    if (XmlOpen(path) != 0) return;
    // The searches below give only an element name, so the parser's node path is reset before the
    // first of them and again before the file is closed.
    XmlGetParser()->ResetNodePath();
    ReadFirstNumber("boy", &g_chardef.body[1]);
    ReadNumberList("bhair", g_chardef.hair[1], &g_chardef.hairCount[1], kCharDefHairMax);
    ReadFirstNumber("girl", &g_chardef.body[0]);
    ReadNumberList("ghair", g_chardef.hair[0], &g_chardef.hairCount[0], kCharDefHairMax);
    ReadColors("hcolor", g_chardef.hcolor, &g_chardef.hcolorCount);
    ReadColors("scolor", g_chardef.scolor, &g_chardef.scolorCount);
    // Entry 0 is an empty ride that does not come from the file. File entries start at index 1,
    // which leaves room for kCharDefRideMax - 1 of them, or 2047.
    g_chardef.rides[0] = RideDefine{};
    g_chardef.rideCount = 1;
    for (XmlNode* node = XmlFindNode("ride"); XmlIsNode(node); node = XmlNextNode(node)) {
        if (g_chardef.rideCount >= kCharDefRideMax) break;
        RideDefine& r = g_chardef.rides[g_chardef.rideCount++];
        ReadInt(node, "number", &r.number);
        ReadInt(node, "height", &r.height);
        ReadInt(node, "layer", &r.layer);
        ReadInt(node, "type", &r.type);
    }
    for (int s = 0; s < kCharDefSlots; ++s) {
        for (XmlNode* node = XmlFindNode(kSlotNames[s]); XmlIsNode(node); node = XmlNextNode(node)) {
            if (g_chardef.slotCount[s] >= kCharDefSlotLookMax) break;
            int v = 0;
            // Unlike a colour or a ride, an element without a number takes no place here, so a
            // slot's list has no gaps.
            if (XmlGetAttrInt(node, "number", 1, &v) == 0) g_chardef.slots[s][g_chardef.slotCount[s]++] = v;
        }
    }
    g_bubbleGroups.clear();
    for (XmlNode* node = XmlFindNode("bubble_group"); XmlIsNode(node); node = XmlNextNode(node)) {
        // The number starts at -1 so that an element without one fails the test below and is
        // dropped, as are 0 and negative numbers. When two elements share a number, the later one
        // replaces the earlier.
        BubbleGroupDefine g{-1, 0, 0, 0};
        ReadInt(node, "number", &g.number);
        ReadInt(node, "lbubble", &g.lbubble);
        ReadInt(node, "mbubble", &g.mbubble);
        ReadInt(node, "bbubble", &g.bbubble);
        if (g.number > 0) g_bubbleGroups[g.number] = g;
    }
    g_bubbleData.clear();
    for (XmlNode* node = XmlFindNode("bubble_data"); XmlIsNode(node); node = XmlNextNode(node)) {
        BubbleDataDefine d{-1, 0, 0, 0, 0};
        ReadInt(node, "number", &d.number);
        ReadInt(node, "obdnum", &d.obdnum);
        ReadInt(node, "toffsetx", &d.toffsetx);
        ReadInt(node, "toffsety", &d.toffsety);
        ReadInt(node, "tcolor", &d.tcolor);
        if (d.number > 0) g_bubbleData[d.number] = d;
    }
    XmlGetParser()->ResetNodePath();
    XmlClose();
}

// Ignores its argument and returns true even when the file cannot be opened, because
// LoadCharDefTables reports no result.
bool LoadCharDefStep(const char*) {
    LoadCharDefTables(kCharDefFilePath);
    return true;
}

void FreeCharDefTables() {
    // Assigning a value-initialised object zeroes every number and count at once. The empty ride
    // goes too, so GetRideRow(0) gives null until the next load.
    g_chardef = CharDefStores{};
    g_bubbleGroups.clear();
    g_bubbleData.clear();
}

// The rows are built on each call, so the counts are current. Names match without regard to case,
// an unknown name gives 0, and store must point to a string. "body" means the equipment slot, not
// the body numbers of boy and girl.
size_t CharDefStoreCount(const char* store) {
    struct Row {
        const char* name;
        size_t count;
    } rows[] = {
        {"boy_hair", static_cast<size_t>(g_chardef.hairCount[1])},
        {"girl_hair", static_cast<size_t>(g_chardef.hairCount[0])},
        {"hcolor", static_cast<size_t>(g_chardef.hcolorCount)},
        {"scolor", static_cast<size_t>(g_chardef.scolorCount)},
        {"rides", static_cast<size_t>(g_chardef.rideCount)},
        {"bubble_groups", g_bubbleGroups.size()},
        {"bubble_data", g_bubbleData.size()},
    };
    for (const Row& r : rows)
        if (strcasecmp(r.name, store) == 0) return r.count;
    for (int s = 0; s < kCharDefSlots; ++s)
        if (strcasecmp(kSlotNames[s], store) == 0) return static_cast<size_t>(g_chardef.slotCount[s]);
    return 0;
}

namespace datas {
namespace {
bool Within(int index, int count) { return index >= 0 && index < count; }
}  // namespace

// A gender other than 0 or 1 gives 0. Only a flag of exactly 1 adds the 50: a body number of 3
// gives 53 with flag 1 and 3 with flag 2.
int GetIndexedValue(int gender, int flag) {
    if (!Within(gender, 2)) return 0;
    return g_chardef.body[gender] + (flag == 1 ? 50 : 0);
}
// The gender is tested first because it also indexes hairCount; the || stops before that read when
// the gender is out of range.
int GetHairNumber(int gender, int flag, int index) {
    if (!Within(gender, 2) || !Within(index, g_chardef.hairCount[gender])) return 0;
    return g_chardef.hair[gender][index] + (flag == 1 ? 50 : 0);
}
int GetHairCount(int gender) { return Within(gender, 2) ? g_chardef.hairCount[gender] : 0; }
const CharColorDefine* GetHairColor(int index) {
    return Within(index, g_chardef.hcolorCount) ? &g_chardef.hcolor[index] : nullptr;
}
int GetHairColorCount() { return g_chardef.hcolorCount; }
const CharColorDefine* GetSkinColor(int index) {
    return Within(index, g_chardef.scolorCount) ? &g_chardef.scolor[index] : nullptr;
}
int GetSkinColorCount() { return g_chardef.scolorCount; }
const RideDefine* GetRideRow(int index) {
    return Within(index, g_chardef.rideCount) ? &g_chardef.rides[index] : nullptr;
}
int GetRideCount() { return g_chardef.rideCount; }
// A linear search from entry 0, whose number is 0, so looking for 0 finds the empty ride at index
// 0 rather than giving -1.
int FindRideIndex(int number) {
    for (int i = 0; i < g_chardef.rideCount; ++i)
        if (g_chardef.rides[i].number == number) return i;
    return -1;
}
int GetHeightScale(int index) {
    // In 16.16 form 65536 is 1.0, so 68608 is 1.046875 and 62464 is 0.953125: 3072 above and below
    // full size.
    constexpr int kScales[3] = {65536, 68608, 62464};
    return Within(index, 3) ? kScales[index] : 0;
}
int GetSlotLookNumber(int slot, int index) {
    if (!Within(slot, kCharDefSlots) || !Within(index, g_chardef.slotCount[slot])) return 0;
    return g_chardef.slots[slot][index];
}
int GetSlotLookCount(int slot) { return Within(slot, kCharDefSlots) ? g_chardef.slotCount[slot] : 0; }
// The key is the number from the file, not a position. The pointer stays good while other groups
// are added, since map nodes do not move, but clearing the map ends it.
const BubbleGroupDefine* GetBubbleGroup(int number) {
    auto it = g_bubbleGroups.find(number);
    return it == g_bubbleGroups.end() ? nullptr : &it->second;
}
const BubbleDataDefine* GetBubbleData(int number) {
    auto it = g_bubbleData.find(number);
    return it == g_bubbleData.end() ? nullptr : &it->second;
}
}  // namespace datas
