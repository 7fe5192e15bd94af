// The chat-room side of the chat-room messages, which the stage's handlers hand over whole (from
// the message id on): for public rooms (kind 6) the room list of the friend window, the room's
// window with its members and lines and the directory; for private rooms (kind 8) the member
// lists and lines of each room's window. Each message is decoded whole before anything changes.
#pragma once
#include <cstdint>
#include <span>

class CStageProc;
class CChatRoomTable;
class CChatRoomDirectory;

void ChatRoomSideMessage(CStageProc& proc, CChatRoomTable& rooms, CChatRoomDirectory& directory,
                         std::span<const uint8_t> message);
