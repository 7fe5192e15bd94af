// The prefix sweep over the local server's samples, with a Lua call hook as the witness that a
// cut message reached no script.
#include "tests/client/stage/support/prefix_sweep.h"

#include <string_view>
#include <gtest/gtest.h>

#include "client/ui/lua/lua_obj.h"

extern "C" {
#include <lua.h>
}

namespace stage_test {

namespace {

// Calls of functions written in Lua (the client's own protected calls of C functions aside).
int g_luaCalls = 0;
void CountCall(lua_State* L, lua_Debug* ar) {
    if (lua_getinfo(L, "S", ar) && ar->what && std::string_view(ar->what) != "C") ++g_luaCalls;
}

int IdOf(const std::vector<uint8_t>& sample) { return sample.size() >= 2 ? sample[0] | sample[1] << 8 : -1; }

}  // namespace

void SweepMessagePrefixes(StageHarness& harness, std::span<const int> ids, const std::function<std::string()>& snapshot) {
    lua_State* L = GetLuaObj() ? GetLuaObj()->state() : nullptr;
    if (L) lua_sethook(L, CountCall, LUA_MASKCALL, 0);
    for (int id : ids) {
        bool found = false;
        for (const auto& [name, sample] : ServerSamples()) {
            if (IdOf(sample) != id) continue;
            found = true;
            for (size_t length = 0; length < sample.size(); ++length) {
                const std::string before = snapshot();
                g_luaCalls = 0;
                harness.Receive(std::vector<uint8_t>(sample.begin(), sample.begin() + long(length)));
                const int calls = g_luaCalls;
                EXPECT_EQ(snapshot(), before) << name << " cut to " << length << " bytes changed the state";
                EXPECT_EQ(calls, 0) << name << " cut to " << length << " bytes called Lua";
            }
            harness.Receive(sample);
        }
        EXPECT_TRUE(found) << "message " << id << " has no sample from the local server";
    }
    if (L) lua_sethook(L, nullptr, 0, 0);
}

}  // namespace stage_test
