// Shared fixture of the native tests: a sprite manager with the world's natives registered,
// Kibra sources assembled with tools/kibra-asm and run through the VM, and a reporting native
// (index 1000) that records the values scripts hand it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/world/objects/sprite_manager.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/script/world_scripts.h"
#include "engine/script/script.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/engine/script/script_test_support.h"

namespace native_test {

constexpr int kReportNative = 1000;

struct Reported {
    int32_t word = 0;
    std::string text;
    bool isText = false;
    float AsFloat() const {
        float f;
        std::memcpy(&f, &word, 4);
        return f;
    }
};

// The stage link the natives use, recording what they ask of it.
class NativeStage : public world_test::RecordingStage {
public:
    void SendChat(const char* text) override { chats.push_back(text); }
    void SetScreenShake(int x, int y) override { shake = {x, y}; }
    uint32_t CloneCharacter(uint32_t handle) override { return handle ? cloneHandle : 0; }
    bool HasQueuedItemUse() override { return queued; }
    void UseQueuedItem() override { ++itemUses; }
    void ClearItemUseFlag() override { ++flagClears; }
    bool WalkToTarget(int stageId) override { return stageId == routeStage; }
    int AutoWalkStep(int x, int y, int stop) override { return x * 100 + y * 10 + stop; }
    bool RoutePoint(int* x, int* y) override {
        *x = 12, *y = 34;
        return true;
    }
    uint32_t WatchedServerId() override { return watched; }
    int CollectMagicTargets(uint32_t, int magicId, int, int, std::span<uint32_t> out) override {
        for (size_t i = 0; i < out.size() && i < targets.size(); ++i) out[i] = targets[i];
        return magicId == 0 ? 1000 : static_cast<int>(targets.size());
    }
    std::vector<uint32_t> targets;
    std::vector<std::string> chats;
    std::vector<std::pair<std::string, int>> systemMessages;
    std::pair<int, int> shake{-1, -1};
    uint32_t cloneHandle = 0;
    bool queued = false;
    int itemUses = 0, flagClears = 0, routeStage = 7;
    uint32_t watched = 0;
    // The window logic's services the natives use, registered with the stage link.
    struct WindowLogic : UiWindowLogicServices {
        explicit WindowLogic(NativeStage& s) : stage(s) { SetUiWindowLogic(this); }
        ~WindowLogic() override { SetUiWindowLogic(nullptr); }
        void AddSystemMessage(const char* text, int kind, int, void*) override {
            stage.systemMessages.push_back({text, kind});
        }
        bool DestroyWndByName(const char* global) override {
            stage.destroyed.push_back(global);
            return true;
        }
        NativeStage& stage;
    };
    std::vector<std::string> destroyed;
    WindowLogic windowLogic{*this};
};

class NativeTest : public ::testing::Test {
public:
    static inline std::vector<Reported> reported;
    static void Report(ScriptNativeCall& c) {
        reported.push_back({c.Int(0), c.Text(0), c.IsText(0)});
    }

protected:
    void SetUp() override {
        reported.clear();
        ScriptInit();
        ScriptResetNatives();
        ASSERT_TRUE(sprites.Init());
        RegisterWorldNatives(&sprites);
        ScriptRegisterNative(kReportNative, Report);
    }
    void TearDown() override {
        CloseNativeFiles();
        ScriptShutdown();
        ScriptResetNatives();
        RegisterWorldNatives(nullptr);
        ScriptResetNatives();
        sprites.DeleteAll();
    }

    // Runs `body` as the function "T" of a file in slot 0 until it returns (one tick).
    std::vector<Reported> Run(const std::string& body, const std::string& extra = "") {
        reported.clear();
        ScriptUnloadFile(0);
        const std::string bytes = script_test::Assemble("func T 0\n" + body + " RET 0\n" + extra);
        EXPECT_EQ(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "t.so", 0), 0);
        EXPECT_NE(ScriptStart(nullptr, "T"), ScriptHandle{});
        ScriptTickAll();
        return reported;
    }

    CSpriteManager sprites;
    NativeStage stage;
    world_test::RecordingShell shell;
};

// Pushes of script values.
inline std::string I(int64_t v) { return " PUSHI " + std::to_string(v) + "\n"; }
inline std::string F(const char* v) { return std::string(" PUSHF ") + v + "\n"; }
inline std::string S(const std::string& v) { return " PUSHS \"" + v + "\"\n"; }
// A native call of the pushed arguments with a result kind (0 none, 1 int, 2 float, 3 text);
// results are handed to the reporting native.
inline std::string Call(int index, std::initializer_list<std::string> args, int kind) {
    std::string s;
    for (const auto& a : args) s += a;
    s += " CALLN " + std::to_string(index) + ", " + std::to_string(args.size()) + ", " + std::to_string(kind) + "\n";
    if (kind) s += " CALLN 1000, 1, 0\n";
    return s;
}

}  // namespace native_test
