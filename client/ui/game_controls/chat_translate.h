// The translating chat history (kind 0x304): the chat history kept as its own line records
// (paragraph starts, inserted translations, the paragraph's id, pending and translatable marks),
// a translate button beside each translatable paragraph in view, and the machine translation
// inserted under the paragraph it translates.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "client/ui/game_controls/chat_statics.h"

// One line of the translating history.
struct ChatLine {
    enum Kind : uint8_t { kContinuation = 0, kParagraph = 1, kTranslation = 3, kTranslationMore = 4 };
    std::string text;
    uint8_t kind = kContinuation;
    WndLineData data;
    uint32_t lineId = 0;  // shared by the lines of one paragraph
    uint8_t pending = 0;
    uint8_t translatable = 0;
};

// The id of a new paragraph: the millisecond tick count in the high half and a process-wide
// counter running 1 .. 0xFFFF in the low half.
uint32_t NextChatLineId();

// The lines of a translation under a source paragraph: the first colour code of the source, the
// marker prefix (0xE2 0x88 0x9F) on the first line and two spaces on the others, wrapped at
// `limit` display columns (double-byte characters count two, colour codes none). Empty for an
// empty translation.
std::vector<std::string> WrapTranslation(const char* translated, const char* source, int limit);

class CWndChatStaticTranslate : public CWndMultiStatic {
public:
    static constexpr int kButtonDefinition = 25231;
    // The marker that opens a translation's first line (U+221F), as UTF-8.
    static constexpr const char* kTranslationMarker = "\xE2\x88\x9F";
    // The marker in the client's character set (Big5 A1 E8, GBK A8 4E, Shift-JIS 87 98), which
    // the chat lines are written in; its UTF-8 bytes where the set has no such character.
    static std::string TranslationMarkerText();

    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void OnDestroy() override;
    void SetText(const char* text) override;
    void CopyFrom(WndHandle sourceHandle) override;
    void AddLineInside(const char* text, int grow, int paragraphStart, const WndLineData& value,
                       uint8_t mark) override;
    using CWndMultiStatic::AddLineInside;
    WndLineData MakeLineData(const WndLineData& value) override { return ChatLinePayload(value); }
    void FreeLineData(WndLineData& data) override { data = {}; }

    // One hidden translate button per visible row, made from definition 25231 as children.
    void EnsureTranslateButtons();
    // Inserts the translation's lines at the position (clamped into the history).
    void InsertTranslation(const char* translated, const char* source, int position);
    // The translation controller's marks of a line; false for a line that does not exist.
    bool SetLinePending(int index, bool pending);
    bool SetLineTranslatable(int index, bool translatable);
    int ChatLineCount() const { return static_cast<int>(chatLines.size()); }

    // Fields, after the multi-line static's: the buttons by handle (children, owned by the
    // window manager) and the history that replaces the base one.
    std::vector<WndHandle> buttons;
    std::deque<ChatLine> chatLines;

private:
    // A full history drops its oldest paragraph; the number of lines dropped.
    int DropOldestParagraph();
    void AfterLinesAdded(int previousCount, int dropped);
    ChatPayloadClicks clicks_;
};
