// Loading the define file's scripts and registering the world's natives.
#include "client/world/script/world_scripts.h"

#include <array>

#include "client/world/links/world_links.h"
#include "engine/config/xml_parse.h"
#include "engine/script/script.h"

namespace {

struct ScriptState {
    std::array<int, kMaxScriptFiles> handles;
    CSpriteManager* sprites = nullptr;
    ScriptState() { handles.fill(-1); }
};

ScriptState& S() {
    static ScriptState s;
    return s;
}

void NativeSetPendingProc(ScriptNativeCall& call) { WorldSetPendingProcKind(call.Int(0)); }

// One row per native: index and function.
struct NativeRow {
    int index;
    ScriptNative function;
};
constexpr NativeRow kNatives[] = {
    {kNativeSetPendingProc, NativeSetPendingProc},
};

}  // namespace

bool LoadScripts(const char* defineFile, CSpriteManager* sprites) {
    ScriptState& s = S();
    s.handles.fill(-1);
    if (!defineFile || XmlOpen(defineFile) != 0) return false;
    XmlNode* node = XmlFindNode("script");
    char name[260];
    for (int i = 0; i < kMaxScriptFiles && XmlIsNode(node); ++i) {
        if (XmlGetAttrString(node, "load", i + 1, name, sizeof name) != 0) break;
        s.handles[i] = ScriptLoadFile(name);
    }
    XmlClose();
    ScriptResetNatives();
    for (const NativeRow& row : kNatives) ScriptRegisterNative(row.index, row.function);
    s.sprites = sprites;
    return true;
}

bool ReloadScripts(const char* defineFile, CSpriteManager* sprites) {
    for (int& h : S().handles) {
        if (h != -1) ScriptUnloadFile(h);
        h = -1;
    }
    return LoadScripts(defineFile, sprites);
}

int GetScriptFileHandle(int i) { return i >= 0 && i < kMaxScriptFiles ? S().handles[static_cast<size_t>(i)] : -1; }
CSpriteManager* GetScriptSpriteManager() { return S().sprites; }
