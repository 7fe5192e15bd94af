// Tick-counted timers: slot and id rules as a table of scripted cases, callbacks that change the
// table during the pass (run under ASan in the sanitizer tree), and id uniqueness over a serial
// cycle.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/timing/game_timer.h"

namespace {

// A timer owner whose callbacks are indices into a table of test functions.
class TimerOwner : public CGameTimer {
public:
    explicit TimerOwner(int capacity) : CGameTimer(capacity) {}
    std::vector<std::function<int(GameTimerValue)>> handlers = {nullptr};
    std::vector<std::string> fired;  // "callback:arg1" per call
    GameTimerValue Handler(std::function<int(GameTimerValue)> f) {
        handlers.push_back(std::move(f));
        return handlers.size() - 1;
    }

protected:
    int OnTimer(GameTimerValue callback, GameTimerValue a1, GameTimerValue, GameTimerValue, GameTimerValue) override {
        fired.push_back(std::to_string(callback) + ":" + std::to_string(a1));
        return handlers.at(callback)(a1);
    }
};

int KeepTimer(GameTimerValue) { return 1; }
int EndTimer(GameTimerValue) { return 0; }

struct GameTimerCase {
    const char* name;
    std::function<void(TimerOwner&)> run;
};

const GameTimerCase kGameTimerCases[] = {
    {"capacity two gives slots 1 and 2, then 0",
     [](TimerOwner& o) {
         const auto k = o.Handler(KeepTimer);
         const GameTimerId a = o.AddTimer(5, k), b = o.AddTimer(5, k), c = o.AddTimer(5, k);
         EXPECT_EQ(a & 0xFFFF, 1u);
         EXPECT_EQ(b & 0xFFFF, 2u);
         EXPECT_EQ(c, 0u);
         EXPECT_EQ(a >> 16, 1u);
         EXPECT_EQ(b >> 16, 2u);
         EXPECT_EQ(o.FreeCount(), 0);
     }},
    {"refusals: period 0 or less, callback 0",
     [](TimerOwner& o) {
         EXPECT_EQ(o.AddTimer(0, o.Handler(KeepTimer)), 0u);
         EXPECT_EQ(o.AddTimer(-3, 1), 0u);
         EXPECT_EQ(o.AddTimer(3, 0), 0u);
         EXPECT_EQ(o.FreeCount(), 2);
     }},
    {"a removed slot 1 of a full table is taken next",
     [](TimerOwner& o) {
         const auto k = o.Handler(KeepTimer);
         const GameTimerId a = o.AddTimer(5, k);
         o.AddTimer(5, k);
         o.RemoveTimer(a);
         const GameTimerId c = o.AddTimer(5, k);
         EXPECT_EQ(c & 0xFFFF, 1u);
         EXPECT_NE(c, a);
         EXPECT_TRUE(o.IsTimerActive(c));
     }},
    {"a stale id is neither removed nor active",
     [](TimerOwner& o) {
         const auto k = o.Handler(KeepTimer);
         const GameTimerId a = o.AddTimer(5, k);
         o.AddTimer(5, k);
         o.RemoveTimer(a);
         const GameTimerId b = o.AddTimer(5, k);
         ASSERT_EQ(a & 0xFFFF, b & 0xFFFF);
         EXPECT_FALSE(o.IsTimerActive(a));
         o.RemoveTimer(a);
         EXPECT_TRUE(o.IsTimerActive(b));
         EXPECT_FALSE(o.IsTimerActive(0));
         EXPECT_FALSE(o.IsTimerActive(b + 5));  // slot beyond the capacity
         o.RemoveTimer(b & 0xFFFF0000u);          // slot 0
         EXPECT_EQ(o.FreeCount(), 0);
     }},
    {"a callback returning 0 fires once",
     [](TimerOwner& o) {
         const GameTimerId a = o.AddTimer(2, o.Handler(EndTimer), 7);
         for (int i = 0; i < 10; ++i) o.Tick();
         EXPECT_EQ(o.fired, (std::vector<std::string>{"1:7"}));
         EXPECT_FALSE(o.IsTimerActive(a));
         EXPECT_EQ(o.FreeCount(), 2);
     }},
    {"period 1 fires on every tick, period 3 on every third",
     [](TimerOwner& o) {
         const auto k = o.Handler(KeepTimer);
         o.AddTimer(1, k, 1);
         o.AddTimer(3, k, 3);
         for (int i = 0; i < 6; ++i) o.Tick();
         EXPECT_EQ(o.fired, (std::vector<std::string>{"1:1", "1:1", "1:1", "1:3", "1:1", "1:1", "1:1", "1:3"}));
     }},
    {"a timer added to a higher slot during the pass counts down in the same pass",
     [](TimerOwner& o) {
         const auto k = o.Handler(KeepTimer);
         const auto adder = o.Handler([&o, k](GameTimerValue) {
             o.AddTimer(1, k, 99);
             return 0;
         });
         o.AddTimer(1, adder, 1);
         o.Tick();
         EXPECT_EQ(o.fired, (std::vector<std::string>{"2:1", "1:99"}));
     }},
    {"Clear empties the table and restarts at slot 1",
     [](TimerOwner& o) {
         const auto k = o.Handler(KeepTimer);
         const GameTimerId a = o.AddTimer(4, k);
         o.AddTimer(4, k);
         o.Clear();
         EXPECT_FALSE(o.IsTimerActive(a));
         EXPECT_EQ(o.FreeCount(), 2);
         EXPECT_EQ(o.AddTimer(4, k) & 0xFFFF, 1u);
     }},
};

TEST(GameTimer, EdgeCases) {
    for (const GameTimerCase& c : kGameTimerCases) {
        SCOPED_TRACE(c.name);
        TimerOwner o(2);
        c.run(o);
    }
}

// Callbacks that change the table during the pass; each runs clean under AddressSanitizer.
TEST(GameTimer, CallbacksChangingTheTableDuringThePass) {
    {
        TimerOwner o(4);
        GameTimerId self = 0;
        self = o.AddTimer(1, o.Handler([&](GameTimerValue) {
            o.RemoveTimer(self);
            return 1;  // would reset a removed timer without the re-check
        }));
        o.Tick();
        EXPECT_FALSE(o.IsTimerActive(self));
        EXPECT_EQ(o.FreeCount(), 4);
        o.Tick();
        EXPECT_EQ(o.fired.size(), 1u);
    }
    {
        TimerOwner o(4);
        GameTimerId higher = 0;
        o.AddTimer(1, o.Handler([&](GameTimerValue) {
            o.RemoveTimer(higher);
            return 1;
        }));
        higher = o.AddTimer(1, o.Handler(KeepTimer), 2);
        o.Tick();
        EXPECT_EQ(o.fired.size(), 1u);  // the removed higher timer did not fire
        EXPECT_FALSE(o.IsTimerActive(higher));
        EXPECT_EQ(o.FreeCount(), 3);
    }
    {
        TimerOwner o(4);
        const auto k = o.Handler(KeepTimer);
        GameTimerId a = o.AddTimer(1, o.Handler([&](GameTimerValue) {
            o.Clear();
            return 0;  // a clear ended this timer already: no second removal
        }));
        const GameTimerId b = o.AddTimer(1, k);
        o.Tick();
        EXPECT_EQ(o.fired.size(), 1u);
        EXPECT_FALSE(o.IsTimerActive(a));
        EXPECT_FALSE(o.IsTimerActive(b));
        EXPECT_EQ(o.FreeCount(), 4);
        // A timer that takes the cleared slot is left alone by the rest of the pass.
        a = o.AddTimer(1, o.Handler([&](GameTimerValue) {
            o.Clear();
            o.AddTimer(1, k, 5);
            return 1;
        }));
        o.fired.clear();
        o.Tick();
        EXPECT_EQ(o.fired.size(), 1u);
        EXPECT_EQ(o.FreeCount(), 3);
        o.Tick();
        EXPECT_EQ(o.fired.back(), "1:5");
    }
}

TEST(GameTimer, IdsAreUniqueOverOneSerialCycle) {
    TimerOwner o(1);
    const auto k = o.Handler(KeepTimer);
    std::set<GameTimerId> ids;
    for (int i = 0; i < 65535; ++i) {
        const GameTimerId id = o.AddTimer(1, k);
        ASSERT_NE(id, 0u);
        ids.insert(id);
        o.RemoveTimer(id);
    }
    EXPECT_EQ(ids.size(), 65535u);
    EXPECT_EQ(o.AddTimer(1, k) >> 16, 1u);  // 65535 is followed by 1
}

}  // namespace
