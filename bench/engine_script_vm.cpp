// Kibra interpreter speed beside Lua 5.1 (the reference) in the same process, on three scripts
// written the same way in both languages: an integer loop (10^7 additions and comparisons), a
// call-heavy recursive Fibonacci, and a string loop (building texts from numbers, joining and
// comparing them). Each case also runs both interpreters in turn within every iteration, and the
// summary prints Lua time / Kibra time of the same run with its goal (>= 2.0).
// bench-link: engine PkgConfig::LUA51
#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/gfx_blit_summary.h"
#include "engine/script/script.h"
#include "engine/script/script_opcodes.h"

namespace {

// A compiled Kibra file built in memory: code words with labels, one function table entry per
// function, string constants.
class KibraFile {
public:
    KibraFile& Func(const char* name, int32_t args) {
        functions_.push_back({name, Here(), args});
        return Label(name);
    }
    KibraFile& Label(const std::string& name) {
        labels_[name] = Here();
        return *this;
    }
    // An opcode and its operands; operands given as text are labels (code positions) or, for
    // PUSHS, string constants.
    KibraFile& Op(KibraOpcode op, std::initializer_list<int64_t> operands = {}) {
        code_.push_back(static_cast<uint32_t>(op));
        for (int64_t v : operands) code_.push_back(static_cast<uint32_t>(v));
        return *this;
    }
    KibraFile& Jump(KibraOpcode op, const std::string& label) {
        code_.push_back(static_cast<uint32_t>(op));
        fixups_.push_back({code_.size(), label});
        code_.push_back(0);
        return *this;
    }
    KibraFile& Text(const std::string& text) {
        code_.push_back(kOpPUSHS);
        code_.push_back(static_cast<uint32_t>(strings_.size()));
        strings_.push_back(text);
        return *this;
    }
    std::vector<uint8_t> Build() const {
        std::vector<uint32_t> code = code_;
        for (const auto& [at, label] : fixups_) code[at] = labels_.at(label);
        std::vector<uint8_t> out(44, 0);
        auto put = [&out](uint32_t v) {
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
        };
        auto putAt = [&out](size_t at, uint32_t v) {
            for (int b = 0; b < 4; ++b) out[at + static_cast<size_t>(b)] = static_cast<uint8_t>(v >> (8 * b));
        };
        for (uint32_t w : code) put(w);
        const uint32_t ftab = static_cast<uint32_t>(out.size());
        out.resize(out.size() + 16 * functions_.size());
        const uint32_t stab = static_cast<uint32_t>(out.size());
        out.resize(out.size() + 4 * strings_.size());
        for (size_t i = 0; i < functions_.size(); ++i) {
            const size_t at = ftab + 16 * i;
            putAt(at, functions_[i].code);
            putAt(at + 4, static_cast<uint32_t>(functions_[i].args));
            putAt(at + 8, static_cast<uint32_t>(out.size()));
            putAt(at + 12, static_cast<uint32_t>(i + 1));
            out.insert(out.end(), functions_[i].name.begin(), functions_[i].name.end());
            out.push_back(0);
        }
        for (size_t i = 0; i < strings_.size(); ++i) {
            putAt(stab + 4 * i, static_cast<uint32_t>(out.size()));
            out.insert(out.end(), strings_[i].begin(), strings_[i].end());
            out.push_back(0);
        }
        putAt(24, ftab);
        putAt(28, static_cast<uint32_t>(functions_.size()));
        putAt(32, stab);
        putAt(36, static_cast<uint32_t>(strings_.size()));
        return out;
    }

private:
    uint32_t Here() const { return 44 + 4 * static_cast<uint32_t>(code_.size()); }
    struct Function {
        std::string name;
        uint32_t code;
        int32_t args;
    };
    std::vector<uint32_t> code_;
    std::vector<Function> functions_;
    std::vector<std::string> strings_;
    std::map<std::string, uint32_t> labels_;
    std::vector<std::pair<size_t, std::string>> fixups_;
};

// CALLN 1 with one argument and no result: hands the script's result to the benchmark.
constexpr int64_t kReport = 1, kOneArgument = 1;

struct Case {
    const char* name;
    int32_t n;
    std::vector<uint8_t> (*kibra)(int32_t n);  // a file whose function "main" reports its result
    const char* lua;                            // a chunk called with n that returns its result
    int64_t expected;                           // the result both must give (Kibra wraps at 32 bits)
};

// Locals 1 = i, 2 = s.
std::vector<uint8_t> LoopFile(int32_t n) {
    KibraFile f;
    f.Func("main", 0).Op(kOpLOCALS, {2});
    f.Label("top").Op(kOpPUSHL, {1}).Op(kOpPUSHI, {n}).Op(kOpLT).Jump(kOpJZ, "done");
    f.Op(kOpPUSHL, {2}).Op(kOpPUSHL, {1}).Op(kOpADD).Op(kOpPOPL, {2});
    f.Op(kOpINCL, {1}).Jump(kOpJMP, "top");
    f.Label("done").Op(kOpPUSHL, {2}).Op(kOpCALLN, {kReport, kOneArgument}).Op(kOpRET, {0});
    return f.Build();
}

// fib(n): its one argument is local -2.
std::vector<uint8_t> FibFile(int32_t n) {
    KibraFile f;
    f.Func("fib", 1).Op(kOpPUSHL, {-2}).Op(kOpPUSHI, {2}).Op(kOpLT).Jump(kOpJZ, "recurse");
    f.Op(kOpPUSHL, {-2}).Op(kOpRETV, {1});
    f.Label("recurse").Op(kOpPUSHL, {-2}).Op(kOpPUSHI, {1}).Op(kOpSUB).Jump(kOpCALL, "fib");
    f.Op(kOpPUSHL, {-2}).Op(kOpPUSHI, {2}).Op(kOpSUB).Jump(kOpCALL, "fib");
    f.Op(kOpADD).Op(kOpRETV, {1});
    f.Func("main", 0).Op(kOpPUSHI, {n}).Jump(kOpCALL, "fib");
    f.Op(kOpCALLN, {kReport, kOneArgument}).Op(kOpRET, {0});
    return f.Build();
}

// Locals 1 = i, 2 = count, 3 = last, 4 = s.
std::vector<uint8_t> TextFile(int32_t n) {
    KibraFile f;
    f.Func("main", 0).Op(kOpLOCALS, {4}).Text("").Op(kOpPOPL, {3});
    f.Label("top").Op(kOpPUSHL, {1}).Op(kOpPUSHI, {n}).Op(kOpLT).Jump(kOpJZ, "done");
    f.Text("item").Op(kOpPUSHL, {1}).Op(kOpITOS).Op(kOpSCAT).Op(kOpPOPL, {4});  // s = "item" .. i
    f.Op(kOpPUSHL, {4}).Text("_x").Op(kOpSCAT).Op(kOpPOPL, {4});                // s = s .. "_x"
    f.Op(kOpPUSHL, {4}).Op(kOpPUSHL, {3}).Op(kOpSNE).Jump(kOpJZ, "same");       // s ~= last
    f.Op(kOpINCL, {2});
    f.Label("same").Op(kOpPUSHL, {4}).Op(kOpPUSHL, {3}).Op(kOpSLT).Jump(kOpJZ, "after");  // s < last
    f.Op(kOpINCL, {2});
    f.Label("after").Op(kOpPUSHL, {4}).Op(kOpPOPL, {3});  // last = s
    f.Op(kOpINCL, {1}).Jump(kOpJMP, "top");
    f.Label("done").Op(kOpPUSHL, {2}).Op(kOpCALLN, {kReport, kOneArgument}).Op(kOpRET, {0});
    return f.Build();
}

// Number of i in [0, n) whose text "item<i>_x" sorts before that of i - 1 (plus n for the
// inequality test that always holds).
int64_t TextExpected(int32_t n) {
    int64_t count = 0;
    std::string last;
    for (int32_t i = 0; i < n; ++i) {
        std::string s = "item" + std::to_string(i) + "_x";
        if (s != last) ++count;
        if (s < last) ++count;
        last = s;
    }
    return count;
}

int64_t Fib(int32_t n) { return n < 2 ? n : Fib(n - 1) + Fib(n - 2); }

const Case kCases[] = {
    {"Loop", 10000000, &LoopFile,
     "local n = ...\n"
     "local i, s = 0, 0\n"
     "while i < n do s = s + i; i = i + 1 end\n"
     "return s\n",
     int64_t{10000000} * (10000000 - 1) / 2},
    {"Fib", 27, &FibFile,
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "return fib(...)\n",
     Fib(27)},
    {"Text", 300000, &TextFile,
     "local n = ...\n"
     "local i, count, last = 0, 0, ''\n"
     "while i < n do\n"
     "  local s = 'item' .. i\n"
     "  s = s .. '_x'\n"
     "  if s ~= last then count = count + 1 end\n"
     "  if s < last then count = count + 1 end\n"
     "  last = s\n"
     "  i = i + 1\n"
     "end\n"
     "return count\n",
     TextExpected(300000)},
};

int32_t g_result;

bool Right(int64_t result, const Case& c) { return static_cast<uint32_t>(result) == static_cast<uint32_t>(c.expected); }

class KibraRunner {
public:
    explicit KibraRunner(const Case& c) {
        ScriptInit();
        file_ = c.kibra(c.n);
        ScriptLoadMemoryAt(file_.data(), file_.size(), "bench.so", 0);
        ScriptRegisterNative(static_cast<int>(kReport), [](ScriptNativeCall& call) { g_result = call.Int(0); });
    }
    ~KibraRunner() { ScriptShutdown(); }
    int64_t Run() {
        g_result = 0;
        ScriptStart(nullptr, "main");
        ScriptTickAll();
        return g_result;
    }

private:
    std::vector<uint8_t> file_;
};

class LuaRunner {
public:
    explicit LuaRunner(const Case& c) : n_(c.n) {
        L_ = luaL_newstate();
        luaL_openlibs(L_);
        luaL_loadstring(L_, c.lua);
        chunk_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    ~LuaRunner() { lua_close(L_); }
    int64_t Run() {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, chunk_);
        lua_pushinteger(L_, n_);
        lua_call(L_, 1, 1);
        const int64_t r = static_cast<int64_t>(lua_tonumber(L_, -1));
        lua_pop(L_, 1);
        return r;
    }

private:
    lua_State* L_;
    int chunk_;
    int32_t n_;
};

template <typename Runner>
void RunAlone(benchmark::State& state, const Case& c) {
    Runner runner(c);
    int64_t result = 0;
    for (auto _ : state) {
        result = runner.Run();
        benchmark::DoNotOptimize(result);
    }
    if (!Right(result, c)) state.SkipWithError("wrong result");
}

// Both interpreters in turn within each iteration (the order alternates), so that the load of a
// shared machine falls on both alike; reports Lua time / Kibra time.
void RunInTurn(benchmark::State& state, const Case& c) {
    KibraRunner kibra(c);
    LuaRunner lua(c);
    using Clock = std::chrono::steady_clock;
    Clock::duration kibraTime{}, luaTime{};
    bool kibraFirst = true;
    bool right = true;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            const bool runKibra = (half == 0) == kibraFirst;
            const auto start = Clock::now();
            const int64_t r = runKibra ? kibra.Run() : lua.Run();
            (runKibra ? kibraTime : luaTime) += Clock::now() - start;
            right = right && Right(r, c);
        }
        kibraFirst = !kibraFirst;
    }
    if (!right) state.SkipWithError("wrong result");
    state.counters["lua_over_kibra"] =
        kibraTime.count() > 0 ? static_cast<double>(luaTime.count()) / static_cast<double>(kibraTime.count()) : 0;
}

void PrintSummary(const summary::Results& r, FILE* out) {
    auto time = [&](const std::string& name) {
        auto it = r.find(name);
        return it == r.end() ? 0.0 : it->second.realNsPerIteration;
    };
    std::fprintf(out, "\nKibra beside Lua 5.1, ms per run and Lua time / Kibra time of this run\n");
    std::fprintf(out, "  %-6s %10s %10s %8s\n", "case", "Kibra", "Lua 5.1", "ratio");
    for (const Case& c : kCases) {
        const double k = time(std::string("BM_Kibra/") + c.name), l = time(std::string("BM_ReferenceLua51/") + c.name);
        if (k > 0 && l > 0) std::fprintf(out, "  %-6s %10.2f %10.2f %8.2f\n", c.name, k / 1e6, l / 1e6, l / k);
    }
    std::fprintf(out, "Goals\n");
    for (const Case& c : kCases) {
        const double v = summary::Counter(r, std::string("BM_InTurn/") + c.name, "lua_over_kibra");
        const std::string what = std::string(c.name) + ": Lua 5.1 time / Kibra time, timed in turn";
        if (v > 0) std::fprintf(out, "  %-48s %6.2f  (goal >= 2.0: %s)\n", what.c_str(), v, v >= 2.0 ? "met" : "not met");
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_Kibra/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { RunAlone<KibraRunner>(s, c); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_ReferenceLua51/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { RunAlone<LuaRunner>(s, c); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_InTurn/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { RunInTurn(s, c); })
            ->Unit(benchmark::kMillisecond);
    }
    return summary::Main(argc, argv, PrintSummary);
}
