// The system natives through the VM: texts, numbers, files, routines, requests and the table.
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <set>

#include "client/world/script/world_natives.h"
#include "engine/core/engine.h"
#include "tests/client/world/script/native_fixture.h"
#include "tests/support/test_support.h"

using namespace native_test;

namespace {

// Counts the entries of /proc/self/fd, which include ".", ".." and the descriptor opendir itself
// holds. The total is therefore a few too high by a constant amount, and only the comparison of
// two calls means anything. It is 0 where the folder cannot be opened.
int CountOpenDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        // Gives back the descriptor opendir took; otherwise each call would raise the count of the
        // next one.
        closedir(d);
    }
    return n;
}

// Bytes packed by Python's struct (little-endian, no padding).
std::string PythonPack(const std::string& format, const std::string& values) {
    // Both arguments are pasted into Python source, so values may hold expressions such as "70000
    // & 0xFFFF". The "<" is added here and must not be part of format.
    std::string out;
    EXPECT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import struct,sys; sys.stdout.buffer.write(struct.pack('<" + format + "', " +
                                            values + "))"},
                                       &out),
              0);
    return out;
}

// Turns a request body into a string so that it can be compared with PythonPack's result, zero
// bytes included.
std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(WorldNativeTable, EveryRowHasItsOwnIndexAndAName) {
    std::set<int> seen;
    for (const NativeRow& row : WorldNativeTable()) {
        EXPECT_TRUE(row.index > 0 && row.index < kScriptNativeSlots) << row.name;
        EXPECT_TRUE(seen.insert(row.index).second) << "index twice: " << row.index;
        // rfind with start 0 can only match at the front, so this is a prefix test.
        EXPECT_EQ(std::string(row.name).rfind("Native", 0), 0u) << row.name;
        EXPECT_NE(row.function, nullptr);
    }
    auto find = [](int index) {
        for (const NativeRow& row : WorldNativeTable())
            if (row.index == index) return row;
        return NativeRow{0, "", nullptr};
    };
    EXPECT_EQ(find(53).function, find(282).function) << "one function, two rows";
    EXPECT_EQ(find(525).function, find(354).function);
}

TEST_F(NativeTest, TokensAndNumbers) {
    // One leading slash is dropped and a run of blanks counts as one gap: in "/go  home" word 0 is
    // "go", word 1 is "home" and word 5 is empty. Only the first slash goes, so "//x" gives "/x".
    struct Case {
        const char* text;
        int n;
        const char* word;
    } tokens[] = {
        {"/go  home", 1, "home"}, {"/go  home", 5, ""}, {"/go  home", 0, "go"}, {"a\tb c", 2, "c"},
        {"", 0, ""},              {"//x", 0, "/x"},     {"  lead", 0, "lead"},
    };
    for (const Case& c : tokens) {
        // The last argument of Call is the kind of result to report: 3 for a text, 2 for a float,
        // 1 for a whole number, and 0 for a native whose result is not reported.
        auto r = Run(Call(11, {S(c.text), I(c.n)}, 3));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(r[0].isText);
        EXPECT_EQ(r[0].text, c.word) << c.text << " " << c.n;
    }
    // Reading stops at the first character that is no digit, so "  42x" is 42 and "abc" is 0.
    // Values past the 32-bit range stick at its ends, and the two exact limits are still read
    // unchanged.
    struct Number {
        const char* text;
        int32_t value;
    } numbers[] = {{"  42x", 42},         {"-17", -17},         {"+5", 5},           {"abc", 0},
                   {"", 0},               {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
                   {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"\t 7", 7}};
    for (const Number& c : numbers) {
        auto r = Run(Call(12, {S(c.text)}, 1));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].word, c.value) << c.text;
    }
}

TEST_F(NativeTest, RandomRangeCosSinAndUnknownIndex) {
    RandomSeed(1234);
    std::string body;
    // The bounds come in reverse order, 5 before 2, and both ends belong to the range. With the
    // fixed seed the 64 draws are repeatable and must hit each of 2, 3, 4 and 5.
    for (int i = 0; i < 64; ++i) body += Call(2, {I(5), I(2)}, 1);
    // This span holds 2^32 values, one more than 32 bits can count. Only the arrival of a result
    // is checked, through the size of 65.
    body += Call(2, {I(INT32_MIN), I(INT32_MAX)}, 1);
    auto r = Run(body);
    ASSERT_EQ(r.size(), 65u);
    std::set<int> values;
    for (int i = 0; i < 64; ++i) values.insert(r[static_cast<size_t>(i)].word);
    EXPECT_EQ(values, (std::set<int>{2, 3, 4, 5}));

    // An angle of 64 gives cosine 0 and sine 1, a quarter turn, so 256 units make the full circle.
    // The two indexes without a native must still leave a value for the script, or fewer than four
    // results would arrive.
    r = Run(Call(4, {F("64.0")}, 2) + Call(5, {F("64.0")}, 2) + Call(2000, {I(1)}, 1) + Call(700, {I(1)}, 1));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(r[0].AsFloat(), 0.0f, 1e-6);
    EXPECT_NEAR(r[1].AsFloat(), 1.0f, 1e-6);
    EXPECT_EQ(r[2].word, 0) << "an index of 1024 or more";
    EXPECT_EQ(r[3].word, 0) << "an index without a native";
}

TEST_F(NativeTest, RandomRangeFollowsTheEngineGenerator) {
    RandomSeed(99);
    auto r = Run(Call(2, {I(-3), I(10)}, 1) + Call(2, {I(100), I(100)}, 1) + Call(2, {I(0), I(1000000)}, 1));
    ASSERT_EQ(r.size(), 3u);
    // The generator: seed = seed * 214013 + 2531011, result seed & 0x7FFFFFFF.
    uint32_t seed = 99;
    // Returns int64_t so that adding a negative lower bound stays signed; the seed itself is
    // unsigned because its product has to wrap at 32 bits.
    auto next = [&] {
        seed = seed * 214013u + 2531011u;
        return static_cast<int64_t>(seed & 0x7FFFFFFF);
    };
    // The divisor is high - low + 1, here 10 - (-3) + 1 = 14. These three checks share one seed
    // and must stay in the order of the script's calls.
    EXPECT_EQ(r[0].word, -3 + next() % 14);
    // The remainder is 0 in any case, but next() must still run: equal bounds use up one draw, and
    // the third value depends on it.
    EXPECT_EQ(r[1].word, 100 + next() % 1);
    EXPECT_EQ(r[2].word, next() % 1000001);
}

TEST_F(NativeTest, RoutinesStartWithTheOwnerAndTheirValues) {
    // Child takes five values. Slot -6 holds the first and slot -2 the last, so with 1 to 5 passed
    // it reports 1 and 5, followed by what native 3 returns.
    const std::string routine =
        "func Child 5\n PUSHL -6\n CALLN 1000, 1, 0\n PUSHL -2\n CALLN 1000, 1, 0\n CALLN 3, 0, 1\n CALLN 1000, 1, 0\n"
        " RET 5\n";
    reported.clear();
    const std::string bytes = script_test::Assemble("func T 0\n" +
                                                    Call(17, {S("Child"), I(1), I(2), I(3), I(4), I(5)}, 1) +
                                                    Call(17, {S("Nobody"), I(1), I(2), I(3), I(4), I(5)}, 1) +
                                                    Call(32, {S("Child")}, 1) + " RET 0\n" + routine);
    ASSERT_EQ(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "t.so", 0), 0);
    const int before = ScriptGetInstanceCount();
    // Started by hand to choose the owner value, which T passes on to Child without naming it.
    ASSERT_NE(ScriptStart(reinterpret_cast<void*>(uintptr_t{0x10005}), "T"), ScriptHandle{});
    // Child is started while T is running, so a second tick lets it finish even if it does not run
    // in the first. Both must be gone at the end for the instance count to match.
    ScriptTickAll();
    ScriptTickAll();
    ASSERT_GE(reported.size(), 3u);
    EXPECT_NE(reported[0].word, 0) << "the new instance's handle";
    EXPECT_EQ(reported[1].word, 0) << "no loaded file has the function";
    EXPECT_EQ(reported[2].word, 0) << "the child runs with an owner";
    ASSERT_EQ(reported.size(), 6u);
    EXPECT_EQ(reported[3].word, 1);
    EXPECT_EQ(reported[4].word, 5);
    EXPECT_EQ(reported[5].word, 0x10005) << "the owner value is handed on";
    EXPECT_EQ(ScriptGetInstanceCount(), before);
}

TEST_F(NativeTest, RequestsMatchTheirFieldLists) {
    // Each entry is a pair of 16-bit values. A count of 2 in native 513 appends these two pairs,
    // in order, to the request.
    WorldMoveList()[0] = {10, 20};
    WorldMoveList()[1] = {300, 65535};
    // Six calls leave three requests: counts 201 and -1 are refused with 0, and native 519 sends
    // nothing when its first value is 0.
    auto r = Run(Call(513, {I(1), I(70000), I(2), I(9)}, 1) + Call(513, {I(1), I(2), I(201), I(3)}, 1) +
                 Call(513, {I(1), I(2), I(-1), I(3)}, 1) + Call(518, {I(0x12345678), I(0x1FFFF)}, 1) +
                 Call(519, {I(7), I(-1), I(2), I(3), I(4)}, 0) + Call(519, {I(0), I(1), I(2), I(3), I(4)}, 0));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].word, 1);
    EXPECT_EQ(r[1].word, 0) << "count 201";
    EXPECT_EQ(r[2].word, 0) << "count -1";
    ASSERT_EQ(stage.requests.size(), 3u);
    EXPECT_EQ(stage.requests[0].id, 4);
    // Values are cut to the width of their field: 70000 becomes 70000 - 65536 = 4464. The count
    // takes a single byte, so the body has 15 bytes in all.
    EXPECT_EQ(Bytes(stage.requests[0].body), PythonPack("HHBHHHHH", "1, 70000 & 0xFFFF, 2, 9, 10, 20, 300, 65535"));
    EXPECT_EQ(stage.requests[1].id, 5);
    EXPECT_EQ(Bytes(stage.requests[1].body), PythonPack("IH", "0x12345678, 0xFFFF"));
    EXPECT_EQ(LastRequestTarget(), 0x12345678u);
    EXPECT_EQ(stage.requests[2].id, 6);
    EXPECT_EQ(Bytes(stage.requests[2].body), PythonPack("HIIIH", "7, 0xFFFFFFFF, 2, 3, 4"));
}

TEST_F(NativeTest, StageAndShellNatives) {
    // Natives 523 and 524 round up to a multiple of 32: 1270 becomes 1280 and 720 becomes 736.
    shell.screenWidth = 1270, shell.screenHeight = 720;
    stage.queued = true;
    stage.watched = 77;
    CSprite* watched = sprites.CreateBareObject(0, 0, 0, 0, 0, 0);
    ASSERT_NE(watched, nullptr);
    // Ties server id 77 to the object's handle, so that native 608 can turn the watched id into
    // that handle.
    sprites.RegisterServerId(77, watched->handle);
    // Four of these calls, 521, 522, 515 and 15, report nothing. The other thirteen fill r in call
    // order, which the indexes below rely on.
    auto r = Run(Call(10, {S("/hello")}, 1) + Call(526, {S("note")}, 1) + Call(14, {I(3), I(4)}, 1) +
                 Call(523, {}, 1) + Call(524, {}, 1) + Call(520, {}, 1) + Call(521, {}, 0) + Call(522, {}, 0) +
                 Call(592, {I(7)}, 1) + Call(592, {I(8)}, 1) + Call(593, {I(1), I(2), I(1)}, 1) + Call(594, {}, 1) +
                 Call(595, {}, 1) + Call(608, {}, 1) + Call(525, {}, 1) + Call(515, {I(1234)}, 0) + Call(15, {I(2)}, 0));
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(stage.chats, std::vector<std::string>{"hello"});
    ASSERT_EQ(stage.systemMessages.size(), 1u);
    EXPECT_EQ(stage.systemMessages[0], (std::pair<std::string, int>{"note", 7}));
    EXPECT_EQ(stage.shake, (std::pair<int, int>{0, 0})) << "without \"ShowEarthquake\"";
    EXPECT_EQ(r[3].word, 1280);
    EXPECT_EQ(r[4].word, 736);
    EXPECT_EQ(r[5].word, 1);
    EXPECT_EQ(stage.itemUses, 1);
    EXPECT_EQ(stage.flagClears, 1);
    EXPECT_EQ(r[6].word, 1);
    EXPECT_EQ(r[7].word, 0);
    EXPECT_EQ(r[8].word, 121);
    EXPECT_EQ(r[9].word, 12);
    EXPECT_EQ(r[10].word, 34);
    EXPECT_EQ(r[11].word, static_cast<int32_t>(watched->handle));
    EXPECT_EQ(r[12].word, 0);
    EXPECT_EQ(shell.pendingKinds, std::vector<int>{2});
}

// Runs each test in its own temporary folder. The order of the members matters: cd is built from
// dir, and is destroyed before it.
class NativeFiles : public NativeTest {
protected:
    testing_support::TempDir dir;
    testing_support::ScopedChdir cd{dir.path()};
};

TEST_F(NativeFiles, ReadLinesAndRefuseUnsafePaths) {
    mkdir("data", 0755);
    testing_support::WriteFile(dir / "data/list.txt", "first\r\nsecond\nlast");
    // The script writes a backslash and capitals, yet data/list.txt on disk is found. The handle
    // is kept in local 0 for the reads, the close and the read after the close.
    auto r = Run(" LOCALS 1\n" + S("data\\\\LIST.txt") +
                 " CALLN 7, 1, 1\n POPL 0\n PUSHL 0\n CALLN 1000, 1, 0\n" +
                 std::string(" PUSHL 0\n CALLN 9, 1, 3\n CALLN 1000, 1, 0\n") +
                 " PUSHL 0\n CALLN 9, 1, 3\n CALLN 1000, 1, 0\n PUSHL 0\n CALLN 9, 1, 3\n CALLN 1000, 1, 0\n"
                 " PUSHL 0\n CALLN 9, 1, 3\n CALLN 1000, 1, 0\n PUSHL 0\n CALLN 8, 1, 0\n"
                 " PUSHL 0\n CALLN 9, 1, 3\n CALLN 1000, 1, 0\n" +
                 Call(9, {I(0)}, 3) + Call(7, {S("/etc/passwd")}, 1) + Call(7, {S("data/../../x")}, 1) +
                 Call(7, {S("missing.txt")}, 1));
    ASSERT_EQ(r.size(), 10u);
    EXPECT_NE(r[0].word, 0);
    EXPECT_EQ(r[1].text, "first\r") << "only the line feed goes";
    EXPECT_EQ(r[2].text, "second");
    // The last line has no line feed and is still returned whole; "EOF" comes only with the read
    // after it.
    EXPECT_EQ(r[3].text, "last");
    EXPECT_EQ(r[4].text, "EOF");
    EXPECT_EQ(r[5].text, "EOF") << "a closed handle";
    EXPECT_EQ(r[6].text, "EOF") << "file 0";
    EXPECT_EQ(r[7].word, 0);
    EXPECT_EQ(r[8].word, 0);
    EXPECT_EQ(r[9].word, 0);
    EXPECT_EQ(NativeOpenFileCount(), 0);
}

TEST_F(NativeFiles, AtMost32OpenAndReloadClosesThem) {
    testing_support::WriteFile(dir / "a.txt", "x\n");
    testing_support::WriteFile(dir / "system.xml", "<?xml version=\"1.0\"?>\n<root><script></script></root>\n");
    // Taken before the first open, so that equality after the reload proves the descriptors
    // themselves were closed and not just the handles forgotten.
    const int fds = CountOpenDescriptors();
    std::string body;
    // The same name is opened each time, and each open takes a place of its own among the 32.
    for (int i = 0; i < 33; ++i) body += Call(7, {S("a.txt")}, 1);
    auto r = Run(body);
    ASSERT_EQ(r.size(), 33u);
    for (int i = 0; i < 32; ++i) EXPECT_NE(r[static_cast<size_t>(i)].word, 0) << i;
    EXPECT_EQ(r[32].word, 0) << "the 33rd open";
    EXPECT_EQ(NativeOpenFileCount(), 32);
    ASSERT_TRUE(ReloadScripts("system.xml", &sprites));
    EXPECT_EQ(NativeOpenFileCount(), 0);
    EXPECT_EQ(CountOpenDescriptors(), fds);
    // Put in place again after the reload, before the next script has to report its value.
    ScriptRegisterNative(kReportNative, Report);
    r = Run(Call(9, {I(r[0].word)}, 3));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "EOF") << "a handle closed by the reload";
}

TEST_F(NativeFiles, ReloadFromInsideANative) {
    testing_support::WriteFile(dir / "system.xml", "<?xml version=\"1.0\"?>\n<root><script><load>r.so</load></script></root>\n");
    // Static because the lambda below captures nothing and so cannot reach the fixture's members.
    static CSpriteManager* manager;
    manager = &sprites;
    const std::string bytes = script_test::Assemble("func R 0\n CALLN 999, 0, 1\n POP\n CALLN 6, 0, 1\n POP\n RET 0\n");
    testing_support::WriteFile(dir / "r.so", bytes);
    ASSERT_TRUE(LoadScripts("system.xml", &sprites));
    // The reload replaces the loaded files while R is still inside this call, and the call then
    // returns a value through c. Both this and R's next native call have to survive that.
    ScriptRegisterNative(999, [](ScriptNativeCall& c) {
        ReloadScripts("system.xml", manager);
        c.ReturnInt(5);
    });
    ASSERT_NE(ScriptStart(nullptr, "R"), ScriptHandle{});
    ScriptTickAll();
    ScriptTickAll();
    EXPECT_GE(GetScriptFileHandle(0), 0);
}

TEST(WorldNativeHelpers, FindIndexInFiveAndSaturateToInt) {
    // The search covers words 3 to 7 and returns the place within those five: 30 is word 5, hence
    // 2.
    const int32_t record[8] = {1, 2, 3, 10, 20, 30, 40, 50};
    EXPECT_EQ(FindIndexInFive(record, 30), 2);
    EXPECT_EQ(FindIndexInFive(record, 3), -1) << "the first three words are not searched";
    EXPECT_EQ(FindIndexInFive(record, 0), -1);
    EXPECT_EQ(FindIndexInFive(nullptr, 10), -1);

    // NaN has no nearest limit and becomes 0, while infinities and huge values stick at the ends.
    // Fractions are cut toward zero, and 1.5 in 16.16 form is 1.5 * 65536 = 0x18000.
    EXPECT_EQ(SaturateToInt(std::nan("")), 0);
    EXPECT_EQ(SaturateToInt(1e30), INT32_MAX);
    EXPECT_EQ(SaturateToInt(-INFINITY), INT32_MIN);
    EXPECT_EQ(SaturateToInt(-2.9), -2);
    EXPECT_EQ(ToFixed1616(1.5f), 0x18000);
}
