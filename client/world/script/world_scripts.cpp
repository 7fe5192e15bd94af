// Loading the define file's scripts and registering the world's natives.
#include "client/world/script/world_scripts.h"

#include <array>

#include "client/world/script/autoplay_natives.h"
#include "engine/config/xml_parse.h"

namespace {

std::array<int, kMaxScriptFiles>& Handles() {
    static std::array<int, kMaxScriptFiles> handles = [] {
        std::array<int, kMaxScriptFiles> h;
        h.fill(-1);
        return h;
    }();
    return handles;
}

}  // namespace

bool LoadScripts(const char* defineFile, CSpriteManager* sprites) {
    auto& handles = Handles();
    handles.fill(-1);
    if (!defineFile || XmlOpen(defineFile) != 0) return false;
    XmlNode* node = XmlFindNode("script");
    char name[260];
    for (int i = 0; i < kMaxScriptFiles && XmlIsNode(node); ++i) {
        if (XmlGetAttrString(node, "load", i + 1, name, sizeof name) != 0) break;
        handles[static_cast<size_t>(i)] = ScriptLoadFile(name);
    }
    XmlClose();
    ScriptResetNatives();
    RegisterWorldNatives(sprites);
    return true;
}

bool ReloadScripts(const char* defineFile, CSpriteManager* sprites) {
    for (int& h : Handles()) {
        if (h != -1) ScriptUnloadFile(h);
        h = -1;
    }
    CloseNativeFiles();
    return LoadScripts(defineFile, sprites);
}

int GetScriptFileHandle(int i) { return i >= 0 && i < kMaxScriptFiles ? Handles()[static_cast<size_t>(i)] : -1; }
CSpriteManager* GetScriptSpriteManager() { return NativeSprites(); }
void ShutdownScriptNatives() {
    CloseNativeFiles();
    ResetAutoPlayState();
    // The cached sprite manager is forgotten and the slots hold the empty native again.
    RegisterWorldNatives(nullptr);
    ScriptResetNatives();
}
