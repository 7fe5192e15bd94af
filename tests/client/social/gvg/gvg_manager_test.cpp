// The guild-versus-guild manager driven as its window scripts and the event stream drive it: the
// points shop (counts clamped, rows of known items with a price, the purchase's limits in 64
// bits, the confirmation and request 347 checked by the local server's decoder), the battle
// list's buttons, and the battlefield's names, scores and leader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/social/stage/social_records.h"
#include "client/ui/game_controls/img_number.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"
#include "tests/client/stage/support/server_messages.h"

namespace gvg_manager_test {

using stage_test::EncodeServerMessage;

// SetUp gives this id to both the player object and the stage's own character, so an event 63
// carrying it reaches that object. kOwnId + 1 serves as an id with no object behind it.
constexpr uint32_t kOwnId = 20001;

// The kind is printed in decimal, so 0xD009 becomes class="53257". The extra text goes into the
// tag as it stands and must already be well-formed attributes.
std::string Control(int id, int kind, const std::string& extra = "", const char* style = "1") {
    return "<window id=\"" + std::to_string(id) + "\" class=\"" + std::to_string(kind) + "\" style=\"" + style +
           "\" range=\"0,0,80,16\" " + extra + "/>";
}
// Children are named by id alone; each id still needs its own definition, which GvGWindows adds
// through Control.
std::string Parent(int id, const std::vector<int>& children) {
    std::string p = "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"0,0,500,400\">";
    for (int c : children) p += "<child>" + std::to_string(c) + "</child>";
    return p + "</window>";
}
// The ids must match those the manager looks up. Window 25100 holds the main controls, 25202 is
// the purchase confirmation, 25210 the battlefield and 25150 the score numbers.
std::string GvGWindows() {
    std::string xml = R"(<icon id="801" dir="wnd" normal="guildlogo0"/><icon id="805" dir="wnd" normal="guildlogo4"/>)";
    xml += Parent(25100, {25126, 25127, 25132, 25167, 25171, 25181, 25182, 25183, 25184, 25185, 25186, 25187, 25188,
                                     25189, 25190, 25193, 25194, 25200, 25201});
    xml += Control(25126, 5) + Control(25127, 5) + Control(25181, 5) + Control(25182, 5);
    // 25132 receives the battles of message 371 and 25167 the ranks of message 373. The shop on
    // the next line, 25193, has to come out as a CWndSaleRowList, because the fixture's Shop()
    // casts to that type.
    xml += Control(25132, 0xD009, "cols=\"1\" rows=\"6\"", "0x4000001") + Control(25167, 0xE009, "cols=\"1\" rows=\"6\"");
    xml += Control(25193, 0x109, "cols=\"1\" rows=\"6\"", "0x4000001");
    for (int id : {25171, 25183, 25184, 25185, 25186, 25187, 25188, 25189, 25190, 25194, 25200, 25201}) xml += Control(id, 2);
    xml += Parent(25202, {13452, 13454, 13455}) + Control(13452, 0x109, "cols=\"1\" rows=\"6\"", "0x4000001") + Control(13454, 2) +
           Control(13455, 2);
    xml += Parent(25210, {25212, 25214, 25215, 25216, 25218, 25219, 25220});
    for (int id : {25212, 25214, 25215, 25216, 25218, 25219, 25220}) xml += Control(id, 2);
    xml += Parent(25150, {25151, 25152}) + Control(25151, 0x101) + Control(25152, 0x101);
    return xml;
}

// Reports an empty bag with room for 100000. In the purchase cases item 3 weighs nothing, so only
// item 1, at 1200000 a piece, can run into the weight limit.
struct FakeWeights : UiBagServices {
    UiServiceRegistration<UiBagServices> registration{this};
    int maximum = 100000, current = 0;
    bool Weights(int* m, int* c) override {
        *m = maximum, *c = current;
        return true;
    }
};

class GvGManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The entries with %s or %d are formats the manager fills in: 3394 with "Dawn" gives "Side
        // Dawn", 3390 with 10 gives "Score 10". The T-prefixed texts carry their own number, so a
        // refusal in the message log shows which string was chosen.
        ASSERT_TRUE(f_.LoadStrings({{421, "T421 nothing chosen"}, {343, "T343 over the limit"}, {3393, "T3393 too few points"},
                                    {377, "T377 too heavy"}, {3391, "Tie"}, {3394, "Side %s"}, {3390, "Score %d"},
                                    {3389, "Value %d"}, {3363, "Attend"}, {3364, "Attended"}, {3365, "Enter"},
                                    {3366, "Ended"}, {3367, "Running"}, {1032, "Moon"}}));
        // Three items cover the shop's cases: item 1 is heavy enough to overflow a 32-bit sum,
        // item 2 carries a flag and weighs 1, and item 3 weighs nothing, so price limits can be
        // tested without the weight interfering. Id 99 is left undefined for the unknown-item row.
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable,
                                 R"(<item id="1" type="1" icon="1" weight="1200000"/>)"
                                 R"(<item id="2" type="26" flag="268435456" icon="1" weight="1"/>)"
                                 R"(<item id="3" type="1" icon="1" weight="0"/>)"));
        ASSERT_TRUE(f_.LoadWindows(GvGWindows()));
        SetUiWindowLogic(nullptr);
        // The message log is shared outside the fixture, so lines left by an earlier test would
        // otherwise show up in this one's Lines().
        ClearSystemMessages();
        f_.WriteFile("objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile("objects.def"), 0);
        sprites_.spaceValue = 0;
        // The stage only borrows this sprite manager, which belongs to the fixture. It has to be
        // in place before the player object is created, and TearDown takes it away again.
        f_.stage().spriteManager_ = &sprites_;
        if (CSprite* own = f_.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites_.mainPlayer = own->handle;
        ASSERT_NE(Own(), nullptr);
        // The two fields get different values on purpose of the check: the battlefield treats
        // pairC as the own side. With side at 2 and pairC at 1, code reading the wrong field would
        // swap the names, scores and values.
        Own()->side = 2;
        Own()->pairC = 1;
        f_.stage().Character().Own().id = kOwnId;
        f_.social().CreateGvGManager(f_.stage().wndManager_);
        ASSERT_NE(f_.social().gvg, nullptr);
        // These script functions are replaced by recorders, so a test can compare the calls and
        // their order as text such as "CreateGvGScoreWnd()".
        f_.Record({"CreateGvGBattlefieldWnd", "CreateGvGScoreWnd", "DestroyGvGBattlefieldWnd", "DestroyGvGScoreWnd",
                   "OnCloseGvGUI"});
        // Opening the window stores its handle in the script global WND_GVG, which In() reads to
        // find controls.
        ASSERT_NE(f_.Open(25100, "WND_GVG"), nullptr);
    }
    // The stage's pointer is cleared before the sprites go. sprites_ is declared after f_ and so
    // is destroyed first; without this step the stage would be left pointing at a dead manager
    // while f_ is torn down.
    void TearDown() override {
        f_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeAllThings();
    }
    CGvGManager& gvg() { return *f_.social().gvg; }
    CCharObject* Own() { return AsCharObjectOf(f_.stage().OwnCharacter()); }
    // Returns null when the window is not open or holds no such control, and the tests use that
    // null as proof that the confirmation has closed. The search goes below direct children: 13454
    // is found from WND_GVG although its parent is 25202.
    CWndBase* In(const char* global, int id) {
        CWndManager& m = *f_.stage().wndManager_;
        CWndBase* w = m.GetWnd(static_cast<WndHandle>(f_.Number(global)));
        return w ? m.FindChild(w->handle, id) : nullptr;
    }
    std::string TextOf(CWndBase* w) {
        auto* s = dynamic_cast<CWndStatic*>(w);
        return s ? s->ShownText() : "<none>";
    }
    // The icon id a control shows (-1 none, 0 one without a definition).
    int IconOf(CWndBase* control) {
        if (!control || !control->mainIcon) return -1;
        // Icons are matched by the identity of their sequences pointer, not by file name, which is
        // why a definition without sequences is skipped.
        for (const auto& [id, definition] : f_.stage().wndManager_->IconDefinitions())
            if (definition.sequences && definition.sequences == control->mainIcon->sequences) return id;
        return 0;
    }
    CWndSaleRowList* Shop() { return dynamic_cast<CWndSaleRowList*>(In("WND_GVG", 25193)); }
    // Reading empties the log. A bare Lines() call therefore discards what the preparation
    // produced, and the next call returns only what came after it.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    // Shop records {key, item id, price} as message 374 of the local server.
    void Shop(const std::vector<std::array<uint32_t, 3>>& records) {
        // The key is written as a signed number, so 0xFFFFFFFB goes into the message as -5. Item
        // id and price stay unsigned.
        std::string json;
        for (const auto& r : records)
            json += std::string(json.empty() ? "" : ", ") + "{\"key\": " + std::to_string(int32_t(r[0])) +
                    ", \"item_id\": " + std::to_string(r[1]) + ", \"price\": " + std::to_string(r[2]) + "}";
        f_.Receive(EncodeServerMessage(374, "{\"records\": [" + json + "]}"));
    }
    // One battle as message 371 of the local server (id 11, its flags and state).
    void Battle(uint32_t flags, uint32_t state) {
        f_.Receive(EncodeServerMessage(371, "{\"records\": [{\"battle_id\": 11, \"round\": 1, \"date\": 20260101, "
                                            "\"start1\": 60, \"end1\": 120, \"start2\": 180, \"end2\": 240, \"flags\": " +
                                                std::to_string(flags) + ", \"state\": " + std::to_string(state) + "}]}"));
    }
    // Sets the counts of the rows in order (the script's way: select, then set).
    void Counts(const std::vector<int32_t>& counts) {
        // Rows beyond the given counts keep what they had: Counts({2}) on a shop of three rows
        // changes just the first. A failed ASSERT leaves this helper, not the test that called it.
        for (size_t i = 0; i < counts.size(); ++i) {
            // Selects row i and deselects the others, because the set-count script works on the
            // selected row.
            for (int j = 0; j < Shop()->GetItemCount(); ++j) Shop()->SetSel(j, j == int(i), true);
            ASSERT_EQ(Shop()->GetSelIndex(), int(i));
            ASSERT_TRUE(f_.Run("game.gvgshopsetbuycount(" + std::to_string(counts[i]) + ")"));
        }
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
};

TEST_F(GvGManagerTest, ShopRowsAndCountsStayWithinTheirRange) {
    // Item 99 is not in the table and the third record costs nothing, so the first and fourth
    // records make up the two rows.
    Shop({{0xFFFFFFFBu, 1, 10}, {2, 99, 5}, {3, 2, 0}, {4, 2, 1000}});
    CWndSaleRowList* shop = Shop();
    ASSERT_EQ(shop->GetItemCount(), 2) << "an unknown item and a price of 0 give no row";
    // The 32-bit key 0xFFFFFFFB is -5, and widened to 64 bits it keeps that value.
    EXPECT_EQ(shop->RowAt(0)->serial, 0xFFFFFFFFFFFFFFFBull) << "the key is sign-extended";
    EXPECT_EQ(shop->RowAt(0)->count, 1);
    // The first row is selected as soon as the list arrives, which lets the steps below run
    // without choosing a row.
    EXPECT_EQ(shop->GetSelIndex(), 0);
    EXPECT_EQ(TextOf(In("WND_GVG", 25194)), "0");

    struct Step {
        const char* lua;
        const char* count;
    };
    // The steps share one row, so each starts from the count the previous one left. 1998 + 5 =
    // 2003 is cut to 2000, and 2000 - 2001 = -1 is raised to 0. A click switches between 0 and 1
    // but leaves a larger count such as 3 alone.
    const Step steps[] = {
        {"game.gvgshopsetbuycount(1998)", "1998"}, {"game.gvgshopaddbuycount(5)", "2000"},
        {"game.gvgshopaddbuycount(-2001)", "0"},    {"game.gvgshopsetbuycount(-3)", "0"},
        {"game.gvgshopclicklistitem()", "1"},      {"game.gvgshopclicklistitem()", "0"},
        {"game.gvgshopsetbuycount(3)", "3"},       {"game.gvgshopclicklistitem()", "3"},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(f_.Run(s.lua));
        EXPECT_EQ(TextOf(In("WND_GVG", 25194)), s.count) << s.lua;
        EXPECT_EQ(std::to_string(shop->RowAt(0)->quantity), s.count) << s.lua;
    }
    // The last step left 3 pieces at a price of 10, hence 30.
    EXPECT_EQ(TextOf(In("WND_GVG", 25201)), "30") << "the totals follow the count";
    // Event 64's points show unsigned.
    f_.social().GvGEvent64(4000000000u);
    EXPECT_EQ(gvg().points, 4000000000u);
    // A signed 32-bit reading would show -294967296 here.
    EXPECT_EQ(TextOf(In("WND_GVG", 25200)), "4000000000");
}

TEST_F(GvGManagerTest, APurchasePassesItsLimitsInSixtyFourBits) {
    FakeWeights weights;
    struct Case {
        const char* what;
        uint32_t points;
        std::vector<std::array<uint32_t, 3>> records;
        std::vector<int32_t> counts;
        const char* line;  // empty: the confirmation opens
    };
    // Each case trips one limit while the others have room. 2000 x 1000000 = 2000000000 is still
    // allowed; one more piece at price 1 makes 2000000001 and is refused although the points would
    // cover it. 10 x 10 = 100 fails against 99 points. The heavy case costs just 2000 but weighs
    // 2400000000, which as a signed 32-bit number would be -1894967296.
    const Case cases[] = {
        {"nothing chosen", 100, {{1, 3, 10}}, {0}, "T421 nothing chosen"},
        {"exactly the limit", 2000000000u, {{1, 3, 1000000}}, {2000}, ""},
        {"one over the limit", 4000000000u, {{1, 3, 1000000}, {2, 3, 1}}, {2000, 1}, "T343 over the limit"},
        {"too few points", 99, {{1, 3, 10}}, {10}, "T3393 too few points"},
        // 2,000 x 1,200,000 overflows 32 bits into a negative weight that would fit.
        {"too heavy", 4000000000u, {{1, 1, 1}}, {2000}, "T377 too heavy"},
    };
    for (const Case& c : cases) {
        Shop(c.records);
        Counts(c.counts);
        gvg().SetPoints(c.points);
        // Drops whatever the preparation logged, so the check below sees just the purchase's own
        // line.
        Lines();
        ASSERT_TRUE(f_.Run("game.gvgshopclickbuy()"));
        CWndBase* confirm = f_.stage().wndManager_->FindChild(0, 25202);
        if (*c.line) {
            EXPECT_EQ(Lines(), std::vector<std::string>{c.line}) << c.what;
            EXPECT_EQ(confirm, nullptr) << c.what;
        } else {
            EXPECT_TRUE(Lines().empty()) << c.what;
            ASSERT_NE(confirm, nullptr) << c.what;
            // The fixed texts fit because one case alone opens the confirmation: it costs
            // 2000000000 and leaves 0 of its 2000000000 points.
            EXPECT_EQ(TextOf(In("WND_GVG", 13454)), "2000000000");
            EXPECT_EQ(TextOf(In("WND_GVG", 13455)), "0");
            // The window is closed by hand, since the next case expects to find no confirmation.
            f_.stage().wndManager_->DestroyWnd(confirm->handle);
        }
    }
    // Clicking buy sends nothing, even when it succeeds; the request leaves on confirmation.
    EXPECT_TRUE(f_.DecodedRequests().empty());
}

TEST_F(GvGManagerTest, TheConfirmationSendsTheChosenRowsAndEmptiesTheCounts) {
    // The middle row will get a count of 0 and must be missing from both the confirmation and the
    // request. The total is 2 x 10 + 5 x 1 = 25.
    Shop({{0xFFFFFFFBu, 3, 10}, {7, 2, 4}, {9, 3, 1}});
    Counts({2, 0, 5});
    gvg().SetPoints(1000);
    ASSERT_TRUE(f_.Run("game.gvgshopclickbuy()"));
    ASSERT_NE(In("WND_GVG", 25202), nullptr);
    EXPECT_EQ(TextOf(In("WND_GVG", 13454)), "25");
    auto* copy = dynamic_cast<CWndSaleRowList*>(In("WND_GVG", 13452));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetItemCount(), 2) << "only the rows with a count";
    ASSERT_TRUE(f_.Run("game.gvgshopconfirmbuy()"));
    // The serial was sign-extended to 64 bits, but the request carries its low 32 bits again:
    // 4294967291 is 0xFFFFFFFB. Reading the requests also removes them, which the empty check
    // further down relies on.
    EXPECT_EQ(f_.DecodedRequests(), std::vector<std::string>{
        R"({"fields": {"count": 2, "records": [{"count": 2, "key": 4294967291}, {"count": 5, "key": 9}]}, "id": 347, "name": "GvGShopBuy", "violations": []})"});
    EXPECT_EQ(In("WND_GVG", 25202), nullptr);
    EXPECT_EQ(Shop()->RowAt(0)->quantity, 0);
    EXPECT_EQ(Shop()->RowAt(2)->quantity, 0);
    EXPECT_EQ(TextOf(In("WND_GVG", 25194)), "0");

    // Points spent meanwhile: refused, and the counts are emptied all the same.
    Counts({2});
    ASSERT_TRUE(f_.Run("game.gvgshopclickbuy()"));
    // Two pieces at 10 cost 20, which was affordable at the click but not with 5 points left.
    // Confirming must therefore test the points again rather than trust the earlier check.
    gvg().SetPoints(5);
    Lines();
    ASSERT_TRUE(f_.Run("game.gvgshopconfirmbuy()"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T3393 too few points"});
    EXPECT_TRUE(f_.DecodedRequests().empty());
    EXPECT_EQ(Shop()->RowAt(0)->quantity, 0);
}

TEST_F(GvGManagerTest, BattleButtonsFollowTheSelectedBattle) {
    f_.stage().ownGuildName = "Dawn";
    OwnGuild& guild = f_.stage().Guild().Guild();
    // This field is what the manager takes as the guild's level; 3 is the lowest that may attend.
    guild.block.bank = 3;
    GuildMember me;
    me.id = kOwnId;
    guild.members[kOwnId] = me;
    struct Case {
        uint32_t flags, state;
        const char* attend;  // text, "+" when enabled
        const char* enter;
    };
    // Flag 2 turns the first button's text into "Attended". Flag 1 without it enables attending,
    // and with no flags the button keeps its text but stays disabled. For an attended battle,
    // states 2 and 3 allow entering, while 4 and 5 change the second text to "Running" and
    // "Ended".
    const Case cases[] = {
        {1, 0, "Attend+", "Enter"},  {2, 2, "Attended", "Enter+"}, {2, 3, "Attended", "Enter+"},
        {3, 5, "Attended", "Ended"}, {3, 4, "Attended", "Running"}, {0, 0, "Attend", "Enter"},
    };
    for (const Case& c : cases) {
        Battle(c.flags, c.state);
        for (auto [id, expected] : {std::pair{25126, c.attend}, std::pair{25127, c.enter}}) {
            CWndBase* b = In("WND_GVG", id);
            EXPECT_EQ(TextOf(b) + (b->enabled ? "+" : ""), expected) << c.flags << " " << c.state;
        }
    }
    // A guild below level 3, or a member with a rank, cannot attend.
    Battle(1, 0);
    guild.members[kOwnId].rank = 2;
    // Changing the member's rank sends no message, so the script has to ask for the buttons to be
    // worked out again.
    ASSERT_TRUE(f_.Run("game.gvgupdatewindow()"));
    EXPECT_FALSE(In("WND_GVG", 25126)->enabled);
    // Inside a battle, entering is closed.
    Battle(2, 2);
    EXPECT_TRUE(In("WND_GVG", 25127)->enabled);
    // Kind 6 records battle 7 as the current one. The selected battle still has flags 2 and state
    // 2, which enabled the button a moment ago, so the current battle alone closes it.
    f_.social().GvGEvent63(kOwnId, 6, 7);
    EXPECT_EQ(gvg().currentBattle, 7u);
    EXPECT_FALSE(In("WND_GVG", 25127)->enabled);
}

TEST_F(GvGManagerTest, BattlefieldShowsNamesScoresAndTheLeader) {
    ASSERT_NE(f_.Open(25210, "WND_GVG_BATTLEFIELD"), nullptr);
    ASSERT_NE(f_.Open(25150, "WND_GVG_BF_SCORE"), nullptr);
    gvg().SetSideName(1, "Dawn");
    gvg().SetSideName(2, "Dusk");
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25214)), "Side Dawn") << "side 1 is the own side";
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25218)), "Side Dusk");
    // Equal scores show the tie text in 25212; as soon as one side is ahead, its plain name
    // appears there, without the "Side" format.
    gvg().SetSideScore(1, 10);
    gvg().SetSideScore(2, 10);
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25212)), "Tie");
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25216)), "Score 10");
    gvg().SetSideScore(2, 11);
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25212)), "Dusk");
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25220)), "Score 11");
    EXPECT_EQ(dynamic_cast<CWndImgNumber*>(In("WND_GVG_BF_SCORE", 25152))->value, 11u);
    // Side 0 is stored and shown nowhere; sides beyond 2 are not stored.
    gvg().SetSideScore(0, 99);
    EXPECT_EQ(gvg().sides[0].score, 99u);
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25216)), "Score 10");
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25212)), "Dusk");
    // The sides array ends at index 2. The first value past it and the largest 16-bit number must
    // both be turned away before indexing.
    for (uint32_t side : {3u, 65535u}) {
        gvg().SetSideName(side, "Nobody");
        gvg().SetSideScore(side, 1);
    }
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25218)), "Side Dusk");
    // Event 63: values through kinds 4 and 5, the own side through kind 1.
    f_.social().GvGEvent63(kOwnId, 4, 70);
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25215)), "Value 70");
    f_.social().GvGEvent63(kOwnId, 1, 2);
    EXPECT_EQ(Own()->pairC, 2);
    f_.social().GvGEvent63(kOwnId, 4, 71);
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25219)), "Value 71") << "side 1 is now the other side";
}

TEST_F(GvGManagerTest, EventSixEntersAndLeavesTheBattlefield) {
    struct Case {
        uint32_t serverId, kind, value;
        std::vector<std::string> calls;
        uint32_t battle;
    };
    // The cases run in order on one manager, so the current battle carries over. 9 enters and
    // stays through a different kind and through an unknown id, even though that one carries 0;
    // then 0 for the own character leaves and closes both windows.
    const Case cases[] = {
        {kOwnId, 6, 9, {"CreateGvGBattlefieldWnd()", "CreateGvGScoreWnd()"}, 9},
        {kOwnId, 7, 0, {}, 9},
        {kOwnId + 1, 6, 0, {}, 9},  // no such object
        {kOwnId, 6, 0, {"DestroyGvGBattlefieldWnd()", "DestroyGvGScoreWnd()"}, 0},
    };
    for (const Case& c : cases) {
        // Clearing the record first limits the comparison to the calls this event causes.
        f_.ForgetRecordedCalls();
        f_.social().GvGEvent63(c.serverId, c.kind, c.value);
        EXPECT_EQ(f_.RecordedCalls(), c.calls) << c.kind << " " << c.value;
        EXPECT_EQ(gvg().currentBattle, c.battle);
    }
    f_.ForgetRecordedCalls();
    f_.social().CloseGvGUI();
    EXPECT_EQ(f_.RecordedCalls(), std::vector<std::string>{"OnCloseGvGUI()"});
}

TEST_F(GvGManagerTest, TheGuildInformationNeedsItsLastBlockWhole) {
    const std::vector<uint8_t> info = EncodeServerMessage(
        372, R"({"guild_name": "Dawn", "value_246": 12, "byte_248": 3, "byte_249": 1, "byte_250": 2, "value_253": 400,)"
             R"( "points": 3000000000, "byte_301": 5, "switch_a": 1, "switch_b": 0})");
    ASSERT_EQ(info.size(), 305u);
    // The emblem comes from the own guild's mark, not from the message: mark 5 selects icon 805.
    f_.stage().Guild().Guild().block.mark = 5;
    const std::string before = TextOf(In("WND_GVG", 25183));
    // The longest cut is one byte short of the 305. Even then the name, points and emblem must
    // stay untouched, although most of their data has already arrived.
    for (size_t cut : {293u, 300u, 304u}) {
        f_.Receive(std::vector<uint8_t>(info.begin(), info.begin() + long(cut)));
        EXPECT_EQ(TextOf(In("WND_GVG", 25183)), before) << cut << " bytes";
        EXPECT_EQ(gvg().points, 0u) << cut << " bytes";
        EXPECT_EQ(IconOf(In("WND_GVG", 25171)), -1) << cut << " bytes";
    }
    f_.Receive(info);
    const std::pair<int, const char*> shown[] = {
        {25183, "Dawn"}, {25184, "Moon"}, {25185, "400"}, {25186, "3"},          {25187, "1"},
        {25188, "2"},    {25190, "12"},   {25189, "5"},   {25200, "3000000000"},
    };
    for (auto [id, text] : shown) EXPECT_EQ(TextOf(In("WND_GVG", id)), text) << id;
    // switch_a is 1 and enables 25181, while switch_b is 0 and leaves 25182 disabled.
    EXPECT_TRUE(In("WND_GVG", 25181)->enabled);
    EXPECT_FALSE(In("WND_GVG", 25182)->enabled);
    EXPECT_EQ(gvg().points, 3000000000u);
    EXPECT_EQ(IconOf(In("WND_GVG", 25171)), 805) << "the joined guild's emblem";
}

TEST_F(GvGManagerTest, RankRowsKeepTheirOrderAndValues) {
    f_.Receive(EncodeServerMessage(373, R"({"records": [{"value": 90, "name": "Dawn", "value_a": 7, "value_b": 2},)"
                                        R"( {"value": -1, "name": "Dusk", "value_a": 5, "value_b": 4}]})"));
    auto* ranks = dynamic_cast<CWndList*>(In("WND_GVG", 25167));
    ASSERT_EQ(ranks->GetItemCount(), 2);
    struct Row {
        int32_t rank, value;
        std::string name;
        int32_t a, b;
    };
    // The rank is the record's position counted from 0, as the message has no field for it. The
    // value of -1 checks that the number is kept signed.
    const Row expected[] = {{0, 90, "Dawn", 7, 2}, {1, -1, "Dusk", 5, 4}};
    for (int k = 0; k < 2; ++k) {
        const auto* row = static_cast<const GvGRankRow*>(ranks->GetItemData(k));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(std::string(row->name), expected[k].name);
        EXPECT_EQ(row->rank, expected[k].rank);
        EXPECT_EQ(row->value, expected[k].value);
        EXPECT_EQ(row->valueA, expected[k].a);
        EXPECT_EQ(row->valueB, expected[k].b);
    }
    // A new list replaces the old one.
    f_.Receive(EncodeServerMessage(373, R"({"records": [{"value": 1, "name": "Noon"}]})"));
    ASSERT_EQ(ranks->GetItemCount(), 1);
    EXPECT_STREQ(static_cast<const GvGRankRow*>(ranks->GetItemData(0))->name, "Noon");
}

TEST_F(GvGManagerTest, ListsWhoseCountTheMessageDoesNotHoldAreDropped) {
    // One row in each list beforehand makes both faults visible: a list wrongly cleared and a list
    // wrongly replaced.
    Shop({{1, 3, 10}});
    Battle(1, 0);
    f_.Receive(EncodeServerMessage(373, R"({"records": [{"value": 1, "name": "Noon"}]})"));
    auto* battles = dynamic_cast<CWndList*>(In("WND_GVG", 25132));
    auto* ranks = dynamic_cast<CWndList*>(In("WND_GVG", 25167));
    ASSERT_EQ(battles->GetItemCount(), 1);
    struct Case {
        const char* what;
        int id;
        std::string values;
    };
    // The explicit count overrides the number of records the encoder would write. 268435456 x 40 =
    // 10737418240 does not fit in 32 bits, so the length check must not be done in that width.
    const Case cases[] = {
        {"371 announcing 2 battles with 1 present", 371, R"({"count": 2, "records": [{"battle_id": 12}]})"},
        {"371 whose count times 40 passes 32 bits", 371, R"({"count": 268435456, "records": [{"battle_id": 12}]})"},
        {"373 announcing 2 ranks with 1 present", 373, R"({"count": 2, "records": [{"value": 5, "name": "Dusk"}]})"},
        {"374 announcing 3 goods with 2 present", 374,
         R"({"count": 3, "records": [{"key": 4, "item_id": 3, "price": 1}, {"key": 5, "item_id": 3, "price": 1}]})"},
        {"374 with the largest count", 374, R"({"count": 4294967295, "records": []})"},
    };
    for (const Case& c : cases) {
        f_.Receive(EncodeServerMessage(c.id, c.values));
        EXPECT_EQ(battles->GetItemCount(), 1) << c.what;
        EXPECT_EQ(ranks->GetItemCount(), 1) << c.what;
        ASSERT_EQ(Shop()->GetItemCount(), 1) << c.what;
        // The refused shop messages carry keys 4 and 5, so a serial of 1 proves that the original
        // row is still there and not another single row.
        EXPECT_EQ(Shop()->RowAt(0)->serial, 1u) << c.what;
    }
    // An empty list empties the shop.
    f_.Receive(EncodeServerMessage(374, R"({"records": []})"));
    EXPECT_EQ(Shop()->GetItemCount(), 0);
}

TEST_F(GvGManagerTest, SideNamesReachOnlySidesZeroToTwo) {
    ASSERT_NE(f_.Open(25210, "WND_GVG_BATTLEFIELD"), nullptr);
    f_.Receive(EncodeServerMessage(375, R"({"side": 1, "name": "Dawn"})"));
    f_.Receive(EncodeServerMessage(375, R"({"side": 2, "name": "Dusk"})"));
    // A name for side 0 is shown, unlike a score for it. Being different from the own side 1, it
    // overwrites the other side's label, while the stored name of side 2 remains "Dusk".
    f_.Receive(EncodeServerMessage(375, R"({"side": 0, "name": "Both"})"));
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25214)), "Side Dawn");
    EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25218)), "Side Both") << "side 0 is not the own side either";
    EXPECT_EQ(gvg().sides[0].name, "Both");
    EXPECT_EQ(gvg().sides[2].name, "Dusk");
    for (int side : {3, 65535}) {
        f_.Receive(EncodeServerMessage(375, R"({"side": )" + std::to_string(side) + R"(, "name": "Nobody"})"));
        EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25214)), "Side Dawn") << side;
        EXPECT_EQ(TextOf(In("WND_GVG_BATTLEFIELD", 25218)), "Side Both") << side;
    }
    // Checks the stored names as well as the labels, so a write that landed in a valid slot
    // without being shown would also be caught.
    for (const GvGSide& side : gvg().sides) EXPECT_NE(side.name, "Nobody");
}

TEST_F(GvGManagerTest, CutMessagesChangeNothing) {
    ASSERT_NE(f_.Open(25210, "WND_GVG_BATTLEFIELD"), nullptr);
    const int ids[] = {371, 372, 373, 374, 375};
    // The callback turns what these messages can change into one string, so a single comparison
    // covers list lengths, shown texts, side names and points. The commas keep neighbouring values
    // apart: 1 and 12 cannot read the same as 11 and 2.
    stage_test::SweepMessagePrefixes(f_.stageHarness(), ids, [&] {
        std::string state;
        for (int id : {25132, 25167, 25193}) state += std::to_string(dynamic_cast<CWndList*>(In("WND_GVG", id))->GetItemCount()) + ",";
        for (int id : {25183, 25185, 25200}) state += TextOf(In("WND_GVG", id)) + ",";
        for (const GvGSide& side : gvg().sides) state += side.name + ",";
        return state + std::to_string(gvg().points);
    });
}

}  // namespace gvg_manager_test
