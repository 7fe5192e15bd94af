// The social records the stage proc owns (friend list, stall setups, guild-versus-guild manager,
// the translation controller, the house furniture, the purchase module's product table, the
// guild-application lists, the fitting-room and salon previews): one set per proc, reached
// by the proc through ISocialRecords. RegisterSocialStageRecords makes the proc use this set.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/social/chatroom/chat_rooms.h"
#include "client/social/fitting/fitting_room.h"
#include "client/social/friends/friend_list.h"
#include "client/social/guild_apply/guild_apply_lists.h"
#include "client/social/gvg/gvg_manager.h"
#include "client/social/house/house_furniture.h"
#include "client/social/mail/mail_store.h"
#include "client/social/stall/stall_list.h"
#include "client/social/store/iap_product_table.h"
#include "client/social/store/pending_coin_list.h"
#include "client/social/translate/translate_controller.h"
#include "client/stage/stage_features.h"
#include "client/ui/wnd/game_services.h"

class SocialRecords;

// The social set's answers to the window toolkit (friends, translation, store): each row answers
// from its record once its feature carries it out, the neutral value until then.
class SocialUiServices : public UiSocialServices {
public:
    explicit SocialUiServices(SocialRecords& records) : records_(records) {}
    // The friend tree's rows: a friend (name, info text, status) and the counts of groups.
    bool FindFriend(uint32_t serial, UiFriend* out) override;
    int FriendGroupSize(const char* group) override;
    int FriendGroupOnline(const char* group) override;
    bool FriendTotals(int* all, int* online) override;
    // A chat view's translate button pressed: the controller translates the entry beside it.
    void Translate(WndHandle staticHandle, WndHandle buttonHandle) override;
    // game.serialredeem: the code goes out as the gift-code request.
    void RedeemGiftCode(const char* code) override;
    // The product window's buy button and game.TopUp (the member-site token of the top-up page).
    void StartStorePurchase(int productId) override;
    void RequestTopUpPage() override;
    // The tooltips' reads: chat-room and conversation member names, a pending furniture piece.
    bool ChatRoomMemberName(uint32_t serverNumber, uint32_t memberId, std::string* out) override;
    bool ConversationMemberName(uint32_t memberId, std::string* out) override;
    bool PendingFurniture(int key, int32_t* itemId, uint32_t* count, uint32_t* expiry) override;

private:
    SocialRecords& records_;
};

class SocialRecords : public ISocialRecords {
public:
    explicit SocialRecords(CStageProc& proc);
    ~SocialRecords() override;

    bool SendPendingFriendRefresh() override;
    // The friend list's owner id: the own character's id, kept from the first request on.
    uint32_t FriendOwnerId();
    std::vector<uint32_t> GetOnlineFriendKeys() override { return friends.GetOnlineKeys(); }
    std::vector<uint32_t> GetOfflineFriendKeys() override { return friends.GetOfflineKeys(); }
    std::vector<uint32_t> GetUngroupedFriendKeys() override { return friends.GetUngroupedKeys(); }
    std::vector<std::string> GetFriendGroupNames() override { return friends.GetGroupNames(); }
    std::vector<uint32_t> GetFriendGroupMembers(const char* group) override {
        return group ? friends.GetGroupMembers(group) : std::vector<uint32_t>();
    }
    std::vector<std::string> GetFriendNames() override { return friends.GetFriendNames(); }
    std::vector<std::string> GetNameListPage(int set) override { return blackList.GetPage(set); }
    bool NameListContains(int set, const char* name) override { return blackList.Contains(set, name); }
    std::vector<std::string> GetNameList(int set) override { return blackList.GetAll(set); }
    // A name added to set 0 (a whisper's sender) shows in the open friend window's list 2336.
    bool AddToNameList(int set, const char* name) override;
    void ResetNameListPages() override { blackList.ResetPages(); }
    int FriendOwnStatus() override { return friends.ownStatus; }
    void SetFriendOwnStatus(int status) override {
        friends.ownStatus = status;
        friends.ownStatusChanged = true;
    }
    bool FriendGroupedView() override { return friends.groupedView; }
    void SetFriendGroupedView(bool grouped) override { friends.groupedView = grouped; }
    bool HasFriendGroup(const char* name) override { return name && friends.HasGroup(name); }
    void AddFriendGroup(const char* name) override {
        if (name) friends.AddGroup(name);
    }
    bool TurnNameListPage(int set, int delta) override { return blackList.TurnPage(set, delta); }
    int NameListPageNumber(int set) override { return blackList.GetPageIndex(set); }
    void CreateGvGManager(CWndManagerEx* wnd) override;
    void GvGEvent63(uint32_t serverId, uint32_t a, uint32_t b) override {
        if (gvg) gvg->OnEvent(serverId, a, b);
    }
    void GvGEvent64(uint32_t a) override {
        if (gvg) gvg->SetPoints(a);
    }
    void CloseGvGUI() override {
        if (gvg) gvg->CloseUI();
    }
    void ResumeGvGPurchase() override {
        if (gvg) gvg->ClickBuy();
    }
    void GvGSetBattleList(std::span<const GvGBattleEntry> entries) override {
        if (gvg) gvg->SetBattleList(entries);
    }
    void GvGShowInfo(const GvGInfoRecord& info) override {
        if (gvg) gvg->ShowInfo(info);
    }
    void GvGSetRankList(std::span<const GvGRankRecord> records) override {
        if (gvg) gvg->SetRankList(records);
    }
    void GvGSetShopList(std::span<const GvGShopRecord> records) override {
        if (gvg) gvg->SetShopList(records);
    }
    void GvGSetSideName(uint32_t side, const char* name) override {
        if (gvg && name) gvg->SetSideName(side, name);
    }
    bool SaveStallList(int serverNumber, const char* charName) override { return stalls.Save(serverNumber, charName); }
    bool OwnStallOpen() override { return stalls.open; }
    void StallClearRows() override { stalls.Clear(); }
    bool StallAddSell(uint32_t serialLow, uint32_t serialHigh, int32_t count, int32_t price) override {
        return stalls.AddSell(serialLow, serialHigh, count, price);
    }
    bool StallAddBuy(uint32_t idLow, uint32_t idHigh, int32_t count, int32_t price) override {
        return stalls.AddBuy(idLow, idHigh, count, price);
    }
    int32_t StallLowerCount(bool sell, uint64_t id, uint32_t count) override {
        return stalls.LowerCount(sell ? stalls.sell : stalls.buy, id, count);
    }
    std::vector<uint32_t> StallRowWords(bool sell) override { return stalls.RowWords(sell ? stalls.sell : stalls.buy); }
    std::string StallMessage() override { return stalls.message; }
    void SetOwnStallOpen(bool open) override { stalls.open = open; }
    bool StallRemoveRow(bool sell, uint64_t id) override {
        return sell ? stalls.RemoveSell(uint32_t(id), uint32_t(id >> 32)) : stalls.RemoveBuy(uint32_t(id), uint32_t(id >> 32));
    }
    void SetStallMessage(const char* text) override { stalls.message = text ? text : ""; }
    bool LoadStallList(int serverNumber, const char* charName) override;
    bool StallSetupActive() override { return stalls.setupActive; }
    bool StallSellListHas(uint64_t serial) override {
        return stalls.HasSellItem(uint32_t(serial), uint32_t(serial >> 32));
    }
    // The buy list's high half is the item id's sign extension.
    bool StallListsItem(uint64_t serial, int32_t itemId) override {
        return stalls.HasSellItem(uint32_t(serial), uint32_t(serial >> 32)) ||
               stalls.HasBuyItem(uint32_t(itemId), itemId < 0 ? 0xFFFFFFFFu : 0u);
    }
    // The fitting room, then the salon.
    void DeletePreviews() override;
    void BindSalonPreview(uint32_t window, int controlId) override;
    // The item mall's layout (mall/mall_layout.h); without tabs a page's kind is -1.
    int MallLayoutMainPage(int index) override;
    int MallLayoutPageKind(int mainPage, int subPage) override;
    int MallTabCount() override;
    std::string MallTabTitle(int tab) override;
    int MallTabPageCount(int tab) override;
    std::string MallPageTitle(int tab, int page) override;
    std::vector<uint32_t> GetFurnitureObjectKeys() override { return houseFurniture.GetObjectKeys(); }
    // Serial 0 (the default base pieces) names no piece.
    uint32_t FindFurnitureKeyBySerial(uint64_t serial) override {
        return serial ? houseFurniture.FindKeyBySerial(serial) : 0;
    }
    void RemoveFurnitureRecord(uint32_t key) override { houseFurniture.Remove(key); }
    bool IsFurnitureEditing() override { return houseFurniture.editing; }
    void InsertFurnitureRecord(uint32_t key, const HouseFurnitureRecord& record) override {
        houseFurniture.Insert(key, record);
    }
    void UpdateFurnitureRecord(uint32_t key, const HouseFurnitureRecord& record) override {
        houseFurniture.Update(key, record);
    }
    bool FindFurnitureRecord(uint32_t key, HouseFurnitureRecord* out) override;
    // Emptied, then the two default base pieces.
    void ResetPendingFurniture() override;
    bool RemovePendingFurniture(uint64_t serial, int kind) override { return houseFurniture.RemovePending(serial, kind); }
    bool FindPendingFurniture(uint64_t serial, HouseFurnitureRecord* out) override;
    void SetFurnitureEditing(bool editing) override { houseFurniture.editing = editing; }
    bool SetHousePetSlots(int count, uint32_t value) override { return houseFurniture.SetPetSlots(count, value); }
    bool SetHouseMobGenSlots(int count) override { return houseFurniture.SetMobGenSlots(count); }
    int HousePetSlots() override { return houseFurniture.petSlots; }
    int HouseMobGenSlots() override { return houseFurniture.mobGenSlots; }
    bool StashFurnitureRecord(const HouseFurnitureRecord& record) override { return houseFurniture.AddPending(record); }
    bool SetHouseVoteNotes(int page, uint32_t total, std::span<const HouseVoteNote> notes) override {
        return houseFurniture.voteNotes.SetPage(page, total, int(notes.size()), notes.data());
    }
    bool GetHouseVoteNote(int index, HouseVoteNote* out) override;
    // The house grid of the furniture store: the wall side, the snap of a placement kind and
    // the placement test; the frame step sends a pet radio change once its countdown ends.
    bool TestFurnitureWallSide(int x, int y) override { return houseFurniture.TestWallSide(x, y); }
    bool SnapFurniture(int kind, int* x, int* y, int* facing) override {
        return houseFurniture.SnapPosition(kind, x, y, facing);
    }
    // The dragged piece's shape is the cursor's (area pieces test its footprint).
    bool CanPlaceFurniture(uint32_t itemId, int x, int y) override;
    void SetHouseGrid(int size, int originX, int originY) override;
    bool IsHouseGroupHidden(int group) override { return houseFurniture.IsGroupHidden(uint8_t(group)); }
    int HouseFurnitureLimit() override { return HouseFurnitureLimitOfSize(houseFurniture.houseSize); }
    uint32_t FindFurnitureKeyAt(int x, int y, int decorate) override { return houseFurniture.FindKeyAt(x, y, decorate); }
    void StepHouseEditor() override;
    // The placed piece being moved: the store's selected key (a key no longer placed is none).
    bool GetMovingFurniture(int* itemId, int* rotation, bool* mirrored) override;
    void SetMovingFurniture(uint32_t key) override { houseFurniture.selectedKey = key; }
    uint32_t MovingFurnitureKey() override {
        return houseFurniture.Contains(houseFurniture.selectedKey) ? houseFurniture.selectedKey : 0;
    }
    bool MaskBannedWords(char* text) override;
    uint32_t FindChatRoomWnd(uint32_t room) override { return chatRooms.FindWnd(room); }
    // The chat-room messages' window updates (chat_room_side.h).
    void ChatRoomSideMessage(std::span<const uint8_t> message) override;
    bool ChatTableHasRoom(uint32_t id) override { return chatRooms.HasRoom(id); }
    void ChatTableAddRoom(uint32_t id) override { chatRooms.AddRoom(id); }
    bool ChatTableAddMember(uint32_t id, uint32_t characterId, uint8_t flag, const char* name, uint32_t value) override {
        return chatRooms.AddMember(id, characterId, int32_t(flag), name, int32_t(value));
    }
    bool ChatTableRemoveMember(uint32_t id, uint32_t characterId) override { return chatRooms.RemoveMember(id, characterId); }
    void ChatTableRemoveMembers(uint32_t id) override { chatRooms.RemoveMembers(id); }
    void ChatTableRemoveWnd(uint32_t id) override { chatRooms.RemoveWnd(id); }
    bool ChatTableSetWnd(uint32_t id, uint32_t wnd) override { return chatRooms.HasRoom(id) && chatRooms.SetWnd(id, wnd); }
    std::vector<uint32_t> ChatTableRoomIds() override { return chatRooms.GetRoomIds(); }
    bool ChatTableHasMember(uint32_t id, uint32_t characterId) override { return chatRooms.IsMember(id, characterId); }
    void ChatTableClear() override { chatRooms.Clear(); }
    void RoomDirectoryAdd(uint32_t id, const char* title, const char* master, int members, int capacity) override {
        roomDirectory.AddRoom(ChatRoomEntry{id, title ? title : "", master ? master : "", members, capacity});
    }
    void RoomDirectorySetMaster(uint32_t id, const char* master) override { roomDirectory.SetMaster(id, master); }
    void RoomDirectoryClear() override { roomDirectory.Clear(); }
    void DeleteGuildApplyList() override { guildApplyList.reset(); }
    void DeleteGuildApplyReviewList() override { guildApplyReviewList.reset(); }
    bool HasGuildApplyList() override { return guildApplyList != nullptr; }
    bool HasGuildApplyReviewList() override { return guildApplyReviewList != nullptr; }
    void GuildApplySetAll(std::span<const uint8_t> records) override {
        if (guildApplyList) guildApplyList->SetAll(records);
    }
    void GuildApplySetPage(int page, std::span<const uint8_t> entries) override {
        if (guildApplyList) guildApplyList->SetPage(page, entries);
    }
    bool GuildApplyAdd(int page, std::span<const uint8_t> entry) override;
    bool GuildApplyRemove(int page, uint32_t guildId) override {
        return guildApplyList && guildApplyList->RemoveEntry(page, guildId);
    }
    void GuildApplyRefresh() override {
        if (guildApplyList) guildApplyList->Refresh();
    }
    void GuildApplyReviewSet(std::span<const uint8_t> records) override {
        if (guildApplyReviewList) guildApplyReviewList->SetList(records);
    }
    void GuildApplyReviewRemove(uint32_t applicantId) override {
        if (guildApplyReviewList) guildApplyReviewList->Remove(applicantId);
    }
    void OnTranslateResult(uint64_t taskId, const char* text, bool success) override {
        translate.OnResult(taskId, text, success);
    }
    // The store: the product list's chunks, the purchase answers 841 to 843 and the pending coins.
    void ReceiveIapProductChunk(int32_t offset, int32_t total, int32_t count, uint8_t purchaseEnabled,
                                std::span<const uint8_t> products) override {
        iapProducts.ReceiveChunk(offset, total, count, purchaseEnabled, products);
    }
    void ShowIapTxnResult(int32_t result, int32_t a, int32_t b) override;
    void ReceiveMallRecordList(int32_t total, int32_t count, std::span<const uint8_t> records) override {
        pendingCoins.SetWireRecords(total, count, records);
    }
    bool TimedMallEntriesDue(int64_t now) override { return pendingCoins.RefreshDue(now); }
    int32_t PendingCoinTotal() override { return pendingCoins.Total(); }
    int PendingCoinCount() override { return int(pendingCoins.Records().size()); }
    bool GetPendingCoin(int index, std::string* name, int32_t* amount, int64_t* time) override;

    CFriendList friends;
    // The recent private-chat partners and the black list.
    CBlackList blackList;
    // The private conversations with their members and windows; the public rooms known.
    CChatRoomTable chatRooms;
    CChatRoomDirectory roomDirectory;
    CStallList stalls;
    std::unique_ptr<CGvGManager> gvg;
    TranslateController translate;
    CHouseFurniture houseFurniture;
    CIapProductTable iapProducts;
    PendingCoinList pendingCoins;
    CMailStore mail;
    // Made by their handlers when the windows first ask; deleted with the set.
    std::unique_ptr<CGuildApplyList> guildApplyList;
    std::unique_ptr<CGuildApplyReviewList> guildApplyReviewList;
    // Made by the mall and salon windows' game functions when they first ask.
    std::unique_ptr<CFittingRoom> fittingRoom;
    std::unique_ptr<CSalonFitting> salon;

private:
    CStageProc& proc_;
    SocialUiServices uiServices_{*this};
    UiServiceRegistration<UiSocialServices> uiServicesRegistration_{&uiServices_};
};

// The stage proc's social set (null when it owns another kind of set, as some tests' procs do).
SocialRecords* SocialRecordsOf(CStageProc& proc);
// The social set of the current stage proc (the rows of "game" use it); null without one.
SocialRecords* CurrentStageSocial();

// Makes every new stage proc own a SocialRecords set (veyrun_main.cpp calls it).
void RegisterSocialStageRecords();
