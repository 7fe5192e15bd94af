// The mini-game messages through the stage proc and the real progression records, with a
// recording game registered for kind 1: offers (refused at once while "NoGame" is set, else the
// bubble above the own character and the kept offer that the answer names), the state of step
// 3 (the game made once, its window placed, its own id and at most four player slots; a count
// beyond the message drops the message, a negative one fills no slot), the other steps handed
// to the game, the end (text 148, the game deleted); the NPC-kill counter's digits and the dice
// round in the message window. Messages come from the local server's encoders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/progression/minigame/mini_game.h"
#include "client/progression/stage/progression_records.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/minigame/minigame_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui_logic/lua/game_library.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/objects/sprite_manager.h"
#include "client/stage/net/request_writer.h"
#include "tests/client/stage/support/game_server_process.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/world_entry_fixture.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace mini_game_test {

namespace ts = testing_support;
using stage_test::EncodeServerMessage;

constexpr int kGameWnd = 9100;

const char* kGameTexts = R"(<root>
  <string id="101" text="Stones"/><string id="147" text="S147[%s]"/><string id="148" text="E148[%s]"/>
  <string id="149" text="I149[%s|%s]"/><string id="150" text="O150[%s|%s]"/>
</root>)";

const char* kGameWindows = R"(<root>
  <window id="273" class="1" style="0x1" range="0,0,200,40"><child>274</child></window>
  <window id="274" class="2" style="0x1" range="4,4,190,16" fcolor="1" title=""/>
  <window id="9100" class="1" style="0x1" range="0,0,240,240"/>
  <color id="1" normal="255,255,255,255"/>
</root>)";

// What the recording game saw: its steps in order and whether it lives.
struct GameNotes {
    std::vector<int> steps;
    bool alive = false;
    CMiniGame* game = nullptr;
};
GameNotes& Notes() {
    static GameNotes notes;
    return notes;
}

class RecordingGame : public CMiniGame {
public:
    RecordingGame(CWndManagerEx* wnd, CStageProc* proc) : CMiniGame(wnd, proc) {
        Notes().alive = true;
        Notes().game = this;
    }
    ~RecordingGame() override {
        Notes().alive = false;
        Notes().game = nullptr;
    }
    WndHandle OnMouse(WndHandle handle, int, int, int, uint32_t) override { return handle; }
    void Draw(int, int) override {}
    WndHandle CreateWnd() override {
        CWndBase* window = wndManager() ? wndManager()->CreateWnd(kGameWnd, 0, 0, nullptr) : nullptr;
        return window ? window->handle : 0;
    }
    void OnPacket(std::span<const uint8_t> message) override {
        Notes().steps.push_back(message.size() >= 4 ? message[2] | message[3] << 8 : -1);
    }
};

std::unique_ptr<CMiniGame> MakeRecordingGame(CWndManagerEx* wnd, CStageProc* proc) {
    return std::make_unique<RecordingGame>(wnd, proc);
}

class MiniGames : public testing::Test {
protected:
    void SetUp() override {
        Notes() = {};
        ts::WriteFile(dir_.path() + "/msg.xml", kGameTexts);
        CreateStringArena();
        ASSERT_TRUE(LoadStringFile((dir_.path() + "/msg.xml").c_str(), 2));
        ASSERT_TRUE(InitWindowLua(&wnd_));
        RegisterProgressionStageRecords();
        ASSERT_TRUE(RegisterMiniGameKind(1, MakeRecordingGame));
        h_ = std::make_unique<stage_test::StageHarness>();
        CWndManagerEx& windows = *h().stage().wndManager_;
        windows.SetXmlFileLoader([](const char*, std::string& out) {
            out = kGameWindows;
            return true;
        });
        ASSERT_TRUE(windows.LoadWindowResource("setting\\minigame.xml", false));
        h().stage().spriteManager_ = &sprites_;
        CSprite* own = sprites_.CreateBareObject(0x80000102, 0, 320 << 16, 320 << 16, 0, 0);
        ASSERT_NE(own, nullptr);
        sprites_.RegisterServerId(20001, own->handle);
        sprites_.mainPlayer = own->handle;
        Lua("CALLS = '' "
            "function DestroyMessageWnd() CALLS = CALLS .. 'destroy ' end "
            "function CreateMessageDiceWnd() CALLS = CALLS .. 'dice ' end "
            "function CreateNpcKillGameWnd(n) CALLS = CALLS .. 'npckill' .. n .. ' ' end "
            "SYSTEM_SCREEN_WIDTH = 1024 Wnd_MINIGAME_X = -1 Wnd_MINIGAME_Y = 40");
        stage_test::SeamCalls().clear();
    }
    void TearDown() override {
        h().stage().progression().DeleteMiniGame();
        h().stage().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        h_.reset();
        ResetMiniGameKinds();
        RegisterProgressionRecords(nullptr);
        DestroyWindowLua();
        FreeStringTables();
    }
    stage_test::StageHarness& h() { return *h_; }
    void Lua(const std::string& code) { ASSERT_TRUE(GetLuaObj()->RunBuffer(code.data(), code.size(), "test")); }
    std::string TakeCalls() { return stage_test::TakeLuaText("CALLS"); }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls())
            if (c.name == "AddSystemMessage") out.push_back(c.args.at(0));
        stage_test::SeamCalls().clear();
        return out;
    }
    std::string Sent(stage_test::RequestCapture& capture) {
        std::string out;
        for (const std::vector<uint8_t>& f : capture.frames()) out += ts::Hex(std::string(f.begin(), f.end())) + " ";
        if (!capture.frames().empty()) stage_test::DecodeRequestFrames(capture.frames());
        capture.clear();
        return out;
    }
    std::string Players() {
        std::string out;
        if (CMiniGame* g = Notes().game)
            for (const MiniGamePlayer& p : g->players) out += std::to_string(p.id) + ":" + p.name + " ";
        return out;
    }

    ts::TempDir dir_;
    CWndManagerEx wnd_;
    stage_test::RecordingSeams seams_;
    std::unique_ptr<stage_test::StageHarness> h_;
    CSpriteManager sprites_;
};

// One game from its offer to its end, step by step.
TEST_F(MiniGames, AnOfferTheStateTheGamesOwnStepsAndTheEnd) {
    stage_test::RequestCapture capture;
    const std::string players4 = R"([{"id": 1, "name": "A"}, {"id": 2, "name": "B"}, {"id": 3, "name": "C"},
                                     {"id": 4, "name": "D"}, {"id": 5, "name": "E"}, {"id": 6, "name": "F"}])";
    struct Step {
        const char* what;
        const char* lua;
        std::vector<uint8_t> message;
        std::vector<std::string> lines;
        const char* bubble;        // the bubble asked of the window side: inviter, game kind, ticks
        const char* sent;          // hex of the requests sent
        bool game;                 // the game lives afterwards
        std::vector<int> steps;    // the steps the game has seen
        const char* players;       // the player slots
    } steps[] = {
        {"an offer while NoGame is set is refused with its own id", "NoGame = true",
         EncodeServerMessage(31, R"({"step": 0, "offer_id": 66, "name": "Wren", "kind": 1, "answer_time": 5000})"), {},
         "", "09001000" "0100" "42000000" "00 ", false, {}, ""},
        {"an offer is shown above the own character", "NoGame = false",
         EncodeServerMessage(31, R"({"step": 0, "offer_id": 77, "name": "Wren", "kind": 1, "answer_time": 5000})"), {},
         "Wren 1 300", "", false, {}, ""},
        {"a state for kind 5 makes no game", "",
         EncodeServerMessage(31, R"({"step": 3, "own_id": 1001, "kind": 5, "players": [{"id": 1, "name": "A"}]})"), {},
         "", "", false, {}, ""},
        {"a count beyond the message drops it whole", "",
         EncodeServerMessage(31, R"({"step": 3, "own_id": 1001, "kind": 1, "count": 3, "players": [{"id": 1, "name": "A"}]})"),
         {}, "", "", false, {}, ""},
        {"a negative count makes the game with no player", "",
         EncodeServerMessage(31, R"({"step": 3, "own_id": 1001, "kind": 1, "count": -2})"), {"S147[Stones]"}, "", "",
         true, {3}, "0: 0: 0: 0: "},
        {"six records fill the four slots only", "",
         EncodeServerMessage(31, R"({"step": 3, "own_id": 1001, "kind": 1, "players": )" + players4 + "}"), {}, "",
         "", true, {3, 3}, "1:A 2:B 3:C 4:D "},
        {"another step goes to the game", "", EncodeServerMessage(31, R"({"step": 9, "payload": "0102"})"), {}, "",
         "", true, {3, 3, 9}, "1:A 2:B 3:C 4:D "},
        {"the end deletes the game with text 148", "", EncodeServerMessage(31, R"({"step": 4})"), {"E148[Stones]"},
         "", "", false, {3, 3, 9}, ""},
        {"a step without a game is ignored", "", EncodeServerMessage(31, R"({"step": 9})"), {}, "", "", false,
         {3, 3, 9}, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (*s.lua) Lua(s.lua);
        h().Receive(s.message);
        std::string bubble;
        for (const stage_test::SeamCall& c : stage_test::SeamCallsOf("ShowMiniGameInviteBubble"))
            bubble += c.args.at(0) + " " + c.args.at(1) + " " + c.args.at(2);
        EXPECT_EQ(bubble, s.bubble);
        EXPECT_EQ(Lines(), s.lines);
        EXPECT_EQ(Sent(capture), s.sent);
        EXPECT_EQ(Notes().alive, s.game);
        EXPECT_EQ(Notes().steps, s.steps);
        EXPECT_EQ(Players(), s.players);
        if (s.game) EXPECT_EQ(Notes().game->ownId, 1001u);
    }
    // The answer names the kept offer.
    h().stage().MiniGame().SendJoinMiniGame(1);
    EXPECT_EQ(Sent(capture), "09001000" "0100" "4d000000" "01 ");
}

// The game windows' rows reach the running game: its kind, its number while it lives (0 and a
// dead number once it has ended) and its window.
TEST_F(MiniGames, TheWindowRowsReachTheRunningGame) {
    RegisterGameLibraries();
    Lua("G = tostring(game.getminigame())");
    EXPECT_EQ(stage_test::TakeLuaText("G"), "0");
    h().Receive(EncodeServerMessage(31, R"({"step": 3, "own_id": 1001, "kind": 1})"));
    ASSERT_TRUE(Notes().alive);
    UiMiniGameServices* services = GetUiService<UiMiniGameServices>();
    ASSERT_NE(services, nullptr);
    ASSERT_EQ(services->RunningMiniGame(), Notes().game);
    EXPECT_EQ(Notes().game->gameKind(), 1);
    const WndHandle window = Notes().game->windowHandle;
    ASSERT_NE(window, 0u);
    Lua("N = game.getminigame() game.setminigamewnd(4242, N) G = tostring(N)");
    const uint32_t token = uint32_t(std::stoul(stage_test::TakeLuaText("G")));
    EXPECT_EQ(Notes().game->windowHandle, 4242u);
    Lua("game.setminigamewnd(" + std::to_string(window) + ", N)");
    EXPECT_EQ(Notes().game->windowHandle, window);
    h().Receive(EncodeServerMessage(31, R"({"step": 4})"));
    ASSERT_FALSE(Notes().alive);
    EXPECT_EQ(GetScriptRefs().ResolveAny(token, ScriptRefKind::MiniGame), nullptr);
    Lua("G = tostring(game.getminigame()) game.setminigamewnd(1, N)");
    EXPECT_EQ(stage_test::TakeLuaText("G"), "0");
}

// The game window opens at the saved place, or 300 pixels left of the screen's right edge and
// 100 from the top when a saved coordinate is negative; a second state makes no second game.
TEST_F(MiniGames, TheGameWindowIsPlacedOnce) {
    h().Receive(EncodeServerMessage(31, R"({"step": 3, "own_id": 1001, "kind": 1})"));
    ASSERT_TRUE(Notes().alive);
    CMiniGame* first = Notes().game;
    CWndBase* window = h().stage().wndManager_->GetWnd(first->windowHandle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->left, 1024 - 300);
    EXPECT_EQ(window->top, 100);
    window->MoveTo(5, 6);
    h().Receive(EncodeServerMessage(31, R"({"step": 3, "own_id": 1002, "kind": 1})"));
    EXPECT_EQ(Notes().game, first);
    EXPECT_EQ(first->ownId, 1002u);
    EXPECT_EQ(window->left, 5) << "placed once";
    EXPECT_EQ(Lines(), std::vector<std::string>{"S147[Stones]"});
}

// The NPC-kill counter: a count of 7 shows 7, 0, 0 as pictures 12907, 12900, 12900 (ones, tens,
// hundreds), the target's digits from icon 12754 on.
TEST_F(MiniGames, TheNpcKillCounterShowsItsDigits) {
    struct Case {
        uint32_t target, count;
        std::vector<int> icons;  // controls 12903 to 12908
    } cases[] = {
        {20, 7, {12900, 12900, 12907, 12754, 12756, 12754}},
        {999, 1234, {12902, 12903, 12904, 12763, 12763, 12763}},
    };
    for (const Case& c : cases) {
        std::vector<int> icons(6);
        for (const NpcKillPicture& p : NpcKillCounterPictures(c.target, c.count)) icons.at(size_t(p.control - 12903)) = p.icon;
        EXPECT_EQ(icons, c.icons) << c.count << " of " << c.target;
    }
    Lua("WND_NPCKILLGAME = 0");
    h().Receive(EncodeServerMessage(308, R"({"show": 1, "target": 20, "count": 7})"));
    EXPECT_EQ(TakeCalls(), "npckill20 ");
    h().Receive(EncodeServerMessage(308, R"({"show": 0, "target": 20, "count": 7})"));
    EXPECT_EQ(TakeCalls(), "") << "hiding makes no window";
}

// The dice round: id 0 only closes the message window; a round sets the globals, the option
// values (0 beyond their count) and the texts under their keys; a string running past the
// message drops the round.
TEST_F(MiniGames, TheDiceRoundInTheMessageWindow) {
    Lua("MESSAGE_OPTION3 = 9 MESSAGE_FACE = 42");
    h().Receive(EncodeServerMessage(339, R"({"message_id": 0})"));
    EXPECT_EQ(TakeCalls(), "destroy ");
    EXPECT_EQ(GetLua().GetGlobalInt("MESSAGE_FACE"), 42) << "nothing else";
    EXPECT_EQ(h().stage().Notices().TalkId(), 0u);

    const std::string round = R"({"message_id": 501, "face": 3, "result": 1, "dice_picture": 12, "player_dice1": 6,
        "npc_dice1": 2, "player_dice2": 5, "npc_dice2": 1, "win_item": 3001, "win_count": 2, "lose_item": 7,
        "lose_count": 1, "options": [11, 12], "texts": [["1", "You lose."], ["3", "Again?"], ["x", "no key"]]})";
    std::vector<uint8_t> cut = EncodeServerMessage(339, round);
    cut.pop_back();
    h().Receive(cut);
    EXPECT_EQ(TakeCalls(), "");
    EXPECT_EQ(GetLua().GetGlobalInt("MESSAGE_FACE"), 42) << "a cut round changes nothing";

    h().Receive(EncodeServerMessage(339, round));
    EXPECT_EQ(TakeCalls(), "dice ");
    EXPECT_EQ(h().stage().Notices().TalkId(), 501u);
    for (const auto& [name, value] : std::vector<std::pair<const char*, int>>{
             {"MESSAGE_FACE", 3}, {"MESSAGE_MSG_ID", 501}, {"MESSAGE_OPTION1", 11}, {"MESSAGE_OPTION2", 12},
             {"MESSAGE_OPTION3", 0}, {"MESSAGE_PLAYER_RES", 2}, {"MESSAGE_DICE_PIC", 12}, {"MESSAGE_PLAYER_DICE1", 6},
             {"MESSAGE_PLAYER_DICE2", 5}, {"MESSAGE_NPC_DICE1", 2}, {"MESSAGE_NPC_DICE2", 1}, {"MESSAGE_DICE_WIN", 3001},
             {"MESSAGE_DICE_WIN_NUM", 2}, {"MESSAGE_DICE_LOSE", 7}, {"MESSAGE_DICE_LOSE_NUM", 1}})
        EXPECT_EQ(GetLua().GetGlobalInt(name), value) << name;
    EXPECT_STREQ(h().stage().talkTexts.Get(0), "You lose.");
    EXPECT_STREQ(h().stage().talkTexts.Get(2), "Again?");
}

}  // namespace mini_game_test

// ---- end to end with the local game server ----

namespace mini_game_test {

const char* kGameKinds = "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n";

class MiniGameWithTheTownsPlayer : public stage_test::WorldEntryTest {
protected:
    MiniGameWithTheTownsPlayer() : WorldEntryTest(kGameKinds, true) {}
    void SetUp() override {
        Notes() = {};
        WorldEntryTest::SetUp();
        if (IsSkipped()) return;
        RegisterProgressionStageRecords();
        ASSERT_TRUE(RegisterMiniGameKind(1, MakeRecordingGame));
        ASSERT_TRUE(InitWindowLua(&wnd));
        wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kGameWindows;
            return true;
        });
        ASSERT_TRUE(wnd.LoadWindowResource("setting\\minigame.xml", false));
    }
    void TearDown() override {
        WorldEntryTest::TearDown();
        ResetMiniGameKinds();
        RegisterProgressionRecords(nullptr);
        DestroyWindowLua();
    }
    bool Say(const char* text) {
        RequestWriter chat(1, int64_t(2 + std::strlen(text) + 1));
        chat.bytes(2, text, std::strlen(text) + 1);
        return ::SendRequest(chat);
    }
};

// The town's other player offers a game; the answer 1 starts it (step 3 makes the recording
// game with both players), leaving ends it (step 4 deletes it); the server's log holds each step
// and no violation.
TEST_F(MiniGameWithTheTownsPlayer, AnOfferAcceptedStartsTheGameAndLeavingEndsIt) {
    stage_test::GameServerProcess server;
    ASSERT_TRUE(server.Start({"--walk-interval", "600", "--rejoin-interval", "600"}));
    CStageProc* proc = ConnectStage(server.game());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(TickUntil([&] { return proc->waitingStep == -1 && proc->IsEntered() && proc->OwnCharacter(); }));
    ASSERT_TRUE(Say("game"));
    ASSERT_TRUE(TickUntil([&] { return proc->MiniGame().OfferId() != 0; }));
    EXPECT_EQ(proc->MiniGame().Kind(), 1);
    proc->MiniGame().SendJoinMiniGame(1);
    // The state, then the referee's opening of the stone game: a new game, play begins.
    ASSERT_TRUE(TickUntil([&] { return Notes().alive && Notes().steps.size() >= 3; }));
    EXPECT_EQ(Notes().steps, (std::vector<int>{3, 21, 22}));
    EXPECT_EQ(Notes().game->ownId, proc->Character().Own().id);
    EXPECT_STREQ(Notes().game->players[0].name, proc->Character().Own().name);
    EXPECT_NE(Notes().game->players[1].id, 0u);
    proc->MiniGame().SendLeaveGame();
    ASSERT_TRUE(TickUntil([&] { return !Notes().alive; }));
    const std::string steps = server.Lines("mini game");
    for (const char* step : {"\"offered\"", "\"started\"", "\"ended\""})
        EXPECT_NE(steps.find(step), std::string::npos) << step << " in\n" << steps;
    EXPECT_EQ(server.Lines("bad"), "");
    EXPECT_EQ(server.Violations(), "");
}

}  // namespace mini_game_test
