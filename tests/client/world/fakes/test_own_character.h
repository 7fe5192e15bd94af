// A test own character: a character object with the own character's player data (buff slots,
// active quests), as the own character's own class will have. The sprite manager makes it for
// the class code kTestOwnClass, a kind of the own character's code 0x1102; tests register it.
#pragma once
#include <memory>

#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"

namespace world_test {

constexpr ClassCode kTestOwnClass = 0x3102;

class TestOwnCharacter : public CCharObject, public CPlayerData {
public:
    CPlayerData* PlayerData() override { return this; }
};

inline void RegisterTestOwnCharacter() {
    RegisterSpriteClass(kTestOwnClass, []() -> std::unique_ptr<CSprite> { return std::make_unique<TestOwnCharacter>(); });
}

}  // namespace world_test
