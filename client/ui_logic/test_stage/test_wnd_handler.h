// The notify object of the test stage's tool windows (debug setting on, "-teststage"): every
// event of those windows goes to it. The tool windows' commands come with the test stage's
// tools; until then it lets every event go on.
#pragma once
#include "client/ui/wnd/wnd_base.h"

class CTestWndHandler : public IWndNotify {
public:
    int OnNotify(CWndBase* wnd, int kind, int defId, uint32_t p1, uint32_t p2) override {
        ++events;
        return 1;
    }
    // Events heard so far.
    int events = 0;
};
