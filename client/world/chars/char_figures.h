// Dressed characters placed from a small text description, for the map viewer, worldview, the
// world test scene and the frame benchmark. One character a line of key=value words:
//   at=X,Y [object=N] [sex=N] [hair=N] [haircolour=N] [skin=N] [height=N] [ride=N] [facing=N]
//   [look=V0,V1,...,V7]
// `at` is the map point (map y counts upward), `object` the OBJECT the character is made from
// (default 999, the figure of the character screens), `facing` 0..255 (default 192, toward the
// viewer), `look` the eight look values as the paper doll takes them (already raised by 20000),
// each "first" or "first/second", missing ones 0. Empty lines and lines from '#' are skipped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/world/chars/char_look.h"

class CCharObject;
class CSpriteManager;

struct CharFigure {
    int32_t x = 0, y = 0;
    int32_t object = 999;
    uint8_t sex = 0, hairStyle = 0, hairColour = 0, skin = 0, height = 0;
    uint16_t ride = 0;
    int facing = 192;
    CharLook look;
};

// Reads every line; false at the first line that is not understood (its number, from 1, in
// *badLine and nothing appended for it; the lines before it stay in *out).
bool ParseCharFigures(std::string_view text, std::vector<CharFigure>* out, int* badLine = nullptr);
// The same through the file layer (loose file, then archives); false when it cannot be read.
bool LoadCharFigures(const char* path, std::vector<CharFigure>* out, int* badLine = nullptr);

// Creates the character at its point with its paper doll on, dressed and turned; null when the
// OBJECT does not make a character.
CCharObject* PlaceCharFigure(CSpriteManager& sprites, const CharFigure& figure);
// Every figure; the count placed.
int PlaceCharFigures(CSpriteManager& sprites, const std::vector<CharFigure>& figures);
