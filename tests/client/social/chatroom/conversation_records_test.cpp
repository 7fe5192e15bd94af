// The conversation messages as the local server encodes them, dispatched into a stage proc with
// the real social records: the conversation table after member entries with long, short and empty
// tails, an entry that runs past its message, members leaving, the own character leaving, and
// every room closed; the chat-room directory's own room and its master.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/stage/social_records.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {


// Each member as name/id/logo index/head kind.
std::string ConversationMembers(const SocialRecords& social, uint32_t id) {
    const CChatRoomTable& table = social.chatRooms;
    if (!table.HasRoom(id)) return "not held";
    std::string out;
    for (uint32_t m : table.GetMemberIds(id))
        out += (out.empty() ? "" : " ") + std::string(table.GetMemberName(m)) + "/" + std::to_string(m) + "/" +
               std::to_string(table.GetLogoIndex(m)) + "/" + std::to_string(table.GetHeadKind(m));
    return out;
}

std::string Entry(const std::string& name, uint32_t id, const std::string& tail) {
    return R"({"server_number": 1, "name": ")" + name + R"(", "character_id": )" + std::to_string(id) +
           R"(, "tail": ")" + tail + "\"}";
}
std::string Info(uint32_t character, int kind, uint32_t room, const std::string& name, uint32_t member,
                 const std::string& tail) {
    return R"({"character_id": )" + std::to_string(character) + R"(, "kind": )" + std::to_string(kind) +
           R"(, "room_id": )" + std::to_string(room) + R"(, "server_number": 1, "name": ")" + name +
           R"(", "member_id": )" + std::to_string(member) + R"(, "tail": ")" + tail + "\"}";
}

TEST(ConversationRecords, TheTableFollowsTheMessages) {
    stage_test::FeatureFixture f;
    f.stage().Character().Own().id = 20001;
    SocialRecords& social = f.social();
    // Each step: a message, then the members of a conversation as the table holds them. Every
    // message is encoded in one run of the local server's encoder.
    const std::string all = "Hero/20001/3/1 Wren/30001/-1/0 Juna/30002/-1/0 Ivo/30003/9/2";
    struct Step {
        stage_test::ServerMessage message;
        uint32_t conversation;
        std::string members;
    } steps[] = {
        {{292, Info(20001, 8, 42, "Hero", 20001, "0300000001")}, 42, "Hero/20001/3/1"},
        // Tails of 4 and 0 bytes hold no logo index and head kind: no logo (-1) and head kind 0,
        // not read from the next entry.
        {{291, R"({"kind": 8, "room_id": 42, "members": [)" + Entry("Wren", 30001, "07000000") + ", " +
                   Entry("Juna", 30002, "") + ", " + Entry("Ivo", 30003, "0900000002ffff") + "]}"},
         42, all},
        // An entry running past the message drops it whole: the entry before it is not added.
        {{291, R"({"kind": 8, "room_id": 42, "members": [)" + Entry("Mira", 30004, "05000000") +
                   R"(, {"name": "Rook", "character_id": 30005, "tail_length": 200, "tail": "00"}]})"},
         42, all},
        // Members for a conversation the table does not hold are ignored.
        {{291, R"({"kind": 8, "room_id": 77, "members": [)" + Entry("Mira", 30004, "") + "]}"}, 77, "not held"},
        // Another member leaves; then the own character, which closes the conversation.
        {{293, Info(30002, 8, 42, "Juna", 30002, "")}, 42, "Hero/20001/3/1 Wren/30001/-1/0 Ivo/30003/9/2"},
        {{293, Info(20001, 8, 42, "Hero", 20001, "")}, 42, "not held"},
    };
    std::vector<stage_test::ServerMessage> asked;
    for (const Step& step : steps) asked.push_back(step.message);
    asked.push_back({288, R"({"character_id": 20001, "kind": 6, "room_id": 41, "title": "Tea house"})"});
    asked.push_back({297, R"({"master_id": 30001, "room_id": 41, "master": "Wren"})"});
    asked.push_back({292, Info(20001, 8, 43, "Hero", 20001, "")});
    asked.push_back({301, R"({"character_id": 30001})"});
    asked.push_back({301, R"({"character_id": 20001})"});
    const std::vector<std::vector<uint8_t>> messages = stage_test::EncodeServerMessages(asked);
    ASSERT_EQ(messages.size(), asked.size());
    size_t next = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message.values);
        f.Receive(messages[next++]);
        EXPECT_EQ(ConversationMembers(social, step.conversation), step.members);
    }
    const auto receive = [&] { f.Receive(messages[next++]); };

    // The own room: in the directory with the own character as master, then a new master.
    receive();
    receive();
    ChatRoomEntry room;
    ASSERT_TRUE(social.roomDirectory.GetRoom(41, &room));
    EXPECT_EQ(room.name, "Tea house");
    EXPECT_EQ(room.master, "Wren");
    EXPECT_EQ(room.memberCount, 1);
    EXPECT_EQ(room.capacity, 50);

    // Every room closed: for another character nothing changes; for the own one all goes.
    receive();
    receive();
    EXPECT_EQ(social.chatRooms.size(), 1u);
    EXPECT_EQ(social.roomDirectory.size(), 1u);
    receive();
    EXPECT_EQ(social.chatRooms.size(), 0u);
    EXPECT_EQ(social.roomDirectory.size(), 0u);
}

}  // namespace
