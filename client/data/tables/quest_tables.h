// The Quest table: quests with their level window, required quests and achievements, area and
// begin entries, step texts and removed items; the step preparation that turns numbered
// placeholders into value slots, and the one renderer that fills those slots.
#pragma once
#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "client/data/loader/table_description.h"

#define VR_QUEST_FIELDS(X, R)                               \
    X(R, Text, name, "name", 1, 0, 92, 0)                   \
    X(R, Text, version, "version", 1, 0, 92, 0)             \
    X(R, Int, lower_level, "lower_level", 1, 0, 0, 0)       \
    X(R, Int, upper_level, "upper_level", 1, 0, 0, 0)       \
    X(R, Text, pre_quest, "pre_quest", 1, 0, 96, 0)         \
    X(R, Text, pre_ach, "pre_ach", 1, 0, 96, 0)             \
    X(R, Int, req_exploit, "req_exploit", 1, 0, 0, 0)       \
    X(R, Text, rule, "rule", 1, 0, 92, 0)                   \
    X(R, Int, quest_type, "quest_type", 1, 0, 0, 0)         \
    X(R, Int, limit_type, "limit_type", 1, 0, 0, 0)         \
    X(R, Int, repeat, "repeat", 1, 0, 0, 0)                 \
    X(R, Text, foreword, "foreword", 1, 0, 512, 0)          \
    X(R, Int, areaID, "areaID", 1, 0, 0, 0)                 \
    X(R, Text, area, "area", 1, 0, 48, 0)                   \
    X(R, Int, beginID, "beginID", 1, 0, 0, 0)               \
    X(R, Text, begin, "begin", 1, 0, 48, 0)                 \
    X(R, Int, area_ids, "areaID%02d", 8, 1, 0, 0)           \
    X(R, Text, area_texts, "area%02d", 8, 1, 48, 0)         \
    X(R, Int, begin_ids, "beginID%02d", 8, 1, 0, 0)         \
    X(R, Text, begin_texts, "begin%02d", 8, 1, 48, 0)       \
    X(R, Text, step, "step%02d", 8, 1, 512, 0)              \
    X(R, Text, afterword, "afterword", 1, 0, 512, 0)        \
    X(R, Int, delitem, "delitem%02d", 5, 1, 0, 0)

constexpr int kQuestSteps = 8;
constexpr int kQuestStepParams = 8;
constexpr int kQuestRequired = 3;

struct QuestDefine {
    VR_QUEST_FIELDS(VR_FIELD_MEMBER, QuestDefine)
    // From pre_quest and pre_ach: at most 3 ids each.
    int32_t required_quest_count;
    int32_t required_quests[kQuestRequired];
    int32_t required_ach_count;
    int32_t required_achs[kQuestRequired];
    // Filled by PrepareQuestSteps: the prepared steps, and per step its numbers and the byte
    // offsets of their "%d" slots in the prepared text.
    int32_t step_count;
    int32_t step_param_count[kQuestSteps];
    int32_t step_params[kQuestSteps][kQuestStepParams];
    uint16_t step_slot_offset[kQuestSteps][kQuestStepParams];
};

extern const TableSpec kQuestTable;

// A quest that may be done again: a non-zero "repeat", or a "quest_type" of 1 to 4.
inline bool IsRepeatableQuest(const QuestDefine& record) {
    return record.repeat != 0 || (record.quest_type >= 1 && record.quest_type <= 4);
}

bool LoadQuestTable(const char* systemFile);
bool ReadQuestRecord(pugi::xml_node node, CTableFile& file);

// Rewrites the step texts of every stored record (ids 0..2048), walking each by whole characters
// of the current character set: "%<up to 10 digits>%" becomes a "%d" slot and its number a
// parameter (at most 8 a step; later placeholders stay as written); the first empty step ends
// the steps. Where a byte starts no valid character the rest of the text is copied unchanged.
void PrepareQuestSteps();
bool PrepareQuestStepsStep(const char* systemFile);  // the load step (no result)

// One prepared text and its slots, for a text outside the table (tools and tests).
struct PreparedStep {
    int32_t count = 0;
    int32_t params[kQuestStepParams] = {};
    uint16_t offsets[kQuestStepParams] = {};
};
std::string PrepareStepText(const char* text, PreparedStep* out);

namespace datas {
const QuestDefine* GetQuestData(int id);
int GetQuestHighestId();
// Renders prepared step 1..8 of a record: each "%d" slot that preparation made takes the next of
// the count values ("??" when the values run out); every other byte is copied as it stands. The
// result is cut to size - 1 bytes at a whole character and always terminated. False (and "")
// for a null record, a step outside 1..8 or a step that was not prepared.
bool FormatQuestStep(const QuestDefine* record, int step, const int32_t* values, int count, char* destination,
                     size_t size);
}  // namespace datas
