// The multi-line static (kind 4): a bounded history of lines wrapped by whole characters into a
// set number of display columns, the oldest paragraph dropped when the history is full, and a
// child scroll bar that follows the newest line. The base of the tooltip window and of the chat
// and message windows. The typewriter (kind 13) reveals its lines two columns a step.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "client/ui/wnd/wnd_static.h"

class CWndScroll;

// The data a line keeps for its window (a subclass makes and frees it): nothing, a number or an
// owned text; never an address in an integer.
struct WndLineData {
    enum class Kind : uint8_t { None, Number, Text };
    Kind kind = Kind::None;
    uint32_t number = 0;
    std::string text;

    static WndLineData Number(uint32_t n) {
        WndLineData d;
        d.kind = Kind::Number;
        d.number = n;
        return d;
    }
    static WndLineData Text(std::string t) {
        WndLineData d;
        d.kind = Kind::Text;
        d.text = std::move(t);
        return d;
    }
    bool operator==(const WndLineData&) const = default;
};

struct MultiStaticLine {
    std::string text;
    uint8_t paragraphStart = 0;  // the first line of one AddLine call
    WndLineData data;
    uint8_t mark = 0;  // the caller's value, kept for subclasses
    uint8_t separator = 0;  // a tooltip's separator line
};

// The lines of a multi-line static, oldest first: a ring of line records. A dropped line's record
// (and its text's storage) is used again by a later line, so a full history adds and drops lines
// without allocating; the ring doubles when more lines are kept than it holds.
class MultiStaticLines {
    template <bool Const>
    class Iter {
        using Owner = std::conditional_t<Const, const MultiStaticLines, MultiStaticLines>;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = MultiStaticLine;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const MultiStaticLine*, MultiStaticLine*>;
        using reference = std::conditional_t<Const, const MultiStaticLine&, MultiStaticLine&>;

        Iter() = default;
        Iter(Owner* owner, size_t index) : owner_(owner), index_(index) {}
        operator Iter<true>() const { return {owner_, index_}; }

        reference operator*() const { return (*owner_)[index_]; }
        pointer operator->() const { return &(*owner_)[index_]; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iter& operator++() { ++index_; return *this; }
        Iter operator++(int) { Iter old = *this; ++index_; return old; }
        Iter& operator--() { --index_; return *this; }
        Iter operator--(int) { Iter old = *this; --index_; return old; }
        Iter& operator+=(difference_type n) { index_ += static_cast<size_t>(n); return *this; }
        Iter& operator-=(difference_type n) { index_ -= static_cast<size_t>(n); return *this; }
        friend Iter operator+(Iter it, difference_type n) { return it += n; }
        friend Iter operator+(difference_type n, Iter it) { return it += n; }
        friend Iter operator-(Iter it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.index_ <=> b.index_; }
        size_t Index() const { return index_; }

    private:
        Owner* owner_ = nullptr;
        size_t index_ = 0;
    };

public:
    using value_type = MultiStaticLine;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    MultiStaticLine& operator[](size_t i) { return slots_[(head_ + i) & mask_]; }
    const MultiStaticLine& operator[](size_t i) const { return slots_[(head_ + i) & mask_]; }
    MultiStaticLine& front() { return (*this)[0]; }
    const MultiStaticLine& front() const { return (*this)[0]; }
    MultiStaticLine& back() { return (*this)[size_ - 1]; }
    const MultiStaticLine& back() const { return (*this)[size_ - 1]; }
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // A new empty line at the end (in a record used again: its text is empty, keeping its storage).
    MultiStaticLine& emplace_back() {
        MultiStaticLine& line = NextRecord();
        line.text.clear();
        return line;
    }
    // A new line at the end holding the length bytes at text, which may lie in a line's own text
    // (a dropped one's too).
    MultiStaticLine& EmplaceBack(const char* text, size_t length) {
        if (size_ == capacity_) return EmplaceBackGrown(text, length);
        // The text may be the record's own (assign allows that).
        MultiStaticLine& line = NextRecord();
        line.text.assign(text, length);
        return line;
    }
    void push_back(MultiStaticLine line) { emplace_back() = std::move(line); }
    // Drops the oldest line (its record waits for a later line).
    void pop_front() {
        head_ = (head_ + 1) & mask_;
        --size_;
    }
    void clear() {
        head_ = 0;
        size_ = 0;
    }
    // Asks the processor for the records that the next line added and the next line dropped
    // touch, so that they are at hand when the next line comes.
    void PrefetchNext() const {
        if (slots_.empty()) return;
        const MultiStaticLine* next = &slots_[(head_ + size_) & mask_];
        __builtin_prefetch(next, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(next) + sizeof(MultiStaticLine) - 1, 1);
        __builtin_prefetch(&slots_[head_]);
    }
    // The line at pos taken out, the later ones moved up; the position of the next line.
    iterator erase(const_iterator pos);
    // The line put before pos, the later ones moved down; its position.
    iterator insert(const_iterator pos, MultiStaticLine line);

private:
    // The record for a new line, all but its text reset.
    MultiStaticLine& NextRecord() {
        if (size_ == capacity_) Grow();
        MultiStaticLine& line = slots_[(head_ + size_) & mask_];
        ++size_;
        line.paragraphStart = 0;
        line.data.kind = WndLineData::Kind::None;
        line.data.number = 0;
        line.data.text.clear();
        line.mark = 0;
        line.separator = 0;
        return line;
    }
    // The records doubled, the lines moved to the start in order.
    void Grow();
    MultiStaticLine& EmplaceBackGrown(const char* text, size_t length);

    std::vector<MultiStaticLine> slots_;  // a power of two of records
    size_t capacity_ = 0;  // slots_.size()
    size_t mask_ = 0;
    size_t head_ = 0;
    size_t size_ = 0;
};

class CWndMultiStatic : public CWndStatic {
public:
    static constexpr int kLineBufferSize = 2048;
    static constexpr int32_t kAllLinesCentred = 0x7FFFFFFF;

    CWndMultiStatic() = default;
    ~CWndMultiStatic() override;

    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void PostCreate() override;
    void OnDestroy() override;
    void SetText(const char* text) override;

    // The added slots, in order.
    virtual void AddLine(const char* text, int grow, const WndLineData& value, uint8_t mark);
    virtual void CopyFrom(WndHandle sourceHandle);
    virtual void AddLineInside(const char* text, int grow, int paragraphStart, const WndLineData& value,
                               uint8_t mark);
    void AddLineInside(const char* text, int grow, int paragraphStart, const WndLineData& value) {
        AddLineInside(text, grow, paragraphStart, value, 0);
    }
    virtual WndLineData MakeLineData(const WndLineData&) { return {}; }
    virtual void FreeLineData(WndLineData&) {}
    virtual int GetLineIndent(int) { return 0; }
    virtual int GetLineOffset(int) { return 0; }

    void AddText(const char* text, int grow, const WndLineData& value = {}) { AddLine(text, grow, value, 0); }
    void AddTextWidth(const char* text, int words, int grow);
    // Visible lines (at least 1), the capacity raised to them, the scroll bar found again and given
    // the page.
    void SetLines(int n);
    void SetScrollPos(int pos);
    int GetMaxLines() const { return lineCapacity; }
    // The line capacity (at least 1).
    void SetMaxLines(int n) { lineCapacity = n < 1 ? 1 : n; }
    // In the work range.
    bool IsPointInside(int x, int y) const;
    // Size-to-text of the lines: line height = font height + 1; the work range takes the widest
    // line and the line count (or the minimums); the rectangle and the fill range follow.
    int FitToText(int minWidth, int minHeight, int padWidth, int padHeight) override;

    // The scroll position shown (0 without a scroll bar).
    int FirstShownLine() const;
    int LineCount() const { return static_cast<int>(lines.size()); }

    // Fields, in the order of the design.
    WndHandle scrollHandle = 0;  // first child of kind 6, found at PostCreate
    int32_t lineHeight = 0;
    int32_t visibleLines = 1;
    int32_t wordsPerLine = 0;
    int32_t lineCapacity = 8;
    int32_t centredLines = kAllLinesCentred;
    MultiStaticLines lines;
    uint8_t breakAtNewlines = 1;

protected:
    // Draws lines [first, end) from y0 with the colour carried from the lines before; the line
    // at partialLine stops at partialCells display columns; indent and offset slots on request.
    void DrawLines(int first, int end, int partialLine, int partialCells, bool useSlots);
    void FreeAllLines();

    // The value side of the scroll bar (nothing without one).
    struct ScrollValue {
        int32_t minimum = 0, maximum = 0, position = 0, page = 1;
    };
    void FindScrollBar();
    // The scroll bar child, resolved through its handle (null when gone).
    CWndScroll* ScrollBar() const;
    bool ScrollGet(ScrollValue* out) const;
    void ScrollSetRange(int minimum, int maximum);
    void ScrollSetPos(int pos);
    void ScrollSetPage(int page);
    void ScrollStep(bool down);

private:
    friend class MultiStaticLineBuilder;
    // The line the line building hands to AddLineInside and its length, so that it is not
    // measured again.
    const char* builtText_ = nullptr;
    size_t builtLength_ = 0;
};

class CWndMultiStaticEx : public CWndMultiStatic {
public:
    CWndMultiStaticEx() { SetDelay(2); }

    void Draw() override;
    void Process() override;
    void SetText(const char* text) override;
    void SetDelay(int d);
    void SetTextDelay(int d);
    bool IsFinished() const { return finished != 0; }

    // Fields, in the order of the design.
    int32_t delay = 2;
    int32_t countdown = 0;
    int32_t revealedColumns = 0;
    int32_t revealedLines = 0;
    uint8_t finished = 0;
};

// The length of a colour code at p (0 when none): nine bytes "/c#RRGGBB" when all nine are
// there, four "/c$N" when all four are, three "/c*"; the letter c in either case.
int WndColourCodeLength(const char* p);

// The visible lines and words per line of a multi-line static's definition ("lines", "words").
int WndDefinitionLines(const WndDefinition& def);
int WndDefinitionWords(const WndDefinition& def);
