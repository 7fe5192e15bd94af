// The town's tune reaches the audio device: veyrun in a copy of the demo game folder logs in to
// the local login server and enters the demo town under SDL's disk audio driver, which writes
// every mixed sample to a file; what it writes after the "stage music" line is not silence.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"
#include "tests/client/app/net/loginserver_tool.h"

namespace stage_music_program_test {

namespace ts = testing_support;

uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

}  // namespace stage_music_program_test

using namespace stage_music_program_test;

TEST(StageMusicProgram, TheTownsTuneIsWrittenByTheDiskAudioDriver) {
    if (!login_test::HaveLoginServerTools()) GTEST_SKIP() << "python3 with cryptography and lzo missing";
    ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
    ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
    app_test::DemoCopy game;
    ts::TempDir runtime, listDir;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    login_test::LoginServerProcess server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(app_test::PointServerListAt(game.path(), listDir.path(), server.login()));
    const std::string audio = game.path() + "/audio.raw";
    app_test::ClientProcess client = app_test::StartClientProcess(
        game.path(), runtime.path(), {"-login", "Demo", "demo1234", "0"},
        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio}, std::string(VEYRUN_BINARY_DIR) + "/veyrun", "music");
    auto err = [&] { return ts::ReadFile(client.errPath); };
    ASSERT_TRUE(ts::WaitUntil([&] { return err().find("stage music music\\02.ogg\n") != std::string::npos; },
                              std::chrono::seconds(120)))
        << err() << server.Log();
    // The 16-bit samples (at most 48 kHz stereo, a second of them) written from half a second
    // after the line, when the music stream has surely started.
    const uintmax_t mark = FileSize(audio);
    constexpr uintmax_t kSecond = 48000 * 2 * 2;
    const uintmax_t from = (mark + kSecond / 2) & ~uintmax_t{1}, to = from + kSecond;
    ASSERT_TRUE(ts::WaitUntil([&] { return FileSize(audio) >= to; }, std::chrono::seconds(60)))
        << "the disk driver wrote " << FileSize(audio) << " bytes\n" << err();
    EXPECT_EQ(app_test::StopClientProcess(client), 0) << err();
    const std::vector<uint8_t> bytes = ts::ReadBytes(audio);
    ASSERT_GE(bytes.size(), to);
    size_t samples = 0, loud = 0;
    for (size_t at = from; at + 1 < to; at += 2) {
        const int16_t v = int16_t(bytes[at] | bytes[at + 1] << 8);
        ++samples;
        if (v > 64 || v < -64) ++loud;
    }
    size_t anyLoud = 0;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) anyLoud += std::abs(int16_t(bytes[at] | bytes[at + 1] << 8)) > 64;
    EXPECT_GT(loud * 10, samples) << loud << " of " << samples << " samples above the noise floor; in the file "
                                  << anyLoud << " of " << bytes.size() / 2 << "; mark " << mark << "\n" << err();
}
