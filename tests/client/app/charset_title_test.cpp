// The character set of the system define file, the Steam report's lines, the window title and
// the Windows version code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/app/gameWnd.h"
#include "client/app/settings/steam_api.h"
#include "client/app/shell_links.h"
#include "client/data/table/table_file.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "platform/input/dxinput.h"
#include "tests/support/test_support.h"

namespace {

// Tests four things around the game window: the character set read from an XML file, the printed
// Steam report, and the Windows version as detected and as parsed from a text line. The character
// set and the Steam interfaces are process-wide state, so tests must put them back: CharsetTest
// calls ResetCharset before and after its body, and the Steam test with fakes clears its pointers
// at the end. The report is checked by capturing standard output and comparing the full text.
void ResetCharset() {
    CharSetSelect(0);
    SetTextCodePageKind(0);
    SetTableCodePageKind(2);
    SetUtf8TextMode(false);
    SetClientCharsetDigit('0');
}

class CharsetTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCharset(); }
    void TearDown() override { ResetCharset(); }
    testing_support::TempDir dir_;
    // Declared after dir_ because it needs that path; members are destroyed in reverse, so the
    // working directory is left before the folder goes. The relative file names in the test depend
    // on it.
    testing_support::ScopedChdir cd_{dir_.path()};
};

TEST_F(CharsetTest, EachSettingGivesItsSetCodePagesAndDigit) {
    // Settings "3" and "4" share a character set and code pages and differ only in the digit,
    // while "5" and a missing node share set 0 and differ in the digit too. Only "7" turns UTF-8
    // on.
    const struct {
        const char* setting;  // null: no "charset" node
        int charSet, xmlKind, textKind;
        char digit;
        bool utf8;
    } cases[] = {
        {"1", 1, 1, 3, '1', false}, {"2", 2, 2, 4, '2', false}, {"3", 3, 3, 5, '3', false},
        {"4", 3, 3, 5, '4', false}, {"6", 4, 4, 6, '6', false}, {"7", 5, 5, 0, '7', true},
        {"8", 6, 6, 1, '8', false}, {"5", 0, 0, 2, '5', false}, {nullptr, 0, 0, 2, '0', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "no node");
        // Resetting per case keeps one setting from passing on the values of the last. The text
        // kind starts at 0 and the table kind at 2, so whichever kind a row expects, at least one
        // of the two has to change.
        ResetCharset();
        std::string xml = "<root>";
        if (c.setting) xml += std::string("<charset charset=\"") + c.setting + "\"/>";
        xml += "</root>";
        testing_support::WriteFile(dir_ / "system.xml", xml);
        CGameWnd wnd;
        // A file without a charset node still loads successfully; only the missing file below
        // gives false.
        ASSERT_TRUE(wnd.LoadCharset("system.xml"));
        EXPECT_EQ(CharSetGetKind(), c.charSet);
        // The XML code-page index is the character set's number; the reader's kind follows it.
        EXPECT_EQ(GetTextCodePageKind(), c.textKind);
        EXPECT_EQ(wnd.textCodePageKind_, c.textKind);
        EXPECT_EQ(GetTableCodePageKind(), c.textKind);
        EXPECT_EQ(GetClientCharsetDigit(), c.digit);
        EXPECT_EQ(GetUtf8TextMode(), c.utf8);
    }
    CGameWnd wnd;
    EXPECT_FALSE(wnd.LoadCharset("missing.xml"));
}

// ---- Steam ----

const char kRule[] = "=================================================\n";

// The window is built before the capture starts, so the text returned holds only what is printed
// from then on. Captures cannot be nested.
std::string Report() {
    CGameWnd wnd;
    testing::internal::CaptureStdout();
    wnd.ReportSteam();
    return testing::internal::GetCapturedStdout();
}

TEST(SteamReportTest, WithoutTheRuntimeBothFailPairsArePrinted) {
    const std::string expected = std::string(kRule) + "[STEAM] Checking Steam Configuration...\n" + kRule +
                                 "[STEAM] [FAIL] Steam User NOT initialized!\n"
                                 "[STEAM]   Game must be launched through Steam!\n"
                                 "[STEAM] [FAIL] Steam Utils NOT initialized!\n"
                                 "[STEAM] [OK] MicroTxnAuthorizationResponse_t callback registered\n" +
                                 kRule;
    // The report is the same for all three values, so an app id in the environment does not by
    // itself make the interfaces exist.
    for (const char* appId : {static_cast<const char*>(nullptr), "", "480"}) {
        testing_support::ScopedEnv env("SteamAppId", appId);
        EXPECT_EQ(Report(), expected);
        EXPECT_FALSE(InitSteamApi());
        EXPECT_EQ(GetSteamUser(), nullptr);
        EXPECT_EQ(GetSteamUtils(), nullptr);
    }
    // 49 signs and the newline. The expected texts are built from kRule itself, so this pins its
    // length separately.
    EXPECT_EQ(std::string(kRule).size(), 50u);
}

class FakeUser : public ISteamUser {
public:
    uint64_t GetSteamID() override { return 76561197960287930ull; }
    bool BLoggedOn() override { return false; }
};
class FakeUtils : public ISteamUtils {
public:
    bool overlay = false;
    bool IsOverlayEnabled() override { return overlay; }
    uint32_t GetAppID() override { return 480; }
};

TEST(SteamReportTest, InterfacesThatExistReportTheirState) {
    FakeUser user;
    FakeUtils utils;
    // The fakes are locals handed over by address, so they must stay alive until the interfaces
    // are cleared at the end of the test.
    SetSteamInterfaces(&user, &utils);
    const std::string head = std::string(kRule) + "[STEAM] Checking Steam Configuration...\n" + kRule +
                             "[STEAM] [OK] Steam User initialized\n"
                             "[STEAM]   - SteamID: 76561197960287930\n"
                             "[STEAM]   - Logged On: NO\n"
                             "[STEAM] [OK] Steam Utils initialized\n";
    const std::string tail = std::string("[STEAM] [OK] MicroTxnAuthorizationResponse_t callback registered\n") + kRule;
    EXPECT_EQ(Report(), head +
                            "[STEAM]   - Overlay Enabled: NO\n"
                            "[STEAM]   [WARNING] WARNING: Steam Overlay detection shows DISABLED\n"
                            "[STEAM]   [WARNING] This may happen if game is not launched through Steam\n"
                            "[STEAM]   [WARNING] For proper testing, launch via: steam://run/480\n"
                            "[STEAM]   [WARNING] If Overlay is enabled in Steam settings, purchases may still work\n" +
                            tail);
    // Changing the same fake between two reports shows that the overlay state is asked for anew
    // each time; the four warning lines then disappear.
    utils.overlay = true;
    EXPECT_EQ(Report(), head + "[STEAM]   - Overlay Enabled: YES\n" + tail);
    // Without this, later calls would reach fakes that no longer exist, and the test that expects
    // no runtime would depend on test order.
    SetSteamInterfaces(nullptr, nullptr);
}

// ---- Windows version ----

TEST(WindowsVersionTest, NoVersionHereAndTheVerLinesOfTheDesign) {
    CGameWnd wnd;
    // A value detection would not give, so the 0 below proves that the call wrote the field.
    wnd.windowsVersion_ = 77;
    wnd.DetectWindowsVersion();
    EXPECT_EQ(wnd.windowsVersion_, 0);
    // The code is major times 100 plus minor times 10, so 6.1 gives 610 and 10.0 gives 1000. Build
    // 22000 of 10.0 gives 11 instead, while 21999 still gives 1000. A line without a minor number,
    // or without a readable version, gives 0.
    const struct {
        const char* line;
        int code;
    } cases[] = {
        {"Microsoft Windows [Version 6.1.7601]", 610},
        {"Microsoft Windows [Version 10.0.19045.3570]", 1000},
        {"Microsoft Windows [Version 10.0.22000.194]", 11},
        {"Microsoft Windows [Version 10.0.21999]", 1000},
        {"Microsoft Windows [Version 6.3]", 630},
        {"Microsoft Windows [Version 10]", 0},
        {"Microsoft Windows XP [Version 5.1.2600]", 510},
        {"[Versione 6 1]", 0},
        {"no bracket", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(WindowsVersionCodeFromVerLine(c.line), c.code);
    }
}

}  // namespace
