// The battle pass's server messages (396 to 404) as field lists: the state, the season with its
// four task tables, a period's two task tables, one task's progress, a claimed level, the level,
// the claim answer and the bought pass (403 carries nothing).
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

// A task's progress in the messages' tables: {task id, progress}.
#define VR_BATTLE_PASS_TASK_FIELDS(F, R) F(I32, taskId, 0, 1) F(I32, value, 4, 1)
struct BattlePassTaskPair {
    VR_BATTLE_PASS_TASK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassTaskPair, VR_BATTLE_PASS_TASK_FIELDS)
inline constexpr int kBattlePassTaskPairs = 10;

// Message 396: the state (2 opens the battle pass).
#define VR_BATTLE_PASS_STATE_FIELDS(F, R) F(I32, state, 2, 1)
struct BattlePassStateRecord {
    VR_BATTLE_PASS_STATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassStateRecord, VR_BATTLE_PASS_STATE_FIELDS)

// Message 397: the season, the level and experience, the claimed free and paid levels, the pass
// and the closed flag, then ten pairs of each task kind 1 to 4.
#define VR_BATTLE_PASS_SEASON_FIELDS(F, R)                                                              \
    F(I32, seasonId, 2, 1) F(I32, level, 6, 1) F(I32, exp, 10, 1) F(I32, claimedFree, 14, 1)            \
    F(I32, claimedPaid, 18, 1) F(U8, passBought, 22, 1) F(U8, closed, 23, 1)                            \
    R(BattlePassTaskPair, tasks, 24, 4 * kBattlePassTaskPairs)
struct BattlePassSeasonRecord {
    VR_BATTLE_PASS_SEASON_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassSeasonRecord, VR_BATTLE_PASS_SEASON_FIELDS)

// Message 398: the period (1 daily, 2 weekly), then ten pairs of its fixed and ten of its random
// kind.
#define VR_BATTLE_PASS_PERIOD_FIELDS(F, R) F(I32, period, 2, 1) R(BattlePassTaskPair, tasks, 6, 2 * kBattlePassTaskPairs)
struct BattlePassPeriodRecord {
    VR_BATTLE_PASS_PERIOD_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassPeriodRecord, VR_BATTLE_PASS_PERIOD_FIELDS)

// Message 399: one task's progress.
#define VR_BATTLE_PASS_PROGRESS_FIELDS(F, R) F(I32, kind, 2, 1) F(I32, taskId, 6, 1) F(I32, value, 10, 1)
struct BattlePassProgressRecord {
    VR_BATTLE_PASS_PROGRESS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassProgressRecord, VR_BATTLE_PASS_PROGRESS_FIELDS)

// Message 400: a claimed level (track 1 free, 2 paid).
#define VR_BATTLE_PASS_CLAIMED_FIELDS(F, R) F(I32, track, 2, 1) F(I32, level, 6, 1)
struct BattlePassClaimedRecord {
    VR_BATTLE_PASS_CLAIMED_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassClaimedRecord, VR_BATTLE_PASS_CLAIMED_FIELDS)

// Message 401: the level and experience.
#define VR_BATTLE_PASS_LEVEL_FIELDS(F, R) F(I32, level, 2, 1) F(I32, exp, 6, 1)
struct BattlePassLevelRecord {
    VR_BATTLE_PASS_LEVEL_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassLevelRecord, VR_BATTLE_PASS_LEVEL_FIELDS)

// Message 402: the claim's answer (not 0 with the window open: ask again).
#define VR_BATTLE_PASS_CLAIM_ANSWER_FIELDS(F, R) F(I32, flag, 2, 1)
struct BattlePassClaimAnswerRecord {
    VR_BATTLE_PASS_CLAIM_ANSWER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassClaimAnswerRecord, VR_BATTLE_PASS_CLAIM_ANSWER_FIELDS)

// Message 404: the pass bought and the claimed paid level.
#define VR_BATTLE_PASS_BOUGHT_FIELDS(F, R) F(U8, bought, 2, 1) F(I32, claimedPaid, 3, 1)
struct BattlePassBoughtRecord {
    VR_BATTLE_PASS_BOUGHT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(BattlePassBoughtRecord, VR_BATTLE_PASS_BOUGHT_FIELDS)
