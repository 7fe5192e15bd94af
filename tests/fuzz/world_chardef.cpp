// Fuzz target: random "setting\chardef.xml" text read through LoadCharDef (the drawing order) and
// the character tables (bodies, hair, colours, rides), then a character dressed from the rest of
// the input (sex, hair, colours, height, ride, swap and costume bytes, look pairs, a rebuild
// mask) drawn and hit-tested at every facing in each pose, with its layers synced to changing
// actions.
// Input: two bytes of text length (little-endian), the text, then the character's bytes.
// fuzz-link: client_world
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/data/tables/chardef.h"
#include "client/world/chardef/char_def.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/byte_reader.h"
#include "gfx/things/things_manager.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

// A body with eight directions and two steps, riding bodies, hair, a few looks (the OBJECT ids of
// look values 20001..20003 for a boy, standing and riding, either hand), a mount.
const char kDefinitions[] =
    "[OBJECT]\nSequence = 1100\nProcess = 0x80000102\nFlags = 0x400000\nSprite = Wait A00* #2 A10*\nSprite = Run A00* C0\n"
    "[OBJECT]\nSequence = 1150\nSprite = Wait A00* #2 A10*\n"
    "[OBJECT]\nSequence = 1301\nSprite = Wait H00*\n"
    "[OBJECT]\nSequence = 1400\nBaseBias = 5 6 7\nSprite = Wait M00** @1\nSprite = Run M0\n"
    "[OBJECT]\nSequence = 30001\nBaseBias = 1 2 3\nMaskBias = 4 5 6\nSprite = Wait L00* L10* L20*\nSprite = Run L0\n"
    "[OBJECT]\nSequence = 32002\nFlags = 0x24\nSprite = Wait L00***\n"
    "[OBJECT]\nSequence = 35003\nSprite = Wait L0\n"
    "[OBJECT]\nSequence = 73000\nSprite = Wait L00*3\n";

void LoadDefinitions() {
    static const bool loaded = [] {
        const std::string path = WriteFuzzInputFile("objects.def", reinterpret_cast<const uint8_t*>(kDefinitions),
                                                    sizeof kDefinitions - 1);
        return !path.empty() && LoadThingsFile(path.c_str()) >= 0;
    }();
    (void)loaded;
}

void PutLe32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// A 6 x 8 "TLHS" frame (format 0x200, one run a row) with its hot spot at the bottom centre, so
// that drawing and hit tests meet real pixels (and missing files are not looked for again and
// again).
std::string SolidFrame() {
    constexpr int w = 6, h = 8;
    const size_t records = 80 + 4 * h, at = records + 16 * h;
    std::string b(at + w * h * 2, '\x44');
    std::fill(b.begin(), b.begin() + static_cast<ptrdiff_t>(at), '\0');
    PutLe32(b, 0, 0x53484C54), PutLe32(b, 4, 1), PutLe32(b, 8, 2), PutLe32(b, 12, 0x200);
    PutLe32(b, 0x14, w), PutLe32(b, 0x18, h), PutLe32(b, 0x1C, static_cast<uint32_t>(-w / 2)),
        PutLe32(b, 0x20, static_cast<uint32_t>(-h));
    PutLe32(b, 0x24, 2 * h), PutLe32(b, 0x28, w * h);
    for (size_t y = 0; y < h; ++y) {
        PutLe32(b, 80 + 4 * y, static_cast<uint32_t>(records + 16 * y));
        PutLe32(b, records + 16 * y, w);
        PutLe32(b, records + 16 * y + 4, static_cast<uint32_t>(at + 2 * w * y));
    }
    return b;
}

std::string MakeFolder() {
    char dir[] = "/tmp/veyrunchardefXXXXXX";
    if (!mkdtemp(dir)) abort();
    const std::string folder = dir;
    mkdir((folder + "/setting").c_str(), 0700);
    mkdir((folder + "/shape").c_str(), 0700);
    const std::string frame = SolidFrame();
    auto put = [&](const std::string& name) {
        if (FILE* f = std::fopen((folder + "/shape/" + name + ".shp").c_str(), "wb")) {
            std::fwrite(frame.data(), 1, frame.size(), f);
            std::fclose(f);
        }
    };
    // Frame names: a letter and two digits (direction frames count on from the entry's number).
    for (const char* base : {"A", "H", "M", "L"})
        for (int i = 0; i < 40; ++i) put(base + std::string(i < 10 ? "0" : "") + std::to_string(i));
    for (const char* name : {"C0", "L0", "M0"}) put(name);
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadDefinitions();
    FuzzFolderScope folder(MakeFolder);
    ByteReader r(data, size);
    const size_t length = r.remaining() >= 2 ? r.next16() : 0;
    const size_t textLength = length < r.remaining() ? length : r.remaining();
    std::string text;
    for (size_t i = 0; i < textLength; ++i) text.push_back(static_cast<char>(r.next8()));
    FILE* f = std::fopen("setting/chardef.xml", "wb");
    if (!f) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ResetCharDef();
    LoadCharDef();
    LoadCharDefTables(kCharDefFilePath);

    auto manager = std::make_unique<CSpriteManager>();
    manager->Init();
    auto* c = dynamic_cast<CCharObject*>(manager->CreateObject(1100, 0, 300 << 16, 200 << 16, 0, 0));
    if (!c) return 0;
    c->SetLookBytes({r.next8(), r.next8(), r.next8(), r.next8(), r.next8()});
    c->rideId = r.next16();
    c->layer3Swap = r.next8() & 1;
    c->layer5Swap = r.next8() & 1;
    c->costume = r.next8() & 1;
    c->headCovering = static_cast<int8_t>(r.next8());
    c->specialPose = r.next8();
    c->riderVisibility = static_cast<int8_t>(r.next8());
    c->scaleY = static_cast<int32_t>(r.next32());
    CharLook look;
    for (int n = -1; n < 9; ++n) look.SetSlot(n, static_cast<int32_t>(r.next32()), static_cast<int32_t>(r.next32()));
    c->EnableDollLayers(r.next8() != 255);
    c->SetLook(look);
    c->RebuildLook(static_cast<int32_t>(r.next32()));
    for (int pose = 0; pose < 3; ++pose) {
        c->pose = pose;
        c->rideHeight = static_cast<int16_t>(r.next16());
        for (int facing = 0; facing < 256; ++facing) {
            c->SetDirection(facing << 16);
            if ((facing & 63) == 0) c->SetAction(facing & 64 ? "Run" : "Wait", 1, 0, 0);
            c->Draw();
            c->HitTest(300 + static_cast<int8_t>(r.next8()), 200 + static_cast<int8_t>(r.next8()));
        }
        c->RebuildLook(CCharObject::kRebuildAll);
    }
    c->DrawBody(10, 10, 3999);
    c->ReloadThing();
    c->GetMarkerHeight();
    c->EnableDollLayers(false);
    c->Draw();
    FreeCharDefTables();
    return 0;
}
