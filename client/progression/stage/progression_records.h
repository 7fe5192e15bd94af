// The progression records the stage proc owns (trade slots, item-lock mode, which is also the
// bag arrangement, module manager, the auto-play store and script runner, the four treasure-map
// views, the mini-game object, the world-boss list, emotes, crowns, collections, roulette,
// battle pass, reward conditions, time-limited offers and the activity board): one set per proc, reached by the proc through IProgressionRecords. RegisterProgressionStageRecords makes
// the proc use this set. While the set lives, the item-lock mode and the own character answer
// the window toolkit (UiGameServices), the set answers its progression questions
// (UiProgressionServices) and the auto-play store answers the world and the proc (RobotStore).
#pragma once
#include <array>
#include <memory>

#include "client/progression/actboard/act_board.h"
#include "client/progression/battle_pass/battle_pass_record.h"
#include "client/progression/collection/collection_records.h"
#include "client/progression/item_lock/item_lock_mode.h"
#include "client/progression/item_lock/item_lock_services.h"
#include "client/progression/minigame/mini_game.h"
#include "client/progression/modules/module_manager.h"
#include "client/progression/modules/star_card_view.h"
#include "client/progression/offers/time_limit_buy.h"
#include "client/progression/quest/quest_book.h"
#include "client/progression/quest/quest_links.h"
#include "client/progression/reward/reward_cond_info.h"
#include "client/progression/robot/robot_runner.h"
#include "client/progression/roulette/roulette.h"
#include "client/progression/trade/trade_slots.h"
#include "client/progression/trade/twist_egg_queue.h"
#include "client/progression/treasure_map/treasure_map.h"
#include "client/progression/world_boss/world_boss_info.h"
#include "client/stage/stage_features.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/minigame/minigame_rows.h"
#include "client/ui_logic/starcard/star_card_rows.h"
#include "client/progression/autoplay/autoplay_rows.h"
#include "client/world/links/world_links.h"

class ProgressionRecords;

// The auto-play store (CRobotData) as the world's natives, the maps and the stage proc read and
// write it, registered for its life.
class ProgressionRobotStore : public RobotStore {
public:
    ProgressionRobotStore() { SetRobotStore(this); }
    ~ProgressionRobotStore() override { ClearRobotStore(this); }
    ProgressionRobotStore(const ProgressionRobotStore&) = delete;
    ProgressionRobotStore& operator=(const ProgressionRobotStore&) = delete;
    int RobotInt(int id) override;
    bool RobotBool(int id) override;
    // The boolean setter answers the value it stored, the integer setter true.
    bool RobotSetBool(int id, bool value) override;
    bool RobotSetInt(int id, int value) override;
    // The lists' counts and items (0, or "" for a text, outside a list or for another type),
    // the texts ("" when missing), and the setter that replaces an int-pair list whole.
    int RobotListCount(int id) override;
    const char* RobotString(int id) override;
    int RobotIntListItem(int id, int i) override;
    int RobotPairFirst(int id, int i) override;
    int RobotPairSecond(int id, int i) override;
    const char* RobotStringListItem(int id, int i) override;
    bool RobotSetPairList(int id, std::span<const std::pair<int, int>> pairs) override;
    bool RobotAddStringListItem(int id, const char* text) override;
    bool RobotRemoveStringListItem(int id, int i) override;
};

// The progression set's answers to the window toolkit (modules, battle pass, reward conditions,
// offers): each row answers from its record once its feature carries it out, the neutral value
// until then.
class ProgressionUiServices : public UiProgressionServices {
public:
    explicit ProgressionUiServices(ProgressionRecords& records) : records_(records) {}
    // The login (kind 2) and online (kind 6) reward modules: the days or minutes counted, and
    // the state of a reward id.
    bool ModuleCount(int moduleKind, int* counted) override;
    int ModuleRewardState(int moduleKind, int id) override;
    // The battle pass's level and claimed levels, and a task's progress.
    bool BattlePass(UiBattlePass* out) override;
    int BattlePassTaskValue(int kind, int taskId) override;
    // The collection book's slot values of a key and its scores.
    bool CollectionCell(int type, int page, int key, int32_t* slots) override;
    // The remaining time of an offer in the long form.
    const char* OfferRemainingText(int offerId) override;
    // The quest book's pages (0, 1, 2: available, repeatable, completed) in ascending id order,
    // its repeat count and a step text with the held item counts.
    bool OfferedQuests(int book, std::vector<int>* out) override;
    bool QuestRepeatCountText(std::string* out) override;
    bool QuestStepText(int questId, int step, std::string* out) override;
    // The stage's table of known NPC positions (name to cell), filled at the map's entry and as
    // NPCs appear.
    bool NpcLocation(const char* name, int* x, int* y) override;
    // The reward conditions: a condition's progress, a claim, the activity list's selection,
    // the activities with a reward waiting, and the window (game.OpenRC).
    bool RewardProgress(int activityId, int conditionId, uint64_t* value, uint8_t* claimed) override;
    void ClaimReward(int activityId, int conditionId) override;
    void SelectActivity(int activityId) override;
    bool HasRewardNotice(int activityId) override;
    void OpenRewardConditions() override;
    int32_t CollectionScore(int index) override;
    // The collection book's pending item serial and the pet-suit module's value of a code.
    uint64_t CollectionPendingSerial() override;
    int32_t PetSuitValue(int code) override;
    // The collection book's request flag, page mask and pending item.
    bool CollectionBook(UiCollectionBook* out) override;
    // The equipment-pet inlay module (kind 3).
    bool EquipPetInlay(bool refreshRows, UiEquipPetInlay* out) override;

private:
    ProgressionRecords& records_;
};

// The world-boss list's rows as the boss window's list draws them.
class ProgressionRecordServices : public UiRecordServices {
public:
    explicit ProgressionRecordServices(ProgressionRecords& records) : records_(records) {}
    int WorldBossCount() override;
    bool WorldBossRecord(int index, WorldBossInfoRecord* out) override;

private:
    ProgressionRecords& records_;
};

// The running table game and the star-card module (kind 5) as the window logic's rows reach
// them; null without them.
class ProgressionGameServices : public UiMiniGameServices, public UiStarCardServices {
public:
    explicit ProgressionGameServices(ProgressionRecords& records) : records_(records) {}
    UiMiniGame* RunningMiniGame() override;
    UiStarCards* StarCards() override;

private:
    ProgressionRecords& records_;
    StarCardView starCards_;
};

class ProgressionRecords : public IProgressionRecords {
public:
    // Made in the proc's construction step 5: the four treasure-map views are made with it.
    explicit ProgressionRecords(CStageProc& proc);
    ~ProgressionRecords() override;

    void ItemLockCheckTimeout() override { itemLock.CheckTimeout(); }
    bool ItemLockConfirmAnswer(int answer, int boxId) override { return itemLock.OnConfirmAnswer(answer, boxId); }
    void ItemLockReset() override { itemLock.Reset(true); }
    void ItemLockRefreshSelection() override { itemLock.RefreshSelection(); }
    void ItemLockAnswer(uint32_t number, uint8_t result) override { itemLock.OnAnswer(number, result); }
    bool ItemLockBusy() override { return itemLock.CheckBusy(); }
    void ItemLockToggle() override { itemLock.Toggle(); }
    bool ItemLockAskExit(bool closePackage) override { return itemLock.AskExit(closePackage); }
    void CreateModuleManager(CWndManagerEx* wnd) override;
    void CreateModule(int kind) override;
    void DispatchModuleMessage(int kind, std::span<const uint8_t> message) override;
    void SetPetSuitStyle(uint8_t style) override;
    uint8_t PetSuitStyle() override;
    bool PetSlotSettingRequest(uint8_t* out) override;
    void UpdateModules() override;
    void DrawModules() override;
    void RobotLoad() override;
    void RobotClearDirty() override;
    bool RobotSave() override;
    bool RobotIsDirty() override;
    void RobotDelete() override;
    void StopRobotScripts() override { robotRunner.Stop(); }
    void RobotStart() override { robotRunner.Start(); }
    bool CapsuleEnqueue(uint64_t serial) override { return twistEggs.Enqueue(serial); }
    void CapsuleStart(uint32_t ownHandle) override { twistEggs.Start(ownHandle); }
    bool CapsuleWaiting() override { return twistEggs.HasWaiting(); }
    uint64_t CapsuleTakeNext() override { return twistEggs.TakeNext(); }
    void CapsuleEnd() override { twistEggs.End(); }
    void DeleteMiniGame() override { miniGame.reset(); }
    bool HasMiniGame() override { return miniGame != nullptr; }
    bool StartMiniGame(int kind, uint32_t ownId, std::span<const uint8_t> players) override;
    uint32_t MiniGameWindow() override { return miniGame ? miniGame->windowHandle : 0u; }
    void MiniGamePacket(std::span<const uint8_t> message) override;
    void ClearMiniGamePictures() override {
        if (miniGame) miniGame->DeletePictures();
    }
    void DeleteTreasureMaps() override;
    std::vector<int32_t> PetInlayUsableItems(int kind) override;
    void FillTreasureMapPanel(int panelKind, uint32_t mapId, int stageId, uint32_t pieces, uint32_t spawnIndex,
                              uint32_t seed) override;

    bool SetQuickEmote(int slot, int emote) override { return emotes.SetQuickEmote(slot, emote); }
    int GetQuickEmote(int slot) override { return emotes.GetQuickEmote(slot); }
    int EmoteIconId(int emote) override { return GetEmoteIconId(emote); }
    void CrownSetOwned(int id, bool owned) override { crowns.SetOwned(id, owned); }
    void CrownSetEquipped(int id) override { crowns.SetEquipped(id); }
    void CrownSetPrestigeLevel(int level) override { crowns.SetPrestigeLevel(level); }
    bool CollectionAddCode(int type, uint32_t code) override;
    void CollectionSetSlotMask(uint32_t mask) override;
    void CloseCollection() override { collections->SetClosed(true); }
    void CollectionLoad(uint32_t slotMask, std::span<const uint16_t> counts, std::span<const uint32_t> codes) override;
    void CollectionSetPending(int type, int page, int key, int slot, int32_t value, uint64_t serial) override {
        collections->SetPendingItem(type, page, key, slot, value, uint32_t(serial), uint32_t(serial >> 32));
    }
    int CollectionTestPending() override { return collections->TestPendingItem(); }
    int CollectionPendingSlot() override { return collections->GetPendingItem().slot; }
    void CollectionClearPending() override { collections->ClearPendingItem(); }
    int EmoteMotionId(int emote) override { return GetEmoteMotionId(emote); }
    std::string EmoteVoiceFile(int emote, bool sexFlag) override { return GetEmoteVoiceFile(emote, sexFlag); }
    void RefreshAvailableQuests(int level, uint32_t relation) override { questBook.RefreshAvailable(level, relation); }
    void MarkQuestFinished(int questId) override { questBook.MarkCompleted(questId); }
    void CompleteQuest(int questId) override { questBook.CompleteQuest(questId); }
    void MarkQuestTaken(int questId) override {
        questBook.MarkQuest(questId);
        questBook.RemoveFromAvailable(questId);
    }
    void ReturnQuestToAvailable(int questId) override { questBook.ReturnToAvailable(questId); }
    void MarkQuestList(std::span<const uint16_t> questIds) override {
        for (uint16_t id : questIds) questBook.MarkQuest(id);
    }
    void SetQuestCooldowns(int32_t repeatCount, std::span<const uint16_t> questIds,
                           std::span<const uint32_t> doneTimes) override;
    void StepQuestResetPeriods() override { questBook.RefreshCooldowns(); }
    void CrownSetAll(std::span<const uint8_t> owned) override { crowns.SetAll(owned); }
    bool CrownGetSeenSet(std::span<uint8_t> out) override { return crowns.GetSeenSet(out); }
    bool CrownHas(int id) override { return crowns.Has(id); }
    bool CrownIsNew(int id) override { return crowns.IsNew(id); }
    int CrownEquipped() override { return crowns.Equipped(); }
    void CrownMarkSeen(int id) override { crowns.MarkSeen(id); }
    int CrownCountOwned() override { return crowns.CountOwned(); }
    int PrestigePoints() override { return crowns.Points(); }
    int PrestigeLevel() override { return crowns.Level(); }
    void SetEmoteList(std::span<const uint8_t> flags) override;
    void BattlePassSetState(int32_t state) override { battlePass.SetState(state); }
    void BattlePassSetSeason(int32_t seasonId, int32_t exp, int32_t level, int32_t claimedFree, int32_t claimedPaid,
                             uint8_t bought, uint8_t closed) override {
        battlePass.SetSeason(seasonId, exp, level, claimedFree, claimedPaid, bought, closed);
    }
    void BattlePassSetTaskValue(int32_t kind, int32_t taskId, int32_t value) override {
        battlePass.SetTaskValue(kind, taskId, value);
    }
    void BattlePassClearTaskValues(int32_t period) override { battlePass.ClearTaskValues(period); }
    void BattlePassRefreshTaskPage() override { battlePass.RefreshTaskPage(); }
    void BattlePassSetClaimedLevel(int32_t track, int32_t level) override { battlePass.SetClaimedLevel(track, level); }
    void BattlePassSetLevel(int32_t level, int32_t exp) override { battlePass.SetLevel(level, exp); }
    void BattlePassUpdateButtons() override { battlePass.UpdateButtons(); }
    void BattlePassScrollPrizeList() override { battlePass.ScrollPrizeList(); }
    void BattlePassSetClosed() override { battlePass.SetClosed(); }
    void BattlePassSetPassBought(uint8_t bought, int32_t claimedPaid) override {
        battlePass.SetPassBought(bought, claimedPaid);
    }
    bool TradeOfferContainsSerial(uint64_t serial) override { return tradeSlots.ContainsSerial(serial); }
    bool TradeSetOwnSlot(int slot, std::span<const uint8_t> record) override { return tradeSlots.SetOwnSlot(slot, record); }
    bool TradeSetPartnerSlot(int slot, std::span<const uint8_t> record) override {
        return tradeSlots.SetPartnerSlot(slot, record);
    }
    bool TradeSlotUsed(int slot) override { return tradeSlots.HasSlot(slot); }
    void TradeClear() override { tradeSlots.Clear(); }
    const CItem* TradeSlotItem(bool own, int slot) override {
        return own ? tradeSlots.GetOwnItem(slot) : tradeSlots.GetPartnerItem(slot);
    }
    void BattlePassDoAction(int32_t kind) override { battlePass.DoAction(kind); }
    void TickRoulette() override { roulette.Update(); }
    void TickActivityBoard() override { actBoard.Update(); }
    void TickTimeLimitOffers() override { timeLimitBuy.Update(); }
    void CreateActivityBoard() override { actBoard.Create(); }
    void TimeLimitOffersReplace(std::span<const TimeLimitOffer> offers) override { timeLimitBuy.ReplaceOffers(offers); }
    void TimeLimitOfferSet(const TimeLimitOffer& offer) override { timeLimitBuy.SetOffer(offer); }
    void TimeLimitOfferClose(int32_t id) override { timeLimitBuy.CloseOffer(id); }
    void TimeLimitBuyAnswer(int32_t id, int32_t textId) override { timeLimitBuy.OnBuyAnswer(id, textId); }
    int RouletteOpen(uint32_t id, int32_t freeCount, int32_t countdown) override {
        return roulette.Open(id, freeCount, countdown);
    }
    void RouletteResult(uint32_t id, int32_t code, int32_t item, int32_t count, int32_t seatHint) override {
        roulette.OnResult(id, code, item, count, seatHint);
    }
    void RouletteSetFreeInfo(uint32_t id, int32_t freeCount, int32_t countdown) override {
        roulette.SetFreeInfo(id, freeCount, countdown);
    }
    void RouletteQueueLog(uint32_t id, uint32_t resultTime, int32_t item, int32_t count, int32_t tokenItem,
                          int32_t tokenCount) override {
        roulette.QueueLog({id, resultTime, item, count, tokenItem, tokenCount});
    }
    void RewardCondSetAll(std::span<const uint8_t> message) override { rewardConditions.SetAll(message); }
    void RewardCondSetProgress(std::span<const uint8_t> message) override { rewardConditions.SetProgress(message); }
    void RewardCondSetClaimed(std::span<const uint8_t> message) override { rewardConditions.SetClaimed(message); }
    void WorldBossReplace(std::span<const WorldBossAnnouncement> bosses) override { worldBoss.Replace(bosses); }
    void WorldBossAdd(const WorldBossAnnouncement& boss) override { worldBoss.Add(boss); }
    void WorldBossRemove(int32_t bossId, bool variantZero) override { worldBoss.Remove(bossId, variantZero); }
    void WorldBossRanking(std::span<const uint8_t> message) override { worldBoss.ShowRanking(message); }
    void UpdateWorldBossCountdowns() override { worldBoss.UpdateCountdowns(false); }
    void RouletteRefreshStartButton() override { roulette.RefreshStartButton(); }
    bool RouletteIsSpinning() override { return roulette.IsSpinning(); }
    int RoulettePrizeDropId() override { return roulette.GetPrizeDropId(); }

    CStageProc& proc() { return proc_; }
    // The own character's player data and held items; null without the own character.
    const CPlayerData* OwnPlayerData() const;
    const CCharObject* OwnCharObject() const;
    const CItems* OwnItems() const;
    // The module of a kind as its class; null without it (or when it is of another class).
    template <class Module>
    Module* ModuleOf(int kind) const {
        return modules ? dynamic_cast<Module*>(modules->Find(kind)) : nullptr;
    }

    CTradeSlots tradeSlots;
    CTwistEggQueue twistEggs;
    CItemLockMode itemLock;
    CWorldBossInfo worldBoss;
    CRobotRunner robotRunner;
    CEmoteData emotes;
    CCrownData crowns;
    // Made with the set and deleted first when it goes, before the module manager.
    std::unique_ptr<CCollectionData> collections = std::make_unique<CCollectionData>();
    CRoulette roulette;
    CBattlePass battlePass;
    CRewardCondInfo rewardConditions;
    CTimeLimitBuy timeLimitBuy;
    CActBoard actBoard{*this};
    CQuestBook questBook{[this] { return OwnPlayerData(); }};
    std::unique_ptr<CModuleManager> modules;
    std::array<std::unique_ptr<CTreasureMap>, 4> treasureMaps;
    // The running table game, made by the mini-game messages (none until that feature).
    std::unique_ptr<CMiniGame> miniGame;

private:
    CStageProc& proc_;
    ItemLockGameServices gameServices_{itemLock, proc_};
    ProgressionUiServices uiServices_{*this};
    UiServiceRegistration<UiProgressionServices> uiServicesRegistration_{&uiServices_};
    ProgressionRecordServices recordServices_{*this};
    UiServiceRegistration<UiRecordServices> recordServicesRegistration_{&recordServices_};
    ProgressionGameServices gameRowServices_{*this};
    UiServiceRegistration<UiMiniGameServices> miniGameRegistration_{&gameRowServices_};
    UiServiceRegistration<UiStarCardServices> starCardRegistration_{&gameRowServices_};
    ProgressionRobotStore robotStore_;
    // The world's progression link: the auto-play return items and the quest marks' tests.
    QuestWorldLink progressionLink_{questBook, [this]() -> const CCharObject* { return OwnCharObject(); }};
    QuestBookEvents questEvents_{questBook};
    UiServiceRegistration<UiEventServices> questEventsRegistration_{&questEvents_};
};

// Makes every new stage proc own a ProgressionRecords set (veyrun_main.cpp calls it).
void RegisterProgressionStageRecords();
