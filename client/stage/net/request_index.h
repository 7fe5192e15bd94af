// The index of the game world's requests as data (out-id, request, length, sender, area), the
// field lists of requests with a fixed layout, and the senders that are one line over a list.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "client/stage/net/request_writer.h"

// One field of a fixed layout: offset in the body, width in bytes (1, 2, 4, 8 as two 32-bit
// words low first: a number; any other width: a block of that many bytes) and what it carries.
struct RequestField {
    uint16_t offset;
    uint8_t width;
    const char* what;
};
struct RequestLayout {
    uint16_t outId;
    uint16_t length;  // body length L, the out-id included
    std::span<const RequestField> fields;
};

struct RequestIndexRow {
    uint16_t outId;
    const char* request;
    uint16_t length;     // body length when it is fixed, else 0 (computed by the sender)
    const char* sender;  // empty when no sender is known
    const char* area;    // the group of requests whose senders build it
    bool built;          // a sender writes this out-id (a test checks it against the sources)
    const RequestLayout* layout;  // the field list of a fixed layout, when described
};
std::span<const RequestIndexRow> RequestIndex();

extern const RequestLayout kLeaveGameLayout;    // out-id 17, no payload
extern const RequestLayout kCloseHouseLayout;   // out-id 313, no payload
extern const RequestLayout kFurnishHouseLayout;  // out-id 310 {deed item id}
extern const RequestLayout kHousePasswordLayout; // out-id 311 {deed item id, password digest[33]}
extern const RequestLayout kLeaveHouseLayout;    // out-id 312, no payload
extern const RequestLayout kFurnitureRecycleLayout;    // out-id 317 {five slot values}
extern const RequestLayout kVoteNotePageLayout;        // out-id 320 {page}
extern const RequestLayout kGoToSenderHouseLayout;     // out-id 321 {note index, sender id, password digest[33]}
extern const RequestLayout kGoToBillboardHouseLayout;  // out-id 322 {ranking kind, row, house key}
extern const RequestLayout kHouseEntryPasswordLayout;  // out-id 314 {house id, password digest[33]}
extern const RequestLayout kEnterFarmMapLayout;        // out-id 332, no payload
extern const RequestLayout kFarmWaterLayout;           // out-id 333 {farm value}
extern const RequestLayout kFarmFertilizeLayout;       // out-id 334 {farm value}
extern const RequestLayout kFarmHarvestLayout;         // out-id 335 {farm value}
// The item mall and the store.
extern const RequestLayout kMallBuyLayout;       // out-id 299 {mall id, 0, count}
extern const RequestLayout kMallGiveLayout;      // out-id 300 {mall id, receiver name[33]}
extern const RequestLayout kMallOpenLayout;      // out-id 301, no payload
extern const RequestLayout kFinalizeTxnLayout;   // out-id 363 {order id (64 bits)}
extern const RequestLayout kSteamPurchaseLayout;     // out-id 362 {Steam id (64 bits), product id}
extern const RequestLayout kIapProductListLayout;    // out-id 365, no payload
extern const RequestLayout kPlatformTokenLayout;     // out-id 366, no payload
extern const RequestLayout kRewardClaimLayout;       // out-id 367 {activity id, condition key}
extern const RequestLayout kNetCommandLayout;   // out-id 22 {command, value}
extern const RequestLayout kNetCommand2Layout;  // out-id 47 {command, value, value}
extern const RequestLayout kQuickKeyLayout;     // out-id 68 {page, index, kind, value, value}
extern const RequestLayout kTalkActionLayout;   // out-id 11 {action}
extern const RequestLayout kEnterStageLayout;   // out-id 2 {identity digest, 0, map entry value, character id, map id, entry value}
extern const RequestLayout kStageReadyLayout;   // out-id 3, no payload
extern const RequestLayout kStageLoadedLayout;  // out-id 9, no payload
extern const RequestLayout kReconnectLayout;    // out-id 323, no payload
// The world requests of the own character, its pet and single-purpose windows.
extern const RequestLayout kCommand7Layout;           // out-id 7 {value}
extern const RequestLayout kCommand12Layout;          // out-id 12 {direction}
extern const RequestLayout kCommand13Layout;          // out-id 13 {first id, second id, kind}
extern const RequestLayout kCommand45Layout;          // out-id 45 {x, y} in map pixels
extern const RequestLayout kCommand58Layout;          // out-id 58 {nine bytes}
extern const RequestLayout kPetRenameLayout;          // out-id 61 {name[24]}
extern const RequestLayout kPetCommandLayout;         // out-id 62 {command}
extern const RequestLayout kSecondNameLayout;         // out-id 64 {text[32]}
extern const RequestLayout kCaptchaAnswerLayout;      // out-id 69 {answer[16]}
extern const RequestLayout kCommand77Layout;          // out-id 77 {value, name[32]}
extern const RequestLayout kAutoFightCheckLayout;     // out-id 78, no payload
extern const RequestLayout kObjectInfoLayout;         // out-id 79 {object id}
extern const RequestLayout kViewEquipLayout;          // out-id 80 {character id}
extern const RequestLayout kPickupTowerLayout;        // out-id 302 {tower id}
extern const RequestLayout kCommand318Layout;         // out-id 318 {value}
extern const RequestLayout kFuseLayout;               // out-id 327 {mode, bag slots of fuse slots 0, 3, 1, 2}
extern const RequestLayout kTimeLimitBuyCountLayout;  // out-id 356 {roulette id, free spin}
extern const RequestLayout kTimeLimitBuyLayout;       // out-id 357 {roulette id}
extern const RequestLayout kChangeSlotSettingLayout;  // out-id 348 {kind, three values}
extern const RequestLayout kPetSuitStyleLayout;       // out-id 350 {style}
// The mailbox: lists, bodies, deletions and attachments of normal and system mail, gift codes.
extern const RequestLayout kMailListLayout;          // out-id 257 {0, own character name[32]}
extern const RequestLayout kMailReadLayout;          // out-id 258 {0, 0, 0, mail id}
extern const RequestLayout kMailDeleteLayout;        // out-id 259 {0, 0, 0, mail id}
extern const RequestLayout kSystemMailListLayout;    // out-id 267, no payload
extern const RequestLayout kSystemMailReadLayout;    // out-id 268 {mail id}
extern const RequestLayout kSystemMailTakeLayout;    // out-id 269 {mail id}
extern const RequestLayout kSystemMailDeleteLayout;  // out-id 270 {mail id}
extern const RequestLayout kMailTakeLayout;          // out-id 353 {0, 0, 0, mail id}
extern const RequestLayout kMailPendingLayout;       // out-id 354 {0, 0, 0, pending value}
extern const RequestLayout kBlacklistAddLayout;      // out-id 262 {0, 0, 0, name[32]}
extern const RequestLayout kMailZeroLayout;          // out-id 264 {0, 0, 0}
extern const RequestLayout kMailOwnNameLayout;       // out-id 355 {0, own character name[32]}
extern const RequestLayout kGiftCodeLayout;          // out-id 361 {gift code[63]}
// Friends: a friend's on-line message answered, a friend request refused.
extern const RequestLayout kFriendStatusAnswerLayout;  // out-id 26 {friend serial, own status}
extern const RequestLayout kFriendRefuseLayout;        // out-id 28, no payload
// Friends, friend groups and the black list's removal.
extern const RequestLayout kFriendInviteLayout;       // out-id 25 {name[32], owner id}
extern const RequestLayout kFriendAcceptLayout;       // out-id 27 {owner id}
extern const RequestLayout kFriendRefreshLayout;      // out-id 29 {0, owner id}
extern const RequestLayout kFriendRemoveLayout;       // out-id 30 {friend key}
extern const RequestLayout kFriendGroupRenameLayout;  // out-id 31 {old name[32], new name[32]}
extern const RequestLayout kFriendGroupMoveLayout;    // out-id 32 {friend key, group name[32]}
extern const RequestLayout kFriendGroupRemoveLayout;  // out-id 33 {group name[32]}
extern const RequestLayout kBlacklistRemoveLayout;    // out-id 263 {0, 0, 0, name[32]}
// Conversations: open (kind, room name, friend), list the rooms, add and take out a member, hand
// a room over.
extern const RequestLayout kChatRoomOpenLayout;    // out-id 288 {0, kind, 0, room name[64], friend id}
extern const RequestLayout kChatRoomListLayout;    // out-id 290 {0, 6}
extern const RequestLayout kChatRoomAddLayout;     // out-id 292 {character id, conversation id}
extern const RequestLayout kChatRoomRemoveLayout;  // out-id 293 {character id, conversation id}
extern const RequestLayout kChatRoomMasterLayout;  // out-id 297 {0, 0, room id, character id}
// The item and bag requests (item_requests.h).
extern const RequestLayout kItemSlotCommandLayout;      // out-id 18 {u16, u32}
extern const RequestLayout kItemCommandLayout;          // out-id 19 {bag slot u16, value}
extern const RequestLayout kUseItemLayout;              // out-id 46 {bag slot u8, target, serial}
extern const RequestLayout kUseItemLargeLayout;         // out-id 306 {bag slot u32, target, serial}
extern const RequestLayout kBankTransferLayout;         // out-id 56 {u16, u16, u32}
extern const RequestLayout kCommand57Layout;            // out-id 57 {u16, u16, u32}
extern const RequestLayout kCommand316Layout;           // out-id 316 {value}
extern const RequestLayout kUseItem2ItemConfirmLayout;  // out-id 358 {value}
// The player trade.
extern const RequestLayout kTradeInviteLayout;    // out-id 43 {invited character id}
extern const RequestLayout kTradeInviteOkLayout;  // out-id 44 {inviting character id}
extern const RequestLayout kTradeCloseLayout;     // out-id 48, no payload
extern const RequestLayout kTradeSetOkLayout;     // out-id 49, no payload
extern const RequestLayout kTradeDropLayout;      // out-id 50 {trade slot, item serial}
extern const RequestLayout kTradeMoneyLayout;     // out-id 51 {amount}
extern const RequestLayout kTradeTradeLayout;     // out-id 52, no payload
extern const RequestLayout kTradeRejectLayout;    // out-id 53 {inviting character id}
// The repair window.
extern const RequestLayout kRepairOneLayout;  // out-id 59 {first word, second word of the selected row}
extern const RequestLayout kRepairAllLayout;  // out-id 60, no payload
// The own stall and other players' stalls.
extern const RequestLayout kSaleCloseLayout;     // out-id 35, no payload
extern const RequestLayout kSaleTradeWndLayout;  // out-id 36 {stall owner's character id}
// The exchange window's confirmation: one request a chosen exchange.
extern const RequestLayout kExchangeConfirmLayout;  // out-id 328 {exchange key, count}
// Making.
extern const RequestLayout kMakeStartLayout;  // out-id 54 {recipe id}
extern const RequestLayout kMakeStopLayout;   // out-id 55, no payload
// The second password (digits sent one u32 each).
extern const RequestLayout kSafeVerifySetLayout;     // out-id 70 {digest[33], count, digits}
extern const RequestLayout kSafeVerifyChangeLayout;  // out-id 71 {count, digits, count, digits}
extern const RequestLayout kSafeVerifyDeleteLayout;  // out-id 72 {count, digits}
extern const RequestLayout kSafeVerifyLayout;        // out-id 73 {count, digits}
extern const RequestLayout kQuizAnswerLayout;  // out-id 339 {question id, answer, two counters u8, countdown, text[33]}
// The party, guild and marriage requests (client/stage/party/party_requests.h).
extern const RequestLayout kGroupInviteLayout;   // out-id 23 {name[32], loot rule}
extern const RequestLayout kGroupCommandLayout;  // out-id 24 {party command, value}
extern const RequestLayout kCreateGuildLayout;   // out-id 65 {guild name[32], guild kind}
extern const RequestLayout kGuildInviteLayout;   // out-id 66 {name[32]}
extern const RequestLayout kMarryAnswerLayout;   // out-id 76 {answer, question id}
extern const RequestLayout kGvGMaterialLayout;   // out-id 346 {u32, u8, u16}
extern const RequestLayout kGvGInfoLayout;       // out-id 343, no payload
extern const RequestLayout kGvGCheckInLayout;    // out-id 344 {round - 1 (u8), battle id, value}
extern const RequestLayout kGvGAttendLayout;     // out-id 345, as 344
extern const RequestLayout kGuildApplySearchLayout;  // out-id 364 {guild name[33]}
extern const RequestLayout kDeleteTreasureMapLayout;    // out-id 298 {treasure map id}
extern const RequestLayout kQuestJumpLayout;            // out-id 360 {quest id}
// The event windows.
extern const RequestLayout kDailyEventMapLayout;   // out-id 330 {map value}
extern const RequestLayout kDailyEventDataLayout;  // out-id 331, no payload
extern const RequestLayout kQuizMapLayout;         // out-id 336, no payload
extern const RequestLayout kJumpMapLayout;         // out-id 337 {jump map id}
extern const RequestLayout kQuizJoinLayout;        // out-id 338 {beautify item u8, experience bell u8}
extern const RequestLayout kQuizHeartLayout;       // out-id 340, no payload
extern const RequestLayout kQuizStarLayout;        // out-id 341, no payload
extern const RequestLayout kStarCardMoveLayout;         // out-id 351 {move code, source index, target index}
extern const RequestLayout kStarCardExchangeLayout;     // out-id 352 {a, b}

// The value of one field: a number, or the bytes of a block field (exactly its width).
struct RequestValue {
    template <class T>
        requires std::is_integral_v<T>
    RequestValue(T value) : number(uint64_t(value)) {}
    RequestValue(std::span<const uint8_t> block) : bytes(block) {}
    uint64_t number = 0;
    std::span<const uint8_t> bytes;
};

// A text field of N bytes: the whole characters of the client code page that fit in N - 1
// bytes, then zero; the rest stays zero.
template <size_t N>
std::array<uint8_t, N> RequestTextField(const char* text) {
    std::array<uint8_t, N> field{};
    const size_t n = RequestTextLength(text, N - 1);
    if (n) std::memcpy(field.data(), text, n);
    return field;
}

// Builds a request of a fixed layout from one value per field, in the list's order, and sends
// it; false (nothing sent) when the count of values differs from the list's, or when a block's
// bytes are not as many as its width.
bool SendFixedRequest(const RequestLayout& layout, std::initializer_list<RequestValue> values);

// Generic commands (no checks).
void SendNetCommand(int command, uint32_t value);
void SendNetCommand2(int command, uint32_t first, uint32_t second);
// The NPC talk window's action (out-id 11).
void SendTalkAction(int action);
