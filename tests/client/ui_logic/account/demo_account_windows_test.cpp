// The demo's second-password and captcha windows, with its own window file and script: a
// protected action opens the keypad, whose digit buttons type into its edit and whose OK sends
// the digits (out-id 73, as the local server decodes it) and closes it, while too few digits show
// text 902 and keep it open; the captcha message opens the captcha window with the picture in
// its picture control, and its OK sends the typed answer (out-id 69).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/notices/safe_verify_password.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace demo_account_windows_test {

namespace ts = testing_support;
using window_logic_test::DecodeWithLocalServer;
using window_logic_test::WindowLogicHarness;

// The key for digit n has the id kFirstKey + n: digit 2 is 23903 and digit 8 is 23909.
constexpr int kFirstKey = 23901, kKeypadEdit = 23911, kKeypadOk = 23912;
constexpr int kCaptchaPicture = 856, kCaptchaEdit = 862, kCaptchaOk = 863;

// Returns what stands between the root tags, since LoadWindows is given bare window elements
// elsewhere too. The 6 is the length of the opening tag, taken off both the start and the length.
std::string AccountWindowFile() {
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_account.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
    return xml.substr(open + 6, close - open - 6);
}

class DemoAccountWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(AccountWindowFile()));
        ASSERT_TRUE(h.Run(ts::ReadFile(ts::SourceDir() + "/content/demo/script/account.lua")));
        // The tests recognise these texts as "T902" and "T818" in the system messages.
        h.UseTexts({902, 818});
        ASSERT_NE(h.EnterOwnCharacter(20001, "Aster"), nullptr);
        // The verify run, the system messages and the captured frames are reset last, so that
        // nothing left by the set-up or by an earlier test is counted. TearDown resets the run
        // again for the tests that follow.
        GetSafeVerifyRun() = {};
        ClearSystemMessages();
        capture.clear();
    }
    void TearDown() override { GetSafeVerifyRun() = {}; }
    CWndBase* Global(const char* name) { return h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalNumber(name))); }
    // Decodes what was sent since the last clear and then empties the capture, so a second call
    // sees only newer frames.
    std::string Decoded() {
        std::string decoded;
        EXPECT_TRUE(DecodeWithLocalServer(capture.frames(), &decoded));
        capture.clear();
        return decoded;
    }

    // Declared before the harness and therefore destroyed after it, so the capture still exists
    // while the harness shuts down.
    stage_test::RequestCapture capture;
    WindowLogicHarness h;
};

TEST_F(DemoAccountWindows, TheKeypadTypesItsDigitsAndSendsThem) {
    // With a second password set, the check answers 0 and opens the keypad instead of letting the
    // action through.
    h.stage().Character().Own().secondPasswordSet = 1;
    EXPECT_EQ(h.stage().CheckSafeVerify(10), 0) << "the bank waits for the password";
    CWndBase* keypad = Global("WND_SAFEVERIFY");
    ASSERT_NE(keypad, nullptr);
    for (int digit : {2, 4, 6}) h.Fire(h.Child(keypad, kFirstKey + digit), 1, 0, 0);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(keypad, kKeypadEdit)), "246");
    // Three digits are too few: no frame goes out and the only trace is text 902.
    h.Fire(h.Child(keypad, kKeypadOk), 1, 0, 0);
    EXPECT_TRUE(capture.frames().empty());
    ASSERT_EQ(GetSystemMessages().size(), 1u);
    EXPECT_EQ(GetSystemMessages()[0].text, "T902");
    // The same window pointer as before, so the keypad was not closed and opened again, and its
    // edit keeps "246".
    ASSERT_EQ(Global("WND_SAFEVERIFY"), keypad) << "still open";
    // The fourth digit joins the kept text, giving "2468", which the decoder reports with count 4.
    h.Fire(h.Child(keypad, kFirstKey + 8), 1, 0, 0);
    h.Fire(h.Child(keypad, kKeypadOk), 1, 0, 0);
    EXPECT_NE(Decoded().find("\"count\": 4, \"text\": \"2468\"}, \"id\": 73"), std::string::npos);
    EXPECT_EQ(Global("WND_SAFEVERIFY"), nullptr) << "closed";
}

TEST_F(DemoAccountWindows, TheCaptchaWindowShowsThePictureAndSendsTheAnswer) {
    // Prints the PNG as hex on standard output, so it can go straight into the message's picture
    // field without a temporary file.
    const std::string script =
        "import struct, sys, zlib\n"
        "def chunk(kind, data):\n"
        "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
        "rows = b''.join(b'\\0' + bytes([20, 200, 40]) * 9 for y in range(3))\n"
        "out = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 9, 3, 8, 2, 0, 0, 0))\n"
        "out += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')\n"
        "sys.stdout.write(out.hex())\n";
    std::string hex;
    ASSERT_EQ(ts::RunTool({"python3", "-c", script}, &hex), 0);
    h.stage().Notices().OnCaptcha(stage_test::EncodeServerMessage(94, "{\"a\": 1, \"b\": 2, \"picture\": \"" + hex + "\"}"));
    CWndBase* captcha = Global("WND_CAPTCHA");
    ASSERT_NE(captcha, nullptr);
    CWndBase* picture = h.Child(captcha, kCaptchaPicture);
    ASSERT_TRUE(picture && picture->mainIcon && picture->mainIcon->pixels);
    // The picture is 9 x 3, so equal sizes here mean it was scaled to the control.
    EXPECT_EQ(picture->mainIcon->bitmapWidth, picture->Width());
    EXPECT_EQ(picture->mainIcon->bitmapHeight, picture->Height());
    // The first pixel in 565: 20 >> 3 = 2, 200 >> 2 = 50 and 40 >> 3 = 5, which gives 4096 + 1600
    // + 5 = 5701.
    EXPECT_EQ(picture->mainIcon->pixels[0], uint16_t((20 >> 3) << 11 | (200 >> 2) << 5 | (40 >> 3)));
    CWndBase* edit = h.Child(captcha, kCaptchaEdit);
    EXPECT_EQ(h.ui().Wnd().focusHandle, edit->handle);
    // The second character is the letter o, not a zero. An answer that is not all digits is
    // refused with text 818, nothing is sent, and the window stays open for the corrected answer
    // below.
    dynamic_cast<CWndStatic*>(edit)->SetText("4o96");
    h.Fire(h.Child(captcha, kCaptchaOk), 1, 0, 0);
    EXPECT_TRUE(capture.frames().empty());
    ASSERT_EQ(GetSystemMessages().size(), 1u);
    EXPECT_EQ(GetSystemMessages()[0].text, "T818");
    dynamic_cast<CWndStatic*>(edit)->SetText("4096");
    h.Fire(h.Child(captcha, kCaptchaOk), 1, 0, 0);
    EXPECT_NE(Decoded().find("\"answer\": \"4096\""), std::string::npos);
    EXPECT_EQ(Global("WND_CAPTCHA"), nullptr) << "closed";
}

}  // namespace demo_account_windows_test
