// Loading and running window scripts in the window Lua, and the toolkit's seams to it.
#include "client/ui/lua/window_script_lua.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "client/data/text/text_functions.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/window_script.h"
#include "engine/core/path.h"
#include "engine/pak/pak.h"
#include "engine/util/format_checked.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A loose file read whole; false when it does not open or fewer bytes than its size arrive.
bool ReadLooseFile(const std::string& path, std::string& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenFileUtf8(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    bytes.resize(static_cast<size_t>(size));
    return std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// An entry of the pak layer (or a loose file it finds) read whole.
bool ReadPakFile(const char* name, std::string& bytes) {
    const int handle = PakOpen(name, 0);
    if (handle == -1) return false;
    const uint32_t size = PakGetSize(handle);
    const bool read = PakReadWhole(handle, bytes) && bytes.size() >= size;
    PakClose(handle);
    return read;
}

bool ScriptRunner(const char* file) { return RunLuaWindowScript(file); }

}  // namespace

std::string WindowScriptBaseName(const char* name) {
    if (!name) return {};
    const std::vector<std::string_view> parts = SplitPathComponents(name);
    std::string_view base = parts.empty() ? std::string_view() : parts.back();
    // A name ending in a separator has no base name.
    const std::string_view whole(name);
    if (base.data() + base.size() != whole.data() + whole.size()) base = {};
    const size_t dot = base.rfind('.');
    return std::string(dot == std::string_view::npos ? base : base.substr(0, dot));
}

bool RunLuaWindowScript(const char* name) {
    CLuaObj* lua = GetLuaObj();
    if (!lua || !name) return false;
    const std::string folder = GetLuaScriptFolder();
    std::string bytes, chunkName;
    if (!folder.empty()) {
        const std::string base = WindowScriptBaseName(name);
        if (!IsSafePathName(base, PathNameKind::SingleComponent)) return false;
        chunkName = FormatCheckedString("%s\\%s.lua", folder.c_str(), base.c_str());
        if (!ReadLooseFile(chunkName, bytes)) return false;
    } else {
        if (!IsSafePathName(name, PathNameKind::RelativePath) || !ReadPakFile(name, bytes)) return false;
        chunkName = name;
    }
    return lua->RunBuffer(bytes.data(), bytes.size(), chunkName.c_str());
}

void InstallWindowScriptServices() {
    SetWindowScriptRunner(ScriptRunner);
    SetLayoutPositionStore(StoreRegisteredLayoutPosition);
}

void RemoveWindowScriptServices() {
    SetWindowScriptRunner(nullptr);
    SetLayoutPositionStore(nullptr);
}
