// Fuzz target: server item records of random declared types and slots through the container,
// then every getter, the bonus totals and the Lua class "ItemData" over kept objects, with
// slots deleted, reused and containers destroyed in between.
// fuzz-link: client_world
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/items/item_data_lua.h"
#include "client/world/items/items.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

// Drives an item container with operations chosen by the input bytes and checks that it and the
// Lua objects made from it survive items vanishing. The tables and the Lua state are built once
// and shared by all inputs, while the container and the Lua global K are set up anew for each.
// Objects gathered in K can outlive their slot and even their container, so the closing script
// calls their getters once with the last container alive and once after it is destroyed. A broken
// expectation ends in a trap, which the fuzzer reports as a crash.
constexpr int kTypes = 84;  // item ids 100 + type for types 0..83
constexpr int kSlots = 32;

// Both stores are allocated before records are placed. Ids 100 to 183 get one definition per type,
// and ids 501 to 503 get gems whose param1 equals the index of a jewel effect record, 1 to 3.
void SetUpTables() {
    kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
    kJeweleffectTable.store->Allocate(static_cast<size_t>(kJeweleffectTable.max));
    for (int t = 0; t < kTypes; ++t) {
        auto* d = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        d->type = static_cast<uint32_t>(t);
        d->icon = static_cast<uint32_t>(t * 3);
        d->level = t;
        // Just under the 32-bit limit: type 83 gets 2147483564, so two such values added in an
        // int32_t would overflow.
        d->enchant = 0x7FFFFFFF - t;
        d->attack = d->attack_range = d->defend = d->magic_attack = 0x7FFFFFFF - t;
        kItemTable.store->Place(100 + t, d);
    }
    const int kinds[3][3] = {{43, 8, 44}, {1, 58, 40}, {43, 43, 43}};
    for (int j = 1; j <= 3; ++j) {
        auto* e = static_cast<JeweleffectDefine*>(kJeweleffectTable.store->NewRecord());
        e->weaponeff = kinds[j - 1][0];
        e->weaponeff2 = kinds[j - 1][1];
        e->weaponeff3 = kinds[j - 1][2];
        // The row's three kinds repeat over the seven entries: record 1 gets 43, 8, 44, 43, 8, 44,
        // 43.
        for (int i = 0; i < 7; ++i) e->equipmenteff[i] = e->equipmenteff2[i] = e->equipmenteff3[i] = kinds[j - 1][i % 3];
        e->shieldeff = 44;
        kJeweleffectTable.store->Place(j, e);
        auto* gem = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        gem->type = 30;
        gem->param1 = j;
        gem->enchant = 0xFFFF;
        gem->HP = gem->attack = gem->attack_range = gem->add_skill = gem->add_skill_level = gem->make_speed = 0x7FFFFFFF;
        gem->level = 1000;
        kItemTable.store->Place(500 + j, gem);
    }
}

lua_State* SetUpLua() {
    if (!InitWindowLua(nullptr) || !RegisterItemDataClass()) __builtin_trap();
    return GetLuaObj()->state();
}

// A getter that returns nil makes the arithmetic fail, and that error reaches the caller's trap.
// The pcall checks the opposite case: getadvprop without its index has to raise an error.
constexpr const char* kCallAll =
    "local n = 0 for _, o in pairs(K) do"
    " n = n + #o:getid() + o:getproto() + o:gettype() + o:getcount() + o:geticon() + o:getslot() + o:getparam1()"
    " + o:getparam2() + o:getcompose1() + o:getadvprop(0) + o:getadvprop(4) + o:getadvprop(9) + o:gettimelimit()"
    " + o:getenergy() + (o:isuserlocked() and 1 or 0)"
    " if pcall(o.getadvprop, o) then error('no argument error') end end return n";

int64_t TouchAll(const CItems& items) {
    int64_t sum = 0;
    auto add = [&sum](int64_t v) { sum += v; };  // each term in 64 bits
    for (int s = 0; s < items.Size(); ++s) {
        const CItem* item = items.GetAt(s);
        if (!item) continue;
        ItemBonusTotals totals{};
        item->AddGemBonuses(totals);
        item->AddEnhanceBonuses(totals);
        for (int32_t v : totals) add(v);
        add(item->GetTotalAttrSum());
        add(item->GetAttrValue(43));
        add(item->GetAttrOfKind48());
        add(item->IsEquipable() + item->IsType75to77() + item->IsSameEquipKind(*item));
        add(item->GetLevelRequirement());
        add(item->ScaleByQuality(1000));
        add(item->GetPetExtraValue());
        add(item->GetEnergy());
        add(item->kind43Total + item->pet.name[24] + item->texts.first[33]);
        // Reads the first character, so the name pointer has to be valid for whatever quality the
        // record carried.
        add(*item->GetQualityName());
    }
    int32_t count = 0;
    items.SumCount(0, 1000, 101, &count);
    add(count);
    // The range starts below slot 0 and ends far past the 32 slots, so the search has to clamp it.
    add(items.FindById(-3, 1000, 123) != nullptr);
    add(items.FindBySerial(5, 9, 1) != nullptr);
    add(items.GetMoney());
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool tables = (SetUpTables(), true);
    static lua_State* L = SetUpLua();
    (void)tables;
    lua_newtable(L);
    lua_setglobal(L, "K");
    FuzzBytes in{data, size};
    auto items = std::make_unique<CItems>();
    items->Reset(kSlots);
    int kept = 0;
    int64_t sum = 0;
    while (!in.Empty()) {
        switch (in.U8() % 5) {
        case 0:
        case 1: {  // a record of a declared type into a slot (some beyond the container)
            const int type = in.U8() % kTypes;
            const int slot = in.U8() % (kSlots + 4);
            std::string body = in.Run(250);
            std::vector<uint8_t> record(body.begin(), body.end());
            const int id = 100 + type;
            // Writes the id little-endian at offset 8, as far as the record reaches: type 1 gives
            // id 101, bytes 65 00 00 00 in hex.
            for (int i = 0; i < 4 && 8 + i < static_cast<int>(record.size()); ++i) record[8 + i] = static_cast<uint8_t>(id >> (8 * i));
            for (int i = 0; i < 2 && 37 + i < static_cast<int>(record.size()); ++i) record[37 + i] = static_cast<uint8_t>(slot >> (8 * i));
            // Gems that exist, now and then.
            if (record.size() > 81 && (record[60] & 1))
                for (int g = 0; g < 5; ++g) record[61 + 4 * g] = static_cast<uint8_t>(record[61 + 4 * g] % 4), record[62 + 4 * g] = 0x01, record[63 + 4 * g] = 0, record[64 + 4 * g] = 0;
            const bool ok = items->SetFromRecord(record);
            // Only acceptance is checked: a record under 85 bytes or a slot of 32 to 35 must be
            // refused, but a refusal of any other record is no error.
            if (ok && (record.size() < 85 || slot >= kSlots)) __builtin_trap();
            break;
        }
        // Gives -1 to 32, one step outside the slots at either end.
        case 2: items->DeleteSlot(in.U8() % (kSlots + 2) - 1); break;
        case 3: {  // keep the slot's object in Lua
            PushItemData(L, *items, in.U8() % kSlots);
            lua_getglobal(L, "K");
            lua_pushvalue(L, -2);
            // Stores a copy of the pushed value under the next key and pops that copy; the pop
            // below removes K and the original. A nil would leave the key absent, which pairs
            // skips.
            lua_rawseti(L, -2, ++kept);
            lua_pop(L, 2);
            break;
        }
        case 4:
            sum += TouchAll(*items);
            if (in.U8() & 1) {
                items = std::make_unique<CItems>();
                items->Reset(kSlots);
            } else {
                items->DeleteAll();
            }
            break;
        }
    }
    sum += TouchAll(*items);
    if (luaL_dostring(L, kCallAll) != 0) __builtin_trap();
    sum += static_cast<int64_t>(lua_tonumber(L, -1));
    lua_settop(L, 0);
    // Must come before the second run, which proves that kept objects work without their
    // container.
    items.reset();
    if (luaL_dostring(L, kCallAll) != 0) __builtin_trap();
    lua_settop(L, 0);
    // Lua frees what this input made (so the fuzzer's leak check finds nothing to scan for).
    lua_pushnil(L);
    lua_setglobal(L, "K");
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Always 0, yet still computed from sum.
    return static_cast<int>(sum & 0);
}
