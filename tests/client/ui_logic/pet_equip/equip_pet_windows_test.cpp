// The equipment-pet windows: the unlock table from the pet-inlay settings, the level check, the
// feeding list with its amount editor stopping at the required amount, the chosen items' window
// and the request the local server decodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/data/tables/pet_inlay.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui_logic/pet_equip/equip_pet_windows.h"
#include "tests/client/ui_logic/support/system_lines.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace equip_pet_windows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

constexpr int kFeed = 3101, kFeed2 = 3102, kHerb = 3001;

// The feeding list window with its editor, sum and confirm control; the chosen items' window
// 17265 with its list; the equipment-pet window with two of its unlock rows.
const char* kWindowDefinitions = R"(
<window id="17250" class="1" style="1" range="0,0,400,300">
  <child>17262</child><child>17259</child><child>17260</child><child>17299</child><child>17264</child>
</window>
<window id="17262" class="0x10009" style="0x5000001" range="8,8,300,120" cols="1" rows="3"/>
<window id="17259" class="3" style="1" range="0,140,60,16"/>
<window id="17260" class="6" style="1" range="70,140,100,12"/>
<window id="17299" class="2" style="1" range="0,170,100,16" title=""/>
<window id="17264" class="5" style="1" range="0,200,60,20" title="Use"/>
<window id="17265" class="1" style="1" range="20,20,300,200"><child>17266</child></window>
<window id="17266" class="0x20009" style="0x5000001" range="0,0,280,120" cols="1" rows="3"/>
<window id="17300" class="1" style="1" range="0,0,400,300">
  <child>17301</child><child>17340</child><child>17351</child><child>17390</child>
</window>
<window id="17301" class="2" style="1" range="0,0,100,16" title=""/>
<window id="17340" class="2" style="1" range="0,20,100,16" title=""/>
<window id="17351" class="2" style="1" range="0,40,100,16" title=""/>
<window id="17390" class="2" style="1" range="0,60,100,16" title=""/>
)";

class EquipPetWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kWindowDefinitions));
        h.UseText(3426, {"%d"});
        h.UseText(3610, {"%d"});
        h.UseTexts({421, 4000});
        ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
        h.AddItemRecord(1, 0);
        for (int id : {kFeed, kFeed2}) h.AddItemRecord(id, 10, id).use_formula = 32;
        ItemDefine& other = h.AddItemRecord(kHerb, 10, kHerb);
        other.use_formula = 32, other.param1 = 5;  // feeds something else
        SetEquipPetRequiredAmount(10);
        SetEquipPetRequiredLevel(0);
    }
    void TearDown() override { ReleasePetInlaySettings(); }
    CWndSaleRowList* FeedList() { return dynamic_cast<CWndSaleRowList*>(h.Child(list, 17262)); }
    std::string Handle(CWndBase* w) { return std::to_string(w ? w->handle : 0); }
    std::string Lines() { return window_logic_test::TakeSystemLines(); }

    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    CWndBase* list = nullptr;
};

TEST_F(EquipPetWindows, TheFeedingListStopsARowAtWhatTheRequiredAmountStillLacks) {
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kFeed, 5);
    h.PutItem(h.stage().ownItems, 21, 0x100000021, kHerb, 9);
    h.PutItem(h.stage().ownItems, 80, 0x100000080, kFeed2, 20);
    list = h.Open(17250, "WND_EQUIP_PET_NEW_LIST");
    ASSERT_TRUE(h.Run("game.equipPetItemUpdate()"));
    ASSERT_EQ(FeedList()->GetItemCount(), 2);
    EXPECT_EQ(FeedList()->RowAt(0)->count, 5);
    EXPECT_EQ(FeedList()->RowAt(1)->price, 80);  // the bag slot
    // The refill shows the first row without choosing.
    EXPECT_EQ(FeedList()->RowAt(0)->quantity, 0);
    auto* scroll = dynamic_cast<CWndScroll*>(h.Child(list, 17260));
    // 2 of the 5 chosen: 8 are still lacking, so the whole row of 5 fits.
    scroll->SetPos(2, true);
    ASSERT_TRUE(h.Run("game.setEquipItemValue(" + Handle(list) + ", false)"));
    ASSERT_TRUE(h.Run("game.setEquipItemValue(" + Handle(list) + ", true)"));
    EXPECT_EQ(scroll->GetMax(), 5);
    EXPECT_EQ(h.ControlText(h.Child(list, 17299)), "2");
    EXPECT_FALSE(h.Shown(h.Child(list, 17264)));
    // The second row chooses what is lacking (8 of its 20); the sum is the required 10.
    ASSERT_TRUE(h.Run("game.setEquipPetItemEx(" + Handle(list) + ", 1)"));
    ASSERT_TRUE(h.Run("game.setEquipItemValue(" + Handle(list) + ", true)"));
    EXPECT_EQ(FeedList()->RowAt(1)->quantity, 8);
    EXPECT_EQ(scroll->GetMax(), 8);
    EXPECT_EQ(h.ControlText(h.Child(list, 17299)), "10");
    EXPECT_TRUE(h.Shown(h.Child(list, 17264)));
    // A refill keeps each serial's amount.
    ASSERT_TRUE(h.Run("game.equipPetItemUpdate()"));
    EXPECT_EQ(FeedList()->RowAt(0)->quantity, 2);
    EXPECT_EQ(FeedList()->RowAt(1)->quantity, 8);
}

TEST_F(EquipPetWindows, TheChosenItemsAreConfirmedAndSentWithZerosForAnEmptyAmount) {
    list = h.Open(17250, "WND_EQUIP_PET_NEW_LIST");
    ASSERT_TRUE(h.Run("game.equipPetUseOpenItemCheck(" + Handle(list) + ")"));
    EXPECT_EQ(Lines(), WindowLogicHarness::FixtureText(421) + "|");
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kFeed, 5);
    h.PutItem(h.stage().ownItems, 80, 0x100000080, kFeed2, 20);
    ASSERT_TRUE(h.Run("game.equipPetItemUpdate()"));
    dynamic_cast<CWndScroll*>(h.Child(list, 17260))->SetPos(3, true);
    ASSERT_TRUE(h.Run("game.setEquipItemValue(" + Handle(list) + ", false)"));
    ASSERT_TRUE(h.Run("game.equipPetUseOpenItemCheck(" + Handle(list) + ")"));
    const WndHandle listHandle = list->handle;
    CWndBase* use = h.ui().Wnd().FindChild(listHandle, 17265);
    ASSERT_NE(use, nullptr);
    auto* chosen = dynamic_cast<CWndSaleRowList*>(h.Child(use, 17266));
    ASSERT_EQ(chosen->GetItemCount(), 1);
    // An amount taken back after the check goes out as zeros.
    const_cast<SaleRow*>(chosen->RowAt(0))->quantity = 0;
    chosen->AppendItem(0, "", 0);
    chosen->SetItemData(1, new SaleRow{kFeed2, 4, 20, 80, 0x100000080});
    ASSERT_TRUE(h.Run("game.equipPetUseOpenConfirm(" + Handle(use) + ")"));
    const auto frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(DecodeWithLocalServer(frames));
    const std::vector<uint8_t>& f = frames[0];
    ASSERT_EQ(f.size(), 2u + 6 + 2 * 14);
    EXPECT_EQ(FrameField(f, 0, 2), 6u + 2 * 14);
    EXPECT_EQ(FrameField(f, 2, 2), 349u);
    EXPECT_EQ(FrameField(f, 4, 4), 2u);
    for (size_t k = 0; k < 14; ++k) EXPECT_EQ(f[8 + k], 0) << k;
    EXPECT_EQ(FrameField(f, 22, 2), 0u);
    EXPECT_EQ(FrameField(f, 24, 4), 80u);
    EXPECT_EQ(FrameField(f, 28, 4), uint64_t(kFeed2));
    EXPECT_EQ(FrameField(f, 32, 4), 4u);
    EXPECT_EQ(h.ui().Wnd().GetWnd(listHandle), nullptr);
}

TEST_F(EquipPetWindows, TheUnlockTableAndTheLevelCheck) {
    testing_support::TempDir dir;
    testing_support::ScopedChdir cd(dir.path());
    std::filesystem::create_directories("setting");
    std::string steps;
    for (int i = 0; i < kPetEquipSteps; ++i)
        steps += "<PetEquip RewardNum=\"" + std::to_string(i + 1) + "\" RequireLevel=\"" + std::to_string(5 * i) + "\"/>";
    testing_support::WriteFile("setting/pet_inlay.xml", "<root>" + steps + "</root>");
    LoadPetInlaySettings();
    ASSERT_EQ(PetEquipStepCount(), size_t(kPetEquipSteps));
    CWndBase* window = h.Open(17300, "WND_EQUIP_PET_NEW");
    ASSERT_TRUE(h.Run("game.refreshEquipPetUnlockInfo()"));
    EXPECT_EQ(h.ControlText(h.Child(window, 17351)), WindowLogicHarness::FixtureText(3426, {"1"}));
    EXPECT_EQ(h.ControlText(h.Child(window, 17390)), WindowLogicHarness::FixtureText(3426, {"40"}));
    EXPECT_EQ(h.ControlText(h.Child(window, 17301)), WindowLogicHarness::FixtureText(3610, {"0"}));
    EXPECT_EQ(h.ControlText(h.Child(window, 17340)), WindowLogicHarness::FixtureText(3610, {"195"}));

    ASSERT_TRUE(h.Run("OPENED = 0 function OpenUseEquipPetNew() OPENED = OPENED + 1 end"));
    h.stage().Attributes().ownMirror.level = 30;
    SetEquipPetRequiredLevel(31);
    ASSERT_TRUE(h.Run("game.equipPetCheckLevel()"));
    EXPECT_EQ(h.Number("OPENED"), 0);
    EXPECT_EQ(Lines(), WindowLogicHarness::FixtureText(4000) + "|");
    SetEquipPetRequiredLevel(30);
    ASSERT_TRUE(h.Run("game.equipPetCheckLevel()"));
    EXPECT_EQ(h.Number("OPENED"), 1);
    EXPECT_EQ(Lines(), "");
}

}  // namespace equip_pet_windows_test
