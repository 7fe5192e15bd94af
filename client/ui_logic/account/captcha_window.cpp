// The captcha window (captcha_window.h). The picture is server bytes: only the picture decoders,
// with their size limits, read it.
#include "client/ui_logic/account/captcha_window.h"

#include <algorithm>
#include <cstring>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/image/image_file.h"
#include "engine/util/client_utils.h"

namespace {

// Child control ids inside the window that the Lua function creates.
constexpr int kCaptchaPictureControl = 856, kCaptchaAnswerControl = 862;

// Picks the decoder by the leading bytes alone; a picture that matches no signature, an empty one
// included, is refused without reaching a decoder.
bool DecodeCaptchaPicture(CImageFile& image, std::span<const uint8_t> picture) {
    static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G'}, kJpeg[] = {0xFF, 0xD8}, kBmp[] = {'B', 'M'};
    // The size test comes first, so a picture shorter than the signature is never read past its
    // end.
    auto startsWith = [&](std::span<const uint8_t> signature) {
        return picture.size() >= signature.size() && std::equal(signature.begin(), signature.end(), picture.begin());
    };
    if (startsWith(kPng)) return image.DecodePngMemoryData(picture);
    if (startsWith(kJpeg)) return image.DecodeJpegMemory(picture.data(), picture.size());
    if (startsWith(kBmp)) return image.LoadBmpMemory(picture);
    return false;
}

}  // namespace

std::vector<uint16_t> CaptchaBitmap(std::span<const uint8_t> picture, int width, int height) {
    // Bounding both sides before any decoding also bounds the pixel count computed below.
    if (width < 1 || height < 1 || width > kImageFileMaxSide || height > kImageFileMaxSide) return {};
    CImageFile image;
    if (!DecodeCaptchaPicture(image, picture) || !image.ConvertTo16(16) || !image.Resize(width, height)) return {};
    const size_t count = size_t(width) * size_t(height);
    // The copy below trusts this size: 100 x 40 needs 4000 pixels, so exactly 8000 bytes.
    if (image.pixels.size() != count * sizeof(uint16_t)) return {};
    std::vector<uint16_t> pixels(count);
    std::memcpy(pixels.data(), image.pixels.data(), count * sizeof(uint16_t));
    return pixels;
}

// The script builds the window first, and its answer is looked up before use, so a handle that
// names no window ends the call quietly.
void ShowCaptchaWindow(uint32_t a, uint32_t b, std::span<const uint8_t> picture) {
    const WndHandle handle = GetLua().CallGlobal<uint32_t>("CreateCaptchaWnd", int32_t(a), int32_t(b));
    CWndManagerEx* windows = CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr;
    if (!windows || !windows->GetWnd(handle)) return;
    if (CWndBase* control = windows->FindChild(handle, kCaptchaPictureControl)) {
        const int width = control->Width(), height = control->Height();
        // Scaled to the control's own size; a control without width or height yields no pixels and
        // takes the trace branch.
        const std::vector<uint16_t> pixels = CaptchaBitmap(picture, width, height);
        if (!pixels.empty()) control->SetIconImage(pixels.data(), width, height, nullptr);
        else TraceRecord("Captcha:noPicture", nullptr, int32_t(std::min<size_t>(picture.size(), INT32_MAX)));
    }
    // Runs whether or not the picture decoded, so the answer field gets the focus either way.
    if (CWndBase* answer = windows->FindChild(handle, kCaptchaAnswerControl)) windows->focusHandle = answer->handle;
}
