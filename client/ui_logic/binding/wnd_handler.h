// The stage's window-event table: the notify object of the windows that take part in the
// stage's bindings. For each event kind it maps a control id to a member of the stage proc,
// which runs after the window's Lua handler let the event through.
#pragma once
#include <array>
#include <cstdint>
#include <map>

#include "client/ui/wnd/wnd_base.h"

class CStageProc;

// A member of the stage proc bound to a control: member(window, p1, p2). The control id is not
// passed; a member serving several controls reads it from the window.
using WindowMember = void (*)(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);

struct WindowBinding {
    WindowMember function = nullptr;
    // Carried with the binding, not used by the call (0 in every binding made here).
    uint32_t word3 = 0, word4 = 0;
};

class CWndHandler : public IWndNotify {
public:
    static constexpr int kKinds = 20;

    // Binding the same kind and id again replaces the earlier binding. Kinds outside 1..19 are
    // ignored.
    void Bind(int kind, uint32_t controlId, const WindowBinding& binding);
    void Bind(int kind, uint32_t controlId, WindowMember function) { Bind(kind, controlId, WindowBinding{function}); }
    // Every id from first to last (inclusive).
    void BindRange(int kind, uint32_t first, uint32_t last, WindowMember function);
    // The binding of the kind and id; null when there is none.
    const WindowBinding* Find(int kind, uint32_t controlId) const;
    // Calls the bound member on the stage proc (none while no proc lives) and always answers 1,
    // so the event goes on in the toolkit.
    int OnNotify(CWndBase* wnd, int kind, int defId, uint32_t p1, uint32_t p2) override;
    static void CallBinding(CStageProc& owner, const WindowBinding& binding, CWndBase* wnd, uint32_t p1, uint32_t p2);
    // The bindings of one kind by control id (empty for a kind outside 1..19).
    const std::map<uint32_t, WindowBinding>& Bindings(int kind) const;
    // Empties the table (the stage starts again).
    void Clear();
    size_t BindingCount() const;

    // Set once the stage's bindings are made.
    bool bound = false;

private:
    std::array<std::map<uint32_t, WindowBinding>, kKinds> maps_;
};
