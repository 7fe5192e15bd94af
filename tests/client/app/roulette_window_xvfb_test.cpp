// The demo's roulette on a private Xvfb: in the town no wheel shows; once the local server opens
// the merchant's roulette (its "roulette" command: message 390 with a free spin ready) the window
// script shows the wheel with its prize log beside it; a click on the start button spins, the
// local server answers the spin with the first seat's prize, and once the wheel has stopped the
// prize log lists it (the date of its row, light grey, where the empty list shows nothing); the
// pointer resting on the prize label and on the log's row shows their tooltips. The merchant's
// shop (the server's "shop" command: his purse, then message 52) opens over it with the first
// good chosen: its rows show the goods' prices lowered by the own character's rank and its totals
// the chosen herb (the program's debug lines of what the rows drew, against prices computed here
// in single precision from the item table and the world file's rank); Buy opens the confirmation
// and Confirm sends the purchase, which the server takes from the purse. The smith's window then
// lists the worn sword and Repair all mends it; the shop opened again buys the own herbs back (a
// click on their row chooses them all, Sell, Confirm).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/app/xvfb_program_fixture.h"

namespace ts = testing_support;

namespace {

// The demo shop's goods with their prices for the demo character ("item price" lines).
std::string DemoShopPrices() {
    std::string out;
    const std::string script = ts::SourceDir() + "/tests/client/app/demo_shop_prices.py";
    if (ts::RunPythonScript({"python3", script, ts::SourceDir()}, &out) != 0) return "";
    return out;
}

}  // namespace

class RouletteWindowXvfb : public app_test::XvfbProgram {};

TEST_F(RouletteWindowXvfb, TheMerchantsWheelSpinsAndItsLogListsThePrizeThenHisShopSellsAHerb) {
    ts::TempDir control;
    const std::string commands = control / "commands.txt";
    if (!Enter({"--commands", commands, "--rejoin-interval", "600"})) return;
    // The wheel lies at (140, 80) on its dark brown background (below its title), the log at
    // (480, 80); the log's first row writes its date in light grey from (512, 126).
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> groups = {
        {{150, 105, 40, 20}, {40, 24, 16, 14}},
        {{492, 105, 40, 4}, {40, 24, 16, 14}},
        {{510, 122, 120, 20}, {198, 195, 198, 40}},
    };
    std::vector<double> shares;
    const std::string town = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
    ASSERT_FALSE(town.empty()) << Err();
    ASSERT_EQ(shares.size(), groups.size());
    EXPECT_LT(shares[0] + shares[1], 1.0) << "no wheel before the roulette opens";

    std::ofstream(commands, std::ios::app) << "roulette\n";
    std::string shot;
    const bool opened = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[0] > 0.9 && shares[1] > 0.9;
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(opened) << (shares.size() == 3 ? std::to_string(shares[0]) + " " + std::to_string(shares[1]) : "-");
    EXPECT_LT(shares[2], 0.01) << "an empty log";
    if (!shot.empty()) Keep(shot, "stage-roulette-open-screenshot.png");

    // The start button (the free spin) at (240, 280) of the wheel's (100, 200, 130, 24). A loaded
    // program may miss a click: it is clicked again while no row shows (a click during a spin
    // does nothing; one after it spins again, which lists its prize as well).
    const bool listed = ts::WaitUntil(
        [&] {
            Press({"@305,292"});
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, groups, &shares); });
            return !shot.empty() && shares.size() == groups.size() && shares[2] > 0.03;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(listed) << (shares.size() == 3 ? std::to_string(shares[2]) : "-");
    if (!shot.empty()) Keep(shot, "stage-roulette-screenshot.png");

    // Tooltips (dark blue behind their light text) follow the pointer: the prize list of the
    // "Prizes" label at (160, 280) reaches down over the town, a log row's over the log.
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> tips = {
        {{215, 395, 60, 20}, {20, 40, 70, 12}},
        {{625, 190, 40, 20}, {20, 40, 70, 12}},
    };
    for (size_t i = 0; i < tips.size(); ++i) {
        Press({i == 0 ? "~190,292" : "~600,135"});
        const bool shown = ts::WaitUntil(
            [&] {
                shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, {tips[i]}, &shares); });
                return !shot.empty() && shares.size() == 1 && shares[0] > 0.5;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(shown) << i << ": " << (shares.size() == 1 ? std::to_string(shares[0]) : "-");
        if (!shot.empty()) Keep(shot, "stage-roulette-tooltip" + std::to_string(i) + "-screenshot.png");
    }

    // The shop window (window_shop.xml) at (120, 100): its dark blue background left of its
    // buttons; the confirmation (40, 20 inside it) on its dark red background left of Confirm.
    const app_test::Rect shopAt = app_test::DemoWindowRange("window_shop.xml", 13401);
    const app_test::Rect confirmAt = app_test::DemoWindowRange("window_shop.xml", 13451);
    const app_test::Rect buyAt = app_test::DemoWindowRange("window_shop.xml", 13405);
    const app_test::Rect confirmButtonAt = app_test::DemoWindowRange("window_shop.xml", 13456);
    ASSERT_GT(shopAt.w * confirmAt.w * buyAt.w * confirmButtonAt.w, 0);
    const int confirmX = shopAt.x + confirmAt.x, confirmY = shopAt.y + confirmAt.y;
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> shopGroups = {
        {{shopAt.x + 10, shopAt.y + buyAt.y + 2, 100, 14}, {16, 40, 56, 14}},
        {{confirmX + 10, confirmY + confirmButtonAt.y + 2, 100, 14}, {60, 34, 28, 14}},
    };
    auto bought = [&] {
        for (const Json::Value& e : server_.Events())
            if (e["event"].asString() == "shop" && e["step"].asString() == "bought") return e["goods"].toStyledString();
        return std::string();
    };
    std::ofstream(commands, std::ios::app) << "shop\n";
    const bool shopOpen = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, shopGroups, &shares); });
            return !shot.empty() && shares.size() == shopGroups.size() && shares[0] > 0.9;
        },
        std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "stage-shop-open-screenshot.png");
    ASSERT_TRUE(shopOpen) << (shares.size() == 2 ? std::to_string(shares[0]) : "-") << server_.Log();
    // The goods list (13411) drew each good with its lowered price, the first chosen once; its
    // totals are the herb's price and weight.
    const std::string prices = DemoShopPrices();
    std::vector<std::pair<int, int>> goodsPrices;
    {
        std::istringstream in(prices);
        for (int item = 0, price = 0; in >> item >> price;) goodsPrices.emplace_back(item, price);
    }
    ASSERT_EQ(goodsPrices.size(), 6u) << "six goods, one of them a learn scroll: " << prices;
    EXPECT_EQ(goodsPrices[1], std::make_pair(2001, 43)) << "the sword's 50 lowered by 15 percent, rounded up";
    // The list shows its first three rows (rows="3") without scrolling; those are drawn.
    for (size_t i = 0; i < std::min<size_t>(goodsPrices.size(), 3); ++i) {
        const std::string row = "stage sale list 13411 row " + std::to_string(i) + " item " +
                                std::to_string(goodsPrices[i].first) + " price " + std::to_string(goodsPrices[i].second) +
                                " quantity " + (i == 0 ? "1" : "0") + "\n";
        EXPECT_TRUE(WaitForLine(row)) << row << Err();
    }
    const std::string totals = "stage sale totals 13411 price " + std::to_string(goodsPrices[0].second) + " weight 1\n";
    EXPECT_TRUE(WaitForLine(totals)) << totals << Err();
    const std::string buy = std::to_string(shopAt.x + buyAt.x + buyAt.w / 2) + "," + std::to_string(shopAt.y + buyAt.y + buyAt.h / 2);
    const std::string confirm = std::to_string(confirmX + confirmButtonAt.x + confirmButtonAt.w / 2) + "," +
                                std::to_string(confirmY + confirmButtonAt.y + confirmButtonAt.h / 2);
    // A button takes a click once the pointer is over it; a missed click is made again.
    const bool confirmShown = ts::WaitUntil(
        [&] {
            Press({"~" + buy});
            Press({"@" + buy});
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, shopGroups, &shares); });
            return !shot.empty() && shares.size() == shopGroups.size() && shares[1] > 0.9;
        },
        std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "stage-shop-confirm-screenshot.png");
    ASSERT_TRUE(confirmShown) << (shares.size() == 2 ? std::to_string(shares[1]) : "-") << Err();
    const bool sent = ts::WaitUntil(
        [&] {
            Press({"~" + confirm});
            Press({"@" + confirm});
            return ts::WaitUntil([&] { return !bought().empty(); }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(sent) << server_.Log();
    Json::Value goods;
    for (const Json::Value& e : server_.Events())
        if (e["event"].asString() == "shop" && e["step"].asString() == "bought") goods = e;
    EXPECT_EQ(goods["goods"][0][0].asInt(), 3001) << bought();
    EXPECT_EQ(goods["goods"][0][1].asInt(), 1) << bought();
    EXPECT_EQ(goods["goods"].size(), 1u) << bought();
    EXPECT_EQ(goods["total"].asInt(), goodsPrices[0].second) << bought();
    EXPECT_EQ(goods["money"].asInt(), 5000 - goodsPrices[0].second) << "the herb's price taken from the purse";
    for (const Json::Value& e : server_.Events())
        EXPECT_FALSE(e["event"].asString() == "violation" || e["event"].asString() == "bad") << e.toStyledString();
    // The shop closes with the purchase.
    const bool closed = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, shopGroups, &shares); });
            return !shot.empty() && shares.size() == shopGroups.size() && shares[0] < 0.5 && shares[1] < 0.5;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(closed);

    // The smith's window (the server's "repair" command: message 79; its bottom edge below the
    // roulette's tooltip) lists the worn sword of the bag; Repair all mends it for 2 (99 of its
    // 100 points at price 50).
    auto serverStep = [&](const char* event, const char* step) {
        Json::Value found;
        for (const Json::Value& e : server_.Events())
            if (e["event"].asString() == event && e["step"].asString() == step) found = e;
        return found;
    };
    const app_test::Rect repairAt = app_test::DemoWindowRange("window_shop.xml", 2900);
    const app_test::Rect repairAllAt = app_test::DemoWindowRange("window_shop.xml", 2906);
    ASSERT_GT(repairAt.w * repairAllAt.w, 0);
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> repairGroups = {
        {{repairAt.x + 10, repairAt.y + repairAt.h - 5, repairAt.w - 20, 4}, {16, 40, 56, 14}},
    };
    std::ofstream(commands, std::ios::app) << "repair\n";
    const bool repairOpen = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, repairGroups, &shares); });
            return !shot.empty() && shares.size() == 1 && shares[0] > 0.9;
        },
        std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "stage-repair-open-screenshot.png");
    ASSERT_TRUE(repairOpen) << server_.Log();
    const std::string repairAll = std::to_string(repairAt.x + repairAllAt.x + repairAllAt.w / 2) + "," +
                                  std::to_string(repairAt.y + repairAllAt.y + repairAllAt.h / 2);
    const bool repaired = ts::WaitUntil(
        [&] {
            Press({"~" + repairAll});
            Press({"@" + repairAll});
            return ts::WaitUntil([&] { return !serverStep("repair", "repaired").isNull(); }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(repaired) << server_.Log();
    EXPECT_EQ(serverStep("repair", "repaired")["cost"].asInt(), 2);
    const int afterRepair = 5000 - goodsPrices[0].second - 2;
    EXPECT_EQ(serverStep("repair", "repaired")["money"].asInt(), afterRepair);

    // The shop again: a click on the own herbs (the sell list's second row, after the sword)
    // chooses them all, Sell opens the sale's confirmation and Confirm sells them for 2 each.
    const app_test::Rect sellListAt = app_test::DemoWindowRange("window_shop.xml", 13431);
    const app_test::Rect sellAt = app_test::DemoWindowRange("window_shop.xml", 13407);
    const app_test::Rect saleAt = app_test::DemoWindowRange("window_shop.xml", 13461);
    const app_test::Rect saleConfirmAt = app_test::DemoWindowRange("window_shop.xml", 13466);
    ASSERT_GT(sellListAt.w * sellAt.w * saleAt.w * saleConfirmAt.w, 0);
    const std::vector<std::pair<app_test::Rect, app_test::Colour>> saleGroups = {
        {{shopAt.x + 10, shopAt.y + buyAt.y + 2, 100, 14}, {16, 40, 56, 14}},
        {{shopAt.x + saleAt.x + 10, shopAt.y + saleAt.y + saleConfirmAt.y + 2, 100, 14}, {60, 34, 28, 14}},
    };
    std::ofstream(commands, std::ios::app) << "shop\n";
    const bool shopAgain = ts::WaitUntil(
        [&] {
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, saleGroups, &shares); });
            return !shot.empty() && shares.size() == saleGroups.size() && shares[0] > 0.9;
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(shopAgain) << server_.Log();
    const std::string herbs = std::to_string(shopAt.x + sellListAt.x + 100) + "," +
                              std::to_string(shopAt.y + sellListAt.y + sellListAt.h * 3 / 4);
    const std::string sell = std::to_string(shopAt.x + sellAt.x + sellAt.w / 2) + "," +
                             std::to_string(shopAt.y + sellAt.y + sellAt.h / 2);
    const bool saleShown = ts::WaitUntil(
        [&] {
            Press({"~" + herbs});
            Press({"@" + herbs});
            Press({"~" + sell});
            Press({"@" + sell});
            shot = Shoot([&](const std::string& path) { return app_test::ReadTintShares(path, saleGroups, &shares); });
            return !shot.empty() && shares.size() == saleGroups.size() && shares[1] > 0.9;
        },
        std::chrono::seconds(90));
    if (!shot.empty()) Keep(shot, "stage-shop-sale-screenshot.png");
    ASSERT_TRUE(saleShown) << Err();
    const std::string saleConfirm = std::to_string(shopAt.x + saleAt.x + saleConfirmAt.x + saleConfirmAt.w / 2) + "," +
                                    std::to_string(shopAt.y + saleAt.y + saleConfirmAt.y + saleConfirmAt.h / 2);
    const bool sold = ts::WaitUntil(
        [&] {
            Press({"~" + saleConfirm});
            Press({"@" + saleConfirm});
            return ts::WaitUntil([&] { return !serverStep("shop", "sold").isNull(); }, std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    ASSERT_TRUE(sold) << server_.Log();
    const Json::Value sale = serverStep("shop", "sold");
    EXPECT_EQ(sale["items"].size(), 1u) << sale.toStyledString();
    EXPECT_EQ(sale["items"][0][0].asUInt64(), 4294967298u) << sale.toStyledString();
    const int herbsSold = sale["items"][0][1].asInt();
    EXPECT_GE(herbsSold, 1) << sale.toStyledString();
    EXPECT_EQ(sale["money"].asInt(), afterRepair + 2 * herbsSold) << "2 for each herb";
    for (const Json::Value& e : server_.Events())
        EXPECT_FALSE(e["event"].asString() == "violation" || e["event"].asString() == "bad") << e.toStyledString();
    EXPECT_EQ(StopClient(), 0) << Err();
}
