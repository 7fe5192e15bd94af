// Recording fakes of the game services for the tests of the game controls and lists: each
// registers itself for its life and records the questions it was asked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_host.h"

namespace game_controls_test {

// A call as "Name(a,b)".
struct FakeCalls {
    // Entries stay in the order the questions were asked. The fakes never clear the list, so a
    // test that wants only later calls must clear it itself.
    std::vector<std::string> calls;
    // Add("RewardProgress", {3, 4}) records "RewardProgress(3,4)", and a call without arguments
    // keeps its brackets, as in "Weights()".
    void Add(const std::string& name, std::initializer_list<int64_t> args = {}) {
        std::string s = name + "(";
        bool first = true;
        // The comma operator clears the flag after the append, so the first number gets no comma
        // and the later ones do.
        for (int64_t a : args) s += (first ? "" : ",") + std::to_string(a), first = false;
        calls.push_back(s + ")");
    }
};

// FakeCalls is a base and the registration a member, so the call list is built before the fake is
// registered and outlives the registration.
struct FakeBagServices : UiBagServices, FakeCalls {
    UiServiceRegistration<UiBagServices> registration{this};
    int bagCount = 0;
    // The comma operator records the question first and then answers with bagCount, whatever the
    // item id.
    int CountBagItem(int itemId) override { return Add("CountBagItem", {itemId}), bagCount; }
    bool Weights(int* maximum, int* current) override {
        Add("Weights");
        *maximum = 1000, *current = 250;
        return true;
    }
};

struct FakeStageServices : UiStageServices, FakeCalls {
    UiServiceRegistration<UiStageServices> registration{this};
    bool entered = true;
    bool IsEntered() override { return Add("IsEntered"), entered; }
};

// The window logic's services, registered while it exists.
struct FakeWindowLogic : UiWindowLogicServices, FakeCalls {
    FakeWindowLogic() { SetUiWindowLogic(this); }
    // This passes nullptr, not an earlier pointer, so keep one instance alive at a time.
    ~FakeWindowLogic() override { SetUiWindowLogic(nullptr); }
    // A copy's destructor would unregister the logic while the original still lives.
    FakeWindowLogic(const FakeWindowLogic&) = delete;
    FakeWindowLogic& operator=(const FakeWindowLogic&) = delete;
    void AddSystemMessage(const char* text, int kind, int, void*) override {
        // The text becomes part of the name, giving "AddSystemMessage:Full(2)" for kind 2; the
        // last two arguments are not recorded.
        Add(std::string("AddSystemMessage:") + text, {kind});
    }
    void BindItemTooltip(int defId) override { Add("BindItemTooltip", {defId}); }
};

struct FakeProgressionServices : UiProgressionServices, FakeCalls {
    UiServiceRegistration<UiProgressionServices> registration{this};
    int state = 1;
    UiBattlePass pass;
    uint64_t progress = 0;
    uint8_t claimed = 0;
    int ModuleRewardState(int kind, int id) override { return Add("ModuleRewardState", {kind, id}), state; }
    bool BattlePass(UiBattlePass* out) override { return Add("BattlePass"), *out = pass, true; }
    int BattlePassTaskValue(int kind, int id) override { return Add("BattlePassTaskValue", {kind, id}), 9; }
    bool RewardProgress(int a, int c, uint64_t* value, uint8_t* out) override {
        Add("RewardProgress", {a, c});
        *value = progress, *out = claimed;
        return true;
    }
    const char* OfferRemainingText(int id) override { return Add("OfferRemainingText", {id}), "1:00"; }
};

struct FakeSocialServices : UiSocialServices, FakeCalls {
    UiServiceRegistration<UiSocialServices> registration{this};
    bool FindFriend(uint32_t serial, UiFriend* out) override {
        Add("FindFriend", {serial});
        out->name = "Ann";
        out->status = 1;
        return true;
    }
};

// The game window's values the toolkit reads.
struct FakeHost : UiHost {
    bool shadow = false;
    bool ShadowSwitch() const override { return shadow; }
};

}  // namespace game_controls_test
