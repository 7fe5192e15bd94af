// The language state; the folder word itself lives beside the engine's other start-up texts.
#include "client/data/strings/language.h"

#include "engine/charset/charset_kinds.h"
#include "engine/startup/startup_globals.h"

namespace {
int g_languageIndex = 1;
int g_ansiCodePage = 950;
}  // namespace

void SetLanguage(int languageIndex) {
    g_languageIndex = languageIndex;
    SetLanguageFolder(LanguageFolderName(languageIndex));
    g_ansiCodePage = CodePageForCharSetKind(CharSetKindForLanguage(languageIndex));
}

int GetLanguageIndex() { return g_languageIndex; }
int LanguageAnsiCodePage() { return g_ansiCodePage; }
