// The word filter: reserved names and banned words. The lists come with the social features;
// until then they are empty, so nothing is reserved or banned.
#pragma once

// Loads the lists named by the system file (mode 0); true.
bool LoadWordFilter(const char* systemFile, int mode);
void FreeWordFilter();
// True when the lower-cased text contains a reserved name.
bool ContainsReservedWord(const char* text);
// With mask off: true when the lower-cased text (at most 1024 bytes) contains a banned word; with
// mask on the banned words are masked in place.
bool FilterBannedWords(char* text, bool mask, bool keepTokens);
bool IsWordFilterLoaded();

// Fills the shell's table (word filter entries).
void RegisterSocialLinks();
