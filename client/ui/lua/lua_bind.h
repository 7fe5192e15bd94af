// The one binder of native functions to Lua: LuaFn<&function> reads each parameter by its C++
// type and pushes the result by its type, so a library is one table of rows {name, LuaFn<&f>}.
// Libraries add their own parameter and result types by specialising LuaArg and LuaRet.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "client/ui/lua/script_refs.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

int32_t LuaRoundToInt(double value);
uint32_t LuaTruncToUnsigned(double value);

// Raises "bad argument #n to '<function>' (Not enough parameters)" when position n is 0, above
// the argument count or below minus the count.
void LuaCheckCount(lua_State* L, int n);
// An unsigned 64-bit value as its decimal text.
void LuaPushU64(lua_State* L, uint64_t value);
// A 64-bit integer given as decimal text (optional sign; a value above the signed range keeps
// its 64 bits, so PushU64's text comes back); anything else gives 0.
int64_t ParseLuaInt64(std::string_view text);
// Registers rows (in order) as the global table `name`, also entered in the loaded modules, in
// one protected call and without metamethods. A table the global already holds is taken as the
// library (as luaL_register does); a script's value of another kind is traced as a name conflict
// and replaced by the library. A failure (memory) is traced; registration then goes on.
void RegisterLuaLibrary(lua_State* L, const char* name, std::span<const luaL_Reg> rows);

// ---- parameter types ----

// The number reader: truncated toward zero, low 32 bits (handles, signed and unsigned values).
struct LuaNum {
    uint32_t value = 0;
    operator uint32_t() const { return value; }
};
// The integer reader: rounded half to even, low 32 bits.
struct LuaInt {
    int32_t value = 0;
    operator int32_t() const { return value; }
};
// The number read whole, not cut to 32 bits (an amount a row checks against its range before it
// narrows it).
struct LuaWhole {
    lua_Number value = 0;
};
// An optional argument: absent gives the zero value; present, it is read like T.
template <class T>
struct LuaOpt {
    T value{};
    operator T() const { return value; }
};

// Reader of one parameter type: kSlots argument positions used (0 or 1), Read at position n.
// Read may raise a Lua error, so every parameter type is trivially destructible.
template <class T, class = void>
struct LuaArg;

// The number at position n, with the count check and luaL_checknumber's error. A value other
// than 0 can only come from a present number (or numeric text), so it needs one call into Lua;
// 0 (also what an absent or non-number argument reads as) takes the checked path.
lua_Number LuaCheckedNumberSlow(lua_State* L, int n);
inline lua_Number LuaCheckedNumber(lua_State* L, int n) {
    if (n > 0) {
        const lua_Number value = lua_tonumber(L, n);
        if (value != 0) return value;
    }
    return LuaCheckedNumberSlow(L, n);
}
template <>
struct LuaArg<LuaNum> {
    static constexpr int kSlots = 1;
    static LuaNum Read(lua_State* L, int n) { return {LuaTruncToUnsigned(LuaCheckedNumber(L, n))}; }
};
template <>
struct LuaArg<LuaInt> {
    static constexpr int kSlots = 1;
    static LuaInt Read(lua_State* L, int n) { return {LuaRoundToInt(LuaCheckedNumber(L, n))}; }
};
template <>
struct LuaArg<LuaWhole> {
    static constexpr int kSlots = 1;
    static LuaWhole Read(lua_State* L, int n) { return {LuaCheckedNumber(L, n)}; }
};
template <>
struct LuaArg<bool> {
    static constexpr int kSlots = 1;
    static bool Read(lua_State* L, int n) {
        LuaCheckCount(L, n);
        return lua_toboolean(L, n) != 0;
    }
};
template <>
struct LuaArg<std::string_view> {
    static constexpr int kSlots = 1;
    static std::string_view Read(lua_State* L, int n) {
        LuaCheckCount(L, n);
        size_t size = 0;
        const char* text = luaL_checklstring(L, n, &size);
        return {text, size};
    }
};
template <>
struct LuaArg<lua_State*> {
    static constexpr int kSlots = 0;
    static lua_State* Read(lua_State* L, int) { return L; }
};
template <class T>
struct LuaArg<LuaOpt<T>> {
    static constexpr int kSlots = LuaArg<T>::kSlots;
    static LuaOpt<T> Read(lua_State* L, int n) {
        if (n > lua_gettop(L)) return {};
        return {LuaArg<T>::Read(L, n)};
    }
};

// ---- result types ----

// A small table of named numbers (a record such as a drag record's words).
struct LuaTable {
    struct Field {
        const char* name = nullptr;
        double value = 0;
    };
    std::array<Field, 8> fields{};
    int count = 0;
    LuaTable& Add(const char* name, double value) {
        if (count < static_cast<int>(fields.size())) fields[count++] = {name, value};
        return *this;
    }
};
// The function pushed `count` values itself (it takes lua_State*).
struct LuaPushed {
    int count = 0;
};

// Pusher of one result type: answers the number of values pushed.
template <class T, class = void>
struct LuaRet;

template <class T>
struct LuaRet<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static_assert(sizeof(T) <= 4, "64-bit values cross as decimal text");
    static int Push(lua_State* L, T value) {
        lua_pushnumber(L, static_cast<lua_Number>(value));  // unsigned: 0..2^32-1, as PushUnsigned
        return 1;
    }
};
template <class T>
struct LuaRet<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static int Push(lua_State* L, T value) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    }
};
template <>
struct LuaRet<bool> {
    static int Push(lua_State* L, bool value) {
        lua_pushboolean(L, value);
        return 1;
    }
};
template <>
struct LuaRet<const char*> {
    static int Push(lua_State* L, const char* value) {
        if (value) lua_pushstring(L, value);
        else lua_pushnil(L);
        return 1;
    }
};
template <>
struct LuaRet<std::string> {
    static int Push(lua_State* L, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
        return 1;
    }
};
template <>
struct LuaRet<LuaTable> {
    static int Push(lua_State* L, const LuaTable& table) {
        lua_createtable(L, 0, table.count);
        for (int i = 0; i < table.count; ++i) {
            lua_pushnumber(L, table.fields[i].value);
            lua_setfield(L, -2, table.fields[i].name);
        }
        return 1;
    }
};
template <>
struct LuaRet<LuaPushed> {
    static int Push(lua_State*, LuaPushed pushed) { return pushed.count; }
};
template <class... T>
struct LuaRet<std::tuple<T...>> {
    static int Push(lua_State* L, const std::tuple<T...>& values) {
        return std::apply([L](const T&... v) { return (0 + ... + LuaRet<T>::Push(L, v)); }, values);
    }
};

// ---- the binder ----

namespace lua_bind_detail {

template <class... A>
constexpr std::array<int, sizeof...(A)> Positions(int first) {
    std::array<int, sizeof...(A)> out{};
    [[maybe_unused]] int position = first;
    [[maybe_unused]] size_t i = 0;
    ((out[i++] = position, position += LuaArg<A>::kSlots), ...);
    return out;
}

template <class Sig>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Class = void;
    using Args = std::tuple<std::decay_t<A>...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
    using Result = R;
    using Class = C;
    using Args = std::tuple<std::decay_t<A>...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};

template <class R>
int PushResult(lua_State* L, const R& value) {
    return LuaRet<std::decay_t<R>>::Push(L, value);
}

// Reads every argument (left to right, so the first missing one raises), then calls. With a
// class, a null self (a revoked object) reads the arguments and gives the zero result.
template <auto F, class R, class Self, class... A, size_t... I>
int Invoke(lua_State* L, Self* self, std::tuple<A...>*, std::index_sequence<I...>) {
    static_assert((std::is_trivially_destructible_v<A> && ...),
                  "argument readers may raise a Lua error: parameter types must be trivially destructible");
    [[maybe_unused]] constexpr auto positions = Positions<A...>(1);
    std::tuple<A...> args{LuaArg<A>::Read(L, positions[I])...};
    (void)args;
    if constexpr (std::is_void_v<Self>) {
        if constexpr (std::is_void_v<R>) {
            F(std::get<I>(args)...);
            return 0;
        } else {
            return PushResult<R>(L, F(std::get<I>(args)...));
        }
    } else {
        if constexpr (std::is_void_v<R>) {
            if (self) (self->*F)(std::get<I>(args)...);
            return 0;
        } else {
            if (!self) return PushResult<R>(L, std::decay_t<R>{});
            return PushResult<R>(L, (self->*F)(std::get<I>(args)...));
        }
    }
}

}  // namespace lua_bind_detail

// A lua_CFunction calling the free function F with its arguments read from position 1 on.
template <auto F>
int LuaFn(lua_State* L) {
    using S = lua_bind_detail::Signature<decltype(F)>;
    using Args = typename S::Args;
    return lua_bind_detail::Invoke<F, typename S::Result, void>(
        L, static_cast<void*>(nullptr), static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>{});
}

// The method form: calls the member F of self with the arguments from position 1 on (the
// object already taken off the stack); a null self does nothing and gives the zero result.
template <auto F>
int LuaMethod(lua_State* L, typename lua_bind_detail::Signature<decltype(F)>::Class* self) {
    using S = lua_bind_detail::Signature<decltype(F)>;
    using Args = typename S::Args;
    return lua_bind_detail::Invoke<F, typename S::Result, typename S::Class>(
        L, self, static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>{});
}

// ---- item serials, unread positions, script references and "the top" ----

// An item serial: a decimal text (a number is taken as its text), read as ParseLuaInt64 reads
// it; a text that is not a whole decimal number, or one out of range, reads as 0 (no item has
// serial 0).
struct LuaSerial {
    uint64_t value = 0;
    operator uint64_t() const { return value; }
};
template <>
struct LuaArg<LuaSerial> {
    static constexpr int kSlots = 1;
    static LuaSerial Read(lua_State* L, int n) {
        LuaCheckCount(L, n);
        size_t size = 0;
        const char* text = luaL_checklstring(L, n, &size);
        return {static_cast<uint64_t>(ParseLuaInt64(std::string_view(text, size)))};
    }
};

// One argument position the function does not read: it counts for the positions after it, but
// is never checked (it may be absent).
struct LuaUnread {};
template <>
struct LuaArg<LuaUnread> {
    static constexpr int kSlots = 1;
    static LuaUnread Read(lua_State*, int) { return {}; }
};

// A script reference of one kind, resolved to its object: a forged, stale, revoked or
// wrong-kind number gives null (the function then does nothing with it). The number is read
// like LuaNum.
template <ScriptRefKind Kind, class T>
struct LuaRef {
    T* object = nullptr;
    uint32_t token = 0;
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
};
template <ScriptRefKind Kind, class T>
struct LuaArg<LuaRef<Kind, T>> {
    static constexpr int kSlots = 1;
    static LuaRef<Kind, T> Read(lua_State* L, int n) {
        const uint32_t token = LuaArg<LuaNum>::Read(L, n).value;
        return {GetScriptRefs().Resolve<T>(token, Kind), token};
    }
};

// The result of functions that report one value without making one: the caller sees the last
// argument, or the called function itself when there is none. It is pushed explicitly (a C
// function must not answer a value it never pushed).
struct LuaTop {};
void LuaPushTop(lua_State* L);
template <>
struct LuaRet<LuaTop> {
    static int Push(lua_State* L, LuaTop) {
        LuaPushTop(L);
        return 1;
    }
};
