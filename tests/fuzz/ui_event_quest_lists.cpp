// Fuzz target: random daily events (numbers, totals, states, times, day kinds) stored, rebuilt,
// updated and set; random jump-map and class tables shown by class; random quest rows with
// tracking changes and deletions; random activity, link, offer and roulette rows; all drawn and
// hovered for a few frames with the windows' globals set or not and windows destroyed between
// frames.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_table_folder.h"
#include "tests/fuzz/fuzz_ui_input.h"

namespace {

// The ids here have to match the ones in tops and in the find calls below: where they differ, find
// gives null and the step silently does nothing. 16251 hangs under page 16250, which itself hangs
// under 16200, so it sits two levels below a top window.
const char kEvWindows[] =
    "<root><icon id='669' dir='x'/><icon id='445' dir='x'/><icon id='700' dir='x'/><icon id='16300' dir='x'/>"
    "<color id='1' normal='255,255,255,255' focus='0,0,255,128' down='9,9,9,255'/>"
    "<window id='16800' class='0x20E' style='0x1000001' range='0,0,200,100' cols='1' rows='4' fcolor='1'/>"
    "<window id='28350' class='1' style='1' range='0,0,300,120'>"
    "<child>28351</child><child>28357</child><child>28360</child><child>28361</child></window>"
    "<window id='28351' class='0x40E' style='0x1000001' range='0,0,200,60' cols='1' rows='3' fcolor='1' bcolor='1'/>"
    "<window id='28357' class='2' style='1' range='0,70,100,14'/>"
    "<window id='28360' class='5' style='1' range='210,0,40,14'/><window id='28361' class='5' style='1' range='210,20,40,14'/>"
    "<window id='28300' class='1' style='1' range='0,0,320,80'><child>28310</child><child>28192</child></window>"
    "<window id='28310' class='0xC009' style='0x1000001' range='0,0,300,80' cols='1' rows='2'/>"
    "<window id='28192' class='5' style='0' range='0,0,40,14'/>"
    "<window id='16200' class='1' style='1' range='0,0,320,240'><child>16201</child><child>16202</child><child>16250</child></window>"
    "<window id='16201' class='0x60009' style='0x1000001' range='0,0,200,120' cols='1' rows='2'/>"
    "<window id='16202' class='1' style='1' range='200,0,100,120'><child>16190</child></window>"
    "<window id='16190' class='2' style='1' range='0,0,60,20'/>"
    "<window id='16250' class='1' style='1' range='0,120,300,100'><child>16251</child><child>16253</child><child>16254</child></window>"
    "<window id='16251' class='0x90009' style='0x1000001' range='0,0,280,80' cols='1' rows='2'/>"
    "<window id='16253' class='5' style='0' range='0,90,40,14'/><window id='16254' class='5' style='0' range='50,90,40,14'/>"
    "<window id='16400' class='0xF0009' style='0x1000001' range='0,0,300,100' cols='1' rows='2'/>"
    "<window id='16410' class='0x50009' style='0x1000001' range='0,100,300,100' cols='1' rows='2' bcolor='1'/></root>";

// Serves the one resource name used below and refuses others. The null test must come first,
// because building a std::string from a null pointer is undefined.
bool EvLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "ev.xml") return false;
    out = kEvWindows;
    return true;
}

// One object answers for four service interfaces. Most answers take their bytes from the same
// stream as the steps, so a control that asks once more or once less shifts the meaning of
// everything after it; the same input still gives the same run. The in pointer must be set before
// the object is registered.
struct EvFuzzServices : UiGameServices, UiEventServices, UiBagServices, UiProgressionServices {
    FuzzBytes* in = nullptr;
    // True for three byte values out of four. The caller's record is not written, so it keeps what
    // the caller put there.
    bool OwnCharacter(UiOwnCharacter*) override { return in->U8() % 4 != 0; }
    bool HasQuest(int) override { return in->U8() & 1; }
    // The cast to int16_t gives counts from -32768 to 32767, so negative holdings are covered too.
    int CountBagItem(int) override { return static_cast<int16_t>(in->U16()); }
    // The three results are -1, 0 and 1; the cast to int comes before the subtraction.
    int ModuleRewardState(int, int) override { return static_cast<int>(in->U8() % 3) - 1; }
    // The text is a literal, so the pointer stays valid however long the caller keeps it; the
    // other answer is null.
    const char* OfferRemainingText(int) override { return in->U8() & 1 ? "1h" : nullptr; }
};

// Builds one document that holds rows of three tables. That works because the system file names
// ev_t.xml for jumpmap, jumpmapclass and activityurl alike.
std::string EvTables(FuzzBytes& in) {
    std::string xml = "<root>";
    // Up to 7 rows take ids from 1 to 12, so an id can occur twice. Stage ids run from 0 to 3
    // while ev_stage.xml has only 1 and 2, so some rows name a stage that does not exist.
    for (int n = in.U8() % 8; n > 0; --n) {
        xml += "<jumpmap id='" + std::to_string(1 + in.U8() % 12) + "' stageid='" + std::to_string(in.U8() % 4) + "'";
        // Each of class1 to class5 is left out for about half the bytes, which is a different case
        // from being present with the value 0.
        for (int k = 1; k <= 5; ++k)
            if (in.U8() & 1) xml += " class" + std::to_string(k) + "='" + std::to_string(in.U8() % 5) + "'";
        xml += "/>";
    }
    // Ids go up to 6 while the rows above carry only class1 to class5, so a class can exist that
    // no jumpmap row mentions.
    for (int n = in.U8() % 4; n > 0; --n) xml += "<jumpmapclass id='" + std::to_string(1 + in.U8() % 6) + "'/>";
    // Ids 1 to 22 fit the rows of step 7, which ask for -1 to 22. Icon 700 is one that kEvWindows
    // defines.
    for (int n = in.U8() % 4; n > 0; --n)
        xml += "<activityurl id='" + std::to_string(1 + in.U8() % 22) + "' icon='700' url='https://x.example/'/>";
    return xml + "</root>";
}

// Fills a record in two passes: first every listed field gets a wide value, then two fields are
// drawn again from a narrow range.
DailyEventRecord EvRecord(FuzzBytes& in) {
    DailyEventRecord e;
    // Pointers to the fields let one loop fill them all. A new field of the record stays at its
    // default in every run until it is added to this list.
    int32_t* fields[] = {&e.dayKind, &e.start1Hour, &e.start1Minute, &e.end1Hour, &e.end1Minute, &e.start2Hour,
                         &e.start2Minute, &e.end2Hour, &e.end2Minute, &e.levelMax, &e.levelMin, &e.stageId,
                         &e.nameId, &e.helpId, &e.number, &e.targetMapId, &e.total, &e.buttonState};
    // One bit picks the size: either a small value from -128 to 127, which often lands near real
    // hours, minutes and levels, or a full 32-bit pattern.
    for (int32_t* f : fields) *f = in.U8() & 1 ? static_cast<int8_t>(in.U8()) : static_cast<int32_t>(in.U16() | in.U16() << 16);
    // Replaces the wide value from the loop with -1 to 10. In so small a range the same number
    // comes up again, so updates and repeats can hit an event that is already stored.
    e.number = static_cast<int>(in.U8() % 12) - 1;
    // Narrowed to 0 to 3 for the same reason: a wide random value would seldom be one of the small
    // states.
    e.buttonState = in.U8() % 4;
    return e;
}

}  // namespace

// One run writes and loads the tables, builds the windows, carries out up to 64 steps and takes
// everything down again. Nothing but the one-time set-up may survive a run, or an input would no
// longer replay on its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initialiser of a local static runs once per process, so the renderer and the fixed table
    // files serve all runs. Only ev_t.xml is written anew for each input.
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        // The folder is made before the scope is opened, and the bare file names below are written
        // while the scope lives.
        MakeFuzzTableFolder("/tmp/fuzz_event_XXXXXX");
        TableFolderScope here;
        // Maps each table to its file. Three tables share ev_t.xml, so the one file that EvTables
        // builds feeds them all.
        FuzzWriteTable("ev_sys.xml", "<root><string sheet='ev_sheet.xml'><load>ev_msg.xml</load></string>"
                                     "<item load='ev_items.xml'/><stage load='ev_stage.xml'/><jumpmap load='ev_t.xml'/>"
                                     "<jumpmapclass load='ev_t.xml'/><activityurl load='ev_t.xml'/></root>");
        // The texts carry printf conversions on purpose. With %n, printf stores through a pointer
        // argument, so a control that used such a text with unfitting arguments would show up at
        // once.
        FuzzWriteTable("ev_msg.xml", "<root><string id='3014' text='%s%n'/><string id='3192' text='%d %s'/></root>");
        // &#10; is the XML form of a line feed, so text1 of the first entry spans two lines.
        FuzzWriteTable("ev_sheet.xml", "<root><sheetstring id='1320000001' text1='Two&#10;Lines'/>"
                                       "<sheetstring id='1160000001' text1='A' text2='B'/></root>");
        FuzzWriteTable("ev_items.xml", "<root><item id='1' type='1' icon='500' quality_color='4'/></root>");
        // Only stages 1 and 2 exist; the stageid values 0 and 3 from EvTables find nothing here.
        FuzzWriteTable("ev_stage.xml", "<root><stage id='1' map='a'/><stage id='2' map='b'/></root>");
        return true;
    }();
    (void)started;
    // Longer inputs are dropped to keep runs short. This comes before any set-up of the run, so
    // there is nothing to undo.
    if (size > 4096) return 0;
    FuzzBytes in{data, size};
    {
        // The inner block ends the scope as soon as the file is written. The file must be complete
        // before LoadFuzzTables, since that call reads it through ev_sys.xml.
        TableFolderScope here;
        FuzzWriteTable("ev_t.xml", EvTables(in));
    }
    // A failed load may have filled part of the tables, so both sets are freed before leaving;
    // otherwise the next run would start on top of them.
    if (!LoadFuzzTables("ev_sys.xml")) {
        FreeXmlDefine();
        FreeStringTables();
        return 0;
    }
    // Declared outside the block of the manager, so the input object outlives every window that
    // may ask it for the mouse.
    FuzzUiInput input;
    UiInput* previous = SetUiInput(&input);
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&EvLoader);
        m.Init();
        InitWindowLua(&m);
        // Declared after the manager and before the registrations. Locals go in reverse order, so
        // the registrations end first, then the services, then the manager.
        EvFuzzServices services;
        services.in = &in;
        std::unique_ptr<UiServiceRegistration<UiEventServices>> r1;
        std::unique_ptr<UiServiceRegistration<UiBagServices>> r2;
        std::unique_ptr<UiServiceRegistration<UiProgressionServices>> r3;
        // The choice is kept because the end of the run needs it again, to clear the game services
        // only if they were set.
        const bool registered = in.U8() & 1;
        if (registered) {
            SetUiGameServices(&services);
            r1 = std::make_unique<UiServiceRegistration<UiEventServices>>(&services);
            r2 = std::make_unique<UiServiceRegistration<UiBagServices>>(&services);
            r3 = std::make_unique<UiServiceRegistration<UiProgressionServices>>(&services);
        }
        if (m.LoadWindowResource("ev.xml", false)) {
            // The position in this array is the first argument of find and the index into handles:
            // 2 stands for 28300, for example.
            const int tops[] = {16800, 28350, 28300, 16200, 16400, 16410};
            // Zeroed at the start, so a window that could not be created leaves 0 in its place.
            WndHandle handles[6] = {};
            for (int i = 0; i < 6; ++i)
                if (CWndBase* w = m.CreateWnd(tops[i], 0, 0, nullptr, 0)) handles[i] = w->handle;
            // Each global holds the real handle or 0, so controls that look up a window through
            // Lua meet both the set and the unset case. The indexes 1, 2 and 3 mean 28350, 28300
            // and 16200.
            const std::string globals = "WND_JUMPMAP_MAIN = " + std::to_string(in.U8() & 1 ? handles[1] : 0) +
                                        " WND_DAILYEVENT = " + std::to_string(in.U8() & 1 ? handles[2] : 0) +
                                        " WND_ACTBOARD = " + std::to_string(in.U8() & 1 ? handles[3] : 0) +
                                        " WND_CURRENT_QUEST_PAGE_ID = " + std::to_string(in.U8() & 1 ? 16811 : 16815);
            // The string is one Lua chunk: Lua needs no separator between assignments beyond the
            // space.
            if (CLuaObj* lua = GetLuaObj()) lua->RunBuffer(globals.data(), globals.size(), "globals");
            // Looks the window up by handle every time instead of keeping pointers, since step 10
            // may have destroyed it. The order is the top window itself, then a child, then a
            // child of page 16250; that last stage is how find(3, 16251) succeeds. A null result
            // passes through dynamic_cast as null.
            const auto find = [&](int top, int id) -> CWndBase* {
                CWndBase* w = m.GetWnd(handles[top]);
                if (!w) return nullptr;
                if (w->definitionId == id) return w;
                if (CWndBase* c = m.FindChild(w->handle, id)) return c;
                CWndBase* page = m.FindChild(w->handle, 16250);
                return page ? m.FindChild(page->handle, id) : nullptr;
            };
            // Two limits end the loop: 64 steps, or the end of the input, so a short input does
            // not go on with made-up steps.
            for (int step = 0; step < 64 && !in.Empty(); ++step) {
                const uint8_t op = in.U8();
                // The remainder spreads all byte values over the cases: 23 gives 11, which is the
                // default and runs a frame. Cases 4 and 5 share one body, so event steps come up
                // twice as often.
                switch (op % 12) {
                    case 0:
                        if (auto* q = dynamic_cast<CWndQuestTree*>(find(0, 16800))) {
                            const int row = q->GetItemCount();
                            // The count was read before the add, so row is the index of the new
                            // item. The limit of 12 agrees with the selections and deletions of
                            // case 1, which go from 0 to 11.
                            if (row < 12 && q->AddItem(kListItemText, "Q", 0)) {
                                auto* rec = new QuestRowRecord{};
                                rec->header = in.U8() % 3 == 0;
                                rec->questId = in.U16();
                                rec->tracked = in.U8() & 1;
                                // The record comes from new and this code keeps no pointer to it,
                                // so from here on it belongs to the row.
                                q->SetItemData(row, rec);
                            }
                        }
                        break;
                    case 1:
                        if (auto* q = dynamic_cast<CWndQuestTree*>(find(0, 16800))) {
                            // The index can lie past the last row, and SetSelectedTracked then
                            // works with whatever selection resulted.
                            q->SetSel(in.U8() % 12, true, false);
                            q->SetSelectedTracked(in.U8() & 1);
                            if (in.U8() & 1) q->DeleteItem(in.U8() % 12);
                            q->trackedCount = std::min(q->trackedCount, 40);
                            (void)q->IsTrackFull();
                        }
                        break;
                    case 2:
                        if (auto* j = dynamic_cast<CWndJumpMapTree*>(find(1, 28351))) {
                            // Asks for classes -1 to 6, which covers values below the table, each
                            // id that EvTables can write, and classes without rows.
                            j->ShowClass(static_cast<int>(in.U8() % 8) - 1);
                            if (in.U8() & 1) j->ExpandItem(in.U8() % 4, in.U8() & 1);
                        }
                        break;
                    case 3:
                        if (auto* j = dynamic_cast<CWndJumpMapTree*>(find(1, 28351))) {
                            // x goes up to 255 and y up to 239 while the list is 200 by 60, so
                            // points outside are tested too. Adding 0 turns the byte into an int.
                            j->HitTest(in.U8() + 0, in.U8() % 240, 0, in.U8() & 1 ? 0x80000001u : 0u);
                            // Done rarely and between other steps, so the index is rebuilt while
                            // rows already stand in the list.
                            if (in.U8() % 8 == 0) j->BuildClassIndex();
                        }
                        break;
                    case 4:
                    case 5:
                        if (auto* d = dynamic_cast<CWndDailyEventList*>(find(2, 28310))) {
                            // Read before the inner switch, so all four branches use up the same
                            // bytes for the record, even the last one, which does not need it.
                            const DailyEventRecord e = EvRecord(in);
                            switch (in.U8() % 4) {
                                case 0:
                                    d->StoreEvent(e);
                                    // Rebuilds only when the stored events have reached the total
                                    // the record announces: with a total of 3 that is the call
                                    // after which events holds three entries.
                                    if (e.total == static_cast<int32_t>(d->events.size())) d->Rebuild();
                                    break;
                                case 1: d->UpdateRow(e); break;
                                case 2: d->SetEvent(e, in.U8() & 1); break;
                                default:
                                    // The two getters that follow take rows -1 to 4, so both an
                                    // index below the first row and one past the last can occur.
                                    d->HitTest(in.U8() + 0, in.U8() % 240, 0, 0);
                                    (void)d->GetRowMapId(static_cast<int>(in.U8() % 6) - 1);
                                    (void)d->GetRowHelpId(static_cast<int>(in.U8() % 6) - 1);
                                    break;
                            }
                        }
                        break;
                    case 6:
                        if (auto* a = dynamic_cast<CWndActivityBoardList*>(find(3, 16201))) {
                            const int row = a->GetItemCount();
                            if (row < 6 && a->AddItem(kListItemText, "", 0)) {
                                auto* rec = new ActivityBoardRow{};
                                // Icon 700 is defined in kEvWindows; the other choice is any
                                // signed 16-bit number, which mostly names no icon.
                                rec->kind = in.U8() % 8, rec->icon = in.U8() & 1 ? 700 : static_cast<int16_t>(in.U16());
                                const std::string end = in.Run(sizeof rec->endText);
                                // The copy relies on Run giving no more bytes than it was asked
                                // for, which is the size of the array.
                                std::memcpy(rec->endText, end.data(), end.size());  // may lack a terminator
                                a->SetItemData(row, rec);
                                a->SetSel(in.U8() % 6, in.U8() & 1, false);
                            }
                        }
                        break;
                    case 7:
                        // 16251 is not a direct child of 16200, so this lookup depends on the last
                        // stage of find.
                        if (auto* u = dynamic_cast<CWndActURLList*>(find(3, 16251))) {
                            const int row = u->GetItemCount();
                            if (row < 6 && u->AddItem(kListItemText, "", 0))
                                u->SetItemData(row, new ActURLRow{static_cast<int>(in.U8() % 24) - 1, static_cast<int>(in.U8() % 24) - 1});
                        }
                        break;
                    case 8:
                        if (auto* o = dynamic_cast<CWndTimeLimitBuyList*>(find(4, 16400))) {
                            const int row = o->GetItemCount();
                            // Offer numbers run from -1 to 2. The record is created only after
                            // AddItem has succeeded, so no record is left without a row.
                            if (row < 6 && o->AddItem(kListItemText, "", 0)) o->SetItemData(row, new OfferRow{static_cast<int>(in.U8() % 4) - 1});
                        } else if (auto* r = dynamic_cast<CWndRouletteLogList*>(find(5, 16410))) {
                            const int row = r->GetItemCount();
                            const auto i32 = [&] { return static_cast<int32_t>(in.U16() | in.U16() << 16); };
                            // Inside braces the values are evaluated from left to right, so the
                            // members take their bytes in the order they are written.
                            if (row < 6 && r->AddItem(kListItemText, "", 0))
                                r->SetItemData(row, new RouletteLogRow{i32(), static_cast<int>(in.U8() % 4) - 1, i32(),
                                                                       static_cast<int>(in.U8() % 4) - 1, i32()});
                        }
                        break;
                    case 9:
                        // Step 8 reaches the roulette list only once the offer list is gone, so
                        // this step fills it while both windows exist.
                        if (auto* r = dynamic_cast<CWndRouletteLogList*>(find(5, 16410))) {
                            const int row = r->GetItemCount();
                            const auto i32 = [&] { return static_cast<int32_t>(in.U16() | in.U16() << 16); };
                            if (row < 6 && r->AddItem(kListItemText, "", 0))
                                r->SetItemData(row, new RouletteLogRow{i32(), static_cast<int>(in.U8() % 4) - 1, i32(),
                                                                       static_cast<int>(in.U8() % 4) - 1, i32()});
                        }
                        break;
                    case 10:
                        // Only one byte value in eight destroys a window; otherwise the lists
                        // would seldom live long enough to collect rows.
                        if (in.U8() % 8 == 0) {
                            const WndHandle h = handles[in.U8() % 6];
                            // The handle may be 0 or already used up, hence the check. The entry
                            // in handles is not cleared: later steps see that the window is gone
                            // because GetWnd no longer finds it.
                            if (m.GetWnd(h)) m.DestroyWnd(h);
                        }
                        break;
                    default:
                        // The pointer covers 0 to 255 by 0 to 239, so it can rest on any of the
                        // windows or on none.
                        input.x = in.U8() + 0, input.y = in.U8() % 240;
                        input.pressed[0] = in.U8() & 1;
                        input.down[0] = input.pressed[0];
                        m.ProcessInput();
                        // Closes the script tick after the input has been handled and before
                        // drawing, the same order in each frame.
                        EndScriptTick();
                        m.DrawAll();
                        // Empties the draw list after each frame, so the commands of up to 64
                        // frames do not pile up.
                        ResetDrawList();
                        break;
                }
            }
            // Draws once more, so that changes made after the last frame step are drawn as well.
            m.DrawAll();
            ResetDrawList();
        }
        // The windows go while Lua, the services and the tables are all still there, because
        // closing a window may use them. Lua follows only after that.
        m.DestroyAllWindows();
        DestroyWindowLua();
        // The services object dies with this block, so the global pointer to it must be cleared
        // first.
        if (registered) SetUiGameServices(nullptr);
    }
    // Put back only after the manager is gone, so no window can ask an input object that is no
    // longer set.
    SetUiInput(previous);
    GetScriptRefs().Clear();
    FreeXmlDefine();
    FreeStringTables();
    return 0;
}
