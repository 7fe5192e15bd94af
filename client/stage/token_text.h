// A caption or name from a server message that may be a parameter token for a text id: the text
// of that id is shown in its place; either way whole characters within 32 bytes.
#pragma once
#include <cstddef>

#include "client/data/message/param_message.h"
#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"

// The token kind of a text of the string table ("kind 4").
inline constexpr int kTextTokenKind = 4;
inline constexpr size_t kTokenTextBytes = 32;

inline void ResolveTokenText(const char* text, char (&out)[kTokenTextBytes + 1]) {
    int id = 0;
    const char* shown = text ? text : "";
    if (veyrun::message::ParamMessage::ParseTokenId(shown, kTextTokenKind, &id)) {
        const char* replaced = GetMsgString(id);
        shown = replaced ? replaced : "";
    }
    CopyCharsN(out, shown, int(kTokenTextBytes));
}
