// Fuzz target: bytes as a data table file under each target code-page kind, every record read
// through every table description, and every CTableFile read over the records.
// fuzz-link: client_data
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/table_file.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/data/tables/shop_tables.h"
#include "engine/charset/charset.h"

namespace {

void ReadEverything(CTableFile& file) {
    pugi::xml_node root = file.Root();
    int seen = 0;
    for (pugi::xml_node node : root.children()) {
        if (++seen > 64) break;
        char text[16];
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        for (pugi::xml_attribute a : node.attributes()) {
            file.ReadInt(node, a.name(), &i32, true);
            file.ReadUInt(node, a.name(), &u32, true);
            file.ReadInt64(node, a.name(), &i64, true);
            file.ReadString(node, a.name(), text, sizeof text, true);
            file.ReadStringN(node, a.name(), text, 3, false);
            file.ReadIntList(node, a.name(), [](int, int) {}, true);
            file.ReadStringList(node, a.name(), [](const char*, int) {}, true);
            file.ReadFlagSet(node, a.name(), &u32);
            file.LookupDefine(a.value(), &i32);
        }
        file.ReadFlagSet(node, "flag", &u32);
        file.ReadInt(node, "id", &i32, true);
    }
    for (const TableSpec* spec : AllTableSpecs())
        for (pugi::xml_node node : root.children(file.ResolveAlias(spec->tag))) ReadTableRecord(*spec, node, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // One open descriptor per code page keeps glibc's converter modules loaded; otherwise each
    // conversion loads and unloads them again, which dominates the run time.
    static iconv_t resident[5];
    if (!resident[0]) {
        const char* pages[5] = {"CP950", "CP936", "CP932", "CP1252", "CP949"};
        for (int i = 0; i < 5; ++i) resident[i] = iconv_open("UTF-16LE", pages[i]);
    }
    static const bool allocated = [] {
        for (const TableSpec* spec : AllTableSpecs()) spec->store->Allocate(static_cast<size_t>(spec->max));
        return true;
    }();
    (void)allocated;
    for (int target : {0, 2, 3, 4, 5, 6, 1}) {
        CTableFile file;
        if (file.OpenBuffer(data, size, target, 0)) ReadEverything(file);
    }
    for (const TableSpec* spec : AllTableSpecs())
        for (int id : {-1, 0, 1, spec->max - 1, spec->max}) GetTableRecord(*spec, id, spec->lowest);
    // The derived stores and lookups over what was read.
    CheckLoadedTables();
    BuildPetaspectKindIndex(nullptr);
    for (int g : {-1, 0, 7, 31, 32}) {
        datas::GetMagicByGroupLevel(g, 1);
        datas::GetPetaspectKindCount(g);
        datas::GetPetattribData(g, 180);
    }
    datas::FindMagicByEffect(1);
    // Quest steps: prepared, then rendered with fewer, as many and more values than slots.
    PrepareQuestSteps();
    const int32_t values[9] = {1, -2, 3, 2147483647, -2147483647 - 1, 6, 7, 8, 9};
    char rendered[600], tiny[4];
    for (int id = 0; id <= datas::GetQuestHighestId(); ++id) {
        const QuestDefine* q = datas::GetQuestData(id);
        if (!q) continue;
        for (int step = 0; step <= 9; ++step) {
            datas::FormatQuestStep(q, step, values, step, rendered, sizeof rendered);
            datas::FormatQuestStep(q, step, values, 9, tiny, sizeof tiny);
        }
    }
    // The raw bytes as one step text under a double-byte set and under UTF-8.
    std::string text;
    if (size > 0) text.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const int kind = CharSetGetKind();
    for (int set : {0, 5}) {
        CharSetSelect(set);
        PreparedStep prepared;
        PrepareStepText(text.c_str(), &prepared);
    }
    CharSetSelect(kind);
    ClearXmlDefineRecords();
    return 0;
}
