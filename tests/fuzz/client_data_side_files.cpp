// Fuzz target: bytes as the side files that the data loaders read through the engine's XML
// reader, over an in-memory file set: "setting\fuse.xml" for the fuse lists and
// "setting\chardef.xml" for the character definitions (the same bytes under each name).
// fuzz-link: client_data
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/data/table/data_log.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/fuse_file.h"
#include "engine/config/xml_parse.h"

namespace {
std::string g_input;

bool InMemory(const char* name, std::string& out) {
    if (std::string(name) != kFuseFilePath && std::string(name) != kCharDefFilePath) return false;
    out = g_input;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const bool quiet = [] {
        SetDataStdoutToStderr(true);
        XmlGetParser()->SetFileLoader(InMemory);
        return true;
    }();
    (void)quiet;
    g_input.assign(reinterpret_cast<const char*>(data), size);
    if (LoadFuseFile(kFuseFilePath)) {
        for (int id : {-1, 0, 1, 2, 9999, 10000}) {
            (void)datas::GetFuseValue(true, id);
            (void)datas::GetFuseValue(false, id);
            (void)datas::GetFuseEntry(true, id);
            (void)datas::GetFuseEntry(false, id);
        }
    }
    FreeFuseLists();
    LoadCharDefTables(kCharDefFilePath);
    for (int i : {-1, 0, 1, 63, 64, 2047, 2048}) {
        (void)datas::GetHairNumber(i & 1, 1, i);
        (void)datas::GetHairColor(i);
        (void)datas::GetSkinColor(i);
        (void)datas::GetRideRow(i);
        (void)datas::GetSlotLookNumber(i & 7, i);
        (void)datas::GetBubbleGroup(i);
        (void)datas::GetBubbleData(i);
    }
    (void)datas::FindRideIndex(7);
    FreeCharDefTables();
    return 0;
}
