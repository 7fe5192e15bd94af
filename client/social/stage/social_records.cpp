// The stage proc's social record set.
#include "client/social/stage/social_records.h"

#include "client/stage/net/world_requests.h"
#include "client/ui/wnd/soft_cursor.h"

#include "client/social/words/word_filter.h"

#include "client/data/strings/language.h"
#include "client/social/chatroom/chat_room_side.h"
#include "client/social/chatroom/conversation_actions.h"
#include "client/social/friends/friend_actions.h"
#include "client/social/friends/friend_messages.h"
#include "client/social/friends/friend_requests.h"
#include "client/social/guild_apply/guild_apply_rows.h"
#include "client/social/gvg/gvg_rows.h"
#include "client/social/house/house_rows.h"
#include "client/social/mail/mail_messages.h"
#include "client/social/mail/mail_requests.h"
#include "client/social/mail/mail_window.h"
#include "client/social/mall/mall_layout.h"
#include "client/social/translate/translate_rows.h"
#include "client/social/words/word_filter.h"
#include "client/stage/stage_proc.h"

// The translation cache works in the client's language.
SocialRecords::SocialRecords(CStageProc& proc)
    : translate(GetLanguageIndex(), TranslateController::kCacheEntries, &proc), proc_(proc) {
    iapProducts.SetStageProc(&proc);
}

// The GvG manager, then the guild-application lists, go before the records constructed with the
// set.
SocialRecords::~SocialRecords() {
    // Resetting here fixes the order; left alone, the members would be destroyed after this body
    // in the reverse of their declaration.
    gvg.reset();
    guildApplyList.reset();
    guildApplyReviewList.reset();
    iapProducts.Reset();
}

// Which numbers count depends on the code: 841 uses both a and b, 842 only a, 843 neither. Other
// codes are ignored.
void SocialRecords::ShowIapTxnResult(int32_t result, int32_t a, int32_t b) {
    switch (result) {
    case 841: iapProducts.ShowTopUpNotice(a, b); break;
    case 842: iapProducts.ShowValueNotice(a); break;
    case 843: iapProducts.ShowPlainNotice(); break;
    default: break;
    }
}

bool SocialRecords::GetPendingCoin(int index, std::string* name, int32_t* amount, int64_t* time) {
    const auto& records = pendingCoins.Records();
    // On a refused index the outputs are left untouched; each output pointer may be null if its
    // value is not wanted.
    if (index < 0 || size_t(index) >= records.size()) return false;
    const PendingCoinRecord& r = records[size_t(index)];
    if (name) *name = r.name;
    if (amount) *amount = r.amount;
    if (time) *time = r.releaseTime;
    return true;
}

uint32_t SocialRecords::FriendOwnerId() {
    // The id is taken from the own character on first need and then kept. While it is still 0,
    // each call asks again.
    if (!friends.ownerId) friends.ownerId = proc_.Character().Own().id;
    return friends.ownerId;
}

// The setup is matched against the own items' bag as it is now.
bool SocialRecords::LoadStallList(int serverNumber, const char* charName) {
    return stalls.Load(serverNumber, charName, proc_.ownItems);
}

bool SocialRecords::SendPendingFriendRefresh() {
    if (!friends.statusPending) return false;
    // Cleared before sending, so one pending mark leads to one request, even when the send reports
    // failure.
    friends.statusPending = false;
    return SendFriendRefreshRequest(FriendOwnerId());
}

bool SocialRecords::AddToNameList(int set, const char* name) {
    // Whisper partners go through FriendActions instead of straight into the list; a null name
    // falls through to the plain add.
    if (set == CBlackList::kPartners && name) return FriendActions(proc_, *this).AddWhisperPartner(name);
    return blackList.Add(set, name);
}

// Passes the proc, the chat rooms and the room directory to the free function of the same name,
// whose :: keeps the call from finding this method.
void SocialRecords::ChatRoomSideMessage(std::span<const uint8_t> message) {
    ::ChatRoomSideMessage(proc_, chatRooms, roomDirectory, message);
}

void SocialRecords::DeletePreviews() {
    // Frees both previews; BindSalonPreview builds a new salon when it is next needed.
    fittingRoom.reset();
    salon.reset();
}

int SocialRecords::MallLayoutMainPage(int index) { return GetMallLayoutPage(index); }
int SocialRecords::MallLayoutPageKind(int mainPage, int subPage) {
    // With no tabs loaded the answer is -1, while a page outside a loaded layout gives 0, so
    // callers can tell the two apart.
    return ::GetMallTabCount() > 0 ? GetMallPageType(mainPage, subPage) : -1;
}
int SocialRecords::MallTabCount() { return ::GetMallTabCount(); }
std::string SocialRecords::MallTabTitle(int tab) { return GetMallTabTitle(tab); }
int SocialRecords::MallTabPageCount(int tab) { return GetMallTabPageCount(tab); }
std::string SocialRecords::MallPageTitle(int tab, int page) { return GetMallPageTitle(tab, page); }

void SocialRecords::BindSalonPreview(uint32_t window, int controlId) {
    // Created on first use and then kept, so later calls only begin again with another window and
    // control.
    if (!salon) salon = std::make_unique<CSalonFitting>(proc_.wndManager_, &proc_);
    salon->Begin(window, controlId);
}

// The new manager is constructed before the assignment destroys the old one, so both exist for a
// moment during a replacement.
void SocialRecords::CreateGvGManager(CWndManagerEx* wnd) { gvg = std::make_unique<CGvGManager>(wnd, &proc_); }

// Hands out a copy, which does not follow later changes to the record. With a null out the call
// only tells whether the key exists.
bool SocialRecords::FindFurnitureRecord(uint32_t key, HouseFurnitureRecord* out) {
    const HouseFurnitureRecord* record = houseFurniture.Find(key);
    if (record && out) *out = *record;
    return record != nullptr;
}

bool SocialRecords::MaskBannedWords(char* text) { return text && FilterBannedWords(text, true, false); }

void SocialRecords::ResetPendingFurniture() {
    // Clearing has to come first, or the two default entries added next would be lost.
    houseFurniture.ClearPending();
    houseFurniture.AddPendingDefaultRoom();
    houseFurniture.AddPendingDefaultType9();
}

bool SocialRecords::FindPendingFurniture(uint64_t serial, HouseFurnitureRecord* out) {
    const HouseFurnitureRecord* record = houseFurniture.FindPendingBySerial(serial);
    if (record && out) *out = *record;
    return record != nullptr;
}

void SocialRecords::SetHouseGrid(int size, int originX, int originY) {
    // The size is stored as the index that HouseSizeIndex gives, narrowed to one byte.
    houseFurniture.houseSize = uint8_t(HouseSizeIndex(size));
    houseFurniture.originX = originX;
    houseFurniture.originY = originY;
}

bool SocialRecords::CanPlaceFurniture(uint32_t itemId, int x, int y) {
    // The cursor's shape and mirroring are copied in just before the test, so it works with the
    // cursor as it is now and not as it was at an earlier call.
    houseFurniture.cursorShapeId = GetCursorShapeId();
    houseFurniture.cursorMirrored = IsCursorMirrored();
    return houseFurniture.CanPlace(itemId, x, y);
}

void SocialRecords::StepHouseEditor() {
    // Only the way of sending is supplied here; TickPetRadio receives it as a callback and passes
    // the bits.
    houseFurniture.TickPetRadio([](uint32_t bits) { SendCommand318(bits); });
}

bool SocialRecords::GetMovingFurniture(int* itemId, int* rotation, bool* mirrored) {
    const HouseFurnitureRecord* r = houseFurniture.Find(houseFurniture.selectedKey);
    // No record under selectedKey means nothing is being moved, and the outputs stay as they were.
    if (!r) return false;
    if (itemId) *itemId = int(r->itemId);
    // The rotation reported is the record's look value.
    if (rotation) *rotation = r->look;
    if (mirrored) *mirrored = r->mirrored != 0;
    return true;
}

bool SocialRecords::GetHouseVoteNote(int index, HouseVoteNote* out) {
    const HouseVoteNote* note = houseFurniture.GetNote(index);
    if (note && out) *out = *note;
    return note != nullptr;
}

// The friend's fields are copied one by one into the UI's own type, so the caller holds no pointer
// into the friend list.
bool SocialUiServices::FindFriend(uint32_t serial, UiFriend* out) {
    const FriendRecord* f = records_.friends.FindFriend(serial);
    if (!f) return false;
    if (out) {
        out->name = f->Name;
        out->secondName = f->InfoText;
        out->status = f->Status;
        out->groupName = f->GroupName;
        out->profileDetails = f->ProfileDetails;
        out->profileValues = f->ProfileValues;
    }
    return true;
}

bool SocialUiServices::ChatRoomMemberName(uint32_t serverNumber, uint32_t memberId, std::string* out) {
    ChatMemberInfo member;
    if (!records_.roomDirectory.GetMember(serverNumber, memberId, &member)) return false;
    if (out) *out = member.Name;
    return true;
}

bool SocialUiServices::ConversationMemberName(uint32_t memberId, std::string* out) {
    const char* name = records_.chatRooms.GetMemberName(memberId);
    // An empty name is treated like an unknown member, so true always comes with text to show.
    if (!name || !name[0]) return false;
    if (out) *out = name;
    return true;
}

bool SocialUiServices::PendingFurniture(int key, int32_t* itemId, uint32_t* count, uint32_t* expiry) {
    // Looks up by key, unlike FindPendingFurniture, which searches by serial.
    const HouseFurnitureRecord* record = records_.houseFurniture.FindPending(key);
    if (!record) return false;
    if (itemId) *itemId = int32_t(record->itemId);
    if (count) *count = record->count;
    if (expiry) *expiry = record->expiry;
    return true;
}

int SocialUiServices::FriendGroupSize(const char* group) {
    // A null group counts as having no members.
    return group ? static_cast<int>(records_.friends.GetGroupSize(group)) : 0;
}

int SocialUiServices::FriendGroupOnline(const char* group) { return group ? records_.friends.CountGroupOnline(group) : 0; }

bool SocialUiServices::FriendTotals(int* all, int* online) {
    if (all) *all = static_cast<int>(records_.friends.size());
    if (online) *online = records_.friends.GetOnlineCount();
    // Totals exist even for an empty list, so there is no failing case.
    return true;
}

void SocialUiServices::Translate(WndHandle staticHandle, WndHandle buttonHandle) {
    records_.translate.TranslateChatLine(staticHandle, buttonHandle);
}

void SocialUiServices::RedeemGiftCode(const char* code) {
    if (code && *code) SendGiftCode(code);
}

void SocialUiServices::StartStorePurchase(int productId) { records_.iapProducts.StartSteamPurchase(productId); }

// The stage proc passed on is the one set in the SocialRecords constructor.
void SocialUiServices::RequestTopUpPage() { RequestPlatformToken(records_.iapProducts.StageProc()); }

// The cast gives null when the proc's social set is another implementation of the interface, so
// callers must test the result.
SocialRecords* SocialRecordsOf(CStageProc& proc) { return dynamic_cast<SocialRecords*>(&proc.social()); }

// Null before a stage proc exists as well as when its set is of another type.
SocialRecords* CurrentStageSocial() { return CurrentStageProc ? SocialRecordsOf(*CurrentStageProc) : nullptr; }

void RegisterSocialStageRecords() {
    RegisterMailMessageHandlers();
    RegisterFriendMessageHandlers();
    RegisterMailRows();
    RegisterFriendActionRows();
    RegisterConversationActionRows();
    RegisterTranslateRows();
    RegisterSalonRows();
    RegisterGuildApplyRows();
    RegisterGvGRows();
    RegisterHouseRows();
    // The factory runs with a given proc and returns a new set that its caller owns; nothing is
    // constructed at registration.
    RegisterSocialRecords([](CStageProc& proc) -> std::unique_ptr<ISocialRecords> {
        return std::make_unique<SocialRecords>(proc);
    });
}

bool SocialRecords::GuildApplyAdd(int page, std::span<const uint8_t> entry) {
    // The exact size check is what makes first<kSize>() below valid, since taking more than a span
    // holds is undefined. Without a guild-application list the entry is refused.
    if (!guildApplyList || entry.size() != GuildApplyEntry::kSize) return false;
    return guildApplyList->AddEntry(page, GuildApplyEntry::Decode(entry.first<GuildApplyEntry::kSize>()));
}
