// The map viewer proc.
#include "client/app/viewer/stage_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/char_figures.h"
#include "client/world/map/stage.h"
#include "client/world/map/stage_frame.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/objects/room.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/check_path.h"
#include "engine/timing/engine_math.h"
#include "engine/timing/frame_pacing.h"
#include "gfx/depth/zbuffer.h"
#include "platform/input/dxinput.h"

namespace {

int g_viewStageId = 0;
std::string g_viewCharsFile;
int g_viewLight = kViewerDaylight;

// Key codes of the keys the viewer reads.
constexpr int kKeyEscape = 0x01, kKeyUp = 0xC8, kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyDown = 0xD0;

bool Held(int code) { return (InputGetKeyState(code) & 0x80) != 0; }

// The figure of another player, placed on a free cell near the camera's start so that clicks on
// the map can walk it.
constexpr int32_t kWalkerObject = 999;
constexpr int kWalkerSearchRadius = 20;

std::unique_ptr<CBaseProc> MakeStageViewer(CProcManager* manager) { return std::make_unique<CStageViewerProc>(manager); }

}  // namespace

void SetViewStageId(int stageId) { g_viewStageId = stageId; }
int GetViewStageId() { return g_viewStageId; }
void SetViewCharsFile(const char* path) { g_viewCharsFile = path ? path : ""; }
void SetViewLight(int level) { g_viewLight = std::clamp(level, 0, 255); }

void RegisterStageViewer() { RegisterProcFactory(kProcViewStage, MakeStageViewer); }

CStageViewerProc::CStageViewerProc(CProcManager* manager) : CBaseProc(manager) {}

CStageViewerProc::~CStageViewerProc() { Exit(); }

bool CStageViewerProc::Init() {
    const int id = g_viewStageId;
    depth_ = std::make_unique<CZBuffer>();
    stage_ = std::make_unique<CStage>();
    stage_->SetDepthSources(depth_.get(), spriteManager_);
    if (!stage_->Load(id, 0)) {
        DebugPrint("viewstage: stage %d does not load (no Stage record, or its map or tile set is missing)\n", id);
        stage_.reset();
        depth_.reset();
        if (procManager_) procManager_->pendingKind_ = kProcLogo;
        return true;
    }
    // Full daylight unless another light level is asked for (the sprite manager starts dark).
    // The objects of the map's ground floor show, as the pre-game procs set it (the manager
    // starts with no floor, where the characters' layer 0 stays hidden).
    if (spriteManager_) {
        spriteManager_->ambientLevel = uint8_t(g_viewLight);
        spriteManager_->spaceValue = 0;
    }
    // Entered as the in-game proc enters a stage.
    RoomManager().Resize(stage_->Columns(), stage_->Rows(), 20, 20, 80, 80);
    SetCurrentCheckPath(stage_.get());
    // The map's placed objects (scenery, houses, lamps), then the depth map with their scenery.
    if (spriteManager_) {
        PlaceMapEntries(*spriteManager_, stage_->Entries());
        PlaceMapEntries(*spriteManager_, stage_->ExtraEntries());
        stage_->RefreshDepthMap();
        // Dressed characters of the characters file.
        if (!g_viewCharsFile.empty()) {
            std::vector<CharFigure> figures;
            int badLine = 0;
            if (LoadCharFigures(g_viewCharsFile.c_str(), &figures, &badLine))
                charactersPlaced_ = PlaceCharFigures(*spriteManager_, figures);
            else
                DebugPrint("viewstage: the characters file does not load (line %d)\n", badLine);
        }
    }
    int x = 0, y = 0;
    if (GetStageSpawnPoint(id, 1, &x, &y) && (x != 0 || y != 0)) {
        cameraX_ = x, cameraY_ = y;
    } else {
        cameraX_ = stage_->MapWidth() / 2, cameraY_ = stage_->MapHeight() / 2;
    }
    PlaceWalker();
    // The load's time is not owed to the frame pacing (as after the logo's start).
    FrameTimerReset();
    DebugPrint("viewstage: stage %d, %d x %d pixels, camera %d,%d, light %d\n", id, stage_->MapWidth(),
               stage_->MapHeight(), cameraX_, cameraY_, g_viewLight);
    return true;
}

void CStageViewerProc::PlaceWalker() {
    walker_ = 0;
    if (!spriteManager_ || !stage_ || stage_->CellSize() <= 0) return;
    const int c = stage_->CellSize();
    int column = cameraX_ / c, row = cameraY_ / c;
    if (!stage_->IsCellFree(column, row, 1, 3, 1) && !stage_->FindFreeCellNear(&column, &row, kWalkerSearchRadius, 1, 3)) return;
    const int32_t x = stage_->CellToPixelMin(column, 1), y = stage_->CellToPixelMax(row, 1);
    auto* walker = dynamic_cast<CCharObject*>(spriteManager_->CreateObject(kWalkerObject, 0, x << 16, y << 16, 0, 0));
    if (!walker) return;
    walker->occupation = 1;
    stage_->SetOccupied(x, y, walker->occupation);
    walker_ = walker->handle;
}

CCharObject* CStageViewerProc::Walker() const {
    return spriteManager_ ? dynamic_cast<CCharObject*>(spriteManager_->GetObject(walker_)) : nullptr;
}

void CStageViewerProc::Exit() {
    if (stage_ && CurrentCheckPath() == static_cast<ICheckPath*>(stage_.get())) SetCurrentCheckPath(nullptr);
    if (stage_ && spriteManager_) spriteManager_->DeleteAll();
    stage_.reset();
    depth_.reset();
}

bool CStageViewerProc::Process() {
    if (!stage_) return true;
    if (Held(kKeyEscape)) {
        if (CGameWnd* w = GetGameWnd()) w->Close();
        return true;
    }
    const int dx = (Held(kKeyRight) ? kViewerScrollStep : 0) - (Held(kKeyLeft) ? kViewerScrollStep : 0);
    const int dy = (Held(kKeyUp) ? kViewerScrollStep : 0) - (Held(kKeyDown) ? kViewerScrollStep : 0);
    // Map y counts upward, so the up arrow raises the camera's y.
    cameraX_ = std::clamp(cameraX_ + dx, 0, std::max(stage_->MapWidth() - 1, 0));
    cameraY_ = std::clamp(cameraY_ + dy, 0, std::max(stage_->MapHeight() - 1, 0));
    // A left click walks the placed character to the map point under the mouse.
    if (MouseIsPressed(0))
        if (CCharObject* walker = Walker()) {
            int mx = 0, my = 0;
            GetMousePos(&mx, &my);
            const MapView v = stage_->View();
            walker->WalkToPoint(mx + v.viewX, v.mapHeight - v.viewY - 1 + v.verticalOffset - my);
        }
    if (spriteManager_) spriteManager_->UpdateAll();
    return true;
}

bool CStageViewerProc::Draw() {
    if (!stage_) return true;
    StageFrameOptions options;
    const CGameWnd* w = GetGameWnd();
    options.debugAllowed = w && w->debug_ != 0;
    DrawStageFrame(*stage_, spriteManager_, cameraX_, cameraY_, options);
    ++framesDrawn_;
    return true;
}
