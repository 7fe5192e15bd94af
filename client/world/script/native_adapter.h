// The adapter between the script VM's native calls and plain C++ functions: each parameter is
// read from the call by its C++ type and the result is set by its type, so every native is one
// row {index, name, function} of a table. Object parameters resolve a handle through the sprite
// manager on each call (a class pointer also checks the object's kind); when one does not
// resolve, the function is not called and the script sees the neutral result (0, 0.0, "").
#pragma once
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "client/world/objects/sprite.h"
#include "engine/script/script.h"

class CCharObject;

// The sprite manager the natives resolve handles with (the one LoadScripts was given).
CSpriteManager* NativeSprites();
CSprite* NativeResolve(uint32_t handle);

namespace native_adapter {

// An object argument of class T: the handle resolved and of T's kind, or null.
template <class T>
T* ResolveAs(uint32_t handle) {
    CSprite* o = NativeResolve(handle);
    if constexpr (std::is_same_v<T, CSprite>)
        return o;
    else
        return o ? dynamic_cast<T*>(o) : nullptr;
}

template <class T>
T ReadArg(ScriptNativeCall& call, int i) {
    if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, const char*>)
        return ResolveAs<std::remove_pointer_t<T>>(call.UInt(i));
    else if constexpr (std::is_same_v<T, const char*>)
        return call.Text(i);
    else if constexpr (std::is_same_v<T, float>)
        return call.Float(i);
    else if constexpr (std::is_same_v<T, uint32_t>)
        return call.UInt(i);
    else {
        static_assert(std::is_same_v<T, int32_t>, "natives take int32_t, uint32_t, float, texts and objects");
        return call.Int(i);
    }
}

template <class T>
bool Missing(const T& value) {
    if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, const char*>)
        return value == nullptr;
    else
        return false;
}

template <class R>
void SetResult(ScriptNativeCall& call, R value) {
    if constexpr (std::is_same_v<R, float>)
        call.ReturnFloat(value);
    else if constexpr (std::is_same_v<R, const char*>)
        call.ReturnText(value);
    else if constexpr (std::is_same_v<R, bool>)
        call.ReturnInt(value ? 1 : 0);
    else
        call.ReturnInt(static_cast<int32_t>(value));
}

template <class R, class... A, size_t... I>
void Invoke(R (*f)(A...), ScriptNativeCall& call, std::index_sequence<I...>) {
    std::tuple<A...> args{ReadArg<A>(call, static_cast<int>(I))...};
    if ((Missing(std::get<I>(args)) || ...)) return;  // the VM's result stays the neutral 0
    if constexpr (std::is_void_v<R>)
        f(std::get<I>(args)...);
    else
        SetResult(call, f(std::get<I>(args)...));
}

template <auto F>
void Adapt(ScriptNativeCall& call) {
    using Fn = decltype(F);
    [&]<class R, class... A>(R (*f)(A...)) {
        Invoke(f, call, std::index_sequence_for<A...>{});
    }(static_cast<Fn>(F));
}

}  // namespace native_adapter

struct NativeRow {
    int index;
    const char* name;
    ScriptNative function;
};
#define WORLD_NATIVE(index, function) \
    NativeRow { index, #function, &native_adapter::Adapt<function> }
