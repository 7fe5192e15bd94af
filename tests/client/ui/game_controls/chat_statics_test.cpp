// The chat history's payload clicks (left and right presses, the history index under a scrolled
// view, lines without payload, a line height of 0, the payload read by a Lua handler in the same
// tick and stale in the next), the translate button made by the factory, and the experience and
// gold strip (message kinds by the Lua globals, the countdown and its four blank lines, the
// pointer passing through).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/game_controls/chat_statics.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "tests/client/ui/harness/ui_harness.h"

namespace {

const char kChatWindows[] = R"(<root>
  <window id="40" class="0x104" style="1" range="0,0,200,60" fcolor="1" lines="3" words="20" HANDLERS>
    <child>41</child></window>
  <window id="41" class="6" style="0x10001" range="190,0,10,60" trange="0,10,10,40"/>
  <window id="42" class="0x204" style="1" range="0,100,200,40" fcolor="1" lines="2" words="20"/>
  <window id="43" class="0x305" style="1" range="0,150,20,12"/>
  <color id="1" normal="255,255,255,255"/>
</root>)";

class ChatStaticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.StartEventLog();
        std::string xml = kChatWindows;
        xml.replace(xml.find("HANDLERS"), 8, ui_harness::UiHarness::LogHandlers());
        ASSERT_TRUE(h.LoadXml("chat.xml", xml));
    }
    template <class T>
    T* Make(int id) {
        return dynamic_cast<T*>(h.Wnd().CreateWnd(id, 0, 0, nullptr, 0));
    }
    // The command events logged (the ticks also log the pointer's own events).
    std::vector<ui_harness::LoggedEvent> Commands() {
        std::vector<ui_harness::LoggedEvent> out;
        for (const auto& e : h.Events())
            if (e.name == "OnCommand" || e.name == "OnCommandEx") out.push_back(e);
        return out;
    }
    ui_harness::UiHarness h;
};

TEST_F(ChatStaticsTest, PayloadClicksPostTheHistoryIndexAndAReadablePayload) {
    auto* chat = Make<CWndChatStatic>(40);
    ASSERT_NE(chat, nullptr);
    chat->lineCapacity = 10;
    ASSERT_EQ(chat->lineHeight, 20);
    for (int i = 0; i < 6; ++i)
        chat->AddText(("line " + std::to_string(i)).c_str(), 0, i % 2 ? WndLineData::Text("Ann" + std::to_string(i)) : WndLineData{});
    ASSERT_EQ(chat->LineCount(), 6);
    EXPECT_EQ(chat->lines[1].data, WndLineData::Text("Ann1")) << "the payload is the line's own copy";
    EXPECT_EQ(chat->lines[2].data, WndLineData{});
    ASSERT_EQ(chat->FirstShownLine(), 3) << "the view follows the newest line";
    h.SetEventAction("OnCommandEx", "payload = window.getbufferstring(p2) token = p2");
    h.SetEventAction("OnCommand", "payload = window.getbufferstring(p2)");
    // A right press on row 0 (line 3, a payload) posts OnCommandEx with the history index.
    EXPECT_EQ(chat->HitTest(10, 5, 0, 0x80000002u), chat->handle);
    h.Tick();
    auto events = Commands();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "OnCommandEx");
    EXPECT_EQ(events[0].p1, 3u) << "the line, not the row";
    EXPECT_EQ(GetLua().GetGlobalNumber("token"), events[0].p2);
    ASSERT_TRUE(h.RunLua("payload_ok = payload == 'Ann3' later = window.getbufferstring(token)"));
    EXPECT_TRUE(GetLua().GetGlobalBool("payload_ok"));
    ASSERT_TRUE(h.RunLua("later_ok = later == ''"));
    EXPECT_TRUE(GetLua().GetGlobalBool("later_ok")) << "stale in the next tick";
    h.ClearEvents();
    // A press on a line without payload (row 1, line 4) posts nothing; a left press on row 2
    // (line 5) posts OnCommand.
    chat->HitTest(10, 25, 0, 0x80000002u);
    chat->HitTest(10, 25, 0, 0x80000001u);
    chat->HitTest(10, 45, 0, 1);  // held, not pressed
    h.Tick();
    EXPECT_TRUE(Commands().empty());
    chat->HitTest(10, 45, 0, 0x80000001u);
    h.Tick();
    events = Commands();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "OnCommand");
    EXPECT_EQ(events[0].p1, 5u);
    ASSERT_TRUE(h.RunLua("payload_ok = payload == 'Ann5'"));
    EXPECT_TRUE(GetLua().GetGlobalBool("payload_ok"));
    h.ClearEvents();
    // Outside the window: 0 without the base; a line height of 0 hits no row.
    EXPECT_EQ(chat->HitTest(250, 5, 0, 0x80000002u), 0u);
    chat->lineHeight = 0;
    EXPECT_EQ(chat->HitTest(10, 5, 0, 0x80000002u), chat->handle);
    h.Tick();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ChatStaticsTest, TranslateButtonIsAButtonWithItsRow) {
    auto* button = Make<CWndTranslateButton>(43);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsKind(5));
    EXPECT_TRUE(button->IsKind(0x305));
    EXPECT_EQ(button->row, 0);
}

TEST_F(ChatStaticsTest, StripShowsMessagesByKindAndScrollsThemAwayAfter290Frames) {
    auto* strip = Make<CWndExpGoldStatic>(42);
    ASSERT_NE(strip, nullptr);
    strip->lineCapacity = 20;
    EXPECT_EQ(strip->countdown, 300);
    strip->countdown = 200;
    // Kind 1 with "ShowCharExpMsg" undefined, then false: nothing, and the countdown stays.
    strip->AddMessage("exp", 1);
    ASSERT_TRUE(h.RunLua("ShowCharExpMsg = false ShowObjMsg = true"));
    strip->AddMessage("exp", 1);
    strip->AddMessage("skill", 2);
    EXPECT_EQ(strip->LineCount(), 0);
    EXPECT_EQ(strip->countdown, 200);
    strip->AddMessage("object", 0);
    strip->AddMessage("gold", 3);
    strip->AddMessage("system", -1);
    ASSERT_EQ(strip->LineCount(), 3);
    EXPECT_EQ(strip->lines[1].text, "gold");
    EXPECT_EQ(strip->countdown, 300);
    // 289 frames without news push nothing; the 290th pushes four blank lines.
    for (int frame = 1; frame <= 290; ++frame) {
        EXPECT_EQ(strip->HitTest(10, 110, 0, 0x80000001u), 0u) << "the pointer passes through";
        h.Frame();
        if (frame == 289) { EXPECT_EQ(strip->LineCount(), 3); }
    }
    ASSERT_EQ(strip->LineCount(), 7);
    for (int i = 3; i < 7; ++i) EXPECT_EQ(strip->lines[static_cast<size_t>(i)].text, " ");
    EXPECT_EQ(strip->countdown, 300);
    // A message restarts the count.
    for (int frame = 0; frame < 200; ++frame) strip->HitTest(0, 0, 0, 0);
    strip->AddMessage("gold", 3);
    EXPECT_EQ(strip->countdown, 300);
}

TEST_F(ChatStaticsTest, StripLetsThePointerThroughToTheWindowBelow) {
    auto* chat = Make<CWndChatStatic>(40);
    auto* strip = Make<CWndExpGoldStatic>(42);
    ASSERT_TRUE(chat && strip);
    strip->MoveTo(0, 0);  // over the chat history
    h.Mouse(10, 10);
    EXPECT_EQ(h.Tick(), chat->handle);
}

}  // namespace
