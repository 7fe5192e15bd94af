// The party invitation (message 35, made by the local server's encoder): refused at once while
// "NoGroup" is set, otherwise its chat line, the window side's bubble above the own character
// (inviter, kind, 1800 ticks) and the last inviter, which the world link answers and whom the
// answers of the auto-play natives and the world link's party senders name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace party_invite_test {

namespace ts = testing_support;

constexpr uint32_t kInviteOwnId = 1001;

const char* kInviteTexts = R"(<root>
  <string id="315" text="L315[%s|%d]"/><string id="316" text="L316[%s|%d]"/>
  <string id="188" text="B188[%s]"/><string id="312" text="B312[%s]"/>
</root>)";

const char* kInviteWindows = R"(<root>
  <window id="304" class="1" style="0x1" range="0,0,200,40"><child>305</child></window>
  <window id="305" class="2" style="0x1" range="4,4,190,16" fcolor="1" title=""/>
  <color id="1" normal="255,255,255,255"/>
</root>)";

class PartyInvite : public testing::Test {
protected:
    void SetUp() override {
        ts::WriteFile(dir_.path() + "/msg.xml", kInviteTexts);
        CreateStringArena();
        ASSERT_TRUE(LoadStringFile((dir_.path() + "/msg.xml").c_str(), 2));
        ASSERT_TRUE(InitWindowLua(&h.wnd));
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kInviteWindows;
            return true;
        });
        ASSERT_TRUE(h.wnd.LoadWindowResource("setting\\party.xml", false));
        h.stage().spriteManager_ = &sprites;
        h.stage().Character().Own().id = kInviteOwnId;
        std::strcpy(h.stage().Character().Own().name, "Aster");
        CSprite* own = sprites.CreateBareObject(0x80000102, 0, 320 << 16, 320 << 16, 0, 0);
        ASSERT_NE(own, nullptr);
        sprites.RegisterServerId(20001, own->handle);
        sprites.mainPlayer = own->handle;
        ASSERT_NE(h.stage().OwnCharacter(), nullptr);
        stage_test::SeamCalls().clear();
    }
    void TearDown() override {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
    }
    std::vector<std::string> ChatLines() {
        std::vector<std::string> out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            if (c.name == "AddSystemMessage") out.push_back(c.args.at(0) + "/" + c.args.at(1));
        return out;
    }
    // The bubbles asked of the window side: inviter, kind and ticks of each.
    std::string Bubbles() {
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCallsOf("ShowPartyInviteBubble"))
            out += c.args.at(0) + " " + c.args.at(1) + " " + c.args.at(2) + ";";
        return out;
    }

    ts::TempDir dir_;
    stage_test::RecordingSeams seams;
    stage_test::StageHarness h;
    CSpriteManager sprites;
};

// Invitations in turn: the bubble, the line and the last inviter follow the newest; "NoGroup"
// refuses with party command 7 and leaves all of them as they were.
TEST_F(PartyInvite, TheNewestInvitationIsShownAndRemembered) {
    struct Step {
        const char* what;
        bool noGroup;
        const char* values;
        std::vector<std::string> lines;
        const char* bubble;  // the bubble asked for
        const char* inviter;
        int32_t inviterId;
        std::string request;  // hex of the request sent, "" for none
    } steps[] = {
        {"an invitation of kind 0", false, R"({"inviter_id": 1002, "name": "Wren", "kind": 0})",
         {"L315[Wren|0]/7"}, "Wren 0 1800;", "Wren", 1002, ""},
        {"refused while NoGroup is set", true, R"({"inviter_id": 1003, "name": "Rook", "kind": 0})", {},
         "", "Wren", 1002, "07001800" "07" "00000000"},
        {"a newer invitation of kind 1 replaces the bubble", false,
         R"({"inviter_id": 1004, "name": "Moss", "kind": 1})", {"L316[Moss|1]/7"}, "Moss 1 1800;", "Moss", 1004, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        GetLua().SetGlobalBool("NoGroup", s.noGroup);
        stage_test::SeamCalls().clear();
        stage_test::RequestCapture capture;
        h.Receive(stage_test::EncodeServerMessage(35, s.values));
        EXPECT_EQ(ChatLines(), s.lines);
        EXPECT_EQ(Bubbles(), s.bubble);
        EXPECT_STREQ(GetStageLink()->LastInviterName(), s.inviter);
        EXPECT_EQ(GetStageLink()->LastInviterId(), s.inviterId);
        std::string sent;
        for (const std::vector<uint8_t>& frame : capture.frames()) sent += ts::Hex(std::string(frame.begin(), frame.end()));
        EXPECT_EQ(sent, s.request);
        if (!capture.frames().empty()) stage_test::DecodeRequestFrames(capture.frames());
    }
    // The answer from the world link (the auto-play natives' path) names the last inviter.
    stage_test::RequestCapture capture;
    GetStageLink()->SendGroupCommand(1, GetStageLink()->LastInviterId());
    GetStageLink()->SendGroupInvite("Wren", 1);
    ASSERT_EQ(capture.frames().size(), 2u);
    EXPECT_EQ(ts::Hex(std::string(capture.frames()[0].begin(), capture.frames()[0].end())), "07001800" "01" "ec030000");
    const std::string decoded = stage_test::DecodeRequestFrames(capture.frames());
    EXPECT_NE(decoded.find(R"("loot_rule": 1, "name": "Wren")"), std::string::npos) << decoded;
}

// A message cut inside the name or the kind changes nothing; a name that fills its 33 bytes
// without a zero byte is kept up to 32 bytes.
TEST_F(PartyInvite, ShortMessagesChangeNothingAndLongNamesAreBounded) {
    std::vector<uint8_t> message = stage_test::EncodeServerMessage(35, R"({"inviter_id": 7, "name": "Wren", "kind": 0})");
    ASSERT_EQ(message.size(), 40u);
    message.pop_back();
    h.Receive(message);
    EXPECT_EQ(Bubbles(), "");
    EXPECT_STREQ(GetStageLink()->LastInviterName(), "");
    EXPECT_TRUE(ChatLines().empty());
    std::vector<uint8_t> full = stage_test::EncodeServerMessage(35, R"({"inviter_id": 8, "kind": 0})");
    std::memset(full.data() + 6, 'x', 33);
    h.Receive(full);
    EXPECT_EQ(std::string(GetStageLink()->LastInviterName()), std::string(32, 'x'));
    EXPECT_EQ(Bubbles(), std::string(32, 'x') + " 0 1800;") << "the bubble names the bounded name";
    EXPECT_EQ(GetStageLink()->LastInviterId(), 8);
}

}  // namespace party_invite_test
