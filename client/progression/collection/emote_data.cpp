// The emote table and the emote flags.
#include "client/progression/collection/emote_data.h"

#include "engine/util/format_checked.h"

namespace {

// Emote index -> entry: 0 to 7, 11, 12, 20, 22, 8, 9, 10, 13, then 14 to 19, 21, then 23 to 65.
constexpr std::array<uint8_t, CEmoteData::kEmotes> kEmoteTable = [] {
    std::array<uint8_t, CEmoteData::kEmotes> table{};
    // These 23 entries fill indexes 0 to 22, so the loop below continues at index 23 with value
    // 23, and its 43 values complete the 66.
    const uint8_t head[] = {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 20, 22, 8, 9, 10, 13, 14, 15, 16, 17, 18, 19, 21};
    size_t n = 0;
    for (uint8_t v : head) table[n++] = v;
    for (int v = 23; v <= 65; ++v) table[n++] = uint8_t(v);
    return table;
}();
// Checks the last entry and both sides of the join at compile time, so an entry added to or
// dropped from the head fails the build.
static_assert(kEmoteTable[65] == 65 && kEmoteTable[22] == 21 && kEmoteTable[23] == 23);

constexpr int kEmoteIconBase = 4012, kEmoteMotionBase = 512, kEmoteShapeBase = 1512;
constexpr int kVoiceOffset = 17, kFirstShipVoice = 37, kLastShipVoice = 65;

}  // namespace

int EmoteTableEntry(int emote) { return emote >= 0 && emote < CEmoteData::kEmotes ? kEmoteTable[size_t(emote)] : kEmoteTable[0]; }
// Emote 8 has entry 11, which gives icon 4023, motion 523 and shape 1523.
int GetEmoteIconId(int emote) { return EmoteTableEntry(emote) + kEmoteIconBase; }
int GetEmoteMotionId(int emote) { return EmoteTableEntry(emote) + kEmoteMotionBase; }
int GetEmoteShapeId(int emote) { return EmoteTableEntry(emote) + kEmoteShapeBase; }

std::string GetEmoteVoiceFile(int emote, bool sexFlag) {
    const int v = EmoteTableEntry(emote);
    // Entry 11 gives "b028.ogg" with the flag set and "g028.ogg" without it; entry 37 is the first
    // to use its own number, as "beship37.ogg".
    if (v < kFirstShipVoice) return FormatCheckedString(sexFlag ? "b%03d.ogg" : "g%03d.ogg", v + kVoiceOffset);
    if (v <= kLastShipVoice) return FormatCheckedString("beship%02d.ogg", v);
    return {};
}

void CEmoteData::Init() {
    purchased_.fill(0);
    // Empty is -1 because 0 is a valid emote index.
    quick_.fill(-1);
}

bool CEmoteData::SetPurchased(int flag, bool purchased) {
    if (flag < 0 || flag >= kEmotes) return false;
    purchased_[size_t(flag)] = purchased ? 1 : 0;
    return true;
}

bool CEmoteData::IsPurchased(int emote) const {
    const int flag = emote - kFirstFlaggedEmote;
    // Emote 12 reads flag 0 and emote 65 flag 53. The range tests come first so that a lower emote
    // never indexes the array with a negative flag.
    return emote >= kFirstFlaggedEmote && flag < kEmotes && purchased_[size_t(flag)] != 0;
}

bool CEmoteData::SetQuickEmote(int slot, int emote) {
    if (slot < 0 || slot >= kQuickEmotes) return false;
    // Only the low byte survives: 255 is stored as -1, and 256 would become 0.
    quick_[size_t(slot)] = int8_t(uint8_t(emote));
    return true;
}

int CEmoteData::GetQuickEmote(int slot) const { return slot >= 0 && slot < kQuickEmotes ? int(int8_t(uint8_t(quick_[size_t(slot)]))) : -1; }
