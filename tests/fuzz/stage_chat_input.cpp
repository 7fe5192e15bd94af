// Fuzz target: a typed chat line through the stage proc's chat input parser, in Big5 (first byte
// even) or UTF-8 (odd), the rest of the input being the line. Every request the parser builds is
// checked against its rules here (length word, out-id, the text within its limit and ending with
// its zero at the request's end, a shout's length field); a broken rule aborts. The own character
// has no state-flag bit 31, so the commands that need it do nothing.
// fuzz-link: client_stage
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "client/stage/net/request_writer.h"
#include "engine/charset/charset.h"
#include "tests/fuzz/stage_proc_harness.h"

namespace {

std::vector<std::vector<uint8_t>> g_frames;

void Capture(const uint8_t* frame, size_t size) { g_frames.emplace_back(frame, frame + size); }

void Check(bool rule) {
    if (!rule) std::abort();
}

// The text at `at` of the body: it ends with its zero as the request's last byte, holds no other
// zero and is at most `limit` bytes; its length.
size_t CheckText(const std::vector<uint8_t>& frame, size_t at, size_t limit) {
    Check(frame.size() > 2 + at);
    const size_t length = frame.size() - 2 - at - 1;
    Check(frame.back() == 0);
    Check(std::memchr(frame.data() + 2 + at, 0, length) == nullptr);
    Check(length <= limit);
    return length;
}

void CheckRequest(const std::vector<uint8_t>& f) {
    Check(f.size() >= 4);
    Check(size_t(f[0] | f[1] << 8) + 2 == f.size());
    const int id = f[2] | f[3] << 8;
    switch (id) {
        case 1: CheckText(f, 2, size_t(MaxRequestBody())); break;
        case 294: CheckText(f, 11, 160); break;
        case 295: CheckText(f, 41, 160); break;
        case 296: {
            const int kind = f[2 + 6];
            const size_t n = CheckText(f, 15, kind == 0 || kind == 1 || kind == 12 ? 1024 : 160);
            Check(size_t(f[2 + 7] | f[2 + 8] << 8) == n + 1);
            break;
        }
        case 68: Check(f.size() == 2 + 13); break;  // a quick slot set by "setquickmagic"
        default: Check(false);
    }
}

struct Harness {
    Harness() { SetRequestSinkForTests(Capture); }
    // The own character's object is defined before the first proc makes it.
    bool defined = (LoadFuzzObjectDefinitions("[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"), true);
    StageProcHarness stage;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    if (size == 0) return 0;
    CharSetSelect(data[0] & 1 ? kCharSetUTF8 : kCharSetBig5);
    // The line as the chat edit hands it over: a zero-terminated copy of exactly its bytes.
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    // "cvwreloadpath" reads the file the line names (the route reader has its own target): not
    // here, where a name like /dev/zero would only stall the run.
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && strncasecmp(line.c_str() + start, "/cvwreloadpath", 14) == 0) return 0;
    g_frames.clear();
    const bool taken = harness.stage.proc->ParseChatInput(line.c_str());
    for (const std::vector<uint8_t>& frame : g_frames) CheckRequest(frame);
    // A line that is not taken sends nothing.
    Check(taken || g_frames.empty());
    CharSetSelect(kCharSetBig5);
    return 0;
}
