// The framed dialogs.
#include "client/ui/game_controls/dialog.h"

#include <algorithm>
#include <string>

#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/client_utils.h"
#include "engine/util/saturate.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_frame.h"

namespace {


// The text of a framed dialog at (x, y) in the state colour with its shadow, in the window's font.
void DrawDialogText(CWndStatic& w, const std::string& shown, int colour, int64_t x, int64_t y) {
    UiPainter& painter = Painter();
    // GetFont is paired with the PopFont below, so the window's font does not stay selected for
    // whatever is drawn next.
    painter.GetFont();
    painter.SetFont(w.font);
    painter.DrawRichText(shown.c_str(), ClampToInt32(x), ClampToInt32(y), w.plane, colour, WndTextShadow(colour));
    painter.PopFont();
}

// The flag separates a missing colour set from a real colour of 0, which is black; callers draw no
// text when it is false.
int StateColour(const CWndBase& w, bool* has) {
    *has = w.fgColors != nullptr;
    return *has ? WndColor565(w.fgColors->entry[std::clamp(w.state, 0, 3)]) : 0;
}

}  // namespace

// ---- CWndDialog ----

bool CWndDialog::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndStatic::Create(def, parent, extraStyle)) return false;
    // The line height depends on the selected font, so the window's font has to be in place while
    // the content offset is derived. A 12-pixel line puts the content at y = 20, below the title
    // band.
    PushWndFont();
    contentOffsetX = 3;
    contentOffsetY = WndFontLineHeight() + 8;
    Painter().PopFont();
    titlePattern = std::make_unique<CIconShape>();
    titlePattern->Init(manager ? manager->GetIconDefinition(kTitlePatternIcon) : nullptr);
    return true;
}

void CWndDialog::Draw() {
    // Twice, as designed: a half-transparent background shows doubled.
    CWndBase::Draw();
    CWndBase::Draw();
    UiPainter& painter = Painter();
    // Selected only for measuring the title band; it is popped before the text, which selects the
    // font itself.
    PushWndFont();
    const int lineHeight = WndFontLineHeight();
    if (titlePattern) {
        const int stepX = titlePattern->GetWidth(), stepY = titlePattern->GetHeight();
        painter.PushClipRect();
        // The clip cuts off tiles that run past the title band. With left 0, right 200 and a
        // 12-pixel line, the band starts at 3 and is 195 wide and 16 high.
        painter.SetClipRect(std::max(0, ClampToInt32(int64_t{left} + 3)), std::max(0, ClampToInt32(int64_t{top} + 3)),
                            std::max(0, ClampToInt32(int64_t{right} - left - 5)), std::max(0, lineHeight + 4));
        // An empty pattern would never advance: nothing is tiled then.
        if (stepX >= 1 && stepY >= 1) {
            // With top 0, a 12-pixel line and a pattern 8 high, the limit is 18, so rows start at
            // 3 and 11 and together cover the 16-pixel band.
            const int64_t endY = int64_t{top} + lineHeight + 6;
            for (int64_t y = int64_t{top} + 3; y < endY; y += stepY)
                for (int64_t x = int64_t{left} + 3; x < int64_t{right} - 3; x += stepX)
                    titlePattern->Draw(ClampToInt32(x), ClampToInt32(y), plane, 0, 0);
        }
        painter.PopClipRect();
    }
    painter.PopFont();
    bool hasColour = false;
    const int colour = StateColour(*this, &hasColour);
    const std::string shown = ShownText();
    if (hasColour && !shown.empty())
        DrawDialogText(*this, shown, colour, int64_t{left} + workX + 5, int64_t{top} + workY + 5);
}

// ---- CWndDialog1 ----

bool CWndDialog1::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    if (!CWndStatic::Create(def, parent, extraStyle)) return false;
    style |= kWndStyleTileFill | kWndStyleFrame;
    // The eight frame pieces use consecutive icon ids starting at kFirstFrameIcon; the ninth slot
    // is emptied.
    for (int i = 0; i < 8; ++i) SetIconSlot(framePieces[i], kFirstFrameIcon + i);
    framePieces[8].reset();
    contentOffsetX = 4;
    contentOffsetY = 20;
    // These shapes are optional when drawing: Draw and DrawShadow test each for null and leave out
    // the missing ones.
    buttonCap = LoadLocalShape("wnd01\\w001_09");
    shadowTopRight = LoadLocalShape("wnd01\\w005_03");
    shadowRight = LoadLocalShape("wnd01\\w005_05");
    shadowBottomLeft = LoadLocalShape("wnd01\\w005_06");
    shadowBottom = LoadLocalShape("wnd01\\w005_07");
    shadowBottomRight = LoadLocalShape("wnd01\\w005_08");
    // The fill leaves 4 pixels at the left, right and bottom and 20 at the top: a 200 x 100 dialog
    // gets a 192 x 76 fill at (4, 20).
    fillX = 4;
    fillY = 20;
    fillWidth = ClampToInt32(int64_t{Width()} - 8);
    fillHeight = ClampToInt32(int64_t{Height()} - 24);
    return true;
}

void CWndDialog1::PostCreate() {
    CWndStatic::PostCreate();
    if (!manager) return;
    // The corner buttons never take the navigation focus.
    const WndHandle savedNavigation = manager->lastNavigableHandle;
    // The dialog registers itself as the notify target, which is how button commands reach
    // OnNotify. A button that cannot be made is traced and yields handle 0, and the others are
    // still created.
    const auto create = [&](int defId) -> WndHandle {
        CWndBase* button = manager->CreateWnd(defId, handle, 0, static_cast<IWndNotify*>(this), 0);
        if (!button) {
            TraceRecord("CWndDialog1::Initialize", reinterpret_cast<const void*>(static_cast<uintptr_t>(handle)),
                        defId);
            return 0;
        }
        // Only buttons that were really made are counted, because Draw works out the position of
        // the cap from this number.
        ++buttonCount;
        return button->handle;
    };
    if (!(style & kDialog1NoClose)) closeHandle = create(kCloseButton);
    if (!(style & kDialog1NoLock)) {
        lockHandle = create(kLockButton);
        if (CWndBase* lock = manager->GetWnd(lockHandle))
            if (auto* button = dynamic_cast<CWndButton*>(lock)) SetIconSlot(button->checkIcon, kLockCheckedIcon);
    }
    if (style & kDialog1Minimize) minimizeHandle = create(kMinimizeButton);
    // Restored after the last button is created, since each creation could otherwise leave a
    // corner button as the navigation target.
    manager->lastNavigableHandle = savedNavigation;
    PlaceButtons();
}

// Buttons are laid out from the right edge in 15-pixel steps. With right = 400, close is at 380,
// lock at 365 and minimize at 350; without a close button, lock moves to 380 and minimize to 365.
void CWndDialog1::PlaceButtons() {
    if (!manager) return;
    int64_t x = int64_t{right} - 20;
    const auto place = [&](WndHandle h) {
        if (CWndBase* b = manager->GetWnd(h)) b->MoveTo(ClampToInt32(x), ClampToInt32(int64_t{top} + 3));
    };
    // Space is given by style flag, not by handle, so a button that failed to be created still
    // leaves its gap.
    if (!(style & kDialog1NoClose)) {
        place(closeHandle);
        x = int64_t{right} - 35;
    }
    if (!(style & kDialog1NoLock)) {
        place(lockHandle);
        x -= 15;
    }
    if (style & kDialog1Minimize) place(minimizeHandle);
}

void CWndDialog1::Resize(int width, int height) {
    CWndStatic::Resize(width, height);
    // Must follow the base resize, because the positions are measured from the new right edge.
    PlaceButtons();
}

// The shadow lies just outside the dialog, one pixel past its right and bottom edges: three fixed
// corners, and two edges tiled between them.
void CWndDialog1::DrawShadow() {
    UiPainter& painter = Painter();
    const auto tinted = [&](ShapeHandle* shape, int64_t x, int64_t y) {
        if (shape) painter.DrawShapeOp(UiShapeOp::Tinted, ClampToInt32(x), ClampToInt32(y), shape, plane, 0x10000, 0x10000, 0);
    };
    tinted(shadowTopRight, int64_t{right} + 1, top);
    tinted(shadowBottomLeft, left, int64_t{bottom} + 1);
    tinted(shadowBottomRight, int64_t{right} + 1, int64_t{bottom} + 1);
    // With top 0 and bottom 199 the edge is 175 high and runs from 19 to 194, so tiles start at 19
    // and 119 and the clip cuts the second. A dialog too low for an edge gets only the corners.
    const int64_t edgeHeight = int64_t{bottom} - top - 24;
    if (shadowRight && edgeHeight > 0) {
        painter.PushClipRect();
        painter.SetClipRect(ClampToInt32(int64_t{right} + 1), ClampToInt32(int64_t{top} + 19), 11, ClampToInt32(edgeHeight));
        // The step is fixed at 100 rather than read from the shape, so a replacement shape shorter
        // than that would leave gaps.
        for (int64_t y = int64_t{top} + 19; y < int64_t{top} + 19 + edgeHeight; y += 100)
            tinted(shadowRight, int64_t{right} + 1, y);
        painter.PopClipRect();
    }
    // With left 0 and right 299 the edge is 272 wide from x = 20, giving tiles at 20, 120 and 220.
    const int64_t edgeWidth = int64_t{right} - left - 27;
    if (shadowBottom && edgeWidth > 0) {
        painter.PushClipRect();
        painter.SetClipRect(ClampToInt32(int64_t{left} + 20), ClampToInt32(int64_t{bottom} + 1), ClampToInt32(edgeWidth), 13);
        for (int64_t x = int64_t{left} + 20; x < int64_t{left} + 20 + edgeWidth; x += 100)
            tinted(shadowBottom, x, int64_t{bottom} + 1);
        painter.PopClipRect();
    }
}

void CWndDialog1::Draw() {
    // Drawn before the frame, so the dialog covers the shadow where they meet.
    if (UiShadowSwitch()) DrawShadow();
    CWndBase::Draw();
    // The cap starts 6 pixels left of the leftmost button: with right = 400 and three buttons it
    // is at 344, against 350 for minimize. The 15 here must match the step in PlaceButtons.
    if (buttonCount > 0 && buttonCap)
        Painter().DrawShape(ClampToInt32(int64_t{right} - int64_t{buttonCount} * 15 - 11), ClampToInt32(int64_t{top} + 3), buttonCap,
                            plane);
    bool hasColour = false;
    const int colour = StateColour(*this, &hasColour);
    const std::string shown = ShownText();
    if (hasColour && !shown.empty())
        DrawDialogText(*this, shown, colour, int64_t{left} + workX + 20, int64_t{top} + workY + 5);
}

// The result is 1 for handled and ignored events alike, so the caller cannot tell them apart.
int CWndDialog1::OnNotify(CWndBase* wnd, int event, int defId, uint32_t, uint32_t) {
    if (event != kWndEvCommand || !manager) return 1;
    switch (defId) {
        case kLockButton: {
            // A null sender is treated as unchecked. The same value goes into the posted event and
            // picks the style change.
            const bool checked = wnd && wnd->GetCheckFlag();
            manager->PostEvent(handle, kWndEvLock, checked ? 1 : 0, 0);
            if (checked)
                ModifyStyle(0, kWndStyleMovable);
            else
                ModifyStyle(kWndStyleMovable, 0);
            break;
        }
        // Close and minimize are only posted as events of this dialog; nothing is closed or hidden
        // here, so whoever receives the event has to do it. Help, by contrast, takes effect on the
        // manager at once.
        case kCloseButton: manager->PostEvent(handle, kWndEvClose, 0, 0); break;
        case kHelpButton: manager->SetHelpMode(true); break;
        case kMinimizeButton: manager->PostEvent(handle, kWndEvMinimize, 0, 0); break;
        default: break;
    }
    return 1;
}
