// The activity board through the feature fixture: the day check and the hide-for-today box over
// the settings file (under TZ=Asia/Taipei, where the calendar day differs from UTC's), the list
// of events from the "actboard" entries, the open sort, the four pages from their tables, the
// battle pass entry and the reward mark on the command bar, fed by the local server's module
// messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/settings/settings_file.h"
#include "client/app/settings/shell_settings.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/strings/string_tables.h"
#include "client/progression/actboard/act_board.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace act_board_test {

using stage_test::EncodeServerMessage;
using stage_test::FeatureFixture;

// 15 June 2026, 23:59:50 in Taipei (15:59:50 UTC): ten seconds before the local midnight.
constexpr int64_t kBeforeMidnight = 1781481600 + 15 * 3600 + 59 * 60 + 50;

// The names handed to the fixture's recorder. Tests compare these calls, with their arguments and
// in order, instead of looking at what the scripts draw.
constexpr const char* kRecorded[] = {"CreateActBoardWnd", "HideActBoardAllTypeWnd", "SetActBoardTitle",
                                     "ShowActBoardTypeWnd", "CloseActBoardWnd", "CreateBattlePassWnd"};

// Both ends are included, and a range with first above last gives an empty text.
std::string Children(int first, int last) {
    std::string xml;
    for (int id = first; id <= last; ++id) xml += "<child>" + std::to_string(id) + "</child>";
    return xml;
}
// Class 2 makes the controls that Text() can read as a CWndStatic; the board's row controls ask
// for class 1 instead.
std::string Plain(int first, int last, int cls = 2) {
    std::string xml;
    for (int id = first; id <= last; ++id)
        xml += "<window id=\"" + std::to_string(id) + "\" class=\"" + std::to_string(cls) +
               "\" style=\"1\" range=\"0,0,40,20\" fcolor=\"1\" title=\"\"/>";
    return xml;
}
// A page is its window with a list and row controls, plus a text control unless text is 0. A
// control's id has to appear both as a child and as a window of its own, so text is tested in two
// places.
std::string Page(int id, int text, int list, const char* listClass, int first, int last) {
    std::string xml = "<window id=\"" + std::to_string(id) + "\" class=\"1\" style=\"1\" range=\"200,0,400,400\">";
    if (text) xml += "<child>" + std::to_string(text) + "</child>";
    xml += "<child>" + std::to_string(list) + "</child>" + Children(first, last) + "</window>";
    if (text) xml += Plain(text, text);
    xml += "<window id=\"" + std::to_string(list) + "\" class=\"" + listClass +
           "\" style=\"0x1000001\" range=\"0,40,380,300\" cols=\"1\" rows=\"5\"/>";
    return xml + Plain(first, last);
}

// The board with its list, row controls, hide box and label and the four pages; the command
// bar with the reward mark.
std::string Windows() {
    // The child ids listed here must match the windows written below; the tests reach them with
    // FindChild from the board.
    std::string xml = "<window id=\"16200\" class=\"1\" style=\"1\" range=\"0,0,600,400\"><child>16202</child>" +
                      Children(16190, 16197) +
                      "<child>16229</child><child>16230</child><child>16211</child><child>16231</child>"
                      "<child>16250</child><child>16260</child></window>";
    xml += R"(<window id="16202" class="0x60009" style="0x5000001" range="0,0,180,380" cols="1" rows="8"/>)";
    xml += Plain(16190, 16197, 1);
    xml += R"(<window id="16229" class="5" style="0x100001" range="0,380,20,20" title=""/>)";
    xml += Plain(16230, 16230);
    xml += Page(16211, 16212, 16213, "0x70009", 16221, 16227);
    xml += Page(16231, 16232, 16233, "0x80009", 16241, 16247);
    xml += Page(16250, 0, 16251, "0x90009", 16253, 16258);
    xml += Page(16260, 0, 16261, "0xA0009", 16264, 16275);
    // The mark sits inside the button and the button inside the command bar, so the mark can be
    // hidden while the button stays.
    xml += R"(<window id="16100" class="1" style="1" range="0,400,600,40"><child>16199</child></window>)"
           R"(<window id="16199" class="1" style="1" range="0,0,20,20"><child>16198</child></window>)"
           R"(<window id="16198" class="1" style="0" range="0,0,10,10"/>)";
    return xml;
}

// Stamps are ten digits, year to minute: 2612312359 is shown as 2026/12/31 23:59. The icon and
// param1 are worked out from the id, so entry 1 has icon 101 and param1 10, which a test checks.
std::string Entry(int id, int type, int sort, const char* start = "2601010000", const char* end = "2612312359") {
    return "<actboard id=\"" + std::to_string(id) + "\" type=\"" + std::to_string(type) + "\" sort=\"" +
           std::to_string(sort) + "\" btnicon=\"" + std::to_string(100 + id) + "\" start_time=\"" + start +
           "\" end_time=\"" + end + "\" param1=\"" + std::to_string(id * 10) + "\"/>";
}

// Binary mode keeps the carriage returns that the settings checks look for. A file that cannot be
// opened gives an empty string.
std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// SetUp fixes the time zone and clock, then loads texts, tables and windows before MakeProc makes
// the board. Tests drive it through script lines with Run, server messages with Receive and time
// with Tick, and read the outcome back with Rows, Text, Calls and MarkShown.
class ActBoard : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // A null pointer means TZ was not set, which TearDown must tell apart from a set but empty
        // value.
        savedTz_ = tz ? std::make_unique<std::string>(tz) : nullptr;
        setenv("TZ", "Asia/Taipei", 1);
        // The C library takes up the changed TZ here; the local dates in these tests depend on it.
        tzset();
        // The hide date is global and would carry over from an earlier test.
        SetActboardHideDate(0);
        f_.clock().SetWallMicroseconds(kBeforeMidnight * 1000000);
        game_ = std::make_unique<CGameWnd>();
        // The month texts are looked up by a month counted from 0, so June is 3244 + 5.
        ASSERT_TRUE(f_.LoadStrings({{3830, "Login rewards of %s"},
                                    {3244 + 5, "June"},
                                    {3827, "Online %d minutes"},
                                    {3004, "Open"},
                                    {4070, "Hide today"}}));
        // The entries' names: the sheet texts 1020000000 + id.
        f_.WriteFile("board_sheet.xml",
                     "<root><sheetstring id=\"1020000001\" text1=\"Daily login\"/>"
                     "<sheetstring id=\"1020000002\" text1=\"Online time\"/>"
                     "<sheetstring id=\"1020000005\" text1=\"Battle pass\"/></root>\n");
        ASSERT_TRUE(LoadSheetFile((f_.folder() / "board_sheet.xml").c_str(), 2));
        // Entries: login (sort 1), online (2), links (3), exchange (4), battle pass (5), a type
        // without a page (6), one outside its period and one with a short stamp (7, no end text).
        LoadEntries(Entry(1, 1, 1) + Entry(2, 2, 2) + Entry(3, 4, 3) + Entry(4, 6, 4) + Entry(5, 7, 5) +
                    Entry(6, 9, 6) + Entry(7, 1, 8, "2501010000", "2502010000") + Entry(8, 3, 7, "0", "2612312359"));
        ASSERT_TRUE(f_.LoadTable(kLoginGiftTable, LoadLoginGiftTable,
                                 R"(<logingift id="1" days="1"/><logingift id="2" days="3"/><logingift id="5" days="7"/>)"));
        ASSERT_TRUE(f_.LoadTable(kOnlineGiftTable, LoadOnlineGiftTable,
                                 R"(<onlinegift id="1" OnlineMinute="30"/><onlinegift id="2" OnlineMinute="60"/>)"));
        // Eleven links among the ids 1..20 (id 4 has an empty link), and exchange groups.
        std::string links;
        // Id 4 has an empty address and is left out of the link rows, as is id 21 past the range;
        // the other eleven fill five pairs and a row with one.
        for (int id : {1, 2, 3, 4, 6, 7, 9, 11, 12, 15, 19, 20})
            links += "<activityurl id=\"" + std::to_string(id) + "\" icon=\"5\" url=\"" +
                     (id == 4 ? std::string() : "https://example.org/" + std::to_string(id)) + "\"/>";
        links += R"(<activityurl id="21" icon="5" url="https://example.org/21"/>)";
        ASSERT_TRUE(f_.LoadTable(kActivityURLTable, LoadActivityURLTable, links));
        // Groups of 0 and below are not offered, so ids 2 and 8 remain and share one row.
        ASSERT_TRUE(f_.LoadTable(kExchangeGroupTable, LoadExchangeGroupTable,
                                 R"(<exchangegroup id="2" group="5"/><exchangegroup id="3" group="0"/>)"
                                 R"(<exchangegroup id="8" group="1"/><exchangegroup id="9" group="-2"/>)"));
        ASSERT_TRUE(f_.LoadWindows(Windows()));
        f_.Record(std::vector<std::string>(std::begin(kRecorded), std::end(kRecorded)));
        MakeProc();
    }
    // The proc ends before the game object and the board's entries are released. TZ goes back to
    // its old value, or is removed if there was none, and tzset makes that take effect for later
    // tests.
    void TearDown() override {
        f_.EndProc();
        game_.reset();
        ReleaseActBoard();
        SetActboardHideDate(0);
        if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    void LoadEntries(const std::string& entries) {
        f_.WriteFile("setting/actboard.xml", "<root>" + entries + "</root>");
        LoadActBoard(kActBoardFile);
    }
    // A new proc (the board made now), its windows opened again.
    void MakeProc() {
        // Earlier window pointers belong to the old proc, so board_ and command_ are taken again.
        // Look controls up afresh after this call and do not keep them across it.
        f_.MakeProc();
        board_ = f_.Open(16200, "WND_ACTBOARD");
        command_ = f_.Open(16100, "WND_COMMAND");
        ASSERT_NE(board_, nullptr);
        ASSERT_NE(command_, nullptr);
        // Starts from the first entry, then drops the calls made while the windows opened, so a
        // test sees its own.
        f_.Run("WND_ACTBOARD_OPEN_SORT = 1");
        f_.ForgetRecordedCalls();
    }
    CActBoard& board() { return f_.progression().actBoard; }
    CWndBase* Control(int id) { return f_.ui().Wnd().FindChild(board_->handle, id); }
    // Null when the control is missing or is not a list.
    CWndList* ListOf(int id) { return dynamic_cast<CWndList*>(Control(id)); }
    // "(none)" covers a missing control, one of another class and a null text, and so differs from
    // a control whose text is empty.
    std::string Text(int id) {
        auto* s = dynamic_cast<CWndStatic*>(Control(id));
        return s && s->GetText() ? s->GetText() : "(none)";
    }
    // The board list's rows as "sort:end text", the selected one marked with '*'.
    std::vector<std::string> Rows() {
        // A missing list gives no rows, and a row without data reads "none". The first entry, when
        // selected, reads "1:~2026/12/31 23:59 END.*".
        std::vector<std::string> rows;
        CWndList* list = ListOf(CActBoard::kList);
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            const auto* row = static_cast<const ActivityBoardRow*>(list->GetItemData(i));
            rows.push_back(row ? std::to_string(row->sort) + ":" + row->endText + (list->GetSelIndex() == i ? "*" : "")
                               : "none");
        }
        return rows;
    }
    // Reading also clears the record, so a result holds the calls since the last read; some tests
    // call it just to drop old ones.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls = f_.RecordedCalls();
        f_.ForgetRecordedCalls();
        return calls;
    }
    // Advances the wall clock and runs one in-game tick of the board.
    void Tick(int seconds) {
        f_.clock().Advance(uint64_t(seconds) * 1000);
        f_.stage().progression().TickActivityBoard();
    }
    std::string SettingsFile() { return ReadFileText(std::string(f_.folder().path()) + "/" + kSettingsFileName); }
    // The mark inside the board's button; the button itself always stays.
    bool MarkShown() {
        CWndBase* button = f_.ui().Wnd().FindChild(command_->handle, CActBoard::kBoardButton);
        CWndBase* mark = f_.ui().Wnd().FindChild(command_->handle, CActBoard::kRewardMark);
        // A missing control or a hidden button is reported as a failure of its own; otherwise it
        // could pass for a hidden mark.
        EXPECT_TRUE(button && mark);
        EXPECT_TRUE(button && button->visible);
        return mark && mark->visible;
    }

    std::unique_ptr<std::string> savedTz_;
    FeatureFixture f_{false};
    // Held by pointer so that a test can destroy and remake it, as a restart does.
    std::unique_ptr<CGameWnd> game_;
    CWndBase* board_ = nullptr;
    CWndBase* command_ = nullptr;
};

TEST_F(ActBoard, HiddenTodayStaysClosedUntilMidnightClearsIt) {
    f_.stage().progression().CreateActivityBoard();
    EXPECT_EQ(Calls(), std::vector<std::string>{"CreateActBoardWnd()"});
    f_.stage().progression().CreateActivityBoard();
    EXPECT_TRUE(Calls().empty()) << "created once";

    // Ticking the box writes today's local date (already the 15th in Taipei, and still the 15th).
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
    CWndBase* box = Control(CActBoard::kHideCheck);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetCheckFlag());
    EXPECT_EQ(Text(CActBoard::kHideLabel), "Hide today");
    box->SetCheckFlag(true);
    ASSERT_TRUE(f_.Run("game.toggleActBoardHideToday(" + std::to_string(box->handle) + ")"));
    // The date is stored as year * 10000 + month * 100 + day, taken from the local day.
    EXPECT_EQ(GetActboardHideDate(), 20260615);
    EXPECT_NE(SettingsFile().find("ActboardHideDate = 20260615\r\n"), std::string::npos) << SettingsFile();

    // A restart on the same day: the settings read back keep the board closed.
    f_.EndProc();
    game_.reset();
    // Cleared so that the value checked after LoadOptionSettings can come only from the file.
    SetActboardHideDate(0);
    game_ = std::make_unique<CGameWnd>();
    ASSERT_TRUE(game_->LoadOptionSettings());
    EXPECT_EQ(GetActboardHideDate(), 20260615);
    MakeProc();
    f_.stage().progression().CreateActivityBoard();
    EXPECT_TRUE(Calls().empty()) << "hidden today";
    EXPECT_FALSE(board().created());
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
    EXPECT_TRUE(Control(CActBoard::kHideCheck)->GetCheckFlag()) << "the box shows it";

    // The first check only records the date; the one after midnight clears the hide date.
    Tick(1);
    EXPECT_EQ(board().lastDate(), 0) << "less than two seconds";
    Tick(1);
    EXPECT_EQ(board().lastDate(), 20260615);
    EXPECT_EQ(GetActboardHideDate(), 20260615) << "the first check never clears it";
    // Takes the clock to 23:59:57, since it started at 23:59:50 and has moved by 1 + 1 + 5. The
    // three seconds after that reach midnight exactly.
    Tick(5);
    EXPECT_EQ(board().lastDate(), 20260615);
    Tick(3);  // 00:00:00 on the 16th in Taipei, still the 15th in UTC
    EXPECT_EQ(board().lastDate(), 20260616);
    EXPECT_EQ(GetActboardHideDate(), 0);
    EXPECT_NE(SettingsFile().find("ActboardHideDate = 0\r\n"), std::string::npos) << SettingsFile();
    // A clock that goes back checks nothing.
    f_.clock().SetWallMicroseconds((kBeforeMidnight - 3600) * 1000000);
    f_.stage().progression().TickActivityBoard();
    EXPECT_EQ(board().lastDate(), 20260616);
    // Unticking writes 0.
    SetActboardHideDate(20260616);
    Control(CActBoard::kHideCheck)->SetCheckFlag(false);
    ASSERT_TRUE(f_.Run("game.toggleActBoardHideToday(" + std::to_string(Control(CActBoard::kHideCheck)->handle) + ")"));
    EXPECT_EQ(GetActboardHideDate(), 0);
    // Another window than a check box changes nothing.
    SetActboardHideDate(7);
    ASSERT_TRUE(f_.Run("game.toggleActBoardHideToday(" + std::to_string(Control(CActBoard::kHideLabel)->handle) + ")"));
    EXPECT_EQ(GetActboardHideDate(), 7);
}

TEST_F(ActBoard, TheListHoldsTheCurrentEntriesWithTheBattlePassOnlyWhileOpen) {
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
    // Of the eight entries, 7 is past its period and 5 waits for the battle pass, which leaves
    // six. The last row is entry 8 with sort 7: rows are ordered and labelled by sort, not by id.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:~2026/12/31 23:59 END.*", "2:~2026/12/31 23:59 END.",
                                                "3:~2026/12/31 23:59 END.", "4:~2026/12/31 23:59 END.",
                                                "6:~2026/12/31 23:59 END.", "7:"}))
        << "no battle pass; the short stamp gives no end text; the past entry is not loaded";
    for (int id = 16190; id <= 16197; ++id) EXPECT_EQ(Control(id)->visible, 0) << id;
    const auto* first = static_cast<const ActivityBoardRow*>(ListOf(CActBoard::kList)->GetItemData(0));
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->icon, 101);
    EXPECT_STREQ(first->name, "Daily login");
    EXPECT_EQ(first->param1, 10);

    // The battle pass opened: its row appears.
    f_.Receive(EncodeServerMessage(396, R"({"state": 2})"));
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
    // The new row goes to its place by sort, between 4 and 6, rather than to the end.
    EXPECT_EQ(Rows().size(), 7u);
    EXPECT_EQ(Rows()[4], "5:~2026/12/31 23:59 END.");
    // Opening the battle pass's entry (sort 5) sends the player to the pass's own window; the
    // next rebuild resets the open sort to 1.
    f_.Run("WND_ACTBOARD_OPEN_SORT = 5");
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
    EXPECT_EQ(f_.Number("WND_ACTBOARD_OPEN_SORT"), 1);
    EXPECT_EQ(Rows()[0].back(), '*');
    f_.Receive(EncodeServerMessage(396, R"({"state": 0})"));
    f_.Run("WND_ACTBOARD_OPEN_SORT = 5");
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
    EXPECT_EQ(f_.Number("WND_ACTBOARD_OPEN_SORT"), 1) << "closed: the same";
}

TEST_F(ActBoard, TheOpenSortSelectsItsRowOrTheFirst) {
    struct Case {
        int sort;
        int selected;
        int global;
    };
    // The expected index is the sort less one: 3 gives index 2 and 6 gives index 5. With six rows,
    // 7 and 40 lie past the end, and 0 and -4 before the start, so these fall back to index 0 and
    // the script global is set to 1.
    const Case cases[] = {{1, 0, 1}, {3, 2, 3}, {6, 5, 6}, {7, 0, 1}, {40, 0, 1}, {0, 0, 1}, {-4, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        f_.Run("WND_ACTBOARD_OPEN_SORT = " + std::to_string(c.sort));
        ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
        EXPECT_EQ(ListOf(CActBoard::kList)->GetSelIndex(), c.selected);
        EXPECT_EQ(f_.Number("WND_ACTBOARD_OPEN_SORT"), c.global);
    }
    // A click on the shown entry does nothing; on another it opens that entry's page.
    f_.Run("WND_ACTBOARD_OPEN_SORT = 1");
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
    Calls();
    ASSERT_TRUE(f_.Run("game.onClickActBoardListBtn()"));
    EXPECT_TRUE(Calls().empty());
    // The old row is deselected first, so row 1 is the list's single selection when the click is
    // handled.
    ListOf(CActBoard::kList)->SetSel(0, false, true);
    ListOf(CActBoard::kList)->SetSel(1, true, true);
    ASSERT_TRUE(f_.Run("game.onClickActBoardListBtn()"));
    EXPECT_EQ(f_.Number("WND_ACTBOARD_OPEN_SORT"), 2);
    // The pages are hidden before the new one is shown, so the old page does not stay open beside
    // it.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"HideActBoardAllTypeWnd()", "SetActBoardTitle(Online time)",
                                                 "ShowActBoardTypeWnd(2)"}));
}

TEST_F(ActBoard, PagesFillFromTheirTables) {
    f_.MakeModules();
    f_.Receive(EncodeServerMessage(394, R"({"header": {"minutes": 95}, "entries": [{"key": 1, "count": 1, "mask": 0}]})"));
    struct Case {
        int sort;
        int type;
        int list;
        std::vector<std::string> rows;
        int text;
        std::string shown;
    };
    // A text of 0 marks a page without a text to check. The link rows hold two ids each, and an
    // odd count leaves 0 in the last one: "20,0".
    const Case cases[] = {
        {1, 1, CActBoard::kLoginList, {"1", "2", "5"}, CActBoard::kLoginDayText, "Login rewards of June"},
        {2, 2, CActBoard::kOnlineList, {"1", "2"}, CActBoard::kOnlineText, "Online 95 minutes"},
        {3, 4, CActBoard::kLinkList, {"1,2", "3,6", "7,9", "11,12", "15,19", "20,0"}, 0, ""},
        {4, 6, CActBoard::kExchangeList, {"2,8"}, 0, ""},
    };
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn()"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort);
        f_.Run("WND_ACTBOARD_OPEN_SORT = " + std::to_string(c.sort));
        Calls();
        ASSERT_TRUE(f_.Run("game.openActBoardTypeWnd()"));
        EXPECT_EQ(Calls().back(), "ShowActBoardTypeWnd(" + std::to_string(c.type) + ")");
        CWndList* list = ListOf(c.list);
        ASSERT_NE(list, nullptr);
        std::vector<std::string> rows;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const void* data = list->GetItemData(i);
            // The list gives untyped row data, so the cast has to fit the page's type; the login
            // and online pages share RewardDayRow. A new type needs its own branch, or the final
            // one would read it as ExchangeABRow.
            if (c.type == 1 || c.type == 2) rows.push_back(std::to_string(static_cast<const RewardDayRow*>(data)->id));
            else if (c.type == 4) {
                const auto* r = static_cast<const ActURLRow*>(data);
                rows.push_back(std::to_string(r->firstId) + "," + std::to_string(r->secondId));
            } else {
                const auto* r = static_cast<const ExchangeABRow*>(data);
                rows.push_back(std::to_string(r->firstGroup) + "," + std::to_string(r->secondGroup));
            }
        }
        EXPECT_EQ(rows, c.rows);
        if (c.text) EXPECT_EQ(Text(c.text), c.shown);
    }
    for (int id = 16253; id <= 16258; ++id) {
        EXPECT_EQ(Text(id), "Open") << id;
        EXPECT_EQ(Control(id)->visible, 0) << id;
    }
    for (int id : {16221, 16227, 16241, 16264, 16275}) EXPECT_EQ(Control(id)->visible, 0) << id;

    // Built once per list rebuild: a second open keeps the rows even when a table changed; the
    // login page's month text is written each time.
    CWndList* login = ListOf(CActBoard::kLoginList);
    // Emptied by hand: if a second open filled the page again, the three gifts would return, so a
    // count of 0 shows that the rows were left alone.
    login->Clear();
    f_.Run("WND_ACTBOARD_OPEN_SORT = 1");
    ASSERT_TRUE(f_.Run("game.updateABLoginRawardData()"));
    EXPECT_EQ(login->GetItemCount(), 0);
    // Rebuilding the board's list makes the page due again, and the same update now brings back
    // its three gifts.
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn(); game.updateABLoginRawardData()"));
    EXPECT_EQ(login->GetItemCount(), 3);
    // A hidden page is not filled.
    Control(CActBoard::kOnlinePage)->Show(false);
    ListOf(CActBoard::kOnlineList)->Clear();
    // The rebuild makes this page due for filling too, so the hidden window is what keeps the
    // count at 0.
    ASSERT_TRUE(f_.Run("game.initActBoardListBtn(); game.updateABOnlineRawardData()"));
    EXPECT_EQ(ListOf(CActBoard::kOnlineList)->GetItemCount(), 0);

    // The battle pass's entry opens the pass when it is open.
    f_.Receive(EncodeServerMessage(396, R"({"state": 2})"));
    f_.Receive(EncodeServerMessage(397, R"({"season_id": 1, "level": 3})"));
    f_.Run("WND_ACTBOARD_OPEN_SORT = 5");
    Calls();
    ASSERT_TRUE(f_.Run("game.openActBoardTypeWnd()"));
    // The entry takes the common path first, with its title and page type 7, and then closes the
    // board and opens the pass's own window.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"HideActBoardAllTypeWnd()", "SetActBoardTitle(Battle pass)",
                                                 "ShowActBoardTypeWnd(7)", "CloseActBoardWnd()", "CreateBattlePassWnd()"}));
    // An unknown sort only hides the pages.
    f_.Run("WND_ACTBOARD_OPEN_SORT = 99");
    ASSERT_TRUE(f_.Run("game.openActBoardTypeWnd()"));
    EXPECT_EQ(Calls(), std::vector<std::string>{"HideActBoardAllTypeWnd()"});
}

TEST_F(ActBoard, TheRewardMarkFollowsEitherModule) {
    f_.MakeModules();
    struct Case {
        const char* name;
        int message;
        std::string values;
        bool shown;
    };
    // The cases run in order and build on each other: the third shows the online module alone,
    // because the second left no login gift to take. With 3 login days the gifts for days 1 and 3
    // are reached and day 7 is not, so mask 3, bits 0 and 1, takes everything due. With 40 minutes
    // the 30 minute step is due and the 60 minute one is not, so mask 1 is enough.
    const Case cases[] = {
        {"login day 1 claimable", 367, R"({"header": {"login_days": 3}, "entries": [{"key": 1, "count": 1, "mask": 0}]})",
         true},
        {"every login day taken", 367,
         R"({"header": {"login_days": 3}, "entries": [{"key": 1, "count": 1, "mask": 3}]})", false},
        {"online step 1 claimable", 394, R"({"header": {"minutes": 40}, "entries": [{"key": 1, "count": 1, "mask": 0}]})",
         true},
        {"online step taken too", 394, R"({"header": {"minutes": 40}, "entries": [{"key": 1, "count": 1, "mask": 1}]})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f_.Receive(EncodeServerMessage(c.message, c.values));
        // Two seconds, because the board's tick checks nothing sooner.
        Tick(2);
        EXPECT_EQ(MarkShown(), c.shown);
        EXPECT_EQ(board().RewardWaits(), c.shown);
    }
    // Without the command bar nothing is touched.
    f_.Receive(EncodeServerMessage(367, cases[0].values));
    // A login gift waits again, but with the handle at 0 the tick has no bar to update. The mark,
    // read through command_, must still be hidden as the last case left it.
    f_.Run("WND_COMMAND = 0");
    Tick(2);
    f_.Run("WND_COMMAND = " + std::to_string(command_->handle));
    EXPECT_FALSE(MarkShown());
}

}  // namespace act_board_test
