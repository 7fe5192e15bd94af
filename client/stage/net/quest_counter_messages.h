// Message 298, described by its field list (message_fields.h): the state of one treasure-map
// panel of the quest window (bytes 12 and 13 are not read); message 412, the finished quests;
// message 34, the changes of the own character's taken quests (message 33, the whole list, has
// the same form); message 413, the done times of repeatable quests.
#pragma once
#include <algorithm>
#include <array>
#include <utility>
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

// A message of a count (its field list's `count`) and that many records of `size` bytes after the
// field list: each record read by read(offset, item). A count that claims more records than the
// message holds fails the decode.
template <class Record, class Item, class ReadItem>
void DecodeCountedItems(MsgReader& r, Record& o, std::vector<Item>& items, size_t size, const char* field, ReadItem read) {
    DecodeMessageFields(r, o);
    const RecordRange range = r.records(MsgFields<Record>::kEnd, o.count, size, field);
    if (!r.ok()) return;
    items.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) read(range.at(k), items[k]);
}

// Message 412: a count, then that many 16-bit quest ids.
#define VR_QUEST_DONE_LIST_FIELDS(F, R) F(U32, count, 2, 1)
struct QuestDoneListRecord {
    VR_QUEST_DONE_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<uint16_t> questIds;
};
VR_MESSAGE_FIELDS(QuestDoneListRecord, VR_QUEST_DONE_LIST_FIELDS)
inline void DecodeQuestDoneList(MsgReader& r, QuestDoneListRecord& o) {
    DecodeCountedItems(r, o, o.questIds, 2, "quest ids", [&r](size_t at, uint16_t& id) { id = r.u16(at, "quest id"); });
}

// Message 34: a count, then that many quest records of 18 bytes. A record's first 17 bytes are
// the quest's entry, which the player data keeps whole (the quest id at 4, the step at 6: 0 for a
// quest just taken); byte 17 says what changes (1 taken or updated, 2 given up).
struct QuestTrackChange {
    static constexpr size_t kSize = 18, kEntrySize = 17;
    std::array<uint8_t, kEntrySize> entry{};
    uint16_t questId = 0;
    uint8_t step = 0;
    uint8_t kind = 0;
};
#define VR_QUEST_TRACK_UPDATE_FIELDS(F, R) F(U32, count, 2, 1)
struct QuestTrackUpdateRecord {
    VR_QUEST_TRACK_UPDATE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<QuestTrackChange> changes;
};
VR_MESSAGE_FIELDS(QuestTrackUpdateRecord, VR_QUEST_TRACK_UPDATE_FIELDS)
inline void DecodeQuestTrackUpdate(MsgReader& r, QuestTrackUpdateRecord& o) {
    DecodeCountedItems(r, o, o.changes, QuestTrackChange::kSize, "quest records", [&r](size_t at, QuestTrackChange& c) {
        const StageMessage entry = r.span(at, QuestTrackChange::kEntrySize, "quest entry");
        if (entry.size() == QuestTrackChange::kEntrySize) std::copy(entry.begin(), entry.end(), c.entry.begin());
        c.questId = r.u16(at + 4, "quest id");
        c.step = r.u8(at + 6, "quest step");
        c.kind = r.u8(at + 17, "change kind");
    });
}

// Message 413: a count at 2, the count of repeatable quests done at 6, then that many records of
// 6 bytes: a 16-bit quest id and the 32-bit time it was last done.
#define VR_QUEST_COOLDOWNS_FIELDS(F, R) F(U32, count, 2, 1) F(I32, repeatCount, 6, 1)
struct QuestCooldownsRecord {
    VR_QUEST_COOLDOWNS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<uint16_t> questIds;
    std::vector<uint32_t> doneTimes;
};
VR_MESSAGE_FIELDS(QuestCooldownsRecord, VR_QUEST_COOLDOWNS_FIELDS)
inline void DecodeQuestCooldowns(MsgReader& r, QuestCooldownsRecord& o) {
    std::vector<std::pair<uint16_t, uint32_t>> entries;
    DecodeCountedItems(r, o, entries, 6, "quest done times", [&r](size_t at, std::pair<uint16_t, uint32_t>& e) {
        e = {r.u16(at, "quest id"), r.u32(at + 2, "done time")};
    });
    for (const auto& [id, time] : entries) {
        o.questIds.push_back(id);
        o.doneTimes.push_back(time);
    }
}
