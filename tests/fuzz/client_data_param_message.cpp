// Fuzz target: bytes as a parameterised server message (parse, then the display text into
// buffers of 1, 64 and 4,096 bytes) and as a token (parse, then resolve), with a few strings,
// items and stages loaded once from fixture files.
// fuzz-link: client_data
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/message/param_message.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"

namespace {

void Write(const std::filesystem::path& path, const char* text) { std::ofstream(path) << text; }

// Loads the fixture in a folder of its own and returns to where the run started.
bool LoadFixture() {
    SetDataStdoutToStderr(true);
    std::string pattern = (std::filesystem::temp_directory_path() / "pmfuzzXXXXXX").string();
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back(0);
    if (!mkdtemp(dir.data())) return false;
    std::filesystem::path root(dir.data());
    std::filesystem::create_directories(root / "setting");
    Write(root / "sys.xml",
          "<root><string sheet=\"sheet.xml\"><load>msg.xml</load></string><item load=\"item.xml\"/>"
          "<stage load=\"stage.xml\"/></root>");
    Write(root / "msg.xml",
          "<root><string id=\"1\" text=\"&lt;%s&gt;\"/><string id=\"2\" text=\"%d %d %s %n %c\"/>"
          "<string id=\"3\" text=\"Gold\"/><string id=\"4\" text=\"%999d%\"/></root>");
    Write(root / "sheet.xml",
          "<root><sheetstring id=\"1140000002\" text1=\"Fine \" text2=\"Sword\"/>"
          "<sheetstring id=\"1290000005\" text1=\"Harbor\"/></root>");
    Write(root / "item.xml", "<root><item id=\"1\" type=\"1\"/><item id=\"2\" type=\"2\"/></root>");
    Write(root / "stage.xml", "<root><stage id=\"5\"/></root>");
    Write(root / "setting" / "fuse.xml", "<root/>");
    Write(root / "setting" / "worldboss.xml", "<root/>");
    Write(root / "setting" / "shop.xml", "<root/>");
    Write(root / "setting" / "rewardcondition.xml", "<root/>");
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(root);
    CreateStringArena();
    bool ok = LoadStringTables("sys.xml", 2);
    LoadXmlDefine("sys.xml");
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    static const bool loaded = LoadFixture();
    (void)loaded;
    std::string text(reinterpret_cast<const char*>(data), size);
    using namespace veyrun::message;
    // Parse prints jsoncpp's exception texts on stdout; keep them out of the run's output.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    if (const ParamMessage* m = ParamMessage::Parse(text.c_str())) {
        for (size_t n : {size_t{1}, size_t{64}, size_t{4096}}) {
            std::vector<char> buffer(n);
            ParamMessage::BuildText(m, buffer.data(), n);
        }
    }
    int kind = 0, id = 0;
    std::string argument, out;
    if (ParseToken(text.c_str(), &kind, &id, &argument)) ResolveToken(kind, id, argument, out);
    for (int k = 0; k < kTokenKindCount; ++k) ParamMessage::ParseTokenId(text.c_str(), k, &id);
    return 0;
}
