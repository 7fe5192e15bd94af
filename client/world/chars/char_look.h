// The look of a character: eight {look id, second look id} pairs, one per equipment place
// (head, body, main hand, off hand, hands, feet, back, ride), and the two fixed looks.
#pragma once
#include <cstdint>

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
    // Pair n (n outside 0..7 is ignored).
    void SetSlot(int n, int32_t value, int32_t extra);
    void SetSlotPair(int n, int32_t value, int32_t extra) { SetSlot(n, value, extra); }
    // Pair n, {0, 0} for n outside 0..7.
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

// The OBJECT id of a look for a sex (0, 1), pose (1 adds the riding offset) and hand (0, 1);
// 0 for look 0.
int32_t LookToShapeId(int32_t look, int sex, int pose, int hand);
// The base of a look of 22000 and above (0 for 27000 and above 32000).
int32_t LookBandBase(int32_t look);
