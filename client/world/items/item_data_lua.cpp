// The Lua class "ItemData" over item containers' script references.
#include "client/world/items/item_data_lua.h"

#include <cinttypes>
#include <cstdio>

#include "client/data/tables/item_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/world/items/items.h"

namespace {

// Lets scripts read container items through small naming objects. Naming records a container's
// script token, a slot and a serial, and the getters call Resolve to look the item up afresh, so
// no pointer into a container is kept between calls. An object built by the default constructor
// owns its item instead and resolves straight to it. LuaMethods hands this table to the class
// binding, which must be registered in a state before PushItemData is used there; CheckItemData
// goes the other way, from a Lua argument to the item.
constexpr LuaClassMethod<ItemData> kMethods[] = {
    {"getid", LuaMethod<&ItemData::GetId>},
    {"getproto", LuaMethod<&ItemData::GetProto>},
    {"gettype", LuaMethod<&ItemData::GetType>},
    {"getcount", LuaMethod<&ItemData::GetCount>},
    {"geticon", LuaMethod<&ItemData::GetIcon>},
    {"getslot", LuaMethod<&ItemData::GetSlot>},
    {"getparam1", LuaMethod<&ItemData::GetParam1>},
    {"getparam2", LuaMethod<&ItemData::GetParam2>},
    {"getcompose1", LuaMethod<&ItemData::GetCompose1>},
    {"getadvprop", LuaMethod<&ItemData::GetAdvProp>},
    {"gettimelimit", LuaMethod<&ItemData::GetTimeLimit>},
    {"getenergy", LuaMethod<&ItemData::GetEnergy>},
    {"isuserlocked", LuaMethod<&ItemData::IsUserLocked>},
};

// The slot that holds the item: its slot number, else a search (-1 when the container lost it).
int SlotOf(const CItems& container, const CItem* item) {
    // The header's slot is only a first guess, accepted when the container holds this very object
    // there.
    if (container.GetAt(item->header.slot) == item) return item->header.slot;
    // Stops at 0xFFFF because ItemData keeps 16-bit slots: index 65536 would be cut to 0 and name
    // another slot.
    for (int i = 0; i < container.Size() && i <= 0xFFFF; ++i)
        if (container.GetAt(i) == item) return i;
    return -1;
}

const ItemDefine* DefineOf(const CItem* item) { return item ? item->define : nullptr; }

}  // namespace

ItemData::ItemData() : owned_(std::make_unique<CItem>()) {}
ItemData::ItemData(uint32_t container, uint16_t slot, uint64_t serial)
    : container_(container), slot_(slot), serial_(serial) {}
// Defined here, where CItem is complete, because the unique_ptr must be able to delete it and the
// header only forward-declares it.
ItemData::~ItemData() = default;

std::unique_ptr<ItemData> ItemData::Naming(const CItem* item) {
    CItems* container = item ? item->Container() : nullptr;
    const int slot = container ? SlotOf(*container, item) : -1;
    // A zero token counts as no reference, so one test covers a null item, no container and an
    // item not found in it.
    const uint32_t token = slot >= 0 ? container->ScriptToken() : 0;
    if (!token) return nullptr;
    return std::make_unique<ItemData>(token, static_cast<uint16_t>(slot), item->header.serial);
}

void ItemData::PushLuaKey(lua_State* L) const {
    // Owning objects all have zero container, slot and serial, so a key built from those would
    // make them share one userdata.
    if (owned_) {
        lua_pushlightuserdata(L, const_cast<ItemData*>(this));
        return;
    }
    // 4 + 2 + 8 bytes, low byte first: slot 70 gives 0x46, 0x00. Zero bytes are normal here, hence
    // the push with an explicit length.
    char key[14];
    for (int i = 0; i < 4; ++i) key[i] = static_cast<char>(container_ >> (8 * i));
    for (int i = 0; i < 2; ++i) key[4 + i] = static_cast<char>(slot_ >> (8 * i));
    for (int i = 0; i < 8; ++i) key[6 + i] = static_cast<char>(serial_ >> (8 * i));
    lua_pushlstring(L, key, sizeof key);
}

const CItem* ItemData::Resolve() const {
    if (owned_) return owned_.get();
    const CItems* items = GetScriptRefs().Resolve<CItems>(container_, ScriptRefKind::ItemContainer);
    const CItem* item = items ? items->GetAt(slot_) : nullptr;
    // The serial check rejects another item that has since taken the slot. A moved item is not
    // followed: named in slot 70 and now in 71, it resolves to null.
    return item && item->header.serial == serial_ ? item : nullptr;
}

std::string ItemData::GetId() const {
    const CItem* item = Resolve();
    if (!item) return "";
    // The largest 64-bit serial has 20 digits, so 24 bytes hold it with its terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, item->header.serial);
    return text;
}

int32_t ItemData::GetProto() const {
    const CItem* item = Resolve();
    return item ? item->header.itemId : 0;
}

uint32_t ItemData::GetType() const {
    const ItemDefine* d = DefineOf(Resolve());
    return d ? d->type : 0;
}

int32_t ItemData::GetCount() const {
    const CItem* item = Resolve();
    return item ? item->header.count : 0;
}

uint32_t ItemData::GetIcon() const {
    const ItemDefine* d = DefineOf(Resolve());
    return d ? d->icon : 0;
}

int32_t ItemData::GetSlot() const {
    const CItem* item = Resolve();
    return item ? item->header.slot : 0;
}

int32_t ItemData::GetParam1() const {
    const ItemDefine* d = DefineOf(Resolve());
    return d ? d->param1 : 0;
}

int32_t ItemData::GetParam2() const {
    const ItemDefine* d = DefineOf(Resolve());
    return d ? d->param2 : 0;
}

int32_t ItemData::GetCompose1() const {
    const ItemDefine* d = DefineOf(Resolve());
    return d ? d->compose[0] : 0;
}

int32_t ItemData::GetAdvProp(LuaInt n) const {
    const CItem* item = Resolve();
    if (!item || n.value < 0 || n.value >= ItemHeader::kAttrWords) return 0;
    // Gives only the kind, not the value: 0x0C000005 yields 3 and its value 5 is dropped.
    return static_cast<int32_t>(ItemHeader::AttrKind(item->header.attrWords[n.value]));
}

int32_t ItemData::GetTimeLimit() const {
    const CItem* item = Resolve();
    return item ? item->header.timeLimit : 0;
}

uint32_t ItemData::GetEnergy() const {
    const CItem* item = Resolve();
    return item ? item->GetEnergy() : 0;
}

bool ItemData::IsUserLocked() const {
    const CItem* item = Resolve();
    return item && (item->header.flags & ItemHeader::kFlagUserLocked) != 0;
}

std::span<const LuaClassMethod<ItemData>> ItemData::LuaMethods() { return kMethods; }

void RegisterItemDataClass(lua_State* L) { LuaClassBinding<ItemData>::Register(L); }

bool RegisterItemDataClass() {
    CLuaObj* lua = GetLuaObj();
    lua_State* L = lua ? lua->state() : nullptr;
    RegisterItemDataClass(L);
    return L != nullptr;
}

int PushItemData(lua_State* L, const CItem* item, bool) {
    return LuaClassBinding<ItemData>::Push(L, ItemData::Naming(item));
}

int PushItemData(lua_State* L, CItems& container, int slot) { return PushItemData(L, container.GetAt(slot), true); }

// The pointer is borrowed from the container, or from the ItemData that owns its item, so don't
// keep it beyond the current call.
const CItem* CheckItemData(lua_State* L, int n) { return ItemData::Resolved(LuaClassBinding<ItemData>::Check(L, n)); }
