// The stage proc's progression record set.
#include "client/progression/stage/progression_records.h"

#include <algorithm>

#include "client/progression/modules/pet_modules.h"
#include "client/progression/modules/reward_modules.h"
#include "client/progression/robot/robot_data.h"
#include "client/stage/stage_proc.h"
#include "client/world/chars/char_object.h"

// The proc receives its window manager only before Init; the views take the manager's.
ProgressionRecords::ProgressionRecords(CStageProc& proc)
    : itemLock(proc, tradeSlots), roulette(proc), rewardConditions(proc), timeLimitBuy(proc), proc_(proc) {
    // Without a proc manager the proc's own pointer is taken, which may itself be null; the views
    // are then built with that null as it is.
    CWndManagerEx* windows = proc.procManager_ ? proc.procManager_->wndManager_ : proc.wndManager_;
    for (std::unique_ptr<CTreasureMap>& view : treasureMaps) view = std::make_unique<CTreasureMap>(windows, &proc);
}

// The collections record, then the module manager (and each module), go before the records
// constructed with the set.
ProgressionRecords::~ProgressionRecords() {
    // Left to the implicit destruction, members would go in reverse declaration order, modules
    // before collections, so both are reset by hand. This body runs before any member is
    // destroyed: the UI services are still registered here, and their answers test these two
    // pointers for null.
    collections.reset();
    modules.reset();
    questBook.Destroy();
}

// Looked up afresh on each call, so callers should not keep the pointer. It is null when there is
// no own sprite and also when that sprite is not a character object.
const CCharObject* ProgressionRecords::OwnCharObject() const {
    CSprite* own = proc_.OwnCharacter();
    return own ? own->AsCharObject() : nullptr;
}

const CPlayerData* ProgressionRecords::OwnPlayerData() const {
    const CCharObject* own = OwnCharObject();
    return own ? const_cast<CCharObject*>(own)->PlayerData() : nullptr;
}

// The items live in the proc, not in the character; the character only decides whether they are
// handed out. Null therefore means no own character, while an empty bag still gives a valid
// pointer.
const CItems* ProgressionRecords::OwnItems() const { return OwnCharObject() ? &proc_.ownItems : nullptr; }

void ProgressionRecords::SetQuestCooldowns(int32_t repeatCount, std::span<const uint16_t> questIds,
                                           std::span<const uint32_t> doneTimes) {
    questBook.SetRepeatCount(repeatCount);
    // Ids and times pair up by index and the longer list's tail is ignored: three ids with two
    // times set the first two quests. The cooldowns are recomputed once, after the repeat count
    // and all the times are in place.
    for (size_t k = 0; k < questIds.size() && k < doneTimes.size(); ++k) questBook.SetDoneTime(questIds[k], doneTimes[k]);
    questBook.RecomputeCooldowns();
}

bool ProgressionUiServices::OfferedQuests(int book, std::vector<int>* out) {
    static constexpr int kPages[3] = {CQuestBook::kAvailablePage, CQuestBook::kRepeatablePage,
                                      CQuestBook::kCompletedPage};
    // The book number indexes kPages, so anything outside 0 to 2 is refused before the lookup,
    // leaving the caller's list as it was.
    if (!out || book < 0 || book > 2) return false;
    const QuestIdSet& ids = records_.questBook.GetPageSet(kPages[book]);
    out->assign(ids.begin(), ids.end());
    // Sorting makes the order independent of how the page set iterates.
    std::sort(out->begin(), out->end());
    return true;
}

bool ProgressionUiServices::QuestRepeatCountText(std::string* out) {
    if (!out) return false;
    *out = records_.questBook.FormatRepeatCount();
    return true;
}

bool ProgressionUiServices::QuestStepText(int questId, int step, std::string* out) {
    if (!out) return false;
    CQuestText text;
    text.Init(questId);
    // Step texts are at most 512 bytes before their slots are filled.
    char buffer[1024] = {};
    // Steps count from 1: a record with three steps accepts 1, 2 and 3. An unknown quest id shows
    // up here as a null record, and in either case the output string is untouched.
    if (!text.record || step < 1 || step > text.record->step_count) return false;
    // OwnItems is null without an own character, so the formatter can be given no item list.
    text.Format(buffer, sizeof buffer, step, records_.OwnItems());
    *out = buffer;
    return true;
}

bool ProgressionUiServices::NpcLocation(const char* name, int* x, int* y) {
    // Both coordinates are required and stay unwritten whenever the answer is false, so a caller
    // must test the result before using them.
    if (!name || !*name || !x || !y) return false;
    const StageCell* cell = records_.proc().places.FindNpc(name);
    if (!cell) return false;
    *x = cell->x, *y = cell->y;
    return true;
}

bool ProgressionRecords::StartMiniGame(int kind, uint32_t ownId, std::span<const uint8_t> players) {
    // The object and its window are made once. While a game exists a further call ignores kind and
    // just refreshes the own id and the players; DeleteMiniGame has to come first to change to
    // another kind.
    if (!miniGame) {
        // The manager the stage area places the window with (the proc's own once it runs).
        CWndManagerEx* windows = proc_.wndManager_ ? proc_.wndManager_
                                 : proc_.procManager_ ? proc_.procManager_->wndManager_
                                                      : nullptr;
        miniGame = MakeMiniGame(kind, windows, &proc_);
        // A kind that yields no object leaves miniGame null, so HasMiniGame stays false and a
        // later call can try again.
        if (!miniGame) return false;
        miniGame->windowHandle = miniGame->CreateWnd();
    }
    miniGame->ownId = ownId;
    // Only whole records are decoded: a span holding two and a half records fills players 0 and 1,
    // and the remaining seats keep their previous contents.
    for (size_t i = 0; i < miniGame->players.size() && (i + 1) * kMiniGamePlayerRecord <= players.size(); ++i)
        miniGame->players[i] = DecodeMiniGamePlayer(
            players.subspan(i * kMiniGamePlayerRecord).first<kMiniGamePlayerRecord>());
    return true;
}

// The set keeps ownership; the pointer dies with DeleteMiniGame or with the set, so it should be
// fetched anew for each use.
UiMiniGame* ProgressionGameServices::RunningMiniGame() { return records_.miniGame.get(); }

UiStarCards* ProgressionGameServices::StarCards() {
    CModuleStarcardHandler* module = records_.ModuleOf<CModuleStarcardHandler>(CModuleStarcardHandler::kKind);
    if (!module) return nullptr;
    // The view is a single object reused by all callers, attached again on each call so that it
    // follows the module present now rather than one that has been replaced.
    starCards_.Attach(module);
    return &starCards_;
}

void ProgressionRecords::MiniGamePacket(std::span<const uint8_t> message) {
    if (miniGame) miniGame->OnPacket(message);
}

void ProgressionRecords::DeleteTreasureMaps() {
    // The array keeps its four places, now null, and FillTreasureMapPanel ignores requests for a
    // null view. The views are made in the constructor, not on demand.
    for (std::unique_ptr<CTreasureMap>& view : treasureMaps) view.reset();
}

void ProgressionRecords::FillTreasureMapPanel(int panelKind, uint32_t mapId, int stageId, uint32_t pieces,
                                              uint32_t spawnIndex, uint32_t seed) {
    const int slot = TreasurePanelSlot(panelKind);
    // A negative slot marks a panel kind without a view. Only that side is tested, so
    // TreasurePanelSlot must keep its results below the array's four places.
    if (slot < 0 || !treasureMaps[size_t(slot)]) return;
    ::FillTreasureMapPanel(*treasureMaps[size_t(slot)], {panelKind, mapId, stageId, pieces, spawnIndex, seed});
}

// A second call builds the new manager before the old one is deleted. Until the first call,
// creating, dispatching, updating and drawing modules all do nothing.
void ProgressionRecords::CreateModuleManager(CWndManagerEx* wnd) { modules = std::make_unique<CModuleManager>(wnd); }

void ProgressionRecords::CreateModule(int kind) {
    if (modules) modules->CreateModule(kind);
}

void ProgressionRecords::DispatchModuleMessage(int kind, std::span<const uint8_t> message) {
    // A message that arrives before the manager exists is dropped, not kept for later.
    if (modules) modules->Dispatch(kind, message);
}

void ProgressionRecords::SetPetSuitStyle(uint8_t style) {
    // The style is not remembered when the module is missing, so the module has to be created
    // before the style is set.
    if (auto* suit = ModuleOf<CPetEquipSuitHandler>(4)) suit->SetStyle(style);
}

uint8_t ProgressionRecords::PetSuitStyle() {
    const auto* suit = ModuleOf<CPetEquipSuitHandler>(4);
    // A missing module and a stored style of 0 give the same answer.
    return suit ? suit->GetStyle() : 0;
}

std::vector<int32_t> ProgressionRecords::PetInlayUsableItems(int kind) {
    const auto* inlay = ModuleOf<CEquipPetNewDataHandler>(3);
    return inlay ? inlay->GetUsableItems(kind) : std::vector<int32_t>();
}

bool ProgressionRecords::PetSlotSettingRequest(uint8_t* out) {
    const auto* inlay = ModuleOf<CEquipPetNewDataHandler>(3);
    // Validity is checked before anything is written, so the caller's buffer is filled only when
    // true is returned.
    if (!inlay || !inlay->IsSlotSettingRequestValid()) return false;
    inlay->GetSlotSettingRequest(out);
    return true;
}

bool ProgressionUiServices::ModuleCount(int moduleKind, int* counted) {
    // The kind is tested before the cast lookup. Kind 2 without its module falls through, fails
    // the test for 6 and ends at false with counted unwritten.
    if (const auto* login = moduleKind == 2 ? records_.ModuleOf<CLoginRewardHandler>(2) : nullptr) {
        *counted = login->loginDays();
        return true;
    }
    if (const auto* online = moduleKind == 6 ? records_.ModuleOf<CNewOnlineRewardHandler>(6) : nullptr) {
        *counted = int(online->onlineMinutes());
        return true;
    }
    return false;
}

int ProgressionUiServices::ModuleRewardState(int moduleKind, int id) {
    if (const auto* login = moduleKind == 2 ? records_.ModuleOf<CLoginRewardHandler>(2) : nullptr)
        return login->GetDayState(id);
    if (const auto* online = moduleKind == 6 ? records_.ModuleOf<CNewOnlineRewardHandler>(6) : nullptr)
        return online->GetStepState(id);
    // Other kinds and missing modules share this 0, which a caller cannot tell from a module that
    // answers 0 itself.
    return 0;
}

bool ProgressionUiServices::BattlePass(UiBattlePass* out) {
    // The pass is a plain member and exists as long as the set, hence the constant true; out must
    // not be null.
    const CBattlePass& pass = records_.battlePass;
    out->level = pass.level();
    out->freeClaimedLevel = pass.claimedFreeLevel();
    out->paidClaimedLevel = pass.claimedPaidLevel();
    out->paidUnlocked = pass.passBought();
    return true;
}

int ProgressionUiServices::BattlePassTaskValue(int kind, int taskId) { return records_.battlePass.GetTaskValue(kind, taskId); }

bool ProgressionUiServices::CollectionCell(int type, int page, int key, int32_t* slots) {
    const CCollectionData::Entry* entry = records_.collections ? records_.collections->Find(type, page, key) : nullptr;
    if (!entry) return false;
    // The whole entry is copied with no length passed in, so the caller's array must have room for
    // all of its values. It is untouched when the key is not found.
    std::copy(entry->begin(), entry->end(), slots);
    return true;
}

const char* ProgressionUiServices::OfferRemainingText(int offerId) { return records_.timeLimitBuy.RemainingText(offerId); }

bool ProgressionUiServices::RewardProgress(int activityId, int conditionId, uint64_t* value, uint8_t* claimed) {
    // Two lookups, activity and then condition, must both succeed before anything is written. Each
    // output is optional, so passing null for both simply tests whether the progress is known.
    const CRewardCondInfo::Activity* activity = records_.rewardConditions.Find(activityId);
    if (!activity) return false;
    const auto it = activity->progress.find(conditionId);
    if (it == activity->progress.end()) return false;
    if (value) *value = it->second.value;
    if (claimed) *claimed = it->second.claimed;
    return true;
}

void ProgressionUiServices::ClaimReward(int activityId, int conditionId) { records_.rewardConditions.Claim(activityId, conditionId); }
void ProgressionUiServices::SelectActivity(int activityId) { records_.rewardConditions.SelectActivity(activityId); }
bool ProgressionUiServices::HasRewardNotice(int activityId) { return records_.rewardConditions.IsClaimable(activityId); }
void ProgressionUiServices::OpenRewardConditions() { records_.rewardConditions.Open(); }

int ProgressionRecordServices::WorldBossCount() { return int(records_.worldBoss.bosses().size()); }

bool ProgressionRecordServices::WorldBossRecord(int index, WorldBossInfoRecord* out) {
    WorldBossEntry entry;
    // The entry is fetched into a local first, so a bad index leaves the caller's record as it
    // was; after that the record is cleared so no field keeps an old value.
    if (!out || !records_.worldBoss.GetEntry(index, &entry)) return false;
    *out = {};
    // The numbered text fields carry the place, the level and the status, in that order.
    CopyMessageText(out->name, entry.name);
    CopyMessageText(out->text2, entry.place);
    CopyMessageText(out->text3, entry.level);
    CopyMessageText(out->text4, entry.status);
    out->alive = entry.variant;
    return true;
}

int32_t ProgressionUiServices::CollectionScore(int index) {
    return records_.collections ? records_.collections->Score(index) : 0;
}

uint64_t ProgressionUiServices::CollectionPendingSerial() {
    // CollectionSetPending splits the serial into low and high 32-bit halves, and this returns it
    // joined: 0x100000002 goes in as 2 and 1. The answer is 0 once the collections are gone.
    return records_.collections ? records_.collections->GetPendingItem().serial() : 0;
}

int32_t ProgressionUiServices::PetSuitValue(int code) {
    // No manager, no module of kind 4 and a module of another class all end in the same null, and
    // so in 0.
    auto* suit = records_.modules ? dynamic_cast<CPetEquipSuitHandler*>(records_.modules->Find(4)) : nullptr;
    return suit ? suit->GetSuitValue(code) : 0;
}

bool ProgressionUiServices::CollectionBook(UiCollectionBook* out) {
    if (!records_.collections) return false;
    const CCollectionData& book = *records_.collections;
    // The pending item is held by reference and copied field by field; its serial is not among the
    // fields and comes from CollectionPendingSerial instead.
    const CCollectionData::PendingItem& pending = book.GetPendingItem();
    out->requested = book.Requested();
    out->slotMask = book.SlotMask();
    out->pendingType = pending.type;
    out->pendingPage = pending.page;
    out->pendingKey = pending.key;
    out->pendingSlot = pending.slot;
    out->pendingValue = pending.value;
    return true;
}

bool ProgressionUiServices::EquipPetInlay(bool refreshRows, UiEquipPetInlay* out) {
    auto* inlay = records_.ModuleOf<CEquipPetNewDataHandler>(3);
    if (!inlay) return false;
    out->openSlots = inlay->GetOpenSlotCount();
    for (int slot = 0; slot < UiEquipPetInlay::kSlots; ++slot) {
        // Attribute and value are narrowed to one byte each, so they must lie within 0 to 255 to
        // arrive unchanged; 256 would become 0.
        out->slotAttrib[size_t(slot)] = uint8_t(inlay->GetSlotAttrib(slot));
        out->slotValue[size_t(slot)] = uint8_t(inlay->GetSlotValue(slot));
    }
    // Without a refresh the base row is zeroed rather than left alone, so old numbers in a reused
    // struct do not survive.
    if (refreshRows)
        for (size_t i = 0; i < out->baseRow.size(); ++i) out->baseRow[i] = inlay->GetBaseValue(int(i));
    else
        out->baseRow.fill(0);
    const std::array<int32_t, 12>& achieve = inlay->GetAchieveValues();
    std::copy(achieve.begin(), achieve.end(), out->achieveRow.begin());
    // Totals are appended, not replaced: the caller should pass an empty list, or a second call
    // with the same struct doubles the rows.
    for (const auto& [code, value] : inlay->GetAttributeTotals()) out->totals.emplace_back(int(code), value);
    return true;
}

void ProgressionRecords::UpdateModules() {
    if (modules) modules->UpdateAll();
}

void ProgressionRecords::DrawModules() {
    if (modules) modules->DrawAll();
}

int ProgressionRobotStore::RobotInt(int id) { return CRobotData::Instance()->GetInt(id); }
bool ProgressionRobotStore::RobotBool(int id) { return CRobotData::Instance()->GetBool(id); }
// The result is no success flag: storing false returns false even though the store was written.
bool ProgressionRobotStore::RobotSetBool(int id, bool value) {
    CRobotData::Instance()->SetBool(id, value);
    return value;
}
// The constant true says nothing about whether the store accepted the id.
bool ProgressionRobotStore::RobotSetInt(int id, int value) {
    CRobotData::Instance()->SetInt(id, value);
    return true;
}
int ProgressionRobotStore::RobotListCount(int id) { return CRobotData::Instance()->GetListCount(id); }
const char* ProgressionRobotStore::RobotString(int id) {
    const char* text = CRobotData::Instance()->GetString(id);
    // A missing text becomes an empty literal, so callers can read the result without a null test.
    return text ? text : "";
}
int ProgressionRobotStore::RobotIntListItem(int id, int i) { return CRobotData::Instance()->GetIntListItem(id, i); }
int ProgressionRobotStore::RobotPairFirst(int id, int i) { return CRobotData::Instance()->GetInt2ListFirst(id, i); }
int ProgressionRobotStore::RobotPairSecond(int id, int i) { return CRobotData::Instance()->GetInt2ListSecond(id, i); }
const char* ProgressionRobotStore::RobotStringListItem(int id, int i) {
    const char* text = CRobotData::Instance()->GetStringListItem(id, i);
    return text ? text : "";
}
bool ProgressionRobotStore::RobotSetPairList(int id, std::span<const std::pair<int, int>> pairs) {
    CRobotData::Instance()->SetInt2List(id, pairs);
    return true;
}
bool ProgressionRobotStore::RobotAddStringListItem(int id, const char* text) {
    CRobotData* store = CRobotData::Instance();
    // The store's add reports nothing used here, so success is read from the list's length: going
    // from 4 to 5 is true, staying at 4 is false. A null text is added as an empty one.
    const int before = store->GetListCount(id);
    store->AddStringListItem(id, text ? text : "");
    return store->GetListCount(id) != before;
}
bool ProgressionRobotStore::RobotRemoveStringListItem(int id, int i) {
    CRobotData* store = CRobotData::Instance();
    // Same length comparison as for adding; an index that removes nothing leaves the count equal
    // and gives false.
    const int before = store->GetListCount(id);
    store->RemoveStringListItem(id, i);
    return store->GetListCount(id) != before;
}
void ProgressionRecords::RobotLoad() { CRobotData::Instance()->Load(nullptr); }
void ProgressionRecords::RobotClearDirty() { CRobotData::Instance()->SetDirty(false); }
bool ProgressionRecords::RobotSave() { return CRobotData::Instance()->Save(nullptr); }
bool ProgressionRecords::RobotIsDirty() { return CRobotData::Instance()->IsDirty(); }
void ProgressionRecords::RobotDelete() { CRobotData::Instance(true); }

// This only hands over a factory and builds no set. Each set the factory makes is bound to the
// proc it is given and owned by whoever receives the pointer.
void RegisterProgressionStageRecords() {
    RegisterProgressionRecords([](CStageProc& proc) -> std::unique_ptr<IProgressionRecords> {
        return std::make_unique<ProgressionRecords>(proc);
    });
}

bool ProgressionRecords::CollectionAddCode(int type, uint32_t code) {
    // The type is checked before anything is unpacked, so a refused code changes nothing. Unlike
    // the UI answers, the collection setters do not test the pointer; they rely on collections
    // living until the destructor.
    if (type < 0 || type >= CCollectionData::kTypes) return false;
    UnpackCollectionEntry(*collections, type, code);
    collections->Recompute();
    return true;
}

void ProgressionRecords::CollectionSetSlotMask(uint32_t mask) {
    collections->SetSlotMask(mask);
    // Recomputing comes after the mask is stored so that the derived values are worked out from
    // the new mask.
    collections->Recompute();
}

void ProgressionRecords::CollectionLoad(uint32_t slotMask, std::span<const uint16_t> counts,
                                        std::span<const uint32_t> codes) {
    // Loading starts from a fresh initialisation, then the mask and the codes go in, and one
    // recompute at the end serves them all instead of one per code.
    collections->Init();
    collections->SetSlotMask(slotMask);
    size_t next = 0;
    // The codes form one flat list grouped by type, with next running on across the groups: counts
    // 2 and 1 with codes a, b, c give a and b to type 0 and c to type 1. Counts beyond the known
    // types are ignored, and a short code list ends the filling early.
    for (int type = 0; type < CCollectionData::kTypes && size_t(type) < counts.size(); ++type)
        for (uint16_t k = 0; k < counts[size_t(type)] && next < codes.size(); ++k)
            UnpackCollectionEntry(*collections, type, codes[next++]);
    collections->Recompute();
}

void ProgressionRecords::SetEmoteList(std::span<const uint8_t> flags) {
    // Every emote is rewritten, so a short list also clears: flags 1, 0 leave emote 0 purchased
    // and all the others not. Any nonzero byte counts as purchased.
    for (int i = 0; i < CEmoteData::kEmotes; ++i)
        emotes.SetPurchased(i, size_t(i) < flags.size() && flags[size_t(i)] != 0);
}
