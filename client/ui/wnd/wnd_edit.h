// The text entry controls: the single-line edit (kind 3) and the multi-line edit (kind 11). The
// active edit takes this tick's typed text and edit keys through the input seam, keeps a caret
// and a selection, copies and pastes through the clipboard and reports changes as window events.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_static.h"

// Style bits the edits read.
enum WndEditStyle : uint32_t {
    kEditStyleCentreX = 0x10000,
    kEditStyleCentreY = 0x20000,
    kEditStylePassword = 0x100000,
    kEditStyleNumeric = 0x200000,
    kEditStyleNewline = 0x400000,  // multi-line edit: Enter inserts a newline
    kEditStylePaste = 0x800000,
};

// Edit-key codes of the platform's queue.
enum WndEditKey : int32_t {
    kEditKeyLeft = 1,
    kEditKeyRight = 2,
    kEditKeyUp = 3,
    kEditKeyDown = 4,
    kEditKeyHome = 5,
    kEditKeyEnd = 6,
    kEditKeyBackspace = 7,
    kEditKeyDelete = 8,
    kEditKeyEnter = 9,
    kEditKeyTab = 10,
    kEditKeyEscape = 11,
    kEditKeyPaste = 12,
    kEditKeyCopy = 13,
};

class CWndEdit : public CWndStatic {
public:
    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void Process() override;
    void PostCreate() override { CWndBase::PostCreate(); }

    // The text: copied by whole characters into the buffer (never grown by this call).
    void SetText(const char* text) override;
    const char* GetText() const override { return text_.c_str(); }
    // The caret's screen position.
    virtual void GetCaretPos(int* x, int* y);
    virtual void ClearText();
    // Inserts at the caret as typed text does (the Lua "inputtext").
    void InsertText(const char* text);
    // The edit reads the keyboard: it is the focus window, or the always-edit window while the
    // focus is on no edit.
    bool IsActiveEdit() const;

    // Queries for tests and the Lua library.
    bool HasSelection() const { return selAnchor >= 0 && selEnd >= 0 && selAnchor != selEnd; }
    size_t BufferSize() const { return bufferSize_; }
    int TextColumns() const;

    // Fields, in the order of the design (the text, its capacity and its offsets are the static's;
    // the edit keeps its text in its own buffer of the edit's size).
    int32_t limit = 0;
    int32_t caret = 0;
    int32_t blinkCounter = 0;
    int32_t firstVisible = 0;
    uint8_t dragging = 0;
    int64_t maxNumber = 2147483647;
    int64_t minNumber = -1;
    uint8_t caretShown = 1;
    int32_t selAnchor = -1, selEnd = -1;
    ColorSet* selColors = nullptr;

    // The per-key steps, one row each in the key table of wnd_edit.cpp; the multi-line edit
    // overrides those that differ.
    virtual void KeyLeft();
    virtual void KeyRight();
    virtual void KeyUp() {}
    virtual void KeyDown() {}
    virtual void KeyHome();
    virtual void KeyEnd();
    virtual void KeyBackspace();
    virtual void KeyDelete();
    virtual void KeyEnter();
    virtual void KeyEscape();
    virtual void KeyPaste();
    virtual void KeyCopy();

protected:
    // Typed text step of the keys (the multi-line edit inserts by its own rule).
    virtual void InsertTyped(const char* text);
    // The insertion of InsertText: the characters that fit go in at the caret; true when any did.
    virtual bool InsertCharacters(const char* text);
    // A character of an inserted text: its byte length (0: the text ends here), and whether it
    // is to be skipped (a byte or a double-byte pair the character set rejects).
    static int NextInsertChar(const char* p, bool* skip);
    // Called after the text changed (the multi-line edit lays its lines out again).
    virtual void OnTextChanged() {}
    // Called after the caret moved (the single-line edit recomputes its first visible position).
    virtual void OnCaretMoved() { UpdateFirstVisible(); }
    virtual int32_t CaretFromPoint(int x, int y);
    // Whether the edit posts OnEnter after each key (the single-line edit does).
    virtual bool PostsEnterEvents() const { return true; }

    void ProcessKeys();
    void ExtendOrDropSelection();
    void DeleteSelection();
    void UpdateFirstVisible();
    void SnapToText();
    void SetBufferSize(size_t size);
    // The text := whole valid characters of `text` that fit the buffer.
    void CopyIntoBuffer(const char* text);
    void Post(int event, uint32_t p1);

    // Text walking by whole characters of the current character set.
    int32_t Length() const { return static_cast<int32_t>(text_.size()); }
    int CharBytesAt(int32_t offset) const;
    int32_t PrevBoundary(int32_t offset) const;
    int32_t BoundaryAtOrBefore(int32_t offset) const;
    int32_t BoundaryAtOrAfter(int32_t offset) const;
    int AdvanceAt(int32_t offset) const;  // pixels of the shown character at offset
    int WidthBetween(int32_t from, int32_t to) const;
    int TextStartX() const;
    int TextStartY() const;
    std::string DisplayText() const;  // the text, or one '*' a byte in a password edit

    std::string text_;
    size_t bufferSize_ = 0;
};

// The multi-line edit (kind 11): lines of a fixed number of display columns, at most max lines.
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

