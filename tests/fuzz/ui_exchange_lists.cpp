// Fuzz target: the exchange lists over random exchange tables (materials repeated, missing or
// none; amounts, counts, limits and parameters including 0 and negative values), random bag
// slots and used counts, with random sequences of the stage's rows (SetRow with any number),
// quantity bar moves, numbers typed into the edit, presses and hovers, increases and decreases,
// material takes, checks of the choice, confirmation fills and frames; the stage's refill may
// refill the rows or destroy the window under the list.
// fuzz-link: client_ui
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_ui_input.h"
#include "tests/support/data_loaders.h"

namespace {

// The temporary stream closes at the end of the statement, so the file is complete on disk before
// a loader opens it. Binary mode keeps the text byte for byte.
void ExWrite(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// 27708 and 27709 hold the same child, 27710, so either can serve as the check window. The list
// 27701, its bar 27705 and its edit 27706 are siblings under 27700, not children of the list.
const char kExWindows[] =
    "<root><icon id='500' dir='x'/><color id='1' normal='255,255,255,255' down='80,0,0,255'/>"
    "<window id='27700' class='1' style='1' range='0,0,320,240'>"
    "<child>27701</child><child>27705</child><child>27706</child></window>"
    "<window id='27701' class='0x5009' style='0x1000001' range='0,0,300,120' cols='1' rows='3' bcolor='1' fcolor='1'/>"
    "<window id='27705' class='6' style='0x20001' range='0,130,100,10'/>"
    "<window id='27706' class='3' style='1' range='120,130,60,14'/>"
    "<window id='27708' class='1' style='1' range='0,0,320,240'><child>27710</child></window>"
    "<window id='27710' class='0x40009' style='0x1000001' range='0,0,300,120' cols='1' rows='3'/>"
    "<window id='27709' class='1' style='1' range='0,0,320,240'><child>27710</child></window>"
    "<window id='16200' class='1' style='1' range='0,0,320,240'><child>16201</child><child>16260</child></window>"
    "<window id='16201' class='0xA0009' style='0x1000001' range='0,0,300,80' cols='1' rows='2'/>"
    "<window id='16260' class='1' style='1' range='0,100,100,100'>"
    "<child>16264</child><child>16265</child><child>16266</child></window>"
    "<window id='16264' class='5' style='0' range='0,100,40,12'/>"
    "<window id='16265' class='5' style='0' range='40,100,40,12'/>"
    "<window id='16266' class='5' style='0' range='0,120,40,12'/></root>";

bool ExLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "ex.xml") return false;
    out = kExWindows;
    return true;
}

// The folder of the table files, made once; the loaders read their files from the current
// folder, which is this folder only while they run (the fuzzer's own paths are relative).
std::string& ExFolder() {
    // A static inside a function is built on first use, so it exists before the exit handler below
    // is registered and is destroyed only after that handler has run.
    static std::string folder;
    return folder;
}
// Switches the current folder for the life of the object. A scope should cover just the file work,
// because the fuzzer's relative paths are wrong while it is open.
struct ExInFolder {
    // A member initialiser runs before the constructor's body, so the old folder is opened before
    // chdir leaves it.
    int back = open(".", O_RDONLY | O_DIRECTORY);
    ExInFolder() {
        // Going on after a failure would write the tables into whatever folder is current, so the
        // process stops instead.
        if (back < 0 || chdir(ExFolder().c_str()) != 0) std::abort();
    }
    ~ExInFolder() {
        // Returning through the descriptor needs no path and works even if the old folder was
        // renamed meanwhile.
        if (fchdir(back) != 0) std::abort();
        close(back);
    }
};

// The tables of one input: items 1 to 4, up to six exchanges, two groups.
bool ExLoadTables(FuzzBytes& in) {
    std::string xml = "<root>";
    const int count = 1 + in.U8() % 6;
    for (int id = 1; id <= count; ++id) {
        xml += "<exchange id='" + std::to_string(id) + "' group='1'";
        for (int i = 1; i <= 4; ++i) {
            const std::string n = std::to_string(i);
            // Item ids run from -1 to 5 while the item table has 1 to 4, so slots may name no
            // item, an unknown item, or the same item twice. Materials below use the same range.
            xml += " prize" + n + "='" + std::to_string(static_cast<int>(in.U8() % 7) - 1) + "'";
            // Counts run from -128 to 127, so prizes with none or a negative number are included.
            xml += " pnum" + n + "='" + std::to_string(static_cast<int8_t>(in.U8())) + "'";
            xml += " mat" + n + "='" + std::to_string(static_cast<int>(in.U8() % 7) - 1) + "'";
            // The factor brings amounts close to the limits of a 32-bit int without passing them:
            // 127 times 16000000 is 2032000000 and -128 times it is -2048000000. The product is
            // formed in 64 bits.
            xml += " mnum" + n + "='" + std::to_string(int64_t{static_cast<int8_t>(in.U8())} * (in.U8() & 1 ? 1 : 16000000)) + "'";
        }
        xml += " limittype='" + std::to_string(in.U8() % 5) + "' param1='" + std::to_string(static_cast<int16_t>(in.U16())) +
               "' param2='" + std::to_string(static_cast<int16_t>(in.U16())) + "'/>";
    }
    // Opened once the text is ready and kept until the function returns, because the loaders below
    // read their files by bare name as well.
    ExInFolder here;
    ExWrite("ex_exchange.xml", xml + "</root>");
    CreateStringArena();
    test_loaders::SetBattlePassLoader([] { return true; });
    test_loaders::SetMallLayoutLoader([](const char*) { return true; });
    // If the strings fail, the other tables are not tried. The caller frees both kinds on false,
    // so a partial load needs no care here.
    const bool ok = LoadStringTables("ex_sys.xml", 2) && LoadXmlDefine("ex_sys.xml");
    // Taken out again on success and on failure alike, as both paths pass this point before the
    // return.
    test_loaders::SetBattlePassLoader(nullptr);
    test_loaders::SetMallLayoutLoader(nullptr);
    return ok;
}

// Plays the stage behind the list. Its refill acts back on the list from inside the list's own
// calls, which is the hard case: rows can change or the whole window can vanish before the call
// returns.
struct ExFuzzStage : UiExchangeServices, UiStageServices, UiBagServices {
    FuzzBytes* in = nullptr;
    CWndManager* manager = nullptr;
    CWndExchangeList* list = nullptr;
    // Counts how deep the refill is nested. A SetRow made from here may ask for a refill again;
    // with the depth above 0 that inner call returns at once, so there is no endless recursion.
    int depth = 0;
    std::map<int, std::pair<int, uint32_t>> slots;  // slot -> (item, count | flags)
    int maximum = 0, current = 0;
    void UpdateExchangeWnd(int) override {
        // The input pointer is null until the windows stand, so a refill asked for while they are
        // being created does nothing.
        if (!in || depth > 0) return;
        ++depth;
        switch (in->U8() % 8) {
            case 0: {  // the rows refilled
                // The first three flags are -1, 0 or 1, while the fourth is fixed at -1; the
                // direct SetRow step varies all four.
                const int8_t flags[4] = {static_cast<int8_t>(in->U8() % 3 - 1), static_cast<int8_t>(in->U8() % 3 - 1),
                                         static_cast<int8_t>(in->U8() % 3 - 1), -1};
                // The handle is tested before the list pointer is used, as an earlier refill may
                // have destroyed the list and left the pointer dangling. If it is gone, the bytes
                // for the arguments are not read.
                if (manager->GetWnd(listHandle)) list->SetRow(in->U8() % 7, static_cast<int>(in->U8() % 6) - 1, flags);
                break;
            }
            case 1:  // the window closed
                // Destroys the parent, 27700, and with it the list whose method may still be
                // running further up the stack.
                if (manager->GetWnd(windowHandle)) manager->DestroyWnd(windowHandle);
                break;
            case 2:
                if (manager->GetWnd(listHandle)) list->Clear();
                break;
            default: break;
        }
        // No case returns early, so the depth always drops back to its old value here.
        --depth;
    }
    // An unknown slot leaves the outputs untouched and returns false. Otherwise the packed value
    // is split: 0x00100005 gives the count 5 - 100 = -95 and the flags 0x10, so counts can be
    // negative.
    bool BagSlot(int slot, int* itemId, int* count, uint32_t* flags) override {
        const auto it = slots.find(slot);
        if (it == slots.end()) return false;
        *itemId = it->second.first;
        *count = static_cast<int>(it->second.second & 0xFFFF) - 100;
        *flags = it->second.second >> 16;
        return true;
    }
    // The comma expression stores both numbers and then yields true, so the weights are always
    // reported as known.
    bool Weights(int* m, int* c) override { return *m = maximum, *c = current, true; }
    WndHandle listHandle = 0, windowHandle = 0;
};

}  // namespace

// A run loads random tables, makes the exchange, check and board windows, and drives the list
// until the steps or the bytes run out, or the list is destroyed. The end releases everything
// except the one-time set-up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        // The tables are files: a folder of this process's own.
        char dir[] = "/tmp/fuzz_exchange_XXXXXX";
        // mkdtemp writes the final name over the X letters, so dir has to be a writable array and
        // not a pointer to a literal.
        if (!mkdtemp(dir)) std::abort();
        ExFolder() = dir;
        const std::string folder = dir;
        // atexit takes a plain function, so the lambda can capture nothing and fetches the path
        // from ExFolder. The overload with an error code reports trouble without throwing, which
        // suits code that runs during exit.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ExFolder(), ec);
        });
        ExInFolder here;
        // ex_exchange.xml is named here but not written yet; ExLoadTables writes it for each input
        // before it loads.
        ExWrite("ex_sys.xml", "<root><string sheet='ex_sheet.xml'><load>ex_msg.xml</load></string>"
                              "<item load='ex_items.xml'/><exchange load='ex_exchange.xml'/>"
                              "<exchangegroup load='ex_group.xml'/></root>");
        // The text with %s, %d and %n tests how table text is used as a format, since each
        // conversion takes an argument and %n even writes through one.
        ExWrite("ex_msg.xml", "<root><string id='712' text='x'/><string id='3835' text='%s %d %n'/>"
                              "<string id='3839' text='%d/%d'/><string id='3837' text='-'/></root>");
        ExWrite("ex_sheet.xml", "<root><sheetstring id='1120000001' text1='Alpha'/></root>");
        // The weights are chosen for their edges: a negative one, and 2000000000, of which just
        // two already pass the largest 32-bit int, 2147483647. Item 4 has neither icon nor weight,
        // and icon 7 is not defined in kExWindows.
        ExWrite("ex_items.xml", "<root><flag __name__='stack' __value__='0x10000000'/>"
                                "<item id='1' type='1' icon='500' weight='3'/><item id='2' type='27' icon='500' weight='-2'/>"
                                "<item id='3' type='2' icon='7' weight='2000000000'/><item id='4' type='2'/></root>");
        // The only group has id 1, the one that every generated exchange names.
        ExWrite("ex_group.xml", "<root><exchangegroup id='1' group='7'/></root>");
        // The path is relative, so it is made inside the table folder; this depends on the scope
        // above still being open.
        std::filesystem::create_directories("setting");
        for (const char* name : {"setting/fuse.xml", "setting/worldboss.xml", "setting/shop.xml",
                                 "setting/rewardcondition.xml"})
            ExWrite(name, "<root/>");
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    FuzzBytes in{data, size};
    // Both table sets are freed even though the load failed, because one of them may be filled
    // already.
    if (!ExLoadTables(in)) {
        FreeXmlDefine();
        FreeStringTables();
        return 0;
    }
    FuzzUiInput input;
    UiInput* previous = SetUiInput(&input);
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&ExLoader);
        m.Init();
        InitWindowLua(&m);
        // Built after the manager, so it is destroyed before it. That is sound only because all
        // windows are destroyed explicitly at the end of the block.
        ExFuzzStage stage;
        const bool services = in.U8() & 1;
        std::unique_ptr<UiServiceRegistration<UiExchangeServices>> r1;
        std::unique_ptr<UiServiceRegistration<UiStageServices>> r2;
        std::unique_ptr<UiServiceRegistration<UiBagServices>> r3;
        // Registered before the windows are created, so controls can ask for services from their
        // very first call. The bag is still empty at that point.
        if (services) {
            r1 = std::make_unique<UiServiceRegistration<UiExchangeServices>>(&stage);
            r2 = std::make_unique<UiServiceRegistration<UiStageServices>>(&stage);
            r3 = std::make_unique<UiServiceRegistration<UiBagServices>>(&stage);
        }
        CWndBase* window = m.LoadWindowResource("ex.xml", false) ? m.CreateWnd(27700, 0, 0, nullptr, 0) : nullptr;
        // Either window brings a child 27710, so the list meets both kinds of check window over
        // many inputs.
        CWndBase* check = m.CreateWnd(in.U8() & 1 ? 27708 : 27709, 0, 0, nullptr, 0);
        CWndBase* board = m.CreateWnd(16200, 0, 0, nullptr, 0);
        auto* list = window ? dynamic_cast<CWndExchangeList*>(m.FindChild(window->handle, 27701)) : nullptr;
        // If a window is missing, the steps are skipped but the clean-up below still runs, so this
        // is not an early return.
        if (list && check && board) {
            const std::string globals = "WND_EXCHANGE = " + std::to_string(window->handle) +
                                        " WND_EXCHECK = " + std::to_string(check->handle) +
                                        " WND_ACTBOARD = " + std::to_string(in.U8() & 1 ? board->handle : 0);
            if (CLuaObj* lua = GetLuaObj()) lua->RunBuffer(globals.data(), globals.size(), "globals");
            // From this line on the refill takes effect; the handles must be set along with it,
            // since they are what the refill checks.
            stage.in = &in;
            stage.manager = &m;
            stage.list = list;
            stage.listHandle = list->handle;
            stage.windowHandle = window->handle;
            // The limit reaches from -32768000 to 32767000, so a single item 3 with its weight of
            // 2000000000 is already far beyond it.
            stage.maximum = static_cast<int16_t>(in.U16()) * 1000;
            stage.current = static_cast<int16_t>(in.U16());
            // Up to 7 slots get keys from 15 to 270, and a repeated key overwrites the earlier
            // slot. The low 16 bits hold the raw count; the flag bits 0x10 and 0x20 are moved
            // above them, as BagSlot expects.
            for (int i = in.U8() % 8; i > 0; --i)
                stage.slots[15 + in.U8()] = {static_cast<int>(in.U8() % 6) - 1, in.U16() | static_cast<uint32_t>(in.U8() & 0x30) << 16};
            if (auto* ab = dynamic_cast<CWndABExchangeList*>(m.FindChild(board->handle, 16201)))
                for (int i = 0; i < 3; ++i)
                    if (ab->AddItem(kListItemText, "", 0))
                        ab->SetItemData(i, new ExchangeABRow{static_cast<int>(in.U8() % 4) - 1, static_cast<int>(in.U8() % 4) - 1});
            // The list is looked up again before every step, because the step before may have
            // destroyed it through the refill. This check is what makes the plain list pointer
            // valid inside the switch.
            for (int step = 0; step < 64 && !in.Empty() && m.GetWnd(stage.listHandle) == list; ++step) {
                const uint8_t op = in.U8();
                switch (op % 16) {
                    case 0: {
                        const int8_t flags[4] = {static_cast<int8_t>(in.U8() % 3 - 1), static_cast<int8_t>(in.U8() % 3 - 1),
                                                 static_cast<int8_t>(in.U8() % 3 - 1), static_cast<int8_t>(in.U8() % 3 - 1)};
                        // The first number runs from -1 to 6 and the second from -2 to 5, so both
                        // reach below zero.
                        list->SetRow(static_cast<int>(in.U8() % 8) - 1, static_cast<int>(in.U8() % 8) - 2, flags);
                        break;
                    }
                    case 1:
                    case 2: {
                        static const uint32_t codes[] = {0, 1, 0x80000001u, 0x80000002u, 2};
                        // The remainder keeps the sign, so the third argument is -1, 0 or 1. The
                        // point may lie below the list, which ends at y 120.
                        list->HitTest(in.U8() + 0, in.U8() % 160, static_cast<int8_t>(in.U8()) % 2, codes[in.U8() % 5]);
                        break;
                    }
                    case 3:
                        if (CWndScroll* bar = list->QuantityBar()) {
                            // A page of 0 is among the choices, which matters to any code that
                            // divides by the page or steps by it.
                            if (in.U8() & 1) bar->SetPage(in.U8() % 3);
                            // Positions are any signed 16-bit value, so the bar has to cope with
                            // ones outside its range.
                            bar->SetPos(static_cast<int16_t>(in.U16()), true);
                        }
                        break;
                    case 4:
                        // Sets the text directly instead of through key presses, so the list may
                        // find letters, an empty text or an odd number there.
                        if (CWndEdit* edit = list->QuantityEdit()) edit->SetText(in.Text(12).c_str());
                        break;
                    // The 64-bit cast comes before the product, since 32767 times 100000 is
                    // 3276700000 and does not fit an int. Negative amounts make an increase go
                    // downwards.
                    case 5: list->Increase(int64_t{static_cast<int16_t>(in.U16())} * (in.U8() & 1 ? 1 : 100000)); break;
                    case 6: list->Decrease(int64_t{static_cast<int16_t>(in.U16())} * (in.U8() & 1 ? 1 : 100000)); break;
                    case 7: list->SetUsedCount(static_cast<int>(in.U8() % 8) - 1, static_cast<int16_t>(in.U16())); break;
                    // The material index runs from -1 to 4, one past each end of the four
                    // materials an exchange can have.
                    case 8: list->TakeMaterial(static_cast<int>(in.U8() % 6) - 1, static_cast<int16_t>(in.U16()), in.U8() & 1); break;
                    case 9: list->FillBagCounts(); break;
                    case 10: list->CheckChoice(); break;
                    case 11: list->FillCheckWindow(); break;
                    // Reached with or without a checked choice before it, as the steps come in any
                    // order.
                    case 12: (void)list->MaxCount(), (void)list->ChosenTotal(), (void)list->WeightFits(); break;
                    case 13: {
                        // Clears one of the four sets at a time, so later steps meet states where
                        // one is empty while the others still hold counts.
                        const uint8_t which = in.U8() % 4;
                        if (which == 0) list->ClearBagCounts();
                        if (which == 1) list->ClearChosen();
                        if (which == 2) list->ClearReserved();
                        if (which == 3) list->ClearUsedCounts();
                        break;
                    }
                    case 14: {
                        int id = 0;
                        // The id is passed by address and the result is dropped; the step is there
                        // for the lookup itself, with points on and off the rows.
                        ItemAtPoint(list, in.U8() + 0, in.U8() % 160, &id);
                        break;
                    }
                    default:
                        // y stops at 159, just below the bar and the edit, which start at 130, so
                        // more of the random points hit a control.
                        input.x = in.U8() + 0, input.y = in.U8() % 160;
                        input.pressed[0] = in.U8() & 1;
                        input.down[0] = input.pressed[0];
                        m.ProcessInput();
                        EndScriptTick();
                        m.DrawAll();
                        ResetDrawList();
                        break;
                }
            }
            // Runs even if the list was destroyed, so the check window and the board are also
            // drawn without it.
            m.DrawAll();
            ResetDrawList();
        }
        // The windows go first, while the stage is still registered and Lua is alive, as closing
        // them may call either.
        m.DestroyAllWindows();
        DestroyWindowLua();
    }
    SetUiInput(previous);
    // The references, like the tables after them, are shared by the whole process, so leaving them
    // would carry state into the next run.
    GetScriptRefs().Clear();
    FreeXmlDefine();
    FreeStringTables();
    return 0;
}
