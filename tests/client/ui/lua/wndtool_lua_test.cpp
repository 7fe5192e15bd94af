// "wndtool lua": window scripts checked in the client's sandbox, given by name or taken from the
// "script" nodes of the define file's window resource files, read through the pak layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/client/ui/lua/hostile_scripts.h"
#include "tests/client/ui/lua/lua_class_script.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunTool;
using testing_support::TempDir;
using testing_support::WriteFile;

// Feeds scripts to the built tool and compares its report, one line per script, and its exit
// status: 0 when all pass, 1 when a script fails, 2 when a resource file cannot be parsed. File
// writes a script, resource or define file into the temporary folder and returns its path, which
// goes both into the arguments and into the expected text. Unlike a layout run, Run adds just the
// tool path, so each test passes the "lua" word itself.
class WndtoolLuaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(tool_)) << "build the wndtool target"; }
    // Returns the path with its folder because this fixture does not change the current folder.
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = dir_.path() + "/" + name;
        WriteFile(path, text);
        return path;
    }
    int Run(std::vector<std::string> args, std::string* out) {
        args.insert(args.begin(), tool_);
        return RunTool(args, out);
    }
    TempDir dir_;
    std::string tool_ = testing_support::BuiltTool("wndtool");
};

TEST_F(WndtoolLuaTest, NamedScriptsGetTheSandboxesAnswers) {
    const std::string ok = File("ok.lua", "local p = PDComp() p:settoken(3) assert(p:gettoken() == 3)\n");
    const std::string syntax = File("syntax.lua", "x = = 1\n");
    const std::string files = File("files.lua", "loadfile('x.lua')\n");
    // string.dump yields bytecode, so this tries to bring a binary chunk in from inside a running
    // text script.
    const std::string dump = File("dump.lua", "assert(loadstring(string.dump(function() end)))\n");
    std::string out;
    // One bad script sets the status to 1 but does not stop the run: the four after the first are
    // each reported, down to the file that does not exist.
    EXPECT_EQ(Run({"lua", ok, syntax, files, dump, dir_.path() + "/none.lua"}, &out), 1);
    // The chunk is named by its path, so Lua's messages start with it too.
    EXPECT_EQ(out, ok + ": ok\n" + syntax + ": " + syntax + ":1: unexpected symbol near '='\n" + files + ": " + files +
                       ":1: attempt to call global 'loadfile' (a nil value)\n" + dump + ": " + dump +
                       ":1: binary chunks are not accepted\n" + dir_.path() + "/none.lua: cannot read file\n");
    out.clear();
    EXPECT_EQ(Run({"lua", ok}, &out), 0);
    EXPECT_EQ(out, ok + ": ok\n");
}

TEST_F(WndtoolLuaTest, ScriptsUseBothClassesAsTheClientRegistersThem) {
    const std::string classes = File("classes.lua", kLuaClassScript);
    const std::string stale = File("stale.lua", "assert(gPDComp == nil)\ngPDComp:gettoken()\n");
    std::string out;
    EXPECT_EQ(Run({"lua", classes, stale}, &out), 1);
    EXPECT_EQ(out, classes + ": ok\n" + stale + ": " + stale + ":2: attempt to index global 'gPDComp' (a nil value)\n");
}

TEST_F(WndtoolLuaTest, RefusesAChunkCompiledByLuac) {
    if (!testing_support::HaveTool("luac5.1")) GTEST_SKIP() << "luac5.1 missing (Debian package lua5.1)";
    const std::string source = File("a.lua", "A = 1\n");
    const std::string compiled = dir_.path() + "/a.luac";
    ASSERT_EQ(RunTool({"luac5.1", "-o", compiled, source}), 0);
    std::string out;
    EXPECT_EQ(Run({"lua", compiled, source}, &out), 1);
    // The refusal carries no line number, unlike the one for string.dump, because the file is
    // turned down before any of its code runs. The source after it is still checked.
    EXPECT_EQ(out, compiled + ": binary chunks are not accepted\n" + source + ": ok\n");
}

// Without script names: the "script" nodes of the listed resource files in start-up order, each
// read as a data file (here from a zip archive given with --pak, made by Python's zipfile).
TEST_F(WndtoolLuaTest, ChecksTheScriptsOfTheWindowListsThroughTheArchives) {
    if (!testing_support::HavePythonModule("zipfile")) GTEST_SKIP() << "python3 missing";
    const std::string zip = dir_.path() + "/ui.zip";
    ASSERT_EQ(RunTool({"python3", "-c",
                       "import sys, zipfile\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       "    z.writestr('ui/first.lua', 'First = 1\\n')\n"
                       "    z.writestr('ui/second.lua', 'error(\"second fails\")\\n')\n",
                       zip}),
              0);
    // The name that climbs out with ".." gets no line in the report, while the one missing from
    // the archive is listed as unreadable.
    const std::string a = File("a.xml", R"(<root><window id="1" class="1"/>
      <script file="ui\first.lua"/><script file="..\outside.lua"/><script file="ui\missing.lua"/></root>)");
    // The archive entry is "ui/second.lua", so this name is found in spite of its capitals and
    // backslash.
    const std::string b = File("b.xml", R"(<root><script file="UI\Second.lua"/></root>)");
    // The load order decides the report order: the scripts of a.xml come before that of b.xml.
    const std::string define =
        File("define.xml", "<root><window><load>" + a + "</load><load>" + b + "</load></window></root>");
    std::string out;
    EXPECT_EQ(Run({"lua", "--pak", zip, "--define", define}, &out), 1);
    EXPECT_EQ(out,
              "ui\\first.lua: ok\n"
              "ui\\missing.lua: cannot read file\n"
              "UI\\Second.lua: UI\\Second.lua:1: second fails\n");
    const std::string onlyFirst = File("c.xml", R"(<root><script file="ui\first.lua"/></root>)");
    const std::string defineGood = File("define2.xml", "<root><window><load>" + onlyFirst + "</load></window></root>");
    out.clear();
    EXPECT_EQ(Run({"lua", "--pak", zip, "--define", defineGood}, &out), 0);
    EXPECT_EQ(out, "ui\\first.lua: ok\n");
    const std::string broken = File("broken.xml", "<root><window");
    const std::string defineBroken = File("define3.xml", "<root><window><load>" + broken + "</load></window></root>");
    // Status 2 sets a resource file that cannot be parsed apart from a failing script, which gives
    // 1. The output is not looked at, hence the null.
    EXPECT_EQ(Run({"lua", "--define", defineBroken}, nullptr), 2);
}

// The hostile scripts of the harness's table through the tool: each ends as the table says
// and the tool reports it and exits normally (a crash reads as -1).
class WndtoolHostileScriptTest : public WndtoolLuaTest, public testing::WithParamInterface<HostileScript> {};

// A null error in the table means the script has to end normally; otherwise the text must occur
// somewhere in the report.
TEST_P(WndtoolHostileScriptTest, ReportsTheScriptsEndAndExits) {
    const HostileScript& script = GetParam();
    const std::string path = File("hostile.lua", script.script);
    std::string out;
    const int status = Run({"lua", path}, &out);
    if (script.error) {
        EXPECT_EQ(status, 1) << out;
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test.
        EXPECT_EQ(out.rfind(path + ": ", 0), 0u) << out;
        EXPECT_NE(out.find(script.error), std::string::npos) << out;
    } else {
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, path + ": ok\n");
    }
}

// The table's names become part of the test names, so googletest needs them unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, WndtoolHostileScriptTest, testing::ValuesIn(kHostileScripts),
                         [](const testing::TestParamInfo<HostileScript>& info) { return std::string(info.param.name); });

}  // namespace
