// Live numbers looked up at each read.
#include "client/ui_logic/pets/looked_up_numbers.h"

#include "client/ui/lua/script_refs.h"

uint32_t LookedUpNumbers::Token(Reader read, int what, int index, bool wide) {
    // The map keeps each entry at a fixed address while others are added, so the record pointer
    // held by the bound number and the reference table stays good until RevokeAll. Asking again
    // for the same key reuses the same record.
    Record& record = records_[{read, what, index, wide}];
    record.read = read;
    record.what = what;
    record.index = index;
    record.bound = wide ? WndBoundNumber::ComputedWide(&ReadWide, &record) : WndBoundNumber::Computed(&ReadNarrow, &record);
    return GetScriptRefs().Issue(&record, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

void LookedUpNumbers::RevokeAll() {
    ScriptRefs& refs = GetScriptRefs();
    // References are revoked while their records still exist, because clearing the map frees the
    // memory they point at.
    for (auto& [key, record] : records_) refs.RevokeObject(&record);
    records_.clear();
}

bool LookedUpNumbers::ReadNarrow(const void* context, uint32_t* out) {
    const auto* record = static_cast<const Record*>(context);
    uint64_t v = 0;
    if (!record->read(record->what, record->index, &v)) return false;
    *out = uint32_t(v);
    return true;
}

bool LookedUpNumbers::ReadWide(const void* context, uint64_t* out) {
    const auto* record = static_cast<const Record*>(context);
    return record->read(record->what, record->index, out);
}

LookedUpNumbers& PartyAndPetNumbers() {
    static LookedUpNumbers numbers;
    return numbers;
}
