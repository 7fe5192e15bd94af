// The translation controller: the tasks, the requests of the chat view and the panels, and the
// answers routed back to their windows.
#include "client/social/translate/translate_controller.h"

#include <algorithm>
#include <utility>

#include "client/stage/net/chat_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/chat_translate.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "engine/util/console_line.h"
#include "engine/util/redact.h"

namespace {

// One process-wide task counter.
uint64_t translateTaskCounter = 0;
// Once the counter stands at this value or above, NextTaskId starts again from 0, so counting up
// stays clear of the 64-bit limit.
constexpr uint64_t kTaskCounterWrap = UINT64_MAX - 1000;  // 2^64 - 1001

// The chat views whose lines carry "/c$N" before the message.
constexpr int kColouredMessageViews[] = {1237, 2913};

// The panels of the request kinds.
constexpr int kGuildPanel = 579, kGuildNoticeEdit = 583, kGuildEditButton = 584;
constexpr int kFriendPanel = 3205, kFriendTextView = 3220;
constexpr int kTextPanel = 27411, kTextPanelView = 27435;
constexpr int kEditPanel = 16640, kEditPanelEdit = 16643;
// The guild notice's two states: the source shown in 10 lines, the translation in 20.
constexpr int kNoticeSourceLines = 10, kNoticeTranslationLines = 20;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The "[Translate]" lines: the fixed words, a task id or success flag, and a text only as its
// byte count.
void TranslateFailedLine(uint64_t taskId, std::string_view text) {
    FeatureConsoleLine("[Translate] Translation failed for taskID=" + std::to_string(taskId) + ", text='" +
                       RedactText(text) + "'");
}
void TranslateResultLine(const char* what, bool success, std::string_view text) {
    FeatureConsoleLine(std::string("[Translate] ") + what + ", success=" + (success ? "1" : "0") + ", text='" +
                       RedactText(text) + "'");
}

// The four speaker forms of chat lines: opening marker, closing marker, bytes skipped after the
// closing marker's start, and the colour put back in front of the message.
struct SpeakerForm {
    std::string_view open, close;
    // Counted from the start of the closing marker, so 2 steps over "):" and 5 over ")>>>:"; a
    // changed marker needs a changed skip.
    size_t skip;
    std::string_view colour;
};
// With the first form, "/c$5>>>(abc):hi" has its closing marker at 11, so the message starts at 13
// and the result is "/c$5hi".
constexpr SpeakerForm kSpeakerForms[] = {
    {"/c$5>>>(", "):", 2, "/c$5"},
    {"/c$5(", ")>>>:", 5, "/c$5"},
    {"/c#ff8080>>>(", "):", 2, "/c#ff8080"},
    {"/c#ff8080(", ")>>>:", 5, "/c#ff8080"},
};

// A null window counts as not shown, so lookups can be passed in untested. A window that is itself
// visible still fails when one of its ancestors is hidden.
bool PanelShown(const CWndBase* w) { return w && w->visible && !w->HasHiddenAncestor(); }

}  // namespace

// ---- the texts ----

int TranslateController::ColourCodeLength(std::string_view text, size_t at) {
    // The length test comes first, so the three reads stay inside the text. Setting bit 0x20 turns
    // 'C' into 'c', which accepts both cases with one comparison.
    if (at + 3 > text.size() || text[at] != '/' || (text[at + 1] | 0x20) != 'c') return 0;
    switch (text[at + 2]) {
        case '*': return 3;
        // A "/c$" at the very end of the text, or before a character that is no hexadecimal digit,
        // is no code and stays as plain text.
        case '$': return at + 4 <= text.size() && IsHexDigit(text[at + 3]) ? 4 : 0;
        case '#':
            // The full nine bytes must be there before the digit loop reads them.
            if (at + 9 > text.size()) return 0;
            for (size_t i = at + 3; i < at + 9; ++i)
                if (!IsHexDigit(text[i])) return 0;
            return 9;
        default: return 0;
    }
}

// Makes a single pass and does not scan its own output again: "/c$5hi/c*" gives "hi", but
// "/c/c*$5" loses only the inner "/c*" and leaves "/c$5".
std::string TranslateController::StripColourCodes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (const int n = text[i] == '/' ? ColourCodeLength(text, i) : 0) {
            i += static_cast<size_t>(n);
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The forms are tried in table order, not by their position in the text, and whatever stands
// before the opening marker is dropped. A form whose closing marker is missing is passed over for
// the next one. A speaker with nothing after it gives the bare colour, which is not empty, so
// ExtractChatMessage still takes it as a match.
std::string ParseChatSpeaker(std::string_view text) {
    for (const SpeakerForm& form : kSpeakerForms) {
        const size_t open = text.find(form.open);
        if (open == std::string_view::npos) continue;
        const size_t close = text.find(form.close, open);
        if (close == std::string_view::npos) continue;
        std::string out(form.colour);
        // substr throws when its start lies past the end of the text, so the start is capped at
        // the text's size.
        out += text.substr(std::min(text.size(), close + form.skip));
        return out;
    }
    return "";
}

std::string ExtractChatMessage(int definitionId, std::string_view text) {
    if (std::find(std::begin(kColouredMessageViews), std::end(kColouredMessageViews), definitionId) !=
        std::end(kColouredMessageViews)) {
        // The last code is the one that counts: in "/c$5abc: /c$3hello/c*" it is found at 9, the
        // message starts at 13 and ends at the "/c*" at 18, giving "hello".
        const size_t code = text.rfind("/c$");
        if (code == std::string_view::npos) return std::string(text);
        // The code and its digit; a text that ends inside them has an empty message.
        const size_t start = std::min(text.size(), code + 4);
        // Searched from the message's start, so a "/c*" that closes an earlier coloured part is
        // not taken for the end. Without one the message runs to the end of the text.
        const size_t end = text.find("/c*", start);
        return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    }
    std::string speaker = ParseChatSpeaker(text);
    if (!speaker.empty()) return speaker;
    // Only the first '>' divides the text, so any later one stays in the message: "abc>x>y" gives
    // "x>y".
    const size_t mark = text.find('>');
    return std::string(mark == std::string_view::npos ? text : text.substr(mark + 1));
}

// Collects the entry by walking forward from its first line. On false the output is left as the
// caller passed it.
bool ExtractChatEntry(const std::deque<ChatLine>& lines, int index, ChatEntry* out) {
    if (index < 0 || static_cast<size_t>(index) >= lines.size()) return false;
    const ChatLine& first = lines[static_cast<size_t>(index)];
    if (first.kind != ChatLine::kParagraph || !first.translatable) return false;
    *out = ChatEntry{};
    out->texts.push_back(first.text);
    out->key = first.lineId;
    const size_t limit = lines.size() * 2;
    size_t visited = 0;
    for (size_t i = static_cast<size_t>(index) + 1; i < lines.size() && visited < limit; ++i, ++visited) {
        const ChatLine& line = lines[i];
        // The next paragraph line begins another entry, so nothing from there on belongs to this
        // one.
        if (line.kind == ChatLine::kParagraph) break;
        // One translation line is enough to mark the entry as done; the walk stops there and the
        // texts gathered so far stay in the output.
        if (line.kind == ChatLine::kTranslation) {
            out->translated = true;
            break;
        }
        if (line.kind == ChatLine::kContinuation) out->texts.push_back(line.text);
    }
    return true;
}

// Works in two scans: the first finds the paragraph line with the key, the second steps over what
// follows it. With paragraph 7 at index 0, its continuation at 1 and paragraph 8 at 2, key 7 gives
// 2.
int FindEntryEnd(const std::deque<ChatLine>& lines, uint32_t key) {
    size_t i = 0;
    while (i < lines.size() && !(lines[i].lineId == key && lines[i].kind == ChatLine::kParagraph)) ++i;
    if (i == lines.size()) return static_cast<int>(lines.size());
    for (++i; i < lines.size() && lines[i].kind != ChatLine::kParagraph; ++i) {
    }
    return static_cast<int>(i);
}

std::string JoinViewLines(const CWndMultiStatic& view) {
    std::string text;
    for (const MultiStaticLine& line : view.lines) {
        // The line feed is added only once some text is there, so empty lines at the top vanish:
        // "", "a", "", "b" becomes "a", an empty line, "b". A view of empty lines alone gives "",
        // which TranslateTextView takes as nothing to do.
        if (!text.empty()) text += '\n';
        text += line.text;
    }
    return text;
}

// ---- the tasks ----

TranslateController::TranslateController(int languageIndex, int maxEntries, CStageProc* proc)
    : cache_(languageIndex, maxEntries), proc_(proc) {}

// Tasks still waiting are destroyed along with pending_, without a call to their callbacks, which
// hold a pointer to this controller.
TranslateController::~TranslateController() = default;

// The next id is normally value + 1. The counter is shared by all controllers of the process, so
// this moves the ids of each of them.
void TranslateController::SetTaskCounter(uint64_t value) { translateTaskCounter = value; }

// The counter is raised before it is used, so the first id is 1.
uint64_t TranslateController::NextTaskId() {
    if (translateTaskCounter >= kTaskCounterWrap) {
        translateTaskCounter = 0;
        // The waiting tasks are dropped together with the old numbering, and their callbacks are
        // not called.
        pending_.clear();
    }
    do {
        // SetTaskCounter can put the counter back among ids still in use, so those are stepped
        // over: with the counter at 4 and tasks 5 and 6 waiting, the next id is 7.
        ++translateTaskCounter;
    } while (pending_.count(translateTaskCounter));
    return translateTaskCounter;
}

// The ids come out in ascending order, the order of the map.
std::vector<uint64_t> TranslateController::PendingTaskIds() const {
    std::vector<uint64_t> ids;
    for (const auto& [id, task] : pending_) ids.push_back(id);
    return ids;
}

void TranslateController::InvokeCallback(const TranslateCallback& callback, const std::string& text, bool success,
                                         uint32_t context) {
    // Calling an empty std::function throws, so a request made without a callback is let through
    // here.
    if (callback) callback(text, success, context);
}

// The callback may run before this returns, on a cache hit or when sending fails. Callers must
// therefore finish their own changes, such as disabling a button, before they call.
std::string TranslateController::Translate(std::string_view text, TranslateCallback callback, uint32_t context) {
    if (text.empty()) return "";
    // The text without colour codes is both the cache key and what is sent, so "/c$5hi" and "hi"
    // share one entry.
    const std::string key = StripColourCodes(text);
    if (key.empty()) return "";
    std::string cached = cache_.Get(key);
    if (!cached.empty()) {
        InvokeCallback(callback, cached, true, context);
        return cached;
    }
    // The id is drawn only after the cache has missed, so a hit leaves the counter alone.
    const uint64_t id = NextTaskId();
    RequestWithCache(key, cache_.languageCode(), id, context, std::move(callback));
    return "";
}

// Looks in the cache once more before a task is made. A hit here ends the request, and its id
// never enters pending_.
void TranslateController::RequestWithCache(const std::string& key, const std::string& language, uint64_t id,
                                           uint32_t context, TranslateCallback callback) {
    const std::string cached = cache_.Get(key);
    if (!cached.empty()) {
        InvokeCallback(callback, cached, true, context);
        return;
    }
    Submit(key, language, id, context, std::move(callback));
}

void TranslateController::Submit(const std::string& key, const std::string& language, uint64_t id, uint32_t context,
                                 TranslateCallback callback) {
    // The task is stored before it is sent, so OnResult can find it by its id whenever the answer
    // comes.
    TranslateTask& task = pending_[id];
    task = TranslateTask{id, key, language, context, std::move(callback)};
    // Without a stage proc the task simply stays in pending_ until OnResult is called with its id.
    if (!proc_) return;
    if (SendTranslate(key.c_str(), language.c_str(), id)) return;
    // Not sent (no connection, or a text too long for a request): no answer will come, so the
    // request fails now and its button comes back.
    TranslateCallback failed = std::move(task.callback);
    // This ends the life of the object task refers to. The callback has been moved out before, and
    // only the parameters are used from here on.
    pending_.erase(id);
    TranslateFailedLine(id, key);
    InvokeCallback(failed, "", false, context);
}

// Takes the waiting task out by its id, so a second answer with the same id finds nothing and is
// only logged.
void TranslateController::OnResult(uint64_t taskId, const char* text, bool success) {
    auto it = pending_.find(taskId);
    if (it == pending_.end()) {
        FeatureConsoleLine("[Translate] Received response for unknown taskID=" + std::to_string(taskId) +
                           ", success=" + (success ? "1" : "0"));
        return;
    }
    // Taken out first: the callback may start another request.
    TranslateTask task = std::move(it->second);
    pending_.erase(it);
    // A std::string must not be built from a null pointer, so a null text becomes an empty one and
    // goes down the failure path.
    const std::string answer = text ? text : "";
    if (success && !answer.empty()) {
        const std::string clean = StripColourCodes(answer);
        // Stored under the stripped source, the same key Translate looks up, so the next request
        // for this text needs no server.
        cache_.Put(task.source, clean);
        InvokeCallback(task.callback, clean, true, task.context);
    } else {
        TranslateFailedLine(taskId, task.source);
        InvokeCallback(task.callback, "", false, task.context);
    }
}

// ---- the windows ----

CWndManager* TranslateController::Windows() const { return proc_ ? proc_->wndManager_ : nullptr; }

// Called both when a button is pressed and again when the answer arrives, so no window pointer is
// kept in between. On false the output may be partly filled and must not be used.
bool TranslateController::FindPanelControls(const char* global, int panelId, int controlId, int buttonId,
                                            PanelControls* out) const {
    *out = PanelControls{};
    CWndManager* wnd = Windows();
    if (!wnd) return false;
    if (global) {
        CLua& lua = GetLua();
        // The global holds a window handle as a number; with any other type, nil included, there
        // is no parent window to search.
        if (!lua.IsGlobalOfType(global, LUA_TNUMBER)) return false;
        CWndBase* parent = wnd->GetWnd(lua.GetGlobalNumber(global));
        out->panel = parent ? wnd->FindChild(parent->handle, panelId) : nullptr;
    } else {
        out->panel = wnd->FindChild(0, panelId);
    }
    // A hidden panel counts as missing, and so does one that was not found, because PanelShown
    // accepts null.
    if (!PanelShown(out->panel)) return false;
    out->control = wnd->FindChild(out->panel->handle, controlId);
    out->button = wnd->FindChild(out->panel->handle, buttonId);
    return out->control && out->button;
}

CWndChatStaticTranslate* TranslateController::FindTranslateChatView(WndHandle view) const {
    CWndManager* wnd = Windows();
    CWndBase* found = wnd && view ? wnd->GetWnd(view) : nullptr;
    // The window must pass both the kind test and the cast; a handle that now belongs to some
    // other sort of window gives null.
    if (!found || !found->IsKind(0x304)) return nullptr;
    return dynamic_cast<CWndChatStaticTranslate*>(found);
}

// Only kind 1 uses the two handles; the other kinds find their panels by fixed ids.
void TranslateController::Request(int kind, WndHandle view, WndHandle button) {
    switch (kind) {
        case 1: TranslateChatLine(view, button); break;
        case 3: TranslateGuildNotice(); break;
        case 4: TranslateFriendPanel(); break;
        case 5: TranslateTextPanel(); break;
        case 6: TranslateEditPanel(); break;
        default: break;
    }
}

namespace {

// The index of an entry's first line, or -1.
int EntryLineIndex(const CWndChatStaticTranslate& view, uint32_t key) {
    for (size_t i = 0; i < view.chatLines.size(); ++i)
        if (view.chatLines[i].lineId == key && view.chatLines[i].kind == ChatLine::kParagraph) return static_cast<int>(i);
    return -1;
}

}  // namespace

void TranslateController::TranslateChatLine(WndHandle viewHandle, WndHandle buttonHandle) {
    CWndChatStaticTranslate* view = FindTranslateChatView(viewHandle);
    CWndManager* wnd = Windows();
    // A view can only have been found through a window manager, so wnd is known to be non-null
    // after this line.
    if (!view || !PanelShown(view)) return;
    auto* button = dynamic_cast<CWndTranslateButton*>(wnd->GetWnd(buttonHandle));
    if (!button) return;
    const int index = view->FirstShownLine() + button->row;
    ChatEntry entry;
    if (!ExtractChatEntry(view->chatLines, index, &entry)) return;
    std::string joined;
    // The pieces are joined with nothing between them, so a marker split over two lines is whole
    // again when ExtractChatMessage looks for it.
    for (const std::string& text : entry.texts) joined += text;
    if (entry.translated || joined.empty()) {
        view->SetLinePending(index, false);
        button->Enable(true);
        return;
    }
    const std::string message = ExtractChatMessage(view->definitionId, joined);
    // The line's pending mark keeps its button disabled while the view is drawn.
    view->SetLinePending(index, true);
    // Must come before Translate: a cached text runs OnChatLineResult inside that call, and
    // disabling the button afterwards would undo its Enable(true).
    button->Enable(false);
    // The lambda keeps handles and a copy of the message, not pointers, because the view and the
    // button may be gone by the time it runs. The entry's key travels as the context value.
    Translate(
        message,
        [this, viewHandle, buttonHandle, message](const std::string& text, bool success, uint32_t key) {
            OnChatLineResult(text, success, key, viewHandle, buttonHandle, message);
        },
        entry.key);
}

void TranslateController::OnChatLineResult(const std::string& text, bool success, uint32_t entryKey, WndHandle viewHandle,
                                           WndHandle buttonHandle, const std::string& message) {
    if (!proc_) return;
    CWndChatStaticTranslate* view = FindTranslateChatView(viewHandle);
    if (!view) {
        FeatureConsoleLine("[Translate] ChatAndDialog target static destroyed, text='" + RedactText(message) + "'");
    } else {
        // The line is looked up again by key, since the index used at the press may have shifted
        // while the answer was on its way.
        const int index = EntryLineIndex(*view, entryKey);
        // Success can come with an empty text, when the answer held colour codes alone, so both
        // are tested.
        if (success && !text.empty()) {
            // An entry the full history dropped meanwhile gets nothing (its translation would
            // stand alone at the end, under another entry).
            if (index >= 0) view->InsertTranslation(text.c_str(), message.c_str(), FindEntryEnd(view->chatLines, entryKey));
        } else {
            TranslateResultLine("ChatAndDialog failed or empty result", success, message);
        }
        if (index >= 0) view->SetLinePending(index, false);
    }
    CWndManager* wnd = Windows();
    // Reached even when the view is gone, so a button that still exists comes back on each of
    // these paths.
    if (CWndBase* button = wnd ? wnd->GetWnd(buttonHandle) : nullptr) button->Enable(true);
}

// The global's name is kept as a bare pointer until the answer comes, so it must outlive the
// request; the callers pass a string literal or null.
void TranslateController::TranslateTextView(const char* global, int panelId, int viewId, int buttonId) {
    PanelControls c;
    if (!FindPanelControls(global, panelId, viewId, buttonId, &c)) return;
    auto* view = dynamic_cast<CWndMultiStatic*>(c.control);
    if (!view) return;
    const std::string text = JoinViewLines(*view);
    if (text.empty()) return;
    // Disabled before the request, because a cached text enables the button again inside
    // Translate.
    c.button->Enable(false);
    Translate(
        text,
        [this, global, panelId, viewId, buttonId, text](const std::string& result, bool success, uint32_t) {
            PanelControls again;
            if (!FindPanelControls(global, panelId, viewId, buttonId, &again)) return;
            if (auto* v = dynamic_cast<CWndMultiStatic*>(again.control)) OnTextResult(text, result, success, v, again.button);
        },
        0);
}

void TranslateController::TranslateFriendPanel() {
    TranslateTextView("WND_FRIEND", kFriendPanel, kFriendTextView, kFriendTranslateButton);
}

void TranslateController::TranslateTextPanel() {
    TranslateTextView(nullptr, kTextPanel, kTextPanelView, kTextTranslateButton);
}

// The source is the view's text with its colour codes, not the stripped key. Stored as the reverse
// entry, it lets the next press bring the text back as it was.
void TranslateController::OnTextResult(const std::string& source, const std::string& result, bool success,
                                       CWndMultiStatic* view, CWndBase* button) {
    if (success && !result.empty()) {
        // SetText has to come first: the reverse entry is keyed on the lines the view makes of the
        // result, which is what the next press will read.
        view->SetText(result.c_str());
        // The text as the view now holds it leads back to the source.
        if (cache_.Get(result).empty()) cache_.Put(JoinViewLines(*view), source);
    } else {
        TranslateResultLine("SimpleTranslate failed", success, source);
    }
    button->Enable(true);
}

// Works like TranslateTextView, but on an edit, whose text is read and written in one piece.
void TranslateController::TranslateEditPanel() {
    PanelControls c;
    if (!FindPanelControls(nullptr, kEditPanel, kEditPanelEdit, kEditTranslateButton, &c)) return;
    auto* edit = dynamic_cast<CWndEdit*>(c.control);
    if (!edit) return;
    const std::string text = edit->GetText();
    if (text.empty()) return;
    c.button->Enable(false);
    Translate(
        text,
        [this, text](const std::string& result, bool success, uint32_t) {
            PanelControls again;
            if (!FindPanelControls(nullptr, kEditPanel, kEditPanelEdit, kEditTranslateButton, &again)) return;
            OnEditResult(text, result, success, again.control, again.button);
        },
        0);
}

// Serves both the edit panel and the guild notice. A control that is not a CWndEdit takes the
// failure branch; the button is enabled either way.
void TranslateController::OnEditResult(const std::string& source, const std::string& result, bool success, CWndBase* edit,
                                       CWndBase* button) {
    auto* textEdit = dynamic_cast<CWndEdit*>(edit);
    if (success && !result.empty() && textEdit) {
        textEdit->SetText(result.c_str());
        // The reverse entry is written only when the result has no entry of its own yet, so an
        // existing translation of that text is not replaced.
        if (cache_.Get(result).empty()) cache_.Put(result, source);
    } else {
        TranslateResultLine("MultiEditTranslate failed", success, source);
    }
    button->Enable(true);
}

bool TranslateController::FindGuildNotice(GuildNotice* out) const {
    PanelControls c;
    if (!FindPanelControls("WND_GUILD", kGuildPanel, kGuildNoticeEdit, kGuildTranslateButton, &c)) return false;
    out->edit = dynamic_cast<CWndMultiEdit*>(c.control);
    // FindPanelControls succeeded just above, so the window manager and the panel both exist here.
    out->editButton = Windows()->FindChild(c.panel->handle, kGuildEditButton);
    out->button = c.button;
    // The member record is asked for last, so restriction is filled only when all the controls
    // were found. The function object is tested before its call because calling an unset one
    // throws.
    return out->edit && out->editButton && ownGuildMember && ownGuildMember(&out->restriction);
}

// The edit's own maxLines is the only record of which state the notice is in: 10 means the source,
// 20 the translation. The state is switched before Translate is called, as the callback may run
// inside it and reads maxLines.
void TranslateController::TranslateGuildNotice() {
    GuildNotice notice;
    if (!FindGuildNotice(&notice)) return;
    CWndMultiEdit* edit = notice.edit;
    CWndBase* editButton = notice.editButton;
    CWndBase* button = notice.button;
    const uint8_t restriction = notice.restriction;
    const std::string shown = edit->GetText();
    if (shown.empty()) return;
    const auto callback = [this, shown](const std::string& result, bool success, uint32_t) {
        OnGuildNoticeResult(shown, result, success);
    };
    if (edit->maxLines == kNoticeSourceLines) {
        edit->SetMaxLines(kNoticeTranslationLines);
        // The edit stays disabled for as long as the translation is shown; a successful answer
        // does not enable it, only the way back to the source or a failure does.
        edit->Enable(false);
        editButton->Enable(false);
        button->Enable(false);
        Translate(shown, callback, 0);
    } else if (edit->maxLines == kNoticeTranslationLines) {
        // The translation is shown: its reverse entry brings the source back.
        edit->SetMaxLines(kNoticeSourceLines);
        edit->Enable(true);
        editButton->Enable(restriction == 0);
        button->Enable(false);
        // If the cache no longer has the reverse entry, the shown translation goes to the server
        // like any other text.
        Translate(shown, callback, 0);
    } else {
        // Any other line count is put into the source state without a request, so the next press
        // starts a translation.
        edit->SetMaxLines(kNoticeSourceLines);
        edit->Enable(true);
        editButton->Enable(restriction == 0);
        button->Enable(true);
    }
}

void TranslateController::OnGuildNoticeResult(const std::string& source, const std::string& result, bool success) {
    GuildNotice notice;
    if (!FindGuildNotice(&notice)) return;
    CWndMultiEdit* edit = notice.edit;
    if (!success || result.empty()) {
        // Nothing to show: the notice stays as it is, back in its source state, editable.
        edit->SetMaxLines(kNoticeSourceLines);
        edit->Enable(true);
    }
    // The translate button is enabled in here; the edit button is left to the next line, which
    // needs the final maxLines.
    OnEditResult(source, result, success, edit, notice.button);
    // With restriction 0, a translation in 20 lines keeps the edit button off, while a restored
    // source or a failure, both at 10 lines, turns it on. Any other restriction keeps it off
    // throughout.
    notice.editButton->Enable(notice.restriction == 0 && (!success || edit->maxLines == kNoticeSourceLines));
}
