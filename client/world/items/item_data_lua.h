// The Lua class "ItemData": window scripts read items through it. A script's object names an
// item by {its container's script reference, slot, serial} and finds it again on every call, so
// an object kept after the slot changed or the container went answers 0, "" or false.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "client/ui/lua/lua_class.h"

class CItem;
class CItems;

class ItemData {
public:
    // "new": an object owning a fresh, cleared item without an item record.
    ItemData();
    ItemData(uint32_t container, uint16_t slot, uint64_t serial);
    ~ItemData();
    // The object naming an item of a container slot; null for a null item or one outside any
    // container.
    static std::unique_ptr<ItemData> Naming(const CItem* item);
    ItemData(const ItemData&) = delete;
    ItemData& operator=(const ItemData&) = delete;

    // The item, or null when the name no longer resolves.
    const CItem* Resolve() const;
    // The same for an object that may be null (a revoked userdata).
    static const CItem* Resolved(const ItemData* object) { return object ? object->Resolve() : nullptr; }

    // The methods, in the order of the class's method table.
    std::string GetId() const;
    int32_t GetProto() const;
    uint32_t GetType() const;
    int32_t GetCount() const;
    uint32_t GetIcon() const;
    int32_t GetSlot() const;
    int32_t GetParam1() const;
    int32_t GetParam2() const;
    int32_t GetCompose1() const;
    int32_t GetAdvProp(LuaInt n) const;  // outside 0..4: 0
    int32_t GetTimeLimit() const;
    uint32_t GetEnergy() const;
    bool IsUserLocked() const;

    static constexpr const char* kLuaClassName = "ItemData";
    static std::span<const LuaClassMethod<ItemData>> LuaMethods();
    // The key of the class's userdata cache: {container, slot, serial}, so one item is one
    // userdata while Lua holds it; an object of its own item is keyed by its address.
    void PushLuaKey(lua_State* L) const;

private:
    uint32_t container_ = 0;
    uint16_t slot_ = 0;
    uint64_t serial_ = 0;
    std::unique_ptr<CItem> owned_;
};

// Registers the class in the state (once; a second call changes nothing).
void RegisterItemDataClass(lua_State* L);
// The same in the global Lua state; false without one.
bool RegisterItemDataClass();
// Pushes the item's object: the same userdata for the same {container, slot, serial} while Lua
// holds it. A null item, or one outside any container, pushes nil and gives 0; otherwise the
// stack index of the userdata. The item always stays its container's: Lua owns only the object
// that names it, whatever collectable says. Raises "ItemData missing metatable" before
// registration.
int PushItemData(lua_State* L, const CItem* item, bool collectable);
// The item in a container slot (nil for an empty slot).
int PushItemData(lua_State* L, CItems& container, int slot);
// The item of argument n (null for a stale object); another type raises the type error.
const CItem* CheckItemData(lua_State* L, int n);
