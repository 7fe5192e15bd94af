// The hour of day in light and tint: every hour-to-hour fade against a Python computation of the
// hour table and its formula run at test time, the fade from hour 23 to 0, the fixed light of
// "ShowWeather", the temporary light change and its return, and the weather's reaction table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/map/stage_daylight.h"
#include "client/stage/stage_music.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace daylight_test {

// The hour table and the fade formula as Python, from the table of hours and the fade rule:
// for each hour h, the fade from the row of h - 1 to the row of h at 119, 60 and 0 steps left,
// "h steps light red green blue" with whole values.
const char* kModel = R"(
rows = {}
for h in (0, 1): rows[h] = (0, 0, 8, 64)
for h in (2, 3): rows[h] = (0, 0, 8, 96)
for h in (4, 5): rows[h] = (0, 0, 8, 128)
rows[6] = (0, 0, 8, 192)
rows[7] = (0, 0, 0, 224)
for h in range(8, 17): rows[h] = (0, 0, 0, 255)
for h in (17, 18): rows[h] = (7, 3, 1, 208)
rows[19] = (0, 0, 8, 192)
for h in (20, 21): rows[h] = (0, 0, 8, 128)
for h in (22, 23): rows[h] = (0, 0, 8, 96)
def value(source, target, steps):
    s, t = source << 16, target << 16
    part = abs(steps * (t - s)) // 120
    part = part if t >= s else -part
    return (t - part) >> 16
for h in range(24):
    src, dst = rows[(h - 1) % 24], rows[h]
    for steps in (119, 60, 0):
        r, g, b, light = (value(src[i], dst[i], steps) for i in range(4))
        print(h, steps, light, r, g, b)
)";

}  // namespace daylight_test

using namespace daylight_test;

TEST(DayLight, EveryHourFadeFollowsTheFormula) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    std::string expected;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kModel}, &expected), 0);
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    std::ostringstream got;
    for (int hour = 0; hour < 24; ++hour) {
        proc.Map().SetDayHour(hour - 1, false);
        proc.Map().SetDayHour(hour, true);
        EXPECT_EQ(proc.Map().DayLight().fadeSteps, kLightFadeSteps);
        while (proc.Map().DayLight().fadeSteps > 0) {
            proc.Map().StepLightFade();
            const int steps = proc.Map().DayLight().fadeSteps;
            if (steps != 119 && steps != 60 && steps != 0) continue;
            const HourLight& v = proc.Map().DayLight().current;
            EXPECT_EQ(proc.Map().LightLevel(), v.light >> 16);
            got << hour << " " << steps << " " << proc.Map().LightLevel() << " " << (v.red >> 16) << " " << (v.green >> 16) << " "
                << (v.blue >> 16) << "\n";
        }
    }
    EXPECT_EQ(got.str(), expected);
}

TEST(DayLight, HoursFixedLightsAndTheirEdges) {
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    // Hour 0 with fade fades from the row of hour 23.
    proc.Map().SetDayHour(0, true);
    EXPECT_EQ(proc.Map().DayLight().source, HourRow(23));
    EXPECT_EQ(proc.Map().DayLight().target, HourRow(0));
    EXPECT_EQ(proc.Map().DayHour(), 0);
    // Without fade the row applies at once, tint and light.
    proc.Map().SetDayHour(17, false);
    EXPECT_EQ(proc.Map().DayLight().fadeSteps, 0);
    EXPECT_EQ(proc.Map().LightLevel(), 208);
    EXPECT_EQ(proc.Map().DayLight().tintRed, 7);
    EXPECT_EQ(proc.Map().DayLight().tintGreen, 3);
    EXPECT_EQ(proc.Map().DayLight().tintBlue, 1);
    // -1 keeps the hour; any integer is taken modulo 24.
    proc.Map().SetDayHour(-1, false);
    EXPECT_EQ(proc.Map().DayHour(), 17);
    proc.Map().SetDayHour(-25, false);
    EXPECT_EQ(proc.Map().DayHour(), 23);
    proc.Map().SetDayHour(49, false);
    EXPECT_EQ(proc.Map().DayHour(), 1);
    EXPECT_EQ(proc.Map().LightLevel(), 64);
    // "ShowWeather" non-zero: the stage's fixed light, no tint.
    const int tints = proc.Map().DayLight().tintChanges;
    ASSERT_TRUE(InitWindowLua(&h.wnd));
    GetLua().SetGlobalInt("ShowWeather", 1);
    proc.Map().SetStageLight(0x1A0);
    proc.Map().SetDayHour(12, false);
    EXPECT_EQ(proc.Map().LightLevel(), 0xA0);
    proc.Map().SetStageLight(-1);
    proc.Map().SetDayHour(2, false);
    EXPECT_EQ(proc.Map().LightLevel(), 255);
    EXPECT_EQ(proc.Map().DayLight().tintChanges, tints);
    DestroyWindowLua();
    // A stage with a fixed light keeps it whatever the hour.
    proc.Map().SetStageLight(150);
    proc.Map().SetDayHour(0, false);
    EXPECT_EQ(proc.Map().LightLevel(), 150);
    proc.Map().SetStageLight(-1);
}

TEST(DayLight, TemporaryLightChangeFadesThereAndBack) {
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    proc.Map().SetDayHour(22, false);
    EXPECT_EQ(proc.Map().StartLightChange(200, 9999), 255);
    for (int i = 0; i < kLightFadeSteps; ++i) proc.Map().StepLightFade();
    EXPECT_EQ(proc.Map().LightLevel(), 255);
    EXPECT_EQ(proc.Map().DayLight().tintRed, 72);
    EXPECT_EQ(proc.Map().DayLight().tintGreen, 72);
    EXPECT_EQ(proc.Map().DayLight().tintBlue, 72);
    // The hour changes while the change holds: only the hour is stored.
    proc.Map().SetDayHour(23, false);
    EXPECT_EQ(proc.Map().LightLevel(), 255);
    for (int i = kLightFadeSteps; i < 200; ++i) proc.Map().StepLightFade();
    EXPECT_EQ(proc.Map().DayLight().holdTicks, 0);
    EXPECT_EQ(proc.Map().DayLight().fadeSteps, kLightFadeSteps) << "the way back starts when the hold ends";
    for (int i = 0; i < kLightFadeSteps; ++i) proc.Map().StepLightFade();
    EXPECT_EQ(proc.Map().LightLevel(), 96);
    EXPECT_EQ(proc.Map().DayLight().tintBlue, 8);
    // Colour codes digit by digit; units of 8 and 9 give full light.
    EXPECT_EQ(ColourCodeLight(1234), (HourLight{8 << 16, 16 << 16, 24 << 16, 128 << 16}));
    EXPECT_EQ(ColourCodeLight(7).light, 224 << 16);
    EXPECT_EQ(ColourCodeLight(8).light, 255 << 16);
    // A hold from the server beyond 32 bits is clamped.
    proc.Map().StartLightChange(int64_t(1) << 40, 0);
    EXPECT_EQ(proc.Map().DayLight().holdTicks, INT32_MAX);
}

TEST(DayLight, ScreenEffectChangesTheFadeTarget) {
    struct Case {
        int hour, effect, fade, target;  // target -1: no fade starts
    };
    const Case cases[] = {
        {12, 1, 200, 22}, {4, 1, 129, 22}, {21, 1, 129, 22}, {3, 1, 200, -1},  {22, 1, 200, -1},
        {12, 1, 100, 20}, {6, 1, 33, 20},  {19, 1, 33, 20},  {5, 1, 100, -1},  {12, 1, 32, -1},
        {12, -1, 10, 12}, {6, -1, 31, 6},  {12, -1, 100, 20}, {4, -1, 127, 20}, {3, -1, 10, -1},
        {12, -1, 128, -1}, {12, 0, 200, -1},
    };
    for (const Case& c : cases) {
        stage_test::StageHarness h;
        CStageProc& proc = h.stage();
        proc.Map().SetDayHour(c.hour, false);
        // Fade from some other target so that "already that hour" does not hide the change.
        proc.Map().DayLight().targetHour = -1;
        proc.Map().OnScreenFadeLight(c.effect, c.fade);
        if (c.target < 0) {
            EXPECT_EQ(proc.Map().DayLight().fadeSteps, 0) << c.hour << " " << c.effect << " " << c.fade;
        } else {
            EXPECT_EQ(proc.Map().DayLight().fadeSteps, kLightFadeSteps) << c.hour << " " << c.effect << " " << c.fade;
            EXPECT_EQ(proc.Map().DayLight().targetHour, c.target) << c.hour << " " << c.effect << " " << c.fade;
            EXPECT_EQ(proc.Map().DayLight().target, HourRow(c.target));
        }
    }
    // A target that is already the fade's does nothing.
    stage_test::StageHarness h;
    h.stage().Map().SetDayHour(12, false);
    h.stage().Map().OnScreenFadeLight(1, 200);
    for (int i = 0; i < 10; ++i) h.stage().Map().StepLightFade();
    h.stage().Map().OnScreenFadeLight(1, 250);
    EXPECT_EQ(h.stage().Map().DayLight().fadeSteps, kLightFadeSteps - 10);
}

TEST(NpcVoice, FileNamesAndRefusals) {
    EXPECT_EQ(NpcVoiceFileName(12, 3), "voice\\npc0001203.ogg");
    EXPECT_EQ(NpcVoiceFileName(99999, 99), "voice\\npc9999999.ogg");
    EXPECT_FALSE(PlayNpcVoiceFile(0, 1));
    EXPECT_FALSE(PlayNpcVoiceFile(5, -1));
    EXPECT_FALSE(PlayNpcVoice(6));
}

namespace daylight_test {

// The offline proc on stage 1 (day and night tunes) or 2 (one tune) of a small Stage table, with
// a bare own character.
class AreaMusic : public testing::Test {
protected:
    void SetUp() override {
        testing_support::WriteFile(dir_ / "sys.xml", R"(<root><stage load="stage.xml"/></root>)");
        testing_support::WriteFile(dir_ / "stage.xml",
                                   "<root><stage id=\"1\" light=\"-1\" music1=\"music\\day.ogg\" music2=\"music\\night.ogg\"/>"
                                   "<stage id=\"2\" light=\"-1\" music1=\"music\\field.ogg\"/>"
                                   "<stage id=\"3\" music1=\"..\\up.ogg\"/></root>");
        CreateStringArena();
        kStageTable.store->Allocate(size_t(kStageTable.max));
        ASSERT_TRUE(LoadStageTable("sys.xml"));
        h_.stage().spriteManager_ = &sprites_;
        h_.stage().currentMapId = 1;
    }
    void TearDown() override {
        h_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeXmlDefine();
        FreeStringTables();
    }
    void MakeOwn() {
        CSprite* own = sprites_.CreateBareObject(0, 0, 0, 0, 0, 0);
        ASSERT_NE(own, nullptr);
        sprites_.mainPlayer = own->handle;
    }
    std::string Playing() { return h_.stage().areaMusicName; }

    testing_support::TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
    CSpriteManager sprites_;
    stage_test::StageHarness h_;
};

}  // namespace daylight_test

TEST_F(AreaMusic, DayNightRegionDeathAndLetterCase) {
    CStageProc& proc = h_.stage();
    proc.PlayAreaMusic();
    EXPECT_EQ(Playing(), "") << "nothing without an own character";
    MakeOwn();
    struct Case {
        int hour;
        const char* music;
    };
    const Case cases[] = {{12, "music\\day.ogg"}, {23, "music\\night.ogg"}, {6, "music\\night.ogg"},
                          {7, "music\\day.ogg"},  {18, "music\\day.ogg"},   {19, "music\\night.ogg"},
                          {0, "music\\night.ogg"}};
    for (const Case& c : cases) {
        proc.Map().SetDayHour(c.hour, false);
        proc.PlayAreaMusic();
        EXPECT_EQ(Playing(), c.music) << c.hour;
    }
    // Without a night tune the day tune plays at night too.
    proc.currentMapId = 2;
    proc.PlayAreaMusic();
    EXPECT_EQ(Playing(), "music\\field.ogg");
    // The same file in other letter case does not restart.
    proc.PlayAreaMusic(0, 0, "MUSIC\\Field.OGG");
    EXPECT_EQ(Playing(), "music\\field.ogg");
    // A region's tune comes first, a dead own character's before it.
    proc.Map().SetRegionOverride(5, "", "music\\boss.ogg", -1);
    proc.PlayAreaMusic();
    EXPECT_EQ(Playing(), "music\\boss.ogg");
    proc.Character().Own().actionState = 7;
    proc.PlayAreaMusic();
    EXPECT_EQ(Playing(), "music\\24.ogg");
    proc.Character().Own().actionState = 0;
    proc.Map().ApplyRegion(-1, false);
    // A name from data that is not a safe relative path plays nothing.
    proc.currentMapId = 3;
    proc.PlayAreaMusic();
    EXPECT_EQ(Playing(), "music\\24.ogg");
    proc.StopAreaMusic();
    EXPECT_EQ(Playing(), "");
}

// The quick-command pages: entries stored by kind, sent as out-id 68 only with notify, checked by
// the local test server's request decoder; pages and indices out of range change nothing.
TEST(QuickCommands, StoredEntriesAndTheirRequest) {
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    stage_test::RequestCapture capture;
    EXPECT_TRUE(proc.SetQuickCommand(1, 11, 1, 305, false));
    EXPECT_TRUE(capture.frames().empty());
    EXPECT_EQ(proc.Character().QuickCommands()[1][11].kind, 1);
    EXPECT_EQ(proc.Character().QuickCommands()[1][11].first, 305u);
    EXPECT_TRUE(proc.SetQuickCommand(0, 2, 3, 0x01020304, true));
    EXPECT_TRUE(proc.SetQuickCommandItem(3, 0, 0xDEADBEEF, 7, true));
    for (auto [page, index] : {std::pair{4, 0}, {-1, 0}, {0, 12}, {0, -1}}) {
        EXPECT_FALSE(proc.SetQuickCommand(page, index, 1, 1, true)) << page << " " << index;
        EXPECT_FALSE(proc.SetQuickCommandItem(page, index, 1, 1, true)) << page << " " << index;
    }
    std::string lines;
    for (const std::vector<uint8_t>& frame : capture.frames())
        lines += std::to_string(frame[2] | frame[3] << 8) + " " +
                 testing_support::Hex(std::string(frame.begin(), frame.end())) + "\n";
    EXPECT_EQ(lines,
              "68 0d0044000002030403020100000000\n"
              "68 0d004400030004efbeadde07000000\n");
    if (!testing_support::HaveTool("python3")) return;
    std::string decoded;
    const std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    EXPECT_EQ(testing_support::RunPythonScript({"python3", server, "--decode-requests"}, &decoded, lines), 0) << decoded;
    EXPECT_NE(decoded.find(R"("fields": {"first": 16909060, "index": 2, "kind": 3, "page": 0, "second": 0}, "id": 68)"),
              std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find(R"("fields": {"first": 3735928559, "index": 0, "kind": 4, "page": 3, "second": 7}, "id": 68)"),
              std::string::npos)
        << decoded;
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
}
