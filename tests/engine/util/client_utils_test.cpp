// Client utilities: trace ring, name check, word table, text cutting, XML escaping (parsed
// back through expat), pixel conversions, folder helpers and the weather controller.
#include "engine/util/client_utils.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/util/weather_control.h"
#include "tests/engine/scoped_charset.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ScopedCharSet;

TEST(TraceRing, SixtyFifthRecordOverwritesTheFirst) {
    ManualClock clock(5000);
    SetClockSource(&clock);
    CTraceRing ring;
    for (int i = 0; i < 64; ++i) ring.Record("first", nullptr, i);
    EXPECT_EQ(ring.At(0).value, 0);
    EXPECT_EQ(ring.At(0).tick, 5000u);
    clock.Advance(7);
    ring.Record("wrapped", &ring, 99);
    EXPECT_STREQ(ring.At(0).name, "wrapped");
    EXPECT_EQ(ring.At(0).value, 99);
    EXPECT_EQ(ring.At(0).data, &ring);
    EXPECT_EQ(ring.At(0).tick, 5007u);
    EXPECT_EQ(ring.At(1).value, 1);
    SetClockSource(nullptr);
}

TEST(TraceRing, RecordsFromManyThreadsTakeDistinctEntries) {
    CTraceRing ring;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ring, t] {
            for (int i = 0; i < 16; ++i) ring.Record("t", nullptr, t * 100 + i);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(ring.Counter(), 64u);
    std::vector<int> values;
    for (uint32_t i = 0; i < 64; ++i) values.push_back(ring.At(i).value);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
}

TEST(NameCheck, ForbiddenCharactersDoubleByteAndColourTags) {
    ScopedCharSet big5(kCharSetBig5);
    struct Case {
        const char* name;
        bool allowEmpty, allowTag, expected;
    } cases[] = {
        {"Hero42", false, false, true},
        {"bad_name", false, false, false},
        {"bad-name", false, false, false},
        {"two words", false, false, false},
        {"\xA4\x40\xA4\x5F\xA4\x7C", false, false, true},  // double-byte only, trails include '_' and '|'
        {"", false, false, false},
        {"", true, false, true},
        {"/c#FF0000Red", false, true, true},
        {"/c#FF0000Red", false, false, false},
        {"/c#FF", false, true, false},   // too short for the tag: the '#' is checked
        {"/c$1Blue", false, true, true},
        {"/C*Star", false, true, true},
        {"/c#FF0000Re d", false, true, false},
        {"ab\xA4", false, false, true},  // a lone lead byte at the end is a character, not read past
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidName(c.name, c.allowEmpty, c.allowTag), c.expected) << c.name;
    for (char forbidden : std::string(" ~`!@#$%^&*()=+|?/.,;'\"\\{}<>:[]_-")) {
        char name[] = {'a', forbidden, 'b', 0};
        EXPECT_FALSE(IsValidName(name, false, false)) << forbidden;
    }
    CharSetSelect(kCharSetUTF8);
    EXPECT_TRUE(IsValidName("\xE5\x90\x8D", false, false));
    EXPECT_FALSE(IsValidName("a\xC3", false, false));  // an invalid sequence
}

TEST(WordTable, SplitsListsAndQuotedLines) {
    const char list[] = "first\0second\0\0ignored";
    EXPECT_EQ(SplitWords(list, sizeof list), 2);
    EXPECT_STREQ(GetWordEntry(1), "second");
    EXPECT_STREQ(GetWordEntry(2), "");
    std::string longWord(70, 'z');
    std::string longList = longWord + '\0' + '\0';
    EXPECT_EQ(SplitWords(longList.data(), longList.size()), 1);
    EXPECT_EQ(std::strlen(GetWordEntry(0)), 64u);
    EXPECT_EQ(SplitQuotedWords("say \"hello there\" now"), 3);
    EXPECT_STREQ(GetWordEntry(1), "hello there");
}

TEST(TextCutting, StrTruncateCharsFitsWidthAndSize) {
    ScopedCharSet big5(kCharSetBig5);
    char out[32];
    const char* twelve = "\xA4\x40\xA4\x41\xA4\x42\xA4\x43\xA4\x44\xA4\x45";  // 12 columns
    StrTruncateChars(out, sizeof out, twelve, 10);
    EXPECT_STREQ(out, "\xA4\x40\xA4\x41\xA4\x42\xA4\x43..");
    EXPECT_EQ(StrDisplayWidth(out), 10);
    StrTruncateChars(out, sizeof out, "short", 10);
    EXPECT_STREQ(out, "short");
    StrTruncateChars(out, 6, "abcdefgh", 20);  // the byte size cuts: 3 bytes and ".."
    EXPECT_STREQ(out, "abc..");
    StrTruncateChars(out, 6, "a\xA4\x40\xA4\x41" "b", 20);  // never half a character
    EXPECT_STREQ(out, "a\xA4\x40..");
    StrTruncateChars(out, 2, "abc", 20);
    EXPECT_STREQ(out, "");
    StrTruncateChars(out, sizeof out, "abc", 1);
    EXPECT_STREQ(out, "");
    char copy[8];
    EXPECT_STREQ(StrCopyN(copy, "a\xA4\x40", 2), "a");
}

std::string ParseAttributeWithExpat(const std::string& escaped, bool* ok) {
    std::string document = "<a v=\"" + escaped + "\">" + escaped + "</a>";
    struct State {
        std::string attribute, text;
    } state;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* user, const XML_Char*, const XML_Char** attributes) {
            auto* s = static_cast<State*>(user);
            for (int i = 0; attributes[i]; i += 2)
                if (std::strcmp(attributes[i], "v") == 0) s->attribute = attributes[i + 1];
        },
        nullptr);
    XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char* s, int len) {
        static_cast<State*>(user)->text.append(s, static_cast<size_t>(len));
    });
    *ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    EXPECT_EQ(state.attribute, state.text);
    return state.attribute;
}

TEST(XmlEscape, OutputParsesBackThroughExpat) {
    ScopedCharSet utf8(kCharSetUTF8);
    const char* texts[] = {
        "plain", "a<b>c", "Tom & \"Jerry\" 'quoted'", "line\nbreak", "\xE5\x90\x8D & <\xE5\xAD\x97>", "&amp; already", "",
    };
    for (const char* text : texts) {
        char escaped[256];
        size_t n = XmlEscape(text, escaped, sizeof escaped);
        EXPECT_EQ(n, std::strlen(escaped));
        bool ok = false;
        EXPECT_EQ(ParseAttributeWithExpat(escaped, &ok), text);
        EXPECT_TRUE(ok) << escaped;
    }
}

TEST(XmlEscape, NeverWritesAPieceWithoutRoomForTheTerminator) {
    ScopedCharSet big5(kCharSetBig5);
    char out[8];
    EXPECT_EQ(XmlEscape("<", out, 4), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(XmlEscape("<", out, 5), 4u);
    EXPECT_STREQ(out, "&lt;");
    EXPECT_EQ(XmlEscape("ab\xA4\x40", out, 4), 2u);  // the double-byte character needs 2 + 1 more
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(XmlEscape("abc", out, 0), 0u);
    EXPECT_EQ(XmlEscape("\n", out, sizeof out), 5u);
    EXPECT_STREQ(out, "&#xA;");
}

TEST(PixelFormats, Convert555And565) {
    uint16_t pixels[] = {0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x0421};
    Convert555To565(pixels, sizeof pixels);
    const uint16_t to565[] = {0xFFDF, 0x001F, 0x07C0, 0xF800, 0x0841};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pixels[i], to565[i]) << i;
    Convert565To555(pixels, sizeof pixels);
    const uint16_t back[] = {0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x0421};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pixels[i], back[i]) << i;
    uint16_t odd[2] = {0x7FFF, 0x7FFF};
    Convert555To565(odd, 3);  // one whole pixel only
    EXPECT_EQ(odd[1], 0x7FFF);
}

TEST(FolderHelpers, MakeNormalizeSteamAndFaceFiles) {
    testing_support::TempDir dir;
    testing_support::ScopedChdir cd(dir.path());
    EXPECT_TRUE(MakeDirectory("newfolder"));
    EXPECT_TRUE(MakeDirectory("newfolder"));
    EXPECT_FALSE(MakeDirectory("missing/parent/child"));
    struct Case {
        std::string in, out;
    } cases[] = {{"\\save\\cfg", "save\\cfg\\"}, {"save\\", "save\\"}, {"", ""}, {"\\", ""}, {"a", "a\\"}};
    for (auto& c : cases) {
        std::string p = c.in;
        NormalizeFolderPath(p);
        EXPECT_EQ(p, c.out) << c.in;
    }
    unsetenv("SteamAppId");
    EXPECT_FALSE(IsSteamLaunch());
    setenv("SteamAppId", "", 1);
    EXPECT_FALSE(IsSteamLaunch());
    setenv("SteamAppId", "480", 1);
    EXPECT_TRUE(IsSteamLaunch());
    unsetenv("SteamAppId");

    ASSERT_TRUE(MakeDirectory("face"));
    testing_support::WriteFile("face/a1.bmp", "x");
    testing_support::WriteFile("face/a2.bmp", "x");
    testing_support::WriteFile("face/keep.txt", "x");
    testing_support::WriteFile("outside.bmp", "x");
    EXPECT_EQ(DeleteFaceFiles("../*.bmp"), 0);
    EXPECT_EQ(DeleteFaceFiles("*.bmp"), 2);
    EXPECT_TRUE(FileExists("face/keep.txt"));
    EXPECT_TRUE(FileExists("outside.bmp"));
}

// A stand-in effect that records the controller's calls.
struct RecordingEffect : CWeatherEffect {
    static inline int alive = 0;
    static inline int inits = 0;
    static inline int lastKind = -1, lastVariant = -1, lastCount = -1, lastX = 0;
    RecordingEffect() { ++alive; }
    ~RecordingEffect() override { --alive; }
    void Init(int kind, int variant, int count) override {
        ++inits;
        lastKind = kind;
        lastVariant = variant;
        lastCount = count;
    }
    void SetParams(int x, int, int) override { lastX = x; }
    static std::unique_ptr<CWeatherEffect> Make() { return std::make_unique<RecordingEffect>(); }
};

TEST(WeatherControl, RampsUpInFourStepsOfSixHundredUpdates) {
    CWeatherControl weather(&RecordingEffect::Make);
    weather.Start(1, 2, 32, 0);
    EXPECT_EQ(weather.Maximum(), 128);
    EXPECT_EQ(weather.Count(), 16);
    EXPECT_EQ(RecordingEffect::lastCount, 16);
    int changes = 0, updates = 0;
    while (weather.Count() < 128 && updates < 10000) {
        changes += weather.Update(7, 8, 0) ? 1 : 0;
        ++updates;
    }
    EXPECT_EQ(updates, 4 * 600);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(weather.Step(), 0);
    EXPECT_EQ(RecordingEffect::lastCount, 128);
    EXPECT_EQ(RecordingEffect::lastX, 7);
    for (int i = 0; i < 700; ++i) EXPECT_FALSE(weather.Update(0, 0, 0));
}

TEST(WeatherControl, KindsDensitiesAndStops) {
    struct Case {
        int kind, effectKind, variant;
    } kinds[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 1, 0}, {5, 2, 0}, {9, 9, 9}};
    for (const Case& c : kinds) {
        CWeatherControl weather(&RecordingEffect::Make);
        weather.Start(c.kind, 3, 0, 0);
        EXPECT_EQ(weather.Count(), 256);
        EXPECT_EQ(RecordingEffect::lastKind, c.effectKind);
        EXPECT_EQ(RecordingEffect::lastVariant, c.variant);
    }
    EXPECT_EQ(RecordingEffect::alive, 0);  // the destructor deletes the effect

    CWeatherControl weather(&RecordingEffect::Make);
    weather.Start(2, 7, 0, 0);  // an unknown density keeps the maximum
    EXPECT_EQ(weather.Maximum(), 32);
    weather.Start(0, 1, 0, 0);
    EXPECT_EQ(weather.Effect(), nullptr);
    EXPECT_FALSE(weather.Update(0, 0, 0));

    CWeatherControl none(nullptr);  // nothing registered: no effect, nothing happens
    none.Start(1, 1, 32, 0);
    EXPECT_EQ(none.Effect(), nullptr);
    EXPECT_FALSE(none.Update(0, 0, 0));
}

TEST(WeatherControl, CountdownFadesOutAndKeepsTheEffect) {
    CWeatherControl weather(&RecordingEffect::Make);
    weather.Start(1, 1, 0, 2);  // 32 particles for 120 updates
    EXPECT_EQ(weather.Countdown(), 120);
    for (int i = 0; i < 119; ++i) EXPECT_FALSE(weather.Update(0, 0, 0));
    EXPECT_EQ(weather.Step(), 0);
    EXPECT_FALSE(weather.Update(0, 0, 0));  // the countdown ends: fade out
    EXPECT_EQ(weather.Step(), -32);
    EXPECT_NE(weather.Effect(), nullptr);
    int updates = 0;
    while (weather.Step() != 0 && updates < 5000) {
        weather.Update(0, 0, 0);
        ++updates;
    }
    EXPECT_EQ(weather.Count(), 0);
    EXPECT_EQ(RecordingEffect::lastCount, 0);
    EXPECT_NE(weather.Effect(), nullptr);
}

}  // namespace
