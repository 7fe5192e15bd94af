// Head pictures of windows and icons.
#pragma once

class CWndBase;
class CIconShape;

// Loads the file as a TGA picture, else as a PNG one, converted to 565 pixels and scaled to
// width x height; with mask, "bmp\headmask.tga" converted and scaled the same way is its alpha
// (the mask's red channel, 0 to 31, at each pixel's two bytes).
// The result goes to the window's main icon and to the icon, whichever is given; false when
// nothing was loaded.
bool LoadHeadImage(CWndBase* window, CIconShape* icon, const char* path, int width, int height, bool mask);
