// The index of the game world's requests and the fixed layouts.
#include "client/stage/net/request_index.h"

#include "client/stage/net/request_writer.h"

namespace {
// An entry gives offset, width and label. SendFixedRequest takes one value per entry, in table
// order, and picks the write by the width: 1, 2, 4 and 8 are numbers, other widths are blocks of
// bytes. Offsets count from the start of the request and fields begin at 2. Here the command is
// the byte at 2 and the value fills 3 to 6, so the request ends at 7. The party command (24) uses
// this table as well as request 22, so a change here alters both.
constexpr RequestField kNetCommandFields[] = {{2, 1, "command"}, {3, 4, "value"}};
// The head of the one-value form with a second u32 at 7 to 10, so the length grows from 7 to 11.
constexpr RequestField kNetCommand2Fields[] = {{2, 1, "command"}, {3, 4, "first value"}, {7, 4, "second value"}};
constexpr RequestField kTalkActionFields[] = {{2, 1, "action"}};
// Fields are packed without alignment: three single bytes put the first u32 at the odd offset 5,
// the second follows at 9, and 9 + 4 = 13 is the length its layout states.
constexpr RequestField kQuickKeyFields[] = {
    {2, 1, "page"}, {3, 1, "index"}, {4, 1, "kind"}, {5, 4, "first value"}, {9, 4, "second value"}};
// The character slot record's values and the client identity digest.
constexpr RequestField kEnterStageFields[] = {{2, 16, "client identity digest"}, {18, 1, "zero"},
                                              {19, 4, "map entry value"},        {23, 4, "character id"},
                                              {27, 4, "map id"},                 {31, 4, "entry value"}};
// The same shape as kTalkActionFields under another label; request 7 uses this one and request 11
// the other, so either can change alone.
constexpr RequestField kValueFields[] = {{2, 1, "value"}};
// The division is the sender's work, since SendFixedRequest writes the number it is given: an
// angle of 96 has to arrive here as 3, and 255 as 7.
constexpr RequestField kDirectionFields[] = {{2, 1, "facing direction (facing angle / 32, 0 to 7)"}};
// The kind comes last, at 10, although it is the smallest field; the values have to be passed as
// first id, second id, kind.
constexpr RequestField kCommand13Fields[] = {{2, 4, "first character id"}, {6, 4, "second character id"}, {10, 1, "kind"}};
// Map pixels, as the map click has them (the local server's walk reads them so).
constexpr RequestField kCommand45Fields[] = {{2, 4, "target x"}, {6, 4, "target y"}};
// Nine is not a number width, so the bytes travel as one value of exactly 9 bytes. Nine separate
// numbers would fail the count check, which expects a single value.
constexpr RequestField kCommand58Fields[] = {{2, 9, "the low byte of each of nine values"}};
// Text fields: whole characters of the client code page with the zero byte inside the field.
constexpr RequestField kPetRenameFields[] = {{2, 25, "pet name[24]"}};
constexpr RequestField kPetCommandFields[] = {{2, 1, "pet command"}};
// The figure in brackets is the room for the text and the width is one more for the zero byte: 32
// bytes of text in a field of 33. The name fields further down follow the same rule.
constexpr RequestField kSecondNameFields[] = {{2, 33, "text[32]"}};
// The answer is passed as a block of 17 bytes whatever its own length; a shorter block is refused
// by the size check in SendFixedRequest.
constexpr RequestField kCaptchaAnswerFields[] = {{2, 17, "answer[16]"}};
// The value byte at 2 moves the name to 3, so it ends at 36, one byte later than the text of
// request 64.
constexpr RequestField kCommand77Fields[] = {{2, 1, "value"}, {3, 33, "name[32]"}};
constexpr RequestField kObjectIdFields[] = {{2, 4, "object id"}};
// Shared by the trade invitation (43) and the view of another player's equipment (80). The tables
// beside it have the same single u32 at 2 and differ in what the label says the number is.
constexpr RequestField kCharacterIdFields[] = {{2, 4, "character id"}};
constexpr RequestField kTowerIdFields[] = {{2, 4, "tower id"}};
constexpr RequestField kCommand318Fields[] = {{2, 4, "value"}};
// The item fuse: the mode, then the bag slots of the fuse slots 0, 3, 1 and 2.
constexpr RequestField kFuseFields[] = {{2, 1, "mode"},
                                        {3, 2, "bag slot of fuse slot 0"},
                                        {5, 2, "bag slot of fuse slot 3"},
                                        {7, 2, "bag slot of fuse slot 1"},
                                        {9, 2, "bag slot of fuse slot 2"}};
// The roulette's spin and its free-spin information.
constexpr RequestField kRouletteSpinFields[] = {{2, 4, "roulette id"}, {6, 1, "free spin (1 free, 0 paid)"}};
// The id has the same place as in the spin request; leaving out the free-spin byte makes this form
// 6 bytes instead of 7.
constexpr RequestField kRouletteIdFields[] = {{2, 4, "roulette id"}};
// One byte and three u32 values at 3, 7 and 11, which end at 15. The three have equal widths, so
// values passed in the wrong order would still be sent.
constexpr RequestField kSlotSettingFields[] = {{2, 1, "setting kind"}, {3, 4, "first value"}, {7, 4, "second value"},
                                               {11, 4, "third value"}};
constexpr RequestField kPetSuitStyleFields[] = {{2, 1, "style"}};
// Mail: the normal mail's requests name the mail (or the pending value) at 39 after a zero byte.
constexpr RequestField kMailListFields[] = {{2, 4, "reserved"}, {6, 33, "own character name[32]"}};
// Four values are needed, as the reserved and zero parts are entries too: a number for the first
// two, a block of 32 bytes for the third, then the id. The id's offset is 7 + 32 = 39. Requests
// 258, 259, 353 and 354 share this table, and the out id tells them apart.
constexpr RequestField kMailValueFields[] = {
    {2, 4, "reserved"}, {6, 1, "zero"}, {7, 32, "reserved"}, {39, 4, "mail id or pending value"}};
// System mail has no reserved head, so its id stands at 2 and the request takes 6 bytes instead of
// 43. Reading, taking and deleting (268, 269, 270) share it.
constexpr RequestField kMailIdFields[] = {{2, 4, "mail id"}};
// The first 39 bytes have the form of the mail tables, and the name takes the place of the mail
// id: 39 + 33 = 72. Adding (262) and removing (263) both use this table, so four values are passed
// in either case.
constexpr RequestField kBlacklistAddFields[] = {
    {2, 4, "reserved"}, {6, 1, "zero"}, {7, 32, "reserved"}, {39, 33, "name[32]"}};
// The same head with nothing after it, hence 7 + 32 = 39 bytes. The three values still have to be
// given, the last as a block of 32 bytes.
constexpr RequestField kMailZeroFields[] = {{2, 4, "reserved"}, {6, 1, "zero"}, {7, 32, "reserved"}};
// A width of 64 means bytes, not a 64-bit number: the number cases stop at width 8. The caller
// passes the whole 64-byte block, with the code and its zero byte inside.
constexpr RequestField kGiftCodeFields[] = {{2, 64, "gift code[63]"}};
// Both fields are u32, so nothing in the send would notice the serial and the status being
// exchanged; the order of the values is the only guide.
constexpr RequestField kFriendStatusAnswerFields[] = {{2, 4, "friend serial"}, {6, 4, "own status"}};
// Friends and friend groups: names in 33-byte fields, the friend list's owner id, a friend's key.
constexpr RequestField kFriendInviteFields[] = {{2, 33, "name[32]"}, {35, 4, "friend-list owner id"}};
// The owner id stands at 2 here, while in the invitation it follows the 33-byte name at 35.
constexpr RequestField kFriendOwnerFields[] = {{2, 4, "friend-list owner id"}};
// The zero is an ordinary entry that needs its own value. Passing the owner id alone gives one
// value for two entries, and the request is refused.
constexpr RequestField kFriendRefreshFields[] = {{2, 4, "zero"}, {6, 4, "friend-list owner id"}};
constexpr RequestField kFriendKeyFields[] = {{2, 4, "friend key"}};
// The old name goes first. Both fields are 33 bytes wide, so exchanged names would pass the size
// check and ask for the opposite renaming.
constexpr RequestField kFriendGroupRenameFields[] = {{2, 33, "old group name[32]"}, {35, 33, "new group name[32]"}};
// The key comes before the name, which puts the name at 6 and the end at 6 + 33 = 39. Passed in
// the other order, the name would meet a number field and the key a byte field.
constexpr RequestField kFriendGroupMoveFields[] = {{2, 4, "friend key"}, {6, 33, "group name[32]"}};
// The removal names the group by its text alone, in the field and place that the renaming uses for
// the old name.
constexpr RequestField kFriendGroupFields[] = {{2, 33, "group name[32]"}};
// Conversations (rooms of kind 6, private conversations of kind 8).
constexpr RequestField kChatRoomOpenFields[] = {
    {2, 4, "zero"}, {6, 1, "kind (6 room, 8 private)"}, {7, 4, "zero"}, {11, 65, "room name[64]"}, {76, 4, "friend's character id"}};
// The head of the opening request (288) cut off after the kind: the kind is at 6 in both, and the
// list request ends at 7.
constexpr RequestField kChatRoomListFields[] = {{2, 4, "zero"}, {6, 1, "kind 6"}};
// Shared by requests 292 and 293, so adding and removing a member differ in the out id alone. The
// character comes first and the conversation second; both are u32, and an exchange would not be
// caught.
constexpr RequestField kChatRoomMemberFields[] = {{2, 4, "character id"}, {6, 4, "conversation id"}};
// The two zeros are entries of their own, so the sender passes four values: 0, 0, the room id and
// the new master's id. They fill 2 to 14.
constexpr RequestField kChatRoomMasterFields[] = {{2, 4, "zero"}, {6, 1, "zero"}, {7, 4, "room id"}, {11, 4, "new master's character id"}};
// The item senders: the caller's values in the fields the layout names.
constexpr RequestField kItemSlotCommandFields[] = {{2, 2, "first value"}, {4, 4, "second value"}};
// Offsets and widths equal those of the item slot command; the labels differ. The slot is 16 bits
// wide and the value starts right after it, at 4.
constexpr RequestField kItemCommandFields[] = {{2, 2, "bag slot"}, {4, 4, "value"}};
// The slot is a single byte and can name slots 0 to 255; a higher slot needs the large form below.
// The serial is 8 bytes wide and reaches the u64 write without being cut to 32 bits.
constexpr RequestField kUseItemFields[] = {{2, 1, "bag slot"}, {3, 4, "target"}, {7, 8, "item serial"}};
// Widening the slot from 1 to 4 bytes moves what follows by 3: the target from 3 to 6, the serial
// from 7 to 10 and the end from 15 to 18. The order of the values stays the same, so a sender can
// pass the same list to either form.
constexpr RequestField kUseItemLargeFields[] = {{2, 4, "bag slot"}, {6, 4, "target"}, {10, 8, "item serial"}};
// Used by the bank transfer (56) and by dropping or splitting (57). The first two values have 16
// bits each, and the third is a u32 at 6.
constexpr RequestField kThreeValueFields[] = {{2, 2, "first value"}, {4, 2, "second value"}, {6, 4, "third value"}};
// Shared by the use notice (316) and the use of an item on an item (358).
constexpr RequestField kItemValueFields[] = {{2, 4, "value"}};
// The player trade: the invited or inviting player, a trade slot with the offered item's serial,
// the offered money.
constexpr RequestField kInviterIdFields[] = {{2, 4, "character id of the inviting player"}};
// The slot takes 4 bytes although its range is 0 to 7. SendFixedRequest does not test the range;
// it is a rule for the sender.
constexpr RequestField kTradeDropFields[] = {{2, 4, "trade slot 0 to 7"}, {6, 8, "item serial"}};
// A u32 reaches 4,294,967,295, past the 2,000,000,000 of kMoneyLimit in request_guards.h, so the
// width of the field does not express the money rule.
constexpr RequestField kTradeMoneyFields[] = {{2, 4, "amount of money"}};
// The repair window's selected row: its first two words.
constexpr RequestField kRepairRowFields[] = {{2, 4, "first word of the repair row"}, {6, 4, "second word of the repair row"}};
constexpr RequestField kMakeStartFields[] = {{2, 4, "recipe id"}};
constexpr RequestField kStallOwnerFields[] = {{2, 4, "stall owner's character id"}};
// The count is a full u32 at 6, unlike the one-byte and two-byte counts and slots of some other
// requests.
constexpr RequestField kExchangeConfirmFields[] = {{2, 4, "exchange key"}, {6, 4, "count"}};
constexpr RequestField kTreasureMapFields[] = {{2, 4, "treasure map id"}};
// Quest ids are 16 bits wide here as in messages 34, 412 and 413, which makes the request 4 bytes
// long.
constexpr RequestField kQuestJumpFields[] = {{2, 2, "quest id"}};
// Three u32 values at 2, 6 and 10. The source goes before the target, and exchanging them would
// describe the move backwards without any check failing.
constexpr RequestField kStarCardMoveFields[] = {{2, 4, "move code"}, {6, 4, "source index"}, {10, 4, "target index"}};
constexpr RequestField kStarCardExchangeFields[] = {{2, 4, "a"}, {6, 4, "b"}};
// The house deed's requests: the deed's item id, and the password's digest (the hex MD5 of its
// hex MD5, 32 digits and a zero byte).
constexpr RequestField kHouseDeedFields[] = {{2, 4, "deed item id"}};
// The byte labelled 0 is not filled in by the table: the sender passes three values, with the 0 as
// the second. It moves the count to the odd offset 7.
constexpr RequestField kMallBuyFields[] = {{2, 4, "mall id"}, {6, 1, "0"}, {7, 4, "count"}};
// The gift has no count field; the receiver's name follows the mall id directly and the request
// ends at 6 + 33 = 39.
constexpr RequestField kMallGiveFields[] = {{2, 4, "mall id"}, {6, 33, "receiver name[32]"}};
// An order id is 64 bits wide. With width 4 the send would cast it to uint32_t and lose its upper
// half.
constexpr RequestField kFinalizeTxnFields[] = {{2, 8, "order id"}};
// A Steam id is a 64-bit number, so it takes 2 to 9 and the 32-bit product id starts at 10.
constexpr RequestField kSteamPurchaseFields[] = {{2, 8, "Steam id"}, {10, 4, "product id"}};
constexpr RequestField kRewardClaimFields[] = {{2, 4, "activity id"}, {6, 4, "condition key"}};
// The 32 hex digits and the zero byte fill the 33 bytes exactly. The digest is passed finished:
// nothing on the way through SendFixedRequest computes it.
constexpr RequestField kHousePasswordFields[] = {{2, 4, "deed item id"}, {6, 33, "password digest[32]"}};
// Five u32 values in a row: 2 + 5 * 4 = 22 bytes. The labels number them, and their order in the
// call is their order in the request.
constexpr RequestField kFurnitureRecycleFields[] = {
    {2, 4, "slot value 1"}, {6, 4, "slot value 2"}, {10, 4, "slot value 3"}, {14, 4, "slot value 4"}, {18, 4, "slot value 5"}};
constexpr RequestField kVoteNotePageFields[] = {{2, 2, "page"}};
// The index byte moves the sender id to 3 and the digest to 7, so the request ends at 40, one byte
// more than the two password requests without an index.
constexpr RequestField kGoToSenderHouseFields[] = {{2, 1, "note index"}, {3, 4, "sender id"}, {7, 33, "password digest[32]"}};
// Three different widths, packed: a byte at 2, a u16 at 3 and a u32 at 5, ending at 9. A ranking
// row is limited to 65535 by its two bytes.
constexpr RequestField kGoToBillboardHouseFields[] = {{2, 1, "ranking kind"}, {3, 2, "row"}, {5, 4, "house key"}};
// Offsets and widths match kHousePasswordFields, but the first number is a house id and not the
// item id of a deed.
constexpr RequestField kHouseEntryPasswordFields[] = {{2, 4, "house id"}, {6, 33, "password digest[32]"}};
// Shared by watering, fertilizing and harvesting (333 to 335); the work is chosen by the out id,
// not by a value in the request.
constexpr RequestField kFarmFields[] = {{2, 4, "farm value"}};
// The two counters have one byte each, at 10 and 11, and can carry values up to 255. The countdown
// follows at 12 and the text fills 16 to 48, so the length is 49.
constexpr RequestField kQuizAnswerFields[] = {{2, 4, "question id"},     {6, 4, "answer"},
                                              {10, 1, "first counter"},  {11, 1, "second counter"},
                                              {12, 4, "question countdown"}, {16, 33, "answer text[32]"}};
// The second password: digit counts and digits (one u32 each, room for 33), and the digest of
// the account password when a second password is first set.
constexpr RequestField kSafeVerifyDigitFields[] = {{2, 4, "digit count"}, {6, 132, "digits (u32 each)"}};
// The digit block is 33 * 4 = 132 bytes and is always passed at that size; the count before it
// says how many entries matter. The digest in front moves the count to 35 and the digits to 39,
// ending at 39 + 132 = 171.
constexpr RequestField kSafeVerifySetFields[] = {
    {2, 33, "MD5 hex digest of the first text, or zero"}, {35, 4, "digit count"}, {39, 132, "digits (u32 each)"}};
// Two groups of a count and its digits, 4 + 132 = 136 bytes each: the first starts at 2, the
// second at 138, and the request ends at 274. The old password goes first. The groups have the
// same widths, so passing them the wrong way round would not be refused.
constexpr RequestField kSafeVerifyChangeFields[] = {{2, 4, "old digit count"},
                                                    {6, 132, "old digits (u32 each)"},
                                                    {138, 4, "new digit count"},
                                                    {142, 132, "new digits (u32 each)"}};
// The party, guild and marriage requests: names in 33-byte fields.
constexpr RequestField kGroupInviteFields[] = {{2, 33, "name[32]"}, {35, 1, "loot rule"}};
// The kind is a u32 at 35, where the party invitation has a one-byte loot rule; that accounts for
// 39 bytes against 36.
constexpr RequestField kCreateGuildFields[] = {{2, 33, "guild name[32]"}, {35, 4, "guild kind"}};
// Used by the guild invitation (66) and again by the guild search (364), where the text is the
// guild looked for; the plain label fits both.
constexpr RequestField kGuildInviteFields[] = {{2, 33, "name[32]"}};
// The answer byte comes before the question id it belongs to, so the id lies at 3 to 6.
constexpr RequestField kMarryAnswerFields[] = {{2, 1, "answer (1 yes, 0 no)"}, {3, 4, "question id"}};
// Mixed widths, packed: a u32 at 2, a byte at 6 and a u16 at 7, ending at 9.
constexpr RequestField kGvGMaterialFields[] = {{2, 4, "first value"}, {6, 1, "second value"}, {7, 2, "third value"}};
// The selected guild-versus-guild battle: its round (counted from 1) less 1, its id and its value.
constexpr RequestField kGvGBattleFields[] = {{2, 1, "round - 1"}, {3, 4, "battle id"}, {7, 4, "battle value"}};
}  // namespace

// A layout holds the out id, the length and the field table. The length is written by hand, and
// SendFixedRequest hands it to the writer without deriving it, so it has to equal the end of the
// last field: here 6 + 4 = 10. Whoever changes a table has to correct the length in the layouts
// that use it and the same number in their rows of kRequestIndex.
const RequestLayout kRepairOneLayout = {59, 10, kRepairRowFields};
// An empty table means that nothing follows the first two bytes. Such a layout is sent with an
// empty value list; passing a value fails the count check.
const RequestLayout kRepairAllLayout = {60, 2, {}};
const RequestLayout kSaleCloseLayout = {35, 2, {}};
const RequestLayout kSaleTradeWndLayout = {36, 6, kStallOwnerFields};
const RequestLayout kExchangeConfirmLayout = {328, 10, kExchangeConfirmFields};
const RequestLayout kMakeStartLayout = {54, 6, kMakeStartFields};
const RequestLayout kMakeStopLayout = {55, 2, {}};
const RequestLayout kTradeInviteLayout = {43, 6, kCharacterIdFields};
// Accepting uses the inviter's id, as refusing (53) does below; the invitation itself (43) carries
// the id of the character being invited.
const RequestLayout kTradeInviteOkLayout = {44, 6, kInviterIdFields};
const RequestLayout kTradeCloseLayout = {48, 2, {}};
// Locking the own offer (49) and concluding the trade (52) are both 2 bytes without fields, so the
// out id is the whole difference between the two steps.
const RequestLayout kTradeSetOkLayout = {49, 2, {}};
const RequestLayout kTradeDropLayout = {50, 14, kTradeDropFields};
const RequestLayout kTradeMoneyLayout = {51, 6, kTradeMoneyFields};
const RequestLayout kTradeTradeLayout = {52, 2, {}};
const RequestLayout kTradeRejectLayout = {53, 6, kInviterIdFields};
const RequestLayout kSafeVerifySetLayout = {70, 171, kSafeVerifySetFields};
const RequestLayout kSafeVerifyChangeLayout = {71, 274, kSafeVerifyChangeFields};
// Deleting (72) and entering (73) the second password share one table and one length. The two
// layouts are interchangeable for the checks in SendFixedRequest, so taking the wrong one would
// send a valid request with the other effect.
const RequestLayout kSafeVerifyDeleteLayout = {72, 138, kSafeVerifyDigitFields};
const RequestLayout kSafeVerifyLayout = {73, 138, kSafeVerifyDigitFields};

const RequestLayout kGroupInviteLayout = {23, 36, kGroupInviteFields};
// The party command borrows the table of the generic command (22): a command byte at 2 and a u32
// at 3.
const RequestLayout kGroupCommandLayout = {24, 7, kNetCommandFields};
const RequestLayout kCreateGuildLayout = {65, 39, kCreateGuildFields};
const RequestLayout kGuildInviteLayout = {66, 35, kGuildInviteFields};
const RequestLayout kMarryAnswerLayout = {76, 7, kMarryAnswerFields};
const RequestLayout kGvGMaterialLayout = {346, 9, kGvGMaterialFields};
const RequestLayout kGvGInfoLayout = {343, 2, {}};
// Check-in (344) and attendance (345) describe the battle with the same three values, so one value
// list can serve either layout.
const RequestLayout kGvGCheckInLayout = {344, 11, kGvGBattleFields};
const RequestLayout kGvGAttendLayout = {345, 11, kGvGBattleFields};
// The search borrows the table of the guild invitation, so its text is limited to 32 bytes with
// the zero byte after it.
const RequestLayout kGuildApplySearchLayout = {364, 35, kGuildInviteFields};

const RequestLayout kLeaveGameLayout = {17, 2, {}};
const RequestLayout kCloseHouseLayout = {313, 2, {}};
const RequestLayout kNetCommandLayout = {22, 7, kNetCommandFields};
const RequestLayout kNetCommand2Layout = {47, 11, kNetCommand2Fields};
const RequestLayout kQuickKeyLayout = {68, 13, kQuickKeyFields};
const RequestLayout kTalkActionLayout = {11, 3, kTalkActionFields};
// Six values: the digest as a block of 16 bytes, then the zero byte and four u32 values. The
// fields run from 2 to 34, which gives the length 35.
const RequestLayout kEnterStageLayout = {2, 35, kEnterStageFields};
const RequestLayout kStageReadyLayout = {3, 2, {}};
const RequestLayout kStageLoadedLayout = {9, 2, {}};
const RequestLayout kReconnectLayout = {323, 2, {}};
const RequestLayout kCommand7Layout = {7, 3, kValueFields};
const RequestLayout kCommand12Layout = {12, 3, kDirectionFields};
const RequestLayout kCommand13Layout = {13, 11, kCommand13Fields};
const RequestLayout kCommand45Layout = {45, 10, kCommand45Fields};
// One field of nine bytes after the first two: 2 + 9 = 11.
const RequestLayout kCommand58Layout = {58, 11, kCommand58Fields};
const RequestLayout kPetRenameLayout = {61, 27, kPetRenameFields};
const RequestLayout kPetCommandLayout = {62, 3, kPetCommandFields};
const RequestLayout kSecondNameLayout = {64, 35, kSecondNameFields};
const RequestLayout kCaptchaAnswerLayout = {69, 19, kCaptchaAnswerFields};
const RequestLayout kCommand77Layout = {77, 36, kCommand77Fields};
const RequestLayout kAutoFightCheckLayout = {78, 2, {}};
const RequestLayout kObjectInfoLayout = {79, 6, kObjectIdFields};
const RequestLayout kViewEquipLayout = {80, 6, kCharacterIdFields};
const RequestLayout kPickupTowerLayout = {302, 6, kTowerIdFields};
const RequestLayout kCommand318Layout = {318, 6, kCommand318Fields};
const RequestLayout kFuseLayout = {327, 11, kFuseFields};
// The names do not say what the index does: there, 356 is the roulette spin and 357 the free-spin
// information. The spin is the longer one, with its free or paid byte at 6.
const RequestLayout kTimeLimitBuyCountLayout = {356, 7, kRouletteSpinFields};
const RequestLayout kTimeLimitBuyLayout = {357, 6, kRouletteIdFields};
const RequestLayout kChangeSlotSettingLayout = {348, 15, kSlotSettingFields};
const RequestLayout kPetSuitStyleLayout = {350, 3, kPetSuitStyleFields};
// The own-name request (355) further down uses the same table and length under another out id.
const RequestLayout kMailListLayout = {257, 39, kMailListFields};
const RequestLayout kMailReadLayout = {258, 43, kMailValueFields};
const RequestLayout kMailDeleteLayout = {259, 43, kMailValueFields};
const RequestLayout kSystemMailListLayout = {267, 2, {}};
const RequestLayout kSystemMailReadLayout = {268, 6, kMailIdFields};
const RequestLayout kSystemMailTakeLayout = {269, 6, kMailIdFields};
const RequestLayout kSystemMailDeleteLayout = {270, 6, kMailIdFields};
// Taking (353) and the pending request (354) have out ids far from 257 to 259 but the 43-byte form
// of reading and deleting.
const RequestLayout kMailTakeLayout = {353, 43, kMailValueFields};
const RequestLayout kMailPendingLayout = {354, 43, kMailValueFields};
const RequestLayout kBlacklistAddLayout = {262, 72, kBlacklistAddFields};
const RequestLayout kMailZeroLayout = {264, 39, kMailZeroFields};
const RequestLayout kMailOwnNameLayout = {355, 39, kMailListFields};
const RequestLayout kGiftCodeLayout = {361, 66, kGiftCodeFields};
const RequestLayout kFriendStatusAnswerLayout = {26, 10, kFriendStatusAnswerFields};
const RequestLayout kFriendRefuseLayout = {28, 2, {}};
const RequestLayout kFriendInviteLayout = {25, 39, kFriendInviteFields};
const RequestLayout kFriendAcceptLayout = {27, 6, kFriendOwnerFields};
const RequestLayout kFriendRefreshLayout = {29, 10, kFriendRefreshFields};
const RequestLayout kFriendRemoveLayout = {30, 6, kFriendKeyFields};
const RequestLayout kFriendGroupRenameLayout = {31, 68, kFriendGroupRenameFields};
const RequestLayout kFriendGroupMoveLayout = {32, 39, kFriendGroupMoveFields};
const RequestLayout kFriendGroupRemoveLayout = {33, 35, kFriendGroupFields};
// Removal reuses the table for adding, so the name stands at 39 again and the 39 bytes before it
// have to be supplied too.
const RequestLayout kBlacklistRemoveLayout = {263, 72, kBlacklistAddFields};
// Rooms and private conversations share this form: the kind at 6 tells them apart, and the room
// name and friend's id both have a place in it. The length is 76 + 4 = 80.
const RequestLayout kChatRoomOpenLayout = {288, 80, kChatRoomOpenFields};
const RequestLayout kChatRoomListLayout = {290, 7, kChatRoomListFields};
const RequestLayout kChatRoomAddLayout = {292, 10, kChatRoomMemberFields};
const RequestLayout kChatRoomRemoveLayout = {293, 10, kChatRoomMemberFields};
const RequestLayout kChatRoomMasterLayout = {297, 15, kChatRoomMasterFields};
// Out-id 18's u32 at 4 ends at 8: the request is 8 bytes long (a 6-byte form is older).
const RequestLayout kItemSlotCommandLayout = {18, 8, kItemSlotCommandFields};
const RequestLayout kItemCommandLayout = {19, 8, kItemCommandFields};
// The index gives SendUseItem as the sender of both this request and the large form (306), the bag
// slot deciding between them: slot 255 still fits here, and 256 needs the other.
const RequestLayout kUseItemLayout = {46, 15, kUseItemFields};
const RequestLayout kUseItemLargeLayout = {306, 18, kUseItemLargeFields};
// The bank transfer and request 57 have the same table and length; a change to suit one of them
// needs a table of its own.
const RequestLayout kBankTransferLayout = {56, 10, kThreeValueFields};
const RequestLayout kCommand57Layout = {57, 10, kThreeValueFields};
const RequestLayout kCommand316Layout = {316, 6, kItemValueFields};
const RequestLayout kUseItem2ItemConfirmLayout = {358, 6, kItemValueFields};
const RequestLayout kDeleteTreasureMapLayout = {298, 6, kTreasureMapFields};
const RequestLayout kQuestJumpLayout = {360, 4, kQuestJumpFields};
// The event windows: travel to a daily-event map or a jump map, the daily-event data, the quiz.
constexpr RequestField kDailyEventMapFields[] = {{2, 4, "map value"}};
constexpr RequestField kJumpMapFields[] = {{2, 4, "jump map id"}};
constexpr RequestField kQuizJoinFields[] = {{2, 1, "guild beautify item in use (1) or not (0)"},
                                            {3, 1, "guild experience bell in use (1) or not (0)"}};
const RequestLayout kDailyEventMapLayout = {330, 6, kDailyEventMapFields};
const RequestLayout kDailyEventDataLayout = {331, 2, {}};
const RequestLayout kQuizMapLayout = {336, 2, {}};
const RequestLayout kJumpMapLayout = {337, 6, kJumpMapFields};
// Two flag bytes at 2 and 3 make this request 4 bytes long. Each flag is a separate value; they
// are not bits of one byte.
const RequestLayout kQuizJoinLayout = {338, 4, kQuizJoinFields};
const RequestLayout kQuizHeartLayout = {340, 2, {}};
const RequestLayout kQuizStarLayout = {341, 2, {}};
const RequestLayout kStarCardMoveLayout = {351, 14, kStarCardMoveFields};
const RequestLayout kStarCardExchangeLayout = {352, 10, kStarCardExchangeFields};
const RequestLayout kFurnishHouseLayout = {310, 6, kHouseDeedFields};
// 6 + 33 = 39, the same size as the house entry request (314), whose first field means something
// else.
const RequestLayout kHousePasswordLayout = {311, 39, kHousePasswordFields};
const RequestLayout kQuizAnswerLayout = {339, 49, kQuizAnswerFields};
const RequestLayout kLeaveHouseLayout = {312, 2, {}};
const RequestLayout kFurnitureRecycleLayout = {317, 22, kFurnitureRecycleFields};
const RequestLayout kVoteNotePageLayout = {320, 4, kVoteNotePageFields};
const RequestLayout kGoToSenderHouseLayout = {321, 40, kGoToSenderHouseFields};
const RequestLayout kGoToBillboardHouseLayout = {322, 9, kGoToBillboardHouseFields};
const RequestLayout kHouseEntryPasswordLayout = {314, 39, kHouseEntryPasswordFields};
const RequestLayout kEnterFarmMapLayout = {332, 2, {}};
// The three farm requests carry one u32 and differ in the out id; entering the farm map (332)
// carries nothing.
const RequestLayout kFarmWaterLayout = {333, 6, kFarmFields};
const RequestLayout kFarmFertilizeLayout = {334, 6, kFarmFields};
const RequestLayout kFarmHarvestLayout = {335, 6, kFarmFields};
const RequestLayout kMallBuyLayout = {299, 11, kMallBuyFields};
const RequestLayout kMallGiveLayout = {300, 39, kMallGiveFields};
const RequestLayout kMallOpenLayout = {301, 2, {}};
const RequestLayout kFinalizeTxnLayout = {363, 10, kFinalizeTxnFields};
const RequestLayout kSteamPurchaseLayout = {362, 14, kSteamPurchaseFields};
const RequestLayout kIapProductListLayout = {365, 2, {}};
const RequestLayout kPlatformTokenLayout = {366, 2, {}};
const RequestLayout kRewardClaimLayout = {367, 10, kRewardClaimFields};

namespace {
// A row gives the out id, its purpose, the length, the senders, their area, a flag and the layout.
// The flag is false for two rows: the timing report (15) and the six-byte form of 256. Where a
// layout is given, the row repeats its length, so both have to change together. Without a layout
// the length is 0, except for the vote (319) with 259. Rows are in ascending order of the id, but
// an id may recur: 16 has a row for each sub-command or pair of them, and 256 has two forms.
const RequestIndexRow kRequestIndex[] = {
    {1, "chat line, or an unrecognised slash command", 0, "SendChat", "chat", true, nullptr},
    {2, "enter the map with the chosen character", 35, "SendEnterStage", "world entry", true, &kEnterStageLayout},
    {3, "stage ready", 2, "SendStageReady", "world entry", true, &kStageReadyLayout},
    {7, "one-byte action of the own character", 3, "SendCommand7", "world actions", true, &kCommand7Layout},
    {9, "stage loaded after a map change", 2, "SendStageLoaded", "world entry", true, &kStageLoadedLayout},
    {11, "talk action", 3, "SendTalkAction", "world actions", true, &kTalkActionLayout},
    {12, "facing direction", 3, "SendCommand12", "world actions", true, &kCommand12Layout},
    {13, "object action", 11, "SendCommand13", "world actions", true, &kCommand13Layout},
    {14, "speech line", 0, "CStageProc::SendSay", "chat", true, nullptr},
    {15, "timing report (a protection check this client does not send)", 0, "", "frame", false, nullptr},
    {16, "game command, sub-command 0: invite a player to a mini game", 0, "CStageProc::SendGameInvite", "party and guild", true, nullptr},
    {16, "game command, sub-command 1: join a mini game", 0, "CStageProc::SendJoinMiniGame", "party and guild", true, nullptr},
    {16, "game command, sub-command 2: leave the mini game", 0, "CStageProc::SendLeaveGame", "party and guild", true, nullptr},
    {16, "game command, sub-command 3: start the mini game", 0, "CStageProc::SendDoStart", "party and guild", true, nullptr},
    {16, "game command, sub-commands 21 and 34: give up, surrender", 0, "game.giveup01, game.game04surrender", "mini-game windows", true, nullptr},
    {16, "game command, sub-command 20: the stone game's move {i32 column, i32 row}, length 12", 0, "CMiniGame01::OnMouse", "mini-game windows", true, nullptr},
    {16, "game command, sub-command 30: the number grid's 25 numbers (i32 each, cell order), length 104", 0, "game.sendstart", "mini-game windows", true, nullptr},
    {16, "game command, sub-command 31: a number called {i32 number, i32 cell}, length 12", 0, "CMiniGame02::OnMouse", "mini-game windows", true, nullptr},
    {16, "game command, sub-command 25: the card game's play {u8 free lead, i32 hand type, 5 x i32 card values}, length 29", 0, "game.selectok03", "mini-game windows", true, nullptr},
    {16, "game command, sub-command 26: the card game's pass, length 4", 0, "game.pass03", "mini-game windows", true, nullptr},
    {16, "game command, sub-command 32: the flipping-stones move {i32 column, i32 row, u8 pass}, length 13", 0, "CMiniGame04::OnMouse, game.game04pass", "mini-game windows", true, nullptr},
    {16, "game command, sub-command 33: the flipping-stones move check's answer {i32 mode, u8 no move, u8 repeated}, length 10", 0, "CMiniGame04 (message 31, sub-command 37)", "mini-game windows", true, nullptr},
    {17, "leave the game world", 2, "CStageProc::LeaveGame", "stage proc", true, &kLeaveGameLayout},
    {18, "item slot command (8 bytes: the u32 at 4 ends at 8)", 8, "SendItemSlotCommand", "items", true, &kItemSlotCommandLayout},
    {19, "item command", 8, "SendItemCommand", "items", true, &kItemCommandLayout},
    {22, "generic command {command, value}", 7, "SendNetCommand", "items", true, &kNetCommandLayout},
    {23, "invite a player to the party", 36, "SendGroupInvite", "party and guild", true, &kGroupInviteLayout},
    {24, "party command", 7, "SendGroupCommand", "party and guild", true, &kGroupCommandLayout},
    {25, "invite a friend by name", 39, "CStageProc::SendFriendInviteByName", "friends", true, &kFriendInviteLayout},
    {26, "answer a friend's on-line message with the own status", 10, "CStageProc::OnFriendUpdate", "friends", true, &kFriendStatusAnswerLayout},
    {27, "accept a friend invitation", 6, "CStageProc::SendFriendAccept", "friends", true, &kFriendAcceptLayout},
    {28, "refuse a friend invitation", 2, "CStageProc::SendFriendCancel, CStageProc::OnFriendRequest", "friends", true, &kFriendRefuseLayout},
    {29, "friend list refresh", 10, "CStageProc::OnSocialTimer", "friends", true, &kFriendRefreshLayout},
    {30, "remove a friend", 6, "CStageProc::SendFriendRemove", "friends", true, &kFriendRemoveLayout},
    {31, "rename a friend group", 68, "CStageProc::SendFriendGroupName", "friends", true, &kFriendGroupRenameLayout},
    {32, "move a friend to a group", 39, "CStageProc::SendFriendGroupChange", "friends", true, &kFriendGroupMoveLayout},
    {33, "remove a friend group", 35, "CStageProc::SendFriendGroupRemove", "friends", true, &kFriendGroupRemoveLayout},
    {34, "open the own stall {s, b, own id, message[96], s + b x {id low, id high, count, price}}", 0, "CStageProc::SendSaleStartOk", "shops and stalls", true, nullptr},
    {35, "close the own stall", 2, "CStageProc::SendSaleCloseOk", "shops and stalls", true, &kSaleCloseLayout},
    {36, "look at another player's stall", 6, "CStageProc::SendSaleTradeWnd", "shops and stalls", true, &kSaleTradeWndLayout},
    {37, "buy from a stall {owner, n, n x {serial low, serial high, count}}", 0, "CStageProc::SendSaleTradeBuyConfirm", "shops and stalls", true, nullptr},
    {38, "sell to a stall {owner, n, n x {item id, amount}}", 0, "CStageProc::SendSaleTradeSellConfirm", "shops and stalls", true, nullptr},
    {39, "buy from the NPC shop {n, n x {item id, count}}", 0, "CStageProc::SendNpcSaleBuyConfirm", "shops and stalls", true, nullptr},
    {40, "sell to the NPC shop {n, n x {serial low, serial high, count}}", 0, "CStageProc::SendNpcSaleSellConfirm", "shops and stalls", true, nullptr},
    {43, "invite a player to trade", 6, "CStageProc::SendTradeInvite", "trade", true, &kTradeInviteLayout},
    {44, "accept a trade invitation", 6, "CStageProc::SendTradeInviteOk", "trade", true, &kTradeInviteOkLayout},
    {45, "target position in map pixels (as the map click has it)", 10, "SendCommand45", "world actions", true, &kCommand45Layout},
    {46, "use an item (bag slot 0..255)", 15, "SendUseItem", "items", true, &kUseItemLayout},
    {47, "generic command {command, value, value}", 11, "SendNetCommand2", "items", true, &kNetCommand2Layout},
    {48, "cancel the trade", 2, "CStageProc::SendTradeClose", "trade", true, &kTradeCloseLayout},
    {49, "lock the own trade offer", 2, "CStageProc::SendTradeSetOk", "trade", true, &kTradeSetOkLayout},
    {50, "put an item into the trade", 14, "CStageProc::SendTradeDrop", "trade", true, &kTradeDropLayout},
    {51, "put money into the trade", 6, "CStageProc::SendTradeMoney", "trade", true, &kTradeMoneyLayout},
    {52, "conclude the trade", 2, "CStageProc::SendTradeTrade", "trade", true, &kTradeTradeLayout},
    {53, "refuse a trade invitation", 6, "CStageProc::SendTradeReject, CStageProc::OnTradeRequest", "trade", true, &kTradeRejectLayout},
    {54, "start making {recipe id of the first queued order}", 6, "CStageProc::SendMakeStart", "shops and stalls", true, &kMakeStartLayout},
    {55, "stop making", 2, "CStageProc::SendMakeStop", "shops and stalls", true, &kMakeStopLayout},
    {56, "bank transfer", 10, "SendBankTransfer", "items", true, &kBankTransferLayout},
    {57, "drop or split a carried item", 10, "SendCommand57", "items", true, &kCommand57Layout},
    {58, "nine-byte selection", 11, "SendCommand58", "world actions", true, &kCommand58Layout},
    {59, "repair one item {first, second word of the selected repair row}", 10, "CStageProc::SendRepairOne", "shops and stalls", true, &kRepairOneLayout},
    {60, "repair all items", 2, "CStageProc::SendRepairAll", "shops and stalls", true, &kRepairAllLayout},
    {61, "rename the summoned pet", 27, "CStageProc::SendPetRename", "world actions", true, &kPetRenameLayout},
    {62, "pet command", 3, "CStageProc::SendPetCommand", "world actions", true, &kPetCommandLayout},
    {63, "guild logo", 0, "SendDefaultGuildLogo; CStageProc::UploadGuildLogo", "party and guild", true, nullptr},
    {64, "second name text", 35, "SendSecondNameChange", "world actions", true, &kSecondNameLayout},
    {65, "create a guild", 39, "SendCreateGuild", "party and guild", true, &kCreateGuildLayout},
    {66, "invite a player to the guild", 35, "CStageProc::SendGuildInvite", "party and guild", true, &kGuildInviteLayout},
    {67, "guild command (23 bytes, or 23 + the text with its zero byte)", 0, "SendGuildCommand; CStageProc::OnGuildCheck", "party and guild", true, nullptr},
    {68, "quick-key change", 13, "CStageProc::SendQuickKey", "skill windows", true, &kQuickKeyLayout},
    {69, "captcha answer", 19, "CStageProc::SendAnswerCaptcha", "world actions", true, &kCaptchaAnswerLayout},
    {70, "set the second password", 171, "CStageProc::SendSafeVerifyChange", "second password windows", true, &kSafeVerifySetLayout},
    {71, "change the second password", 274, "CStageProc::SendSafeVerifyChange", "second password windows", true, &kSafeVerifyChangeLayout},
    {72, "delete the second password", 138, "SendSafeVerifyDelete", "second password windows", true, &kSafeVerifyDeleteLayout},
    {73, "enter the second password", 138, "SendSafeVerify", "second password windows", true, &kSafeVerifyLayout},
    {74, "resurrect pets", 0, "CStageProc::SendPetResurrect", "world actions", true, nullptr},
    {75, "guild contribution", 0, "CStageProc::SendGuildContrib", "party and guild", true, nullptr},
    {76, "marriage answer", 7, "CStageProc::SendMarryAskCancel", "party and guild", true, &kMarryAnswerLayout},
    {77, "named one-byte command", 36, "SendCommand77", "world actions", true, &kCommand77Layout},
    {78, "auto-fight check", 2, "SendAutoFightCheck", "world actions", true, &kAutoFightCheckLayout},
    {79, "ask about an object not in view", 6, "RequestObjectInfo", "world actions", true, &kObjectInfoLayout},
    {80, "view another player's equipment", 6, "CStageProc::SendViewOtherPlayerEquip", "world actions", true, &kViewEquipLayout},
    {256, "six-byte request of an object owned by the stage proc", 0, "a stage-proc member", "stage proc", false, nullptr},
    {256, "send a mail (receiver, copy names, subject, body)", 0, "CStageProc::SendMail", "mail", true, nullptr},
    {257, "the normal-mail list", 39, "SendMailListRequest", "mail", true, &kMailListLayout},
    {258, "a normal mail's body", 43, "SendMailReadRequest", "mail", true, &kMailReadLayout},
    {259, "delete a normal mail", 43, "SendMailDeleteRequest", "mail", true, &kMailDeleteLayout},
    {262, "put a name on the black list", 72, "CStageProc::SendBlacklistAdd", "friends", true, &kBlacklistAddLayout},
    {263, "take a name off the black list", 72, "CStageProc::SendBlacklistRemove", "friends", true, &kBlacklistRemoveLayout},
    {264, "mail request with a zero byte (no caller)", 39, "SendMailZeroRequest", "mail", true, &kMailZeroLayout},
    {267, "the system-mail list", 2, "SendSystemMailListRequest", "mail", true, &kSystemMailListLayout},
    {268, "a system mail's body", 6, "SendSystemMailReadRequest", "mail", true, &kSystemMailReadLayout},
    {269, "take a system mail's attachments", 6, "SendSystemMailTakeRequest", "mail", true, &kSystemMailTakeLayout},
    {270, "delete a system mail", 6, "SendSystemMailDeleteRequest", "mail", true, &kSystemMailDeleteLayout},
    {288, "open a conversation (room or friend)", 80, "CStageProc::SendChatRoomAdd, CStageProc::SendFriendMessage", "chat", true, &kChatRoomOpenLayout},
    {290, "list the conversation rooms", 7, "CStageProc::SendChatRoomRefresh", "chat", true, &kChatRoomListLayout},
    {292, "join or invite into a conversation", 10, "CStageProc::SendChatRoomJoin, CStageProc::SendMessageInviteOk", "chat", true, &kChatRoomAddLayout},
    {293, "leave a conversation or remove a member", 10, "CStageProc::SendChatRoomLeave, CStageProc::SendChatRoomKick, CStageProc::SendMessageClose", "chat", true, &kChatRoomRemoveLayout},
    {294, "line to a channel or conversation", 0, "CStageProc::SendChannelChat, CStageProc::SendChatRoomText, CStageProc::SendMessageText, CStageProc::OnChatSend", "chat", true, nullptr},
    {295, "whisper", 0, "CStageProc::SendWhisper", "chat", true, nullptr},
    {296, "shout", 0, "SendShout", "chat", true, nullptr},
    {297, "hand a room to another member", 15, "CStageProc::SendChatRoomMaster", "chat", true, &kChatRoomMasterLayout},
    {298, "delete a treasure map", 6, "CStageProc::SendDeleteTreasureMap", "small stage operations", true, &kDeleteTreasureMapLayout},
    {299, "buy in the item mall", 11, "CStageProc::SendMallBuy", "item mall", true, &kMallBuyLayout},
    {300, "give a mall item to another player", 39, "CStageProc::SendMallGive", "item mall", true, &kMallGiveLayout},
    {301, "the item mall opens", 2, "CStageProc::SendMallOpen", "item mall", true, &kMallOpenLayout},
    {302, "pick up the own tower", 6, "CStageProc::SendPickupTower", "world actions", true, &kPickupTowerLayout},
    {303, "invest in a totem", 0, "CStageProc::SendTotemInvestConfirm", "shops and stalls", true, nullptr},
    {306, "use an item (bag slot above 255)", 18, "SendUseItem", "items", true, &kUseItemLargeLayout},
    {307, "line of speech mode 6", 0, "CStageProc::SendSpecialChat", "chat", true, nullptr},
    {308, "word prize exchange", 0, "CStageProc::SendWordBuyConfirm", "shops and stalls", true, nullptr},
    {310, "furnish the own house", 6, "CStageProc::SendFurnishHouse", "house", true, &kFurnishHouseLayout},
    {311, "house password", 39, "CStageProc::SendHousePassword", "house", true, &kHousePasswordLayout},
    {312, "leave the house", 2, "CStageProc::SendLeaveHouse", "house", true, &kLeaveHouseLayout},
    {313, "close the house", 2, "CStageProc::SendCloseHouse", "house", true, &kCloseHouseLayout},
    {314, "try to enter a house", 39, "game.tryentryhouse, game.trypwenterhouse (SendHouseEntryPassword)", "house windows", true, &kHouseEntryPasswordLayout},
    {315, "save the furniture", 0, "HouseArea::SendSaveFurniture", "house", true, nullptr},
    {316, "item use notice", 6, "CStageProc::SendCommand316", "items", true, &kCommand316Layout},
    {317, "recycle furniture", 22, "HouseArea::SendFurnitureRecycle", "house", true, &kFurnitureRecycleLayout},
    {318, "purchase-module request", 6, "CStageProc::SendCommand318", "world actions", true, &kCommand318Layout},
    {319, "cast a vote", 259, "HouseArea::SendTryCastVote", "house", true, nullptr},
    {320, "page of vote notes", 4, "HouseArea::SendVoteNoteChangePage", "house", true, &kVoteNotePageLayout},
    {321, "visit the sender's house", 40, "HouseArea::SendTryGoToSenderHouse; game.listtrypwenterhouse (CStageProc::SendListedHouseEntryPassword)", "house", true, &kGoToSenderHouseLayout},
    {322, "visit a house of the house ranking", 9, "HouseArea::SendGoToBillboardHouse", "house", true, &kGoToBillboardHouseLayout},
    {323, "reconnect after a map change", 2, "CStageProc::OnMapChange", "world entry", true, &kReconnectLayout},
    {327, "fuse the items of the fuse window", 11, "game.fuseok (CItemFuse::SendFuse)", "item windows", true, &kFuseLayout},
    {328, "exchange confirmation {key, count} of one chosen exchange", 10, "CStageProc::SendExchangeConfirm", "shops and stalls", true, &kExchangeConfirmLayout},
    {330, "travel to the daily-event map", 6, "game.gotodailyeventmap (CStageProc::GotoDailyEventMap)", "quest and event windows", true, &kDailyEventMapLayout},
    {331, "daily-event data", 2, "game.getdailyeventdata", "quest and event windows", true, &kDailyEventDataLayout},
    {332, "farm: enter the farm map", 2, "game.enterfarmmap", "house windows", true, &kEnterFarmMapLayout},
    {333, "farm: water", 6, "game.farmwater", "house windows", true, &kFarmWaterLayout},
    {334, "farm: fertilize", 6, "game.farmfertilize", "house windows", true, &kFarmFertilizeLayout},
    {335, "farm: harvest", 6, "game.farmharvest", "house windows", true, &kFarmHarvestLayout},
    {336, "travel to the quiz map", 2, "game.gotoqtmap", "quest and event windows", true, &kQuizMapLayout},
    {337, "travel to a jump map", 6, "game.gotojumpmap (CStageProc::GotoJumpMap)", "quest and event windows", true, &kJumpMapLayout},
    {338, "join the quiz", 4, "game.QTJoin", "quest and event windows", true, &kQuizJoinLayout},
    {339, "quiz answer", 49, "CStageProc::SendQuizAnswer", "stage proc", true, &kQuizAnswerLayout},
    {340, "use a heart", 2, "game.UseHeart", "quest and event windows", true, &kQuizHeartLayout},
    {341, "use a star", 2, "game.UseStar", "quest and event windows", true, &kQuizStarLayout},
    {343, "guild-versus-guild information", 2, "game.getgvginfo", "guild windows", true, &kGvGInfoLayout},
    {344, "guild-versus-guild check-in", 11, "game.gvgcheckin", "guild windows", true, &kGvGCheckInLayout},
    {345, "guild-versus-guild attendance", 11, "game.gvgattend", "guild windows", true, &kGvGAttendLayout},
    {346, "guild-versus-guild material", 9, "CStageProc::SendGvGInfuseMaterial", "party and guild", true, &kGvGMaterialLayout},
    {347, "guild-versus-guild shop purchase {n, n x {key, count}}", 0, "CGvGManager::ConfirmBuy", "guild windows", true, nullptr},
    {348, "slot setting change", 15, "CStageProc::SendChangeSlotSetting", "small stage operations", true, &kChangeSlotSettingLayout},
    {349, "open a pet-equipment use", 0, "game.equipPetUseOpenConfirm", "pet windows", true, nullptr},
    {350, "pet equipment suit", 3, "CStageProc::SendPetSuitStyle, game.updatepetequipsuit, CStageProc::OnPetAppear", "pet windows", true, &kPetSuitStyleLayout},
    {351, "star cards: move a card between areas", 14, "game.starDropItem, game.sendStarSlotChange", "star-card windows", true, &kStarCardMoveLayout},
    {352, "star cards: exchange", 10, "game.sendExchange", "star-card windows", true, &kStarCardExchangeLayout},
    {353, "take a normal mail's attachments", 43, "SendMailTakeRequest", "mail", true, &kMailTakeLayout},
    {354, "after a deletion while mail is pending", 43, "SendMailPendingRequest", "mail", true, &kMailPendingLayout},
    {355, "mail request with the own name (no caller)", 39, "SendMailOwnNameRequest", "mail", true, &kMailOwnNameLayout},
    {356, "roulette spin", 7, "CStageProc::SendTimeLimitBuyCount", "world actions", true, &kTimeLimitBuyCountLayout},
    {357, "roulette free-spin information", 6, "CStageProc::SendTimeLimitBuy", "world actions", true, &kTimeLimitBuyLayout},
    {358, "use an item on an item", 6, "SendUseItem2ItemConfirm", "items", true, &kUseItem2ItemConfirmLayout},
    {359, "translate a chat line", 0, "CStageProc::SendTranslate", "chat", true, nullptr},
    {360, "quest jump", 4, "game.QuestJumpMapGo", "quest and event windows", true, &kQuestJumpLayout},
    {361, "redeem a gift code", 66, "CStageProc::SendGiftCode", "mail", true, &kGiftCodeLayout},
    {362, "store purchase {Steam id, product id}", 14, "StartSteamPurchase", "store purchases", true, &kSteamPurchaseLayout},
    {363, "store purchase authorised", 10, "CStageProc::OnMicroTxnAuthorization", "store purchases", true, &kFinalizeTxnLayout},
    {364, "search a guild to apply to {name[32]}", 35, "CGuildApplyList::Search", "guild windows", true, &kGuildApplySearchLayout},
    {365, "store product list", 2, "RequestIapProductList", "store purchases", true, &kIapProductListLayout},
    {366, "member-site token for the top-up page", 2, "RequestPlatformToken, game.TopUp", "store purchases", true, &kPlatformTokenLayout},
    {367, "claim a reward condition {activity id, condition key}", 10, "CRewardCondInfo::Claim", "reward conditions", true, &kRewardClaimLayout},
    {369, "draw of a vote", 0, "game.OnVtDrawConfirm", "display windows", true, nullptr},
    {370, "lock or unlock items {number, count, count x (serial, slot, container, lock now, lock wanted)}", 0,
     "CItemLockMode::SendRequest", "item lock", true, nullptr},
};
}  // namespace

// The span views the static table, so it stays valid for the whole run and nothing is copied. A
// search by out id has to allow for several matches, as 16 and 256 occur more than once, and a
// reader has to test the layout pointer before following it.
std::span<const RequestIndexRow> RequestIndex() { return kRequestIndex; }

// Builds and sends a request from a layout and a value list that correspond by position. It
// returns false when the number of values or the size of a byte field is wrong, and otherwise the
// result of SendRequest. The labels play no part, so two numbers in the wrong order are not
// noticed.
bool SendFixedRequest(const RequestLayout& layout, std::initializer_list<RequestValue> values) {
    // This test has to come before the loop, which advances through the values once per field
    // without an end check of its own. For example, one value for the two fields of
    // kNetCommandFields would make it read past the list.
    if (values.size() != layout.fields.size()) return false;
    RequestWriter writer(layout.outId, layout.length);
    const RequestValue* value = values.begin();
    for (const RequestField& field : layout.fields) {
        // The width chooses the member that is read: number for 1, 2, 4 and 8, bytes for the rest.
        // A byte block of one of those four widths therefore cannot be described by a table; the
        // present tables have 9, 16, 17, 25, 32, 33, 64, 65 and 132.
        switch (field.width) {
        case 1: writer.u8(field.offset, uint32_t(value->number)); break;
        case 2: writer.u16(field.offset, uint32_t(value->number)); break;
        case 4: writer.u32(field.offset, uint32_t(value->number)); break;
        // The one number case without a cast: item serials, order ids and Steam ids need their
        // upper 32 bits.
        case 8: writer.u64(field.offset, value->number); break;
        default:
            // The block has to fill its field exactly; it is neither padded nor cut here. A 5-byte
            // name for a 33-byte field returns false, and so the sender pads it first. Fields
            // already written are lost with the local writer, and nothing is sent.
            if (value->bytes.size() != field.width) return false;
            writer.bytes(field.offset, value->bytes.data(), value->bytes.size());
            break;
        }
        // Advances together with the field, also after a reserved or zero field, which uses up a
        // value like any other.
        ++value;
    }
    // Reached once the whole table has been written, so a partly filled request does not go out.
    return SendRequest(writer);
}

// SendNetCommand(5, 1000) puts 5 into the byte at 2 and 1000 into the u32 at 3, in a request of 7
// bytes. The command field has one byte, so commands lie between 0 and 255. The result of the send
// is dropped: a caller does not learn whether the request went out.
void SendNetCommand(int command, uint32_t value) { SendFixedRequest(kNetCommandLayout, {uint32_t(command), value}); }
// Goes out under its own id, 47, not as a longer form of 22; the same command number therefore
// belongs to a different request here. The result is dropped as well.
void SendNetCommand2(int command, uint32_t first, uint32_t second) {
    SendFixedRequest(kNetCommand2Layout, {uint32_t(command), first, second});
}

// The action shares the one-byte limit of the commands above, and a failed send is not reported to
// the caller.
void SendTalkAction(int action) { SendFixedRequest(kTalkActionLayout, {uint32_t(action)}); }
