// The kind table of client/app's own procs.
#include "client/app/procs/pre_game_procs.h"

#include <memory>

#include "client/app/procs/adjust_overscan_proc.h"
#include "client/app/procs/loading_proc.h"
#include "client/app/procs/logo_proc.h"
#include "client/app/procs/login_proc.h"
#include "client/app/procs/char_proc.h"
#include "client/app/procs/relogin_proc.h"

namespace {

// Gives the proc manager one factory for each kind in the table. Make is instantiated per proc
// class, so each row holds a plain function pointer of type ProcFactory, and RegisterPreGameProcs
// stores them by kind. Until that has run, SwitchTo finds no factory from here and creates
// nothing.
template <typename Proc>
std::unique_ptr<CBaseProc> Make(CProcManager* manager) {
    return std::make_unique<Proc>(manager);
}

struct PreGameProcRow {
    int kind;
    ProcFactory factory;
};
constexpr PreGameProcRow kPreGameProcs[] = {
    {kProcLogo, Make<CLogoProc>},
    {kProcLoading, Make<CLoadingProc>},
    {kProcLogin, Make<CLoginProc>},
    {kProcChar, Make<CCharProc>},
    {kProcRelogin, Make<CReloginProc>},
    {kProcSubset, Make<CSubsetProc>},
    {kProcAdjustOverScan, Make<CAdjustOverScanProc>},
};

}  // namespace

void RegisterPreGameProcs() {
    for (const PreGameProcRow& row : kPreGameProcs) RegisterProcFactory(row.kind, row.factory);
}
