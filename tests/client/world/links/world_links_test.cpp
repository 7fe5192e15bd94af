// The world's upward links: neutral answers without an owner, calls seen by a registered owner,
// no dangling registration after the owner goes, and no upward include anywhere in the world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "client/world/links/world_links.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/support/test_support.h"

namespace {

TEST(WorldLinks, WithoutOwnersCallsAnswerNeutrallyAndDoNothing) {
    EXPECT_EQ(GetShellLink(), nullptr);
    EXPECT_EQ(GetStageLink(), nullptr);
    EXPECT_EQ(GetProgressionLink(), nullptr);
    EXPECT_EQ(GetSocialLink(), nullptr);
    const uint8_t body[] = {1, 2};
    EXPECT_FALSE(WorldSendRequest(39, body));
    EXPECT_FALSE(WorldSetPendingProcKind(3));
}

TEST(WorldLinks, RegisteredOwnersSeeTheCallsAndLeaveNoDanglingLink) {
    {
        auto stage = std::make_unique<world_test::RecordingStage>();
        world_test::RecordingShell shell;
        world_test::RecordingProgression progression;
        world_test::RecordingSocial social;
        EXPECT_EQ(GetProgressionLink(), &progression);
        EXPECT_EQ(GetSocialLink(), &social);
        const uint8_t body[] = {7, 8, 9};
        EXPECT_TRUE(WorldSendRequest(299, body));
        EXPECT_TRUE(WorldSetPendingProcKind(2));
        ASSERT_EQ(stage->requests.size(), 1u);
        EXPECT_EQ(stage->requests[0].id, 299);
        EXPECT_EQ(stage->requests[0].body, (std::vector<uint8_t>{7, 8, 9}));
        EXPECT_EQ(shell.pendingKinds, std::vector<int>{2});
        stage.reset();  // a call after the owner's destruction reaches nothing (ASan would see it)
        EXPECT_FALSE(WorldSendRequest(4, {}));
    }
    EXPECT_EQ(GetShellLink(), nullptr);
    EXPECT_EQ(GetStageLink(), nullptr);
    EXPECT_EQ(GetProgressionLink(), nullptr);
    EXPECT_EQ(GetSocialLink(), nullptr);
}

// The layering rule: the world includes nothing of the libraries above it.
TEST(WorldLinks, NoWorldFileIncludesAHigherClientLibrary) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing_support::SourceDir()) / "client" / "world";
    ASSERT_TRUE(fs::is_directory(root));
    const std::regex upward(R"(#\s*include\s*["<]client/(app|stage|ui_logic|progression|social)/)");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            EXPECT_FALSE(std::regex_search(line, upward)) << entry.path() << ":" << n << ": " << line;
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
