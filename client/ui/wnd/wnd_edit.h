// The text entry controls: the single-line edit (kind 3), and the base of the multi-line edit
// (kind 11, wnd_multi_edit.h). The active edit takes this tick's typed text and edit keys through the input seam, keeps a caret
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
    // Whether a character just inserted at `at` stays (the multi-line edit takes it out again
    // when the lines no longer hold the text); the single-line edit takes the focus.
    virtual bool KeepInserted(size_t at, size_t n);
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

    // Colours of the selection and the caret.
    static constexpr uint32_t kSelectionColour = 0x041F;
    static constexpr uint32_t kCaretColour = 0xF904;
    // The window's font selected for measuring, restored afterwards.
    class FontScope {
    public:
        explicit FontScope(int slot);
        ~FontScope();
        FontScope(const FontScope&) = delete;
        FontScope& operator=(const FontScope&) = delete;

    private:
        bool pushed_;
    };

    std::string text_;
    size_t bufferSize_ = 0;
};
