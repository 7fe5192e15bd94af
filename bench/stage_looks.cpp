// The doll switch in a crowded town: 200 other players in view, each wearing a coat, a sword
// and two costumes (a hat with a robe, and a back), have their worn look rebuilt by the proc's
// doll switch (RebuildDollLooks: the paper-doll rules over items and costume records, then each
// character's layers). Beside it in the same run, the layers alone: CCharObject::RebuildLook for
// the same characters with the looks already set. Reports microseconds of each and their ratio
// (the aim: the whole switch under 5 ms, so that it does not stall a frame).
// bench-link: client_stage
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_shape_files.h"
#include "bench/bench_stage_proc.h"
#include "bench/bench_temp_folder.h"
#include "client/app/procs/proc_manager.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_look.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kCharacters = 200;
constexpr uint32_t kFirstId = 30001;
// Items: a coat, a sword, the hat-and-robe costume and the back costume (kind 46, look value =
// paper-doll record).
constexpr int kCoat = 2002, kSword = 2001, kRobeCostume = 6001, kBackCostume = 6002;
// The look values the dressed characters show, before the shape-id rules.
constexpr int32_t kLookValues[] = {2001, 2002, 127, 129, 58, 264};

struct CrowdScene {
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    std::vector<CCharObject*> crowd;

    CrowdScene() {
        EnterBenchTempFolder();
        std::filesystem::create_directories("shape/bench");
        bench_shapes::WriteFile("shape/bench/fig.shp", bench_shapes::SolidFrame(40, 72, 0x44, true));
        // The other player's object and one object for every shape id the looks give (both sexes,
        // either hand), each with the one picture.
        std::string defs = "[OBJECT]\nSequence = 999\nProcess = 0x80000102\nDirectory = bench\nSprite = wait FIG\n";
        std::set<int32_t> ids;
        for (int32_t v : kLookValues)
            for (int sex = 0; sex < 2; ++sex)
                for (int hand = 0; hand < 2; ++hand) ids.insert(LookToShapeId(v + 20000, sex, 0, hand));
        for (int32_t id : ids)
            if (id > 0) defs += "[OBJECT]\nSequence = " + std::to_string(id) + "\nDirectory = bench\nSprite = wait FIG\n";
        FILE* f = std::fopen("crowd.def", "w");
        if (!f || std::fputs(defs.c_str(), f) < 0) std::abort();
        std::fclose(f);
        StartRenderer();
        InitShapeSystem("shape");
        if (LoadThingsFile("crowd.def") < 0) std::abort();
        for (int32_t id : ids)
            if (id > 0 && !PreloadThingById(id, nullptr)) std::abort();

        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        kDollTable.store->Allocate(static_cast<size_t>(kDollTable.max));
        auto item = [](int id, uint32_t type, uint32_t outlook) {
            auto* d = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
            d->type = type, d->outlook = outlook;
            kItemTable.store->Place(id, d);
        };
        item(kCoat, 3, 2002);
        item(kSword, 1, 2001);
        item(kRobeCostume, 46, 1);
        item(kBackCostume, 46, 2);
        auto doll = [](int id, uint32_t flag) -> DollDefine& {
            auto* d = static_cast<DollDefine*>(kDollTable.store->NewRecord());
            d->flag = flag;
            kDollTable.store->Place(id, d);
            return *d;
        };
        DollDefine& robe = doll(1, DollDefine::kHead | DollDefine::kBody);
        robe.head = 127, robe.body = 129;
        doll(2, DollDefine::kBack).back = 58;

        sprites.Init();
        sprites.spaceValue = 0;
        proc = MakeBenchStageProc(wnd, sprites, manager);
        for (int i = 0; i < kCharacters; ++i) {
            auto* ch = dynamic_cast<CCharObject*>(proc->GetOrCreatePlayerObject(kFirstId + uint32_t(i), false));
            if (!ch) std::abort();
            proc->SetObjectCell(ch, 40 + (i * 37) % 1200, 60 + (i * 53) % 640, false);
            ch->sex = uint8_t(i % 2);
            ch->items.Reset(16);
            // Display slots: 1 head, 2 body, 3 main hand, 7 back.
            if (!ch->SetItemSlot(3, kSword) || !ch->SetItemSlot(2, i % 4 == 0 ? kCoat : kRobeCostume) ||
                !ch->SetItemSlot(7, kBackCostume))
                std::abort();
            crowd.push_back(ch);
        }
        proc->SetDollSwitch(0);
    }
};

CrowdScene& TheCrowd() {
    static CrowdScene scene;
    return scene;
}

void BM_DollSwitchBesideLayerRebuilds(benchmark::State& state) {
    CrowdScene& s = TheCrowd();
    Paired(
        state, [&] { s.proc->SetDollSwitch(0); },
        [&] {
            for (CCharObject* ch : s.crowd) ch->RebuildLook(CCharObject::kRebuildAll);
        },
        "doll_switch", "rebuild_look");
}
BENCHMARK(BM_DollSwitchBesideLayerRebuilds)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
