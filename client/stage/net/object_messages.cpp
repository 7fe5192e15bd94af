// Decoders of the messages that bring map objects into view, move and remove them.
#include "client/stage/net/object_messages.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint16_t kDressedNpcA = 6269, kDressedNpcB = 6270;

}  // namespace

void DecodeCharHead(MsgReader& r, CharHeadRecord& o) {
    o.serverId = r.u32(2, "server id");
    o.stateFlags = r.u32(6, "state flags");
    o.cellX = r.u32(10, "x");
    o.cellY = r.u32(14, "y");
    o.facing = r.u8(18, "facing");
    o.objectId = r.u32(19, "object id");
    o.relation = r.u8(23, "relation");
    o.actionState = r.u8(24, "action state");
    o.level = r.u32(25, "level");
    o.keptValue = r.u8(29, "kept value");
    o.npcId = r.u16(30, "npc id");
    o.valueA = r.u16(32, "value a");
    o.valueB = r.u16(34, "value b");
    o.attribute63 = r.u16(36, "attribute 63");
    o.attribute66 = r.u32(38, "attribute 66");
    o.extraValue = r.u32(42, "extra value");
    o.extraByte = r.u8(46, "extra byte");
}

void DecodePlayerLook(MsgReader& r, size_t at, PlayerLookRecord& o) {
    o.body = r.u8(at + 0, "body");
    o.colour = r.u8(at + 1, "colour");
    o.hairColour = r.u8(at + 2, "hair colour");
    o.height = r.u8(at + 3, "height");
    o.hair = r.u8(at + 4, "hair");
    for (size_t k = 0; k < o.lookItems.size(); ++k) o.lookItems[k] = r.u32(at + 5 + 4 * k, "look item");
    o.slot13 = r.u32(at + 37, "slot 13");
    o.slot14 = r.u32(at + 41, "slot 14");
    o.crownId = r.u16(at + 45, "crown id");
}

void DecodePlaceable(MsgReader& r, PlaceableRecord& o) {
    o.serverId = r.u32(2, "server id");
    o.stateFlags = r.u32(6, "state flags");
    o.x = r.u32(10, "x");
    o.y = r.u32(14, "y");
    o.facing = r.u8(18, "facing");
    o.objectId = r.u32(19, "object id");
    o.valueA = r.u16(23, "value a");
    o.valueB = r.u16(25, "value b");
    const uint8_t layer = r.u8(27, "layer");
    o.layer = layer == 0 ? -1 : layer == 1 ? 0 : int32_t(layer);
}

void DecodePlayerAppear(MsgReader& r, PlayerAppearRecord& o) {
    DecodePlayerHead(r, o, 33);
    for (size_t k = 0; k < o.lookItems.size(); ++k) o.lookItems[k] = r.u32(98 + 4 * k, "look item");
    o.slot13 = r.u32(130, "slot 13");
    o.slot14 = r.u32(134, "slot 14");
    o.crownId = r.u16(138, "crown id");
    o.slot15 = r.u32(140, "slot 15");
    o.workKind = r.u8(144, "work kind");
    o.actionTextKind = r.u8(145, "action text kind");
    o.titleKind = r.u8(146, "title kind");
    o.guildValue = r.u8(147, "guild value");
    o.guildId = r.u32(148, "guild id");
    CopyMessageText(o.guildName, r.name(152, 33, "guild name"));
    o.title = r.text(185, "title");
}

void DecodeNpcAppear(MsgReader& r, NpcAppearRecord& o) {
    DecodeCharHead(r, o.head);
    o.playerLookFlag = r.u8(47, "player look flag");
    o.dressed = o.head.npcId == kDressedNpcA || o.head.npcId == kDressedNpcB || o.playerLookFlag != 0;
    if (o.dressed) DecodePlayerLook(r, 48, o.look);
}

void DecodePetAppear(MsgReader& r, PetAppearRecord& o) {
    DecodeCharHead(r, o.head);
    o.container = r.u32(48, "container");
    o.slot = r.u32(52, "slot");
    o.petId = r.u32(56, "pet id");
    CopyMessageText(o.name, r.name(60, 33, "name"));
    o.ownerId = r.u32(93, "owner id");
    CopyMessageText(o.ownerName, r.name(97, 33, "owner name"));
    o.hp = r.u32(130, "hp");
}

void DecodeMaterialPoint(MsgReader& r, MaterialPointRecord& o) {
    DecodePlaceable(r, o.place);
    o.keptByte = r.u8(28, "kept byte");
    o.matId = r.u16(29, "mat id");
}

void DecodeFurnitureAppear(MsgReader& r, FurnitureAppearRecord& o) {
    DecodePlaceable(r, o.place);
    o.keptValue = r.u32(28, "kept value");
}

void DecodeFarmObject(MsgReader& r, FarmObjectRecord& o) {
    DecodePlaceable(r, o.place);
    o.state = r.u8(28, "state");
    o.keptValue = r.u32(29, "kept value");
    o.cropsId = r.u32(33, "crops id");
}

void DecodeStaticObject(MsgReader& r, PlaceableRecord& o) { DecodePlaceable(r, o); }

void DecodeObjectAppear(MsgReader& r, ObjectAppearRecord& o) {
    o.serverId = r.u32(2, "server id");
    o.stateFlags = r.u32(6, "state flags");
    o.cellX = r.u32(10, "x");
    o.cellY = r.u32(14, "y");
    o.objectId = r.u32(18, "object id");
}

void DecodeObjectLeave(MsgReader& r, ObjectLeaveRecord& o) {
    o.serverId = r.u32(2, "server id");
    o.mode = r.u8(6, "mode");
}

void DecodeObjectStop(MsgReader& r, ObjectStopRecord& o) { o.serverId = r.u32(2, "server id"); }

void DecodeObjectMove(MsgReader& r, ObjectMoveRecord& o) {
    o.serverId = r.u32(2, "server id");
    o.startX = r.u32(6, "start x");
    o.startY = r.u32(10, "start y");
    o.endX = r.u32(14, "end x");
    o.endY = r.u32(18, "end y");
    o.speed = r.u16(22, "speed");
}

void DecodeObjectTurn(MsgReader& r, ObjectTurnRecord& o) {
    o.serverId = r.u32(2, "server id");
    o.facing = r.u8(6, "facing");
}

void DecodeObjectRename(MsgReader& r, ObjectRenameRecord& o) {
    o.serverId = r.u32(2, "server id");
    if (!r.ok()) return;
    const size_t width = std::min<size_t>(32, r.size() - 6);
    CopyMessageText(o.name, r.name(6, width, "name"));
}

void DecodeObjectValues(MsgReader& r, ObjectValuesRecord& o) {
    o.serverId = r.u32(2, "server id");
    o.a = r.u32(6, "a");
    o.b = r.u32(10, "b");
}

MoveStep ComputeMoveStep(int64_t sx, int64_t sy, int64_t ex, int64_t ey, int64_t px, int64_t py, uint16_t speed) {
    MoveStep step;
    if (sx != ex || sy != ey) {
        const double path = std::hypot(double(ex - sx), double(ey - sy));
        step.factor = std::hypot(double(ex - px), double(ey - py)) / path;
    }
    step.jump = step.factor > 2.0;
    step.pixelsPerTick = double(speed) * 4.0 / 100.0 * step.factor;
    return step;
}
