// The proc manager's switch rules with recording procs: Exit before the next proc exists, a kind
// written during Init is lost, no script step on a switch tick, unknown kinds leave no proc (and
// Draw clears the frame), and the theme a proc applies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/app/procs/theme.h"
#include "client/data/tables/stage_tables.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/script/script.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> g_log;
// A value of 0 or more is written to the manager's pendingKind_ from inside a proc's Init; -1
// writes nothing.
int g_pendingFromInit = -1;

// A proc that writes what happens to it into the log, named by its kind and instance number.
class RecordingProc : public CBaseProc {
public:
    RecordingProc(CProcManager* manager, int kind) : CBaseProc(manager), name_(Name(kind)) {}
    // Exit may already have run by the time the proc is destroyed; exited_ keeps the log to one
    // exit entry per instance.
    ~RecordingProc() override { Exit(); }
    bool Init() override {
        g_log.push_back(name_ + " init");
        if (g_pendingFromInit >= 0) procManager_->pendingKind_ = g_pendingFromInit;
        return true;
    }
    void Exit() override {
        if (exited_) return;
        exited_ = true;
        g_log.push_back(name_ + " exit");
    }
    bool Process() override {
        g_log.push_back(name_ + " process");
        return true;
    }
    bool Draw() override {
        g_log.push_back(name_ + " draw");
        return true;
    }

private:
    static std::string Name(int kind) {
        // The serial is shared by all kinds and is not reset between tests, so two instances never
        // share a name, but exact numbers depend on what ran before. Compare through Plain() or by
        // prefix.
        static int serial = 0;
        return "k" + std::to_string(kind) + "#" + std::to_string(++serial);
    }
    std::string name_;
    bool exited_ = false;
};

// The kind is a template argument so that each instantiation needs only the manager as its
// parameter, as the factory registration expects.
template <int Kind>
std::unique_ptr<CBaseProc> MakeRecording(CProcManager* m) {
    return std::make_unique<RecordingProc>(m, Kind);
}

class ProcManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_pendingFromInit = -1;
        RegisterProcFactory(2, MakeRecording<2>);
        RegisterProcFactory(3, MakeRecording<3>);
        RegisterProcFactory(5, MakeRecording<5>);
    }
    void TearDown() override {
        // Registrations outlive the fixture, so the whole kind range is cleared; otherwise a later
        // test in the same process would still find these factories.
        for (int k = kProcKindFirst; k <= kProcKindLast; ++k) RegisterProcFactory(k, nullptr);
    }
    // Log entries that start with a kind prefix, with the instance numbers taken out.
    static std::vector<std::string> Plain() {
        std::vector<std::string> out;
        for (const std::string& e : g_log) {
            std::string s = e;
            // For "k5#12 init" hash is 2 and space is 5, so three characters go and "k5 init"
            // remains.
            size_t hash = s.find('#'), space = s.find(' ');
            if (hash != std::string::npos) s.erase(hash, space - hash);
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(ProcManagerTest, StartsWithoutAProcAndSwitchesBetweenTicks) {
    CProcManager m;
    EXPECT_EQ(m.pendingKind_, -1);
    EXPECT_EQ(m.proc(), nullptr);
    EXPECT_EQ(m.kind(), 0);
    EXPECT_EQ(GetProcManager(), &m);
    EXPECT_TRUE(m.SwitchTo(5));
    m.Process();
    // Writing the field only requests the switch; the running proc still gets its step in the next
    // Process, which gives the second "k5 process".
    m.pendingKind_ = 2;
    m.Process();  // the logo's last tick, then its Exit, then the login's Init
    m.Process();
    EXPECT_EQ(Plain(), (std::vector<std::string>{"k5 init", "k5 process", "k5 process", "k5 exit", "k2 init",
                                                  "k2 process"}));
    EXPECT_EQ(m.kind(), 2);
    EXPECT_EQ(m.pendingKind_, -1);
}

TEST_F(ProcManagerTest, AKindWrittenDuringInitIsLost) {
    CProcManager m;
    m.SwitchTo(5);
    // Set after SwitchTo(5), so only the Init of kind 2 writes the 3, in the middle of the switch.
    g_pendingFromInit = 3;
    m.pendingKind_ = 2;
    m.Process();
    EXPECT_EQ(m.kind(), 2);
    EXPECT_EQ(m.pendingKind_, -1);
    g_pendingFromInit = -1;
    // A further tick shows that the 3 was not kept somewhere and taken late.
    m.Process();
    EXPECT_EQ(m.kind(), 2);
}

TEST_F(ProcManagerTest, SwitchingToTheCurrentKindMakesANewInstanceAfterExit) {
    CProcManager m;
    m.SwitchTo(5);
    CBaseProc* first = m.proc();
    m.SwitchTo(5);
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0], g_log[0].substr(0, g_log[0].find(' ')) + " init");
    EXPECT_EQ(g_log[1], g_log[0].substr(0, g_log[0].find(' ')) + " exit");  // the old one's Exit first
    // Both names begin with k5, so only the serial number tells the new instance from the old one.
    EXPECT_NE(g_log[2].substr(0, g_log[2].find(' ')), g_log[0].substr(0, g_log[0].find(' ')));
    EXPECT_NE(m.proc(), nullptr);
    (void)first;
}

TEST_F(ProcManagerTest, KindsWithoutAProcLeaveNoneAndDrawClearsTheFrame) {
    SetScreenSize(64, 32);
    ASSERT_EQ(CreateFramePool(4096), 1);
    for (int kind : {9, 0, -1, 1, 4, 6, 7, 8}) {  // unknown, and kinds nobody registered here
        CProcManager m;
        m.SwitchTo(5);
        // Drops the entries of kind 5's start, so the comparison below sees only what leaving it
        // logs.
        g_log.clear();
        EXPECT_FALSE(m.SwitchTo(kind)) << kind;
        EXPECT_EQ(m.proc(), nullptr) << kind;
        // The requested kind is reported even though SwitchTo returned false and no proc exists.
        EXPECT_EQ(m.kind(), kind) << kind;
        EXPECT_EQ(Plain(), std::vector<std::string>{"k5 exit"}) << kind;
        // Emptied first so that the count below covers this Draw alone.
        ResetDrawList();
        EXPECT_TRUE(m.Process());
        EXPECT_TRUE(m.Draw());
        EXPECT_EQ(GetRecordedCount(), 1) << "one fill of the whole frame";
        ResetDrawList();
    }
    FreeFramePool();
}

TEST_F(ProcManagerTest, DeletingTheManagerRunsTheProcsExit) {
    {
        CProcManager m;
        m.SwitchTo(3);
    }
    EXPECT_EQ(Plain(), (std::vector<std::string>{"k3 init", "k3 exit"}));
    EXPECT_EQ(GetProcManager(), nullptr);
}

// Scripts step once per tick, except on a tick that switched procs.
TEST_F(ProcManagerTest, NoScriptStepOnTheTickOfASwitch) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    // Static storage lets the native's lambda count without a capture; the assignment below
    // restarts the count if the test is repeated in one process.
    static int steps;
    steps = 0;
    std::string bytes;
    // Each pass calls native 1 once and then waits, so steps rises by one for every tick on which
    // scripts run.
    const std::string src = "func loop 0\nagain:\n CALLN 1, 0, 0\n PUSHI 1\n WAIT\n JMP again\n";
    ASSERT_EQ(testing_support::RunTool({"python3", testing_support::SourceDir() + "/tools/kibra-asm/kibra_asm.py", "-"},
                                       &bytes, src),
              0);
    ScriptInit();
    ScriptResetNatives();
    ScriptRegisterNative(1, [](ScriptNativeCall&) { ++steps; });
    ASSERT_GE(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "loop.so", -1), 0);
    ScriptStart(nullptr, "loop");
    {
        CProcManager m;
        m.SwitchTo(5);
        m.Process();
        m.Process();
        EXPECT_EQ(steps, 2);
        // Two plain ticks gave 2. The tick that performs this switch leaves it at 2, and the one
        // after makes it 3.
        m.pendingKind_ = 2;
        m.Process();
        EXPECT_EQ(steps, 2);
        m.Process();
        EXPECT_EQ(steps, 3);
        // A direct SwitchTo happens outside Process, so the following tick does not count as a
        // switch tick.
        m.SwitchTo(9);  // without a proc the scripts still step
        m.Process();
        EXPECT_EQ(steps, 4);
    }
    ScriptShutdown();
    ScriptResetNatives();
}

// The theme table, text colours and icon colour are global state, so TearDown puts them back for
// whichever test runs next.
class ThemeTest : public ::testing::Test {
protected:
    void TearDown() override {
        FreeThemes();
        ResetTextColors();
        SetIconColor(0);
    }
    static void FreeThemes() {
        kThemeTable.store->Release();
    }
    testing_support::TempDir dir_;
};

TEST_F(ThemeTest, ATableThemeSetsTheIconAndTextColoursAndThirtyTwoNothing) {
    std::string colours;
    for (int i = 1; i <= 15; ++i) {
        // Packs red, green and blue into one decimal number: i = 1 gives 16, 254, 3, which is
        // 1113603. Up to i = 15 each part fits its byte.
        colours += "<color_def>" + std::to_string((i * 16) << 16 | (255 - i) << 8 | i * 3) + "</color_def>";
    }
    testing_support::ScopedChdir cd(dir_.path());
    testing_support::WriteFile(dir_ / "system.xml", "<root><theme load=\"theme.xml\"/></root>");
    testing_support::WriteFile(dir_ / "theme.xml", "<root><theme id=\"4\" bias_color=\"0x00ABCDEF\">" + colours +
                                                        "</theme><theme id=\"31\" bias_color=\"7\"/></root>");
    // The store is given room for the table's full range before loading; FreeThemes releases it in
    // TearDown.
    kThemeTable.store->Allocate(static_cast<size_t>(kThemeTable.max));
    ASSERT_TRUE(LoadThemeTable("system.xml"));

    CProcManager m;
    RecordingProc proc(&m, 5);
    ResetTextColors();
    std::vector<int32_t> before(TextColorTable(), TextColorTable() + 16);
    proc.ApplyTheme(32);
    EXPECT_EQ(GetIconColor(), 0u);
    EXPECT_EQ(std::vector<int32_t>(TextColorTable(), TextColorTable() + 16), before);

    proc.ApplyTheme(4);
    EXPECT_EQ(GetIconColor(), 0x00ABCDEFu);
    for (int i = 0; i < 15; ++i) {
        const int r = (i + 1) * 16, g = 255 - (i + 1), b = (i + 1) * 3;
        // Eight-bit parts are cut to 5, 6 and 5 bits: for i = 0, 16, 254, 3 become 2, 63, 0,
        // packed as 4096 + 2016 + 0 = 6112.
        const int rgb565 = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        EXPECT_EQ(TextColorTable()[i], rgb565) << i;
    }
    EXPECT_EQ(TextColorTable()[15], before[15]);  // the default colour slot stays

    // Colour sets 102, 103, 108 and 109 take sets 4 x 10 + i + 19991, each only when both exist.
    CWndManagerEx wm;
    // GetColorSet makes the set when it is missing, so an id that must stay absent may not be
    // passed here; the checks below use ColorSets() instead.
    auto set = [&](int id, uint8_t v) { wm.GetColorSet(id)->entry[0] = ColorEntry{v, v, v, v}; };
    set(102, 1);
    set(103, 2);
    set(108, 3);  // 109 does not exist
    set(20031, 41);
    set(20033, 43);
    set(20034, 44);  // 20032 does not exist
    RecordingProc themed(&m, 5);
    themed.wndManager_ = &wm;
    themed.ApplyTheme(4);
    // For theme 4 the sources are 20031 to 20034. 102 takes 41 from 20031, 103 keeps 2 because
    // 20032 is absent, 108 takes 43 from 20033, and 20034 has no 109 to go to, which must not be
    // created.
    EXPECT_EQ(wm.ColorSets().at(102).entry[0].r, 41);
    EXPECT_EQ(wm.ColorSets().at(103).entry[0].r, 2);
    EXPECT_EQ(wm.ColorSets().at(108).entry[0].r, 43);
    EXPECT_EQ(wm.ColorSets().count(109), 0u);
    EXPECT_EQ(wm.ColorSets().count(20032), 0u);
}

}  // namespace
