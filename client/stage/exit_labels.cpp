// The exit labels of a map.
#include "client/stage/exit_labels.h"

#include <cstdlib>
#include <set>
#include <string_view>

#include "client/data/tables/stage_tables.h"
#include "engine/pak/pak.h"

namespace {

// Builds the labels that name where a map's exits lead. BuildExitLabelsFromFile reads the header,
// entries and events, and CollectExitLabels takes each entry's event through Contributions, which
// follows conversations with WalkConversation to find further jumps. Destinations are then
// substituted, filtered and named through the ExitLabelTables callbacks. Entry order matters,
// since an entry close to an earlier label of the same name and group adds nothing.
constexpr int kJumpTriggerContact = 3;
constexpr int kGroupCondition = 12;
constexpr int kJumpAction = 3;
constexpr int kJumpAction2 = 37;
constexpr int kConversationAction = 25;

// The destination is the raw action operand, before any substitution; group 0 means that no group
// condition applied.
struct Contribution {
    int32_t destination;
    uint32_t group;
};

bool IsJump(const MsgEventCondition& action) { return action.id == kJumpAction || action.id == kJumpAction2; }

// The value of the trigger's first group condition (kind 12 with a zero first operand), else 0.
uint32_t GroupOf(const MsgEventTrigger& trigger) {
    // A condition of kind 12 with a nonzero first operand is passed over and the search goes on:
    // (5, 7) followed by (0, 9) gives 9.
    for (const MsgEventCondition& c : trigger.conditions)
        if (c.id == kGroupCondition && c.params[0].value == 0) return uint32_t(c.params[1].value);
    return 0;
}

// One walk of a conversation chain from `start`: its own visited set and cap. An explicit stack
// in the order a recursive walk takes (next, then the option list, then the condition triggers'
// successors), so a deep chain costs no native stack.
void WalkConversation(const CMsgEvent& events, int32_t start, uint32_t group, std::vector<Contribution>& out) {
    // Since the set belongs to one walk, two triggers that start the same conversation each
    // contribute, under their own group.
    std::set<int32_t> visited;
    std::vector<std::pair<int32_t, uint32_t>> stack{{start, group}};
    while (!stack.empty() && int(visited.size()) < kExitWalkMaxEvents) {
        auto [id, inherited] = stack.back();
        stack.pop_back();
        // Tested on popping because an id can be stacked several times before it is visited. This
        // ends loops, and an event reached by two routes keeps the group of the route taken first.
        if (id == 0 || visited.count(id)) continue;
        const MsgText* text = events.FindText(id);
        if (!text) continue;
        visited.insert(id);
        if (text->action)
            for (const MsgEventCondition& a : text->action->actions)
                if (IsJump(a)) out.push_back({a.params[0].value, inherited});
        // Pushed in reverse so that they are taken in order.
        for (size_t k = text->conditions.size(); k-- > 0;) {
            // The successor list may be shorter than the conditions; a missing one becomes 0 and
            // is dropped when popped.
            int32_t next = k < text->successNextIds.size() ? text->successNextIds[k] : 0;
            // A group already inherited wins: 5 stays 5 whatever the condition says, while 0 takes
            // the condition's group.
            stack.push_back({next, inherited ? inherited : GroupOf(text->conditions[k])});
        }
        for (size_t k = text->optionNextIds.size(); k-- > 0;) stack.push_back({text->optionNextIds[k], inherited});
        // Pushed last, so popped first: with next 10 and options 20 and 21, all that follows from
        // 10 is walked before 20.
        stack.push_back({text->next, inherited});
    }
}

// The destinations of one event in order, each with its group value.
std::vector<Contribution> Contributions(const CMsgEvent& events, const MsgEvent& event) {
    std::vector<Contribution> out;
    for (const MsgEventTrigger& trigger : event.triggers) {
        if (trigger.contact != kJumpTriggerContact) continue;
        uint32_t group = GroupOf(trigger);
        for (const MsgEventCondition& action : trigger.actions) {
            // The walk appends to the same list, so its jumps keep their place among the trigger's
            // direct ones.
            if (IsJump(action)) out.push_back({action.params[0].value, group});
            else if (action.id == kConversationAction) WalkConversation(events, action.params[0].value, group, out);
        }
    }
    return out;
}

struct KeptName {
    std::string name;
    uint32_t group;
};

}  // namespace

// The pair works one way only: an exit from 47 to 119 is still labelled.
bool IsHiddenExitPair(int map, int destination) { return map == 119 && destination == 47; }

ExitLabelTables StageTableExitLabels() {
    ExitLabelTables tables;
    tables.substitute = [](int mapId, int value) { return datas::MapStageValue(mapId, value); };
    tables.stageName = [](int stage) -> const char* {
        const StageDefine* record = datas::GetStageData(stage);
        return record ? record->name : nullptr;
    };
    return tables;
}

void CollectExitLabels(const std::vector<MapEntry>& entries, int cellSize, const CMsgEvent& events, uint32_t mapId,
                       const ExitLabelTables& tables, std::vector<ExitLabel>& labels) {
    // The cell size is a divisor below, so zero must not get past here.
    if (cellSize <= 0) return;
    // Destinations are compared with the low 16 bits, while the substitution gets the full id:
    // 0x10077 is stage 119 here.
    const int stage = int(mapId & 0xFFFF);
    for (const MapEntry& entry : entries) {
        if (entry.eventId == 0) continue;
        const MsgEvent* event = events.FindEvent(entry.eventId);
        if (!event) continue;
        std::vector<KeptName> kept;
        for (const Contribution& c : Contributions(events, *event)) {
            // The limit counts kept names, so filtered destinations and duplicates use up no
            // place.
            if (int(kept.size()) >= kExitLabelMaxNames) break;
            // Substitution comes first, so that the range, own-stage and hidden-pair tests see the
            // final stage.
            int destination = tables.substitute ? tables.substitute(int(mapId), c.destination) : c.destination;
            if (destination < 1 || destination > 1000 || destination == stage) continue;
            if (IsHiddenExitPair(stage, destination)) continue;
            const char* name = tables.stageName ? tables.stageName(destination) : nullptr;
            if (!name || !*name) continue;
            bool known = false;
            // Two destinations with the same name collapse into one, but the same name under
            // another group stays separate.
            for (const KeptName& k : kept) known = known || (k.group == c.group && k.name == name);
            if (!known) kept.push_back({name, c.group});
        }
        if (kept.empty()) continue;
        const uint32_t cellX = uint32_t(entry.x / cellSize), cellY = uint32_t(entry.y / cellSize);
        bool merged = false;
        for (const ExitLabel& l : labels) {
            // Only the entry's first name decides the merge; if it matches nearby, the entry's
            // other names are dropped too.
            if (l.group != kept[0].group || l.name != kept[0].name) continue;
            // Widened to 64 bits so that the difference of two distant cells cannot overflow.
            int64_t dx = std::llabs(int64_t(int32_t(l.cellX)) - int32_t(cellX));
            int64_t dy = std::llabs(int64_t(int32_t(l.cellY)) - int32_t(cellY));
            if (dx <= kExitLabelMergeCells && dy <= kExitLabelMergeCells) merged = true;
        }
        if (merged) continue;
        for (const KeptName& k : kept) labels.push_back({cellX, cellY, k.name, k.group, uint32_t(kept.size())});
    }
}

bool BuildExitLabelsFromFile(const char* fileName, uint32_t mapId, const ExitLabelTables& tables,
                             std::vector<ExitLabel>& labels) {
    if (!fileName || !*fileName) return false;
    uint8_t head[kMapHeaderSize + kMapExtHeaderSize];
    const int handle = PakOpen(fileName, 0);
    if (handle < 0) return false;
    const bool read = PakRead(handle, head, sizeof head) == sizeof head;
    // Closed before the checks, so no failing return leaves the handle open.
    PakClose(handle);
    MapFileHeader header;
    if (!read || !header.Read(std::span<const uint8_t>(head, sizeof head), true) ||
        header.version < kExitLabelMinVersion || !header.SizeUsable())
        return false;
    // The first call, without a buffer, gives the count; the second must return the same number or
    // the load fails.
    const int count = ReadMapEntries(fileName, nullptr, 0);
    std::vector<MapEntry> entries(size_t(count > 0 ? count : 0));
    if (count > 0 && ReadMapEntries(fileName, entries.data(), entries.size()) != count) return false;
    CMsgEvent events;
    if (!LoadMapEventBlocks(fileName, events)) return false;
    const int64_t mapHeight = int64_t(header.rows) * header.cellWidth;
    // Flips y to count from the opposite edge: with 100 rows of 32, 0 becomes 3199. It must
    // precede CollectExitLabels, which derives the cells from y.
    for (MapEntry& e : entries) e.y = int32_t(uint32_t(mapHeight - e.y - 1));
    CollectExitLabels(entries, header.cellWidth, events, mapId, tables, labels);
    // True even if no label was added; the failing returns above all leave labels untouched.
    return true;
}
