// The demo's chat tabs on a private Xvfb: a line typed into the chat edit goes to the local
// server as a spoken line (request 14) and comes back; tab 0 ("All") shows it with its translate
// button beside it, tab 1 ("Party", a view of its own on a blue ground in the same place) does
// not, since its filter hides what is said nearby, though it shows the system lines (every
// screenshot writes one). A line said while tab 1 is up does not show there either; back on
// tab 0 the lines are there again.
//
// Only spoken lines have a translate button, so the check "no button beside any row" does not
// depend on the system lines that come in meanwhile.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace chat_tabs_xvfb_test {

namespace ts = testing_support;

// The translate buttons' blue (colour 9065) and tab 1's ground (colour 61001), from
// window_chat.xml.
const app_test::Colour kButtonBlue = {60, 130, 220, 20};
const app_test::Colour kTabOneGround = {20, 50, 110, 10};
const app_test::Colour kText = {255, 255, 255, 40};
constexpr int kRows = 9;

}  // namespace chat_tabs_xvfb_test

using namespace chat_tabs_xvfb_test;

class ChatTabsXvfb : public app_test::XvfbProgram {
protected:
    void SetUp() override {
        chat_ = app_test::DemoChatWindow();
        view_ = app_test::DemoWindowRange("window_chat.xml", 9331);
        edit_ = app_test::DemoWindowRange("window_chat.xml", 103);
        tab0_ = app_test::DemoWindowRange("window_chat.xml", 108);
        tab1_ = app_test::DemoWindowRange("window_chat.xml", 109);
        ASSERT_GT(chat_.w, 0);
        ASSERT_GT(view_.w, 0);
        ASSERT_GT(edit_.w, 0);
        ASSERT_GT(tab0_.w, 0);
        ASSERT_GT(tab1_.w, 0);
        ASSERT_EQ(app_test::DemoWindowRange("window_chat.xml", 61000).x, view_.x) << "tab 1's view over tab 0's";
        // The groups read in every picture: the translate-button column beside each of the
        // view's rows, then the view's right part (right of the short lines: its ground), then
        // the view's left part (where the lines' text is).
        const int rowHeight = view_.h / kRows, viewX = chat_.x + view_.x, viewY = chat_.y + view_.y;
        const int buttonX = viewX + view_.w + 1, buttonW = chat_.x + chat_.w - buttonX;
        for (int r = 0; r < kRows; ++r)
            groups_.push_back({{buttonX, viewY + r * rowHeight + 4, buttonW, rowHeight - 8}, kButtonBlue});
        groups_.push_back({{viewX + 280, viewY + 2, view_.w - 290, view_.h - 4}, kTabOneGround});
        groups_.push_back({{viewX, viewY, 240, view_.h}, kText});
    }

    bool EnterQuiet() { return Enter({"--walk-interval", "3600", "--rejoin-interval", "3600"}); }
    static std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void ClickTab(const app_test::Rect& tab) { Click(chat_.x + tab.x + tab.w / 2, chat_.y + tab.y + tab.h / 2); }
    // The spoken lines "hello" the server got.
    int LinesSaid() const {
        int n = 0;
        for (const Json::Value& e : server_.Events())
            n += e["event"].asString() == "request" && e["id"].asInt() == 14 && e["fields"]["text"].asString() == "hello";
        return n;
    }
    // Types "hello" into the chat edit and Enter until the server has one more such line.
    bool Say() {
        const int before = LinesSaid();
        return ts::WaitUntil(
            [&] {
                Press({"@" + At(chat_.x + edit_.x + edit_.w / 2, chat_.y + edit_.y + edit_.h / 2)});
                Press({"h", "e", "l", "l", "o", "Return"});
                Press({"~" + At(screenWidth_ / 2, screenHeight_ / 2)});
                return ts::WaitUntil([&] { return LinesSaid() > before; }, std::chrono::seconds(20));
            },
            std::chrono::seconds(90));
    }
    // Rows of the view with a translate button beside them.
    int ButtonRows(const std::vector<double>& s) const {
        int n = 0;
        for (int r = 0; r < kRows; ++r) n += s[size_t(r)] > 0.2;
        return n;
    }
    double Ground(const std::vector<double>& s) const { return s[kRows]; }
    double Text(const std::vector<double>& s) const { return s[kRows + 1]; }

    app_test::Rect chat_{}, view_{}, edit_{}, tab0_{}, tab1_{};
    std::vector<std::pair<app_test::Rect, app_test::Colour>> groups_;
};

TEST_F(ChatTabsXvfb, ALineSaidShowsInTabZeroAndNotInTheTabWhoseFilterHidesIt) {
    if (!EnterQuiet()) return;
    std::vector<double> s;
    // Tab 0 is up when the world starts: no blue ground.
    ShootUntil(groups_, [&](const std::vector<double>& v) { return Ground(v) < 0.1; }, &s);
    ASSERT_EQ(s.size(), groups_.size()) << Err();
    ASSERT_LT(Ground(s), 0.1) << "tab 0's view\n" << Err();

    // The line comes back from the server and shows in tab 0 with its translate button.
    ASSERT_TRUE(Say()) << server_.Log();
    std::string shot = ShootUntil(groups_, [&](const std::vector<double>& v) { return ButtonRows(v) > 0; }, &s);
    if (!shot.empty()) Keep(shot, "chat-tab0-screenshot.png");
    ASSERT_GT(ButtonRows(s), 0) << "the line said, in tab 0\n" << Err() << server_.Log();

    // Tab 1: its view comes up (its ground, the system lines of the screenshots), without the
    // line. A loaded program may miss a click; the tab is clicked again (a click on the selected
    // tab does nothing).
    ClickTab(tab1_);
    Shoot();
    shot = ShootUntil(
        groups_, [&](const std::vector<double>& v) { return Ground(v) > 0.9 && Text(v) > 0.01; }, &s,
        [&] { ClickTab(tab1_); });
    if (!shot.empty()) Keep(shot, "chat-tab1-screenshot.png");
    ASSERT_GT(Ground(s), 0.9) << "tab 1's view\n" << Err();
    EXPECT_GT(Text(s), 0.01) << "the system lines in tab 1";
    EXPECT_EQ(ButtonRows(s), 0) << "no spoken line in tab 1";

    // A line said while tab 1 is up does not show there either.
    ASSERT_TRUE(Say()) << server_.Log();
    for (int k = 0; k < 3; ++k) {
        shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups_, &s); });
        ASSERT_EQ(s.size(), groups_.size()) << Err();
        EXPECT_GT(Ground(s), 0.9) << "tab 1 stays up";
        EXPECT_EQ(ButtonRows(s), 0) << "no spoken line in tab 1 (picture " << k << ")";
        if (ButtonRows(s) != 0 && !shot.empty()) Keep(shot, "chat-tab1-line-screenshot.png");
    }

    // Back on tab 0: the lines said are there with their buttons (the first may have scrolled out:
    // every picture writes a line).
    ClickTab(tab0_);
    Shoot();
    shot = ShootUntil(
        groups_, [&](const std::vector<double>& v) { return Ground(v) < 0.1 && ButtonRows(v) >= 1; }, &s,
        [&] { ClickTab(tab0_); });
    if (!shot.empty()) Keep(shot, "chat-tab0-again-screenshot.png");
    EXPECT_LT(Ground(s), 0.1) << "tab 0's view again\n" << Err();
    EXPECT_GE(ButtonRows(s), 1) << "the lines said, in tab 0";
    for (const Json::Value& e : server_.Events()) EXPECT_NE(e["event"].asString(), "violation") << server_.Log();
    EXPECT_EQ(StopClient(), 0) << Err();
}
