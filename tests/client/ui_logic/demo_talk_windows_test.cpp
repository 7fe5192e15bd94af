// The demo's windows for the server's words, with its own window file and script: the notice box
// over the own character shows the server's text; the Elder's talk (as the local server sends
// it) opens the talk window with his text, one button for each option with its text and the
// reward buttons of his two rewards; a talk with fewer options or rewards hides the rest; an
// option, or a talk with id 0, closes the window.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace demo_talk_windows_test {

namespace ts = testing_support;
using window_logic_test::WindowLogicHarness;

constexpr int kNoticeBox = 2970, kNoticeText = 2971, kTalkText = 245, kFirstOption = 28014, kFirstReward = 484;
// The local server's Elder (tools/loginserver/game_server.py, ELDER_TALK).
constexpr char kElderTalk[] = R"({"talk_id": 5001, "face": 1, "options": [1, 2],
    "texts": [["1", "the herb garden"], ["2", "three herbs"]], "select_reward": 1,
    "rewards": [[3001, 3], [2001, 1]]})";

// The demo's window file without its XML declaration and <root> element (the harness adds one),
// and its script run as the window file would run it.
std::string DemoWindows() {
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_talk.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
    return xml.substr(open + 6, close - open - 6);
}

// The lines of a multi-line text control, joined.
std::string LinesOf(CWndBase* control) {
    auto* text = dynamic_cast<CWndMultiStatic*>(control);
    if (!text) return "(no multi-line text)";
    std::string out;
    for (int i = 0; i < text->LineCount(); ++i) out += text->lines[size_t(i)].text;
    return out;
}

class DemoTalkWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(DemoWindows()));
        ASSERT_TRUE(h.Run(ts::ReadFile(ts::SourceDir() + "/content/demo/script/talk.lua")));
        h.UseTexts({5101, 5102});
        h.UseTextAs(5001, "Tend %1 for %2.");
        h.UseText(1757, {"%s"});
        ASSERT_NE(h.EnterOwnCharacter(20001, "Aster"), nullptr);
    }
    // The message as the local server encodes it, through the stage's receive path.
    void Send(int id, const std::string& values) {
        const std::vector<uint8_t> bytes = stage_test::EncodeServerMessage(id, values);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        h.stage().OnReceive(1, exact.get(), int(bytes.size()));
    }
    CWndBase* Talk() { return h.ui().Wnd().GetWnd(GetLua().GetGlobalNumber("WND_MESSAGE")); }

    WindowLogicHarness h;
};

}  // namespace demo_talk_windows_test

using namespace demo_talk_windows_test;

TEST_F(DemoTalkWindows, TheNoticeBoxShowsTheServersTextOverTheOwnCharacter) {
    Send(103, R"({"text": "The gate closes at dusk."})");
    CWndBase* box = h.ui().Wnd().GetWnd(h.stage().GetObjectAttachedWnd(1, h.sprites().mainPlayer));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->definitionId, kNoticeBox);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(box, kNoticeText)), "T1757[The gate closes at dusk.]");
}

TEST_F(DemoTalkWindows, TheEldersTalkShowsHisTextOptionsAndRewardsAndAnOptionEndsIt) {
    Send(18, kElderTalk);
    CWndBase* talk = Talk();
    ASSERT_NE(talk, nullptr) << "ShowMessageWndIndo opened the talk window";
    EXPECT_TRUE(WindowLogicHarness::Shown(talk));
    EXPECT_EQ(GetLua().GetGlobalInt("MESSAGE_IS_TALK"), 1);
    EXPECT_EQ(LinesOf(h.Child(talk, kTalkText)), "Tend the herb garden for three herbs.") << "the server's words written in";
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(talk, kFirstOption)), "T5101");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(talk, kFirstOption + 1)), "T5102");
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(WindowLogicHarness::Shown(h.Child(talk, kFirstOption + k))) << k + 1;
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(WindowLogicHarness::Shown(h.Child(talk, kFirstReward + k)), k < 2) << "reward " << k + 1;
    // A talk with one option and no reward, in the same window.
    Send(18, R"({"talk_id": 5001, "face": 1, "options": [2]})");
    ASSERT_EQ(Talk(), talk);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(talk, kFirstOption)), "T5102");
    EXPECT_TRUE(WindowLogicHarness::Shown(h.Child(talk, kFirstOption)));
    EXPECT_FALSE(WindowLogicHarness::Shown(h.Child(talk, kFirstOption + 1)));
    EXPECT_FALSE(WindowLogicHarness::Shown(h.Child(talk, kFirstReward)));
    // The option's button ends the talk.
    h.Fire(h.Child(talk, kFirstOption), 1, 0, 0);
    EXPECT_EQ(Talk(), nullptr);
    EXPECT_EQ(GetLua().GetGlobalInt("MESSAGE_IS_TALK"), 0);
    // The server's talk id 0 closes an open talk.
    Send(18, kElderTalk);
    ASSERT_NE(Talk(), nullptr);
    Send(18, R"({"talk_id": 0, "face": 0})");
    EXPECT_EQ(Talk(), nullptr);
}
