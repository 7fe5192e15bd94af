// The diagnostic lines the game's features write to standard output ("[Translate] ...",
// "[IAP] ...", data checks): one line each, always UTF-8, never written to a log file. A text
// must hold no private content (tokens, chat lines, mail or translation texts): pass those
// through RedactText / RedactUrl (engine/util/redact.h) first.
#pragma once
#include <string_view>

// A line in UTF-8 (each byte of a sequence that is not UTF-8 shows as '?'). Ends with '\n'; a line end
// or other control byte inside shows as '?'.
void FeatureConsoleLine(std::string_view utf8);
// A line whose text is held in the Big5 code page (code page 950), converted to UTF-8.
void FeatureConsoleLineBig5(std::string_view big5);
