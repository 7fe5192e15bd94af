// The size of the players' speech bubbles (the option window's font size switch).
#pragma once

class CStageProc;

struct BubbleSize {
    int offsetChange;  // added to the bubble's kept y offset
    int icon;
    int width, height;            // the bubble window
    int childWidth, childHeight;  // its text child
    int font;                     // the text child's font index
};
// The large and the small bubble.
inline constexpr BubbleSize kLargeBubble{-20, 10133, 153, 18, 143, 16, 2};
inline constexpr BubbleSize kSmallBubble{20, 520, 117, 18, 107, 16, 1};
// The text child every player bubble has.
constexpr int kBubbleTextChild = 521;

// Every bubble (head slot 2) of a player character that is not an enemy of the own character
// and has its text child takes the large or the small size; then the Lua global
// SYSTEM_CHANNEL_SIZE, when above 0, is lowered by one unless it is 1, and Lua
// "OnSwitchChannelSize" (0, 0, 0, 0) is called.
void ChangeBubbleSize(CStageProc& proc, bool large);
