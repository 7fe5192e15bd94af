// Fuzz target: the reward lists over random login and online reward tables (item counts beyond
// 3, negative and missing item ids, any requirement), random prize, task, activity and condition
// records (levels, kinds outside 1 to 4, rule types, end stamps of every length) and random
// answers of the progression services, drawn, hovered and pressed for a few frames; the
// condition list's row buttons made and hidden, rows cleared and refilled, buttons pressed with
// stale references and windows destroyed between frames.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "client/ui/game_controls/reward_lists.h"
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

// The three top windows are 16200, 16500 and 16730, and the lists below them carry the ids used in
// slots. Window 16741 with its child 16742 is in no child list, and the code here does not create
// it directly. Icons 500 and 700 match item 1 and the activity rows, while item 2's icon 7 is not
// declared.
const char kRwWindows[] =
    "<root><icon id='500' dir='x'/><icon id='16201' dir='x'/><icon id='16515' dir='x'/><icon id='16516' dir='x'/>"
    "<icon id='16518' dir='x'/><icon id='16522' dir='x'/><icon id='16664' dir='x'/><icon id='16667' dir='x'/>"
    "<icon id='16300' dir='x'/><icon id='700' dir='x'/><icon id='3103' dir='x'/>"
    "<window id='16200' class='1' style='1' range='0,0,320,240'>"
    "<child>16210</child><child>16211</child><child>16230</child><child>16231</child></window>"
    "<window id='16210' class='0x70009' style='0x1000001' range='0,0,300,80' cols='1' rows='2'/>"
    "<window id='16211' class='1' style='1' range='0,0,100,100'><child>16221</child><child>16222</child></window>"
    "<window id='16221' class='5' style='0' range='0,0,40,12'/><window id='16222' class='5' style='0' range='0,20,40,12'/>"
    "<window id='16230' class='0x80009' style='0x1000001' range='0,90,300,40' cols='1' rows='1'/>"
    "<window id='16231' class='1' style='1' range='0,0,100,100'><child>16241</child></window>"
    "<window id='16241' class='5' style='0' range='0,0,40,12'/>"
    "<window id='16500' class='1' style='1' range='0,0,320,240'>"
    "<child>16510</child><child>16520</child><child>16521</child></window>"
    "<window id='16510' class='0xB0009' style='0x1000001' range='0,0,60,200' cols='1' rows='1'/>"
    "<window id='16520' class='0xC0009' style='0x1000001' range='70,0,240,100' cols='1' rows='2'/>"
    "<window id='16521' class='1' style='1' range='70,110,200,40'><child>16524</child><child>16525</child></window>"
    "<window id='16524' class='7' style='0' range='0,0,100,8'/><window id='16525' class='7' style='0' range='0,20,100,8'/>"
    "<window id='16730' class='1' style='1' range='0,0,320,240'><child>16732</child><child>16740</child></window>"
    "<window id='16732' class='0x200009' style='0x1000001' range='200,0,100,200' cols='1' rows='2'/>"
    "<window id='16740' class='0x100009' style='0x1000001' range='0,100,200,100' cols='1' rows='2'/>"
    "<window id='16741' class='5' style='1' range='0,0,30,12'><child>16742</child></window>"
    "<window id='16742' class='2' style='1' range='0,0,10,10'/></root>";

bool RwLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "rw.xml") return false;
    out = kRwWindows;
    return true;
}

// Ids only grow, so they never repeat but do leave gaps: a start of 2 with steps of 3 and 1 gives
// 2, 5 and 6. At most four records are written, which puts the highest id at 18. The gift count
// runs from -2 to 9 although just three items follow, and items run from -2 to 5 while
// rw_items.xml defines 1 to 3.
std::string RwGiftTable(FuzzBytes& in, const char* tag, const char* requirement) {
    std::string xml = "<root>";
    for (int id = 1 + in.U8() % 3, n = in.U8() % 5; n > 0; --n, id += 1 + in.U8() % 5) {
        xml += std::string("<") + tag + " id='" + std::to_string(id) + "' " + requirement + "='" +
               std::to_string(static_cast<int16_t>(in.U16())) + "' gift_count='" +
               std::to_string(static_cast<int>(in.U8() % 12) - 2) + "'";
        for (int i = 1; i <= 3; ++i)
            xml += " item" + std::to_string(i) + "='" + std::to_string(static_cast<int>(in.U8() % 8) - 2) + "' num" +
                   std::to_string(i) + "='" + std::to_string(static_cast<int16_t>(in.U16())) + "'";
        xml += "/>";
    }
    return xml + "</root>";
}

// Answers from the input: presence, counts, masks, the battle pass, task values and progress.
struct RwFuzzServices : UiProgressionServices {
    // Shared with the step loop, so each answer given during a draw also shifts the bytes the next
    // step reads. It must be set before the service is registered.
    FuzzBytes* in = nullptr;
    int claims = 0, selects = 0;
    // The count is written before the result is decided, so a false answer, one in four, still
    // leaves a number behind. It may be negative.
    bool ModuleCount(int, int* c) override { return *c = static_cast<int16_t>(in->U16()), (in->U8() & 3) != 0; }
    // The counts and the mask are random, but the state is worked out by RewardModuleState, so the
    // lists see only states that function can return.
    int ModuleRewardState(int, int id) override {
        return RewardModuleState(static_cast<int8_t>(in->U8()), static_cast<int8_t>(in->U8()), in->U16(), id);
    }
    // The three levels are drawn independently from -128 to 127, so a claimed level may lie above
    // the reached one. The answer is true at each call; the case without a battle pass comes from
    // leaving the service unregistered.
    bool BattlePass(UiBattlePass* out) override {
        out->level = static_cast<int8_t>(in->U8());
        out->freeClaimedLevel = static_cast<int8_t>(in->U8());
        out->paidClaimedLevel = static_cast<int8_t>(in->U8());
        out->paidUnlocked = in->U8() & 1;
        return true;
    }
    int BattlePassTaskValue(int, int) override { return static_cast<int32_t>(in->U16() | in->U16() << 16); }
    // The value is widened to 64 bits before the shift of 0 to 49, which would be undefined on a
    // 32-bit int. A draw of 3 with shift 40 gives 3298534883328. Both outputs are written even
    // when the answer is false.
    bool RewardProgress(int, int, uint64_t* value, uint8_t* claimed) override {
        *value = uint64_t{in->U16()} << (in->U8() % 50);
        *claimed = in->U8() % 3 == 0;
        return in->U8() & 1;
    }
    // Claiming and selecting only count, so a pressed button does not affect the random answers
    // that follow.
    void ClaimReward(int, int) override { ++claims; }
    void SelectActivity(int) override { ++selects; }
    bool HasRewardNotice(int) override { return in->U8() & 1; }
};

// Asks for up to eight characters more than the field holds, so that cutting happens too. snprintf
// ends the text with a zero in any case, and the fixed "%s" keeps percent signs in the input from
// being read as a format.
void RwFillText(FuzzBytes& in, char* out, size_t size) {
    const std::string t = in.Text(size + 8);
    std::snprintf(out, size, "%s", t.c_str());
}

// The number which is the index into slots, and each case must build the record type of the list
// in that slot. Lists stop at six rows, so the row numbers -1 and 6 drawn by the steps are always
// outside.
void RwAddRow(FuzzBytes& in, CWndList* list, int which) {
    const int row = list->GetItemCount();
    if (row >= 6 || !list->AddItem(kListItemText, "", 0)) return;
    switch (which) {
        case 0:
        // Values run from -2 to 11 while a gift table holds at most four records, so many rows
        // match no record.
        case 1: list->SetItemData(row, new RewardDayRow{static_cast<int>(in.U8() % 14) - 2}); break;
        case 2: {
            auto* r = new BPPrizeRecord{};
            r->level = static_cast<int8_t>(in.U8());
            for (int i = 0; i < 2; ++i) {
                r->freeItem[i] = static_cast<int>(in.U8() % 8) - 2, r->freeCount[i] = static_cast<int16_t>(in.U16());
                r->payItem[i] = static_cast<int>(in.U8() % 8) - 2, r->payCount[i] = static_cast<int16_t>(in.U16());
            }
            list->SetItemData(row, r);
            break;
        }
        case 3: {
            // Rules 3887, 3888, 4100 and 1200 have a text in rw_msg.xml; 4101, 0 and -1 have none.
            // The two groups cover a found and a missing rule text.
            static const int rules[] = {3887, 3888, 4100, 4101, 0, -1, 1200};
            list->SetItemData(row, new BPTaskRecord{static_cast<int>(in.U8() % 7) - 1, in.U8(),
                                                    rules[in.U8() % std::size(rules)], static_cast<int16_t>(in.U16()),
                                                    static_cast<int16_t>(in.U16()), static_cast<int>(in.U8() % 8) - 2});
            break;
        }
        case 4: {
            auto* a = new RCActivityRow{};
            a->id = in.U8();
            // Half the rows use icon 700, which kRwWindows declares. The other half get -128 to
            // 127, where no icon is declared.
            a->icon = in.U8() & 1 ? 700 : static_cast<int8_t>(in.U8());
            RwFillText(in, a->name, sizeof a->name);
            // The stamp may be anything from empty to 14 characters. It goes through
            // FormatRewardEndText first, so the row holds formatted text, cut to the size of its
            // field.
            const std::string stamp = in.Text(14);
            std::snprintf(a->endText, sizeof a->endText, "%s", FormatRewardEndText(stamp.c_str()).c_str());
            list->SetItemData(row, a);
            break;
        }
        default: {
            auto* c = new RCConditionRow{};
            c->activityId = in.U8(), c->conditionId = static_cast<int8_t>(in.U8());
            c->required = static_cast<int32_t>(in.U16() | in.U16() << 16);
            RwFillText(in, c->description, sizeof c->description);
            // Three item slots are filled whatever their values mean: ids 1 to 3 exist, the rest
            // of -2 to 5 do not, and counts may be negative.
            for (int i = 0; i < 3; ++i)
                c->itemIds[i] = static_cast<int>(in.U8() % 8) - 2, c->itemCounts[i] = static_cast<int8_t>(in.U8());
            list->SetItemData(row, c);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process. The login and online tables named in rw_sys.xml are missing from this
    // step because each input writes its own.
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        MakeFuzzTableFolder("/tmp/fuzz_reward_XXXXXX");
        TableFolderScope here;
        FuzzWriteTable("rw_sys.xml", "<root><string sheet='rw_sheet.xml'><load>rw_msg.xml</load></string>"
                                     "<item load='rw_items.xml'/><logingift load='rw_login.xml'/>"
                                     "<onlinegift load='rw_online.xml'/></root>");
        FuzzWriteTable("rw_msg.xml", "<root><string id='3829' text='%d/%d %n'/><string id='3828' text='%s'/>"
                                     "<string id='3257' text='Claim'/><string id='3258' text='Claimed'/>"
                                     "<string id='3887' text='%s %d'/><string id='3888' text='%s %d %s'/>"
                                     "<string id='1200' text='%d%%'/><string id='4100' text='%d'/></root>");
        FuzzWriteTable("rw_sheet.xml", "<root><sheetstring id='1140000001' text2='Gold'/></root>");
        // The three items differ on purpose of coverage: one with a declared icon and a quality
        // colour, one whose icon is undeclared, and one with no icon attribute.
        FuzzWriteTable("rw_items.xml", "<root><item id='1' type='1' icon='500' quality_color='4'/>"
                                       "<item id='2' type='27' icon='7'/><item id='3' type='2'/></root>");
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    FuzzBytes in{data, size};
    {
        TableFolderScope here;
        FuzzWriteTable("rw_login.xml", RwGiftTable(in, "logingift", "days"));
        FuzzWriteTable("rw_online.xml", RwGiftTable(in, "onlinegift", "OnlineMinute"));
    }
    if (!LoadFuzzTables("rw_sys.xml")) {
        FreeXmlDefine();
        FreeStringTables();
        return 0;
    }
    FuzzUiInput input;
    UiInput* previous = SetUiInput(&input);
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&RwLoader);
        m.Init();
        // The script state is given this manager's address, so it must be destroyed before the
        // manager is. DestroyWindowLua at the end of the block sees to that.
        InitWindowLua(&m);
        RwFuzzServices services;
        services.in = &in;
        std::unique_ptr<UiServiceRegistration<UiProgressionServices>> registration;
        if (in.U8() & 1) registration = std::make_unique<UiServiceRegistration<UiProgressionServices>>(&services);
        if (m.LoadWindowResource("rw.xml", false)) {
            CWndBase* top[3] = {m.CreateWnd(16200, 0, 0, nullptr, 0), m.CreateWnd(16500, 0, 0, nullptr, 0),
                                m.CreateWnd(16730, 0, 0, nullptr, 0)};
            // Handles are kept instead of pointers, because a later step can destroy these
            // windows. A window that failed to open is stored as 0.
            const WndHandle handles[3] = {top[0] ? top[0]->handle : 0, top[1] ? top[1]->handle : 0,
                                          top[2] ? top[2]->handle : 0};
            // Each global gets the real handle or 0. Lua needs no separator between the two
            // assignments, so "WND_ACTBOARD = 5 WND_BATTLE_PASS = 0" is a valid chunk. They are
            // set once, so after a window is destroyed its global still holds the old handle.
            const std::string globals = "WND_ACTBOARD = " + std::to_string(in.U8() & 1 ? handles[0] : 0) +
                                        " WND_BATTLE_PASS = " + std::to_string(in.U8() & 1 ? handles[1] : 0);
            if (CLuaObj* lua = GetLuaObj()) lua->RunBuffer(globals.data(), globals.size(), "globals");
            struct Slot {
                int parent, id;
            };
            // The first number picks the top window in handles, the second is the list's id below
            // it. The order must match the cases of RwAddRow.
            const Slot slots[6] = {{0, 16210}, {0, 16230}, {1, 16510}, {1, 16520}, {2, 16732}, {2, 16740}};
            // Looks the list up afresh on each call and gives null once its top window is gone,
            // which is why the steps test the result.
            const auto listOf = [&](int which) -> CWndList* {
                const Slot s = slots[which];
                CWndBase* parent = m.GetWnd(handles[s.parent]);
                return parent ? dynamic_cast<CWndList*>(m.FindChild(parent->handle, s.id)) : nullptr;
            };
            // Holds the last non-zero appdata read from a pressed row button, so that a later step
            // can put an outdated value on a button.
            uint32_t oldToken = 0;
            for (int step = 0; step < 48 && !in.Empty(); ++step) {
                const uint8_t op = in.U8();
                const int which = in.U8() % 6;
                CWndList* list = listOf(which);
                switch (op % 10) {
                    case 0:
                    case 1:
                        if (list) RwAddRow(in, list, which);
                        break;
                    case 2:
                        if (list) list->Clear();
                        break;
                    case 3:
                        // Works on the condition list in slot 5 whatever list was drawn, since
                        // only that type has row buttons. They are prepared with the top window's
                        // handle or with 0.
                        if (auto* c = dynamic_cast<CWndRCConditionList*>(listOf(5))) {
                            c->PrepareRowButtons(in.U8() & 1 ? handles[2] : 0);
                            for (WndHandle h : c->rowButtons)
                                if (CWndBase* b = m.GetWnd(h); b && in.U8() & 1) {
                                    // Read before the event fires, so it is the value the button
                                    // carried when pressed.
                                    if (b->appdata) oldToken = b->appdata;
                                    b->FireEvent(in.U8() % 3, 0, 0);
                                } else if (b && in.U8() % 4 == 0) {
                                    // Reached only when the button was not pressed, and then in
                                    // one case of four. Until a value has been saved, this writes
                                    // 0.
                                    b->appdata = oldToken;
                                }
                        }
                        break;
                    case 4:
                        if (auto* t = dynamic_cast<ItemTooltipList*>(list)) {
                            int id = 0;
                            // The row runs from -1 to 6, and the coordinates from -384 to 381 in
                            // steps of 3, so points fall on all sides of the list as well as on
                            // it.
                            t->GetTooltipItem(static_cast<int>(in.U8() % 8) - 1, static_cast<int8_t>(in.U8()) * 3,
                                              static_cast<int8_t>(in.U8()) * 3, &id);
                            ItemAtPoint(list, in.U8() + 0, in.U8() % 240, &id);
                        }
                        break;
                    case 5:
                        if (list) {
                            list->SetSel(static_cast<int>(in.U8() % 8) - 1, in.U8() & 1, false);
                            list->HitTest(in.U8() + 0, in.U8() % 240, 0, in.U8() & 1 ? 0x80000001u : 0u);
                        }
                        break;
                    case 6:
                        // Destroying is kept to one in eight of these steps because nothing opens
                        // the window again: its lists are gone for the rest of the input. The
                        // GetWnd test skips a window that is already destroyed.
                        if (in.U8() % 8 == 0) {
                            const WndHandle h = handles[in.U8() % 3];
                            if (m.GetWnd(h)) m.DestroyWnd(h);
                        }
                        break;
                    default:
                        input.x = in.U8() + 0, input.y = in.U8() % 240;
                        // Pressed and down get the same value, so a frame has either a fresh press
                        // or no button at all.
                        input.pressed[0] = in.U8() & 1;
                        input.down[0] = input.pressed[0];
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
        // Windows go first, while scripts, services and tables still exist; then the script state,
        // while the manager is still alive.
        m.DestroyAllWindows();
        DestroyWindowLua();
    }
    // The input object is local to this call and must not stay installed after it returns.
    SetUiInput(previous);
    GetScriptRefs().Clear();
    FreeXmlDefine();
    FreeStringTables();
    return 0;
}
