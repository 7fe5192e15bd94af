// The client's seam lists: an operation stands in one list only, and each list's recording
// double records its calls with their arguments and answers the row's neutral value unless the
// test set another.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/seam_doubles.h"

using seam_test::SeamAnswers;
using seam_test::SeamCall;
using seam_test::SeamCalls;

namespace {

// Every row of every seam list: the operation's name and the lists that hold it. Only the names
// are read (the rows' types are not compiled here).
std::map<std::string, std::vector<std::string>> RowsByName() {
    // Keyed by operation name, with one entry per row, so a name that occurs twice keeps both of
    // its lists.
    std::map<std::string, std::vector<std::string>> rows;
// Expands to a lambda that files a name under the given list. The list macros below call it at
// once with the row's name as a string, so each row of an included list becomes one statement of
// this function.
#define ROW_OF(list) [&](const char* name) { rows[name].push_back(list); }
// A list file may use several of these macros, so all of them are defined before the include and
// undefined after it. The return type, parameters, arguments and neutral value are dropped in the
// expansion, so the types they mention need no declaration here.
#define SHELL_LINK_OP(R, name, params, args, neutral) ROW_OF("ShellLink")(#name);
#define STAGE_LINK_OP(R, name, params, args, neutral) ROW_OF("StageLink")(#name);
#define ROBOT_STORE_OP(R, name, params, args, neutral) ROW_OF("RobotStore")(#name);
#define PROGRESSION_LINK_OP(R, name, params, args, neutral) ROW_OF("ProgressionLink")(#name);
#define SOCIAL_LINK_OP(R, name, params, args, neutral) ROW_OF("SocialLink")(#name);
#include "client/world/links/world_link_ops.def"
#undef SHELL_LINK_OP
#undef STAGE_LINK_OP
#undef ROBOT_STORE_OP
#undef PROGRESSION_LINK_OP
#undef SOCIAL_LINK_OP
#define UI_GAME_OP(R, name, params, args, neutral) ROW_OF("UiGameServices")(#name);
#define UI_BAG_OP(R, name, params, args, neutral) ROW_OF("UiBagServices")(#name);
#define UI_STAGE_OP(R, name, params, args, neutral) ROW_OF("UiStageServices")(#name);
#define UI_PROGRESSION_OP(R, name, params, args, neutral) ROW_OF("UiProgressionServices")(#name);
#define UI_SOCIAL_OP(R, name, params, args, neutral) ROW_OF("UiSocialServices")(#name);
#define UI_WINDOW_LOGIC_OP(R, name, params, args, neutral) ROW_OF("UiWindowLogicServices")(#name);
// A row named ScreenWidth, for example, turns into a call that appends "UiHost" to
// rows["ScreenWidth"].
#define UI_HOST_OP(R, name, params, args, neutral) ROW_OF("UiHost")(#name);
#define UI_OWN_CHARACTER_OP(R, name, params, args, neutral) ROW_OF("UiOwnCharacterServices")(#name);
#define UI_RECORD_OP(R, name, params, args, neutral) ROW_OF("UiRecordServices")(#name);
#define UI_EVENT_OP(R, name, params, args, neutral) ROW_OF("UiEventServices")(#name);
#define UI_EXCHANGE_OP(R, name, params, args, neutral) ROW_OF("UiExchangeServices")(#name);
#define UI_VOTE_DRAW_OP(R, name, params, args, neutral) ROW_OF("UiVoteDrawServices")(#name);
#include "client/ui/wnd/game_service_ops.def"
#undef UI_GAME_OP
#undef UI_BAG_OP
#undef UI_STAGE_OP
#undef UI_PROGRESSION_OP
#undef UI_SOCIAL_OP
#undef UI_WINDOW_LOGIC_OP
#undef UI_HOST_OP
#undef UI_OWN_CHARACTER_OP
#undef UI_RECORD_OP
#undef UI_EVENT_OP
#undef UI_EXCHANGE_OP
#undef UI_VOTE_DRAW_OP
#define SHELL_STAGE_OP(R, name, params, args, neutral) ROW_OF("ShellStageLinks")(#name);
#define SHELL_PROGRESSION_OP(R, name, params, args, neutral) ROW_OF("ShellProgressionLinks")(#name);
#define SHELL_SOCIAL_OP(R, name, params, args, neutral) ROW_OF("ShellSocialLinks")(#name);
#include "client/app/shell_link_ops.def"
#undef SHELL_STAGE_OP
#undef SHELL_PROGRESSION_OP
#undef SHELL_SOCIAL_OP
// The last parameter has another name here, but like the neutral values it is ignored.
#define STAGE_UI_OP(R, name, params, args, absent) ROW_OF("IStageUi")(#name);
#include "client/stage/stage_ui_ops.def"
#undef STAGE_UI_OP
#define PROGRESSION_OP(R, name, params, args, neutral) ROW_OF("IProgressionRecords")(#name);
#define SOCIAL_OP(R, name, params, args, neutral) ROW_OF("ISocialRecords")(#name);
#include "client/stage/stage_feature_ops.def"
#undef PROGRESSION_OP
#undef SOCIAL_OP
#define PROGRESSION_DATA_OP(R, name, params, args, neutral) ROW_OF("ProgressionDataLoader")(#name);
#define SOCIAL_DATA_OP(R, name, params, args, neutral) ROW_OF("SocialDataLoader")(#name);
#include "client/data/loader/data_loader_ops.def"
#undef PROGRESSION_DATA_OP
#undef SOCIAL_DATA_OP
#undef ROW_OF
    // A new list, or a new macro in an existing list file, must be added above to take part in the
    // duplicate check.
    return rows;
}

}  // namespace

// An operation that two libraries need stands in the list of the lower one, which both reach.
TEST(SeamLists, NoOperationStandsInTwoLists) {
    std::set<std::string> inTwo;
    size_t rows = 0;
    for (const auto& [name, lists] : RowsByName()) {
        rows += lists.size();
        // The vector holds an entry per row, so a name repeated within a single list is reported
        // as well.
        if (lists.size() > 1) inTwo.insert(name);
    }
    // If the lists expanded to nothing, the duplicate check would pass on an empty map; the
    // minimum count prevents that.
    EXPECT_GT(rows, 200u) << "every list was read";
    // Comparing against an empty set, not just testing for emptiness, makes a failure print the
    // offending names.
    EXPECT_EQ(inTwo, std::set<std::string>{});
    const auto rowsOf = RowsByName();
    // These lines fix which list owns some operations. A missing name makes at() throw, which
    // fails the test, and a move to another list changes the vector.
    EXPECT_EQ(rowsOf.at("AddSystemMessage"), std::vector<std::string>{"UiWindowLogicServices"});
    EXPECT_EQ(rowsOf.at("DestroyWndByName"), std::vector<std::string>{"UiWindowLogicServices"});
    EXPECT_EQ(rowsOf.at("BindItemTooltip"), std::vector<std::string>{"UiWindowLogicServices"});
    EXPECT_EQ(rowsOf.at("ScreenWidth"), std::vector<std::string>{"UiHost"});
    EXPECT_EQ(rowsOf.at("RobotSetBool"), std::vector<std::string>{"RobotStore"});
}

// All the doubles write to one shared log, so the test can check the order of calls across
// different interfaces as well as their arguments.
TEST(SeamLists, RecordingDoublesRecordTheCallAndAnswerTheNeutralValue) {
    // The log and the prepared answers outlive a test, so both are emptied before use and again at
    // the end.
    SeamCalls().clear();
    SeamAnswers().clear();
    seam_test::RecordingStageLink stage;
    seam_test::RecordingProgressionLink progression;
    seam_test::RecordingRobotStore store;
    seam_test::RecordingUiOwnCharacterServices own;
    seam_test::RecordingUiHost host;
    seam_test::RecordingUiSocialServices social;
    seam_test::RecordingShellSocialLinks words;
    stage.SendChat("hello");
    // This one call leaves two entries in the log: its own with the index, then WatchedServerId
    // without arguments.
    EXPECT_EQ(stage.WatchedServerIdAt(0), 0u);
    EXPECT_TRUE(progression.QuestSideAllowed(12)) << "the row's neutral answer";
    EXPECT_STREQ(store.RobotString(3), "");
    EXPECT_TRUE(own.CanUseMagic(40)) << "the row's neutral answer";
    EXPECT_EQ(host.CommandKeyDevice(), -1);
    // Answers are keyed by operation name and must be set before the call; setting one adds
    // nothing to the log.
    SeamAnswers()["ScreenWidth"] = 1280;
    EXPECT_EQ(host.ScreenWidth(), 1280) << "the answer the test set";
    // The operation needs writable text, so a local array is passed instead of a literal. The log
    // shows it as "ptr", which keeps the expected entry independent of the address.
    char text[] = "text";
    EXPECT_FALSE(words.FilterBannedWords(text, true, false));
    social.Translate(WndHandle{7}, WndHandle{9});
    // Arguments are recorded as text: numbers in decimal, flags as true or false, and window
    // handles by their number.
    const std::vector<SeamCall> expected = {
        {"SendChat", {"hello"}},
        {"WatchedServerIdAt", {"0"}},
        {"WatchedServerId", {}},
        {"QuestSideAllowed", {"12"}},
        {"RobotString", {"3"}},
        {"CanUseMagic", {"40"}},
        {"CommandKeyDevice", {}},
        {"ScreenWidth", {}},
        {"FilterBannedWords", {"ptr", "true", "false"}},
        {"Translate", {"7", "9"}},
    };
    // The whole log is compared, so a missing, extra or misplaced call fails as surely as a wrong
    // argument.
    EXPECT_EQ(SeamCalls(), expected);
    SeamCalls().clear();
    SeamAnswers().clear();
}
