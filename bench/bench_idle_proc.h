// A proc that does nothing, for the benchmarks that drive the stage themselves on a started
// client: as the first proc (kind 5, the program's default) it leaves the client with the demo's
// archives and tables loaded and nothing of its own running.
#pragma once
#include <memory>

#include "client/app/procs/proc_manager.h"

class IdleProc : public CBaseProc {
public:
    explicit IdleProc(CProcManager* m) : CBaseProc(m) {}
    bool Init() override { return true; }
    void Exit() override {}
    bool Process() override { return true; }
    bool Draw() override { return true; }
};

// Makes the idle proc the proc of kind 5.
inline void RegisterIdleProc() {
    RegisterProcFactory(5, [](CProcManager* m) -> std::unique_ptr<CBaseProc> { return std::make_unique<IdleProc>(m); });
}
