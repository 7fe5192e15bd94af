// The in-game frame order over a stage and its map objects.
#include "client/world/map/stage_frame.h"

#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/terrain/icon_map.h"
#include "engine/util/weather_control.h"

// Both functions move the stage's view first, because the light pass and the weather ticks take
// the origin the stage reports afterwards, not the camera point passed in.
void DrawStageFrame(CStage& stage, CSpriteManager* sprites, int cameraX, int cameraY, const StageFrameOptions& options) {
    stage.SetView(cameraX, cameraY);
    CheckTerrainCacheStart();
    stage.DrawBackground(0, 0, options.debugAllowed, options.forceOverlay);
    if (options.depthRows) stage.DrawDepthRowOverlay(0, 0);
    if (sprites) {
        sprites->Clear();
        sprites->DrawAll();
    }
    if (options.weather)
        if (CWeatherEffect* effect = options.weather->Effect()) effect->DrawFrame();
    // The light pass comes last, once objects and weather are drawn.
    if (sprites) sprites->Apply(stage.ViewX(), stage.ViewY());
}

void StepStageWeather(CStage& stage, CWeatherControl& weather, int cameraX, int cameraY, int ticks) {
    stage.SetView(cameraX, cameraY);
    // With zero or negative ticks the view still moves but the weather stays as it was.
    for (int i = 0; i < ticks; ++i) weather.Update(stage.ViewX(), stage.ViewY(), 0);
}
