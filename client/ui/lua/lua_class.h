// The one class binding of native classes to Lua: a class table of methods (calling the table or
// its "new" makes a Lua-owned object), one userdata per object address, objects the native side
// keeps ("do not trash"), and revocation when the native side deletes an object Lua may hold.
//
// T provides `static constexpr const char* kLuaClassName`, `static std::span<const
// LuaClassMethod<T>> LuaMethods()` and a default constructor.
#pragma once
#include <cstdio>
#include <memory>
#include <span>

#include "client/ui/lua/lua_bind.h"

template <class T>
struct LuaClassMethod {
    const char* name;
    int (*call)(lua_State* L, T* self);  // self is null for a revoked object
};

template <class T>
class LuaClassBinding {
public:
    // Method table as the global of the class name, metatable registered under that name.
    static void Register(lua_State* L);
    static bool IsRegistered(lua_State* L);
    // Pushes the object's one userdata (nil for null). collect false: Lua never deletes it.
    // Raises "<class> missing metatable" when the class is not registered.
    static void Push(lua_State* L, T* object, bool collect);
    // The object of argument n (null when revoked); a value of another type raises the
    // standard type error naming the class.
    static T* Check(lua_State* L, int n);
    // The object's userdata, if any, then holds null (its methods do nothing), and a later Push
    // of an object at the same address makes a new userdata.
    static void Revoke(lua_State* L, T* object);

private:
    struct Box {
        T* object;
    };
    static constexpr const char* kObjects = "userdata";
    static constexpr const char* kKept = "do not trash";

    static int CallMethod(lua_State* L) {
        T* self = Check(L, 1);
        lua_remove(L, 1);
        const auto* row = static_cast<const LuaClassMethod<T>*>(lua_touserdata(L, lua_upvalueindex(1)));
        return row->call(L, self);
    }
    static int New(lua_State* L) {
        auto object = std::make_unique<T>();
        Push(L, object.get(), true);
        object.release();  // owned by its userdata now: "__gc" deletes it
        return 1;
    }
    static int ToString(lua_State* L) {
        const Box* box = static_cast<const Box*>(luaL_checkudata(L, 1, T::kLuaClassName));
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(box->object));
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
    lua_newtable(L);
    const int methods = lua_gettop(L);
    luaL_newmetatable(L, T::kLuaClassName);
    const int metatable = lua_gettop(L);
    lua_pushvalue(L, methods);
    lua_setfield(L, LUA_GLOBALSINDEX, T::kLuaClassName);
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
    lua_newtable(L);  // the method table's metatable: calling the class table constructs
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
void LuaClassBinding<T>::Push(lua_State* L, T* object, bool collect) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    luaL_getmetatable(L, T::kLuaClassName);
    if (lua_isnil(L, -1)) luaL_error(L, "%s missing metatable", T::kLuaClassName);
    const int metatable = lua_gettop(L);
    lua_getfield(L, metatable, kObjects);
    const int objects = lua_gettop(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, objects);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        static_cast<Box*>(lua_newuserdata(L, sizeof(Box)))->object = object;
        lua_pushvalue(L, metatable);
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, objects);
    }
    if (!collect) {
        lua_getfield(L, metatable, kKept);
        lua_pushvalue(L, -2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_replace(L, metatable);
    lua_settop(L, metatable);
}

template <class T>
T* LuaClassBinding<T>::Check(lua_State* L, int n) {
    return static_cast<Box*>(luaL_checkudata(L, n, T::kLuaClassName))->object;
}

template <class T>
void LuaClassBinding<T>::Revoke(lua_State* L, T* object) {
    if (!L || !object) return;
    const int top = lua_gettop(L);
    luaL_getmetatable(L, T::kLuaClassName);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, kObjects);
        const int objects = lua_gettop(L);
        lua_pushlightuserdata(L, object);
        lua_rawget(L, objects);
        if (Box* box = static_cast<Box*>(lua_touserdata(L, -1))) {
            box->object = nullptr;
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, objects);
        }
    }
    lua_settop(L, top);
}
