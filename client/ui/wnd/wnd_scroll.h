// The scroll bar control (kind 6): two arrow parts, a thumb and a track over a range of
// positions with a page size. Lists, multi-line statics and edits find one among their
// children and drive it through SetRange, SetPage, SetPos and ScrollTo.
#pragma once
#include <cstdint>
#include <memory>

#include "client/ui/wnd/wnd_base.h"

// Scroll bar styles.
enum WndScrollStyle : uint32_t {
    kScrollStyleVertical = 0x10000,    // thumb along y; Up and Down keys
    kScrollStyleHorizKeys = 0x20000,   // Left and Right keys
    kScrollStyleFixedThumb = 0x40000,  // the thumb keeps its icon's size
};

class CWndScroll : public CWndBase {
public:
    // Parts: arrows, thumb and track (the whole bar).
    enum Part : int { kPartUp = 0, kPartDown = 1, kPartThumb = 2, kPartTrack = 3 };
    // Part states.
    enum PartState : int32_t { kPartNormal = 0, kPartHover = 1, kPartPressed = 2 };

    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void Process() override;
    // Codes 1 and 2 (Left, Right) with the horizontal-keys style, 3 and 4 (Up, Down) when
    // vertical; flag1 posts OnScroll.
    bool Navigate(int code, int flag1, int flag2) override;

    // Clamps the position into minimum .. maximum - page + 1 (and not below the minimum); with
    // recompute the thumb is placed. True when the position changed.
    bool SetPos(int pos, bool recompute);
    void SetRange(int min, int max);
    void SetPage(int n) { page = n; }
    // SetPos(pos, true), posting OnScroll (new position, 0) when the position changed.
    void ScrollTo(int pos);
    void Step(bool down);
    // Left button on a part: the press, the arrow and track repeats, the thumb's drag. The
    // position change to apply (0 for none).
    int PressPart(int part, int x, int y);
    // The part state, and the frame set of its icon (arrows and thumb).
    void SetPartState(int part, int32_t partState);
    // Enable and disable pass the window state to the two arrows.
    void SetArrowState(int32_t windowState);

    int GetPos() const { return position; }
    int GetMin() const { return minimum; }
    int GetMax() const { return maximum; }
    int GetPage() const { return page; }
    bool IsVertical() const { return (style & kScrollStyleVertical) != 0; }

    // Fields, in the order of the design.
    int32_t partLeft[4] = {}, partTop[4] = {}, partRight[4] = {}, partBottom[4] = {};
    int32_t partState[4] = {};
    std::unique_ptr<CIconShape> partIcons[3];  // "uicon", "dicon", "ticon"
    int32_t trackStartX = 0, trackStartY = 0;
    int32_t trackLengthX = 0, trackLengthY = 0;
    int32_t pressedPart = -1;
    int32_t minimum = 0, maximum = 0, position = 0, page = 1;
    int32_t repeatDelay = 40, repeatInterval = 5;
    // While an arrow or the track is held: phase (0 first step done, 1 repeating) and frames
    // left. While the thumb is held: the position and the point at the grab.
    int32_t repeatPhase = 0, repeatCountdown = 0;
    int32_t grabPosition = 0, grabX = 0, grabY = 0;
    uint8_t arrowsOnly = 0;

private:
    bool PartContains(int part, int x, int y) const;
    // The thumb icon's size along the bar's axis (0 without an icon).
    int ThumbIconSize() const;
    int DragDelta(int x, int y) const;
    void PlaceThumb();
};
