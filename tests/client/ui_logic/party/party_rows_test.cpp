// The party, game-menu, mini-game, guild and marriage rows of "game": each request read byte for
// byte from the capture sink and accepted by the local server's decoder; a member index outside
// the party or an empty slot, a marriage window that does not exist and a guild notice over 1023
// bytes send nothing; the game menu enables a row only for a game item of the own character; an
// invitation needs both a game and a player chosen in the friend window; the player list holds
// at most 50 players in the order of its sort key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/minigame/minigame_area.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui_logic/party/party_rows.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/net_object.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace party_rows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::WindowLogicHarness;

// The friend window with its game menu (12233) and its player list (12243, three columns).
constexpr const char* kFriendWindow = R"(<window id="2300" class="1" style="1" range="0,0,300,300"><child>12233</child><child>12243</child></window>
<window id="12233" class="9" style="0x4000001" range="0,0,100,80" cols="1" rows="4" fcolor="1"/>
<window id="12243" class="9" style="0x5000001" range="0,100,200,200" cols="3" rows="10" fcolor="1"/>
<window id="3900" class="1" style="1" range="0,0,100,40"/>
)";

class PartyRows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(kFriendWindow));
        h.EnterOwnCharacter(1001, "Aster");
        h.UseText(149, {"%s", "%s"});
        h.UseTexts({101, 102, 103, 104, 739, 740, 741, 742, 743, 744, 1826});
        ClearSystemMessages();
    }
    // The frames sent since the last call, as hex, after the local server decoded them.
    std::vector<std::string> Sent() {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
        std::vector<std::string> hex;
        for (const auto& frame : frames) hex.push_back(testing_support::Hex(frame));
        return hex;
    }
    CWndList* List(CWndBase* friends, int id) { return dynamic_cast<CWndList*>(h.Child(friends, id)); }
    // Another player on the stage, known by a server id.
    void AddPlayer(uint32_t serverId, const char* name, const char* guild, int sex) {
        CSprite* o = h.sprites().CreateBareObject(0x80000102, 0, 0, 0, 0, 0);
        ASSERT_NE(o, nullptr);
        auto* net = dynamic_cast<CNetObject*>(o);
        ASSERT_NE(net, nullptr);
        std::snprintf(net->name, sizeof net->name, "%s", name);
        CCharObject* c = o->AsCharObject();
        ASSERT_NE(c, nullptr);
        std::snprintf(c->guildName, sizeof c->guildName, "%s", guild);
        c->sex = uint8_t(sex);
        h.sprites().RegisterServerId(serverId, o->handle);
    }

    stage_test::RequestCapture capture;
    WindowLogicHarness h;
};

// The 32-byte name field of a request in hex.
std::string Name32(const std::string& name) {
    std::string hex = testing_support::Hex(name);
    return hex + std::string(64 - hex.size(), '0');
}

TEST_F(PartyRows, EachRowSendsItsRequest) {
    ASSERT_TRUE(h.AddPartyMember(1002, 30002, "Wren"));
    ASSERT_TRUE(h.AddPartyMember(1003, 30003, "Moss"));
    // The pending invitation: message 35 from character 1004.
    h.stage().Party().OnGroupInvite(stage_test::EncodeServerMessage(35, R"({"inviter_id": 1004, "name": "Rook", "kind": 0})"));
    capture.clear();
    CWndBase* question = h.Open(3900);
    ASSERT_NE(question, nullptr);
    question->appdata = 0x01020304;
    const std::string q = std::to_string(question->handle);
    struct Case {
        std::string lua;
        std::vector<std::string> frames;
    } cases[] = {
        {"game.groupinvite('Wren', 2)", {"2400" "1700" + Name32("Wren") + "00" "02"}},
        {"game.groupjoin()", {"0700" "1800" "01" "ec030000"}},
        {"game.grouppromote(1)", {"0700" "1800" "03" "eb030000"}},
        {"game.groupkick(0)", {"0700" "1800" "02" "ea030000"}},
        // Outside the party or an empty slot: nothing.
        {"game.grouppromote(2) game.groupkick(5) game.groupkick(-1)", {}},
        {"game.groupleave() game.groupdisband() game.groupdeny()",
         {"0700" "1800" "04" "00000000", "0700" "1800" "05" "00000000", "0700" "1800" "07" "00000000"}},
        {"game.guildinvite('Wren')", {"2300" "4200" + Name32("Wren") + "00"}},
        // The guild command: 23 bytes without a text, 27 ending with the zero with "abc".
        {"game.guildcommand(8, 2, 3)", {"1700" "4300" "00000000" "08" "00000000" "02000000" "03000000" "00000000"}},
        {"game.guildcommand(10, 0, 0, 'abc')",
         {"1b00" "4300" "00000000" "0a" "00000000" "00000000" "00000000" "00000000" "61626300"}},
        {"game.marryaskok(" + q + ")", {"0700" "4c00" "01" "04030201"}},
        {"game.marryaskcancel(" + q + ")", {"0700" "4c00" "00" "04030201"}},
        {"game.marryaskok(" + q + " + 1)", {}},
        {"game.gvginfusematerial(3)", {"0900" "5a01" "0a000000" "03" "0000"}},
        // The game commands: start (0 without an argument), leave, the answer to no offer.
        {"game.start() game.start(9) game.leave() game.joinminigame(1)",
         {"0800" "1000" "0300" "00000000", "0800" "1000" "0300" "09000000", "0400" "1000" "0200",
          "0900" "1000" "0100" "00000000" "01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(Sent(), c.frames);
    }
    EXPECT_TRUE(h.True("game.isgroupleader() == false"));
    h.stage().Party().List().leaderId = 1001;
    EXPECT_TRUE(h.True("game.isgroupleader()"));
    // Without a proc nothing is sent.
    h.EndProc();
    ASSERT_TRUE(h.Run("game.groupinvite('Wren', 2) game.groupleave() game.guildcommand(8, 2, 3) game.start()"));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PartyRows, AGuildNoticeOver1023BytesIsRefused) {
    for (auto [length, sent] : {std::pair{1023, true}, {1024, false}}) {
        SCOPED_TRACE(length);
        ClearSystemMessages();
        ASSERT_TRUE(h.Run("game.guildcommand(10, 0, 0, string.rep('a', " + std::to_string(length) + "))"));
        const auto frames = Sent();
        ASSERT_EQ(frames.size(), sent ? 1u : 0u);
        if (sent) EXPECT_EQ(frames[0].size(), size_t(2 + 23 + length + 1) * 2);
        if (!sent) {
            ASSERT_EQ(GetSystemMessages().size(), 1u);
            EXPECT_EQ(GetSystemMessages()[0].text, "T1826");
        }
    }
}

TEST_F(PartyRows, TheGameMenuEnablesTheGamesOfTheOwnItems) {
    // Items whose first parameter names a game (0 to 3); 7 names none.
    for (auto [id, game] : {std::pair{8001, 0}, {8002, 2}, {8003, 3}, {8004, 7}}) h.AddItemRecord(id, 60).param1 = game;
    CWndBase* friends = h.Open(2300, "WND_FRIEND");
    ASSERT_NE(friends, nullptr);
    CWndList* menu = List(friends, kGameMenuList);
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> items;  // slot, item id
        std::vector<bool> enabled;
    } cases[] = {
        {"no game item: four disabled rows", {}, {false, false, false, false}},
        {"games 0 and 2 in slots 231 and 239", {{231, 8001}, {239, 8002}}, {true, false, true, false}},
        {"slots 230 and 240 do not count; parameter 7 names no game", {{230, 8003}, {240, 8003}, {235, 8004}},
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int slot = 229; slot <= 241; ++slot) h.stage().ownItems.DeleteSlot(slot);
        uint64_t serial = 0x200000000;
        for (auto [slot, id] : c.items) h.PutItem(h.stage().ownItems, slot, ++serial, id);
        CStageProc::GameMenu();
        EXPECT_EQ(WindowLogicHarness::ListRows(menu), (std::vector<std::string>{"T741", "T742", "T743", "T744"}));
        std::vector<bool> enabled;
        for (int row = 0; row < menu->GetItemCount(); ++row) {
            enabled.push_back(menu->GetItem(row)->state != kWndStateDisable);
            EXPECT_EQ(menu->GetItem(row)->appValue, uint32_t(row));
        }
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST_F(PartyRows, AnInvitationNeedsAGameAndAPlayer) {
    h.AddItemRecord(8001, 60).param1 = 1;
    h.PutItem(h.stage().ownItems, 231, 0x200000001, 8001);
    AddPlayer(30002, "Wren", "Dawn", 1);
    CWndBase* friends = h.Open(2300, "WND_FRIEND");
    ASSERT_NE(friends, nullptr);
    CWndList* menu = List(friends, kGameMenuList);
    CWndList* players = List(friends, kStagePlayerList);
    ASSERT_TRUE(menu && players);
    ASSERT_TRUE(h.Run("game.gamemenu() game.getstageplayers(0)"));
    ASSERT_EQ(players->GetItemCount(), 1);
    // Nothing chosen, then only the player, then only the game: nothing goes, the cursor stays.
    ASSERT_TRUE(h.Run("game.inviteplayer() game.minigameinviteex()"));
    players->SetSel(0, true, false);
    ASSERT_TRUE(h.Run("game.inviteplayer() game.minigameinviteex()"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(h.stage().cursorMode, 0);
    players->SetSel(0, false, false);
    menu->SetSel(0, true, false);  // a disabled row takes no selection
    EXPECT_EQ(h.stage().MiniGame().InvitePlayer(), 0);
    menu->SetSel(1, true, false);  // the second row: game kind 3
    ASSERT_TRUE(h.Run("game.inviteplayer()"));
    EXPECT_TRUE(Sent().empty()) << "no player chosen";
    ASSERT_TRUE(h.Run("game.minigameinviteex()"));
    EXPECT_EQ(h.stage().cursorMode, 7) << "the cursor picks the character to invite";
    // Both chosen: the line (text 149 with the name and the game's name, text 103) and the
    // invitation (sub-command 0, kind 3, the name).
    players->SetSel(0, true, false);
    ASSERT_TRUE(h.Run("game.inviteplayer()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"2700" "1000" "0000" "0300" + Name32("Wren") + "00"}));
    ASSERT_EQ(GetSystemMessages().size(), 1u);
    EXPECT_EQ(GetSystemMessages()[0].text, "T149[Wren|T103]");
    // The cursor action's path: the picked character's name with the chosen game.
    h.stage().InviteSelectedPlayer("Moss");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"2700" "1000" "0000" "0300" + Name32("Moss") + "00"}));
}

TEST_F(PartyRows, ThePlayerListHoldsFiftyInTheOrderOfItsKey) {
    CWndBase* friends = h.Open(2300, "WND_FRIEND");
    ASSERT_NE(friends, nullptr);
    CWndList* players = List(friends, kStagePlayerList);
    ASSERT_NE(players, nullptr);
    // Registered out of name order; "Bo" twice (their server ids keep their order), two of the
    // guild "Oak", sex values 0 and 1.
    AddPlayer(30005, "Cid", "Oak", 0);
    AddPlayer(30001, "Bo", "Pine", 1);
    AddPlayer(30003, "Ann", "Oak", 1);
    AddPlayer(30004, "Bo", "", 0);
    AddPlayer(30002, "ann", "Elm", 0);
    auto rows = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < players->GetItemCount(); ++row) {
            // A row's further columns are chained behind its first cell.
            std::string line;
            const ListItem* cell = players->GetItem(row);
            for (int n = 0; n < 3; ++n, cell = cell ? cell->next : nullptr) {
                char text[ListItem::kTextSize] = {};
                if (cell) players->CellText(cell, text, sizeof text);
                line += (n ? "/" : "") + std::string(text);
            }
            out.push_back(line);
        }
        return out;
    };
    struct Case {
        int key;
        std::vector<std::string> rows;
    } cases[] = {
        {0, {"Ann/Oak/T739", "Bo/Pine/T739", "Bo//T740", "Cid/Oak/T740", "ann/Elm/T740"}},
        {1, {"Bo//T740", "ann/Elm/T740", "Ann/Oak/T739", "Cid/Oak/T740", "Bo/Pine/T739"}},
        {2, {"Bo//T740", "Cid/Oak/T740", "ann/Elm/T740", "Ann/Oak/T739", "Bo/Pine/T739"}},
        {3, {"Ann/Oak/T739", "Bo/Pine/T739", "Bo//T740", "Cid/Oak/T740", "ann/Elm/T740"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(h.Run("game.getstageplayers(" + std::to_string(c.key) + ")"));
        EXPECT_EQ(rows(), c.rows);
    }
    EXPECT_EQ(std::vector<uint16_t>(players->columnWidths.begin(), players->columnWidths.end()),
              (std::vector<uint16_t>{86, 80, 30}));
    // Sixty players: the list holds fifty.
    for (uint32_t n = 0; n < 55; ++n) AddPlayer(31000 + n, ("P" + std::to_string(n)).c_str(), "", 0);
    ASSERT_TRUE(h.Run("game.getstageplayers(0)"));
    EXPECT_EQ(players->GetItemCount(), 50);
}

}  // namespace party_rows_test
