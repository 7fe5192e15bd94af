// The guild window and the guild rows over a guild of level 3 with 42 members of ranks 0 to 3,
// online and offline: the member count against the level's limit, the member list (offline
// members on request, "0 days", the four sort keys with names in byte order as Python sorts
// them), the permission check's special flags against ranks 0 to 3, rank permissions changed
// and sent, the contribution page from Gcontrib records (counts kept, clamped and summed), the
// territory from the region owners, the logo (icon, picture, and nothing for an unsafe guild
// name), guild creation's name rules and the guild-versus-guild requests byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/app/procs/face_pictures.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/guild/own_guild.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/guild/guild_rows.h"
#include "client/ui_logic/guild/guild_window.h"
#include "engine/util/client_utils.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace guild_window_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::WindowLogicHarness;

// The guild window: its four pages as panels, and the guild-versus-guild window with its list.
const char* const kGuildWindows = R"(icon id=801 dir=wnd normal=guildlogo0
icon id=805 dir=wnd normal=guildlogo4
window 9800 size=600,400
window 579 parent=9800 at=0,0 size=600,400
  controls 583 class=11 at=0,0 size=300,200 lines=10 words=104
  controls 25232 class=5 at=0,210 size=60,20
window 580 parent=9800 at=0,0 size=600,400
  controls 598-601 class=2 at=0,0 size=80,16 step=0,18
  controls 602-609 class=5 at=100,0 size=16,16 step=18,0
  controls 610 class=2 at=300,0 size=50,50
  controls 654-660 class=2 at=0,100 size=120,16 step=0,18
  controls 710 class=2 at=200,100 size=60,16
  controls 712 class=5 at=200,120 size=16,16
  controls 714 class=5 at=200,140 size=16,16
window 581 parent=9800 at=0,0 size=600,400
  controls 612 class=5 at=0,0 size=16,16
  controls 621 class=1801 style=0x1000001 at=0,20 size=300,300 cols=4 rows=20
window 693 parent=9800 at=0,0 size=600,400
  controls 695 class=3593 at=0,0 size=300,200 cols=1 rows=5
  controls 697 class=5 at=0,210 size=16,16
  controls 698 class=2 at=20,210 size=60,16
  controls 701 class=2 at=100,210 size=60,16
  controls 702 class=5 at=180,210 size=60,16
  controls 708 class=2 at=260,210 size=60,16
window 9810 size=300,200
  controls 25132 class=53257 at=0,0 size=300,150 cols=1 rows=5
  controls 25171 class=2 at=0,160 size=40,40
)";

constexpr uint32_t kOwnId = 1001;
constexpr uint32_t kGuildId = 77;

// A member record as message 86 carries it, decoded by the stage's own decoder.
GuildMember Member(uint32_t id, const std::string& name, int32_t days, uint8_t cls, uint8_t rank, bool online,
                   uint32_t contribution = 0) {
    std::array<uint8_t, GuildMember::kSize> bytes{};
    auto put32 = [&](size_t at, uint32_t v) {
        for (size_t k = 0; k < 4; ++k) bytes[at + k] = uint8_t(v >> (8 * k));
    };
    put32(0, id);
    std::memcpy(bytes.data() + 4, name.data(), std::min<size_t>(name.size(), 32));
    put32(37, uint32_t(days));
    bytes[41] = cls;
    bytes[42] = rank;
    bytes[43] = online ? 1 : 0;
    put32(44, contribution);
    return GuildMember::Decode(bytes);
}

class GuildWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(kGuildWindows));
        h.EnterOwnCharacter(kOwnId, "Aster");
        h.UseText(649, {"%d"});
        h.UseText(688, {"%s"});
        h.UseTexts({654, 665, 680, 1787, 1769, 1826});
        ClearSystemMessages();
        wnd = h.Open(9800, "WND_GUILD");
        ASSERT_NE(wnd, nullptr);
        MakeGuild(3);
    }
    void TearDown() override {
        if (contribTable) kGcontribTable.store->Release();
        if (stageTable) kStageTable.store->Release();
    }

    // Guild 77 of the level, ranks "R0".."R3" whose permission words are 0xFFFFFFFF, 3, 1, 0, the
    // own character of rank 0 and 41 more members: ranks cycling 0 to 3, every third one offline,
    // days since the last login cycling 0 to 4.
    void MakeGuild(int32_t level) {
        std::array<uint8_t, GuildBlock::kSize> block{};
        auto put32 = [&](size_t at, uint32_t v) {
            for (size_t k = 0; k < 4; ++k) block[at + k] = uint8_t(v >> (8 * k));
        };
        put32(0, kGuildId);
        put32(4, 3000000000u);
        put32(8, uint32_t(level));
        std::memcpy(block.data() + 12, "Dawn", 4);
        std::memcpy(block.data() + 44, "Second", 6);
        for (int k = 0; k < 4; ++k) block[78 + 33 * k] = 'R', block[79 + 33 * k] = char('0' + k);
        const uint32_t words[4] = {0xFFFFFFFFu, 3, 1, 0};
        for (int k = 0; k < 4; ++k) put32(210 + 4 * k, words[k]);
        OwnGuild& g = Guild();
        g.block = GuildBlock::Decode(block);
        g.members.clear();
        g.members[kOwnId] = Member(kOwnId, "Aster", 0, 1, 0, true, 40);
        for (uint32_t i = 0; i < 41; ++i) {
            const uint32_t id = 2000 + i;
            g.members[id] = Member(id, "M" + std::to_string(100 - i), int32_t(i % 5), uint8_t(i % 4), uint8_t(i % 4),
                                   i % 3 != 0, i);
        }
        h.stage().ownGuildName = "Dawn";
    }
    OwnGuild& Guild() { return h.stage().Guild().Guild(); }
    CWndBase* Panel(int id) { return h.Child(wnd, id); }
    // Shows one page, as the window's tabs do.
    void ShowPage(int panel) {
        for (int id : {579, 580, 581, 693}) Panel(id)->Show(id == panel);
    }
    CWndList* Members() { return dynamic_cast<CWndList*>(h.Child(wnd, 621)); }
    CWndList* Contribs() { return dynamic_cast<CWndList*>(h.Child(wnd, 695)); }
    std::string Shown(int id) {
        auto* text = dynamic_cast<CWndStatic*>(h.Child(wnd, id));
        return text ? text->ShownText() : "<none>";
    }
    // The member ids of the list's rows, in order.
    std::vector<uint32_t> RowIds() {
        std::vector<uint32_t> ids;
        for (int row = 0; row < Members()->GetItemCount(); ++row) {
            const auto* r = static_cast<const GuildMemberRow*>(Members()->GetItemData(row));
            ids.push_back(r ? r->memberId : 0);
        }
        return ids;
    }
    void SelectMember(uint32_t id) {
        const std::vector<uint32_t> ids = RowIds();
        const auto at = std::find(ids.begin(), ids.end(), id);
        ASSERT_NE(at, ids.end()) << id;
        SelectRow(Members(), int(at - ids.begin()));
    }
    // One row selected, as a click in a list that keeps one selected does.
    static void SelectRow(CWndList* list, int row) {
        for (int r = 0; r < list->GetItemCount(); ++r) list->SetSel(r, false, false);
        list->SetSel(row, true, true);
    }
    void AddContribRecord(int id, int item, int unit, int value) {
        if (!contribTable) {
            kGcontribTable.store->Allocate(size_t(kGcontribTable.max));
            contribTable = true;
        }
        auto* record = static_cast<GcontribDefine*>(kGcontribTable.store->NewRecord());
        record->id = id;
        record->item = item;
        record->num = unit;
        record->fame = value;
        kGcontribTable.store->Place(id, record);
    }
    std::vector<std::string> Sent() {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
        std::vector<std::string> hex;
        for (const auto& frame : frames) hex.push_back(testing_support::Hex(frame));
        return hex;
    }

    WindowLogicHarness h;
    stage_test::RequestCapture capture;
    CWndBase* wnd = nullptr;
    bool contribTable = false;
    bool stageTable = false;
};

// The member limit by level, as one table: below 1 and levels 1 to 4 step by ten from 30; level 5
// and above (11 included) hold 70.
TEST(GuildMemberLimit, FollowsTheLevelTable) {
    const std::pair<int32_t, int> cases[] = {{-1, 30}, {0, 30}, {1, 30}, {2, 40}, {3, 50}, {4, 60},
                                             {5, 70}, {10, 70}, {11, 70}, {INT32_MAX, 70}, {INT32_MIN, 30}};
    for (auto [level, limit] : cases) EXPECT_EQ(guild_window::GuildMemberLimit(level), limit) << level;
}

// The information page: 42 members of a level-3 guild against its limit of 50, the unsigned total
// past 2^31, the rank names and each rank's two permission ticks; the live texts follow the guild.
TEST_F(GuildWindow, InformationPageShowsCountLimitTotalAndRanks) {
    ShowPage(580);
    h.side().UpdateGuildWnd();
    EXPECT_EQ(Shown(658), "42 / 50");
    EXPECT_EQ(Shown(657), "3000000000");
    EXPECT_EQ(Shown(710), "40");
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Shown(598 + k), "R" + std::to_string(k));
    const bool ticks[8] = {true, true, true, true, true, false, false, false};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(h.Child(wnd, 602 + i)->GetCheckFlag(), ticks[i]) << 602 + i;
    EXPECT_EQ(Shown(660), "T1787");  // no region is the guild's

    ASSERT_TRUE(h.Run("game.initguildwnd()"));
    EXPECT_EQ(Shown(654), "Dawn");
    EXPECT_EQ(Shown(655), "Second");
    EXPECT_EQ(Shown(656), "3");
    std::snprintf(Guild().block.name, sizeof Guild().block.name, "%s", "Dusk");
    std::array<uint8_t, GuildBlock::kSize> bytes = Guild().block.bytes;
    bytes[8] = 6;
    Guild().block.bytes = bytes;
    h.side().UpdateGuildWnd();
    EXPECT_EQ(Shown(654), "Dusk");
    EXPECT_EQ(Shown(656), "6");
    EXPECT_EQ(Shown(658), "42 / 70");
}

// The member page: online members only until the tick asks for all; a member seen today shows
// text 680, others text 649 with the days; each row and cell holds the member's id.
TEST_F(GuildWindow, MemberPageListsOfflineMembersOnlyOnRequest) {
    ShowPage(581);
    ASSERT_TRUE(h.Run("GUILD_SORT_KIND = " + std::to_string(9)));  // no key: the members' id order
    h.side().UpdateGuildWnd();
    std::vector<uint32_t> online;
    for (const auto& [id, m] : Guild().members)
        if (guild_window::ViewOf(m).online) online.push_back(id);
    EXPECT_EQ(RowIds(), online);
    EXPECT_EQ(online.size(), 28u);
    const std::vector<std::string> rows = WindowLogicHarness::ListRows(Members());
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "T680");        // the own character, 0 days
    EXPECT_EQ(rows[1], "T649[1]");     // member 2001
    for (int n = 0; n < 3; ++n) {
        const auto* cell = static_cast<const GuildMemberRow*>(Members()->GetSubItemData(1, n));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->memberId, 2001u);
    }
    h.Child(wnd, 612)->SetCheckFlag(true);
    h.side().UpdateGuildWnd();
    EXPECT_EQ(Members()->GetItemCount(), 42);
    EXPECT_EQ(h.Number("game.getcurmemberid()"), kOwnId);  // row 0 chosen when none was
}

// The selection survives a refill and a member who left resolves to nothing.
TEST_F(GuildWindow, SelectedMemberIsKeptAndALeftMemberResolvesToNone) {
    ShowPage(581);
    h.Child(wnd, 612)->SetCheckFlag(true);
    h.side().UpdateGuildWnd();
    SelectMember(2005);
    ASSERT_TRUE(h.Run("GUILD_SORT_KIND = " + std::to_string(3)));
    h.side().UpdateGuildWnd();
    EXPECT_EQ(h.Number("game.getcurmemberid()"), 2005);
    EXPECT_EQ(h.Text("game.getcurmembername()"), "M95");
    Guild().members.erase(2005);
    EXPECT_EQ(h.Number("game.getcurmemberid()"), 0);
    EXPECT_EQ(h.Text("game.getcurmembername()"), "");
    // The own rank holds every bit; with the left member there is no selection to test.
    EXPECT_TRUE(h.True("game.isallowguild(0x80000)"));
}

// Each sort key against Python's sorted() of the same values (names as bytes, Big5 lead bytes
// and letters of both cases among them); direction 0 is descending.
TEST_F(GuildWindow, MemberSortKeysFollowPythonsOrder) {
    OwnGuild& g = Guild();
    const std::vector<std::string> names = {"bob", "Bob", "\xb0\xa1x", "a", "\xa4\x40", "Zed", "b", "~"};
    g.members.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        const uint32_t id = 3000 + uint32_t(i);
        g.members[id] = Member(id, names[i], int32_t((i * 7) % 5) - 1, uint8_t((i * 3) % 4), uint8_t(i % 4), true);
    }
    ShowPage(581);
    for (int key = 0; key < 4; ++key) {
        for (int dir = 0; dir < 2; ++dir) {
            SCOPED_TRACE(testing::Message() << "key " << key << " dir " << dir);
            ASSERT_TRUE(h.Run("GUILD_SORT_KIND = " + std::to_string(key)));
            ASSERT_TRUE(h.Run("GUILD_SORT_DIR = " + std::to_string(dir)));
            h.side().UpdateGuildWnd();
            std::string values;
            for (uint32_t id : RowIds()) {
                const guild_window::MemberView m = guild_window::ViewOf(g.members.at(id));
                const std::string value = key == 0   ? std::to_string(m.days)
                                          : key == 1 ? testing_support::Hex(m.name)
                                          : key == 2 ? std::to_string(m.cls)
                                                     : std::to_string(m.rank);
                values += value + " ";
            }
            std::string input;
            for (size_t i = 0; i < names.size(); ++i) {
                const guild_window::MemberView m = guild_window::ViewOf(g.members.at(3000 + uint32_t(i)));
                input += key == 0   ? std::to_string(m.days)
                         : key == 1 ? testing_support::Hex(m.name)
                         : key == 2 ? std::to_string(m.cls)
                                    : std::to_string(m.rank);
                input += "\n";
            }
            const std::string script = std::string(
                "import sys\nv=sys.stdin.read().split()\n") +
                (key == 1 ? "k=lambda s: bytes.fromhex(s)\n" : "k=int\n") +
                "print(' '.join(sorted(v, key=k, reverse=" + (dir == 0 ? "True" : "False") + ")) + ' ', end='')\n";
            std::string expected;
            ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &expected, input), 0);
            EXPECT_EQ(values, expected);
        }
    }
}

// The special flags of the permission check against the selected member's rank 0 to 3 and the
// own member, as one table (the own rank holds every bit).
TEST_F(GuildWindow, PermissionFlagsFollowTheSelectedMembersRank) {
    ShowPage(581);
    h.Child(wnd, 612)->SetCheckFlag(true);
    ASSERT_TRUE(h.Run("GUILD_SORT_KIND = " + std::to_string(9)));
    h.side().UpdateGuildWnd();
    struct Case {
        uint32_t selected;  // 2000 + i has rank i % 4; the own member has rank 0
        uint32_t flag;
        bool allowed;
    };
    const Case cases[] = {
        {2000, 0x20000, true},   {kOwnId, 0x20000, false},
        {2000, 0x40000, false},  {2001, 0x40000, false}, {2002, 0x40000, true},  {2003, 0x40000, true},
        {2000, 0x80000, false},  {2001, 0x80000, true},  {2002, 0x80000, true},  {2003, 0x80000, false},
        {2000, 0x100000, false}, {2001, 0x100000, true}, {2002, 0x100000, true}, {2003, 0x100000, true},
        {2000, 0x1, true},       {kOwnId, 0x4, true},
    };
    for (const Case& c : cases) {
        SelectMember(c.selected);
        EXPECT_EQ(h.True("game.isallowguild(" + std::to_string(c.flag) + ")"), c.allowed)
            << c.selected << " " << std::hex << c.flag;
    }
    // Own rank 2 holds bit 0 only; a rank outside the table reads no word at all.
    Guild().members[kOwnId] = Member(kOwnId, "Aster", 0, 1, 2, true);
    SelectMember(2002);
    EXPECT_TRUE(h.True("game.isallowguild(0x80001)"));
    EXPECT_FALSE(h.True("game.isallowguild(0x2)"));
    Guild().members[kOwnId] = Member(kOwnId, "Aster", 0, 1, 7, true);
    EXPECT_FALSE(h.True("game.isallowguild(0xFFFFFFFF)"));
    Guild().members.erase(kOwnId);
    EXPECT_FALSE(h.True("game.isallowguild(0x1)"));
}

// The option name: an online member other than the own character, else "NULL".
TEST_F(GuildWindow, OptionNameOnlyForOtherOnlineMembers) {
    ShowPage(581);
    h.Child(wnd, 612)->SetCheckFlag(true);
    ASSERT_TRUE(h.Run("GUILD_SORT_KIND = " + std::to_string(9)));
    h.side().UpdateGuildWnd();
    const std::string list = std::to_string(Members()->handle);
    EXPECT_EQ(h.Text("game.getguildoptionname(" + list + ", 0)"), "NULL");  // the own character
    EXPECT_EQ(h.Text("game.getguildoptionname(" + list + ", 1)"), "NULL");  // 2000, offline
    EXPECT_EQ(h.Text("game.getguildoptionname(" + list + ", 2)"), "M99");
    EXPECT_EQ(h.Text("game.getguildoptionname(" + list + ", 99)"), "NULL");
    EXPECT_EQ(h.Text("game.getguildoptionname(0, 2)"), "NULL");
}

// Rank permissions: 1 and 2 are set and cleared, another value changes nothing; command 8 goes
// with the word every time (a rank outside the table with no word).
TEST_F(GuildWindow, ChangeGuildPermEditsOnlyValuesOneAndTwo) {
    struct Case {
        const char* lua;
        uint32_t word;  // rank 3's word afterwards
        const char* frame;
    };
    const Case cases[] = {
        {"game.changeguildperm(3, 2, true)", 2, "1700" "4300" "00000000" "08" "00000000" "03000000" "02000000" "00000000"},
        {"game.changeguildperm(3, 4, true)", 2, "1700" "4300" "00000000" "08" "00000000" "03000000" "02000000" "00000000"},
        {"game.changeguildperm(3, 1, true)", 3, "1700" "4300" "00000000" "08" "00000000" "03000000" "03000000" "00000000"},
        {"game.changeguildperm(3, 2, false)", 1, "1700" "4300" "00000000" "08" "00000000" "03000000" "01000000" "00000000"},
        {"game.changeguildperm(9, 1, true)", 1, "1700" "4300" "00000000" "08" "00000000" "09000000" "00000000" "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(Guild().block.values[3], c.word);
        EXPECT_EQ(Sent(), std::vector<std::string>{c.frame});
    }
}

// The notice: 1023 bytes are kept and sent, 1024 give text 1826 and keep the old notice.
TEST_F(GuildWindow, NoticeIsKeptUpTo1023Bytes) {
    ShowPage(579);
    ASSERT_TRUE(h.Run("game.guildcommand(10, 0, 0, string.rep('n', 1023))"));
    EXPECT_EQ(Guild().Notice(), std::string(1023, 'n'));
    EXPECT_EQ(Sent().size(), 1u);
    ASSERT_TRUE(h.Run("game.guildcommand(10, 0, 0, string.rep('x', 1024))"));
    EXPECT_EQ(Guild().Notice(), std::string(1023, 'n'));
    EXPECT_TRUE(Sent().empty());
    ASSERT_FALSE(GetSystemMessages().empty());
    EXPECT_EQ(GetSystemMessages().back().text, "T1826");
    h.side().UpdateGuildWnd();
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, 583)), std::string(1023, 'n'));
    Guild().SetNotice("Meet at the well.");
    h.side().UpdateGuildWnd();
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(wnd, 583)), "Meet at the well.");
}

// The contribution page: with GUILD_CAN_CONTRIB_ONLY 1 a record needs a whole unit of items
// (4 of a unit-5 record list nothing); chosen counts stay across refills capped at the new
// maximum; setcontribnum clamps to 0 and the maximum; the total sums count x value.
TEST_F(GuildWindow, ContributionPageCountsClampsAndSums) {
    constexpr int kHerb = 5001, kOre = 5002;
    h.AddItemRecord(kHerb, 1, 11);
    h.AddItemRecord(kOre, 1, 12);
    AddContribRecord(1, kHerb, 5, 10);
    AddContribRecord(2, kOre, 2, 3);
    CItems& bag = h.stage().ownItems;
    h.PutItem(bag, 20, 0x100000020, kHerb, 4);
    h.PutItem(bag, 21, 0x100000021, kOre, 9);
    ShowPage(693);
    ASSERT_TRUE(h.Run("GUILD_CAN_CONTRIB_ONLY = " + std::to_string(1)));
    ASSERT_TRUE(h.Run("game.updatecontriblist()"));
    EXPECT_TRUE(h.Child(wnd, 697)->GetCheckFlag());
    ASSERT_EQ(Contribs()->GetItemCount(), 1);  // 4 herbs make no unit of 5
    EXPECT_EQ(static_cast<const ContribRow*>(Contribs()->GetItemData(0))->limit, 4);

    ASSERT_TRUE(h.Run("GUILD_CAN_CONTRIB_ONLY = " + std::to_string(0)));
    ASSERT_TRUE(h.Run("game.updatecontriblist()"));
    ASSERT_EQ(Contribs()->GetItemCount(), 2);
    SelectRow(Contribs(), 1);
    struct Case {
        int amount, count;
    };
    for (const Case& c : {Case{-5, 0}, Case{3, 3}, Case{99, 4}, Case{INT32_MIN, 0}}) {
        ASSERT_TRUE(h.Run("game.setcontribnum(" + std::to_string(c.amount) + ")"));
        EXPECT_EQ(h.Number("game.getcontribnum()"), c.count) << c.amount;
        EXPECT_EQ(Shown(698), std::to_string(c.count));
        EXPECT_EQ(Shown(701), std::to_string(c.count * 3));
        EXPECT_EQ(WindowLogicHarness::Enabled(h.Child(wnd, 702)), c.count > 0);
    }
    EXPECT_EQ(Shown(708), "40");
    ASSERT_TRUE(h.Run("game.setcontribnum(4)"));
    // Fewer items: the kept count falls to the new maximum, the selection stays.
    bag.DeleteSlot(21);
    h.PutItem(bag, 21, 0x100000021, kOre, 5);
    ASSERT_TRUE(h.Run("game.updatecontriblist()"));
    EXPECT_EQ(h.Number("game.getcontribnum()"), 2);
    EXPECT_EQ(Contribs()->GetSelIndex(), 1);
    ASSERT_TRUE(h.Run("game.guildcontrib(1)"));
    EXPECT_EQ(Sent(), std::vector<std::string>{"0a00" "4b00" "01" "01" "8a13" "02000000"});

    // At level 10 the amount is not changed: text 1769 in a message box.
    MakeGuild(10);
    ASSERT_TRUE(h.Run("game.setcontribnum(1)"));
    EXPECT_EQ(h.Number("game.getcontribnum()"), 2);
}

// The logo: the icon of the mark, else the guild's picture loaded and asked for; a guild name
// that is no safe file name loads and asks for nothing.
TEST_F(GuildWindow, LogoOfAnUnsafeGuildNameIsNeitherLoadedNorRequested) {
    CWndBase* gvg = h.Open(9810, "WND_GVG");
    ASSERT_NE(gvg, nullptr);
    Guild().block.mark = 5;
    guild_window::ShowGuildLogo(h.stage(), gvg->handle);
    EXPECT_EQ(h.ControlIcon(h.Child(gvg, 25171)), 805);
    Guild().block.mark = 0;
    for (const char* name : {"../x", "a/b", "a\\b", "..", "C:x", "c:\\x", ""}) {
        SCOPED_TRACE(name);
        h.stage().ownGuildName = name;
        const uint32_t from = GetTraceRing().Counter();
        guild_window::ShowGuildLogo(h.stage(), gvg->handle);
        EXPECT_EQ(h.ControlIcon(h.Child(gvg, 25171)), 801);
        int refused = 0;
        for (const stage_test::TraceEvent& e : stage_test::TracesSince(from)) refused += e.name == "GuildLogo:unsafe name";
        EXPECT_EQ(refused, 1);
    }
}

// Guild creation: an empty name or one over 32 bytes opens the message box with text 654 and
// sends nothing; a name of 32 bytes goes as out-id 65; in a guild nothing happens.
TEST_F(GuildWindow, CreateGuildChecksTheNameInBytes) {
    MakeGuild(3);
    ASSERT_TRUE(h.Run("game.createguild('Free', 1)"));
    EXPECT_TRUE(Sent().empty());  // already in a guild
    Guild() = OwnGuild();
    for (const std::string& name : {std::string(), std::string(33, 'a')}) {
        ASSERT_TRUE(h.Run("game.createguild('" + name + "', 1)"));
        EXPECT_TRUE(Sent().empty()) << name.size();
    }
    const std::string name(32, 'g');
    ASSERT_TRUE(h.Run("game.createguild('" + name + "', 2)"));
    EXPECT_EQ(Sent(), std::vector<std::string>{"2700" "4100" + testing_support::Hex(name) + "00" "02000000"});
    EXPECT_FALSE(h.True("game.inguild()"));
}

// Guild versus guild: 343 without a payload; 344 and 345 from the selected battle row {7, 3, 9}
// as round - 1, id and value; nothing without a selected row.
TEST_F(GuildWindow, GvGRequestsFromTheSelectedBattle) {
    ASSERT_TRUE(h.Run("game.getgvginfo()"));
    EXPECT_EQ(Sent(), std::vector<std::string>{"0200" "5701"});
    CWndBase* gvg = h.Open(9810, "WND_GVG");
    auto* list = dynamic_cast<CWndGvGBattleList*>(h.Child(gvg, 25132));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(h.True("game.gvgcheckin() == nil"));
    EXPECT_TRUE(Sent().empty());
    GvGBattleRow row;
    row.battleId = 7, row.round = 3, row.value = 9, row.flags = 1;
    list->SetBattle(row, 0);
    EXPECT_TRUE(h.True("game.gvgcheckin() ~= nil"));
    ASSERT_TRUE(h.Run("game.gvgattend()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0b00" "5801" "02" "07000000" "09000000",
                                                "0b00" "5901" "02" "07000000" "09000000"}));
}

// The territory: the region whose owner record names guild 77 gives its stage, whose Stage record
// names it; without one (or for another guild) text 1787.
TEST_F(GuildWindow, TerritoryIsTheStageOfTheGuildsRegion) {
    static const char kStageName[] = "Morningwind";
    kStageTable.store->Allocate(size_t(kStageTable.max));
    stageTable = true;
    auto* stage = static_cast<StageDefine*>(kStageTable.store->NewRecord());
    stage->name = kStageName;
    kStageTable.store->Place(4, stage);
    auto owner = [](uint32_t guild) {
        std::vector<uint8_t> record(44, 0);
        for (size_t k = 0; k < 4; ++k) record[k] = uint8_t(guild >> (8 * k));
        return record;
    };
    ShowPage(580);
    h.stage().ownerRecords[3] = owner(12);
    h.side().UpdateGuildWnd();
    EXPECT_EQ(Shown(660), "T1787");
    h.stage().ownerRecords[4] = owner(kGuildId);
    h.side().UpdateGuildWnd();
    EXPECT_EQ(Shown(660), "Morningwind");
    Guild() = OwnGuild();  // out of the guild: no territory
    h.side().UpdateGuildWnd();
    EXPECT_EQ(Shown(660), "T1787");
}

// The rejoin wait: text 688 with the time left while it lasts, text 665 once it is over.
TEST_F(GuildWindow, NoGuildMessageTellsTheRejoinWait) {
    h.SetWallTime(1000000);
    Guild().rejoinAt = 1000000 + 90;
    ASSERT_TRUE(h.Run("game.shownoguildmsg()"));
    ASSERT_FALSE(GetSystemMessages().empty());
    EXPECT_EQ(GetSystemMessages().back().text.rfind("T688[", 0), 0u) << GetSystemMessages().back().text;
    Guild().rejoinAt = 1000000;
    ASSERT_TRUE(h.Run("game.shownoguildmsg()"));
    EXPECT_EQ(GetSystemMessages().back().text, "T665");
}

}  // namespace guild_window_test
