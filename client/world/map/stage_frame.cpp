// The in-game frame order over a stage and its map objects.
#include "client/world/map/stage_frame.h"

#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/terrain/icon_map.h"

void DrawStageFrame(CStage& stage, CSpriteManager* sprites, int cameraX, int cameraY, const StageFrameOptions& options) {
    stage.SetView(cameraX, cameraY);
    CheckTerrainCacheStart();
    stage.DrawBackground(0, 0, options.debugAllowed, options.forceOverlay);
    if (options.depthRows) stage.DrawDepthRowOverlay(0, 0);
    if (!sprites) return;
    sprites->Clear();
    sprites->DrawAll();
    // The weather is drawn here once the stage has one.
    sprites->Apply(stage.ViewX(), stage.ViewY());
}
