// The software cursor.
#include "client/ui/wnd/soft_cursor.h"

#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/ui_painter.h"
#include "gfx/things/things_manager.h"

namespace {

// Keeps the pointer's single state object, built on first use inside this accessor, and draws the
// pointer from it. SetCursorShape and RefreshCursorShape load an object's "Wait" entry,
// AnimateCursor steps along the entry chain and then follows the left button, and DrawSoftCursor
// only reads the state. ShowEntry sets entry, hold counter and frame in one place, so the three
// stay in step. Nothing is drawn until ShowSoftCursor(true), as shown starts at 0.
SoftCursorState& C() {
    static SoftCursorState state;
    return state;
}

void ShowEntry(ThingFrameEntry* entry) {
    SoftCursorState& c = C();
    c.entry = entry;
    c.holdCounter = entry ? entry->duration : 0;
    c.frame = entry ? GetThingFrameShape(entry, 0, false) : nullptr;
}

// The object and its "Wait" entry of the id; false (nothing changed) when either is missing.
bool LoadCursor(int cursorId) {
    ThingObject* object = FindThingObject(static_cast<uint32_t>(cursorId));
    ThingFrameEntry* wait = object ? FindThingEntry(object, "Wait") : nullptr;
    if (!wait) return false;
    SoftCursorState& c = C();
    c.object = object;
    c.cursorId = cursorId;
    ShowEntry(wait);
    return true;
}

}  // namespace

void SetCursorShape(int cursorId) {
    SoftCursorState& c = C();
    if (cursorId == c.cursorId) return;
    if (!LoadCursor(cursorId)) return;
    // The object's palette-shift channel n {enable, colour, width} is tint channel n.
    c.tintOn = (c.object->flags & 0x2000) ? 1 : 0;
    // Stored even when the flag is off; tintOn alone decides whether drawing uses them.
    c.tint[0] = {static_cast<int32_t>(c.object->baseBias32), c.object->baseBias16, c.object->baseBias8};
    c.tint[1] = {static_cast<int32_t>(c.object->maskBias32), c.object->maskBias16, c.object->maskBias8};
}

void RefreshCursorShape() {
    SoftCursorState& c = C();
    if (!LoadCursor(c.cursorId)) return;
    c.tintOn = 0;
    c.mirrored = 0;
}

void SetCursorPressed(bool pressed) {
    SoftCursorState& c = C();
    // AnimateCursor calls this each tick, mostly with an unchanged button, so leaving early keeps
    // the animation from restarting.
    if ((c.pressed != 0) == pressed || !c.object) return;
    ThingFrameEntry* entry = FindThingEntry(c.object, pressed ? "Down" : "Wait");
    if (!entry) return;
    ShowEntry(entry);
    // Set only after an entry was found: with no "Down" entry, "Wait" keeps running and each tick
    // looks again while the button is held.
    c.pressed = pressed ? 1 : 0;
}

void AnimateCursor() {
    SoftCursorState& c = C();
    if (c.entry && c.holdCounter > 0) {
        // Compares before decrementing: a hold of 3 changes entry on the third tick. Without a
        // next entry the counter ends at 0 and the picture stays.
        if (c.holdCounter-- == 1 && c.entry->next) ShowEntry(c.entry->next);
    }
    // Runs after the countdown, so an entry newly shown by a button change keeps its full hold
    // count this tick.
    SetCursorPressed(Input().MouseIsDown(0));
}

void DrawSoftCursor() {
    SoftCursorState& c = C();
    if (!c.shown) return;
    int x = 0, y = 0;
    Input().GetMousePos(&x, &y);
    UiPainter& painter = Painter();
    const bool tint = c.tintOn != 0;
    if (tint)
        for (int n = 0; n < 2; ++n) painter.SetPaletteShift(n, c.tint[n].bias, c.tint[n].colour, c.tint[n].range);
    if (c.dragShape) {
        // With the mouse at 200, 150 the picture goes to 187, 137.
        painter.DrawShapeOp(UiShapeOp::Plain, x - kCursorDragOffset, y - kCursorDragOffset, c.dragShape,
                            kCursorDragPlane, c.scaleX, c.scaleY, 0);
    } else if (c.frame) {
        // The negation of INT32_MIN stays INT32_MIN (a mirrored, huge scale draws nothing sane
        // either way).
        const int32_t sx = c.mirrored && c.scaleX != INT32_MIN ? -c.scaleX : c.scaleX;
        painter.DrawShapeOp(UiShapeOp::Alpha, x, y, c.frame, kCursorPlane, sx, c.scaleY, 0);
    }
    if (tint)
        for (int n = 0; n < 2; ++n) painter.SetPaletteShift(n, 0, 0, 0);
}

void SetCursorDragShape(ShapeHandle* shape) {
    SoftCursorState& c = C();
    c.dragShape = shape;
    if (!shape) c.tintOn = 0, c.mirrored = 0;
}

void SetCursorTint(bool on, int32_t bias0, uint16_t colour0, uint8_t range0, int32_t bias1, uint16_t colour1,
                   uint8_t range1) {
    SoftCursorState& c = C();
    c.tintOn = on ? 1 : 0;
    if (on) c.tint[0] = {bias0, colour0, range0}, c.tint[1] = {bias1, colour1, range1};
}

void SetCursorMirror(bool mirrored) { C().mirrored = mirrored ? 1 : 0; }
void SetCursorScale(int32_t scaleX, int32_t scaleY) { C().scaleX = scaleX, C().scaleY = scaleY; }
void ShowSoftCursor(bool show) { C().shown = show ? 1 : 0; }
int GetCursorShapeId() { return C().cursorId; }
bool IsCursorMirrored() { return C().mirrored != 0; }
bool IsSoftCursorVisible() { return C().shown != 0; }

const SoftCursorState& GetSoftCursorState() { return C(); }
void ResetSoftCursor() { C() = SoftCursorState{}; }
