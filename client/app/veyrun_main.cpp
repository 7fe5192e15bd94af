// Program entry of the game client: the libraries above the shell register what the shell
// reaches in them (client/app/shell_links.h, RegisterProcFactory) and the data loaders they own,
// then the program runs.
#include "client/app/crash/crash_report.h"
#include "client/app/program.h"
#include "client/progression/battle_pass/battle_pass.h"
#include "client/progression/robot/robot_data.h"
#include "client/progression/stage/progression_records.h"
#include "client/social/mall/mall_layout.h"
#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/stage/stage_proc.h"
#include "client/ui_logic/stage/stage_window_ui.h"

int main(int argc, char** argv) {
    // The crash notice of a client that ended by a fatal signal (before anything else runs).
    if (RunCrashNotice(argc, argv)) return 0;
    RegisterStageLinks();
    RegisterUiLogicLinks();
    RegisterProgressionLinks();
    RegisterSocialLinks();
    RegisterProgressionStageRecords();
    RegisterSocialStageRecords();
    RegisterBattlePassLoader();
    RegisterMallLayoutLoader();
    return RunClient(argc, argv);
}
