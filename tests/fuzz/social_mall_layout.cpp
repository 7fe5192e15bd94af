// Fuzz target: random bytes as the item mall's layout file (the file layer answers the input for
// every name), read through ParseMallLayout; then every getter over the stored tabs and pages
// and just past them.
// fuzz-link: client_social
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/social/mall/mall_layout.h"
#include "engine/config/xml_parse.h"
#include "tests/fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    fuzz_input::InputFile().assign(reinterpret_cast<const char*>(data), size);
    XmlGetParser()->SetFileLoader(fuzz_input::AnswerInputFile);
    ParseMallLayout("layout.xml");
    const int tabs = GetMallTabCount();
    if (tabs < 0 || tabs > MallLayout::kMaxTabs) std::abort();
    for (int t = -1; t <= tabs; ++t) {
        const int pages = GetMallTabPageCount(t);
        if (pages < 0 || pages > MallLayout::kMaxPages) std::abort();
        if (std::strlen(GetMallTabTitle(t)) > 1u << 20) std::abort();
        for (int p = -1; p <= pages; ++p) {
            GetMallPageType(t, p);
            if ((p < 0 || p >= pages) && GetMallPageTitle(t, p)[0] != 0) std::abort();
        }
    }
    for (int k = -1; k <= 4; ++k) GetMallLayoutPage(k);
    return 0;
}
