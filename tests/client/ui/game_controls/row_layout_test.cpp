// Row layouts through the painter log: one table of cases per step kind (fills before and
// after the content, check icons, icons, cell icons, item boxes with known and unknown items,
// texts at each anchor and at y and y_c with their fonts and colours, text boxes, and row
// windows whose global, parent or child is missing), the display-state rules and the item-data
// policies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/game_controls/row_layout.h"
#include "client/ui/lua/lua_obj.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"
#include "tests/client/ui/game_controls/item_table_fixture.h"

namespace {

using game_controls_test::GameControlsTest;

// The record behind the test rows. Its fields carry no fixed meaning: count serves as item count,
// as display state and as claim state (-1 claimed, 1 claimable), depending on which reader below a
// layout is given.
struct TestRow {
    int32_t id = 0;
    int32_t count = 0;
    int32_t icon = 0;
    char name[16] = {};
};

int32_t RowId(const RowContext& c) { return RowField<&TestRow::id>(c); }
int32_t RowCount(const RowContext& c) { return RowField<&TestRow::count>(c); }
int32_t RowIcon(const RowContext& c) { return RowField<&TestRow::icon>(c); }
const char* RowName(const RowContext& c) { return RowFieldText<&TestRow::name>(c); }
bool RowIdAbove5(const RowContext& c) { return c.As<TestRow>().id > 5; }
int32_t HalfCell(const RowContext& c) { return c.CellWidth() / 2; }

class RowLayoutTest : public GameControlsTest {
protected:
    void SetUp() override {
        GameControlsTest::SetUp();
        // A skip in the base SetUp ends only that function, not this one, so the flag is checked
        // before the base fixture's state is used.
        if (IsSkipped()) return;
        // In 16-bit form with 5, 6 and 5 bits, set 93 gives 08A3 for normal, C800 for focus and
        // 0640 for down: 10,20,30 becomes 1, 5, 3, and 200 becomes 25 in five bits or 50 in six.
        // The icon ids run on from 60 because a highlighted icon is looked up at id + 1.
        ASSERT_TRUE(Load("<color id='93' normal='10,20,30,255' focus='200,0,0,255' down='0,200,0,255'/>"
                         "<icon id='60' dir='gc' normal='close'/><icon id='61' dir='gc' normal='lock'/>"
                         "<icon id='62' dir='gc' normal='slot'/>"
                         "<color id='94' normal='255,255,255,255' focus='255,255,0,255'/>"));
    }
    // A layout list over the manager with the colour sets, and one row of the record.
    CWndLayoutList& List(const RowLayout& layout, bool withColours = true) {
        // Every call replaces the list, so nothing set on the former one, such as its style,
        // carries over, and references to it end here. A layout changed in a test is put to use by
        // calling List again.
        list_ = std::make_unique<CWndLayoutList>(layout);
        list_->manager = &h_->Wnd();
        if (withColours) {
            list_->SetFgColor(90);
            list_->SetBgColor(93);
        }
        return *list_;
    }
    // The lines one cell at (10, 20) .. (209, 59) logs.
    // (Without the colour remap resets that end every icon draw.)
    std::vector<std::string> Draw(ListItem& item, bool firstCell = true) {
        h_->Log().Clear();
        // The corners are inclusive: 10 to 209 is 200 wide and 20 to 59 is 40 high, the 200x40 of
        // the expected fills. The list is drawn directly, without being opened as a window.
        list_->DrawItem(10, 20, 209, 59, 0, &item, firstCell);
        std::vector<std::string> out;
        for (const std::string& l : h_->Log().Lines())
            if (l != "remap off") out.push_back(l);
        return out;
    }
    std::unique_ptr<CWndLayoutList> list_;
};

RowStep TextStep(int x, int y, const char* format) {
    RowStep s;
    s.kind = RowStepKind::Text;
    s.x = x, s.y = y;
    s.format = format;
    return s;
}

TEST_F(RowLayoutTest, FillsComeBeforeOrAfterTheContentByTheBackgroundLastFlag) {
    RowStep fill;
    fill.kind = RowStepKind::Fill;
    fill.background = true;
    RowStep halfFill = fill;
    halfFill.width = HalfCell;
    halfFill.y = 2;
    struct Case {
        const char* name;
        RowStep step;
        int state;
        uint8_t last;
        std::vector<std::string> lines;
    };
    const RowStep marker = TextStep(0, 0, "x");
    RowStep alwaysFill = fill;
    alwaysFill.always = true;
    const std::string text = "text at 10,20 c=FFFF s=7BEF \"x\" layer 4000";
    const Case cases[] = {
        {"hover, before", fill, 1, 0, {"fill 10,20 200x40 c=C800 layer 4000", text}},
        {"down, after", fill, 2, 1, {text, "fill 10,20 200x40 c=0640 layer 4000"}},
        {"normal: no highlight", fill, 0, 0, {text}},
        {"always, normal entry", alwaysFill, 0, 0, {"fill 10,20 200x40 c=08A3 layer 4000", text}},
        {"width rule", halfFill, 1, 0, {"fill 10,22 100x40 c=C800 layer 4000", text}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowLayout layout;
        // The fill comes first in the layout in every case, so the case with the text first is due
        // to backgroundLast and not to the order of steps.
        layout.steps = {c.step, marker};
        CWndLayoutList& list = List(layout);
        list.backgroundLast = c.last;
        TestRow rec;
        ListItem item;
        item.data = &rec;
        item.state = static_cast<uint16_t>(c.state);
        EXPECT_EQ(Draw(item), c.lines);
    }
}

TEST_F(RowLayoutTest, DisplayStatesAndRowsWithoutRecords) {
    RowStep fill;
    fill.kind = RowStepKind::Fill;
    fill.background = true;
    RowLayout layout;
    layout.steps = {fill, TextStep(0, 0, "x")};
    // Hover on a checked row shows as down (green), in any list under the item rule.
    TestRow rec;
    ListItem item;
    item.data = &rec;
    item.state = 1;
    item.checked = 1;
    List(layout);
    EXPECT_EQ(Draw(item)[0], "fill 10,20 200x40 c=0640 layer 4000");
    // Only in check lists under the check-list rule.
    layout.stateRule = RowStateRule::ItemInCheckLists;
    List(layout);
    EXPECT_EQ(Draw(item)[0], "fill 10,20 200x40 c=C800 layer 4000");
    // The flag is set on the current list because a further call of List would build a new one
    // without it.
    list_->style |= kListStyleCheck;
    EXPECT_EQ(Draw(item)[0], "fill 10,20 200x40 c=0640 layer 4000");
    // The record's state.
    layout.stateRule = RowStateRule::Record;
    layout.stateOf = RowCount;
    rec.count = 2;
    List(layout);
    EXPECT_EQ(Draw(item)[0], "fill 10,20 200x40 c=0640 layer 4000");
    // Without item data: the background only.
    item.data = nullptr;
    layout.stateRule = RowStateRule::Item;
    List(layout);
    // The text step is left out, while the fill keeps the colour of the item's state, hover and
    // checked, which needs no record.
    EXPECT_EQ(Draw(item), std::vector<std::string>{"fill 10,20 200x40 c=0640 layer 4000"});
    layout.needsRecord = false;
    List(layout);
    // Without the need for a record both steps run even though the data is null; the marker's
    // format has no arguments, so nothing reads the record.
    EXPECT_EQ(Draw(item).size(), 2u);
}

TEST_F(RowLayoutTest, CheckIconsInTheFirstOrEveryCell) {
    ASSERT_TRUE(Load("<icon id='70' dir='gc' normal='ov0'/>"));
    struct Case {
        bool checkList, everyCell, firstCell;
        size_t shapes;
    };
    // The last case asks for an icon in every cell but lacks the check-list style, so nothing is
    // drawn: the style is required whatever the other two flags say.
    const Case cases[] = {{true, false, true, 1}, {true, false, false, 0}, {true, true, false, 1}, {false, true, true, 0}};
    for (const Case& c : cases) {
        RowStep check;
        check.kind = RowStepKind::CheckIcon;
        check.everyCell = c.everyCell;
        check.x = 2;
        RowLayout layout;
        layout.steps = {check};
        CWndLayoutList& list = List(layout);
        if (c.checkList) list.style |= kListStyleCheck;
        list.SetIconSlot(list.checkIcon, 70);
        TestRow rec;
        ListItem item;
        item.data = &rec;
        item.state = 2;
        const std::vector<std::string> lines = Draw(item, c.firstCell);
        EXPECT_EQ(lines.size(), c.shapes) << c.checkList << c.everyCell << c.firstCell;
        if (!lines.empty()) {
            EXPECT_EQ(lines[0], "shape alpha at 12,20 scale 10000,10000 p=0 layer 4000");
        }
    }
}

TEST_F(RowLayoutTest, IconsFixedFromTheRecordHighlightedAndDimmed) {
    RowStep fixed;
    fixed.kind = RowStepKind::Icon;
    fixed.icon = 60;
    fixed.x = 5, fixed.y = 1;
    RowStep field = fixed;
    field.icon = RowIcon;
    // One is added to the id for a highlighted row, so 60 shows 61. An id of 0 means no icon and
    // is not raised to 1.
    field.plusOneHighlighted = true;
    RowStep dimmed = fixed;
    // A dimmed icon is drawn plain instead of alpha between two level lines, 16 before it and -1
    // after, so that the level does not carry over into the next draw.
    dimmed.dim = RowIdAbove5;
    struct Case {
        const char* name;
        RowStep step;
        int state, icon, id;
        std::vector<std::string> lines;
    };
    const std::string plain = "shape alpha at 15,21 scale 10000,10000 p=0 layer 4000";
    const Case cases[] = {
        {"fixed", fixed, 0, 0, 0, {plain}},
        {"field", field, 0, 60, 0, {plain}},
        {"field + 1 when hovered", field, 1, 60, 0, {plain}},
        {"field 0 stays 0 (no icon)", field, 1, 0, 0, {}},
        {"missing icon draws nothing", field, 0, 65, 0, {}},
        {"dim: colour level", dimmed, 0, 0, 6, {"level 16", "shape plain at 15,21 scale 10000,10000 p=0 layer 4000", "level -1"}},
        {"not dim", dimmed, 0, 0, 5, {plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowLayout layout;
        layout.steps = {c.step};
        List(layout);
        TestRow rec;
        rec.icon = c.icon;
        rec.id = c.id;
        ListItem item;
        item.data = &rec;
        item.state = static_cast<uint16_t>(c.state);
        std::vector<std::string> lines;
        // Palette and remap lines are dropped too, leaving shape and level lines. A shape line
        // does not name its icon, so the hovered case expects the same text as the fixed one.
        for (const std::string& l : Draw(item))
            if (l.rfind("remap", 0) != 0 && l.rfind("palette", 0) != 0) lines.push_back(l);
        EXPECT_EQ(lines, c.lines);
    }
    // The highlighted picture is icon + 1 (61: the lock box, green).
    RowLayout layout;
    layout.steps = {field};
    List(layout);
    TestRow rec;
    rec.icon = 60;
    ListItem item;
    item.data = &rec;
    item.state = 2;
    h_->Log().Clear();
    list_->DrawItem(10, 20, 209, 59, 0, &item, true);
    h_->Frame();  // nothing else is drawn; the frame shows the list's own draw only when it is a window
}

TEST_F(RowLayoutTest, CellIconAtItsPlace) {
    RowStep cell;
    cell.kind = RowStepKind::CellIcon;
    cell.x = 3, cell.y = 4;
    RowLayout layout;
    layout.steps = {cell};
    List(layout);
    TestRow rec;
    ListItem item;
    item.data = &rec;
    EXPECT_TRUE(Draw(item).empty()) << "an empty cell icon draws nothing";
    item.icon.Init(h_->Wnd().GetIconDefinition(60));
    EXPECT_EQ(Draw(item), std::vector<std::string>{"shape alpha at 13,24 scale 10000,10000 p=0 layer 4000"});
}

}  // namespace

namespace {

class RowItemLayoutTest : public RowLayoutTest {
protected:
    void SetUp() override {
        RowLayoutTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(game_controls_test::LoadItemFixture());
    }
    // gtest calls TearDown even after SetUp was skipped or failed, so FreeItemFixture has to cope
    // with a table that was never loaded. The item table goes before the base fixture, the reverse
    // of the order in SetUp.
    void TearDown() override {
        game_controls_test::FreeItemFixture();
        RowLayoutTest::TearDown();
    }
    std::vector<std::string> Lines(ListItem& item) { return Draw(item); }
};

TEST_F(RowItemLayoutTest, ItemBoxesDrawFrameIconAndCount) {
    RowStep box;
    box.kind = RowStepKind::ItemBox;
    box.x = 253, box.y = 13;
    box.itemId = RowId;
    box.count = RowCount;
    RowStep aboveOne = box;
    // RowCount names both the reader function above and a type; before :: the language looks for
    // types and namespaces and passes over functions, so the type is found here, while box.count
    // takes the function.
    aboveOne.countMode = RowCount::AboveOne;
    RowStep countAnyway = box;
    countAnyway.countWithoutItem = true;
    const std::string frame = "shape alpha at 263,33 scale 10000,10000 p=0 layer 4000";
    // The count lies 25 right of and 25 below the box corner (263, 33), at (288, 58). It uses font
    // 3, and the save and restore around it keep that choice from later steps.
    const std::vector<std::string> count7 = {"font save", "font 3", "text at 288,58 c=C618 s=630C \"7\" layer 4000",
                                             "font restore"};
    struct Case {
        const char* name;
        RowStep step;
        int id, count;
        std::vector<std::string> lines;
    };
    // The quality frame and the picture are drawn at the same corner with the same settings, so
    // they log the same line twice; an item without quality logs it once.
    std::vector<std::string> full = {frame, frame};
    full.insert(full.end(), count7.begin(), count7.end());
    std::vector<std::string> noFrame = {frame};
    noFrame.insert(noFrame.end(), count7.begin(), count7.end());
    const Case cases[] = {
        {"quality 4: frame, icon, count", box, 1, 7, full},
        {"no quality: icon and count", box, 2, 7, noFrame},
        {"count 1 above one: none", aboveOne, 2, 1, {frame}},
        {"unknown item: nothing", box, 77, 7, {}},
        {"unknown item, count kept", countAnyway, 77, 7, count7},
        {"icon not in the table: the count", box, 6, 7, count7},
        {"id 0: nothing", countAnyway, 0, 7, {}},
    };
    // Item 6 is in the table but its picture is not, so its count remains; 77 is an unknown item
    // and loses its count unless countWithoutItem is set. An id of 0 draws nothing even then.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowLayout layout;
        layout.steps = {c.step};
        List(layout);
        TestRow rec;
        rec.id = c.id;
        rec.count = c.count;
        ListItem item;
        item.data = &rec;
        EXPECT_EQ(Lines(item), c.lines);
    }
}

TEST_F(RowItemLayoutTest, TextsAtEachAnchorFontAndColour) {
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    const int w = GetTextWidth("Gold", false);
    // The height used is 59 - 20 = 39, one less than the 40 rows of the cell: a font 12 high would
    // give (39 - 12) / 2 = 13.
    const int yc = (40 - 1 - GetWideFontHeight()) / 2;
    const auto step = [](RowAnchor a, RowTextY y) {
        RowStep s = TextStep(100, 5, "%s");
        s.argCount = 1;
        s.args[0] = RowName;
        s.anchor = a;
        s.textY = y;
        // The width of 60 matters for CentreIn: a text 24 wide starts at 110 + (60 - 24) / 2 =
        // 128. CentreAt takes x as the middle and gives 98, Right takes it as the end and gives
        // 86.
        s.w = 60;
        return s;
    };
    struct Case {
        const char* name;
        RowStep step;
        int x, y;
    };
    const Case cases[] = {
        {"left", step(RowAnchor::Left, RowTextY::AtY), 110, 25},
        {"centred at x", step(RowAnchor::CentreAt, RowTextY::AtY), 110 - w / 2, 25},
        {"centred in (x, w)", step(RowAnchor::CentreIn, RowTextY::AtY), 110 + (60 - w) / 2, 25},
        {"right", step(RowAnchor::Right, RowTextY::AtY), 110 - w, 25},
        {"y_c", step(RowAnchor::Left, RowTextY::Centred), 110, 25 + yc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowLayout layout;
        layout.steps = {c.step};
        List(layout);
        TestRow rec;
        std::snprintf(rec.name, sizeof rec.name, "Gold");
        ListItem item;
        item.data = &rec;
        EXPECT_EQ(Lines(item), std::vector<std::string>{"text at " + std::to_string(c.x) + "," + std::to_string(c.y) +
                                                        " c=FFFF s=7BEF \"Gold\" layer 4000"});
    }
}

TEST_F(RowItemLayoutTest, TextSourcesFontsAndColourRules) {
    RowStep fromTable;
    fromTable.kind = RowStepKind::Text;
    fromTable.source = RowTextSource::StringFormat;
    fromTable.textId = 3829;
    fromTable.argCount = 2;
    fromTable.args[0] = RowCount;
    // A plain number is accepted where a reader function can stand, so the table's format gets 3
    // from the record and 10 from the layout: Day 3/10.
    fromTable.args[1] = 10;
    fromTable.font = 2;
    RowStep recordText;
    recordText.kind = RowStepKind::Text;
    recordText.source = RowTextSource::Text;
    recordText.text = RowName;
    RowStep badFormat = fromTable;
    badFormat.textId = 101;  // "%d %s %n": the text is not a number, %n never honoured
    badFormat.font = -1;
    badFormat.args[0] = RowName;
    badFormat.args[1] = RowCount;
    RowStep state = recordText;
    state.colourMode = RowColour::State;
    // This is the fallback for a list without a colour set. The shadow is then derived by halving
    // each channel: DCDC holds 27, 38, 28, which become 13, 19, 14, or 6A6E.
    state.colour = 0xDCDC;
    RowStep highlighted = recordText;
    highlighted.colourMode = RowColour::StateWhenHighlighted;
    highlighted.colour = 0xBDF7;
    // A shadow given in the step is kept in both states, while the steps without one get half of
    // the text colour, as FFE0 gives 7BE0.
    highlighted.shadow = 0x1111;
    struct Case {
        const char* name;
        RowStep step;
        int state;
        bool colours;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"string-table format, font saved and restored", fromTable, 0, true,
         {"font save", "font 2", "text at 10,20 c=FFFF s=7BEF \"Day 3/10\" layer 4000", "font restore"}},
        {"record text drawn as it is", recordText, 0, true, {"text at 10,20 c=FFFF s=7BEF \"50%d %s\" layer 4000"}},
        {"checked format", badFormat, 0, true, {"text at 10,20 c=FFFF s=7BEF \"?? ?? ??\" layer 4000"}},
        {"state colour", state, 1, true, {"text at 10,20 c=FFE0 s=7BE0 \"50%d %s\" layer 4000"}},
        {"state colour without a set", state, 1, false, {"text at 10,20 c=DCDC s=6A6E \"50%d %s\" layer 4000"}},
        {"highlight colour when hovered", highlighted, 1, true, {"text at 10,20 c=FFE0 s=1111 \"50%d %s\" layer 4000"}},
        {"fixed colour otherwise", highlighted, 0, true, {"text at 10,20 c=BDF7 s=1111 \"50%d %s\" layer 4000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowLayout layout;
        layout.steps = {c.step};
        // List is told not to set its usual colours, so that a case can run with no set at all or
        // with set 94, whose focus is FFE0.
        List(layout, false);
        if (c.colours) list_->SetFgColor(94);
        TestRow rec;
        rec.count = 3;
        std::snprintf(rec.name, sizeof rec.name, "50%%d %%s");
        ListItem item;
        item.data = &rec;
        item.state = static_cast<uint16_t>(c.state);
        EXPECT_EQ(Lines(item), c.lines);
    }
}

TEST_F(RowItemLayoutTest, TextBoxAndEmptyTexts) {
    RowStep box = TextStep(4, 6, "%s");
    box.kind = RowStepKind::TextBox;
    box.argCount = 1;
    box.args[0] = RowName;
    box.boxCells = 20;
    box.boxLines = 2;
    box.boxGap = 1;
    RowLayout layout;
    layout.steps = {box};
    List(layout);
    TestRow rec;
    std::snprintf(rec.name, sizeof rec.name, "boxed");
    ListItem item;
    item.data = &rec;
    EXPECT_EQ(Lines(item),
              std::vector<std::string>{"text box at 14,26 c=FFFF s=7BEF \"boxed\" cells 20 lines 2 gap 1 layer 4000"});
    rec.name[0] = 0;
    EXPECT_TRUE(Lines(item).empty()) << "an empty text draws nothing";
}

int32_t ClaimEnabled(const RowContext& c) { return c.As<TestRow>().count == 1; }
// Text 3258 reads Claimed and 3257 Claim. Together with ClaimEnabled above, a count of 0 would
// give a disabled button that reads Claim.
int32_t ClaimLabel(const RowContext& c) { return c.As<TestRow>().count == -1 ? 3258 : 3257; }

TEST_F(RowItemLayoutTest, RowWindowsFoundByGlobalPathAndVisibleRow) {
    h_->StartEventLog();
    // The buttons 16221 and 16222 sit two levels down, under 16211 in board 16000, and start
    // hidden, so a visible one shows that a row was drawn for it.
    ASSERT_TRUE(Load("<window id='16000' class='1' style='1' range='0,0,200,200'><child>16211</child></window>"
                     "<window id='16211' class='1' style='1' range='0,0,200,200'>"
                     "<child>16221</child><child>16222</child></window>"
                     "<window id='16221' class='5' style='0' range='0,0,40,12' title='?'/>"
                     "<window id='16222' class='5' style='0' range='0,20,40,12' title='?'/>"));
    CWndBase* board = Open(16000);
    ASSERT_NE(board, nullptr);
    RowStep button;
    button.kind = RowStepKind::RowWindow;
    button.global = "WND_TEST_BOARD";
    button.path[0] = 16211;
    // The window sought is childBase plus the row: row 0 gives 16221, row 1 gives 16222 and row 5
    // gives 16226, which does not exist.
    button.childBase = 16221;
    button.ops[0] = {RowWindowAction::Show, {}};
    button.ops[1] = {RowWindowAction::AppValue, RowId};
    button.ops[2] = {RowWindowAction::Label, ClaimLabel};
    button.ops[3] = {RowWindowAction::Enable, ClaimEnabled};
    button.opCount = 4;
    RowLayout layout;
    layout.steps = {button};
    List(layout);
    TestRow rec;
    rec.id = 7;
    rec.count = -1;
    ListItem item;
    item.data = &rec;
    const auto draw = [&](int row) {
        h_->Log().Clear();
        list_->DrawItem(10, 20, 209, 59, row, &item, true);
    };
    // The global unset: nothing.
    draw(0);
    CWndBase* b0 = h_->Wnd().FindChild(board->handle, 16221);
    CWndBase* b1 = h_->Wnd().FindChild(board->handle, 16222);
    ASSERT_NE(b0, nullptr);
    ASSERT_NE(b1, nullptr);
    EXPECT_FALSE(b0->visible);
    // The global is read at draw time: the list built before this line finds the board in the next
    // draw without being made again.
    ASSERT_TRUE(h_->RunLua("WND_TEST_BOARD = " + std::to_string(board->handle)));
    draw(0);
    EXPECT_TRUE(b0->visible);
    EXPECT_EQ(b0->appdata, 7u);
    EXPECT_STREQ(static_cast<CWndStatic*>(b0)->GetText(), "Claimed");
    EXPECT_FALSE(b0->enabled);
    EXPECT_FALSE(b1->visible);
    // The second visible row names the next child.
    rec.count = 1;
    draw(1);
    EXPECT_TRUE(b1->visible);
    EXPECT_STREQ(static_cast<CWndStatic*>(b1)->GetText(), "Claim");
    EXPECT_TRUE(b1->enabled);
    // A missing child, a missing parent, a stale global: nothing happens.
    rec.id = 9;
    // The new id 9 is a marker: a draw that reached either button would write it to appdata, so
    // the 7 expected of both at the end shows that the three failing lookups changed nothing.
    draw(5);
    button.path[0] = 99999;
    layout.steps = {button};
    List(layout);
    draw(0);
    ASSERT_TRUE(h_->RunLua("WND_TEST_BOARD = 12345"));
    button.path[0] = 16211;
    layout.steps = {button};
    List(layout);
    draw(0);
    EXPECT_EQ(b0->appdata, 7u);
    EXPECT_EQ(b1->appdata, 7u);
}

TEST_F(RowItemLayoutTest, OwnedItemDataIsReleasedWithTheListAndTheRows) {
    RowLayout owned;
    owned.dataPolicy = RowDataPolicy::Owned;
    owned.release = RowDelete<TestRow>;
    {
        CWndLayoutList list(owned);
        list.manager = &h_->Wnd();
        ASSERT_TRUE(list.AddItem(kListItemText, "", 0));
        ASSERT_TRUE(list.AddItem(kListItemText, "", 0));
        list.SetItemData(0, new TestRow);
        list.SetItemData(1, new TestRow);
        ASSERT_TRUE(list.DeleteItem(0));  // released now
    }  // the other with the list (the sanitizer tree sees a leak otherwise)
    // The default policy leaves the data alone. kept lives on the stack and is declared outside
    // the block, so it outlives the list; deleting it would be an error.
    RowLayout borrowed;
    TestRow kept;
    {
        CWndLayoutList list(borrowed);
        list.manager = &h_->Wnd();
        ASSERT_TRUE(list.AddItem(kListItemText, "", 0));
        list.SetItemData(0, &kept);
    }
    kept.id = 1;  // still ours
}

}  // namespace
