// Fuzz target: the stables file reader (whole blocks kept, the tail dropped) over arbitrary bytes,
// with block lookups at and around the count.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/world/remap/shape_table.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzInputFile("stables.dat", data, size);
    if (path.empty()) return 0;
    static ShapeTable table;  // reloading over earlier loads, as the mini game does
    const int n = table.ReadStablesFile(path.c_str());
    if (n != static_cast<int>(size / ShapeTable::kBlockBytes) || n != table.GetCount()) __builtin_trap();
    unsigned sum = 0;
    for (int i = -1; i <= n; ++i)
        if (const uint16_t* b = table.GetBlock(i)) sum += b[0] + b[ShapeTable::kEntries - 1];
    if (table.GetBlock(n) || table.GetBlock(-1)) __builtin_trap();
    return static_cast<int>(sum & 0);
}
