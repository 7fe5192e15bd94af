// The equipment-pet windows: the unlock table from the pet-inlay settings, the level check, the
// feeding list with its amount editor stopping at the required amount, the chosen items' window
// and the request the local server decodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/pet_inlay.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/pet_skill_lists.h"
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

// Item ids for the feeding list. The first two can be fed; the third shares their use formula but
// differs in param1, so it must stay out of the list.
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
<color id="2330" normal="0,255,0,255"/>
<window id="17300" class="1" style="1" range="0,0,400,300">
  <child>17301</child><child>17340</child><child>17351</child><child>17390</child>
  <child>18702</child><child>18703</child><child>18704</child><child>18709</child>
  <child>18712</child><child>18719</child><child>18722</child><child>18723</child><child>18724</child>
  <child>18736</child><child>18751</child><child>18758</child><child>18759</child><child>18762</child>
  <child>19004</child>
</window>
<window id="18702" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18703" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18704" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18709" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18712" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18719" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18722" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18723" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18724" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18736" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18751" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18758" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18759" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="18762" class="2" style="1" range="0,80,60,16" title="-"/>
<window id="19004" class="0x30009" style="0x5000001" range="0,100,300,100" cols="1" rows="3"/>
<window id="17279" class="1" style="1" range="0,0,200,100"><child>17280</child></window>
<window id="17280" class="2" style="1" range="0,0,200,16" title=""/>
<window id="17283" class="1" style="1" range="0,0,200,100"><child>17284</child><child>17285</child><child>17286</child></window>
<window id="17284" class="2" style="1" range="0,0,200,16" title=""/>
<window id="17285" class="2" style="1" range="0,20,200,16" title=""/>
<window id="17286" class="2" style="1" range="0,40,200,16" title=""/>
<window id="17291" class="1" style="1" range="0,0,300,200"><child>17292</child><child>17293</child><child>17294</child></window>
<window id="17292" class="2" style="1" range="0,0,100,160" title=""/>
<window id="17293" class="2" style="1" range="100,0,100,160" title=""/>
<window id="17294" class="2" style="1" range="200,0,100,160" title=""/>
<window id="17301" class="2" style="1" range="0,0,100,16" title=""/>
<window id="17340" class="2" style="1" range="0,20,100,16" title=""/>
<window id="17351" class="2" style="1" range="0,40,100,16" title=""/>
<window id="17390" class="2" style="1" range="0,60,100,16" title=""/>
)";

// Shared base of the equipment-pet tests. A test opens window 17250 into `list`, drives the rows
// through Lua calls that take the window's handle as text, and reads results from the controls,
// the system lines or the captured frames.
class EquipPetWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kWindowDefinitions));
        // Texts 3426 and 3610 carry a %d, so a comparison with FixtureText checks the number put
        // in as well as which text was chosen.
        h.UseText(3426, {"%d"});
        h.UseText(3610, {"%d"});
        h.UseTexts({421, 4000});
        ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
        h.AddItemRecord(1, 0);
        for (int id : {kFeed, kFeed2}) h.AddItemRecord(id, 10, id).use_formula = 32;
        // The herb keeps use_formula 32 and differs from the feeds by param1 alone. A list
        // filtered by the formula only would take it in and have three rows instead of two.
        ItemDefine& other = h.AddItemRecord(kHerb, 10, kHerb);
        other.use_formula = 32, other.param1 = 5;  // feeds something else
        // The required amount and level are set through free functions and not held by the
        // fixture, so they are set again before each test. A test that needs other values changes
        // them afterwards.
        SetEquipPetRequiredAmount(10);
        SetEquipPetRequiredLevel(0);
    }
    // Runs after tests that loaded no settings too. The settings live outside the fixture, so a
    // table left loaded would reach the next test.
    void TearDown() override { ReleasePetInlaySettings(); }
    // Needs `list` to hold an open window 17250. The cast gives null if the control is not a sale
    // row list, and the callers use the result without checking it.
    CWndSaleRowList* FeedList() { return dynamic_cast<CWndSaleRowList*>(h.Child(list, 17262)); }
    // The handle as decimal text to be spliced into a Lua call; a null window becomes 0.
    std::string Handle(CWndBase* w) { return std::to_string(w ? w->handle : 0); }
    // Reading also empties the collected lines, so a second call shows only what came since the
    // first. Each line ends with "|".
    std::string Lines() { return window_logic_test::TakeSystemLines(); }

    // Declared before the harness, so it is built first and destroyed last, and covers the
    // harness's whole lifetime.
    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    CWndBase* list = nullptr;
};

// Follows the required amount of 10 over two rows: 2 are chosen from the first, which leaves 10 -
// 2 = 8 for the second although its stack holds 20.
TEST_F(EquipPetWindows, TheFeedingListStopsARowAtWhatTheRequiredAmountStillLacks) {
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kFeed, 5);
    // The herb's slot lies between the two feeds. If it were listed, row 1 would show slot 21 and
    // not 80.
    h.PutItem(h.stage().ownItems, 21, 0x100000021, kHerb, 9);
    h.PutItem(h.stage().ownItems, 80, 0x100000080, kFeed2, 20);
    list = h.Open(17250, "WND_EQUIP_PET_NEW_LIST");
    ASSERT_TRUE(h.Run("game.equipPetItemUpdate()"));
    ASSERT_EQ(FeedList()->GetItemCount(), 2);
    EXPECT_EQ(FeedList()->RowAt(0)->count, 5);
    EXPECT_EQ(FeedList()->RowAt(1)->price, 80);  // the bag slot
    // The refill shows the first row without choosing.
    EXPECT_EQ(FeedList()->RowAt(0)->quantity, 0);
    // The scroll is the amount editor of the selected row. Its position has to be set before the
    // Lua call below that takes it over.
    auto* scroll = dynamic_cast<CWndScroll*>(h.Child(list, 17260));
    // 2 of the 5 chosen: 8 are still lacking, so the whole row of 5 fits.
    scroll->SetPos(2, true);
    // With false the call stores the scroll's position as the selected row's amount; the confirm
    // test relies on this call alone. The call with true follows, and the scroll's maximum is
    // checked after it.
    ASSERT_TRUE(h.Run("game.setEquipItemValue(" + Handle(list) + ", false)"));
    ASSERT_TRUE(h.Run("game.setEquipItemValue(" + Handle(list) + ", true)"));
    EXPECT_EQ(scroll->GetMax(), 5);
    EXPECT_EQ(h.ControlText(h.Child(list, 17299)), "2");
    // The confirm control stays hidden while the sum is 2 of 10. It shows further down, once the
    // sum reaches 10.
    EXPECT_FALSE(h.Shown(h.Child(list, 17264)));
    // The second row chooses what is lacking (8 of its 20); the sum is the required 10.
    ASSERT_TRUE(h.Run("game.setEquipPetItemEx(" + Handle(list) + ", 1)"));
    // Row 1 is now the selected one, so the editor's range changes from the 5 of the first row to
    // the 8 still lacking, below the stack of 20.
    ASSERT_TRUE(h.Run("game.setEquipItemValue(" + Handle(list) + ", true)"));
    EXPECT_EQ(FeedList()->RowAt(1)->quantity, 8);
    EXPECT_EQ(scroll->GetMax(), 8);
    EXPECT_EQ(h.ControlText(h.Child(list, 17299)), "10");
    EXPECT_TRUE(h.Shown(h.Child(list, 17264)));
    // A refill keeps each serial's amount.
    ASSERT_TRUE(h.Run("game.equipPetItemUpdate()"));
    // The first refill gave amount 0, so 2 and 8 can only come from the earlier choice being
    // carried over to the refilled rows.
    EXPECT_EQ(FeedList()->RowAt(0)->quantity, 2);
    EXPECT_EQ(FeedList()->RowAt(1)->quantity, 8);
}

// Goes through both steps of the feeding: the check, which opens window 17265 with the chosen
// rows, and the confirmation, which sends them and closes the list window.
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
    // The handle is kept because the confirmation closes the list window. Afterwards `list` must
    // not be used, while a lookup by handle simply finds nothing.
    const WndHandle listHandle = list->handle;
    CWndBase* use = h.ui().Wnd().FindChild(listHandle, 17265);
    ASSERT_NE(use, nullptr);
    auto* chosen = dynamic_cast<CWndSaleRowList*>(h.Child(use, 17266));
    // Two stacks are in the feeding list, but only the first has an amount (3), so the second is
    // not copied into this window.
    ASSERT_EQ(chosen->GetItemCount(), 1);
    // An amount taken back after the check goes out as zeros.
    const_cast<SaleRow*>(chosen->RowAt(0))->quantity = 0;
    chosen->AppendItem(0, "", 0);
    // The row appended just before gets its data here: item id, amount 4, stack of 20, bag slot 80
    // and serial. The slot, id and amount return in the second record of the frame.
    chosen->SetItemData(1, new SaleRow{kFeed2, 4, 20, 80, 0x100000080});
    ASSERT_TRUE(h.Run("game.equipPetUseOpenConfirm(" + Handle(use) + ")"));
    const auto frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(DecodeWithLocalServer(frames));
    const std::vector<uint8_t>& f = frames[0];
    // Two bytes of length, six bytes of id and count, then two records of 14 bytes: 36 in all. The
    // length field does not count itself, so it reads 34.
    ASSERT_EQ(f.size(), 2u + 6 + 2 * 14);
    EXPECT_EQ(FrameField(f, 0, 2), 6u + 2 * 14);
    EXPECT_EQ(FrameField(f, 2, 2), 349u);
    // The row with amount 0 still counts and keeps its place, so the count is 2 and not 1.
    EXPECT_EQ(FrameField(f, 4, 4), 2u);
    // Bytes 8 to 21 are the first record. Its slot and item id are zero too, not just the amount,
    // although the row still held them.
    for (size_t k = 0; k < 14; ++k) EXPECT_EQ(f[8 + k], 0) << k;
    // The second record starts at 8 + 14 = 22: two zero bytes, then slot, item id and amount with
    // four bytes each, ending at 36.
    EXPECT_EQ(FrameField(f, 22, 2), 0u);
    EXPECT_EQ(FrameField(f, 24, 4), 80u);
    EXPECT_EQ(FrameField(f, 28, 4), uint64_t(kFeed2));
    EXPECT_EQ(FrameField(f, 32, 4), 4u);
    EXPECT_EQ(h.ui().Wnd().GetWnd(listHandle), nullptr);
}

TEST_F(EquipPetWindows, TheUnlockTableAndTheLevelCheck) {
    testing_support::TempDir dir;
    // The settings are read by a path relative to the working directory. Declared after `dir`,
    // this object is destroyed first, so the directory is left before it is removed.
    testing_support::ScopedChdir cd(dir.path());
    std::filesystem::create_directories("setting");
    std::string steps;
    // Step i gives reward i + 1 and level 5 * i, so the 40 steps run from reward 1 at level 0 to
    // reward 40 at level 5 * 39 = 195.
    for (int i = 0; i < kPetEquipSteps; ++i)
        steps += "<PetEquip RewardNum=\"" + std::to_string(i + 1) + "\" RequireLevel=\"" + std::to_string(5 * i) + "\"/>";
    testing_support::WriteFile("setting/pet_inlay.xml", "<root>" + steps + "</root>");
    LoadPetInlaySettings();
    ASSERT_EQ(PetEquipStepCount(), size_t(kPetEquipSteps));
    CWndBase* window = h.Open(17300, "WND_EQUIP_PET_NEW");
    ASSERT_TRUE(h.Run("game.refreshEquipPetUnlockInfo()"));
    // Controls 17351 to 17390 show the rewards and 17301 to 17340 the levels, one per step. The
    // window defines just the first and last of both ranges, which is enough to check the two
    // ends.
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

// Module 3 as the progression records answer it.
struct FakeInlay : UiProgressionServices {
    // False makes the query fail and leave the caller's record untouched, as if module 3 were
    // absent.
    bool present = true;
    // Counts only the queries that ask for a refresh, since the bool adds 0 or 1.
    int refreshed = 0;
    UiEquipPetInlay inlay;
    bool EquipPetInlay(bool refreshRows, UiEquipPetInlay* out) override {
        if (!present) return false;
        refreshed += refreshRows;
        *out = inlay;
        // The base row is handed out only with a refresh. A caller that forgot to ask for one
        // would show zeros instead of the values a test has set.
        if (!refreshRows) out->baseRow.fill(0);
        return true;
    }
};

// Adds a fake module 3, a settings file and the open window 17300 to the base fixture. Tests
// change `fake.inlay` and then call the Lua functions, which query it at that moment.
class EquipPetInlaySlots : public EquipPetWindows {
protected:
    void SetUp() override {
        EquipPetWindows::SetUp();
        // The names of the eight attribute kinds in display order. The kind numbers are not
        // consecutive: the tests below show kind 1 as 571, kind 3 as 572 and kind 8 as 520.
        for (int text : {571, 572, 520, 521, 522, 523, 524, 525}) h.UseText(text);
        h.UseTexts({3423, 3430});
        // Held by pointer because the directory may change only here, after the base set-up has
        // loaded the windows.
        cd = std::make_unique<testing_support::ScopedChdir>(dir.path());
        std::filesystem::create_directories("setting");
        std::string steps;
        // Rewards count from 100 and levels by twos, so a value tells its step: 103 and 6 both
        // belong to step 3.
        for (int i = 0; i < kPetEquipSteps; ++i)
            steps += "<PetEquip RewardNum=\"" + std::to_string(100 + i) + "\" RequireLevel=\"" + std::to_string(2 * i) + "\"/>";
        testing_support::WriteFile("setting/pet_inlay.xml", "<root>" + steps + "</root>");
        LoadPetInlaySettings();
        window = h.Open(17300, "WND_EQUIP_PET_NEW");
        ASSERT_NE(window, nullptr);
    }
    std::string Text(CWndBase* w, int id) { return h.ControlText(h.Child(w, id)); }
    // Finds a window through the Lua global that holds its handle. A global of 0 gives null.
    CWndBase* Window(const char* global) {
        const uint32_t handle = uint32_t(h.Number(global));
        return handle ? h.ui().Wnd().GetWnd(WndHandle(handle)) : nullptr;
    }
    static std::string T(int id) { return WindowLogicHarness::FixtureText(id); }

    // The order of these members matters: `cd` is destroyed before `dir`, so the directory is left
    // before it is deleted, and `registration` goes before the `fake` it points to.
    testing_support::TempDir dir;
    std::unique_ptr<testing_support::ScopedChdir> cd;
    FakeInlay fake;
    UiServiceRegistration<UiProgressionServices> registration{&fake};
    CWndBase* window = nullptr;
};

// game.getEquipPetSlot answers the open slot count, takes that step's reward number as the amount
// to feed and its level as the level to reach, and fills the slot texts: the totals' kinds by name
// with amount x slots / 40 (in 64 bits), the base row in colour 2330.
TEST_F(EquipPetInlaySlots, SlotRowAnswersTheStepAndFillsTheSlotTexts) {
    // The number of open slots is also the index of the next step, counted from 0: with 3 open,
    // the step in use is the one written with i = 3.
    fake.inlay.openSlots = 3;
    // The amounts come to 400 * 3 / 40 = 30 and -80 * 3 / 40 = -6. The middle one passes through
    // 6000000000, which does not fit in 32 bits.
    fake.inlay.totals = {{1, 400}, {3, 2000000000}, {8, -80}};
    fake.inlay.baseRow = {11, 0, 0, 0, 0, 0, 0, 88};
    ASSERT_TRUE(h.Run("slot = game.getEquipPetSlot()"));
    EXPECT_EQ(h.Number("slot"), 3);
    EXPECT_EQ(fake.refreshed, 1);
    EXPECT_EQ(Text(window, 18702), T(571));
    EXPECT_EQ(Text(window, 18736), T(571));
    EXPECT_EQ(Text(window, 18703), T(572));
    EXPECT_EQ(Text(window, 18704), T(520));
    // The "-" is the title from the window definition, so it shows that the control was not
    // written.
    EXPECT_EQ(Text(window, 18709), "-");  // only three totals
    EXPECT_EQ(Text(window, 18722), "30");
    EXPECT_EQ(Text(window, 18723), "150000000");  // 2e9 x 3 / 40 without overflow
    EXPECT_EQ(Text(window, 18724), "-6");
    EXPECT_EQ(Text(window, 18712), "11");
    EXPECT_EQ(Text(window, 18719), "88");
    EXPECT_NE(h.Child(window, 18712)->fgColors, nullptr);
    // The level to reach is step 3's (6): level 5 is refused, 6 passes.
    ASSERT_TRUE(h.Run("OPENED = 0 function OpenUseEquipPetNew() OPENED = OPENED + 1 end"));
    // The two checks raise the counter by one in total, so exactly one of them passed. The lines
    // are then dropped to keep the refusal out of later reads.
    h.stage().Attributes().ownMirror.level = 5;
    ASSERT_TRUE(h.Run("game.equipPetCheckLevel()"));
    h.stage().Attributes().ownMirror.level = 6;
    ASSERT_TRUE(h.Run("game.equipPetCheckLevel()"));
    EXPECT_EQ(h.Number("OPENED"), 1);
    Lines();
    // The amount to feed is step 3's reward number (103): a row of 200 stops there.
    h.PutItem(h.stage().ownItems, 20, 0x100000020, kFeed, 200);
    list = h.Open(17250, "WND_EQUIP_PET_NEW_LIST");
    ASSERT_TRUE(h.Run("game.equipPetItemUpdate()"));
    ASSERT_TRUE(h.Run("game.setEquipItemValue(" + Handle(list) + ", true)"));
    EXPECT_EQ(dynamic_cast<CWndScroll*>(h.Child(list, 17260))->GetMax(), 103);

    // Past the 40 steps the stored step values stay.
    fake.inlay.openSlots = 40;
    // The steps are numbered 0 to 39, so 40 open slots have no next step. The level to reach stays
    // 6 and level 5 is refused again, which leaves the counter at 1.
    ASSERT_TRUE(h.Run("slot = game.getEquipPetSlot()"));
    EXPECT_EQ(h.Number("slot"), 40);
    h.stage().Attributes().ownMirror.level = 5;
    ASSERT_TRUE(h.Run("game.equipPetCheckLevel()"));
    EXPECT_EQ(h.Number("OPENED"), 1);
    Lines();
}

// The slot getters answer a slot's attribute and value (0 outside 0..39); the achievement row
// shows the twelve values, the last four with "%"; the effect list numbers the settings' effects.
TEST_F(EquipPetInlaySlots, SlotGettersAchievementValuesAndEffectList) {
    fake.inlay.slotAttrib[0] = 8, fake.inlay.slotValue[0] = 25;
    fake.inlay.slotAttrib[39] = 14, fake.inlay.slotValue[39] = 255;
    ASSERT_TRUE(h.Run("a0, v0 = game.getEquipPetSlotAttrib(0), game.getEquipPetSlotValue(0)"));
    ASSERT_TRUE(h.Run("a39, v39 = game.getEquipPetSlotAttrib(39), game.getEquipPetSlotValue(39)"));
    // One past the end and one before the start. Slot 39 holds values other than 0, so a getter
    // that clamped the index would answer 14 instead of 0.
    ASSERT_TRUE(h.Run("a40, vm = game.getEquipPetSlotAttrib(40), game.getEquipPetSlotValue(-1)"));
    EXPECT_EQ(h.Number("a0"), 8);
    EXPECT_EQ(h.Number("v0"), 25);
    EXPECT_EQ(h.Number("a39"), 14);
    EXPECT_EQ(h.Number("v39"), 255);
    EXPECT_EQ(h.Number("a40"), 0);
    EXPECT_EQ(h.Number("vm"), 0);

    fake.inlay.achieveRow = {1, 2, 3, 4, 5, 6, 7, 8, 70, 80, 90, 100};
    std::filesystem::create_directories("setting");
    // Replaces the file from the set-up with one that has two effects and no steps. The old
    // settings are released before it is loaded.
    testing_support::WriteFile("setting/pet_inlay.xml",
                               "<root><SlotEffect EffectID=\"4\" SlotAttrib=\"1\" SlotOpenCount=\"2\" SlotEffectAttrib1=\"1\" "
                               "SlotEffectValue1=\"5\"/><SlotEffect EffectID=\"9\" SlotAttrib=\"3\" SlotOpenCount=\"5\" "
                               "SlotEffectAttrib1=\"3\" SlotEffectValue1=\"7\"/></root>");
    ReleasePetInlaySettings();
    LoadPetInlaySettings();
    // Set after loading, for the effect by its own id 9. Effect 4 stays locked, so the two rows
    // must differ in their reached flag.
    SetPetSlotEffectUnlocked(9, true);
    ASSERT_TRUE(h.Run("game.showAchieveEquipPetNew()"));
    EXPECT_EQ(Text(window, 18751), "1");
    EXPECT_EQ(Text(window, 18758), "8");
    // The ninth of the twelve values, where the percent sign starts: 18751 + 8 = 18759.
    EXPECT_EQ(Text(window, 18759), "70%");
    EXPECT_EQ(Text(window, 18762), "100%");
    auto* effects = dynamic_cast<CWndList*>(h.Child(window, 19004));
    ASSERT_NE(effects, nullptr);
    std::vector<std::pair<int, int>> rows;
    for (int row = 0; row < effects->GetItemCount(); ++row) {
        // The cast is unchecked and relies on the list's item data being achievement rows.
        const auto* r = static_cast<const EPAchieveRow*>(effects->GetItemData(row));
        rows.emplace_back(r->effectId, r->reached);
    }
    // The rows carry running numbers 1 and 2, not the settings' ids 4 and 9; only the second is
    // reached.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}));
}

// The check windows: the slot 1..40 the server names is inlay slot slot - 1; its kind's line is
// green in the full check, with its value and "%".
TEST_F(EquipPetInlaySlots, CheckWindowsShowTheSlotsAttribute) {
    // The stage calls these Lua functions by name. The replacements create the windows and leave
    // the handles in the globals that Window() reads.
    ASSERT_TRUE(h.Run("function CreateEquipPetAttribCheck() WND_EQUIP_PET_NEW_ATTRIB_CHECK = window.create(17279, 0, 0, 0) end "
                      "function CreateEquipPetValueCheck() WND_EQUIP_PET_NEW_VALUE_CHECK = window.create(17283, 0, 0, 0) end "
                      "function CreateEquipPetAllCheck() WND_EQUIP_PET_NEW_ALL_CHECK = window.create(17291, 0, 0, 0) end"));
    // Index 4 is the slot the calls below name as 5.
    fake.inlay.slotAttrib[4] = 3, fake.inlay.slotValue[4] = 12;
    CStageProc::CreateEquipPetAttribCheck();
    EXPECT_EQ(Text(Window("WND_EQUIP_PET_NEW_ATTRIB_CHECK"), 17280), T(3423));
    CStageProc::CreateEquipPetValueCheck(5);
    CWndBase* value = Window("WND_EQUIP_PET_NEW_VALUE_CHECK");
    EXPECT_EQ(Text(value, 17284), T(572));
    // The literal is split so that the value 12 does not run into the hex digits of the colour.
    EXPECT_EQ(Text(value, 17285), "/c#00FF00" "12%/c*");
    EXPECT_EQ(Text(value, 17286), "/c#00FF00" + T(3430) + "/c*");
    CStageProc::CreateEquipPetAllCheck(5, 3101);
    CWndBase* all = Window("WND_EQUIP_PET_NEW_ALL_CHECK");
    std::string names, values, notes;
    // Builds the three columns line by line. Only the line of kind 3 (572) is green and has a
    // value; the other seven show 0. The last line ends with a line break too.
    for (int text : {571, 572, 520, 521, 522, 523, 524, 525}) {
        const bool own = text == 572;
        names += (own ? "/c#00FF00" + T(text) + "/c*" : T(text)) + "\n";
        values += std::string(own ? "/c#00FF00" "12%/c*" : "0") + "\n";
        notes += (own ? "/c#00FF00" + T(3430) + "/c*" : T(3430)) + "\n";
    }
    EXPECT_EQ(Text(all, 17292), names);
    EXPECT_EQ(Text(all, 17293), values);
    EXPECT_EQ(Text(all, 17294), notes);
}

// Without module 3 the rows push nothing (the slot row) or the top, and change no control.
TEST_F(EquipPetInlaySlots, WithoutTheModuleTheRowsPushNothing) {
    fake.present = false;
    // select('#') counts the returned values, which tells returning nothing apart from returning
    // nil.
    ASSERT_TRUE(h.Run("n = select('#', game.getEquipPetSlot())"));
    EXPECT_EQ(h.Number("n"), 0);
    ASSERT_TRUE(h.Run("a = game.getEquipPetSlotAttrib(3); v = game.getEquipPetSlotValue(3)"));
    EXPECT_EQ(h.Number("a"), 3);  // the top: the argument itself
    EXPECT_EQ(h.Number("v"), 3);
    ASSERT_TRUE(h.Run("game.showAchieveEquipPetNew()"));
    // These controls still show the "-" of the window definition, and the effect list stays empty.
    EXPECT_EQ(Text(window, 18702), "-");
    EXPECT_EQ(Text(window, 18751), "-");
    EXPECT_EQ(dynamic_cast<CWndList*>(h.Child(window, 19004))->GetItemCount(), 0);
}

}  // namespace equip_pet_windows_test
