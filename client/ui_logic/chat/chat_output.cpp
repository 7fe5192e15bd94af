// The lines of the chat area.
#include "client/ui_logic/chat/chat_output.h"

#include <cstring>

#include "client/app/shell_links.h"
#include "client/data/strings/string_tables.h"
#include "client/ui/game_controls/chat_statics.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"

namespace {

constexpr int kSystemLineText = 195;
constexpr int kOwnSpeechText = 197;
constexpr int kReceivedWhisperText = 179, kReceivedMarkedWhisperText = 798;
constexpr int kOwnWhisperText = 178, kOwnMarkedWhisperText = 797;
// The channel whose colour-code tokens the word filter matches too.
constexpr int kTokensFilteredChannel = 1;
// Lines of this channel skip the word filter, and their format takes the text alone, without a
// speaker.
constexpr int kUnmaskedChannel = 6;

// The position of a row must equal its channel number, because ChatChannelOf indexes the table
// directly. Channel 0 lists no chat kinds, so ChatKindToFilterGroup never returns it.
constexpr ChatChannel kChannels[] = {
    {0, 196, {-1, -1, -1, -1}},  // normal speech
    {1, 181, {2, 11, 13, 16}},
    {2, 198, {10, -1, -1, -1}},
    {3, 187, {4, -1, -1, -1}},
    {4, 199, {5, -1, -1, -1}},
    {5, kReceivedWhisperText, {3, -1, -1, -1}},
    {6, kSystemLineText, {0, 1, 12, -1}},
    {7, 1845, {14, -1, -1, -1}},
    {ChatOutput::kNeverShownChannel, 0, {-1, -1, -1, -1}},
};
// Keeps index 8, the fallback row, inside the table; it checks the number of rows, not their
// order.
static_assert(std::size(kChannels) == ChatOutput::kFilterBytes);

constexpr const char* kChatWindowGlobals[ChatOutput::kWindows] = {"WND_CHAT_CONTENT_0", "WND_CHAT_CONTENT_1",
                                                                   "WND_CHAT_CONTENT_2", "WND_CHAT_CONTENT_3"};

// Null when there is no window manager, when the global is 0, or when the handle belongs to a
// window of another type, so callers need a single null test.
template <class T>
T* WindowOfGlobal(const char* name) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return nullptr;
    const uint32_t handle = GetLua().GetGlobalNumber(name);
    return handle ? dynamic_cast<T*>(manager->GetWnd(handle)) : nullptr;
}

struct ChatWindows {
    CWndMultiStatic* at[ChatOutput::kWindows] = {};
    bool any = false;
};
// A missing tab leaves a null slot, which callers must test; the any flag only says that at least
// one tab was found.
ChatWindows FindChatWindows() {
    ChatWindows windows;
    for (int i = 0; i < ChatOutput::kWindows; ++i) {
        windows.at[i] = WindowOfGlobal<CWndMultiStatic>(kChatWindowGlobals[i]);
        windows.any = windows.any || windows.at[i];
    }
    return windows;
}

// A line of a format text with its two texts; a missing format text shows the texts themselves.
std::string FormatLine(int formatText, const char* first, const char* second, size_t limit) {
    const char* format = GetMsgString(formatText);
    // With a missing or empty format the first text is dropped and the second stands alone.
    std::string line = format && *format ? FormatCheckedString(format, first ? first : "", second ? second : "")
                                         : std::string(second ? second : "");
    return CutToWholeChars(std::move(line), limit);
}

// A null name equals nothing, so a line without a speaker never counts as the player's own.
bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

// The test for kind >= 0 keeps an incoming -1 from matching the unused slots, which would give
// channel 0. Kind 13 gives channel 1; kind 7 is in no row and gives channel 8.
int ChatKindToFilterGroup(int chatKind) {
    for (const ChatChannel& row : kChannels)
        for (int kind : row.chatKinds)
            if (kind >= 0 && kind == chatKind) return row.channel;
    return ChatOutput::kNeverShownChannel;
}

const ChatChannel& ChatChannelOf(int channel) {
    // The number is replaced before it is used as an index, so -1 or 9 reads row 8.
    if (channel < 0 || channel >= ChatOutput::kFilterBytes) channel = ChatOutput::kNeverShownChannel;
    return kChannels[channel];
}

std::string MaskedChatText(const char* text, bool keepTokens) {
    std::string copy = text ? text : "";
    // The filter writes into the buffer it is given, hence the private copy.
    ShellFilterBannedWords(copy.data(), true, keepTokens);
    return copy;
}

std::string CutToWholeChars(std::string text, size_t limit) {
    // The limit counts the terminator: with limit 32, 31 bytes pass unchanged and 32 are cut to at
    // most 31.
    if (text.size() < limit) return text;
    // A limit of 0 is handled apart, since limit - 1 would wrap around in the unsigned type.
    StrTruncateBytes(text.data(), limit ? int(limit - 1) : 0);
    // The cut happens inside the buffer and the string does not notice it; without this its size
    // would still be the old one.
    text.resize(std::strlen(text.c_str()));
    return text;
}

void ChatOutput::ResetFilters() {
    // Clearing first leaves byte 8 at 0 in all four tabs. Byte 6 is then set to 0xFF in each of
    // them, which switches on system kinds 0 to 7 as well as channel 6.
    for (auto& filter : filters) filter.fill(0);
    for (int c = 0; c <= 7; ++c) filters[0][size_t(c)] = 0xFF;
    for (int c : {3, 5, 6, 7}) filters[1][size_t(c)] = 0xFF;
    for (int c : {4, 5, 6, 7}) filters[2][size_t(c)] = 0xFF;
    for (int c : {5, 6, 7}) filters[3][size_t(c)] = 0xFF;
}

bool ChatOutput::SetStoredFilter(int tab, int channelMask, int mode) {
    if (tab < 0 || tab >= kWindows) return false;
    auto& filter = filters[size_t(tab)];
    // Mask 9 (binary 01001) switches on channels 0 and 3 and switches off 1, 2 and 4. Bytes 5, 7
    // and 8 keep their values.
    for (int c = 0; c <= 4; ++c) filter[size_t(c)] = (channelMask >> c & 1) ? 0xFF : 0;
    // Only the low eight bits of the mode are kept. A mode of 0 also hides channel 6, because
    // ShowsChannel reads this same byte.
    filter[kSystemKindsByte] = uint8_t(mode);
    return true;
}

bool ChatOutput::ShowsSystemKind(int window, int kind) const {
    if (window < 0 || window >= kWindows || kind < 0 || kind > 7) return false;
    // A byte of 5 (binary 101) shows kinds 0 and 2.
    return (filters[size_t(window)][kSystemKindsByte] >> kind & 1) != 0;
}

bool ChatOutput::ShowsChannel(int window, int channel) const {
    if (window < 0 || window >= kWindows || channel < 0 || channel >= kNeverShownChannel) return false;
    // Channel 6 counts as shown as soon as one system kind is on.
    return filters[size_t(window)][size_t(channel)] != 0;
}

bool ChatOutput::AddSystemMessage(const char* text, int kind, bool currentWindowOnly, bool marked) {
    if (!text) text = "";
    CWndExpGoldStatic* strip = WindowOfGlobal<CWndExpGoldStatic>("WND_EXPGOLD");
    CWndExpGoldStatic* stripBack = WindowOfGlobal<CWndExpGoldStatic>("WND_EXPGOLDBACK");
    // The strips get the raw text, before the chat windows are looked up, so they may already show
    // a message for which this method returns false.
    if (strip && stripBack && kind >= 0 && kind <= 3) {
        strip->AddMessage(text, kind);
        stripBack->AddMessage(text, kind);
    }
    const ChatWindows windows = FindChatWindows();
    if (!windows.any) return false;
    const char* format = GetMsgString(kSystemLineText);
    // The fallback "%s" keeps the message an argument, so a percent sign in it is not read as a
    // format.
    const std::string line =
        CutToWholeChars(FormatCheckedString(format && *format ? format : "%s", text), kSystemLineBytes);
    for (int i = 0; i < kWindows; ++i) {
        // With no tab selected, currentWindow is INT_MAX and matches no index: the line is added
        // nowhere, yet the result is still true.
        if (currentWindowOnly && i != currentWindow) continue;
        if (windows.at[i] && ShowsSystemKind(i, kind)) windows.at[i]->AddLine(line.c_str(), 0, WndLineData{}, marked);
    }
    return true;
}

void ChatOutput::AddChatLine(const char* text, int channel, const char* speaker, bool unfiltered,
                             const char* ownName) {
    const ChatChannel& row = ChatChannelOf(channel);
    // Channel 1 is the one channel that passes keepTokens as false.
    const std::string shown = unfiltered || row.channel == kUnmaskedChannel
                                  ? std::string(text ? text : "")
                                  : MaskedChatText(text, row.channel != kTokensFilteredChannel);
    if (!ownName) return;
    // Own normal speech takes text 197 in place of 196; on other channels the own lines look like
    // anyone's.
    const int format = row.channel == 0 && SameName(speaker, ownName) ? kOwnSpeechText : row.formatText;
    const ChatWindows windows = FindChatWindows();
    // Channel 6 is the server's system chat: its format is the system line's, which takes the
    // text alone (given the speaker first it would show the name in place of the line).
    const std::string line = row.channel == kUnmaskedChannel
                                 ? CutToWholeChars(FormatCheckedString(GetMsgString(format), shown), kLineBytes)
                                 : FormatLine(format, speaker, shown.c_str(), kLineBytes);
    // The speaker's name travels with the line as its data, apart from the visible text.
    const WndLineData name = WndLineData::Text(speaker ? speaker : "");
    for (int i = 0; i < kWindows; ++i)
        if (windows.at[i] && ShowsChannel(i, row.channel))
            windows.at[i]->AddLine(line.c_str(), 0, name, row.channel != kUnmaskedChannel);
}

void ChatOutput::AddWhisperLine(const char* text, const char* speaker, const char* receiver, bool marked,
                                const char* ownName, std::string* partner) {
    if (!ownName) return;
    const std::string shown = MaskedChatText(text, true);
    std::string line;
    // The direction follows from the speaker alone: any name but the own one, null included, means
    // a received whisper.
    if (!SameName(speaker, ownName)) {
        line = FormatLine(marked ? kReceivedMarkedWhisperText : kReceivedWhisperText, speaker, shown.c_str(), kLineBytes);
        // Stored whether or not a tab shows the line, and cut to at most 31 bytes. An own whisper
        // leaves the partner unchanged.
        if (partner) *partner = CutToWholeChars(speaker ? speaker : "", kWhisperPartnerBytes);
    } else {
        line = FormatLine(marked ? kOwnMarkedWhisperText : kOwnWhisperText, receiver, shown.c_str(), kLineBytes);
    }
    const ChatWindows windows = FindChatWindows();
    // For an own whisper this is the own name, although the visible text names the receiver.
    const WndLineData name = WndLineData::Text(speaker ? speaker : "");
    for (int i = 0; i < kWindows; ++i)
        if (windows.at[i] && ShowsChannel(i, kWhisperChannel)) windows.at[i]->AddLine(line.c_str(), 0, name, 1);
}

void ChatOutput::AddChatNoticeLine(const char* name, int formatText, const char* text, const char* ownName) {
    if (!ownName) return;
    const std::string shown = MaskedChatText(text, true);
    const std::string line = FormatLine(formatText, name, shown.c_str(), kLineBytes);
    const ChatWindows windows = FindChatWindows();
    // No ShowsChannel test here, and the line data stays empty, so the name appears in the text
    // only.
    for (CWndMultiStatic* wnd : windows.at)
        if (wnd) wnd->AddLine(line.c_str(), 0, WndLineData{}, 1);
}
