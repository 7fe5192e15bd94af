// The offline stage proc of the shop and making tests: the test's string table and window
// definitions, the own character, the recording window side (seam calls and the Lua functions
// that append to CALLS) and the capture of the requests sent.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "client/data/strings/string_tables.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace shop_test {

class ShopStageWorld {
public:
    static constexpr uint32_t kOwnId = 20001;

    // `texts`: a string file; `windows`: the window definitions; `lua`: script run at the start.
    ShopStageWorld(const char* texts, const char* windows, const char* lua = "") {
        windows_ = windows;
        testing_support::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        testing_support::WriteFile(dir_ / "msg.xml", texts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = windows_;
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\shop.xml", false));
        EXPECT_EQ(luaL_dostring(GetLua().state(), lua), 0);
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites.mainPlayer = own->handle;
        Clear();
    }
    ~ShopStageWorld() {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
    }
    ShopStageWorld(const ShopStageWorld&) = delete;
    ShopStageWorld& operator=(const ShopStageWorld&) = delete;

    void Clear() {
        stage_test::SeamCalls().clear();
        capture.clear();
        luaL_dostring(GetLua().state(), "CALLS = ''");
    }
    // The recorded Lua calls, then " | " and the seam calls (each part only when not empty).
    std::string Calls() {
        const std::string lua = stage_test::RecordedLuaCalls(), seams = stage_test::SeamCallsText();
        return lua + (lua.empty() || seams.empty() ? "" : " | ") + seams;
    }
    void Send(int id, const std::string& values = "{}") { h.Receive(stage_test::EncodeServerMessage(id, values)); }
    // A window of a definition whose handle the Lua global holds.
    CWndBase* Open(int defId, const char* global) {
        CWndBase* w = h.wnd.CreateWnd(defId, 0, 0, nullptr);
        if (w) GetLua().SetGlobalInt(global, int(w->handle));
        return w;
    }
    CWndBase* Child(CWndBase* w, int defId) { return w ? h.wnd.FindChild(w->handle, defId) : nullptr; }
    bool Alive(CWndBase* w, uint32_t handle) { return w && h.wnd.GetWnd(handle) == w; }
    ShopArea& shop() { return h.stage().ShopMake(); }

    testing_support::TempDir dir_;
    ItemTableFixture items;
    stage_test::RecordingSeams seams;
    stage_test::RequestCapture capture;
    CSpriteManager sprites;
    stage_test::StageHarness h;

private:
    // The definitions the window manager's loader (a plain function) hands out.
    static inline const char* windows_ = "";
};

}  // namespace shop_test
