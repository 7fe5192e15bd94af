// The pre-game screens as the player sees them, on the demo content against the local login
// server, as golden frames at 1280 x 720 and at 800 x 600 (the placement rule of narrow screens):
// the login screen with the server list's tooltip, the channel list, the agreement, the
// remembered login, the registration, a notice of the server and a message box; the character
// screen with a pending deletion, an empty and a locked slot, the deletion question, character
// creation and the second password. Each frame is taken after a fixed number of ticks from the
// moment its screen appeared, with the login screen's scrolling backdrop rewound, so waiting for
// the server does not move anything drawn. A mismatch writes <name>-actual.png beside the
// expected picture in tests/data/client_app; VEYRUN_UPDATE_GOLDEN=1 takes the pictures anew
// when a screen changes on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "client/app/procs/char_proc.h"
#include "client/app/procs/login_proc.h"
#include "client/app/shell_services.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "gfx/render/render_state.h"
#include "tests/client/app/login_procs_fixture.h"

namespace {

namespace ts = testing_support;

struct ScreenSize {
    int width, height;
    const char* suffix;
};

class PreGameScreens : public login_procs_fixture::LoginProcsTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    // The client runs at the parameter's size (its settings file says so).
    void StartAtSize(std::vector<std::string> serverArgs, int channels = 0, const std::string& accounts = "") {
        // The notice shows the server's time as local time: the same picture in every time zone.
        if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
        const ScreenSize size = GetParam();
        ts::WriteFile(demo_ / "veyrun.ini", "[SYSTEM]\r\nDebug = 1\r\n[OPTION]\r\nGameWndSizeWidth = " +
                                                std::to_string(size.width) + "\r\nGameWndSizeHeight = " +
                                                std::to_string(size.height) + "\r\n");
        Start(std::move(serverArgs), channels, -1, accounts);
    }
    void TearDown() override {
        LoginProcsTest::TearDown();
        if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    CLoginProc* Login() { return dynamic_cast<CLoginProc*>(Procs().proc()); }
    CCharProc* Char() { return dynamic_cast<CCharProc*>(Procs().proc()); }
    // The login screen after its side pictures have come in.
    CLoginProc* ShowLoginScreen() {
        if (!Procs().SwitchTo(kProcLogin)) return nullptr;
        Ticks(120);
        return Login();
    }
    // What the screen shows now, as Print Screen takes it: the proc's frame and the cursor.
    std::vector<uint16_t> Screen() {
        if (CLoginProc* login = Login()) login->backdrop.Rewind(login->spriteManager_);
        const ScreenSize size = GetParam();
        Procs().Draw();
        ShellDrawSoftCursor();
        std::vector<uint16_t> pixels(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
        RenderToBuffer(pixels.data(), size.width * 2);
        return pixels;
    }
    ::testing::AssertionResult Matches(const std::string& name) {
        const ScreenSize size = GetParam();
        EXPECT_EQ(GetScreenWidth(), size.width);
        return app_test::MatchesGolden(name + "_" + size.suffix, Screen(), size.width, size.height);
    }
    // A window of the current proc's screen.
    CWndBase* Find(int id) {
        if (CLoginProc* login = Login()) return FindProcWnd(&Wnd(), login->loginWindow, id);
        if (CCharProc* chars = Char()) return FindProcWnd(&Wnd(), chars->rootWindow, id);
        return nullptr;
    }
    bool Shown(int id) {
        CWndBase* w = Find(id);
        return w && w->visible;
    }
    void Command(int id) {
        CBaseProc* proc = Procs().proc();
        if (auto* login = dynamic_cast<CLoginProc*>(proc)) login->OnNotify(nullptr, kWndOnCommand, id, 0, 0);
        if (auto* chars = dynamic_cast<CCharProc*>(proc)) chars->OnNotify(nullptr, kWndOnCommand, id, 0, 0);
    }
    // Types the demo account's password into the login panel and presses the login button.
    void LogIn(const char* password) {
        CLoginProc* login = Login();
        ASSERT_NE(login, nullptr);
        auto* account = dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, 2702));
        auto* secret = dynamic_cast<CWndEdit*>(FindProcWnd(&Wnd(), login->loginWindow, 2704));
        ASSERT_TRUE(account && secret);
        account->SetText("demo");
        secret->SetText(password);
        Click(FindProcWnd(&Wnd(), login->loginWindow, 2705));
    }
    // The character screen of an account, a fixed number of ticks after it appeared.
    CCharProc* ShowCharacterScreen(const std::string& characters, int usableSlots, const std::string& second = "") {
        StartAtSize({}, 0, login_procs_fixture::LoginProcsAccounts(characters, usableSlots, second));
        if (HasFatalFailure()) return nullptr;
        AutoLogin(-1);
        if (!Procs().SwitchTo(kProcLogin)) return nullptr;
        if (!TickUntil([&] { return Procs().kind() == kProcChar; })) return nullptr;
        Ticks(2);
        // An account without a second password is told so first.
        if (second.empty()) {
            if (!Box().open) return nullptr;
            AnswerBox();
        }
        Ticks(60);
        return Char();
    }

    std::optional<std::string> savedTz_;
};

const ScreenSize kScreenSizes[] = {{1280, 720, "1280"}, {800, 600, "800"}};
INSTANTIATE_TEST_SUITE_P(Sizes, PreGameScreens, ::testing::ValuesIn(kScreenSizes),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return std::string(info.param.suffix); });

TEST_P(PreGameScreens, LoginServerListWithItsTooltipAndTheChannels) {
    ASSERT_NO_FATAL_FAILURE(StartAtSize({"--channels", "50,80,100"}, 3));
    ASSERT_NE(ShowLoginScreen(), nullptr);
    // The pointer rests on the first server: its tooltip appears after the list's delay.
    CWndBase* list = FindProcWnd(&Wnd(), Login()->loginWindow, 2706);
    ASSERT_NE(list, nullptr);
    Mouse(SDL_MOUSEMOTION, list->left + 30, list->top + 8);
    for (int i = 0; i < 90; ++i) Step();
    EXPECT_TRUE(Matches("login_servers"));
    LogIn("demo1234");
    ASSERT_TRUE(TickUntil([&] { return Shown(2530); }));
    Ticks(30);
    EXPECT_TRUE(Matches("login_channels"));
}

TEST_P(PreGameScreens, LoginAgreementRememberedLoginRegistrationAndNotice) {
    ts::WriteFile(demo_ / "agreement.txt",
                  "Corvanta Global demo\r\n\r\nThis is the demo's agreement text: play fair, be kind to other "
                  "players, and enjoy the town.\r\n");
    GetLoginState().remembered = true;
    GetLoginState().token = "remembered-token";
    std::snprintf(GetLoginState().account, sizeof GetLoginState().account, "demo");
    ASSERT_NO_FATAL_FAILURE(StartAtSize({"--before-login", "17", "--login-error", "1102"}));
    ASSERT_NE(ShowLoginScreen(), nullptr);
    ASSERT_TRUE(Shown(2951));
    // The agreement's text window holds the file's text.
    auto* agreement = dynamic_cast<CWndMultiStatic*>(Find(2955));
    ASSERT_NE(agreement, nullptr);
    ASSERT_GE(agreement->LineCount(), 2);
    EXPECT_EQ(agreement->lines.front().text.rfind("Corvanta Global demo", 0), 0u);
    EXPECT_TRUE(Matches("login_agreement"));
    Command(2952);  // agreed
    Ticks(10);
    ASSERT_TRUE(Shown(2875));
    EXPECT_TRUE(Matches("login_remembered"));
    Command(2878);  // forget it: the account panel
    Command(2737);  // sign up
    Ticks(10);
    ASSERT_TRUE(Shown(2863));
    EXPECT_TRUE(Matches("login_registration"));
    Command(2871);
    Ticks(10);
    // The server sends its notice before its answer, here a refusal: the notice stays when the
    // refusal's box is answered.
    LogIn("demo1234");
    ASSERT_TRUE(TickUntil([&] { return Find(2804) != nullptr && Box().open; }));
    AnswerBox();
    Ticks(10);
    EXPECT_TRUE(Matches("login_notice"));
}

TEST_P(PreGameScreens, LoginMessageBox) {
    ASSERT_NO_FATAL_FAILURE(StartAtSize({"--login-error", "1102"}));
    ASSERT_NE(ShowLoginScreen(), nullptr);
    LogIn("wrong");
    ASSERT_TRUE(TickUntil([&] { return Box().open; }));
    Ticks(10);
    EXPECT_TRUE(Matches("login_box"));
}

TEST_P(PreGameScreens, CharacterScreenWithADeletionAnEmptyAndALockedSlot) {
    const std::string characters =
        R"({"slot": 0, "id": 21, "name": "Aster", "level": 12, "job": 1, "flags": 1073741824, "delete_seconds": 3725})";
    ASSERT_NE(ShowCharacterScreen(characters, 2), nullptr);
    EXPECT_TRUE(Matches("char_slots"));
}

TEST_P(PreGameScreens, CreationListCellsAreTheirRows) {
    CCharProc* proc = ShowCharacterScreen("", 3, "secret9");
    ASSERT_NE(proc, nullptr);
    Command(2709);
    Ticks(2);
    ASSERT_TRUE(Shown(2566));
    // Each list's cells are its rows in order: a click on the second cell of the second line
    // picks the face, the hair colour and the hair style of that row.
    const CharSlotRecord& look = GetLoginState().accountBlock.slots[proc->creationSlot];
    for (const auto& [id, cols] : {std::pair{2575, 6}, {2576, 6}, {2581, 4}}) {
        auto* list = dynamic_cast<CWndList*>(Find(id));
        ASSERT_NE(list, nullptr) << id;
        EXPECT_EQ(list->cols, cols) << id;
        const int x = list->left + list->cellWidth + list->cellWidth / 2, y = list->top + list->cellHeight * 3 / 2;
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
    }
    EXPECT_EQ(look.face, 7);
    EXPECT_EQ(look.hairColour, 7);
    EXPECT_EQ(look.hairStyle, 5);
}

TEST_P(PreGameScreens, CharacterDeletionCreationAndSecondPassword) {
    const std::string characters = R"({"slot": 0, "id": 31, "name": "Brin", "level": 30, "job": 2, "create_time": 1000})";
    CCharProc* proc = ShowCharacterScreen(characters, 3, "secret9");
    ASSERT_NE(proc, nullptr);
    Command(2710);
    Ticks(10);
    ASSERT_TRUE(Shown(2524));
    EXPECT_TRUE(Matches("char_delete_question"));
    Command(2527);
    Command(2709);
    Ticks(30);
    ASSERT_TRUE(Shown(2566));
    EXPECT_TRUE(Matches("char_creation"));
    Command(2577);
    Ticks(10);
    Command(2708);  // entering asks for the second password first
    Ticks(10);
    ASSERT_TRUE(Shown(2515));
    EXPECT_TRUE(Matches("char_second_password"));
}

}  // namespace

namespace {

// The pre-game screens by keyboard: the player's keys and typed text as the window system
// delivers them, each followed by one step of the program.
class PreGameKeyboard : public login_procs_fixture::LoginProcsTest {
protected:
    void Key(SDL_Scancode code) {
        app_test::SendKeyEvent(client_->wnd.get(), code, true);
        Step();
        app_test::SendKeyEvent(client_->wnd.get(), code, false);
        Step();
    }
    void Type(const char* text) {
        for (const char* p = text; *p; ++p) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.text[0] = *p;
            client_->wnd->WindowProc(e);
            Step();
        }
    }
    CWndBase* LoginWnd(int id) {
        auto* login = dynamic_cast<CLoginProc*>(Procs().proc());
        return login ? FindProcWnd(&Wnd(), login->loginWindow, id) : nullptr;
    }
    WndHandle Focus() { return Wnd().focusHandle; }

public:
    void PressF4();
};

// An account "demo" with the password "pw1" and characters in slots 1 and 2.
std::string KeyboardAccounts() {
    return R"({"accounts": [{"account": "demo", "password": "pw1", "second_password": "", "usable_slots": 3,
               "characters": [{"slot": 1, "id": 41, "name": "Ivo", "level": 3},
                              {"slot": 2, "id": 42, "name": "Juna", "level": 4}]}]})";
}

}  // namespace

TEST_F(PreGameKeyboard, TypedLoginTabAndEscapeThenSlotsByArrowKeysAndEnter) {
    ASSERT_NO_FATAL_FAILURE(Start({}, 0, -1, KeyboardAccounts()));
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    Ticks(5);
    CWndBase* account = LoginWnd(2702);
    CWndBase* password = LoginWnd(2704);
    CWndBase* logIn = LoginWnd(2705);
    ASSERT_TRUE(account && password && logIn);
    // Escape in an edit drops its focus; a click gives it back.
    Click(account);
    ASSERT_EQ(Focus(), account->handle);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_NE(Focus(), account->handle);
    // Tab goes round the account, the password and the login button.
    Click(account);
    Key(SDL_SCANCODE_TAB);
    EXPECT_EQ(Focus(), password->handle);
    Key(SDL_SCANCODE_TAB);
    EXPECT_EQ(Focus(), logIn->handle);
    Key(SDL_SCANCODE_TAB);
    EXPECT_EQ(Focus(), account->handle);
    // Typed: the account, Tab, the password, Enter.
    Type("Demo");
    Key(SDL_SCANCODE_TAB);
    Type("pw1");
    Key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(WaitForRequest(2));
    ASSERT_EQ(LoginRequests(2).size(), 1u);
    EXPECT_EQ(LoginRequests(2)[0]["fields"]["account"].asString(), "demo");
    EXPECT_TRUE(LoginRequests(2)[0]["password_ok"].asBool());
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; }));
    Ticks(2);
    if (Box().open) AnswerBox();  // no second password yet
    Ticks(2);
    auto* proc = dynamic_cast<CCharProc*>(Procs().proc());
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->selectedSlot, 1);
    // The selected slot's frame has the focus: Right twice gives 2, then 1 (slot 0 is empty).
    CWndBase* frame1 = FindProcWnd(&Wnd(), proc->rootWindow, 2535);
    ASSERT_NE(frame1, nullptr);
    ASSERT_EQ(Focus(), frame1->handle);
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(proc->selectedSlot, 2);
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(proc->selectedSlot, 1);
    Key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(proc->selectedSlot, 2);
    // Enter enters the game with the selected slot.
    Key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(WaitForRequest(6));
    EXPECT_EQ(LoginRequests(6)[0]["fields"]["slot"].asInt(), 2);
}

namespace {

PreGameKeyboard* g_keyTest = nullptr;

// A Lua function of the test: F4 pressed and the program stepped while this call runs.
int PressF4InsideLua(lua_State*) {
    g_keyTest->PressF4();
    return 0;
}

}  // namespace

void PreGameKeyboard::PressF4() { Key(SDL_SCANCODE_F4); }

TEST_F(PreGameKeyboard, F4WhileALuaCallRunsReloadsTheScriptsAfterTheCall) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    Ticks(5);
    lua_State* before = GetLua().state();
    ASSERT_NE(before, nullptr);
    g_keyTest = this;
    lua_register(before, "press_f4", &PressF4InsideLua);
    // The reload would close the state that runs the call: it waits for the call's end.
    GetLua().CallFunction("press_f4");
    g_keyTest = nullptr;
    Step();
    EXPECT_NE(GetLua().state(), nullptr);
    // The new state does not know the test's function: the scripts were loaded anew.
    lua_getglobal(GetLua().state(), "press_f4");
    EXPECT_TRUE(lua_isnil(GetLua().state(), -1));
    lua_pop(GetLua().state(), 1);
    // The login screen goes on working.
    Ticks(5);
    EXPECT_NE(LoginWnd(2702), nullptr);
}

TEST_F(PreGameKeyboard, ASwitchOfProcsWhileAMessageBoxIsOpenAndEventsAreQueued) {
    ASSERT_NO_FATAL_FAILURE(Start({"--login-error", "1102"}));
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    Ticks(5);
    auto* account = dynamic_cast<CWndEdit*>(LoginWnd(2702));
    auto* password = dynamic_cast<CWndEdit*>(LoginWnd(2704));
    ASSERT_TRUE(account && password);
    account->SetText("demo");
    password->SetText("wrong");
    Click(LoginWnd(2705));
    ASSERT_TRUE(TickUntil([&] { return Box().open; }));
    // Events for the box and the login screen are waiting in the queue, a click is on its way,
    // and the proc is replaced before any of them is handled.
    CWndMsgBox* box = msgbox_test::TopMsgBox(Wnd());
    ASSERT_NE(box, nullptr);
    CWndBase* ok = msgbox_test::MsgBoxButton(Wnd(), box, 0);
    ASSERT_NE(ok, nullptr);
    Wnd().PostEvent(ok->handle, kWndOnCommand, 0, 0);
    Wnd().PostEvent(LoginWnd(2705)->handle, kWndOnCommand, 0, 0);
    Wnd().PostEvent(account->handle, kWndOnEditInput, 0, 0);
    Mouse(SDL_MOUSEBUTTONDOWN, ok->left + 2, ok->top + 2);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    for (int i = 0; i < 10; ++i) Step();
    // A fresh login screen without the old box, and no further login sent.
    EXPECT_FALSE(Box().open);
    EXPECT_NE(LoginWnd(2702), nullptr);
    EXPECT_EQ(LoginRequests(2).size(), 1u);
}
