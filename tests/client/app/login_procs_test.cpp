// The login, character, relogin and subset procs in this process against the local login
// server: the automatic login's road into the game, the variants of the server's answers, the
// character selection fed by the server, and the hand-overs of the connection between procs.
#include <SDL.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/procs/char_proc.h"
#include "client/app/procs/open_image.h"
#include "client/app/procs/login_proc.h"
#include "client/app/procs/pre_game_procs.h"
#include "client/app/procs/relogin_proc.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/data/strings/language.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "gfx/shape/shape_frame.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/core/clock.h"
#include "engine/core/keys.h"
#include "platform/net/net.h"
#include "tests/client/app/app_test_support.h"
#include "tests/client/app/login_procs_fixture.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"

namespace {

namespace ts = testing_support;
using login_procs_fixture::LoginProcsAccounts;
using login_procs_fixture::LoginProcsTest;

}  // namespace

// Follows one login connection through three procs. The fixture logs in to slot 0, the login proc
// counts down its timer, the character proc sends the enter request on the connection it took
// over, and the stage proc starts. The server's request log then shows what was sent, and the
// login state shows what the procs left behind.
TEST_F(LoginProcsTest, TheAutomaticLoginEntersTheGameOnTheLoginConnection) {
    Start({});
    CLoginProc* login = LogInUntilTheAnswer();
    ASSERT_NE(login, nullptr);
    // Taken down while the login proc still owns the connection. The comparison after the switch
    // shows that the character proc received this same one instead of opening another.
    const int loginConnection = GetLoginState().connection;
    EXPECT_GT(loginConnection, 0);
    // Starts at 1 because LogInUntilTheAnswer returns after the tick that started the timer, and
    // that tick already counts. The loop then has to run 29 more to make 30; the bound of 100 only
    // keeps a timer that never ends from hanging the test.
    int ticks = 1;
    while (Procs().kind() == kProcLogin && ticks < 100) {
        Procs().Process();
        ++ticks;
    }
    EXPECT_EQ(ticks, 30);
    ASSERT_EQ(Procs().kind(), kProcChar);
    EXPECT_EQ(GetLoginState().connection, loginConnection);
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcStage; }));
    // One account login after the key frame, with the lower-cased account and the device data.
    const auto logins = LoginRequests(2);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]["fields"]["account"].asString(), "demo");
    EXPECT_TRUE(logins[0]["password_ok"].asBool());
    EXPECT_EQ(logins[0]["fields"]["language"].asInt(), 4);
    EXPECT_EQ(logins[0]["fields"]["steam"].asInt(), 0);
    EXPECT_TRUE(logins[0]["fields"]["fingerprint_valid_hex"].asBool());
    // Request 17 is what SendWindowsVersion produces in the picture tests below. An ordinary login
    // must not send it.
    EXPECT_TRUE(LoginRequests(17).empty());
    // Enter with slot 0, channel 0 and no second password, on the same connection.
    const auto enters = LoginRequests(6);
    ASSERT_EQ(enters.size(), 1u);
    // The server numbers its connections, so equal numbers in requests 2 and 6 prove from the
    // server's side that login and entry shared one connection.
    EXPECT_EQ(enters[0]["conn"], logins[0]["conn"]);
    EXPECT_EQ(enters[0]["fields"]["slot"].asInt(), 0);
    EXPECT_EQ(enters[0]["fields"]["channel"].asInt(), 0);
    EXPECT_FALSE(enters[0]["fields"]["second_password_md5_given"].asBool());
    // The game server of message 4; the login connection closed by the character proc.
    EXPECT_STREQ(GetGameServerEndpoint().address, "127.0.0.1");
    EXPECT_EQ(GetGameServerEndpoint().port, server_->game());
    EXPECT_EQ(GetLoginState().connection, 0);
    EXPECT_EQ(GetLoginState().enteredSlot, 0);
    // The client's number is already 0 here, but the socket goes only when the network layer is
    // polled, and the server process logs the close some time later. Hence the loop polls and
    // reads the log again. It looks for the login server's entry with this connection's number, so
    // that a close on another connection or by the picture server does not count.
    EXPECT_TRUE(ts::WaitUntil([&] {
        NetPollAll();  // no proc of kind 1 in these tests: the parked connection goes here
        NetDeleteClosed();
        for (const Json::Value& v : Log())
            if (v["server"] == "login" && v["event"] == "close" && v["conn"] == logins[0]["conn"]) return true;
        return false;
    }));
    // AutoLogin set these to true and 0. Entering the game uses the request up, so both must be
    // back at their idle values.
    EXPECT_FALSE(GetLoginState().autoLogin);
    EXPECT_EQ(GetLoginState().autoSlot, -1);
    // The settings saved by the character proc: CR LF lines and the chosen server row (the
    // program's own run checks the whole file).
    const std::string ini = ts::ReadFile(demo_ / "veyrun.ini");
    EXPECT_NE(ini.find("[LOGIN]\r\nSET = 0\r\n"), std::string::npos) << ini;
}

// Runs the same login against a server that answers differently in each row. Rows that succeed
// must end in the character proc; the others must stay in the login proc with the expected number
// of boxes. In every row just one login request may reach the server, so no answer may cause a
// silent retry.
TEST_F(LoginProcsTest, AnswerVariants) {
    // A text with a placeholder: parameter 0 has the value "no", so "Server says %s" has to appear
    // in the box as "Server says no".
    const std::string json =
        R"({"header": "pm", "type": 1, "content": "Server says %s", "params": [{"index": 0, "type": 1, "value": "no"}]})";
    const struct {
        const char* name;
        std::vector<std::string> args;
        int channels;
        bool reachesCharProc;
        int boxes;            // message boxes shown by the login proc
        const char* boxText;  // the last one's text, null: not checked
        bool closes;          // the server closes after its answer
    } cases[] = {
        {"plain first frame", {"--first-frame", "plain"}, 0, true, 0, nullptr, false},
        {"compressed first frame", {"--first-frame", "lzo", "--compress"}, 0, true, 0, nullptr, false},
        {"error code", {"--login-error", "1102"}, 0, false, 1, "Wrong password.", false},
        {"error with a parameterised text", {"--login-error-text", json}, 0, false, 1, "Server says no", false},
        {"error with an invalid text shows nothing", {"--login-error-text", "{not json"}, 0, false, 0, nullptr, false},
        {"closed after the error answer", {"--login-error", "1102", "--close-after-answer"}, 0, false, 1,
         "Wrong password.", true},
        {"messages before the result", {"--before-login", "17,16,12,15"}, 0, true, 0, nullptr, false},
        {"messages before the result, other order", {"--before-login", "12,15,17,16"}, 0, true, 0, nullptr, false},
        {"three channels take channel 0", {"--channels", "50,80,100"}, 3, true, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh client and login state, so the fixture's own steps are run by
        // hand. In the first round this undoes the set-up the framework made; later it clears away
        // the row before. The last row is torn down by the framework. The server is replaced
        // inside Start, whose assignment ends the old process.
        TearDown();
        SetUp();
        Start(c.args, c.channels);
        // Slot -1 logs in automatically but enters no game, so the run stops in the character
        // proc, where it can be checked. With slot 0 it would go on to the stage proc.
        AutoLogin(-1);
        ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
        auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
        ASSERT_NE(login, nullptr);
        // The request must have reached the server before the answer is judged; otherwise the
        // checks for "nothing shown" could pass simply because nothing had happened yet.
        ASSERT_TRUE(WaitForRequest(2));
        if (c.reachesCharProc) {
            ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
            EXPECT_EQ(GetLoginState().channel, 0);
            EXPECT_EQ(Box().count, 1);  // the character proc's second-password hint alone
        } else {
            // The answer (a box, or for an unreadable text only the answered flag); a server
            // that closes then clears the flag without a second text.
            ASSERT_TRUE(TickUntil([&] { return c.boxes > 0 ? Box().count >= c.boxes : login->answered; }));
            if (c.closes) {
                ASSERT_TRUE(TickUntil([&] { return !login->answered; }));
            }
            // 20 rounds of 3 ticks are 60 ticks, twice the 30 of the timer that leads to the
            // character proc. A login proc that wrongly took the error for a success would have
            // switched by then, and a second box would have appeared.
            for (int i = 0; i < 20; ++i) {
                Ticks(3);
                ClockSleep(5);
            }
            EXPECT_EQ(Procs().kind(), kProcLogin);
            EXPECT_EQ(Box().count, c.boxes);
            if (c.boxText) {
                EXPECT_EQ(Box().text, c.boxText);
            }
        }
        EXPECT_EQ(LoginRequests(2).size(), 1u);
    }
}

// Points the server list at a port that refuses connections and expects the failure to be reported
// in one box, not once for each tick or attempt.
TEST_F(LoginProcsTest, ARefusedConnectionShowsItsTextOnce) {
    // A port that nobody listens on: bound for the whole test but never listening, so a
    // connection is refused and no other program can take the port meanwhile.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The address was bound with port 0, which lets the system choose a free port. Only
    // getsockname tells which one it chose.
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const int freePort = ntohs(a.sin_port);
    // Closes the socket at every way out of the test, including the early return of a failing
    // ASSERT. It must live until the end: once the socket is closed, another program could take
    // the port and accept the connection.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{holder};
    Start({}, 0, freePort);
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Box().count >= 1; }));
    // Another 30 ticks after the first box give a repeated report the time to show itself.
    Ticks(30);
    EXPECT_EQ(Box().count, 1);
    EXPECT_EQ(Box().text, "Could not connect to the server.");
}

// The server asks for ciphers to be switched off. The flag is kept in the login state and not in
// the proc, so it has to hold for the next connection of the same login proc and also for the
// relogin proc that replaces it. Three login requests are expected in all, one for each
// connection.
TEST_F(LoginProcsTest, CiphersOffHoldsForLaterConnectionsOfEveryLoginProc) {
    Start({"--cipher-off"});
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(WaitForRequest(2));
    ASSERT_TRUE(TickUntil([&] { return GetLoginState().ciphersOff; }));
    // The first connection must stay quiet after the switch: no box, and no repeated login on it.
    // The player is expected to try again.
    Ticks(30);
    EXPECT_EQ(Box().count, 0);
    EXPECT_EQ(LoginRequests(2).size(), 1u);  // no second request on that connection
    // The next login opens a new connection without ciphers; the server refuses enciphered frames.
    auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
    ASSERT_NE(login, nullptr);
    // ConnectLoginServer is called directly, not through the panel's button, so the account and
    // password are put straight into the proc's fields.
    login->accountField = "demo";
    login->passwordField = "demo1234";
    login->ConnectLoginServer();
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    ASSERT_EQ(LoginRequests(2).size(), 2u);
    EXPECT_TRUE(LoginRequests(2)[1]["password_ok"].asBool());
    // The relogin proc after it: the same.
    ASSERT_TRUE(Procs().SwitchTo(kProcRelogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    ASSERT_EQ(LoginRequests(2).size(), 3u);
    // A frame the server cannot read is logged as "bad". One such entry would mean that a later
    // connection still enciphered its frames.
    for (const Json::Value& v : Log()) EXPECT_NE(v["event"].asString(), "bad") << v.toStyledString();
}

// The player's road: a wrong password typed on the login screen brings a box over it with the
// server's text and an OK button; Enter closes it, and so does a click on OK after the next try.
// Input goes through the game window's event handling and the input devices, as in the program.
TEST_F(LoginProcsTest, AWrongPasswordShowsABoxThatEnterOrAClickOnOkCloses) {
    // The switch makes the server answer every login with error 1102, whatever password is typed,
    // so both rounds get the same text.
    Start({"--login-error", "1102"});
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
    ASSERT_NE(login, nullptr);
    CGameWnd* game = client_->wnd.get();
    const auto step = [&] { Step(); };
    const auto mouse = [&](Uint32 type, int fx, int fy) { Mouse(type, fx, fy); };
    const auto click = [&](CWndBase* w) { Click(w); };
    // Finds the edit anew at each call and gives null when the window is missing or is of another
    // kind, which the two checks below rely on.
    const auto edit = [&](int id) { return dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, id)); };
    ASSERT_NE(edit(2702), nullptr);
    ASSERT_NE(edit(2704), nullptr);
    // Two rounds on the same login screen. The second also proves that closing the first box gave
    // the input back, since the login button could not be clicked under a box that is still modal.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "closed by Enter" : "closed by a click");
        edit(2702)->SetText("demo");
        edit(2704)->SetText("wrong");
        CWndBase* logIn = FindProcWnd(&Wnd(), login->loginWindow, 2705);
        ASSERT_NE(logIn, nullptr);
        click(logIn);
        ASSERT_TRUE(TickUntil([&] { return Box().open; }));
        CWndMsgBox* box = msgbox_test::TopMsgBox(Wnd());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(msgbox_test::MsgBoxShownText(Wnd(), box), "Wrong password.");
        EXPECT_TRUE(box->visible);
        auto* ok = dynamic_cast<CWndStatic*>(msgbox_test::MsgBoxButton(Wnd(), box, 0));
        ASSERT_NE(ok, nullptr);
        EXPECT_STREQ(ok->GetText(), "OK");
        EXPECT_EQ(msgbox_test::MsgBoxButton(Wnd(), box, 1), nullptr);
        // While the box is open it must be the top modal window. That is what keeps the click at
        // (5, 5) below from reaching the login screen.
        EXPECT_EQ(Wnd().GetTopModalWnd(), box->handle);
        // Over the login screen, which stays underneath.
        EXPECT_GE(box->left, 0);
        EXPECT_LE(box->right, 1279);
        EXPECT_NE(Wnd().GetWnd(login->loginWindow), nullptr);
        // The handle is kept because the box is destroyed when it is answered. Looking up a handle
        // afterwards gives null, whereas the pointer would be dangling.
        const WndHandle h = box->handle;
        if (attempt == 0) {
            // A click beside the box changes nothing; Enter answers.
            mouse(SDL_MOUSEMOTION, 5, 5);
            mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
            mouse(SDL_MOUSEBUTTONUP, 5, 5);
            EXPECT_NE(Wnd().GetWnd(h), nullptr);
            // Press and release each get their own step, so the input devices see the key go down
            // in one step and up in the next. Sent together, the press could be gone before a step
            // has looked at it.
            app_test::SendKeyEvent(game, SDL_SCANCODE_RETURN, true);
            step();
            app_test::SendKeyEvent(game, SDL_SCANCODE_RETURN, false);
            step();
        } else {
            click(ok);
        }
        EXPECT_EQ(Wnd().GetWnd(h), nullptr);
        // The count of modal windows must return to zero, or the login screen would stay blocked
        // although the box itself is gone.
        EXPECT_EQ(Wnd().modalCount, 0);
        EXPECT_EQ(Procs().kind(), kProcLogin);
    }
    EXPECT_EQ(LoginRequests(2).size(), 2u);
}

// A web login leaves an account but no password in the login state. The relogin proc must then
// send a request without a password, show the server's refusal, and return to the login proc once
// the player has answered the box.
TEST_F(LoginProcsTest, ReloginAfterAWebLoginSendsAnEmptyPasswordAndAnErrorLeadsBack) {
    Start({});
    LoginState& s = GetLoginState();
    std::snprintf(s.account, sizeof s.account, "demo");
    s.webLogin = true;
    // The relogin proc connects to the endpoint remembered in the login state, not to a row of the
    // server list. No login proc has run in this test, so the endpoint is filled in by hand.
    s.loginEndpoint.port = server_->login();
    std::snprintf(s.loginEndpoint.address, sizeof s.loginEndpoint.address, "127.0.0.1");
    ASSERT_TRUE(Procs().SwitchTo(kProcRelogin));
    ASSERT_TRUE(WaitForRequest(2));
    EXPECT_FALSE(LoginRequests(2)[0]["fields"]["password_given"].asBool());
    EXPECT_TRUE(LoginRequests(19).empty());
    // Wrong password: its text in a box whose answer leads to the login proc.
    ASSERT_TRUE(TickUntil([&] { return Box().count >= 1; }));
    EXPECT_EQ(Box().text, "Wrong password.");
    AnswerBox();
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcLogin; }));
}

// The relogin proc differs from the login proc in two ways shown here: a request to switch ciphers
// off is an error for it and leaves the flag alone, and it goes straight to the character proc
// even when the server row has channels.
TEST_F(LoginProcsTest, ReloginTreatsCiphersOffAsAnErrorAndGoesOnWithoutChannelList) {
    Start({"--cipher-off"}, 2);
    LoginState& s = GetLoginState();
    std::snprintf(s.account, sizeof s.account, "demo");
    std::snprintf(s.password, sizeof s.password, "demo1234");
    s.loginEndpoint.port = server_->login();
    std::snprintf(s.loginEndpoint.address, sizeof s.loginEndpoint.address, "127.0.0.1");
    // Not the default of 0, so the check at the end can tell a channel that was kept from one that
    // was reset.
    s.channel = 1;
    ASSERT_TRUE(Procs().SwitchTo(kProcRelogin));
    ASSERT_TRUE(TickUntil([&] { return Box().count >= 1; }));
    // The login proc sets this flag on the same message. Here it must stay false, or the second
    // relogin would talk without ciphers to a server that uses them.
    EXPECT_FALSE(GetLoginState().ciphersOff);
    AnswerBox();
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcLogin; }));
    // A relogin that succeeds keeps the channel and goes on after 30 ticks (a server that
    // keeps its ciphers).
    server_ = std::make_unique<login_test::LoginServerProcess>();
    ASSERT_TRUE(server_->Start());
    GetLoginState().loginEndpoint.port = server_->login();
    // The login proc's Init forgot the account (no remembered login is held); the game world
    // would have logged in again before its relogin.
    std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "demo");
    ASSERT_TRUE(Procs().SwitchTo(kProcRelogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    EXPECT_EQ(GetLoginState().channel, 1);
}

// The server answers with an error whose text is not valid JSON. The login proc shows nothing for
// such a text, but the subset proc shows "INVALID RESPONSE" and returns to the login proc without
// waiting for the box to be answered.
TEST_F(LoginProcsTest, SubsetProcErrorsReturnAtOnceAndChannelsAreOffered) {
    Start({"--login-error-text", "{not json"}, 0);
    LoginState& s = GetLoginState();
    std::snprintf(s.account, sizeof s.account, "demo");
    std::snprintf(s.password, sizeof s.password, "demo1234");
    s.loginEndpoint.port = server_->login();
    std::snprintf(s.loginEndpoint.address, sizeof s.loginEndpoint.address, "127.0.0.1");
    ASSERT_TRUE(Procs().SwitchTo(kProcSubset));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() != kProcSubset; }));
    EXPECT_EQ(Procs().kind(), kProcLogin);
    EXPECT_EQ(Box().text, "INVALID RESPONSE");
    // The box was opened by a proc that no longer exists, and it must survive the switch, or the
    // player would see the login screen come back without a reason.
    EXPECT_TRUE(Box().open);  // still over the login screen
}

// Logs in to a server with four channels and expects a list to choose from instead of the direct
// way on. Choosing a row changes the channel in the login state; control 2532 then confirms it and
// leads to the character proc.
TEST_F(LoginProcsTest, SubsetProcShowsTheChannelsOfAServerWithChannels) {
    Start({"--channels", "50,80,99,100"}, 4);
    LoginState& s = GetLoginState();
    std::snprintf(s.account, sizeof s.account, "demo");
    std::snprintf(s.password, sizeof s.password, "demo1234");
    s.loginEndpoint.port = server_->login();
    std::snprintf(s.loginEndpoint.address, sizeof s.loginEndpoint.address, "127.0.0.1");
    s.serverRow = 0;
    s.serverId = client_->wnd->serverList_[0].id;
    s.channel = 2;
    ASSERT_TRUE(Procs().SwitchTo(kProcSubset));
    auto* subset = dynamic_cast<CSubsetProc*>(Procs().proc());
    ASSERT_NE(subset, nullptr);
    ASSERT_TRUE(TickUntil([&] { return subset->channelListShown; }));
    // One load from each band of ChannelLoadPicture: 50 is still in the first, 80 in the second,
    // 99 in the third, and 100 starts the last.
    EXPECT_EQ(subset->channelPictures, (std::vector<int>{2695, 2696, 2697, 2698}));
    ASSERT_EQ(subset->channelTexts.size(), 4u);
    // Rows count from 0 but the text counts from 1, so row 3 reads "channel 4".
    EXPECT_EQ(subset->channelTexts[3], std::string(client_->wnd->serverList_[0].name) + " channel 4");
    auto* channels = dynamic_cast<CWndList*>(FindProcWnd(&Wnd(), subset->rootWindow, 2531));
    ASSERT_NE(channels, nullptr);
    ASSERT_EQ(channels->GetItemCount(), 4);
    EXPECT_STREQ(channels->GetItemText(3), subset->channelTexts[3].c_str());
    EXPECT_EQ(GetLoginState().channel, 2);  // kept by the answer
    // The fourth argument is the row that was clicked. Row 1 replaces the remembered channel 2 at
    // once, before anything is confirmed.
    subset->OnNotify(nullptr, kWndOnCommand, 2531, 1, 0);
    EXPECT_EQ(GetLoginState().channel, 1);
    subset->OnNotify(nullptr, kWndOnCommand, 2532, 0, 0);
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
}

// Takes the character proc through a player's visit: texts and pictures of the slots, moving the
// selection, the rename rule, deletion with its waiting time, its cancelling, and a refused entry.
// The steps build on each other: slot 2 must be marked for deletion before it can be cancelled,
// and the boxes left open add to the later counts.
TEST_F(LoginProcsTest, CharacterSelectionFedByTheServer) {
    // A fixed time that the manual clock repeats below. The two characters are 43,199 and 43,200
    // seconds old against it: 12 hours are 43,200 seconds, so slot 1 is one second short of being
    // deletable and slot 2 has just reached the limit.
    const int64_t now = 1800000000;
    const std::string characters =
        R"({"slot": 1, "id": 11, "name": "Bell#3", "level": 405, "flags": 33554432, "blood_type": 7, "create_time": )" +
        std::to_string(now - 43199) + R"(},)" R"({"slot": 2, "id": 12, "name": "Cora#0", "level": 400, "flags": 33554432, "blood_type": 2, "status1": 30, "status1_max": 40, "create_time": )" +
        std::to_string(now - 43200) + "}";
    // Two usable slots although a character sits in slot 2, the third. It is shown with the lock
    // picture, yet its texts are filled in and it can still be selected and deleted.
    Start({}, 0, -1, LoginProcsAccounts(characters, 2));
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    // Slot 0 is empty, so the selection starts at the first slot that holds a character.
    EXPECT_EQ(proc->selectedSlot, 1);
    EXPECT_EQ(proc->slots[2].picture, 2699);  // two usable slots: the third is locked
    // Both characters carry the same flags and differ in level. Above 400 the text counts on from
    // there, 405 - 400 = 5; 400 itself still reads as a plain level.
    EXPECT_EQ(proc->slots[1].levelText, "PLV 5");
    EXPECT_EQ(proc->slots[2].levelText, "LV 400");
    EXPECT_TRUE(proc->slots[1].renameEnabled);
    EXPECT_EQ(proc->slots[1].bloodText, "Blood ?");  // 7 is out of range
    EXPECT_EQ(proc->slots[2].bloodText, "Blood B");
    EXPECT_EQ(proc->slots[2].status1Text, "30 / 40");
    EXPECT_FALSE(proc->slots[2].renameEnabled);
    // The slot windows of the demo show the texts.
    auto shown = [&](int id) {
        // A missing window gets a text of its own, so it cannot be mistaken for a window that
        // exists but is empty, as the name of slot 0 is below.
        auto* text = dynamic_cast<CWndStatic*>(FindProcWnd(&Wnd(), proc->rootWindow, id));
        return text ? std::string(text->GetText()) : std::string("(no window)");
    };
    EXPECT_EQ(shown(2717), "Bell#3");
    EXPECT_EQ(shown(2720), "PLV 5");
    EXPECT_EQ(shown(2718), "Cora#0");
    EXPECT_EQ(shown(2721), "LV 400");
    EXPECT_EQ(shown(2716), "");
    EXPECT_EQ(shown(2781), "(no window)");
    EXPECT_EQ(shown(2780), "Blood B");
    EXPECT_EQ(shown(2774), "0 / 0");
    EXPECT_EQ(shown(2771), "30 / 40");
    // Each slot frame shows its picture: slots 0 and 1 a character's (job 0), slot 2 the locked
    // one, each from the demo's icon table.
    auto picture = [&](int slot) {
        // The frames have consecutive ids, 2713 for slot 0 to 2715 for slot 2. A frame without an
        // icon or shape reads as "(none)", so a failed lookup shows up in the comparison instead
        // of crashing it.
        CWndBase* frame = FindProcWnd(&Wnd(), proc->rootWindow, 2713 + slot);
        const ShapeHandle* shape = frame && frame->mainIcon ? frame->mainIcon->CurrentShape() : nullptr;
        return shape ? std::string(shape->name) : std::string("(none)");
    };
    EXPECT_EQ(picture(1), "WND\\SLOT0.SHP");
    EXPECT_EQ(picture(2), "WND\\SLOTLOCK.SHP");
    // The slot frames are keyboard buttons; enter, delete, keep and back are buttons.
    for (int id : {2534, 2535, 2536, 2708, 2710, 2711, 2712}) {
        CWndBase* w = FindProcWnd(&Wnd(), proc->rootWindow, id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_TRUE(w->IsKind(5)) << id;
    }
    EXPECT_TRUE(FindProcWnd(&Wnd(), proc->rootWindow, 2534)->style & 0x1000000);
    // Right twice: 2, then 1 again (slot 0 is empty).
    proc->OnNotify(nullptr, kWndOnEnter, 2535, 2, 0);
    EXPECT_EQ(proc->selectedSlot, 2);
    proc->OnNotify(nullptr, kWndOnEnter, 2536, 2, 0);
    EXPECT_EQ(proc->selectedSlot, 1);
    // A name that needs renaming cannot enter.
    const int before = Box().count;
    proc->TryEnterGame();
    EXPECT_EQ(Box().count, before + 1);
    EXPECT_EQ(Box().text, "This character needs a new name before it can enter.");
    // Deletion: one second too early for slot 1, allowed for slot 2.
    ManualClock clock(0, now * 1000000);
    SetClockSource(&clock);
    proc->TryDeleteChar();
    SetClockSource(nullptr);
    // 43,200 - 43,199 leaves one second, shown as 0:00:01. A refusal must not open the
    // confirmation window either.
    EXPECT_EQ(Box().text, "This character can be deleted in 0:00:01.");
    EXPECT_FALSE(proc->deleteConfirmOpen);
    // Slot 2 is exactly 43,200 seconds old. The limit itself is enough, so the confirmation opens.
    proc->SelectSlot(2, false);
    SetClockSource(&clock);
    proc->TryDeleteChar();
    SetClockSource(nullptr);
    EXPECT_TRUE(proc->deleteConfirmOpen);
    EXPECT_EQ(proc->deleteConfirmText, "Delete this character? It is removed after 12 hours.");
    // The confirmation window asks it; "no" closes it, and asking again opens it once more.
    auto confirmation = [&] { return FindProcWnd(&Wnd(), proc->rootWindow, 2524); };
    ASSERT_NE(confirmation(), nullptr);
    auto* question = dynamic_cast<CWndMultiStatic*>(FindProcWnd(&Wnd(), proc->rootWindow, 2525));
    ASSERT_NE(question, nullptr);
    std::string asked;
    // The window broke the question into lines to fit its width. Each line keeps the blank it was
    // broken after, so joining them without a separator gives back the exact text.
    for (const auto& line : question->lines) asked += line.text;  // wrapped after a word and its blank
    EXPECT_EQ(asked, proc->deleteConfirmText);
    proc->OnNotify(nullptr, kWndOnCommand, 2527, 0, 0);
    // The window is removed during a later tick and not inside the handler, so the test has to
    // tick until it is gone.
    ASSERT_TRUE(TickUntil([&] { return confirmation() == nullptr; }));
    SetClockSource(&clock);
    proc->TryDeleteChar();
    SetClockSource(nullptr);
    ASSERT_NE(confirmation(), nullptr);
    proc->OnNotify(nullptr, kWndOnCommand, 2526, 0, 0);
    // From the confirmation to the server's answer the controls are locked, which keeps a second
    // request from being started on the same slot. The answer unlocks them.
    EXPECT_FALSE(proc->slotControlsEnabled);
    ASSERT_TRUE(TickUntil([&] { return proc->slots[2].deletionShown; }));
    EXPECT_TRUE(proc->slotControlsEnabled);
    EXPECT_EQ(GetLoginState().accountBlock.slots[2].deleteSeconds, kDeleteCountdownSeconds);
    EXPECT_EQ(proc->slots[2].deletionText, "Deleted in 12 h 0 min");
    EXPECT_EQ(confirmation(), nullptr);
    auto* notice = dynamic_cast<CWndMultiStatic*>(FindProcWnd(&Wnd(), proc->rootWindow, 2750));
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(notice->LineCount(), 2);  // "Deleted in" and the time, in the notice's 11 columns
    EXPECT_EQ(notice->lines[1].text, "12 h 0 min");
    EXPECT_TRUE(FindProcWnd(&Wnd(), proc->rootWindow, 2547)->visible);
    // 3,725 seconds are 1 hour, 2 minutes and 5 seconds; the seconds are dropped. Writing the
    // record does not redraw the slot, so ShowDeletionState is called by hand.
    GetLoginState().accountBlock.slots[2].deleteSeconds = 3725;
    proc->ShowDeletionState(2);
    EXPECT_EQ(proc->slots[2].deletionText, "Deleted in 1 h 2 min");
    // Cancelled again.
    proc->CancelDelete();
    // The display changes only when the server has answered, so the wait comes first and the flag
    // in the record is read after it.
    ASSERT_TRUE(TickUntil([&] { return !proc->slots[2].deletionShown; }));
    EXPECT_EQ(GetLoginState().accountBlock.slots[2].flags & kCharSlotFlagDeletePending, 0u);
    // An enter error (no character in that slot on the server side) re-enables the controls.
    GetLoginState().accountBlock.slots[0].characterId = 99;
    std::snprintf(GetLoginState().accountBlock.slots[0].name, 33, "Ghost");
    proc->SelectSlot(0, false);
    proc->EnterGame();
    EXPECT_FALSE(proc->slotControlsEnabled);
    ASSERT_TRUE(TickUntil([&] { return proc->slotControlsEnabled; }));
    EXPECT_EQ(Box().text, "There is no character in that slot.");
    EXPECT_EQ(Procs().kind(), kProcChar);
}

// Ends the server while the character proc is showing. The loss must be reported once, and
// answering that box must lead back to the login proc.
TEST_F(LoginProcsTest, ALostConnectionInTheCharacterProcShowsOneTextAndLeadsBack) {
    Start({});
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    const int boxes = Box().count;  // the second-password hint
    // The server goes away.
    server_.reset();
    ASSERT_TRUE(TickUntil([&] { return Box().count > boxes; }));
    // A lost connection can be noticed in more than one way. These 60 ticks show that only the
    // first notice opened a box.
    for (int i = 0; i < 20; ++i) {
        Ticks(3);
        ClockSleep(5);
    }
    EXPECT_EQ(Box().count, boxes + 1);
    // The user value depends on how the client noticed the loss, which is a matter of timing, so
    // either of the two is accepted.
    EXPECT_TRUE(Box().userValue == 165 || Box().userValue == 166) << Box().userValue;
    AnswerBox();
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcLogin; }));
}

// Checks the small functions behind the screens by themselves, with values on both sides of each
// limit. No server or client is started.
TEST(LoginProcTables, LauncherVersionChannelPicturesAndSlotTexts) {
    // A leading 9.1 turns into 10.0 and the third part is kept, so 9.1.234 becomes 10.0.234 and a
    // bare 9.1 ends in a dot. A lone 9 passes unchanged, 1.2.3.4567 loses its last three digits,
    // and null or an empty value reads as 0.0.0.0.
    const struct {
        const char* value;
        const char* shown;
    } versions[] = {{"9.1.234", "10.0.234"}, {"1.2.3.4567", "1.2.3.4"}, {"9.1", "10.0."}, {"9.1.2", "10.0.2"},
                    {"9", "9"}, {"", "0.0.0.0"}, {nullptr, "0.0.0.0"}, {"8.1.234", "8.1.234"}};
    for (const auto& v : versions) EXPECT_EQ(LauncherVersionText(v.value), v.shown) << (v.value ? v.value : "null");
    // The last load of each band stands next to the first of the following one: 50 and 51, 80 and
    // 81, 99 and 100. Loads above 100 keep the last picture.
    const std::pair<uint32_t, int> loads[] = {{0, 2695}, {50, 2695}, {51, 2696}, {80, 2696},
                                              {81, 2697}, {99, 2697}, {100, 2698}, {250, 2698}};
    for (const auto& [load, picture] : loads) EXPECT_EQ(ChannelLoadPicture(load), picture) << load;
    // The last argument is the direction, 1 to the left and 2 to the right. With slot 0 empty,
    // both directions from slot 1 lead to slot 2, the left one by wrapping round over the empty
    // slot.
    const bool has[3] = {false, true, true};
    EXPECT_EQ(NextSlotByPad(has, 1, 2), 2);
    EXPECT_EQ(NextSlotByPad(has, 2, 2), 1);
    EXPECT_EQ(NextSlotByPad(has, 1, 1), 2);
    // To the left from slot 0 the search wraps to slot 2, finds it empty and goes on to slot 1.
    // With all three filled, below, it stops at slot 2.
    const bool two[3] = {true, true, false};
    EXPECT_EQ(NextSlotByPad(two, 0, 1), 1);
    const bool all[3] = {true, true, true};
    EXPECT_EQ(NextSlotByPad(all, 0, 1), 2);
    CharSlotRecord r;
    r.level = 405;
    r.flags = kCharSlotFlagPrestige;
    EXPECT_EQ(SlotLevelText(r), "PLV 5");
    r.level = 400;
    EXPECT_EQ(SlotLevelText(r), "LV 400");
    // This flag overrides the level in the record: 400 is still stored, but the text reads level
    // 1.
    r.flags = kCharSlotFlagSpecial;
    EXPECT_EQ(SlotLevelText(r), "LV 1");
    // A name needs renaming when it ends in # and a digit other than 0 and has something before
    // the #. So "#3" is left alone for want of a name, and "Ann#" for want of a digit.
    for (const char* name : {"Ann#1", "Ann#9", "x#3"}) EXPECT_TRUE(NameNeedsRenaming(name)) << name;
    for (const char* name : {"Ann#0", "#3", "Ann", "Ann#", ""}) EXPECT_FALSE(NameNeedsRenaming(name)) << name;
    r.mapId = 0x7777;  // no Stage record: an empty name
    EXPECT_EQ(SlotMapName(r), "");
    // Without a server record the title names no character.
    EXPECT_EQ(LoginWindowTitle(-1), "Corvanta Global");
    EXPECT_EQ(LoginWindowTitle(0), "Corvanta Global");
}

// Puts the server's close on the very tick that hands the connection from the login proc to the
// character proc. Either proc may see the close, so the result is left open; what matters is that
// the message is not delivered to the proc that has just been deleted.
TEST_F(LoginProcsTest, TheServerClosingOnTheTickOfTheSwitchToTheCharacterProc) {
    Start({});
    CLoginProc* login = LogInUntilTheAnswer();
    ASSERT_NE(login, nullptr);
    // The result's tick counts the timer once; 28 more leave the last count for the close's tick.
    Ticks(28);
    ASSERT_EQ(Procs().kind(), kProcLogin);
    server_.reset();  // the server process ends: its sockets close
    // The close has to travel from the ended process to this socket. Without the pause the next
    // tick could come first, and the two events would no longer meet on it.
    ClockSleep(200);
    // Tick 30 of the timer: one from the answer, 28 from above and this one. The pending close is
    // handled on the same tick.
    Ticks(1);
    EXPECT_EQ(Procs().kind(), kProcChar);
    Ticks(30);
    // Whoever saw the close showed one text; nothing reached a deleted proc.
    EXPECT_TRUE(Procs().kind() == kProcChar || Procs().kind() == kProcLogin);
}

// The server packs another message into the frame of its enter answer. That answer ends the
// character proc's work, so the rest of the frame must be dropped and not shown or passed on to
// the next proc.
TEST_F(LoginProcsTest, TheEnterAnswerWithAFurtherMessageInTheSameFrame) {
    Start({"--enter-extra"});
    AutoLogin(0);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    // Starts only now so that texts shown before the entry, such as the second-password hint, are
    // not captured.
    testing::internal::CaptureStderr();  // each box writes its text there
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcStage; }));
    // The numbered text after the answer reached nobody.
    const std::string shown = testing::internal::GetCapturedStderr();
    // The count of open boxes cannot show a box that was opened and closed again during the
    // switch. The text on the error stream would give it away.
    EXPECT_EQ(shown.find(LoginTextFormatted(2, 1)), std::string::npos) << shown;
    EXPECT_EQ(Box().count, 0);
    EXPECT_EQ(GetGameServerEndpoint().port, server_->game());
}

// Client and server read the same keys file, each for itself. The server accepts the password only
// when both took the key from that file in the same way.
TEST_F(LoginProcsTest, ThePasswordIsEncipheredWithTheKeyOfTheKeysFile) {
    const std::string keys = accountsDir_ / "keys.ini";
    ts::WriteFile(keys, "[KEYS]\r\nLoginPasswordKey = 0123456789ABCDEF\r\n");
    ASSERT_TRUE(KeysLoadFile(keys));
    Start({"--keys", keys});
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    const bool reached = TickUntil([&] { return Procs().kind() == kProcChar; });
    // Stands before the assertion on purpose: a failing ASSERT_TRUE returns from the test at once
    // and would skip this call, and the keys belong to the whole process, where later tests run
    // too.
    KeysLoadFile("");
    ASSERT_TRUE(reached);
    ASSERT_EQ(LoginRequests(2).size(), 1u);
    EXPECT_TRUE(LoginRequests(2)[0]["password_ok"].asBool());
}

// The login decoders' fuzz corpus applied through every proc's handlers (not only decoded).
TEST(LoginProcHandlers, TheDecoderCorpusAppliedByEveryProc) {
    // This test does not use the fixture, whose SetUp would otherwise have registered the procs.
    RegisterPreGameProcs();
    const std::string folder = ts::SourceDir() + "/tests/fuzz/corpus/client_app_login_messages";
    std::vector<std::vector<uint8_t>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) inputs.push_back(ts::ReadBytes(entry.path()));
    ASSERT_FALSE(inputs.empty());
    // Every id the procs handle, with and without a body.
    for (int id : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 511, 512}) {
        // A message starts with its id in two bytes, the low one first: 511 becomes FF 01. This
        // input has no body at all, so a handler that reads on without checking the length runs
        // past the end.
        inputs.push_back({static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
        // The long form has the id and then nothing but the letter A up to 900 bytes. Its counts
        // are huge and its texts have no terminating zero, so handlers must limit both by
        // themselves.
        std::vector<uint8_t> long_(900, 0x41);
        long_[0] = static_cast<uint8_t>(id), long_[1] = static_cast<uint8_t>(id >> 8);
        inputs.push_back(long_);
    }
    // The procs are made without a window and never initialised, so their handlers must cope with
    // missing windows. The login state is cleared for each kind but not for each message, so
    // leftovers of one input meet the next. There are no expectations on the results: the test
    // passes when nothing crashes.
    for (int kind : {kProcLogin, kProcChar, kProcRelogin, kProcSubset}) {
        GetLoginState() = LoginState{};
        std::unique_ptr<CBaseProc> proc = GetProcFactory(kind)(nullptr);
        auto* net = dynamic_cast<INetCallback*>(proc.get());
        ASSERT_NE(net, nullptr);
        for (const auto& bytes : inputs) net->OnReceive(0, bytes.data(), static_cast<int>(bytes.size()));
        // The extremes at the end: no data at all, then a disconnect and an error on a proc that
        // never had a connection.
        net->OnReceive(0, nullptr, 0);
        net->OnDisconnected(0);
        net->OnError(0);
    }
    // The handlers wrote made-up accounts and addresses into global state, which the next test
    // would otherwise start with.
    GetLoginState() = LoginState{};
    GetGameServerEndpoint() = GameServerEndpoint{};
}

// The account and password typed into the login panel's edits are what the request carries;
// resetting the panel empties both edits.
TEST_F(LoginProcsTest, TheLoginPanelsEditsCarryTheAccountAndPassword) {
    Start({});
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
    ASSERT_NE(login, nullptr);
    auto* account = dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, 2702));
    auto* password = dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, 2704));
    ASSERT_NE(account, nullptr);
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->style & 0x100000);  // shown as stars
    CWndBase* button = FindProcWnd(&Wnd(), login->loginWindow, 2705);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsKind(5));
    account->SetText("Demo");
    password->SetText("demo1234");
    // The notice of the password edit starts the login by itself; the button is not pressed here.
    // The account goes out in lower case, "Demo" as "demo", as in the automatic login.
    login->OnNotify(password, kWndOnEditInput, 2704, 0, 0);
    ASSERT_TRUE(WaitForRequest(2));
    EXPECT_EQ(LoginRequests(2)[0]["fields"]["account"].asString(), "demo");
    EXPECT_TRUE(LoginRequests(2)[0]["password_ok"].asBool());
    login->ResetLoginPanel();
    EXPECT_STREQ(account->GetText(), "");
    EXPECT_STREQ(password->GetText(), "");
}

// Logs in to the second row of the server list and follows the choice: the selection in the list,
// the row connected to, the channels of that server, and at last the remembered row.
TEST_F(LoginProcsTest, TheServerListHoldsTheServersAndItsSelectedRowIsTheOneLoggedInTo) {
    Start({"--channels", "50,99"});
    auto& servers = client_->wnd->serverList_;
    ASSERT_GE(servers.size(), 2u) << "the demo lists two servers";
    // Start pointed only row 0 at the local server. Row 1 needs the port too, and a channel count
    // that agrees with the two loads given to the server.
    servers[1].port = server_->login();
    servers[1].subset = 2;
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
    ASSERT_NE(login, nullptr);
    auto* list = dynamic_cast<CWndList*>(FindProcWnd(&Wnd(), login->loginWindow, 2706));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(servers.size()));
    EXPECT_STREQ(list->GetItemText(1), servers[1].name);
    EXPECT_EQ(list->GetSelIndex(), 0) << "the remembered row";
    EXPECT_TRUE(list->mustOneCheck);
    // The list must keep exactly one row selected. Choosing row 1 therefore has to release row 0,
    // which the count below confirms.
    list->SetSel(1, true, true);
    EXPECT_EQ(list->GetSelIndex(), 1);
    EXPECT_EQ(list->selCount, 1) << "one server at a time";
    dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, 2702))->SetText("demo");
    dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, 2704))->SetText("demo1234");
    login->OnNotify(list, kWndOnCommand, 2705, 0, 0);
    EXPECT_EQ(GetLoginState().serverId, servers[1].id);
    // The row connected to is set as soon as the login starts. The remembered row, checked at the
    // end of the test, is looked at only after the server has answered.
    EXPECT_EQ(GetLoginState().connectedRow, 1);
    // The answer of a server with channels fills the channel list and the load pictures.
    ASSERT_TRUE(TickUntil([&] { return login->channelTexts.size() == 2; }));
    auto* channels = dynamic_cast<CWndList*>(FindProcWnd(&Wnd(), login->loginWindow, 2531));
    auto* loads = dynamic_cast<CWndList*>(FindProcWnd(&Wnd(), login->loginWindow, 2699));
    ASSERT_NE(channels, nullptr);
    ASSERT_NE(loads, nullptr);
    ASSERT_EQ(channels->GetItemCount(), 2);
    EXPECT_EQ(std::string(channels->GetItemText(1)), std::string(servers[1].name) + " channel 2");
    EXPECT_EQ(channels->GetSelIndex(), 0);
    ASSERT_EQ(loads->GetItemCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_GT(loads->GetItem(row)->icon.GetWidth(), 0) << "the demo's load picture of row " << row;
    EXPECT_EQ(GetLoginState().serverRow, 1) << "the row logged in to is remembered";
}

// Plays a whole creation: look panel, profile form, refused names, confirmation, request, and the
// filled slot. The look is edited directly in the slot's record, while the profile is kept as row
// numbers until it is sent, so the two are checked in different places.
TEST_F(LoginProcsTest, CharacterCreationFromTheLookToTheNewSlot) {
    // The only character is in slot 1, so the first free slot lies before it and creation must
    // pick slot 0.
    Start({}, 0, -1, LoginProcsAccounts(R"({"slot": 1, "id": 11, "name": "Bell", "level": 3})"));
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    // The number becomes the prefix of the local picture's file name, two digits wide: 7 gives
    // 07_Nova.png further down.
    GetLoginState().serverId = 7;
    auto shown = [&](int id) {
        CWndBase* w = FindProcWnd(&Wnd(), proc->rootWindow, id);
        return w && w->visible;
    };
    auto text = [&](int id) {
        auto* w = dynamic_cast<CWndStatic*>(FindProcWnd(&Wnd(), proc->rootWindow, id));
        return w ? std::string(w->GetText()) : std::string("(no window)");
    };
    // A reference and not a copy: the panel's buttons change this record in place, and the checks
    // below read each change through it.
    const CharSlotRecord& record = GetLoginState().accountBlock.slots[0];
    // "Create" opens the look panel on the first free slot.
    proc->OnNotify(nullptr, kWndOnCommand, 2709, 0, 0);
    ASSERT_EQ(proc->creationSlot, 0);
    EXPECT_TRUE(shown(2566));
    EXPECT_FALSE(shown(2565));
    for (int frame : {2713, 2714, 2715}) EXPECT_FALSE(shown(frame)) << frame;  // the slots give way
    // The look panel is centred across and 66 pixels below the middle.
    CWndBase* look = FindProcWnd(&Wnd(), proc->rootWindow, 2566);
    EXPECT_EQ(look->left, (GetScreenWidth() - look->Width()) / 2);
    EXPECT_EQ(look->top, (GetScreenHeight() - look->Height()) / 2 + 66);
    EXPECT_EQ(record.gender, 1);
    EXPECT_EQ(text(2570), "02/03");  // body form 0 is the second of the order 2, 0, 1
    EXPECT_EQ(text(2573), "01/12");
    EXPECT_EQ(dynamic_cast<CWndList*>(FindProcWnd(&Wnd(), proc->rootWindow, 2575))->GetItemCount(), 36);
    EXPECT_EQ(dynamic_cast<CWndList*>(FindProcWnd(&Wnd(), proc->rootWindow, 2576))->GetItemCount(), 26);
    // Rotation.
    EXPECT_EQ(proc->previewAngle, 192);
    proc->OnNotify(nullptr, kWndOnCommand, 2588, 0, 0);
    EXPECT_EQ(proc->previewAngle, 160);
    for (int i = 0; i < 8; ++i) proc->OnNotify(nullptr, kWndOnCommand, 2589, 0, 0);
    EXPECT_EQ(proc->previewAngle, 160);
    // Body form along 2, 0, 1 with its ends; hair style 0 to 11 with its ends.
    struct Step {
        int control, bodyForm, hairStyle;
        const char* bodyText;
        const char* hairText;
    };
    // Control 2569 goes back and 2571 forward along the body forms 2, 0, 1; 2572 and 2574 do the
    // same for the hair. The repeated rows press a button at the end of its range, where the value
    // must stay and not wrap round. Each row starts from the result of the one before, so their
    // order matters.
    const Step steps[] = {{2569, 2, 0, "01/03", "01/12"}, {2569, 2, 0, "01/03", "01/12"}, {2571, 0, 0, "02/03", "01/12"},
                          {2571, 1, 0, "03/03", "01/12"}, {2571, 1, 0, "03/03", "01/12"}, {2572, 1, 0, "03/03", "01/12"},
                          {2574, 1, 1, "03/03", "02/12"}};
    for (const Step& s : steps) {
        proc->OnNotify(nullptr, kWndOnCommand, s.control, 0, 0);
        EXPECT_EQ(record.bodyForm, s.bodyForm) << s.control;
        EXPECT_EQ(record.hairStyle, s.hairStyle) << s.control;
        EXPECT_EQ(text(2570), s.bodyText) << s.control;
        EXPECT_EQ(text(2573), s.hairText) << s.control;
    }
    // The hair style can also be picked directly by its row. Row 11 is the last, so the forward
    // button after it changes nothing.
    proc->OnNotify(nullptr, kWndOnCommand, 2581, 11, 0);
    proc->OnNotify(nullptr, kWndOnCommand, 2574, 0, 0);
    EXPECT_EQ(record.hairStyle, 11);
    EXPECT_EQ(text(2573), "12/12");
    // These notices carry the chosen row, which goes into the record as it is. 25 is the last of
    // the 26 hair colours, so the upper end is covered too.
    proc->OnNotify(nullptr, kWndOnCommand, 2575, 5, 0);
    proc->OnNotify(nullptr, kWndOnCommand, 2576, 25, 0);
    proc->OnNotify(nullptr, kWndOnCommand, 2568, 0, 0);
    EXPECT_EQ(record.face, 5);
    EXPECT_EQ(record.hairColour, 25);
    EXPECT_EQ(record.gender, 0);
    // The profile form.
    proc->OnNotify(nullptr, kWndOnCommand, 2578, 0, 0);
    EXPECT_TRUE(shown(2548));
    EXPECT_FALSE(shown(2566));
    // The form starts on 1 January, which gives Capricorn, and without a chosen blood type.
    EXPECT_EQ(text(2554), "Capricorn");
    EXPECT_EQ(text(2555), "Blood ?");
    proc->OnNotify(nullptr, kWndOnCommand, 2553, 0, 0);
    EXPECT_TRUE(shown(2561));
    // The day list is filled when it is opened, with as many rows as the chosen month has days,
    // here January. Rows count from 0, so row 30 is the 31st.
    EXPECT_EQ(dynamic_cast<CWndList*>(FindProcWnd(&Wnd(), proc->rootWindow, 2558))->GetItemCount(), 31);
    proc->OnNotify(nullptr, kWndOnCommand, 2558, 30, 0);
    EXPECT_FALSE(shown(2561));
    EXPECT_EQ(text(2552), "31");
    proc->OnNotify(nullptr, kWndOnCommand, 2551, 0, 0);
    // Row 1 is February. The chosen 31st does not exist there, so the day falls back to 29, stored
    // as row 28, and the star sign is worked out again from the new date.
    proc->OnNotify(nullptr, kWndOnCommand, 2557, 1, 0);
    EXPECT_EQ(text(2550), "02");
    EXPECT_EQ(text(2552), "29");
    EXPECT_EQ(proc->profileChoices[1], 28);
    EXPECT_EQ(text(2554), "Pisces");
    proc->OnNotify(nullptr, kWndOnCommand, 2556, 0, 0);
    proc->OnNotify(nullptr, kWndOnCommand, 2559, 2, 0);
    EXPECT_EQ(text(2555), "Blood B");
    // Names the check refuses: text 416, nothing sent.
    auto* name = dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), proc->rootWindow, 2549));
    ASSERT_NE(name, nullptr);
    // An empty name, a blank, an exclamation mark and a comma. The notice goes straight to the
    // confirmation's OK, so the name is checked at that point as well and not just when the
    // confirmation opens.
    for (const char* bad : {"", "No va", "Nova!", "No,va"}) {
        name->SetText(bad);
        proc->OnNotify(nullptr, kWndOnCommand, 2620, 0, 0);
        EXPECT_EQ(Box().text, "That name cannot be used.") << bad;
        AnswerBox();
    }
    // A stale local picture of the new name goes with the creation.
    std::filesystem::create_directories("save/pic");
    // Left over from an earlier character of the same name on this server. If it stayed, the new
    // character would show the old face. The other file proves that nothing more is deleted.
    ts::WriteFile("save/pic/07_Nova.png", "old");
    ts::WriteFile("save/keep.png", "keep");
    name->SetText("Nova");
    proc->OnNotify(nullptr, kWndOnCommand, 2564, 0, 0);
    EXPECT_TRUE(shown(2618));
    EXPECT_EQ(proc->confirmText, "Create this character? It can be deleted after 12 hours.");
    // The confirmation lies over the form in the input order: a click on its OK reaches it.
    CWndBase* ok = FindProcWnd(&Wnd(), proc->rootWindow, 2620);
    ASSERT_NE(ok, nullptr);
    int okX = 0, okY = 0;
    ok->GetCenter(&okX, &okY);
    CWndBase* topmost = nullptr;
    // Walks the windows in the order in which input looks for them. The first one that is visible,
    // has no hidden parent and contains the point would get the click. Handles without a window
    // are skipped.
    for (WndHandle h : Wnd().TopDownOrder()) {
        CWndBase* w = Wnd().GetWnd(h);
        if (w && w->visible && !w->HasHiddenAncestor() && w->IsPointInside(okX, okY)) {
            topmost = w;
            break;
        }
    }
    EXPECT_EQ(topmost, ok);
    proc->OnNotify(nullptr, kWndOnCommand, 2620, 0, 0);
    EXPECT_FALSE(shown(2618));
    // The creation slot becomes negative only when the server has answered, so everything after
    // this line may read the finished record.
    ASSERT_TRUE(TickUntil([&] { return proc->creationSlot < 0; }));
    EXPECT_TRUE(LoginRequests(3).size() == 1);
    const Json::Value f = LoginRequests(3)[0]["fields"];
    EXPECT_EQ(f["slot"].asInt(), 0);
    EXPECT_EQ(f["gender"].asInt(), 0);
    EXPECT_EQ(f["hair_style"].asInt(), 11);
    EXPECT_EQ(f["body_form"].asInt(), 1);
    EXPECT_EQ(f["face"].asInt(), 5);
    EXPECT_EQ(f["hair_colour"].asInt(), 25);
    EXPECT_EQ(f["name"].asString(), "Nova");
    EXPECT_TRUE(f["reserved_zero"].asBool());
    // The choices travel as row numbers from 0: 1 is February, 28 the 29th and 2 blood type B. The
    // other four were not touched and stay 0.
    const int choices[7] = {1, 28, 2, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f["choices"][i].asInt(), choices[i]) << i;
    // The new slot: the record, the birthday, the blood type; the slot panel is back.
    EXPECT_NE(record.characterId, 0u);
    EXPECT_STREQ(record.name, "Nova");
    // The slot's information keeps the same counting from 0 as the request, so 1 and 28 mean 29
    // February.
    EXPECT_EQ(GetLoginState().slotInfo[0].birthMonth, 1);
    EXPECT_EQ(GetLoginState().slotInfo[0].birthDay, 28);
    EXPECT_EQ(GetLoginState().slotInfo[0].bloodType, 2);
    EXPECT_EQ(proc->selectedSlot, 0);
    EXPECT_TRUE(shown(2565));
    EXPECT_FALSE(shown(2548));
    for (int frame : {2713, 2714, 2715}) EXPECT_TRUE(shown(frame)) << frame;
    EXPECT_EQ(text(2716), "Nova");
    EXPECT_EQ(proc->slots[0].starSignText, "Pisces");
    // An empty face picture is registered and the stale copy is gone; other files stay.
    ASSERT_TRUE(WaitForRequest(11));
    // A size of 0 registers the name without a picture. The file name must match the stale local
    // copy exactly, or that copy would not have been found and deleted.
    const Json::Value p = LoginRequests(11)[0]["fields"];
    EXPECT_EQ(p["name"].asString(), "07_Nova.png");
    EXPECT_EQ(p["size"].asInt(), 0);
    EXPECT_EQ(p["character_id"].asUInt(), record.characterId);
    EXPECT_FALSE(std::filesystem::exists("save/pic/07_Nova.png"));
    EXPECT_TRUE(std::filesystem::exists("save/keep.png"));
}

// Three ways in which creation must leave the slots alone: all are taken, the only empty one is
// not usable, and an answer from the server names a slot that does not exist.
TEST_F(LoginProcsTest, CreationWithoutAFreeUsableSlot) {
    // Three characters: nothing happens.
    Start({}, 0, -1,
          LoginProcsAccounts(R"({"slot": 0, "id": 10, "name": "Ann"}, {"slot": 1, "id": 11, "name": "Bell"},)"
                             R"({"slot": 2, "id": 12, "name": "Cora"})"));
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    const int boxes = Box().count;
    proc->OnNotify(nullptr, kWndOnCommand, 2709, 0, 0);
    EXPECT_EQ(proc->creationSlot, -1);
    EXPECT_EQ(Box().count, boxes);
    // Two characters and two usable slots: text 802, focus back to the slot.
    GetLoginState().accountBlock.slots[2] = CharSlotRecord{};
    GetLoginState().usableSlots = 2;
    proc->OnNotify(nullptr, kWndOnCommand, 2709, 0, 0);
    EXPECT_EQ(proc->creationSlot, -1);
    EXPECT_EQ(Box().text, "There is no free slot for a new character.");
    EXPECT_EQ(Box().userValue, 2534);
    // A creation answer naming slot 3 is refused whole.
    const CharSlotRecord before = GetLoginState().accountBlock.slots[2];
    uint8_t answer[190] = {1, 0, 0, 0, 3};
    // Slots run from 0 to 2, so 3 is the first number past the end. The message is handed to the
    // proc directly. It must write nothing, yet still unlock the controls, or the player could do
    // nothing more.
    proc->OnReceive(0, answer, sizeof answer);
    EXPECT_EQ(GetLoginState().accountBlock.slots[2].characterId, before.characterId);
    EXPECT_TRUE(proc->slotControlsEnabled);
}

// The server sends notices about face pictures, either that it holds one or that it is gone. The
// client fetches or deletes the local copy, and names that lead out of the picture folder must
// have no effect in either direction.
TEST_F(LoginProcsTest, PictureNoticesFetchAndDeleteFacePicturesInsideTheirFolder) {
    if (!ts::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil missing";
    const std::string pictures = accountsDir_.path() + "/pictures";
    std::filesystem::create_directories(pictures);
    // A plain green picture of 30 x 20, neither square nor of the target size, so the client has
    // to scale it. One colour keeps the expected pixels exact.
    ASSERT_EQ(ts::RunTool({"python3", "-c",
                           "import sys\nfrom PIL import Image\nImage.new('RGB', (30, 20), (0, 255, 0)).save(sys.argv[1])",
                           pictures + "/07_Bell.png"}),
              0);
    const std::string held = accountsDir_.path() + "/held.json", gone = accountsDir_.path() + "/gone.json";
    ts::WriteFile(held, R"([{"id": 9, "character_id": 11, "name": "07_Bell.png", "held": 1},
                            {"id": 9, "character_id": 11, "name": "../07_Bell.png", "held": 1}])");
    // Three names that must delete nothing come before the one that must work: climbing with a
    // slash, climbing with a backslash, and an empty name. When the last file is gone, the three
    // before it have already been handled.
    ts::WriteFile(gone, R"([{"id": 9, "character_id": 11, "name": "../keep.png", "held": 0},
                            {"id": 9, "character_id": 11, "name": "..\\keep.png", "held": 0},
                            {"id": 9, "character_id": 11, "name": "", "held": 0},
                            {"id": 9, "character_id": 11, "name": "07_Bell.png", "held": 0}])");
    // The server sends the notices of a file when the given request arrives. Requests 21 and 17
    // thus serve as triggers for the two halves of the test.
    Start({"--pictures", pictures, "--on-request", "21=" + held, "--on-request", "17=" + gone}, 0, -1,
          LoginProcsAccounts(R"({"slot": 1, "id": 11, "name": "Bell", "level": 3})"));
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    // Files where a climbing name might end up: one in the working folder, one just above the
    // picture folder. Both must still hold their content at the end.
    ts::WriteFile("keep.png", "keep");
    std::filesystem::create_directories("save");
    ts::WriteFile("save/keep.png", "keep");
    // The logo request makes the server send the notice; the picture arrives in slot 1.
    SendCharacterLogo(GetLoginState().connection, 1, 2);
    ASSERT_TRUE(TickUntil([&] { return !proc->slots[1].facePixels.empty(); }));
    // 50 x 50 pixels make 2,500 entries. Pure green in 16 bits, with 5, 6 and 5 bits for the
    // colours, is 0x07E0.
    EXPECT_EQ(proc->slots[1].facePixels.size(), 2500u);
    EXPECT_EQ(proc->slots[1].facePixels[0], 0x07E0);
    std::string size;
    ts::RunTool({"python3", "-c", "import sys\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size)",
                 "save/pic/07_Bell.png"},
                &size);
    EXPECT_EQ(size, "50 50\n");
    // The slot's picture window shows it, masked with "bmp\headmask.tga": alpha 0 in the corner,
    // 31 in the middle, at each pixel's byte offset; a frame draws it.
    CWndBase* face = FindProcWnd(&Wnd(), proc->rootWindow, 2741);
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(face->mainIcon && face->mainIcon->pixels && face->mainIcon->mask);
    EXPECT_EQ(face->mainIcon->bitmapWidth, 50);
    EXPECT_EQ(face->mainIcon->bitmapHeight, 50);
    EXPECT_EQ(face->mainIcon->pixels[25 * 50 + 25], 0x07E0);
    EXPECT_EQ(face->mainIcon->mask[0], 0);
    // The mask has two bytes for each pixel, so the middle pixel, number 25 * 50 + 25 = 1275, has
    // its alpha at bytes 2550 and 2551. Using the pixel's number as the offset would read another
    // pixel's value.
    EXPECT_EQ(face->mainIcon->mask[2 * (25 * 50 + 25)], 31);
    EXPECT_EQ(face->mainIcon->mask[2 * (25 * 50 + 25) + 1], 31);
    EXPECT_EQ(proc->slots[1].shownLogo, -1);
    client_->wnd->Render();
    // Flag 0 deletes the local copy; names that climb out of "save/pic" delete nothing.
    SendWindowsVersion(GetLoginState().connection, 5);
    ASSERT_TRUE(TickUntil([&] { return !std::filesystem::exists("save/pic/07_Bell.png"); }));
    EXPECT_EQ(ts::ReadFile("keep.png"), "keep");
    EXPECT_EQ(ts::ReadFile("save/keep.png"), "keep");
    EXPECT_FALSE(std::filesystem::exists("07_Bell.png"));
}

namespace {

// A stand-in for the desktop's file chooser: records its arguments and working folder, then
// prints the path in "answer.txt" beside it (exit 1 for "CANCEL").
const char* kFakeChooser = R"(#!/usr/bin/python3
import os, sys
d = os.path.dirname(os.path.abspath(__file__))
open(os.path.join(d, 'args.txt'), 'w').write('\n'.join(sys.argv[1:]) + '\n' + os.getcwd() + '\n')
a = open(os.path.join(d, 'answer.txt')).read()
if a == 'CANCEL':
    sys.exit(1)
sys.stdout.write(a + '\n')
)";

// Writes one small colour pattern in each format the upload accepts: TGA with the rows from the
// bottom, from the top, run-length packed and in 16 bits, then BMP, PNG and JPEG. The BMP is 3
// pixels wide, so its rows of 9 bytes are padded to 12. The 16-bit file is put together by hand:
// an 18-byte header, then 5 bits per colour with the last row first.
const char* kUploadPictures = R"(
import sys, struct, subprocess
from PIL import Image
out = sys.argv[1]
im = Image.new('RGB', (9, 6))
for y in range(6):
    for x in range(9):
        im.putpixel((x, y), (x * 28, y * 40, 200))
im.save(out + '/bottom.tga')
im.save(out + '/top.tga', orientation=1)
im.save(out + '/rle.tga', compression='tga_rle')
im.crop((0, 0, 3, 6)).save(out + '/narrow.bmp')
im.save(out + '/pic.png')
im.save(out + '/pic.ppm')
rows = b''.join(struct.pack('<H', ((x * 28 >> 3) << 10) | ((y * 40 >> 3) << 5) | 25) for y in reversed(range(6)) for x in range(9))
open(out + '/sixteen.tga', 'wb').write(bytes([0, 0, 2]) + bytes(9) + struct.pack('<HH', 9, 6) + bytes([16, 0]) + rows)
open(out + '/pic.jpg', 'wb').write(subprocess.run(['cjpeg', out + '/pic.ppm'], capture_output=True, check=True).stdout)
)";

}  // namespace

// Chooses pictures of seven kinds through a fake file chooser. Each must be saved as a 50 x 50 PNG
// and reach the server byte for byte. The test also checks what surrounds the chooser: its start
// folder, the program's own folder, the cursor, and the cases in which nothing may be sent.
TEST_F(LoginProcsTest, FacePicturesChosenFromDiskAreUploadedAs50By50) {
    if (!ts::HavePythonModule("PIL") || !ts::HaveTool("cjpeg")) GTEST_SKIP() << "python3-pil or cjpeg missing";
    const std::string tools = accountsDir_.path() + "/chooser";
    // A blank, an apostrophe and double quotes in the folder's name. The chosen path must come
    // through unchanged, which fails if it is ever put together into a shell command without care.
    std::filesystem::create_directories(tools + "/with space's \"quotes\"");
    const std::string fake = tools + "/fake-chooser";
    ts::WriteFile(fake, kFakeChooser);
    // The fake is a script that is started as a program, so its file needs the right to be
    // executed.
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    ts::WriteFile(tools + "/web.ini", "[WEB]\nChooser = " + fake + "\n");
    const std::string files = tools + "/with space's \"quotes\"";
    ASSERT_EQ(ts::RunTool({"python3", "-c", kUploadPictures, files}), 0);
    Start({}, 0, -1, LoginProcsAccounts(R"({"slot": 1, "id": 11, "name": "Bell", "level": 3})"));
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    GetLoginState().serverId = 3;
    proc->chooserSettings = tools + "/web.ini";
    const std::string before = std::filesystem::current_path().string();
    std::filesystem::create_directories("faces");
    SDL_ShowCursor(SDL_ENABLE);  // the system cursor as another part may have left it
    size_t sent = 0;
    for (const char* name : {"bottom.tga", "top.tga", "rle.tga", "sixteen.tga", "narrow.bmp", "pic.jpg", "pic.png"}) {
        ts::WriteFile(tools + "/answer.txt", files + "/" + name);
        proc->OnNotify(nullptr, kWndOnCommand, 2735, 0, 0);
        // The count grows by one for each picture, so the wait cannot be satisfied by the upload
        // of the picture before it.
        ASSERT_TRUE(WaitForRequest(11, ++sent)) << name;
        EXPECT_EQ(std::filesystem::current_path().string(), before);
        const Json::Value f = LoginRequests(11).back()["fields"];
        EXPECT_EQ(f["name"].asString(), "03_Bell.png") << name;
        EXPECT_EQ(f["character_id"].asInt(), 11);
        const std::string sentFile = "save/pic/03_Bell.png";
        // Reads back the saved file and prints its size and SHA-256. The sum must equal the one
        // the server took of what it received, which shows that the saved and the sent picture are
        // the same bytes.
        std::string out;
        ts::RunTool({"python3", "-c",
                     "import sys, hashlib\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size, "
                     "hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest())",
                     sentFile},
                    &out);
        EXPECT_EQ(out, "50 50 " + f["picture_sha256"].asString() + "\n") << name;
    }
    // The desktop's chooser had the system cursor; it is hidden again after it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // The chooser started in "faces" (by argument, not by a change of folder).
    const std::string args = ts::ReadFile(tools + "/args.txt");
    // The fake writes its arguments and then its working folder. One argument, the start folder,
    // and an unchanged working folder are expected.
    EXPECT_EQ(args, before + "/faces\n" + before + "\n");
    // Cancelled, or another extension: nothing sent.
    ts::WriteFile(tools + "/answer.txt", "CANCEL");
    proc->OnNotify(nullptr, kWndOnCommand, 2735, 0, 0);
    ts::WriteFile(files + "/pic.gif", "GIF89a");
    ts::WriteFile(tools + "/answer.txt", files + "/pic.gif");
    proc->OnNotify(nullptr, kWndOnCommand, 2735, 0, 0);
    SendWindowsVersion(GetLoginState().connection, 5);  // a marker after them
    // Requests on one connection arrive in order. Once this later one is in the log, an upload
    // sent by mistake before it would be there too, so the count can be compared without waiting
    // for something not to happen.
    ASSERT_TRUE(WaitForRequest(17));
    EXPECT_EQ(LoginRequests(11).size(), sent);
}

// Checks how the chooser is configured and which command line it gets, and then what a caller
// learns when the configured program does not exist.
TEST(PictureChooser, ChooserCommandsAndSettings) {
    ts::TempDir dir;
    const std::string ini = dir.path() + "/web.ini";
    // The section and the key are written in lower case and with blanks around them, and a key of
    // the same name stands in another section. Only the [web] one may count, trimmed.
    ts::WriteFile(ini, "[OTHER]\nChooser = no\n[web]\n chooser = kdialog \n");
    EXPECT_EQ(ReadChooserSetting(ini), "kdialog");
    EXPECT_EQ(ReadChooserSetting(dir.path() + "/missing.ini"), "");
    const auto zenity = ChooserCommand("zenity", "/start");
    ASSERT_EQ(zenity.size(), 4u);
    // The folder ends in a slash for zenity, which would otherwise take the last part for a file
    // name to preselect. kdialog gets the folder as it is, and a program with any other name gets
    // it as its single argument.
    EXPECT_EQ(zenity[2], "--filename=/start/");
    EXPECT_NE(zenity[3].find("*.PNG"), std::string::npos);
    const auto kdialog = ChooserCommand("kdialog", "/start");
    EXPECT_EQ(kdialog[1], "--getopenfilename");
    EXPECT_EQ(kdialog[2], "/start");
    EXPECT_EQ(ChooserCommand("/opt/pick", "/start"), (std::vector<std::string>{"/opt/pick", "/start"}));
    // A chooser that does not exist: nothing chosen, and the caller learns there is none.
    ts::WriteFile(ini, "[WEB]\nChooser = " + dir.path() + "/missing-chooser\n");
    COpenImage chooser;
    chooser.settingsPath = ini;
    EXPECT_FALSE(chooser.ChooseFile("/"));
    // Without this flag the caller could not tell a missing program from a player who cancelled,
    // since the file name is empty in both cases.
    EXPECT_TRUE(chooser.noChooser);
    EXPECT_TRUE(chooser.fileName.empty());
}

TEST(CharOptions, SecondPasswordRulesLogoCellsAndTheAnnouncementFile) {
    EXPECT_TRUE(IsValidSecondPassword("abcdef"));
    EXPECT_TRUE(IsValidSecondPassword("Ab3456"));
    // Refused are five characters, one below the least; a hyphen; nothing; a blank; and 33
    // characters, one above the most.
    for (const char* bad : {"abcde", "abc-ef", "", "abc def", "abcdefghijklmnopqrstuvwxyz0123456"})
        EXPECT_FALSE(IsValidSecondPassword(bad)) << bad;
    int x = 0, y = 0;
    // The logos lie in rows of four, 54 pixels apart, with the marker 5 pixels inside its cell.
    // Logo 5 is 4 + 1, so it is one cell across and one down. There are 12 logos, which makes 12
    // the first number without a cell.
    ASSERT_TRUE(LogoMarkerPosition(5, 100, 200, &x, &y));
    EXPECT_EQ(x, 100 + 54 + 5);  // second row, second column
    EXPECT_EQ(y, 200 + 54 + 5);
    EXPECT_FALSE(LogoMarkerPosition(12, 0, 0, &x, &y));
    EXPECT_FALSE(LogoMarkerPosition(-1, 0, 0, &x, &y));
    ts::TempDir dir;
    // The announcement file has a path relative to the working folder, so the test moves into an
    // empty one first. No file there reads as number 0.
    ts::ScopedChdir cd(dir.path());
    EXPECT_EQ(ReadAnnouncementNumber(), 0);
    ASSERT_TRUE(WriteAnnouncementNumber(0x01020304));
    // Four bytes, the lowest first, whatever the machine's own order. The length is given so that
    // a zero byte would not cut the comparison short.
    EXPECT_EQ(ts::ReadFile("save/data/announce.dat"), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(ReadAnnouncementNumber(), 0x01020304);
    // Three bytes are no complete number. The result must be 0 and not a value made from part of
    // the file.
    ts::WriteFile("save/data/announce.dat", "abc");
    EXPECT_EQ(ReadAnnouncementNumber(), 0);
}

// The account already has a second password. The test goes through the checks the client makes by
// itself, a change that the server accepts, one that it refuses, and the question before entering
// the game. The accepted change matters for the rest: from then on the old password is wrong.
TEST_F(LoginProcsTest, SecondPasswordSetChangeEnterAndRemove) {
    Start({}, 0, -1, LoginProcsAccounts(R"({"slot": 0, "id": 10, "name": "Ann", "level": 3})", 3, "qwe123"));
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(GetLoginState().secondPassword);
    // The assertion inside only leaves this helper and not the test. A missing window is reported
    // here, and the steps after it still run.
    auto field = [&](int id, const char* text) {
        auto* w = dynamic_cast<CWndStatic*>(FindProcWnd(&Wnd(), proc->rootWindow, id));
        ASSERT_NE(w, nullptr) << id;
        w->SetText(text);
    };
    auto press = [&](int id) { proc->OnNotify(nullptr, kWndOnCommand, id, 0, 0); };
    auto open = [&](int id) { return FindProcWnd(&Wnd(), proc->rootWindow, id) != nullptr; };
    // Change: the rules first, then the server compares the old digest with hashlib's.
    struct Case {
        const char *oldText, *newText, *repeat, *box;
    };
    // One row for each rule, in the order in which they are checked: an empty field, a new
    // password that is too short, and one with a hyphen.
    const Case cases[] = {{"", "abcdef", "abcdef", "Fill in every field."},
                          {"qwe123", "abcde", "abcde", "A second password has 6 to 32 letters and digits."},
                          {"qwe123", "abc-ef", "abc-ef", "A second password has 6 to 32 letters and digits."}};
    for (const Case& c : cases) {
        press(2502);
        ASSERT_TRUE(open(2509));
        field(2510, c.oldText), field(2511, c.newText), field(2512, c.repeat);
        press(2513);
        EXPECT_EQ(Box().text, c.box) << c.newText;
        EXPECT_TRUE(open(2509)) << "the window stays";
        AnswerBox();
        // Control 2514 closes the window, so every row starts with a fresh one.
        press(2514);
        EXPECT_FALSE(open(2509));
    }
    press(2502);
    field(2510, "qwe123"), field(2511, "abcdef"), field(2512, "abcdeg");
    press(2513);
    EXPECT_EQ(Box().text, "The two passwords differ.");
    // Unlike the rule errors above, two passwords that differ close the window, so the next
    // attempt has to open it again.
    EXPECT_FALSE(open(2509));
    AnswerBox();
    // All four attempts so far were refused by the client alone. Request 9, the change itself,
    // must not have been sent.
    EXPECT_TRUE(LoginRequests(9).empty());
    press(2502);
    field(2510, "qwe123"), field(2511, "Abc456"), field(2512, "Abc456");
    press(2513);
    EXPECT_FALSE(proc->slotControlsEnabled);
    ASSERT_TRUE(TickUntil([&] { return proc->slotControlsEnabled; }));
    EXPECT_EQ(Box().text, "The second password is set.");
    AnswerBox();
    // A wrong old password: 352.
    press(2502);
    // "qwe123" was right until the change just above. Now it is outdated, and only the server can
    // tell.
    field(2510, "qwe123"), field(2511, "Xyz789"), field(2512, "Xyz789");
    press(2513);
    ASSERT_TRUE(TickUntil([&] { return proc->slotControlsEnabled; }));
    EXPECT_EQ(Box().text, "The second password could not be changed.");
    AnswerBox();
    // Entering the game asks for it; the digest travels with message 6.
    proc->TryEnterGame();
    ASSERT_TRUE(open(2515));
    field(2516, "Abc456");
    proc->OnNotify(nullptr, kWndOnEditInput, 2516, 0, 0);
    EXPECT_FALSE(open(2515));
    ASSERT_TRUE(WaitForRequest(6));
    EXPECT_TRUE(LoginRequests(6)[0]["fields"]["second_password_md5_given"].asBool());
}

// Starts without a second password, sets one for an account with an @ in its name, and removes it
// again. The buttons 2501 and 2502 change places with each step, so one of the two is on offer at
// a time.
TEST_F(LoginProcsTest, SecondPasswordSetForAWebAccountAndRemoved) {
    Start({}, 0, -1, LoginProcsAccounts(R"({"slot": 0, "id": 10, "name": "Ann", "level": 3})"));
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    AnswerBox();  // "no second password yet"
    auto field = [&](int id, const char* text) {
        auto* w = dynamic_cast<CWndStatic*>(FindProcWnd(&Wnd(), proc->rootWindow, id));
        ASSERT_NE(w, nullptr) << id;
        w->SetText(text);
    };
    auto press = [&](int id) { proc->OnNotify(nullptr, kWndOnCommand, id, 0, 0); };
    auto shown = [&](int id) {
        CWndBase* w = FindProcWnd(&Wnd(), proc->rootWindow, id);
        return w && w->visible;
    };
    EXPECT_TRUE(shown(2501));
    EXPECT_FALSE(shown(2502));
    // Changed after the login, so the connection still belongs to the demo account and only the
    // client's view differs. For such a name the panel hides 2500 and 2751, and the request
    // carries no digest of the login password.
    std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "ann@mail");
    press(2501);
    EXPECT_FALSE(shown(2500));
    EXPECT_FALSE(shown(2751));
    field(2505, "abc123"), field(2506, "abc123");
    press(2507);
    ASSERT_TRUE(TickUntil([&] { return GetLoginState().secondPassword; }));
    EXPECT_FALSE(LoginRequests(7)[0]["fields"]["password_md5_given"].asBool());  // 33 zero bytes
    EXPECT_TRUE(LoginRequests(7)[0]["fields"]["new_second_md5_given"].asBool());
    EXPECT_EQ(Box().text, "The second password is set.");
    AnswerBox();
    EXPECT_FALSE(shown(2501));
    EXPECT_TRUE(shown(2502));
    // Removing with an empty field shows 350 and still asks the server.
    press(2503);
    field(2520, "");
    press(2521);
    EXPECT_EQ(Box().text, "Wrong second password.");
    AnswerBox();
    // The box about the wrong password comes from the client and does not stop the request. The
    // flag is cleared only by the server's answer, so it has to be waited for.
    ASSERT_TRUE(TickUntil([&] { return !GetLoginState().secondPassword; }));
    EXPECT_EQ(Box().text, "The second password is removed.");
    EXPECT_TRUE(shown(2501));
    EXPECT_FALSE(shown(2502));
}

// Goes through the announcement, a rename, a second name and the logos in one visit. A manual
// clock runs from the announcement to the last logo change, so the stored time and the pause
// between logo changes come out exact.
TEST_F(LoginProcsTest, NamesLogosAndTheAnnouncement) {
    Start({}, 0, -1, LoginProcsAccounts(R"({"slot": 0, "id": 10, "name": "Ann#2", "level": 3})"));
    AutoLogin(-1);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    // The login proc read no stored number (no file): the announcement will show.
    GetLoginState().announcementNumber = 50;
    GetLoginState().announcementText = "Maintenance tonight.";
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    while (Box().open) AnswerBox();
    EXPECT_EQ(proc->slots[0].shownLogo, 0) << "the record's logo 0 shows at once";
    EXPECT_EQ(proc->slots[1].shownLogo, -1);
    auto field = [&](int id, const char* text) {
        auto* w = dynamic_cast<CWndStatic*>(FindProcWnd(&Wnd(), proc->rootWindow, id));
        ASSERT_NE(w, nullptr) << id;
        w->SetText(text);
    };
    auto press = [&](int id) { proc->OnNotify(nullptr, kWndOnCommand, id, 0, 0); };
    // The announcement: shown once, closing stores the current time.
    EXPECT_TRUE(proc->announcementShown);
    ManualClock clock(0, int64_t{1800000123} * 1000000);
    // Stays in place until the logo checks are done. Time then moves only through Advance, however
    // long the ticks take.
    SetClockSource(&clock);
    press(2952);
    EXPECT_FALSE(proc->announcementShown);
    // Closing stores the clock's seconds and not the announcement's number 50. 1800000123 is
    // 0x6B49D27B, written with the lowest byte first.
    EXPECT_EQ(ts::ReadFile("save/data/announce.dat"), std::string("\x7B\xD2\x49\x6B", 4));
    EXPECT_EQ(ReadAnnouncementNumber(), 1800000123);
    // A rename: refused names, then the server's answer.
    ASSERT_TRUE(proc->slots[0].renameEnabled);
    press(2783);
    field(2790, "A n");
    press(2792);
    EXPECT_EQ(Box().text, "That name cannot be used.");
    AnswerBox();
    // A name refused by the client leaves the controls unlocked and the window open, so the next
    // name is typed without opening it again.
    EXPECT_TRUE(proc->slotControlsEnabled);
    field(2790, "Anna");
    press(2792);
    ASSERT_TRUE(TickUntil([&] { return !proc->slots[0].renameEnabled; }));
    EXPECT_EQ(Box().text, "The character has its new name.");
    AnswerBox();
    EXPECT_STREQ(GetLoginState().accountBlock.slots[0].name, "Anna");
    EXPECT_EQ(LoginRequests(13)[0]["fields"]["name"].asString(), "Anna");
    // No rename allowed any more: 167.
    press(2783);
    field(2790, "Anne");
    press(2792);
    // The permission was used up by the first rename. The text is there without a single tick, so
    // the client refuses by itself.
    EXPECT_EQ(Box().text, "This character may not take a new name.");
    AnswerBox();
    // A second name needs the slot's button: with one allowed, a refused name shows 654.
    proc->slots[0].secondNameEnabled = true;
    press(2786);
    field(2796, "x!");
    press(2798);
    EXPECT_EQ(Box().text, "That second name cannot be used.");
    AnswerBox();
    field(2796, "Star");
    press(2798);
    ASSERT_TRUE(TickUntil([&] { return !proc->slots[0].secondNameEnabled; }));
    EXPECT_EQ(Box().text, "The character has its new second name.");
    AnswerBox();
    EXPECT_STREQ(GetLoginState().secondNames[0], "Star");
    // Logos: a change 1,500 ms after the last one shows 2369; 2,000 ms after, it is sent.
    press(2731);
    ASSERT_NE(FindProcWnd(&Wnd(), proc->rootWindow, 2979), nullptr);
    CWndBase* box = FindProcWnd(&Wnd(), proc->rootWindow, 2979);
    // Only moving over a logo places the marker. Control 2986 is logo 5, since 2981 is logo 0, and
    // lies in the second row and column.
    proc->OnNotify(nullptr, kWndOnMoveIn, 2986, 0, 0);
    CWndBase* marker = FindProcWnd(&Wnd(), proc->rootWindow, 2980);
    EXPECT_EQ(marker->left, box->left + 54 + 5);
    EXPECT_EQ(marker->top, box->top + 54 + 5);
    press(2986);  // logo 5
    EXPECT_EQ(FindProcWnd(&Wnd(), proc->rootWindow, 2979), nullptr);
    // The record and the slot change at once, before the server has answered.
    EXPECT_EQ(GetLoginState().accountBlock.slots[0].logo, 5u);
    // The slot's picture window shows the logo's picture scaled to the window, masked.
    EXPECT_EQ(proc->slots[0].shownLogo, 5);
    CWndBase* picture = FindProcWnd(&Wnd(), proc->rootWindow, 2740);
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->mainIcon && picture->mainIcon->mask);
    EXPECT_EQ(picture->mainIcon->bitmapWidth, picture->Width());
    EXPECT_EQ(picture->mainIcon->bitmapHeight, picture->Height());
    client_->wnd->Render();
    clock.Advance(1500);
    press(2731);
    press(2982);
    // 1,500 ms are less than the 2,000 that must pass between two changes. The slot keeps logo 5.
    EXPECT_EQ(Box().text, "Wait a moment before changing the logo again.");
    AnswerBox();
    EXPECT_EQ(proc->slots[0].shownLogo, 5);
    // Brings the total to exactly 2,000 ms, which is enough. It also shows that the refused
    // attempt did not start the pause anew, as only 500 ms have passed since then.
    clock.Advance(500);
    press(2731);
    press(2982);
    EXPECT_EQ(GetLoginState().accountBlock.slots[0].logo, 1u);
    SetClockSource(nullptr);
    // Two requests in all, 5 and then 1. Had the refused change been sent as well, the second
    // would not be the last one and the pause would have been only for show.
    ASSERT_TRUE(WaitForRequest(21, 2));
    EXPECT_EQ(LoginRequests(21)[0]["fields"]["logo"].asInt(), 5);
    EXPECT_EQ(LoginRequests(21)[1]["fields"]["logo"].asInt(), 1);
}

namespace {

// A loopback port that nothing listens on (bound, then closed).
int RegistrationClosedPort() {
    // Port 0 lets the system choose a free port, and getsockname reads it back. After the close
    // nothing listens there, so a connection is refused. 0 is returned when no port could be had.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    close(fd);
    return ok ? ntohs(a.sin_port) : 0;
}

}  // namespace

TEST(LoginProcTables, RegistrationChecks) {
    // An empty text has no wrong character and passes. That it is too short is a matter for the
    // length check, so both are needed.
    EXPECT_TRUE(IsAlnumText(""));
    EXPECT_TRUE(IsAlnumText("Abc09xyZ"));
    for (const char* bad : {"a-b", "a b", "a_b", "\xA4\xA4", "a@b"}) EXPECT_FALSE(IsAlnumText(bad)) << bad;
    // Both ends belong to the range: 6 and 16 characters pass, 5 and 17 do not.
    EXPECT_TRUE(IsLengthInRange("abcdef", 6, 16));
    EXPECT_FALSE(IsLengthInRange("abcde", 6, 16));
    EXPECT_TRUE(IsLengthInRange(std::string(16, 'a'), 6, 16));
    EXPECT_FALSE(IsLengthInRange(std::string(17, 'a'), 6, 16));
}

// Registers an account from the login screen. The request goes to the picture server on a
// connection of its own; after its success the login proc logs in to the login server with the
// same account and password, without another action of the player, and reaches the character proc.
TEST_F(LoginProcsTest, RegistrationOnThePictureServerLogsTheNewAccountInAtOnce) {
    Start({}, 0, -1, LoginProcsAccounts(R"({"slot": 0, "id": 10, "name": "Ann", "level": 3})"));
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
    ASSERT_NE(login, nullptr);
    auto shown = [&](int id) {
        CWndBase* w = FindProcWnd(&Wnd(), login->loginWindow, id);
        return w && w->visible;
    };
    auto type = [&](int id, const char* text) {
        auto* w = dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, id));
        ASSERT_NE(w, nullptr) << id;
        w->SetText(text);
    };
    auto press = [&](int id) { login->OnNotify(nullptr, kWndOnCommand, id, 0, 0); };
    press(2737);
    EXPECT_TRUE(shown(2863));
    EXPECT_FALSE(shown(2803));
    // Five letters: 4028 and nothing sent; differing passwords: 152.
    type(2865, "abcde");
    type(2867, "secret123");
    type(2869, "secret123");
    press(2870);
    EXPECT_EQ(Box().text, "An account has 6 to 16 letters or digits, a password 8 to 20.");
    AnswerBox();
    type(2865, "NewUser1");
    type(2869, "secret124");
    press(2870);
    EXPECT_EQ(Box().text, "The two passwords differ.");
    AnswerBox();
    // Sent on the picture connection that the registration opens; the server deciphers the
    // password with the keys file's MemberTokenKey, and the new account logs in with it.
    type(2869, "secret123");
    press(2870);
    // The waiting window covers the time from sending to the answer. It is checked before any
    // tick, as the answer could already close it in the next ones.
    EXPECT_TRUE(shown(2886));
    // These ticks carry the whole chain: connecting to the picture server, the registration, its
    // answer, and the login that follows. Request 2 in the login server's log means all of it is
    // done.
    ASSERT_TRUE(WaitForRequest(2));
    EXPECT_FALSE(shown(2886));
    EXPECT_FALSE(shown(2863));
    EXPECT_TRUE(shown(2803));
    // LoginRequests covers the login server's requests, so the registrations are picked out of the
    // whole log by the picture server's name and their id 3.
    std::vector<Json::Value> registrations;
    for (const Json::Value& v : Log())
        if (v["server"] == "picture" && v["event"] == "request" && v["id"].asInt() == 3) registrations.push_back(v);
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0]["fields"]["account"].asString(), "newuser1");
    EXPECT_EQ(registrations[0]["result"].asInt(), 0);
    const Json::Value login2 = LoginRequests(2)[0];
    EXPECT_EQ(login2["fields"]["account"].asString(), "newuser1");
    // The password was enciphered differently for the two servers. That it is right at the second
    // shows that the first one stored what the player typed.
    EXPECT_TRUE(login2["password_ok"].asBool());
    EXPECT_FALSE(login->fileProc->connected) << "the picture client was reset";
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
}

// First a registration whose connection is refused, then every result code given to the handler
// directly. Both must end in a text for the player.
TEST_F(LoginProcsTest, RegistrationResultsShowTheirTextsAndALostConnection164) {
    Start({});
    client_->wnd->serverList_[0].picturePort = RegistrationClosedPort();
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
    ASSERT_NE(login, nullptr);
    login->OnNotify(nullptr, kWndOnCommand, 2737, 0, 0);
    // Nine characters fit both rules, 6 to 16 for the account and 8 to 20 for the password, so the
    // form passes its checks and the attempt really goes to the network.
    login->registerAccount = login->registerPassword = login->registerRepeat = "abcdef123";
    for (int id : {2865, 2867, 2869})
        dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, id))->SetText("abcdef123");
    login->OnNotify(nullptr, kWndOnCommand, 2870, 0, 0);
    // Account and password are stored before the answer, ready for the automatic login. After a
    // failure both must be empty again, or the login screen would go on with an account that does
    // not exist.
    EXPECT_STREQ(GetLoginState().account, "abcdef123");
    ASSERT_TRUE(TickUntil([&] { return Box().open; }));
    EXPECT_EQ(Box().text, "Could not reach the registration server.");
    AnswerBox();
    EXPECT_STREQ(GetLoginState().account, "");
    EXPECT_STREQ(GetLoginState().password, "");
    CWndBase* panel = FindProcWnd(&Wnd(), login->loginWindow, 2863);
    ASSERT_NE(panel, nullptr);
    // The panel is locked while the registration runs. It has to be usable again after the
    // failure, so the player can try once more.
    EXPECT_TRUE(panel->enabled);
    // Several codes share a text: 1 and 6, then 2, 3 and 4028. Some others are passed on with
    // their number, up to the largest 32-bit value. 4 and 11 have no text of their own and are
    // reported as 0, not as themselves.
    const std::pair<int, const char*> results[] = {
        {1, "That account already exists."},
        {6, "That account already exists."},
        {2, "An account has 6 to 16 letters or digits, a password 8 to 20."},
        {3, "An account has 6 to 16 letters or digits, a password 8 to 20."},
        {4028, "An account has 6 to 16 letters or digits, a password 8 to 20."},
        {7, "The registration failed. Try again later."},
        {164, "Could not reach the registration server."},
        {4029, "Registration is closed for now."},
        {5, "The member site reported an error (5)."},
        {10, "The member site reported an error (10)."},
        {2147483647, "The member site reported an error (2147483647)."},
        {-99, "The member site reported an error (-99)."},
        {-98, "The member site reported an error (-98)."},
        {4, "The member site reported an error (0)."},
        {11, "The member site reported an error (0)."},
    };
    for (const auto& [code, text] : results) {
        // Called without a registration under way, so the handler must not depend on one. The box
        // is answered each time, so that the next text read belongs to the next code.
        login->OnRegisterResult(code);
        EXPECT_EQ(Box().text, text) << code;
        AnswerBox();
    }
}
