// Fuzz target: bytes as a message-text file and as a sheet file (read as UTF-8 and as Big5),
// then lookups with cuts at every small limit.
// fuzz-link: client_data
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::string path = WriteFuzzInputFile("strings.xml", data, size);
    if (path.empty()) return 0;
    for (int kind : {0, 2}) {
        CharSetSelect(kind == 0 ? kCharSetUTF8 : kCharSetBig5);
        CreateStringArena();
        LoadStringFile(path.c_str(), kind);
        LoadSheetFile(path.c_str(), kind);
        for (int64_t id = -1; id <= 3; ++id) {
            (void)GetMsgString(id);
            for (int column : {-1, 0, 1, 29, 30})
                for (int limit = 6; limit >= 0; --limit) (void)GetSheetString(id, column, limit);
        }
        FreeStringTables();
    }
    CharSetSelect(kCharSetBig5);
    return 0;
}
