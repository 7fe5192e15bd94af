// Live values that controls show or follow: records kept by the owner of a variable beside it
// and named by script references, so no address sits in a 32-bit window value.
#pragma once
#include <cstdint>

// A live number a control follows (progress bars, number statics). The owner of the variable
// keeps this record beside it, issues a script reference of kind BoundNumber for it
// (GetScriptRefs().Issue(&record, ScriptRefKind::BoundNumber, ScriptRefLife::Owned)), hands the
// token to a bind operation, and revokes it (RevokeObject(&record)) before the variable goes
// away. A revoked binding, or one of another type than the bind operation's mode, counts as no
// binding: a bar keeps its last value, a static shows nothing.
// A number of the Computed type is looked up by its owner each time a control reads it (an item's
// count found again by container, slot and serial): read answers false when there is nothing to
// show (the item is gone), and the static then shows nothing. Statics read it as unsigned; bars in
// their signed and unsigned modes follow it (a bar keeps its last value while it reads false).
// A Computed number with a wide reader (ComputedWide) is a 64-bit number looked up the same way,
// which only the bars' 64-bit mode follows.
struct WndBoundNumber {
    enum class Type : uint8_t { Signed, Unsigned, Wide, Computed };
    using ReadFn = bool (*)(const void* context, uint32_t* out);
    using ReadWideFn = bool (*)(const void* context, uint64_t* out);
    Type type = Type::Signed;
    const int32_t* signedValue = nullptr;
    const uint32_t* unsignedValue = nullptr;
    const uint64_t* wideValue = nullptr;
    ReadFn read = nullptr;
    const void* context = nullptr;
    ReadWideFn readWide = nullptr;

    static WndBoundNumber Of(const int32_t* v) { return {Type::Signed, v, nullptr, nullptr}; }
    static WndBoundNumber Of(const uint32_t* v) { return {Type::Unsigned, nullptr, v, nullptr}; }
    static WndBoundNumber Of(const uint64_t* v) { return {Type::Wide, nullptr, nullptr, v}; }
    static WndBoundNumber Computed(ReadFn read, const void* context) {
        return {Type::Computed, nullptr, nullptr, nullptr, read, context};
    }
    static WndBoundNumber ComputedWide(ReadWideFn readWide, const void* context) {
        return {Type::Computed, nullptr, nullptr, nullptr, nullptr, context, readWide};
    }
};

// A live text a static shows. The owner keeps this record beside its text, issues a script
// reference of kind BoundValue for it (GetScriptRefs().Issue(&record, ScriptRefKind::BoundValue,
// ScriptRefLife::Owned)) and revokes it (RevokeObject(&record)) before the text goes away. A
// revoked binding shows an empty text.
struct WndBoundText {
    const char* text = nullptr;  // read at every draw
};
