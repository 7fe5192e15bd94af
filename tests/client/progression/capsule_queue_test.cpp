// The capsule queue: each serial once, first in first out, and its opening script started once
// until the script says it has ended; then capsules used by the own character and opened by an
// assembled opening script through the world's natives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/progression/trade/twist_egg_queue.h"
#include "client/world/items/items.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/world_natives.h"
#include "engine/script/script.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/engine/script/script_test_support.h"

TEST(CapsuleQueue, EachCapsuleOnceInTheOrderUsedAndTheScriptStartedOnce) {
    CTwistEggQueue queue;
    queue.Init();
    EXPECT_TRUE(queue.Enqueue(0x100000002ull));
    EXPECT_FALSE(queue.Enqueue(0x100000002ull)) << "the same capsule twice is queued once";
    EXPECT_TRUE(queue.Enqueue(7));
    EXPECT_TRUE(queue.Enqueue(5));
    EXPECT_FALSE(queue.Enqueue(0)) << "no serial";
    queue.Start(66560);
    EXPECT_TRUE(queue.IsRunning());
    queue.Start(66560);
    EXPECT_TRUE(queue.IsRunning());
    EXPECT_EQ(queue.TakeNext(), 0x100000002ull);
    EXPECT_TRUE(queue.Enqueue(0x100000002ull)) << "taken off: it may be queued again";
    EXPECT_EQ(queue.TakeNext(), 7u);
    EXPECT_EQ(queue.TakeNext(), 5u);
    EXPECT_EQ(queue.TakeNext(), 0x100000002ull);
    EXPECT_FALSE(queue.HasWaiting());
    EXPECT_EQ(queue.TakeNext(), 0u);
    queue.End();
    EXPECT_FALSE(queue.IsRunning());
}

namespace capsule_queue_test {

constexpr int kCapsule = 7111, kCapsuleType = 49;
constexpr uint32_t kUsable = 0x40000000;
constexpr uint64_t kFirst = 0x100000031, kSecond = 0x100000032, kThird = 0x100000033;

// The opening script as the game data brings it: while a capsule waits (native 520) it opens the
// next one (521) and waits a tick; then it says it has ended (522).
const char* kUseTwistEgg = R"(func UseTwistEgg 0
loop:
 CALLN 520, 0, 1
 JZ done
 CALLN 521, 0, 0
 PUSHI 1
 WAIT
 JMP loop
done:
 CALLN 522, 0, 0
 RET 0
)";

// Capsules used through the own character's item use, opened by the assembled script through
// the world's natives, each use request checked by the local server's decoder.
class CapsuleOpening : public ::testing::Test {
protected:
    void SetUp() override {
        items_.AddItem(kCapsule, kCapsuleType).flag = kUsable;
        f_.WriteFile("own.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        FreeAllThings();
        ASSERT_EQ(LoadThingsFile((f_.folder() / "own.def").c_str()), 0);
        f_.stage().spriteManager_ = &sprites_;
        CSprite* own = f_.stage().GetOrCreatePlayerObject(20001, true);
        ASSERT_NE(own, nullptr);
        ownHandle_ = own->handle;
        sprites_.mainPlayer = own->handle;
        f_.stage().ownCharacter = own;
        f_.stage().ownItems.Reset(743);
        ScriptInit();
        ScriptResetNatives();
        RegisterWorldNatives(&sprites_);
        const std::string bytes = script_test::Assemble(kUseTwistEgg);
        ASSERT_GE(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "twistegg.so", -1), 0);
        f_.ForgetRequests();
    }
    void TearDown() override {
        ScriptStopAll();
        ScriptUnloadAll();
        ScriptResetNatives();
        f_.EndProc();
        FreeAllThings();
    }
    void Put(uint64_t serial, uint16_t slot) {
        ServerRecord record;
        record.Header(serial, kCapsule, slot, 1).Put8(32, 1);
        ASSERT_TRUE(f_.stage().ownItems.SetFromRecord(record.bytes));
    }
    bool Running() { return ScriptIsFunctionRunning("UseTwistEgg", reinterpret_cast<void*>(uintptr_t(ownHandle_))); }
    // Ticks the scripts until the opening script has ended (at most 20 ticks).
    void RunToEnd() {
        for (int i = 0; i < 20 && Running(); ++i) ScriptTickAll();
        EXPECT_FALSE(Running());
    }

    ItemTableFixture items_;
    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
    uint32_t ownHandle_ = 0;
};

TEST_F(CapsuleOpening, ThreeCapsulesOpenInTheOrderUsedAndOneMovedAwayIsSkipped) {
    Put(kFirst, 20);
    Put(kSecond, 21);
    Put(kThird, 22);
    const int before = ScriptGetInstanceCount();
    f_.stage().UseCharItem(22);
    f_.stage().UseCharItem(22);  // the same capsule twice: queued once
    f_.stage().UseCharItem(20);
    f_.stage().UseCharItem(21);
    EXPECT_EQ(ScriptGetInstanceCount(), before + 1) << "the script starts once";
    EXPECT_TRUE(f_.progression().twistEggs.IsRunning());
    EXPECT_TRUE(f_.DecodedRequests().empty()) << "nothing is used before the script asks";
    f_.stage().ownItems.DeleteSlot(20);  // moved away before its turn
    RunToEnd();
    const std::vector<std::string> used = f_.DecodedRequests();
    ASSERT_EQ(used.size(), 2u);
    EXPECT_NE(used[0].find("\"serial\": " + std::to_string(kThird) + ", \"slot\": 22"), std::string::npos) << used[0];
    EXPECT_NE(used[1].find("\"serial\": " + std::to_string(kSecond) + ", \"slot\": 21"), std::string::npos) << used[1];
    for (const std::string& line : used) EXPECT_NE(line.find("\"name\": \"UseItem\""), std::string::npos) << line;
    EXPECT_FALSE(f_.progression().twistEggs.IsRunning()) << "native 522 ended the run";
    EXPECT_FALSE(f_.progression().twistEggs.HasWaiting());
    // A capsule used after the end starts the script again.
    f_.ForgetRequests();
    f_.stage().UseCharItem(22);
    EXPECT_TRUE(Running());
    RunToEnd();
    const std::vector<std::string> again = f_.DecodedRequests();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].find("\"slot\": 22"), std::string::npos) << again[0];
}

}  // namespace capsule_queue_test
