// Fuzz target: random bytes read by the pack builder with and without copying the members; a
// pack it accepts is written out and read back, and must give the same bytes again.
// fuzz-link: gfx
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/shape/shape_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool copy : {true, false}) {
        ShapePackBuilder builder;
        if (!builder.LoadFromMemory(data, size, copy)) continue;
        for (const ShapePackBuilder::Entry* e = builder.First(); e; e = builder.Next())
            if (e->size && !e->data) std::abort();
        const std::vector<uint8_t> saved = builder.Serialise();
        ShapePackBuilder again;
        if (!again.LoadFromMemory(saved.data(), saved.size(), !copy)) std::abort();
        if (again.Serialise() != saved || again.Count() != builder.Count()) std::abort();
        PackDirectory dir;
        if (!ParsePackDirectory(saved.data(), saved.size(), &dir)) std::abort();
    }
    return 0;
}
