// The mini map: the content of the mini-map window's custom control. Each frame it draws the
// current map's picture scrolled so that the own character stays centred as far as the picture
// allows, marks players, party members, monsters, NPCs (quest NPCs with blinking icons), static
// objects, the tracked object and the flag points, and writes the own cell position into the
// coordinates label.
#pragma once
#include <cstdint>
#include <vector>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_handle.h"

struct ShapeHandle;
class CWndManager;
class CSprite;
class CSpriteManager;

// The mini-map window's children by definition id.
constexpr int kMiniMapTitleId = 270;
constexpr int kMiniMapCoordinatesId = 271;
constexpr int kMiniMapHostId = 272;
constexpr int kMiniMapLayer = 4000;
constexpr int kMiniMapFlagLayer = 4010;

class CMiniMap : public IWndCustom {
public:
    // The marker classes of one DrawMarkers pass.
    enum MarkerClass : uint32_t {
        kMarkPlayers = 1,
        kMarkParty = 2,
        kMarkMonsters = 4,
        kMarkNpcs = 8,
        kMarkStatics = 16,
    };

    // Loads the marker shapes; shown and markers on. Publishes this object as a script reference
    // of kind "custom content" (ScriptRef()), which window.seticustom takes.
    explicit CMiniMap(CWndManager* windowManager);
    // Revokes the reference, clears every custom window showing this object and destroys the
    // owned window.
    ~CMiniMap() override;
    CMiniMap(const CMiniMap&) = delete;
    CMiniMap& operator=(const CMiniMap&) = delete;

    void SetPicture(const char* name);
    // Makes this object the content of child 272 of the window.
    void Attach(WndHandle window);
    // The title shown in control 270 (copied by whole characters into 31 bytes).
    void SetTitle(const char* title);
    const char* Title() const { return title_; }

    // IWndCustom: the mouse is ignored (0), Draw is DrawContent while shown, Process nothing.
    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override;
    void Draw(int x, int y) override;
    void Process() override {}

    void DrawContent();
    // The markers of the classes: monsters first, then the others, each in the map's order.
    void DrawMarkers(uint32_t classes, int64_t offsetX, int64_t offsetY, int pictureW, int pictureH);
    void DrawFlagPoints(int64_t offsetX, int64_t offsetY, int pictureW, int pictureH);

    uint32_t ScriptRef() const { return scriptRef_; }
    ShapeHandle* Picture() const { return picture_; }
    bool BlinkPhase() const { return blinkPhase_; }
    int FrameCounter() const { return frameCounter_; }

    // Fields in the design's order.
    CWndManager* windowManager = nullptr;
    WndHandle ownedWindow = 0;
    bool shown = true;
    bool markers = true;

private:
    // One marker of the server-id walk.
    enum MarkKind : uint8_t { kMarkOther, kMarkMonster, kMarkPartyMember, kMarkQuest };
    struct Mark {
        ShapeHandle* shape;
        int x, y;
        bool alpha;  // a quest icon, drawn with the shape alpha operation
    };
    // Walks the server-id map once and keeps the markers of the classes, in the map's order, by
    // pass: 0 monsters, 1 everything else, 2 the party members again.
    void CollectMarkers(uint32_t classes, int64_t offsetX, int64_t offsetY, int pictureW, int pictureH);
    void DrawPass(int pass);
    std::vector<Mark> passes_[3];

    // The marker point of a map point, or false without a usable map.
    bool MarkerPoint(int32_t x, int32_t y, int64_t offsetX, int64_t offsetY, int pw, int ph, int* sx, int* sy) const;

    char title_[32] = {};
    ShapeHandle* picture_ = nullptr;
    ShapeHandle* own_ = nullptr;
    ShapeHandle* party_[5] = {};
    ShapeHandle* otherPlayer_ = nullptr;
    ShapeHandle* highlighted_ = nullptr;
    ShapeHandle* monster_ = nullptr;
    ShapeHandle* npc_ = nullptr;
    ShapeHandle* staticObject_ = nullptr;
    ShapeHandle* tracked_ = nullptr;
    ShapeHandle* quest_[3][2] = {};
    ShapeHandle* flagPoints_[2] = {};
    int frameCounter_ = 0;
    bool blinkPhase_ = false;
    uint32_t scriptRef_ = 0;
};
