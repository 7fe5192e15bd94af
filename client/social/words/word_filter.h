// The word filter: reserved names that nobody may take and banned words that are masked in player
// texts. Both lists come from the filter files that the system define file names; start-up loads
// them, exit releases them, and in between they are only read (on the window thread).
#pragma once

// Limits of the lists: filter files named by one list file, bytes of one entry (longer paths and
// entries are skipped, never cut), and the bytes of a text that the checks examine.
inline constexpr int kWordFilterMaxFiles = 32;
inline constexpr int kWordFilterMaxEntryBytes = 255;
inline constexpr int kWordFilterTextBytes = 1024;

// Replaces both lists with the words of the filter files that the list file names (the "load"
// values of its top-level "filter" elements, the first 32, read in that order). True when the list
// file and every filter file were read; the first filter file that fails ends the load, and the
// words of the files before it stay. A list file that cannot be read leaves both lists empty.
// mode is "reserved only": nonzero reads just the reserved words (start-up passes 0).
bool LoadWordFilter(const char* systemFile, int mode);
// Adds one filter file's words: every "text" of its top-level "reserved" elements to the reserved
// list and, unless reservedOnly, the colour-code tokens "/c#" and "/c$" and every "text" of its
// top-level "filter" elements to the banned list (lower-cased; empty and over-long ones skipped).
// False only when the file cannot be opened or parsed.
bool LoadWordFilterFile(const char* path, bool reservedOnly);
// Releases both lists (harmless when they are absent).
void FreeWordFilter();
// True when the text (its first 1024 bytes, lower-cased) contains a reserved word anywhere.
bool ContainsReservedWord(const char* text);
// mask false: true when the text (its first 1024 bytes, lower-cased) contains a banned word,
// colour-code tokens included. mask true: overwrites with '?' every occurrence of a banned word
// that starts and ends on character boundaries (the text keeps its length; the colour-code tokens
// are left alone when keepTokens is set) and answers whether anything was overwritten. A null
// text, an empty one, or absent lists: false, nothing written.
bool FilterBannedWords(char* text, bool mask, bool keepTokens);
// True between a load and the release.
bool IsWordFilterLoaded();

// Fills the shell's table (word filter entries).
void RegisterSocialLinks();
