// The roulette's server messages (390 to 393) as field lists: the roulette opened with its free
// spins (390, and 392 with the same fields), a spin's result (391) and one prize won (393).
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

// Messages 390 and 392: the roulette, the free spins left and the seconds to the next one
// (-1: none counts down).
#define VR_ROULETTE_FREE_FIELDS(F, R) F(U32, rouletteId, 2, 1) F(I32, freeCount, 6, 1) F(I32, countdown, 10, 1)
struct RouletteFreeRecord {
    VR_ROULETTE_FREE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(RouletteFreeRecord, VR_ROULETTE_FREE_FIELDS)

// Message 391: the result code (0 a prize), the prize and its count, the seat the server names.
#define VR_ROULETTE_RESULT_FIELDS(F, R)                                                                   \
    F(U32, rouletteId, 2, 1) F(I32, code, 6, 1) F(I32, prizeItem, 10, 1) F(I32, prizeCount, 14, 1)       \
    F(I32, seatHint, 18, 1)
struct RouletteResultRecord {
    VR_ROULETTE_RESULT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(RouletteResultRecord, VR_ROULETTE_RESULT_FIELDS)

// Message 393: one prize for the log: when, what and what it cost.
#define VR_ROULETTE_PRIZE_FIELDS(F, R)                                                                     \
    F(U32, rouletteId, 2, 1) F(U32, resultTime, 6, 1) F(I32, prizeItem, 10, 1) F(I32, prizeCount, 14, 1)  \
    F(I32, tokenItem, 18, 1) F(I32, tokenCount, 22, 1)
struct RoulettePrizeRecord {
    VR_ROULETTE_PRIZE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(RoulettePrizeRecord, VR_ROULETTE_PRIZE_FIELDS)
