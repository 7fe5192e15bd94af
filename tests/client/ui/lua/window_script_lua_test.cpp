// Window scripts: run through the pak layer, or from the loose script folder by base name; the
// seam through which window resource files run them while the window Lua exists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/window_script_lua.h"
#include "client/ui/wnd/window_script.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/support/test_support.h"

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Checks which of two same-named scripts runs, by giving each one its own value for the Lua global
// RAN and reading it back through Ran. SetUp writes both files before it creates the Lua state,
// and each test then picks the source with or without a script folder. The folder setting and the
// list of unrun names outlive a test object, so TearDown resets them.
class WindowScriptLuaTest : public testing::Test {
protected:
    void SetUp() override {
        mkdir((dir / "ui").c_str(), 0755);
        mkdir((dir / "dev").c_str(), 0755);
        WriteFile(dir / "ui/bag.luc", "RAN = 'pak'\n");
        WriteFile(dir / "dev/bag.lua", "RAN = 'loose'\n");
        ClearUnrunWindowScripts();
        ASSERT_TRUE(InitWindowLua(&manager));
    }
    void TearDown() override {
        DestroyWindowLua();
        SetLuaScriptFolder(nullptr);
        ClearUnrunWindowScripts();
    }
    std::string Ran() {
        lua_State* L = GetLuaObj()->state();
        lua_getglobal(L, "RAN");
        // The pointer belongs to Lua and holds while the value is on the stack, so the text is
        // copied before the pop. An unset RAN is nil and reads as "".
        const char* text = lua_tostring(L, -1);
        std::string out = text ? text : "";
        lua_pop(L, 1);
        return out;
    }
    TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    ScopedChdir cd{dir.path()};
    CWndManagerEx manager;
};

}  // namespace

TEST_F(WindowScriptLuaTest, BaseNamesDropFoldersAndTheExtension) {
    // Just the last extension goes, so "c.d.lua" gives "c.d". In "\xB3\x5C" the second byte equals
    // a backslash but belongs to a double-byte character, so it must not split the name.
    const struct {
        const char* name;
        const char* base;
    } cases[] = {
        {"ui\\bag.luc", "bag"}, {"a/b\\c.d.lua", "c.d"}, {"bag", "bag"},  {"ui\\", ""},
        {".lua", ""},           {"\xB3\x5C.lua", "\xB3\x5C"},          {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowScriptBaseName(c.name), c.base) << c.name;
}

TEST_F(WindowScriptLuaTest, WithoutAFolderTheNameIsReadThroughThePakLayer) {
    EXPECT_TRUE(RunLuaWindowScript("UI\\Bag.luc"));
    EXPECT_EQ(Ran(), "pak");
    EXPECT_FALSE(RunLuaWindowScript("ui\\missing.lua"));
    EXPECT_FALSE(RunLuaWindowScript("..\\ui\\bag.luc")) << "names from data stay below the game folder";
    EXPECT_FALSE(RunLuaWindowScript(nullptr));
    WriteFile(dir / "ui/broken.lua", "RAN = = 1\n");
    EXPECT_FALSE(RunLuaWindowScript("ui\\broken.lua"));
    // The assignment runs before the error, so a false result does not mean the script left no
    // trace.
    WriteFile(dir / "ui/fails.lua", "RAN = 'partly' error('stop')\n");
    EXPECT_FALSE(RunLuaWindowScript("ui\\fails.lua"));
    EXPECT_EQ(Ran(), "partly");
    WriteFile(dir / "ui/empty.lua", "");
    EXPECT_TRUE(RunLuaWindowScript("ui\\empty.lua"));
}

TEST_F(WindowScriptLuaTest, WithAFolderTheLooseFileOfTheBaseNameRunsNeverThePakEntry) {
    SetLuaScriptFolder((dir / "dev").c_str());
    EXPECT_TRUE(RunLuaWindowScript("ui\\bag.luc"));
    EXPECT_EQ(Ran(), "loose");
    EXPECT_TRUE(RunLuaWindowScript("other/folders/BAG.txt")) << "any letter case, any folders";
    EXPECT_EQ(Ran(), "loose");
    // The entry exists under ui, yet a set folder rules out falling back to it; RAN keeps its
    // earlier value.
    WriteFile(dir / "ui/only_in_pak.lua", "RAN = 'pak only'\n");
    EXPECT_FALSE(RunLuaWindowScript("ui\\only_in_pak.lua"));
    EXPECT_EQ(Ran(), "loose");
    EXPECT_FALSE(RunLuaWindowScript("ui\\")) << "no base name";
    SetLuaScriptFolder("dev");
    EXPECT_TRUE(RunLuaWindowScript("x\\bag.luc")) << "a relative folder";
}

TEST_F(WindowScriptLuaTest, TheToolkitRunsScriptsWhileTheWindowLuaExists) {
    EXPECT_TRUE(RunWindowScript("ui\\bag.luc"));
    EXPECT_EQ(Ran(), "pak");
    EXPECT_FALSE(RunWindowScript("ui\\missing.lua"));
    // A script that was tried and failed is not put on the unrun list.
    EXPECT_TRUE(UnrunWindowScripts().empty());
    // TearDown destroys the state again, so a second call must be accepted.
    DestroyWindowLua();
    EXPECT_TRUE(RunWindowScript("ui\\bag.luc")) << "without a Lua state the name is only recorded";
    EXPECT_EQ(UnrunWindowScripts(), (std::vector<std::string>{"ui\\bag.luc"}));
}
