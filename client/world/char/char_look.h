// The look of a character figure: eight {value, extra} pairs, one per place (head, body, main
// hand, off hand, hands, feet, back, ride), and the look part of the character object that the
// pre-game figures and the map's characters share. The character object itself (drawing the
// paper-doll layers, movement, names) builds on this part.
#pragma once
#include <cstdint>

#include "client/world/objects/sprite.h"

struct CharLookPair {
    int32_t value = 0;
    int32_t extra = 0;
    bool operator==(const CharLookPair&) const = default;
};

struct CharLook {
    static constexpr int kPairs = 8;
    // Added to a look value to make the shape id of its paper-doll layer.
    static constexpr int32_t kShapeIdBase = 20000;
    // The body a figure without one wears.
    static constexpr int32_t kDefaultBody = 264;

    CharLookPair pairs[kPairs];

    void Clear() { *this = CharLook{}; }
    // Clears every pair and sets pair 1 to {value, 0}.
    void Init(int32_t value);
    // Pair n (n of 8 or more is ignored).
    void SetSlot(int n, int32_t value, int32_t extra);
    void SetSlotPair(int n, int32_t value, int32_t extra) { SetSlot(n, value, extra); }
    // Pair n, {0, 0} for n of 8 or more.
    CharLookPair GetSlot(int n) const;
    // Pair 1 := {264, 0} when it is empty or when forced; true when it was set.
    bool SetSlot1Default(bool force = false);
    // Adds 20000 to every positive value and extra of pairs 0 to 6 (pair 7 stays).
    void ToShapeIds();
    // A look whose only pair is pair 1 = body.
    static CharLook MakeBodyOnly(int32_t body);

    bool operator==(const CharLook&) const = default;
};

// The two fixed looks, each built once on first use.
const CharLook& GetDefaultLookA();  // {20127, 20263, 0, 0, 0, 0, 20058, 0}
const CharLook& GetDefaultLookB();  // {0, 20129, 0, 0, 0, 0, 0, 0}

// The look bytes a character record gives its figure.
struct CharLookBytes {
    uint8_t gender = 0, hairStyle = 0, bodyForm = 0, face = 0, hairColour = 0;
    bool operator==(const CharLookBytes&) const = default;
};

// The look part of a character on the map or of a pre-game figure. It keeps what it is given;
// RebuildLook records the rebuild masks asked for (the layer drawing reads them).
class CCharObject : public CSprite {
public:
    // Rebuild masks: every layer, and the layers of a full costume.
    static constexpr int kRebuildAll = -1;
    static constexpr int kRebuildCostume = 102;

    void EnableDollLayers(bool on) { dollLayers_ = on; }
    void SetLook(const CharLook& look) { look_ = look; }
    void RebuildLook(int mask);

    bool dollLayers() const { return dollLayers_; }
    const CharLook& look() const { return look_; }
    int lastRebuildMask() const { return lastRebuildMask_; }
    int rebuildCount() const { return rebuildCount_; }

    CharLookBytes lookBytes;
    CharLookPair extraPair;
    int headMode = 0;  // 0, 1 or 2
    bool bodyFlag = false;
    bool backFlag = false;
    bool fullCostume = false;

private:
    bool dollLayers_ = false;
    CharLook look_;
    int lastRebuildMask_ = 0;
    int rebuildCount_ = 0;
};
