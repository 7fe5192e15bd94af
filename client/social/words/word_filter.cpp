// Word filter with empty lists, and its entries in the shell's table.
#include "client/social/words/word_filter.h"

#include "client/app/shell_links.h"

namespace {
bool loaded = false;
}

bool LoadWordFilter(const char*, int) {
    loaded = true;
    return true;
}
void FreeWordFilter() { loaded = false; }
bool ContainsReservedWord(const char*) { return false; }
bool FilterBannedWords(char*, bool, bool) { return false; }
bool IsWordFilterLoaded() { return loaded; }

void RegisterSocialLinks() {
    ShellLinks& links = GetShellLinks();
    links.loadWordFilter = LoadWordFilter;
    links.freeWordFilter = FreeWordFilter;
    links.containsReservedWord = ContainsReservedWord;
    links.filterBannedWords = FilterBannedWords;
}
