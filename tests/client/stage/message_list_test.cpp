// The message list against the published message index (ids, handler names and minimum
// lengths written out here as text), the empty ids, and the two code lists.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "tests/client/stage/support/stage_harness.h"

using stage_test::StageHarness;

namespace {

// "id handler minimum-length" for each message; "id -" for the friend and mail messages, which
// client/social registers with its own names and lengths.
const char* const kMessageIndex =
    "0 OnTextIdIgnored 2; 1 OnPlayerAppear 185; 2 OnSelfAppear 2464; 3 OnObjectCellSync 14; "
    "4 OnObjectStop 6; 5 OnObjectMove 24; 7 OnObjectLeave 7; 8 OnNpcAppear 48; 10 OnObjectAction 14; "
    "11 OnDamage 13; 12 OnMapChange 29; 13 OnSystemMessage 7; 14 OnStaticObjectAppear 28; "
    "15 OnMaterialPointAppear 31; 16 OnObjectAppear 22; 17 OnSkillCast 25; 18 OnNpcTalk 11; "
    "19 OnObjectAttributes 7; 20 OnStageInfo 13; 21 OnEnvironmentChange 3; 22 OnObjectTurn 7; "
    "23 OnChatMessage 41; 24 OnObjectBubbleClear 6; 25 OnEmotion 7; 26 OnItemsAdd 6; "
    "27 OnItemsChange 6; 28 OnSelfData 1010; 29 OnObjectAttributes2 7; 30 OnTimingReportStart 2; "
    "31 OnMiniGame 4; 32 OnEffect 12; 33 OnQuestList 6; 34 OnQuestTrackUpdate 6; "
    "35 OnGroupInvite 40; 36 OnGroupInfo 12; 37 OnGroupMemberUpdate 11; 38 OnGroupMemberRecord 100; "
    "39 -; 40 -; 41 -; 42 -; 43 -; 44 -; 45 -; 46 -; 47 -; 48 OnStallItemList 10; 49 OnStallClose 2; "
    "50 OnSaleTradeOpen 43; 51 OnStallSellUpdate 14; 52 OnMakeClose 6; 53 OnNpcSaleRefresh 6; "
    "57 OnTradeRequest 39; 58 OnTradeOpen 2; 59 -; 60 -; 61 -; 62 -; 63 -; 64 -; 65 -; "
    "66 OnSelfStats 107; 67 OnObjectHeadText 7; 68 OnTradeDone 2; 69 OnTradeLocked 2; "
    "70 OnTradeItem 124; 71 OnTradeMoney 6; 72 OnTradeClose 3; 73 OnTradeResult 2; "
    "74 OnStallBuyUpdate 14; 75 OnMakeOpen 3; 76 OnMakeResult 7; 77 OnMakeDone 2; "
    "78 OnStorageOpen 6; 79 OnRepairOpen 4; 80 OnPetAppear 134; 81 OnObjectRename 6; "
    "82 OnActionResult 8; 83 OnGuildInfo 52; 84 OnGuildNotice 6; 85 OnGuildData 246; "
    "86 OnGuildMemberList 7; 87 OnGuildInvite 39; 89 OnStorageOpenVerified 6; 90 OnGuildCheck 136; "
    "91 OnQuickCommandData 434; 92 OnEmotionList 68; 93 OnServerTime 6; 94 OnCaptcha 14; "
    "95 OnAutoMallData 3; 96 OnMallItemUpdate 10; 97 OnMallBagList 3; 98 OnMallPoints 6; "
    "99 OnSafeVerifyResult 8; 100 OnSafeVerifyPictures 42; 101 OnPetData 214; 102 OnPetResurrect 2; "
    "103 OnNoticeBox 2; 104 OnNoticeWatchSet 10; 105 OnNoticeBox2 6; 106 OnNoticeWatchOn 6; "
    "107 OnNoticeWatchOff 2; 108 OnAutoFightCheckStop 2; 109 OnRepairClose 2; 110 OnEquipView 39; "
    "111 OnNoop 2; 288 OnChatRoomJoinResult 13; 289 OnChatRoomClosed 13; "
    "290 OnFriendSystemMessage 7; 291 OnChatRoomMembers 13; 292 OnChatRoomInfo 53; "
    "293 OnChatRoomMemberLeave 13; 294 OnChannelChat 44; 295 OnWhisper 76; 296 OnShout 48; "
    "297 OnChatRoomMaster 43; 298 OnQuestCounter 23; 301 OnChatRoomsClosed 6; 302 OnTotemUpdate 97; "
    "303 OnTotemInfo 84; 304 OnTowerBase 10; 305 OnOwnerRecords 4; 306 OnTotemClose 6; "
    "307 OnHitParadeEntry 14; 308 OnNpcKillGame 11; 309 OnObjectEffect 12; 313 OnChatRoomNotice 39; "
    "314 OnStageCounters 22; 315 OnStageParams 14; 316 OnWordPrize 2; 318 OnFurnitureInfo 40; "
    "319 OnHouseRefresh 6; 320 OnHouseAppear 97; 321 OnNoop321 2; 322 OnHouseState 3; "
    "323 OnFurnitureAppear 32; 324 OnHousePetSlot 8; 325 OnHouseMobGenSlot 4; "
    "326 OnHouseCastVote 34; 327 OnHouseViewVote 9; 328 OnHousePasswordList 6; 329 OnHouseInfo 38; "
    "330 OnHouseOwner 2; 331 OnHitParadeList 9; 332 OnHitParadeHouseList 5; 333 OnFurnitureList 10; "
    "337 OnExchangeOpen 6; 338 OnExchangeState 6; 339 OnDiceGame 6; 341 OnSelfDataBlocks 7206; "
    "342 OnCollectionData 22; 343 OnDailyEventUpdate 66; 344 OnDailyEventData 2; "
    "345 OnDailyEventOpen 6; 346 OnDailyEventStats 6; 347 OnDailyEventStatsOpen 2; "
    "348 OnDailyEventStatsUpdate 6; 349 OnFarmObjectAppear 37; 350 OnNoop350 2; "
    "351 OnRecordSlotUpdate 37; 352 OnFarmStats 3; 353 OnNoop353 2; 354 OnQuizJoin 10; "
    "355 OnQuizQuestion 22; 356 OnQuizStart 3; 357 OnQuizAnswerRight 7; 358 OnQuizAnswerWrong 7; "
    "359 OnQuizRank 47; 360 OnQuizScores 42; 361 OnQuizInfo 14; 362 OnFinalTowerTimer 6; "
    "363 OnFinalTowerClose 2; 364 OnFinalTowerTimer2 6; 365 OnQuizMessage 6; 367 OnModuleMessage2 2; "
    "368 OnPDCompOpen 65; 369 OnPDCompAttrib 18; 370 OnPDCompUpdate 30; 371 OnGvGUpdate1 6; "
    "372 OnGvGUpdate2 293; 373 OnGvGUpdate3 6; 374 OnGvGUpdate4 6; 375 OnGvGBattlefield 36; "
    "377 OnModuleMessage3 2; 378 OnModuleMessage4 2; 380 OnServerText 8; 381 OnServerOption 4; "
    "382 OnToggleOption 2; 383 OnModuleMessage5 2; 385 OnSkillEffect 24; 386 -; 387 -; 388 -; "
    "389 OnObjectValues 14; 390 OnRouletteTitle 14; 391 OnRouletteResult 22; "
    "392 OnRouletteFreeInfo 14; 393 OnRouletteState 26; 394 OnModuleMessage6 2; "
    "395 OnExchangeUpdate 6; 396 OnBattlePassReset 6; 397 OnBattlePassData 344; "
    "398 OnBattlePassRewards 166; 399 OnBattlePassProgress 14; 400 OnBattlePassClaim 10; "
    "401 OnBattlePassClaim2 10; 402 OnBattlePassOpen 6; 403 OnBattlePassClose 2; "
    "404 OnBattlePassLevel 7; 405 OnRewardCondList 2; 406 OnRewardCondData 2; "
    "407 OnRewardCondUpdate 2; 408 OnTranslateResult 43; 409 OnWorldBossList 6; "
    "410 OnWorldBossState 6; 411 OnWorldBossRank 2; 412 OnQuestDoneList 6; 413 OnQuestCooldowns 10; "
    "414 -; 415 -; 416 -; 417 -; 418 -; 419 -; 420 OnSteamTxnAck 14; 421 OnGuildApplyList 10; "
    "422 OnGuildApplyInfo 39; 423 OnGuildApplySearch 67; 424 OnGuildApplyPage 14; "
    "425 OnGuildApplyPageAll 62; 426 OnGuildApplyReview 10; 427 OnIapProductList 14; "
    "428 OnPlatformTokenReply 6; 429 OnBagRent 4; 430 OnTimeLimitBuyList 6; "
    "431 OnTimeLimitBuyAdd 30; 432 OnTimeLimitBuyClose 6; 433 OnTimeLimitBuyCount 10; "
    "434 OnTopupGuide 2; 435 OnMallRecordList 10; 437 OnVoteDrawList 4; 438 OnBagArrange 2;"
;

// Attribute codes of message 19 and event codes of message 29 with their handlers.
const char* const kAttributeCodes =
    "0 OnAttrHp; 1 OnAttrMaxHp; 2 OnAttrMp; 3 OnAttrMaxMp; 4 OnAttr4; 6 OnAttr6; 7 OnAttr7; "
    "28 OnAttrStateFlags; 29 OnAttrLevel; 30 OnAttr30; 31 OnAttr31; 32 OnAttr32; 33 OnAttrShape; "
    "34 OnAttrTitle; 35 OnAttrLook1; 36 OnAttrLook2; 37 OnAttrLook3; 38 OnAttrLook4; "
    "49 OnAttrQuestValue; 50 OnAttr50; 51 OnAttr51; 52 OnAttr52; 53 OnAttrPet1; 54 OnAttrPet2; "
    "55 OnAttrPet3; 56 OnAttrPet4; 59 OnAttrPet5; 60 OnAttr60; 61 OnAttr61; 62 OnAttrLook5; "
    "63 OnAttr63; 65 OnAttr65; 66 OnAttr66; 81 OnAttr81;"
;
// Same layout as the attribute codes above but for the other table: the pieces join into one
// string, so every entry needs its semicolon, including the last one of each piece. Codes that do
// not appear, such as 2 and 18, are part of the expectation too, because the test compares whole
// maps and also expects a null handler for every unlisted code.
const char* const kEventCodes =
    "0 OnEventSlotValue; 1 OnEventWornItem; 3 OnEventStatus; 4 OnEventValues; 5 OnEventGather; "
    "6 OnEventEmotion; 7 OnEventFlags; 8 OnEventQuickCommand; 9 OnEvent9; 10 OnEventSkillChange; "
    "11 OnEventRecipeLearned; 12 OnEventWindow13300; 13 OnEventBankClose; 14 OnEvent14; "
    "15 OnEventQuestDone; 16 OnEventNpcVoice; 17 OnEventPetAsk; 19 OnEventTimeNotice; "
    "20 OnEventRegisterGuild; 21 OnEventPartnerName; 22 OnEventToggle22; 23 OnEventRewardNotice; "
    "24 OnEvent24; 25 OnEvent25; 26 OnEventHitParade; 27 OnEventIgnored27; 28 OnEventNoAnonymous; "
    "29 OnEventLevel; 30 OnEventPair30; 31 OnEventPair31; 32 OnEventPair32; 33 OnEventIgnored33; "
    "34 OnEventIgnored34; 36 OnEventToggle36; 38 OnEventObjectValue; 39 OnEventObjectPos; "
    "40 OnEventNoEquipView; 41 OnEventRelation; 42 OnEventObjectFlag; 43 OnEventHitParadeHouse; "
    "44 OnEventIgnored44; 46 OnEventResetSelf; 48 OnEvent48; 50 OnEventFuse; 51 OnEventPetPreview; "
    "52 OnEventItemNotice; 53 OnEventAchievementProgress; 55 OnEventAchievementWnd; 56 OnEventCrown; "
    "57 OnEventCrownEquip; 58 OnEventPrestige; 59 OnEventCollectionClose; 60 OnEventCollection; "
    "61 OnEventCollectionValue; 62 OnEventToggle62; 63 OnEventGvG63; 64 OnEventGvG64; 65 OnEvent65; "
    "66 OnEventTuitionIcon;"
;

// What the index says about one message id. For a social entry the handler stays empty and the
// length stays 0, so check the flag before comparing either of them with a row.
struct IndexEntry {
    std::string handler;
    int minLength = 0;
    bool social = false;
};

// Cuts the index at semicolons, then reads each piece by whitespace, which also drops the space
// after a semicolon. "1 OnPlayerAppear 185" gives id 1 with that handler and length 185, while "39
// -" gives id 39 marked social.
std::map<int, IndexEntry> ParseIndex() {
    std::map<int, IndexEntry> entries;
    std::stringstream in(kMessageIndex);
    std::string item;
    while (std::getline(in, item, ';')) {
        std::stringstream fields(item);
        int id = -1;
        std::string handler;
        // A piece without both an id and a second word is dropped silently; the count asserted by
        // the caller is what reveals a badly written entry.
        if (!(fields >> id >> handler)) continue;
        IndexEntry entry;
        // The dash stands in the handler's place and no length follows it, so the length is read
        // only for the other entries.
        entry.social = handler == "-";
        if (!entry.social) {
            entry.handler = handler;
            fields >> entry.minLength;
        }
        // An id written twice keeps the later entry, which leaves the map one short of the
        // expected size and so fails the caller's count.
        entries[id] = entry;
    }
    return entries;
}

// Reader for the two code lists, whose entries are a code and a handler without a length. "28
// OnAttrStateFlags" becomes key 28 with that name. Incomplete pieces are skipped and a repeated
// code overwrites the earlier one, so callers check the size of the result before relying on it.
std::map<int, std::string> ParseCodes(const char* text) {
    std::map<int, std::string> codes;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        std::stringstream fields(item);
        int code = -1;
        std::string handler;
        if (fields >> code >> handler) codes[code] = handler;
    }
    return codes;
}

// Both ends of a range belong to it, so a single id is written as a pair such as {6, 6}. The
// ranges need no order, and an empty list matches nothing.
bool InRanges(int id, std::initializer_list<std::pair<int, int>> ranges) {
    for (auto [first, last] : ranges)
        if (id >= first && id <= last) return true;
    return false;
}

}  // namespace

// Compares in both directions: every index entry must have a row that agrees with it, and every
// row must have an index entry. Adding, removing or renaming a message therefore means changing
// the index text and the count below along with the table.
TEST(StageMessageList, EqualsThePublishedIndex) {
    std::map<int, IndexEntry> index = ParseIndex();
    // Guards the parser as well as the text: a dropped or repeated entry would otherwise just
    // shrink the set of ids being compared.
    ASSERT_EQ(index.size(), 242u);
    std::map<int, const StageMessageRow*> rows;
    // The map keeps pointers to the rows after this loop, so StageMessageRows() has to hand out
    // rows that outlive the call.
    for (const StageMessageRow& row : StageMessageRows()) rows[row.id] = &row;
    // Two rows with one id would collapse into a single map key, making the map smaller than the
    // list.
    ASSERT_EQ(rows.size(), StageMessageRows().size()) << "each id once";
    for (const auto& [id, entry] : index) {
        // This has to stop the test rather than merely report, because the lookup on the next line
        // would insert a null pointer for an absent id and then dereference it.
        ASSERT_TRUE(rows.count(id)) << id;
        const StageMessageRow& row = *rows[id];
        // Social entries carry no name or length in the index, so only their area and the unset
        // built flag can be checked; going on would compare the row with an empty name and length
        // 0.
        if (entry.social) {
            EXPECT_EQ(row.area, StageArea::Social) << id;
            EXPECT_FALSE(row.built) << id << ": registered by client/social";
            continue;
        }
        EXPECT_EQ(row.handler, entry.handler) << id;
        EXPECT_EQ(row.minLength, entry.minLength) << id << " " << entry.handler;
        EXPECT_NE(row.area, StageArea::Social) << id;
    }
    // The reverse direction: a row added to the table without an index entry passes the loop above
    // and is caught only here.
    for (const auto& [id, row] : rows) EXPECT_TRUE(index.count(id)) << id << " is not in the index";
}

// Covers what the index leaves out as a dash: which ids belong to the social area, and the names
// of a chosen few of them.
TEST(StageMessageList, FriendAndMailRowsCarryTheirOwnNames) {
    const std::map<int, std::string> renamed = {{42, "OnFriendAdded"},       {46, "OnFriendOffline"},
                                                {47, "OnFriendProfile"},     {62, "OnMailDeleted"},
                                                {64, "OnBlacklistContents"}, {388, "OnMailsDropped"},
                                                {418, "OnSystemMailDeleted"}};
    int social = 0;
    for (const StageMessageRow& row : StageMessageRows()) {
        if (row.area != StageArea::Social) continue;
        ++social;
        // The four ranges hold 9, 7, 3 and 6 ids, 25 together, the same number as the total
        // expected at the end. With each id used once, reaching that total means that no id in the
        // ranges is left out, so every name in the map above has been compared.
        EXPECT_TRUE(InRanges(row.id, {{39, 47}, {59, 65}, {386, 388}, {414, 419}})) << row.id;
        auto it = renamed.find(row.id);
        if (it != renamed.end()) {
            EXPECT_EQ(row.handler, it->second);
        }
    }
    EXPECT_EQ(social, 25);
}

// Checks the unused ids twice, in the static list and in the handler table of a live stage, so
// that a handler registered without a row is noticed as well.
TEST(StageMessageList, ListedEmptyIdsStayEmpty) {
    StageHarness harness;
    int empty = 0;
    for (int id = 0; id < kStageMessageTableSize; ++id) {
        // These ranges are the complement of the index within ids 0 to 511. When a message takes
        // one of these ids, its range must be split or shortened and the counts of 242 changed
        // too.
        bool listedEmpty = InRanges(id, {{6, 6}, {9, 9}, {54, 56}, {88, 88}, {112, 287}, {299, 300}, {310, 312},
                                         {317, 317}, {334, 336}, {340, 340}, {366, 366}, {376, 376}, {379, 379},
                                         {384, 384}, {436, 436}, {439, 511}});
        if (!listedEmpty) continue;
        ++empty;
        EXPECT_EQ(FindStageMessageRow(id), nullptr) << id;
        EXPECT_TRUE(harness.stage().MessageEntry(id).empty()) << id;
    }
    // 512 ids less the 242 indexed ones leaves 270, which is also the sum of the range sizes
    // above, 176 of them from 112 to 287. A range that was mistyped, or cut off by a smaller
    // table, changes the count.
    EXPECT_EQ(empty, 512 - 242);
}

// Follows each row from the list into the table that a constructed stage really dispatches from,
// so a correct row that was never installed still fails.
TEST(StageMessageList, BuiltRowsReachTheirHandlers) {
    StageHarness harness;
    for (const StageMessageRow& row : StageMessageRows()) {
        EXPECT_EQ(row.built, row.thunk != nullptr) << row.id;
        const MessageHandlerEntry& entry = harness.stage().MessageEntry(row.id);
        // This holds for rows that are not built as well: their thunk is null, so the stage's
        // entry must have no handler either. The length is compared only where a handler exists.
        EXPECT_EQ(entry.handler, row.thunk) << row.id;
        if (row.built) {
            EXPECT_EQ(entry.minLength, row.minLength) << row.id;
        }
    }
}

// Checks the two code lists in two steps: first the rows against the text, by code and handler
// name, then the stage's tables against the rows, by function pointer.
TEST(StageCodeLists, AttributeAndEventCodesWithTheirHandlers) {
    std::map<int, std::string> attributes = ParseCodes(kAttributeCodes);
    std::map<int, std::string> events = ParseCodes(kEventCodes);
    // The counts are taken from the parsed text, before any comparison, so a slip in the strings
    // shows up as such and not as a difference in the program's rows.
    EXPECT_EQ(attributes.size(), 34u);
    EXPECT_EQ(events.size(), 59u);
    std::map<int, std::string> attributeRows, eventRows;
    for (const AttributeCodeRow& row : AttributeCodeRows()) attributeRows[row.code] = row.handler;
    for (const EventCodeRow& row : EventCodeRows()) eventRows[row.code] = row.handler;
    // Map equality covers both directions at once: an extra code, an absent code or a different
    // name on either side fails.
    EXPECT_EQ(attributeRows, attributes);
    EXPECT_EQ(eventRows, events);
    StageHarness harness;
    // Walks every slot of the table and not just the listed codes, so a handler installed under an
    // unlisted code is found. Code 5 has no row, for instance, and its slot must therefore hold a
    // null handler.
    for (int code = 0; code < kAttributeTableSize; ++code) {
        const AttributeCodeRow* row = nullptr;
        for (const AttributeCodeRow& r : AttributeCodeRows())
            if (r.code == code) row = &r;
        EXPECT_EQ(harness.stage().AttributeEntry(code).handler, row ? row->thunk : nullptr) << code;
    }
    // The same walk over the event table; code 2, which has no row, must give a null handler,
    // while code 3 must give the thunk of its row.
    for (int code = 0; code < kEventTableSize; ++code) {
        const EventCodeRow* row = nullptr;
        for (const EventCodeRow& r : EventCodeRows())
            if (r.code == code) row = &r;
        EXPECT_EQ(harness.stage().EventEntry(code).handler, row ? row->thunk : nullptr) << code;
    }
}
