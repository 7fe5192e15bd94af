// The treasure map view: the custom content of control 12315 in the quest window, a cut-out of a
// map picture with a marker on the treasure's spot. The stage proc owns four of them from its
// construction until it leaves the world; the treasure-map functions of the game library set
// their pictures and spots.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "client/stage/net/quest_counter_messages.h"
#include "client/ui/wnd/wnd_base.h"

class CWndManagerEx;
class CWndBase;
class CStageProc;
struct ShapeHandle;

class CTreasureMap : public IWndCustom {
public:
    // The quest window's control the view draws in, and the draw layer of both shapes.
    static constexpr int kPictureControl = 12315, kDrawLayer = 4000;

    // Loads "nullshp" as the picture (an empty placeholder) and the marker shape.
    CTreasureMap(CWndManagerEx* wnd, CStageProc* owner);

    // The view takes no input.
    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override { return handle; }
    // The cut-out of the picture around the spot and the marker on it, inside control 12315 of
    // WND_QUEST (nothing while that control, a picture wider than 3 pixels or a map size above 0
    // is missing): the picture scrolls to keep the spot in the control's middle and stops at the
    // control's edges near its own.
    void Draw(int x, int y) override;

    // The map picture by file name; the control (by definition id) of a window whose custom slot
    // takes this view, null when the window or a custom control of that id is missing; the
    // treasure's spot and the map's size.
    void SetShape(const char* fileName);
    CWndBase* AttachToCtrl(WndHandle window, int controlId);
    void SetArea(int spotX, int spotY, int mapWidth, int mapHeight);

    CWndManagerEx* wndManager() const { return wnd_; }
    CStageProc* owner() const { return owner_; }
    // The owner's window manager now (the view's own while the owner has none).
    CWndManagerEx* OwnersWindows() const;
    ShapeHandle* picture() const { return picture_; }
    ShapeHandle* marker() const { return marker_; }
    int spotX() const { return spotX_; }
    int spotY() const { return spotY_; }
    int mapWidth() const { return mapWidth_; }
    int mapHeight() const { return mapHeight_; }

private:
    CWndManagerEx* wnd_;
    CStageProc* owner_;
    ShapeHandle* picture_ = nullptr;
    ShapeHandle* marker_ = nullptr;
    int spotX_ = 0, spotY_ = 0;
    int mapWidth_ = 0, mapHeight_ = 0;
};

// Where Draw puts the picture and the marker (screen pixels) for a picture of W x H pixels, the
// spot in map units (rows counted upward) on a map of the size, in a control's inclusive
// rectangle; false when nothing is drawn (W of 3 or less, a map width or height of 0 or below).
struct TreasureMapPlacement {
    int pictureX = 0, pictureY = 0;
    int markerX = 0, markerY = 0;
};
bool PlaceTreasureMap(int pictureWidth, int pictureHeight, int spotX, int spotY, int mapWidth, int mapHeight, int left,
                      int top, int right, int bottom, TreasureMapPlacement* out);

// The ten piece controls of a treasure-map panel are taken in an order drawn from a base order
// by ten swaps of position i with position rand() % 10, the generator seeded with the map's
// stored seed (state = state x 214013 + 2531011, rand = bits 16 to 30 of the state), so that a
// map shows its found pieces in the same scattered places every time.
using TreasurePieceOrder = std::array<int, 10>;
inline constexpr TreasurePieceOrder kNormalTreasurePieces = {3, 1, 6, 0, 4, 5, 2, 9, 8, 7};
inline constexpr TreasurePieceOrder kExtendedTreasurePieces = {4, 9, 5, 2, 8, 3, 1, 6, 0, 7};
TreasurePieceOrder ShuffleTreasurePieces(TreasurePieceOrder order, uint32_t seed);

// A treasure-map panel's state as the server keeps it (message 298): the panel kind (0 normal,
// 1 special, 3 and 4 the two extended special maps), the treasure-map id (0: none yet), its
// stage, the found-piece count (the special map: a mask of pieces 1, 2, 4 ... 512), the
// spawn-point index and the shuffle seed.
struct TreasureMapState {
    int panelKind = 0;
    uint32_t mapId = 0;
    int stageId = 0;
    uint32_t pieces = 0;
    uint32_t spawnIndex = 0;
    uint32_t seed = 0;
};

// What a panel of the quest window shows: each piece control shown or hidden, the count text
// ("%2d/10"), the title control and the picture control. Without a map id the picture is
// hidden and the title is text 722; with one the pieces give way to the picture.
struct TreasurePanelPlan {
    std::array<int, 10> pieceControls{};
    std::array<bool, 10> pieceShown{};
    int countControl = 0;
    std::string countText;
    int titleControl = 0;
    int pictureControl = 0;
    bool showPicture = false;
};
// False for a panel kind without a panel.
bool PlanTreasurePanel(const TreasureMapState& state, TreasurePanelPlan* plan);
// The plan carried out on WND_QUEST (nothing while it does not exist): the title is the treasure
// map's name with its stage's name in brackets, and the view shows the stage's small map in the
// picture control with the treasure on a point of the spawn group the record names (rows counted
// from the bottom) within the stage map's size.
void FillTreasureMapPanel(CTreasureMap& view, const TreasureMapState& state);
