// Fuzz target: the quest-track file's reader over arbitrary bytes as the file. What it reads,
// written back in the file's form and read again, gives the same set.
// fuzz-link: client_stage
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "client/stage/quest_track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::set<int> ids;
    const int count = ParseTrackedQuests(std::string_view(reinterpret_cast<const char*>(data), size), &ids);
    if (count < int(ids.size())) std::abort();
    std::set<int> again;
    ParseTrackedQuests(FormatTrackedQuests(std::vector<int>(ids.begin(), ids.end())), &again);
    if (again != ids) std::abort();
    return 0;
}
