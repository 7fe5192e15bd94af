// The rows of the Lua libraries "game" and "system": the tables against the lists of row names
// (tests/data/client/ui_logic), their registration (also over a script's global of another
// kind), the row adapter's parameter and result kinds, the generic commands, the ranking window's
// list, the item drag record and every row called with and without a stage proc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <fstream>
#include <string>
#include <vector>

#include "client/stage/hit_parade/hit_parade_lists.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_definition.h"
#include "client/ui_logic/lua/game_library.h"
#include "client/ui_logic/lua/game_rows.h"
#include "client/ui_logic/lua/item_drag.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui/wnd/soft_cursor.h"
#include "engine/util/client_utils.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::WindowLogicHarness;

namespace {

// Reads one row name per line and skips blank lines. A file that cannot be opened gives an empty
// list rather than an error, so callers check the size before they index into the result.
std::vector<std::string> RowNames(const char* file) {
    std::ifstream in(testing_support::SourceDir() + "/tests/data/client/ui_logic/" + file);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

// A row without a name becomes "(null)", because building a std::string from a null pointer is
// undefined. A null end row in the table would therefore show up as an extra entry in the
// comparison.
std::vector<std::string> NamesOf(std::span<const luaL_Reg> rows) {
    std::vector<std::string> names;
    for (const luaL_Reg& row : rows) names.push_back(row.name ? row.name : "(null)");
    return names;
}

// The table of loaded modules holds the library under its name, and it is the global.
bool LoadedModuleIsGlobal(const char* name) {
    // The three pushes leave _LOADED at -3, the module at -2 and the global at -1, which is why
    // the comparison uses -1 and -2 and the final pop takes three. The raw comparison tests table
    // identity, so an equal copy would not pass.
    lua_State* L = GetLuaObj()->state();
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, name);
    lua_getglobal(L, name);
    const bool same = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 3);
    return same;
}

}  // namespace

TEST(GameRowTables, TheArraysHoldTheRowNamesInRegistrationOrder) {
    const std::vector<std::string> game = RowNames("game_rows.txt"), system = RowNames("system_rows.txt");
    // The counts are fatal checks: an unreadable or shortened name file stops the test here
    // instead of comparing against too few names.
    ASSERT_EQ(game.size(), 642u);
    ASSERT_EQ(system.size(), 8u);
    EXPECT_EQ(NamesOf(GameLibraryRows()), game);
    EXPECT_EQ(NamesOf(SystemLibraryRows()), system);
    for (const luaL_Reg& row : GameLibraryRows()) EXPECT_NE(row.func, nullptr) << row.name;
    for (const luaL_Reg& row : SystemLibraryRows()) EXPECT_NE(row.func, nullptr) << row.name;
    // The name list and the array share one order, as compared above, so the position of a name in
    // the list also indexes its function in the array.
    const std::span<const luaL_Reg> rows = GameLibraryRows();
    EXPECT_EQ(rows[std::find(game.begin(), game.end(), "changeSCExchangeSubPage") - game.begin()].func,
              rows[std::find(game.begin(), game.end(), "sendExchangeConfirm") - game.begin()].func)
        << "one function serves both exchange rows";
}

TEST(GameRowTables, TheProcRegistersExactlyTheseRowsAsCFunctionsAndAsLoadedModules) {
    WindowLogicHarness h;
    const std::vector<std::string> game = RowNames("game_rows.txt"), system = RowNames("system_rows.txt");
    lua_State* L = GetLuaObj()->state();
    // The structured binding copies each pair, so the names can be sorted below without touching
    // the lists read from the files.
    for (auto [library, names] : {std::pair{"game", game}, std::pair{"system", system}}) {
        lua_getglobal(L, library);
        ASSERT_TRUE(lua_istable(L, -1)) << library;
        std::vector<std::string> keys;
        // A nil key starts the walk. Each lua_next takes the key from the stack and pushes the
        // next key and value, and the library table then sits at -3.
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            EXPECT_TRUE(lua_iscfunction(L, -1)) << library << "." << lua_tostring(L, -2);
            // lua_tostring changes a number key to a string in place, which would confuse the next
            // lua_next. Reading the key this way relies on the library having string keys only.
            keys.emplace_back(lua_tostring(L, -2));
            // Only the value is popped; the key has to stay on the stack for the next lua_next.
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // The walk order of a Lua table is unspecified, so both sides are sorted. This checks the
        // set of names, while the registration order is checked against the arrays in the test
        // above.
        std::sort(keys.begin(), keys.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(keys, names) << library;
    }
    EXPECT_TRUE(LoadedModuleIsGlobal("game"));
    EXPECT_TRUE(LoadedModuleIsGlobal("system"));
    // Lua compares functions by identity, so this shows that the named rows did not end up sharing
    // one function.
    EXPECT_TRUE(h.True("game.netcommand ~= game.netcommand2 and game.leave ~= game.start"));
}

TEST(GameRowTables, TheAutoPlayRowsStandAt337To353And356To419And493AndAreNotBuiltYet) {
    WindowLogicHarness h;
    const std::vector<std::string> game = RowNames("game_rows.txt");
    ASSERT_EQ(game.size(), 642u);
    std::vector<int> autoPlay;
    // Positions count from 0 and both range ends are included: 337 to 353 gives 17 rows, 356 to
    // 419 gives 64, and 493 adds one, which makes the 82 checked below. Inserting or removing a
    // row ahead of these shifts them and must be matched here.
    for (int i = 337; i <= 353; ++i) autoPlay.push_back(i);
    for (int i = 356; i <= 419; ++i) autoPlay.push_back(i);
    autoPlay.push_back(493);
    ASSERT_EQ(autoPlay.size(), 82u);
    EXPECT_EQ(game[337], "setrobotisrun");
    EXPECT_EQ(game[493], "isdef");
    for (int i : autoPlay) {
        // The counter is taken anew before each call, so the search below sees only events traced
        // from this row's call onwards and not those of an earlier row.
        const uint32_t from = GetTraceRing().Counter();
        ASSERT_TRUE(h.Run("game." + game[i] + "(1, 2, 3)")) << game[i];
        bool traced = false;
        // Other events may be traced during the call as well, so the loop looks for one whose name
        // and text both match. The event's data is read as a zero-terminated string holding the
        // row name.
        for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
            traced |= e.name == "NotBuiltRow" && std::string(reinterpret_cast<const char*>(e.data)) == game[i];
        EXPECT_TRUE(traced) << game[i] << " (row " << i << ") is traced as not built, the first time it runs";
    }
}

TEST(GameRowTables, AScriptGlobalGameThatIsNotATableIsReportedAndSystemIsStillRegistered) {
    // The harness starts without a proc so that the script can set its globals first; registration
    // happens in MakeProc, and the conflict has to exist by then.
    WindowLogicHarness h(false);
    ASSERT_TRUE(h.Run("game = 1 system = nil"));
    // The capture encloses MakeProc alone, so the text searched below is what registration wrote
    // to stderr.
    testing::internal::CaptureStderr();
    h.MakeProc();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("name conflict for module 'game'"), std::string::npos) << errors;
    // Shows that the conflict over "game" does not end the registration early: "system", which was
    // nil before, is a table with its functions.
    EXPECT_TRUE(h.True("type(system) == 'table' and type(system.isfullscreen) == 'function'"));
    EXPECT_TRUE(LoadedModuleIsGlobal("system"));
    EXPECT_TRUE(h.True("type(game) == 'table' and type(game.netcommand) == 'function'"))
        << "the library takes the place of the script's value";
}

// ---- the adapter ----

namespace {

// Counts runs of Three, AfterUnread and Top; the other bodies below leave it alone. The cases
// compare it before and after a call to show that a rejected call never reached the body.
int bodyRuns = 0;
uint32_t Three(LuaNum a, LuaNum b, LuaNum c) {
    ++bodyRuns;
    return a + b + c;
}
// The middle parameter takes up a position but its value is ignored, so nil and a table are both
// accepted there. Weighting the first by 100 shows which argument landed where: (4, nil, 7) gives
// 4 * 100 + 7 = 407.
uint32_t AfterUnread(LuaNum a, LuaUnread, LuaNum c) {
    ++bodyRuns;
    return a * 100 + c;
}
// Returns its argument unchanged, so the cases see the conversion alone: -1 wraps to 4294967295
// and 2.9 is cut to 2.
uint32_t Number(LuaNum n) { return n; }
// The result goes back as text because a Lua number is a double and cannot hold every 64-bit value
// exactly.
std::string Serial(LuaSerial serial) { return std::to_string(serial.value); }
// The body has no value to give; the empty result type tells the adapter to answer with the top of
// the call's stack.
LuaTop Top() {
    ++bodyRuns;
    return {};
}
// A number that does not resolve to a live record of this kind arrives as an empty reference, so
// the test is required before the access. The increment lets a test count the calls that did
// resolve.
void Ref(LuaRef<ScriptRefKind::DragRecord, DragRecord> record) {
    if (record) ++record->value;
}

// Covers the row makers in use: LuaFn for the free functions above, StageRow for members of
// StageWindowUi, and NotBuiltRowFunction for a row with no body. The list has no null end row.
constexpr luaL_Reg kAdapterRows[] = {
    {"three", LuaFn<&Three>},
    {"unread", LuaFn<&AfterUnread>},
    {"number", LuaFn<&Number>},
    {"serial", LuaFn<&Serial>},
    {"top", LuaFn<&Top>},
    {"ref", LuaFn<&Ref>},
    {"autosortready", StageRow<&StageWindowUi::IsAutoSortReady>},
    {"closetop", StageRow<&StageWindowUi::CloseTopWindow>},
    {"dropbyname", NotBuiltRowFunction<"dropbyname">},
};

}  // namespace

TEST(GameRowAdapter, ArgumentsAreReadByTypeAndAMissingOneRaisesBeforeTheBody) {
    WindowLogicHarness h(false);
    RegisterLuaLibrary(GetLuaObj()->state(), "adapter", kAdapterRows);
    bodyRuns = 0;
    // The serial cases mark the limits of the text conversion. 18446744073709551615 is the largest
    // 64-bit value and '-1' wraps to it; trailing letters, empty text and a number with too many
    // digits give 0; spaces around the digits are allowed. The two "unread" errors and results
    // show that an absent ignored argument is not reported, since unread(4) complains about #3 and
    // not #2.
    struct Case {
        const char* call;
        const char* expected;  // the error text, or the results as "tostring(a) tostring(b)"
    } cases[] = {
        {"adapter.three(1, 2)", "bad argument #3 to 'three' (Not enough parameters)"},
        {"adapter.three()", "bad argument #1 to 'three' (Not enough parameters)"},
        {"adapter.three(1, 2, 3)", "6"},
        {"adapter.unread(4)", "bad argument #3 to 'unread' (Not enough parameters)"},
        {"adapter.unread(4, nil, 7)", "407"},
        {"adapter.unread(4, {}, 7)", "407"},
        {"adapter.number(4294967295)", "4294967295"},
        {"adapter.number(-1)", "4294967295"},
        {"adapter.number(2.9)", "2"},
        {"adapter.serial('18446744073709551615')", "18446744073709551615"},
        {"adapter.serial('-1')", "18446744073709551615"},
        {"adapter.serial('12x')", "0"},
        {"adapter.serial('')", "0"},
        {"adapter.serial('1234567890123456789012345678901234567890')", "0"},
        {"adapter.serial(42)", "42"},
        {"adapter.serial(' 77 ')", "77"},
        {"adapter.serial({})", "bad argument #1 to 'serial' (string expected, got table)"},
        {"adapter.serial()", "bad argument #1 to 'serial' (Not enough parameters)"},
        {"adapter.top('a', 'b', 'c')", "c"},
        {"adapter.autosortready()", "false"},
        {"adapter.closetop(true)", "0"},
        {"adapter.closetop()", "bad argument #1 to 'closetop' (Not enough parameters)"},
        {"adapter.dropbyname(1, 2)", ""},
    };
    // Compiles the call as "return ..." and runs it protected. On an error it strips the leading
    // "chunk:line: " so that the bare message can be compared; the extra parentheses drop gsub's
    // second result, the replacement count. On success it joins the results with spaces, so a call
    // without results gives an empty text.
    ASSERT_TRUE(h.Run("function outcome(f) "
                      "  local r = {pcall(loadstring('return ' .. f))} "
                      "  if not r[1] then return (string.gsub(r[2], '^[^:]*:%d+: ', '')) end "
                      "  local out = {} for i = 2, #r do out[#out + 1] = tostring(r[i]) end "
                      "  return table.concat(out, ' ') "
                      "end"));
    for (const Case& c : cases) {
        const int before = bodyRuns;
        // The call is placed inside a double-quoted Lua string, so the cases may use only single
        // quotes in their Lua text.
        EXPECT_EQ(h.Text("outcome(\"" + std::string(c.call) + "\")"), c.expected) << c.call;
        if (std::string(c.expected).find("bad argument") != std::string::npos)
            EXPECT_EQ(bodyRuns, before) << c.call << ": the body never ran";
    }
}

TEST(GameRowAdapter, TheTopIsTheLastArgumentOrTheCalledFunctionItself) {
    WindowLogicHarness h(false);
    RegisterLuaLibrary(GetLuaObj()->state(), "adapter", kAdapterRows);
    // Counting with select proves that exactly one value comes back, where a plain comparison
    // would silently ignore further results.
    EXPECT_TRUE(h.True("select('#', adapter.top(1, 2, 3)) == 1 and adapter.top(1, 2, 3) == 3"));
    EXPECT_TRUE(h.True("rawequal(adapter.top(), adapter.top)"));
    EXPECT_TRUE(h.True("select('#', adapter.top()) == 1"));
    // A fresh table equals only itself under rawequal, so this shows that the argument itself is
    // returned and not a text or a copy of it.
    EXPECT_TRUE(h.True("(function() local t = {} return rawequal(adapter.top(1, t), t) end)()"));
}

TEST(GameRowAdapter, MemberRowsGiveTheirZeroResultWithoutAProcAndReferencesResolveByKind) {
    WindowLogicHarness h(false);
    RegisterLuaLibrary(GetLuaObj()->state(), "adapter", kAdapterRows);
    DragRecord record;
    // Both numbers refer to the same object and differ only in kind, so the one of the other kind
    // can be rejected only by checking the kind and not the address.
    const uint32_t token = GetScriptRefs().Issue(&record, ScriptRefKind::DragRecord, ScriptRefLife::Owned);
    const uint32_t otherKind = GetScriptRefs().Issue(&record, ScriptRefKind::DragState, ScriptRefLife::Owned);
    // The last value differs from the valid number in a single bit. Each call must still succeed
    // as a script, since an unresolved reference is not an error but a call without effect.
    for (uint32_t forged : {0u, 1u, 0x7FFFFFFFu, otherKind, token ^ 0x10000u}) {
        ASSERT_TRUE(h.Run("adapter.ref(" + std::to_string(forged) + ")"));
        EXPECT_EQ(record.value, 0u) << forged;
    }
    ASSERT_TRUE(h.Run("adapter.ref(" + std::to_string(token) + ")"));
    EXPECT_EQ(record.value, 1u);
    // Revoking goes by object and not by number. The record is a local variable, so its references
    // must not stay valid beyond this test.
    GetScriptRefs().RevokeObject(&record);
    ASSERT_TRUE(h.Run("adapter.ref(" + std::to_string(token) + ")"));
    EXPECT_EQ(record.value, 1u) << "revoked";
    // Without a proc there is no object to call the member on, so each row answers the zero of its
    // result type: false for the bool and 0 for the number.
    EXPECT_TRUE(h.True("adapter.autosortready() == false and adapter.closetop(false) == 0"));
}

// ---- the generic commands ----

TEST(GameRowCommands, NetCommandAndNetCommand2SendTheirFramesWithAbsentValuesAsZero) {
    WindowLogicHarness h;
    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("game.netcommand(81)"));
    ASSERT_TRUE(h.Run("game.netcommand(6, 0x20005)"));
    ASSERT_TRUE(h.Run("game.netcommand(1, -1)"));
    ASSERT_TRUE(h.Run("game.netcommand2(19)"));
    ASSERT_TRUE(h.Run("game.netcommand2(19, 2)"));
    ASSERT_TRUE(h.Run("game.netcommand2(19, 2, 4294967295)"));
    using F = std::vector<uint8_t>;
    // Each frame starts with a two-byte length that does not count itself, low byte first, then a
    // two-byte id, the command byte and four-byte values. For netcommand that is 2 + 1 + 4 = 7,
    // and with the second value of netcommand2 it is 11. The value 0x20005 goes out as 5, 0, 2, 0,
    // and -1 as four 0xFF bytes.
    EXPECT_EQ(capture.frames(), (std::vector<F>{
                                    F{7, 0, 22, 0, 81, 0, 0, 0, 0},
                                    F{7, 0, 22, 0, 6, 5, 0, 2, 0},
                                    F{7, 0, 22, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF},
                                    F{11, 0, 47, 0, 19, 0, 0, 0, 0, 0, 0, 0, 0},
                                    F{11, 0, 47, 0, 19, 2, 0, 0, 0, 0, 0, 0, 0},
                                    F{11, 0, 47, 0, 19, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                                }));
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
    EXPECT_TRUE(h.True("not pcall(game.netcommand)")) << "the command is required";
    // Still six frames: the call without a command failed before it sent anything.
    EXPECT_EQ(capture.frames().size(), 6u);
}

// ---- the ranking window ----

// game.showhitparadedata lists the ranking of the page that the script's globals pick in the
// open ranking window (main page 3 always its row 4, in sub-window 12825); with the window's
// global naming no window nothing is listed.
TEST(GameRowHitParade, ShowHitParadeDataFillsThePickedPageOfTheOpenRankingWindow) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(R"(<window id="12790" class="1" style="1" range="0,0,100,100"/>)"));
    CWndBase* window = h.Open(12790, "WND_HITPARADEWIN");
    ASSERT_NE(window, nullptr);
    // The entries are placed under type 11, row 4, page 2, while the script below sets ALIGN to 1.
    // The two differ on purpose of the rule that main page 3 always uses row 4.
    h.stage().HitParade().Lists().List(HitParadeLists::Index(11, 4, 2)).assign(3, RankingEntry());
    // Puts a recording stage UI in place of the real one for this scope. The destructor restores
    // the real links even when a fatal check leaves the test early, and it runs before the harness
    // goes, because it is declared later.
    struct RecordingWindowSide {
        stage_test::RecordingStageUi ui;
        RecordingWindowSide() { RegisterStageUi(&ui); }
        ~RecordingWindowSide() { RegisterUiLogicLinks(); }
    } recording;
    // Drops calls recorded earlier, so the count of one below belongs to this script alone.
    stage_test::SeamCalls().clear();
    ASSERT_TRUE(h.Run("HITPARADE_DATA_SELECT_MAIN_PAGE = 3 HITPARADE_DATA_SELECTPAGE4_TYPE = 11 "
                      "HITPARADE_DATA_SELECTPAGE4_ALIGN = 1 HITPARADE_DATA_SELECTPAGE4_PAGE = 2 "
                      "game.showhitparadedata()"));
    const auto fills = stage_test::SeamCallsOf("FillHitParadeList");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].args.at(0), std::to_string(window->handle));
    EXPECT_EQ(fills[0].args.at(1), "12825");
    // Cleared again so that the empty result proves the second call filled nothing; otherwise the
    // first fill would still be listed.
    stage_test::SeamCalls().clear();
    ASSERT_TRUE(h.Run("WND_HITPARADEWIN = 0 game.showhitparadedata()"));
    EXPECT_TRUE(stage_test::SeamCallsOf("FillHitParadeList").empty());
}

// ---- the quiz ----

// game.QTSelectAns: the chosen answer button stays shown but disabled, the other two are hidden,
// and the answer goes out as out-id 339 (the local server decodes it) with the question ended;
// the row answers the top. Without the quiz window, or for a handle that names no window,
// nothing changes, nothing is sent and nothing is answered.
TEST(GameRowQuiz, TheChosenAnswerStaysShownDisabledAndGoesOut) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(R"(<window id="24753" class="1" style="1" range="0,0,300,120">
        <child>24755</child><child>24756</child><child>24757</child></window>
      <window id="24755" class="5" style="1" range="0,0,90,20"/>
      <window id="24756" class="5" style="1" range="0,30,90,20"/>
      <window id="24757" class="5" style="1" range="0,60,90,20"/>)"));
    CWndBase* quiz = h.Open(24753);
    ASSERT_NE(quiz, nullptr);
    CWndBase* buttons[3] = {h.Child(quiz, 24755), h.Child(quiz, 24756), h.Child(quiz, 24757)};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(buttons[i], nullptr);
        // Gives the buttons the distinct numbers 1, 2 and 3; the button chosen below carries 2.
        buttons[i]->appdata = uint32_t(i + 1);
    }
    QuizState& state = h.stage().Quiz().State();
    state.key = "QZ7f2Lk9Pw3xR8mB";
    state.questionId = 905;
    // Any value other than -1 serves here, so that the change to -1 at the end is visible.
    state.countdown = 7;
    stage_test::RequestCapture capture;
    // The middle button is chosen, so the buttons to be hidden lie on both sides of it.
    const std::string chosen = std::to_string(buttons[1]->handle);

    // No quiz window yet (the global is not set): nothing.
    EXPECT_EQ(h.Number("select('#', game.QTSelectAns(" + chosen + "))"), 0);
    EXPECT_TRUE(capture.frames().empty());
    h.Run("WND_QUESTION = " + std::to_string(quiz->handle));
    // The quiz window is now known, which leaves the unknown button handle as the only reason to
    // refuse. select('#') counts results, so it tells no answer at all from an answer of nil.
    EXPECT_EQ(h.Number("select('#', game.QTSelectAns(123456))"), 0);
    EXPECT_TRUE(capture.frames().empty());
    for (CWndBase* b : buttons) EXPECT_TRUE(WindowLogicHarness::Shown(b));

    // With both the window and the button valid the row gives one result, its top, and carries out
    // the whole change checked below.
    EXPECT_EQ(h.Number("select('#', game.QTSelectAns(" + chosen + "))"), 1);
    EXPECT_FALSE(WindowLogicHarness::Shown(buttons[0]));
    EXPECT_TRUE(WindowLogicHarness::Shown(buttons[1]));
    EXPECT_FALSE(WindowLogicHarness::Enabled(buttons[1]));
    EXPECT_FALSE(WindowLogicHarness::Shown(buttons[2]));
    ASSERT_EQ(capture.frames().size(), 1u);
    // Reads the two bytes at offset 2, the id that follows the length.
    EXPECT_EQ(window_logic_test::FrameField(capture.frames()[0], 2, 2), 339u);
    std::string decoded;
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames(), &decoded));
    EXPECT_NE(decoded.find("\"question_id\": 905"), std::string::npos) << decoded;
    // A countdown of -1 is the state of a question that has ended.
    EXPECT_EQ(state.countdown, -1);
}

// ---- the item drag record ----

namespace {

// HANDLERS is a placeholder for event attributes. Each test replaces it, with logging handlers or
// with nothing, before the text is loaded.
const char kSlotWindows[] = R"(<window id="700" class="1" style="1" range="0,0,100,100" HANDLERS/>)";

}  // namespace

TEST(GameRowDragRecord, ADragRowFillsTheRecordAndBothDropReadersSeeTheSameWords) {
    WindowLogicHarness h;
    std::string xml = kSlotWindows;
    xml.replace(xml.find("HANDLERS"), 8, ui_harness::UiHarness::LogHandlers());
    ASSERT_TRUE(h.LoadWindows(xml));
    CWndBase* slot = h.Open(700);
    ASSERT_NE(slot, nullptr);
    // p2 is the event's second parameter and carries the drag-state reference, and h is the slot's
    // handle. The remaining four numbers are chosen to differ, so a swapped field would show.
    h.ui().SetEventAction("OnDrag", "game.putdragdata(p2, h, 1, 0x8000, 700, 0x30005)");
    // The braces collect the results of the game row into a list, while the window reader returns
    // one table with named fields. Both read the same reference within the same event.
    h.ui().SetEventAction("OnDrop", "dropped = {game.getdropdata(p2)} table_words = window.getdropdata(p2)");
    CWndManagerEx& manager = h.ui().Wnd();
    const uint32_t slotToken = GetScriptRefs().Issue(&manager.drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
    h.Fire(slot, kWndEvDrag, 0, slotToken);
    StageWindowUi& side = h.side();
    // Fatal, because the reference for the drop is issued on this pointer next.
    ASSERT_EQ(manager.drag.data, &side.dragRecord);
    EXPECT_EQ(side.dragRecord.sourceHandle, slot->handle);
    EXPECT_EQ(side.dragRecord.value, 0x30005u);
    // A drop gets a reference to the record itself, a different kind from the drag-state reference
    // that the drag event received.
    const uint32_t recordToken = GetScriptRefs().Issue(manager.drag.data, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    h.Fire(slot, kWndEvDrop, 0, recordToken);
    // The hexadecimal words come back in decimal: 0x8000 is 32768, and 0x30005 is 3 * 65536 + 5 =
    // 196613.
    EXPECT_EQ(h.Text("table.concat(dropped, ' ')"), std::to_string(slot->handle) + " 1 32768 700 196613");
    EXPECT_TRUE(h.True("table_words.dwID == dropped[1] and table_words.dwType == 1 and table_words.dwSet == 32768 "
                       "and table_words.dwMark == 700 and table_words.dwSimpleData == 196613"));
    EXPECT_EQ(side.dragRecord.value, 0x30005u) << "nothing clears the record after a drop";
}

TEST(GameRowDragRecord, ForgedStaleAndWrongKindNumbersMakeBothRowsDoNothing) {
    WindowLogicHarness h;
    CWndManagerEx& manager = h.ui().Wnd();
    StageWindowUi& side = h.side();
    // The last field is the value that the checks below expect to remain 5; a row that wrongly
    // wrote to the record would leave 9 there.
    side.dragRecord = {1, 2, 3, 4, 5};
    std::string xml = kSlotWindows;
    xml.replace(xml.find("HANDLERS"), 8, "");
    ASSERT_TRUE(h.LoadWindows(xml));
    CWndBase* window = h.Open(700);
    ASSERT_NE(window, nullptr);
    const uint32_t staleSlot = GetScriptRefs().Issue(&manager.drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
    const uint32_t staleRecord = GetScriptRefs().Issue(&side.dragRecord, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    // Ends the life of transient references. The order matters: the two issued before this call
    // become stale, and the two issued after it stay live for the rest of the test.
    EndScriptTick();
    const uint32_t liveSlot = GetScriptRefs().Issue(&manager.drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
    const uint32_t liveRecord = GetScriptRefs().Issue(&side.dragRecord, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    // Kept as doubles because that is what a script can pass, including numbers outside the 32-bit
    // range such as -1 and 1e300. The window handle is a real number of another sort, and both
    // stale references are tried on both rows.
    const double forged[] = {0, 1, 2147483647.0, double(window->handle), double(staleSlot), double(staleRecord),
                             4294967295.0, -1, 1e300};
    // Starts from null, so any row that accepted a bad number would be seen by the pointer it
    // sets.
    manager.drag.data = nullptr;
    for (double number : forged) {
        char text[64];
        // Seventeen significant digits reproduce any double exactly, so the script receives the
        // same number that is in the list.
        std::snprintf(text, sizeof text, "%.17g", number);
        ASSERT_TRUE(h.Run(std::string("game.putdragdata(") + text + ", 9, 9, 9, 9, 9)")) << text;
        EXPECT_EQ(manager.drag.data, nullptr) << text;
        EXPECT_EQ(side.dragRecord.value, 5u) << text;
        EXPECT_TRUE(h.True(std::string("select('#', game.getdropdata(") + text + ")) == 0")) << text;
    }
    // A reference of the other kind.
    ASSERT_TRUE(h.Run("game.putdragdata(" + std::to_string(liveRecord) + ", 9, 9, 9, 9, 9)"));
    EXPECT_EQ(manager.drag.data, nullptr);
    // Both references are live at this point, so only the mismatch of kind can make the rows
    // refuse them.
    EXPECT_TRUE(h.True("select('#', game.getdropdata(" + std::to_string(liveSlot) + ")) == 0"));
    EXPECT_EQ(side.dragRecord.value, 5u);
    // The live ones work.
    ASSERT_TRUE(h.Run("game.putdragdata(" + std::to_string(liveSlot) + ", 9, 9, 9, 9, 9)"));
    EXPECT_EQ(manager.drag.data, &side.dragRecord);
    // select(5, ...) starts at the fifth result, which is the value word and was written as 9 by
    // the call above.
    EXPECT_EQ(h.Number("select(5, game.getdropdata(" + std::to_string(liveRecord) + "))"), 9);
}

TEST(GameRowDragRecord, TheEndOfTheProcRevokesTheRecordsReferencesAndEmptiesIt) {
    WindowLogicHarness h;
    StageWindowUi& side = h.side();
    // Non-zero fields and a set drag pointer stand for a drag in progress, so that the clearing
    // done by the end of the proc can be observed.
    side.dragRecord = {1, 2, 3, 4, 5};
    h.ui().Wnd().drag.data = &side.dragRecord;
    // One reference of each life is issued, because the end of the proc has to revoke an owned one
    // as well as a transient one.
    const uint32_t owned = GetScriptRefs().Issue(&side.dragRecord, ScriptRefKind::DragRecord, ScriptRefLife::Owned);
    const uint32_t transient = GetScriptRefs().Issue(&side.dragRecord, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    h.EndProc();
    EXPECT_EQ(GetScriptRefs().Resolve<DragRecord>(owned, ScriptRefKind::DragRecord), nullptr);
    EXPECT_EQ(GetScriptRefs().Resolve<DragRecord>(transient, ScriptRefKind::DragRecord), nullptr);
    EXPECT_EQ(h.ui().Wnd().drag.data, nullptr) << "the window manager no longer points at it";
    EXPECT_EQ(side.dragRecord.value, 0u);
    // The row itself is still registered after the proc has ended; it answers nothing because the
    // reference no longer resolves.
    EXPECT_TRUE(h.True("select('#', game.getdropdata(" + std::to_string(owned) + ")) == 0"));
}

// ---- every row ----

TEST(GameRowSweep, EveryRowRunsWithAndWithoutAProcOnPlausibleArguments) {
    // Each row is called four times: with nothing, with small numbers, with numeric texts, and
    // with edge values such as -1, 2^32, 0.5 and an empty text. A "bad argument" error is
    // accepted, as the sets fit no row's types in particular; any other error is collected with
    // the row's name. Table order is unspecified, so rows must cope with being called after any
    // other row.
    WindowLogicHarness h(false);
    // Rows that leave the world or need a window are called like every other; the arguments are
    // numbers, numeric texts and a serial text.
    ASSERT_TRUE(h.Run("function sweep(lib) "
                      "  local failed = {} "
                      "  for name, f in pairs(lib) do "
                      "    for _, args in ipairs({{}, {1, 2, 3, 4, 5, 6}, {'1', '2', '3', '4', '5', '6'}, "
                      "                           {0, -1, 4294967296, 0.5, '', '123456789012'}}) do "
                      "      local ok, err = pcall(f, unpack(args)) "
                      "      if not ok and not string.find(err, 'bad argument', 1, true) then "
                      "        failed[#failed + 1] = name .. ': ' .. tostring(err) "
                      "      end "
                      "    end "
                      "  end "
                      "  return table.concat(failed, '; ') "
                      "end"));
    ASSERT_TRUE(h.Run("local g, s = {}, {} for k, v in pairs(game or {}) do g[k] = v end "
                      "for k, v in pairs(system or {}) do s[k] = v end saved_game, saved_system = g, s"));
    // Registered by a proc that then ended: the rows stay.
    h.MakeProc();
    // Ending the proc leaves the libraries in the Lua state, so the two sweeps that follow run the
    // rows with no stage behind them.
    h.EndProc();
    EXPECT_EQ(h.Text("sweep(game)"), "");
    EXPECT_EQ(h.Text("sweep(system)"), "");
    h.MakeProc();
    // Catches the requests that rows send now that a proc exists; their content is not compared
    // here.
    stage_test::RequestCapture capture;
    EXPECT_EQ(h.Text("sweep(system)"), "");
    EXPECT_EQ(h.Text("sweep(game)"), "");
}

// ---- the start of an item drag ----

TEST(ItemDrag, TheCursorTakesTheIconsTintOnlyWhenTheIconHasItsColourValues) {
    WindowLogicHarness h;
    // The icons' frames are not in any folder: the drag shape stays empty, the tint is the icon's.
    ASSERT_TRUE(h.LoadWindows("<icon id='1' dir='wnd' normal='a' attrib='0x400' basebias='7' basecolor='8' "
                              "baserange='9' maskbias='10' maskcolor='11' maskrange='12'/>"
                              "<icon id='2' dir='wnd' normal='a' basebias='7'/>"));
    // The cursor state is shared by the whole process, so it is reset here and again at the end to
    // keep tests independent of each other.
    ResetSoftCursor();
    BeginItemDrag(1);
    const SoftCursorState& cursor = GetSoftCursorState();
    EXPECT_EQ(cursor.dragShape, nullptr);
    ASSERT_TRUE(cursor.tintOn);
    // The six attributes differ, so the comparison also proves their order: bias, colour and range
    // of the base first, then the same three of the mask.
    EXPECT_EQ((std::vector<int>{cursor.tint[0].bias, cursor.tint[0].colour, cursor.tint[0].range, cursor.tint[1].bias,
                                cursor.tint[1].colour, cursor.tint[1].range}),
              (std::vector<int>{7, 8, 9, 10, 11, 12}));
    // Icon 2 does give a base bias but lacks the flag, so the flag decides and not the presence of
    // a value. The tint left on by icon 1 must be switched off.
    BeginItemDrag(2);
    EXPECT_FALSE(GetSoftCursorState().tintOn) << "an icon without flag 0x400";
    // Switches the tint on again, so that the missing icon 3 has something to clear.
    BeginItemDrag(1);
    BeginItemDrag(3);
    EXPECT_FALSE(GetSoftCursorState().tintOn) << "a missing icon";
    EXPECT_EQ(GetSoftCursorState().dragShape, nullptr);
    ResetSoftCursor();
}
