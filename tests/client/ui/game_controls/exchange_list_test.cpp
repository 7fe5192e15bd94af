// The exchange lists: the choice with the quantity bar and edit (materials reserved, weight
// added, the edit's number moving the bar), the material bound against the design's loop, limits,
// the refused increase and the check of the choice, the stage's rows, the item under the pointer,
// the confirmation list and the exchange-group buttons; golden frames of the three lists.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "tests/client/ui/game_controls/exchange_fixture.h"

namespace {

using game_controls_test::ExchangeTest;
using game_controls_test::FakeExchangeServices;
using game_controls_test::FakeStageServices;
using game_controls_test::FakeWindowLogic;
using game_controls_test::FakeWeightServices;

const int8_t kExEnough[4] = {1, 1, -1, -1};
const int8_t kExShort[4] = {1, 0, -1, -1};

// The design's loop: whole passes over the materials in order, each subtracting its amount,
// until a material is missing or short; stopped (answer -1) after passLimit passes.
int64_t ExReferenceLoop(const ExchangeDefine& ex, std::map<int32_t, int64_t> work, int passLimit) {
    for (auto it = work.begin(); it != work.end();) {
        bool named = false;
        for (int i = 0; i < 4; ++i) named = named || ex.mat[i] == it->first;
        it = named ? std::next(it) : work.erase(it);
    }
    for (int64_t passes = 0; passes < passLimit; ++passes) {
        for (int i = 0; i < 4; ++i) {
            if (ex.mat[i] == 0) continue;
            const auto it = work.find(ex.mat[i]);
            if (it == work.end() || it->second < ex.mnum[i]) return passes;
            it->second -= ex.mnum[i];
        }
    }
    return -1;
}

TEST(ExchangeMaterialBound, EqualsTheDesignsLoopWhereverItEnds) {
    std::mt19937 rng(62);
    int compared = 0, endless = 0;
    for (int n = 0; n < 20000; ++n) {
        ExchangeDefine ex{};
        std::map<int32_t, int64_t> bag;
        for (int i = 0; i < 4; ++i) {
            ex.mat[i] = static_cast<int32_t>(rng() % 4);  // 0 none; 1 to 3 repeat often
            ex.mnum[i] = static_cast<int32_t>(rng() % 6);
        }
        for (int32_t id = 1; id <= 3; ++id)
            if (rng() % 5) bag[id] = rng() % 40;
        const int64_t loop = ExReferenceLoop(ex, bag, 200);
        const int64_t bound = ExchangeMaterialBound(ex, bag);
        if (loop < 0) {
            ++endless;
            EXPECT_EQ(bound, CWndExchangeList::kUnboundedCount) << "only unbounded exchanges never end";
            continue;
        }
        ++compared;
        ASSERT_EQ(bound, loop) << "mat " << ex.mat[0] << "," << ex.mat[1] << "," << ex.mat[2] << "," << ex.mat[3]
                               << " mnum " << ex.mnum[0] << "," << ex.mnum[1] << "," << ex.mnum[2] << "," << ex.mnum[3];
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(endless, 100);
    // Every amount 0, or no material at all: at once, unbounded.
    ExchangeDefine zero{};
    zero.mat[0] = 1, zero.mat[2] = 2;
    EXPECT_EQ(ExchangeMaterialBound(zero, {{1, 0}, {2, 5}}), 9999);
    EXPECT_EQ(ExchangeMaterialBound(ExchangeDefine{}, {}), 9999);
    EXPECT_EQ(ExchangeMaterialBound(zero, {{1, 3}}), 0) << "a named material missing from the bag";
    // Large counts cost no passes; a count below 0 bounds to 0.
    ExchangeDefine big{};
    big.mat[0] = 1, big.mnum[0] = 3;
    EXPECT_EQ(ExchangeMaterialBound(big, {{1, 3000000000LL}}), 1000000000);
    EXPECT_EQ(ExchangeMaterialBound(big, {{1, -4}}), 0);
}

TEST_F(ExchangeTest, QuantityBarChoosesReservesAndWeighsAndUndoes) {
    ASSERT_TRUE(Load(ExchangeXml()));
    FakeExchangeServices stage;
    stage.slots[20] = {3, 7, 0};
    stage.slots[69] = {3, 3, 0};
    stage.slots[70] = {4, 9, 0};
    stage.slots[100] = {4, 50, 0x10};  // excluded by flag bit 4
    stage.slots[19] = {4, 50, 0};      // outside the bag's slots
    stage.slots[169] = {3, 1, 0};
    stage.slots[170] = {3, 100, 0};
    CWndExchangeList* list = OpenExchange();
    ASSERT_NE(list, nullptr);
    list->FillBagCounts();
    EXPECT_EQ(list->bagCounts, (std::map<int32_t, int64_t>{{3, 11}, {4, 9}}));
    list->SetRow(1, 1, kExEnough);
    list->SetRow(2, 2, kExEnough);
    auto* bar = list->QuantityBar();
    auto* edit = list->QuantityEdit();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(edit, nullptr);
    bar->SetPage(1);
    // A press on the first row's name selects exchange 1: 11 / 2 and 9 / 1 allow 5.
    list->HitTest(20, 10, 0, 0x80000001u);
    EXPECT_EQ(list->selectedRow, 0);
    EXPECT_EQ(list->selectedExchange, 1);
    EXPECT_EQ(list->MaxCount(), 5);
    EXPECT_EQ(bar->GetMax(), 5);
    EXPECT_EQ(edit->maxNumber, 5);
    EXPECT_STREQ(edit->GetText(), "0");
    EXPECT_EQ(list->chosen.count(1), 1u) << "created as 0";
    EXPECT_GE(stage.refills, 1);
    // The bar from 0 to 3.
    bar->SetPos(3, true);
    list->HitTest(20, 10, 0, 0);
    EXPECT_EQ(list->chosen[1], 3);
    EXPECT_EQ(list->reserved, (std::map<int32_t, int64_t>{{3, 6}, {4, 3}}));
    EXPECT_EQ(list->addedWeight, 3 * (2 * 2 + 1 * 5));
    EXPECT_STREQ(edit->GetText(), "3");
    EXPECT_EQ(list->ChosenTotal(), 3);
    // Back to 1 undoes two.
    bar->SetPos(1, true);
    list->HitTest(20, 10, 0, 0);
    EXPECT_EQ(list->chosen[1], 1);
    EXPECT_EQ(list->reserved, (std::map<int32_t, int64_t>{{3, 2}, {4, 1}}));
    EXPECT_EQ(list->addedWeight, 9);
    // A number typed into the edit moves the bar (with its OnScroll), and the next test applies it.
    edit->SetText("4");
    list->HitTest(20, 10, 0, 0);
    EXPECT_EQ(bar->GetPos(), 4);
    EXPECT_EQ(CWndExchangeList::SyncValue(), 4);
    list->HitTest(20, 10, 0, 0);
    EXPECT_EQ(list->chosen[1], 4);
    // TakeMaterial works on the bag less the reserved amounts: 11 - 8 = 3 of item 3.
    EXPECT_TRUE(list->TakeMaterial(3, 2, false));
    EXPECT_FALSE(list->TakeMaterial(3, 2, true)) << "1 left in the working map";
    EXPECT_TRUE(list->TakeMaterial(3, 2, false)) << "a cleared working map";
    EXPECT_FALSE(list->TakeMaterial(9, 1, true)) << "not in the bag";
    // The clear operations.
    list->ClearChosen();
    list->ClearReserved();
    list->ClearBagCounts();
    list->ClearUsedCounts();
    EXPECT_TRUE(list->chosen.empty() && list->reserved.empty() && list->bagCounts.empty());
}

TEST_F(ExchangeTest, LimitTypesAndUsedCounts) {
    ASSERT_TRUE(Load(ExchangeXml()));
    FakeExchangeServices stage;
    CWndExchangeList* list = OpenExchange();
    ASSERT_NE(list, nullptr);
    list->bagCounts = {{3, 100}};
    list->SetRow(2, 1, kExEnough);
    list->SetRow(3, 2, kExEnough);
    list->HitTest(20, 10, 0, 0x80000001u);
    ASSERT_EQ(list->selectedExchange, 2);
    EXPECT_EQ(list->MaxCount(), 0) << "limit type 2 without a used count";
    list->SetUsedCount(2, 1);
    EXPECT_EQ(list->MaxCount(), 2) << "param2 3 - used 1 below 100 / 5";
    list->SetUsedCount(2, 5);
    EXPECT_EQ(list->MaxCount(), 0) << "used beyond the limit";
    list->SetUsedCount(2, -1);
    list->SetUsedCount(0, 1);
    list->SetUsedCount(-3, 1);
    EXPECT_EQ(list->usedCounts, (std::map<int32_t, int64_t>{{2, 5}}));
    // Exchange 3 takes no amount: unbounded, then its limit.
    list->HitTest(20, 54, 0, 0x80000001u);
    ASSERT_EQ(list->selectedExchange, 3);
    EXPECT_EQ(list->MaxCount(), 0) << "limit type 1 without a used count";
    list->SetUsedCount(3, 1);
    EXPECT_EQ(list->MaxCount(), 3);
    list->ClearUsedCounts();
    // The texts: without a used count text 3837 in red at (6, 21) of the row.
    list->SetUsedCount(3, 4);
    h_->Log().Clear();
    h_->Frame();
    const std::string log = h_->Log().Text();
    EXPECT_NE(log.find("text at 6,21 c=F800 s=0000 \"No data\""), std::string::npos) << log;
    EXPECT_NE(log.find("text at 6,65 c=FFDF s=7BEF \"Daily\""), std::string::npos) << log;
    EXPECT_NE(log.find("text at 110,65 c=F800 s=0000 \"4/4\""), std::string::npos) << "used up: red";
    list->SetUsedCount(2, 1);
    h_->Log().Clear();
    h_->Frame();
    const std::string log2 = h_->Log().Text();
    EXPECT_NE(log2.find("text at 6,21 c=FFDF s=7BEF \"Fri 23\""), std::string::npos) << log2;
    EXPECT_NE(log2.find("text at 110,21 c=FFDF s=7BEF \"1/3\""), std::string::npos) << log2;
}

// The system lines among the window logic's calls (the lists' tooltip bindings left out).
std::vector<std::string> SystemLines(const FakeWindowLogic& logic) {
    std::vector<std::string> lines;
    for (const std::string& c : logic.calls)
        if (c.rfind("AddSystemMessage:", 0) == 0) lines.push_back(c);
    return lines;
}

TEST_F(ExchangeTest, MissingMaterialRefusesTheIncreaseWithASystemMessage) {
    ASSERT_TRUE(Load(ExchangeXml()));
    FakeExchangeServices stage;
    FakeStageServices inGame;
    FakeWindowLogic messages;
    CWndExchangeList* list = OpenExchange();
    ASSERT_NE(list, nullptr);
    list->bagCounts = {{3, 100}, {4, 100}};
    list->SetRow(1, 1, kExShort);
    list->HitTest(20, 10, 0, 0x80000001u);
    ASSERT_EQ(list->selectedExchange, 1);
    const int refills = stage.refills;
    EXPECT_TRUE(list->Increase(2));
    EXPECT_EQ(list->chosen[1], 0);
    EXPECT_TRUE(list->reserved.empty());
    EXPECT_EQ(list->addedWeight, 0);
    EXPECT_EQ(SystemLines(messages), std::vector<std::string>{"AddSystemMessage:Missing material(7)"});
    EXPECT_EQ(stage.refills, refills + 1) << "the stage refills the window";
    EXPECT_EQ(stage.lastResetFlag, 0) << "keeping the selection just made";
    // Decrease without a count does nothing.
    EXPECT_TRUE(list->Decrease(1));
    EXPECT_EQ(list->chosen[1], 0);
}

TEST_F(ExchangeTest, CheckingTheChoiceByWeight) {
    ASSERT_TRUE(Load(ExchangeXml()));
    FakeExchangeServices stage;
    FakeStageServices inGame;
    FakeWindowLogic messages;
    auto weights = std::make_unique<FakeWeightServices>();
    CWndExchangeList* list = OpenExchange();
    ASSERT_NE(list, nullptr);
    CWndBase* check = Open(27708);
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(h_->RunLua("WND_EXCHECK = " + std::to_string(check->handle) +
                           " created = 0 function CreateCheckExWnd() created = created + 1 end"));
    auto* confirm = dynamic_cast<CWndExchangeMutiCList*>(h_->Wnd().FindChild(check->handle, 27710));
    ASSERT_NE(confirm, nullptr);
    // No choice and no selection: nothing.
    list->CheckChoice();
    EXPECT_TRUE(SystemLines(messages).empty());
    list->bagCounts = {{3, 100}, {4, 100}};
    list->SetRow(1, 1, kExEnough);
    list->HitTest(20, 10, 0, 0x80000001u);
    EXPECT_TRUE(list->Increase(2));
    EXPECT_EQ(list->addedWeight, 18);
    // Too heavy: text 377.
    weights->maximum = 100, weights->current = 83;
    list->CheckChoice();
    EXPECT_EQ(SystemLines(messages), std::vector<std::string>{"AddSystemMessage:Too heavy(7)"});
    EXPECT_EQ(GetLua().GetGlobalInt("created"), 0);
    // Fits exactly: the confirmation window and one row per chosen prize.
    weights->current = 82;
    list->CheckChoice();
    EXPECT_EQ(GetLua().GetGlobalInt("created"), 1);
    ASSERT_EQ(confirm->GetItemCount(), 2);
    const auto* a = static_cast<const ExchangeMutiRow*>(confirm->GetItemData(0));
    const auto* b = static_cast<const ExchangeMutiRow*>(confirm->GetItemData(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->itemId, 1);
    EXPECT_EQ(a->value, 4);
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(b->itemId, 2);
    EXPECT_EQ(b->value, 2);
    // Refilled, not appended.
    list->FillCheckWindow();
    EXPECT_EQ(confirm->GetItemCount(), 2);
    // No weight service: the choice cannot be checked.
    weights.reset();
    EXPECT_FALSE(list->WeightFits());
}

TEST_F(ExchangeTest, RowsFromTheStageAndTheItemUnderThePointer) {
    ASSERT_TRUE(Load(ExchangeXml()));
    CWndExchangeList* list = OpenExchange();
    ASSERT_NE(list, nullptr);
    // Numbers below 1 or beyond the next row do nothing.
    list->SetRow(1, 0, kExEnough);
    list->SetRow(1, 2, kExEnough);
    list->SetRow(1, -5, kExEnough);
    EXPECT_EQ(list->GetItemCount(), 0);
    list->SetRow(1, 1, kExEnough);
    list->SetRow(2, 2, kExShort);
    list->SetRow(3, 1, kExShort);  // refills row 1
    ASSERT_EQ(list->GetItemCount(), 2);
    const auto* row0 = static_cast<const ExchangeRowData*>(list->GetItemData(0));
    ASSERT_NE(row0, nullptr);
    EXPECT_EQ(row0->exchangeId, 3);
    EXPECT_EQ(row0->rowNumber, 1);
    EXPECT_EQ(row0->materialFlags[1], 0);
    list->SetRow(1, 1, kExEnough);
    // Prize box 0 at (231, 2) of the row: 36 pixels right still hits, 37 does not.
    int id = -1;
    EXPECT_TRUE(list->GetTooltipItem(0, 231 + 36, 2 + 36, &id));
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(list->GetTooltipItem(0, 231 + 37, 2, &id));
    EXPECT_TRUE(list->GetTooltipItem(0, 231 + 38, 2, &id));
    EXPECT_EQ(id, 2) << "the second prize";
    EXPECT_TRUE(list->GetTooltipItem(0, 391 + 38, 20, &id));
    EXPECT_EQ(id, 4) << "the second material";
    EXPECT_FALSE(list->GetTooltipItem(0, 391 + 76, 20, &id)) << "no third material";
    // ItemAtPoint in screen coordinates: rows are 44 pixels high from the list's top.
    EXPECT_TRUE(list->ItemAtPoint(231 + 10, 44 + 10, &id));
    EXPECT_EQ(id, 2) << "row 1's prize";
    EXPECT_FALSE(list->ItemAtPoint(100, 10, &id)) << "over the name";
    EXPECT_FALSE(list->ItemAtPoint(565, 10, &id)) << "outside the list";
    list->Enable(false);
    EXPECT_FALSE(list->ItemAtPoint(231 + 10, 10, &id));
    list->Enable(true);
    list->Show(false);
    EXPECT_FALSE(list->ItemAtPoint(231 + 10, 10, &id));
    list->Show(true);
    EXPECT_TRUE(list->ItemAtPoint(231 + 10, 10, &id));
    void* kept = list->GetItemData(1);
    list->SetItemData(1, nullptr);  // a row without data
    EXPECT_FALSE(list->ItemAtPoint(231 + 10, 44 + 10, &id));
    EXPECT_FALSE(ItemAtPoint(h_->Wnd().FindChild(0, 27700), 231 + 10, 10, &id)) << "not an item tooltip list";
    EXPECT_TRUE(ItemAtPoint(list, 231 + 10, 10, &id));
    list->SetItemData(1, kept);
}

// The window logic's side of the item tooltip in the game world: the binding of each item tooltip
// list it is asked for.
struct ExTooltipStage : FakeWindowLogic {
    FakeStageServices inGame;
};

TEST_F(ExchangeTest, ItemTooltipListsBindTheirTooltipInTheGameWorldAndRaiseIt) {
    ASSERT_TRUE(Load(ExchangeXml() + "<window id='27702' class='0x5009' style='0x1000001' range='0,0,560,88' cols='1'"
                                     " rows='2' tooltip='1' " + ui_harness::UiHarness::LogHandlers() + "/>"));
    // Outside the game world nothing is bound.
    ASSERT_NE(OpenExchange(), nullptr);
    ExTooltipStage stage;
    auto* list = dynamic_cast<CWndExchangeList*>(Open(27702));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(stage.calls, std::vector<std::string>{"BindItemTooltip(27702)"});
    // Without an open tooltip window the hit test raises nothing of its own.
    list->SetRow(1, 1, kExEnough);
    h_->ClearEvents();
    list->HitTest(231 + 5, 5, 0, 0);
    list->HitTest(231 + 5, 5, 0, 0);
    int tooltips = 0;
    for (const auto& e : h_->Events()) tooltips += e.name == "OnTooltip";
    EXPECT_LE(tooltips, 1) << "at most the base list's own, when the row under the pointer changed";
}

TEST_F(ExchangeTest, ABRowWithOnlyASecondGroupHidesTheFirstButton) {
    ASSERT_TRUE(Load(ExchangeXml()));
    CWndBase* board = Open(16200);
    ASSERT_NE(board, nullptr);
    auto* list = dynamic_cast<CWndABExchangeList*>(h_->Wnd().FindChild(board->handle, 16201));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    list->SetItemData(0, new ExchangeABRow{0, 2});
    list->SetItemData(1, new ExchangeABRow{1, 9});  // group 9 has no record
    CWndBase* buttons[4];
    for (int i = 0; i < 4; ++i) {
        buttons[i] = h_->Wnd().FindChild(board->handle, 16264 + i);
        ASSERT_NE(buttons[i], nullptr);
        buttons[i]->Show(true);
    }
    // Without the board's global nothing is drawn and no button changes.
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(Logged("text").empty());
    EXPECT_TRUE(buttons[0]->visible);
    ASSERT_TRUE(h_->RunLua("WND_ACTBOARD = " + std::to_string(board->handle)));
    h_->Frame();
    EXPECT_FALSE(buttons[0]->visible) << "row 0 has no first group";
    EXPECT_TRUE(buttons[1]->visible);
    EXPECT_EQ(buttons[1]->appdata, 8u) << "the second group's group value";
    EXPECT_TRUE(buttons[2]->visible);
    EXPECT_EQ(buttons[2]->appdata, 7u);
    EXPECT_FALSE(buttons[3]->visible) << "a group without a record counts as none";
}

// ---- golden frames ----

TEST_F(ExchangeTest, GoldenExchangeListWithSelectionLimitsAndGreyMaterials) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(ExchangeXml()));
    FakeExchangeServices stage;
    CWndExchangeList* list = OpenExchange();
    ASSERT_NE(list, nullptr);
    list->bagCounts = {{3, 20}, {4, 20}};
    list->SetRow(1, 1, kExShort);
    list->SetRow(2, 2, kExEnough);
    list->SetUsedCount(2, 3);
    list->HitTest(20, 54, 0, 0x80000001u);
    list->HitTest(600, 130, 0, 0);  // the pointer leaves
    ASSERT_EQ(list->selectedRow, 1);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("game_exchange_list"));
}

TEST_F(ExchangeTest, GoldenConfirmationItemList) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(ExchangeXml()));
    CWndBase* check = Open(27708);
    ASSERT_NE(check, nullptr);
    auto* list = dynamic_cast<CWndExchangeMutiCList*>(h_->Wnd().FindChild(check->handle, 27710));
    ASSERT_NE(list, nullptr);
    const ExchangeMutiRow rows[] = {{1, 4, 1}, {5, 120, 30}, {2, 7, 1500}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(list->AddItem(kListItemText, "", 500));
        list->SetItemData(i, new ExchangeMutiRow(rows[i]));
    }
    list->SetItemState(list->GetItem(1), kWndStateFocus);
    list->SetSel(1, true, false);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("game_exchange_muti_list"));
}

TEST_F(ExchangeTest, GoldenExchangeGroupListWithItsButtons) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    ASSERT_TRUE(Load(ExchangeXml()));
    CWndBase* board = Open(16200);
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(h_->RunLua("WND_ACTBOARD = " + std::to_string(board->handle)));
    auto* list = dynamic_cast<CWndABExchangeList*>(h_->Wnd().FindChild(board->handle, 16201));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    ASSERT_TRUE(list->AddItem(kListItemText, "", 0));
    list->SetItemData(0, new ExchangeABRow{1, 2});
    list->SetItemData(1, new ExchangeABRow{0, 1});
    h_->Frame();
    h_->Frame();  // the buttons shown by the first frame are drawn in the second
    EXPECT_TRUE(h_->ExpectGolden("game_exchange_ab_list"));
}

}  // namespace
