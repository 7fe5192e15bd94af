// The own character's live numbers, read from the current stage proc at each look.
#include "client/ui_logic/character/live_numbers.h"

#include "client/stage/stage_proc.h"
#include "client/ui/lua/script_refs.h"

namespace {

// Hands out script-reference tokens for the own character's values and answers the reads made
// through them. Token finds or creates a Record, wires it to ReadNarrow or ReadWide and issues a
// reference to its address; both callbacks end in Read, which asks the current stage proc. Records
// sit in a std::map, whose elements do not move on insertion, so issued addresses hold while
// others are added. RevokeAll must therefore withdraw the references before it clears the map.
bool IsWide(OwnLiveNumbers::Of what) {
    using Of = OwnLiveNumbers::Of;
    return what == Of::Experience || what == Of::ExperienceLow || what == Of::ExperienceHigh;
}

bool IndexFits(OwnLiveNumbers::Of what, int index) {
    using Of = OwnLiveNumbers::Of;
    // Single values accept index 0 alone, so a stray index creates no record for them.
    switch (what) {
        case Of::Stat: return index >= 0 && index < OwnMirror::kStatPositions;
        case Of::SkillLevel:
        case Of::SkillProgress:
        case Of::SkillProgressMax: return index >= 0 && index < EventsArea::kSkillEntries;
        default: return index == 0;
    }
}

}  // namespace

uint32_t OwnLiveNumbers::Token(Of what, int index) {
    if (!IndexFits(what, index)) return 0;
    // Asking again for the same value and index reuses the record, so its address stays the same.
    Record& record = records_[{what, index}];
    record.what = what;
    record.index = index;
    record.bound = IsWide(what) ? WndBoundNumber::ComputedWide(&ReadWide, &record)
                                : WndBoundNumber::Computed(&ReadNarrow, &record);
    return GetScriptRefs().Issue(&record, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

void OwnLiveNumbers::RevokeAll() {
    ScriptRefs& refs = GetScriptRefs();
    for (auto& [key, record] : records_) refs.RevokeObject(&record);
    records_.clear();
}

bool OwnLiveNumbers::Read(Of what, int index, uint64_t* out) {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !proc->OwnCharacter() || !IndexFits(what, index)) return false;
    const OwnMirror& m = proc->Attributes().ownMirror;
    // Relies on the order of Of: only entries from SkillLevel on use the index as a skill slot.
    // Stat comes before them, and its larger positions would run past the skill table, so it reads
    // slot 0 and ignores it.
    const OwnSkillEntry& skill = proc->Events().skills[size_t(what >= Of::SkillLevel ? index : 0)];
    // Goes through uint32_t so a negative value is not sign-extended: -1 is stored as 0xFFFFFFFF,
    // and ReadNarrow's cast loses nothing.
    auto narrow = [out](int64_t v) {
        *out = uint32_t(v);
        return true;
    };
    switch (what) {
        case Of::Zero: return narrow(0);
        case Of::Hp: return narrow(m.hp);
        case Of::MaxHp: return narrow(m.maxHp);
        case Of::Mp: return narrow(m.mp);
        case Of::MaxMp: return narrow(m.maxMp);
        case Of::Stamina: return narrow(m.attribute4);
        case Of::StaminaMax: return narrow(m.attribute4Divisor);
        case Of::Rank: return narrow(m.attribute51);
        case Of::RankPoints: return narrow(m.attribute49);
        case Of::RankLow: return narrow(m.attribute50);
        case Of::RankHigh: return narrow(m.attribute52);
        case Of::Stat: return narrow(m.statCurrent[size_t(index)]);
        // An unused slot reads as 0 and still succeeds; false is kept for having no character or a
        // bad index.
        case Of::SkillLevel: return narrow(skill.inUse ? skill.id : 0);
        case Of::SkillProgress: return narrow(skill.inUse ? skill.value : 0);
        case Of::SkillProgressMax: return narrow(skill.inUse ? skill.value2 : 0);
        case Of::Experience: *out = m.experience; return true;
        case Of::ExperienceLow: *out = m.experienceLow; return true;
        case Of::ExperienceHigh: *out = m.experienceHigh; return true;
    }
    return false;
}

bool OwnLiveNumbers::ReadNarrow(const void* context, uint32_t* out) {
    const auto* record = static_cast<const Record*>(context);
    uint64_t v = 0;
    if (!Read(record->what, record->index, &v)) return false;
    *out = uint32_t(v);
    return true;
}

bool OwnLiveNumbers::ReadWide(const void* context, uint64_t* out) {
    const auto* record = static_cast<const Record*>(context);
    return Read(record->what, record->index, out);
}
