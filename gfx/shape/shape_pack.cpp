// Shape packs: the shared pack palette, the checked directory reader and the pack builder.
#include "gfx/shape/shape_pack.h"

#include <cstring>
#include <set>
#include <string_view>

#include "engine/core/byte_reader.h"
#include "engine/core/engine.h"
#include "engine/core/file_api.h"
#include "engine/timing/engine_math.h"
#include "gfx/blit/blitter.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/recolour.h"
#include "gfx/shape/shape_cache.h"

// The shared record is built when the first reference arrives and reused until ReleasePackPalette
// has dropped as many references as were taken here, so each true result has to be paired with one
// release. A pack whose palette is not exactly 256 colours is refused, which includes the empty
// palette ParsePackDirectory leaves when the file has none in range.
bool AcquirePackPalette(PackRecord* pack, int /*colourCount*/) {
    if (!pack || pack->palette.size() != 256) return false;
    if (!pack->shared) {
        uint16_t colours[256];
        for (int i = 0; i < 256; ++i) {
            const uint16_t c = pack->palette[static_cast<size_t>(i)];
            // Stored as RGB565; an RGB555 display gets it converted like a frame palette.
            colours[i] = g_blit.is555 ? static_cast<uint16_t>(((c >> 1) & 0x7FE0) | (c & 0x1F)) : c;
        }
        pack->shared = CreatePaletteVariant(nullptr, colours, 256, nullptr);
        if (!pack->shared) return false;
        // A new record starts from zero, so the increment below makes this caller its first
        // holder. A failed creation returns earlier and counts nothing.
        pack->references = 0;
    }
    ++pack->references;
    return true;
}

// Does nothing while no shared record exists. When the count reaches zero the record goes, and the
// next AcquirePackPalette builds it again from the stored colours.
void ReleasePackPalette(PackRecord* pack) {
    if (!pack || !pack->shared) return;
    if (--pack->references <= 0) {
        pack->shared = FreePaletteVariants(pack->shared);
        pack->references = 0;
    }
}

namespace {
// A name that ends inside the bytes; false when it runs to the end.
bool NameAt(ByteReader& r, size_t offset, std::string* out) {
    // Tested first so that the text lookup starts inside the bytes. The test after the lookup then
    // wants room for a terminator: in 100 bytes, a name of four characters at offset 96 ends at
    // 100 and is refused, while three characters end at 99 and pass.
    if (offset >= r.size()) return false;
    const std::string_view text = r.text(offset);
    if (offset + text.size() >= r.size()) return false;  // no terminator inside the file
    *out = std::string(text);
    return true;
}
}  // namespace

// Fills a local directory and moves it to the output only at the end, so a false result leaves the
// caller's object as it was.
bool ParsePackDirectory(const uint8_t* bytes, size_t size, PackDirectory* out) {
    ByteReader r(bytes, size);
    if (!r.has(0, kPackHeaderSize) || r.u32(0) != kPackMagic) return false;
    PackDirectory dir;
    dir.type = r.s32(4);
    const uint32_t count = r.u32(8);
    // The count comes from the file, so the whole table is checked before the loop; this also
    // bounds how often the loop can run.
    if (!r.hasRecords(kPackHeaderSize, count, kPackEntrySize)) return false;
    if (dir.type == 0x300) {
        // Offset 0 means no palette. Either way a missing palette does not fail the parse: it
        // stays empty and the members are still listed.
        const uint32_t at = r.u32(0x10);
        if (at && r.has(at, kPackPaletteSize)) {
            dir.palette.resize(256);
            for (size_t i = 0; i < 256; ++i) dir.palette[i] = r.u16(at + 2 * i);
        } else {
            DebugPrint("shape pack: palette outside the file\n");
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = kPackHeaderSize + kPackEntrySize * i;
        PackDirectoryEntry entry;
        const uint32_t nameAt = r.u32(e), dataAt = r.u32(e + 4), dataSize = r.u32(e + 8);
        if (!NameAt(r, nameAt, &entry.name) || !r.has(dataAt, dataSize)) {
            DebugPrint("shape pack: member %d outside the file, skipped\n", i);
            continue;
        }
        // Only one backslash goes, so "\art\a" is listed as "art\a".
        // ShapePackBuilder::LoadFromMemory keeps names as stored.
        if (!entry.name.empty() && entry.name[0] == '\\') entry.name.erase(0, 1);
        entry.offset = dataAt;
        entry.size = dataSize;
        dir.entries.push_back(std::move(entry));
    }
    if (!r.ok()) return false;
    *out = std::move(dir);
    return true;
}

// ---- ShapePackBuilder

ShapePackBuilder::~ShapePackBuilder() {
    // Only owned blocks are freed here. Data loaded without copying point into the buffers of
    // loaded_, which free themselves with the vector.
    for (Entry& e : entries_)
        if (e.ownsData) MemFree(const_cast<uint8_t*>(e.data));
}

// The header starts as zeros, so a new builder is not a pack until AddEntry or LoadFromMemory has
// written the magic.
bool ShapePackBuilder::IsPack() const {
    uint32_t magic;
    std::memcpy(&magic, header_, 4);
    return magic == kPackMagic;
}

int32_t ShapePackBuilder::GetType() const {
    if (!IsPack()) return -1;
    int32_t type;
    std::memcpy(&type, header_ + 4, 4);
    return type;
}

// Names are compared exactly, case included, against every entry so far. The data pointer is
// stored as given, so unowned data must stay valid for as long as the builder uses them.
bool ShapePackBuilder::AddEntry(const char* name, const uint8_t* data, uint32_t size, bool ownsData) {
    if (!name) return false;
    for (const Entry& e : entries_)
        if (e.name == name) return false;
    // Only the first entry sets the header; later members do not change the pack type, whatever
    // their own format is.
    if (entries_.empty()) {
        std::memset(header_, 0, sizeof header_);
        ByteWriter w(header_, sizeof header_, false);
        w.put32(0, kPackMagic);
        // The type is the first member's format field, when its data hold one.
        uint32_t type = 0;
        // The field covers bytes 12 to 15, hence the minimum of 16 bytes; shorter or absent data
        // give type 0.
        if (data && size >= 16) std::memcpy(&type, data + 12, 4);
        w.put32(4, type);
    }
    Entry e;
    e.name = name;
    e.data = data;
    e.size = size;
    e.ownsData = ownsData;
    entries_.push_back(std::move(e));
    // Counts the terminator too. Serialise places the data right after this many name bytes, so
    // the sum must match what it writes: "a.shp" and "bb.shp" give 6 + 7 = 13.
    nameBytes_ += static_cast<uint32_t>(std::strlen(name) + 1);
    return true;
}

// Copies 512 bytes from the caller, or clears the palette for null. Serialise writes it only when
// the pack type is 0x300.
void ShapePackBuilder::SetPalette(const uint8_t* colours) {
    if (!colours) {
        palette_.clear();
        return;
    }
    palette_.assign(colours, colours + kPackPaletteSize);
}

// Works in two passes: everything is decoded and checked into a local list, then applied. Unlike
// ParsePackDirectory, one bad member refuses the whole pack.
ShapePackBuilder* ShapePackBuilder::LoadFromMemory(const uint8_t* bytes, size_t size, bool copyData) {
    ByteReader r(bytes, size);
    if (!r.has(0, kPackHeaderSize) || r.u32(0) != kPackMagic) return nullptr;
    const int32_t type = r.s32(4);
    const uint32_t count = r.u32(8);
    if (!r.hasRecords(kPackHeaderSize, count, kPackEntrySize)) return nullptr;
    const size_t table = kPackHeaderSize + kPackEntrySize * static_cast<size_t>(count);
    const bool indexed = type == 0x300;
    // The palette is taken from directly behind the member table, where Serialise puts it: with
    // three members that is 80 + 3 * 12 = 116.
    if (indexed && !r.has(table, kPackPaletteSize)) return nullptr;
    struct Member {
        std::string name;
        uint32_t offset, size;
    };
    std::vector<Member> members;
    members.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = kPackHeaderSize + kPackEntrySize * i;
        Member m;
        if (!NameAt(r, r.u32(e), &m.name)) return nullptr;
        m.offset = r.u32(e + 4);
        m.size = r.u32(e + 8);
        if (!r.has(m.offset, m.size)) return nullptr;
        members.push_back(std::move(m));
    }
    if (!r.ok()) return nullptr;

    // Decoded: apply.
    const uint8_t* base = bytes;
    if (!copyData) {
        // The entries will point into this block, so they do not depend on the caller's buffer.
        // Moving the pointer into loaded_, or growing that vector later, does not move the block
        // itself.
        auto keep = std::make_unique<uint8_t[]>(size ? size : 1);
        std::memcpy(keep.get(), bytes, size);
        base = keep.get();
        loaded_.push_back(std::move(keep));
    }
    // Has to be read before the loop, because AddEntry fills the list.
    const bool wasEmpty = entries_.empty();
    for (const Member& m : members) {
        const uint8_t* data = base + m.offset;
        if (copyData) {
            auto* copy = static_cast<uint8_t*>(MemAlloc(m.size ? m.size : 1));
            if (!copy) continue;
            std::memcpy(copy, data, m.size);
            // A name that is already present is refused and the earlier entry stays, so the new
            // copy still belongs to this function.
            if (!AddEntry(m.name.c_str(), copy, m.size, true)) MemFree(copy);
        } else {
            AddEntry(m.name.c_str(), data, m.size, false);
        }
    }
    if (wasEmpty) {
        // Magic and type are the loaded pack's (counts and offsets are rebuilt when saving).
        std::memset(header_, 0, kPackHeaderSize);
        // Replaces the type AddEntry took from the first member's data, and gives a pack without
        // members a valid header as well.
        std::memcpy(header_, bytes, 8);
    }
    if (indexed) SetPalette(bytes + table);
    return this;
}

ShapePackBuilder* ShapePackBuilder::LoadFromFile(const char* fileName, bool copyData) {
    uint8_t* bytes = nullptr;
    const uint32_t size = FileCacheRead(fileName, &bytes);
    if (size == 0) return nullptr;
    ShapePackBuilder* result = LoadFromMemory(bytes, size, copyData);
    // The file bytes can go at once, since both loading modes have made their own copy by now.
    MemFree(bytes);
    return result;
}

// The order is header, member table, palette (type 0x300 only), names, data. Two indexed members
// with 13 name bytes put the palette at 104, the names at 616 and the first data at 629.
std::vector<uint8_t> ShapePackBuilder::Serialise() const {
    const size_t n = entries_.size();
    const bool indexed = GetType() == 0x300;
    const size_t table = kPackHeaderSize + kPackEntrySize * n;
    const size_t names = table + (indexed ? kPackPaletteSize : 0);
    size_t total = names + nameBytes_;
    for (const Entry& e : entries_) total += e.size;
    std::vector<uint8_t> out(total, 0);
    ByteWriter w(out.data(), out.size(), false);
    std::memcpy(out.data(), header_, kPackHeaderSize);
    w.put32(0x08, static_cast<uint32_t>(n));
    w.put32(0x0C, static_cast<uint32_t>(kPackHeaderSize));
    w.put32(0x10, indexed ? static_cast<uint32_t>(table) : 0);
    w.put32(0x14, static_cast<uint32_t>(names));
    w.put32(0x18, nameBytes_);
    std::memset(out.data() + 0x1C, 0, kPackHeaderSize - 0x1C);
    size_t nameAt = names, dataAt = names + nameBytes_;
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        const size_t at = kPackHeaderSize + kPackEntrySize * i;
        w.put32(at, static_cast<uint32_t>(nameAt));
        w.put32(at + 4, static_cast<uint32_t>(dataAt));
        w.put32(at + 8, e.size);
        // The terminator is copied along, since NameAt refuses a name without one.
        std::memcpy(out.data() + nameAt, e.name.c_str(), e.name.size() + 1);
        if (e.size) std::memcpy(out.data() + dataAt, e.data, e.size);
        nameAt += e.name.size() + 1;
        dataAt += e.size;
    }
    // Without a palette set, the 512 reserved bytes stay zero, so the offsets already written
    // still hold.
    if (indexed && palette_.size() == kPackPaletteSize) std::memcpy(out.data() + table, palette_.data(), kPackPaletteSize);
    return out;
}

bool ShapePackBuilder::Save(const char* fileName) const {
    if (!fileName || !IsPack()) return false;
    const std::vector<uint8_t> bytes = Serialise();
    // Offsets in the pack and the length given to FileWrite are 32 bits wide, so a larger pack is
    // refused before any file is created.
    if (bytes.size() > 0xFFFFFFFFu) return false;
    const std::string temp = std::string(fileName) + ".tmp";
    const int file = FileCreate(temp.c_str(), 0);
    if (file == -1) return false;
    const bool written = FileWrite(file, bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
    // Closed before the results are tested, so a failed write does not leave the file open when it
    // is deleted below.
    const bool closed = FileClose(file) == 0;
    if (!written || !closed || !FileMoveReplace(temp.c_str(), fileName)) {
        FileDelete(temp.c_str());
        return false;
    }
    return true;
}

// First and Next share one position in the builder, so only one walk can run at a time.
const ShapePackBuilder::Entry* ShapePackBuilder::First() {
    iterator_ = 0;
    return Next();
}

const ShapePackBuilder::Entry* ShapePackBuilder::Next() {
    if (!IsPack() || iterator_ >= entries_.size()) return nullptr;
    // The pointer refers into the entry vector; adding an entry may move the vector's storage and
    // invalidate it.
    return &entries_[iterator_++];
}
