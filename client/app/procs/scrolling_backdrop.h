// The animated background of the pre-game screens: a wide picture scrolling left without end (two
// copies one after the other), two side pictures framing the screen and two pictures that slide
// in from the edges. The objects belong to the proc's sprite manager; the record keeps their
// handles and resolves them at each use (a faded side picture removes itself).
#pragma once
#include <cstdint>

#include "client/world/objects/sprite.h"

class CSpriteManager;

class CScrollingBackdrop {
public:
    static constexpr int32_t kSidePicture1 = 64173, kSidePicture2 = 64174;
    static constexpr int32_t kSlideInPicture1 = 64175, kSlideInPicture2 = 64176;
    static constexpr int32_t kScrollPicture = 64181;

    // Copies A and B of the scroll picture at (0, 0), then Rewind.
    void Create(CSpriteManager* sprites);
    // Creates and places the two side pictures (fixed draw layer 1).
    void Layout(CSpriteManager* sprites);
    // Creates the two slide-in pictures and sets them moving; the sprite manager owns them.
    void SlideIn(CSpriteManager* sprites);
    // Moves the side pictures out and fades them (they remove themselves); only while both exist.
    void SlideOut(CSpriteManager* sprites);
    // Restarts the scroll: both copies scaled to the frame height and placed one after the other.
    void Rewind(CSpriteManager* sprites);
    // Each tick: Rewind once copy A has arrived (its x below one pixel).
    void Update(CSpriteManager* sprites);

    ObjectHandle copyA = 0, copyB = 0;
    ObjectHandle side1 = 0, side2 = 0;
};
