// The Prestige print, the arrow item check and the roulette prize check.
#include "client/data/tables/table_checks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/data/table/data_log.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "engine/util/format_checked.h"

namespace {

// Three passes run over tables that must already be loaded: a printout of the prestige records, a
// flag check on ammunition items and a count check on roulette prizes. They differ in how they
// answer. The item check returns false and sets the load failure note when it finds something,
// while the prize check only reports and still returns true. The Step functions at the end wrap
// the passes in a common signature and ignore the argument.
constexpr uint32_t kLeftHandFlag = 0x8;
constexpr uint32_t kStackableFlag = 0x10000000;
constexpr int kItemIdsChecked = 90000;


}  // namespace

void PrintPrestigeTable() {
    for (int id = 1; id <= 5; ++id) {
        const PrestigeDefine* p = datas::GetPrestigeData(id);
        // A missing record is printed as a failed load, and the loop goes on with the next id.
        if (!p) {
            DataPrintf("PrestigeData load failed! i:%d \n", id);
            continue;
        }
        DataPrintf("id:%d, prestige value:%d ", p->id, p->prestige_value);
        if (p->hp_def != 0 || p->mp_def != 0) DataPrintf("HP(%d):%d MP(%d):%d \n", p->hp_def, p->HP, p->mp_def, p->MP);
        // An attack of 0 ends the printout for this record, so neither the detail lines nor the
        // name follow.
        if (p->attack == 0) continue;
        DataPrintf("\n   Attack:%d, Defend:%d, MagicAttack:%d, MagicDefend:%d, Hit:%d, Dodge:%d\n", p->attack, p->defend,
              p->magic_attack, p->magic_defend, p->hit, p->dodge);
        DataPrintf("   Resist:%d(Lightning), %d(Fire), %d(Ice), %d(Acid), %d(con), %d(spr)\n", p->lightning_resist,
              p->fire_resist, p->ice_resist, p->acid_resist, p->con_resist, p->spr_resist);
        DataPrintf("   Critical:%d, MoveSpeed:%d, AttackSpeed:%d, Weight:%d\n", p->critical, p->move_speed, p->attack_speed,
              p->weight);
        DataPrintf("   PhsicalDamage:%d, MagicDamage:%d, PhsicalOffset:%d, MagicOffset:%d\n", p->phsical_damage,
              p->magic_damage, p->phsical_offset, p->magic_offset);
        DataPrintf("   PhsicalHit:%d, PhsicalRebound:%d, MagicRebound:%d, PhsicalEvade:%d\n", p->phsical_hit,
              p->phsical_rebound, p->magic_rebound, p->phsical_evade);
        DataPrintf("   Double:%d(Exp), %d(Skillexp), %d(Drop), GatherSpeed:%d, MakeSpeed:%d\n", p->double_exp,
              p->double_skillexp, p->double_drop, p->gather_speed, p->make_speed);
        DataPrintf("   %s\n", p->name);
    }
}

bool CheckArrowItemFlags() {
    std::vector<std::string> notes;
    // Through the array: ids beyond the table are not asked of the getter (which would note each).
    ItemDefine* const* items = datas::GetItemArray();
    // The last id is the smaller of 90000 and the table's last index: 50000 entries give 49999.
    // The test for zero entries matters because the count is unsigned and 0 - 1 would wrap to a
    // huge number; with 0 the loop does not run.
    const int last = static_cast<int>(std::min<size_t>(kItemIdsChecked, kItemTable.store->Entries() ? kItemTable.store->Entries() - 1 : 0));
    for (int id = 1; items && id <= last; ++id) {
        const ItemDefine* item = items[id];
        if (!item) continue;
        const std::string prefix = "Item(ID:" + std::to_string(id) + ") ";
        // The tests are independent, so one item can earn several notes: type 26 with only the
        // flag 0x10000000 set breaks both of the first two rules. Type 26 must have the left-hand
        // flag, whereas type 27 must not.
        if (item->type == 26 && !(item->flag & kLeftHandFlag)) notes.push_back(prefix + "箭矢類道具必須有左手裝備旗標");
        if (item->type == 26 && (item->flag & kStackableFlag)) notes.push_back(prefix + "箭矢類道具不能有可堆疊旗標");
        if (item->type == 27 && (item->flag & kLeftHandFlag)) notes.push_back(prefix + "彈藥類道具不可有左手裝備旗標");
    }
    for (const std::string& note : notes) DataReportText(note.c_str());
    // Every note goes to the log, but the failure note takes just the first, which belongs to the
    // lowest id with a finding.
    if (!notes.empty()) SetLoadFailureNote(notes.front());
    return notes.empty();
}

bool CheckRoulettePrizes() {
    for (int id = 1; id <= datas::GetRouletteHighestId(); ++id) {
        const RouletteDefine* roulette = datas::GetRouletteData(id);
        // A gap in the ids, an unknown drop or an unknown item is skipped without a report; only
        // the counts are judged here.
        if (!roulette) continue;
        const DropDefine* drop = datas::GetDropData(roulette->prizes_id);
        if (!drop) continue;
        // The loop stops at the record's own item count or at kDropItems, whichever comes first.
        for (int i = 0; i < drop->item_count && i < kDropItems; ++i) {
            const ItemDefine* item = datas::GetItemData(drop->item[i]);
            if (!item) continue;
            // & binds tighter than ?:, so the flag decides: a stackable item may have up to its
            // type's stack limit, any other exactly 1. A count of 2 for an unstackable item is
            // therefore reported as not between 1 and 1.
            int most = item->flag & kStackableFlag ? GetItemTypeStackLimit(static_cast<int>(item->type)) : 1;
            if (drop->count[i] < 1 || drop->count[i] > most)
                DataReport("Roulette ID(%d), Drop ID(%d), Item ID(%d), Count(%d) must be between 1 and %d.", id,
                        roulette->prizes_id, drop->item[i], drop->count[i], most);
        }
    }
    return true;
}

bool PrintPrestigeTableStep(const char*) {
    PrintPrestigeTable();
    return true;
}
bool CheckArrowItemFlagsStep(const char*) { return CheckArrowItemFlags(); }
bool CheckRoulettePrizesStep(const char*) { return CheckRoulettePrizes(); }
