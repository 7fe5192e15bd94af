// The auto-play natives of supplying: choosing the supply NPC and walking to it, then buying,
// discarding, selling, depositing and repairing through the open NPC windows.
#include "client/world/script/autoplay_shared.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/script/world_natives.h"
#include "engine/core/byte_reader.h"
#include "gfx/things/things_manager.h"
#include "client/ui/wnd/game_services.h"

namespace autoplay {

// ---- The supply NPC and the walk to it ----

struct SupplyNpc {
    // npcId goes to datas::GetNpcData and path to CStage::GetPath, so a path slot means something
    // only on the stage of its own row.
    int npcId, path;
};
struct SupplyStage {
    int stageId;
    // Indexed by kind - 1 for the kinds 1 to 4 that scripts pass to NativeChooseSupplyNpc, so the
    // order of the four entries must not change.
    SupplyNpc kinds[4];
};
// Path slot 0 is a real path here: kind 2 on stage 26 picks NPC 1890 over slot 0. That is why "no
// path" is -1 in the state and not 0.
constexpr SupplyStage kSupplyStages[] = {
    {3, {{1642, 3}, {1638, 2}, {1877, 4}, {1595, 5}}},
    {26, {{1683, 1}, {1890, 0}, {1878, 2}, {1617, 3}}},
    {29, {{1685, 1}, {1686, 0}, {1880, 2}, {1628, 3}}},
    {38, {{1682, 2}, {1681, 1}, {1879, 3}, {1606, 4}}},
    {88, {{2238, 1}, {2254, 0}, {2239, 2}, {1914, 3}}},
};

// The current waypoint of the chosen path on the current stage (null: none).
const MapPathNode* CurrentWaypoint() {
    const AutoPlayState& s = A();
    const CStage* stage = GetCurrentStage();
    // The waypoint becomes -1 once the last node has been reached, so a finished path answers null
    // just like an unchosen one.
    if (!stage || s.pathSlot < 0 || s.waypoint < 0) return nullptr;
    const MapPathNode* node = stage->GetPath(s.pathSlot);
    // The path is a linked list, so waypoint 2 means following next twice from the head. An index
    // past the end stops at null.
    for (int i = 0; node && i < s.waypoint; ++i) node = node->next;
    return node;
}

// Prepares the state that NativeAutoWalkToNpc reads on later calls. The answer is 1 only if the
// NPC's cell was found among the stage's entries; the path and waypoint may have been set even
// when it is 0.
int32_t NativeChooseSupplyNpc(int32_t kind) {
    AutoPlayState& s = A();
    // Cleared before any early return, so a failed search cannot leave the cell of an earlier NPC
    // as the target.
    s.targetColumn = 0, s.targetRow = 0;
    const CStage* stage = GetCurrentStage();
    const int stageId = stage ? stage->StageId() : -1;
    const SupplyStage* row = nullptr;
    for (const SupplyStage& r : kSupplyStages)
        if (r.stageId == stageId) row = &r;
    // On a listed stage a kind outside 1 to 4 keeps the NPC, path and waypoint of the last choice,
    // and only the target cell is searched again.
    if (!row) {
        s.wantedNpc = 0;
    } else if (kind >= 1 && kind <= 4) {
        s.wantedNpc = row->kinds[kind - 1].npcId;
        s.pathSlot = row->kinds[kind - 1].path;
        s.waypoint = 0;
    }
    const NpcDefine* wanted = s.wantedNpc ? datas::GetNpcData(s.wantedNpc) : nullptr;
    const int cell = StageCellSize();
    if (!wanted || !wanted->name || !stage || cell <= 0) return 0;
    for (const MapEntry& e : stage->Entries()) {
        // Entries without a record id are skipped before the lookup, since their object cannot
        // lead to an NPC record.
        const ThingObject* def = e.recordId ? FindThingObject(static_cast<uint32_t>(e.objectId)) : nullptr;
        if (!def || def->classCode != kNpcPointClass) continue;
        const NpcDefine* npc = datas::GetNpcData(e.recordId);
        // Names are compared instead of ids, so an entry placed under another record id with the
        // same name also matches. The first match in entry order wins.
        if (npc && npc->name && std::strcmp(npc->name, wanted->name) == 0) {
            s.targetColumn = CellOfPixel(e.x, cell), s.targetRow = CellOfPixel(e.y, cell);
            return 1;
        }
    }
    return 0;
}

// Makes one move per call and is meant to be called until it answers 1. It answers 0 while the
// walk goes on and also when there is no own character, cell size or waypoint left.
int32_t NativeAutoWalkToNpc(int32_t flag) {
    AutoPlayState& s = A();
    CPlayerObject* own = OwnPlayer();
    const int cell = StageCellSize();
    if (!own || cell <= 0) return 0;
    const Cell c = CellOf(own, cell), t{s.targetColumn, s.targetRow};
    // The difference is taken in 64 bits so that neither the subtraction nor abs can overflow.
    const int64_t ax = std::abs(int64_t{c.column} - t.column), ay = std::abs(int64_t{c.row} - t.row);
    // Arrival allows one cell of offset on each axis: from column 51, row 39 the target 50, 40
    // counts as reached.
    if (ax <= 1 && ay <= 1) {
        ForEachServerObject([&](CSprite* o) {
            CCharObject* n = AsCharacter(o);
            if (n && NpcIdOf(n) == s.wantedNpc && s.wantedNpc != 0) {
                const Cell at = CellOf(n, cell);
                // The script gets the server id of the wanted NPC only if it stands exactly on the
                // target cell. The answer is 1 even when no NPC matched.
                if (at.column == t.column && at.row == t.row) ScriptStart(nullptr, "R011", {n->serverId, 0, 0, 0});
            }
        });
        return 1;
    }
    // Both axes must be under 20 cells for the direct walk. Offsets of 19 and 10 qualify, while 20
    // and 0 still go by the waypoints. With flag 0, being this near already counts as done.
    if (ax < 20 && ay < 20) {
        if (flag == 0) return 1;
        // NativeWalkBy takes pixel offsets from the own position. With a cell of 32, target column
        // 30 and own x at pixel 1000, dx is 960 - 1000 = -40.
        if (NativeWalkBy(Clamp32(int64_t{t.column} * cell - Pixel(own->x)), Clamp32(int64_t{t.row} * cell - Pixel(own->y))))
            return 0;
        // When the walk to the cell is refused, the NPC object itself is tried. The target cell
        // then follows its real position, so that the arrival test of the next call compares with
        // where it stands.
        bool moved = false;
        ForEachServerObject([&](CSprite* o) {
            CCharObject* n = AsCharacter(o);
            if (moved || !n || s.wantedNpc == 0 || NpcIdOf(n) != s.wantedNpc) return;
            if (NativeWalkBy(Clamp32(int64_t{Pixel(n->x)} - Pixel(own->x)), Clamp32(int64_t{Pixel(n->y)} - Pixel(own->y)))) {
                const Cell at = CellOf(n, cell);
                s.targetColumn = at.column, s.targetRow = at.row;
                moved = true;
            }
        });
        return 0;
    }
    const MapPathNode* node = CurrentWaypoint();
    if (!node) return 0;
    // A reached node hands over to the next one in the same call. After the last node the waypoint
    // is -1, and far from the target nothing more is walked until NativeChooseSupplyNpc sets a
    // path again.
    if (Within(c, {node->column, node->row}, 1)) {
        node = node->next;
        s.waypoint = node ? s.waypoint + 1 : -1;
    }
    if (node)
        NativeWalkBy(Clamp32(int64_t{node->column} * cell - Pixel(own->x)), Clamp32(int64_t{node->row} * cell - Pixel(own->y)));
    return 0;
}

// ---- Supply steps ----

constexpr int64_t kMoneyLimit = 2000000000;

// The gate of the supply natives: 0 without the own character, 1 (nothing done) while the
// supply process is off or the safety check refuses; -1 to go on.
int32_t SupplyGate() {
    if (!OwnPlayer()) return 0;
    StageLink* stage = GetStageLink();
    if (LuaGlobalInt("ENABLE_SUPPLYPROCESS") == 0 || !stage) return 1;
    // Only the answers 1 and 2 let the step run. Callers test for gate >= 0, so the value for
    // going on has to stay negative.
    const int safe = stage->CheckSafeVerify(0);
    return safe == 1 || safe == 2 ? -1 : 1;
}

// A request of {u32 count, count entries of `size` bytes}; the request helper refuses a body
// too long for one message.
template <class Entry, class Put>
void SendCountedRequest(uint16_t id, const std::vector<Entry>& entries, size_t size, Put put) {
    // The size must equal what put writes for one entry: three entries of 8 bytes make a body of 4
    // + 24 = 28. An empty list still sends a count of 0.
    std::vector<uint8_t> body(4 + size * entries.size());
    ByteWriter w(body.data(), body.size());
    w.put32(0, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) put(w, 4 + size * i, entries[i]);
    SendWorldRequest(id, body);
}

// The span points at the parameter itself, so it is valid only until this call returns.
bool SendServiceRequest(uint8_t service) { return SendWorldRequest(11, std::span<const uint8_t>(&service, 1)); }

// Step 1 of selling, depositing and repairing: the NPC is asked for its service while its
// message window is open, else the walk to it goes on.
int32_t AskService(uint8_t service) {
    // The answer 1 means that the request was issued, not that the service window is open; the
    // later steps test for that window themselves.
    if (WindowOpen("WND_MESSAGE")) {
        SendServiceRequest(service);
        return 1;
    }
    // Flag 1 keeps the walk going inside the 20 cell range, where flag 0 would stop and report
    // success.
    NativeAutoWalkToNpc(1);
    return 0;
}

// The first kind the discard list gives a name (0: not listed).
int DiscardKindOf(const char* name, int wantedKind) {
    // The name list gives the length for both lists, which are paired by index.
    const int n = SettingCount("AS_STRLIST_TODISCARD");
    int first = 0;
    for (int j = 0; j < n; ++j) {
        if (std::strcmp(SettingTextItem("AS_STRLIST_TODISCARD", j), name) != 0) continue;
        const int kind = SettingIntItem("AS_INTLIST_TODISCARD", j);
        // The wanted kind beats an earlier entry of the same name. A name listed with kinds 1 and
        // 3 answers 3 when 3 is wanted, but 1 when 2 is wanted.
        if (kind == wantedKind) return kind;
        // A listed kind of 0 becomes -1, so that it stays distinct from "not listed".
        // NativeAutoSupplyDeposit relies on this difference.
        if (!first) first = kind ? kind : -1;
    }
    return first;
}



// Answers 0 when a listed item is short and 1 when nothing has to be bought, which includes buying
// being switched off.
int32_t NativeAutoSupplyNeedsBuy() {
    CPlayerObject* own = OwnPlayer();
    if (!own || !GetStageLink()) return 0;
    if (!SettingBool("AS_BOL_ISBUYITEM")) return 1;
    const int n = SettingCount("AS_INTLIST_TOBUYID");
    for (int i = 0; i < n; ++i) {
        const int wanted = SettingIntItem("AS_INTLIST_TOBUYNUM", i);
        if (wanted > 0 && own->CountBagItem(SettingIntItem("AS_INTLIST_TOBUYID", i)) < wanted) return 0;
    }
    return 1;
}

int32_t NativeAutoSupplyBuy(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    switch (step) {
    case 1: SendServiceRequest(10); return 1;
    case 2: {
        // The answer 0 lets the script repeat step 2 until the window has opened; the service is
        // requested again each time.
        if (!WindowOpen("WND_NPCSALE")) {
            SendServiceRequest(10);
            return 0;
        }
        std::vector<std::pair<int32_t, int32_t>> pairs;
        int64_t total = 0;
        const int n = SettingCount("AS_INTLIST_TOBUYID");
        for (int i = 0; i < n; ++i) {
            const int32_t wanted = SettingIntItem("AS_INTLIST_TOBUYNUM", i), itemId = SettingIntItem("AS_INTLIST_TOBUYID", i);
            if (wanted <= 0) continue;
            // Only the shortfall is bought: 50 wanted with 12 in the bag gives 38.
            const int64_t missing = int64_t{wanted} - own->CountBagItem(itemId);
            if (missing <= 0) continue;
            pairs.push_back({itemId, static_cast<int32_t>(missing)});
            const ItemDefine* item = datas::GetItemData(itemId);
            // An item without a record adds nothing to the total but stays in the request.
            total += missing * (item ? item->price : 0);
        }
        // The purchase is all or nothing: if the total exceeds the money, only a message is shown,
        // and the step still answers 1.
        if (total > own->GetMoney()) {
            stage->ShowSystemTextById(338);
        } else if (total > kMoneyLimit) {
            stage->ShowSystemTextById(343);
        } else {
            SendCountedRequest(39, pairs, 8, [](ByteWriter& w, size_t at, const std::pair<int32_t, int32_t>& p) {
                w.put32(at, static_cast<uint32_t>(p.first));
                w.put32(at + 4, static_cast<uint32_t>(p.second));
            });
        }
        return 1;
    }
    case 3: UiWindowLogic().DestroyWndByName("WND_NPCSALE"); return 1;
    default: return 1;
    }
}

int32_t NativeAutoSupplyDiscard(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    if (step == 1)
        ForEachBagItem(own, [&](int slot, CItem* item) {
            // Only names listed with kind 3 are discarded; step 1 does all the work and other
            // steps just answer 1.
            if (DiscardKindOf(GetItemDisplayName(item), 3) == 3) stage->SendItemCommand(slot, item->header.itemId);
        });
    return 1;
}

int32_t NativeAutoSupplySell(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    switch (step) {
    case 1: return AskService(10);
    case 2: {
        // AskService is used here too, so if the message window has closed, the walk to the NPC
        // resumes before the service is asked again.
        if (!WindowOpen("WND_NPCSALE")) {
            AskService(10);
            return 0;
        }
        std::vector<std::pair<uint64_t, int32_t>> sold;
        int64_t total = 0;
        ForEachBagItem(own, [&](int, CItem* item) {
            if (DiscardKindOf(GetItemDisplayName(item), 2) != 2) return;
            const ItemDefine* record = item->define ? item->define : datas::GetItemData(item->header.itemId);
            const int64_t recycle = record ? record->recycle : 0;
            if (record && IsStackableType26Or27(record)) {
                const int limit = GetItemTypeStackLimit(static_cast<int>(record->type));
                // These types are valued by the share of a full stack: 50 pieces with a limit of
                // 200 and a recycle value of 1000 bring 250. A limit of 0 or less counts as 1,
                // which avoids dividing by zero.
                total += SaturateToInt(static_cast<double>(item->header.count) / (limit > 0 ? limit : 1) * static_cast<double>(recycle));
            } else {
                total += int64_t{item->header.count} * recycle;
            }
            sold.push_back({item->header.serial, item->header.count});
        });
        // Checked before sending, so a sale that would lift the money over the limit sells nothing
        // at all.
        if (int64_t{own->GetMoney()} + total > kMoneyLimit) {
            stage->ShowSystemTextById(766);
        } else {
            // An entry is 12 bytes, a 64-bit serial and then the count, so the item is named by
            // its serial and not by its slot.
            SendCountedRequest(40, sold, 12, [](ByteWriter& w, size_t at, const std::pair<uint64_t, int32_t>& p) {
                w.put64(at, p.first);
                w.put32(at + 8, static_cast<uint32_t>(p.second));
            });
        }
        return 1;
    }
    case 3: UiWindowLogic().DestroyWndByName("WND_NPCSALE"); return 1;
    default: return 1;
    }
}

int32_t NativeAutoSupplyDeposit(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    CPlayerObject* own = OwnPlayer();
    StageLink* stage = GetStageLink();
    switch (step) {
    case 1: return AskService(11);
    case 2: SendServiceRequest(10); return 1;
    case 3: {
        if (!WindowOpen("WND_BANK")) {
            SendServiceRequest(10);
            return 0;
        }
        const bool gold = SettingBool("AS_BOL_ISDEPOSITGOLDITEM"), good = SettingBool("AS_BOL_ISDEPOSITGOODITEM");
        ForEachBagItem(own, [&](int slot, CItem* item) {
            const ItemDefine* record = item->define ? item->define : datas::GetItemData(item->header.itemId);
            // Records with this flag are never deposited, even when the list gives them kind 1.
            if (record && (record->flag & 0x1000000)) return;
            const int kind = DiscardKindOf(GetItemDisplayName(item), 1);
            // A listed name is decided by the list alone: kind 1 deposits, and every other kind,
            // -1 included, keeps the item. The quality settings count only for unlisted names.
            const bool deposit = kind != 0 ? kind == 1
                                           : record && ((gold && record->quality_color == 2) || (good && record->quality_color == 3));
            if (deposit) stage->SendBankTransfer(slot, -1, 0);
        });
        return 1;
    }
    // The last step closes both windows and clears the supply flag, so it belongs after the
    // transfers of step 3.
    case 4:
        UiWindowLogic().DestroyWndByName("WND_BANK");
        UiWindowLogic().DestroyWndByName("WND_ITEM");
        stage->SendNetCommand(18, 0);
        stage->ClearSupplyFlag();
        return 1;
    default: return 1;
    }
}

int32_t NativeAutoRepair(int32_t step) {
    if (const int32_t gate = SupplyGate(); gate >= 0) return gate;
    StageLink* stage = GetStageLink();
    switch (step) {
    case 1: return AskService(10);
    case 2:
        // As in selling, a missing window leads back through AskService and answers 0, so the
        // repair request goes out only while the window is open.
        if (!WindowOpen("WND_REPAIR")) {
            AskService(10);
            return 0;
        }
        SendWorldRequest(60, {});
        return 1;
    case 3:
        UiWindowLogic().DestroyWndByName("WND_REPAIR");
        stage->SendNetCommand(34, 0);
        return 1;
    default: return 1;
    }
}

}  // namespace autoplay
