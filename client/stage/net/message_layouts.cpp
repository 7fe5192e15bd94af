// The field lists of the built messages, and the build-time check that the message list's
// minimum length of each is where its field list ends. A built message without a field list
// carries no payload (its minimum length is 2, the id alone).
#include "client/stage/net/message_layouts.h"

#include "client/stage/net/attribute_messages.h"
#include "client/stage/net/battle_pass_messages.h"
#include "client/stage/net/character_messages.h"
#include "client/stage/net/chat_messages.h"
#include "client/stage/net/collection_messages.h"
#include "client/stage/net/combat_messages.h"
#include "client/stage/net/conversation_messages.h"
#include "client/stage/net/daily_event_messages.h"
#include "client/stage/net/enter_messages.h"
#include "client/stage/net/event_messages.h"
#include "client/stage/net/exchange_messages.h"
#include "client/stage/net/house_messages.h"
#include "client/stage/net/guild_messages.h"
#include "client/stage/net/gvg_messages.h"
#include "client/stage/net/hit_parade_messages.h"
#include "client/stage/net/item_messages.h"
#include "client/stage/net/mall_messages.h"
#include "client/stage/net/map_mark_messages.h"
#include "client/stage/net/minigame_messages.h"
#include "client/stage/net/notice_messages.h"
#include "client/stage/net/object_messages.h"
#include "client/stage/net/party_messages.h"
#include "client/stage/net/quest_counter_messages.h"
#include "client/stage/net/quiz_messages.h"
#include "client/stage/net/roulette_messages.h"
#include "client/stage/net/shop_messages.h"
#include "client/stage/net/stall_messages.h"
#include "client/stage/net/store_messages.h"
#include "client/stage/net/small_window_messages.h"
#include "client/stage/net/time_limit_buy_messages.h"
#include "client/stage/net/trade_messages.h"
#include "client/stage/net/world_boss_messages.h"

// One row a message: STAGE_MESSAGE_LAYOUT(id, record), the record described by a field list.
#define STAGE_MESSAGE_LAYOUTS(X)                                                                       \
    X(1, PlayerAppearRecord) X(2, SelfAppearRecord) X(4, ObjectStopRecord) X(5, ObjectMoveRecord)        \
    X(7, ObjectLeaveRecord) X(8, NpcAppearRecord) X(10, ObjectActionRecord) X(11, DamageRecord) X(12, MapChangeRecord) X(14, PlaceableRecord)          \
    X(15, MaterialPointRecord) X(16, ObjectAppearRecord) X(17, SkillCastRecord) X(25, EmotionRecord) X(32, EffectRecord) X(19, ObjectAttributesRecord) X(20, StageInfoRecord)                          \
    X(21, EnvironmentChangeRecord) X(22, ObjectTurnRecord) X(23, ChatMessageRecord) X(24, ObjectBubbleClearRecord) X(26, ItemsAddRecord) X(27, ItemsChangeRecord) X(28, SelfDataRecord) X(29, ObjectEventsRecord) X(31, MiniGameStepRecord) X(35, GroupInviteRecord) X(36, GroupInfoRecord)  \
    X(37, GroupMemberUpdate) X(66, SelfStatsRecord) X(67, ObjectHeadTextRecord) X(38, GroupMemberRecordMessage) X(78, StorageOpenRecord) X(80, PetAppearRecord) X(89, StorageOpenRecord) X(91, QuickCommandTableRecord) X(92, EmotionListRecord) X(101, PetDataRecord) X(110, EquipViewRecord)                      \
    X(81, ObjectRenameRecord) X(288, ConversationHeaderRecord) X(289, ConversationHeaderRecord) X(290, FriendSystemRecord) X(291, ConversationMembersHeader) X(292, ConversationInfoHeader) X(293, ConversationHeaderRecord) X(294, ChannelChatRecord) X(295, WhisperRecord) X(296, ShoutRecord) X(297, RoomMasterRecord) X(301, RoomsClosedRecord) X(313, RoomNoticeRecord) X(298, QuestCounterRecord) X(309, ObjectEffectRecord) X(314, StageCountersRecord) X(323, FurnitureAppearRecord)                  \
    X(341, SelfDataBlocksRecord) X(342, CollectionDataRecord) X(349, FarmObjectRecord) X(385, SkillEffectRecord) X(389, ObjectValuesRecord)                    \
    X(390, RouletteFreeRecord) X(391, RouletteResultRecord) X(392, RouletteFreeRecord) X(393, RoulettePrizeRecord) \
    X(371, GvGBattleListRecord) X(372, GvGInfoRecord) X(373, GvGRankListRecord) X(374, GvGShopListRecord)   \
    X(375, GvGSideNameRecord) \
    X(409, WorldBossListRecord) X(410, WorldBossStateRecord) X(430, TimeLimitListRecord) X(431, TimeLimitAddRecord) X(432, TimeLimitCloseRecord) X(433, TimeLimitAnswerRecord) \
    X(396, BattlePassStateRecord) X(397, BattlePassSeasonRecord) X(398, BattlePassPeriodRecord)           \
    X(399, BattlePassProgressRecord) X(400, BattlePassClaimedRecord) X(401, BattlePassLevelRecord)        \
    X(402, BattlePassClaimAnswerRecord) X(404, BattlePassBoughtRecord) X(408, TranslateResultRecord) X(412, QuestDoneListRecord) X(34, QuestTrackUpdateRecord)            \
    X(57, TradeRequestRecord) X(58, TradeNameRecord) X(70, TradeItemRecord) X(71, TradeMoneyRecord)      \
    X(72, TradeCloseRecord) X(73, TradeNameRecord)                                                       \
    X(13, SystemMessageRecord) X(18, NpcTalkRecord) X(82, ActionResultRecord) X(94, CaptchaRecord) X(99, SafeVerifyResultRecord) \
    X(100, SafeVerifyPicturesRecord) X(103, NoticeBoxRecord) X(104, NoticeWatchSetRecord) X(105, NoticeBox2Record) X(106, NoticeWatchOnRecord) \
    X(380, ServerTextRecord) X(381, ServerOptionRecord)                                               \
    X(95, AutoMallDataRecord) X(96, MallItemUpdateRecord) X(97, MallBagListRecord) X(98, MallPointsRecord) \
    X(435, MallRecordListRecord) X(420, SteamTxnAckRecord) X(427, IapProductListRecord)                 \
    X(428, PlatformTokenRecord) X(429, BagRentRecord) \
    X(318, FurnitureInfoRecord) X(319, HouseRefreshRecord) X(320, HouseAppearRecord) X(322, HouseStateRecord) \
    X(324, HousePetSlotRecord) X(325, HouseMobGenSlotRecord) X(326, HouseCastVoteRecord)                  \
    X(327, HouseViewVoteRecord) X(328, HousePasswordListRecord) X(329, HouseInfoRecord) X(330, HouseOwnerRecord) \
    X(333, FurnitureTakenRecord) \
    X(354, QuizJoinRecord) X(355, QuizQuestionRecord) X(356, QuizStartRecord) X(357, QuizCounterRecord)   \
    X(358, QuizCounterRecord) X(359, QuizRankRecord) X(360, QuizScoresRecord) X(361, QuizInfoRecord)      \
    X(365, QuizMessageRecord) X(93, ServerTimeRecord) X(351, RecordSlotRecord) X(352, FarmStatsRecord)    \
    X(437, VoteDrawListRecord) X(303, TotemInfoRecord) X(305, OwnerRecordsRecord) X(343, DailyEventUpdateRecord) \
    X(345, DailyEventOpenRecord) X(346, DailyEventStatsRecord) X(348, DailyEventStatsRecord)               \
    X(362, FinalTowerRecord) X(364, FinalTowerRecord) X(302, TotemUpdateRecord) X(304, TowerBaseRecord) \
    X(306, TotemCloseRecord) X(3, ObjectCellSyncRecord) X(315, StageParamsRecord) X(33, QuestTrackUpdateRecord) \
    X(413, QuestCooldownsRecord) \
    X(52, NpcShopOpenRecord) X(53, NpcShopRefreshRecord) X(308, NpcKillGameRecord) X(339, DiceGameRecord)  \
    X(79, RepairOpenRecord) X(75, MakeOpenRecord) X(76, MakeResultRecord) X(48, StallItemListRecord) X(50, SaleTradeOpenRecord) X(51, StallCountRecord)        \
    X(74, StallCountRecord) \
    X(83, GuildEventRecord) X(84, GuildNoticeRecord) X(85, GuildDataRecord) X(86, GuildMemberListRecord)  \
    X(87, GuildInviteRecord) X(90, GuildCheckRecord) X(421, GuildApplyListRecord) X(422, GuildApplyInfoRecord) \
    X(423, GuildApplyAnswerRecord) X(424, GuildApplyPageRecord) X(425, GuildApplyFoundRecord)            \
    X(426, GuildApplyReviewRecord) X(307, HitParadeEntryRecord) X(331, HitParadeListRecord)                \
    X(332, HitParadeHouseRecord) X(337, ExchangeOpenRecord) X(338, ExchangeStateRecord) X(395, ExchangeUpdateRecord) \
    X(368, PDCompOpenRecord) X(369, PDCompAttribRecord) X(370, PDCompUpdateRecord)

namespace {

// Expands one list of ids and records twice: here into a table for lookups at run time, and below
// into build-time asserts. The asserts compare each record's kEnd with the minimum length that
// stage_messages.def gives for the same id, so neither side can change alone. A last assert goes
// the other way, from the listed rows back to this table, and stops the build when a built message
// with a payload was left out. The functions at the end hand out the same table, whole or by id.
constexpr StageMessageLayout kLayouts[] = {
#define STAGE_LAYOUT_ROW(id, Record) \
    {id, #Record, MsgFields<Record>::kFields, MsgFields<Record>::kEnd},
    STAGE_MESSAGE_LAYOUTS(STAGE_LAYOUT_ROW)
#undef STAGE_LAYOUT_ROW
};

// The message list's rows as the check needs them.
struct ListedRow {
    int id;
    // Counted in bytes from the start of the message, the two id bytes included, as kEnd must be
    // for the two to match: an id followed by one four-byte field gives 6.
    int minLength;
    // Only built rows are required to have a layout, but a layout given for an unbuilt row still
    // has its length checked.
    bool built;
};
// The values come straight from the .def file, so a length edited there reaches the asserts with
// no second copy to update.
constexpr ListedRow kListed[] = {
#define STAGE_MESSAGE(id, handler, minLength, area, built, ...) {id, minLength, built != 0},
#include "client/stage/net/stage_messages.def"
#undef STAGE_MESSAGE
};

// Used inside static_assert, so it must stay something the compiler can evaluate while building.
constexpr int ListedMinLength(int id) {
    // The first row with the id decides. The scan does not rely on the order of the rows.
    for (const ListedRow& row : kListed)
        if (row.id == id) return row.minLength;
    // The assert turns -1 into the largest size_t, which no field list ends at, so a layout whose
    // id is missing from the message list stops the build.
    return -1;
}

// Looks at the id alone; whether the lengths agree is left to the assert of each row.
constexpr bool HasLayout(int id) {
    for (const StageMessageLayout& layout : kLayouts)
        if (layout.id == id) return true;
    return false;
}

// Covers what the asserts for single rows cannot see: they walk the layout list, so a message
// absent from it would go unnoticed there. This one walks the message list instead.
constexpr bool EveryBuiltRowHasALayoutOrNoPayload() {
    // A row fails only when it is built, has no layout and has a length other than 2. A built row
    // of length 6 without a layout fails; the same row passes at length 2 or while it is unbuilt.
    for (const ListedRow& row : kListed)
        if (row.built && !HasLayout(row.id) && row.minLength != 2) return false;
    return true;
}

// Each row gets its own assert, so the build error can name the message id and the record at
// fault.
#define STAGE_LAYOUT_CHECK(id, Record)                                                                   \
    static_assert(MsgFields<Record>::kEnd == size_t(ListedMinLength(id)),                                \
                  "message " #id ": the minimum length in stage_messages.def is not where the field list " \
                  "of " #Record " ends");
// Ids that share a record are tied together: 390 and 392 both use RouletteFreeRecord, so the
// message list must give them the same minimum length, and a change to that record's end means
// editing both rows.
STAGE_MESSAGE_LAYOUTS(STAGE_LAYOUT_CHECK)
#undef STAGE_LAYOUT_CHECK
static_assert(EveryBuiltRowHasALayoutOrNoPayload(),
              "a built row of stage_messages.def with a payload has no field list in STAGE_MESSAGE_LAYOUTS");

}  // namespace

// The span views the static table itself, so it stays valid for the whole run. Rows keep the order
// of the list above, which is not ascending (32 comes before 19), so a caller cannot search them
// by halves.
std::span<const StageMessageLayout> StageMessageLayouts() { return kLayouts; }

const StageMessageLayout* FindStageMessageLayout(int id) {
    // The stored id is widened to int for the comparison, so 65537 is not cut down to 1 and a
    // negative id matches nothing.
    for (const StageMessageLayout& layout : kLayouts)
        if (layout.id == id) return &layout;
    // Null can also be the answer for a listed message, one that is unbuilt or carries only its
    // id, so it does not by itself mean that the id is unknown.
    return nullptr;
}
