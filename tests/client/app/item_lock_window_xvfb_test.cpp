// The demo's item-lock mode on a private Xvfb: Alt+B opens the bag, its Lock button starts the
// mode, a click marks the herbs of slot 21 and Lock again sends the lock request (out-id 370);
// the local server locks them (the item change with the lock bit) and answers (message 438), and
// the slot shows the gold lock picture at its top right corner.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace item_lock_window_xvfb_test {

namespace ts = testing_support;

// The bag at (460, 150) (window_items.xml): its Lock button at (10, 238), 60 x 20, and slot 3152
// (slot 21, the herbs) at (47, 28), 32 x 32. The lock picture (pictures.py, 12 x 14, gold) goes
// 13 pixels left of the slot's right edge, one below its top; its body is the lower part.
constexpr int kBagX = 460, kBagY = 150;
constexpr int kLockX = kBagX + 10 + 30, kLockY = kBagY + 238 + 10;
constexpr int kSlotX = kBagX + 47, kSlotY = kBagY + 28;
const app_test::Rect kLockBody = {kSlotX + 32 - 13 + 1, kSlotY + 1 + 6, 10, 7};
const app_test::Colour kGold = {248, 200, 0, 12};
// The bag's panel below its slots.
const app_test::Rect kPanel = {kBagX + 200, kBagY + 262 - 6, 150, 4};
const app_test::Colour kPanelColour = {36, 30, 24, 14};

std::vector<Json::Value> LockEvents(const login_test::LoginServerProcess& server) {
    std::vector<Json::Value> out;
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == "lock_items") out.push_back(e);
    return out;
}

}  // namespace item_lock_window_xvfb_test

using namespace item_lock_window_xvfb_test;

class ItemLockWindowXvfb : public app_test::XvfbProgram {};

TEST_F(ItemLockWindowXvfb, TheLockButtonLocksAMarkedItemAndItsSlotShowsTheLock) {
    if (!Enter()) return;
    Press({"+Alt_L", "+b"});
    Press({"-b", "-Alt_L"});
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {{kPanel, kPanelColour},
                                                                             {kLockBody, kGold}};
    std::vector<double> shares;
    ShootUntil(groups, [](const std::vector<double>& s) { return s[0] > 0.9; }, &shares);
    ASSERT_EQ(shares.size(), groups.size()) << Err();
    ASSERT_GT(shares[0], 0.9) << "the bag's window\n" << Err();
    EXPECT_LT(shares[1], 0.2) << "no lock before";

    // Lock, the herbs, Lock: one request. The mode starts and the mark is set when the program
    // runs its next frame, so a click that comes in the same frame as the one before it meets
    // the old state (the herbs clicked outside the mode, Lock leaving a mode with nothing marked).
    // Each click is therefore followed by a picture the program takes itself: it comes after the
    // click's frame. A sequence that still sent nothing is repeated (a second request waits five
    // seconds, so the server sees one at a time).
    auto clickAndWaitForAFrame = [&](int x, int y) {
        Click(x, y);
        Shoot();
    };
    const bool locked = ts::WaitUntil(
        [&] {
            clickAndWaitForAFrame(kLockX, kLockY);
            clickAndWaitForAFrame(kSlotX + 16, kSlotY + 10);
            clickAndWaitForAFrame(kLockX, kLockY);
            return ts::WaitUntil([&] { return !LockEvents(server_).empty(); }, std::chrono::seconds(8));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(locked) << server_.Log() << Err();
    const Json::Value event = LockEvents(server_).front();
    ASSERT_EQ(event["items"].size(), 1u) << server_.Log();
    EXPECT_EQ(event["items"][0][0].asInt(), 21);
    EXPECT_EQ(event["items"][0][1].asInt(), 1) << "locked";
    for (const Json::Value& e : server_.Events()) EXPECT_NE(e["event"].asString(), "violation") << server_.Log();

    ShootUntil(groups, [](const std::vector<double>& s) { return s[1] > 0.8; }, &shares);
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_GT(shares[1], 0.8) << "the lock picture on the herbs' slot\n" << Err();
}
