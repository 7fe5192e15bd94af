// The module framework: the envelope read through ModuleReader by a test module (header only
// when the size field says so, counts, absent entries, whole message or nothing, refresh after
// every accepted message), the factory's kinds, ascending-kind update and draw, the manager
// owning its modules, and the stage's module messages reaching the module of their kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/progression/modules/module_manager.h"
#include "client/progression/stage/progression_records.h"
#include "client/ui/lua/lua_obj.h"
#include "tests/client/stage/support/prefix_sweep.h"
#include "tests/client/stage/support/stage_harness.h"

namespace {

// The module envelope from its parts (little-endian).
struct Envelope {
    std::vector<uint8_t> bytes;
    Envelope(uint16_t id, uint32_t size) { U16(id).U32(size); }
    Envelope& U8(uint8_t v) { bytes.push_back(v); return *this; }
    Envelope& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Envelope& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
};

// A test module: a header of one 32-bit season, entries 1 (a 32-bit value) and 2 (a 16-bit
// value); the values land in `values` by key only when the whole message was read, then the Lua
// function ModuleTestRefresh runs.
class TestModule : public CModule {
public:
    TestModule(int kind, std::vector<std::string>* log) : CModule(kind, nullptr), log_(log) {}
    ~TestModule() override {
        if (log_) log_->push_back("deleted " + std::to_string(kind()));
    }
    void OnMessage(std::span<const uint8_t> message) override {
        ModuleReader reader(message);
        int64_t season = this->season;
        std::vector<std::pair<uint32_t, uint32_t>> changes;
        if (reader.HasHeader()) season = reader.ReadU32();
        const bool whole = ReadModuleEntries(reader, [&](uint32_t key, ModuleReader& r) {
            if (key == 1) changes.emplace_back(key, r.ReadU32());
            else if (key == 2) changes.emplace_back(key, r.ReadU16());
        });
        consumed = reader.position();
        if (!whole) return;
        this->season = season;
        for (auto [key, value] : changes) values[key] = value;
        CallModuleRefresh("ModuleTestRefresh");
    }
    void Update() override { log_->push_back("update " + std::to_string(kind())); }
    void Draw() override { log_->push_back("draw " + std::to_string(kind())); }

    int64_t season = -1;
    std::map<uint32_t, uint32_t> values;
    size_t consumed = 0;

private:
    std::vector<std::string>* log_;
};

class ModuleFrameworkTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitWindowLua(&luaWnd_));
        ASSERT_TRUE(Lua("refreshes = 0 function ModuleTestRefresh() refreshes = refreshes + 1 end"));
    }
    void TearDown() override { DestroyWindowLua(); }
    bool Lua(const std::string& code) { return GetLuaObj()->RunBuffer(code.data(), code.size(), "test"); }
    int Refreshes() { return GetLua().GetGlobalInt("refreshes"); }
    CWndManagerEx luaWnd_;
};

}  // namespace

TEST_F(ModuleFrameworkTest, EnvelopeCases) {
    struct Case {
        const char* name;
        Envelope message;
        bool applied;                                // values changed and the refresh ran
        int64_t season;                              // after the message
        std::map<uint32_t, uint32_t> values;         // after the message
        size_t consumed;                             // the reader's position after the message
    };
    const std::map<uint32_t, uint32_t> before = {{1, 11}, {2, 22}};
    const Case cases[] = {
        {"size 4: no header, the count at offset 6", Envelope(367, 4).U32(1).U32(1).U8(0).U32(7), true, 5,
         {{1, 7}, {2, 22}}, 6 + 4 + 5 + 4},
        {"size 0: no header", Envelope(367, 0).U32(0), true, 5, before, 10},
        {"size 8: header then count", Envelope(367, 8).U32(2024).U32(1).U32(2).U8(0).U16(9), true, 2024,
         {{1, 11}, {2, 9}}, 6 + 4 + 4 + 5 + 2},
        {"count 0 reads nothing", Envelope(367, 4).U32(0).U32(1).U8(0).U32(99), true, 5, before, 10},
        {"count -1 reads nothing", Envelope(367, 4).U32(0xffffffff).U32(1).U8(0).U32(99), true, 5, before, 10},
        {"an absent entry takes five bytes", Envelope(367, 4).U32(2).U32(1).U8(1).U32(2).U8(0).U16(3), true, 5,
         {{1, 11}, {2, 3}}, 6 + 4 + 5 + 5 + 2},
        {"an unknown key has no payload", Envelope(367, 4).U32(2).U32(77).U8(0).U32(1).U8(0).U32(8), true, 5,
         {{1, 8}, {2, 22}}, 6 + 4 + 5 + 5 + 4},
        {"three entries claimed, two held", Envelope(367, 4).U32(3).U32(1).U8(0).U32(7).U32(2).U8(0).U16(8), false,
         5, before, 0},
        {"payload cut short", Envelope(367, 4).U32(1).U32(1).U8(0).U16(7), false, 5, before, 0},
        {"header cut short", Envelope(367, 8).U16(1), false, 5, before, 0},
        {"no count", Envelope(367, 4), false, 5, before, 0},
        {"huge count, one entry", Envelope(367, 4).U32(0x7fffffff).U32(1).U8(1), false, 5, before, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Lua("refreshes = 0"));
        TestModule module(2, nullptr);
        module.season = 5;
        module.values = before;
        // An exact-size heap copy, so a read past the end shows under the address sanitizer.
        auto heap = std::make_unique<uint8_t[]>(c.message.bytes.size());
        std::memcpy(heap.get(), c.message.bytes.data(), c.message.bytes.size());
        module.OnMessage({heap.get(), c.message.bytes.size()});
        EXPECT_EQ(Refreshes(), c.applied ? 1 : 0);
        EXPECT_EQ(module.season, c.season);
        EXPECT_EQ(module.values, c.values);
        if (c.applied) {
            EXPECT_EQ(module.consumed, c.consumed);
        }
    }
}

TEST_F(ModuleFrameworkTest, FactoryKnowsFiveKindsAndMakesEachOnce) {
    CModuleManager manager(&luaWnd_);
    for (int kind : {2, 6, 3, 4, 5}) {
        CModule* made = manager.CreateModule(kind);
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made->kind(), kind);
        EXPECT_EQ(made->owner(), &luaWnd_);
        EXPECT_EQ(manager.CreateModule(kind), made) << "a second creation answers the first module";
    }
    for (int kind : {0, 1, 7, -2, 367}) {
        EXPECT_EQ(manager.CreateModule(kind), nullptr) << kind;
        EXPECT_EQ(manager.Find(kind), nullptr) << kind;
    }
    EXPECT_EQ(manager.Order(), (std::vector<int>{2, 6, 3, 4, 5}));
    const std::pair<uint16_t, int> routes[] = {{367, 2}, {377, 3}, {378, 4}, {383, 5}, {394, 6}, {395, 0}, {2, 0}};
    for (auto [id, kind] : routes) EXPECT_EQ(ModuleKindOfMessage(id), kind) << id;
}

TEST_F(ModuleFrameworkTest, UpdateAndDrawVisitAscendingKindsAndTheManagerDeletesEveryModule) {
    std::vector<std::string> log;
    {
        CModuleManager manager(nullptr);
        for (int kind : {2, 6, 3, 4, 5}) manager.Adopt(std::make_unique<TestModule>(kind, &log));
        manager.UpdateAll();
        manager.DrawAll();
        EXPECT_FALSE(manager.Dispatch(7, Envelope(367, 4).U32(0).bytes)) << "no module of kind 7";
        EXPECT_EQ(Refreshes(), 0);
        EXPECT_EQ(log, (std::vector<std::string>{"update 2", "update 3", "update 4", "update 5", "update 6", "draw 2",
                                                 "draw 3", "draw 4", "draw 5", "draw 6"}));
        log.clear();
    }
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"deleted 2", "deleted 3", "deleted 4", "deleted 5", "deleted 6"}));
}

// Through the stage: each module message reaches the module of its kind; the proc's frame updates
// the modules and its draw draws them.
TEST_F(ModuleFrameworkTest, StageMessagesReachTheModuleOfTheirKind) {
    RegisterProgressionStageRecords();
    {
        stage_test::StageHarness h;
        auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
        ASSERT_NE(records, nullptr);
        h.stage().Init();
        ASSERT_NE(records->modules, nullptr);
        std::vector<std::string> log;
        // The test modules stand in for the plain ones the proc made.
        auto manager = std::make_unique<CModuleManager>(nullptr);
        for (int kind : {2, 3, 4, 5}) manager->Adopt(std::make_unique<TestModule>(kind, &log));
        records->modules = std::move(manager);
        const std::pair<uint16_t, int> routes[] = {{367, 2}, {377, 3}, {378, 4}, {383, 5}};
        for (auto [id, kind] : routes) {
            h.Receive(Envelope(id, 4).U32(1).U32(1).U8(0).U32(uint32_t(id)).bytes);
            auto* module = static_cast<TestModule*>(records->modules->Find(kind));
            EXPECT_EQ(module->values[1], id) << kind;
        }
        EXPECT_EQ(Refreshes(), 4);
        h.Receive(Envelope(394, 4).U32(1).U32(1).U8(0).U32(1).bytes);
        EXPECT_EQ(Refreshes(), 4) << "kind 6 has no module here: the message is ignored";
        h.Receive(Envelope(367, 4).U32(2).U32(1).U8(0).U32(5).bytes);
        EXPECT_EQ(Refreshes(), 4) << "a short message refreshes nothing";
        EXPECT_EQ(static_cast<TestModule*>(records->modules->Find(2))->values[1], 367u);
        records->UpdateModules();
        records->DrawModules();
        EXPECT_EQ(log, (std::vector<std::string>{"update 2", "update 3", "update 4", "update 5", "draw 2", "draw 3",
                                                 "draw 4", "draw 5"}));
        records->modules.reset();
    }
    RegisterProgressionRecords(nullptr);
}

// The local server's samples of every module message through the stage into the modules the
// proc makes: every strict prefix changes nothing and calls no Lua function; each whole sample
// refreshes the module of its kind once.
TEST_F(ModuleFrameworkTest, ModuleMessagePrefixesChangeNothing) {
    const std::map<int, std::string> refreshes = {{367, "UpdateABLoginRawardData"}, {377, "UpdateEquipPetNew"},
                                                  {378, "UpdatePetSuitStyleCheckBox"}, {383, "UpdateStarCardUI"},
                                                  {394, "UpdateABOnlineRawardData"}};
    std::string script = "calls = {} ";
    for (const auto& [id, name] : refreshes)
        script += "function " + name + "() calls['" + name + "'] = (calls['" + name + "'] or 0) + 1 end ";
    ASSERT_TRUE(Lua(script));
    RegisterProgressionStageRecords();
    {
        stage_test::StageHarness h;
        auto* records = dynamic_cast<ProgressionRecords*>(&h.stage().progression());
        ASSERT_NE(records, nullptr);
        h.stage().Init();
        ASSERT_NE(records->modules, nullptr);
        const auto calls = [&](const std::string& name) {
            EXPECT_TRUE(Lua("n = calls['" + name + "'] or 0"));
            return GetLua().GetGlobalInt("n");
        };
        const auto snapshot = [&] {
            std::string text;
            for (const auto& [id, name] : refreshes) text += name + "=" + std::to_string(calls(name)) + " ";
            return text;
        };
        std::vector<int> ids;
        for (const auto& [id, name] : refreshes) ids.push_back(id);
        testing::internal::CaptureStdout();  // the star-card module's exchange trace
        stage_test::SweepMessagePrefixes(h, ids, snapshot);
        testing::internal::GetCapturedStdout();
        for (const auto& [id, name] : refreshes) {
            int samples = 0;
            for (const auto& [file, bytes] : stage_test::ServerSamples())
                samples += bytes.size() >= 2 && (bytes[0] | bytes[1] << 8) == id;
            EXPECT_GT(samples, 0) << id;
            EXPECT_EQ(calls(name), samples) << name << ": each whole sample refreshes once";
        }
    }
    RegisterProgressionRecords(nullptr);
}
