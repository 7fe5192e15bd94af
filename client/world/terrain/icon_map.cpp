// Terrain backgrounds: loading the tile set, pen and brushes, choosing each cell's overlays and
// drawing the visible cells through the renderer's bitmap calls.
#include "client/world/terrain/icon_map.h"

#include <algorithm>
#include <new>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/pak/pak.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"

namespace {

CIconMap* g_currentTerrain = nullptr;
int g_cacheMode = 1;
int g_skippedLogged = 0;

// The check's log: appended to in the working folder; nothing when it cannot be opened.
void AppendCheckLog(const char* text) {
    int h = FileOpen("terraincache_check.log", 1);
    if (h < 0) h = FileCreate("terraincache_check.log", 0);
    if (h < 0) return;
    FileSeek(h, 0, 2);
    FileWrite(h, text, static_cast<uint32_t>(std::strlen(text)));
    FileClose(h);
}

struct CheckState {
    std::vector<uint16_t> a, b;
    uint32_t frame = 0;
    long checks = 0, mismatches = 0;
};
CheckState& Check() {
    static CheckState state;
    return state;
}

// A whole file through the pak layer (null span when missing).
class PakBytes {
public:
    ~PakBytes() { MemFree(data_); }
    bool Load(const std::string& name) {
        size_ = LoadWholeFile(name.c_str(), &data_);
        return data_ != nullptr;
    }
    std::span<const uint8_t> Span() const { return {data_, size_}; }

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

// The blend rules in the order they are tested: the first whose bits are all in the mask wins.
struct BlendRule {
    uint8_t bits;
    int8_t number;
};
constexpr uint8_t B(std::initializer_list<int> bits) {
    uint8_t m = 0;
    for (int b : bits) m = static_cast<uint8_t>(m | (1u << b));
    return m;
}
constexpr BlendRule kBlendRules[] = {
    {B({1, 3, 5, 7}), 40}, {B({1, 3, 5}), 34}, {B({3, 5, 7}), 41}, {B({5, 7, 1}), 32}, {B({7, 1, 3}), 25},
    {B({1, 3, 6}), 4},     {B({3, 5, 0}), 12}, {B({5, 7, 2}), 11}, {B({7, 1, 4}), 3},  {B({1, 3}), 2},
    {B({3, 5}), 18},       {B({5, 7}), 16},    {B({7, 1}), 0},     {B({1, 5}), 26},    {B({3, 7}), 24},
    {B({1, 4, 6}), 7},     {B({5, 0, 2}), 15}, {B({3, 0, 6}), 23}, {B({7, 2, 4}), 31}, {B({1, 4}), 35},
    {B({1, 6}), 36},       {B({3, 6}), 20},    {B({3, 0}), 28},    {B({5, 0}), 44},    {B({5, 2}), 43},
    {B({7, 2}), 27},       {B({7, 4}), 19},    {B({1}), 1},        {B({3}), 10},       {B({5}), 17},
    {B({7}), 8},           {B({0, 2, 4, 6}), 33}, {B({0, 2, 4}), 38}, {B({2, 4, 6}), 46}, {B({4, 6, 0}), 45},
    {B({6, 0, 2}), 37},    {B({0, 2}), 47},    {B({2, 4}), 29},    {B({4, 6}), 39},    {B({6, 0}), 30},
    {B({2, 6}), 22},       {B({0, 4}), 21},    {B({0}), 14},       {B({2}), 13},       {B({6}), 6},
    {B({4}), 5},
};
constexpr int kBlendFallback = 42;

// Neighbour directions by bit: (column offset, row offset), rows counted down from the top.
constexpr int kDirections[8][2] = {{-2, -1}, {0, -1}, {2, -1}, {2, 0}, {2, 1}, {0, 1}, {-2, 1}, {-2, 0}};

}  // namespace

// ---- pen and brushes ----------------------------------------------------------------------------

void CMapPen::SetEmpty(int tileWidth, int tileHeight) {
    columns_ = rows_ = 16;
    bitsPerPixel_ = 8;
    bytesPerItem_ = size_t(tileWidth) * size_t(tileHeight);
    data_.assign((bytesPerItem_ * 256 + 1) / 2, 0);
}

bool CMapPen::Load(const char* fileName, int tileWidth, int tileHeight) {
    PakBytes file;
    if (fileName && file.Load(fileName)) {
        ByteReader r(file.Span());
        int64_t cols = r.s32(4), rows = r.s32(8), bpp = r.s32(12);
        // The masks are read as 8-bit pixels; any other depth would be read at the wrong size.
        if (r.ok() && bpp == 8 && cols > 0 && rows > 0 && cols * rows <= 65536) {
            uint64_t per = uint64_t(tileWidth) * uint64_t(tileHeight);
            uint64_t total = per * uint64_t(cols * rows);
            auto bytes = r.bytes(32, total);
            if (r.ok()) {
                columns_ = static_cast<int>(cols);
                rows_ = static_cast<int>(rows);
                bitsPerPixel_ = 8;
                bytesPerItem_ = per;
                data_.assign((total + 1) / 2, 0);
                std::memcpy(data_.data(), bytes.data(), total);
                return true;
            }
        }
        std::fprintf(stderr, "terrain: pen %s unusable, empty masks used\n", fileName);
    }
    SetEmpty(tileWidth, tileHeight);
    return false;
}

void CMapBrush::SetEmpty(int tileWidth, int tileHeight) {
    columns_ = rows_ = 4;
    bitsPerPixel_ = 8;
    stagger_ = 1;
    palette_.fill(0);
    bytesPerItem_ = size_t(tileWidth) * size_t(tileHeight);
    data_.assign((bytesPerItem_ * 16 + 1) / 2, 0);
}

bool CMapBrush::Load(const char* fileName, int tileWidth, int tileHeight) {
    PakBytes file;
    if (fileName && file.Load(fileName)) {
        ByteReader r(file.Span());
        int64_t cols = r.s32(8), rows = r.s32(12), stagger = r.s32(16), bpp = r.s32(20);
        if (r.ok() && (bpp == 8 || bpp == 16) && cols > 0 && rows > 0 && cols * rows <= 65536) {
            uint64_t per = uint64_t(tileWidth) * uint64_t(bpp) * uint64_t(tileHeight) / 8;
            uint64_t total = per * uint64_t(cols * rows);
            size_t tiles = 52;
            std::array<uint16_t, 256> palette{};
            if (bpp == 8) {
                for (int i = 0; i < 256; ++i) palette[i] = r.u16(52 + size_t(i) * 2);
                tiles += 512;
            }
            auto bytes = r.bytes(tiles, total);
            if (r.ok()) {
                columns_ = static_cast<int>(cols);
                rows_ = static_cast<int>(rows);
                stagger_ = static_cast<int>(stagger);
                bitsPerPixel_ = static_cast<int>(bpp);
                bytesPerItem_ = per;
                palette_ = palette;
                data_.assign((total + 1) / 2, 0);
                std::memcpy(data_.data(), bytes.data(), total);
                return true;
            }
        }
        std::fprintf(stderr, "terrain: brush %s unusable, empty brush used\n", fileName);
    }
    SetEmpty(tileWidth, tileHeight);
    return false;
}

// ---- the terrain ----------------------------------------------------------------------------------

void CIconMap::BuildBlendTable(std::array<int32_t, 256>& table) {
    for (int mask = 0; mask < 256; ++mask) {
        table[mask] = kBlendFallback;
        for (const auto& rule : kBlendRules)
            if ((mask & rule.bits) == rule.bits) {
                table[mask] = rule.number;
                break;
            }
    }
}

CIconMap::CIconMap(int viewWidth, int viewHeight, bool bits15, int mapWidth, int mapHeight) {
    viewWidth_ = viewWidth;
    viewHeight_ = viewHeight;
    mapWidth_ = mapWidth;
    mapHeight_ = mapHeight;
    BuildBlendTable(blendTable_);
    pen_.SetEmpty(tileWidth_, tileHeight_);
    emptyBrush_.SetEmpty(tileWidth_, tileHeight_);
    tags_.fill({-1, -1});
    g_currentTerrain = this;
}

CIconMap::~CIconMap() {
    if (g_currentTerrain == this) g_currentTerrain = nullptr;
}

CIconMap* GetCurrentTerrain() { return g_currentTerrain; }

void CIconMap::update(int mapWidth, int mapHeight, const MapCell* const* rows, int gridColumns, int gridRows) {
    mapWidth_ = mapWidth;
    mapHeight_ = mapHeight;
    rowTable_ = rows;
    gridColumns_ = rows ? gridColumns : 0;
    gridRows_ = rows ? gridRows : 0;
}

bool CIconMap::Load(const char* tileSetFile, const char* mapFile) {
    if (!tileSetFile || !mapFile) return false;
    // The map's used-terrain list.
    std::vector<int> used;
    {
        PakBytes file;
        if (!file.Load(mapFile)) return false;
        ByteReader r(file.Span());
        if (!r.has(0, 96) || std::memcmp(file.Span().data(), "MAP", 3) != 0) return false;
        int32_t version = r.s32(12), offset = r.s32(52), count = r.s32(56);
        if (count > 0) {
            const bool wide = version >= 0x10006;
            if (count > (wide ? 512 : 1024) || offset < 0) return false;
            for (int32_t i = 0; i < count; ++i)
                used.push_back(wide ? r.u16(size_t(offset) + size_t(i) * 2) : r.u8(size_t(offset) + size_t(i)));
            if (!r.ok()) return false;
        }
    }
    // The tile set.
    std::string set(tileSetFile);
    size_t cut = set.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? std::string() : set.substr(0, cut + 1);
    std::string base = cut == std::string::npos ? set : set.substr(cut + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);

    PakBytes file;
    if (!file.Load(set)) return false;
    ByteReader r(file.Span());
    if (!r.has(0, 36) || std::memcmp(file.Span().data(), "ICON", 4) != 0) return false;
    int32_t version = r.s32(8), tw = r.s32(16), th = r.s32(20), n = r.s32(24);
    if (version <= 2) return false;
    if (tw < 1 || tw > kMaxTileSize || th < 1 || th > kMaxTileSize) return false;
    std::array<uint16_t, kMaxTileIds> list{};
    int listCount = 0;
    if (n > 0) {
        size_t pos = 36;
        if (version == 3 || version == 4) {
            const int capacity = version == 3 ? 256 : 512;
            for (int i = 0; i < capacity; ++i) list[i] = r.u16(pos + size_t(i) * 2);
            pos += size_t(capacity) * 2;
            listCount = std::min<int>(n, capacity);
        }
        r.bytes(pos, size_t(n) * 2);  // further words, read and not used
        if (!r.ok()) return false;
    }
    tileWidth_ = tw;
    tileHeight_ = th;
    layerList_ = list;
    layerListCount_ = listCount;
    for (auto& b : brushes_) b.reset();
    pen_.SetEmpty(tw, th);
    emptyBrush_.SetEmpty(tw, th);
    if (n > 0) {
        pen_.Load((folder + base + ".p00").c_str(), tw, th);
        for (int id : used) {
            if (id < 0 || id >= kMaxTileIds) continue;  // no slot for it: drawn with the empty brush
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".b%02x", static_cast<unsigned>(id));
            auto brush = std::make_unique<CMapBrush>();
            brush->SetPen(&pen_);
            brush->Load((folder + base + suffix).c_str(), tw, th);
            brushes_[id] = std::move(brush);
        }
    }
    // A new tile size changes the slot size: the cache is made again when next used.
    cacheBlock_.reset();
    stagingBlock_.reset();
    cache_ = staging_ = nullptr;
    cacheTried_ = false;
    tags_.fill({-1, -1});
    prepared_ = false;
    return true;
}

void CIconMap::Prepare() {
    columns_ = tileWidth_ > 0 ? mapWidth_ / tileWidth_ : 0;
    rows_ = tileHeight_ > 0 ? mapHeight_ / tileHeight_ : 0;
    layers_.fill(0);
    for (int i = 0; i < layerListCount_; ++i)
        if (layerList_[i] < kMaxTileIds) layers_[layerList_[i]] = i;
    tags_.fill({-1, -1});
    prepared_ = true;
    viewX_ = viewY_ = 0;
}

void CIconMap::SetView(int x, int y) {
    int64_t vx = std::min<int64_t>(x, int64_t{mapWidth_} - (int64_t{viewWidth_} + tileWidth_));
    int64_t vy = std::min<int64_t>(y, int64_t{mapHeight_} - (int64_t{viewHeight_} + tileHeight_));
    viewX_ = static_cast<int>(std::max<int64_t>(vx, 0));
    viewY_ = static_cast<int>(std::max<int64_t>(vy, 0));
}

void CIconMap::SetViewSize(int width, int height) {
    viewWidth_ = width;
    viewHeight_ = height;
}

int CIconMap::TileAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return -1;
    if (column >= gridColumns_ || row >= gridRows_ || !rowTable_) return -1;
    const MapCell* cells = rowTable_[gridRows_ - 1 - row];
    return cells ? cells[column].tile : -1;
}

int CIconMap::CollectOverlays(int column, int row) {
    overlayCount_ = 0;
    const int self = TileAt(column, row);
    if (self < 0) return 0;
    const int pairStep = (column & 1) ? -1 : 1;
    int base = self;
    int other = TileAt(column + pairStep, row);
    if (other >= 0 && GetTerrainLayer(other) < GetTerrainLayer(self)) base = other;
    const int baseLayer = GetTerrainLayer(base);
    for (int d = 0; d < 8; ++d) {
        const int c = column + kDirections[d][0], r = row + kDirections[d][1];
        int n = TileAt(c, r);
        if (n < 0) continue;
        int pair = TileAt(c + pairStep, r);
        if (pair >= 0 && GetTerrainLayer(pair) < GetTerrainLayer(n)) n = pair;
        if (n == base || GetTerrainLayer(n) <= baseLayer) continue;
        auto found = std::find_if(overlays_.begin(), overlays_.begin() + overlayCount_,
                                  [n](const TerrainOverlay& o) { return o.id == n; });
        if (found != overlays_.begin() + overlayCount_) {
            found->mask = static_cast<uint8_t>(found->mask | (1u << d));
            continue;
        }
        int at = 0;
        while (at < overlayCount_ && GetTerrainLayer(overlays_[at].id) <= GetTerrainLayer(n)) ++at;
        for (int i = overlayCount_; i > at; --i) overlays_[i] = overlays_[i - 1];
        overlays_[at] = {n, static_cast<uint8_t>(1u << d)};
        ++overlayCount_;
    }
    return overlayCount_;
}

int CIconMap::BrushTileIndex(const CMapBrush& brush, int column, int row) const {
    const int w = brush.Columns(), h = brush.Rows();
    if (w <= 0 || h <= 0) return 0;
    int64_t r = row;
    if (brush.Staggered()) r += int64_t(column / w) * (h / 2);
    int64_t cm = column % w, rm = r % h;
    if (cm < 0) cm += w;
    if (rm < 0) rm += h;
    return static_cast<int>(cm + int64_t{w} * rm);
}

const uint8_t* CIconMap::BrushTileAddress(const CMapBrush& brush, int column, int row) const {
    return brush.Item(BrushTileIndex(brush, column, row));
}

const uint8_t* CIconMap::MaskAddress(int column, int mask) const { return pen_.Item(MaskNumber(column, mask)); }

const CMapBrush& CIconMap::BrushFor(int id) const { return HasBrush(id) ? *brushes_[id] : emptyBrush_; }

void CIconMap::DrawCell(int column, int row, int x, int y, int layer) {
    auto draw = [&](const CMapBrush& brush, const uint8_t* mask) {
        const uint8_t* tile = BrushTileAddress(brush, column, row);
        if (!tile) return;
        if (brush.BitsPerPixel() == 8) {
            SetPaletteOverride(brush.Palette());
            if (mask) DrawBitmap40(x, y, tileWidth_, tileHeight_, tile, layer, mask);
            else DrawBitmap39(x, y, tileWidth_, tileHeight_, tile, layer);
            SetPaletteOverride(nullptr);
        } else {
            const auto* pixels = reinterpret_cast<const uint16_t*>(tile);
            if (mask) DrawBitmapWithParams(x, y, tileWidth_, tileHeight_, pixels, layer, mask);
            else DrawBitmap(x, y, tileWidth_, tileHeight_, pixels, layer);
        }
    };
    draw(BrushFor(TileAt(column, row)), nullptr);
    CollectOverlays(column, row);
    for (int i = 0; i < overlayCount_; ++i) {
        const uint8_t* mask = MaskAddress(column, overlays_[i].mask);
        if (mask) draw(BrushFor(overlays_[i].id), mask);  // a mask beyond the pen draws nothing
    }
}

void CIconMap::DrawTerrain(int left, int top, int right, int bottom, int layer) {
    if (tileWidth_ <= 0 || tileHeight_ <= 0) return;
    const int firstColumn = viewX_ / tileWidth_, firstRow = viewY_ / tileHeight_;
    const int x0 = left - viewX_ % tileWidth_;
    for (int row = firstRow, y = top - viewY_ % tileHeight_; y < bottom; ++row, y += tileHeight_) {
        for (int column = firstColumn, x = x0; x < right; ++column, x += tileWidth_) {
            if (TileAt(column, row) < 0) FillRect(x, y, tileWidth_, tileHeight_, 0, layer);
            else if (CacheUsable() && SlotHolds(column, row))
                DrawBitmap(x, y, tileWidth_, tileHeight_, SlotPixels(SlotOf(column, row)), layer);
            else DrawCell(column, row, x, y, layer);
        }
    }
}

// ---- the terrain cache ------------------------------------------------------------------------------

bool CIconMap::CacheUsable() const { return g_cacheMode != 0 && cache_ && !bypass_ && g_render.level < 0; }

bool CIconMap::AllocCache() {
    if (cacheTried_) return cache_ != nullptr;
    cacheTried_ = true;
    slotPixels_ = size_t(tileWidth_) * size_t(tileHeight_);
    const size_t slotBytes = slotPixels_ * 2;
    cacheBlock_.reset(new (std::nothrow) uint8_t[size_t(kCacheSlots) * slotBytes + 16]);
    stagingBlock_.reset(new (std::nothrow) uint8_t[size_t(64) * slotBytes + 16]);
    if (!cacheBlock_ || !stagingBlock_) {
        cacheBlock_.reset();
        stagingBlock_.reset();
        return false;
    }
    auto align = [](uint8_t* p) {
        return reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t{15});
    };
    cache_ = align(cacheBlock_.get());
    staging_ = align(stagingBlock_.get());
    tags_.fill({-1, -1});
    return true;
}

void CIconMap::FillCache(int row, const std::vector<int>& columns) {
    if (!cache_ || columns.empty() || columns.size() > 64) return;
    int ox = 0, oy = 0, cx = 0, cy = 0, cw = 0, ch = 0;
    GetDrawOrigin(&ox, &oy);
    GetClipRect(&cx, &cy, &cw, &ch);
    const int sw = g_render.screenWidth, sh = g_render.screenHeight;
    const int count = static_cast<int>(columns.size());
    SetDrawOrigin(0, 0);
    SetScreenSize(count * tileWidth_, tileHeight_);
    SetClipRect(0, 0, count * tileWidth_, tileHeight_);
    for (int i = 0; i < count; ++i) DrawCell(columns[i], row, i * tileWidth_, 0, 0);
    RenderToBuffer(staging_, 64 * tileWidth_ * 2);
    SetScreenSize(sw, sh);
    SetClipRect(cx, cy, cw, ch);
    SetDrawOrigin(ox, oy);
    for (int i = 0; i < count; ++i) {
        const int slot = SlotOf(columns[i], row);
        uint16_t* out = SlotPixels(slot);
        for (int y = 0; y < tileHeight_; ++y)
            std::memcpy(out + size_t(y) * tileWidth_, staging_ + size_t(y) * 64 * tileWidth_ + size_t(i) * tileWidth_,
                        size_t(tileWidth_) * 2);
        tags_[slot] = {columns[i], row};
    }
}

void SetTerrainCacheMode(int mode) { g_cacheMode = mode; }
int GetTerrainCacheMode() { return g_cacheMode; }

void CheckTerrainCacheStart() {
    CIconMap* t = g_currentTerrain;
    if (!t || g_cacheMode == 0 || !t->prepared_ || g_render.level >= 0 || GetFrameSkip()) return;
    if (int recorded = GetRecordedCount(); recorded > 0) {
        if (g_cacheMode == 2 && g_skippedLogged < 5) {
            ++g_skippedLogged;
            char line[128];
            std::snprintf(line, sizeof line,
                          "SKIPPED: display list not empty at RenderLoop start (EngineBufferPoint=%d)\n", recorded);
            AppendCheckLog(line);
        }
        return;
    }
    const int tw = t->tileWidth_, th = t->tileHeight_;
    const int visibleColumns = (tw + t->viewX_ % tw + t->viewWidth_ - 1) / tw + 1;
    const int visibleRows = (th + t->viewY_ % th + t->viewHeight_ - 1) / th;
    if (visibleColumns > 64 || visibleRows > 31) return;
    if (!t->AllocCache()) return;
    const int firstColumn = t->viewX_ / tw, firstRow = t->viewY_ / th;
    std::vector<int> columns;
    for (int row = firstRow; row < firstRow + visibleRows + 1 && row < t->rows_; ++row) {
        columns.clear();
        for (int c = firstColumn; c < firstColumn + visibleColumns && c < t->columns_; ++c)
            if (t->TileAt(c, row) >= 0 && !t->SlotHolds(c, row)) columns.push_back(c);
        if (!columns.empty()) t->FillCache(row, columns);
    }
    if (g_cacheMode == 2) CompareTerrainCache(*t);
}

void CompareTerrainCache(CIconMap& t) {
    CheckState& s = Check();
    const int w = g_render.screenWidth, h = g_render.screenHeight;
    const size_t n = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    if (s.a.size() != n) {
        s.a.assign(n, 0);
        s.b.assign(n, 0);
    }
    std::memset(s.a.data(), 0xA5, n * 2);
    std::memset(s.b.data(), 0xA5, n * 2);
    ++s.frame;
    const int offsetX = static_cast<int>(s.frame % 9) - 4, offsetY = static_cast<int>((s.frame / 3) % 7) - 3;
    int ox = 0, oy = 0;
    GetDrawOrigin(&ox, &oy);
    SetDrawOrigin(0, 0);
    t.bypass_ = true;
    t.DrawTerrain(offsetX, offsetY, t.viewWidth_, t.viewHeight_, 1);
    RenderToBuffer(s.a.data(), w * 2);
    t.bypass_ = false;
    t.DrawTerrain(offsetX, offsetY, t.viewWidth_, t.viewHeight_, 1);
    RenderToBuffer(s.b.data(), w * 2);
    SetDrawOrigin(ox, oy);
    ++s.checks;
    size_t first = n;
    for (size_t i = 0; i < n; ++i)
        if (s.a[i] != s.b[i]) {
            first = i;
            break;
        }
    if (first < n) ++s.mismatches;
    if (first < n || s.checks == 1 || s.checks % 600 == 0) {
        char line[256];
        if (first < n) {
            std::snprintf(line, sizeof line, "MISMATCH frame=%u pos=(%d,%d) offset=(%d,%d) firstDiff=(x=%d,y=%d)\n", s.frame,
                          t.viewX_, t.viewY_, offsetX, offsetY, static_cast<int>(first % size_t(w)),
                          static_cast<int>(first / size_t(w)));
            AppendCheckLog(line);
        }
        std::snprintf(line, sizeof line, "terrain cache check: %ld frames compared, %ld mismatching\n", s.checks,
                      s.mismatches);
        AppendCheckLog(line);
    }
}
