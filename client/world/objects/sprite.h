// The base of every map object: class code, handle, 16.16 position with velocity, gravity and
// friction, facing, opacity, scale and clip, timers that fade, scale, move or remove it, and
// children that follow it by handle. Created, owned, updated and drawn by the sprite manager.
#pragma once
#include <cstdint>
#include <vector>

#include "client/ui/wnd/base_class.h"
#include "client/world/objects/room.h"

class CCharObject;
class CSpriteManager;
struct ThingObject;
struct ThingAnimation;
struct ThingFrameEntry;
struct ShapeHandle;

using ObjectHandle = uint32_t;

// Sprite flags.
enum SpriteFlag : uint32_t {
    kSpriteAlpha = 0x1,
    kSpriteTranslucent = 0x2,
    kSpriteAdditive = 0x4,
    kSpriteSubtractive = 0x8,
    kSpriteTinted = 0x40,
    kSpriteRemap = 0x1000,
    kSpritePaletteShift = 0x2000,
    kSpriteHidden = 0x10000,
    kSpriteRandomFrame = 0x20000,
    kSpriteDepthScenery = 0x40000,
    kSpriteDepthScenery2 = 0x80000,
    kSpriteNoUpdate = 0x100000,
    kSpritePickable = 0x200000,
    kSpriteShadow = 0x400000,
    kSpriteMirrored = 0x800000,
    kSpriteHiddenView = 0x2000000,
    kSpritePaused = 0x4000000,
    kSpriteLightOnly = 0x8000000,
};

// Update flags.
enum UpdateFlag : uint32_t {
    kUpdateMoving = 0x1,
    kUpdateScaling = 0x2,
    kUpdateFading = 0x4,
    kUpdateLife = 0x8,
    kUpdateRemove = 0x80000000,
};

// Child link flags.
enum ChildLinkFlag : uint32_t {
    kLinkMove = 0x1,
    kLinkDelete = 0x2,
    kLinkAction = 0x4,
    kLinkDirection = 0x8,
    kLinkFlags = 0x10,
};

// Chains of parents deeper than this are refused by AttachChild, so walks over children stay bounded.
constexpr int kMaxChildDepth = 256;
// Sub-steps of one tick's movement at most.
constexpr int kMaxStepsPerTick = 256;

// The image of a frame with `count` directions for a facing (bits 16..23): for a power of two
// the sector formula, else the nearest of `count` sectors; 0 for a count of 0.
int DirectionIndex(int32_t facing, int count);

// A shape's box (offset and size of its single frame, all 0 for a composite or missing one) read
// with one load check.
struct ShapeBox {
    int offsetX = 0, offsetY = 0, width = 0, height = 0;
};
ShapeBox GetShapeBox(ShapeHandle* shape);

// The rectangle (inclusive, relative to the draw point) that a shape covers when drawn: a single
// shape's frame box; a composite one's union of its parts' boxes, each at its part offset, over
// nested composites as deep as drawing walks them. With `mirrored` every frame is flipped about
// its own draw point, as the mirrored draws do (part offsets are added unflipped). False when no
// frame would be drawn (no shape, no loaded frame in any part).
struct DrawnRect {
    int64_t left = 0, top = 0, right = -1, bottom = -1;
};
bool GetDrawnRect(ShapeHandle* shape, bool mirrored, DrawnRect* out);
// Whether a shape drawn at (0, 0) covers the point (x, y) relative to the draw point: the frame's
// hit test for a single shape, any part's at its offset for a composite one; with `mirrored`
// each frame is flipped about its own draw point.
bool HitTestDrawn(ShapeHandle* shape, int x, int y, bool mirrored);

class CSprite : public CBaseClass, public CRoomCell {
public:
    struct Child {
        ObjectHandle handle;
        uint32_t flags;
    };

    CSprite() = default;
    ~CSprite() override = default;

    // The virtual operations, in slot order after the destructor.
    bool IsKindOf(ClassCode code) const override;
    virtual void Draw();
    virtual void Update();
    virtual bool HitTest(int x, int y);
    // The pixel test at a map point where HitTest may answer for a whole box (a character's
    // small frame): true only on a drawn pixel. Objects whose HitTest is already exact answer it.
    virtual bool HitTestPrecise(int x, int y) { return HitTest(x, y); }
    virtual CSprite* TestOverlap(CSprite* other);
    virtual void DoCommand(int code);
    virtual void PlaySound(const char* name, int volume);
    virtual void OnCreated() {}
    virtual void OnRemoved() {}
    virtual void GetScreenPos(int* x, int* y);
    virtual void DrawOffset(int dx, int dy);
    virtual int ReloadThing();
    virtual void SetPosition(int32_t x, int32_t y);
    virtual int GetFrameOffsetY();
    // The object as a character, or null: a virtual call where a dynamic_cast would walk the
    // class hierarchy (the appear and move messages ask it of every object they touch).
    virtual CCharObject* AsCharObject() { return nullptr; }

    // Animation (needs the object's definition; without one nothing starts).
    int SetAction(const char* name, int force, int play, int frameTimeOverride);
    void StepAnimation();
    int SetActionFrame(int frameNumber);
    int CountActionFrames();
    void JumpToStep(int frameNumber);
    // Per object: caps the frame time left and sets this object's frame time override for the
    // current action (the shared definition is never written); children linked with 0x4 follow.
    void SetFrameDelay(int ticks);
    int ChangeThing(int32_t objectId, bool takeFlags);
    ShapeHandle* GetCurrentShape();
    ShapeHandle* GetDrawShape();
    int GetFrameWidth();
    int GetFrameHeight();
    // Whether a frame drawn at screen point (sx, sy) touches the screen: its box (offsets and size
    // scaled by the object's scale, mirrored about sx with 0x800000 or a negative x scale) must
    // overlap 0..width-1 x 0..height-1. False without a shape.
    bool IsOnScreen(int sx, int sy, ShapeHandle* shape) const;

    // Server objects' footprints: the blocked bit of every cell of the OBJECT id's footprint set
    // (1) or cleared (0) on the current stage; ChangeThingKeepBlocks moves the footprint to the
    // new definition and answers whether either definition is depth-map scenery.
    void MarkObjectBlocks(int set);
    bool ChangeThingKeepBlocks(int32_t objectId);

    // Appearance.
    void ModifyFlags(uint32_t add, uint32_t remove);
    void SetOpacity(int level);
    void StartFade(int from, int to, int ticks) { StartFadeDelayed(from, to, ticks, 0); }
    void StartFadeDelayed(int from, int to, int ticks, int delay);
    void FadeOutAndRemove(int from, int to, int ticks) { FadeOutAndRemoveDelayed(from, to, ticks, 0); }
    void FadeOutAndRemoveDelayed(int from, int to, int ticks, int delay);
    void SetLifeTime(int ticks);
    void StartScaleTo(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t stepX, int32_t stepY,
                      int delay);
    void ScaleTo(int32_t toX, int32_t toY, int32_t stepX, int32_t stepY);
    void SetClipRect(int x, int y, int w, int h, bool relative);
    void SetLayer(int32_t value);

    // Movement.
    void SetPositionXYZ(int32_t x, int32_t y, int32_t z);
    void SetDirection(int32_t angle);
    bool MoveTo(int32_t x, int32_t y, int32_t speed);
    bool SetPosAndMoveTo(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t speed);
    void SetVelocityAngle(int angle, int32_t speed);
    void SetVelocityAngles(int angle, int pitch, int32_t speed);
    void SetVelocity3DAngles(int angle, int pitch, int32_t speed);
    void SetVelocityToward(int32_t x, int32_t y, int32_t speed);
    void SetVelocityToward3D(int32_t x, int32_t y, int32_t z, int32_t speed);
    void UpdateStepCount();
    void ApplyVelocity();
    void ApplyGravity();
    void ApplyFriction();
    void MoveChildren(int32_t dx, int32_t dy, int32_t dz);

    // Children.
    CSprite* AttachChild(ObjectHandle child, uint32_t flags);
    void DetachChild(ObjectHandle child);
    void SetChildLinkFlags(uint32_t add, uint32_t remove);

    // The manager's resolution of a handle (null when stale or without a manager).
    CSprite* Resolve(ObjectHandle h) const;

    CSpriteManager* manager = nullptr;
    int32_t objectId = 0;
    uint32_t spriteFlags = 0;
    ObjectHandle handle = 0;
    ObjectHandle parent = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t vx = 0, vy = 0, vz = 0;
    int32_t drawLayer = 0;
    int32_t gravity = 0;
    int32_t friction = 0;
    int32_t facing = 0;
    int32_t size1 = 0, size2 = 0, size3 = 0;
    int32_t stepsPerTick = 1;
    int32_t scaleX = 0x10000, scaleY = 0x10000;
    int32_t opacity = 16;
    int32_t tintColour = 0;
    uint8_t clipRelative = 0;
    int32_t clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    ThingObject* thing = nullptr;
    ThingFrameEntry* currentFrame = nullptr;
    ShapeHandle* currentShape = nullptr;
    ShapeHandle* idleShape = nullptr;
    int32_t frameTimeLeft = 0;
    char actionName[16] = {};
    int32_t frameTimeOverride = 0;
    uint32_t updateFlags = 0;
    int32_t moveTargetX = 0, moveTargetY = 0;
    int32_t fadeFrom = 0, fadeTo = 0, fadeDelay = 0, fadeTicks = 0, fadeCount = 0;
    int32_t lifeTicks = 0;
    int32_t scaleTargetX = 0, scaleTargetY = 0, scaleStepX = 0, scaleStepY = 0, scaleDelay = 0;
    int32_t layerValue = -1;
    int32_t scriptValues[5] = {};
    std::vector<Child> children;

protected:
    // The move-to-target step: the velocity cut to land on the target, ended there.
    void MoveToStep();
    // The steps of Update: velocity, gravity, friction, the animation when `animate`, then the
    // move, scale, fade and life timers.
    void UpdateSteps(bool animate);
    // Records the current shape at a screen point with the flag table's call; the clip
    // rectangle, when set, is offset by (clipDx, clipDy).
    void DrawAt(int sx, int sy, int clipDx, int clipDy, bool paletteShift);

private:
    // The definition's "wait" entry: looked up again only when the definition or its list of
    // actions differs from the last lookup (SetAction needs it for every action it starts).
    ThingFrameEntry* WaitEntry();
    // Shows a frame node: current frame and shape, frame time (or the override).
    void ShowFrame(ThingFrameEntry* node);
    // A frame node's sound, command and script.
    void RunFrame(const ThingFrameEntry* node);
    // Depth of the chain of parents above this object (bounded by the attach rule).
    int ParentDepth() const;
    int SubtreeHeight(int limit) const;
    void ScaleStep();
    void FadeStep();

    // The last lookup of WaitEntry; forgotten whenever the definition is taken anew, since a
    // reloaded definition may stand at the address of the one it replaced.
    const ThingObject* waitThing_ = nullptr;
    const ThingAnimation* waitActions_ = nullptr;
    ThingFrameEntry* waitEntry_ = nullptr;
};

// The character behind a sprite pointer, or null (also for a null pointer).
inline CCharObject* AsCharObjectOf(CSprite* o) { return o ? o->AsCharObject() : nullptr; }
