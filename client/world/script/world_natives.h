// The natives the world gives compiled scripts (system, text, file, routine, request and
// map-object natives), their one table, and the small item and list helpers other code shares.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "client/world/script/native_adapter.h"

class CSpriteManager;

// Every registered native, one row each: the rows of this file's table and of each family's.
std::span<const NativeRow> WorldNativeTable();
// The families kept in files of their own.
std::span<const NativeRow> SpellNativeTable();
std::span<const NativeRow> QueryNativeTable();
std::span<const NativeRow> AutoPlayNativeTable();
// Registers every row of the table (after ScriptResetNatives) and caches the sprite manager.
void RegisterWorldNatives(CSpriteManager* sprites);
// Closes every text file the natives opened and revokes their handles.
void CloseNativeFiles();
int NativeOpenFileCount();

// The shared move list: 200 points that request 4 sends.
constexpr int kMoveListPoints = 200;
struct MovePoint {
    uint16_t x = 0, y = 0;
};
MovePoint* WorldMoveList();

// The object handle that the last request 5 named.
uint32_t LastRequestTarget();

// Sends a request body through the stage link; refuses (with a trace) a body that does not fit
// one network message. False without a stage link or for a refused body.
bool SendWorldRequest(uint16_t messageId, std::span<const uint8_t> body);

// Index 0..4 of key among the five i32 values after a record's first three words; -1 for a null
// record, key 0 or a key not found.
int FindIndexInFive(const int32_t* record, int32_t key);

// A float converted to i32 by truncation, saturated at the 32-bit range (NaN gives 0).
int32_t SaturateToInt(double v);
// A float map position to 16.16 (multiply by 65536 and truncate), saturated.
int32_t ToFixed1616(float v);

// Native indices used by the world itself.
constexpr int kNativeSetPendingProc = 15;
constexpr int kNativeCreateObjectAt = 33;
constexpr int kNativeFadeTo = 118;
constexpr int kNativeFadeOut = 119;
