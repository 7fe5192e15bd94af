// The natives of the auto-play robot (auto-fight, auto-walk, auto-supply, auto-make and the
// item mall): searches for targets and NPCs, walking steps, magic and item use and the supply
// steps that talk to the open NPC windows. Their rows (AutoPlayNativeTable) join the world's
// native table.
#pragma once
#include <cstdint>
#include <span>

#include "client/world/script/native_adapter.h"

// Empties the lists the auto-play natives keep for the scripts and their walk and mall states.
void ResetAutoPlayState();

// List capacities.
constexpr int kAttackListSize = 80;
constexpr int kExclusionListSize = 10;
constexpr int kFoundListSize = 100;
constexpr int kKindListSize = 100;

// Answers the pet's pending aspect question with the answer of a rank (1 the lowest value):
// the question is taken and cleared; with its Petaspect record and a rank of 1 to 3, the pet
// command (answer + 4) is sent, the head icon shown over the own pet and the Lua function
// "DestroyAskAspectWnd" called. No question or no record: nothing is sent, shown or called.
void AnswerPetAspect(int rank);

// The display name of a bag item (prefix and name) in a shared buffer; "" for a null item.
const char* GetItemDisplayName(const class CItem* item);
