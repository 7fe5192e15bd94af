// Chatting end to end with the local game server (tools/loginserver) over the real connection: a
// line typed into the chat edit goes out through the edit's binding with Enter as a speech line
// (out-id 14), comes back as message 23, is written to the chat and shown in a speech bubble over
// the own character for 300 ticks; the town's other player speaks on the server's timer; and a
// line typed while the map is being entered again stays in the edit.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui_logic/binding/binding_table.h"
#include "client/ui_logic/binding/wnd_handler.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"
#include "tests/support/test_support.h"

namespace chat_world_test {

// The demo's kinds, with the own character's speech bubbles (the demo's bubble group 1).
const char* kChatKinds =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5001\nProcess = 0x80000202\n[OBJECT]\nSequence = 5002\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5003\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000202\n[OBJECT]\nSequence = 5102\nProcess = 0x80010202\n"
    "[OBJECT]\nSequence = 9101\nProcess = 0x1002\n[OBJECT]\nSequence = 9102\nProcess = 0x1002\n"
    "[OBJECT]\nSequence = 9103\nProcess = 0x1002\n";

const char* kChatWindow = R"(<root>
  <window id="9330" class="1" style="0x1" range="4,536,420,180"><child>103</child></window>
  <window id="103" class="3" style="0x21" range="4,156,412,20" workrange="4,2,404,16"/>
</root>)";

class ChatWorld : public stage_test::WorldEntryTest {
protected:
    ChatWorld() : WorldEntryTest(kChatKinds, true) {}

    // The chat window made with a window-event table bound by the stage's rows as its notify
    // object, as the scripts make it, and its edit.
    CWndEdit* MakeChatEdit() {
        ApplyWindowBindings(handler_, WindowBindingRows(), [](const char*) { return 0u; });
        wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kChatWindow;
            return true;
        });
        if (!wnd.LoadWindowResource("setting\\chat.xml", false)) return nullptr;
        CWndBase* chat = wnd.CreateWnd(9330, 0, 0, &handler_);
        return chat ? dynamic_cast<CWndEdit*>(wnd.FindChild(chat->handle, 103)) : nullptr;
    }
    static void Type(CWndEdit* edit, const char* line) {
        edit->SetText(line);
        edit->KeyEnter();
    }
    // The lines written to the chat: "speaker: text".
    static std::vector<std::string> ChatLines() {
        std::vector<std::string> out;
        for (const auto& call : stage_test::SeamCallsOf("AddChatLine"))
            if (call.args.size() >= 3) out.push_back(call.args[2] + ": " + call.args[0]);
        return out;
    }
    static bool Holds(const std::vector<std::string>& lines, const std::string& line) {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    // The speech bubble's text over a character ("" without one) and the bubble's handle.
    std::string BubbleText(CSprite* object, ObjectHandle* bubbleHandle = nullptr) {
        auto* ch = object ? object->AsCharObject() : nullptr;
        auto* bubble = ch ? dynamic_cast<CSpeechBubble*>(sprites.GetObject(ObjectHandle(ch->bubbleObject))) : nullptr;
        if (bubbleHandle) *bubbleHandle = bubble ? bubble->handle : 0;
        return bubble && bubble->Text() ? bubble->Text()->text : "";
    }

    CWndHandler handler_;
};

}  // namespace chat_world_test

using chat_world_test::ChatWorld;

TEST_F(ChatWorld, ATypedLineGoesOutComesBackIntoTheChatAndAboveTheOwnCharacter) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--chatter-every", "0.5"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == CStageProc::kInGameStep && proc->OwnCharacter(); }))
        << "waiting step " << proc->waitingStep;
    CWndEdit* edit = MakeChatEdit();
    ASSERT_NE(edit, nullptr);
    const std::string ownName = proc->Character().Own().name;
    ASSERT_FALSE(ownName.empty());

    Type(edit, "hello town");
    ASSERT_TRUE(TickUntil([&] { return Holds(ChatLines(), ownName + ": hello town"); }));
    EXPECT_STREQ(edit->GetText(), "") << "the sent line leaves the edit";
    // Out-id 14 carried the line (the server's log of the request).
    bool said = false;
    for (const std::string& line : server.Log())
        if (line.find("\"event\": \"request\"") != std::string::npos && line.find("\"id\": 14,") != std::string::npos &&
            line.find("hello town") != std::string::npos)
            said = true;
    EXPECT_TRUE(said) << "the server logged out-id 14 with the line";

    // The bubble over the own character holds the line and lives 300 of its ticks.
    ObjectHandle bubble = 0;
    ASSERT_EQ(BubbleText(proc->OwnCharacter(), &bubble), "hello town");
    CSprite* shown = sprites.GetObject(bubble);
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(shown->lifeTicks, 250) << "a fresh bubble";
    EXPECT_LE(shown->lifeTicks, 300);
    ASSERT_TRUE(TickUntil([&] { return sprites.GetObject(bubble) == nullptr; })) << "the bubble goes";

    // The other player of the town speaks on the server's timer, under the name the log names.
    ASSERT_TRUE(TickUntil([&] {
        for (const std::string& line : server.Log()) {
            std::smatch name, text;
            if (line.find("\"event\": \"chatter\"") != std::string::npos &&
                std::regex_search(line, name, std::regex("\"name\": \"([^\"]+)\"")) &&
                std::regex_search(line, text, std::regex("\"text\": \"([^\"]+)\"")) &&
                Holds(ChatLines(), std::string(name[1]) + ": " + std::string(text[1])))
                return true;
        }
        return false;
    })) << [&] {
        std::string out;
        for (const std::string& line : server.Log())
            if (line.find("chatter") != std::string::npos) out += line + "\n";
        for (const std::string& line : ChatLines()) out += "chat " + line + "\n";
        return out;
    }();
    EXPECT_EQ(server.Violations(), "");
}

TEST_F(ChatWorld, ALineTypedWhileAMapIsEnteredWaitsInTheEdit) {
    stage_test::RecordingSeams seams;
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    CWndEdit* edit = MakeChatEdit();
    ASSERT_NE(edit, nullptr);
    // Typed before the world was entered: nothing goes, the line stays.
    Type(edit, "too early");
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == CStageProc::kInGameStep && proc->OwnCharacter(); }));
    EXPECT_STREQ(edit->GetText(), "too early");
    for (const std::string& line : server.Requests()) EXPECT_EQ(line.find("too early"), std::string::npos) << line;
    EXPECT_TRUE(ChatLines().empty());
}
