// The party, game-menu, mini-game, guild and marriage rows of "game": each request read byte for
// byte from the capture sink and accepted by the local server's decoder; a member index outside
// the party or an empty slot, a marriage window that does not exist and a guild notice over 1023
// bytes send nothing; the game menu enables a row only for a game item of the own character; an
// invitation needs both a game and a player chosen in the friend window; the player list holds
// at most 50 players in the order of its sort key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

#include "client/stage/minigame/minigame_area.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_progress.h"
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
<window id="3910" class="1" style="1" range="0,0,120,40"><child>3911</child></window>
<window id="3911" class="7" style="1" range="0,0,100,10"/>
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

TEST_F(PartyRows, TheGettersReadTheHeldMembersOnly) {
    ASSERT_TRUE(h.AddPartyMember(1002, 30002, "Wren"));
    ASSERT_TRUE(h.AddPartyMember(1003, 30003, "Moss"));
    StagePartyMember& wren = h.stage().Party().List().members[0];
    wren.mapId = (2u << 16) | 7;
    wren.buffIds = {5, 0, 7, 9};
    wren.debuffIds = {0, 0, 0, 4};
    struct Case {
        std::string expression, value;
    } cases[] = {
        {"game.getpartnernum()", "2"},
        {"game.getpartnername(0)", "Wren"},
        {"game.getpartnername(1)", "Moss"},
        {"game.getpartnerid(1)", "1003"},
        {"game.getpartnermapid(0)", "131079"},
        {"game.getpartnermagicnum(0, 0)", "3"},
        {"game.getpartnermagicnum(0, 1)", "1"},
        {"game.getpartnermagicnum(1, 0)", "0"},
        // An empty slot and indexes outside the party: 0 and "".
        {"game.getpartnerid(2)", "0"},
        {"game.getpartnerid(5)", "0"},
        {"game.getpartnerid(-1)", "0"},
        {"game.getpartnername(5)", ""},
        {"game.getpartnermapid(4)", "0"},
        {"game.getpartnermagicnum(7, 0)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(h.Text("tostring(" + c.expression + ")"), c.value);
    }
    h.EndProc();
    EXPECT_EQ(h.Text("tostring(game.getpartnernum()) .. game.getpartnername(0) .. game.getpartnerid(0)"), "00");
}

// A party message (36 to 38) as the local server encodes it, handed to the party area.
void ReceivePartyMessage(WindowLogicHarness& h, int id, const std::string& json) {
    const std::vector<uint8_t> bytes = stage_test::EncodeServerMessage(id, json);
    StageMessage message{bytes.data(), bytes.size()};
    if (id == 36) h.stage().Party().OnGroupInfo(message);
    if (id == 37) h.stage().Party().OnGroupMemberUpdate(message);
    if (id == 38) h.stage().Party().OnGroupMemberRecord(message);
}

TEST_F(PartyRows, APartyBarFollowsItsMembersShareAndShowsZeroOnceHeLeft) {
    ReceivePartyMessage(h, 36, R"({"party_id": 9, "loot_rule": 0, "leader_id": 1001, "records": [
        {"character_id": 1002, "server_id": 30002, "name": "Wren", "map_id": 1, "share": 80},
        {"character_id": 1003, "server_id": 30003, "name": "Moss", "map_id": 1, "share": 40}]})");
    ASSERT_EQ(h.stage().Party().List().count, 2);
    CWndBase* window = h.Open(3910);
    ASSERT_NE(window, nullptr);
    auto* bars = dynamic_cast<CWndProgress*>(h.Child(window, 3911));
    ASSERT_NE(bars, nullptr);
    const std::string bar = std::to_string(bars->handle);
    // Another index leaves the bar as it was.
    ASSERT_TRUE(h.Run("game.initpartnerWnd(5, " + bar + ") game.initpartnerWnd(-1, " + bar + ")"));
    EXPECT_EQ(bars->valueBinding, 0u);
    ASSERT_TRUE(h.Run("game.initpartnerWnd(1, " + bar + ")"));
    EXPECT_EQ(bars->minimum, 0u);
    EXPECT_EQ(bars->maximum, 100u);
    EXPECT_EQ(bars->value, 40u);
    struct Step {
        int message;
        std::string json;
        uint64_t value;
    } steps[] = {
        {38, R"({"member": {"character_id": 1003, "server_id": 30003, "name": "Moss", "map_id": 1, "share": 65}})", 65},
        // Wren leaves: Moss moves up to slot 0, slot 1 is empty.
        {37, R"({"kind": 2, "character_id": 1002, "name": "Wren"})", 0},
        // Rook joins into slot 1 with his share.
        {36, R"({"party_id": 9, "loot_rule": 0, "leader_id": 1001, "records": [
            {"character_id": 1003, "server_id": 30003, "name": "Moss", "map_id": 1, "share": 65},
            {"character_id": 1004, "server_id": 30004, "name": "Rook", "map_id": 1, "share": 12}]})", 12},
        // The party dissolves.
        {36, R"({"party_id": 0, "loot_rule": 0, "leader_id": 0, "records": []})", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.json);
        ReceivePartyMessage(h, s.message, s.json);
        bars->Process();
        EXPECT_EQ(bars->value, s.value);
    }
    // A new party: the bar of the empty slot 1 reads 0, rebound to slot 0 it follows Moss.
    ReceivePartyMessage(h, 36, R"({"party_id": 9, "loot_rule": 0, "leader_id": 1001, "records": [
        {"character_id": 1003, "server_id": 30003, "name": "Moss", "map_id": 1, "share": 90}]})");
    bars->Process();
    EXPECT_EQ(bars->value, 0u) << "Moss is in slot 0 again; slot 1 is empty";
    ASSERT_TRUE(h.Run("game.initpartnerWnd(0, " + bar + ")"));
    EXPECT_EQ(bars->value, 90u);
    // The proc's end revokes the binding (its windows go with it).
    const uint32_t token = bars->valueBinding;
    ASSERT_NE(GetScriptRefs().ResolveAny(token, ScriptRefKind::BoundNumber), nullptr);
    h.EndProc();
    EXPECT_EQ(GetScriptRefs().ResolveAny(token, ScriptRefKind::BoundNumber), nullptr);
}

TEST_F(PartyRows, ThePlayerListSortsAsPythonsStableSorted) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 is missing";
    CWndBase* friends = h.Open(2300, "WND_FRIEND");
    ASSERT_NE(friends, nullptr);
    CWndList* players = List(friends, kStagePlayerList);
    ASSERT_NE(players, nullptr);
    // Names with ties and byte order (upper case before lower, a high byte last), guilds with
    // ties and an empty one, both sexes; registered in an order unlike every key's.
    struct Player {
        const char* name;
        const char* guild;
        int sex;
    } table[] = {{"mia", "Oak", 1}, {"Bo", "Pine", 0}, {"Zed", "", 1}, {"Bo", "Oak", 1}, {"ann", "Elm", 0},
                 {"Cid", "Oak", 0}, {"\xc3\xa9mile", "Elm", 1}, {"Ann", "", 0}, {"Zed", "Pine", 0}, {"Al", "Oak", 1}};
    std::string python = "import json,sys\nrows=json.load(sys.stdin)\n"
                         "byname=sorted(rows,key=lambda r:r[0].encode())\n"
                         "orders=[byname,sorted(byname,key=lambda r:r[1].encode()),sorted(byname,key=lambda r:r[2])]\n"
                         "for o in orders: print(';'.join(r[0]+'/'+r[1]+'/'+('T739' if r[2] else 'T740') for r in o))\n";
    std::string input = "[";
    uint32_t serverId = 30100;
    for (const Player& p : table) {
        AddPlayer(++serverId, p.name, p.guild, p.sex);
        input += std::string(input.size() > 1 ? "," : "") + "[\"" + p.name + "\",\"" + p.guild + "\"," + std::to_string(p.sex) + "]";
    }
    input += "]";
    std::string expected;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", python}, &expected, input), 0);
    std::vector<std::string> lines;
    for (size_t at = 0; at < expected.size();) {
        const size_t end = expected.find('\n', at);
        lines.push_back(expected.substr(at, end - at));
        at = end == std::string::npos ? expected.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 3u);
    for (int key = 0; key < 3; ++key) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(h.Run("game.getstageplayers(" + std::to_string(key) + ")"));
        std::string got;
        for (int row = 0; row < players->GetItemCount(); ++row) {
            const ListItem* cell = players->GetItem(row);
            for (int n = 0; n < 3; ++n, cell = cell ? cell->next : nullptr) {
                char text[ListItem::kTextSize] = {};
                if (cell) players->CellText(cell, text, sizeof text);
                got += std::string(n ? "/" : (row ? ";" : "")) + text;
            }
        }
        EXPECT_EQ(got, lines[size_t(key)]);
    }
}

}  // namespace party_rows_test
