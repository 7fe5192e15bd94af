// worldview: the map maker's view of a map as the game draws it.
//   worldview MAP TILESET --at X,Y [--size WxH] [--overlay] [--depth] -o view.png
// renders the view centred on the map point (X, Y) (map y counts upward from the bottom) at the
// screen size (default 1280 x 720), through the same stage, frame order and renderer as the
// client, optionally with the cell overlay and the depth-row overlay. The PNG is written to a
// temporary file and renamed into place. Status 0 on success, 1 when the map or tile set does
// not load or the picture cannot be written, 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/map/stage_frame.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/image/png_picture.h"
#include "gfx/render/render_state.h"

namespace {

constexpr int kMaxSide = 8192;

int Usage() {
    std::fprintf(stderr, "usage: worldview MAP TILESET --at X,Y [--size WxH] [--overlay] [--depth] -o view.png\n");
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

// The screen size the stage takes its view from.
class ViewShell : public ShellLink {
public:
    ViewShell(int w, int h) : w_(w), h_(h) { SetShellLink(this); }
    ~ViewShell() override { SetShellLink(nullptr); }
    void SetPendingProcKind(int) override {}
    int ScreenWidth() override { return w_; }
    int ScreenHeight() override { return h_; }

private:
    int w_, h_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> files;
    const char* out = nullptr;
    long x = 0, y = 0, w = 1280, h = 720;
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

    if (StartRenderer() != 1) {
        std::fprintf(stderr, "worldview: the renderer did not start\n");
        return 1;
    }
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    SetScreenSize(width, height);
    SetClipRect(0, 0, width, height);
    int status = 0;
    {
        ViewShell shell(width, height);
        CZBuffer depth;
        CSpriteManager sprites;
        sprites.Init();
        sprites.SetViewSize(width, height);
        sprites.ambientLevel = 255;
        CStage stage;
        stage.SetDepthSources(&depth, &sprites);
        if (!stage.LoadFiles(files[0], files[1], nullptr, 0)) {
            std::fprintf(stderr, "worldview: %s with %s does not load\n", files[0], files[1]);
            status = 1;
        } else {
            DrawStageFrame(stage, &sprites, static_cast<int>(x), static_cast<int>(y), options);
            std::vector<uint16_t> pixels(static_cast<size_t>(width) * height, 0);
            RenderToBuffer(pixels.data(), width * 2);
            if (!SavePngFile(out, pixels.data(), width, height)) {
                std::fprintf(stderr, "worldview: cannot write %s\n", out);
                status = 1;
            }
        }
    }
    ShutdownRenderer();
    return status;
}
