// The Kibra value cell and the string store behind string cells. A cell stays 8 bytes on every
// platform: a string cell holds a 32-bit token of the store, never an address.
#pragma once
#include <cstddef>
#include <cstdint>

struct ScriptCell {
    int32_t value;  // integer, float bit pattern, or (kind 2) string token
    int32_t kind;   // 2 = string, 0 = number
};
static_assert(sizeof(ScriptCell) == 8);

constexpr int32_t kScriptKindNumber = 0;
constexpr int32_t kScriptKindString = 2;

// Longest text a string cell may hold; building a longer one finishes the script.
constexpr uint32_t kScriptMaxStringLength = 1u << 20;

// String store. Tokens start at 1; a token is valid from New until Free.
uint32_t ScriptStringNew(const char* text, size_t length);
uint32_t ScriptStringNew(const char* text);  // null gives the empty text
// A new string with the text of another one; the text of a followed by the text of b.
uint32_t ScriptStringCopy(uint32_t token);
uint32_t ScriptStringJoin(const char* a, size_t la, const char* b, size_t lb);
void ScriptStringFree(uint32_t token);
const char* ScriptStringText(uint32_t token);
uint32_t ScriptStringLength(uint32_t token);
// Strings alive right now (tests check that nothing leaks).
size_t ScriptStringLiveCount();

// Frees the string of a string cell and makes it the number 0.
inline void ScriptCellClear(ScriptCell& cell) {
    if (cell.kind == kScriptKindString) ScriptStringFree(static_cast<uint32_t>(cell.value));
    cell.value = 0;
    cell.kind = kScriptKindNumber;
}
