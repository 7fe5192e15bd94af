// Fuzz target: the Lua "window" library called with arguments a script could pass. The bytes
// are decoded into a sequence of calls: each names a function of the library's table and up to
// six arguments drawn from a dictionary (live and stale window handles of every base kind,
// script references of every kind, row indices around the list's rows, extreme numbers, long,
// empty and invalid texts, booleans, nil). Each call runs protected, so argument errors end only
// that call. The functions that read or write files (reload, savesetting) are left out.
// fuzz-link: client_ui
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_bytes.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/window_library.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

// One window of each base kind (a list and a tree with a scroll bar, a multi-line static with
// one, an edit and a scroll bar as partners), the message box windows and a window whose handlers
// name Lua functions that do not exist.
const char kLibraryFuzzXml[] = R"(<root>
  <color id="1" normal="255,255,255,255" focus="0,0,255,255" down="255,0,0,128"/>
  <window id="100" class="1" style="1" range="0,0,300,200" OnCommand="Missing" OnMsgBox="AlsoMissing">
    <child>102</child><child>103</child><child>106</child>
  </window>
  <window id="101" class="1" style="1" range="0,0,40,40"/>
  <window id="102" class="2" style="1" range="0,0,60,16" fcolor="1" title="12 abc"/>
  <window id="103" class="3" style="2097153" range="0,20,60,16" limit="20" appdata="106"/>
  <window id="104" class="4" style="1" range="0,40,100,40" fcolor="1" lines="2" words="8"><child>105</child></window>
  <window id="105" class="6" style="0x10001" range="90,0,10,40"/>
  <window id="106" class="6" style="0x10001" range="70,20,10,60"/>
  <window id="107" class="5" style="1" range="0,90,40,16" fcolor="1" title="OK"/>
  <window id="108" class="7" style="1" range="0,110,60,8"/>
  <window id="109" class="8" style="1" range="0,120,60,8"/>
  <window id="110" class="9" style="0x1010001" range="100,0,100,60" cols="2" rows="3" fcolor="1"><child>111</child></window>
  <window id="111" class="6" style="0x10001" range="90,0,10,60"/>
  <window id="112" class="11" style="1" range="0,130,100,40" lines="3" words="10"/>
  <window id="113" class="12" style="1" range="0,0,20,20"/>
  <window id="114" class="13" style="1" range="0,170,100,30" fcolor="1" lines="2" words="10"/>
  <window id="115" class="14" style="0x10001" range="200,0,80,60" cols="1" rows="4" fcolor="1"/>
  <window id="116" class="0xA09" style="0x1000001" range="0,0,100,60" cols="1" rows="3" fcolor="1"/>
  <window id="10004" class="1" style="0x1" range="0,0,20,20" workrange="10,10,0,0"/>
  <window id="10005" class="4" style="0x10001" range="0,0,16,16" fcolor="1" lines="8"/>
  <window id="10006" class="5" style="0x1010021" range="0,0,60,20" title="OK"/>
  <window id="10007" class="5" style="0x1010021" range="0,0,60,20" title="Cancel"/>
</root>)";

bool LibraryFuzzLoader(const char* name, std::string& out) {
    if (!name || std::strcmp(name, "library.xml") != 0) return false;
    out = kLibraryFuzzXml;
    return true;
}


// Content a custom window may show.
struct LibraryFuzzContent : IWndCustom {
    WndHandle OnMouse(WndHandle, int, int, int, uint32_t) override { return 0; }
    void Draw(int, int) override {}
};

// What the arguments are drawn from.
struct LibraryFuzzWorld {
    std::vector<uint32_t> live, stale, tokens;
    int rows = 0;
};

void PushArgument(lua_State* L, FuzzBytes& in, const LibraryFuzzWorld& world) {
    const auto pick = [&](const std::vector<uint32_t>& from) -> double {
        return from.empty() ? 0 : from[in.U8() % from.size()];
    };
    switch (in.U8() % 12) {
        case 0: lua_pushnumber(L, pick(world.live)); break;
        case 1: lua_pushnumber(L, pick(world.stale)); break;
        case 2: lua_pushnumber(L, pick(world.tokens)); break;
        case 3: lua_pushnumber(L, static_cast<int>(in.U8() % (world.rows + 5)) - 2); break;
        case 4: {
            static const double kExtremes[] = {0,
                                               -1,
                                               2147483647.0,
                                               -2147483648.0,
                                               4294967295.0,
                                               4294967296.0,
                                               1e300,
                                               -1e300,
                                               0.5,
                                               -0.5,
                                               std::numeric_limits<double>::infinity(),
                                               -std::numeric_limits<double>::infinity(),
                                               std::numeric_limits<double>::quiet_NaN()};
            lua_pushnumber(L, kExtremes[in.U8() % (sizeof kExtremes / sizeof kExtremes[0])]);
            break;
        }
        case 5: lua_pushnumber(L, static_cast<int8_t>(in.U8())); break;
        case 6: {
            const std::string s = in.Run(40);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 7: {
            static const char* const kTexts[] = {"", "%s%n%d", "\xE4\xB8", "\xA4\x40\xA4", "12", "-7", "Missing"};
            lua_pushstring(L, kTexts[in.U8() % (sizeof kTexts / sizeof kTexts[0])]);
            break;
        }
        case 8: {
            const std::string s(static_cast<size_t>(in.U8()) * 8, static_cast<char>('a' + in.U8() % 26));
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 9: lua_pushboolean(L, in.U8() & 1); break;
        case 10: lua_pushnil(L); break;
        default: lua_pushnumber(L, static_cast<double>(in.U8()) * 16777216.0 + in.U8()); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWndManagerEx* manager = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        auto* m = new CWndManagerEx;  // lives for the whole run
        m->Init();
        m->SetXmlFileLoader(LibraryFuzzLoader);
        m->LoadWindowResource("library.xml", false);
        m->SetXmlFileLoader(nullptr);
        InitWindowLua(m);
        return m;
    }();
    if (size > 4096 || !GetLuaObj()) return 0;
    lua_State* L = GetLuaObj()->state();
    const auto rows = WindowLibraryRows();
    std::vector<luaL_Reg> callable;
    for (const luaL_Reg& row : rows)
        if (std::strcmp(row.name, "reload") != 0 && std::strcmp(row.name, "savesetting") != 0) callable.push_back(row);

    LibraryFuzzWorld world;
    for (int id : {100, 101, 104, 107, 108, 109, 110, 112, 113, 114, 115, 116})
        if (CWndBase* w = manager->CreateWnd(id, 0, 0, nullptr, 0)) world.live.push_back(w->handle);
    // A mall list whose rows are mall rows (prices at their extremes).
    if (auto* mall = dynamic_cast<CWndMallList*>(manager->FindChild(0, 116)))
        for (int i = 0; i < 3 && mall->AddItem(kListItemText, "", 0); ++i)
            mall->SetItemData(i, new MallRow{i, 0, INT32_MAX, i == 1 ? INT32_MIN : 7, i == 2 ? INT32_MAX : 0, 0, 0});
    for (size_t i = 0, n = world.live.size(); i < n; ++i)
        for (WndHandle child : manager->GetWnd(world.live[i])->children) world.live.push_back(child);
    if (CWndBase* gone = manager->CreateWnd(101, 0, 0, nullptr, 0)) {
        world.stale.push_back(gone->handle);
        manager->DestroyWnd(gone->handle);
    }
    world.stale.push_back(0);
    world.stale.push_back(0x7FFFFFFF);
    DragRecord drag{world.live.empty() ? 0 : world.live[0], 1, 2, 100, 5};
    static LibraryFuzzContent content;
    static const char kText[] = "a handed-over text";
    ScriptRefs& refs = GetScriptRefs();
    world.tokens = {refs.Issue(&drag, ScriptRefKind::DragRecord, ScriptRefLife::Transient),
                    refs.Issue(kText, ScriptRefKind::Text, ScriptRefLife::Transient),
                    refs.Issue(manager->GetWnd(world.live[0]), ScriptRefKind::WindowObject, ScriptRefLife::Owned),
                    refs.Issue(static_cast<IWndCustom*>(&content), ScriptRefKind::CustomContent, ScriptRefLife::Transient),
                    12345};
    world.rows = 6;

    FuzzBytes in{data, size};
    for (int step = 0; step < 64 && in.n > 0; ++step) {
        const luaL_Reg& row = callable[in.U8() % callable.size()];
        lua_pushcfunction(L, row.func);
        const int count = in.U8() % 7;
        for (int i = 0; i < count; ++i) PushArgument(L, in, world);
        lua_pcall(L, count, LUA_MULTRET, 0);
        lua_settop(L, 0);
        if (in.U8() % 8 == 0) {
            manager->ProcessInput();
            manager->DrawAll();
            ResetDrawList();
        }
    }
    manager->DestroyAllWindows();
    EndScriptTick();
    refs.Clear();
    return 0;
}
