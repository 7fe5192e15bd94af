// The map viewer: a debug proc that shows a stage of the game data before the in-game proc
// exists. With the Debug setting on, the start option "-viewstage <stage id>" enters it instead
// of the logo proc; it loads the stage as the in-game proc enters one, draws each frame in the
// in-game order, scrolls the camera with the arrow keys, shows the cell overlay while the
// command key of input slot 6 (right Shift) is held and quits on Escape. A character stands near
// the camera's start; a left click on the map walks it there. A second argument names a file of
// dressed characters to stand on the map (client/world/chars/char_figures.h, read through the
// file layer, e.g. "setting\viewchars.txt" of the demo). The map is lit as in full daylight
// unless VEYRUN_VIEW_LIGHT names another light level (0 dark to 255, the game's night is 64 to
// 128). A stage that does not
// load is reported on the debug output and the normal start follows.
#pragma once
#include <memory>

#include "client/app/procs/proc_manager.h"

class CCharObject;
class CStage;
class CZBuffer;

// A proc kind of its own, outside the kinds of the game.
constexpr int kProcViewStage = kProcDebugTool;
// Camera pixels per tick while an arrow key is held.
constexpr int kViewerScrollStep = 8;
// The light level the viewer shows unless another is asked for: full daylight (the game's noon).
constexpr int kViewerDaylight = 255;

// The stage id the next viewer proc loads ("-viewstage" stores it).
void SetViewStageId(int stageId);
int GetViewStageId();
// The characters file the next viewer proc places (null or "" for none; "-viewstage" stores it).
void SetViewCharsFile(const char* path);
// The light level (0 to 255) the next viewer proc shows ("-viewstage" stores VEYRUN_VIEW_LIGHT's).
void SetViewLight(int level);

class CStageViewerProc : public CBaseProc {
public:
    explicit CStageViewerProc(CProcManager* manager);
    ~CStageViewerProc() override;

    bool Init() override;
    void Exit() override;
    bool Process() override;
    bool Draw() override;

    bool Loaded() const { return stage_ != nullptr; }
    int CameraX() const { return cameraX_; }
    int CameraY() const { return cameraY_; }
    CStage* stage() const { return stage_.get(); }
    int FramesDrawn() const { return framesDrawn_; }
    // The character that clicks walk (null when none could be placed).
    CCharObject* Walker() const;
    int CharactersPlaced() const { return charactersPlaced_; }

private:
    void PlaceWalker();

    std::unique_ptr<CZBuffer> depth_;
    std::unique_ptr<CStage> stage_;
    int cameraX_ = 0, cameraY_ = 0;
    int framesDrawn_ = 0;
    uint32_t walker_ = 0;
    int charactersPlaced_ = 0;
};

// Registers the viewer's factory with the proc manager (the program does at start-up).
void RegisterStageViewer();
