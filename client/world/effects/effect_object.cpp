// Effect and magic objects: the direction frames, the draw choice by sprite flags, the spells'
// sub-step flight with wall and hit tests, the ignore lists and the homing steps.
#include "client/world/effects/effect_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/script/script.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"

namespace {

// Lies in the low byte of the sprite flags, the part that Draw compares with the table of draw
// calls.
constexpr uint32_t kFlagDisplaced = 0x80;
constexpr uint32_t kFlagStrictFlight = 0x1000000;  // sprite flag bit 24: walls of flag bits 0 and 1
constexpr int kDisplacement = 3;
constexpr int kEffectDepthMode = 1;

// What one effect draw needs.
struct EffectDraw {
    // x and y are screen pixels with the height already applied, while mapY is the map row without
    // it. scaleX carries the mirroring as its sign.
    int x, y;
    ShapeHandle* shape;
    int layer;
    int scaleX, scaleY;
    int opacity;
    uint32_t tint;
    int mapY;
};
using EffectCall = void (*)(const EffectDraw&);

// This wrapper and those after it give the differing draw functions one signature, so that a table
// row can hold any of them.
void Displaced(const EffectDraw& d) {
    DrawShapeDisplacedScaledZ(d.x, d.y, d.shape, d.layer, d.scaleX, d.scaleY, kDisplacement, kEffectDepthMode, d.mapY);
}
void Additive(const EffectDraw& d) { DrawShapeAdditiveScaledZ(d.x, d.y, d.shape, d.layer, d.scaleX, d.scaleY, kEffectDepthMode, d.mapY); }
void Subtractive(const EffectDraw& d) {
    DrawShapeSubtractiveScaledZ(d.x, d.y, d.shape, d.layer, d.scaleX, d.scaleY, kEffectDepthMode, d.mapY);
}
void Tinted(const EffectDraw& d) {
    DrawShapeTintedScaledZ(d.x, d.y, d.shape, d.layer, d.scaleX, d.scaleY, d.tint, kEffectDepthMode, d.mapY);
}
void AlphaTranslucent(const EffectDraw& d) {
    DrawShapeAlphaTranslucentScaledZ(d.x, d.y, d.shape, d.layer, d.scaleX, d.scaleY, d.opacity, kEffectDepthMode, d.mapY);
}
void Alpha(const EffectDraw& d) { DrawShapeAlphaScaledZ(d.x, d.y, d.shape, d.layer, d.scaleX, d.scaleY, kEffectDepthMode, d.mapY); }
void Translucent(const EffectDraw& d) {
    DrawShapeTranslucentScaledZ(d.x, d.y, d.shape, d.layer, d.scaleX, d.scaleY, d.opacity, kEffectDepthMode, d.mapY);
}
void Plain(const EffectDraw& d) { DrawShapeScaledZ(d.x, d.y, d.shape, d.layer, d.scaleX, d.scaleY, kEffectDepthMode, d.mapY); }

// The draw choice by the low byte of the sprite flags, first matching row wins (mask 0 matches
// all): the call, and with the translucent flag (0x2) either another call or the colour level set
// from the opacity around the same call.
struct EffectDrawRow {
    uint32_t mask;
    EffectCall call;
    EffectCall translucentCall;  // null: the same call with the level around it
};
// The order decides when several flags are set: additive together with alpha draws additive. The
// last row's mask of 0 ends the search, so it must stay last. The displaced row names its own call
// twice, which keeps the translucent flag from setting the draw level around it.
constexpr EffectDrawRow kEffectDrawRows[] = {
    {kFlagDisplaced, Displaced, Displaced},
    {kSpriteAdditive, Additive, nullptr},
    {kSpriteSubtractive, Subtractive, nullptr},
    {kSpriteTinted, Tinted, nullptr},
    {kSpriteAlpha, Alpha, AlphaTranslucent},
    {0, Plain, Translucent},
};

template <class T>
std::unique_ptr<CSprite> Make() {
    return std::make_unique<T>();
}
const SpriteClassRow kEffectRows[] = {
    {kEffectObjectCode, Make<CEffectObject>},
    {kMagicObjectCode, Make<CMagicObject>},
};

double Degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The facing of a heading in degrees: integer heading x 256 / 360 as the angle's integer part.
int32_t FacingOfHeading(double heading) {
    const int64_t whole = SaturatedInt32(heading);
    return static_cast<int32_t>(static_cast<uint32_t>((whole * 256 / 360) & 0xFF) << 16);
}

// Keeps the low 32 bits. Sums are formed in 64 bits and brought back here, so a position running
// past the end of its range wraps instead of overflowing a signed integer.
int32_t Wrapping(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

// Converting an out-of-range double to an integer is undefined in C++, so the limits are applied
// first and NaN becomes 0.
int32_t SaturatedInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

EffectDirection EffectDirectionOf(int32_t facing, int n) {
    // Other frame counts have no directions; the default result is not valid and makes
    // GetDirectionShape use the current shape.
    if (n != 2 && n != 4 && n != 8 && n != 16 && n != 32) return {};
    const CharDirection d = CharDirectionOf(facing, n);
    return {true, d.group, d.mirror};
}

std::span<const SpriteClassRow> EffectObjectClassRows() { return kEffectRows; }

// ---- the ignore list

void CIgnoreCollides::CountDown() {
    for (auto it = entries.begin(); it != entries.end();) {
        // An entry at 1 is removed, so one entered with 3 is gone after the third call. erase
        // returns the following entry, which is why the loop has no step of its own.
        if (it->second == 1) {
            it = entries.erase(it);
        } else {
            // A countdown of 0 (a hit) means ignored for good: it stays 0 instead of running on
            // below it without end.
            if (it->second > 1) --it->second;
            ++it;
        }
    }
}

// ---- effect objects

int CEffectObject::GetFrameOffsetY() {
    ShapeHandle* shape = GetCurrentShape();
    return shape ? GetShapeBox(shape).offsetY : 0;
}

// Also sets mirrorSign, which the screen test and the horizontal scale read, so Draw calls it
// before both. Without a valid direction the sign keeps its earlier value.
ShapeHandle* CEffectObject::GetDirectionShape() {
    const int n = currentFrame ? currentFrame->frameCount : 0;
    const EffectDirection d = EffectDirectionOf(facing, n);
    if (!d.valid) return GetCurrentShape();
    mirrorSign = d.mirror;
    return GetThingFrameShape(currentFrame, d.frame, false);
}

bool CEffectObject::IsOnScreenAt(int sx, int sy, ShapeHandle* shape) const {
    // A mirrored draw (the product is not positive) flips the frame about its draw point; a
    // composite picture covers its parts' frames. A picture without a loaded frame has no
    // rectangle to meet the screen: it draws nothing and adds no light.
    DrawnRect r;
    if (!GetDrawnRect(shape, int64_t{mirrorSign} * scaleX < 1, &r)) return false;
    const int64_t left = sx + r.left, right = sx + r.right, top = sy + r.top, bottom = sy + r.bottom;
    // The edges are inclusive: a picture that reaches the screen by a single pixel row or column
    // is still drawn.
    return right >= 0 && left <= g_render.screenWidth - 1 && bottom >= 0 && top <= g_render.screenHeight - 1;
}

void CEffectObject::Draw() {
    ShapeHandle* shape = GetDirectionShape();
    const MapView v = CurrentMapView();
    const int mapY = y >> 16;
    const int sx = static_cast<int>(int64_t{x >> 16} - v.viewX);
    // Map y grows upward and screen y downward. baseY is the point on the ground; drawY adds the
    // view's vertical offset and raises the picture by its height z.
    const int baseY = static_cast<int>(int64_t{v.mapHeight} - mapY - 1 - v.viewY);
    const int drawY = static_cast<int>(int64_t{baseY} + v.verticalOffset - (z >> 16));
    // Returning here also skips the light, so an effect whose picture is off the screen lights
    // nothing.
    if (!IsOnScreenAt(sx, drawY, shape)) return;
    // Without a fixed layer, a smaller map y gives a higher layer: a view bottom of 300 and a map
    // y of 500 give 2963. The clamp keeps the result between 2075 and 3963.
    const int layer = drawLayer != 0
                          ? drawLayer
                          : static_cast<int>(std::clamp<int64_t>(int64_t{v.viewBottom} - mapY + 3163, 2075, 3963));
    // The remap table of the definition's colour-remap index (checked by the table) and the
    // definition's palette shift, both for this draw only.
    const bool remap = (spriteFlags & kSpriteRemap) && thing && manager;
    // The remap table and the palette shift outlive a single draw call, so each one set here is
    // cleared again below; otherwise the sprites drawn next would take on these colours.
    if (remap) SetColorRemapTable(manager->GetBlock(thing->misc));
    const bool shift = (spriteFlags & kSpritePaletteShift) && thing;
    if (shift) {
        SetPaletteShift(0, static_cast<int32_t>(thing->baseBias32), thing->baseBias16, thing->baseBias8);
        SetPaletteShift(1, static_cast<int32_t>(thing->maskBias32), thing->maskBias16, thing->maskBias8);
    }
    const EffectDraw d{sx, drawY, shape, layer, Wrapping(int64_t{mirrorSign} * scaleX), scaleY, opacity,
                       static_cast<uint32_t>(tintColour), mapY};
    const uint32_t low = spriteFlags & 0xFF;
    const EffectDrawRow* row = kEffectDrawRows;
    while (row->mask != 0 && !(low & row->mask)) ++row;
    const bool translucent = (low & kSpriteTranslucent) != 0;
    // A row without its own translucent call is drawn at a level taken from the opacity, and -1
    // puts the level back afterwards.
    if (translucent && !row->translucentCall) {
        SetDrawLevel(opacity);
        row->call(d);
        SetDrawLevel(-1);
    } else {
        (translucent ? row->translucentCall : row->call)(d);
    }
    if (shift) {
        SetPaletteShift(0, 0, 0, 0);
        SetPaletteShift(1, 0, 0, 0);
    }
    if (remap) SetColorRemapTable(nullptr);
    // The light sits at the picture's height or on the ground below it, depending on
    // lightFollowsHeight; only the low byte of the intensity is passed on.
    if (lightId > 0 && manager) manager->AddLight(sx, lightFollowsHeight ? drawY : baseY, lightId, lightIntensity & 0xFF);
}

// ---- magic objects

void CMagicObject::OnCreated() {
    // A list that is already there is kept, so one taken over through ShareIgnoreList is not
    // replaced.
    if (!ignore_) ignore_ = std::make_shared<CIgnoreCollides>();
}

void CMagicObject::SetHitScript(const char* name) { CopyCharsN(hitScript_, name ? name : "", kHitScriptChars); }

// Each update ages the ignore list, flies the sub-steps, then advances movement and animation, and
// steers last, so a new heading takes effect in the next update. A list shared by several spells
// is aged by each of them.
void CMagicObject::Update() {
    if (ignore_) ignore_->CountDown();
    // A hit script may remove this spell: nothing of it is touched after that.
    CSpriteManager* m = manager;
    const ObjectHandle self = handle;
    StepMove();
    // Compares pointers only and reads no member, because this may already be deleted. The manager
    // and the handle were copied beforehand for the same reason.
    if (m && m->GetObject(self) != this) return;
    if (updateFlags & kUpdateMoving) MoveToStep();
    StepAnimation();
    // Steers on the update that finds the countdown at 1 and then starts the interval again: an
    // interval of 5 steers on every fifth update.
    if (homing && homingCountdown-- == 1) {
        Steer();
        homingCountdown = homingInterval;
    }
    StepLightAnimation();
}

void CMagicObject::StepMove() {
    CStage* stage = GetCurrentStage();
    CSpriteManager* m = manager;
    const ObjectHandle self = handle;
    // The velocity applies to one sub-step, so walls and targets are tested several times per
    // update and a fast spell does not jump over them.
    for (int32_t step = 0; step < stepsPerTick; ++step) {
        const int32_t oldX = x, oldY = y, oldZ = z;
        x = Wrapping(int64_t{x} + vx);
        y = Wrapping(int64_t{y} + vy);
        if (!stopped && stage) {
            const int oldColumn = stage->PixelToCell(oldX), oldRow = stage->PixelToCell(oldY);
            const int column = stage->PixelToCell(x), row = stage->PixelToCell(y);
            // Walls are tested only when a sub-step enters another cell, and no longer once the
            // spell has stopped.
            if (column != oldColumn || row != oldRow) {
                const bool free = (spriteFlags & kFlagStrictFlight)
                                      ? stage->IsFlightStepFreeStrict(oldColumn, oldRow, column, row)
                                      : stage->IsFlightStepFree(oldColumn, oldRow, column, row);
                if (!free) {
                    // A wall puts the spell back where this sub-step began and ends its flight.
                    // With stopped set, later updates do not test walls again, so the Bomb action
                    // starts only once here.
                    x = oldX, y = oldY;
                    vx = vy = vz = 0;
                    friction = 0;
                    stopped = 1;
                    SetAction("Bomb", 1, 1, 0);
                    break;
                }
            }
        }
        z = Wrapping(int64_t{z} + vz);
        CSprite* hit = nullptr;
        // A spell with a target tests that target alone, even when the handle no longer resolves;
        // hitAny counts only for spells without one.
        if (target) {
            if (CSprite* t = Resolve(target)) hit = TestOverlap(t);
        } else if (hitAny && m) {
            hit = m->FindOverlapping(this);
        }
        // hit serves only as a yes or no: the hit script has already run and may have deleted the
        // sprite it points to.
        if (hit) {
            if (m && m->GetObject(self) != this) return;  // the hit script removed the spell
            // Without passThrough the spell goes back to where the sub-step began. Either way a
            // hit ends this update's flight, and the children are not moved for that sub-step.
            if (!passThrough) x = oldX, y = oldY, z = oldZ;
            break;
        }
        MoveChildren(vx, vy, vz);
    }
    // Applied once per update, after all the sub-steps, not once for each of them.
    if (gravity != 0) ApplyGravity();
    if (friction != 0) ApplyFriction();
}

CSprite* CMagicObject::TestOverlap(CSprite* other) {
    if (!other || (ignore_ && ignore_->Contains(other->handle))) return nullptr;
    // Worked out in doubles and pixels, since squaring 16.16 differences could overflow, then
    // turned back into fixed point to compare with the sizes.
    const double dx = (static_cast<double>(other->x) - x) / 65536.0, dy = (static_cast<double>(other->y) - y) / 65536.0;
    const int64_t d = SaturatedInt32(std::sqrt(dx * dx + dy * dy) * 65536.0);
    // Exact contact is not a hit: sizes of 10 and 20 pixels miss at a distance of 30 and hit at
    // 29.
    if (d >= int64_t{size1} + other->size1) return nullptr;
    // In height each sprite reaches from z - size3 to z + size2, and here ranges that just touch
    // do count as overlapping.
    if (int64_t{other->z} - other->size3 > int64_t{z} + size2 || int64_t{other->z} + other->size2 < int64_t{z} - size3)
        return nullptr;
    // The victim is entered before the hit script runs, so a script that removes this spell or
    // the victim leaves nothing half done.
    const ObjectHandle victim = other->handle;
    // A countdown of 0 never expires, so this victim cannot be hit again by this spell or by any
    // other that shares the list.
    if (ignore_) ignore_->Add(victim, 0);
    if (hitScript_[0])
        ScriptStart(reinterpret_cast<void*>(static_cast<uintptr_t>(handle)), hitScript_,
                    {static_cast<int32_t>(handle), hitValue, static_cast<int32_t>(victim)});
    return other;
}

// Sets the velocity, heading and facing together so that they agree. UpdateStepCount comes after
// the new velocity is in place. A single added turn is enough because callers pass no less than
// -360 degrees.
void CMagicObject::FlyAlong(double degrees) {
    const double r = Radians(degrees);
    vx = SaturatedInt32(std::cos(r) * speed * 65536.0);
    vy = SaturatedInt32(std::sin(r) * speed * 65536.0);
    UpdateStepCount();
    double h = degrees;
    if (h < 0) h += 360.0;
    heading = static_cast<float>(h);
    facing = FacingOfHeading(heading);
}

void CMagicObject::StartHoming(int32_t interval, int32_t turn, int32_t speedFixed, int32_t budget, int32_t facingAngle,
                               int32_t firstDelay) {
    CSprite* t = Resolve(target);
    // With no target to chase, the spell flies straight along the given angle and homing is not
    // switched on.
    if (!t) {
        SetVelocityAngle(facingAngle >> 16, speedFixed);
        return;
    }
    facing = facingAngle;
    homing = 1;
    homingBudget = budget;
    SetVelocityAngle(facingAngle >> 16, speedFixed);
    target = t->handle;
    homingInterval = interval;
    // The first steering waits for the interval plus firstDelay; adding as doubles and saturating
    // keeps large values from overflowing.
    homingCountdown = SaturatedInt32(static_cast<double>(interval) + firstDelay);
    // Turn and facing count 256 to a full circle, and the steering works in degrees: a turn of 16
    // becomes 22.5, and a facing of 64 << 16 becomes a heading of 90.
    turnRate = static_cast<float>(turn / 256.0 * 360.0);
    speed = static_cast<float>(speedFixed / 65536.0);
    double h = facingAngle / 65536.0 * 360.0 / 256.0;
    if (h < 0) h += 360.0;
    heading = static_cast<float>(h);
}

// Unlike StartHoming, this points the spell straight at the target from the start, and the first
// correction comes after the interval plus 20 updates.
void CMagicObject::AimAtTarget(int32_t interval, int32_t turn, int32_t speedFixed, int32_t budget) {
    CSprite* t = Resolve(target);
    if (!t) {
        SetVelocityAngle(facing >> 16, speedFixed);
        return;
    }
    homing = 1;
    homingBudget = budget;
    const double angle = std::atan2(static_cast<double>(t->y) - y, static_cast<double>(t->x) - x);
    speed = static_cast<float>(speedFixed / 65536.0);
    vx = SaturatedInt32(std::cos(angle) * speed * 65536.0);
    vy = SaturatedInt32(std::sin(angle) * speed * 65536.0);
    UpdateStepCount();
    homingInterval = interval;
    homingCountdown = SaturatedInt32(static_cast<double>(interval) + 20);
    double h = Degrees(angle);
    if (h < 0) h += 360.0;
    heading = static_cast<float>(h);
    turnRate = static_cast<float>(turn / 256.0 * 360.0);
    facing = FacingOfHeading(heading);
}

void CMagicObject::Steer() {
    CSprite* t = Resolve(target);
    // When the budget is spent or the target is gone, homing ends and the velocity is left alone,
    // so the spell flies on straight.
    if (homingBudget <= 0 || !t) {
        homing = 0;
        return;
    }
    double desired = Degrees(std::atan2(static_cast<double>(t->y) - y, static_cast<double>(t->x) - x));
    if (desired < 0) desired += 360.0;
    const double diff = desired - heading, e = std::fabs(diff), r = turnRate;
    // Only a correction of more than 5.75 degrees uses up the budget; a spell already nearly on
    // course can go on homing.
    if (e > 5.75) --homingBudget;
    double next = desired;
    if (e > r) {
        bool turned = true;
        // Turns by at most turnRate, and the shorter way round. From heading 350 to 10 at rate 15
        // the difference is -340, so it adds 15 and wraps 365 to 5. From 355 to 5 only 10 degrees
        // remain across zero, within the rate, so it takes the desired heading directly.
        if (e < 180.0) next = diff > 0 ? heading + r : heading - r;
        else if (360.0 - e > r) next = diff > 0 ? heading - r : heading + r;
        else turned = false;
        if (turned) {
            next = std::fmod(next, 360.0);
            if (next < 0) next += 360.0;
            if (std::isnan(next)) next = desired;
        } else {
            next = desired;
        }
    }
    FlyAlong(next);
}

void CMagicObject::ShareIgnoreList(ObjectHandle otherHandle) {
    auto* other = dynamic_cast<CMagicObject*>(Resolve(otherHandle));
    // Sharing with itself or with a holder of the same list changes nothing.
    if (!other || !other->ignore_ || other->ignore_ == ignore_) return;
    // From here both spells use one list, so a victim hit by either is ignored by both. The
    // entries of this spell's former list are not carried over.
    ignore_ = other->ignore_;
}
