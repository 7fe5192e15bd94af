// The party invitation end to end with the local game server (tools/loginserver) in the demo
// town: the town's other player invites the own character (the chat command "party invite"),
// the window side is asked for the bubble above the own character naming him, the auto-play native's acceptance goes out as
// party command 1 with the inviter's id, and the party that the server then sends fills the
// party list; the server's log holds no bad request and no violation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/stage/attached_wnds.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/links/world_links.h"
#include "client/world/script/autoplay_shared.h"
#include "client/world/script/world_natives.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace party_world_test {

const char* kPartyKinds = "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

// The window side's bubble, which this test puts up itself when the stage asks for it.
const char* kPartyWindows = R"(<root>
  <window id="304" class="1" style="0x1" range="0,0,200,40"/>
</root>)";

class PartyWithTheTownsPlayer : public stage_test::WorldEntryTest {
protected:
    PartyWithTheTownsPlayer() : WorldEntryTest(kPartyKinds, true) {}
    void SetUp() override {
        WorldEntryTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(InitWindowLua(&wnd));
        wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kPartyWindows;
            return true;
        });
        ASSERT_TRUE(wnd.LoadWindowResource("setting\\party.xml", false));
    }
    void TearDown() override {
        WorldEntryTest::TearDown();
        DestroyWindowLua();
    }
    bool Say(const char* text) {
        RequestWriter chat(1, int64_t(2 + std::strlen(text) + 1));
        chat.bytes(2, text, std::strlen(text) + 1);
        return ::SendRequest(chat);
    }
};

}  // namespace party_world_test

using namespace party_world_test;

TEST_F(PartyWithTheTownsPlayer, AnInvitationAcceptedByTheAutoPlayFillsThePartyList) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));
    auto bubbles = [&] { return stage_test::SeamCallsOf("ShowPartyInviteBubble"); };

    ASSERT_TRUE(Say("party invite"));
    ASSERT_TRUE(TickUntil([&] { return !bubbles().empty(); }));
    const std::string inviter = proc->Party().LastInviterName();
    EXPECT_EQ(bubbles().at(0).args, (std::vector<std::string>{inviter, "0", "1800"}));
    CWndBase* bubble = wnd.CreateWnd(304, 0, 0, nullptr);
    ASSERT_NE(bubble, nullptr);
    proc->AttachWndToObject(kSlotInvitation, proc->OwnCharacter()->handle, bubble->handle, kAttachCentre, kAttachCentre,
                            1800, 0, true);
    EXPECT_NE(server.Lines("party").find("\"inviter\": \"" + inviter + "\""), std::string::npos)
        << inviter << " in\n" << server.Lines("party");
    ASSERT_NE(proc->Party().LastInviterId(), 0);

    // The natives see the proc's objects as the world's scripts would.
    RegisterWorldNatives(proc->spriteManager_);
    autoplay::NativeAcceptPartyInvite(0, "");
    RegisterWorldNatives(nullptr);
    EXPECT_EQ(proc->GetObjectAttachedWnd(kSlotInvitation, proc->OwnCharacter()->handle), 0u)
        << "the answer takes the bubble away";
    ASSERT_TRUE(TickUntil([&] { return proc->Party().List().count == 1; })) << server.Lines("party");
    EXPECT_STREQ(proc->Party().List().members[0].name, inviter.c_str());
    EXPECT_EQ(proc->Party().PartyLeaderId(), proc->Party().LastInviterId()) << "the inviter leads his party";
    EXPECT_FALSE(proc->Party().IsPartyLeader());
    EXPECT_NE(server.Lines("party").find("\"joined\""), std::string::npos) << server.Lines("party");
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}
