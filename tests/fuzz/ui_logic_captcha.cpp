// Fuzz target: the captcha window's picture path: the server's bytes decoded by their signature
// (PNG, JPEG, BMP), converted to 565 pixels and scaled to a picture control. The first two bytes
// are the control's width and height (0 to 255); the rest is the picture.
// fuzz-link: client_ui_logic
#include <cstddef>
#include <cstdint>
#include <span>

#include "client/ui_logic/account/captcha_window.h"
#include "gfx/image/jpeg_picture.h"
#include "gfx/image/png_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::span<const uint8_t> picture(data + 2, size - 2);
    // Keep the decoders' pictures small enough for the fuzzer's memory limit.
    int w = 0, h = 0;
    if ((JpegReadInfo(picture.data(), picture.size(), &w, &h) || GetPngInfo(picture.data(), picture.size(), &w, &h)) &&
        static_cast<int64_t>(w) * h > (1 << 22))
        return 0;
    const auto pixels = CaptchaBitmap(picture, data[0], data[1]);
    volatile uint16_t sink = pixels.empty() ? 0 : pixels.back();
    (void)sink;
    return 0;
}
