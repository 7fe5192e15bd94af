// The script checker behind "wndtool lua".
#include "client/ui/lua/script_check.h"

#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/pd_comp.h"
#include "client/ui/lua/window_library.h"

namespace {

// Runs each script in its own new Lua state and turns the outcome into text, an empty string
// meaning success. A state gets the window library, then PDComp, then the classes set beforehand.
// Globals left by one script therefore cannot affect the next.
std::vector<LuaClassRegistration>& CheckerClassRegistrations() {
    static std::vector<LuaClassRegistration> registrations;
    return registrations;
}

}  // namespace

void SetCheckerClassRegistrations(std::vector<LuaClassRegistration> registrations) {
    // Replaces the whole list, and only states made afterwards see it.
    CheckerClassRegistrations() = std::move(registrations);
}

std::unique_ptr<CLuaObj> MakeCheckerLua() {
    auto lua = std::make_unique<CLuaObj>();
    if (!lua->state()) return nullptr;
    RegisterLuaLibrary(lua->state(), "window", WindowLibraryRows());
    RegisterPDCompClass(lua->state());
    for (LuaClassRegistration registration : CheckerClassRegistrations())
        if (registration) registration(lua->state());
    return lua;
}

std::string CheckLuaScript(const std::string& path, const ScriptFileReader& read) {
    std::string bytes;
    if (!read || !read(path, bytes)) return "cannot read file";
    const std::unique_ptr<CLuaObj> lua = MakeCheckerLua();
    if (!lua) return "cannot create a Lua state";
    std::string message;
    // The leading "@" marks the chunk name as a file name, so Lua's messages start like
    // "a.lua:3:".
    if (lua->RunBuffer(bytes.data(), bytes.size(), ("@" + path).c_str(), &message)) return "";
    // An empty message would read as success, hence the fallback text.
    return message.empty() ? "failed" : message;
}

int CheckLuaScripts(const std::vector<std::string>& paths, const ScriptFileReader& read, std::string* out) {
    int status = 0;
    for (const std::string& path : paths) {
        const std::string message = CheckLuaScript(path, read);
        // One failure fixes the status at 1, yet the remaining files are still checked.
        if (!message.empty()) status = 1;
        if (out) *out += path + ": " + (message.empty() ? "ok" : message) + "\n";
    }
    return status;
}
