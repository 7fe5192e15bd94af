// Feature diagnostics: one UTF-8 line each on standard output; Big5 texts converted as Python's
// cp950 codec reads them; line ends and control bytes inside a text cannot start a new line.
#include <gtest/gtest.h>

#include <string>

#include "engine/util/console_line.h"
#include "engine/util/redact.h"
#include "tests/support/test_support.h"

namespace {

// The text in Python's cp950 encoding ("" when Python failed).
std::string Cp950(const std::string& utf8) {
    std::string out;
    const std::string script = "import sys\nsys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8').encode('cp950'))\n";
    return testing_support::RunTool({"python3", "-c", script}, &out, utf8) == 0 ? out : "";
}

std::string Captured(void (*write)(std::string_view), std::string_view text) {
    testing::internal::CaptureStdout();
    write(text);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(FeatureConsoleLine, WritesOneUtf8LinePerCall) {
    const std::string translate = "[Translate] \xE7\xBF\xBB\xE8\xAD\xAF\xE5\xA4\xB1\xE6\x95\x97";  // 翻譯失敗
    const std::string big5 = Cp950(translate);
    ASSERT_FALSE(big5.empty());
    ASSERT_NE(big5, translate);
    EXPECT_EQ(Captured(FeatureConsoleLineBig5, big5), translate + "\n");
    EXPECT_EQ(Captured(FeatureConsoleLine, translate), translate + "\n");
    EXPECT_EQ(Captured(FeatureConsoleLine, "[IAP] line one\nforged line\r"), "[IAP] line one?forged line?\n");
    EXPECT_EQ(Captured(FeatureConsoleLine, "[IAP] \xC5\x40"), "[IAP] ?@\n") << "0xC5 is no UTF-8 lead of 0x40";
    EXPECT_EQ(Captured(FeatureConsoleLine, "[STEAM] token " + RedactText("abcdef")), "[STEAM] token <6 bytes>\n");
}
