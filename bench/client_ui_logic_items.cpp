// The item windows' refresh: UpdateItemUI with the carried items, a bag page, the equipment and
// costumes, the pet equipment and the doll-card bag open (455 slot controls, an item in every
// second slot) beside a loop that writes the same controls' picture and count text directly,
// timed in turn within every iteration; reports refresh / direct writes as `ratio` (aim: the
// refresh under 0.5 ms a call).
// bench-link: client_ui_logic
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_stage_proc.h"
#include "client/data/loader/table_description.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "gfx/render/render_state.h"

namespace {

// The item windows: Lua global, window id, and the ranges of slot controls with their first slot.
struct BenchRange {
    int first, last, slot;
};
struct BenchWindow {
    const char* global;
    int id;
    std::vector<BenchRange> ranges;
};
const std::vector<BenchWindow>& BenchWindows() {
    static const std::vector<BenchWindow> windows = {
        {"WND_ITEM", 3150, {{3151, 3200, 20}}},
        {"WND_PACKAGE", 3800, {{3801, 3825, 70}}},
        {"WND_EQUIP", 3900, {{3901, 3912, 1}, {3913, 3913, 250}, {2016, 2023, 242}}},
        {"WND_PET_EQUIP_WINDOW", 16100, {{16110, 16118, 674}}},
        {"WND_DOLLCARD_BAG", 14700, {{14800, 14999, 251}, {27100, 27199, 452}, {19111, 19160, 692}}},
    };
    return windows;
}

std::string BenchWindowXml() {
    std::string xml = "<root>";
    for (const BenchWindow& w : BenchWindows()) {
        xml += "<window id='" + std::to_string(w.id) + "' class='1' style='1' range='0,0,600,400'>";
        for (const BenchRange& r : w.ranges)
            for (int id = r.first; id <= r.last; ++id) xml += "<child>" + std::to_string(id) + "</child>";
        xml += "</window>";
        for (const BenchRange& r : w.ranges)
            for (int id = r.first; id <= r.last; ++id)
                xml += "<window id='" + std::to_string(id) + "' class='0x105' style='0x301' range='0,0,20,20'/>";
    }
    return xml + "</root>";
}

bool BenchItemsLoader(const char* name, std::string& out) {
    out = BenchWindowXml();
    return name != nullptr;
}

// One server item record (85 bytes): serial, item id, slot, count.
std::vector<uint8_t> BenchItemRecord(uint64_t serial, int32_t id, uint16_t slot, int32_t count) {
    std::vector<uint8_t> r(85, 0);
    std::memcpy(&r[0], &serial, 8);
    std::memcpy(&r[8], &id, 4);
    std::memcpy(&r[37], &slot, 2);
    std::memcpy(&r[39], &count, 4);
    return r;
}

struct ItemsBench {
    ItemsBench() {
        StartRenderer();
        SetScreenSize(640, 480);
        wnd.Init();
        wnd.SetXmlFileLoader(BenchItemsLoader);
        wnd.LoadWindowResource("items.xml", false);
        wnd.SetXmlFileLoader(nullptr);
        proc = MakeBenchStageProc(wnd, sprites, manager);
        RegisterUiLogicLinks();
        // Item records of a few kinds the slots mark differently.
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        const uint32_t kinds[] = {10, 9, 46, 58, 81, 75};
        for (int i = 0; i < 6; ++i) {
            auto* record = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
            record->type = kinds[i];
            record->icon = uint32_t(100 + i);
            record->dur = 100;
            kItemTable.store->Place(1001 + i, record);
        }
        auto* own = dynamic_cast<CPlayerObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
        sprites.mainPlayer = own->handle;
        proc->ownCharacter = own;
        proc->ownItems.Reset(743);
        for (const BenchWindow& w : BenchWindows()) {
            CWndBase* window = wnd.CreateWnd(w.id, 0, 0, nullptr, 0);
            GetLua().SetGlobalInt(w.global, int(window->handle));
            for (const BenchRange& r : w.ranges)
                for (int id = r.first; id <= r.last; ++id) {
                    controls.push_back(wnd.FindChild(window->handle, id));
                    const int slot = r.slot + (id - r.first);
                    if (slot % 2 == 0)
                        proc->ownItems.SetFromRecord(
                            BenchItemRecord(uint64_t(slot) + 1, 1001 + slot % 6, uint16_t(slot), 1 + slot % 9));
                    slots.push_back(slot);
                }
        }
    }
    // The reference: every control's picture and count text written directly from its item.
    void DirectWrites() {
        char text[16];
        for (size_t i = 0; i < controls.size(); ++i) {
            const CItem* item = proc->ownItems.GetAt(slots[i]);
            const ItemDefine* record = item ? item->define : nullptr;
            controls[i]->SetIcon(record ? int(record->icon) : 0, record);
            std::snprintf(text, sizeof text, "%d", item ? item->header.count : 0);
            if (auto* s = dynamic_cast<CWndStatic*>(controls[i])) s->SetText(item ? text : "");
        }
    }
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    std::vector<CWndBase*> controls;
    std::vector<int> slots;
};

ItemsBench& B() {
    static ItemsBench b;
    return b;
}

void BM_UpdateItemUIOverDirectWritesPaired(benchmark::State& state) {
    ItemsBench& b = B();
    state.counters["controls"] = double(b.controls.size());
    Paired(
        state, [&] { GetStageWindowUi().UpdateItemUI(); }, [&] { b.DirectWrites(); }, "update_item_ui",
        "direct_writes");
}

}  // namespace

BENCHMARK(BM_UpdateItemUIOverDirectWritesPaired)->UseManualTime()->Unit(benchmark::kMicrosecond);
