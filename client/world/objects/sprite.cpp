// The map object base: movement, timers, flags, children and commands.
#include "client/world/objects/sprite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "client/world/objects/fixed_convert.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/script/script.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"
#include "platform/sound/dxsound.h"

namespace {

// Goes through unsigned arithmetic because overflow of signed integers is undefined: a coordinate
// that passes the end of the range wraps round, so 0x7FFFFFFF plus 1 gives INT32_MIN.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// Velocities from floats: saturating, NaN gives 0 (a cast of NaN or of an out-of-range value is
// undefined).
int32_t Clamp32(double v) { return SaturateToInt32(v); }

// Walks over children nest at most this deep, whatever the lists hold (the attach rule already
// keeps real chains within kMaxChildDepth).
int g_walkDepth = 0;
// Counts itself on construction, so ok is true for the first kMaxChildDepth + 1 nested guards. The
// destructor takes the count back even when ok was false, so a caller may return early. All walks
// share the one counter: a walk started inside another adds to its depth.
struct WalkGuard {
    bool ok;
    WalkGuard() : ok(++g_walkDepth <= kMaxChildDepth + 1) {}
    ~WalkGuard() { --g_walkDepth; }
};

}  // namespace

// Bits 16 to 23 of facing are the angle, 256 steps to the circle. The result is 0 to count - 1,
// with each sector centred on its direction, and 0 for a count that is not positive.
int DirectionIndex(int32_t facing, int count) {
    if (count <= 0) return 0;
    const uint32_t angle = (static_cast<uint32_t>(facing) >> 16) & 0xFF;
    if ((count & (count - 1)) == 0 && count <= 256) {
        int log2n = 0;
        while ((1 << log2n) < count) ++log2n;
        // Adds half a sector and lets the mask drop the carry, so angles just below a full turn
        // wrap to sector 0. With count 8 and facing 0xF00000 the half sector is 0x100000, the sum
        // 0x1000000 masks to 0 and the index is 0.
        const uint32_t f = (static_cast<uint32_t>(facing) + 0x800000u / static_cast<uint32_t>(count)) & 0xFF0000u;
        return static_cast<int>((f >> 16) >> (8 - log2n));
    }
    // The 128 rounds to the nearest sector and the modulo folds the last half sector back to 0:
    // count 6 and angle 250 give 1628 / 256 = 6, which becomes 0.
    return static_cast<int>(((angle * static_cast<uint32_t>(count) + 128) / 256) % static_cast<uint32_t>(count));
}

bool CSprite::IsKindOf(ClassCode code) const {
    // The top bit of both codes must agree before the base class is asked, so codes from the two
    // halves of the number range never match.
    return ((classCode ^ code) & 0x80000000u) == 0 && CBaseClass::IsKindOf(code);
}

// Objects refer to each other by handle and look the handle up at each use, so every caller has to
// expect null. An object without a manager resolves nothing.
CSprite* CSprite::Resolve(ObjectHandle h) const { return manager ? manager->GetObject(h) : nullptr; }

bool CSprite::HitTest(int, int) { return false; }
CSprite* CSprite::TestOverlap(CSprite*) { return nullptr; }

// ---- Animation

namespace {

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    // The loop stops when either name ends; they are the same only if both end here, so "Wait" and
    // "Wait2" differ.
    return *a == *b;
}

// Frame commands may start actions whose first frames start actions again; this bounds the
// nesting of such starts (data can make them call each other for ever).
int g_actionDepth = 0;
// SetAction refuses a start when this many are already running: it traces, returns 0 and leaves
// the current action as it was.
constexpr int kMaxActionDepth = 8;
// The number of distinct frame nodes reachable from `start`: the length of a chain, or of a
// ring, or of a chain that loops back into its middle (the tail before the loop plus the loop;
// Brent's cycle finding, no allocation). Walks over a chain take at most this many steps.
int ChainNodes(const ThingFrameEntry* start) {
    if (!start) return 0;
    int power = 1, loop = 1;
    const ThingFrameEntry* slow = start;
    const ThingFrameEntry* fast = start->next;
    // slow jumps to fast whenever the step count reaches a power of two, and loop counts the steps
    // since that jump. When fast meets slow again, loop is the exact length of the ring; a node
    // whose next is itself gives 1 at once.
    while (fast && fast != slow) {
        if (power == loop) {
            slow = fast;
            power *= 2;
            loop = 0;
        }
        fast = fast->next;
        ++loop;
    }
    if (!fast) {  // a chain that ends
        int n = 0;
        for (const ThingFrameEntry* e = start; e; e = e->next) ++n;
        return n;
    }
    // With fast ahead by one loop length, both pointers meet at the first node of the loop, and
    // the steps until then are the tail. For A, B, C, D with D leading back to C, the tail is 2
    // and the loop 2, which gives 4.
    slow = fast = start;
    for (int i = 0; i < loop; ++i) fast = fast->next;
    int tail = 0;
    for (; slow != fast; slow = slow->next, fast = fast->next) ++tail;
    return tail + loop;
}

}  // namespace

// The node must not be null. Sets only the display state; sound, command and script belong to
// RunFrame, so a jump to a frame can show it without triggering them.
void CSprite::ShowFrame(ThingFrameEntry* node) {
    currentFrame = node;
    currentShape = GetThingFrameShape(node, 0, false);
    // A nonzero override replaces the duration of every frame shown until SetAction or
    // SetFrameDelay sets another; 0 means the node's own duration.
    frameTimeLeft = frameTimeOverride ? frameTimeOverride : node->duration;
}

// Runs sound, command and script in this order. The script starts only if the handle still
// resolves to this object after the command.
void CSprite::RunFrame(const ThingFrameEntry* node) {
    const ObjectHandle self = handle;
    if (node->sound && *node->sound) PlaySound(node->sound, 100);
    if (node->command) DoCommand(node->command);
    // The script instance keeps the handle as its owner value, never the object's address.
    if (node->script && *node->script && Resolve(self) == this)
        ScriptStart(reinterpret_cast<void*>(static_cast<uintptr_t>(self)), node->script);
}

// Keeps the result of the name search until the thing or its animation data changes. The thing
// must be set before the call, as SetAction checks; ChangeThing and ReloadThing clear waitThing_
// to force a new search.
ThingFrameEntry* CSprite::WaitEntry() {
    if (thing != waitThing_ || thing->animations != waitActions_) {
        waitThing_ = thing;
        waitActions_ = thing->animations;
        waitEntry_ = FindThingEntry(thing, "wait");
    }
    return waitEntry_;
}

// Returns 1 when the action started. The entry, its shape and the nesting depth are all checked
// before any member is changed, so a return of 0 leaves the running action untouched.
int CSprite::SetAction(const char* name, int force, int play, int override) {
    if (!thing || !name) return 0;
    // Without force, asking for the running action is no restart, so callers can repeat the
    // request without throwing the animation back to its first frame.
    if (!force && SameName(actionName, name)) return 0;
    ThingFrameEntry* first = FindThingEntry(thing, name);
    if (!first) return 0;
    ShapeHandle* shape = GetThingFrameShape(first, 0, false);
    if (!shape) return 0;
    if (g_actionDepth >= kMaxActionDepth) {
        TraceRecord("SpriteActionNesting", nullptr, static_cast<int32_t>(handle));
        return 0;
    }
    ++g_actionDepth;
    // The name may live in a child's or our own buffer: copied first, cut to the buffer.
    char copy[sizeof actionName] = {};
    // The buffer is zeroed and at most its size less one is copied, so the copy always ends in a
    // zero.
    std::memcpy(copy, name, strnlen(name, sizeof copy - 1));
    // Has to come before ShowFrame, which reads the override to set the time of the first frame.
    frameTimeOverride = override;
    ThingFrameEntry* wait = WaitEntry();
    idleShape = wait ? GetThingFrameShape(wait, 0, false) : nullptr;
    ShowFrame(first);
    currentShape = shape;
    std::memcpy(actionName, copy, sizeof actionName);
    // Runs only after frame, shape and name are in place: a command on the first frame may call
    // SetAction again, and that inner action must replace this one rather than be overwritten by
    // it.
    if (play) RunFrame(first);
    {
        // Too deep a walk leaves out only the linked children; this object has its new action
        // already and the result is still 1.
        WalkGuard guard;
        if (guard.ok)
            for (const Child& c : std::vector<Child>(children))
                if (c.flags & kLinkAction)
                    if (CSprite* s = Resolve(c.handle)) s->SetAction(copy, 0, play, 0);
    }
    --g_actionDepth;
    return 1;
}

// Advances at most one frame per tick. A duration of 3 counts 2, 1, 0 and changes on the third
// tick; a duration of 0 changes on the next tick, just as 1 does.
void CSprite::StepAnimation() {
    if ((spriteFlags & kSpritePaused) || !currentFrame) return;
    if (frameTimeLeft > 0) --frameTimeLeft;
    if (frameTimeLeft >= 1) return;
    ThingFrameEntry* next = currentFrame->next;
    if (!next) return;  // the end of a chain: the last frame stays
    ShowFrame(next);
    RunFrame(next);
}

// Searches forward from the frame now shown, not from the start of the action: a ring reaches its
// earlier frames, a plain chain only later ones. Without a match the shown frame stays and the
// result is 0.
int CSprite::SetActionFrame(int frameNumber) {
    ThingFrameEntry* node = currentFrame;
    if (!node) return 0;
    const ThingFrameEntry* start = node;
    // The node count ends the walk even where the chain loops back into its middle and never meets
    // the start node again.
    for (int steps = ChainNodes(start); node && steps > 0; --steps) {
        if (node->position == frameNumber) {
            ShowFrame(node);
            return 1;
        }
        node = node->next;
        // A node that repeats the start's position number counts as the beginning of another
        // round, so the search does not go into it.
        if (node == start || (node && node->position == start->position)) break;
    }
    return 0;
}

int CSprite::CountActionFrames() {
    ThingFrameEntry* first = thing ? FindThingEntry(thing, actionName) : nullptr;
    if (!first) return 0;
    const int limit = ChainNodes(first);
    int count = 1;
    // Ends at the end of the chain, back at the first node, or at a node that repeats the first
    // position. The limit covers a chain that loops into its middle: A, B, C, D with D leading to
    // C counts 4.
    for (ThingFrameEntry* e = first->next; e && e != first && e->position != first->position && count < limit;
         e = e->next)
        ++count;
    return count;
}

void CSprite::JumpToStep(int frameNumber) {
    ThingFrameEntry* first = thing ? FindThingEntry(thing, actionName) : nullptr;
    if (!first) return;
    ThingFrameEntry* node = first;
    if (first->position != frameNumber) {
        // In a ring the walk may come round to the first node again (the start of the group).
        int steps = ChainNodes(first);
        for (ThingFrameEntry* e = first->next; e && steps > 0; e = e->next, --steps) {
            node = e;
            if (e->position == first->position) break;
        }
    }
    ShowFrame(node);
}

void CSprite::SetFrameDelay(int ticks) {
    WalkGuard guard;
    if (!guard.ok) return;
    // Only shortens the wait of the current frame; a frame with less time left keeps it. With
    // ticks 0 the frame changes at the next step, and later frames use their own durations again.
    if (frameTimeLeft > ticks) frameTimeLeft = ticks;
    frameTimeOverride = ticks;
    for (const Child& c : std::vector<Child>(children))
        if (c.flags & kLinkAction)
            if (CSprite* s = Resolve(c.handle)) s->SetFrameDelay(ticks);
}

// An unknown id changes nothing and returns 0. Once the thing is found the result is 1, whatever
// SetAction answers.
int CSprite::ChangeThing(int32_t id, bool takeFlags) {
    ThingObject* def = FindThingObject(static_cast<uint32_t>(id));
    if (!def) return 0;
    objectId = id;
    size1 = def->spaceX, size2 = def->spaceY, size3 = def->spaceZ;
    // A zoom of 0 in the definition means none is given and keeps the present scale.
    if (def->zoomX) scaleX = def->zoomX;
    if (def->zoomY) scaleY = def->zoomY;
    // Adds the definition's flags to those already set, while ReloadThing replaces them all.
    if (takeFlags) spriteFlags |= def->flags;
    thing = def;
    waitThing_ = nullptr;
    char action[sizeof actionName];
    // Carries the running action over to the new thing; an object that has none yet starts with
    // "Wait". Force is needed because the name is usually unchanged and SetAction would otherwise
    // skip it.
    std::snprintf(action, sizeof action, "%s", actionName[0] ? actionName : "Wait");
    SetAction(action, 1, 1, 0);
    return 1;
}

// Fetches the definition again under the same id and starts over with "Wait". The flags are
// replaced as a whole, so those set at run time are lost; the scale stays.
int CSprite::ReloadThing() {
    if (objectId <= 0) return 0;
    ThingObject* def = FindThingObject(static_cast<uint32_t>(objectId));
    if (!def) return 0;
    thing = def;
    waitThing_ = nullptr;
    spriteFlags = def->flags;
    size1 = def->spaceX, size2 = def->spaceY, size3 = def->spaceZ;
    SetAction("Wait", 1, 1, 0);
    return 1;
}

ShapeHandle* CSprite::GetCurrentShape() {
    // A node with several shapes holds one per direction. With 8 shapes, facing 0x400000 picks
    // index 2. A node with a single shape uses the one ShowFrame or SetAction stored.
    if (currentFrame && currentFrame->frameCount > 1)
        return GetThingFrameShape(currentFrame, DirectionIndex(facing, currentFrame->frameCount), false);
    return currentShape;
}

ShapeHandle* CSprite::GetDrawShape() {
    ShapeHandle* s = GetCurrentShape();
    EnsureShapeLoaded(s);
    // Stores the direction's shape, which GetFrameOffsetY reads without choosing one itself; its
    // answer therefore belongs to the last shape stored.
    currentShape = s;
    return s;
}

int CSprite::GetFrameOffsetY() { return currentShape ? GetShapeOffsetY(currentShape) : 0; }
int CSprite::GetFrameWidth() { return GetShapeWidth(GetDrawShape()); }
int CSprite::GetFrameHeight() { return GetShapeHeight(GetDrawShape()); }

// ---- Drawing

namespace {

// Bundles the arguments so that drawing calls with different parameter lists fit one function
// pointer type.
struct DrawArgs {
    int x, y;
    ShapeHandle* shape;
    int layer;
    int32_t sx, sy;
    int opacity;
};
using DrawCall = void (*)(const DrawArgs&);

// The call for the sprite flags: the first row whose flags are all set, plain or scaled.
struct DrawRow {
    uint32_t flags;
    bool levelFromOpacity;  // with 0x2 the draw level is the opacity around the call
    DrawCall plain, scaled;
};
// The lambda captures nothing, so it converts to a plain DrawCall. Extra arguments are written
// after an empty one, because that empty argument supplies the comma behind a.layer.
#define VEYRUN_DRAW(call, ...) [](const DrawArgs& a) { call(a.x, a.y, a.shape, a.layer __VA_ARGS__); }
// The order decides: alpha with translucent must stand before either flag alone, and mirroring
// applies only if no blend row matched. The last row asks for no flags and so matches every
// sprite, which ends the search in DrawAt.
const DrawRow kDrawRows[] = {
    {kSpriteAdditive, true, VEYRUN_DRAW(DrawShapeAdditive), VEYRUN_DRAW(DrawShapeAdditiveScaled, , a.sx, a.sy)},
    {kSpriteSubtractive, true, VEYRUN_DRAW(DrawShapeSubtractive), VEYRUN_DRAW(DrawShapeSubtractiveScaled, , a.sx, a.sy)},
    {kSpriteAlpha | kSpriteTranslucent, false, VEYRUN_DRAW(DrawShapeAlphaTranslucent, , a.opacity),
     VEYRUN_DRAW(DrawShapeAlphaTranslucentScaled, , a.sx, a.sy, a.opacity)},
    {kSpriteAlpha, false, VEYRUN_DRAW(DrawShapeAlpha), VEYRUN_DRAW(DrawShapeAlphaScaled, , a.sx, a.sy)},
    {kSpriteTranslucent, false, VEYRUN_DRAW(DrawShapeTranslucent, , a.opacity),
     VEYRUN_DRAW(DrawShapeTranslucentScaled, , a.sx, a.sy, a.opacity)},
    {kSpriteMirrored, false, VEYRUN_DRAW(DrawShapeScaled, , -a.sx, a.sy), VEYRUN_DRAW(DrawShapeScaled, , -a.sx, a.sy)},
    {0, false, VEYRUN_DRAW(DrawShape), VEYRUN_DRAW(DrawShapeScaled, , a.sx, a.sy)},
};
#undef VEYRUN_DRAW

}  // namespace

// Returns the default box for a null shape, a composite one or one without a frame. Otherwise it
// may load the shape first, as the frame's size is known only then.
ShapeBox GetShapeBox(ShapeHandle* shape) {
    ShapeBox b;
    if (!shape) return b;
    if (shape->state < kShapeFixedSubstitute) EnsureShapeLoaded(shape);  // a loaded one needs no call
    if ((shape->flags & kShapeComposite) || !shape->frame) return b;
    const ShapeFrame& f = *shape->frame;
    b.offsetX = f.xOffset, b.offsetY = f.yOffset, b.width = f.width, b.height = f.height;
    return b;
}

namespace {

// Calls visit(x, y, single shape) for the shape at (x, y), or for every part of a composite one
// at its offset, the way the drawing calls walk it (parts nested too deep are skipped as there).
template <class Visit>
bool WalkDrawnParts(ShapeHandle* shape, int64_t x, int64_t y, int depth, Visit& visit) {
    if (!shape) return false;
    // A visitor that returns true stops the whole walk, and the true is passed up through all
    // levels; false goes on to the next part.
    if (!(shape->flags & kShapeComposite)) return visit(x, y, shape);
    if (depth >= kCompositeDepthLimit || !shape->parts) return false;
    for (uint32_t i = 0; i < shape->parts->count; ++i) {
        const CompositePart& p = shape->parts->parts[i];
        if (WalkDrawnParts(p.shape, x + p.x, y + p.y, depth + 1, visit)) return true;
    }
    return false;
}

}  // namespace

// Joins the boxes of all parts that have a frame. Right and bottom are the last covered pixels,
// not one past them. If nothing is drawn the result is false and out is left alone.
bool GetDrawnRect(ShapeHandle* shape, bool mirrored, DrawnRect* out) {
    bool any = false;
    DrawnRect r;
    auto add = [&](int64_t x, int64_t y, ShapeHandle* single) {
        // Must come before the frame test below, since it is this call that loads the shape.
        const ShapeBox box = GetShapeBox(single);
        if (!single->frame) return false;  // nothing drawn for it
        // Mirroring turns the box about the origin column: offset 3 and width 10 cover 3 to 12
        // plainly and -12 to -3 mirrored.
        const int64_t left = mirrored ? x - box.offsetX - box.width + 1 : x + box.offsetX;
        const int64_t top = y + box.offsetY;
        const int64_t right = left + box.width - 1, bottom = top + box.height - 1;
        if (!any) {
            r = {left, top, right, bottom};
        } else {
            r.left = std::min(r.left, left), r.top = std::min(r.top, top);
            r.right = std::max(r.right, right), r.bottom = std::max(r.bottom, bottom);
        }
        any = true;
        return false;  // on to the next part
    };
    WalkDrawnParts(shape, 0, 0, 0, add);
    if (any && out) *out = r;
    return any;
}

// The point is relative to the shape's origin. The walk stops at the first part that reports a
// hit.
bool HitTestDrawn(ShapeHandle* shape, int x, int y, bool mirrored) {
    auto hit = [&](int64_t px, int64_t py, ShapeHandle* single) {
        // Brings the point into the part's own coordinates; for a mirrored shape the sign of the
        // distance is turned, so x = -5 tests column 5 of a part at 0.
        const int64_t dx = mirrored ? px - x : x - px, dy = int64_t{y} - py;
        // HitTestShape takes int, so a distance beyond that range counts as a miss instead of
        // being cut to a wrong column.
        if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX) return false;
        return HitTestShape(single, static_cast<int>(dx), static_cast<int>(dy)) != 0;
    };
    return WalkDrawnParts(shape, 0, 0, 0, hit);
}

bool CSprite::IsOnScreen(int sx, int sy, ShapeHandle* shape) const {
    if (!shape) return false;
    if (scaleX == 0x10000 && scaleY == 0x10000) {
        // Unscaled (most objects): the box as it stands.
        const ShapeBox box = GetShapeBox(shape);
        const int64_t x0 = sx, y0 = sy;
        const bool mirrored = (spriteFlags & kSpriteMirrored) != 0;
        const int64_t left = mirrored ? x0 + 1 - box.offsetX - box.width : x0 + box.offsetX;
        const int64_t right = mirrored ? x0 - box.offsetX : x0 + box.offsetX + box.width - 1;
        const int64_t top = y0 + box.offsetY, bottom = y0 + box.offsetY + box.height - 1;
        // One shared pixel is enough: right edge 0 is still on the screen, left edge equal to the
        // screen width is not.
        return right >= 0 && left < g_render.screenWidth && bottom >= 0 && top < g_render.screenHeight;
    }
    const int64_t ax = std::llabs(int64_t{scaleX}), ay = std::llabs(int64_t{scaleY});
    // Scales are 16.16 fixed point: 10 pixels at 0x18000 give 15. The product is formed in 64
    // bits, as 32 would overflow.
    auto scaled = [](int64_t v, int64_t scale) { return (v * scale) >> 16; };
    const ShapeBox box = GetShapeBox(shape);
    const int64_t fx = scaled(box.offsetX, ax), fy = scaled(box.offsetY, ay);
    const int64_t w = scaled(box.width, ax), h = scaled(box.height, ay);
    // A negative horizontal scale mirrors too, so together with the mirror flag the two cancel
    // out.
    const bool mirrored = ((spriteFlags & kSpriteMirrored) != 0) != (scaleX < 0);
    const int64_t left = mirrored ? sx + 1 - fx - w : sx + fx;
    const int64_t right = mirrored ? sx - fx : sx + fx + w - 1;
    const int64_t top = sy + fy, bottom = sy + fy + h - 1;
    return right >= 0 && left < g_render.screenWidth && bottom >= 0 && top < g_render.screenHeight;
}

void CSprite::DrawAt(int sx, int sy, int clipDx, int clipDy, bool paletteShift) {
    ShapeHandle* shape = GetCurrentShape();
    if (!shape) return;
    const bool scaled = scaleX != 0x10000 || scaleY != 0x10000;
    // Tested before any render state is changed, so this return has nothing to restore.
    if (!IsOnScreen(sx, sy, shape)) return;
    const bool clip = clipW != 0;
    if (clip) {
        PushClipRect();
        ::SetClipRect(clipX + clipDx, clipY + clipDy, clipW, clipH);
    }
    const PaletteShiftChannel oldShift[2] = {g_render.shift[0], g_render.shift[1]};
    if (paletteShift && thing) {
        SetPaletteShift(0, static_cast<int32_t>(thing->baseBias32), thing->baseBias16, thing->baseBias8);
        SetPaletteShift(1, static_cast<int32_t>(thing->maskBias32), thing->maskBias16, thing->maskBias8);
    }
    const DrawRow* row = kDrawRows;
    while ((spriteFlags & row->flags) != row->flags) ++row;
    // The additive and subtractive calls take no opacity argument, so a translucent sprite passes
    // it through the global draw level, which is put back after the call for the sprites that
    // follow.
    const bool level = row->levelFromOpacity && (spriteFlags & kSpriteTranslucent);
    const int oldLevel = g_render.level;
    if (level) SetDrawLevel(opacity);
    const DrawArgs args{sx, sy, shape, drawLayer, scaleX, scaleY, opacity};
    (scaled ? row->scaled : row->plain)(args);
    if (level) SetDrawLevel(oldLevel);
    if (paletteShift && thing) g_render.shift[0] = oldShift[0], g_render.shift[1] = oldShift[1];
    if (clip) PopClipRect();
}

// A greater z lifts the object up the screen. Both values are cut to whole pixels before the
// subtraction: y 0x10000 with z 0x8000 gives row 1, not 0. GetScreenPos uses the same sum and has
// to stay in step.
void CSprite::Draw() { DrawAt(x >> 16, (y >> 16) - (z >> 16), 0, 0, false); }

void CSprite::DrawOffset(int dx, int dy) {
    // A relative clip rectangle moves along with the offset; any other stays fixed on the screen.
    const bool relative = clipRelative != 0;
    DrawAt((x >> 16) + dx, (y >> 16) - (z >> 16) + dy, relative ? dx : 0, relative ? dy : 0,
           (spriteFlags & kSpritePaletteShift) != 0);
}

void CSprite::PlaySound(const char* name, int volume) {
    if (name && *name) SoundPlayEffect(name, volume, 0);
}

void CSprite::GetScreenPos(int* sx, int* sy) {
    if (sx) *sx = x >> 16;
    if (sy) *sy = (y >> 16) - (z >> 16);
}

void CSprite::DoCommand(int code) {
    switch (code) {
    // Not forced, so an object already in this action keeps its frame instead of restarting.
    case 1: SetAction("Wait", 0, 1, 0); break;
    case 2:
        // Drops a running move, scaling or lifetime first, so that only the flags set by the fade
        // remain.
        updateFlags = 0;
        FadeOutAndRemove(32, 0, 16);
        break;
    case 3: updateFlags = kUpdateRemove; break;
    case 4: spriteFlags &= ~static_cast<uint32_t>(kSpriteShadow); break;
    case 5: SetAction("Wait2", 0, 1, 0); break;
    default: break;
    }
}

void CSprite::ModifyFlags(uint32_t add, uint32_t remove) {
    WalkGuard guard;
    if (!guard.ok) return;
    const uint32_t old = spriteFlags;
    // A bit named in both masks ends up cleared, because remove is applied last.
    spriteFlags = (spriteFlags | add) & ~remove;
    // The draw list is touched only when the hidden bit really changed; setting it twice would
    // otherwise remove or add the object twice.
    if (((old ^ spriteFlags) & kSpriteHidden) && room) {
        if (spriteFlags & kSpriteHidden)
            room->RemoveDraw(this);
        else
            room->AddDraw(this);
    }
    for (const Child& c : std::vector<Child>(children))
        if (c.flags & kLinkFlags)
            if (CSprite* s = Resolve(c.handle)) s->ModifyFlags(add, remove);
}

void CSprite::SetOpacity(int level) {
    WalkGuard guard;
    if (!guard.ok) return;
    opacity = level;
    // Level 32 is opaque and needs no blending, so it clears the translucent flag; any other level
    // sets it.
    if (level != 32)
        spriteFlags |= kSpriteTranslucent;
    else
        spriteFlags &= ~static_cast<uint32_t>(kSpriteTranslucent);
    for (const Child& c : std::vector<Child>(children))
        if (c.flags & kLinkFlags)
            if (CSprite* s = Resolve(c.handle)) s->SetOpacity(level);
}

void CSprite::StartFadeDelayed(int from, int to, int ticks, int delay) {
    updateFlags |= kUpdateFading;
    fadeFrom = from, fadeTo = to, fadeDelay = delay;
    // FadeStep divides by this number, so 0 becomes a fade of a single tick.
    fadeTicks = ticks == 0 ? 1 : ticks;
    fadeCount = 0;
    // The starting opacity shows at once, even while the delay still runs.
    SetOpacity(from);
}

void CSprite::FadeOutAndRemoveDelayed(int from, int to, int ticks, int delay) {
    const int64_t end = int64_t{ticks} + delay;
    // A lifetime that outlasts the fade is cut to its end: 16 ticks after a delay of 4 cut a life
    // of 100 to 20. A shorter life stays and ends the fade early.
    if ((updateFlags & kUpdateLife) && lifeTicks > end) lifeTicks = static_cast<int32_t>(end);
    StartFadeDelayed(from, to, ticks, delay);
    updateFlags |= kUpdateRemove;
}

void CSprite::SetLifeTime(int ticks) {
    updateFlags |= kUpdateRemove | kUpdateLife;
    lifeTicks = ticks;
}

void CSprite::StartScaleTo(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int32_t stepX, int32_t stepY,
                           int delay) {
    // The starting scale applies at once; the delay holds back only the steps.
    scaleX = fromX, scaleY = fromY;
    if (toX == fromX && toY == fromY) return;
    updateFlags |= kUpdateScaling;
    scaleTargetX = toX, scaleTargetY = toY, scaleStepX = stepX, scaleStepY = stepY, scaleDelay = delay;
}

void CSprite::ScaleTo(int32_t toX, int32_t toY, int32_t stepX, int32_t stepY) {
    StartScaleTo(scaleX, scaleY, toX, toY, stepX, stepY, 0);
}

void CSprite::SetClipRect(int cx, int cy, int w, int h, bool relative) {
    clipX = cx, clipY = cy, clipW = w, clipH = h;
    clipRelative = relative ? 1 : 0;
}

void CSprite::SetLayer(int32_t value) {
    // Most objects have no children (characters set their layer every tick).
    if (children.empty() && g_walkDepth <= kMaxChildDepth) {
        // Gives the same result as the guarded way below without its cost; the depth test matches
        // what WalkGuard would find before counting itself.
        layerValue = value;
        return;
    }
    WalkGuard guard;
    if (!guard.ok) return;
    // Every child takes the layer, whatever its link flags, unlike direction, opacity and actions.
    layerValue = value;
    for (const Child& c : std::vector<Child>(children))
        if (CSprite* s = Resolve(c.handle)) s->SetLayer(value);
}

void CSprite::SetPosition(int32_t nx, int32_t ny) {
    WalkGuard guard;
    // Taken before the position is overwritten. The children move by this difference and so keep
    // their distance from the parent; link flags are not asked here, while MoveChildren does ask
    // them.
    const int32_t dx = Sub(nx, x), dy = Sub(ny, y);
    x = nx, y = ny;
    // Past the depth limit the object itself has still moved; only its children are left where
    // they were.
    if (!guard.ok) return;
    for (const Child& c : std::vector<Child>(children))
        if (CSprite* s = Resolve(c.handle)) s->SetPosition(Add(s->x, dx), Add(s->y, dy));
}

void CSprite::SetPositionXYZ(int32_t nx, int32_t ny, int32_t nz) {
    WalkGuard guard;
    const int32_t dx = Sub(nx, x), dy = Sub(ny, y), dz = Sub(nz, z);
    x = nx, y = ny, z = nz;
    if (!guard.ok) return;
    // Moving an object runs no other code (no virtual call, no list change), so the children
    // stay as they are during the walk and need no copy; by index all the same, so a change to
    // that rule could never leave the walk on a stale iterator.
    for (size_t i = 0; i < children.size(); ++i)
        if (CSprite* s = Resolve(children[i].handle)) s->SetPositionXYZ(Add(s->x, dx), Add(s->y, dy), Add(s->z, dz));
}

void CSprite::SetDirection(int32_t angle) {
    WalkGuard guard;
    if (!guard.ok) return;
    // Linked children take the same absolute angle; they are not turned by the difference.
    facing = angle;
    for (const Child& c : std::vector<Child>(children))
        if (c.flags & kLinkDirection)
            if (CSprite* s = Resolve(c.handle)) s->SetDirection(angle);
}

namespace {
// One axis of a move to a target: a step that would pass the target, or that leads away from
// it, becomes the remaining distance, so the next step ends exactly there.
void CutVelocityToTarget(int32_t pos, int32_t target, int32_t& v) {
    // From position 100 to target 130 a step of 50 or of -50 becomes 30, while a step of 20 stays.
    // The difference is formed in 64 bits because two far ends of the range lie further apart than
    // 32 bits hold.
    const int64_t remaining = int64_t{target} - pos;
    if (v == 0 || remaining == 0) return;
    if ((v > 0) != (remaining > 0) || std::llabs(int64_t{v}) > std::llabs(remaining))
        v = static_cast<int32_t>(std::clamp<int64_t>(remaining, INT32_MIN, INT32_MAX));
}
}  // namespace

bool CSprite::MoveTo(int32_t tx, int32_t ty, int32_t speed) {
    // Besides saving work, this keeps len above 0 for the divisions below.
    if (tx == x && ty == y) return false;
    updateFlags |= kUpdateMoving;
    moveTargetX = tx, moveTargetY = ty;
    facing = GetDirection256(x >> 16, y >> 16, tx >> 16, ty >> 16);
    const double dx = static_cast<double>(tx) - x, dy = static_cast<double>(ty) - y, len = std::sqrt(dx * dx + dy * dy);
    // Splits the speed along the line to the target: a way of 300 by 400 at speed 100 gives 60 and
    // 80.
    vx = Clamp32(dx / len * speed);
    vy = Clamp32(dy / len * speed);
    // The speed is per tick: sub-steps left over from an earlier velocity would multiply it.
    stepsPerTick = 1;
    // A move shorter than one step lands on its target with the first tick.
    CutVelocityToTarget(x, moveTargetX, vx);
    CutVelocityToTarget(y, moveTargetY, vy);
    return true;
}

bool CSprite::SetPosAndMoveTo(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t speed) {
    // The position comes first because MoveTo takes its direction from it. If both points are
    // equal the object is still placed there and the result is false.
    SetPosition(x0, y0);
    return MoveTo(x1, y1, speed);
}

void CSprite::SetVelocityAngle(int angle, int32_t speed) {
    vx = Clamp32(Cos256(angle) * speed);
    vy = Clamp32(Sin256(angle) * speed);
    UpdateStepCount();
}

// The pitch sets only vz: the speed over the ground stays full, so the whole velocity can exceed
// speed. SetVelocity3DAngles shortens the ground part by the pitch's cosine to keep the total at
// speed.
void CSprite::SetVelocityAngles(int angle, int pitch, int32_t speed) {
    vx = Clamp32(Cos256(angle) * speed);
    vy = Clamp32(Sin256(angle) * speed);
    vz = Clamp32(Sin256(pitch) * speed);
    UpdateStepCount();
}

void CSprite::SetVelocity3DAngles(int angle, int pitch, int32_t speed) {
    vx = Clamp32(Cos256(angle) * Cos256(pitch) * speed);
    vy = Clamp32(Sin256(angle) * Cos256(pitch) * speed);
    vz = Clamp32(Sin256(pitch) * speed);
    UpdateStepCount();
}

void CSprite::SetVelocityToward(int32_t tx, int32_t ty, int32_t speed) {
    const double dx = static_cast<double>(tx) - x, dy = static_cast<double>(ty) - y, len = std::sqrt(dx * dx + dy * dy);
    // A target at the object's own place gives no direction, so the old velocity and step count
    // stay.
    if (len == 0) return;
    vx = Clamp32(dx / len * speed);
    vy = Clamp32(dy / len * speed);
    UpdateStepCount();
}

void CSprite::SetVelocityToward3D(int32_t tx, int32_t ty, int32_t tz, int32_t speed) {
    const double dx = static_cast<double>(tx) - x, dy = static_cast<double>(ty) - y, dz = static_cast<double>(tz) - z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (len == 0) return;
    vx = Clamp32(dx / len * speed);
    vy = Clamp32(dy / len * speed);
    vz = Clamp32(dz / len * speed);
    UpdateStepCount();
}

// Splits a fast move into sub-steps of at most twice size1 on x and y, unless the cap is reached.
// Call it once, right after setting a whole tick's velocity: it leaves vx, vy and vz per sub-step,
// and a second call would take those for the full speed.
void CSprite::UpdateStepCount() {
    const int64_t r = size1, b = std::max(std::llabs(int64_t{vx}), std::llabs(int64_t{vy}));
    if (r > 0 && 2 * r < b) {
        // Rounds up: size1 10 and vx 50 give (50 + 19) / 20 = 3 steps. The division below then
        // makes vx 16, so the object covers 48 per tick and the remainder is dropped.
        int64_t steps = (b + 2 * r - 1) / (2 * r);
        if (steps > kMaxStepsPerTick) {
            TraceRecord("SpriteStepsCapped", nullptr, static_cast<int32_t>(std::min<int64_t>(steps, INT32_MAX)));
            steps = kMaxStepsPerTick;
        }
        stepsPerTick = static_cast<int32_t>(steps);
        vx = static_cast<int32_t>(vx / steps);
        vy = static_cast<int32_t>(vy / steps);
        vz = static_cast<int32_t>(vz / steps);
    } else {
        stepsPerTick = 1;
    }
}

// The link flag is asked only for direct children; SetPositionXYZ then carries everything below
// them along.
void CSprite::MoveChildren(int32_t dx, int32_t dy, int32_t dz) {
    WalkGuard guard;
    if (!guard.ok) return;
    // Called for every sub-step of every moving object: no copy of the children (moving them
    // cannot change the list, see SetPositionXYZ).
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].flags & kLinkMove)
            if (CSprite* s = Resolve(children[i].handle)) s->SetPositionXYZ(Add(s->x, dx), Add(s->y, dy), Add(s->z, dz));
}

void CSprite::ApplyVelocity() {
    const int steps = std::clamp(stepsPerTick, 1, kMaxStepsPerTick);
    // The velocity is per sub-step, so a tick covers stepsPerTick times vx, vy and vz.
    for (int i = 0; i < steps; ++i) {
        y = Add(y, vy), x = Add(x, vx), z = Add(z, vz);
        MoveChildren(vx, vy, vz);
    }
}

void CSprite::ApplyGravity() {
    // UpdateSteps moves the object before this test, so an upward vz given on the ground has
    // already raised z above 0 and is not cancelled.
    if (z > 0) {
        vz = Sub(vz, gravity);
    } else {
        z = 0;
        vz = 0;
    }
}

void CSprite::ApplyFriction() {
    const double len = std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy + static_cast<double>(vz) * vz);
    for (int32_t* v : {&vx, &vy, &vz}) {
        const int32_t old = *v;
        // Each axis loses its share of the friction, so the direction is kept: velocity 30, 40
        // with friction 5 loses 3 and 4. The length is taken before the loop, as the loop changes
        // the axes one by one.
        const double cut = len == 0 ? (friction > 0 ? 1.0 : -1.0) : static_cast<double>(friction) * old / len;
        int32_t next = Clamp32(static_cast<double>(old) - std::trunc(cut));
        if ((old > 0 && next < 0) || (old < 0 && next > 0)) next = 0;  // no reversal
        *v = next;
    }
}

// Runs after the tick's movement and prepares the next one. Towards 130 with velocity 50 the
// object reaches 50 and 100, the velocity is cut to 30, and on arrival it becomes 0.
void CSprite::MoveToStep() {
    auto axis = [](int32_t pos, int32_t target, int32_t& v) {
        if (pos == target) {
            v = 0;
            return;
        }
        CutVelocityToTarget(pos, target, v);
    };
    axis(x, moveTargetX, vx);
    axis(y, moveTargetY, vy);
    if (vx == 0 && vy == 0) {
        // Once both axes rest, the move's friction goes as well, so it does not brake a later
        // velocity.
        friction = 0;
        updateFlags &= ~static_cast<uint32_t>(kUpdateMoving);
    }
}

void CSprite::ScaleStep() {
    if (scaleDelay > 0) {
        --scaleDelay;
        return;
    }
    auto axis = [](int32_t& scale, int32_t target, int32_t& step) {
        if (step == 0) return;
        const int64_t next = int64_t{scale} + step;
        // From 0x10000 to 0x18000 by 0x3000 the scale passes 0x13000 and 0x16000, then lands on
        // the target. A step with the wrong sign meets the test at once and jumps there. Step 0
        // marks an axis as finished.
        if ((step > 0 && next >= target) || (step < 0 && next <= target)) {
            scale = target;
            step = 0;
        } else {
            scale = static_cast<int32_t>(next);
        }
    };
    axis(scaleX, scaleTargetX, scaleStepX);
    axis(scaleY, scaleTargetY, scaleStepY);
    if (scaleStepX == 0 && scaleStepY == 0) updateFlags &= ~static_cast<uint32_t>(kUpdateScaling);
}

void CSprite::FadeStep() {
    if (fadeDelay > 0) {
        --fadeDelay;
        return;
    }
    ++fadeCount;
    const int ticks = fadeTicks == 0 ? 1 : fadeTicks;
    // Multiplies before dividing to keep the precision: 32 to 0 over 16 ticks gives 24 at count 4,
    // and the last count gives fadeTo exactly.
    SetOpacity(static_cast<int>(fadeFrom + (int64_t{fadeTo} - fadeFrom) * fadeCount / ticks));
    if (fadeCount >= fadeTicks) updateFlags &= ~static_cast<uint32_t>(kUpdateFading);
}

void CSprite::Update() { UpdateSteps(true); }

// Position changes first, then the velocity for the next tick. The flags are read anew after the
// animation, because a frame command may change them: one that leaves only the remove flag also
// stops move, scaling and fade within this tick.
void CSprite::UpdateSteps(bool animate) {
    ApplyVelocity();
    if (gravity != 0) ApplyGravity();
    if (friction != 0) ApplyFriction();
    if (animate) StepAnimation();
    if (updateFlags & kUpdateMoving) MoveToStep();
    if (updateFlags & kUpdateScaling) ScaleStep();
    if (updateFlags & kUpdateFading) FadeStep();
    if (updateFlags & kUpdateLife) {
        // The assignment clears every other activity, so an object whose life is over keeps only
        // the remove flag.
        if (--lifeTicks <= 0) updateFlags = kUpdateRemove;
    }
}

int CSprite::ParentDepth() const {
    int depth = 0;
    // Counts the ancestors; the bound ends the walk even if parent handles form a loop, with a
    // result above kMaxChildDepth that AttachChild then refuses.
    for (const CSprite* p = Resolve(parent); p && depth <= kMaxChildDepth + 1; p = p->Resolve(p->parent)) ++depth;
    return depth;
}

int CSprite::SubtreeHeight(int limit) const {
    // Longest chain of children below (0 without children); stops counting past `limit`.
    std::unordered_map<const CSprite*, int> memo;
    auto height = [&](auto&& self, const CSprite* s, int depth) -> int {
        // Also ends the recursion on a loop of children. A result above limit means only that the
        // tree is too deep, not how deep it is.
        if (depth > limit) return limit + 1;
        if (auto f = memo.find(s); f != memo.end()) return f->second;
        int h = 0;
        for (const Child& c : s->children)
            if (const CSprite* k = Resolve(c.handle)) h = std::max(h, 1 + self(self, k, depth + 1));
        memo[s] = h;
        return h;
    };
    return height(height, this, 0);
}

CSprite* CSprite::AttachChild(ObjectHandle childHandle, uint32_t flags) {
    CSprite* child = Resolve(childHandle);
    if (!child) return nullptr;
    // Refuse a cycle: this object reachable from the child through children (or the child itself).
    std::unordered_set<const CSprite*> seen;
    std::vector<const CSprite*> todo{child};
    // An explicit stack with a set of visited objects, so the search ends even if the children's
    // lists already contain a loop.
    while (!todo.empty()) {
        const CSprite* s = todo.back();
        todo.pop_back();
        if (s == this) {
            TraceRecord("AttachChildCycle", nullptr, static_cast<int32_t>(childHandle));
            return nullptr;
        }
        if (!seen.insert(s).second) continue;
        for (const Child& c : s->children)
            if (const CSprite* k = Resolve(c.handle)) todo.push_back(k);
    }
    // Ancestors of this object, the new link and the longest chain below the child together: 1 + 1
    // + 2 needs a limit of at least 4. Nothing has been changed yet when this refuses.
    if (ParentDepth() + 1 + child->SubtreeHeight(kMaxChildDepth) > kMaxChildDepth) {
        TraceRecord("AttachChildDepth", nullptr, static_cast<int32_t>(childHandle));
        return nullptr;
    }
    child->parent = handle;
    // Brings the child and all below it to this object's layer at once; later changes reach them
    // through SetLayer.
    child->SetLayer(layerValue);
    children.push_back({childHandle, flags});
    return child;
}

void CSprite::DetachChild(ObjectHandle childHandle) {
    const auto it = std::find_if(children.begin(), children.end(), [&](const Child& c) { return c.handle == childHandle; });
    // The entry is removed by handle before the child is looked up, so a child that no longer
    // resolves can still be taken off the list.
    if (it != children.end()) children.erase(it);
    if (CSprite* child = Resolve(childHandle)) child->parent = 0;
}

// Called on the child: the link flags live in its entry in the parent's list. A bit in both masks
// ends up cleared, and without a parent nothing happens.
void CSprite::SetChildLinkFlags(uint32_t add, uint32_t remove) {
    CSprite* p = Resolve(parent);
    if (!p) return;
    for (Child& c : p->children)
        if (c.handle == handle) c.flags = (c.flags | add) & ~remove;
}
