// The own character of the crown and collection tests: a player object in view under the feature
// fixture's proc, and the messages that feed its crowns and events from the local server's
// encoders (message 2 with the owned crown set and the worn crown, message 29's event records),
// and the Prestige levels they reach.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/data/tables/shop_tables.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace own_crown_messages {

constexpr uint32_t kOwnCrownServerId = 20001;

// Message 29 for the own character with (code, a, b) records.
inline std::vector<uint8_t> OwnEvents(const std::vector<std::vector<uint32_t>>& records) {
    std::string list;
    for (const auto& r : records)
        list += std::string(list.empty() ? "" : ", ") + "{\"code\": " + std::to_string(r[0]) +
                ", \"a\": " + std::to_string(r[1]) + ", \"b\": " + std::to_string(r[2]) + "}";
    return stage_test::EncodeServerMessage(
        29, "{\"server_id\": " + std::to_string(kOwnCrownServerId) + ", \"records\": [" + list + "]}");
}

// Message 2 for the own character with an owned crown set (hex of its bytes: bit n of byte n / 8
// for crown n) and a worn crown.
inline std::vector<uint8_t> OwnSelfAppear(const std::string& crownHex, int worn) {
    return stage_test::EncodeServerMessage(2, "{\"server_id\": " + std::to_string(kOwnCrownServerId) +
                                                  ", \"x\": 12, \"y\": 12, \"name\": \"Aster\", \"crown_data\": \"" +
                                                  crownHex + "\", \"crown_id\": " + std::to_string(worn) + "}");
}

// Prestige levels 1 to 3 needing 10, 30 and 60 points (what the load prints kept out of the
// test's output).
inline bool LoadPrestigeLevels(stage_test::FeatureFixture& f) {
    testing::internal::CaptureStdout();
    const bool loaded = f.LoadTable(kPrestigeTable, LoadPrestigeTable,
                                    R"(<prestige id="1" prestige_value="10"/><prestige id="2" prestige_value="30"/>)"
                                    R"(<prestige id="3" prestige_value="60"/>)");
    testing::internal::GetCapturedStdout();
    return loaded;
}

// The own character (server id kOwnCrownServerId) as a player object of `sprites`, the main
// player and the proc's own character; the test frees the sprites and the object definitions.
inline void PlaceOwnCrownCharacter(stage_test::FeatureFixture& f, CSpriteManager& sprites) {
    f.WriteFile("own.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
    ASSERT_EQ(LoadThingsFile((f.folder() / "own.def").c_str()), 0);
    f.stage().spriteManager_ = &sprites;
    CSprite* own = f.stage().GetOrCreatePlayerObject(kOwnCrownServerId, true);
    ASSERT_NE(own, nullptr);
    sprites.mainPlayer = own->handle;
    f.stage().ownCharacter = own;
}

}  // namespace own_crown_messages
