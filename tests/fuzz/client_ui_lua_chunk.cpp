// Fuzz target: random bytes run as a window script (RunBuffer) in a fresh sandboxed state, with
// an instruction budget (a count hook) and allocation caps (a counting allocator: live bytes, and
// all bytes ever allocated, since work done inside library functions such as string.rep passes no
// count hook) so that endless loops and huge strings end; both exist only here. The first byte picks whether the
// bytes run as they are or inside a loader call (load with a reader, loadstring). Afterwards the
// native side reads, writes and calls globals and registers a library and a class, as the client
// does, over whatever metatables and finalisers the script left.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/pd_comp.h"

namespace {

constexpr int64_t kAllocationCap = 16 << 20;
constexpr int64_t kAllocationTotalCap = int64_t{32} << 20;
constexpr int kHookInterval = 1000;
constexpr int kHookBudget = 300;  // about 300,000 instructions

struct Budget {
    lua_Alloc original = nullptr;
    void* originalData = nullptr;
    int64_t used = 0;
    int64_t total = 0;  // every growth, freed or not
    int hooks = 0;
};
Budget g_budget;

void* CappedAlloc(void* data, void* block, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<Budget*>(data);
    const int64_t growth = newSize > oldSize ? static_cast<int64_t>(newSize - oldSize) : 0;
    if (growth > 0 && (budget->used + growth > kAllocationCap || budget->total + growth > kAllocationTotalCap))
        return nullptr;
    void* result = budget->original(budget->originalData, block, oldSize, newSize);
    if (result || newSize == 0) {
        budget->used += static_cast<int64_t>(newSize) - static_cast<int64_t>(oldSize);
        budget->total += growth;
    }
    return result;
}

void CountHook(lua_State* L, lua_Debug*) {
    if (++g_budget.hooks < kHookBudget) return;
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);  // from now on every instruction fails
    luaL_error(L, "instruction budget spent");
}

int Quiet(lua_State*) { return 0; }
constexpr luaL_Reg kLibraryRows[] = {{"quiet", Quiet}};

// What the client does with globals around its calls into the scripts.
void TouchGlobals(CLuaObj& lua) {
    lua.SetGlobalInt("A", 1);
    lua.SetGlobalBool("B", true);
    lua.CallGlobal<int32_t>("f", 1, "x");
    lua.CallFunction("g");
    (void)lua.GetGlobalInt("A");
    (void)lua.GetGlobalBool("C");
    (void)lua.GetGlobalNumber("D");
    (void)lua.IsGlobalOfType("f", LUA_TFUNCTION);
    lua.SetGlobalNil("A");
    RegisterLuaLibrary(lua.state(), "game", kLibraryRows);
    RegisterLuaLibrary(lua.state(), "window", kLibraryRows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CLuaObj lua;
    lua_State* L = lua.state();
    if (!L) return 0;
    g_budget = Budget{};
    g_budget.original = lua_getallocf(L, &g_budget.originalData);
    lua_setallocf(L, CappedAlloc, &g_budget);
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInterval);
    lua_register(L, "print", Quiet);
    PDComp record;
    RegisterPDCompClass(L);
    PushPDComp(L, &record, false);
    lua_setglobal(L, "gPDComp");

    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    switch (data[0] % 3) {
        case 0:
            lua.RunBuffer(bytes, length, "fuzz");
            break;
        case 1: {  // the bytes as the fragments a reader delivers, split at every 0xFF
            lua_pushlstring(L, bytes, length);
            lua_setglobal(L, "INPUT");
            static const char kLoader[] =
                "local fragments, start = {}, 1\n"
                "while true do local at = string.find(INPUT, '\\255', start, true)\n"
                "  if not at then fragments[#fragments + 1] = string.sub(INPUT, start); break end\n"
                "  fragments[#fragments + 1] = string.sub(INPUT, start, at - 1); start = at + 1 end\n"
                "local i = 0\n"
                "local f = load(function() i = i + 1; return fragments[i] end, 'fuzz')\n"
                "if f then f() end";
            lua.RunBuffer(kLoader, sizeof kLoader - 1, "loader");
            break;
        }
        default: {
            lua_pushlstring(L, bytes, length);
            lua_setglobal(L, "INPUT");
            static const char kLoader[] = "local f = loadstring(INPUT) if f then f() end";
            lua.RunBuffer(kLoader, sizeof kLoader - 1, "loader");
            break;
        }
    }
    TouchGlobals(lua);
    LuaClassBinding<PDComp>::Revoke(L, &record);
    return 0;
}
