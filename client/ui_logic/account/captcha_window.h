// The captcha window: the server's picture decoded by the picture decoders (chosen by its
// signature bytes: PNG, JPEG, BMP), converted to the screen's 565 pixels and scaled to the
// picture control, which shows it as its own bitmap.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

// The picture as width x height 565 pixels; empty when it does not decode or a side is below 1.
std::vector<uint16_t> CaptchaBitmap(std::span<const uint8_t> picture, int width, int height);
// Lua "CreateCaptchaWnd" (a, b) makes the window and answers it; its control 856 shows the
// picture (nothing when the picture does not decode or the control has no size) and its
// control 862 takes the focus.
void ShowCaptchaWindow(uint32_t a, uint32_t b, std::span<const uint8_t> picture);
