// Channel lines, whispers, shouts and the conversation messages through the offline stage proc,
// with messages made by the local server's encoders: which kinds reach the chat and which the
// banners and queues, the black list against flag bit 3, a failed whisper's text 180, the whisper
// partners kept only for whispers to the own character; which conversation messages go to the
// conversation table, the windows, the chat-room side and the chat, member entries with short
// tails and one that runs past the message.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "client/app/settings/login_state.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace chat_conversation_test {

using stage_test::Join;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A message (by the local server's encoder from the values), the calls it makes, and a flag that
// gives an operation the answer 1 (or, where said, takes it away).
struct ConversationCase {
    int id;
    std::string values, calls;
    bool flag = false;
};

class ConversationWorld {
public:
    ConversationWorld() {
        testing_support::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        testing_support::WriteFile(dir_ / "msg.xml", R"(<root><string id="180" text="%s did not get it"/>
            <string id="598" text="%s joined"/><string id="599" text="%s left"/><string id="600" text="members"/>
            <string id="620" text="%s came in"/><string id="1846" text="%s is near"/></root>)");
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(20001, true)) sprites.mainPlayer = own->handle;
        h.stage().Character().Own().id = 20001;
        savedServer_ = GetLoginState().serverId;
        GetLoginState().serverId = 1;
        std::snprintf(h.stage().Character().Own().name, sizeof h.stage().Character().Own().name, "%s", "Hero");
    }
    ~ConversationWorld() {
        GetLoginState().serverId = savedServer_;
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        FreeStringTables();
        FreeAllThings();
    }
    // Each case received alone: the operation `answered` answers 1 when the case's flag equals
    // flagAnswers.
    void Play(std::span<const ConversationCase> cases, const char* answered, bool flagAnswers) {
        std::vector<stage_test::ServerMessage> asked;
        for (const ConversationCase& c : cases) asked.push_back({c.id, c.values});
        const std::vector<std::vector<uint8_t>> messages = stage_test::EncodeServerMessages(asked);
        for (size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(std::to_string(cases[k].id) + " " + cases[k].values);
            stage_test::SeamCalls().clear();
            stage_test::SeamAnswers().clear();
            if (cases[k].flag == flagAnswers) stage_test::SeamAnswers()[answered] = 1;
            h.Receive(messages[k]);
            EXPECT_EQ(Calls(), cases[k].calls);
        }
        stage_test::SeamAnswers().clear();
    }
    std::string Calls() {
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            out += (out.empty() ? "" : " ") + c.name + "(" + Join(c.args) + ")";
        return out;
    }

    testing_support::TempDir dir_;
    int savedServer_ = 0;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

TEST(ChatConversation, EachKindGoesWhereItBelongs) {
    ConversationWorld w;
    // flag: the sender is on the black list.
    using Case = ConversationCase;
    const std::string pm = R"({\"header\":\"pm\",\"type\":1,\"content\":\"built %s\",\"params\":[{\"index\":0,\"type\":1,\"value\":\"x\"}]})";
    const Case cases[] = {
        {294, R"({"sender_id": 30001, "kind": 4, "name": "Wren", "text": "party line"})",
         "ChatKindToFilterGroup(4) AddChatLine(party line 8 Wren false)"},
        {294, R"({"sender_id": 30001, "kind": 14, "name": "Wren", "text": ")" + pm + R"("})",
         "ChatKindToFilterGroup(14) AddChatLine(built x 8 Wren false)"},
        {294, R"({"sender_id": 30001, "kind": 5, "name": "Wren", "text": ""})", ""},
        {294, R"({"sender_id": 30001, "kind": 7, "name": "Wren", "text": "odd kind"})", ""},
        {295, R"({"status": 0, "sender": "Wren", "receiver": "Hero", "flags": 0, "text": "psst"})",
         "NameListContains(1 Wren) AddWhisperLine(psst Wren Hero false) NameListContains(0 Wren) AddToNameList(0 Wren)"},
        {295, R"({"status": 0, "sender": "Wren", "receiver": "Hero", "flags": 0, "text": "blocked"})",
         "NameListContains(1 Wren)", true},
        {295, R"({"status": 0, "sender": "Wren", "receiver": "Hero", "flags": 8, "text": "marked"})",
         // (the answer also says Wren is a partner already: not added twice)
         "AddWhisperLine(marked Wren Hero true) NameListContains(0 Wren)", true},
        {295, R"({"status": 0, "sender": "Hero", "receiver": "Wren", "flags": 0, "text": "my own"})",
         "NameListContains(1 Hero) AddWhisperLine(my own Hero Wren false)"},
        {295, R"({"status": 1, "sender": "Hero", "receiver": "Nobody", "flags": 0, "text": "lost"})",
         "AddSystemMessage(Nobody did not get it 7 0 null)"},
        {296, R"({"sender_id": 1, "kind": 0, "name": "GM", "text": "#&mid screen"})", "QueueRoomBanner(mid screen)"},
        {296, R"({"sender_id": 1, "kind": 12, "name": "GM", "text": "across the top"})", "ShowServerBanner(across the top)"},
        {296, R"({"sender_id": 30001, "kind": 2, "name": "Wren", "flags": 8, "text": "loud"})",
         "ChatKindToFilterGroup(2) AddChatLine(loud 8 Wren true)"},
        {296, R"({"sender_id": 30001, "kind": 13, "name": "Wren", "value": 5, "flags": 4, "text": "speaker"})",
         "QueueChatRoomMessage(speaker Wren 30001 1 5 false true)"},
        {296, R"({"sender_id": 40001, "kind": 18, "name": "Boss", "text": "roar"})", "QueueNpcSpeech(roar 40001)"},
        {296, R"({"sender_id": 1, "kind": 3, "name": "GM", "text": "nothing"})", ""},
        {294, R"({"sender_id": 30001, "kind": 8, "name": "Wren", "text": "in private"})", "ChatRoomSideMessage(value)"},
    };
    w.Play(cases, "NameListContains", true);
}

TEST(ChatConversation, ConversationMessagesReachTheTableTheWindowsAndTheChatRoomSide) {
    ConversationWorld w;
    // flag: the conversation table does not hold the conversation.
    using Case = ConversationCase;
    const std::string close42 = "CloseChatRoomWnd(42) ChatTableRemoveMembers(42) ChatTableRemoveWnd(42)";
    const std::string own = R"("server_number": 1, "name": "Hero", "member_id": 20001)";
    const std::string wren = R"("server_number": 1, "name": "Wren", "member_id": 30001)";
    const Case cases[] = {
        // Join results: the own room opened, a conversation's window shown or (refused) closed
        // without stacking the chat windows again; a conversation the table does not hold.
        {288, R"({"character_id": 20001, "kind": 6, "room_id": 41, "title": "Tea house"})",
         "OnOwnChatRoomOpened(Tea house) RoomDirectoryAdd(41 Tea house Hero 1 50)"},
        {288, R"({"character_id": 20001, "kind": 8, "room_id": 42, "title": "x"})",
         "ChatTableHasRoom(42) ShowConversationWnd(42)"},
        {288, R"({"character_id": 20001, "kind": 8, "room_id": 42, "title": "x"})", "ChatTableHasRoom(42)", true},
        {288, R"({"character_id": 20001, "status": 3, "kind": 8, "room_id": 42, "title": "x"})",
         "ChatTableHasRoom(42) " + close42},
        {288, R"({"character_id": 20001, "status": 3, "kind": 6, "room_id": 41, "title": "x"})", ""},
        // Closed: another member's name as a line, then closed and stacked again; kind 6 to the
        // chat-room side; a refusal does nothing.
        {289, R"({"character_id": 30001, "kind": 8, "room_id": 42, "name": "Wren"})",
         "ChatTableHasRoom(42) AddSystemMessage(Wren left 7 0 null) " + close42 + " LayoutChatWnds()"},
        {289, R"({"character_id": 20001, "kind": 8, "room_id": 42, "name": "Hero"})",
         "ChatTableHasRoom(42) " + close42 + " LayoutChatWnds()"},
        {289, R"({"character_id": 30001, "kind": 8, "room_id": 42, "name": "Wren"})", "ChatTableHasRoom(42)", true},
        {289, R"({"character_id": 30001, "kind": 6, "room_id": 41, "name": "Wren"})", "ChatRoomSideMessage(value)"},
        {289, R"({"character_id": 30001, "status": 1, "kind": 8, "room_id": 42, "name": "Wren"})", ""},
        {290, R"({"kind": 6})", "ChatRoomSideMessage(value)"},
        {290, R"({"kind": 8})", ""},
        // Members: tails of 5, 4 and 0 bytes (value and flag only from a tail that holds both; without
        // them no logo, value -1, and flag 0).
        {291, R"({"kind": 8, "room_id": 42, "members": [
            {"server_number": 1, "name": "Hero", "character_id": 20001, "value": 3, "flag": 1},
            {"server_number": 1, "name": "Wren", "character_id": 30001, "tail": "07000000"},
            {"server_number": 1, "name": "Juna", "character_id": 30002, "tail": ""}]})",
         "ChatTableHasRoom(42) ChatTableAddMember(42 20001 1 Hero 3) ChatTableAddMember(42 30001 0 Wren 4294967295) "
         "ChatTableAddMember(42 30002 0 Juna 4294967295) AddSystemMessage(members 7 0 null) ChatRoomSideMessage(value)"},
        {291, R"({"kind": 8, "room_id": 42, "members": [{"name": "Wren", "character_id": 30001}]})",
         "ChatTableHasRoom(42)", true},
        {291, R"({"kind": 14, "room_id": 0, "members": [
            {"name": "Hero", "character_id": 20001}, {"name": "Wren", "character_id": 30001}]})",
         "AddSystemMessage(Wren is near 7 0 null)"},
        {291, R"({"kind": 6, "room_id": 41, "members": [{"name": "Wren", "character_id": 30001}]})",
         "ChatRoomSideMessage(value)"},
        // An entry whose tail runs past the message: the whole message is dropped, also the entry
        // before it; a count larger than the entries present too.
        {291, R"({"kind": 8, "room_id": 42, "members": [
            {"name": "Hero", "character_id": 20001}, {"name": "Wren", "character_id": 30001, "tail_length": 9, "tail": "0100"}]})",
         ""},
        {291, R"({"kind": 8, "room_id": 42, "count": 3, "members": [{"name": "Hero", "character_id": 20001}]})", ""},
        // Information: the own entry opens the windows, another's joins; kind 6 by server and id.
        {292, R"({"character_id": 20001, "kind": 8, "room_id": 42, )" + own + R"(, "tail": "0300000001"})",
         "ChatTableAddRoom(42) ChatTableAddMember(42 20001 1 Hero 3) OpenChatRoomWnd(42 Hero)"},
        {292, R"({"character_id": 30001, "kind": 8, "room_id": 42, )" + wren + R"(, "tail": "03000000"})",
         "ChatTableAddRoom(42) ChatTableAddMember(42 30001 0 Wren 4294967295) ChatRoomSideMessage(value) "
         "AddChatRoomText(Wren joined 42)"},
        {292, R"({"character_id": 20001, "kind": 6, "room_id": 41, )" + own + R"(, "tail": ""})", "CreateChatRoomWnd(41)"},
        {292, R"({"character_id": 20001, "kind": 6, "room_id": 41, "server_number": 2, "name": "Hero", "member_id": 20001, "tail": ""})",
         "ChatRoomSideMessage(value) AddChatRoomLine(Hero came in)"},
        {292, R"({"character_id": 30001, "kind": 14, "room_id": 0, )" + wren + R"(, "tail": ""})",
         "AddSystemMessage(Wren is near 7 0 null)"},
        {292, R"({"character_id": 30001, "status": 2, "kind": 6, "room_id": 41, )" + wren + R"(, "tail": ""})",
         "ChatRoomSideMessage(value)"},
        {292, R"({"character_id": 30001, "status": 2, "kind": 8, "room_id": 42, )" + wren + R"(, "tail": ""})", ""},
        {292, R"({"character_id": 30001, "kind": 8, "room_id": 42, )" + wren + R"(, "tail_length": 5, "tail": "03"})", ""},
        // A member left: the own character closes the conversation, another is only removed.
        {293, R"({"character_id": 20001, "kind": 8, "room_id": 42, )" + own + R"(, "tail": ""})",
         "ChatTableHasRoom(42) " + close42 + " LayoutChatWnds()"},
        {293, R"({"character_id": 30001, "kind": 8, "room_id": 42, )" + wren + R"(, "tail": ""})",
         "ChatTableHasRoom(42) AddChatRoomText(Wren left 42) ChatTableRemoveMember(42 30001) ChatRoomSideMessage(value)"},
        {293, R"({"character_id": 30001, "kind": 6, "room_id": 41, )" + wren + R"(, "tail": ""})", "ChatRoomSideMessage(value)"},
        // The master, every room closed (for the own character only), a room notice.
        {297, R"({"master_id": 30001, "room_id": 41, "master": "Wren"})",
         "RoomDirectorySetMaster(41 Wren) ShowChatRoomMaster(41 Wren false)"},
        {297, R"({"master_id": 20001, "room_id": 41, "master": "Hero"})",
         "RoomDirectorySetMaster(41 Hero) ShowChatRoomMaster(41 Hero true)"},
        {301, R"({"character_id": 20001})", "ChatTableRoomIds() ChatTableClear() DestroyChatRoomWnds() RoomDirectoryClear()"},
        {301, R"({"character_id": 30001})", ""},
        {313, R"({"name": "Tea house", "text_id": 2100, "text": "opens at five"})",
         "AddChatNoticeLine(Tea house 2100 opens at five)"},
    };
    w.Play(cases, "ChatTableHasRoom", false);
}

}  // namespace chat_conversation_test
