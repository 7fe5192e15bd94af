// The word-prize window: which words it lists, the amount editor, the refusals of the exchange
// and its request, and the requirement lines of a word's tooltip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/stage_tables.h"
#include "client/stage/notices/safe_verify_password.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/exchange/word_prize_window.h"
#include "client/ui_logic/tooltips/item_tooltip.h"
#include "client/ui_logic/tooltips/tooltip_members.h"
#include "tests/client/ui_logic/support/system_lines.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace word_prize_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// Both letters are set up alike apart from their id, so a word that lists its letters can tell
// them apart, while a word that goes by parameter 5 accepts either. The two prizes differ in
// weight, 4 against 600, and the weight refusal rests on that.
constexpr int kLetterA = 5601, kLetterB = 5602, kPrize = 3001, kHeavyPrize = 3003;

// Window 2495 is not among the children of 2484, because it only appears as the confirmation once
// an exchange passes its checks. Both lists and the check box 2494 name the same tooltip window
// 30999, which lets a tooltip built on the check box be compared line by line with one built on a
// list.
const char* kWindowDefinitions = R"(
<window id="2484" class="1" style="1" range="0,0,400,300">
  <child>2485</child><child>2487</child><child>2488</child><child>2489</child><child>2490</child>
  <child>2492</child><child>2493</child><child>2494</child>
</window>
<color id="21001" normal="255,80,80,255"/>
<color id="21005" normal="220,220,200,255"/>
<window id="2485" class="9" style="0x5000001" range="8,8,300,120" cols="1" rows="3" tooltip="30999"/>
<window id="2487" class="3" style="1" range="0,140,60,16"/>
<window id="2488" class="6" style="1" range="70,140,100,12"/>
<window id="2489" class="2" style="1" range="0,160,100,16" title=""/>
<window id="2490" class="7" style="1" range="0,180,300,8"/>
<window id="2492" class="2" style="1" range="0,200,100,16" title=""/>
<window id="2493" class="2" style="1" range="120,200,100,16" title=""/>
<window id="2494" class="5" style="0x100001" range="0,220,16,16" title="" tooltip="30999"/>
<window id="2495" class="1" style="1" range="20,20,300,200">
  <child>2496</child><child>2498</child><child>2499</child>
</window>
<window id="2496" class="9" style="0x5000001" range="0,0,280,100" cols="1" rows="3" tooltip="30999"/>
<window id="30999" class="10" style="0" range="0,0,10,10" fcolor="1" lines="1" words="0"/>
<window id="2498" class="2" style="1" range="0,120,100,16" title=""/>
<window id="2499" class="2" style="1" range="120,120,100,16" title=""/>
)";

// Each test starts with the word window open, four words in the table and no letters put in the
// bag, so the letters a test adds alone decide what can be exchanged.
class WordPrize : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kWindowDefinitions));
        // 421 and 377 are the refusals for an amount of nothing and for too much weight; 2320
        // heads the requirement and 2322 separates its letters.
        h.UseTexts({377, 421, 2320, 2322});
        h.UseText(2321, {"%s"});
        h.UseText(2329, {"%s"});
        h.UseText(2327, {"%d"});  // method 1, type 5
        h.UseText(2330, {"%d"});  // method 2, type 5
        ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
        h.AddItemRecord(1, 0);
        // The 5 matches the type of words 3 and 4, so both letters count towards them.
        h.AddItemRecord(kLetterA, 56).param1 = 5;
        h.AddItemRecord(kLetterB, 56).param1 = 5;
        h.AddItemRecord(kPrize, 10, kPrize).weight = 4;
        h.AddItemRecord(kHeavyPrize, 10, kHeavyPrize).weight = 600;
        // The store needs its room before AddWord asks it for records. It belongs to the global
        // table rather than to the fixture, which is why TearDown releases it.
        kWordTable.store->Allocate(size_t(kWordTable.max));
        // Word 1: "ABA" (kind 0); word 2: a heavy prize for one A; word 3: any 2 letters of
        // parameter 5 (kind 2); word 4: 2 distinct letters of parameter 5 (kind 1).
        AddWord(1, kPrize, 1, 0, 0, 3, {kLetterA, kLetterB, kLetterA});
        // The heavy prize for a single letter lets a test raise the weight in steps of 600 with
        // few items in the bag.
        AddWord(2, kHeavyPrize, 1, 0, 0, 1, {kLetterA});
        AddWord(3, kPrize, 2, 2, 5, 2, {});
        AddWord(4, kPrize, 1, 1, 5, 2, {});
        // With these values an added weight of 600 is accepted and 1200 is refused.
        Mirror().attribute6 = 0, Mirror().attribute7 = 1000;
        // Opened last, so that the words, items and attributes are already in place when the
        // window first looks at them.
        window = h.Open(2484, "WND_WORD_PRIZE");
    }
    void TearDown() override { kWordTable.store->Release(); }
    // The letters must fit into the record's word array, as the loop copies them without a bound.
    // Words of kind 1 and 2 pass an empty list and are described by type and collect alone.
    void AddWord(int id, int prize, int num, int method, int type, int collect, std::vector<int> letters) {
        auto* w = static_cast<WordDefine*>(kWordTable.store->NewRecord());
        w->id = id, w->proto = prize, w->num = num, w->method = method, w->type = type, w->collect = collect;
        for (size_t i = 0; i < letters.size(); ++i) w->word[i] = letters[i];
        kWordTable.store->Place(id, w);
    }
    // The declval expression only names the member's type and is never run. Returning a reference
    // matters: SetUp writes through it into the stage's own attributes.
    decltype(std::declval<CStageProc&>().Attributes().ownMirror)& Mirror() { return h.stage().Attributes().ownMirror; }
    CWndList* List() { return dynamic_cast<CWndList*>(h.Child(window, 2485)); }
    // The handle as text, ready to be joined into a Lua call. It reads the window, so it may only
    // be used while the window is still open.
    std::string Handle() { return std::to_string(window->handle); }
    // Taking the lines also empties them, so each check sees only what was reported since the
    // previous one. Each line ends in "|".
    std::string Lines() { return window_logic_test::TakeSystemLines(); }
    // Declared before the harness, so it is built first and destroyed after it.
    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    CWndBase* window = nullptr;
};

TEST_F(WordPrize, WithOnlyExchangeableWordsAndNoLettersTheListIsEmptyAndTheEditorDisabled) {
    ASSERT_TRUE(h.Run("WORD_PRIZE_ONLY = 1 game.updatewordprizewnd()"));
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_TRUE(h.Child(window, 2494)->GetCheckFlag());
    EXPECT_FALSE(h.Enabled(h.Child(window, 2487)));
    EXPECT_FALSE(h.Enabled(h.Child(window, 2488)));
    // Two A and two B make "ABA" once and word 2 twice; the four letters of parameter 5 make
    // word 3 (any two) twice and word 4 (two distinct) twice.
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kLetterA, 2);
    h.PutItem(h.stage().ownItems, 21, 0x100000021, kLetterB, 2);
    ASSERT_TRUE(h.Run("game.updatewordprizewnd()"));
    EXPECT_EQ(List()->GetItemCount(), 4);
    // "ABA" uses two A and one B, so the first exchange spends both A and the B left over cannot
    // make another.
    EXPECT_EQ(WordExchangeLimit(1), 1);
    EXPECT_EQ(WordExchangeLimit(2), 2);
    EXPECT_EQ(WordExchangeLimit(3), 2);
    EXPECT_EQ(WordExchangeLimit(4), 2);
    ASSERT_TRUE(h.Run("WORD_PRIZE_ONLY = 0 game.updatewordprizewnd()"));
    // The count stays at four because each word can be made now; what changes with the setting is
    // the check box below.
    EXPECT_EQ(List()->GetItemCount(), 4);
    EXPECT_FALSE(h.Child(window, 2494)->GetCheckFlag());
}

// Walks one exchange through its checks in order: the amount, then the weight, then the
// confirmation, and only then the request. The same window is used throughout, so the amount
// carries over from step to step.
TEST_F(WordPrize, AnExchangeOfNothingIsRefusedBeforeTheWeightThenTheConfirmationSendsTheWord) {
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kLetterA, 3);
    ASSERT_TRUE(h.Run("game.updatewordprizewnd()"));
    // Word 2's prize weighs 600: too heavy twice, but an amount of 0 is refused first.
    ASSERT_TRUE(h.Run("game.wordbuyex(" + Handle() + ", 1)"));
    // No amount has been chosen since the row was picked, so it is still 0.
    ASSERT_TRUE(h.Run("game.wordbuy(" + Handle() + ")"));
    EXPECT_EQ(Lines(), WindowLogicHarness::FixtureText(421) + "|");
    // The row's click chooses one; the scroll bar two (of the three A held).
    ASSERT_TRUE(h.Run("game.setwordbuyvalue(" + Handle() + ", true)"));
    EXPECT_EQ(h.ControlText(h.Child(window, 2487)), "1");
    // Word 2 takes one A, so three A allow three exchanges.
    EXPECT_EQ(dynamic_cast<CWndScroll*>(h.Child(window, 2488))->GetMax(), 3);
    // Moving the bar does not by itself settle the amount here; the call with false that follows
    // takes it over from the bar, while true stands for a row click.
    dynamic_cast<CWndScroll*>(h.Child(window, 2488))->SetPos(2, true);
    ASSERT_TRUE(h.Run("game.setwordbuyvalue(" + Handle() + ", false)"));
    // Two prizes of 600 make 1200, above the 1000 set up, so the weight bar turns to colour 21001.
    EXPECT_EQ(h.ControlText(h.Child(window, 2493)), "1200");
    EXPECT_EQ(h.Child(window, 2490)->fgColors, h.ui().Wnd().GetColorSet(21001));
    ASSERT_TRUE(h.Run("game.wordbuy(" + Handle() + ")"));
    EXPECT_EQ(Lines(), WindowLogicHarness::FixtureText(377) + "|");
    // A row click keeps an amount of 2 (only 0 and 1 toggle).
    ASSERT_TRUE(h.Run("game.setwordbuyvalue(" + Handle() + ", true)"));
    EXPECT_EQ(h.ControlText(h.Child(window, 2493)), "1200");
    dynamic_cast<CWndScroll*>(h.Child(window, 2488))->SetPos(1, true);
    ASSERT_TRUE(h.Run("game.setwordbuyvalue(" + Handle() + ", false)"));
    EXPECT_EQ(h.Child(window, 2490)->fgColors, h.ui().Wnd().GetColorSet(21005));
    ASSERT_TRUE(h.Run("game.wordbuy(" + Handle() + ")"));
    EXPECT_EQ(Lines(), "");
    // Looked up under the word window, since the confirmation is opened as its child.
    CWndBase* confirm = h.ui().Wnd().FindChild(window->handle, 2495);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(h.ControlText(h.Child(confirm, 2499)), "600");
    // Confirming closes the word window and leaves the pointer dangling, so the handle is copied
    // while it can still be read.
    const WndHandle windowHandle = window->handle;
    ASSERT_TRUE(h.Run("game.wordbuyconfirm(" + std::to_string(confirm->handle) + ")"));
    const auto frames = capture.frames();
    // Exactly one frame for the whole test also proves that the two refusals and the opening of
    // the confirmation sent nothing.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(DecodeWithLocalServer(frames));
    EXPECT_EQ(frames[0].size(), 12u);
    EXPECT_EQ(FrameField(frames[0], 2, 2), 308u);
    // The request names the word by its id, 2, not the prize 3003 or the list row 1; the amount
    // follows in the next four bytes.
    EXPECT_EQ(FrameField(frames[0], 4, 4), 2u);
    EXPECT_EQ(FrameField(frames[0], 8, 4), 1u);
    EXPECT_EQ(h.ui().Wnd().GetWnd(windowHandle), nullptr);
    // The Lua variable that held the window's handle must go back to 0 along with the window.
    EXPECT_EQ(h.Number("WND_WORD_PRIZE"), 0);
}

// An exchange asked for while the second password is set but not yet given waits: no
// confirmation opens. The server's answer that accepts the password (99, result 0) goes on with
// the remembered word-prize window to the confirmation; a refused password opens none.
TEST_F(WordPrize, AnExchangeWaitingForTheSecondPasswordGoesOnOnceItIsAccepted) {
    // Three A and one B cover word 1, the first row, and its prize weighs only 4, so nothing but
    // the password can hold the exchange back.
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kLetterA, 3);
    h.PutItem(h.stage().ownItems, 21, 0x100000021, kLetterB, 1);
    ASSERT_TRUE(h.Run("game.updatewordprizewnd()"));
    ASSERT_TRUE(h.Run("game.wordbuyex(" + Handle() + ", 0)"));
    ASSERT_TRUE(h.Run("game.setwordbuyvalue(" + Handle() + ", true)"));
    // The refused answer goes first: an accepted one leaves the confirmation open, and the check
    // that nothing opens early would then fail in the next round.
    for (int result : {1, 0}) {
        SCOPED_TRACE(result);
        // This state is global, so a wait left from the round before is cleared. The amount of 1
        // chosen before the loop serves both rounds.
        GetSafeVerifyRun() = {};
        h.stage().Character().Own().secondPasswordSet = 1;
        ASSERT_TRUE(h.Run("game.wordbuy(" + Handle() + ")"));
        EXPECT_EQ(h.ui().Wnd().FindChild(window->handle, 2495), nullptr) << "nothing opens before the password";
        const std::vector<uint8_t> answer =
            stage_test::EncodeServerMessage(99, R"({"result": )" + std::to_string(result) + R"(, "lockout": 0})");
        h.stage().OnReceive(1, answer.data(), int(answer.size()));
        CWndBase* confirm = h.ui().Wnd().FindChild(window->handle, 2495);
        EXPECT_EQ(confirm != nullptr, result == 0);
        // Taken in both rounds, so that the line about the refused password does not turn up in
        // the accepted round's comparison.
        const std::string lines = Lines();  // a refused password says so
        if (result == 0) EXPECT_EQ(lines, "") << "no refusal of the exchange itself";
    }
    GetSafeVerifyRun() = {};
}

TEST_F(WordPrize, TheRequirementOfAWordCountsARepeatedLetterOncePerPieceHeld) {
    // The letters' names come out empty in this fixture, so held and lacking letters differ only
    // by which text is used, 2321 or 2329.
    const std::string owned = WindowLogicHarness::FixtureText(2321, {""});
    const std::string missing = WindowLogicHarness::FixtureText(2329, {""});
    const std::string gap = WindowLogicHarness::FixtureText(2322);
    const std::string head = WindowLogicHarness::FixtureText(2320);
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kLetterA, 1);
    // One A pays for the first letter of "ABA" only; the B and the second A are both lacking.
    EXPECT_EQ(WordRequirementText(1), head + owned + gap + missing + gap + missing);
    h.PutItem(h.stage().ownItems, 21, 0x100000021, kLetterA, 1);
    h.PutItem(h.stage().ownItems, 22, 0x100000022, kLetterB, 1);
    // The second A lies in another slot, so pieces are added up across slots.
    EXPECT_EQ(WordRequirementText(1), head + owned + gap + owned + gap + owned);
    // The collected amounts: red while the bag cannot make the word, white once it can.
    h.stage().ownItems.DeleteSlot(21);
    h.stage().ownItems.DeleteSlot(22);
    // One A is left, short of the two letters either word collects. The 2 in the text is the
    // word's collect amount, not the number held.
    EXPECT_EQ(WordRequirementText(3), head + "/c#ff0000" + WindowLogicHarness::FixtureText(2330, {"2"}) + "/c*");
    EXPECT_EQ(WordRequirementText(4), head + "/c#ff0000" + WindowLogicHarness::FixtureText(2327, {"2"}) + "/c*");
    h.PutItem(h.stage().ownItems, 22, 0x100000022, kLetterB, 1);
    // One A and one B satisfy both kinds at once: two letters, and two different ones.
    EXPECT_EQ(WordRequirementText(3), head + "/c#ffffff" + WindowLogicHarness::FixtureText(2330, {"2"}) + "/c*");
    EXPECT_EQ(WordRequirementText(4), head + "/c#ffffff" + WindowLogicHarness::FixtureText(2327, {"2"}) + "/c*");
}

// The prize lists' tooltips: the prize item with its advancement, then the word's requirement
// lines; the confirmation's one row shows the word chosen when it opened, and a row without a
// word clears both tooltips.
TEST_F(WordPrize, ThePrizeListsTooltipsShowThePrizeAndTheWordsRequirement) {
    TooltipSettings() = {};
    TooltipSettings().compare = false;
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kLetterA, 3);
    ASSERT_TRUE(h.Run("game.updatewordprizewnd()"));
    ASSERT_EQ(List()->GetItemCount(), 4) << "words 1 to 4";
    // Opens the tooltip only if the list has none yet, then returns the lines of the one chosen by
    // index. An empty result means either no lines or no such tooltip.
    const auto tip = [&](CWndBase* list, uint32_t row, int index = 0) {
        if (!list->tooltipHandles[0]) list->OpenTooltip();
        TipListRewardItem(h.stage(), list, row, 0);
        std::vector<std::string> out;
        if (auto* t = dynamic_cast<CWndTooltip*>(h.ui().Wnd().GetWnd(list->tooltipHandles[index])))
            for (const MultiStaticLine& line : t->lines) out.push_back(line.text);
        return out;
    };
    // The expected lines: the item built straight on another control's tooltip, then the word's.
    const auto expected = [&](int prize, int word) {
        // The expectation comes from the same building functions the lists use, so the test checks
        // which prize and word a row leads to, not the wording.
        CWndBase* probe = h.Child(window, 2494);
        probe->OpenTooltip();
        SetItemTooltipById(probe, nullptr, prize, true, false, false);
        TipWordRequirement(probe, word);
        std::vector<std::string> out;
        if (auto* t = dynamic_cast<CWndTooltip*>(h.ui().Wnd().GetWnd(probe->tooltipHandles[0])))
            for (const MultiStaticLine& line : t->lines) out.push_back(line.text);
        // Guards against two empty results passing as equal.
        EXPECT_GE(out.size(), 3u) << "the item's lines, a blank and the requirement";
        return out;
    };
    EXPECT_EQ(tip(List(), 1), expected(kHeavyPrize, 2));
    // Row 0 reuses the tooltip just filled for row 1, so lines left over from the heavy prize
    // would show up here.
    EXPECT_EQ(tip(List(), 0), expected(kPrize, 1));
    // The four words fill rows 0 to 3, so 4 is the first row past the end, and 0xFFFFFFFF is -1 as
    // an unsigned number.
    for (uint32_t row : {4u, 0xFFFFFFFFu}) {
        // Puts text into the second tooltip first, since otherwise finding it empty would prove
        // nothing.
        List()->SetTooltip2Text("before");
        EXPECT_EQ(tip(List(), row), std::vector<std::string>{}) << row;
        EXPECT_EQ(tip(List(), row, 1), std::vector<std::string>{}) << row;
    }
    // The confirmation's row is the chosen word (word 2, one A of three).
    ASSERT_TRUE(h.Run("game.wordbuyex(" + Handle() + ", 1)"));
    ASSERT_TRUE(h.Run("game.setwordbuyvalue(" + Handle() + ", true)"));
    ASSERT_TRUE(h.Run("game.wordbuy(" + Handle() + ")"));
    CWndBase* confirm = h.ui().Wnd().FindChild(window->handle, 2495);
    ASSERT_NE(confirm, nullptr);
    CWndBase* chosen = h.Child(confirm, 2496);
    ASSERT_NE(chosen, nullptr);
    // Word 2 was row 1 of the main list but is row 0 here, so the row must be resolved against the
    // chosen word and not the main list.
    EXPECT_EQ(tip(chosen, 0), expected(kHeavyPrize, 2));
    EXPECT_EQ(tip(chosen, 1), std::vector<std::string>{});
}

}  // namespace word_prize_test
