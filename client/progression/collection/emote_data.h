// The emotes the player may use and the four quick-emote slots, and the emote table that maps an
// emote index to its icon, motion, second picture and voice file.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// The emote table's entry of an emote index (an index outside 0..65 takes entry 0).
int EmoteTableEntry(int emote);
// Entry + 4012, + 512 and + 1512.
int GetEmoteIconId(int emote);
int GetEmoteMotionId(int emote);
int GetEmoteShapeId(int emote);
// The voice of an emote for the acting character's sex flag: v = the entry; v below 37 gives
// "b%03d.ogg" (flag set) or "g%03d.ogg" with v + 17, v from 37 to 65 "beship%02d.ogg" with v,
// a larger v no name ("").
std::string GetEmoteVoiceFile(int emote, bool sexFlag);

class CEmoteData {
public:
    static constexpr int kEmotes = 66;
    static constexpr int kQuickEmotes = 4;
    // Emote index n is bought when flag n - 12 is set; the first 12 indexes have no flag.
    static constexpr int kFirstFlaggedEmote = 12;

    // Every flag cleared, every quick slot empty (-1).
    void Init();
    // Flag i (0..65) of the purchase flags; false (nothing written) for another i.
    bool SetPurchased(int flag, bool purchased);
    // Whether emote index n is bought (flag n - 12; false when that is outside the flags).
    bool IsPurchased(int emote) const;
    // Quick slot 0..3 = the emote index as a signed byte (255 is -1, empty). False for another
    // slot, which changes nothing.
    bool SetQuickEmote(int slot, int emote);
    // The emote of a quick slot 0..3 (-1 when empty); -1 for another slot.
    int GetQuickEmote(int slot) const;

private:
    std::array<uint8_t, kEmotes> purchased_{};
    std::array<int32_t, kQuickEmotes> quick_{-1, -1, -1, -1};
};
