// The own guild through the stage proc's dispatch, with the local server's encoder making the
// messages: guild events as one table (their lines, label changes and the closing guild-window
// refresh), the leave with its rejoin wait, contributions that never go below zero, the guild
// block with its default rank names and the own label, members, the notice, invitations, the
// guild check's answer (checked by the local server's decoder), indexes outside their arrays,
// and the guild-application messages handed to the application lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/guild/own_guild.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace guild_test {

using stage_test::SeamCall;
using stage_test::SeamCalls;
using stage_test::SeamAnswers;
using stage_test::SeamCallsOf;

constexpr uint32_t kOwnId = 20001, kOtherServerId = 30001, kHeldMemberId = 1002;
constexpr int64_t kNow = 1700000000;

// The guild ids (or applicant ids) of the records a list operation was given, "7,8".
std::string GuildRecordIds(std::span<const uint8_t> bytes, size_t size, size_t idAt) {
    std::string out;
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        const uint32_t id = uint32_t(bytes[at + idAt]) | uint32_t(bytes[at + idAt + 1]) << 8 |
                            uint32_t(bytes[at + idAt + 2]) << 16 | uint32_t(bytes[at + idAt + 3]) << 24;
        out += (out.empty() ? "" : ",") + std::to_string(id);
    }
    return bytes.size() % size ? out + "+" + std::to_string(bytes.size() % size) : out;
}

// The recording social records, with the records the guild-application operations are given.
class GuildApplyRecording : public stage_test::RecordingSocialRecords {
public:
    void GuildApplySetAll(std::span<const uint8_t> records) override {
        SeamCalls().push_back({"GuildApplySetAll", {GuildRecordIds(records, 60, 4)}});
    }
    void GuildApplySetPage(int page, std::span<const uint8_t> entries) override {
        SeamCalls().push_back({"GuildApplySetPage", {std::to_string(page), GuildRecordIds(entries, 56, 0)}});
    }
    bool GuildApplyAdd(int page, std::span<const uint8_t> entry) override {
        SeamCalls().push_back({"GuildApplyAdd", {std::to_string(page), GuildRecordIds(entry, 56, 0)}});
        return true;
    }
    void GuildApplyReviewSet(std::span<const uint8_t> records) override {
        SeamCalls().push_back({"GuildApplyReviewSet", {GuildRecordIds(records, 48, 0)}});
    }
};
struct GuildApplyRecordingRegistration {
    GuildApplyRecordingRegistration() {
        RegisterSocialRecords([](CStageProc&) -> std::unique_ptr<ISocialRecords> {
            return std::make_unique<GuildApplyRecording>();
        });
    }
};

const char* kGuildDefinitions =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
    "[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

const char* kGuildTexts = R"(<root>
  <string id="560" text="event ten"/><string id="666" text="Leader"/><string id="667" text="Officer"/>
  <string id="668" text="Member"/><string id="669" text="Novice"/><string id="670" text="Beyond"/>
  <string id="672" text="%s joined"/><string id="673" text="%s was removed"/><string id="674" text="%s left"/>
  <string id="675" text="%s up to %d"/><string id="676" text="%s down to %d"/><string id="677" text="%s leads"/>
  <string id="678" text="dissolved"/><string id="679" text="%s is now %s"/><string id="688" text="ends in %s"/>
  <string id="1761" text="%s %s gave %d"/><string id="2114" text="renamed %s"/>
  <string id="643" text="%s invites you to %s"/><string id="2369" text="too soon"/>
</root>)";

// The stage proc with recording seams, another player "Wren" in view, the own character, the
// guild texts and a Lua recorder of the guild window's functions.
class Guild : public testing::Test {
protected:
    Guild() : clock_(0, kNow * 1000000) {
        SetClockSource(&clock_);
        testing_support::WriteFile(dir_ / "objects.def", kGuildDefinitions);
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        testing_support::WriteFile(dir_ / "msg.xml", kGuildTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        EXPECT_TRUE(GetLuaObj()->RunBuffer(kRecorder, std::strlen(kRecorder), "recorder"));
        h.stage().spriteManager_ = &sprites;
        h.stage().Character().Own().id = kOwnId;
        CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true);
        if (own) sprites.mainPlayer = own->handle;
        h.Receive(stage_test::PlayerAppear(kOtherServerId, "Wren"));
        SeamCalls().clear();
        stage_test::TakeLuaText("CALLS");
    }
    ~Guild() override {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
        SetClockSource(nullptr);
    }
    OwnGuild& guild() { return h.stage().Guild().Guild(); }
    CCharObject* Char(uint32_t serverId) {
        return dynamic_cast<CCharObject*>(sprites.GetObject(sprites.FindHandleByServerId(serverId)));
    }
    void Send(int id, const std::string& json) { h.Receive(stage_test::EncodeServerMessage(id, json)); }
    void Event(uint32_t subject, int event, const std::string& name, uint32_t a = 0, uint32_t b = 0) {
        Send(83, R"({"subject": )" + std::to_string(subject) + R"(, "event": )" + std::to_string(event) +
                     R"(, "name": ")" + name + R"(", "a": )" + std::to_string(a) + R"(, "b": )" + std::to_string(b) + "}");
    }
    // The guild "Dawn" with mark 3, the own character as chief and Wren (member 1002, rank 2).
    void JoinDawn() {
        Send(85, R"({"block": {"value": 120, "name": "Dawn", "rank0": "Chief", "rank2": "Friend", "mark": 3, "bank": 900}})");
        Send(86, R"({"records": [{"member_id": 20001, "name": "Aster", "rank": 0, "contribution": 40},
                                 {"member_id": 1002, "name": "Wren", "rank": 2, "contribution": 15}]})");
        SeamCalls().clear();
        stage_test::TakeLuaText("CALLS");
    }
    // The recorded calls of the guild's lines, windows, plates and records, "name(arg arg)" each,
    // joined by spaces; then every call is forgotten.
    std::string TakeCalls() {
        static const std::set<std::string> kShown = {"GuildApplySetAll", "GuildApplySetPage", "GuildApplyAdd", "GuildApplyRemove",
            "GuildApplyRefresh", "GuildApplyReviewSet",
            "AddSystemMessage", "UpdateGuildWnd", "UpdateBankWnd", "QueueQuestNpcMarks", "ShowPlayerPlate",
            "ShowGuildInviteBubble", "DeleteGuildApplyList", "DeleteGuildApplyReviewList", "GuildApplyReviewRemove"};
        std::string out;
        for (const SeamCall& c : SeamCalls()) {
            if (!kShown.count(c.name)) continue;
            std::string args;
            for (const std::string& a : c.args) args += (args.empty() ? "" : " ") + a;
            out += (out.empty() ? "" : " ") + c.name + "(" + args + ")";
        }
        SeamCalls().clear();
        return out;
    }

    static constexpr const char* kRecorder =
        "CALLS = '' "
        "function UpdateGuildButton() CALLS = CALLS .. 'B ' end "
        "function CloseGuildApplyWnd() CALLS = CALLS .. 'C ' end "
        "function OnGuildContribOverflowWarning() CALLS = CALLS .. 'O ' end "
        "function OpenLookGuildInfoWnd(a, b) CALLS = CALLS .. 'I:' .. a .. '/' .. b .. ' ' end";

    ManualClock clock_;
    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    GuildApplyRecordingRegistration applyRecording_;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

// Every event of message 83 for another member (held) and for the own character: its line, the
// label of the character it names, and the guild-window refresh that closes it.
TEST_F(Guild, EventsWriteTheirLinesChangeTheLabelsAndRefreshTheGuildWindow) {
    struct Case {
        uint32_t subject;
        int event;
        const char* name;
        uint32_t a, b;
        const char* calls;  // the recorded window-side calls
        const char* wrenGuild;  // Wren's guild label afterwards
    };
    const Case cases[] = {
        {kHeldMemberId, 1, "Wren", 0, 0, "AddSystemMessage(Wren joined 7 0 null) UpdateGuildWnd()", "Dawn"},
        {kHeldMemberId, 4, "Wren", 1, 0, "AddSystemMessage(Wren up to 1 7 0 null) UpdateGuildWnd()", ""},
        {kHeldMemberId, 5, "Wren", 3, 0, "AddSystemMessage(Wren down to 3 7 0 null) UpdateGuildWnd()", ""},
        {kHeldMemberId, 6, "Wren", kOwnId, 0, "AddSystemMessage(Wren leads 7 0 null) UpdateGuildWnd()", ""},
        {kHeldMemberId, 8, "", 1, 77, "UpdateGuildWnd()", ""},
        {2, 9, "Elders", 0, 0, "AddSystemMessage(Member is now Elders 7 0 null) UpdateGuildWnd()", ""},
        {kHeldMemberId, 10, "", 0, 0, "AddSystemMessage(event ten 7 0 null) UpdateGuildWnd()", ""},
        {kHeldMemberId, 19, "Wren", 5, 130, "AddSystemMessage(Member Wren gave 5 7 0 null) UpdateGuildWnd()", ""},
        {kHeldMemberId, 19, "", 5, 140, "UpdateGuildWnd()", ""},
        {0, 20, "", 1500, 0, "UpdateBankWnd() UpdateGuildWnd()", ""},
        {0, 24, "", 0, 0, "UpdateGuildWnd()", ""},
        {0, 32, "", 0, 0, "UpdateGuildWnd()", ""},
        {0, 116, "", 90, 0, "", ""},
        {0, 117, "", 1, 0, "UpdateGuildWnd()", ""},
        {0, 119, "", 1003, 2369, "AddSystemMessage(too soon 7 0 null) GuildApplyReviewRemove(1003) UpdateGuildWnd()", ""},
        {0, 119, "", 1003, 0, "GuildApplyReviewRemove(1003) UpdateGuildWnd()", ""},
        {kHeldMemberId, 3, "Wren", 0, 0, "AddSystemMessage(Wren was removed 7 0 null) UpdateGuildWnd()", ""},
        {kHeldMemberId, 2, "Wren", 0, 0, "AddSystemMessage(Wren left 7 0 null) UpdateGuildWnd()", ""},
    };
    for (const Case& c : cases) {
        JoinDawn();
        Char(kOtherServerId)->guildName[0] = 0;
        Event(c.subject, c.event, c.name, c.a, c.b);
        const std::string calls = TakeCalls();
        if (c.event == 116)
            EXPECT_EQ(calls.rfind("AddSystemMessage(ends in ", 0), 0u) << calls;
        else
            EXPECT_EQ(calls, c.calls) << "event " << c.event;
        EXPECT_EQ(std::string(Char(kOtherServerId)->guildName), c.wrenGuild) << "event " << c.event;
        const std::string lua = stage_test::TakeLuaText("CALLS");
        EXPECT_EQ(lua, c.event == 32 ? "O B " : "B ") << "event " << c.event;
        EXPECT_EQ(guild().block.name, std::string("Dawn")) << "another member's event keeps the guild";
    }
}

// The effects on the guild's record, event by event.
TEST_F(Guild, EventsChangeTheBlockAndTheMembers) {
    JoinDawn();
    Event(kHeldMemberId, 4, "Wren", 1);
    EXPECT_EQ(guild().members.at(kHeldMemberId).rank, 1);
    Event(kHeldMemberId, 6, "Wren", kOwnId);
    EXPECT_EQ(guild().members.at(kHeldMemberId).rank, 0);
    EXPECT_EQ(guild().members.at(kOwnId).rank, 1);
    Event(0, 8, "", 4, 77);
    EXPECT_EQ(guild().block.values[4], 77u);
    Event(3, 9, "Elders");
    EXPECT_STREQ(guild().block.rankNames[3], "Elders");
    Event(0, 17, "", 9);
    EXPECT_EQ(guild().block.mark, 9u);
    EXPECT_EQ(Char(kOwnId)->guildValue, 9) << "the own label takes the mark";
    Event(0, 20, "", 1500);
    EXPECT_EQ(guild().block.bank, 1500u);
    Event(0, 117, "", 1);
    Event(0, 118, "", 2);
    EXPECT_TRUE(guild().block.flagA);
    EXPECT_FALSE(guild().block.flagB);
    Event(0, 25, "Dusk");
    EXPECT_STREQ(guild().block.name, "Dusk");
    EXPECT_EQ(h.stage().ownGuildName, "Dusk");
    Event(kHeldMemberId, 3, "Wren");
    EXPECT_EQ(guild().members.count(kHeldMemberId), 0u) << "a removed member leaves the list";
    EXPECT_EQ(guild().rejoinAt, 0) << "only the own leave starts the wait";
}

// Event 2 for the own character: the guild emptied, its label gone, two hours until it may join
// again (by the injected wall clock). Event 7 dissolves the guild the same way, without a wait,
// and the other members in view lose its name.
TEST_F(Guild, LeavingEmptiesTheGuildAndStartsTheRejoinWait) {
    JoinDawn();
    Send(84, R"({"notice": "Meet at dusk"})");
    ASSERT_STREQ(Char(kOwnId)->guildName, "Dawn");
    clock_.Advance(5000);
    Event(kOwnId, 2, "Aster");
    EXPECT_TRUE(guild().block.empty());
    EXPECT_EQ(guild().block.Encode(), GuildBlock().Encode()) << "the whole block is cleared";
    EXPECT_TRUE(guild().members.empty());
    EXPECT_EQ(guild().Notice(), "");
    EXPECT_EQ(guild().rejoinAt, kNow + 5 + 7200);
    EXPECT_STREQ(Char(kOwnId)->guildName, "");
    EXPECT_EQ(Char(kOwnId)->guildValue, 0);
    EXPECT_EQ(h.stage().ownGuildName, "");
    EXPECT_EQ(SeamCallsOf("DeleteGuildApplyReviewList").size(), 1u);

    JoinDawn();
    std::strcpy(Char(kOtherServerId)->guildName, "Dawn");
    Event(0, 7, "");
    EXPECT_TRUE(guild().block.empty());
    EXPECT_STREQ(Char(kOtherServerId)->guildName, "") << "the dissolved guild's members lose its name";
    EXPECT_EQ(guild().rejoinAt, kNow + 5 + 7200) << "the wait is kept";
}

// Event 19's change is signed; the contribution stays within 0 and the 32-bit range.
TEST_F(Guild, ContributionChangesStopAtZeroAndAtTheTop) {
    struct Case {
        uint32_t start;
        int32_t change;
        uint32_t result;
    };
    for (const Case c : {Case{15, -10, 5}, {15, -16, 0}, {15, INT32_MIN, 0}, {0xFFFFFFF0u, 100, 0xFFFFFFFFu}, {15, 5, 20}}) {
        JoinDawn();
        guild().members.at(kHeldMemberId).contribution = c.start;
        Event(kHeldMemberId, 19, "Wren", uint32_t(c.change), 7);
        EXPECT_EQ(guild().members.at(kHeldMemberId).contribution, c.result) << c.start << " " << c.change;
        EXPECT_EQ(guild().block.value, 7u);
    }
}

// Message 85: the apply window closed and its list deleted, the block taken with empty rank names
// given texts 666 to 669, the guild window refreshed, the quest marks queued and the own label
// set (its plate refreshed when plates show).
TEST_F(Guild, GuildDataFillsDefaultRankNamesAndTheOwnLabel) {
    GetLua().SetGlobalBool("ShowCharInfo", true);
    Send(85, R"({"block": {"value": 120, "name": "Dawn", "rank2": "Friend", "values": [1, 2, 3, 4, 5], "mark": 3, "bank": 900, "flag_b": 1}})");
    EXPECT_STREQ(guild().block.rankNames[0], "Leader");
    EXPECT_STREQ(guild().block.rankNames[1], "Officer");
    EXPECT_STREQ(guild().block.rankNames[2], "Friend");
    EXPECT_STREQ(guild().block.rankNames[3], "Novice");
    EXPECT_EQ(guild().block.value, 120u);
    EXPECT_EQ(guild().block.values[4], 5u);
    EXPECT_EQ(guild().block.bank, 900u);
    EXPECT_TRUE(guild().block.flagB);
    EXPECT_STREQ(Char(kOwnId)->guildName, "Dawn");
    EXPECT_EQ(Char(kOwnId)->guildValue, 3);
    EXPECT_EQ(h.stage().ownGuildName, "Dawn");
    const std::string calls = TakeCalls();
    EXPECT_EQ(calls.rfind("DeleteGuildApplyList() UpdateGuildWnd() QueueQuestNpcMarks() ShowPlayerPlate(", 0), 0u) << calls;
    EXPECT_EQ(stage_test::TakeLuaText("CALLS"), "C B ");
}

// The block's bytes survive a decode and encode whole (the guild window reads the ones the stage
// does not name), and the named fields sit where the local server puts them.
TEST(GuildBlock, TheNamedFieldsReadAndWriteTheServersBytes) {
    const std::vector<uint8_t> m = stage_test::EncodeServerMessage(
        85, R"({"block": {"value": 70000, "name": "Dawn", "rank0": "A", "rank1": "B", "rank2": "C", "rank3": "D",
                "values": [9, 8, 7, 6, 5], "mark": 258, "bank": 65537, "flag_a": 1, "flag_b": 0}})");
    ASSERT_EQ(m.size(), 246u);
    std::vector<uint8_t> raw(m.begin() + 6, m.end());
    raw[9] = 0x5A, raw[50] = 0xA5;  // bytes the stage does not name
    const GuildBlock b = GuildBlock::Decode(std::span<const uint8_t, 240>(raw.data(), 240));
    EXPECT_EQ(b.value, 70000u);
    EXPECT_STREQ(b.name, "Dawn");
    EXPECT_STREQ(b.rankNames[3], "D");
    EXPECT_EQ(b.values[0], 9u);
    EXPECT_EQ(b.mark, 258u);
    EXPECT_EQ(b.bank, 65537u);
    EXPECT_TRUE(b.flagA);
    EXPECT_FALSE(b.flagB);
    const std::array<uint8_t, 240> back = b.Encode();
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), raw);
}

// Members (86) replace the list; a count beyond the message drops it whole. The notice (84) is
// cut by whole characters within 1024 bytes.
TEST_F(Guild, MembersAndNoticeAreTakenWholeOrNotAtAll) {
    JoinDawn();
    ASSERT_EQ(guild().members.size(), 2u);
    EXPECT_EQ(guild().members.at(kHeldMemberId).contribution, 15u);
    EXPECT_EQ(guild().members.at(kHeldMemberId).rank, 2);
    std::vector<uint8_t> m = stage_test::EncodeServerMessage(86, R"({"records": [{"member_id": 5, "rank": 1}]})");
    m[6] = 2;  // names two records, holds one
    h.Receive(m);
    EXPECT_EQ(guild().members.size(), 2u) << "a count beyond the message changes nothing";
    EXPECT_EQ(TakeCalls(), "");
    m[6] = 1;
    h.Receive(m);
    ASSERT_EQ(guild().members.size(), 1u);
    EXPECT_EQ(guild().members.at(5).rank, 1);
    EXPECT_EQ(TakeCalls(), "UpdateGuildWnd()");

    // 1022 ASCII bytes and a two-byte Big5 character: the character does not fit and goes.
    const std::string notice = std::string(1022, 'n') + "\xA4\x40";
    std::vector<uint8_t> n = {84, 0, 0, 0, 0, 0};
    n.insert(n.end(), notice.begin(), notice.end());
    n.push_back(0);
    h.Receive(n);
    EXPECT_EQ(guild().Notice(), std::string(1022, 'n'));
    EXPECT_EQ(TakeCalls(), "UpdateGuildWnd()");
}

// Message 87: with NoGuild the invitation is refused at once (guild command 1, zero values, no
// text) and nothing shows; otherwise the bubble shows text 643 with both names.
TEST_F(Guild, InvitationsShowTheirBubbleOrAreRefused) {
    stage_test::RequestCapture capture;
    Send(87, R"({"inviter": "Wren", "guild": "Dusk"})");
    EXPECT_EQ(TakeCalls(), "ShowGuildInviteBubble(Wren invites you to Dusk)");
    EXPECT_TRUE(capture.frames().empty());

    GetLua().SetGlobalBool("NoGuild", true);
    Send(87, R"({"inviter": "Wren", "guild": "Dusk"})");
    EXPECT_EQ(TakeCalls(), "");
    ASSERT_EQ(capture.frames().size(), 1u);
    const std::string decoded = stage_test::DecodeRequestFrames(capture.frames());
    EXPECT_EQ(decoded, R"({"fields": {"command": 1, "first": 0, "second": 0}, "id": 67, "name": "GuildCommand", )"
                       R"("violations": []})" "\n");
}

// Message 90: byte 135 at 0 asks nothing; at 1 the answer is out-id 67 of 23 bytes with command 17
// at 6 and every other byte 0, as the local server decodes it.
TEST_F(Guild, TheGuildCheckIsAnsweredWithGuildCommand17) {
    stage_test::RequestCapture capture;
    Send(90, R"({"ask": 0})");
    EXPECT_TRUE(capture.frames().empty());
    Send(90, R"({"ask": 1})");
    ASSERT_EQ(capture.frames().size(), 1u);
    std::vector<uint8_t> body(capture.frames()[0].begin() + 2, capture.frames()[0].end());
    std::vector<uint8_t> expected(23, 0);
    expected[0] = 67, expected[6] = 17;
    EXPECT_EQ(body, expected);
    const std::string decoded = stage_test::DecodeRequestFrames(capture.frames());
    EXPECT_NE(decoded.find(R"("name": "GuildCommand")"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("command": 17)"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("violations": [])"), std::string::npos) << decoded;
}

// Indexes outside their arrays write nothing there; the line the event writes still comes.
TEST_F(Guild, IndexesOutsideTheirArraysChangeNothingInTheBlock) {
    struct Case {
        uint32_t subject;
        int event;
        uint32_t a;
        const char* calls;
    };
    const Case cases[] = {
        {4, 9, 0, "AddSystemMessage(Beyond is now Elders 7 0 null) UpdateGuildWnd()"},
        {0xFFFFFFFFu, 9, 0, "AddSystemMessage( is now Elders 7 0 null) UpdateGuildWnd()"},
        {0, 8, 5, "UpdateGuildWnd()"},
        {0, 8, 0xFFFFFFFFu, "UpdateGuildWnd()"},
    };
    for (const Case& c : cases) {
        JoinDawn();
        const std::array<uint8_t, 240> before = guild().block.Encode();
        Event(c.subject, c.event, "Elders", c.a, 99);
        EXPECT_EQ(guild().block.Encode(), before) << "event " << c.event << " index " << c.subject << "/" << c.a;
        EXPECT_EQ(TakeCalls(), c.calls);
    }
}

// The guild-application messages reach the lists only while they exist; pages outside 0 to 5 are
// ignored, counts limited to the page's capacity and to the records the message holds.
TEST_F(Guild, ApplicationMessagesReachTheListsWithinTheirPages) {
    const std::string dawn = R"({"guild_id": 7, "name": "Dawn", "camp": 1})";
    auto page = [](int number, int count) {
        std::string records;
        for (int k = 0; k < count; ++k) records += (k ? ", " : "") + std::string(R"({"guild_id": )") + std::to_string(100 + k) + "}";
        return R"({"page": )" + std::to_string(number) + R"(, "records": [)" + records + "]}";
    };
    struct Case {
        int id;
        std::string values;
        const char* calls;
    };
    const Case cases[] = {
        {421, R"({"records": [{"page": 0, "entry": {"guild_id": 7}}, {"page": 1, "entry": {"guild_id": 8}}]})",
         "GuildApplySetAll(7,8)"},
        {423, R"({"applied": 1, "result": 0, "entry": )" + dawn + "}",
         "GuildApplyAdd(5 7) GuildApplyRemove(0 7) GuildApplyRemove(1 7) GuildApplyRefresh()"},
        {423, R"({"applied": 1, "result": 0, "entry": {"guild_id": 7, "camp": 9}})",
         "GuildApplyAdd(5 7) GuildApplyRemove(0 7) GuildApplyRefresh()"},
        {423, R"({"applied": 0, "result": 0, "entry": )" + dawn + "}", "GuildApplyRemove(5 7) GuildApplyRefresh()"},
        {423, R"({"applied": 1, "result": 2369, "entry": )" + dawn + "}", "AddSystemMessage(too soon 7 0 null)"},
        {424, page(2, 3), "GuildApplySetPage(2 100,101,102)"},
        {424, page(6, 1), ""},
        {424, page(0, 16), "GuildApplySetPage(0 100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115)"},
        {424, page(5, 7), "GuildApplySetPage(5 100,101,102,103,104,105,106)"},
        {425, R"({"entry": {"guild_id": 9}})", "GuildApplySetPage(0 9)"},
        {426, R"({"records": [{"applicant_id": 1003}, {"applicant_id": 0}]})", "GuildApplyReviewSet(1003,0)"},
    };
    for (const bool exists : {false, true}) {
        SeamAnswers()["HasGuildApplyList"] = exists;
        SeamAnswers()["HasGuildApplyReviewList"] = exists;
        for (const Case& c : cases) {
            SeamCalls().clear();
            GetLua().SetGlobalInt("WND_GUILD_APPLY_REVIEW_PAGE", 0);
            Send(c.id, c.values);
            EXPECT_EQ(TakeCalls(), exists ? c.calls : "") << c.id << " " << c.values;
            EXPECT_EQ(GetLua().GetGlobalInt("WND_GUILD_APPLY_REVIEW_PAGE"), exists && c.id == 426 ? 1 : 0);
        }
    }
    // A count beyond the message drops it whole.
    std::vector<uint8_t> m = stage_test::EncodeServerMessage(424, page(1, 2));
    m[10] = 3;
    h.Receive(m);
    EXPECT_EQ(TakeCalls(), "");

    // Message 422 opens the information window only while the application window is open.
    GetLua().SetGlobalInt("WND_GUILD_APPLY", 0);
    Send(422, R"({"guild": "Dawn", "text": "We fish."})");
    EXPECT_EQ(stage_test::TakeLuaText("CALLS"), "");
    GetLua().SetGlobalInt("WND_GUILD_APPLY", 5);
    Send(422, R"({"guild": "Dawn", "text": "We fish."})");
    EXPECT_EQ(stage_test::TakeLuaText("CALLS"), "I:Dawn/We fish. ");
}

}  // namespace guild_test
