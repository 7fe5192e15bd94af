// The game world on a private Xvfb: the program logs in to the local login server with "-login",
// enters the demo town, and Print Screen (pressed through the XTEST extension, captures as PNG)
// writes a screenshot of the town that Pillow (Python) finds full of colours and
// without a black middle, where the own character stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

class StageScreenshotXvfb : public app_test::XvfbProgram {};

TEST_F(StageScreenshotXvfb, PrintScreenInTheTownShowsTheTown) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands})) return;
    PictureStats stats;
    const std::string shot = Shoot([&](const std::string& path) { return ReadStats(path, &stats); });
    ASSERT_FALSE(shot.empty()) << Err();
    // The screenshot stays beside the test's output for a look.
    Keep(shot, "stage-town-screenshot.png");
    EXPECT_EQ(stats.width, 1280);
    EXPECT_EQ(stats.height, 720);
    EXPECT_GE(stats.colours, 64) << "Testing/stage-town-screenshot.png";
    EXPECT_LT(stats.darkMiddle, 0.25) << "Testing/stage-town-screenshot.png";

    // The quick bars of the entering messages: the quick-command bar (in the middle of the bottom
    // edge: the herb in slot 211, emote 5's yellow face in slot 212) and the quick emotes of the
    // emote window (above the bottom right corner: emote 3's blue-grey face in 3003, emote 5's in
    // 3004). Then the server's "buff 3 600" puts the small heal's state on the own character: its
    // green icon (state icon 553) stands first in the chat window's state row.
    const app_test::Rect chat = app_test::DemoChatWindow();
    const app_test::Rect bar = {(1280 - 408) / 2, 720 - 36 - 4, 408, 36}, emotes = {1280 - 200 - 4, 720 - 80 - 36 - 8, 200, 80};
    const app_test::Rect stateIcon = app_test::DemoWindowRange("window_chat.xml", 390);
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> quick = {
        {{bar.x + 4 + 6, bar.y + 4 + 3, 16, 10}, {110, 200, 90, 24}},
        {{bar.x + 4 + 6, bar.y + 4 + 3, 16, 10}, {55, 100, 45, 24}},  // greyed while unusable
        {{bar.x + 37 + 8, bar.y + 4 + 4, 8, 4}, {250, 230, 110, 24}},
        {{emotes.x + 4 + 8, emotes.y + 40 + 3, 6, 3}, {170, 190, 220, 24}},
        {{emotes.x + 37 + 8, emotes.y + 40 + 3, 6, 3}, {250, 230, 110, 24}},
    };
    std::vector<double> shares;
    std::string quickShot;
    ts::WaitUntil(
        [&] {
            quickShot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, quick, &shares); });
            return !quickShot.empty() && shares.size() == 5 && shares[0] + shares[1] > 0.2 && shares[2] > 0.8 &&
                   shares[3] > 0.8 && shares[4] > 0.8;
        },
        std::chrono::seconds(60));
    if (!quickShot.empty()) Keep(quickShot, "stage-quick-bars-screenshot.png");
    ASSERT_EQ(shares.size(), 5u) << Err();
    EXPECT_GT(shares[0] + shares[1], 0.2) << "the herb in quick slot 211";
    EXPECT_GT(shares[2], 0.8) << "emote 5 in quick slot 212";
    EXPECT_GT(shares[3], 0.8) << "emote 3 in quick emote 3003";
    EXPECT_GT(shares[4], 0.8) << "emote 5 in quick emote 3004";

    std::ofstream(commands, std::ios::app) << "buff 3 600\n";
    // The icon's rows 2 to 13 inside its dark rim, left of its plus sign, are the heal's green.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> state = {
        {{chat.x + stateIcon.x + 2, chat.y + stateIcon.y + 2, 2, 12}, {110, 220, 120, 24}},
        {{chat.x + stateIcon.x, chat.y + stateIcon.y, 16, 1}, {20, 90, 30, 24}}};
    std::string stateShot;
    ts::WaitUntil(
        [&] {
            stateShot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, state, &shares); });
            return !stateShot.empty() && shares.size() == 2 && shares[0] > 0.9 && shares[1] > 0.9;
        },
        std::chrono::seconds(60));
    if (!stateShot.empty()) Keep(stateShot, "stage-state-icon-screenshot.png");
    ASSERT_EQ(shares.size(), 2u) << Err();
    EXPECT_GT(shares[0], 0.9) << "the heal's state icon over the chat\n" << Err() << server_.Log();
    EXPECT_GT(shares[1], 0.9) << "its dark top rim";
    EXPECT_EQ(StopClient(), 0) << Err();
}

// The test server's hour command (written to its command file) turns the town's hour to midnight
// and back to noon: the night tune is chosen and screenshots darken, then the day tune comes back
// with the light. Each hour holds until the screenshots have seen it.
TEST_F(StageScreenshotXvfb, MidnightDarkensTheTownAndNoonBringsTheLightBack) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands})) return;
    auto command = [&](const std::string& line) { std::ofstream(commands, std::ios::app) << line << "\n"; };
    ASSERT_TRUE(WaitForLine("stage music music\\02.ogg\n")) << Err();
    // Screenshots until one's middle is as bright as asked (the light fades over two seconds);
    // the mean brightness of the last one.
    auto shootUntil = [&](const std::function<bool(double)>& wanted) {
        double mean = -1;
        ts::WaitUntil(
            [&] {
                PictureStats stats;
                if (Shoot([&](const std::string& path) { return ReadStats(path, &stats); }).empty()) return false;
                mean = stats.meanMiddle;
                return wanted(mean);
            },
            std::chrono::seconds(60));
        return mean;
    };
    const double noon = shootUntil([](double) { return true; });
    command("hour 0");
    ASSERT_TRUE(WaitForLine("stage music music\\03.ogg\n")) << Err();
    const double midnight = shootUntil([&](double mean) { return mean < noon * 0.5; });
    EXPECT_LT(midnight, noon * 0.5) << "noon " << noon;
    command("hour 12");
    ASSERT_TRUE(WaitForLine("stage music music\\02.ogg\n", 2)) << Err();
    const double noonAgain = shootUntil([&](double mean) { return mean > noon * 0.9; });
    EXPECT_GT(noonAgain, noon * 0.9) << "noon " << noon;
    EXPECT_EQ(StopClient(), 0) << Err();
}

// The town standing still (the other player neither walks nor leaves) with the test server's
// command file: shots of the town alone, and shots compared with them by png_diff.py.
class StillTownXvfb : public app_test::XvfbProgram {
protected:
    void SetUp() override { ASSERT_GT(app_test::DemoChatWindow().w, 0) << "the demo's chat window file"; }
    // Enters the town; false when the test skips or has failed.
    bool EnterStill() {
        return Enter({"--commands", commands_, "--walk-interval", "3600", "--rejoin-interval", "3600"});
    }
    // The town alone in five shots: every pixel that the town's animations (the effects by the
    // spawn point) change finds its colour in one of them.
    void ShootTown() {
        for (int k = 0; k < 5; ++k) {
            towns_.push_back(Shoot());
            ASSERT_FALSE(towns_.back().empty()) << Err();
        }
    }
    // A command line appended whole to the server's command file.
    void Command(const std::string& line) { std::ofstream(commands_, std::ios::app) << line << "\n"; }
    // The pixels of a shot unlike the town in every one of its shots and the box around them.
    struct Unlike {
        int count = -1;  // -1: the shots could not be compared
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    // The chat window, where every shot writes its own line, is left out.
    Unlike UnlikeTown(const std::string& shot) const {
        std::vector<std::string> args = {"python3", ts::SourceDir() + "/tests/client/app/png_diff.py", shot};
        args.insert(args.end(), towns_.begin(), towns_.end());
        const app_test::Rect chat = app_test::DemoChatWindow();
        args.push_back("--except");
        for (int v : {chat.x, chat.y, chat.w, chat.h}) args.push_back(std::to_string(v));
        std::string out;
        Unlike u;
        if (ts::RunPythonScript(args, &out) != 0 ||
            std::sscanf(out.c_str(), "%d %d %d %d %d", &u.count, &u.x0, &u.y0, &u.x1, &u.y1) != 5)
            return Unlike{};
        return u;
    }
    // Shoots until the pixels unlike the town are as wanted; the last comparison (lastShot_ the
    // last shot).
    Unlike ShootUntil(const std::function<bool(const Unlike&)>& wanted) {
        Unlike last;
        ts::WaitUntil(
            [&] {
                lastShot_ = Shoot();
                last = lastShot_.empty() ? Unlike{} : UnlikeTown(lastShot_);
                return last.count >= 0 && wanted(last);
            },
            std::chrono::seconds(150));
        return last;
    }

    ts::TempDir control_;
    const std::string commands_ = control_ / "commands.txt";
    std::vector<std::string> towns_;
    std::string lastShot_;
};

// Other players come into view around the own character and leave again: the test server's
// "crowd 24" (written to its command file) brings 24 players onto the two rings of cells around
// the own character (message 1), "crowd 0" takes them away (message 7). A screenshot with them
// differs from the town without them in many pixels; once they left, the town is back. Then a
// server text scrolls along the top.
TEST_F(StillTownXvfb, PlayersComingIntoViewAreDrawnAndGoneOnceTheyLeave) {
    if (!EnterStill()) return;
    ASSERT_NO_FATAL_FAILURE(ShootTown());
    Command("crowd 24");
    const int withCrowd = ShootUntil([](const Unlike& u) { return u.count > 10000; }).count;
    const std::string crowdPicture = lastShot_;
    EXPECT_GT(withCrowd, 10000) << "24 players of about 32 x 48 pixels";
    ASSERT_TRUE(ts::WaitUntil([&] {
        return server_.Log().find("\"count\": 24, \"event\": \"crowd\"") != std::string::npos;
    })) << server_.Log();
    Command("crowd 0");
    const int gone = ShootUntil([](const Unlike& u) { return u.count == 0; }).count;
    EXPECT_EQ(gone, 0) << "the town without the crowd again";
    std::printf("pixels unlike the town: %d with the crowd, %d after it left\n", withCrowd, gone);
    if (!crowdPicture.empty()) Keep(crowdPicture, "stage-crowd-screenshot.png");

    // The server's "banner" sends a server text (message 380): it scrolls in from the right
    // along the top of the screen, so a shot differs from the town only in the marquee's rows.
    Command("banner Market day in Morningwind");
    const Unlike marquee = ShootUntil([](const Unlike& u) { return u.count > 40 && u.y1 < 24; });
    EXPECT_GT(marquee.count, 40) << "a line of text";
    EXPECT_LT(marquee.y1, 24) << marquee.x0 << "," << marquee.y0 << " " << marquee.x1 << "," << marquee.y1;
    std::printf("pixels unlike the town with the marquee: %d (box %d,%d to %d,%d)\n", marquee.count, marquee.x0,
                marquee.y0, marquee.x1, marquee.y1);
    if (!lastShot_.empty()) Keep(lastShot_, "stage-marquee-screenshot.png");
    EXPECT_EQ(StopClient(), 0) << Err();
}

// The town's other player invites the own character to his party (the test server's "party
// invite": message 35): the invitation's bubble stands over the own character's head, and a
// shot differs from the town only there; once the party is formed (the server's "party": message
// 36) the party window at the left edge shows its panels as well.
TEST_F(StillTownXvfb, ThePartyInvitationsBubbleAndThePartyWindowAreDrawn) {
    if (!EnterStill()) return;
    ASSERT_NO_FATAL_FAILURE(ShootTown());
    Command("party invite");
    ASSERT_TRUE(WaitForLine("stage bubble 304 attached\n")) << Err() << server_.Log();
    // The bubble (220 x 26) over the own character's head; it lives 1,800 ticks, long enough for
    // several shots.
    const Unlike bubble = ShootUntil([](const Unlike& u) { return u.count > 300 && u.x1 - u.x0 <= 240 && u.y1 - u.y0 <= 40; });
    if (!lastShot_.empty()) Keep(lastShot_, "stage-party-invitation-screenshot.png");
    std::printf("pixels unlike the town with the invitation: %d (box %d,%d to %d,%d)\n", bubble.count, bubble.x0,
                bubble.y0, bubble.x1, bubble.y1);
    EXPECT_GT(bubble.count, 300) << "a bubble with its line" << Err();
    EXPECT_LE(bubble.x1 - bubble.x0, 240) << bubble.x0 << "," << bubble.y0 << " " << bubble.x1 << "," << bubble.y1;
    EXPECT_LE(bubble.y1 - bubble.y0, 40) << bubble.x0 << "," << bubble.y0 << " " << bubble.x1 << "," << bubble.y1;

    Command("party");
    const app_test::Rect party = app_test::DemoWindowRange("window_party.xml", 9840);
    ASSERT_GT(party.w, 0);
    const Unlike formed = ShootUntil([&](const Unlike& u) {
        return u.count > 1000 && u.x0 <= party.x + 8 && u.y0 <= party.y + 40;
    });
    if (!lastShot_.empty()) Keep(lastShot_, "stage-party-window-screenshot.png");
    std::printf("pixels unlike the town with the party: %d (box %d,%d to %d,%d)\n", formed.count, formed.x0,
                formed.y0, formed.x1, formed.y1);
    EXPECT_GT(formed.count, 1000) << "the party window's panels" << server_.Log();
    EXPECT_LE(formed.x0, party.x + 8) << "at the left edge";
    EXPECT_LE(formed.y0, party.y + 40) << "from its first panel";
    EXPECT_EQ(StopClient(), 0) << Err();
}

// The town's other player invites the own character to his guild (the test server's "guild
// invite": message 87): the invitation's bubble (300 x 26, text 643 with both names) stands over
// the own character's head, and a shot differs from the town only there.
TEST_F(StillTownXvfb, TheGuildInvitationsBubbleIsDrawnOverTheOwnCharacter) {
    if (!EnterStill()) return;
    ASSERT_NO_FATAL_FAILURE(ShootTown());
    Command("guild invite");
    ASSERT_TRUE(WaitForLine("stage bubble 650 attached\n")) << Err() << server_.Log();
    const Unlike bubble = ShootUntil([](const Unlike& u) { return u.count > 300 && u.x1 - u.x0 <= 320 && u.y1 - u.y0 <= 40; });
    if (!lastShot_.empty()) Keep(lastShot_, "stage-guild-invitation-screenshot.png");
    std::printf("pixels unlike the town with the guild invitation: %d (box %d,%d to %d,%d)\n", bubble.count,
                bubble.x0, bubble.y0, bubble.x1, bubble.y1);
    EXPECT_GT(bubble.count, 300) << "the invitation's line" << server_.Log();
    EXPECT_LE(bubble.x1 - bubble.x0, 320) << bubble.x0 << "," << bubble.y0 << " " << bubble.x1 << "," << bubble.y1;
    EXPECT_LE(bubble.y1 - bubble.y0, 40) << bubble.x0 << "," << bubble.y0 << " " << bubble.x1 << "," << bubble.y1;
    EXPECT_EQ(StopClient(), 0) << Err();
}

// With the players' name plates on (ShowCharInfo 1, ShowCharWords 2: name, title and guild
// rows), the test server's "guild" (message 85, the own character the chief of "Dawn") gives the
// own character its guild label: its name plate stands over its head, left of the middle, and a
// shot differs from the town only there, with light text in the plate's first row (the name) and
// in its last (the guild's name), the empty title row between them.
TEST_F(StillTownXvfb, TheOwnNamePlateShowsTheGuildLabelAfterTheGuildData) {
    extraOptions_ += "ShowCharInfo = 1\r\nShowCharWords = 2\r\n";
    if (!EnterStill()) return;
    ASSERT_NO_FATAL_FAILURE(ShootTown());
    Command("guild");
    ASSERT_TRUE(ts::WaitUntil([&] { return server_.Log().find("\"event\": \"guild\"") != std::string::npos; }))
        << server_.Log();
    const Unlike plate = ShootUntil([](const Unlike& u) {
        return u.count > 300 && u.x1 - u.x0 <= 200 && u.y1 - u.y0 >= 36 && u.y1 - u.y0 <= 64;
    });
    if (!lastShot_.empty()) Keep(lastShot_, "stage-own-plate-guild-screenshot.png");
    std::printf("pixels unlike the town with the guild label: %d (box %d,%d to %d,%d)\n", plate.count, plate.x0,
                plate.y0, plate.x1, plate.y1);
    const std::string box = std::to_string(plate.x0) + "," + std::to_string(plate.y0) + " " +
                            std::to_string(plate.x1) + "," + std::to_string(plate.y1);
    ASSERT_GT(plate.count, 300) << "the own name plate" << Err() << server_.Log();
    EXPECT_LE(plate.x1 - plate.x0, 200) << box;
    EXPECT_GE(plate.y1 - plate.y0, 36) << "three rows " << box;
    EXPECT_LE(plate.y1 - plate.y0, 64) << box;
    EXPECT_LT(plate.x1, 1280 / 2) << "over the own character " << box;
    EXPECT_LT(plate.y1, 720 / 2) << "over the own character " << box;
    // The plate's light text: its first row, its middle (the empty title), its last row.
    const app_test::Colour text = {224, 236, 248, 24};
    const int mid = (plate.y0 + plate.y1) / 2;
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> rows = {
        {{plate.x0, plate.y0, 64, 16}, text}, {{plate.x0, mid - 3, 64, 6}, text}, {{plate.x0, plate.y1 - 16, 64, 16}, text}};
    std::vector<double> shares;
    ASSERT_TRUE(app_test::ReadTintShares(lastShot_, rows, &shares)) << lastShot_;
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_GT(shares[0], 0.03) << "the name row " << box;
    EXPECT_LT(shares[1], 0.01) << "the empty title row " << box;
    EXPECT_GT(shares[2], 0.03) << "the guild row " << box;
    EXPECT_EQ(StopClient(), 0) << Err();
}

// The town's other player puts on the festival costume (the test server's "costume": message
// 29, code 1 with his body's costume place) and takes it off again ("costume off"): the shots in
// costume differ from the town only around him, a hat and a robe over one figure; without it the
// town is back.
TEST_F(StillTownXvfb, TheOtherPlayersCostumeChangesHimAloneAndComesOffAgain) {
    if (!EnterStill()) return;
    ASSERT_NO_FATAL_FAILURE(ShootTown());
    Command("costume");
    // A frame of the town's animations that none of its five shots caught can differ too (the
    // glow west of the road): such a shot is taken again.
    const Unlike dressed = ShootUntil([](const Unlike& u) {
        return u.count > 150 && u.x1 - u.x0 <= 60 && u.y1 - u.y0 <= 100;
    });
    const std::string dressedPicture = lastShot_;
    EXPECT_GT(dressed.count, 150) << "a robe and a hat";
    // One figure: the paper doll's pictures are 40 x 80 pixels.
    EXPECT_LE(dressed.x1 - dressed.x0, 60) << dressed.x0 << "," << dressed.y0 << " " << dressed.x1 << "," << dressed.y1;
    EXPECT_LE(dressed.y1 - dressed.y0, 100) << dressed.x0 << "," << dressed.y0 << " " << dressed.x1 << "," << dressed.y1;
    ASSERT_TRUE(ts::WaitUntil([&] {
        return server_.Log().find("\"event\": \"costume\", \"on\": true") != std::string::npos;
    })) << server_.Log();
    Command("costume off");
    const int undressed = ShootUntil([](const Unlike& u) { return u.count == 0; }).count;
    EXPECT_EQ(undressed, 0) << "the town without the costume again";
    std::printf("pixels unlike the town: %d in costume (box %d,%d to %d,%d), %d without\n", dressed.count, dressed.x0,
                dressed.y0, dressed.x1, dressed.y1, undressed);
    EXPECT_EQ(StopClient(), 0) << Err();
    if (!dressedPicture.empty()) Keep(dressedPicture, "stage-costume-screenshot.png");
}

// A line typed into the chat window (a click on its edit line, the keys, Enter) goes to the
// server as a spoken line (request 14), comes back and shows in a bubble over the own character:
// a shot then differs from the town in a box no larger than a bubble, over the character's head;
// once the bubble's time is over the town is back. In the chat the line has a translate button
// beside it, whose click asks the local server for the line's translation. The history key then
// brings the line back, and Enter says it once more.
TEST_F(StillTownXvfb, ATypedLineShowsInABubbleOverTheOwnCharacterAndItsTranslationUnderIt) {
    if (!EnterStill()) return;
    ASSERT_NO_FATAL_FAILURE(ShootTown());
    const app_test::Rect chat = app_test::DemoChatWindow();
    const app_test::Rect edit = app_test::DemoWindowRange("window_chat.xml", 103);  // inside the chat window
    ASSERT_GT(edit.w, 0);
    const std::string editAt =
        std::to_string(chat.x + edit.x + edit.w / 2) + "," + std::to_string(chat.y + edit.y + edit.h / 2);
    auto linesSaid = [&] {
        int n = 0;
        for (const Json::Value& e : server_.Events())
            n += e["event"].asString() == "request" && e["id"].asInt() == 14 && e["fields"]["text"].asString() == "hello";
        return n;
    };
    // The bubble lives 300 ticks (five seconds), not much longer than a shot and its comparison
    // take on a loaded machine, and a frame of the town's animations that none of its five shots
    // caught can differ too (the mist south of the road): the line is said again (one line a
    // shot stays within the chat's flood limit) until a shot shows the bubble alone.
    Unlike said;
    const bool seen = ts::WaitUntil(
        [&] {
            const int before = linesSaid();
            Press({"@" + editAt});
            Press({"h", "e", "l", "l", "o", "Return"});
            // The pointer (the program draws its arrow) goes back to the middle of the screen, where
            // the X server put it and the town's shots saw it.
            Press({"~" + std::to_string(screenWidth_ / 2) + "," + std::to_string(screenHeight_ / 2)});
            if (!ts::WaitUntil([&] { return linesSaid() > before; }, std::chrono::seconds(30))) return false;
            lastShot_ = Shoot();
            said = lastShot_.empty() ? Unlike{} : UnlikeTown(lastShot_);
            return said.count > 300 && said.x1 - said.x0 <= 260 && said.y1 - said.y0 <= 120;
        },
        std::chrono::seconds(150));
    EXPECT_TRUE(seen) << server_.Log();
    const std::string bubblePicture = lastShot_;
    if (!bubblePicture.empty()) Keep(bubblePicture, "stage-bubble-screenshot.png");
    std::printf("pixels unlike the town: %d with the bubble (box %d,%d to %d,%d)\n", said.count, said.x0, said.y0,
                said.x1, said.y1);
    EXPECT_GT(said.count, 300) << "a bubble with a line of text";
    EXPECT_LE(said.x1 - said.x0, 260) << "one bubble at most 256 wide";
    EXPECT_LE(said.y1 - said.y0, 120) << "one bubble";
    // The pointer is put back in the middle once more: under load the program can draw its arrow
    // where the last click left it (a few hundred pixels unlike the town in every later shot).
    Press({"~" + std::to_string(screenWidth_ / 2 + 1) + "," + std::to_string(screenHeight_ / 2),
           "~" + std::to_string(screenWidth_ / 2) + "," + std::to_string(screenHeight_ / 2)});
    const int gone = ShootUntil([](const Unlike& u) { return u.count == 0; }).count;
    EXPECT_EQ(gone, 0) << "the town without the bubble again";
    if (gone != 0) Keep(lastShot_, "stage-bubble-gone-screenshot.png");

    // The chat view (nine rows) shows a translate button beside each line a player said, to the
    // right of the view. The newest "hello" is the lowest row with a button (every shot adds a
    // line below it and moves it a row up). A click on its button asks the local server for the
    // line's translation (request 359 with the line's text), which the server answers.
    const app_test::Rect view = app_test::DemoWindowRange("window_chat.xml", 9331);
    ASSERT_GT(view.w, 0);
    const int rows = 9, rowHeight = view.h / rows, viewY = chat.y + view.y;
    const int buttonX = chat.x + view.x + view.w + 1, buttonW = chat.x + chat.w - buttonX;
    std::vector<std::pair<app_test::Rect, app_test::Colour>> buttonRows;
    for (int r = 0; r < rows; ++r)
        buttonRows.push_back({{buttonX, viewY + r * rowHeight + 4, buttonW, rowHeight - 8}, {60, 130, 220, 20}});
    std::vector<double> rowShares;
    auto readRows = [&](const std::string& path) { return app_test::ReadTintShares(path, buttonRows, &rowShares); };
    auto lowestButton = [&] {
        for (int r = rows - 1; r >= 0; --r)
            if (rowShares.size() == buttonRows.size() && rowShares[size_t(r)] > 0.2) return r;
        return -1;
    };
    const int saidBefore = linesSaid();
    Press({"@" + editAt});
    Press({"h", "e", "l", "l", "o", "Return"});
    Press({"~" + std::to_string(screenWidth_ / 2) + "," + std::to_string(screenHeight_ / 2)});
    ASSERT_TRUE(ts::WaitUntil([&] { return linesSaid() > saidBefore; }, std::chrono::seconds(30))) << server_.Log();
    auto translationsAsked = [&] {
        int n = 0;
        for (const Json::Value& e : server_.Events())
            n += e["event"].asString() == "request" && e["id"].asInt() == 359 &&
                 e["fields"]["text"].asString().find("hello") != std::string::npos;
        return n;
    };
    // A button takes a click only once the pointer is over it (a pointer that came with the button
    // down is no click): the pointer goes there first. The full chat view has moved a row up since
    // the shot was taken (the shot's own line came in below), so the button is a row higher now.
    // A loaded program may miss the click; the button is found and clicked again (a click while
    // the request waits does nothing).
    const std::string centre = std::to_string(screenWidth_ / 2) + "," + std::to_string(screenHeight_ / 2);
    const bool asked = ts::WaitUntil(
        [&] {
            lastShot_ = Shoot(readRows);
            const int r = lowestButton() - 1;
            if (lastShot_.empty() || r < 0) return false;
            const std::string at =
                std::to_string(buttonX + 7) + "," + std::to_string(viewY + r * rowHeight + rowHeight / 2);
            Press({"~" + at});
            Press({"@" + at});
            Press({"~" + centre});
            return ts::WaitUntil([&] { return translationsAsked() > 0; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    if (!lastShot_.empty()) Keep(lastShot_, "stage-chat-translate-button-screenshot.png");
    EXPECT_TRUE(asked) << server_.Log();

    // The history key (Up) brings the last line back into the empty edit and Enter says it again.
    // A line the flood limit held back enters the history too, so the keys are tried again.
    const int saidBeforeRecall = linesSaid();
    const bool recalled = ts::WaitUntil(
        [&] {
            Press({"@" + editAt});
            Press({"Up", "Return"});
            Press({"~" + centre});
            return ts::WaitUntil([&] { return linesSaid() > saidBeforeRecall; }, std::chrono::seconds(10));
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(recalled) << "Up recalls \"hello\"" << server_.Log();
    EXPECT_EQ(StopClient(), 0) << Err();
}
