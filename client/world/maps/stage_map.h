// The large map: the content of the stage-map window's custom control. Page 0 shows the current
// stage's picture with its object markers, auto-fight and auto-gather areas, party members, flag
// points and the labels of places, NPCs and jump points; pages 1 to 6 show the six world
// pictures with a marker, a name or owner and an owner emblem per stage and a blinking marker on
// the current stage.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_handle.h"

struct ShapeHandle;
class CWndManager;
class CSprite;
class CStage;
class StageLink;

constexpr int kStageMapHostId = 557;
constexpr int kStageMapTitleId = 12298;
constexpr int kStageMapPageListId = 12299;
constexpr int kStageMapLayer = 4010;
constexpr int kStageMapQuestLayer = 4011;
constexpr int kStageMapPageListPlane = 4011;
constexpr int kStageMapFillColour = 587;
constexpr int kStageMapFightAreaColour = 64690;
constexpr int kStageMapGatherAreaColour = 38898;
constexpr int kStageMapFirstPageText = 4201;
constexpr int kWorldCount = 6;
constexpr int kWorldSizeSets = 3;
// The left button's mouse code.
constexpr uint32_t kStageMapLeftClick = 0x80000001;

// One place of a world page: picture pixels and the stage id (0: no marker).
struct WorldPlace {
    int32_t x = 0, y = 0;
    uint16_t stageId = 0;
};
struct WorldPage {
    ShapeHandle* picture = nullptr;
    std::vector<WorldPlace> entries;
};

// The screen-size set of a screen width: 0 "800x600" (800 or less), 1 "1024x768", 2 "1280x720"
// (below 1 or above 1024).
int WorldSizeSet(int screenWidth);
const char* WorldSizeSetName(int set);
// The picture number of world w (0 to 5) in a size set: 3w + 1, 3w + 2 or 3w + 3.
int WorldPictureNumber(int world, int set);
// Whether the world page marks the entry's stage as the current one (73 stands for 74 and 75,
// 76 for 77 to 79).
bool IsCurrentWorldStage(int entryStage, int currentStage);

class CStageMap : public IWndCustom {
public:
    // Loads every shape and the eighteen world pages; publishes this object as a script
    // reference of kind "custom content" (ScriptRef()).
    explicit CStageMap(CWndManager* windowManager);
    // Revokes the reference and clears every custom window showing this object.
    ~CStageMap() override;
    CStageMap(const CStageMap&) = delete;
    CStageMap& operator=(const CStageMap&) = delete;

    void LoadWorldPage(int world, int set, const char* pictureName, const char* mapFile);
    void SetStagePicture(const char* name);
    void Attach(WndHandle window);
    void UpdatePageTitle();
    void FillPageList();
    int GetPictureOffsetX() const { return pictureOffsetX_; }
    int GetPictureOffsetY() const { return pictureOffsetY_; }
    int GetPage() const { return page; }
    void SetTitle(const char* title);
    const char* Title() const { return title_; }
    const WorldPage& Page(int world, int set) const { return pages_[world][set]; }

    // IWndCustom: stores the mouse, posts OnCommand (1) with 0, 0 on a left click; Draw picks
    // the page.
    WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) override;
    void Draw(int x, int y) override;
    void Process() override {}

    void DrawWorldPage(int world);
    void DrawStagePage();
    // The label adjustment of a world page for the screen width.
    static void AdjustWorldLabel(int screenWidth, int stageId, int* x, int* y);

    uint32_t ScriptRef() const { return scriptRef_; }
    bool WorldBlinkPhase() const { return worldPhase_; }
    bool StageBlinkPhase() const { return stagePhase_; }

    // Fields in the design's order (the shapes are private below).
    int mouseX = 0, mouseY = 0;
    CWndManager* windowManager = nullptr;
    bool stageMarkers = true;
    bool stageLabels = true;
    bool worldOwners = false;
    bool worldNames = true;
    std::string selectedLabel;
    int page = 0;
    int currentStage = 0;

private:
    // The common start: the window, the own character, the title, the icon and the fill. Null
    // when nothing is to be drawn.
    CWndBase* BeginPage(CWndBase** host);
    void StepBlink(int* counter, bool* phase);
    bool MapPoint(int32_t x, int32_t y, int* sx, int* sy) const;
    bool CellPoint(int column, int row, int* sx, int* sy) const;
    ShapeHandle* PairShape(ShapeHandle* const pair[2], bool phase) const { return phase ? pair[0] : pair[1]; }
    // The passes of the stage page.
    bool DrawStagePicture(CWndBase* host, CStage* stage);
    void DrawRobotAreas(CStage* stage);
    void DrawObjectMarkers(StageLink* link, CSprite* own);
    void DrawPositions(StageLink* link, CSprite* own, CStage* stage);
    void DrawLabels(StageLink* link, CSprite* own);
    void DrawJumpPoints(StageLink* link, CSprite* own);
    void DrawFlagPoints(StageLink* link, CStage* stage);

    char title_[32] = {};
    ShapeHandle* stagePicture_ = nullptr;
    ShapeHandle* own_[2] = {};
    ShapeHandle* trackedNpc_[2] = {};
    ShapeHandle* highlighted_[2] = {};
    ShapeHandle* party_[5][2] = {};
    ShapeHandle* quest_[3][2] = {};
    ShapeHandle* currentStage_[2] = {};
    ShapeHandle* otherPlayer_ = nullptr;
    ShapeHandle* monster_ = nullptr;
    ShapeHandle* npc_ = nullptr;
    ShapeHandle* staticObject_ = nullptr;
    ShapeHandle* selectedFrame_ = nullptr;
    ShapeHandle* emblem_ = nullptr;
    ShapeHandle* npcPlates_[8] = {};
    ShapeHandle* placePlates_[8] = {};
    int pictureOffsetX_ = 0, pictureOffsetY_ = 0;
    std::array<std::array<WorldPage, kWorldSizeSets>, kWorldCount> pages_;
    ShapeHandle* flagPoints_[2] = {};
    int worldCounter_ = 0, stageCounter_ = 0;
    bool worldPhase_ = false, stagePhase_ = false;
    // The frame of the stage page being drawn: the host's corner, the scaled picture size and
    // the map size.
    int hostLeft_ = 0, hostTop_ = 0;
    int64_t scaledW_ = 0, scaledH_ = 0, mapW_ = 0, mapH_ = 0;
    uint32_t scriptRef_ = 0;
};

class CMiniMap;
// What map entry tells both maps: the mini map's markers and the stage page's markers (on, off
// on the stages whose display name turns the overlays off), both titles, the stage picture (the
// large map's is its "m" twin), the current stage; then each map is hosted by the window its Lua
// global names ("WND_MINIMAP", "WND_STAGEMAP"), as the scripts' opening of the maps does.
void EnterStageMaps(CMiniMap& mini, CStageMap& big, const char* title, const char* picture, int stageId,
                    bool markers = true);
