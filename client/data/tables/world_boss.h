// World bosses: spawn weekday and time, map and coordinates, alive time, rewards and display
// settings, read from "setting\worldboss.xml" with the engine's XML reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kWorldBossFile = "setting\\worldboss.xml";

// The fields in order, described once: Number fields read with -1 when absent, Part fields set
// from "spawn_time" ("%d:%d") and "coord_N" ("%d,%d"), Flag bytes 1 when not 0 (0 when absent),
// Text the 64-byte music file name.
#define VR_WORLDBOSS_FIELDS(X)                                                                      \
    X(Number, id) X(Number, monster_id) X(Number, spawn_weekday) X(Part, spawn_hour)                 \
    X(Part, spawn_minute) X(Part, spawn_second) X(Number, map_id) X(Part, coord_1_x) X(Part, coord_1_y) \
    X(Part, coord_2_x) X(Part, coord_2_y) X(Part, coord_3_x) X(Part, coord_3_y) X(Number, alive_time) \
    X(Number, last_hit_reward) X(Number, tier3_threshold) X(Number, tier3_reward)                    \
    X(Number, tier2_threshold) X(Number, tier2_reward) X(Number, tier1_threshold)                    \
    X(Number, tier1_reward) X(Number, participation_reward) X(Number, field_brightness)              \
    X(Text, bgm_file) X(Flag, map_canTeleport) X(Flag, broadcast) X(Flag, ranking) X(Number, boss_icon) \
    X(Number, broadcast_text) X(Flag, display)

enum class BossFieldKind : uint8_t { Number, Part, Flag, Text };
template <BossFieldKind K>
struct BossFieldType { using type = int32_t; };
template <>
struct BossFieldType<BossFieldKind::Flag> { using type = uint8_t; };
template <>
struct BossFieldType<BossFieldKind::Text> { using type = char[64]; };

struct WorldBossInfo {
#define VR_WORLDBOSS_MEMBER(kind, member) BossFieldType<BossFieldKind::kind>::type member;
    VR_WORLDBOSS_FIELDS(VR_WORLDBOSS_MEMBER)
#undef VR_WORLDBOSS_MEMBER
};

namespace WorldBoss {
// False when the file is missing (nothing printed) or on an invalid spawn time or a boss on a
// map with parallel copies (the text on stdout); records stored before an error stay.
bool Load();
// A copy of the boss's record; false (out untouched) without one.
bool GetInfo(int id, WorldBossInfo* out);
size_t Count();
void Release();
// "<field> = <value>" lines in field order (the tools print them); false without a record.
bool Describe(int id, std::string& out);
// The master loader's step (a false result fails the load).
inline bool LoadStep(const char*) { return Load(); }
}  // namespace WorldBoss
