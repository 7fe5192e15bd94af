// The mini-game messages, each described by its field list (message_fields.h): the mini-game
// steps (31: the step at 2, then the offer of step 0 or the state of step 3 with its player
// records), the NPC-kill counter (308) and the dice round in the message window (339: its
// message id, then, unless it is 0, the fixed part, the option block and the string pairs).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/stage/net/message_fields.h"

// Message 31: the step.
#define VR_MINI_GAME_FIELDS(F, R) F(U16, step, 2, 1)
struct MiniGameStepRecord {
    VR_MINI_GAME_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MiniGameStepRecord, VR_MINI_GAME_FIELDS)

// Step 0, an offer: its id, the inviter's name (33 bytes), the game kind and the time to answer
// in milliseconds.
#define VR_MINI_GAME_OFFER_FIELDS(F, R) \
    F(U32, offerId, 4, 1) F(Name, name, 8, 33) F(U16, kind, 41, 1) F(U32, answerTime, 43, 1)
struct MiniGameOfferRecord {
    VR_MINI_GAME_OFFER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(MiniGameOfferRecord, VR_MINI_GAME_OFFER_FIELDS)
void DecodeMiniGameOffer(MsgReader& reader, MiniGameOfferRecord& out);

// Step 3, the game state: the own id, the signed count of 37-byte player records, the kind, then
// the records. A count beyond the message fails the decode; the records kept are the whole ones
// the count names, at most four (none for a negative count).
#define VR_MINI_GAME_STATE_FIELDS(F, R) F(U32, ownId, 8, 1) F(I32, count, 12, 1) F(U16, kind, 16, 1)
constexpr size_t kMiniGamePlayersAt = 18, kMiniGamePlayerSize = 37, kMiniGameSlots = 4;
struct MiniGameStateRecord {
    VR_MINI_GAME_STATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    StageMessage players;  // a view into the message: the records for the game's slots
};
VR_MESSAGE_FIELDS(MiniGameStateRecord, VR_MINI_GAME_STATE_FIELDS)
void DecodeMiniGameState(MsgReader& reader, MiniGameStateRecord& out);

// Message 308: show or hide, the target count and the count so far.
#define VR_NPC_KILL_FIELDS(F, R) F(U8, show, 2, 1) F(U32, target, 3, 1) F(U32, count, 7, 1)
struct NpcKillGameRecord {
    VR_NPC_KILL_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(NpcKillGameRecord, VR_NPC_KILL_FIELDS)

// Message 339: the message id (0 closes the window), then the dice round.
#define VR_DICE_GAME_FIELDS(F, R) F(U32, messageId, 2, 1)
#define VR_DICE_ROUND_FIELDS(F, R)                                                                                   \
    F(U16, face, 6, 1) F(U8, strings, 8, 1) F(U8, options, 9, 1) F(U8, result, 10, 1) F(U32, dicePicture, 11, 1)   \
    F(U16, playerDice1, 15, 1) F(U16, npcDice1, 17, 1) F(U16, playerDice2, 19, 1) F(U16, npcDice2, 21, 1)         \
    F(U32, winItem, 23, 1) F(U32, winCount, 27, 1) F(U32, loseItem, 31, 1) F(U32, loseCount, 35, 1)
struct DiceRoundFields {
    VR_DICE_ROUND_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(DiceRoundFields, VR_DICE_ROUND_FIELDS)
constexpr int kDiceOptionGlobals = 6;
struct DiceGameRecord {
    VR_DICE_GAME_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    DiceRoundFields round;
    // Option n (1 to 6): the n-th 32-bit word of the option block, 0 beyond its count.
    uint32_t optionValues[kDiceOptionGlobals] = {};
    // The string pairs: the decimal key and the text.
    std::vector<std::pair<std::string, std::string>> texts;
};
VR_MESSAGE_FIELDS(DiceGameRecord, VR_DICE_GAME_FIELDS)
void DecodeDiceGame(MsgReader& reader, DiceGameRecord& out);
