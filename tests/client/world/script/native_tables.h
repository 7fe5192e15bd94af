// Item, Doll, Npc, Magic and Petaspect records placed straight into their stores for the native
// tests, and item slots of a character filled from them; the stores are released when the
// fixture goes.
#pragma once
#include <cstdint>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chars/char_object.h"

namespace native_test {

class NativeTables {
public:
    NativeTables() {
        for (const TableSpec* t : kTables) t->store->Allocate(static_cast<size_t>(t->max));
    }
    ~NativeTables() {
        for (const TableSpec* t : kTables) t->store->Release();
    }
    NativeTables(const NativeTables&) = delete;
    NativeTables& operator=(const NativeTables&) = delete;

    ItemDefine& Item(int id, uint32_t type, int32_t param1 = 0, uint32_t outlook = 0) {
        auto& d = Add<ItemDefine>(kItemTable, id);
        d.type = type, d.param1 = param1, d.outlook = outlook;
        return d;
    }
    // An item with a display name (no prefix), a price and type 1.
    ItemDefine& NamedItem(int id, const char* name, int price = 0) {
        auto& d = Add<ItemDefine>(kItemTable, id);
        d.prefix = "", d.name = name, d.price = price, d.type = 1;
        return d;
    }
    DollDefine& Doll(int id, uint32_t flag, int32_t mainhand = 0, int32_t offhand = 0) {
        auto& d = Add<DollDefine>(kDollTable, id);
        d.flag = flag, d.mainhand = mainhand, d.offhand = offhand;
        return d;
    }
    NpcDefine& Npc(int id) { return Add<NpcDefine>(kNpcTable, id); }
    MagicDefine& Magic(int id) { return Add<MagicDefine>(kMagicTable, id); }

    template <class R>
    static R& Add(const TableSpec& table, int id) {
        auto* d = static_cast<R*>(table.store->NewRecord());
        table.store->Place(id, d);
        return *d;
    }

private:
    static constexpr const TableSpec* kTables[] = {&kItemTable, &kDollTable, &kNpcTable, &kMagicTable, &kPetaspectTable};
};

// Gives a character `slots` item slots (once) and puts an item of that id into a slot.
inline bool PutItem(CCharObject* c, int slot, int itemId, int slots = 700) {
    if (c->items.Size() < slots) c->items.Reset(slots);
    return c->items.SetItemId(slot, itemId);
}

}  // namespace native_test
