// The fixed tables of character states and the quest mark, each described once as data: the tint
// of a state kind, the effect object shown over the head for a state kind, and the quest mark's
// rules (quest kind -> mark kind -> OBJECT and priority).
#pragma once
#include <cstdint>
#include <span>

#include "client/world/chars/char_object.h"

// {state kind, OBJECT id} (the three further words of a row are never read).
struct StateEffectRecord {
    int32_t kind = 0;
    int32_t objectId = 0;
};

struct QuestMarkRule {
    int32_t markKind = 0;
    int32_t objectId = 0;
    int32_t priority = 0;
};

// Magic ids of the compound buffs: removing one closes the compound buff window.
constexpr int kCompoundBuffFirst = 2292, kCompoundBuffLast = 2296;
// Ticks of the blink and tint-cycle timers.
constexpr int kTintBlinkTicks = 20, kTintCycleTicks = 180;
// The draw layer of the quest mark and the quest-mark state of an evaluation that found nothing.
constexpr int kQuestMarkLayer = 3964;

std::span<const TintRecord> TintRows();
std::span<const StateEffectRecord> StateEffectRows();
// The tint row of a state kind, null for a kind without one.
const TintRecord* FindTintRow(int kind);
// The effect OBJECT of a state kind, 0 for a kind without one.
int32_t StateEffectObject(int kind);
// The mark kind of a quest kind (0 -> 9, 1..4 -> 11, 5 -> 10; 0 for any other) and the rule of a
// mark kind (null for a state that shows no mark).
int32_t QuestMarkKindOf(int32_t questKind);
const QuestMarkRule* FindQuestMarkRule(int32_t markKind);
// The state kind and second flags word of a Magic record (0 without one).
int32_t StateKindOfMagic(int magicId);
uint32_t SecondFlagsOfMagic(int magicId);
