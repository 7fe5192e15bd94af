// Fuzz target: the Ogg Vorbis reader (vorbisfile over the file callbacks) over arbitrary bytes.
// fuzz-link: platform
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sound/oggfile.h"
#include "tests/fuzz/fuzz_input_file.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = WriteFuzzInputFile("in.ogg", data, size);
    if (path.empty()) return 0;
    COggFile o;
    if (o.Open(path.c_str())) {
        std::vector<uint8_t> buf(8192);
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < 32; ++i) {
                uint32_t got = 0;
                if (!o.Read(buf.data(), static_cast<uint32_t>(buf.size()), &got) || got < buf.size()) break;
            }
            o.Reset();
        }
    }
    return 0;
}
