// The field lists of the messages whose handlers are built, by message id: what the message
// list's minimum lengths are checked against (when the program is built, and by a test).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "client/stage/net/message_fields.h"

struct StageMessageLayout {
    uint16_t id;
    const char* record;
    std::span<const MsgFieldDesc> fields;
    size_t end;  // the end of the fixed part: the least length the decoder reads whole
};
std::span<const StageMessageLayout> StageMessageLayouts();
// The layout of an id, or null for an id without one.
const StageMessageLayout* FindStageMessageLayout(int id);
