// One frame of the game world in the in-game order, shared by everything that shows a stage
// (the map viewer, worldview, the world test scene and its benchmark): the view moved to the
// camera, the background, the light map cleared, the map objects drawn, the weather, then the
// light pass.
#pragma once

class CStage;
class CSpriteManager;
class CWeatherControl;

struct StageFrameOptions {
    bool debugAllowed = false;  // the overlays may show while their input slots are held
    bool forceOverlay = false;  // the cell overlay regardless of input
    bool depthRows = false;     // the depth-row overlay regardless of input
    CWeatherControl* weather = nullptr;  // the stage's weather, drawn after the objects
};

// Fills the terrain cache for the new view, then records the frame (nothing is flushed). The
// sprite manager may be null (no objects, no lights).
void DrawStageFrame(CStage& stage, CSpriteManager* sprites, int cameraX, int cameraY, const StageFrameOptions& options);
// The weather's logic ticks as the game runs them: the view moved to the camera point, then one
// controller update with the view origin per tick.
void StepStageWeather(CStage& stage, CWeatherControl& weather, int cameraX, int cameraY, int ticks);
