// Program entry of the game client: the libraries above the shell register what the shell
// reaches in them (client/app/shell_links.h, RegisterProcFactory), then the program runs.
#include "client/app/program.h"
#include "client/progression/robot/robot_data.h"
#include "client/social/words/word_filter.h"
#include "client/stage/stage_proc.h"

int main(int argc, char** argv) {
    RegisterStageLinks();
    RegisterProgressionLinks();
    RegisterSocialLinks();
    return RunClient(argc, argv);
}
