// The item path's rows through the real window side and the "game" library: the salon page of
// game.initsalonwnd with its preview, the collection book turned to a dropped item's page by
// game.cltndrop, and the confirmation of game.useitemonpartner whose record lives as long as its
// window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/player_object.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace item_use_rows_test {

using window_logic_test::WindowLogicHarness;

// Salon page 2 (hair styles) with its body picture, list, preview and keeper; the collection
// book with a slot and its send button; the party-member confirmation.
const char* kItemUseRowWindows = R"(
<window id="12911" class="1" style="1" range="0,0,300,200"><child>12913</child><child>12914</child><child>12915</child><child>12918</child></window>
<window id="12913" class="2" style="1" range="0,0,40,40"/>
<window id="12914" class="9" style="0x4000000" range="50,0,120,150" cols="1" rows="12"/>
<window id="12915" class="12" style="1" range="180,0,100,150"/>
<window id="12918" class="2" style="1" range="0,180,60,16"/>
<window id="16500" class="1" style="1" range="0,0,300,200"><child>16501</child><child>16502</child></window>
<window id="16501" class="2" style="1" range="0,0,32,32"/>
<window id="16502" class="2" style="1" range="40,0,60,16"/>
<window id="24200" class="1" style="1" range="0,0,200,100"><child>24201</child></window>
<window id="24201" class="2" style="1" range="0,0,180,40"/>
)";

// Icon definitions 12913 to 12926: the body pictures and the twelve hair-style rows.
std::string SalonIcons() {
    std::string icons;
    for (int id = 12913; id <= 12926; ++id) icons += "<icon id='" + std::to_string(id) + "' dir='wnd' normal='a'/>";
    return icons;
}

// The icon definition a list row shows (-1: none, 0: one of no definition).
int RowIcon(WindowLogicHarness& h, CWndBase* control, int row) {
    const auto* list = dynamic_cast<const CWndList*>(control);
    const ListItem* item = list ? list->GetItem(row) : nullptr;
    if (!item || !item->icon.sequences) return -1;
    for (const auto& [id, definition] : h.ui().Wnd().IconDefinitions())
        if (definition.sequences == item->icon.sequences) return id;
    return 0;
}

class ItemUseRows : public testing::Test {
protected:
    void SetUp() override {
        h.MakeProc(true);
        ASSERT_TRUE(h.LoadWindows(kItemUseRowWindows + SalonIcons()));
        own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        stage_test::SeamCalls().clear();
        stage_test::SeamAnswers().clear();
    }
    void TearDown() override {
        stage_test::SeamCalls().clear();
        stage_test::SeamAnswers().clear();
    }
    WindowLogicHarness h{false};
    CPlayerObject* own = nullptr;
};

}  // namespace item_use_rows_test

using namespace item_use_rows_test;

// game.initsalonwnd binds the salon preview to the page's preview control and fills the page:
// twelve rows, each showing its hair style's icon, the own style chosen, the body picture of
// the own body byte, the keeper disabled.
TEST_F(ItemUseRows, SalonPageOfTheOwnLooks) {
    CWndBase* salon = h.Open(12911, "WND_SALON");
    ASSERT_NE(salon, nullptr);
    struct Case {
        uint8_t sex, hair;
        int bodyIcon, chosen;
    };
    for (const Case c : {Case{0, 7, 12913, 7}, Case{1, 0, 12914, 0}}) {
        own->sex = c.sex;
        own->hairStyle = c.hair;
        stage_test::SeamCalls().clear();
        ASSERT_TRUE(h.Run("game.initsalonwnd(WND_SALON, 2)"));
        const auto bound = stage_test::SeamCallsOf("BindSalonPreview");
        ASSERT_EQ(bound.size(), 1u);
        EXPECT_EQ(bound[0].args, (std::vector<std::string>{std::to_string(salon->handle), "12915"}));
        CWndBase* list = h.Child(salon, 12914);
        ASSERT_EQ(WindowLogicHarness::ListRows(list).size(), 12u);
        for (int row = 0; row < 12; ++row) EXPECT_EQ(RowIcon(h, list, row), 12915 + row) << row;
        EXPECT_EQ(dynamic_cast<CWndList*>(list)->GetSelIndex(), c.chosen);
        EXPECT_EQ(h.ControlIcon(h.Child(salon, 12913)), c.bodyIcon);
        EXPECT_FALSE(WindowLogicHarness::Enabled(h.Child(salon, 12918)));
    }
    stage_test::SeamCalls().clear();
    ASSERT_TRUE(h.Run("game.initsalonwnd(WND_SALON, 5)"));
    EXPECT_TRUE(stage_test::SeamCallsOf("BindSalonPreview").empty()) << "no salon kind 5";
}

// The book turns to the page of a kind and collection value only when both name one (the
// globals and the script call), else it stays; through game.cltndrop a dropped bag item turns
// it, becomes the pending item and enables the send button. A forged drag record does nothing.
TEST_F(ItemUseRows, DroppedItemTurnsTheCollectionBook) {
    struct Page {
        int kind, value;
        bool turns;
        int main, sub;
    };
    const Page pages[] = {
        {9, 0, true, 0, 0}, {3, 3, true, 2, 1}, {24, 4, true, 5, 1}, {46, 2, true, 7, 2},
        {24, 0, false, 0, 0}, {1, 0, false, 0, 0}, {3, 1, false, 0, 0},
    };
    for (const Page& p : pages) {
        ASSERT_TRUE(h.Run("CLTN_MainPage = -1 CLTN_SubPage = -1"));
        h.ForgetRecordedCalls();
        EXPECT_EQ(GetStageWindowUi().ChangeCollectionPage(p.kind, p.value), p.turns) << p.kind << "/" << p.value;
        EXPECT_EQ(h.Number("CLTN_MainPage"), p.turns ? p.main : -1) << p.kind << "/" << p.value;
        EXPECT_EQ(h.Number("CLTN_SubPage"), p.turns ? p.sub : -1) << p.kind << "/" << p.value;
        EXPECT_EQ(h.RecordedCalls(), p.turns ? std::vector<std::string>{"CLTNChangeMainPage()"} : std::vector<std::string>{});
    }

    h.AddItemRecord(7701, 3, 0).quality_color = 3;  // category 2, sub page 1
    h.stage().ownItems.Reset(743);
    ASSERT_NE(h.PutItem(h.stage().ownItems, 40, 0xABC, 7701), nullptr);
    CWndBase* book = h.Open(16500, "WND_CLTN");
    ASSERT_TRUE(h.Run("WNDID_CLTN_SEND = 16502"));
    CWndBase* send = h.Child(book, 16502);
    send->Enable(false);
    stage_test::SeamAnswers()["CollectionTestPending"] = 1;
    DragRecord drag{0, 1, 0, 0, 40};
    const uint32_t token = GetScriptRefs().Issue(&drag, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    const std::string slot = std::to_string(h.Child(book, 16501)->handle);
    ASSERT_TRUE(h.Run("game.cltndrop(" + slot + ", " + std::to_string(token + 1) + ")"));
    EXPECT_TRUE(stage_test::SeamCallsOf("CollectionSetPending").empty()) << "a record that does not resolve";
    h.ForgetRecordedCalls();
    ASSERT_TRUE(h.Run("game.cltndrop(" + slot + ", " + std::to_string(token) + ")"));
    GetScriptRefs().Revoke(token);
    EXPECT_EQ(h.RecordedCalls(), std::vector<std::string>{"CLTNChangeMainPage()"});
    EXPECT_EQ(h.Number("CLTN_MainPage"), 2);
    EXPECT_EQ(h.Number("CLTN_SubPage"), 1);
    const auto pending = stage_test::SeamCallsOf("CollectionSetPending");
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[1].args[0] + " " + pending[1].args[1] + " " + pending[1].args[5], "2 1 " + std::to_string(0xABC));
    EXPECT_TRUE(WindowLogicHarness::Enabled(send));
}

// game.useitemonpartner on the item waiting for a character opens 24200 naming the member (text
// 929 for use formula 2); the window's record gives the tool slot and the member's character id
// while the window lives, and nothing once it is gone, for a handle of no window or after the
// proc's windows are released.
TEST_F(ItemUseRows, PartnerConfirmationKeepsItsRecordWhileItsWindowLives) {
    h.UseText(929, {"%s"});
    h.AddItemRecord(7801, 26, 0).use_formula = 2;
    h.stage().ownItems.Reset(743);
    ASSERT_NE(h.PutItem(h.stage().ownItems, 33, 0x99, 7801), nullptr);
    ASSERT_TRUE(h.AddPartyMember(5150, 60001, "Wren"));
    auto open = [&] {
        h.stage().SetTargetingItemSlot(33);
        h.stage().cursorMode = 23;
        EXPECT_TRUE(h.Run("game.useitemonpartner(0)"));
        return h.Child(nullptr, 24200);
    };
    CWndBase* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(box, 24201)), "T929[Wren]");
    EXPECT_EQ(h.stage().cursorMode, 0);
    const WndHandle first = box->handle;
    const StageWindowUi::ItemUseConfirmRecord* record = GetStageWindowUi().FindItemUseConfirm(first);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mode, 13);
    EXPECT_EQ(record->toolSlot, 33);
    EXPECT_EQ(record->target, 5150u);
    EXPECT_FALSE(record->special);
    EXPECT_EQ(GetStageWindowUi().FindItemUseConfirm(first + 1), nullptr) << "a handle of no window";

    h.ui().Wnd().DestroyWnd(first);
    EXPECT_EQ(GetStageWindowUi().FindItemUseConfirm(first), nullptr) << "its window is gone";
    CWndBase* second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->handle, first);
    EXPECT_EQ(GetStageWindowUi().FindItemUseConfirm(first), nullptr) << "an old handle never names the new window";
    ASSERT_NE(GetStageWindowUi().FindItemUseConfirm(second->handle), nullptr);
    GetStageWindowUi().ReleaseStageWindows();
    EXPECT_EQ(GetStageWindowUi().FindItemUseConfirm(second->handle), nullptr) << "gone with the proc's windows";
}
