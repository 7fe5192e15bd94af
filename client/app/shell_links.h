// The shell's reaches into the libraries above it (the game-world proc, chat, auto-play data,
// word filter). client/app may not include them, so they register these functions at start-up
// (veyrun_main.cpp calls their registration functions); an entry nobody registered does nothing.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

class CBaseProc;
class CProcManager;

using ClientIdentityDigest = std::array<uint8_t, 16>;

struct ShellLinks {
    // Proc kind 1, the game world (client/stage).
    std::unique_ptr<CBaseProc> (*createStageProc)(CProcManager* manager) = nullptr;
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

// The shell's calls, one line each over the table. Unregistered: no proc, nothing added, a zero
// digest, nothing saved, nothing loaded, and no word found.
// CreateStageProc is defined beside the proc manager (its one caller), where CBaseProc is whole:
//   if (!GetShellLinks().createStageProc) return nullptr; return GetShellLinks().createStageProc(m);
std::unique_ptr<CBaseProc> CreateStageProc(CProcManager* manager);
void ShellAddSystemMessage(const char* text, int kind);
ClientIdentityDigest ShellGetClientIdentityDigest(const char* extra);
void ShellRobotDataInstance(bool destroy);
void ShellRobotDataSetOwner(int serverId, const char* account, const char* charName, uint32_t charId);
bool ShellRobotDataSave(const char* file);
bool ShellLoadWordFilter(const char* systemFile, int mode);
void ShellFreeWordFilter();
bool ShellContainsReservedWord(const char* text);
bool ShellFilterBannedWords(char* text, bool mask, bool keepTokens);
