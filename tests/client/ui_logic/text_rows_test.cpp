// The text rows of "game" called from Lua in the window-logic harness: texts by id formatted with
// the script's texts (a conversion that does not fit shows "??", a script's "%" is never a
// format), the map-variant texts on each kind of map, the top answered for four arguments, the
// length of texts with zero and double-byte characters, and the clock text.
#include <gtest/gtest.h>

#include <string>

#include "client/ui_logic/text/text_rows.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::WindowLogicHarness;

namespace {

class TextRows : public ::testing::Test {
protected:
    void SetUp() override {
        h.UseText(735, {"%s", "%s"});
        h.UseText(736, {"%s"});
        h.UseText(737, {"%d"});
        h.UseTexts({5797, 5798, 5801, 5802, 5803, 5806, 5807, 5811, 5812, 5813, 5815, 5816});
    }
    WindowLogicHarness h;
};

TEST_F(TextRows, GetStringFormatsWithTheScriptsTexts) {
    const struct {
        const char* call;
        const char* shown;
    } cases[] = {
        {"game.getstring(735, 'Bob', 'Ann')", "T735[Bob|Ann]"},
        {"game.getstring(736, 'Bob')", "T736[Bob]"},
        {"game.getstring(735, 'Bob')", "T735[Bob|??]"},
        {"game.getstring(737, 'Bob')", "T737[??]"},
        {"game.getstring(737, 12)", "T737[??]"},
        {"game.getstring(735, '%n%s', '%d')", "T735[%n%s|%d]"},
        {"game.getstring(736, 'x\\0y')", "T736[x\\0y]"},
        {"game.getstring(736)", "T736[%s]"},
        {"game.getstring(9999)", ""},
        {"game.getstring(9999, 'a', 'b')", ""},
    };
    for (const auto& c : cases) {
        // The text with its zero bytes shown as \0.
        ASSERT_TRUE(h.Run(std::string("local s = ") + c.call + " shown = (s:gsub('%z', '\\\\0'))")) << c.call;
        EXPECT_EQ(h.Text("shown"), c.shown) << c.call;
        EXPECT_EQ(h.Number("select('#', " + std::string(c.call) + ")"), 1) << c.call;
    }
}

TEST_F(TextRows, GetStringWithFourArgumentsAnswersTheLast) {
    EXPECT_EQ(h.Text("game.getstring(735, 'a', 'b', 'c')"), "c");
    EXPECT_EQ(h.Number("select('#', game.getstring(735, 'a', 'b', 42))"), 1);
    EXPECT_EQ(h.Number("game.getstring(735, 'a', 'b', 42)"), 42);
    EXPECT_EQ(h.LuaError("game.getstring()"), "[string \"harness\"]:1: bad argument #1 to 'getstring' (Not enough parameters)");
}

TEST_F(TextRows, MapVariantTextsShowTheLetterOfTheCurrentMap) {
    const struct {
        uint32_t map;
        int id;
        const char* shown;
    } cases[] = {
        {141, 5803, "T5803B2"},  // the map's own letter and id - 5801
        {41, 5797, "T5797B"},    {41, 5798, "T5798C"},   {141, 5797, "T5797A"},  {141, 5798, "T5798C"},
        {241, 5797, "T5797A"},   {241, 5798, "T5798B"},  {7, 5797, "T5797A"},    {7, 5798, "T5798A"},
        {244, 5802, "T5802C1"},  {144, 5806, "T5806B5"}, {145, 5806, "T5806A5"}, {241, 5807, "T5807C1"},
        {240, 5811, "T5811A5"},  {142, 5813, "T5813B1"}, {243, 5815, "T5815C3"},
        {141, 5801, "T5801"},    {141, 5812, "T5812"},   {141, 5816, "T5816"},
    };
    for (const auto& c : cases) {
        h.stage().currentMapId = c.map;
        EXPECT_EQ(h.Text("game.getstring(" + std::to_string(c.id) + ")"), c.shown) << "map " << c.map << " text " << c.id;
    }
    // Without a stage proc there is no current map: the letter of any other map.
    h.EndProc();
    EXPECT_EQ(h.Text("game.getstring(5803)"), "T5803A2");
    EXPECT_EQ(h.Text("game.getstring(5798)"), "T5798A");
}

TEST(MapVariantLetter, EachMapAndVariant) {
    const struct {
        uint32_t map;
        char own, first, second;
    } cases[] = {
        {0, 'A', 'A', 'A'},     {41, 'A', 'B', 'C'},    {42, 'A', 'A', 'A'},    {140, 'A', 'A', 'A'},
        {141, 'B', 'A', 'C'},   {144, 'B', 'A', 'A'},   {145, 'A', 'A', 'A'},   {240, 'A', 'A', 'A'},
        {241, 'C', 'A', 'B'},   {244, 'C', 'A', 'A'},   {245, 'A', 'A', 'A'},   {0xFFFFFFFF, 'A', 'A', 'A'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMapVariantLetter(c.map, 0), c.own) << c.map;
        EXPECT_EQ(GetMapVariantLetter(c.map, 1), c.first) << c.map;
        EXPECT_EQ(GetMapVariantLetter(c.map, 2), c.second) << c.map;
        EXPECT_EQ(GetMapVariantLetter(c.map, -1), c.second) << c.map << ": any k but 0 and 1 is the second";
    }
}

TEST_F(TextRows, LengthsAndClockTexts) {
    const struct {
        const char* call;
        const char* shown;
    } cases[] = {
        {"game.getstrlen('abc')", "3"},
        {"game.getstrlen('')", "0"},
        {"game.getstrlen('a\\0bc')", "4"},
        {"game.getstrlen('\\164\\164\\164\\164')", "4"},  // two Big5 characters
        {"game.getstrlen(12.5)", "4"},
        {"game.timestring(5, 7)", "05:07"},
        {"game.timestring(0, 0)", "00:00"},
        {"game.timestring(123, 59)", "123:59"},
        {"game.timestring(-1, 5)", "-1:05"},
        {"game.timestring(2.5, 3.5)", "02:04"},  // arguments rounded half to even
    };
    for (const auto& c : cases) EXPECT_EQ(h.Text(c.call), c.shown) << c.call;
    EXPECT_EQ(h.LuaError("game.timestring(1)"), "[string \"harness\"]:1: bad argument #2 to 'timestring' (Not enough parameters)");
    EXPECT_EQ(h.LuaError("game.getstrlen()"), "[string \"harness\"]:1: bad argument #1 to 'getstrlen' (Not enough parameters)");
}

}  // namespace
