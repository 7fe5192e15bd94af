// The skill list's walk over the magic records: the learned magics of one life skill (200 of
// them, among 25,000 Magic records, every eighth record naming the skill) gathered and ordered by
// magic group as the skill window's list does on every refresh, beside a plain loop that reads
// the same records' five skill fields, timed in turn within every iteration; reports walk / plain
// loop as `ratio` (aim: the walk under 1 ms a call).
// bench-link: client_ui_logic
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_paired.h"
#include "bench/bench_stage_proc.h"
#include "client/data/loader/table_description.h"
#include "client/data/tables/magic_tables.h"
#include "client/ui_logic/skills/life_skill_windows.h"
#include "client/world/chars/player_object.h"

namespace {

constexpr int kBenchMagics = 25000, kBenchSkill = 5, kBenchLearned = 200;

struct SkillWalkBench {
    SkillWalkBench() {
        proc = MakeBenchStageProc(wnd, sprites, manager);
        kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max));
        auto* own = dynamic_cast<CPlayerObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
        sprites.mainPlayer = own->handle;
        proc->ownCharacter = own;
        int learned = 0;
        for (int id = 1; id <= kBenchMagics; ++id) {
            auto* record = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
            record->group = (id * 7919) % 500;
            record->skill[id % 5] = id % 8 == 0 ? kBenchSkill : 1 + id % 4;
            kMagicTable.store->Place(id, record);
            if (id % 8 == 0 && learned < kBenchLearned && CPlayerData::MagicSlot(id) >= 0) {
                own->PlayerData()->SetMagicLearned(id, true);
                ++learned;
            }
        }
    }
    // The reference: every record's five skill fields read once.
    int PlainLoop() const {
        int found = 0;
        MagicDefine* const* magics = datas::GetMagicArray();
        for (int id = 1; id <= kBenchMagics; ++id)
            if (const MagicDefine* m = magics[id])
                for (int32_t skill : m->skill) found += skill == kBenchSkill;
        return found;
    }
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
};

SkillWalkBench& B() {
    static SkillWalkBench b;
    return b;
}

void BM_LearnedMagicsOfSkillOverPlainLoopPaired(benchmark::State& state) {
    SkillWalkBench& b = B();
    size_t listed = 0;
    int read = 0;
    Paired(
        state, [&] { listed = life_skills::LearnedMagicsOfSkill(*b.proc, kBenchSkill).size(); },
        [&] { read = b.PlainLoop(); }, "skill_walk", "plain_loop");
    benchmark::DoNotOptimize(read);
    state.counters["listed"] = double(listed);
}

}  // namespace

BENCHMARK(BM_LearnedMagicsOfSkillOverPlainLoopPaired)->UseManualTime()->Unit(benchmark::kMicrosecond);
