// The one class binding of native classes to Lua: a class table of methods that is the global of
// the class name (calling it, or its "new", makes a Lua-owned object), a metatable in the registry
// under the class name, one userdata per native object (the weak "userdata" cache), objects the
// native side keeps ("do not trash"), and revocation when the native side deletes an object Lua
// may hold.
//
// T provides `static constexpr const char* kLuaClassName`, `static std::span<const
// LuaClassMethod<T>> LuaMethods()` and a default constructor. A class whose objects name a native
// thing rather than being it (an item named by its container, slot and serial) provides
// `void PushLuaKey(lua_State*) const`, the cache key; by default the key is the object's address.
#pragma once
#include <cstdio>
#include <memory>
#include <span>

#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_guard.h"
#include "engine/util/client_utils.h"

template <class T>
struct LuaClassMethod {
    const char* name;
    int (*call)(lua_State* L, T* self);  // self is null for a revoked object
};

template <class T>
concept LuaKeyedClass = requires(const T& object, lua_State* L) {
    object.PushLuaKey(L);
};

template <class T>
class LuaClassBinding {
public:
    // Class table as the global of the class name (set without metamethods), metatable
    // registered under that name, in one protected call (a failure is traced). Once per state:
    // a second call changes nothing.
    static void Register(lua_State* L);
    static bool IsRegistered(lua_State* L);
    // Pushes the object's one userdata and answers its stack index (nil and 0 for null).
    // collect false: Lua never deletes the object. Raises "<class> missing metatable" when the
    // class is not registered. Not for keyed classes: their key may name another object.
    static int Push(lua_State* L, T* object, bool collect) requires(!LuaKeyedClass<T>);
    // Pushes an object that Lua owns from now on (collected with its userdata). When the cache
    // already holds a userdata under the object's key, that one is pushed and the new object
    // deleted. Null pushes nil and answers 0.
    static int Push(lua_State* L, std::unique_ptr<T> object);
    // The object of argument n (null when revoked); a value of another type raises the
    // standard type error naming the class.
    static T* Check(lua_State* L, int n);
    // The object's userdata, if any, then holds null (its methods do nothing), and a later Push
    // of an object at the same address makes a new userdata. Runs protected, with the collector
    // held, so that no finaliser's error stops it half way.
    static void Revoke(lua_State* L, T* object);

private:
    // The userdata block: one reference to the native object.
    struct Box {
        T* object;
    };
    static constexpr const char* kObjects = "userdata";
    static constexpr const char* kKept = "do not trash";

    static void PushKey(lua_State* L, const T* object) {
        if constexpr (LuaKeyedClass<T>)
            object->PushLuaKey(L);
        else
            lua_pushlightuserdata(L, const_cast<T*>(object));
    }
    // The userdata cached for the object's key on top (true), or nothing pushed (false).
    static bool PushCached(lua_State* L, int metatable, const T* object) {
        lua_getfield(L, metatable, kObjects);
        PushKey(L, object);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_isuserdata(L, -1)) return true;
        lua_pop(L, 1);
        return false;
    }
    // A new userdata for the object on top, entered in the cache.
    static void PushNew(lua_State* L, int metatable, T* object) {
        static_cast<Box*>(lua_newuserdata(L, sizeof(Box)))->object = object;
        lua_pushvalue(L, metatable);
        lua_setmetatable(L, -2);
        lua_getfield(L, metatable, kObjects);
        PushKey(L, object);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    // The class metatable on top and its index, or 0 with nothing pushed.
    static int PushMetatable(lua_State* L) {
        luaL_getmetatable(L, T::kLuaClassName);
        if (lua_istable(L, -1)) return lua_gettop(L);
        lua_pop(L, 1);
        return 0;
    }
    static int MissingMetatable(lua_State* L) { return luaL_error(L, "%s missing metatable", T::kLuaClassName); }
    static void RegisterUnprotected(lua_State* L);
    static void RevokeUnprotected(lua_State* L, T* object);

    static int CallMethod(lua_State* L) {
        T* self = Check(L, 1);
        lua_remove(L, 1);
        const auto* row = static_cast<const LuaClassMethod<T>*>(lua_touserdata(L, lua_upvalueindex(1)));
        return row->call(L, self);
    }
    // "new" and the class table's "__call": the class table (when given) leaves the stack.
    static int New(lua_State* L) {
        if (lua_istable(L, 1)) lua_remove(L, 1);
        Push(L, std::make_unique<T>());
        return 1;
    }
    // The class name and the address of the userdata block (the object itself may be gone).
    static int ToString(lua_State* L) {
        const void* block = luaL_checkudata(L, 1, T::kLuaClassName);
        char address[32];
        std::snprintf(address, sizeof address, "%p", block);
        lua_pushfstring(L, "%s (%s)", T::kLuaClassName, address);
        return 1;
    }
    static int Collect(lua_State* L) {
        Box* box = static_cast<Box*>(lua_touserdata(L, 1));
        if (!box) return 0;
        luaL_getmetatable(L, T::kLuaClassName);
        lua_getfield(L, -1, kKept);
        bool kept = false;
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 1);
            lua_rawget(L, -2);
            kept = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        if (!kept) std::unique_ptr<T>(box->object).reset();
        box->object = nullptr;
        return 0;
    }
    static void NewWeakTable(lua_State* L, int metatable, const char* name, const char* mode) {
        lua_newtable(L);
        lua_newtable(L);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_setfield(L, metatable, name);
    }
};

template <class T>
bool LuaClassBinding<T>::IsRegistered(lua_State* L) {
    luaL_getmetatable(L, T::kLuaClassName);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered;
}

template <class T>
void LuaClassBinding<T>::Register(lua_State* L) {
    if (!L || IsRegistered(L)) return;
    if (LuaProtectedCall(L, [](lua_State* S) { RegisterUnprotected(S); }) != 0) {
        TraceRecord("LuaClass:registerFailed");
        lua_pop(L, 1);
    }
}

template <class T>
void LuaClassBinding<T>::RegisterUnprotected(lua_State* L) {
    lua_newtable(L);
    const int methods = lua_gettop(L);
    luaL_newmetatable(L, T::kLuaClassName);
    const int metatable = lua_gettop(L);
    lua_pushvalue(L, methods);
    LuaRawSetGlobal(L, T::kLuaClassName);
    lua_pushvalue(L, methods);
    lua_setfield(L, metatable, "__metatable");
    lua_pushvalue(L, methods);
    lua_setfield(L, metatable, "__index");
    lua_pushcfunction(L, ToString);
    lua_setfield(L, metatable, "__tostring");
    lua_pushcfunction(L, Collect);
    lua_setfield(L, metatable, "__gc");
    NewWeakTable(L, metatable, kObjects, "v");
    NewWeakTable(L, metatable, kKept, "k");
    lua_newtable(L);  // the class table's metatable: calling the class table constructs
    lua_pushcfunction(L, New);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, methods);
    lua_pushcfunction(L, New);
    lua_setfield(L, methods, "new");
    for (const LuaClassMethod<T>& row : T::LuaMethods()) {
        lua_pushlightuserdata(L, const_cast<LuaClassMethod<T>*>(&row));
        lua_pushcclosure(L, CallMethod, 1);
        lua_setfield(L, methods, row.name);
    }
    lua_settop(L, methods - 1);
}

template <class T>
int LuaClassBinding<T>::Push(lua_State* L, T* object, bool collect) requires(!LuaKeyedClass<T>) {
    if (!object) {
        lua_pushnil(L);
        return 0;
    }
    const int metatable = PushMetatable(L);
    if (!metatable) return MissingMetatable(L);
    if (!PushCached(L, metatable, object)) PushNew(L, metatable, object);
    if (!collect) {
        lua_getfield(L, metatable, kKept);
        lua_pushvalue(L, -2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_replace(L, metatable);
    return metatable;
}

template <class T>
int LuaClassBinding<T>::Push(lua_State* L, std::unique_ptr<T> object) {
    if (!object) {
        lua_pushnil(L);
        return 0;
    }
    const int metatable = PushMetatable(L);
    if (!metatable) {
        object.reset();  // the error leaves this frame without running destructors
        return MissingMetatable(L);
    }
    if (!PushCached(L, metatable, object.get())) PushNew(L, metatable, object.release());
    lua_replace(L, metatable);
    return metatable;
}

template <class T>
T* LuaClassBinding<T>::Check(lua_State* L, int n) {
    return static_cast<Box*>(luaL_checkudata(L, n, T::kLuaClassName))->object;
}

template <class T>
void LuaClassBinding<T>::Revoke(lua_State* L, T* object) {
    if (!L || !object) return;
    // A keyed class pushes its key as text, which may run a collection step; held, no finaliser
    // runs until the userdata no longer names the object.
    lua_gc(L, LUA_GCSTOP, 0);
    if (LuaProtectedCall(L, [object](lua_State* S) { RevokeUnprotected(S, object); }) != 0) {
        TraceRecord("LuaClass:revokeFailed");
        lua_pop(L, 1);
    }
    lua_gc(L, LUA_GCRESTART, 0);
}

template <class T>
void LuaClassBinding<T>::RevokeUnprotected(lua_State* L, T* object) {
    luaL_getmetatable(L, T::kLuaClassName);
    if (!lua_istable(L, -1)) return;
    lua_getfield(L, -1, kObjects);
    const int objects = lua_gettop(L);
    PushKey(L, object);
    lua_rawget(L, objects);
    Box* box = static_cast<Box*>(lua_touserdata(L, -1));
    if (box && box->object == object) {
        box->object = nullptr;
        PushKey(L, object);
        lua_pushnil(L);
        lua_rawset(L, objects);
    }
}
