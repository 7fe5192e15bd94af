// The chat input parser's pieces: the decimal reader of the slash commands' arguments and the
// slash-command table as data (CStageProc::ParseChatInput reads both).
#pragma once
#include <cstdint>
#include <span>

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
