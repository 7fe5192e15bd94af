// The friend list and its groups against a plain model of the friends, the texts cut in whole
// characters, and the two name sets with their 100-name rule and pages.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/social/friends/friend_list.h"
#include "engine/charset/charset.h"
#include "tests/support/test_support.h"

namespace {

// Fills the whole block with one byte, so that blocks made with different fills differ in each
// byte and a dropped or swapped block shows in a comparison.
FriendProfileValues Values(uint8_t fill) {
    FriendProfileValues v;
    v.fill(fill);
    return v;
}
// Does the same for the details block, which is a block of its own in the record; the tests give
// the two different fills to tell them apart.
FriendProfileDetails Details(uint8_t fill) {
    FriendProfileDetails d;
    d.fill(fill);
    return d;
}

// A friend's group stands in two places: as a name in the record and as a member list in the
// groups. AddFriend gets the name, and the two calls below fill the member list. AddGroup comes
// first because AddToGroup does nothing for a group that does not exist, and calling it again for
// a present group must keep the members already there.
void Add(CFriendList& list, uint32_t serial, const char* name, const char* group = "", int32_t status = kFriendOffline) {
    list.AddFriend(serial, "", name, group, 0, status, Values(0), Details(0));
    if (*group) {
        list.AddGroup(group);
        list.AddToGroup(group, serial);
    }
}

// The second call differs from the first in each argument but the serial, so any field it
// overwrote would show below.
TEST(FriendList, AddingAPresentSerialKeepsItsRecord) {
    CFriendList list;
    list.AddFriend(7, "hello", "Juna", "", 3, 2, Values(1), Details(2));
    list.AddFriend(7, "other", "Ivo", "G", 9, 10, Values(5), Details(6));
    const FriendRecord* r = list.FindFriend(7);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->InfoText, "hello");
    EXPECT_STREQ(r->Name, "Juna");
    EXPECT_STREQ(r->GroupName, "");
    EXPECT_EQ(r->InfoValue, 3);
    EXPECT_EQ(r->Status, 2);
    EXPECT_EQ(r->ProfileValues, Values(1));
    EXPECT_EQ(r->ProfileDetails, Details(2));
    EXPECT_EQ(list.size(), 1u);
}

// The limit counts bytes, but the cut falls between characters. The straddling text has 31 single
// bytes and then a pair, so a plain cut at 32 would keep half of the pair; the expected text ends
// at 31. Forty letters are simply cut to 32.
TEST(FriendList, TextsKeepWholeCharactersWithin32Bytes) {
    // The character set comes first, since it decides which bytes open a double-byte character and
    // so where a text may be cut.
    CharSetSelect(kCharSetBig5);
    const std::string forty(40, 'a');
    // 31 single bytes, then a double-byte character over bytes 32 and 33.
    const std::string straddling = std::string(31, 'b') + "\xA4\xA4" + "c";
    struct Case {
        std::string text, kept;
    } cases[] = {{forty, forty.substr(0, 32)}, {straddling, straddling.substr(0, 31)}, {"Juna", "Juna"}};
    uint32_t serial = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CFriendList list;
        list.AddFriend(serial, c.text.c_str(), c.text.c_str(), c.text.c_str(), 0, 0, Values(0), Details(0));
        const FriendRecord* r = list.FindFriend(serial);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(r->Name), c.kept);
        EXPECT_EQ(std::string(r->InfoText), c.kept);
        EXPECT_EQ(std::string(r->GroupName), c.kept);
        // The status message writes the info text through a setter of its own, so the cut is
        // checked there as well as in AddFriend.
        ASSERT_TRUE(list.SetFriendStatus(serial, 1, 2, c.text.c_str()));
        EXPECT_EQ(std::string(r->InfoText), c.kept);
        ++serial;
    }
}

TEST(FriendList, SettersChangeTheirFieldsOnly) {
    CFriendList list;
    list.AddFriend(5, "info", "Juna", "Guild", 4, 10, Values(1), Details(2));
    // The pointer is taken once and read after each setter, which relies on the setters changing
    // the record in place.
    FriendRecord* r = list.FindFriend(5);
    ASSERT_TRUE(list.SetFriendState(5, 3, "new info", "Juna2", Values(7), Details(8)));
    EXPECT_EQ(r->Status, 3);
    EXPECT_STREQ(r->InfoText, "new info");
    EXPECT_STREQ(r->Name, "Juna2");
    EXPECT_EQ(r->InfoValue, 4) << "not the info value";
    EXPECT_STREQ(r->GroupName, "Guild") << "not the group";
    EXPECT_EQ(r->ProfileValues, Values(7));
    EXPECT_EQ(r->ProfileDetails, Details(8));
    ASSERT_TRUE(list.SetProfile(5, Values(9)));
    EXPECT_EQ(r->ProfileValues, Values(9));
    EXPECT_EQ(r->ProfileDetails, Details(8));
    // The arguments after the serial are the status, the info value and the text: here 10, 6 and
    // "off".
    ASSERT_TRUE(list.SetFriendStatus(5, 10, 6, "off"));
    EXPECT_EQ(r->InfoValue, 6);
    // Absent serials and null texts change nothing.
    EXPECT_FALSE(list.SetStatus(6, 1));
    // The refused calls carry status 1 while the record has 10, so a setter that wrote the status
    // before it found the null text would fail the check of Status below.
    EXPECT_FALSE(list.SetFriendStatus(5, 1, 1, nullptr));
    EXPECT_FALSE(list.SetFriendState(5, 1, "x", nullptr, Values(0), Details(0)));
    EXPECT_FALSE(list.SetGroupName(5, nullptr));
    EXPECT_FALSE(list.SetProfile(6, Values(0)));
    EXPECT_EQ(r->Status, 10);
    EXPECT_STREQ(r->InfoText, "off");
    EXPECT_TRUE(list.HasName("Juna2"));
    EXPECT_FALSE(list.HasName("juna2")) << "names compare as bytes";
    EXPECT_FALSE(list.HasName(nullptr));
}

TEST(FriendList, GroupsKeepTheirMembersAndStayWhenEmptied) {
    CFriendList list;
    Add(list, 3, "C", "Guild", 1);
    Add(list, 1, "A", "Guild");
    Add(list, 2, "B", "", 0);
    Add(list, 4, "D", "Alpha", 5);
    list.AddToGroup("Guild", 3);   // already a member
    list.AddToGroup("Guild", 99);  // no such friend
    list.AddToGroup("None", 2);    // no such group
    // Members stand in the order they joined, 3 before 1, while the group names come sorted:
    // "Guild" was made first but follows "Alpha".
    EXPECT_EQ(list.GetGroupMembers("Guild"), (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(list.GetGroupNames(), (std::vector<std::string>{"Alpha", "Guild"}));
    std::string name;
    // The index counts from 0 in the sorted names, so with two groups 1 is the last and 2 is
    // refused.
    ASSERT_TRUE(list.GetGroupNameAt(1, &name));
    EXPECT_EQ(name, "Guild");
    EXPECT_FALSE(list.GetGroupNameAt(2, &name));
    // On-line means any status but kFriendOffline, so serial 2 with status 0 counts. The serials
    // come in ascending order, although 3 was added first.
    EXPECT_EQ(list.GetOnlineKeys(), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(list.GetOfflineKeys(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(list.GetUngroupedKeys(), (std::vector<uint32_t>{2}));
    EXPECT_EQ(list.GetFriendNames(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(list.GetOnlineCount(), 3);
    EXPECT_EQ(list.GetOfflineCount(), 1);
    // "Guild" holds serial 3 with status 1 and serial 1, which is off-line, so one member counts.
    EXPECT_EQ(list.CountGroupOnline("Guild"), 1);

    // A member without a record does not count; an emptied group is still listed.
    list.RenameGroup("Alpha", "Beta");
    EXPECT_EQ(list.GetGroupMembers("Beta"), (std::vector<uint32_t>{4}));
    EXPECT_FALSE(list.HasGroup("Alpha"));
    EXPECT_STREQ(list.FindFriend(4)->GroupName, "Alpha") << "the callers rewrite the members' group names";
    // RemoveFriend also takes the serial out of the group that its record names, which is how
    // "Guild" comes to be empty below.
    ASSERT_TRUE(list.RemoveFriend(3));
    ASSERT_TRUE(list.RemoveFriend(1));
    EXPECT_FALSE(list.RemoveFriend(1));
    EXPECT_EQ(list.GetGroupNames(), (std::vector<std::string>{"Beta", "Guild"}));
    EXPECT_EQ(list.GetGroupSize("Guild"), 0u);
    list.AddGroup("Ghosts");
    // AddToGroup changes the member list but not the record, so serial 4 is now in "Beta" and
    // "Ghosts" while its record still says "Alpha".
    list.AddToGroup("Ghosts", 4);
    list.RemoveFriend(4);  // its record names "Alpha": the other groups keep the serial
    EXPECT_EQ(list.GetGroupMembers("Ghosts"), (std::vector<uint32_t>{4}));
    EXPECT_EQ(list.CountGroupOnline("Ghosts"), 0);
    EXPECT_EQ(list.CountGroupOnline("Nowhere"), 0);
    // Renaming onto an existing group replaces its members.
    Add(list, 8, "H", "Guild", 0);
    list.RenameGroup("Guild", "Ghosts");
    EXPECT_EQ(list.GetGroupMembers("Ghosts"), (std::vector<uint32_t>{8}));
    // A rename that stored the members under the new name and then erased the old one would lose
    // them when both names are the same.
    list.RenameGroup("Ghosts", "Ghosts");
    EXPECT_EQ(list.GetGroupMembers("Ghosts"), (std::vector<uint32_t>{8}));
    list.RemoveAll();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.GetGroupNames().empty());
}

// A random run of additions, removals and status changes against a map of the friends.
TEST(FriendList, ARandomRunAgreesWithAMapOfTheFriends) {
    // The seed is fixed and the numbers are reduced with % instead of a library distribution,
    // whose results differ between implementations, so a failing run can be repeated anywhere.
    std::mt19937 random(1234);
    CFriendList list;
    std::map<uint32_t, int32_t> model;  // serial -> status
    for (int step = 0; step < 3000; ++step) {
        // With 150 serials over 3000 steps each comes up about 20 times, so additions of present
        // friends and removals of absent ones are frequent.
        const uint32_t serial = random() % 150;
        switch (random() % 3) {
        case 0: {
            const int32_t status = static_cast<int32_t>(random() % 11);
            list.AddFriend(serial, "", ("n" + std::to_string(serial)).c_str(), "", 0, status, Values(0), Details(0));
            // try_emplace leaves an existing entry alone, which is the rule of AddFriend for a
            // present serial.
            model.try_emplace(serial, status);
            break;
        }
        case 1: EXPECT_EQ(list.RemoveFriend(serial), model.erase(serial) == 1); break;
        default: {
            const int32_t status = static_cast<int32_t>(random() % 11);
            EXPECT_EQ(list.SetStatus(serial, status), model.count(serial) == 1);
            // The check for presence is needed because model[serial] would insert an absent
            // friend.
            if (model.count(serial)) model[serial] = status;
        }
        }
    }
    std::vector<uint32_t> online, offline;
    // The map runs by ascending serial, so both vectors get the order in which the list gives its
    // keys.
    for (const auto& [serial, status] : model) (status == kFriendOffline ? offline : online).push_back(serial);
    EXPECT_EQ(list.GetOnlineKeys(), online);
    EXPECT_EQ(list.GetOfflineKeys(), offline);
    EXPECT_EQ(list.size(), model.size());
    EXPECT_EQ(list.IsFull(), model.size() >= 100);
}

// Checks both sides of the limit: 99 friends are not full, 100 are. All have the name "x", as the
// serial and not the name tells friends apart, and serial 0 counts like any other.
TEST(FriendList, TheFullListHasAHundredFriends) {
    CFriendList list;
    for (uint32_t i = 0; i < 99; ++i) Add(list, i, "x");
    EXPECT_FALSE(list.IsFull());
    Add(list, 99, "x");
    EXPECT_TRUE(list.IsFull());
}

TEST(BlackList, PartnersKeepAtMostAHundredNames) {
    CBlackList names;
    for (int i = 0; i < 100; ++i) {
        char name[8];
        // The zero padding makes the byte order of the names the same as their number order, so
        // "n000" is the first to be dropped.
        std::snprintf(name, sizeof name, "n%03d", i);
        ASSERT_TRUE(names.Add(CBlackList::kPartners, name));
    }
    EXPECT_TRUE(names.IsFull(CBlackList::kPartners));
    // A name sorting first goes in and out at once, reported as inserted.
    EXPECT_TRUE(names.Add(CBlackList::kPartners, "a"));
    // The name is inserted before the set is cut back to 100, and the cut takes the first in byte
    // order. "a" sorts before "n000", so it is itself the one that goes.
    EXPECT_FALSE(names.Contains(CBlackList::kPartners, "a"));
    EXPECT_EQ(names.GetAll(CBlackList::kPartners).size(), 100u);
    // A later name drops the first.
    EXPECT_TRUE(names.Add(CBlackList::kPartners, "z"));
    EXPECT_FALSE(names.Contains(CBlackList::kPartners, "n000"));
    EXPECT_TRUE(names.Contains(CBlackList::kPartners, "z"));
    EXPECT_EQ(names.GetAll(CBlackList::kPartners).front(), "n001");
    EXPECT_FALSE(names.Add(CBlackList::kPartners, "z")) << "no duplicates";
    // The black list itself grows past 100.
    for (int i = 0; i < 120; ++i) names.Add(CBlackList::kBlocked, std::to_string(1000 + i).c_str());
    EXPECT_EQ(names.GetAll(CBlackList::kBlocked).size(), 120u);
}

// The names "100" to "149" sort by number, and a page holds 22 of them: page 1 is 100 to 121, page
// 2 is 122 to 143, and page 3 has the six that are left.
TEST(BlackList, PagesAndSetIndices) {
    CBlackList names;
    for (int i = 0; i < 50; ++i) names.Add(CBlackList::kBlocked, std::to_string(100 + i).c_str());
    EXPECT_EQ(names.GetPage(CBlackList::kBlocked).size(), 22u);
    EXPECT_EQ(names.GetPage(CBlackList::kBlocked).front(), "100");
    EXPECT_FALSE(names.TurnPage(CBlackList::kBlocked, -1)) << "page 1 - 1";
    EXPECT_EQ(names.GetPageIndex(CBlackList::kBlocked), 1);
    // TurnPage takes a step and not a page number: 1 + 2 gives page 3.
    ASSERT_TRUE(names.TurnPage(CBlackList::kBlocked, 2));
    EXPECT_EQ(names.GetPage(CBlackList::kBlocked), (std::vector<std::string>{"144", "145", "146", "147", "148", "149"}));
    // The upper limit is page 5 whatever the number of names, so a page past the last name is
    // accepted and comes back empty.
    ASSERT_TRUE(names.TurnPage(CBlackList::kBlocked, 2));
    EXPECT_EQ(names.GetPageIndex(CBlackList::kBlocked), 5);
    EXPECT_TRUE(names.GetPage(CBlackList::kBlocked).empty());
    EXPECT_FALSE(names.TurnPage(CBlackList::kBlocked, 1)) << "page 5 + 1";
    EXPECT_EQ(names.GetPageIndex(CBlackList::kBlocked), 5);
    EXPECT_EQ(names.GetPageIndex(CBlackList::kPartners), 1) << "each set has its page";
    names.ResetPages();
    EXPECT_EQ(names.GetPageIndex(CBlackList::kBlocked), 1);
    // The valid sets are 0 and 1, so these are the nearest indices outside. Each call must answer
    // as for an empty set on page 1.
    for (int bad : {-1, 2}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(names.Add(bad, "x"));
        EXPECT_FALSE(names.Contains(bad, "x"));
        EXPECT_FALSE(names.Remove(bad, "x"));
        EXPECT_FALSE(names.IsFull(bad));
        EXPECT_TRUE(names.GetAll(bad).empty());
        EXPECT_TRUE(names.GetPage(bad).empty());
        EXPECT_EQ(names.GetPageIndex(bad), 1);
        EXPECT_FALSE(names.TurnPage(bad, 1));
    }
    EXPECT_FALSE(names.Add(CBlackList::kBlocked, nullptr));
    EXPECT_FALSE(names.Contains(CBlackList::kBlocked, nullptr));
    EXPECT_TRUE(names.Remove(CBlackList::kBlocked, "100"));
    EXPECT_FALSE(names.Remove(CBlackList::kBlocked, "100"));
}

}  // namespace

namespace {

// Random additions and removals on both sets, with names of bytes above 0x7F among them (they
// sort after the ASCII letters), against the separate Python model: each answer and both whole
// sets at the end.
TEST(BlackList, RandomAddsAndRemovesAgreeWithAPythonModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    std::mt19937 random(77);
    // The last two bytes are negative where char is signed, so a comparison of plain chars would
    // put them before the letters. The array has no terminator, so its size is the number of
    // letters.
    const char alphabet[] = {'a', 'b', 'c', 'Z', '\xA4', '\xE1'};
    CBlackList names;
    std::string script, answers;
    for (int step = 0; step < 4000; ++step) {
        std::string name;
        // Lengths of 1 to 3 over six letters give 6 + 36 + 216 = 258 names: enough to pass 100 in
        // a set, and few enough for duplicates and for removals that find their name.
        const size_t length = 1 + random() % 3;
        for (size_t i = 0; i < length; ++i) name += alphabet[random() % sizeof alphabet];
        const int set = int(random() % 2);
        // Three adds for each removal, so that set 0 passes 100 names and keeps dropping.
        const bool add = random() % 4 != 0;
        // Names travel as hex, so that the high bytes pass through the text script unchanged.
        script += std::string(add ? "add " : "remove ") + std::to_string(set) + " " + testing_support::Hex(name) + "\n";
        answers += (add ? names.Add(set, name.c_str()) : names.Remove(set, name.c_str())) ? '1' : '0';
    }
    std::string out;
    ASSERT_EQ(testing_support::RunTool(
                  {"python3", testing_support::SourceDir() + "/tests/client/social/friends/name_sets_model.py"}, &out,
                  script),
              0);
    std::istringstream lines(out);
    std::string expectedAnswers;
    // The model prints one line with an answer per step, then one line for each set. The loop
    // below must read the sets in that order, partners first.
    ASSERT_TRUE(std::getline(lines, expectedAnswers));
    EXPECT_EQ(answers, expectedAnswers);
    for (int set : {CBlackList::kPartners, CBlackList::kBlocked}) {
        SCOPED_TRACE(set);
        std::string expected, ours;
        ASSERT_TRUE(std::getline(lines, expected));
        for (const std::string& name : names.GetAll(set)) ours += (ours.empty() ? "" : " ") + testing_support::Hex(name);
        EXPECT_EQ(ours, expected);
    }
    // Guards the run itself: if set 0 never filled up, the agreement above would say nothing about
    // the dropping of names.
    EXPECT_EQ(names.GetAll(CBlackList::kPartners).size(), 100u) << "the run fills set 0";
}

}  // namespace
