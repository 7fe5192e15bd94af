// The picture transfer client against the local test server's picture port: the request
// throttle, connecting and reconnecting, the pictures stored as 50 x 50 PNG files that Python
// decodes, the registration, and the server-given names that must not leave "save/pic".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/procs/face_pictures.h"
#include "client/app/procs/file_proc.h"
#include "client/world/image/image_file.h"
#include "engine/core/clock.h"
#include "engine/core/keys.h"
#include "engine/crypto/text_cipher.h"
#include "platform/net/net.h"
#include "tests/client/app/net/loginserver_tool.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;

// Records what the client hands over, in order of arrival. It keeps the first pixel by value
// instead of the pointer, so the tests do not depend on how long the client's pixel buffer lives.
struct PictureListener : IImageNotify {
    struct Call {
        uint32_t owner;
        int fromServer;
        uint16_t first;
    };
    std::vector<Call> calls;
    void OnPictureLoaded(uint32_t owner, const uint16_t* pixels, int fromServer) override {
        calls.push_back({owner, fromServer, pixels[0]});
    }
};

// Collects the registration results in order, so a test can wait for the count to grow and then
// look at the newest one.
struct RegisterListener : IRegisterAccountNotify {
    std::vector<int> results;
    void OnRegisterResult(int result) override { results.push_back(result); }
};

// Python writes a w x h PNG of one colour.
void MakePng(const std::string& path, int w, int h) {
    ASSERT_EQ(ts::RunTool({"python3", "-c",
                           "import sys\nfrom PIL import Image\n"
                           "Image.new('RGB', (int(sys.argv[2]), int(sys.argv[3])), (248, 4, 8)).save(sys.argv[1])",
                           path, std::to_string(w), std::to_string(h)}),
              0);
}

// The size Python reads from a PNG file, "w h".
std::string PngSize(const std::string& path) {
    // Python prints width and height with a space between and a newline after, so callers compare
    // with "50 50\n".
    std::string out;
    ts::RunTool({"python3", "-c", "import sys\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size)", path}, &out);
    return out;
}

// Runs a client in this process against a server in another one. The client works inside "game" in
// a temporary folder and the server reads from "pictures" beside it, so a file under "save/pic"
// was put there by the client or by the test itself.
class FileProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!login_test::HaveLoginServerTools() || !ts::HavePythonModule("PIL"))
            GTEST_SKIP() << "python3 with cryptography, lzo and PIL missing";
        std::filesystem::create_directories(dir_.path() + "/game");
        std::filesystem::create_directories(dir_.path() + "/pictures");
        // The tests look up "save/pic" relative to the working directory, so the change of
        // directory has to come before a client is made.
        cd_ = std::make_unique<ts::ScopedChdir>(dir_.path() + "/game");
        NetStartup();
    }
    void TearDown() override {
        // The client goes first, then the network layer gets a poll and drops what was closed.
        // This also runs after a skipped SetUp, when the pointers are still null, which reset
        // accepts.
        proc_.reset();
        NetPollAll();
        NetDeleteClosed();
        cd_.reset();
        SetClockSource(nullptr);
    }
    void StartServer(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--pictures", dir_.path() + "/pictures"});
        server_ = std::make_unique<login_test::LoginServerProcess>();
        ASSERT_TRUE(server_->Start(args));
    }
    bool PollUntil(const std::function<bool()>& condition) {
        // The client only moves on while Process is called, so each check of the condition is
        // preceded by one call. Sleeping without it would wait for replies that nobody reads.
        return ts::WaitUntil([&] {
            proc_->Process();
            return condition();
        });
    }
    // Counts the picture requests (id 0) the server has logged since it started. The count is
    // cumulative: a test that made two requests and then two more waits for 4, not for 2.
    size_t PictureRequests() const {
        size_t n = 0;
        std::istringstream in(server_->Log());
        std::string line;
        while (std::getline(in, line))
            if (line.find("\"server\": \"picture\"") != std::string::npos &&
                line.find("\"event\": \"request\"") != std::string::npos && line.find("\"id\": 0") != std::string::npos)
                ++n;
        return n;
    }
    std::string Script(const std::string& json) {
        // The running number gives each script its own file, and the full path keeps it valid for
        // the server whatever its working directory is.
        const std::string file = dir_.path() + "/script" + std::to_string(scripts_++) + ".json";
        ts::WriteFile(file, json);
        return file;
    }

    // Declared first and so destroyed last: the directory change, the server and the client are
    // gone before the folder itself is.
    ts::TempDir dir_;
    std::unique_ptr<ts::ScopedChdir> cd_;
    std::unique_ptr<login_test::LoginServerProcess> server_;
    std::unique_ptr<CFileProc> proc_;
    PictureListener listener_;
    int scripts_ = 0;
};

}  // namespace

TEST(FileProcThrottle, ARequestForOneOwnerWaitsThirtySeconds) {
    CFileProc proc("127.0.0.1", 1, true);
    EXPECT_TRUE(proc.CanRequestAgain(5, 1000));
    // Times are in seconds: 29 after the grant at 1000 is too early, while another owner is free
    // at the same moment.
    EXPECT_FALSE(proc.CanRequestAgain(5, 1029));
    EXPECT_TRUE(proc.CanRequestAgain(6, 1029));
    EXPECT_TRUE(proc.CanRequestAgain(5, 1030));
    // The grant at 1030 started a new wait, so 1059 is 29 seconds into it. The refusal at 1029
    // started none, or 1030 would have been refused too.
    EXPECT_FALSE(proc.CanRequestAgain(5, 1059));
}

TEST(FileProcMessages, RepliesWhosePictureRunsPastTheMessageAreRefused) {
    // A picture reply has 138 bytes before its data, with the length at offset 135 and the data
    // flag at 137. Four data bytes make 142 in all, so length 4 just fits and length 5 would need
    // 143.
    std::vector<uint8_t> reply(138 + 4, 0);
    reply[135] = 4;  // PNG length 4
    reply[137] = 1;
    PictureServerMessage m;
    EXPECT_TRUE(DecodePictureServerMessage(reply.data(), reply.size(), m));
    reply[135] = 5;
    EXPECT_FALSE(DecodePictureServerMessage(reply.data(), reply.size(), m));
    reply[137] = 0;  // without data the length does not matter
    EXPECT_TRUE(DecodePictureServerMessage(reply.data(), reply.size(), m));
    EXPECT_FALSE(DecodePictureServerMessage(reply.data(), 100, m));
    // A result message has id 3 and is exactly long enough at 10 bytes, with the little-endian
    // result at offset 6; one byte less is refused.
    const uint8_t result[] = {3, 0, 0, 0, 0, 0, 7, 0, 0, 0};
    ASSERT_TRUE(DecodePictureServerMessage(result, sizeof result, m));
    EXPECT_EQ(std::get<PictureResultMessage>(m).result, 7u);
    EXPECT_FALSE(DecodePictureServerMessage(result, sizeof result - 1, m));
    const uint8_t other[] = {1, 0};
    EXPECT_FALSE(DecodePictureServerMessage(other, sizeof other, m));
}

TEST_F(FileProcTest, PicturesOfAnySizeAreStoredAndHandedOverAs50By50) {
    MakePng(dir_.path() + "/pictures/01_Small.png", 10, 10);
    MakePng(dir_.path() + "/pictures/01_Wide.png", 200, 80);
    StartServer();
    proc_ = std::make_unique<CFileProc>("127.0.0.1", server_->picture(), false);
    proc_->imageNotify = &listener_;
    proc_->RequestPicture("01_Small.png", 11);
    proc_->RequestPicture("01_Wide.png", 12);
    ASSERT_TRUE(PollUntil([&] { return listener_.calls.size() == 2; }));
    EXPECT_EQ(listener_.calls[0].owner, 11u);
    EXPECT_EQ(listener_.calls[1].owner, 12u);
    EXPECT_EQ(listener_.calls[0].fromServer, 1);
    // The colour (248, 4, 8) in 5-6-5 bits: 248 >> 3 = 31, 4 >> 2 = 1 and 8 >> 3 = 1. The source
    // has one colour throughout, so scaling does not change the first pixel.
    EXPECT_EQ(listener_.calls[0].first, (31 << 11) | (1 << 5) | 1);
    EXPECT_EQ(PngSize("save/pic/01_Small.png"), "50 50\n");
    EXPECT_EQ(PngSize("save/pic/01_Wide.png"), "50 50\n");
    // The local copy is newer now: the server sends no data (flag 0) and the local file is
    // handed over; a flag 0 without a local file reaches nobody.
    proc_->RequestPicture("01_Small.png", 11);
    proc_->RequestPicture("01_None.png", 13);
    // Two earlier requests plus these two. Owner 11 asks again without a wait and still reaches
    // the server, so RequestPicture does not apply the thirty seconds itself; callers ask
    // CanRequestAgain.
    ASSERT_TRUE(PollUntil([&] { return PictureRequests() == 4; }));
    ASSERT_TRUE(PollUntil([&] { return listener_.calls.size() == 3; }));
    EXPECT_EQ(listener_.calls[2].owner, 11u);
    EXPECT_EQ(listener_.calls[2].fromServer, 0);
    // Nothing signals that a reply was ignored, so some more rounds give a wrong call for owner 13
    // the chance to show up.
    for (int i = 0; i < 20; ++i) proc_->Process();
    EXPECT_EQ(listener_.calls.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists("save/pic/01_None.png"));
}

TEST_F(FileProcTest, RequestsWaitForTheConnectionAndReconnectAfterSixtySeconds) {
    // The wall clock is given in microseconds, while lastAttempt counts seconds, hence 1800000000
    // below.
    ManualClock clock(0, int64_t{1800000000} * 1000000);
    SetClockSource(&clock);
    // Nothing listens on the port: the first request's attempt fails.
    login_test::LoginServerProcess probe;
    // Starting and stopping a server yields a port number that was free a moment ago and that
    // nobody listens on now.
    ASSERT_TRUE(probe.Start({}));
    const int deadPort = probe.picture();
    probe.Stop();
    proc_ = std::make_unique<CFileProc>("127.0.0.1", deadPort, true);
    proc_->RequestPicture("01_A.png", 1);
    ASSERT_TRUE(PollUntil([&] { return !proc_->connecting; }));
    const int64_t attempt = proc_->lastAttempt;
    EXPECT_EQ(attempt, 1800000000);
    // A failed attempt keeps the request in the queue for the next connection.
    EXPECT_EQ(proc_->sendQueue.size(), 1u);
    // 30 seconds later: queued, no attempt.
    clock.Advance(30000);
    proc_->RequestPicture("01_B.png", 2);
    EXPECT_FALSE(proc_->connecting);
    EXPECT_EQ(proc_->lastAttempt, attempt);
    EXPECT_EQ(proc_->sendQueue.size(), 2u);
    // 61 seconds after the attempt, with a server listening: connects and sends the queue.
    MakePng(dir_.path() + "/pictures/01_A.png", 4, 4);
    StartServer();
    proc_->SetServer("127.0.0.1", server_->picture());
    proc_->imageNotify = &listener_;
    clock.Advance(31000);
    proc_->RequestPicture("01_C.png", 3);
    // 30 + 31 seconds have passed since the failed attempt. The new request triggers the
    // connection, and the two older ones go out with it.
    EXPECT_EQ(proc_->lastAttempt, attempt + 61);
    ASSERT_TRUE(PollUntil([&] { return PictureRequests() == 3; }));
    EXPECT_TRUE(proc_->sendQueue.empty());
    // Only 01_A.png exists on the server; B and C have neither data nor a local file, so owner 1
    // is the only one to hear.
    ASSERT_TRUE(PollUntil([&] { return listener_.calls.size() == 1; }));
    EXPECT_EQ(listener_.calls[0].owner, 1u);
}

TEST_F(FileProcTest, RegistrationIsSentOnConnectingAndAFailedConnectionGives164) {
    StartServer();
    RegisterListener reg;
    proc_ = std::make_unique<CFileProc>("127.0.0.1", server_->picture(), true);
    proc_->RegisterAccount("NewUser", "secret99");  // no listener: nothing
    EXPECT_FALSE(proc_->connecting);
    proc_->registerNotify = &reg;
    proc_->RegisterAccount("NewUser", "secret99");
    // The message is held here until the connection stands.
    EXPECT_TRUE(proc_->pendingRegistration.ok());
    ASSERT_TRUE(PollUntil([&] { return reg.results.size() == 1; }));
    EXPECT_EQ(reg.results[0], 0);
    const std::string log = server_->Log();
    EXPECT_NE(log.find("\"account\": \"newuser\""), std::string::npos);
    EXPECT_EQ(log.find("secret99"), std::string::npos);
    // The server holds the account now: a second registration answers 1.
    proc_->registerNotify = &reg;
    // The other spelling still meets the first account, because the name is sent in lower case.
    proc_->RegisterAccount("newuser", "secret99");
    ASSERT_TRUE(PollUntil([&] { return reg.results.size() == 2; }));
    EXPECT_EQ(reg.results[1], 1);
    // A connection that fails: 164.
    const int port = server_->picture();
    server_->Stop();
    // Drops the present connection, so the next registration has to open a new one, to the port
    // where the server no longer listens.
    proc_->Reset();
    proc_->SetServer("127.0.0.1", port);
    proc_->registerNotify = &reg;
    proc_->RegisterAccount("other1", "password1");
    ASSERT_TRUE(PollUntil([&] { return reg.results.size() == 3; }));
    EXPECT_EQ(reg.results[2], kRegisterConnectionLost);
    // Unlike a picture request, a registration is dropped when the connection fails, and the
    // listener is told instead.
    EXPECT_FALSE(proc_->pendingRegistration.ok());
}

TEST(FileProcMessages, TheRegistrationCarriesTheEncipheredPassword) {
    CSendPacket p = BuildAccountRegistration("MixedCase", "pass1234", "en-US", kDefaultMemberTokenKey);
    ASSERT_TRUE(p.ok());
    const std::string enc = EncryptText("pass1234", kDefaultMemberTokenKey);
    // 47 bytes stand before the enciphered password and one zero byte after it, which makes 48
    // plus its length.
    ASSERT_EQ(static_cast<size_t>(p.length), 48 + enc.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.body) + 6), "mixedcase");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.body) + 27), "en-US");
    // The length of the enciphered text, not of the typed password.
    EXPECT_EQ(p.body[43], enc.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.body) + 47), enc);
    EXPECT_EQ(p.body[47 + enc.size()], 0);
}

TEST_F(FileProcTest, ServerNamesThatLeaveThePictureFolderChangeNothing) {
    MakePng(dir_.path() + "/pictures/src.png", 8, 8);
    std::filesystem::create_directories("save/pic");
    ts::WriteFile("keep.png", "keep");
    ts::WriteFile("save/keep.png", "keep");
    ts::WriteFile("save/pic/01_Kept.png", "kept");
    const std::string outside = dir_.path() + "/outside.png";
    ts::WriteFile(outside, "outside");
    const std::string png = dir_.path() + "/pictures/src.png";
    std::string script = "[";
    // Each name is tried both as a deletion (id 2) and as a picture (id 0, for owner 1). The
    // backslashes are escaped twice, for C++ and for JSON, so the client receives "..\x".
    for (const std::string& name : std::vector<std::string>{"../x", "a/b", "..\\\\x", "/tmp/x", "", "../keep.png", outside}) {
        std::string quoted = name;
        script += R"({"id": 2, "name": ")" + quoted + R"("}, {"id": 0, "owner": 1, "name": ")" + quoted +
                  R"(", "png": ")" + png + R"("},)";
    }
    // Deleting a missing file must not stop the messages after it. The good picture for owner 9
    // follows the bad names, and the deletion of 01_Kept.png comes last, so its disappearance
    // marks the end of the script.
    script += R"({"id": 2, "name": "01_Missing.png"}, {"id": 0, "owner": 9, "name": "01_Good.png", "png": ")" + png +
              R"("}, {"id": 2, "name": "01_Kept.png"}])";
    StartServer({"--picture-script", Script(script)});
    proc_ = std::make_unique<CFileProc>("127.0.0.1", server_->picture(), false);
    proc_->imageNotify = &listener_;
    // No picture is requested in this test: the client connects by itself and takes what the
    // server sends.
    ASSERT_TRUE(PollUntil([&] { return !listener_.calls.empty(); }));
    EXPECT_EQ(listener_.calls.size(), 1u);
    EXPECT_EQ(listener_.calls[0].owner, 9u);
    EXPECT_EQ(PngSize("save/pic/01_Good.png"), "50 50\n");
    ASSERT_TRUE(PollUntil([&] { return !std::filesystem::exists("save/pic/01_Kept.png"); }));
    EXPECT_EQ(ts::ReadFile("keep.png"), "keep");
    EXPECT_EQ(ts::ReadFile("save/keep.png"), "keep");
    EXPECT_EQ(ts::ReadFile(outside), "outside");
    EXPECT_FALSE(std::filesystem::exists("save/x"));
    EXPECT_FALSE(std::filesystem::exists("save/pic/a"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator("save/pic")) left.push_back(e.path().filename().string());
    // The whole folder is compared, so a file stored under some altered form of a bad name would
    // show up as well.
    EXPECT_EQ(left, std::vector<std::string>{"01_Good.png"});
}
