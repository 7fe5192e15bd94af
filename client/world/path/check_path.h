// The cell tests the path finders ask of the current stage, and the one pointer to the stage
// that currently answers them (set when a stage is entered, null without one).
#pragma once

#include <cstdint>

class ICheckPath {
public:
    virtual ~ICheckPath() = default;
    // 1 when the step (dx, dy) from (column, row) lands inside the grid on a cell free of the mask
    // bits; a diagonal step also needs both side cells free.
    virtual int CanStep(int column, int row, int dx, int dy, int placement, int mask) = 0;
    // 1 when the cell is inside the grid, free of the mask bits and, when occupiedToo is 1, not occupied.
    virtual int IsCellFree(int column, int row, int placement, int mask, int occupiedToo) = 0;
    // 1 when a straight walk between the two 16.16 pixel points passes only allowed steps.
    virtual int IsLineFree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int placement, int mask) = 0;
    // The cell index of a 16.16 pixel coordinate.
    virtual int PixelToCell(int32_t v) = 0;
    // Pixel column / row of a cell: its corner, or its centre when placement bit 0 is set.
    virtual int CellToPixelMin(int n, int placement) = 0;
    virtual int CellToPixelMax(int n, int placement) = 0;
};

void SetCurrentCheckPath(ICheckPath* check);
ICheckPath* CurrentCheckPath();
