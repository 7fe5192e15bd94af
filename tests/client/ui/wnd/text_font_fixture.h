// One pinned font for the text controls' golden frames: glyph files (kind 16) made by fonttool
// from Debian's DejaVu Sans (half width) and WenQuanYi Micro Hei (full width, Big5), so the
// pictures do not follow the machine's fontconfig; loaded into slot 0 in the test's own folder.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

namespace text_font {

inline std::string FontFile(const std::string& pattern) {
    std::string out;
    if (testing_support::RunTool({"fc-match", "-f", "%{file}", pattern}, &out) != 0) return std::string();
    return out;
}

// Makes the glyph files in the current folder and fills slot 0 from them; false when a step
// failed (a missing font package).
inline bool LoadPinnedFont(int size = 12) {
    const std::string tool = std::string(VEYRUN_BINARY_DIR) + "/tools/fonttool/fonttool";
    const std::string dejavu = FontFile("DejaVu Sans:lang=en"), wqy = FontFile("WenQuanYi Micro Hei");
    if (dejavu.empty() || wqy.empty()) return false;
    const std::string n = std::to_string(size);
    if (testing_support::RunToolCached({tool, "glyphfont", "--half", "--codepage", "950", dejavu, n, "half.fnt"},
                                       "half.fnt", {dejavu}) != 0)
        return false;
    if (testing_support::RunToolCached({tool, "glyphfont", "--codepage", "950", wqy, n, "full.fnt"}, "full.fnt",
                                       {wqy}) != 0)
        return false;
    testing_support::WriteFile("define.xml",
                               "<define><font id=\"0\" englishfont=\"half.fnt\" englishtype=\"16\""
                               " chinesefont=\"full.fnt\" chinesetype=\"16\"/></define>");
    ResetFonts();
    if (!InitFonts("define.xml")) return false;
    SelectFontSlot(0);
    return GetHalfFontWidth() > 0;
}

// The test's folder as the current folder, big5 texts, and the pinned font for the test's life.
class PinnedFontScope {
public:
    PinnedFontScope() : cd_(std::make_unique<testing_support::ScopedChdir>(dir_.path())) {
        CharSetSelectByName("big5");
        loaded_ = LoadPinnedFont();
    }
    ~PinnedFontScope() {
        ResetFonts();
        cd_.reset();
    }
    bool Loaded() const { return loaded_; }

private:
    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> cd_;
    bool loaded_ = false;
};

}  // namespace text_font
