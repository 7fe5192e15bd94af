// The exchange and PDComp messages through the offline stage proc with the recording window side
// and feature records, messages made by the local server's encoders: the exchange opens only for
// the own character while the item lock is idle (the bag window first when it is not open), its
// results become chat lines, the exchanges already made reach the window side as pairs; the
// PDComp record that Lua reads as "gPDComp" takes the values of messages 368 to 370 and the
// composer's Lua functions are called with integers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/exchange/exchange_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/client_utils.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace exchange_area_test {

namespace ts = testing_support;
using stage_test::EncodeServerMessage;

// The id under which MakeOwn creates the own character. Tests that send a message before MakeOwn
// check that it then has no effect.
constexpr uint32_t kOwnId = 20001;

// The four chat lines by text id. Message 338 maps its result onto them: 1 gives 2693, 2 gives
// 377, 3 gives 1612 and 4 gives 2694, so the ids do not follow the order of the results.
const char* kExchangeTexts = R"(<root>
  <string id="377" text="Not enough materials."/><string id="1612" text="The bag is full."/>
  <string id="2693" text="Exchange made."/><string id="2694" text="This exchange is closed."/>
</root>)";

// Window 3150 stands for the open bag window in the test of message 337, which creates it and
// stores its handle in the Lua global WND_ITEM.
const char* kExchangeWindows = R"(<root>
  <window id="3150" class="1" style="0x1" range="0,0,200,200"/>
</root>)";

// Every function the handlers call records its name and arguments; the composer's functions also
// record what "gPDComp" holds when they run.
const char* kComposerRecorder = R"(
CALLS = ''
local function args(...)
  local t = {}
  for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end
  return table.concat(t, ',')
end
local function rec(name, extra)
  _G[name] = function(...)
    CALLS = CALLS .. name .. '(' .. args(...) .. ')' .. (extra and extra(...) or '') .. ' '
  end
end
local function record()
  return '[' .. gPDComp:gettoken() .. ' ' .. gPDComp:getwinningattrib() .. ' ' .. gPDComp:getwinningattribvalue() .. ']'
end
for _, name in ipairs({'CreateItemWnd', 'CreateExchangeWnd', 'AddPDAttrib', 'RemovePDAttrib', 'UpdatePDAttrib',
                       'SetPDCompItem'}) do rec(name) end
for _, name in ipairs({'OpenPDCompWnd', 'OnUpdateWinningAttrib', 'OnOpenDouble', 'OnUpdateDecomp'}) do
  rec(name, record)
end
rec('OnGetAttrib', function() return '{' .. gPDComp:getenergy(11) .. '}' end)
rec('UpdatePDAttribEnergy', function(i) return '{' .. gPDComp:getenergy(i) .. '}' end)
)";

// Fixture that holds one offline stage with its Lua state, tables and sprites. Calls are observed
// in two places: Lua functions append to the global CALLS, window side calls go to SeamCalls(). A
// test reads them through Lua() and Seams().
class ExchangeMessages : public testing::Test {
protected:
    // The object definitions and texts are loaded before the stage exists, and the closing Clear
    // drops whatever the setup itself recorded, so a test starts with both records empty.
    void SetUp() override {
        ts::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        ts::WriteFile(dir_ / "msg.xml", kExchangeTexts);
        CreateStringArena();
        ASSERT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        // The Lua state first: the proc publishes its record as "gPDComp" when it is made.
        ASSERT_TRUE(InitWindowLua(&luaWnd_));
        // The harness sits behind a unique_ptr because it must be made after the Lua state and
        // destroyed before it; a plain member would be constructed before SetUp runs.
        h_ = std::make_unique<stage_test::StageHarness>();
        ASSERT_TRUE(GetLuaObj()->RunBuffer(kComposerRecorder, std::strlen(kComposerRecorder), "recorder"));
        // The loader ignores the path it is given and hands back kExchangeWindows, so the resource
        // name in the LoadWindowResource call below needs no file on disk.
        h().wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kExchangeWindows;
            return true;
        });
        ASSERT_TRUE(h().wnd.LoadWindowResource("setting\\exchange.xml", false));
        // The stage only borrows the fixture's sprite manager through this raw pointer, so
        // TearDown has to take it back before the sprites are deleted.
        h().stage().spriteManager_ = &sprites_;
        Clear();
    }
    // Undoes SetUp in reverse: the stage lets go of the sprites, the sprites go, then the harness,
    // and only then the Lua state in which the stage published its record. The text and object
    // tables are freed last.
    void TearDown() override {
        h().stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        h_.reset();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
    }
    stage_test::StageHarness& h() { return *h_; }
    // Creates the player object and makes it the main player by its handle; the assertion proves
    // that the stage now finds it as the own character. Clear then removes the calls made by the
    // creation, so that they do not show up in the next expectation.
    void MakeOwn() {
        if (CSprite* own = h().stage().GetOrCreatePlayerObject(kOwnId, true)) sprites_.mainPlayer = own->handle;
        ASSERT_NE(h().stage().OwnCharacter(), nullptr);
        Clear();
    }
    // Resets both records. CALLS must become an empty string and not nil, because the recorder
    // appends to it with the Lua operator "..", which fails on nil. lua_setfield pops the pushed
    // string, so the Lua stack is left as it was.
    void Clear() {
        stage_test::SeamCalls().clear();
        lua_State* L = GetLua().state();
        lua_pushstring(L, "");
        lua_setfield(L, LUA_GLOBALSINDEX, "CALLS");
    }
    // Reads the recorded calls and then uses them up, so two reads in a row do not give the same
    // text. The PDComp session relies on this: it never calls Clear between its steps.
    std::string Lua() {
        std::string text = stage_test::RecordedLuaCalls();
        stage_test::TakeLuaText("CALLS");
        return text;
    }
    // The window side's calls, without the questions to the records.
    std::string Seams() {
        // Joins the calls as "name(args)" with one space between them, for example
        // "UpdateExchangeWnd(1)". ItemLockBusy is left out because it is a question, not an
        // effect. Unlike Lua(), this does not empty the record; loops clear SeamCalls()
        // themselves.
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            if (c.name != "ItemLockBusy")
                out += (out.empty() ? "" : " ") + c.name + "(" + stage_test::Join(c.args) + ")";
        return out;
    }
    // The values are JSON text for the server's encoder. Besides the fields of the message, tests
    // pass "count" to contradict the number of records and "truncate" to get a message that must
    // be ignored.
    void Send(int id, const std::string& values = "{}") { h().Receive(EncodeServerMessage(id, values)); }
    // A reference to the stage's live record, so each read after a Send shows the current values
    // and not a copy from before.
    const PDComp& Record() { return h().stage().pdComp; }

    ts::TempDir dir_;
    CWndManagerEx luaWnd_;
    // Constructed with the fixture, so the recording window side is in place before SetUp makes
    // the harness, and it outlives the harness, which TearDown resets.
    stage_test::RecordingSeams seams_;
    std::unique_ptr<stage_test::StageHarness> h_;
    CSpriteManager sprites_;
};

}  // namespace exchange_area_test

using namespace exchange_area_test;

TEST_F(ExchangeMessages, TheExchangeOpensForTheOwnCharacterWhileTheItemLockIsIdle) {
    // In order: each step's exchange id is the one the message names; the id kept afterwards.
    struct Case {
        const char* what;
        bool own, lockBusy, bagOpen;
        int sent;
        const char* lua;
        const char* seams;
        // The exchange id the stage holds after the step. A refused message leaves the earlier id:
        // the busy lock row sends 4 and still expects 3.
        int kept;
    } cases[] = {
        {"without the own character nothing happens", false, false, false, 2, "", "", 0},
        {"the bag window opens first", true, false, false, 3, "CreateItemWnd() CreateExchangeWnd()",
         "UpdateExchangeWnd(1)", 3},
        {"a busy item lock keeps the exchange shut", true, true, false, 4, "", "", 3},
        {"an open bag window stays", true, false, true, 5, "CreateExchangeWnd()", "UpdateExchangeWnd(1)", 5},
    };
    // The rows share one stage and must stay in this order. The first needs a stage without the
    // own character, which the second row creates and which then remains for the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.own && !h().stage().OwnCharacter()) MakeOwn();
        // An open bag is a real window whose handle stands in WND_ITEM. With it the message must
        // call CreateExchangeWnd alone, without CreateItemWnd before it.
        if (c.bagOpen) {
            CWndBase* bag = h().wnd.CreateWnd(3150, 0, 0, nullptr);
            ASSERT_NE(bag, nullptr);
            GetLua().SetGlobalInt("WND_ITEM", int(bag->handle));
        }
        stage_test::SeamAnswers()["ItemLockBusy"] = c.lockBusy ? 1 : 0;
        // Cleared after the preparations, so that only calls caused by message 337 are compared.
        Clear();
        Send(337, R"({"exchange_id": )" + std::to_string(c.sent) + "}");
        EXPECT_EQ(Lua(), c.lua);
        EXPECT_EQ(Seams(), c.seams);
        EXPECT_EQ(h().stage().Exchange().ExchangeId(), c.kept);
    }
    // The answers live outside the fixture object, so the test empties them itself; a busy lock
    // left there could change what another test sees.
    stage_test::SeamAnswers().clear();
}

TEST_F(ExchangeMessages, ResultsOneToFourWriteTheirChatLine) {
    Send(338, R"({"result": 1})");
    EXPECT_EQ(Seams(), "") << "no line without the own character";
    MakeOwn();
    // Results 5, 0 and -1 lie just outside or below the valid range 1 to 4 and must write nothing;
    // a null line marks them.
    const std::pair<int, const char*> cases[] = {
        {1, "Exchange made."}, {2, "Not enough materials."}, {3, "The bag is full."}, {4, "This exchange is closed."},
        {5, nullptr},          {0, nullptr},                 {-1, nullptr},
    };
    for (const auto& [result, line] : cases) {
        Send(338, R"({"result": )" + std::to_string(result) + "}");
        EXPECT_EQ(Seams(), line ? std::string("AddSystemMessage(") + line + " 7 0 null)" : "") << result;
        stage_test::SeamCalls().clear();
    }
}

TEST_F(ExchangeMessages, TheExchangesMadeReachTheWindowSideAsPairs) {
    Send(395, R"({"records": [{"key": 1, "value": 2}]})");
    EXPECT_EQ(Seams(), "") << "nothing without the own character";
    MakeOwn();
    // An empty list is a valid message and still reaches the window side. The last three rows
    // claim more records than they carry and must be dropped whole. 536870912 is 2^29: with pairs
    // of 8 bytes the size would be 2^32, which wraps to 0 in 32 bits and would pass a careless
    // length check.
    const struct {
        const char* values;
        const char* seams;
    } cases[] = {
        {R"({"records": [{"key": 301, "value": 2}, {"key": 302, "value": -1}]})", "AddExchangeRows([301,2,302,-1])"},
        {R"({"records": []})", "AddExchangeRows([])"},
        {R"({"count": 3, "records": [{"key": 301, "value": 2}, {"key": 302, "value": 1}]})", ""},
        {R"({"count": 4294967295, "records": [{"key": 301, "value": 2}]})", ""},
        {R"({"count": 536870912})", ""},
    };
    for (const auto& c : cases) {
        // The trace counter is taken before the message is sent, so only its own traces are
        // counted: exactly one for a dropped message, none for an accepted one.
        const uint32_t mark = GetTraceRing().Counter();
        Send(395, c.values);
        EXPECT_EQ(Seams(), c.seams) << c.values;
        const bool dropped = std::string(c.seams).empty();
        EXPECT_EQ(stage_test::TracesSince(mark).size(), dropped ? 1u : 0u) << c.values << ": a drop is traced";
        stage_test::SeamCalls().clear();
    }
}

// A PDComp session, message by message: what the record holds afterwards (token, winning
// attribute, its value, energies 3 and 11) and what the composer's functions were called with
// (each also shows the record as its script reads it through "gPDComp").
TEST_F(ExchangeMessages, APDCompSessionSetsTheRecordThatLuaReadsAndCallsTheComposer) {
    // Twelve energies, indexed from 0: index 3 holds 40 and index 11, the last, holds 120. Indexes
    // 12 and -1 are therefore refused in the steps below.
    const std::string energies = "[10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120]";
    // The steps build on each other, so a row without effect repeats the record of the row before.
    // In message 369 of kind 2, c packs two signed 16-bit numbers: 196612 is 3 * 65536 + 4 and
    // gives (3,4), -131067 is -2 * 65536 + 5 and gives (-2,5). With c = -1 the call is made but a
    // and b are not stored.
    struct Step {
        int id;
        std::string values;
        const char* lua;
        int32_t token, attrib, value, energy3, energy11;
    } steps[] = {
        {368,
         R"({"token": 40, "winning_attrib": 7, "winning_attrib_value": 120, "flag": 1, "value_d": -2, "value_e": 5,
             "energies": )" + energies + "}",
         "OpenPDCompWnd(true,-2,5)[40 7 120]", 40, 7, 120, 40, 120},
        {368, R"({"token": 40, "winning_attrib": 7, "winning_attrib_value": 120, "flag": 0, "value_d": 127,
                  "value_e": -128, "energies": )" + energies + "}",
         "OpenPDCompWnd(false,127,-128)[40 7 120]", 40, 7, 120, 40, 120},
        {369, R"({"kind": 1, "a": 8, "b": 150, "c": 35})", "OnUpdateWinningAttrib()[35 8 150]", 35, 8, 150, 40, 120},
        {369, R"({"kind": 2, "a": 9, "b": 160, "c": 196612})", "OnOpenDouble(3,4)[35 9 160]", 35, 9, 160, 40, 120},
        {369, R"({"kind": 2, "a": 5, "b": 170, "c": -131067})", "OnOpenDouble(-2,5)[35 5 170]", 35, 5, 170, 40, 120},
        {369, R"({"kind": 2, "a": 1, "b": 1, "c": -1})", "OnOpenDouble(-1,-1)[35 5 170]", 35, 5, 170, 40, 120},
        {369, R"({"kind": 3, "a": 11, "b": 77})", "OnGetAttrib(){77}", 35, 5, 170, 40, 77},
        {369, R"({"kind": 3, "a": 12, "b": 66})", "", 35, 5, 170, 40, 77},
        {369, R"({"kind": 3, "a": -1, "b": 66})", "", 35, 5, 170, 40, 77},
        {369, R"({"kind": 4, "a": 1, "b": 1, "c": 1})", "", 35, 5, 170, 40, 77},
        {370, R"({"kind": 1, "p": 1, "r": 2, "q": 3})", "AddPDAttrib(1,2,3)", 35, 5, 170, 40, 77},
        {370, R"({"kind": 2, "p": 1, "r": 2, "q": 3})", "RemovePDAttrib(1,2)", 35, 5, 170, 40, 77},
        {370, R"({"kind": 3, "p": 1, "r": 2, "q": 3, "s": 4, "t": 5, "u": -6})", "UpdatePDAttrib(1,2,3,4,5,-6)", 35, 5,
         170, 40, 77},
        {370, R"({"kind": 5, "r": 3, "q": 90})", "UpdatePDAttribEnergy(3){90}", 35, 5, 170, 90, 77},
        {370, R"({"kind": 5, "r": 12, "q": 91})", "", 35, 5, 170, 90, 77},
        {370, R"({"kind": 7, "q": 33})", "OnUpdateDecomp()[33 5 170]", 33, 5, 170, 90, 77},
        {370, R"({"kind": 8, "p": 3101})", "SetPDCompItem(3101)", 33, 5, 170, 90, 77},
        {370, R"({"kind": 6, "p": 1, "r": 1, "q": 1})", "", 33, 5, 170, 90, 77},
        {370, R"({"kind": 5, "r": 3, "q": 1, "truncate": 29})", "", 33, 5, 170, 90, 77},
        {368, R"({"token": 1, "truncate": 64})", "", 33, 5, 170, 90, 77},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.id) + " " + s.values);
        Send(s.id, s.values);
        // The bracketed part of the text is the record as Lua saw it during the call, so it also
        // proves that the values are stored before the composer is called. The checks below read
        // the same record from C++.
        EXPECT_EQ(Lua(), s.lua);
        EXPECT_EQ(Record().token, s.token);
        EXPECT_EQ(Record().winningAttrib, s.attrib);
        EXPECT_EQ(Record().winningAttribValue, s.value);
        EXPECT_EQ(Record().energies[3], s.energy3);
        EXPECT_EQ(Record().energies[11], s.energy11);
    }
    // A script reads the values sent through the global after the session.
    const std::string script = "SEEN = gPDComp:gettoken() .. ' ' .. gPDComp:getenergy(3)";
    // 33 is the token set by kind 7 of message 370, and 90 the energy set by kind 5 at index 3.
    // The ignored messages at the end of the session must not have changed either.
    ASSERT_TRUE(GetLuaObj()->RunBuffer(script.data(), script.size(), "script"));
    EXPECT_EQ(stage_test::TakeLuaText("SEEN"), "33 90");
}
