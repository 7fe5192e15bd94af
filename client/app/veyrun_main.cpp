// Program entry of the game client: the libraries above the shell register what the shell
// reaches in them (client/app/shell_links.h, RegisterProcFactory), then the program runs.
#include "client/app/program.h"

int main(int argc, char** argv) { return RunClient(argc, argv); }
