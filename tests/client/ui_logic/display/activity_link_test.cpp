// The activity board's web links: the placeholders filled with percent-encoded names (checked
// against Python's urllib), the server id, and only web addresses reaching the browser start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/app/settings/login_state.h"
#include "client/data/tables/achievement_tables.h"
#include "client/ui_logic/display/activity_link.h"
#include "engine/util/client_utils.h"
#include "engine/util/page_opener.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

using window_logic_test::WindowLogicHarness;

namespace {

// Kept at file scope because the recorder is a plain function with no object to write to. Each
// entry is the program, one blank and the address, and the tests cut it at the first blank.
std::vector<std::string> g_linkSpawns;
bool RecordLinkSpawn(const std::string& program, const std::string& address) {
    g_linkSpawns.push_back(program + " " + address);
    return true;
}

// Records the browser starts instead of starting anything, for the object's life.
struct LinkSpawnRecorder {
    // Clears what an earlier recorder left before taking over the starts, so a test counts only
    // its own. The destructor removes the recorder again, also when an ASSERT leaves the test
    // early.
    LinkSpawnRecorder() {
        g_linkSpawns.clear();
        SetPageSpawnRecorder(&RecordLinkSpawn);
    }
    ~LinkSpawnRecorder() { SetPageSpawnRecorder(nullptr); }
};

// Python's own percent-encoding of each byte string (safe "-._~"), one line per name.
std::vector<std::string> PythonQuote(const std::vector<std::string>& names) {
    // The names travel as hex, one per line, so a control byte or a high byte cannot disturb the
    // line format: "Hero" goes as the bytes 48 65 72 6F. An empty name becomes an empty line, and
    // the script's [:-1] drops only the piece after the last newline.
    std::string input;
    for (const std::string& name : names) input += testing_support::Hex(name) + "\n";
    std::string out;
    const int rc = testing_support::RunTool(
        {"python3", "-c",
         "import sys, urllib.parse\n"
         "for line in sys.stdin.read().split('\\n')[:-1]:\n"
         "    print(urllib.parse.quote_from_bytes(bytes.fromhex(line), safe='-._~'))\n"},
        &out, input);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed run the caller's size check stops the test.
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::string> lines;
    size_t start = 0;
    // Takes the text before each newline. An empty line gives an empty string, which keeps the
    // results in step with the names; text after the last newline is ignored.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    return lines;
}

// Sets the two login values that the script row puts into a link. The account is cut to the
// array's size less one, so the last byte stays zero and ends the string.
void SetLogin(const char* account, int serverId) {
    LoginState& login = GetLoginState();
    std::memset(login.account, 0, sizeof login.account);
    std::strncpy(login.account, account, sizeof login.account - 1);
    login.serverId = serverId;
}

}  // namespace

TEST(ActivityLink, NamesArePercentEncodedAsPythonsUrllibDoes) {
    const std::vector<std::string> names = {
        "Hero",
        "Blue Sky",                                // a blank
        "a-b.c_d~e",                               // the four kept marks
        "100%+1=2&x/y?z#",                         // "%" and "+" and the URL's own marks
        std::string("\xA7\x41\xA6\x6E", 4),        // Big5 bytes
        std::string("\xE4\xBD\xA0\xE5\xA5\xBD"),   // UTF-8 bytes
        std::string("\x01\x7F\x80\xFF", 4),        // control and high bytes
        "",
    };
    const std::vector<std::string> expected = PythonQuote(names);
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(expected.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(testing_support::Hex(names[i]));
        // The same bytes go once through the character name and once through the account, so both
        // placeholders are held to one encoding. The unused arguments are empty or 0 because the
        // address has no place for them.
        EXPECT_EQ(ExpandActivityUrl("https://x.example/?c={charname}", "", names[i], 0),
                  "https://x.example/?c=" + expected[i]);
        EXPECT_EQ(ExpandActivityUrl("https://x.example/?a={account}", names[i], "", 0),
                  "https://x.example/?a=" + expected[i]);
    }
}

TEST(ActivityLink, PlaceholdersAreFilledEverywhereAndOtherTextStays) {
    struct Case {
        const char* url;
        const char* account;
        const char* name;
        int server;
        const char* expected;
    };
    // Account, name and server are passed in directly here, without login state or a character.
    // The server number is written after "SET-", so 12 gives SET-12 at each place where {setid}
    // stands.
    const Case cases[] = {
        // Without "{" the text is not touched, even where it holds encodable bytes.
        {"https://x.example/a b%zz", "acc", "Hero", 7, "https://x.example/a b%zz"},
        {"https://x.example/?n={charname}", "acc", "Blue Sky", 7, "https://x.example/?n=Blue%20Sky"},
        {"https://x.example/{setid}/{setid}", "acc", "Hero", 12, "https://x.example/SET-12/SET-12"},
        {"https://x.example/?a={account}&c={charname}&s={setid}", "me", "Hero", 3,
         "https://x.example/?a=me&c=Hero&s=SET-3"},
        // A name that reads like a placeholder is encoded, not expanded again.
        {"https://x.example/?c={charname}&a={account}", "{charname}", "{account}", 1,
         "https://x.example/?c=%7Baccount%7D&a=%7Bcharname%7D"},
        // Unknown placeholders and a lone brace stay as they are.
        {"https://x.example/{other}{", "a", "b", 1, "https://x.example/{other}{"},
        {"https://x.example/?n={charname}", "acc", "", 1, "https://x.example/?n="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ExpandActivityUrl(c.url, c.account, c.name, c.server), c.expected);
    }
}

TEST(ActivityLink, OnlyWebAddressesOfTheTableReachTheBrowser) {
    WindowLogicHarness h;
    testing_support::TempDir dir;
    // The loader is given bare file names, so the working directory has to be the temporary one.
    // Declared after dir, this object is destroyed first, and the old directory is back before the
    // temporary one goes.
    testing_support::ScopedChdir cwd(dir.path());
    testing_support::WriteFile("sys.xml", R"(<root><activityurl load="url.xml"/></root>)");
    // The x in the raw string's delimiter is needed: row 3 contains )" itself, which would end a
    // plain raw string there. The &amp; is XML's spelling of &, so row 2 is expected with a bare
    // &.
    testing_support::WriteFile(
        "url.xml",
        R"x(<root><activityurl id="1" icon="1" url="https://x.example/board"/>)x"
        R"x(<activityurl id="2" icon="1" url="https://x.example/?a={account}&amp;c={charname}&amp;s={setid}"/>)x"
        R"x(<activityurl id="3" icon="1" url="javascript:alert({charname})"/>)x"
        R"x(<activityurl id="4" icon="1" url="file:///etc/passwd"/>)x"
        R"x(<activityurl id="5" icon="1" url="ftp://x.example/{account}"/>)x"
        R"x(<activityurl id="6" icon="1" url=""/>)x"
        R"x(<activityurl id="7" icon="1" url="http://x.example/{charname}"/></root>)x");
    // The store gets its room before the load fills it, and Release at the end of the test gives
    // it back.
    kActivityURLTable.store->Allocate(size_t(kActivityURLTable.max));
    testing::internal::CaptureStdout();
    const bool loaded = LoadActivityURLTable("sys.xml");
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << log;
    // Row 7 is the last one in the file, so finding it shows that reading did not stop at one of
    // the odd rows before it.
    ASSERT_NE(datas::GetActivityURLData(7), nullptr) << log;
    SetLogin("player one", 42);
    h.EnterOwnCharacter(1001, "Blue Sky");
    LinkSpawnRecorder spawns;

    struct Case {
        int id;
        const char* opened;  // null: nothing opened
    };
    const Case cases[] = {
        {1, "https://x.example/board"},
        {2, "https://x.example/?a=player%20one&c=Blue%20Sky&s=SET-42"},
        {3, nullptr},
        {4, nullptr},
        {5, nullptr},
        {6, nullptr},
        {7, "http://x.example/Blue%20Sky"},
        {8, nullptr},  // no record
        {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_linkSpawns.clear();
        // Taken before the call, so that only the traces of this one row are searched below.
        const uint32_t from = GetTraceRing().Counter();
        ASSERT_TRUE(h.Run("game.openABActURL(" + std::to_string(c.id) + ")"));
        if (c.opened) {
            ASSERT_EQ(g_linkSpawns.size(), 1u);
            EXPECT_EQ(g_linkSpawns[0].substr(g_linkSpawns[0].find(' ') + 1), c.opened);
        } else {
            // front() is evaluated only when the expectation fails, so it is not called on an
            // empty list.
            EXPECT_TRUE(g_linkSpawns.empty()) << g_linkSpawns.front();
        }
        // Rows 3 to 5 must leave a trace carrying their id. The empty address of row 6 and the ids
        // 8 and 0 also open nothing, but they must not be traced as refused.
        bool refused = false;
        for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
            refused |= e.name == "ActivityLinkRefused" && e.value == c.id;
        EXPECT_EQ(refused, c.id >= 3 && c.id <= 5) << "a link that is not a web address is traced with its row";
    }

    // Without an own character the name is empty.
    h.EndProc();
    // The new proc starts without a character, while the login values set above remain. Row 7 uses
    // only {charname}, so its address ends right after the slash.
    h.MakeProc();
    g_linkSpawns.clear();
    ASSERT_TRUE(h.Run("game.openABActURL(7)"));
    ASSERT_EQ(g_linkSpawns.size(), 1u);
    EXPECT_EQ(g_linkSpawns[0].substr(g_linkSpawns[0].find(' ') + 1), "http://x.example/");
    kActivityURLTable.store->Release();
}
