// The demo's bank and item mall on a private Xvfb: the local server opens the bank (its "bank"
// command: the storage message with two herbs and money); Alt+B opens the bag, the herbs dragged
// from the bag onto an empty bank slot go in (out-id 56, the server's item change shows them in
// the bank and takes them from the bag), and Withdraw with OK takes the bank's money (out-id 57,
// the money shows in the bag's window). Alt+I opens the item mall, which asks the server for its goods,
// bag and points and shows the points.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace bank_mall_xvfb_test {

namespace ts = testing_support;

// The server's bank lines of a step, in order.
std::vector<Json::Value> BankSteps(const login_test::LoginServerProcess& server, const std::string& step) {
    std::vector<Json::Value> out;
    for (const Json::Value& e : server.Events())
        if (e["event"].asString() == "bank" && e["step"].asString() == step) out.push_back(e);
    return out;
}

}  // namespace bank_mall_xvfb_test

using namespace bank_mall_xvfb_test;

class BankMallXvfb : public app_test::XvfbProgram {};

TEST_F(BankMallXvfb, TheBankTakesTheHerbsAndGivesItsMoneyAndTheMallShowsItsPoints) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;

    // The bank window at (20, 140): its panel below the buttons, and the inside of slot 2103 (bank
    // index 3, empty: the slot colour) at (104, 168) above its count.
    const app_test::Colour panel{36, 30, 24, 14}, slot{70, 60, 50, 14};
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> bank = {
        {{24, 412, 190, 14}, panel},
        {{108, 172, 24, 14}, slot},
    };
    std::vector<double> shares;
    std::ofstream(commands, std::ios::app) << "bank\n";
    std::string shot = ShootUntil(bank, [](const std::vector<double>& s) { return s[0] > 0.9 && s[1] > 0.9; }, &shares);
    ASSERT_EQ(shares.size(), bank.size()) << Err();
    ASSERT_GT(shares[0], 0.9) << "the bank window\n" << Err() << server_.Log();

    // The bag (Alt+B) at (460, 150): its herbs in slot 21 (control 3152 at (507, 178)). A click
    // picks them up, a click on the bank's slot 2103 drops them there, again until the server
    // has taken them (a click the busy program has not taken yet is simply repeated).
    Press({"+Alt_L", "+b"});
    Press({"-b", "-Alt_L"});
    const bool moved = ts::WaitUntil(
        [&] {
            Click(523, 194);
            Click(120, 184);
            return ts::WaitUntil([&] { return !BankSteps(server_, "in").empty(); }, std::chrono::seconds(3));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(moved) << server_.Log();
    const Json::Value in = BankSteps(server_, "in").front();
    EXPECT_EQ(in["source"].asInt(), 21);
    EXPECT_EQ(in["target"].asInt(), 3);
    // The bank's slot shows the herbs' picture now.
    shot = ShootUntil(bank, [](const std::vector<double>& s) { return s[1] < 0.6; }, &shares);
    ASSERT_EQ(shares.size(), bank.size());
    EXPECT_LT(shares[1], 0.6) << "the herbs in the bank's slot";

    // The bag's money (yellow text at (660, 370)) before and after: "0", then the bank's 1000.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> bagMoney = {
        {{660, 370, 176, 14}, {250, 210, 80, 60}},
    };
    ASSERT_FALSE(ShootUntil(bagMoney, [](const std::vector<double>&) { return true; }, &shares).empty());
    ASSERT_EQ(shares.size(), 1u);
    const double moneyBefore = shares[0];

    // Withdraw (at (170, 397)) opens the money window with all of the bank's money; OK at (374,
    // 337) takes it.
    const bool withdrawn = ts::WaitUntil(
        [&] {
            Click(170, 397);
            Click(374, 337);
            return ts::WaitUntil([&] { return !BankSteps(server_, "money").empty(); }, std::chrono::seconds(3));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(withdrawn) << server_.Log();
    const Json::Value money = BankSteps(server_, "money").front();
    EXPECT_EQ(money["to"].asString(), "bag");
    EXPECT_EQ(money["amount"].asInt(), 1000);
    EXPECT_EQ(money["bank"].asInt(), 0);
    ShootUntil(bagMoney, [&](const std::vector<double>& s) { return s[0] > 2 * moneyBefore + 0.01; }, &shares);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_GT(shares[0], 2 * moneyBefore + 0.01) << "the money in the bag";
    if (!shot.empty()) Keep(shot, "stage-bank-screenshot.png");

    // The item mall (Alt+I) at (850, 60): its panel right of the title and the points (yellow
    // text at (1146, 88)).
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> mall = {
        {{1070, 64, 160, 20}, panel},
        {{1146, 88, 100, 14}, {250, 210, 80, 60}},
    };
    Press({"+Alt_L", "+i"});
    shot = ShootUntil(mall, [](const std::vector<double>& s) { return s[0] > 0.9 && s[1] > 0.02; }, &shares);
    Press({"-i", "-Alt_L"});
    ASSERT_EQ(shares.size(), mall.size()) << Err();
    EXPECT_GT(shares[0], 0.9) << "the mall window\n" << Err() << server_.Log();
    EXPECT_GT(shares[1], 0.02) << "the points";
    if (!shot.empty()) Keep(shot, "stage-mall-screenshot.png");
    EXPECT_EQ(StopClient(), 0) << Err();
}
