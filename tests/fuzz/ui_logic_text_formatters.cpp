// Fuzz target: the window code's text formatters with texts and values from outside. Each input
// gives a format text (used as a text of the string tables, as a server template and as a
// template with numbers), an argument list of mixed kinds, and a drop record whose items name
// records with single- and double-byte names; everything is formatted at buffer sizes 1, 16 and
// 2048 in Big5 and in UTF-8.
// fuzz-link: client_ui_logic
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/ui_logic/text/drop_list_text.h"
#include "client/ui_logic/text/text_formatters.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

constexpr size_t kSizes[] = {1, 16, 2048};
constexpr int kTextIds[] = {1, 3765, 3766, 3767};

// Item records 1 to 4, once: names of one and two bytes a character, one without a name.
void MakeItemRecords() {
    static bool made = false;
    if (made) return;
    made = true;
    kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
    const char* names[] = {"Apple", "\xA4\x40\xA4\x40\xA4\x40", nullptr, "A very long item name indeed, longer than fifty columns"};
    for (int id = 1; id <= 4; ++id) {
        auto* record = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        record->name = names[id - 1];
        record->prefix = id == 1 ? "Red " : nullptr;
        record->flag = id == 2 ? 0x10000000u : 0;
        kItemTable.store->Place(id, record);
    }
}

std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
}

FormatArg ArgOf(FuzzBytes& in, std::vector<std::string>& texts) {
    switch (in.U8() % 9) {
        case 0: return FormatArg(int32_t(in.U16() << 16 | in.U16()));
        case 1: return FormatArg(std::numeric_limits<int64_t>::min());
        case 2: return FormatArg(std::numeric_limits<uint64_t>::max());
        case 3: return FormatArg(std::nan(""));
        case 4: return FormatArg(-1e308 * (in.U8() + 1));
        case 5: return FormatArg(static_cast<const char*>(nullptr));
        case 6: return FormatArg(texts.emplace_back(in.Run(40)));  // may hold zero bytes
        case 7: return FormatArg(0.5);
        default: return FormatArg(in.U8());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    MakeItemRecords();
    FuzzBytes in{data, size};
    CharSetSelect(in.U8() & 1 ? kCharSetUTF8 : kCharSetBig5);
    const std::string format = in.Text(200);
    std::vector<std::string> texts;
    texts.reserve(8);
    std::vector<FormatArg> args;
    for (int n = in.U8() % 7; n > 0; --n) args.push_back(ArgOf(in, texts));

    // The format as texts of the string tables.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
    for (int id : kTextIds) xml += "<string id=\"" + std::to_string(id) + "\" text=\"" + XmlText(format) + "\"/>\n";
    xml += "</root>\n";
    const std::string path = WriteFuzzInputFile("texts.xml", reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    CreateStringArena();
    if (!path.empty()) LoadStringFile(path.c_str(), 2);
    char out[2048];
    for (size_t n : kSizes) FormatMsgStringArgs(out, n, 1, args);
    (void)MsgStringArgs(1, args);

    const uint32_t number = uint32_t(in.U16()) << 16 | in.U16();
    const std::string first = in.Text(30), second = in.Text(30);
    for (size_t n : kSizes) {
        SafeFormat3(out, n, format.c_str(), number, first.c_str(), second.c_str());
        SafeFormat3(out, n, format.c_str(), number, nullptr, nullptr);
    }
    std::array<int32_t, 9> numbers{};
    for (int32_t& v : numbers) v = int32_t(uint32_t(in.U16()) << 16 | in.U16());
    (void)FillTemplateNumbers(format.c_str(), numbers);
    for (int length = 0; length <= int(format.size()); ++length) (void)ColorCodeLength(format.c_str(), length);

    DropDefine drop{};
    drop.num = int32_t(uint32_t(in.U16()) << 16 | in.U16());
    drop.factor = uint32_t(in.U16()) << 16 | in.U16();
    drop.item_count = int(int8_t(in.U8()));
    for (int i = 0; i < kDropItems; ++i) {
        drop.item[i] = in.U8() % 6;
        drop.count[i] = int32_t(uint32_t(in.U16()) << 16 | in.U16());
        drop.prob[i] = uint32_t(in.U16()) << 16 | in.U16();
    }
    const char mode = char(in.U8());
    const int width = int(int8_t(in.U8()));
    (void)DropListTextOf(&drop, mode, width, in.U8() & 1);
    (void)DropListTextMergedOf(&drop, width);
    FreeStringTables();
    CharSetSelect(kCharSetBig5);
    return 0;
}
