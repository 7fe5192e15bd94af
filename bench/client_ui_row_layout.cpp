// The row layouts of the game lists beside the same drawing written out by hand, in the same
// process: 20 visible rows of a layout list, each with a highlight fill, an item box (quality
// frame, item icon, count) and three texts (the item's name in font 1, a centred count, a
// right-aligned "%d/%d"), drawn through DrawLayoutRow and recorded, beside the same gfx calls
// made directly for the same rows (aim: the interpretation adds under 25%, ratio < 1.25).
// bench-link: client_ui
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_ui_screen.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/game_controls/row_layout.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/format_checked.h"
#include "gfx/font/text_draw.h"
#include "gfx/render/draw_list.h"

namespace {

// Row i covers the pixels from i * 40 to i * 40 + 39; row 3, for example, covers 120 to 159.
constexpr int kW = 1280, kH = 720, kRows = 20, kCellHeight = 40;

// Stands in for the file loader and answers for bench.xml alone; other names return false. Icon
// 500 is the one the item record names, and colours 1 and 2 become the list's text and background
// colours, each with a separate focus value.
bool RowBenchLoader(const char* name, std::string& out) {
    if (std::strcmp(name, "bench.xml") != 0) return false;
    out = R"(<root>
      <icon id="500" dir="none" normal="a"/><icon id="3103" dir="none" normal="q"/>
      <color id="1" normal="255,255,255,255" focus="255,255,0,255"/>
      <color id="2" normal="0,0,0,0" focus="40,60,160,255"/>
    </root>)";
    return true;
}

// The list keeps only a pointer to each of these, set through SetItemData, so a row must stay at
// its address while the list is in use.
struct BenchRow {
    int32_t item = 0, count = 0, value = 0;
    char name[32] = {};
};

// A layout step holds plain functions as its value sources, so each field gets a small reader,
// with the member fixed at compile time.
int32_t BenchItem(const RowContext& c) { return RowField<&BenchRow::item>(c); }
int32_t BenchCount(const RowContext& c) { return RowField<&BenchRow::count>(c); }
int32_t BenchValue(const RowContext& c) { return RowField<&BenchRow::value>(c); }
const char* BenchName(const RowContext& c) { return RowFieldText<&BenchRow::name>(c); }

// Describes the row as data. Positions, fonts and formats here must agree with the literals in
// ByHand, or the two sides stop drawing the same thing.
RowLayout MakeLayout() {
    RowLayout layout;
    RowStep fill;
    fill.kind = RowStepKind::Fill;
    fill.background = true;
    RowStep box;
    box.kind = RowStepKind::ItemBox;
    // Relative to the row's top left corner; ByHand writes the same place as 2, t + 2.
    box.x = 2, box.y = 2;
    box.itemId = BenchItem;
    box.count = BenchCount;
    RowStep name;
    name.kind = RowStepKind::Text;
    name.source = RowTextSource::Text;
    name.text = BenchName;
    name.font = 1;
    name.x = 44, name.y = 7;
    RowStep count;
    count.kind = RowStepKind::Text;
    count.format = "%d";
    count.argCount = 1;
    count.args[0] = BenchCount;
    // x is the middle of the text here: a text 20 pixels wide starts at 200 - 20 / 2 = 190.
    count.anchor = RowAnchor::CentreAt;
    count.x = 200;
    count.textY = RowTextY::Centred;
    count.colourMode = RowColour::State;
    // Copying count carries over its first argument, vertical centring and colour mode, so only
    // the differences are set. argCount has to rise to 2 because the format now reads two numbers.
    RowStep ratio = count;
    ratio.format = "%d/%d";
    ratio.argCount = 2;
    ratio.args[1] = BenchValue;
    // x is now the right edge: a text 50 pixels wide starts at 380 - 50 = 330.
    ratio.anchor = RowAnchor::Right;
    ratio.x = 380;
    // The fill comes first so that the box and the texts are drawn over it.
    layout.steps = {fill, box, name, count, ratio};
    return layout;
}

// Member order matters: list is built from layout, so layout has to come before it. The vector
// gets its full size at once and is not resized, because the list holds pointers to its elements.
struct RowScene {
    CWndManagerEx m;
    RowLayout layout = MakeLayout();
    CWndLayoutList list{layout};
    std::vector<BenchRow> rows = std::vector<BenchRow>(kRows);

    RowScene() {
        StartBenchScreen(m, kW, kH, &RowBenchLoader);
        // A one-item table: the item box looks its item up as the lists do.
        std::FILE* f = std::fopen("sys.xml", "wb");
        // sys.xml only names items.xml, so both files have to be written and closed before
        // LoadItemTable reads them from the working directory.
        if (f) {
            std::fputs("<root><item load=\"items.xml\"/></root>", f);
            std::fclose(f);
        }
        if ((f = std::fopen("items.xml", "wb"))) {
            std::fputs("<root><item id=\"1\" type=\"1\" icon=\"500\" quality_color=\"4\"/></root>", f);
            std::fclose(f);
        }
        CreateStringArena();
        LoadItemTable("sys.xml");
        // The list is a plain member and is not created through the manager, so the link is set by
        // hand.
        list.manager = &m;
        list.SetFgColor(1);
        list.SetBgColor(2);
        for (int i = 0; i < kRows; ++i) {
            BenchRow& r = rows[static_cast<size_t>(i)];
            r.item = 1;
            // Counts run from 0 to 703 and so have one to three digits, which makes the centred
            // and right-aligned starts differ between rows.
            r.count = i * 37;
            r.value = 1000 + i;
            std::snprintf(r.name, sizeof r.name, "Item number %d", i);
            // The item has to be added before its data and state can be set by index i.
            list.AddItem(kListItemText, "", 0);
            list.SetItemData(i, &r);
            // Rows 0, 4, 8, 12 and 16 get the focus state, five of the twenty.
            if (i % 4 == 0) list.SetItemState(list.GetItem(i), kWndStateFocus);
        }
    }

    void ThroughLayout() {
        // The corners are inclusive: 0 to 399 is the width of 400 that ByHand passes to
        // FillBackground.
        for (int i = 0; i < kRows; ++i)
            DrawLayoutRow(list, layout, 0, i * kCellHeight, 399, i * kCellHeight + kCellHeight - 1, i, list.GetItem(i),
                          true);
        // Drops what was recorded, so each round starts from an empty draw list; ByHand ends the
        // same way and pays the same cost.
        ResetDrawList();
    }

    // The same calls, written out.
    void ByHand() {
        UiPainter& p = Painter();
        for (int i = 0; i < kRows; ++i) {
            const BenchRow& r = rows[static_cast<size_t>(i)];
            const ListItem* item = list.GetItem(i);
            const int t = i * kCellHeight;
            const int s = item->state;
            if (s == 1 || s == 2) list.FillBackground(0, t, 400, kCellHeight, s);
            // An unknown item leaves out the frame, the icon and the count together; the three
            // texts after it are still drawn.
            if (const ItemDefine* def = datas::GetItemData(r.item)) {
                DrawItemQualityFrame(&m, def->quality_color, 2, t + 2, list.plane);
                DrawTableIcon(&m, static_cast<int>(def->icon), 2, t + 2, list.plane);
                // A 32-bit number needs at most 11 characters and the terminator, so 16 bytes are
                // enough.
                char count[16];
                FormatChecked(count, sizeof count, "%d", r.count);
                // GetFont and PopFont bracket each font change. The last two texts are drawn
                // outside such a pair and choose no font of their own.
                p.GetFont();
                p.SetFont(3);
                p.DrawText(count, 27, t + 27, list.plane, 0xC618, 0x630C);
                p.PopFont();
            }
            p.GetFont();
            p.SetFont(1);
            p.DrawText(r.name, 44, t + 7, list.plane, 0xFFFF, 0x7BEF);
            p.PopFont();
            // States above 3 fall back to entry 0, so a state of 5 uses the normal colour and does
            // not index past entry 3.
            const int colour = WndColor565(list.fgColors->entry[s > 3 ? 0 : s]);
            // Centres on the row's height less one: with a font height of 15 this is (39 - 15) / 2
            // = 12.
            const int yc = (kCellHeight - 1 - GetWideFontHeight()) / 2;
            // Two 32-bit numbers and the slash take at most 23 characters, plus the terminator.
            char text[32];
            FormatChecked(text, sizeof text, "%d", r.count);
            p.DrawText(text, 200 - GetTextWidth(text, false) / 2, t + yc, list.plane, colour, WndTextShadow(colour));
            FormatChecked(text, sizeof text, "%d/%d", r.count, r.value);
            p.DrawText(text, 380 - GetTextWidth(text, false), t + yc, list.plane, colour, WndTextShadow(colour));
        }
        ResetDrawList();
    }
};

// One scene serves repeated calls, so files, table and list are set up once, outside the timing.
RowScene& Scene() {
    static RowScene scene;
    return scene;
}

void BM_LayoutRowsBesideHandWritten(benchmark::State& state) {
    RowScene& s = Scene();
    Paired(state, [&] { s.ThroughLayout(); }, [&] { s.ByHand(); }, "layout", "byhand");
}
// MinTime asks for at least two seconds of measured time, which steadies a ratio of such short
// rounds.
BENCHMARK(BM_LayoutRowsBesideHandWritten)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
