// The mini map's drawing: the scrolled picture, the markers in three passes, the tracked object,
// the flag points, the own marker and the blink phase of the quest icons.
#include "client/world/maps/mini_map.h"

#include <cstdio>
#include <cstring>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_frame.h"

namespace {
// The marker shapes by name.
constexpr const char* kOwnShape = "wnd01\\w033_09";
constexpr const char* kOtherPlayerShape = "wnd01\\w033_08";
constexpr const char* kHighlightedShape = "wnd01\\w033_14";
constexpr const char* kMonsterShape = "wnd01\\w033_06";
constexpr const char* kNpcShape = "wnd01\\w033_07";
constexpr const char* kStaticShape = "wnd01\\w033_11";
constexpr const char* kTrackedShape = "wnd01\\w033_15";
// The row is the quest kind minus kQuestKindMain; the column follows the blink phase, 0 while
// blinkPhase_ is true and 1 while it is false.
constexpr const char* kQuestShapes[3][2] = {
    {"quest\\icon\\quest_main_04", "quest\\icon\\quest_main_05"},
    {"quest\\icon\\quest_dungeon_04", "quest\\icon\\quest_dungeon_05"},
    {"quest\\icon\\quest_repeat_04", "quest\\icon\\quest_repeat_05"},
};
constexpr const char* kFlagPointShapes[2] = {"wnd01\\w033_17", "wnd01\\w033_16"};
// Ten frames to a phase, so a quest icon needs twenty drawn frames for a full blink.
constexpr int kBlinkFrames = 10;
// The coordinates label's place, on a line of its own in every language: beside the title it
// would run over a name as wide as the Latin editions' names often are.
constexpr int kLabelX = 86, kLabelY = 98;

// dynamic_cast gives null for a null window or one of another class, so a child absent from the
// window definition is skipped.
void SetStaticText(CWndBase* w, const char* text) {
    if (auto* s = dynamic_cast<CWndStatic*>(w)) s->SetText(text);
}

// A picture's centre coordinate: the control's middle unless the picture's edge would come
// inside the control, in which case that edge is kept on the control's edge.
int64_t CentreOn(int64_t low, int64_t high, int64_t span, int64_t p, int64_t pictureSize) {
    // The own point lies less than half a control from the picture's low edge. With the control at
    // 100 to 299 (span 200) and p = 30 the result is 130, so the picture starts at 130 - 30 = 100,
    // flush with the control.
    if (p - span / 2 < 0) return low + p;
    // The same for the high edge. With a picture of 500 and p = 450, 450 + 1 + 99 reaches 500 and
    // the result is 299 - 500 + 1 + 450 = 250; the picture starts at -200 and its last pixel falls
    // on 299.
    if (p + 1 + (high - low - span / 2) >= pictureSize) return high - pictureSize + 1 + p;
    return low + span / 2;
}
}  // namespace

CMiniMap::CMiniMap(CWndManager* manager) : windowManager(manager) {
    picture_ = GetNullShape();
    own_ = LoadLocalShape(kOwnShape);
    for (int k = 0; k < 5; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "wnd01\\w033_%02d", k + 1);
        party_[k] = LoadLocalShape(name);
    }
    otherPlayer_ = LoadLocalShape(kOtherPlayerShape);
    highlighted_ = LoadLocalShape(kHighlightedShape);
    monster_ = LoadLocalShape(kMonsterShape);
    npc_ = LoadLocalShape(kNpcShape);
    staticObject_ = LoadLocalShape(kStaticShape);
    tracked_ = LoadLocalShape(kTrackedShape);
    for (int k = 0; k < 3; ++k)
        for (int p = 0; p < 2; ++p) quest_[k][p] = LoadLocalShape(kQuestShapes[k][p]);
    for (int k = 0; k < 2; ++k) flagPoints_[k] = LoadLocalShape(kFlagPointShapes[k]);
    // The reference is issued for the IWndCustom pointer, and the destructor revokes it through
    // the same cast; both must name the same object address.
    scriptRef_ = GetScriptRefs().Issue(static_cast<IWndCustom*>(this), ScriptRefKind::CustomContent,
                                       ScriptRefLife::Owned);
}

CMiniMap::~CMiniMap() {
    GetScriptRefs().RevokeObject(static_cast<IWndCustom*>(this));
    if (ownedWindow && windowManager) windowManager->DestroyWnd(ownedWindow);
}

// A null or empty name, or a shape that fails to load, selects the null shape, so the previous
// map's picture does not stay behind.
void CMiniMap::SetPicture(const char* name) {
    ShapeHandle* shape = name && *name ? LoadLocalShape(name) : nullptr;
    picture_ = shape ? shape : GetNullShape();
}

void CMiniMap::SetTitle(const char* title) { CopyCharsN(title_, title ? title : "", sizeof title_ - 1); }

// Only the host's content pointer is set; without a manager, or when the child is not a
// CWndCustom, nothing changes.
void CMiniMap::Attach(WndHandle window) {
    if (!windowManager) return;
    if (auto* host = dynamic_cast<CWndCustom*>(windowManager->FindChild(window, kMiniMapHostId)))
        host->content = this;
}

WndHandle CMiniMap::OnMouse(WndHandle, int, int, int, uint32_t) { return 0; }

void CMiniMap::Draw(int, int) {
    if (shown) DrawContent();
}

// offsetX and offsetY are the screen position of the picture's top left corner. sx and sy are
// written only on success, so callers must test the result before drawing.
bool CMiniMap::MarkerPoint(int32_t x, int32_t y, int64_t offsetX, int64_t offsetY, int pw, int ph, int* sx,
                           int* sy) const {
    CStage* stage = maps::MapStage();
    int64_t px = 0, py = 0;
    if (!stage || !maps::MapToPicture(x, y, stage->MapWidth(), stage->MapHeight(), pw, ph, &px, &py)) return false;
    *sx = static_cast<int>(px + offsetX);
    *sy = static_cast<int>(py + offsetY);
    return true;
}

// Draws one frame. The code further down uses link and sprites without another check and counts on
// own being null when there is no stage link.
void CMiniMap::DrawContent() {
    StageLink* link = GetStageLink();
    CSpriteManager* sprites = link ? link->Sprites() : nullptr;
    CWndBase* window = maps::WindowOfGlobal(windowManager, "WND_MINIMAP");
    CSprite* own = maps::OwnCharacter(sprites);
    if (!window || !own) return;

    // The title and the coordinates label.
    SetStaticText(maps::ChildOf(windowManager, window, kMiniMapTitleId), title_);
    // Hidden means bit 0x20 set and bit 0x40 clear: flags 0x20 hide the map, 0x60 do not. It
    // blanks the coordinates and replaces the picture with a plain fill.
    const bool hidden = (maps::CurrentStageFlags() & 0x60) == 0x20;
    CStage* stage = maps::MapStage();
    if (CWndBase* label = maps::ChildOf(windowManager, window, kMiniMapCoordinatesId)) {
        // Placed again each frame relative to the window, so the label follows when the window
        // moves.
        label->MoveTo(window->left + kLabelX, window->top + kLabelY);
        char text[32] = {};
        // The test of CellSize guards the division. At a cell size of 32 a whole x of 1000 shows
        // as cell 31. When the test fails, text stays empty and clears the old coordinates.
        if (!hidden && stage && stage->CellSize() > 0)
            maps::FormatCellPair(text, maps::WholeX(own) / stage->CellSize(), maps::WholeY(own) / stage->CellSize());
        SetStaticText(label, text);
    }

    // Without a map size nothing can be placed: nothing is drawn.
    const int pw = GetShapeWidth(picture_), ph = GetShapeHeight(picture_);
    CWndBase* host = maps::ChildOf(windowManager, window, kMiniMapHostId);
    // The title and the label are already written at this point, so they stay current even when
    // the picture is too small to draw.
    if (pw < 4 || !stage || !host) return;
    const int64_t left = host->left, right = host->right, top = host->top, bottom = host->bottom;
    // The control's edges are inclusive, hence the + 1.
    const int64_t w = right - left + 1, h = bottom - top + 1;
    int64_t px = 0, py = 0;
    maps::MapToPicture(maps::WholeX(own), maps::WholeY(own), stage->MapWidth(), stage->MapHeight(), pw, ph, &px, &py);
    // cx and cy are where the own marker goes on the screen; subtracting px and py gives the
    // picture's corner, which is also the offset for the other markers.
    const int64_t cx = CentreOn(left, right, w, px, pw);
    const int64_t cy = CentreOn(top, bottom, h, py, ph);

    UiPainter& painter = Painter();
    if (hidden) painter.FillRect(host->left, host->top, static_cast<int>(w), static_cast<int>(h), 0, kMiniMapLayer);
    else painter.DrawShape(static_cast<int>(cx - px), static_cast<int>(cy - py), picture_, kMiniMapLayer);

    // Leaving here also skips the tracked object, the flag points, the own marker and the blink
    // counter, so the phase stands still while markers are off.
    if (!markers) return;
    // The three passes (monsters, everything but monsters, party members again on top) from
    // one walk of the server-id map.
    const int64_t ox = cx - px, oy = cy - py;
    // Must run before DrawPass, which only reads the lists filled here.
    CollectMarkers(kMarkPlayers | kMarkParty | kMarkMonsters | kMarkNpcs | kMarkStatics, ox, oy, pw, ph);
    for (int pass = 0; pass < 3; ++pass) DrawPass(pass);

    // An id of 0 means nothing is tracked. The tracked shape is drawn after the passes and so over
    // the object's ordinary marker.
    if (const uint32_t trackedId = link->TrackedServerId()) {
        CSprite* o = sprites->GetObject(sprites->FindHandleByServerId(trackedId));
        int sx = 0, sy = 0;
        if (o && MarkerPoint(maps::WholeX(o), maps::WholeY(o), ox, oy, pw, ph, &sx, &sy))
            painter.DrawShape(sx, sy, tracked_, kMiniMapLayer);
    }
    // Flag points belong to one stage; DrawFlagPoints does not check that itself.
    if (link->FlagPointStage() == stage->StageId()) DrawFlagPoints(ox, oy, pw, ph);
    painter.DrawShape(static_cast<int>(cx), static_cast<int>(cy), own_, kMiniMapLayer);

    // The counter runs from 1 to 9, and the tenth frame resets it and flips the phase.
    if (++frameCounter_ >= kBlinkFrames) {
        frameCounter_ = 0;
        blinkPhase_ = !blinkPhase_;
    }
}

void CMiniMap::CollectMarkers(uint32_t classes, int64_t ox, int64_t oy, int pw, int ph) {
    // Cleared before the early return, so without a stage the passes draw nothing instead of the
    // last frame's markers.
    for (auto& pass : passes_) pass.clear();
    StageLink* link = GetStageLink();
    CSpriteManager* sprites = link ? link->Sprites() : nullptr;
    CStage* stage = maps::MapStage();
    if (!sprites || !stage) return;
    const int64_t mapW = stage->MapWidth(), mapH = stage->MapHeight();
    CSprite* own = maps::OwnCharacter(sprites);
    const char* highlightedName = link->HighlightedPlayerName();
    const bool anyHighlighted = highlightedName && *highlightedName;
    for (const auto& [serverId, handle] : sprites->ServerIds()) {
        CSprite* o = sprites->GetObject(handle);
        // Handles that no longer resolve are skipped, and the own character has its own marker in
        // DrawContent.
        if (!o || o == own) continue;
        ShapeHandle* shape = nullptr;
        uint8_t kind = kMarkOther;
        if (maps::IsOfClass(o, maps::kOtherPlayerCode)) {
            // A party member is settled in this branch: with kMarkParty off it gets no marker and
            // does not fall back to the ordinary player shape.
            const int k = link->IndexOfMember(serverId);
            if (k >= 0) {
                if ((classes & kMarkParty) && k < 5) shape = party_[k], kind = kMarkPartyMember;
            } else if (classes & kMarkPlayers) {
                const char* name = anyHighlighted ? maps::CharacterName(o) : nullptr;
                // A name match comes before the visibility test, so the highlighted player is
                // marked even where IsMarkerVisibleAs would say no.
                if (name && std::strcmp(name, highlightedName) == 0) shape = highlighted_;
                else if (maps::IsMarkerVisibleAs(o, true)) shape = otherPlayer_;
            }
        } else if (maps::IsOfClass(o, maps::kNpcCode)) {
            // The NPC class covers monsters too; being an enemy of the own character tells them
            // apart. A monster that fails the tests below gets no marker and is not shown as an
            // NPC.
            if (own && maps::IsEnemyOf(o, own)) {
                if ((classes & kMarkMonsters) && maps::StateValue(o) != maps::kUnmarkedMonsterState &&
                    maps::IsMarkerVisibleAs(o, false))
                    shape = monster_, kind = kMarkMonster;
            } else if ((classes & kMarkNpcs) && maps::IsMarkerVisibleAs(o, false)) {
                // The range test keeps the index inside quest_; other kinds use the plain NPC
                // shape.
                const int quest = maps::QuestKind(o);
                if (quest >= maps::kQuestKindMain && quest <= maps::kQuestKindRepeat)
                    shape = quest_[quest - maps::kQuestKindMain][blinkPhase_ ? 0 : 1], kind = kMarkQuest;
                else
                    shape = npc_;
            }
        } else if (maps::IsOfClass(o, maps::kStaticObjectCode)) {
            if (classes & kMarkStatics) shape = staticObject_;
        }
        int64_t px = 0, py = 0;
        if (!shape || !maps::MapToPicture(maps::WholeX(o), maps::WholeY(o), mapW, mapH, pw, ph, &px, &py)) continue;
        const Mark m{shape, static_cast<int>(px + ox), static_cast<int>(py + oy), kind == kMarkQuest};
        // A party member goes into pass 1 and again into pass 2, so the last pass lifts it above
        // players and NPCs that overlap it.
        passes_[kind == kMarkMonster ? 0 : 1].push_back(m);
        if (kind == kMarkPartyMember) passes_[2].push_back(m);
    }
}

// Reads passes_ as CollectMarkers left them. The scale 0x10000 is 1.0 in 16.16, so quest icons
// keep their size.
void CMiniMap::DrawPass(int pass) {
    UiPainter& painter = Painter();
    for (const Mark& m : passes_[pass]) {
        if (m.alpha) painter.DrawShapeOp(UiShapeOp::Alpha, m.x, m.y, m.shape, kMiniMapLayer, 0x10000, 0x10000, 0);
        else painter.DrawShape(m.x, m.y, m.shape, kMiniMapLayer);
    }
}

// Refills the same passes_ that DrawContent uses. Pass 2 is left out, which is why party members
// appear once here.
void CMiniMap::DrawMarkers(uint32_t classes, int64_t ox, int64_t oy, int pw, int ph) {
    // The markers of the classes, monsters first, each kind in the map's order (party members once).
    CollectMarkers(classes, ox, oy, pw, ph);
    DrawPass(0);
    DrawPass(1);
}

void CMiniMap::DrawFlagPoints(int64_t ox, int64_t oy, int pw, int ph) {
    StageLink* link = GetStageLink();
    if (!link) return;
    for (int k = 0; k < 2; ++k) {
        int x = 0, y = 0, sx = 0, sy = 0;
        // A coordinate of 0 or less counts as an unset point.
        if (!link->FlagPoint(k, &x, &y) || x <= 0 || y <= 0) continue;
        if (MarkerPoint(x, y, ox, oy, pw, ph, &sx, &sy)) Painter().DrawShape(sx, sy, flagPoints_[k], kMiniMapFlagLayer);
    }
}
