// The announcements' screen layout: the banner line, the speeds and the offsets of the speaker
// banner, the marquee, the centre notice and the world-boss notices, in one place.
#pragma once
#include <cstdint>

namespace announce {

// The speaker banner's line is this fraction of the screen height down the screen (single
// precision, truncated).
constexpr float kBannerLineRatio = 0.8f;
inline int BannerLine(int screenHeight) { return static_cast<int>(kBannerLineRatio * static_cast<float>(screenHeight)); }

// 16.16 pixels per tick.
constexpr int32_t kBannerSpeed = 0x1FF000;
constexpr int32_t kMarqueeSpeed = 0x8000;
constexpr int32_t kBackdropSpeed = 0x10000;
constexpr int32_t kBossLeaveSpeed = kBannerSpeed / 2;

// The speaker banner: texts and frame enter from the right edge, rest at these x and leave to the
// left; rows below the banner line.
constexpr int kTextEnterPastEdge = 61;
constexpr int kTextRestX = 409, kFrameRestX = 348;
constexpr int kLine1Dy = 44, kLine2Dy = 59, kNameDy = 16;
constexpr int kTextExitX = -399, kFrameExitX = -460;
// Kind 2 and above: the frame 15 pixels higher and the portrait 20 (else 5) below its top.
constexpr int kHighFrameDy = -15;
constexpr int kPortraitDyLow = 5, kPortraitDyHigh = 20, kPortraitDx = 5;
constexpr int kParkedX = 0, kParkedY = -170;
constexpr int kHoldTicks = 100;
// The bounce: the x of the texts and of the frame that states 1 to 5 move to.
struct BouncePoint {
    int text, frame;
};
constexpr BouncePoint kBounce[5] = {{419, 358}, {399, 338}, {404, 343}, {404, 343}, {409, 348}};

// The marquee along the top.
constexpr int kMarqueeY = 2;
constexpr int kMarqueeLayer = 4020, kBackdropLayer = 4019;
constexpr int32_t kBackdropScaleX = 0x20000, kBackdropScaleY = 0x10000;

// The centre notice: a quarter of the way down, the object's and the window's lives.
constexpr int kCentreNoticeObjectLife = 360, kCentreNoticeWndLife = 300;
constexpr int kCentreNoticePlane = 4020;

// World-boss notices: rows 68 pixels apart, the first one row above the banner line; the texts'
// rows inside a row; at most three active; the rest before the next may enter, the hold, the
// flight to the mini map.
constexpr int kBossRowHeight = 68;
constexpr int kBossTextDy = 44, kBossSpeakerDy = 16;
constexpr int kMaxActiveBossNotices = 3;
constexpr int kBossRestTicks = 20, kBossHoldTicks = 280;
constexpr int kBossLeaveDx = -100, kBossLeaveDy = -180;
constexpr int kBossFlightTicks = 60, kBossRetargetTicks = 5;
constexpr int kBossBounce[4] = {10, -10, 5, -5};
inline int BossBaseLine(int screenHeight) { return BannerLine(screenHeight) - kBossRowHeight; }

// Drawing layers and window planes.
constexpr int kBannerTextLayer = 4002, kBannerFrameLayer = 4001, kPortraitPlane = 4001;

// The banner text: at most this many bytes (whole characters) before the split.
constexpr int kBannerTextBytes = 256;
// The speaker name field: 33 bytes with its terminator.
constexpr int kSpeakerNameBytes = 33;
// Portrait indexes up to this one are the built-in class logos.
constexpr int kLastClassLogo = 11;
constexpr int kPortraitSize = 50;

}  // namespace announce
