// Software cursor state.
#include "client/ui/wnd/soft_cursor.h"

namespace {
SoftCursorState& C() {
    static SoftCursorState state;
    return state;
}
}  // namespace

void SetCursorShape(int cursorId) { C().shape = cursorId; }
void ShowSoftCursor(bool show) { C().shown = show; }
void RefreshCursorShape() { ++C().refreshCount; }
void AnimateCursor() { ++C().animationFrame; }
void DrawSoftCursor() {
    if (C().shown) ++C().drawCount;
}
const SoftCursorState& GetSoftCursorState() { return C(); }
void ResetSoftCursor() { C() = SoftCursorState{}; }
