#include "launcher/online_update.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "launcher/net_view.h"
#include "launcher/patch_archive.h"
#include "launcher/patch_builder.h"
#include "launcher/patch_log.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/launcher/patch_server.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {
using Snapshot = std::map<std::string, std::string>;

// Every file of the game folder except the launcher's own files and the work folder.
Snapshot TakeSnapshot(const std::string& folder) {
    Snapshot s;
    for (auto& e : fs::recursive_directory_iterator(folder)) {
        std::string rel = fs::relative(e.path(), folder).generic_string();
        if (!e.is_regular_file() || rel.rfind("update/", 0) == 0 || rel == "patch.log" || rel == "reg.ini" ||
            rel == "version.ini")
            continue;
        s[rel] = ReadFile(e.path().string());
    }
    return s;
}

std::string Entry(const std::string& archive, const std::string& name) {
    auto a = PatchArchive::Open(archive, false);
    std::string bytes;
    if (!a || !a->ReadEntry(name, bytes)) return "<missing>";
    return bytes;
}

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        trees = MakeGameTrees(dir.path());
        server_root = dir / "server";
        game = dir / "game";
        fs::copy(trees.v1, game, fs::copy_options::recursive);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        cd = std::make_unique<testing_support::ScopedChdir>(game);
        WriteFile(game + "/reg.ini", "[PROFILE]\nVersion = 1.0.0.1\nGameDir = " + game + "\n");
        profile = {"Corvanta Global", "update3.ini", "1.0.0.1", game, "0", ""};
        ResourceLanguageId = 1033;
        RestartLauncherLogs();
    }
    void TearDown() override {
        COnlineUpdate::FreeSpaceProbe = nullptr;
        COnlineUpdate::AfterEntryWritten = nullptr;
        cd.reset();
        GlobalUpdateSettings() = UpdateSettings();
    }
    void AddStep(const std::string& from, const std::string& to, const std::string& version, bool compress,
                 const std::string& trans = "") {
        PatchStepOptions o;
        o.OldDir = from;
        o.NewDir = to;
        o.ServerRoot = server_root;
        o.Version = version;
        o.Compress = compress;
        o.GameVerTrans = trans;
        std::string error;
        ASSERT_TRUE(BuildPatchStep(o, error)) << error;
    }
    void StartServer() {
        server = std::make_unique<PatchServer>(server_root);
        UpdateSettings& s = GlobalUpdateSettings();
        s.PatchHost = "127.0.0.1";
        s.UpdatePort = server->port();
        // A loaded machine may leave the local server without a turn for seconds: only the
        // stall cases wait for a shorter time without progress.
        s.StallSeconds = 10;
    }
    // Runs one update to its end; returns the profiles handed to the finished callback.
    std::vector<GameProfile> RunUpdate(COnlineUpdate** out = nullptr) {
        std::vector<GameProfile> written;
        view = std::make_unique<CNetView>();
        update = std::make_unique<COnlineUpdate>(
            profile,
            [&written](const GameProfile& p) {
                written.push_back(p);
                WriteGameProfile(p, GlobalUpdateSettings());
            },
            view.get());
        update->NoRetry = true;
        update->StartThread();
        update->Join();
        return written;
    }

    TempDir dir;
    GameTrees trees;
    std::string server_root, game;
    std::unique_ptr<testing_support::ScopedChdir> cd;
    GameProfile profile;
    std::unique_ptr<PatchServer> server;
    std::unique_ptr<CNetView> view;
    std::unique_ptr<COnlineUpdate> update;
};
}  // namespace

TEST_F(UpdateTest, TwoStepsInstallExactBytesAndStopAtTransition) {
    AddStep(trees.v1, trees.v2, "1.0.0.2", false, "1.0.0.3");
    AddStep(trees.v2, trees.v3, "1.0.0.3", true);
    AddStep(trees.v3, trees.v3, "1.0.0.4", false);
    StartServer();
    auto written = RunUpdate();
    EXPECT_TRUE(update->Finished);
    EXPECT_FALSE(update->Failed);
    EXPECT_EQ(update->StatusCode, 6);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].Version, "1.0.0.2");
    EXPECT_EQ(written[1].Version, "1.0.0.3");
    EXPECT_EQ(server->Requests("version.ini"), 2);
    EXPECT_EQ(server->Requests("desc_1.0.0.4.pak"), 0);
    EXPECT_EQ(ReadFile(game + "/docs/readme.txt"), "readme v2, longer");
    EXPECT_EQ(Entry(game + "/data1.pak", "a\\one.txt"), "one v2");
    EXPECT_EQ(Entry(game + "/data1.pak", "new.txt"), "new");
    EXPECT_EQ(Entry(game + "/data1.pak", "two.txt"), "two");
    EXPECT_EQ(Entry(game + "/data2.pak", "b.txt"), std::string(5000, 'b'));
    EXPECT_TRUE(fs::is_empty(game + "/update"));
    for (auto& e : fs::recursive_directory_iterator(game)) EXPECT_NE(e.path().extension(), ".bck") << e.path();
    EXPECT_NE(ReadFile(game + "/reg.ini").find("Version = 1.0.0.3\r\n"), std::string::npos);

    profile.Version = "1.0.0.3";
    written = RunUpdate();
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(update->StatusCode, 4);
    EXPECT_TRUE(update->Finished);
    EXPECT_NE(ReadFile(game + "/patch.log").find("[RESULT] no update needed cur=1.0.0.3"), std::string::npos);
}

TEST_F(UpdateTest, DownloadFaultsKeepTheOldInstallation) {
    struct Case {
        ServeFault fault;
        int status;
    } cases[] = {
        {ServeFault::NotFound, 7}, {ServeFault::EmptyBody, 7}, {ServeFault::ShortBody, 19},
        {ServeFault::Drop, 19},    {ServeFault::Stall, 19},
    };
    AddStep(trees.v1, trees.v3, "1.0.0.3", false);
    StartServer();
    Snapshot before = TakeSnapshot(game);
    for (const Case& c : cases) {
        server->SetFault("files/1.0.0.3/docs/readme.txt", c.fault);
        GlobalUpdateSettings().StallSeconds = c.fault == ServeFault::Stall ? 1 : 10;
        fs::remove_all(game + "/update");
        auto written = RunUpdate();  // a stalled transfer ends after its second without progress
        EXPECT_TRUE(written.empty());
        EXPECT_TRUE(update->Failed);
        EXPECT_EQ(update->StatusCode, c.status) << static_cast<int>(c.fault);
        EXPECT_EQ(TakeSnapshot(game), before);
    }
}

TEST_F(UpdateTest, VersionListMissingIsStatus20AndDescriptionMissingIs22) {
    AddStep(trees.v1, trees.v2, "1.0.0.2", false);
    StartServer();
    server->SetFault("desc_1.0.0.2.pak", ServeFault::NotFound);
    RunUpdate();
    EXPECT_EQ(update->StatusCode, 22);
    server->SetFault("version.ini", ServeFault::NotFound);
    RunUpdate();
    EXPECT_EQ(update->StatusCode, 20);
    EXPECT_EQ(update->ExitCode(), 2);
}

TEST_F(UpdateTest, NoFreeSpaceStopsBeforeTouchingAnything) {
    AddStep(trees.v1, trees.v3, "1.0.0.3", false);
    StartServer();
    Snapshot before = TakeSnapshot(game);
    COnlineUpdate::FreeSpaceProbe = [](const std::string&) -> int64_t { return 100; };
    RunUpdate();
    EXPECT_EQ(update->StatusCode, 15);
    EXPECT_EQ(TakeSnapshot(game), before);
    EXPECT_NE(ReadFile(game + "/patch.log").find("[ERROR] disk full required="), std::string::npos);
}

TEST_F(UpdateTest, FailureInSecondArchiveRestoresEverything) {
    AddStep(trees.v1, trees.v3, "1.0.0.3", false);
    StartServer();
    WriteFile(game + "/data2.pak", "damaged archive bytes");
    Snapshot before = TakeSnapshot(game);
    auto written = RunUpdate();
    EXPECT_EQ(update->StatusCode, 9);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(TakeSnapshot(game), before);
    EXPECT_FALSE(fs::exists(game + "/install.journal"));
}

namespace {
// A game archive of the own variant, written by the engine's archive writer.
void WriteOwnArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    ASSERT_TRUE(PakArchiveCreate(path.c_str(), true));
    int a = PakArchiveMount(path.c_str(), 2);
    ASSERT_NE(a, 0);
    for (const auto& [name, bytes] : entries) {
        int h = PakCreateEntryIn(a, name.c_str(), 0);
        ASSERT_NE(h, -1);
        ASSERT_EQ(PakWriteEntry(h, bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
        ASSERT_EQ(PakCloseEntry(h), 0);
    }
    ASSERT_EQ(PakArchiveUnmount(a), 1);
}

// The entry's bytes as the game loads them: the archive mounted through the pak layer.
std::string GameEntry(const std::string& archive, const char* name) {
    PakInit();
    int a = PakMount(archive.c_str(), 0);
    if (!a) return "<unmounted>";
    uint8_t* data = nullptr;
    uint32_t n = LoadWholeFile(name, &data);
    std::string bytes = data ? std::string(reinterpret_cast<char*>(data), n) : "<missing>";
    if (data) MemFree(data);
    PakUnmount(a);
    return bytes;
}
}  // namespace

TEST_F(UpdateTest, InstallWritesIntoAnOwnVariantArchive) {
    fs::remove(game + "/data1.pak");
    WriteOwnArchive(game + "/data1.pak", {{"a\\one.txt", "one v1"}, {"two.txt", "two"}});
    AddStep(trees.v1, trees.v3, "1.0.0.3", false);
    StartServer();
    RunUpdate();
    EXPECT_TRUE(update->Finished);
    EXPECT_FALSE(update->Failed);
    // data1.pak kept its variant; data2.pak, a standard zip before, was repacked into it.
    for (const char* name : {"/data1.pak", "/data2.pak"}) {
        int own = PakArchiveMount((game + name).c_str(), kPakMountOwnOnly);
        EXPECT_NE(own, 0) << name;
        if (own) PakArchiveUnmount(own);
    }
    EXPECT_EQ(GameEntry(game + "/data1.pak", "a/one.txt"), "one v2");
    EXPECT_EQ(GameEntry(game + "/data1.pak", "new.txt"), "new");
    EXPECT_EQ(GameEntry(game + "/data1.pak", "two.txt"), "two");
    EXPECT_EQ(GameEntry(game + "/data2.pak", "b.txt"), std::string(5000, 'b'));
    EXPECT_FALSE(fs::exists(game + "/data1.pak.bck"));
}

TEST_F(UpdateTest, KilledInstallIsRestoredAtNextStart) {
    AddStep(trees.v1, trees.v3, "1.0.0.3", false);
    Snapshot before = TakeSnapshot(game);
    // The child is forked before the server thread exists: a child forked from a threaded
    // process can hang on a lock another thread held at the fork (the sanitizers' allocator).
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[1]);
        int port = 0;
        if (read(ready[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) _exit(3);
        UpdateSettings& s = GlobalUpdateSettings();
        s.PatchHost = "127.0.0.1";
        s.UpdatePort = port;
        s.StallSeconds = 10;
        COnlineUpdate::AfterEntryWritten = [](const std::string& target) {
            if (target.size() >= 9 && target.compare(target.size() - 9, 9, "data1.pak") == 0) _exit(9);
        };
        CNetView v;
        COnlineUpdate u(profile, nullptr, &v);
        u.UpdateThread();
        _exit(0);
    }
    close(ready[0]);
    StartServer();
    int port = static_cast<int>(server->port());
    ASSERT_EQ(write(ready[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(ready[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9);
    EXPECT_NE(TakeSnapshot(game), before);  // the kill left a half-done install
    EXPECT_TRUE(fs::exists(game + "/install.journal"));
    EXPECT_TRUE(RestoreInterruptedInstall(game));
    EXPECT_EQ(TakeSnapshot(game), before);
}

TEST_F(UpdateTest, CancelEndsWithinTwoSecondsWithStatus12) {
    AddStep(trees.v1, trees.v3, "1.0.0.3", false);
    StartServer();
    GlobalUpdateSettings().StallSeconds = 30;
    server->SetFault("files/1.0.0.3/docs/readme.txt", ServeFault::Stall);
    view = std::make_unique<CNetView>();
    update = std::make_unique<COnlineUpdate>(profile, nullptr, view.get());
    update->NoRetry = true;
    update->StartThread();
    // Cancelled once the stalled file is being served.
    ASSERT_TRUE(testing_support::WaitUntil([&] {
        return update->StatusCode == 5 && server->Requests("files/1.0.0.3/docs/readme.txt") > 0;
    }));
    auto start = std::chrono::steady_clock::now();
    update->RequestCancel();
    update->Join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(update->StatusCode, 12);
}

// A version list that cannot be read is asked for once more, with the other passive choice kept in
// the update object (the shared settings stay as they were); while the second attempt runs the
// outcome shows nothing, and a refused second attempt is the run's failure.
TEST_F(UpdateTest, ARefusedVersionListIsAskedForAgainBeforeTheOutcomeIsPublished) {
    AddStep(trees.v1, trees.v2, "1.0.0.2", false);
    StartServer();
    server->SetFault("version.ini", ServeFault::NotFoundFirst);
    server->Hold("desc_1.0.0.2.pak");  // the second attempt waits here
    std::vector<GameProfile> written;
    view = std::make_unique<CNetView>();
    update = std::make_unique<COnlineUpdate>(profile, [&written](const GameProfile& p) { written.push_back(p); },
                                             view.get());
    ASSERT_TRUE(update->PassiveMode());
    update->StartThread();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return server->Requests("desc_1.0.0.2.pak") == 1; }));
    EXPECT_EQ(server->Requests("version.ini"), 2);
    EXPECT_FALSE(update->Failed);
    EXPECT_FALSE(update->Finished);
    EXPECT_FALSE(update->Ended);
    EXPECT_FALSE(update->PassiveMode());
    EXPECT_TRUE(GlobalUpdateSettings().PassiveMode);
    server->Release("desc_1.0.0.2.pak");
    update->Join();
    EXPECT_TRUE(update->Ended);
    EXPECT_TRUE(update->Finished);
    EXPECT_FALSE(update->Failed);
    EXPECT_EQ(update->StatusCode, 6);
    EXPECT_EQ(update->ExitCode(), 1);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Version, "1.0.0.2");
    EXPECT_TRUE(GlobalUpdateSettings().PassiveMode);
    EXPECT_NE(ReadFile(game + "/patch.log").find("[CONNECT] retry attempt#2 passive=0"), std::string::npos);

    // Both attempts refused: the run fails once, with the version list's status.
    server->SetFault("version.ini", ServeFault::NotFound);
    const int asked = server->Requests("version.ini");
    update = std::make_unique<COnlineUpdate>(profile, nullptr, view.get());
    update->StartThread();
    update->Join();
    EXPECT_EQ(server->Requests("version.ini"), asked + 2);
    EXPECT_TRUE(update->Ended);
    EXPECT_TRUE(update->Failed);
    EXPECT_EQ(update->StatusCode, 20);
    EXPECT_EQ(update->ExitCode(), 2);
}

// A download cut short is resumed in the next run only while the server still has the file it was
// cut from (If-Range with the ETag or Last-Modified kept beside the part); a changed file is
// fetched whole, a part without what it belongs to is thrown away, and a file whose size is not
// the description's is refused.
TEST_F(UpdateTest, CutDownloadsResumeOnlyTheSameFile) {
    struct Case {
        const char* label;
        ServeValidator validator;
        bool cutFirst;         // a first run that breaks off in the middle of the file
        const char* stalePart;  // else: a part left without what it belongs to
        const char* replaced;  // the server's file between the runs (null: unchanged)
        int rangeRequests;
        bool succeeds;
    } cases[] = {
        {"same file, ETag", ServeValidator::ETag, true, nullptr, nullptr, 1, true},
        {"changed file, ETag", ServeValidator::ETag, true, nullptr, "README V2, LONGER", 1, true},
        {"same file, Last-Modified", ServeValidator::LastModified, true, nullptr, nullptr, 1, true},
        {"changed file, Last-Modified", ServeValidator::LastModified, true, nullptr, "README V2, LONGER", 1, true},
        {"no validator", ServeValidator::None, true, nullptr, nullptr, 0, true},
        {"stale part", ServeValidator::ETag, false, "OLDVERSION-OLDO", nullptr, 0, true},
        {"other size than described", ServeValidator::ETag, false, nullptr, "NEWVERSION-0123456789-NEWVERSION", 0, false},
    };
    AddStep(trees.v1, trees.v3, "1.0.0.3", false);
    const std::string served = server_root + "/files/1.0.0.3/docs/readme.txt", original = ReadFile(served);
    const std::string local = game + "/update/docs/readme.txt";
    ASSERT_EQ(original, "readme v2, longer");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(served, original);
        fs::last_write_time(served, fs::file_time_type::clock::now() - std::chrono::hours(2));
        fs::remove_all(game + "/update");
        fs::remove(game + "/docs/readme.txt");
        fs::copy_file(trees.v1 + "/docs/readme.txt", game + "/docs/readme.txt");
        StartServer();
        server->SetValidator(c.validator);
        if (c.cutFirst) {
            server->SetFault("files/1.0.0.3/docs/readme.txt", ServeFault::Drop);
            RunUpdate();
            ASSERT_TRUE(update->Failed);
            ASSERT_EQ(ReadFile(local + ".part"), original.substr(0, original.size() / 2));
            server->SetFault("files/1.0.0.3/docs/readme.txt", ServeFault::None);
        } else if (c.stalePart) {
            fs::create_directories(game + "/update/docs");
            WriteFile(local + ".part", c.stalePart);
        }
        std::string expected = original;
        if (c.replaced) {
            expected = c.replaced;
            WriteFile(served, expected);
            fs::last_write_time(served, fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        auto written = RunUpdate();
        EXPECT_EQ(server->RangeRequests(), c.rangeRequests);
        if (c.succeeds) {
            EXPECT_FALSE(update->Failed);
            EXPECT_EQ(written.size(), 1u);
            EXPECT_EQ(ReadFile(game + "/docs/readme.txt"), expected);
        } else {
            EXPECT_TRUE(update->Failed);
            EXPECT_EQ(update->StatusCode, 19);
            EXPECT_EQ(ReadFile(game + "/docs/readme.txt"), "readme v1");
            EXPECT_FALSE(fs::exists(local));
            EXPECT_FALSE(fs::exists(local + ".part"));
        }
        update.reset();
        view.reset();
        server.reset();
        WriteFile(game + "/reg.ini", "[PROFILE]\nVersion = 1.0.0.1\nGameDir = " + game + "\n");
    }
}

// A downloaded archive that fails its CRC is refused at once and fetched again by the next run,
// never accepted by its size alone.
TEST_F(UpdateTest, DamagedArchiveDownloadIsFetchedAgain) {
    AddStep(trees.v1, trees.v3, "1.0.0.3", true);
    const std::string served = server_root + "/files/1.0.0.3/B.TXT.pak";  // names as the archive spells them
    const std::string good = ReadFile(served);
    // A byte of the entry's deflated data flipped (the local header and name take 35 bytes).
    std::string bad = good;
    ASSERT_GT(bad.size(), 100u);
    bad[40] = static_cast<char>(bad[40] ^ 0x20);
    WriteFile(served, bad);
    StartServer();
    RunUpdate();
    EXPECT_TRUE(update->Failed);
    EXPECT_EQ(update->StatusCode, 19);
    EXPECT_FALSE(fs::exists(game + "/update/data2/B.TXT"));
    WriteFile(served, good);
    auto written = RunUpdate();
    EXPECT_FALSE(update->Failed);
    EXPECT_EQ(written.size(), 1u);
    EXPECT_EQ(Entry(game + "/data2.pak", "b.txt"), std::string(5000, 'b'));
}

TEST_F(UpdateTest, DownloadedProgramsNeedAValidSignature) {
    TempDir d;
    WriteFile(d / "tool.sh", "#!/bin/sh\nexit 0\n");
    EXPECT_FALSE(VerifySignedProgram(d / "tool.sh"));  // no key set
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    std::string program = ReadFile(d / "tool.sh");
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(program.data()), program.size(), sk);
    char hex[2 * sizeof pk + 1];
    sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
    GlobalUpdateSettings().SignatureKey = hex;
    WriteFile(d / "tool.sh.sig", std::string(reinterpret_cast<char*>(sig), sizeof sig));
    EXPECT_TRUE(VerifySignedProgram(d / "tool.sh"));
    WriteFile(d / "tool.sh", "#!/bin/sh\nrm -rf /\n");
    EXPECT_FALSE(VerifySignedProgram(d / "tool.sh"));
}

TEST(ArchiveRepack, MergePckArchiveKeepsEveryEntry) {
    TempDir d;
    WriteArchive(d / "x.pak", {{"a\\b.txt", "ab"}, {"c.bin", std::string(10000, 'c')}});
    ASSERT_TRUE(MergePckArchive(d / "x.pak"));
    auto merged = PatchArchive::Open(d / "x.pak", false);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->IsOwnVariant());
    merged.reset();
    EXPECT_EQ(Entry(d / "x.pak", "a\\b.txt"), "ab");
    EXPECT_EQ(Entry(d / "x.pak", "c.bin"), std::string(10000, 'c'));
    EXPECT_FALSE(fs::exists(d / "x.pak.pck"));
    WriteFile(d / "bad.pak", "PK not really");
    std::string before = ReadFile(d / "bad.pak");
    EXPECT_FALSE(MergePckArchive(d / "bad.pak"));
    EXPECT_EQ(ReadFile(d / "bad.pak"), before);
}

TEST_F(UpdateTest, HeadlessStartProgramUpdatesAndExitsWithStatus) {
    std::string start = std::string(VEYRUN_BINARY_DIR) + "/start";
    if (!fs::exists(start)) GTEST_SKIP() << "start not built";
    AddStep(trees.v1, trees.v2, "1.0.0.2", false);
    StartServer();
    WriteProfileValue("PatchHost", "127.0.0.1");
    WriteProfileValue("UpdatePort", std::to_string(server->port()));
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);  // the launcher lock of this test alone
    std::string out;
    EXPECT_EQ(testing_support::RunTool({start, "--update"}, &out), 0) << out;
    EXPECT_NE(ReadFile(game + "/reg.ini").find("Version = 1.0.0.2\r\n"), std::string::npos);
    EXPECT_EQ(Entry(game + "/data1.pak", "new.txt"), "new");
    server->SetFault("version.ini", ServeFault::NotFound);
    EXPECT_EQ(testing_support::RunTool({start, "--update"}, &out), 20) << out;
}

namespace {
// Signs a file with a fresh key pair; returns the public key as hex.
std::string SignFile(const std::string& path) {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], sig[crypto_sign_BYTES];
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    std::string bytes = ReadFile(path);
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sk);
    WriteFile(path + ".sig", std::string(reinterpret_cast<char*>(sig), sizeof sig));
    char hex[2 * sizeof pk + 1];
    sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
    return hex;
}
}  // namespace

TEST_F(UpdateTest, SignedLauncherUpdateRunsTheNewLauncherAndMakesNoStep) {
    AddStep(trees.v1, trees.v2, "1.0.0.2", false);
    std::string list = ReadFile(server_root + "/version.ini");
    WriteFile(server_root + "/version.ini", "[INFO]\nLoaderVer = 2\nLoaderURL = newstart.sh\n" + list.substr(7));
    WriteFile(server_root + "/newstart.sh", "#!/bin/sh\necho new > launcher_ran.txt\n");
    std::string key = SignFile(server_root + "/newstart.sh");
    StartServer();
    auto written = RunUpdate();
    EXPECT_EQ(update->StatusCode, 29);  // no key set: refused
    EXPECT_TRUE(update->Failed);
    GlobalUpdateSettings().SignatureKey = key;
    written = RunUpdate();
    EXPECT_TRUE(update->Finished);
    EXPECT_FALSE(update->Failed);
    EXPECT_TRUE(written.empty());
    // The new launcher runs on its own: its file can exist before the shell has written it.
    EXPECT_EQ(testing_support::WaitForFileContent(game + "/launcher_ran.txt", "new\n"), "new\n");
    EXPECT_EQ(Entry(game + "/data1.pak", "new.txt"), "<missing>");
}

TEST_F(UpdateTest, StepProgramRunsOnlyWhenSigned) {
    WriteFile(trees.v2 + "/post.sh", "#!/bin/sh\necho ran >> post_ran.txt\n");
    std::string key = SignFile(trees.v2 + "/post.sh");
    PatchStepOptions o;
    o.OldDir = trees.v1;
    o.NewDir = trees.v2;
    o.ServerRoot = server_root;
    o.Version = "1.0.0.2";
    o.Execute = "post.sh";
    std::string error;
    ASSERT_TRUE(BuildPatchStep(o, error)) << error;
    StartServer();
    Snapshot before = TakeSnapshot(game);
    RunUpdate();
    EXPECT_EQ(update->StatusCode, 10);  // refused without a key
    GlobalUpdateSettings().SignatureKey = key;
    auto written = RunUpdate();
    EXPECT_FALSE(update->Failed) << update->StatusCode;
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(ReadFile(game + "/post_ran.txt"), "ran\n");
    EXPECT_FALSE(fs::exists(game + "/update/post.sh"));
}

namespace {
std::string SwapCase(std::string text, bool slashes) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        else if (slashes && c == '\\') c = '/';
    }
    return text;
}

// Every file of a game folder as the game sees it: an archive as its entries (upper-case names),
// a plain file as its bytes; keyed by the names on disk.
Snapshot GameView(const std::string& folder) {
    Snapshot s;
    for (auto& e : fs::recursive_directory_iterator(folder)) {
        std::string rel = fs::relative(e.path(), folder).generic_string();
        if (!e.is_regular_file() || rel.rfind("update/", 0) == 0 || rel == "patch.log" || rel == "reg.ini" ||
            rel == "version.ini")
            continue;
        std::string lower = rel;
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".pak") == 0) {
            auto a = PatchArchive::Open(e.path().string(), false);
            std::string text = a ? "archive:" : "<not an archive>";
            std::vector<std::string> names = a ? a->EntryNames() : std::vector<std::string>();
            for (std::string& n : names) n = SwapCase(SwapCase(n, true), true);  // separators alike
            std::sort(names.begin(), names.end());
            for (const std::string& n : names) {
                std::string bytes;
                std::string upper = n;
                for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
                text += " " + upper + "=" + (a->ReadEntry(n, bytes) ? bytes : "<unreadable>");
            }
            s[rel] = text;
        } else {
            s[rel] = ReadFile(e.path().string());
        }
    }
    return s;
}
}  // namespace

// Descriptions name files in any letter case with either separator; the installed game has one
// file per name whatever the spelling: plain files, archive entries, new archives and new folders,
// and a step that fails after it wrote into an archive leaves exactly the old game.
TEST_F(UpdateTest, DescriptionsInOtherCasesUpdateTheInstalledFiles) {
    struct Case {
        const char* label;
        bool compress;
        bool damageData2;
    } cases[] = {{"plain files", false, false}, {"compressed files", true, false}, {"rolled back", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir root;
        std::string oldDir = root / "old", newDir = root / "new", serverRoot = root / "server",
                    gameDir = root / "game";
        for (const std::string& d : {oldDir + "/config", oldDir + "/docs", newDir + "/config", newDir + "/docs",
                                     newDir + "/extra"})
            fs::create_directories(d);
        WriteFile(oldDir + "/config/client.cfg", "old cfg");
        WriteFile(oldDir + "/docs/readme.txt", "readme v1");
        WriteArchive(oldDir + "/data1.pak", {{"a\\one.txt", "one v1"}, {"two.txt", "two"}});
        WriteArchive(oldDir + "/data2.pak", {{"text\\notice.txt", "notice v1"}});
        WriteFile(newDir + "/config/client.cfg", "new cfg, longer");
        WriteFile(newDir + "/docs/readme.txt", "readme v1");
        WriteFile(newDir + "/extra/added.txt", "added");
        WriteArchive(newDir + "/data1.pak", {{"a\\one.txt", "one v2"}, {"two.txt", "two"}, {"new.txt", "new"}});
        WriteArchive(newDir + "/data2.pak", {{"text\\notice.txt", "notice v2"}});
        WriteArchive(newDir + "/data3.pak", {{"x.txt", "x"}});
        fs::copy(oldDir, gameDir, fs::copy_options::recursive);
        PatchStepOptions o;
        o.OldDir = oldDir;
        o.NewDir = newDir;
        o.ServerRoot = serverRoot;
        o.Version = "1.0.0.2";
        o.Compress = c.compress;
        std::string error;
        ASSERT_TRUE(BuildPatchStep(o, error)) << error;
        // The description's names in swapped case, "\" as "/" (the server matches any case).
        {
            auto desc = PatchArchive::Open(serverRoot + "/desc_1.0.0.2.pak", true);
            ASSERT_TRUE(desc);
            std::string text, rewritten;
            ASSERT_TRUE(desc->ReadEntry("desc_1.0.0.2", text));
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("File = ", 0) == 0) {
                    // name, folder, subfolder, size: an archive entry's subfolder moves into its name.
                    std::vector<std::string> f;
                    std::istringstream fields(line.substr(7));
                    for (std::string field; std::getline(fields, field, ',');)
                        f.push_back(field.substr(std::min(field.size(), field.find_first_not_of(' '))));
                    ASSERT_EQ(f.size(), 4u) << line;
                    if (!f[1].empty() && !f[2].empty()) {
                        f[0] = f[2] + "\\" + f[0];
                        f[2].clear();
                    }
                    line = "File = " + SwapCase(f[0], true) + ", " + SwapCase(f[1], true) + ", " +
                           SwapCase(f[2], true) + ", " + f[3];
                }
                rewritten += line + "\n";
            }
            ASSERT_NE(rewritten.find("File = CLIENT.CFG, , CONFIG,"), std::string::npos) << rewritten;
            ASSERT_NE(rewritten.find("File = text/notice.txt, DATA2, ,"), std::string::npos) << rewritten;
            ASSERT_TRUE(desc->WriteEntry("desc_1.0.0.2", rewritten));
            ASSERT_TRUE(desc->Close());
        }
        if (c.damageData2) WriteFile(gameDir + "/data2.pak", "damaged archive bytes");
        Snapshot before = GameView(gameDir);
        // The expected game: the new one, with the files the step creates spelled as described.
        Snapshot expected;
        for (auto& [rel, bytes] : GameView(newDir)) {
            bool isNew = !fs::exists(oldDir + "/" + rel);
            bool archive = rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".pak") == 0;
            expected[!isNew ? rel : archive ? SwapCase(rel.substr(0, rel.size() - 4), true) + ".pak" : SwapCase(rel, true)] =
                bytes;
        }
        ASSERT_TRUE(expected.count("EXTRA/ADDED.TXT") && expected.count("DATA3.pak"));

        testing_support::ScopedChdir inGame(gameDir);
        WriteFile(gameDir + "/reg.ini", "[PROFILE]\nVersion = 1.0.0.1\nGameDir = " + gameDir + "\n");
        GameProfile p{"Corvanta Global", "update3.ini", "1.0.0.1", gameDir, "0", ""};
        server = std::make_unique<PatchServer>(serverRoot);
        UpdateSettings& s = GlobalUpdateSettings();
        s.PatchHost = "127.0.0.1";
        s.UpdatePort = server->port();
        s.StallSeconds = 10;
        view = std::make_unique<CNetView>();
        update = std::make_unique<COnlineUpdate>(p, nullptr, view.get());
        update->NoRetry = true;
        update->StartThread();
        update->Join();
        if (c.damageData2) {
            EXPECT_EQ(update->StatusCode, 9);
            EXPECT_EQ(GameView(gameDir), before);
        } else {
            EXPECT_TRUE(update->Finished);
            EXPECT_FALSE(update->Failed);
            EXPECT_EQ(GameView(gameDir), expected);
        }
        EXPECT_FALSE(fs::exists(gameDir + "/install.journal"));
        update.reset();
        view.reset();
        server.reset();
    }
}

// The window reads the described version while the update thread replaces the description.
TEST_F(UpdateTest, WindowReadsTheDescribedVersionWhileTheDescriptionIsReplaced) {
    view = std::make_unique<CNetView>();
    update = std::make_unique<COnlineUpdate>(profile, nullptr, view.get());
    std::atomic<bool> done{false};
    std::set<std::string> seen;
    std::thread window([&] {
        while (!done) seen.insert(update->GetLatestDescribedVersion());
    });
    char version[32];
    for (int i = 2; i <= 150; ++i) {
        snprintf(version, sizeof version, "1.0.0.%03d", i);
        std::string path = game + "/desc_step";
        WriteFile(path, std::string("[VERSION]\nVer = ") + version + "\nPath = p\nFile = x.txt, , , 1\n");
        ASSERT_TRUE(update->LoadDescription(path));
    }
    done = true;
    window.join();
    EXPECT_EQ(update->GetLatestDescribedVersion(), "1.0.0.150");
    for (const std::string& v : seen) EXPECT_TRUE(v == "1.0.0.1" || (v.size() == 9 && v.rfind("1.0.0.", 0) == 0)) << v;
}

// A real two-step update while the window side polls everything it shows, as its timers do.
TEST_F(UpdateTest, WindowPollsARealUpdate) {
    AddStep(trees.v1, trees.v2, "1.0.0.2", false);
    AddStep(trees.v2, trees.v3, "1.0.0.3", true);
    StartServer();
    view = std::make_unique<CNetView>();
    update = std::make_unique<COnlineUpdate>(
        profile, [](const GameProfile& p) { WriteGameProfile(p, GlobalUpdateSettings()); }, view.get());
    update->NoRetry = true;
    update->StartThread();
    std::set<int> statuses;
    std::set<std::string> versions, files;
    while (!update->Finished && !update->Failed) {
        statuses.insert(update->StatusCode);
        versions.insert(update->GetLatestDescribedVersion());
        int64_t done = 0, total = 0;
        std::string name;
        if (update->GetJobProgress(done, total, name)) {
            files.insert(name);
            EXPECT_LE(done, total > 0 ? total : done);
        }
        (void)update->GetStatusText();
        (void)update->GetDetail();
        (void)update->PlanFileCount.load();
        (void)update->FilesDone.load();
        (void)update->BytesDone.load();
        (void)update->TotalBytes.load();
        (void)view->CanRead();
        std::this_thread::yield();
    }
    update->Join();
    EXPECT_TRUE(update->Finished);
    EXPECT_FALSE(update->Failed);
    EXPECT_EQ(update->StatusCode, 6);
    EXPECT_EQ(update->GetLatestDescribedVersion(), "1.0.0.3");
    for (const std::string& v : versions) EXPECT_TRUE(v == "1.0.0.1" || v == "1.0.0.2" || v == "1.0.0.3") << v;
    EXPECT_EQ(GameView(game), GameView(trees.v3));
}
