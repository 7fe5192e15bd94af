// The fixed set of focus targets: the windows that take the focus when they are created or
// shown, or when the focus window before them is destroyed.
#pragma once
#include <cstdint>

const int32_t* FocusTargetIds(int* count);
bool IsFocusTargetId(int32_t definitionId);
