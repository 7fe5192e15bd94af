// The party and the pet end to end with the local game server (tools/loginserver) in the demo
// town: the server's "party" command makes the town's other player a party member, whose name the
// party rows read and whose HP share a party bar follows; leaving the party goes out as party
// command 4 and the server's answer empties the list and the bar. The server's "pet" command
// summons the demo character's fox from its bag slot, whose values reach the pet window's rows.
// The server's log holds no bad request and no violation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui_logic/party/party_rows.h"
#include "client/ui_logic/pets/pet_windows.h"
#include "client/world/items/item.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace party_window_world_test {

const char* kKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000202\n";

// A party bar as the demo's party window has one per member.
const char* kBarWindow = R"(<root>
  <window id="32010" class="7" style="0x1" range="0,0,94,14"/>
</root>)";

class PartyWindowWorld : public stage_test::WorldEntryTest {
protected:
    PartyWindowWorld() : WorldEntryTest(kKinds, true) {}
    void SetUp() override {
        WorldEntryTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(InitWindowLua(&wnd));
        wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kBarWindow;
            return true;
        });
        ASSERT_TRUE(wnd.LoadWindowResource("setting\\bar.xml", false));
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

}  // namespace party_window_world_test

using namespace party_window_world_test;

TEST_F(PartyWindowWorld, ThePartyFillsTheBarAndLeavingEmptiesIt) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));

    ASSERT_TRUE(Say("party"));
    ASSERT_TRUE(TickUntil([&] { return proc->Party().List().count == 1; })) << server.Lines("party");
    const std::string member = GetPartnerName(LuaInt{0});
    EXPECT_FALSE(member.empty());
    EXPECT_EQ(member, proc->Party().List().members[0].name);
    EXPECT_NE(GetPartnerId(LuaInt{0}), 0u);
    EXPECT_EQ(GetPartnerNum(), 1);
    auto* bar = dynamic_cast<CWndProgress*>(wnd.CreateWnd(32010, 0, 0, nullptr));
    ASSERT_NE(bar, nullptr);
    BindPartyMemberBar(0, bar->handle);
    EXPECT_EQ(bar->value, 100u) << "the server's member has all his HP";

    GroupLeave();
    ASSERT_TRUE(TickUntil([&] { return proc->Party().List().count == 0; })) << server.Lines("party");
    EXPECT_NE(server.Lines("party").find("\"command\": 4"), std::string::npos) << server.Lines("party");
    bar->Process();
    EXPECT_EQ(bar->value, 0u) << "the member is gone";
    EXPECT_EQ(GetPartnerName(LuaInt{0}), "");

    // The demo character's fox comes out of bag slot 30.
    ASSERT_TRUE(Say("pet"));
    ASSERT_TRUE(TickUntil([&] { return proc->Objects().OwnPetMirror().maxHp != 0; })) << server.Lines("pet");
    const CItem* fox = proc->GetActivePetItem();
    ASSERT_NE(fox, nullptr);
    EXPECT_EQ(fox->header.slot, 30);
    EXPECT_STREQ(fox->pet.name.data(), "Fox");
    EXPECT_EQ(pets::GetPetHp(), 48);
    EXPECT_EQ(pets::GetPetMaxHp(), 60);
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}
