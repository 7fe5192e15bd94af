// The window-loading flag (set while window resources load on another thread) and the
// window-resource load-stop request; both are read and written from more than one thread.
#pragma once

void SetLoadingFlag(bool flag);
bool IsWindowLoading();
// Sleeps 500 ms at a time (through the engine clock) while the window-loading flag is set.
void WaitWindowLoading();
void RequestWindowLoadStop();
bool IsWindowLoadStopRequested();
void ClearWindowLoadStop();
