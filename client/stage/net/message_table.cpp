// The message, attribute and event lists generated from their .def files, the registered
// handlers, and the drop reports.
#include "client/stage/net/message_table.h"

#include <array>
#include <cstdint>

#include "client/stage/stage_proc.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"

// A built row reaches its handler on its area's object (the proc's member named after the area)
// through a thunk; an unbuilt row names no member, so a handler that is not yet written is never
// referenced.
#define STAGE_THUNK_0(area, handler) nullptr
// Builds the message, attribute and event rows from their .def files, giving each built row a
// thunk to its handler, and checks ids and codes while the program is built. Beside these fixed
// rows stands one table that can change, filled by registration and read back by id. The report
// functions turn a dropped message into a trace record and a debug line. The 0 or 1 ending these
// macro names is pasted from a row's built column, so that column must be a plain 0 or 1.
#define STAGE_THUNK_1(area, handler) [](CStageProc& proc, StageMessage message) { proc.area().handler(message); }
#define ATTRIBUTE_THUNK_0(handler) nullptr
#define ATTRIBUTE_THUNK_1(handler) [](CStageProc& proc, CSprite* object, uint32_t value) { proc.Attributes().handler(object, value); }
#define EVENT_THUNK_0(handler) nullptr
#define EVENT_THUNK_1(handler) \
    [](CStageProc& proc, CSprite* object, uint32_t a, uint32_t b) { proc.Events().handler(object, a, b); }

namespace {

constexpr StageMessageRow kMessageRows[] = {
#define STAGE_MESSAGE(id, handler, minLength, area, built) \
    {id, #handler, minLength, StageArea::area, built != 0, STAGE_THUNK_##built(area, handler)},
#define STAGE_SOCIAL_MESSAGE(id, handler) {id, #handler, 0, StageArea::Social, false, nullptr},
#include "client/stage/net/stage_messages.def"
#undef STAGE_SOCIAL_MESSAGE
#undef STAGE_MESSAGE
};

constexpr AttributeCodeRow kAttributeRows[] = {
#define ATTRIBUTE_CODE(code, handler, built) {code, #handler, built != 0, ATTRIBUTE_THUNK_##built(handler)},
#include "client/stage/net/attribute_codes.def"
#undef ATTRIBUTE_CODE
};

constexpr EventCodeRow kEventRows[] = {
#define EVENT_CODE(code, handler, built) {code, #handler, built != 0, EVENT_THUNK_##built(handler)},
#include "client/stage/net/event_codes.def"
#undef EVENT_CODE
};

// The list's own checks: ids and codes inside their tables, each once, in ascending order.
constexpr bool MessageRowsValid() {
    // Starting at -1 lets 0 be the first id. The <= below then rejects a repeat (4, 4) as well as
    // a step back (5, 4).
    int last = -1;
    for (const StageMessageRow& row : kMessageRows) {
        if (row.id <= last || row.id >= kStageMessageTableSize) return false;
        // The id alone takes two bytes. Social rows are let through because they carry 0 here.
        if (row.area != StageArea::Social && row.minLength < 2) return false;
        last = row.id;
    }
    return true;
}
template <class Row, size_t N>
constexpr bool CodeRowsValid(const Row (&rows)[N], int limit) {
    int last = -1;
    for (const Row& row : rows) {
        // The limit is the table's size, so for attributes code 81 passes and 82 fails.
        if (row.code <= last || row.code >= limit) return false;
        last = row.code;
    }
    return true;
}
static_assert(MessageRowsValid(), "message rows: ascending ids below 512, minimum lengths of 2 or more");
static_assert(CodeRowsValid(kAttributeRows, kAttributeTableSize), "attribute codes: ascending, below 82");
static_assert(CodeRowsValid(kEventRows, kEventTableSize), "event codes: ascending, below 67");

// Being local to the function, the table is created on the first call, so a registration made
// while globals are still being initialised finds it ready.
std::array<MessageHandlerEntry, kStageMessageTableSize>& Registered() {
    static std::array<MessageHandlerEntry, kStageMessageTableSize> registered{};
    return registered;
}

// Carries the number itself in a pointer, which must not be dereferenced.
const void* AsTraceData(int value) { return reinterpret_cast<const void*>(static_cast<intptr_t>(value)); }

}  // namespace

const char* StageAreaName(StageArea area) {
    static constexpr const char* kNames[] = {
#define STAGE_AREA_NAME(name) #name,
        STAGE_MESSAGE_AREAS(STAGE_AREA_NAME)
#undef STAGE_AREA_NAME
    };
    // The names and the enum come from the same list, so the enum's value is the index.
    size_t index = size_t(area);
    return index < std::size(kNames) ? kNames[index] : "";
}

std::span<const StageMessageRow> StageMessageRows() { return kMessageRows; }
std::span<const AttributeCodeRow> AttributeCodeRows() { return kAttributeRows; }
std::span<const EventCodeRow> EventCodeRows() { return kEventRows; }

const StageMessageRow* FindStageMessageRow(int id) {
    for (const StageMessageRow& row : kMessageRows)
        if (row.id == id) return &row;
    return nullptr;
}

bool RegisterMessageHandler(int id, MessageHandlerFn handler, int minLength) {
    // A refused call leaves the table as it was. The upper bound keeps the cast below exact: 65538
    // would be cut to 2.
    if (id < 0 || id >= kStageMessageTableSize || !handler || minLength < 2 || minLength > 0xFFFF) return false;
    // A second registration of the same id replaces the first.
    Registered()[size_t(id)] = {handler, uint16_t(minLength)};
    return true;
}

void ClearRegisteredMessageHandlers() { Registered().fill({}); }

const MessageHandlerEntry& RegisteredMessageHandler(int id) {
    static const MessageHandlerEntry kEmpty{};
    // Callers get an empty entry instead of null, so they test empty().
    if (id < 0 || id >= kStageMessageTableSize) return kEmpty;
    return Registered()[size_t(id)];
}

void ReportStageDrop(const char* event, int data, int value, int id, int length) {
    TraceRecord(event, AsTraceData(data), value);
    DebugPrint("stage drop %s id %d len %d\n", event, id, length);
}

void ReportBadPacket(const MsgReader& reader) {
    // Reading the id needs two bytes; a shorter message is reported with -1.
    int id = reader.size() >= 2 ? reader.id() : -1;
    ReportStageDrop("NetEvent:badPacket", id, int(reader.failOffset()), id, int(reader.size()));
}
