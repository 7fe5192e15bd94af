// The player trade's rows of "game": the money offered is checked against the own money (capped
// at 2,000,000,000) before it is narrowed to the request's unsigned field, a locked offer takes
// nothing, a split stack or a drag of another kind is not offered, and the answers to an
// invitation and the lock, conclusion and cancel reach the stage's requests (each passing the
// local server's decoder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/trade/trade_area.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace trade_rows_test {

using namespace trade_ui;
using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// Each test drives the trade through script calls given to h.Run and then checks the requests that
// Sent hands back. SetUp gives every test its own window 3061 with the lock, the money button and
// two offer slots, plus one stack in bag slot 21. It puts no money in the bag, so a test that
// needs some calls SetMoney first.
class TradeRows : public testing::Test {
protected:
    void SetUp() override {
        std::string xml = R"(<window id="3061" class="1" style="1" range="0,0,400,300">)";
        // The same ids appear in both loops because the parent lists its children by id and each
        // child also needs a window definition of its own.
        for (int id : {kOwnLock, 3067, kOwnFirstSlot, kOwnFirstSlot + 1}) xml += "<child>" + std::to_string(id) + "</child>";
        xml += "</window>\n";
        for (int id : {kOwnLock, 3067, kOwnFirstSlot, kOwnFirstSlot + 1})
            xml += "<window id=\"" + std::to_string(id) + "\" class=\"5\" style=\"1\" range=\"0,0,40,20\" fcolor=\"1\" title=\"\"/>\n";
        ASSERT_TRUE(h.LoadWindows(xml));
        h.EnterOwnCharacter(1001, "Aster");
        h.AddItemRecord(3001, 1);
        h.AddItemRecord(1, 1);
        trade = h.Open(3061, "WND_TRADE");
        ASSERT_NE(trade, nullptr);
        // The id 0x100000002 needs more than 32 bits. Cut to 32 bits it would be 2, which the drop
        // test's check of the full id would catch.
        h.PutItem(h.stage().ownItems, 21, 0x100000002, 3001, 5);
    }
    // Money is an item of record 1 in slot 0. The slot is emptied first so that a new amount
    // replaces the old one, and an amount of 0 leaves no money item at all.
    void SetMoney(int32_t amount) {
        h.stage().ownItems.DeleteSlot(0);
        if (amount) h.PutItem(h.stage().ownItems, 0, 0x100000009, 1, amount);
    }
    // Returns the requests captured since the last call and empties the capture, so two script
    // calls without a Sent between them are counted together. The decode check is an EXPECT
    // because gtest's ASSERT macros need a function returning void.
    std::vector<std::vector<uint8_t>> Sent() {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
        return frames;
    }

    // Declared before the harness, so it is constructed earlier and destroyed later than h.
    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    CWndBase* trade = nullptr;
};

TEST_F(TradeRows, MoneyIsCheckedWholeAgainstTheOwnMoneyAndTheCap) {
    struct Case {
        int32_t money;
        // Kept as text and pasted into the script call, so a row can hold numbers beyond int32_t
        // or an expression such as 0/0, which is NaN in Lua.
        std::string amount;
        bool sent;
    };
    // 4294967297 would become 1 if narrowed to 32 bits before the check, and 4294967296 would
    // become 0, both acceptable with 5000 owned. With 2100000000 owned, the cap decides instead of
    // the own money.
    const Case cases[] = {
        {5000, "0", true},           {5000, "1", true},          {5000, "5000", true},
        {5000, "5001", false},       {5000, "-1", false},        {5000, "4294967296", false},
        {5000, "4294967297", false}, {0, "1", false},            {2100000000, "2000000000", true},
        {2100000000, "2000000001", false}, {5000, "0/0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.money) + " " + c.amount);
        SetMoney(c.money);
        // An accepted non-zero offer disables this button, so it is enabled again before each row.
        h.Child(trade, 3067)->Enable(true);
        ASSERT_TRUE(h.Run("game.trademoneyok(" + c.amount + ")"));
        const auto frames = Sent();
        ASSERT_EQ(frames.size(), c.sent ? 1u : 0u);
        if (c.sent) EXPECT_EQ(FrameField(frames[0], 4, 4), uint64_t(std::stoll(c.amount)));
        EXPECT_EQ(h.Enabled(h.Child(trade, 3067)), !c.sent || c.amount == "0") << "a non-zero offer disables the button";
    }
    // A locked own offer takes no money.
    SetMoney(5000);
    // The disabled kOwnLock control is what marks the offer as locked. An offer of 10 out of 5000
    // passes the amount checks, so only the lock can stop it.
    h.Child(trade, kOwnLock)->Enable(false);
    ASSERT_TRUE(h.Run("game.trademoneyok(10)"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TradeRows, DropsOfferOnlyWholeBagStacksWhileTheOfferIsOpen) {
    struct Case {
        uint32_t type, value;
        bool locked;
        bool sent;
        // Defaults to false, so only the last row has to name it.
        bool splitKey = false;
    };
    const Case cases[] = {
        {1, 21, false, true},          // a bag stack, whole
        {1, 0x10000 | 21, false, false},  // a split stack
        {2, 21, false, false},         // another kind of drag
        {1, 21, true, false},          // the own offer locked
        {1, 21, false, false, true},   // the split modifier held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Key and lock are set in both directions on every row. The last row follows a locked one
        // and must unlock the offer again, so that the held key alone explains the refusal.
        h.ui().In().SetCommandKey(5, c.splitKey);
        h.Child(trade, kOwnLock)->Enable(!c.locked);
        h.stage().progression().TradeClear();
        DragRecord record;
        record.type = c.type;
        record.value = c.value;
        // The script gets a number instead of the pointer. The record is a local of this loop
        // pass, so the token is used before the pass ends.
        const uint32_t token = GetScriptRefs().Issue(&record, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
        // The second offer slot is the target, so the expected slot number is 1, its distance from
        // kOwnFirstSlot.
        const uint32_t target = h.Child(trade, kOwnFirstSlot + 1)->handle;
        ASSERT_TRUE(h.Run("game.tradedrop(" + std::to_string(target) + ", " + std::to_string(token) + ")"));
        const auto frames = Sent();
        ASSERT_EQ(frames.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(FrameField(frames[0], 4, 4), 1u) << "trade slot of control 3764";
            EXPECT_EQ(FrameField(frames[0], 8, 8), 0x100000002u);
        }
    }
}

// The money window opens centred under the trade window with the own money, capped, as its
// edit's and scroll bar's maximum; nothing opens while the own offer is locked.
TEST_F(TradeRows, TheMoneyWindowTakesAtMostTheOwnMoneyCapped) {
    ASSERT_TRUE(h.LoadWindows(R"(<window id="3131" class="1" style="1" range="0,0,150,52"><child>3133</child><child>3134</child></window>
<window id="3133" class="3" style="1" range="4,4,100,16"/>
<window id="3134" class="6" style="1" range="4,24,100,12"/>
)"));
    // Only the first element names std::pair, and the list's type is deduced from it. The last
    // pair shows that the window opens even with no money, with a maximum of 0.
    for (auto [money, maximum] : {std::pair{5000, 5000}, {2100000000, 2000000000}, {0, 0}}) {
        SCOPED_TRACE(money);
        SetMoney(money);
        ASSERT_TRUE(h.Run("game.trademoney()"));
        CWndBase* window = h.Child(trade, 3131);
        ASSERT_NE(window, nullptr);
        // Half of the trade window less half of the money window: 401 / 2 is 200 in integer
        // division, less 75 gives 125. The next line gives 150 - 26 = 124.
        EXPECT_EQ(window->left - trade->left, (400 + 1) / 2 - 75);
        EXPECT_EQ(window->top - trade->top, (300 + 1) / 2 - 26);
        auto* edit = dynamic_cast<CWndEdit*>(h.Child(window, 3133));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(h.ControlText(edit), "0");
        EXPECT_EQ(edit->maxNumber, maximum);
        auto* scroll = dynamic_cast<CWndScroll*>(h.Child(window, 3134));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->maximum, maximum);
        EXPECT_EQ(scroll->GetPos(), 0);
        // Removed so that the next pass finds a newly opened window, and so that the final check
        // for no window is not met by a leftover one.
        h.ui().Wnd().DestroyWnd(window->handle);
    }
    h.Child(trade, kOwnLock)->Enable(false);
    // The money is 0 by now, but the last pass opened the window with 0 as well, so the lock is
    // what keeps it shut.
    ASSERT_TRUE(h.Run("game.trademoney()"));
    EXPECT_EQ(h.Child(trade, 3131), nullptr) << "a locked offer opens no money window";
}

TEST_F(TradeRows, TheButtonsReachTheStagesRequests) {
    // The three calls run in one script, and their frames are expected in the same order.
    ASSERT_TRUE(h.Run("game.tradesetok() game.tradetrade() game.tradeclose()"));
    const auto frames = Sent();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(FrameField(frames[0], 2, 2), 49u);
    EXPECT_EQ(FrameField(frames[1], 2, 2), 52u);
    EXPECT_EQ(FrameField(frames[2], 2, 2), 48u);
    ASSERT_TRUE(h.Run("game.tradeinvite()"));
    // The plain invitation only switches the cursor mode. Sent is not called until after the next
    // script, so its single frame also proves that this call sent nothing.
    EXPECT_EQ(h.stage().cursorMode, 9);
    ASSERT_TRUE(h.Run("game.tradeinviteex(1002)"));
    const auto invite = Sent();
    ASSERT_EQ(invite.size(), 1u);
    EXPECT_EQ(FrameField(invite[0], 2, 2), 43u);
    EXPECT_EQ(FrameField(invite[0], 4, 4), 1002u);
    // Without a proc nothing is sent.
    h.EndProc();
    // The script itself must still succeed; only the requests are missing.
    ASSERT_TRUE(h.Run("game.tradesetok() game.trademoneyok(1) game.tradeinviteex(1002)"));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace trade_rows_test
