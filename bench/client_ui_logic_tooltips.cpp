// The full tooltip of a set weapon (name, type, requirement, range with bonus, stats, sockets,
// the set with its bonus steps, the description and the worn weapon's comparison in the second
// tooltip) beside snprintf of as many lines of the same lengths kept as strings, timed in turn
// within every iteration and reported as `ratio` with `tooltip_us` (aim: under 50 us a tooltip).
// bench-link: client_ui_logic
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "client/app/procs/proc_manager.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/world/chars/player_object.h"
#include "client/world/items/item.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/render/render_state.h"

namespace {

// Binary mode keeps the bytes as given. A failed open is silent, and shows later as a missing text
// or window.
void WriteBenchText(const std::string& path, const std::string& text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// The texts the tooltip uses, in English.
const struct {
    // The id is the key under which the text is loaded into the string table. The texts are pasted
    // unescaped into a quoted XML attribute, so a new one may not hold a double quote, an
    // ampersand or a less-than sign; the greater-than sign in 1601 is allowed there.
    int id;
    const char* text;
} kBenchTexts[] = {
    {241, "Sword"},          {542, "Main hand"},   {593, "Level %d"},      {594, "Speed"},
    {520, "Attack"},         {521, "Defence"},     {522, "Magic attack"},  {524, "Hit"},
    {601, "%s %s%d (%d %s%d)"}, {602, "%s %s%d"},  {603, "%s %s%d"},       {587, "%s %s%d~%d (%d~%d %s%d)"},
    {518, "%s %s%d~%d"},     {699, "Sockets %d/%d"}, {1600, "%s (%d/%d)"}, {1601, "> %s"},
    {4301, "Set bonuses"},   {4302, "%d pieces:"}, {1081, "Now worn:"},    {1085, "Shift: compare"},
};

// Builds everything one tooltip needs, in order: texts, window definitions, renderer, window
// manager, Lua, stage proc, item records, items, and last the control with its tooltip opened.
// Item and control are borrowed pointers into proc's items and wnd's windows.
struct BenchStage {
    BenchStage() {
        CharSetSelect(kCharSetBig5);
        char dir[] = "/tmp/veyrunbenchXXXXXX";
        const std::string folder = mkdtemp(dir) ? dir : "/tmp";
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
        for (const auto& t : kBenchTexts) xml += "<string id=\"" + std::to_string(t.id) + "\" text=\"" + t.text + "\"/>\n";
        WriteBenchText(folder + "/msg.xml", xml + "</root>\n");
        CreateStringArena();
        LoadStringFile((folder + "/msg.xml").c_str(), 2);
        // Window 9300 has 9301 as its child, and 9301 names 9302 as its tooltip. Creating 9300 is
        // therefore enough to get the control that the tooltip hangs on.
        WriteBenchText(folder + "/tips.xml",
                       "<root><window id=\"9302\" class=\"10\" style=\"0\" range=\"0,0,10,10\" fcolor=\"1\" lines=\"1\" words=\"0\"/>"
                       "<window id=\"9300\" class=\"1\" style=\"1\" range=\"0,0,300,200\"><child>9301</child></window>"
                       "<window id=\"9301\" class=\"1\" style=\"1\" range=\"0,0,20,20\" tooltip=\"9302\"/></root>");
        StartRenderer();
        SetScreenSize(640, 480);
        wnd.Init();
        wnd.LoadWindowResource((folder + "/tips.xml").c_str(), false);
        InitWindowLua(&wnd);
        RegisterUiLogicLinks();
        manager.wndManager_ = &wnd;
        proc = std::make_unique<CStageProc>(&manager);
        proc->wndManager_ = &wnd;
        proc->spriteManager_ = &sprites;
        // The cast gives null when the object is not a player, and the stage is then left without
        // an own character. Level 30 lies above the level 20 of every record made below.
        if (auto* own = dynamic_cast<CPlayerObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0))) {
            sprites.mainPlayer = own->handle;
            proc->ownCharacter = own;
            own->level = 30;
        }
        proc->ownItems.Reset(743);
        // The records come before the items because the items carry only the ids 1 to 3, which
        // refer to these records.
        MakeRecords();
        PutItem(20, 1, 1);  // the set weapon in the bag
        PutItem(3, 2, 2);   // the worn weapon
        PutItem(1, 3, 3);   // a worn member of the set
        item = proc->ownItems.GetAt(20);
        // Each word packs one number from bit 26 upwards and another in the low bits: 8 and 5 give
        // 0x20000005, and 11 and 3 on the next line give 0x2C000003. The shift binds tighter than
        // the or, so no brackets are needed.
        item->header.attrWords[0] = 8u << 26 | 5;
        item->header.attrWords[1] = 11u << 26 | 3;
        item->header.gemCount = 2;
        // Id 4 is the "Ruby" record; with a gem count of 2, only the first gem entry is filled in
        // here.
        item->header.gems[0] = 4;
        // If the window cannot be created, control stays null; the benchmark tests for that before
        // it measures.
        if (CWndBase* window = wnd.CreateWnd(9300, 0, 0, nullptr, 0)) control = wnd.FindChild(window->handle, 9301);
        if (control) control->OpenTooltip();
    }
    void MakeRecords() {
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        const char* const names[] = {"Storm blade", "Old sabre", "Storm helm", "Ruby", "Storm might"};
        // Index i becomes item id i + 1, so "Storm blade" is 1, "Old sabre" 2, "Storm helm" 3,
        // "Ruby" 4 and "Storm might" 5. Ids used elsewhere in this struct follow this shift.
        for (int i = 0; i < 5; ++i) {
            auto* r = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
            // Blade and sabre share type 9, which gives the comparison two weapons of one type;
            // the helm gets 2, and the last two records 30.
            r->type = i < 2 ? 9 : i == 2 ? 2 : 30;
            r->name = names[i];
            r->flag = i < 2 ? 0x4 : 0;
            r->quality_color = 4;
            r->level = 20;
            r->attack = 34, r->attack_range = 46, r->attack_speed = 130, r->magic_attack = 12, r->hit = 9;
            // Only the blade and the helm point to set 1, matching the set's mainhand and head
            // entries below.
            r->set_id = i == 0 || i == 2 ? 1 : 0;
            r->description = i == 0 ? "A blade that hums before a storm, forged for the guard of the northern pass." : "";
            if (i == 4) r->defend = 20;
            kItemTable.store->Place(i + 1, r);
        }
        kItemsetTable.store->Allocate(static_cast<size_t>(kItemsetTable.max));
        auto* set = static_cast<ItemsetDefine*>(kItemsetTable.store->NewRecord());
        set->name = "Storm";
        // These fields hold item ids: 3 is the helm, 1 the blade, and body borrows record 4. Both
        // bonus steps, two and four, name record 5, the one record given a defend value.
        set->head = 3, set->mainhand = 1, set->body = 4, set->two = 5, set->four = 5;
        kItemsetTable.store->Place(1, set);
    }
    // Fills an 85-byte item record by offset: serial at 0 to 7, id at 8 to 11, slot at 37 and 38,
    // the rest zero except byte 39. Copying with memcpy avoids an unaligned write, since 37 is
    // odd. The bytes are in the machine's own order.
    void PutItem(int slot, uint64_t serial, int32_t id) {
        uint8_t r[85] = {};
        std::memcpy(&r[0], &serial, 8);
        std::memcpy(&r[8], &id, 4);
        const uint16_t s = uint16_t(slot);
        std::memcpy(&r[37], &s, 2);
        r[39] = 1;
        proc->ownItems.SetFromRecord(std::span<const uint8_t>(r, sizeof r));
    }
    CWndManagerEx wnd;
    CProcManager manager;
    CSpriteManager sprites;
    // Declared after wnd, manager and sprites so that it is destroyed before them; it holds
    // pointers to all three.
    std::unique_ptr<CStageProc> proc;
    CItem* item = nullptr;
    CWndBase* control = nullptr;
};

long long benchSink = 0;

void BM_SetWeaponTooltipBesideSnprintfPaired(benchmark::State& state) {
    // Static, so repeated calls by the library reuse one stage and its loading stays out of the
    // timing.
    static BenchStage stage;
    // SkipWithError only marks the run as failed, so the return is needed to keep the null
    // pointers from being used.
    if (!stage.control || !stage.item) {
        state.SkipWithError("no tooltip window");
        return;
    }
    // The lines' lengths, from one build: the reference writes as many lines of those lengths.
    BuildItemTooltip(stage.control, nullptr, stage.item, false, false, false);
    std::vector<int> lengths;
    // Index 0 and index 1 are the control's two tooltips. One that does not exist adds no lines,
    // because the cast of a null pointer is null.
    for (int index : {0, 1})
        if (auto* tip = dynamic_cast<CWndTooltip*>(stage.wnd.GetWnd(stage.control->tooltipHandles[index])))
            for (const MultiStaticLine& line : tip->lines) lengths.push_back(int(line.text.size()));
    state.counters["lines"] = double(lengths.size());
    // The "%.*s" below prints the first `length` characters of this pattern, so a 13-byte line is
    // matched by 13 x's. Lengths up to 256 are reproduced exactly.
    const std::string pattern(256, 'x');
    std::vector<std::string> kept;
    Paired(
        state, [&] { benchSink += BuildItemTooltip(stage.control, nullptr, stage.item, false, false, false); },
        [&] {
            // clear keeps the vector's capacity, so after the first round the reference pays for
            // the strings but not for growing the vector.
            kept.clear();
            char out[512];
            for (int length : lengths) {
                benchSink += std::snprintf(out, sizeof out, "%.*s", length, pattern.c_str());
                kept.emplace_back(out);
            }
        },
        "tooltip", "snprintf");
    benchmark::DoNotOptimize(benchSink);
}

}  // namespace

BENCHMARK(BM_SetWeaponTooltipBesideSnprintfPaired)->UseManualTime()->Unit(benchmark::kMicrosecond);
