// Fuzz target: random XML text as a map's event block and as its conversation block.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>

#include "client/world/map/msg_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    CMsgEvent events;
    events.ParseEvents(text, size);
    for (const auto& [id, ev] : events.Events())
        if (ev.triggerCount != static_cast<int>(ev.triggers.size())) __builtin_trap();
    CMsgEvent texts;
    texts.ParseTexts(text, size);
    for (const auto& [id, m] : texts.Texts())
        if (m.optionCount > MsgText::kMaxOptions || m.successNextIds.size() != m.conditions.size()) __builtin_trap();
    return 0;
}
