// Shape depth data: the mask and the two run builds, the depth files, the cache and the drawing of
// an object's depths into a depth target.
#include "gfx/depth/zbuffer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/byte_reader.h"
#include "engine/core/file_api.h"
#include "engine/core/path.h"
#include "engine/pak/pak.h"
#include "engine/timing/engine_math.h"
#include "gfx/blit/row_routines.h"
#include "gfx/shape/shape_frame.h"

namespace {

// Turns a shape's stored pixels into a run-encoded stream of depths and merges such streams into a
// depth target, keeping the smaller value per cell. A draw asks the cache by id; on a miss the
// data come from the shape's own depth block, then a depth file, then a freshly built mask that is
// encoded, cached and saved. Encoders, decoder and drawing loop rely on one stream order: columns
// left to right, each from its bottom row up. The counter here numbers insertions, so a lower
// serial means an older entry. Drawing has no effect until a target is set.
int32_t g_depthSerial = 0;  // process-wide, shared by every CZBuffer

// Appends four bytes, value then count, low byte first: value 5 with count 300 gives 05 00 2C 01.
// The count is cut to its low 16 bits, so the encoders split their runs at 32767.
void PutRun(std::vector<uint8_t>& out, int16_t value, uint32_t count) {
    const uint16_t v = static_cast<uint16_t>(value);
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(count));
    out.push_back(static_cast<uint8_t>(count >> 8));
}

// Writes the low byte first whatever the host's byte order: 0x7FFF becomes FF 7F 00 00.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Header fields of a depth file or a depth block head.
struct DepthHead {
    int32_t width, height;
    uint32_t size;
};
// Takes the fields at offsets 0, 4 and 16, where SaveDepthFile puts them; the words at 8 and 12
// are not read. The caller must supply kDepthFileHeader bytes.
DepthHead ReadHead(const uint8_t* head) {
    ByteReader r(head, kDepthFileHeader);
    return {r.s32(0), r.s32(4), r.u32(16)};
}

// The largest run data that a well-formed stream of `cells` values can need: one run a value,
// the empty run a stream may start with, one run per column end, and the zero runs after each
// 32767-long stretch.
uint64_t MaxRunBytes(uint64_t cells, int width) {
    // For 8 cells in 2 columns this allows 4 * (16 + 2 + 2) = 80 bytes.
    return 4 * (2 * cells + static_cast<uint64_t>(std::max(width, 0)) + 2);
}

// Ties a header to the shape it is meant for. The bound on the size keeps LoadFile from allocating
// whatever a damaged size field asks for; whether the counts add up is left to DepthRunsCover.
bool HeadFits(const DepthHead& h, int width, int height) {
    return h.width == width && h.height == height && h.size % 4 == 0 &&
           h.size <= MaxRunBytes(uint64_t(uint32_t(width)) * uint32_t(height), width);
}

}  // namespace

bool DepthRunsCover(const uint8_t* data, size_t size, uint64_t cells) {
    // No bytes at all pass this line, and are then accepted for 0 cells alone.
    if (size % 4 != 0 || (size && !data)) return false;
    uint64_t total = 0;
    for (size_t at = 0; at < size; at += 4) {
        total += static_cast<uint32_t>(data[at + 2] | data[at + 3] << 8);
        // Leaving as soon as the total passes `cells` also keeps the sum from growing with the
        // length of the data. Runs with a count of 0 add nothing and are accepted.
        if (total > cells) return false;
    }
    return total == cells;
}

bool DecodeDepthRuns(const ZShapeData& d, std::vector<int16_t>* grid) {
    if (d.width < 0 || d.height < 0 || d.size < 0) return false;
    const uint64_t cells = uint64_t(uint32_t(d.width)) * uint32_t(d.height);
    // Coverage is checked before the grid is filled, because the loop below writes without a
    // bounds check. With 0 cells each count is 0, so the divisions by the height are not reached.
    if (cells > kDepthMaxCells || !DepthRunsCover(d.data, static_cast<size_t>(d.size), cells)) return false;
    grid->assign(static_cast<size_t>(cells), kDepthEmpty);
    uint64_t pos = 0;
    for (int32_t at = 0; at < d.size; at += 4) {
        const int16_t v = static_cast<int16_t>(d.data[at] | d.data[at + 1] << 8);
        const uint32_t count = static_cast<uint32_t>(d.data[at + 2] | d.data[at + 3] << 8);
        for (uint32_t i = 0; i < count; ++i, ++pos) {
            // With width 3 and height 4, stream position 5 is column 1, one row above the bottom:
            // grid row 2, index 2 * 3 + 1 = 7.
            const uint64_t column = pos / uint32_t(d.height), fromBottom = pos % uint32_t(d.height);
            (*grid)[static_cast<size_t>((uint32_t(d.height) - 1 - fromBottom) * uint32_t(d.width) + column)] = v;
        }
    }
    return true;
}

std::vector<uint8_t> EncodeDepthPerPixel(const std::vector<int16_t>& grid, int width, int height) {
    std::vector<uint8_t> out;
    // Starting from value 0 with a count of 0 means that a grid whose first value is something
    // else begins with an empty run.
    int16_t current = 0;
    uint32_t count = 0;
    // Runs carry on over column ends: a column that ends in two zeros, followed by one that starts
    // with three, yields a single run of 5.
    for (int c = 0; c < width; ++c)
        for (int r = height - 1; r >= 0; --r) {
            const int16_t v = grid[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)];
            if (v != current) {
                PutRun(out, current, count);
                current = v;
                count = 1;
            } else if (++count == 32767) {
                PutRun(out, v, 32767);
                // The value stays current, so the stretch simply continues in a new run. If the
                // value changes right here, a run with count 0 is written next, which readers step
                // over.
                count = 0;
            }
        }
    // Written even when the count is 0, so an empty grid still gives one 4-byte run.
    PutRun(out, current, count);
    return out;
}

// Gives the opaque pixels of a column one shared value, base minus the row of its lowest opaque
// pixel, and ends the runs at each column end. With base 40 and the lowest opaque pixel in row 37
// the column gets 3; a column reaching further down gets a smaller, nearer value.
std::vector<uint8_t> EncodeDepthPerColumn(const std::vector<int16_t>& grid, int width, int height, int16_t base) {
    std::vector<uint8_t> out;
    for (int c = 0; c < width; ++c) {
        auto at = [&](int r) {
            return grid[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)];
        };
        int lowest = -1;
        for (int r = height - 1; r >= 0 && lowest < 0; --r)
            if (at(r) != kDepthEmpty) lowest = r;
        // For a fully empty column `lowest` is still -1, but the value is then not written, since
        // its runs carry kDepthEmpty.
        const int16_t value = static_cast<int16_t>(base - lowest);
        bool opaque = false;
        uint32_t count = 0;
        for (int r = height - 1; r >= 0; --r) {
            const bool o = at(r) != kDepthEmpty;
            // The test of `count` keeps the first pixel of a column from closing a run that has
            // not begun.
            if (count && (o != opaque || count == 32767)) {
                PutRun(out, opaque ? value : kDepthEmpty, count);
                count = 0;
            }
            opaque = o;
            ++count;
        }
        if (count) PutRun(out, opaque ? value : kDepthEmpty, count);
    }
    return out;
}

bool BuildShapeMask(ShapeHandle* shape, int16_t v, std::vector<int16_t>* grid, int* width, int* height) {
    if (!shape || (shape->flags & kShapeComposite)) return false;
    // The frame is read after this call, since loading may be what supplies it.
    EnsureShapeLoaded(shape);
    const ShapeFrame* first = shape->frame;
    if (!first) return false;
    const int32_t format = first->format;
    if (format != kShapeFormatInline && format != kShapeFormatRecords && format != kShapeFormatIndexed) return false;
    const int w = std::max(first->width, 0), h = std::max(first->height, 0);
    const uint64_t cells = uint64_t(uint32_t(w)) * uint32_t(h);
    if (cells > kDepthMaxCells) return false;
    grid->assign(static_cast<size_t>(cells), kDepthEmpty);
    // An inline shape has just its first frame; the other two formats are chains whose frames are
    // laid over one another in the same grid, sized by the first frame.
    for (const ShapeFrame* f = first; f; f = format == kShapeFormatInline ? nullptr : f->next) {
        const bool records = f->runLayout == kRunRecords;
        for (int row = 0; row < f->height; ++row) {
            uint32_t off = blit::Load32(f->data + f->rowTable + 4u * static_cast<uint32_t>(row));
            for (;;) {
                const blit::RunHeader run = blit::ReadRun(f->data, off, records, f->xOffset);
                // A run with count 0 ends the row. Until then `off` moves to the next run before
                // the pixels are marked.
                if (run.count == 0) break;
                off = run.next;
                // Each frame is laid with its own width as the row length; what falls outside the
                // grid is skipped.
                for (int c = std::max(run.c0, 0); c < run.c0 + run.count; ++c) {
                    const uint64_t at = uint64_t(uint32_t(row)) * uint32_t(std::max(f->width, 0)) + uint32_t(c);
                    if (at < cells) (*grid)[static_cast<size_t>(at)] = v;
                }
            }
        }
    }
    *width = w;
    *height = h;
    return true;
}

std::string DepthFileName(const char* shapeName) {
    // Six characters leave at least one after the five that are replaced: "shape/tree.shp" becomes
    // "zdata/tree.z" before the path check.
    if (!shapeName || std::strlen(shapeName) < 6) return {};
    std::string rest(shapeName + 5);
    const size_t dot = rest.find('.');
    if (dot != std::string::npos) rest.resize(dot);
    std::string name = "zdata" + rest + ".z";
    return IsSafePathName(name, PathNameKind::RelativePath) ? name : std::string();
}

CZBuffer::~CZBuffer() = default;

// Keeps the caller's row table without copying it, so the table must stay valid while objects are
// drawn. Null rows give a target of size 0.
void CZBuffer::SetTarget(int16_t* const* rows, int width, int height) {
    rows_ = rows;
    targetWidth_ = rows ? std::max(width, 0) : 0;
    targetHeight_ = rows ? std::max(height, 0) : 0;
}

// Drops the cached entries and with them the records handed out for them. The target and the
// serial counter stay as they are.
void CZBuffer::Clear() {
    entries_.clear();
    order_.clear();
    bytesHeld_ = 0;
}

// The entry goes last because the two lines before it still read its size and serial.
void CZBuffer::Remove(std::map<uint32_t, Entry>::iterator at) {
    bytesHeld_ -= at->second.record.size;
    order_.erase(at->second.record.serial);
    entries_.erase(at);
}

// Takes ownership of the bytes and returns a pointer to the record inside the map node, which
// stays put while other entries come and go. An entry already held under the id is removed first,
// so that its bytes and its place in the order are not counted twice.
const ZShapeData* CZBuffer::Insert(uint32_t id, std::unique_ptr<uint8_t[]> bytes, int32_t width, int32_t height,
                                   int32_t size) {
    if (auto old = entries_.find(id); old != entries_.end()) Remove(old);
    const int32_t serial = ++g_depthSerial;
    Entry& e = entries_[id];
    e.bytes = std::move(bytes);
    e.record = ZShapeData{width, height, kDepthEmpty, serial, size, e.bytes.get()};
    order_[serial] = id;
    bytesHeld_ += size;
    // Oldest first; the entry just inserted stays (it goes at the next insertion).
    while (bytesHeld_ >= kDepthCacheBudget && !order_.empty() && order_.begin()->first != serial)
        Remove(entries_.find(order_.begin()->second));
    return &e.record;
}

// Returns null for a missing, short or mismatching file; GetDepthData then goes on to build the
// data and writes the file anew. The checks run from cheap to costly: header, sizes against the
// file, then the runs themselves.
const ZShapeData* CZBuffer::LoadFile(uint32_t id, const std::string& file, int width, int height) {
    const int handle = PakOpen(file.c_str(), 0);
    if (handle < 0) return nullptr;
    uint8_t head[kDepthFileHeader];
    std::unique_ptr<uint8_t[]> bytes;
    DepthHead h{};
    bool ok = PakRead(handle, head, sizeof head) == sizeof head;
    if (ok) {
        h = ReadHead(head);
        const uint32_t fileSize = PakGetSize(handle);
        ok = HeadFits(h, width, height) && fileSize >= kDepthFileHeader && h.size <= fileSize - kDepthFileHeader;
    }
    if (ok) {
        bytes.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(h.size, 1)]);
        ok = bytes && PakRead(handle, bytes.get(), h.size) == h.size &&
             DepthRunsCover(bytes.get(), h.size, uint64_t(uint32_t(width)) * uint32_t(height));
    }
    // Reached on success and failure alike, so the handle is closed before either return.
    PakClose(handle);
    if (!ok) return nullptr;
    return Insert(id, std::move(bytes), width, height, static_cast<int32_t>(h.size));
}

namespace {
// Saved through a temporary file renamed into place; failures are ignored.
void SaveDepthFile(const std::string& file, const ZShapeData& d) {
    MakePath(file.c_str());
    const std::string temp = file + ".tmp";
    const int handle = FileCreate(temp.c_str(), 0);
    if (handle < 0) return;
    uint8_t head[kDepthFileHeader] = {};
    Put32(head, static_cast<uint32_t>(d.width));
    Put32(head + 4, static_cast<uint32_t>(d.height));
    head[8] = 0xFF, head[9] = 0x7F;
    Put32(head + 12, static_cast<uint32_t>(d.serial));
    Put32(head + 16, static_cast<uint32_t>(d.size));
    const uint32_t size = static_cast<uint32_t>(d.size);
    bool ok = FileWrite(handle, head, sizeof head) == sizeof head && FileWrite(handle, d.data, size) == size;
    // The close comes first in the expression so that it happens even after a failed write, and a
    // failing close counts as a failed save.
    ok = FileClose(handle) == 0 && ok;
    if (!ok || !FileMoveReplace(temp.c_str(), file.c_str())) FileDelete(temp.c_str());
}
}  // namespace

const ZShapeData* CZBuffer::GetDepthData(uint32_t id, ShapeHandle* shape, bool perColumn) {
    // The lookup uses the id alone; `perColumn` matters just when new data are built, not for a
    // cached entry, a depth block or a file.
    if (auto at = entries_.find(id); at != entries_.end()) return &at->second.record;
    if (!shape || (shape->flags & kShapeComposite)) return nullptr;
    // A shape shown as the null shape (failed, or its load put off) has no depth data of its own:
    // nothing is cached or written under its name.
    EnsureShapeLoaded(shape);
    if (!shape->frame || shape->state != kShapeReady) return nullptr;
    const int width = GetShapeWidth(shape), height = GetShapeHeight(shape);
    const uint64_t cells = uint64_t(uint32_t(std::max(width, 0))) * uint32_t(std::max(height, 0));

    if (const uint8_t* head = GetShapeDepthBlock(shape)) {
        const DepthHead h = ReadHead(head);
        if (HeadFits(h, width, height) && DepthRunsCover(head + kDepthFileHeader, h.size, cells)) {
            // The record points into the shape's own block: nothing is copied, cached or counted
            // against the budget, and the next shape with a block overwrites block_.
            block_ = ZShapeData{width, height, kDepthEmpty, 0, static_cast<int32_t>(h.size), head + kDepthFileHeader};
            return &block_;
        }
    }

    // An empty name means that the data are neither looked for on disk nor saved.
    const std::string file = DepthFileName(shape->name);
    if (!file.empty())
        if (const ZShapeData* loaded = LoadFile(id, file, width, height)) return loaded;

    std::vector<int16_t> grid;
    int w = 0, h = 0;
    // Mask value 0 makes the per-pixel depth of an object equal to its z; the per-column build
    // merely tests for kDepthEmpty and puts in its own values.
    if (!BuildShapeMask(shape, 0, &grid, &w, &h)) return nullptr;
    const std::vector<uint8_t> runs =
        perColumn ? EncodeDepthPerColumn(grid, w, h, static_cast<int16_t>(-GetShapeOffsetY(shape)))
                  : EncodeDepthPerPixel(grid, w, h);
    if (runs.size() > INT32_MAX) return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[std::max<size_t>(runs.size(), 1)]);
    if (!bytes) return nullptr;
    std::memcpy(bytes.get(), runs.data(), runs.size());
    const ZShapeData* d = Insert(id, std::move(bytes), w, h, static_cast<int32_t>(runs.size()));
    // Saved after the insertion because the header carries the serial that Insert assigned.
    if (!file.empty()) SaveDepthFile(file, *d);
    return d;
}

void CZBuffer::DrawObjectDepth(uint32_t id, ShapeHandle* shape, int x, int y, int z, int clipX, int clipY,
                               int clipWidth, int clipHeight, bool perColumn, bool mirrored) {
    if (!rows_ || !shape) return;
    const ZShapeData* d = GetDepthData(id, shape, perColumn);
    if (!d || d->width <= 0 || d->height <= 0) return;
    // Edges are computed in 64 bits so that extreme positions or clip sizes do not overflow before
    // they are clipped.
    const int64_t w = d->width, h = d->height;
    const int64_t top = int64_t{y} + GetShapeOffsetY(shape);
    // Mirroring reflects about x: data column j lands at x - offset - j. With x 100, offset -10
    // and width 30 the object covers 90 to 119 normally and 81 to 110 mirrored.
    const int64_t left = mirrored ? int64_t{x} + 1 - GetShapeOffsetX(shape) - w : int64_t{x} + GetShapeOffsetX(shape);
    // The visible target rectangle [x0, x1) x [y0, y1): object, clip rectangle and target.
    const int64_t x0 = std::max({left, int64_t{clipX}, int64_t{0}});
    const int64_t y0 = std::max({top, int64_t{clipY}, int64_t{0}});
    const int64_t x1 = std::min({left + w, int64_t{clipX} + clipWidth, int64_t{targetWidth_}});
    const int64_t y1 = std::min({top + h, int64_t{clipY} + clipHeight, int64_t{targetHeight_}});
    if (x0 >= x1 || y0 >= y1) return;
    // Visible data columns [j0, j1) and data rows counted from the bottom [k0, k1).
    const int64_t j0 = mirrored ? left + w - x1 : x0 - left, j1 = mirrored ? left + w - x0 : x1 - left;
    const int64_t k0 = top + h - y1, k1 = top + h - y0;
    const int64_t bottomRow = top + h - 1;  // target row of data row 0
    const int64_t column0 = mirrored ? left + w - 1 : left;
    const int step = mirrored ? -1 : 1;

    const uint8_t* run = d->data;
    const uint8_t* end = d->data + d->size;
    // Whole columns outside the view are passed over by position; the loop ends once the last
    // visible column is done.
    const int64_t first = j0 * h, last = j1 * h;  // stream positions of the visible columns
    int64_t pos = 0;
    for (; run + 4 <= end && pos < last; run += 4) {
        const int64_t count = run[2] | run[3] << 8;
        if (count == 0) continue;
        int64_t a = std::max(pos, first);
        const int64_t b = std::min(pos + count, last);
        // Advanced before the skip test, so that empty and invisible runs still move the stream
        // position.
        pos += count;
        const int16_t value = static_cast<int16_t>(run[0] | run[1] << 8);
        // Emptiness is tested before z is added; afterwards 0x7FFF + z would look like a real
        // depth.
        if (value == kDepthEmpty || a >= b) continue;
        const int16_t depth = static_cast<int16_t>(static_cast<uint16_t>(value + z));
        // Splits the run at column ends: with height 10, positions 7 to 24 become 7-9 in column 0,
        // 10-19 in column 1 and 20-24 in column 2. Rows outside [k0, k1) drop out of each piece.
        while (a < b) {
            const int64_t j = a / h, k = a % h;
            const int64_t n = std::min(b - a, h - k);
            const int64_t from = std::max(k, k0), to = std::min(k + n, k1);
            const int64_t column = column0 + step * j;
            for (int64_t kk = from; kk < to; ++kk) {
                int16_t& cell = rows_[bottomRow - kk][column];
                if (depth < cell) cell = depth;
            }
            a += n;
        }
    }
}
