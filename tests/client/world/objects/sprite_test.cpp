// Map objects: kind tests, the direction index, timers, movement, children and their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "client/world/objects/fixed_convert.h"
#include "client/world/objects/sprite_manager.h"
#include "platform/sound/dxsound.h"
#include "tests/support/test_support.h"

namespace {

class Sprites : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m.Init()); }
    CSprite* Make(ObjectHandle parent = 0, uint32_t link = 0, ClassCode code = 2) {
        return m.CreateBareObject(code, parent, 0, 0, 0, link);
    }
    CSpriteManager m;
};

TEST(SpriteKinds, IsKindOfTable) {
    struct Case {
        ClassCode object, asked;
        bool sprite, plain;
    };
    const Case cases[] = {
        {0x1102, 0x102, true, true},          {0x80000102, 0x102, false, true},
        {0x80020202, 0x80000002, true, true}, {0x102, 0x2, true, true},
        {0x202, 0x102, false, false},         {0x2, 0x80000002, false, false},
        {0x80000204, 0x80000004, true, true}, {0x803, 0x802, false, false},
    };
    for (const Case& c : cases) {
        CSprite s;
        s.classCode = c.object;
        EXPECT_EQ(s.IsKindOf(c.asked), c.sprite) << std::hex << c.object << " " << c.asked;
        EXPECT_EQ(s.CBaseClass::IsKindOf(c.asked), c.plain) << std::hex << c.object << " " << c.asked;
        EXPECT_EQ(s.AsCharObject(), nullptr) << "a plain sprite is no character, whatever its code";
    }
}

// The sprites' velocities and the characters' speeds are turned from floats by this conversion:
// it saturates, truncates toward zero and gives 0 for NaN (casting those is undefined in C++).
TEST(SpriteVelocity, FloatConversionSaturatesAndNaNGivesZero) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        int32_t integer, fixed;
    } cases[] = {
        {nan, 0, 0},          {-nan, 0, 0},          {inf, kMax, kMax},          {-inf, kMin, kMin},
        {1e30, kMax, kMax},   {-1e30, kMin, kMin},   {2147483647.0, kMax, kMax}, {2147483646.9, 2147483646, kMax},
        {-2147483648.0, kMin, kMin}, {-2147483649.0, kMin, kMin}, {1.9, 1, 124518}, {-1.9, -1, -124518},
        {0.0, 0, 0},          {32767.99, 32767, 2147482992}, {-32768.0, -32768, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaturateToInt32(c.value), c.integer) << c.value;
        EXPECT_EQ(ToFixed16(c.value), c.fixed) << c.value;
    }
}

TEST(SpriteDirections, EightDirectionsAtTheSectorEdges) {
    EXPECT_EQ(DirectionIndex(0x0F0000, 8), 0);
    EXPECT_EQ(DirectionIndex(0x110000, 8), 1);
    EXPECT_EQ(DirectionIndex(0x7F0000, 0), 0);
}

// Every facing 0..255 and count 0..33 against Python: the sector formula for powers of two, the
// nearest of n sectors for the rest, image 0 for a count of 0.
TEST(SpriteDirections, EveryFacingAndCountMatchesPython) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    const char* script = R"PY(
out = []
for n in range(34):
    for a in range(256):
        f = a << 16
        if n == 0:
            v = 0
        elif n & (n - 1) == 0:
            v = (((f + 0x800000 // n) & 0xFF0000) >> 16) >> (8 - (n.bit_length() - 1))
        else:
            v = ((a * n + 128) // 256) % n
        out.append(str(v))
print(" ".join(out))
)PY";
    std::string text;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &text), 0);
    std::istringstream in(text);
    for (int n = 0; n < 34; ++n)
        for (int a = 0; a < 256; ++a) {
            int expected = -1;
            in >> expected;
            ASSERT_EQ(DirectionIndex(a << 16, n), expected) << "facing " << a << " count " << n;
        }
}

TEST_F(Sprites, CommandTwoOverARunningLifeTimerFadesThenRemoves) {
    CSprite* s = Make();
    const ObjectHandle h = s->handle;
    s->SetLifeTime(100);
    s->MoveTo(0x100000, 0, 0x10000);
    s->DoCommand(2);
    EXPECT_EQ(s->updateFlags, kUpdateRemove | kUpdateFading);
    for (int t = 1; t <= 15; ++t) {
        m.UpdateAll();
        ASSERT_NE(m.GetObject(h), nullptr) << t;
    }
    EXPECT_EQ(s->opacity, 2);
    m.UpdateAll();
    EXPECT_EQ(m.GetObject(h), nullptr);
}

TEST_F(Sprites, FadeOutAndRemoveShortensALongerLifeTimer) {
    struct Case {
        int life, expectLife, removedAfter;
        bool fadeDone;
    };
    for (const Case& c : {Case{40, 16, 16, true}, Case{5, 5, 5, false}}) {
        CSprite* s = Make();
        const ObjectHandle h = s->handle;
        s->SetLifeTime(c.life);
        s->FadeOutAndRemove(32, 0, 16);
        EXPECT_EQ(s->lifeTicks, c.expectLife);
        for (int t = 1; t < c.removedAfter; ++t) m.UpdateAll();
        ASSERT_NE(m.GetObject(h), nullptr);
        EXPECT_EQ((s->updateFlags & kUpdateFading) == 0, false);
        m.UpdateAll();
        EXPECT_EQ(m.GetObject(h), nullptr) << c.life;
    }
}

TEST_F(Sprites, LifeTimeOfOneEndsAfterTheFirstPass) {
    CSprite* s = Make();
    const ObjectHandle h = s->handle;
    s->SetLifeTime(1);
    m.UpdateAll();
    EXPECT_EQ(m.GetObject(h), nullptr);
}

TEST_F(Sprites, StepsNeverLongerThanTheDiameter) {
    CSprite* s = Make();
    s->size1 = 0x10000;  // radius 1 pixel
    s->SetVelocityAngle(0, 10 << 16);
    EXPECT_EQ(s->stepsPerTick, 5);
    EXPECT_EQ(s->vx, 2 << 16);
    s->Update();
    EXPECT_EQ(s->x, 10 << 16);
    // A tiny radius with a huge speed stays at a bounded number of sub-steps.
    s->size1 = 1;
    s->SetVelocityAngle(0, 0x7FFF0000);
    EXPECT_EQ(s->stepsPerTick, kMaxStepsPerTick);
}

TEST_F(Sprites, MoveThatWouldOvershootEndsOnItsTarget) {
    CSprite* s = Make();
    ASSERT_TRUE(s->MoveTo(10 << 16, 5 << 16, 3 << 16));
    EXPECT_FALSE(s->MoveTo(0, 0, 1));  // already there: no move
    s->MoveTo(10 << 16, 5 << 16, 3 << 16);
    for (int t = 0; t < 20 && (s->updateFlags & kUpdateMoving); ++t) s->Update();
    EXPECT_EQ(s->x, 10 << 16);
    EXPECT_EQ(s->y, 5 << 16);
    EXPECT_EQ(s->updateFlags & kUpdateMoving, 0u);
}

TEST_F(Sprites, ShortMovesEndOnTheirTargetInOneTick) {
    // Moves shorter than one step, on one or both axes, and a move made after a fast velocity
    // left several sub-steps per tick behind: each lands on its target and stops there.
    struct Case {
        int32_t fromX, fromY, toX, toY, speed;
        bool fastBefore;
    };
    const Case cases[] = {
        {0, 0, 1 << 16, 0, 3 << 16, false},
        {0, 0, -(1 << 15), 0, 3 << 16, false},
        {5 << 16, 5 << 16, (5 << 16) + 7, (5 << 16) - 3, 4 << 16, false},
        {0, 0, 1, 1, 0x7FFFFFFF, false},
        {0, 0, 40 << 16, 30 << 16, 2 << 16, true},
        {0, 0, 1 << 16, 1 << 16, 2 << 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.toX << "," << c.toY << " speed " << c.speed);
        CSprite* s = Make();
        s->SetPosition(c.fromX, c.fromY);
        if (c.fastBefore) {
            s->size1 = 1 << 16;
            s->SetVelocityAngle(0, 20 << 16);
            ASSERT_GT(s->stepsPerTick, 1);
        }
        ASSERT_TRUE(s->MoveTo(c.toX, c.toY, c.speed));
        const int64_t distance = std::max(std::llabs(int64_t{c.toX} - c.fromX), std::llabs(int64_t{c.toY} - c.fromY));
        const int ticks = static_cast<int>(distance / std::max(1, c.speed / 2)) + 3;
        for (int t = 0; t < ticks && (s->updateFlags & kUpdateMoving); ++t) {
            s->Update();
            // Never past the target on either axis.
            EXPECT_LE(std::llabs(int64_t{c.toX} - s->x), std::llabs(int64_t{c.toX} - c.fromX));
            EXPECT_LE(std::llabs(int64_t{c.toY} - s->y), std::llabs(int64_t{c.toY} - c.fromY));
        }
        EXPECT_EQ(s->x, c.toX);
        EXPECT_EQ(s->y, c.toY);
        EXPECT_EQ(s->updateFlags & kUpdateMoving, 0u);
        s->Update();
        EXPECT_EQ(s->x, c.toX);  // stays
    }
}

TEST_F(Sprites, ScaleAndFadeReachTheirTargets) {
    CSprite* s = Make();
    s->StartScaleTo(0x10000, 0x10000, 0x18000, 0x8000, 0x3000, -0x5000, 2);
    for (int t = 0; t < 10; ++t) s->Update();
    EXPECT_EQ(s->scaleX, 0x18000);
    EXPECT_EQ(s->scaleY, 0x8000);
    EXPECT_EQ(s->updateFlags & kUpdateScaling, 0u);
    s->StartFade(0, 32, 4);
    EXPECT_EQ(s->opacity, 0);
    EXPECT_NE(s->spriteFlags & kSpriteTranslucent, 0u);
    for (int t = 0; t < 4; ++t) s->Update();
    EXPECT_EQ(s->opacity, 32);
    EXPECT_EQ(s->spriteFlags & kSpriteTranslucent, 0u);
}

TEST_F(Sprites, ChildrenFollowByTheirLinkFlags) {
    CSprite* p = Make();
    CSprite* moved = Make(p->handle, 0);
    CSprite* turned = Make(p->handle, kLinkDirection | kLinkFlags);
    p->SetPosition(5 << 16, 6 << 16);
    EXPECT_EQ(moved->x, 5 << 16);
    EXPECT_EQ(turned->y, 6 << 16);
    p->SetDirection(0x400000);
    EXPECT_EQ(turned->facing, 0x400000);
    EXPECT_EQ(moved->facing, 0);
    p->ModifyFlags(kSpriteHidden, 0);
    EXPECT_NE(turned->spriteFlags & kSpriteHidden, 0u);
    EXPECT_EQ(moved->spriteFlags & kSpriteHidden, 0u);
    EXPECT_EQ(turned->listMask & kRoomListDraw, 0);  // left the draw list
    p->ModifyFlags(0, kSpriteHidden);
    EXPECT_NE(turned->listMask & kRoomListDraw, 0);
    p->SetLayer(3);
    EXPECT_EQ(moved->layerValue, 3);
}

// Velocity moves the children linked with 0x1 by every sub-step, and their own children with
// them whatever their links; other links stay behind, and a handle that no longer resolves is
// passed over.
TEST_F(Sprites, VelocityStepsCarryTheMovingChildren) {
    CSprite* p = Make();
    CSprite* carried = Make();
    CSprite* below = Make();
    CSprite* left = Make();
    ASSERT_NE(p->AttachChild(carried->handle, kLinkMove), nullptr);
    ASSERT_NE(carried->AttachChild(below->handle, 0), nullptr);
    ASSERT_NE(p->AttachChild(left->handle, kLinkDelete | kLinkAction), nullptr);
    CSprite* gone = Make(p->handle, kLinkMove);
    const ObjectHandle stale = gone->handle;
    m.DeleteObject(stale);
    p->children.push_back({stale, kLinkMove});
    p->size1 = 0x10000;  // radius 1 pixel: 6 pixels a tick in 3 sub-steps
    p->vx = 6 << 16, p->vy = -(3 << 16), p->vz = 3 << 16;
    p->UpdateStepCount();
    ASSERT_EQ(p->stepsPerTick, 3);
    p->ApplyVelocity();
    for (const CSprite* s : std::vector<const CSprite*>{p, carried, below}) {
        EXPECT_EQ(s->x, 6 << 16);
        EXPECT_EQ(s->y, -(3 << 16));
        EXPECT_EQ(s->z, 3 << 16);
    }
    EXPECT_EQ(left->x, 0);
    EXPECT_EQ(p->children.size(), 3u);
}

TEST_F(Sprites, AttachmentsThatWouldLoopOrNestTooDeepAreRefused) {
    CSprite* a = Make();
    CSprite* b = Make(a->handle);
    CSprite* c = Make(b->handle);
    EXPECT_EQ(a->AttachChild(a->handle, 0), nullptr);  // itself
    EXPECT_EQ(c->AttachChild(a->handle, 0), nullptr);  // its grandparent
    CSprite* x = Make();
    CSprite* y = Make(x->handle);
    EXPECT_NE(x->AttachChild(y->handle, 0), nullptr);  // a second pair is allowed
    EXPECT_EQ(x->children.size(), 2u);
    // A chain of 256 levels below the root, then one more is refused.
    CSprite* last = c;
    std::vector<CSprite*> chain{a, b, c};
    while (static_cast<int>(chain.size()) <= kMaxChildDepth) {
        CSprite* n = Make();
        ASSERT_NE(last->AttachChild(n->handle, kLinkMove | kLinkDelete), nullptr) << chain.size();
        chain.push_back(n);
        last = n;
    }
    CSprite* extra = Make();
    EXPECT_EQ(last->AttachChild(extra->handle, 0), nullptr);
    a->SetPosition(1 << 16, 0);  // walks every level without running away
    EXPECT_EQ(last->x, 1 << 16);
    const ObjectHandle deepest = last->handle;
    m.DeleteObject(a->handle);
    EXPECT_EQ(m.GetObject(deepest), nullptr);  // linked with 0x2 all the way down
}

TEST_F(Sprites, SoundsOfObjectsAreUnpositionedEffectPlays) {
    SoundClearEffectPlays();
    // A plain object (code 2 makes a map object, whose sounds are positioned).
    CSprite* s = Make(0, 0, 7);
    s->PlaySound("step01", 100);
    s->PlaySound("", 100);  // no name: nothing asked for
    ASSERT_EQ(SoundRecentEffectPlays().size(), 1u);
    EXPECT_EQ(SoundRecentEffectPlays().back().name, "step01");
    EXPECT_EQ(SoundRecentEffectPlays().back().volume, 100);
    EXPECT_FALSE(SoundRecentEffectPlays().back().positioned);
}

}  // namespace
