// A private conversation through the real stage, records and window side, with messages from the
// local server's encoders: its two windows made on joining, the lines said in it (message 294 of
// kind 8) written into its lines window as text 597 with banned words masked, a hidden lines
// window marking the small one when someone else speaks, and both windows gone on leaving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

// Feeds encoded server messages to the stage and reads back what the conversation's windows show.
// Members join through message 292 and 288 opens the conversation, after which 2930 is the small
// window and 2910 the one holding the lines control 2913. Message 294 then adds a line or none,
// and 293 for the own character takes both windows away. The one test runs as a single sequence on
// the same windows, so each step starts from the lines left by the steps before it.
const char* const kConversationWnds = R"(
  <window id="2930" class="1" style="0x1" range="0,0,100,30"/>
  <window id="2910" class="1" style="0x1" range="0,40,300,200"><child>2913</child></window>
  <window id="2913" class="4" style="0x1" range="0,0,300,100" fcolor="1" lines="8" words="0"/>)";

constexpr uint32_t kOwnId = 20001, kFriendId = 1002, kConversation = 42;

// Serves joining and leaving alike, since messages 292 and 293 take the same fields. The tail is
// ten hex digits, five zero bytes, and the room is written as 42 in the text, so it must be kept
// equal to kConversation.
std::string ConversationMember(uint32_t id, const char* name) {
    return R"({"character_id": )" + std::to_string(id) + R"(, "kind": 8, "room_id": 42, "server_number": 1, "name": ")" +
           name + R"(", "member_id": )" + std::to_string(id) + R"(, "tail": "0000000000"})";
}
// Name and text are pasted into the JSON unescaped, so neither may hold a quote or a backslash.
std::string SaidLine(uint32_t sender, int kind, uint32_t conversation, const char* name, const char* text) {
    return R"({"sender_id": )" + std::to_string(sender) + R"(, "kind": )" + std::to_string(kind) + R"(, "room_id": )" +
           std::to_string(conversation) + R"(, "name": ")" + name + R"(", "text": ")" + text + R"("})";
}

class ConversationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadWindows(kConversationWnds));
        ASSERT_TRUE(f_.LoadStrings({{597, "%s: %s"}, {598, "%s came in"}, {599, "%s left"}}));
        // One banned word of five letters, which is why the masked line below shows five question
        // marks.
        f_.WriteFile("filter.xml", "<root><filter text=\"snork\"/></root>");
        ASSERT_TRUE(LoadWordFilterFile("filter.xml", false));
        f_.WriteFile("objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile("objects.def"), 0);
        sprites_.spaceValue = 0;
        f_.stage().spriteManager_ = &sprites_;
        if (CSprite* own = f_.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites_.mainPlayer = own->handle;
        f_.stage().Character().Own().id = kOwnId;
    }
    void TearDown() override {
        FreeWordFilter();
        f_.stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeAllThings();
    }
    CWndManagerEx& windows() { return *f_.stage().wndManager_; }
    void Receive(int id, const std::string& values) { f_.Receive(stage_test::EncodeServerMessage(id, values)); }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        // The windows are looked up again on each call, so this also works once they are gone and
        // then gives an empty list.
        CWndBase* lines = windows().FindChild(0, 2910);
        auto* text = lines ? dynamic_cast<CWndMultiStatic*>(windows().FindChild(lines->handle, 2913)) : nullptr;
        for (int n = 0; text && n < text->LineCount(); ++n) out.push_back(text->lines[size_t(n)].text);
        return out;
    }

    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
};

TEST_F(ConversationWindowTest, LinesSaidInTheConversationReachItsWindow) {
    // The own joining comes first, as it is what puts conversation 42 in the table. Of the two
    // joinings only the friend's appears as a line.
    Receive(292, ConversationMember(kOwnId, "Hero"));
    Receive(292, ConversationMember(kFriendId, "Wren"));
    Receive(288, R"({"character_id": 20001, "kind": 8, "room_id": 42, "title": "open"})");
    CWndBase* frame = windows().FindChild(0, 2930);
    CWndBase* lines = windows().FindChild(0, 2910);
    ASSERT_TRUE(frame && lines);
    ASSERT_EQ(f_.social().chatRooms.FindWnd(kConversation), frame->handle);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Wren came in"});

    struct Said {
        const char* what;
        std::string message;
        const char* shown;  // null: nothing added
    };
    const Said cases[] = {
        {"the own line said back", SaidLine(kOwnId, 8, kConversation, "Hero", "hello Wren"), "Hero: hello Wren"},
        {"a banned word masked", SaidLine(kFriendId, 8, kConversation, "Wren", "a snork here"), "Wren: a ????? here"},
        {"a conversation not held", SaidLine(kFriendId, 8, 43, "Wren", "elsewhere"), nullptr},
        {"an empty line", SaidLine(kFriendId, 8, kConversation, "Wren", ""), nullptr},
        {"a public room's line", SaidLine(kFriendId, 6, kConversation, "Wren", "in the room"), nullptr},
        {"a channel line", SaidLine(kFriendId, 4, kConversation, "Wren", "to the channel"), nullptr},
    };
    for (const Said& c : cases) {
        // The lines grow from case to case, so what is expected is taken just before the message
        // and extended by one line or by none.
        std::vector<std::string> expected = Lines();
        if (c.shown) expected.push_back(c.shown);
        Receive(294, c.message);
        EXPECT_EQ(Lines(), expected) << c.what;
    }

    // With the lines window hidden, the own line leaves the small window as it is; the friend's
    // marks it (and is written all the same).
    lines->Show(false);
    Receive(294, SaidLine(kOwnId, 8, kConversation, "Hero", "still there?"));
    EXPECT_EQ(frame->mainIcon, nullptr);
    Receive(294, SaidLine(kFriendId, 8, kConversation, "Wren", "yes"));
    EXPECT_NE(frame->mainIcon, nullptr);
    EXPECT_EQ(Lines().back(), "Wren: yes");

    // Leaving: both windows go, and a later line finds none.
    const uint32_t frameHandle = frame->handle, linesHandle = lines->handle;
    // Only the saved handles are used for the windows from here on, since frame and lines point to
    // windows that no longer exist after this message.
    Receive(293, ConversationMember(kOwnId, "Hero"));
    EXPECT_EQ(windows().GetWnd(frameHandle), nullptr);
    EXPECT_EQ(windows().GetWnd(linesHandle), nullptr);
    EXPECT_FALSE(f_.social().chatRooms.HasRoom(kConversation));
    Receive(294, SaidLine(kFriendId, 8, kConversation, "Wren", "gone"));
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
