// The translating chat history: paragraphs dropped whole, translations inserted with the marker,
// the source's colour code and the continuation prefix, wrapped at the words per line (30 when
// 0) with double-byte texts made by Python's cp950 and gbk codecs, the paragraph ids, copies from
// both kinds of static, payload clicks over its own history, and the translate buttons beside
// the visible translatable paragraphs (pending, hidden, moving with the scroll, clicked).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/game_controls/chat_translate.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/text_font_fixture.h"
#include "tests/support/test_support.h"

namespace {

// The marker that opens a translation (U+221F) in a character set, as Python's codec writes it.
std::string TranslationMarkerIn(const char* codec) {
    std::string out;
    testing_support::RunTool(
        {"python3", "-c", std::string("import sys; sys.stdout.buffer.write('\\u221f'.encode('") + codec + "'))"}, &out);
    return out;
}

const char kTranslateWindows[] = R"(<root>
  <window id="50" class="0x304" style="1" range="0,0,200,96" fcolor="1" lines="8" words="40" HANDLERS>
    <child>51</child></window>
  <window id="51" class="6" style="0x10001" range="190,0,10,96" trange="0,10,10,70"/>
  <window id="52" class="4" style="1" range="0,0,200,60" fcolor="1" lines="3" words="40"/>
  <window id="25231" class="0x305" style="1" range="0,0,16,10" bcolor="2" HANDLERS/>
  <window id="53" class="0x104" style="1" range="0,120,200,60" fcolor="1" lines="4" words="30"/>
  <color id="1" normal="255,255,255,255"/>
  <color id="2" normal="40,120,220,255" disable="90,90,90,255"/>
</root>)";

class ChatTranslateTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharSetSelectByName("big5");
        h.StartEventLog();
        std::string xml = kTranslateWindows;
        for (size_t at; (at = xml.find("HANDLERS")) != std::string::npos;)
            xml.replace(at, 8, ui_harness::UiHarness::LogHandlers());
        ASSERT_TRUE(h.LoadXml("translate.xml", xml));
    }
    void TearDown() override { CharSetSelectByName("big5"); }
    CWndChatStaticTranslate* Make() { return dynamic_cast<CWndChatStaticTranslate*>(h.Wnd().CreateWnd(50, 0, 0, nullptr, 0)); }
    static std::vector<std::string> Texts(const CWndChatStaticTranslate& s) {
        std::vector<std::string> out;
        for (const ChatLine& l : s.chatLines) out.push_back(l.text);
        return out;
    }
    ui_harness::UiHarness h;
};

TEST(ChatLineIds, TickInTheHighHalfCounterInTheLow) {
    const uint32_t a = NextChatLineId(), b = NextChatLineId();
    EXPECT_EQ((b & 0xFFFF), (a & 0xFFFF) % 0xFFFF + 1);
    uint32_t last = b;
    for (int i = 0; i < 0x10000; ++i) {
        const uint32_t id = NextChatLineId();
        EXPECT_NE(id & 0xFFFF, 0u);
        if ((last & 0xFFFF) == 0xFFFF) { EXPECT_EQ(id & 0xFFFF, 1u) << "after 0xFFFF the count starts again at 1"; }
        last = id;
    }
    EXPECT_EQ(last >> 16, ClockTickCount() << 16 >> 16) << "the tick count's low 16 bits";
}

TEST(TranslationWrap, MarkerColourPrefixesNewlinesAndWidths) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // The chat's character set is Big5: the marker is written in it (two bytes).
    const std::string kMarker = TranslationMarkerIn("cp950");
    ASSERT_EQ(kMarker.size(), 2u);
    // One line under a source with a nine-character colour code.
    EXPECT_EQ(WrapTranslation("Hello there", "abc/c#FF8000 text /c$1", 40),
              std::vector<std::string>{kMarker + "/c#FF8000Hello there"});
    // A code cut by the source's end is not taken; a later whole one is.
    EXPECT_EQ(WrapTranslation("Hi", "/c$1 x /c*", 40), std::vector<std::string>{kMarker + "/c$1Hi"});
    EXPECT_EQ(WrapTranslation("Hi", "x /c#12", 40), std::vector<std::string>{kMarker + "Hi"});
    // A newline at the end: a last line of only the continuation prefix; "\n" as two characters.
    EXPECT_EQ(WrapTranslation("one\n", "/c*x", 40), (std::vector<std::string>{kMarker + "/c*one", "  /c*"}));
    EXPECT_EQ(WrapTranslation("a\\nb", "", 40), (std::vector<std::string>{kMarker + "a", "  b"}));
    EXPECT_TRUE(WrapTranslation("", "x", 40).empty());
    // Words per line 0: 30 columns (the prefix counts its bytes).
    const std::vector<std::string> wrapped = WrapTranslation("aaaa bbbb cccc dddd eeee ffff gggg", "", 0);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0], kMarker + "aaaa bbbb cccc dddd eeee ");
    EXPECT_EQ(wrapped[1], "  ffff gggg");
    // Colour codes count no columns; a word longer than the line is cut.
    EXPECT_EQ(WrapTranslation("/c#00FF00ab", "", 5), std::vector<std::string>{kMarker + "/c#00FF00ab"});
    const std::vector<std::string> cut = WrapTranslation("abcdefghij", "", 8);
    ASSERT_GE(cut.size(), 2u);
    EXPECT_EQ(cut[0], kMarker + "abcdef");
    // A prefix as wide as the line still makes progress.
    const std::vector<std::string> narrow = WrapTranslation("abc", "/c#FFFFFF", 4);
    EXPECT_EQ(narrow.back().substr(narrow.back().size() - 1), "c");
    EXPECT_LE(narrow.size(), 4u);
}

TEST(TranslationWrap, DoubleByteCharactersNeverSplitAndCountTwo) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    struct Edition {
        const char* charset;
        const char* codec;
    };
    for (const Edition& e : {Edition{"big5", "cp950"}, Edition{"gb", "gbk"}}) {
        SCOPED_TRACE(e.codec);
        ASSERT_TRUE(CharSetSelectByName(e.charset));
        // Twenty CJK characters with a colour code among them, encoded by Python's codec.
        std::string bytes;
        ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                            std::string("import sys; t='\\u4e2d\\u6587\\u7ffb\\u8b6f\\u6e2c\\u8a66' * 3 + "
                                                        "'/c#FF0000' + '\\u4e2d\\u6587'; sys.stdout.buffer.write(t.encode('") +
                                                e.codec + "'))"},
                                           &bytes),
                  0);
        ASSERT_EQ(bytes.size(), 18u * 2 + 9 + 4);
        const std::vector<std::string> lines = WrapTranslation(bytes.c_str(), "", 11);
        // Prefixes of 2 bytes (the marker in these sets, and two spaces): 4 characters a line.
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string prefix = i == 0 ? TranslationMarkerIn(e.codec) : "  ";
            ASSERT_EQ(lines[i].compare(0, prefix.size(), prefix), 0);
            std::string body = lines[i].substr(prefix.size());
            joined += body;
            // Each body holds whole characters: its colour codes removed, an even number of bytes
            // whose lead bytes are all at even places.
            const size_t code = body.find("/c#");
            if (code != std::string::npos) body.erase(code, 9);
            ASSERT_EQ(body.size() % 2, 0u) << i;
            EXPECT_LE(prefix.size() + body.size(), 11u) << "two columns a character";
            for (size_t k = 0; k < body.size(); k += 2) EXPECT_GE(static_cast<unsigned char>(body[k]), 0x81u);
        }
        EXPECT_EQ(joined, bytes) << "nothing lost or split";
        EXPECT_EQ(lines[0].size(), 2u + 8u);
        EXPECT_EQ(lines[1].size(), 2u + 8u);
    }
}

TEST_F(ChatTranslateTest, FullHistoryDropsTheOldestWholeParagraphForAContinuation) {
    CWndChatStaticTranslate* s = Make();
    ASSERT_NE(s, nullptr);
    s->lineCapacity = 5;
    s->AddLineInside("p1", 0, 1, {});
    s->AddLineInside("p1 more", 0, 0, {});
    s->AddLineInside("p2", 0, 1, WndLineData::Text("Ann"), 1);
    s->AddLineInside("p2 more", 0, 0, {});
    s->AddLineInside("p3", 0, 1, {});
    EXPECT_EQ(s->ChatLineCount(), 5);
    s->AddLineInside("p3 more", 0, 0, {});
    EXPECT_EQ(Texts(*s), (std::vector<std::string>{"p2", "p2 more", "p3", "p3 more"}));
    EXPECT_EQ(s->chatLines[0].kind, ChatLine::kParagraph);
    EXPECT_EQ(s->chatLines[0].translatable, 1);
    EXPECT_EQ(s->chatLines[0].data, WndLineData::Text("Ann"));
    EXPECT_EQ(s->chatLines[1].kind, ChatLine::kContinuation);
    EXPECT_NE(s->chatLines[0].lineId, s->chatLines[1].lineId) << "each stored line draws an id";
    // Growing raises the capacity instead.
    s->lineCapacity = 4;
    s->AddLineInside("grown", 1, 1, {});
    EXPECT_EQ(s->lineCapacity, 5);
    EXPECT_EQ(s->ChatLineCount(), 5);
    // The buttons: one per visible row, hidden, their rows in order, children of the static.
    ASSERT_EQ(s->buttons.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        auto* b = dynamic_cast<CWndTranslateButton*>(h.Wnd().GetWnd(s->buttons[i]));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->row, static_cast<int>(i));
        EXPECT_FALSE(b->visible);
        EXPECT_EQ(b->parentHandle, s->handle);
    }
}

TEST_F(ChatTranslateTest, InsertTranslationUnderTheParagraphAndAtStalePositions) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    const std::string kMarker = TranslationMarkerIn("cp950");
    ASSERT_EQ(kMarker.size(), 2u);
    CWndChatStaticTranslate* s = Make();
    ASSERT_NE(s, nullptr);
    s->lineCapacity = 20;
    s->wordsPerLine = 0;
    s->AddLineInside("/c#FF8000first", 0, 1, {}, 1);
    s->AddLineInside("second", 0, 1, {}, 1);
    s->InsertTranslation("Translated", "/c#FF8000first", 1);
    ASSERT_EQ(s->ChatLineCount(), 3);
    EXPECT_EQ(s->chatLines[1].text, kMarker + "/c#FF8000Translated");
    EXPECT_EQ(s->chatLines[1].kind, ChatLine::kTranslation);
    EXPECT_EQ(s->chatLines[1].translatable, 0);
    // Beyond the history: appended; negative: at the front; each a kind 3 and kind 4 lines.
    s->InsertTranslation("a\nb", "", 99);
    EXPECT_EQ(s->chatLines[3].text, kMarker + "a");
    EXPECT_EQ(s->chatLines[4].text, "  b");
    EXPECT_EQ(s->chatLines[4].kind, ChatLine::kTranslationMore);
    EXPECT_EQ(s->chatLines[3].lineId, s->chatLines[4].lineId);
    s->InsertTranslation("front", "", -7);
    EXPECT_EQ(s->chatLines[0].text, kMarker + "front");
    // A full history drops its oldest paragraph before each insertion.
    s->lineCapacity = s->ChatLineCount();
    s->InsertTranslation("x", "", s->ChatLineCount());
    EXPECT_EQ(s->ChatLineCount(), s->lineCapacity);
    EXPECT_EQ(s->chatLines.back().text, kMarker + "x");
    // The controller's marks.
    EXPECT_TRUE(s->SetLinePending(0, true));
    EXPECT_TRUE(s->SetLineTranslatable(0, true));
    EXPECT_FALSE(s->SetLinePending(99, true));
    EXPECT_FALSE(s->SetLineTranslatable(-1, true));
}

TEST_F(ChatTranslateTest, CopiesFromBothKindsOfStatic) {
    CWndChatStaticTranslate* s = Make();
    auto* plain = dynamic_cast<CWndMultiStatic*>(h.Wnd().CreateWnd(52, 0, 0, nullptr, 0));
    ASSERT_TRUE(s && plain);
    plain->lineCapacity = 12;
    plain->AddText("one two three four five six seven eight nine ten eleven twelve", 0, WndLineData::Text("p"));
    plain->AddText("next", 0);
    s->CopyFrom(plain->handle);
    EXPECT_EQ(s->lineCapacity, 12);
    ASSERT_EQ(s->ChatLineCount(), plain->LineCount());
    EXPECT_EQ(s->chatLines[0].lineId, 1u);
    EXPECT_EQ(s->chatLines[1].lineId, 1u) << "a continuation keeps its paragraph's number";
    EXPECT_EQ(s->chatLines.back().lineId, 2u);
    EXPECT_EQ(s->chatLines[0].data, WndLineData{}) << "payloads are not copied";
    // From another translating static: kinds, ids and marks as they are.
    CWndChatStaticTranslate* t = Make();
    ASSERT_NE(t, nullptr);
    s->SetLinePending(0, true);
    s->SetLineTranslatable(0, true);
    s->centredLines = 2;
    t->CopyFrom(s->handle);
    ASSERT_EQ(t->ChatLineCount(), s->ChatLineCount());
    EXPECT_EQ(t->chatLines[0].pending, 1);
    EXPECT_EQ(t->chatLines[0].translatable, 1);
    EXPECT_EQ(t->chatLines[0].lineId, s->chatLines[0].lineId);
    EXPECT_EQ(t->centredLines, 2);
    // Into itself: kept to the capacity, the oldest paragraphs dropped; from nothing: nothing.
    const int n = t->ChatLineCount();
    t->lineCapacity = n + 2;
    t->CopyFrom(t->handle);
    EXPECT_EQ(t->lineCapacity, n + 2) << "the source's capacity";
    EXPECT_LE(t->ChatLineCount(), n + 2);
    EXPECT_EQ(t->chatLines.back().text, s->chatLines.back().text);
    const int kept = t->ChatLineCount();
    t->CopyFrom(0);
    EXPECT_EQ(t->ChatLineCount(), kept);
}

TEST_F(ChatTranslateTest, ButtonsBesideVisibleTranslatableParagraphsMoveWithTheScrollAndAreClicked) {
    CWndChatStaticTranslate* s = Make();
    ASSERT_NE(s, nullptr);
    s->lineCapacity = 40;
    // Twelve paragraphs of one line: even ones translatable; paragraph 10 pending.
    for (int i = 0; i < 12; ++i)
        s->AddLineInside(("paragraph " + std::to_string(i)).c_str(), 0, 1, i == 5 ? WndLineData::Text("Bo") : WndLineData{},
                         i % 2 == 0 ? 1 : 0);
    s->SetLinePending(10, true);
    auto* bar = dynamic_cast<CWndScroll*>(h.Wnd().FindChild(s->handle, 51));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPos(), 4) << "the view at the bottom";
    h.Frame();
    const auto shown = [&] {
        std::string out;
        for (WndHandle b : s->buttons) {
            CWndBase* w = h.Wnd().GetWnd(b);
            out += !w || !w->visible ? '-' : w->enabled ? 'E' : 'D';
        }
        return out;
    };
    // Rows show lines 4..11: translatable 4, 6, 8, 10 (pending).
    EXPECT_EQ(shown(), "E-E-E-D-");
    CWndBase* b0 = h.Wnd().GetWnd(s->buttons[0]);
    EXPECT_EQ(b0->left, s->right + 1);
    const int firstBottom = b0->bottom;
    EXPECT_EQ(h.Wnd().GetWnd(s->buttons[2])->bottom, firstBottom + 24) << "one pixel above the next line";
    // Scrolled to the top: lines 0..7.
    bar->ScrollTo(1);
    h.Frame();
    EXPECT_EQ(shown(), "-E-E-E-E");
    EXPECT_EQ(h.Wnd().GetWnd(s->buttons[1])->bottom, firstBottom + 12);
    // A click on a shown button reaches its handler (definition 25231) with its row.
    CWndBase* b1 = h.Wnd().GetWnd(s->buttons[1]);
    h.ClearEvents();
    h.Mouse(b1->left + 2, b1->top + 2);
    h.Tick();
    h.Press();
    h.Tick();
    h.Release();
    h.Tick();
    bool clicked = false;
    for (const auto& e : h.Events())
        if (e.name == "OnCommand" && e.handle == b1->handle && e.defId == 25231) clicked = true;
    EXPECT_TRUE(clicked) << h.EventNames();
    EXPECT_EQ(static_cast<CWndTranslateButton*>(b1)->row, 1);
    EXPECT_EQ(b1->parentHandle, s->handle);
    // A payload click over the own history: row 4 is line 5.
    h.ClearEvents();
    s->HitTest(10, 4 * 12 + 2, 0, 0x80000002u);
    h.Tick();
    bool posted = false;
    for (const auto& e : h.Events())
        if (e.name == "OnCommandEx" && e.handle == s->handle && e.p1 == 5) posted = true;
    EXPECT_TRUE(posted) << h.EventNames();
    // Without a colour set every button hides.
    s->fgColors = nullptr;
    h.Frame();
    EXPECT_EQ(shown(), "--------");
}

TEST_F(ChatTranslateTest, GoldenHistoriesWithPayloadsColoursButtonsAndATranslation) {
    text_font::PinnedFontScope font;
    if (!font.Loaded()) GTEST_SKIP() << "font packages missing";
    CWndChatStaticTranslate* s = Make();
    auto* chat = dynamic_cast<CWndChatStatic*>(h.Wnd().CreateWnd(53, 0, 0, nullptr, 0));
    ASSERT_TRUE(s && chat);
    s->lineCapacity = 30;
    // Paragraphs, one colour code carried into its continuation line, one pending.
    s->AddLine("/c#FFC000Ann: the colour runs over this long line into the next", 0, WndLineData::Text("Ann"), 1);
    s->AddLine("Bo: short", 0, {}, 1);
    s->AddLine("system line", 0, {}, 0);
    s->AddLine("/c$1Cy: waiting", 0, {}, 1);
    s->SetLinePending(s->ChatLineCount() - 1, true);
    s->InsertTranslation("la traduction\nsur deux lignes", "/c#FFC000Ann", 2);
    chat->lineCapacity = 10;
    chat->AddText("/c#00FF00Guild: /c*back to white", 0, WndLineData::Text("Guild"));
    chat->AddText("/c#FF4040red runs over this wrapped line and on", 0, WndLineData::Text("Dee"));
    chat->AddText("plain", 0);
    h.Frame();
    EXPECT_TRUE(h.ExpectGolden("game_chat_histories"));
}

}  // namespace
