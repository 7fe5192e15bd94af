// The proc's members for the doll switches (game.dollswitch, game.dollheadswitch) and for a
// newly learned magic carried into the quick commands and the auto-play settings.
#include "client/data/tables/magic_tables.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"

namespace {
// Hands the two doll switches to the character area and has the objects area rebuild the doll
// looks, and puts a magic in the place of others of its skill group. The three replace methods
// find their matches through MagicGroup, where group 0 matches nothing. Each writes its store
// first and refreshes the window afterwards.
constexpr int kMagicCommand = 1;
// The auto-play skill settings by the Lua globals that number them.
constexpr const char* kRobotSkillKeys[] = {"AF_INT_SKILL1",    "AF_INT_SKILL2",   "AF_INT_SKILL3",
                                           "AF_INT_INVOKEID",  "AF_INT_CLONINGID", "AF_INT_SPSKILL",
                                           "AF_INT_GROUPATTACKSKILL"};
constexpr const char* kSupportSkillKey = "AO_INT_SUPPORTSKILL";

// The skill group of a magic id (0: no record or no group).
int MagicGroup(int64_t magicId) {
    // The 64-bit parameter takes quick command ids, which are unsigned, and settings, which are
    // signed, without wrapping. An id such as 0x80000001 gives group 0 instead of a negative table
    // index.
    const MagicDefine* m = magicId > 0 && magicId <= 0x7FFFFFFF ? datas::GetMagicData(int(magicId)) : nullptr;
    return m ? m->group : 0;
}
}  // namespace

void CStageProc::SetDollSwitch(int value) {
    character_.SetDollSwitch(value);
    // Runs after the switch is stored, so the rebuild finds the new value in place.
    objects_.RebuildDollLooks();
}

void CStageProc::SetDollHeadSwitch(int value) {
    character_.SetDollHeadSwitch(value != 0);
    objects_.RebuildDollLooks();
}

bool CStageProc::ReplaceSkillInQuickCommands(int magicId) {
    const MagicDefine* learned = datas::GetMagicData(magicId);
    // Group 0 has to stop here: entries without a magic record also give 0 and would compare equal
    // below.
    if (!learned || learned->group == 0) return false;
    bool changed = false;
    for (int page = 0; page < CharacterArea::kQuickCommandPages; ++page) {
        for (int index = 0; index < CharacterArea::kQuickCommandsPerPage; ++index) {
            const CharacterArea::QuickCommandEntry& e = character_.QuickCommands()[size_t(page)][size_t(index)];
            if (e.kind != kMagicCommand || e.first == uint32_t(magicId)) continue;
            if (MagicGroup(e.first) != learned->group) continue;
            // The loops go on after a match, so two entries of the same group both become the new
            // magic.
            character_.SetQuickCommand(page, index, kMagicCommand, uint32_t(magicId), true);
            changed = true;
        }
    }
    if (changed) UpdateQuickCommandWnd();
    return changed;
}

bool CStageProc::ReplaceSkillInRobotSettings(int magicId) {
    const int group = MagicGroup(magicId);
    RobotStore* store = GetRobotStore();
    if (group == 0 || !store) return false;
    bool changed = false;
    for (const char* key : kRobotSkillKeys) {
        int id = 0;
        // A key without a variable id is passed over and the remaining keys are still tried.
        if (!RobotVariableId(key, &id)) continue;
        const int placed = store->RobotInt(id);
        if (placed == magicId || MagicGroup(placed) != group) continue;
        store->RobotSetInt(id, magicId);
        changed = true;
    }
    if (changed) GetStageUi().UpdateAutoFightWnd();
    return changed;
}

bool CStageProc::ReplaceSupportSkill(int magicId) {
    const int group = MagicGroup(magicId);
    int id = 0;
    if (group == 0 || !RobotVariableId(kSupportSkillKey, &id)) return false;
    RobotStore* store = GetRobotStore();
    const int placed = store ? store->RobotInt(id) : 0;
    // Without a store placed is 0, whose group is 0, so changed stays false and the write below is
    // not reached.
    const bool changed = store && placed != magicId && MagicGroup(placed) == group;
    if (changed) store->RobotSetInt(id, magicId);
    // Refreshed even when nothing was replaced, unlike the window in ReplaceSkillInRobotSettings.
    GetStageUi().UpdateAutoOtherWnd();
    return changed;
}
