// Fuzz target: random argument vectors (the input split at zero bytes, the first byte choosing
// debug mode) through the command-line parser.
// fuzz-link: client_app
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "tests/fuzz/fuzz_input_file.h"

// Resets the global login state and server endpoint, turns the input into an argument vector and
// has CGameWnd::ParseCommandLine fill them. It then traps if a text is longer than its limit or
// autoSlot is outside -1 to 2. The reset must come first, as values from the previous input would
// otherwise remain.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolderScope folder([] {  // a folder without a settings file
        char dir[] = "/tmp/veyruncmdlineXXXXXX";
        if (!mkdtemp(dir)) abort();
        return std::string(dir);
    });
    if (size == 0) return 0;
    GetLoginState() = LoginState{};
    GetGameServerEndpoint() = GameServerEndpoint{};
    std::vector<std::string> args{"veyrun"};
    std::string current;
    // The bytes 01 'a' 00 'b' give "veyrun", "a", "b" with debug mode on.
    for (size_t i = 1; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    std::vector<char*> argv;
    // Pointers are taken only once args is complete, because a growing vector moves its strings.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    CGameWnd wnd;
    wnd.debug_ = data[0] & 1;
    wnd.ParseCommandLine(static_cast<int>(args.size()), argv.data());
    const LoginState& s = GetLoginState();
    if (std::strlen(s.account) > 20 || std::strlen(s.password) > 32 || std::strlen(s.loginEndpoint.address) > 15 ||
        std::strlen(GetGameServerEndpoint().address) > 15 || s.autoSlot < -1 || s.autoSlot > 2)
        __builtin_trap();
    return 0;
}
