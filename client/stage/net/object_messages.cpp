// Decoders of the messages that bring map objects into view, move and remove them.
#include "client/stage/net/object_messages.h"

#include <algorithm>
#include <cmath>

// Fills records from the messages about map objects and works out the pace of a walk. Most
// decoders leave the whole job to their record's field list; those for NPCs and renames read on
// past the fixed part, and only while the reader is still ok. They return nothing, so a failure
// shows only in the reader.
void DecodePlayerLook(MsgReader& r, size_t at, PlayerLookRecord& o) { DecodeFieldsAt(r, at, o); }

void DecodePlaceable(MsgReader& r, PlaceableRecord& o) { DecodeMessageFields(r, o); }

void DecodePlayerAppear(MsgReader& r, PlayerAppearRecord& o) { DecodeMessageFields(r, o); }

void DecodeNpcAppear(MsgReader& r, NpcAppearRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    o.dressed = o.head.npcId == kDressedNpcA || o.head.npcId == kDressedNpcB || o.playerLookFlag != 0;
    // The look takes bytes 48 to 94, so a dressed NPC needs at least 95 bytes; otherwise look
    // keeps its defaults.
    if (o.dressed) DecodeFieldsAt(r, kNpcLookAt, o.look);
}

void DecodePetAppear(MsgReader& r, PetAppearRecord& o) { DecodeMessageFields(r, o); }

void DecodeMaterialPoint(MsgReader& r, MaterialPointRecord& o) { DecodeMessageFields(r, o); }

void DecodeFurnitureAppear(MsgReader& r, FurnitureAppearRecord& o) { DecodeMessageFields(r, o); }

void DecodeFarmObject(MsgReader& r, FarmObjectRecord& o) { DecodeMessageFields(r, o); }

void DecodeStaticObject(MsgReader& r, PlaceableRecord& o) { DecodeMessageFields(r, o); }

void DecodeObjectAppear(MsgReader& r, ObjectAppearRecord& o) { DecodeMessageFields(r, o); }

void DecodeObjectLeave(MsgReader& r, ObjectLeaveRecord& o) { DecodeMessageFields(r, o); }

void DecodeObjectStop(MsgReader& r, ObjectStopRecord& o) { DecodeMessageFields(r, o); }

void DecodeObjectMove(MsgReader& r, ObjectMoveRecord& o) { DecodeMessageFields(r, o); }

void DecodeObjectTurn(MsgReader& r, ObjectTurnRecord& o) { DecodeMessageFields(r, o); }

void DecodeObjectRename(MsgReader& r, ObjectRenameRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    const size_t at = MsgFields<ObjectRenameRecord>::kEnd;
    // The ok check above guarantees size >= at (6), so the subtraction can't wrap. A 20-byte
    // message gives width 14; a fixed 32 would fail it.
    const size_t width = std::min<size_t>(kMsgNameKept, r.size() - at);
    CopyMessageText(o.name, r.name(at, width, "name"));
}

void DecodeObjectValues(MsgReader& r, ObjectValuesRecord& o) { DecodeMessageFields(r, o); }

MoveStep ComputeMoveStep(int64_t sx, int64_t sy, int64_t ex, int64_t ey, int64_t px, int64_t py, uint16_t speed) {
    MoveStep step;
    // With S equal to E the path is 0 and can't divide; factor stays 1, so there is no jump
    // however far P is.
    if (sx != ex || sy != ey) {
        const double path = std::hypot(double(ex - sx), double(ey - sy));
        step.factor = std::hypot(double(ex - px), double(ey - py)) / path;
    }
    step.jump = step.factor > 2.0;
    // Scaling by factor keeps the walk's duration: path 100, P 150 from E, speed 100 gives 6
    // pixels instead of 4, 25 ticks either way.
    step.pixelsPerTick = double(speed) * 4.0 / 100.0 * step.factor;
    return step;
}
