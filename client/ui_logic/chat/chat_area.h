// The chat area around the chat lines: the windows stacked above the chat window (the new-mail
// notice, the minimised chat room, the open conversations), the speech mode, a chat tab's
// channel filter (its check boxes and the request that stores it), the whisper-name list, and
// the state icons of the own character (WND_CHAT), a party member (WND_PARTNER_MAGIC) and the own
// pet (WND_PET_INFO).
#pragma once
#include <cstdint>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/wnd/wnd_manager.h"

class CStageProc;

namespace chat_area {

// The first state icon control and the last control of each group; a state's icon is the Magic
// record's icon + 450.
inline constexpr int kFirstBuffControl = 390, kLastBuffControl = 404, kFirstDebuffControl = 405,
                     kLastDebuffControl = 414, kStateIconBase = 450;
inline constexpr int kSpeechModes = 7;
// The filter window's check boxes: channels 0 to 4, then the three option boxes.
inline constexpr int kFirstChannelBox = 422, kFirstOptionBox = 428;
inline constexpr int kChannelFilterCommand = 7;

// The windows above WND_CHAT, left to right on one line: y is the chat window's top less 18 (the
// Lua global SYSTEM_CHANNEL_SIZE 0) or less 4; the new-mail notice (the top-level window of
// definition 3351) at (153, y - 1) while it is shown, then WND_CHATROOM_MIN (while WND_CHATROOM exists) and each conversation window of the
// conversation table (ascending ids) 20 pixels apart, from x = 153 or 175 after the notice.
void LayoutChatWnds(CStageProc& proc);
// SYSTEM_CUR_SPEECH one up (6 wraps to 0) or down (0 wraps to 6), then Lua SetCurSpeechIcon.
void StepSpeechMode(int step);
// The filter window of chat tab SYSTEM_CUR_CHANNEL: its boxes become the tab's channel flags
// (0xFF on) and bits 0 to 2 of its system-kinds byte, and generic command 7 stores them (bits 0
// to 4 the channel boxes, bit 5 box 428, bit 6 box 430, bit 7 box 429, bit 15, the tab from bit
// 16). A tab outside 0 to 3 changes and sends nothing.
void SendChannelFilter(CStageProc& proc, WndHandle window);
// The filter window's boxes switched on from the tab's record (never off: the window is new).
void InitChannelFilter(WndHandle window);
// One row per recent whisper partner appended to the list.
void FillTellList(CStageProc& proc, WndHandle list);
// The state icons. Own character: every state in id order but those whose Magic record has flag
// 0x40000, buffs into 390-404 and debuffs (flag 0x1) into 405-414, a state beyond its group not
// shown; user value the Magic id; translucent (0x10) in its last 30 seconds. Pet: at most five
// of each (390-394, 405-409), hidden-flag states shown too. Member 0 to 4: its ten buff ids into
// 390.., ten debuff ids into 400.. (ids 0 and hidden records skipped), no time test; another
// member only hides 390-409. After the own row, the minimised chat room and the new-mail notice
// are put back above the chat window in the z-order.
void UpdateStateIcons(CStageProc& proc);
void UpdatePetStateIcons(CStageProc& proc);
void UpdatePartnerStateIcons(CStageProc& proc, int member);

}  // namespace chat_area

// game.setminwnd, game.initchfilter(window), game.updatechfilter(window),
// game.updatetelllist(list), game.updatemagicstate([member]).
void SetMinWnd();
void InitChFilter(LuaNum window);
void UpdateChFilter(LuaNum window);
void UpdateTellList(LuaNum list);
void UpdateMagicState(lua_State* L, LuaOpt<LuaInt> member);
