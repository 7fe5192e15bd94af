// Fuzz target: the quest-track file's reader over arbitrary bytes as the file. It reads at most
// 2048 numbers and keeps only quest ids; what it keeps, written back in the file's form and read
// again, gives the same set.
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
    if (count < int(ids.size()) || count > 2048) std::abort();
    for (int id : ids)
        if (id < 1 || id > kMaxTrackedQuestId) std::abort();
    std::set<int> again;
    ParseTrackedQuests(FormatTrackedQuests(std::vector<int>(ids.begin(), ids.end())), &again);
    if (again != ids) std::abort();
    return 0;
}
