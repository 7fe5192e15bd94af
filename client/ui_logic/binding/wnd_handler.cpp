// The stage's window-event table.
#include "client/ui_logic/binding/wnd_handler.h"

#include "client/stage/stage_proc.h"

// Keeps one map of control ids per event kind and turns a window's notification into a call on the
// living stage proc. Bind and BindRange fill the maps; OnNotify looks the pair up through Find and
// runs a hit through CallBinding. The kind indexes the array directly, so it is checked against
// 1..19 before each lookup and slot 0 stays empty.
void CWndHandler::Bind(int kind, uint32_t controlId, const WindowBinding& binding) {
    if (kind < 1 || kind >= kKinds) return;
    maps_[size_t(kind)][controlId] = binding;
}

void CWndHandler::BindRange(int kind, uint32_t first, uint32_t last, WindowMember function) {
    // The second test handles the wrap: with first 5 and last 0xFFFFFFFF, ++id goes to 0, still <=
    // last, and id >= first ends the loop.
    for (uint32_t id = first; id <= last && id >= first; ++id) Bind(kind, id, function);
}

const WindowBinding* CWndHandler::Find(int kind, uint32_t controlId) const {
    if (kind < 1 || kind >= kKinds) return nullptr;
    const auto& map = maps_[size_t(kind)];
    auto it = map.find(controlId);
    return it == map.end() ? nullptr : &it->second;
}

const std::map<uint32_t, WindowBinding>& CWndHandler::Bindings(int kind) const {
    static const std::map<uint32_t, WindowBinding> none;
    return kind < 1 || kind >= kKinds ? none : maps_[size_t(kind)];
}

int CWndHandler::OnNotify(CWndBase* wnd, int kind, int defId, uint32_t p1, uint32_t p2) {
    const WindowBinding* binding = Find(kind, static_cast<uint32_t>(defId));
    // The owner is the proc that lives now: windows of an earlier proc reach no freed object.
    if (binding && CurrentStageProc) CallBinding(*CurrentStageProc, *binding, wnd, p1, p2);
    return 1;
}

void CWndHandler::CallBinding(CStageProc& owner, const WindowBinding& binding, CWndBase* wnd, uint32_t p1,
                              uint32_t p2) {
    if (binding.function) binding.function(owner, wnd, p1, p2);
}

void CWndHandler::Clear() {
    for (auto& map : maps_) map.clear();
    bound = false;
}

size_t CWndHandler::BindingCount() const {
    size_t count = 0;
    for (const auto& map : maps_) count += map.size();
    return count;
}
