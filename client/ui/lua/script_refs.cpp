// The token table behind script references.
#include "client/ui/lua/script_refs.h"

#include <algorithm>

#include "client/ui/lua/lua_obj.h"

// Gives scripts numeric tokens in place of object pointers. A token holds a slot index in its low
// bits and the slot's generation above them; freeing a slot advances the generation, so old tokens
// stop resolving. The live map finds the token an object already has, and the free queue supplies
// slots for reuse. Transient tokens are also listed, to be freed when the tick ends.
ScriptRefs::ScriptRefs(uint32_t capacity) : capacity_(std::clamp<uint32_t>(capacity, 1, kMaxSlots)) {}

const ScriptRefs::Slot* ScriptRefs::LiveSlot(uint32_t token) const {
    const uint32_t index = token & (kMaxSlots - 1);
    const uint32_t generation = token >> kSlotBits;
    if (token == 0 || generation > kGenerationMask || index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    if (!slot.object || slot.generation != generation) return nullptr;
    return &slot;
}

uint32_t ScriptRefs::Issue(const void* object, ScriptRefKind kind, ScriptRefLife life) {
    if (!object || kind == ScriptRefKind::None) return 0;
    const Key key{reinterpret_cast<uintptr_t>(object), kind, life};
    // The same object, kind and life share one token while it is live; the same object issued
    // under another life gets a separate token.
    if (auto found = live_.find(key); found != live_.end()) return found->second;
    uint32_t index;
    if (!free_.empty()) {
        // Taking the slot freed longest ago spreads reuse, so a slot's generations come round
        // again later.
        index = free_.front();
        free_.pop_front();
    } else if (slots_.size() < capacity_) {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    } else {
        // The table is full; 0 is a token that never resolves.
        return 0;
    }
    Slot& slot = slots_[index];
    slot.object = object;
    slot.kind = kind;
    slot.life = life;
    const uint32_t token = TokenOf(index, slot.generation);
    live_.emplace(key, token);
    if (life == ScriptRefLife::Transient) transient_.push_back(token);
    return token;
}

const void* ScriptRefs::ResolveAny(uint32_t token, ScriptRefKind kind) const {
    const Slot* slot = LiveSlot(token);
    return slot && slot->kind == kind ? slot->object : nullptr;
}

void ScriptRefs::Free(uint32_t index) {
    Slot& slot = slots_[index];
    // The key is built from the slot's fields, so this must run before they are cleared.
    live_.erase(Key{reinterpret_cast<uintptr_t>(slot.object), slot.kind, slot.life});
    slot.object = nullptr;
    slot.kind = ScriptRefKind::None;
    // The generation wraps from kGenerationMask to 1, skipping 0, so slot 0 cannot yield token 0.
    slot.generation = static_cast<uint16_t>(slot.generation == kGenerationMask ? 1 : slot.generation + 1);
    free_.push_back(index);
}

bool ScriptRefs::Revoke(uint32_t token) {
    if (!LiveSlot(token)) return false;
    Free(token & (kMaxSlots - 1));
    return true;
}

void ScriptRefs::RevokeObject(const void* object) {
    if (!object) return;
    const auto address = reinterpret_cast<uintptr_t>(object);
    std::vector<uint32_t> tokens;
    // Starts at the object's lowest key, which relies on None and Owned ordering first. Tokens are
    // collected before revoking because Revoke erases from the map being walked.
    for (auto it = live_.lower_bound(Key{address, ScriptRefKind::None, ScriptRefLife::Owned});
         it != live_.end() && std::get<0>(it->first) == address; ++it)
        tokens.push_back(it->second);
    for (uint32_t token : tokens) Revoke(token);
}

void ScriptRefs::EndTick() {
    std::vector<uint32_t> tokens;
    tokens.swap(transient_);
    for (uint32_t token : tokens) {
        const Slot* slot = LiveSlot(token);  // a token revoked earlier is simply not live
        if (slot && slot->life == ScriptRefLife::Transient) Free(token & (kMaxSlots - 1));
    }
}

void ScriptRefs::Clear() {
    std::vector<uint32_t> tokens;
    for (const auto& entry : live_) tokens.push_back(entry.second);
    for (uint32_t token : tokens) Revoke(token);
    transient_.clear();
}

ScriptRefs& GetScriptRefs() {
    // Never destroyed: owners that are themselves static (the stage windows' live numbers) revoke
    // their tokens as the program ends, in whatever order the statics go.
    static ScriptRefs* const refs = new ScriptRefs;
    return *refs;
}

// Transient tokens end before the deferred actions run. Those actions may replace or delete the
// Lua object, so callers must fetch it again afterwards.
void EndScriptTick() {
    GetScriptRefs().EndTick();
    RunDeferredLuaActions();
}
