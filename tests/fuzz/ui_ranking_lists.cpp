// Fuzz target: the record and ranking lists over random tables (achievements, crowns, prestige,
// collections and contributions with any values) and random row records of every list
// (ranking types, 64-bit main values, names filling their fields without a terminator, crown
// ids beyond the table, battle ids repeated, world-boss rows beyond the list), drawn with and
// without a colour set, hovered, checked, filled and cleared.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_table_folder.h"
#include "tests/fuzz/fuzz_ui_input.h"

namespace {

// A position in this table ties three things together: window 100 + i gets class kRkKinds[i],
// handles[i] keeps its handle, and RkAddRow picks the record type by the same number. Position 9,
// for example, is class 0xF09, window 109 and the HitParadeRow case. Moving an entry without
// moving its case would hang the wrong record type on a list.
const char* const kRkKinds[] = {"0x7009", "0x9009", "0xA009", "0xB009", "0x6009", "0x8009", "0x209",
                                "0x709",  "0xE09",  "0xF09",  "0xD009", "0xE009", "0xD0009", "0xE0009"};
// Must equal the number of entries in kRkKinds, since it bounds the loops that index the table and
// sizes the handle array.
constexpr int kRkLists = 14;

// RkLoader is passed as a bare function pointer and has no object to read from, so the window text
// reaches it through this global. It has to be filled before LoadWindowResource is called.
std::string g_rkXml;
bool RkLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "rk.xml") return false;
    out = g_rkXml;
    return true;
}

// Bytes after a short run keep their old value: zeros in the records RkAddRow makes with {}, the
// caller's own content in WorldBossRecord. A run of the full size leaves no room for a zero byte.
void RkFill(FuzzBytes& in, char* out, size_t size) {
    const std::string t = in.Run(size);
    std::memcpy(out, t.data(), std::min(t.size(), size));  // may fill the field without a terminator
}

// One object answers for both services and draws its answers from the same bytes as the step loop.
// A list that asks a question while drawing therefore moves the point where the next step reads,
// and adding or removing a draw changes what an existing input does. The pointer must be set
// before either registration is made.
struct RkFuzzServices : UiRecordServices, UiOwnCharacterServices {
    FuzzBytes* in = nullptr;
    bool CanUseMagic(int) override { return in->U8() & 1; }
    bool CanUseItemMagic(int) override { return in->U8() & 1; }
    bool IsMagicLearned(int) override { return in->U8() & 1; }
    bool AchievementFlag(int) override { return in->U8() & 1; }
    int AchievementNew(int) override { return in->U8() % 3; }
    int AchievementProgress(int) override { return in->U8(); }
    // Drawn anew at each call, 0 to 3, so two calls in a row may disagree. WorldBossRecord goes by
    // its own fixed limit and accepts indices 0 to 3 whatever count was given last.
    int WorldBossCount() override { return in->U8() % 4; }
    bool WorldBossRecord(int index, WorldBossInfoRecord* out) override {
        if (index < 0 || index >= 4) return false;
        RkFill(*in, out->name, sizeof out->name);
        RkFill(*in, out->text3, sizeof out->text3);
        out->alive = in->U8() & 1;
        return true;
    }
};

// Builds the one text that rk_sys.xml loads for all five tables. Ids come from small ranges, so
// they can repeat within a table, and up to five achievements share ids 1 to 12. The row records
// draw from slightly wider ranges, so some of their values match no entry.
std::string RkTables(FuzzBytes& in) {
    std::string xml = "<root>";
    for (int n = in.U8() % 6; n > 0; --n)
        xml += "<achievement id='" + std::to_string(1 + in.U8() % 12) + "' main_type='" + std::to_string(in.U8() % 3) +
               "' sub_type='" + std::to_string(in.U8() % 3) + "' visible='" + std::to_string(static_cast<int>(in.U8() % 4) - 1) +
               "' ach_disable='" + std::to_string(in.U8() % 2) + "' special_name='" +
               std::to_string(static_cast<int16_t>(in.U16())) + "' ach_points='" + std::to_string(static_cast<int16_t>(in.U16())) +
               "'/>";
    for (int n = in.U8() % 3; n > 0; --n)
        xml += "<crown id='" + std::to_string(1 + in.U8() % 4) + "' prestige='" + std::to_string(static_cast<int16_t>(in.U16())) +
               "' value='" + std::to_string(in.U8() % 8) + "'/>";
    for (int n = in.U8() % 3; n > 0; --n)
        xml += "<prestige id='" + std::to_string(1 + in.U8() % 4) + "' prestige_value='" +
               std::to_string(static_cast<int16_t>(in.U16())) + "'/>";
    for (int n = in.U8() % 3; n > 0; --n)
        xml += "<collection id='" + std::to_string(1 + in.U8() % 4) + "' level='" + std::to_string(static_cast<int16_t>(in.U16())) +
               "' cltn_value='" + std::to_string(static_cast<int16_t>(in.U16())) + "'/>";
    // This table gets exactly one entry. Its item is 0, 1 or 2, while rk_items.xml defines item 1
    // alone, so the other two values name no item.
    xml += "<gcontrib id='1' item='" + std::to_string(in.U8() % 3) + "' fame='" +
           std::to_string(static_cast<int32_t>(in.U16() | in.U16() << 16)) + "'/>";
    return xml + "</root>";
}

// Adds a row and gives it the record type that belongs to list number which. The cap of 14 rows
// matches the step loop, whose row numbers run from 0 to 13. A full list returns before any byte
// is read; a failed AddItem has already used up the flag and the text. SetItemData must get the
// type its list expects, because the record is passed without a check here.
void RkAddRow(FuzzBytes& in, CWndList* list, int which) {
    const int row = list->GetItemCount();
    if (row >= 14 || !list->AddItem(in.U8() & 1 ? static_cast<uint32_t>(kListItemText) : 0u, in.Text(20).c_str(), 0)) return;
    const auto i32 = [&] { return static_cast<int32_t>(in.U16() | in.U16() << 16); };
    switch (which) {
        // The third value runs from -1 to 12: the achievement ids RkTables can write, plus 0 and
        // -1, which it never writes.
        case 0: list->SetItemData(row, new AchRow{in.U8(), in.U8(), static_cast<int>(in.U8() % 14) - 1, in.U8()}); break;
        case 1: list->SetItemData(row, new AchCondRow{uint8_t(in.U8() & 1), static_cast<int>(in.U8() % 14) - 1}); break;
        case 2: {
            auto* k = new CltnScoreRow{};
            k->bracket = static_cast<int8_t>(in.U8());
            for (int j = 0; j < 5; ++j) k->first[j] = i32(), k->second[j] = static_cast<int8_t>(in.U8());
            k->layoutKind = in.U8() % 9;
            list->SetItemData(row, k);
            break;
        }
        case 3: list->SetItemData(row, new CltnRow{in.U8(), static_cast<int16_t>(in.U16()), static_cast<int>(in.U8() % 6) - 1}); break;
        case 4: list->SetItemData(row, new CrownRow{static_cast<int16_t>(in.U16()), in.U8(), in.U8(), in.U8()}); break;
        case 5: list->SetItemData(row, new PrestigeRow{0, static_cast<int>(in.U8() % 6) - 1, i32()}); break;
        case 7: list->SetItemData(row, new GuildMemberRow{static_cast<uint8_t>(in.U8() & 1)}); break;
        case 8: list->SetItemData(row, new ContribRow{static_cast<int>(in.U8() % 3), i32(), i32()}); break;
        case 9: {
            auto* h = new HitParadeRow{};
            h->rank = i32(), h->type = in.U8() % 45, h->valueA = i32(), h->valueB = i32();
            RkFill(in, h->name, sizeof h->name);
            // The cast to unsigned keeps a negative draw from filling the upper half with ones. A
            // draw of 1 with shift 39 gives 549755813888, with the last 16 bits then set at
            // random. The shift stays below 64, as the language requires, and high bits pushed
            // past the top are dropped.
            h->mainValue = uint64_t{static_cast<uint32_t>(i32())} << (in.U8() % 40) | in.U16();
            h->cls = static_cast<int8_t>(in.U8());
            list->SetItemData(row, h);
            break;
        }
        case 10: {
            // This list takes its records through SetBattle, so the plain row added above is
            // removed first. The first field is only 0 to 3, which makes repeats common.
            list->DeleteItem(row);
            GvGBattleRow b{static_cast<int>(in.U8() % 4), 1, 0, i32(), i32(), i32(), i32(), i32(), in.U8()};
            if (auto* battles = dynamic_cast<CWndGvGBattleList*>(list)) battles->SetBattle(b, i32());
            break;
        }
        case 11: {
            auto* g = new GvGRankRow{};
            g->rank = i32(), g->valueA = i32(), g->valueB = i32();
            RkFill(in, g->name, sizeof g->name);
            list->SetItemData(row, g);
            break;
        }
        case 13: {
            auto* w = new WBRankRow{};
            w->rank = i32();
            RkFill(in, w->name, sizeof w->name);
            RkFill(in, w->texts[1], sizeof w->texts[1]);
            RkFill(in, w->last, sizeof w->last);
            list->SetItemData(row, w);
            break;
        }
        default: break;  // the block list and the world-boss information carry no data
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs once per process and writes the tables that stay the same. Only
    // rk_t.xml is written again for each input.
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        MakeFuzzTableFolder("/tmp/fuzz_ranking_XXXXXX");
        TableFolderScope here;
        FuzzWriteTable("rk_sys.xml", "<root><string sheet='rk_sheet.xml'><load>rk_msg.xml</load></string>"
                                     "<item load='rk_items.xml'/><achievement load='rk_t.xml'/><crown load='rk_t.xml'/>"
                                     "<prestige load='rk_t.xml'/><collection load='rk_t.xml'/>"
                                     "<gcontrib load='rk_t.xml'/></root>");
        // These texts mix %d, %s, %% and %n with different numbers of arguments. Their ids are the
        // link to the code that formats them, so a changed id takes that text out of the run.
        FuzzWriteTable("rk_msg.xml", "<root><string id='2874' text='%d%%'/><string id='2977' text='%s %d'/>"
                                     "<string id='1758' text='%d %n'/><string id='1759' text='%s x%d'/>"
                                     "<string id='1760' text='%d/%d'/><string id='2018' text='-'/>"
                                     "<string id='2925' text='Reached and reached and reached and reached'/></root>");
        FuzzWriteTable("rk_sheet.xml", "<root><sheetstring id='1010000001' text3='A'/>"
                                       "<sheetstring id='1090000001' text1='Crown' text2='x'/></root>");
        FuzzWriteTable("rk_items.xml", "<root><item id='1' type='1' icon='500'/></root>");
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    FuzzBytes in{data, size};
    {
        // The table bytes are taken from the front of the input, before any window choice, and the
        // file has to be complete before LoadFuzzTables reads it.
        TableFolderScope here;
        FuzzWriteTable("rk_t.xml", RkTables(in));
    }
    // The same process goes on to the next input, so a failed load also frees whatever was read up
    // to that point.
    if (!LoadFuzzTables("rk_sys.xml")) {
        FreeXmlDefine();
        FreeStringTables();
        return 0;
    }
    std::string xml = "<root><icon id='14600' dir='x'/><icon id='2321' dir='x'/>"
                      "<color id='1' normal='255,255,255,255' focus='0,0,255,128' down='9,9,9,255'/>";
    // Drawn once, so either all the lists name colour 1 or none does. Height, rows and the extra
    // style bit are drawn for each list; a height of 0 with up to 12 rows is possible.
    const bool colours = in.U8() & 1;
    for (int i = 0; i < kRkLists; ++i)
        xml += "<window id='" + std::to_string(100 + i) + "' class='" + kRkKinds[i] + "' style='" +
               std::to_string(0x1000001u | (in.U8() & 1 ? 0x2000000u : 0u)) + "' range='0,0,320," +
               std::to_string(in.U8() % 240) + "' cols='1' rows='" + std::to_string(1 + in.U8() % 12) + "'" +
               (colours ? " fcolor='1' bcolor='1'" : "") + "/>";
    g_rkXml = xml + "</root>";
    FuzzUiInput input;
    // The input object lives on this stack frame, so the previous one must be put back before
    // returning. That happens after the inner block, when the manager is already gone.
    UiInput* previous = SetUiInput(&input);
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&RkLoader);
        m.Init();
        RkFuzzServices services;
        services.in = &in;
        // Each service is registered or left out on its own draw, so the lists also run with one
        // or both missing. Being declared after the manager, the registrations end before it does.
        std::unique_ptr<UiServiceRegistration<UiRecordServices>> registration;
        if (in.U8() & 1) registration = std::make_unique<UiServiceRegistration<UiRecordServices>>(&services);
        std::unique_ptr<UiServiceRegistration<UiOwnCharacterServices>> own;
        if (in.U8() & 1) own = std::make_unique<UiServiceRegistration<UiOwnCharacterServices>>(&services);
        if (m.LoadWindowResource("rk.xml", false)) {
            WndHandle handles[kRkLists] = {};
            for (int i = 0; i < kRkLists; ++i)
                if (CWndBase* w = m.CreateWnd(100 + i, 0, 0, nullptr, 0)) handles[i] = w->handle;
            for (int step = 0; step < 64 && !in.Empty(); ++step) {
                const uint8_t op = in.U8();
                const int which = in.U8() % kRkLists;
                // The window is looked up by handle at each step instead of keeping a pointer. A
                // window that could not be created has handle 0 and its steps are skipped.
                auto* list = dynamic_cast<CWndList*>(m.GetWnd(handles[which]));
                if (!list) continue;
                // Three of the eight values add a row and two run a frame, so lists tend to fill
                // up between draws.
                switch (op % 8) {
                    case 0:
                    case 1:
                    case 2: RkAddRow(in, list, which); break;
                    case 3:
                        if (ListItem* item = list->GetItem(in.U8() % 14)) list->SetItemState(item, in.U8() % 4);
                        break;
                    // The row may lie past the end of the list, as 0 to 13 is drawn whatever the
                    // list holds.
                    case 4: list->SetSel(in.U8() % 14, in.U8() & 1, false); break;
                    case 5:
                        // Both arguments run from -1 to 2, against types 0 to 2 in the table.
                        // Lists without a special fill are cleared in one case of four. The
                        // selected row's data is read straight afterwards, when the rows may just
                        // have changed.
                        if (auto* ach = dynamic_cast<CWndAchList*>(list))
                            ach->Fill(static_cast<int>(in.U8() % 4) - 1, static_cast<int>(in.U8() % 4) - 1);
                        else if (auto* book = dynamic_cast<CWndCltnList1*>(list))
                            book->SetPage(in.U8() % 9, in.U8());
                        else if (in.U8() % 4 == 0)
                            list->Clear();
                        (void)GetSelItemData(*list);
                        break;
                    default:
                        list->backgroundLast = in.U8() & 1;
                        input.x = in.U8() + 0, input.y = in.U8() % 240;
                        m.ProcessInput();
                        EndScriptTick();
                        m.DrawAll();
                        ResetDrawList();
                        break;
                }
            }
            // Draws the state the last step left, so an input without a single frame step still
            // draws once.
            m.DrawAll();
            ResetDrawList();
        }
        // Windows are destroyed while the services are still registered and the tables still
        // loaded; the tables are freed only after the block has closed.
        m.DestroyAllWindows();
    }
    SetUiInput(previous);
    GetScriptRefs().Clear();
    FreeXmlDefine();
    FreeStringTables();
    return 0;
}
