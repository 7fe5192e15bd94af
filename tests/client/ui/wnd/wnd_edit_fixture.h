// The edit controls' test fixture: a harness with bitmap fonts in slot 1 (half-width 8 x 16,
// full-width 16 x 16), edit definitions of every style, texts encoded by Python's codecs, and
// the edit's events read back from the harness's Lua event log.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/wnd/wnd_edit.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"

namespace edit_test {

// Definition ids of the fixture's windows.
enum EditFixtureId : int {
    kEditPlain = 10,      // limit 20
    kEditNumeric = 11,    // numeric, maximum set by the test
    kEditLimit4 = 12,     // limit 4
    kEditPassword = 13,   // password, paste allowed
    kEditPaste = 14,      // paste allowed
    kEditNarrow = 15,     // work width 40 (five half-width characters), limit 60
    kEditOther = 16,      // a second edit
    kEditButton = 17,     // a plain window standing for a button
    kEditSelColour = 18,  // selection colour set 3, caret shown in the golden
    kEditMulti = 30,      // multi-line edit: 3 lines of 10 columns, Enter inserts newlines
    kEditMultiEnter = 31, // multi-line edit without the newline style
    kEditMultiScroll = 32, // multi-line edit with a scroll bar child (33)
};

inline std::string EditFixtureXml() {
    const std::string log = ui_harness::UiHarness::LogHandlers();
    const std::string common = " font=\"1\" fcolor=\"1\" bcolor=\"2\"" + log;
    return "<root>\n"
           "  <window id=\"10\" class=\"3\" style=\"1\" range=\"10,10,200,16\" limit=\"20\"" + common + "/>\n"
           "  <window id=\"11\" class=\"3\" style=\"2097153\" range=\"10,30,200,16\" limit=\"20\"" + common + "/>\n"
           "  <window id=\"12\" class=\"3\" style=\"1\" range=\"10,50,200,16\" limit=\"4\"" + common + "/>\n"
           "  <window id=\"13\" class=\"3\" style=\"9437185\" range=\"10,70,200,16\" limit=\"20\"" + common + "/>\n"
           "  <window id=\"14\" class=\"3\" style=\"8388609\" range=\"10,90,200,16\" limit=\"20\"" + common + "/>\n"
           "  <window id=\"15\" class=\"3\" style=\"1\" range=\"10,110,40,16\" limit=\"60\"" + common + "/>\n"
           "  <window id=\"16\" class=\"3\" style=\"1\" range=\"10,130,200,16\" limit=\"20\"" + common + "/>\n"
           "  <window id=\"17\" class=\"1\" style=\"1\" range=\"220,10,40,16\"" + log + "/>\n"
           "  <window id=\"18\" class=\"3\" style=\"1\" range=\"10,150,200,16\" limit=\"20\" selcolor=\"3\"" + common +
           "/>\n"
           "  <window id=\"30\" class=\"11\" style=\"12582913\" range=\"10,170,120,48\" lines=\"3\" words=\"10\"" + common +
           "/>\n"
           "  <window id=\"32\" class=\"11\" style=\"1\" range=\"10,10,120,48\" lines=\"3\" words=\"10\">"
           "<child>33</child></window>\n"
           "  <window id=\"33\" class=\"6\" style=\"65537\" range=\"104,0,16,48\"/>\n"
           "  <window id=\"31\" class=\"11\" style=\"1\" range=\"140,170,120,48\" lines=\"3\" words=\"10\"" + common + "/>\n"
           "  <color id=\"1\" normal=\"255,255,255\" focus=\"255,255,0\"/>\n"
           "  <color id=\"2\" normal=\"20,40,90,255\" focus=\"20,40,90,255\"/>\n"
           "  <color id=\"3\" normal=\"200,40,40\" focus=\"200,40,40\"/>\n"
           "</root>";
}

// UTF-8 words encoded into a Python codec, one per entry ("big5", "utf-8").
inline std::vector<std::string> EncodeWords(const std::vector<std::string>& utf8Words, const std::string& codec) {
    std::string input;
    for (const std::string& w : utf8Words) input += w + "\n";
    std::string out;
    const int rc = testing_support::RunTool(
        {"python3", "-c",
         "import sys\n"
         "words = sys.stdin.buffer.read().decode('utf-8').split('\\n')[:-1]\n"
         "sys.stdout.buffer.write(b'\\n'.join(w.encode(sys.argv[1]) for w in words))\n",
         codec},
        &out, input);
    EXPECT_EQ(rc, 0) << "python3 could not encode into " << codec;
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i <= out.size(); ++i)
        if (i == out.size() || out[i] == '\n') {
            words.push_back(out.substr(start, i - start));
            start = i + 1;
        }
    return words;
}

class EditFixture : public ::testing::Test {
public:
    void SetUp() override {
        CharSetSelectByName("big5");
        ResetFonts();
        testing_support::WriteFile(dir_ / "half.fnt", HalfGlyphs());
        testing_support::WriteFile(dir_ / "full.fnt", std::string(64 * 32, '\x7F'));
        {
            testing_support::ScopedChdir cd(dir_.path());
            SetFontFile(1, kFontPartHalf, "half.fnt");
            SetFontKind(1, kFontPartHalf, kFontKindRaw);
            SetFontMetrics(1, kFontPartHalf, 8, 16, 0, 0);
            SetFontFile(1, kFontPartFull, "full.fnt");
            SetFontKind(1, kFontPartFull, kFontKindRaw);
            SetFontMetrics(1, kFontPartFull, 16, 16, 0, 0);
            ASSERT_EQ(CreateFonts(), 1);
        }
        ASSERT_TRUE(h.LoadXml("setting\\edit.xml", EditFixtureXml()));
        h.StartEventLog();
    }
    void TearDown() override {
        ResetFonts();
        CharSetSelectByName("big5");
    }
    // Half-width glyphs: a box with a gap, so text is visible in golden frames.
    static std::string HalfGlyphs() {
        std::string g(256 * 16, '\0');
        for (int c = 33; c < 256; ++c)
            for (int row = 3; row < 13; ++row) g[c * 16 + row] = static_cast<char>(row == 3 || row == 12 ? 0x7C : 0x44);
        return g;
    }
    CWndEdit* MakeEdit(int id, WndHandle parent = 0) {
        CWndBase* w = h.Wnd().CreateWnd(id, parent, 0, nullptr, 0);
        EXPECT_NE(w, nullptr);
        return dynamic_cast<CWndEdit*>(w);
    }
    void Focus(CWndBase* w) { h.Wnd().focusHandle = w ? w->handle : 0; }
    // The events of one window as "OnEnter:7 OnEditChange:0" (OnFocus and the mouse's left out).
    std::string EventsOf(const CWndBase* w) {
        std::string out;
        for (const ui_harness::LoggedEvent& e : h.Events()) {
            if (e.handle != w->handle || e.name == "OnFocus" || e.name == "OnMoveIn" || e.name == "OnMoveOut") continue;
            if (!out.empty()) out += ' ';
            out += e.name + ":" + std::to_string(e.p1);
        }
        return out;
    }

    testing_support::TempDir dir_;
    ui_harness::UiHarness h{320, 240};
};

}  // namespace edit_test
