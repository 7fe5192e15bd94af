// The conversation windows' buttons through the rows of "game", with the real social records and
// small windows: the room list's refresh with its 1,800-tick wait, invitations against the
// twelve-member bound, and private conversations opened once, not past ten, not with an off-line
// friend; the requests as the local server decodes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/stage/social_records.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

// Presses the conversation windows' buttons by running script calls and checks two outcomes: the
// requests sent, in decoded form, and the rows shown in the controls. The fixture loads the window
// definitions below, gives the stage a sprite manager with an own character 20001 and opens window
// 2300, whose handle the scripts know as WND_FRIEND. The tests then fill the social records
// directly, run a call and read the requests made since their last check. Setup and teardown must
// stay paired, because the stage only borrows the sprite manager.
const char* const kConversationWindows = R"(
  <window id="2300" class="1" style="0x1" range="0,0,240,420"><child>2330</child><child>1209</child><child>1213</child></window>
  <window id="2330" class="0x10E" style="0x4010001" range="0,0,240,200" cols="1" rows="10"/>
  <window id="1209" class="5" style="0x1010001" range="0,200,60,20" title="Refresh"/>
  <window id="1213" class="9" style="0x5000021" range="0,220,240,100" cols="3" rows="5"/>
  <window id="2910" class="1" style="0x1" range="300,0,200,200"/>
  <window id="2939" class="1" style="0x1" range="0,0,100,100"><child>2940</child></window>
  <window id="2940" class="9" style="0x10001" range="0,0,100,100" cols="1" rows="12"/>)";

class ConversationActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadWindows(kConversationWindows));
        f_.WriteFile("objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile("objects.def"), 0);
        sprites_.spaceValue = 0;
        f_.stage().spriteManager_ = &sprites_;
        if (CSprite* own = f_.stage().GetOrCreatePlayerObject(20001, true)) sprites_.mainPlayer = own->handle;
        f_.stage().Character().Own().id = 20001;
        wnd_ = f_.Open(2300, "WND_FRIEND");
        ASSERT_NE(wnd_, nullptr);
    }
    void TearDown() override {
        // The stage outlives the sprite manager: members are destroyed in reverse order, so
        // sprites_ goes before f_. Clearing the borrowed pointer here keeps the stage from being
        // left with the address of a destroyed object.
        f_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeAllThings();
    }
    CWndManagerEx& windows() { return *f_.stage().wndManager_; }
    template <class T>
    T* Control(int id) {
        // A missing child and a child of another class both come back as null, so the type asked
        // for must match the class given in the window definitions.
        return dynamic_cast<T*>(windows().FindChild(wnd_->handle, id));
    }
    std::string RoomRows() {
        auto* list = Control<CWndList>(1213);
        std::string out;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            char cells[3][ListItem::kTextSize] = {};
            const ListItem* item = list->GetItem(row);
            // A row is a chain of cells: GetItem gives the first column and next leads to the
            // following ones. Absent cells stay empty strings because the buffers start zeroed,
            // and the row's appValue, the room id, is read from the first cell.
            for (int n = 0; n < 3 && item; ++n, item = item->next) list->CellText(item, cells[n], sizeof cells[n]);
            out += (row ? " | " : "") + std::string(cells[0]) + "," + cells[1] + "," + cells[2] + "#" +
                   std::to_string(list->GetItem(row)->appValue);
        }
        return out;
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
    CWndBase* wnd_ = nullptr;
};

TEST_F(ConversationActionsTest, TheRoomListIsAskedForOnceEvery1800Ticks) {
    f_.social().roomDirectory.AddRoom({41, "Tea house", "Wren", 3, 50});
    f_.social().roomDirectory.AddRoom({7, "Dock", "Juna", 12, 20});
    ASSERT_TRUE(f_.Run("game.chatroomrefresh(WND_FRIEND)"));
    EXPECT_EQ(f_.DecodedRequests(), std::vector<std::string>{
        R"({"fields": {"kind": 6, "zero": 0}, "id": 290, "name": "ChatRoomList", "violations": []})"});
    EXPECT_TRUE(RoomRows().empty());
    // The second press within the wait shows the rooms already known and sends nothing.
    CGameTimer& timers = f_.stage();
    // The loop starts at 1 and so makes one tick fewer than the wait, 1,799 of 1,800. The single
    // Tick further down is the one that ends it, which pins the limit to the exact tick.
    for (int tick = 1; tick < CStageProc::kRoomRefreshTicks; ++tick) timers.Tick();
    ASSERT_TRUE(f_.Run("game.chatroomrefresh(WND_FRIEND)"));
    EXPECT_TRUE(f_.Requests().empty());
    EXPECT_EQ(RoomRows(), "Dock,Juna,12/20#7 | Tea house,Wren,03/50#41");
    EXPECT_EQ(Control<CWndList>(1213)->GetSelIndex(), 0);
    // The wait over, the button is enabled and the next press asks again.
    timers.Tick();
    EXPECT_NE(Control<CWndBase>(1209)->state, kWndStateDisable);
    ASSERT_TRUE(f_.Run("game.chatroomrefresh(WND_FRIEND)"));
    EXPECT_EQ(f_.DecodedRequests().size(), 1u);
}

TEST_F(ConversationActionsTest, InvitationsKeepAConversationWithinTwelveMembers) {
    CChatRoomTable& table = f_.social().chatRooms;
    table.AddRoom(42);
    for (uint32_t id = 1; id <= 10; ++id) table.AddMember(42, 30000 + id, 0, "m", 0);
    CWndBase* conversation = windows().CreateWnd(2910, 0, 0, nullptr);
    ASSERT_NE(conversation, nullptr);
    conversation->appdata = 42;
    // The call below gets only the invitation window's handle, so the conversation has to be found
    // from that window: it is made as a child of the conversation window, whose appdata holds 42.
    CWndBase* invite = windows().CreateWnd(2939, conversation->handle, 0, nullptr);
    ASSERT_NE(invite, nullptr);
    auto* list = dynamic_cast<CWndList*>(windows().FindChild(invite->handle, 2940));
    ASSERT_NE(list, nullptr);
    const std::string call = "game.messageinviteok(" + std::to_string(invite->handle) + ")";
    ASSERT_TRUE(f_.Run(call));
    EXPECT_TRUE(f_.Requests().empty()) << "an empty list";
    for (uint32_t id : {1002u, 1003u, 1004u}) {
        list->AppendItem(kListItemText, "f", 0);
        list->GetItem(list->GetItemCount() - 1)->appValue = id;
    }
    ASSERT_TRUE(f_.Run(call));
    EXPECT_TRUE(f_.Requests().empty()) << "ten members and three friends are thirteen";
    // Removing the third row, friend 1004, leaves ten members and two friends, exactly twelve,
    // which is still allowed. One request goes out per remaining row, in row order.
    list->DeleteItem(2);
    ASSERT_TRUE(f_.Run(call));
    EXPECT_EQ(f_.DecodedRequests(), (std::vector<std::string>{
        R"({"fields": {"character_id": 1002, "conversation_id": 42}, "id": 292, "name": "ChatRoomAdd", "violations": []})",
        R"({"fields": {"character_id": 1003, "conversation_id": 42}, "id": 292, "name": "ChatRoomAdd", "violations": []})"}));
}

TEST_F(ConversationActionsTest, APrivateConversationOpensOnceWithAnOnLineFriend) {
    CFriendList& friends = f_.social().friends;
    friends.AddFriend(1002, "", "Wren", "", 0, 2, {}, {});
    friends.AddFriend(1003, "", "Juna", "", 0, kFriendOffline, {}, {});
    friends.groupedView = true;
    f_.stage().BuildFriendGroupTree();
    auto* tree = Control<CWndItemTree>(2330);
    // Two friends give exactly two rows, so the row numbers used below are the friends themselves,
    // with Wren at 0 and Juna at 1.
    ASSERT_EQ(tree->GetItemCount(), 2);
    const auto select = [&](int row) { tree->SetSel(row, true, false); };
    const std::string opened =
        R"({"fields": {"friend_id": 1002, "kind": 8, "room_name": "", "zero": 0, "zero2": 0}, "id": 288, "name": "ChatRoomOpen", "violations": []})";
    select(1);  // Juna, off-line
    ASSERT_TRUE(f_.Run("game.friendmessage(WND_FRIEND)"));
    EXPECT_TRUE(f_.Requests().empty());
    select(0);  // Wren
    ASSERT_TRUE(f_.Run("game.friendmessage(WND_FRIEND)"));
    EXPECT_EQ(f_.DecodedRequests(), std::vector<std::string>{opened});
    // The conversation of the two is open: not a second one.
    CChatRoomTable& table = f_.social().chatRooms;
    table.AddRoom(42);
    table.AddMember(42, 20001, 0, "Hero", 0);
    table.AddMember(42, 1002, 0, "Wren", 0);
    ASSERT_TRUE(f_.Run("game.friendmessage(WND_FRIEND)"));
    EXPECT_TRUE(f_.Requests().empty());
    // With a third member it is no longer the pair's; ten conversations open: none more.
    table.AddMember(42, 1005, 0, "Ivo", 0);
    ASSERT_TRUE(f_.Run("game.friendmessage(WND_FRIEND)"));
    EXPECT_EQ(f_.DecodedRequests(), std::vector<std::string>{opened});
    // The loop is bound by the table's size because conversation 42 is already held and counts
    // towards the limit. That one still has its third member, so it is not the pair's conversation
    // that stops the request here but the limit.
    for (uint32_t id = 100; table.size() < CChatRoomTable::kMaxConversations; ++id) table.AddRoom(id);
    ASSERT_TRUE(f_.Run("game.friendmessage(WND_FRIEND)"));
    EXPECT_TRUE(f_.Requests().empty());
}

}  // namespace
