// Quest as a table description with its id lists, the step preparation and the step renderer.
#include "client/data/tables/quest_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "engine/charset/charset.h"

namespace {

// Quest records pass through three stages here. Loading fills the described fields of each record,
// and FinishQuest then splits the two prerequisite texts into id arrays. A separate pass,
// PrepareQuestSteps, rewrites the step texts so that numbered placeholders become "%d" slots with
// recorded byte offsets. FormatQuestStep later fills those slots by offset and refuses steps
// beyond step_count, so preparation has to run after loading and before rendering.
constexpr FieldDesc kQuestFields[] = {VR_QUEST_FIELDS(VR_FIELD_DESC, QuestDefine)};
constexpr int kQuestMax = 2049;

RecordStore<QuestDefine> g_quests;

// At most the first 95 bytes, split at commas; each piece's leading digits (0 without any).
void ReadIdList(const char* text, int32_t* ids, int32_t* count) {
    *count = 0;
    if (!text || !*text) return;
    // Empty pieces count as ids: "12,,7" gives 12, 0, 7 and "5," gives 5, 0. A fourth piece is
    // dropped because the loop stops at kQuestRequired.
    std::string work(text, strnlen(text, 95));
    size_t start = 0;
    while (*count < kQuestRequired) {
        size_t comma = work.find(',', start);
        std::string piece = work.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // atoi's leading-digits rule, without its overflow: the long result cut to 32 bits.
        ids[(*count)++] = static_cast<int32_t>(std::strtol(piece.c_str(), nullptr, 10));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

// Runs as the table's afterRead hook. ReadIdList leaves array entries past the count untouched, so
// readers must go by the count.
void FinishQuest(void* record, int, pugi::xml_node, CTableFile&) {
    QuestDefine* q = static_cast<QuestDefine*>(record);
    ReadIdList(q->pre_quest, q->required_quests, &q->required_quest_count);
    ReadIdList(q->pre_ach, q->required_achs, &q->required_ach_count);
}

std::string NumberList(const int32_t* values, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += std::to_string(values[i]);
    }
    return out;
}

void DescribeQuest(const void* record, int, std::string& out) {
    const QuestDefine* q = static_cast<const QuestDefine*>(record);
    out += "required_quest_count = " + std::to_string(q->required_quest_count) + "\n";
    out += "required_quests = " + NumberList(q->required_quests, q->required_quest_count) + "\n";
    out += "required_ach_count = " + std::to_string(q->required_ach_count) + "\n";
    out += "required_achs = " + NumberList(q->required_achs, q->required_ach_count) + "\n";
    out += "step_count = " + std::to_string(q->step_count) + "\n";
    // Goes over all eight steps, not just step_count of them; s + 1 matches the numbering of the
    // "step%02d" fields, which starts at 1.
    for (int s = 0; s < kQuestSteps; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "step%02d_params = ", s + 1);
        out += name + NumberList(q->step_params[s], q->step_param_count[s]) + "\n";
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const TableSpec kQuestTable{.name = "Quest", .tag = "quest", .max = kQuestMax, .lowest = 1, .sheetBase = 0,
                            .fields = kQuestFields, .store = &g_quests, .afterRead = FinishQuest,
                            .describe = DescribeQuest};

bool ReadQuestRecord(pugi::xml_node node, CTableFile& file) { return ReadTableRecord(kQuestTable, node, file); }
bool LoadQuestTable(const char* systemFile) { return LoadTableList(systemFile, kQuestTable.tag, ReadQuestRecord); }

// Turns "Kill %12% wolves" into "Kill %d wolves" with params[0] = 12 and offsets[0] = 5. The
// result of an earlier call in *out is wiped first.
std::string PrepareStepText(const char* text, PreparedStep* out) {
    *out = PreparedStep{};
    std::string result;
    const size_t length = std::strlen(text);
    size_t i = 0;
    while (i < length) {
        const int step = CharSetStepLen(text + i);
        if (step <= 0) {  // no valid character starts here: the rest stays as it is
            result.append(text + i, length - i);
            break;
        }
        // A multi-byte character is copied whole, so none of its bytes can be mistaken for a
        // percent sign.
        if (step > 1 || text[i] != '%') {
            result.append(text + i, static_cast<size_t>(step));
            i += static_cast<size_t>(step);
            continue;
        }
        // j ends on the first non-digit or after ten digits. "%%" has no digits and still becomes
        // a slot, with number 0.
        size_t j = i + 1;
        while (j < length && j - (i + 1) < 10 && IsDigit(text[j])) ++j;
        if (j < length && text[j] == '%') {
            // Offsets are kept in 16 bits, so a slot starting beyond 65535 is not recorded and its
            // placeholder stays as text.
            if (out->count < kQuestStepParams && result.size() <= 0xFFFF) {
                // Ten digits reach at most 9999999999, which 64 bits hold; 4294967297 is then
                // stored as 1.
                int64_t number = 0;
                for (size_t k = i + 1; k < j; ++k) number = number * 10 + (text[k] - '0');
                // Taken before "%d" is appended, so the offset points at the slot's percent sign.
                out->offsets[out->count] = static_cast<uint16_t>(result.size());
                // The number as a 32-bit value (ten digits may exceed it: the low 32 bits).
                out->params[out->count++] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number)));
                result += "%d";
            } else {
                result.append(text + i, j + 1 - i);  // past the eighth, placeholders stay as written
            }
            i = j + 1;
        } else {
            // A literal "%d" in the source text also ends up here; it gets no offset and is
            // therefore never filled. After eleven digits the closing sign is examined afresh as a
            // possible opening one.
            result.append(text + i, j - i);  // the sign and its digits; the walk goes on at text[j]
            i = j;
        }
    }
    return result;
}

// Meant to run once per loaded record: a second pass would see "%d" as plain text and overwrite
// the recorded slots with none.
void PrepareQuestSteps() {
    for (int id = 0; id < kQuestMax; ++id) {
        QuestDefine* q = g_quests.GetMutable(id);
        if (!q) continue;
        q->step_count = 0;
        for (int s = 0; s < kQuestSteps; ++s) {
            // Steps after the first empty one keep their raw text, but step_count excludes them
            // and FormatQuestStep rejects them.
            if (!q->step[s] || !*q->step[s]) break;
            PreparedStep prepared;
            std::string text = PrepareStepText(q->step[s], &prepared);
            // The local string ends with this iteration, so the record keeps the pointer that the
            // text store returns.
            q->step[s] = DataTextStore().StoreText(text.c_str());
            q->step_param_count[s] = prepared.count;
            // The whole arrays are copied; entries past prepared.count are zero because
            // PreparedStep starts zeroed.
            std::memcpy(q->step_params[s], prepared.params, sizeof prepared.params);
            std::memcpy(q->step_slot_offset[s], prepared.offsets, sizeof prepared.offsets);
            ++q->step_count;
        }
    }
}

bool PrepareQuestStepsStep(const char*) {
    PrepareQuestSteps();
    return true;
}

namespace datas {
const QuestDefine* GetQuestData(int id) { return GetRecordAs<QuestDefine>(kQuestTable, id); }
int GetQuestHighestId() { return g_quests.Highest(); }

bool FormatQuestStep(const QuestDefine* record, int step, const int32_t* values, int count, char* destination,
                     size_t size) {
    if (!destination || size == 0) return false;
    // Set before the record and step are checked, so those failures leave an empty string.
    destination[0] = 0;
    if (!record || step < 1 || step > kQuestSteps || step > record->step_count) return false;
    const int s = step - 1;
    const char* text = record->step[s];
    const size_t length = std::strlen(text);
    std::string out;
    size_t at = 0;
    for (int k = 0; k < record->step_param_count[s]; ++k) {
        const size_t slot = record->step_slot_offset[s][k];
        // Each slot is the two bytes "%d", and offsets must ascend; at marks the end of the text
        // consumed so far.
        if (slot < at || slot + 2 > length) break;  // a slot outside the text renders nothing more
        out.append(text + at, slot - at);
        // Values come from the caller alone; the numbers in step_params are not used here. With
        // the value 3, "Kill %d wolves" becomes "Kill 3 wolves".
        out += values && k < count ? std::to_string(values[k]) : std::string("??");
        at = slot + 2;
    }
    out.append(text + at, length - at);
    // Cut at a whole character; a byte that starts no valid character counts as one byte, so
    // the text stays byte-exact up to the cut.
    size_t used = 0;
    while (used < out.size()) {
        // This step is a byte length and hides the parameter of the same name, whose index was
        // already taken into s.
        int step = CharSetStepLen(out.c_str() + used);
        if (step <= 0) step = 1;
        // With size 8 at most 7 bytes fit, so a two-byte character starting at byte 6 is left out
        // whole. size is at least 1 here, so size - 1 cannot wrap.
        if (used + static_cast<size_t>(step) > size - 1) break;
        used += static_cast<size_t>(step);
    }
    std::memcpy(destination, out.data(), used);
    destination[used] = 0;
    return true;
}
}  // namespace datas
