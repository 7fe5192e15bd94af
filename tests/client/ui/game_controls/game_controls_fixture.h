// Pictures and window definitions of the game-control tests: solid boxes (PIL and shapetool at
// test time) for digit icons, crown pieces, the framed dialog's pieces, corner buttons, drop
// shadows and button cap, quality frames and item slots, loaded into a harness whose current
// folder is the test's own.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"
#include "tests/client/ui/wnd/text_font_fixture.h"

namespace game_controls_test {

// RGB of digit d (each a different RGB565 value).
inline uint32_t DigitRgb(int d) {
    static const uint32_t rgb[10] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
                                     0x00FFFF, 0xFF8000, 0x8000FF, 0x80FF00, 0xFFFFFF};
    return rgb[d];
}
inline uint16_t Rgb565(uint32_t rgb) {
    return static_cast<uint16_t>(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

inline std::vector<icon_test::IconBox> Boxes() {
    std::vector<icon_test::IconBox> b;
    for (int d = 0; d < 10; ++d) b.push_back({"gc\\d" + std::to_string(d) + ".shp", 8, 12, DigitRgb(d)});
    b.push_back({"gc\\c1.shp", 12, 20, 0xC04040});   // crown end
    b.push_back({"gc\\c2.shp", 20, 20, 0x40C040});   // crown middle
    for (int i = 0; i < 8; ++i)                      // dialog frame pieces 10011..10018
        b.push_back({"gc\\f" + std::to_string(i) + ".shp", 8, 20, 0x305090 + 0x101010 * static_cast<uint32_t>(i)});
    b.push_back({"gc\\title.shp", 6, 6, 0xE0C000});  // title pattern, icon 10
    b.push_back({"gc\\close.shp", 12, 12, 0xE02020});
    b.push_back({"gc\\lock.shp", 12, 12, 0x20E020});
    b.push_back({"gc\\locked.shp", 12, 12, 0x208020});
    b.push_back({"gc\\mini.shp", 12, 12, 0x2020E0});
    for (int q = 0; q < 5; ++q)  // quality frames 3101..3105
        b.push_back({"gc\\q" + std::to_string(q) + ".shp", 36, 36, 0x800000 + 0x2000 * static_cast<uint32_t>(q)});
    b.push_back({"gc\\slot.shp", 36, 36, 0x606060});
    b.push_back({"gc\\item.shp", 20, 20, 0x3080FF});
    b.push_back({"gc\\ov0.shp", 6, 6, 0xFFFFFF});
    b.push_back({"gc\\ov1.shp", 6, 6, 0x000080});
    // The dialog's shapes by name, from the local shape folder "shape".
    b.push_back({"shape\\wnd01\\w001_09.shp", 30, 12, 0x505050});
    b.push_back({"shape\\wnd01\\w005_03.shp", 12, 20, 0xFFFFFF});
    b.push_back({"shape\\wnd01\\w005_05.shp", 12, 100, 0xFFFFFF});
    b.push_back({"shape\\wnd01\\w005_06.shp", 20, 13, 0xFFFFFF});
    b.push_back({"shape\\wnd01\\w005_07.shp", 100, 13, 0xFFFFFF});
    b.push_back({"shape\\wnd01\\w005_08.shp", 12, 13, 0xFFFFFF});
    return b;
}

inline std::string Icons() {
    std::string xml;
    for (int d = 0; d < 10; ++d)
        xml += "<icon id='" + std::to_string(24420 + d) + "' dir='gc' normal='d" + std::to_string(d) + "'/>";
    xml += "<icon id='31' dir='gc' normal='c1'/><icon id='32' dir='gc' normal='c2'/>";
    xml += "<icon id='33' dir='gc'/>";  // an icon without frames: 0 pixels wide
    for (int i = 0; i < 8; ++i)
        xml += "<icon id='" + std::to_string(10011 + i) + "' dir='gc' normal='f" + std::to_string(i) + "'/>";
    xml += "<icon id='10' dir='gc' normal='title'/>";
    xml += "<icon id='40' dir='gc' normal='close'/><icon id='41' dir='gc' normal='lock'/>";
    xml += "<icon id='10004' dir='gc' normal='locked'/><icon id='42' dir='gc' normal='mini'/>";
    for (int q = 0; q < 5; ++q)
        xml += "<icon id='" + std::to_string(3101 + q) + "' dir='gc' normal='q" + std::to_string(q) + "'/>";
    xml += "<icon id='16616' dir='gc' normal='slot'/><icon id='500' dir='gc' normal='item'/>";
    xml += "<icon id='211' dir='gc' normal='ov0 ov1'/>";
    xml += "<color id='90' normal='255,255,255,255'/><color id='91' normal='40,40,60,255'/>";
    return xml;
}

// The corner buttons: close (10002), lock (10001, a check button) and minimise (10009).
inline std::string CornerButtons(const std::string& handlers = "") {
    return "<window id='10002' class='5' style='0x1' range='0,0,12,12' icon='40' " + handlers + "/>"
           "<window id='10001' class='5' style='0x100001' range='0,0,12,12' icon='41' " + handlers + "/>"
           "<window id='10009' class='5' style='0x1' range='0,0,12,12' icon='42' " + handlers + "/>";
}

class GameControlsTest : public ::testing::Test {
protected:
    void SetUp() override { StartScreen(320, 240); }
    // The screen over the icon boxes (skipped without python3 and PIL).
    void StartScreen(int width, int height) {
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), Boxes()));
        h_ = std::make_unique<ui_harness::UiHarness>(width, height);
        InitShapeSystem("shape");
    }
    // The screen with the tables the loader writes and the event log on; the window definitions
    // and the tables are freed by TearDown.
    void StartScreenWithTables(int width, int height, bool (*loadTables)()) {
        StartScreen(width, height);
        if (IsSkipped() || HasFatalFailure()) return;
        tablesLoaded_ = true;
        ASSERT_TRUE(loadTables());
        h_->StartEventLog();
    }
    void TearDown() override {
        if (tablesLoaded_) {
            FreeXmlDefine();
            FreeStringTables();
        }
        h_.reset();
        ShutdownShapes();
        ResetFonts();
        FreeAllThings();
    }
    bool Load(const std::string& body) { return h_->LoadXml("game.xml", "<root>" + Icons() + body + "</root>"); }
    CWndBase* Open(int id) { return h_->Wnd().CreateWnd(id, 0, 0, nullptr); }
    bool LoadFont() { return text_font::LoadPinnedFont(); }
    // The logged lines that begin with the prefix.
    std::vector<std::string> Logged(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    icon_test::IconFolder folder_;
    std::unique_ptr<ui_harness::UiHarness> h_;
    bool tablesLoaded_ = false;
};

}  // namespace game_controls_test
