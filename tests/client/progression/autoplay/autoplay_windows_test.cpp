// The auto-play windows' Lua functions over the real records: fixture windows with the windows'
// control ids, an own character with a bag, monsters, players and gathering points in a sprite
// manager of the test, item and magic records, and the store the robot scripts read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/strings/string_tables.h"
#include "client/social/friends/friend_list.h"
#include "client/world/chars/char_data.h"
#include "client/world/map/stage.h"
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

// Masks that tell ItemRecords which attributes to write for an item. They equal the "drag" and
// "bound" flag values declared in the same records, 0x40000000 and 0x100000.
constexpr uint32_t kDroppable = 1u << 30, kBound = 1u << 20;

// Store variable ids of the globals.
constexpr int kTarget = 11, kSurround = 12, kOrgX = 13, kOrgY = 14, kBackItem = 15, kInvoke = 16, kCloning = 17,
              kSkill = 18, kHistory = 19, kDiscardNames = 21, kDiscardHandling = 22, kBuyIds = 23, kBuyNums = 24,
              kBackTown = 25, kMallPairs = 26, kGatherX = 27, kGatherY = 28, kGroupNames = 29, kGatherNames = 30;

// The same numbers as the store constants above, this time as Lua globals. Both sides must change
// together, since the tests look in the store under the C++ constant for what a function wrote.
// Ids 18, 29 and 30 have no global here because the tests pass them as arguments.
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

// The names the lists show and the handling list stores. SetUp turns each pair into a sheet entry,
// for example id 5000 into text 1140005000, so a test that expects a name depends on this table
// and not only on the item record.
const std::pair<int, const char*> kItemNames[] = {{1905, "Scroll"}, {1904, "Paper"}, {20094, "Bound Scroll"},
                                                  {6097, "Fixed Scroll"}, {3374, "Pet Food"}, {5000, "Herb"},
                                                  {5001, "Bound Herb"}};

// Shared ground of the window tests: it loads strings, item and magic records and the windows,
// puts an own character into a sprite manager it owns, and empties the store. A test then issues
// drops or fills the bag, calls a "game" function through Results or Run, and compares the list
// rows, the icons and the store.
class AutoPlayWindowRows : public ::testing::Test {
protected:
    // The order matters: the sheet has to be loaded before the item table, which reads the names
    // while loading, and the windows must be open before a test looks up a control.
    void SetUp() override {
        // The item names are sheet texts (column 2 of 1140000000 + id), read when the items load.
        ASSERT_TRUE(f_.LoadStrings({}));
        std::string sheet = "<root>\n";
        for (const auto& [id, name] : kItemNames)
            sheet += "<sheetstring id=\"" + std::to_string(1140000000 + id) + "\" text2=\"" + name + "\"/>\n";
        f_.WriteFile("fixture_sheet.xml", sheet + "</root>\n");
        ASSERT_TRUE(LoadSheetFile("fixture_sheet.xml", 2));
        ASSERT_TRUE(f_.LoadTable(kItemTable, LoadItemTable, ItemRecords()));
        // Four magics that differ in one property each: 301 is plain, 302 carries the invoke flag,
        // 303 has rule 29, and 304 has a status mask with only bit 39 set (549755813888 is 2 to
        // the power 39). The slot tests rely on exactly these differences.
        ASSERT_TRUE(f_.LoadTable(kMagicTable, LoadMagicTable,
                                 R"(<flag __name__="invoke" __value__="0x80"/><magic id="301" icon="11"/><magic id="302" icon="12" invoke="1"/>)"
                                 R"(<magic id="303" icon="13" rule="29"/><magic id="304" icon="14" magic_status="549755813888"/>)"));
        ASSERT_TRUE(f_.LoadWindows(kWindows));
        // The first four windows are opened under a name, since most of their functions are called
        // without a handle. The group and assist windows have no name; their functions get the
        // handle of a window or control as an argument.
        fight_ = f_.Open(700, "WND_AUTOFIGHT");
        supply_ = f_.Open(701, "WND_AUTOSUPPLY");
        pack_ = f_.Open(702, "WND_AUTOSUPPLYMINIPACK");
        mall_ = f_.Open(703, "WND_AUTOMALL");
        group_ = f_.Open(704);
        assist_ = f_.Open(705);
        ASSERT_TRUE(fight_ && supply_ && pack_ && mall_ && group_ && assist_);
        ASSERT_TRUE(f_.Run(kGlobals));
        // The stage is pointed at the test's own manager, so only the sprites a test creates can
        // turn up in a list.
        f_.stage().spriteManager_ = &sprites_;
        // Sprite coordinates are fixed point with 16 fraction bits, hence the shifts: the own
        // character stands at pixel 100,70.
        own_ = dynamic_cast<CPlayerObject*>(sprites_.CreateBareObject(class_code::kOwnPlayer, 0, 100 << 16, 70 << 16, 0, 0));
        ASSERT_NE(own_, nullptr);
        std::strcpy(own_->name, "Aster");
        // Characters a test creates get pair 2 unless told otherwise. One with the same pair as
        // the own character, 1, is not counted as an enemy by the monster list.
        own_->pairA = 1;
        // The functions that need an own character depend on this handle; tests set it to 0 to
        // play the case without one.
        sprites_.mainPlayer = own_->handle;
        f_.stage().ownCharacter = own_;
        f_.stage().ownItems.Reset(743);
        // The store is a single instance shared by the whole process, so values from an earlier
        // test have to be dropped before this one starts.
        Store().Clear();
    }
    // The stage holds plain pointers into sprites_, and sprites_ is destroyed before f_. Both
    // pointers are taken back here so that the fixture does not close down with a stage pointing
    // at destroyed objects.
    void TearDown() override {
        f_.stage().ownCharacter = nullptr;
        f_.stage().spriteManager_ = nullptr;
        Store().Clear();
    }

    static std::string ItemRecords() {
        // The "flag" bits by name: drag (bit 30) and bound (bit 20).
        auto item = [](int id, uint32_t flag, const char*) {
            // The icon number is the id modulo 1000 plus 1, so it is never 0: 1905 gets 906 and
            // 5000 gets 1. An attribute is written only when its bit is set in flag.
            return "<item id=\"" + std::to_string(id) + "\" icon=\"" + std::to_string(id % 1000 + 1) + "\"" + (flag & kDroppable ? " drag=\"1\"" : "") + (flag & kBound ? " bound=\"1\"" : "") + "/>";
        };
        // The flag elements come first and give the attribute names "drag" and "bound" their bits.
        // Item 6097 is the only one without the drag bit; 20094 and 5001 are the bound ones.
        return R"(<flag __name__="drag" __value__="0x40000000"/><flag __name__="bound" __value__="0x100000"/>)" + item(1905, kDroppable, "Scroll") + item(1904, kDroppable, "Paper") + item(20094, kDroppable | kBound, "Bound Scroll") +
               item(6097, 0, "Fixed Scroll") + item(3374, kDroppable, "Pet Food") + item(5000, kDroppable, "Herb") +
               item(5001, kDroppable | kBound, "Bound Herb");
    }
    static CRobotData& Store() { return *CRobotData::Instance(); }

    // A drop record as a script would receive it (live until the end of the tick).
    uint32_t Drop(uint32_t type, uint32_t value) {
        // The record is held by a unique_ptr so that its address stays the same when the vector
        // grows; the reference issued below points at the record itself.
        records_.push_back(std::make_unique<DragRecord>());
        records_.back()->type = type;
        records_.back()->value = value;
        // Transient means the token ends with the script tick. A test that wants a stale reference
        // issues one and then calls EndScriptTick.
        return GetScriptRefs().Issue(records_.back().get(), ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    }
    void QuickCommand(int page, int index, int kind, uint32_t value) {
        // Kind 1 is a magic and kind 2 an item, with the id as value. Page and index are not
        // checked here, so callers have to stay within 4 pages of 12 entries. A drop addresses the
        // entry as page << 16 | index.
        f_.stage().Character().QuickCommands()[size_t(page)][size_t(index)] = {uint8_t(kind), value, 0};
    }
    // A failed assertion leaves only this helper, not the test that called it; the slot number in
    // the message shows which call failed.
    void Bag(int slot, int id) { ASSERT_TRUE(f_.stage().ownItems.SetItemId(slot, id)) << slot; }

    CWndBase* Control(CWndBase* window, int id) { return f_.ui().Wnd().FindChild(window->handle, id); }
    // Gives null when the control is absent or is no list, so a wrong id shows up as a null
    // pointer in the calling test.
    CWndList* List(CWndBase* window, int id) { return dynamic_cast<CWndList*>(Control(window, id)); }
    // Whether the control shows an icon (the fixture has no icon definitions, so which one is
    // shown is not visible; the store says which id was taken).
    static bool Icon(const CWndBase* w) { return w && w->mainIcon; }
    // Joins the rows with "|" from top to bottom, which lets one comparison check count, order and
    // text. An empty list gives an empty string.
    static std::string Rows(const CWndList* list) {
        std::string out;
        for (int r = 0; r < list->GetItemCount(); ++r) out += (r ? "|" : "") + std::string(list->GetItemText(r));
        return out;
    }
    // Turns a missing first row into an empty string, because building a std::string from a null
    // pointer is not allowed.
    static std::string RowText0(const CWndList* list) { return list->GetItemText(0) ? list->GetItemText(0) : ""; }
    // Sets the check mark of the rows directly, without a click or an event. Earlier marks stay,
    // and the rows have to exist. It is separate from SetSel, which the single-selection tests
    // use.
    static void Select(CWndList* list, std::initializer_list<int> rows) {
        for (int r : rows) list->GetItem(r)->checked = 1;
    }
    // Copies a string list out of the store in its stored order, so a later call cannot change
    // what the test compares.
    std::vector<std::string> Strings(int variable) {
        std::vector<std::string> out;
        for (int i = 0; i < Store().GetListCount(variable); ++i) out.push_back(Store().GetStringListItem(variable, i));
        return out;
    }
    // The integer counterpart of Strings; a variable with no entries gives an empty vector.
    std::vector<int> Ints(int variable) {
        std::vector<int> out;
        for (int i = 0; i < Store().GetListCount(variable); ++i) out.push_back(Store().GetIntListItem(variable, i));
        return out;
    }
    // A character of the class at a pixel position with a name.
    CCharObject* Character(ClassCode code, int x, int y, const char* name, int pair = 2) {
        // Takes whole pixels and shifts them into the fixed-point form of the sprites. The helper
        // returns a value, so it cannot use a fatal assertion: it records the failure and returns
        // null, and callers that use the result go through that pointer.
        auto* c = dynamic_cast<CCharObject*>(sprites_.CreateBareObject(code, 0, x << 16, y << 16, 0, 0));
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        // The copy is limited to one byte less than the field, leaving the last byte for the
        // terminator.
        std::strncpy(c->name, name, sizeof c->name - 1);
        c->pairA = uint16_t(pair);
        return c;
    }
    // The results of a call as text: "n:" and each value.
    std::string Results(const std::string& call) {
        // The count comes from select('#', ...), so trailing nils are counted as well. A call that
        // returns true, 2 and 1905 becomes "3: true 2 1905", and one without results becomes "0:",
        // which keeps "nothing returned" apart from "nil returned".
        return f_.Text("(function(...) local t = {select('#', ...) .. ':'} for i = 1, select('#', ...) do "
                       "t[#t + 1] = tostring((select(i, ...))) end return table.concat(t, ' ') end)(" + call + ")");
    }

    // Declared first and therefore destroyed last: the sprites and the drop records below go
    // before the Lua state and stage that were using them.
    FeatureFixture f_;
    CSpriteManager sprites_;
    // Created by sprites_ and only pointed to here; the test does not delete it.
    CPlayerObject* own_ = nullptr;
    CWndBase *fight_ = nullptr, *supply_ = nullptr, *pack_ = nullptr, *mall_ = nullptr, *group_ = nullptr,
             *assist_ = nullptr;
    // Keeps the drop records alive until the test object goes, longer than their tokens are valid.
    std::vector<std::unique_ptr<DragRecord>> records_;
};

// ---- auto-fight ----

TEST_F(AutoPlayWindowRows, SkillSlotsTakeMagicsFromTheSkillListAndTheQuickCommandsOnly) {
    CWndBase* slot = Control(fight_, 966);
    QuickCommand(1, 2, 1, 303);   // a magic
    QuickCommand(1, 3, 2, 5000);  // an item
    Bag(20, 5000);
    // A drop of type 1 names a bag slot, type 3 a magic id, and type 4 a quick-command entry, so 1
    // << 16 | 2 is page 1, index 2. The icon column is only compared with zero.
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
        // Variable and slot are emptied before each drop. Otherwise a refused drop could pass or
        // fail on what the accepted one before it had left.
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
    // Emptying the variable alone does not touch the slot; the load call after it brings the slot
    // back in line with the store.
    Store().SetInt(kSkill, 0);
    ASSERT_TRUE(f_.Run("game.autofightloadskill(966, 18)"));
    EXPECT_FALSE(Icon(slot));
}

// Of the eight characters, three names remain. Left out are those with a coordinate of 0, the one
// with the own character's pair, the one in special pose 7, and the second "Slime".
TEST_F(AutoPlayWindowRows, MonstersAroundAreListedOncePerNameInOrderOfFirstSight) {
    Character(class_code::kNpc, 120, 80, "Slime");
    Character(class_code::kNpc, 0, 80, "Ghost");        // x = 0: not listed
    Character(class_code::kNpc, 130, 0, "Shade");       // y = 0
    Character(class_code::kNpc, 140, 90, "Wolf");
    Character(class_code::kNpc, 150, 90, "Slime");      // a second of one name
    Character(class_code::kNpc, 160, 90, "Rabbit", 1);  // not an enemy
    Character(class_code::kNpc, 170, 90, "Corpse")->specialPose = 7;
    Character(class_code::kOtherPlayer, 180, 90, "Rival");  // a hostile player is a character too
    // Reloading must replace the stored list; if it appended, this entry would still come first.
    Store().AddStringListItem(kSurround, "stale");
    EXPECT_EQ(Results("game.autofightreloadmonster()"), "1: true");
    EXPECT_EQ(Rows(List(fight_, 978)), "Slime|Wolf|Rival");
    EXPECT_EQ(Strings(kSurround), (std::vector<std::string>{"Slime", "Wolf", "Rival"}));

    // Selected rows join the targets once and are unselected.
    CWndList* around = List(fight_, 978);
    // Rows 0 and 2 are "Slime" and "Rival". The second round marks "Slime" again and must leave
    // the targets as they are, although the function still returns true.
    Select(around, {0, 2});
    EXPECT_EQ(Results("game.autofightaddsurroundtotarget()"), "1: true");
    Select(around, {0});
    EXPECT_EQ(Results("game.autofightaddsurroundtotarget()"), "1: true");
    EXPECT_EQ(Strings(kTarget), (std::vector<std::string>{"Slime", "Rival"}));
    // The marks have to be gone after adding, or the next add would take the same rows again.
    for (int r = 0; r < around->GetItemCount(); ++r) EXPECT_FALSE(around->GetItem(r)->checked) << r;
    // The add functions write only the store; the target list shows the new names after this load.
    ASSERT_TRUE(f_.Run("game.autofightloadtarget()"));
    EXPECT_EQ(Rows(List(fight_, 977)), "Slime|Rival");

    // Without an own character the list is emptied and there is no result.
    sprites_.mainPlayer = 0;
    // The missing character is told by the number of results, none instead of one. The rows from
    // the earlier reload must not stay on view.
    EXPECT_EQ(Results("game.autofightreloadmonster()"), "0:");
    EXPECT_EQ(List(fight_, 978)->GetItemCount(), 0);
}

TEST_F(AutoPlayWindowRows, TargetsAreRemovedByTheirSelectedRowsAndCustomNamesAreTrimmedAndCut) {
    // The duplicate "Slime" is written straight into the store, since the add functions would
    // refuse it.
    for (const char* name : {"Slime", "Wolf", "Slime"}) Store().AddStringListItem(kTarget, name);
    ASSERT_TRUE(f_.Run("game.autofightloadtarget()"));
    CWndList* targets = List(fight_, 977);
    // Removal goes by the text of the row, not its position: row 0 takes out the first "Slime",
    // row 1 takes out "Wolf", and the second "Slime" stays.
    Select(targets, {0, 1});
    EXPECT_EQ(Results("game.autofightdeltarget()"), "1: true");
    EXPECT_EQ(Strings(kTarget), (std::vector<std::string>{"Slime"})) << "the first equal entry of each row";
    EXPECT_EQ(targets->GetItemCount(), 3) << "the rows stay until the next load";

    CWndBase* edit = Control(fight_, 985);
    // Longer than the 32 bytes a custom name may have, so 8 of the 40 characters have to go.
    const std::string long_name(40, 'x');
    struct Case {
        std::string typed, result, kept, added;
    } const cases[] = {
        {"   ", "0:", "   ", ""},                       // blanks only: nothing, the box kept
        {"  Slime ", "0:", "  Slime ", ""},              // already a target
        {"  Orc King ", "1: true", "", "Orc King"},
        {long_name, "1: true", "", std::string(32, 'x')},  // cut to 32 bytes
        // A double-byte character across byte 32 is left out whole.
        {std::string(31, 'y') + "\xA4\x40", "1: true", "", std::string(31, 'y')},
    };
    // The cases share one store and run in order: "Slime" is refused because the removal above
    // left one in the targets.
    for (const auto& c : cases) {
        static_cast<CWndStatic*>(edit)->SetText(c.typed.c_str());
        EXPECT_EQ(Results("game.autofightaddcustom()"), c.result) << c.typed;
        // An accepted name empties the edit box, while a refused one leaves the text exactly as
        // typed, blanks included, for the player to correct.
        EXPECT_EQ(std::string(static_cast<CWndStatic*>(edit)->GetText()), c.kept) << c.typed;
        if (!c.added.empty()) EXPECT_EQ(Strings(kTarget).back(), c.added);
    }
    // One "Slime" left from before plus the three accepted names; the two refused inputs add
    // nothing.
    EXPECT_EQ(Store().GetListCount(kTarget), 4);
}

TEST_F(AutoPlayWindowRows, TheFightingOriginIsTheTruncatedPositionWithAHistoryLine) {
    // The texts have to be loaded before the call, because the history line is formatted from them
    // when the origin is set.
    ASSERT_TRUE(f_.LoadStrings({{1984, "Origin %s (%d,%d)"}, {1986, "Gathering %d at %s"}}));
    f_.stage().displayName.text = "Meadow";
    // Just below pixel 101 and, for y, halfway to 71: rounding would give 101 or 71, while
    // dropping the 16 fraction bits gives 100 and 70.
    own_->x = (100 << 16) + 0xFFFF;  // 100.99 pixels
    own_->y = (70 << 16) + 0x8000;
    EXPECT_EQ(Results("game.autofightsetorgpos()"), "1: true");
    EXPECT_EQ(Store().GetInt(kOrgX), 100);
    EXPECT_EQ(Store().GetInt(kOrgY), 70);
    ASSERT_EQ(Store().GetListCount(kHistory), 1);
    const std::string line = Store().GetStringListItem(kHistory, 0);
    // Whatever stands before the first ">" is cut off, so the test does not depend on that prefix.
    // The line shows 3,2 where the store has 100,70, which fits cells of 32 pixels: 100 / 32 is 3
    // and 70 / 32 is 2.
    EXPECT_EQ(line.substr(line.find('>') + 1), "Origin Meadow (3,2)");

    // The gathering origin: text 1986, whose conversions do not fit its arguments, shows "??".
    own_->x = 65 << 16;
    EXPECT_EQ(Results("game.autoproducesetgatherorgpos()"), "1: true");
    EXPECT_EQ(Store().GetInt(kGatherX), 65);
    EXPECT_EQ(Store().GetInt(kGatherY), 70);
    ASSERT_EQ(Store().GetListCount(kHistory), 2);
    const std::string gather = Store().GetStringListItem(kHistory, 1);
    EXPECT_NE(gather.find("??"), std::string::npos) << gather;

    // Text 1984 whose first conversion does not fit the map's name.
    ASSERT_TRUE(f_.LoadStrings({{1984, "Origin %d (%d,%d)"}}));
    EXPECT_EQ(Results("game.autofightsetorgpos()"), "1: true");
    ASSERT_EQ(Store().GetListCount(kHistory), 3);
    const std::string bad = Store().GetStringListItem(kHistory, 2);
    EXPECT_NE(bad.find("??"), std::string::npos) << bad;
    EXPECT_EQ(bad.find("Meadow"), std::string::npos) << bad;

    sprites_.mainPlayer = 0;
    // Without an own character there is no position to keep, so the call returns nothing and the
    // history stays at three lines.
    EXPECT_EQ(Results("game.autofightsetorgpos()"), "0:");
    EXPECT_EQ(Store().GetListCount(kHistory), 3);
}

// The three results are whether the drop was taken, the kind (1 magic, 2 item) and the id. A drop
// can be refused in two ways: with its kind and id when it was read but is no return item, as for
// 1904, or with "0 0" when it was turned down earlier.
TEST_F(AutoPlayWindowRows, TheReturnSlotsTakeReturnItemsOnly) {
    Bag(20, 1905);
    Bag(21, 1904);
    Bag(22, 20094);  // a return item bound to the character
    Bag(23, 6097);   // a return item that cannot be dragged
    // The entry holds only an id. Item 20094 is also in bag slot 22 as a bound item, and the
    // auto-fight slot refuses it on this way too, while the generic slot takes it.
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
        // The value 7 is no result of any case, so a refused drop can be told from one that wrote
        // 0.
        Store().SetInt(kBackItem, 7);
        Store().SetInt(kBackTown, 7);
        EXPECT_EQ(Results("game.autofightdropbackitem(" + std::to_string(Drop(c.type, c.value)) + ")"), c.fight) << c.what;
        // The prefix "3: true 2 " is 10 characters long, so substr(10) is the item id. When the
        // drop was refused the variable must still hold 7.
        EXPECT_EQ(Store().GetInt(kBackItem), c.fight.rfind("3: true", 0) == 0 ? std::stoi(c.fight.substr(10)) : 7) << c.what;
        // The generic function is told which slot and which variable to use. It gets a newly
        // issued drop, so its result does not depend on the reference used by the call before.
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
    // The variable is set behind the slot's back to an id that a drop would refuse. Loading checks
    // it again and leaves the slot empty, even though 1905 was showing.
    Store().SetInt(kBackItem, 1904);
    ASSERT_TRUE(f_.Run("game.autofightloadbackitem()"));
    EXPECT_FALSE(Icon(fightSlot));
    // This function takes no arguments: it reads variable 25 through the Lua global and shows the
    // item in control 10070, the slot the generic calls were using.
    Store().SetInt(kBackTown, 1905);
    ASSERT_TRUE(f_.Run("game.autosupplyloadbackitem()"));
    EXPECT_TRUE(Icon(otherSlot));
    ASSERT_TRUE(f_.Run("game.clearbackitem(" + std::to_string(otherSlot->handle) + ", 25)"));
    EXPECT_EQ(Store().GetInt(kBackTown), 0);
    EXPECT_FALSE(Icon(otherSlot));
}

// The invoke slot goes by the invoke flag, which only 302 has. The cloning slot takes rule 29
// (303) or status bit 39 (304); either one is enough. Magic 301 has none of these and is refused
// by both.
TEST_F(AutoPlayWindowRows, TheInvokeAndCloningSlotsTakeTheirMagicsOnly) {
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
        // Both variables are reset and compared each time, so a drop that wrote into the other
        // slot's variable would show.
        Store().SetInt(kInvoke, 0);
        Store().SetInt(kCloning, 0);
        ASSERT_TRUE(f_.Run("game." + std::string(c.drop) + "(" + std::to_string(Drop(3, uint32_t(c.magic))) + ")"));
        EXPECT_EQ(Store().GetInt(kInvoke), c.invoke) << c.drop << " " << c.magic;
        EXPECT_EQ(Store().GetInt(kCloning), c.cloning) << c.drop << " " << c.magic;
    }
    // The last case of the loop left magic 304 in the cloning slot. The invoke slot needs a new
    // drop first, since its own accepted case came earlier.
    EXPECT_TRUE(Icon(Control(fight_, 10116)));
    ASSERT_TRUE(f_.Run("game.autofightdropinvoke(" + std::to_string(Drop(3, 302)) + ")"));
    EXPECT_TRUE(Icon(Control(fight_, 10046)));
    ASSERT_TRUE(f_.Run("game.autofightclearinvoke() game.autofightclearmakecloning()"));
    EXPECT_EQ(Store().GetInt(kInvoke), 0);
    EXPECT_EQ(Store().GetInt(kCloning), 0);
    EXPECT_FALSE(Icon(Control(fight_, 10046)));
    EXPECT_FALSE(Icon(Control(fight_, 10116)));
    Store().SetInt(kInvoke, 302);
    // A stored id can outlast its record; loading then has nothing to show and must leave the slot
    // empty.
    Store().SetInt(kCloning, 999);  // no record
    ASSERT_TRUE(f_.Run("game.autofightloadinvoke() game.autofightloadmakecloning()"));
    EXPECT_TRUE(Icon(Control(fight_, 10046)));
    EXPECT_FALSE(Icon(Control(fight_, 10116)));
}

// Every drop function refuses a reference that is stale, of another kind or made up, and a
// quick-command entry outside the table's 4 pages of 12.
TEST_F(AutoPlayWindowRows, EveryDropFunctionRefusesABadReference) {
    // Slot 20 holds a good return item, so the refusals for a drop of slot 20 are due to the
    // reference and not to what it names.
    Bag(20, 1905);
    Bag(21, 3374);
    // Page 3, index 11 is the last entry of the quick-command table, the neighbour of both
    // positions tried out of bounds.
    QuickCommand(3, 11, 2, 1905);
    const std::string slot = std::to_string(Control(supply_, 10070)->handle);
    // The refused results differ by function: those that report kind and id give false and two
    // zeros, the others return nothing at all.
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
    // The record behind this token is a valid drop of slot 20; only the kind it was issued under
    // is wrong. The owned life keeps the token valid across the EndScriptTick calls in the loop.
    const uint32_t otherKind = GetScriptRefs().Issue(&other, ScriptRefKind::Text, ScriptRefLife::Owned);
    for (const Function& fn : functions) {
        const uint32_t stale = Drop(1, 20);
        // Ends the drop just issued. The two out-of-range drops below are issued after it, so they
        // are live and can only be refused for their page or index.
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
            // Puts the token in place of "%s" by plain text replacement; each entry of functions
            // has to contain that mark once, or find gives no valid position.
            call.replace(call.find("%s"), 2, std::to_string(r.token));
            EXPECT_EQ(Results(call), fn.refused) << call << " " << r.what;
        }
        // The last entry of the table is in bounds.
        std::string call = fn.call;
        call.replace(call.find("%s"), 2, std::to_string(Drop(4, 3u << 16 | 11)));
        // Matches both return-slot functions, as "autofightdropbackitem" contains the same text.
        // For the others the entry is not tried, because an item is not something each of them
        // takes.
        if (fn.call.find("dropbackitem") != std::string::npos) EXPECT_EQ(Results(call), "3: true 2 1905") << call;
    }
    // The token points at a local variable, so it is taken back before that variable goes out of
    // scope.
    GetScriptRefs().Revoke(otherKind);
    // None of the refused drops may have written anything before noticing the bad reference.
    EXPECT_EQ(Store().GetInt(kSkill), 0);
    EXPECT_EQ(Store().GetListCount(kDiscardNames), 0);
}

TEST_F(AutoPlayWindowRows, NativesAndTheReturnSlotAgreeOnTheBackItems) {
    ProgressionLink* link = GetProgressionLink();
    ASSERT_NE(link, nullptr);
    // Every id the natives allow is taken by the return slot from a quick command.
    for (int id : {3694, 15165, 20094, 20569, 20570, 20578, 20579, 74160, 1905, 1904, 6097, 1}) {
        // The same entry is overwritten for each id, and the drop with value 0 names page 0, index
        // 0. Most of these ids have neither an item record nor a bag slot here, so the quick
        // command is decided by the id alone.
        QuickCommand(0, 0, 2, uint32_t(id));
        const std::string r = Results("game.dropbackitem(" + std::to_string(Control(supply_, 10070)->handle) + ", 25, " +
                                      std::to_string(Drop(4, 0)) + ")");
        // Checks both directions: return items have to be taken, and other ids such as 1904 and 1
        // have to be refused.
        EXPECT_EQ(r.rfind("3: true", 0) == 0, IsReturnItem(id)) << id;
        if (link->IsBackItemAllowed(id)) EXPECT_EQ(r, "3: true 2 " + std::to_string(id));
    }
}

// ---- auto-supply and auto-mall ----

TEST_F(AutoPlayWindowRows, TheHandlingListShowsTheNewestNameFirstAndRowsAddressEntriesFromTheEnd) {
    // The codes are not plain offsets from 2003: further down, code 2 is shown with text 2006,
    // "Sell".
    ASSERT_TRUE(f_.LoadStrings({{2003, "Discard"}, {2004, "Keep"}, {2005, "Store"}, {2006, "Sell"}}));
    auto* edit = static_cast<CWndStatic*>(Control(supply_, 10091));
    // Each accepted name goes to the end of the store's list and clears the box. " B " is stored
    // trimmed, as the check after the loop shows.
    for (const char* name : {"A", " B ", "C", "D"}) {
        edit->SetText(name);
        EXPECT_EQ(Results("game.autosupplyaddcustom()"), "1: true") << name;
        EXPECT_STREQ(edit->GetText(), "");
    }
    edit->SetText("C");
    EXPECT_EQ(Results("game.autosupplyaddcustom()"), "0:") << "already listed";
    EXPECT_STREQ(edit->GetText(), "C") << "the box is kept";
    EXPECT_EQ(Strings(kDiscardNames), (std::vector<std::string>{"A", "B", "C", "D"}));
    // Names and handling codes are two parallel lists, so each added name needs a code at the same
    // index; a new one starts with 0.
    EXPECT_EQ(Ints(kDiscardHandling), (std::vector<int>{0, 0, 0, 0}));

    // Code 7 has no text, so the reload must still show the row for B, with nothing after the
    // padding.
    Store().SetIntListItem(kDiscardHandling, 1, 7);  // B: a value without text
    Store().SetIntListItem(kDiscardHandling, 2, 2);
    ASSERT_TRUE(f_.Run("game.autosupplyreloadtodiscard()"));
    CWndList* list = List(supply_, 10081);
    // With the one-letter names used here, the handling text starts after 34 characters: the name
    // and 33 blanks.
    const std::string pad33(33, ' ');
    EXPECT_EQ(Rows(list), "D" + pad33 + "Discard|C" + pad33 + "Sell|B" + pad33 + "|A" + pad33 + "Discard");

    // Rows 0 and 2 stand for D and B: handling 3, then removal.
    Select(list, {0, 2});
    EXPECT_EQ(Results("game.autosupplyhandleitem(3)"), "1: true");
    EXPECT_EQ(Ints(kDiscardHandling), (std::vector<int>{0, 3, 2, 3}));
    EXPECT_EQ(Results("game.autosupplyhandleitem(4)"), "1: true") << "a code of 4 or more changes nothing";
    EXPECT_EQ(Ints(kDiscardHandling), (std::vector<int>{0, 3, 2, 3}));
    // Code 9 is HANDLETYPE_REMOVE from the globals. Rows 0 and 2 are still marked, as no reload
    // came between, so D and B go. Name and code have to go together, leaving A with 0 and C with
    // 2.
    EXPECT_EQ(Results("game.autosupplyhandleitem(9)"), "1: true");
    EXPECT_EQ(Strings(kDiscardNames), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Ints(kDiscardHandling), (std::vector<int>{0, 2}));
    // The first row after a reload is the newest name.
    ASSERT_TRUE(f_.Run("game.autosupplyreloadtodiscard()"));
    Select(list, {0});
    EXPECT_EQ(Results("game.autosupplyhandleitem(9)"), "1: true");
    EXPECT_EQ(Strings(kDiscardNames), (std::vector<std::string>{"A"}));
    ASSERT_TRUE(f_.Run("game.autosupplyreloadtodiscard()"));
    // The reload built new rows without marks. The call still returns true, so the result alone
    // does not tell whether anything was removed.
    EXPECT_EQ(Results("game.autosupplyhandleitem(9)"), "1: true") << "nothing selected";
    EXPECT_EQ(Strings(kDiscardNames), (std::vector<std::string>{"A"}));
}

TEST_F(AutoPlayWindowRows, BagItemsJoinTheHandlingListByNameOnce) {
    // Listed are the items of slots 20 to 169 in slot order. The items in slots 5 and 170 are
    // placed just to show that the function does not go beyond the bag.
    Bag(20, 5000);
    Bag(75, 3374);
    Bag(169, 1905);
    Bag(170, 1904);  // past the bag
    Bag(5, 1905);    // before it
    EXPECT_EQ(Results("game.autoloadpackitemtolist()"), "1: true");
    CWndList* pack = List(pack_, 10083);
    EXPECT_EQ(Rows(pack), "Herb|Pet Food|Scroll");
    // Adding again must not create a second "Herb" or "Scroll"; names are the key, and an item
    // already in the list keeps its entry.
    Select(pack, {0, 2});
    EXPECT_EQ(Results("game.addpackitemtohandlelist()"), "1: true");
    EXPECT_EQ(Results("game.addpackitemtohandlelist()"), "1: true");
    EXPECT_EQ(Strings(kDiscardNames), (std::vector<std::string>{"Herb", "Scroll"}));
    EXPECT_EQ(Ints(kDiscardHandling), (std::vector<int>{0, 0}));

    // The drop names bag slot 75, and it is the name of the item there, "Pet Food", that is
    // stored. A name already present returns true without a second entry, while a drop with no
    // usable bag item returns nothing.
    EXPECT_EQ(Results("game.droppackitemtohandlelist(" + std::to_string(Drop(1, 75)) + ")"), "1: true");
    EXPECT_EQ(Results("game.droppackitemtohandlelist(" + std::to_string(Drop(1, 20)) + ")"), "1: true") << "present";
    EXPECT_EQ(Results("game.droppackitemtohandlelist(" + std::to_string(Drop(1, 21)) + ")"), "0:") << "empty slot";
    QuickCommand(0, 0, 2, 5001);
    EXPECT_EQ(Results("game.droppackitemtohandlelist(" + std::to_string(Drop(4, 0)) + ")"), "0:") << "a quick command";
    EXPECT_EQ(Strings(kDiscardNames), (std::vector<std::string>{"Herb", "Scroll", "Pet Food"}));
}

TEST_F(AutoPlayWindowRows, TheBuyListShowsNamesAndAmountsAndTakesNewAmounts) {
    // Ids and amounts are parallel lists, joined by index: 5000 goes with 3 and 1905 with 10.
    for (int id : {5000, 1905}) Store().AddIntListItem(kBuyIds, id);
    for (int n : {3, 10}) Store().AddIntListItem(kBuyNums, n);
    ASSERT_TRUE(f_.Run("game.autosupplyreloadtobuy()"));
    CWndList* list = List(supply_, 10076);
    // The amount starts after 26 characters: "Herb" has 4 and gets 22 blanks, "Scroll" has 6 and
    // gets 20.
    EXPECT_EQ(Rows(list), "Herb" + std::string(22, ' ') + "3|Scroll" + std::string(20, ' ') + "10");
    // Unlike the handling list, this one is shown in stored order, so row 1 is entry 1 and its
    // amount of 10 becomes 25.
    Select(list, {1});
    ASSERT_TRUE(f_.Run("game.autosupplychangeitemnum(25)"));
    EXPECT_EQ(Ints(kBuyNums), (std::vector<int>{3, 25}));

    // The shop list's order amounts: the second value of the selected rows' pairs.
    Store().AddInt2ListItem(kMallPairs, 801, 1);
    Store().AddInt2ListItem(kMallPairs, 802, 2);
    CWndList* shop = List(mall_, 10102);
    // The rows are put in by hand because only their position counts: row 0 stands for pair 0,
    // whatever its text.
    for (const char* row : {"first", "second"}) shop->AddItem(kListItemText, row, 0);
    Select(shop, {0});
    ASSERT_TRUE(f_.Run("game.automallchangeordernum(6)"));
    EXPECT_EQ(Store().GetInt2ListFirst(kMallPairs, 0), 801);
    // Only the second value of the marked row's pair may change. The id 801 and the pair of the
    // unmarked row stay as they were.
    EXPECT_EQ(Store().GetInt2ListSecond(kMallPairs, 0), 6);
    EXPECT_EQ(Store().GetInt2ListSecond(kMallPairs, 1), 2);
}

TEST_F(AutoPlayWindowRows, AskingForTheMallDataSendsTheOpeningThenTwoGameCommands) {
    // Requests sent while the fixture was set up would spoil the count below.
    f_.ForgetRequests();
    ASSERT_TRUE(f_.Run("game.automallrequestmalldata()"));
    // A fatal check, here and on the decoded lines, because the lines are read by index
    // afterwards.
    ASSERT_EQ(f_.Requests().size(), 3u);
    const std::vector<std::string> lines = f_.DecodedRequests();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"id\": 301"), std::string::npos) << lines[0];
    // Commands 20 and 21 have to follow the opening request in this order, both with value 0.
    for (size_t i : {1u, 2u}) {
        EXPECT_NE(lines[i].find("\"id\": 22"), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find(i == 1 ? "\"command\": 20" : "\"command\": 21"), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("\"value\": 0"), std::string::npos) << lines[i];
    }
}

// ---- assist, group and gathering ----

TEST_F(AutoPlayWindowRows, AssistSlotsTakeMagicsItemsAndPetFood) {
    Bag(20, 3374);
    Bag(21, 5000);
    Bag(22, 5001);  // bound
    QuickCommand(0, 0, 2, 5001);
    QuickCommand(0, 1, 1, 301);
    // The assist functions get the slot's handle, so one control can serve all three of them in
    // turn.
    const std::string slot = std::to_string(Control(assist_, 2460)->handle);
    struct Case {
        const char* function;
        uint32_t type, value;
        std::string result;
    } const cases[] = {
        {"assistdroppetfeeditem", 1, 20, "3: true 2 3374"},  {"assistdroppetfeeditem", 1, 21, "3: false 2 5000"},
        {"assistdroppetfeeditem", 3, 301, "3: false 0 0"},   {"assistdropmagicitem", 1, 21, "3: true 2 5000"},
        {"assistdropmagicitem", 1, 22, "3: false 0 0"},      {"assistdropmagicitem", 3, 301, "3: true 1 301"},
        {"assistdropmagicitem", 4, 0, "3: false 0 0"},       {"assistdropmagicitem", 4, 1, "3: true 1 301"},
        {"autootherdropmagic", 3, 302, "3: true 1 302"},     {"autootherdropmagic", 4, 1, "3: true 1 301"},
        {"autootherdropmagic", 4, 0, "3: false 2 5001"},     {"autootherdropmagic", 1, 21, "3: false 0 0"},
    };
    // Each function has its own rule: the pet-food one takes feed items only, the magic-item one
    // takes magics and unbound items, and autootherdropmagic takes magics only. An item refused
    // with "2" and its id was recognised but is of the wrong sort.
    for (const Case& c : cases) {
        // Empties the slot first, so an icon seen after the drop can only come from this case.
        ASSERT_TRUE(f_.Run("game.assistclearmagicitem(" + slot + ")"));
        EXPECT_FALSE(Icon(Control(assist_, 2460)));
        EXPECT_EQ(Results("game." + std::string(c.function) + "(" + slot + ", " + std::to_string(Drop(c.type, c.value)) + ")"),
                  c.result)
            << c.function << " " << c.type << " " << c.value;
        EXPECT_EQ(Icon(Control(assist_, 2460)), c.result.rfind("3: true", 0) == 0) << c.function << " " << c.value;
    }
    // Sets the slot from a kind and an id, 2 and 5000, with no drop involved. The last case above
    // was refused, so the slot was empty before.
    ASSERT_TRUE(f_.Run("game.assistsetmagicitem(" + slot + ", 2, 5000)"));
    EXPECT_TRUE(Icon(Control(assist_, 2460)));
    // The kind and id go back to the script as results, and keeping them is the script's business;
    // the store must have no variable at all after these calls.
    EXPECT_EQ(Store().VarCount(), 0u) << "the assist slots do not write the store";
}

TEST_F(AutoPlayWindowRows, TheAssistListKeepsKindIdAndFourSwitches) {
    const std::string list = std::to_string(Control(assist_, 2462)->handle);
    // The last argument holds one switch per hex digit, the lowest first: 0x1011 reads back as
    // true, true, false, true. A result of -1 means appended and -2 refused.
    EXPECT_EQ(Results("game.assistlistadditem(" + list + ", 1, 301, 0x1011)"), "1: -1") << "appended";
    EXPECT_EQ(Results("game.assistlistadditem(" + list + ", 2, 5000, 0x0100)"), "1: -1");
    EXPECT_EQ(Results("game.assistlistadditem(" + list + ", 1, 302, 0)"), "1: -2") << "an invoke magic is refused";
    // 12345 stands for a handle that is not the assist list; adding is refused and reading gives a
    // single 0, as for a row past the end.
    EXPECT_EQ(Results("game.assistlistadditem(12345, 1, 301, 0)"), "1: -2");
    EXPECT_EQ(Results("game.assistlistgetitemdata(" + list + ", 0)"), "6: 1 301 true true false true");
    EXPECT_EQ(Results("game.assistlistgetitemdata(" + list + ", 1)"), "6: 2 5000 false false true false");
    EXPECT_EQ(Results("game.assistlistgetitemdata(" + list + ", 2)"), "1: 0");
    EXPECT_EQ(Results("game.assistlistgetitemdata(12345, 0)"), "1: 0");
    auto* assist = dynamic_cast<CWndList*>(Control(assist_, 2462));
    // Removal takes the selected row rather than an index. The entry behind it then moves up with
    // its data, so index 0 gives item 5000 afterwards.
    assist->SetSel(0, true, true);
    ASSERT_TRUE(f_.Run("game.assistlistremoveitem(" + list + ")"));
    EXPECT_EQ(Results("game.assistlistgetitemdata(" + list + ", 0)"), "6: 2 5000 false false true false");
}

TEST_F(AutoPlayWindowRows, TheGroupListTakesFriendsAndNamesUpToAHundred) {
    FriendProfileValues values{};
    FriendProfileDetails details{};
    // The friend list shows names in the order of adding, so "Wren" is row 0.
    f_.social().friends.AddFriend(7, "", "Wren", "", 0, 1, values, details);
    f_.social().friends.AddFriend(8, "", "Iris", "", 0, 1, values, details);
    const std::string window = std::to_string(group_->handle);
    ASSERT_TRUE(f_.Run("game.autootherloadfriendlist(" + window + ")"));
    CWndList* friends = List(group_, 2413);
    CWndList* group = List(group_, 2411);
    EXPECT_EQ(Rows(friends), "Wren|Iris");
    // Loading selects the first row, which is why the next call adds "Wren" with no selection made
    // by the test.
    EXPECT_EQ(friends->GetSelIndex(), 0);
    ASSERT_TRUE(f_.Run("game.autootheraddgrouplist(" + window + ") game.autootheraddgrouplist(" + window + ")"));
    EXPECT_EQ(Rows(group), "Wren") << "once";
    // Adding a friend changes the window's list alone. Only autootheraddgroupname, which is given
    // variable 29, writes to the store.
    EXPECT_EQ(Store().VarCount(), 0u);

    auto* edit = static_cast<CWndStatic*>(Control(group_, 2418));
    edit->SetText("  Oak  ");
    ASSERT_TRUE(f_.Run("game.autootheraddgroupname(" + window + ", 29)"));
    EXPECT_EQ(Rows(group), "Wren|Oak");
    EXPECT_EQ(Strings(kGroupNames), (std::vector<std::string>{"Oak"}));
    // Fills the list directly up to 100 rows, "m2" to "m99" after the two real ones, because going
    // through the friend list would need as many friends.
    for (int i = group->GetItemCount(); i < 100; ++i) group->AddItem(kListItemText, ("m" + std::to_string(i)).c_str(), 0);
    edit->SetText("Late");
    ASSERT_TRUE(f_.Run("game.autootheraddgroupname(" + window + ", 29)"));
    // "Iris" is not in the group yet, so the limit is the only reason left to refuse her.
    friends->SetSel(1, true, true);
    ASSERT_TRUE(f_.Run("game.autootheraddgrouplist(" + window + ")"));
    EXPECT_EQ(group->GetItemCount(), 100) << "a 101st member is refused";
    // The refused "Late" must not reach the store either, or list and store would disagree on the
    // members.
    EXPECT_EQ(Strings(kGroupNames), (std::vector<std::string>{"Oak"}));
    group->SetSel(0, true, true);
    ASSERT_TRUE(f_.Run("game.autootherdelgrouplist(" + window + ")"));
    EXPECT_EQ(group->GetItemCount(), 99);
    EXPECT_EQ(RowText0(group), "Oak");
}

TEST_F(AutoPlayWindowRows, NearbyPlayersStopAtFiftyAndHiddenOnesAreLeftOut) {
    for (int i = 0; i < 60; ++i) {
        // All 60 players have the own character's pair, 1. The monster list would drop them for
        // that, but this list takes them.
        CCharObject* p = Character(class_code::kOtherPlayer, 10 + i, 10, ("P" + std::to_string(i)).c_str(), 1);
        if (i == 1) p->status = 1u << 31;
    }
    Character(class_code::kNpc, 5, 5, "Slime");
    const std::string window = std::to_string(group_->handle);
    CWndList* near = List(group_, 2424);
    // An old row shows both outcomes: it stays when the call does nothing, and it is gone once the
    // list is really reloaded.
    near->AddItem(kListItemText, "old", 0);
    ASSERT_TRUE(f_.Run("game.autootherloadnearplayer(" + window + ")"));
    EXPECT_EQ(Rows(near), "old") << "no map loaded: nothing happens";
    // An empty map object is enough here; the function needs a map to be present but nothing from
    // it for this test.
    f_.stage().stage = std::make_unique<CStage>();
    ASSERT_TRUE(f_.Run("game.autootherloadnearplayer(" + window + ")"));
    ASSERT_EQ(near->GetItemCount(), 50);
    EXPECT_EQ(RowText0(near), "P0");
    EXPECT_EQ(std::string(near->GetItemText(1)), "P2") << "state-flag bit 31 hides P1";
    // P1 is skipped and does not count towards the 50, so from row 1 on each row holds the player
    // one number higher: row 49 is P50.
    EXPECT_EQ(std::string(near->GetItemText(49)), "P50");
    EXPECT_EQ(near->GetSelIndex(), 0);
    near->SetSel(3, true, true);
    // Copies the name in the selected row into edit box 2422.
    ASSERT_TRUE(f_.Run("game.autootheraddfollowname(" + window + ")"));
    EXPECT_STREQ(static_cast<CWndStatic*>(Control(group_, 2422))->GetText(), near->GetItemText(near->GetSelIndex()));
    f_.stage().stage.reset();
}

TEST_F(AutoPlayWindowRows, GatheringPointsAreListedByTheOwnLifeSkillsOncePerName) {
    // A failed assertion only leaves the lambda, so the test would go on without that point.
    auto point = [&](int x, int y, const char* name, int kind) {
        auto* o = dynamic_cast<CNetObject*>(sprites_.CreateBareObject(class_code::kGatherPoint, 0, x << 16, y << 16, 0, 0));
        ASSERT_NE(o, nullptr);
        std::strcpy(o->name, name);
        o->gatherKind = uint8_t(kind);
    };
    point(10, 10, "Iron Vein", 1);
    point(20, 10, "Iron Vein", 1);  // a second of one name
    point(30, 10, "Oak", 2);        // needs skill 22, not held
    point(40, 10, "Anything", 255);
    point(50, 10, "Strange", 5);    // never listed
    point(0, 10, "Hidden Vein", 1);
    LifeSkillEntry mining;
    // The list depends on the life skills held: skill 23 opens points of kind 1, skill 22 those of
    // kind 2. The skill goes into place 0, and the loop below overwrites that place, so one skill
    // at a time is tried.
    mining.kind = 23, mining.active = 1;
    own_->SetLifeSkill(0, mining);
    const std::string list = std::to_string(Control(assist_, 2463)->handle);
    EXPECT_EQ(Results("game.autogatherreloadresource(" + list + ")"), "1: true");
    CWndList* resources = List(assist_, 2463);
    // "Hidden Vein" has a matching kind but x is 0, which leaves it out just like a character at
    // 0.
    EXPECT_EQ(Rows(resources), "Iron Vein|Anything");

    // Every kind against each single skill.
    struct Case {
        int skill;
        std::string rows;
    } const cases[] = {{20, "Anything"}, {21, "Anything"}, {22, "Oak|Anything"}, {24, ""}};
    for (const Case& c : cases) {
        mining.kind = uint8_t(c.skill);
        own_->SetLifeSkill(0, mining);
        EXPECT_EQ(Results("game.autogatherreloadresource(" + list + ")"), "1: true");
        EXPECT_EQ(Rows(resources), c.rows) << c.skill;
    }

    // The chosen resources: from the source list once, removed by rows, custom names trimmed.
    mining.kind = 23;
    own_->SetLifeSkill(0, mining);
    ASSERT_TRUE(f_.Run("game.autogatherreloadresource(" + list + ")"));
    const std::string chosen = std::to_string(Control(assist_, 2464)->handle);
    Select(resources, {0, 1});
    // The arguments are the list to fill, the list to take marked rows from, and the variable that
    // stores the names. The repeated call must not add a name twice.
    EXPECT_EQ(Results("game.autogatheraddsurroundtodesignatedlist(" + chosen + ", " + list + ", 30)"), "1: true");
    EXPECT_EQ(Results("game.autogatheraddsurroundtodesignatedlist(" + chosen + ", " + list + ", 30)"), "1: true");
    EXPECT_EQ(Results("game.autogatheraddcustomtolist(" + chosen + ", '  Clay ', 30)"), "1: true");
    // "Clay" is already there in its trimmed form, so the name is compared after the blanks are
    // cut off.
    EXPECT_EQ(Results("game.autogatheraddcustomtolist(" + chosen + ", 'Clay', 30)"), "0:");
    EXPECT_EQ(Results("game.autogatheraddcustomtolist(" + chosen + ", '   ', 30)"), "0:");
    EXPECT_EQ(Strings(kGatherNames), (std::vector<std::string>{"Iron Vein", "Anything", "Clay"}));
    // Rows and entries run in the same order here, so rows 0 and 2 are "Iron Vein" and "Clay".
    Select(List(assist_, 2464), {0, 2});
    EXPECT_EQ(Results("game.autogatherdeletemutipleitemoflist(" + chosen + ", 30)"), "1: true");
    EXPECT_EQ(Strings(kGatherNames), (std::vector<std::string>{"Anything"}));
    // The window's list is up to date right after the removal, with no load call, unlike the
    // target list of the auto-fight window.
    EXPECT_EQ(Rows(List(assist_, 2464)), "Anything");

    sprites_.mainPlayer = 0;
    // As with the monsters, a missing own character gives no result and an emptied list.
    EXPECT_EQ(Results("game.autogatherreloadresource(" + list + ")"), "0:");
    EXPECT_EQ(resources->GetItemCount(), 0);
}

}  // namespace
