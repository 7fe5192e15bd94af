// The stage's window-event bindings as data: rows {kind, first id, last id, member} in binding
// order, applied by one loop, so a later row replacing an earlier one follows from the order.
#pragma once
#include <cstdint>
#include <span>

#include "client/ui_logic/binding/wnd_handler.h"

struct WindowBindingRow {
    int kind;
    uint32_t first, last;  // inclusive
    const char* name;
    WindowMember member;
    // Set: the control id is the number this Lua global holds when the rows are applied (first
    // and last unused); a missing or non-number global binds nothing.
    const char* idGlobal = nullptr;
};

// Every row, in binding order. The first two rows are bound before the character window is
// kept, the rest after it.
std::span<const WindowBindingRow> WindowBindingRows();
constexpr size_t kEarlyBindingRows = 2;
// Binds the rows in order; idOfGlobal answers a row's Lua global (0: no id, nothing bound).
void ApplyWindowBindings(CWndHandler& table, std::span<const WindowBindingRow> rows,
                         uint32_t (*idOfGlobal)(const char* global));
// The name of a bound member (null for a function no row names).
const char* WindowMemberName(WindowMember member);

// What a member whose window has not landed does: the trace line "member not built yet: <name>"
// (trace record "NotBuiltMember" with the name), once per name.
void NotBuiltMember(const char* name);
// Every name traces again at its next run (tests).
void ForgetNotBuiltMemberTraces();
