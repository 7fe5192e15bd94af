// Addresses from outside reach the browser program of web.ini intact as its one argument, or
// start nothing and leave a trace that shows only their scheme and host. The browser here is a
// script that appends its argument count and arguments to a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "client/app/web/external_page.h"
#include "client/app/web/member_site.h"
#include "tests/support/test_support.h"

namespace ts = testing_support;

namespace {

// The runs the script recorded: one line each, the count then each argument after a zero byte.
std::string WaitForRuns(const std::string& path, size_t lines) {
    for (int i = 0; i < 6000; ++i) {  // up to a minute on a loaded machine
        std::string text = ts::ReadFile(path);
        size_t n = 0;
        for (char c : text) n += c == '\n';
        if (n >= lines) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ts::ReadFile(path);
}

}  // namespace

TEST(OpenExternalPage, OnlyWebAddressesReachTheBrowserAsOneArgument) {
    ts::TempDir dir;
    const std::string log = dir / "runs";
    ts::WriteFile(dir / "browser",
                  "#!/bin/sh\n{ printf '%s' \"$#\"; for a in \"$@\"; do printf '\\0%s' \"$a\"; done; printf '\\n'; } >> '" +
                      log + "'\n");
    ASSERT_EQ(chmod((dir / "browser").c_str(), 0700), 0);
    ts::WriteFile(dir / "web.ini", "[WEB]\nBrowser = " + (dir / "browser") + "\n");
    SetWebSettingsFile(dir / "web.ini");

    const struct {
        const char* address;
        const char* trace;
    } refused[] = {
        {"javascript:alert(1)", "[Web] refused page <19 bytes>\n"},
        {"file:///etc/passwd", "[Web] refused page file://\n"},
        {"ftp://x", "[Web] refused page ftp://x\n"},
        {" http://x", "[Web] refused page <9 bytes>\n"},
        {"http://x\ny", "[Web] refused page http://x?y\n"},
        {"https://pay.example/r?token=abc def", "[Web] refused page https://pay.example\n"},
        {"", "[Web] refused page <0 bytes>\n"},
    };
    for (const auto& c : refused) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(OpenExternalPage(c.address)) << c.address;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.trace) << c.address;
    }
    const std::string address = "https://a.example/?a=1;$(id)&b=`x`";
    EXPECT_TRUE(OpenExternalPage(address));
    EXPECT_EQ(WaitForRuns(log, 1), "1" + std::string(1, '\0') + address + "\n") << "only the one run, intact";
    SetWebSettingsFile("");
}
