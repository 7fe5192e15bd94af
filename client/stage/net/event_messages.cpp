// The decoder of the object event stream (message 29).
#include "client/stage/net/event_messages.h"

// Reads the count, has the reader check that many 9-byte records from offset 7, and only then
// sizes the vector and decodes them.
void DecodeObjectEvents(MsgReader& r, ObjectEventsRecord& o) {
    DecodeMessageFields(r, o);
    const RecordRange range = r.records(MsgFields<ObjectEventsRecord>::kEnd, o.count, kObjectEventSize, "events");
    if (!r.ok()) return;
    o.events.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) DecodeFieldsAt(r, range.at(k), o.events[k]);
}
