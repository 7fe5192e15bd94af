// The web login, the member pages and the remembered login: the member site's addresses and
// token against Python's Blowfish, the remembered-login file against a Python reader of its
// format, and the login proc in this process against the local login server with a fake
// browser program (the "Browser" setting of web.ini) that records what it was given and posts
// the member site's answer the way a page would.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/procs/login_proc.h"
#include "client/app/procs/pre_game_procs.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/web/game_web_view.h"
#include "client/app/web/member_site.h"
#include "client/app/web/remembered_login.h"
#include "client/app/web/web_login_result.h"
#include "client/app/web/web_login_server.h"
#include "client/data/strings/language.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"
#include "engine/core/keys.h"
#include "engine/crypto/text_cipher.h"
#include "engine/startup/startup_globals.h"
#include "platform/net/net.h"
#include "tests/client/app/app_test_support.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/client/ui/wnd/msgbox_fixture.h"

namespace {

namespace ts = testing_support;

// Used as 32 characters of text, not as 16 bytes of hex: the Python reader encodes the string as
// it stands.
constexpr char kTestTokenKey[] = "00112233445566778899AABBCCDDEEFF";
// Holds for the tests that load keys.ini. Those that call KeysLoadFile with an empty name work
// with kDefaultSaveFileKey instead.
constexpr char kTestSaveKey[] = "Other_Save_Key_For_The_Tests";
// A member host whose address holds what a shell would act on.
constexpr char kMemberHost[] = "member.example/a;$(x)";

// Deciphers a member-page token as the member site does: URL-decoded, base64-decoded, Blowfish
// with each 4-byte word little-endian, zero padding removed.
const char kTokenReader[] = R"(
import base64, sys, urllib.parse, warnings
warnings.simplefilter('ignore')
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
data = base64.b64decode(urllib.parse.unquote(sys.argv[1]))
swap = lambda d: b''.join(d[i:i + 4][::-1] for i in range(0, len(d), 4))
dec = Cipher(algorithms.Blowfish(sys.argv[2].encode()), modes.ECB()).decryptor()
sys.stdout.write(swap(dec.update(swap(data)) + dec.finalize()).rstrip(b'\0').decode('latin-1'))
)";

// Reads a remembered-login file: "GAME_SAVE_V1", a little-endian length, the text XOR the key.
const char kRememberedReader[] = R"(
import sys
b = open(sys.argv[1], 'rb').read()
assert b[:12] == b'GAME_SAVE_V1', 'header'
n = int.from_bytes(b[12:16], 'little')
assert len(b) == 16 + n, 'length'
key = sys.argv[2].encode()
sys.stdout.write(bytes(c ^ key[i % len(key)] for i, c in enumerate(b[16:])).decode('latin-1'))
)";

// The fake browser: records its arguments; given a web-login address it posts the outcome
// three times (a wrong Host, a foreign Origin, then as the member site's page) and records the
// statuses. Each run leaves one whole JSON file (written, then renamed).
const char kFakeBrowser[] = R"(#!/usr/bin/python3
import http.client, json, os, sys, time, urllib.parse
record, origin = os.environ['WEB_TEST_RECORD'], os.environ['WEB_TEST_ORIGIN']
out = {'args': sys.argv[1:]}
params = dict(urllib.parse.parse_qsl(urllib.parse.urlparse(sys.argv[1]).query)) if len(sys.argv) > 1 else {}
if 'cbport' in params:
    port, token = int(params['cbport']), params['t']
    body = json.dumps({'action': 'social', 'result': 'success', 'account': 'WebUser', 'verifyCode': 'abc'})
    statuses = []
    for headers in ({'Host': 'attacker.example:%d' % port, 'Origin': origin},
                    {'Origin': 'https://attacker.example'}, {'Origin': origin}):
        headers['Content-Type'] = 'application/json'
        c = http.client.HTTPConnection('127.0.0.1', port, timeout=60)
        c.request('POST', '/' + token, body=body, headers=headers)
        r = c.getresponse()
        r.read()
        statuses.append(r.status)
        c.close()
    out['statuses'] = statuses
tmp = os.path.join(record, '.tmp-%d' % os.getpid())
with open(tmp, 'w') as f:
    json.dump(out, f)
os.rename(tmp, os.path.join(record, 'open-%d-%d.json' % (time.time_ns(), os.getpid())))
)";

// The web_code of webuser equals the verifyCode the fake browser posts; change one and the web
// login is refused. The demo account has a password and serves the tests that log in without the
// web.
std::string WebAccounts() {
    return R"({"accounts": [{"account": "demo", "password": "demo1234", "second_password": "", "usable_slots": 3,
                "characters": [{"slot": 0, "id": 1001, "name": "Aster", "level": 12, "job": 1}]},
               {"account": "webuser", "password": "unused99", "web_code": "abc", "usable_slots": 3,
                "characters": []}]})";
}

// Runs the real login proc against a login server in its own process. The two meet over the
// network only, and the fake browser reports through files, so tests wait for conditions rather
// than for calls to return. The settings it changes are global to the process: keys, web settings,
// language, environment and login state.
class WebLoginProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
        GetLoginState() = LoginState{};
        GetGameServerEndpoint() = GameServerEndpoint{};
        RegisterPreGameProcs();
        // The texts compared here are the demo's English ones (its "eng" string tables).
        SetLanguage(4);
        const char* old = std::getenv("XDG_DATA_HOME");
        hadData_ = old != nullptr;
        // The text is copied before setenv, which may make the pointer from getenv invalid.
        if (old) oldData_ = old;
        setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
        // The server is later given this same file, so both sides encipher with the same keys.
        ts::WriteFile(files_ / "keys.ini",
                      std::string("[KEYS]\nMemberTokenKey = ") + kTestTokenKey + "\nSaveFileKey = " + kTestSaveKey + "\n");
        KeysLoadFile(files_ / "keys.ini");
        ts::WriteFile(files_ / "browser", kFakeBrowser);
        // The script is started as a program through its first line, which needs the execute
        // permission.
        chmod((files_ / "browser").c_str(), 0700);
        std::filesystem::create_directory(records_.path());
        // The fake browser inherits both variables, so they must be set before a page opens. The
        // origin is the bare host: kMemberHost goes on with a path, and an Origin header never
        // carries one.
        setenv("WEB_TEST_RECORD", records_.path().c_str(), 1);
        setenv("WEB_TEST_ORIGIN", "https://member.example", 1);
        ts::WriteFile(files_ / "web.ini", std::string("[WEB]\nProductionHost = ") + kMemberHost +
                                              "\nTestHost = test.example\nBrowser = " + (files_ / "browser") + "\n");
        SetWebSettingsFile(files_ / "web.ini");
    }
    void TearDown() override {
        // The client goes before the server it is connected to, and both before the settings they
        // were started with are taken back.
        client_.reset();
        server_.reset();
        GetLoginState() = LoginState{};
        GetGameServerEndpoint() = GameServerEndpoint{};
        SetWebSettingsFile("");
        KeysLoadFile("");
        SetClockSource(nullptr);
        SetLanguage(1);
        if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
    // The server starts first because its port must be known before the client's server list can
    // point to it. The test's own arguments come before the common ones.
    void Start(std::vector<std::string> serverArgs) {
        ts::WriteFile(files_ / "accounts.json", WebAccounts());
        serverArgs.insert(serverArgs.end(), {"--accounts", files_ / "accounts.json", "--keys", files_ / "keys.ini"});
        server_ = std::make_unique<login_test::LoginServerProcess>();
        ASSERT_TRUE(server_->Start(serverArgs));
        client_ = std::make_unique<app_test::InProcessClient>(demo_.path());
        // Set before the client starts. The tests switch to the login proc themselves, after
        // filling in any login state it should find.
        client_->wnd->startProcKind_ = 0;
        ASSERT_TRUE(client_->Start());
        auto& list = client_->wnd->serverList_;
        ASSERT_FALSE(list.empty());
        // Row 0 now leads to the local server. Platform 0 selects the production host and the
        // remembered-login file outside the platform folders.
        list[0].port = server_->login();
        list[0].subset = 0;
        list[0].platform = 0;
    }
    CProcManager& Procs() { return *client_->wnd->procManager_; }
    CWndManager& Wnd() { return *client_->wnd->wndManager_; }
    // Null while another proc runs, for example once the login has gone on to the character proc.
    CLoginProc* Login() { return dynamic_cast<CLoginProc*>(Procs().proc()); }
    // Runs one tick, then checks, until the condition holds or the wait gives up. Nothing in the
    // client moves without these ticks; a plain WaitUntil is enough only where the browser program
    // alone is awaited.
    bool TickUntil(const std::function<bool()>& condition) {
        return ts::WaitUntil([&] {
            Procs().Process();
            return condition();
        });
    }
    std::vector<Json::Value> Requests(int id) const { return server_->LoginRequests(id); }
    // The fake browser's runs so far, oldest first.
    std::vector<Json::Value> BrowserRuns() const {
        std::vector<std::string> names;
        // Skips the ".tmp-" files, which may still be half written; the rename makes a record
        // appear whole.
        for (const auto& e : std::filesystem::directory_iterator(records_.path()))
            if (e.path().filename().string().rfind("open-", 0) == 0) names.push_back(e.path());
        // The names begin with the time in nanoseconds, always the same number of digits, so the
        // order of the text is the order in time.
        std::sort(names.begin(), names.end());
        std::vector<Json::Value> runs;
        for (const std::string& name : names) {
            Json::Value v;
            Json::CharReaderBuilder b;
            std::string errors;
            std::istringstream in(ts::ReadFile(name));
            if (Json::parseFromStream(b, in, &v, &errors)) runs.push_back(v);
        }
        return runs;
    }
    std::string TopBoxText() {
        const std::vector<CWndMsgBox*> boxes = msgbox_test::OpenMsgBoxes(Wnd());
        return boxes.empty() ? std::string() : boxes.back()->text;
    }
    // Looks through all open boxes. Use it instead of TopBoxText where two boxes are open and
    // their order does not matter.
    bool HasBox(const std::string& text) {
        for (CWndMsgBox* box : msgbox_test::OpenMsgBoxes(Wnd()))
            if (box->text == text) return true;
        return false;
    }
    // A missing proc or window also gives false, so only a true result proves anything about the
    // window.
    bool WindowEnabled(int defId) {
        CLoginProc* login = Login();
        CWndBase* w = login ? FindProcWnd(&Wnd(), login->loginWindow, defId) : nullptr;
        return w && w->enabled != 0;
    }
    // An empty folder name gives the file of platform 0; the other platforms have a folder of
    // their own in between.
    std::string RememberedPath(const std::string& platformFolder = "") const {
        return data_.path() + "/Tindrel/ZMR/" + (platformFolder.empty() ? "" : platformFolder + "/") + "data.bin";
    }

    app_test::DemoCopy demo_;
    ts::TempDir files_, data_, records_;
    bool hadData_ = false;
    std::string oldData_;
    std::unique_ptr<login_test::LoginServerProcess> server_;
    std::unique_ptr<app_test::InProcessClient> client_;
};

std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    // A reader that stops on an assertion or lacks its library gives "(failed)", which no test
    // expects, instead of an empty text that could pass for a result.
    return ts::RunTool(argv, &out) == 0 ? out : std::string("(failed)");
}

}  // namespace

TEST(MemberSiteTest, PageAddressesPerPlatform) {
    MemberSiteSettings settings;
    settings.productionHost = "member.example";
    settings.testHost = "test.example";
    struct Case {
        MemberPageKind kind;
        int platform;
        const char* expected;
    };
    // Platform 0 uses the production host without a port; 1 and 2 share the test host and port and
    // differ in the folder, _UAT or _BETA. The web login puts the given word in entry, the member
    // page in token, and the login page leaves it out and names its language parameter lang
    // instead of lan.
    const Case cases[] = {
        {MemberPageKind::WebLogin, 0,
         "https://member.example/MemberRV4G/launcher/gametoweb.aspx?redirectno=1&entry=Google&lan=en-US"},
        {MemberPageKind::WebLogin, 1,
         "https://test.example:9443/MemberRV4G_UAT/launcher/gametoweb.aspx?redirectno=1&entry=Google&lan=en-US"},
        {MemberPageKind::WebLogin, 2,
         "https://test.example:9443/MemberRV4G_BETA/launcher/gametoweb.aspx?redirectno=1&entry=Google&lan=en-US"},
        {MemberPageKind::Member, 0, "https://member.example/MemberRV4G/launcher/gametoweb.aspx?redirectno=2&token=Google&lan=en-US"},
        {MemberPageKind::Member, 2,
         "https://test.example:9443/MemberRV4G_BETA/launcher/gametoweb.aspx?redirectno=2&token=Google&lan=en-US"},
        {MemberPageKind::Login, 0, "https://member.example/MemberRV4G/Login/index.aspx?lang=en-US"},
        {MemberPageKind::Login, 1, "https://test.example:9443/MemberRV4G_UAT/Login/index.aspx?lang=en-US"},
        {MemberPageKind::Login, 2, "https://test.example:9443/MemberRV4G_BETA/Login/index.aspx?lang=en-US"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemberPageAddress(c.kind, c.platform, settings, "Google", "en-US"), c.expected) << c.platform;
    settings.testPort = 8443;
    EXPECT_EQ(MemberPageAddress(MemberPageKind::Login, 1, settings, "", "zh-TW"),
              "https://test.example:8443/MemberRV4G_UAT/Login/index.aspx?lang=zh-TW");
    settings.testHost.clear();
    // The production host is still set here, but platform 2 does not fall back to it.
    EXPECT_EQ(MemberPageAddress(MemberPageKind::WebLogin, 2, settings, "Google", "zh-TW"), "") << "no host, no page";
    // A token of 2000 characters makes the address too long, and it is cut to 1023.
    EXPECT_EQ(MemberPageAddress(MemberPageKind::Member, 0, settings, std::string(2000, 'A'), "zh-TW").size(), 1023u);
}

TEST(MemberSiteTest, SettingsOfWebIni) {
    ts::TempDir dir;
    // One file with several traps: a Browser line in a foreign section, section and key names in
    // other letters, blanks around a value and a port above 65535.
    ts::WriteFile(dir / "web.ini", "[OTHER]\nBrowser = wrong\n[web]\n productionhost = a.example \nTestHost=b.example\n"
                                   "TestPort = 70000\nChooser = zenity\n");
    SetWebSettingsFile(dir / "web.ini");
    MemberSiteSettings s = ReadMemberSiteSettings();
    EXPECT_EQ(s.productionHost, "a.example");
    EXPECT_EQ(s.testHost, "b.example");
    EXPECT_EQ(s.testPort, 9443) << "a port out of range keeps the default";
    EXPECT_EQ(s.browser, "xdg-open");
    // After the switch to a missing file the defaults must come back, with nothing kept from the
    // file read before.
    SetWebSettingsFile(dir / "absent.ini");
    s = ReadMemberSiteSettings();
    EXPECT_EQ(s.productionHost, "");
    EXPECT_EQ(s.browser, "xdg-open");
    SetWebSettingsFile("");
}

TEST(MemberSiteTest, UrlEncodingAndTheTokenCipher) {
    EXPECT_EQ(UrlEncode("a+b/c=d"), "a%2Bb%2Fc%3Dd");
    EXPECT_EQ(UrlEncode("AZaz09-._~"), "AZaz09-._~");
    // The length is given because the text begins with a zero byte, which would otherwise end it.
    // The four bytes 00, 20, FF and 25 are all escaped, with capital hex digits.
    EXPECT_EQ(UrlEncode(std::string("\x00 \xff%", 4)), "%00%20%FF%25");
    // Without a key file both sides of the last comparison use the same key. There the prefix
    // "demo*@*" takes 7 bytes, which leaves room for 120 of the 300 letters: 7 + 120 = 127.
    KeysLoadFile("");
    EXPECT_EQ(EncipherMemberToken(std::string(513, 'a')), "") << "the cipher refuses a text over 512 bytes";
    EXPECT_NE(EncipherMemberToken(std::string(100, 'a')), "");
    // The plain text is cut at 127 bytes before it is enciphered.
    EXPECT_EQ(MemberPageToken("Demo", std::string(300, 'x')), EncipherMemberToken("demo*@*" + std::string(120, 'x')));
}

TEST(WebSiteAnswerTest, ValuesOfTheWrongKindReadAsEmpty) {
    WebSiteAnswer a = ParseWebSiteAnswer(R"({"action":"social","result":"success","account":"WebUser","verifyCode":"abc"})");
    EXPECT_TRUE(a.parsed);
    EXPECT_EQ(a.action, "social");
    EXPECT_EQ(a.account, "WebUser");
    EXPECT_EQ(a.verifyCode, "abc");
    // The object itself is well formed, so it counts as parsed. Each member of the wrong kind
    // reads as empty or 0: even the text "683" is not turned into a number.
    a = ParseWebSiteAnswer(R"({"action":7,"result":["x"],"errcode":"683","account":{}})");
    EXPECT_TRUE(a.parsed);
    EXPECT_EQ(a.action, "");
    EXPECT_EQ(a.result, "");
    EXPECT_EQ(a.account, "");
    EXPECT_EQ(a.errcode, 0);
    // A number with a fraction is not an error code and is not rounded to 7 or 8.
    EXPECT_EQ(ParseWebSiteAnswer(R"({"errcode":7.5})").errcode, 0);
    EXPECT_EQ(ParseWebSiteAnswer(R"({"errcode":-99})").errcode, -99);
    // A lone text and a list are valid JSON but not objects. The 100000 nested brackets must be
    // refused without using up the stack or letting an exception out.
    for (const std::string& bad : {std::string("not json"), std::string("\"text\""), std::string("[1]"),
                                  std::string(100000, '[') + std::string(100000, ']'), std::string()})
        EXPECT_FALSE(ParseWebSiteAnswer(bad).parsed) << bad.substr(0, 20);
}

TEST(RememberedLoginTest, TheFileFormatAgainstAPythonReader) {
    ts::TempDir dir;
    KeysLoadFile("");
    // The data folder does not exist yet, so the call has to create it as well as the two below
    // it.
    ASSERT_TRUE(WriteRememberedFile(RememberedText("demo", "t0k3n", 1700000000), dir.path() + "/data",
                                    RememberedLoginRelativePath(0)));
    const std::string path = dir.path() + "/data/Tindrel/ZMR/data.bin";
    // Account, token and seconds, joined by "%&&%". The Python reader shares no code with the
    // writer, so an error made alike in writing and reading would still show.
    EXPECT_EQ(RunPython(kRememberedReader, {path, kDefaultSaveFileKey}), "demo%&&%t0k3n%&&%1700000000");
    EXPECT_EQ(ReadRememberedFile(path), "demo%&&%t0k3n%&&%1700000000");
    struct stat st{};
    // Every folder the call created is open to its owner only, not just the last one.
    for (const std::string& folder : {dir.path() + "/data", dir.path() + "/data/Tindrel", dir.path() + "/data/Tindrel/ZMR"}) {
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(RememberedLoginRelativePath(1), "Tindrel/ZMR/InsideTest/data.bin");
    EXPECT_EQ(RememberedLoginRelativePath(2), "Tindrel/ZMR/OutsideTest/data.bin");
    // A path that climbs out of the data folder is refused, and so is a data folder given by a
    // relative path.
    EXPECT_FALSE(WriteRememberedFile("x", dir.path(), "Tindrel/../../data.bin"));
    EXPECT_FALSE(WriteRememberedFile("x", "relative", "Tindrel/data.bin"));
}

TEST(RememberedLoginTest, DamagedFilesAndSymbolicLinks) {
    ts::TempDir dir;
    KeysLoadFile("");
    const std::string good = ComposeRememberedFile("a%&&%b%&&%1");
    EXPECT_EQ(ParseRememberedFile(good), "a%&&%b%&&%1");
    std::string wrongHeader = good;
    wrongHeader[0] = 'X';
    std::string beyond = good;
    // Byte 12 is the lowest byte of the length. The text has 11 characters, so the file now claims
    // 12 and runs past its end.
    beyond[12] = static_cast<char>(beyond[12] + 1);
    const std::string huge = ComposeRememberedFile(std::string(kRememberedTextLimit + 1, 'a'));
    // Header and length take 16 bytes, so the piece of 15 breaks off inside the length.
    for (const std::string& bad : {wrongHeader, beyond, huge, good.substr(0, 15), std::string()})
        EXPECT_EQ(ParseRememberedFile(bad), "");
    // A text of exactly the limit is still accepted; the huge one above was a single byte longer.
    EXPECT_EQ(ParseRememberedFile(ComposeRememberedFile(std::string(kRememberedTextLimit, 'a'))).size(), kRememberedTextLimit);
    // A link at the file's place is never read through, and a write replaces the link, not its target.
    std::filesystem::create_directories(dir.path() + "/Tindrel/ZMR");
    const std::string target = dir / "target", link = dir.path() + "/Tindrel/ZMR/data.bin";
    ts::WriteFile(target, good);
    // The link leads to a well-formed file, so an empty result can only come from refusing the
    // link.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(ReadRememberedFile(link), "");
    ASSERT_TRUE(WriteRememberedFile("c%&&%d%&&%2", dir.path(), RememberedLoginRelativePath(0)));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadRememberedFile(link), "c%&&%d%&&%2");
    // The old target is unchanged, so the write did not go through the link.
    EXPECT_EQ(ts::ReadFile(target), good);
}

TEST(RememberedLoginTest, SevenDaysAndTheParts) {
    RememberedLogin login;
    const int64_t now = 1800000000;
    // 604800 seconds are 7 days of 86400. That exact age is still usable; one second more is
    // expired.
    EXPECT_EQ(JudgeRememberedText(RememberedText("demo", "tok", now - 604800), now, &login), RememberedVerdict::Use);
    EXPECT_EQ(login.account, "demo");
    EXPECT_EQ(login.token, "tok");
    EXPECT_EQ(JudgeRememberedText(RememberedText("demo", "tok", now - 604801), now, &login), RememberedVerdict::Expired);
    // A time in the future, as after the clock was set back, does not make the login expire.
    EXPECT_EQ(JudgeRememberedText(RememberedText("demo", "tok", now + 999999), now, &login), RememberedVerdict::Use);
    // In order: no token, no account, no time, two parts, four parts, a time that is not a number,
    // and nothing at all. These give None, not Expired, and the login proc treats the two
    // differently.
    for (const std::string& bad : {std::string("demo%&&%%&&%1"), std::string("%&&%tok%&&%1"), std::string("demo%&&%tok%&&%"),
                                  std::string("demo%&&%tok"), std::string("a%&&%b%&&%1%&&%d"), std::string("demo%&&%tok%&&%x1"),
                                  std::string()})
        EXPECT_EQ(JudgeRememberedText(bad, now, &login), RememberedVerdict::None) << bad;
    EXPECT_EQ(JudgeRememberedText(RememberedText(std::string(30, 'a'), "t", now), now, &login), RememberedVerdict::Use);
    // The 30 letters are cut to 20 and the login is still used.
    EXPECT_EQ(login.account.size(), 20u);
}

TEST(GameWebViewTest, OpensNothingModalAndDeletesTheSocialLoginFolder) {
    ts::TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    GameWebView view;
    EXPECT_EQ(view.Create(0, 0, 800, 600, u"", true), 0);
    // The second call finds the view already created and says so with 1.
    EXPECT_EQ(view.Create(0, 0, 800, 600, u"", true), 1);
    view.Show(true);
    EXPECT_EQ(GameWebView::ShownCount(), 0);
    // A folder that is not there counts as deleted, so a caller need not check first.
    EXPECT_TRUE(GameWebView::DeleteSocialLoginData()) << "absent";
    std::filesystem::create_directories(dir.path() + "/GameWebView/SocialLogin/Default/Cache");
    ts::WriteFile(dir.path() + "/GameWebView/SocialLogin/Default/Cookies", "x");
    ts::WriteFile(dir / "outside", "keep");
    // The folder holds a link to a file outside it. Deleting must remove the link and leave that
    // file alone, which the last check on its text shows.
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir.path() + "/GameWebView/SocialLogin/link").c_str()), 0);
    EXPECT_TRUE(GameWebView::DeleteSocialLoginData());
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/GameWebView/SocialLogin"));
    // Only the social-login folder goes; its parent stays.
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/GameWebView"));
    EXPECT_EQ(ts::ReadFile(dir / "outside"), "keep");
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST_F(WebLoginProcTest, TheWebLoginRoadFromTheBrowserToMessage19) {
    Start({});
    GetLoginState().autoWebLogin = true;
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return !Requests(19).empty(); }));
    // The fake browser posted "WebUser"; the request carries the name in small letters.
    const Json::Value request = Requests(19)[0];
    EXPECT_EQ(request["fields"]["account"].asString(), "webuser");
    EXPECT_TRUE(request["password_ok"].asBool()) << "the server found the verification code abc";
    // Message 2, the login with a password, was not sent.
    EXPECT_TRUE(Requests(2).empty());
    // The browser writes its record after its last reply, so the login request can reach the
    // server before the file exists.
    ASSERT_TRUE(ts::WaitUntil([&] { return !BrowserRuns().empty(); }));
    const Json::Value run = BrowserRuns()[0];
    // The host holds a semicolon and $(x). One single argument shows that no shell split the
    // address or ran any of it.
    ASSERT_EQ(run["args"].size(), 1u);
    const std::string address = run["args"][0].asString();
    const std::string page = std::string("https://") + kMemberHost +
                             "/MemberRV4G/launcher/gametoweb.aspx?redirectno=1&entry=Google&lan=en-US&cbport=";
    EXPECT_EQ(address.substr(0, page.size()), page);
    EXPECT_NE(address.find("&t="), std::string::npos);
    ASSERT_EQ(run["statuses"].size(), 3u);
    EXPECT_EQ(run["statuses"][0].asInt(), 403) << "a wrong Host";
    EXPECT_EQ(run["statuses"][1].asInt(), 403) << "a foreign Origin";
    EXPECT_EQ(run["statuses"][2].asInt(), 200);
    EXPECT_STREQ(GetLoginState().account, "webuser");
    EXPECT_FALSE(GetLoginState().autoWebLogin) << "once per run";
    // The first tick with the character proc shows that the server accepted the web login.
    ASSERT_TRUE(TickUntil([&] { return Procs().kind() == kProcChar; })) << "the server's answer goes on";
}

TEST_F(WebLoginProcTest, AnswersOfTheMemberSiteThatAreNotALogin) {
    Start({});
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    CLoginProc* login = Login();
    ASSERT_NE(login, nullptr);
    struct Case {
        const char* answer;
        std::string box;  // "" for none
    };
    // An error code given as text reads as 0, so the third answer shows (0) although it holds a 7.
    // An answer with another action, or one that is not JSON, shows no box.
    const Case cases[] = {
        {R"({"action":"social","result":"err","errcode":683})", "The web login timed out."},
        {R"({"action":"social","result":"fail","errcode":7})", "The member site reported an error (7)."},
        {R"({"action":"social","result":"fail","errcode":"7"})", "The member site reported an error (0)."},
        {R"({"action":"other","result":"success"})", ""},
        {"not json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        while (CWndMsgBox* box = msgbox_test::TopMsgBox(Wnd())) Wnd().DestroyWnd(box->handle);
        // The window is disabled first, since otherwise the later check would pass even if the
        // call did nothing. Every answer, also one without a box, must enable it again.
        EnableProcWnd(&Wnd(), login->loginWindow, 2803, false);
        // Called directly, with no browser or callback server involved; only the handling of the
        // text is under test.
        login->OnSocialLoginResult(c.answer);
        EXPECT_EQ(TopBoxText(), c.box);
        EXPECT_TRUE(WindowEnabled(2803));
        EXPECT_FALSE(GetLoginState().webLogin);
    }
    EXPECT_TRUE(Requests(19).empty());
    // Without a host for the platform no page opens and the player reads text 880.
    SetWebSettingsFile(files_ / "absent.ini");
    login->StartWebLogin(2738);
    EXPECT_EQ(TopBoxText(), "The web login cannot start now.");
    // The refusal comes without a callback server left waiting for an answer.
    EXPECT_TRUE(login->webLogin->IsIdle());
}

TEST_F(WebLoginProcTest, TheMemberPageOpensInTheBrowserWithTheEncipheredToken) {
    // The login itself fails, so the login proc stays for the second half.
    Start({"--before-login", "16", "--login-error", "1102"});
    LoginState& state = GetLoginState();
    // The capital letter is deliberate: the token below must hold the name in small letters.
    std::snprintf(state.account, sizeof state.account, "Demo");
    std::snprintf(state.password, sizeof state.password, "demo1234");
    state.autoLogin = true;
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    ASSERT_TRUE(TickUntil([&] { return !BrowserRuns().empty(); }));
    const Json::Value run = BrowserRuns()[0];
    ASSERT_EQ(run["args"].size(), 1u);
    const std::string address = run["args"][0].asString();
    const std::string page = std::string("https://") + kMemberHost + "/MemberRV4G/launcher/gametoweb.aspx?redirectno=2&token=";
    // The token is cut out after this prefix, so the test stops here if the prefix is wrong.
    ASSERT_EQ(address.substr(0, page.size()), page);
    const size_t lan = address.rfind("&lan=");
    // Searched from the end, so the token is everything between the prefix and the last parameter.
    ASSERT_NE(lan, std::string::npos);
    EXPECT_EQ(address.substr(lan), "&lan=en-US");
    const std::string token = address.substr(page.size(), lan - page.size());
    // Base64 uses these three characters, and a raw + would be read as a blank in a query, so they
    // must arrive escaped.
    EXPECT_EQ(token.find_first_of("+/="), std::string::npos) << token;
    EXPECT_EQ(RunPython(kTokenReader, {token, kTestTokenKey}), "demo*@*member-page-token");
    // The failed login and the opened page each show a box, so both are looked for by text and not
    // by place.
    ASSERT_TRUE(TickUntil([&] { return HasBox("Wrong password."); }));
    EXPECT_TRUE(HasBox("The page has opened in your web browser."));

    // Opened by hand the page leaves the server list enabled: no close will come from the browser.
    CLoginProc* login = Login();
    ASSERT_NE(login, nullptr);
    // Enabled by the test, so that the check after the page opens can tell whether opening it
    // disabled the list.
    EnableProcWnd(&Wnd(), login->loginWindow, 2529, true);
    login->OpenMemberPage("bind");
    ASSERT_TRUE(ts::WaitUntil([&] { return BrowserRuns().size() == 2; }));
    EXPECT_TRUE(WindowEnabled(2529));
    // The browser object stays until the site's result is handled, even when that result is a
    // failure.
    ASSERT_NE(login->browser, nullptr);
    login->OnBindMailboxResult(R"({"action":"bindmailbox","result":"fail","errcode":5})");
    EXPECT_EQ(TopBoxText(), "The member site reported an error (5).");
    EXPECT_EQ(login->browser, nullptr);
}

TEST_F(WebLoginProcTest, TheRememberedLoginIsSavedAndUsedByTheNextRun) {
    Start({"--before-login", "15"});
    LoginState& state = GetLoginState();
    std::snprintf(state.account, sizeof state.account, "Demo");
    std::snprintf(state.password, sizeof state.password, "demo1234");
    state.autoLogin = true;
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    // Both are awaited: the state in memory says the token was taken, the file that it was also
    // saved.
    ASSERT_TRUE(TickUntil([&] { return state.remembered && access(RememberedPath().c_str(), F_OK) == 0; }));
    const std::string token = state.token;
    EXPECT_EQ(token.size(), 32u);
    const std::string text = RunPython(kRememberedReader, {RememberedPath(), kTestSaveKey});
    // The account and separator take 8 characters, the token 32 and the second separator 4, so the
    // time starts at character 44, where the next line reads it.
    EXPECT_EQ(text.substr(0, 8 + 32 + 4), "demo%&&%" + token + "%&&%");
    const int64_t saved = std::atoll(text.substr(44).c_str());
    // The real clock runs here, so two minutes are allowed for a slow machine.
    EXPECT_LE(std::llabs(saved - ClockWallSeconds()), 120);
    struct stat st{};
    ASSERT_EQ(stat((data_.path() + "/Tindrel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(RememberedPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next run: "-login" without an account logs in with the token (message 20).
    if (state.connection > 0) NetClose(state.connection);
    // Clears the account, the password and the token, so that what the next login uses can only
    // have come from the file. The connection is closed first because its number is lost with the
    // old state.
    state = LoginState{};
    state.autoRemembered = true;
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    // True without a single tick: the file is read during the switch itself.
    EXPECT_TRUE(state.remembered);
    EXPECT_STREQ(state.account, "demo");
    ASSERT_TRUE(TickUntil([&] { return !Requests(20).empty(); }));
    const Json::Value request = Requests(20)[0];
    EXPECT_EQ(request["fields"]["account"].asString(), "demo");
    EXPECT_TRUE(request["password_ok"].asBool()) << "the server knows the token";
    const Json::Value& f = request["fields"];
    EXPECT_EQ(f["token_length"].asInt(), 32);
    // The fixed part takes 119 bytes. With an adapter text of 10 bytes and the token of 32 the
    // message is 161 long, and its closing zero lies at offset 160.
    EXPECT_EQ(f["length"].asInt(), 119 + f["adapter_length"].asInt() + f["token_length"].asInt());
    EXPECT_EQ(f["terminator_offset"].asInt(), f["length"].asInt() - 1);
    EXPECT_EQ(f["terminator"].asInt(), 0);
    EXPECT_FALSE(state.autoRemembered);
}

TEST_F(WebLoginProcTest, TheRememberedLoginOnTheManualClock) {
    Start({});
    // The second value is the wall time in microseconds. The LL suffix is needed, as the product
    // does not fit in an int.
    ManualClock clock(0, 1800000000LL * 1000000);
    SetClockSource(&clock);
    ASSERT_TRUE(Procs().SwitchTo(kProcLogin));
    CLoginProc* login = Login();
    ASSERT_NE(login, nullptr);
    LoginState& state = GetLoginState();
    const std::string path = RememberedPath();
    struct Case {
        std::string text;
        bool used;
        bool kept;
    };
    // An expired file is deleted, while one that cannot be understood, here without a token, is
    // left in place and merely not used.
    const Case cases[] = {
        {RememberedText("demo", "tok", 1800000000 - 604800), true, true},
        {RememberedText("demo", "tok", 1800000000 - 604801), false, false},
        {"demo%&&%%&&%1800000000", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteRememberedFile(c.text, data_.path(), RememberedLoginRelativePath(0)));
        // Without this reset the login of the first case would still be remembered in the next
        // ones.
        state = LoginState{};
        login->LoadRememberedLogin();
        EXPECT_EQ(state.remembered, c.used);
        EXPECT_EQ(state.token, c.used ? "tok" : "");
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.kept);
    }
    // A token for another account changes nothing.
    state = LoginState{};
    std::snprintf(state.account, sizeof state.account, "demo");
    // The last case kept its file. It is removed here so that its absence below shows that the
    // foreign token wrote nothing.
    std::remove(path.c_str());
    login->OnRememberToken(LoginTokenMessage{"Other", "tok2"});
    EXPECT_FALSE(state.remembered);
    EXPECT_EQ(state.token, "");
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // The same account in other letters is this login; platform 2 keeps it in its own folder.
    client_->wnd->serverList_[0].platform = 2;
    // Selects the row just set to platform 2, which decides the folder.
    state.serverRow = 0;
    login->OnRememberToken(LoginTokenMessage{"DEMO", "tok2"});
    EXPECT_TRUE(state.remembered);
    // The time is exact because it comes from the manual clock, which has not moved.
    EXPECT_EQ(ReadRememberedFile(RememberedPath("OutsideTest")), "demo%&&%tok2%&&%1800000000");
    // Forgetting deletes the file and the login panel shows the fields again.
    login->OnNotify(nullptr, kWndOnCommand, 2878, 0, 0);
    // Command 2878 must clear both places; a file left behind would log the account in again at
    // the next run.
    EXPECT_FALSE(state.remembered);
    EXPECT_NE(access(RememberedPath("OutsideTest").c_str(), F_OK), 0);
}

TEST(WebLoginCommandLineTest, TheTestHooksOnlyInDebugMode) {
    ts::TempDir dir;
    // An empty working folder, so that no file lying about can influence the command line.
    ts::ScopedChdir cd(dir.path());
    for (int debug : {0, 1}) {
        for (const char* option : {"-weblogin", "-login"}) {
            GetLoginState() = LoginState{};
            CGameWnd wnd;
            wnd.debug_ = debug;
            // The arguments are kept in strings of their own because argv needs writable
            // characters. It ends with a null pointer, as main's does, and the count of 2 leaves
            // that out.
            std::string program = "veyrun", arg = option;
            char* argv[] = {program.data(), arg.data(), nullptr};
            wnd.ParseCommandLine(2, argv);
            const LoginState& s = GetLoginState();
            const bool web = std::string(option) == "-weblogin";
            // Each option sets its own flag and not the other's, and without debug mode neither is
            // set.
            EXPECT_EQ(s.autoWebLogin, debug && web) << option;
            EXPECT_EQ(s.autoRemembered, debug && !web) << option;
            EXPECT_FALSE(s.autoLogin);
            if (debug) {
                EXPECT_EQ(wnd.startProcKind_, 2);
            }
        }
    }
    // The login state is global, so the flags must not reach the tests that run after this one.
    GetLoginState() = LoginState{};
}
