// The page opener: which addresses it refuses, that the browser program gets the address as its
// one argument untouched by any shell, and that its child does not stay behind as a zombie.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <string>

#include "engine/util/page_opener.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;

// Zombie children of this process, from /proc.
int ZombieChildren() {
    int zombies = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size()) continue;
        char state = line[close + 2];
        int parent = std::atoi(line.c_str() + close + 4);
        if (parent == getpid() && state == 'Z') ++zombies;
    }
    closedir(proc);
    return zombies;
}

}  // namespace

TEST(PageOpenerTest, RefusesWhatIsNotAPlainWebAddress) {
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "https://x.example/a b", "https://x.example/\ta",
                                "http://x.example/\x7f", "ftp://x.example/", "HTTPS://x.example/", ""})
        EXPECT_FALSE(IsOpenablePageAddress(address)) << address;
    EXPECT_TRUE(IsOpenablePageAddress("http://x.example/"));
    EXPECT_TRUE(IsOpenablePageAddress("https://x.example/a;b$(x)`y`&z=1"));
    EXPECT_FALSE(OpenPageInBrowser("true", "javascript:alert(1)"));
    EXPECT_FALSE(OpenPageInBrowser("", "https://x.example/"));
    EXPECT_FALSE(OpenPageInBrowser("/nonexistent/browser", "https://x.example/"));
}

TEST(PageOpenerTest, TheProgramGetsTheAddressAsItsOneArgumentAndIsReaped) {
    ts::TempDir dir;
    const std::string browser = dir / "browser", record = dir / "record";
    // Writes its arguments, one a line, through a rename, so the test sees all or nothing.
    ts::WriteFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record + ".tmp\" && mv \"" + record + ".tmp\" \"" +
                               record + "\"\n");
    ASSERT_EQ(chmod(browser.c_str(), 0700), 0);
    const std::string address = "https://member.example/a;touch " + std::string("x") + "$(id)`id`&b='c'";
    // A blank is refused; the same address without it reaches the program intact.
    EXPECT_FALSE(OpenPageInBrowser(browser, address));
    const std::string plain = "https://member.example/a;touch$(id)`id`&b='c'|d>e";
    ASSERT_TRUE(OpenPageInBrowser(browser, plain));
    EXPECT_EQ(ts::WaitForFileContent(record, "1\n" + plain + "\n"), "1\n" + plain + "\n");
    EXPECT_TRUE(ts::WaitUntil([] { return ZombieChildren() == 0; }));
}
