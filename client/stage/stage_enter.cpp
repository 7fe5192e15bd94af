// Entering the world and changing maps: the waiting steps, the map entry (stage, rooms, auto-walk
// grid, placed objects, exit labels, camera, display name), the stage objects, the own character
// and the item list (messages 2 and 26), the map change (12), the stage information (20, 21)
// and the least of the in-game states.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/procs/login_proc.h"
#include "client/app/procs/pad_control.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/client_identity.h"
#include "client/stage/net/enter_messages.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/map/stage_frame.h"
#include "client/world/maps/stage_map.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/placed_objects.h"
#include "client/world/objects/room.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_astar.h"
#include "gfx/depth/dynamic_zmap.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "gfx/blit/blitter.h"
#include "gfx/render/render_state.h"
#include "platform/net/net.h"
#include "platform/sound/dxsound.h"

namespace {

constexpr int kOwnCharacterObject = 1000;
// The map entry that marks a house map's entrance (the yard's origin).
constexpr uint8_t kHouseEntranceEntryKind = 101;
constexpr int kOtherPlayerObject = 999;
constexpr int32_t kOffMapFixed = -1000 * 65536;
// The own containers' sizes: items, bank, the third and the fourth container.
constexpr int kOwnItemSlots = 743, kBankSlots = 414, kThirdSlots = 81, kFourthSlots = 11;
constexpr int kFullOpacity = 32;

int ChosenSlot() {
    const int slot = GetLoginState().enteredSlot;
    return slot >= 0 && slot < 3 ? slot : 0;
}

// The windows of the old map, in the order they close (map change).
enum class CloseKind { Hide, SaleTrade, PendingSale, Destroy, DestroyMake, DestroyId, GvG, SkillChange, Call };
struct CloseStep {
    CloseKind kind;
    const char* name;
    int id;
};
constexpr CloseStep kMapWindows[] = {
    {CloseKind::Hide, "WND_QUEST", 0},
    {CloseKind::SaleTrade, "WND_SALE_TRADE", 0},
    {CloseKind::PendingSale, "", 0},
    {CloseKind::Destroy, "WND_NPCSALE", 0},
    {CloseKind::Destroy, "WND_TRADE", 0},
    {CloseKind::DestroyMake, "WND_MAKE", 0},
    {CloseKind::Destroy, "WND_EQUIP_VIEW", 0},
    {CloseKind::Destroy, "WND_WORD_PRIZE", 0},
    {CloseKind::Destroy, "WND_HOUSEINFO", 0},
    {CloseKind::Destroy, "WND_FURNITURELIST", 0},
    {CloseKind::Destroy, "WND_FURNITUREINFO", 0},
    {CloseKind::Destroy, "WND_HOUSEPET_SLOT", 0},
    {CloseKind::Destroy, "WND_HOUSEMOBGEN_SLOT", 0},
    {CloseKind::Destroy, "WND_FURNITURE_RECYCLE", 0},
    {CloseKind::Destroy, "WND_CASTVOTE_NOTE", 0},
    {CloseKind::Destroy, "WND_VOTENOTE_LIST", 0},
    {CloseKind::Destroy, "WND_HOUSE_STATE", 0},
    {CloseKind::Destroy, "WND_HITPARADE_HOUSE", 0},
    {CloseKind::DestroyId, "", 12970},
    {CloseKind::GvG, "", 0},
    {CloseKind::Destroy, "WND_EQUIP_PET_NEW", 0},
    {CloseKind::Destroy, "WND_EQUIP_PET_NEW_LIST", 0},
    {CloseKind::SkillChange, "", 0},
    {CloseKind::Destroy, "WND_PET_EQUIP_WINDOW", 0},
    {CloseKind::Destroy, "WND_GUILD", 0},
    {CloseKind::Destroy, "WND_MALL", 0},
    {CloseKind::Destroy, "WND_ITEM", 0},
    {CloseKind::Destroy, "WND_PACKAGE", 0},
    {CloseKind::Destroy, "WND_SKILLS", 0},
    {CloseKind::Destroy, "WND_FRIEND", 0},
    {CloseKind::Destroy, "WND_GROUP", 0},
    {CloseKind::Destroy, "WND_EMOTION", 0},
    {CloseKind::Destroy, "WND_SYSTEM", 0},
    {CloseKind::Destroy, "WND_STARCARD_MAIN", 0},
    {CloseKind::Destroy, "WND_EQUIP", 0},
    {CloseKind::Destroy, "WND_SALE", 0},
    {CloseKind::Destroy, "WND_DOLLCARD_BAG", 0},
    {CloseKind::Destroy, "WND_LOGINREWARD", 0},
    {CloseKind::Destroy, "WND_GOTO_QTMAP", 0},
    {CloseKind::Destroy, "WND_JUMPMAP_MAIN", 0},
    {CloseKind::Destroy, "WND_DAILYEVENT", 0},
    {CloseKind::Destroy, "WND_PDCOMP", 0},
    {CloseKind::Destroy, "WND_ACHIMNT", 0},
    {CloseKind::Destroy, "WND_FUSE", 0},
    {CloseKind::Destroy, "WND_SAFECHANGE", 0},
    {CloseKind::Destroy, "WND_SAFECHANGE2", 0},
    {CloseKind::Destroy, "WND_CARDBOOK", 0},
    {CloseKind::Destroy, "WND_AUTOROBOT", 0},
    {CloseKind::Destroy, "WND_CLTN", 0},
    {CloseKind::Destroy, "WND_PET_INFO", 0},
    {CloseKind::Destroy, "WND_DAILYEVENT_HELP", 0},
    {CloseKind::Destroy, "FARM_PLAYERSTAT_WND", 0},
    {CloseKind::Destroy, "WND_EXCHANGE", 0},
    {CloseKind::Destroy, "WND_VT_DRAW", 0},
    {CloseKind::Call, "DoRouletteClose", 0},
    {CloseKind::Call, "CloseActBoardWnd", 0},
    {CloseKind::Call, "CloseBattlePassWnd", 0},
    {CloseKind::Call, "CloseTimeLimitBuyWnd", 0},
};

}  // namespace

// ---- the waiting states ----

void CStageProc::SetWaitingStep(int step) {
    if (step != waitingStep) DebugPrint("stage step %d -> %d\n", waitingStep, step);
    waitingStep = step;
}

void CStageProc::UpdateWaiting() {
    NetPollAll();
    if (connectionLost) {
        if (CPadControl* pad = GetPadControl()) pad->Update(0);
        if (wndManager_) wndManager_->ProcessInput();
    }
    LoginState& login = GetLoginState();
    const int slot = ChosenSlot();
    switch (waitingStep) {
    case 0: {
        // A move to another server replaces the connection: the old one is closed first, so its
        // later events belong to no game connection.
        if (connection > 0) {
            const int old = connection;
            if (GameConnectionIndex == old) GameConnectionIndex = 0;
            connection = -1;
            connected = false;
            NetClose(old);
        }
        const GameServerEndpoint& endpoint = GetGameServerEndpoint();
        connection = NetConnect(endpoint.address, endpoint.port, this);
        GameConnectionIndex = connection > 0 ? connection : 0;
        reconnectPending = false;
        if (connection > 0) {
            SelectGameCiphers(connection);
            NetSetSendBlocked(connection, true);
        }
        TraceRecord("StageProc:Connect", nullptr, connection);
        DebugPrint("stage connect %s:%d\n", endpoint.address, endpoint.port);
        SetWaitingStep(1);
        break;
    }
    case 1:
        if (connection > 0 && NetHasReceived(connection)) SetWaitingStep(2);
        break;
    case 2:
        if (connection > 0) NetSetSendBlocked(connection, false);
        SendEnterStage();
        if (connection > 0) NetSetSendBlocked(connection, true);
        map_.SetDayHour(12, false);
        EnterChosenSlotStage(login, slot);
        if (LeaveAfterFailedEntry()) break;
        SetWaitingStep(3);
        break;
    case 3:
        if (connection > 0) NetSetSendBlocked(connection, false);
        SendStageReady();
        itemWindowHold = false;
        SetWaitingStep(4);
        break;
    case 4:
    case 12:
        if (IsEntered()) SetWaitingStep(waitingStep + 1);
        break;
    case 5:
    case 13:
        SwitchToInGame();
        // The kept object is deleted once, by its handle: when message 2 already replaced it
        // the handle is stale and nothing happens.
        if (keptOwnObject && spriteManager_) spriteManager_->DeleteObject(keptOwnObject);
        keptOwnObject = 0;
        break;
    case 10:
        SoundStopAllEffects();
        EnterChosenSlotStage(login, slot);
        if (LeaveAfterFailedEntry()) break;
        SetWaitingStep(11);
        break;
    case 11:
        if (connection > 0) NetSetSendBlocked(connection, false);
        SendStageLoaded();
        itemWindowHold = false;
        SetWaitingStep(12);
        break;
    default:
        break;
    }
}

// Waiting steps 2 and 10: every object but the own one goes (kept by its handle until the new
// own character has arrived), then the chosen slot's map is entered.
void CStageProc::EnterChosenSlotStage(const LoginState& login, int slot) {
    keptOwnObject = spriteManager_ ? spriteManager_->mainPlayer : 0;
    if (spriteManager_) {
        spriteManager_->DeleteAllButHandle(keptOwnObject);
        spriteManager_->mainPlayer = 0;
    }
    ownCharacter = nullptr;
    placedObjects.clear();
    objects_.ForgetViewObjects();
    EnterStage(login.accountBlock.slots[slot].mapId, uint32_t(login.entryValue[slot]), uint8_t(login.entryByte[slot]));
}

// A map that cannot be entered would leave the player in a black world with nothing to do: the
// proc leaves at once for the character selection (the relogin proc logs in again with the held
// account), whose box names the data error, as a lost connection leads away through its box.
bool CStageProc::LeaveAfterFailedEntry() {
    if (mapEntryError.empty()) return false;
    DebugPrint("stage leaves for the character selection: %s\n", mapEntryError.c_str());
    GetLoginState().worldError = mapEntryError;
    SetWaitingStep(-2);  // no step: the proc is leaving
    if (procManager_) procManager_->pendingKind_ = kProcRelogin;
    return true;
}

void CStageProc::DrawWaiting() {
    FillRect(0, 0, GameAreaWidth(), GameAreaHeight(), 0, 0);
    if (wndManager_) wndManager_->DrawAll();
}

void CStageProc::SendEnterStage() {
    const LoginState& login = GetLoginState();
    const CharSlotRecord& record = login.accountBlock.slots[ChosenSlot()];
    const ClientIdentityDigest digest = GetClientIdentityDigest(nullptr);
    SendFixedRequest(kEnterStageLayout, {std::span<const uint8_t>(digest.data(), digest.size()), 0,
                                         record.mapEnterValue, record.characterId, record.mapId, record.enterValue});
}

void CStageProc::SendStageReady() { SendFixedRequest(kStageReadyLayout, {}); }

void CStageProc::SendStageLoaded() { SendFixedRequest(kStageLoadedLayout, {}); }

// ---- the map entry ----

void CStageProc::EnterStage(uint32_t mapId, uint32_t houseLayoutId, uint8_t yardLevel) {
    const int stageNumber = int(mapId & 0xFFFF);
    // Step 1.
    ResetStageBanners();
    // Step 2.
    if (!stage) {
        stage = std::make_unique<CStage>();
        stage->SetDepthSources(zBuffer.get(), spriteManager_);
    }
    const bool loaded = stage->Load(stageNumber, int(houseLayoutId));
    currentMapId = mapId;
    entryBits = 0;
    partyHpBarsMade = false;
    // Step 3.
    houseYardLevel = stage->StageId() == kHouseStageId ? yardLevel : 0;
    // Step 4.
    RoomManager().Resize(stage->Columns(), stage->Rows(), 20, 20, 80, 80);
    SetCurrentCheckPath(stage.get());
    // Step 5.
    if (!autoWalk) autoWalk = std::make_unique<CPathAStar>();
    autoWalkRows.clear();
    for (int row = 0; row < stage->Rows(); ++row) autoWalkRows.push_back(stage->CellRow(row));
    autoWalk->SetMap(autoWalkRows.empty() ? nullptr : autoWalkRows.data(), stage->Columns(), stage->Rows());
    autoWalk->SetMode(3);
    // Step 6.
    SpawnStageObjects();
    BuildExitLabels(mapId, houseLayoutId);
    // Step 7.
    viewCentreX = stage->ViewWidth() / 2;
    viewCentreY = stage->ViewHeight() / 2;
    if (spriteManager_) spriteManager_->CLight::SetViewSize(stage->ViewWidth(), stage->ViewHeight());
    UpdateCamera();
    // Step 8.
    const StageDefine* record = datas::GetStageData(stageNumber);
    displayName = {};
    mapOverlays = false;
    map_.SetStageLight(-1);
    mapEntryError.clear();
    if (!loaded) {
        char file[260] = {};
        if (record) GetStageMapFile(record, stageNumber, int(houseLayoutId), file, sizeof file);
        mapEntryError = record ? FormatCheckedString("Map %u cannot be entered: its map file \"%s\" does not load.",
                                                     mapId, file)
                               : FormatCheckedString("Map %u cannot be entered: the stage table has no record %d.",
                                                     mapId, stageNumber);
    }
    if (record) {
        displayName = MakeStageDisplayName(stageNumber, int(mapId >> 16), record->name);
        mapOverlays = displayName.overlays;
        map_.SetStageLight(record->light);
    }
    if (miniMap && stageMap)
        EnterStageMaps(*miniMap, *stageMap, displayName.text.c_str(), record ? record->smap : "", stageNumber,
                       !record || displayName.overlays);
    // Step 9.
    smallWindows_.ForgetFlagPoints();
    DebugPrint("stage enter map %u%s\n", mapId, loaded ? "" : " (not loaded)");
}

void CStageProc::SpawnStageObjects() {
    // Step 1.
    if (spriteManager_)
        for (ObjectHandle handle : placedObjects) spriteManager_->DeleteObject(handle);
    placedObjects.clear();
    places.Clear();
    if (!stage || !spriteManager_) return;
    const int cell = stage->CellSize() > 0 ? stage->CellSize() : 32;
    const bool houseMap = stage->StageId() == kHouseStageId;
    houseEntranceX = houseEntranceY = 0;
    // The house grid: the house size outside the house map is 0; the origin of its room grid is
    // the house entrance's.
    const int houseSize = houseMap ? houseYardLevel : 0;
    social().SetHouseGrid(houseSize, 0, 0);
    // Step 2: the placed entries and the jump points together.
    for (const std::vector<MapEntry>* list : {&stage->Entries(), &stage->ExtraEntries()}) {
        for (const MapEntry& e : *list) {
            // The house map's groups of the rooms a smaller house does not have.
            if (houseMap && social().IsHouseGroupHidden(e.kind)) continue;
            if (houseMap && e.kind == kHouseEntranceEntryKind) {
                houseEntranceX = e.x + 16;
                houseEntranceY = e.y - 16;
                BuildHouseYard();
            }
            PlacedEntry placed = PlaceMapEntry(*spriteManager_, e);
            const StageCell at{e.x / cell, e.y / cell};
            switch (placed.kind) {
            case PlacedEntry::kNpcPoint:
                if (e.recordId != 0)
                    if (const NpcDefine* npc = datas::GetNpcData(e.recordId); npc && npc->name && *npc->name)
                        places.SetNpcCell(npc->name, at);
                break;
            case PlacedEntry::kMatPoint:
                // The mat record's skill selects the list; the point's value is the record's id.
                if (e.recordId != 0)
                    if (const MatDefine* mat = datas::GetMatData(e.recordId))
                        places.AddPoint(StagePlaces::ListOfMatIndex(mat->skill), {at.x, at.y, int(e.recordId)});
                break;
            case PlacedEntry::kObject:
                placedObjects.push_back(placed.object->handle);
                break;
            default:
                break;
            }
        }
    }
    social().SetHouseGrid(houseSize, houseEntranceX, houseEntranceY);
    // Step 3.
    stage->RefreshDepthMap();
}

void CStageProc::BuildExitLabels(uint32_t mapId, uint32_t houseLayoutId) {
    exitLabels.clear();
    const int stageNumber = int(mapId & 0xFFFF);
    char file[260] = {};
    GetStageMapFile(datas::GetStageData(stageNumber), stageNumber, int(houseLayoutId), file, sizeof file);
    if (file[0]) BuildExitLabelsFromFile(file, mapId, StageTableExitLabels(), exitLabels);
}

CSprite* CStageProc::OwnCharacter() const {
    return spriteManager_ ? spriteManager_->GetObject(spriteManager_->mainPlayer) : nullptr;
}

bool CStageProc::AreaLinks::OwnCell(uint32_t* mapId, int* column, int* row) {
    CSprite* own = proc_.OwnCharacter();
    if (!own || !proc_.stage) return false;
    *mapId = proc_.currentMapId;
    *column = proc_.stage->PixelToCell(own->x);
    *row = proc_.stage->PixelToCell(own->y);
    return true;
}

bool CStageProc::UpdateCamera() {
    CSprite* own = OwnCharacter();
    // Step 1.
    if (!own || !stage) return false;
    // Step 2.
    SoundSetListenerPos(float(own->x) / 65536.0f, float(own->y) / 65536.0f, float(own->z) / 65536.0f);
    // Steps 3 and 4.
    const int x = own->x >> 16, y = own->y >> 16;
    stage->SetView(x, y);
    viewCentreX = x - stage->ViewX();
    viewCentreY = stage->MapHeight() - y - stage->ViewY() - 1;
    // Step 5.
    if (stageObjectsDirty) {
        RefreshStageObjects();
        stageObjectsDirty = false;
    } else {
        PlaceAttachedWnds();
    }
    return true;
}

void CStageProc::SwitchToInGame() {
    updateState = &CStageProc::UpdateInGame;
    drawState = &CStageProc::DrawInGame;
    ShowSoftCursor(true);
    SetWaitingStep(-1);
    if (!commandBarLaidOut) {
        const CCharObject* own = AsCharObjectOf(OwnCharacter());
        LayoutCommandBar(own ? own->level : 0);
        commandBarLaidOut = true;
    }
    progression().CreateActivityBoard();
    DebugPrint("stage in game map %u\n", currentMapId);
}


// ---- stage objects ----

CSprite* CStageProc::GetOrCreatePlayerObject(uint32_t serverId, bool own) {
    if (!spriteManager_) return nullptr;
    if (ObjectHandle found = spriteManager_->FindHandleByServerId(serverId)) {
        CSprite* o = spriteManager_->GetObject(found);
        if (o && !own) {
            // A player seen again is shown whole: a fade in progress stops at full opacity, and
            // a fade-out's pending removal is dropped with it, so the object stays.
            o->updateFlags &= ~uint32_t(kUpdateFading | kUpdateRemove | kUpdateLife);
            o->SetOpacity(kFullOpacity);
            return o;
        }
        if (o) spriteManager_->DeleteObject(found);
    }
    CSprite* o = spriteManager_->CreateObject(own ? kOwnCharacterObject : kOtherPlayerObject, 0, kOffMapFixed, kOffMapFixed,
                                              0, 0);
    if (!o) return nullptr;
    if (auto* net = dynamic_cast<CNetObject*>(o)) net->SetServerId(int32_t(serverId));
    return o;
}

CSprite* CStageProc::GetOrCreateObject(uint32_t serverId, int objectId) {
    if (!spriteManager_) return nullptr;
    if (CSprite* o = spriteManager_->GetObject(spriteManager_->FindHandleByServerId(serverId))) return o;
    CSprite* o = spriteManager_->CreateObject(objectId, 0, kOffMapFixed, kOffMapFixed, 0, 0);
    if (auto* net = dynamic_cast<CNetObject*>(o)) net->SetServerId(int32_t(serverId));
    return o;
}

void CStageProc::SetObjectCell(CSprite* object, int64_t x, int64_t y, bool inCells) {
    if (!object) return;
    const int cell = stage && stage->CellSize() > 0 ? stage->CellSize() : 32;
    if (inCells) object->SetPosition(CellCentreFixed(x, cell), CellCentreFixed(y, cell));
    else object->SetPosition(int32_t(std::clamp<int64_t>(x, -32768, 32767) * 65536),
                             int32_t(std::clamp<int64_t>(y, -32768, 32767) * 65536));
}

void CStageProc::RefreshStageObjects() {
    if (!stage || !stage->DepthMap()) return;
    // The whole view is rebuilt at the terrain origin, then its exposed strips are drawn.
    stage->DepthMap()->Invalidate();
    stage->DepthMap()->Scroll(stage->ViewX(), stage->ViewY());
    UpdateDepthRegions();
}

// The stage redraws the strips through the depth sources it was given (the proc's z-buffer and
// the sprite manager's RenderZ): one copy of the strip logic.
void CStageProc::UpdateDepthRegions() {
    if (stage) stage->RedrawDepthStrips();
}

// ---- the own character's links ----

void CStageProc::AreaLinks::SetOwnCharacter(CSprite* own) {
    proc_.spriteManager_->mainPlayer = own->handle;
    proc_.ownCharacter = own;
}

void CStageProc::AreaLinks::ResetOwnContainers() {
    proc_.ownItems.Reset(kOwnItemSlots);
    proc_.bankItems.Reset(kBankSlots);
    proc_.thirdItems.Reset(kThirdSlots);
    proc_.fourthItems.Reset(kFourthSlots);
}

int CStageProc::AreaLinks::EnteredSlot() { return ChosenSlot(); }

// ---- map change and stage information ----

void CStageProc::ChangeMap(const MapChangeRecord& m) {
    const bool wasInGame = waitingStep == -1;
    // Step 1.
    progression_->StopRobotScripts();
    // Step 2.
    if (m.hasHost() && connection > 0) {
        NetSetSendBlocked(connection, false);
        SendFixedRequest(kReconnectLayout, {});
        NetPoll(connection);
    }
    // Step 3.
    if (connection > 0) NetSetSendBlocked(connection, true);
    // Step 4.
    updateState = &CStageProc::UpdateWaiting;
    drawState = &CStageProc::DrawWaiting;
    ShowSoftCursor(false);
    stageObjectsDirty = false;
    combat_.Reset();
    // Step 5: the own character's crown seen set and achievement done list are kept for the
    // next own-character message.
    character_.SaveOverMapChange();
    // Step 6.
    UpdateNpcInfoWnd(0);
    // Step 7: the chosen slot enters the new map with the entry value and byte.
    LoginState& login = GetLoginState();
    const int slot = ChosenSlot();
    login.accountBlock.slots[slot].mapId = m.mapId;
    login.entryValue[slot] = int(m.entryValue);
    login.entryByte[slot] = m.entryByte;
    // Step 8.
    DetachAllObjectWnds();
    // Step 9.
    entryBits = 0;
    if (m.hasHost()) {
        GameServerEndpoint& endpoint = GetGameServerEndpoint();
        std::snprintf(endpoint.address, sizeof endpoint.address, "%s", m.host);
        endpoint.port = m.port;
        SetWaitingStep(0);
        reconnectPending = true;
        notices_.ForgetVerified();
    } else {
        SetWaitingStep(10);
        reconnectPending = false;
    }
    // Step 10.
    ClearItemSlotTexts();
    progression_->ItemLockReset();
    // Step 11 (a running trade ends with the map: its window, its request and both offers go).
    trade_.EndTrade();
    CloseMapWindows();
    if (wasInGame) DebugPrint("stage leaves game step %d\n", waitingStep);
}

void CStageProc::CloseMapWindows() {
    for (const CloseStep& step : kMapWindows) {
        switch (step.kind) {
        case CloseKind::Hide: HideWndIfShown(step.name); break;
        case CloseKind::SaleTrade: CloseSaleTradeWnd(); break;
        case CloseKind::PendingSale: ClearPendingSale(); break;
        case CloseKind::Destroy: DestroyWndByName(step.name); break;
        case CloseKind::DestroyMake:
            if (DestroyWndByName(step.name)) GetLua().SetGlobalInt("WND_SALON_TYPE", 0);
            break;
        case CloseKind::DestroyId: DestroyWndById(step.id); break;
        case CloseKind::GvG: social().CloseGvGUI(); break;
        case CloseKind::SkillChange: CloseSkillChangeWnd(); break;
        case CloseKind::Call: CallWndFunction(step.name); break;
        }
    }
}

// ---- the in-game draw ----

void CStageProc::DrawInGame() {
    CSprite* own = OwnCharacter();
    if (stage && stage->Loaded()) {
        const int x = own ? own->x >> 16 : stage->MapWidth() / 2;
        const int y = own ? own->y >> 16 : stage->MapHeight() / 2;
        StageFrameOptions options;
        // The weather shows unless "ShowWeather" asks for the plain light.
        if (map_.Weather() && GetLua().GetGlobalInt("ShowWeather") == 0) options.weather = map_.Weather();
        DrawStageFrame(*stage, spriteManager_, x, y, options);
    } else {
        FillRect(0, 0, GameAreaWidth(), GameAreaHeight(), 0, 0);
    }
    progression().DrawModules();
    if (wndManager_) wndManager_->DrawAll();
}
