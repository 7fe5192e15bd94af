// A headless screen for running "window" library calls from Lua: the harness with the caller's
// window definitions, the Lua event log, a layout state of its own, and readers of Lua values.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"

class WindowLibraryFixture : public testing::Test {
protected:
    // Loads the definitions and starts the event log.
    void Load(const std::string& xml) {
        ASSERT_TRUE(h.LoadXml("setting\\library.xml", xml));
        h.StartEventLog();
        ClearLayoutState();
        SetLayoutScreenSize(1280, 720);
    }
    void TearDown() override {
        ClearLayoutState();
        SetLayoutScreenSize(0, 0);
    }
    // Runs the Lua text; fails the test (with the text) when it raised.
    void Lua(const std::string& code) { ASSERT_TRUE(h.RunLua(code)) << code; }
    // The number the Lua expression gives (booleans as 1 and 0).
    double Num(const std::string& expression) {
        if (!h.RunLua("TEST_VALUE = " + expression)) return -12345;
        lua_State* L = GetLuaObj()->state();
        lua_getglobal(L, "TEST_VALUE");
        const double v = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? 1 : 0) : lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // The text the Lua expression gives ("(nil)" for nil).
    std::string Str(const std::string& expression) {
        if (!h.RunLua("TEST_VALUE = " + expression)) return "(failed)";
        lua_State* L = GetLuaObj()->state();
        lua_getglobal(L, "TEST_VALUE");
        const char* text = lua_isnil(L, -1) ? "(nil)" : lua_tostring(L, -1);
        std::string out = text ? text : "(not text)";
        lua_pop(L, 1);
        return out;
    }
    // The error message of a call that raises.
    std::string ErrorOf(const std::string& call) { return Str("select(2, pcall(function() " + call + " end))"); }
    // The window a Lua global names.
    CWndBase* WndOf(const std::string& global) { return h.Wnd().GetWnd(static_cast<WndHandle>(Num(global))); }

    testing_support::TempDir dir;
    testing_support::ScopedChdir cd{dir.path()};
    ui_harness::UiHarness h{640, 480};
};
