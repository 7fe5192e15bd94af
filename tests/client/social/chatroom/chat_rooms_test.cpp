// The private-room table (members by id in order of arrival, the members known while a room
// lists them, windows, the pair rule, the twelve-member bound) and the public-room directory
// (rooms kept as first added, member counts, members by server, texts in whole characters).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/chatroom/chat_rooms.h"
#include "engine/charset/charset.h"

namespace {

// What the table's three getters answer for one member, so a single comparison checks all of them.
// An unknown member reads as {0, -1, ""}. Head 0 alone doesn't show that, since Wren is stored
// with head 0 as well; the logo of -1 and the empty name do.
struct Known {
    int32_t head, logo;
    std::string name;
    bool operator==(const Known&) const = default;
};
Known KnownMember(const CChatRoomTable& table, uint32_t member) {
    return {table.GetHeadKind(member), table.GetLogoIndex(member), table.GetMemberName(member)};
}
// Filters the candidates by IsMember, so the result follows the order of the candidates and says
// nothing about the order in which the table holds them.
std::vector<uint32_t> MemberIds(const CChatRoomTable& table, uint32_t room, std::initializer_list<uint32_t> candidates) {
    std::vector<uint32_t> ids;
    for (uint32_t id : candidates)
        if (table.IsMember(room, id)) ids.push_back(id);
    return ids;
}

// The steps share one table and build on each other: each expectation depends on the rooms,
// members and windows left by the lines before it.
TEST(ChatRoomTable, MembersWindowsAndTheRoomsLife) {
    CChatRoomTable table;
    EXPECT_FALSE(table.AddMember(7, 1, 0, "Wren", 3)) << "a room not held takes no member";
    EXPECT_EQ(KnownMember(table, 1), (Known{0, -1, ""})) << "nor is the member known";
    table.AddRoom(7);
    table.AddRoom(9);
    ASSERT_TRUE(table.AddMember(7, 1, 0, "Wren", 3));
    ASSERT_TRUE(table.AddMember(7, 2, 1, "Hero", 4));
    EXPECT_FALSE(table.AddMember(7, 1, 5, "Wren2", 8)) << "a member listed already";
    EXPECT_EQ(table.GetMemberCount(7), 2u);
    EXPECT_EQ(KnownMember(table, 1), (Known{0, 3, "Wren"})) << "kept as first stored";
    // The name is a negative: false means some room lists this member as one of exactly two, here
    // room 7 with members 1 and 2.
    EXPECT_FALSE(table.HasNoPrivateRoomWith(1));
    EXPECT_TRUE(table.HasNoPrivateRoomWith(3));
    // Known from another room: listed there too, its record unchanged.
    ASSERT_TRUE(table.AddMember(9, 1, 1, "Other", 11));
    EXPECT_EQ(KnownMember(table, 1), (Known{0, 3, "Wren"}));

    // Room 9 gets its window before room 7, so the list {55, 66} further down can't come from the
    // order of insertion.
    EXPECT_TRUE(table.SetWnd(9, 66));
    EXPECT_TRUE(table.SetWnd(7, 55));
    EXPECT_FALSE(table.SetWnd(7, 77)) << "a recorded window stays";
    EXPECT_EQ(table.FindWnd(7), 55u);
    EXPECT_EQ(table.GetWnds(), (std::vector<uint32_t>{55, 66})) << "by room id";

    // A third member: no longer a pair.
    ASSERT_TRUE(table.AddMember(7, 3, 0, "Juna", 0));
    // Room 7 now lists 1, 2 and 3, and member 2 is in no other room, so no pair is left for it.
    EXPECT_TRUE(table.HasNoPrivateRoomWith(2));
    EXPECT_TRUE(table.RemoveMember(7, 3));
    EXPECT_FALSE(table.RemoveMember(7, 3));
    EXPECT_FALSE(table.RemoveMember(8, 1));
    EXPECT_EQ(KnownMember(table, 3), (Known{0, -1, ""})) << "listed nowhere: forgotten";

    // Member 1 is listed in both rooms: leaving one keeps it known, leaving the second does not.
    EXPECT_TRUE(table.RemoveMember(7, 1));
    EXPECT_EQ(KnownMember(table, 1), (Known{0, 3, "Wren"}));
    EXPECT_TRUE(table.RemoveMember(9, 1));
    EXPECT_EQ(KnownMember(table, 1), (Known{0, -1, ""}));

    // Closing: the list goes with its members, then the window.
    table.RemoveMembers(7);
    EXPECT_FALSE(table.HasRoom(7));
    EXPECT_EQ(KnownMember(table, 2), (Known{0, -1, ""}));
    // RemoveMembers drops the room and its list but leaves the window recorded, so a caller can
    // still find it until RemoveWnd is called.
    EXPECT_EQ(table.FindWnd(7), 55u);
    table.RemoveWnd(7);
    EXPECT_EQ(table.FindWnd(7), 0u);
    // Room 9 lost its last member above and is still held: RemoveMember can empty a room but
    // doesn't drop it, unlike RemoveMembers.
    EXPECT_EQ(table.GetRoomIds(), (std::vector<uint32_t>{9}));
    // Window 66 of room 9 is still recorded here, so Clear has both a room and a window to drop.
    table.Clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_TRUE(table.GetWnds().empty());
}

TEST(ChatRoomTable, RemovingAWholeRoomReleasesOnlyMembersListedNowhereElse) {
    CChatRoomTable table;
    for (uint32_t room : {1u, 2u}) table.AddRoom(room);
    for (uint32_t member : {10u, 11u, 12u}) ASSERT_TRUE(table.AddMember(1, member, 1, "m", 2));
    // Head, name and logo all differ from what room 1 stored for member 11, so the check below
    // also shows that the surviving record is the first one.
    ASSERT_TRUE(table.AddMember(2, 11, 0, "n", 0));
    table.RemoveMembers(1);
    EXPECT_EQ(table.GetLogoIndex(10), -1);
    EXPECT_EQ(table.GetLogoIndex(12), -1);
    EXPECT_EQ(KnownMember(table, 11), (Known{1, 2, "m"}));
    EXPECT_EQ(MemberIds(table, 2, {10, 11, 12}), (std::vector<uint32_t>{11}));
    EXPECT_TRUE(table.HasNoPrivateRoomWith(11)) << "a room of one is no pair";
}

TEST(ChatRoomTable, ARoomHoldsAtMostTwelveMembers) {
    CChatRoomTable table;
    table.AddRoom(1);
    for (uint32_t id = 100; id < 100 + CChatRoomTable::kMaxMembers; ++id) ASSERT_TRUE(table.AddMember(1, id, 0, "m", 0));
    EXPECT_FALSE(table.AddMember(1, 500, 0, "late", 0));
    // The refused call passed logo 0, so -1 shows that no record was stored. The bound has to be
    // checked before the member is made known.
    EXPECT_EQ(table.GetLogoIndex(500), -1) << "a member refused is not known";
    EXPECT_EQ(table.GetMemberCount(1), CChatRoomTable::kMaxMembers);
}

TEST(ChatRoomDirectory, RoomsKeepTheirTextsInWholeCharacters) {
    // Which bytes form one character depends on the selected character set, so it is chosen before
    // any text is stored.
    CharSetSelect(kCharSetBig5);
    const std::string big5 = "\xA4\xA4";
    // Names are held to 64 bytes and masters to 32. In the second case 63 + 2 = 65 bytes: a plain
    // cut at 64 would leave half of the two-byte character, so all of it goes and 63 bytes remain.
    // The third case has single-byte text and fills the limits exactly.
    struct Case {
        std::string name, master, keptName, keptMaster;
    } cases[] = {
        {"Tea", "Wren", "Tea", "Wren"},
        {std::string(63, 't') + big5, std::string(31, 'm') + big5, std::string(63, 't'), std::string(31, 'm')},
        {std::string(70, 't'), std::string(40, 'm'), std::string(64, 't'), std::string(32, 'm')},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keptName);
        CChatRoomDirectory rooms;
        ASSERT_TRUE(rooms.AddRoom({id, c.name, c.master, 3, 50}));
        ChatRoomEntry room;
        ASSERT_TRUE(rooms.GetRoom(id, &room));
        EXPECT_EQ(room.name, c.keptName);
        EXPECT_EQ(room.master, c.keptMaster);
        // The master is overwritten first, so the text AddRoom stored can't satisfy the next
        // check; SetMaster must do the cutting itself.
        rooms.SetMaster(id, "");
        rooms.SetMaster(id, c.master.c_str());
        ASSERT_TRUE(rooms.GetRoom(id, &room));
        EXPECT_EQ(room.master, c.keptMaster);
        // A member's name is kept the same way.
        rooms.AddMember(1, 5, 0, c.master.c_str(), 2);
        ChatMemberInfo member;
        ASSERT_TRUE(rooms.GetMember(1, 5, &member));
        EXPECT_EQ(std::string(member.Name), c.keptMaster);
        ++id;
    }
}

TEST(ChatRoomDirectory, RoomsAreKeptAsFirstAddedAndCountedWithinBounds) {
    CChatRoomDirectory rooms;
    // Operations on an unknown room change nothing.
    rooms.SetMaster(4, "x");
    rooms.SetMembers(4, 2);
    rooms.IncMembers(4);
    rooms.DecMembers(4);
    EXPECT_FALSE(rooms.GetRoom(4, nullptr));
    EXPECT_FALSE(rooms.IsOpen(4));

    EXPECT_TRUE(rooms.AddRoom({9, "b", "x", 1, 50}));
    // Added after room 9 with a lower id, so the listing below shows sorting by id. Its 0 members
    // and capacity of 2 serve the counting steps.
    EXPECT_TRUE(rooms.AddRoom({4, "a", "", 0, 2}));
    EXPECT_FALSE(rooms.AddRoom({9, "c", "y", 5, 20})) << "a known id keeps its room";
    const std::vector<ChatRoomEntry> all = rooms.GetRooms();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, 4u) << "by id";
    EXPECT_EQ(all[1].id, 9u);
    EXPECT_EQ(all[1].name, "b");
    EXPECT_EQ(all[1].master, "x");
    EXPECT_EQ(all[1].memberCount, 1);
    EXPECT_EQ(all[1].capacity, 50);

    // Gives -100 for a room that isn't held, which can't be mistaken for a real count.
    auto count = [&](uint32_t id) {
        ChatRoomEntry e;
        return rooms.GetRoom(id, &e) ? e.memberCount : -100;
    };
    // Room 4 goes 0, 0, 1, 2 against a capacity of 2. Had the count dropped to -1 here, the two
    // increments would end at 1 and the full room would still look open.
    rooms.DecMembers(4);
    EXPECT_EQ(count(4), 0) << "never below 0";
    EXPECT_TRUE(rooms.IsOpen(4));
    rooms.IncMembers(4);
    EXPECT_TRUE(rooms.IsOpen(4));
    rooms.IncMembers(4);
    EXPECT_EQ(count(4), 2);
    EXPECT_FALSE(rooms.IsOpen(4)) << "full at its capacity";
    rooms.SetMembers(4, 1);
    EXPECT_TRUE(rooms.IsOpen(4));
    rooms.RemoveRoom(9);
    EXPECT_FALSE(rooms.GetRoom(9, nullptr));
    EXPECT_EQ(rooms.size(), 1u);
}

TEST(ChatRoomDirectory, MembersByServerKeptAsFirstSeen) {
    CChatRoomDirectory rooms;
    rooms.AddRoom({1, "room", "m", 1, 10});
    rooms.AddMember(1, 77, 1, "Wren", 4);
    rooms.AddMember(2, 77, 0, "Other", 9);
    // Server 1 already has member 77, so this call changes nothing; the call before it stored a
    // separate member under server 2.
    rooms.AddMember(1, 77, 0, "Changed", 1);
    ChatMemberInfo m;
    ASSERT_TRUE(rooms.GetMember(1, 77, &m));
    EXPECT_EQ(m.HeadKind, 1);
    EXPECT_EQ(m.LogoIndex, 4);
    EXPECT_STREQ(m.Name, "Wren") << "a known member is kept";
    ASSERT_TRUE(rooms.GetMember(2, 77, &m)) << "the same id on another server is another member";
    EXPECT_STREQ(m.Name, "Other");
    // Two different misses: a server with no members at all, then a known server without that id.
    EXPECT_FALSE(rooms.GetMember(3, 77, &m));
    EXPECT_FALSE(rooms.GetMember(1, 78, &m));

    rooms.RemoveMember(1, 77);
    EXPECT_FALSE(rooms.GetMember(1, 77, &m));
    rooms.RemoveMember(1, 77);  // again: nothing there
    // The server's map went with its last member: a new member starts it afresh.
    rooms.AddMember(1, 77, 0, "Back", -1);
    ASSERT_TRUE(rooms.GetMember(1, 77, &m));
    EXPECT_STREQ(m.Name, "Back");

    rooms.ClearMembers();
    EXPECT_FALSE(rooms.GetMember(2, 77, &m));
    // A null output pointer is accepted for a room that is found too, which makes GetRoom usable
    // as a plain existence test.
    EXPECT_TRUE(rooms.GetRoom(1, nullptr)) << "the rooms stay";
    // ClearMembers has just emptied the members, so one is added again; otherwise the last check
    // would pass even if Clear left members alone.
    rooms.AddMember(2, 5, 0, "x", 0);
    rooms.Clear();
    EXPECT_FALSE(rooms.GetRoom(1, nullptr));
    EXPECT_FALSE(rooms.GetMember(2, 5, &m)) << "Clear empties the members too";
}

}  // namespace
