// Fuzz target: a map file (the seeds are worldkit maps) loaded into a stage, then random cell
// tests with random columns, rows, steps, placements, masks and 16.16 coordinates (extremes of
// i32 included) on that stage, on a stage whose load failed and on an empty stage. The input is
// a u16 map length, the map bytes, then operations of one selector byte and their arguments.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/ui/wnd/ui_host.h"
#include "client/world/map/stage.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

class StageCellsHost : public UiHost {
public:
    int ScreenWidth() const override { return 320; }
    int ScreenHeight() const override { return 200; }
    bool ShadowSwitch() const override { return true; }
};

// Reads the operation arguments; past the end every value is 0.
struct StageCellsInput {
    const uint8_t* p;
    size_t n, at = 0;
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{at < n ? p[at++] : uint8_t{0}} << (8 * i);
        return v;
    }
    uint8_t u8() { return at < n ? p[at++] : 0; }
    bool more() const { return at < n; }
    // Small values mostly, the extremes of i32 now and then.
    int32_t value() {
        const uint8_t kind = u8();
        switch (kind & 7) {
        case 0: return INT32_MIN;
        case 1: return INT32_MAX;
        case 2: return static_cast<int32_t>(u32());
        default: return static_cast<int8_t>(u8()) + (kind >> 3) * 16;
        }
    }
    int32_t fixed() {
        const uint8_t kind = u8();
        if ((kind & 3) == 0) return static_cast<int32_t>(u32());
        if ((kind & 3) == 1) return (kind & 4) ? INT32_MAX : INT32_MIN;
        return static_cast<int32_t>((static_cast<int32_t>(u8()) * 8 + (kind >> 4)) * 65536 + u8());
    }
};

void RunCellOps(CStage& stage, StageCellsInput& in) {
    for (int ops = 0; in.more() && ops < 256; ++ops) {
        const uint8_t op = in.u8();
        switch (op % 12) {
        case 0: stage.CanStep(in.value(), in.value(), in.value(), in.value(), in.value(), in.value()); break;
        case 1: stage.IsCellFree(in.value(), in.value(), in.value(), in.value(), in.value()); break;
        case 2: {
            const int32_t x0 = in.fixed(), y0 = in.fixed(), x1 = in.fixed(), y1 = in.fixed();
            stage.IsLineFree(x0, y0, x1, y1, in.value(), in.value());
            break;
        }
        case 3:
            stage.PixelToCell(in.fixed());
            stage.CellToPixelMin(in.value(), in.value());
            stage.CellToPixelMax(in.value(), in.value());
            break;
        case 4:
            stage.IsCellOpen(in.value(), in.value());
            stage.GetCellFlags(in.value(), in.value());
            stage.GetCellByte(in.value(), in.value());
            break;
        case 5: stage.SetCellFlags(in.value(), in.value(), in.value(), in.value()); break;
        case 6: stage.SetOccupied(in.value(), in.value(), in.value()); break;
        case 7: stage.ClearOccupied(in.value(), in.value(), in.value()); break;
        case 8: {
            int c = in.value(), r = in.value();
            // Radii stay small enough for the fuzzer's pace; the walk is bounded by the map anyway.
            stage.FindFreeCellNear(&c, &r, in.u8(), in.value(), in.value());
            break;
        }
        case 9: CheckAreaBlockOverlap(in.value(), in.value(), in.value(), in.u8() & 1); break;
        case 10:
            stage.SetView(in.value(), in.value());
            stage.DrawBackground(0, 0, false, in.u8() & 1);
            ResetDrawList();
            break;
        case 11: stage.RefreshDepthMap(); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StageCellsHost host;
    static bool started = [] {
        SetUiHost(&host);
        StartRenderer();
        SetScreenSize(320, 200);
        SetClipRect(0, 0, 320, 200);
        return true;
    }();
    (void)started;
    if (size < 2) return 0;
    const size_t mapLength = std::min<size_t>(size - 2, data[0] | data[1] << 8);
    const std::string map = WriteFuzzInputFile("cells.mpc", data + 2, mapLength);
    // The tile set: version 4, 32-pixel tiles, no terrain list.
    static const std::string tiles = [] {
        uint8_t icn[36] = {'I', 'C', 'O', 'N'};
        icn[8] = 4, icn[16] = 32, icn[20] = 32;
        return WriteFuzzInputFile("cells.icn", icn, sizeof icn);
    }();
    if (map.empty() || tiles.empty()) return 0;
    const size_t opsAt = 2 + mapLength;
    {
        CStage stage;
        stage.LoadFiles(map.c_str(), tiles.c_str(), map.c_str(), 1);
        StageCellsInput in{data + opsAt, size - opsAt};
        RunCellOps(stage, in);
    }
    {
        CStage failed;
        failed.LoadFiles("/nonexistent/cells.mpc", tiles.c_str(), nullptr, 1);
        StageCellsInput in{data + opsAt, size - opsAt};
        RunCellOps(failed, in);
    }
    {
        CStage empty;
        empty.CreateEmpty(200, 150);
        StageCellsInput in{data + opsAt, size - opsAt};
        RunCellOps(empty, in);
    }
    ResetDrawList();
    return 0;
}
