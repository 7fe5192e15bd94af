// The translation controller: sends a chat line or a window text to the game server for
// translation (request 359) and routes each answer (message 408) back to the window it came
// from, answering from the translation cache when it can. One lives with the stage proc.
// Targets are always found again by window handle when an answer comes, so a window closed in
// between is simply not found. Window thread only.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/social/translate/translate_cache.h"
#include "client/ui/wnd/wnd_handle.h"

class CStageProc;
class CWndBase;
class CWndManager;
class CWndMultiEdit;
class CWndMultiStatic;
class CWndChatStaticTranslate;
struct ChatLine;

// What a request hands back: the translated text (or "" on failure), whether it succeeded and
// the request's context value.
using TranslateCallback = std::function<void(const std::string& text, bool success, uint32_t context)>;

struct TranslateTask {
    uint64_t taskId = 0;
    std::string source;  // colour codes removed
    std::string language;
    uint32_t context = 0;
    TranslateCallback callback;
};

// A chat entry of a translating chat view: the texts of its first line and its continuation
// lines, its key, and whether translation lines follow it already.
struct ChatEntry {
    std::vector<std::string> texts;
    uint32_t key = 0;
    bool translated = false;
};
// The entry whose first line is at the index (a line of kind 1 marked translatable); false for
// any other line or an index outside the lines.
bool ExtractChatEntry(const std::deque<ChatLine>& lines, int index, ChatEntry* out);
// Where translation lines of the entry go: after its first line and the lines that follow it,
// before the next entry's first line (the end when the key is not found).
int FindEntryEnd(const std::deque<ChatLine>& lines, uint32_t key);
// The message of a chat entry's joined text, by the view it is in: views 1237 and 2913 take
// the text after the last "/c$N" up to the next "/c*"; the others the text after a speaker
// (ParseChatSpeaker), else after the first '>', else all of it.
std::string ExtractChatMessage(int definitionId, std::string_view text);
// The message after a speaker of the four chat line forms, with the form's colour in front;
// "" when the text has none.
std::string ParseChatSpeaker(std::string_view text);
// The lines of a multi-line text view, a line feed between them.
std::string JoinViewLines(const CWndMultiStatic& view);

class TranslateController {
public:
    // The cache holds texts of the client's language (1 to 5), at most maxEntries of them.
    static constexpr int kCacheEntries = 10000;
    // The definition ids of the panels' translate buttons (kinds 3 to 6).
    static constexpr int kGuildTranslateButton = 25232, kFriendTranslateButton = 25233, kTextTranslateButton = 25234,
                         kEditTranslateButton = 25235;

    // Reads the cache file of the language. Without a stage proc nothing is sent and no window
    // is found (the cache still answers).
    explicit TranslateController(int languageIndex, int maxEntries = kCacheEntries, CStageProc* proc = nullptr);
    virtual ~TranslateController();
    TranslateController(const TranslateController&) = delete;
    TranslateController& operator=(const TranslateController&) = delete;

    int languageIndex() const { return cache_.languageIndex(); }
    int maxEntries() const { return cache_.maximum(); }
    TranslateCacheManager& cache() { return cache_; }

    // The common entry of every request: "" for an empty text or one of colour codes only
    // (nothing sent, no callback). A cached text calls the callback at once and answers the
    // translation; any other is sent under a new task id and answers "".
    std::string Translate(std::string_view text, TranslateCallback callback, uint32_t context);
    // The server's answer (message 408): a success with text is cached (colour codes removed)
    // and handed to the task's callback; a failure hands "" and false. An answer for a task
    // nobody waits for is written to standard output by its id and success alone.
    void OnResult(uint64_t taskId, const char* text, bool success);
    bool IsPending(uint64_t taskId) const { return pending_.count(taskId) != 0; }
    std::vector<uint64_t> PendingTaskIds() const;

    // game.OnTranslate: kind 1 with the chat view and its row button, kinds 3 to 6 the panels;
    // any other kind does nothing.
    void Request(int kind, WndHandle view, WndHandle button);
    // Kind 1: the chat entry beside the pressed row button; the translation goes under it.
    void TranslateChatLine(WndHandle view, WndHandle button);
    // Kind 3: the guild notice (WND_GUILD, panel 579, edit 583, edit button 584): translated
    // with 20 lines shown, pressed again back to the source with 10 lines.
    void TranslateGuildNotice();
    // Kinds 4 and 5: the text views of WND_FRIEND's panel 3205 (3220) and window 27411 (27435).
    void TranslateFriendPanel();
    void TranslateTextPanel();
    // Kind 6: the edit 16643 of window 16640.
    void TranslateEditPanel();

    // The own guild-member record's restriction byte (byte 42 of the record): false when the
    // player has no record. Kind 3 acts only with a record. Unset, no record is found.
    std::function<bool(uint8_t* restriction)> ownGuildMember;

    // The length of the colour code at the text's position (0 when none): 3 for "/c*", 4 for
    // "/c$" and one hexadecimal digit, 9 for "/c#" and six; c in either case.
    static int ColourCodeLength(std::string_view text, size_t at);
    static std::string StripColourCodes(std::string_view text);

    // The process-wide task counter (starts at 0; the next id is the first free one after it).
    static void SetTaskCounter(uint64_t value);

private:
    struct PanelControls {
        CWndBase* panel = nullptr;
        CWndBase* control = nullptr;
        CWndBase* button = nullptr;
    };
    // The guild notice's edit, edit button and translate button, and the own member record's
    // restriction byte: false when one is missing.
    struct GuildNotice {
        CWndMultiEdit* edit = nullptr;
        CWndBase* editButton = nullptr;
        CWndBase* button = nullptr;
        uint8_t restriction = 0;
    };
    bool FindGuildNotice(GuildNotice* out) const;
    uint64_t NextTaskId();
    void RequestWithCache(const std::string& key, const std::string& language, uint64_t id, uint32_t context,
                          TranslateCallback callback);
    void Submit(const std::string& key, const std::string& language, uint64_t id, uint32_t context,
                TranslateCallback callback);
    static void InvokeCallback(const TranslateCallback& callback, const std::string& text, bool success,
                               uint32_t context);

    CWndManager* Windows() const;
    // The panel (a child of the window in the Lua global, or the first window of the id when
    // global is null), with its control and button while the panel is shown.
    bool FindPanelControls(const char* global, int panelId, int controlId, int buttonId, PanelControls* out) const;
    CWndChatStaticTranslate* FindTranslateChatView(WndHandle view) const;
    void TranslateTextView(const char* global, int panelId, int viewId, int buttonId);

    void OnChatLineResult(const std::string& text, bool success, uint32_t entryKey, WndHandle view, WndHandle button,
                          const std::string& message);
    void OnTextResult(const std::string& source, const std::string& result, bool success, CWndMultiStatic* view,
                      CWndBase* button);
    void OnEditResult(const std::string& source, const std::string& result, bool success, CWndBase* edit,
                      CWndBase* button);
    void OnGuildNoticeResult(const std::string& source, const std::string& result, bool success);

    TranslateCacheManager cache_;
    std::map<uint64_t, TranslateTask> pending_;
    CStageProc* proc_;
};
