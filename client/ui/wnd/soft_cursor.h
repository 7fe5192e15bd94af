// The software cursor: the game's own mouse pointer drawn into every frame from a things
// object's "Wait" and "Down" animations (switching with the left button), optionally tinted,
// mirrored and scaled, or the picture of what is being dragged instead. Process-wide state with
// plain functions; the game window animates it once a tick and draws it once a frame. The mouse
// comes through the toolkit's input seam (ui_input.h).
#pragma once
#include <cstdint>

struct ShapeHandle;
struct ThingObject;
struct ThingFrameEntry;

struct SoftCursorTint {
    int32_t bias = 0;
    uint16_t colour = 0;
    uint8_t range = 0;
};

struct SoftCursorState {
    uint8_t shown = 0;
    uint8_t pressed = 0;
    uint8_t tintOn = 0;
    uint8_t mirrored = 0;
    int32_t cursorId = 0;
    ThingObject* object = nullptr;
    ThingFrameEntry* entry = nullptr;  // the "Wait" or "Down" entry being shown
    ShapeHandle* frame = nullptr;      // that entry's frame 0
    int32_t holdCounter = 0;
    ShapeHandle* dragShape = nullptr;  // drawn instead of the cursor
    SoftCursorTint tint[2];            // palette-shift channels 0 and 1
    int32_t scaleX = 0x10000, scaleY = 0x10000;
};

// Planes of the drag picture and of the cursor, above every window.
constexpr int kCursorDragPlane = 4094;
constexpr int kCursorPlane = 4095;
// The drag picture is drawn this far up and left of the mouse.
constexpr int kCursorDragOffset = 13;

// A cursor id without a things object, or whose object has no "Wait" entry, keeps the previous
// cursor. The id of the current cursor changes nothing (the animation goes on).
void SetCursorShape(int cursorId);
// The current id's object, "Wait" entry and frame again; tint and mirroring off.
void RefreshCursorShape();
void SetCursorPressed(bool pressed);
// Once a logic tick: the hold count of the current entry runs down and the chain moves on (a
// hold count of 0 stops it), then the left button chooses "Down" or "Wait".
void AnimateCursor();
// Once a rendered frame, after everything else.
void DrawSoftCursor();
// Null clears it, which also turns tint and mirroring off.
void SetCursorDragShape(ShapeHandle* shape);
// The values are stored only when turning the tint on.
void SetCursorTint(bool on, int32_t bias0, uint16_t colour0, uint8_t range0, int32_t bias1, uint16_t colour1,
                   uint8_t range1);
void SetCursorMirror(bool mirrored);
void SetCursorScale(int32_t scaleX, int32_t scaleY);  // 16.16
void ShowSoftCursor(bool show);
int GetCursorShapeId();
bool IsCursorMirrored();
bool IsSoftCursorVisible();

const SoftCursorState& GetSoftCursorState();
void ResetSoftCursor();  // start values (tests)
