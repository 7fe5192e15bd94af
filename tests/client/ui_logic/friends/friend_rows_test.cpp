// The friend window's own rows of "game" against a small friend list (an on-line friend without a
// group, a group with an off-line and an on-line member, an empty group) and a black list of three
// pages: the confirmation windows with and without a fitting selection, the own status kept
// within 0 to 10, the group view switched and a group added, the name pages turned within their
// range, and a conversation's invitation list.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui_logic/friends/friend_windows.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace friend_rows_test {

using window_logic_test::WindowLogicHarness;

// An empty group name means the friend is ungrouped. Status 10 counts as off-line and other values
// as on-line, so the default 0 is an on-line friend.
struct FakeFriend {
    std::string name, group;
    int status = 0;
};

// The friend list and name sets as the window logic reads them through the social rows and the
// toolkit's friend lookup.
class FriendRowsSocial : public NullSocialRecords, public UiSocialServices {
public:
    // Keyed by serial. The map's ascending order decides the order in which keys are handed out,
    // and the row orders expected by the tests rest on it.
    std::map<uint32_t, FakeFriend> friends;
    // Kept apart from the friends' own group names, so a group can exist without members. The set
    // returns names sorted, which is why Empty comes before Guild in the expected lists.
    std::set<std::string> groups;
    bool grouped = false;
    // The counter rises on every call of the setter, even with an unchanged value. That lets a
    // test tell a skipped write from a write of the same status.
    int ownStatus = 0, statusWrites = 0;
    // Set 0 fills the friend window's list 2336 and set 1 the black list 2337. The pages below use
    // the same index and count from 1.
    std::vector<std::string> names[2];
    int page[2] = {1, 1};

    // The name pointers handed out refer to the strings inside the map. They stay good until that
    // friend is erased or its strings are changed, so a caller must not keep them across a change
    // of the list.
    bool FindFriend(uint32_t serial, UiFriend* out) override {
        auto it = friends.find(serial);
        if (it == friends.end()) return false;
        out->name = it->second.name.c_str();
        out->status = it->second.status;
        out->groupName = it->second.group.c_str();
        return true;
    }
    // The parameter is a plain function pointer, so a lambda passed here cannot capture anything.
    // This is why the group members, which depend on the requested name, are collected by a loop
    // of their own.
    std::vector<uint32_t> Keys(bool wanted(const FakeFriend&)) {
        std::vector<uint32_t> keys;
        for (const auto& [key, f] : friends)
            if (wanted(f)) keys.push_back(key);
        return keys;
    }
    std::vector<uint32_t> GetOnlineFriendKeys() override {
        return Keys([](const FakeFriend& f) { return f.status != 10; });
    }
    std::vector<uint32_t> GetOfflineFriendKeys() override {
        return Keys([](const FakeFriend& f) { return f.status == 10; });
    }
    // Ungrouped friends are returned whatever their status, so a caller that wants on-line ones
    // has to filter them itself.
    std::vector<uint32_t> GetUngroupedFriendKeys() override {
        return Keys([](const FakeFriend& f) { return f.group.empty(); });
    }
    std::vector<std::string> GetFriendGroupNames() override { return {groups.begin(), groups.end()}; }
    std::vector<uint32_t> GetFriendGroupMembers(const char* group) override {
        std::vector<uint32_t> keys;
        for (const auto& [key, f] : friends)
            if (f.group == group) keys.push_back(key);
        return keys;
    }
    int FriendOwnStatus() override { return ownStatus; }
    void SetFriendOwnStatus(int status) override {
        ownStatus = status;
        ++statusWrites;
    }
    bool FriendGroupedView() override { return grouped; }
    void SetFriendGroupedView(bool value) override { grouped = value; }
    bool HasFriendGroup(const char* name) override { return groups.count(name) != 0; }
    void AddFriendGroup(const char* name) override { groups.insert(name); }
    std::set<std::pair<uint32_t, uint32_t>> roomMembers;
    bool ChatTableHasMember(uint32_t id, uint32_t character) override { return roomMembers.count({id, character}) != 0; }
    void ResetNameListPages() override { page[0] = page[1] = 1; }
    // The range is fixed at 1 to 5 and does not depend on how many names exist, so pages without
    // names can be reached. A refused turn returns false and leaves the page as it was.
    bool TurnNameListPage(int set, int delta) override {
        const int next = page[set] + delta;
        if (next < 1 || next > 5) return false;
        page[set] = next;
        return true;
    }
    int NameListPageNumber(int set) override { return page[set]; }
    // A page holds 22 names. With 49 names, page 3 starts at index 44 and yields the last five;
    // page 4 starts at 66, the loop ends at once and the result is empty.
    std::vector<std::string> GetNameListPage(int set) override {
        const size_t from = size_t(page[set] - 1) * 22;
        std::vector<std::string> out;
        for (size_t k = from; k < names[set].size() && k < from + 22; ++k) out.push_back(names[set][k]);
        return out;
    }
};

// The friend window (tree, status controls, group button, name lists with their page labels), the
// confirmation windows with their shared text control 2373 and name edit 2353, the group pick
// list and the conversation's invitation window.
constexpr const char* kFriendRowsWindows = R"(
<icon id="2383" dir="wnd" normal="a"/><icon id="2331" dir="wnd" normal="a"/><icon id="2334" dir="wnd" normal="a"/>
<icon id="2341" dir="wnd" normal="a"/><icon id="2335" dir="wnd" normal="a"/>
<window id="2300" class="1" style="1" range="0,0,300,400"><child>2330</child><child>2332</child><child>2333</child>
 <child>2383</child><child>2336</child><child>2337</child><child>2338</child><child>2339</child></window>
<window id="2330" class="0x10E" style="0x6000001" range="0,0,200,200" cols="1" rows="10" fcolor="1"/>
<window id="2332" class="2" style="1" range="0,200,20,20"/>
<window id="2333" class="2" style="1" range="20,200,80,20"/>
<window id="2383" class="5" style="1" range="100,200,20,20"/>
<window id="2336" class="9" style="0x10001" range="0,220,100,100" cols="1" rows="5" fcolor="1"/>
<window id="2337" class="9" style="0x10001" range="100,220,100,100" cols="1" rows="5" fcolor="1"/>
<window id="2338" class="2" style="1" range="0,320,100,20"/>
<window id="2339" class="2" style="1" range="100,320,100,20"/>
<window id="2373" class="2" style="1" range="4,4,150,20"/>
<window id="2353" class="3" style="1" range="4,4,150,20"/>
<window id="2368" class="2" style="1" range="4,4,150,20"/>
<window id="2372" class="1" style="1" range="0,0,158,104"><child>2373</child></window>
<window id="2376" class="1" style="1" range="0,0,158,104"><child>2373</child></window>
<window id="2379" class="1" style="1" range="0,0,150,64"><child>2373</child></window>
<window id="2381" class="1" style="1" range="0,0,150,64"><child>2373</child></window>
<window id="2360" class="1" style="1" range="0,0,158,92"><child>2353</child></window>
<window id="2363" class="1" style="1" range="0,0,158,92"><child>2353</child></window>
<window id="2366" class="1" style="1" range="0,0,158,92"><child>2368</child></window>
<window id="2385" class="1" style="1" range="0,0,100,100"><child>2386</child></window>
<window id="2386" class="9" style="0x4000001" range="0,0,100,100" cols="1" rows="5" fcolor="1"/>
<window id="2937" class="1" style="1" range="0,0,300,200"><child>2938</child><child>2940</child></window>
<window id="2910" class="1" style="1" range="100,100,400,300"/>
<window id="2931" class="1" style="1" range="0,0,270,286"><child>2938</child><child>2940</child><child>2942</child></window>
<window id="2942" class="5" style="0x21" range="0,250,20,20"/>
<window id="2938" class="9" style="0x4000001" range="0,0,100,100" cols="1" rows="5" fcolor="1"/>
<window id="2940" class="9" style="0x4000001" range="100,0,100,100" cols="1" rows="5" fcolor="1"/>
)";

// SetUpWith prepares the stage, the fake and the texts for given window definitions, while SetUp
// adds the friend window. A derived fixture can thus bring other definitions and open the window
// its own way.
class FriendRows : public testing::Test {
protected:
    void SetUp() override {
        SetUpWith(kFriendRowsWindows);
        friendWnd = h.Open(2300, "WND_FRIEND");
        ASSERT_NE(friendWnd, nullptr);
    }
    void SetUpWith(const std::string& windows) {
        // The factory must be registered before MakeProc, so that the new stage takes this fake as
        // its social records. It is withdrawn right afterwards and does not stay registered for
        // stages made later.
        RegisterSocialRecords([](CStageProc&) -> std::unique_ptr<ISocialRecords> {
            return std::make_unique<FriendRowsSocial>();
        });
        h.MakeProc();
        RegisterSocialRecords(nullptr);
        // The factory gave the object away in a unique_ptr, so this is a borrowed pointer that
        // must not be deleted here. The cast also proves that the stage really uses the fake.
        social = dynamic_cast<FriendRowsSocial*>(&h.stage().social());
        ASSERT_NE(social, nullptr);
        // The same object also answers the toolkit's friend lookup, so a change a test makes to
        // the map is seen by the window logic and by the controls alike.
        lookup = std::make_unique<UiServiceRegistration<UiSocialServices>>(social);
        ASSERT_TRUE(h.LoadWindows(windows));
        // The three friends cover the cases the rows distinguish: Wren is on-line and ungrouped,
        // Moss is off-line in Guild, Ash is on-line in Guild. The group Empty has no member.
        social->friends = {{1, {"Wren", "", 0}}, {2, {"Moss", "Guild", 10}}, {3, {"Ash", "Guild", 4}}};
        social->groups = {"Empty", "Guild"};
        // The names run from B100 to B148: two full pages of 22 and a third page with five.
        for (int k = 0; k < 49; ++k) social->names[1].push_back("B" + std::to_string(100 + k));
        social->names[0] = {"Pip", "Quill"};
        // In the expectations these texts appear as T and their number. Those with a %s below also
        // show their argument in brackets, as in T200[Wren], so a test can check both the chosen
        // text and what was put into it.
        h.UseTexts({325, 326, 327, 280, 281, 282, 283, 284, 301, 304, 305, 311});
        for (int id : {200, 201, 202, 203, 223}) h.UseText(id, {"%s"});
        // The system messages live outside the fixture, so they are cleared both here and in
        // TearDown. Otherwise lines of one test would turn up in the next one's Lines().
        ClearSystemMessages();
    }
    void TearDown() override { ClearSystemMessages(); }

    CWndItemTree* Tree() { return dynamic_cast<CWndItemTree*>(h.Child(friendWnd, 2330)); }
    CWndList* List(CWndBase* parent, int id) { return dynamic_cast<CWndList*>(h.Child(parent, id)); }
    // The fake's view flag and the builder's argument are set from one value, because the rows
    // under test read the flag while the tree shows what was built.
    void Build(bool grouped) {
        social->grouped = grouped;
        friend_windows::BuildFriendTree(h.stage(), h.ui().Wnd(), grouped);
    }
    // The tree row of a friend key or of a heading's name (-1: none).
    int RowOf(uint32_t key, const std::string& heading = "") {
        // A heading name switches the search to group rows and the key is then ignored, so
        // RowOf(0, "Guild") finds a group. Without a name, member rows are compared by serial.
        // Rows without data are passed over, and a missing tree gives -1.
        CWndItemTree* tree = Tree();
        for (int row = 0; tree && row < tree->GetItemCount(); ++row) {
            // The item's data is an untyped pointer to a variant that holds either a member or a
            // group, so the kind has to be asked for before its fields are read.
            const auto* data = static_cast<const FriendTreeRow*>(tree->GetItem(row)->data);
            if (!data) continue;
            if (const auto* m = std::get_if<FriendMemberRow>(data); m && heading.empty() && m->serial == key) return row;
            if (const auto* g = std::get_if<FriendGroupRow>(data); g && !heading.empty() && g->name == heading) return row;
        }
        return -1;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        return out;
    }
    // Top-level windows of a definition under the friend window.
    CWndBase* Confirm(int defId) { return h.Child(friendWnd, defId); }

    // SetUpWith calls MakeProc itself, after the fake has been registered. Members are destroyed
    // in reverse order, so the lookup registration goes before the harness and with it before the
    // stage that holds the fake.
    WindowLogicHarness h{false};
    FriendRowsSocial* social = nullptr;
    std::unique_ptr<UiServiceRegistration<UiSocialServices>> lookup;
    CWndBase* friendWnd = nullptr;
};

// Each case builds the tree, selects a row, runs one script row and then expects either one
// centred window or one system line, never both.
TEST_F(FriendRows, ConfirmationRowsNeedTheirSelection) {
    enum Pick { kNone, kOnlineFriend, kGoneFriend, kGroup, kStatusHeader };
    struct Case {
        const char* row;
        bool grouped;
        Pick pick;
        int window;         // the confirmation opened (0: none)
        std::string shown;  // its text 2373, edit 2353 or the friend window's 2368; else the system line
    };
    // T326 answers a missing friend, T325 a missing group and T327 a group command in the plain
    // view. The view is checked before the selection: fgroupchange on Ash gives T327 when the tree
    // is not grouped, although Ash is a valid choice.
    const Case cases[] = {
        {"friendremove", false, kOnlineFriend, 2372, "T200[Wren]"},
        {"friendremove", false, kNone, 0, "T326"},
        {"friendremove", false, kStatusHeader, 0, "T326"},
        {"friendremove", true, kGroup, 0, "T326"},
        {"friendremove", false, kGoneFriend, 0, "T326"},
        {"fgroupremove", true, kGroup, 2376, "T201[Guild]"},
        {"fgroupremove", true, kOnlineFriend, 0, "T325"},
        {"fgroupremove", true, kNone, 0, "T325"},
        {"fgroupremove", false, kStatusHeader, 0, "T327"},
        {"fgroupname", true, kGroup, 2363, "Guild"},
        {"fgroupname", true, kGoneFriend, 0, "T325"},
        {"fgroupname", false, kOnlineFriend, 0, "T327"},
        {"fgroupchange", true, kOnlineFriend, 2366, "Guild"},
        {"fgroupchange", true, kGroup, 0, "T326"},
        {"fgroupchange", true, kGoneFriend, 0, "T326"},
        {"fgroupchange", false, kOnlineFriend, 0, "T327"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + (c.grouped ? " grouped" : " plain") + " pick " + std::to_string(c.pick));
        // An earlier case may have erased Ash, so the friends are restored. The tree is then
        // rebuilt, and the kNone cases rely on the rebuild leaving no row selected.
        social->friends = {{1, {"Wren", "", 0}}, {2, {"Moss", "Guild", 10}}, {3, {"Ash", "Guild", 4}}};
        Build(c.grouped);
        CWndItemTree* tree = Tree();
        ASSERT_NE(tree, nullptr);
        // Ash is the grouped member; Wren is ungrouped in the grouped view.
        const int row = c.pick == kOnlineFriend ? RowOf(c.row == std::string("fgroupchange") ? 3 : 1)
                        : c.pick == kGoneFriend ? RowOf(3)
                        : c.pick == kGroup      ? RowOf(0, "Guild")
                        : c.pick == kStatusHeader ? 0
                                                  : -1;
        if (c.pick != kNone) {
            ASSERT_GE(row, 0);
            tree->SetSel(row, true, true);
        }
        // The friend disappears after the row was selected. The tree still carries serial 3, but
        // the lookup fails, so a stale row must be treated like no friend.
        if (c.pick == kGoneFriend) social->friends.erase(3);
        ClearSystemMessages();
        ASSERT_TRUE(h.Run(std::string("game.") + c.row + "(WND_FRIEND, 800, 600)"));
        CWndBase* opened = c.window ? Confirm(c.window) : nullptr;
        // The list covers all the confirmations, so a command that opens the wrong window, or a
        // second one, fails here even if its own window is right.
        for (int id : {2372, 2376, 2363, 2366, 2379, 2381, 2360})
            if (id != c.window) EXPECT_EQ(Confirm(id), nullptr) << id;
        if (!c.window) {
            EXPECT_EQ(Lines(), std::vector<std::string>{c.shown});
            continue;
        }
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(Lines().empty());
        // The windows are 158 wide and either 104 or 92 high, hence the halves 79 and 52 or 46.
        // Centred on the 800 by 600 passed to the row, window 2372 stands at (321, 248).
        const int halfHeight = c.window == 2372 || c.window == 2376 ? 52 : 46;
        EXPECT_EQ(opened->left, 400 - 79);
        EXPECT_EQ(opened->top, 300 - halfHeight);
        // The rename window puts the old name into its edit 2353, the group change shows the group
        // in 2368, and the removal questions use their text control 2373.
        const int shownIn = c.window == 2363 ? 2353 : c.window == 2366 ? 2368 : 2373;
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(opened, shownIn)), c.shown);
        // The window has to go before the next case, which expects the confirmations other than
        // its own to be absent.
        h.ui().Wnd().DestroyWnd(opened->handle);
    }
}

// The recent partners in 2336 feed the block question and the black list in 2337 feeds the unblock
// question. Both lists are filled first, because the questions take the name from the selected
// row.
TEST_F(FriendRows, BlackListConfirmationsNameTheSelectedRow) {
    friend_windows::RefreshNameLists(h.stage(), h.ui().Wnd(), friendWnd->handle);
    ASSERT_TRUE(h.Run("game.blacklistadd(WND_FRIEND, 800, 600)"));
    EXPECT_EQ(Confirm(2379), nullptr) << "no partner selected";
    // Rows count from 0: row 1 of Pip and Quill is Quill, and row 2 of a page that starts at B100
    // is B102.
    List(friendWnd, 2336)->SetSel(1, true, true);
    List(friendWnd, 2337)->SetSel(2, true, true);
    // Both questions are opened by one script and stay open together, so opening the second must
    // not close or reuse the first.
    ASSERT_TRUE(h.Run("game.blacklistadd(WND_FRIEND, 800, 600) game.blacklistremove(WND_FRIEND, 800, 600)"));
    CWndBase* block = Confirm(2379);
    CWndBase* unblock = Confirm(2381);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(unblock, nullptr);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(block, 2373)), "T202[Quill]");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(unblock, 2373)), "T203[B102]");
    // These windows are 150 by 64, so half of that is taken from the centre (400, 300).
    EXPECT_EQ(block->left, 400 - 75);
    EXPECT_EQ(block->top, 300 - 32);
}

TEST_F(FriendRows, OwnStatusStaysWithinItsRange) {
    struct Case {
        int given, kept;
        bool written;
    };
    // The cases build on each other. 15 is cut to 10 and written; 10 again is no change and is not
    // written; -2 is ignored rather than raised to 0, so 10 stays. The last case then is a real
    // change to 0.
    const Case cases[] = {{3, 3, true}, {15, 10, true}, {10, 10, false}, {-2, 10, false}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const int writes = social->statusWrites;
        ASSERT_TRUE(h.Run("game.statuschange(" + std::to_string(c.given) + ", WND_FRIEND)"));
        EXPECT_EQ(social->ownStatus, c.kept);
        EXPECT_EQ(social->statusWrites - writes, c.written ? 1 : 0);
        // Text and icon are found by adding the status to a base number. Status 3 gives T304 and
        // icon 2334; after the refused -2 the head still shows T311 and icon 2341.
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(friendWnd, 2333)), "T" + std::to_string(301 + c.kept));
        EXPECT_EQ(h.ControlIcon(h.Child(friendWnd, 2332)), 2331 + c.kept);
    }
}

TEST_F(FriendRows, HeadShowsTheListsOwnState) {
    struct Case {
        int status;
        bool grouped;
        int icon;
        const char* text;
        int groupIcon;
    };
    // Through the row, and through the stage (the own character's arrival with the window open).
    for (const bool fromStage : {false, true})
    for (const Case& c : {Case{4, true, 2335, "T305", 2383}, Case{14, false, 2341, "T311", -1}}) {
        SCOPED_TRACE(std::to_string(c.status) + (fromStage ? " from the stage" : " from the row"));
        // The status is stored directly here, past the limit that statuschange applies. The head
        // limits what it shows by itself: 14 appears as status 10, with icon 2331 + 10 = 2341 and
        // text T311.
        social->ownStatus = c.status;
        social->grouped = c.grouped;
        // Both sets are moved off page 1 so that the checks below can prove that showing the head
        // resets them.
        social->page[0] = social->page[1] = 3;
        // The stage's call takes no window, so it has to find the open friend window on its own,
        // whereas the script row is given one. Both must leave the same result.
        if (fromStage) CStageProc::UpdateFriendWndHead();
        else ASSERT_TRUE(h.Run("game.friendwnd(WND_FRIEND)"));
        EXPECT_EQ(h.ControlIcon(h.Child(friendWnd, 2332)), c.icon);
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(friendWnd, 2333)), c.text);
        EXPECT_EQ(h.ControlIcon(h.Child(friendWnd, 2383)), c.groupIcon);
        // A group without members has a heading in the grouped view and no trace in the plain one,
        // which makes it a good sign of which tree was built.
        EXPECT_EQ(RowOf(0, "Empty") >= 0, c.grouped) << "the tree in the list's view";
        EXPECT_EQ(WindowLogicHarness::ListRows(List(friendWnd, 2336)), (std::vector<std::string>{"Pip", "Quill"}))
            << "the first page again";
        EXPECT_EQ(social->page[1], 1);
    }
}

// The row answers with the text "NULL", not with a Lua nil, when there is no name to offer. That
// covers an off-line friend, a group heading and row numbers on either side of the tree's range.
TEST_F(FriendRows, OptionNameOnlyForOnlineFriends) {
    Build(true);
    const int wren = RowOf(1), moss = RowOf(2), guild = RowOf(0, "Guild");
    ASSERT_GE(wren, 0);
    ASSERT_GE(moss, 0);
    ASSERT_GE(guild, 0);
    // This row takes the handle of the tree itself, unlike the rows that take the friend window.
    const std::string tree = std::to_string(Tree()->handle);
    struct Case {
        int row;
        const char* name;
    };
    for (const Case& c : {Case{wren, "Wren"}, Case{moss, "NULL"}, Case{guild, "NULL"}, Case{99, "NULL"}, Case{-1, "NULL"}})
        EXPECT_EQ(h.Text("game.getfriendoptionname(" + tree + ", " + std::to_string(c.row) + ")"), c.name) << c.row;
    // Wren's tree row is still there, since the tree is not rebuilt. The answer changes because
    // the friend is looked up again by serial at the time of the call.
    social->friends.erase(1);
    EXPECT_EQ(h.Text("game.getfriendoptionname(" + tree + ", " + std::to_string(wren) + ")"), "NULL") << "gone";
}

// One add window serves all three attempts, so neither a refusal nor a success closes it in the
// row itself. The test starts in the plain view to show that the row switches the view.
TEST_F(FriendRows, AddingAGroupShowsTheGroupedTreeAndRefusesAUsedName) {
    Build(false);
    CWndBase* add = h.ui().Wnd().CreateWnd(2360, friendWnd->handle, 0, nullptr);
    ASSERT_NE(add, nullptr);
    auto* edit = dynamic_cast<CWndStatic*>(h.Child(add, 2353));
    ASSERT_NE(edit, nullptr);
    const std::string addRow = "game.fgroupaddok(" + std::to_string(add->handle) + ")";

    edit->SetText("Guild");
    ASSERT_TRUE(h.Run(addRow));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T223[Guild]"});
    EXPECT_TRUE(social->grouped) << "the grouped tree is shown before the name is checked";
    EXPECT_EQ(h.ControlIcon(h.Child(friendWnd, 2383)), 2383);
    const int rowsBefore = Tree()->GetItemCount();
    EXPECT_EQ(RowOf(0, "Guild"), 2) << "Wren, then the groups Empty and Guild";

    ClearSystemMessages();
    // A group name is cut to 32 characters: of the 40 typed here the first 32 are stored, and the
    // tree heading carries the shortened name as well. No system line reports the cut.
    const std::string longName(40, 'x');
    edit->SetText(longName.c_str());
    ASSERT_TRUE(h.Run(addRow));
    EXPECT_TRUE(Lines().empty());
    const std::string cut(32, 'x');
    EXPECT_EQ(social->groups, (std::set<std::string>{"Empty", "Guild", cut}));
    EXPECT_EQ(Tree()->GetItemCount(), rowsBefore + 1);
    EXPECT_EQ(RowOf(0, cut), rowsBefore) << "the new heading is the last row";

    edit->SetText("");
    ASSERT_TRUE(h.Run(addRow));
    EXPECT_EQ(social->groups.size(), 3u) << "an empty name adds nothing";
}

// The same row switches the view both ways. The button's icon follows the flag: 2383 while grouped
// and -1, no icon, in the plain view.
TEST_F(FriendRows, GroupViewToggleAndPickList) {
    Build(false);
    ASSERT_TRUE(h.Run("game.fgroupmodel(WND_FRIEND)"));
    EXPECT_TRUE(social->grouped);
    EXPECT_EQ(h.ControlIcon(h.Child(friendWnd, 2383)), 2383);
    EXPECT_GE(RowOf(0, "Empty"), 0) << "an empty group still gets its heading";
    ASSERT_TRUE(h.Run("game.fgroupmodel(WND_FRIEND)"));
    EXPECT_FALSE(social->grouped);
    EXPECT_EQ(h.ControlIcon(h.Child(friendWnd, 2383)), -1);
    EXPECT_EQ(RowOf(0, "Empty"), -1);

    // The pick list 2386 sits inside window 2385 and is reached here from the friend window. Its
    // rows come in the order in which the groups are handed out.
    ASSERT_TRUE(h.Run("game.fgrouplist(WND_FRIEND)"));
    EXPECT_EQ(WindowLogicHarness::ListRows(h.Child(friendWnd, 2386)), (std::vector<std::string>{"Empty", "Guild"}));
    // fgroupselect writes into this window's control 2368, so the window has to exist before a
    // group can be picked.
    CWndBase* change = h.ui().Wnd().CreateWnd(2366, friendWnd->handle, 0, nullptr);
    ASSERT_NE(change, nullptr);
    struct Case {
        int index;
        const char* shown;
    };
    // With two groups, index 2 is one past the end and -1 means no row. Both must leave the text
    // alone, which shows because the first step had set Guild. Index 0 comes last to prove that
    // the pick still works afterwards.
    for (const Case& c : {Case{1, "Guild"}, Case{2, "Guild"}, Case{-1, "Guild"}, Case{0, "Empty"}}) {
        ASSERT_TRUE(h.Run("game.fgroupselect(" + std::to_string(c.index) + ", WND_FRIEND)"));
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(change, 2368)), c.shown) << c.index;
    }
}

TEST_F(FriendRows, NamePagesTurnWithinTheirRange) {
    friend_windows::RefreshNameLists(h.stage(), h.ui().Wnd(), friendWnd->handle);
    CWndList* blocked = List(friendWnd, 2337);
    CWndBase* label = h.Child(friendWnd, 2339);
    const std::vector<std::string> first = WindowLogicHarness::ListRows(blocked);
    ASSERT_EQ(first.size(), 22u);
    // A selection away from row 0 is set on purpose. A refused turn must not refill the list, and
    // a refill would move the selection to the first row.
    blocked->SetSel(5, true, true);
    ASSERT_TRUE(h.Run("game.blacklistprevious2(WND_FRIEND)"));
    EXPECT_EQ(WindowLogicHarness::ListRows(blocked), first) << "page 1 has no previous page";
    EXPECT_EQ(blocked->GetSelIndex(), 5);
    // Neither filling the lists nor a refused turn writes the page label; it stays empty until a
    // turn succeeds.
    EXPECT_EQ(WindowLogicHarness::ControlText(label), "");

    std::vector<std::string> third;
    for (int k = 44; k < 49; ++k) third.push_back("B" + std::to_string(100 + k));
    struct Step {
        const char* row;
        int page;
        std::vector<std::string> rows;
    };
    // The steps form one walk through the pages. The fifth tries to go beyond page 5 and stays
    // there. The empty rows given for page 2 are not compared, since that page is checked by its
    // first name and its size.
    const Step steps[] = {
        {"blacklistnext2", 2, {}}, {"blacklistnext2", 3, third}, {"blacklistnext2", 4, {}}, {"blacklistnext2", 5, {}},
        {"blacklistnext2", 5, {}}, {"blacklistprevious2", 4, {}}, {"blacklistprevious2", 3, third},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.row) + " to " + std::to_string(s.page));
        ASSERT_TRUE(h.Run(std::string("game.") + s.row + "(WND_FRIEND)"));
        EXPECT_EQ(social->page[1], s.page);
        // The label text is 279 plus the page, so page 2 shows T281 and page 5 shows T284.
        EXPECT_EQ(WindowLogicHarness::ControlText(label), "T" + std::to_string(279 + s.page));
        if (s.page == 2) {
            // Page 2 starts at index 22, hence B122, and is full.
            EXPECT_EQ(WindowLogicHarness::ListRows(blocked).front(), "B122");
            EXPECT_EQ(WindowLogicHarness::ListRows(blocked).size(), 22u);
        } else {
            EXPECT_EQ(WindowLogicHarness::ListRows(blocked), s.rows);
        }
        // A turn selects the first row of the new page. An empty page has nothing to select and
        // reports -1.
        EXPECT_EQ(blocked->GetSelIndex(), blocked->GetItemCount() ? 0 : -1);
    }
    EXPECT_EQ(social->page[0], 1) << "the other set keeps its page";
    EXPECT_EQ(WindowLogicHarness::ListRows(List(friendWnd, 2336)), (std::vector<std::string>{"Pip", "Quill"}));
}

// The row calls the script function SetTell with the friend's name; the replacement here records
// it in TOLD. Without a selection a system line is written and SetTell is not called.
TEST_F(FriendRows, SayOpensTheTellWithTheSelectedFriend) {
    Build(false);
    ASSERT_TRUE(h.Run("function SetTell(name) TOLD = name end"));
    ASSERT_TRUE(h.Run("game.friendsay(WND_FRIEND)"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T326"});
    EXPECT_FALSE(h.True("TOLD ~= nil"));
    // Moss is off-line, so this also shows that the row does not ask for an on-line friend.
    Tree()->SetSel(RowOf(2), true, true);
    ASSERT_TRUE(h.Run("game.friendsay(WND_FRIEND)"));
    EXPECT_EQ(h.Text("TOLD"), "Moss");
}

TEST_F(FriendRows, InvitationListTakesEachCandidateOnce) {
    CWndBase* invite = h.Open(2937, "WND_INVITE");
    ASSERT_NE(invite, nullptr);
    CWndList* candidates = List(invite, 2938);
    CWndList* invitees = List(invite, 2940);
    // The value 0 marks a row that stands for no character, as group headings do. Nobody has such
    // a row, so it can be selected but must not be invited.
    for (const auto& [name, value] : std::vector<std::pair<const char*, uint32_t>>{{"Wren", 1}, {"Ash", 3}, {"Nobody", 0}}) {
        ASSERT_TRUE(candidates->AppendItem(kListItemText, name, 0));
        // Appending sets the text, so the serial is put on the last item afterwards.
        candidates->GetItem(candidates->GetItemCount() - 1)->appValue = value;
    }
    struct Step {
        int select;  // the candidate selected (-1: none), or the invitee to delete with del
        bool del;
        std::vector<std::string> rows;
    };
    // Traced in order: nothing selected adds nothing, Ash is added, Ash again is a duplicate,
    // Nobody has value 0, and Wren goes to the end. Deleting row 0 removes Ash, deleting without a
    // selection changes nothing, and Ash, no longer listed, can be added again behind Wren.
    const Step steps[] = {
        {-1, false, {}},          {1, false, {"Ash"}},         {1, false, {"Ash"}},  {2, false, {"Ash"}},
        {0, false, {"Ash", "Wren"}}, {0, true, {"Wren"}}, {-1, true, {"Wren"}}, {1, false, {"Wren", "Ash"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.select) + (s.del ? " del" : " add"));
        CWndList* list = s.del ? invitees : candidates;
        // A selection survives from step to step, so a step with -1 has to clear it explicitly.
        // Otherwise it would repeat the previous choice instead of testing an empty one.
        if (s.select >= 0) list->SetSel(s.select, true, true);
        else if (list->GetSelIndex() >= 0) list->SetSel(list->GetSelIndex(), false, true);
        ASSERT_TRUE(h.Run(s.del ? "game.messageinvitedel(WND_INVITE)" : "game.messageinviteadd(WND_INVITE)"));
        EXPECT_EQ(WindowLogicHarness::ListRows(invitees), s.rows);
        EXPECT_EQ(candidates->GetItemCount(), 3) << "the candidates stay";
    }
    // The serial travels with the name into the invitation list, so the invitees can be identified
    // without looking at the text.
    EXPECT_EQ(invitees->GetItem(0)->appValue, 1u);
    EXPECT_EQ(invitees->GetItem(1)->appValue, 3u);
}

TEST_F(FriendRows, InvitationOffersOnlineFriendsNotInTheConversation) {
    // Ivo and Juna differ in status alone, so Juna's absence from the list below is due to being
    // off-line.
    social->friends[4] = {"Ivo", "", 2};
    social->friends[5] = {"Juna", "", 10};
    // The pairs are conversation and character: Ash is already in 501 and Ivo in 502, so each
    // conversation hides a different friend.
    social->roomMembers = {{501, 3}, {502, 4}};
    CWndBase* conversation = h.Open(2910, "WND_TALK");
    ASSERT_NE(conversation, nullptr);
    // The window's appdata carries the conversation's number, and the row uses it to leave out
    // those who already take part.
    conversation->appdata = 501;
    ASSERT_TRUE(h.Run("game.messageinvite(WND_TALK)"));
    CWndBase* invite = h.Child(conversation, 2931);
    ASSERT_NE(invite, nullptr);
    // The invitation is centred on the conversation window, not on the screen: the centre of 400
    // by 300 at (100, 100) is (300, 250), less half of 270 by 286 gives (165, 107).
    EXPECT_EQ(invite->left, 100 + 200 - 135);
    EXPECT_EQ(invite->top, 100 + 150 - 143);
    auto* candidates = List(invite, 2938);
    // Ungrouped Wren (1) and Ivo (4) inserted at the top in turn; Juna is off-line; the Guild's Moss
    // is off-line and Ash already talks in 501, yet the group keeps its heading.
    EXPECT_EQ(WindowLogicHarness::ListRows(candidates), (std::vector<std::string>{"Ivo", "Wren", "Empty", "Guild"}));
    std::vector<uint32_t> values;
    for (int row = 0; row < candidates->GetItemCount(); ++row) values.push_back(candidates->GetItem(row)->appValue);
    // Headings carry 0 and friends their serial, which is how the add row tells them apart.
    EXPECT_EQ(values, (std::vector<uint32_t>{4, 1, 0, 0}));

    // Another conversation: Ash is offered under his group and can be picked; a heading cannot.
    h.ui().Wnd().DestroyWnd(invite->handle);
    // The number is changed on the same window, so the new list depends on appdata alone. Ivo now
    // drops out and Ash returns.
    conversation->appdata = 502;
    ASSERT_TRUE(h.Run("game.messageinvite(WND_TALK)"));
    invite = h.Child(conversation, 2931);
    ASSERT_NE(invite, nullptr);
    candidates = List(invite, 2938);
    EXPECT_EQ(WindowLogicHarness::ListRows(candidates), (std::vector<std::string>{"Wren", "Empty", "Guild", "Ash"}));
    // The child mark sets Ash apart from the headings, as a member below Guild.
    EXPECT_TRUE(candidates->IsChildItem(3));
    // The row is given the handle as a number here, because this window was opened by the row and
    // not under a script name.
    const std::string add = "game.messageinviteadd(" + std::to_string(invite->handle) + ")";
    // Row 2 is the heading Guild with value 0, so adding it leaves the invitation list empty. Row
    // 3 is Ash.
    candidates->SetSel(2, true, true);
    ASSERT_TRUE(h.Run(add));
    EXPECT_TRUE(WindowLogicHarness::ListRows(List(invite, 2940)).empty());
    candidates->SetSel(3, true, true);
    ASSERT_TRUE(h.Run(add));
    EXPECT_EQ(WindowLogicHarness::ListRows(List(invite, 2940)), std::vector<std::string>{"Ash"});
    EXPECT_EQ(List(invite, 2940)->GetItem(0)->appValue, 3u);
}

TEST_F(FriendRows, CursorPicksTheFriendToInvite) {
    // The row needs no argument and no selection; what it leaves behind is the stage's cursor
    // mode.
    ASSERT_TRUE(h.Run("game.friendinviteex()"));
    EXPECT_EQ(h.stage().cursorMode, 8);
}

// The demo's friend window with its script: Groups shows the grouped tree, New asks for a name
// and makes the group, Move asks for the group of the selected friend and hands the question
// window to the group-change request, Block asks about the selected recent partner.
std::string DemoFriendWindows() {
    std::string xml = testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/setting/window_friend.xml");
    // The window loader is fed bare definitions, as in the table above, so the enclosing root tags
    // are cut away.
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a string.
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
    return xml.substr(open + 6, close - open - 6);
}

// The group the demo's Move question names when its OK runs (the stand-in of the social
// library's group-change row).
std::string gDemoMovedInto = "(not asked)";
// The first Lua argument is the handle of the question window. The text of its edit is kept in the
// global because the row returns nothing to the script. "(no edit)" means the row ran without
// finding a text, while the initial "(not asked)" means it never ran.
int DemoGroupChangeStandIn(lua_State* L) {
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    auto* edit = windows ? dynamic_cast<CWndStatic*>(windows->FindChild(uint32_t(lua_tonumber(L, 1)), 2368)) : nullptr;
    gDemoMovedInto = edit && edit->GetText() ? edit->GetText() : "(no edit)";
    return 0;
}

// SetUp replaces the base version without calling it, since here the demo's own script creates the
// friend window instead of the harness.
class DemoFriendRows : public FriendRows {
protected:
    void SetUp() override {
        SetUpWith(DemoFriendWindows());
        // The order matters: the definitions are loaded first, then the script that defines
        // CreateFriendWnd, then the call that uses both.
        ASSERT_TRUE(h.Run(testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/script/friend.lua")));
        // The screen size is given through script globals. The demo centres its questions on it,
        // so the expected positions are counted from (640, 360).
        ASSERT_TRUE(h.Run("SYSTEM_SCREEN_WIDTH, SYSTEM_SCREEN_HEIGHT = 1280, 720 CreateFriendWnd()"));
        // The script stores the new window's handle in WND_FRIEND, and the test reads it back to
        // get at the window.
        friendWnd = h.ui().Wnd().GetWnd(uint32_t(h.Number("WND_FRIEND")));
        ASSERT_NE(friendWnd, nullptr);
    }
    // A button of the friend window or of a question pressed: its script handler with its handle.
    bool Press(CWndBase* parent, int id, const char* handler) {
        // No mouse event is sent: the handler named by the test is run directly with the button's
        // handle. The result is false if the button is missing or the script fails, so callers can
        // assert on it.
        CWndBase* button = h.Child(parent, id);
        EXPECT_NE(button, nullptr) << id;
        return button && h.Run(std::string(handler) + "(" + std::to_string(button->handle) + ")");
    }
};

TEST_F(DemoFriendRows, NewGroupThenMoveAFriendIntoIt) {
    Build(false);
    // The tree was built plain, so one press is enough to reach the grouped view that moving a
    // friend requires.
    ASSERT_TRUE(Press(friendWnd, 2383, "FriendGroupsClicked"));
    EXPECT_TRUE(social->grouped);
    ASSERT_TRUE(Press(friendWnd, 2306, "FriendNewGroupClicked"));
    CWndBase* ask = Confirm(2360);
    ASSERT_NE(ask, nullptr);
    // The question is 158 by 92, so its halves 79 and 46 are taken from the screen centre.
    EXPECT_EQ(ask->left, 640 - 79);
    EXPECT_EQ(ask->top, 360 - 46);
    dynamic_cast<CWndStatic*>(h.Child(ask, 2353))->SetText("Pals");
    ASSERT_TRUE(Press(ask, 2364, "FriendNewGroupOk"));
    EXPECT_EQ(Confirm(2360), nullptr) << "the question closes";
    EXPECT_EQ(social->groups, (std::set<std::string>{"Empty", "Guild", "Pals"}));
    // The new group has no members, so its heading is the last row of the tree.
    EXPECT_EQ(RowOf(0, "Pals"), Tree()->GetItemCount() - 1);

    // The replacement must be in place before the OK button is pressed, and it lasts until the end
    // of this test's scope.
    ScopedRowFunction standIn("fgroupchangeok", &DemoGroupChangeStandIn);
    Tree()->SetSel(RowOf(3), true, true);
    ASSERT_TRUE(Press(friendWnd, 2307, "FriendMoveClicked"));
    CWndBase* move = Confirm(2366);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(move, 2368)), "Guild") << "Ash's group";
    // Writing the text directly takes the place of choosing from the pick list.
    dynamic_cast<CWndStatic*>(h.Child(move, 2368))->SetText("Pals");
    ASSERT_TRUE(Press(move, 2367, "FriendMoveOk"));
    // The name could be read because the question window still existed when the row ran. The
    // script therefore has to call the row first and close the window after it.
    EXPECT_EQ(gDemoMovedInto, "Pals");
    EXPECT_EQ(Confirm(2366), nullptr);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(DemoFriendRows, RemoveAndBlockAskAboutTheSelection) {
    Build(false);
    friend_windows::RefreshNameLists(h.stage(), h.ui().Wnd(), friendWnd->handle);
    // Pressing Remove with nothing selected takes the same path as the bare row: a system line and
    // no window.
    ASSERT_TRUE(Press(friendWnd, 2309, "FriendRemoveClicked"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"T326"});
    Tree()->SetSel(RowOf(1), true, true);
    ASSERT_TRUE(Press(friendWnd, 2309, "FriendRemoveClicked"));
    CWndBase* remove = Confirm(2372);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(remove, 2373)), "T200[Wren]");
    // The question is dismissed through the script's close handler, without confirming the
    // removal.
    ASSERT_TRUE(Press(remove, 2375, "FriendQuestionClose"));
    EXPECT_EQ(Confirm(2372), nullptr);

    // Blocking takes its name from the list of recent partners and not from the tree, where Wren
    // is still the selected friend.
    List(friendWnd, 2336)->SetSel(0, true, true);
    ASSERT_TRUE(Press(friendWnd, 2308, "FriendBlockClicked"));
    CWndBase* block = Confirm(2379);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(block, 2373)), "T202[Pip]");
    // The block question is 150 wide, hence 75 to the left of the centre of the 1280 wide screen.
    EXPECT_EQ(block->left, 640 - 75);
}

}  // namespace friend_rows_test
