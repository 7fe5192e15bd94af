// The house information window (values, rank and its bonus, the grade rows), the house password
// rule, the house entry requests (314 from a house on the map, 321 from the house list) with their
// proofs against Python's hashlib and the local server's decoder, and the farm requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/house/house_rows.h"
#include "client/ui_logic/house/house_windows.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/net_object.h"
#include "engine/util/client_utils.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace house_windows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// WND_HOUSEINFO with its values, texts, bonus controls, state marks, progress and grade list; a
// password edit; the farm window.
const char* const kHouseWindows = R"(icon id=27626 dir=wnd normal=a
icon id=27627 dir=wnd normal=a
window 12900 size=400,300
  controls 27009-27015 class=2 at=0,0 size=60,16 step=0,18
  controls 27310 class=2 at=100,0 size=60,16
  controls 27314 class=2 at=100,20 size=60,16
  controls 27317-27318 class=2 at=100,40 size=60,16 step=0,18
  controls 27321 class=2 at=100,80 size=60,16
  controls 27322 class=7 at=100,100 size=100,8
  controls 27624-27628 class=2 at=200,0 size=60,16 step=0,18
  controls 27028 class=9 at=0,140 size=300,150
window 12901 size=100,20 at=0,310
  controls 12902 class=3 at=0,0 size=100,20
window 12910 size=100,20 at=0,340
window 12965 size=120,40
  controls 12966-12967 class=2 at=0,0 size=100,16 step=0,18
)";

class HouseWindows : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
        ASSERT_TRUE(h.GenerateWindows(kHouseWindows));
        info = h.Open(12900, "WND_HOUSEINFO");
        ASSERT_NE(info, nullptr);
        h.UseText(2505, {"%d"});
        h.UseText(2524, {"%d"});
        h.UseText(2548, {"%d", "%d"});
        h.UseText(2617, {"%s"});
        h.UseTexts({2523, 2353, 2363});
        for (const house_windows::HouseGrade& g : house_windows::kHouseGrades) h.UseText(g.texts[0]);
        ClearSystemMessages();
    }
    void TearDown() override { ClearSystemMessages(); }
    CWndBase* C(int id) { return h.Child(info, id); }
    std::string Shown(int id) {
        auto* text = dynamic_cast<CWndStatic*>(C(id));
        return !WindowLogicHarness::Shown(C(id)) ? "<hidden>" : text ? text->ShownText() : "<none>";
    }
    void Show(const HouseInfo& v) { GetStageWindowUi().UpdateHouseInfo(v); }
    // The proof of the password as Python's hashlib makes it over the bytes as typed.
    static std::string Proof(const std::string& password) {
        std::string out;
        EXPECT_EQ(testing_support::RunTool({"python3", "-c",
                                            "import hashlib, sys; p = bytes.fromhex(sys.argv[1]); "
                                            "sys.stdout.write(hashlib.md5(hashlib.md5(p).hexdigest().encode()).hexdigest())",
                                            testing_support::Hex(password)},
                                           &out),
                  0);
        return out;
    }
    static std::string Text(const std::vector<uint8_t>& frame, size_t at, size_t width) {
        std::string out(frame.begin() + long(at), frame.begin() + long(at + width));
        return out.substr(0, out.find('\0'));
    }
    WindowLogicHarness h;
    CWndBase* info = nullptr;
};

}  // namespace house_windows_test

using namespace house_windows_test;

// The grade of a score: each threshold above 0 reached adds one to grade 1.
TEST(HouseGrades, ScoresAtTheThresholdsGiveTheirGrades) {
    const struct {
        uint64_t score;
        int grade;
    } cases[] = {{0, 1}, {499, 1}, {500, 2}, {899, 2}, {900, 3}, {83999, 14}, {84000, 15}, {4000000000u, 15}};
    for (const auto& c : cases) EXPECT_EQ(house_windows::GradeOfScore(c.score), c.grade) << c.score;
}

// The rank line and the three bonus lines: ranks up to 500 show their number, later ones the
// unranked text; the rank's bonus by its band, the level's by 90 and 101; a bonus below 1 hides
// its control.
TEST_F(HouseWindows, RankAndBonusesFollowTheirBands) {
    const struct {
        uint16_t rank, level, bonus;
        const char* rankLine;
        const char* rankBonus;
        const char* levelBonus;
        const char* bonusLine;
    } cases[] = {
        {1, 101, 3, "T2524[1]", "T2505[50]", "T2505[20]", "T2505[3]"},
        {3, 100, 0, "T2524[3]", "T2505[40]", "T2505[10]", "<hidden>"},
        {4, 90, 0, "T2524[4]", "T2505[30]", "T2505[10]", "<hidden>"},
        {200, 89, 1, "T2524[200]", "T2505[15]", "<hidden>", "T2505[1]"},
        {201, 0, 0, "T2524[201]", "<hidden>", "<hidden>", "<hidden>"},
        {500, 0, 0, "T2524[500]", "<hidden>", "<hidden>", "<hidden>"},
        {501, 0, 0, "T2523", "<hidden>", "<hidden>", "<hidden>"},
        {0, 0, 0, "T2524[0]", "<hidden>", "<hidden>", "<hidden>"},
    };
    for (const auto& c : cases) {
        HouseInfo v;
        v.values.rank = c.rank;
        v.values.level = c.level;
        v.values.bonus = c.bonus;
        Show(v);
        EXPECT_EQ(Shown(27624), c.rankLine) << c.rank;
        EXPECT_EQ(Shown(27625), c.rankBonus) << c.rank;
        EXPECT_EQ(Shown(27321), c.levelBonus) << c.level;
        EXPECT_EQ(Shown(27314), c.bonusLine) << c.bonus;
    }
}

// The values as they came (signed), the owner, the progress within the score range, the state
// marks, and the fifteen grade rows with the reached ones selected.
TEST_F(HouseWindows, ValuesProgressStateAndTheReachedGradeRows) {
    HouseInfo v;
    v.values.grade = 3;
    v.values.score = 1200;
    v.values.scoreLow = 900;
    v.values.scoreHigh = 1500;
    v.values.level = 42;
    v.values.valueA = 0xFFFFFFFFu;
    v.values.valueB = 7;
    v.values.valueC = 8;
    v.values.valueD = 9;
    v.values.state = 10;
    std::strcpy(v.ownerName, "Aster");
    Show(v);
    EXPECT_EQ(Shown(27009), "1200");
    EXPECT_EQ(Shown(27010), "42");
    EXPECT_EQ(Shown(27011), "-1");
    EXPECT_EQ(Shown(27012), "8");
    EXPECT_EQ(Shown(27013), "7");
    EXPECT_EQ(Shown(27014), "9");
    EXPECT_EQ(Shown(27310), "3");
    EXPECT_EQ(Shown(27015), "Aster");
    auto* bar = dynamic_cast<CWndProgress*>(C(27322));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(uint32_t(bar->minimum), 900u);
    EXPECT_EQ(uint32_t(bar->maximum), 1500u);
    EXPECT_EQ(uint32_t(bar->value), 1200u);
    // State 10: the first mark with icon 27627 and the third mark; the second stays hidden.
    EXPECT_TRUE(WindowLogicHarness::Shown(C(27626)));
    EXPECT_EQ(h.ControlIcon(C(27626)), 27627);
    EXPECT_FALSE(WindowLogicHarness::Shown(C(27627)));
    EXPECT_TRUE(WindowLogicHarness::Shown(C(27628)));
    auto* grades = dynamic_cast<CWndList*>(C(27028));
    ASSERT_NE(grades, nullptr);
    ASSERT_EQ(grades->GetItemCount(), 15);
    EXPECT_EQ(WindowLogicHarness::ListRows(grades)[1], "T2483");
    std::vector<int> selected;
    for (int row = 0; row < grades->GetItemCount(); ++row)
        if (grades->GetItem(row)->checked) selected.push_back(row);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2}));
    // State 0 hides every mark; a closed window is left alone.
    v.values.state = 0;
    Show(v);
    for (int id = 27626; id <= 27628; ++id) EXPECT_FALSE(WindowLogicHarness::Shown(C(id))) << id;
}

// The password rule: 4 to 10 characters, each an ASCII digit or letter; no result once the
// edit is gone.
TEST_F(HouseWindows, PasswordRuleAllowsFourToTenAsciiDigitsAndLetters) {
    CWndBase* edit = h.Child(h.Open(12901), 12902);
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* text;
        int answer;
    } cases[] = {{"abc", 2353},        {"ab c1", 2353},       {"abcd", 0},         {"Zz09", 0},
                 {"a1b2c3d4e5", 0},    {"a1b2c3d4e5f", 2353}, {"abc\xe9", 2353},   {"ab-cd", 2353},
                 {"\xa7\x41\xa6\x6e", 2353}, {"", 2353}};
    for (const auto& c : cases) {
        ASSERT_TRUE(h.Run("window.settitle(" + std::to_string(edit->handle) + ", '" + c.text + "')")) << c.text;
        EXPECT_EQ(h.Number("game.sethousepassword(" + std::to_string(edit->handle) + ")"), c.answer) << c.text;
    }
    const unsigned gone = edit->handle;
    h.stage().wndManager_->DestroyWnd(gone);
    EXPECT_TRUE(h.True("select('#', game.sethousepassword(" + std::to_string(gone) + ")) == 0"));
}

// Request 314 for a table of passwords (Big5 bytes among them): the house's id and the proof as
// Python's hashlib makes it; an empty password an empty text. Request 321 from the house list:
// selector 255, the house id and the proof; an empty password shows 2363 and a house id of 0
// does nothing. The local server reads every frame; no password reaches the trace ring.
TEST_F(HouseWindows, EntryRequestsCarryTheProofOfThePassword) {
    const std::vector<std::string> passwords = {"", "abcd", "97086", "\xa7\x41\xa6\x6e\x5c", "Pass word!"};
    stage_test::RequestCapture capture;
    for (const std::string& p : passwords) {
        SendHouseEntryPassword(4242, p);
        SendListedHouseEntryPassword(77, p);
    }
    SendListedHouseEntryPassword(0, "abcd");
    const std::vector<std::vector<uint8_t>>& f = capture.frames();
    ASSERT_EQ(f.size(), 2 * passwords.size() - 1);
    size_t at = 0;
    for (const std::string& p : passwords) {
        const std::string proof = p.empty() ? "" : Proof(p);
        ASSERT_EQ(f[at].size(), 2u + 39u);
        EXPECT_EQ(FrameField(f[at], 2, 2), 314u);
        EXPECT_EQ(FrameField(f[at], 4, 4), 4242u);
        EXPECT_EQ(Text(f[at], 8, 33), proof) << testing_support::Hex(p);
        EXPECT_EQ(std::vector<uint8_t>(f[at].begin() + 8 + long(proof.size()), f[at].end()),
                  std::vector<uint8_t>(33 - proof.size(), 0));
        ++at;
        if (p.empty()) continue;
        ASSERT_EQ(f[at].size(), 2u + 40u);
        EXPECT_EQ(FrameField(f[at], 2, 2), 321u);
        EXPECT_EQ(FrameField(f[at], 4, 1), 255u);
        EXPECT_EQ(FrameField(f[at], 5, 4), 77u);
        EXPECT_EQ(Text(f[at], 9, 33), proof);
        ++at;
    }
    std::string lines;
    for (const SystemMessage& m : GetSystemMessages()) lines += m.text + "|";
    EXPECT_EQ(lines, "T2363|");
    std::string decoded;
    EXPECT_TRUE(DecodeWithLocalServer(f, &decoded)) << decoded;
    const CTraceRing& ring = GetTraceRing();
    for (uint32_t k = 0; k < CTraceRing::kEntries; ++k)
        if (const char* name = ring.At(k).name)
            for (const std::string& p : passwords)
                if (!p.empty()) EXPECT_EQ(std::strstr(name, p.c_str()), nullptr) << name;
}

// game.tryentryhouse on a house: another's locked house asks for the password (Lua
// OnOpenHousePWWnd), an open or own house sends 314 with an empty text; other objects and other
// argument counts send nothing and answer nothing. game.trypwenterhouse sends the proof.
TEST_F(HouseWindows, EnteringAHouseAsksForThePasswordOnlyWhereItIsLocked) {
    auto* locked = dynamic_cast<CHouseObject*>(h.sprites().CreateBareObject(class_code::kHouse, 0, 0, 0, 0, 0));
    auto* own = dynamic_cast<CHouseObject*>(h.sprites().CreateBareObject(class_code::kHouse, 0, 0, 0, 0, 0));
    ASSERT_TRUE(locked && own);
    locked->SetServerId(501);
    locked->SetOwnerName("Birch");
    locked->SetLockFlags(1);
    own->SetServerId(502);
    own->SetOwnerName("Aster");
    own->SetLockFlags(1);
    ASSERT_TRUE(h.Run("function OnOpenHousePWWnd(h) calls = (calls or '') .. h .. ';' end"));
    stage_test::RequestCapture capture;
    const std::string l = std::to_string(locked->handle), o = std::to_string(own->handle);
    EXPECT_TRUE(h.True("select('#', game.tryentryhouse(" + l + ")) == 1"));
    EXPECT_TRUE(h.True("select('#', game.tryentryhouse(" + o + ")) == 1"));
    EXPECT_TRUE(h.True("select('#', game.tryentryhouse()) == 0"));
    EXPECT_TRUE(h.True("select('#', game.tryentryhouse(" + l + ", 1)) == 0"));
    EXPECT_TRUE(h.True("select('#', game.trypwenterhouse(" + l + ")) == 0"));
    EXPECT_TRUE(h.True("select('#', game.trypwenterhouse(" + l + ", 'abcd')) == 1"));
    EXPECT_EQ(h.Text("calls"), l + ";");
    ASSERT_EQ(capture.frames().size(), 2u);
    EXPECT_EQ(FrameField(capture.frames()[0], 4, 4), 502u);
    EXPECT_EQ(Text(capture.frames()[0], 8, 33), "");
    EXPECT_EQ(FrameField(capture.frames()[1], 4, 4), 501u);
    EXPECT_EQ(Text(capture.frames()[1], 8, 33), Proof("abcd"));
    EXPECT_EQ(h.Text("game.gethousename(" + l + ")"), "T2617[Birch]");
    EXPECT_EQ(h.Text("game.gethousename(1)"), "");
}

// The farm requests: 333 to 335 carry the farm value (length 6), 332 none (length 2); each
// farm request makes the farm control again and closes the farm window; without the own
// character nothing is sent. The local server reads them.
TEST_F(HouseWindows, FarmRequestsCarryTheFarmValueOfTheOwnCharacterOnly) {
    ASSERT_TRUE(h.Run("made = 0 function CreateFarmControl() made = made + 1 end"));
    GetStageWindowUi().house.farmValue = 0xA1B2C3D4u;
    stage_test::RequestCapture capture;
    int made = 0;
    for (const char* row : {"farmwater", "farmfertilize", "farmharvest"}) {
        CWndBase* farm = h.Open(12910, "WND_FARM");
        ASSERT_NE(farm, nullptr);
        const unsigned handle = farm->handle;
        ASSERT_TRUE(h.Run(std::string("game.") + row + "()"));
        EXPECT_EQ(h.Number("made"), ++made) << row;
        EXPECT_EQ(h.stage().wndManager_->GetWnd(handle), nullptr) << row << ": the farm window closed";
    }
    ASSERT_TRUE(h.Run("game.enterfarmmap()"));
    const std::vector<std::vector<uint8_t>>& f = capture.frames();
    ASSERT_EQ(f.size(), 4u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(f[k].size(), 2u + 6u);
        EXPECT_EQ(FrameField(f[k], 2, 2), 333u + k);
        EXPECT_EQ(FrameField(f[k], 4, 4), 0xA1B2C3D4u);
    }
    EXPECT_EQ(f[3].size(), 2u + 2u);
    EXPECT_EQ(FrameField(f[3], 2, 2), 332u);
    EXPECT_TRUE(DecodeWithLocalServer(f));
    capture.clear();
    h.sprites().mainPlayer = 0;
    ASSERT_TRUE(h.Run("game.farmwater() game.farmharvest()"));
    EXPECT_TRUE(capture.frames().empty());
}

// A house come into view gets its panel: the waiting count and the house's two captions, the
// panel attached above the house (slot 4); anything that is not a house gets none.
TEST_F(HouseWindows, AHouseInViewShowsItsPanelWithItsWaitingCountAndNames) {
    auto* house = dynamic_cast<CHouseObject*>(h.sprites().CreateBareObject(class_code::kHouse, 0, 0, 0, 0, 0));
    CSprite* other = h.sprites().CreateBareObject(class_code::kStatic, 0, 0, 0, 0, 0);
    ASSERT_TRUE(house && other);
    std::strcpy(house->name, "Rose cottage");
    house->SetOwnerName("Birch");
    house->SetSecondFlags(3);
    GetStageWindowUi().ShowHouseWaitList(other->handle);
    EXPECT_EQ(h.stage().GetObjectAttachedWnd(4, other->handle), 0u);
    GetStageWindowUi().ShowHouseWaitList(house->handle);
    const WndHandle panel = h.stage().GetObjectAttachedWnd(4, house->handle);
    ASSERT_NE(panel, 0u);
    CWndBase* window = h.stage().wndManager_->GetWnd(panel);
    ASSERT_NE(window, nullptr);
    auto text = [&](int id) {
        auto* s = dynamic_cast<CWndStatic*>(h.Child(window, id));
        return s ? s->ShownText() : std::string("<none>");
    };
    EXPECT_EQ(text(12967), "3");
    EXPECT_EQ(text(12966), "Rose cottage\nBirch");
}
