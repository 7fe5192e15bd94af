// The decoder of the object attribute stream (message 19).
#include "client/stage/net/attribute_messages.h"

void DecodeObjectAttributes(MsgReader& r, ObjectAttributesRecord& o) {
    DecodeMessageFields(r, o);
    const RecordRange range =
        r.records(MsgFields<ObjectAttributesRecord>::kEnd, o.count, kObjectAttributeSize, "attributes");
    // A failed read stops here, before the vector is resized; with a count of 2 the updates start
    // at bytes 7 and 12.
    if (!r.ok()) return;
    o.attributes.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) DecodeFieldsAt(r, range.at(k), o.attributes[k]);
}
