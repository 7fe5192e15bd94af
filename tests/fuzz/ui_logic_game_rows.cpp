// Fuzz target: the rows of the Lua libraries "game" and "system" called with arguments a script
// could pass. Each input decodes into a sequence of calls: a row of either table, with the stage
// proc present or absent, and up to seven arguments (numbers at their extremes, NaN and
// fractions, empty, 64 KB, invalid double-byte and zero-byte texts, booleans, nil, tables,
// functions, live and stale script references of the drag slot and the drag record, window
// handles). Each call runs protected, so only Lua errors may result. Rows that are added later
// are called by the same target. Between calls, window events (kinds 0 to 25, any control id of
// the stage's binding table, any p1 and p2) are fired at a window whose notify is the stage's
// window-event table, with the proc present or absent.
// fuzz-link: client_ui_logic
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_stage_rows.h"
#include "client/app/procs/proc_manager.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/binding/binding_table.h"
#include "client/ui_logic/lua/game_library.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "engine/core/clock.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

const char kRowsFuzzXml[] = R"(<root>
  <color id="1" normal="255,255,255,255"/>
  <window id="100" class="1" style="1" range="0,0,300,200"><child>102</child></window>
  <window id="102" class="2" style="1" range="0,0,60,16" fcolor="1" title="12 abc"/>
</root>)";

bool RowsFuzzLoader(const char* name, std::string& out) {
    if (!name || std::strcmp(name, "rows.xml") != 0) return false;
    out = kRowsFuzzXml;
    return true;
}

void DiscardRequest(const uint8_t*, size_t) {}

constexpr uint32_t kAssistListId = 12345;

// An event at the window bound through the stage's table, its control id one of the table's.
void FireBoundEvent(CWndManagerEx* wnd, WndHandle bound, FuzzBytes& in) {
    const auto rows = WindowBindingRows();
    const WindowBindingRow& row = rows[in.U8() % rows.size()];
    const int kind = in.U8() % 26;
    const uint32_t id = row.idGlobal ? kAssistListId : row.first + in.U16() % (row.last - row.first + 1);
    const uint32_t p1 = uint32_t(in.U16()) << 16 | in.U16(), p2 = uint32_t(in.U16()) << 16 | in.U16();
    // A row may have destroyed the window: its handle is resolved again.
    if (CWndBase* w = wnd->GetWnd(bound)) {
        w->definitionId = int32_t(id);
        w->FireEvent(kind, p1, p2);
    }
}

struct RowsFuzzWorld {
    std::vector<uint32_t> handles, tokens;
};

void PushArgument(lua_State* L, FuzzBytes& in, const RowsFuzzWorld& world) {
    const auto pick = [&](const std::vector<uint32_t>& from) -> double {
        return from.empty() ? 0 : from[in.U8() % from.size()];
    };
    switch (in.U8() % 13) {
        case 0: lua_pushnumber(L, pick(world.handles)); break;
        case 1:
        case 2: lua_pushnumber(L, pick(world.tokens)); break;
        case 3: {
            static const double kExtremes[] = {0,
                                               -1,
                                               2147483648.0,
                                               4294967296.0,
                                               4294967295.0,
                                               -2147483649.0,
                                               1e300,
                                               -1e300,
                                               0.5,
                                               -2.5,
                                               std::numeric_limits<double>::infinity(),
                                               -std::numeric_limits<double>::infinity(),
                                               std::numeric_limits<double>::quiet_NaN()};
            lua_pushnumber(L, kExtremes[in.U8() % (sizeof kExtremes / sizeof kExtremes[0])]);
            break;
        }
        case 4: lua_pushnumber(L, static_cast<int16_t>(in.U16())); break;
        case 5: {
            const std::string s = in.Run(40);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case 6: {
            static const char* const kTexts[] = {"", "\xA4", "\xA4\x40\xA4", "18446744073709551615", "-1", "12x",
                                                 "%s%n%d", "1234567890123456789012345678901234567890"};
            lua_pushstring(L, kTexts[in.U8() % (sizeof kTexts / sizeof kTexts[0])]);
            break;
        }
        case 7: {
            static const std::string kLong(65536, 'x');
            lua_pushlstring(L, kLong.data(), kLong.size());
            break;
        }
        case 8: lua_pushlstring(L, "a\0b\0", 4); break;
        case 9: lua_pushboolean(L, in.U8() & 1); break;
        case 10: lua_pushnil(L); break;
        case 11: lua_newtable(L); break;
        default: lua_pushcfunction(L, [](lua_State*) { return 0; }); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CWndManagerEx* wnd = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        auto* m = new CWndManagerEx;  // lives for the whole run
        m->Init();
        m->SetXmlFileLoader(RowsFuzzLoader);
        m->LoadWindowResource("rows.xml", false);
        m->SetXmlFileLoader(nullptr);
        InitWindowLua(m);
        RegisterUiLogicLinks();
        SetRequestSinkForTests(DiscardRequest);
        // Rows that wait (the relogin and subset rows sleep 2000 ms) wait on a clock that only
        // moves when told to.
        SetClockSource(new ManualClock);  // lives for the whole run
        // The first proc registers both libraries; they stay for the life of the Lua state.
        OfflineStageProc first(m);
        ApplyWindowBindings(GetStageWindowUi().wndHandler(), WindowBindingRows(),
                            [](const char*) { return uint32_t{kAssistListId}; });
        return m;
    }();
    if (size > 4096 || !GetLuaObj()) return 0;
    lua_State* L = GetLuaObj()->state();
    const auto game = GameLibraryRows();
    const auto system = SystemLibraryRows();

    FuzzBytes in{data, size};
    std::unique_ptr<OfflineStageProc> stage;
    if (in.U8() & 1) stage = std::make_unique<OfflineStageProc>(wnd);

    RowsFuzzWorld world;
    if (CWndBase* w = wnd->CreateWnd(100, 0, 0, nullptr, 0)) {
        world.handles.push_back(w->handle);
        for (WndHandle child : w->children) world.handles.push_back(child);
    }
    WndHandle bound = 0;
    if (CWndBase* w = wnd->CreateWnd(100, 0, 0, &GetStageWindowUi().wndHandler(), 0)) {
        bound = w->handle;
        world.handles.push_back(bound);
    }
    ScriptRefs& refs = GetScriptRefs();
    StageWindowUi& side = GetStageWindowUi();
    const uint32_t stale = refs.Issue(&wnd->drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
    EndScriptTick();
    world.tokens = {refs.Issue(&wnd->drag, ScriptRefKind::DragState, ScriptRefLife::Transient),
                    refs.Issue(&side.dragRecord, ScriptRefKind::DragRecord, ScriptRefLife::Transient),
                    stale, 0, 1, 0x7FFFFFFF};

    for (int step = 0; step < 48 && in.n > 0; ++step) {
        const uint8_t choice = in.U8();
        if (choice == 0xFF) {  // the proc comes or goes between calls
            if (stage) stage.reset();
            else stage = std::make_unique<OfflineStageProc>(wnd);
            continue;
        }
        if (choice == 0xFE) {
            FireBoundEvent(wnd, bound, in);
            continue;
        }
        const luaL_Reg& row = (choice & 0x80) && !system.empty() ? system[in.U8() % system.size()]
                                                                 : game[in.U16() % game.size()];
        lua_pushcfunction(L, row.func);
        const int count = in.U8() % 8;
        for (int i = 0; i < count; ++i) PushArgument(L, in, world);
        lua_pcall(L, count, LUA_MULTRET, 0);
        lua_settop(L, 0);
    }
    stage.reset();
    wnd->drag.data = nullptr;
    wnd->DestroyAllWindows();
    EndScriptTick();
    refs.Clear();
    return 0;
}
