// The star-card windows' rows with a recording star-card module: the drop sends the move code of
// its two areas (the whole table, and pairs that move nothing send nothing), a source word that a
// script wrote outside the areas moves nothing, the exchange needs two values above 0, the
// confirmations follow the bag and the module, and every row that needs the module returns the
// top without it. Every request is read from the capture sink and accepted by the local server's
// decoder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/starcard/star_card_rows.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace star_card_rows_test {

using window_logic_test::WindowLogicHarness;

// The star-card module: cards by (area, index), the values the rows read, and a record of what
// the rows asked of it.
class FakeStarCards : public UiStarCards, public UiStarCardServices {
public:
    UiStarCards* StarCards() override { return present ? this : nullptr; }

    uint32_t StarPower() const override { return 4000000000u; }
    int32_t CardAt(int area, int index) const override {
        const auto it = cards.find({area, index});
        return it == cards.end() ? 0 : it->second;
    }
    int CardIcon(int32_t card) const override { return int(card % 1000); }
    int32_t PickCount(int kind) const override {
        const auto it = pickCounts.find(kind);
        return it == pickCounts.end() ? 0 : it->second;
    }
    bool BingoPending() const override { return bingoPending; }
    int CoinState() const override { return coinState; }
    void ShowTempSlot(WndHandle wnd) override { Call("ShowTempSlot", {int(wnd)}); }
    void ShowMainCard(WndHandle wnd) override { Call("ShowMainCard", {int(wnd)}); }
    void AutoTakeCards() override { Call("AutoTakeCards", {}); }
    void ShowExchange(WndHandle wnd, int group) override { Call("ShowExchange", {int(wnd), group}); }
    int ChangeExchangePage(WndHandle wnd, int group, int page, int action) override {
        Call("ChangeExchangePage", {int(wnd), group, page, action});
        return 3;
    }
    std::string ExchangeSummary() const override { return summary; }

    bool present = true;
    std::map<std::pair<int, int>, int32_t> cards;
    std::map<int, int32_t> pickCounts;
    bool bingoPending = false;
    int coinState = 1;
    std::string summary;
    std::vector<std::string> calls;

private:
    void Call(const char* name, std::initializer_list<int> args) {
        std::string text = std::string(name) + "(";
        for (int a : args) text += (text.back() == '(' ? "" : ",") + std::to_string(a);
        calls.push_back(text + ")");
    }
};

// A window with the confirmations' text controls.
constexpr const char* kWindows = R"(<window id="40000" class="1" style="1" range="0,0,300,200"><child>50067</child><child>50381</child><child>50391</child></window>
<window id="50067" class="2" style="1" range="0,0,280,40"/>
<window id="50381" class="2" style="1" range="0,50,280,20"/>
<window id="50391" class="2" style="1" range="0,80,280,20"/>
)";

class StarCardRows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kWindows));
        h.EnterOwnCharacter(1001, "Aster");
        ClearSystemMessages();
        ASSERT_TRUE(h.Run("CreateStarCardBingoConfirm = function() recorded_calls[#recorded_calls + 1] = 'bingo' end\n"
                          "CreateStarCardCoinConfirm = function() recorded_calls[#recorded_calls + 1] = 'coin' end"));
    }
    std::vector<std::string> Sent() { return window_logic_test::TakeSentHex(capture); }
    // A drag slot reference for the rows that start a drag.
    std::string DragSlot() {
        return std::to_string(GetScriptRefs().Issue(&h.ui().Wnd().drag, ScriptRefKind::DragState, ScriptRefLife::Owned));
    }
    // The drag record's source word as a script may write it, then the drop on the target.
    void Drop(uint32_t sourceWord, uint32_t target) {
        ASSERT_TRUE(h.Run("game.putdragdata(" + DragSlot() + ", 1, 2, 3, 4, " + std::to_string(sourceWord) + ")"));
        ASSERT_TRUE(h.Run("game.starDropItem(0, " + std::to_string(target) + ")"));
    }
    std::vector<std::string> SystemLines() {
        std::vector<std::string> lines;
        for (const SystemMessage& m : GetSystemMessages()) lines.push_back(m.text);
        ClearSystemMessages();
        return lines;
    }

    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    FakeStarCards module;
    UiServiceRegistration<UiStarCardServices> registration{&module};
};

std::string U32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return testing_support::Hex(std::vector<uint8_t>(b, b + 4));
}
std::string Move(uint32_t code, uint32_t from, uint32_t to) { return "0e00" "5f01" + U32(code) + U32(from) + U32(to); }

// The whole move-code table, one drop per pair of areas (area 1: 50251-50270, 2: 50101-50110,
// 3: 50021-50028, 4: 50071), and pairs that move nothing.
TEST_F(StarCardRows, DropSendsTheMoveCodeOfItsAreas) {
    struct Case {
        uint32_t source, target;
        std::vector<std::string> frames;
    } cases[] = {
        {50251, 50110, {Move(1, 1, 10)}},
        {50101, 50255, {Move(2, 1, 5)}},
        {50110, 50028, {Move(3, 10, 8)}},
        {50104, 50071, {Move(4, 4, 1)}},
        {50021, 50071, {Move(5, 1, 1)}},
        {50028, 50102, {Move(6, 8, 2)}},
        {50071, 50023, {Move(7, 1, 3)}},
        {50071, 50109, {Move(8, 1, 9)}},
        {50270, 50251, {Move(9, 20, 1)}},
        {50105, 50105, {Move(10, 5, 5)}},
        {50022, 50027, {Move(11, 2, 7)}},
        // Pairs without a code.
        {50071, 50071, {}},
        {50251, 50021, {}},
        {50251, 50071, {}},
        {50021, 50251, {}},
        {50071, 50260, {}},
        // A target outside the areas, just past each area's last control.
        {50101, 50271, {}},
        {50251, 50111, {}},
        {50101, 50029, {}},
        {50101, 50072, {}},
        {50101, 50020, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " onto " + std::to_string(c.target));
        Drop(c.source, c.target);
        EXPECT_EQ(Sent(), c.frames);
    }
}

// The drag record's last word is the source; any script may write it: a word outside the four
// areas moves nothing.
TEST_F(StarCardRows, SourceWordOutsideTheAreasMovesNothing) {
    for (uint32_t word : {0u, 50250u, 50271u, 50100u, 50111u, 50020u, 50029u, 50070u, 50072u, 0xFFFFFFFFu,
                          0x80000000u + 50251u}) {
        SCOPED_TRACE(word);
        Drop(word, 50251);
        EXPECT_TRUE(Sent().empty());
    }
}

// The drag writes {handle, -1, -1, control, control}, shows the card's icon, and the drop that
// follows moves that card.
TEST_F(StarCardRows, DragThenDropMovesTheDraggedCard) {
    module.cards[{2, 3}] = 30502;
    const std::string slot = DragSlot();
    ASSERT_TRUE(h.Run("game.starDragItem(777, 50103, 0, " + slot + ")"));
    ASSERT_NE(h.ui().Wnd().drag.data, nullptr);
    const DragRecord& r = *h.ui().Wnd().drag.data;
    EXPECT_EQ(std::vector<uint32_t>({r.sourceHandle, r.type, r.set, r.sourceDefId, r.value}),
              std::vector<uint32_t>({777u, 0xFFFFFFFFu, 0xFFFFFFFFu, 50103u, 50103u}));
    ASSERT_TRUE(h.Run("game.starDropItem(0, 50251)"));
    EXPECT_EQ(Sent(), std::vector<std::string>{Move(2, 3, 1)});
    EXPECT_TRUE(h.True("game.starDragItem(1, 50103, 0, " + slot + ") == nil"));
}

TEST_F(StarCardRows, RequestsOfTheExchangeAndTheSlotChange) {
    struct Case {
        const char* lua;
        std::vector<std::string> frames;
    } cases[] = {
        {"game.sendExchange(3, 4)", {"0a00" "6001" + U32(3) + U32(4)}},
        {"game.sendExchange(0, 4)", {}},
        {"game.sendExchange(3, 0)", {}},
        {"game.sendExchange(-1, 4)", {}},
        {"game.sendStarSlotChange(5, 6, 7)", {Move(5, 6, 7)}},
        // Picking: no card for the kind asks for one (70, 1); with cards only kind 4 asks (70, 4).
        {"game.starcardsendPickACard(2)", {"0700" "1600" "46" + U32(1)}},
        {"game.starcardsendPickACard(4)", {"0700" "1600" "46" + U32(4)}},
        {"game.starcardsendPickACard(3)", {}},
    };
    module.pickCounts = {{3, 2}, {4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(Sent(), c.frames);
    }
}

// Without the module every row that needs it returns the top (its last argument, or the row
// itself without arguments) and does nothing.
TEST_F(StarCardRows, WithoutTheModuleRowsReturnTheTop) {
    module.present = false;
    module.pickCounts = {};
    const char* rows[] = {
        "game.getStarPower",        "game.showTempSlot(12)",          "game.starDragItem(11, 50101, 0, 12)",
        "game.showMainStarCard(12)", "game.starcardsendPickACard(12)", "game.autoGetStarCard",
        "game.showExchange(11, 12)", "game.showConfirmExchange(12)",   "game.changeSCExchangeSubPage(11, 1, 1, 12)",
        "game.sendExchangeConfirm(11, 1, 1, 12)", "game.showBingoCoin", "game.showBestCoin",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        const std::string call = std::string(row).find('(') == std::string::npos ? std::string(row) + "()" : row;
        const std::string top = std::string(row).find('(') == std::string::npos ? row : "12";
        EXPECT_EQ(h.Number("select('#', " + call + ")"), 1);
        EXPECT_TRUE(h.True("(" + call + ") == " + top));
    }
    EXPECT_TRUE(module.calls.empty());
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(SystemLines().empty());
    EXPECT_TRUE(h.RecordedCalls().empty());
}

TEST_F(StarCardRows, ModuleRowsReachTheModule) {
    EXPECT_EQ(h.Number("game.getStarPower()"), 4000000000.0);
    ASSERT_TRUE(h.Run("game.showTempSlot(21); game.showMainStarCard(22); game.autoGetStarCard()"));
    ASSERT_TRUE(h.Run("game.showExchange(23, 2); game.showExchange(24, 0)"));
    EXPECT_EQ(h.Number("game.changeSCExchangeSubPage(25, 1, 2, 3)"), 3);
    EXPECT_EQ(h.Number("game.sendExchangeConfirm(26, 2, 4, 4)"), 3);
    EXPECT_EQ(module.calls, (std::vector<std::string>{"ShowTempSlot(21)", "ShowMainCard(22)", "AutoTakeCards()",
                                                       "ShowExchange(23,2)", "ChangeExchangePage(23,2,1,0)",
                                                       "ChangeExchangePage(25,1,2,3)", "ChangeExchangePage(26,2,4,4)"}));
}

// The confirmations: the bag's slots 20 to 169 are looked through for a ticket of kind 79 (bingo)
// or 78 (coin); the module's pending bingo and coin state decide first.
TEST_F(StarCardRows, BingoAndCoinConfirmations) {
    h.UseTexts({3604, 3617, 3622});
    h.AddItemRecord(9079, 79);
    h.AddItemRecord(9078, 78);
    struct Case {
        const char* lua;
        int ticketSlot;  // -1: none
        int ticketItem;
        bool pending;
        int coinState;
        std::vector<std::string> lines, calls;
    } cases[] = {
        {"game.showBingoCoin()", 20, 9079, false, 1, {}, {"bingo"}},
        {"game.showBingoCoin()", 169, 9079, false, 1, {}, {"bingo"}},
        {"game.showBingoCoin()", 19, 9079, false, 1, {"T3617"}, {}},    // below the looked-at slots
        {"game.showBingoCoin()", 20, 9078, false, 1, {"T3617"}, {}},    // a coin ticket
        {"game.showBingoCoin()", 20, 9079, true, 1, {"T3622"}, {}},
        {"game.showBingoCoin()", -1, 0, true, 1, {"T3622"}, {}},
        {"game.showBestCoin()", 100, 9078, false, 1, {}, {"coin"}},
        {"game.showBestCoin()", -1, 0, false, 1, {"T3617"}, {}},
        {"game.showBestCoin()", 100, 9078, false, 0, {"T3604"}, {}},
        {"game.showBestCoin()", 100, 9079, false, 1, {"T3617"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lua) + " slot " + std::to_string(c.ticketSlot));
        if (c.ticketSlot >= 0) ASSERT_NE(h.PutItem(h.stage().ownItems, c.ticketSlot, 500, c.ticketItem), nullptr);
        module.bingoPending = c.pending;
        module.coinState = c.coinState;
        h.ForgetRecordedCalls();
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(SystemLines(), c.lines);
        EXPECT_EQ(h.RecordedCalls(), c.calls);
        if (c.ticketSlot >= 0) h.stage().ownItems.DeleteSlot(c.ticketSlot);
    }
}

// The confirmation texts: bingo and coin show text 3618 with text 3620; the exchange shows the
// module's summary cut to 512 bytes by whole characters.
TEST_F(StarCardRows, ConfirmationTexts) {
    h.UseText(3618, {"%s"});
    h.UseTexts({3620});
    CWndBase* window = h.Open(40000);
    ASSERT_NE(window, nullptr);
    const std::string w = std::to_string(window->handle);
    ASSERT_TRUE(h.Run("game.showConfirmBingo(" + w + "); game.showConfirmCoin(" + w + ")"));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 50381)), "T3618[T3620]");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 50391)), "T3618[T3620]");

    // One single byte, then two-byte characters: 512 bytes would cut the 256th character in two.
    std::string big5 = "x";
    for (int i = 0; i < 300; ++i) big5 += "\xA4\x40";
    module.summary = big5;
    ASSERT_TRUE(h.Run("game.showConfirmExchange(" + w + ")"));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 50067)), big5.substr(0, 511));
    module.summary = "short summary";
    ASSERT_TRUE(h.Run("game.showConfirmExchange(" + w + ")"));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 50067)), "short summary");
}

}  // namespace star_card_rows_test
