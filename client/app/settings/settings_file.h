// The settings file "veyrun.ini": its name, how the window-size reader asks whether the display
// supports a size (tests give a mode list of their own), and the file's text as the writer
// composes it.
#pragma once
#include <string>

class CGameWnd;

constexpr const char kSettingsFileName[] = "veyrun.ini";

// Asks whether the display supports a size in a window or in full screen; null restores the
// video layer's answer.
using DisplayModeProbe = bool (*)(int width, int height, bool fullScreen);
void SetDisplayModeProbe(DisplayModeProbe probe);

// The whole settings file as SaveSettings writes it (CR LF line ends).
std::string ComposeSettingsText(const CGameWnd& wnd);

// Reads "Jump": up to three integers separated by ',', blanks or tabs into kind and the two
// start arguments; a value that is missing or no number keeps what the output held.
void ParseJumpText(const char* text, int* kind, int args[2]);
