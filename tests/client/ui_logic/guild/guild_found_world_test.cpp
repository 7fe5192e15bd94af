// Founding a guild end to end against the local game server (tools/loginserver) over the real
// connection: the creation row sends out-id 65, which the server decodes and answers with the
// guild's messages (block, members, notice) that fill the own guild and refresh the guild window;
// a notice sent as guild command 10 comes back as the guild's notice; the server logs no bad
// request.
#include <gtest/gtest.h>

#include <string>

#include "client/stage/stage_proc.h"
#include "client/ui_logic/guild/guild_rows.h"
#include "client/ui_logic/guild/guild_window.h"
#include "client/ui_logic/party/party_rows.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"

namespace guild_found_world_test {

const char* kGuildWorldKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

class GuildFoundWorld : public stage_test::WorldEntryTest {
protected:
    GuildFoundWorld() : WorldEntryTest(kGuildWorldKinds, true) {}
};

TEST_F(GuildFoundWorld, AFoundedGuildFillsTheWindowAndItsNoticeComesBack) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->IsEntered() && proc->OwnCharacter(); })) << "waiting step " << proc->waitingStep;

    const OwnGuild& guild = proc->Guild().Guild();
    EXPECT_EQ(guild_window::GuildId(guild), 0u);
    const size_t refreshes = stage_test::SeamCallsOf("UpdateGuildWnd").size();
    guild_rows::CreateGuild("Ember", {1});
    ASSERT_TRUE(TickUntil([&] { return guild.members.size() == 4; })) << server.Lines("request");
    EXPECT_EQ(server.Count("guild created"), 1) << server.Lines("request");
    EXPECT_NE(server.Lines("request").find("\"name\": \"Ember\""), std::string::npos) << server.Lines("request");
    EXPECT_STREQ(guild.block.name, "Ember");
    EXPECT_EQ(guild_window::GuildId(guild), 77u);
    EXPECT_EQ(guild_window::GuildLevel(guild), 1);
    EXPECT_EQ(guild.block.mark, 0u);  // the default logo
    const guild_window::MemberView own = guild_window::ViewOf(guild.members.at(proc->Character().Own().id));
    EXPECT_EQ(own.rank, 0);
    EXPECT_EQ(own.online, 1);
    EXPECT_GT(stage_test::SeamCallsOf("UpdateGuildWnd").size(), refreshes);

    // A second founding while in the guild sends nothing.
    guild_rows::CreateGuild("Other", {1});
    GuildCommand({10}, {0}, {0}, {"Meet at the mill."});
    // The kept copy goes: only the server's notice message brings the text back.
    proc->Guild().Guild().SetNotice("");
    ASSERT_TRUE(TickUntil([&] { return server.Count("guild command") == 1 && guild.Notice() == "Meet at the mill."; }));
    EXPECT_EQ(server.Count("guild created"), 1);
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

}  // namespace guild_found_world_test
