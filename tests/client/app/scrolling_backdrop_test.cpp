// The pre-game backdrop on the demo game folder's pictures: side pictures at 1024 x 768,
// 1280 x 720 and 1920 x 1080, the endless scroll, the accelerating slide-in, a second slide-out
// after the side pictures have gone, a picture without height, and golden pictures at 1280 x 720.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "client/app/procs/logo_proc.h"
#include "client/app/procs/scrolling_backdrop.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"
#include "platform/video/dxvideo.h"
#include "tests/client/app/app_test_support.h"

namespace {

// Draws what the pre-game procs draw: black, then the map objects.
class BackdropObjectsProc : public CBaseProc {
public:
    using CBaseProc::CBaseProc;
    bool Draw() override {
        DrawBlackAndObjects(spriteManager_);
        return true;
    }
};
std::unique_ptr<CBaseProc> MakeBackdropObjectsProc(CProcManager* m) { return std::make_unique<BackdropObjectsProc>(m); }

class BackdropTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        SetMaxFrameSize(1280, 720);
        RegisterProcFactory(kProcLogo, MakeBackdropObjectsProc);
        SetClockSource(&clock_);
        client_ = std::make_unique<app_test::InProcessClient>(game_.path());
        ASSERT_TRUE(client_->Start()) << GetDxErrorText();
        wnd_ = client_->wnd.get();
        sprites_ = wnd_->spriteManager_.get();
        FrameTimerReset();  // the start-up's own time is not owed to the first frames
        ASSERT_EQ(g_render.screenWidth, 1280);
        ASSERT_EQ(g_render.screenHeight, 720);
    }
    void TearDown() override {
        client_.reset();
        SetClockSource(nullptr);
        RegisterProcFactory(kProcLogo, nullptr);
        SetMaxFrameSize(0, 0);
    }
    // One tick of the objects and the backdrop, as the pre-game procs run them.
    void Tick() {
        sprites_->UpdateAll();
        backdrop_.Update(sprites_);
    }
    CSprite* Get(ObjectHandle h) const { return sprites_->GetObject(h); }
    // The object of an OBJECT id that the record does not keep (the slide-in pictures).
    CSprite* FindById(int32_t id) const {
        for (CRoomCell* c = sprites_->drawList.head; c; c = c->drawLinks.next)
            if (static_cast<CSprite*>(c)->objectId == id) return static_cast<CSprite*>(c);
        return nullptr;
    }
    std::vector<uint16_t> Render() {
        clock_.Advance(17);
        wnd_->Update();
        wnd_->Render();
        return app_test::Frame(1280, 720);
    }

    ManualClock clock_{100000};
    app_test::DemoCopy game_;
    std::unique_ptr<app_test::InProcessClient> client_;
    CGameWnd* wnd_ = nullptr;
    CSpriteManager* sprites_ = nullptr;
    CScrollingBackdrop backdrop_;
};

TEST_F(BackdropTest, SidePicturesByFrameSize) {
    // The demo's side pictures are 396 x 720 (right) and 535 x 720 (left), 720 high.
    const struct {
        int w, h;
        int x1, x2;
        int32_t scale;
    } cases[] = {
        {1024, 768, 516, 647, 0x10000},
        {1280, 720, 1280 - 396, 535, 0x10000},
        {1920, 1080, 1920 - 594, 802, 0x18000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        SetScreenSize(c.w, c.h);
        CScrollingBackdrop b;
        b.Layout(sprites_);
        CSprite* p1 = Get(b.side1);
        CSprite* p2 = Get(b.side2);
        ASSERT_NE(p1, nullptr);
        ASSERT_NE(p2, nullptr);
        EXPECT_EQ(p1->x, c.x1 << 16);
        EXPECT_EQ(p2->x, c.x2 << 16);
        EXPECT_EQ(p1->y, (c.h / 2) << 16);
        EXPECT_EQ(p2->y, (c.h / 2) << 16);
        for (CSprite* p : {p1, p2}) {
            EXPECT_EQ(p->scaleX, c.scale);
            EXPECT_EQ(p->scaleY, c.scale);
            EXPECT_EQ(p->drawLayer, 1);
        }
        sprites_->DeleteAll();
    }
    SetScreenSize(1280, 720);
}

TEST_F(BackdropTest, TheScrollRestartsWheneverCopyAIsLeftOfOnePixel) {
    backdrop_.Create(sprites_);
    CSprite* a = Get(backdrop_.copyA);
    CSprite* b = Get(backdrop_.copyB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The 640 x 360 picture is scaled by 2 to the frame's height: w = 1280.
    EXPECT_EQ(a->scaleX, 0x20000);
    EXPECT_EQ(b->scaleY, 0x20000);
    EXPECT_EQ(a->x, 1280 << 16);
    EXPECT_EQ(b->x, 2560 << 16);
    std::vector<int> rewinds;
    int32_t last = a->x;
    for (int t = 1; t <= 6000; ++t) {
        Tick();
        ASSERT_GE(a->x, 0x10000) << t;
        ASSERT_EQ(b->x - a->x, 1280 << 16) << t;
        if (a->x > last) rewinds.push_back(t);
        else ASSERT_EQ(last - a->x, 0x8000) << t;  // half a pixel a tick
        last = a->x;
    }
    // Copy A stands at 0.5 pixel after 2559 ticks.
    EXPECT_EQ(rewinds, (std::vector<int>{2559, 5118}));
}

TEST_F(BackdropTest, SlideInPicturesSpeedUpByAPixelEachTickAndArriveExactly) {
    backdrop_.SlideIn(sprites_);
    CSprite* p1 = FindById(CScrollingBackdrop::kSlideInPicture1);
    CSprite* p2 = FindById(CScrollingBackdrop::kSlideInPicture2);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p1->drawLayer, 1);
    EXPECT_EQ(p2->drawLayer, 1);
    const int travelled[5] = {8, 17, 27, 38, 50};
    for (int t = 0; t < 5; ++t) {
        Tick();
        EXPECT_EQ(p1->x, (1280 - travelled[t]) << 16) << t;
        EXPECT_EQ(p2->x, travelled[t] << 16) << t;
        EXPECT_EQ(p1->y, 0);
    }
    for (int t = 0; t < 60; ++t) Tick();
    EXPECT_EQ(p1->x, (1280 - 325) << 16);
    EXPECT_EQ(p2->x, 333 << 16);
    EXPECT_EQ(p1->updateFlags & kUpdateMoving, 0u);
}

TEST_F(BackdropTest, ASecondSlideOutAfterTheFadeTouchesNothing) {
    backdrop_.Layout(sprites_);
    const ObjectHandle s1 = backdrop_.side1, s2 = backdrop_.side2;
    backdrop_.SlideOut(sprites_);
    for (int t = 0; t < 29; ++t) Tick();
    ASSERT_NE(Get(s1), nullptr);
    EXPECT_EQ(Get(s1)->x, 1280 << 16);  // slid out to the edges
    EXPECT_EQ(Get(s2)->x, 0);
    EXPECT_EQ(Get(s1)->y, 360 << 16);
    Tick();  // the 30-tick fade has ended: both removed
    EXPECT_EQ(Get(s1), nullptr);
    EXPECT_EQ(Get(s2), nullptr);
    const int used = sprites_->GetUsedCount();
    backdrop_.SlideOut(sprites_);
    Tick();
    EXPECT_EQ(sprites_->GetUsedCount(), used);
}

TEST_F(BackdropTest, APictureWithoutHeightIsNotScaled) {
    // Objects without a definition have no frame, so their height is 0.
    backdrop_.copyA = sprites_->CreateBareObject(0x2, 0, 5 << 16, 0, 0, 0)->handle;
    backdrop_.copyB = sprites_->CreateBareObject(0x2, 0, 9 << 16, 0, 0, 0)->handle;
    backdrop_.Rewind(sprites_);
    EXPECT_EQ(Get(backdrop_.copyA)->scaleX, 0x10000);
    EXPECT_EQ(Get(backdrop_.copyA)->x, 0);
    EXPECT_EQ(Get(backdrop_.copyB)->x, 0);
}

TEST_F(BackdropTest, GoldenPicturesAfter0And120Ticks) {
    backdrop_.Create(sprites_);
    backdrop_.Layout(sprites_);
    backdrop_.SlideIn(sprites_);
    EXPECT_TRUE(app_test::MatchesGolden("backdrop_0", Render(), 1280, 720));
    for (int t = 0; t < 120; ++t) Tick();
    EXPECT_TRUE(app_test::MatchesGolden("backdrop_120", Render(), 1280, 720));
}

}  // namespace
