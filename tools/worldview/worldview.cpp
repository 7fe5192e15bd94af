// worldview: the map maker's view of a map as the game draws it.
//   worldview MAP TILESET --at X,Y [--size WxH] [--overlay] [--depth] [--objects FILE]...
//             [--ambient LEVEL] [--weather KIND [--weather-ticks N] [--seed S]] [--chars FILE]
//             -o view.png
// renders the view centred on the map point (X, Y) (map y counts upward from the bottom) at the
// screen size (default 1280 x 720), through the same stage, frame order and renderer as the
// client, optionally with the cell overlay and the depth-row overlay, and with a stage weather
// (kind 1 to 5 at density 3, its particles seeded from S (default 1) and run N logic ticks,
// default 120, before the picture). With --objects (the OBJECT definition files the client loads,
// e.g. setting\objects.def) the map's placed entries stand on it as map objects (scenery,
// houses, lamps with their lights) and hide what is behind them through the depth map, as in the
// game; --ambient darkens the view to that light level (0 to 254; 255, the default, is unlit)
// around the objects' lights. --chars places dressed characters described in FILE (one a line,
// client/world/chars/char_figures.h), drawn in the order of "setting\chardef.xml" with the
// character tables of that file. Data is read as the client reads it: loose files of the
// current folder, then the client's archives found there (run in a game folder, the weather
// finds its sprites). The PNG is written to a temporary file and renamed into place. Status 0 on
// success, 1 when the map or tile set does not load or the picture cannot be written, 2 on a
// usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/data/loader/game_folder.h"
#include "client/data/tables/chardef.h"
#include "client/world/chardef/char_def.h"
#include "client/world/chars/char_figures.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/map/stage.h"
#include "client/world/map/stage_frame.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/objects/sf_effect.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "engine/util/weather_control.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/image/png_picture.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kMaxSide = 8192;

int Usage() {
    std::fprintf(stderr,
                 "usage: worldview MAP TILESET --at X,Y [--size WxH] [--overlay] [--depth] [--objects FILE]...\n"
                 "                 [--ambient LEVEL] [--weather KIND [--weather-ticks N] [--seed S]] [--chars FILE]\n"
                 "                 -o view.png\n");
    return 2;
}

bool ParsePair(const char* text, char separator, long* a, long* b) {
    char* end = nullptr;
    *a = std::strtol(text, &end, 10);
    if (end == text || *end != separator) return false;
    const char* second = end + 1;
    *b = std::strtol(second, &end, 10);
    return end != second && *end == '\0';
}

bool ParseNumber(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    *out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && *out >= low && *out <= high;
}

// The game window's values the world reads: the screen size the stage takes its view from, and
// the shadows on.
class ViewHost : public UiHost {
public:
    ViewHost(int w, int h) : w_(w), h_(h) { SetUiHost(this); }
    ~ViewHost() override { SetUiHost(nullptr); }
    int ScreenWidth() const override { return w_; }
    int ScreenHeight() const override { return h_; }
    bool ShadowSwitch() const override { return true; }

private:
    int w_, h_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> files, objectFiles;
    const char* out = nullptr;
    const char* charsFile = nullptr;
    long x = 0, y = 0, w = 1280, h = 720;
    long weatherKind = 0, weatherTicks = 120, seed = 1, ambient = 255;
    bool haveAt = false;
    StageFrameOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--at") && i + 1 < argc) {
            if (!ParsePair(argv[++i], ',', &x, &y)) return Usage();
            haveAt = true;
        } else if (!std::strcmp(a, "--size") && i + 1 < argc) {
            if (!ParsePair(argv[++i], 'x', &w, &h)) return Usage();
        } else if (!std::strcmp(a, "--overlay")) {
            options.forceOverlay = true;
        } else if (!std::strcmp(a, "--depth")) {
            options.depthRows = true;
        } else if (!std::strcmp(a, "--ambient") && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 0, 255, &ambient)) return Usage();
        } else if (!std::strcmp(a, "--objects") && i + 1 < argc) {
            objectFiles.push_back(argv[++i]);
        } else if (!std::strcmp(a, "--weather") && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 1, 5, &weatherKind)) return Usage();
        } else if (!std::strcmp(a, "--weather-ticks") && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 0, 1000000, &weatherTicks)) return Usage();
        } else if (!std::strcmp(a, "--seed") && i + 1 < argc) {
            if (!ParseNumber(argv[++i], 0, UINT32_MAX, &seed)) return Usage();
        } else if (!std::strcmp(a, "--chars") && i + 1 < argc) {
            charsFile = argv[++i];
        } else if (!std::strcmp(a, "-o") && i + 1 < argc) {
            out = argv[++i];
        } else if (a[0] == '-') {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2 || !out || !haveAt) return Usage();
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN ||
        y > INT32_MAX)
        return Usage();

    // Loose files first, then the archives of the current folder, as the client reads data.
    EngineInit();
    PakInit();
    MountGameArchives();
    InitShapeSystem("shape");
    if (StartRenderer() != 1) {
        std::fprintf(stderr, "worldview: the renderer did not start\n");
        return 1;
    }
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    SetScreenSize(width, height);
    SetClipRect(0, 0, width, height);
    int status = 0;
    for (const char* f : objectFiles) {
        if (LoadThingsFile(f) < 0) {
            std::fprintf(stderr, "worldview: the object definitions %s do not load\n", f);
            status = 1;
        }
    }
    std::vector<CharFigure> figures;
    if (status == 0 && charsFile) {
        int badLine = 0;
        if (!LoadCharFigures(charsFile, &figures, &badLine)) {
            std::fprintf(stderr, "worldview: the characters %s do not load (line %d)\n", charsFile, badLine);
            status = 1;
        }
        LoadCharDefTables(kCharDefFilePath);
        LoadCharDef();
    }
    if (status == 0) {
        ViewHost host(width, height);
        CZBuffer depth;
        CSpriteManager sprites;
        sprites.Init();
        sprites.SetViewSize(width, height);
        sprites.ambientLevel = static_cast<uint8_t>(ambient);
        CStage stage;
        stage.SetDepthSources(&depth, &sprites);
        if (!stage.LoadFiles(files[0], files[1], nullptr, 0)) {
            std::fprintf(stderr, "worldview: %s with %s does not load\n", files[0], files[1]);
            status = 1;
        } else {
            if (!objectFiles.empty()) {
                // The shared pictures of the definitions, then the map's entries standing on it.
                ResetSharedShapes();
                sprites.Init();
                PlaceMapEntries(sprites, stage.Entries());
                PlaceMapEntries(sprites, stage.ExtraEntries());
                stage.RefreshDepthMap();
            }
            // Without an own character the view is that of one on the ground floor (space value 0),
            // so the characters on ground cells show after their update.
            if (!figures.empty()) sprites.spaceValue = 0;
            if (PlaceCharFigures(sprites, figures) != static_cast<int>(figures.size()))
                std::fprintf(stderr, "worldview: some characters name an OBJECT that makes no character\n");
            if (!objectFiles.empty() || !figures.empty()) sprites.UpdateAll();
            std::unique_ptr<CWeatherControl> weather;
            if (weatherKind != 0) {
                RegisterSFEffect();
                weather = std::make_unique<CWeatherControl>();
                CrtRandSeed(static_cast<uint32_t>(seed));
                weather->Start(static_cast<int>(weatherKind), 3, 0, 0);
                StepStageWeather(stage, *weather, static_cast<int>(x), static_cast<int>(y), static_cast<int>(weatherTicks));
                options.weather = weather.get();
            }
            DrawStageFrame(stage, &sprites, static_cast<int>(x), static_cast<int>(y), options);
            std::vector<uint16_t> pixels(static_cast<size_t>(width) * height, 0);
            RenderToBuffer(pixels.data(), width * 2);
            if (!SavePngFile(out, pixels.data(), width, height)) {
                std::fprintf(stderr, "worldview: cannot write %s\n", out);
                status = 1;
            }
        }
    }
    ResetSharedShapes();
    FreeAllThings();
    FreeCharDefTables();
    ShutdownRenderer();
    ShutdownShapes();
    PakUnmountAllPaks();
    PakShutdown();
    EngineShutdown();
    return status;
}
