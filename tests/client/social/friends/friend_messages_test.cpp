// The friend and black-list messages as the local server encodes them, dispatched into a stage
// proc with the real social records and a small friend window (tree 2330, name lists 2336 and
// 2337, the request bubble 2356 with its text 2357): the records, the rows the messages move in
// both trees with their groups collapsed and expanded, the requests they answer with (checked by
// the local server's decoder), the lines and the bubble, messages that run past their end, and
// every strict prefix of every sample.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/social/friends/friend_messages.h"
#include "client/social/stage/social_records.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;
using stage_test::EncodeServerMessage;

// Each template with a place for a name starts with its own number, so that an expected line such
// as "T224 Rook is full" also shows which text was chosen.
const std::map<int64_t, std::string> kFriendTexts = {
    {182, "T182 %s is not there"}, {186, "T186 %s asks"},     {224, "T224 %s is full"}, {226, "Online"},
    {227, "Offline"},              {228, "T228 %s added"},    {229, "T229 failed"},     {230, "T230 %s notice"},
};

constexpr int kFriendWnd = 2300, kTree = 2330, kPartners = 2336, kBlocked = 2337, kBubble = 2356, kBubbleText = 2357;
// The ids must agree with the constants above, and the classes with the casts made in the tests:
// OpenWindow gives null if 2330 is not built as a CWndItemTree. The name lists have 22 rows, the
// length of one black-list page.
const char* const kWindows = R"(
  <window id="2300" class="1" style="0x1" range="0,0,240,420"><child>2330</child><child>2336</child><child>2337</child></window>
  <window id="2330" class="0x10E" style="0x10001" range="0,0,240,200" cols="1" rows="10"/>
  <window id="2336" class="9" style="0x10001" range="0,200,120,220" cols="1" rows="22"/>
  <window id="2337" class="9" style="0x10001" range="120,200,120,220" cols="1" rows="22"/>
  <window id="2356" class="1" style="0x1" range="0,0,121,41"><child>2357</child></window>
  <window id="2357" class="2" style="0x10001" range="4,4,112,32"/>)";

// The friends of most cases: two in the group "Road", two without a group.
const std::string kList = R"({"records": [
    {"serial": 1002, "name": "Wren", "group": "Road", "info_value": 3},
    {"serial": 1003, "name": "Juna", "group": "Road", "info_value": 4},
    {"serial": 1004, "name": "Ivo", "group": "", "info_value": 5},
    {"serial": 1006, "name": "Mira", "group": "", "info_value": 6}]})";

// Builds message 40, a friend coming on-line. With answered 0 the client must reply with request
// 26, with 1 it stays silent. The 82 digits make 41 bytes of 0x77, which Record shows as "7777"
// from the first two. The status is unsigned so that a case can send values far above 10.
std::string Online(uint32_t serial, uint32_t status, int answered = 1, const std::string& name = "Wren") {
    return R"({"answered": )" + std::to_string(answered) + R"(, "info_text": "fishing", "status": )" + std::to_string(status) +
           R"(, "serial": )" + std::to_string(serial) +
           R"(, "details": "0102030405060708090a0b", "values": ")" + std::string(82, '7') + R"(", "name": ")" + name + "\"}";
}
// The body of messages 45 (friend removed) and 46 (friend off-line), which carry nothing but the
// serial.
std::string Serial(uint32_t serial) { return R"({"serial": )" + std::to_string(serial) + "}"; }
// The body of message 41: result 0 is a friend request from the named player, and the other
// results lead to a line of text or to nothing.
std::string Request(int result, const std::string& name) {
    return R"({"result": )" + std::to_string(result) + R"(, "name": ")" + name + "\"}";
}
// Message 42 with result 0, the one result that adds the friend to the list; the cases write the
// failing results out themselves.
std::string Added(uint32_t serial, uint32_t status, const std::string& name = "Rook") {
    return R"({"result": 0, "serial": )" + std::to_string(serial) + R"(, "info_text": "hello", "name": ")" + name +
           R"(", "status": )" + std::to_string(status) + R"(, "details": "aa", "values": "bb"})";
}

class FriendMessages : public ::testing::Test {
protected:
    // Texts and windows are loaded before a case sends its first message, because the messages
    // look both up.
    void SetUp() override {
        ASSERT_TRUE(f_.LoadStrings(kFriendTexts));
        ASSERT_TRUE(f_.LoadWindows(kWindows));
        // The window logic and the system lines are set through free functions and outlive a
        // fixture, so what an earlier test left is cleared here.
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
    }
    // Has work only if MakeOwnCharacter ran. The order matters: the windows attached to objects go
    // first, then the stage lets go of the manager, then the sprites are deleted, and last the
    // things they were made from. sprites_ is declared after f_ and so is destroyed before it,
    // which would leave the stage with a dangling pointer if it were not cleared here.
    void TearDown() override {
        if (sprites_) {
            f_.stage().DetachAllObjectWnds();
            f_.stage().spriteManager_ = nullptr;
            sprites_->DeleteAll();
            FreeAllThings();
        }
    }
    // The own character in the proc's sprite manager (the bubble's object).
    CSprite* MakeOwnCharacter() {
        f_.WriteFile("objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        if (LoadThingsFile("objects.def") != 0) return nullptr;
        sprites_ = std::make_unique<CSpriteManager>();
        sprites_->spaceValue = 0;
        // The stage gets a plain pointer while the fixture keeps ownership. It has to be set
        // before the stage is asked to create the player object.
        f_.stage().spriteManager_ = sprites_.get();
        CSprite* own = f_.stage().GetOrCreatePlayerObject(20001, true);
        if (own) sprites_->mainPlayer = own->handle;
        // The character is returned through the stage's own lookup and not as the pointer above,
        // so a case that gets a non-null result knows that the stage finds it too.
        return f_.stage().OwnCharacter();
    }
    // These helpers look their objects up on each call, because FreshWindow and some cases replace
    // the proc halfway; a reference kept across EndProc would point into the old one.
    CFriendList& list() { return f_.social().friends; }
    CBlackList& black() { return f_.social().blackList; }
    CWndManagerEx& windows() { return *f_.stage().wndManager_; }
    // Gives null if the window does not open or its child 2330 is not a tree, so callers check the
    // result before they use it. The handle also goes into the Lua global WND_FRIEND, from which
    // later steps find the window again.
    CWndItemTree* OpenWindow() {
        CWndBase* wnd = f_.Open(kFriendWnd, "WND_FRIEND");
        return wnd ? dynamic_cast<CWndItemTree*>(windows().FindChild(wnd->handle, kTree)) : nullptr;
    }
    // A new proc with the friend list of most cases (prepared further by the case), the window
    // open and its tree built.
    CWndItemTree* FreshWindow(bool grouped, void (*prepare)(CFriendList&) = nullptr) {
        f_.EndProc();
        f_.MakeProc();
        // The new proc needs the windows loaded again before one can be opened.
        if (!f_.LoadWindows(kWindows)) return nullptr;
        f_.Receive(EncodeServerMessage(39, kList));
        // The preparation runs after the list has arrived and before the tree is built, so the
        // statuses it sets decide where the first rows stand.
        if (prepare) prepare(list());
        // The flag has to match the tree built below, so that the messages move rows in the view
        // that is really there.
        list().groupedView = grouped;
        CWndItemTree* tree = OpenWindow();
        if (!tree) return nullptr;
        if (grouped) f_.stage().BuildFriendGroupTree();
        else f_.stage().BuildFriendStatusTree();
        return tree;
    }
    // Takes the lines and clears them, so each call returns what came since the last one and a
    // case does not see the lines of the case before.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    // The whole friend list as text.
    std::string Records() {
        // On-line friends come first, then off-line ones, each part by serial, and then the groups
        // in brackets. An empty group still prints, as "[Road:]".
        std::string text;
        for (uint32_t serial : list().GetOnlineKeys()) text += Record(serial);
        for (uint32_t serial : list().GetOfflineKeys()) text += Record(serial);
        for (const std::string& g : list().GetGroupNames()) {
            text += "[" + g + ":";
            for (uint32_t s : list().GetGroupMembers(g)) text += " " + std::to_string(s);
            text += "]";
        }
        return text;
    }
    // The serial must be in the list, as the record is used without a check; the callers pass keys
    // that the list itself has just given. Of the profile values two bytes are printed, enough to
    // tell the samples apart.
    std::string Record(uint32_t serial) {
        const FriendRecord* r = list().FindFriend(serial);
        return std::to_string(serial) + " " + r->Name + " (" + r->InfoText + ") g:" + r->GroupName + " s" +
               std::to_string(r->Status) + " v" + std::to_string(r->InfoValue) + " " + ts::Hex(r->ProfileDetails.data(), r->ProfileDetails.size()) + " " +
               ts::Hex(r->ProfileValues.data(), 2) + "\n";
    }
    // The requests sent since the last call, as hex frames with their length words.
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        for (const auto& frame : f_.Requests()) out.push_back(ts::Hex(frame));
        // The frames are decoded before they are forgotten, so any case that calls Sent also
        // checks that the local server can read what was sent.
        EXPECT_TRUE(stage_test::DecodeRequestsWithLocalServer(f_.Requests()));
        f_.ForgetRequests();
        return out;
    }

    stage_test::FeatureFixture f_;
    std::unique_ptr<CSpriteManager> sprites_;
};

// A tree as text: each row by its data (a friend by serial; a group by name, "on" and "off" for
// the headers), a child standing as a row after ">", the collapsed children of a row in brackets.
std::string Label(const ListItem* item) {
    // The cast relies on the item belonging to the friend tree, where data points to a
    // FriendTreeRow. An item without data prints as "?" and so fails a comparison instead of
    // crashing.
    const auto* row = item ? static_cast<const FriendTreeRow*>(item->data) : nullptr;
    if (!row) return "?";
    if (const auto* member = std::get_if<FriendMemberRow>(row)) return std::to_string(member->serial);
    const auto& group = std::get<FriendGroupRow>(*row);
    return group.kind == FriendGroupKind::Online ? "on" : group.kind == FriendGroupKind::Offline ? "off" : group.name;
}
// Walks the rows in the order they are shown. Children of an expanded row are rows themselves, so
// they print as ">1002"; those of a collapsed row are reached through it and print as "on(1002
// 1004)". A collapsed row without children prints without brackets.
std::string Dump(const CWndList& tree) {
    std::string out;
    for (int row = 0; row < tree.GetItemCount(); ++row) {
        const ListItem* item = tree.GetItem(row);
        out += std::string(out.empty() ? "" : " ") + (item->flags & kListItemChild ? ">" : "") + Label(item);
        if (!(item->flags & kListItemExpanded) && tree.GetSubItemCount(row) > 0) {
            out += "(";
            for (int n = 0; n < tree.GetSubItemCount(row); ++n) out += (n ? " " : "") + Label(tree.GetChildItem(row, n));
            out += ")";
        }
    }
    return out;
}
void CollapseAll(CWndList& tree) {
    // The count is read again on each pass because collapsing takes rows out. With "on >1002 >1004
    // off >1003 >1006" the first pass leaves four rows with "off" at index 1, the second leaves
    // two, and the loop ends with both headers collapsed.
    for (int n = 0; n < tree.GetItemCount(); ++n) tree.ExpandItem(n, false);
}

TEST_F(FriendMessages, TheListAndTheUpdatesOfItsFriends) {
    f_.Receive(EncodeServerMessage(39, kList));
    // Message 39 carries no status, text or profile, so its friends start off-line with status 10,
    // an empty info text and zeroed blocks. Their groups are made along the way.
    EXPECT_EQ(Records(),
              "1002 Wren () g:Road s10 v3 0000000000000000000000 0000\n"
              "1003 Juna () g:Road s10 v4 0000000000000000000000 0000\n"
              "1004 Ivo () g: s10 v5 0000000000000000000000 0000\n"
              "1006 Mira () g: s10 v6 0000000000000000000000 0000\n"
              "[Road: 1002 1003]");
    // On-line, asking for an answer: the record takes the message's texts and blocks (not the
    // info value) and request 26 carries the serial and the own status.
    list().ownStatus = 4;
    f_.Receive(EncodeServerMessage(40, Online(1002, 2, 0, "Wren2")));
    f_.Receive(EncodeServerMessage(44, R"({"serial": 1003, "info_text": "resting", "info_value": -7, "status": 5})"));
    f_.Receive(EncodeServerMessage(47, R"({"serial": 1004, "values": ")" + std::string(82, 'c') + "\"}"));
    EXPECT_EQ(Records(),
              "1002 Wren2 (fishing) g:Road s2 v3 0102030405060708090a0b 7777\n"
              "1003 Juna (resting) g:Road s5 v-7 0000000000000000000000 0000\n"
              "1004 Ivo () g: s10 v5 0000000000000000000000 cccc\n"
              "1006 Mira () g: s10 v6 0000000000000000000000 0000\n"
              "[Road: 1002 1003]");
    // The frame reads in little-endian order: length 0x000a = 10 for the bytes that follow, id
    // 0x001a = 26, serial 0x000003ea = 1002, status 4. Messages 44 and 47 add no request.
    EXPECT_EQ(Sent(), std::vector<std::string>{"0a001a00ea03000004000000"});
    // Answered already: no request. Removed, and off-line again; the emptied group stays.
    f_.Receive(EncodeServerMessage(40, Online(1003, 1, 1, "Juna")));
    f_.Receive(EncodeServerMessage(45, Serial(1003)));
    f_.Receive(EncodeServerMessage(46, Serial(1002)));
    f_.Receive(EncodeServerMessage(45, Serial(1002)));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(Records(),
              "1004 Ivo () g: s10 v5 0000000000000000000000 cccc\n"
              "1006 Mira () g: s10 v6 0000000000000000000000 0000\n"
              "[Road:]");
    // A new list replaces the old one whole.
    f_.Receive(EncodeServerMessage(39, R"({"records": [{"serial": 7, "name": "Sol", "group": "Sea"}]})"));
    // The groups are replaced together with the friends: "Road", which was still listed while
    // empty, is gone.
    EXPECT_EQ(Records(), "7 Sol () g:Sea s10 v0 0000000000000000000000 0000\n[Sea: 7]");
    EXPECT_EQ(Lines(), std::vector<std::string>{});
}

// Statuses above 10 are kept as off-line wherever a message brings one.
TEST_F(FriendMessages, StatusesAboveTenAreKeptAsOffline) {
    struct Case {
        int id;
        // Unsigned on purpose: 4294967295 taken as a signed number is -1 and would slip past a
        // check for values above 10.
        uint32_t status;
        int32_t kept;
    } cases[] = {{40, 11, 10}, {40, 4294967295u, 10}, {40, 9, 9}, {42, 11, 10}, {42, 4294967295u, 10}, {42, 0, 0},
                 {44, 11, 10}, {44, 4294967295u, 10}, {44, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " status " + std::to_string(c.status));
        // The list is sent anew for each case because adding a present serial keeps its record:
        // friend 1102 from one case of message 42 would hide the status of the next.
        f_.Receive(EncodeServerMessage(39, kList));
        // The friend is put on-line first, so that a kept 10 comes from the message and not from
        // the state after the list.
        list().SetStatus(1002, 1);
        if (c.id == 40) f_.Receive(EncodeServerMessage(40, Online(1002, c.status)));
        if (c.id == 42) f_.Receive(EncodeServerMessage(42, Added(1002 + 100, c.status)));
        if (c.id == 44) f_.Receive(EncodeServerMessage(44, R"({"serial": 1002, "status": )" + std::to_string(c.status) + "}"));
        const FriendRecord* r = list().FindFriend(c.id == 42 ? 1102 : 1002);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Status, c.kept);
    }
}

// Names of 33 bytes without a terminator end inside their field and keep their whole characters
// within 32 bytes; a Big5 character across byte 32 is left out whole.
TEST_F(FriendMessages, NamesEndInsideTheirFieldsByWholeCharacters) {
    std::vector<uint8_t> m = EncodeServerMessage(39, R"({"records": [{"serial": 1, "name": "x"}, {"serial": 2, "name": "y"}]})");
    // The offsets below depend on this layout: 10 bytes before the records, then 74 for each, made
    // of a 4-byte serial, two 33-byte texts and a 4-byte value. The first name is therefore at 14
    // and the first group at 10 + 4 + 33 = 47.
    ASSERT_EQ(m.size(), 10u + 2 * 74);
    const std::string ascii(33, 'A');
    // 31 letters and a two-byte character fill all 33 bytes, so no terminator is left and the
    // character lies on both sides of the 32-byte limit.
    const std::string big5 = std::string(31, 'B') + "\xa4\x40";
    std::copy(ascii.begin(), ascii.end(), m.begin() + 14);
    std::copy(big5.begin(), big5.end(), m.begin() + 14 + 74);
    std::copy(big5.begin(), big5.end(), m.begin() + 47 + 74);
    f_.Receive(m);
    ASSERT_EQ(list().size(), 2u);
    EXPECT_EQ(std::string(list().FindFriend(1)->Name), std::string(32, 'A'));
    EXPECT_EQ(std::string(list().FindFriend(2)->Name), std::string(31, 'B'));
    EXPECT_EQ(std::string(list().FindFriend(2)->GroupName), std::string(31, 'B'));
    // The group itself is made under the cut name, the same one the record holds; otherwise the
    // friend's record and its group would not match.
    EXPECT_EQ(list().GetGroupNames(), std::vector<std::string>{std::string(31, 'B')});
}

// Counts the list does not take empty it and still rebuild the window; a count that runs past
// the message's end changes nothing.
TEST_F(FriendMessages, ListCountsOutsideOneToAHundred) {
    std::string hundredAndOne = R"({"records": [)";
    for (int k = 0; k < 101; ++k) hundredAndOne += (k ? ", " : "") + std::string(R"({"serial": )") + std::to_string(50 + k) + "}";
    hundredAndOne += "]}";
    std::vector<uint8_t> fiveOfFour = EncodeServerMessage(39, kList);
    // Byte 6 holds the count. The message still has four records, so the fifth would lie past its
    // end.
    fiveOfFour[6] = 5;
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        std::string records, tree;
    } cases[] = {
        {"0 entries", EncodeServerMessage(39, R"({"count": 0})"), "", "on off"},
        {"101 entries", EncodeServerMessage(39, hundredAndOne), "", "on off"},
        {"5 counted, 4 present", fiveOfFour, "1002 1003 1004 1006 ", "on off >1002 >1003 >1004 >1006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window already shows the four friends of kList, so an emptied list and an untouched
        // one give different results.
        CWndItemTree* tree = FreshWindow(false);
        ASSERT_NE(tree, nullptr);
        f_.Receive(c.message);
        std::string serials;
        // The off-line keys are enough here, since friends from message 39 all start off-line.
        for (uint32_t s : list().GetOfflineKeys()) serials += std::to_string(s) + " ";
        EXPECT_EQ(serials, c.records);
        EXPECT_EQ(Dump(*tree), c.tree);
        // The group "Road" must share the fate of the friends: gone when the list is emptied, kept
        // when the message is refused.
        EXPECT_EQ(list().GetGroupNames().empty(), c.records.empty());
    }
}

// The rows the messages move, in both trees with their groups expanded and collapsed. Wren
// (1002) and Ivo (1004) are on-line; Wren and Juna (1003) are in the group "Road".
TEST_F(FriendMessages, TreeRowsFollowTheMessages) {
    // In the status view a friend who changes sides becomes the first row under the new header:
    // Juna coming on-line gives "on >1003 >1002 >1004", and Wren leaving gives "off >1002 >1003
    // >1006". A friend who is on-line already keeps the place, and an unknown serial moves
    // nothing.
    struct Case {
        bool grouped;
        std::string message;
        std::vector<uint8_t> bytes;
        // In the grouped view friends without a group stand at the top level before the groups.
        // Coming on-line moves a friend to the front of its part and going off-line to the end:
        // Ivo leaving gives "1006 1004 Road", still ahead of the group, and Wren leaving gives
        // "Road >1003 >1002".
        std::string expanded, collapsed;
    } cases[] = {
        {false, "(none)", {}, "on >1002 >1004 off >1003 >1006", "on(1002 1004) off(1003 1006)"},
        {false, "40 Juna", EncodeServerMessage(40, Online(1003, 0)), "on >1003 >1002 >1004 off >1006", "on(1003 1002 1004) off(1006)"},
        {false, "40 Wren on-line already", EncodeServerMessage(40, Online(1002, 3)), "on >1002 >1004 off >1003 >1006",
         "on(1002 1004) off(1003 1006)"},
        {false, "46 Wren", EncodeServerMessage(46, Serial(1002)), "on >1004 off >1002 >1003 >1006", "on(1004) off(1002 1003 1006)"},
        {false, "45 Mira", EncodeServerMessage(45, Serial(1006)), "on >1002 >1004 off >1003", "on(1002 1004) off(1003)"},
        {false, "42 Rook", EncodeServerMessage(42, Added(1005, 1)), "on >1005 >1002 >1004 off >1003 >1006",
         "on(1005 1002 1004) off(1003 1006)"},
        {false, "40 unknown", EncodeServerMessage(40, Online(999, 0)), "on >1002 >1004 off >1003 >1006", "on(1002 1004) off(1003 1006)"},
        {true, "(none)", {}, "1004 1006 Road >1002 >1003", "1004 1006 Road(1002 1003)"},
        {true, "40 Juna", EncodeServerMessage(40, Online(1003, 0)), "1004 1006 Road >1003 >1002", "1004 1006 Road(1003 1002)"},
        {true, "40 Mira", EncodeServerMessage(40, Online(1006, 0)), "1006 1004 Road >1002 >1003", "1006 1004 Road(1002 1003)"},
        {true, "46 Wren", EncodeServerMessage(46, Serial(1002)), "1004 1006 Road >1003 >1002", "1004 1006 Road(1003 1002)"},
        {true, "46 Ivo", EncodeServerMessage(46, Serial(1004)), "1006 1004 Road >1002 >1003", "1006 1004 Road(1002 1003)"},
        {true, "45 Juna", EncodeServerMessage(45, Serial(1003)), "1004 1006 Road >1002", "1004 1006 Road(1002)"},
        {true, "45 Ivo", EncodeServerMessage(45, Serial(1004)), "1006 Road >1002 >1003", "1006 Road(1002 1003)"},
        {true, "42 Rook", EncodeServerMessage(42, Added(1005, 1)), "1005 1004 1006 Road >1002 >1003", "1005 1004 1006 Road(1002 1003)"},
    };
    for (const Case& c : cases) {
        // Each case runs twice because the children of a collapsed header are not rows of their
        // own: the same message has to find and move them through their parent.
        for (bool collapsed : {false, true}) {
            SCOPED_TRACE(std::string(c.grouped ? "grouped, " : "on-line/off-line, ") + c.message +
                         (collapsed ? ", collapsed" : ", expanded"));
            // Statuses 0 and 1 both count as on-line, so each header starts with two friends in
            // the status view.
            CWndItemTree* tree = FreshWindow(c.grouped, [](CFriendList& l) {
                l.SetStatus(1002, 0);
                l.SetStatus(1004, 1);
            });
            ASSERT_NE(tree, nullptr);
            // Collapsing comes after the build and before the message, so the message meets the
            // headers already closed.
            if (collapsed) CollapseAll(*tree);
            if (!c.bytes.empty()) f_.Receive(c.bytes);
            EXPECT_EQ(Dump(*tree), collapsed ? c.collapsed : c.expanded);
        }
    }
}

// Message 47 gives the friend's row new data (the row redraws) wherever the row stands.
TEST_F(FriendMessages, ProfileRewritesTheRowData) {
    for (bool collapsed : {false, true}) {
        CWndItemTree* tree = FreshWindow(false);
        ASSERT_NE(tree, nullptr);
        if (collapsed) CollapseAll(*tree);
        // All four friends are off-line here, so "on" has no children and "off" is row 1 whether
        // the tree is expanded or collapsed. Its child 1 is the second friend, Juna.
        const int off = 1;
        const ListItem* row = tree->GetChildItem(off, 1);
        ASSERT_EQ(Label(row), "1003");
        // Kept as an address to compare and not read after the message, which gives the row a new
        // data object.
        const void* before = row->data;
        f_.Receive(EncodeServerMessage(47, R"({"serial": 1003, "values": "44"})"));
        EXPECT_NE(tree->GetChildItem(off, 1)->data, before);
        EXPECT_EQ(Label(tree->GetChildItem(off, 1)), "1003");
        EXPECT_EQ(list().FindFriend(1003)->ProfileValues[0], 0x44);
    }
}

TEST_F(FriendMessages, RequestsResultsAndNotices) {
    // The request bubble hangs on the own character, so the case that expects one needs it to
    // exist.
    ASSERT_NE(MakeOwnCharacter(), nullptr);
    f_.Receive(EncodeServerMessage(39, kList));
    // A blocked name is ignored before NoFriend matters: Grim gets neither a bubble nor a refusal.
    // The same goes for Wren, who is a friend already.
    black().Add(CBlackList::kBlocked, "Grim");
    // The cases run in order on one list. Under NoFriend a request from an unknown name is refused
    // with "02001c00", which is length 2 and id 0x1c = 28 with no body. The name "%s%n" must come
    // out as it is, which shows that names are put into the text and not read as a format.
    struct Case {
        int id;
        std::string values;
        bool noFriend;
        std::vector<std::string> lines, sent;
        bool bubble;
    } cases[] = {
        {41, Request(0, "Rook"), false, {}, {}, true},
        {41, Request(0, "Rook"), true, {}, {"02001c00"}, false},
        {41, Request(0, "Grim"), false, {}, {}, false},
        {41, Request(0, "Grim"), true, {}, {}, false},
        {41, Request(0, "Wren"), true, {}, {}, false},
        {41, Request(11, "Rook"), false, {"T182 Rook is not there"}, {}, false},
        {41, Request(12, "Rook"), false, {"T224 Rook is full"}, {}, false},
        {41, Request(14, "Rook"), false, {"T230 Rook notice"}, {}, false},
        {41, Request(19, "Rook"), false, {"T229 failed"}, {}, false},
        {41, Request(13, "Rook"), false, {}, {}, false},
        {42, R"({"result": 11, "name": "Rook"})", false, {"T182 Rook is not there"}, {}, false},
        {42, R"({"result": 12, "name": "Rook"})", false, {"T224 Rook is full"}, {}, false},
        {42, R"({"result": 13, "name": "Rook"})", false, {"T229 failed"}, {}, false},
        {42, R"({"result": 19, "name": "Rook"})", false, {"T229 failed"}, {}, false},
        {42, R"({"result": 14, "name": "Rook"})", false, {}, {}, false},
        {42, Added(1005, 0, "%s%n"), false, {"T228 %s%n added"}, {}, false},
        {43, R"({"name": "Rook"})", false, {"T230 Rook notice"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.values + (c.noFriend ? " NoFriend" : ""));
        // The global is written for each case, so the setting of the case before does not carry
        // over.
        GetLua().SetGlobalBool("NoFriend", c.noFriend);
        // The bubble is noticed as a further used window slot. The case that opens one stands
        // first, because a later bubble replaces it and need not raise the count.
        const int windowsBefore = windows().UsedSlots();
        f_.Receive(EncodeServerMessage(c.id, c.values));
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(windows().UsedSlots() > windowsBefore, c.bubble);
    }
    // Four friends from the list and Rook's serial 1005 make five; the failing results of message
    // 42 add nobody.
    EXPECT_EQ(list().size(), 5u) << "result 0 of 42 added the friend";
}

// The request bubble over the own character: text 186 with the name, in head slot 1, placed by
// its size and the character's frame, replacing the one before.
TEST_F(FriendMessages, RequestBubbleOverTheOwnCharacter) {
    CSprite* own = MakeOwnCharacter();
    ASSERT_NE(own, nullptr);
    f_.Receive(EncodeServerMessage(41, Request(0, "Rook")));
    // The bubble is looked up by slot and object handle, the way it is attached, and not by its
    // window id.
    const WndHandle first = f_.stage().GetObjectAttachedWnd(1, own->handle);
    ASSERT_NE(first, 0u);
    // The second request shows two things at once: that the old bubble is replaced, and that a
    // name of 40 letters reaches the text cut to 32.
    f_.Receive(EncodeServerMessage(41, Request(0, std::string(40, 'k'))));
    const WndHandle second = f_.stage().GetObjectAttachedWnd(1, own->handle);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(windows().GetWnd(first), nullptr) << "replaced";
    const auto* text = dynamic_cast<CWndStatic*>(windows().FindChild(second, kBubbleText));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->GetText()), "T186 " + std::string(32, 'k') + " asks");
}

TEST_F(FriendMessages, BlackListNames) {
    std::vector<uint8_t> unterminated = EncodeServerMessage(64, R"({"names": ["Grim", "Mallow"]})");
    // Takes away the terminator of "Mallow". The message then has no complete last name and is
    // refused whole, so "Grim" is not taken either.
    unterminated.pop_back();
    std::vector<uint8_t> overCounted = EncodeServerMessage(64, R"({"names": ["Grim", "Mallow"]})");
    overCounted[6] = 3;
    std::vector<uint8_t> unterminatedInside = EncodeServerMessage(64, R"({"names": ["Grim", "Mallow"]})");
    // One name is counted and two are present: the first is taken and the bytes after it are
    // ignored.
    unterminatedInside[6] = 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        // The names of a message are added to those already held, so "Zed" stays in each result.
        // The set is sorted by bytes and holds a name once: "Grim" sent twice appears once, and
        // "Zed" comes before the lower-case letters.
        std::vector<std::string> blocked;
    } cases[] = {
        {"two names", EncodeServerMessage(64, R"({"names": ["Mallow", "Grim", "Grim"]})"), {"Grim", "Mallow", "Zed"}},
        {"the last name cut by the message's end", unterminated, {"Zed"}},
        {"a count over the names present", overCounted, {"Zed"}},
        {"fewer counted than present", unterminatedInside, {"Grim", "Zed"}},
        {"no names", EncodeServerMessage(64, R"({"count": 0})"), {"Zed"}},
        {"a name over 32 bytes", EncodeServerMessage(64, R"({"names": [")" + std::string(40, 'q') + "\"]}"),
         {"Zed", std::string(32, 'q')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new proc for each case empties the black list, which otherwise would gather the names
        // of the cases before.
        f_.EndProc();
        f_.MakeProc();
        black().Add(CBlackList::kBlocked, "Zed");
        f_.Receive(c.message);
        EXPECT_EQ(black().GetAll(CBlackList::kBlocked), c.blocked);
        EXPECT_EQ(black().GetAll(CBlackList::kPartners), std::vector<std::string>{});
    }
}

// With the window open the name lists show the first pages again.
TEST_F(FriendMessages, BlackListRefillsTheWindowsNameLists) {
    CWndItemTree* tree = OpenWindow();
    ASSERT_NE(tree, nullptr);
    std::string names = R"({"names": [)";
    // Makes "bA0" to "bC9", 30 names that sort in the order they are made and need a second page.
    for (int k = 0; k < 30; ++k) names += (k ? ", " : "") + std::string("\"b") + char('A' + k / 10) + char('0' + k % 10) + "\"";
    names += "]}";
    // The partner names are put in directly while the window is open, so they can reach its list
    // only when the message refills it.
    for (int k = 0; k < 3; ++k) black().Add(CBlackList::kPartners, ("p" + std::to_string(k)).c_str());
    f_.Receive(EncodeServerMessage(64, names));
    // Moves to page 2, so that the page index 1 found after the next message shows a reset and not
    // the starting state.
    ASSERT_TRUE(black().TurnPage(CBlackList::kBlocked, 1));
    f_.Receive(EncodeServerMessage(64, R"({"names": ["aa"]})"));
    EXPECT_EQ(black().GetPageIndex(CBlackList::kBlocked), 1);
    CWndBase* wnd = windows().GetWnd(GetLua().GetGlobalNumber("WND_FRIEND"));
    auto* partners = dynamic_cast<CWndList*>(windows().FindChild(wnd->handle, kPartners));
    auto* blocked = dynamic_cast<CWndList*>(windows().FindChild(wnd->handle, kBlocked));
    ASSERT_NE(partners, nullptr);
    ASSERT_NE(blocked, nullptr);
    std::string shown;
    for (int row = 0; row < partners->GetItemCount(); ++row) shown += std::string(partners->GetItemText(row)) + " ";
    EXPECT_EQ(shown, "p0 p1 p2 ");
    ASSERT_EQ(blocked->GetItemCount(), 22);
    EXPECT_EQ(std::string(blocked->GetItemText(0)), "aa");
    // There are now 31 names. "aa" sorts first, then "bA0" to "bA9" and "bB0" to "bB9" take rows 1
    // to 20, which leaves "bC0" for the last row, 21.
    EXPECT_EQ(std::string(blocked->GetItemText(21)), "bC0");
}

// With the window closed the records change and no row is touched.
TEST_F(FriendMessages, ClosedWindowRecordsStillChange) {
    f_.Receive(EncodeServerMessage(39, kList));
    // Asks for an answer, which must be sent even though no window is open.
    f_.Receive(EncodeServerMessage(40, Online(1002, 1, 0)));
    f_.Receive(EncodeServerMessage(42, Added(1005, 0)));
    f_.Receive(EncodeServerMessage(46, Serial(1004)));
    f_.Receive(EncodeServerMessage(45, Serial(1006)));
    f_.Receive(EncodeServerMessage(64, R"({"names": ["Grim"]})"));
    // Wren came on-line with status 1 and Rook was added with status 0. Ivo was off-line before
    // message 46 and stays so, and Mira is removed.
    EXPECT_EQ(list().GetOnlineKeys(), (std::vector<uint32_t>{1002, 1005}));
    EXPECT_EQ(list().GetOfflineKeys(), (std::vector<uint32_t>{1003, 1004}));
    EXPECT_TRUE(black().Contains(CBlackList::kBlocked, "Grim"));
    // Request 26 again, for serial 1002; the last four bytes are the own status, which is 0 as
    // this case does not set it.
    EXPECT_EQ(Sent(), std::vector<std::string>{"0a001a00ea03000000000000"});
}

// Every strict prefix of every sample changes nothing; the whole samples are taken.
TEST_F(FriendMessages, EveryStrictPrefixChangesNothing) {
    const int ids[] = {39, 40, 41, 42, 43, 44, 45, 46, 47, 64};
    OpenWindow();
    // The list arrives and the tree is built before the sweep, so there are records and rows that
    // a prefix taken by mistake could change.
    f_.Receive(EncodeServerMessage(39, kList));
    f_.stage().BuildFriendStatusTree();
    // The sweep calls this function to get the state as one string and compares the strings.
    // Whatever a message may change has to be in it, or a change would pass unnoticed.
    stage_test::SweepMessagePrefixes(f_.stageHarness(), ids, [&] {
        // The tree is looked up again on each call instead of being kept, and a missing tree gives
        // an empty part in place of a null access.
        CWndItemTree* tree = dynamic_cast<CWndItemTree*>(
            windows().FindChild(GetLua().GetGlobalNumber("WND_FRIEND"), kTree));
        std::string all;
        for (uint32_t s : list().GetOnlineKeys()) all += Record(s);
        for (uint32_t s : list().GetOfflineKeys()) all += Record(s);
        for (const std::string& n : black().GetAll(CBlackList::kBlocked)) all += n + ";";
        // For requests, lines and windows the counts are enough, since a message that acts on them
        // adds to their number.
        all += std::to_string(f_.Requests().size()) + " " + std::to_string(GetSystemMessages().size()) + " " +
               std::to_string(windows().UsedSlots()) + " " + (tree ? Dump(*tree) : "");
        return all;
    });
}

}  // namespace
