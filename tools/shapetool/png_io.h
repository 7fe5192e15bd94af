// PNG reading and writing for shapetool (libpng).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    bool paletted = false;
    std::vector<uint8_t> index;                  // paletted: one index a pixel
    std::vector<std::array<uint8_t, 3>> colours;  // paletted: PLTE
    std::vector<uint8_t> alphas;                 // paletted: tRNS (missing entries are 255)
    std::vector<uint8_t> rgba;                   // every picture: 4 bytes a pixel
};

// Reads any PNG; paletted pictures of up to 8 bits keep their indices. False with a message.
bool ReadPicture(const std::string& path, Picture* out, std::string* error);
// Writes an 8-bit RGBA picture through a temporary file renamed into place.
bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
