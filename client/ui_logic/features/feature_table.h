// The optional UI features: one constant table of 26 features (the id is also the definition id
// of the feature's button), the level each needs, whether this build enables it, and where its
// button sits on the command bar with the Lua function that opens it. The level lookups and the
// command bar (ui_feature_table.h) both read these rows.
#pragma once
#include <array>
#include <cstdint>
#include <span>

struct FeatureDefine {
    int32_t id;
    int32_t requiredLevel;
    uint8_t enabled;
    // The command-bar group (0 to 5) and the global Lua function that opens the feature.
    int32_t group;
    const char* luaFunction;
    // 0 for the features whose own code shows their button once it is unlocked.
    uint8_t shownByDefault = 1;
};

// The table in its stored order.
std::span<const FeatureDefine> FeatureRows();

// The character panel's group registers in its own order (28201 before 24733 and 15002).
inline constexpr int32_t kCharPanelGroup = 3;
std::span<const int32_t> CharPanelRegistrationOrder();

// The lookup map, built once from the table (the first row of an id wins); the lookups build it
// on first use, so calling this at start-up only moves the work.
void BuildFeatureLevelTable();
// The level a feature needs; 999 for an id not in the table.
int32_t GetFeatureRequiredLevel(int32_t featureId);
// Whether the build enables the feature; false for an id not in the table.
bool IsFeatureEnabled(int32_t featureId);
bool HasFeature(int32_t featureId);
// The row of a feature id (null: not in the table).
const FeatureDefine* FindFeature(int32_t featureId);
