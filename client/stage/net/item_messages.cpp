// Decoders of the item messages.
#include "client/stage/net/item_messages.h"

// Turns the item parts of three message kinds into record lists. The storage and equipment
// decoders read their fixed part, then hand its count to one shared walk, which appends to the
// list. The container changes use the same walk one record at a time, as a change's length depends
// on its kind. Errors gather in the reader, so a list counts only while r.ok() holds.
void DecodeItemRecords(MsgReader& r, size_t offset, uint64_t count, const TailRecordLayout& layout,
                       std::vector<ItemRecordView>& out) {
    RecordWalk walk = r.walk(offset, count, layout, "items");
    if (!r.ok()) return;
    out.reserve(out.size() + walk.remaining());
    size_t at = 0, size = 0;
    uint64_t taken = 0;
    while (walk.Next(at, size)) {
        out.push_back({layout.lead ? r.u8(at - 1, "lead") : uint8_t(0), r.span(at, size, "item")});
        ++taken;
    }
    // A walk that ended early has failed the reader; the records gathered are then not applied.
    if (r.ok() && taken != count) r.Fail(offset, "items");
}

void DecodeItemsChange(MsgReader& r, ItemsChangeRecord& o) {
    DecodeMessageFields(r, o);
    size_t at = MsgFields<ItemsChangeRecord>::kEnd;
    // Each change takes at least one byte, so a count beyond the message fails at its end.
    for (uint64_t k = 0; k < o.count && r.ok(); ++k) {
        ItemChange change;
        change.kind = r.u8(at, "change");
        if (!r.ok()) return;
        if (change.kind == ItemChange::kStore) {
            std::vector<ItemRecordView> one;
            DecodeItemRecords(r, at, 1, kLeadItemRecordLayout, one);
            if (!r.ok()) return;
            change.record = one[0].record;
            // The kind byte doubles as the record's lead byte, hence the extra 1: a record of 60
            // bytes moves at by 61.
            at += 1 + one[0].record.size();
        } else if (change.kind == ItemChange::kDelete) {
            // Checks all 8 bytes at once, so a cut-off delete fails even when its slot is
            // readable.
            r.span(at, kItemDeleteChangeSize, "delete");
            change.container = r.u8(at + 1, "container");
            change.slot = r.u16(at + 6, "slot");
            at += kItemDeleteChangeSize;
        } else {
            at += 1;
        }
        if (r.ok()) o.changes.push_back(change);
    }
}

void DecodeStorageOpen(MsgReader& r, StorageOpenRecord& o) {
    DecodeMessageFields(r, o);
    // Code 2035 gives mode 2 and 35 records; the remainder caps the count at 999.
    if (r.ok()) DecodeItemRecords(r, MsgFields<StorageOpenRecord>::kEnd, o.code % 1000, kLeadItemRecordLayout, o.records);
}

void DecodeEquipView(MsgReader& r, EquipViewRecord& o) {
    DecodeMessageFields(r, o);
    if (r.ok()) DecodeItemRecords(r, MsgFields<EquipViewRecord>::kEnd, o.count, kItemRecordLayout, o.records);
}
