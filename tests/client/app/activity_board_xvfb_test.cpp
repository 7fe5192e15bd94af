// The demo's activity board and time-limited offers on a private Xvfb. Entering the world opens
// the board (nothing hides it for today): its list shows the three events' buttons with the
// first chosen (gold) and its page; a click on the town links' button chooses it and shows the
// page's link button, whose click hands the link to the browser program of web.ini (a recorder
// beside a copy of the program); the close button closes the board. Once the local server sends
// its offers ("offers" command), the mini map's offer button opens the offer window with the
// shortest offer chosen, its two price groups as digit pictures, and its remaining time, which
// moves on from shot to shot as the offers count down, as does the time under the mini map's
// button.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;
using app_test::Colour;
using app_test::Rect;

namespace {

// A rectangle inside a window: `inner` is relative to `outer`.
Rect Inside(const Rect& outer, const Rect& inner) { return Rect{outer.x + inner.x, outer.y + inner.y, inner.w, inner.h}; }

}  // namespace

class ActivityBoardXvfb : public app_test::XvfbProgram {
protected:
    // How many pixels of the rectangle differ between two pictures (png_diff.py); -1 when a
    // picture cannot be read.
    static int Differing(const std::string& a, const std::string& b, const Rect& box) {
        std::string out;
        if (ts::RunTool({"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", a, b, "--box",
                         std::to_string(box.x), std::to_string(box.y), std::to_string(box.w), std::to_string(box.h)},
                        &out) != 0)
            return -1;
        int count = -1;
        return std::sscanf(out.c_str(), "%d", &count) == 1 ? count : -1;
    }
};

TEST_F(ActivityBoardXvfb, TheBoardOpensOnEnteringItsLinkReachesTheBrowserAndAnOffersTimeCountsDown) {
    namespace fs = std::filesystem;
    // The program runs with a browser that records what it is handed.
    const std::string record = UseRecordingBrowser();
    showActivityBoard_ = true;

    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;

    const Rect board = app_test::DemoWindowRange("window_actboard.xml", 16200);
    const Rect list = Inside(board, app_test::DemoWindowRange("window_actboard.xml", 16202));
    const Rect linkPage = Inside(board, app_test::DemoWindowRange("window_actboard.xml", 16250));
    const Rect linkButton = Inside(linkPage, app_test::DemoWindowRange("window_actboard.xml", 16253));
    const Rect close = Inside(board, app_test::DemoWindowRange("window_actboard.xml", 49002));
    for (const Rect& r : {board, list, linkPage, linkButton, close}) ASSERT_GT(r.w, 0) << "window_actboard.xml";
    // The list's rows are a quarter of its height; an event's button (140 x 34) stands 2 below
    // the row's top: gold when chosen, blue otherwise. Seen on a band across its middle, left of
    // the name.
    const int rowHeight = list.h / 4;
    const auto rowBand = [&](int row) { return Rect{list.x + 4, list.y + rowHeight * row + 5, 20, 26}; };
    const Colour gold{200, 150, 40, 12}, blue{40, 70, 130, 12};
    // The list's own dark below its three rows, and the link button's plate.
    const Rect listBottom{list.x + 4, list.y + rowHeight * 3 + 4, list.w - 8, rowHeight - 8};
    const Colour listColour{34, 44, 60, 8}, buttonColour{40, 70, 110, 14};
    const std::vector<std::pair<Rect, Colour>> boardGroups = {
        {listBottom, listColour}, {rowBand(0), gold}, {rowBand(1), blue}, {rowBand(2), blue},
        {rowBand(2), gold},         {rowBand(0), blue}, {Rect{linkButton.x + 2, linkButton.y + 1, linkButton.w - 4, 6}, buttonColour},
    };
    std::vector<double> s;
    std::string shot = ShootUntil(
        boardGroups, [](const std::vector<double>& v) { return v[0] > 0.9 && v[1] > 0.8 && v[2] > 0.8 && v[3] > 0.8; },
        &s);
    if (!shot.empty()) Keep(shot, "stage-activity-board-screenshot.png");
    ASSERT_EQ(s.size(), boardGroups.size()) << Err();
    ASSERT_GT(s[0], 0.9) << "the board opens on entering the world\n" << Err();
    EXPECT_GT(s[1], 0.8) << "the first event is chosen";
    EXPECT_GT(s[2], 0.8);
    EXPECT_GT(s[3], 0.8);
    EXPECT_LT(s[6], 0.1) << "the links page is not shown yet";

    // The town links' event: its button turns gold, the first's blue, and the page's link button
    // shows.
    Click(rowBand(2).x + 60, rowBand(2).y + 10);
    shot = ShootUntil(
        boardGroups, [](const std::vector<double>& v) { return v[4] > 0.8 && v[5] > 0.8 && v[6] > 0.8; }, &s,
        [&] { Click(rowBand(2).x + 60, rowBand(2).y + 10); });
    if (!shot.empty()) Keep(shot, "stage-activity-board-links-screenshot.png");
    ASSERT_EQ(s.size(), boardGroups.size());
    ASSERT_GT(s[4], 0.8) << "the links event is chosen\n" << Err();
    EXPECT_GT(s[5], 0.8) << "the first event is no longer chosen";
    ASSERT_GT(s[6], 0.8) << "the link button shows";

    // The link button hands the demo's link to the browser program, once.
    Click(linkButton.x + linkButton.w / 2, linkButton.y + linkButton.h / 2);
    EXPECT_TRUE(ts::WaitUntil(
        [&] {
            if (!fs::exists(record)) Click(linkButton.x + linkButton.w / 2, linkButton.y + linkButton.h / 2);
            return ts::ReadFile(record) == "http://127.0.0.1/\n";
        },
        std::chrono::seconds(90)))
        << ts::ReadFile(record) << Err();

    // The close button closes the board.
    shot = ShootUntil(
        boardGroups, [](const std::vector<double>& v) { return v[0] < 0.3; }, &s,
        [&] { Click(close.x + close.w / 2, close.y + close.h / 2); });
    ASSERT_EQ(s.size(), boardGroups.size());
    ASSERT_LT(s[0], 0.3) << "the close button closes the board";
    Keep(shot, "stage-activity-board-closed-screenshot.png");

    // The offers arrive: the mini map's offer button (100 x 18, its right edge 6 left of the mini
    // map, which stands 4 from the screen's top right corner) opens the offer window. The shortest
    // offer (95 s; its first price 980) is chosen: its row's plate is lit, and its first price
    // group shows three digit pictures after four hidden leading zeros.
    std::ofstream(commands, std::ios::app) << "offers\n";
    ASSERT_TRUE(ts::WaitUntil([&] { return server_.Log().find("offers") != std::string::npos; }, std::chrono::seconds(60)))
        << server_.Log();
    const Rect offerButton{screenWidth_ - 184 - 4 - 6 - 100, 4 + 5, 100, 18};
    const Rect offerWindow = app_test::DemoWindowRange("window_timelimitbuy.xml", 16130);
    const Rect offerList = Inside(offerWindow, app_test::DemoWindowRange("window_timelimitbuy.xml", 16131));
    const Rect panel = Inside(offerWindow, app_test::DemoWindowRange("window_timelimitbuy.xml", 16133));
    const Rect timeText = Inside(panel, app_test::DemoWindowRange("window_timelimitbuy.xml", 16135));
    const Rect firstGroup = Inside(panel, app_test::DemoWindowRange("window_timelimitbuy.xml", 16151));
    const Rect buttonTime = Inside(offerButton, app_test::DemoWindowRange("window_maps.xml", 16165));
    for (const Rect& r : {offerWindow, offerList, panel, timeText, firstGroup, buttonTime})
        ASSERT_GT(r.w, 0) << "window_timelimitbuy.xml, window_maps.xml";
    const Colour litRow{150, 50, 60, 12}, digitPlate{40, 30, 70, 10};
    const std::vector<std::pair<Rect, Colour>> offerGroups = {
        {{offerList.x + 4, offerList.y + 8, 6, 50}, litRow},
        {{firstGroup.x + 4 * 18, firstGroup.y, 3 * 18 - 2, 20}, digitPlate},
        {{firstGroup.x, firstGroup.y, 4 * 18 - 2, 20}, digitPlate},
    };
    shot = ShootUntil(
        offerGroups, [](const std::vector<double>& v) { return v[0] > 0.8 && v[1] > 0.4; }, &s,
        [&] { Click(offerButton.x + 12, offerButton.y + 9); });
    if (!shot.empty()) Keep(shot, "stage-offers-screenshot.png");
    ASSERT_EQ(s.size(), offerGroups.size()) << Err();
    ASSERT_GT(s[0], 0.8) << "the offer window shows its shortest offer chosen\n" << server_.Log();
    EXPECT_GT(s[1], 0.4) << "the price's three digits";
    EXPECT_LT(s[2], 0.05) << "no leading zeros";

    // The offers count down: the remaining time in the panel and under the mini map's button
    // change from this shot on.
    const std::string before = shot;
    std::vector<double> unused;
    int timeChanged = 0, buttonChanged = 0;
    const std::string later = ShootUntil(
        offerGroups,
        [&](const std::vector<double>&) {
            return timeChanged > 0 && buttonChanged > 0;
        },
        &unused,
        [&] {
            const std::string last = Shoot();
            if (last.empty()) return;
            timeChanged = std::max(timeChanged, Differing(before, last, timeText));
            buttonChanged = std::max(buttonChanged, Differing(before, last, buttonTime));
        });
    if (!later.empty()) Keep(later, "stage-offers-later-screenshot.png");
    EXPECT_GT(timeChanged, 0) << "the panel's remaining time moves";
    EXPECT_GT(buttonChanged, 0) << "the time under the offer button moves";
}
