// The multi-line edit (kind 11): the edit's text laid out in lines of a fixed number of display
// columns, at most max lines.
#pragma once
#include <cstdint>
#include <vector>

#include "client/ui/wnd/wnd_edit.h"

class CWndMultiEdit : public CWndEdit {
public:
    // Bounds of the line counts that definitions and scripts give.
    static constexpr int32_t kMaxLinesCap = 1024;
    static constexpr int32_t kMaxWordsCap = 1024;

    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    void PostCreate() override;
    void SetText(const char* text) override;
    void GetCaretPos(int* x, int* y) override;
    void ClearText() override;
    // Max lines (1 to 1,024): limit, buffer and line arrays follow.
    void SetMaxLines(int32_t n);
    // Display columns per line (0 to 1,024); the limit follows.
    void SetWordsPerLine(int32_t n);
    void SetLineHeight(int32_t n) { lineHeight = n; }

    void KeyUp() override;
    void KeyDown() override;
    void KeyHome() override;
    void KeyEnd() override;
    void KeyEnter() override;

    // Fields, in the order of the design.
    WndHandle scrollBar = 0;
    int32_t lineHeight = 0;
    int32_t visibleLines = 1;
    int32_t wordsPerLine = 0;
    int32_t maxLines = 1;
    int32_t caretColumn = 0, caretLine = 0;
    int32_t lineCount = 0;
    std::vector<int32_t> lineStarts, lineLengths;

protected:
    void InsertTyped(const char* text) override;
    bool InsertCharacters(const char* text) override;
    bool KeepInserted(size_t at, size_t n) override;
    void OnTextChanged() override { LayoutLines(); }
    void OnCaretMoved() override { UpdateCaretLine(); }
    int32_t CaretFromPoint(int x, int y) override;
    bool PostsEnterEvents() const override { return false; }

    void LayoutLines();
    void UpdateCaretLine();
    // The end of a line before its newline.
    int32_t LineEnd(int32_t line) const;
    // The caret at a byte column of a line, on a character boundary, not past the line's end.
    int32_t OffsetInLine(int32_t line, int32_t column) const;
    void MoveToLine(int32_t line);
    // True when the laid-out lines hold the whole text.
    bool LinesHoldText() const;
};

