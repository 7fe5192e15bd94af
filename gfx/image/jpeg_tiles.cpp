// Map tiles of large baseline JPEG pictures, decoded at any position through a tile index.
// The index records the state of a libjpeg 6b Huffman decoder (32-bit bit buffer) at the start
// of each tile, so the entropy decoder here reads exactly as 6b's does; pixels come out as
// libjpeg-turbo decodes the tile as a one-tile picture (slow integer IDCT, fancy upsampling with
// the tile's edges replicated, its YCbCr tables).
#include <algorithm>
#include <cstring>

#include "engine/core/byte_reader.h"
#include "gfx/image/jpeg_common.h"
#include "gfx/image/jpeg_picture.h"

using namespace jpeg_detail;

namespace {

// A refill stops once 25 bits are held: with 24 bits one more byte just fills the 32-bit buffer,
// with 25 it would push valid bits out. The threshold also decides how far the read position runs
// ahead of the decoded bits, so another value changes the bytes of the index entries.
constexpr int kMinGetBits = 25;  // 6b: BIT_BUF_SIZE - 7
// Codes of up to 8 bits are resolved with one lookup; longer ones go through the bit-by-bit search
// in HuffDecode.
constexpr int kLookahead = 8;

// Zigzag to natural order, with 16 extra entries so that a run past the end stays in the block.
constexpr uint8_t kNaturalOrder[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// A Huffman table in 6b's derived form.
struct HuffTable {
    // Set as the last step of DeriveTable, so CopyHeader derives a slot that several components
    // share only once. It also means a TilePicture must be fresh before a header is copied into
    // it, or tables of an earlier picture would be kept.
    bool present = false;
    // Largest code of each length from 1 to 16, or -1 for a length without codes; slot 17 is the
    // end stop of the search.
    int32_t maxcode[18];
    // Added to a code of the given length, this yields the position of its symbol in huffval.
    int32_t valoffset[18];
    // Indexed by the next 8 bits of the stream: the length of the code they begin with, or 0 when
    // no code of up to 8 bits matches.
    uint8_t lookNbits[1 << kLookahead];
    uint8_t lookSym[1 << kLookahead];
    uint8_t huffval[256];
};

struct TileComponent {
    int h = 1, v = 1;      // sampling factors
    int upH = 1, upV = 1;  // upsampling ratios to the full tile
    int quant = 0;
    int dc = 0, ac = 0;
    int firstBlock = 0;    // first block of the component inside the MCU
};

// Everything the tile decoder keeps of an opened map picture.
struct TilePicture {
    const uint8_t* entropy = nullptr;  // first byte after the header (after SOS)
    size_t entropySize = 0;
    int width = 0, height = 0;
    // across and down count whole tiles only; a partial tile at the right or bottom edge cannot be
    // requested.
    int tileW = 8, tileH = 8, across = 0, down = 0;
    int mcusAcross = 0, mcuRows = 0;
    int comps = 0;
    bool rgb = false;      // colour space RGB (no YCbCr conversion)
    bool fancy = true;
    // Filled in the order of the scan, which is the order in which DecodeMcu meets the blocks.
    TileComponent comp[3];
    int blocksInMcu = 0;
    int16_t quant[4][64];  // natural order, as libjpeg-turbo multiplies (16-bit)
    HuffTable dcTable[4], acTable[4];
    // Counted in MCUs; 0 means that the data has no restart markers.
    uint32_t restartInterval = 0;
    int entriesPerRow = 0;
};

// The 6b Huffman decoder state that an index entry holds.
struct BitState {
    size_t pos = 0;           // next byte inside the entropy data
    uint32_t buf = 0;         // 6b's 32-bit get_buffer
    int bits = 0;             // valid bits in buf
    int unreadMarker = 0;     // pending marker code (low byte), 0 = none
    // Number from 0 to 7 of the restart marker expected next.
    int nextRestart = 0;
    // MCUs left before the next restart marker. It has a meaning only when the picture has a
    // restart interval; otherwise it just counts down and wraps.
    uint32_t restartsToGo = 0;
    // DC value of the previous block of each component, to which the next difference is added. An
    // entry has room for four, though at most three components are accepted.
    int lastDc[4] = {0, 0, 0, 0};
    bool fakeFf = false;      // inside the FF D9 pair that stands for the end of data
};

struct TileDecoderState {
    bool open = false;
    TilePicture pic;
    // Points into the caller's memory and is not copied, as is the entropy pointer of pic.
    const uint8_t* index = nullptr;
    size_t indexSize = 0;
};

TileDecoderState& Tiles() {
    static TileDecoderState state;
    return state;
}

// --- Header: read by libjpeg-turbo, copied into the tile picture -----------------------------

bool DeriveTable(const JHUFF_TBL* src, bool isDc, HuffTable* t) {
    if (!src) return false;
    int huffsize[257];
    uint32_t huffcode[257];
    int p = 0;
    for (int l = 1; l <= 16; ++l) {
        int n = src->bits[l];
        // Keeps the lists within 256 symbols; their 257th place is for the terminator.
        if (p + n > 256) return false;
        while (n--) huffsize[p++] = l;
    }
    // The zero length ends both loops below, and makes an empty table skip them.
    huffsize[p] = 0;
    int numsymbols = p;
    uint32_t code = 0;
    int si = huffsize[0];
    p = 0;
    while (huffsize[p]) {
        while (huffsize[p] == si) {
            huffcode[p++] = code;
            ++code;
        }
        // code is now one past the last code of this length, so the all-ones code is refused as
        // well as an overfull length. Two codes of length 1 are 0 and 1 and leave code at 2, which
        // is not below 1 << 1, so such a table fails.
        if (code >= (1u << si)) return false;
        code <<= 1;
        ++si;
    }
    p = 0;
    for (int l = 1; l <= 16; ++l) {
        if (src->bits[l]) {
            // Position of the first symbol of this length minus its code. With lengths 2, 2 and 3
            // the code 100 (4) has position 2, so the offset is -2 and 4 - 2 leads back to
            // position 2.
            t->valoffset[l] = p - static_cast<int32_t>(huffcode[p]);
            p += src->bits[l];
            t->maxcode[l] = static_cast<int32_t>(huffcode[p - 1]);
        } else {
            t->maxcode[l] = -1;
        }
    }
    t->valoffset[17] = 0;
    // Larger than any 17-bit code, so the search in HuffDecode stops at length 17 at the latest
    // and can report a code that does not exist.
    t->maxcode[17] = 0xFFFFF;
    std::memset(t->lookNbits, 0, sizeof(t->lookNbits));
    std::memset(t->lookSym, 0, sizeof(t->lookSym));
    std::memcpy(t->huffval, src->huffval, 256);
    p = 0;
    for (int l = 1; l <= kLookahead; ++l) {
        for (int i = 1; i <= src->bits[l]; ++i, ++p) {
            // A short code owns each 8-bit pattern that starts with it. Code 01 of length 2 begins
            // at 1 << 6 = 64 and fills the 64 entries from 64 to 127.
            int lookbits = static_cast<int>(huffcode[p] << (kLookahead - l));
            for (int ctr = 1 << (kLookahead - l); ctr > 0; --ctr, ++lookbits) {
                t->lookNbits[lookbits] = static_cast<uint8_t>(l);
                t->lookSym[lookbits] = src->huffval[p];
            }
        }
    }
    if (isDc) {
        // DecodeMcu uses a DC symbol directly as a bit count, so a value above 15 is refused here.
        // AC symbols need no such test, as their bit count is masked to 4 bits.
        for (int i = 0; i < numsymbols; ++i)
            if (src->huffval[i] > 15) return false;
    }
    t->present = true;
    return true;
}

// cinfo refers to err for as long as it exists, so both are kept in one object that must stay in
// place.
struct HeaderReader {
    jpeg_decompress_struct cinfo;
    JumpErrorManager err;
};

// Reads the header with libjpeg-turbo; plain C objects only in this frame.
int ReadTileHeaderGuarded(HeaderReader& r, const uint8_t* data, size_t size, size_t* headerEnd) {
    // With the structure zeroed, OpenPicture can destroy it even when creation itself fails.
    std::memset(&r.cinfo, 0, sizeof(r.cinfo));
    r.cinfo.err = InitJumpErrors(&r.err);
    // The jump target must be set before the first libjpeg call that can fail, and it is valid
    // only until this function returns. Nothing is released here: OpenPicture destroys cinfo after
    // success and failure alike.
    if (setjmp(r.err.jump)) return 0;
    jpeg_create_decompress(&r.cinfo);
    InstallMarkerSkippers(&r.cinfo);
    jpeg_mem_src(&r.cinfo, data, static_cast<unsigned long>(size));
    // The header read stops right after the SOS segment, so the bytes still left in the source are
    // the entropy data, and the header's length follows from their count.
    if (jpeg_read_header(&r.cinfo, TRUE) != JPEG_HEADER_OK) return 0;
    ApplyDecodeOptions(&r.cinfo);
    *headerEnd = size - r.cinfo.src->bytes_in_buffer;
    return 1;
}

// Accepts only pictures in which one MCU is exactly one tile, and takes over what the entropy
// decoder and the renderer need. After a false return pic may be partly filled and must be thrown
// away.
bool CopyHeader(const jpeg_decompress_struct& c, TilePicture* pic) {
    if (c.progressive_mode || c.arith_code || c.data_precision != 8) return false;
    if (c.num_components != 1 && c.num_components != 3) return false;
    // The scan has to interleave all components; otherwise the data of one tile would be spread
    // over several scans.
    if (c.comps_in_scan != c.num_components) return false;
    if (c.num_components == 1) {
        if (c.jpeg_color_space != JCS_GRAYSCALE) return false;
    } else if (c.jpeg_color_space == JCS_RGB) {
        pic->rgb = true;
    } else if (c.jpeg_color_space != JCS_YCbCr) {
        return false;
    }
    pic->comps = c.num_components;
    const jpeg_component_info* first = &c.comp_info[0];
    int maxH = first->h_samp_factor;
    int maxV = first->v_samp_factor;
    // The tile is the MCU: the first component must carry the largest factors, at most 2.
    if (maxH < 1 || maxH > 2 || maxV < 1 || maxV > 2) return false;
    // A single component is accepted only with factors of 1, which makes its tile one 8x8 block.
    if (c.num_components == 1 && (maxH != 1 || maxV != 1)) return false;
    int block = 0;
    for (int i = 0; i < c.comps_in_scan; ++i) {
        const jpeg_component_info* ci = c.cur_comp_info[i];
        TileComponent& tc = pic->comp[i];
        tc.h = ci->h_samp_factor;
        tc.v = ci->v_samp_factor;
        // The remainder tests also refuse a component with larger factors than the first, since 1
        // % 2 is not 0.
        if (tc.h < 1 || tc.v < 1 || maxH % tc.h || maxV % tc.v) return false;
        tc.upH = maxH / tc.h;
        tc.upV = maxV / tc.v;
        if (tc.upH > 2 || tc.upV > 2) return false;
        if (ci->quant_tbl_no < 0 || ci->quant_tbl_no > 3 || !c.quant_tbl_ptrs[ci->quant_tbl_no]) return false;
        tc.quant = ci->quant_tbl_no;
        tc.dc = ci->dc_tbl_no;
        tc.ac = ci->ac_tbl_no;
        if (tc.dc < 0 || tc.dc > 3 || tc.ac < 0 || tc.ac > 3) return false;
        if (!pic->dcTable[tc.dc].present && !DeriveTable(c.dc_huff_tbl_ptrs[tc.dc], true, &pic->dcTable[tc.dc]))
            return false;
        if (!pic->acTable[tc.ac].present && !DeriveTable(c.ac_huff_tbl_ptrs[tc.ac], false, &pic->acTable[tc.ac]))
            return false;
        // Blocks lie in scan order. With factors 2x2, 1x1 and 1x1 the first blocks are 0, 4 and 5,
        // and the MCU has 6.
        tc.firstBlock = block;
        block += tc.h * tc.v;
    }
    // The largest factors were read from component 0 of the frame, so that component must also
    // come first in the scan.
    if (c.comp_info[0].component_index != c.cur_comp_info[0]->component_index) return false;
    pic->blocksInMcu = block;
    for (int q = 0; q < 4; ++q) {
        if (!c.quant_tbl_ptrs[q]) continue;
        for (int k = 0; k < 64; ++k) pic->quant[q][k] = static_cast<int16_t>(c.quant_tbl_ptrs[q]->quantval[k]);
    }
    pic->width = static_cast<int>(c.image_width);
    pic->height = static_cast<int>(c.image_height);
    pic->tileW = 8 * maxH;
    pic->tileH = 8 * maxV;
    // Rounded down for the tiles that can be requested, while mcusAcross is rounded up because the
    // stream also carries the partial MCU at the right edge. A width of 100 with 16-pixel tiles
    // gives 6 tiles but 7 MCUs a row.
    pic->across = pic->width / pic->tileW;
    pic->down = pic->height / pic->tileH;
    pic->mcusAcross = (pic->width + pic->tileW - 1) / pic->tileW;
    pic->mcuRows = (pic->height + pic->tileH - 1) / pic->tileH;
    // Tiles 8 pixels wide share an entry in pairs, the last one standing alone when the count is
    // odd: 13 tiles need 7 entries.
    pic->entriesPerRow = maxH == 1 ? (pic->across + 1) / 2 : pic->across;
    pic->restartInterval = c.restart_interval;
    // Read after ApplyDecodeOptions has run, so it reflects the options in force when the picture
    // was opened.
    pic->fancy = c.do_fancy_upsampling != 0;
    return true;
}

bool OpenPicture(const void* data, size_t size, TilePicture* pic) {
    // jpeg_mem_src takes the size as an unsigned long, which has only 32 bits on some platforms.
    if (!data || size == 0 || size > 0xFFFFFFFFu) return false;
    HeaderReader reader;
    size_t headerEnd = 0;
    int ok = ReadTileHeaderGuarded(reader, static_cast<const uint8_t*>(data), size, &headerEnd);
    // The copy must precede the destroy call, because the component, quantisation and Huffman
    // tables belong to cinfo's memory pools.
    if (ok) ok = CopyHeader(reader.cinfo, pic);
    jpeg_destroy_decompress(&reader.cinfo);
    if (!ok || headerEnd > size) return false;
    pic->entropy = static_cast<const uint8_t*>(data) + headerEnd;
    pic->entropySize = size - headerEnd;
    return true;
}

// --- The 6b Huffman decoder ------------------------------------------------------------------

// One byte of the entropy data; past the end the data continue as FF D9 (an EOI marker).
inline int NextByte(const TilePicture& pic, BitState& s) {
    if (s.pos < pic.entropySize) return pic.entropy[s.pos++];
    // The two made-up bytes alternate without moving pos, so pos never exceeds the size of the
    // data. Readers that see FF read on to the byte after it, which completes the pair; the flag
    // is therefore false between MCUs and needs no place in an entry.
    s.fakeFf = !s.fakeFf;
    return s.fakeFf ? 0xFF : 0xD9;
}

// jpeg_fill_bit_buffer: false where 6b would have to stuff zero bits (damaged data).
bool FillBits(const TilePicture& pic, BitState& s, int nbits) {
    // Once a marker is pending no more bytes are taken, since everything after it belongs to the
    // next segment. Only the bits already in the buffer may then be used.
    if (s.unreadMarker == 0) {
        while (s.bits < kMinGetBits) {
            int c = NextByte(pic, s);
            if (c == 0xFF) {
                // Repeated FF bytes are fill. FF 00 stands for a data byte FF, and anything else
                // after FF is a marker.
                do c = NextByte(pic, s);
                while (c == 0xFF);
                if (c == 0) {
                    c = 0xFF;
                } else {
                    s.unreadMarker = c;
                    // Meeting a marker is an error only if the caller needs more bits than are
                    // left. A lookahead refill passes 0 and so succeeds with a short buffer.
                    if (nbits > s.bits) return false;
                    break;
                }
            }
            s.buf = (s.buf << 8) | static_cast<uint32_t>(c);
            s.bits += 8;
        }
        return true;
    }
    return nbits <= s.bits;
}

inline int GetBits(BitState& s, int n) {
    // The newest bits are the lowest ones, so the next n lie just above the remaining count. The
    // caller must have made sure that n bits are there; used bits stay in buf above the valid ones
    // and are masked off.
    s.bits -= n;
    return static_cast<int>(s.buf >> s.bits) & ((1 << n) - 1);
}

inline bool CheckBits(const TilePicture& pic, BitState& s, int n) {
    return s.bits >= n || FillBits(pic, s, n);
}

// HUFF_DECODE with jpeg_huff_decode's slow path.
inline bool HuffDecode(const TilePicture& pic, BitState& s, const HuffTable& t, int* result) {
    int nb;
    if (s.bits < kLookahead) {
        if (!FillBits(pic, s, 0)) return false;
        // Just before a marker fewer than 8 bits may remain, which is too few for the lookup but
        // can still hold a short code. The search then starts at length 1.
        if (s.bits < kLookahead) {
            nb = 1;
            goto slow;
        }
    }
    {
        int look = static_cast<int>(s.buf >> (s.bits - kLookahead)) & ((1 << kLookahead) - 1);
        nb = t.lookNbits[look];
        if (nb != 0) {
            s.bits -= nb;
            *result = t.lookSym[look];
            return true;
        }
        // The lookup has ruled out codes of up to 8 bits, so the search may begin at 9.
        nb = kLookahead + 1;
    }
slow:
    if (!CheckBits(pic, s, nb)) return false;
    {
        int32_t code = GetBits(s, nb);
        int l = nb;
        // A code longer than l bits is numerically greater than every code of length l, so one bit
        // is added until the value fits. Lengths without codes hold -1 and are passed over.
        while (code > t.maxcode[l]) {
            code <<= 1;
            if (!CheckBits(pic, s, 1)) return false;
            code |= GetBits(s, 1);
            ++l;
        }
        if (l > 16) return false;
        *result = t.huffval[(code + t.valoffset[l]) & 0xFF];
    }
    return true;
}

// Values with a leading 0 bit stand for negative numbers. With s = 3, x = 5 stays 5, while x = 2
// becomes 2 - 8 + 1 = -5.
inline int HuffExtend(int x, int s) { return x < (1 << (s - 1)) ? x + static_cast<int>((~0u << s) + 1) : x; }

// next_marker: skips to the next marker and makes it pending.
void NextMarker(const TilePicture& pic, BitState& s) {
    for (;;) {
        int c = NextByte(pic, s);
        while (c != 0xFF) c = NextByte(pic, s);
        do c = NextByte(pic, s);
        while (c == 0xFF);
        if (c != 0) {
            s.unreadMarker = c;
            return;
        }
    }
}

// process_restart; a marker out of sequence counts as damaged data.
bool ProcessRestart(const TilePicture& pic, BitState& s) {
    // The bits left before a restart marker are padding. They have to go before the new segment is
    // read, or they would be taken for its first codes.
    s.bits = 0;
    if (s.unreadMarker == 0) NextMarker(pic, s);
    // The markers run from D0 to D7 and start over, so with nextRestart at 3 only D3 is accepted.
    if (s.unreadMarker != 0xD0 + s.nextRestart) return false;
    s.unreadMarker = 0;
    s.nextRestart = (s.nextRestart + 1) & 7;
    for (int& dc : s.lastDc) dc = 0;
    s.restartsToGo = pic.restartInterval;
    return true;
}

// decode_mcu: the coefficients of one MCU into blocks (cleared here).
bool DecodeMcu(const TilePicture& pic, BitState& s, int16_t (*blocks)[64]) {
    // A due restart is handled at the start of the next MCU, not at the end of the last. An entry
    // may therefore hold a count of 0, and the restart is then done when that tile is decoded.
    if (pic.restartInterval && s.restartsToGo == 0 && !ProcessRestart(pic, s)) return false;
    std::memset(blocks, 0, sizeof(int16_t) * 64 * pic.blocksInMcu);
    for (int ci = 0; ci < pic.comps; ++ci) {
        const TileComponent& tc = pic.comp[ci];
        const HuffTable& dct = pic.dcTable[tc.dc];
        const HuffTable& act = pic.acTable[tc.ac];
        for (int b = 0; b < tc.h * tc.v; ++b) {
            int16_t* block = blocks[tc.firstBlock + b];
            int sym;
            if (!HuffDecode(pic, s, dct, &sym)) return false;
            int diff = 0;
            if (sym) {
                if (!CheckBits(pic, s, sym)) return false;
                diff = HuffExtend(GetBits(s, sym), sym);
            }
            // Only the difference from the component's previous block is coded, which is why tiles
            // cannot be decoded without the predictors from an entry.
            s.lastDc[ci] += diff;
            block[0] = static_cast<int16_t>(s.lastDc[ci]);
            for (int k = 1; k < 64; ++k) {
                if (!HuffDecode(pic, s, act, &sym)) return false;
                int r = sym >> 4;
                int n = sym & 15;
                if (n) {
                    // k is at most 63 and r at most 15, so the index reaches 78 at most and stays
                    // within the 80 entries of kNaturalOrder.
                    k += r;
                    if (!CheckBits(pic, s, n)) return false;
                    block[kNaturalOrder[k]] = static_cast<int16_t>(HuffExtend(GetBits(s, n), n));
                } else {
                    // A size of 0 ends the block unless the run is 15. That case skips 16 zeros:
                    // 15 here and one through the loop's own step.
                    if (r != 15) break;
                    k += 15;
                }
            }
        }
    }
    --s.restartsToGo;
    return true;
}

// --- Index entries ---------------------------------------------------------------------------

int SignExtend14(unsigned v) { return static_cast<int>((v & 0x3FFF) ^ 0x2000) - 0x2000; }

// Packs the state into 19 bytes; byte 19 is left alone. Each DC predictor is kept as 14 bits, with
// its top 2 bits in the low byte of the word at 2 and its lower 12 bits in the fields from 10 to
// 15. The layout must match LoadEntry bit for bit.
void StoreEntry(const BitState& s, uint8_t* e) {
    ByteWriter w(e, kJpegTileEntrySize);
    unsigned dc[4];
    // A negative predictor is cut to 14-bit two's complement: -5 becomes 0x3FFB, and SignExtend14
    // turns that back into -5.
    for (int i = 0; i < 4; ++i) dc[i] = static_cast<unsigned>(s.lastDc[i]) & 0x3FFF;
    w.put8(0, static_cast<uint8_t>(s.nextRestart));
    w.put8(1, static_cast<uint8_t>(s.unreadMarker));
    uint32_t top = (dc[3] >> 12) | (dc[2] >> 12) << 2 | (dc[1] >> 12) << 4 | (dc[0] >> 12) << 6;
    // The low byte holds the DC bits, which leaves 24 bits for the position. JpegBuildTileIndex
    // checks that limit before it stores an entry.
    w.put32(2, top | static_cast<uint32_t>(s.pos) << 8);
    w.put32(6, s.buf);
    w.put16(10, static_cast<uint16_t>(((dc[1] >> 8) & 0xF) | (dc[0] & 0xFFF) << 4));
    w.put16(12, static_cast<uint16_t>(((dc[2] >> 4) & 0xFF) | (dc[1] & 0xFF) << 8));
    w.put16(14, static_cast<uint16_t>((dc[3] & 0xFFF) | (dc[2] & 0xF) << 12));
    w.put16(16, static_cast<uint16_t>(s.bits | (s.restartsToGo & 0xFF) << 8));
    w.put8(18, static_cast<uint8_t>(s.restartsToGo >> 8));
}

// Restores an entry; false for states a 6b decoder can never be in.
bool LoadEntry(const TilePicture& pic, const uint8_t* e, BitState* out) {
    ByteReader r(e, kJpegTileEntrySize);
    BitState s;
    s.nextRestart = r.u8(0);
    s.unreadMarker = r.u8(1);
    uint32_t word = r.u32(2);
    s.pos = word >> 8;
    s.buf = r.u32(6);
    unsigned f10 = r.u16(10), f12 = r.u16(12), f14 = r.u16(14), f16 = r.u16(16);
    unsigned dc0 = (f10 >> 4) | ((word >> 6) & 3) << 12;
    // The second predictor is split over three places: 8 low bits in f12, 4 in f10 and the top 2
    // in the word.
    unsigned dc1 = (f12 >> 8) | (f10 & 0xF) << 8 | ((word >> 4) & 3) << 12;
    unsigned dc2 = (f14 >> 12) | (f12 & 0xFF) << 4 | ((word >> 2) & 3) << 12;
    unsigned dc3 = (f14 & 0xFFF) | (word & 3) << 12;
    s.lastDc[0] = SignExtend14(dc0);
    s.lastDc[1] = SignExtend14(dc1);
    s.lastDc[2] = SignExtend14(dc2);
    s.lastDc[3] = SignExtend14(dc3);
    s.bits = static_cast<int>(f16 & 0xFF);
    s.restartsToGo = (f16 >> 8) | static_cast<uint32_t>(r.u8(18)) << 8;
    // More than 32 bits cannot be in the buffer, and the position may equal the data size but not
    // pass it. These values come from the caller's index and are later used for shifts and reads.
    if (!r.ok() || s.bits > 32 || s.nextRestart > 7 || s.pos > pic.entropySize) return false;
    if (s.unreadMarker != 0 && (s.unreadMarker < 0xC0 || s.unreadMarker == 0xFF)) return false;
    if (pic.restartInterval && s.restartsToGo > pic.restartInterval) return false;
    *out = s;
    return true;
}

// --- Pixels ----------------------------------------------------------------------------------

constexpr int kConstBits = 13;
// The column pass keeps 2 extra fraction bits in its results, and the row pass removes them
// together with the transform's factor of 8.
constexpr int kPass1Bits = 2;

// Rounds to the nearest integer, with halves going up: Descale(5, 1) is 3.
inline int64_t Descale(int64_t x, int n) { return (x + (int64_t{1} << (n - 1))) >> n; }
inline uint8_t ClampSample(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// jpeg_idct_islow into an 8x8 area of out (stride bytes a row).
void IdctIslow(const int16_t* in, const int16_t* quant, uint8_t* out, int stride) {
    int ws[64];
    for (int col = 0; col < 8; ++col) {
        const int16_t* ip = in + col;
        const int16_t* qp = quant + col;
        int* wp = ws + col;
        if (!ip[8] && !ip[16] && !ip[24] && !ip[32] && !ip[40] && !ip[48] && !ip[56]) {
            // Example with a single DC coefficient of 10 and a quantiser of 16: the column holds
            // 160 * 4 = 640, and each row then gives (640 + 16) >> 5 = 20, plus 128 = 148 for
            // every sample.
            int dc = (ip[0] * qp[0]) * (1 << kPass1Bits);
            for (int i = 0; i < 8; ++i) wp[8 * i] = dc;
            continue;
        }
        int64_t z2 = ip[16] * qp[16], z3 = ip[48] * qp[48];
        int64_t z1 = (z2 + z3) * 4433;
        int64_t tmp2 = z1 + z3 * -15137;
        int64_t tmp3 = z1 + z2 * 6270;
        z2 = ip[0] * qp[0];
        z3 = ip[32] * qp[32];
        // The constants carry 13 fraction bits, so the terms without a multiplication are scaled
        // by the same amount before they are added.
        int64_t tmp0 = (z2 + z3) * (1 << kConstBits);
        int64_t tmp1 = (z2 - z3) * (1 << kConstBits);
        int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
        tmp0 = ip[56] * qp[56];
        tmp1 = ip[40] * qp[40];
        tmp2 = ip[24] * qp[24];
        tmp3 = ip[8] * qp[8];
        z1 = tmp0 + tmp3;
        z2 = tmp1 + tmp2;
        z3 = tmp0 + tmp2;
        int64_t z4 = tmp1 + tmp3;
        int64_t z5 = (z3 + z4) * 9633;
        tmp0 *= 2446;
        tmp1 *= 16819;
        tmp2 *= 25172;
        tmp3 *= 12299;
        z1 *= -7373;
        z2 *= -20995;
        z3 *= -16069;
        z4 *= -3196;
        z3 += z5;
        z4 += z5;
        tmp0 += z1 + z3;
        tmp1 += z2 + z4;
        tmp2 += z2 + z3;
        tmp3 += z1 + z4;
        constexpr int n = kConstBits - kPass1Bits;
        wp[0] = static_cast<int>(Descale(tmp10 + tmp3, n));
        wp[56] = static_cast<int>(Descale(tmp10 - tmp3, n));
        wp[8] = static_cast<int>(Descale(tmp11 + tmp2, n));
        wp[48] = static_cast<int>(Descale(tmp11 - tmp2, n));
        wp[16] = static_cast<int>(Descale(tmp12 + tmp1, n));
        wp[40] = static_cast<int>(Descale(tmp12 - tmp1, n));
        wp[24] = static_cast<int>(Descale(tmp13 + tmp0, n));
        wp[32] = static_cast<int>(Descale(tmp13 - tmp0, n));
    }
    for (int row = 0; row < 8; ++row) {
        const int* wp = ws + 8 * row;
        uint8_t* op = out + row * stride;
        if (!wp[1] && !wp[2] && !wp[3] && !wp[4] && !wp[5] && !wp[6] && !wp[7]) {
            uint8_t v = ClampSample(Descale(wp[0], kPass1Bits + 3) + 128);
            std::memset(op, v, 8);
            continue;
        }
        int64_t z2 = wp[2], z3 = wp[6];
        int64_t z1 = (z2 + z3) * 4433;
        int64_t tmp2 = z1 + z3 * -15137;
        int64_t tmp3 = z1 + z2 * 6270;
        int64_t tmp0 = (int64_t{wp[0]} + wp[4]) * (1 << kConstBits);
        int64_t tmp1 = (int64_t{wp[0]} - wp[4]) * (1 << kConstBits);
        int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
        tmp0 = wp[7];
        tmp1 = wp[5];
        tmp2 = wp[3];
        tmp3 = wp[1];
        z1 = tmp0 + tmp3;
        z2 = tmp1 + tmp2;
        z3 = tmp0 + tmp2;
        int64_t z4 = tmp1 + tmp3;
        int64_t z5 = (z3 + z4) * 9633;
        tmp0 *= 2446;
        tmp1 *= 16819;
        tmp2 *= 25172;
        tmp3 *= 12299;
        z1 *= -7373;
        z2 *= -20995;
        z3 *= -16069;
        z4 *= -3196;
        z3 += z5;
        z4 += z5;
        tmp0 += z1 + z3;
        tmp1 += z2 + z4;
        tmp2 += z2 + z3;
        tmp3 += z1 + z4;
        // Takes off the 13 bits of the constants, the 2 kept by the column pass and 3 for the
        // factor of 8. The 128 added afterwards moves the signed result to the range of samples.
        constexpr int n = kConstBits + kPass1Bits + 3;
        op[0] = ClampSample(Descale(tmp10 + tmp3, n) + 128);
        op[7] = ClampSample(Descale(tmp10 - tmp3, n) + 128);
        op[1] = ClampSample(Descale(tmp11 + tmp2, n) + 128);
        op[6] = ClampSample(Descale(tmp11 - tmp2, n) + 128);
        op[2] = ClampSample(Descale(tmp12 + tmp1, n) + 128);
        op[5] = ClampSample(Descale(tmp12 - tmp1, n) + 128);
        op[3] = ClampSample(Descale(tmp13 + tmp0, n) + 128);
        op[4] = ClampSample(Descale(tmp13 - tmp0, n) + 128);
    }
}

// libjpeg-turbo's YCbCr -> RGB tables.
struct YccTables {
    int crR[256], cbB[256];
    int32_t crG[256], cbG[256];
    YccTables() {
        constexpr int kScale = 16;
        constexpr int64_t kHalf = int64_t{1} << (kScale - 1);
        auto fix = [](double x) { return static_cast<int64_t>(x * (1L << kScale) + 0.5); };
        for (int i = 0, x = -128; i < 256; ++i, ++x) {
            // For a Cr sample of 228, x is 100 and the entry is 140, the rounded value of 1.402 *
            // 100.
            crR[i] = static_cast<int>((fix(1.40200) * x + kHalf) >> kScale);
            cbB[i] = static_cast<int>((fix(1.77200) * x + kHalf) >> kScale);
            // The green parts keep their 16 fraction bits and are shifted only after they have
            // been added. The rounding half is in cbG alone, so it counts once per pixel.
            crG[i] = static_cast<int32_t>(-fix(0.71414) * x);
            cbG[i] = static_cast<int32_t>(-fix(0.34414) * x + kHalf);
        }
    }
};

const YccTables& Ycc() {
    static const YccTables tables;
    return tables;
}

// Two 8-sample blocks in each direction, the largest tile that CopyHeader lets through. It is also
// the row stride of all the sample planes.
constexpr int kMaxTile = 16;

// Upsamples one component plane (w x h samples, stride kMaxTile) to the full tile in out.
void Upsample(const TileComponent& tc, bool fancy, const uint8_t* in, int w, int h, uint8_t* out) {
    constexpr int S = kMaxTile;
    if (tc.upH == 1 && tc.upV == 1) {
        for (int y = 0; y < h; ++y) std::memcpy(out + y * S, in + y * S, static_cast<size_t>(w));
        return;
    }
    // libjpeg-turbo's choice: fancy 2h1v and 2h2v need more than two columns; 1h2v is fancy
    // whenever fancy upsampling is on; everything else replicates.
    bool useFancy = fancy && (tc.upH == 1 || w > 2);
    if (!useFancy) {
        // Each sample is repeated upH times across and upV times down.
        for (int y = 0; y < h * tc.upV; ++y)
            for (int x = 0; x < w * tc.upH; ++x) out[y * S + x] = in[(y / tc.upV) * S + x / tc.upH];
        return;
    }
    if (tc.upH == 2 && tc.upV == 1) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* ip = in + y * S;
            uint8_t* op = out + y * S;
            op[0] = ip[0];
            // Each output sample weighs the nearer input 3 to 1 against the farther one. The added
            // 1 and 2 alternate so that halves do not all round the same way: inputs 10 and 20
            // give 13 and 17 between them, from 12.5 and 17.5.
            op[1] = static_cast<uint8_t>((ip[0] * 3 + ip[1] + 2) >> 2);
            for (int x = 1; x < w - 1; ++x) {
                int v = ip[x] * 3;
                op[2 * x] = static_cast<uint8_t>((v + ip[x - 1] + 1) >> 2);
                op[2 * x + 1] = static_cast<uint8_t>((v + ip[x + 1] + 2) >> 2);
            }
            op[2 * w - 2] = static_cast<uint8_t>((ip[w - 1] * 3 + ip[w - 2] + 1) >> 2);
            op[2 * w - 1] = ip[w - 1];
        }
        return;
    }
    if (tc.upH == 1 && tc.upV == 2) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* near = in + y * S;
            for (int v = 0; v < 2; ++v) {
                // The neighbouring row is clamped to the tile, so the first and last rows are
                // blended with themselves and no other tile has an influence.
                const uint8_t* far = in + (v == 0 ? std::max(y - 1, 0) : std::min(y + 1, h - 1)) * S;
                int bias = v == 0 ? 1 : 2;
                uint8_t* op = out + (2 * y + v) * S;
                for (int x = 0; x < w; ++x) op[x] = static_cast<uint8_t>((near[x] * 3 + far[x] + bias) >> 2);
            }
        }
        return;
    }
    // 2h2v fancy
    for (int y = 0; y < h; ++y) {
        const uint8_t* near = in + y * S;
        for (int v = 0; v < 2; ++v) {
            const uint8_t* far = in + (v == 0 ? std::max(y - 1, 0) : std::min(y + 1, h - 1)) * S;
            uint8_t* op = out + (2 * y + v) * S;
            // Column sums are left unscaled with a total weight of 4, and the horizontal step adds
            // another 4, so one shift by 4 rounds only once. At the outer columns the sum is taken
            // 4 times in place of a neighbour.
            int thiscol = near[0] * 3 + far[0];
            int nextcol = near[1] * 3 + far[1];
            op[0] = static_cast<uint8_t>((thiscol * 4 + 8) >> 4);
            op[1] = static_cast<uint8_t>((thiscol * 3 + nextcol + 7) >> 4);
            int lastcol = thiscol;
            thiscol = nextcol;
            for (int x = 1; x < w - 1; ++x) {
                nextcol = near[x + 1] * 3 + far[x + 1];
                op[2 * x] = static_cast<uint8_t>((thiscol * 3 + lastcol + 8) >> 4);
                op[2 * x + 1] = static_cast<uint8_t>((thiscol * 3 + nextcol + 7) >> 4);
                lastcol = thiscol;
                thiscol = nextcol;
            }
            op[2 * w - 2] = static_cast<uint8_t>((thiscol * 3 + lastcol + 8) >> 4);
            op[2 * w - 1] = static_cast<uint8_t>((thiscol * 4 + 7) >> 4);
        }
    }
}

// Turns one MCU's coefficients into the tile's pixels in kind 0-3.
void RenderTile(const TilePicture& pic, int16_t (*blocks)[64], uint8_t* dest, size_t stride, int kind) {
    constexpr int S = kMaxTile;
    // planes holds the samples at each component's own resolution, full the same at tile size.
    alignas(16) uint8_t planes[3][S * S];
    alignas(16) uint8_t full[3][S * S];
    for (int ci = 0; ci < pic.comps; ++ci) {
        const TileComponent& tc = pic.comp[ci];
        for (int by = 0; by < tc.v; ++by)
            for (int bx = 0; bx < tc.h; ++bx)
                IdctIslow(blocks[tc.firstBlock + by * tc.h + bx], pic.quant[tc.quant], planes[ci] + by * 8 * S + bx * 8, S);
        Upsample(tc, pic.fancy, planes[ci], tc.h * 8, tc.v * 8, full[ci]);
    }
    const YccTables& t = Ycc();
    for (int y = 0; y < pic.tileH; ++y) {
        uint8_t* out = dest + static_cast<size_t>(y) * stride;
        const uint8_t* p0 = full[0] + y * S;
        if (pic.comps == 1) {
            for (int x = 0; x < pic.tileW; ++x, out += 2) {
                uint16_t v = PackPixel16(kind, p0[x], p0[x], p0[x]);
                out[0] = static_cast<uint8_t>(v);
                out[1] = static_cast<uint8_t>(v >> 8);
            }
            continue;
        }
        const uint8_t* p1 = full[1] + y * S;
        const uint8_t* p2 = full[2] + y * S;
        for (int x = 0; x < pic.tileW; ++x, out += 2) {
            int r, g, b;
            if (pic.rgb) {
                r = p0[x];
                g = p1[x];
                b = p2[x];
            } else {
                int yy = p0[x], cb = p1[x], cr = p2[x];
                r = std::clamp(yy + t.crR[cr], 0, 255);
                // The shift comes after the sum, because the rounding half in cbG is meant for
                // both parts together.
                g = std::clamp(yy + ((t.cbG[cb] + t.crG[cr]) >> 16), 0, 255);
                b = std::clamp(yy + t.cbB[cb], 0, 255);
            }
            uint16_t v = PackPixel16(kind, r, g, b);
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

}  // namespace

int JpegTileOpen(const void* data, size_t size, const void* tileIndex, size_t indexSize, int* width, int* height) {
    // Closing first means that a failed open leaves no picture open, not even the previous one.
    JpegTileClose();
    TileDecoderState& st = Tiles();
    if (!tileIndex) return 0;
    if (!OpenPicture(data, size, &st.pic)) {
        // Drops what CopyHeader may have filled in before it gave up.
        st.pic = TilePicture();
        return 0;
    }
    st.index = static_cast<const uint8_t*>(tileIndex);
    st.indexSize = indexSize;
    st.open = true;
    if (width) *width = st.pic.width;
    if (height) *height = st.pic.height;
    return 1;
}

// Restores the decoder state from the entry of the first tile and decodes onwards from there, so
// the later tiles of the run need no entries. If the data fails midway it returns 0, and tiles
// rendered before that remain in the destination.
int JpegDecodeTile(int tileX, int tileY, int tileCount, void* destination, int rowLength, int kind) {
    TileDecoderState& st = Tiles();
    const TilePicture& pic = st.pic;
    if (!st.open || !destination || kind < 0 || kind > 3 || tileCount < 1 || tileX < 0 || tileY < 0) return 0;
    // The sum is made in 64 bits, as tileX + tileCount could overflow an int.
    if (tileY >= pic.down || static_cast<int64_t>(tileX) + tileCount > pic.across) return 0;
    if (rowLength < 0 || static_cast<int64_t>(rowLength) < static_cast<int64_t>(tileCount) * pic.tileW) return 0;
    bool pairs = pic.tileW == 8;
    size_t entry = static_cast<size_t>(tileY) * static_cast<size_t>(pic.entriesPerRow) +
                   static_cast<size_t>(pairs ? tileX / 2 : tileX);
    // Dividing the size avoids an overflowing product and leaves out an incomplete entry at the
    // end.
    if (entry >= st.indexSize / kJpegTileEntrySize) return 0;
    BitState s;
    if (!LoadEntry(pic, st.index + entry * kJpegTileEntrySize, &s)) return 0;
    alignas(16) int16_t blocks[10][64];
    size_t stride = static_cast<size_t>(rowLength) * 2;
    uint8_t* dest = static_cast<uint8_t*>(destination);
    // With paired tiles the entry belongs to the even one. For tileX = 5, entry 2 of the row
    // starts at tile 4, which is decoded to move the state on but not drawn.
    int first = pairs ? tileX & ~1 : tileX;
    for (int t = first; t < tileX + tileCount; ++t) {
        if (!DecodeMcu(pic, s, blocks)) return 0;
        if (t >= tileX) RenderTile(pic, blocks, dest + static_cast<size_t>(t - tileX) * pic.tileW * 2, stride, kind);
    }
    return 1;
}

void JpegTileClose() {
    TileDecoderState& st = Tiles();
    st.open = false;
    // Resetting the picture also clears the present flags, so the next open derives its own
    // Huffman tables.
    st.pic = TilePicture();
    st.index = nullptr;
    st.indexSize = 0;
}

int JpegTileGeometry(int* tileWidth, int* tileHeight, int* tilesAcross, int* tilesDown) {
    const TileDecoderState& st = Tiles();
    if (!st.open) return 0;
    if (tileWidth) *tileWidth = st.pic.tileW;
    if (tileHeight) *tileHeight = st.pic.tileH;
    if (tilesAcross) *tilesAcross = st.pic.across;
    if (tilesDown) *tilesDown = st.pic.down;
    return 1;
}

// Decodes the picture from the start without rendering it and stores the state ahead of each tile
// that gets an entry. The caller's vector is changed only on success.
int JpegBuildTileIndex(const void* data, size_t size, std::vector<uint8_t>* index) {
    if (!index) return 0;
    TilePicture pic;
    if (!OpenPicture(data, size, &pic)) return 0;
    // Grown as the decoder gets on: a header may promise far more tiles than the data holds.
    std::vector<uint8_t> out;
    BitState s;
    // The first restart interval begins with the first MCU, so the count starts full, not at 0.
    s.restartsToGo = pic.restartInterval;
    alignas(16) int16_t blocks[10][64];
    bool pairs = pic.tileW == 8;
    for (int row = 0; row < pic.down; ++row) {
        for (int col = 0; col < pic.mcusAcross; ++col) {
            // Partial MCUs at the right edge get no entry, but are still decoded below because the
            // next row's state depends on them. With paired tiles only even columns are stored,
            // matching entriesPerRow.
            if (col < pic.across && (!pairs || (col & 1) == 0)) {
                if (s.pos > 0xFFFFFF) return 0;  // beyond what an entry can hold
                out.resize(out.size() + kJpegTileEntrySize);
                StoreEntry(s, out.data() + out.size() - kJpegTileEntrySize);
            }
            // Nothing after the last tile's start is needed, so damage in the last tile goes
            // unnoticed here and shows up only when that tile is decoded.
            if (row == pic.down - 1 && col >= pic.across - 1) break;
            if (!DecodeMcu(pic, s, blocks)) return 0;
        }
    }
    index->swap(out);
    return 1;
}
