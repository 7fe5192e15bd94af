// The proc's members for the doll switches (game.dollswitch, game.dollheadswitch) and for a
// newly learned magic carried into the quick commands.
#include "client/data/tables/magic_tables.h"
#include "client/stage/stage_proc.h"

namespace {
constexpr int kMagicCommand = 1;
}  // namespace

void CStageProc::SetDollSwitch(int value) {
    character_.SetDollSwitch(value);
    objects_.RebuildDollLooks();
}

void CStageProc::SetDollHeadSwitch(int value) {
    character_.SetDollHeadSwitch(value != 0);
    objects_.RebuildDollLooks();
}

bool CStageProc::ReplaceSkillInQuickCommands(int magicId) {
    const MagicDefine* learned = datas::GetMagicData(magicId);
    if (!learned || learned->group == 0) return false;
    bool changed = false;
    for (int page = 0; page < kQuickCommandPages; ++page) {
        for (int index = 0; index < kQuickCommandsPerPage; ++index) {
            const QuickCommandEntry& e = quickCommands[size_t(page)][size_t(index)];
            if (e.kind != kMagicCommand || e.first == uint32_t(magicId)) continue;
            const MagicDefine* placed = e.first <= 0x7FFFFFFFu ? datas::GetMagicData(int(e.first)) : nullptr;
            if (!placed || placed->group != learned->group) continue;
            SetQuickCommand(page, index, kMagicCommand, uint32_t(magicId), true);
            changed = true;
        }
    }
    if (changed) UpdateQuickCommandWnd();
    return changed;
}
