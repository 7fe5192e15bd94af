// Draw-command list: frame pool, layers, pre-pass, flush and the recorders.
#include "gfx/render/draw_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "gfx/render/recolour.h"
#include "gfx/render/render_state.h"

namespace {

// Recorders fill draw commands during a frame, and FlushDrawList runs them layer by layer, lowest
// first and in recording order within a layer. Commands and list nodes come from a growing block
// pool, so CreateFramePool has to come first, and ResetDrawList rewinds the pool for the next
// frame. Clip and other drawing state are taken from g_render at the time of recording. Frames,
// bitmaps, masks and tables are kept as pointers and have to outlive the flush. The list is global
// and has no locking.
struct PoolBlock {
    uint8_t* data;
    size_t size;
    PoolBlock* next;
};

// Links a command into one layer. Nodes live in the pool like the commands, so they are not freed
// one by one.
struct ListNode {
    DrawCommand* cmd;
    ListNode* next;
};

struct DrawList {
    PoolBlock* first = nullptr;
    // Block being filled. Blocks after it are left from earlier frames and are reused before the
    // pool grows.
    PoolBlock* current = nullptr;
    size_t used = 0;
    ListNode* heads[kLayerCount] = {};
    ListNode* tails[kLayerCount] = {};
    uint64_t occupied[kLayerCount / 64] = {};  // one bit a layer that holds commands
    int flushed = 0;
    int recorded = 0;  // commands inserted since the last reset
    // Running total: ResetDrawList clears droppedThisFrame but leaves this.
    int dropped = 0;
    bool droppedThisFrame = false;
    uint32_t frame = 0;  // advanced each time the list is emptied
    size_t held = 0;               // bytes of every block
    size_t limit = SIZE_MAX;       // beyond it a new block is refused like a refusing heap
};
DrawList g_list;

PoolBlock* NewBlock(size_t size) {
    // If SetFramePoolLimit has put the limit below what is held, min makes the remainder 0 instead
    // of a wrapped huge number. With 300 bytes held and a limit of 1000, a block of up to 700 is
    // granted.
    if (size > g_list.limit - std::min(g_list.held, g_list.limit)) return nullptr;
    auto* b = static_cast<PoolBlock*>(std::malloc(sizeof(PoolBlock)));
    if (!b) return nullptr;
    b->data = static_cast<uint8_t*>(std::malloc(size));
    if (!b->data) {
        std::free(b);
        return nullptr;
    }
    b->size = size;
    b->next = nullptr;
    g_list.held += size;
    return b;
}

// Traced once a frame, so that a starved frame does not flood the log.
void Dropped(const char* what) {
    ++g_list.dropped;
    if (g_list.droppedThisFrame) return;
    g_list.droppedThisFrame = true;
    std::fprintf(stderr, "render: %s dropped (frame pool exhausted)\n", what);
}

}  // namespace

int CreateFramePool(size_t firstBlockBytes) {
    // An earlier pool goes first with every command in it, so do not call this between recording
    // and flushing. The new first block has at least 64 bytes, even for a request of 0.
    FreeFramePool();
    g_list.first = g_list.current = NewBlock(std::max<size_t>(firstBlockBytes, 64));
    g_list.used = 0;
    return g_list.first ? 1 : 0;
}

void FreeFramePool() {
    for (PoolBlock* b = g_list.first; b;) {
        PoolBlock* next = b->next;
        std::free(b->data);
        std::free(b);
        b = next;
    }
    g_list.first = g_list.current = nullptr;
    g_list.used = 0;
    g_list.held = 0;
    // The list nodes lived in the freed blocks, so the lists have to be cleared with them; a later
    // flush then finds no occupied layer.
    std::fill(std::begin(g_list.heads), std::end(g_list.heads), nullptr);
    std::fill(std::begin(g_list.tails), std::end(g_list.tails), nullptr);
    std::fill(std::begin(g_list.occupied), std::end(g_list.occupied), 0);
}

void* AllocFramePool(size_t n) {
    // Every allocation is rounded to 8 bytes so that commands (which hold pointers) stay aligned.
    n = (n + 7) & ~size_t{7};
    // Rounding turns 13 into 16 and leaves 16 alone; a request for 0 bytes takes 8, so it still
    // gets an address of its own.
    if (n == 0) n = 8;
    PoolBlock* b = g_list.current;
    PoolBlock* last = b;
    while (b) {
        if (g_list.used + n <= b->size) {
            void* p = b->data + g_list.used;
            g_list.used += n;
            return p;
        }
        last = b;
        b = b->next;
        // The unused tail of the block left behind stays idle until ResetDrawList. used restarts
        // at 0, because the next block holds nothing of this frame yet.
        if (b) g_list.current = b, g_list.used = 0;
    }
    // Without a first block there is nothing to grow from: CreateFramePool has to have succeeded.
    if (!last) return nullptr;
    // The new block is at least as large as the last one and holds the request: after a 4096-byte
    // block, a request of 64 adds 4096 bytes and one of 10000 adds 10000.
    PoolBlock* grown = NewBlock(std::max(n, last->size));
    if (!grown) return nullptr;
    last->next = grown;
    g_list.current = grown;
    g_list.used = n;
    return grown->data;
}

// Takes a default-constructed command from the pool and gives it a palette of its own when an
// override is active. Null means that the pool refused the memory and the drop has been counted;
// the caller then records nothing.
DrawCommand* AllocDrawCommand() {
    void* memory = AllocFramePool(sizeof(DrawCommand));
    if (!memory) {
        Dropped("command");
        return nullptr;
    }
    auto* c = new (memory) DrawCommand();
    c->effect0 = c->effect1 = 0;
    c->paletteCopy = nullptr;
    if (g_render.paletteOverride) {
        auto* copy = static_cast<uint16_t*>(AllocFramePool(512));
        if (!copy) {
            Dropped("palette copy");
            return nullptr;
        }
        // 512 bytes are 256 colours of 2 bytes. Because of the copy, paletteOverride may change or
        // go away before the flush without altering this command.
        std::memcpy(copy, g_render.paletteOverride, 512);
        c->paletteCopy = copy;
    }
    return c;
}

void InsertDrawCommand(DrawCommand* cmd, uint32_t layer) {
    // Recorders cast a signed layer to uint32_t, so -1 arrives as 4294967295 and is turned away
    // together with layers past the end.
    if (!cmd || layer >= static_cast<uint32_t>(kLayerCount)) return;
    auto* node = static_cast<ListNode*>(AllocFramePool(sizeof(ListNode)));
    if (!node) {
        Dropped("list node");
        return;
    }
    node->cmd = cmd;
    node->next = nullptr;
    // Appending at the tail keeps the recording order, so later commands of a layer run after
    // earlier ones.
    if (g_list.tails[layer]) {
        g_list.tails[layer]->next = node;
    } else {
        g_list.heads[layer] = node;
        // Needed only with the first node, as the bit stays set until the list is emptied; layer
        // 70 is bit 6 of word 1.
        g_list.occupied[layer / 64] |= uint64_t{1} << (layer % 64);
    }
    g_list.tails[layer] = node;
    ++g_list.recorded;
}

namespace {

// The two palette-shift channels as the 32 bytes the variant key is taken over.
void SettingsBytes(const PaletteShiftChannel settings[2], uint8_t out[32]) {
    for (int c = 0; c < 2; ++c) {
        const int32_t words[4] = {settings[c].low, settings[c].high, settings[c].shift, settings[c].absoluteHue};
        // Each word goes out low byte first: 0x0102 becomes 02 01 00 00. Listing the fields by
        // hand keeps struct padding out of the key.
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b) out[16 * c + 4 * w + b] = static_cast<uint8_t>(static_cast<uint32_t>(words[w]) >> (8 * b));
    }
}

uint32_t SettingsKey(const PaletteShiftChannel settings[2]) {
    uint8_t bytes[32];
    SettingsBytes(settings, bytes);
    // Seed 0 restarts the weights, so equal settings give equal keys on every call, as the variant
    // search requires.
    return PaletteShiftKey(0, bytes, 32);
}

// The variant of the frame's palette for the current palette-shift settings, made on first use.
const uint16_t* ShiftedPalette(const ShapeFrame* f) {
    PaletteRecord* base = f->paletteRecord;
    if (!base) return nullptr;
    const uint32_t key = SettingsKey(g_render.shift);
    // Variants hang behind the base record and are matched by key alone. The base is skipped,
    // since it holds the unshifted colours.
    for (PaletteRecord* v = base->next; v; v = v->next)
        if (v->key == key) return v->colours;
    // The new record is linked behind base, so the next command with these settings finds it in
    // the loop above.
    PaletteRecord* made = CreatePaletteVariant(base, base->colours, f->maskColours, g_render.shift);
    return made ? made->colours : nullptr;
}

}  // namespace

// Fills a new record with colours shifted from source or, when settings is null, with a plain copy
// under key 0. With a base, the record is inserted right behind it, so base stays the head of the
// chain and FreePaletteVariants can free both; without one, the caller receives the only pointer
// to it.
PaletteRecord* CreatePaletteVariant(PaletteRecord* base, const uint16_t* source, int colourCount,
                                    const PaletteShiftChannel* settings) {
    auto* record = new (std::nothrow) PaletteRecord;
    if (!record) {
        std::fprintf(stderr, "render: no memory for a palette variant\n");
        return nullptr;
    }
    if (base) {
        record->next = base->next;
        base->next = record;
    }
    if (settings) {
        ShiftPaletteHue(record->colours, source, colourCount, settings);
        record->key = SettingsKey(settings);
    } else {
        // Copies the full table whatever colourCount says, so source has to be of full length.
        std::memcpy(record->colours, source, sizeof record->colours);
        record->key = 0;
    }
    return record;
}

// Deletes the chain from first on, so its records have to come from new, as in
// CreatePaletteVariant. Null is accepted, and the result is always null, which lets a caller clear
// its pointer in the same statement.
PaletteRecord* FreePaletteVariants(PaletteRecord* first) {
    while (first) {
        PaletteRecord* next = first->next;
        delete first;
        first = next;
    }
    return nullptr;
}

// Applies the current palette effects to a command whose frame is already set: first the hue
// shift, then the remap table. v is the opcode as recorded, flags included. The call may replace
// opcode, frame, paramPtr and paletteCopy, so RecordOne makes it after filling the fields and
// before the insert.
void PrepareDrawCommand(DrawCommand* cmd, uint32_t v) {
    const auto* f = static_cast<const ShapeFrame*>(cmd->frame);
    if (!f) return;
    const bool indexed = f->format == kFormatIndexed;
    // A shift in either channel affects indexed frames; the others look at channel 0 only.
    if (g_render.shift[0].shift | g_render.shift[1].shift) {
        if (indexed) {
            // Replaces a palette override that AllocDrawCommand may have copied.
            cmd->paletteCopy = ShiftedPalette(f);
        } else if (g_render.shift[0].shift) {
            // f moves to the shifted frame too, so that the remap below works on top of the shift.
            // A null result keeps the frame as it was.
            if (const ShapeFrame* shifted = ShiftFrameHue(f)) cmd->frame = f = shifted;
        }
    }
    const uint16_t* table = g_render.remapTable;
    if (!table) return;
    // These ops have twins that carry the table in paramPtr: 0 becomes 37, 1 becomes 36, 50
    // becomes 85 and 51 becomes 86. The whole of v is compared, so any other value, such as one
    // with an extra flag bit, goes on to the recolouring below.
    switch (v) {
        case 0: cmd->opcode = g_render.alphaFlag | 37; cmd->paramPtr = table; return;
        case 1: cmd->opcode = g_render.alphaFlag | 36; cmd->paramPtr = table; return;
        case 50: cmd->opcode = g_render.alphaFlag | 85; cmd->paramPtr = table; return;
        case 51: cmd->opcode = g_render.alphaFlag | 86; cmd->paramPtr = table; return;
        default: break;
    }
    if (indexed) {
        // Starts from the palette in force, a shifted or override copy before the frame's own. On
        // a null result the command keeps what it had.
        if (const uint16_t* p = RemapPaletteColors(cmd->paletteCopy ? cmd->paletteCopy : f->palette, table)) cmd->paletteCopy = p;
    } else if (const ShapeFrame* copy = RemapFrameColors(f, table)) {
        cmd->frame = copy;
    }
}

void FlushDrawList() {
    // A suppressed flush draws nothing and leaves the previous flushed count in place.
    // ResetDrawList lifts the suppression, so it has to be set again for each frame.
    if (g_render.flushSuppress) return;
    g_list.flushed = 0;
    // Layer order: the occupied layers only, lowest first.
    for (int word = 0; word < kLayerCount / 64; ++word)
        for (uint64_t bits = g_list.occupied[word]; bits; bits &= bits - 1) {
            // The loop step drops the lowest set bit, so the bits 0b101000 in word 0 give layer 3
            // and then layer 5.
            const int layer = word * 64 + std::countr_zero(bits);
            for (ListNode* n = g_list.heads[layer]; n; n = n->next) {
                ++g_list.flushed;
                // The low byte is the op without the flags above it. When RunLightMap returns
                // false, the light map goes to DispatchDrawOp like any other command.
                if ((n->cmd->opcode & 0xFF) == 34 && RunLightMap(*n->cmd)) continue;
                DispatchDrawOp(*n->cmd);
            }
        }
}

// Starts the next frame by rewinding to the first block. Blocks are kept, so a frame that needs no
// more than earlier ones allocates nothing from the heap. Old commands, nodes and pool copies get
// overwritten, so no pointer to them may be kept. Flushing does not empty the lists: without this
// call the next flush would run the old commands again.
void ResetDrawList() {
    ++g_list.frame;
    g_list.recorded = 0;
    g_list.current = g_list.first;
    g_list.used = 0;
    for (int word = 0; word < kLayerCount / 64; ++word) {
        for (uint64_t bits = g_list.occupied[word]; bits; bits &= bits - 1) {
            const int layer = word * 64 + std::countr_zero(bits);
            // Layers without a bit already have null ends, so visiting the occupied ones is
            // enough.
            g_list.heads[layer] = g_list.tails[layer] = nullptr;
        }
        g_list.occupied[word] = 0;
    }
    g_list.droppedThisFrame = false;
    g_render.flushSuppress = false;
}

int GetFlushedCount() { return g_list.flushed; }
uint32_t GetDrawListFrame() { return g_list.frame; }
int GetRecordedCount() { return g_list.recorded; }

// Walks the layer from its head, so the cost grows with index. Null stands for a bad layer, a
// negative index or one past the end. A returned command is valid until the pool is reset or
// freed.
const DrawCommand* GetLayerCommand(int layer, int index) {
    if (layer < 0 || layer >= kLayerCount || index < 0) return nullptr;
    const ListNode* n = g_list.heads[layer];
    for (; n && index > 0; --index) n = n->next;
    return n ? n->cmd : nullptr;
}
// Counts the current block only: with a full first block and 104 bytes taken in the second, the
// result is 104.
int GetFramePoolUsed() { return static_cast<int>(g_list.used); }
int GetDroppedCommandCount() { return g_list.dropped; }
// Takes effect when the next block is needed; lowering it does not release blocks already held.
void SetFramePoolLimit(size_t bytes) { g_list.limit = bytes; }

// Weighted sum, modulo 2^32, of the 4-byte words starting at successive bytes, plus a zero-filled
// word for the tail. For 32 bytes that is 29 full words and a 3-byte tail, so 30 terms with
// weights 1, 4, 7 up to 88. weight survives between calls: seed 0 restarts it, while another seed
// carries on from where the last call stopped.
uint32_t PaletteShiftKey(uint32_t seed, const void* data, size_t n) {
    static uint32_t weight = 1;
    if (seed == 0) weight = 1;
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t sum = seed;
    size_t i = 0;
    for (; i + 4 <= n; ++i) {
        uint32_t w;
        // Copied rather than cast, since p + i is often not aligned for a uint32_t.
        std::memcpy(&w, p + i, 4);
        sum += w * weight;
        weight += 3;
    }
    if (i < n) {
        uint32_t w = 0;
        std::memcpy(&w, p + i, n - i);
        sum += w * weight;
        weight += 3;
    }
    return sum;
}

// Packs two blend weights: levelCount - opacity in the upper half, and opacity scaled by level /
// levelCount in the lower. With a levelCount of 32, opacity 16 and level 9 give 16 above and (144
// + 16) / 32 = 5 below, so 0x00100005. Opacity has to lie within 0 to levelCount, or the
// difference wraps.
uint32_t OpacityPair(int opacity, int level) {
    const int n = g_render.levelCount;
    const uint32_t o = static_cast<uint32_t>(opacity & 0xFF);
    // Adding n / 2 rounds to the nearest step. A level outside 0 to n - 1 uses the opacity
    // unscaled, and the same test keeps a levelCount of 0 away from the division.
    const uint32_t source = level >= 0 && level < n ? (o * static_cast<uint32_t>(level) + n / 2) / n : o;
    return (static_cast<uint32_t>(n) - o) << 16 | source;
}

namespace {

constexpr int kUnit = 0x10000;  // 1:1 in 16.16

// The level is applied while recording, so a later change of g_render.level does not alter colours
// already in the list.
uint32_t Colour(uint32_t c) { return ApplyColourLevel(c & 0xFFFF, g_render.level); }

// What one kind of frame recorder stores beyond the common fields.
struct Extras {
    uint32_t param = 0;
    const void* paramPtr = nullptr;
    RunCallback callback = nullptr;
    int zMode = 0, z = 0;
    int clipRightLimit = INT32_MAX;
    bool prepass = true;
    bool missing = false;  // a required table, mask or callback is null: nothing is recorded
    // Returns a changed copy, so it can follow any other builder, as in Levelled(colour).Z(zMode,
    // z).
    Extras Z(int mode, int depth) const {
        Extras e = *this;
        e.zMode = mode, e.z = depth;
        return e;
    }
};

Extras None() { return {}; }
Extras Depth(int zMode, int z) { return Extras{}.Z(zMode, z); }
Extras Param(uint32_t p) {
    Extras e;
    e.param = p;
    return e;
}
Extras Levelled(uint32_t colour) { return Param(Colour(colour)); }
// Passes the low 16 bits as they are, where Levelled runs them through the current level first.
Extras Raw(uint32_t colour) { return Param(colour & 0xFFFF); }
Extras Opacity(int opacity) { return Param(OpacityPair(opacity, g_render.level)); }
// The displacement ops read d pixels to the right of each target pixel: the clip stops d short.
Extras Displaced(uint32_t param, int d) {
    Extras x = Param(param);
    // The subtraction is done in 64 bits, so a large d cannot overflow it. A width of 640 and d =
    // 5 give a limit of 635, which RecordOne combines with the clip.
    x.clipRightLimit = static_cast<int>(std::max<int64_t>(INT32_MIN, int64_t{g_render.screenWidth} - d));
    return x;
}
Extras Displaced(int d) { return Displaced(static_cast<uint32_t>(d), d); }
// d = 3 and e = 2 give 0x00020003. d has to lie within 0 to 65535, or its upper bits run into e.
// The clip is shortened by d alone.
Extras Displaced2(int d, int e) { return Displaced(static_cast<uint32_t>(d) | static_cast<uint32_t>(e) << 16, d); }
Extras Remapped(const uint16_t* table) {
    Extras e;
    // The op brings its own table, so the pre-pass, which would also apply the hue shift and remap
    // table of g_render, is left out.
    e.paramPtr = table, e.prepass = false, e.missing = !table;
    return e;
}
Extras Masked(const ShapeFrame* mask) {
    Extras e;
    e.paramPtr = mask, e.missing = !mask;
    return e;
}
Extras Callback(uint32_t value, RunCallback callback) {
    Extras e = Param(value);
    e.callback = callback, e.missing = !callback;
    return e;
}

constexpr bool kF = true;       // the op honours the alpha flag
constexpr bool kPlain = false;

// Fills, prepares and links the command of one frame.
inline void RecordOne(int op, bool honoursAlpha, int x, int y, const ShapeFrame* f, int layer, int sx, int sy,
                      const Extras& e) {
    // Clip, level and effects are copied into the command now, so callers may change g_render
    // between two recordings.
    DrawCommand* c = AllocDrawCommand();
    if (!c) return;
    const uint32_t v = static_cast<uint32_t>(op) | (honoursAlpha ? g_render.alphaFlag : 0);
    c->opcode = v;
    c->x = x, c->y = y;
    c->clipLeft = g_render.clipLeft, c->clipTop = g_render.clipTop;
    // Only the displacement ops lower clipRightLimit; for the others min returns the current clip.
    c->clipRight = std::min(g_render.clipRight, e.clipRightLimit), c->clipBottom = g_render.clipBottom;
    c->scaleX = sx, c->scaleY = sy;
    c->frame = f;
    c->param = e.param;
    c->paramPtr = e.paramPtr;
    c->callback = e.callback;
    c->depth = e.z;
    c->depthMode = static_cast<uint8_t>(e.zMode);
    c->level = static_cast<int8_t>(g_render.level);
    c->effect0 = g_render.effectA, c->effect1 = g_render.effectB;
    if (e.prepass) PrepareDrawCommand(c, v);
    InsertDrawCommand(c, static_cast<uint32_t>(layer));
}

// One command per frame of the chain, all at the same position; stops after a chain-stop frame.
void Chain(int op, bool honoursAlpha, int x, int y, const ShapeFrame* f, int layer, int sx, int sy, const Extras& e) {
    // Tested before anything is allocated, so a null table, mask or callback costs no pool memory.
    if (e.missing) return;
    int ox, oy;
    GetDrawOrigin(&ox, &oy);
    for (; f; f = f->next) {
        RecordOne(op, honoursAlpha, x + ox, y + oy, f, layer, sx, sy, e);
        if (f->chainStop) return;
    }
}

// The alpha wrappers: every frame of the chain, whatever its chain-stop flag, each with the alpha
// flag of its kind. The frames themselves are not touched.
void ChainAlpha(int op, int x, int y, const ShapeFrame* f, int layer, int sx, int sy, const Extras& e) {
    if (e.missing) return;
    int ox, oy;
    GetDrawOrigin(&ox, &oy);
    for (; f; f = f->next) {
        // Goes through g_render because RecordOne and PrepareDrawCommand both read the flag there.
        // It is set anew for each frame, so one chain may mix frames with and without alpha.
        g_render.alphaFlag = f->hasAlpha ? kOpAlphaFlag : 0;
        RecordOne(op, kF, x + ox, y + oy, f, layer, sx, sy, e);
    }
    // Leaves the flag at 0 whatever it was before the call, so it does not leak into recorders
    // that follow.
    g_render.alphaFlag = 0;
}

}  // namespace

// Frame recorders, one line each: op, alpha flag honoured, scale, extras.
#define VEYRUN_XY int x, int y, const ShapeFrame* f, int layer
// The scaled form adds a 16.16 factor for each axis: 0x10000 is 1:1, 0x8000 half and 0x20000
// double size.
#define VEYRUN_SXY int x, int y, const ShapeFrame* f, int layer, int sx, int sy
// Op numbers follow a pattern: the scaled form is the plain one plus 1 and the depth form is the
// plain one plus 50. Silhouettes, for example, use 2, 3, 52 and 53. The remap ops break it, and a
// new recorder has to pick the number that the dispatcher expects.
void RecordFrames(VEYRUN_XY) { Chain(0, kF, x, y, f, layer, kUnit, kUnit, None()); }
void RecordFramesZ(VEYRUN_XY, int zMode, int z) { Chain(50, kF, x, y, f, layer, kUnit, kUnit, Depth(zMode, z)); }
void RecordFramesSilhouette(VEYRUN_XY, uint32_t colour) { Chain(2, kF, x, y, f, layer, kUnit, kUnit, Levelled(colour)); }
void RecordFramesSilhouetteZ(VEYRUN_XY, uint32_t colour, int zMode, int z) {
    Chain(52, kF, x, y, f, layer, kUnit, kUnit, Levelled(colour).Z(zMode, z));
}
void RecordFramesAdditive(VEYRUN_XY) { Chain(4, kPlain, x, y, f, layer, kUnit, kUnit, None()); }
void RecordFramesAdditiveZ(VEYRUN_XY, int zMode, int z) { Chain(54, kPlain, x, y, f, layer, kUnit, kUnit, Depth(zMode, z)); }
void RecordFramesSubtractive(VEYRUN_XY) { Chain(6, kPlain, x, y, f, layer, kUnit, kUnit, None()); }
void RecordFramesSubtractiveZ(VEYRUN_XY, int zMode, int z) { Chain(56, kPlain, x, y, f, layer, kUnit, kUnit, Depth(zMode, z)); }
// The opacity is turned into its weight pair with the level of this moment, once for the whole
// chain.
void RecordFramesTranslucent(VEYRUN_XY, int opacity) { Chain(8, kF, x, y, f, layer, kUnit, kUnit, Opacity(opacity)); }
void RecordFramesTranslucentZ(VEYRUN_XY, int opacity, int zMode, int z) {
    Chain(58, kF, x, y, f, layer, kUnit, kUnit, Opacity(opacity).Z(zMode, z));
}
void RecordFramesShadow(VEYRUN_XY, uint32_t colour) { Chain(10, kF, x, y, f, layer, kUnit, kUnit, Levelled(colour)); }
void RecordFramesShadowZ(VEYRUN_XY, uint32_t colour, int zMode, int z) {
    Chain(60, kF, x, y, f, layer, kUnit, kUnit, Levelled(colour).Z(zMode, z));
}
void RecordFramesHalfTint(VEYRUN_XY, uint32_t colour) { Chain(12, kPlain, x, y, f, layer, kUnit, kUnit, Levelled(colour)); }
void RecordFramesHalfTintZ(VEYRUN_XY, uint32_t colour, int zMode, int z) {
    Chain(62, kPlain, x, y, f, layer, kUnit, kUnit, Levelled(colour).Z(zMode, z));
}
void RecordFramesDisplaced(VEYRUN_XY, int d) { Chain(20, kPlain, x, y, f, layer, kUnit, kUnit, Displaced(d)); }
void RecordFramesDisplacedZ(VEYRUN_XY, int d, int zMode, int z) {
    Chain(70, kPlain, x, y, f, layer, kUnit, kUnit, Displaced(d).Z(zMode, z));
}
void RecordFramesColor22(VEYRUN_XY, uint32_t colour) { Chain(22, kPlain, x, y, f, layer, kUnit, kUnit, Levelled(colour)); }
void RecordFramesAltLevel(VEYRUN_XY) { Chain(24, kPlain, x, y, f, layer, kUnit, kUnit, None()); }
void RecordFramesAltLevelZ(VEYRUN_XY, int zMode, int z) { Chain(74, kPlain, x, y, f, layer, kUnit, kUnit, Depth(zMode, z)); }
// Takes the colour without the level, unlike the silhouette, shadow and half-tint recorders.
void RecordFramesTinted(VEYRUN_XY, uint32_t colour) { Chain(26, kPlain, x, y, f, layer, kUnit, kUnit, Raw(colour)); }
void RecordFramesTintedZ(VEYRUN_XY, uint32_t colour, int zMode, int z) {
    Chain(76, kPlain, x, y, f, layer, kUnit, kUnit, Raw(colour).Z(zMode, z));
}
void RecordFramesDisplaced2(VEYRUN_XY, int d, int e) { Chain(28, kPlain, x, y, f, layer, kUnit, kUnit, Displaced2(d, e)); }
void RecordFramesDisplaced2Z(VEYRUN_XY, int d, int e, int zMode, int z) {
    Chain(78, kPlain, x, y, f, layer, kUnit, kUnit, Displaced2(d, e).Z(zMode, z));
}
void RecordFramesShade(VEYRUN_XY) { Chain(32, kPlain, x, y, f, layer, kUnit, kUnit, None()); }
void RecordFramesShadeZ(VEYRUN_XY, int zMode, int z) { Chain(82, kPlain, x, y, f, layer, kUnit, kUnit, Depth(zMode, z)); }
// The remap ops are numbered their own way: 37 is unscaled and 36 scaled, but with depth 85 is
// unscaled and 86 scaled.
void RecordFramesRemapped(VEYRUN_XY, const uint16_t* table) { Chain(37, kF, x, y, f, layer, kUnit, kUnit, Remapped(table)); }
void RecordFramesRemappedZ(VEYRUN_XY, int zMode, int z, const uint16_t* table) {
    Chain(85, kF, x, y, f, layer, kUnit, kUnit, Remapped(table).Z(zMode, z));
}
// Each command of the chain points to the same mask, which is not copied.
void RecordFramesMasked(VEYRUN_XY, const ShapeFrame* mask) { Chain(90, kPlain, x, y, f, layer, kUnit, kUnit, Masked(mask)); }
// Nothing is called while recording; value and callback are stored in each command.
void RecordFramesCallback(VEYRUN_XY, uint32_t value, RunCallback callback) {
    Chain(93, kF, x, y, f, layer, kUnit, kUnit, Callback(value, callback));
}

void RecordFramesScaled(VEYRUN_SXY) { Chain(1, kF, x, y, f, layer, sx, sy, None()); }
void RecordFramesScaledZ(VEYRUN_SXY, int zMode, int z) { Chain(51, kF, x, y, f, layer, sx, sy, Depth(zMode, z)); }
void RecordFramesSilhouetteScaled(VEYRUN_SXY, uint32_t colour) { Chain(3, kF, x, y, f, layer, sx, sy, Levelled(colour)); }
void RecordFramesSilhouetteScaledZ(VEYRUN_SXY, uint32_t colour, int zMode, int z) {
    Chain(53, kF, x, y, f, layer, sx, sy, Levelled(colour).Z(zMode, z));
}
void RecordFramesAdditiveScaled(VEYRUN_SXY) { Chain(5, kPlain, x, y, f, layer, sx, sy, None()); }
void RecordFramesAdditiveScaledZ(VEYRUN_SXY, int zMode, int z) { Chain(55, kPlain, x, y, f, layer, sx, sy, Depth(zMode, z)); }
void RecordFramesSubtractiveScaled(VEYRUN_SXY) { Chain(7, kPlain, x, y, f, layer, sx, sy, None()); }
void RecordFramesSubtractiveScaledZ(VEYRUN_SXY, int zMode, int z) {
    Chain(57, kPlain, x, y, f, layer, sx, sy, Depth(zMode, z));
}
void RecordFramesTranslucentScaled(VEYRUN_SXY, int opacity) { Chain(9, kF, x, y, f, layer, sx, sy, Opacity(opacity)); }
void RecordFramesTranslucentScaledZ(VEYRUN_SXY, int opacity, int zMode, int z) {
    Chain(59, kF, x, y, f, layer, sx, sy, Opacity(opacity).Z(zMode, z));
}
void RecordFramesShadowScaled(VEYRUN_SXY, uint32_t colour) { Chain(11, kF, x, y, f, layer, sx, sy, Levelled(colour)); }
void RecordFramesShadowScaledZ(VEYRUN_SXY, uint32_t colour, int zMode, int z) {
    Chain(61, kF, x, y, f, layer, sx, sy, Levelled(colour).Z(zMode, z));
}
void RecordFramesHalfTintScaled(VEYRUN_SXY, uint32_t colour) { Chain(13, kPlain, x, y, f, layer, sx, sy, Levelled(colour)); }
void RecordFramesHalfTintScaledZ(VEYRUN_SXY, uint32_t colour, int zMode, int z) {
    Chain(63, kPlain, x, y, f, layer, sx, sy, Levelled(colour).Z(zMode, z));
}
// d does not grow with the scale: the parameter and the clip limit are the same as at 1:1.
void RecordFramesDisplacedScaled(VEYRUN_SXY, int d) { Chain(21, kPlain, x, y, f, layer, sx, sy, Displaced(d)); }
void RecordFramesDisplacedScaledZ(VEYRUN_SXY, int d, int zMode, int z) {
    Chain(71, kPlain, x, y, f, layer, sx, sy, Displaced(d).Z(zMode, z));
}
void RecordFramesColor22Scaled(VEYRUN_SXY, uint32_t colour) { Chain(23, kPlain, x, y, f, layer, sx, sy, Levelled(colour)); }
void RecordFramesAltLevelScaled(VEYRUN_SXY) { Chain(25, kPlain, x, y, f, layer, sx, sy, None()); }
void RecordFramesAltLevelScaledZ(VEYRUN_SXY, int zMode, int z) { Chain(75, kPlain, x, y, f, layer, sx, sy, Depth(zMode, z)); }
void RecordFramesTintedScaled(VEYRUN_SXY, uint32_t colour) { Chain(27, kPlain, x, y, f, layer, sx, sy, Raw(colour)); }
void RecordFramesTintedScaledZ(VEYRUN_SXY, uint32_t colour, int zMode, int z) {
    Chain(77, kPlain, x, y, f, layer, sx, sy, Raw(colour).Z(zMode, z));
}
void RecordFramesDisplaced2Scaled(VEYRUN_SXY, int d, int e) { Chain(29, kPlain, x, y, f, layer, sx, sy, Displaced2(d, e)); }
void RecordFramesDisplaced2ScaledZ(VEYRUN_SXY, int d, int e, int zMode, int z) {
    Chain(79, kPlain, x, y, f, layer, sx, sy, Displaced2(d, e).Z(zMode, z));
}
void RecordFramesRemappedScaled(VEYRUN_SXY, const uint16_t* table) { Chain(36, kF, x, y, f, layer, sx, sy, Remapped(table)); }
void RecordFramesRemappedScaledZ(VEYRUN_SXY, int zMode, int z, const uint16_t* table) {
    Chain(86, kF, x, y, f, layer, sx, sy, Remapped(table).Z(zMode, z));
}

// Alpha wrappers of the recorders that honour the alpha flag.
void RecordFramesAlpha(VEYRUN_XY) { ChainAlpha(0, x, y, f, layer, kUnit, kUnit, None()); }
// The wrappers use the op numbers of the plain recorders and let ChainAlpha add the flag. They
// exist for ops recorded with kF above, since ChainAlpha passes kF for every frame.
void RecordFramesZAlpha(VEYRUN_XY, int zMode, int z) { ChainAlpha(50, x, y, f, layer, kUnit, kUnit, Depth(zMode, z)); }
void RecordFramesSilhouetteAlpha(VEYRUN_XY, uint32_t colour) { ChainAlpha(2, x, y, f, layer, kUnit, kUnit, Levelled(colour)); }
void RecordFramesSilhouetteZAlpha(VEYRUN_XY, uint32_t colour, int zMode, int z) {
    ChainAlpha(52, x, y, f, layer, kUnit, kUnit, Levelled(colour).Z(zMode, z));
}
void RecordFramesTranslucentAlpha(VEYRUN_XY, int opacity) { ChainAlpha(8, x, y, f, layer, kUnit, kUnit, Opacity(opacity)); }
void RecordFramesTranslucentZAlpha(VEYRUN_XY, int opacity, int zMode, int z) {
    ChainAlpha(58, x, y, f, layer, kUnit, kUnit, Opacity(opacity).Z(zMode, z));
}
void RecordFramesShadowAlpha(VEYRUN_XY, uint32_t colour) { ChainAlpha(10, x, y, f, layer, kUnit, kUnit, Levelled(colour)); }
void RecordFramesShadowZAlpha(VEYRUN_XY, uint32_t colour, int zMode, int z) {
    ChainAlpha(60, x, y, f, layer, kUnit, kUnit, Levelled(colour).Z(zMode, z));
}
void RecordFramesRemappedAlpha(VEYRUN_XY, const uint16_t* table) { ChainAlpha(37, x, y, f, layer, kUnit, kUnit, Remapped(table)); }
void RecordFramesRemappedZAlpha(VEYRUN_XY, int zMode, int z, const uint16_t* table) {
    ChainAlpha(85, x, y, f, layer, kUnit, kUnit, Remapped(table).Z(zMode, z));
}
void RecordFramesCallbackAlpha(VEYRUN_XY, uint32_t value, RunCallback callback) {
    ChainAlpha(93, x, y, f, layer, kUnit, kUnit, Callback(value, callback));
}
void RecordFramesScaledAlpha(VEYRUN_SXY) { ChainAlpha(1, x, y, f, layer, sx, sy, None()); }
void RecordFramesScaledZAlpha(VEYRUN_SXY, int zMode, int z) { ChainAlpha(51, x, y, f, layer, sx, sy, Depth(zMode, z)); }
void RecordFramesSilhouetteScaledAlpha(VEYRUN_SXY, uint32_t colour) { ChainAlpha(3, x, y, f, layer, sx, sy, Levelled(colour)); }
void RecordFramesSilhouetteScaledZAlpha(VEYRUN_SXY, uint32_t colour, int zMode, int z) {
    ChainAlpha(53, x, y, f, layer, sx, sy, Levelled(colour).Z(zMode, z));
}
void RecordFramesTranslucentScaledAlpha(VEYRUN_SXY, int opacity) { ChainAlpha(9, x, y, f, layer, sx, sy, Opacity(opacity)); }
void RecordFramesTranslucentScaledZAlpha(VEYRUN_SXY, int opacity, int zMode, int z) {
    ChainAlpha(59, x, y, f, layer, sx, sy, Opacity(opacity).Z(zMode, z));
}
void RecordFramesShadowScaledAlpha(VEYRUN_SXY, uint32_t colour) { ChainAlpha(11, x, y, f, layer, sx, sy, Levelled(colour)); }
void RecordFramesShadowScaledZAlpha(VEYRUN_SXY, uint32_t colour, int zMode, int z) {
    ChainAlpha(61, x, y, f, layer, sx, sy, Levelled(colour).Z(zMode, z));
}
void RecordFramesRemappedScaledAlpha(VEYRUN_SXY, const uint16_t* table) {
    ChainAlpha(36, x, y, f, layer, sx, sy, Remapped(table));
}
void RecordFramesRemappedScaledZAlpha(VEYRUN_SXY, int zMode, int z, const uint16_t* table) {
    ChainAlpha(86, x, y, f, layer, sx, sy, Remapped(table).Z(zMode, z));
}
#undef VEYRUN_SXY
#undef VEYRUN_XY

namespace {

// Common start of the bitmap, glyph and light-map commands; the caller adds the rest and inserts
// the command. A null object is refused before any pool memory is taken. The object is stored as a
// pointer and has to stay valid until the flush. PrepareDrawCommand is not run, so hue shift and
// remap table do not apply.
DrawCommand* Plain(int op, int x, int y, const void* object) {
    if (!object) return nullptr;
    DrawCommand* c = AllocDrawCommand();
    if (!c) return nullptr;
    int ox, oy;
    GetDrawOrigin(&ox, &oy);
    c->opcode = static_cast<uint32_t>(op);
    c->x = x + ox, c->y = y + oy;
    c->clipLeft = g_render.clipLeft, c->clipTop = g_render.clipTop;
    c->clipRight = g_render.clipRight, c->clipBottom = g_render.clipBottom;
    c->frame = object;
    c->level = static_cast<int8_t>(g_render.level);
    return c;
}

// What a bitmap recorder stores beyond position, size, pixels and pitch.
struct BitmapExtras {
    uint32_t param = 0;
    const void* paramPtr = nullptr;
    uint16_t effect = 0;
    int zMode = 0, z = 0;
};

// scaleX and scaleY carry the size in pixels here, not a 16.16 factor. The pitch is in bytes and
// stored in 16 bits, so rows of a 16-bit picture can lie at most 32767 pixels apart.
void Bitmap(int op, int x, int y, int w, int h, const void* pixels, int layer, int pitch, const BitmapExtras& e = {}) {
    if (DrawCommand* c = Plain(op, x, y, pixels)) {
        c->scaleX = w, c->scaleY = h;
        c->pitch = static_cast<uint16_t>(pitch);
        c->param = e.param;
        c->paramPtr = e.paramPtr;
        c->effect0 = e.effect;
        c->depthMode = static_cast<uint8_t>(e.zMode);
        c->depth = e.z;
        InsertDrawCommand(c, static_cast<uint32_t>(layer));
    }
}

// The rectangle of a bigger 16-bit picture that starts at (sx, sy); pitches in pixels.
const uint16_t* RectStart(const uint16_t* pixels, int sx, int sy, int sourcePitch) {
    // Counts in pixels: sx = 3 and sy = 2 with a pitch of 100 start at element 203. Null stays
    // null, so that Plain still refuses it.
    return pixels ? pixels + (static_cast<ptrdiff_t>(sx) + static_cast<ptrdiff_t>(sy) * sourcePitch) : nullptr;
}

void Glyph(int op, int x, int y, const GlyphSet* g, int layer, int index, uint32_t colour, uint16_t effect) {
    if (DrawCommand* c = Plain(op, x, y, g)) {
        // For glyph ops the pitch field holds the index of the glyph.
        c->pitch = static_cast<uint16_t>(index);
        c->param = Colour(colour);  // every glyph op takes a levelled colour
        c->effect0 = effect;
        InsertDrawCommand(c, static_cast<uint32_t>(layer));
    }
}

// Records a filled rectangle by narrowing the clip to it; the size is not stored separately. With
// x = 10, an origin of 5, w = 20 and a clip of 0 to 30, the command covers 15 to 30. A rectangle
// outside the clip, or with no area, is still recorded but with an empty clip.
void Fill(int op, int x, int y, int w, int h, int layer, uint32_t colour, int zMode = 0, int z = 0) {
    DrawCommand* c = AllocDrawCommand();
    if (!c) return;
    int ox, oy;
    GetDrawOrigin(&ox, &oy);
    // The edges are computed in 64 bits, so that adding w or h to a far position does not overflow
    // before the clip is applied.
    const int64_t l = int64_t{x} + ox, t = int64_t{y} + oy;
    c->opcode = static_cast<uint32_t>(op);
    c->x = x + ox, c->y = y + oy;
    c->clipLeft = static_cast<int>(std::max<int64_t>(g_render.clipLeft, l));
    c->clipTop = static_cast<int>(std::max<int64_t>(g_render.clipTop, t));
    c->clipRight = static_cast<int>(std::min<int64_t>(g_render.clipRight, l + w));
    c->clipBottom = static_cast<int>(std::min<int64_t>(g_render.clipBottom, t + h));
    c->param = Colour(colour);
    c->depthMode = static_cast<uint8_t>(zMode);
    c->depth = z;
    InsertDrawCommand(c, static_cast<uint32_t>(layer));
}

}  // namespace

void RecordBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer) { Bitmap(19, x, y, w, h, pixels, layer, 2 * w); }
// sourcePitch belongs to the bigger picture and is doubled into bytes, while w and h stay the size
// of the rectangle.
void RecordBitmapRect(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels, int layer) {
    Bitmap(19, x, y, w, h, RectStart(pixels, sx, sy, sourcePitch), layer, 2 * sourcePitch);
}
void RecordBitmapRectFx(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels, int layer,
                        uint16_t effect) {
    Bitmap(42, x, y, w, h, RectStart(pixels, sx, sy, sourcePitch), layer, 2 * sourcePitch, {.effect = effect});
}
void RecordBitmapRectZ(int x, int y, int w, int h, int sx, int sy, int sourcePitch, const uint16_t* pixels, int layer,
                       int zMode, int z) {
    Bitmap(69, x, y, w, h, RectStart(pixels, sx, sy, sourcePitch), layer, 2 * sourcePitch, {.zMode = zMode, .z = z});
}
void RecordBitmapZ(int x, int y, int w, int h, const uint16_t* pixels, int layer, int zMode, int z) {
    Bitmap(69, x, y, w, h, pixels, layer, 2 * w, {.zMode = zMode, .z = z});
}
// The colour goes in as its low 16 bits, without the level that glyph and fill colours get.
void RecordBitmapKeyed(int x, int y, int w, int h, const uint16_t* pixels, int layer, uint32_t colour) {
    Bitmap(30, x, y, w, h, pixels, layer, 2 * w, {.param = colour & 0xFFFF});
}
void RecordBitmapWithParams(int x, int y, int w, int h, const uint16_t* pixels, int layer, const uint8_t* mask) {
    Bitmap(31, x, y, w, h, pixels, layer, 2 * w, {.paramPtr = mask});
}
// Ops 39, 40, 44 and 45 read one byte a pixel, so their pitch is w and not 2 * w.
void RecordBitmap39(int x, int y, int w, int h, const uint8_t* pixels, int layer) { Bitmap(39, x, y, w, h, pixels, layer, w); }
void RecordBitmap40(int x, int y, int w, int h, const uint8_t* pixels, int layer, const uint8_t* mask) {
    Bitmap(40, x, y, w, h, pixels, layer, w, {.paramPtr = mask});
}
void RecordBitmap44(int x, int y, int w, int h, const uint8_t* pixels, int layer, uint16_t effect) {
    Bitmap(44, x, y, w, h, pixels, layer, w, {.effect = effect});
}
void RecordBitmap45(int x, int y, int w, int h, const uint8_t* pixels, int layer, const uint8_t* mask, uint16_t effect) {
    Bitmap(45, x, y, w, h, pixels, layer, w, {.paramPtr = mask, .effect = effect});
}
// The unnamed argument is ignored. The grid's columns and rows travel in the scale fields and its
// stride in pitch; FlushDrawList offers op 34 to RunLightMap first.
void RecordLightMap(int x, int y, int columns, int rows, int stride, int, const uint8_t* grid, int layer) {
    if (DrawCommand* c = Plain(34, x, y, grid)) {
        c->scaleX = columns, c->scaleY = rows;
        c->pitch = static_cast<uint16_t>(stride);
        InsertDrawCommand(c, static_cast<uint32_t>(layer));
    }
}
void RecordGlyph(int x, int y, const GlyphSet* g, int layer, int index, uint32_t colour) { Glyph(14, x, y, g, layer, index, colour, 0); }
void RecordGlyph35(int x, int y, const GlyphSet* g, int layer, int index, uint32_t colour) { Glyph(35, x, y, g, layer, index, colour, 0); }
void RecordGlyph41(int x, int y, const GlyphSet* g, int layer, int index, uint32_t colour, uint16_t effect) {
    Glyph(41, x, y, g, layer, index, colour, effect);
}
// Draws a one-off glyph from loose bits. The bits and a GlyphSet around them are copied into the
// pool, so the caller may reuse its buffer at once, and both copies last until the reset. Empty
// sizes and sides above 65535 are refused.
void RecordGlyphBits(int x, int y, int w, int h, const uint8_t* bits, int layer, uint32_t colour) {
    if (!bits || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return;
    // Rows are padded to whole bytes: w = 13 and h = 10 give a stride of 2 and 20 bytes in all.
    const size_t stride = (static_cast<size_t>(w) + 7) / 8, bytes = stride * static_cast<size_t>(h);
    auto* set = static_cast<GlyphSet*>(AllocFramePool(sizeof(GlyphSet)));
    auto* copy = static_cast<uint8_t*>(AllocFramePool(bytes));
    // If either allocation failed, nothing is recorded, and what the other one took stays in the
    // pool until the reset.
    if (!set || !copy) return;
    std::memcpy(copy, bits, bytes);
    *set = GlyphSet{1, static_cast<int32_t>(stride), w, h, copy};
    Glyph(14, x, y, set, layer, 0, colour, 0);
}
// Records the one frame given and does not follow its chain. w and h go into the scale fields, and
// parameter is stored unchanged, without the level. Unlike the bitmap recorders it goes through
// RecordOne, so the pre-pass applies.
void RecordFrameBox(int x, int y, const ShapeFrame* f, int layer, uint32_t parameter, int w, int h) {
    if (!f) return;
    Extras e = Param(parameter);
    int ox, oy;
    GetDrawOrigin(&ox, &oy);
    RecordOne(91, kPlain, x + ox, y + oy, f, layer, w, h, e);
}
void RecordFill(int x, int y, int w, int h, int layer, uint32_t colour) { Fill(15, x, y, w, h, layer, colour); }
void RecordFillZ(int x, int y, int w, int h, int layer, uint32_t colour, int zMode, int z) {
    Fill(65, x, y, w, h, layer, colour, zMode, z);
}
// Differs from RecordFill in the op alone; clipping and the levelled colour are the same.
void RecordFillHalf(int x, int y, int w, int h, int layer, uint32_t colour) { Fill(16, x, y, w, h, layer, colour); }
void RecordFillHalfZ(int x, int y, int w, int h, int layer, uint32_t colour, int zMode, int z) {
    Fill(66, x, y, w, h, layer, colour, zMode, z);
}
