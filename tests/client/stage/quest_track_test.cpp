// The quest-track file: its name from the owner identity (safe names only, UTF-8 on disk), the
// reader, and the stage proc's save from a quest tree made by the UI harness (tree order, the
// tracked quest rows only, Python reads it back, a failing rename keeps the old file).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/stage/quest_track.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/quest_row.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_tree.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "engine/util/text_convert.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"

using stage_test::StageHarness;

namespace {

// The quest window (16800) with its tree (16811) of three visible lines.
const char* const kQuestWindowXml =
    "<root><window id='16800' class='1' style='1' range='0,0,120,90'><child>16811</child></window>"
    "<window id='16811' class='14' style='0x1000001' range='0,0,100,60' rows='3'/></root>";

// Each test runs inside its own temporary directory, because the quest-track path is relative
// ("save/data/..."), with a UI harness that holds the quest window. The tree items carry plain
// pointers into records_, so the records must live as long as the tree is read.
class QuestTrackTest : public testing::Test {
protected:
    void SetUp() override {
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        ui_ = std::make_unique<ui_harness::UiHarness>(200, 120);
        ui_->StartEventLog();
        ASSERT_TRUE(ui_->LoadXml("quest.xml", kQuestWindowXml));
    }
    // The rename fault is switched off here too, so a test that stops early at a failed ASSERT
    // does not pass it on to the next one. The harness goes before records_, which its tree items
    // point into, and the working directory is left before dir_ is destroyed.
    void TearDown() override {
        SetQuestTrackRenameFaultForTests(false);
        ui_.reset();
        chdir_.reset();
    }
    // Opens the quest window, names it in WND_QUEST and fills the tree: each row a heading or a
    // quest; children are chained behind the row before them.
    CWndTree* OpenQuestTree() {
        CWndBase* window = ui_->Wnd().CreateWnd(16800, 0, 0, nullptr);
        if (!window) return nullptr;
        // The save finds the quest window through this Lua global; without it SaveTrackedQuests
        // returns false, as the last test checks.
        GetLuaObj()->SetGlobalInt("WND_QUEST", int(window->handle));
        return dynamic_cast<CWndTree*>(ui_->Wnd().FindChild(window->handle, kQuestTreeControl));
    }
    void AddRow(CWndTree* tree, QuestRowRecord record, bool child = false) {
        // Each record is allocated on its own, so the pointers already stored in the tree stay
        // valid when the vector grows.
        records_.push_back(std::make_unique<QuestRowRecord>(record));
        if (child) {
            // A child goes under the last item counted, so a child row needs a row before it; in
            // an empty tree the index would be -1.
            ASSERT_TRUE(tree->InsertChildItem(tree->GetItemCount() - 1, -1, kListItemText, "q", -1));
            // The new child is the tail of the item's next chain. For the second child of a
            // heading the walk goes heading, first child, second child; setting data without the
            // walk would overwrite the heading's record.
            ListItem* last = tree->GetItem(tree->GetItemCount() - 1);
            while (last->next) last = last->next;
            last->data = records_.back().get();
        } else {
            ASSERT_TRUE(tree->AppendItem(kListItemText, "q", -1));
            tree->GetItem(tree->GetItemCount() - 1)->data = records_.back().get();
        }
    }

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
    std::unique_ptr<ui_harness::UiHarness> ui_;
    std::vector<std::unique_ptr<QuestRowRecord>> records_;
};

}  // namespace

TEST(QuestTrackName, OnlySafeNamesMakeAFileName) {
    EXPECT_EQ(QuestTrackFileName(3, "alice", "Knight"), "save/data/Quest_3_alice_Knight.data");
    EXPECT_EQ(QuestTrackFileName(-1, "alice", "Knight"), "save/data/Quest_-1_alice_Knight.data");
    // Each bad name is tried in both name positions, since one unsafe part must be enough to
    // refuse the whole path. An empty result is the refusal.
    for (const char* bad : {"..", "a/b", "a\\b", "/x", "", ".", "a\nb"}) {
        EXPECT_EQ(QuestTrackFileName(3, bad, "Knight"), "") << bad;
        EXPECT_EQ(QuestTrackFileName(3, "alice", bad), "") << bad;
    }
    EXPECT_EQ(QuestTrackFileName(3, nullptr, "Knight"), "");
}

TEST(QuestTrackParse, ReadsQuestIdsUntilATextThatIsNoNumber) {
    // 9999 counts as a number read but is no quest id, so 5 is number 2048 and the only id kept,
    // while 6 would be number 2049.
    const std::string manyNumbers = [] {
        std::string text;
        for (int k = 0; k < 2047; ++k) text += "9999\n";
        return text + "5\n6\n";
    }();
    // The return value counts the numbers read, not the ids kept: "5\n5\n" gives 2 with one id in
    // the set, and "  7\r\n+8\n-9\n" gives 3 with two ids, as -9 is read but left out.
    struct Case {
        std::string bytes;
        std::set<int> ids;
        int numbers;
    } const cases[] = {
        {"", {}, 0},
        {"12\n34\n", {12, 34}, 2},
        {"  7\r\n+8\n-9\n", {7, 8}, 3},
        {"5\n5\n", {5}, 2},
        {"1\nx\n2\n", {1}, 1},
        {"3abc\n", {3}, 1},
        // Numbers outside the quest ids are read and left out; reading goes on after them.
        {"7\n99999\n-3\nx\n12\n", {7}, 3},
        {"0\n2048\n2049\n1\n", {1, 2048}, 4},
        {"99999999999999999999999\n4\n", {4}, 2},
        {"-2147483648\n", {}, 1},
        {"-\n1\n", {}, 0},
        // At most 2048 numbers: the 2049th is never read.
        {manyNumbers, {5}, 2048},
    };
    for (const Case& c : cases) {
        std::set<int> ids;
        // The message is cut to 40 characters because the last case is over 10,000 bytes long.
        EXPECT_EQ(ParseTrackedQuests(c.bytes, &ids), c.numbers) << c.bytes.substr(0, 40);
        EXPECT_EQ(ids, c.ids) << c.bytes.substr(0, 40);
    }
}

TEST_F(QuestTrackTest, SavedInTreeOrderAndReadBack) {
    CWndTree* tree = OpenQuestTree();
    ASSERT_NE(tree, nullptr);
    // In these records a first value of 1 marks a heading, the third is the quest id and the
    // fourth the tracked flag. This heading has the flag set, so only its being a heading keeps
    // 900 out.
    AddRow(tree, {1, 0, 900, 1});             // a heading is never written
    AddRow(tree, {0, 0, 40, 1}, true);        // chained behind the heading
    AddRow(tree, {0, 0, 41, 0}, true);        // not tracked
    AddRow(tree, {0, 0, 7, 1});
    AddRow(tree, {0, 0, 2048, 1});
    StageHarness stage;
    // The window manager belongs to the fixture's harness and is only lent to the stage; it is
    // taken back before the stage is destroyed at the end of the test.
    stage.stage().wndManager_ = &ui_->Wnd();
    ASSERT_TRUE(stage.stage().SaveTrackedQuests(3, "alice", "Knight"));
    const std::string path = "save/data/Quest_3_alice_Knight.data";
    // 40 stands before 7, so the file follows the tree and is not sorted by id; the heading's
    // children are visited before the next root row.
    EXPECT_EQ(testing_support::ReadFile(path), "40\n7\n2048\n");
    if (testing_support::HavePythonModule("sys")) {
        std::string out;
        const std::string script =
            "import sys\nids = [int(l) for l in open(sys.argv[1], 'rb').read().decode().split('\\n') if l]\n"
            "print(','.join(map(str, ids)))\n";
        testing_support::WriteFile("read.py", script);
        ASSERT_EQ(testing_support::RunTool({"python3", "read.py", path}, &out), 0);
        EXPECT_EQ(out, "40,7,2048\n");
    }
    EXPECT_TRUE(stage.stage().LoadTrackedQuests(3, "alice", "Knight"));
    EXPECT_EQ(stage.stage().trackedQuests, (std::set<int>{7, 40, 2048}));
    EXPECT_FALSE(stage.stage().LoadTrackedQuests(4, "alice", "Knight")) << "missing file";
    // A failed load also empties the set, so the three ids loaded for owner 3 do not remain for
    // owner 4.
    EXPECT_TRUE(stage.stage().trackedQuests.empty());
    stage.stage().wndManager_ = nullptr;
}

TEST_F(QuestTrackTest, UnsafeNamesWriteAndReadNothing) {
    CWndTree* tree = OpenQuestTree();
    ASSERT_NE(tree, nullptr);
    // With a tracked row in the tree a save would otherwise succeed, so the refusals below can
    // come only from the names.
    AddRow(tree, {0, 0, 5, 1});
    StageHarness stage;
    stage.stage().wndManager_ = &ui_->Wnd();
    for (const char* bad : {"..", "a/b", "a\\b", "/x", ""}) {
        EXPECT_FALSE(stage.stage().SaveTrackedQuests(1, bad, "Knight")) << bad;
        EXPECT_FALSE(stage.stage().SaveTrackedQuests(1, "alice", bad)) << bad;
        EXPECT_FALSE(stage.stage().LoadTrackedQuests(1, "alice", bad)) << bad;
    }
    EXPECT_FALSE(IsDirectory("save")) << "nothing was created";
    stage.stage().wndManager_ = nullptr;
}

TEST_F(QuestTrackTest, Big5NameWithBackslashTrailByteIsStoredUnderItsUtf8Name) {
    // U+8A31 in CP950 is 0xB3 0x5C: its trail byte is a backslash.
    std::string big5;
    if (testing_support::HavePythonModule("codecs")) {
        ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                            "import sys; sys.stdout.buffer.write('\\u8a31'.encode('cp950'))"},
                                           &big5),
                  0);
    } else {
        big5 = "\xB3\x5C";
    }
    ASSERT_EQ(big5, "\xB3\x5C");
    std::string utf8;
    ASSERT_TRUE(CodePageToUtf8String(utf8, big5.c_str(), 950));
    // The conversion checks above run under any code page; the save needs CP950, since the name is
    // passed in the client's code page.
    if (AnsiCodePage() != 950) GTEST_SKIP() << "the client code page is not CP950";
    CWndTree* tree = OpenQuestTree();
    ASSERT_NE(tree, nullptr);
    AddRow(tree, {0, 0, 12, 1});
    StageHarness stage;
    stage.stage().wndManager_ = &ui_->Wnd();
    // The name check must go by whole characters: taken byte by byte, the trail byte 0x5C would be
    // refused like the backslash in "a\b".
    ASSERT_TRUE(stage.stage().SaveTrackedQuests(2, "alice", big5.c_str()));
    // On disk the two bytes B3 5C become the three UTF-8 bytes E8 A8 B1.
    EXPECT_EQ(testing_support::ReadFile("save/data/Quest_2_alice_" + utf8 + ".data"), "12\n");
    EXPECT_TRUE(stage.stage().LoadTrackedQuests(2, "alice", big5.c_str()));
    EXPECT_EQ(stage.stage().trackedQuests, (std::set<int>{12}));
    stage.stage().wndManager_ = nullptr;
}

TEST_F(QuestTrackTest, AFailingRenameKeepsTheOldFile) {
    CWndTree* tree = OpenQuestTree();
    ASSERT_NE(tree, nullptr);
    AddRow(tree, {0, 0, 99, 1});
    // The old file is written before any save has run, so its directories must be made by hand.
    ASSERT_TRUE(MakeDirectory("save") && MakeDirectory("save/data"));
    const std::string path = "save/data/Quest_1_alice_Knight.data";
    testing_support::WriteFile(path, "1\n2\n");
    StageHarness stage;
    stage.stage().wndManager_ = &ui_->Wnd();
    SetQuestTrackRenameFaultForTests(true);
    EXPECT_FALSE(stage.stage().SaveTrackedQuests(1, "alice", "Knight"));
    EXPECT_EQ(testing_support::ReadFile(path), "1\n2\n");
    EXPECT_FALSE(FileExists((path + ".tmp").c_str())) << "the temporary file is removed";
    SetQuestTrackRenameFaultForTests(false);
    EXPECT_TRUE(stage.stage().SaveTrackedQuests(1, "alice", "Knight"));
    // The new content replaces the old file whole; 1 and 2 are not kept beside 99.
    EXPECT_EQ(testing_support::ReadFile(path), "99\n");
    stage.stage().wndManager_ = nullptr;
}

TEST_F(QuestTrackTest, WithoutQuestWindowOrRootsNothingIsWritten) {
    StageHarness stage;
    stage.stage().wndManager_ = &ui_->Wnd();
    EXPECT_FALSE(stage.stage().SaveTrackedQuests(1, "alice", "Knight")) << "no WND_QUEST";
    // The window now exists but its tree stays empty, so the next save fails for want of rows and
    // not for want of the window.
    ASSERT_NE(OpenQuestTree(), nullptr);
    EXPECT_FALSE(stage.stage().SaveTrackedQuests(1, "alice", "Knight")) << "no root entry";
    EXPECT_FALSE(FileExists("save/data/Quest_1_alice_Knight.data"));
    stage.stage().wndManager_ = nullptr;
}
