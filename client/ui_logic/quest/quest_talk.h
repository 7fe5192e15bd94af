// The NPC conversation window (WND_MESSAGE): the conversation text with the server's parameters
// written in and its options laid out under it; the talk action; the treasure-map panel reset.
#pragma once
#include <cstddef>
#include <string>

#include "client/ui/lua/lua_bind.h"

class TalkTextTable;

namespace quest_talk {

// At most this many bytes (whole characters) of a parameter are written into a text.
constexpr size_t kTalkParamBytes = 80;

// The conversation text expanded: each "%" followed by 1 to 9 is replaced by that parameter
// (at most 80 bytes of whole characters; a missing one by nothing); every other character,
// "%0" and a final "%" included, is copied. The walk stops at a byte that starts no character
// of the client's character set, so the result never ends inside a character.
std::string ExpandTalkText(const char* text, const TalkTextTable& params);

// game.settalkmessage (handle, text id): the expanded text into the handle's multi-line text,
// then the options' layout; pushes 1 when the options are shown under a long text, else 0.
int SetTalkMessageRow(lua_State* L);
// game.talkaction (n).
void TalkAction(LuaInt action);
// game.deletetreasuremap (kind): the kind's panel emptied (slots and extra control hidden,
// " 0/10", text 722), then the server is asked to delete that map.
void DeleteTreasureMap(LuaInt kind);

}  // namespace quest_talk
