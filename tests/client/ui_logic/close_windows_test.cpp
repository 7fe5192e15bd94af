// The cancel key's walk over the closable windows: close-all in the table's order with the
// windows' own actions (hide-only windows keep their globals, an action runs for a hidden window
// too), the top-only key closing one window a press by the z-order, what stops it (a talk
// message, the stage map, the item-lock mode), and the special windows after the table with the
// requests they send, read by the local server's decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace close_windows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// 100: a plain window of the game (not on the toolkit's Escape list); 101: a popup; 556 the stage
// map; 2900 the repair window with its money control; 13300 the skill-set window.
const char kClosableWindows[] = R"(
<window id="100" class="1" style="1" range="0,0,50,50"/>
<window id="101" class="1" style="0x401" range="0,0,20,20"/>
<window id="556" class="1" style="1" range="0,0,80,80"/>
<window id="2900" class="1" style="1" range="0,0,80,80"><child>2903</child></window>
<window id="2903" class="2" style="1" range="0,0,40,12"/>
<window id="13300" class="1" style="1" range="0,0,80,80"/>
)";

// The script functions the walk calls, recording as recorders.lua's do.
const char kCloseRecorders[] = R"lua(
for _, name in ipairs({"OnMallClose", "OnCloseItemFuseWnd", "OnSysChangeCancel", "OnCloseStageMapWnd",
                       "DestroyBankWnd"}) do
  _G[name] = function(...)
    local args = {}
    for i = 1, select('#', ...) do args[i] = tostring((select(i, ...))) end
    recorded_calls[#recorded_calls + 1] = name .. "(" .. table.concat(args, ", ") .. ")"
  end
end
)lua";

void PrepareCloseWalk(WindowLogicHarness& h) {
    ASSERT_TRUE(h.LoadWindows(kClosableWindows));
    ASSERT_TRUE(h.Run(kCloseRecorders));
    ASSERT_TRUE(h.Run("MESSAGE_IS_TALK = 0 IsSysChange = false"));
    h.ForgetRecordedCalls();
}

class CloseWindows : public testing::Test {
protected:
    void SetUp() override { PrepareCloseWalk(h_); }
    bool Alive(WndHandle handle) { return h_.ui().Wnd().GetWnd(handle) != nullptr; }
    double Global(const char* name) { return h_.Number(name); }
    WindowLogicHarness h_;
};

TEST_F(CloseWindows, CloseAllWalksTheTableWithTheWindowsOwnActions) {
    const WndHandle totem = h_.Open(100, "WND_TOTEM")->handle;
    CWndBase* skills = h_.Open(100, "WND_SKILLS");
    // Opened before the mall, closed after it: the table decides, not the z-order.
    const WndHandle fuse = h_.Open(100, "WND_FUSE")->handle;
    CWndBase* mall = h_.Open(100, "WND_MALL");
    mall->Show(false);
    h_.Open(100, "WND_SALON");
    CWndBase* system = h_.Open(100, "WND_SYSTEM");
    const WndHandle systemHandle = system->handle;  // read before the window is destroyed
    ASSERT_TRUE(h_.Run("WND_SALON_TYPE = 3 IsSysChange = true"));

    EXPECT_EQ(CStageProc::CloseTopWindow(false), 1);
    EXPECT_EQ(h_.RecordedCalls(), (std::vector<std::string>{"OnMallClose()", "OnCloseItemFuseWnd()",
                                                             "OnSysChangeCancel(0, 0, 0, 0)"}));
    EXPECT_FALSE(Alive(totem));
    EXPECT_EQ(Global("WND_TOTEM"), 0);
    EXPECT_FALSE(Alive(fuse));
    ASSERT_TRUE(Alive(skills->handle)) << "hide-only";
    EXPECT_FALSE(skills->visible);
    EXPECT_EQ(Global("WND_SKILLS"), skills->handle) << "a hidden window keeps its global";
    EXPECT_TRUE(Alive(mall->handle)) << "already hidden: only its action ran";
    EXPECT_EQ(Global("WND_MALL"), mall->handle);
    EXPECT_EQ(Global("WND_SALON_TYPE"), 0);
    ASSERT_TRUE(Alive(system->handle)) << "a settings change is cancelled, the window stays";
    EXPECT_TRUE(system->visible);

    // Without the change the system window closes; with nothing of the walk left open, 0.
    ASSERT_TRUE(h_.Run("IsSysChange = false WND_SKILLS = 0 WND_MALL = 0"));
    h_.ForgetRecordedCalls();
    EXPECT_EQ(CStageProc::CloseTopWindow(false), 1);
    EXPECT_FALSE(Alive(systemHandle));
    EXPECT_EQ(Global("WND_SYSTEM"), 0);
    EXPECT_EQ(CStageProc::CloseTopWindow(false), 0);
    EXPECT_TRUE(h_.RecordedCalls().empty());
}

// One press closes the topmost window of the walk; the next press the one below it.
TEST_F(CloseWindows, TheTopOnlyKeyClosesOneWindowAPressFromTheTop) {
    const WndHandle totem = h_.Open(100, "WND_TOTEM")->handle;   // the table's first
    const WndHandle sale = h_.Open(100, "WND_SALE")->handle;     // 13th
    const WndHandle redeem = h_.Open(100, "WND_SERIAL_REDEEM")->handle;  // 37th, the last
    h_.ui().Wnd().SendToTop(totem);
    const std::vector<WndHandle> order = {totem, redeem, sale};
    for (size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(CStageProc::CloseTopWindow(true), 1) << k;
        for (size_t j = 0; j < order.size(); ++j) EXPECT_EQ(Alive(order[j]), j > k) << "press " << k << ", window " << j;
    }
    EXPECT_EQ(CStageProc::CloseTopWindow(true), 0) << "nothing left: the caller opens the system window";
    EXPECT_EQ(Global("WND_TOTEM") + Global("WND_SALE") + Global("WND_SERIAL_REDEEM"), 0);
}

TEST(CloseWindowsTopKey, WhatItDoesInsteadOfClosingTheTopWindow) {
    struct Case {
        const char* name;
        const char* lua;    // run after the bag window was opened
        int above;          // a window opened over the bag: 0 none, else its definition
        const char* global; // and its global
        int result;
        bool bagStays;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"talk message", "MESSAGE_IS_TALK = 1", 0, nullptr, 0, true, {}},
        {"stage map", "", 556, "WND_STAGEMAP", 1, true, {"OnCloseStageMapWnd()"}},
        {"popup", "", 101, "WND_POPUP", 1, true, {}},
        {"hidden bag", "window.show(WND_ITEM, false)", 0, nullptr, 0, true, {}},
        {"settings change", "IsSysChange = true", 100, "WND_SYSTEM", 1, true, {"OnSysChangeCancel(0, 0, 0, 0)"}},
        {"plain", "", 0, nullptr, 1, false, {}},
    };
    for (const Case& c : cases) {
        WindowLogicHarness h;
        PrepareCloseWalk(h);
        const WndHandle bag = h.Open(100, "WND_ITEM")->handle;
        WndHandle above = 0;
        if (c.above) above = h.Open(c.above, c.global)->handle;
        ASSERT_TRUE(h.Run(c.lua)) << c.name;
        EXPECT_EQ(CStageProc::CloseTopWindow(true), c.result) << c.name;
        EXPECT_EQ(h.ui().Wnd().GetWnd(bag) != nullptr, c.bagStays) << c.name;
        if (c.above == 101) EXPECT_EQ(h.ui().Wnd().GetWnd(above), nullptr) << "a popup is destroyed";
        else if (above) EXPECT_NE(h.ui().Wnd().GetWnd(above), nullptr) << c.name;
        EXPECT_EQ(h.RecordedCalls(), c.calls) << c.name;
    }
}

// The item-lock mode that refuses to end keeps every window: close-all asks it first, the
// top-only key when the bag is the top window (another top window closes without asking).
TEST(CloseWindowsLock, TheItemLockModeRefusingEndsTheWalkWithOne) {
    WindowLogicHarness h(false);
    h.MakeProc(true);
    PrepareCloseWalk(h);
    stage_test::SeamAnswers()["ItemLockAskExit"] = 0;
    const WndHandle bag = h.Open(100, "WND_ITEM")->handle;
    const WndHandle totem = h.Open(100, "WND_TOTEM")->handle;
    EXPECT_EQ(CStageProc::CloseTopWindow(false), 1);
    EXPECT_NE(h.ui().Wnd().GetWnd(totem), nullptr);
    EXPECT_EQ(CStageProc::CloseTopWindow(true), 1);
    EXPECT_EQ(h.ui().Wnd().GetWnd(totem), nullptr) << "not the bag: closed";
    EXPECT_EQ(CStageProc::CloseTopWindow(true), 1);
    EXPECT_NE(h.ui().Wnd().GetWnd(bag), nullptr) << "the bag: the lock mode refused";
    stage_test::SeamAnswers()["ItemLockAskExit"] = 1;
    EXPECT_EQ(CStageProc::CloseTopWindow(true), 1);
    EXPECT_EQ(h.ui().Wnd().GetWnd(bag), nullptr);
    EXPECT_EQ(stage_test::SeamCallsOf("ItemLockAskExit").size(), 3u);
}

// After the table: the repair window (net command 34, the farewell voice only for a window an
// NPC's voice opened), the bank (net command 18 and its script), the skill-set window.
TEST_F(CloseWindows, TheSpecialWindowsCloseWithTheirRequests) {
    stage_test::RequestCapture capture;
    CWndBase* repair = h_.Open(2900, "WND_REPAIR");
    const WndHandle repairHandle = repair->handle;
    h_.Child(repair, 2903)->appdata = 1;
    const WndHandle bank = h_.Open(100, "WND_BANK")->handle;
    h_.stage().Events().bankOpen = true;
    const WndHandle skillSet = h_.Open(13300)->handle;
    h_.stage().Events().classSkillsWnd = skillSet;

    EXPECT_EQ(CStageProc::CloseTopWindow(false), 1);
    EXPECT_FALSE(Alive(repairHandle));
    EXPECT_EQ(Global("WND_REPAIR"), 0);
    EXPECT_TRUE(Alive(bank)) << "the bank's script closes it";
    EXPECT_FALSE(h_.stage().Events().bankOpen);
    EXPECT_FALSE(Alive(skillSet));
    EXPECT_EQ(h_.stage().Events().classSkillsWnd, 0u);
    EXPECT_EQ(h_.RecordedCalls(), (std::vector<std::string>{"DestroyBankWnd()"}));
    ASSERT_EQ(capture.frames().size(), 2u);
    const int commands[] = {34, 18};
    for (size_t k = 0; k < 2; ++k) {
        const std::vector<uint8_t>& frame = capture.frames()[k];
        EXPECT_EQ(frame.size(), 2u + 7u);
        EXPECT_EQ(FrameField(frame, 2, 2), 22u) << "net command";
        EXPECT_EQ(FrameField(frame, 4, 1), uint64_t(commands[k]));
        EXPECT_EQ(FrameField(frame, 5, 4), 0u);
    }
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
}

}  // namespace close_windows_test
