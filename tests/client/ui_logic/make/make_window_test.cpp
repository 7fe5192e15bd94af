// The making window on the window side: the recipe lists by product kind and making kind, the
// selected recipe's products (a drop's up to three by their shares), chance and materials (greyed
// when the bag does not cover them beside the queue), the largest count against the plain loop,
// the queue's rows, numbers and times in single precision (checked against Python's float32), the
// buttons of a running make and the start and stop requests as the local server decodes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "client/data/tables/drop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/stage/events/events_area.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/make/make_window.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace make_window_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// Product items (their types are the kinds the lists show), materials, the drop products.
constexpr int kSword = 4001, kRing = 4002, kPotion = 4003, kOre = 3101, kWood = 3102, kHerb = 3103;
// The gems are the products of the drop records and share kJewelType, so a recipe that yields a
// drop is listed under the jewel kind in the drop tests.
constexpr int kGem1 = 4101, kGem2 = 4102, kGem3 = 4103;
constexpr int kWeaponType = 58, kJewelType = 63, kPotionType = 27;
// SetUp teaches the character kSmithSkill at level 5 and leaves kTailorSkill unlearned, so a
// recipe naming kTailorSkill alone stands for a skill the character lacks.
constexpr int kSmithSkill = 27, kTailorSkill = 28;

// Ids 2823, 2824 and 2825 are defined once but named as children by both the making window 2800
// and the skill panel 2802, so a change to them reaches both. The pop-up 2829 and the panel 2802
// are in no parent's child list here: the tests expect them to appear under their parents only
// after the code under test has opened them.
const char* kMakeWindows = R"(
<window id="2800" class="1" style="1" range="0,0,520,400">
  <child>2801</child><child>2805</child><child>2806</child><child>2807</child><child>2808</child>
  <child>2809</child><child>2812</child><child>2813</child><child>2814</child><child>2817</child>
  <child>2819</child><child>2820</child><child>2822</child><child>2823</child><child>2824</child>
  <child>2825</child><child>2826</child><child>2827</child><child>2828</child><child>2831</child>
  <child>2834</child><child>2835</child><child>2841</child><child>2842</child>
</window>
<window id="2801" class="2" style="1" range="0,0,40,16" title=""/>
<window id="2805" class="2" style="1" range="300,0,36,36" title=""/>
<window id="2806" class="2" style="1" range="340,0,36,36" title=""/>
<window id="2807" class="5" style="1" range="0,370,60,20" title="Start"/>
<window id="2808" class="5" style="1" range="70,370,60,20" title="Stop"/>
<window id="2809" class="5" style="1" range="140,370,60,20" title="Del"/>
<window id="2812" class="2" style="1" range="300,40,10,10" title=""/>
<window id="2813" class="2" style="1" range="340,40,10,10" title=""/>
<window id="2814" class="9" style="0x5000001" range="0,20,200,120" cols="1" rows="6"/>
<window id="2817" class="2" style="1" range="0,0,200,16" title=""/>
<window id="2819" class="3" style="1" range="220,100,60,16"/>
<window id="2820" class="6" style="1" range="290,100,100,12"/>
<window id="2822" class="5" style="1" range="400,100,60,20" title="Add"/>
<window id="2823" class="2" style="1" range="260,0,36,36" title=""/>
<window id="2824" class="2" style="1" range="220,60,36,36" title=""/>
<window id="2825" class="2" style="1" range="260,60,36,36" title=""/>
<window id="2826" class="2" style="1" range="300,60,36,36" title=""/>
<window id="2827" class="2" style="1" range="340,60,36,36" title=""/>
<window id="2828" class="2" style="1" range="380,60,36,36" title=""/>
<window id="2831" class="9" style="0x5000001" range="0,200,300,120" cols="1" rows="6"/>
<window id="2834" class="2" style="1" range="220,40,100,16" title=""/>
<window id="2835" class="2" style="1" range="0,330,200,16" title=""/>
<window id="2841" class="2" style="1" range="300,0,36,36" title=""/>
<window id="2842" class="2" style="1" range="340,0,36,36" title=""/>
<window id="2829" class="1" style="1" range="0,0,120,100"><child>2830</child></window>
<window id="12000" class="1" style="1" range="0,0,400,400"><child>12133</child><child>12134</child></window>
<window id="12133" class="1" style="1" range="0,0,380,380">
  <child>12172</child><child>12145</child><child>12146</child><child>12147</child>
</window>
<window id="12134" class="1" style="1" range="0,0,380,380"><child>12173</child><child>12152</child></window>
<window id="12172" class="9" style="0x5000001" range="0,30,300,200" cols="1" rows="6"/>
<window id="12173" class="9" style="0x5000001" range="0,30,300,200" cols="1" rows="6"/>
<window id="12145" class="2" style="1" range="0,240,40,16" title="1 / 1"/>
<window id="12146" class="5" style="1" range="50,240,20,16" title="prev"/>
<window id="12147" class="5" style="1" range="80,240,20,16" title="next"/>
<window id="12152" class="5" style="0x101" range="0,260,20,16" title=""/>
<window id="2802" class="1" style="1" range="0,0,360,200">
  <child>2850</child><child>2853</child><child>2823</child><child>2824</child><child>2825</child>
</window>
<window id="2850" class="9" style="0x5000001" range="0,20,200,120" cols="1" rows="6"/>
<window id="2853" class="2" style="1" range="0,0,200,16" title=""/>
<window id="2830" class="9" style="0x5000001" range="0,0,120,100" cols="1" rows="5"/>
)";

// The make and drop records of a test (released with it).
class MakeRecords {
public:
    // The stores belong to the global tables, so two MakeRecords must not be alive at the same
    // time: the first one destroyed would release the records of the other.
    MakeRecords() {
        kMakeTable.store->Allocate(size_t(kMakeTable.max));
        kDropTable.store->Allocate(size_t(kDropTable.max));
    }
    ~MakeRecords() {
        kMakeTable.store->Release();
        kDropTable.store->Release();
    }
    struct Material {
        int32_t item, amount;
    };
    // The record is placed before the caller fills in skills, levels or the stack through the
    // returned reference, so those later writes must land in the stored record itself. The
    // reference dies when the store is released.
    MakeDefine& Add(int id, int32_t item, int32_t time, std::vector<Material> materials, bool fromDrop = false) {
        auto* m = static_cast<MakeDefine*>(kMakeTable.store->NewRecord());
        m->item = item;
        // With the flag at 1 the item field holds the id of a drop record instead of an item id,
        // which is why the drop tests pass the drop's own id as the item.
        m->flag = fromDrop ? 1u : 0u;
        m->stack = 1;
        m->time = time;
        m->prob = 90;
        for (size_t i = 0; i < materials.size() && i < 5; ++i) {
            m->mat[i] = materials[i].item;
            m->num[i] = materials[i].amount;
            // Only filled positions are counted, while the materials keep the places they were
            // given. {{0, 0}, {kHerb, 4}} therefore ends with mat_count 1 and the herb still at
            // index 1.
            if (m->mat[i] > 0 && m->num[i] > 0) ++m->mat_count;
        }
        kMakeTable.store->Place(id, m);
        return *m;
    }
    // The third number of an entry is a cumulative chance, not a share: 10, 50, 60 means shares of
    // 10, 40 and 10. The entries are written without a bound check, and the tests here pass one to
    // three.
    DropDefine& AddDrop(int id, const char* name, std::vector<std::array<int32_t, 3>> entries) {
        auto* d = static_cast<DropDefine*>(kDropTable.store->NewRecord());
        for (size_t i = 0; i < entries.size(); ++i) {
            d->item[i] = entries[i][0];
            d->count[i] = entries[i][1];
            d->prob[i] = uint32_t(entries[i][2]);
        }
        d->item_count = int32_t(entries.size());
        d->name = name;
        kDropTable.store->Place(id, d);
        return *d;
    }
};

// Fixture that drives the making window through the same script functions the game's window
// scripts use, such as game.makeadd and game.makemax, and reads the results back from the
// controls. The handle in the Lua global WND_MAKE ties the helpers together: OpenMake sets it, and
// W, C, T and L look the window up through it at the time of the call. A test that destroys the
// window must also set that global to 0 before it opens the next one.
class MakeWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kMakeWindows));
        // The harness texts show their number and arguments, so text 382 with 90 reads T382[90]
        // and text 381 without arguments reads T381. The expectations below can thus name the text
        // used without depending on any wording.
        h.UseText(381);
        h.UseText(382, {"%d"});
        h.UseText(383, {"%d"});
        h.UseText(384, {"%d", "%d"});
        h.UseText(385, {"%d", "%d", "%d"});
        // The count sits behind room for the name, which is copied over the text's first bytes.
        h.UseTextAs(762, "              x%d");
        // The last number is 1466, the title expected for product kind 10. The others are the
        // titles of the kinds that have a text of their own.
        h.UseTexts({2522, 2642, 2924, 2782, 1456 + 10});
        own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        for (auto [id, type, name] : {std::tuple{kSword, kWeaponType, "Sword"}, {kRing, kJewelType, "Ring"},
                                      {kPotion, kPotionType, "Potion"}, {kOre, 10, "Ore"}, {kWood, 10, "Wood"},
                                      {kHerb, 10, "Herb"}, {kGem1, kJewelType, "Ruby"}, {kGem2, kJewelType, "Opal"},
                                      {kGem3, kJewelType, "Onyx"}})
            h.AddItemRecord(id, uint32_t(type), uint32_t(id)).name = name;
        h.AddItemRecord(1, 0);
        // Level 5 is the border the skill tests work with: a recipe asking for level 5 can be
        // made, one asking for 6 cannot.
        Learn(kSmithSkill, 5);
    }
    void Learn(int skill, int level, int index = 0) {
        LifeSkillEntry e;
        e.kind = uint8_t(skill);
        e.level = uint16_t(level);
        e.active = 1;
        own->PlayerData()->SetLifeSkill(index, e);
    }
    // Bits are only added here, so a test that wants one recipe at a time must reset the previous
    // bit itself. A bit may be set for an id that has no record.
    void Know(std::initializer_list<int> recipes) {
        for (int r : recipes) h.stage().Events().recipeBits.set(size_t(r));
    }
    // The slot is added to a base above 32 bits, which gives the item in each slot its own 64-bit
    // id.
    void Bag(int slot, int itemId, int32_t count) { h.PutItem(h.stage().ownItems, slot, 0x100000000ull + uint64_t(slot), itemId, count); }
    // The making window of a kind, as the open message leaves it, listing a product kind.
    CWndBase* OpenMake(int kind, int productKind) {
        CWndBase* make = h.Open(2800, "WND_MAKE");
        if (!make) return nullptr;
        // The making kind travels in the window's appdata and has to be there before the list is
        // filled, because the recipe filter depends on it and UpdateMakeItemList is passed the
        // product kind alone.
        make->appdata = uint32_t(kind);
        // The range matches the cap of 65000 on the shown count, so the scroll bar can take the
        // position that game.makemax gives it.
        if (auto* scroll = dynamic_cast<CWndScroll*>(h.Child(make, 2820))) scroll->SetRange(0, 65000);
        make_window::UpdateMakeItemList(productKind);
        return make;
    }
    std::string W() { return std::to_string(GetLua().GetGlobalInt("WND_MAKE")); }
    CWndBase* C(int id) { return h.Child(h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_MAKE"))), id); }
    // The text a control shows (its own text, or its number).
    std::string T(int id) {
        auto* text = dynamic_cast<CWndStatic*>(C(id));
        // A control that is not a static, or a static that shows nothing, falls through to
        // ControlText, so an empty result means that both came back empty.
        const std::string shown = text ? text->ShownText() : std::string();
        return shown.empty() ? h.ControlText(C(id)) : shown;
    }
    CWndList* L(int id) { return dynamic_cast<CWndList*>(C(id)); }
    bool Run(const std::string& code) { return h.Run(code); }
    // This only writes the edit's text. Products, materials and the Add button follow when
    // game.makeitemnum runs, or the text is read when game.makeadd runs.
    void SetCount(int n) { dynamic_cast<CWndStatic*>(C(2819))->SetText(std::to_string(n).c_str()); }
    // A failed ASSERT leaves only this helper, not the calling test, so a test goes on with its
    // next line after a failed selection.
    void SelectRecipe(int row) { ASSERT_TRUE(Run("game.makeselectitem(" + std::to_string(C(2814)->handle) + ", " + std::to_string(row) + ")")); }
    // Queues a recipe (selected in the list by its row) n times through the rows.
    void Queue(int row, int n) {
        // The selection must come before the count: after selecting a recipe the count edit reads
        // 0, so a count typed earlier would be lost.
        SelectRecipe(row);
        SetCount(n);
        ASSERT_TRUE(Run("game.makeadd(" + W() + ")"));
    }
    // Reading also clears the messages, so each call returns just what was reported since the one
    // before.
    static std::string Lines() {
        std::string out;
        for (const SystemMessage& m : GetSystemMessages()) out += m.text + "|";
        ClearSystemMessages();
        return out;
    }
    std::vector<uint32_t> QueueWords() {
        std::vector<uint32_t> words;
        // A row's appValue packs the recipe id into the high 16 bits and the count into the low
        // 16. Two portions of recipe 2 give 2 << 16 | 2, which is 131074.
        for (int i = 0; L(2831) && i < L(2831)->GetItemCount(); ++i) words.push_back(L(2831)->GetItem(i)->appValue);
        return words;
    }

    // The order of these members matters: the harness is built first and destroyed last, so the
    // record stores are released while the harness still stands.
    WindowLogicHarness h;
    MakeRecords records;
    CPlayerObject* own = nullptr;
};

// Recipes are filtered by product kind, then by the skill of the making kind in any of the listed
// positions, which is why recipe 6 with its skill at index 2 appears for kind 1. Kind 0 skips the
// skill filter. Kind 4 maps to skill 0 and must list nothing: that 0 may not match the unused
// skill positions of recipe 4.
TEST_F(MakeWindow, ListsTheKnownRecipesOfAProductKindByMakingKind) {
    records.Add(1, kSword, 10, {{kOre, 1}}).skill[0] = kSmithSkill;
    records.Add(2, kRing, 10, {{kOre, 1}}).skill[0] = kSmithSkill;
    records.Add(3, kSword, 10, {{kOre, 1}}).skill[0] = kTailorSkill;
    records.Add(4, kSword, 10, {{kOre, 1}});  // no skill listed
    records.Add(6, kSword, 10, {{kOre, 1}}).skill[2] = kSmithSkill;
    Know({1, 2, 3, 4, 5, 6});  // 5 has no record
    struct Case {
        int kind;
        std::vector<uint32_t> recipes;  // the rows' numbers, ids 4096 down to 1
    } cases[] = {
        {0, {6, 4, 3, 1}},  // any skill: every learned recipe of the kind
        {1, {6, 1}},        // life skill 27
        {2, {3}},           // life skill 28
        {4, {}},            // no skill for kind 4
        {7, {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(OpenMake(c.kind, kWeaponType), nullptr);
        std::vector<uint32_t> rows;
        for (int i = 0; i < L(2814)->GetItemCount(); ++i) rows.push_back(L(2814)->GetItem(i)->appValue);
        EXPECT_EQ(rows, c.recipes) << "kind " << c.kind;
        EXPECT_EQ(make_window::MakeWndItemKind(), kWeaponType);
        EXPECT_EQ(T(2817), "T2522");
        // Destroying the list's parent closes the making window, and clearing the global keeps the
        // helpers and the next case from using the old handle.
        h.ui().Wnd().DestroyWnd(C(2814)->parentHandle);
        GetLua().SetGlobalInt("WND_MAKE", 0);
    }
    // With no making window open there is no product kind to report, and -1 says so.
    EXPECT_EQ(make_window::MakeWndItemKind(), -1);
}

TEST_F(MakeWindow, KindTitlesAndTheClassPopupOfferEachProductKindOnce) {
    EXPECT_EQ(make_window::ProductKindText(67), 2782);
    EXPECT_EQ(make_window::ProductKindText(58), 2522);
    EXPECT_EQ(make_window::ProductKindText(63), 2642);
    EXPECT_EQ(make_window::ProductKindText(27), 2924);
    EXPECT_EQ(make_window::ProductKindText(10), 1466);
    EXPECT_EQ(make_window::MakeKindSkill(1), 27);
    EXPECT_EQ(make_window::MakeKindSkill(6), 26);
    EXPECT_EQ(make_window::MakeKindSkill(4), 0);
    // Recipes 1 and 3 share the weapon kind and must give one row between them. Recipe 4 belongs
    // to another skill, so the potion kind must be missing from the pop-up of making kind 1.
    records.Add(1, kSword, 10, {{kOre, 1}}).skill[0] = kSmithSkill;
    records.Add(2, kRing, 10, {{kOre, 1}}).skill[0] = kSmithSkill;
    records.Add(3, kSword, 10, {{kOre, 1}}).skill[0] = kSmithSkill;
    records.Add(4, kPotion, 10, {{kOre, 1}}).skill[0] = kTailorSkill;
    Know({1, 2, 3, 4});
    CWndBase* make = OpenMake(1, kWeaponType);
    ASSERT_NE(make, nullptr);
    ASSERT_TRUE(Run("game.initmakeclasswnd(" + W() + ")"));
    CWndBase* popup = h.Child(make, 2829);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(h.ListRows(h.Child(popup, 2830)), (std::vector<std::string>{"T2522", "T2642"}));
    // Choosing the ring row lists the rings and closes the pop-up.
    ASSERT_TRUE(Run("game.makeselectclass(" + std::to_string(h.Child(popup, 2830)->handle) + ", 1)"));
    EXPECT_EQ(h.Child(make, 2829), nullptr);
    EXPECT_EQ(make_window::MakeWndItemKind(), kJewelType);
    EXPECT_EQ(T(2817), "T2642");
    ASSERT_EQ(L(2814)->GetItemCount(), 1);
    EXPECT_EQ(L(2814)->GetItem(0)->appValue, 2u);
}

TEST_F(MakeWindow, DetailsShowTheProductChanceAndMaterialsGreyedWhereTheBagFallsShort) {
    records.Add(1, kSword, 10, {{kOre, 3}, {kWood, 2}}).skill[0] = kSmithSkill;
    // The first position is empty, the second filled: one position counts, and it is the first.
    records.Add(2, kSword, 10, {{0, 0}, {kHerb, 4}}).skill[0] = kSmithSkill;
    Know({1, 2});
    Bag(20, kOre, 10);
    Bag(21, kWood, 1);
    ASSERT_NE(OpenMake(1, kWeaponType), nullptr);
    // Ten ore cover the 3 needed, but one wood does not cover 2, so one material stays plain and
    // the other is greyed.
    SelectRecipe(1);  // recipe 1 (the list runs from the highest id)
    EXPECT_EQ(T(2834), "T382[90]");
    EXPECT_EQ(C(2823)->appdata, 1u);  // a plain product: the recipe id
    EXPECT_EQ(T(2823), "1");
    EXPECT_EQ(C(2824)->appdata, uint32_t(kOre));
    EXPECT_EQ(T(2824), "3");
    // State 3 is the plain look of a material and state 4 the greyed one; the other tests rely on
    // the same two values.
    EXPECT_EQ(C(2824)->state, 3);
    EXPECT_EQ(C(2825)->appdata, uint32_t(kWood));
    EXPECT_EQ(C(2825)->state, 4);  // 1 of 2 in the bag
    EXPECT_FALSE(C(2822)->enabled);
    // Selecting leaves the count at 0, yet the materials show the amounts for a single portion.
    EXPECT_EQ(T(2819), "0");

    SelectRecipe(0);  // recipe 2
    // mat_count is 1, so just the position at index 0 is shown, and it holds item 0 with amount 0.
    // The herb at index 1 lies beyond the count and appears nowhere.
    EXPECT_EQ(C(2824)->appdata, 0u);
    EXPECT_EQ(T(2824), "0");
    EXPECT_EQ(C(2825)->appdata, 0u);
    EXPECT_EQ(T(2825), "");
}

// The order rests on shares taken as differences of the cumulative chances, not on the chances
// themselves. With 30 and 100 the shares are 30 and 70, so the second gem comes first. With 10, 20
// and 80 they are 10, 10 and 60, so the odd one out, the third, leads and the equal pair follows
// in order. With 10, 50 and 60 they are 10, 40 and 10, and the places run third, second, first.
TEST_F(MakeWindow, DropProductsTakeTheirPlacesByTheirShares) {
    struct Case {
        const char* name;
        std::vector<std::array<int32_t, 3>> entries;  // item, count, cumulative chance
        std::vector<uint32_t> shown;                  // 2823, 2841, 2842
        bool second, third;
    } cases[] = {
        {"one product", {{kGem1, 2, 100}}, {kGem1, 0, 0}, false, false},
        {"two, prob2 twice prob1 (equal shares)", {{kGem1, 1, 50}, {kGem2, 2, 100}}, {kGem1, kGem2, 0}, true, false},
        {"two, unequal shares", {{kGem1, 1, 30}, {kGem2, 2, 100}}, {kGem2, kGem1, 0}, true, false},
        {"three, all equal", {{kGem1, 1, 10}, {kGem2, 1, 20}, {kGem3, 1, 30}}, {kGem1, kGem2, kGem3}, true, true},
        {"three, a = b, c differs", {{kGem1, 1, 10}, {kGem2, 1, 20}, {kGem3, 1, 80}}, {kGem3, kGem1, kGem2}, true, true},
        {"three, a differs from b", {{kGem1, 1, 10}, {kGem2, 1, 50}, {kGem3, 1, 60}}, {kGem3, kGem2, kGem1}, true, true},
    };
    int id = 1;
    for (const Case& c : cases) {
        records.AddDrop(id, "Gem pouch", c.entries);
        // The same number serves as recipe id and drop id. The record's item is the drop, and the
        // recipe still lands in the jewel list because its gems are of that type.
        records.Add(id, id, 10, {{kOre, 1}}, true).skill[0] = kSmithSkill;
        Know({id});
        ASSERT_NE(OpenMake(1, kJewelType), nullptr);
        ASSERT_EQ(L(2814)->GetItemCount(), 1) << c.name;
        EXPECT_EQ(L(2814)->GetItemText(0), std::string("Gem pouch")) << c.name;
        // For a drop the product controls carry item ids, unlike a plain product, whose control
        // carries the recipe id.
        EXPECT_EQ((std::vector<uint32_t>{C(2823)->appdata, C(2841)->appdata, C(2842)->appdata}), c.shown) << c.name;
        EXPECT_EQ(C(2812)->visible != 0, c.second) << c.name;
        EXPECT_EQ(C(2813)->visible != 0, c.third) << c.name;
        h.ui().Wnd().DestroyWnd(C(2814)->parentHandle);
        GetLua().SetGlobalInt("WND_MAKE", 0);
        // Forgetting the recipe keeps it out of the next case, which expects exactly one row.
        h.stage().Events().recipeBits.reset(size_t(id));
        ++id;
    }
}

// One listed skill held at its level is enough, wherever it stands in the list: {kTailorSkill, 9}
// is not held, but {kSmithSkill, 5} next to it enables the button. A recipe without listed skills
// passes in the window of kind 0.
TEST_F(MakeWindow, TheMakeButtonFollowsTheSkillTestByKind) {
    struct Case {
        const char* name;
        int kind;
        std::vector<std::pair<int, int>> skills;  // listed skill, level
        bool enabled;
    } cases[] = {
        {"no listed skill, any-skill window", 0, {}, true},
        {"a listed skill held at its level", 0, {{kTailorSkill, 9}, {kSmithSkill, 5}}, true},
        {"listed skills none held high enough", 0, {{kSmithSkill, 6}}, false},
        {"the kind's skill held", 1, {{kSmithSkill, 5}}, true},
        {"the kind's skill listed second, held", 1, {{kTailorSkill, 1}, {kSmithSkill, 2}}, true},
        {"the kind's skill above the own level", 1, {{kSmithSkill, 7}}, false},
    };
    // The bag covers the single ore many times over and the count is 1, so the skill test is all
    // that can turn the button off.
    Bag(20, kOre, 100);
    int id = 1;
    for (const Case& c : cases) {
        MakeDefine& m = records.Add(id, kSword, 10, {{kOre, 1}});
        for (size_t p = 0; p < c.skills.size(); ++p) m.skill[p] = c.skills[p].first, m.level[p] = c.skills[p].second;
        Know({id});
        ASSERT_NE(OpenMake(c.kind, kWeaponType), nullptr);
        SetCount(1);
        ASSERT_TRUE(Run("game.makeitemnum(" + W() + ")"));
        EXPECT_EQ(C(2822)->enabled != 0, c.enabled) << c.name;
        h.ui().Wnd().DestroyWnd(C(2814)->parentHandle);
        GetLua().SetGlobalInt("WND_MAKE", 0);
        h.stage().Events().recipeBits.reset(size_t(id));
        ++id;
    }
}

TEST_F(MakeWindow, TheCountShowsProductsAndMaterialsInSixtyFourBitsAndAStarAbove65000) {
    // At a count of 30000 the need is 30000 x 100000 = 3,000,000,000, above the largest 32-bit
    // signed value of 2,147,483,647. In 32 bits it would wrap to a negative need that any bag
    // seems to cover. The 30000 x 3 = 90000 products are above 65000 and show as a star.
    records.Add(1, kSword, 10, {{kOre, 100000}}).stack = 3;
    records.AddDrop(2, "Gems", {{kGem1, 2, 10}, {kGem2, 5, 20}, {kGem3, 7, 30}});
    records.Add(2, 2, 10, {{kOre, 1}}, true);
    Know({1, 2});
    Bag(20, kOre, 1000);
    ASSERT_NE(OpenMake(0, kWeaponType), nullptr);
    SetCount(30000);
    ASSERT_TRUE(Run("game.makeitemnum(" + W() + ")"));
    EXPECT_EQ(T(2823), "*");
    EXPECT_EQ(T(2824), "*");  // 3,000,000,000 needed
    EXPECT_EQ(C(2824)->state, 4);
    EXPECT_FALSE(C(2822)->enabled);
    SetCount(2);
    ASSERT_TRUE(Run("game.makeitemnum(" + W() + ")"));
    EXPECT_EQ(T(2823), "6");
    // Three drop products: the third count in 2823, the first in 2842.
    ASSERT_NE(OpenMake(0, kJewelType), nullptr);
    // The drop counts 7, 5 and 2 are multiplied by the count of 3, giving 21, 15 and 6.
    SetCount(3);
    ASSERT_TRUE(Run("game.makeitemnum(" + W() + ")"));
    EXPECT_EQ(T(2823), "21");
    EXPECT_EQ(T(2841), "15");
    EXPECT_EQ(T(2842), "6");
    EXPECT_TRUE(C(2822)->enabled);
    SetCount(0);
    ASSERT_TRUE(Run("game.makeitemnum(" + W() + ")"));
    EXPECT_FALSE(C(2822)->enabled);
}

// Ore is shared between the recipes: the two queued rings hold back 2 x 3 = 6 of the 10 ore, and
// the 4 left make one sword at 3 each.
TEST_F(MakeWindow, TheLargestCountCountsWhatTheQueueAlreadyNeeds) {
    records.Add(1, kSword, 10, {{kOre, 3}});
    records.Add(2, kRing, 10, {{kOre, 3}});
    Know({1, 2});
    Bag(20, kOre, 10);
    ASSERT_NE(OpenMake(0, kJewelType), nullptr);
    Queue(0, 2);  // two rings: 6 ore
    ASSERT_EQ(QueueWords(), (std::vector<uint32_t>{2u << 16 | 2}));
    make_window::UpdateMakeItemList(kWeaponType);
    ASSERT_TRUE(Run("game.makemax(" + W() + ")"));
    EXPECT_EQ(T(2819), "1");
    EXPECT_EQ(dynamic_cast<CWndScroll*>(C(2820))->GetPos(), 1);
    EXPECT_EQ(T(2824), "3");
    EXPECT_EQ(T(2823), "1");
    // The sword's 3 and the queue's 6 come to 9 of the 10 ore, so the material stays plain.
    EXPECT_EQ(C(2824)->state, 3);
    EXPECT_TRUE(C(2822)->enabled);
}

TEST_F(MakeWindow, TheLargestCountIsCappedAtOnceForHugeBagsAndAmountsOfZero) {
    records.Add(1, kSword, 10, {{kOre, 1}});
    records.Add(2, kRing, 10, {{kWood, 2}});
    // Add counts a position only when its amount is above 0, so the amount is cleared afterwards
    // to keep the position counted. The bag holds no herb, and the result must still be the cap,
    // without a division by the amount.
    MakeDefine& zero = records.Add(3, kPotion, 10, {{kHerb, 1}});
    zero.num[0] = 0;  // an amount of 0 the loader keeps: the material limits nothing
    zero.mat_count = 1;
    Know({1, 2, 3});
    // A search that goes up one portion at a time would take two billion steps here, while the
    // answer is simply the cap.
    Bag(20, kOre, 2000000000);
    ASSERT_NE(OpenMake(0, kWeaponType), nullptr);
    ASSERT_TRUE(Run("game.makemax(" + W() + ")"));
    EXPECT_EQ(T(2819), "65000");
    EXPECT_EQ(T(2824), "65000");
    make_window::UpdateMakeItemList(kPotionType);
    ASSERT_TRUE(Run("game.makemax(" + W() + ")"));
    EXPECT_EQ(T(2819), "65000");
    // Nothing of the material in the bag: 0, every material greyed and the button off.
    make_window::UpdateMakeItemList(kJewelType);
    ASSERT_TRUE(Run("game.makemax(" + W() + ")"));
    EXPECT_EQ(T(2819), "0");
    EXPECT_EQ(C(2824)->state, 4);
    EXPECT_FALSE(C(2822)->enabled);
}

// The largest count as the plain loop finds it: 1, 2, 3, ... until the bag no longer covers it.
int64_t LoopLargest(const MakeDefine& make) {
    // Starting from the cap covers both a recipe without materials and one whose materials would
    // allow more.
    int64_t m = make_window::kShownCountMax;
    // Each material is counted up alone and the smallest result wins. The amounts must be above 0,
    // because with 0 the request would not grow and the loop might never end. The bag must stay
    // small, since the cap is applied only after the counting.
    for (int p = 0; p < make.mat_count; ++p) {
        int64_t k = 0;
        while (CurrentStageProc->ShopMake().CountMakeMaterial(make.mat[p], (k + 1) * make.num[p])) ++k;
        m = std::min(m, k);
    }
    return m;
}

TEST_F(MakeWindow, TheLargestCountEqualsThePlainLoopOnRandomCases) {
    // The fixed seed gives the same cases on each run with a given standard library, so a failure
    // can be repeated.
    std::mt19937 random(137);
    Know({1, 2});
    Bag(20, kOre, 1);
    Bag(21, kWood, 1);
    ASSERT_NE(OpenMake(0, kJewelType), nullptr);
    for (int round = 0; round < 60; ++round) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        // Both recipes get new amounts each round, so the table is emptied first. References to
        // records from an earlier round are no longer valid after this.
        kMakeTable.store->Release();
        kMakeTable.store->Allocate(size_t(kMakeTable.max));
        records.Add(1, kSword, 10, {{kOre, pick(1, 7)}, {kWood, pick(1, 5)}});
        const MakeDefine& queued = records.Add(2, kRing, 10, {{kOre, pick(1, 4)}});
        // The counts are changed in place in the slots filled above, so a count of 0 leaves an
        // item in its slot with nothing in it, a case of its own.
        h.stage().ownItems.GetAt(20)->header.count = pick(0, 60);
        h.stage().ownItems.GetAt(21)->header.count = pick(0, 40);
        // The queue row is built by hand instead of through game.makeadd, so it may need more ore
        // than the bag holds: 5 portions of 4 ask for 20 even when the bag has none. Both counts
        // must then agree on 0.
        L(2831)->Clear();
        const int portions = pick(0, 5);
        if (portions > 0) {
            ASSERT_TRUE(L(2831)->AppendItem(kListItemText, "ring", 0));
            L(2831)->GetItem(0)->appValue = 2u << 16 | uint32_t(portions);
        }
        // Looked up by id after the table was refilled, as the window code would find it.
        const MakeDefine& make = *datas::GetMakeData(1);
        EXPECT_EQ(make_window::LargestMakeCount(make), LoopLargest(make))
            << "ore " << h.stage().ownItems.GetAt(20)->header.count << " wood " << h.stage().ownItems.GetAt(21)->header.count << " queued "
            << portions << " x " << queued.num[0];
    }
}

TEST_F(MakeWindow, TheQueueKeepsOneRowARecipeWithCountsInSixteenBitsAndItsTimes) {
    records.Add(1, kSword, 40, {{kOre, 1}});
    records.Add(2, kRing, 1000, {{kOre, 1}});
    Know({1, 2});
    Bag(20, kOre, 100000);
    // Speed 25 takes a quarter off each portion: 40 s become 30 s and 1000 s become 750 s.
    h.stage().makeSpeedPercent = 25;
    ASSERT_NE(OpenMake(0, kWeaponType), nullptr);
    Queue(0, 2);  // 2 x 40 s at speed 25: 60 s
    EXPECT_EQ(T(2835), "T384[1|0]");
    EXPECT_EQ(C(2835)->appdata, 60u);
    EXPECT_EQ(QueueWords(), (std::vector<uint32_t>{1u << 16 | 2}));
    EXPECT_TRUE(C(2807)->enabled);
    EXPECT_TRUE(C(2809)->enabled);
    EXPECT_EQ(L(2831)->GetSelIndex(), 0);
    // The name over the text's first bytes, the count where text 762 put it.
    EXPECT_EQ(L(2831)->GetItemText(0), std::string("Sword         x2"));
    // A recipe already in the queue is refused with message 381. Its row keeps the count of 2 and
    // does not grow to 5.
    Queue(0, 3);
    EXPECT_EQ(Lines(), "T381|");
    EXPECT_EQ(QueueWords().size(), 1u);
    // Counts outside 1..65535 queue nothing.
    make_window::UpdateMakeItemList(kJewelType);
    // The count is checked before it is packed into 16 bits, where 65536 would turn into 0 and -1
    // into 65535.
    for (int n : {0, 65536, -1}) {
        Queue(0, n);
        EXPECT_EQ(QueueWords().size(), 1u) << n;
    }
    Queue(0, 65535);  // kept as 65,000 in the row
    ASSERT_EQ(QueueWords().size(), 2u);
    EXPECT_EQ(QueueWords()[1], 2u << 16 | 65000u);
    make_window::UpdateMakeTimes();
    // 60 + trunc(65000 x 750 in single precision): 48,750,060 s, hours not cut here.
    EXPECT_EQ(T(2835), "T385[13541|41|0]");
    // Removing the selected row takes its time off; the last row empties the time text.
    ASSERT_TRUE(Run("game.makedel(" + W() + ")"));
    EXPECT_EQ(QueueWords(), (std::vector<uint32_t>{2u << 16 | 65000u}));
    // After a removal the next row is selected by hand, because game.makedel acts on the selected
    // row.
    L(2831)->SetSel(0, true, true);
    ASSERT_TRUE(Run("game.makedel(" + W() + ")"));
    EXPECT_TRUE(QueueWords().empty());
    EXPECT_EQ(T(2835), "");
    EXPECT_FALSE(C(2807)->enabled);
    EXPECT_FALSE(C(2809)->enabled);
}

// The text changes form at 60 and at 3600 seconds: seconds alone, then minutes and seconds, then
// hours, minutes and seconds. The flag takes the hours modulo 100, so 360061 s, which is 100 h 1
// min 1 s, shows 0 hours with it and 100 without it.
TEST_F(MakeWindow, TimeTextsByRangeAndNegativeSecondsShowNothing) {
    struct Case {
        int64_t seconds;
        bool modulo;
        const char* text;
    } cases[] = {
        {0, true, "T383[0]"},        {59, true, "T383[59]"},           {60, true, "T384[1|0]"},
        {3599, true, "T384[59|59]"}, {4000, true, "T385[1|6|40]"},     {360000 + 61, true, "T385[0|1|1]"},
        {360061, false, "T385[100|1|1]"}, {-1, true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(make_window::QueueTimeText(c.seconds, c.modulo), c.text) << c.seconds;
}

TEST_F(MakeWindow, TheQueueRowTextStaysInsideItsBufferWithWholeCharacters) {
    // The name covers the first bytes of the 14 blanks in text 762, so a short name leaves the
    // count in a fixed column: three letters and eleven blanks before x7.
    EXPECT_EQ(make_window::QueueRowText(7, "Axe"), "Axe           x7");
    // A name longer than the text runs on; the buffer's last byte stays its terminator.
    const std::string longName(200, 'n');
    // 127 characters and the terminator fill 128 bytes. The name runs over the place of the count,
    // so x7 does not show.
    EXPECT_EQ(make_window::QueueRowText(7, longName), std::string(127, 'n'));
}

TEST_F(MakeWindow, ScaledTimesAgreeWithFloat32) {
    // 16777217 is 2^24 + 1, the first whole number float32 cannot hold, so it shows whether the
    // rounding steps match.
    const int32_t times[] = {1, 7, 40, 333, 1001, 86399, 1234567, 16777217};
    // Speed 100 brings the time down to 0, and a negative speed lengthens it: -20 gives 120
    // percent.
    const int32_t speeds[] = {0, 1, 25, 33, 50, 99, 100, -20};
    std::string expected, program = "import struct\nf=lambda x: struct.unpack('f', struct.pack('f', x))[0]\n";
    for (int32_t t : times)
        for (int32_t m : speeds) {
            // Rounding happens twice, once for the product and once for the quotient. Python
            // divides in double precision, but rounding that result to float32 gives the same
            // value as a single-precision division.
            program += "print('%.9g' % f(f(" + std::to_string(int64_t(t) * (100 - m)) + ") / 100.0))\n";
            h.stage().makeSpeedPercent = m;
            char text[64];
            // Nine significant digits are enough to tell any two float32 values apart, so equal
            // text means equal values.
            std::snprintf(text, sizeof text, "%.9g", double(make_window::GetScaledMakeTime(t)));
            expected += text;
            expected += "\n";
        }
    std::string python;
    // All lines are computed in one Python run, which needs python3 to be found on the machine.
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", program}, &python), 0);
    EXPECT_EQ(expected, python);
    // A new stage has no own character. The fixture's own pointer belongs to the old stage and
    // must not be used from here on.
    h.EndProc();
    h.MakeProc();
    EXPECT_EQ(make_window::GetScaledMakeTime(40), 0.0f);  // no own character
}

TEST_F(MakeWindow, StartAndStopSendTheirRequestsAndOneCountdownRuns) {
    // Id 3 differs from the row index and from the count, so the recipe field of the start request
    // cannot match by accident.
    records.Add(3, kSword, 40, {{kOre, 1}});
    Know({3});
    Bag(20, kOre, 100);
    ASSERT_NE(OpenMake(0, kWeaponType), nullptr);
    stage_test::RequestCapture capture;
    ASSERT_TRUE(Run("game.makestart(" + W() + ")"));
    EXPECT_TRUE(capture.frames().empty());  // an empty queue starts nothing
    Queue(0, 2);
    const int freeBefore = h.stage().FreeCount();
    ASSERT_TRUE(Run("game.makestart(" + W() + ")"));
    // The second start sends its request again but must not add a second countdown, so the free
    // count drops by one and not by two.
    ASSERT_TRUE(Run("game.makestart(" + W() + ")"));
    EXPECT_EQ(h.stage().FreeCount(), freeBefore - 1);
    EXPECT_TRUE(h.stage().making);
    EXPECT_FALSE(C(2822)->enabled);
    EXPECT_FALSE(C(2807)->enabled);
    EXPECT_FALSE(C(2809)->enabled);
    EXPECT_TRUE(C(2808)->enabled);
    ASSERT_TRUE(Run("game.makestop(" + W() + ")"));
    const std::vector<std::vector<uint8_t>> frames = capture.frames();
    // Two starts and one stop make three frames. The start on the empty queue sent none.
    ASSERT_EQ(frames.size(), 3u);
    // The 16-bit field at byte 2 tells the requests apart, 54 for start and 55 for stop, and the
    // 32-bit field at byte 4 of a start holds the recipe id.
    EXPECT_EQ(FrameField(frames[0], 2, 2), 54u);
    EXPECT_EQ(FrameField(frames[0], 4, 4), 3u);
    EXPECT_EQ(FrameField(frames[2], 2, 2), 55u);
    EXPECT_TRUE(DecodeWithLocalServer(frames));
    // Stopping gives the countdown's place back, so repeated starts and stops do not use the stage
    // up.
    EXPECT_EQ(h.stage().FreeCount(), freeBefore);
}

TEST_F(MakeWindow, TheSkillWindowsMakePanelListsTheSkillsRecipesWithoutGreying) {
    records.Add(1, kPotion, 10, {{kHerb, 5}}).skill[1] = kTailorSkill;
    records.Add(2, kRing, 10, {{kHerb, 1}}).skill[0] = kTailorSkill;
    records.Add(3, kPotion, 10, {{kHerb, 2}}).skill[0] = kTailorSkill;
    records.Add(4, kPotion, 10, {{kHerb, 2}}).skill[0] = kSmithSkill;
    Know({1, 2, 3, 4});
    CWndBase* skills = h.Open(12000, "WND_SKILLS");
    ASSERT_NE(skills, nullptr);
    CWndBase* active = h.Child(skills, 12133);
    // The first argument picks the page: 1 puts the panel on window 12133 and 0 addresses 12134.
    // The character has not learned kTailorSkill, which does not keep its recipes from being
    // listed.
    make_window::ShowSkillMakePanel(1, kTailorSkill);
    CWndBase* panel = h.Child(active, 2802);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentHandle, active->handle);
    EXPECT_EQ(panel->top - active->top, 113);
    EXPECT_EQ(panel->appdata, uint32_t(kTailorSkill));
    // The panel takes the place of the skill list and its page buttons, so those are hidden while
    // it is shown.
    EXPECT_FALSE(h.Child(active, 12172)->visible);
    EXPECT_FALSE(h.Child(active, 12146)->visible);
    // The kind of the skill's first recipe (a potion); the skill filter always applies.
    std::vector<uint32_t> rows;
    auto* list = dynamic_cast<CWndList*>(h.Child(panel, 2850));
    for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItem(i)->appValue);
    // Recipe 2 has the skill but is a ring, and recipe 4 is a potion of another skill. Recipe 1 is
    // found through its skill at index 1, and the order again runs from the highest id.
    EXPECT_EQ(rows, (std::vector<uint32_t>{3, 1}));
    EXPECT_EQ(h.ControlText(h.Child(panel, 2853)), "T2924");
    // Viewing: the first recipe's herbs are shown plainly although the bag holds none.
    EXPECT_EQ(h.Child(panel, 2824)->appdata, uint32_t(kHerb));
    EXPECT_EQ(h.Child(panel, 2824)->state, 3);
    // Shown again, the panel is reused; the own-skills panel needs its check ticked.
    make_window::ShowSkillMakePanel(1, kTailorSkill);
    // The offset is measured again because a second call that shifted the existing panel from
    // where it stood would move it further down.
    EXPECT_EQ(panel->top - active->top, 113);
    make_window::ShowSkillMakePanel(0, kTailorSkill);
    EXPECT_EQ(h.Child(h.Child(skills, 12134), 2802), nullptr);
    // A panel whose skill is 0 lists nothing.
    panel->appdata = 0;
    make_window::UpdateSkillMakeList(panel, kPotionType);
    EXPECT_EQ(list->GetItemCount(), 0);
}

}  // namespace make_window_test
