// The fixture of the pre-game procs run in this process against the local login server: the
// server with its switches, the client started in a copy of the demo game folder, logic ticks,
// the server's request log, the message boxes, and the player's mouse and keys as the window
// system delivers them.
#pragma once
#include <gtest/gtest.h>
#include <json/json.h>

#include <SDL.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/procs/pre_game_procs.h"
#include "client/app/procs/proc_manager.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/data/strings/language.h"
#include "client/ui/wnd/wnd_manager.h"
#include "platform/video/dxvideo.h"
#include "tests/client/app/app_test_support.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"

namespace login_procs_fixture {

namespace ts = testing_support;

namespace ts = testing_support;

// An accounts file for the server: the demo account with the characters given as JSON rows.
inline std::string LoginProcsAccounts(const std::string& characters, int usableSlots = 3, const std::string& second = "") {
    return R"({"accounts": [{"account": "demo", "password": "demo1234", "second_password": ")" + second +
           R"(", "usable_slots": )" + std::to_string(usableSlots) + R"(, "characters": [)" + characters + "]}]}";
}

class LoginProcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        GetLoginState() = LoginState{};
        GetGameServerEndpoint() = GameServerEndpoint{};
        RegisterPreGameProcs();
        // The texts compared here are the demo's English ones (its "eng" string tables).
        SetLanguage(4);
    }
    void TearDown() override {
        client_.reset();
        GetLoginState() = LoginState{};
        GetGameServerEndpoint() = GameServerEndpoint{};
        SetLanguage(1);
    }
    // The server with its switches, the client started in the demo copy with the server list's
    // row 0 pointing at it (port -1: the server's login port).
    void Start(std::vector<std::string> serverArgs, int channels = 0, int port = -1,
               const std::string& accounts = "") {
        if (!accounts.empty()) {
            const std::string file = accountsDir_ / "accounts.json";
            ts::WriteFile(file, accounts);
            serverArgs.push_back("--accounts");
            serverArgs.push_back(file);
        }
        server_ = std::make_unique<login_test::LoginServerProcess>();
        ASSERT_TRUE(server_->Start(serverArgs));
        client_ = std::make_unique<app_test::InProcessClient>(demo_.path());
        // No first proc: the logo's script would ask for the loading proc meanwhile.
        client_->wnd->startProcKind_ = 0;
        ASSERT_TRUE(client_->Start());
        auto& list = client_->wnd->serverList_;
        ASSERT_FALSE(list.empty());
        list[0].port = port < 0 ? server_->login() : port;
        list[0].subset = channels;
        list[0].picturePort = server_->picture();
    }
    void AutoLogin(int slot) {
        LoginState& s = GetLoginState();
        std::snprintf(s.account, sizeof s.account, "Demo");
        std::snprintf(s.password, sizeof s.password, "demo1234");
        s.autoLogin = true;
        s.autoSlot = slot;
    }
    // The automatic login of slot 0 through the login proc, up to the tick of the server's
    // answer (the first of the 30 before the character proc); null when it did not get there.
    CLoginProc* LogInUntilTheAnswer() {
        AutoLogin(0);
        if (!Procs().SwitchTo(kProcLogin)) return nullptr;
        auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
        if (!login || !TickUntil([&] { return login->IsTimerActive(login->charProcTimer); })) return nullptr;
        return login;
    }
    CProcManager& Procs() { return *client_->wnd->procManager_; }
    CWndManager& Wnd() { return *client_->wnd->wndManager_; }
    // Runs logic ticks until the condition holds.
    bool TickUntil(const std::function<bool()>& condition) {
        return ts::WaitUntil([&] {
            Procs().Process();
            return condition();
        });
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Procs().Process();
    }
    std::vector<Json::Value> Log() const { return server_->Events(); }
    std::vector<Json::Value> LoginRequests(int id) const { return server_->LoginRequests(id); }
    bool WaitForRequest(int id, size_t count = 1) {
        return TickUntil([&] { return LoginRequests(id).size() >= count; });
    }
    // The message boxes open now: how many, and the text, user value and notify of the top one.
    struct BoxView {
        int count = 0;
        bool open = false;
        std::string text;
        int32_t userValue = 0;
    };
    BoxView Box() {
        BoxView view;
        const std::vector<CWndMsgBox*> boxes = msgbox_test::OpenMsgBoxes(Wnd());
        view.count = static_cast<int>(boxes.size());
        view.open = !boxes.empty();
        if (view.open) view.text = boxes.back()->text, view.userValue = boxes.back()->userValue;
        return view;
    }
    // The player presses the top box's first button (its OnCommand, as a click or Enter sends it).
    void AnswerBox() {
        CWndMsgBox* box = msgbox_test::TopMsgBox(Wnd());
        ASSERT_NE(box, nullptr);
        CWndBase* button = msgbox_test::MsgBoxButton(Wnd(), box, 0);
        ASSERT_NE(button, nullptr);
        const WndHandle h = box->handle;
        button->FireEvent(kWndOnCommand, 0, 0);
        EXPECT_EQ(Wnd().GetWnd(h), nullptr) << "the box closes";
    }

    // One loop step of the program: the devices pumped, then the proc's tick.
    void Step() {
        client_->wnd->CDXWnd::Update();
        Procs().Process();
    }
    // A mouse event at a frame-buffer point (made a window point, as the window may be scaled),
    // then one step.
    void Mouse(Uint32 type, int fx, int fy) {
        CGameWnd* game = client_->wnd.get();
        int windowW = 0, windowH = 0;
        SDL_GetWindowSize(game->window(), &windowW, &windowH);
        ASSERT_GT(windowW, 0);
        const int x = static_cast<int>((fx * 2 + 1) * int64_t{windowW} / (2 * GetScreenWidth()));
        const int y = static_cast<int>((fy * 2 + 1) * int64_t{windowH} / (2 * GetScreenHeight()));
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x, e.button.y = y;
        }
        game->WindowProc(e);
        Step();
    }
    // A left click at the middle of a window.
    void Click(const CWndBase* w) {
        const int x = w->left + w->Width() / 2, y = w->top + w->Height() / 2;
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
    }

    app_test::DemoCopy demo_;
    ts::TempDir accountsDir_;
    std::unique_ptr<login_test::LoginServerProcess> server_;
    std::unique_ptr<app_test::InProcessClient> client_;
};


}  // namespace login_procs_fixture
