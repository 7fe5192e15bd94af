// Fuzz target: random definition text loaded as an object-definition file (with an #include'd
// file of symbols from the input's folder), then every frame index of every entry resolved
// against random loose shapes and packs in the same folder, with and without loading, and the
// store's handles reset, dropped and swept.
// The input is split at lines "--8<--": definition text, include text, then up to three shape
// files (shape\S0.SHP .. S2.SHP; they may also be named as packs).
// fuzz-link: gfx
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/config/ini_store.h"
#include "gfx/things/things_manager.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

constexpr int kMaxResolutions = 4000;

const std::string kSeparator = "\n--8<--\n";

std::vector<std::string> Split(const uint8_t* data, size_t size, size_t parts) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() + 1 < parts) {
        const size_t next = all.find(kSeparator, at);
        if (next == std::string::npos) break;
        out.push_back(all.substr(at, next - at));
        at = next + kSeparator.size();
    }
    out.push_back(all.substr(std::min(at, all.size())));
    out.resize(parts);
    return out;
}

// Only the harness's own #include line names a file: random names could reach any file.
void NeutraliseIncludes(std::string& text) {
    for (size_t i = 0; i + 7 <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, "include", 7) == 0) text[i + 4] = 'x';
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = Split(data, size, 5);
    NeutraliseIncludes(parts[0]);
    const std::string text = "#include inc.def\n" + parts[0];
    const std::string main = WriteFuzzInputFile("main.def", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const std::string include =
        WriteFuzzInputFile("inc.def", reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size());
    if (main.empty() || include.empty()) return 0;
    const std::string folder = main.substr(0, main.rfind('/'));
    static const bool inside = chdir(folder.c_str()) == 0 && (std::filesystem::create_directories("shape"), true);
    if (!inside) return 0;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "shape/S" + std::to_string(i) + ".SHP";
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return 0;
        const std::string& bytes = parts[static_cast<size_t>(2 + i)];
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    static const bool started = (InitShapeSystem("shape"), SetNullShapeName("nullshp.shp"), true);
    (void)started;
    FileCacheClear();
    IniClose();

    const int slot = LoadThingsFile(main.c_str());
    if (slot < 0) return 0;
    SetThingsCacheSize(0x4000, 0x400000);  // sizes from the data could ask for gigabytes
    CThingsManager* store = GetThingsStore(slot);
    int budget = kMaxResolutions;
    for (ThingFrameEntry* e : store->entries()) {
        Check(e->owner == store && e->animation && e->frameCount >= 0);
        const int frames = std::max<int>(1, e->frameCount);
        Check(GetThingFrameShape(e, -1, true) == nullptr);
        if (e->frameCount > 0) Check(GetThingFrameShape(e, frames, true) == nullptr);
        for (int i = 0; i < frames && budget > 0; ++i, --budget) {
            ShapeHandle* h = GetThingFrameShape(e, i, (i & 1) == 0);
            Check(h != nullptr && h->owner == &store->cache());
            if (h->state == kShapeReady) Check(h->frame != nullptr);
            if (e->frameCount > 0) (void)AdvanceFrameName(e->name, i);
        }
    }
    for (const auto& [id, object] : store->objects()) {
        Check(FindThingObject(id) != nullptr);
        for (ThingAnimation* a = object->animations; a; a = a->next) (void)FindThingEntry(object, a->name);
    }
    if (store->entries().size() < 64) {
        bool small = true;
        for (ThingFrameEntry* e : store->entries()) small = small && e->frameCount <= 64;
        if (small)
            for (const auto& [id, object] : store->objects()) PreloadThingEntries(object, nullptr);
    }
    (void)ThingsMemoryUsed(-1);
    SweepThingCaches();
    ResetThingHandles();
    for (ThingFrameEntry* e : store->entries()) {
        Check(e->shape == nullptr);
        for (int i = 0; i < e->frameCount && e->shapes; ++i) Check(e->shapes[i] == nullptr);
    }
    DropThingFrames();
    FreeAllThings();
    return 0;
}
