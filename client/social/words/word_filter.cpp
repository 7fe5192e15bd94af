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
    struct Links : ShellSocialLinks {
        bool LoadWordFilter(const char* systemFile, int mode) override { return ::LoadWordFilter(systemFile, mode); }
        void FreeWordFilter() override { ::FreeWordFilter(); }
        bool ContainsReservedWord(const char* text) override { return ::ContainsReservedWord(text); }
        bool FilterBannedWords(char* text, bool mask, bool keepTokens) override {
            return ::FilterBannedWords(text, mask, keepTokens);
        }
    };
    static Links links;
    SetShellSocialLinks(&links);
}
