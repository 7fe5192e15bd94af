// The tests that play one of the demo's window files and its script in the world of the local
// game server: the window file is loaded without its script element (the test runs the script
// when it wants it), and the test speaks chat commands to the server, runs Lua and finds the
// windows by their Lua globals.
#pragma once
#include <cstring>
#include <string>

#include "client/stage/net/request_writer.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/stage/support/world_entry_fixture.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lauxlib.h>
}

namespace stage_test {

class DemoWindowWorldTest : public WorldEntryTest {
protected:
    using WorldEntryTest::WorldEntryTest;

    // The window Lua of the test's window manager with the demo's window file
    // content/demo/setting/<file> (its script element left out).
    void LoadDemoWindows(const std::string& file) {
        ASSERT_TRUE(InitWindowLua(&wnd));
        std::string xml = testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/setting/" + file);
        const size_t script = xml.find("<script ");
        if (script != std::string::npos) xml.erase(script, xml.find("/>", script) + 2 - script);
        LoadedWindows() = xml;
        wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = LoadedWindows();
            return true;
        });
        ASSERT_TRUE(wnd.LoadWindowResource(("setting\\" + file).c_str(), false));
    }
    void TearDown() override {
        WorldEntryTest::TearDown();
        DestroyWindowLua();
    }
    // The demo's script content/demo/script/<file>, run once the world is entered.
    bool RunDemoScript(const std::string& file) {
        return Run(testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/script/" + file));
    }
    // A chat line to the server (its chat commands).
    static bool Say(const char* text) {
        RequestWriter chat(1, int64_t(2 + std::strlen(text) + 1));
        chat.bytes(2, text, std::strlen(text) + 1);
        return ::SendRequest(chat);
    }
    static bool Run(const std::string& lua) {
        if (luaL_dostring(GetLua().state(), lua.c_str()) == 0) return true;
        ADD_FAILURE() << lua_tostring(GetLua().state(), -1);
        lua_pop(GetLua().state(), 1);
        return false;
    }
    // The window a Lua global names (null: none).
    CWndBase* Global(const char* name) {
        const int handle = GetLua().IsGlobalOfType(name, LUA_TNUMBER) ? int(GetLua().GetGlobalNumber(name)) : 0;
        return handle ? wnd.GetWnd(WndHandle(handle)) : nullptr;
    }
    CWndBase* ChildOf(CWndBase* parent, int defId) { return parent ? wnd.FindChild(parent->handle, defId) : nullptr; }

private:
    // The window file's text for the window manager's loader (a plain function).
    static std::string& LoadedWindows() {
        static std::string text;
        return text;
    }
};

}  // namespace stage_test
