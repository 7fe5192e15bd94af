// The command line: options that begin with "-", compared without regard to case, each handler
// taking its following arguments with TakeOptionArgument. Most options work only in debug mode.
#pragma once

// True and index advanced when argv[index + 1] exists and does not begin with "-".
bool TakeOptionArgument(int argc, char** argv, int* index);

struct CommandLineOption {
    const char* name;
    bool debugOnly;
    void (*handle)(class CGameWnd& wnd, int argc, char** argv, int* index);
};
// The option table (count through the out parameter).
const CommandLineOption* CommandLineOptions(int* count);
