// The interpreter of row layouts.
#include "client/ui/game_controls/row_layout.h"

#include <algorithm>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/format_checked.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

namespace {


// Count texts of item boxes: "%d" in font 3 at (x + 25, y + 25).
constexpr int kCountFont = 3;
// The shadow equals what the default rule (colour >> 1) & 0x7BEF gives for this colour: 0xC618 >>
// 1 is 0x630C, and the mask leaves it unchanged.
constexpr int kCountColour = 0xC618, kCountShadow = 0x630C;

// Reports through has whether the list carries a colour set, because a returned 0 can also be a
// real colour. The clamp keeps the index within the four entries for a state outside 0..3.
int StateColour(const CWndList& list, int state, bool* has) {
    *has = list.fgColors != nullptr;
    return *has ? WndColor565(list.fgColors->entry[std::clamp(state, 0, 3)]) : 0;
}

int TextColour(const RowStep& s, const RowContext& ctx) {
    bool has = false;
    switch (s.colourMode) {
        case RowColour::Fixed: return s.colour;
        case RowColour::State: {
            const int c = StateColour(*ctx.list, ctx.state, &has);
            return has ? c : s.colour;
        }
        case RowColour::StateWhenHighlighted: {
            if (!ctx.Highlighted()) return s.colour;
            const int c = StateColour(*ctx.list, ctx.state, &has);
            // Unlike State, a highlighted row in a list without a colour set gets 0 here, not the
            // step's fixed colour.
            return has ? c : 0;
        }
        case RowColour::Rule: return s.colourRule && ctx.record ? s.colourRule(ctx) : s.colour;
    }
    return s.colour;
}

// Calls come in pairs with the same font value: a negative font skips both the push and the pop,
// so the painter's saved fonts stay balanced. Code between the two calls must not return early.
void FontScope(int font, bool push) {
    if (font < 0) return;
    if (push) {
        Painter().GetFont();
        Painter().SetFont(font);
    } else {
        Painter().PopFont();
    }
}

void DrawFill(const RowStep& s, const RowContext& ctx) {
    if (!s.always && !ctx.Highlighted()) return;
    // A width rule wins even when it returns 0; next comes a positive w, then the whole cell. Cell
    // edges are inclusive, so l = 10 and r = 109 give 100. The x offset is not taken off the cell
    // width.
    const int w = s.width && ctx.record ? s.width(ctx) : (s.w > 0 ? s.w : ctx.CellWidth());
    const int h = s.h > 0 ? s.h : ctx.CellHeight();
    // The sum is made in 64 bits and then clamped, since adding two large 32-bit coordinates
    // directly could overflow, which is undefined for signed integers.
    ctx.list->FillBackground(ClampToInt32(int64_t{ctx.l} + s.x), ClampToInt32(int64_t{ctx.t} + s.y), w, h, ctx.state);
}

void DrawCheckIcon(const RowStep& s, const RowContext& ctx) {
    CWndList& list = *ctx.list;
    if (!list.IsCheckList() || !list.checkIcon) return;
    if (!s.everyCell && !ctx.firstCell) return;
    if (!s.always && !ctx.Highlighted()) return;
    list.checkIcon->Draw(ClampToInt32(int64_t{ctx.l} + s.x), ClampToInt32(int64_t{ctx.t} + s.y), list.plane, list.checkIcon->GetWidth(),
                         list.checkIcon->GetHeight());
}

void DrawIcon(const RowStep& s, const RowContext& ctx) {
    int id = s.icon.Get(ctx);
    // Id 0 is left alone, so a row without a picture does not turn into icon 1. A checked row
    // takes the id + 1 picture even when its display state is not highlighted.
    if (id != 0 && s.plusOneHighlighted && (ctx.Highlighted() || (ctx.item && ctx.item->checked))) ++id;
    const uint32_t attrib = s.dim && ctx.record && s.dim(ctx) ? static_cast<uint32_t>(kIconAttribLevel) : 0u;
    DrawTableIcon(ctx.list->manager, id, ClampToInt32(int64_t{ctx.l} + s.x), ClampToInt32(int64_t{ctx.t} + s.y), ctx.list->plane, attrib);
}

void DrawItemBox(const RowStep& s, const RowContext& ctx) {
    const int32_t id = s.itemId.Get(ctx);
    if (id <= 0) return;
    const int x = ClampToInt32(int64_t{ctx.l} + s.x), y = ClampToInt32(int64_t{ctx.t} + s.y);
    const ItemDefine* item = datas::GetItemData(id);
    if (item) {
        const uint32_t attrib = s.dim && ctx.record && s.dim(ctx) ? static_cast<uint32_t>(kIconAttribLevel) : 0u;
        DrawItemQualityFrame(ctx.list->manager, item->quality_color, x, y, ctx.list->plane);
        DrawTableIcon(ctx.list->manager, static_cast<int>(item->icon), x, y, ctx.list->plane, attrib);
    } else if (!s.countWithoutItem) {
        // An id missing from the item table ends the step here unless countWithoutItem is set;
        // then the count alone is drawn, with no frame or icon.
        return;
    }
    const int32_t count = s.count.Get(ctx);
    // With AboveOne a count of 1 draws nothing and 2 draws "2"; with Always even 0 is drawn.
    if (s.countMode == RowCount::None || (s.countMode == RowCount::AboveOne && count <= 1)) return;
    // The longest int32 text, "-2147483648", takes 12 bytes with its terminator, so 16 are enough.
    char text[16];
    FormatChecked(text, sizeof text, "%d", count);
    FontScope(kCountFont, true);
    Painter().DrawText(text, ClampToInt32(int64_t{x} + 25), ClampToInt32(int64_t{y} + 25), ctx.list->plane, kCountColour, kCountShadow);
    FontScope(kCountFont, false);
}

void DrawTextStep(const RowStep& s, const RowContext& ctx) {
    char buffer[512];
    const char* text = buffer;
    // The pointer goes straight to the painter, so the 512-byte buffer does not limit the length
    // of a row's own text.
    if (s.source == RowTextSource::Text) {
        // A text of the row is drawn as it is (never as a format), without a copy.
        text = s.text && ctx.record ? s.text(ctx) : nullptr;
        if (!text || !text[0]) return;
    } else if (!RowStepText(s, ctx, buffer, sizeof buffer)) {
        return;
    }
    // The font is selected before anything is measured, because the text width below and the glyph
    // height in RowCentredY depend on the current font. Measuring first would misplace texts that
    // name their own font.
    FontScope(s.font, true);
    int64_t x = int64_t{ctx.l} + s.x;
    if (s.anchor != RowAnchor::Left) {
        const int64_t width = GetTextWidth(text, false);
        switch (s.anchor) {
            case RowAnchor::Left: break;
            case RowAnchor::CentreAt: x -= width / 2; break;
            // With x = 10, w = 100 and a text 40 wide, the text starts at 10 + 30 = 40 from the
            // cell's left. A text wider than w starts left of x: width 120 gives 0.
            case RowAnchor::CentreIn: x += (int64_t{s.w} - width) / 2; break;
            case RowAnchor::Right: x -= width; break;
        }
    }
    const int64_t y = int64_t{ctx.t} + s.y + (s.textY == RowTextY::Centred ? RowCentredY(ctx) : 0);
    const int colour = TextColour(s, ctx);
    // A shadow of 0 is a valid colour; only negative values ask for the one derived from the text
    // colour.
    const int shadow = s.shadow >= 0 ? s.shadow : WndTextShadow(colour);
    if (s.kind == RowStepKind::TextBox)
        Painter().DrawTextBox(text, ClampToInt32(x), ClampToInt32(y), ctx.list->plane, colour, shadow, s.boxCells, s.boxLines, s.boxGap);
    else
        Painter().DrawText(text, ClampToInt32(x), ClampToInt32(y), ctx.list->plane, colour, shadow);
    FontScope(s.font, false);
}

// The window a row window step names, or null when the global, a parent or the child is missing.
CWndBase* RowWindowOf(const RowStep& s, const RowContext& ctx) {
    CWndManager* m = ctx.list->manager;
    if (!m || !s.global) return nullptr;
    const WndHandle top = GetLua().GetGlobalNumber(s.global);
    CWndBase* w = top ? m->GetWnd(top) : nullptr;
    for (int32_t id : s.path) {
        // The first 0 ends the path, so unused entries need no separate length. A child that is
        // not found leaves w null, and the whole lookup then yields null.
        if (!w || id == 0) break;
        w = m->FindChild(w->handle, id);
    }
    if (!w || s.childBase == 0) return w;
    // The id follows the visible row, so the same few windows serve whichever rows are scrolled
    // into view. With childBase 500 and stride 2, visible row 3 uses child 506.
    return m->FindChild(w->handle, ClampToInt32(int64_t{s.childBase} + int64_t{s.stride} * ctx.visibleRow));
}

void RunRowWindow(const RowStep& s, const RowContext& ctx) {
    CWndBase* w = RowWindowOf(s, ctx);
    if (!w) return;
    // The handle, not the pointer, is kept across the operations, so each one can look the window
    // up again.
    const WndHandle handle = w->handle;
    CWndManager* m = ctx.list->manager;
    for (int i = 0; i < s.opCount && i < 4; ++i) {
        w = m->GetWnd(handle);  // a label's notify may have destroyed it
        if (!w) return;
        const RowWindowOp& op = s.ops[i];
        switch (op.action) {
            case RowWindowAction::Show:
                // Show, Hide and Enable act only on a real change, since this code runs whenever
                // the cell is drawn.
                if (!w->visible) w->Show(true);
                break;
            case RowWindowAction::Hide:
                if (w->visible) w->Show(false);
                break;
            case RowWindowAction::Enable: {
                const bool on = op.value.Get(ctx) != 0;
                if ((w->enabled != 0) != on) w->Enable(on);
                break;
            }
            case RowWindowAction::Label:
                // The label is skipped for a window that is not a CWndStatic; the remaining
                // operations still run.
                if (auto* text = dynamic_cast<CWndStatic*>(w)) text->SetText(GetMsgString(op.value.Get(ctx)));
                break;
            // A negative value wraps to unsigned, so -1 is stored as 0xFFFFFFFF.
            case RowWindowAction::AppValue: w->appdata = static_cast<uint32_t>(op.value.Get(ctx)); break;
        }
    }
}

}  // namespace

// A cell 40 high with glyphs 16 high gives (40 - 1 - 16) / 2 = 11, the half being dropped. Glyphs
// taller than the cell give a negative offset. The result depends on the font selected at the time
// of the call.
int RowCentredY(const RowContext& ctx) { return static_cast<int>((int64_t{ctx.CellHeight()} - 1 - GetWideFontHeight()) / 2); }

// The size must be at least 1, as the terminator is written before any check; on every false
// return out therefore holds an empty string.
bool RowStepText(const RowStep& s, const RowContext& ctx, char* out, size_t size) {
    out[0] = 0;
    if (s.source == RowTextSource::Text) {
        const char* text = s.text && ctx.record ? s.text(ctx) : nullptr;
        if (!text || !text[0]) return false;
        FormatChecked(out, size, "%s", text);  // drawn as it is, never as a format
        return out[0] != 0;
    }
    const char* format = s.source == RowTextSource::Format ? s.format : GetMsgString(s.textId.Get(ctx));
    if (!format || !format[0]) return false;
    FormatArg args[4];
    // The clamp keeps a wrong argCount from running past the four-element arrays.
    const int n = std::clamp(s.argCount, 0, 4);
    for (int i = 0; i < n; ++i) {
        const RowArg& a = s.args[i];
        if (a.text) {
            const char* t = ctx.record ? a.text(ctx) : nullptr;
            // A missing text becomes an empty string, so the argument keeps its place and type and
            // the later ones still match their format specifiers.
            args[i] = FormatArg(t ? t : "");
        } else {
            args[i] = FormatArg(a.number && ctx.record ? a.number(ctx) : a.constant);
        }
    }
    FormatCheckedArgs(out, size, format, std::span<const FormatArg>(args, static_cast<size_t>(n)));
    return out[0] != 0;
}

void RunRowStep(const RowStep& s, const RowContext& ctx) {
    // A step with a condition never runs on a row without a record, because the test would read
    // the record.
    if (s.when && (!ctx.record || !s.when(ctx))) return;
    switch (s.kind) {
        case RowStepKind::Fill: DrawFill(s, ctx); break;
        case RowStepKind::CheckIcon: DrawCheckIcon(s, ctx); break;
        case RowStepKind::Icon: DrawIcon(s, ctx); break;
        case RowStepKind::CellIcon:
            if (ctx.item)
                ctx.item->icon.Draw(ClampToInt32(int64_t{ctx.l} + s.x), ClampToInt32(int64_t{ctx.t} + s.y), ctx.list->plane, 0, 0);
            break;
        case RowStepKind::ItemBox: DrawItemBox(s, ctx); break;
        case RowStepKind::Text:
        case RowStepKind::TextBox: DrawTextStep(s, ctx); break;
        case RowStepKind::RowWindow: RunRowWindow(s, ctx); break;
    }
}

int RowDisplayState(const RowLayout& layout, const RowContext& ctx) {
    const ListItem* item = ctx.item;
    const auto hoverAsDown = [&] {
        const int s = item ? item->state : 0;
        // A checked row under the pointer keeps its down look: focus becomes down, and other
        // states pass unchanged.
        return s == kWndStateFocus && item->checked ? static_cast<int>(kWndStateDown) : s;
    };
    switch (layout.stateRule) {
        case RowStateRule::Item: return hoverAsDown();
        case RowStateRule::ItemInCheckLists:
            return ctx.list && ctx.list->IsCheckList() ? hoverAsDown() : (item ? item->state : 0);
        case RowStateRule::Record:
            // Without a record or a rule function this gives 0 and ignores the item's own state,
            // whereas Rule below falls back to that state.
            return ctx.record && layout.stateOf ? layout.stateOf(ctx) : 0;
        case RowStateRule::Rule: return ctx.record && layout.stateOf ? layout.stateOf(ctx) : hoverAsDown();
    }
    return 0;
}

void DrawLayoutRow(CWndList& list, const RowLayout& layout, int l, int t, int r, int b, int row, ListItem* item,
                   bool firstCell) {
    if (!item) return;
    RowContext ctx;
    ctx.list = &list;
    ctx.item = item;
    ctx.record = item->data;
    ctx.row = row;
    // Row windows are chosen by this number: row 7 with first visible row 5 is visible row 2.
    ctx.visibleRow = row - list.GetFirstVisible();
    ctx.l = l, ctx.t = t, ctx.r = r, ctx.b = b;
    ctx.firstCell = firstCell;
    // The state is computed after the other fields are filled, because a layout's state function
    // receives this context and may read them. The clamp keeps a record's value within 0..3 for
    // the steps that use it.
    ctx.state = std::clamp(RowDisplayState(layout, ctx), 0, 3);
    // The flag is read once, so the background steps run in one pass at most, even if a step
    // changes the list while the row is drawn.
    const bool last = list.backgroundLast != 0;
    if (!last)
        for (const RowStep& s : layout.steps)
            if (s.background) RunRowStep(s, ctx);
    if (layout.needsRecord && !ctx.record) return;
    for (const RowStep& s : layout.steps)
        if (!s.background) RunRowStep(s, ctx);
    if (last)
        for (const RowStep& s : layout.steps)
            if (s.background) RunRowStep(s, ctx);
}

CWndLayoutList::~CWndLayoutList() {
    // The base's destructor would no longer reach this class's release (a list destroyed by
    // the manager has already given its item data back).
    ReleaseExtra(0);
}

void CWndLayoutList::FreeItemData(void* data) {
    // Records are freed only when the layout both declares them owned and names a release
    // function; otherwise they stay with whoever supplied them. The destructor relies on this too,
    // so the layout must still exist then.
    if (data && layout_.dataPolicy == RowDataPolicy::Owned && layout_.release) layout_.release(data);
}

void CWndLayoutList::DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) {
    DrawLayoutRow(*this, layout_, l, t, r, b, row, item, firstCell);
}
