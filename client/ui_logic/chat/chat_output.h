// The lines of the chat area: spoken, channel and whispered lines, the system lines of every
// subsystem and the chat-room lines. The four chat windows (tabs) each have a filter that says
// which channels and which system-message kinds they show; system lines of the strip kinds 0 to 3
// also run along the experience and gold strips. Windows are found again through their Lua
// globals before every line, since the scripts may have made them anew.
#pragma once
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

// A chat channel: the chat kinds of the server's messages that map to it and the format text of
// its lines (the speaker's name and the text).
struct ChatChannel {
    int channel;
    int formatText;
    std::array<int, 4> chatKinds;  // -1: no more
};

// The server's chat kind as a channel (1 to 8; every kind not listed is channel 8).
int ChatKindToFilterGroup(int chatKind);
// The row of a channel; a channel outside 0 to 8 is channel 8 (never shown).
const ChatChannel& ChatChannelOf(int channel);

class ChatOutput {
public:
    static constexpr int kWindows = 4;
    static constexpr int kFilterBytes = 9;
    static constexpr int kWhisperChannel = 5;
    // The byte of the system-message kinds: bit k shows kind k (as a channel byte: channel 6).
    static constexpr int kSystemKindsByte = 6;
    static constexpr int kNeverShownChannel = 8;
    static constexpr int kNoCurrentWindow = INT_MAX;
    // Lines are cut at these sizes (terminator included), by whole characters.
    static constexpr size_t kLineBytes = 2048;
    static constexpr size_t kSystemLineBytes = 1024;
    static constexpr size_t kWhisperPartnerBytes = 32;

    ChatOutput() { ResetFilters(); }

    // The filters the stage starts with: window 0 shows channels 0 to 7, window 1 channels 3, 5,
    // 6 and 7, window 2 channels 4, 5, 6 and 7, window 3 channels 5, 6 and 7.
    void ResetFilters();
    void ResetChannelFilters() { ResetFilters(); }
    // The filter the server keeps for a tab: channels 0 to 4 from bits 0 to 4 of the mask, the
    // system kinds byte from the mode. False (nothing changed) for a tab outside 0 to 3.
    bool SetStoredFilter(int tab, int channelMask, int mode);
    // True when window i shows system messages of the kind (kinds 8 and above never).
    bool ShowsSystemKind(int window, int kind) const;
    // True when window i shows lines of the channel (channel 8, and any channel outside 0 to 8,
    // never).
    bool ShowsChannel(int window, int channel) const;

    // A system line: on both strips for kinds 0 to 3 when both exist; then, formatted with text
    // 195 (at most 1024 bytes), into every chat window (or only the current one) whose filter
    // shows the kind; marked: the line's mark. False when no chat window exists, so the caller may
    // keep the line elsewhere.
    bool AddSystemMessage(const char* text, int kind, bool currentWindowOnly, bool marked = false);
    // A line of a channel, said by the speaker; ownName is the own character's name (null: no own
    // character, nothing is shown). Unless the channel is 6 or the line is unfiltered, a copy of
    // the text is masked by the word filter first.
    void AddChatLine(const char* text, int channel, const char* speaker, bool unfiltered, const char* ownName);
    // A whispered line (shown by the tabs that show channel 5). A received one makes the speaker
    // the last whisper partner (kept in *partner); the echo of an own whisper names the receiver.
    void AddWhisperLine(const char* text, const char* speaker, const char* receiver, bool marked, const char* ownName,
                        std::string* partner);
    // A notice of a chat room: the format text with (name, text), in all four windows whatever
    // their filters.
    void AddChatNoticeLine(const char* name, int formatText, const char* text, const char* ownName);

    std::array<std::array<uint8_t, kFilterBytes>, kWindows> filters{};
    // The selected chat tab (kNoCurrentWindow: none).
    int currentWindow = kNoCurrentWindow;
};

// The text masked by the word filter (keepTokens: colour-code tokens are left alone); the
// caller's text is never written.
std::string MaskedChatText(const char* text, bool keepTokens);
// The text cut to at most limit - 1 bytes of whole characters of the current character set.
std::string CutToWholeChars(std::string text, size_t limit);
