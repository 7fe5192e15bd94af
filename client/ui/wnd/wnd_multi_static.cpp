// The multi-line static and the typewriter.
#include "client/ui/wnd/wnd_multi_static.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/charset/charset.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {


// Classes of the bytes below 0x80 for the line building.
enum : uint8_t { kByteOther, kByteWordStart, kByteNewline, kByteBackslash, kByteSlash, kByteHigh };
constexpr auto kAsciiClass = [] {
    std::array<uint8_t, 128> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = kByteWordStart;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = kByteWordStart;
    t['"'] = kByteWordStart;
    t['\n'] = kByteNewline;
    t['\\'] = kByteBackslash;
    t['/'] = kByteSlash;
    return t;
}();

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsWordTail(unsigned char c) {
    constexpr uint64_t kTails = uint64_t{1} << ' ' | uint64_t{1} << ',' | uint64_t{1} << '.' | uint64_t{1} << '"';
    return c < 64 && (kTails >> c & 1);
}

}  // namespace

// One line being built. A line is always one piece of the text (a newline ends the line before
// it and is skipped), so the builder keeps where the line starts and copies it once, when it is
// emitted: at most kLineBufferSize - 1 bytes, whole characters and colour codes. A line that ends
// the text is handed over where it lies, and every line with its length.
class MultiStaticLineBuilder {
public:
    static constexpr int kLimit = CWndMultiStatic::kLineBufferSize - 1;

    MultiStaticLineBuilder(CWndMultiStatic& wnd, const char* text, int grow, const WndLineData& value, uint8_t mark)
        : wnd_(wnd), start_(text), grow_(grow), value_(value), mark_(mark) {}

    // Emits the text from the line's start to end; the next line starts at next.
    void Emit(const char* end, const char* next) {
        const auto n = static_cast<size_t>(end - start_);
        const char* line = start_;
        if (*end != 0) {
            std::memcpy(buffer_, start_, n);
            buffer_[n] = 0;
            line = buffer_;
        }
        wnd_.builtText_ = line;
        wnd_.builtLength_ = n;
        wnd_.AddLineInside(line, grow_, paragraph_, value_, mark_);
        wnd_.builtText_ = nullptr;
        start_ = next;
        columns = 0;
        paragraph_ = 0;
    }
    int Length(const char* at) const { return static_cast<int>(at - start_); }
    // n bytes at `at` that must stay together (a character or a colour code): a line that would
    // reach the buffer's end is emitted first.
    void Take(const char* at, int n, int cols) {
        if (Length(at) + n > kLimit) Emit(at, at);
        columns += cols;
    }
    // n single-byte characters from `at`, one column each: a run longer than the room left is
    // emitted where the buffer ends. Returns the position after them.
    const char* TakeBytes(const char* at, int n) {
        while (n > 0) {
            if (Length(at) == kLimit) Emit(at, at);
            const int take = std::min(n, kLimit - Length(at));
            columns += take;
            at += take;
            n -= take;
        }
        return at;
    }
    bool Empty(const char* at) const { return at == start_; }

    int columns = 0;

private:
    CWndMultiStatic& wnd_;
    const char* start_;
    int grow_;
    const WndLineData& value_;
    uint8_t mark_;
    int paragraph_ = 1;
    char buffer_[CWndMultiStatic::kLineBufferSize];
};

namespace {

using LineBuilder = MultiStaticLineBuilder;

// The line building, character by character, over the way characters from 0x80 up are taken:
// takeHigh(line, p, words) takes the characters of two bytes or more that start at p and returns
// the position after them, or p when none starts there. The sets without a lead-byte table
// (UTF-8, UTF-16) build their lines here.
template <class TakeHigh>
void BuildLines(LineBuilder& line, const char* p, int words, bool breakAtNewlines, TakeHigh takeHigh) {
    while (const auto c = static_cast<unsigned char>(*p)) {
        if (c < 0x80) {
            switch (kAsciiClass[c]) {
                case kByteWordStart: {
                    // Words: the letters, then the run of spaces, commas, periods and quotes.
                    if (words > 0 && line.columns >= words) line.Emit(p, p);
                    int n = 1;
                    while (IsAsciiLetter(static_cast<unsigned char>(p[n]))) ++n;
                    while (IsWordTail(static_cast<unsigned char>(p[n]))) ++n;
                    if (words > 0 && n >= words) n = std::min(n, words - line.columns);
                    if (words > 0 && line.columns + n > words) line.Emit(p, p);
                    p = line.TakeBytes(p, n);
                    continue;
                }
                case kByteNewline:
                    if (breakAtNewlines) {
                        line.Emit(p, p + 1);
                        ++p;
                        continue;
                    }
                    break;
                case kByteBackslash:
                    if (breakAtNewlines && p[1] == 'n') {
                        line.Emit(p, p + 2);
                        p += 2;
                        continue;
                    }
                    break;
                case kByteSlash:
                    if (const int code = WndColourCodeLength(p)) {
                        line.Take(p, code, 0);
                        p += code;
                        continue;
                    }
                    break;
                default:
                    break;
            }
        } else if (const char* after = takeHigh(line, p, words); after != p) {
            p = after;
            continue;
        }
        // Any other byte.
        if (words > 0 && line.columns >= words) line.Emit(p, p);
        line.Take(p, 1, 1);
        ++p;
    }
    if (!line.Empty(p)) line.Emit(p, p);
}

// Classes of every byte for the sets with a lead-byte table: the ASCII classes above, and from
// 0x80 up the lead bytes of two-byte characters (kBytePair, with kByteWide when drawn double
// width); a byte of any other length is an ordinary byte. The pair bits are apart from the
// ASCII classes, so the classes of several bytes can be tested at once with an AND.
enum : uint8_t { kBytePair = 0x10, kByteWide = 0x20, kWidePair = kBytePair | kByteWide };
// The classes of one set, and the longest range of lead bytes [wideFirst, wideFirst + wideSpan]
// that all start double-width characters of two bytes (wideSpan -1 when there are none), which a
// run of such characters can be checked against sixteen bytes at a time.
struct ByteClassTable {
    std::array<uint8_t, 256> of{};
    int wideFirst = 0;
    int wideSpan = -1;
};

const ByteClassTable* ByteClasses(int kind) {
    struct Tables {
        ByteClassTable sets[kCharSetKSC5601 + 1];
        bool present[kCharSetKSC5601 + 1] = {};
    };
    static const Tables tables = [] {
        Tables t;
        for (int k = kCharSetBig5; k <= kCharSetKSC5601; ++k) {
            const CharSetLeadByte* lead = CharSetLeadTable(k);
            t.present[k] = lead != nullptr;
            if (!lead) continue;
            ByteClassTable& set = t.sets[k];
            for (int b = 0; b < 256; ++b) {
                if (b < 0x80)
                    set.of[b] = kAsciiClass[b];
                else if (lead[b].length == 2)
                    set.of[b] = lead[b].wide ? kWidePair : kBytePair;
                else
                    set.of[b] = kByteHigh;
            }
            for (int b = 0x80, run = 0; b < 256; ++b) {
                run = set.of[b] == kWidePair ? run + 1 : 0;
                if (run > set.wideSpan + 1) {
                    set.wideSpan = run - 1;
                    set.wideFirst = b - run + 1;
                }
            }
        }
        return t;
    }();
    return kind >= kCharSetBig5 && kind <= kCharSetKSC5601 && tables.present[kind] ? &tables.sets[kind] : nullptr;
}

#if defined(__SSE2__)
// The bits of the bytes of a 16-byte block that are ASCII letters.
inline unsigned LetterBits(__m128i block) {
    // (c | 0x20) - 'a' below 26, moved to the bottom of the signed range.
    const __m128i folded = _mm_add_epi8(_mm_or_si128(block, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x80 - 'a'));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(folded, _mm_set1_epi8(static_cast<char>(-128 + 26)))));
}
// The bits of the bytes of a 16-byte block that end a stretch of plain ASCII: 0x80 and up, the
// slash, the newline and the backslash.
inline unsigned StretchEndBits(__m128i block) {
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('/')),
                                                      _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                         _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(block, special)));
}
inline __m128i LoadBlock(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// The end of the run of ASCII letters from p (before end; the text starts at begin).
const char* LetterRunEnd(const char* p, const char* begin, const char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16)
        if (const unsigned other = ~LetterBits(LoadBlock(p)) & 0xFFFFu) return p + __builtin_ctz(other);
    // The last bytes through the block that ends with the text, its bits before p dropped.
    if (p < end && end - begin >= 16) {
        const auto skip = static_cast<unsigned>(p - (end - 16));
        const unsigned other = (~LetterBits(LoadBlock(end - 16)) & 0xFFFFu) >> skip;
        return other ? p + __builtin_ctz(other) : end;
    }
#else
    (void)begin;
#endif
    while (p < end && IsAsciiLetter(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The end of the stretch of plain ASCII from p (before end; the text starts at begin): the
// letters, spaces, digits and punctuation up to the next byte of 0x80 or above, slash, newline or
// backslash. Inside such a stretch every byte is one column, and no colour code, newline or
// character of two bytes starts.
const char* PlainStretchEnd(const char* p, const char* begin, const char* end, const uint8_t* classes) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16)
        if (const unsigned bits = StretchEndBits(LoadBlock(p))) return p + __builtin_ctz(bits);
    if (p < end && end - begin >= 16) {
        const auto skip = static_cast<unsigned>(p - (end - 16));
        const unsigned bits = StretchEndBits(LoadBlock(end - 16)) >> skip;
        return bits ? p + __builtin_ctz(bits) : end;
    }
#else
    (void)begin;
#endif
    while (p < end && (classes[static_cast<unsigned char>(*p)] == kByteOther ||
                       classes[static_cast<unsigned char>(*p)] == kByteWordStart))
        ++p;
    return p;
}

// The length of a colour code at p, a slash before end (as WndColourCodeLength).
inline int ColourCodeLength(const char* p, const char* end) {
    if ((p[1] | 0x20) != 'c') return 0;
    switch (p[2]) {
        case '#': return end - p >= 9 ? 9 : 0;
        case '$': return end - p >= 4 ? 4 : 0;
        case '*': return 3;
        default: return 0;
    }
}

// The line building for the sets with a lead-byte table, over the text [p, end) (end is its
// terminator). It takes the same lines as the character-by-character rules (BuildLines), with
// shortcuts that change no line: a stretch of plain ASCII that fits in the columns and the buffer
// left is taken whole (nothing inside it could end the line), and runs of double-width
// characters four at a time while they fit.
void BuildLinesByClass(LineBuilder& line, const char* p, const char* end, int words, bool breakAtNewlines,
                       const ByteClassTable& set) {
    const uint8_t* classes = set.of.data();
    const char* const begin = p;
    const ptrdiff_t columnLimit = words > 0 ? words : PTRDIFF_MAX / 2;
    const char* stretchEnd = p;  // the end of the plain stretch that p is in (when p is before it)
    while (p < end) {
        const uint8_t cls = classes[static_cast<unsigned char>(*p)];
        if (cls == kByteWordStart || cls == kByteOther) {
            if (p >= stretchEnd) stretchEnd = PlainStretchEnd(p, begin, end, classes);
            if (stretchEnd - p <= columnLimit - line.columns && line.Length(stretchEnd) <= LineBuilder::kLimit) {
                line.columns += static_cast<int>(stretchEnd - p);
                p = stretchEnd;
                continue;
            }
            if (cls == kByteWordStart) {
                // Words: the letters, then the run of spaces, commas, periods and quotes.
                if (words > 0 && line.columns >= words) line.Emit(p, p);
                const char* q = LetterRunEnd(p + 1, begin, end);
                while (IsWordTail(static_cast<unsigned char>(*q))) ++q;
                auto n = static_cast<int>(q - p);
                if (words > 0 && n >= words) n = std::min(n, words - line.columns);
                if (words > 0 && line.columns + n > words) line.Emit(p, p);
                p = line.TakeBytes(p, n);
                continue;
            }
        } else if (cls & kBytePair) {
            if (end - p >= 2) {
                // Characters of two bytes (the trail byte is never the terminator before end).
                int columns = line.columns;
                for (;;) {
#if defined(__SSE2__)
                    // Eight characters at a time while their lead bytes are in the wide range.
                    if (end - p >= 16 && set.wideSpan >= 0) {
                        const __m128i offset = _mm_sub_epi8(LoadBlock(p), _mm_set1_epi8(static_cast<char>(set.wideFirst)));
                        const __m128i outside = _mm_subs_epu8(offset, _mm_set1_epi8(static_cast<char>(set.wideSpan)));
                        const auto inRange =
                            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())));
                        const unsigned notLead = ~inRange & 0x5555u;
                        const ptrdiff_t run = notLead ? __builtin_ctz(notLead) / 2 : 8;
                        const ptrdiff_t pairs = std::min<ptrdiff_t>(
                            {run, (columnLimit - columns) / 2, (LineBuilder::kLimit - line.Length(p)) / 2});
                        if (pairs > 0) {
                            columns += static_cast<int>(2 * pairs);
                            p += 2 * pairs;
                            continue;
                        }
                    }
#endif
                    if (end - p >= 8 && 8 <= columnLimit - columns && line.Length(p + 8) <= LineBuilder::kLimit &&
                        (classes[static_cast<unsigned char>(p[0])] & classes[static_cast<unsigned char>(p[2])] &
                         classes[static_cast<unsigned char>(p[4])] & classes[static_cast<unsigned char>(p[6])] &
                         kWidePair) == kWidePair) {
                        columns += 8;
                        p += 8;
                        continue;
                    }
                    const uint8_t k = classes[static_cast<unsigned char>(*p)];
                    if (!(k & kBytePair) || end - p < 2) break;
                    const int cols = k & kByteWide ? 2 : 1;
                    if (columns + cols > columnLimit) {
                        line.columns = columns;
                        line.Emit(p, p);
                        columns = 0;
                    }
                    if (line.Length(p) + 2 > LineBuilder::kLimit) {
                        line.columns = columns;
                        line.Emit(p, p);
                        columns = 0;
                    }
                    columns += cols;
                    p += 2;
                }
                line.columns = columns;
                continue;
            }
        } else if (cls == kByteNewline) {
            if (breakAtNewlines) {
                line.Emit(p, p + 1);
                ++p;
                continue;
            }
        } else if (cls == kByteBackslash) {
            if (breakAtNewlines && p[1] == 'n') {
                line.Emit(p, p + 2);
                p += 2;
                continue;
            }
        } else if (cls == kByteSlash) {
            if (const int code = ColourCodeLength(p, end)) {
                line.Take(p, code, 0);
                p += code;
                continue;
            }
        }
        // Any other byte.
        if (words > 0 && line.columns >= words) line.Emit(p, p);
        line.Take(p, 1, 1);
        ++p;
    }
    if (!line.Empty(p)) line.Emit(p, p);
}

}  // namespace

MultiStaticLine& MultiStaticLines::EmplaceBackGrown(const char* text, size_t length) {
    // The growth moves the lines, and a short text moves out of its line's record.
    const std::string aside(text, length);
    NextRecord().text.assign(aside);
    return back();
}

void MultiStaticLines::Grow() {
    std::vector<MultiStaticLine> grown(std::max<size_t>(8, slots_.size() * 2));
    for (size_t i = 0; i < size_; ++i) grown[i] = std::move((*this)[i]);
    slots_ = std::move(grown);
    capacity_ = slots_.size();
    mask_ = capacity_ - 1;
    head_ = 0;
}

MultiStaticLines::iterator MultiStaticLines::erase(const_iterator pos) {
    const size_t index = pos.Index();
    for (size_t i = index; i + 1 < size_; ++i) std::swap((*this)[i], (*this)[i + 1]);
    --size_;
    return {this, index};
}

MultiStaticLines::iterator MultiStaticLines::insert(const_iterator pos, MultiStaticLine line) {
    const size_t index = pos.Index();
    emplace_back() = std::move(line);
    for (size_t i = size_ - 1; i > index; --i) std::swap((*this)[i], (*this)[i - 1]);
    return {this, index};
}

int WndColourCodeLength(const char* p) {
    if (p[0] != '/' || (p[1] != 'c' && p[1] != 'C')) return 0;
    const auto present = [p](int n) {
        for (int i = 2; i < n; ++i)
            if (!p[i]) return false;
        return true;
    };
    if (p[2] == '#') return present(9) ? 9 : 0;
    if (p[2] == '$') return present(4) ? 4 : 0;
    if (p[2] == '*') return 3;
    return 0;
}

int WndDefinitionLines(const WndDefinition& def) { return std::max<int>(1, def.values[0]); }
int WndDefinitionWords(const WndDefinition& def) { return def.values[1]; }

CWndMultiStatic::~CWndMultiStatic() = default;

bool CWndMultiStatic::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    // "lines" 0 would make the line height a division by zero: at least one line.
    visibleLines = WndDefinitionLines(def);
    wordsPerLine = WndDefinitionWords(def);
    if (lineCapacity < visibleLines) lineCapacity = visibleLines;
    if (!CWndStatic::Create(def, parent, extraStyle)) return false;
    lineHeight = workHeight / visibleLines;
    return true;
}

void CWndMultiStatic::PostCreate() {
    CWndBase::PostCreate();
    FindScrollBar();
    ScrollSetPage(visibleLines);
}

void CWndMultiStatic::FreeAllLines() {
    for (MultiStaticLine& line : lines) {
        FreeLineData(line.data);
        line.data = {};
    }
}

void CWndMultiStatic::OnDestroy() { FreeAllLines(); }

void CWndMultiStatic::SetText(const char* newText) {
    FreeAllLines();
    lines.clear();
    AddText(newText, 1, {});
    SetScrollPos(0);
}

void CWndMultiStatic::AddLine(const char* text, int grow, const WndLineData& value, uint8_t mark) {
    if (!text || !*text) return;
    LineBuilder line(*this, text, grow, value, mark);
    const int words = wordsPerLine;
    const bool breaks = breakAtNewlines != 0;
    // The byte sets go by a class for every byte, the others through the set's slots.
    if (const ByteClassTable* classes = ByteClasses(CharSetGetKind())) {
        BuildLinesByClass(line, text, text + std::strlen(text), words, breaks, *classes);
    } else {
        const qzutils::ICharSet& set = CharSetCurrent();
        BuildLines(line, text, words, breaks, [&set](LineBuilder& built, const char* p, int limit) {
            const int length = CharSetStepLen(set, p);
            if (length < 2) return p;
            const int cols = set.IsWideChar(p) ? 2 : 1;
            if (limit > 0 && built.columns + cols > limit) built.Emit(p, p);
            built.Take(p, length, cols);
            return p + length;
        });
    }
}

void CWndMultiStatic::AddLineInside(const char* text, int grow, int paragraphStart, const WndLineData& value,
                                    uint8_t mark) {
    // A capacity below 1 (set from a script) would drop from an empty history.
    if (lineCapacity < 1) lineCapacity = 1;
    const int previousCount = LineCount();
    int dropped = 0;
    if (previousCount >= lineCapacity) {
        if (grow == 1) {
            ++lineCapacity;
        } else if (!paragraphStart) {
            return;
        } else {
            do {
                FreeLineData(lines.front().data);
                lines.pop_front();
                ++dropped;
            } while (!lines.empty() && !lines.front().paragraphStart);
        }
    }
    WndLineData data = MakeLineData(value);
    const size_t length = !text ? 0 : text == builtText_ ? builtLength_ : std::strlen(text);
    MultiStaticLine& line = lines.EmplaceBack(text ? text : "", length);
    line.paragraphStart = paragraphStart ? 1 : 0;
    line.data.kind = data.kind;
    line.data.number = data.number;
    if (!data.text.empty()) line.data.text.swap(data.text);
    line.mark = mark;
    lines.PrefetchNext();

    ScrollValue bar;
    if (!scrollHandle || !ScrollGet(&bar)) return;
    const int count = LineCount();
    if (count <= visibleLines) {
        ScrollSetRange(0, visibleLines - 1);
        return;
    }
    ScrollSetRange(0, count - 1);
    if (bar.position == previousCount - visibleLines)
        ScrollSetPos(count - visibleLines);
    else if (dropped > 0)
        ScrollSetPos(std::max(0, bar.position - dropped));
}

void CWndMultiStatic::AddTextWidth(const char* text, int words, int grow) {
    const int32_t saved = wordsPerLine;
    wordsPerLine = words;
    AddText(text, grow, {});
    wordsPerLine = saved;
}

void CWndMultiStatic::CopyFrom(WndHandle sourceHandle) {
    CWndBase* found = manager ? manager->GetWnd(sourceHandle) : nullptr;
    auto* source = found && found->IsKind(kWndKindMultiStatic) ? dynamic_cast<CWndMultiStatic*>(found) : nullptr;
    if (!source) return;
    lineCapacity = std::max(1, source->lineCapacity);
    centredLines = source->centredLines;
    breakAtNewlines = source->breakAtNewlines;
    // The paragraphs are joined first (the source may be this window), each cut at a whole
    // character before the working buffer's end.
    struct Paragraph {
        std::string text;
        WndLineData data;
    };
    std::vector<Paragraph> paragraphs;
    for (const MultiStaticLine& line : source->lines) {
        if (line.paragraphStart || paragraphs.empty()) paragraphs.push_back({std::string(), line.data});
        std::string& joined = paragraphs.back().text;
        const char* p = line.text.c_str();
        while (*p) {
            const int n = std::max(1, CharSetStepLen(p));
            if (joined.size() + static_cast<size_t>(n) > kLineBufferSize - 1) break;
            joined.append(p, static_cast<size_t>(n));
            p += n;
        }
    }
    ScrollValue sourceBar;
    const int distance = source->ScrollGet(&sourceBar) ? sourceBar.position - sourceBar.maximum : 0;
    for (const Paragraph& paragraph : paragraphs) AddText(paragraph.text.c_str(), 1, paragraph.data);
    ScrollValue bar;
    if (!ScrollGet(&bar)) return;
    const int maximum = std::max(visibleLines, LineCount()) - 1;
    ScrollSetRange(0, maximum);
    ScrollSetPos(std::max(0, maximum + distance));
}

void CWndMultiStatic::SetLines(int n) {
    visibleLines = std::max(1, n);
    if (lineCapacity < visibleLines) lineCapacity = visibleLines;
    FindScrollBar();
    ScrollSetPage(visibleLines);
}

void CWndMultiStatic::SetScrollPos(int pos) { ScrollSetPos(pos); }

bool CWndMultiStatic::IsPointInside(int x, int y) const {
    const int64_t x0 = int64_t{left} + workX, y0 = int64_t{top} + workY;
    return x >= x0 && x < x0 + workWidth && y >= y0 && y < y0 + workHeight;
}

WndHandle CWndMultiStatic::HitTest(int x, int y, int wheel, uint32_t) {
    if (wheel != 0) ScrollStep(wheel < 0);
    return CWndBase::IsPointInside(x, y) ? handle : 0;
}

int CWndMultiStatic::FirstShownLine() const {
    ScrollValue bar;
    return ScrollGet(&bar) ? bar.position : 0;
}

int CWndMultiStatic::FitToText(int minWidth, int minHeight, int padWidth, int padHeight) {
    PushWndFont();
    lineHeight = WndFontLineHeight() + 1;
    int textWidth = 0;
    for (const MultiStaticLine& line : lines) textWidth = std::max(textWidth, GetRichTextWidth(line.text.c_str(), false));
    Painter().PopFont();
    const int64_t textHeight = int64_t{LineCount()} * lineHeight;
    const int32_t newWorkWidth = textWidth < minWidth ? minWidth : ClampToInt32(int64_t{textWidth} + padWidth);
    const int32_t newWorkHeight = textHeight < minHeight ? minHeight : ClampToInt32(textHeight + padHeight);
    const int64_t dw = int64_t{newWorkWidth} - workWidth, dh = int64_t{newWorkHeight} - workHeight;
    workWidth = newWorkWidth;
    workHeight = newWorkHeight;
    right = ClampToInt32(right + dw);
    bottom = ClampToInt32(bottom + dh);
    fillWidth = ClampToInt32(fillWidth + dw);
    fillHeight = ClampToInt32(fillHeight + dh);
    return Width();
}

void CWndMultiStatic::DrawLines(int first, int end, int partialLine, int partialCells, bool useSlots) {
    int windowColour = 0;
    if (!StateColor(&windowColour)) return;
    PushWndFont();
    const int count = LineCount();
    first = std::clamp(first, 0, count);
    end = std::clamp(end, first, count);
    // The colour left by the lines above the view (the three nearest are scanned).
    int colour = 0;
    for (int i = std::max(0, first - 3); i < first; ++i) {
        const int start = lines[i].paragraphStart ? windowColour : colour;
        SetTextDefaultColor(windowColour);
        colour = GetTextEndColor(lines[i].text.c_str(), start);
    }
    int64_t y = int64_t{top} + workY + textOffsetY + (int64_t{lineHeight} - WndFontLineHeight()) / 2;
    for (int i = first; i < end; ++i, y += lineHeight) {
        const MultiStaticLine& line = lines[i];
        const int start = line.paragraphStart ? windowColour : colour;
        const int indent = useSlots ? GetLineIndent(i) : 0;
        int64_t x;
        if ((style & kWndStyleTextCentre) && i < centredLines)
            x = int64_t{left} + workX + (int64_t{workWidth} - GetRichTextWidth(line.text.c_str(), false) - indent) / 2;
        else
            x = int64_t{left} + workX + textOffsetX;
        x += indent;
        const int64_t lineY = y + (useSlots ? GetLineOffset(i) : 0);
        // The default-colour code restores the window colour.
        SetTextDefaultColor(windowColour);
        if (i == partialLine)
            colour = Painter().DrawRichTextN(line.text.c_str(), ClampToInt32(x), ClampToInt32(lineY), plane, start,
                                             WndTextShadow(start), partialCells);
        else
            colour = Painter().DrawRichText(line.text.c_str(), ClampToInt32(x), ClampToInt32(lineY), plane, start,
                                            WndTextShadow(start));
    }
    SetTextDefaultColor(-1);
    Painter().PopFont();
}

void CWndMultiStatic::Draw() {
    CWndBase::Draw();
    const int first = FirstShownLine();
    DrawLines(first, ClampToInt32(int64_t{first} + visibleLines), -1, 0, true);
}

// The scroll bar's value side.

void CWndMultiStatic::FindScrollBar() {
    scrollHandle = 0;
    if (!manager) return;
    for (WndHandle h : children) {
        CWndBase* child = manager->GetWnd(h);
        if (child && child->IsKind(kWndKindScroll)) {
            scrollHandle = h;
            return;
        }
    }
}

CWndScroll* CWndMultiStatic::ScrollBar() const {
    if (!manager || !scrollHandle) return nullptr;
    CWndBase* wnd = manager->GetWnd(scrollHandle);
    return wnd && wnd->IsKind(kWndKindScroll) ? dynamic_cast<CWndScroll*>(wnd) : nullptr;
}

bool CWndMultiStatic::ScrollGet(ScrollValue* out) const {
    const CWndScroll* bar = ScrollBar();
    if (!bar) return false;
    *out = {bar->minimum, bar->maximum, bar->position, bar->page};
    return true;
}

void CWndMultiStatic::ScrollSetRange(int minimum, int maximum) {
    if (CWndScroll* bar = ScrollBar()) bar->SetRange(minimum, maximum);
}

void CWndMultiStatic::ScrollSetPos(int pos) {
    if (CWndScroll* bar = ScrollBar()) bar->SetPos(pos, true);
}

void CWndMultiStatic::ScrollSetPage(int page) {
    if (CWndScroll* bar = ScrollBar()) bar->SetPage(page);
}

void CWndMultiStatic::ScrollStep(bool down) {
    if (CWndScroll* bar = ScrollBar()) bar->Step(down);
}

// The typewriter.

void CWndMultiStaticEx::SetDelay(int d) {
    delay = d;
    if (d > 0) {
        countdown = d;
        revealedLines = 1;
        revealedColumns = 0;
        finished = 0;
    } else {
        revealedColumns = wordsPerLine;
        revealedLines = visibleLines;
        finished = 1;
    }
}

void CWndMultiStaticEx::SetTextDelay(int d) {
    delay = d;
    if (d <= 0) {
        revealedLines = LineCount();
        revealedColumns = wordsPerLine;
    }
}

void CWndMultiStaticEx::SetText(const char* newText) {
    CWndMultiStatic::SetText(newText);
    SetDelay(delay);
}

void CWndMultiStaticEx::Process() {
    CWndBase::Process();
    if (finished || delay <= 0) return;
    if (countdown > 0) {
        --countdown;
        return;
    }
    countdown = delay;
    if (revealedColumns + 2 > wordsPerLine) {
        ++revealedLines;
        revealedColumns = 0;
    }
    revealedColumns += 2;
}

void CWndMultiStaticEx::Draw() {
    CWndBase::Draw();
    int colour = 0;
    if (!StateColor(&colour)) return;
    const int first = FirstShownLine();
    const int end = std::max(first, std::min(revealedLines, LineCount()));
    DrawLines(first, end, revealedLines - 1, revealedColumns, false);
    if (revealedLines < LineCount()) return;
    if (lines.empty()) {
        finished = 1;
        return;
    }
    PushWndFont();
    const int advance = GetHalfFontWidth();
    const int width = GetRichTextWidth(lines.back().text.c_str(), false);
    Painter().PopFont();
    // A half-width advance of 0 counts as finished (no division by zero).
    if (advance <= 0 || revealedColumns >= width / advance) finished = 1;
}
