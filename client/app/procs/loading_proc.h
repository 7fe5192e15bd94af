// The loading proc (kind 7): three pictures and a short worker thread that clears the two
// process-wide loading flags; when the thread has ended the pictures fade and the proc leads on
// to the login proc. The shut-down waits for the data-loading flag (WaitLoadingThread).
#pragma once
#include <thread>

#include "client/app/procs/proc_manager.h"
#include "client/world/objects/sprite.h"

// The data-loading flag; the window-loading flag is the window manager's (SetLoadingFlag). The
// worker thread and the window thread share nothing else.
void SetDataLoadingFlag(bool flag);
bool IsDataLoading();
// The worker: clears the window-loading flag, then the data-loading flag.
unsigned LoadingThreadProc();
// Returns once the data-loading flag is clear: waits for the worker to clear it, woken by the
// worker itself rather than by polling.
void WaitLoadingThread();
// Whether a WaitLoadingThread call is waiting now (tests: the shut-down has reached the wait).
bool IsLoadingThreadAwaited();
// Tests: work the worker does between clearing the two flags (null: none).
using LoadingWorkHook = void (*)();
void SetLoadingWorkHook(LoadingWorkHook hook);

class CLoadingProc : public CBaseProc {
public:
    static constexpr int kThreadStartTick = 180;
    static constexpr int kFadeTicks = 60;
    static constexpr int kLeaveDelayTicks = 90;

    explicit CLoadingProc(CProcManager* manager) : CBaseProc(manager) {}
    ~CLoadingProc() override { Exit(); }

    bool Init() override;
    void Exit() override;
    bool Process() override;
    bool Draw() override;
    void StartLoadThread();

    int state() const { return state_; }
    int counter() const { return counter_; }
    bool threadStarted() const { return threadStarts_ > 0; }
    int threadStarts() const { return threadStarts_; }
    // The three pictures' handles (resolved at each use; a faded picture removes itself).
    ObjectHandle picture(int i) const { return pictures_[i]; }

private:
    int state_ = 0;
    std::thread thread_;
    ObjectHandle pictures_[3] = {};
    int counter_ = 0;
    int threadStarts_ = 0;
};
