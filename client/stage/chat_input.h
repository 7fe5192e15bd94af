// The chat input parser's pieces: the decimal reader of the slash commands' arguments and the
// slash-command table as data (CStageProc::ParseChatInput reads both).
#pragma once
#include <cstdint>
#include <deque>
#include <span>
#include <string>

class CStageProc;

// A decimal number from the start of a text: leading blanks and tabs skipped, an optional sign,
// then the digits up to the first other character; 0 without digits (or for a null text). A
// value beyond 32 bits stops at the nearer end of the range.
int32_t ReadChatNumber(const char* text);

// One slash command: its name (compared without regard to letter case), whether it needs bit 31
// of the own character's state flags (without it the command does nothing, and the line is still
// taken), and what it does with the argument text.
struct SlashCommand {
    const char* name;
    bool needsStateBit31;
    // Null: the command belongs to a feature not built yet; it does nothing and takes the line.
    void (*run)(CStageProc& proc, const char* argument);
};
std::span<const SlashCommand> SlashCommands();

// The chat edit's state kept by the proc: the burst of lines sent (the flood limit) and the
// input history with its recall index.
struct ChatInputState {
    // At most this many lines within this many milliseconds of the burst's start.
    static constexpr int kBurstLines = 3;
    static constexpr uint32_t kBurstMs = 5000, kFirstBurstBack = 3000;
    static constexpr size_t kHistoryLines = 20, kHistoryBytes = 120;
    // Edit keys of the history: the previous and the next line.
    static constexpr uint32_t kRecallPrevious = 3, kRecallNext = 4;

    // True when a line may go now (the burst is counted on by Sent).
    bool MayPost(uint32_t now);
    void Sent(uint32_t now);
    // Keeps a line (whole characters within 120 bytes), the oldest dropped at 20.
    void AddHistory(const char* line);
    // The line the key recalls (null for an empty history or another key).
    const std::string* Recall(uint32_t key);

    int burstCount = 0;
    uint32_t burstStart = 0;
    bool burstStarted = false;
    std::deque<std::string> history;
    int recall = -1;
};
