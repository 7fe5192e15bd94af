// The world-boss list through the stage's handlers of the local server's messages 409 to 411, in
// the Asia/Taipei time zone on the injected wall clock and server clock offset: the countdown to
// a boss's appearance and to its end, the order of the list, additions and removals, the boss
// window's list and the mini-map icon, the ranking window, extreme announcements, and messages
// that break their length rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/npc_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_boss.h"
#include "client/progression/world_boss/world_boss_info.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"

namespace world_boss_test {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

// 1 January 2027, 00:00 in Taipei (UTC+8).
constexpr int64_t kMidnight = 1798732800;
// Hours and minutes outside their usual ranges simply carry, which the out-of-range test relies
// on: LocalAt(99, 30, 0) is 03:30 four days after kMidnight.
constexpr int64_t LocalAt(int hour, int minute, int second) { return kMidnight + hour * 3600 + minute * 60 + second; }

// Bosses 7 and 8 on the meadow (stage 2); 9's monster and 10's map have no record.
const char* const kBosses =
    R"(<root><worldboss id="7" monster_id="901" map_id="2" spawn_time="20:00"/>)"
    R"(<worldboss id="8" monster_id="902" map_id="2" spawn_time="20:00"/>)"
    R"(<worldboss id="9" monster_id="999" map_id="2" spawn_time="20:00"/>)"
    R"(<worldboss id="10" monster_id="901" map_id="77" spawn_time="20:00"/></root>)";

// The boss window (its list), the ranking window (its list), the mini map with the boss icon and
// the icon's two pictures.
const char* const kWindows =
    R"(<icon id="16701" dir="wnd" normal="wbwait"/><icon id="16702" dir="wnd" normal="wbactive"/>)"
    R"(<window id="16707" class="1" style="1" range="0,0,500,300"><child>16708</child></window>)"
    R"(<window id="16708" class="0xD0009" style="0x5000001" range="0,0,480,280" cols="1" rows="5"/>)"
    R"(<window id="16717" class="1" style="1" range="0,0,500,300"><child>16718</child></window>)"
    R"(<window id="16718" class="0xE0009" style="0x5000001" range="0,0,480,280" cols="1" rows="11"/>)"
    R"(<window id="16400" class="1" style="1" range="0,0,100,100"><child>16701</child></window>)"
    R"(<window id="16701" class="1" style="0" range="0,0,40,40"/>)";

// The hour, minute and second give the appearance and `minutes` the length from there on: 20, 0, 0
// with 30 means an end at 20:30. The parameters are not checked, so tests can pass hour 99 or
// minute -30.
std::string Boss(int id, int hour, int minute, int second, int minutes, int variant = 0) {
    // The text has to begin with the brace, because State() cuts off the first character and puts
    // the kind in front of the remaining fields.
    return "{\"boss_id\": " + std::to_string(id) + ", \"hour\": " + std::to_string(hour) + ", \"minute\": " +
           std::to_string(minute) + ", \"second\": " + std::to_string(second) + ", \"minutes\": " +
           std::to_string(minutes) + ", \"variant\": " + std::to_string(variant) + "}";
}
std::string List(const std::vector<std::string>& bosses) {
    std::string json = "{\"records\": [";
    // The separator goes before every record but the first, so an empty vector gives an empty
    // array, which the encoder turns into a list of no bosses.
    for (size_t k = 0; k < bosses.size(); ++k) json += (k ? ", " : "") + bosses[k];
    return json + "]}";
}
// Message 410's values: the kind and a boss's fields.
std::string State(int kind, const std::string& boss) { return "{\"kind\": " + std::to_string(kind) + ", " + boss.substr(1); }

// Each test gets its own stage with two monsters, one map, the boss window and the mini map.
// Messages go in through Send(), time moves through SetNow() or TickAt(), and results are read
// back as short strings, so that one comparison covers order, variant, status text and active
// mark.
class WorldBosses : public ::testing::Test {
protected:
    void SetUp() override {
        // Both stores need their slots before records are placed in them below.
        kNpcTable.store->Allocate(size_t(kNpcTable.max));
        kStageTable.store->Allocate(size_t(kStageTable.max));
        // Only monsters 901 and 902 get a record. Boss 9 names monster 999, which stays without
        // one, so its announcement has to be dropped.
        for (auto [id, name, level] : {std::tuple{901, "Old Wyrm", 60}, std::tuple{902, "Stone Maw", 45}}) {
            NpcDefine npc{};
            npc.name = name;
            npc.level = level;
            PlaceNpcRecord(id, npc);
        }
        // The stage record is allocated by its own store and placed at index 2, the map of bosses
        // 7 and 8. Index 77, the map of boss 10, stays empty. TearDown releases the store.
        auto* meadow = static_cast<StageDefine*>(kStageTable.store->NewRecord());
        meadow->name = "Green Meadow";
        kStageTable.store->Place(2, meadow);
        // The definitions have to be on disk before WorldBoss::Load() runs.
        f_.WriteFile("setting/worldboss.xml", kBosses);
        ASSERT_TRUE(WorldBoss::Load());
        SetServerClockOffset(0);
        // Ten minutes before the usual 20:00 appearance, hence the "Coming in 10:00" of the tests
        // that do not move the clock.
        SetNow(LocalAt(19, 50, 0));
        ASSERT_TRUE(f_.LoadStrings({{3925, "Coming in %s"}, {1031, "Gold"}, {1032, "Silver"}}));
        ASSERT_TRUE(f_.LoadWindows(kWindows));
        // These two script functions are replaced by recorders, so a call is noted and read
        // through Calls(), but no window is closed or created by it.
        f_.Record({"CloseWorldBossWnd", "CreateWorldBossRankWnd"});
        bossWindow_ = f_.Open(16707, "WND_WORLD_BOSS");
        miniMap_ = f_.Open(16400, "WND_MINIMAP");
        ASSERT_NE(bossWindow_, nullptr);
        ASSERT_NE(miniMap_, nullptr);
    }
    // The clock offset, the boss definitions and both tables live outside the fixture object. They
    // are put back here so that the next test starts without this one's state.
    void TearDown() override {
        SetServerClockOffset(0);
        WorldBoss::Release();
        kStageTable.store->Release();
        kNpcTable.store->Release();
    }

    CWorldBossInfo& bosses() { return f_.progression().worldBoss; }
    void SetNow(int64_t seconds) { f_.clock().SetWallMicroseconds(uint64_t(seconds) * 1000000); }
    void Send(int id, const std::string& values) { f_.Receive(EncodeServerMessage(id, values)); }
    // The entries as "id/variant status[*]" (* while active), in list order.
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        // The list is written in its stored order without sorting, so comparisons also check where
        // an entry was inserted.
        for (const WorldBossEntry& e : bosses().bosses())
            out.push_back(std::to_string(e.bossId) + "/" + std::to_string(e.variant) + " " + e.status + (e.active ? "*" : ""));
        return out;
    }
    int ListRows() {
        auto* list = dynamic_cast<CWndList*>(f_.ui().Wnd().FindChild(bossWindow_->handle, CWorldBossInfo::kBossList));
        // A missing control or one of another class gives -1, which cannot be mistaken for an
        // empty list's 0.
        return list ? list->GetItemCount() : -1;
    }
    CWndBase* Icon() { return f_.ui().Wnd().FindChild(miniMap_->handle, CWorldBossInfo::kMiniMapIcon); }
    // The icon shown on the mini map: -1 hidden, else the id of its picture (0: none).
    int IconShown() {
        CWndBase* icon = Icon();
        if (!icon || !icon->visible) return -1;
        if (!icon->mainIcon) return 0;
        // The shown icon carries no id of its own here, so it is recognised by sharing its
        // `sequences` pointer with one of the loaded icon definitions.
        for (const auto& [id, definition] : f_.ui().Wnd().IconDefinitions())
            if (definition.sequences && definition.sequences == icon->mainIcon->sequences) return id;
        return 0;
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> calls = f_.RecordedCalls();
        // Reading also clears the record, so each check sees just the calls made since the
        // previous one.
        f_.ForgetRecordedCalls();
        return calls;
    }
    // One in-game tick's countdown pass at the given local time.
    void TickAt(int64_t seconds) {
        SetNow(seconds);
        f_.stage().progression().UpdateWorldBossCountdowns();
    }

    FeatureFixture f_;
    testing_support::ScopedTimeZone tz_{"Asia/Taipei"};
    CWndBase* bossWindow_ = nullptr;
    CWndBase* miniMap_ = nullptr;
};

TEST_F(WorldBosses, ABossCountsDownToItsAppearanceThenToItsEnd) {
    // The appearance at 20:00 plus 30 minutes gives the end time 20:30 and the duration of 1800
    // seconds checked below.
    Send(409, List({Boss(7, 20, 0, 0, 30)}));
    ASSERT_EQ(bosses().bosses().size(), 1u);
    const WorldBossEntry& boss = bosses().bosses()[0];
    EXPECT_EQ(boss.endTime, LocalAt(20, 30, 0));
    EXPECT_EQ(boss.duration, 1800);
    EXPECT_STREQ(boss.name, "Old Wyrm");
    EXPECT_STREQ(boss.place, "Green Meadow");
    EXPECT_STREQ(boss.level, "60");
    EXPECT_EQ(ListRows(), 1);
    EXPECT_EQ(IconShown(), CWorldBossInfo::kIconWaiting);
    struct Case {
        // `at` is the local wall time and `serverOffset` the seconds the server is ahead. `last`
        // is the wall time of the last pass that ran, which stays behind `at` when a pass was
        // skipped.
        int64_t at;
        int64_t serverOffset;
        const char* entry;
        int active;
        int64_t last;
    };
    // At 19:58:30 there are 90 seconds to go, shown as 01:30. A second later, with the server 60
    // seconds ahead, it is 19:59:31 there, which leaves 29. At 20:10 the text changes to the time
    // left until 20:30. The last case depends on the one before it: 19:00 is earlier than the
    // recorded 20:31, so the pass is skipped and the old text stays.
    const Case cases[] = {
        {LocalAt(19, 58, 30), 0, "7/0 Coming in 01:30", 0, LocalAt(19, 58, 30)},
        {LocalAt(19, 58, 31), 60, "7/0 Coming in 00:29", 0, LocalAt(19, 58, 31)},  // the server a minute ahead
        {LocalAt(20, 10, 0), 0, "7/0 20:00*", 1, LocalAt(20, 10, 0)},
        {LocalAt(20, 31, 0), 0, "7/0 00:00*", 1, LocalAt(20, 31, 0)},  // ended: listed until removed
        {LocalAt(19, 0, 0), 0, "7/0 00:00*", 1, LocalAt(20, 31, 0)},   // a clock gone back waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SetServerClockOffset(c.serverOffset);
        TickAt(c.at);
        EXPECT_EQ(Entries(), std::vector<std::string>{c.entry});
        EXPECT_EQ(bosses().activeCount(), c.active);
        EXPECT_EQ(IconShown(), CWorldBossInfo::kIconWaiting) << "the tick does not refresh the icon";
        EXPECT_EQ(bosses().lastCountdownTime(), c.last);
    }
    // game.WorldBossOpen runs the pass whatever the time and refreshes the icon and the list.
    SetServerClockOffset(0);
    // This is earlier than the last pass at 20:31, so an ordinary tick would still be skipped. The
    // changed text therefore shows that opening the window does not look at the last pass.
    SetNow(LocalAt(20, 10, 0));
    ASSERT_TRUE(f_.Run("game.WorldBossOpen()"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"7/0 20:00*"});
    EXPECT_EQ(IconShown(), CWorldBossInfo::kIconActive);
    EXPECT_EQ(ListRows(), 1);
    WorldBossInfoRecord row;
    UiRecordServices* services = GetUiService<UiRecordServices>();
    ASSERT_NE(services, nullptr);
    ASSERT_EQ(services->WorldBossCount(), 1);
    ASSERT_TRUE(services->WorldBossRecord(0, &row));
    // The row handed to the window repeats the entry's texts. The expected last field is 0
    // although this boss has already appeared.
    EXPECT_EQ(std::string(row.name) + "|" + row.text2 + "|" + row.text3 + "|" + row.text4 + "|" + std::to_string(row.alive),
              "Old Wyrm|Green Meadow|60|20:00|0");
    // There is one entry, so index 1 is the first one past the end and is refused.
    EXPECT_FALSE(services->WorldBossRecord(1, &row));
    // A pass runs at most once a wall-clock second.
    SetServerClockOffset(-30);
    // The offset of -30 makes a second pass visible: the server time would be 20:09:30 and the
    // text 20:30. That it stays at 20:00 proves the pass was skipped, since 900 milliseconds later
    // is still the same whole second.
    f_.clock().SetWallMicroseconds(uint64_t(LocalAt(20, 10, 0)) * 1000000 + 900000);
    f_.stage().progression().UpdateWorldBossCountdowns();
    EXPECT_EQ(Entries(), std::vector<std::string>{"7/0 20:00*"}) << "not again within the same second";
    // The next whole second lets the pass run: 20:10:01 less 30 seconds is 20:09:31, which leaves
    // 20:29 until 20:30.
    TickAt(LocalAt(20, 10, 1));
    EXPECT_EQ(Entries(), std::vector<std::string>{"7/0 20:29*"});
}

TEST_F(WorldBosses, TheListKeepsItsOrderAndItsEntriesByIdAndVariant) {
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        // `entries` is the whole list after the message, not only the change, since every case
        // starts from the list the previous one left.
        std::vector<std::string> entries;
        std::vector<std::string> calls;
    };
    // A kind the server does not define (the encoder knows none): kind 1's bytes with kind 5.
    std::vector<uint8_t> unknownKind = EncodeServerMessage(410, State(1, Boss(8, 0, 0, 0, 0)));
    // Byte 2 holds the kind. The altered message names boss 8, which is in the list at that point,
    // so treating it as a removal would be noticed.
    unknownKind[2] = 5;
    auto m = [](int id, const std::string& values) { return EncodeServerMessage(id, values); };
    // All cases run at 19:50. Boss 7 ends at 20:00 plus 30 minutes and boss 8 at 20:10 plus 20,
    // both 20:30, so the one announced later stands first. Variant 1 of boss 7 runs from 19:45 to
    // 20:15, so it is active with 25:00 left, and its earlier end puts it on top. Reordering the
    // cases changes the expected lists.
    const Case cases[] = {
        {"a list; equal ends: the later one first; bosses without records dropped",
         m(409, List({Boss(7, 20, 0, 0, 30), Boss(9, 20, 0, 0, 5), Boss(8, 20, 10, 0, 20), Boss(10, 19, 0, 0, 5)})),
         {"8/0 Coming in 20:00", "7/0 Coming in 10:00"}, {}},
        {"a list of none changes nothing", m(409, List({})), {"8/0 Coming in 20:00", "7/0 Coming in 10:00"}, {}},
        {"a kind-0 addition of an entry that exists", m(410, State(0, Boss(7, 21, 0, 0, 30))),
         {"8/0 Coming in 20:00", "7/0 Coming in 10:00"}, {}},
        {"a kind-2 addition of another variant", m(410, State(2, Boss(7, 19, 45, 0, 30, 1))),
         {"7/1 25:00*", "8/0 Coming in 20:00", "7/0 Coming in 10:00"}, {}},
        {"an unknown kind", unknownKind, {"7/1 25:00*", "8/0 Coming in 20:00", "7/0 Coming in 10:00"}, {}},
        {"kind 1 removes the variant-0 entry", m(410, State(1, Boss(7, 0, 0, 0, 0))), {"7/1 25:00*", "8/0 Coming in 20:00"},
         {}},
        {"kind 1 for an id whose only entry has variant 1", m(410, State(1, Boss(7, 0, 0, 0, 0))),
         {"7/1 25:00*", "8/0 Coming in 20:00"}, {}},
        {"kind 3 removes the other variant", m(410, State(3, Boss(7, 0, 0, 0, 0))), {"8/0 Coming in 20:00"}, {}},
        {"the last entry goes", m(410, State(1, Boss(8, 0, 0, 0, 0))), {}, {"CloseWorldBossWnd()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f_.Receive(c.message);
        EXPECT_EQ(Entries(), c.entries);
        EXPECT_EQ(ListRows(), int(c.entries.size()));
        // An empty list hides the icon. Otherwise one active boss is enough for the active
        // picture; the sum works because kIconActive is the id right after kIconWaiting.
        EXPECT_EQ(IconShown(), c.entries.empty() ? -1 : CWorldBossInfo::kIconWaiting + (bosses().activeCount() > 0));
        // Only the removal that empties the list may ask the script to close the boss window.
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(WorldBosses, AnnouncementsOutOfRangeAreCarriedIntoTheirEndTimes) {
    // 0x7FFFFFFF minutes (over 4,000 years) and hour 99 (four days on): the end times come from
    // 64-bit arithmetic and the local-time conversion, and sort by their value.
    Send(409, List({Boss(7, 20, 0, 0, 0x7FFFFFFF), Boss(8, 99, 0, 0, 30), Boss(7, 12, -30, 125, 10, 1)}));
    // Boss 7 appears twice because entries are told apart by id and variant together.
    ASSERT_EQ(bosses().bosses().size(), 3u);
    // 12:00 less 30 minutes plus 125 seconds is 11:32:05, and the length of 10 minutes brings the
    // end to 11:42:05.
    EXPECT_EQ(bosses().bosses()[0].endTime, LocalAt(11, 42, 5)) << "-30 minutes and 125 seconds carried";
    EXPECT_EQ(bosses().bosses()[1].endTime, LocalAt(99, 30, 0));
    EXPECT_EQ(bosses().bosses()[2].endTime, LocalAt(20, 0, 0) + int64_t{0x7FFFFFFF} * 60);
    // From 19:50 to hour 99 it is 79 hours and 10 minutes, written as 4750 minutes because the
    // text has no hours. The first entry ended before 19:50 and is listed with nothing left.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"7/1 00:00*", "8/0 Coming in 4750:00", "7/0 Coming in 10:00"}));
    // One second after the appearance, the full length less one second remains, so the minutes
    // drop by one and the seconds read 59.
    TickAt(LocalAt(20, 0, 1));
    EXPECT_EQ(Entries()[2], "7/0 2147483646:59*") << "the minutes are not capped";
}

TEST_F(WorldBosses, TheRankingFillsItsElevenRows) {
    std::string rows = "{\"rows\": [";
    // The first name is longer than its row keeps, the second row has key 0 but other values set,
    // and the last text index matches no loaded string.
    rows += "{\"key\": 3, \"name\": \"" + std::string(35, 'n') + "\", \"first\": -5, \"second\": 2000000000, "
            "\"text_index\": 1, \"second_name\": \"Wolves\"}, {\"key\": 0, \"name\": \"Ghost\", \"first\": 9}, "
            "{\"key\": 4, \"name\": \"Bo\", \"text_index\": 2147483647}]}";
    // Without a ranking window the handler calls the script function to create one. That function
    // is only a recorder here, so the message has nothing to fill and must cope with it.
    Send(411, rows);
    EXPECT_EQ(Calls(), std::vector<std::string>{"CreateWorldBossRankWnd()"});
    EXPECT_TRUE(f_.Run("assert(WND_WORLD_BOSS_RANK == nil)")) << "the script's function made no window";

    CWndBase* rank = f_.Open(16717, "WND_WORLD_BOSS_RANK");
    ASSERT_NE(rank, nullptr);
    // The same message again, now with a window, so the rows can be read.
    Send(411, rows);
    auto* list = dynamic_cast<CWndList*>(f_.ui().Wnd().FindChild(rank->handle, CWorldBossInfo::kRankList));
    ASSERT_NE(list, nullptr);
    // The list has eleven rows even though three were given; the fourth is checked below as an
    // empty one.
    ASSERT_EQ(list->GetItemCount(), 11);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        const auto* r = static_cast<const WBRankRow*>(list->GetItemData(i));
        ASSERT_NE(r, nullptr);
        shown.push_back(std::to_string(r->rank) + "|" + r->name + "|" + r->texts[0] + "|" + r->texts[1] + "|" + r->texts[2] +
                        "|" + r->last);
    }
    // The name of 35 letters is cut to 31. Text index 1 gives string 1031, "Gold", while the huge
    // index gives an empty text. The row with key 0 is blank throughout: neither "Ghost" nor its 9
    // is shown.
    EXPECT_EQ(shown, (std::vector<std::string>{"3|" + std::string(31, 'n') + "|-5|2000000000|Gold|Wolves", "0|||||",
                                               "4|Bo|0|0||", "0|||||"}));
    // A ranking without its eleven rows changes nothing and calls nothing.
    Calls();
    std::vector<uint8_t> cut = EncodeServerMessage(411, rows);
    // One byte short of the eleven rows is enough for the message to be refused.
    cut.pop_back();
    f_.Receive(cut);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(list->GetItemCount(), 11);
}

TEST_F(WorldBosses, MessagesThatBreakTheirLayoutAreDroppedWhole) {
    // Two entries are in place first, so that a wrongly accepted message could add, remove or
    // replace something.
    Send(409, List({Boss(7, 20, 0, 0, 30), Boss(8, 21, 0, 0, 30)}));
    const std::vector<std::string> before = Entries();
    std::vector<uint8_t> shortList = EncodeServerMessage(409, List({Boss(7, 20, 0, 0, 30)}));
    shortList.pop_back();
    std::vector<uint8_t> negative = EncodeServerMessage(409, List({Boss(7, 20, 0, 0, 30)}));
    // Bytes 2 to 5 are the count; all set to 0xFF they read as -1 when signed.
    negative[2] = negative[3] = negative[4] = negative[5] = 0xFF;
    std::vector<uint8_t> shortAdd = EncodeServerMessage(410, State(0, Boss(7, 20, 0, 0, 30, 1)));
    shortAdd.pop_back();
    std::vector<uint8_t> shortRemove = EncodeServerMessage(410, State(1, Boss(7, 0, 0, 0, 0)));
    // Boss 7 is in the list, so acting on the incomplete id could remove a real entry.
    shortRemove.pop_back();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"409 whose last announcement is cut", shortList},
                          {"409 with a negative count", negative},
                          {"409 announcing more than present", EncodeServerMessage(409, "{\"count\": 3, \"records\": []}")},
                          {"410 kind 0 without its flag byte", shortAdd},
                          {"410 kind 1 without the whole id", shortRemove}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f_.Receive(c.bytes);
        EXPECT_EQ(Entries(), before);
        EXPECT_TRUE(Calls().empty());
    }
    const int ids[] = {409, 410, 411};
    // The lambda folds entries, row count and icon into one string, so a change in any of them by
    // a shortened message makes the strings differ.
    stage_test::SweepMessagePrefixes(f_.stageHarness(), ids, [&] {
        std::string state;
        for (const std::string& e : Entries()) state += e + ";";
        return state + " rows " + std::to_string(ListRows()) + " icon " + std::to_string(IconShown());
    });
}

}  // namespace world_boss_test
