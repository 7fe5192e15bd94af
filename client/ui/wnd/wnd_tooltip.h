// The tooltip window (kind 10): a multi-line static that never takes the mouse, with an item
// picture beside a block of lines, separator lines, tab-aligned columns and word wrapping. A
// window whose definition names a tooltip definition gets four of them while the mouse rests on
// it (text, second text, effect, second effect); the owner side lives on CWndBase.
#pragma once
#include <cstdint>

#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_multi_static.h"

// The separator glyph string (the same three bytes in every edition).
inline constexpr char kTooltipSeparatorGlyph[] = "\xE2\x94\x80";
// The plane of tooltip windows, the picture's size and the indent of the lines beside it.
inline constexpr int kTooltipPlane = 4022;
inline constexpr int kTooltipPictureSize = 36;
inline constexpr int kTooltipPictureIndent = 39;
// Placement styles of tooltip windows.
enum WndTooltipStyle : uint32_t {
    kTooltipFollowMouse = 0x20000,
    kTooltipAbove = 0x40000,
    kTooltipBelow = 0x80000,
    kTooltipLeft = 0x100000,
    kTooltipRight = 0x200000,
};

class CWndTooltip : public CWndMultiStatic {
public:
    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    WndHandle HitTest(int, int, int, uint32_t) override { return 0; }
    void SetText(const char* text) override;
    void SetTooltipText(const char* text) override { SetText(text); }
    void AddTooltipLine(const char* text) override;
    void AddTooltipLineColor(const char* text, uint32_t colour) override;
    void AddTooltipSeparator() override;
    void SetTooltipIcon(int iconId, int itemId, int mark1, int mark2) override;
    // With the wrap flag and a column count above 0: the text cut into lines of at most "words"
    // columns, words kept whole; else the multi-line static's AddLine.
    void AddLine(const char* text, int grow, const WndLineData& value, uint8_t mark) override;
    int GetLineIndent(int line) override;
    int GetLineOffset(int line) override;

    // Separators cleaned up, the picture's block reserved, tabs aligned, the size fitted.
    void Layout();
    // One tick of the refresh while the mouse rests on the owner (the first tooltip only).
    void DelayTick(int x, int y);
    // Lines the picture spans at the current line height (1 when the line height is 0).
    int PictureLines() const;
    bool HasPicture() const { return iconDefinition != nullptr && iconFirstLine >= 0; }

    // Fields, in the order of the design.
    uint8_t wrapFlag = 0;
    WndHandle ownerHandle = 0;
    int32_t delayCounter = 0;
    int32_t offsetX = 0, offsetY = 0;
    CIconShape icon;
    const IconDefinition* iconDefinition = nullptr;
    int32_t itemId = 0;
    uint8_t mark1 = 0, mark2 = 0;
    int32_t iconFirstLine = -1;
    int32_t iconTextLines = -1;

private:
    void RemoveLine(int index);
};

// While it lives, the tooltip (or the first tooltip window of a non-tooltip window) wraps at the
// given column count; the column count and wrap flag are restored when it ends.
class TooltipWrapScope {
public:
    TooltipWrapScope(CWndBase* wnd, int columns);
    ~TooltipWrapScope();
    TooltipWrapScope(const TooltipWrapScope&) = delete;
    TooltipWrapScope& operator=(const TooltipWrapScope&) = delete;

private:
    CWndManager* manager_ = nullptr;
    WndHandle handle_ = 0;
    int32_t savedWords_ = 0;
    uint8_t savedWrap_ = 0;
};
