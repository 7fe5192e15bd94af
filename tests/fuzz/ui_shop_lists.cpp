// Fuzz target: the mall, sale, investment and store lists, the item grid, the making and repair
// lists and the friend tree over random records (prices, quantities, counts, time limits, tags
// and discount kinds at their extremes, unknown items and recipes, product names for any
// language index, cell numbers and friend rows that the services know or not), drawn, scrolled,
// navigated with the quantity keys, totalled into their windows and clicked, with the totals'
// money field and weight bar holding random values.
// fuzz-link: client_ui
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_ui_input.h"
#include "tests/support/data_loaders.h"

namespace {

// Names are relative, so a ShopInFolder must be alive when this runs. The unnamed stream closes at
// the end of the statement, so the whole text is on disk before a loader opens the file.
void ShopWrite(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// The ids here have to agree with kWindows, kLists and the field ids used in the fuzz loop,
// because a lookup that misses is skipped silently and that list would no longer be exercised.
// Window 25253 is no child of any root: it is the row template handed to PrepareRowButtons.
const char kShopWindows[] =
    "<root><icon id='500' dir='x'/><color id='1' normal='255,255,255,255' focus='0,0,80,255' down='80,0,0,255'/>"
    "<window id='12404' class='0xA09' style='0x1000001' range='0,0,320,120' cols='1' rows='3' bcolor='1' fcolor='1'/>"
    "<window id='13400' class='1' style='1' range='0,0,320,240'><child>13411</child><child>13424</child>"
    "<child>13425</child><child>13421</child><child>13422</child></window>"
    "<window id='13411' class='0x109' style='0x5000001' range='0,0,300,120' cols='1' rows='3' fcolor='1'/>"
    "<window id='13424' class='2' style='1' range='0,130,100,14'/><window id='13425' class='2' style='1' range='0,150,100,14'/>"
    "<window id='13421' class='2' style='1' range='0,170,100,14'/><window id='13422' class='7' style='1' range='0,190,100,10'/>"
    "<window id='13560' class='1' style='1' range='0,0,320,240'><child>13565</child><child>13569</child>"
    "<child>13570</child><child>13566</child><child>13567</child></window>"
    "<window id='13565' class='1' style='1' range='0,0,300,120'><child>13561</child><child>13571</child></window>"
    "<window id='13561' class='0xD09' style='0x5000001' range='0,0,300,120' cols='1' rows='3'/>"
    "<window id='13571' class='0x909' style='0x5000001' range='0,0,300,120' cols='1' rows='3'/>"
    "<window id='13569' class='2' style='1' range='0,130,100,14'/><window id='13570' class='2' style='1' range='0,150,100,14'/>"
    "<window id='13566' class='2' style='1' range='0,170,100,14'/><window id='13567' class='7' style='1' range='0,190,100,10'/>"
    "<window id='25190' class='1' style='1' range='0,0,320,240'><child>25193</child><child>25201</child>"
    "<child>25200</child></window>"
    "<window id='25193' class='0xC09' style='0x5000001' range='0,0,300,120' cols='1' rows='3'/>"
    "<window id='25201' class='2' style='1' range='0,130,100,14'/><window id='25200' class='2' style='1' range='0,170,100,14'/>"
    "<window id='25248' class='1' style='1' range='0,0,320,240'><child>25251</child></window>"
    "<window id='25251' class='0xF009' style='0x5000001' range='0,0,300,120' cols='1' rows='3'><child>25252</child></window>"
    "<window id='25252' class='6' style='0x20001' range='300,0,10,120'/>"
    "<window id='25253' class='1' style='1' range='0,0,280,40'><child>25255</child><child>25256</child>"
    "<child>25257</child></window>"
    "<window id='25255' class='2' style='1' range='4,4,150,14'/><window id='25256' class='2' style='1' range='4,20,150,14'/>"
    "<window id='25257' class='5' style='1' range='200,8,60,20'/>"
    "<window id='27050' class='1' style='1' range='0,0,320,240'><child>27057</child><child>27058</child>"
    "<child>27059</child><child>27060</child></window>"
    "<window id='27057' class='0x4009' style='0x10001' range='0,0,160,40' cols='4' rows='1' fcolor='1'/>"
    "<window id='27058' class='0x409' style='0x2010001' range='0,50,160,40' cols='4' rows='1'/>"
    "<window id='27059' class='0x609' style='0x5000001' range='0,100,220,80' cols='1' rows='2'/>"
    "<window id='27060' class='0x10E' style='0x1' range='160,0,160,160' cols='1' rows='8' fcolor='1'/></root>";

// Serves the one layout name and refuses all others. The null test comes first because building a
// std::string from a null pointer is undefined.
bool ShopLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "shop.xml") return false;
    out = kShopWindows;
    return true;
}

// The string is constructed when setup assigns it, before the exit handler is registered, so the
// handler runs while the string still exists.
std::string& ShopFolder() {
    static std::string folder;
    return folder;
}
// Moves the process into the temporary folder for the length of a scope. It remembers the old
// directory as a descriptor and not as a path, and the member initialiser opens it before the
// constructor body changes directory.
struct ShopInFolder {
    int back = open(".", O_RDONLY | O_DIRECTORY);
    ShopInFolder() {
        // Going on after a failure would write the table files into whatever directory the process
        // was started from, so it stops here.
        if (back < 0 || chdir(ShopFolder().c_str()) != 0) std::abort();
    }
    ~ShopInFolder() {
        // The descriptor is needed for the way back, so it is closed only after fchdir.
        if (fchdir(back) != 0) std::abort();
        close(back);
    }
};

// Turns one byte into an edge value, or into an arbitrary number at the cost of two more reads.
// The table has 21 entries, so a byte of 45 gives 45 % 21 = 3, which selects 9.
int32_t Extreme(FuzzBytes& in) {
    static const int32_t values[] = {0, 1, -1, 9, 10, 99, 100, 999, 1000, 1999, 2000, 2001, 99999, 1000000,
                                     100000000, 1000000000, std::numeric_limits<int32_t>::max(),
                                     std::numeric_limits<int32_t>::min(), 1440, 1500, -150};
    const uint8_t pick = in.U8();
    if (pick < 200) return values[pick % (sizeof values / sizeof values[0])];
    // Bytes 200 to 255 come here. The half is widened to uint32_t before the shift, so a set top
    // bit cannot overflow a signed int.
    return static_cast<int32_t>(uint32_t{in.U16()} << 16 | in.U16());
}
// Yields -1 to 6. The item table written in setup defines 1 to 4, so -1, 0, 5 and 6 are unknown
// items.
int32_t ItemId(FuzzBytes& in) { return static_cast<int32_t>(in.U8() % 8) - 1; }

// Answers the lists' queries from plain members that the fuzz body fills, so a query consumes no
// fuzz bytes and gives the same answer each time until the members change.
struct ShopFuzzServices : UiSocialServices, UiBagServices {
    std::map<uint32_t, UiFriend> friends;
    int groupSize = 0, groupOnline = 0;
    bool FindFriend(uint32_t serial, UiFriend* out) override {
        const auto it = friends.find(serial);
        // The comma expression copies the record only after the serial was found; for an unknown
        // serial the caller's struct stays untouched.
        return it != friends.end() && (*out = it->second, true);
    }
    // The group name is ignored: each group reports the same two numbers, which may be negative or
    // show more friends online than the group holds.
    int FriendGroupSize(const char*) override { return groupSize; }
    int FriendGroupOnline(const char*) override { return groupOnline; }
    bool FriendTotals(int* all, int* online) override { return *all = groupSize, *online = groupOnline, true; }
    void StartStorePurchase(int) override {}
    // The mask gives 0 to 7 for negative words too, where a remainder could be negative.
    int CellItemQuality(int32_t word) override { return word & 7; }
};

// Appends a row and then hangs a heap copy of the record on it, taking the last index as the new
// row's. The copy is made only if AddItem succeeded, so a refused row leaks nothing. Nothing here
// frees the copy later; that is left to the list.
template <class Row>
void AddRow(CWndList* list, const Row& row, bool text) {
    if (list->AddItem(text ? uint32_t{kListItemText} : 0u, "", 500)) list->SetItemData(list->GetItemCount() - 1, new Row(row));
}

// Braced initialisation evaluates from left to right, so the fields take their bytes in a fixed
// order on every compiler.
SaleRow RandomSale(FuzzBytes& in) { return SaleRow{ItemId(in), Extreme(in), Extreme(in), Extreme(in)}; }

}  // namespace

// Tables are loaded once per process, while the window manager, Lua state, services and input
// source are built and torn down for each input. The process-wide settings changed on the way are
// put back at the end, so that one input does not influence the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs on the first call only. Its result is not needed, hence the void
    // cast below.
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char dir[] = "/tmp/fuzz_shop_XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        ShopFolder() = dir;
        // The error_code overload reports a failed delete instead of throwing, since an exception
        // leaving an exit handler ends the process through terminate.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ShopFolder(), ec);
        });
        // Lives until the lambda returns, so the relative names written and loaded below all
        // resolve in the temporary folder.
        ShopInFolder here;
        ShopWrite("sh_sys.xml", "<root><string sheet='sh_sheet.xml'><load>sh_msg.xml</load></string>"
                                "<item load='sh_items.xml'/><make load='sh_make.xml'/></root>");
        // Several texts carry conversions in unusual number or kind, such as '%s%s%d' or a lone
        // '%n', so the table puts the lists' text formatting under load as well as the records do.
        ShopWrite("sh_msg.xml", "<root><string id='331' text='%s'/><string id='629' text='%d %s'/>"
                                "<string id='630' text='%dh'/><string id='631' text='%n'/><string id='841' text='C'/>"
                                "<string id='842' text='N'/><string id='843' text='L'/><string id='873' text='%d'/>"
                                "<string id='398' text='%s%s%d'/><string id='301' text='%d'/><string id='311' text='off'/>"
                                "<string id='4065' text='a'/><string id='984' text='F'/><string id='712' text='Q'/></root>");
        ShopWrite("sh_sheet.xml", "<root><sheetstring id='1140000001' text2='Gold'/></root>");
        // Two of item 1 already weigh 4000000000, beyond the 32-bit signed maximum of 2147483647,
        // and item 2 weighs less than nothing. Icon 7 is not declared in the layout, and item 4
        // names no icon at all.
        ShopWrite("sh_items.xml", "<root><flag __name__='stack' __value__='0x10000000'/>"
                                  "<item id='1' type='1' icon='500' quality_color='4' weight='2000000000'/>"
                                  "<item id='2' type='27' icon='500' stack='1' weight='-3'/>"
                                  "<item id='3' type='2' icon='7'/><item id='4' type='2'/></root>");
        // The stacks are the largest int and a negative number, so multiplying by a quantity
        // starts from an extreme. Other recipe ids are unknown.
        ShopWrite("sh_make.xml", "<root><make id='1' stack='2147483647'/><make id='2' stack='-5'/></root>");
        std::filesystem::create_directories("setting");
        for (const char* name : {"setting/fuse.xml", "setting/worldboss.xml", "setting/shop.xml",
                                 "setting/rewardcondition.xml"})
            ShopWrite(name, "<root/>");
        CreateStringArena();
        // Stubs that report success stand in for these two loaders during the table load and are
        // taken out again right after it.
        test_loaders::SetBattlePassLoader([] { return true; });
        test_loaders::SetMallLayoutLoader([](const char*) { return true; });
        // The result is kept in a variable so that the stubs are removed before the check.
        // LoadXmlDefine runs only if the string tables loaded.
        const bool ok = LoadStringTables("sh_sys.xml", 2) && LoadXmlDefine("sh_sys.xml");
        test_loaders::SetBattlePassLoader(nullptr);
        test_loaders::SetMallLayoutLoader(nullptr);
        if (!ok) std::abort();
        return true;
    }();
    (void)started;
    // Returns before any global is touched, so there is nothing to undo.
    if (size > 4096) return 0;
    FuzzBytes in{data, size};
    FuzzUiInput input;
    // The previous source is kept because input is a local: it must be put back before this
    // function returns.
    UiInput* previous = SetUiInput(&input);
    // Gives 0 to 7, while a product below carries at most 6 names, so the language index can lie
    // past the end of the names.
    SetLanguage(in.U8() % 8);
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&ShopLoader);
        m.Init();
        InitWindowLua(&m);
        ShopFuzzServices services;
        // Declared after the services, so the registrations are destroyed first and never outlast
        // the object they point to.
        std::unique_ptr<UiServiceRegistration<UiSocialServices>> r1;
        std::unique_ptr<UiServiceRegistration<UiBagServices>> r2;
        if (in.U8() & 1) {
            r1 = std::make_unique<UiServiceRegistration<UiSocialServices>>(&services);
            r2 = std::make_unique<UiServiceRegistration<UiBagServices>>(&services);
        }
        // Up to three friends with serials 0 to 3; a repeated serial overwrites the earlier one.
        // Tree rows ask for serials 0 to 5, so 4 and 5 are never known. The last field runs from
        // -2 to 11.
        for (int i = in.U8() % 4; i > 0; --i)
            services.friends[in.U8() % 4] = {"A", in.U8() & 1 ? "" : "%s", static_cast<int>(in.U8() % 14) - 2};
        services.groupSize = Extreme(in), services.groupOnline = Extreme(in);
        static const int kWindows[] = {12404, 13400, 13560, 25190, 25248, 27050};
        const int windowId = m.LoadWindowResource("shop.xml", false) ? kWindows[in.U8() % 6] : 0;
        CWndBase* window = windowId ? m.CreateWnd(windowId, 0, 0, nullptr, 0) : nullptr;
        // The handle is kept because handling input may close the window; each step asks the
        // manager for it again.
        const WndHandle windowHandle = window ? window->handle : 0;
        if (window) {
            const auto list = [&](int id) { return dynamic_cast<CWndList*>(m.FindChild(windowHandle, id)); };
            // Only fields present in the chosen window take bytes, so the same input is read
            // differently for different windows.
            for (int field : {13421, 13566, 25200})
                if (auto* money = dynamic_cast<CWndStatic*>(m.FindChild(windowHandle, field)))
                    money->SetText(in.Text(24).c_str());
            for (int field : {13422, 13567})
                if (auto* bar = dynamic_cast<CWndProgress*>(m.FindChild(windowHandle, field))) {
                    // The two limits are independent, so the range can be empty or reversed, and
                    // the position need not lie within it.
                    bar->SetRange(Extreme(in), Extreme(in));
                    bar->SetPos(Extreme(in));
                }
            auto* iap = dynamic_cast<CWndIAPList*>(list(25251));
            // Template 12404 is a list with none of the label and button children of 25253, so
            // preparing the rows also meets a template that does not fit.
            if (iap) iap->PrepareRowButtons(in.U8() & 1 ? 25253 : 12404, windowHandle);
            // Stops after 64 steps to bound the time for one input, when the bytes run out, or
            // when the window is gone.
            for (int step = 0; step < 64 && !in.Empty() && m.GetWnd(windowHandle); ++step) {
                static const int kLists[] = {12404, 13411, 13561, 13571, 25193, 25251, 27057, 27058, 27059, 27060};
                CWndList* target = list(kLists[in.U8() % 10]);
                const uint8_t op = in.U8();
                if (!target) continue;
                // Bit 7 decides the text flag and the remainder picks the action: 12 and 132 both
                // give action 0, but only 132 adds a text row.
                const bool text = op & 0x80;
                switch (op % 12) {
                    case 0:  // a row of the list's own record
                        if (dynamic_cast<CWndMallList*>(target))
                            AddRow(target, MallRow{ItemId(in), static_cast<uint32_t>(Extreme(in)), Extreme(in), Extreme(in),
                                                   Extreme(in), Extreme(in), in.U8()}, text);
                        else if (dynamic_cast<CWndSaleRowList*>(target))
                            AddRow(target, RandomSale(in), text);
                        else if (dynamic_cast<CWndIAPList*>(target)) {
                            // Zero to six names, so a product may have none for the language in
                            // use.
                            StoreProduct p{Extreme(in), Extreme(in), {}};
                            for (int i = in.U8() % 7; i > 0; --i) p.names.push_back(in.Text(8));
                            AddRow(target, p, text);
                        } else if (dynamic_cast<CWndRepairList*>(target))
                            AddRow(target, RepairRow{ItemId(in), Extreme(in), Extreme(in)}, text);
                        else if (dynamic_cast<CWndItemTree*>(target)) {
                            if (in.U8() & 1) AddRow(target, FriendTreeRow(FriendMemberRow{in.U8() % 6u}), text);
                            else
                                AddRow(target, FriendTreeRow(FriendGroupRow{in.Text(12), static_cast<FriendGroupKind>(in.U8() % 4)}),
                                       text);
                        } else if (target->AddItem(text ? uint32_t{kListItemText} : 0u, in.Text(12).c_str(), 500)) {
                            // Lists matched by no cast above get a plain value instead of a
                            // record; -1 is stored as 4294967295.
                            target->GetItem(target->GetItemCount() - 1)->appValue = static_cast<uint32_t>(Extreme(in));
                        }
                        break;
                    // Indexes -1 to 6 are used whatever the row count, here and in the scroll and
                    // delete actions.
                    case 1: target->SetSel(static_cast<int>(in.U8() % 8) - 1, in.U8() & 1, false); break;
                    case 2:
                    // Since 12 is even, op has the parity of its remainder: action 2 sends code 1
                    // and action 3 sends code 2.
                    case 3: target->Navigate(1 + op % 2, 0, 0); break;
                    case 4: target->UpdateTotals(); break;
                    case 5: target->SetScrollPos(static_cast<int>(in.U8() % 8) - 1); break;
                    case 6: target->DeleteItem(static_cast<int>(in.U8() % 8) - 1); break;
                    case 7:
                        // The index may be past the last row, in which case GetItem's null skips
                        // the change of state.
                        if (ListItem* item = target->GetItem(static_cast<int>(in.U8() % 8)))
                            target->SetItemState(item, in.U8() % 5);
                        break;
                    case 8:
                        // Calls the handler directly, so the notification does not depend on a
                        // click landing on the button.
                        if (iap) iap->OnNotify(m.FindChild(windowHandle, 25257), in.U8() % 3, 25257, 0, 0);
                        break;
                    case 9:
                        target->backgroundLast = in.U8() & 1;
                        if (auto* sale = dynamic_cast<CWndSaleList*>(target)) sale->EnablePriceColors();
                        break;
                    case 10: (void)FormatMallTime(Extreme(in)), (void)CWndIAPList::PriceText(Extreme(in)); break;
                    default:
                        input.x = in.U8() + 0, input.y = in.U8() % 240;
                        input.pressed[0] = in.U8() & 1;
                        input.down[0] = input.pressed[0];
                        // The remainder keeps the sign of the byte, giving -2 to 2, so the wheel
                        // turns both ways.
                        input.wheel = static_cast<int8_t>(in.U8()) % 3;
                        m.ProcessInput();
                        EndScriptTick();
                        m.DrawAll();
                        // The draw commands are dropped without being rendered; otherwise they
                        // would pile up from step to step.
                        ResetDrawList();
                        break;
                }
            }
            // Draws what the last steps left behind, since most actions do not draw themselves.
            m.DrawAll();
            ResetDrawList();
        }
        // Windows go first, while the Lua state and the services they may call still exist.
        m.DestroyAllWindows();
        DestroyWindowLua();
    }
    SetUiInput(previous);
    SetLanguage(1);
    GetScriptRefs().Clear();
    return 0;
}
