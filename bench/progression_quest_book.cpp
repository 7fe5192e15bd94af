// The quest book's refresh of the offered quests (run on every level, title, quest-value and
// achievement message) over a table of 2,048 quests with level windows, limit types,
// prerequisites, achievements and an exploit requirement, beside a plain loop that reads the same
// records and tests only their level (the reference). Aim: well under 1 ms a refresh.
// bench-link: client_progression
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_paired.h"
#include "client/data/tables/quest_tables.h"
#include "client/progression/quest/quest_book.h"
#include "client/world/chars/char_data.h"

namespace {

constexpr int kQuests = 2048;

// The table's records, placed straight into its store for the run.
struct QuestTable {
    QuestTable() {
        kQuestTable.store->Allocate(size_t(kQuestTable.max));
        for (int id = 1; id <= kQuests; ++id) {
            auto* q = static_cast<QuestDefine*>(kQuestTable.store->NewRecord());
            q->name = "";
            q->quest_type = id % 7;
            q->repeat = id % 11 == 0;
            q->limit_type = id % 13 == 0 ? 6 : id % 5 == 0 ? 2 : 0;
            q->lower_level = id % 60;
            q->upper_level = id % 3 == 0 ? id % 60 + 20 : 0;
            if (id > 3 && id % 4 == 0) q->required_quest_count = 2, q->required_quests[0] = id - 1, q->required_quests[1] = id - 3;
            if (id % 9 == 0) q->required_ach_count = 1, q->required_achs[0] = id % 6400;
            q->req_exploit = id % 17;
            kQuestTable.store->Place(id, q);
        }
    }
    ~QuestTable() { kQuestTable.store->Release(); }
};

void BM_RefreshAvailable(benchmark::State& state) {
    QuestTable table;
    CPlayerData player;
    player.attrCode49 = 10;
    for (int n = 0; n < 6400; n += 2) player.SetFlag(n, true);
    CQuestBook book([&] { return static_cast<const CPlayerData*>(&player); });
    for (int id = 1; id <= kQuests; id += 3) book.MarkCompleted(id);
    for (int id = 2; id <= kQuests; id += 50) book.MarkQuest(id);
    std::vector<int> levelOnly;
    levelOnly.reserve(kQuests);
    Paired(
        state, [&] { book.RefreshAvailable(40, 2); benchmark::DoNotOptimize(book.available.size()); },
        [&] {
            levelOnly.clear();
            for (int id = 1; id <= datas::GetQuestHighestId(); ++id) {
                const QuestDefine* q = datas::GetQuestData(id);
                if (q && CQuestBook::MatchesLevel(*q, 40)) levelOnly.push_back(id);
            }
            benchmark::DoNotOptimize(levelOnly.data());
        },
        "refresh", "level_loop");
}
BENCHMARK(BM_RefreshAvailable)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
