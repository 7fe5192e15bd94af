// Frame-debt pacing: logic at a fixed rate, drawing skipped while behind but never for long.
#include "engine/timing/frame_pacing.h"

#include "engine/core/clock.h"
#include "engine/core/engine.h"

namespace {
constexpr int kRingSize = 30;
constexpr int kDebtCapFrames = 16;
constexpr int kForcedDrawUndrawn = 16;

struct Pacing {
    int rate = 60;
    int mode = 3;
    int duration = 1024 / 60;
    int32_t debt = 0;
    uint32_t lastStamp = 0;
    int undrawn = 0;
    int drawLimit = 0;
    uint32_t drawInterval = 0;  // engine time units between drawings, 0 without a cap
    bool drawnOnce = false;
    uint32_t lastDrawn = 0;
    uint32_t ticks = 0;
    uint32_t ring[kRingSize] = {};
    int ringIndex = 0;
};
Pacing g;
FrameHook g_endStamp = nullptr;
FrameHook g_suspend = nullptr;
}  // namespace

int32_t FrameTimeDebt() {
    uint32_t now = GetEngineTime();
    g.debt = static_cast<int32_t>(static_cast<uint32_t>(g.debt) + (now - g.lastStamp));
    g.lastStamp = now;
    return g.debt;
}

bool FrameIsDue() {
    if (!(g.mode & 1)) return true;
    return static_cast<uint32_t>(FrameTimeDebt()) >= static_cast<uint32_t>(g.duration);
}

uint32_t FrameMillisecondsUntilDue() {
    if (!(g.mode & 1)) return 0;
    const uint32_t debt = static_cast<uint32_t>(FrameTimeDebt());
    const uint32_t duration = static_cast<uint32_t>(g.duration);
    if (debt >= duration) return 0;
    // Engine time is the millisecond tick x 1024 / 1000 rounded down: the first tick at which
    // it has grown by the missing units.
    const uint64_t now = ClockTickCount();
    const uint64_t target = now * 1024u / 1000u + (duration - debt);
    const uint64_t dueAt = (target * 1000u + 1023u) / 1024u;
    return dueAt > now ? static_cast<uint32_t>(dueAt - now) : 0;
}

void FrameIdleSleep(int cpuDelayMs) {
    if (cpuDelayMs <= 0) {
        ClockSleep(0);
        return;
    }
    const uint32_t wait = FrameMillisecondsUntilDue();
    ClockSleep(wait > static_cast<uint32_t>(cpuDelayMs) ? wait : static_cast<uint32_t>(cpuDelayMs));
}

void FrameEnd() {
    ++g.undrawn;
    FrameConsume(g.duration);
    uint32_t cap = static_cast<uint32_t>(kDebtCapFrames * g.duration);
    if (static_cast<uint32_t>(g.debt) > cap) FrameTimerSet(static_cast<int32_t>(cap));
    if (g_endStamp) g_endStamp();
}

bool FrameShouldDraw() {
    if (g.undrawn == 0) return false;
    if (g.drawInterval != 0 && g.drawnOnce && GetEngineTime() - g.lastDrawn < g.drawInterval) return false;
    if (!(g.mode & 2)) return true;
    return static_cast<uint32_t>(FrameTimeDebt()) < static_cast<uint32_t>(g.duration) || g.undrawn >= kForcedDrawUndrawn;
}

void FrameDrawn() {
    g.undrawn = 0;
    g.drawnOnce = true;
    g.lastDrawn = GetEngineTime();
}

void SetDrawRateLimit(int drawsPerSecond) {
    if (drawsPerSecond < 0) drawsPerSecond = 0;
    if (drawsPerSecond > 1024) drawsPerSecond = 1024;
    g.drawLimit = drawsPerSecond;
    g.drawInterval = drawsPerSecond > 0 ? 1024u / static_cast<uint32_t>(drawsPerSecond) : 0;
}

int GetDrawRateLimit() { return g.drawLimit; }

void FrameConsume(int32_t amount) {
    g.debt = static_cast<int32_t>(static_cast<uint32_t>(FrameTimeDebt()) - static_cast<uint32_t>(amount));
}

void FrameTimerSet(int32_t value) {
    g.debt = value;
    g.lastStamp = GetEngineTime();
}

void FrameTimerReset() { FrameTimerSet(0); }

void SetFrameRate(int n) {
    if (n <= 0 || n > 1024) return;  // a zero or negative rate would divide by zero
    g.rate = n;
    g.duration = 1024 / n;
}
int GetFrameRate() { return g.rate; }
void SetFrameMode(int mode) { g.mode = mode; }
int GetFrameMode() { return g.mode; }
int GetFrameDuration() { return g.duration; }
int GetUndrawnCount() { return g.undrawn; }

void CountUpdateTick() { ++g.ticks; }
uint32_t GetUpdateTickCount() { return g.ticks; }
void ResetUpdateTickCount() { g.ticks = 0; }

void FrameStampTime() {
    g.ring[g.ringIndex] = GetEngineTime();
    g.ringIndex = (g.ringIndex + 1) % kRingSize;
}

int GetMeasuredFps() {
    uint32_t oldest = g.ring[g.ringIndex];
    uint32_t newest = g.ring[(g.ringIndex + kRingSize - 1) % kRingSize];
    if (oldest != 0 && oldest < newest) return static_cast<int>(29696u / (newest - oldest));
    return 0;
}

void FpsRingReset() {
    for (uint32_t& t : g.ring) t = 0;
    g.ringIndex = 0;
}

void FramePacingReset() { g = Pacing(); }

void SetFrameEndStampHook(FrameHook hook) { g_endStamp = hook; }
void SetSuspendDrawingHook(FrameHook hook) { g_suspend = hook; }
void SuspendDrawing() {
    if (g_suspend) g_suspend();
}
