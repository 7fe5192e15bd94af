// Fuzz target: random operation sequences on a small ScriptRefs table, checked after every step
// against a plain model (a list of live tokens with object, kind and life). Generations wrap
// quickly in a four-slot table.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>

#include "client/ui/lua/script_refs.h"

namespace {

struct Entry {
    const void* object;
    ScriptRefKind kind;
    ScriptRefLife life;
};

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char objects[8];
    constexpr uint32_t kCapacity = 4;
    ScriptRefs refs(kCapacity);
    std::map<uint32_t, Entry> live;
    std::set<uint32_t> dead;  // tokens that stopped being live and were not issued again since
    auto forget = [&](uint32_t token) {
        live.erase(token);
        dead.insert(token);
    };
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i], arg = data[i + 1];
        const void* object = &objects[arg & 7];
        const auto kind = static_cast<ScriptRefKind>((arg >> 3) % 9);
        const auto life = (arg & 0x80) ? ScriptRefLife::Transient : ScriptRefLife::Owned;
        switch (op % 5) {
            case 0: {
                const uint32_t token = refs.Issue(object, kind, life);
                uint32_t existing = 0;
                for (const auto& [t, e] : live)
                    if (e.object == object && e.kind == kind && e.life == life) existing = t;
                if (kind == ScriptRefKind::None) {
                    Check(token == 0);
                } else if (existing) {
                    Check(token == existing);
                } else if (live.size() == kCapacity) {
                    Check(token == 0);
                } else {
                    Check(token != 0 && token <= 0x7FFFFFFF && !live.count(token));
                    live[token] = {object, kind, life};
                    dead.erase(token);
                }
                break;
            }
            case 1: {  // revoke a live token or some other number
                uint32_t token = arg;
                if (!live.empty() && (arg & 1)) {
                    auto it = live.begin();
                    std::advance(it, (arg >> 1) % live.size());
                    token = it->first;
                }
                const bool wasLive = live.count(token) != 0;
                Check(refs.Revoke(token) == wasLive);
                if (wasLive) forget(token);
                break;
            }
            case 2: {
                std::set<uint32_t> gone;
                for (const auto& [t, e] : live)
                    if (e.life == ScriptRefLife::Transient) gone.insert(t);
                refs.EndTick();
                for (uint32_t t : gone) forget(t);
                break;
            }
            case 3: {
                std::set<uint32_t> gone;
                for (const auto& [t, e] : live)
                    if (e.object == object) gone.insert(t);
                refs.RevokeObject(object);
                for (uint32_t t : gone) forget(t);
                break;
            }
            default:
                break;
        }
        Check(refs.LiveCount() == live.size());
        for (const auto& [t, e] : live) {
            Check(refs.ResolveAny(t, e.kind) == e.object);
            const auto otherKind = static_cast<ScriptRefKind>((static_cast<int>(e.kind) % 8) + 1);
            if (otherKind != e.kind) Check(refs.ResolveAny(t, otherKind) == nullptr);
        }
        // A token that stopped being live resolves to nothing until the table issues it again.
        for (uint32_t t : dead)
            for (int k = 0; k < 9; ++k) Check(refs.ResolveAny(t, static_cast<ScriptRefKind>(k)) == nullptr);
    }
    return 0;
}
