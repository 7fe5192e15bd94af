// The text natives over random texts against Python models of the rules: NativeGetToken (cut to
// 2,047 bytes by whole double-byte characters, one leading "/" skipped, words split at blanks and
// tabs) and NativeToInt (leading blanks and tabs, a sign, digits, saturation at the 32-bit
// range); and the natives' shut-down at exit.
#include <fstream>
#include <sstream>

#include "client/world/script/world_scripts.h"
#include "engine/core/engine.h"
#include "tests/client/world/script/native_fixture.h"
#include "tests/support/test_support.h"

namespace {

const char* kTokenModel = R"(
import sys
def cut(t, limit):
    i = 0
    while i < len(t):
        w = 2 if 0x81 <= t[i] <= 0xFE and i + 1 < len(t) else 1
        if i + w > limit: break
        i += w
    return t[:i]
def token(t, n):
    t = cut(t, 2047)
    if t[:1] == b'/': t = t[1:]
    words = [w for w in t.replace(b'\t', b' ').split(b' ') if w]
    return words[n] if n < len(words) else b''
def to_int(t):
    i = 0
    while i < len(t) and t[i] in b' \t': i += 1
    neg = False
    if i < len(t) and t[i] in b'+-':
        neg = t[i] == ord('-'); i += 1
    v = 0
    while i < len(t) and 48 <= t[i] <= 57:
        v = v * 10 + t[i] - 48; i += 1
    v = -v if neg else v
    return max(-2**31, min(2**31 - 1, v))
for line in sys.stdin.read().split('\n'):
    if not line: continue
    hexText, n = line.split(' ')
    t = bytes.fromhex(hexText)
    print(token(t, int(n)).hex() or '-', to_int(t))
)";

std::string Escaped(const std::string& bytes) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    return out;
}
std::string Hex(const std::string& bytes) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += std::string() + kHex[c >> 4] + kHex[c & 15];
    return out;
}

// A random text of blanks, tabs, slashes, signs, digit runs, letters and double-byte characters
// (lead 0x81..0xFE with a trail byte, or a lone lead byte at the end).
std::string RandomText(int length) {
    std::string t;
    while (static_cast<int>(t.size()) < length) {
        switch (Random() % 9) {
        case 0: t += ' '; break;
        case 1: t += '\t'; break;
        case 2: t += '/'; break;
        case 3: t += Random() % 2 ? '-' : '+'; break;
        case 4:
            for (int k = Random() % 14; k >= 0; --k) t += static_cast<char>('0' + Random() % 10);
            break;
        case 5: t += static_cast<char>('a' + Random() % 26); break;
        default:
            t += static_cast<char>(0x81 + Random() % 0x7E);
            t += static_cast<char>(Random() % 2 ? 0x40 + Random() % 0x3F : 0xA1 + Random() % 0x5E);
            break;
        }
    }
    if (Random() % 8 == 0) t += static_cast<char>(0xA4);  // a lone lead byte
    return t;
}

using TextNatives = native_test::NativeTest;

}  // namespace

TEST_F(TextNatives, TokensAndNumbersEqualPythonModels) {
    RandomSeed(20261215);
    std::ostringstream lines;
    std::string script;
    constexpr int kTexts = 160;
    for (int i = 0; i < kTexts; ++i) {
        // Mostly short texts; some long enough to be cut at 2,047 bytes, and a few that start
        // with blanks or digits so that numbers are read.
        int length = i % 20 == 0 ? 2030 + Random() % 40 : Random() % 40;
        std::string text = RandomText(length);
        if (i % 3 == 0) text = std::string(static_cast<size_t>(Random() % 3), ' ') + (Random() % 2 ? "-" : "") + text;
        const int n = i % 20 == 0 ? 300 + Random() % 400 : Random() % 6;
        lines << Hex(text) << ' ' << n << '\n';
        script += native_test::Call(11, {" PUSHS \"" + Escaped(text) + "\"\n", native_test::I(n)}, 3);
        script += native_test::Call(12, {" PUSHS \"" + Escaped(text) + "\"\n"}, 1);
    }
    std::string model;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", kTokenModel}, &model, lines.str()), 0);
    const auto r = Run(script);
    ASSERT_EQ(r.size(), 2u * kTexts);
    std::istringstream ms(model);
    for (int i = 0; i < kTexts; ++i) {
        std::string tokenHex;
        int64_t number = 0;
        ASSERT_TRUE(ms >> tokenHex >> number) << i;
        EXPECT_EQ(Hex(r[2 * static_cast<size_t>(i)].text), tokenHex == "-" ? "" : tokenHex) << "text " << i;
        EXPECT_EQ(r[2 * static_cast<size_t>(i) + 1].word, number) << "text " << i;
    }
}

TEST_F(TextNatives, ShutdownClosesFilesAndForgetsTheSpriteManager) {
    testing_support::TempDir dir;
    testing_support::ScopedChdir chdir(dir.path());
    {
        std::ofstream f(dir / "a.txt");
        f << "one\n";
    }
    auto r = Run(native_test::Call(7, {native_test::S("a.txt")}, 1) + native_test::Call(7, {native_test::S("a.txt")}, 1));
    ASSERT_EQ(r.size(), 2u);
    ASSERT_NE(r[0].word, 0);
    EXPECT_EQ(NativeOpenFileCount(), 2);
    ShutdownScriptNatives();
    EXPECT_EQ(NativeOpenFileCount(), 0);
    EXPECT_EQ(GetScriptSpriteManager(), nullptr);
    RegisterWorldNatives(&sprites);
    ScriptRegisterNative(native_test::kReportNative, Report);
    r = Run(native_test::Call(9, {native_test::I(r[0].word)}, 3));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text, "EOF") << "the handle was revoked";
}

TEST_F(TextNatives, ANegativeLifeEndsAtTheNextUpdateWithoutOverflow) {
    CSprite* o = sprites.CreateBareObject(0, 0, 0, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    const uint32_t h = o->handle;
    Run(native_test::Call(122, {native_test::I(h), native_test::I(INT32_MIN)}, 0));
    sprites.UpdateAll();
    EXPECT_EQ(sprites.GetObject(h), nullptr);
}
