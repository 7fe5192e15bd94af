// The shell's reaches into the libraries above it (chat, client identity, auto-play data, word
// filter). client/app may not include them, so they register these functions at start-up
// (veyrun_main.cpp calls their registration functions); an entry nobody registered does nothing.
// The game-world proc (kind 1) registers its factory with the proc manager (RegisterProcFactory).
#pragma once
#include <array>
#include <cstdint>

using ClientIdentityDigest = std::array<uint8_t, 16>;

struct ShellLinks {
    // CStageProc::AddSystemMessage (text, message kind): the chat windows that accept the kind.
    void (*addSystemMessage)(const char* text, int kind) = nullptr;
    // GetClientIdentityDigest (extra text or null): the cached 16-byte client identity digest.
    ClientIdentityDigest (*getClientIdentityDigest)(const char* extra) = nullptr;
    // CRobotData: Instance (false creates the single object when needed, true deletes it),
    // SetOwner (server id, account, character name, character id), Save (file or null).
    void (*robotDataInstance)(bool destroy) = nullptr;
    void (*robotDataSetOwner)(int serverId, const char* account, const char* charName, uint32_t charId) = nullptr;
    bool (*robotDataSave)(const char* file) = nullptr;
    // Word filter (client/social): LoadWordFilter (system file, mode), FreeWordFilter,
    // ContainsReservedWord (text), FilterBannedWords (text, mask, keep tokens).
    bool (*loadWordFilter)(const char* systemFile, int mode) = nullptr;
    void (*freeWordFilter)() = nullptr;
    bool (*containsReservedWord)(const char* text) = nullptr;
    bool (*filterBannedWords)(char* text, bool mask, bool keepTokens) = nullptr;
};

// The one table; the registration functions of the higher libraries fill it.
ShellLinks& GetShellLinks();
// Empties the table (tests).
void ResetShellLinks();

// The shell's calls, one line each over the table. Unregistered: nothing added, a zero
// digest, nothing saved, nothing loaded, and no word found.
void ShellAddSystemMessage(const char* text, int kind);
ClientIdentityDigest ShellGetClientIdentityDigest(const char* extra);
void ShellRobotDataInstance(bool destroy);
void ShellRobotDataSetOwner(int serverId, const char* account, const char* charName, uint32_t charId);
bool ShellRobotDataSave(const char* file);
bool ShellLoadWordFilter(const char* systemFile, int mode);
void ShellFreeWordFilter();
bool ShellContainsReservedWord(const char* text);
bool ShellFilterBannedWords(char* text, bool mask, bool keepTokens);

// The character-set digit ('0' + the system file's "charset" value) that the game window stores
// at start-up; one input of the client identity digest. '0' until set.
void SetClientCharsetDigit(char digit);
char GetClientCharsetDigit();
