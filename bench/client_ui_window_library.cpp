// The Lua "window" library's costs. 10^6 calls of window.width on a live window from Lua, beside
// a hand-written lua_CFunction doing the same reads and lookup (aim: within 1.2x). A script
// filling a 500-row list with window.insertitemstr, beside the same rows added
// from C++ with AddItem (aim: within 3x); both sides empty the list with Clear afterwards. Paired cases run both sides in turn and report `ratio`.
// bench-link: client_ui
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kCalls = 1000000;
constexpr int kRows = 500;

bool LibraryBenchLoader(const char*, std::string& out) {
    out = R"(<root>
  <window id="1" class="1" style="1" range="10,10,200,100"/>
  <window id="2" class="9" style="0x10001" range="10,10,200,400" cols="1" rows="20"/>
</root>)";
    return true;
}

struct LibraryScene {
    LibraryScene() {
        StartRenderer();
        SetScreenSize(1280, 720);
        m.Init();
        m.SetXmlFileLoader(LibraryBenchLoader);
        m.LoadWindowResource("bench.xml", false);
        m.SetXmlFileLoader(nullptr);
        InitWindowLua(&m);
        L = GetLuaObj()->state();
        window = m.CreateWnd(1, 0, 0, nullptr, 0)->handle;
        list = dynamic_cast<CWndList*>(m.CreateWnd(2, 0, 0, nullptr, 0));
        lua_register(L, "handwidth", HandWidth);
        for (int i = 0; i < kRows; ++i) rows.push_back("row " + std::to_string(i));
        const char* chunk =
            "function RunWidth(h, n) local s = 0 for i = 1, n do s = s + window.width(h) end return s end\n"
            "function RunHand(h, n) local s = 0 for i = 1, n do s = s + handwidth(h) end return s end\n"
            "ROWS = {} for i = 1, 500 do ROWS[i] = 'row ' .. (i - 1) end\n"
            "function FillList(h) local insert, rows = window.insertitemstr, ROWS for i = 1, 500 do insert(h, rows[i], 0) end end\n";
        luaL_loadstring(L, chunk);
        lua_pcall(L, 0, 0, 0);
    }
    // The same reads written by hand: the count check, the number reader, the lookup, the push.
    static int HandWidth(lua_State* L) {
        LuaCheckCount(L, 1);
        const uint32_t handle = LuaTruncToUnsigned(luaL_checknumber(L, 1));
        CWndBase* w = Scene().m.GetWnd(handle);
        lua_pushnumber(L, w ? w->Width() : 0);
        return 1;
    }
    static LibraryScene& Scene();
    void Run(const char* function, double n) {
        lua_getglobal(L, function);
        lua_pushnumber(L, window);
        lua_pushnumber(L, n);
        lua_pcall(L, 2, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    void FillFromLua() {
        lua_getglobal(L, "FillList");
        lua_pushnumber(L, list->handle);
        lua_pcall(L, 1, 0, 0);
        list->Clear();
    }
    void FillFromCpp() {
        for (const std::string& row : rows) list->AddItem(kListItemText, row.c_str(), 0);
        list->Clear();
    }
    CWndManagerEx m;
    lua_State* L = nullptr;
    WndHandle window = 0;
    CWndList* list = nullptr;
    std::vector<std::string> rows;
};

LibraryScene& LibraryScene::Scene() {
    static LibraryScene scene;
    return scene;
}

void BM_WidthFromLuaBesideHandWritten(benchmark::State& state) {
    LibraryScene& s = LibraryScene::Scene();
    Paired(
        state, [&] { s.Run("RunWidth", kCalls); }, [&] { s.Run("RunHand", kCalls); }, "library", "hand");
}
BENCHMARK(BM_WidthFromLuaBesideHandWritten)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FillListFromLuaBesideAddItem(benchmark::State& state) {
    LibraryScene& s = LibraryScene::Scene();
    Paired(
        state, [&] { s.FillFromLua(); }, [&] { s.FillFromCpp(); }, "lua", "cpp");
}
BENCHMARK(BM_FillListFromLuaBesideAddItem)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
