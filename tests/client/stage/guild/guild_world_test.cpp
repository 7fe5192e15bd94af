// The own guild end to end against the local game server (tools/loginserver) over the real
// connection: the chat command "guild" brings the guild block, the members and the notice, which
// reach the guild record and the own character's label; "guild check" is answered with guild
// command 17, which the server accepts; the server logs no bad request.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/world/chars/char_object.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace guild_world_test {

const char* kGuildWorldKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

class GuildWorld : public stage_test::WorldEntryTest {
protected:
    GuildWorld() : WorldEntryTest(kGuildWorldKinds, true) {}
    bool SayToServer(const char* text) {
        RequestWriter chat(1, int64_t(2 + std::strlen(text) + 1));
        chat.bytes(2, text, std::strlen(text) + 1);
        return ::SendRequest(chat);
    }
};

TEST_F(GuildWorld, TheServersGuildFillsTheRecordAndItsCheckIsAnswered) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->IsEntered() && proc->OwnCharacter(); })) << "waiting step " << proc->waitingStep;

    ASSERT_TRUE(SayToServer("guild"));
    const OwnGuild& guild = proc->Guild().Guild();
    ASSERT_TRUE(TickUntil([&] { return !guild.Notice().empty(); }));
    EXPECT_STREQ(guild.block.name, "Dawn");
    EXPECT_STREQ(guild.block.rankNames[0], "Chief");
    EXPECT_EQ(guild.block.mark, 3u);
    EXPECT_EQ(guild.members.size(), 2u);
    EXPECT_EQ(guild.Notice(), "Meet at the well at dusk.");
    const auto* own = dynamic_cast<const CCharObject*>(proc->OwnCharacter());
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->guildName, "Dawn");
    EXPECT_EQ(own->guildValue, 3);

    ASSERT_TRUE(SayToServer("guild check"));
    ASSERT_TRUE(TickUntil([&] { return server.Count("guild check answered") == 1; })) << server.Lines("guild command");
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

}  // namespace guild_world_test
