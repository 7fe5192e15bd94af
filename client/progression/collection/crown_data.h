// Crowns (titles) and prestige: the owned and seen crown sets, the equipped crown, the prestige
// points summed over the owned crowns (Crown records) and the level they reach (Prestige records).
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>

class CCrownData {
public:
    // Crown ids run from 1 to 1023; bit 0 of each set is never used.
    static constexpr int kCrownBits = 1024;
    static constexpr size_t kSetBytes = kCrownBits / 8;
    static constexpr int kMaxPrestigeLevel = 2000;
    static bool IsCrownId(int id) { return id >= 1 && id < kCrownBits; }

    // Both sets, the equipped crown, points and level 0; not initialised.
    void Reset();
    bool Has(int id) const { return IsCrownId(id) && owned_.test(size_t(id)); }
    // Owned and not seen.
    bool IsNew(int id) const { return Has(id) && !seen_.test(size_t(id)); }
    bool IsSeen(int id) const { return IsCrownId(id) && seen_.test(size_t(id)); }
    // Marks an owned crown seen; nothing for another id.
    void MarkSeen(int id);
    // An id outside 1..1023 takes the crown off; an owned crown with a Crown record is put on;
    // anything else changes nothing.
    void SetEquipped(int id);
    int Equipped() const { return equipped_; }
    // For ids 1..1023: on sets the owned bit; off clears the owned and the seen bit and takes the
    // crown off when it was on. Then the points are counted again. Other ids change nothing.
    void SetOwned(int id, bool on);
    // The owned set as 128 bytes (bit n % 8 of byte n / 8 for crown n; a shorter span leaves
    // the rest unowned, bit 0 is dropped). The first time the seen set becomes a copy of it (every
    // crown owned at login counts as seen); later the seen set keeps only the bits also in the new
    // set. Initialised; the points counted again.
    void SetAll(std::span<const uint8_t> owned);
    // The points: the owned crowns' Crown-record prestige (positive values only); then the level:
    // the highest level from 1 on whose Prestige records all exist and need at most the points
    // (at most 2000; 0 when level 1 does not pass).
    void RecomputePoints();
    // The level and the points that level needs (0 for level 0 or a level without a record).
    void SetPrestigeLevel(int level);
    // Owned crowns counted from id 1 up to the first id without a Crown record (or 1024).
    int CountOwned() const;
    // The Crown record's prestige of a crown id 1..1023; 0 otherwise.
    static int GetPoints(int id);
    int Points() const { return points_; }
    int Level() const { return level_; }
    bool Initialised() const { return initialised_; }
    // The seen set as 128 bytes; false (nothing written) until initialised or for a short span.
    bool GetSeenSet(std::span<uint8_t> out) const;

private:
    std::bitset<kCrownBits> owned_, seen_;
    int equipped_ = 0;
    int points_ = 0;
    int level_ = 0;
    bool initialised_ = false;
};
