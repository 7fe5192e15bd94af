// The exchange and PDComp scenarios of the local game server (tools/loginserver) end to end over
// the real connection, with the recording window side: the chat command "pdcomp" runs a composer
// session that the composer's Lua functions see through "gPDComp"; "exchange" opens the demo's
// exchange group with the exchanges already made, and an exchange confirmed (out-id 328) is
// answered with its result and the new count.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "client/stage/exchange/exchange_area.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace exchange_world_test {

const char* kDemoKinds = "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

// The composer's functions record their arguments and the record as "gPDComp" shows it then.
const char* kExchangeWorldRecorder = R"(
CALLS = ''
local function rec(name)
  _G[name] = function(...)
    local t = {}
    for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end
    CALLS = CALLS .. name .. '(' .. table.concat(t, ',') .. ')[' .. gPDComp:gettoken() .. ' ' ..
            gPDComp:getwinningattrib() .. ' ' .. gPDComp:getwinningattribvalue() .. ' ' .. gPDComp:getenergy(3) ..
            ' ' .. gPDComp:getenergy(11) .. '] '
  end
end
for _, name in ipairs({'OpenPDCompWnd', 'OnUpdateWinningAttrib', 'OnOpenDouble', 'OnGetAttrib', 'AddPDAttrib',
                       'UpdatePDAttrib', 'RemovePDAttrib', 'UpdatePDAttribEnergy', 'OnUpdateDecomp', 'SetPDCompItem',
                       'CreateItemWnd', 'CreateExchangeWnd'}) do rec(name) end
)";

class ExchangeWorld : public stage_test::WorldEntryTest {
protected:
    ExchangeWorld() : WorldEntryTest(kDemoKinds, true) {}
    void SetUp() override {
        WorldEntryTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(InitWindowLua(&wnd));
    }
    void TearDown() override {
        WorldEntryTest::TearDown();
        DestroyWindowLua();
    }
    std::string Calls() {
        std::string text = stage_test::RecordedLuaCalls();
        stage_test::TakeLuaText("CALLS");
        return text;
    }
    std::string SeamsOf(const char* name) {
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCallsOf(name))
            out += (out.empty() ? "" : " ") + c.name + "(" + stage_test::Join(c.args) + ")";
        return out;
    }
};

}  // namespace exchange_world_test

using namespace exchange_world_test;

TEST_F(ExchangeWorld, APDComposerSessionAndAnExchangeFromTheServer) {
    stage_test::RecordingSeams seams;
    const std::string commands = dir_ / "commands.txt";
    std::ofstream(commands).flush();
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--commands", commands, "--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->IsEntered(); }));
    ASSERT_TRUE(GetLuaObj()->RunBuffer(kExchangeWorldRecorder, std::strlen(kExchangeWorldRecorder), "recorder"));

    std::ofstream(commands, std::ios::app) << "pdcomp\n";
    ASSERT_TRUE(TickUntil([&] { return stage_test::RecordedLuaCalls().find("SetPDCompItem") != std::string::npos; }));
    EXPECT_EQ(Calls(),
              "OpenPDCompWnd(true,-2,5)[40 7 120 40 120] OnUpdateWinningAttrib()[35 8 150 40 120] "
              "OnOpenDouble(3,4)[35 9 160 40 120] OnGetAttrib()[35 9 160 40 77] AddPDAttrib(1,2,3)[35 9 160 40 77] "
              "UpdatePDAttrib(1,2,3,4,5,6)[35 9 160 40 77] RemovePDAttrib(1,2)[35 9 160 40 77] "
              "UpdatePDAttribEnergy(3)[35 9 160 90 77] OnUpdateDecomp()[33 9 160 90 77] "
              "SetPDCompItem(3101)[33 9 160 90 77]")
        << "the server's session in its order, each step seen through gPDComp";

    stage_test::SeamCalls().clear();
    std::ofstream(commands, std::ios::app) << "exchange\n";
    ASSERT_TRUE(TickUntil([&] { return !stage_test::SeamCallsOf("AddExchangeRows").empty(); }));
    EXPECT_EQ(proc->Exchange().ExchangeId(), 1) << "the demo's exchange group";
    EXPECT_EQ(Calls(), "CreateItemWnd()[33 9 160 90 77] CreateExchangeWnd()[33 9 160 90 77]");
    EXPECT_EQ(SeamsOf("UpdateExchangeWnd"), "UpdateExchangeWnd(1)");
    EXPECT_EQ(SeamsOf("AddExchangeRows"), "AddExchangeRows([1,2])") << "exchange 1 made twice before";

    // The exchange made twice more: the server answers with result 1 (text 2693's line) and the
    // new count.
    stage_test::SeamCalls().clear();
    ASSERT_TRUE(SendFixedRequest(kExchangeConfirmLayout, {1, 2}));
    ASSERT_TRUE(TickUntil([&] { return !stage_test::SeamCallsOf("AddExchangeRows").empty(); }));
    EXPECT_EQ(SeamsOf("AddExchangeRows"), "AddExchangeRows([1,4])");
    const auto lines = stage_test::SeamCallsOf("AddSystemMessage");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].args.at(1), "7") << "a system line";
    EXPECT_EQ(server.Violations(), "");
}
