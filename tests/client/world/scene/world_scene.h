// The world test scene: the demo content built by worldkit in the scene's own folder (maps, tile
// set, Stage rows loaded through the data library from a small define file), a stage loaded from
// it, a sprite manager with its depth buffer, the fake links, ticks and frames drawn in the
// in-game order and flushed into a 1280 x 720 buffer. World tests add their objects to it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/world/map/stage.h"
#include "client/world/map/stage_frame.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/weather_control.h"
#include "gfx/depth/zbuffer.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/support/test_support.h"

struct SDL_Window;
class CCharObject;

namespace world_test {

class WorldScene {
public:
    static constexpr int kWidth = 1280, kHeight = 720;

    WorldScene();
    ~WorldScene();
    WorldScene(const WorldScene&) = delete;
    WorldScene& operator=(const WorldScene&) = delete;

    // Builds the demo content and the renderer for a screen of width x height; false when a
    // tool failed.
    bool Build(int width = kWidth, int height = kHeight);
    // Loads a Stage id of the demo content (1 town, 2 field, 500 house).
    bool LoadStage(int stageId);
    // The headless input layer and a command-key device whose slots 4 and 6 are the keys the
    // game window gives them (right Alt, right Shift); registered as the first input device.
    bool StartInput();
    void HoldSlot(int slot, bool down);
    // SDL mouse motion through the input layer.
    void MoveMouse(int x, int y);

    void Tick(int count = 1);
    // The weather of a stage weather kind (1 to 5) at density 3, its particles seeded from `seed`,
    // with the six weather sprites made in the scene's folder; frames draw it from then on. False
    // when a tool failed.
    bool StartWeather(int kind, unsigned seed);
    // The weather's ticks with the view over the camera point, as the game runs them.
    void TickWeather(int ticks, int cameraX, int cameraY);
    // The demo's object definitions (content/demo/setting/objects.def) and the named pictures of
    // content/demo/pictures.py ("TREE0", shadows such as "TREEs") as shapes under shape/demo in
    // the scene's folder; false when a tool failed.
    bool LoadDemoObjects(const std::vector<std::string>& pictures);
    // The loaded map's placed entries as objects (as the map viewer places them), then the depth
    // map refreshed with their scenery; the count created.
    int PlaceEntries();
    // The demo's characters: their OBJECT definitions (content/demo/pictures.py), the character
    // tables and drawing order of its chardef.xml (as setting/chardef.xml of the scene's folder),
    // and their pictures from the demo game folder's data2.pak, copied into the scene's folder
    // and mounted (worldview run there finds them too); false when a part is missing.
    bool LoadDemoCharacters();
    // Dressed characters from a description (client/world/chars/char_figures.h), as the map
    // viewer and worldview place them; null entries for lines that made no character, and an
    // empty list for a description that does not parse.
    std::vector<CCharObject*> PlaceCharacters(const std::string& description);

    // Slots 0 and 1 from glyph files made by fonttool from Debian's DejaVu Sans and WenQuanYi
    // Micro Hei (pinned, so pictures do not follow fontconfig); false when a font is missing.
    bool LoadFonts();

    // One frame centred on the camera point, flushed into a width x height buffer.
    std::vector<uint16_t> Frame(int cameraX, int cameraY, const StageFrameOptions& options = {});
    // Records the frame without flushing (benchmarks flush themselves).
    void Record(int cameraX, int cameraY, const StageFrameOptions& options = {});

    // A w x h part of a frame (golden pictures keep the part that shows what they test).
    std::vector<uint16_t> Crop(const std::vector<uint16_t>& frame, int x, int y, int w, int h) const;
    ::testing::AssertionResult MatchesGoldenPart(const std::string& name, const std::vector<uint16_t>& frame, int x, int y,
                                                 int w, int h) const;

    // The screen point of a map point in the current view (x right, y down).
    int ScreenX(int mapX) const;
    int ScreenY(int mapY) const;

    CStage& stage() { return *stage_; }
    CSpriteManager& sprites() { return *sprites_; }
    CZBuffer& depth() { return depth_; }
    RecordingShell& shell() { return shell_; }
    const std::string& folder() const { return dir_.path(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> cd_;
    RecordingShell shell_;
    CZBuffer depth_;
    std::unique_ptr<CSpriteManager> sprites_;
    std::unique_ptr<CStage> stage_;
    int width_ = kWidth, height_ = kHeight;
    bool tablesLoaded_ = false, inputStarted_ = false;
    SDL_Window* window_ = nullptr;
    int device_ = -1;
    std::unique_ptr<CWeatherControl> weather_;
    bool shapesStarted_ = false, weatherSprites_ = false, thingsLoaded_ = false, fontsLoaded_ = false;
    bool charactersLoaded_ = false;
    // Starts the shape system over the scene's shape folder once.
    void StartShapes();
};

// The folder of the demo world descriptions (tools/worldkit/demo).
std::string DemoWorldSource();

}  // namespace world_test
