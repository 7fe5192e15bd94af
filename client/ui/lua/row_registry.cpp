// The registry of supplied row functions: one map for the process, read on the window thread.
#include "client/ui/lua/row_registry.h"

#include <map>

#include "engine/util/format_checked.h"  // before client_utils.h, whose print template uses it

#include "engine/util/client_utils.h"

namespace {

std::map<std::string, lua_CFunction, std::less<>>& Rows() {
    static std::map<std::string, lua_CFunction, std::less<>> rows;
    return rows;
}

}  // namespace

bool RegisterRowFunction(const char* name, lua_CFunction function) {
    if (!name || !*name || !function) {
        TraceRecord("RowRegistrationRefused", name ? name : "");
        return false;
    }
    // An existing entry stays untouched: after A, registering B fails and leaves A, while A again
    // succeeds.
    auto [it, inserted] = Rows().try_emplace(name, function);
    if (inserted || it->second == function) return true;
    TraceRecord("RowRegisteredTwice", it->first.c_str());
    DebugPrintMonitor("row registered twice, the first function stays: %s\n", name);
    return false;
}

lua_CFunction FindRowFunction(const char* name) {
    if (!name) return nullptr;
    const auto it = Rows().find(std::string_view(name));
    return it == Rows().end() ? nullptr : it->second;
}

std::vector<std::string> RegisteredRowNames() {
    std::vector<std::string> names;
    for (const auto& [name, function] : Rows()) names.push_back(name);
    return names;
}

// The earlier function is read before the body changes the map. A null function hides the name for
// the scope. Nested scopes on one name must end in reverse order.
ScopedRowFunction::ScopedRowFunction(const char* name, lua_CFunction function)
    : name_(name ? name : ""), previous_(FindRowFunction(name_.c_str())) {
    if (function) Rows()[name_] = function;
    else Rows().erase(name_);
}

ScopedRowFunction::~ScopedRowFunction() {
    if (previous_) Rows()[name_] = previous_;
    else Rows().erase(name_);
}
