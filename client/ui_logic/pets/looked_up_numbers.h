// Live numbers of the party and pet windows: records named by BoundNumber script references, each
// looked up again in the current stage proc whenever a control reads it, so no control holds an
// address inside the party list or the pet values, which their handlers replace.
#pragma once
#include <cstdint>
#include <map>
#include <tuple>

#include "client/ui/wnd/wnd_bound_value.h"

class LookedUpNumbers {
public:
    // What a record reads: its value of (what, index); false when there is nothing to show.
    using Reader = bool (*)(int what, int index, uint64_t* out);

    LookedUpNumbers() = default;
    LookedUpNumbers(const LookedUpNumbers&) = delete;
    LookedUpNumbers& operator=(const LookedUpNumbers&) = delete;

    // The token of the record of (reader, what, index), read as 32 bits or (wide) 64 bits; 0 when
    // the reference table is full.
    uint32_t Token(Reader read, int what, int index = 0, bool wide = false);
    // Every record's reference revoked and the records dropped (the proc's end).
    void RevokeAll();

private:
    struct Record {
        WndBoundNumber bound;
        Reader read = nullptr;
        int what = 0;
        int index = 0;
    };
    static bool ReadNarrow(const void* record, uint32_t* out);
    static bool ReadWide(const void* record, uint64_t* out);
    std::map<std::tuple<Reader, int, int, bool>, Record> records_;
};

// The one table of the party bars and the pet window, revoked with the stage proc.
LookedUpNumbers& PartyAndPetNumbers();
