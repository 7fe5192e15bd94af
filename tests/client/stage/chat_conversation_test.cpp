// Channel lines, whispers and shouts through the offline stage proc, with messages made by the
// local server's encoders: which kinds reach the chat and which the banners and queues, the
// black list against flag bit 3, a failed whisper's text 180, the whisper partners kept only for
// whispers to the own character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

class ConversationWorld {
public:
    ConversationWorld() {
        testing_support::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        testing_support::WriteFile(dir_ / "msg.xml", R"(<root><string id="180" text="%s did not get it"/></root>)");
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(20001, true)) sprites.mainPlayer = own->handle;
        std::snprintf(h.stage().Character().Own().name, sizeof h.stage().Character().Own().name, "%s", "Hero");
    }
    ~ConversationWorld() {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        FreeStringTables();
        FreeAllThings();
    }
    std::string Calls() {
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            out += (out.empty() ? "" : " ") + c.name + "(" + Join(c.args) + ")";
        return out;
    }

    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

TEST(ChatConversation, EachKindGoesWhereItBelongs) {
    ConversationWorld w;
    struct Case {
        int id;
        std::string values, calls;
        bool blocked = false;  // the sender is on the black list
    };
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
    };
    std::vector<stage_test::ServerMessage> asked;
    for (const Case& c : cases) asked.push_back({c.id, c.values});
    const std::vector<std::vector<uint8_t>> messages = stage_test::EncodeServerMessages(asked);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].values);
        stage_test::SeamCalls().clear();
        stage_test::SeamAnswers().clear();
        if (cases[k].blocked) stage_test::SeamAnswers()["NameListContains"] = 1;
        w.h.Receive(messages[k]);
        EXPECT_EQ(w.Calls(), cases[k].calls);
    }
    stage_test::SeamAnswers().clear();
}

}  // namespace chat_conversation_test
