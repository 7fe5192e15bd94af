// Fuzz target: the character proc's table of server messages over arbitrary bytes
// (the first two bytes are the message id), with the checks of login_message_checks.h.
// fuzz-link: client_app
#include "tests/fuzz/login_message_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return login_fuzz::DecodeAndCheck(CharProcMessageTable(), data, size);
}
