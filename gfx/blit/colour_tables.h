// Colour lookup tables of the software renderer: every blend, darkening, tint and saturation the
// blitters do is a read from these tables, built once for the target format (RGB555 or RGB565).
#pragma once
#include <cstdint>

constexpr int kLevelCount = 32;          // n, the number of colour levels
constexpr int kLevelTableSize = 512;      // split-byte table: 256 low-byte + 256 high-byte partials
constexpr int kFractionTableSize = 2304;  // 256 high-byte entries + 2048 low-11-bit entries

struct ColouriseEntry {
    uint32_t colour;        // the colour at coverage k/n
    const uint16_t* table;  // level table n - k, applied to the destination
};

// One colourise table of the cache, with what it was built from.
struct ColouriseSlot {
    uint32_t colour = 0x10000;          // above 0xFFFF: empty slot
    bool is555 = false;
    const uint16_t* levels = nullptr;   // the level block its entries point into
    int levelCount = 0;
    uint32_t lastUse = 0;
    ColouriseEntry entries[256] = {};
};
constexpr int kColouriseSlots = 8;

struct AlphaPair {
    const uint16_t* src;  // fraction table applied to the source
    const uint16_t* dst;  // fraction table applied to the destination
};

// The tables and what goes with them. Blocks are owned here (allocated by BuildRendererTables).
struct ColourTables {
    int levelCount = 0;  // n
    uint16_t carry[4096] = {};
    uint16_t borrow[4096] = {};
    uint16_t* levels = nullptr;       // (n + 1) x 512
    uint16_t* greys = nullptr;        // (n + 1) x 512
    uint16_t* fractions = nullptr;    // (n + 1) x 2304
    uint16_t* pixelScale = nullptr;   // (n + 1) x 65536
    uint16_t* tints = nullptr;        // (n + 1) x 2304, the light tables
    uint8_t* interpolation = nullptr; // 256 x 256 x 16
    uint16_t* rgbToHsv = nullptr;     // 65536
    uint16_t* hsvToRgb = nullptr;     // 65536
    const uint16_t* lightLevels[512] = {};
    AlphaPair alphaPairs[256] = {};
    const uint16_t* alphaFractions[256] = {};
    // Text switches between a few colours many times a frame: the tables of the colours used
    // last stay built, and `colourise` points at the current one.
    ColouriseSlot colouriseSlots[kColouriseSlots];
    const ColouriseEntry* colourise = colouriseSlots[0].entries;
    const ColouriseSlot* colouriseSlot = nullptr;  // the slot `colourise` is, when built
    uint32_t colouriseClock = 0;
    uint32_t colouriseColour = 0x10000;  // above 0xFFFF: no colour
    int32_t sine[256] = {};
    // What the vector blitters may compute by arithmetic instead of reading a table: set only
    // when the tables were checked equal to that arithmetic (see ScaleChannels).
    bool plainFractions = false;  // every fraction table k scales each channel by k / 32
    bool plainCarry = false;      // carry and borrow tables are the target format's own
    bool plainLevels = false;     // every level table k of 32 levels is LevelChannels(k)
    uint64_t plainTints = 0;      // bit k: tint table k equals fraction table k
    // Pixel-scale table k scales each channel by k / 32 rounding down (both formats). Set by the
    // builder, the only writer of those tables (too large to recheck on every start).
    bool plainPixelScale = false;
};

extern ColourTables g_colour;

// Table accessors.
inline const uint16_t* LevelTable(int k) { return g_colour.levels + k * kLevelTableSize; }
inline const uint16_t* GreyTable(int k) { return g_colour.greys + k * kLevelTableSize; }
inline const uint16_t* FractionTable(int k) { return g_colour.fractions + k * kFractionTableSize; }
inline const uint16_t* PixelScaleTable(int k) { return g_colour.pixelScale + k * 65536; }
inline const uint16_t* TintTable(int k) { return g_colour.tints + k * kFractionTableSize; }

// Lookups (results modulo 65536).
inline uint32_t LevelLookup(const uint16_t* t, uint32_t p) { return (t[p & 0xFF] + t[256 + ((p >> 8) & 0xFF)]) & 0xFFFF; }
inline uint32_t FractionLookup(const uint16_t* t, uint32_t p) { return (t[(p >> 8) & 0xFF] + t[256 + (p & 0x7FF)]) & 0xFFFF; }

// The arithmetic a plain fraction table k of 32 levels does to one pixel: each channel c becomes
// (c * k + rounding) >> 5, rounding 0 for RGB565 and 15 for RGB555 (its tables round half down).
uint32_t ScaleChannels(uint32_t pixel, int k, bool is555);
// The arithmetic a level table k of 32 levels does to one pixel (both formats): with
// f = 255 * k / 32, blue, red and the low three bits of green become c * f / 255, the high bits of
// green (as a multiple of 8) likewise, each rounded down; bit 15 of an RGB555 pixel is dropped.
uint32_t LevelChannels(uint32_t pixel, int k, bool is555);
// Rechecks plainFractions, plainCarry, plainTints and plainLevels against the tables now in place.
void UpdatePlainTableFlags();

// Builders of the single tables (block pointers are rows of the blocks above).
void BuildCarryTable555();
void BuildCarryTable565();
void BuildBorrowTable555();
void BuildBorrowTable565();
void BuildLevelTable555(int k, int n, uint16_t* table);
void BuildLevelTable565(int k, int n, uint16_t* table);
void BuildGreyTable555(int k, int n, uint16_t* table);
void BuildGreyTable565(int k, int n, uint16_t* table);
void BuildFractionTable555(int m, int d, uint16_t* table);
void BuildFractionTable565(int m, int d, uint16_t* table);
void BuildTintTable555(int k, uint16_t* tint, const uint16_t* fraction, int shiftR, int shiftG, int shiftB);
void BuildTintTable565(int k, uint16_t* tint, const uint16_t* fraction, int shiftR, int shiftG, int shiftB);
void InitLevelTables555(uint16_t* block, int n);
void InitLevelTables565(uint16_t* block, int n);
void InitGreyTables555(uint16_t* block, int n);
void InitGreyTables565(uint16_t* block, int n);
void InitFractionTables555(uint16_t* block, int n);
void InitFractionTables565(uint16_t* block, int n);
void InitTintTables555(uint16_t* block, int shiftR, int shiftG, int shiftB, int firstLevel, int count);
void InitTintTables565(uint16_t* block, int shiftR, int shiftG, int shiftB, int firstLevel, int count);
void BuildAlphaPairTable();
void BuildAlphaFractionTable();
void SetLightLevelTable(const uint16_t* const pointers[512]);

// Colourise table: switched only when the colour changes, and rebuilt only when the colour is
// not among the last kColouriseSlots built for the current level tables.
void BuildColouriseTable555(uint32_t colour);
void BuildColouriseTable565(uint32_t colour);
int CheckColouriseTable();
int SetColouriseColour(uint32_t colour, int is555);

// True when table is the current level block and count is positive and equals n.
bool IsColorLevelTable(const uint16_t* table, int count);
// The colour scaled through level table k; unchanged when k < 0 or k >= n.
uint32_t ApplyColourLevel(uint32_t colour, int k);
inline uint32_t ApplyColorLevel(uint32_t colour, int k) { return ApplyColourLevel(colour, k); }

// Rebuilds the light (tint) tables of levels first..first+count (both ends) with the shifts.
void SetLightTint(int shiftR, int shiftG, int shiftB, int firstLevel, int count);

// Allocates every table for n levels and the current target format (is555 of the blitter state)
// and fills them in their fixed order. Frees the previous tables first. 0 when memory is short.
int BuildRendererTables(int levelCount);
void FreeRendererTables();

// HSV conversions (each channel 0..255); false for inputs above 255 (and hue 255 for HsvToRgb).
bool RgbToHsv(int red, int green, int blue, int* hue, int* saturation, int* value);
bool HsvToRgb(int hue, int saturation, int value, int* red, int* green, int* blue);

// Angles in 1/256 turns, results 16.16.
int32_t CosTurn(int angle);
int32_t SinTurn(int angle);
int32_t TanTurn(int angle);
int32_t CotTurn(int angle);
