// What the toolkit's game lists and buttons ask of the own character beyond its bag (the bag
// counts come through UiBagServices): its player data and its magic and item checks. The world
// registers an answer while an own character exists (UiServiceRegistration);
// GetUiService<UiOwnCharacterServices>() is null without one, and the caller gives its neutral
// answer.
#pragma once
#include <cstdint>

#include "client/ui/wnd/game_services.h"

class UiOwnCharacterServices {
public:
    virtual ~UiOwnCharacterServices() = default;
    // The own character's magic and item checks, with itself as the target.
    virtual bool CanUseMagic(int magicId) = 0;
    virtual bool CanUseItemMagic(int itemId) = 0;
    // Player data: whether a magic is learned, and an achievement's flag bit, new byte and
    // progress byte (ids outside the player's arrays read false or 0).
    virtual bool IsMagicLearned(int magicId) = 0;
    virtual bool AchievementFlag(int id) = 0;
    virtual int AchievementNew(int id) = 0;
    virtual int AchievementProgress(int id) = 0;
};
