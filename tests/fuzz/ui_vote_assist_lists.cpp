// Fuzz target: the image, check and vote-draw lists and the pet, skill, assist and pet-equipment
// lists over random records (vote rows with any items, counts and check bytes; skill experience
// and maxima including 0 and values above the maximum; assist kinds and flags; quantities of -1,
// 0 and above the counts; slot effects of any id), random SetEntry kinds, ids, flags and indexes,
// refreshes, navigation codes, quest-row toggles and hovering, with and without the services.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "client/data/tables/pet_inlay.h"
#include "client/ui/game_controls/check_vote_lists.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/game_controls/quest_row.h"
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

// The position in this array is the list's number throughout: window 100 + i gets class i, and
// VaAddRow picks the record type by the same number. Reordering it means changing the cases there,
// as well as the special treatment of 8 and the id 102.
const char* const kVaKinds[] = {"0x809",   "0x3009",  "0x300009", "0x400009", "0xB09",  "0x309",
                                "0x509",   "0x1009",  "0x10009",  "0x20009",  "0x30009", "0x20E"};
// Has to equal the number of kinds, as it bounds both the loops and the handle array.
constexpr int kVaLists = 12;

// Global because the loader is a plain function without a context argument. It is rebuilt for each
// input and has to be complete before LoadWindowResource runs.
std::string g_vaXml;
bool VaLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "va.xml") return false;
    out = g_vaXml;
    return true;
}

// The answers come from the same byte stream as the steps, so a query made while drawing shifts
// what later steps read. A run still repeats exactly for the same input. The pointer must be set
// before the object is registered.
struct VaFuzzServices : UiGameServices, UiBagServices, UiOwnCharacterServices, UiVoteDrawServices {
    FuzzBytes* in = nullptr;
    // Says yes for three byte values in four and leaves the output struct as the caller prepared
    // it.
    bool OwnCharacter(UiOwnCharacter*) override { return in->U8() % 4 != 0; }
    int CountBagItem(int) override { return static_cast<int32_t>(in->U16() | in->U16() << 16); }
    bool CanUseMagic(int) override { return in->U8() & 1; }
    bool CanUseItemMagic(int) override { return in->U8() & 1; }
    void ShowItemTooltip(WndHandle, int, int, int) override {}
};

// Adds a text row and gives it the record that belongs to the list's number. The records are
// allocated here and not freed here; they are handed to the list.
void VaAddRow(FuzzBytes& in, CWndList* list, int which) {
    const int row = list->GetItemCount();
    // The count taken before the insertion is the index of the new row. The limit of ten is tested
    // first, so a full list uses up no bytes.
    if (row >= 10 || !list->AddItem(kListItemText, in.Text(12).c_str(), in.U8() & 1 ? 500 : 0)) return;
    const auto i32 = [&] { return static_cast<int32_t>(in.U16() | in.U16() << 16); };
    switch (which) {
        case 1: list->SetItemData(row, new CheckListRow{i32(), {in.U8() % 3, 0, static_cast<int8_t>(in.U8())}}); break;
        case 2: {
            auto* r = new VtDrawRow{};
            // Item ids run from -1 to 3 and the table knows 1 to 3, so unknown items appear among
            // known ones in a single row.
            for (auto& it : r->items) it = {static_cast<int>(in.U8() % 5) - 1, i32()};
            r->checked = in.U8() & 1;
            list->SetItemData(row, r);
            break;
        }
        case 3: list->SetItemData(row, new VtDrawCRow{static_cast<int>(in.U8() % 5) - 1, i32(), i32()}); break;
        case 4: list->SetItemData(row, new PetListRow{i32(), i32()}); break;
        case 5: {
            // About a quarter of the rows get a maximum of 0, the divisor case for a progress
            // share. The experience is drawn separately and can exceed the maximum.
            const uint32_t max = in.U8() % 4 == 0 ? 0u : static_cast<uint32_t>(i32());
            list->SetItemData(row, new SkillListRow{i32(), i32(), static_cast<uint32_t>(i32()), max});
            break;
        }
        case 8:
        // The remainder keeps its sign, so it spans -2999 to 2999, and with the -1 to 2 in front
        // the second field spans -3000 to 3001. For example, a draw of -7000 leaves -1000 before
        // the small part is added.
        case 9: list->SetItemData(row, new SaleRow{static_cast<int>(in.U8() % 5) - 1, static_cast<int>(in.U8() % 4) - 1 + i32() % 3000, i32(), i32()}); break;
        case 10: list->SetItemData(row, new EPAchieveRow{static_cast<int>(in.U8() % 5) - 1, in.U8()}); break;
        case 11: {
            auto* q = new QuestRowRecord{};
            // Header and child are chosen independently, so there are headers without children and
            // ordinary rows with one.
            q->header = in.U8() % 3 == 0;
            q->questId = in.U16();
            list->SetItemData(row, q);
            if (in.U8() & 1) list->AddChildItem(row, kListItemText, "child", 0);
            break;
        }
        default: break;  // the image list, the second skill list and the assist list carry none here
    }
}

}  // namespace

// Setup only writes the table files; each input loads them afresh and frees them at the end. The
// pet inlay settings are the exception, loaded once and kept for the life of the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        // The folder has to exist before the scope object on the next line can enter it.
        MakeFuzzTableFolder("/tmp/fuzz_vote_XXXXXX");
        TableFolderScope here;
        FuzzWriteTable("va_sys.xml", "<root><string sheet='va_sheet.xml'><load>va_msg.xml</load></string>"
                                     "<item load='va_items.xml'/><magic load='va_magic.xml'/></root>");
        // The texts mix conversions of different kinds and order, and 1951 is far longer than a
        // narrow column can show.
        FuzzWriteTable("va_msg.xml", "<root><string id='959' text='%s %n'/><string id='3429' text='Qty'/>"
                                     "<string id='3415' text='%s+%d'/><string id='3416' text='%d %s'/>"
                                     "<string id='1951' text='A very long label that goes on and on and on and on and on and on'/>"
                                     "</root>");
        FuzzWriteTable("va_sheet.xml", "<root><sheetstring id='1140000001' text2='Gold'/></root>");
        // Two of item 1 exceed a 32-bit signed weight total and item 2 weighs -5. Icon 7 is not
        // among the icons the layout declares.
        FuzzWriteTable("va_items.xml", "<root><flag __name__='stack' __value__='0x10000000'/>"
                                       "<item id='1' type='1' icon='500' weight='2000000000'/>"
                                       "<item id='2' type='27' icon='7' stack='1' weight='-5'/><item id='3' type='2'/></root>");
        FuzzWriteTable("va_magic.xml", "<root><flag __name__='noassist' __value__='0x80'/><magic id='1' icon='500'/>"
                                       "<magic id='2' noassist='1'/></root>");
        std::filesystem::create_directories("setting");
        // Effect 2 is left out, so an id between two known ones finds nothing. Effect 1 holds the
        // largest int as a value, and effect 3 has neither a SlotOpenCount nor a second attribute.
        FuzzWriteTable("setting/pet_inlay.xml",
                       "<root><SlotEffect EffectID='1' SlotAttrib='3' SlotOpenCount='2' SlotEffectAttrib1='70'"
                       " SlotEffectValue1='5' SlotEffectAttrib2='8' SlotEffectValue2='2147483647'/>"
                       "<SlotEffect EffectID='3' SlotAttrib='10' SlotEffectAttrib1='100' SlotEffectValue1='1'/></root>");
        LoadPetInlaySettings();
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    FuzzBytes in{data, size};
    // A failed load may have filled some tables, so both kinds are released. No input source or
    // service has been set yet, so nothing else needs undoing.
    if (!LoadFuzzTables("va_sys.xml")) {
        FreeXmlDefine();
        FreeStringTables();
        return 0;
    }
    std::string xml = "<root><icon id='500' dir='x'/><icon id='1242' dir='x'/><icon id='330' dir='x'/>"
                      "<icon id='14211' dir='x'/><icon id='2383' dir='x'/>"
                      "<color id='1' normal='255,255,255,255' focus='0,0,255,128' down='9,9,9,255'/>"
                      "<window id='600' class='1' style='1' range='0,0,320,240'><child>13478</child><child>610</child></window>"
                      "<window id='13478' class='7' style='1' range='0,200,100,8'/>"
                      "<window id='610' class='5' style='0x100000' range='300,0,12,12'/>";
    const bool colours = in.U8() & 1;
    // List 8 is sometimes given id 13411 in place of 108. The style is printed in decimal: with
    // both optional bits it is 0x3020001, written as 50462721. A height of 0 is possible, while
    // columns and rows start at 1.
    for (int i = 0; i < kVaLists; ++i)
        xml += "<window id='" + std::to_string(i == 8 && (in.U8() & 1) ? 13411 : 100 + i) + "' class='" + kVaKinds[i] +
               "' style='" + std::to_string(0x1000001u | (in.U8() & 1 ? 0x2000000u : 0u) | (in.U8() & 1 ? 0x20000u : 0u)) +
               "' range='0,0,320," + std::to_string(in.U8() % 240) + "' cols='" + std::to_string(1 + in.U8() % 3) +
               "' rows='" + std::to_string(1 + in.U8() % 6) + "'" + (colours ? " fcolor='1' bcolor='1'" : "") + "/>";
    g_vaXml = xml + "</root>";
    FuzzUiInput input;
    UiInput* previous = SetUiInput(&input);
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&VaLoader);
        m.Init();
        InitWindowLua(&m);
        VaFuzzServices services;
        // Must come before the registration, because each query reads through this pointer.
        services.in = &in;
        const bool registered = in.U8() & 1;
        std::unique_ptr<UiServiceRegistration<UiBagServices>> r1;
        std::unique_ptr<UiServiceRegistration<UiOwnCharacterServices>> r2;
        std::unique_ptr<UiServiceRegistration<UiVoteDrawServices>> r3;
        if (registered) {
            // This one is a bare pointer that has to be reset by hand at the end; the other three
            // unregister when their unique_ptr is destroyed.
            SetUiGameServices(&services);
            r1 = std::make_unique<UiServiceRegistration<UiBagServices>>(&services);
            r2 = std::make_unique<UiServiceRegistration<UiOwnCharacterServices>>(&services);
            r3 = std::make_unique<UiServiceRegistration<UiVoteDrawServices>>(&services);
        }
        if (m.LoadWindowResource("va.xml", false)) {
            CWndBase* window = m.CreateWnd(600, 0, 0, nullptr, 0);
            WndHandle handles[kVaLists] = {};
            for (int i = 0; i < kVaLists; ++i) {
                // Each list hangs under window 600 or stands alone, so looking up the neighbouring
                // bar and button from a list can succeed or fail.
                CWndBase* w = m.CreateWnd(100 + i, window && (in.U8() & 1) ? window->handle : 0, 0, nullptr, 0);
                // When the layout used the other id for list 8, window 108 does not exist and the
                // creation is tried again with 13411. A list that still fails keeps handle 0 and
                // its steps are skipped.
                if (!w && i == 8) w = m.CreateWnd(13411, 0, 0, nullptr, 0);
                if (w) handles[i] = w->handle;
            }
            // Gives scripts the names they look up. 102 is the vote list, number 2, and 0 stands
            // for no list. The empty function lets a call to ProcessQuestTrack succeed without
            // effect.
            const std::string globals = "WND_VT_DRAW = " + std::to_string(window ? window->handle : 0) +
                                        " WND_VT_LIST = " + std::to_string(in.U8() & 1 ? 102 : 0) +
                                        " WND_VT_CHECK_START = 610 function ProcessQuestTrack() end";
            if (CLuaObj* lua = GetLuaObj()) lua->RunBuffer(globals.data(), globals.size(), "globals");
            for (int step = 0; step < 64 && !in.Empty(); ++step) {
                const uint8_t op = in.U8();
                const int which = in.U8() % kVaLists;
                // Looked up by handle in each step, so a list destroyed meanwhile is skipped and
                // no stale pointer is used.
                auto* list = dynamic_cast<CWndList*>(m.GetWnd(handles[which]));
                if (!list) continue;
                switch (op % 9) {
                    case 0:
                    // Two of the nine actions add rows, so lists tend to fill up before the others
                    // work on them.
                    case 1: VaAddRow(in, list, which); break;
                    case 2:
                        if (auto* assist = dynamic_cast<CWndAssistList*>(list)) {
                            assist->SetEntry(in.U8() % 4, static_cast<int>(in.U8() % 5) - 1, in.U16(),
                                             static_cast<int>(in.U8() % 14) - 2);
                            // The refresh is optional, so the list is also drawn and navigated
                            // with entries changed since the last one.
                            if (in.U8() & 1) assist->Refresh();
                        }
                        break;
                    case 3: list->Navigate(in.U8() % 12, in.U8() & 1, in.U8() & 1); break;
                    case 4:
                        list->SetSel(in.U8() % 10, in.U8() & 1, false);
                        // Gives -1 to 10 without regard to the row count, so the query after it
                        // also runs with a current row that may not exist.
                        list->SetCurrent(static_cast<int>(in.U8() % 12) - 1);
                        (void)GetSelItemUserData(*list);
                        break;
                    // Called on whichever list was picked, not just the quest tree, so it has to
                    // cope with other row records.
                    case 5: ToggleQuestRow(list); break;
                    case 6:
                        if (auto* vote = dynamic_cast<CWndVtDrawList*>(list)) vote->UpdateWeightColour();
                        list->HitTest(in.U8() + 0, in.U8() % 240, 0, in.U8() & 1 ? 0x80000001u : 0u);
                        break;
                    case 7:
                        // Clears only one time in four; otherwise rows would rarely build up.
                        if (in.U8() % 4 == 0) list->Clear();
                        break;
                    default:
                        list->backgroundLast = in.U8() & 1;
                        list->appdata = in.U8() & 1;
                        // Only the position is set and no button is pressed, so this exercises
                        // hovering. x stays within 0 to 255 and y within 0 to 239.
                        input.x = in.U8() + 0, input.y = in.U8() % 240;
                        m.ProcessInput();
                        EndScriptTick();
                        m.DrawAll();
                        ResetDrawList();
                        break;
                }
            }
            m.DrawAll();
            ResetDrawList();
        }
        // Runs while the services are still registered, so a window that queries them as it closes
        // gets an answer.
        m.DestroyAllWindows();
        DestroyWindowLua();
        // The services object dies at the end of this block, and the global pointer would
        // otherwise outlive it.
        if (registered) SetUiGameServices(nullptr);
    }
    SetUiInput(previous);
    GetScriptRefs().Clear();
    // The tables are released last, after the manager and its lists are gone, since those may
    // still refer to table entries.
    FreeXmlDefine();
    FreeStringTables();
    return 0;
}
