// The world test scene.
#include "tests/client/world/scene/world_scene.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chardef/char_def.h"
#include "client/world/chars/char_figures.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/objects/sf_effect.h"
#include "engine/charset/charset.h"
#include "engine/config/ini_store.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "gfx/font/font_slots.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "platform/input/dxinput.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/client/world/map/map_test_support.h"
#include "tests/support/fixture_cache.h"

namespace world_test {

namespace {
// The game window's command keys up to slot 6 (right Alt is slot 4, right Shift slot 6).
constexpr int kSceneCommandKeys[] = {41, 29, 157, 56, 184, 42, 54};
}  // namespace

std::string DemoWorldSource() { return testing_support::SourceDir() + "/tools/worldkit/demo"; }

WorldScene::WorldScene() = default;

// Every flag tested here was set by the Build, Load or Start method that began that part, mostly
// before the step that could fail, so a scene that stopped halfway still releases what it began.
// Objects and shared pictures go before the definitions and shapes they were made from, and the
// working directory is given up last.
WorldScene::~WorldScene() {
    weather_.reset();
    if (fontsLoaded_) ResetFonts();
    if (sprites_) sprites_->DeleteAll();
    ResetSharedShapes();
    if (thingsLoaded_) {
        FreeAllThings();
        IniClose();
    }
    if (charactersLoaded_) {
        FreeCharDefTables();
        ResetCharDef();
        ResetCharObjectCaches();
        PakShutdown();
    }
    if (shapesStarted_) {
        SetWeatherEffectFactory(nullptr);
        ShutdownShapes();
    }
    // The stage was handed a plain pointer to the sprite manager in Build, so it has to go before
    // the manager does.
    stage_.reset();
    if (sprites_) sprites_->DeleteAll();
    sprites_.reset();
    // The depth rows and the draw list are global render state that outlives a scene; both are
    // emptied so the next scene does not start with rows or commands from this one.
    SetDepthRows(nullptr, 0, 0);
    ResetDrawList();
    if (tablesLoaded_) {
        FreeXmlDefine();
        FreeStringTables();
    }
    if (inputStarted_) {
        InputShutdown();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    ShutdownRenderer();
    cd_.reset();
}

// Must come first: it creates the sprite manager and the stage that the other methods use, but
// loads no stage, which is left to LoadStage. A false return can leave the scene partly built, and
// only the destructor cleans that up.
bool WorldScene::Build(int width, int height) {
    width_ = width, height_ = height;
    shell_.screenWidth = width, shell_.screenHeight = height;
    // Later steps name files relative to the scene's folder ("define.xml", "shape", "data2.pak",
    // "half.fnt"), so the change of directory precedes them all and lasts as long as the scene.
    cd_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
    if (map_test::Worldkit({"demo", DemoWorldSource(), "-o", dir_.path()}) != 0) return false;
    testing_support::WriteFile(dir_ / "define.xml", R"(<root><stage load="setting/stage.xml"/></root>)");
    CreateStringArena();
    // The table stores need their room, spec->max records each, before LoadStageTable runs. The
    // flag follows at once, so the destructor frees them even if that load fails.
    for (const TableSpec* spec : {&kStageTable, &kFurnitureTable}) spec->store->Allocate(static_cast<size_t>(spec->max));
    tablesLoaded_ = true;
    if (!LoadStageTable("define.xml")) return false;
    if (StartRenderer() != 1) return false;
    g_render.frameSkip = g_render.flushSuppress = false;
    SetScreenSize(width, height);
    SetClipRect(0, 0, width, height);
    sprites_ = std::make_unique<CSpriteManager>();
    if (!sprites_->Init()) return false;
    sprites_->SetViewSize(width, height);
    sprites_->ambientLevel = 255;  // unlit unless a test sets a level
    stage_ = std::make_unique<CStage>();
    stage_->SetDepthSources(&depth_, sprites_.get());
    return true;
}

// Returns false when Build has not made a stage. The global check path is pointed at this scene's
// stage only after a successful load; on failure it keeps its former value.
bool WorldScene::LoadStage(int stageId) {
    if (!stage_ || !stage_->Load(stageId, 0)) return false;
    SetCurrentCheckPath(stage_.get());
    return true;
}

bool WorldScene::StartInput() {
    // SDL picks its video driver while the subsystem starts, so the variable has to be set before
    // that call. The dummy driver lets the tests run without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Set before the window exists, so the destructor shuts the video subsystem down even when a
    // later step here fails; it checks window_ separately for that reason.
    inputStarted_ = true;
    window_ = SDL_CreateWindow("", 0, 0, width_, height_, 0);
    if (!window_ || !InputStart(nullptr, window_, 1)) return false;
    SetInputViewport(width_, height_, width_, height_);
    device_ = InputCreateDevice(kInputKeyboard, 0);
    if (device_ < 0) return false;
    InputResetDevice(device_);
    // A key's slot is its place in this sequence: 184 is added fifth and becomes slot 4, 54 is
    // added seventh and becomes slot 6. Reordering the array would change which key HoldSlot has
    // to send.
    for (int code : kSceneCommandKeys) InputAddKey(device_, code);
    shell_.inputDevice = device_;
    // Events left over from creating the window are used up here, so the first HoldSlot or
    // MoveMouse starts from a settled state.
    SDL_Event e;
    while (SDL_PollEvent(&e)) InputHandleEvent(e);
    InputUpdate();
    return true;
}

// Sends a real SDL key event through the input layer instead of setting state directly. The key
// stays down over later frames until a call with down = false. Needs StartInput first.
void WorldScene::HoldSlot(int slot, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Slots 4 and 6 have a scancode of their own; any other number sends the grave key, so a test
    // that needs another slot has to add its case here.
    e.key.keysym.scancode = slot == 4 ? SDL_SCANCODE_RALT : slot == 6 ? SDL_SCANCODE_RSHIFT : SDL_SCANCODE_GRAVE;
    SDL_PushEvent(&e);
    SDL_Event got;
    while (SDL_PollEvent(&got)) InputHandleEvent(got);
    InputUpdate();
}

// The position is in screen pixels, as ScreenX and ScreenY return it: StartInput gives the
// viewport the same size as the window, so nothing is scaled.
void WorldScene::MoveMouse(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    SDL_Event got;
    while (SDL_PollEvent(&got)) InputHandleEvent(got);
    InputUpdate();
}

// Advances the map objects only. Weather has its own clock in TickWeather, and nothing is drawn
// until Record or Frame.
void WorldScene::Tick(int count) {
    for (int i = 0; i < count; ++i) sprites_->UpdateAll();
}

// Shared by the object, character and weather loaders, which may run in any order in one scene;
// the flag makes every call after the first do nothing.
void WorldScene::StartShapes() {
    if (shapesStarted_) return;
    InitShapeSystem("shape");
    RegisterSFEffect();
    shapesStarted_ = true;
}

// Pictures pass through three stages: the script draws a PNG for each name and prints its hot
// spot, shapetool encodes each PNG into shape/demo, and the definitions that refer to the shapes
// are loaded last.
bool WorldScene::LoadDemoObjects(const std::vector<std::string>& pictures) {
    const std::string source = testing_support::SourceDir() + "/content/demo";
    std::vector<std::string> argv = {"python3", source + "/pictures.py", dir_.path()};
    argv.insert(argv.end(), pictures.begin(), pictures.end());
    std::vector<std::string> files;
    for (const std::string& name : pictures) files.push_back(name + ".png");
    std::string spots;
    if (testing_support::RunToolCachedInto(argv, dir_.path(), files, {source + "/pictures.py"}, &spots) != 0) return false;
    const std::string shapetool = std::string(VEYRUN_BINARY_DIR) + "/tools/shapetool/shapetool";
    std::filesystem::create_directories(dir_ / "shape/demo");
    size_t made = 0;
    for (size_t at = 0; at < spots.size();) {
        // The last line may lack its newline: find then gives npos, which min cuts to the text's
        // length. For "A 1\nB 2" the lines end at 3 and 7, and at = 8 ends the loop.
        const size_t end = std::min(spots.find('\n', at), spots.size());
        const std::string line = spots.substr(at, end - at);
        at = end + 1;
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string name = line.substr(0, blank), png = dir_ / (name + ".png");
        const std::string shp = dir_ / ("shape/demo/" + name + ".shp");
        if (testing_support::RunToolCached({shapetool, "encode", "--hotspot", line.substr(blank + 1), shp, png}, shp,
                                           {png}) != 0)
            return false;
        ++made;
    }
    // A requested picture for which the script printed no hot spot is caught here by the count,
    // not later as a missing shape.
    if (made != pictures.size()) return false;
    StartShapes();
    thingsLoaded_ = true;
    if (LoadThingsFile((source + "/setting/objects.def").c_str()) < 0) return false;
    // The shared pictures (floating numbers) are taken when the manager starts, after the
    // definitions, as the game loads them.
    ResetSharedShapes();
    return sprites_->Init();
}

bool WorldScene::LoadDemoCharacters() {
    const std::string source = testing_support::SourceDir() + "/content/demo";
    const std::string pak = std::string(VEYRUN_BINARY_DIR) + "/demo/game/data2.pak";
    std::error_code error;
    std::filesystem::create_directories(dir_ / "setting");
    if (!std::filesystem::copy_file(pak, dir_ / "data2.pak", std::filesystem::copy_options::overwrite_existing, error) ||
        !std::filesystem::copy_file(source + "/setting/chardef.xml", dir_ / "setting/chardef.xml",
                                    std::filesystem::copy_options::overwrite_existing, error))
        return false;
    std::string definitions;
    // With -c, Python puts the first extra argument in sys.argv[1], so the source folder becomes
    // the import path of the pictures module.
    if (testing_support::RunTool({"python3", "-c",
                                  "import sys; sys.path.insert(0, sys.argv[1]); import pictures; "
                                  "sys.stdout.write(pictures.character_definitions())",
                                  source},
                                 &definitions) != 0)
        return false;
    testing_support::WriteFile(dir_ / "chars.def", definitions);
    if (!charactersLoaded_) {
        PakInit();
        charactersLoaded_ = true;
        if (PakMount("data2.pak", 0) <= 0) return false;
    }
    StartShapes();
    thingsLoaded_ = true;
    if (LoadThingsFile("chars.def") < 0) return false;
    // Old tables and the caches filled from them are dropped around the reload, so a second call
    // does not mix old and new character data.
    FreeCharDefTables();
    LoadCharDefTables(kCharDefFilePath);
    ResetCharDef();
    ResetCharObjectCaches();
    if (!LoadCharDef()) return false;
    ResetSharedShapes();
    return sprites_->Init();
}

// A description that does not parse gives an empty list; otherwise there is one entry per figure,
// in the order of the description. The objects are made in the scene's sprite manager, so callers
// must not delete them.
std::vector<CCharObject*> WorldScene::PlaceCharacters(const std::string& description) {
    std::vector<CharFigure> figures;
    std::vector<CCharObject*> placed;
    if (!ParseCharFigures(description, &figures)) return placed;
    // Seen as an own character on the ground floor sees them (worldview does the same).
    sprites_->spaceValue = 0;
    for (const CharFigure& f : figures) placed.push_back(PlaceCharFigure(*sprites_, f));
    return placed;
}

int WorldScene::PlaceEntries() {
    const int made = PlaceMapEntries(*sprites_, stage_->Entries()) + PlaceMapEntries(*sprites_, stage_->ExtraEntries());
    // Placed scenery counts in the depth map, so the map is rebuilt once after both lists are in;
    // objects added later need their own refresh.
    stage_->RefreshDepthMap();
    return made;
}

bool WorldScene::LoadFonts() {
    const std::string fonttool = std::string(VEYRUN_BINARY_DIR) + "/tools/fonttool/fonttool";
    auto match = [](const char* pattern) {
        std::string out;
        return testing_support::RunTool({"fc-match", "-f", "%{file}", pattern}, &out) == 0 ? out : std::string();
    };
    // fc-match answers with the closest installed font, so an empty result means that the tool
    // failed, not that this very font is absent.
    const std::string dejavu = match("DejaVu Sans:lang=en"), wqy = match("WenQuanYi Micro Hei");
    if (dejavu.empty() || wqy.empty()) return false;
    if (testing_support::RunToolCached({fonttool, "glyphfont", "--half", "--codepage", "950", dejavu, "12", "half.fnt"},
                                       "half.fnt", {dejavu}) != 0 ||
        testing_support::RunToolCached({fonttool, "glyphfont", "--codepage", "950", wqy, "12", "full.fnt"}, "full.fnt",
                                       {wqy}) != 0)
        return false;
    std::string define = "<define>";
    // Slots 0 and 1 get the same two font files, so text drawn with either looks alike.
    for (const char* id : {"0", "1"})
        define += std::string("<font id=\"") + id +
                  "\" englishfont=\"half.fnt\" englishtype=\"16\" chinesefont=\"full.fnt\" chinesetype=\"16\"/>";
    testing_support::WriteFile(dir_ / "fonts.xml", define + "</define>");
    // Big5 is the character set of code page 950, for which both fonts were made above; the two
    // have to agree for characters to find their glyphs.
    CharSetSelectByName("big5");
    ResetFonts();
    fontsLoaded_ = true;
    if (!InitFonts("fonts.xml")) return false;
    SelectFontSlot(0);
    return GetHalfFontWidth() > 0;
}

bool WorldScene::StartWeather(int kind, unsigned seed) {
    // The pictures are made once per scene, and the flag is set only when all of them are encoded,
    // so a failed attempt is repeated in full.
    if (!weatherSprites_) {
        const char* names[] = {"SF_RainDrop1", "SF_RainDrop", "SF_RainDrop2", "SF_SnowBall", "SF_SPetal04", "SF_SPetal03"};
        std::vector<std::string> argv = {"python3", testing_support::SourceDir() + "/tests/client/world/objects/weather_pictures.py",
                                         dir_.path()};
        for (const char* n : names) argv.push_back(n);
        if (testing_support::RunTool(argv) != 0) return false;
        const std::string shapetool = std::string(VEYRUN_BINARY_DIR) + "/tools/shapetool/shapetool";
        std::filesystem::create_directories(dir_ / "shape");
        for (const char* n : names) {
            const std::string shp = dir_ / ("shape/" + std::string(n) + ".shp"), png = dir_ / (std::string(n) + ".png");
            if (testing_support::RunToolCached({shapetool, "encode", shp, png}, shp, {png}) != 0) return false;
        }
        StartShapes();
        weatherSprites_ = true;
    }
    weather_ = std::make_unique<CWeatherControl>();
    // Seeding comes after the control is constructed and right before Start, so the same kind,
    // seed and ticks give the same picture; the weather test compares two such runs.
    CrtRandSeed(seed);
    weather_->Start(kind, 3, 0, 0);
    return weather_->Effect() != nullptr;
}

void WorldScene::TickWeather(int ticks, int cameraX, int cameraY) {
    if (weather_) StepStageWeather(*stage_, *weather_, cameraX, cameraY, ticks);
}

// Fills the draw list without rendering it, so a test can add its own commands, such as a
// depth-tested rectangle, before it calls RenderToBuffer. A weather passed by the caller wins over
// the scene's own; before StartWeather that is null.
void WorldScene::Record(int cameraX, int cameraY, const StageFrameOptions& options) {
    StageFrameOptions withWeather = options;
    if (!withWeather.weather) withWeather.weather = weather_.get();
    DrawStageFrame(*stage_, sprites_.get(), cameraX, cameraY, withWeather);
}

std::vector<uint16_t> WorldScene::Frame(int cameraX, int cameraY, const StageFrameOptions& options) {
    Record(cameraX, cameraY, options);
    std::vector<uint16_t> pixels(static_cast<size_t>(width_) * height_, 0);
    // The row pitch is in bytes and a pixel takes two: a 640-pixel row is 1280 bytes.
    RenderToBuffer(pixels.data(), width_ * 2);
    return pixels;
}

// The result is w x h even where the part leaves the frame; pixels outside stay 0. With x = -10
// the first ten columns are 0 and column 10 holds frame column 0.
std::vector<uint16_t> WorldScene::Crop(const std::vector<uint16_t>& frame, int x, int y, int w, int h) const {
    std::vector<uint16_t> part(static_cast<size_t>(w) * h, 0);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (x + c >= 0 && x + c < width_ && y + r >= 0 && y + r < height_)
                part[static_cast<size_t>(r) * w + c] = frame[static_cast<size_t>(y + r) * width_ + x + c];
    return part;
}

::testing::AssertionResult WorldScene::MatchesGoldenPart(const std::string& name, const std::vector<uint16_t>& frame, int x,
                                                         int y, int w, int h) const {
    return MatchesGolden(name, Crop(frame, x, y, w, h), w, h);
}

// Uses the stage's current view, so call it after a Record or Frame with the camera in question.
int WorldScene::ScreenX(int mapX) const { return mapX - stage_->ViewX(); }
// Map y grows upwards and screen rows downwards, hence the flip. With a map height of 960, a view
// y of 112 and an offset of -8, map y 839 gives 960 - 839 - 1 - 112 - 8 = 0, the top row.
int WorldScene::ScreenY(int mapY) const {
    return stage_->MapHeight() - mapY - 1 - stage_->ViewY() + stage_->VerticalOffset();
}

}  // namespace world_test
