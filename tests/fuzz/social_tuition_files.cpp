// Fuzz target: bytes as the tip store's record file and tip scroll (the first byte says where the
// rest is split) through Load; the store stays within its bounds, and a scroll it saves reads
// back as the same queue and flag.
// fuzz-link: client_social
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "client/social/tuition/tuition_system.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

void WriteTipFile(const char* path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolderScope scope([] {
        char dir[] = "/tmp/veyruntipsXXXXXX";
        return std::string(mkdtemp(dir) ? dir : "/tmp");
    });
    CTuitionSystem store;
    store.SetIdentity(1, "a", "b");
    const size_t split = size ? std::min<size_t>(data[0], size - 1) : 0;
    const uint8_t* body = size ? data + 1 : data;
    const size_t bodySize = size ? size - 1 : 0;
    WriteTipFile(store.RecordFilePath().c_str(), body, split);
    WriteTipFile(store.ScrollFilePath().c_str(), body + split, bodySize - split);
    store.Load();
    if (store.GetCount() > CTuitionSystem::kQueueSize || store.recordCount() > CTuitionSystem::kMaxRecords) abort();
    for (int i = 0; i < store.GetCount(); ++i)
        if (store.GetTipId(i) > CTuitionSystem::kMaxStoredTipId) abort();
    // Saving (RemoveTip of an added tip saves) and loading again keeps the queue and the flag.
    const bool enabled = store.tipsEnabled();
    store.AddTip(1, 1, false);
    store.RemoveTip(store.GetCount() - 1);
    CTuitionSystem again;
    again.SetIdentity(1, "a", "b");
    again.Load();
    if (again.tipsEnabled() != enabled || again.GetCount() != store.GetCount()) abort();
    for (int i = 0; i < store.GetCount(); ++i)
        if (again.GetTipId(i) != store.GetTipId(i) || again.GetTipValue(i) != store.GetTipValue(i)) abort();
    return 0;
}
