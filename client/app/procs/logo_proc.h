// The logo proc (kind 5), the default first proc: the compiled script routine "ShowLogo" animates
// map objects and finally asks for the next proc; the proc itself only runs and draws them.
#pragma once
#include "client/app/procs/proc_manager.h"

class CLogoProc : public CBaseProc {
public:
    explicit CLogoProc(CProcManager* manager) : CBaseProc(manager) {}
    ~CLogoProc() override { Exit(); }

    bool Init() override;
    void Exit() override;
    bool Process() override;
    bool Draw() override;
};

// Black frame on layer 0, then every visible map object: the drawing of the logo and loading procs.
void DrawBlackAndObjects(CSpriteManager* sprites);
