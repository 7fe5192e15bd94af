// The demo's mailbox on a private Xvfb: once the local server delivers its two mails (its "mail"
// command) the new-mail icon shows; a click on it opens the social window's inbox, whose first
// mail (the game's, the newest) is asked for and shown, so that a Print Screen shows the list's
// rows and the body's text where the window definitions place them; Reply then Send sends the
// answer, which the server logs.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace mail_window_xvfb_test {

namespace ts = testing_support;

// The first request of the id in the server's log, or null.
bool Requested(const login_test::LoginServerProcess& server, int id, Json::Value* fields = nullptr) {
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == "request" && e["id"].asInt() == id) {
            if (fields) *fields = e["fields"];
            return true;
        }
    return false;
}

}  // namespace mail_window_xvfb_test

using namespace mail_window_xvfb_test;

class MailWindowXvfb : public app_test::XvfbProgram {};

TEST_F(MailWindowXvfb, TheNewMailIconOpensTheInboxWithTheFirstMailShownAndAReplyIsSent) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    std::ofstream(commands, std::ios::app) << "mail\n";

    // The icon: a translucent brown box, 88 x 22, over the grass just above the chat window (at
    // x 153, its top 19 pixels above the window's).
    const app_test::Rect chat = app_test::DemoChatWindow();
    ASSERT_GT(chat.w, 0) << "the demo's chat window file";
    const int iconX = 153, iconY = chat.y - 19;
    std::vector<double> shares;
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> icon = {
        {{iconX + 2, iconY + 2, 6, 16}, {92, 88, 24, 24}}};
    const std::string iconShot = ShootUntil(icon, [](const std::vector<double>& s) { return s[0] > 0.9; }, &shares);
    ASSERT_FALSE(iconShot.empty()) << Err();
    if (shares.empty() || shares[0] <= 0.9) Keep(iconShot, "stage-mail-icon-screenshot.png");
    ASSERT_GT(shares[0], 0.9) << "the new-mail icon\n" << Err() << server_.Log();

    Click(iconX + 44, iconY + 11);
    // The social window at (330, 80): the inbox list at (338, 138) with its dark ground below the
    // rows and the sender "System" in white in its first row; the body at (606, 162) with the
    // mail's first line in white at its top and empty lines below.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> window = {
        {{340, 250, 200, 60}, {8, 12, 28, 14}},
        {{340, 140, 70, 14}, {255, 255, 255, 60}},
        {{610, 166, 300, 14}, {255, 255, 255, 60}},
        {{610, 300, 300, 30}, {255, 255, 255, 60}},
        {{610, 300, 300, 30}, {12, 18, 38, 14}},
    };
    const std::string shot = ShootUntil(
        window, [](const std::vector<double>& s) { return s[0] > 0.9 && s[1] > 0.02 && s[2] > 0.02; }, &shares);
    if (!shot.empty()) Keep(shot, "stage-mail-window-screenshot.png");
    ASSERT_EQ(shares.size(), window.size());
    EXPECT_GT(shares[0], 0.9) << "the inbox list\n" << Err() << server_.Log();
    EXPECT_GT(shares[1], 0.02) << "the first row's sender";
    EXPECT_GT(shares[2], 0.02) << "the body's first line";
    EXPECT_LT(shares[3], 0.005) << "no text below the body";
    EXPECT_GT(shares[4], 0.9) << "the body's ground";
    EXPECT_TRUE(mail_window_xvfb_test::Requested(server_, 268)) << "the system mail's body was asked for";

    // Reply (inbox panel's 3221 at (606, 350)), then Send (writing panel's 3242 at (778, 460)),
    // again until the mail reaches the server (a click the busy program has not taken yet is
    // simply repeated; the first mail is the one looked at).
    Json::Value sent;
    const bool replied = ts::WaitUntil(
        [&] {
            Click(637, 361);
            Click(816, 471);
            return ts::WaitUntil([&] { return mail_window_xvfb_test::Requested(server_, 256, &sent); }, std::chrono::seconds(3));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(replied) << server_.Log();
    EXPECT_EQ(sent["receiver"].asString(), "System");
    EXPECT_EQ(sent["subject"].asString(), "RE: Welcome to the town");
    EXPECT_EQ(sent["body"].asString(), "The town greets its new traveller.");
    EXPECT_EQ(StopClient(), 0) << Err();
}
