// The load order as one table of rows, the pre- and post-steps around it, the stop request,
// the release and the table registry.
#include "client/data/loader/master_loader.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <memory>

#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/fuse_file.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/data/tables/reward_condition.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/star_card.h"
#include "client/data/tables/table_checks.h"
#include "client/data/tables/world_boss.h"
#include "client/data/tables/world_tables.h"

namespace {

// Loads the game's data by running the rows of kLoadOrder and then the post-steps, and later
// empties the stores and answers lookups by name. LoadXmlDefine frees the previous load, prepares
// fresh stores, and records a trace entry per row; the row's policy decides whether a false result
// ends the load. Rows that need a higher library go through loader objects registered beforehand.
// The registry kAllTables drives allocation, release and name lookup, so a table needs its entry
// there as well as its load row.
std::atomic<bool> g_stopRequested{false};
// Owns the texts that record fields point to, so resetting it invalidates those pointers; the
// release functions empty the tables first.
std::unique_ptr<CStaticString> g_textStore;
std::vector<LoadTraceEntry> g_trace;
// Atomic because registration and the loading thread may touch the pointer from different threads.
std::atomic<ProgressionDataLoader*> g_progressionLoader{nullptr};
std::atomic<SocialDataLoader*> g_socialLoader{nullptr};
LoadStepHook g_stepHook = nullptr;

// Adapts the registered loader to the row signature. With none registered it fails with a note,
// but its row ignores the result, so the load carries on.
bool LoadMallLayoutStep(const char* systemFile) {
    SocialDataLoader* loader = g_socialLoader.load();
    return loader ? loader->LoadMallLayout(systemFile) : NoDataLoader();
}

// Unlike the mall layout row, this row fails the load, so a program that calls LoadXmlDefine must
// register a progression loader first.
bool LoadBattlePassStep(const char*) {
    ProgressionDataLoader* loader = g_progressionLoader.load();
    return loader ? loader->LoadBattlePass() : NoDataLoader();
}

using F = StepPolicy;
constexpr bool kStop = true;
constexpr bool kNoStop = false;

// Rows run from top to bottom, and a row's position is the index given to the step hook. Step
// labels repeat for sub-steps, so they do not identify a row. A stop request is noticed only after
// a row marked kStop: one made during step 8 takes effect after step 9, and one made from step 46
// on no longer cuts the load short.
const LoadStepRow kLoadOrder[] = {
    {"1", "Stage", LoadStageTable, F::FailsLoad, kStop},
    {"2", "Magic", LoadMagicTable, F::FailsLoad, kStop},
    {"3", "Npc", LoadNpcTable, F::FailsLoad, kStop},
    {"4", "Item", LoadItemTable, F::FailsLoad, kStop},
    {"5", "Pet", LoadPetTable, F::FailsLoad, kStop},
    {"6", "petattrib", LoadPetattribTable, F::FailsLoad, kStop},
    {"7", "Quest", LoadQuestTable, F::FailsLoad, kStop},
    {"8", "PrepareQuestSteps", PrepareQuestStepsStep, F::NoResult, kNoStop},
    {"9", "Skill", LoadSkillTable, F::FailsLoad, kStop},
    {"10", "Shop", LoadShopStep, F::FailsLoad, kNoStop},
    {"10", "Make", LoadMakeTable, F::FailsLoad, kStop},
    {"11", "Adv", LoadAdvTable, F::FailsLoad, kStop},
    {"12", "Itemset", LoadItemsetTable, F::FailsLoad, kStop},
    {"13", "Treasuremap", LoadTreasuremapTable, F::FailsLoad, kStop},
    {"14", "Jeweleffect", LoadJeweleffectTable, F::FailsLoad, kStop},
    {"15", "investitem", LoadInvestItemTable, F::FailsLoad, kStop},
    {"16", "Achievement", LoadAchievementTable, F::FailsLoad, kStop},
    {"17", "Collection", LoadCollectionTable, F::FailsLoad, kStop},
    {"18", "Drop", LoadDropTable, F::FailsLoad, kStop},
    {"19", "Mat", LoadMatTable, F::FailsLoad, kStop},
    {"20", "Doll", LoadDollTable, F::FailsLoad, kStop},
    {"21", "Petaspect", LoadPetaspectTable, F::FailsLoad, kStop},
    {"22", "Petskill", LoadPetskillTable, F::FailsLoad, kStop},
    {"23", "PetaspectKindIndex", BuildPetaspectKindIndex, F::NoResult, kNoStop},
    {"24", "Gcontrib", LoadGcontribTable, F::FailsLoad, kStop},
    {"25", "Word", LoadWordTable, F::FailsLoad, kStop},
    {"26", "Furniture", LoadFurnitureTable, F::FailsLoad, kStop},
    {"27", "Exchange", LoadExchangeTable, F::FailsLoad, kStop},
    {"28", "CatchPet", LoadCatchPetTable, F::FailsLoad, kStop},
    {"29", "Petstar", LoadPetstarTable, F::FailsLoad, kStop},
    {"30", "LoadFuseFile", LoadFuseStep, F::FailsLoad, kNoStop},
    {"30", "CustomAdv", LoadCustomAdvTable, F::FailsLoad, kStop},
    {"31", "Crown", LoadCrownTable, F::FailsLoad, kStop},
    {"32", "Prestige", LoadPrestigeTable, F::FailsLoad, kStop},
    {"33", "PrintPrestigeTable", PrintPrestigeTableStep, F::NoResult, kNoStop},
    {"33", "CheckArrowItemFlags", CheckArrowItemFlagsStep, F::FailsLoad, kNoStop},
    {"33", "Crops", LoadCropsTable, F::FailsLoad, kStop},
    {"34", "JumpMap", LoadJumpMapTable, F::FailsLoad, kStop},
    {"35", "JumpMapClass", LoadJumpMapClassTable, F::FailsLoad, kStop},
    {"36", "LoginGift", LoadLoginGiftTable, F::FailsLoad, kStop},
    {"37", "OnlineGift", LoadOnlineGiftTable, F::FailsLoad, kStop},
    {"38", "Clothesrule", LoadClothesruleTable, F::FailsLoad, kStop},
    {"39", "LoadMallLayout", LoadMallLayoutStep, F::ResultIgnored, kNoStop},
    {"40", "LoadStarCardInfo", LoadStarCardInfoStep, F::ResultIgnored, kNoStop},
    {"40", "LoadStarExchange", LoadStarExchangeStep, F::ResultIgnored, kNoStop},
    {"41", "Roulette", LoadRouletteTable, F::FailsLoad, kStop},
    {"42", "CheckRoulettePrizes", CheckRoulettePrizesStep, F::NoResult, kNoStop},
    {"42", "Class", LoadClassTable, F::FailsLoad, kStop},
    {"43", "LoadCharDefTables", LoadCharDefStep, F::NoResult, kNoStop},
    {"44", "Theme", LoadThemeTable, F::FailsLoad, kNoStop},
    {"44", "ActivityURL", LoadActivityURLTable, F::FailsLoad, kStop},
    {"45", "ExchangeGroup", LoadExchangeGroupTable, F::FailsLoad, kStop},
    {"46", "LoadActBoard", LoadActBoardStep, F::NoResult, kNoStop},
    {"47", "LoadBattlePassData", LoadBattlePassStep, F::FailsLoad, kNoStop},
    {"48", "RewardCond::LoadAll", RewardCond::LoadStep, F::ResultIgnored, kNoStop},
    {"49", "WorldBoss::Load", WorldBoss::LoadStep, F::FailsLoad, kNoStop},
};

// A store left out of this list gets no array from PrepareStores and is not emptied by the release
// functions. Lookup by name takes the first match, so names must differ in more than letter case.
const TableSpec* const kAllTables[] = {
    &kStageTable,
    &kMagicTable,
    &kNpcTable,
    &kItemTable,
    &kAdvTable,
    &kItemsetTable,
    &kJeweleffectTable,
    &kInvestItemTable,
    &kCustomAdvTable,
    &kSkillTable,
    &kMakeTable,
    &kMatTable,
    &kPetTable,
    &kPetattribTable,
    &kPetaspectTable,
    &kPetskillTable,
    &kPetstarTable,
    &kTreasuremapTable,
    &kWordTable,
    &kThemeTable,
    &kQuestTable,
    &kDollTable,
    &kFurnitureTable,
    &kCatchPetTable,
    &kCropsTable,
    &kJumpMapTable,
    &kJumpMapClassTable,
    &kClothesruleTable,
    &kClassTable,
    &kAchievementTable,
    &kCollectionTable,
    &kDropTable,
    &kGcontribTable,
    &kExchangeTable,
    &kCrownTable,
    &kLoginGiftTable,
    &kActivityURLTable,
    &kExchangeGroupTable,
    &kShopTable,
    &kPrestigeTable,
    &kOnlineGiftTable,
    &kRouletteTable,
    // Listed for the tools and the release; no load step fills it, so its getter answers null.
    &kMallTable,
};

// Gives work without a result the signature of a post-step; it cannot fail the load.
bool BuildAchievementTypesStep() {
    BuildAchievementTypes();
    return true;
}

// The steps run after the tables.
struct PostStep {
    const char* work;
    bool (*run)();
};
const PostStep kPostSteps[] = {
    {"BuildAchievementTypes", BuildAchievementTypesStep},
    {"CheckLoadedTables", CheckLoadedTables},
};

// What the side-file loaders keep beside the tables.
void ReleaseSideFiles() {
    RewardCond::Release();
    WorldBoss::Release();
    ReleaseStarCards();
    ReleaseActBoard();
}

void ReportFailure(const char* step, const char* work) {
    const std::string& note = LoadFailureNote();
    // Uses the note left by the step that has just failed, so it must run before the note is
    // cleared again.
    std::fprintf(stderr, "LoadXmlDefine: step %s %s failed: %s\n", step, work, note.empty() ? "unknown" : note.c_str());
}

// Runs after FreeXmlDefine and before the first row, because readers place records in the arrays
// and put their texts in the store created here.
void PrepareStores() {
    ItemRule::InitKindTable();
    g_textStore = std::make_unique<CStaticString>();
    g_textStore->AddBlock();
    // Each array gets spec->max slots, the same bound ReadTableRecord applies to an id that serves
    // directly as the slot.
    for (const TableSpec* spec : kAllTables) spec->store->Allocate(static_cast<size_t>(spec->max));
    ClearStageMappings();
    FreeFuseLists();
    FreeCharDefTables();
    ReleaseSideFiles();
}

}  // namespace

bool NoDataLoader() {
    // Set inside the row, after LoadXmlDefine has cleared the old note, so ReportFailure prints
    // this reason.
    SetLoadFailureNote("no loader registered");
    return false;
}
// Only the pointer is kept: the caller still owns the loader and must keep it alive until another
// pointer or null replaces it and no load is using it.
void SetProgressionDataLoader(ProgressionDataLoader* loader) { g_progressionLoader.store(loader); }
void SetSocialDataLoader(SocialDataLoader* loader) { g_socialLoader.store(loader); }

// Relaxed order is enough because the flag stands alone: no other data is handed over with it.
bool IsLoadStopRequested() { return g_stopRequested.load(std::memory_order_relaxed); }
void RequestLoadStop() { g_stopRequested.store(true, std::memory_order_relaxed); }
void ClearLoadStop() { g_stopRequested.store(false, std::memory_order_relaxed); }

CStaticString& DataTextStore() {
    // Creates the store on demand, so a record can also be read outside a full load or after
    // ClearXmlDefineRecords has dropped the store.
    if (!g_textStore) {
        g_textStore = std::make_unique<CStaticString>();
        g_textStore->AddBlock();
    }
    return *g_textStore;
}

// Follows the same sequence as FreeXmlDefine but calls Clear on each store instead of Release,
// which keeps the arrays for the next round of reading.
void ClearXmlDefineRecords() {
    for (const TableSpec* spec : kAllTables) {
        spec->store->Clear();
        if (spec->release) spec->release();
    }
    FreeFuseLists();
    FreeCharDefTables();
    ReleaseSideFiles();
    // Goes last, since records hold pointers into this store until they are gone.
    g_textStore.reset();
}

std::span<const LoadStepRow> LoadOrder() { return kLoadOrder; }
void SetLoadStepHook(LoadStepHook hook) { g_stepHook = hook; }

const char* StepResultName(StepResult result) {
    return result == StepResult::Ok ? "ok" : "failed";
}

const std::vector<LoadTraceEntry>& LastLoadTrace() { return g_trace; }

// A failed or stopped load leaves what it has read in place; the next call or FreeXmlDefine
// releases it.
bool LoadXmlDefine(const char* systemFile) {
    FreeXmlDefine();
    // FreeXmlDefine leaves the trace alone, so it can still be read after a release and is emptied
    // only here.
    g_trace.clear();
    PrepareStores();
    DataLog("Load XML Define:\n");
    for (size_t i = 0; i < std::size(kLoadOrder); ++i) {
        const LoadStepRow& row = kLoadOrder[i];
        if (g_stepHook) g_stepHook(i);
        // Without this, a failure could be reported with the note of an earlier row whose result
        // was ignored.
        ClearLoadFailureNote();
        bool ok = row.run(systemFile);
        // A NoResult row counts as Ok even if its function returns false. A ResultIgnored row that
        // returns false is recorded as Failed, yet the loop continues.
        StepResult result = ok || row.policy == StepPolicy::NoResult ? StepResult::Ok : StepResult::Failed;
        // Recorded before the failure test, so the row that ends a load is the last entry of the
        // trace.
        g_trace.push_back({row.step, row.work, result});
        if (result == StepResult::Failed && row.policy == StepPolicy::FailsLoad) {
            ReportFailure(row.step, row.work);
            return false;
        }
        // A stopped load also returns true but skips the remaining rows and the post-steps, so a
        // caller that needs complete data must check IsLoadStopRequested as well.
        if (row.stopTest && IsLoadStopRequested()) return true;
    }
    // Reached only when the rows ran without a stop or a fatal failure. Post-steps have no policy:
    // a false result from one fails the load.
    for (const PostStep& post : kPostSteps) {
        ClearLoadFailureNote();
        StepResult result = post.run() ? StepResult::Ok : StepResult::Failed;
        g_trace.push_back({"post", post.work, result});
        if (result == StepResult::Failed) {
            ReportFailure("post", post.work);
            return false;
        }
    }
    return true;
}

void FreeXmlDefine() {
    for (const TableSpec* spec : kAllTables) {
        // Release, rather than Clear, is why PrepareStores has to allocate the arrays again before
        // the next load.
        spec->store->Release();
        if (spec->release) spec->release();
    }
    FreeFuseLists();
    FreeCharDefTables();
    ReleaseSideFiles();
    g_textStore.reset();
}

std::span<const TableSpec* const> AllTableSpecs() { return kAllTables; }

namespace {
size_t FuseType1Count() { return datas::GetFuseCount(true); }
size_t FuseOtherCount() { return datas::GetFuseCount(false); }
size_t InvestItemCount() { return datas::GetInvestItemCount(); }
// StoreCount holds a plain function without arguments, so each store name needs its own
// instantiation. A string literal cannot be a template argument, hence the named arrays defined
// below.
template <const char* Name>
size_t CharDefCount() {
    return CharDefStoreCount(Name);
}
// For boy_hair this defines kCharDef_boy_hair holding "boy_hair"; the name must match the one
// CharDefStoreCount knows.
#define VR_CHARDEF_STORE(name) \
    constexpr char kCharDef_##name[] = #name;
VR_CHARDEF_STORE(boy_hair)
VR_CHARDEF_STORE(girl_hair)
VR_CHARDEF_STORE(hcolor)
VR_CHARDEF_STORE(scolor)
VR_CHARDEF_STORE(rides)
VR_CHARDEF_STORE(head)
VR_CHARDEF_STORE(right)
VR_CHARDEF_STORE(left)
VR_CHARDEF_STORE(body)
VR_CHARDEF_STORE(feet)
VR_CHARDEF_STORE(back)
VR_CHARDEF_STORE(hands)
VR_CHARDEF_STORE(bubble_groups)
VR_CHARDEF_STORE(bubble_data)
#undef VR_CHARDEF_STORE
size_t RewardActivityCount() { return RewardCond::ActivityCount(); }
size_t RewardConditionCount() { return RewardCond::ConditionCount(); }
size_t WorldBossCount() { return WorldBoss::Count(); }
size_t StarCardInfoCount() { return StarCardInfoTable().size(); }
size_t AchievementMainTypeCount() { return static_cast<size_t>(datas::GetAchievementMainTypeCount()); }
size_t ActBoardCount() { return ActBoard().size(); }
// The expansion ends with its own comma, so uses stand side by side without separators. boy_hair
// becomes the row "chardef.boy_hair" with its own count function.
#define VR_CHARDEF_ROW(name) {"chardef." #name, CharDefCount<kCharDef_##name>},
const StoreCount kStoreCounts[] = {
    {"fuse.type1", FuseType1Count},
    {"fuse.other", FuseOtherCount},
    {"investitem", InvestItemCount},
    VR_CHARDEF_ROW(boy_hair) VR_CHARDEF_ROW(girl_hair) VR_CHARDEF_ROW(hcolor) VR_CHARDEF_ROW(scolor)
    VR_CHARDEF_ROW(rides) VR_CHARDEF_ROW(head) VR_CHARDEF_ROW(right) VR_CHARDEF_ROW(left) VR_CHARDEF_ROW(body)
    VR_CHARDEF_ROW(feet) VR_CHARDEF_ROW(back) VR_CHARDEF_ROW(hands) VR_CHARDEF_ROW(bubble_groups)
    VR_CHARDEF_ROW(bubble_data)
    {"rewardcond.activities", RewardActivityCount},
    {"rewardcond.conditions", RewardConditionCount},
    {"worldboss", WorldBossCount},
    {"starcard.info", StarCardInfoCount},
    {"starcard.exchanges", StarExchangeCount},
    {"achievement.main_types", AchievementMainTypeCount},
    {"actboard", ActBoardCount},
};
#undef VR_CHARDEF_ROW

// Records of the side files that the tools show by name, beside the described tables.
bool DescribeWorldBoss(long long key, std::string& out) {
    // The range is tested before the cast; otherwise a key such as 4294967297 would be narrowed to
    // 1 and show another record.
    return key >= INT32_MIN && key <= INT32_MAX && WorldBoss::Describe(static_cast<int>(key), out);
}
bool DescribeStarCardRecord(long long key, std::string& out) {
    return key >= INT32_MIN && key <= INT32_MAX && DescribeStarCard(static_cast<int32_t>(key), out);
}
struct SideRecord {
    const char* name;
    bool (*describe)(long long key, std::string& out);
};
// A name added here becomes describable without a TableSpec; its function must do its own key
// range check.
const SideRecord kSideRecords[] = {
    {"worldboss", DescribeWorldBoss},
    {"starcard", DescribeStarCardRecord},
};
const SideRecord* FindSideRecord(const char* name) {
    if (!name) return nullptr;
    for (const SideRecord& side : kSideRecords)
        if (strcasecmp(side.name, name) == 0) return &side;
    return nullptr;
}
}  // namespace

std::span<const StoreCount> AllStoreCounts() { return kStoreCounts; }

const TableSpec* FindTableSpec(const char* name) {
    if (!name) return nullptr;
    for (const TableSpec* spec : kAllTables)
        if (strcasecmp(spec->name, name) == 0) return spec;
    return nullptr;
}

bool IsDescribableTable(const char* name) { return FindTableSpec(name) || FindSideRecord(name); }

bool DescribeTableRecord(const char* table, std::span<const long long> keys, std::string& out) {
    // Side records are searched first, so one would hide a table of the same name. They take
    // exactly one key.
    if (const SideRecord* side = FindSideRecord(table)) return keys.size() == 1 && side->describe(keys[0], out);
    const TableSpec* spec = FindTableSpec(table);
    if (!spec) return false;
    // Checks every key up front, so the casts to int below cannot change a value.
    for (long long key : keys)
        if (key < INT32_MIN || key > INT32_MAX) return false;
    if (spec->lookupPair) {
        if (keys.size() != 2) return false;
        const void* record = spec->lookupPair(static_cast<int>(keys[0]), static_cast<int>(keys[1]));
        if (!record) return false;
        // Two-key tables pass the second key on as the record's id.
        DescribeRecord(*spec, record, static_cast<int>(keys[1]), out);
        return true;
    }
    if (keys.size() != 1) return false;
    long long key = keys[0];
    if (key < INT32_MIN || key > INT32_MAX) return false;
    // A table's own getter takes precedence; the generic one covers tables whose slot is the id
    // and reports an id out of range.
    const void* record = spec->lookup ? spec->lookup(static_cast<int>(key))
                                      : GetTableRecord(*spec, static_cast<int>(key), spec->lowest);
    if (!record) return false;
    DescribeRecord(*spec, record, static_cast<int>(key), out);
    return true;
}
