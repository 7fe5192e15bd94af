// Window scripts that try to bring the client down through its Lua sandbox: huge unpack ranges,
// patterns deep enough to run the matcher out of stack, globals with the libraries' names,
// metatables on the globals table whose metamethods raise, yield, destroy windows or are of odd
// types, finalisers that raise. Run by the UI harness
// (tests/client/ui/lua/hostile_scripts_test.cpp) and by "wndtool lua" (wndtool_lua_test.cpp).
#pragma once
#include <ostream>
#include <string>

struct HostileScript {
    const char* name;
    // Runs as one window script. TEST_WND names a live window in the harness (nil elsewhere).
    const char* script;
    // A text the script's Lua error holds, or null when the script runs to its end.
    const char* error;
    // Run in the harness after the native side has read, written and called globals and
    // registered libraries; must succeed. It reads globals raw, so no metamethod runs.
    const char* after = "";
};

inline std::ostream& operator<<(std::ostream& out, const HostileScript& s) { return out << s.name; }

// Records in HITS (a raw global) every name a metamethod of the globals table was run for.
#define HOSTILE_COUNT_HITS "HITS = {} local function hit(k) HITS[#HITS + 1] = tostring(k) end\n"

inline const HostileScript kHostileScripts[] = {
    {"UnpackWholeIntRange", "unpack({}, -2^31, 2^31 - 1)", "too many results to unpack"},
    {"UnpackZeroToMax", "unpack({}, 0, 2^31 - 1)", "too many results to unpack"},
    {"UnpackMinToZero", "unpack({}, -2^31, 0)", "too many results to unpack"},
    {"UnpackMinToMinusOne", "unpack({1, 2}, -2^31, -1)", "too many results to unpack"},
    {"UnpackPastTheStack", "unpack({}, 1, 8000)", "too many results to unpack"},
    {"UnpackPastTheStackInPcall", "local ok, e = pcall(unpack, {}, -2^31, 2^31 - 1) assert(not ok) error(e)",
     "too many results to unpack"},
    {"UnpackValidRanges",
     "assert(select('#', unpack({}, 1, 0)) == 0)\n"
     "assert(select('#', unpack({}, 2^31 - 1, 2^31 - 1)) == 1)\n"
     "assert(select('#', unpack({}, -2^31, -2^31 + 2)) == 3)\n"
     "assert(select('#', unpack({}, 1, 7000)) == 7000)\n"
     "local a, b, c = unpack({1, 2, 3}) assert(a == 1 and b == 2 and c == 3)\n"
     "local x, y, z = unpack({[-1] = 'm', [0] = 'z', 'a'}, -1, 1) assert(x == 'm' and y == 'z' and z == 'a')\n"
     "assert(select('#', unpack({}, 5, -2^31)) == 0)\n",
     nullptr},
    {"DeepPatternRecursion", "local s = string.rep('a', 200000) s:find(string.rep('a?', 200000))", "pattern too complex"},
    {"PatternsWithinTheLimit",
     "assert(select(2, string.find(string.rep('a', 1000), string.rep('a?', 500))) == 500)\n"
     "assert(string.find(string.rep('-', 3000), string.rep('-', 3000), 1, true) == 1)\n"
     "local k, v = ('x=12'):match('(%w+)=(%d+)') assert(k == 'x' and v == '12')\n"
     "assert(select(2, string.gsub('a-b-c', '%-', '+')) == 2)\n"
     "local n = 0 for w in string.gmatch('one two three', '%a+') do n = n + 1 end assert(n == 3)",
     nullptr},
    {"LibraryNamesTakenByNumbers", "game = 5 system = 6 window = 7", nullptr,
     "assert(type(rawget(_G, 'game').ping) == 'function') assert(type(rawget(_G, 'system').ping) == 'function')\n"
     "assert(type(rawget(_G, 'window').destroy) == 'function')"},
    {"LibraryNamesTakenByTables", "system = {mine = 1} game = setmetatable({}, {__newindex = function() error('no') end})",
     nullptr,
     "assert(rawget(_G, 'system').mine == 1 and type(rawget(_G, 'system').ping) == 'function')\n"
     "assert(type(rawget(rawget(_G, 'game'), 'ping')) == 'function')"},
    {"LibraryNamesCleared", "window = nil game = nil", nullptr,
     "assert(type(rawget(_G, 'window').create) == 'function') assert(type(rawget(_G, 'game').ping) == 'function')"},
    {"RaisingMetamethods",
     HOSTILE_COUNT_HITS
     "setmetatable(_G, {__index = function(t, k) hit(k) error('index ' .. k) end,\n"
     "                  __newindex = function(t, k) hit(k) error('newindex ' .. k) end})\n"
     "local x = undefined_global",
     "index undefined_global", "assert(#rawget(_G, 'HITS') == 1)"},
    {"RaisingNewindex",
     HOSTILE_COUNT_HITS
     "setmetatable(_G, {__newindex = function(t, k) hit(k) error('newindex ' .. k) end})\n"
     "new_global = 1",
     "newindex new_global", "assert(#rawget(_G, 'HITS') == 1)"},
    {"YieldingMetamethods",
     HOSTILE_COUNT_HITS
     "setmetatable(_G, {__index = function(t, k) hit(k) coroutine.yield(k) end,\n"
     "                  __newindex = function(t, k) hit(k) coroutine.yield(k) end})\n"
     "coroutine.wrap(function() return undefined_global end)()",
     "attempt to yield across metamethod/C-call boundary", "assert(#rawget(_G, 'HITS') == 1)"},
    {"WindowDestroyingMetamethods",
     HOSTILE_COUNT_HITS
     "setmetatable(_G, {__index = function(t, k) hit(k) window.destroy(rawget(_G, 'TEST_WND') or 0) end,\n"
     "                  __newindex = function(t, k) hit(k) window.destroy(rawget(_G, 'TEST_WND') or 0) end})\n"
     "local x = undefined_global error('window gone')",
     "window gone", "assert(#rawget(_G, 'HITS') == 1)"},
    {"OddTypedMetamethods", "setmetatable(_G, {__index = 5, __newindex = 'x'}) local x = undefined_global",
     "attempt to index"},
    {"MetamethodsReturningOddTypes",
     HOSTILE_COUNT_HITS
     "setmetatable(_G, {__index = function(t, k) hit(k) return newproxy(true) end,\n"
     "                  __newindex = function(t, k) hit(k) return coroutine.create(print) end})\n"
     "local x = undefined_global + 1",
     "arithmetic", "assert(#rawget(_G, 'HITS') == 1)"},
    {"ChainedIndexTables",
     "setmetatable(_G, {__index = setmetatable({}, {__index = function() error('chained index') end})})\n"
     "local x = undefined_global",
     "chained index"},
    {"RaisingFinalisers",
     "for i = 1, 300 do local p = newproxy(true)\n"
     "  getmetatable(p).__gc = function() rawset(_G, 'GC_RUNS', (rawget(_G, 'GC_RUNS') or 0) + 1) error('gc ' .. i) end\n"
     "end\n"
     "collectgarbage()",
     "gc "},
};

#undef HOSTILE_COUNT_HITS
