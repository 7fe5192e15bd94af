// Shared fixtures of the item tests: Item and Jeweleffect records placed straight into their
// stores, and server item records written field by field.
#pragma once
#include <cstdint>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "engine/core/byte_reader.h"

// The Item and Jeweleffect stores for one test; released when it goes.
class ItemTableFixture {
public:
    ItemTableFixture() {
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        kJeweleffectTable.store->Allocate(static_cast<size_t>(kJeweleffectTable.max));
    }
    ~ItemTableFixture() {
        kItemTable.store->Release();
        kJeweleffectTable.store->Release();
    }
    ItemTableFixture(const ItemTableFixture&) = delete;
    ItemTableFixture& operator=(const ItemTableFixture&) = delete;

    ItemDefine& AddItem(int id, uint32_t type) {
        auto* d = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        d->type = type;
        kItemTable.store->Place(id, d);
        return *d;
    }
    JeweleffectDefine& AddJewel(int id) {
        auto* j = static_cast<JeweleffectDefine*>(kJeweleffectTable.store->NewRecord());
        kJeweleffectTable.store->Place(id, j);
        return *j;
    }
};

// A server item record of n bytes with the header fields most tests set.
struct ServerRecord {
    std::vector<uint8_t> bytes;
    explicit ServerRecord(size_t n = 85) : bytes(n, 0) {}
    ServerRecord& Put8(size_t at, uint8_t v) { return Put(at, v, 1); }
    ServerRecord& Put16(size_t at, uint16_t v) { return Put(at, v, 2); }
    ServerRecord& Put32(size_t at, uint32_t v) { return Put(at, v, 4); }
    ServerRecord& Put64(size_t at, uint64_t v) { return Put(at, v, 8); }
    ServerRecord& Header(uint64_t serial, int32_t id, uint16_t slot, int32_t count) {
        return Put64(0, serial).Put32(8, static_cast<uint32_t>(id)).Put16(37, slot).Put32(39, static_cast<uint32_t>(count));
    }
    ServerRecord& Put(size_t at, uint64_t v, size_t n) {
        ByteWriter w(bytes.data(), bytes.size(), false);
        for (size_t i = 0; i < n; ++i) w.put8(at + i, static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
};
