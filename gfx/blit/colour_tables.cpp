// Builders of the renderer's colour tables (level, grey, fraction, pixel-scale, tint, carry,
// borrow, colourise, alpha, interpolation, light levels, HSV) and the angle functions.
#include "gfx/blit/colour_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "gfx/blit/blitter.h"

// Fills g_colour, the shared set of lookup tables that replaces per-pixel scaling, blending,
// tinting and hue arithmetic, for the 555 or 565 format chosen by g_blit.is555.
// BuildRendererTables allocates the blocks and passes them to the Init functions. Level tables
// come first because they set levelCount; fraction tables must exist before the alpha and tint
// tables derived from them, and the light-level pointers lead into the tint block. The plain flags
// record whether tables still equal a simple formula, so they have to be refreshed after a table
// changes. Colourise tables are made on demand in a least-recently-used cache, and
// FreeRendererTables drops the blocks together with the pointers into them.
ColourTables g_colour;

namespace {

// Any value other than 1 selects 565, so g_blit.is555 has to be set before tables are built or
// checked.
bool Is555() { return g_blit.is555 == 1; }
void UpdatePlainLevelFlag();

// One full turn in 256 steps as 16.16 values, rounded to nearest: entry 64 is 65536, entry 32 is
// 46341. TintChannel reads it, so it must be filled before a tint with a non-zero shift is built.
void BuildSineTable() {
    for (int i = 0; i < 256; ++i) {
        double v = 65536.0 * std::sin(2.0 * M_PI * i / 256.0);
        g_colour.sine[i] = static_cast<int32_t>(std::lround(v));
    }
}

// Zero-filled memory, or null when memory is short. It comes from calloc, so it has to be released
// with std::free, as FreeRendererTables does.
template <class T>
T* AllocTable(size_t count) {
    return static_cast<T*>(std::calloc(count, sizeof(T)));
}

// Round half up, as "add 0.5 and truncate" does for non-negative values.
int Round255(double unit) { return static_cast<int>(unit * 255.0 + 0.5); }

}  // namespace

// Index bits 0, 5 and 10 are where the carries out of blue, green and red (bits 5, 10 and 15) land
// after a shift right by 5. A set bit yields a full field, ready to OR in as saturation: index
// 0x021 gives 0x03FF, full green and blue.
void BuildCarryTable555() {
    for (int i = 0; i < 4096; ++i)
        g_colour.carry[i] = static_cast<uint16_t>(((i & 0x400) ? 0x7C00 : 0) | ((i & 0x020) ? 0x03E0 : 0) |
                                                  ((i & 0x001) ? 0x001F : 0));
}

// Green is six bits wide here, so its carry leaves at bit 11 and red's at bit 16; after the shift
// by 5 they are index bits 6 and 11.
void BuildCarryTable565() {
    for (int i = 0; i < 4096; ++i)
        g_colour.carry[i] = static_cast<uint16_t>(((i & 0x800) ? 0xF800 : 0) | ((i & 0x040) ? 0x07E0 : 0) |
                                                  ((i & 0x001) ? 0x001F : 0));
}

// The counterpart for subtraction, an AND mask: it starts at 0xFFFF, which changes nothing, and
// loses the field of each channel whose bit is set. The index bits are those of the 555 carry
// table.
void BuildBorrowTable555() {
    for (int i = 0; i < 4096; ++i) {
        uint32_t m = 0xFFFF;
        if (i & 0x400) m &= 0x03FF;
        if (i & 0x020) m &= 0x7C1F;
        if (i & 0x001) m &= 0x7FE0;
        g_colour.borrow[i] = static_cast<uint16_t>(m);
    }
}

// The index layout is not that of the 565 carry table: bit 5 clears blue, bit 11 green and bit 0
// red. An index made for one table can't be used with the other.
void BuildBorrowTable565() {
    for (int i = 0; i < 4096; ++i) {
        uint32_t m = 0xFFFF;
        if (i & 0x001) m &= 0x07FF;
        if (i & 0x800) m &= 0xF81F;
        if (i & 0x020) m &= 0xFFE0;
        g_colour.borrow[i] = static_cast<uint16_t>(m);
    }
}

// Level k of n as two 256-entry halves, one for the pixel's low byte and one for its high byte;
// the sum of the two entries is the scaled pixel. Green straddles the bytes, so its lower and
// upper three bits are scaled and truncated separately. With k = 16 and n = 32, f is 127 and blue
// 31 becomes 248 * 127 / 255 = 123, then 123 >> 3 = 15.
void BuildLevelTable565(int k, int n, uint16_t* t) {
    const int f = 255 * k / n;
    for (int v = 0; v < 256; ++v) {
        t[v] = static_cast<uint16_t>((((((v >> 5) & 7) << 2) * f / 255) >> 2) << 5 | ((((v & 31) << 3) * f / 255) >> 3));
        t[256 + v] = static_cast<uint16_t>(((((v & 7) << 5) * f / 255) >> 2) << 5 |
                                           (((((v >> 3) & 31) << 3) * f / 255) >> 3) << 11);
    }
}

// Same split as the 565 table, but the high byte holds just two green bits. Masking with 0xF8
// drops the fraction before the shift, so it can't leak into the field below.
void BuildLevelTable555(int k, int n, uint16_t* t) {
    const int f = 255 * k / n;
    for (int v = 0; v < 256; ++v) {
        t[v] = static_cast<uint16_t>(((((((v >> 5) & 7) << 3) * f / 255) & 0xF8) << 2) |
                                     (((((v & 31) << 3) * f / 255) & 0xF8) >> 3));
        t[256 + v] = static_cast<uint16_t>(((((((v & 3) << 6) * f / 255) & 0xF8) << 2)) |
                                           ((((((v >> 2) & 31) << 3) * f / 255) & 0xF8) << 7));
    }
}

// The weights add up to 256, and the grey of a pixel is the sum of its low-byte and high-byte
// entries. Truncating every product loses a little: at full level white gives 3 + 1 from the low
// byte and 16 + 9 from the high byte, 29 instead of 31. Staying below 32 also keeps the sum from
// carrying between fields.
void BuildGreyTable565(int k, int n, uint16_t* t) {
    const int wr = 77 * k / n, wg = 150 * k / n, wb = 29 * k / n;
    auto grey = [](int x) { int y = x & 31; return static_cast<uint16_t>(y | y << 6 | y << 11); };
    for (int v = 0; v < 256; ++v) {
        t[v] = grey(((v & 31) * wb >> 8) + ((v >> 6) * wg >> 8));
        t[256 + v] = grey((((v & 7) << 2) * wg >> 8) + (((v >> 3) & 31) * wr >> 8));
    }
}

// Different weights from the 565 table, again adding up to 256, so the same colour can turn into
// another grey in this format. White at full level is 5 + 24 = 29 here too.
void BuildGreyTable555(int k, int n, uint16_t* t) {
    const int wr = 138 * k / n, wg = 90 * k / n, wb = 28 * k / n;
    auto grey = [](int x) { int y = x & 31; return static_cast<uint16_t>(y | y << 5 | y << 10); };
    for (int v = 0; v < 256; ++v) {
        t[v] = grey(((v & 31) * wb >> 8) + (((v >> 5) & 7) * wg >> 8));
        t[256 + v] = grey((((v & 3) << 3) * wg >> 8) + (((v >> 2) & 31) * wr >> 8));
    }
}

// Scales by m/d, truncating. The first 256 entries are indexed by the pixel's high byte and give
// red; the next 2048 are indexed by its low 11 bits and give green and blue, so green is never
// split as it is in the level tables.
void BuildFractionTable565(int m, int d, uint16_t* t) {
    for (int c = 0; c < 2048; ++c)
        t[256 + c] = static_cast<uint16_t>(((c & 0x1F) * m / d & 0x1F) + ((c & 0x7E0) * m / d & 0x7E0));
    for (int c = 0; c < 256; ++c) t[c] = static_cast<uint16_t>((((c & 0xF8) * m / d) & 0xF8) << 8);
}

// Unlike the 565 version this rounds to nearest, with an exact half going down. Blue 3 at 16/32
// gives tb = 0x180, whose 0x80 is not above the limit, so the result is 1; at 17/32 tb = 0x198 and
// the result is 2. Bit 10 of the 11-bit index belongs to red and is masked off.
void BuildFractionTable555(int m, int d, uint16_t* t) {
    for (int c = 0; c < 2048; ++c) {
        int tb = ((c & 0x1F) << 8) * m / d;
        if ((tb & 0xFF) > 0x80) tb += 0x100;
        int blue = (tb & 0x1F00) >> 8;
        int u = (c & 0x3E0) * m / d;
        if ((u & 0x1F) > 0x10) u += 0x20;
        t[256 + c] = static_cast<uint16_t>((u & 0x3E0) + blue);
    }
    for (int c = 0; c < 256; ++c) {
        int tr = ((c << 8) & 0x7C00) * m / d;
        if ((tr & 0x3FF) > 0x200) tr += 0x400;
        t[c] = static_cast<uint16_t>(tr & 0x7C00);
    }
}

namespace {

// Lifts (shift > 0) or lowers (shift < 0) one channel value x along the mid-tone curve.
int TintChannel(int x, int unscaled, int shift, int sineIndex, int mask) {
    // A zero shift must return x unchanged: UpdatePlainTableFlags recognises an untinted table by
    // its being identical to the fraction table.
    if (shift == 0) return x;
    // The caller's index runs over half a turn across the channel's range, so black is not moved
    // and the middle is moved most, by the full shift.
    int64_t w = g_colour.sine[sineIndex & 255];
    // The product is formed in 64 bits because 65536 times the shift soon exceeds 32. The mask
    // wraps a large delta instead of limiting it: a shift of 40 on a 5-bit mid-tone acts as 8.
    int delta = static_cast<int>((w * std::abs(static_cast<int64_t>(shift))) >> 16) & mask;
    // Lifting stops at the channel's value before scaling, so a tint can't make a pixel brighter
    // than its source: x = 16 with shift 8 and unscaled 20 gives 20, not 24. Lowering stops at 0.
    if (shift > 0) return x + delta > unscaled ? unscaled : x + delta;
    return x - std::min(delta, x);
}

// Starts from the fraction entries and replaces only the channel fields, so the result has the
// same index layout as a fraction table and can stand in for one.
void BuildTintTable(bool is555, uint16_t* tint, const uint16_t* fraction, int sr, int sg, int sb) {
    const int redShift = is555 ? 10 : 11;
    const int greenMask = is555 ? 31 : 63;
    // Sine steps per green unit: 4 for 32 values, 2 for 64, which puts the peak at mid-range in
    // both formats.
    const int greenSine = is555 ? 4 : 2;
    for (int c = 0; c < 256; ++c) {
        int e = fraction[c];
        int x = (e >> redShift) & 31;
        int unscaled = is555 ? (c >> 2) & 31 : (c >> 3) & 31;
        int r = TintChannel(x, unscaled, sr, 4 * x, 31);
        tint[c] = static_cast<uint16_t>((e & ~(31 << redShift)) | (r << redShift));
    }
    for (int c = 0; c < 2048; ++c) {
        int e = fraction[256 + c];
        int g = (e >> 5) & greenMask;
        int b = e & 31;
        g = TintChannel(g, (c >> 5) & greenMask, sg, greenSine * g, greenMask);
        b = TintChannel(b, c & 31, sb, 4 * b, 31);
        tint[256 + c] = static_cast<uint16_t>((e & ~((greenMask << 5) | 31)) | (g << 5) | b);
    }
}

}  // namespace

void BuildTintTable555(int, uint16_t* tint, const uint16_t* fraction, int sr, int sg, int sb) {
    BuildTintTable(true, tint, fraction, sr, sg, sb);
}
void BuildTintTable565(int, uint16_t* tint, const uint16_t* fraction, int sr, int sg, int sb) {
    BuildTintTable(false, tint, fraction, sr, sg, sb);
}

// The block needs n + 1 tables, level 0 being black and level n full brightness. g_colour keeps
// the pointer and FreeRendererTables later frees it, so it must come from the C allocator and the
// caller must not free it. levelCount is set here, which the tint, alpha and colourise builders
// depend on.
void InitLevelTables555(uint16_t* block, int n) {
    g_colour.levels = block;
    g_colour.levelCount = n;
    for (int k = 0; k <= n; ++k) BuildLevelTable555(k, n, block + k * kLevelTableSize);
    UpdatePlainLevelFlag();
}
void InitLevelTables565(uint16_t* block, int n) {
    g_colour.levels = block;
    g_colour.levelCount = n;
    for (int k = 0; k <= n; ++k) BuildLevelTable565(k, n, block + k * kLevelTableSize);
    UpdatePlainLevelFlag();
}
void InitGreyTables555(uint16_t* block, int n) {
    g_colour.greys = block;
    for (int k = 0; k <= n; ++k) BuildGreyTable555(k, n, block + k * kLevelTableSize);
}
void InitGreyTables565(uint16_t* block, int n) {
    g_colour.greys = block;
    for (int k = 0; k <= n; ++k) BuildGreyTable565(k, n, block + k * kLevelTableSize);
}
void InitFractionTables555(uint16_t* block, int n) {
    g_colour.fractions = block;
    for (int k = 0; k <= n; ++k) BuildFractionTable555(k, n, block + k * kFractionTableSize);
    UpdatePlainTableFlags();
}
void InitFractionTables565(uint16_t* block, int n) {
    g_colour.fractions = block;
    for (int k = 0; k <= n; ++k) BuildFractionTable565(k, n, block + k * kFractionTableSize);
    UpdatePlainTableFlags();
}

// Records the block even when it then returns early for want of a block or fraction tables. The
// plain flags are left to the caller.
static void InitTintTables(bool is555, uint16_t* block, int sr, int sg, int sb, int first, int count) {
    g_colour.tints = block;
    const int n = g_colour.levelCount;
    if (!block || !g_colour.fractions) return;
    // The range includes both ends: first = 4 and count = 2 rebuild tables 4, 5 and 6, and count =
    // 0 still rebuilds one. Tables outside the range keep their contents.
    for (int k = std::max(first, 0); k <= first + count && k <= n; ++k)
        BuildTintTable(is555, block + k * kFractionTableSize, FractionTable(k), sr, sg, sb);
}
void InitTintTables555(uint16_t* block, int sr, int sg, int sb, int first, int count) {
    InitTintTables(true, block, sr, sg, sb, first, count);
    UpdatePlainTableFlags();
}
void InitTintTables565(uint16_t* block, int sr, int sg, int sb, int first, int count) {
    InitTintTables(false, block, sr, sg, sb, first, count);
    UpdatePlainTableFlags();
}

// Rebuilds inside the existing tint block, so light-level pointers into it stay valid and see the
// new colours without being set again.
void SetLightTint(int sr, int sg, int sb, int first, int count) {
    InitTintTables(Is555(), g_colour.tints, sr, sg, sb, first, count);
    UpdatePlainTableFlags();
}

// Reference formula for the fraction tables, with weight k/32. The 555 term is 15 rather than 16
// so that an exact half goes down, matching the "greater than" tests in BuildFractionTable555.
uint32_t ScaleChannels(uint32_t p, int k, bool is555) {
    const uint32_t rnd = is555 ? 15 : 0;
    const int rs = is555 ? 10 : 11;
    const uint32_t gm = is555 ? 31 : 63;
    const uint32_t k32 = static_cast<uint32_t>(k);
    const uint32_t b = ((p & 31) * k32 + rnd) >> 5, g = (((p >> 5) & gm) * k32 + rnd) >> 5,
                   r = (((p >> rs) & 31) * k32 + rnd) >> 5;
    return b | g << 5 | r << rs;
}

// Reference formula for the level tables, so green must be scaled in the same two parts. At f =
// 127, green 63 gives 3 + 27 = 30, whereas scaling it whole would give 31.
uint32_t LevelChannels(uint32_t p, int k, bool is555) {
    const uint32_t f = static_cast<uint32_t>(255 * k / kLevelCount);
    auto scale = [f](uint32_t c) { return c * f / 255; };
    const uint32_t blue = p & 31, greenLow = (p >> 5) & 7;
    const uint32_t greenHigh = (p >> 5) & (is555 ? 0x18 : 0x38), red = (p >> (is555 ? 10 : 11)) & 31;
    return scale(blue) + ((scale(greenLow) + scale(greenHigh)) << 5) + (scale(red) << (is555 ? 10 : 11));
}

namespace {

// Fraction table t gives ScaleChannels(k) for every pixel: its high-byte entries give the red
// part of the pixel's red field, its 11-bit entries the green and blue part.
bool FractionTableIsPlain(const uint16_t* t, int k, bool is555) {
    const uint32_t red = is555 ? 0x7C00 : 0xF800;
    for (uint32_t c = 0; c < 256; ++c)
        if (t[c] != ScaleChannels((c << 8) & red, k, is555)) return false;
    for (uint32_t c = 0; c < 2048; ++c)
        if (t[256 + c] != ScaleChannels(c & ~red & 0x7FF, k, is555)) return false;
    return true;
}

// Level table t of 32 levels gives LevelChannels(k) for every pixel: its low-byte entries for the
// low byte, its high-byte entries for the high byte.
bool LevelTableIsPlain(const uint16_t* t, int k, bool is555) {
    for (uint32_t v = 0; v < 256; ++v)
        if (t[v] != LevelChannels(v, k, is555) || t[256 + v] != LevelChannels(v << 8, k, is555)) return false;
    return true;
}

// Checks against the format in g_blit, not the one the tables were built for, and requires exactly
// kLevelCount levels. The loop stops at the first table that differs.
void UpdatePlainLevelFlag() {
    const bool is555 = Is555();
    bool plain = g_colour.levelCount == kLevelCount && g_colour.levels;
    for (int k = 0; k <= kLevelCount && plain; ++k) plain = LevelTableIsPlain(LevelTable(k), k, is555);
    g_colour.plainLevels = plain;
}

// The builders write straight into g_colour, so the current tables are saved on the stack (16 KB),
// rebuilt, compared and put back. Nothing may read the carry or borrow tables meanwhile.
bool CarryTablesAreOwn(bool is555) {
    uint16_t carry[4096], borrow[4096];
    std::memcpy(carry, g_colour.carry, sizeof(carry));
    std::memcpy(borrow, g_colour.borrow, sizeof(borrow));
    if (is555) BuildCarryTable555(), BuildBorrowTable555();
    else BuildCarryTable565(), BuildBorrowTable565();
    const bool same = std::memcmp(carry, g_colour.carry, sizeof(carry)) == 0 &&
                      std::memcmp(borrow, g_colour.borrow, sizeof(borrow)) == 0;
    std::memcpy(g_colour.carry, carry, sizeof(carry));
    std::memcpy(g_colour.borrow, borrow, sizeof(borrow));
    return same;
}

}  // namespace

// The carry and borrow builders don't refresh plainCarry themselves, so this has to be called
// after them. Fraction and tint flags are cleared first, so an early return leaves them off.
void UpdatePlainTableFlags() {
    const bool is555 = Is555();
    const int n = g_colour.levelCount;
    g_colour.plainCarry = CarryTablesAreOwn(is555);
    UpdatePlainLevelFlag();
    g_colour.plainFractions = false;
    g_colour.plainTints = 0;
    if (n != kLevelCount || !g_colour.fractions) return;
    bool plain = true;
    for (int k = 0; k <= n && plain; ++k) plain = FractionTableIsPlain(FractionTable(k), k, is555);
    g_colour.plainFractions = plain;
    if (!plain || !g_colour.tints) return;
    // Bit k is set when tint table k is byte for byte fraction table k. Levels run from 0 to
    // kLevelCount inclusive, hence the 64-bit one in the shift.
    for (int k = 0; k <= n; ++k)
        if (std::memcmp(TintTable(k), FractionTable(k), kFractionTableSize * sizeof(uint16_t)) == 0)
            g_colour.plainTints |= uint64_t{1} << k;
}

// Maps 5-bit alpha to levels by n/31 so that 31 reaches n exactly: with n = 32, alpha 16 gives
// tables 16 and 16, alpha 31 gives 32 and 0. The two weights always add up to n. Only the low five
// bits of the index count.
void BuildAlphaPairTable() {
    const int n = g_colour.levelCount;
    for (int i = 0; i < 256; ++i) {
        int k = (i & 31) * n / 31;
        g_colour.alphaPairs[i] = {FractionTable(k), FractionTable(n - k)};
    }
}

// Indices above 31 are clamped here, not wrapped as in the pair table: with n = 32, index 40
// selects level 32, while the pair table treats it as 8.
void BuildAlphaFractionTable() {
    const int n = g_colour.levelCount;
    for (int i = 0; i < 256; ++i) g_colour.alphaFractions[i] = FractionTable(std::min(i, 31) * n / 31);
}

// Copies the pointers, not the tables, so what they point to must outlive their use.
void SetLightLevelTable(const uint16_t* const pointers[512]) {
    std::memcpy(g_colour.lightLevels, pointers, sizeof(g_colour.lightLevels));
}

namespace {

// Leaves colourise pointing at slot 0 rather than null, while a null colouriseSlot tells
// SetColouriseColour that no slot is current.
void ForgetColouriseTables() {
    for (ColouriseSlot& slot : g_colour.colouriseSlots) slot = ColouriseSlot();
    g_colour.colourise = g_colour.colouriseSlots[0].entries;
    g_colour.colouriseSlot = nullptr;
    g_colour.colouriseClock = 0;
}

// Entry i pairs the colour scaled by k/n with the level table for the remaining n - k: with n =
// 32, entry 0 is no colour and level 32, entry 31 the full colour and level 0. Channels are scaled
// in place, and the masks drop fraction bits that fall into the field below.
void FillColouriseSlot(ColouriseSlot& slot, uint32_t colour, bool is555) {
    const int n = g_colour.levelCount;
    slot.colour = colour;
    slot.is555 = is555;
    slot.levels = g_colour.levels;
    slot.levelCount = n;
    const uint32_t gmask = is555 ? 0x3E0 : 0x7E0, rmask = is555 ? 0x7C00 : 0xF800;
    const uint32_t cb = colour & 0x1F, cg = colour & gmask, cr = colour & rmask;
    // Entry i depends on i & 31 only.
    for (int i = 0; i < 32; ++i) {
        uint32_t k = static_cast<uint32_t>(i * n / 31);
        slot.entries[i].colour = ((cb * k / n) & 0x1F) | ((cg * k / n) & gmask) | ((cr * k / n) & rmask);
        slot.entries[i].table = LevelTable(n - static_cast<int>(k));
    }
    for (int i = 32; i < 256; ++i) slot.entries[i] = slot.entries[i & 31];
}

void BuildColouriseTable(uint32_t colour, bool is555) {
    // This shortcut compares the colour alone. After a change of format or level block,
    // colouriseColour has to be set back to 0x10000 first, or the previous table stays in use.
    if (colour == g_colour.colouriseColour) return;
    g_colour.colouriseColour = colour;
    const int n = g_colour.levelCount;
    if (n <= 0 || !g_colour.levels) return;
    ColouriseSlot* pick = nullptr;
    for (ColouriseSlot& slot : g_colour.colouriseSlots) {
        if (slot.colour == colour && slot.is555 == is555 && slot.levels == g_colour.levels && slot.levelCount == n) {
            pick = &slot;
            break;
        }
        // Without a match, pick ends on the slot with the smallest lastUse, the least recently
        // used one, which is then refilled.
        if (!pick || slot.lastUse < pick->lastUse) pick = &slot;
    }
    if (pick->colour != colour || pick->is555 != is555 || pick->levels != g_colour.levels || pick->levelCount != n)
        FillColouriseSlot(*pick, colour, is555);
    pick->lastUse = ++g_colour.colouriseClock;
    g_colour.colourise = pick->entries;
    g_colour.colouriseSlot = pick;
}

}  // namespace

void BuildColouriseTable555(uint32_t colour) { BuildColouriseTable(colour, true); }
void BuildColouriseTable565(uint32_t colour) { BuildColouriseTable(colour, false); }

// Confirms that the sampled entries point at the start of a table in the current level block. A
// table is 1024 bytes, and the one at start + span is level n, so the upper limit is inclusive.
// Odd entries up to 31 are sampled.
int CheckColouriseTable() {
    const int n = g_colour.levelCount;
    if (!g_colour.levels || n <= 0) return 0;
    const uintptr_t start = reinterpret_cast<uintptr_t>(g_colour.levels);
    const uintptr_t span = static_cast<uintptr_t>(n) * 1024;
    // Rejects a size or end address that would wrap around, which would make the range test below
    // meaningless.
    if (span / 1024 != static_cast<uintptr_t>(n) || start > std::numeric_limits<uintptr_t>::max() - span) return 0;
    for (int i = 1; i < 32; i += 2) {
        uintptr_t p = reinterpret_cast<uintptr_t>(g_colour.colourise[i].table);
        if (p < start || p > start + span || (p - start) % 1024 != 0) return 0;
    }
    return 1;
}

bool IsColorLevelTable(const uint16_t* table, int count) {
    return table != nullptr && table == g_colour.levels && count > 0 && count == g_colour.levelCount;
}

// Returns 1 when a usable table for the colour is in place, 0 otherwise, including when the level
// count is not kLevelCount. A failed check leads to one rebuild from an empty cache.
int SetColouriseColour(uint32_t colour, int is555) {
    if (!IsColorLevelTable(g_colour.levels, kLevelCount)) return 0;
    BuildColouriseTable(colour, is555 == 1);
    // A table this file built over the current level block passes the check by construction.
    const ColouriseSlot* slot = g_colour.colouriseSlot;
    if (slot && slot->entries == g_colour.colourise && slot->colour == colour && slot->levels == g_colour.levels &&
        slot->levelCount == g_colour.levelCount)
        return 1;
    if (CheckColouriseTable()) return 1;
    ForgetColouriseTables();
    // No 16-bit colour equals 0x10000. Without this the next call would see the same colour and
    // return without building.
    g_colour.colouriseColour = 0x10000;
    BuildColouriseTable(colour, is555 == 1);
    return CheckColouriseTable();
}

// Levels outside 0 to levelCount - 1 return the colour unchanged.
uint32_t ApplyColourLevel(uint32_t colour, int k) {
    if (k < 0 || k >= g_colour.levelCount || !g_colour.levels) return colour;
    return LevelLookup(LevelTable(k), colour);
}

// Inputs and outputs are 0 to 255, with hue 255 standing for a full turn. Out-of-range input
// returns false and leaves the outputs untouched.
bool RgbToHsv(int red, int green, int blue, int* hue, int* saturation, int* value) {
    if (red < 0 || green < 0 || blue < 0 || red > 255 || green > 255 || blue > 255) return false;
    double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    *value = Round255(mx);
    *saturation = mx == 0 ? 0 : Round255((mx - mn) / mx);
    // Greys and black end here, before the divisions by mx - mn, which would be zero for them.
    if (*saturation == 0) {
        *hue = 0;
        return true;
    }
    double h;
    if (r == mx) h = (g - b) / (mx - mn);
    else if (g == mx) h = (b - r) / (mx - mn) + 2;
    else h = (r - g) / (mx - mn) + 4;
    h /= 6;
    // Reds that lean towards blue come out negative and wrap to the top of the circle.
    if (h < 0) h += 1;
    *hue = Round255(h);
    return true;
}

// Hue 255 is refused because it would make f reach 6; with at most 254 the sector i stays within 0
// to 5, and the default case is sector 5.
bool HsvToRgb(int hue, int saturation, int value, int* red, int* green, int* blue) {
    if (hue < 0 || saturation < 0 || value < 0 || hue > 254 || saturation > 255 || value > 255) return false;
    if (value == 0) {
        *red = *green = *blue = 0;
        return true;
    }
    double v = value / 255.0;
    if (saturation == 0) {
        *red = *green = *blue = Round255(v);
        return true;
    }
    double f = hue / 255.0 * 6, s = saturation / 255.0;
    int i = static_cast<int>(f);
    double fr = f - i;
    int V = Round255(v), p = Round255((1 - s) * v), q = Round255((1 - fr * s) * v), t = Round255((1 - (1 - fr) * s) * v);
    switch (i) {
        case 0: *red = V, *green = t, *blue = p; break;
        case 1: *red = q, *green = V, *blue = p; break;
        case 2: *red = p, *green = V, *blue = t; break;
        case 3: *red = p, *green = q, *blue = V; break;
        case 4: *red = t, *green = p, *blue = V; break;
        default: *red = V, *green = p, *blue = q; break;
    }
    return true;
}

namespace {

// Both tables use the same packing, value in 5 bits, saturation in 5 and hue in 6, so an entry of
// rgbToHsv can index hsvToRgb directly. The largest hue tried is 63 * 4 = 252, within HsvToRgb's
// limit.
void BuildHsvTables(bool is555) {
    for (int v = 0; v < 32; ++v)
        for (int s = 0; s < 32; ++s)
            for (int h = 0; h < 64; ++h) {
                int r = 0, g = 0, b = 0;
                HsvToRgb(h * 4, s * 8, v * 8, &r, &g, &b);
                uint16_t c = is555 ? static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))
                                   : static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                g_colour.hsvToRgb[(v << 11) | (s << 6) | h] = c;
            }
    for (int c = 0; c < 65536; ++c) {
        int r = is555 ? (c >> 7) & 0xF8 : (c >> 8) & 0xF8;
        int g = is555 ? (c >> 2) & 0xF8 : (c >> 3) & 0xFC;
        int b = (c << 3) & 0xFF;
        int h = 0, s = 0, v = 0;
        RgbToHsv(r, g, b, &h, &s, &v);
        g_colour.rgbToHsv[c] = static_cast<uint16_t>((v >> 3) << 11 | (s >> 3) << 6 | (h >> 2));
    }
}

// One whole-pixel table of 65536 entries per level, truncating in both formats. In 555 it can
// differ by one from the fraction tables, which round: blue 3 at level 17 of 32 is 1 here and 2
// there.
void BuildPixelScaleTables(bool is555, int n) {
    for (int i = 0; i <= n; ++i) {
        uint16_t* t = g_colour.pixelScale + static_cast<size_t>(i) * 65536;
        for (int c = 0; c < 65536; ++c) {
            int r, g, b;
            if (is555) {
                r = ((c >> 10) & 31) * i / n, g = ((c >> 5) & 31) * i / n, b = (c & 31) * i / n;
                t[c] = static_cast<uint16_t>(r << 10 | g << 5 | b);
            } else {
                r = (c >> 11) * i / n, g = ((c >> 5) & 63) * i / n, b = (c & 31) * i / n;
                t[c] = static_cast<uint16_t>(r << 11 | g << 5 | b);
            }
        }
    }
}

}  // namespace

// Can be called again or after a partial build, since free accepts null. The light-level, alpha
// and colourise pointers lead into the freed blocks, so they are cleared with them.
void FreeRendererTables() {
    std::free(g_colour.levels);
    std::free(g_colour.greys);
    std::free(g_colour.fractions);
    std::free(g_colour.pixelScale);
    std::free(g_colour.tints);
    std::free(g_colour.interpolation);
    std::free(g_colour.rgbToHsv);
    std::free(g_colour.hsvToRgb);
    g_colour.levels = g_colour.greys = g_colour.fractions = g_colour.pixelScale = g_colour.tints = nullptr;
    g_colour.rgbToHsv = g_colour.hsvToRgb = nullptr;
    g_colour.interpolation = nullptr;
    g_colour.levelCount = 0;
    g_colour.colouriseColour = 0x10000;
    g_colour.plainFractions = false;
    g_colour.plainLevels = false;
    g_colour.plainTints = 0;
    g_colour.plainPixelScale = false;
    std::memset(g_colour.lightLevels, 0, sizeof(g_colour.lightLevels));
    std::memset(g_colour.alphaPairs, 0, sizeof(g_colour.alphaPairs));
    std::memset(g_colour.alphaFractions, 0, sizeof(g_colour.alphaFractions));
    ForgetColouriseTables();
}

// The old tables are released before n is checked, so a return of 0 leaves no tables at all. The
// carry and borrow tables are not built here.
int BuildRendererTables(int n) {
    FreeRendererTables();
    if (n <= 0 || n > 255) return 0;
    const size_t levels = static_cast<size_t>(n) + 1;
    const bool is555 = Is555();
    g_colour.rgbToHsv = AllocTable<uint16_t>(65536);
    g_colour.hsvToRgb = AllocTable<uint16_t>(65536);
    uint16_t* levelBlock = AllocTable<uint16_t>(levels * kLevelTableSize);
    uint16_t* greyBlock = AllocTable<uint16_t>(levels * kLevelTableSize);
    uint16_t* fractionBlock = AllocTable<uint16_t>(levels * kFractionTableSize);
    g_colour.pixelScale = AllocTable<uint16_t>(levels * 65536);
    uint16_t* tintBlock = AllocTable<uint16_t>(levels * kFractionTableSize);
    g_colour.interpolation = AllocTable<uint8_t>(256 * 256 * 16);
    if (!g_colour.rgbToHsv || !g_colour.hsvToRgb || !levelBlock || !greyBlock || !fractionBlock ||
        !g_colour.pixelScale || !tintBlock || !g_colour.interpolation) {
        // These four blocks are still local and unknown to g_colour; the other four are released
        // by FreeRendererTables.
        std::free(levelBlock);
        std::free(greyBlock);
        std::free(fractionBlock);
        std::free(tintBlock);
        FreeRendererTables();
        return 0;
    }
    BuildSineTable();
    BuildHsvTables(is555);
    if (is555) {
        InitLevelTables555(levelBlock, n);
        InitGreyTables555(greyBlock, n);
        InitFractionTables555(fractionBlock, n);
    } else {
        InitLevelTables565(levelBlock, n);
        InitGreyTables565(greyBlock, n);
        InitFractionTables565(fractionBlock, n);
    }
    BuildPixelScaleTables(is555, n);
    g_colour.plainPixelScale = n == kLevelCount;
    BuildAlphaPairTable();
    BuildAlphaFractionTable();
    // Zero shifts make the tint tables exact copies of the fraction tables until SetLightTint
    // changes them.
    InitTintTables(is555, tintBlock, 0, 0, 0, 0, n);
    // Sixteen steps from a towards b; step 15 stops short of b, and the division truncates towards
    // a. For a = 0 and b = 16, step 15 gives 15.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (int s = 0; s < 16; ++s)
                g_colour.interpolation[(a * 256 + b) * 16 + s] = static_cast<uint8_t>(a + (b - a) * s / 16);
    const uint16_t* pointers[512];
    // Light values rise by about 33/256 of a level each and stop at n. With n = 32, value 4 gives
    // (132 + 132) >> 8 = 1, and values from 245 up share table 32.
    for (int v = 0; v < 512; ++v) pointers[v] = TintTable(std::min((132 + 33 * v) >> 8, n));
    SetLightLevelTable(pointers);
    UpdatePlainTableFlags();
    return 1;
}

namespace {
constexpr double kPi = 3.1415926535;
// Saturates because converting an out-of-range double to an integer is undefined. The negated
// comparison also sends NaN to the maximum. In-range values are truncated, so SinTurn(32) is 46340
// where the sine table holds 46341.
int32_t ToFixed(double v) {
    double scaled = v * 65536.0;
    if (!(scaled < 2147483647.0)) return 0x7FFFFFFF;
    if (!(scaled > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);
}
}  // namespace

int32_t CosTurn(int angle) { return ToFixed(std::cos(angle * kPi / 128)); }
int32_t SinTurn(int angle) { return ToFixed(std::sin(angle * kPi / 128)); }
// Angles count 256 to the turn, so 64 and 192 are the poles. The slightly short kPi plus
// truncation makes TanTurn(32) 65535, not 65536.
int32_t TanTurn(int angle) {
    if (angle == 64 || angle == 192) return 0x7FFFFFFF;
    return ToFixed(std::tan(angle * kPi / 128));
}
// The test for 128 matters: kPi falls just short of half a turn, where the cotangent is hugely
// negative, so the result would otherwise saturate at the minimum instead of the maximum.
int32_t CotTurn(int angle) {
    if (angle == 0 || angle == 128) return 0x7FFFFFFF;
    return ToFixed(1.0 / std::tan(angle * kPi / 128));
}
