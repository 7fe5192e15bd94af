// Fuzz target: what the member site and the disk hand the login proc. Byte 0 chooses: even, the
// rest is a member-site answer given to the login proc's web-login and mailbox-binding
// callbacks; odd, the rest is a remembered-login file read and judged as the login proc does.
// fuzz-link: client_app
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/app/procs/login_proc.h"
#include "client/app/settings/login_state.h"
#include "client/app/web/remembered_login.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    GetLoginState() = LoginState{};
    if (data[0] % 2 == 0) {
        CLoginProc login(nullptr);
        login.OnSocialLoginResult(text);
        login.OnBindMailboxResult(text);
    } else {
        RememberedLogin remembered;
        const std::string plain = ParseRememberedFile(text);
        if (plain.size() > kRememberedTextLimit) __builtin_trap();
        if (JudgeRememberedText(plain, 1800000000, &remembered) == RememberedVerdict::Use &&
            (remembered.account.empty() || remembered.account.size() > 20 || remembered.token.empty()))
            __builtin_trap();
        if (ParseRememberedFile(ComposeRememberedFile(plain)) != plain) __builtin_trap();
    }
    GetLoginState() = LoginState{};
    return 0;
}
