// Fuzz target: bytes as the three battle pass files, read by the battle pass loader over an
// in-memory file set with a small item table. The input is the season file, the prize file and
// the task file one after another, separated by a byte 0x1E (missing parts are missing files);
// the seasons of the seeds last from 2000 to 2099, so that one of them is current.
// fuzz-link: client_progression
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/data/tables/item_tables.h"
#include "client/progression/battle_pass/battle_pass.h"
#include "engine/config/xml_parse.h"

namespace {

std::string g_parts[3];
bool g_present[3];

constexpr const char* kSystemFile = "fuzz_system.xml";
constexpr const char* kItemFile = "fuzz_items.xml";

bool InMemory(const char* name, std::string& out) {
    const std::string_view file(name);
    if (file == kSystemFile) {
        out = std::string("<root><item load=\"") + kItemFile + "\"/></root>";
        return true;
    }
    if (file == kItemFile) {
        out = R"(<root><flag __name__="stack" __value__="0x10000000"/><item id="501"/><item id="502"/>)"
              R"(<item id="503" stack="1"/></root>)";
        return true;
    }
    const char* files[3] = {kBattlePassFile, kBattlePassPrizeFile, kBattlePassTaskFile};
    for (int i = 0; i < 3; ++i)
        if (file == files[i]) {
            if (!g_present[i]) return false;
            out = g_parts[i];
            return true;
        }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const bool ready = [] {
        XmlGetParser()->SetFileLoader(InMemory);
        kItemTable.store->Allocate(size_t(kItemTable.max));
        return LoadItemTable(kSystemFile);
    }();
    (void)ready;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < 3; ++i) {
        g_present[i] = !rest.empty() || i == 0;
        const size_t cut = rest.find('\x1E');
        g_parts[i] = std::string(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    if (LoadBattlePassData()) {
        (void)FindBattlePassBigPrize(0);
        (void)FindBattlePassBigPrize(GetBattlePassMaxLevel());
        for (int kind = 1; kind <= 4; ++kind) (void)BattlePassTasks(kind).size();
    }
    ReleaseBattlePassData();
    return 0;
}
