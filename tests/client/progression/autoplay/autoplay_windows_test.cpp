// The auto-play windows' Lua functions over the real records: fixture windows with the windows'
// control ids, an own character with a bag, monsters, players and gathering points in a sprite
// manager of the test, item and magic records, and the store the robot scripts read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/progression/autoplay/autoplay_items.h"
#include "client/progression/robot/robot_data.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

using stage_test::FeatureFixture;

constexpr uint32_t kDroppable = 1u << 30, kBound = 1u << 20;

// Store variable ids of the globals.
constexpr int kTarget = 11, kSurround = 12, kOrgX = 13, kOrgY = 14, kBackItem = 15, kInvoke = 16, kCloning = 17,
              kSkill = 18, kHistory = 19, kDiscardNames = 21, kDiscardHandling = 22, kBuyIds = 23, kBuyNums = 24,
              kBackTown = 25, kMallPairs = 26, kGatherX = 27, kGatherY = 28, kGroupNames = 29, kGatherNames = 30;

const char* const kGlobals = R"(
AF_STRLIST_TARGET = 11 AF_STRLIST_SURROUND = 12 AF_INT_ORGPOSX = 13 AF_INT_ORGPOSY = 14
AF_INT_BACKITEM = 15 AF_INT_INVOKEID = 16 AF_INT_CLONINGID = 17 DATAID_HISTORY_LOG_LIST = 19
AS_STRLIST_TODISCARD = 21 AS_INTLIST_TODISCARD = 22 AS_INTLIST_TOBUYID = 23 AS_INTLIST_TOBUYNUM = 24
AS_INT_BACKTOWNITEM = 25 AM_INT2LIST_MALLITEM = 26 DATAID_AUTO_GATHER_ORGPOSX = 27
DATAID_AUTO_GATHER_ORGPOSY = 28 HANDLETYPE_REMOVE = 9
)";

// The windows with the controls the functions address (lists class 9, edit boxes class 3,
// slots class 2, the assist list its own class).
const char* const kWindows = R"(
<window id="700" class="1" style="1" range="0,0,400,300"><child>966</child><child>977</child><child>978</child>
  <child>985</child><child>10045</child><child>10046</child><child>10116</child></window>
<window id="966" class="2" style="1" range="0,0,32,32"/>
<window id="977" class="9" style="1" range="0,40,100,200"/>
<window id="978" class="9" style="1" range="100,40,100,200"/>
<window id="985" class="3" style="1" range="0,250,100,20"/>
<window id="10045" class="2" style="1" range="40,0,32,32"/>
<window id="10046" class="2" style="1" range="80,0,32,32"/>
<window id="10116" class="2" style="1" range="120,0,32,32"/>
<window id="701" class="1" style="1" range="0,0,400,300"><child>10070</child><child>10076</child><child>10081</child>
  <child>10091</child></window>
<window id="10070" class="2" style="1" range="0,0,32,32"/>
<window id="10076" class="9" style="1" range="0,40,200,100"/>
<window id="10081" class="9" style="1" range="0,140,200,100"/>
<window id="10091" class="3" style="1" range="0,250,100,20"/>
<window id="702" class="1" style="1" range="0,0,200,300"><child>10083</child></window>
<window id="10083" class="9" style="1" range="0,0,200,300"/>
<window id="703" class="1" style="1" range="0,0,200,300"><child>10102</child></window>
<window id="10102" class="9" style="1" range="0,0,200,300"/>
<window id="704" class="1" style="1" range="0,0,400,300"><child>2411</child><child>2413</child><child>2418</child>
  <child>2422</child><child>2424</child></window>
<window id="2411" class="9" style="1" range="0,0,100,200"/>
<window id="2413" class="9" style="1" range="100,0,100,200"/>
<window id="2418" class="3" style="1" range="0,220,100,20"/>
<window id="2422" class="3" style="1" range="0,250,100,20"/>
<window id="2424" class="9" style="1" range="200,0,100,200"/>
<window id="705" class="1" style="1" range="0,0,400,300"><child>2460</child><child>2461</child><child>2462</child>
  <child>2463</child><child>2464</child></window>
<window id="2460" class="2" style="1" range="0,0,32,32"/>
<window id="2461" class="2" style="1" range="40,0,32,32"/>
<window id="2462" class="4105" style="1" range="0,40,200,200"/>
<window id="2463" class="9" style="1" range="200,0,100,200"/>
<window id="2464" class="9" style="1" range="300,0,100,200"/>
)";

class AutoPlayWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, ItemRecords()));
        ASSERT_TRUE(f_.LoadTable(kMagicTable, LoadMagicTable,
                                 R"(<flag __name__="invoke" __value__="0x80"/><magic id="301" icon="11"/><magic id="302" icon="12" invoke="1"/>)"
                                 R"(<magic id="303" icon="13" rule="29"/><magic id="304" icon="14" magic_status="549755813888"/>)"));
        ASSERT_TRUE(f_.LoadWindows(kWindows));
        fight_ = f_.Open(700, "WND_AUTOFIGHT");
        supply_ = f_.Open(701, "WND_AUTOSUPPLY");
        pack_ = f_.Open(702, "WND_AUTOSUPPLYMINIPACK");
        mall_ = f_.Open(703, "WND_AUTOMALL");
        group_ = f_.Open(704);
        assist_ = f_.Open(705);
        ASSERT_TRUE(fight_ && supply_ && pack_ && mall_ && group_ && assist_);
        ASSERT_TRUE(f_.Run(kGlobals));
        f_.stage().spriteManager_ = &sprites_;
        own_ = dynamic_cast<CPlayerObject*>(sprites_.CreateBareObject(class_code::kOwnPlayer, 0, 100 << 16, 70 << 16, 0, 0));
        ASSERT_NE(own_, nullptr);
        std::strcpy(own_->name, "Aster");
        own_->pairA = 1;
        sprites_.mainPlayer = own_->handle;
        f_.stage().ownCharacter = own_;
        f_.stage().ownItems.Reset(743);
        Store().Clear();
    }
    void TearDown() override {
        f_.stage().ownCharacter = nullptr;
        f_.stage().spriteManager_ = nullptr;
        Store().Clear();
    }

    static std::string ItemRecords() {
        // The "flag" bits by name: drag (bit 30) and bound (bit 20).
        auto item = [](int id, uint32_t flag, const char* name) {
            return "<item id=\"" + std::to_string(id) + "\" icon=\"" + std::to_string(id % 1000) + "\" name=\"" + name +
                   "\"" + (flag & kDroppable ? " drag=\"1\"" : "") + (flag & kBound ? " bound=\"1\"" : "") + "/>";
        };
        return R"(<flag __name__="drag" __value__="0x40000000"/><flag __name__="bound" __value__="0x100000"/>)" + item(1905, kDroppable, "Scroll") + item(1904, kDroppable, "Paper") + item(20094, kDroppable | kBound, "Bound Scroll") +
               item(6097, 0, "Fixed Scroll") + item(3374, kDroppable, "Pet Food") + item(5000, kDroppable, "Herb") +
               item(5001, kDroppable | kBound, "Bound Herb");
    }
    static CRobotData& Store() { return *CRobotData::Instance(); }

    // A drop record as a script would receive it (live until the end of the tick).
    uint32_t Drop(uint32_t type, uint32_t value) {
        records_.push_back(std::make_unique<DragRecord>());
        records_.back()->type = type;
        records_.back()->value = value;
        return GetScriptRefs().Issue(records_.back().get(), ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    }
    void QuickCommand(int page, int index, int kind, uint32_t value) {
        f_.stage().quickCommands[size_t(page)][size_t(index)] = {uint8_t(kind), value, 0};
    }
    void Bag(int slot, int id) { ASSERT_TRUE(f_.stage().ownItems.SetItemId(slot, id)) << slot; }

    CWndBase* Control(CWndBase* window, int id) { return f_.ui().Wnd().FindChild(window->handle, id); }
    CWndList* List(CWndBase* window, int id) { return dynamic_cast<CWndList*>(Control(window, id)); }
    // Whether the control shows an icon (the fixture has no icon definitions, so which one is
    // shown is not visible; the store says which id was taken).
    static bool Icon(const CWndBase* w) { return w && w->mainIcon; }
    static std::string Rows(const CWndList* list) {
        std::string out;
        for (int r = 0; r < list->GetItemCount(); ++r) out += (r ? "|" : "") + std::string(list->GetItemText(r));
        return out;
    }
    static void Select(CWndList* list, std::initializer_list<int> rows) {
        for (int r : rows) list->GetItem(r)->checked = 1;
    }
    std::vector<std::string> Strings(int variable) {
        std::vector<std::string> out;
        for (int i = 0; i < Store().GetListCount(variable); ++i) out.push_back(Store().GetStringListItem(variable, i));
        return out;
    }
    std::vector<int> Ints(int variable) {
        std::vector<int> out;
        for (int i = 0; i < Store().GetListCount(variable); ++i) out.push_back(Store().GetIntListItem(variable, i));
        return out;
    }
    // A character of the class at a pixel position with a name.
    CCharObject* Character(ClassCode code, int x, int y, const char* name, int pair = 2) {
        auto* c = dynamic_cast<CCharObject*>(sprites_.CreateBareObject(code, 0, x << 16, y << 16, 0, 0));
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        std::strncpy(c->name, name, sizeof c->name - 1);
        c->pairA = uint16_t(pair);
        return c;
    }
    // The results of a call as text: "n:" and each value.
    std::string Results(const std::string& call) {
        return f_.Text("(function(...) local t = {select('#', ...) .. ':'} for i = 1, select('#', ...) do "
                       "t[#t + 1] = tostring((select(i, ...))) end return table.concat(t, ' ') end)(" + call + ")");
    }

    FeatureFixture f_;
    CSpriteManager sprites_;
    CPlayerObject* own_ = nullptr;
    CWndBase *fight_ = nullptr, *supply_ = nullptr, *pack_ = nullptr, *mall_ = nullptr, *group_ = nullptr,
             *assist_ = nullptr;
    std::vector<std::unique_ptr<DragRecord>> records_;
};

// ---- auto-fight ----

TEST_F(AutoPlayWindows, SkillSlotsTakeMagicsFromTheSkillListAndTheQuickCommandsOnly) {
    CWndBase* slot = Control(fight_, 966);
    QuickCommand(1, 2, 1, 303);   // a magic
    QuickCommand(1, 3, 2, 5000);  // an item
    Bag(20, 5000);
    struct Case {
        const char* what;
        uint32_t type, value;
        int stored, icon;
    } const cases[] = {
        {"a magic of the skill list", 3, 301, 301, 11},
        {"a quick-command magic", 4, 1 << 16 | 2, 303, 13},
        {"a quick-command item is ignored", 4, 1 << 16 | 3, 0, 0},
        {"a bag item is ignored", 1, 20, 0, 0},
        {"a magic without record", 3, 999, 0, 0},
    };
    for (const Case& c : cases) {
        Store().SetInt(kSkill, 0);
        slot->SetIcon(0, nullptr);
        ASSERT_TRUE(f_.Run("game.autofightdropskill(966, 18, " + std::to_string(Drop(c.type, c.value)) + ")")) << c.what;
        EXPECT_EQ(Store().GetInt(kSkill), c.stored) << c.what;
        EXPECT_EQ(Icon(slot), c.icon != 0) << c.what;
    }
    // Clearing leaves the variable; loading shows it again, and a zero clears the slot.
    ASSERT_TRUE(f_.Run("game.autofightdropskill(966, 18, " + std::to_string(Drop(3, 301)) + ")"));
    ASSERT_TRUE(f_.Run("game.autofightclearskill(966)"));
    EXPECT_FALSE(Icon(slot));
    EXPECT_EQ(Store().GetInt(kSkill), 301);
    ASSERT_TRUE(f_.Run("game.autofightloadskill(966, 18)"));
    EXPECT_TRUE(Icon(slot));
    Store().SetInt(kSkill, 0);
    ASSERT_TRUE(f_.Run("game.autofightloadskill(966, 18)"));
    EXPECT_FALSE(Icon(slot));
}

TEST_F(AutoPlayWindows, MonstersAroundAreListedOncePerNameInOrderOfFirstSight) {
    Character(class_code::kNpc, 120, 80, "Slime");
    Character(class_code::kNpc, 0, 80, "Ghost");        // x = 0: not listed
    Character(class_code::kNpc, 130, 0, "Shade");       // y = 0
    Character(class_code::kNpc, 140, 90, "Wolf");
    Character(class_code::kNpc, 150, 90, "Slime");      // a second of one name
    Character(class_code::kNpc, 160, 90, "Rabbit", 1);  // not an enemy
    Character(class_code::kNpc, 170, 90, "Corpse")->specialPose = 7;
    Character(class_code::kOtherPlayer, 180, 90, "Rival");  // a hostile player is a character too
    Store().AddStringListItem(kSurround, "stale");
    EXPECT_EQ(Results("game.autofightreloadmonster()"), "1: true");
    EXPECT_EQ(Rows(List(fight_, 978)), "Slime|Wolf|Rival");
    EXPECT_EQ(Strings(kSurround), (std::vector<std::string>{"Slime", "Wolf", "Rival"}));

    // Selected rows join the targets once and are unselected.
    CWndList* around = List(fight_, 978);
    Select(around, {0, 2});
    EXPECT_EQ(Results("game.autofightaddsurroundtotarget()"), "1: true");
    Select(around, {0});
    EXPECT_EQ(Results("game.autofightaddsurroundtotarget()"), "1: true");
    EXPECT_EQ(Strings(kTarget), (std::vector<std::string>{"Slime", "Rival"}));
    for (int r = 0; r < around->GetItemCount(); ++r) EXPECT_FALSE(around->GetItem(r)->checked) << r;
    ASSERT_TRUE(f_.Run("game.autofightloadtarget()"));
    EXPECT_EQ(Rows(List(fight_, 977)), "Slime|Rival");

    // Without an own character the list is emptied and there is no result.
    sprites_.mainPlayer = 0;
    EXPECT_EQ(Results("game.autofightreloadmonster()"), "0:");
    EXPECT_EQ(List(fight_, 978)->GetItemCount(), 0);
}

TEST_F(AutoPlayWindows, TargetsAreRemovedByTheirSelectedRowsAndCustomNamesAreTrimmedAndCut) {
    for (const char* name : {"Slime", "Wolf", "Slime"}) Store().AddStringListItem(kTarget, name);
    ASSERT_TRUE(f_.Run("game.autofightloadtarget()"));
    CWndList* targets = List(fight_, 977);
    Select(targets, {0, 1});
    EXPECT_EQ(Results("game.autofightdeltarget()"), "1: true");
    EXPECT_EQ(Strings(kTarget), (std::vector<std::string>{"Slime"})) << "the first equal entry of each row";
    EXPECT_EQ(targets->GetItemCount(), 3) << "the rows stay until the next load";

    CWndBase* edit = Control(fight_, 985);
    const std::string long_name(40, 'x');
    struct Case {
        std::string typed, result, kept, added;
    } const cases[] = {
        {"   ", "0:", "   ", ""},                       // blanks only: nothing, the box kept
        {"  Slime ", "0:", "  Slime ", ""},              // already a target
        {"  Orc King ", "1: true", "", "Orc King"},
        {long_name, "1: true", "", std::string(32, 'x')},  // cut to 32 bytes
    };
    for (const auto& c : cases) {
        static_cast<CWndStatic*>(edit)->SetText(c.typed.c_str());
        EXPECT_EQ(Results("game.autofightaddcustom()"), c.result) << c.typed;
        EXPECT_EQ(std::string(static_cast<CWndStatic*>(edit)->GetText()), c.kept) << c.typed;
        if (!c.added.empty()) EXPECT_EQ(Strings(kTarget).back(), c.added);
    }
    EXPECT_EQ(Store().GetListCount(kTarget), 3);
}

TEST_F(AutoPlayWindows, TheFightingOriginIsTheTruncatedPositionWithAHistoryLine) {
    ASSERT_TRUE(f_.LoadStrings({{1984, "Origin %s (%d,%d)"}, {1986, "Gathering %d at %s"}}));
    f_.stage().displayName.text = "Meadow";
    own_->x = (100 << 16) + 0xFFFF;  // 100.99 pixels
    own_->y = (70 << 16) + 0x8000;
    EXPECT_EQ(Results("game.autofightsetorgpos()"), "1: true");
    EXPECT_EQ(Store().GetInt(kOrgX), 100);
    EXPECT_EQ(Store().GetInt(kOrgY), 70);
    ASSERT_EQ(Store().GetListCount(kHistory), 1);
    const std::string line = Store().GetStringListItem(kHistory, 0);
    EXPECT_EQ(line.substr(line.find('>') + 1), "Origin Meadow (3,2)");

    // The gathering origin: text 1986, whose conversions do not fit its arguments, shows "??".
    own_->x = 65 << 16;
    EXPECT_EQ(Results("game.autoproducesetgatherorgpos()"), "1: true");
    EXPECT_EQ(Store().GetInt(kGatherX), 65);
    EXPECT_EQ(Store().GetInt(kGatherY), 70);
    ASSERT_EQ(Store().GetListCount(kHistory), 2);
    const std::string gather = Store().GetStringListItem(kHistory, 1);
    EXPECT_NE(gather.find("??"), std::string::npos) << gather;

    sprites_.mainPlayer = 0;
    EXPECT_EQ(Results("game.autofightsetorgpos()"), "0:");
}

TEST_F(AutoPlayWindows, TheReturnSlotsTakeReturnItemsOnly) {
    Bag(20, 1905);
    Bag(21, 1904);
    Bag(22, 20094);  // a return item bound to the character
    Bag(23, 6097);   // a return item that cannot be dragged
    QuickCommand(0, 0, 2, 20094);
    QuickCommand(0, 1, 2, 1905);
    QuickCommand(0, 2, 1, 301);
    struct Case {
        const char* what;
        uint32_t type, value;
        std::string fight, generic;  // results of the auto-fight slot and of the generic slot
    } const cases[] = {
        {"item 1905", 1, 20, "3: true 2 1905", "3: true 2 1905"},
        {"item 1904 is no return item", 1, 21, "3: false 2 1904", "3: false 2 1904"},
        {"a bound return item", 1, 22, "3: false 0 0", "3: true 2 20094"},
        {"an item without the drag bit", 1, 23, "3: false 0 0", "3: false 0 0"},
        {"an empty bag slot", 1, 24, "3: false 0 0", "3: false 0 0"},
        {"a bag slot outside the bag", 1, 100000, "3: false 0 0", "3: false 0 0"},
        {"a quick-command item bound in the bag", 4, 0, "3: false 0 0", "3: true 2 20094"},
        {"a quick-command return item", 4, 1, "3: true 2 1905", "3: true 2 1905"},
        {"a quick-command magic", 4, 2, "3: false 1 301", "3: false 1 301"},
        {"a magic", 3, 301, "3: false 0 0", "3: false 0 0"},
    };
    CWndBase* fightSlot = Control(fight_, 10045);
    CWndBase* otherSlot = Control(supply_, 10070);
    for (const Case& c : cases) {
        Store().SetInt(kBackItem, 7);
        Store().SetInt(kBackTown, 7);
        EXPECT_EQ(Results("game.autofightdropbackitem(" + std::to_string(Drop(c.type, c.value)) + ")"), c.fight) << c.what;
        EXPECT_EQ(Store().GetInt(kBackItem), c.fight.rfind("3: true", 0) == 0 ? std::stoi(c.fight.substr(10)) : 7) << c.what;
        const std::string generic = "game.dropbackitem(" + std::to_string(otherSlot->handle) + ", 25, " +
                                    std::to_string(Drop(c.type, c.value)) + ")";
        EXPECT_EQ(Results(generic), c.generic) << c.what;
        EXPECT_EQ(Store().GetInt(kBackTown), c.generic.rfind("3: true", 0) == 0 ? std::stoi(c.generic.substr(10)) : 7)
            << c.what;
    }
    // The slot shows the item; clearing empties store and slot; loading refuses a non-return id.
    ASSERT_TRUE(f_.Run("game.autofightdropbackitem(" + std::to_string(Drop(1, 20)) + ")"));
    EXPECT_TRUE(Icon(fightSlot));
    ASSERT_TRUE(f_.Run("game.autofightclearbackitem()"));
    EXPECT_EQ(Store().GetInt(kBackItem), 0);
    EXPECT_FALSE(Icon(fightSlot));
    Store().SetInt(kBackItem, 1905);
    ASSERT_TRUE(f_.Run("game.autofightloadbackitem()"));
    EXPECT_TRUE(Icon(fightSlot));
    Store().SetInt(kBackItem, 1904);
    ASSERT_TRUE(f_.Run("game.autofightloadbackitem()"));
    EXPECT_FALSE(Icon(fightSlot));
    Store().SetInt(kBackTown, 1905);
    ASSERT_TRUE(f_.Run("game.autosupplyloadbackitem()"));
    EXPECT_TRUE(Icon(otherSlot));
    ASSERT_TRUE(f_.Run("game.clearbackitem(" + std::to_string(otherSlot->handle) + ", 25)"));
    EXPECT_EQ(Store().GetInt(kBackTown), 0);
    EXPECT_FALSE(Icon(otherSlot));
}

TEST_F(AutoPlayWindows, TheInvokeAndCloningSlotsTakeTheirMagicsOnly) {
    struct Case {
        const char* drop;
        int magic;
        int invoke, cloning;
    } const cases[] = {
        {"autofightdropinvoke", 301, 0, 0},     {"autofightdropinvoke", 302, 302, 0},
        {"autofightdropmakecloning", 301, 0, 0}, {"autofightdropmakecloning", 303, 0, 303},
        {"autofightdropmakecloning", 304, 0, 304},
    };
    for (const Case& c : cases) {
        Store().SetInt(kInvoke, 0);
        Store().SetInt(kCloning, 0);
        ASSERT_TRUE(f_.Run("game." + std::string(c.drop) + "(" + std::to_string(Drop(3, uint32_t(c.magic))) + ")"));
        EXPECT_EQ(Store().GetInt(kInvoke), c.invoke) << c.drop << " " << c.magic;
        EXPECT_EQ(Store().GetInt(kCloning), c.cloning) << c.drop << " " << c.magic;
    }
    EXPECT_TRUE(Icon(Control(fight_, 10116)));
    ASSERT_TRUE(f_.Run("game.autofightdropinvoke(" + std::to_string(Drop(3, 302)) + ")"));
    EXPECT_TRUE(Icon(Control(fight_, 10046)));
    ASSERT_TRUE(f_.Run("game.autofightclearinvoke() game.autofightclearmakecloning()"));
    EXPECT_EQ(Store().GetInt(kInvoke), 0);
    EXPECT_EQ(Store().GetInt(kCloning), 0);
    EXPECT_FALSE(Icon(Control(fight_, 10046)));
    EXPECT_FALSE(Icon(Control(fight_, 10116)));
    Store().SetInt(kInvoke, 302);
    Store().SetInt(kCloning, 999);  // no record
    ASSERT_TRUE(f_.Run("game.autofightloadinvoke() game.autofightloadmakecloning()"));
    EXPECT_TRUE(Icon(Control(fight_, 10046)));
    EXPECT_FALSE(Icon(Control(fight_, 10116)));
}

// Every drop function refuses a reference that is stale, of another kind or made up, and a
// quick-command entry outside the table's 4 pages of 12.
TEST_F(AutoPlayWindows, EveryDropFunctionRefusesABadReference) {
    Bag(20, 1905);
    Bag(21, 3374);
    QuickCommand(3, 11, 2, 1905);
    const std::string slot = std::to_string(Control(supply_, 10070)->handle);
    struct Function {
        std::string call;  // with %s for the reference
        std::string refused;
    } const functions[] = {
        {"game.autofightdropbackitem(%s)", "3: false 0 0"},
        {"game.dropbackitem(" + slot + ", 25, %s)", "3: false 0 0"},
        {"game.assistdropmagicitem(" + slot + ", %s)", "3: false 0 0"},
        {"game.assistdroppetfeeditem(" + slot + ", %s)", "3: false 0 0"},
        {"game.autootherdropmagic(" + slot + ", %s)", "3: false 0 0"},
        {"game.droppackitemtohandlelist(%s)", "0:"},
        {"game.autofightdropskill(966, 18, %s)", "0:"},
        {"game.autofightdropinvoke(%s)", "0:"},
        {"game.autofightdropmakecloning(%s)", "0:"},
    };
    DragRecord other;
    other.type = 1, other.value = 20;
    const uint32_t otherKind = GetScriptRefs().Issue(&other, ScriptRefKind::Text, ScriptRefLife::Owned);
    for (const Function& fn : functions) {
        const uint32_t stale = Drop(1, 20);
        EndScriptTick();
        struct Ref {
            const char* what;
            uint32_t token;
        } const refs[] = {
            {"stale", stale},
            {"another kind", otherKind},
            {"made up", 0x1234567},
            {"page 4", Drop(4, 4u << 16 | 0)},
            {"index 12", Drop(4, 3u << 16 | 12)},
        };
        for (const Ref& r : refs) {
            std::string call = fn.call;
            call.replace(call.find("%s"), 2, std::to_string(r.token));
            EXPECT_EQ(Results(call), fn.refused) << call << " " << r.what;
        }
        // The last entry of the table is in bounds.
        std::string call = fn.call;
        call.replace(call.find("%s"), 2, std::to_string(Drop(4, 3u << 16 | 11)));
        if (fn.call.find("dropbackitem") != std::string::npos) EXPECT_EQ(Results(call), "3: true 2 1905") << call;
    }
    GetScriptRefs().Revoke(otherKind);
    EXPECT_EQ(Store().GetInt(kSkill), 0);
    EXPECT_EQ(Store().GetListCount(kDiscardNames), 0);
}

TEST_F(AutoPlayWindows, NativesAndTheReturnSlotAgreeOnTheBackItems) {
    ProgressionLink* link = GetProgressionLink();
    ASSERT_NE(link, nullptr);
    // Every id the natives allow is taken by the return slot from a quick command.
    for (int id : {3694, 15165, 20094, 20569, 20570, 20578, 20579, 74160, 1905, 1904, 6097, 1}) {
        QuickCommand(0, 0, 2, uint32_t(id));
        const std::string r = Results("game.dropbackitem(" + std::to_string(Control(supply_, 10070)->handle) + ", 25, " +
                                      std::to_string(Drop(4, 0)) + ")");
        EXPECT_EQ(r.rfind("3: true", 0) == 0, IsReturnItem(id)) << id;
        if (link->IsBackItemAllowed(id)) EXPECT_EQ(r, "3: true 2 " + std::to_string(id));
    }
}

}  // namespace
