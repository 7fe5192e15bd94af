// Script references: the numbers scripts see in place of object addresses. A token is a non-zero
// 31-bit value (slot index and generation) that round-trips through Lua's number and integer
// readers; it names one object of one kind, and resolves to nothing once revoked, expired, of
// another kind, or never issued. A pointer never travels in a 32-bit value: every place that
// hands an object to a script or into a 32-bit window, event or binding value issues a token.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

enum class ScriptRefKind : uint8_t {
    None = 0,
    WindowObject,
    NotifyObject,
    CustomContent,
    DragState,
    DragRecord,
    Text,  // a zero-terminated text
    ListRecord,
    BoundValue,   // a WndBoundText (statics showing a caller's text)
    BoundNumber,  // a WndBoundNumber (progress bars: signed, unsigned or 64-bit numbers)
    ItemContainer,  // a CItems (the Lua class "ItemData" names an item by container, slot and serial)
    RowData,        // the item data record of a game list's row (a row button's application value)
    ScriptFile,     // a text file a Kibra script opened (owned by the world's natives)
    MiniGame,       // the running table game, as the custom content its window hosts
};

enum class ScriptRefLife : uint8_t {
    Owned,      // lives until its owner revokes it (a window on destruction, a list freeing a record)
    Transient,  // lives until the end of the current logic tick
};

class ScriptRefs {
public:
    static constexpr uint32_t kSlotBits = 16;
    static constexpr uint32_t kMaxSlots = 1u << kSlotBits;
    static constexpr uint32_t kGenerationMask = 0x7FFF;  // generations 1..32767, never 0

    explicit ScriptRefs(uint32_t capacity = kMaxSlots);

    // The token of (object, kind, life): the one already issued for it, else a new one; 0 for a
    // null object, the kind None, or a full table.
    uint32_t Issue(const void* object, ScriptRefKind kind, ScriptRefLife life);
    // The object of a live token of that kind; null otherwise.
    const void* ResolveAny(uint32_t token, ScriptRefKind kind) const;
    template <class T>
    T* Resolve(uint32_t token, ScriptRefKind kind) const {
        return static_cast<T*>(const_cast<void*>(ResolveAny(token, kind)));
    }
    // False when the token was not live.
    bool Revoke(uint32_t token);
    // Revokes every token of the object (any kind and life): its owner is deleting it.
    void RevokeObject(const void* object);
    // Revokes every transient token.
    void EndTick();
    // Revokes every token (generations go on, so no old token names a later object).
    void Clear();
    size_t LiveCount() const { return live_.size(); }

private:
    struct Slot {
        const void* object = nullptr;
        uint16_t generation = 1;
        ScriptRefKind kind = ScriptRefKind::None;
        ScriptRefLife life = ScriptRefLife::Owned;
    };
    using Key = std::tuple<uintptr_t, ScriptRefKind, ScriptRefLife>;

    static uint32_t TokenOf(uint32_t slot, uint32_t generation) { return generation << kSlotBits | slot; }
    const Slot* LiveSlot(uint32_t token) const;
    void Free(uint32_t slot);

    uint32_t capacity_;
    std::vector<Slot> slots_;
    std::deque<uint32_t> free_;        // oldest freed first, so a slot comes back as late as possible
    std::map<Key, uint32_t> live_;     // issued tokens by what they name
    std::vector<uint32_t> transient_;  // tokens to revoke at the end of the tick
};

// The one table of the program (window toolkit, world and in-game logic).
ScriptRefs& GetScriptRefs();
// End of a logic tick: transient tokens expire, and Lua actions deferred during a call run.
void EndScriptTick();
