// Window icons: icon nodes read into definitions, sequences with hold counts and SCROVER,
// shared states, multilingual frame names, the draw modes, stretching, tints and own pixel
// blocks; shapes are boxes made at test time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/strings/language.h"
#include "client/ui/wnd/icon_shape.h"
#include "gfx/render/draw_list.h"
#include "gfx/shape/shape_frame.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"

namespace {

// Loads small icon definitions from XML and checks them in three ways: the parsed data, the
// sequence of frame numbers and the draw calls in the painter log. The three boxes made in SetUp
// have the widths 10, 12 and 20, so a width alone tells which shape was picked. Tests clear the
// log before the draw under test, because it gathers lines from earlier work too. Language and
// icon colour are global settings, and the tests that change them set them back at their end.
class IconShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves h_ null and the test body does not run, but TearDown still does;
        // resetting a null pointer is harmless.
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(icon_test::MakeIconBoxes(
            folder_.dir.path(),
            {{"wnd\\a.shp", 10, 6, 0xFF0000}, {"wnd\\b.shp", 12, 8, 0x00FF00}, {"wnd\\c.shp", 20, 10, 0x0000FF}}));
        h_ = std::make_unique<ui_harness::UiHarness>();
    }
    // Drops the harness while the temporary folder is still there and current.
    void TearDown() override { h_.reset(); }
    bool Load(const std::string& body) { return h_->LoadXml("icons.xml", "<root>" + body + "</root>"); }
    const IconDefinition* Def(int id) { return h_->Wnd().GetIconDefinition(id); }
    // The frame indices an icon shows over n frames (drawn, then animated).
    static std::vector<int> Shown(CIconShape& icon, int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            // Read before animating, so the first entry is the frame shown straight after Init. -1
            // stands for an icon without a current node.
            out.push_back(icon.CurrentNode() ? icon.CurrentNode()->index : -1);
            icon.Animate();
        }
        return out;
    }
    // The painter lines that draw shapes or set draw state.
    std::vector<std::string> DrawLines() {
        std::vector<std::string> out;
        // The first four words must start the line, but "bitmap" may stand anywhere, since masked
        // blocks are logged as "masked bitmap".
        for (const std::string& l : h_->Log().Lines())
            if (l.rfind("shape", 0) == 0 || l.rfind("level", 0) == 0 || l.rfind("palette", 0) == 0 ||
                l.rfind("remap", 0) == 0 || l.find("bitmap") != std::string::npos)
                out.push_back(l);
        return out;
    }

    // Declared before h_, so that it is destroyed after it.
    icon_test::IconFolder folder_;
    std::unique_ptr<ui_harness::UiHarness> h_;
};

TEST_F(IconShapeTest, HoldCountsAndScroverShapeTheSequence) {
    struct Case {
        const char* normal;
        std::vector<int> shown;
    };
    // A hold count applies to the frame before it and to those after it until the next count: "#2
    // a.shp b.shp #1" shows a twice and b once. SCROVER, in either letter case, stops on the last
    // frame instead of starting over, and names written after it are not shown. Commas, blanks and
    // tabs all separate names, and ".shp" may be left out.
    const Case cases[] = {
        {"a.shp #3 b.shp", {0, 0, 0, 1, 1, 1, 0, 0}},
        {"a.shp b.shp SCROVER", {0, 1, 1, 1, 1}},
        {"a, b\tc", {0, 1, 2, 0, 1}},
        {"#2 a.shp b.shp #1", {0, 0, 1, 0, 0}},
        {"a.shp scrover b.shp", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(std::string("<icon id='1' dir='wnd' normal='") + c.normal + "'/>"));
        // Made anew in each pass, so no icon outlives the definition that the next Load replaces.
        CIconShape icon;
        icon.Init(Def(1));
        EXPECT_EQ(Shown(icon, static_cast<int>(c.shown.size())), c.shown) << c.normal;
    }
}

TEST_F(IconShapeTest, FramesLoadFromTheNormalisedFolder) {
    ASSERT_TRUE(Load("<icon id='1' dir='\\wnd' normal='a b'/><icon id='2' dir='wnd\\' normal='c'/>"));
    // Both spellings end up without a leading backslash and with one trailing backslash, ready for
    // the file name to be appended.
    EXPECT_STREQ(Def(1)->folder, "wnd\\");
    EXPECT_STREQ(Def(2)->folder, "wnd\\");
    EXPECT_EQ(GetShapeWidth(h_->Wnd().GetIconFirstShape(1)), 10);
    EXPECT_EQ(GetShapeWidth(h_->Wnd().GetIconFirstShape(2)), 20);
    EXPECT_EQ(h_->Wnd().GetIconFirstShape(3), nullptr);
    EXPECT_TRUE(h_->Wnd().MissingIconFrames().empty());
}

TEST_F(IconShapeTest, MissingAndOverlongNamesAreFramesWithoutAShape) {
    const std::string longName(300, 'x');
    ASSERT_TRUE(Load("<icon id='4' dir='wnd' normal='gone.shp " + longName + " a'/>"));
    // A frame that cannot be loaded keeps its node with a null shape, so the frames after it keep
    // their place: "a" is still the third.
    const IconSequenceSet& set = *Def(4)->sequences;
    ASSERT_NE(set.first[0], nullptr);
    EXPECT_EQ(set.first[0]->shape, nullptr);
    EXPECT_EQ(set.first[0]->next->shape, nullptr);
    EXPECT_NE(set.first[0]->next->next->shape, nullptr);
    // The overlong name is recorded as missing as well, beside "gone.shp".
    ASSERT_EQ(h_->Wnd().MissingIconFrames().size(), 2u);
    EXPECT_EQ(h_->Wnd().MissingIconFrames()[0].second, "wnd\\gone.shp");
}

TEST_F(IconShapeTest, StateNamesShareASequenceThatIsFreedOnce) {
    ASSERT_TRUE(Load("<window id='10' class='1' style='1' range='0,0,50,20' icon='3'/>"
                     "<icon id='3' dir='wnd' normal='a' focus='NORMAL' down='b' disable='focus'/>"));
    // Indices 0 to 3 are normal, focus, down and disable. Disable names focus, which itself names
    // normal, so all three point to the same first node and just two nodes exist, for a and b. The
    // reference points into the definition, so it must not be used once the tables are cleared
    // below.
    const IconSequenceSet& set = *Def(3)->sequences;
    EXPECT_EQ(set.first[1], set.first[0]);
    EXPECT_EQ(set.first[3], set.first[0]);
    EXPECT_EQ(set.shared[1], 1);
    EXPECT_EQ(set.shared[2], 0);
    EXPECT_EQ(set.nodes.size(), 2u);
    CWndBase* w = h_->Wnd().CreateWnd(10, 0, 0, nullptr);
    ASSERT_NE(w, nullptr);
    w->SetState(kWndStateDown);
    EXPECT_EQ(GetShapeWidth(w->mainIcon->CurrentShape()), 12);
    w->SetState(kWndStateFocus);
    EXPECT_EQ(GetShapeWidth(w->mainIcon->CurrentShape()), 10);
    // Clearing the tables frees the nodes once (the sanitizer build checks); windows go first.
    h_->Wnd().ReloadWindows(false);
    // The definition is gone along with its nodes, so the lookup gives null.
    EXPECT_EQ(Def(3), nullptr);
}

TEST_F(IconShapeTest, LeftOutStatesShowTheNormalSequence) {
    ASSERT_TRUE(Load("<icon id='1' dir='wnd' normal='a' down='b'/><icon id='2' dir='wnd' focus='c'/>"));
    CIconShape icon;
    icon.Init(Def(1));
    // Icon 1 has no disable attribute and shows a (width 10), while down has its own sequence with
    // b (width 12).
    icon.SetFrame(kWndStateDisable);
    EXPECT_EQ(GetShapeWidth(icon.CurrentShape()), 10);
    icon.SetFrame(kWndStateDown);
    EXPECT_EQ(GetShapeWidth(icon.CurrentShape()), 12);
    CIconShape noNormal;
    noNormal.Init(Def(2));
    // With no normal sequence there is nothing to fall back on, so the shape is null until a state
    // with its own frames is set, and null again on return to normal.
    EXPECT_EQ(noNormal.CurrentShape(), nullptr);
    noNormal.SetFrame(kWndStateFocus);
    EXPECT_EQ(GetShapeWidth(noNormal.CurrentShape()), 20);
    noNormal.SetFrame(kWndStateNormal);
    EXPECT_EQ(noNormal.CurrentShape(), nullptr);
}

TEST_F(IconShapeTest, MultilangFramesCarryTheLanguageSuffix) {
    const char* suffixes[] = {"_tw", "_cn", "_jp", "_en", "_in"};
    std::vector<icon_test::IconBox> boxes;
    // Widths run from 2 to 6 in suffix order, so language n must load the box of width n + 1:
    // language 3 picks "_jp" with width 4.
    for (int i = 0; i < 5; ++i) boxes.push_back({std::string("ml\\a") + suffixes[i] + ".shp", 2 + i, 3, 0x808080});
    // The plain name has a width of its own, which shows that the icon without multilang ignores
    // the language.
    boxes.push_back({"ml\\a.shp", 30, 3, 0x808080});
    // The suffix follows the token as written: "a" becomes "a_tw" (then ".shp" is added).
    ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), boxes));
    for (int language = 1; language <= 5; ++language) {
        // Set before the load, so that both icons are read under the language being tested.
        SetLanguage(language);
        ASSERT_TRUE(Load("<icon id='1' dir='ml' multilang='1' normal='a'/><icon id='2' dir='ml' normal='a'/>"));
        EXPECT_EQ(GetShapeWidth(h_->Wnd().GetIconFirstShape(1)), 1 + language) << language;
        EXPECT_EQ(GetShapeWidth(h_->Wnd().GetIconFirstShape(2)), 30) << language;
    }
    SetLanguage(1);
}

TEST_F(IconShapeTest, AnUnknownIconDrawsNothing) {
    ASSERT_TRUE(Load("<window id='10' class='1' style='1' range='5,5,50,20' icon='77'/>"));
    CWndBase* w = h_->Wnd().CreateWnd(10, 0, 0, nullptr);
    ASSERT_NE(w, nullptr);
    // The window still gets an icon object for the unknown id 77; it just has no shape to draw.
    ASSERT_NE(w->mainIcon, nullptr);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_TRUE(DrawLines().empty()) << h_->Log().Text();
}

TEST_F(IconShapeTest, StretchScalesFollowTheFormula) {
    // A 100 x 40 window: 100 * 0x10000 / 10 + 0x10000 / 10 and 40 * 0x10000 / 6 + 0x10000 / 6.
    ASSERT_TRUE(Load("<window id='10' class='1' style='1' range='7,9,100,40' icon='1'/>"
                     "<icon id='1' dir='wnd' attrib='2' pos='1,2' normal='a'/>"));
    ASSERT_NE(h_->Wnd().CreateWnd(10, 0, 0, nullptr), nullptr);
    h_->Log().Clear();
    h_->Frame();
    // Scales are fixed point with 0x10000 as full size. For the 10 x 6 shape the integer divisions
    // give 655360 + 6553 = A1999 across and 436906 + 10922 = 6D554 down. The position is the
    // window corner plus pos: 7+1, 9+2.
    char expected[96];
    std::snprintf(expected, sizeof expected, "shape alpha at 8,11 scale %X,%X p=0 layer 4000",
                  100 * 0x10000 / 10 + 0x10000 / 10, 40 * 0x10000 / 6 + 0x10000 / 6);
    EXPECT_EQ(DrawLines(), (std::vector<std::string>{expected, "remap off"}));
}

TEST_F(IconShapeTest, AttribModesChooseTheirDrawCalls) {
    // The 0x100 row below expects a plain alpha draw, which holds while the icon colour is 0.
    SetIconColor(0);
    struct Case {
        uint32_t attrib;
        std::vector<std::string> lines;
    };
    const std::string at = " at 0,0 scale 10000,10000 p=0 layer 4000";
    // Several bits together are not simply added up: 0x10 with 0x20 gives one translucent draw,
    // while 8, 1 and 0x20 give a plain and an additive one. 0x200 changes the call just in company
    // with 0x20 or 0x80 here. A level or palette shift set for a draw must be undone after it, or
    // it would leak into the next shape.
    const Case cases[] = {
        {0, {"shape alpha" + at, "remap off"}},
        {8 | 1 | 0x20, {"shape plain" + at, "shape additive" + at, "remap off"}},
        {1 | 0x10, {"level 16", "shape plain" + at, "level -1", "remap off"}},
        {0x10 | 0x20, {"shape translucent at 0,0 scale 10000,10000 p=16 layer 4000", "remap off"}},
        {0x20 | 0x200, {"shape additive" + at, "remap off"}},
        {0x200 | 0x80, {"shape altlevel" + at, "remap off"}},
        {0x80, {"shape alpha" + at, "remap off"}},  // "ShowWndMix" is not 1
        {0x100, {"shape alpha" + at, "remap off"}},  // no icon colour
        {0x400,
         {"palette shift 0 5 c=0102 3", "palette shift 1 6 c=0304 4", "shape alpha" + at, "remap off",
          "palette shift 0 0 c=0000 0", "palette shift 1 0 c=0000 0"}},
    };
    for (const Case& c : cases) {
        // Each row carries the tint attributes, yet a palette shift shows up in the 0x400 row
        // alone: base values go to slot 0, mask values to slot 1.
        ASSERT_TRUE(Load("<icon id='1' dir='wnd' normal='a' attrib='" + std::to_string(c.attrib) +
                         "' basebias='5' basecolor='0x102' baserange='3' maskbias='6' maskcolor='0x304' "
                         "maskrange='4'/>"));
        CIconShape icon;
        icon.Init(Def(1));
        h_->Log().Clear();
        icon.Draw(0, 0, 4000, 0, 0);
        EXPECT_EQ(DrawLines(), c.lines) << c.attrib;
    }
    // The colour turns up in the log as decimal 4660. It shifts slot 0 and leaves slot 1 alone,
    // and the shift is cleared after the draw.
    SetIconColor(0x1234);
    CIconShape themed;
    ASSERT_TRUE(Load("<icon id='1' dir='wnd' normal='a' attrib='0x100'/>"));
    themed.Init(Def(1));
    h_->Log().Clear();
    themed.Draw(0, 0, 4000, 0, 0);
    EXPECT_EQ(DrawLines(), (std::vector<std::string>{"palette shift 0 4660 c=034E 3", "shape alpha" + at, "remap off",
                                                     "palette shift 0 0 c=0000 0"}));
    SetIconColor(0);
}

TEST_F(IconShapeTest, TintValuesAnswerTheDragQueries) {
    ASSERT_TRUE(Load("<icon id='1' dir='wnd' normal='a' attrib='0x400' basebias='7' basecolor='8' baserange='9' "
                     "maskbias='10' maskcolor='11' maskrange='12'/><icon id='2' dir='wnd' normal='a' basebias='7'/>"));
    int v[6] = {};
    // The results come in the order bias, colour, range, first for the base and then for the mask.
    ASSERT_TRUE(h_->Wnd().GetIconTint(1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
    EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{7, 8, 9, 10, 11, 12}));
    EXPECT_FALSE(h_->Wnd().GetIconTint(2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
    // An id without a definition answers false, just like an icon without the tint attribute.
    EXPECT_FALSE(h_->Wnd().GetIconTint(3, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
    EXPECT_EQ(Def(2)->baseBias, 0) << "tint values are read only with attrib 0x400";
}

TEST_F(IconShapeTest, OwnPixelBlocksAreSharedByCopies) {
    const std::vector<uint16_t> pixels(6, 0xF800);
    // Twelve bytes for 3 x 2 pixels: the mask is indexed by byte offset into 16-bit pixels, so it
    // needs two bytes per pixel.
    const std::vector<uint8_t> mask(12, 1);  // an alpha at each pixel's byte offset
    CIconShape first;
    // Null pixels leave the icon owning nothing.
    first.SetBitmap(nullptr, 3, 2, nullptr);
    EXPECT_EQ(first.owns, 0);
    first.SetBitmap(pixels.data(), 3, 2, mask.data());
    h_->Log().Clear();
    first.Draw(4, 5, 4000, 0, 0);
    EXPECT_EQ(DrawLines(), (std::vector<std::string>{"masked bitmap 4,5 3x2 layer 4000"}));
    // Setting a block again replaces the old one together with its mask, so the later draw is
    // logged as unmasked.
    first.SetBitmap(pixels.data(), 3, 2, nullptr);
    CIconShape copy = first;
    // Gives up this icon's hold on the block; the copy must still be able to draw it.
    first.ReleaseOwned();
    EXPECT_EQ(first.pixels, nullptr);
    ResetDrawList();
    h_->Log().Clear();
    copy.Draw(4, 5, 4000, 0, 0);
    // Adds no line to the log, since the released icon has no pixels left.
    first.Draw(4, 5, 4000, 0, 0);
    EXPECT_EQ(DrawLines(), (std::vector<std::string>{"bitmap 4,5 3x2 layer 4000"}));
    h_->Frame();
    // The 3 x 2 block drawn at 4,5 covers x 4 to 6 and y 5 to 6, so these two checks hit opposite
    // corners.
    EXPECT_EQ(h_->At(4, 5), 0xF800);
    EXPECT_EQ(h_->At(6, 6), 0xF800);
}

}  // namespace

namespace {

TEST_F(IconShapeTest, WindowsAnimateTheirMainIconAndTakePixelBlocks) {
    ASSERT_TRUE(Load("<window id='10' class='1' style='1' range='0,0,50,20' icon='3'/>"
                     "<icon id='3' dir='wnd' normal='a #2 b'/>"));
    CWndBase* w = h_->Wnd().CreateWnd(10, 0, 0, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mainIcon->CurrentNode()->index, 0);
    // Frame a is held for two steps, so it takes both calls to reach b.
    w->Process();
    w->Process();
    EXPECT_EQ(w->mainIcon->CurrentNode()->index, 1);
    const std::vector<uint16_t> pixels(4, 0x07E0);
    // The pixel block takes the place of the shape in the existing icon, so there is no current
    // shape any more.
    w->SetIconImage(pixels.data(), 2, 2, nullptr);
    EXPECT_EQ(w->mainIcon->CurrentShape(), nullptr);
    EXPECT_EQ(w->mainIcon->bitmapWidth, 2);
    w->Process();  // an own pixel block has nothing to animate
    // Icon 0 removes the icon object altogether, so the next SetIconImage has to create a new one.
    w->SetIcon(0, nullptr);
    EXPECT_EQ(w->mainIcon, nullptr);
    w->SetIconImage(pixels.data(), 2, 2, nullptr);
    ASSERT_NE(w->mainIcon, nullptr);
    h_->Frame();
    // The last pixel of the 2 x 2 block, as the window's corner is at 0,0.
    EXPECT_EQ(h_->At(1, 1), 0x07E0);
}

}  // namespace
