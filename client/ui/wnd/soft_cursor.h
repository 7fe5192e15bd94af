// The software cursor's state: shape, visibility and animation frame. Drawing it comes with the
// cursor pictures; until then the calls keep and count their state.
#pragma once
#include <cstdint>

struct SoftCursorState {
    int shape = 0;
    bool shown = false;
    uint32_t animationFrame = 0;  // advanced by AnimateCursor
    uint32_t drawCount = 0;       // frames DrawSoftCursor was called for while shown
    uint32_t refreshCount = 0;
};

void SetCursorShape(int cursorId);
void ShowSoftCursor(bool show);
void RefreshCursorShape();
void AnimateCursor();
void DrawSoftCursor();
const SoftCursorState& GetSoftCursorState();
void ResetSoftCursor();  // tests
