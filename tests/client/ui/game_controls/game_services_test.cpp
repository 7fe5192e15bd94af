// The game services: neutral answers while nothing is registered, a registered fake sees the
// questions, an owner that goes clears its registration (and only its own), and no file of the
// toolkit or the data tables includes a header of a higher client library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_host.h"
#include "tests/client/ui/game_controls/fake_game_services.h"

namespace {

using namespace game_controls_test;

// Calls each wrapper with no service behind it. The wrappers must give a defined result and also
// write their output arguments, because callers may read these without looking at the return
// value.
TEST(GameServices, NothingRegisteredGivesTheNeutralAnswers) {
    // A service left registered by an earlier test would answer in place of the neutral values, so
    // the test stops here in that case.
    ASSERT_EQ(GetUiService<UiBagServices>(), nullptr);
    ASSERT_EQ(GetUiService<UiProgressionServices>(), nullptr);
    EXPECT_EQ(UiCountBagItem(5), 0);
    EXPECT_EQ(UiModuleRewardState(2, 3), 0);
    UiBattlePass pass;
    // Filled with a wrong value on purpose: reading 0 afterwards shows that the call cleared the
    // structure. The same goes for value and claimed below.
    pass.level = 7;
    EXPECT_FALSE(UiBattlePassState(&pass));
    EXPECT_EQ(pass.level, 0);
    EXPECT_EQ(UiBattlePassTaskValue(1, 1), 0);
    uint64_t value = 9;
    uint8_t claimed = 1;
    EXPECT_FALSE(UiRewardProgress(1, 2, &value, &claimed));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(claimed, 0);
    EXPECT_FALSE(UiStageEntered());
    UiFriend f;
    EXPECT_FALSE(UiFindFriend(3, &f));
    EXPECT_EQ(f.status, 10);
    EXPECT_STREQ(UiOfferRemainingText(4), "");
    EXPECT_FALSE(UiShadowSwitch());
}

// The fakes register themselves when constructed, and only the host is set by hand. Each answer is
// checked first, then the recorded calls show which questions arrived and with which arguments.
TEST(GameServices, RegisteredFakesSeeTheQuestions) {
    FakeBagServices bag;
    FakeProgressionServices progression;
    FakeStageServices stage;
    FakeSocialServices social;
    FakeHost host;
    SetUiHost(&host);
    bag.bagCount = 4;
    progression.state = -1;
    progression.pass.level = 12;
    progression.progress = 30;
    EXPECT_EQ(UiCountBagItem(5), 4);
    EXPECT_EQ(UiModuleRewardState(2, 3), -1);
    // The fake would answer -1, so the 0 comes from the wrapper. The call is also absent from the
    // recorded list below.
    EXPECT_EQ(UiModuleRewardState(2, 11), 0) << "ids outside 1..10 are not asked";
    UiBattlePass pass;
    EXPECT_TRUE(UiBattlePassState(&pass));
    EXPECT_EQ(pass.level, 12);
    EXPECT_EQ(UiBattlePassTaskValue(4, 8), 9);
    EXPECT_EQ(UiBattlePassTaskValue(5, 8), 0) << "other kinds give 0";
    uint64_t value = 0;
    uint8_t claimed = 0;
    EXPECT_TRUE(UiRewardProgress(1, 2, &value, &claimed));
    EXPECT_EQ(value, 30u);
    EXPECT_TRUE(UiStageEntered());
    UiFriend f;
    EXPECT_TRUE(UiFindFriend(3, &f));
    EXPECT_STREQ(f.name, "Ann");
    EXPECT_STREQ(UiOfferRemainingText(4), "1:00");
    host.shadow = true;
    EXPECT_TRUE(UiShadowSwitch());
    // The host is a local object and does not clear itself here, so it is taken out before it goes
    // out of scope.
    SetUiHost(nullptr);
    EXPECT_EQ(bag.calls, std::vector<std::string>{"CountBagItem(5)"});
    // The whole list is compared, so order counts and an extra call fails. The refused questions
    // (2,11) and (5,8) must not appear.
    EXPECT_EQ(progression.calls,
              (std::vector<std::string>{"ModuleRewardState(2,3)", "BattlePass()", "BattlePassTaskValue(4,8)",
                                        "RewardProgress(1,2)", "OfferRemainingText(4)"}));
    EXPECT_EQ(stage.calls, std::vector<std::string>{"IsEntered()"});
    EXPECT_EQ(social.calls, std::vector<std::string>{"FindFriend(3)"});
}

TEST(GameServices, AnOwnerThatGoesLeavesNothingDangling) {
    {
        auto first = std::make_unique<FakeProgressionServices>();
        EXPECT_EQ(GetUiService<UiProgressionServices>(), first.get());
        {
            // A second owner replaces the first and, when it goes, leaves nothing registered.
            FakeProgressionServices second;
            EXPECT_EQ(GetUiService<UiProgressionServices>(), &second);
        }
        // Registrations replace each other and are not stacked: the first owner is still alive
        // here, but it does not come back.
        EXPECT_EQ(GetUiService<UiProgressionServices>(), nullptr);
        auto third = std::make_unique<FakeProgressionServices>();
        first.reset();  // not registered any more: leaves the third in place
        EXPECT_EQ(GetUiService<UiProgressionServices>(), third.get());
        third.reset();
    }
    EXPECT_EQ(GetUiService<UiProgressionServices>(), nullptr);
    EXPECT_EQ(UiModuleRewardState(2, 3), 0);  // a dangling service would be called here
}

TEST(GameServices, TheToolkitAndTheTablesIncludeNoHigherLibrary) {
    const std::filesystem::path root = VEYRUN_SOURCE_DIR;
    // Matches quoted includes only, with optional spaces around the word include, and only when
    // the path starts with one of the listed folders.
    const std::regex upward(R"(#\s*include\s*"client/(world|app|stage|ui_logic|progression|social)/)");
    int files = 0;
    for (const char* folder : {"client/ui", "client/data"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            int n = 0;
            while (std::getline(in, line)) {
                ++n;
                // Not an assertion that stops, so one run lists every offending line.
                EXPECT_FALSE(std::regex_search(line, upward)) << entry.path() << ":" << n << ": " << line;
            }
        }
    }
    // Without this lower bound, a walk that found hardly any sources would pass with nothing
    // checked.
    EXPECT_GT(files, 50);
}

}  // namespace
