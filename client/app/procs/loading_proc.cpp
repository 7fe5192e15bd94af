// The loading proc's pictures, its worker thread and the state machine that leads on to the
// login proc once the worker has ended.
#include "client/app/procs/loading_proc.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "client/app/gameWnd.h"
#include "client/app/procs/logo_proc.h"
#include "client/data/loader/master_loader.h"
#include "client/ui/wnd/window_loading.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/signal_stack.h"
#include "gfx/render/render_state.h"

namespace {

// The data-loading flag and the shut-down's wait for it: the worker clears the flag under the
// mutex and wakes every waiter.
std::mutex g_dataLoadingMutex;
std::condition_variable g_dataLoadingCleared;
bool g_dataLoading = false;
int g_dataLoadingWaiters = 0;
// Atomic because the worker loads it without taking the mutex, while another thread may be setting
// it.
std::atomic<LoadingWorkHook> g_workHook{nullptr};

// The three pictures: OBJECT id and offset from the frame's centre.
struct LoadingPicture {
    int32_t objectId;
    int dx, dy;
};
// On an 800 x 600 screen the centre is 400, 300, so the first picture is placed at 412, 325.
constexpr LoadingPicture kPictures[3] = {{716, 12, 25}, {720, 0, 36}, {721, 0, 55}};

}  // namespace

void SetDataLoadingFlag(bool flag) {
    {
        std::lock_guard<std::mutex> lock(g_dataLoadingMutex);
        g_dataLoading = flag;
    }
    // Nobody waits for the flag to go up, so only clearing it notifies. The lock is released
    // first, so a woken waiter need not block on it again.
    if (!flag) g_dataLoadingCleared.notify_all();
}
bool IsDataLoading() {
    std::lock_guard<std::mutex> lock(g_dataLoadingMutex);
    return g_dataLoading;
}
void SetLoadingWorkHook(LoadingWorkHook hook) { g_workHook.store(hook); }

unsigned LoadingThreadProc() {
    SignalStackScope signalStack;
    SetLoadingFlag(false);
    if (LoadingWorkHook hook = g_workHook.load()) hook();
    // Must come last: WaitLoadingThread may return as soon as this flag is clear, and Process
    // needs both flags clear to move on.
    SetDataLoadingFlag(false);
    return 0;
}

void WaitLoadingThread() {
    std::unique_lock<std::mutex> lock(g_dataLoadingMutex);
    ++g_dataLoadingWaiters;
    // Returns at once when the flag is already clear and checks it again after each wake-up. The
    // mutex is free during the wait, so the worker can clear the flag and IsLoadingThreadAwaited
    // can read the count.
    g_dataLoadingCleared.wait(lock, [] { return !g_dataLoading; });
    --g_dataLoadingWaiters;
}

bool IsLoadingThreadAwaited() {
    std::lock_guard<std::mutex> lock(g_dataLoadingMutex);
    return g_dataLoadingWaiters > 0;
}

bool CLoadingProc::Init() {
    if (wndManager_) wndManager_->queuedEventCount = 0;
    if (spriteManager_) {
        const int cx = g_render.screenWidth / 2, cy = g_render.screenHeight / 2;
        for (int i = 0; i < 3; ++i) {
            const LoadingPicture& p = kPictures[i];
            // Positions are 16.16 fixed point: pixel 412 becomes 412 * 65536 = 27000832.
            const CSprite* o = spriteManager_->CreateObject(p.objectId, 0, static_cast<int32_t>(cx + p.dx) * 65536,
                                                            static_cast<int32_t>(cy + p.dy) * 65536, 0, 0);
            pictures_[i] = o ? o->handle : 0;
        }
    }
    return true;
}

void CLoadingProc::Exit() {
    // Destroying a std::thread that is still joinable ends the program, so the worker is joined
    // here. The destructor calls Exit again, which then finds nothing to join.
    if (thread_.joinable()) thread_.join();
    if (spriteManager_) spriteManager_->DeleteAll();
    for (ObjectHandle& h : pictures_) h = 0;
}

void CLoadingProc::StartLoadThread() {
    state_ = 0;
    // Assigning over a joinable std::thread would end the program, so an earlier worker is waited
    // for first.
    if (thread_.joinable()) thread_.join();
    // Both flags go up before the thread exists. Raised afterwards, they could overwrite the
    // worker's clearing and leave Process in state 0 for good.
    SetLoadingFlag(true);
    SetDataLoadingFlag(true);
    ++threadStarts_;
    thread_ = std::thread(LoadingThreadProc);
}

// Runs one step per tick: 0 starts the worker and waits for it, 1 starts the fade, 2 lets it play,
// 3 asks for the login proc, and 4 does nothing more.
bool CLoadingProc::Process() {
    if (spriteManager_) spriteManager_->UpdateAll();
    switch (state_) {
    case 0:
        // Once the worker has ended (both flags clear), the pictures fade and the proc leads on.
        if (threadStarts_ > 0 && !IsWindowLoading() && !IsDataLoading()) {
            state_ = 1;
            break;
        }
        // The comparison holds on the 180th tick alone, so the worker is started once from here.
        if (++counter_ == kThreadStartTick) {
            StartLoadThread();
            ++counter_;
        }
        break;
    case 1:
        // A stop request skips straight to the idle state, so the login proc is never asked for.
        if (IsLoadStopRequested() || IsWindowLoadStopRequested()) {
            state_ = 4;
            break;
        }
        for (ObjectHandle h : pictures_)
            if (CSprite* o = spriteManager_ ? spriteManager_->GetObject(h) : nullptr) o->FadeOutAndRemove(32, 0, kFadeTicks);
        counter_ = 0;
        state_ = 2;
        break;
    case 2:
        // The 90 ticks count from the start of the fade and so outlast its 60.
        if (++counter_ == kLeaveDelayTicks) {
            state_ = 3;
            ++counter_;
        }
        break;
    case 3:
        if (procManager_) procManager_->pendingKind_ = kProcLogin;
        state_ = 4;
        break;
    case -1:
        if (CGameWnd* wnd = GetGameWnd()) wnd->Close();
        state_ = -2;
        break;
    default:
        break;
    }
    return true;
}

bool CLoadingProc::Draw() {
    DrawBlackAndObjects(spriteManager_);
    return true;
}
