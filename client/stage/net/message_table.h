// The game world's message list as data (stage_messages.def, attribute_codes.def,
// event_codes.def), the entries of the stage proc's dispatch tables, the registration of handlers
// that other libraries own (friends and mail), and the handler pattern: decode the whole message
// through a MsgReader into a local record, check the reader, then apply; a failed decode is
// traced as "NetEvent:badPacket" and applies nothing.
#pragma once
#include <cstdint>
#include <span>

#include "client/stage/net/msg_reader.h"

class CStageProc;
class CSprite;

constexpr int kStageMessageTableSize = 512;
constexpr int kAttributeTableSize = 82;
constexpr int kEventTableSize = 67;

// A handler: a plain function taking the proc and the message (its bytes from the id on). The
// message is valid only during the call; a handler keeps no pointer into it.
using MessageHandlerFn = void (*)(CStageProc& proc, StageMessage message);

// One entry of the message table; empty while it has no handler.
struct MessageHandlerEntry {
    MessageHandlerFn handler = nullptr;
    uint16_t minLength = 0;  // bytes, the id included
    bool empty() const { return handler == nullptr; }
};

// Handlers of the attribute stream (object, value) and of the event stream (object, a, b).
using AttributeHandlerFn = void (*)(CStageProc& proc, CSprite* object, uint32_t value);
using EventHandlerFn = void (*)(CStageProc& proc, CSprite* object, uint32_t a, uint32_t b);
struct AttributeHandlerEntry {
    AttributeHandlerFn handler = nullptr;
    bool empty() const { return handler == nullptr; }
};
struct EventHandlerEntry {
    EventHandlerFn handler = nullptr;
    bool empty() const { return handler == nullptr; }
};

// The groups of messages the handlers belong to; Social rows are registered by client/social.
#define STAGE_MESSAGE_AREAS(X)                                                                      \
    X(Frame) X(Attributes) X(Events) X(Objects) X(Character) X(Combat) X(Notices) X(Map)             \
    X(ChatLines) X(Party) X(Trade) X(Stall) X(ShopMake) X(Guild) X(Conversation) X(House) X(Quiz)   \
    X(DailyEvent) X(HitParade) X(Features) X(Store) X(Exchange) X(MiniGame) X(SmallWindows)         \
    X(Translate) X(Mall) X(Pictures) X(Social)
enum class StageArea : uint8_t {
#define STAGE_AREA_ENUM(name) name,
    STAGE_MESSAGE_AREAS(STAGE_AREA_ENUM)
#undef STAGE_AREA_ENUM
};
const char* StageAreaName(StageArea area);

// One row of the message list. thunk is null while the row is not built (and for Social rows,
// whose handlers are registered).
struct StageMessageRow {
    uint16_t id;
    const char* handler;
    uint16_t minLength;  // 0 for Social rows: the registration gives it
    StageArea area;
    bool built;
    MessageHandlerFn thunk;
};
std::span<const StageMessageRow> StageMessageRows();
// The row of an id, or null for an id without a row.
const StageMessageRow* FindStageMessageRow(int id);

struct AttributeCodeRow {
    uint8_t code;
    const char* handler;
    bool built;
    AttributeHandlerFn thunk;
};
struct EventCodeRow {
    uint8_t code;
    const char* handler;
    bool built;
    EventHandlerFn thunk;
};
std::span<const AttributeCodeRow> AttributeCodeRows();
std::span<const EventCodeRow> EventCodeRows();

// Handlers owned by libraries above the stage (client/social: friends and mail) registered at
// start-up, before a stage proc exists; InitMessageTable puts them over the list's entries.
// False for an id outside 0..511, a null handler or a minimum length outside 2..65535.
bool RegisterMessageHandler(int id, MessageHandlerFn handler, int minLength);
// Removes every registration (tests, shut-down).
void ClearRegisteredMessageHandlers();
const MessageHandlerEntry& RegisteredMessageHandler(int id);

// A dropped message: records the event in the trace ring (data, value) and writes the debug
// line "stage drop <event> id <id> len <length>" (id -1 when it was not read).
void ReportStageDrop(const char* event, int data, int value, int id, int length);
// A message whose decode failed: "NetEvent:badPacket" with the message id and the failing offset.
void ReportBadPacket(const MsgReader& reader);

// The handler pattern: `decode(reader, record)` reads every field; when the reader failed the
// drop is reported and nothing applied, else `apply(record)` runs. True when applied.
template <class Record, class Decode, class Apply>
bool DecodeThenApply(StageMessage message, Decode&& decode, Apply&& apply) {
    MsgReader reader(message);
    Record record{};
    decode(reader, record);
    if (!reader.ok()) {
        ReportBadPacket(reader);
        return false;
    }
    apply(record);
    return true;
}
