// Windows of the demo that keys open, on a private Xvfb. The crown page: Alt+N (feature 124 of
// the demo's window script) opens the achievement window's crown page, whose list shows the demo
// character's two crowns (the local server's message 2 owns and wears crown 1, and event code 56
// wins crown 2 just after entering): the worn crown's row in its orange, the new crown's row in
// the first rank's green behind the red new mark; Alt+N closes it again. The carried items:
// Alt+B shows the own sword and herbs in their slots, the sword dragged onto another slot moves
// there, the pointer resting on it shows its tooltip, the sort button brings it back to the
// first slot, the pointer resting on an empty slot of the equipment (Alt+E) shows the slot's name,
// and Escape closes the topmost window (the carried items), then with nothing left to close opens
// the system window, and closes that. The battle pass: in the town no battle-pass
// window shows; once the local server has reported the demo's season (its "battlepass" command:
// messages 397 and 398), Alt+L (the battle pass's action 1) has the window script open the window
// and the battle pass fill it, and a Print Screen shows the window with its prize columns where
// the empty window shows only its background.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class BattlePassWindowXvfb : public app_test::XvfbProgram {};

TEST_F(BattlePassWindowXvfb, AltNShowsTheCrownsAltBTheOwnItemsAndTheServersSeasonAndAltLOpenTheBattlePass) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    // The crown page stands in the middle of the 1280 x 720 screen, its list 460 x 150 at (410,
    // 190) with rows 30 high: the page's background beside the list, row 0's and row 1's mark
    // place (the red new mark 30 x 14), their names' place (orange: worn; green: owned), and row
    // 2 (no third crown: the list's own dark).
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> crownGroups = {
        {{402, 300, 6, 40}, {22, 26, 44, 14}},   {{416, 198, 26, 12}, {220, 40, 48, 40}},
        {{416, 228, 26, 12}, {220, 40, 48, 40}}, {{455, 195, 210, 20}, {255, 146, 41, 40}},
        {{455, 225, 210, 20}, {0, 255, 0, 40}},  {{416, 252, 440, 26}, {12, 14, 26, 14}},
    };
    std::vector<double> crownShares;
    std::string crownShot;
    const auto readCrowns = [&](const std::string& path) {
        return app_test::ReadTintShares(path, crownGroups, &crownShares);
    };
    // Alt+N stays down until a shot shows the page (a key acts once as it goes down, and a loaded
    // program may take long for a tick); the page refreshes itself when crown 2 comes.
    Press({"+Alt_L", "+n"});
    const bool crownsListed = ts::WaitUntil(
        [&] {
            crownShot = Shoot(readCrowns);
            return !crownShot.empty() && crownShares.size() == crownGroups.size() && crownShares[0] > 0.9 &&
                   crownShares[2] > 0.5 && crownShares[3] > 0.02 && crownShares[4] > 0.02;
        },
        std::chrono::seconds(90));
    Press({"-n", "-Alt_L"});
    if (!crownShot.empty()) Keep(crownShot, "stage-crown-page-screenshot.png");
    ASSERT_TRUE(crownsListed) << (crownShares.size() == crownGroups.size()
                                      ? std::to_string(crownShares[0]) + " " + std::to_string(crownShares[2]) + " " +
                                            std::to_string(crownShares[3]) + " " + std::to_string(crownShares[4])
                                      : std::string("-"))
                              << Err();
    EXPECT_LT(crownShares[1], 0.01) << "crown 1, owned at login, is not new";
    EXPECT_GT(crownShares[5], 0.9) << "two crowns, no third row";
    // A shot after the keys went up shows that the program has seen them go up.
    Shoot();
    Press({"+Alt_L", "+n"});
    const bool crownsClosed = ts::WaitUntil(
        [&] {
            crownShot = Shoot(readCrowns);
            return !crownShot.empty() && crownShares.size() == crownGroups.size() && crownShares[0] < 0.5;
        },
        std::chrono::seconds(90));
    Press({"-n", "-Alt_L"});
    ASSERT_TRUE(crownsClosed) << "Alt+N closes the crown page";
    // Alt+B opens the carried items at (460, 150): the demo character's sword (own slot 20) and
    // five herbs (slot 21) show their pictures in the first two slots at (470, 178) and (507,
    // 178), seen on a piece of the sword's blade and of a herb's leaf.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> bagGroups = {
        {{488, 190, 2, 2}, {220, 225, 235, 24}},
        {{515, 187, 4, 4}, {110, 200, 90, 24}},
    };
    std::vector<double> bagShares;
    std::string bagShot;
    const auto readBag = [&](const std::string& path) { return app_test::ReadTintShares(path, bagGroups, &bagShares); };
    const auto bagOpen = [&] {
        return bagShares.size() == bagGroups.size() && bagShares[0] > 0.9 && bagShares[1] > 0.9;
    };
    Press({"+Alt_L", "+b"});
    const bool bagShown = ts::WaitUntil(
        [&] {
            bagShot = Shoot(readBag);
            return !bagShot.empty() && bagOpen();
        },
        std::chrono::seconds(90));
    Press({"-b", "-Alt_L"});
    if (!bagShot.empty()) Keep(bagShot, "stage-bag-screenshot.png");
    ASSERT_TRUE(bagShown) << (bagShares.size() == bagGroups.size()
                                  ? std::to_string(bagShares[0]) + " " + std::to_string(bagShares[1])
                                  : std::string("-"))
                          << Err();
    // Dragging the sword from slot 20 onto the fourth slot (23, at (581, 178)) moves it: a press
    // picks it up and a press on the slot puts it down (each button held until a picture shows
    // that the program has run with it down); the local server answers the move, and the blade
    // shows in the fourth slot while the first is empty.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> movedGroups = {
        {{488, 190, 2, 2}, {220, 225, 235, 24}},
        {{599, 190, 2, 2}, {220, 225, 235, 24}},
    };
    std::vector<double> movedShares;
    for (const char* slot : {"+@486,194", "+@597,194"}) {
        Press({slot});
        Shoot();
        Press({"-@"});
    }
    const bool moved = ts::WaitUntil(
        [&] {
            bagShot = Shoot(
                [&](const std::string& path) { return app_test::ReadTintShares(path, movedGroups, &movedShares); });
            return !bagShot.empty() && movedShares.size() == movedGroups.size() && movedShares[0] < 0.5 &&
                   movedShares[1] > 0.9;
        },
        std::chrono::seconds(90));
    if (!bagShot.empty()) Keep(bagShot, "stage-bag-moved-screenshot.png");
    ASSERT_TRUE(moved) << (movedShares.size() == movedGroups.size()
                               ? std::to_string(movedShares[0]) + " " + std::to_string(movedShares[1])
                               : std::string("-"))
                       << Err() << server_.Log();
    // The pointer resting on the sword's slot shows the game's item tooltip (window 16921 of
    // window_roulette.xml, dark blue behind light text, 12 and 14 pixels beside the pointer): its
    // background reaches more than three lines down (name, level, stat and description lines).
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> tipGroups = {
        {{614, 212, 30, 6}, {20, 40, 70, 12}},
        {{614, 262, 30, 6}, {20, 40, 70, 12}},
    };
    std::vector<double> tipShares;
    Press({"~598,196"});
    const bool tipShown = ts::WaitUntil(
        [&] {
            bagShot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, tipGroups, &tipShares); });
            return !bagShot.empty() && tipShares.size() == tipGroups.size() && tipShares[0] > 0.5 && tipShares[1] > 0.5;
        },
        std::chrono::seconds(90));
    if (!bagShot.empty()) Keep(bagShot, "stage-bag-tooltip-screenshot.png");
    EXPECT_TRUE(tipShown) << (tipShares.size() == tipGroups.size()
                                  ? std::to_string(tipShares[0]) + " " + std::to_string(tipShares[1])
                                  : std::string("-"));
    // Alt+E opens the equipment at (860, 420). The pointer resting on the empty second worn slot
    // (3902, 32 x 32 at (907, 448)) shows the slot's name ("Body", text 541) in the tooltip
    // window: light text on dark blue 12 and 14 pixels beside the pointer (seen below the text and
    // on the text's place), one line high (it does not reach 30 pixels down, as an item's tooltip
    // does). Alt+E closes the equipment again.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> equipGroups = {
        {{1030, 580, 10, 10}, {36, 30, 24, 12}},
        {{936, 493, 33, 3}, {20, 40, 70, 12}},
        {{938, 480, 30, 12}, {230, 220, 190, 50}},
        {{936, 510, 30, 4}, {20, 40, 70, 12}},
    };
    std::vector<double> equipShares;
    std::string equipShot;
    const auto readEquip = [&](const std::string& path) {
        return app_test::ReadTintShares(path, equipGroups, &equipShares);
    };
    const auto equipRead = [&] { return equipShares.size() == equipGroups.size(); };
    Press({"~880,580", "+Alt_L", "+e"});
    const bool equipOpen = ts::WaitUntil(
        [&] {
            equipShot = Shoot(readEquip);
            return !equipShot.empty() && equipRead() && equipShares[0] > 0.9;
        },
        std::chrono::seconds(90));
    Press({"-e", "-Alt_L"});
    if (!equipShot.empty()) Keep(equipShot, "stage-equipment-screenshot.png");
    ASSERT_TRUE(equipOpen) << (equipRead() ? std::to_string(equipShares[0]) : std::string("-")) << Err();
    Press({"~923,464"});
    const bool slotNamed = ts::WaitUntil(
        [&] {
            equipShot = Shoot(readEquip);
            return !equipShot.empty() && equipRead() && equipShares[1] > 0.8 && equipShares[2] > 0.05 &&
                   equipShares[3] < 0.1;
        },
        std::chrono::seconds(90));
    if (!equipShot.empty()) Keep(equipShot, "stage-empty-slot-tooltip-screenshot.png");
    EXPECT_TRUE(slotNamed) << (equipRead() ? std::to_string(equipShares[1]) + " " + std::to_string(equipShares[2]) +
                                                 " " + std::to_string(equipShares[3])
                                           : std::string("-"));
    Press({"~700,500", "+Alt_L", "+e"});
    const bool equipClosed = ts::WaitUntil(
        [&] {
            equipShot = Shoot(readEquip);
            return !equipShot.empty() && equipRead() && equipShares[0] < 0.5;
        },
        std::chrono::seconds(90));
    Press({"-e", "-Alt_L"});
    ASSERT_TRUE(equipClosed) << Err();
    Press({"~700,500"});
    // The sort button (at (540, 364), 60 x 22) asks the local server to sort the bag, which packs
    // the items by id from slot 20 on: the blade shows in the first slot again and the fourth is
    // empty once its answer has arrived.
    // On a loaded machine the click can be lost (no sort request reaches the server): it is
    // given again until the server has sorted, at most three times.
    const auto sortAsked = [&] {
        for (const Json::Value& e : server_.Events())
            if (e["event"].asString() == "sort_bag") return true;
        return false;
    };
    for (int attempt = 0; attempt < 3 && !sortAsked(); ++attempt) {
        Press({"+@570,375"});
        Shoot();
        Press({"-@"});
        ts::WaitUntil(sortAsked, std::chrono::seconds(30));
    }
    const bool sorted = ts::WaitUntil(
        [&] {
            bagShot = Shoot(
                [&](const std::string& path) { return app_test::ReadTintShares(path, movedGroups, &movedShares); });
            return !bagShot.empty() && movedShares.size() == movedGroups.size() && movedShares[0] > 0.9 &&
                   movedShares[1] < 0.5;
        },
        std::chrono::seconds(90));
    if (!bagShot.empty()) Keep(bagShot, "stage-bag-sorted-screenshot.png");
    ASSERT_TRUE(sorted) << (movedShares.size() == movedGroups.size()
                                ? std::to_string(movedShares[0]) + " " + std::to_string(movedShares[1])
                                : std::string("-"))
                        << Err() << server_.Log();
    // Escape closes the topmost window of the game, the carried items. With none left a second
    // Escape opens the system window in the middle of the screen (200 x 104 at (540, 308)), seen
    // on the right end of its red "Log out" button (140 x 24 at (570, 344)) and the left end of
    // its blue "Close" button (68 x 24 at (570, 376)), both clear of their texts; a third Escape
    // closes it again. The pointer rests away from the window.
    Press({"~900,600"});
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> systemGroups = {
        {{692, 348, 10, 14}, {120, 40, 40, 40}},
        {{574, 380, 10, 14}, {40, 60, 110, 40}},
    };
    std::vector<double> systemShares;
    const auto readSystem = [&](const std::string& path) {
        return app_test::ReadTintShares(path, systemGroups, &systemShares);
    };
    const auto systemShown = [&] {
        // The town shows a little through the buttons' colours.
        return systemShares.size() == systemGroups.size() && systemShares[0] > 0.7 && systemShares[1] > 0.7;
    };
    // Escape stays down until a shot read by `read` shows `done`; the last shot in *kept.
    const auto escapeUntil = [&](const std::function<bool(const std::string&)>& read,
                                 const std::function<bool()>& done, std::string* kept) {
        Press({"+Escape"});
        const bool seen = ts::WaitUntil(
            [&] {
                *kept = Shoot(read);
                return !kept->empty() && done();
            },
            std::chrono::seconds(90));
        Press({"-Escape"});
        return seen;
    };
    Shoot();
    ASSERT_TRUE(escapeUntil(
        readBag, [&] { return bagShares.size() == bagGroups.size() && bagShares[1] < 0.5; }, &bagShot))
        << "Escape closes the carried items";
    std::string systemShot = Shoot(readSystem);
    EXPECT_FALSE(systemShown()) << "one Escape closed one window";
    const bool systemOpened = escapeUntil(readSystem, systemShown, &systemShot);
    if (!systemShot.empty()) Keep(systemShot, "stage-escape-system-window-screenshot.png");
    ASSERT_TRUE(systemOpened) << (systemShares.size() == systemGroups.size()
                                      ? std::to_string(systemShares[0]) + " " + std::to_string(systemShares[1])
                                      : std::string("-"))
                              << Err();
    ASSERT_TRUE(escapeUntil(
        readSystem, [&] { return systemShares.size() == systemGroups.size() && systemShares[1] < 0.3; }, &systemShot))
        << "Escape closes the system window";
    // The window lies at (470, 90) on its dark background; its prize list at (546, 160) shows one
    // column a level, each a blue plate 56 pixels wide: the first and the fifth column's plates
    // below their prizes' pictures, and the window's background below the tabs.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{556, 300, 30, 20}, {36, 52, 96, 14}},
        {{796, 300, 30, 20}, {36, 52, 96, 14}},
        {{476, 440, 50, 60}, {18, 22, 44, 14}},
    };
    std::vector<double> shares;
    const std::string town =
        Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
    ASSERT_FALSE(town.empty()) << Err();
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_LT(shares[0] + shares[1] + shares[2], 1.0) << "no battle-pass window before the season";

    std::ofstream(commands, std::ios::app) << "battlepass\n";
    std::string shot;
    // Alt+L asks for the window; until the season has arrived the battle pass is not open and the
    // key does nothing, so it is pressed again while no window shows.
    const bool shown = ts::WaitUntil(
        [&] {
            Press({"+Alt_L", "l", "-Alt_L"});
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[0] > 0.9 && shares[1] > 0.9 &&
                   shares[2] > 0.9;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(shown) << "shares "
                       << (shares.size() == 3 ? std::to_string(shares[0]) + " " + std::to_string(shares[1]) + " " +
                                                    std::to_string(shares[2])
                                              : std::string("-"));
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!shot.empty()) Keep(shot, "stage-battle-pass-screenshot.png");
}
