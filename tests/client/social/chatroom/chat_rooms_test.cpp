// The conversation table (members by character id, the twelve-member bound, windows, the pair
// rule of private conversations) and the chat-room directory (texts kept in whole characters).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/chatroom/chat_rooms.h"
#include "engine/charset/charset.h"

namespace {

std::vector<uint32_t> MemberIds(const CChatRoomTable& table, uint32_t id) {
    std::vector<uint32_t> ids;
    if (const auto* members = table.Members(id))
        for (const ChatRoomMember& m : *members) ids.push_back(m.characterId);
    return ids;
}

TEST(ChatRoomTable, MembersWindowsAndTheConversationsLife) {
    CChatRoomTable table;
    EXPECT_FALSE(table.AddMember(7, 1, 0, "Wren", 3)) << "a conversation not held takes no member";
    EXPECT_FALSE(table.SetWnd(7, 55));
    table.AddRoom(7);
    table.AddRoom(9);
    ASSERT_TRUE(table.AddMember(7, 1, 0, "Wren", 3));
    ASSERT_TRUE(table.AddMember(7, 2, 1, "Hero", 4));
    ASSERT_TRUE(table.AddMember(7, 1, 5, "Wren2", 8)) << "a present member's record is replaced";
    EXPECT_EQ(MemberIds(table, 7), (std::vector<uint32_t>{1, 2}));
    const ChatRoomMember& wren = table.Members(7)->front();
    EXPECT_STREQ(wren.name, "Wren2");
    EXPECT_EQ(wren.value, 8u);
    EXPECT_EQ(wren.flag, 5);
    EXPECT_TRUE(table.HasPairWith(1));
    EXPECT_FALSE(table.HasPairWith(3));
    ASSERT_TRUE(table.SetWnd(7, 55));
    ASSERT_TRUE(table.SetWnd(9, 66));
    EXPECT_EQ(table.GetWnds(), (std::vector<uint32_t>{55, 66}));
    // A third member: no longer a pair.
    ASSERT_TRUE(table.AddMember(7, 3, 0, "Juna", 0));
    EXPECT_FALSE(table.HasPairWith(1));
    EXPECT_TRUE(table.RemoveMember(7, 3));
    EXPECT_FALSE(table.RemoveMember(7, 3));
    EXPECT_FALSE(table.RemoveMember(8, 1));
    // Closing: the members go, then the conversation with its window.
    table.RemoveMembers(7);
    EXPECT_TRUE(table.HasRoom(7));
    EXPECT_TRUE(MemberIds(table, 7).empty());
    EXPECT_EQ(table.FindWnd(7), 55u);
    table.RemoveWnd(7);
    EXPECT_FALSE(table.HasRoom(7));
    EXPECT_EQ(table.FindWnd(7), 0u);
    EXPECT_EQ(table.Members(7), nullptr);
    EXPECT_EQ(table.GetRoomIds(), (std::vector<uint32_t>{9}));
    table.Clear();
    EXPECT_EQ(table.size(), 0u);
}

TEST(ChatRoomTable, AConversationHoldsAtMostTwelveMembers) {
    CChatRoomTable table;
    table.AddRoom(1);
    for (uint32_t id = 100; id < 100 + CChatRoomTable::kMaxMembers; ++id) ASSERT_TRUE(table.AddMember(1, id, 0, "m", 0));
    EXPECT_FALSE(table.AddMember(1, 500, 0, "late", 0));
    EXPECT_TRUE(table.AddMember(1, 100, 1, "again", 0)) << "a present member is still replaced";
    EXPECT_EQ(table.Members(1)->size(), CChatRoomTable::kMaxMembers);
}

TEST(ChatRoomDirectory, RoomsKeepTheirTextsInWholeCharacters) {
    CharSetSelect(kCharSetBig5);
    const std::string big5 = "\xA4\xA4";
    struct Case {
        std::string title, master, keptTitle, keptMaster;
    } cases[] = {
        {"Tea", "Wren", "Tea", "Wren"},
        {std::string(63, 't') + big5, std::string(31, 'm') + big5, std::string(63, 't'), std::string(31, 'm')},
        {std::string(70, 't'), std::string(40, 'm'), std::string(64, 't'), std::string(32, 'm')},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keptTitle);
        CChatRoomDirectory rooms;
        rooms.AddRoom(id, c.title.c_str(), c.master.c_str(), 3, 50);
        const ChatRoomRecord* room = rooms.Find(id);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(std::string(room->title), c.keptTitle);
        EXPECT_EQ(std::string(room->master), c.keptMaster);
        ASSERT_TRUE(rooms.SetMaster(id, c.master.c_str()));
        EXPECT_EQ(std::string(room->master), c.keptMaster);
        ++id;
    }
    CChatRoomDirectory rooms;
    EXPECT_FALSE(rooms.SetMaster(4, "x"));
    EXPECT_FALSE(rooms.SetMemberCount(4, 2));
    rooms.AddRoom(9, "b", "x", 1, 50);
    rooms.AddRoom(4, "a", nullptr, 2, 50);
    rooms.AddRoom(9, "c", "y", 5, 20);
    ASSERT_TRUE(rooms.SetMemberCount(4, 7));
    const std::vector<ChatRoomRecord> all = rooms.GetRooms();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, 4u);
    EXPECT_EQ(all[0].members, 7);
    EXPECT_STREQ(all[0].master, "");
    EXPECT_STREQ(all[1].title, "c") << "a known room's record is replaced";
    EXPECT_EQ(all[1].capacity, 20);
    EXPECT_TRUE(rooms.RemoveRoom(9));
    EXPECT_FALSE(rooms.RemoveRoom(9));
}

}  // namespace
