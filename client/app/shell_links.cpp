// The table of the shell's upward reaches and its one-line callers.
#include "client/app/shell_links.h"

namespace {
char charsetDigit = '0';
ShellLinks& Links() {
    static ShellLinks links;
    return links;
}
}  // namespace

ShellLinks& GetShellLinks() { return Links(); }
void ResetShellLinks() { Links() = ShellLinks{}; }

void ShellAddSystemMessage(const char* text, int kind) {
    if (Links().addSystemMessage) Links().addSystemMessage(text, kind);
}
ClientIdentityDigest ShellGetClientIdentityDigest(const char* extra) {
    return Links().getClientIdentityDigest ? Links().getClientIdentityDigest(extra) : ClientIdentityDigest{};
}
void ShellRobotDataInstance(bool destroy) {
    if (Links().robotDataInstance) Links().robotDataInstance(destroy);
}
void ShellRobotDataSetOwner(int serverId, const char* account, const char* charName, uint32_t charId) {
    if (Links().robotDataSetOwner) Links().robotDataSetOwner(serverId, account, charName, charId);
}
bool ShellRobotDataSave(const char* file) { return Links().robotDataSave && Links().robotDataSave(file); }
bool ShellLoadWordFilter(const char* systemFile, int mode) {
    return Links().loadWordFilter && Links().loadWordFilter(systemFile, mode);
}
void ShellFreeWordFilter() {
    if (Links().freeWordFilter) Links().freeWordFilter();
}
bool ShellContainsReservedWord(const char* text) {
    return Links().containsReservedWord && Links().containsReservedWord(text);
}
bool ShellFilterBannedWords(char* text, bool mask, bool keepTokens) {
    return Links().filterBannedWords && Links().filterBannedWords(text, mask, keepTokens);
}

void SetClientCharsetDigit(char digit) { charsetDigit = digit; }
char GetClientCharsetDigit() { return charsetDigit; }
