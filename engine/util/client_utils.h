// Small services the client's subsystems share: the diagnostic trace ring, the check of
// player-chosen names, the word table, text cutting and XML escaping, 555/565 pixels, folder
// helpers, the Steam-launch test and the debug print.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/util/format_checked.h"

// 64 entries, taken round robin with an atomic counter: safe from any thread.
class CTraceRing {
public:
    static constexpr uint32_t kEntries = 64;
    struct Entry {
        const char* name = nullptr;  // a text that lives as long as the program (a literal)
        const void* data = nullptr;
        int32_t value = 0;
        uint32_t tick = 0;  // ClockTickCount at the time of recording
    };
    void Record(const char* name, const void* data, int32_t value);
    uint32_t Counter() const { return counter_.load(std::memory_order_relaxed); }
    const Entry& At(uint32_t index) const { return entries_[index % kEntries]; }

private:
    std::atomic<uint32_t> counter_{0};
    Entry entries_[kEntries];
};
// The engine's one trace ring.
CTraceRing& GetTraceRing();
inline void TraceRecord(const char* name, const void* data = nullptr, int32_t value = 0) { GetTraceRing().Record(name, data, value); }

// True when a name typed by a player is acceptable (see the forbidden single-byte characters
// in the source); double-byte characters always pass, an invalid character never does.
bool IsValidName(const char* text, bool allowEmpty, bool allowColourTag);

// Word table: 16 words of at most 64 bytes.
constexpr int kWordEntries = 16;
constexpr int kWordEntryBytes = 64;
// A list of zero-terminated texts ended by an empty text (at most listSize bytes read).
int SplitWords(const char* list, size_t listSize);
const char* GetWordEntry(int n);  // "" outside the filled words
// Splits a line at spaces, a double-quoted part being one word.
int SplitQuotedWords(const char* text);

// The general bounded copy: whole characters within n bytes (destination of n + 1 bytes).
char* StrCopyN(char* destination, const char* source, int n);
// Fits a text into width display columns and the destination's size, ending a cut text with "..".
char* StrTruncateChars(char* destination, size_t destinationSize, const char* source, int width);
// Replaces line feed, '"', '&', '\'', '<' and '>' by entities; never writes a piece that would
// leave no room for the terminator; always terminates (size > 0). Returns the length written.
size_t XmlEscape(const char* source, char* destination, size_t size);

// In place over bytes / 2 pixels.
void Convert555To565(uint16_t* pixels, size_t bytes);
void Convert565To555(uint16_t* pixels, size_t bytes);

// True when the folder exists afterwards.
bool MakeDirectory(const char* path);
// Removes one leading backslash and appends one unless the path is empty or ends with one.
void NormalizeFolderPath(std::string& path);
bool IsSteamLaunch();
// Formats (at most 499 characters) and writes the text to the standard error (the debugger
// output of this platform). The format is the caller's own text.
void DebugPrintMonitorText(const char* text);
template <class... Args>
void DebugPrintMonitor(const char* format, const Args&... args) {
    if (!format) return;
    char text[500];
    FormatChecked(text, sizeof text, format, args...);
    DebugPrintMonitorText(text);
}
// Deletes every file of the folder "face" that the wildcard pattern (one name, no folder)
// matches; returns how many were deleted.
int DeleteFaceFiles(const char* pattern);
