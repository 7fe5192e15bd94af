// The test stage's console: each typed line against the effects it records (maps, windows,
// Lua, look, light, time, music, message boxes, the free-id file), the history it leaves, the
// number reading and the word splitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "client/stage/chat_input.h"
#include "client/ui_logic/test_stage/console_commands.h"
#include "engine/charset/charset.h"

namespace console_commands_test {

// Records every effect as one text, in order.
class RecordingTarget : public IConsoleTarget {
public:
    // Public so that tests can read it after a run: History() hands out this same object, so what
    // the console stores lands here.
    ChatInputState history;
    std::vector<std::string> effects;
    // Kept ordered, because HighestWindowDefinition reads the last element as the highest id.
    std::set<int32_t> definitions;
    // Starts above 0, the value that CreateTestWindow answers for a failure, and grows with each
    // window made, so that a "destroy" text tells which window went.
    uint32_t nextHandle = 100;
    std::string writtenName, writtenBytes;
    // When set, WriteExportFile answers false but still fills in the name, the bytes and the path.
    bool writeFails = false;

    void Add(std::string text) { effects.push_back(std::move(text)); }
    ChatInputState& History() override { return history; }
    void ResetDrawList() override { Add("reset draw list"); }
    void EnterMap(uint32_t mapId) override { Add("enter " + std::to_string(mapId)); }
    // The two definition queries record nothing, so a command may look ids up without changing the
    // expected effects.
    bool HasWindowDefinition(int32_t id) override { return definitions.count(id) != 0; }
    // The empty case is handled apart because an empty set has no last element to read.
    int32_t HighestWindowDefinition() override { return definitions.empty() ? 0 : *definitions.rbegin(); }
    // The attempt is recorded before the id is checked, so an unknown id leaves a "create" text
    // and still answers 0.
    uint32_t CreateTestWindow(int32_t defId) override {
        Add("create " + std::to_string(defId));
        return definitions.count(defId) ? nextHandle++ : 0;
    }
    void DestroyWindow(uint32_t handle) override { Add("destroy " + std::to_string(handle)); }
    void ClearTestBubble() override { Add("clear bubble"); }
    void InitIconColourTest() override { Add("icon test"); }
    void InitBubbleTest() override { Add("bubble test"); }
    bool RunLua(std::string_view chunk) override {
        Add("lua " + std::string(chunk));
        return true;
    }
    void ToggleInfoDisplay() override { Add("toggle info"); }
    void ShowObject(int32_t objectId) override { Add("object " + std::to_string(objectId)); }
    void ClearKeptMagic() override { Add("clear kept magic"); }
    void SetDayHour(int hour) override { Add("hour " + std::to_string(hour)); }
    void SetLight(int value) override { Add("light " + std::to_string(value)); }
    void PlayMusic(const std::string& path) override { Add("play " + path); }
    void StopMusic() override { Add("stop music"); }
    void MessageBox(const std::string& text) override { Add("box " + text); }
    void ExportImages() override { Add("export images"); }
    void ExportCharacterArea() override { Add("export char"); }
    void ExportObjects(int32_t first, int32_t last) override {
        Add("export objects " + std::to_string(first) + " " + std::to_string(last));
    }
    // The path is filled in even for a failing write, since the failure message shows it too.
    // shownPath must not be null.
    bool WriteExportFile(const char* name, std::string_view bytes, std::string* shownPath) override {
        writtenName = name;
        writtenBytes = bytes;
        *shownPath = std::string("/x/export/") + name;
        return !writeFails;
    }
    std::string BuildStamp() override { return "code\ndate\ntime"; }
};

using Effects = std::vector<std::string>;

// An empty effects list means that the line must reach the target with no recorded call at all.
struct LineCase {
    const char* line;
    Effects effects;
};

// The test framework builds a new fixture for each test, so console state and recordings start
// fresh there; within one test they carry over from line to line.
class ConsoleTest : public ::testing::Test {
protected:
    // Selected before each test because the cutting tests count the bytes A4 40 as one character.
    void SetUp() override { CharSetSelect(0); }
    // Only the effects are emptied. History, console state and definitions stay, which lets a
    // later line act on the window an earlier one opened.
    Effects Run(const char* line) {
        target.effects.clear();
        RunConsoleCommand(state, target, line);
        return target.effects;
    }
    TestConsoleState state;
    RecordingTarget target;
};

TEST_F(ConsoleTest, EachLineHasItsEffects) {
    // Command words match in any case but only whole, so "loads 3" does nothing. "@" must be
    // followed by a blank: "@print(1)" is a single unknown word. Lua text keeps its trailing
    // blank. An hour above 23 becomes 23, while 0 and below are ignored; light does accept 0.
    // Music names with a slash or backslash are refused. An object range needs a first id above 0
    // and a last id not below it, so "5 5" passes and "9 5" does not.
    const LineCase cases[] = {
        {"LOAD 12", {"reset draw list", "enter 12"}},
        {"load", {"reset draw list", "enter 0"}},
        {"  \tload\t 7 ", {"reset draw list", "enter 7"}},
        {"load x", {"reset draw list", "enter 0"}},
        {"script print(1) ", {"lua print(1) "}},
        {"@ print(1) ", {"lua print(1) "}},
        {"@print(1)", {}},
        {"script", {}},
        {"ShowInfo", {"toggle info"}},
        {"char 1200", {"object 1200"}},
        {"char", {"object 0"}},
        {"char -4", {"object 0"}},
        {"time 5", {"hour 5"}},
        {"time 99", {"hour 23"}},
        {"time 0", {}},
        {"time -1", {}},
        {"light 0", {"light 0"}},
        {"light 30", {"light 30"}},
        {"light -1", {}},
        {"music town", {"play music\\town.ogg"}},
        {"music", {"stop music"}},
        {"music ../x", {}},
        {"music a/b", {}},
        {"music a\\b", {}},
        {"exportimg", {"export images"}},
        {"exportcharimg", {"export char"}},
        {"exportobdimg 5 9", {"export objects 5 9"}},
        {"exportobdimg 5 5", {"export objects 5 5"}},
        {"exportobdimg 9 5", {}},
        {"exportobdimg 0 5", {}},
        {"exportobdimg 5", {}},
        {"showbuildtime", {"box code\ndate\ntime"}},
        {"exportfreewin", {"box usage: exportfreewin <export res id from> [num]"}},
        {"nosuchword 1", {}},
        {"", {}},
        {"   ", {}},
        {"loads 3", {}},
    };
    // Whole lists are compared, so an extra effect or a changed order fails as well.
    for (const LineCase& c : cases) EXPECT_EQ(Run(c.line), c.effects) << "line: " << c.line;
}

TEST_F(ConsoleTest, EveryLineEntersTheHistoryAndBecomesTheLastLine) {
    Run("nosuchword 1");
    ASSERT_EQ(target.history.history.size(), 1u);
    // An unknown command has no effects but is still remembered.
    EXPECT_EQ(target.history.history.back(), "nosuchword 1");
    EXPECT_EQ(state.lastLine, "nosuchword 1");
    EXPECT_EQ(target.history.recall, -1);
    for (int i = 1; i <= 20; ++i) Run(("line " + std::to_string(i)).c_str());
    ASSERT_EQ(target.history.history.size(), 20u);
    EXPECT_EQ(target.history.history.front(), "line 1");
    EXPECT_EQ(target.history.history.back(), "line 20");
    EXPECT_EQ(state.lastLine, "line 20");
}

TEST_F(ConsoleTest, TheHistoryKeepsWholeBig5Characters) {
    // 59 double-byte characters and one more fill 118 bytes, then a double-byte character
    // would end at byte 120: it is left out whole.
    std::string line = "a";
    // The single "a" in front shifts each pair by one byte, so that a plain cut at 120 bytes would
    // fall inside a character.
    for (int i = 0; i < 60; ++i) line += "\xA4\x40";
    Run(line.c_str());
    const std::string& kept = target.history.history.back();
    // The line has 1 + 60 * 2 = 121 bytes. With 59 pairs it is 1 + 59 * 2 = 119, and the next pair
    // would need bytes 120 and 121.
    EXPECT_EQ(kept.size(), 119u);
    EXPECT_EQ(kept, line.substr(0, 119));
}

TEST_F(ConsoleTest, AWindowOpensOnlyForAPositiveIdAndReplacesTheOpenOne) {
    target.definitions = {500, 20001, 20100};
    // Ids of 0 and below stop before any creation is tried.
    EXPECT_EQ(Run("win 0"), Effects{});
    EXPECT_EQ(Run("win -3"), Effects{});
    // No "destroy" comes first, since no window is open yet.
    EXPECT_EQ(Run("win 500"), (Effects{"create 500"}));
    EXPECT_EQ(state.testWndId, 500);
    // The handle is saved here because the next "win" line overwrites it in the state.
    const uint32_t first = state.testWnd;
    EXPECT_NE(first, 0u);
    // The open window is destroyed before the new one is created. Id 20100 also starts the bubble
    // test, and 20001 below the icon test.
    EXPECT_EQ(Run("win 20100"), (Effects{"destroy " + std::to_string(first), "create 20100", "bubble test"}));
    const uint32_t bubble = state.testWnd;
    // The bubble window's bubble goes before the window.
    EXPECT_EQ(Run("win 20001"),
              (Effects{"clear bubble", "destroy " + std::to_string(bubble), "create 20001", "icon test"}));
    EXPECT_EQ(state.testWndId, 20001);
    // A definition that does not exist closes the open window and remembers nothing.
    const uint32_t icon = state.testWnd;
    EXPECT_EQ(Run("win 777"), (Effects{"destroy " + std::to_string(icon), "create 777"}));
    EXPECT_EQ(state.testWnd, 0u);
    EXPECT_EQ(state.testWndId, 0);
    // With the handle back at 0 after the failure, the next window opens without destroying a
    // stale one.
    EXPECT_EQ(Run("win 500"), (Effects{"create 500"}));
}

TEST_F(ConsoleTest, MagicTakesOneOrTwoWords) {
    // a, b and alternate are the state expected after the line; cleared tells whether the kept
    // magic must have been dropped.
    struct Case {
        const char* line;
        int32_t a, b;
        bool alternate;
        bool cleared;
    };
    // One word sets the first number, zeroes the second and turns alternate on; two words set both
    // and turn it off. In "magic 12 \"34 56\"" the quoted part is one word that reads as 34. Three
    // words clear the kept magic but leave the numbers alone.
    const Case cases[] = {
        {"magic 12", 12, 0, true, true},
        {"magic 12 34", 12, 34, false, true},
        // The argument as a whole must read as a positive number.
        {"magic \"12 34\"", 7, 8, true, false},
        {"magic 12 \"34 56\"", 12, 34, false, true},
        {"magic 12\t\"34\"", 12, 34, false, true},
        {"magic 12 34 56", 7, 8, true, true},
        {"magic", 7, 8, true, false},
        {"magic 0 5", 7, 8, true, false},
        {"magic -2", 7, 8, true, false},
        {"magic x", 7, 8, true, false},
    };
    for (const Case& c : cases) {
        // Set again for each row, so that a row expecting 7 and 8 proves that the line left the
        // numbers untouched.
        state.magicA = 7, state.magicB = 8, state.magicAlternate = true;
        const Effects effects = Run(c.line);
        EXPECT_EQ(state.magicA, c.a) << c.line;
        EXPECT_EQ(state.magicB, c.b) << c.line;
        EXPECT_EQ(state.magicAlternate, c.alternate) << c.line;
        EXPECT_EQ(effects, c.cleared ? Effects{"clear kept magic"} : Effects{}) << c.line;
    }
}

TEST_F(ConsoleTest, WordsSplitAtBlanksAndQuotesAndKeepWholeCharacters) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(test_console::SplitWords(" a\tb  c "), (Words{"a", "b", "c"}));
    EXPECT_EQ(test_console::SplitWords("\"a b\" c"), (Words{"a b", "c"}));
    EXPECT_EQ(test_console::SplitWords("\"open end"), (Words{"open end"}));
    // An empty pair of quotes is one empty word, whereas empty text gives no words.
    EXPECT_EQ(test_console::SplitWords("\"\""), (Words{""}));
    EXPECT_EQ(test_console::SplitWords(""), Words{});
    // A word holds at most 32 bytes; the other 168 are dropped and do not start a second word.
    EXPECT_EQ(test_console::SplitWords(std::string(200, 'x')), Words{std::string(32, 'x')});
    // 31 bytes then a double-byte character: the character does not fit whole.
    const std::string big5 = std::string(31, 'x') + "\xA4\x40" + "y";
    // 31 + 2 = 33 bytes is over the limit of 32. The "y" after it is dropped too, although one
    // byte would still fit.
    EXPECT_EQ(test_console::SplitWords(big5), Words{std::string(31, 'x')});
}

TEST(ConsoleNumbers, ReadAsDecimalWithSaturation) {
    // Leading blanks and a sign are accepted and reading stops at the first character that is not
    // a digit. Without digits the result is 0, and values outside 32 bits stop at the nearest
    // limit.
    const std::pair<const char*, int32_t> cases[] = {
        {"12", 12},          {"  -7", -7},         {"+3", 3},          {"12abc", 12},
        {"abc", 0},          {"", 0},              {"-", 0},           {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(test_console::ReadNumber(text), value) << text;
}

TEST_F(ConsoleTest, FreeWinListsAtMostThirtyFreeIds) {
    target.definitions = {1, 2, 4};
    // The search starts above the given id and skips the used 1, 2 and 4, giving 3, 5 and 6.
    EXPECT_EQ(Run("freewin 0 3"), (Effects{"box ID = 3\nID = 5\nID = 6\n"}));
    // Without arguments it searches from 0 for a single id.
    EXPECT_EQ(Run("freewin"), (Effects{"box ID = 3\n"}));
    const Effects many = Run("freewin 0 50");
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(std::count(many[0].begin(), many[0].end(), '\n'), 30);
    // The search looks 3000 ids above the id; a fully used stretch gives 0.
    target.definitions.clear();
    // Ids 1 to 3000 fill the whole stretch searched from 0, so the free 3001 is out of reach.
    for (int id = 1; id <= 3000; ++id) target.definitions.insert(id);
    EXPECT_EQ(Run("freewin 0 1"), (Effects{"box ID = 0\n"}));
    // No id lies above the largest 32-bit one, and the start itself does not count.
    EXPECT_EQ(Run("freewin 2147483647 1"), (Effects{"box ID = 0\n"}));
}

TEST_F(ConsoleTest, ExportFreeWinWritesTheFreeIdsOfTheRange) {
    target.definitions = {3, 5};
    // Both ends belong to the range: 2 to 2 + 4 = 6, less the used 3 and 5, leaves 2, 4 and 6.
    // Unlike freewin, the start id itself can be listed.
    EXPECT_EQ(Run("exportfreewin 2 4"), (Effects{"box file /x/export/freewin.txt exported(3 free resid found)."}));
    EXPECT_EQ(target.writtenName, "freewin.txt");
    EXPECT_EQ(target.writtenBytes, "2\n4\n6\n");
    EXPECT_EQ(Run("exportfreewin 4"), (Effects{"box file /x/export/freewin.txt exported(1 free resid found)."}));
    EXPECT_EQ(target.writtenBytes, "4\n");
    target.writeFails = true;
    EXPECT_EQ(Run("exportfreewin 4"), (Effects{"box export file /x/export/freewin.txt failed."}));
}

TEST_F(ConsoleTest, ExportFreeWinCutsAHugeCountToTheDefinitionIdSpace) {
    target.definitions = {1, 10};
    // The count is more than a signed 32-bit number holds, so the range has to end by the
    // definitions: 10 + 3000 = 3010.
    Run("exportfreewin 1 4000000000");
    // Ids 2 to 9 and the 3000 above the highest definition.
    const size_t lines = size_t(std::count(target.writtenBytes.begin(), target.writtenBytes.end(), '\n'));
    EXPECT_EQ(lines, 8u + 3000u);
    EXPECT_EQ(target.writtenBytes.substr(0, 4), "2\n3\n");
    EXPECT_EQ(target.writtenBytes.substr(target.writtenBytes.size() - 5), "3010\n");
    // A start near the top of the id space stops at its end.
    Run("exportfreewin 2147483646 10");
    // Adding 10 to this start would pass the largest 32-bit id, so only the two ids up to it are
    // written.
    EXPECT_EQ(target.writtenBytes, "2147483646\n2147483647\n");
}

TEST(ConsoleTable, HasTheSixteenRowsInOrder) {
    const std::vector<std::string_view> expected = {
        "load",     "win",       "script",        "@",         "showinfo",  "char",
        "magic",    "time",      "light",         "exportfreewin", "freewin", "music",
        "exportimg", "exportcharimg", "exportobdimg", "showbuildtime"};
    // Names, number and order are all compared, so a new or moved command needs the same change in
    // this list.
    EXPECT_EQ(test_console::CommandNames(), expected);
}

TEST_F(ConsoleTest, AMemberRunsByNameWithoutTheHistory) {
    target.definitions = {1};
    // Name and argument text are passed separately here, with no typed line to split or remember.
    EXPECT_TRUE(RunConsoleMember(state, target, "freewin", "0 2"));
    EXPECT_EQ(target.effects, (Effects{"box ID = 2\nID = 3\n"}));
    EXPECT_TRUE(target.history.history.empty());
    // An unknown name is reported to the caller as false, while the same word typed as a line just
    // has no effects.
    EXPECT_FALSE(RunConsoleMember(state, target, "nosuch", ""));
}

}  // namespace console_commands_test
