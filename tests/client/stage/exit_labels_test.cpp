// Exit labels of worldkit maps: random event and conversation chains against a Python model of
// the walk run at test time, and the edge cases (the hidden pair, the merge of near jump points,
// the eight-name limit, loops and long chains, old or foreign map files).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/stage/exit_labels.h"
#include "tests/support/test_support.h"

namespace exit_test {

// The tables the model uses (exit_labels_model.py).
ExitLabelTables ModelTables() {
    // These rules must stay equal to those in the Python model, because the tests compare the
    // output of both; a change here alone makes the comparisons fail.
    ExitLabelTables t;
    // Only the low 16 bits are looked up and replaced, the high half is kept: 0x00010007 becomes
    // 0x00010009. A value without a substitute comes back unchanged.
    t.substitute = [](int, int value) {
        int low = value & 0xFFFF;
        int to = low == 7 ? 9 : low == 12 ? 3 : -1;
        return to < 0 ? value : int((uint32_t(value) & 0xFFFF0000u) | uint32_t(to));
    };
    // Two kinds of missing name are imitated: null for multiples of 5 and an empty text for the
    // other multiples of 11, so 55 gives null. The static vector keeps the returned pointer valid
    // after the call. It has slots 0 to 1000 and the index is not checked here, so the walk must
    // filter other ids first.
    t.stageName = [](int stage) -> const char* {
        static std::vector<std::string> names(1001);
        if (stage % 5 == 0) return nullptr;
        if (stage % 11 == 0) return "";
        names[size_t(stage)] = "Stage" + std::to_string(stage);
        return names[size_t(stage)].c_str();
    };
    return t;
}

// Writes one line per name, not per jump point: a point with two names gives two lines that both
// show the count 2. The format has to match the model's text exactly, since the two are compared
// as strings.
std::string Describe(const std::vector<ExitLabel>& labels) {
    std::ostringstream out;
    for (const ExitLabel& l : labels)
        out << "label " << l.cellX << " " << l.cellY << " " << l.group << " " << l.nameCount << " " << l.name << "\n";
    return out.str();
}

std::string ModelScript() { return testing_support::SourceDir() + "/tests/client/stage/exit_labels_model.py"; }
std::string WorldkitScript() { return testing_support::SourceDir() + "/tools/worldkit/worldkit.py"; }

// A map of 64 x 40 cells with the given entries, events and conversations sections.
std::string MapDesc(const std::string& entries, const std::string& events, const std::string& conversations = "") {
    // With cells of 32 the map measures 2048 x 1280. Labels count rows from the other end than y:
    // x=320 y=320 is column 10 and row 10, and its label reads "10 29" because 39 - 10 = 29. So
    // y=1279, in row 39, gives label row 0.
    std::string desc = "[map]\nversion = 0x10006\ncell = 32\n\n[legend]\n. 1 0 0\n\n[grid]\n";
    for (int r = 0; r < 40; ++r) desc += std::string(64, '.') + "\n";
    desc += "\n[entries]\n" + entries + "\n[events]\n" + events;
    // Without conversations the whole section is left out, heading included.
    if (!conversations.empty()) desc += "\n[conversations]\n" + conversations;
    return desc;
}

// The map file lies inside the temporary directory, so a BuiltMap has to stay alive as long as its
// file is read.
struct BuiltMap {
    testing_support::TempDir dir;
    std::string file;
};

// Writes the description and runs worldkit; extra arguments go to "worldkit.py map".
void BuildMap(BuiltMap& map, const std::string& desc, const std::vector<std::string>& extra = {}) {
    // Beside the map the tool leaves a manifest named like the map plus ".json", from which
    // ModelLabels works. The result is returned through the reference parameter since ASSERT_EQ
    // compiles only in functions returning void.
    testing_support::WriteFile(map.dir / "map.desc", desc);
    map.file = map.dir / "map.mpc";
    std::vector<std::string> argv = {"python3", WorldkitScript(), "map", map.dir / "map.desc", "-o", map.file};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_EQ(testing_support::RunTool(argv), 0);
}

// The optional flag tells a file that could not be read from one that was read but has no labels;
// the list is empty in both cases.
std::vector<ExitLabel> Labels(const std::string& file, uint32_t mapId, bool* read = nullptr) {
    std::vector<ExitLabel> labels;
    bool ok = BuildExitLabelsFromFile(file.c_str(), mapId, ModelTables(), labels);
    if (read) *read = ok;
    return labels;
}

// The model's labels of a worldkit map (its manifest) for the map id.
std::string ModelLabels(const std::string& file, uint32_t mapId) {
    // The model writes its answer next to the manifest. Its first line names the map and is cut
    // off here, which leaves the form that Describe gives. Should there be no line break, find
    // gives npos, npos + 1 is 0 and the whole text is returned, so the comparison shows it.
    EXPECT_EQ(testing_support::RunTool({"python3", ModelScript(), "expect", file + ".json", std::to_string(mapId)}), 0);
    std::string text = testing_support::ReadFile(file + ".json.expected");
    return text.substr(text.find('\n') + 1);
}

}  // namespace exit_test

using namespace exit_test;

// The rule has a direction and needs both numbers: the reversed pair and the neighbours 118 and 48
// stay visible.
TEST(ExitLabels, HiddenPairIsOnlyFrom119To47) {
    EXPECT_TRUE(IsHiddenExitPair(119, 47));
    EXPECT_FALSE(IsHiddenExitPair(47, 119));
    EXPECT_FALSE(IsHiddenExitPair(119, 48));
    EXPECT_FALSE(IsHiddenExitPair(118, 47));
}

// For each seed the script writes a map and its expected labels into the same directory. The map
// id comes from the head of the expected text, because the labels depend on the map they are built
// for.
TEST(ExitLabels, RandomChainsEqualTheModel) {
    int withLabels = 0;
    for (int seed = 1; seed <= 12; ++seed) {
        testing_support::TempDir dir;
        ASSERT_EQ(testing_support::RunTool({"python3", ModelScript(), "random", std::to_string(seed), dir.path()}), 0);
        std::string expected = testing_support::ReadFile(dir / "expected.txt");
        std::istringstream head(expected);
        std::string word;
        uint32_t mapId = 0;
        head >> word >> mapId;
        bool read = false;
        std::vector<ExitLabel> labels = Labels(dir / "map.mpc", mapId, &read);
        EXPECT_TRUE(read) << seed;
        // The "map" line is put back in front, so the complete text of the model is compared and
        // the failing seed can be run again by hand.
        EXPECT_EQ("map " + std::to_string(mapId) + "\n" + Describe(labels), expected) << "seed " << seed;
        // Counts the seeds that gave labels. Without the lower bound after the loop, maps that all
        // came out empty on both sides would pass as equal.
        withLabels += !labels.empty();
    }
    EXPECT_GE(withLabels, 6);  // the generator gives most maps labels
}

// Each case is checked twice, against the text written here and against the model, so an error
// shared by the walk and the model still shows.
TEST(ExitLabels, EdgeCases) {
    struct Case {
        const char* name;
        std::string entries, events, conversations;
        uint32_t mapId;
        std::string want;
    };
    // In these maps action 3 and action 37 lead to a stage and action 25 starts a conversation.
    // Condition 12 gives the group: 0,4 means group 4, while 1,4 counts as group 0. In the merge
    // case the second point, at 640,640, disappears with its Stage3 as well, because its first
    // stage equals that of the near first point; the third, at x=1500, is far enough to keep its
    // own label in column 46.
    const Case cases[] = {
        {"119 hides 47", "object=1 x=320 y=320 event=1\n",
         "event id=1\n  trigger id=1 contact=3\n    act id=3 params=47\n    act id=3 params=2\n", "", 119,
         "label 10 29 0 1 Stage2\n"},
        {"47 elsewhere shows", "object=1 x=320 y=320 event=1\n",
         "event id=1\n  trigger id=1 contact=3\n    act id=3 params=47\n", "", 118, "label 10 29 0 1 Stage47\n"},
        {"near jump points of one group to the same first map merge",
         "object=1 x=320 y=320 event=1\nobject=2 x=640 y=640 event=2\nobject=3 x=1500 y=320 event=2\n",
         "event id=1\n  trigger id=1 contact=3\n    cond id=12 params=0,4\n    act id=3 params=2\n"
         "event id=2\n  trigger id=1 contact=3\n    cond id=12 params=0,4\n    act id=3 params=2\n"
         "    act id=3 params=3\n",
         "", 1, "label 10 29 4 1 Stage2\nlabel 46 29 4 2 Stage2\nlabel 46 29 4 2 Stage3\n"},
        {"another group does not merge", "object=1 x=320 y=320 event=1\nobject=2 x=352 y=320 event=2\n",
         "event id=1\n  trigger id=1 contact=3\n    cond id=12 params=0,4\n    act id=3 params=2\n"
         "event id=2\n  trigger id=1 contact=3\n    cond id=12 params=1,4\n    act id=3 params=2\n",
         "", 1, "label 10 29 4 1 Stage2\nlabel 11 29 0 1 Stage2\n"},
        {"ten stages keep the first eight", "object=1 x=0 y=1279 event=1\n",
         "event id=1\n  trigger id=1 contact=3\n    act id=3 params=1\n    act id=37 params=2\n"
         "    act id=3 params=3\n    act id=3 params=4\n    act id=3 params=6\n    act id=3 params=8\n"
         "    act id=3 params=9\n    act id=3 params=13\n    act id=3 params=14\n    act id=3 params=16\n",
         "", 100,
         "label 0 0 0 8 Stage1\nlabel 0 0 0 8 Stage2\nlabel 0 0 0 8 Stage3\nlabel 0 0 0 8 Stage4\n"
         "label 0 0 0 8 Stage6\nlabel 0 0 0 8 Stage8\nlabel 0 0 0 8 Stage9\nlabel 0 0 0 8 Stage13\n"},
        {"a conversation loop ends", "object=1 x=320 y=320 event=1\n",
         "event id=1\n  trigger id=1 contact=3\n    act id=25 params=1\n",
         "msg id=1 text=1 next=2\n  trigger id=2\n    act id=3 params=2\n"
         "msg id=2 text=1 next=1\n  opt text=1 next=1\n  trigger id=2\n    act id=37 params=3\n",
         1, "label 10 29 0 2 Stage2\nlabel 10 29 0 2 Stage3\n"},
        {"the own stage, missing records and ids outside 1..1000 give no names",
         "object=1 x=320 y=320 event=1\n",
         "event id=1\n  trigger id=1 contact=3\n    act id=3 params=1\n    act id=3 params=5\n"
         "    act id=3 params=22\n    act id=3 params=1001\n    act id=3 params=0\n    act id=3 params=-2\n",
         "", 1, ""},
        {"the substitution turns 7 into 9 and 12 into the own stage", "object=1 x=320 y=320 event=1\n",
         "event id=1\n  trigger id=1 contact=3\n    act id=3 params=7\n    act id=3 params=12\n", "", 3,
         "label 10 29 0 1 Stage9\n"},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so no manifest or expected text of an earlier case can be
        // read by mistake.
        BuiltMap map;
        BuildMap(map, MapDesc(c.entries, c.events, c.conversations));
        std::string got = Describe(Labels(map.file, c.mapId));
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(got, ModelLabels(map.file, c.mapId)) << c.name;
    }
}

TEST(ExitLabels, HundredChainedConversationsEnd) {
    std::string conversations;
    // Every message leads to the next, and the last names 101, which does not exist, so the chain
    // also ends on a missing record. The stages run from 1 to 40 and repeat: k=1 gives 2, k=40
    // gives 1.
    for (int k = 1; k <= 100; ++k) {
        conversations += "msg id=" + std::to_string(k) + " text=1 next=" + std::to_string(k + 1) + "\n";
        conversations += "  trigger id=2\n    act id=3 params=" + std::to_string(k % 40 + 1) + "\n";
    }
    BuiltMap map;
    BuildMap(map, MapDesc("object=1 x=320 y=320 event=1\n",
                          "event id=1\n  trigger id=1 contact=3\n    act id=25 params=1\n", conversations));
    // Map id 999 is none of the stages in the chain, so no name is dropped as the own stage and
    // the limit of eight is what decides the size.
    std::vector<ExitLabel> labels = Labels(map.file, 999);
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels[0].name, "Stage2");
    EXPECT_EQ(Describe(labels), ModelLabels(map.file, 999));
    // Each walk has its own visited set: two actions into the same chain both walk it.
    BuiltMap twice;
    BuildMap(twice, MapDesc("object=1 x=320 y=320 event=1\n",
                            "event id=1\n  trigger id=1 contact=3\n    cond id=12 params=0,1\n"
                            "    act id=25 params=1\n  trigger id=2 contact=3\n    cond id=12 params=0,2\n"
                            "    act id=25 params=1\n",
                            "msg id=1 text=1\n  trigger id=2\n    act id=3 params=2\n"));
    // The two triggers differ only in their group, 1 and 2. If the visited set were shared, the
    // second line would be missing. The count is 2 in both lines because it covers the whole jump
    // point, not one group.
    EXPECT_EQ(Describe(Labels(twice.file, 1)), "label 10 29 1 2 Stage2\nlabel 10 29 2 2 Stage2\n");
}

TEST(ExitLabels, OldOrForeignFilesGiveNone) {
    const std::string events = "event id=1\n  trigger id=1 contact=3\n    act id=3 params=2\n";
    const std::string entries = "object=1 x=320 y=320 event=1\n";
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        bool read;
    };
    // The options are passed on to worldkit. Version 0x10003 is still read and gives its label,
    // while 0x10002 and a different header text are refused, which the read flag shows.
    const Case cases[] = {
        {"version 0x10003", {"--version", "0x10003"}, true},
        {"version 0x10002", {"--version", "0x10002"}, false},
        {"another header text", {"--set", "magic=PAM"}, false},
    };
    for (const Case& c : cases) {
        BuiltMap map;
        BuildMap(map, MapDesc(entries, events), c.extra);
        bool read = false;
        std::vector<ExitLabel> labels = Labels(map.file, 1, &read);
        EXPECT_EQ(read, c.read) << c.name;
        EXPECT_EQ(labels.size(), c.read ? 1u : 0u) << c.name;
    }
    BuiltMap map;
    // The same map in its normal form would give one label, so the empty result below comes from
    // cutting it to its first 90 bytes. The last file is never written, which covers a failed
    // open.
    BuildMap(map, MapDesc(entries, events));
    std::string bytes = testing_support::ReadFile(map.file);
    testing_support::WriteFile(map.dir / "short.mpc", bytes.substr(0, 90));
    EXPECT_TRUE(Labels(map.dir / "short.mpc", 1).empty());
    EXPECT_TRUE(Labels(map.dir / "missing.mpc", 1).empty());
}
