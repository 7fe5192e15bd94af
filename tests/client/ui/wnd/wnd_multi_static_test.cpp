// The multi-line static: wrapping by whole characters and display columns (double-byte texts
// made by Python's codecs), the bounded history, copying between windows, the colour carried
// from line to line, and the typewriter.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/charset/charset.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/line_wrap_reference.h"
#include "tests/client/ui/wnd/text_font_fixture.h"
#include "tests/support/test_support.h"

using ui_harness::UiHarness;

namespace {

std::vector<std::string> MultiStaticTexts(const CWndMultiStatic& m) {
    std::vector<std::string> out;
    for (const MultiStaticLine& line : m.lines) out.push_back(line.text);
    return out;
}

std::string MultiStaticFlags(const CWndMultiStatic& m) {
    std::string out;
    for (const MultiStaticLine& line : m.lines) out += line.paragraphStart ? '1' : '0';
    return out;
}

// Text in a code page from UTF-8 (Python's codec).
std::string MultiStaticEncode(const std::string& utf8, const std::string& codec) {
    std::string out;
    EXPECT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('utf-8')"
                                        ".encode(sys.argv[1]))",
                                        codec},
                                       &out, utf8),
              0);
    return out;
}

// The lines a static of `columns` builds from the text, beside the plain character-by-character
// building's (the independent reference).
testing::AssertionResult MultiStaticWrapsLikeTheReference(const std::string& text, int columns, bool breakAtNewlines) {
    CWndMultiStatic m;
    m.wordsPerLine = columns;
    m.breakAtNewlines = static_cast<uint8_t>(breakAtNewlines);
    m.SetMaxLines(100000);
    m.AddText(text.c_str(), 1);
    std::vector<ReferenceLine> got;
    for (const MultiStaticLine& line : m.lines) got.push_back({line.text, line.paragraphStart != 0});
    if (got == ReferenceWrapLines(text.c_str(), columns, breakAtNewlines)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "columns " << columns << " breaks " << breakAtNewlines << ": " << text;
}

struct MultiStaticWrapCase {
    int words;
    const char* text;
    std::vector<std::string> lines;
    const char* flags;
};

TEST(WndMultiStaticWrap, LinesByDisplayColumnsWordsNewlinesAndColourCodes) {
    CharSetSelectByName("big5");
    const MultiStaticWrapCase cases[] = {
        {0, "alpha\nbravo", {"alpha", "bravo"}, "10"},
        {0, "alpha\\nbravo", {"alpha", "bravo"}, "10"},
        {0, "a\n\nb", {"a", "", "b"}, "100"},
        {10, "alpha bravo charl", {"alpha ", "bravo ", "charl"}, "100"},
        {10, "abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}, "100"},
        {10, "hello abcdefghijklmnop", {"hello abcd", "efghijklmn", "op"}, "100"},
        {10, "abcd/c#FF0000efghij", {"abcd/c#FF0000efghij"}, "1"},
        {10, "abcdefghi/c$1jk", {"abcdefghi/c$1", "jk"}, "10"},
        {10, "abcdefghi/C*jk", {"abcdefghi/C*", "jk"}, "10"},
        {4, "ab/c#12", {"ab/c", "#12"}, "10"},  // an incomplete code is ordinary bytes
        {5, "12345678", {"12345", "678"}, "10"},
        {6, "\"say,\" he.", {"\"say,\"", " he."}, "10"},  // a word reaching 6 is cut there
        {0, "", {}, ""},
    };
    for (const MultiStaticWrapCase& c : cases) {
        CWndMultiStatic m;
        m.wordsPerLine = c.words;
        m.AddText(c.text, 1);
        EXPECT_EQ(MultiStaticTexts(m), c.lines) << c.text;
        EXPECT_EQ(MultiStaticFlags(m), c.flags) << c.text;
    }
    CWndMultiStatic off;
    off.breakAtNewlines = 0;
    off.AddText("a\nb\\nc", 1);
    EXPECT_EQ(MultiStaticTexts(off), std::vector<std::string>{"a\nb\\nc"});
    off.AddText(nullptr, 1);
    EXPECT_EQ(off.LineCount(), 1);
}

TEST(WndMultiStaticWrap, LongLinesAreEmittedAtTheBufferEndByWholeCharacters) {
    CharSetSelectByName("big5");
    std::string text(2046, 'a');
    text += "\xA4\x40";  // a Big5 character that would pass byte 2047
    text += std::string(3000, 'b');
    CWndMultiStatic m;
    m.AddText(text.c_str(), 1);
    ASSERT_EQ(m.LineCount(), 3);
    EXPECT_EQ(m.lines[0].text, std::string(2046, 'a'));
    EXPECT_EQ(m.lines[1].text.size(), 2047u);
    EXPECT_EQ(m.lines[1].text.substr(0, 2), "\xA4\x40");
    EXPECT_EQ(m.lines[2].text, std::string(3000 - 2045, 'b'));
    EXPECT_EQ(MultiStaticFlags(m), "100");
}

TEST(WndMultiStaticWrap, DoubleWidthCharactersCountTwoColumnsInEveryEdition) {
    if (!testing_support::HavePythonModule("codecs")) GTEST_SKIP();
    // 十個漢字 run and a mixed line, in Big5, GBK and UTF-8.
    const std::string run = "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE4\xBA\x94"
                            "\xE5\x85\xAD\xE4\xB8\x83\xE5\x85\xAB\xE4\xB9\x9D\xE5\x8D\x81";  // 一二三四五六七八九十
    const std::string mixed = "abc" + run.substr(0, 15);  // abc一二三四五
    struct Edition {
        const char* charset;
        const char* codec;
    } editions[] = {{"big5", "cp950"}, {"gb2312", "gbk"}, {"utf8", "utf-8"}};
    for (const Edition& e : editions) {
        ASSERT_TRUE(CharSetSelectByName(e.charset)) << e.charset;
        const std::string r = MultiStaticEncode(run, e.codec), mx = MultiStaticEncode(mixed, e.codec);
        const size_t w = r.size() / 10;  // bytes of one character
        CWndMultiStatic m;
        m.wordsPerLine = 10;
        m.AddText(r.c_str(), 1);
        EXPECT_EQ(MultiStaticTexts(m), (std::vector<std::string>{r.substr(0, 5 * w), r.substr(5 * w)})) << e.charset;
        CWndMultiStatic n;
        n.wordsPerLine = 10;
        n.AddText(mx.c_str(), 1);
        // abc + three characters make 9 columns; the fourth would pass 10.
        EXPECT_EQ(MultiStaticTexts(n), (std::vector<std::string>{mx.substr(0, 3 + 3 * w), mx.substr(3 + 3 * w)}))
            << e.charset;
    }
    CharSetSelectByName("big5");
}

// The window's lines equal those of the plain character-by-character building for random texts
// of letters, word ends, colour codes, newlines and high bytes in every byte character set, at
// many widths, with and without breaking at newlines, and past the working buffer.
TEST(WndMultiStaticWrap, LinesEqualThePlainCharacterByCharacterBuilding) {
    const char* pieces[] = {"a", "Zq", " ", ",", ".", "\"", "/c#12AB9f", "/C$3", "/c*", "/c", "/c#12", "\n", "\\", "\\n",
                            "\x80", "\xA4\x40", "\xA4", "\xB1", "\xE4\xB8\x80", "\xF0\x9F\x98\x80", "\xC3", "\x7F", "1"};
    std::mt19937 random(12345);
    for (int kind = 0; kind < 6; ++kind) {
        CharSetSelect(kind);
        for (int round = 0; round < 300; ++round) {
            std::string text;
            const int count = static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
            if (round % 50 == 0) text += std::string(2100 + random() % 30, round % 100 ? 'x' : '\xA4');
            const int columns = static_cast<int>(random() % 24);
            const bool breaks = random() % 4 != 0;
            ASSERT_TRUE(MultiStaticWrapsLikeTheReference(text, columns, breaks)) << "character set " << kind;
        }
    }
    CharSetSelectByName("big5");
}

// The line building scans plain ASCII and runs of double-width characters sixteen bytes at a
// time: lines whose lead bytes, colour codes and line ends fall on each side of those blocks'
// edges (Big5, 40 columns).
struct MultiStaticEdgeCase {
    std::string text;
    std::vector<std::string> lines;
};

std::string RepeatPiece(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(WndMultiStaticWrap, LinesAcrossTheEdgesOfTheSixteenByteScans) {
    CharSetSelectByName("big5");
    const std::string w = "\xA4\x40", v = "\xA5\x7C";  // double width, two bytes each
    const std::string digits = "1234567890123456789012345678901234567890";
    const MultiStaticEdgeCase cases[] = {
        // A lead byte after 7, 8, 15 and 16 single-column bytes; the last character that fits
        // ends at 39 or exactly at 40 columns.
        {digits.substr(0, 7) + RepeatPiece(w, 20), {digits.substr(0, 7) + RepeatPiece(w, 16), RepeatPiece(w, 4)}},
        {digits.substr(0, 8) + RepeatPiece(w, 20), {digits.substr(0, 8) + RepeatPiece(w, 16), RepeatPiece(w, 4)}},
        {digits.substr(0, 15) + RepeatPiece(w, 20), {digits.substr(0, 15) + RepeatPiece(w, 12), RepeatPiece(w, 8)}},
        {digits.substr(0, 16) + RepeatPiece(w, 20), {digits.substr(0, 16) + RepeatPiece(w, 12), RepeatPiece(w, 8)}},
        // A single-column byte at offsets 6, 8, 14 and 16 of a run of double-width characters.
        {RepeatPiece(w, 3) + "x" + RepeatPiece(v, 20), {RepeatPiece(w, 3) + "x" + RepeatPiece(v, 16), RepeatPiece(v, 4)}},
        {RepeatPiece(w, 4) + "x" + RepeatPiece(v, 20), {RepeatPiece(w, 4) + "x" + RepeatPiece(v, 15), RepeatPiece(v, 5)}},
        {RepeatPiece(w, 7) + "x" + RepeatPiece(v, 20), {RepeatPiece(w, 7) + "x" + RepeatPiece(v, 12), RepeatPiece(v, 8)}},
        {RepeatPiece(w, 8) + "x" + RepeatPiece(v, 20), {RepeatPiece(w, 8) + "x" + RepeatPiece(v, 11), RepeatPiece(v, 9)}},
        // A colour code starting at offsets 14, 15 and 16, across the edge of a block.
        {std::string(14, 'a') + "/c#FF0000" + std::string(30, 'b'), {std::string(14, 'a') + "/c#FF0000", std::string(30, 'b')}},
        {std::string(15, 'a') + "/c#FF0000" + std::string(25, 'b'), {std::string(15, 'a') + "/c#FF0000" + std::string(25, 'b')}},
        {std::string(16, 'a') + "/c$1" + std::string(25, 'b'), {std::string(16, 'a') + "/c$1", std::string(25, 'b')}},
        // An incomplete colour code at the end of the text, in the last block.
        {std::string(20, '1') + "/c#FF00", {std::string(20, '1') + "/c#FF00"}},
        {std::string(36, '1') + "/c#FF00", {std::string(36, '1') + "/c#", "FF00"}},
        // Lines ending exactly at 40 columns inside a block.
        {digits, {digits}},
        {digits + "x", {digits, "x"}},
        {std::string(39, 'a') + " b", {std::string(39, 'a') + " ", "b"}},
        {w + std::string(38, '1') + "ab", {w + std::string(38, '1'), "ab"}},
        {"12 " + std::string(36, 'a') + " " + std::string(10, 'c'), {"12 " + std::string(36, 'a') + " ", std::string(10, 'c')}},
        // Plain stretches ending in the last bytes of the text (shorter than a block).
        {RepeatPiece(w, 3) + std::string(20, '1'), {RepeatPiece(w, 3) + std::string(20, '1')}},
        {RepeatPiece(w, 19) + std::string(20, '1'), {RepeatPiece(w, 19) + "11", std::string(18, '1')}},
    };
    for (const MultiStaticEdgeCase& c : cases) {
        CWndMultiStatic m;
        m.wordsPerLine = 40;
        m.AddText(c.text.c_str(), 1);
        EXPECT_EQ(MultiStaticTexts(m), c.lines) << c.text;
        std::vector<std::string> reference;
        for (const ReferenceLine& line : ReferenceWrapLines(c.text.c_str(), 40, true)) reference.push_back(line.text);
        EXPECT_EQ(MultiStaticTexts(m), reference) << c.text;
    }
}

// As above for random texts of long plain stretches, words, runs of characters of two bytes
// (double width and not), colour codes and newlines in every byte character set, at widths up
// to 48 columns.
TEST(WndMultiStaticWrap, LongRunsEqualThePlainCharacterByCharacterBuilding) {
    const char* pieces[] = {"abcdefghijklmnopq", "0123456789", "  ", ", ", "\"", "x", "/c#A0B1C2", "/c*", "/c$",
                            "\n", "\\n", "\xA4\x40\xA5\x7C\xA4\x47\xA4\x54", "\xA4\x40", "\x82\xA0\x83\x41", "\xB1\xB2",
                            "\xDF", "\x81", "\xFE\xFE", "\x7F"};
    std::mt19937 random(777);
    for (int kind = 0; kind < 5; ++kind) {
        CharSetSelect(kind);
        for (int round = 0; round < 400; ++round) {
            std::string text;
            const int count = static_cast<int>(random() % 30);
            for (int i = 0; i < count; ++i) {
                const std::string piece = pieces[random() % std::size(pieces)];
                text += RepeatPiece(piece, 1 + static_cast<int>(random() % 4));
            }
            const int columns = static_cast<int>(random() % 49);
            const bool breaks = random() % 4 != 0;
            ASSERT_TRUE(MultiStaticWrapsLikeTheReference(text, columns, breaks)) << "character set " << kind;
        }
    }
    CharSetSelectByName("big5");
}

TEST(WndMultiStaticHistory, AFullHistoryDropsTheWholeOldestParagraph) {
    CharSetSelectByName("big5");
    CWndMultiStatic m;
    m.wordsPerLine = 5;
    for (const char* p : {"aaaa bbbb", "cccc dddd", "eeee ffff", "gggg hhhh"}) m.AddText(p, 0);
    ASSERT_EQ(m.LineCount(), 8);
    m.AddText("iiii", 0);
    EXPECT_EQ(MultiStaticTexts(m), (std::vector<std::string>{"cccc ", "dddd", "eeee ", "ffff", "gggg ", "hhhh",
                                                             "iiii"}));
    // A continuation line that finds the history full is not stored.
    m.AddText("jjjj", 0);
    m.AddLineInside("kkkk", 0, 0, {});
    EXPECT_EQ(m.LineCount(), 8);
    EXPECT_EQ(m.lines.back().text, "jjjj");
    // Growing raises the capacity instead.
    m.AddText("llll mmmm", 1);
    EXPECT_EQ(m.LineCount(), 10);
    EXPECT_EQ(m.GetMaxLines(), 10);
    // A capacity of 0 set from outside counts as 1.
    m.lineCapacity = 0;
    m.AddText("nnnn", 0);
    m.SetMaxLines(0);
    EXPECT_EQ(m.GetMaxLines(), 1);
    CWndMultiStatic empty;
    empty.lineCapacity = 0;
    empty.AddText("x", 0);
    EXPECT_EQ(MultiStaticTexts(empty), std::vector<std::string>{"x"});
}

// Line data: made and freed through the slots, a typed payload.
class DataLines : public CWndMultiStatic {
public:
    WndLineData MakeLineData(const WndLineData& value) override {
        ++made;
        return value.kind == WndLineData::Kind::None ? WndLineData::Text("made") : value;
    }
    void FreeLineData(WndLineData& data) override {
        if (data.kind != WndLineData::Kind::None) ++freed;
    }
    int made = 0, freed = 0;
};

// The ring of line records against std::deque over random adds, drops, erases, inserts and
// clears, through its wrap and its growth; a record used again starts as a new line.
TEST(WndMultiStaticHistory, TheLineRingKeepsTheOrderOfADeque) {
    std::mt19937 rng(7);
    MultiStaticLines ring;
    std::deque<std::string> model;
    for (int step = 0; step < 20000; ++step) {
        const unsigned op = rng() % 16;
        if (op < 7) {
            const std::string text(rng() % 40, static_cast<char>('a' + step % 26));
            MultiStaticLine& line = ring.emplace_back();
            ASSERT_TRUE(line.text.empty());
            ASSERT_EQ(line.paragraphStart + line.mark + line.separator, 0);
            ASSERT_EQ(line.data, WndLineData{});
            line.text = text;
            line.mark = 1;
            line.data = WndLineData::Text(text);
            model.push_back(text);
        } else if (op < 12 && !model.empty()) {
            ring.pop_front();
            model.pop_front();
        } else if (op == 12 && !model.empty()) {
            const size_t at = rng() % model.size();
            const auto next = ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(at));
            ASSERT_EQ(next - ring.begin(), static_cast<std::ptrdiff_t>(at));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op == 13) {
            const size_t at = rng() % (model.size() + 1);
            MultiStaticLine line;
            line.text = "inserted " + std::to_string(step);
            ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), "inserted " + std::to_string(step));
        } else if (op == 14 && step % 50 == 0) {
            ring.clear();
            model.clear();
        }
        ASSERT_EQ(ring.size(), model.size());
        if (!model.empty()) {
            ASSERT_EQ(ring.front().text, model.front());
            ASSERT_EQ(ring.back().text, model.back());
        }
        if (step % 97 == 0) {
            std::vector<std::string> got;
            for (const MultiStaticLine& line : ring) got.push_back(line.text);
            ASSERT_EQ(got, std::vector<std::string>(model.begin(), model.end())) << step;
        }
    }
}

// A line added from a line's own text: the dropped oldest line whose record the new line takes,
// and a short text while the history's records grow (the lines move).
TEST(WndMultiStaticHistory, ALineMayBeAddedFromALinesOwnText) {
    CWndMultiStatic full;
    full.SetMaxLines(8);
    for (int i = 0; i < 8; ++i) full.AddLineInside(("p" + std::to_string(i)).c_str(), 0, 1, {});
    full.AddLineInside(full.lines.front().text.c_str(), 0, 1, {});
    EXPECT_EQ(MultiStaticTexts(full), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p0"}));

    CWndMultiStatic growing;
    growing.SetMaxLines(20);
    for (int i = 0; i < 8; ++i) growing.AddLineInside(("p" + std::to_string(i)).c_str(), 0, 1, {});
    growing.AddLineInside(growing.lines[2].text.c_str(), 0, 1, {});
    EXPECT_EQ(growing.LineCount(), 9);
    EXPECT_EQ(growing.lines.back().text, "p2");
}

TEST(WndMultiStaticHistory, LineDataGoesThroughMakeAndFree) {
    CharSetSelectByName("big5");
    DataLines m;
    m.lineCapacity = 2;
    m.AddText("one", 0, WndLineData::Number(7));
    m.AddText("two", 0);
    EXPECT_EQ(m.lines[0].data, WndLineData::Number(7));
    EXPECT_EQ(m.lines[1].data, WndLineData::Text("made"));
    m.AddText("three", 0);
    EXPECT_EQ(m.freed, 1);
    m.SetText("four");
    EXPECT_EQ(m.freed, 3);
    m.OnDestroy();
    EXPECT_EQ(m.freed, 4);
    EXPECT_EQ(m.made, 4);
}

const char kMultiStaticWindows[] = R"(<root>
  <window id="10" class="4" style="1" range="0,0,200,60" fcolor="1" lines="3" words="10"/>
  <window id="11" class="4" style="1" range="0,0,200,60" fcolor="1" lines="3" words="12"/>
  <window id="12" class="2" style="1" range="0,0,200,60" fcolor="1" title="static"/>
  <window id="13" class="13" style="1" range="0,0,200,60" fcolor="1" lines="3" words="10"/>
  <window id="30" class="4" style="1" range="0,0,200,60" fcolor="1" lines="3" words="10"><child>31</child></window>
  <window id="31" class="6" style="0x10001" range="190,0,10,60" trange="0,10,10,40"/>
  <window id="32" class="4" style="1" range="0,100,200,40" fcolor="1" lines="2" words="5"><child>31</child></window>
  <color id="1" normal="255,255,255,255"/>
</root>)";

class WndMultiStaticWindows : public ::testing::Test {
protected:
    void SetUp() override {
        CharSetSelectByName("big5");
        ASSERT_TRUE(h.LoadXml("setting\\multi.xml", kMultiStaticWindows));
    }
    template <class T = CWndMultiStatic>
    T* Make(int id) {
        return dynamic_cast<T*>(h.Wnd().CreateWnd(id, 0, 0, nullptr, 0));
    }
    UiHarness h;
};

TEST_F(WndMultiStaticWindows, CopyFromRewrapsParagraphsAtTheTargetsWidth) {
    CWndMultiStatic* source = Make(10);
    CWndMultiStatic* target = Make(11);
    ASSERT_TRUE(source && target);
    source->lineCapacity = 20;
    source->centredLines = 4;
    source->breakAtNewlines = 0;
    source->AddText("alpha bravo charl", 0, WndLineData::Number(5));
    source->AddText("delta echo", 0);
    ASSERT_EQ(MultiStaticTexts(*source), (std::vector<std::string>{"alpha ", "bravo ", "charl", "delta echo"}));
    target->CopyFrom(source->handle);
    EXPECT_EQ(MultiStaticTexts(*target), (std::vector<std::string>{"alpha bravo ", "charl", "delta echo"}));
    EXPECT_EQ(MultiStaticFlags(*target), "101");
    EXPECT_EQ(target->lines[0].data, WndLineData{}) << "the base makes no line data";
    EXPECT_EQ(target->GetMaxLines(), 20);
    EXPECT_EQ(target->centredLines, 4);
    EXPECT_EQ(target->breakAtNewlines, 0);
    // A source that is not a multi-line static changes nothing; nor does a stale handle.
    CWndBase* label = h.Wnd().CreateWnd(12, 0, 0, nullptr, 0);
    ASSERT_NE(label, nullptr);
    target->CopyFrom(label->handle);
    target->CopyFrom(0);
    EXPECT_EQ(target->LineCount(), 3);
    // Copying from itself works on the joined paragraphs.
    source->CopyFrom(source->handle);
    EXPECT_EQ(source->LineCount(), 8);
}

// The scroll bar child of a multi-line static.
CWndScroll* MultiStaticBar(UiHarness& h, const CWndMultiStatic& m) {
    for (WndHandle c : m.children)
        if (auto* bar = dynamic_cast<CWndScroll*>(h.Wnd().GetWnd(c))) return bar;
    return nullptr;
}

TEST_F(WndMultiStaticWindows, TheScrollBarFollowsTheBottomUnlessScrolledAndMovesUpByDroppedLines) {
    CWndMultiStatic* m = Make(30);
    ASSERT_NE(m, nullptr);
    CWndScroll* bar = MultiStaticBar(h, *m);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->page, 3);
    const auto add = [&](int from, int to) {
        for (int i = from; i <= to; ++i) m->AddText(("l" + std::to_string(i)).c_str(), 0);
    };
    add(1, 2);
    EXPECT_EQ(bar->maximum, 2);
    add(3, 5);
    EXPECT_EQ(bar->maximum, 4);
    EXPECT_EQ(bar->position, 2) << "at the bottom";
    EXPECT_EQ(m->FirstShownLine(), 2);
    m->SetScrollPos(0);
    add(6, 6);
    EXPECT_EQ(bar->maximum, 5);
    EXPECT_EQ(bar->position, 0) << "scrolled up: stays";
    add(7, 8);
    m->SetScrollPos(2);
    add(9, 9);  // the ninth line drops the oldest paragraph (one line)
    EXPECT_EQ(m->lines.front().text, "l2");
    EXPECT_EQ(bar->maximum, 7);
    EXPECT_EQ(bar->position, 1) << "up by the dropped line";
    m->SetScrollPos(99);
    EXPECT_EQ(bar->position, 5) << "clamped by the page";
    // The wheel steps one line and posts OnScroll.
    const int before = h.Wnd().pendingEventCount;
    EXPECT_EQ(m->HitTest(5, 5, 1, 0), m->handle);
    EXPECT_EQ(bar->position, 4);
    ASSERT_EQ(h.Wnd().pendingEventCount, before + 1);
    EXPECT_EQ(h.Wnd().PendingEvents()[before].event, kWndEvScroll);
    EXPECT_EQ(h.Wnd().PendingEvents()[before].handle, bar->handle);
    EXPECT_EQ(m->HitTest(500, 5, -1, 0), 0u);
    EXPECT_EQ(bar->position, 5);
    m->SetText("fresh");
    EXPECT_EQ(bar->position, 0);
    EXPECT_EQ(bar->maximum, 2);
    m->SetLines(0);
    EXPECT_EQ(m->visibleLines, 1);
    EXPECT_EQ(bar->page, 1);
}

TEST_F(WndMultiStaticWindows, CopyFromKeepsTheSourcesDistanceFromTheBottom) {
    CWndMultiStatic* source = Make(30);
    CWndMultiStatic* target = Make(32);
    ASSERT_TRUE(source && target);
    for (int i = 0; i < 6; ++i) source->AddText("aaaa bbbb", 0);  // two lines each at 10: one line
    source->AddText("cc dd ee ff", 0);  // "cc dd ee " and "ff"
    ASSERT_EQ(source->LineCount(), 8);
    CWndScroll* sourceBar = MultiStaticBar(h, *source);
    CWndScroll* targetBar = MultiStaticBar(h, *target);
    ASSERT_TRUE(sourceBar && targetBar);
    source->SetScrollPos(3);  // two lines above the bottom (5): 4 below the maximum
    target->CopyFrom(source->handle);
    // Each "aaaa bbbb" in two lines at 5 columns, then "cc ", "dd ", "ee ff".
    ASSERT_EQ(target->LineCount(), 15);
    EXPECT_EQ(targetBar->maximum, 14);
    EXPECT_EQ(targetBar->position, 14 - 4) << "maximum + (source position - source maximum)";
}

TEST_F(WndMultiStaticWindows, AColourCodeThreeLinesAboveTheViewColoursTheFirstShownLine) {
    CWndMultiStatic* m = Make(30);
    ASSERT_NE(m, nullptr);
    m->AddText("/c#40C0FFfirst\nsecond\nthird\nfourth\nfifth", 0);
    m->AddText("new", 0);
    m->SetScrollPos(3);
    SetUiPainter(&h.Log());
    h.Log().Clear();
    m->Draw();
    SetUiPainter(nullptr);
    const std::string log = h.Log().Text();
    EXPECT_EQ(log.find("first"), std::string::npos) << log;
    EXPECT_NE(log.find("c=461F s=230F \"fourth\""), std::string::npos) << log;
    EXPECT_NE(log.find("c=461F s=230F \"fifth\""), std::string::npos) << log;
    EXPECT_NE(log.find("c=FFFF s=7BEF \"new\""), std::string::npos) << log;
}

TEST_F(WndMultiStaticWindows, ColourIsCarriedFromLineToLineAndParagraphsStartInTheWindowColour) {
    CWndMultiStatic* m = Make(10);
    ASSERT_NE(m, nullptr);
    m->AddText("ab/c#FF0000cd efghijkl", 0);  // two lines: the second continues in red
    m->AddText("mn/c#00FF00op/c*qr", 0);       // a paragraph: white, green, white again
    SetUiPainter(&h.Log());
    h.Log().Clear();
    m->Draw();
    SetUiPainter(nullptr);
    const std::string log = h.Log().Text();
    EXPECT_NE(log.find("c=FFFF s=7BEF \"ab/c#FF0000cd \""), std::string::npos) << log;
    EXPECT_NE(log.find("c=F800 s=7800 \"efghijkl\""), std::string::npos) << log;
    EXPECT_NE(log.find("c=FFFF s=7BEF \"mn/c#00FF00op/c*qr\""), std::string::npos) << log;
}

// Indent and offset slots of a subclass (the chat controls' kind of line layout).
class IndentedLines : public CWndMultiStatic {
public:
    int GetLineIndent(int line) override { return line * 10; }
    int GetLineOffset(int line) override { return line == 1 ? 3 : 0; }
};

TEST(WndMultiStaticSlots, IndentAndOffsetMoveEachLineAndTheWorkRangeIsTheHitArea) {
    CharSetSelectByName("big5");
    ColorSet white;
    for (ColorEntry& e : white.entry) e = {255, 255, 255, 255};
    IndentedLines m;
    m.fgColors = &white;
    m.left = 100;
    m.top = 50;
    m.right = 299;
    m.bottom = 109;
    m.workX = 4;
    m.workY = 2;
    m.workWidth = 150;
    m.workHeight = 40;
    m.visibleLines = 3;
    m.lineHeight = 12;
    m.AddText("a\nb\nc", 0);
    ui_harness::RecordingPainter log;
    SetUiPainter(&log);
    m.Draw();
    SetUiPainter(nullptr);
    // y = top + work y + (line height - font line height) / 2; no font: line height 0.
    const int y0 = 50 + 2 + 6;
    for (const std::string& expected :
         {"rich text at 104," + std::to_string(y0) + " c=FFFF", "rich text at 114," + std::to_string(y0 + 12 + 3),
          "rich text at 124," + std::to_string(y0 + 24)})
        EXPECT_NE(log.Text().find(expected), std::string::npos) << expected << "\n" << log.Text();
    EXPECT_TRUE(m.IsPointInside(104, 52));
    EXPECT_TRUE(m.IsPointInside(253, 91));
    EXPECT_FALSE(m.IsPointInside(103, 60)) << "in the window, left of the work range";
    EXPECT_FALSE(m.IsPointInside(254, 60));
    EXPECT_TRUE(m.CWndBase::IsPointInside(103, 60));
}

TEST_F(WndMultiStaticWindows, TypewriterAdvancesTwoColumnsEveryThirdFrame) {
    auto* t = Make<CWndMultiStaticEx>(13);
    ASSERT_NE(t, nullptr);
    t->SetText("abcdefgh ijklmnop");
    EXPECT_EQ(t->delay, 2);
    EXPECT_EQ(t->revealedLines, 1);
    const int expected[] = {0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10, 10, 10, 2};
    for (int frame = 0; frame < 19; ++frame) {
        EXPECT_EQ(t->revealedColumns, expected[frame]) << frame;
        t->Process();
    }
    EXPECT_EQ(t->revealedLines, 2);
    EXPECT_FALSE(t->IsFinished());
    t->SetTextDelay(0);
    EXPECT_EQ(t->revealedLines, t->LineCount());
    EXPECT_EQ(t->revealedColumns, 10);
    t->SetDelay(0);
    EXPECT_TRUE(t->IsFinished());
    t->Process();
    EXPECT_EQ(t->revealedColumns, 10);
}

TEST_F(WndMultiStaticWindows, TypewriterDrawsUpToTheRevealedColumnsAndFinishesWithoutAFont) {
    auto* t = Make<CWndMultiStaticEx>(13);
    ASSERT_NE(t, nullptr);
    t->SetText("abcdef ghij");
    for (int i = 0; i < 7; ++i) t->Process();
    SetUiPainter(&h.Log());
    h.Log().Clear();
    t->Draw();
    SetUiPainter(nullptr);
    EXPECT_NE(h.Log().Text().find("\"abcdef \" cells 4"), std::string::npos) << h.Log().Text();
    EXPECT_EQ(h.Log().Text().find("ghij"), std::string::npos);
    // No font loaded: the half-width advance is 0, which counts as finished once every line is reached.
    EXPECT_FALSE(t->IsFinished());
    t->SetTextDelay(0);
    t->Draw();
    EXPECT_TRUE(t->IsFinished());
}

const char kMultiStaticFrameWindows[] = R"(<root>
  <window id="20" class="4" style="0x10001" range="4,4,150,60" bcolor="2" fcolor="1" lines="4" words="12"
          title="one two three /c#40FF40four five/c* six seven eight"/>
  <window id="21" class="13" style="1" range="4,4,150,40" bcolor="2" fcolor="1" lines="2" words="12"/>
  <window id="22" class="4" style="1" range="4,4,150,48" bcolor="2" fcolor="1" lines="3" words="20"><child>23</child></window>
  <window id="23" class="6" style="0x10001" range="140,0,10,48" trange="0,10,10,28"/>
  <color id="1" normal="255,255,255,255"/>
  <color id="2" normal="40,40,96,255"/>
</root>)";

TEST(WndMultiStaticFrames, CentredLinesBelowTheLimitInThePinnedFont) {
    text_font::PinnedFontScope font;
    if (!font.Loaded()) GTEST_SKIP() << "font packages or fonttool missing";
    UiHarness h(160, 68);
    ASSERT_TRUE(h.LoadXml("setting\\frames.xml", kMultiStaticFrameWindows));
    auto* m = dynamic_cast<CWndMultiStatic*>(h.Wnd().CreateWnd(20, 0, 0, nullptr, 0));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->LineCount(), 4);
    m->centredLines = 2;  // the first two lines centred, the others at the left
    h.Frame();
    EXPECT_TRUE(h.ExpectGolden("text_multi_centred"));
}

TEST(WndMultiStaticFrames, TypewriterAtFrames0_3And6InThePinnedFont) {
    text_font::PinnedFontScope font;
    if (!font.Loaded()) GTEST_SKIP() << "font packages or fonttool missing";
    UiHarness h(160, 48);
    ASSERT_TRUE(h.LoadXml("setting\\frames.xml", kMultiStaticFrameWindows));
    auto* t = dynamic_cast<CWndMultiStaticEx*>(h.Wnd().CreateWnd(21, 0, 0, nullptr, 0));
    ASSERT_NE(t, nullptr);
    t->SetText("Typewriter text");
    for (int frame = 0; frame <= 6; ++frame) {
        if (frame % 3 == 0) {
            h.Frame();
            EXPECT_TRUE(h.ExpectGolden("text_typewriter_" + std::to_string(frame)));
        }
        t->Process();
    }
}

TEST(WndMultiStaticFrames, ScrolledViewColouredByACodeThreeLinesAboveInThePinnedFont) {
    text_font::PinnedFontScope font;
    if (!font.Loaded()) GTEST_SKIP() << "font packages or fonttool missing";
    UiHarness h(160, 56);
    ASSERT_TRUE(h.LoadXml("setting\\frames.xml", kMultiStaticFrameWindows));
    auto* m = dynamic_cast<CWndMultiStatic*>(h.Wnd().CreateWnd(22, 0, 0, nullptr, 0));
    ASSERT_NE(m, nullptr);
    m->AddText("/c#40C0FFfirst line\nsecond line\nthird line\nfourth, still blue\nfifth", 0);
    m->AddText("a new paragraph", 0);
    m->SetScrollPos(3);
    ASSERT_EQ(m->FirstShownLine(), 3);
    h.Frame();
    EXPECT_TRUE(h.ExpectGolden("text_multi_scrolled_colour"));
}

}  // namespace
