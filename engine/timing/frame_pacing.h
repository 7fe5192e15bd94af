// Frame pacing of the game loop: engine time owed to the logic, the undrawn-update count that
// forces a drawing, the measured frame rate and the update tick counter. Window thread only.
#pragma once
#include <cstdint>

int32_t FrameTimeDebt();
bool FrameIsDue();
// Clock milliseconds until FrameIsDue turns true: 0 when an update is due now or the mode does
// not pace updates. Sleeping this long wakes the idle loop once per tick, not once a millisecond.
uint32_t FrameMillisecondsUntilDue();
// The idle path of a paced loop when no update is due. A CPU delay of 0 only yields (a
// zero-length sleep); any other delay sleeps that many milliseconds, or until the next update
// is due when that is later, so an idle loop wakes once per tick.
void FrameIdleSleep(int cpuDelayMs);
void FrameEnd();
bool FrameShouldDraw();
void FrameDrawn();
// A cap on drawn frames a second, below the update rate (0: every update may be drawn). The
// logic keeps its rate; only the drawings between two allowed ones are left out.
void SetDrawRateLimit(int drawsPerSecond);
int GetDrawRateLimit();
void FrameConsume(int32_t amount);
void FrameTimerSet(int32_t value);
void FrameTimerReset();
void SetFrameRate(int n);
int GetFrameRate();
void SetFrameMode(int mode);
int GetFrameMode();
int GetFrameDuration();
int GetUndrawnCount();

void CountUpdateTick();
uint32_t GetUpdateTickCount();
void ResetUpdateTickCount();

void FrameStampTime();
int GetMeasuredFps();
void FpsRingReset();

// Restores every pacing value to its start-up state (tests, and a fresh game window).
void FramePacingReset();

// The drawing layer registers the frame-time stamp that FrameEnd takes and the hold flags that
// SuspendDrawing sets; the engine does not depend on the drawing layer itself.
using FrameHook = void (*)();
void SetFrameEndStampHook(FrameHook hook);
void SetSuspendDrawingHook(FrameHook hook);
void SuspendDrawing();
