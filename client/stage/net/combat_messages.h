// The combat messages, each described by its field list (message_fields.h): actions (10),
// damage (11), skill casts (17), emotions (25), effects (32), effects at a point (309) and skill
// effects (385).
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

// Each message is one macro list giving a field's type, name, byte offset and element count. The
// struct expands the list into its members, and VR_MESSAGE_FIELDS ties the same list to that
// struct, so an offset is written in one place only. The fields start at offset 2 and are packed
// without padding, so the structs must not be laid over the message bytes.
#define VR_OBJECT_ACTION_FIELDS(F, R)                                                                 \
    F(U32, serverId, 2, 1) F(U32, otherId, 6, 1) F(U8, kind, 10, 1) F(U8, subKind, 11, 1)               \
    F(U16, duration, 12, 1)
struct ObjectActionRecord {
    VR_OBJECT_ACTION_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectActionRecord, VR_OBJECT_ACTION_FIELDS)

#define VR_DAMAGE_FIELDS(F, R) F(U32, serverId, 2, 1) F(U8, kind, 6, 1) F(U32, amount, 7, 1) F(U16, hurtTime, 11, 1)
struct DamageRecord {
    // The one-byte kind at 6 puts the 32-bit amount at the odd offset 7, and hurtTime follows at 7
    // + 4 = 11.
    VR_DAMAGE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(DamageRecord, VR_DAMAGE_FIELDS)

#define VR_SKILL_CAST_FIELDS(F, R)                                                                    \
    F(U16, effect, 2, 1) F(U32, casterId, 4, 1) F(U32, targetId, 8, 1) F(U32, cellX, 12, 1)            \
    F(U32, cellY, 16, 1) F(U16, castTime, 20, 1) F(U8, pose, 22, 1) F(U16, magicId, 23, 1)
struct SkillCastRecord {
    // The cells are 32 bits wide here, while ObjectEffectRecord carries its x and y in 16 bits
    // each.
    VR_SKILL_CAST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SkillCastRecord, VR_SKILL_CAST_FIELDS)

#define VR_SKILL_EFFECT_FIELDS(F, R)                                                                  \
    F(U32, casterId, 2, 1) F(U16, effect, 6, 1) F(U32, targetId, 8, 1) F(U16, a, 12, 1) F(U16, b, 14, 1) \
    F(U32, c, 16, 1) F(U32, d, 20, 1)
struct SkillEffectRecord {
    // The caster comes before the effect here, the reverse of the skill cast's order, so the two
    // lists can't be exchanged.
    VR_SKILL_EFFECT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(SkillEffectRecord, VR_SKILL_EFFECT_FIELDS)

#define VR_EFFECT_FIELDS(F, R) F(U32, serverId, 2, 1) F(U16, effect, 6, 1) F(U32, targetId, 8, 1)
struct EffectRecord {
    VR_EFFECT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(EffectRecord, VR_EFFECT_FIELDS)

#define VR_EMOTION_FIELDS(F, R) F(U32, serverId, 2, 1) F(U8, emotion, 6, 1)
struct EmotionRecord {
    VR_EMOTION_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(EmotionRecord, VR_EMOTION_FIELDS)

#define VR_OBJECT_EFFECT_FIELDS(F, R) F(U32, serverId, 2, 1) F(U16, effect, 6, 1) F(U16, x, 8, 1) F(U16, y, 10, 1)
struct ObjectEffectRecord {
    VR_OBJECT_EFFECT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(ObjectEffectRecord, VR_OBJECT_EFFECT_FIELDS)
