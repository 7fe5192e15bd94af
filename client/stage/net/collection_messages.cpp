// The decoder of the collection book message (342).
#include "client/stage/net/collection_messages.h"

void DecodeCollectionData(MsgReader& r, CollectionDataRecord& o) {
    DecodeMessageFields(r, o);
    uint64_t announced = 0;
    // All types share one flat list: counts of 2 and 3 for types 0 and 1 put type 1's codes at
    // indexes 2 to 4.
    for (uint16_t count : o.counts) announced += count;
    const RecordRange range = r.records(MsgFields<CollectionDataRecord>::kEnd, announced, 4, "codes");
    if (!r.ok()) return;
    o.codes.resize(range.count);
    for (size_t k = 0; k < range.count; ++k) o.codes[k] = r.u32(range.at(k), "code");
}
