// The optional UI features' table and its lookup map.
#include "client/ui_logic/features/feature_table.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Holds the constant feature rows and answers lookups by id. The level, enabled and existence
// queries go through FindFeature, which reads a map of pointers into the rows, built on first use.
// The command bar instead walks the rows themselves, with a separate order for the character
// panel's group. Compile-time checks keep that order and the group numbers consistent with the
// rows.
constexpr int32_t kUnknownFeatureLevel = 999;

// Outside group 3 the row order becomes the button order, so 126 comes first in group 0 and 117
// ninth. A trailing 0 replaces the default of 1, so unlocking such a feature does not show its
// button.
constexpr std::array<FeatureDefine, 26> kFeatures{{
    {126, 1, 1, 0, "OnCommandSystem"},
    {125, 1, 1, 0, "OnCommandMap"},
    {124, 1, 1, 0, "OnCommandEmotion"},
    {123, 1, 1, 0, "OnCommandGuild"},
    {122, 1, 1, 0, "OnCommandGroup"},
    {120, 1, 1, 0, "OnCommandFriend"},
    {119, 1, 1, 0, "OnCommandQuest"},
    {118, 1, 1, 0, "OnCommandSkill"},
    {117, 1, 1, 0, "OnCommandItem"},
    {16199, 1, 1, 1, "CreateActBoardWnd"},
    {50001, 20, 0, 1, "OnCommandStarCard"},
    {17100, 30, 0, 1, "OnPetInlaySlot"},
    {12600, 1, 1, 2, "OnCommandMall"},
    {181, 1, 1, 3, "OnClickWizard"},
    {28116, 1, 1, 3, "OnOpenAchiWnd"},
    {27017, 1, 1, 3, "OnClickCreateHouseInfoWnd"},
    {24733, 1, 1, 3, "OnClickPDCompWnd"},
    {15002, 40, 0, 3, "CreateItemFuseWnd"},
    {28201, 1, 1, 3, "OnOpenCLTNWnd"},
    {28350, 10, 1, 4, "OnOpenJumpMapWnd"},
    {24768, 10, 1, 4, "OnOpenGotoQuestionWnd"},
    {28318, 10, 0, 4, "OnOpenDailyWnd"},
    {25156, 20, 1, 4, "OnOpenGvGUI"},
    {16701, 1, 1, 5, "OnOpenWorldBossWnd", 0},
    {16742, 1, 1, 5, "OnOpenRC", 0},
    {16164, 1, 1, 5, "OpenTimeLimitBuyWnd", 0},
}};

// The table lists 28201 last in this group; here it is fourth, which gives it order 3 when the bar
// registers it.
constexpr std::array<int32_t, 6> kCharPanelOrder{181, 28116, 27017, 28201, 24733, 15002};

// The character panel's order names each of its group's rows once.
constexpr bool CharPanelOrderMatchesTable() {
    size_t inGroup = 0;
    for (const FeatureDefine& row : kFeatures) {
        if (row.group != kCharPanelGroup) continue;
        ++inGroup;
        if (std::count(kCharPanelOrder.begin(), kCharPanelOrder.end(), row.id) != 1) return false;
    }
    // Each row of the group was found exactly once, so equal sizes also rule out an id here that
    // belongs to another group.
    return inGroup == kCharPanelOrder.size();
}
static_assert(CharPanelOrderMatchesTable());
static_assert(std::all_of(kFeatures.begin(), kFeatures.end(),
                          [](const FeatureDefine& row) { return row.group >= 0 && row.group <= 5; }));

const std::unordered_map<int32_t, const FeatureDefine*>& FeatureMap() {
    // The pointers stay valid because kFeatures has static storage.
    static const auto map = [] {
        std::unordered_map<int32_t, const FeatureDefine*> built;
        for (const FeatureDefine& row : kFeatures) built.emplace(row.id, &row);  // the first row wins
        return built;
    }();
    return map;
}

}  // namespace

std::span<const FeatureDefine> FeatureRows() { return kFeatures; }
std::span<const int32_t> CharPanelRegistrationOrder() { return kCharPanelOrder; }

void BuildFeatureLevelTable() { FeatureMap(); }

const FeatureDefine* FindFeature(int32_t featureId) {
    const auto& map = FeatureMap();
    const auto it = map.find(featureId);
    return it == map.end() ? nullptr : it->second;
}

int32_t GetFeatureRequiredLevel(int32_t featureId) {
    const FeatureDefine* row = FindFeature(featureId);
    return row ? row->requiredLevel : kUnknownFeatureLevel;
}

bool IsFeatureEnabled(int32_t featureId) {
    const FeatureDefine* row = FindFeature(featureId);
    return row && row->enabled != 0;
}

bool HasFeature(int32_t featureId) { return FindFeature(featureId) != nullptr; }
