// Window-loading and load-stop flags.
#include "client/ui/wnd/window_loading.h"

#include <atomic>

#include "engine/core/clock.h"

namespace {
// Two independent atomic flags shared between threads: one that a waiter polls until it clears,
// and a stop request that stays set until it is explicitly cleared.
std::atomic<bool> loading{false};
std::atomic<bool> stopRequested{false};
}  // namespace

void SetLoadingFlag(bool flag) { loading.store(flag); }
bool IsWindowLoading() { return loading.load(); }
void WaitWindowLoading() {
    while (loading.load()) ClockSleep(500);
}
void RequestWindowLoadStop() { stopRequested.store(true); }
bool IsWindowLoadStopRequested() { return stopRequested.load(); }
void ClearWindowLoadStop() { stopRequested.store(false); }
