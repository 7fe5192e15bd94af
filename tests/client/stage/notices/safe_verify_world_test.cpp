// The second password end to end against the local game server (tools/loginserver) over the real
// connection: message 2 brings the set flag, a protected action asks for the password, the digits
// go out as request 73, a wrong password is refused and asked again, the right one resumes the
// waiting action; three wrong ones in a row lock the player out for the server's seconds, during
// which every protected action is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/notices/notices_area.h"
#include "client/stage/notices/safe_verify_password.h"
#include "client/stage/stage_proc.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace safe_verify_world_test {

const char* kDemoKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5001\nProcess = 0x80000202\n[OBJECT]\nSequence = 5002\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5003\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000202\n[OBJECT]\nSequence = 5102\nProcess = 0x80010202\n";

class SafeVerifyWorld : public stage_test::WorldEntryTest {
protected:
    SafeVerifyWorld() : WorldEntryTest(kDemoKinds, true) { GetSafeVerifyRun() = {}; }
    ~SafeVerifyWorld() override { GetSafeVerifyRun() = {}; }
};

// The scripts' calls the gate made through the window side ("function window").
std::vector<std::string> ScriptCalls() {
    std::vector<std::string> out;
    for (const auto& call : stage_test::SeamCallsOf("CallWithWndHandler")) out.push_back(call.args.at(0));
    return out;
}

int Answers(stage_test::GameServerProcess& server, const std::string& result) {
    int n = 0;
    for (const std::string& line : server.Log())
        n += line.find("\"event\": \"second password\"") != std::string::npos &&
             line.find("\"result\": \"" + result + "\"") != std::string::npos;
    return n;
}

}  // namespace safe_verify_world_test

using namespace safe_verify_world_test;
using namespace safe_verify;

TEST_F(SafeVerifyWorld, AProtectedActionWaitsForTheServersAnswer) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--second-password", "2468"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered(); }));
    EXPECT_TRUE(proc->IsSafeVerifySet()) << "message 2's set flag";
    NoticesArea& notices = proc->Notices();

    stage_test::SeamCalls().clear();
    EXPECT_EQ(proc->CheckSafeVerify(kSaleInterface), kAsked);
    EXPECT_EQ(ScriptCalls(), std::vector<std::string>{"CreateSafeVerifyWnd"});

    // A wrong password: refused, asked again, the action still waits.
    stage_test::SeamCalls().clear();
    ASSERT_TRUE(notices.EnterSafeVerify("1357"));
    ASSERT_TRUE(TickUntil([&] { return !ScriptCalls().empty(); }));
    EXPECT_EQ(ScriptCalls(), std::vector<std::string>{"CreateSafeVerifyWnd"});
    EXPECT_EQ(notices.PendingAction(), kSaleInterface);
    // The right one: the waiting action resumes.
    stage_test::SeamCalls().clear();
    ASSERT_TRUE(notices.EnterSafeVerify("2468"));
    ASSERT_TRUE(TickUntil([&] { return !ScriptCalls().empty(); }));
    EXPECT_EQ(ScriptCalls(), std::vector<std::string>{"CreateSaleInterface"});
    EXPECT_EQ(notices.PendingAction(), 0);
    EXPECT_EQ(proc->CheckSafeVerify(kSaleInterface), kLetThrough);
    EXPECT_EQ(Answers(server, "accepted"), 1);
    EXPECT_EQ(Answers(server, "refused"), 1);
    EXPECT_EQ(server.Violations(), "");
}

TEST_F(SafeVerifyWorld, ThreeWrongPasswordsLockThePlayerOut) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--second-password", "2468", "--second-password-lockout", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered(); }));
    NoticesArea& notices = proc->Notices();
    EXPECT_EQ(proc->CheckSafeVerify(kOpenBank), kAsked);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(notices.EnterSafeVerify("1111"));
        ASSERT_TRUE(TickUntil([&] { return Answers(server, "refused") == k + 1; }));
    }
    ASSERT_TRUE(TickUntil([&] { return notices.LockoutLeft() > 0; }));
    EXPECT_EQ(notices.PendingAction(), 0) << "the lockout forgets the waiting action";
    EXPECT_GT(notices.LockoutLeft(), 590);
    EXPECT_LE(notices.LockoutLeft(), 600);
    stage_test::SeamCalls().clear();
    EXPECT_EQ(proc->CheckSafeVerify(kOpenBank), kRefused);
    EXPECT_TRUE(ScriptCalls().empty()) << "nothing is asked during the lockout";
    const auto lines = stage_test::SeamCallsOf("AddSystemMessage");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].args.at(1), "7");
    // The server refuses even the right password while its lockout runs.
    ASSERT_TRUE(notices.EnterSafeVerify("2468"));
    ASSERT_TRUE(TickUntil([&] { return Answers(server, "locked") == 1; }));
    EXPECT_EQ(Answers(server, "accepted"), 0);
    EXPECT_EQ(server.Violations(), "");
}
