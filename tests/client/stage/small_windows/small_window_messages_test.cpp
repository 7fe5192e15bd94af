// The small messages of the feature range through the offline stage proc, with messages made by
// the local server's encoders: the server's clock and the seconds until a server time on the
// injected clocks, the member record table's index range, the vote-draw list's console lines and
// its counted records, the word-prize window's position, the farm statistics lines, an object's
// cell correction and the battle board's values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace small_windows_test {

namespace ts = testing_support;

constexpr uint32_t kOwnId = 20001;

const char* kSmallTexts = R"(<root>
  <string id="2687" text="Word prizes"/><string id="3134" text="Farm"/><string id="3135" text="grown %d of %d"/>
  <string id="3136" text="sold %d of %d"/><string id="3137" text="watered %d of %d"/>
</root>)";

const char* kSmallWindows = R"(<root>
  <window id="2484" class="2" style="0x1" range="0,0,200,100"/>
  <window id="24744" class="1" style="0x1" range="0,0,200,100"><child>24745</child></window>
  <window id="24745" class="4" style="0x1" range="4,4,190,20"/>
</root>)";

// CreateFarmPlayerStatWnd opens the farm window (a native made by the test) the first time and
// closes it the second, as the real one toggles; every Lua call by name is recorded.
const char* kSmallRecorder =
    "CALLS = '' "
    "function CreateFarmPlayerStatWnd() CALLS = CALLS .. 'CreateFarmPlayerStatWnd ' "
    "  if FARM_PLAYERSTAT_WND and FARM_PLAYERSTAT_WND ~= 0 then FARM_PLAYERSTAT_WND = 0 "
    "  else FARM_PLAYERSTAT_WND = FARM_WND_MADE end end";

class SmallWorld {
public:
    SmallWorld() {
        SetClockSource(&clock);
        ts::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
                                            "[OBJECT]\nSequence = 1001\nProcess = 0x80000004\n"
                                            "[OBJECT]\nSequence = 1002\nProcess = 0x80000202\n"
                                            "[OBJECT]\nSequence = 1003\nProcess = 0x80000001\n");
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        ts::WriteFile(dir_ / "msg.xml", kSmallTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        EXPECT_TRUE(GetLuaObj()->RunBuffer(kSmallRecorder, std::strlen(kSmallRecorder), "recorder"));
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kSmallWindows;
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\small.xml", false));
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites.mainPlayer = own->handle;
        stage_test::SeamCalls().clear();
    }
    ~SmallWorld() {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
        SetServerClockOffset(0);
        SetClockSource(nullptr);
    }
    void Send(int id, const std::string& values = "{}") { h.Receive(stage_test::EncodeServerMessage(id, values)); }
    SmallWindowsArea& area() { return h.stage().SmallWindows(); }

    ManualClock clock{0, 1700000000LL * 1000000};
    ts::TempDir dir_;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

// Message 93 keeps the server's clock as an offset from the injected wall clock; the seconds
// until a server time follow both clocks and are 0 once it has passed.
TEST(SmallWindowsClock, ServerTimeOffsetAndSecondsUntil) {
    SmallWorld w;
    w.Send(93, R"({"server_time": 1700000100})");
    EXPECT_EQ(ServerClockOffset(), 100);
    EXPECT_EQ(GetSecondsUntil(1700000160), 60);
    w.clock.Advance(45 * 1000);
    EXPECT_EQ(GetSecondsUntil(1700000160), 15);
    EXPECT_EQ(GetSecondsUntil(1700000100), 0) << "passed";
    w.Send(93, R"({"server_time": 1699999000})");
    EXPECT_EQ(ServerClockOffset(), 1699999000 - 1700000045);
    EXPECT_EQ(GetSecondsUntil(1700000000), 1000);
}

// Message 351 writes the record of index 1 to 70 only.
TEST(SmallWindowsRecords, MemberRecordIndexOutsideTheTableChangesNothing) {
    SmallWorld w;
    struct Case {
        const char* what;
        uint32_t index;
        int changed;  // the index whose record takes the values, 0 none
    };
    const Case cases[] = {{"index 0", 0, 0}, {"index 71", 71, 0}, {"the first", 1, 1}, {"the last", 70, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Send(351, "{\"index\": " + std::to_string(c.index) +
                        R"(, "member_id": 9, "values": [11, 12, 13, 14, 15, 16], "bytes": [1, 2, 3]})");
        for (int i = 1; i <= SmallWindowsArea::kMemberRecords; ++i) {
            const SmallWindowsArea::MemberRecord* r = w.area().GetMemberRecord(i);
            ASSERT_NE(r, nullptr);
            const bool set = r->values[0] == 11;
            if (i == c.changed) {
                EXPECT_EQ(r->values, (std::array<uint32_t, 6>{11, 12, 13, 14, 15, 16}));
                EXPECT_EQ(r->bytes, (std::array<uint8_t, 3>{1, 2, 3}));
            } else if (i != 1 && i != 70) {
                EXPECT_FALSE(set) << i;
            }
        }
        if (c.changed == 0) {
            EXPECT_EQ(w.area().GetMemberRecord(0), nullptr);
            EXPECT_EQ(w.area().GetMemberRecord(71), nullptr);
        }
    }
}

// Message 437 prints its records' lines exactly, then opens and fills the window; a count that
// claims more records than the message holds changes nothing.
TEST(SmallWindowsVoteDraw, ConsoleLinesThenTheWindowAndShortListsDropped) {
    SmallWorld w;
    const std::vector<uint8_t> list = stage_test::EncodeServerMessage(
        437, R"({"records": [{"pairs": [3001, 2, 3002, 1, 0, 0, 0, 0, 0, 0], "number": 1},
                             {"pairs": [2001, 1, 0, 0, 0, 0, 0, 0, 0, 0], "number": 12}]})");
    testing::internal::CaptureStdout();
    w.h.Receive(list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Total Count: 2\n"
              "[No. 1] vtData.wItemID = 3001, vtData.nCount = 2\n"
              "[No. 1] vtData.wItemID = 3002, vtData.nCount = 1\n"
              "[No. 1] vtData.wItemID = 0, vtData.nCount = 0\n"
              "[No. 1] vtData.wItemID = 0, vtData.nCount = 0\n"
              "[No. 1] vtData.wItemID = 0, vtData.nCount = 0\n"
              "[No.12] vtData.wItemID = 2001, vtData.nCount = 1\n"
              "[No.12] vtData.wItemID = 0, vtData.nCount = 0\n"
              "[No.12] vtData.wItemID = 0, vtData.nCount = 0\n"
              "[No.12] vtData.wItemID = 0, vtData.nCount = 0\n"
              "[No.12] vtData.wItemID = 0, vtData.nCount = 0\n");
    ASSERT_EQ(stage_test::SeamCalls().size(), 2u);
    EXPECT_EQ(stage_test::SeamCalls()[0].name, "OpenVoteDrawDlg");
    EXPECT_EQ(stage_test::SeamCalls()[1].name, "UpdateVoteDrawList");
    stage_test::SeamCalls().clear();
    const std::vector<uint8_t> cut(list.begin(), list.end() - 1);
    testing::internal::CaptureStdout();
    w.h.Receive(cut);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(stage_test::SeamCalls().empty());
}

// Message 316 opens the word-prize window at the saved position, or at (120, 100) when either
// saved coordinate is negative, titled and filled.
TEST(SmallWindowsWordPrize, OpensAtTheSavedPositionOrTheDefault) {
    SmallWorld w;
    struct Case {
        const char* what;
        int savedX, savedY, x, y;
    };
    const Case cases[] = {{"a negative x", -1, 50, 120, 100}, {"a negative y", 30, -2, 120, 100}, {"saved", 30, 40, 30, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // (A destroyed registered window stores its position in the globals: none is open.)
        if (CWndBase* open = w.h.wnd.GetWnd(WndHandle(GetLua().GetGlobalNumber("WND_WORD_PRIZE"))))
            w.h.wnd.DestroyWnd(open->handle);
        GetLua().SetGlobalInt("WND_WORD_PRIZE_X", c.savedX);
        GetLua().SetGlobalInt("WND_WORD_PRIZE_Y", c.savedY);
        stage_test::SeamCalls().clear();
        w.Send(316);
        CWndBase* prize = w.h.wnd.GetWnd(WndHandle(GetLua().GetGlobalNumber("WND_WORD_PRIZE")));
        ASSERT_NE(prize, nullptr);
        EXPECT_EQ(prize->definitionId, 2484);
        EXPECT_EQ(std::make_pair(prize->left, prize->top), std::make_pair(c.x, c.y));
        EXPECT_STREQ(dynamic_cast<CWndStatic*>(prize)->GetText(), "Word prizes");
        EXPECT_EQ(stage_test::SeamCalls().size(), 1u);
    }
    const WndHandle open = WndHandle(GetLua().GetGlobalNumber("WND_WORD_PRIZE"));
    w.Send(316);
    EXPECT_EQ(w.h.wnd.GetWnd(open), nullptr) << "the open one was destroyed";
    EXPECT_NE(w.h.wnd.GetWnd(WndHandle(GetLua().GetGlobalNumber("WND_WORD_PRIZE"))), nullptr);
}

// Message 352 fills the farm window's lines (opening it when needed), and closing toggles it.
TEST(SmallWindowsFarm, StatisticsLinesAndClosing) {
    SmallWorld w;
    CWndBase* farm = w.h.wnd.CreateWnd(24744, 0, 0, nullptr);
    ASSERT_NE(farm, nullptr);
    GetLua().SetGlobalInt("FARM_WND_MADE", int(farm->handle));
    w.Send(352, R"({"close": 0, "values": [1, 2, 3, 4, 5, 6]})");
    auto* lines = dynamic_cast<CWndMultiStatic*>(w.h.wnd.FindChild(farm->handle, 24745));
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> got;
    for (const MultiStaticLine& line : lines->lines) got.push_back(line.text);
    EXPECT_EQ(got, (std::vector<std::string>{"Farm", " ", "grown 2 of 5", "watered 1 of 4", "sold 3 of 6"}));
    EXPECT_EQ(GetLua().GetGlobalNumber("FARM_PLAYERSTAT_WND"), farm->handle);
    w.Send(352, R"({"close": 1})");
    EXPECT_EQ(GetLua().GetGlobalNumber("FARM_PLAYERSTAT_WND"), 0u) << "closed by the toggling function";
    w.Send(352, R"({"close": 1})");
    EXPECT_EQ(GetLua().GetGlobalNumber("FARM_PLAYERSTAT_WND"), 0u) << "a closed window is not opened again";
}

// Message 3: a character is stopped even when it stands in the given cell already; a character
// or a placed object in another cell is put at the cell's centre, one in that cell keeps its
// place; an object of any other kind is left alone.
TEST(SmallWindowsCellSync, CharactersStopAndOnlyObjectsInAnotherCellMove) {
    SmallWorld w;
    CStageProc& proc = w.h.stage();
    ASSERT_NE(proc.GetOrCreateObject(30001, 1001), nullptr);
    ASSERT_NE(proc.GetOrCreateObject(30002, 1002), nullptr);
    ASSERT_NE(proc.GetOrCreateObject(30003, 1003), nullptr);
    auto object = [&](uint32_t id) { return w.sprites.GetObject(w.sprites.FindHandleByServerId(id)); };
    constexpr int32_t kInCellFour = (4 * 32 + 3) << 16;  // cell 4, off its centre
    constexpr int32_t kCellSixCentre = (6 * 32 + 16) << 16;
    struct Case {
        const char* what;
        uint32_t serverId;
        uint32_t cellX;
        int32_t xAfter;
        bool stoppedAfter;
    };
    const Case cases[] = {
        {"the own character in its cell: stopped, not moved", kOwnId, 4, kInCellFour, true},
        {"the own character elsewhere: stopped and moved", kOwnId, 6, kCellSixCentre, true},
        {"an NPC in its cell: stopped, not moved", 30002, 4, kInCellFour, true},
        {"a placed object in its cell: not moved", 30001, 4, kInCellFour, false},
        {"a placed object elsewhere: moved", 30001, 6, kCellSixCentre, false},
        {"another kind elsewhere: left alone", 30003, 6, kInCellFour, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSprite* o = object(c.serverId);
        ASSERT_NE(o, nullptr);
        o->SetPosition(kInCellFour, kInCellFour);
        CCharObject* ch = o->AsCharObject();
        if (ch) ch->moveSpeed = 5;
        w.Send(3, R"({"server_id": )" + std::to_string(c.serverId) + R"(, "cell_x": )" + std::to_string(c.cellX) +
                      R"(, "cell_y": 4})");
        EXPECT_EQ(o->x, c.xAfter);
        EXPECT_EQ(o->y, c.xAfter == kInCellFour ? kInCellFour : (4 * 32 + 16) << 16);
        if (ch) EXPECT_EQ(ch->moveSpeed == 0, c.stoppedAfter);
    }
    w.Send(3, R"({"server_id": 99999, "cell_x": 1, "cell_y": 1})");  // not in view: nothing
}

// Message 315: the two switches and their values reach the battle board as one call.
TEST(SmallWindowsBattleBoard, SwitchesAndValuesReachTheBoard) {
    SmallWorld w;
    w.Send(315, R"({"crystal_on": 1, "crystal": [7, 42], "resource_on": 0, "resource": [1, 2, 3, 250],
        "last_resource": -12345})");
    w.Send(315, R"({"crystal_on": 0, "resource_on": 2, "resource": [9, 8, 7, 6], "last_resource": 99999})");
    EXPECT_EQ(stage_test::SeamCallsText(), "ShowStageScores(true 7 42 false 1 2 3 250 -12345) "
                                           "ShowStageScores(false 0 0 true 9 8 7 6 99999)");
}

}  // namespace small_windows_test
