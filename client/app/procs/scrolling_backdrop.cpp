// The pre-game backdrop's objects: scroll, side and slide-in pictures.
#include "client/app/procs/scrolling_backdrop.h"

#include <utility>

#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"

namespace {

// Moves the pre-game pictures by giving sprites a position, a target and a speed, and leaves the
// stepping to the sprite manager. Positions and speeds are 16.16 fixed point, so 0x10000 is one
// pixel. Create makes the two scrolling copies that Update watches and Rewind puts back; Layout
// makes the side pictures that SlideOut later sends away. Handles are looked up again in each
// method, and a picture that no longer exists is skipped.
constexpr int32_t kOne = 0x10000;
constexpr int32_t kScrollSpeed = 0x8000;  // half a pixel per tick
constexpr int32_t kSlideSpeed = 0x80000;  // 8 pixels per tick
constexpr int32_t kSlideDeceleration = -0x10000;

CSprite* Get(CSpriteManager* sprites, ObjectHandle h) { return sprites ? sprites->GetObject(h) : nullptr; }

ObjectHandle Make(CSpriteManager* sprites, int32_t objectId, int32_t x, int32_t y) {
    CSprite* o = sprites ? sprites->CreateObject(objectId, 0, x, y, 0, 0) : nullptr;
    return o ? o->handle : 0;
}

void SetScale(CSprite* o, int32_t scale) {
    if (o) o->scaleX = o->scaleY = scale;
}

// Starts a slide toward (x, y) that speeds up by a pixel per tick each tick.
void Slide(CSprite* o, int32_t x, int32_t y) {
    o->friction = kSlideDeceleration;
    o->MoveTo(x, y, kSlideSpeed);
}

// The shift is done unsigned because shifting a negative int left is undefined before C++20. A
// value of -1 becomes 0xFFFF0000, which is -65536 or minus one pixel.
int32_t Fixed(int pixels) { return static_cast<int32_t>(static_cast<uint32_t>(pixels) << 16); }

}  // namespace

void CScrollingBackdrop::Create(CSpriteManager* sprites) {
    copyA = Make(sprites, kScrollPicture, 0, 0);
    copyB = Make(sprites, kScrollPicture, 0, 0);
    Rewind(sprites);
}

void CScrollingBackdrop::Rewind(CSpriteManager* sprites) {
    CSprite* a = Get(sprites, copyA);
    CSprite* b = Get(sprites, copyB);
    if (!a) return;
    const int h = a->GetFrameHeight();
    int w = a->GetFrameWidth();
    // A picture of height 0 (its shape failed) is left unscaled.
    if (h > 0 && h < g_render.screenHeight) {
        // Example: a picture 512 high and 1000 wide on a screen 768 high gives s = 1.5, a scale of
        // 0x18000 and w = 1500. A picture at least as high as the screen keeps its size.
        const double s = static_cast<double>(g_render.screenHeight) / h;
        const int32_t scale = static_cast<int32_t>(s * kOne);
        SetScale(a, scale);
        SetScale(b, scale);
        w = static_cast<uint16_t>(static_cast<int>(w * s));
    }
    // Both copies travel one width w at the same speed, so they stay w apart. With w = 1500, A
    // goes from 1500 to 0 and B from 3000 to 1500 in 3000 ticks. B ends where A starts again, so
    // the restart does not show.
    a->SetPosition(Fixed(w), 0);
    a->MoveTo(0, 0, kScrollSpeed);
    if (b) {
        b->SetPosition(Fixed(2 * w), 0);
        b->MoveTo(Fixed(w), 0, kScrollSpeed);
    }
}

void CScrollingBackdrop::Update(CSpriteManager* sprites) {
    CSprite* a = Get(sprites, copyA);
    if (a && Get(sprites, copyB) && a->x < kOne) Rewind(sprites);
}

void CScrollingBackdrop::Layout(CSpriteManager* sprites) {
    side1 = Make(sprites, kSidePicture1, 0, 0);
    side2 = Make(sprites, kSidePicture2, 0, 0);
    CSprite* p1 = Get(sprites, side1);
    CSprite* p2 = Get(sprites, side2);
    const int W = g_render.screenWidth, H = g_render.screenHeight;
    int x1 = 0, x2 = 0;
    // Up to 1024 by 768 the places are fixed offsets from the middle: 516 and 647 at a width of
    // 1024. Wider screens of that height use the pictures' own widths, and higher ones scale the
    // pictures first.
    if (H <= 768 && W <= 1024) {
        x1 = W / 2 + 4;
        x2 = W / 2 + 135;
    } else if (H <= 768) {
        x1 = p1 ? W - p1->GetFrameWidth() : 0;
        x2 = p2 ? p2->GetFrameWidth() : 0;
    } else {
        const int h1 = p1 ? p1->GetFrameHeight() : 0;
        const double s = h1 > 0 ? static_cast<double>(H) / h1 : 1.0;  // height 0: unscaled
        if (h1 > 0) {
            SetScale(p1, static_cast<int32_t>(s * kOne));
            // The second picture takes the factor worked out from the first one's height, so both
            // grow alike. With H = 1080 and a first picture 540 high and 300 wide, s = 2 and x1 =
            // W - 600.
            SetScale(p2, static_cast<int32_t>(s * kOne));
        }
        x1 = p1 ? W - static_cast<int>(p1->GetFrameWidth() * s) : 0;
        x2 = p2 ? static_cast<int>(p2->GetFrameWidth() * s) : 0;
    }
    for (auto [o, x] : {std::pair{p1, x1}, std::pair{p2, x2}}) {
        if (!o) continue;
        o->SetPosition(Fixed(x), Fixed(H / 2));
        o->drawLayer = 1;
    }
}

void CScrollingBackdrop::SlideIn(CSpriteManager* sprites) {
    const int W = g_render.screenWidth;
    if (CSprite* o = Get(sprites, Make(sprites, kSlideInPicture1, Fixed(W), 0))) {
        o->drawLayer = 1;
        // Goes from the right edge to 325 pixels inside it, so to x = 699 at a width of 1024; the
        // second picture goes from x = 0 to 333.
        Slide(o, Fixed(W - 325), 0);
    }
    if (CSprite* o = Get(sprites, Make(sprites, kSlideInPicture2, 0, 0))) {
        o->drawLayer = 1;
        Slide(o, Fixed(333), 0);
    }
}

void CScrollingBackdrop::SlideOut(CSpriteManager* sprites) {
    CSprite* p1 = Get(sprites, side1);
    CSprite* p2 = Get(sprites, side2);
    // Both are needed, so a call after the faded pictures have removed themselves does nothing.
    if (!p1 || !p2) return;
    const int W = g_render.screenWidth, H = g_render.screenHeight;
    Slide(p1, Fixed(W), Fixed(H / 2));
    Slide(p2, 0, Fixed(H / 2));
    p1->FadeOutAndRemove(32, 16, 30);
    p2->FadeOutAndRemove(32, 16, 30);
}
