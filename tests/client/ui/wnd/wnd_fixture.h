// Small helpers of the window toolkit's tests: trace ring queries and a factory that makes the
// tooltip kind and notify windows.
#pragma once
#include <string>

#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/client_utils.h"

namespace wnd_test {

// Records made since a mark (at most the ring's 64 newest).
class TraceMark {
public:
    TraceMark() : start_(GetTraceRing().Counter()) {}
    int Count(const char* name) const {
        const CTraceRing& ring = GetTraceRing();
        const uint32_t end = ring.Counter();
        uint32_t from = end - start_ > CTraceRing::kEntries ? end - CTraceRing::kEntries : start_;
        int n = 0;
        for (uint32_t i = from; i != end; ++i)
            if (ring.At(i).name && std::string(ring.At(i).name) == name) ++n;
        return n;
    }
    bool Has(const char* name) const { return Count(name) > 0; }
    // The value of the newest record of that name.
    int32_t LastValue(const char* name) const {
        const CTraceRing& ring = GetTraceRing();
        for (uint32_t i = ring.Counter(); i != start_; --i)
            if (ring.At(i - 1).name && std::string(ring.At(i - 1).name) == name) return ring.At(i - 1).value;
        return -1;
    }

private:
    uint32_t start_;
};

// A window that is also the notify object of other windows (as message boxes are).
class NotifyWnd : public CWndBase, public IWndNotify {
public:
    int OnNotify(CWndBase*, int, int, uint32_t, uint32_t) override { return ++calls, 1; }
    int calls = 0;
};

}  // namespace wnd_test
