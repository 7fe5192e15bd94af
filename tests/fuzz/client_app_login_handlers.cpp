// Fuzz target: server messages applied (not only decoded) by the handlers of the login,
// character, relogin and subset procs. Byte 0 chooses the proc; the rest is a sequence of
// messages, each a 16-bit little-endian length and that many bytes (the first two the message
// id), followed by a close and an error of the connection.
// fuzz-link: client_app
#include <cstddef>
#include <cstdint>
#include <memory>

#include "client/app/procs/pre_game_procs.h"
#include "client/app/procs/proc_manager.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "platform/net/net_callback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (RegisterPreGameProcs(), true);
    (void)registered;
    if (size < 1) return 0;
    static const int kKinds[] = {kProcLogin, kProcChar, kProcRelogin, kProcSubset};
    GetLoginState() = LoginState{};
    GetGameServerEndpoint() = GameServerEndpoint{};
    std::unique_ptr<CBaseProc> proc = GetProcFactory(kKinds[data[0] % 4])(nullptr);
    auto* net = dynamic_cast<INetCallback*>(proc.get());
    if (!net) __builtin_trap();
    size_t at = 1;
    while (at + 2 <= size) {
        size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        if (length > size - at) length = size - at;
        net->OnReceive(0, data + at, static_cast<int>(length));
        at += length;
    }
    net->OnDisconnected(0);
    net->OnError(0);
    proc.reset();
    GetLoginState() = LoginState{};
    GetGameServerEndpoint() = GameServerEndpoint{};
    return 0;
}
