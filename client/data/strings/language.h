// The language state of the client: the language index (1 Traditional Chinese, 2 Simplified
// Chinese, 3 Japanese, 4 English, 5 Indonesian), its data folder word and the "ANSI code page"
// that conversions at the client's edges use. One setter sets all three together; the program
// entry, the command line and the tools call it.
#pragma once

// Sets the index (stored as given), the folder word (LanguageFolderName: "big5", "gb", "sjis",
// "eng", "big5" for any other index) and the ANSI code page (the code page of the edition's
// character set: 950, 936, 932, 1252, 1252; 950 for any other index).
void SetLanguage(int languageIndex);
int GetLanguageIndex();                // 1 until set
int LanguageAnsiCodePage();            // 950 until set
