// Program entry of the game client: the libraries above the shell register what the shell
// reaches in them, then the program runs.
#include "client/app/program.h"

int main(int argc, char** argv) {
    // REGISTER_UPPER_LIBRARIES
    return RunClient(argc, argv);
}
