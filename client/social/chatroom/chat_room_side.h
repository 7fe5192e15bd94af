// The chat-room side of the conversation messages, which the stage's handlers hand over whole
// (from the message id on): a line said in a private conversation (message 294 of kind 8) is
// written into the conversation's window. The other messages change nothing here yet.
#pragma once
#include <cstdint>
#include <span>

class CStageProc;
class CChatRoomTable;

void ChatRoomSideMessage(CStageProc& proc, const CChatRoomTable& conversations, std::span<const uint8_t> message);
