// The tooltip providers of stage windows, each reached through a real OnTooltip event of a
// fixture window bound by the stage's window-event table: slot names of empty slots, counts and
// stats, texts by id, item and magic tooltips by value, list row and quick-command slots, and the
// bindings the slot icons ask for. The string table shows each text's id and arguments.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/mall/mall_rows.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/game_controls/shop_rows.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/magic_tooltip.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui_logic/binding/binding_table.h"
#include "client/ui_logic/items/char_item_rows.h"
#include "client/ui_logic/starcard/star_card_rows.h"
#include "client/ui_logic/text/text_formatters.h"
#include "client/ui_logic/tooltips/providers.h"
#include "client/ui_logic/tooltips/tooltip_members.h"
#include "client/world/items/item.h"
#include "client/world/items/item_kinds.h"
#include "client/stage/stage_features.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace tooltip_providers_test {

using window_logic_test::WindowLogicHarness;

constexpr int kPanel = 30000, kCharInfo = 30001, kMakeWnd = 2801;
// kBoundSlot and kBoundMagicSlot stand for slot icons that get their provider from a later bind
// call. kProbe is the control on which expected tooltips are built, so that building them does not
// disturb the control under test.
constexpr int kSkillsWnd = 30002, kBoundSlot = 30010, kBoundMagicSlot = 30011, kProbe = 30012;

// The controls of the fixture panel (each a button with a tooltip).
constexpr int kPanelControls[] = {12542, 12543, 330, 27671, 12129, 25247, 159,  3035,  27028, 16809, 486,   484,   28010, 2471,  211,
                                  212,   213,   966,  2459,  10070, 3901,  3902,  3903,  3904,  3905,  3906,
                                  3907,  3908,  3909, 3910,  3911,  3912,  3913,  16026, 2016,  2017,  2018,
                                  2019,  2020,  2021, 2022,  2023,  16110, 16111, 16112, 16113, 16114, 16115,
                                  16116, 16117, 16118, 18001, 18040, 19016, 12713, 27678, 27679, 12153, 3244,
                                  2824,  390,   3755,  3763,  3770,  15004, 15007, 15008, 27303, 884, 923, 924, 925, 920, 922, kBoundSlot, kBoundMagicSlot, kProbe,
                                  853,   27322, 50101, 50110, 50021, 50251, 50270, 50401, 50201, 50072, 28240};
// The list controls of the panel (one row list each).
constexpr int kPanelLists[] = {12233, 478, 13411, 13431, 12345, 13561, 2964, 1242, 2917, 621, 27057, 2330, 28169};
// The pet window (its stat controls and their labels) and the mall window (its goods list).
constexpr int kPetWnd = 30003, kMallWnd = 30004;

// Every button uses tooltip template 30999 and the script handler Pass, which SetUp defines to
// return 1; the provider bound in the window-event table still runs. The caller gives each button
// its own x.
std::string Button(int id, int x) {
    return "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"" + std::to_string(x) +
           ",0,4,4\" tooltip=\"30999\" OnTooltip=\"Pass\"/>";
}
// The sale lists are made as sale-row lists (class 0x109), the others as plain lists.
std::string List(int id, int x) {
    const bool sale = id == 13411 || id == 13431 || id == 13561, assist = id == 12345;
    // The class number decides which list type is created, and the tests depend on it: they cast
    // 12345 to CWndAssistList, 2330 to CWndItemTree and 28169 to CWndAchCondList. With the plain
    // class 9 those casts would give null.
    const char* kind = sale ? "0x109" : assist ? "0x1009" : id == 621 ? "0x709" : id == 12404 ? "0xA09"
                     : id == 2330 ? "0x10E" : id == 28169 ? "0x9009" : "9";
    return "<window id=\"" + std::to_string(id) + "\" class=\"" + kind +
           "\" style=\"0x4000000\" range=\"" + std::to_string(x) +
           ",10,40,60\" cols=\"1\" rows=\"4\" tooltip=\"30999\" OnTooltip=\"Pass\"/>";
}
// Only the children's ids are written here. Their own window elements have to be in the loaded XML
// as well.
std::string Parent(int id, const std::vector<int>& children) {
    std::string out = "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"0,0,600,400\">";
    for (int c : children) out += "<child>" + std::to_string(c) + "</child>";
    return out + "</window>";
}

// Make records of the Make table for a test's life.
class MakeRecords {
public:
    // The table is allocated for the object's life, so the object must be created before the first
    // record is added and must stay in scope while tooltips read the table.
    MakeRecords() { kMakeTable.store->Allocate(static_cast<size_t>(kMakeTable.max)); }
    ~MakeRecords() { kMakeTable.store->Release(); }
    // The returned reference is the placed record itself, so a test can change a field between two
    // events and the next event sees the new value.
    MakeDefine& Add(int id) {
        auto* record = static_cast<MakeDefine*>(kMakeTable.store->NewRecord());
        kMakeTable.store->Place(id, record);
        return *record;
    }
};

// Mall records of the Mall table for a test's life.
class MallRecords {
public:
    MallRecords() { kMallTable.store->Allocate(static_cast<size_t>(kMallTable.max)); }
    ~MallRecords() { kMallTable.store->Release(); }
    MallDefine& Add(int id) {
        auto* record = static_cast<MallDefine*>(kMallTable.store->NewRecord());
        kMallTable.store->Place(id, record);
        return *record;
    }
};

// The feature records as the record providers read them, answering from the test's values.
struct FakeCards : UiStarCards {
    uint32_t StarPower() const override { return 0; }
    int32_t CardAt(int, int) const override { return 0; }
    int CardIcon(int32_t) const override { return 0; }
    int32_t PickCount(int) const override { return 0; }
    bool BingoPending() const override { return false; }
    int CoinState() const override { return 0; }
    void ShowTempSlot(WndHandle) override {}
    void ShowMainCard(WndHandle) override {}
    void AutoTakeCards() override {}
    void ShowExchange(WndHandle, int) override {}
    int ChangeExchangePage(WndHandle, int, int page, int) override { return page; }
    std::string ExchangeSummary() const override { return {}; }
    // Area 2 index 10 is empty; every other place names itself.
    std::string PlaceText(int area, int index) const override {
        return area == 2 && index == 10 ? "" : "place " + std::to_string(area) + "/" + std::to_string(index);
    }
    std::string CardText(int32_t card) const override { return "card " + std::to_string(card); }
    std::string LevelUpText() const override { return "level-up"; }
};
struct FakeStarCardServices : UiStarCardServices {
    FakeCards cards;
    UiStarCards* StarCards() override { return &cards; }
};
// pendingSerial is set by the single cases. Only code 2 has a suit value, 4, which is where the
// last two arguments of the expected pet stat line, 2 and 4, come from.
struct FakeProgression : UiProgressionServices {
    uint64_t pendingSerial = 0;
    uint64_t CollectionPendingSerial() override { return pendingSerial; }
    int32_t PetSuitValue(int code) override { return code == 2 ? 4 : 0; }
};
// Friends 5 and 6 get the same profile and differ only in name and status, so an empty tooltip for
// friend 6 is due to the offline status. The last four profile bytes are little endian: 00 28 6B
// EE is 0xEE6B2800, or 4000000000, a value that does not fit a signed 32-bit number.
struct FakeSocial : UiSocialServices {
    // Friend 5 is online with both profile blocks filled, friend 6 offline; no other friend.
    bool FindFriend(uint32_t serial, UiFriend* out) override {
        if (serial != 5 && serial != 6) return false;
        out->name = serial == 5 ? "Ivy" : "Oak";
        out->secondName = "likes cats";
        out->status = serial == 5 ? 2 : kUiFriendOffline;
        // Profile: sex byte 2, title byte 2, class byte 0, rank byte 3, value 4000000000.
        out->profileValues = {2, 0, 0, 0, 0, 2, 0, 3, 0x00, 0x28, 0x6B, 0xEE};
        // Birthday: March 21 (month index 2, day index 20), blood type 2; the rest of the block
        // is not read.
        out->profileDetails = {2, 20, 2, 0, 9, 9, 9, 9, 9, 9, 9};
        return true;
    }
    bool ChatRoomMemberName(uint32_t server, uint32_t member, std::string* out) override {
        // Only member 77 on server 2 is known. The name given for it holds a "%s", which must
        // reach the tooltip unchanged, so a name that was used as a format string would be
        // noticed.
        if (server != 2 || member != 77) return false;
        *out = "Mia%s";
        return true;
    }
    bool ConversationMemberName(uint32_t member, std::string* out) override {
        if (member != 78) return false;
        *out = "Noa";
        return true;
    }
    bool PendingFurniture(int key, int32_t* itemId, uint32_t* count, uint32_t* expiry) override {
        // Key -1 is the one pending piece, so a list row with value 0xFFFFFFFF finds it and one
        // with 0xFFFFFFFE, which is -2, does not.
        if (key != -1) return false;
        *itemId = 6003, *count = 2, *expiry = 0;
        return true;
    }
};

// SetUp builds the windows, binds the stage's event table to them and enters the own character. A
// test then sets an expected state, usually calls Before to mark the tooltip, fires the event
// through Tip and compares the lines. Expected item tooltips come from ItemLines, which calls the
// real builder, so the tests check which item and flags a provider picks rather than the wording
// of item tooltips.
class TooltipProviders : public ::testing::Test {
protected:
    void SetUp() override {
        std::string xml =
            "<window id=\"30999\" class=\"10\" style=\"0\" range=\"0,0,10,10\" fcolor=\"1\" lines=\"1\" words=\"0\"/>";
        std::vector<int> children;
        int x = 0;
        // The running x gives each control its own place, and the same pass collects the ids that
        // the panel must list as children.
        for (int id : kPanelControls) xml += Button(id, x++), children.push_back(id);
        for (int id : kPanelLists) xml += List(id, x++), children.push_back(id);
        xml += Parent(kPanel, children);
        xml += Button(358, 0) + "<window id=\"340\" class=\"2\" style=\"1\" range=\"0,0,20,8\"/>" +
               Parent(kCharInfo, {358, 340});
        xml += Button(2823, 0) + List(2814, 1) + Parent(kMakeWnd, {2823, 2814});
        xml += Button(12154, 0) + Parent(kSkillsWnd, {12154});
        xml += Button(904, 0) + Button(919, 1) + "<window id=\"888\" class=\"2\" style=\"1\" range=\"0,0,20,8\"/>" +
               "<window id=\"903\" class=\"2\" style=\"1\" range=\"0,0,20,8\"/>" + Parent(kPetWnd, {904, 919, 888, 903});
        xml += List(12404, 0) + Parent(kMallWnd, {12404});
        ASSERT_TRUE(f_.LoadWindows(xml));
        // Pass is the function that the OnTooltip attributes name. ASSIST_LIST_RES_ID is the
        // script global holding the id of the assist list, which the fixture gives to its list
        // 12345.
        ASSERT_TRUE(f_.Run("function Pass() return 1 end ASSIST_LIST_RES_ID = 12345"));
        // The handler has to exist and hold its bindings before the windows are opened, since each
        // one is opened with this table as its handler.
        f_.side().AttachWndHandler();
        f_.side().BindWindowEvents();
        CWndHandler* table = &f_.side().wndHandler();
        for (int id : {kPanel, kCharInfo, kMakeWnd, kSkillsWnd, kPetWnd, kMallWnd}) {
            // Four windows are also published under a script global, because what a control's
            // value means can depend on its window: in WND_SKILLS it is a life-skill entry and not
            // a skill id. The panel and the make window are opened without one.
            const char* global = id == kCharInfo    ? "WND_CHAR_INFO"
                                 : id == kSkillsWnd ? "WND_SKILLS"
                                 : id == kPetWnd    ? "WND_PET_INFO"
                                 : id == kMallWnd   ? "WND_MALL"
                                                    : nullptr;
            windows_[id] = f_.Open(id, global, table);
            ASSERT_NE(windows_[id], nullptr) << id;
        }
        own_ = f_.EnterOwnCharacter();
        ASSERT_NE(own_, nullptr);
        TooltipSettings() = {};
        // Comparison is turned off explicitly, so the expected lines do not depend on the default
        // that the reset above brings back.
        TooltipSettings().compare = false;
        // These texts take no arguments and show as the bare id. The ones registered after the
        // loop take a string and show it in brackets, as in "T3965[Charm]".
        for (int64_t id : {898, 899, 3998, 1698, 2506, 2893, 540, 541, 542, 543, 544, 545, 546, 547, 548, 1789, 2730,
                           3491, 3492, 3493, 3414, 3756, 3656, 3657, 919, 2688, 2689, 399})
            f_.UseText(id);
        f_.UseText(3965, {"%s"});
        f_.UseText(633, {"%s"});
        f_.UseText(717, {"%s"});
        f_.UseText(714, {"%s"});
        f_.UseText(703, {"%s"});
        Item(6001, "Sword");
        Item(6002, "Herb");
        Item(82050, "Charm");
    }

    // Items are made with type 30. The reference is the table's record, so a caller that needs
    // another type, such as 58 for furniture, sets it on the result.
    ItemDefine& Item(int id, const char* name) {
        ItemDefine& r = f_.AddItemRecord(id, 30);
        r.name = name;
        return r;
    }

    // The windows are searched in the order of their ids and the first match wins. An unknown id
    // records a test failure and gives null, so the helpers that use the result at once must be
    // called with ids of the fixture.
    CWndBase* Control(int id) {
        for (const auto& [top, wnd] : windows_)
            if (CWndBase* c = f_.Child(wnd, id)) return c;
        ADD_FAILURE() << "no control " << id;
        return nullptr;
    }

    // Fires OnTooltip on the control (p1: the row or index) and answers its tooltip's lines.
    std::vector<std::string> Tip(int id, uint32_t p1 = 0, int index = 0) {
        CWndBase* control = Control(id);
        if (!control) return {"no control"};
        // The tooltip is opened only when it is not open yet. That keeps a text set by Before in
        // place, so a provider that does nothing is seen to leave "before".
        if (!control->tooltipHandles[index]) control->OpenTooltip();
        // Event kind 5 is OnTooltip, the same number under which the tests look up bindings in the
        // handler table.
        f_.Fire(control, 5, p1, 0);
        return Lines(control, index);
    }
    std::vector<std::string> Lines(CWndBase* control, int index = 0) {
        auto* tip = dynamic_cast<CWndTooltip*>(f_.ui().Wnd().GetWnd(control->tooltipHandles[index]));
        if (!tip) return {"no tooltip"};
        std::vector<std::string> out;
        for (const MultiStaticLine& line : tip->lines) out.push_back(line.separator ? "---" : line.text);
        return out;
    }
    // Sets the tooltip's text so that a provider that leaves it shows "before".
    void Before(int id, int index = 0) {
        // The marker separates two outcomes that otherwise look alike: a provider that clears
        // gives no lines, while one that leaves the tooltip alone gives "before". Index 1 marks
        // the second tooltip.
        CWndBase* control = Control(id);
        if (!control->tooltipHandles[0]) control->OpenTooltip();
        if (index == 0) control->SetTooltipText("before");
        else control->SetTooltip2Text("before");
    }
    // The whole tooltip of the item record, built straight on a probe control.
    std::vector<std::string> ItemLines(int itemId, bool fixedAdvancement = false) {
        // The lines are copied out of the probe's tooltip, so a result stays valid when the next
        // call builds another item on the same control.
        CWndBase* probe = Control(kProbe);
        if (!probe->tooltipHandles[0]) probe->OpenTooltip();
        SetItemTooltipById(probe, nullptr, itemId, fixedAdvancement, false, false);
        return Lines(probe);
    }
    std::vector<std::string> ItemLines(const CItem* item) {
        // Here the tooltip is built from an item and not from its record, so what the item itself
        // carries, such as a time limit, can show in the lines too.
        CWndBase* probe = Control(kProbe);
        if (!probe->tooltipHandles[0]) probe->OpenTooltip();
        BuildItemTooltip(probe, nullptr, item, false, false, false);
        return Lines(probe);
    }
    CWndList* ListOf(int id) { return dynamic_cast<CWndList*>(Control(id)); }
    // The row goes to the end of the list, so rows are numbered in the order of the calls. The
    // value is unsigned, and negative row values are passed with the sign bit set. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void AddRow(int listId, uint32_t value) {
        CWndList* list = ListOf(listId);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->AppendItem(0, "row", 0));
        list->GetItem(list->GetItemCount() - 1)->appValue = value;
    }

    WindowLogicHarness f_;
    std::map<int, CWndBase*> windows_;
    CPlayerObject* own_ = nullptr;
};

TEST_F(TooltipProviders, EmptySlotsShowTheirSlotNames) {
    // Several controls share a text: 3908 and 3909 are both T547, and 16110 to 16118 repeat three
    // texts in turn. For 16115 the offset 5 leaves remainder 2, which gives the third text, T3493.
    const struct {
        int control, text;
    } cases[] = {
        {3901, 540},  {3902, 541},  {3903, 542},  {3904, 543},  {3905, 544},  {3906, 545},  {3907, 546},
        {3908, 547},  {3909, 547},  {3910, 548},  {3911, 542},  {3912, 543},  {3913, 1789}, {16026, 2730},
        {2016, 540},  {2017, 541},  {2018, 542},  {2019, 543},  {2020, 544},  {2021, 545},  {2022, 546},
        {2023, 548},  {16110, 3491}, {16111, 3492}, {16112, 3493}, {16113, 3491}, {16114, 3492}, {16115, 3493},
        {16116, 3491}, {16117, 3492}, {16118, 3493}, {18001, 3414}, {18040, 3414}, {19016, 3756},
    };
    for (const auto& c : cases) {
        // Marking the tooltip first shows that the provider really wrote the slot name and did not
        // just keep an earlier one.
        Before(c.control);
        EXPECT_EQ(Tip(c.control), std::vector<std::string>{"T" + std::to_string(c.text)}) << c.control;
    }
    // A filled costume slot shows its item instead.
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 244, 77, 6001), nullptr);
    // Control 2018 shows own slot 244, and the expected lines are built from the item in that
    // slot.
    EXPECT_EQ(Tip(2018), ItemLines(f_.stage().ownItems.GetAt(244)));
}

TEST_F(TooltipProviders, TextsCountsAndStatsByControl) {
    OwnMirror& mirror = f_.stage().Attributes().ownMirror;
    // The upper experience value is larger than 32 bits can hold. Cut to 32 bits it would read
    // 705032704, and the expected "1234/5000000000" would not match.
    mirror.experience = 1234, mirror.experienceHigh = 5000000000ull;
    mirror.attribute6 = 65, mirror.attribute7 = 100;
    // The stat line shows the current value, then the base and the difference: 12 over 10 gives a
    // green "+ 2", and 7 under 10 a red "- 3". With equal values the bracket is left out. The
    // label comes from the static control 340, not from a text id.
    mirror.statCurrent[0] = 12, mirror.statBase[0] = 10;
    dynamic_cast<CWndStatic*>(f_.Child(windows_[kCharInfo], 340))->SetText("Str");
    // The cases run in order on the same mirrors, so the first stat case still uses the 12 and 10
    // set above, and the later ones change only the current value. "T169865/100" is text 1698
    // followed directly by 65/100.
    const struct {
        const char* name;
        std::function<void()> setup;
        int control;
        uint32_t p1;
        std::vector<std::string> expected;
    } cases[] = {
        {"second password set", [&] { f_.stage().Character().Own().secondPasswordSet = 1; }, 12129, 0, {"T898"}},
        {"second password unset", [&] { f_.stage().Character().Own().secondPasswordSet = 0; }, 12129, 0, {"T899"}},
        {"fixed text", [] {}, 25247, 0, {"T3998"}},
        {"experience in 64 bits", [] {}, 159, 0, {"1234/5000000000"}},
        {"carried weight", [] {}, 3035, 0, {"T169865/100"}},
        {"stat above its base", [] {}, 358, 0, {"Str 12 (10 /C#00FF00+ 2/C*)"}},
        {"stat below its base", [&] { mirror.statCurrent[0] = 7; }, 358, 0, {"Str 7 (10 /C#FF0000- 3/C*)"}},
        {"stat at its base", [&] { mirror.statCurrent[0] = 10; }, 358, 0, {"Str 10"}},
        {"indexed text 0", [] {}, 27028, 0, {"T2506"}},
        {"indexed text 10 jumps", [] {}, 27028, 10, {"T2893"}},
        {"item 82050's name", [] {}, 16809, 0, {"T3965[Charm]"}},
    };
    for (const auto& c : cases) {
        c.setup();
        EXPECT_EQ(Tip(c.control, c.p1), c.expected) << c.name;
    }
    // Gauge n with its pair n + 9 for n 0 to 8; any other value leaves the tooltip unchanged.
    auto& gauges = f_.side().gaugeTable;
    // Each gauge holds 100 plus its index, so the numbers in the tooltip tell which entries were
    // read: gauge 0 with its pair 9 gives 100/109, gauge 8 with 17 gives 108/117.
    for (uint32_t k = 0; k < gauges.size(); ++k) gauges[k] = 100 + k;
    Control(330)->appdata = 0;
    EXPECT_EQ(Tip(330), std::vector<std::string>{"100/109"});
    Control(27671)->appdata = 8;
    EXPECT_EQ(Tip(27671), std::vector<std::string>{"108/117"});
    // 9 and 17 are entries of the gauge table too, but only as the second half of a pair, so as a
    // control's value they must be refused just like -1.
    for (uint32_t value : {9u, 17u, 0xFFFFFFFFu}) {
        Control(330)->appdata = value;
        Before(330);
        EXPECT_EQ(Tip(330), std::vector<std::string>{"before"}) << value;
    }
    // Any index is safe: a text that does not exist is empty.
    for (uint32_t p1 : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) EXPECT_EQ(Tip(27028, p1), std::vector<std::string>{}) << p1;
}

TEST_F(TooltipProviders, ItemsAndMagicsNamedByValuesAndGlobals) {
    f_.AddMagicRecord(501, 0);
    // Both results are taken before any provider runs, and the check that they differ makes sure
    // that a provider picking the wrong item cannot pass.
    const std::vector<std::string> sword = ItemLines(6001), herb = ItemLines(6002);
    ASSERT_FALSE(sword.empty());
    ASSERT_NE(sword, herb);
    // The reward control 486 reads MESSAGE_REWARD3; 484 reads MESSAGE_REWARD1, which is 0.
    ASSERT_TRUE(f_.Run("MESSAGE_REWARD1 = 0 MESSAGE_REWARD3 = 6001 MESSAGE_DICE_WIN = 6002"));
    // The reward controls ask for the item with fixed advancement, so the expected lines need the
    // flag set as well; the plain lines in sword are built without it.
    EXPECT_EQ(Tip(486), ItemLines(6001, true));
    Before(484);
    EXPECT_EQ(Tip(484), std::vector<std::string>{"before"});
    // The dice controls' item tooltips open with their caption (the builder's own line).
    std::vector<std::string> dice = {"T2688"};
    dice.insert(dice.end(), herb.begin(), herb.end());
    EXPECT_EQ(Tip(28010), dice);
    // Items by the control's value; a value above 8 (or any other outside its table) leaves the
    // viewed-equipment slot unchanged.
    Control(3244)->appdata = 6002;
    EXPECT_EQ(Tip(3244), herb);
    Control(2824)->appdata = 6001;
    EXPECT_EQ(Tip(2824), sword);
    // Only slot 0 of the viewed equipment is filled, so a tooltip showing the herb can only have
    // come from that slot.
    ASSERT_NE(f_.PutItem(f_.stage().Character().EquipView(), 0, 91, 6002), nullptr);
    // Value 0 is refused although slot 0 holds an item: the control's value is not used as the
    // slot number directly. Value 11, tried below, is the one that leads to slot 0.
    for (uint32_t value : {0u, 12u, 0xFFFFFFFFu}) {
        Control(2471)->appdata = value;
        Before(2471);
        EXPECT_EQ(Tip(2471), std::vector<std::string>{"before"}) << value;
    }
    Control(2471)->appdata = 11;  // slot 11 is read as slot 0
    EXPECT_EQ(Tip(2471), herb);
    // Magics by value: a positive value only.
    Control(12713)->appdata = 501;
    const std::vector<std::string> magic = Tip(12713);
    EXPECT_FALSE(magic.empty());
    // As a signed number this is -1. The provider must leave the tooltip as it is and not look for
    // a magic.
    Control(12713)->appdata = 0xFFFFFFFFu;
    Before(12713);
    EXPECT_EQ(Tip(12713), std::vector<std::string>{"before"});
}

TEST_F(TooltipProviders, QuickCommandSlotsOfTheCurrentPage) {
    f_.AddMagicRecord(502, 0);
    // The reference goes to page 1, so changes made to its entries later in the test are seen by
    // the next event. Controls 211 to 213 show entries 0 to 2 of the page named by
    // QUICK_COMMAND_PAGE. In each entry the first number is the kind and the second the id, serial
    // or emote index.
    auto& page = f_.stage().Character().QuickCommands()[1];
    page[0] = {2, 6001, 0};                           // 211: item by id
    page[1] = {0, 0, 0};                              // 212: empty
    page[2] = {CharacterArea::kQuickItemBySerial, 0x55, 0};  // 213: the bag item with serial 0x55
    ASSERT_TRUE(f_.Run("QUICK_COMMAND_PAGE = 1"));
    // Kind 3: the emote's name; an emote index outside the table shows none.
    f_.UseText(105502);
    // An emote's name is text 105500 plus its index, so index 2 gives T105502.
    page[1] = {3, 2, 0};
    EXPECT_EQ(Tip(212), std::vector<std::string>{"T105502"});
    // Index 66 is one past the last emote, 65. The entry is set but names nothing, and the tooltip
    // is cleared rather than left.
    page[1] = {3, 66, 0};
    Before(212);
    EXPECT_EQ(Tip(212), std::vector<std::string>{});
    page[1] = {0, 0, 0};
    EXPECT_EQ(Tip(211), ItemLines(6001));
    Before(212);
    EXPECT_EQ(Tip(212), std::vector<std::string>{}) << "kind 0 clears";
    Before(213);
    EXPECT_EQ(Tip(213), std::vector<std::string>{}) << "no bag item of that serial";
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 70, 0x55, 6002), nullptr);
    // The entry in the quick page has not changed; the item with its serial has only now entered
    // the bag. The serial is therefore looked up each time the tooltip is asked for.
    EXPECT_EQ(Tip(213), ItemLines(f_.stage().ownItems.GetAt(70)));
    // A page outside 0 to 3 leaves the tooltip.
    ASSERT_TRUE(f_.Run("QUICK_COMMAND_PAGE = 4"));
    // A wrong page and an empty entry are handled differently: the page leaves the old text in
    // place, whereas an entry of kind 0 empties it.
    Before(211);
    EXPECT_EQ(Tip(211), std::vector<std::string>{"before"});
}

TEST_F(TooltipProviders, SkillsByValueAndByLifeSkillEntry) {
    SkillDefine& mining = f_.AddSkillRecord(3, "Mining");
    // The two exclusive fields hold skill ids. Their names share one line: the first, Smelting,
    // stands directly in T714, and the second is wrapped in T703 and joined on, giving
    // "T714[SmeltingT703[Forging]]".
    mining.exclusive1 = 4;
    mining.exclusive2 = 5;
    mining.description = "Digs ore.";
    f_.AddSkillRecord(4, "Smelting");
    f_.AddSkillRecord(5, "Forging");
    const std::vector<std::string> full = {"T717[Mining]", "T714[SmeltingT703[Forging]]", " ", "Digs ore."};
    Control(12153)->appdata = 3;
    EXPECT_EQ(Tip(12153), full);
    // Negative values on the three text controls; ids above 36 show nothing.
    Control(27678)->appdata = 0xFFFFFFFFu;
    EXPECT_EQ(Tip(27678), std::vector<std::string>{"T3656"});
    Control(27679)->appdata = 0xFFFFFFFEu;
    EXPECT_EQ(Tip(27679), std::vector<std::string>{"T3657"});
    Control(12153)->appdata = 37;
    Before(12153);
    EXPECT_EQ(Tip(12153), std::vector<std::string>{"before"});
    // Inside WND_SKILLS the value is an own life-skill entry whose kind is the skill.
    auto* data = own_->PlayerData();
    ASSERT_NE(data, nullptr);
    // The lookup takes two steps in this window: value 2 selects life-skill entry 2, and that
    // entry's kind, 3, is the skill Mining. Read as a skill id, 2 would name no skill added here.
    LifeSkillEntry entry;
    entry.kind = 3;
    data->SetLifeSkill(2, entry);
    f_.Child(windows_[kSkillsWnd], 12154)->appdata = 2;
    EXPECT_EQ(Tip(12154), full);
    f_.Child(windows_[kSkillsWnd], 12154)->appdata = 5000;  // no such entry
    Before(12154);
    EXPECT_EQ(Tip(12154), std::vector<std::string>{"before"});
}

TEST_F(TooltipProviders, ListRowsWithoutDataClearTheTooltips) {
    f_.AddMagicRecord(503, 0);
    // 478: a positive row value is a magic, a row without a record or a negative row clears.
    AddRow(478, 503);
    EXPECT_FALSE(Tip(478, 0).empty());
    Before(478);
    EXPECT_EQ(Tip(478, 0xFFFFFFFFu), std::vector<std::string>{});
    Before(478);
    // Row 5 does not exist, because the list has only the one row added above. It clears the
    // tooltip in the same way as a negative row.
    EXPECT_EQ(Tip(478, 5), std::vector<std::string>{});
    // 12233: the costume deadline of the row's item in slots 231 to 240.
    f_.SetWallTime(1700000000);
    AddRow(12233, 6001);
    AddRow(12233, 6002);
    // The rows name items by record id, and the provider finds the matching item among the costume
    // slots. The item in slot 231 has a time limit one hour ahead; the one in slot 232 has none
    // and gets the fixed text T919.
    CItem* timed = f_.PutItem(f_.stage().ownItems, 231, 81, 6001);
    ASSERT_NE(timed, nullptr);
    timed->header.timeLimit = 1700000000 + 3600;
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 232, 82, 6002), nullptr);
    const std::vector<std::string> withDeadline = Tip(12233, 0);
    ASSERT_EQ(withDeadline.size(), 1u);
    // Only the start of the line is compared, because the rest is the formatted deadline.
    EXPECT_EQ(withDeadline[0].rfind("T633[", 0), 0u) << withDeadline[0];
    EXPECT_EQ(Tip(12233, 1), std::vector<std::string>{"T919"});
    // The sale lists: a negative row clears both tooltips; the bag list's row whose item left
    // the bag clears too.
    auto* goods = dynamic_cast<CWndSaleRowList*>(Control(13411));
    if (goods) {
        ASSERT_TRUE(goods->AppendItem(0, "", 0));
        ASSERT_TRUE(goods->SetItemData(0, new SaleRow{6002, 0, 1, 10, 0}));
        // This row has serial 0 and is shown from its item id, so the expected lines come from the
        // record. The row of list 13431 below carries serial 0x99 and is shown from the bag item
        // with that serial.
        EXPECT_EQ(Tip(13411, 0), ItemLines(6002));
        Before(13411, 1);
        Tip(13411, 0xFFFFFFFFu);
        EXPECT_EQ(Lines(Control(13411), 1), std::vector<std::string>{});
    }
    auto* sale = dynamic_cast<CWndSaleRowList*>(Control(13431));
    if (sale) {
        ASSERT_TRUE(sale->AppendItem(0, "", 0));
        ASSERT_TRUE(sale->SetItemData(0, new SaleRow{6001, 0, 1, 10, 0x99}));
        ASSERT_NE(f_.PutItem(f_.stage().ownItems, 71, 0x99, 6001), nullptr);
        EXPECT_EQ(Tip(13431, 0), ItemLines(f_.stage().ownItems.GetAt(71)));
        // The row stays in the list and still names item 6001. With serial 0x99 gone from the bag
        // the tooltip must be cleared, not filled from the record.
        f_.stage().ownItems.DeleteSlot(71);
        Before(13431);
        EXPECT_EQ(Tip(13431, 0), std::vector<std::string>{});
    }
    // The blocks above are skipped when a cast fails, so this check keeps the test from passing
    // without having run them.
    EXPECT_TRUE(goods && sale) << "the sale lists are made as sale-row lists";
}

TEST_F(TooltipProviders, SlotIconsAndItemListsAreBoundUnlessTheTableServesThem) {
    f_.AddMagicRecord(504, 0);
    CWndHandler& table = f_.side().wndHandler();
    EXPECT_EQ(table.Find(5, kBoundSlot), nullptr);
    f_.side().BindItemTooltip(kBoundSlot);
    f_.side().BindMagicTooltip(kBoundMagicSlot);
    const WindowBinding* quick = table.Find(5, 211);
    ASSERT_NE(quick, nullptr);
    // The bound member is copied before the second bind call, since the entry behind the pointer
    // is what that call could change.
    const WindowMember quickMember = quick->function;
    f_.side().BindItemTooltip(211);
    EXPECT_EQ(table.Find(5, 211)->function, quickMember) << "the quick-command provider stays";
    // The value packs the kind into the top byte and the id into the lower 24 bits: kind 2 is an
    // item and kind 1 a magic. For item 6001 that is 33554432 + 6001 = 33560433.
    Control(kBoundSlot)->appdata = 2u << 24 | 6001;
    EXPECT_EQ(Tip(kBoundSlot), ItemLines(6001));
    Control(kBoundMagicSlot)->appdata = 1u << 24 | 504;
    EXPECT_FALSE(Tip(kBoundMagicSlot).empty());
    // A value naming nothing clears both tooltips.
    Control(kBoundSlot)->appdata = 2u << 24 | 777;
    Before(kBoundSlot, 1);
    Tip(kBoundSlot);
    EXPECT_EQ(Lines(Control(kBoundSlot)), std::vector<std::string>{});
    EXPECT_EQ(Lines(Control(kBoundSlot), 1), std::vector<std::string>{});
}

TEST_F(TooltipProviders, DiceCaptionsGoToTheirTwoControls) {
    ASSERT_TRUE(f_.Run("MESSAGE_DICE_WIN = 0"));
    Before(28010);
    // The caption is added below the text that is already there, so "before" stays as the first
    // line. The call with null further down has to return without touching any window.
    AddSpecialTooltip(windows_[kPanel]);
    EXPECT_EQ(Lines(Control(28010)), (std::vector<std::string>{"before", "T2688"}));
    AddSpecialTooltip(nullptr);
}

TEST_F(TooltipProviders, TradeSlotsWithoutARecordedItemClear) {
    // Without a running trade the record has no item in any slot: an emptied slot or an ended
    // trade clears what the slot showed.
    for (int id : {3755, 3763, 3770}) {
        Before(id);
        EXPECT_EQ(Tip(id), std::vector<std::string>{}) << id;
    }
}

TEST_F(TooltipProviders, AssistRowsByKind) {
    f_.AddMagicRecord(505, 0);
    auto* list = dynamic_cast<CWndAssistList*>(Control(12345));
    ASSERT_NE(list, nullptr);
    // Kind 1 is a magic, kinds 2 and 4 are items and kind 3 is an emote. The rows that are not
    // shown cover the three ways to name nothing: an emote past the table, an item without a
    // record, and kind 9, which is unknown even though its id is a real item.
    const struct {
        int kind, id;
        bool shown;
    } rows[] = {{1, 505, true},   {2, 6001, true},   {4, 6002, true}, {3, 1, true},
                {3, 66, false},   {2, 777, false},   {9, 6001, false}};
    f_.UseText(105501);
    for (size_t i = 0; i < std::size(rows); ++i) {
        ASSERT_TRUE(list->AppendItem(0, "", 0));
        ASSERT_TRUE(list->SetItemData(static_cast<int>(i), new AssistRow{rows[i].kind, rows[i].id, 0, 0, 0}));
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        Before(12345);
        // The rows were added in the order of the array, so i is both the case and the row number
        // sent with the event.
        const std::vector<std::string> lines = Tip(12345, static_cast<uint32_t>(i));
        if (!rows[i].shown) EXPECT_EQ(lines, std::vector<std::string>{}) << i;
        else if (rows[i].kind == 1) EXPECT_FALSE(lines.empty() || lines[0] == "before") << i;
        else if (rows[i].kind == 3) EXPECT_EQ(lines, std::vector<std::string>{"T105501"}) << "the emote's name";
        else EXPECT_EQ(lines, ItemLines(rows[i].id)) << i;
    }
    Before(12345);
    EXPECT_EQ(Tip(12345, 0xFFFFFFFFu), std::vector<std::string>{});
}

TEST_F(TooltipProviders, MakeRowsAndProductsWithTheirMaterialsAndSkills) {
    f_.AddSkillRecord(3, "Mining");
    f_.AddSkillRecord(4, "Smelting");
    f_.AddMagicRecord(506, 0);
    // The table must be allocated before the first Add, and it is released at the end of the test,
    // after the last tooltip has been read.
    MakeRecords makes;
    MakeDefine& make = makes.Add(12);
    make.item = 6001;
    // Material places 0 and 2 are used and place 1 stays empty. The expected lines have no gap for
    // it: "Herb x 3" is followed directly by "Charm x 1".
    make.mat[0] = 6002, make.num[0] = 3;
    make.mat[2] = 82050, make.num[2] = 1;
    make.skill[0] = 3, make.skill[1] = 4;
    // 478: a negative row value names make record 12 (sign bit cleared), a positive one a magic.
    AddRow(478, 0x80000000u | 12u);
    AddRow(478, 506);
    // With the sign bit cleared the value names make record 13, which was never added, so the row
    // clears the tooltip. It must not be read as a magic instead.
    AddRow(478, 0x80000000u | 13u);  // no such record
    std::vector<std::string> product = ItemLines(6001);
    product.insert(product.end(), {"Herb x 3", "Charm x 1"});
    EXPECT_EQ(Tip(478, 0), product);
    const std::vector<std::string> magic = Tip(478, 1);
    EXPECT_FALSE(magic.empty());
    EXPECT_NE(magic, product);
    Before(478);
    EXPECT_EQ(Tip(478, 2), std::vector<std::string>{});
    // 2823 in the make window: the product of the selected row's record, then its skills.
    CWndList* recipes = dynamic_cast<CWndList*>(f_.Child(windows_[kMakeWnd], 2814));
    ASSERT_NE(recipes, nullptr);
    ASSERT_TRUE(recipes->AppendItem(0, "recipe", 0));
    // This list holds the record number as it is, without the sign bit that marks make records in
    // list 478.
    recipes->GetItem(0)->appValue = 12;
    // The button has no row of its own. It reads the record of the list's selected row, so the
    // selection must be made before the event is fired.
    recipes->SetSel(0, true, true);
    CWndBase* button = f_.Child(windows_[kMakeWnd], 2823);
    // The button's own item differs from the record's product, 6001, so the lines tell which of
    // the two was used.
    button->appdata = 6002;
    button->OpenTooltip();
    // The skills follow the item after a blank line, as one line that starts with T399 and joins
    // the names of both skills with a slash.
    const std::vector<std::string> skills = {" ", "T399Mining / Smelting"};
    const auto withSkills = [&](std::vector<std::string> lines) {
        lines.insert(lines.end(), skills.begin(), skills.end());
        return lines;
    };
    f_.Fire(button, 5, 0, 0);
    EXPECT_EQ(Lines(button), withSkills(ItemLines(6001))) << "flags 0: the record's product";
    make.flag = 4;
    f_.Fire(button, 5, 0, 0);
    EXPECT_EQ(Lines(button), withSkills(ItemLines(6002))) << "other flags: the control's item";
    // With flag 2 the control's item is shown as a rental. The 43200 minutes are divided by the
    // 1440 minutes of a day, which gives the 30 in T2613[30].
    make.flag = 2;
    f_.UseText(2613, {"%d"});
    f_.Fire(button, 5, 0, 0);
    const std::vector<std::string> rental = Lines(button);
    ASSERT_GE(rental.size(), 3u);
    EXPECT_EQ(rental[0], "Herb") << "a rental of the control's item";
    EXPECT_EQ(rental[1], "T2613[30]") << "2823 rents for 43200 minutes";
}

TEST_F(TooltipProviders, FuseSlotsResultFurnitureAndStallGoodsReadTheirItemsWhenShown) {
    CItem* placed = f_.PutItem(f_.stage().ownItems, 72, 0x72, 6001);
    CItem* result = f_.PutItem(f_.stage().ownItems, 73, 0x73, 6002);
    ASSERT_TRUE(placed && result);
    CItemFuse& fuse = f_.side().itemFuse;
    fuse.SetSlot(0, placed);
    EXPECT_EQ(Tip(15004), ItemLines(placed));
    Before(15007);
    EXPECT_EQ(Tip(15007), std::vector<std::string>{}) << "an empty fuse slot";
    // The fuse slot is not told about the removal. The empty tooltip that follows shows that the
    // placed item is searched for in the bag again at each event, so placed must not be used from
    // here on.
    f_.stage().ownItems.DeleteSlot(72);
    Before(15004);
    EXPECT_EQ(Tip(15004), std::vector<std::string>{}) << "the placed item left the bag";
    // The result: nothing before an answer, then the answer's item id or the own result slot.
    fuse.ClearResult();
    Before(15008);
    EXPECT_EQ(Tip(15008), std::vector<std::string>{"before"});
    // The two results name the item in different ways: A takes an item id and B an own slot. B is
    // set while A still holds 6001, and the tooltip then shows the item in slot 73.
    fuse.SetResultA(6001);
    EXPECT_EQ(Tip(15008), ItemLines(6001));
    fuse.SetResultB(73);
    EXPECT_EQ(Tip(15008), ItemLines(result));
    // A furniture slot shows furniture (type 58) only.
    Control(27303)->appdata = 73;
    Before(27303);
    EXPECT_EQ(Tip(27303), std::vector<std::string>{"before"}) << "a herb is no furniture";
    // Type 58 is what lets the chair in slot 74 show where the herb in slot 73 did not.
    f_.AddItemRecord(6003, 58).name = "Chair";
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 74, 0x74, 6003), nullptr);
    Control(27303)->appdata = 74;
    EXPECT_EQ(Tip(27303), ItemLines(f_.stage().ownItems.GetAt(74)));
    // A viewed stall's goods by serial in the stall container.
    f_.stage().stallItems.Reset(20);
    auto* goods = dynamic_cast<CWndSaleRowList*>(Control(13561));
    ASSERT_NE(goods, nullptr);
    ASSERT_TRUE(goods->AppendItem(0, "", 0));
    // The row carries a valid item id, but it counts only together with its serial. While 0x500 is
    // not in the stall the tooltip stays empty instead of showing the record.
    ASSERT_TRUE(goods->SetItemData(0, new SaleRow{6001, 0, 1, 10, 0x500}));
    Before(13561);
    EXPECT_EQ(Tip(13561, 0), std::vector<std::string>{}) << "not in the stall";
    CItem* offered = f_.PutItem(f_.stage().stallItems, 3, 0x500, 6001);
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(Tip(13561, 0), ItemLines(offered));
}

TEST_F(TooltipProviders, MallStorageEntriesNameTheirSenderAndServers) {
    f_.UseText(928, {"%s"});
    f_.UseText(3645);
    // The object is not passed to anything below; creating it is enough for the provider to find
    // the server list. It has to live until the last tooltip of the test has been asked for.
    CGameWnd game;
    // The third name contains format markers and must be shown literally. 64 is the highest id
    // that a 64-bit mask can hold, and id 0 has no bit at all, so "None" must not appear.
    const struct {
        const char* name;
        int id;
    } servers[] = {{"North", 1}, {"East", 2}, {"%s%n", 3}, {"Far", 64}, {"None", 0}};
    for (const auto& s : servers) {
        ServerInfo info;
        // Going through "%s" copies the name as plain data, so its own percent signs are not
        // interpreted, and the size keeps it within the field.
        std::snprintf(info.name, sizeof info.name, "%s", s.name);
        info.id = s.id;
        game.serverList_.push_back(info);
    }
    auto& storage = f_.side().mallStorage;
    // Bit n - 1 of the mask stands for server n: 0b101 selects servers 1 and 3, and bit 63 selects
    // 64. Bit 1 is clear, so East, server 2, gets no line.
    storage[0] = {2, 6001, "Ann", 0b101 | uint64_t{1} << 63};
    std::vector<std::string> expected = ItemLines(6001);
    expected.insert(expected.end(), {" ", "T928[Ann]", " ", "T3645", "/c$9North/c*", "/c$9%s%n/c*", "/c$9Far/c*"});
    EXPECT_EQ(Tip(12542), expected) << "servers 1, 3 and 64 of the list, in its order";
    // A sender's name is cut to 256 bytes; no mask, no server lines.
    storage[0] = {1, 6002, std::string(300, 'x'), 0};
    // With mask 0 the blank line and the T3645 heading are dropped too, so the sender's line is
    // the last one.
    expected = ItemLines(6002);
    expected.insert(expected.end(), {" ", "T928[" + std::string(256, 'x') + "]"});
    EXPECT_EQ(Tip(12542), expected);
    // An entry with count 0 falls back to the container, which the mall storage has none of.
    storage[1] = {0, 6001, "Bob", 1};
    Before(12543);
    EXPECT_EQ(Tip(12543), std::vector<std::string>{"before"});
}

TEST_F(TooltipProviders, PetWindowBarsSkillsAndDeadPets) {
    f_.UseText(2279, {"%I64u", "%I64u", "%d", "%d", "%d", "%d"});
    f_.UseText(936, {"%d"});
    f_.UseText(937, {"%d"});
    f_.UseText(938, {"%d", "%d"});
    PetMirror& pet = f_.stage().Objects().OwnPetMirror();
    // Both values are above the 32-bit limit and must be printed in full, for which text 2279 is
    // registered with two 64-bit formats. The negative mp below must keep its sign.
    pet.experience = 6000000000ull, pet.experienceHigh = 9000000000ull;
    pet.hp = 40, pet.maxHp = 50, pet.mp = -3, pet.maxMp = 20;
    pet.attribute53 = 70, pet.attribute54 = 15, pet.attribute55 = 8, pet.attribute56 = 10;
    // One tooltip for the three bars, 64-bit experience included.
    EXPECT_EQ(Tip(884), std::vector<std::string>{"T2279[6000000000|9000000000|40|50|-3|20]"});
    EXPECT_EQ(Tip(923), std::vector<std::string>{"T936[70]"});
    EXPECT_EQ(Tip(924), std::vector<std::string>{"T937[15]"});
    // The order is turned round: attribute56, here 10, comes first, and attribute55, the life
    // value 8, second.
    EXPECT_EQ(Tip(925), std::vector<std::string>{"T938[10|8]"});
    // 0 and -1 are the values on and just past the edge of a living pet. In both cases the
    // provider leaves the tooltip instead of clearing it.
    for (int32_t life : {0, -1}) {
        pet.attribute55 = life;
        Before(925);
        EXPECT_EQ(Tip(925), std::vector<std::string>{"before"}) << "no life line for " << life;
    }

    // Skill icons 920 to 922 show the pet's skills n = 0 to 2; an empty skill clears.
    f_.AddMagicRecord(503, 0);
    // Icon 920 + n shows value n, so only 922 has a magic, and 920 with value 0 is the empty
    // skill.
    pet.values = {0, 0, 503};
    CWndBase* probe = Control(kProbe);
    if (!probe->tooltipHandles[0]) probe->OpenTooltip();
    // The expected lines are built with the same function and arguments that the icon's tooltip
    // must match: no fixed cooldown is given, so -1 stands in the last place.
    SetMagicTooltip(probe, 503, false, -1);
    const std::vector<std::string> magic = Lines(probe);
    ASSERT_FALSE(magic.empty());
    EXPECT_EQ(Tip(922), magic);
    Before(920);
    EXPECT_EQ(Tip(920), std::vector<std::string>{});

    // The resurrection list's rows hold own slots: the dead pet there, an emptied slot clears.
    const int petItem = 6003;
    Item(petItem, "Pup").type = item_kind::kPet;
    CItem* dead = f_.PutItem(f_.stage().ownItems, 62, 0x900, petItem);
    ASSERT_NE(dead, nullptr);
    // The row values are own slot numbers: slot 62 holds the pet and slot 63 nothing. The loop
    // below also tries row 2, which does not exist, and a negative row.
    AddRow(2964, 62);
    AddRow(2964, 63);
    EXPECT_EQ(Tip(2964, 0), ItemLines(dead));
    for (uint32_t row : {1u, 2u, 0xFFFFFFFFu}) {
        Before(2964);
        EXPECT_EQ(Tip(2964, row), std::vector<std::string>{}) << row;
    }
}

TEST_F(TooltipProviders, RecordProvidersReadTheFeatureRecordsWhenShown) {
    FakeStarCardServices starCards;
    FakeProgression progression;
    FakeSocial social;
    // The registrations hold pointers to the three objects above. Being declared later, they are
    // destroyed first, so no service stays registered after its object is gone.
    UiServiceRegistration<UiStarCardServices> starCardsRegistration(&starCards);
    UiServiceRegistration<UiProgressionServices> progressionRegistration(&progression);
    UiServiceRegistration<UiSocialServices> socialRegistration(&social);
    f_.UseText(1699);
    f_.UseText(757, {"%s", "%s"});
    f_.UseText(1762, {"%d", "%s", "%s"});
    f_.UseText(1944, {"%d"});
    Item(6003, "Chair").type = 58;
    // The member row's server number 2 is turned into the name East through this list. As in the
    // storage test, creating the object is enough for the provider to find it.
    CGameWnd game;
    for (const auto& [name, id] : {std::pair<const char*, int>{"North", 1}, {"East", 2}}) {
        ServerInfo info;
        std::snprintf(info.name, sizeof info.name, "%s", name);
        info.id = id;
        game.serverList_.push_back(info);
    }
    OwnMirror& mirror = f_.stage().Attributes().ownMirror;
    PetMirror& pet = f_.stage().Objects().OwnPetMirror();
    for (int id : {888, 903})
        dynamic_cast<CWndStatic*>(f_.Child(windows_[kPetWnd], id))->SetText(id == 888 ? "Str" : "Res");
    // The rows of the member, conversation, guild and furniture lists.
    CWndList* members = ListOf(1242);
    ASSERT_TRUE(members->AppendItem(0, "", 0) && members->AppendItem(0, "", 0));
    // A member is named by two fields of its row: word is the server and appValue the member. Only
    // the pair 2 and 77 is known to FakeSocial.
    members->GetItem(0)->word = 2, members->GetItem(0)->appValue = 77;
    members->GetItem(1)->word = 1, members->GetItem(1)->appValue = 99;  // not in the directory
    AddRow(2917, 78);
    AddRow(2917, 79);
    CWndList* guild = ListOf(621);
    // The third argument of the guild tooltip, "3 days", is taken from the row's text, while the
    // id and the name come from the record attached to the row.
    ASSERT_TRUE(guild->AppendItem(kListItemText, "3 days", 0));
    auto* member = new GuildMemberRow{};
    member->memberId = 42;
    // The name has 20 letters, and the expected tooltip shows the first 16 of them, up to "p".
    std::snprintf(member->name, sizeof member->name, "%s", "Abcdefghijklmnopqrst");
    ASSERT_TRUE(guild->SetItemData(0, member));
    // A negative value is the key of a pending piece and any other an own slot number, so both
    // kinds share one list without a separate field.
    AddRow(27057, 0xFFFFFFFFu);  // pending piece -1
    AddRow(27057, 74);           // own slot 74
    AddRow(27057, 0xFFFFFFFEu);  // pending piece -2: none
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 74, 0x74, 6003), nullptr);
    // The item repeats what the provider has to make from the answer of PendingFurniture: record
    // 6003, count 2, bound to the own character. Its tooltip can then be compared as a whole.
    CItem pending;
    pending.SetDef(datas::GetItemData(6003));
    pending.header.itemId = 6003, pending.header.count = 2;
    char_item::BindToOwner(pending, f_.stage().Character().Own().id);
    // Slot and serial differ on purpose of the check: the collection case gives serial 0x77, which
    // only a search by serial can lead to slot 75.
    ASSERT_NE(f_.PutItem(f_.stage().ownItems, 75, 0x77, 6002), nullptr);
    // The mall's goods list: the row's item with its advancement and the good's extra lines.
    MallRecords malls;
    MallDefine& good = malls.Add(31);
    // The flag together with the limit of 3 produces the good's extra line T1944[3], which stands
    // below the item's lines after a blank one.
    good.flag = 0x80, good.time_limit = 3;
    MallListRow mallRow;
    mallRow.mallId = 31, mallRow.itemId = 6001;
    f_.side().FillMallList(12404, {mallRow});
    std::vector<std::string> mallLines = ItemLines(6001, true);
    mallLines.insert(mallLines.end(), {" ", "T1944[3]"});

    // The expected values are computed when this array is built, but the setups run only in the
    // loop. Items used in an expected value must therefore already be in their slots here. The
    // rows also build on each other: the stats set to 30 and 30 stay for the bonus case, and the
    // resistance case puts petByte back to 0. Rank points of -1 print unsigned, as 4294967295
    // after T1699.
    const struct {
        const char* name;
        std::function<void()> setup;
        int control;
        uint32_t p1;
        std::vector<std::string> expected;
    } cases[] = {
        {"rank points", [&] { mirror.attribute49 = -1; }, 853, 0, {"T16994294967295"}},
        {"house score", [&] {
             f_.stage().House().OnHouseInfo(stage_test::EncodeServerMessage(329, R"({"score": 120, "score_high": 300})"));
         }, 27322, 0, {"120/300"}},
        {"saved card 1", [] {}, 50101, 0, {"place 2/1"}},
        {"saved card 10 is empty", [] {}, 50110, 0, {"before"}},
        {"equipped card 1", [] {}, 50021, 0, {"place 3/1"}},
        {"temporary card 20", [] {}, 50270, 0, {"place 1/20"}},
        {"exchange card by value", [&] { Control(50401)->appdata = 10203; }, 50401, 0, {"card 10203"}},
        {"exchange icon without a card", [&] { Control(50401)->appdata = 0; }, 50401, 0, {"before"}},
        {"bingo cell's text by value", [&] { Control(50201)->appdata = 898; }, 50201, 0, {"T898"}},
        {"level-up summary", [] {}, 50072, 0, {"level-up"}},
        {"pet stat at its base", [&] { pet.stats[0] = {30, 30}; }, 904, 0, {"Str 30"}},
        {"pet stat with a bonus level", [&] { pet.petByte = 2; }, 904, 0, {FormatPetStatLine("Str", 0, 30, 30, 2, 4)}},
        {"pet resistance above its base", [&] { pet.petByte = 0, pet.resistances[9] = {50, 45}; }, 919, 0,
         {FormatPetStatLine("Res", 15, 50, 45, 0, 0)}},
        {"collection item by serial", [&] { progression.pendingSerial = 0x77; }, 28240, 0, ItemLines(f_.stage().ownItems.GetAt(75))},
        {"collection item gone", [&] { progression.pendingSerial = 0x78; }, 28240, 0, {}},
        {"chat-room member", [] {}, 1242, 0, {"T757[East|Mia%s]"}},
        {"chat-room member unknown", [] {}, 1242, 1, {}},
        {"chat-room negative row", [] {}, 1242, 0xFFFFFFFFu, {}},
        {"conversation member", [] {}, 2917, 0, {"Noa"}},
        {"conversation member unknown", [] {}, 2917, 1, {}},
        {"guild member", [] {}, 621, 0, {"T1762[42|Abcdefghijklmnop|3 days]"}},
        {"guild row without a record", [] {}, 621, 5, {}},
        {"pending furniture", [] {}, 27057, 0, ItemLines(&pending)},
        {"furniture in a slot", [] {}, 27057, 1, ItemLines(f_.stage().ownItems.GetAt(74))},
        {"pending furniture gone", [] {}, 27057, 2, {}},
        {"mall goods with extra lines", [] {}, 12404, 0, mallLines},
        {"mall row without data", [] {}, 12404, 1, {}},
    };
    for (const auto& c : cases) {
        c.setup();
        // The marker goes in after the setup and before the event, so a case that expects "before"
        // proves that the provider left the tooltip, and one that expects no lines proves that it
        // cleared it.
        Before(c.control);
        EXPECT_EQ(Tip(c.control, c.p1), c.expected) << c.name;
    }
    // The list providers marked to clear the second tooltip do.
    Before(12404, 1);
    Tip(12404, 0xFFFFFFFFu);
    EXPECT_EQ(Lines(Control(12404), 1), std::vector<std::string>{});
}

TEST_F(TooltipProviders, FriendRowsShowOnlineProfilesAndConditionRowsTheirQuestOrDescription) {
    FakeSocial social;
    UiServiceRegistration<UiSocialServices> socialRegistration(&social);
    f_.UseText(3948, {"%s", "%u", "%s", "%s", "%s", "%s", "%d", "%d", "%s", "%s"});
    f_.UseTexts({738, 1032, 1702, 404, 402, 2875, 2876, 2877});
    // The friend tree: friend 5 (online), friend 6 (offline), friend 7 (gone from the list), a
    // group heading.
    auto* tree = dynamic_cast<CWndItemTree*>(Control(2330));
    ASSERT_NE(tree, nullptr);
    // The tree mixes two row types. Friend 7 is unknown to FakeSocial, so its row stands for a
    // friend who has left the list while the tree still shows the row.
    const FriendTreeRow treeRows[] = {FriendMemberRow{5}, FriendMemberRow{6}, FriendMemberRow{7},
                                      FriendGroupRow{"Guild", FriendGroupKind::Group}};
    for (const FriendTreeRow& row : treeRows) {
        ASSERT_TRUE(tree->AppendItem(kListItemText, "", 0));
        // Each tree row gets its own heap copy, as the array's element is const and local to the
        // test.
        ASSERT_TRUE(tree->SetItemData(tree->GetItemCount() - 1, new FriendTreeRow(row)));
    }
    // The condition list: a quest condition, one whose quest has no record, a counting condition
    // with its rule values in its description, and a row whose achievement has no record.
    TableFixture<AchievementDefine> achievements{kAchievementTable};
    TableFixture<QuestDefine> quests{kQuestTable};
    QuestDefine& quest = quests.Add(700);
    quest.name = "Lost lamb";
    quest.foreword = "Find the lamb.";
    quest.begin = "Shepherd";
    quest.afterword = "50 gold";
    AchievementDefine& questCondition = achievements.Add(11);
    // For rule type 19 the first parameter is the quest's id. Quest 700 exists and supplies the
    // three lines; 701 does not, and that row shows nothing.
    questCondition.rule_type = 19, questCondition.rule_param[0] = 700;
    AchievementDefine& lostQuest = achievements.Add(12);
    lostQuest.rule_type = 19, lostQuest.rule_param[0] = 701;
    AchievementDefine& counting = achievements.Add(13);
    // Marker %n stands for rule_param[n - 1], so %1 gives 25 and %9 gives -4. There is no place
    // for %0, and the percent sign after 100 has no digit, so both remain in the text.
    counting.rule_type = 3, counting.rule_param[0] = 25, counting.rule_param[8] = -4;
    counting.description = "Hunt %1 wolves (%9, %0, 100%)";
    auto* conditions = dynamic_cast<CWndAchCondList*>(Control(28169));
    ASSERT_NE(conditions, nullptr);
    for (int id : {11, 12, 13, 14}) {
        ASSERT_TRUE(conditions->AppendItem(kListItemText, "", 0));
        ASSERT_TRUE(conditions->SetItemData(conditions->GetItemCount() - 1, new AchCondRow{0, id}));
    }
    // The stored birthday counts from 0, so month 2 and day 20 show as 3 and 21. The empty place
    // after T1032 is an argument that was passed without text, and it keeps its position in the
    // line.
    const struct {
        const char* name;
        int control;
        uint32_t p1;
        std::vector<std::string> expected;
    } cases[] = {
        {"online friend", 2330, 0, {"T3948[T738|4000000000|T1032||T1702|likes cats|3|21|T404|T402]"}},
        {"offline friend", 2330, 1, {}},
        {"friend gone from the list", 2330, 2, {}},
        {"group heading", 2330, 3, {}},
        {"row past the end", 2330, 4, {}},
        {"negative row", 2330, 0xFFFFFFFFu, {}},
        {"quest condition", 28169, 0, {"T2875Find the lamb.", "T2876Shepherd", "T287750 gold"}},
        {"quest condition without its quest", 28169, 1, {}},
        {"counting condition", 28169, 2, {"Hunt 25 wolves (-4, %0, 100%)"}},
        {"condition without its achievement", 28169, 3, {}},
        {"negative condition row", 28169, 0xFFFFFFFFu, {}},
    };
    for (const auto& c : cases) {
        Before(c.control);
        EXPECT_EQ(Tip(c.control, c.p1), c.expected) << c.name;
    }
}

TEST_F(TooltipProviders, NoProviderOfTheBindingTableIsLeftUnbuilt) {
    // Every tooltip member of the binding table runs once on a probe control; a member left
    // unbuilt would trace its name.
    ForgetNotBuiltMemberTraces();
    // Only traces written after this point are looked at, so the counter must be read before the
    // members run.
    const uint32_t from = GetTraceRing().Counter();
    CWndBase* probe = Control(kProbe);
    std::set<std::string> members;
    // Kind 5 selects the OnTooltip rows. Several rows can share a member, so the set counts
    // distinct names, though every row's member is called.
    for (const WindowBindingRow& row : WindowBindingRows())
        if (row.kind == 5) {
            members.insert(row.name);
            // The member is called directly, past the event, on a control that is not its own and
            // with row -1. Each provider must cope with both.
            row.member(f_.stage(), probe, 0xFFFFFFFFu, 0);
        }
    std::set<std::string> notBuilt;
    for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
        if (e.name == "NotBuiltMember") notBuilt.insert(reinterpret_cast<const char*>(e.data));
    EXPECT_EQ(notBuilt, std::set<std::string>{});
    // Without this lower limit the test would also pass if the loop found no tooltip rows at all.
    EXPECT_GT(members.size(), 60u) << "every tooltip row was run";
}

// The quick emotes as the progression set keeps them: four slots, -1 empty.
class QuickEmoteRecords : public stage_test::RecordingProgressionRecords {
public:
    // The range is checked before the index is used, and any slot outside 0 to 3 answers -1, the
    // same as an empty one.
    int GetQuickEmote(int slot) override { return slot >= 0 && slot <= 3 ? quick[size_t(slot)] : -1; }
    std::array<int, 4> quick{-1, -1, -1, -1};
};

TEST(EmoteTooltips, QuickEmotesAndTheEmoteListNameTheirEmote) {
    // The factory must be registered before MakeProc, which creates the stage that asks for it. It
    // is removed again right after, so stages made by other tests do not get these records.
    RegisterProgressionRecords([](CStageProc&) -> std::unique_ptr<IProgressionRecords> {
        return std::make_unique<QuickEmoteRecords>();
    });
    WindowLogicHarness h;
    h.MakeProc();
    RegisterProgressionRecords(nullptr);
    // The cast fails if the stage did not take its records from the factory above, and the test
    // then stops before it uses them.
    auto* emotes = dynamic_cast<QuickEmoteRecords*>(&h.stage().progression());
    ASSERT_NE(emotes, nullptr);
    std::string xml = "<window id=\"30999\" class=\"10\" style=\"0\" range=\"0,0,10,10\" fcolor=\"1\" lines=\"1\" words=\"0\"/>";
    for (int id : {3003, 3004, 3005, 3006}) xml += Button(id, id - 3003);
    xml += List(3017, 5) + Parent(kPanel, {3003, 3004, 3005, 3006, 3017});
    ASSERT_TRUE(h.LoadWindows(xml));
    ASSERT_TRUE(h.Run("function Pass() return 1 end"));
    h.side().AttachWndHandler();
    h.side().BindWindowEvents();
    CWndBase* panel = h.Open(kPanel, nullptr, &h.side().wndHandler());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(h.EnterOwnCharacter(), nullptr);
    for (int64_t id : {105500, 105507, 105565}) h.UseText(id);
    // The four slots cover an ordinary emote, an empty slot, the last emote and emote 0. Zero must
    // count as an emote, so only -1 may be taken as empty.
    emotes->quick = {7, -1, 65, 0};
    auto* list = dynamic_cast<CWndList*>(h.Child(panel, 3017));
    ASSERT_NE(list, nullptr);
    // The rows hold the first and the last emote, one past the end and -1. Row numbers 4 and -1 in
    // the cases below are outside the list itself.
    for (uint32_t emote : {0u, 65u, 66u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(list->AppendItem(0, "row", 0));
        list->GetItem(list->GetItemCount() - 1)->appValue = emote;
    }
    const struct {
        int control;
        uint32_t p1;
        std::vector<std::string> expected;
    } cases[] = {
        {3003, 0, {"T105507"}},  // quick emote 0 holds emote 7
        {3004, 0, {}},           // an empty slot: an empty tooltip
        {3005, 0, {"T105565"}},  // the last emote of the table
        {3006, 0, {"T105500"}},  // emote 0 is an emote, not an empty slot
        {3017, 0, {"T105500"}},
        {3017, 1, {"T105565"}},
        {3017, 2, {}},           // past the emote table
        {3017, 3, {}},           // a negative emote
        {3017, 4, {}},           // no such row
        {3017, 0xFFFFFFFFu, {}},
    };
    for (const auto& c : cases) {
        CWndBase* control = h.Child(panel, c.control);
        ASSERT_NE(control, nullptr);
        if (!control->tooltipHandles[0]) control->OpenTooltip();
        // Every case starts from the marker, so an expected empty result means that the tooltip
        // was cleared.
        control->SetTooltipText("before");
        h.Fire(control, 5, c.p1, 0);
        auto* tip = dynamic_cast<CWndTooltip*>(h.ui().Wnd().GetWnd(control->tooltipHandles[0]));
        ASSERT_NE(tip, nullptr);
        std::vector<std::string> lines;
        for (const MultiStaticLine& line : tip->lines) lines.push_back(line.text);
        EXPECT_EQ(lines, c.expected) << c.control << " row " << c.p1;
    }
}

TEST_F(TooltipProviders, AListRangeGoesToItsScrollBar) {
    ASSERT_TRUE(f_.LoadWindows(R"(<window id="30020" class="9" style="0x4000000" range="0,0,40,60" cols="1" rows="2">
<child>30021</child></window><window id="30021" class="6" style="1" range="30,0,8,60"/>)"));
    CWndBase* list = f_.Open(30020);
    ASSERT_NE(list, nullptr);
    auto* bar = dynamic_cast<CWndScroll*>(f_.Child(list, 30021));
    ASSERT_NE(bar, nullptr);
    SetListRange(list, 3, 9);
    EXPECT_EQ(bar->GetMax(), 9);
    // Neither call has a list to work on. The bar checked afterwards still has its maximum of 9,
    // so they changed nothing.
    SetListRange(Control(kProbe), 1, 2);  // no list: nothing
    SetListRange(nullptr, 1, 2);
    EXPECT_EQ(bar->GetMax(), 9);
}

// The pet-detail mode (binding 6 held) changed: the list the mouse rests on fires its tooltip event
// again for the row under the mouse; the mode unchanged, or the mouse over no list, fires nothing.
TEST_F(TooltipProviders, APetDetailModeChangeAsksTheListUnderTheMouseAgain) {
    ASSERT_TRUE(f_.LoadWindows(
        R"(<window id="30030" class="9" style="0x4000001" range="100,100,80,60" cols="1" rows="3" OnTooltip="RecordRow"/>)"
        R"(<window id="30031" class="2" style="1" range="300,100,40,16"/>)"));
    ASSERT_TRUE(f_.Run("ROWS = '' function RecordRow(h, id, p1, p2) ROWS = ROWS .. p1 .. ',' .. p2 .. ' ' return 1 end"));
    auto* list = dynamic_cast<CWndList*>(f_.Open(30030));
    CWndBase* label = f_.Open(30031);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(label, nullptr);
    for (const char* row : {"one", "two", "three"}) ASSERT_TRUE(list->AddItem(kListItemText, row, 0));
    // The object replaces the input source, so the steps decide where the mouse is. It is a local
    // variable, and the previous source must be put back before the test ends.
    struct Mouse : UiInput {
        int x = 0, y = 0;
        void GetMousePos(int* px, int* py) override { *px = x, *py = y; }
    } mouse;
    UiInput* previous = SetUiInput(&mouse);
    CStageProc& proc = f_.stage();
    // The mode starts at 0, so the first step, with mode 1, counts as a change.
    proc.petDetailMode = 0;
    auto rows = [&] { return f_.Text("ROWS"); };
    // The list starts at y 100 and shows three rows in 60 pixels, 20 each: y 130 is 30 below the
    // top and falls in row 1, y 105 in row 0. The recorded "1,0 " is the row followed by the
    // second parameter.
    struct Step {
        const char* what;
        CWndBase* hovered;
        int x, y, mode;
        const char* rows;
    } const steps[] = {
        {"held over the second row", list, 120, 130, 1, "1,0 "},
        {"still held", list, 120, 130, 1, ""},
        {"released over the first row", list, 120, 105, 0, "0,0 "},
        {"held over a label", label, 310, 105, 1, ""},
        {"released over nothing", nullptr, 120, 105, 0, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The record is emptied before each step, so a step sees only the events it caused itself.
        ASSERT_TRUE(f_.Run("ROWS = ''"));
        f_.ui().Wnd().hoverWnd = s.hovered;
        mouse.x = s.x, mouse.y = s.y;
        proc.SetPetDetailMode(s.mode);
        EXPECT_EQ(proc.petDetailMode, s.mode);
        EXPECT_EQ(rows(), s.rows);
    }
    f_.ui().Wnd().hoverWnd = nullptr;
    SetUiInput(previous);
}

// The comparison key over a control whose tooltip is shown, with the mouse inside the control:
// the tooltip is asked again (it may take the key), then, the key not taken, the comparison
// setting turns over and the tooltip is asked once more and stays shown. A
// hidden tooltip, the mouse outside the control or no control under the mouse change nothing.
TEST_F(TooltipProviders, TheCompareKeyTurnsTheSettingOverAndAsksTheShownTooltipAgain) {
    ASSERT_TRUE(f_.LoadWindows(
        R"(<window id="30040" class="2" style="1" range="100,100,40,16" tooltip="30999" OnTooltip="CountTip"/>)"));
    // The handler only counts, so TIPS is the number of times the tooltip has been asked for since
    // the start of the test.
    ASSERT_TRUE(f_.Run("TIPS = 0 function CountTip(h, id, p1, p2) TIPS = TIPS + 1 return 1 end"));
    CWndBase* label = f_.Open(30040);
    ASSERT_NE(label, nullptr);
    label->OpenTooltip();
    auto* tip = dynamic_cast<CWndTooltip*>(f_.ui().Wnd().GetWnd(label->tooltipHandles[0]));
    ASSERT_NE(tip, nullptr);
    label->SetTooltipText("worn item");
    struct Mouse : UiInput {
        int x = 0, y = 0;
        void GetMousePos(int* px, int* py) override { *px = x, *py = y; }
    } mouse;
    UiInput* previous = SetUiInput(&mouse);
    // The setting is shared by all tests, so the steps are written relative to its present value,
    // and that value is put back at the end.
    const bool before = TooltipSettings().compare;
    // The counts add up over the steps. A key press that takes effect asks twice, once before the
    // setting turns over and once after, so they go from 2 to 4 and finally to 6. The label covers
    // x 100 to 140 and y 100 to 116, which puts 300,300 outside it.
    struct Step {
        const char* what;
        bool hovered, shown;
        int x, y;
        bool compare;
        const char* asked;
    } const steps[] = {
        {"shown, the mouse inside", true, true, 110, 105, !before, "2"},
        {"again: turned back", true, true, 130, 110, before, "4"},
        {"the mouse outside the control", true, true, 300, 300, before, "4"},
        {"the tooltip hidden", true, false, 110, 105, before, "4"},
        {"no control under the mouse", false, true, 110, 105, before, "4"},
        {"shown once more", true, true, 110, 105, !before, "6"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        f_.ui().Wnd().hoverWnd = s.hovered ? label : nullptr;
        // Visibility is set anew in every step, because one step hides the tooltip and the last
        // one needs it shown again.
        tip->Show(s.shown);
        mouse.x = s.x, mouse.y = s.y;
        f_.side().ToggleTooltipCompare();
        EXPECT_EQ(TooltipSettings().compare, s.compare);
        EXPECT_EQ(f_.Text("TIPS"), s.asked);
        EXPECT_EQ(bool(tip->visible), s.shown);
    }
    TooltipSettings().compare = before;
    f_.ui().Wnd().hoverWnd = nullptr;
    SetUiInput(previous);
}

}  // namespace tooltip_providers_test
