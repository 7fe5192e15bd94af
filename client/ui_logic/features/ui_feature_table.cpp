// The command bar's feature buttons.
#include "client/ui_logic/features/ui_feature_table.h"

#include <algorithm>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/features/feature_table.h"

namespace {

// The table names 26 features; the bar reserves room for 24 (a reservation only).
constexpr size_t kReservedFeatures = 24;
// Added to the character window's top left corner: a window at (100, 50) puts the first button at
// (180, 110).
constexpr int32_t kPanelOffsetX = 80, kPanelOffsetY = 60;
constexpr int32_t kBesideMapGap = 6, kBelowMapGap = 5;

// A missing manager, a global of 0 and a handle without a window all give null, so callers need
// only one check.
CWndBase* WindowOfGlobal(const char* global) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return nullptr;
    const uint32_t handle = GetLua().GetGlobalNumber(global);
    return handle ? manager->GetWnd(handle) : nullptr;
}

// Window edges as the layout counts them: right and bottom just past the last pixel.
int32_t RightEdge(const CWndBase& w) { return w.right + 1; }
int32_t BottomEdge(const CWndBase& w) { return w.bottom + 1; }

// Guards the arrays indexed by group; a group that passed here at registration can be used as an
// index later without another check.
bool InGroupRange(int32_t group) { return group >= 0 && group < kFeatureGroups; }

}  // namespace

CUIFeatureTable::Position FeatureButtonOffset(int group, int32_t k) {
    const FeatureGroupLayout& layout = kFeatureGroupLayouts[size_t(group)];
    int32_t column = k, row = 0;
    if (layout.wrap > 0) {
        // In group 4 (4 per line, row first) k = 5 gives column 1, row 1, so (-40, 35). In group 5
        // (2 per column, column first) k = 1 gives (0, 50) and k = 2 gives (-50, 0).
        column = layout.columnMajor ? k / layout.wrap : k % layout.wrap;
        row = layout.columnMajor ? k % layout.wrap : k / layout.wrap;
    }
    return {column * layout.dx, row * layout.dy};
}

CUIFeatureTable::CUIFeatureTable() { RegisterCommandBar(); }

void CUIFeatureTable::RegisterCommandBar() {
    features_.clear();
    features_.reserve(kReservedFeatures);
    // Orders restart at 0 together with the emptied map; clearing the map also drops every
    // unlocked flag.
    orderCounters_.fill(0);
    // The character panel's rows are left out here because the first registration of an id wins,
    // and they must get their orders from the second loop.
    for (const FeatureDefine& row : FeatureRows())
        if (row.group != kCharPanelGroup) LoadFeatureConfig(row.id, row.group, row.luaFunction);
    for (int32_t id : CharPanelRegistrationOrder())
        if (const FeatureDefine* row = FindFeature(id)) LoadFeatureConfig(row->id, row->group, row->luaFunction);
}

bool CUIFeatureTable::LoadFeatureConfig(int32_t featureId, int32_t group, const char* luaFunction) {
    if (!InGroupRange(group) || features_.count(featureId)) return false;
    Feature feature;
    // The number is taken only after the checks above, so a rejected feature leaves no hole in its
    // group's order.
    feature.order = orderCounters_[size_t(group)]++;
    feature.featureId = featureId;
    feature.group = group;
    const FeatureDefine* row = FindFeature(featureId);
    feature.shownByDefault = row ? row->shownByDefault : 1;
    feature.enabled = IsFeatureEnabled(featureId) ? 1 : 0;
    feature.luaFunction = luaFunction ? luaFunction : "";
    features_.emplace(featureId, std::move(feature));
    return true;
}

const CUIFeatureTable::Feature* CUIFeatureTable::Find(int32_t featureId) const {
    const auto it = features_.find(featureId);
    return it == features_.end() ? nullptr : &it->second;
}

void CUIFeatureTable::OpenFeature(int32_t featureId) const {
    const Feature* feature = Find(featureId);
    if (!feature || feature->luaFunction.empty()) return;
    GetLua().CallFunction(feature->luaFunction.c_str());
}

CWndBase* CUIFeatureTable::GroupWindow(int group) { return WindowOfGlobal(kFeatureGroupLayouts[size_t(group)].window); }

CWndBase* CUIFeatureTable::Button(CWndBase* window, int32_t featureId) {
    CWndManagerEx* manager = GetLuaWindowManager();
    return window && manager ? manager->FindChild(window->handle, featureId) : nullptr;
}

// The pointers lead into features_ and hold only until the table is registered again.
std::vector<const CUIFeatureTable::Feature*> CUIFeatureTable::GroupMembers(int group, bool unlockedOnly) const {
    std::vector<const Feature*> members;
    for (const auto& [id, feature] : features_)
        if (feature.group == group && (feature.unlocked || !unlockedOnly)) members.push_back(&feature);
    // The map iterates in no useful order, so the registration order has to be restored by
    // sorting.
    std::sort(members.begin(), members.end(), [](const Feature* a, const Feature* b) { return a->order < b->order; });
    return members;
}

void CUIFeatureTable::SetBase(int group, const CWndBase& window, const CWndBase& button) {
    Position& base = bases_[size_t(group)];
    switch (kFeatureGroupLayouts[size_t(group)].base) {
        case FeatureGroupLayout::Base::OwnButton: base = {button.left, button.top}; break;
        case FeatureGroupLayout::Base::PanelOffset: base = {window.left + kPanelOffsetX, window.top + kPanelOffsetY}; break;
        case FeatureGroupLayout::Base::BesideMapRight:
            // The button's width is taken off along with the gap: with the window's right edge at
            // 1000 and a button 32 wide, x is 1000 - 32 - 6 = 962.
            base = {RightEdge(window) + button.left - RightEdge(button) - kBesideMapGap, BottomEdge(window) + kBelowMapGap};
            break;
        case FeatureGroupLayout::Base::BesideMapLeft:
            // The same sum from the window's left edge: with the window at left 800, top 0 and a
            // button 50 wide, the base is (744, 5).
            base = {window.left + button.left - RightEdge(button) - kBesideMapGap, window.top + kBelowMapGap};
            break;
    }
}

void CUIFeatureTable::LayoutGroup(int group, CWndBase& window) {
    const Position base = bases_[size_t(group)];
    if (group == kShopButtonGroup) {
        // Just left of the last shown main button, however many of them are shown.
        const auto mainButtons = int32_t(GroupMembers(kMainButtonGroup, true).size());
        // The step is negative, so the shop button moves left: nine unlocked main buttons give
        // base.x - 396.
        const int32_t x = base.x + mainButtons * kFeatureGroupLayouts[kMainButtonGroup].dx;
        for (const Feature* feature : GroupMembers(group, true))
            if (CWndBase* button = Button(&window, feature->featureId)) button->MoveTo(x, base.y);
        return;
    }
    int32_t k = 0;
    for (const Feature* feature : GroupMembers(group, true)) {
        CWndBase* button = Button(&window, feature->featureId);
        if (!button) continue;
        // k advances only for buttons that exist, so a feature without a button leaves no gap.
        const Position offset = FeatureButtonOffset(group, k++);
        button->MoveTo(base.x + offset.x, base.y + offset.y);
    }
}

void CUIFeatureTable::RelayoutGroup(int group) {
    CWndBase* window = GroupWindow(group);
    if (!window) return;
    const auto unlocked = GroupMembers(group, true);
    if (unlocked.empty()) return;
    CWndBase* first = Button(window, unlocked.front()->featureId);
    if (!first) return;
    // The base must be set before the layout, which reads it from bases_. The first unlocked
    // button supplies the position or the width that the base rule needs.
    SetBase(group, *window, *first);
    LayoutGroup(group, *window);
}

void CUIFeatureTable::InitialLayout(int32_t level) {
    if (initialLayoutDone_) return;
    initialLayoutDone_ = true;
    if (!WindowOfGlobal("WND_MINIMAP") || !WindowOfGlobal("WND_CHAR_INFO")) return;
    for (int group = 0; group < kFeatureGroups; ++group) {
        CWndBase* window = GroupWindow(group);
        if (!window) continue;
        // Locked features count here, so a group with nothing unlocked yet still gets a base,
        // taken from its first existing button.
        for (const Feature* feature : GroupMembers(group, false))
            if (CWndBase* button = Button(window, feature->featureId)) {
                SetBase(group, *window, *button);
                break;
            }
    }
    UnlockFeaturesByLevel(level);
}

void CUIFeatureTable::UnlockFeaturesByLevel(int32_t level) {
    std::array<bool, kFeatureGroups> changed{};
    for (auto& [id, feature] : features_) {
        if (feature.unlocked || !feature.enabled || GetFeatureRequiredLevel(id) > level) continue;
        CWndBase* button = Button(GroupWindow(feature.group), id);
        // A feature whose button does not exist yet stays locked, so a later call can still unlock
        // it.
        if (!button) continue;
        feature.unlocked = 1;
        changed[size_t(feature.group)] = true;
        // The shop button's place depends on the number of unlocked main buttons, so its group has
        // to be packed again too.
        if (feature.group == kMainButtonGroup) changed[kShopButtonGroup] = true;
        if (feature.shownByDefault) button->Show(true);
    }
    if (!WindowOfGlobal("WND_MINIMAP") || !WindowOfGlobal("WND_CHAR_INFO")) return;
    // Packing waits until all flags are set, so each changed group is laid out once with its full
    // set of unlocked buttons.
    for (int group = 0; group < kFeatureGroups; ++group)
        if (changed[size_t(group)]) RelayoutGroup(group);
}

void CUIFeatureTable::OnMiniMapMoved() {
    if (!WindowOfGlobal("WND_MINIMAP")) return;
    // This group's base lies 5 below the map's bottom edge, so a change of the map's height moves
    // the whole row.
    RelayoutGroup(kMiniMapRowGroup);
}
