// The translating chat history: its own line records, the translate buttons and the inserted
// translations.
#include "client/ui/game_controls/chat_translate.h"

#include <algorithm>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "engine/util/saturate.h"
#include "engine/util/text_convert.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

namespace {

// The longest line the wrapping keeps (a buffer of 2048 bytes with its terminator).
constexpr size_t kMaxLineBytes = CWndMultiStatic::kLineBufferSize - 1;
// Columns per line when the caller's limit is below 1.
constexpr int kDefaultWrap = 30;
// How many lines above the first shown one Draw reads to find the colour still open at the top of
// the view.
constexpr int kColourCarryLines = 3;

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordTail(unsigned char c) { return c == ' ' || c == ',' || c == '.' || c == '"'; }

// The cast holds only because HitTest passes its own window along with this function. Click has
// checked the line against ChatLineCount before it calls.
const WndLineData* ChatLineData(const CWndMultiStatic& wnd, int line) {
    return &static_cast<const CWndChatStaticTranslate&>(wnd).chatLines[static_cast<size_t>(line)].data;
}

// The lines of a translation being wrapped.
struct TranslationLines {
    // Prefixes of the first output line and of the later ones. An empty out is what marks the
    // first line, here and in HasContent.
    std::string first, further;
    std::vector<std::string> out;
    std::string line;
    // Starts at the byte length of the prefix, so the prefix uses up part of the limit: with a
    // bare two-space prefix and limit 30, 28 columns remain for text.
    int64_t column = 0;

    explicit TranslationLines(const std::string& colour)
        : first(CWndChatStaticTranslate::TranslationMarkerText() + colour), further("  " + colour) {
        Start();
    }
    void Start() {
        line = out.empty() ? first : further;
        column = static_cast<int64_t>(line.size());
    }
    bool HasContent() const { return line.size() > (out.empty() ? first : further).size(); }
    // The push must precede Start, which picks the prefix by whether out is still empty.
    void End() {
        out.push_back(line);
        Start();
    }
    // Ends the line only when it holds more than its prefix (ending a bare prefix would make
    // the same line again and never reach the text).
    void EndIfContent() {
        if (HasContent()) End();
    }
    // The bytes appended; a line that would pass the buffer ends first.
    void Append(const char* p, size_t n, int columns) {
        if (line.size() + n > kMaxLineBytes) EndIfContent();
        if (line.size() + n > kMaxLineBytes) return;  // longer than a whole line: dropped
        line.append(p, n);
        column += columns;
    }
};

}  // namespace

// The low half runs from 1 to 0xFFFF and then starts again at 1, so an id is never 0; the high
// half is the low 16 bits of the tick count. Tick 0x00012345 with counter 7 gives 0x23450007.
uint32_t NextChatLineId() {
    static uint32_t counter = 0;
    const uint32_t low = ++counter;
    if (counter >= 0xFFFF) counter = 0;
    return ClockTickCount() << 16 | (low & 0xFFFF);
}

// Walks the text once and takes a line break, a multibyte character, a word, a colour code or a
// single byte at each step. Null or empty text gives no lines; any other text gives at least one,
// each starting with its prefix.
std::vector<std::string> WrapTranslation(const char* translated, const char* source, int limit) {
    if (!translated || !translated[0]) return {};
    // The first colour code of the source, taken only when it lies wholly inside.
    std::string colour;
    for (const char* p = source; p && *p; ++p) {
        if (const int n = WndColourCodeLength(p)) {
            colour.assign(p, static_cast<size_t>(n));
            break;
        }
    }
    if (limit < 1) limit = kDefaultWrap;
    TranslationLines lines(colour);
    const qzutils::ICharSet& set = CharSetCurrent();
    const char* p = translated;
    while (*p) {
        const auto c = static_cast<unsigned char>(*p);
        // Both a real newline and the two characters \n break the line. End is used here, not
        // EndIfContent, so consecutive breaks keep their blank lines.
        if (c == '\n' || (c == '\\' && p[1] == 'n')) {
            lines.End();
            p += c == '\n' ? 1 : 2;
            continue;
        }
        // The lower bound of 1 keeps the loop moving whatever step the character set reports.
        const int length = c < 0x80 ? 1 : std::max(1, CharSetStepLen(set, p));
        if (length >= 2) {
            // A multibyte character counts as two columns whatever its byte length: at column 29
            // with limit 30 it goes to the next line.
            if (lines.column + 2 > limit) lines.EndIfContent();
            // Never split: a character cut by the text's end is dropped.
            int present = 0;
            while (present < length && p[present]) ++present;
            if (present == length) lines.Append(p, static_cast<size_t>(length), 2);
            p += present;
            continue;
        }
        // A word is taken together with the spaces, commas, stops and quotes after it, so these do
        // not open the next line. A leading quote stays with its word in the same way.
        if (IsLetter(c) || c == '"') {
            if (lines.column >= limit) lines.EndIfContent();
            int64_t n = 1;
            while (IsLetter(static_cast<unsigned char>(p[n]))) ++n;
            while (IsWordTail(static_cast<unsigned char>(p[n]))) ++n;
            // A word as long as the limit or longer cannot fit by moving it, so it is cut to the
            // columns left. With limit 30 and column 2, a 40-letter word gives 28 letters here and
            // 12 on the next line.
            if (n >= limit) n = std::max<int64_t>(1, limit - lines.column);
            // A shorter word moves whole: 10 bytes at column 25 with limit 30 would reach 35, so
            // the line ends first.
            if (lines.column + n > limit) lines.EndIfContent();
            // Also bounded by the bytes left in the line buffer, because colour codes take bytes
            // but no columns. The inner min keeps the unsigned subtraction from wrapping.
            n = std::min<int64_t>(n, static_cast<int64_t>(kMaxLineBytes - std::min(kMaxLineBytes, lines.line.size())));
            if (n < 1) {
                lines.End();
                continue;
            }
            lines.Append(p, static_cast<size_t>(n), static_cast<int>(n));
            p += n;
            continue;
        }
        if (const int code = WndColourCodeLength(p)) {
            lines.Append(p, static_cast<size_t>(code), 0);
            p += code;
            continue;
        }
        // Digits, spaces and other single bytes go one at a time, so a long number may break
        // anywhere.
        if (lines.column >= limit) lines.EndIfContent();
        lines.Append(p, 1, 1);
        ++p;
    }
    // The last line is added even if it holds only its prefix, as after a text that ends in a
    // newline.
    lines.out.push_back(lines.line);
    return lines.out;
}

// ---- the history ----

int CWndChatStaticTranslate::DropOldestParagraph() {
    int dropped = 0;
    bool paragraphSeen = false;
    while (!chatLines.empty()) {
        if (chatLines.front().kind != ChatLine::kContinuation) {
            if (paragraphSeen) break;
            paragraphSeen = true;
        }
        FreeLineData(chatLines.front().data);
        chatLines.pop_front();
        ++dropped;
    }
    return dropped;
}

// Keeps the view on the same text, or at the end if it was there. With 10 visible rows and 100
// lines, position 90 follows one added line to 91, while position 40 goes to 37 when three lines
// were dropped.
void CWndChatStaticTranslate::AfterLinesAdded(int previousCount, int dropped) {
    CWndScroll* bar = ScrollBar();
    if (!bar) return;
    const int count = ChatLineCount();
    if (count <= visibleLines) {
        bar->SetRange(0, visibleLines - 1);
        return;
    }
    // Read before the range changes, since it is compared with the end position of the old line
    // count.
    const int old = bar->GetPos();
    bar->SetRange(0, count - 1);
    if (old == previousCount - visibleLines)
        bar->ScrollTo(count - visibleLines);
    else if (dropped > 0)
        bar->ScrollTo(std::max(0, old - dropped));
}

void CWndChatStaticTranslate::AddLineInside(const char* text, int grow, int paragraphStart, const WndLineData& value,
                                            uint8_t mark) {
    // Held in locals because creating the buttons can run a script that closes this window; after
    // that no member may be touched until the manager confirms the handle still names it.
    CWndManager* m = manager;
    const WndHandle self = handle;
    EnsureTranslateButtons();
    if (m && m->GetWnd(self) != this) return;
    if (lineCapacity < 1) lineCapacity = 1;
    const int previous = ChatLineCount();
    int dropped = 0;
    if (previous >= lineCapacity) {
        // With grow set to 1 a full history gains room for one more line instead of losing its
        // oldest paragraph.
        if (grow == 1)
            ++lineCapacity;
        else
            dropped = DropOldestParagraph();  // whatever the kind of the new line
    }
    ChatLine line;
    line.text = text ? text : "";
    line.kind = paragraphStart ? ChatLine::kParagraph : ChatLine::kContinuation;
    line.data = MakeLineData(value);
    line.lineId = NextChatLineId();
    line.translatable = mark;
    chatLines.push_back(std::move(line));
    AfterLinesAdded(previous, dropped);
}

void CWndChatStaticTranslate::InsertTranslation(const char* translated, const char* source, int position) {
    // One id is shared by all lines of the translation, unlike AddLineInside, which gives each
    // line its own.
    const uint32_t id = NextChatLineId();
    const std::vector<std::string> wrapped = WrapTranslation(translated, source, wordsPerLine);
    if (wrapped.empty()) return;
    if (lineCapacity < 1) lineCapacity = 1;
    // A stale or wrong position appends (or inserts at the front), never writes outside.
    int64_t at = std::clamp<int64_t>(position, 0, ChatLineCount());
    for (size_t i = 0; i < wrapped.size(); ++i) {
        const int previous = ChatLineCount();
        int dropped = 0;
        if (previous >= lineCapacity) dropped = DropOldestParagraph();
        // Lines dropped from the front move the insertion point down: position 50 becomes 47 after
        // a three-line paragraph goes. If more were dropped than lay before it, it stays at 0.
        at = std::clamp<int64_t>(at - dropped, 0, ChatLineCount());
        ChatLine line;
        line.text = wrapped[i];
        // Neither kind is a continuation, so Draw restarts the colour on each of these lines; that
        // is why the wrapping repeats the colour code in every prefix.
        line.kind = i == 0 ? ChatLine::kTranslation : ChatLine::kTranslationMore;
        line.lineId = id;
        chatLines.insert(chatLines.begin() + at, std::move(line));
        ++at;
        AfterLinesAdded(previous, dropped);
    }
}

// A pending line keeps its translate button visible but disabled at the next Draw. An index
// outside the history changes nothing and gives false.
bool CWndChatStaticTranslate::SetLinePending(int index, bool pending) {
    if (index < 0 || index >= ChatLineCount()) return false;
    chatLines[static_cast<size_t>(index)].pending = pending ? 1 : 0;
    return true;
}

bool CWndChatStaticTranslate::SetLineTranslatable(int index, bool translatable) {
    if (index < 0 || index >= ChatLineCount()) return false;
    chatLines[static_cast<size_t>(index)].translatable = translatable ? 1 : 0;
    return true;
}

void CWndChatStaticTranslate::OnDestroy() {
    CWndMultiStatic::OnDestroy();
    for (ChatLine& line : chatLines) FreeLineData(line.data);
}

void CWndChatStaticTranslate::SetText(const char* newText) {
    // The old records go before the base call, so any line it adds is not cleared with them.
    for (ChatLine& line : chatLines) FreeLineData(line.data);
    chatLines.clear();
    CWndMultiStatic::SetText(newText);
}

// Takes over the source's capacity and appends its lines to those already here. A handle that is
// not a multi-line static leaves this window unchanged.
void CWndChatStaticTranslate::CopyFrom(WndHandle sourceHandle) {
    CWndBase* found = manager ? manager->GetWnd(sourceHandle) : nullptr;
    auto* source = found && found->IsKind(kWndKindMultiStatic) ? dynamic_cast<CWndMultiStatic*>(found) : nullptr;
    if (!source) return;
    lineCapacity = std::max(1, source->lineCapacity);
    // Copied first: the source may be this window.
    std::vector<ChatLine> copied;
    if (auto* other = source->IsKind(0x304) ? dynamic_cast<CWndChatStaticTranslate*>(source) : nullptr) {
        centredLines = other->centredLines;
        breakAtNewlines = other->breakAtNewlines;
        for (const ChatLine& l : other->chatLines) {
            ChatLine line = l;
            // The payload is not copied, so a click on a copied line posts no event.
            line.data = {};
            copied.push_back(std::move(line));
        }
    } else {
        uint32_t paragraphs = 0;
        for (const MultiStaticLine& l : source->lines) {
            ChatLine line;
            line.text = l.text;
            line.kind = l.paragraphStart ? ChatLine::kParagraph : ChatLine::kContinuation;
            if (l.paragraphStart) ++paragraphs;
            // A plain source has no line ids, so the lines of a paragraph share its running
            // number: start, continuation, start gives 1, 1, 2.
            line.lineId = paragraphs;
            copied.push_back(std::move(line));
        }
    }
    for (ChatLine& line : copied) chatLines.push_back(std::move(line));
    // The history keeps to its capacity (copies into a full history, or into itself, would
    // otherwise grow it without bound): the oldest paragraphs go.
    while (ChatLineCount() > lineCapacity) DropOldestParagraph();
    if (chatLines.empty()) return;
    CWndManager* m = manager;
    const WndHandle self = handle;
    EnsureTranslateButtons();
    if (m && m->GetWnd(self) != this) return;
    if (CWndScroll* bar = ScrollBar()) {
        bar->SetRange(0, std::max(visibleLines, ChatLineCount()) - 1);
        bar->ScrollTo(bar->GetPos());
    }
}

// Adds only the missing buttons, one for each visible row, and keeps handles, not pointers. It may
// stop early with fewer than that; Draw copes with rows that have none.
void CWndChatStaticTranslate::EnsureTranslateButtons() {
    CWndManager* m = manager;
    if (!m) return;
    const WndHandle self = handle;
    while (static_cast<int64_t>(buttons.size()) < visibleLines) {
        CWndBase* made = m->CreateWnd(kButtonDefinition, self, 0, nullptr, 0);
        if (m->GetWnd(self) != this) return;  // a script of the creation closed this window
        auto* button = made && made->IsKind(0x305) ? dynamic_cast<CWndTranslateButton*>(made) : nullptr;
        if (!button) {
            if (made) m->DestroyWnd(made->handle);
            return;
        }
        button->row = static_cast<int32_t>(buttons.size());
        buttons.push_back(button->handle);
        // Stays hidden until Draw finds a translatable paragraph on its row.
        button->Show(false);
    }
}

WndHandle CWndChatStaticTranslate::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    if (!clicks_.Click(*this, x, y, mouseCode, ChatLineCount(), ChatLineData)) return 0;
    return CWndMultiStatic::HitTest(x, y, wheel, mouseCode);
}

void CWndChatStaticTranslate::Draw() {
    // The plain window's Draw, not the multi-line static's, because the text here comes from
    // chatLines.
    CWndBase::Draw();
    CWndManager* m = manager;
    // Looked up by handle on each use, so a button destroyed meanwhile gives null and is skipped.
    const auto button = [&](size_t i) -> CWndBase* { return m && i < buttons.size() ? m->GetWnd(buttons[i]) : nullptr; };
    size_t row = 0;
    int stateColour = 0;
    if (StateColor(&stateColour)) {
        PushWndFont();
        const int first = FirstShownLine();
        // Centres the font in its row: a line height of 20 and a font height of 14 move the text
        // down by 3.
        int64_t y = int64_t{top} + workY + textOffsetY + (int64_t{lineHeight} - WndFontLineHeight()) / 2;
        int colour = 0;
        const int count = ChatLineCount();
        for (int j = std::max(0, first - kColourCarryLines); j < count && static_cast<int64_t>(row) < visibleLines; ++j) {
            const ChatLine& line = chatLines[static_cast<size_t>(j)];
            // Every line but a continuation starts again in the state colour; a continuation goes
            // on in the colour the line before ended with.
            if (line.kind != ChatLine::kContinuation) colour = stateColour;
            SetTextDefaultColor(stateColour);
            if (j < first) {
                // Lines above the view are not drawn, only read for the colour they end in.
                colour = GetTextEndColor(line.text.c_str(), colour);
                continue;
            }
            int64_t x = int64_t{left} + workX + textOffsetX;
            if ((style & kWndStyleTextCentre) && j < centredLines)
                x = int64_t{left} + workX + (int64_t{workWidth} - GetRichTextWidth(line.text.c_str(), false)) / 2;
            colour = Painter().DrawRichText(line.text.c_str(), ClampToInt32(x), ClampToInt32(y), plane, colour, WndTextShadow(colour));
            if (CWndBase* b = button(row)) {
                if (line.kind == ChatLine::kParagraph && line.translatable) {
                    if (!b->visible) b->Show(true);
                    // Enable is called only when the state differs, not on every frame.
                    if ((b->enabled != 0) != (line.pending == 0)) b->Enable(line.pending == 0);
                    const int64_t bottom = y + lineHeight - 1;
                    // Just right of the window, shifted by the text's inset, with the bottoms
                    // aligned: y 50 and line height 20 give bottom 69, so a button whose bottom
                    // minus top is 15 goes to 54.
                    b->MoveTo(ClampToInt32(int64_t{right} + (x - left) + 1), ClampToInt32(bottom - (int64_t{b->bottom} - b->top)));
                } else if (b->visible) {
                    b->Show(false);
                }
            }
            y += lineHeight;
            ++row;
        }
        SetTextDefaultColor(-1);
        Painter().PopFont();
    }
    // Hides the buttons of rows without a line. When there is no state colour, row is still 0 and
    // all of them are hidden.
    for (size_t i = row; i < buttons.size(); ++i)
        if (CWndBase* b = button(i); b && b->visible) b->Show(false);
}

std::string CWndChatStaticTranslate::TranslationMarkerText() {
    std::string text;
    // A failed conversion, an empty result or a lone question mark means the current character set
    // cannot show the marker; the unconverted constant is used then.
    if (Utf8ToAnsiString(text, kTranslationMarker) && !text.empty() && text != "?") return text;
    return kTranslationMarker;
}
