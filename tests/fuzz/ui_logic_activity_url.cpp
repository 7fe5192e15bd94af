// Fuzz target: the activity board's web links. Each input builds a link text from pieces (plain
// bytes, the three placeholders, a lone brace, web and other schemes) and an account, a
// character name and a server id, expands it and offers the result to the page opener, whose
// browser start is recorded: only an http or https address without blanks or control bytes may
// reach it, a text without a brace comes back unchanged, and the names appear only encoded.
// fuzz-link: client_ui_logic
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/ui_logic/display/activity_link.h"
#include "engine/util/page_opener.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

bool CheckedSpawn(const std::string& program, const std::string& address) {
    if (program.empty()) std::abort();
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) std::abort();
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) std::abort();
    return true;
}

// Every byte of an encoded name is unreserved or part of a "%XX" with upper-case digits.
bool IsEncoded(const std::string& text) {
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            continue;
        if (c != '%' || i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2])) return false;
        i += 2;
    }
    return true;
}

const char* const kPieces[] = {"{account}", "{charname}", "{setid}", "{", "}", "http://", "https://",
                               "javascript:", "file:///", "ftp://", "HTTP://", " ", "%", "?a=", "&b="};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetPageSpawnRecorder(&CheckedSpawn);
    FuzzBytes in{data, size};
    const std::string account = in.Run(24);
    const std::string name = in.Run(36);
    const int serverId = static_cast<int>(static_cast<uint32_t>(in.U16()) | static_cast<uint32_t>(in.U16()) << 16);
    std::string url;
    while (!in.Empty() && url.size() < 400) {
        const uint8_t step = in.U8();
        if (step < 128) url += in.Run(12);
        else url += kPieces[step % (sizeof kPieces / sizeof kPieces[0])];
    }
    const std::string expanded = ExpandActivityUrl(url, account, name, serverId);
    if (url.find('{') == std::string::npos && expanded != url) std::abort();
    const std::string encodedName = ExpandActivityUrl("{charname}", "", name, 0);
    const std::string encodedAccount = ExpandActivityUrl("{account}", account, "", 0);
    if (!IsEncoded(encodedName) || !IsEncoded(encodedAccount)) std::abort();
    const bool opened = OpenPageInBrowser("browser", expanded);
    if (opened != IsOpenablePageAddress(expanded)) std::abort();
    SetPageSpawnRecorder(nullptr);
    return 0;
}
