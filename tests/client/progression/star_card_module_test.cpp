// The star-card module fed the local server's messages: its state by key (whole messages only,
// first line reward kept, the exchange list and its trace), the card icons and names, the card
// and exchange texts, the automatic draw request, the window fills through the headless window
// manager, exchange paging, and every strict prefix of the samples changing nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/star_card.h"
#include "client/progression/modules/star_card_module.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/starcard/star_card_rows.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"

namespace {

using stage_test::FeatureFixture;

// Texts of the string table the module formats with: each keeps its arguments visible (a
// string-table text holds no line break).
const std::map<int64_t, std::string> kStarCardTexts = {
    {3616, "R1 "}, {3559, "R3 "}, {3563, "Ace"}, {3564, "Bee"}, {3565, "Cat"}, {3578, "Odd"}, {3579, "Star"},
    {3603, "Nameless"}, {3580, "Fox"}, {3610, " Lv%d"}, {3611, "<%s>"}, {3613, "[%s]"}, {3594, "Attributes:"},
    {3609, "Turn %d"}, {3595, "Next costs %d"}, {3592, "Level %d;"}, {3602, "%dx"}, {3607, "Give back %s for %s?"},
    {3608, "Special"}, {3598, "Line %d: %s x%d"}, {3599, "Line %d done: %s x%d"}, {3600, "coins"},
    {3601, "power"}, {3259, "Str"}, {520, "Hit"}, {3260, "Dex"},
};

// Cards: Ace levels 1 to 3 and 10 (rank 1), Bee level 1 (rank 3), a rank-9 card; two exchange
// groups, group 1 with 25 entries (the first with four materials), group 2 with one.
std::string StarCardFile() {
    // The tests name a card by one number, rank * 10000 + name * 100 + level, so rank 1, name 1,
    // level 3 is card 10103. The upgrade value belongs to the level it leads to: level 2's 30 is
    // what a level 1 card pays. Levels 4 to 9 are absent, which gives 10103 no next level.
    std::string xml = R"(<root>
<cardInfo id="1" rank="1" name="1" level="1" prop1="1" value1="10" prop2="8" value2="2" turn="4" upgrade="0"/>
<cardInfo id="2" rank="1" name="1" level="2" prop1="1" value1="20" turn="5" upgrade="30"/>
<cardInfo id="3" rank="1" name="1" level="3" prop1="3" value1="35" turn="6" upgrade="50"/>
<cardInfo id="4" rank="1" name="1" level="10" prop1="1" value1="99" turn="9" upgrade="500"/>
<cardInfo id="5" rank="3" name="2" level="1" prop1="1" value1="7" turn="2" upgrade="0"/>
<cardInfo id="6" rank="9" name="3" level="1"/>
<exchange id="1" group="1" exchangeRank="3" exchangeName="2" matRank1="1" matName1="1" matLevel1="2" matNum1="3"
 matRank2="1" matName2="1" matLevel2="1" matNum2="1" matRank3="9" matName3="99" matLevel3="1" matNum3="1"
 matRank4="1" matName4="1" matLevel4="3" matNum4="2"/>
)";
    // Name number and material count both follow from the id, so a test can tell which entry a row
    // holds. Entry 21 gets name 21 % 27 + 1 = 22 at rank 1 and level 1, hence reward card 12201.
    for (int i = 2; i <= 25; ++i)
        xml += R"(<exchange id=")" + std::to_string(i) + R"(" group="1" exchangeRank="1" exchangeName=")" +
               std::to_string(i % 27 + 1) + R"(" matRank1="1" matName1="1" matLevel1="1" matNum1=")" +
               std::to_string(i) + "\"/>\n";
    xml += R"(<exchange id="30" group="2" exchangeRank="1" exchangeName="2" matRank1="1" matName1="1" matLevel1="1" matNum1="5"/>
</root>)";
    return xml;
}

// The star-card window (50000) with every control the fills use: statics for texts and for icons
// that carry a count, buttons for the buttons.
std::string StarCardWindows() {
    std::vector<std::pair<int, int>> controls;  // id, class
    // Both ends are included: range(50021, 50028, 2) adds eight controls.
    auto range = [&](int first, int last, int kind) {
        for (int id = first; id <= last; ++id) controls.emplace_back(id, kind);
    };
    // The ids come in parallel blocks, where a slot's icon, cover and level text sit at the same
    // offset. Equipped slot 3, for example, uses 50023, 50038 and 50133. Class 2 controls are read
    // back as CWndStatic and class 5 ones as buttons, so moving an id to the other class breaks
    // its checks.
    range(50021, 50028, 2);
    range(50036, 50043, 2);
    range(50131, 50138, 2);
    range(50052, 50052, 2);
    range(50071, 50075, 2);
    range(50149, 50149, 2);
    range(50101, 50110, 2);
    range(50139, 50148, 2);
    range(50111, 50130, 2);
    range(50251, 50270, 2);
    range(50201, 50209, 2);
    range(50213, 50213, 2);
    range(50341, 50345, 5);
    range(50349, 50350, 5);
    range(50360, 50360, 5);
    range(50351, 50355, 2);
    range(50361, 50364, 2);
    range(50232, 50233, 5);
    // Ten exchange rows of five controls: 50150 to 50199 take the level texts and 50401 to 50450
    // the icons, reward first and then four materials. The level text of icon control n is
    // therefore n - 251.
    range(50150, 50199, 2);
    range(50401, 50450, 2);
    range(50301, 50310, 5);
    // Icon definitions of every icon id the fills can set here, so that a control's icon can be
    // told by its definition.
    std::string xml;
    for (int id : {50022, 50023}) xml += "<icon id=\"" + std::to_string(id) + "\" dir=\"sc\" normal=\"m" + std::to_string(id) + "\"/>";
    // The span covers the plain pictures from 50200 + name, the coloured ones from 50215 + name,
    // and the additions for higher names and ranks. Each icon has its own picture name, which
    // keeps the definitions distinguishable.
    for (int id = 50200; id <= 50350; ++id)
        xml += "<icon id=\"" + std::to_string(id) + "\" dir=\"sc\" normal=\"c" + std::to_string(id) + "\"/>";
    xml += R"(<window id="50000" class="1" style="1" range="0,0,800,600">)";
    for (auto [id, kind] : controls) xml += "<child>" + std::to_string(id) + "</child>";
    xml += "</window>\n";
    // Titles start empty, so text found in a control later was put there by a fill.
    for (auto [id, kind] : controls)
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"" + std::to_string(kind) +
               "\" style=\"1\" range=\"0,0,20,20\" fcolor=\"1\" title=\"\"/>\n";
    return xml;
}

// Sets up strings, card tables and modules for one test. The strings and both tables are loaded
// before the modules are made, and the destructor releases the card tables so the next test starts
// from its own file.
struct StarFixture : FeatureFixture {
    StarFixture() {
        // These two Lua functions are recorded by name, which lets a test check how often and in
        // which order a message calls them.
        Record({"UpdateStarCardUI", "CreateStarCardExchangeInfo"});
        EXPECT_TRUE(LoadStrings(kStarCardTexts));
        WriteFile("setting/star_client.xml", StarCardFile());
        EXPECT_TRUE(LoadStarCardInfo(kStarCardFile));
        EXPECT_TRUE(LoadStarExchange(kStarCardFile));
        MakeModules();
    }
    ~StarFixture() { ReleaseStarCards(); }
    // Returns a reference into the module set, so it may be used only after MakeModules has run.
    CModuleStarcardHandler& star() { return *progression().ModuleOf<CModuleStarcardHandler>(5); }
    // Encodes the readable values into the bytes of message 383 and passes them through the same
    // Receive path as a hand-made byte vector.
    void Send(const std::string& values) { Receive(stage_test::EncodeServerMessage(383, values)); }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void.
    // Callers therefore check the returned pointer themselves before going on.
    CWndBase* OpenWindow() {
        EXPECT_TRUE(LoadWindows(StarCardWindows()));
        CWndBase* wnd = Open(50000, "WND_STARCARD_MAIN");
        EXPECT_NE(wnd, nullptr);
        return wnd;
    }
    CWndBase* Child(CWndBase* wnd, int id) { return ui().Wnd().FindChild(wnd->handle, id); }
    std::string TextOf(CWndBase* wnd, int id) {
        auto* s = dynamic_cast<CWndStatic*>(Child(wnd, id));
        return s && s->GetText() ? s->GetText() : "<none>";
    }
    // The id of the control's icon: 0 without an icon, -1 for an icon without a definition.
    int IconOf(CWndBase* wnd, int id) {
        CWndBase* c = Child(wnd, id);
        if (!c || !c->mainIcon) return 0;
        // A control's icon keeps no id that is read here, so the id is found by comparing its
        // sequences with those of the loaded definitions. Definitions with null sequences are
        // skipped, since they would match an icon that has none either.
        for (const auto& [iconId, definition] : ui().Wnd().IconDefinitions())
            if (definition.sequences && definition.sequences == c->mainIcon->sequences) return iconId;
        return -1;
    }
    // A missing control counts as not shown, and in the same way as not enabled in the next
    // helper.
    bool Shown(CWndBase* wnd, int id) { return Child(wnd, id) && Child(wnd, id)->visible; }
    bool Enabled(CWndBase* wnd, int id) { return Child(wnd, id) && Child(wnd, id)->enabled; }
    // Takes the describing method as a member pointer so that one helper serves several texts. The
    // buffer starts as "unchanged", which reveals a method that returns without writing.
    std::string Describe(int (CModuleStarcardHandler::*describe)(int32_t, char*, size_t) const, int32_t card) {
        char out[1024] = "unchanged";
        (star().*describe)(card, out, sizeof out);
        return out;
    }
};

// The bingo board of key 7: coins, nine cells with their lit bytes, completed lines.
std::string Board(const std::vector<int>& coins, const std::vector<int>& cells, const std::vector<int>& lit, int lines) {
    // Builds a single entry object without surrounding commas, so callers place the separators.
    // The lit vector is indexed along with the cells and must be at least as long.
    std::ostringstream out;
    out << R"({"key": 7, "coins": [)";
    for (size_t i = 0; i < coins.size(); ++i) out << (i ? "," : "") << coins[i];
    out << "]";
    for (size_t k = 0; k < cells.size(); ++k) out << ", \"cell" << k << "\": " << cells[k] << ", \"lit" << k << "\": " << lit[k];
    out << ", \"lines\": " << lines << "}";
    return out.str();
}

}  // namespace

// StarCardIcon works from the number alone, so no fixture or table is needed. The base is 50215 +
// name: 20305 has name 3 and gives 50218. Additions stack: 31601 is 50215 + 16, plus 30 for a name
// above 15, plus 15 for its range, which makes 50276.
TEST(StarCardTexts, IconsByNameNumberAndIdRange) {
    const struct {
        int32_t card;
        int icon;
    } cases[] = {
        {10001, 0},  // name number 0
        {10101, 50216},  // name 1
        {11501, 50230},  // name 15
        {11601, 50261},  // name 16: 30 more
        {19901, 50344},  // name 99
        {30101, 50231},  // 30000..39999: 15 more
        {31601, 50276},
        {30001, 15},     // no base, the range still adds
        {50101, 50246},  // 50000..59999: 30 more
        {51601, 50291},
        {70101, 50216},  // 70000..79999: the base
        {90101, 50299},  // 90000..99999: always 50299
        {91601, 50299},
        {99901, 50299},
        {0, 0},
        {20305, 50218},
    };
    for (const auto& c : cases) EXPECT_EQ(StarCardIcon(c.card), c.icon) << c.card;
}

// Format 0 gives the bare name, while another id wraps it in that string's text. Card 99901 drops
// rank and level and is just "Star", and card 0 becomes a single space, so "[%s]" yields "[ ]".
TEST(StarCardTexts, NamesThroughTheirFormats) {
    StarFixture f;
    const struct {
        int32_t card;
        int64_t format;
        size_t size;
        const char* name;
    } cases[] = {
        {99901, 0, 64, "Star"},
        {99901, 3611, 64, "<Star>"},
        {0, 0, 64, " "},
        {0, 3613, 64, "[ ]"},
        {10103, 3611, 64, "<R1 Ace Lv3>"},
        {10103, 0, 64, "R1 Ace Lv3"},
        {20201, 0, 64, "Bee Lv1"},          // rank 2 has no text
        {39801, 3613, 64, "[R3 Odd Lv1]"},  // name 98
        {11601, 0, 64, "R1 Fox Lv1"},       // name 16
        {14001, 0, 64, "R1 Nameless Lv1"},  // a name number without a text
        {10103, 3611, 6, "<R1 A"},          // cut at the buffer
        {10103, 3609, 64, "Turn ??"},       // a format whose conversion does not take a text
    };
    for (const auto& c : cases) {
        char out[64];
        // The size passed may be smaller than the array. With 6, five characters and the
        // terminator fit, so "<R1 Ace Lv3>" ends as "<R1 A".
        FormatStarCardName(c.card, out, c.size, c.format);
        EXPECT_EQ(std::string(out), c.name) << c.card << " " << c.format;
    }
}

// Sends one message with keys 1 to 10, then a second naming just some of them, to show which
// values are replaced, merged or kept.
TEST(StarCardModule, MessagesSetTheStateByKeyAndKeepWhatTheyDoNotName) {
    StarFixture f;
    testing::internal::CaptureStdout();
    // Entries apply in order, so key 6 overrides the header's coin and the draw count of key 5.
    // The last two entries, a key 1 without cards and an unknown key 900, must leave the state as
    // it is.
    f.Send(R"({"header": {"coin": 2, "open_slots": 3}, "entries": [
        {"key": 1, "cards": [10101, 10102]}, {"key": 2, "cards": [10101, 0, 51601]}, {"key": 3, "cards": [10103]},
        {"key": 4, "card": 10102}, {"key": 5, "draws": 12, "star_power": 40},
        {"key": 6, "coin": 3, "slot": 5, "card": 20201, "draws": 13},
        )" + Board({5, 0, 7, -1, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 1, 1, 0, 1, 0, 0, 0, 0}, 1) + R"(,
        {"key": 8, "rewards": [{"line": 3, "kind": 4, "count": 3}, {"line": 1, "kind": 1, "count": 5},
                               {"line": 3, "kind": 1, "count": 9}]},
        {"key": 9, "auto": 1},
        {"key": 10, "exchange": [{"slot": 1, "count": 2, "card": 10101}, {"slot": 4, "count": 1, "card": 10102}],
         "target": 30201},
        {"key": 1, "absent": 1}, {"key": 900}]})");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "insert slot 1, id:10101 , count: 2 \ninsert slot 4, id:10102 , count: 1 \n");
    // The whole message leads to one interface update, although it holds many entries, and the
    // exchange function runs before it.
    EXPECT_EQ(f.RecordedCalls(), (std::vector<std::string>{"CreateStarCardExchangeInfo()", "UpdateStarCardUI()"}));
    CModuleStarcardHandler& s = f.star();
    EXPECT_EQ(s.chosenCoin(), 3) << "key 6 after the header";
    EXPECT_EQ(s.openEquipped(), 3);
    // The kinds are numbered differently from the message keys: kind 1 is the temporary slots (key
    // 2), 2 the saved (key 3), 3 the equipped (key 1) and 4 the level-up card (key 4).
    EXPECT_EQ(s.slotCount(3), 2);
    // The count is the length of the last card list, so it stays 3 even though key 6 put a card
    // into slot 5.
    EXPECT_EQ(s.slotCount(1), 3);
    EXPECT_EQ(s.slotCount(2), 1);
    EXPECT_EQ(s.GetEquippedCard(2), 10102);
    EXPECT_EQ(s.GetTempCard(3), 51601);
    EXPECT_EQ(s.GetTempCard(5), 20201);
    EXPECT_EQ(s.GetSavedCard(1), 10103);
    EXPECT_EQ(s.levelUpCard(), 10102);
    EXPECT_EQ(s.GetStarPower(), 40);
    EXPECT_EQ(s.drawCounter(), 13);
    EXPECT_TRUE(s.autoDraw());
    EXPECT_EQ(s.exchangeTarget(), 30201);
    EXPECT_EQ(s.lineRewardCount(), 3);
    ASSERT_EQ(s.lineRewards().size(), 2u);
    EXPECT_EQ(s.lineRewards().at(3).kind, 4) << "the first reward of a line stays";
    EXPECT_EQ(s.lineRewards().at(3).count, 3);
    // Slot 2 was sent as card 0, which means empty.
    EXPECT_TRUE(s.HasEmptyTempSlot());
    EXPECT_FALSE(s.IsBingoFull());

    // Getters outside their ranges.
    const struct {
        int kind, slot;
        int32_t card;
    } slots[] = {{1, 3, 51601}, {2, 1, 10103}, {3, 1, 10101}, {4, 1, 10102}, {4, 0, 0},
                 {3, 0, 0},     {0, 1, 0},     {5, 1, 0},     {3, 9, 0},     {1, -1, 0}};
    for (const auto& c : slots) EXPECT_EQ(s.GetSlotCard(c.kind, c.slot), c.card) << c.kind << " " << c.slot;
    // The array is shifted by one so that index -1 can be checked: coins[i + 1] is the value of
    // coin i, and coin 1 gives coins[2] = 5. Index 0 is the exception and yields 1, not a board
    // value.
    const int32_t coins[] = {0, 0, 5, 0, 7, -1, 2, 0};
    for (int i = -1; i <= 6; ++i) EXPECT_EQ(s.GetCoinValue(i), i == 0 ? 1 : coins[i + 1]) << i;

    // A later message: the named slots change, the others keep their cards; the line rewards are
    // never emptied; an empty exchange list calls no exchange function.
    f.ForgetRecordedCalls();
    // With nine lit cells and eight lines the board counts as full, in contrast to the first
    // message with four lit cells.
    std::vector<int> allLit(9, 1);
    f.Send(R"({"size": 4, "entries": [{"key": 2, "cards": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20]},
        )" + Board({0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, allLit, 8) + R"(,
        {"key": 8, "rewards": [{"line": 1, "kind": 4, "count": 1}]}, {"key": 10, "exchange": [], "target": 0}]})");
    EXPECT_EQ(f.RecordedCalls(), (std::vector<std::string>{"UpdateStarCardUI()"}));
    EXPECT_EQ(s.chosenCoin(), 3) << "no header: the coin stays";
    EXPECT_EQ(s.GetEquippedCard(1), 10101);
    EXPECT_EQ(s.GetTempCard(20), 20);
    EXPECT_FALSE(s.HasEmptyTempSlot());
    EXPECT_TRUE(s.IsBingoFull());
    EXPECT_EQ(s.lineRewardCount(), 1);
    EXPECT_EQ(s.lineRewards().size(), 2u);
    EXPECT_EQ(s.lineRewards().at(1).kind, 1);
    EXPECT_TRUE(s.exchangeList().empty());
}

TEST(StarCardModule, ACountBeyondTheMessageDropsItWhole) {
    StarFixture f;
    // Sets level-up card 10101 as the known state. The bad messages below begin with a valid key 4
    // carrying 10102, so a reader that applied entries while parsing would be caught by the
    // changed card.
    f.Send(R"({"size": 4, "entries": [{"key": 4, "card": 10101}]})");
    f.ForgetRecordedCalls();
    const struct {
        const char* label;
        std::string values;
    } cases[] = {
        {"key 1 announcing 1000 ids", R"({"size": 4, "entries": [{"key": 4, "card": 10102},
            {"key": 1, "cards_count": 1000, "cards": [1, 2, 3]}]})"},
        {"key 8 announcing three rewards, holding two", R"({"size": 4, "entries": [{"key": 4, "card": 10102},
            {"key": 8, "rewards_count": 3, "rewards": [{"line": 1}, {"line": 2}]}]})"},
        {"key 10 announcing three returns, holding two", R"({"size": 4, "entries": [{"key": 4, "card": 10102},
            {"key": 10, "exchange_count": 3, "exchange": [{"slot": 1}, {"slot": 2}]}]})"},
        {"three entries claimed, two held (a negative count reads nothing)", R"({"size": 4, "count": 3,
            "entries": [{"key": 4, "card": 10102}, {"key": 3, "cards_count": -5, "cards": []}]})"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = stage_test::EncodeServerMessage(383, c.values);
        if (std::string(c.label).find("1000") != std::string::npos) {
            // The size proves that the encoder wrote the claimed count of 1000 with just the three
            // ids behind it, so the test really feeds a short message.
            EXPECT_EQ(bytes.size(), 40u);
        }
        f.Receive(bytes);
        EXPECT_EQ(f.star().levelUpCard(), 10101) << c.label;
        EXPECT_TRUE(f.RecordedCalls().empty()) << c.label;
    }
}

TEST(StarCardModule, AutomaticDrawingIsTracedOnceAndAskedEachTime) {
    StarFixture f;
    // Drops requests made during setup, so that the count of two below belongs to the two calls.
    f.ForgetRequests();
    testing::internal::CaptureStdout();
    f.star().StartAutoDraw();
    f.star().StartAutoDraw();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AutoGetCard\n");
    EXPECT_TRUE(f.star().autoDraw());
    ASSERT_EQ(f.Requests().size(), 2u);
    // The trace appears once but the request is sent both times with the same bytes, so finding
    // the command and value once in the decoded text speaks for both.
    EXPECT_EQ(f.Requests()[0], f.Requests()[1]);
    std::string decoded;
    EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f.Requests(), &decoded)) << decoded;
    EXPECT_NE(decoded.find(R"("command": 70)"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("value": 13)"), std::string::npos) << decoded;
}

TEST(StarCardModule, CardAndLevelTexts) {
    StarFixture f;
    f.Send(R"({"size": 4, "entries": [{"key": 3, "cards": [10102, 99901]}, {"key": 5, "draws": 0, "star_power": 40}]})");
    // Property numbers turn into words from the string table: the first record's properties 1 and
    // 8 print as "Str" and "Hit". The rank decides the frame of the name: rank 1 stands bare, rank
    // 3 in brackets.
    EXPECT_EQ(f.Describe(&CModuleStarcardHandler::DescribeCard, 10101),
              "R1 Ace Lv1\nAttributes:+10 Str\n+2 Hit\nTurn 4");
    EXPECT_EQ(f.Describe(&CModuleStarcardHandler::DescribeCard, 30201), "[R3 Bee Lv1]\nAttributes:+7 Str\nTurn 2");
    EXPECT_EQ(f.Describe(&CModuleStarcardHandler::DescribeCard, 90301), "Cat Lv1\n") << "rank 9: the name only";
    EXPECT_EQ(f.Describe(&CModuleStarcardHandler::DescribeCard, 10105), "R1 Ace Lv5\n") << "no record: the name only";
    char out[256] = "unchanged";
    // Kind 2 is the saved slots, and slot 2 holds 99901. That card has no record here but gets its
    // own second line.
    f.star().DescribeSlot(2, 2, out, sizeof out);
    EXPECT_EQ(std::string(out), "Star\nSpecial");
    // An empty slot must clear the buffer, otherwise the text of the previous call would stay in
    // it.
    f.star().DescribeSlot(2, 3, out, sizeof out);
    EXPECT_EQ(std::string(out), "");

    // The next level's cost: red while star power is below it.
    char attributes[128], cost[128];
    f.star().DescribeLevels(10101, attributes, sizeof attributes, cost, sizeof cost);
    EXPECT_EQ(std::string(attributes), "+10 Str\n+2 Hit\n");
    // The cost comes from the next level's record. With star power 40, level 2's cost of 30 is
    // covered, while level 3's cost of 50 is not and turns red.
    EXPECT_EQ(std::string(cost), "/c$2Next costs 30/c*");
    f.star().DescribeLevels(10102, attributes, sizeof attributes, cost, sizeof cost);
    EXPECT_EQ(std::string(cost), "/c#FF0000Next costs 50/c*");
    // The next level must be the one directly above. Level 10 exists in the table, but level 4
    // does not, so the cost is empty.
    f.star().DescribeLevels(10103, attributes, sizeof attributes, cost, sizeof cost);
    EXPECT_EQ(std::string(attributes), "+35 Dex\n");
    EXPECT_EQ(std::string(cost), "") << "no next level";

    // The level-up card: five parts; nothing at level 10.
    f.Send(R"({"size": 4, "entries": [{"key": 4, "card": 10101}]})");
    char levelUp[512] = "unchanged";
    f.star().DescribeLevelUp(levelUp, sizeof levelUp);
    EXPECT_EQ(std::string(levelUp),
              "R1 Ace Lv1\nAttributes:+10 Str\n+2 Hit\n\n/c$2Next costs 30/c*\nR1 Ace Lv2\nAttributes:+20 Str\n");
    // Level 10 has a record, so the empty result comes from the level limit and not from a failed
    // lookup.
    f.Send(R"({"size": 4, "entries": [{"key": 4, "card": 10110}]})");
    f.star().DescribeLevelUp(levelUp, sizeof levelUp);
    EXPECT_EQ(std::string(levelUp), "");
}

TEST(StarCardModule, TheExchangeSummarySumsByCard) {
    StarFixture f;
    // Card 10102 comes twice with another card between, so merging neighbours alone would not give
    // the expected 2 + 4 = 6. The summary is also in ascending card order, not in the order of the
    // list.
    f.Send(R"({"size": 4, "entries": [{"key": 10, "exchange": [{"slot": 1, "count": 2, "card": 10102},
        {"slot": 2, "count": 1, "card": 10101}, {"slot": 3, "count": 4, "card": 10102}], "target": 30201}]})");
    testing::internal::CaptureStdout();
    char out[256];
    f.star().ExchangeConfirmText(out, sizeof out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ReturnExchangeWords\n");
    EXPECT_EQ(std::string(out), "Give back 1x<R1 Ace Lv1>,6x<R1 Ace Lv2> for [R3 Bee Lv1]?");
    // Texts whose conversions do not fit their arguments.
    ASSERT_TRUE(f.LoadStrings({{3602, "%s of "}, {3607, "%d and %d%n"}}));
    f.star().ExchangeConfirmText(out, sizeof out);
    EXPECT_EQ(std::string(out), "?? and ????");
    f.star().ExchangeConfirmText(out, 4);
    // Size 4 leaves room for three characters and the terminator.
    EXPECT_EQ(std::string(out), "?? ");
}

TEST(StarCardWindows, EquippedSavedTemporaryAndLevelUpCards) {
    StarFixture f;
    CWndBase* wnd = f.OpenWindow();
    ASSERT_NE(wnd, nullptr);
    // Nine cards and eleven open slots both exceed the eight slots of the window, so this checks
    // the limit as well as the filling.
    f.Send(R"({"header": {"coin": 1, "open_slots": 11}, "entries": [
        {"key": 1, "cards": [10101, 0, 51601, 10103, 10101, 10101, 10101, 10101, 10101]},
        {"key": 2, "cards": [20305]}, {"key": 3, "cards": [0, 10102]}, {"key": 4, "card": 10110},
        {"key": 5, "draws": 12, "star_power": 5}]})");
    CModuleStarcardHandler& s = f.star();
    s.ShowEquippedCards(wnd->handle);
    // The limit is applied by the fill, not on receipt of the message: at the end of this test a
    // value of 20 survives because the window is gone.
    EXPECT_EQ(s.openEquipped(), 8) << "limited to 8 and kept";
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_FALSE(f.Shown(wnd, 50035 + slot)) << "the cover of open slot " << slot;
        EXPECT_TRUE(f.Shown(wnd, 50020 + slot)) << slot;
        EXPECT_TRUE(f.Shown(wnd, 50130 + slot)) << slot;
    }
    EXPECT_EQ(f.IconOf(wnd, 50021), 50216);
    EXPECT_EQ(f.TextOf(wnd, 50131), "LV1");
    // An open slot without a card is still shown, just without an icon.
    EXPECT_EQ(f.IconOf(wnd, 50022), 0);
    EXPECT_EQ(f.IconOf(wnd, 50023), 50291);
    EXPECT_EQ(f.TextOf(wnd, 50134), "LV3");
    EXPECT_EQ(f.TextOf(wnd, 50052), "12x");

    // Fewer open slots: the others are hidden and keep their covers.
    f.Send(R"({"header": {"coin": 1, "open_slots": 2}, "entries": []})");
    // The earlier fill hid this cover, so it is shown by hand. The next fill must then leave it
    // alone, because slot 3 is no longer open: fills remove covers but do not put them back.
    f.Child(wnd, 50038)->Show(true);
    s.ShowEquippedCards(wnd->handle);
    EXPECT_TRUE(f.Shown(wnd, 50022));
    EXPECT_FALSE(f.Shown(wnd, 50023));
    EXPECT_FALSE(f.Shown(wnd, 50133));
    EXPECT_TRUE(f.Shown(wnd, 50038));

    s.ShowSavedCards(wnd->handle);
    EXPECT_EQ(f.IconOf(wnd, 50101), 0);
    EXPECT_EQ(f.TextOf(wnd, 50139), "");
    EXPECT_EQ(f.IconOf(wnd, 50102), 50216);
    EXPECT_EQ(f.TextOf(wnd, 50140), "LV2");
    EXPECT_EQ(f.TextOf(wnd, 50148), "");

    s.ShowLevelUpCard(wnd->handle);
    EXPECT_EQ(f.IconOf(wnd, 50071), 50216);
    EXPECT_EQ(f.TextOf(wnd, 50149), "LV10");
    // At level 10 "MAX" takes the place of the cost line.
    EXPECT_EQ(f.TextOf(wnd, 50073), "Attributes:  Str +99 \nLevel 10;MAX\n");
    EXPECT_EQ(f.TextOf(wnd, 50075), "R1  Ace");
    f.Send(R"({"size": 4, "entries": [{"key": 4, "card": 10101}]})");
    s.ShowLevelUpCard(wnd->handle);
    // This text carries no colour codes, even though star power is 5 and the cost 30, unlike the
    // text from DescribeLevels.
    EXPECT_EQ(f.TextOf(wnd, 50073), "Attributes:  Str +10 \n  Hit +2 \nLevel 1;Next costs 30");

    s.ShowTempSlots(wnd->handle);
    EXPECT_EQ(f.IconOf(wnd, 50251), 50218);
    EXPECT_EQ(f.TextOf(wnd, 50111), "LV5");
    EXPECT_EQ(f.TextOf(wnd, 50112), "");

    // A fill after the window closed changes nothing.
    const WndHandle closed = wnd->handle;
    // The handle was copied beforehand because wnd must not be used after this call. The fills
    // below have to cope with a handle whose window no longer exists.
    f.ui().Wnd().DestroyWnd(closed);
    f.Send(R"({"header": {"coin": 1, "open_slots": 20}, "entries": []})");
    s.ShowEquippedCards(closed);
    s.ShowTempSlots(closed);
    s.ShowLevelUpCard(closed);
    s.ShowExchangePage(closed, 1, 1);
    EXPECT_EQ(s.openEquipped(), 20);
    // The page number is worked out from the exchange table, so the answer is the next page even
    // without a window to fill.
    EXPECT_EQ(s.ChangeStarCardExchangePage(closed, 1, 1, 3), 2);
}

// The star-card windows' rows reach the module: the card areas are the temporary (key 2), saved
// (key 3) and equipped (key 1) slots and the level-up card; the coins are the pick counts.
TEST(StarCardWindows, TheWindowRowsReachTheModule) {
    StarFixture f;
    CWndBase* wnd = f.OpenWindow();
    ASSERT_NE(wnd, nullptr);
    f.Send(R"({"header": {"coin": 1, "open_slots": 8}, "entries": [
        {"key": 1, "cards": [10101]}, {"key": 2, "cards": [0, 10102]}, {"key": 3, "cards": [10103]},
        {"key": 4, "card": 10110}, {"key": 5, "draws": 12, "star_power": 5},
        )" + Board({0, 3, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 0) + "]}");
    UiStarCardServices* services = GetUiService<UiStarCardServices>();
    ASSERT_NE(services, nullptr);
    UiStarCards* cards = services->StarCards();
    ASSERT_NE(cards, nullptr);
    // The areas use the same numbering as the module's slot kinds. Area 4 holds a single card, so
    // place 2 there gives 0, as does the unknown area 5.
    EXPECT_EQ(cards->CardAt(1, 2), 10102);
    EXPECT_EQ(cards->CardAt(1, 1), 0);
    EXPECT_EQ(cards->CardAt(2, 1), 10103);
    EXPECT_EQ(cards->CardAt(3, 1), 10101);
    EXPECT_EQ(cards->CardAt(4, 1), 10110);
    EXPECT_EQ(cards->CardAt(4, 2), 0);
    EXPECT_EQ(cards->CardAt(5, 1), 0);
    EXPECT_EQ(cards->CardIcon(10101), 50216);
    // The tooltips' texts: a place's card, a card by id, the level-up card (none at level 10).
    EXPECT_EQ(cards->CardText(10101), "R1 Ace Lv1\nAttributes:+10 Str\n+2 Hit\nTurn 4");
    EXPECT_EQ(cards->PlaceText(3, 1), cards->CardText(10101));
    EXPECT_EQ(cards->PlaceText(1, 1), "");
    EXPECT_EQ(cards->LevelUpText(), "");
    EXPECT_EQ(cards->PickCount(2), 3);
    EXPECT_EQ(cards->PickCount(1), 0);
    // Coin 0 has no pick count, although GetCoinValue(0) returns 1, so the two cannot be swapped.
    EXPECT_EQ(cards->PickCount(0), 0);
    EXPECT_EQ(f.Number("game.getStarPower()"), 5);
    const std::string h = std::to_string(wnd->handle);
    // From here the script functions are used instead of the C++ methods, with the window handle
    // passed as a number in the script text.
    ASSERT_TRUE(f.Run("game.showMainStarCard(" + h + ")"));
    EXPECT_EQ(f.IconOf(wnd, 50021), 50216);
    EXPECT_EQ(f.TextOf(wnd, 50052), "12x");
    // Group 1 has 25 entries: from its first page the next page is 2.
    EXPECT_EQ(f.Number("game.changeSCExchangeSubPage(" + h + ", 1, 1, 3)"), 2);
    EXPECT_EQ(f.TextOf(wnd, 50074), "2 / 3");
}

TEST(StarCardWindows, CoinsFollowTheChosenCoinAndAutomaticDrawing) {
    const struct {
        const char* label;
        int chosen;
        int autoDraw;
        std::vector<bool> enabled;  // coins 1..5
    } cases[] = {
        {"coin 2 chosen, drawing by hand", 2, 0, {true, true, true, false, true}},
        {"coin 4 (value -1) chosen, drawing by hand", 4, 0, {true, false, true, true, true}},
        {"coin 2 chosen, drawing automatically", 2, 1, {false, true, false, false, false}},
        {"coin 4 chosen, drawing automatically", 4, 1, {false, false, false, true, false}},
    };
    for (const auto& c : cases) {
        // A new fixture for each case keeps button states and the automatic flag from carrying
        // over.
        StarFixture f;
        CWndBase* wnd = f.OpenWindow();
        ASSERT_NE(wnd, nullptr);
        f.Send(R"({"header": {"coin": )" + std::to_string(c.chosen) + R"(, "open_slots": 0}, "entries": [)" +
               Board({5, 0, 7, -1, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 0, 1, 0, 0, 0, 0, 0, 0}, 0) +
               R"(, {"key": 9, "auto": )" + std::to_string(c.autoDraw) + "}]}");
        f.star().ShowTempSlots(wnd->handle);
        // By hand, the chosen coin is the disabled one, as it is already picked. While drawing
        // automatically this is reversed and just the chosen coin stays enabled. The coin's value
        // plays no part: coin 4 with -1 follows the same rule.
        for (int coin = 1; coin <= 5; ++coin) EXPECT_EQ(f.Enabled(wnd, 50340 + coin), c.enabled[size_t(coin - 1)]) << c.label << " " << coin;
        EXPECT_EQ(f.TextOf(wnd, 50354), "-1") << c.label;
        EXPECT_EQ(f.TextOf(wnd, 50351), "5") << c.label;
        for (int id : {50349, 50350, 50360}) EXPECT_EQ(f.Enabled(wnd, id), c.autoDraw == 0) << c.label << " " << id;
        // Controls 50361 to 50364 mark coins 1 to 4, and the chosen one gets icon 50023.
        for (int mark = 1; mark <= 4; ++mark)
            EXPECT_EQ(f.IconOf(wnd, 50360 + mark), mark == c.chosen ? 50023 : 50022) << c.label << " " << mark;
    }
}

TEST(StarCardWindows, TheBingoBoardListsLineRewardsInLineOrder) {
    StarFixture f;
    CWndBase* wnd = f.OpenWindow();
    ASSERT_NE(wnd, nullptr);
    f.Send(R"({"size": 4, "entries": [)" + Board({0, 0, 0, 0, 0}, {1, 2, 3, 16, 98, 0, 7, 8, 9}, {1, 0, 1, 1, 0, 0, 0, 0, 1}, 2) +
           R"(, {"key": 8, "rewards": [{"line": 3, "kind": 4, "count": 7}, {"line": 1, "kind": 1, "count": 5},
                {"line": 2, "kind": 9, "count": 1}]}, {"key": 8, "rewards": [{"line": 1, "kind": 4, "count": 99}]}]})");
    f.star().ShowBingoBoard(wnd->handle);
    EXPECT_EQ(f.TextOf(wnd, 50213), "Line 1 done: coins x5\nLine 2 done:  x1\nLine 3: power x7");
    // A lit cell shows 50215 + name and an unlit one 50200 + name: name 3 is lit and gives 50218,
    // name 2 is unlit and gives 50202. Name 16 gives 50231, without the extra 30 that StarCardIcon
    // adds.
    const int icons[] = {50216, 50202, 50218, 50231, 50298, 50200, 50207, 50208, 50224};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(f.IconOf(wnd, 50201 + k), icons[k]) << k;
    EXPECT_STREQ(f.Child(wnd, 50201)->tooltipText, "Ace");
    EXPECT_STREQ(f.Child(wnd, 50204)->tooltipText, "Fox");
    EXPECT_STREQ(f.Child(wnd, 50205)->tooltipText, "Odd");
}

TEST(StarCardWindows, ExchangePagesOfTenEntries) {
    StarFixture f;
    CWndBase* wnd = f.OpenWindow();
    ASSERT_NE(wnd, nullptr);
    CModuleStarcardHandler& s = f.star();
    const WndHandle h = wnd->handle;
    const struct {
        int page, action, result;
    } moves[] = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}, {3, 2, 2}, {3, 3, 3}, {1, 3, 2}, {1, 4, 3}, {2, 0, 2}, {2, 9, 2}, {-4, 0, 0}};
    // Action 1 goes to the first page, 2 back, 3 forward and 4 to the last, stopping at pages 1
    // and 3. Other actions keep the page. 25 entries at ten per page make 3 pages.
    for (const auto& m : moves) {
        EXPECT_EQ(s.ChangeStarCardExchangePage(h, 1, m.page, m.action), m.result) << m.page << " " << m.action;
        if (m.result > 0) {
            EXPECT_EQ(f.TextOf(wnd, 50074), std::to_string(m.result) + " / 3");
            EXPECT_EQ(s.exchangePage(), m.result);
        }
    }
    EXPECT_EQ(s.ChangeStarCardExchangePage(h, 7, 5, 4), 5) << "a group without entries changes nothing";
    // The last move that showed a page was to page 2. Neither the result 0 for page -4 nor the
    // empty group replaced it.
    EXPECT_EQ(s.exchangePage(), 2);

    // Page 3 holds entries 21 to 25: five rows filled, five empty and disabled.
    s.ShowExchangePage(h, 1, 3);
    for (int row = 0; row < 10; ++row) EXPECT_EQ(f.Enabled(wnd, 50301 + row), row < 5) << row;
    // Row 5 counted from zero is the first empty one, and its reward text lies five rows of five
    // controls further on, at 50175.
    EXPECT_EQ(f.TextOf(wnd, 50150 + 5 * 5), "");
    EXPECT_EQ(f.Child(wnd, 50401)->appdata, 12201u) << "entry 21: rank 1, name 22";

    // Page 1, first entry: reward Bee (rank 3) and four materials in ascending card id; without a
    // saved card only the special card gets its icon.
    s.ShowExchangePage(h, 1, 1);
    EXPECT_TRUE(f.Enabled(wnd, 50301));
    // Card 30201 has name 2 and lies in the range that adds 15: 50215 + 2 + 15 = 50232.
    EXPECT_EQ(f.IconOf(wnd, 50401), 50232);
    EXPECT_EQ(f.Child(wnd, 50401)->appdata, 30201u);
    EXPECT_EQ(f.TextOf(wnd, 50150), "LV1");
    const struct {
        int id;
        uint32_t card;
        const char* count;
    } materials[] = {{50402, 10101, "1"}, {50403, 10102, "3"}, {50404, 10103, "2"}, {50405, 99901, "1"}};
    // The file lists the materials as 10102, 10101, 99901 and 10103, so this order comes from
    // sorting. The count is the icon control's own text, and the card id sits in its appdata.
    for (const auto& m : materials) {
        EXPECT_EQ(f.Child(wnd, m.id)->appdata, m.card) << m.id;
        EXPECT_EQ(f.TextOf(wnd, m.id), m.count) << m.id;
        EXPECT_EQ(f.IconOf(wnd, m.id), m.card == 99901 ? 50299 : 0) << m.id;
        EXPECT_EQ(f.TextOf(wnd, m.id - 251), "") << m.id;
    }
    f.Send(R"({"size": 4, "entries": [{"key": 3, "cards": [10101]}]})");
    s.ShowExchangePage(h, 1, 1);
    EXPECT_EQ(f.IconOf(wnd, 50402), 50216);
    EXPECT_EQ(f.TextOf(wnd, 50151), "LV1");
    // Just 10101 is saved, yet the level text of 10103 appears as well, so a material need not
    // match a saved card's level to be filled.
    EXPECT_EQ(f.TextOf(wnd, 50153), "LV3");

    // A reward of card 0 or more than four materials: false, the row's button stays disabled.
    EXPECT_FALSE(s.ShowExchangeReward(h, 0, 0));
    EXPECT_FALSE(s.ShowExchangeMaterials(h, 0, {{10101, 1}, {10102, 1}, {10103, 1}, {10104, 1}, {10105, 1}}));
    // A row without materials is valid, unlike one with more than the four places can hold.
    EXPECT_TRUE(s.ShowExchangeMaterials(h, 0, {}));

    // A page past the entries shows empty rows; a negative one shows nothing.
    for (int page : {4, -1, 0}) {
        // Earlier fills left cards in these rows, so the checks also show that old ids and counts
        // are cleared, not merely that the buttons are disabled.
        s.ShowExchangePage(h, 1, page);
        for (int row = 0; row < 10; ++row) EXPECT_FALSE(f.Enabled(wnd, 50301 + row)) << page << " " << row;
        EXPECT_EQ(f.Child(wnd, 50401)->appdata, 0u) << page;
        EXPECT_EQ(f.TextOf(wnd, 50402), "") << page;
    }

    s.ShowExchangeKind(h, 2);
    EXPECT_FALSE(dynamic_cast<CWndButton*>(f.Child(wnd, 50232))->GetCheckFlag());
    EXPECT_TRUE(dynamic_cast<CWndButton*>(f.Child(wnd, 50233))->GetCheckFlag());
    // Choosing a group starts again at its first page.
    EXPECT_EQ(s.exchangePage(), 1);
}

// Every strict prefix of every sample changes no module state and calls no Lua function; each
// whole sample then applies.
TEST(StarCardModule, EveryStrictPrefixOfTheSamplesChangesNothing) {
    StarFixture f;
    // Puts the module's readable state into one string, so that a single comparison notices a
    // change anywhere. The number of recorded Lua calls is part of it, so a call without a state
    // change counts as a difference too.
    auto snapshot = [&] {
        CModuleStarcardHandler& s = f.star();
        std::ostringstream out;
        out << s.GetStarPower() << " " << s.chosenCoin() << " " << s.openEquipped() << " " << s.drawCounter() << " "
            << s.levelUpCard() << " " << s.autoDraw() << " " << s.lineRewardCount() << " " << s.exchangeTarget();
        for (int kind = 1; kind <= 3; ++kind) {
            out << " |" << s.slotCount(kind);
            for (int slot = 1; slot <= 20; ++slot) out << "," << s.GetSlotCard(kind, slot);
        }
        for (int i = 0; i <= 5; ++i) out << " " << s.GetCoinValue(i);
        for (int i = 0; i < 9; ++i) out << " " << s.bingoCell(i) << "/" << s.bingoLit(i);
        // The casts make the values print as numbers, since a byte-sized type would go to the
        // stream as a character.
        for (const auto& [line, reward] : s.lineRewards()) out << " L" << int(line) << ":" << int(reward.kind) << "x" << reward.count;
        for (const auto& e : s.exchangeList()) out << " E" << e.slot << ":" << e.card << "x" << e.count;
        out << " recorded " << f.RecordedCalls().size();
        return out.str();
    };
    const int ids[] = {383};
    // Whole samples may print the exchange trace. It is captured to keep the test log quiet, and
    // the text is dropped.
    testing::internal::CaptureStdout();
    stage_test::SweepMessagePrefixes(f.stageHarness(), ids, snapshot);
    testing::internal::GetCapturedStdout();
    // Guards against an empty pass: if no sample had been applied, the unchanged snapshots would
    // prove nothing.
    EXPECT_EQ(f.star().levelUpCard(), 10103) << "the first sample applied";
}
