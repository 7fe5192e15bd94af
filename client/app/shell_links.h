// The shell's reaches into the libraries above it (client identity, auto-play data, word filter;
// its system lines go through the toolkit's UiWindowLogic): one interface per library, made from its rows in shell_link_ops.def. client/app may
// not include those libraries, so each registers its implementation at start-up (veyrun_main.cpp
// calls their registration functions); while none is registered the interface's neutral answers
// hold. The game-world proc (kind 1) registers its factory with the proc manager
// (RegisterProcFactory).
#pragma once
#include <array>
#include <cstdint>

#include "engine/core/seam_list.h"

using ClientIdentityDigest = std::array<uint8_t, 16>;

class ShellStageLinks {
public:
    virtual ~ShellStageLinks() = default;
#define SHELL_STAGE_OP SEAM_VIRTUAL
#include "client/app/shell_link_ops.def"
#undef SHELL_STAGE_OP
};

class ShellProgressionLinks {
public:
    virtual ~ShellProgressionLinks() = default;
#define SHELL_PROGRESSION_OP SEAM_VIRTUAL
#include "client/app/shell_link_ops.def"
#undef SHELL_PROGRESSION_OP
};

class ShellSocialLinks {
public:
    virtual ~ShellSocialLinks() = default;
#define SHELL_SOCIAL_OP SEAM_VIRTUAL
#include "client/app/shell_link_ops.def"
#undef SHELL_SOCIAL_OP
};

// The registrations (null unregisters); the objects live as long as the program. The getters
// answer the registered implementation, else the neutral one.
void SetShellStageLinks(ShellStageLinks* links);
void SetShellProgressionLinks(ShellProgressionLinks* links);
void SetShellSocialLinks(ShellSocialLinks* links);
ShellStageLinks& GetShellStageLinks();
ShellProgressionLinks& GetShellProgressionLinks();
ShellSocialLinks& GetShellSocialLinks();
// Unregisters all three (tests).
void ResetShellLinks();

// The shell's calls, one line each. Unregistered: a zero digest, nothing saved, nothing loaded,
// and no word found.
inline ClientIdentityDigest ShellGetClientIdentityDigest(const char* extra) {
    return GetShellStageLinks().GetClientIdentityDigest(extra);
}
inline void ShellRobotDataInstance(bool destroy) { GetShellProgressionLinks().RobotDataInstance(destroy); }
inline void ShellRobotDataSetOwner(int serverId, const char* account, const char* charName, uint32_t charId) {
    GetShellProgressionLinks().RobotDataSetOwner(serverId, account, charName, charId);
}
inline bool ShellRobotDataSave(const char* file) { return GetShellProgressionLinks().RobotDataSave(file); }
inline bool ShellLoadWordFilter(const char* systemFile, int mode) {
    return GetShellSocialLinks().LoadWordFilter(systemFile, mode);
}
inline void ShellFreeWordFilter() { GetShellSocialLinks().FreeWordFilter(); }
inline bool ShellContainsReservedWord(const char* text) { return GetShellSocialLinks().ContainsReservedWord(text); }
inline bool ShellFilterBannedWords(char* text, bool mask, bool keepTokens) {
    return GetShellSocialLinks().FilterBannedWords(text, mask, keepTokens);
}

// The character-set digit ('0' + the system file's "charset" value) that the game window stores
// at start-up; one input of the client identity digest. '0' until set.
void SetClientCharsetDigit(char digit);
char GetClientCharsetDigit();
