// The shapes of the rows of the Lua libraries "game" and "system" (game_rows.def):
//   free rows      LuaFn<&Function>             (client/ui/lua/lua_bind.h)
//   member rows    StageRow<&StageWindowUi::X>  (the window side, while a stage proc lives)
//   rows to come   NotBuiltRow                  (reads nothing, pushes nothing, traced once)
//   feature rows   FeatureRow                   (the function a feature library registered under
//                                                the row's name, client/ui/lua/row_registry.h;
//                                                until one is registered, as NotBuiltRow)
#pragma once
#include <cstddef>
#include <type_traits>

#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui_logic/stage/stage_window_ui.h"

// The object a member row of class C runs on: the window side while a stage proc lives, else
// null (the row then reads its arguments and gives its zero result).
template <class C>
C* StageRowObject() {
    static_assert(std::is_base_of_v<C, StageWindowUi>, "member rows are members of the window side");
    return CurrentStageProc ? static_cast<C*>(&GetStageWindowUi()) : nullptr;
}

// A member row: every declared argument is read first (a missing one raises "Not enough
// parameters"), then the member runs on StageRowObject.
template <auto Member>
int StageRow(lua_State* L) {
    using Class = typename lua_bind_detail::Signature<decltype(Member)>::Class;
    return LuaMethod<Member>(L, StageRowObject<Class>());
}

// ---- rows whose area has not landed ----

// A row's name as a template argument.
template <size_t N>
struct RowName {
    char text[N]{};
    constexpr RowName(const char (&name)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = name[i];
    }
};

// Writes the trace line "row not built yet: <name>" the first time the row runs.
void TraceNotBuiltRow(const char* name, bool& traced);

template <RowName Name>
int NotBuiltRowFunction(lua_State*) {
    static bool traced = false;
    TraceNotBuiltRow(Name.text, traced);
    return 0;
}

// The mark of a row in the row list whose area has not landed.
struct NotBuiltRowMark {};
inline constexpr NotBuiltRowMark NotBuiltRow{};

// ---- rows whose bodies live in the feature libraries ----

// The mark of a row that a feature library supplies through the row registry. Only marked rows
// take a registered function; the registry's other names are refused when the libraries are
// registered.
struct FeatureRowMark {};
inline constexpr FeatureRowMark FeatureRow{};

// A marked row: runs the function registered under its name, looked up at each call (the
// feature libraries register before the first stage proc, tests stand in for them in scopes),
// or does what a row not built yet does.
template <RowName Name>
int FeatureRowFunction(lua_State* L) {
    if (const lua_CFunction supplied = FindRowFunction(Name.text)) return supplied(L);
    return NotBuiltRowFunction<Name>(L);
}

// A row's function: the function itself, the traced placeholder for NotBuiltRow, or the
// registry's function for FeatureRow.
template <RowName Name>
constexpr lua_CFunction RowFunction(lua_CFunction function) {
    return function;
}
template <RowName Name>
constexpr lua_CFunction RowFunction(NotBuiltRowMark) {
    return &NotBuiltRowFunction<Name>;
}
template <RowName Name>
constexpr lua_CFunction RowFunction(FeatureRowMark) {
    return &FeatureRowFunction<Name>;
}

// Whether a row of the list carries the feature mark.
constexpr bool IsFeatureRowMark(lua_CFunction) { return false; }
constexpr bool IsFeatureRowMark(NotBuiltRowMark) { return false; }
constexpr bool IsFeatureRowMark(FeatureRowMark) { return true; }
