// Fuzz target: bytes as a robot data file (the auto-play settings), read into the store, written
// back and read again: the second reading must equal the first.
// fuzz-link: client_progression
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/progression/robot/robot_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    CRobotData* store = CRobotData::Instance();
    store->Clear();
    store->ReadRecords(std::string_view(reinterpret_cast<const char*>(data), size));
    for (uint32_t id = 0; id < 4; ++id) {
        (void)store->GetString(id);
        (void)store->GetStringListItem(id, 0);
        (void)store->GetInt2ListFirst(id, 1999);
    }
    const std::string first = store->Serialize();
    store->Clear();
    store->ReadRecords(first);
    if (store->Serialize() != first) std::abort();
    CRobotData::Instance(true);
    return 0;
}
