// Map objects: layer bands, the draw table of depth-tested and scenery forms, the highlight pass,
// shadows, lights and positioned sounds; speech bubbles, floating numbers and texts.
#include "client/world/objects/map_object.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/data/text/text_functions.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"
#include "gfx/things/things_manager.h"
#include "platform/sound/dxsound.h"

// Returns a default-constructed view when there is no current stage, so the drawing code below can
// do its arithmetic without a null test.
MapView CurrentMapView() {
    const CStage* st = GetCurrentStage();
    return st ? st->View() : MapView{};
}

// Layers other than 0 and 6 pass through unchanged. Layer 6 is spread over 6 to 181 in 16-pixel
// rows: viewBottom 1600 and y 1280 give 100 - 80 = 20 and so layer 121. A smaller map y gives a
// higher layer.
int MapDrawLayer(int32_t layer, uint32_t flags, int viewBottom, int y) {
    if (layer != 0 && layer != 6) return layer;
    if (layer == 6) {
        const int b = viewBottom / 16 - y / 16;
        return b < -95 ? 6 : std::min(b + 101, 181);
    }
    // Layer 0 is sorted per pixel row into two bands that cannot overlap: 183 to 2071 for depth
    // scenery, 2075 to 3963 for the rest. At a distance of 500, scenery gets 1771 and another
    // object 3663. The 64-bit difference cannot overflow before the clamp.
    const int64_t b = int64_t{viewBottom} - y;
    if (flags & (kSpriteDepthScenery | kSpriteDepthScenery2)) return static_cast<int>(std::clamp<int64_t>(b + 1271, 183, 2071));
    return static_cast<int>(std::clamp<int64_t>(b + 3163, 2075, 3963));
}

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFF8040 becomes 31, 32 and 8, which pack
// to 0xFC08. Bits above the low 24 are ignored.
uint32_t ColourTo565(uint32_t rgb) {
    return ((rgb >> 16 & 0xFF) >> 3) << 11 | ((rgb >> 8 & 0xFF) >> 2) << 5 | ((rgb & 0xFF) >> 3);
}

namespace {

// The palette shift of an OBJECT definition around a draw, restored when it ends.
class PaletteShiftScope {
public:
    // A null definition turns the scope off, so the destructor restores only what was really saved
    // here.
    PaletteShiftScope(const ThingObject* def, bool on) : on_(on && def) {
        if (!on_) return;
        old_[0] = g_render.shift[0], old_[1] = g_render.shift[1];
        SetPaletteShift(0, static_cast<int32_t>(def->baseBias32), def->baseBias16, def->baseBias8);
        SetPaletteShift(1, static_cast<int32_t>(def->maskBias32), def->maskBias16, def->maskBias8);
    }
    ~PaletteShiftScope() {
        // Both channels are put back however the block is left, so early returns in a draw cannot
        // leak the shift into the next object.
        if (on_) g_render.shift[0] = old_[0], g_render.shift[1] = old_[1];
    }
    PaletteShiftScope(const PaletteShiftScope&) = delete;
    PaletteShiftScope& operator=(const PaletteShiftScope&) = delete;

private:
    bool on_;
    PaletteShiftChannel old_[2] = {};
};

// What one draw of a map object needs.
struct MapDrawArgs {
    int x, y;
    ShapeHandle* shape;
    int layer;
    // Scales are 16.16, so 0x10000 is 1:1 and -0x10000 mirrors.
    int scaleX, scaleY;  // the mirrored forms' (-1, 1) or the object's own scale
    int opacity;
    uint32_t colour;
    int zMode;  // 2, or 1 for the tinted forms
    int depth;  // the integer map y
};
using MapDrawCall = void (*)(const MapDrawArgs&);

// The blend of a draw: the first of the sprite flags additive, translucent, tinted that is set.
enum DrawBlend { kBlendAdditive, kBlendTranslucent, kBlendTinted, kBlendPlain, kBlendCount };
// The form of a draw: on the light layer, scenery of the depth map (no depth test), or
// depth-tested against it.
enum DrawForm { kFormLight, kFormScenery, kFormDepth, kFormCount };

// Wraps each draw function in a captureless lambda, so functions with different parameter lists
// fit one pointer type. No comma stands before the variadic part: extra arguments must bring their
// own, either from the two macros below or from an empty first argument as in "(call, ,
// a.opacity)".
#define VEYRUN_MAP_DRAW(call, ...) [](const MapDrawArgs& a) { call(a.x, a.y, a.shape, a.layer __VA_ARGS__); }
#define VEYRUN_SC , a.scaleX, a.scaleY
#define VEYRUN_Z , a.zMode, a.depth

// [mirrored][blend][form]. The light layer has no tinted form (tinted objects draw plain there).
constexpr MapDrawCall kMapDrawTable[2][kBlendCount][kFormCount] = {
    {
        // not mirrored
        {VEYRUN_MAP_DRAW(DrawShapeAdditive), VEYRUN_MAP_DRAW(DrawShapeAdditive),
         VEYRUN_MAP_DRAW(DrawShapeAdditiveZ, VEYRUN_Z)},
        {VEYRUN_MAP_DRAW(DrawShapeTranslucent, , a.opacity), VEYRUN_MAP_DRAW(DrawShapeTranslucent, , a.opacity),
         VEYRUN_MAP_DRAW(DrawShapeTranslucentZ, , a.opacity VEYRUN_Z)},
        // the tinted form of an object that is not mirrored is always depth-tested (scenery too);
        // a scale other than 1:1 takes the scaled form (chosen in the draw)
        {VEYRUN_MAP_DRAW(DrawShapeAlpha), VEYRUN_MAP_DRAW(DrawShapeTintedZ, , a.colour VEYRUN_Z),
         VEYRUN_MAP_DRAW(DrawShapeTintedZ, , a.colour VEYRUN_Z)},
        {VEYRUN_MAP_DRAW(DrawShapeAlpha), VEYRUN_MAP_DRAW(DrawShapeAlpha), VEYRUN_MAP_DRAW(DrawShapeAlphaZ, VEYRUN_Z)},
    },
    {
        // mirrored: scale (-1, 1)
        {VEYRUN_MAP_DRAW(DrawShapeAdditiveScaled, VEYRUN_SC), VEYRUN_MAP_DRAW(DrawShapeAdditiveScaled, VEYRUN_SC),
         VEYRUN_MAP_DRAW(DrawShapeAdditiveScaledZ, VEYRUN_SC VEYRUN_Z)},
        {VEYRUN_MAP_DRAW(DrawShapeTranslucentScaled, VEYRUN_SC, a.opacity),
         VEYRUN_MAP_DRAW(DrawShapeTranslucentScaled, VEYRUN_SC, a.opacity),
         VEYRUN_MAP_DRAW(DrawShapeTranslucentScaledZ, VEYRUN_SC, a.opacity VEYRUN_Z)},
        {VEYRUN_MAP_DRAW(DrawShapeAlphaScaled, VEYRUN_SC), VEYRUN_MAP_DRAW(DrawShapeTintedScaled, VEYRUN_SC, a.colour),
         VEYRUN_MAP_DRAW(DrawShapeTintedScaledZ, VEYRUN_SC, a.colour VEYRUN_Z)},
        {VEYRUN_MAP_DRAW(DrawShapeAlphaScaled, VEYRUN_SC), VEYRUN_MAP_DRAW(DrawShapeAlphaScaled, VEYRUN_SC),
         VEYRUN_MAP_DRAW(DrawShapeAlphaScaledZ, VEYRUN_SC VEYRUN_Z)},
    },
};
// The tinted form of an object that is not mirrored at a scale other than 1:1.
constexpr MapDrawCall kTintedScaledZ = VEYRUN_MAP_DRAW(DrawShapeTintedScaledZ, VEYRUN_SC, a.colour VEYRUN_Z);
// The highlight pass in the proc's highlight mode: [scenery].
constexpr MapDrawCall kHalfTint[2] = {
    VEYRUN_MAP_DRAW(DrawShapeHalfTintScaledZ, VEYRUN_SC, a.colour VEYRUN_Z),
    VEYRUN_MAP_DRAW(DrawShapeHalfTintScaled, VEYRUN_SC, a.colour),
};
#undef VEYRUN_Z
#undef VEYRUN_SC
#undef VEYRUN_MAP_DRAW

// The order of the tests matters: an object that is both additive and translucent counts as
// additive, and CMapObject::Draw then carries its opacity through the draw level.
DrawBlend BlendOf(uint32_t flags) {
    if (flags & kSpriteAdditive) return kBlendAdditive;
    if (flags & kSpriteTranslucent) return kBlendTranslucent;
    if (flags & kSpriteTinted) return kBlendTinted;
    return kBlendPlain;
}


bool IsScaled(const CSprite& s) { return s.scaleX != 0x10000 || s.scaleY != 0x10000; }

// Whether a shape's unscaled box at (sx, sy) touches the screen.
bool BoxOnScreen(ShapeHandle* shape, int sx, int sy) {
    const ShapeBox box = GetShapeBox(shape);
    const int left = sx + box.offsetX, top = sy + box.offsetY;
    // The comparisons are strict about covered pixels: a box whose right edge is exactly 0, or
    // whose left edge equals the screen width, counts as off screen.
    return left + box.width > 0 && left < g_render.screenWidth && top + box.height > 0 && top < g_render.screenHeight;
}

}  // namespace

// Shadows are shown when there is no UI host to ask.
bool MapShadowsShown() {
    UiHost* host = GetUiHost();
    return !host || host->ShadowSwitch();
}

// Builds the shadow's file name from a shape's name: the first six characters of the folder are
// dropped and the last character of the base name is replaced. "abcde/xy/hero1.shp" gives
// "xy/heros.shp", or "xy/herom.shp" when mirrored. A null name, a folder shorter than six
// characters or an empty base name returns false and leaves the output untouched.
bool MapShadowName(const char* shapeName, bool mirrored, std::string* out) {
    const std::string full = shapeName ? shapeName : "";
    const size_t slash = full.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    if (folder.size() < 6 || name.empty()) return false;
    name.back() = mirrored ? 'm' : 's';
    *out = folder.substr(6) + name + ".shp";
    return true;
}

// ---- CMapObject -----------------------------------------------------------------------------------

int CMapObject::GetDrawLayer(int mapY) const {
    // The layer is worked out for the map y passed in, which need not be the object's own.
    return MapDrawLayer(drawLayer, spriteFlags, CurrentMapView().viewBottom, mapY);
}

void CMapObject::Draw() {
    StageLink* stage = GetStageLink();
    // An object with this flag is drawn only while a stage link exists and asks for hidden
    // objects; otherwise its shadow and light are skipped as well.
    if ((spriteFlags & kSpriteHiddenView) && !(stage && stage->ShowHiddenObjects())) return;
    const MapView v = CurrentMapView();
    const int mapY = y >> 16;
    const int sx = (x >> 16) - v.viewX;
    // Map y grows upward and screen y downward, hence the subtraction: height 1000, map y 300 and
    // viewY 200 give row 499. The object's z is left out, so this row stays on the ground for the
    // shadow and the light.
    const int gy = v.mapHeight - mapY - v.viewY - 1;
    if (!(spriteFlags & kSpriteLightOnly)) {
        ShapeHandle* shape = GetCurrentShape();
        const int py = gy + v.verticalOffset - (z >> 16);
        if (!shape || !IsOnScreen(sx, py, shape)) {
            // The shadow lies at ground level and may be visible while a raised sprite is not, so
            // it is still tried here. The early return also means that such an object adds no
            // light.
            if (MapShadowsShown()) DrawShadow(sx, gy + v.verticalOffset);
            return;
        }
        const int layer = MapDrawLayer(drawLayer, spriteFlags, v.viewBottom, mapY);
        // The scope lasts to the end of this block, so the highlight pass below is drawn with the
        // same palette shift.
        const PaletteShiftScope shift(thing, (spriteFlags & kSpritePaletteShift) != 0);
        const bool mirrored = (spriteFlags & kSpriteMirrored) != 0;
        const bool scenery = (spriteFlags & (kSpriteDepthScenery | kSpriteDepthScenery2)) != 0;
        // Turning tinted into plain here also gives the draw zMode 2 and keeps it away from the
        // scaled tinted call below.
        const DrawBlend blend = layer == kLightLayer && BlendOf(spriteFlags) == kBlendTinted ? kBlendPlain
                                                                                             : BlendOf(spriteFlags);
        const DrawForm form = layer == kLightLayer ? kFormLight : scenery ? kFormScenery : kFormDepth;
        // The object's own scale is not used at this point; the arguments start at 1:1, or at -1
        // horizontally when mirrored.
        MapDrawArgs a{sx, py, shape, layer, mirrored ? -0x10000 : 0x10000, 0x10000, opacity, static_cast<uint32_t>(tintColour),
                      blend == kBlendTinted ? 1 : 2, mapY};
        MapDrawCall call = kMapDrawTable[mirrored][blend][form];
        // Of the normal draws only the tinted, unmirrored one honours the object's own scale, and
        // it then uses the depth-tested form for scenery too.
        if (blend == kBlendTinted && !mirrored && form != kFormLight && IsScaled(*this)) {
            a.scaleX = scaleX, a.scaleY = scaleY;
            call = kTintedScaledZ;
        }
        // The additive calls take no opacity argument, so an object that is also translucent
        // passes it through the global draw level, which is set back to -1 straight after the
        // draw.
        const bool levelAround = blend == kBlendAdditive && (spriteFlags & kSpriteTranslucent);
        if (levelAround) SetDrawLevel(opacity);
        call(a);
        if (levelAround) SetDrawLevel(-1);
        // The object under the mouse is drawn a second time over itself. Handle 0 never matches,
        // and objects on the light layer are left out.
        if (layer != kLightLayer && stage && handle != 0 && stage->MouseOverObject() == handle) {
            MapDrawArgs h = a;
            h.scaleX = mirrored ? -0x10000 : scaleX, h.scaleY = mirrored ? 0x10000 : scaleY;
            if (stage->HighlightMode()) {
                h.colour = kHighlightColour, h.zMode = 1;
                kHalfTint[scenery](h);
            } else {
                // Outside highlight mode the second pass is an additive copy at level 4 and at
                // 1:1, replacing the object's own scale set above.
                h.scaleX = mirrored ? -0x10000 : 0x10000, h.scaleY = 0x10000, h.zMode = 2;
                SetDrawLevel(4);
                kMapDrawTable[mirrored][kBlendAdditive][form](h);
                SetDrawLevel(-1);
            }
        }
        if (MapShadowsShown()) DrawShadow(sx, gy + v.verticalOffset);
    }
    // Light-only objects skip the whole block above and reach this line directly, so their light
    // does not depend on having a shape.
    AddOwnLight(sx, gy);
}

void CMapObject::DrawShadow(int sx, int groundY) {
    // The shadow shape is found on the first draw that needs it and then kept. A frame name that
    // cannot yield a shadow name sets shadowRefused, which stops later draws from building the
    // name again.
    if (!(spriteFlags & kSpriteShadow) || shadowRefused) return;
    if (!shadowShape) {
        ShapeHandle* frame = GetCurrentShape();
        if (!frame) return;
        std::string name;
        if (!MapShadowName(frame->name, (spriteFlags & kSpriteMirrored) != 0, &name)) {
            shadowRefused = true;
            return;
        }
        ShapeHandle* loaded = LoadLocalShape(name.c_str());
        // The shape is kept only once it is ready. One that is still loading is left alone; a
        // failed one is reset for another try, except the null shape, whose state must not be
        // changed here.
        if (!loaded || loaded->state != kShapeReady) {
            // Not there (yet): the cache would keep the failure, so the next draw asks again.
            if (loaded && loaded != GetNullShape() && loaded->state == kShapeFailed)
                SetShapeSubstitute(loaded, kShapeNotLoaded);
            return;
        }
        shadowShape = loaded;
    }
    if (!BoxOnScreen(shadowShape, sx, groundY)) return;
    const bool translucent = (spriteFlags & kSpriteTranslucent) != 0;
    if (translucent) SetDrawLevel(opacity);
    DrawShapeTinted(sx, groundY, shadowShape, kShadowLayer, kShadowColour);
    if (translucent) SetDrawLevel(-1);
}

void CMapObject::AddOwnLight(int sx, int groundY) {
    // Only the low byte of the intensity is passed on, so 300 would arrive as 44. An id of 0 or
    // less means no light.
    if (lightId > 0 && manager) manager->AddLight(sx, groundY, lightId, lightIntensity & 0xFF);
}

// Applies only the palette shift and the mirroring; blend flags, opacity, tint and scale have no
// effect on this path.
void CMapObject::DrawPlain(int sx, int sy, int layer, ShapeHandle* shape) {
    const PaletteShiftScope shift(thing, (spriteFlags & kSpritePaletteShift) != 0);
    if (spriteFlags & kSpriteMirrored)
        DrawShapeScaled(sx, sy, shape, layer, -0x10000, 0x10000);
    else
        DrawShape(sx, sy, shape, layer);
}

void CMapObject::Update() {
    CSprite::Update();
    StepLightAnimation();
}

void CMapObject::StepLightAnimation() {
    // A negative lightFrom marks the animation as idle, and both endings below set it to -1 to
    // stop the stepping.
    if (lightFrom < 0) return;
    if (lightDelay > 0) {
        --lightDelay;
        return;
    }
    // Without a duration the light jumps to its target, which also keeps the division below from a
    // zero divisor.
    if (lightTicks <= 0) {
        lightIntensity = lightTo;
        lightFrom = -1;
        return;
    }
    ++lightCount;
    // Interpolates linearly, in 64 bits so that the product does not overflow: from 0 to 100 in 4
    // ticks gives 25, 50, 75 and 100.
    lightIntensity = static_cast<int32_t>(lightFrom + (int64_t{lightTo} - lightFrom) * lightCount / lightTicks);
    if (lightCount >= lightTicks) {
        lightIntensity = lightTo;
        lightFrom = -1;
    }
}

// Replaces any running animation. The intensity itself does not change until the first step after
// the delay, and a negative start value leaves the animation idle.
void CMapObject::StartLightAnimation(int from, int to, int delay, int ticks) {
    lightFrom = from, lightTo = to, lightDelay = delay, lightTicks = ticks, lightCount = 0;
}

bool CMapObject::HitTest(int px, int py) {
    // A composite picture is hit where any of its parts is.
    return HitTestDrawn(GetCurrentShape(), px - (x >> 16), (y >> 16) - py, (spriteFlags & kSpriteMirrored) != 0);
}

// Either pointer may be null. The view's vertical offset is not included, so the row differs from
// the one Draw uses by that amount.
void CMapObject::GetScreenPos(int* sx, int* sy) {
    const MapView v = CurrentMapView();
    if (sx) *sx = (x >> 16) - v.viewX;
    if (sy) *sy = v.mapHeight - (y >> 16) - v.viewY - (z >> 16) - 1;
}

void CMapObject::OnCreated() {
    if (!thing) return;
    // A zero level or zoom in the definition means that the object keeps its present value; the
    // tint colour is taken over even when it is 0.
    if (thing->level) SetOpacity(thing->level);
    tintColour = static_cast<int32_t>(thing->color);
    if (thing->zoomX != 0 && thing->zoomX != 0x10000) scaleX = thing->zoomX;
    if (thing->zoomY != 0 && thing->zoomY != 0x10000) scaleY = thing->zoomY;
}

void CMapObject::OnRemoved() {
    // The cells are released at the position the object has at this moment.
    if (CStage* st = GetCurrentStage()) st->ClearOccupied(x >> 16, y >> 16, occupation);
}

void CMapObject::PlaySound(const char* name, int volume) {
    if (!name || !*name) return;
    const MapView v = CurrentMapView();
    const int64_t px = x >> 16, py = y >> 16;
    // The view's map rectangle: x from vx, map y from the view's lower edge up.
    const int64_t left = v.viewX, right = int64_t{v.viewX} + v.viewWidth;
    // The view's upper edge is the larger map y. With map height 2000, viewY 500 and view height
    // 600 the view spans 900 to 1500, and the margins let sounds play from 499 to 1900.
    const int64_t top = int64_t{v.mapHeight} - v.viewY, bottom = top - v.viewHeight;
    if (px < left - 200 || px > right + 200 || py < bottom - 401 || py > top + 400) return;
    SoundPlayEffect3D(name, volume, static_cast<float>(px), static_cast<float>(py), static_cast<float>(z >> 16), 0);
}

// ---- the small variants ---------------------------------------------------------------------------

void CHouseIn::Draw() {
    const MapView v = CurrentMapView();
    const int sx = (x >> 16) - v.viewX, gy = v.mapHeight - (y >> 16) - v.viewY - 1;
    ShapeHandle* shape = GetCurrentShape();
    const int py = gy + v.verticalOffset - (z >> 16);
    if (!shape || !IsOnScreen(sx, py, shape)) return;
    // Uses the scenery band of MapDrawLayer whatever the object's own layer and flags say.
    const int layer = static_cast<int>(std::clamp<int64_t>(int64_t{v.viewBottom} - (y >> 16) + 1271, 183, 2071));
    DrawPlain(sx, py, layer, shape);
}

void CHouseOut::Draw() {
    const MapView v = CurrentMapView();
    const int sx = (x >> 16) - v.viewX, gy = v.mapHeight - (y >> 16) - v.viewY - 1;
    ShapeHandle* shape = GetCurrentShape();
    const int py = gy + v.verticalOffset - (z >> 16);
    // There is no early return here, so the shadow is still tried when the house picture itself is
    // off screen.
    if (shape && IsOnScreen(sx, py, shape)) DrawPlain(sx, py, MapDrawLayer(drawLayer, spriteFlags, v.viewBottom, y >> 16), shape);
    if (MapShadowsShown()) DrawShadow(sx, gy + v.verticalOffset);
}

void CSpeechBubble::Draw() {
    const MapView v = CurrentMapView();
    ShapeHandle* shape = GetCurrentShape();
    if (!shape) return;
    const int sx = (x >> 16) - v.viewX, py = v.mapHeight - (y >> 16) - v.viewY - 1 + v.verticalOffset - (z >> 16);
    DrawPlain(sx, py, MapDrawLayer(drawLayer, spriteFlags, v.viewBottom, y >> 16), shape);
}

CTextSprite* CSpeechBubble::Text() const {
    // Gives null when the handle does not lead to a text sprite, so callers test the result before
    // use.
    return dynamic_cast<CTextSprite*>(Resolve(textObject));
}

void CSpeechBubble::ShowText(const char* value, uint32_t rgb, int layer, int dx, int dy, int lifeTicks) {
    drawLayer = layer;
    if (lifeTicks > 0) SetLifeTime(lifeTicks);
    if (!manager) return;
    // The text is a separate sprite owned through the manager; the bubble stores just its handle.
    // The pixel offsets are multiplied by 65536 to become 16.16.
    CTextSprite* t = manager->CreateTextObject(1, static_cast<int32_t>(ColourTo565(rgb)), static_cast<int32_t>(0x80000000u),
                                               value, handle, dx * 65536, dy * 65536, 0);
    if (!t) return;
    textObject = t->handle;
    t->mapCoordinates = 1;
    t->drawLayer = layer;
    if (lifeTicks > 0) t->SetLifeTime(lifeTicks);
    t->wrapWidth = 20, t->lineLimit = 4;
    t->centreX = t->centreY = 1;
    // Linked for moving and deletion, so the text follows the bubble and goes away with it.
    AttachChild(t->handle, kLinkMove | kLinkDelete);
}

void CSpeechBubble::SetBubble(int32_t objectIdValue, const char* value, uint32_t rgb, int dx, int dy) {
    ChangeThing(objectIdValue, false);
    if (CTextSprite* t = Text()) {
        t->SetText(value);
        t->colour = static_cast<int32_t>(ColourTo565(rgb));
        // The top bit makes CTextSprite::DrawText fill the background with FillRectHalf; the low
        // 16 bits, here 0, are the fill colour.
        t->background = static_cast<int32_t>(0x80000000u);
        t->SetPositionXYZ(x + dx * 65536, y + dy * 65536, t->z);
    }
}

void CSpeechBubble::SetTextColour(uint32_t rgb) {
    if (CTextSprite* t = Text()) {
        t->colour = static_cast<int32_t>(ColourTo565(rgb));
        t->background = static_cast<int32_t>(0x80000000u);
    }
}

void CSpeechBubble::DrawOffsetWithText(int dx, int dy, int tx, int ty) {
    CSprite::DrawOffset(dx, dy);
    // dy counts down the screen while ty counts up, hence the subtraction.
    if (CTextSprite* t = Text()) t->DrawOffset(dx + tx, dy - ty);
}

// ---- floating numbers -----------------------------------------------------------------------------

namespace {

void DrawNumberPicture(const CSprite& s, const SharedShape& p, int px, int py, int layer) {
    if (!p.shape) return;
    // The shift comes from the digit picture's own definition, not from the sprite that shows the
    // number; scale and opacity do come from the sprite.
    const PaletteShiftScope shift(p.thing, p.thing && (p.thing->flags & kSpritePaletteShift));
    if (s.spriteFlags & kSpriteTranslucent)
        DrawShapeTranslucentScaled(px, py, p.shape, layer, s.scaleX, s.scaleY, s.opacity);
    else
        DrawShapeAlphaScaled(px, py, p.shape, layer, s.scaleX, s.scaleY);
}

}  // namespace

void CHPSprite::Draw() {
    const SharedShapes& shared = GetSharedShapes();
    if (!shared.loaded) return;
    const MapView v = CurrentMapView();
    const int sx = (x >> 16) - v.viewX;
    const int py = v.mapHeight - (y >> 16) - v.viewY - 1 + v.verticalOffset - (z >> 16);
    // A margin of 100 pixels on each side keeps numbers whose anchor is just outside the screen
    // but whose digits may reach into it.
    if (sx < -100 || py < -100 || sx > g_render.screenWidth + 99 || py > g_render.screenHeight + 99) return;
    const int layer = MapDrawLayer(drawLayer, spriteFlags, v.viewBottom, y >> 16);
    // A negative style shows the first backdrop picture instead of a number, centred on the anchor
    // and standing on it.
    if (style < 0) {
        const SharedShape& miss = shared.backdrops[0];
        if (miss.shape) DrawNumberPicture(*this, miss, sx - GetShapeWidth(miss.shape) / 2, py - GetShapeHeight(miss.shape), layer);
        return;
    }
    // The digits of the magnitude, the last 8 of a longer number.
    uint32_t n = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // The unsigned negation above also handles the lowest 32-bit value: 2147483648 is cut here to
    // 47483648.
    n %= 100000000u;
    int digits = 1;
    // The bound on p stops the count at 8 digits and keeps p from overflowing; a value of 0 still
    // counts as one digit.
    for (uint32_t p = 10; p <= 10000000u && n >= p; p *= 10) ++digits;
    if (style & 0x40000000) {
        const int oldOpacity = opacity;
        // DrawNumberPicture reads the member, so the opacity is lowered to three quarters (32
        // becomes 24) for the backdrop alone and restored before the digits.
        opacity = opacity * 24 / 32;
        DrawNumberPicture(*this, shared.backdrops[digits <= 2 ? 1 : 2], sx, py, layer);
        opacity = oldOpacity;
    }
    const int row = style & 0xFFFF;
    // The digit pictures are indexed by 10 * row + digit, so rows above 2 are refused to keep the
    // index at 29 or less.
    if (row > 2) return;
    // Each digit takes 14 pixels, so starting 7 per digit to the left centres the number: three
    // digits start at sx - 21, sx - 7 and sx + 7.
    int px = sx - 7 * digits;
    uint32_t div = 1;
    for (int i = 1; i < digits; ++i) div *= 10;
    for (; div > 0; div /= 10, px += 14) DrawNumberPicture(*this, shared.digits[10 * row + (n / div) % 10], px, py - 20, layer);
}

void CHPSprite::Update() { UpdateSteps(false); }

// ---- texts ----------------------------------------------------------------------------------------

const CTextSprite::TextMeasure& CTextSprite::Measured() const {
    // A cache checked against everything the measurement depends on, so code that assigns text or
    // font directly need not invalidate it. The sprite's font must already be selected, because
    // the widths compared here are those of the current font.
    TextMeasure& m = measure_;
    const int wide = GetWideFontWidth(), half = GetHalfFontWidth(), charSet = CharSetGetKind();
    if (m.font != font || m.wideWidth != wide || m.halfWidth != half || m.charSet != charSet || m.text != text) {
        m.text = text;
        m.font = font, m.wideWidth = wide, m.halfWidth = half, m.charSet = charSet;
        m.width = ::GetTextWidth(text.c_str(), false);
        m.columns = TextDisplayWidth(text.c_str());
    }
    return m;
}

int CTextSprite::GetTextWidth() const {
    if (text.empty()) return 0;
    const int old = GetFont();
    SetFont(font);
    const int w = Measured().width;
    SetFont(old);
    // The extra 4 pixels are the 2-pixel margin on each side that DrawText leaves around the text.
    return w + 4;
}

int CTextSprite::GetTextHeight() const {
    if (text.empty()) return 0;
    const int old = GetFont();
    SetFont(font);
    // The height of a single line, even for a text that will be wrapped.
    const int h = GetHalfFontHeight();
    SetFont(old);
    return h + 4;
}

void CTextSprite::Draw() {
    if (text.empty()) return;
    if (mapCoordinates) {
        const MapView v = CurrentMapView();
        DrawText((x >> 16) - v.viewX, v.mapHeight + v.verticalOffset - v.viewY - (z >> 16) - (y >> 16) - 1);
    } else {
        DrawText(x >> 16, (y >> 16) - (z >> 16));
    }
}

void CTextSprite::DrawOffset(int dx, int dy) {
    // Treats the position as screen coordinates whatever mapCoordinates says.
    if (!text.empty()) DrawText((x >> 16) + dx, (y >> 16) - (z >> 16) + dy);
}

void CTextSprite::DrawText(int p, int q) {
    // A clip width of 0 means no clipping. The choice is remembered so that the push here and the
    // pop at the end stay paired.
    const bool clip = clipW != 0;
    if (clip) {
        PushClipRect();
        ::SetClipRect(clipX, clipY, clipW, clipH);
    }
    const int oldFont = GetFont();
    SetFont(font);
    const TextMeasure& measured = Measured();
    const int w = measured.width, h = GetHalfFontHeight();
    const uint32_t fg = static_cast<uint32_t>(colour) & 0xFFFF;
    // Halves each 565 channel of the text colour; the mask removes the bits shifted into a
    // neighbouring channel, so 0xFFFF becomes 0x7BEF.
    const int shadow = static_cast<int>((fg >> 1) & 0x7BEF);
    if (backgroundFlag) {
        const uint32_t bg = static_cast<uint32_t>(background) & 0xFFFF;
        if (static_cast<uint32_t>(background) & 0x80000000u)
            FillRectHalf(p, q, w + 4, h + 4, bg, drawLayer);
        else
            FillRect(p, q, w + 4, h + 4, bg, drawLayer);
    }
    // A wrap width of 0 or less must take this branch, since the other one divides by it.
    if (lineLimit < 2 || wrapWidth <= 0) {
        // The text is drawn as it stands: chat lines and names are never a format.
        ::DrawText(text.c_str(), p + 2, q + 2, drawLayer, static_cast<int>(fg), shadow);
    } else {
        const int c = measured.columns;
        const int cols = std::min(wrapWidth, c);
        const int pp = centreX ? p - cols * GetHalfFontWidth() / 2 : p + 2;
        // Rounds up to whole lines: 45 columns wrapped at 20 give 3. With a half-width of 6 and a
        // line height of 12, a centred box then starts 60 pixels left of p and 18 above q.
        const int lines = c / wrapWidth + (c % wrapWidth ? 1 : 0);
        const int qq = centreY ? q - h * lines / 2 : q + 2;
        DrawTextBox(text.c_str(), pp, qq, drawLayer, static_cast<int>(fg), shadow, wrapWidth, lineLimit, 0);
    }
    SetFont(oldFont);
    if (clip) PopClipRect();
}

void CTextSprite::Update() { UpdateSteps(false); }
