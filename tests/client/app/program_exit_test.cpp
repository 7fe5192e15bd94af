// The client program's end and its standard output: a run without a sound device ends with
// status 0 and no "Error:" line (the missing device said once), a failed start-up still shows
// its own error text, and the data load's Big5 texts reach stdout in the locale's character set
// (Python's XML reader gives the expected text).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/app/app_test_support.h"
#include "tests/client/app/client_process.h"

namespace {

namespace ets = testing_support;

class ProgramExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::string(VEYRUN_BINARY_DIR) + "/veyrun")) << "build veyrun";
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        std::filesystem::permissions(runtime_.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    void TearDown() override {
        if (client_.pid > 0) app_test::StopClientProcess(client_);
    }
    // Started with the debug lines on; "proc 7" (the loading screen after the logo) shows that
    // the start-up is over and the window runs.
    ::testing::AssertionResult RunUntilLoadingScreen(const std::vector<std::string>& env) {
        client_ = app_test::StartClientProcess(game_.path(), runtime_.path(), {}, env, std::string(VEYRUN_BINARY_DIR) + "/veyrun", "exit");
        if (!ets::WaitUntil([&] { return Err().find("proc 7\n") != std::string::npos; }))
            return ::testing::AssertionFailure() << "no loading screen:\n" << Err();
        return ::testing::AssertionSuccess();
    }
    int WaitForExit() {
        int status = 0;
        waitpid(client_.pid, &status, 0);
        client_.pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Err() const { return ets::ReadFile(client_.errPath); }
    std::string Out() const { return ets::ReadFile(client_.outPath); }

    ets::TempDir runtime_;
    app_test::DemoCopy game_;
    app_test::ClientProcess client_;
};

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

TEST_F(ProgramExitTest, ARunWithOrWithoutASoundDeviceEndsWithStatusZeroAndNoError) {
    const struct {
        const char* driver;
        size_t soundLines;  // the missing device, said once
    } cases[] = {{"dummy", 0}, {"nonexistent", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        ASSERT_TRUE(RunUntilLoadingScreen({std::string("SDL_AUDIODRIVER=") + c.driver}));
        EXPECT_EQ(app_test::StopClientProcess(client_), 0);
        const std::string err = Err();
        EXPECT_EQ(LinesStartingWith(err, "Error").size(), 0u) << err;
        const auto sound = LinesStartingWith(err, "sound: no sound device, the game runs without sound");
        EXPECT_EQ(sound.size(), c.soundLines) << err;
        if (!sound.empty()) {
            EXPECT_NE(sound[0].find("soundvoice.cpp"), std::string::npos) << sound[0];
        }
    }
}

TEST_F(ProgramExitTest, AFailedStartUpWithoutASoundDeviceShowsItsOwnErrorOnly) {
    const std::string paktool = std::string(VEYRUN_BINARY_DIR) + "/tools/paktool/paktool";
    ASSERT_EQ(ets::RunTool({paktool, "delete", game_ / "music.pak", "music\\39.ogg"}), 0);
    client_ = app_test::StartClientProcess(game_.path(), runtime_.path(), {}, {"SDL_AUDIODRIVER=nonexistent"},
                                           std::string(VEYRUN_BINARY_DIR) + "/veyrun", "exit");
    EXPECT_EQ(WaitForExit(), 1);
    const std::string err = Err();
    const auto errors = LinesStartingWith(err, "Error: ");
    ASSERT_FALSE(errors.empty()) << err;
    EXPECT_EQ(errors[0], "Error: lost file 39.ogg") << err;
    EXPECT_EQ(err.find("Error: Unknown error.(File=soundvoice.cpp"), std::string::npos) << err;
}

TEST_F(ProgramExitTest, TheDataLoadsBig5TextsReachStdoutInTheLocalesCharacterSet) {
    if (!ets::HaveTool("python3")) GTEST_SKIP();
    // The second fame rank's name, as the demo's source sheet holds it (UTF-8).
    std::string name;
    ASSERT_EQ(ets::RunTool({"python3", "-c",
                            "import sys, xml.etree.ElementTree as E\n"
                            "n = E.parse(sys.argv[1]).find(\".//sheetstring[@id='1240000002']\").get('text1')\n"
                            "sys.stdout.buffer.write(n.encode('utf-8'))",
                            ets::SourceDir() + "/content/demo/setting/big5/sheet.xml"},
                           &name),
              0);
    ASSERT_FALSE(name.empty());
    size_t characters = 0;
    for (unsigned char b : name) characters += (b & 0xC0) != 0x80;
    const struct {
        const char* locale;
        std::string line;
        const char* codec;  // what the whole output decodes as, strictly
    } cases[] = {{"C.UTF-8", "   " + name + "\n", "utf-8"}, {"C", "   " + std::string(characters, '?') + "\n", "ascii"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(RunUntilLoadingScreen({std::string("LC_ALL=") + c.locale}));
        EXPECT_EQ(app_test::StopClientProcess(client_), 0);
        const std::string out = Out();
        EXPECT_NE(out.find("id:2, prestige value:100"), std::string::npos) << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(ets::RunTool({"python3", "-c", "import sys; open(sys.argv[1], 'rb').read().decode(sys.argv[2])",
                                client_.outPath, c.codec}),
                  0);
    }
}

}  // namespace
