// Fuzz target: module-message bytes handed straight to the module of every kind the factory
// knows (no stage proc), and walked once more through the envelope with a reader that takes a
// payload of 0 to 12 bytes by key, so the reader's bounds are exercised whatever the modules read.
// fuzz-link: client_progression
#include <cstdint>
#include <memory>
#include <vector>

#include "client/progression/modules/module_manager.h"

namespace {
volatile uint64_t g_sink = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CModuleManager& manager = *[] {
        auto* m = new CModuleManager(nullptr);
        for (const ModuleKindRow& row : ModuleKindRows()) m->CreateModule(row.kind);
        return m;
    }();
    // A copy of exactly the input's size, so any read past the message is a finding.
    std::vector<uint8_t> message(data, data + size);
    const std::span<const uint8_t> bytes(message.data(), message.size());
    for (const ModuleKindRow& row : ModuleKindRows()) manager.Dispatch(row.kind, bytes);
    manager.UpdateAll();
    manager.DrawAll();

    ModuleReader reader(bytes);
    uint64_t sum = 0;
    if (reader.HasHeader()) sum += uint64_t(reader.ReadU32()) + reader.ReadU16();
    const bool whole = ReadModuleEntries(reader, [&](uint32_t key, ModuleReader& r) {
        switch (key % 4) {
            case 1: sum += r.ReadU8(); break;
            case 2: sum += r.ReadU16(); sum += uint32_t(r.ReadI32()); break;
            case 3: sum += uint64_t(r.ReadU32()) + r.ReadU32() + r.ReadU32(); break;
            default: break;
        }
    });
    g_sink = g_sink + sum + whole;
    return 0;
}
