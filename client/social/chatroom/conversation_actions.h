// What the conversation windows' buttons do (the rows "chatroomadd", "chatroomrefresh",
// "chatroomjoin", "chatroomleave", "chatroomkick", "chatroommaster", "chatroomsend",
// "friendmessage", "messageinviteok", "messageclose" and "messagesend" of "game"): the
// conversation requests, read from the friend window (room name 1222, refresh button 1209, room
// list 1213, friend tree 2330), the room window WND_CHATROOM (member list 1242, edit 1239) and a
// private conversation's window (edit 2915) and invitation window (list 2940). A room or
// conversation window keeps its conversation id as its data word; a list row keeps its room or
// character id as its row value.
#pragma once
#include <cstdint>

class CStageProc;
class SocialRecords;

class ConversationActions {
public:
    static constexpr int kRoomFullText = 610;
    ConversationActions(CStageProc& proc, SocialRecords& social) : proc_(proc), social_(social) {}

    void OpenRoom();
    // The room list asked for at most once every 1,800 ticks; a press in between refills the list
    // from the rooms already known.
    void RefreshRooms();
    void JoinRoom();
    void LeaveRoom();
    void KickMember();
    void HandOverRoom();
    void SayInRoom(uint32_t window);
    // A private conversation with the selected friend: not with ten open, not twice with the same
    // friend, not with an off-line friend.
    void OpenWithFriend();
    // The invitation window's friends into its conversation (nothing past twelve members).
    void InviteFriends(uint32_t window);
    void CloseConversation(uint32_t window);
    void SayInConversation(uint32_t window);

private:
    CStageProc& proc_;
    SocialRecords& social_;
};

// Registers the rows of "game" listed above.
void RegisterConversationActionRows();
