// The demo's item and progress scenarios end to end against the local game server
// (tools/loginserver) over the real connection. Progress: a moment after the stage proc has
// entered the demo town the level, HP, bag and bank changes reach the own character, the
// containers and the recording window side (the level's feature unlock, the token's chat line
// from the demo's item texts, the bank window). Items: the first quick slot's herb is used (the
// quick-slot key's operation, then the auto-play natives' use through the world link); the
// server spends one and its message 27 brings the new count.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"
#include "tests/support/test_support.h"

namespace progress_world_test {

const char* kDemoKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5001\nProcess = 0x80000202\n[OBJECT]\nSequence = 5002\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5003\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000202\n[OBJECT]\nSequence = 5102\nProcess = 0x80010202\n";

class ProgressWorld : public stage_test::WorldEntryTest {
protected:
    ProgressWorld() : WorldEntryTest(kDemoKinds, true) {}
};

std::string Slots(const CItems& items) {
    std::string out;
    for (int s = 0; s < items.Size(); ++s)
        if (const CItem* i = items.GetAt(s))
            out += (out.empty() ? "" : " ") + std::to_string(s) + ":" + std::to_string(i->header.itemId) + "x" +
                   std::to_string(i->header.count);
    return out;
}

std::vector<std::string> FirstArgs(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& call : stage_test::SeamCallsOf(name)) out.push_back(call.args.empty() ? "" : call.args[0]);
    return out;
}

}  // namespace progress_world_test

using namespace progress_world_test;

TEST_F(ProgressWorld, TheServersProgressReachesTheCharacterTheBagTheBankAndTheWindows) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--progress-after", "0.5"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    // The bank's window is the scenario's last step.
    ASSERT_TRUE(TickUntil([&] { return !stage_test::SeamCallsOf("UpdateBankWnd").empty(); }))
        << "waiting step " << proc->waitingStep;

    int level = -1;
    for (const std::string& line : server.Log()) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("\"event\": \"progress\", \"level\": (\\d+)"))) level = std::stoi(m[1]);
    }
    ASSERT_GT(level, 1) << "the server's log names the new level";

    const auto* own = dynamic_cast<const CCharObject*>(proc->OwnCharacter());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->level, level);
    EXPECT_EQ(own->hp, 100 + 20 * level);
    EXPECT_EQ(own->attrCode1, 100 + 20 * level) << "the maximum HP";
    EXPECT_EQ(FirstArgs("UnlockFeaturesByLevel"), std::vector<std::string>{std::to_string(level)});

    // The herb came into slot 44 and went again; the three tokens stay in slot 45 with their
    // line; the bank holds the two herbs of five.
    const std::string bag = Slots(proc->ownItems);
    EXPECT_EQ(bag.find("44:"), std::string::npos) << bag;
    EXPECT_NE(bag.find("45:7001x3"), std::string::npos) << bag;
    EXPECT_EQ(Slots(proc->bankItems), "0:3001x5 1:3001x5");
    EXPECT_EQ(FirstArgs("AddSystemMessage"),
              (std::vector<std::string>{"Welcome to Morningwind, Aster.", "You receive 3 festival tokens."}))
        << "the entry's system message, then the token's line";
    EXPECT_FALSE(stage_test::SeamCallsOf("UpdateItemUI").empty()) << "the bag window is refreshed";
    EXPECT_EQ(server.Violations(), "");
}

TEST_F(ProgressWorld, AQuickSlotItemIsUsedAndTheServersAnswerCountsItDown) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    constexpr int kHerbSlot = 21;
    auto herbs = [&] {
        const CItem* herb = proc->ownItems.GetAt(kHerbSlot);
        return herb && herb->header.itemId == 3001 ? herb->header.count : 0;
    };
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && herbs() == 5; })) << "the demo bag holds five herbs";
    ASSERT_EQ(proc->Character().QuickCommands()[0][0].kind, 2) << "the first quick slot holds the herb by its item id";

    proc->UseQuickCommand(0, 0, true);
    ASSERT_TRUE(TickUntil([&] { return herbs() == 4; })) << herbs();
    GetStageLink()->SendUseItem(kHerbSlot, 0);
    ASSERT_TRUE(TickUntil([&] { return herbs() == 3; })) << herbs();

    std::vector<std::string> uses;
    for (const std::string& line : server.Log())
        if (line.find("\"event\": \"use_item\"") != std::string::npos) {
            std::smatch m;
            if (std::regex_search(line, m, std::regex("\"count\": (\\d+)"))) uses.push_back(m[1]);
        }
    EXPECT_EQ(uses, (std::vector<std::string>{"4", "3"})) << "each use reached the server once";
    EXPECT_EQ(server.Violations(), "");
}
