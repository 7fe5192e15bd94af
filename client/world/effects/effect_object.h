// Effects and spells on the map: effect objects (sparks, auras, explosions) drawn with the blend
// of their sprite flags and a facing-dependent frame, and magic objects, effects that fly in
// sub-steps, stop at walls with "Bomb", hit their target or anything in their way once, run their
// hit script and can steer toward a moving target, with the ignore list of what they have hit.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "client/world/objects/map_object.h"

struct SpriteClassRow;
class CStage;
class CSpriteManager;

constexpr ClassCode kEffectObjectCode = 0x802;
constexpr ClassCode kMagicObjectCode = 0x1802;

// A script's float as a 32-bit integer: truncated, out-of-range values at the nearest end, NaN 0.
int32_t SaturatedInt32(double v);

// The direction frame of a facing (16.16 angle units, integer part 0..255) for an entry with n
// directions: the frame within the set and the mirror sign. Only 2, 4, 8, 16 and 32 directions
// have frames (valid); any other count uses the current shape and leaves the sign alone.
struct EffectDirection {
    bool valid = false;
    int frame = 0;
    int mirror = 0;
};
EffectDirection EffectDirectionOf(int32_t facing, int n);

// The objects a spell has hit, each with a countdown (0: ignored for good). Spells that share it
// hold it together (CMagicObject keeps it as a shared owner; the last holder frees it).
class CIgnoreCollides {
public:
    virtual ~CIgnoreCollides() = default;
    // One tick: every running countdown decreases; entries whose countdown was 1 leave; 0 (and
    // below) stays: ignored for good.
    void CountDown();
    bool Contains(ObjectHandle h) const { return entries.count(h) != 0; }
    void Add(ObjectHandle h, int32_t countdown) { entries[h] = countdown; }

    std::map<ObjectHandle, int32_t> entries;
};

class CEffectObject : public CMapObject {
public:
    void Draw() override;
    CSprite* TestOverlap(CSprite*) override { return nullptr; }
    int GetFrameOffsetY() override;

    // The direction frame's shape of a multi-direction frame (setting the mirror sign), else the
    // current shape.
    ShapeHandle* GetDirectionShape();
    // The frame rectangle at (sx, sy) meets the screen (mirrored about sx when mirror sign x
    // scale is below 1; the scale does not enter).
    bool IsOnScreenAt(int sx, int sy, ShapeHandle* shape) const;

    int32_t mirrorSign = 1;
};

class CMagicObject : public CEffectObject {
public:
    static constexpr int kHitScriptChars = 63;

    CMagicObject() { stepsPerTick = 1; }

    void Update() override;
    CSprite* TestOverlap(CSprite* other) override;
    void OnCreated() override;

    void StepMove();
    // speed in 16.16 pixels a step, turn in 1/256 turns, facing in 16.16 angle units.
    void StartHoming(int32_t interval, int32_t turn, int32_t speed, int32_t budget, int32_t facingAngle, int32_t firstDelay);
    void AimAtTarget(int32_t interval, int32_t turn, int32_t speed, int32_t budget);
    void Steer();
    void ShareIgnoreList(ObjectHandle other);
    // The hit script's name, copied by whole characters into 63 bytes.
    void SetHitScript(const char* name);
    const char* HitScript() const { return hitScript_; }
    CIgnoreCollides* IgnoreList() const { return ignore_.get(); }
    // The spells holding this spell's list (0 without one).
    long IgnoreListHolders() const { return ignore_.use_count(); }

    int32_t spellValue = 0;
    int32_t hitValue = 0;
    ObjectHandle target = 0;
    uint8_t stopped = 0;
    uint8_t passThrough = 0;
    uint8_t homing = 0;
    int32_t homingInterval = 16, homingCountdown = 16, homingBudget = 9999;
    float turnRate = 8.0f;
    float speed = 0.0f;
    float heading = 0.0f;
    uint8_t hitAny = 0;

private:
    // Velocity, step count, heading and facing for a heading in degrees.
    void FlyAlong(double degrees);

    char hitScript_[kHitScriptChars + 1] = {};
    std::shared_ptr<CIgnoreCollides> ignore_;
};

// The class table rows of the effect (0x802) and magic (0x1802) objects.
std::span<const SpriteClassRow> EffectObjectClassRows();
