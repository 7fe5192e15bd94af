// The friend window's buttons through the rows of "game", with the real social records and a small
// friend window (tree 2330, name lists 2336 and 2337, the edit controls 2353 and 2368): invitations
// and their outcome lines, the group operations' tree rows, the black-list moves with their pages,
// and the requests as the local server decodes them.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "client/social/stage/social_records.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

const char* const kFriendWindows = R"(
  <window id="2300" class="1" style="0x1" range="0,0,240,420"><child>2330</child><child>2336</child><child>2337</child>
    <child>2353</child><child>2368</child></window>
  <window id="2330" class="0x10E" style="0x10001" range="0,0,240,200" cols="1" rows="10"/>
  <window id="2336" class="9" style="0x10001" range="0,200,120,220" cols="1" rows="22"/>
  <window id="2337" class="9" style="0x10001" range="120,200,120,220" cols="1" rows="22"/>
  <window id="2353" class="3" style="0x21" range="0,400,120,20"/>
  <window id="2368" class="3" style="0x21" range="120,400,120,20"/>)";

class FriendActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadStrings({{734, "T734 %s is blocked"}, {225, "T225 full"}, {223, "T223 %s is a friend"},
                                    {1001, "T1001 asked %s"}, {323, "T323 black list full"}}));
        ASSERT_TRUE(f_.LoadWindows(kFriendWindows));
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
        f_.WriteFile("objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile("objects.def"), 0);
        sprites_.spaceValue = 0;
        f_.stage().spriteManager_ = &sprites_;
        if (CSprite* own = f_.stage().GetOrCreatePlayerObject(20001, true)) sprites_.mainPlayer = own->handle;
        ASSERT_NE(f_.stage().OwnCharacter(), nullptr);
        f_.stage().Character().Own().id = 20001;
        std::snprintf(f_.stage().Character().Own().name, sizeof f_.stage().Character().Own().name, "%s", "Hero");
        wnd_ = f_.Open(2300, "WND_FRIEND");
        ASSERT_NE(wnd_, nullptr);
    }
    void TearDown() override {
        f_.stage().DetachAllObjectWnds();
        f_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeAllThings();
    }
    template <class T>
    T* Control(int id) {
        return dynamic_cast<T*>(f_.stage().wndManager_->FindChild(wnd_->handle, id));
    }
    void Type(int edit, const std::string& text) { Control<CWndEdit>(edit)->SetText(text.c_str()); }
    void AddFriend(uint32_t key, const char* name, const char* group, int32_t status) {
        CFriendList& friends = f_.social().friends;
        friends.AddFriend(key, "", name, group, 0, status, {}, {});
        if (*group) {
            friends.AddGroup(group);
            friends.AddToGroup(group, key);
        }
    }
    // The tree's rows in order: a friend by name, a group heading as "[name]".
    std::string TreeRows() {
        auto* tree = Control<CWndItemTree>(2330);
        std::string out;
        for (int row = 0; row < tree->GetItemCount(); ++row) {
            const auto* data = static_cast<const FriendTreeRow*>(tree->GetItem(row)->data);
            std::string text = "?";
            if (const auto* m = data ? std::get_if<FriendMemberRow>(data) : nullptr)
                text = f_.social().friends.FindFriend(m->serial) ? f_.social().friends.FindFriend(m->serial)->Name : "gone";
            else if (const auto* g = data ? std::get_if<FriendGroupRow>(data) : nullptr)
                text = "[" + g->name + "]";
            out += (out.empty() ? "" : " ") + (tree->IsChildItem(row) ? "  " + text : text);
        }
        return out;
    }
    std::string ListRows(int id) {
        auto* list = Control<CWndList>(id);
        std::string out;
        for (int row = 0; row < list->GetItemCount(); ++row) out += (row ? " " : "") + std::string(list->GetItemText(row));
        return out;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    std::vector<std::string> Requests() { return f_.DecodedRequests(); }
    // The one selected row of a list (the test window's lists take several).
    void SelectRow(int list, int row) {
        auto* control = Control<CWndList>(list);
        for (int k = 0; k < control->GetItemCount(); ++k) control->SetSel(k, false, false);
        control->SetSel(row, true, false);
    }
    void SelectTreeRow(int row) { SelectRow(2330, row); }
    void BuildGroupedTree() {
        f_.social().friends.groupedView = true;
        f_.stage().BuildFriendGroupTree();
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
    CWndBase* wnd_ = nullptr;
};

TEST_F(FriendActionsTest, InvitationsByNameAndTheirOutcomes) {
    AddFriend(1002, "Wren", "", 0);
    f_.social().blackList.Add(CBlackList::kBlocked, "Grim");
    struct Case {
        std::string name;
        bool fullList;
        std::vector<std::string> lines;
        bool sent;
    } cases[] = {
        {"Grim", false, {"T734 Grim is blocked"}, false},
        {"Grim", true, {"T734 Grim is blocked"}, false},  // the black list first, even when full
        {"Rook", true, {"T225 full"}, false},
        {"Wren", false, {"T223 Wren is a friend"}, false},
        {"Hero", false, {}, false},  // the own name
        {"", false, {}, false},
        {"Rook", false, {"T1001 asked Rook"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.fullList ? " (full list)" : ""));
        for (uint32_t k = 0; c.fullList && f_.social().friends.size() < kFriendLimit; ++k)
            AddFriend(5000 + k, ("f" + std::to_string(k)).c_str(), "", 0);
        Type(2353, c.name);
        ASSERT_TRUE(f_.Run("game.friendinvite(WND_FRIEND)"));
        EXPECT_EQ(Lines(), c.lines);
        const std::vector<std::string> sent = Requests();
        EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent && !sent.empty())
            EXPECT_EQ(sent[0], R"({"fields": {"name": "Rook", "owner_id": 20001}, "id": 25, "name": "FriendInvite", "violations": []})");
        for (uint32_t k = 0; k < kFriendLimit; ++k) f_.social().friends.RemoveFriend(5000 + k);
    }
}

TEST_F(FriendActionsTest, GroupOperationsAndTheirTreeRows) {
    AddFriend(1, "Ann", "", 0);
    AddFriend(2, "Bo", "", kFriendOffline);
    AddFriend(11, "Cai", "Road", 0);
    AddFriend(12, "Dee", "Road", kFriendOffline);
    AddFriend(13, "Eli", "Road", 3);
    f_.social().friends.AddGroup("Empty");
    BuildGroupedTree();
    ASSERT_EQ(TreeRows(), "Ann Bo [Empty] [Road]   Cai   Dee   Eli");

    // Renaming the group without members: only local, nothing sent.
    SelectTreeRow(2);
    Type(2353, "Quiet");
    ASSERT_TRUE(f_.Run("game.fgroupnameok(WND_FRIEND)"));
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(f_.social().friends.HasGroup("Quiet"));
    EXPECT_FALSE(f_.social().friends.HasGroup("Empty"));
    EXPECT_EQ(TreeRows(), "Ann Bo [Quiet] [Road]   Cai   Dee   Eli");

    // Renaming a group with members sends out-id 31 and renames the members' groups.
    SelectTreeRow(3);
    Type(2353, "Sea");
    ASSERT_TRUE(f_.Run("game.fgroupnameok(WND_FRIEND)"));
    EXPECT_EQ(Requests(), std::vector<std::string>{
        R"({"fields": {"new_name": "Sea", "old_name": "Road"}, "id": 31, "name": "FriendGroupRename", "violations": []})"});
    EXPECT_STREQ(f_.social().friends.FindFriend(12)->GroupName, "Sea");

    // Removing it: the on-line members at the top, the off-line one after the ungrouped rows.
    SelectTreeRow(3);
    ASSERT_TRUE(f_.Run("game.fgroupremoveok()"));
    EXPECT_EQ(Requests(), std::vector<std::string>{
        R"({"fields": {"group": "Sea"}, "id": 33, "name": "FriendGroupRemove", "violations": []})"});
    EXPECT_EQ(TreeRows(), "Eli Cai Ann Bo Dee [Quiet]");
    EXPECT_FALSE(f_.social().friends.HasGroup("Sea"));
    EXPECT_STREQ(f_.social().friends.FindFriend(11)->GroupName, "");

    // Moving an off-line friend into a group: the end of the group; removing a friend.
    SelectTreeRow(4);
    Type(2368, "Quiet");
    ASSERT_TRUE(f_.Run("game.fgroupchangeok(WND_FRIEND)"));
    EXPECT_EQ(Requests(), std::vector<std::string>{
        R"({"fields": {"friend_key": 12, "group": "Quiet"}, "id": 32, "name": "FriendGroupMove", "violations": []})"});
    EXPECT_EQ(TreeRows(), "Eli Cai Ann Bo [Quiet]   Dee");
    EXPECT_EQ(f_.social().friends.GetGroupMembers("Quiet"), std::vector<uint32_t>{12});
    SelectTreeRow(0);
    ASSERT_TRUE(f_.Run("game.friendremoveok()"));
    EXPECT_EQ(Requests(), std::vector<std::string>{
        R"({"fields": {"friend_key": 13}, "id": 30, "name": "FriendRemove", "violations": []})"});
    EXPECT_EQ(TreeRows(), "Cai Ann Bo [Quiet]   Dee");
    // A heading selected: nothing is removed.
    SelectTreeRow(3);
    ASSERT_TRUE(f_.Run("game.friendremoveok()"));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(FriendActionsTest, BlackListMovesKeepThePagesOfBothLists) {
    CBlackList& names = f_.social().blackList;
    // 22 blocked names fill list 2337's page; a recent partner moved onto the black list goes to
    // set 1 but not onto the page, and out-id 262 is sent.
    for (int i = 0; i < 22; ++i) names.Add(CBlackList::kBlocked, ("z" + std::to_string(10 + i)).c_str());
    names.Add(CBlackList::kPartners, "pia");
    names.Add(CBlackList::kPartners, "quo");
    f_.stage().RefreshNameLists(wnd_->handle);
    SelectRow(2336, 0);
    ASSERT_TRUE(f_.Run("game.blacklistaddok()"));
    EXPECT_EQ(Requests(), std::vector<std::string>{
        R"({"fields": {"name": "pia", "zero": 0}, "id": 262, "name": "BlacklistAdd", "violations": []})"});
    EXPECT_TRUE(names.Contains(CBlackList::kBlocked, "pia"));
    EXPECT_EQ(ListRows(2336), "quo");
    EXPECT_EQ(Control<CWndList>(2337)->GetItemCount(), 22);
    EXPECT_EQ(ListRows(2337).find("pia"), std::string::npos);

    // Set 0 full: a name taken off the black list drops the partner that sorts first and the
    // page of list 2336 is drawn again.
    for (int i = 0; names.GetAll(CBlackList::kPartners).size() < kFriendLimit; ++i)
        names.Add(CBlackList::kPartners, ("m" + std::to_string(100 + i)).c_str());
    f_.stage().RefreshNameLists(wnd_->handle);
    SelectRow(2337, 0);
    ASSERT_TRUE(f_.Run("game.blacklistremoveok()"));
    EXPECT_EQ(Requests(), std::vector<std::string>{
        R"({"fields": {"name": "pia", "zero": 0}, "id": 263, "name": "BlacklistRemove", "violations": []})"});
    EXPECT_FALSE(names.Contains(CBlackList::kBlocked, "pia"));
    EXPECT_TRUE(names.Contains(CBlackList::kPartners, "pia"));
    const std::vector<std::string> partners = names.GetAll(CBlackList::kPartners);
    EXPECT_EQ(partners.size(), kFriendLimit);
    EXPECT_EQ(partners.front(), "m101") << "m100 sorted first and was dropped";
    std::string page;
    for (const std::string& name : names.GetPage(CBlackList::kPartners)) page += (page.empty() ? "" : " ") + name;
    EXPECT_EQ(ListRows(2336), page);
    EXPECT_EQ(ListRows(2337).substr(0, 4), "z10 ") << "list 2337 refilled from its page";

    // A friend's name is not blocked (text 223).
    names = CBlackList();
    names.Add(CBlackList::kPartners, "quo");
    f_.social().friends.AddFriend(7, "", "quo", "", 0, 0, {}, {});
    f_.stage().RefreshNameLists(wnd_->handle);
    auto* list = Control<CWndList>(2336);
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (std::string(list->GetItemText(row)) == "quo") SelectRow(2336, row);
    ASSERT_TRUE(f_.Run("game.blacklistaddok()"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T223 quo is a friend"});
    EXPECT_TRUE(Requests().empty());
}

// A whisper's sender (message 295 to the own name, from the local server's encoder) becomes a
// recent partner shown in list 2336: appended while the page has room, row 0 selected when it is
// the only row; not appended past a full page; the page drawn again once the set holds 100.
TEST_F(FriendActionsTest, WhisperPartnersAppearInTheRecentList) {
    auto whisper = [&](const std::string& sender) {
        f_.Receive(stage_test::EncodeServerMessage(
            295, R"({"sender": ")" + sender + R"(", "receiver": "Hero", "text": "psst"})"));
    };
    whisper("Wren");
    EXPECT_EQ(ListRows(2336), "Wren");
    EXPECT_EQ(Control<CWndList>(2336)->GetSelIndex(), 0);
    whisper("Wren");
    EXPECT_EQ(ListRows(2336), "Wren") << "a partner already known is not added again";

    CBlackList& names = f_.social().blackList;
    std::string page = "Wren";
    for (int n = 10; n < 31; ++n) {
        whisper("p" + std::to_string(n));
        page += " p" + std::to_string(n);
    }
    EXPECT_EQ(ListRows(2336), page) << "22 rows, one page";
    whisper("a0");
    EXPECT_TRUE(names.Contains(CBlackList::kPartners, "a0"));
    EXPECT_EQ(ListRows(2336), page) << "a full page takes no row";

    for (int n = 31; names.GetAll(CBlackList::kPartners).size() < 99; ++n) names.Add(CBlackList::kPartners, ("p" + std::to_string(n)).c_str());
    Control<CWndList>(2336)->SetSel(5, true, true);
    whisper("zed");
    std::string refilled;
    for (const std::string& name : names.GetPage(CBlackList::kPartners)) refilled += (refilled.empty() ? "" : " ") + name;
    EXPECT_EQ(names.GetAll(CBlackList::kPartners).size(), 100u);
    EXPECT_EQ(ListRows(2336), refilled) << "the hundredth partner draws the page again";
    EXPECT_EQ(Control<CWndList>(2336)->GetSelIndex(), 0);

    // A whisper to someone else, and one black-listed without the passing flag, add nobody.
    f_.Receive(stage_test::EncodeServerMessage(295, R"({"sender": "Hero", "receiver": "Moss", "text": "psst"})"));
    names.Add(CBlackList::kBlocked, "Grim");
    whisper("Grim");
    EXPECT_FALSE(names.Contains(CBlackList::kPartners, "Moss"));
    EXPECT_FALSE(names.Contains(CBlackList::kPartners, "Grim"));
}

}  // namespace
