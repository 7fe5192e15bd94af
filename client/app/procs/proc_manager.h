// The proc manager and the base of every proc: the client is always in one proc (logo, login,
// character selection, loading, reconnect, subset choice, screen adjustment or the game world);
// the manager runs it once per logic tick and once per drawn frame and replaces it by another
// kind between ticks.
#pragma once
#include <memory>

class CSpriteManager;
class CWndManagerEx;
class CProcManager;

// Proc kinds.
enum ProcKind : int {
    kProcStage = 1,
    kProcLogin = 2,
    kProcChar = 3,
    kProcRelogin = 4,
    kProcLogo = 5,
    kProcSubset = 6,
    kProcLoading = 7,
    kProcAdjustOverScan = 8,
};
constexpr int kProcKindFirst = 1;
constexpr int kProcKindLast = 8;
// The one debug tool kind beside them (the map viewer); registered like the others.
constexpr int kProcDebugTool = 100;

class CBaseProc {
public:
    explicit CBaseProc(CProcManager* manager) : procManager_(manager) {}
    // Every proc's destructor calls its own Exit first; the base does nothing else.
    virtual ~CBaseProc() = default;
    CBaseProc(const CBaseProc&) = delete;
    CBaseProc& operator=(const CBaseProc&) = delete;

    virtual bool Init() { return true; }
    virtual void Exit() {}
    virtual bool Process() { return true; }
    virtual bool Draw() { return true; }

    // Applies theme `themeId` of the theme table: icon colour, the 15 text colours and the
    // window manager's colour sets 102, 103, 108, 109. An id without a record does nothing.
    void ApplyTheme(int themeId);

    CProcManager* procManager_ = nullptr;
    CSpriteManager* spriteManager_ = nullptr;
    CWndManagerEx* wndManager_ = nullptr;
};

// Makes the proc of one kind for a manager (null: nothing of that kind exists).
using ProcFactory = std::unique_ptr<CBaseProc> (*)(CProcManager* manager);
// The factory of a kind from 1 to 8 (null unregisters). The libraries that own the procs
// register theirs at start-up; an unregistered kind creates nothing, like an unknown kind.
void RegisterProcFactory(int kind, ProcFactory factory);
ProcFactory GetProcFactory(int kind);

class CProcManager {
public:
    CProcManager();
    virtual ~CProcManager();
    CProcManager(const CProcManager&) = delete;
    CProcManager& operator=(const CProcManager&) = delete;

    // One logic tick: the connections polled, the proc's Process, the typed text cleared; then
    // the pending switch (pacing restarted), or one step of every script instance.
    bool Process();
    // The proc's drawing; without a proc the whole frame buffer is filled black.
    bool Draw();
    // Deletes the current proc (its Exit runs), creates the proc of the kind, gives it the
    // managers and returns its Init result; false when nothing of that kind was created.
    bool SwitchTo(int kind);

    int pendingKind_ = -1;
    CBaseProc* proc() const { return proc_.get(); }
    int kind() const { return kind_; }

    // The managers every new proc receives (the game window's).
    CSpriteManager* spriteManager_ = nullptr;
    CWndManagerEx* wndManager_ = nullptr;

private:
    std::unique_ptr<CBaseProc> proc_;
    int kind_ = 0;
};

// The one proc manager while it exists (the script native and the shell's links reach it).
CProcManager* GetProcManager();
