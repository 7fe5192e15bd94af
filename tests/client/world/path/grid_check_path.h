// A plain grid that answers the path finders' cell tests the way the stage does: 32-pixel
// cells, flag bits per cell, an occupation bit, straight-line walks in ~1.07-pixel steps.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/world/path/check_path.h"

// Cells live in one row-major array of flag words, and a cell outside the grid counts as blocked
// whatever the mask. Steps, cell tests and line walks all decide through that one blocked test,
// and a line walk is a chain of step tests between the cells it passes. Coordinates given to the
// line walk and to PixelToCell are 16.16 fixed point, while the cell-to-pixel methods return whole
// pixels.
class GridCheckPath : public ICheckPath {
public:
    static constexpr int kCell = 32;
    static constexpr uint16_t kOccupiedBit = 0x8000;
    GridCheckPath(int columns, int rows) : columns_(columns), rows_(rows), flags_(static_cast<size_t>(columns) * rows, 0) {}
    // "C R" then C x R numbers, row 0 first; non-zero = blocked (flag 1).
    static bool FromText(const std::string& text, GridCheckPath& out) {
        const char* p = text.c_str();
        char* end = nullptr;
        const long c = std::strtol(p, &end, 10);
        const long r = std::strtol(end, &end, 10);
        if (c < 1 || r < 1 || c > 500 || r > 500) return false;
        // The target is replaced before the cells are read, so text that runs out early returns
        // false with a partly filled grid in it.
        out = GridCheckPath(static_cast<int>(c), static_cast<int>(r));
        for (long i = 0; i < c * r; ++i) {
            char* next = nullptr;
            const long v = std::strtol(end, &next, 10);
            if (next == end) return false;
            end = next;
            out.flags_[static_cast<size_t>(i)] = v ? 1 : 0;
        }
        return true;
    }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < columns_ && r < rows_; }
    // No range check here: the caller must pass a cell inside the grid.
    uint16_t& Flags(int c, int r) { return flags_[static_cast<size_t>(r) * columns_ + c]; }
    bool Blocked(int c, int r, int mask) const {
        return !Inside(c, r) || (flags_[static_cast<size_t>(r) * columns_ + c] & mask) != 0;
    }
    void Block(int c, int r) { Flags(c, r) |= 1; }
    void Occupy(int c, int r) { Flags(c, r) |= kOccupiedBit; }
    // Cell 1 gives pixel 48, returned as 48 << 16.
    static int32_t Centre(int n) { return (n * kCell + kCell / 2) << 16; }

    int CanStep(int c, int r, int dx, int dy, int, int mask) override {
        if (Blocked(c + dx, r + dy, mask)) return 0;
        // A diagonal step needs both cells beside it free, so a path cannot cut a blocked corner.
        if (dx != 0 && dy != 0 && (Blocked(c, r + dy, mask) || Blocked(c + dx, r, mask))) return 0;
        return 1;
    }
    int IsCellFree(int c, int r, int, int mask, int occupiedToo) override {
        if (Blocked(c, r, mask)) return 0;
        // Blocked has already refused cells outside, which keeps this unchecked read in range.
        if (occupiedToo == 1 && (Flags(c, r) & kOccupiedBit)) return 0;
        return 1;
    }
    int IsLineFree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int placement, int mask) override {
        const double ddx = static_cast<double>(x1) - x0, ddy = static_cast<double>(y1) - y0;
        const double len = std::sqrt(ddx * ddx + ddy * ddy);
        if (len == 0) return 1;
        int64_t sx = std::llround(ddx / len * 69905), sy = std::llround(ddy / len * 69905);
        // A component rounded to zero would end the loop with that axis short of its end.
        if (sx == 0 && ddx != 0) sx = ddx > 0 ? 1 : -1;
        if (sy == 0 && ddy != 0) sy = ddy > 0 ? 1 : -1;
        int64_t x = x0, y = y0;
        int cc = PixelToCell(x0), cr = PixelToCell(y0);
        while (sx != 0 || sy != 0) {
            if (sx != 0) {
                if ((sx > 0 && x + sx >= x1) || (sx < 0 && x + sx <= x1)) { x = x1; sx = 0; } else x += sx;
            }
            if (sy != 0) {
                if ((sy > 0 && y + sy >= y1) || (sy < 0 && y + sy <= y1)) { y = y1; sy = 0; } else y += sy;
            }
            const int nc = PixelToCell(static_cast<int32_t>(x)), nr = PixelToCell(static_cast<int32_t>(y));
            // Only cells entered are tested, so a line may start in a blocked cell.
            if (nc != cc || nr != cr) {
                if (CanStep(cc, cr, nc - cc, nr - cr, placement, mask) != 1) return 0;
                cc = nc;
                cr = nr;
            }
        }
        return 1;
    }
    int PixelToCell(int32_t v) override { return (v >> 16) / kCell; }
    int CellToPixelMin(int n, int placement) override { return n * kCell + ((placement & 1) ? kCell / 2 : 0); }
    // For cell 2, an odd placement gives 80 as minimum and 79 as maximum; an even one gives 64 and
    // 95.
    int CellToPixelMax(int n, int placement) override {
        return (placement & 1) ? n * kCell + kCell / 2 - 1 : (n + 1) * kCell - 1;
    }

private:
    int columns_, rows_;
    std::vector<uint16_t> flags_;
};
