// The world services the shell starts: route-cache folders, the character definition file,
// path buffers, the sprite count and the define file's scripts with the
// native that requests a proc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "client/world/chardef/char_def.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/path_buffers.h"
#include "client/world/route/route_cache.h"
#include "client/world/script/world_scripts.h"
#include "engine/core/file_api.h"
#include "engine/script/script.h"
#include "tests/engine/script/script_test_support.h"
#include "tests/support/test_support.h"

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Keeps each requested kind in order, so a test can see both the value and the number of requests.
struct FakeShell : ShellLink {
    std::vector<int> kinds;
    void SetPendingProcKind(int kind) override { kinds.push_back(kind); }
};

}  // namespace

TEST(WorldServices, RouteCacheMakesSaveAndMisc) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    // The folders are made relative to the working directory, which is why the test moves into a
    // temporary one first.
    EXPECT_TRUE(InitRouteCache());
    EXPECT_TRUE(IsDirectory("save"));
    EXPECT_TRUE(IsDirectory("save/misc"));
    EXPECT_TRUE(InitRouteCache()) << "existing folders are fine";
}

TEST(WorldServices, CharDefIsReadOnce) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    // The loaded flag outlives a single test, so it is cleared here and again at the end.
    ResetCharDef();
    EXPECT_FALSE(LoadCharDef());
    EXPECT_FALSE(IsCharDefLoaded()) << "a file that cannot be opened leaves the flag clear";
    mkdir("setting", 0755);
    WriteFile(dir / "setting/chardef.xml", "<?xml version=\"1.0\"?>\n<root><char id=\"1\"/></root>\n");
    EXPECT_TRUE(LoadCharDef()) << "so a later call reads it";
    EXPECT_TRUE(IsCharDefLoaded());
    // False is returned both for a failed read and for a repeated call; IsCharDefLoaded tells the
    // two apart.
    EXPECT_FALSE(LoadCharDef()) << "once read, later calls do nothing";
    ResetCharDef();
}

TEST(WorldServices, PathBuffersKeepTheirState) {
    InitPathBuffers();
    EXPECT_TRUE(ArePathBuffersReady());
    FreePathBuffers();
    EXPECT_FALSE(ArePathBuffersReady());
}

TEST(WorldServices, SpriteManagerCountsObjectsInUse) {
    CSpriteManager sprites;
    ASSERT_TRUE(sprites.Init());
    EXPECT_EQ(sprites.GetUsedCount(), 0);
    CSprite* a = sprites.CreateBareObject(0, 0, 0, 0, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(sprites.GetUsedCount(), 1);
    // Updating and drawing must cope with a bare object, created with nothing but zeros, before
    // DeleteAll brings the count back to 0.
    sprites.UpdateAll();
    sprites.DrawAll();
    sprites.DeleteAll();
    EXPECT_EQ(sprites.GetUsedCount(), 0);
}

class WorldScriptsTest : public testing::Test {
protected:
    void SetUp() override {
        ScriptInit();
        SetShellLink(&shell);
    }
    // The link is cleared first because it points at a member of this fixture, which is about to
    // be destroyed. The natives are reset last so that none registered here reaches the next test.
    void TearDown() override {
        SetShellLink(nullptr);
        ScriptShutdown();
        ScriptResetNatives();
    }
    FakeShell shell;
    TempDir dir;
    ScopedChdir cd{dir.path()};
};

TEST_F(WorldScriptsTest, LoadsTheListedScriptsAndNative15RequestsAProc) {
    mkdir("script", 0755);
    // ShowLogo passes 2 to native 15, the value that must turn up in shell.kinds.
    WriteFile(dir / "script/logo.so", script_test::Assemble("func ShowLogo 0\n PUSHI 2\n CALLN 15, 1, 0\n RET 0\n"));
    // Handles follow the position in the list: the missing file keeps place 0 and logo.so gets
    // place 1. One failed file does not make LoadScripts fail, and the backslash in the path works
    // as a folder separator.
    WriteFile(dir / "system.xml",
              "<?xml version=\"1.0\"?>\n<root><script><load>missing.so</load><load>script\\logo.so</load></script></root>\n");
    ASSERT_TRUE(LoadScripts("system.xml"));
    EXPECT_EQ(GetScriptFileHandle(0), -1) << "a file that fails keeps -1";
    EXPECT_GE(GetScriptFileHandle(1), 0);
    EXPECT_EQ(GetScriptFileHandle(2), -1);
    ASSERT_NE(ScriptStart(nullptr, "ShowLogo"), ScriptHandle{});
    ScriptTickAll();
    EXPECT_EQ(shell.kinds, std::vector<int>{2});

    // Without the shell's link the native does nothing.
    SetShellLink(nullptr);
    // Loads the files anew, so ShowLogo can be started a second time. The script runs as before,
    // but the size of kinds stays 1.
    ASSERT_TRUE(ReloadScripts("system.xml"));
    ASSERT_NE(ScriptStart(nullptr, "ShowLogo"), ScriptHandle{});
    ScriptTickAll();
    EXPECT_EQ(shell.kinds.size(), 1u);
}

TEST_F(WorldScriptsTest, MissingDefineFileFails) {
    // A missing file and a null name both end in false.
    EXPECT_FALSE(LoadScripts("nothing.xml"));
    EXPECT_FALSE(LoadScripts(nullptr));
}

TEST_F(WorldScriptsTest, EveryListedFileIsLoaded) {
    std::string list;
    for (int i = 0; i < 18; ++i) list += "<load>f" + std::to_string(i) + ".so</load>";
    // All 18 files hold the same bytes and so define the same function f; a repeated function name
    // must not keep a file from loading.
    std::string bytes = script_test::Assemble("func f 0\n RET 0\n");
    for (int i = 0; i < 18; ++i) WriteFile(dir / ("f" + std::to_string(i) + ".so"), bytes);
    WriteFile(dir / "system.xml", "<?xml version=\"1.0\"?>\n<root><script>" + list + "</script></root>\n");
    ASSERT_TRUE(LoadScripts("system.xml"));
    for (int i = 0; i < 18; ++i) EXPECT_GE(GetScriptFileHandle(i), 0) << i;
    // Places after the last listed file stay at -1, up to the table's limit.
    for (int i = 18; i < kMaxScriptFiles; ++i) EXPECT_EQ(GetScriptFileHandle(i), -1) << i;
}
