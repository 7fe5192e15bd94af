// Fuzz target: a grid from the bytes (size, density, cells or a text grid file), then random
// starts and goals for both walking-path traces, the reach test and the A* search.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "client/world/path/bpath.h"
#include "client/world/path/path_astar.h"
#include "client/world/path/path_buffers.h"
#include "tests/client/world/path/grid_check_path.h"

namespace {
// Checks on one blocked-cell grid that the walking path's two traces and its reach test agree, and
// runs the A* search on the same cells. Next turns the input into bounded numbers, which choose
// the mode, the grid and four pairs of start and goal. The grid reaches the A* search as a
// temporary text file and CBPath through the global check path, which points at a local and is
// cleared at the end. The A* object is kept from input to input.
struct WorldPathFuzzBytes {
    const uint8_t* data;
    size_t size, at = 0;
    // Takes three bytes, high byte first, and reduces them to 0 to n - 1: 00 01 2C is 300, so
    // Next(200) gives 100. Past the end the missing bytes count as zero.
    int Next(int n) {
        if (n <= 0) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i) v = (v << 8) | (at < size ? data[at++] : 0);
        return static_cast<int>(v % static_cast<uint32_t>(n));
    }
};

CPathAStar& WorldPathFuzzAStar() {
    static auto astar = std::make_unique<CPathAStar>();
    return *astar;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InitPathBuffers();
    WorldPathFuzzBytes in{data, size};
    CPathAStar& astar = WorldPathFuzzAStar();
    const int mode = in.Next(4);
    int columns = 1 + in.Next(200), rows = 1 + in.Next(120);
    GridCheckPath grid(columns, rows);
    if (mode == 0) {
        // The rest of the bytes as a text grid file.
        char name[] = "/tmp/world_path_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return 0;
        // The position does not advance past this text, so the queries below read their numbers
        // from the same bytes.
        const std::string text(reinterpret_cast<const char*>(data) + in.at, size - in.at);
        const bool wrote = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        const bool read = wrote && ReadPathGridFile(astar, name);
        unlink(name);
        // Both readers must accept the text. Leaving here needs no cleanup, as the global check
        // path is not yet set.
        if (!read || !GridCheckPath::FromText(text, grid)) return 0;
        columns = grid.columns();
        rows = grid.rows();
    } else {
        const int density = in.Next(101);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // Density 0 blocks nothing and 100 blocks each cell. Once the input is used up the
                // draws are 0, so the remaining cells are blocked at any density above 0, and
                // occupied too.
                if (in.Next(100) < density) grid.Block(c, r);
                if (in.Next(100) == 0) grid.Occupy(c, r);
            }
        std::string text = std::to_string(columns) + " " + std::to_string(rows) + "\n";
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) text += grid.Blocked(c, r, 1) ? "1 " : "0 ";
        char name[] = "/tmp/world_path_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return 0;
        const bool wrote = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (wrote) (void)ReadPathGridFile(astar, name);
        unlink(name);
    }
    SetCurrentCheckPath(&grid);
    for (int q = 0; q < 4; ++q) {
        // Reaches two cells beyond each edge: 10 columns give -2 to 11.
        const int sc = in.Next(columns + 4) - 2, sr = in.Next(rows + 4) - 2;
        const int gc = in.Next(columns + 4) - 2, gr = in.Next(rows + 4) - 2;
        CBPath path;
        // The centre of a 32-unit cell in 16.16 fixed point: cell 3 is 112 units, or 7340032.
        const auto px = [](int n) { return static_cast<int32_t>((n * 32 + 16) * 65536); };
        const int steps = path.FindPath(px(sc), px(sr), px(gc), px(gr), false, 1, 3);
        const int smooth = path.FindPath(px(sc), px(sr), px(gc), px(gr), true, 1, 3);
        const bool reach = path.CanReach(px(sc), px(sr), px(gc), px(gr), 1, 3);
        // A trace must find steps exactly when the goal is reachable; a disagreement aborts the
        // run.
        if ((steps > 0) != reach || (smooth > 0) != reach) __builtin_trap();
        int32_t x = 0, y = 0;
        while (path.PopNext(x, y) > 0) {
        }
        const int n = astar.Search(sc, sr, gc, gr);
        // Also asks for the index before the first point and for index n.
        for (int i = -1; i <= n; ++i) (void)(astar.GetPointX(i) + astar.GetPointY(i) + astar.IsPointSkipped(i));
        (void)astar.IsWalkable(gc, gr);
    }
    SetCurrentCheckPath(nullptr);
    return 0;
}
