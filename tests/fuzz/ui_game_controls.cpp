// Fuzz target: windows of every game kind and of the base kinds made from random definitions
// (sizes down to 0 and below, random styles, icons that exist, are missing or have no frames,
// pieces of width 0, colour sets or none, texts), a layout list of random steps (every step kind
// with random places, anchors, fonts, colours, item ids, formats and row windows) over random
// records, all processed and drawn for a few ticks under random mouse input, with and without
// registered game services and the shadow switch.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/game_controls/crown.h"
#include "client/ui/game_controls/dialog.h"
#include "client/ui/game_controls/game_kinds.h"
#include "client/ui/game_controls/img_number.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/game_controls/row_layout.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_ui_input.h"

namespace {

struct GameFuzzHost : UiHost {
    bool shadow = false;
    bool ShadowSwitch() const override { return shadow; }
};

// Answers depend only on the id and not on the input bytes, so a control gets the same answer in
// every frame: ids 0, 1 and 2 give -1, 0 and 1.
struct GameFuzzProgression : UiProgressionServices {
    int calls = 0;
    int ModuleRewardState(int, int id) override { return ++calls, id % 3 - 1; }
    bool BattlePass(UiBattlePass* out) override { return out->level = 3, true; }
};

// The record behind each random row. The getters below read it, and text has room for 23
// characters and the terminator.
struct GameFuzzRecord {
    int32_t id = 0, count = 0, icon = 0, value = 0;
    char text[24] = {};
};

// These getters are plain functions, so a step can store them as its source for an id, a count, an
// icon or a text. They need a row that has a record of this type.
int32_t FuzzId(const RowContext& c) { return RowField<&GameFuzzRecord::id>(c); }
int32_t FuzzCount(const RowContext& c) { return RowField<&GameFuzzRecord::count>(c); }
int32_t FuzzIcon(const RowContext& c) { return RowField<&GameFuzzRecord::icon>(c); }
int32_t FuzzValue(const RowContext& c) { return RowField<&GameFuzzRecord::value>(c); }
const char* FuzzText(const RowContext& c) { return RowFieldText<&GameFuzzRecord::text>(c); }
// Testing the lowest bit also works for negative values, where a remainder would be -1 instead of
// 1.
bool FuzzOdd(const RowContext& c) { return (c.As<GameFuzzRecord>().value & 1) != 0; }
// The remainder keeps the sign, so widths run from -319 to 279: a value of 299 gives 279 and -299
// gives -319.
int32_t FuzzWidth(const RowContext& c) { return c.As<GameFuzzRecord>().value % 300 - 20; }

// Global because the loader is a plain function without a context. Each run must fill it before
// LoadWindowResource is called.
std::string g_gameFuzzXml;
bool GameFuzzLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "game.xml") return false;
    out = g_gameFuzzXml;
    return true;
}

// Icon ids the definitions may name: missing (7), no frames (1), a missing shape (2), the
// dialog's pieces and buttons, digit icons, quality frames.
const int kFuzzIcons[] = {0, 1, 2, 7, 10, 10011, 10004, 24420, 24425, 3101, 3105, 16616, 211};

// Makes one step with nearly every setting drawn independently, so combinations occur that no
// sensible layout would contain. Bytes are read in a fixed order, and adding a setting in the
// middle changes what existing inputs mean.
RowStep FuzzStep(FuzzBytes& in) {
    RowStep s;
    s.kind = static_cast<RowStepKind>(in.U8() % 8);
    s.background = in.U8() & 1;
    s.x = static_cast<int16_t>(in.U16());
    s.y = static_cast<int8_t>(in.U8());
    // The factor 4 spreads widths from -512 to 508, well past both sides of the rows that are 200
    // wide.
    s.w = static_cast<int8_t>(in.U8()) * 4;
    s.h = static_cast<int8_t>(in.U8());
    // One byte carries eight switches, one per bit. The value 80, which is 64 + 16, takes the icon
    // from the record and sets dim, and leaves the other six off.
    const uint8_t f = in.U8();
    if (f & 1) s.width = FuzzWidth;
    s.always = f & 2;
    s.everyCell = f & 4;
    s.plusOneHighlighted = f & 8;
    if (f & 16) s.dim = FuzzOdd;
    if (f & 32) s.when = FuzzOdd;
    // Either the row's own record decides the icon, or one fixed icon serves all rows. Both
    // choices name ids from kFuzzIcons.
    s.icon = f & 64 ? RowValue(FuzzIcon) : RowValue(kFuzzIcons[in.U8() % std::size(kFuzzIcons)]);
    s.itemId = FuzzId;
    s.count = FuzzCount;
    s.countMode = static_cast<RowCount>(in.U8() % 3);
    s.countWithoutItem = f & 128;
    s.source = static_cast<RowTextSource>(in.U8() % 3);
    // Formats are picked without regard to the arguments, so a step can ask for text where a
    // number stands, for more values than there are, or for %n, and the format can be null.
    static const char* const formats[] = {"%d", "%s", "%d/%d", "%s(%d)", "%x %s %c %n %p", "", "%%", "%5.2f", nullptr};
    s.format = formats[in.U8() % std::size(formats)];
    s.textId = FuzzValue;
    s.text = FuzzText;
    s.argCount = in.U8() % 6;
    // Fills all the arguments, whatever argCount says, with a mix of record getters and constants.
    for (RowArg& a : s.args) {
        const uint8_t k = in.U8() % 3;
        a = k == 0 ? RowArg(FuzzCount) : k == 1 ? RowArg(FuzzText) : RowArg(static_cast<int32_t>(in.U16()));
    }
    // Fonts run from -2 to 9, so there are negative ones among them.
    s.font = static_cast<int>(in.U8() % 12) - 2;
    s.anchor = static_cast<RowAnchor>(in.U8() % 4);
    s.textY = static_cast<RowTextY>(in.U8() % 2);
    s.colourMode = static_cast<RowColour>(in.U8() % 4);
    if (in.U8() & 1) s.colourRule = FuzzValue;
    s.colour = in.U16();
    s.shadow = static_cast<int16_t>(in.U16());
    s.boxCells = static_cast<int8_t>(in.U8());
    // The remainder keeps the sign, so the number of lines is between -7 and 7, zero included.
    s.boxLines = static_cast<int8_t>(in.U8()) % 8;
    s.boxGap = in.U8() % 4;
    s.global = in.U8() & 1 ? "WND_FUZZ" : nullptr;
    s.path[0] = in.U8() & 1 ? 2 : 99;
    s.childBase = in.U8() % 4;
    s.stride = static_cast<int8_t>(in.U8());
    s.opCount = in.U8() % 6;
    // All the operations are filled, though opCount may tell the layout to use fewer of them.
    for (RowWindowOp& op : s.ops) {
        op.action = static_cast<RowWindowAction>(in.U8() % 5);
        op.value = in.U8() & 1 ? RowValue(FuzzValue) : RowValue(static_cast<int32_t>(in.U16()));
    }
    return s;
}

}  // namespace

// A run makes windows of random kinds and a layout list beside them, then feeds both the same few
// ticks of mouse input and drawing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    FuzzBytes in{data, size};
    int kindCount = 0;
    const GameWndKindInfo* kinds = GameWndKinds(&kindCount);
    // Up to four windows of random kinds (a game kind, a base kind or any number).
    std::string xml = "<root><icon id='1' dir='x'/><icon id='2' dir='x' normal='gone'/>"
                      "<icon id='10' dir='x' normal='a b'/><icon id='10011' dir='x'/><icon id='24420' dir='x'/>"
                      "<color id='1' normal='255,255,255,255' focus='0,0,255,128'/>"
                      "<window id='10001' class='5' style='0x100001' range='0,0,12,12'/>"
                      "<window id='10002' class='5' style='1' range='0,0,12,12'/>";
    // At least one window is always defined, with ids from 100 on; the creation loop below counts
    // on the same numbering.
    const int windows = 1 + in.U8() % 4;
    for (int i = 0; i < windows; ++i) {
        const uint8_t k = in.U8();
        // Most byte values choose a game kind, those from 200 to 239 a base kind, and the rest any
        // number: 230 gives 230 % 15 = 5. The first branch needs kindCount to be above 0.
        const uint32_t kind = k < 200 ? kinds[k % kindCount].kind : k < 240 ? (k % 15) : in.U16();
        // Bit 0 is always on, and bits 1 to 3 always off. The shifted 16 bits fill bits 4 to 19,
        // the next byte adds bits 16 to 23, and the last choice can force bit 7.
        const uint32_t style = 0x1 | (static_cast<uint32_t>(in.U16()) << 4 & 0xFFFF0) |
                               (static_cast<uint32_t>(in.U8()) << 16) | (in.U8() & 1 ? 0x80u : 0u);
        // Sizes run from -8 to 247, so empty and negative windows are covered.
        const int w = static_cast<int>(in.U8()) - 8, h = static_cast<int>(in.U8()) - 8;
        const int icon = kFuzzIcons[in.U8() % std::size(kFuzzIcons)];
        const int puzzle1 = kFuzzIcons[in.U8() % std::size(kFuzzIcons)];
        const int puzzle2 = kFuzzIcons[in.U8() % std::size(kFuzzIcons)];
        const bool colours = in.U8() & 1;
        xml += "<window id='" + std::to_string(100 + i) + "' class='" + std::to_string(kind) + "' style='" +
               std::to_string(style) + "' range='" + std::to_string(in.U8()) + "," + std::to_string(in.U8()) + "," +
               std::to_string(w) + "," + std::to_string(h) + "' icon='" + std::to_string(icon) + "' puzzle1='" +
               std::to_string(puzzle1) + "' puzzle2='" + std::to_string(puzzle2) + "'" +
               (colours ? " fcolor='1' bcolor='1'" : "") + " title='" + (in.U8() & 1 ? "Title" : "") + "'/>";
    }
    xml += "</root>";
    // The loader hands out this global, so it has to be set before the manager asks for game.xml.
    g_gameFuzzXml = xml;
    FuzzUiInput input;
    UiInput* previous = SetUiInput(&input);
    GameFuzzHost host;
    host.shadow = in.U8() & 1;
    const bool services = in.U8() & 1;
    GameFuzzProgression progression;
    SetUiHost(&host);
    {
        // Declared before the manager and therefore destroyed after it, so the service stays
        // registered for as long as a window can exist.
        std::unique_ptr<UiServiceRegistration<UiProgressionServices>> registration;
        if (services) registration = std::make_unique<UiServiceRegistration<UiProgressionServices>>(&progression);
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&GameFuzzLoader);
        m.Init();
        if (m.LoadWindowResource("game.xml", false)) {
            // The results are not kept: a window that could not be made is simply absent when the
            // manager's chain is walked later.
            for (int i = 0; i < windows; ++i) m.CreateWnd(100 + i, 0, 0, nullptr, 0);
        }
        // A layout list of random steps over random records.
        RowLayout layout;
        layout.stateRule = static_cast<RowStateRule>(in.U8() % 4);
        layout.stateOf = in.U8() & 1 ? FuzzValue : nullptr;
        // Matters together with the null records given to about half the rows below.
        layout.needsRecord = in.U8() & 1;
        const int stepCount = in.U8() % 8;
        for (int i = 0; i < stepCount; ++i) layout.steps.push_back(FuzzStep(in));
        // Sized once and never grown, because the rows keep pointers into it and a reallocation
        // would leave them dangling. It is also declared before the list, so it outlives it.
        std::vector<GameFuzzRecord> records(8);
        for (GameFuzzRecord& r : records) {
            r.id = static_cast<int16_t>(in.U16());
            r.count = static_cast<int16_t>(in.U16());
            r.icon = kFuzzIcons[in.U8() % std::size(kFuzzIcons)];
            r.value = static_cast<int32_t>(in.U16() | in.U16() << 16);
            // Asks for one character less than the array, which leaves room for the terminator
            // that snprintf writes.
            const std::string t = in.Text(sizeof r.text - 1);
            std::snprintf(r.text, sizeof r.text, "%s", t.c_str());
        }
        CWndLayoutList rows(layout);
        // This list is not created by the manager, so it has to be given the manager by hand, and
        // it is drawn by hand in the tick loop as well.
        rows.manager = &m;
        if (in.U8() & 1) rows.SetFgColor(1);
        if (in.U8() & 1) rows.SetBgColor(1);
        rows.style = in.U8() & 1 ? static_cast<uint32_t>(kListStyleCheck) : 0u;
        for (int i = 0; i < 8; ++i) {
            rows.AddItem(kListItemText, "", 0);
            // Rows without a record get null, so the steps must also be handled where a getter
            // would have nothing to read.
            rows.SetItemData(i, in.U8() & 1 ? &records[static_cast<size_t>(i)] : nullptr);
            if (ListItem* item = rows.GetItem(i)) {
                item->state = in.U8() % 5;
                item->checked = in.U8() & 1;
            }
        }
        // Game windows of the lists take rows too.
        for (CWndBase* w = m.Bottom()->next; w && w != m.Top(); w = w->next)
            if (auto* list = dynamic_cast<CWndList*>(w); list && list->IsKind(0x100))
                for (int i = 0; i < 3; ++i) list->AddItem(kListItemText, "row", 0);
        // There are at least one and at most four ticks, enough for a press in one frame to meet
        // its release in the next.
        const int ticks = 1 + in.U8() % 4;
        for (int tick = 0; tick < ticks; ++tick) {
            input.x = in.U8() + 0, input.y = in.U8();
            const uint8_t buttons = in.U8();
            input.pressed[0] = buttons & 1;
            // A button that was just pressed also counts as held, so the contradictory pair of
            // pressed but not down never occurs.
            input.down[0] = (buttons & 2) || input.pressed[0];
            input.wheel = static_cast<int8_t>(in.U8()) % 3;
            m.ProcessInput();
            EndScriptTick();
            // The walk starts afresh in every tick and stays between the two end windows of the
            // chain, since handling input may have changed what lies between them.
            for (CWndBase* w = m.Bottom()->next; w && w != m.Top(); w = w->next) {
                if (auto* crown = dynamic_cast<CWndCrown*>(w)) {
                    crown->SetColorByKind(in.U8() % 7);
                    if (in.U8() & 1) crown->SetText(in.Text(40).c_str());
                }
                if (auto* number = dynamic_cast<CWndImgNumber*>(w)) {
                    // Two 16-bit halves make any unsigned 32-bit value, so up to ten digits have
                    // to be laid out.
                    number->value = in.U16() * 65536u + in.U16();
                    number->advance = static_cast<int8_t>(in.U8());
                }
                if (auto* item = dynamic_cast<CWndItemButton*>(w)) item->SetItemIcon(in.U8() % 9);
                // Resizing happens for one byte value in eight, and again with sizes from -8 to
                // 247, so a dialog can shrink below its own pieces between two drawings.
                if (auto* dialog = dynamic_cast<CWndDialog1*>(w); dialog && (in.U8() & 7) == 0)
                    dialog->Resize(static_cast<int>(in.U8()) - 8, static_cast<int>(in.U8()) - 8);
            }
            m.DrawAll();
            // Rows are 20 high and both edges belong to the row: row 3 covers y from 60 to 79. The
            // last argument is true for even rows, so both cases are drawn in every tick.
            for (int i = 0; i < 8; ++i) rows.DrawItem(0, i * 20, 199, i * 20 + 19, i, rows.GetItem(i), (i & 1) == 0);
            ResetDrawList();
        }
        // Done while the host, the input and the registration are still in place, so closing
        // windows can use all three.
        m.DestroyAllWindows();
    }
    // The host is a local object, so the global pointer to it is cleared before the function
    // returns.
    SetUiHost(nullptr);
    SetUiInput(previous);
    GetScriptRefs().Clear();
    return 0;
}
