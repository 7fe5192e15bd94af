// The tree control: its creation (style and values), the markers beside rows with children,
// the cells 12 pixels in without an expand icon, the click that expands and collapses a
// top-level row, and the sort that keeps equal rows in order and children behind their parent.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/wnd/wnd_tree.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui/wnd/icon_fixture.h"

using ui_harness::UiHarness;

namespace {

// A tree (id 201) at (10, 10), 100 x 60, three lines of 20 pixels.
std::string TreeXml(const std::string& attributes) {
    // The attributes land inside the window element, so a test can name icons 5 and 6 with expand
    // and collapse. Without them the icons are defined but the tree uses neither.
    return "<root><window id='201' class='14' style='0x1000001' range='10,10,100,60' rows='3' fcolor='1' " +
           attributes + " " + UiHarness::LogHandlers() +
           "/><color id='1' normal='255,255,255,255' focus='255,255,0,255' down='0,255,0,255'/>"
           "<icon id='5' dir='tr' normal='plus'/><icon id='6' dir='tr' normal='minus'/></root>";
}

// Open has to run first in a test: until then h_ is null and the drawing helpers would dereference
// it.
class TreeTest : public ::testing::Test {
protected:
    // Gives null when the XML does not load, when no window is made and when the window is not a
    // CWndTree, so one ASSERT_NE in the test covers all three.
    CWndTree* Open(const std::string& attributes) {
        h_ = std::make_unique<UiHarness>(160, 100);
        h_->StartEventLog();
        if (!h_->LoadXml("tree.xml", TreeXml(attributes))) return nullptr;
        return dynamic_cast<CWndTree*>(h_->Wnd().CreateWnd(201, 0, 0, nullptr));
    }
    static std::string Texts(const CWndList* list) {
        std::string out;
        // Joining the rows into one string checks order and visibility together: a collapsed
        // parent's children are missing from it, though GetChildCount still counts them.
        for (int i = 0; i < list->GetItemCount(); ++i) out += (i ? " " : "") + std::string(list->GetItemText(i));
        return out;
    }
    // The drawn texts with their positions, "text@x,y" joined.
    std::string DrawnTexts() {
        // The log is emptied before a single frame, so texts of earlier frames cannot mix into the
        // result.
        h_->Log().Clear();
        h_->Frame();
        std::string out;
        for (const std::string& line : h_->Log().Lines()) {
            if (line.rfind("text at ", 0) != 0) continue;
            // Skips the 8 characters of "text at " and takes everything up to the next space; a
            // line at 25,13 that quotes "top" becomes top@25,13.
            const std::string at = line.substr(8, line.find(' ', 8) - 8);
            const size_t q = line.find('"');
            out += (out.empty() ? "" : " ") + line.substr(q + 1, line.find('"', q + 1) - q - 1) + "@" + at;
        }
        return out;
    }
    void TearDown() override {
        // The harness with its windows goes before the shared things are freed, since a tree may
        // still point to its expand icon. The reset does nothing when a skipped test never opened
        // one.
        h_.reset();
        FreeAllThings();
    }
    std::unique_ptr<UiHarness> h_;
};

TEST_F(TreeTest, CreateMakesAOneColumnGridByLinesWithTheDefinitionsRows) {
    CWndTree* tree = Open("");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->IsKind(kWndKindTree));
    EXPECT_EQ(tree->cols, 1);
    EXPECT_EQ(tree->rows, 3);
    // 60 pixels shared by 3 rows give 20 a line, and the single column takes the whole width of
    // 100.
    EXPECT_EQ(tree->cellHeight, 20);
    EXPECT_EQ(tree->cellWidth, 100);
    EXPECT_TRUE(tree->style & kListStyleGridLines);
    EXPECT_TRUE(tree->style & kListStyleMultiColumn) << "the definition's own bits stay";
    EXPECT_EQ(tree->expandIcon, nullptr);
    // Extra style bits given to the manager lose the other layouts.
    h_->LoadXml("tree2.xml", "<root><window id='202' class='14' style='1' range='0,0,50,50' rows='0'/></root>");
    auto* plain = dynamic_cast<CWndTree*>(
        h_->Wnd().CreateWnd(202, 0, kListStyleMultiColumn | kListStyleGridColumns | kListStyleCheck, nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->style & (kListStyleMultiColumn | kListStyleGridColumns), 0u);
    EXPECT_TRUE(plain->style & kListStyleGridLines);
    EXPECT_TRUE(plain->style & kListStyleCheck);
    EXPECT_EQ(plain->rows, 1) << "rows 0 counts as 1";
}

TEST_F(TreeTest, CellsStartTwelvePixelsInWithoutAnExpandIconAndTextsAreCentredInTheLine) {
    CWndTree* tree = Open("");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->AddItem(kListItemText, "top", 0));
    ASSERT_TRUE(tree->AddItem(kListItemNumber, 42, 0));
    // The expected y is worked out from the real font, so the test does not depend on its size: a
    // line height of 14 would give 10 + 3 = 13 and 30 + 3 = 33.
    const int lineHeight = WndFontLineHeight();
    // x = 10 + 8 + 4, then text offset 0, no icon, + 3.
    const std::string y0 = std::to_string(10 + (20 - lineHeight) / 2), y1 = std::to_string(30 + (20 - lineHeight) / 2);
    EXPECT_EQ(DrawnTexts(), "top@25," + y0 + " 42@25," + y1);
}

TEST_F(TreeTest, AClickExpandsAndCollapsesATopLevelRowWithOnCommand) {
    CWndTree* tree = Open("");
    ASSERT_NE(tree, nullptr);
    tree->AddItem(kListItemText, "a", 0);
    tree->AddItem(kListItemText, "b", 0);
    tree->AddChildItem(0, kListItemText, "a1", 0);
    tree->AddChildItem(0, kListItemText, "a2", 0);
    // A tick follows each input step, so that the move, the press and the release are handled one
    // after another. With 20-pixel lines from y 10, y 15 hits the first shown row and y 35 the
    // second.
    const auto click = [&](int y) {
        h_->Mouse(40, y);
        h_->Tick();
        h_->Press();
        h_->Tick();
        h_->Release();
        h_->Tick();
    };
    click(15);
    EXPECT_EQ(Texts(tree), "a a1 a2 b");
    std::string commands;
    // Joining the p1 values makes "0" prove two things: exactly one OnCommand came, and it carried
    // 0.
    for (const ui_harness::LoggedEvent& e : h_->Events())
        if (e.name == "OnCommand") commands += std::to_string(e.p1);
    EXPECT_EQ(commands, "0");
    // Since the expansion, y 35 meets a1, where b stood before.
    click(35);  // a child row: no toggle
    EXPECT_EQ(Texts(tree), "a a1 a2 b");
    click(15);
    EXPECT_EQ(Texts(tree), "a b");
    EXPECT_EQ(tree->GetChildCount(0), 2);
}

TEST_F(TreeTest, SortKeepsEqualRowsInOrderAndChildrenBehindTheirParent) {
    CWndTree* tree = Open("");
    ASSERT_NE(tree, nullptr);
    const int keys[] = {3, 1, 3, 2};
    const char* names[] = {"c", "a", "d", "b"};
    for (int i = 0; i < 4; ++i) {
        tree->AddItem(kListItemText, names[i], 0);
        // No row has children yet, so index i is still the row just added.
        tree->GetItem(i)->spare = static_cast<uint8_t>(keys[i]);
    }
    tree->AddChildItem(0, kListItemText, "c1", 0);
    tree->AddChildItem(0, kListItemText, "c2", 0);
    tree->AddChildItem(3, kListItemText, "b1", 0);
    tree->ExpandItem(0, true);
    // The index counts top-level rows: with c already expanded, b is the sixth shown row but still
    // number 3.
    tree->ExpandItem(3, true);
    ASSERT_EQ(Texts(tree), "c c1 c2 a d b b1");
    // Here the index counts shown rows, so 6 is b1. After the ascending sort b1 stands at 2, which
    // is what selected must then say.
    tree->SetSel(6, true, true);
    const ListCompare equal = [](const ListItem*, const ListItem*, void*) { return 0; };
    tree->Sort(0, equal, nullptr);
    EXPECT_EQ(Texts(tree), "c c1 c2 a d b b1");
    const ListCompare bySpare = [](const ListItem* a, const ListItem* b, void*) { return a->spare - b->spare; };
    tree->Sort(0, bySpare, nullptr);
    EXPECT_EQ(Texts(tree), "a b b1 c c1 c2 d");
    EXPECT_EQ(tree->selected, 2) << "the last checked position";
    // Order 1 sorts downwards, yet c stays ahead of d: equal keys keep their order and are not
    // reversed with the rest.
    tree->Sort(1, bySpare, nullptr);
    EXPECT_EQ(Texts(tree), "c c1 c2 d b b1 a");
    tree->Sort(7, bySpare, nullptr);
    EXPECT_EQ(Texts(tree), "c c1 c2 d b b1 a");
}

class TreeMarkerTest : public TreeTest {
protected:
    void SetUp() override {
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        // The two shapes differ in height, 6 and 4, so the y of a drawn marker tells which of them
        // was used.
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(),
                                             {{"tr\\plus.shp", 10, 6, 0xFF0000}, {"tr\\minus.shp", 10, 4, 0x00FF00}}));
    }
    // The marker shapes drawn, "x,y" joined.
    std::string Markers() {
        h_->Log().Clear();
        h_->Frame();
        std::string out;
        for (const std::string& line : h_->Log().Lines()) {
            if (line.rfind("shape", 0) != 0) continue;
            const size_t at = line.find(" at ") + 4;
            out += (out.empty() ? "" : " ") + line.substr(at, line.find(' ', at) - at);
        }
        return out;
    }
    icon_test::IconFolder folder_;
};

TEST_F(TreeMarkerTest, MarkersShowBesideRowsWithChildrenAndFollowTheExpansion) {
    CWndTree* tree = Open("expand='5' collapse='6'");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->expandIcon, nullptr);
    EXPECT_EQ(tree->expandIcon->GetWidth(), 10);
    tree->AddItem(kListItemText, "a", 0);
    tree->AddItem(kListItemText, "b", 0);
    EXPECT_EQ(Markers(), "") << "no children, no marker";
    tree->AddChildItem(1, kListItemText, "b1", 0);
    // At (x + 2, y + (20 - height) / 2).
    EXPECT_EQ(Markers(), "12,37");
    tree->ExpandItem(1, true);
    // The lower minus shape moves the marker to 30 + (20 - 4) / 2 = 38.
    EXPECT_EQ(Markers(), "12,38");
    // Cells start g + 4 = 14 pixels in.
    const std::string texts = DrawnTexts();
    // 10 + 14 + 3 = 27, two pixels further right than in a tree without an icon.
    EXPECT_EQ(texts.substr(0, texts.find(',')), "a@27");
}

}  // namespace
