// The friend window end to end with the local game server (tools/loginserver) in the demo town,
// through the demo's friend window and script: the server's friend list ("friends": two friends
// in the group "Road", one without a group) fills the window's tree; in the grouped view the
// friend without a group is moved into a group made there (the New group question) through the
// Move question (out-id 32, which the server decodes), and the tree shows him under it. The server's log holds no bad request and
// no violation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>

#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/demo_window_world.h"
#include "tests/support/test_support.h"

namespace friend_world_test {

const char* kKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

class FriendWorld : public stage_test::DemoWindowWorldTest {
protected:
    FriendWorld() : DemoWindowWorldTest(kKinds, true) {}
    void SetUp() override {
        DemoWindowWorldTest::SetUp();
        if (IsSkipped()) return;
        RegisterSocialLinks();
        RegisterSocialStageRecords();
        RegisterUiLogicLinks();
        LoadDemoWindows("window_friend.xml");
    }
    void TearDown() override {
        DemoWindowWorldTest::TearDown();
        RegisterSocialRecords(nullptr);
        RegisterStageUi(nullptr);
        SetUiWindowLogic(nullptr);
        GetStageWindowUi().wndHandler().Clear();
    }
    static CFriendList* Friends(CStageProc* proc) {
        auto* social = dynamic_cast<SocialRecords*>(&proc->social());
        return social ? &social->friends : nullptr;
    }
    // The tree's rows in order: a friend by name, a group heading as "[name]", a row under a
    // heading indented.
    std::string TreeRows(CStageProc* proc) {
        auto* tree = dynamic_cast<CWndItemTree*>(ChildOf(Global("WND_FRIEND"), 2330));
        CFriendList* friends = Friends(proc);
        if (!tree || !friends) return "<none>";
        std::string out;
        for (int row = 0; row < tree->GetItemCount(); ++row) {
            const auto* data = static_cast<const FriendTreeRow*>(tree->GetItem(row)->data);
            std::string text = "?";
            if (const auto* m = data ? std::get_if<FriendMemberRow>(data) : nullptr)
                text = friends->FindFriend(m->serial) ? friends->FindFriend(m->serial)->Name : "gone";
            else if (const auto* g = data ? std::get_if<FriendGroupRow>(data) : nullptr)
                text = "[" + g->name + "]";
            out += (out.empty() ? "" : " ") + (tree->IsChildItem(row) ? "  " + text : text);
        }
        return out;
    }
    // A question of the friend window: its button's script function opens it, the name goes
    // into its edit and its OK button's function answers it, which closes it.
    void Answer(const char* open, int question, int edit, const char* text, int okButton, const char* ok) {
        ASSERT_TRUE(Run(open));
        CWndBase* window = ChildOf(Global("WND_FRIEND"), question);
        ASSERT_NE(window, nullptr) << open;
        auto* field = dynamic_cast<CWndEdit*>(ChildOf(window, edit));
        ASSERT_NE(field, nullptr);
        field->SetText(text);
        CWndBase* button = ChildOf(window, okButton);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(Run(std::string(ok) + "(" + std::to_string(button->handle) + ")"));
        EXPECT_EQ(ChildOf(Global("WND_FRIEND"), question), nullptr) << "the question closes";
    }
    // Selects the tree's row that shows the friend's name; false when none does.
    bool SelectFriend(CStageProc* proc, const char* name) {
        auto* tree = dynamic_cast<CWndItemTree*>(ChildOf(Global("WND_FRIEND"), 2330));
        CFriendList* friends = Friends(proc);
        if (!tree || !friends) return false;
        for (int row = 0; row < tree->GetItemCount(); ++row) {
            const auto* data = static_cast<const FriendTreeRow*>(tree->GetItem(row)->data);
            const auto* m = data ? std::get_if<FriendMemberRow>(data) : nullptr;
            if (m && friends->FindFriend(m->serial) && std::strcmp(friends->FindFriend(m->serial)->Name, name) == 0) {
                for (int k = 0; k < tree->GetItemCount(); ++k) tree->SetSel(k, false, false);
                tree->SetSel(row, true, false);
                return true;
            }
        }
        return false;
    }
};

}  // namespace friend_world_test

using namespace friend_world_test;

TEST_F(FriendWorld, AFriendMovedIntoAGroupShowsUnderIt) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));
    ASSERT_NE(Friends(proc), nullptr) << "the social records of the game";
    ASSERT_TRUE(RunDemoScript("friend.lua"));
    ASSERT_TRUE(Run("CreateFriendWnd(0)"));
    ASSERT_NE(Global("WND_FRIEND"), nullptr);

    ASSERT_TRUE(Say("friends"));
    ASSERT_TRUE(TickUntil([&] { return Friends(proc)->size() == 3 && TreeRows(proc).find("Ivo") != std::string::npos; }))
        << server.Lines("friends");
    ASSERT_TRUE(Run("FriendGroupsClicked(0)"));
    const std::string grouped = TreeRows(proc);
    EXPECT_NE(grouped.find("[Road]"), std::string::npos) << grouped;
    EXPECT_EQ(grouped.find("[Sea]"), std::string::npos) << grouped;

    // A new group "Sea" through the New group question (only on this client until a member
    // joins it), then Ivo, without a group, into it through the Move question.
    Answer("FriendNewGroupClicked(0)", 2360, 2353, "Sea", 2364, "FriendNewGroupOk");
    EXPECT_NE(TreeRows(proc).find("[Sea]"), std::string::npos) << TreeRows(proc);
    ASSERT_TRUE(SelectFriend(proc, "Ivo")) << grouped;
    Answer("FriendMoveClicked(0)", 2366, 2368, "Sea", 2367, "FriendMoveOk");

    const std::string moved = TreeRows(proc);
    EXPECT_NE(moved.find("[Sea]   Ivo"), std::string::npos) << moved;
    EXPECT_STREQ(Friends(proc)->FindFriend(1004)->GroupName, "Sea");
    // The server decodes the request: Ivo's key and the group's name.
    ASSERT_TRUE(TickUntil([&] {
        const std::string requests = server.Lines("request");
        return requests.find("\"id\": 32") != std::string::npos;
    })) << server.Lines("request");
    std::string move;
    const std::string requests = server.Lines("request");
    for (size_t at = 0, end; at < requests.size(); at = end + 1) {
        end = requests.find('\n', at);
        if (end == std::string::npos) end = requests.size();
        const std::string line = requests.substr(at, end - at);
        if (line.find("\"id\": 32") != std::string::npos) move = line;
    }
    EXPECT_NE(move.find("\"friend_key\": 1004"), std::string::npos) << move;
    EXPECT_NE(move.find("\"group\": \"Sea\""), std::string::npos) << move;
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}
