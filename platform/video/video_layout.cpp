// Frame-size fitting, window placement and full-screen mode choice.
#include "platform/video/video_layout.h"

#include <algorithm>
#include <iterator>

namespace {
int RoundUpEven(int n) { return (n + 1) & ~1; }
}  // namespace

FrameFit FitFrameSizeTo(VideoSize request, VideoSize maximum) {
    FrameFit fit;
    if (request.width <= 0 || request.height <= 0) return fit;
    fit.applied = true;
    bool limited = maximum.width > 0 && maximum.height > 0;
    if (limited && (request.width > maximum.width || request.height > maximum.height)) {
        fit.output = request;
        float a = static_cast<float>(request.width) / static_cast<float>(request.height);
        float m = static_cast<float>(maximum.width) / static_cast<float>(maximum.height);
        float d = a / m - 1.0f;
        VideoSize frame;
        if (d > -0.01f && d < 0.01f) {
            frame = maximum;
        } else if (a > m) {
            frame = {maximum.width, static_cast<int>(static_cast<float>(maximum.width) / a)};
        } else {
            frame = {static_cast<int>(static_cast<float>(maximum.height) * a), maximum.height};
        }
        // An extreme aspect could cut a side to 0; a frame keeps at least two pixels a side.
        fit.frame = {std::max(2, RoundUpEven(frame.width)), std::max(2, RoundUpEven(frame.height))};
        fit.scaled = true;
    } else {
        fit.frame = fit.output = request;
        fit.scaled = false;
    }
    return fit;
}

WindowPlacement PlaceWindow(const WindowPlacementInput& in) {
    WindowPlacement out;
    out.output = in.output;
    out.scaled = in.scaled;
    const VideoRect& work = in.workArea;

    // Screen scale: enlarge a window that stays well inside the usable area.
    float f = in.screenScale;
    if (f > 1.0f && in.haveWorkArea && in.request.width < 0.8 * work.width && in.request.height < 0.8 * work.height) {
        int w = static_cast<int>(static_cast<float>(in.request.width) * f);
        if (w != out.output.width) {
            out.output = {w, static_cast<int>(static_cast<float>(in.request.height) * f)};
            out.scaled = true;
        }
    }

    out.client = out.scaled ? out.output : in.frame;
    if (!in.haveWorkArea) return out;

    int frameW = in.borders.left + in.borders.right;
    int frameH = in.borders.top + in.borders.bottom;
    int winW = out.client.width + frameW;
    int winH = out.client.height + frameH;
    if (winW > work.width || winH > work.height) {
        // Shrink only the side that does not fit; the other keeps its size.
        out.client.width = std::max(1, std::min(out.client.width, work.width - frameW));
        out.client.height = std::max(1, std::min(out.client.height, work.height - frameH));
        out.output = out.client;
        out.scaled = true;
        winW = out.client.width + frameW;
        winH = out.client.height + frameH;
    }
    if (winW <= 0.8 * work.width && winH <= 0.8 * work.height) {
        out.x = (work.width - winW) / 2 + work.x;
        out.y = (work.height - winH) / 2 + work.y;
    } else {
        out.x = work.x;
        out.y = work.y;
    }
    return out;
}

int PickFullScreenMode(const std::vector<VideoSize>& modes, VideoSize size) {
    int best = -1;
    int bestSum = 0;
    for (size_t i = 0; i < modes.size(); ++i) {
        int ew = modes[i].width - size.width;
        int eh = modes[i].height - size.height;
        if (ew < 0 || eh < 0 || ew >= 100 || eh >= 150) continue;
        if (best < 0 || ew + eh < bestSum) {
            best = static_cast<int>(i);
            bestSum = ew + eh;
        }
    }
    return best;
}

bool IsSizeOffered(const DisplayOffer& display, VideoSize size, bool fullScreen) {
    if (std::find(display.modes.begin(), display.modes.end(), size) != display.modes.end()) return true;
    if (fullScreen) return false;
    const bool listed = std::find(std::begin(kListedVideoSizes), std::end(kListedVideoSizes), size) != std::end(kListedVideoSizes);
    return listed && size.width <= display.usable.width && size.height <= display.usable.height;
}
