// The treasure map view: the custom content of control 12315 in the quest window, a cut-out of a
// map picture with a marker on the treasure's spot. The stage proc owns four of them from its
// construction until it leaves the world; the pictures and spots are set by the treasure-map
// functions of the game library when they exist.
#pragma once
#include <array>
#include <cstdint>

#include "client/ui/wnd/wnd_base.h"

class CWndManagerEx;
class CStageProc;
struct ShapeHandle;

class CTreasureMap : public IWndCustom {
public:
    // Loads "nullshp" as the picture (an empty placeholder) and the marker shape.
    CTreasureMap(CWndManagerEx* wnd, CStageProc* owner);

    // The view takes no input.
    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override { return handle; }
    // The cut-out and the marker come with the treasure-map feature.
    void Draw(int x, int y) override {}

    CWndManagerEx* wndManager() const { return wnd_; }
    CStageProc* owner() const { return owner_; }
    ShapeHandle* picture() const { return picture_; }
    ShapeHandle* marker() const { return marker_; }

private:
    CWndManagerEx* wnd_;
    CStageProc* owner_;
    ShapeHandle* picture_ = nullptr;
    ShapeHandle* marker_ = nullptr;
    int spotX_ = 0, spotY_ = 0;
    int mapWidth_ = 0, mapHeight_ = 0;
};

// The ten piece controls of a treasure-map panel are taken in an order drawn from a base order
// by ten swaps of position i with position rand() % 10, the generator seeded with the map's
// stored seed (state = state x 214013 + 2531011, rand = bits 16 to 30 of the state), so that a
// map shows its found pieces in the same scattered places every time.
using TreasurePieceOrder = std::array<int, 10>;
inline constexpr TreasurePieceOrder kNormalTreasurePieces = {3, 1, 6, 0, 4, 5, 2, 9, 8, 7};
inline constexpr TreasurePieceOrder kExtendedTreasurePieces = {4, 9, 5, 2, 8, 3, 1, 6, 0, 7};
TreasurePieceOrder ShuffleTreasurePieces(TreasurePieceOrder order, uint32_t seed);
