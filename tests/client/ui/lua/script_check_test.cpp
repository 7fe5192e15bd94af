// The script checker: one line per file, the sandbox's answers, the exit status.
#include <gtest/gtest.h>

#include "client/ui/lua/script_check.h"
#include <unistd.h>

#include "tests/support/test_support.h"

namespace {

// The reader handed to the checker. It returns false for a file that can't be read and leaves
// `bytes` alone, which the checker reports as "cannot read file".
bool ReadDisk(const std::string& path, std::string& bytes) {
    if (access(path.c_str(), R_OK) != 0) return false;
    bytes = testing_support::ReadFile(path);
    return true;
}

}  // namespace

TEST(LuaScriptCheck, AnswersAsTheClientsSandboxDoes) {
    testing_support::TempDir dir;
    struct {
        const char* name;
        const char* source;
        const char* want;  // the line after "<file>: " ("=" : as it stands, else after the folder)
    } const cases[] = {
        {"ok.lua", "local p = PDComp() p:settoken(3) assert(p:gettoken() == 3 and type(window) == 'table')", "ok"},
        {"syntax.lua", "x = = 1", "syntax.lua:1: unexpected symbol near '='"},
        {"runtime.lua", "\nerror('stop')", "runtime.lua:2: stop"},
        {"files.lua", "dofile('x.lua')", "files.lua:1: attempt to call global 'dofile' (a nil value)"},
        {"io.lua", "io.write('x')", "io.lua:1: attempt to index global 'io' (a nil value)"},
        {"dump.lua", "assert(loadstring(string.dump(function() end)))", "dump.lua:1: binary chunks are not accepted"},
    };
    std::vector<std::string> paths;
    std::string want;
    for (const auto& c : cases) {
        testing_support::WriteFile(dir / c.name, c.source);
        paths.push_back(dir / c.name);
        const std::string message = c.want;
        // Lua's messages name the script by its full path, so the folder appears twice in a
        // failing line: "<dir>/syntax.lua: <dir>/syntax.lua:1: unexpected symbol near '='".
        want += dir / c.name + ": " + (message == "ok" ? message : message[0] == '=' ? message.substr(1) : dir / message) + "\n";
    }
    std::string out;
    // One failing script is enough for status 1, yet every file still gets its line, in the order
    // of `paths`.
    EXPECT_EQ(CheckLuaScripts(paths, ReadDisk, &out), 1);
    EXPECT_EQ(out, want);
    out.clear();
    EXPECT_EQ(CheckLuaScripts({dir / "ok.lua"}, ReadDisk, &out), 0);
    EXPECT_EQ(out, dir / "ok.lua: ok\n");
    out.clear();
    EXPECT_EQ(CheckLuaScripts({dir / "missing.lua"}, ReadDisk, &out), 1);
    EXPECT_EQ(out, dir / "missing.lua: cannot read file\n");
}

TEST(LuaScriptCheck, RefusesChunksCompiledByLuac) {
    if (!testing_support::HaveTool("luac5.1")) GTEST_SKIP() << "luac5.1 missing (Debian package lua5.1)";
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "a.lua", "A = 1\n");
    // A chunk from the real compiler covers binary input that arrives as a file, where dump.lua
    // above makes its own with string.dump.
    ASSERT_EQ(testing_support::RunTool({"luac5.1", "-o", dir / "a.luac", dir / "a.lua"}), 0);
    std::string out;
    // The refused binary comes first, which shows that the source file after it is still checked.
    EXPECT_EQ(CheckLuaScripts({dir / "a.luac", dir / "a.lua"}, ReadDisk, &out), 1);
    EXPECT_EQ(out, dir / "a.luac: binary chunks are not accepted\n" + dir / "a.lua: ok\n");
}
