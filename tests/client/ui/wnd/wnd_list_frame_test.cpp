// Golden frames of the list and tree controls in the pinned font: a multi-column list with
// unequal columns, grids by lines and by columns with icons above and left of their texts in
// each alignment, a check list, and a tree with expanded and collapsed rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_tree.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"
#include "tests/client/ui/wnd/text_font_fixture.h"

using ui_harness::UiHarness;

namespace {

// Each test loads window definitions from an XML string into a new 320 by 220 harness, fetches the
// controls by id through Make, fills them and sets row states by direct calls, then draws one
// frame and compares it with a stored picture. SetUp writes the icon files before it builds the
// harness, since the XML names them. The states must be set before Frame, because that single
// frame is all the comparison sees.
class ListFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here also keeps the test body from running, but TearDown still runs, with h_
        // still null.
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        if (!font_.Loaded()) GTEST_SKIP() << "the pinned font's packages are missing";
        // The shapes go to the font's folder, the current folder of the test.
        ASSERT_TRUE(icon_test::MakeIconBoxes(std::filesystem::current_path().string(),
                                             {{"ls\\item.shp", 12, 10, 0xE04040},
                                              {"ls\\itemf.shp", 12, 10, 0xFFC040},
                                              {"ls\\check.shp", 8, 8, 0xFFFF00},
                                              {"ls\\plus.shp", 7, 7, 0xFFFFFF},
                                              {"ls\\minus.shp", 7, 3, 0x40FF40}}));
        h_ = std::make_unique<UiHarness>(320, 220);
    }
    void TearDown() override {
        // The harness goes first, so nothing in it is left when FreeAllThings runs. Resetting a
        // null pointer after a skipped SetUp does no harm.
        h_.reset();
        FreeAllThings();
    }
    template <class T>
    T* Make(int id) {
        // The cast gives null for a window of another class, so callers assert the result before
        // using it.
        return dynamic_cast<T*>(h_->Wnd().CreateWnd(id, 0, 0, nullptr));
    }
    text_font::PinnedFontScope font_;
    std::unique_ptr<UiHarness> h_;
};

// Colours: 1 texts (white, yellow hover, green down, grey disabled), 2 cell backgrounds
// (none, blue hover, dark red down), 3 window backgrounds.
const char kListFrameCommon[] =
    "<color id='1' normal='255,255,255,255' focus='255,255,0,255' down='0,255,0,255' disable='128,128,128,255'/>"
    "<color id='2' normal='0,0,0,0' focus='40,60,160,255' down='120,30,30,255'/>"
    "<color id='3' normal='30,30,30,255'/>"
    "<icon id='1' dir='ls' normal='item' focus='itemf'/><icon id='2' dir='ls' normal='check'/>"
    "<icon id='3' dir='ls' normal='plus'/><icon id='4' dir='ls' normal='minus'/>";

TEST_F(ListFrameTest, MultiColumnListWithUnequalColumns) {
    ASSERT_TRUE(h_->LoadXml("lists.xml", std::string("<root>") + kListFrameCommon +
                                             "<window id='10' class='9' style='0x1000001' range='4,4,200,60'"
                                             " cols='3' rows='3' bcolor='2' fcolor='1' tpos='2,2'/></root>"));
    auto* list = Make<CWndList>(10);
    ASSERT_NE(list, nullptr);
    // Widths and gaps fill the window's width of 200 exactly: 100 + 4 + 40 + 6 + 50. A change to
    // one needs a matching change to the others or to the range.
    list->columnWidths = {100, 40, 50};
    list->columnGaps = {4, 6, 0};
    const char* names[] = {"Aldren", "Brisk", "Cova", "Dune"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(list->AddItem(kListItemText, names[i], i % 2 ? 1 : 0));
        // The numbers run 10, 17, 24, 31. The "50%" in the next column would change the picture if
        // a text were ever used as a format string.
        list->SetSubItem(i, 0, kListItemNumber, 10 + i * 7, 0);
        list->SetSubItem(i, 1, kListItemText, i == 2 ? "50%" : "ok", 0);
    }
    list->SetItemState(list->GetItem(1), kWndStateFocus);
    list->SetSel(2, true, true);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("list_multi_column"));
}

TEST_F(ListFrameTest, GridsWithIconsAboveAndLeftOfTextsInEachAlignment) {
    // Six grids of two cells: icon above (0x8000000) or left, aligned left and top, centred
    // (0x40000, 0x80000), or right and bottom (0x200000, 0x800000); by lines, then by columns.
    const uint32_t placements[] = {0, 0x40000 | 0x80000, 0x200000 | 0x800000};
    std::string xml = std::string("<root>") + kListFrameCommon;
    for (int g = 0; g < 6; ++g) {
        // Alternating by 2 and by 3 gives each pairing of icon side and alignment once in the six
        // grids. Grid 4, for example, is by columns, icon left, centred, at 108,108. The style
        // goes into the XML in decimal, 65537 for grid 0, where the other tests write hexadecimal.
        const uint32_t layout = g < 3 ? 0x10000 : 0x20000;
        const uint32_t above = g % 2 ? 0x8000000 : 0;
        const uint32_t style = 0x1 | layout | above | placements[g % 3];
        xml += "<window id='" + std::to_string(20 + g) + "' class='9' style='" + std::to_string(style) +
               "' range='" + std::to_string(4 + (g % 3) * 104) + "," + std::to_string(4 + (g / 3) * 104) +
               ",100,100' cols='2' rows='2' gapx='4' gapy='4' bcolor='3' fcolor='1' tpos='3,2'/>";
    }
    ASSERT_TRUE(h_->LoadXml("grids.xml", xml + "</root>"));
    for (int g = 0; g < 6; ++g) {
        auto* grid = Make<CWndList>(20 + g);
        ASSERT_NE(grid, nullptr);
        // Three items in a grid of 2 by 2 leave one cell empty, so filling by lines and filling by
        // columns give different pictures.
        ASSERT_TRUE(grid->AddItem(kListItemText, "Gem", 1));
        ASSERT_TRUE(grid->AddItem(kListItemNumber, 42, 1));
        ASSERT_TRUE(grid->AddItem(kListItemText, "Ore", 0));
    }
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("list_grids_placement"));
}

TEST_F(ListFrameTest, CheckListAndTreeWithExpandedAndCollapsedRows) {
    ASSERT_TRUE(h_->LoadXml(
        "checks.xml",
        std::string("<root>") + kListFrameCommon +
            "<window id='30' class='9' style='0x2010001' range='4,4,140,80' cols='1' rows='4' check='2'"
            " bcolor='2' fcolor='1' tpos='12,2'/>"
            "<window id='31' class='14' style='0x1' range='150,4,160,119' rows='7' expand='3' collapse='4'"
            " bcolor='2' fcolor='1'/></root>"));
    auto* checks = Make<CWndList>(30);
    ASSERT_NE(checks, nullptr);
    for (const char* t : {"Sound", "Music", "Voices", "Effects"}) ASSERT_TRUE(checks->AddItem(kListItemText, t, 0));
    checks->SetSel(0, true, true);
    checks->SetSel(2, true, true);
    // Row 2 is both selected and focused while row 0 is only selected, so the frame shows how the
    // two states combine.
    checks->SetItemState(checks->GetItem(2), kWndStateFocus);
    checks->EnableItem(3, false);
    auto* tree = Make<CWndTree>(31);
    ASSERT_NE(tree, nullptr);
    for (const char* t : {"Quests", "Maps", "Items", "Empty"}) ASSERT_TRUE(tree->AddItem(kListItemText, t, 0));
    tree->AddChildItem(0, kListItemText, "First steps", 1);
    tree->AddChildItem(0, kListItemText, "The well", 0);
    tree->AddChildItem(1, kListItemText, "Town", 0);
    tree->AddChildItem(2, kListItemNumber, 12, 1);
    // Counted as the list's model test counts them, ExpandItem takes top-level rows, so 2 still
    // means "Items" after "Quests" has opened. SetSel and GetItem take rows as they now stand: 2
    // is "The well" and 3 is "Maps". The two expansions bring 4 rows to 7, which fills rows='7',
    // and "Maps" stays collapsed.
    tree->ExpandItem(0, true);
    tree->ExpandItem(2, true);
    tree->SetSel(2, true, true);
    tree->SetItemState(tree->GetItem(3), kWndStateFocus);
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("list_check_and_tree"));
}

}  // namespace
