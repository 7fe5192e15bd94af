// Loading the define file's scripts and registering the world's natives.
#include "client/world/script/world_scripts.h"

#include <array>
#include <cmath>

#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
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

// A float position in pixels as 16.16, truncated (out-of-range values and NaN are clamped).
int32_t ToFixed(float v) {
    const double f = std::trunc(static_cast<double>(v) * 65536.0);
    if (!(f > -2147483648.0)) return INT32_MIN;
    return f < 2147483647.0 ? static_cast<int32_t>(f) : INT32_MAX;
}

// The object of argument i, resolved now (null for a stale or zero handle).
CSprite* ObjectArg(ScriptNativeCall& call, int i) {
    CSpriteManager* sprites = S().sprites;
    return sprites ? sprites->GetObject(call.UInt(i)) : nullptr;
}

// Native 33: OBJECT id, x, y, z (floats) -> the new object's handle, 0 on failure.
void NativeCreateObjectAt(ScriptNativeCall& call) {
    CSpriteManager* sprites = S().sprites;
    CSprite* o = sprites ? sprites->CreateObject(call.Int(0), 0, ToFixed(call.Float(1)), ToFixed(call.Float(2)),
                                                 ToFixed(call.Float(3)), 0)
                         : nullptr;
    call.ReturnInt(o ? static_cast<int32_t>(o->handle) : 0);
}

// Native 118: handle, from, to, ticks (at least 1), delay.
void NativeFadeTo(ScriptNativeCall& call) {
    CSprite* o = ObjectArg(call, 0);
    if (!o) return call.ReturnInt(0);
    const int ticks = call.Int(3) < 1 ? 1 : call.Int(3);
    if (call.Int(4) > 0)
        o->StartFadeDelayed(call.Int(1), call.Int(2), ticks, call.Int(4));
    else
        o->StartFade(call.Int(1), call.Int(2), ticks);
    call.ReturnInt(1);
}

// Native 119: handle, mode, ticks: fades from the mode's opacity to 0, then removes the object.
void NativeFadeOut(ScriptNativeCall& call) {
    CSprite* o = ObjectArg(call, 0);
    if (!o) return call.ReturnInt(0);
    o->FadeOutAndRemove(call.Int(1), 0, call.Int(2));
    call.ReturnInt(1);
}

// One row per native: index and function.
struct NativeRow {
    int index;
    ScriptNative function;
};
constexpr NativeRow kNatives[] = {
    {kNativeCreateObjectAt, NativeCreateObjectAt},
    {kNativeSetPendingProc, NativeSetPendingProc},
    {kNativeFadeTo, NativeFadeTo},
    {kNativeFadeOut, NativeFadeOut},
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
