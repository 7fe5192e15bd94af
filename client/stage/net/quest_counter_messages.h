// Message 298, described by its field list (message_fields.h): the state of one treasure-map
// panel of the quest window (bytes 12 and 13 are not read); message 412, the finished quests.
#pragma once
#include <cstdint>
#include <vector>

#include "client/stage/net/message_fields.h"

#define VR_QUEST_COUNTER_FIELDS(F, R)                                                                \
    F(U32, panelKind, 2, 1) F(U32, mapId, 6, 1) F(U16, stageId, 10, 1) F(U32, pieces, 14, 1)           \
    F(U32, spawnIndex, 18, 1) F(U8, seed, 22, 1)
struct QuestCounterRecord {
    VR_QUEST_COUNTER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuestCounterRecord, VR_QUEST_COUNTER_FIELDS)
inline void DecodeQuestCounter(MsgReader& reader, QuestCounterRecord& out) { DecodeMessageFields(reader, out); }

// The record slot (0 to 3) of a panel kind (0 normal, 1 special, 3 and 4 the two extended special
// maps); -1 for the kinds that have no panel.
constexpr int TreasurePanelSlot(int64_t panelKind) {
    return panelKind == 0 ? 0 : panelKind == 1 ? 1 : panelKind == 3 ? 2 : panelKind == 4 ? 3 : -1;
}

// Message 412: a count, then that many 16-bit quest ids.
#define VR_QUEST_DONE_LIST_FIELDS(F, R) F(U32, count, 2, 1)
struct QuestDoneListRecord {
    VR_QUEST_DONE_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<uint16_t> questIds;
};
VR_MESSAGE_FIELDS(QuestDoneListRecord, VR_QUEST_DONE_LIST_FIELDS)
// A count that claims more ids than the message holds fails the decode.
inline void DecodeQuestDoneList(MsgReader& r, QuestDoneListRecord& o) {
    DecodeMessageFields(r, o);
    const RecordRange range = r.records(MsgFields<QuestDoneListRecord>::kEnd, o.count, 2, "quest ids");
    if (!r.ok()) return;
    o.questIds.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) o.questIds[k] = r.u16(range.at(k), "quest id");
}
