// The decoder of the product list's chunk (message 427).
#include "client/stage/net/store_messages.h"

void DecodeIapProductList(MsgReader& r, IapProductListRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    // The byte is stored with every chunk; a list without products may end before it.
    if (o.count <= 0) {
        o.purchaseEnabled = r.size() > 14 ? r.u8(14, "purchase enabled") : 0;
        return;
    }
    o.purchaseEnabled = r.u8(14, "purchase enabled");
    const RecordRange range = r.records(kIapProductsAt, uint64_t(o.count), kIapProductSize, "products");
    if (r.ok()) o.products = r.span(range.offset, range.count * range.size, "products");
}
