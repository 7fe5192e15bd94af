// The treasure map view (its cut-out and marker) and the treasure-map panels of the quest window.
#include "client/progression/treasure_map/treasure_map.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <utility>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/map/stage.h"
#include "engine/util/format_checked.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_draw.h"
#include "gfx/shape/shape_frame.h"

namespace {
constexpr const char* kEmptyPicture = "nullshp";
constexpr const char* kMarkerShape = "wnd01\\w033_09";
constexpr int kPieceCount = 10;
constexpr int kTextNoTreasureMap = 722;

// The controls of a panel: pieces (first id; the normal and extended panels add the drawn
// order), count text, title and picture.
struct PanelControls {
    int pieces, count, title, picture;
    bool shuffled;
    const TreasurePieceOrder* base;
};
bool ControlsOf(int panelKind, PanelControls* out) {
    switch (panelKind) {
    case 0: *out = {12301, 12314, 12312, 12315, true, &kNormalTreasurePieces}; return true;
    case 1: *out = {12331, 12344, 12342, 12345, false, nullptr}; return true;
    case 3:
    case 4: {
        const int k = panelKind - 3;
        *out = {12354 + 22 * k, 12368 + 22 * k, 12366 + 22 * k, 12364 + 22 * k, true, &kExtendedTreasurePieces};
        return true;
    }
    default: return false;
    }
}
}  // namespace

// The shapes belong to the shape cache, which keeps them as long as the program runs.
CTreasureMap::CTreasureMap(CWndManagerEx* wnd, CStageProc* owner)
    : wnd_(wnd), owner_(owner), picture_(LoadLocalShape(kEmptyPicture)), marker_(LoadLocalShape(kMarkerShape)) {}

void CTreasureMap::SetShape(const char* fileName) {
    if (fileName && *fileName) picture_ = LoadLocalShape(fileName);
}

CWndManagerEx* CTreasureMap::OwnersWindows() const {
    return owner_ && owner_->wndManager_ ? owner_->wndManager_ : wnd_;
}

// The view takes its owner's window manager when it is attached (the proc may get its manager
// after the view was made).
CWndBase* CTreasureMap::AttachToCtrl(WndHandle window, int controlId) {
    wnd_ = OwnersWindows();
    if (!wnd_ || !window || !wnd_->GetWnd(window)) return nullptr;
    auto* control = dynamic_cast<CWndCustom*>(wnd_->FindChild(window, controlId));
    if (control) control->content = this;
    return control;
}

void CTreasureMap::SetArea(int spotX, int spotY, int mapWidth, int mapHeight) {
    spotX_ = spotX, spotY_ = spotY, mapWidth_ = mapWidth, mapHeight_ = mapHeight;
}

namespace {
int ClampedInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// One axis of the placement: the marker's screen position for the spot at p of a picture of
// `size` pixels in a control from `low` to `high`.
int64_t MarkerAlong(int64_t p, int64_t size, int64_t low, int64_t high) {
    const int64_t half = (high - low + 1) / 2;
    if (p - half < 0) return low + p;               // the picture's near edge on the control's
    if ((high - low) - half + p + 1 < size) return low + half;  // the spot in the middle
    return high - size + 1 + p;                      // the picture's far edge on the control's
}
}  // namespace

bool PlaceTreasureMap(int pictureWidth, int pictureHeight, int spotX, int spotY, int mapWidth, int mapHeight, int left,
                      int top, int right, int bottom, TreasureMapPlacement* out) {
    if (!out || pictureWidth <= 3 || mapWidth <= 0 || mapHeight <= 0) return false;
    const int64_t px = int64_t{spotX} * pictureWidth / mapWidth;
    const int64_t py = (int64_t{mapHeight} - spotY - 1) * pictureHeight / mapHeight;
    const int64_t mx = MarkerAlong(px, pictureWidth, left, right);
    const int64_t my = MarkerAlong(py, pictureHeight, top, bottom);
    *out = {ClampedInt(mx - px), ClampedInt(my - py), ClampedInt(mx), ClampedInt(my)};
    return true;
}

void CTreasureMap::Draw(int, int) {
    CWndManagerEx* windows = OwnersWindows();
    CLua& lua = GetLua();
    if (!windows || !lua.IsGlobalOfType("WND_QUEST", LUA_TNUMBER)) return;
    const WndHandle quest = lua.GetGlobalNumber("WND_QUEST");
    if (!quest || !windows->GetWnd(quest)) return;
    const CWndBase* control = windows->FindChild(quest, kPictureControl);
    if (!control) return;
    TreasureMapPlacement at;
    if (!PlaceTreasureMap(GetShapeWidth(picture_), GetShapeHeight(picture_), spotX_, spotY_, mapWidth_, mapHeight_,
                          control->left, control->top, control->right, control->bottom, &at))
        return;
    DrawShape(at.pictureX, at.pictureY, picture_, kDrawLayer);
    DrawShape(at.markerX, at.markerY, marker_, kDrawLayer);
}

TreasurePieceOrder ShuffleTreasurePieces(TreasurePieceOrder order, uint32_t seed) {
    uint32_t state = seed;
    for (size_t i = 0; i < order.size(); ++i) {
        state = state * 214013u + 2531011u;
        const uint32_t r = (state >> 16) & 0x7FFF;
        std::swap(order[i], order[r % order.size()]);
    }
    return order;
}

bool PlanTreasurePanel(const TreasureMapState& state, TreasurePanelPlan* plan) {
    PanelControls c{};
    if (!plan || !ControlsOf(state.panelKind, &c)) return false;
    *plan = {};
    int found = 0;
    if (c.shuffled) {
        // The count is found pieces; a count over ten shows all ten.
        const TreasurePieceOrder order = ShuffleTreasurePieces(*c.base, state.seed);
        found = state.pieces < kPieceCount ? int(state.pieces) : kPieceCount;
        for (int i = 0; i < kPieceCount; ++i) {
            plan->pieceControls[size_t(i)] = c.pieces + order[size_t(i)];
            plan->pieceShown[size_t(i)] = i < found;
        }
    } else {
        const uint32_t mask = state.pieces & ((1u << kPieceCount) - 1);
        found = std::popcount(mask);
        for (int i = 0; i < kPieceCount; ++i) {
            plan->pieceControls[size_t(i)] = c.pieces + i;
            plan->pieceShown[size_t(i)] = (mask >> i) & 1u;
        }
    }
    plan->countControl = c.count;
    plan->countText = FormatCheckedString("%2d/10", found);
    plan->titleControl = c.title;
    plan->pictureControl = c.picture;
    plan->showPicture = state.mapId != 0;
    if (plan->showPicture) plan->pieceShown.fill(false);
    return true;
}

namespace {
void SetControlText(CWndBase* w, const std::string& text) {
    if (auto* s = dynamic_cast<CWndStatic*>(w)) s->SetText(text.c_str());
}
void ShowControl(CWndBase* w, bool show) {
    if (w) w->Show(show);
}
}  // namespace

void FillTreasureMapPanel(CTreasureMap& view, const TreasureMapState& state) {
    TreasurePanelPlan plan;
    CWndManagerEx* wnd = view.OwnersWindows();
    if (!wnd || !PlanTreasurePanel(state, &plan)) return;
    CLua& lua = GetLua();
    if (!lua.IsGlobalOfType("WND_QUEST", LUA_TNUMBER)) return;
    const WndHandle quest = lua.GetGlobalNumber("WND_QUEST");
    if (!quest || !wnd->GetWnd(quest)) return;
    auto control = [&](int id) { return wnd->FindChild(quest, id); };
    for (size_t i = 0; i < plan.pieceControls.size(); ++i) ShowControl(control(plan.pieceControls[i]), plan.pieceShown[i]);
    SetControlText(control(plan.countControl), plan.countText);
    if (!plan.showPicture) {
        ShowControl(control(plan.pictureControl), false);
        SetControlText(control(plan.titleControl), GetMsgString(kTextNoTreasureMap));
        return;
    }
    const TreasuremapDefine* map = datas::GetTreasuremapData(int(state.mapId & 0x7FFFFFFF));
    const StageDefine* stage = datas::GetStageData(state.stageId);
    SetControlText(control(plan.titleControl), FormatCheckedString("%s(%s)", map ? map->name : "", stage ? stage->name : ""));
    if (stage) view.SetShape(stage->smap);
    // A stage without a readable map file leaves the spot at (0, 0) on an empty map, which the
    // view draws nothing for.
    int spotX = 0, spotY = 0, width = 0, height = 0;
    const bool spot = state.spawnIndex <= uint32_t(INT32_MAX) && GetStageSpawnPoint(state.stageId, int(state.spawnIndex), &spotX, &spotY);
    if (!spot || !GetStageMapSize(state.stageId, &width, &height)) spotX = spotY = width = height = 0;
    view.SetArea(spotX, spotY, width, height);
    view.AttachToCtrl(quest, plan.pictureControl);
    ShowControl(control(plan.pictureControl), true);
}
