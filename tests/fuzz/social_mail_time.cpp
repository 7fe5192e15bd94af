// Fuzz target: random texts through the mail archive's time reader (bounded by the text's end
// whatever digits and separators it holds).
// fuzz-link: client_social
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/social/mail/mail_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // An exact-size copy with its terminator right after the bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)ParseMailTime(text.c_str());
    return 0;
}
