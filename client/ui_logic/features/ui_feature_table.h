// The command bar's feature buttons: every optional feature registered with its group and the
// Lua function that opens it; a feature's button is shown once the feature is enabled and the
// character's level reaches it, and the shown buttons of a group are packed from the group's
// base position, so that locked buttons leave no gaps. One table per stage proc.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CWndBase;

// How a group's buttons are packed: the step between buttons, the buttons per line (0: one
// line), whether consecutive buttons go below each other first, and where the first one stands.
struct FeatureGroupLayout {
    enum class Base {
        OwnButton,       // the first shown button's own position
        PanelOffset,     // (window left + 80, window top + 60)
        BesideMapRight,  // the button's right edge 6 left of the window's right edge, 5 below it
        BesideMapLeft,   // the button's right edge 6 left of the window's left edge, 5 below its top
    };
    const char* window;  // the Lua global holding the group window's handle
    int32_t dx, dy, wrap;
    bool columnMajor;
    Base base;
};

inline constexpr int kFeatureGroups = 6;
inline constexpr std::array<FeatureGroupLayout, kFeatureGroups> kFeatureGroupLayouts{{
    {"WND_COMMAND", -44, 0, 0, false, FeatureGroupLayout::Base::OwnButton},
    {"WND_COMMAND", -44, 0, 0, false, FeatureGroupLayout::Base::OwnButton},
    // The shop button keeps beside the last shown main button (LayoutGroup).
    {"WND_COMMAND", 0, 0, 0, false, FeatureGroupLayout::Base::OwnButton},
    {"WND_CHAR_INFO", 28, 0, 0, false, FeatureGroupLayout::Base::PanelOffset},
    {"WND_MINIMAP", -40, 35, 4, false, FeatureGroupLayout::Base::BesideMapRight},
    {"WND_MINIMAP", -50, 50, 2, true, FeatureGroupLayout::Base::BesideMapLeft},
}};
inline constexpr int kMainButtonGroup = 0, kShopButtonGroup = 2, kMiniMapRowGroup = 4;

class CUIFeatureTable {
public:
    struct Feature {
        int32_t order = 0;  // position within its group, in registration order
        int32_t featureId = 0;
        int32_t group = 0;
        uint8_t shownByDefault = 1;
        uint8_t unlocked = 0;
        uint8_t enabled = 0;
        std::string luaFunction;
    };
    struct Position {
        int32_t x = 0, y = 0;
    };

    CUIFeatureTable();

    // Every feature of the feature table (the character panel's group in its own order).
    void RegisterCommandBar();
    // One feature; false for a group outside 0 to 5 or an id registered already.
    bool LoadFeatureConfig(int32_t featureId, int32_t group, const char* luaFunction);
    // Calls a registered feature's Lua function (whatever its enabled or unlocked state); an
    // unregistered feature or an empty function name opens nothing.
    void OpenFeature(int32_t featureId) const;
    // Once per table: the group bases, then the features the level unlocks.
    void InitialLayout(int32_t level);
    // Shows the buttons of the features the level newly unlocks and packs their groups again.
    void UnlockFeaturesByLevel(int32_t level);
    // The mini map opened, closed or moved: the row beside it placed again.
    void OnMiniMapMoved();

    const Feature* Find(int32_t featureId) const;
    size_t Count() const { return features_.size(); }
    Position Base(int group) const { return bases_[size_t(group)]; }

private:
    // The group's features (or its unlocked ones) by order.
    std::vector<const Feature*> GroupMembers(int group, bool unlockedOnly) const;
    static CWndBase* GroupWindow(int group);
    static CWndBase* Button(CWndBase* window, int32_t featureId);
    void SetBase(int group, const CWndBase& window, const CWndBase& button);
    void LayoutGroup(int group, CWndBase& window);
    // The group's unlocked features by order; base recomputed from the first one's button, then
    // the group packed. Nothing without the window or an unlocked feature with a button.
    void RelayoutGroup(int group);

    std::unordered_map<int32_t, Feature> features_;
    std::array<int32_t, kFeatureGroups> orderCounters_{};
    std::array<Position, kFeatureGroups> bases_{};
    bool initialLayoutDone_ = false;
};

// Where the k-th shown button of a group (0 to 5, the shop button's group aside) stands, counted
// from the group's base: k along the line, or down a column first, wrapping to a new line or
// column after `wrap` buttons.
CUIFeatureTable::Position FeatureButtonOffset(int group, int32_t k);
