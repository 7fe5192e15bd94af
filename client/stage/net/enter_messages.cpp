// Decoders of the messages that take the own character onto a map.
#include "client/stage/net/enter_messages.h"

#include <arpa/inet.h>

#include <cstring>

#include "client/stage/net/item_messages.h"

// Fills one record per message: the field list reads the fixed part, and the item list and the
// environment change then read on from the list's end. Bad input is reported through the reader's
// failed state, so a caller must test the reader before using a record.
void DecodeSelfAppear(MsgReader& r, SelfAppearRecord& o) { DecodeMessageFields(r, o); }

void DecodeItemsAdd(MsgReader& r, ItemsAddRecord& o) {
    DecodeMessageFields(r, o);
    if (r.ok()) DecodeItemRecords(r, MsgFields<ItemsAddRecord>::kEnd, o.count, kLeadItemRecordLayout, o.records);
}

bool IsGameServerHost(std::string_view host) {
    // The limit of 15 keeps the copy inside the 16-byte buffer and leaves a closing zero, which
    // inet_pton needs and a string_view doesn't promise.
    if (host.empty() || host.size() > kMapChangeHostWidth) return false;
    char text[kMapChangeHostWidth + 1] = {};
    for (size_t k = 0; k < host.size(); ++k) {
        char c = host[k];
        if (c != '.' && (c < '0' || c > '9')) return false;
        text[k] = c;
    }
    in_addr address{};
    return inet_pton(AF_INET, text, &address) == 1;
}

void DecodeMapChange(MsgReader& r, MapChangeRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok()) return;
    // The rule is checked on the field's own bytes, not on the copy kept in the record.
    const std::string_view host = r.name(kMapChangeHostAt, kMapChangeHostWidth, "host");
    // Without a host the port isn't checked, so port 0 is accepted here.
    if (host.empty()) return;
    if (!IsGameServerHost(host)) {
        r.Fail(kMapChangeHostAt, "host");
        return;
    }
    if (o.port == 0) r.Fail(6, "port");
}

void DecodeStageInfo(MsgReader& r, StageInfoRecord& o) { DecodeMessageFields(r, o); }

void DecodeEnvironmentChange(MsgReader& r, EnvironmentChangeRecord& o) {
    DecodeMessageFields(r, o);
    // The kind is one byte at 2, so the value starts at 3; kind 2 reads bytes 3 and 4.
    const size_t at = MsgFields<EnvironmentChangeRecord>::kEnd;
    switch (o.kind) {
        case 0: o.mapValue = r.u32(at, "map value"); break;
        case 1: o.hour = r.u8(at, "hour"); break;
        case 2:
            o.effectKind = r.u8(at, "effect kind");
            o.effectValue = r.u8(at + 1, "effect value");
            break;
        case 3: o.region = r.i32(at, "region"); break;
        default: break;
    }
}
