// The auto-play natives of gathering and making: the work-spot check and the auto-make steps.
#include "client/world/script/autoplay_shared.h"

#include <array>

#include "client/data/tables/npc_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/script/world_natives.h"
#include "engine/core/byte_reader.h"
#include "engine/timing/engine_math.h"
#include "client/ui/wnd/game_services.h"

namespace autoplay {

// ---- Work spots and making ----

int32_t AggroRange(const CCharObject* c) {
    if (c->IsOwnCharacter()) return 0;
    const bool npcOrMonster = c->IsKindOf(kCharClientKind) || (c->IsKindOf(0x80000202) && !IsPlayerCharacter(c));
    const NpcDefine* npc = npcOrMonster ? NpcOf(c) : nullptr;
    return npc ? npc->aggressive : 0;
}

int32_t NativeIsNearWorkSpot(int32_t dx, int32_t dy) {
    CPlayerObject* own = OwnPlayer();
    if (!own) return 0;
    const int64_t px = int64_t{Pixel(own->x)} + dx, py = int64_t{Pixel(own->y)} + dy;
    auto near = [](int64_t a, int64_t b, int64_t limit) { return (a > b ? a - b : b - a) < limit; };
    int32_t answer = -1;
    ForEachServerObject([&](CSprite* o) {
        if (answer < 0 && o->objectId == 60001 && near(Pixel(o->x), px, 220)) answer = near(Pixel(o->y), py, 220) ? 1 : 0;
    });
    if (answer >= 0) return answer;
    answer = 0;
    ForEachServerObject([&](CSprite* o) {
        CCharObject* c = AsCharacter(o);
        if (answer || !c || c->handle == own->targetHandle) return;
        const int64_t a = AggroRange(c);
        if (a > 0 && near(Pixel(c->x), px, a * 32) && near(Pixel(c->y), py, a * 32)) answer = 1;
    });
    return answer;
}

// The gathering-spot OBJECT ids of a tool type.
struct WorkSpots {
    int type;
    std::array<int32_t, 6> objects;
};
constexpr WorkSpots kWorkSpots[] = {
    {26, {60058, 60059}},
    {27, {60078, 60079}},
    {28, {60064, 60065, 60066, 60067, 60147, 60148}},
    {29, {60060, 60061}},
    {31, {60068, 60069}},
};
const WorkSpots* WorkSpotsOf(int type) {
    for (const WorkSpots& w : kWorkSpots)
        if (w.type == type) return &w;
    return nullptr;
}
// The own character's six equipment types: the Item types of its equipment slots 1 to 6 (0 for
// an empty slot).
std::array<int, 6> EquipmentTypes(const CPlayerObject* own) {
    std::array<int, 6> types{};
    for (int i = 0; i < 6; ++i)
        if (const CItem* item = own->GetItem(i + 1)) types[static_cast<size_t>(i)] = item->ItemType();
    return types;
}

// The index of a skill among the Make record's five skills (FindIndexInFive over the record's
// words: item, flag and stack, then the skills).
int SkillIndex(const MakeDefine& make, int32_t key) {
    const int32_t words[8] = {make.item, static_cast<int32_t>(make.flag), make.stack, make.skill[0], make.skill[1],
                              make.skill[2], make.skill[3], make.skill[4]};
    return FindIndexInFive(words, key);
}

int32_t NativeAutoMake(int32_t kind) {
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    switch (kind) {
    case 0: {
        const int cell = StageCellSize();
        if (!own || cell <= 0) return 0;
        const WorkSpots* spots = nullptr;
        for (int type : EquipmentTypes(own))
            if (const WorkSpots* w = WorkSpotsOf(type)) spots = w;
        if (!spots) return 0;
        const Cell ownCell = CellOf(own, cell);
        const CNetObject* spot = nullptr;
        ForEachServerObject([&](CSprite* o) {
            auto* n = dynamic_cast<CNetObject*>(o);
            if (spot || !n || !Within(CellOf(n, cell), ownCell, 5)) return;
            for (int32_t id : spots->objects)
                if (id != 0 && id == n->objectId) spot = n;
        });
        if (!spot) return 0;
        ScriptStart(nullptr, "R011", {spot->serverId, 0, 0, 0});
        return 1;
    }
    case 1:
        // Every learned recipe with one material of count 1 would pass a skill test whose key is
        // 0, which never finds a skill: no request is sent.
        if (stage && WindowOpen("WND_MAKE"))
            for (int id = 1; id <= 4096; ++id)
                if (const MakeDefine* make = stage->IsMakeLearned(id) ? datas::GetMakeData(id) : nullptr;
                    make && make->mat_count == 1 && make->num[0] == 1 && SkillIndex(*make, 0) >= 0) {
                    uint8_t body[4];
                    ByteWriter(body, sizeof body).put32(0, static_cast<uint32_t>(id));
                    SendWorldRequest(54, body);
                }
        return 0;
    case 2:
        if (CLuaObj* lua = GetLuaObj()) lua->CallFunction("OnMakeSetAllMaxAdd");
        return 0;
    case 3:
        if (stage && stage->IsMaking()) {
            DebugPrint("making\n");
            return 1;
        }
        return 0;
    case 4: return WindowOpen("WND_MAKE") ? 1 : 0;
    case 5:
        if (own)
            for (int type : EquipmentTypes(own))
                if (WorkSpotsOf(type)) return type;
        return 0;
    case 6:
        if (stage && WindowOpen("WND_MAKE")) {
            UiWindowLogic().DestroyWndByName("WND_MAKE");
            return 1;
        }
        return 0;
    default: return 0;
    }
}

}  // namespace autoplay
