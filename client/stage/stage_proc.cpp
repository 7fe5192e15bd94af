// The game-world proc: its construction, Init, states, timers, leaving the world, Exit and
// destruction; its dispatch of server messages and its connection events.
#include "client/stage/stage_proc.h"

#include <cstdio>

#include "client/app/gameWnd.h"
#include "client/app/procs/pad_control.h"
#include "client/app/settings/login_state.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/client_identity.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/quest_track.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/world/items/item_data_lua.h"
#include "client/world/objects/room.h"
#include "client/world/map/stage.h"
#include "client/world/maps/mini_map.h"
#include "client/world/maps/stage_map.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/path/check_path.h"
#include "client/world/path/path_astar.h"
#include "engine/script/script.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"
#include "gfx/blit/blitter.h"
#include "gfx/depth/zbuffer.h"
#include "gfx/render/render_state.h"
#include "platform/input/dxinput.h"
#include "platform/net/net.h"
#include "platform/sound/dxsound.h"

// Sets up the game world, drives it tick by tick and tears it down again. The constructor builds
// the dispatch tables and record sets, Init chooses between the test stage and the waiting state,
// and Process and Draw then run whatever member functions updateState and drawState hold. Server
// bytes enter through OnReceive, which looks the message id up in the table, while OnTimer routes
// timer callbacks to members in a similar way. Connection events compare their handle with this
// proc's connection and with the global GameConnectionIndex before they change state or show a
// box. Exit saves what must survive before it destroys windows and objects, and the destructor
// calls it again, so it has to tolerate a second run.
CStageProc* CurrentStageProc = nullptr;

int GameAreaWidth() { return g_render.screenWidth; }
int GameAreaHeight() { return g_render.screenHeight; }

namespace {
// These string ids also serve as the message box ids, which is how OnMBNotify recognises the
// answer to a connection box.
constexpr int kConnectionClosedText = 165;
constexpr int kConnectionErrorText = 166;

// The proc's timer members; a timer's callback is its index here plus one (0 is no callback).
using TimerMember = int (CStageProc::*)(GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue);
// The order must match the callback constants below: moving an entry without renumbering them
// sends a timer's ticks to another member.
constexpr TimerMember kTimerMembers[] = {&CStageProc::OnSocialTimer, &CStageProc::OnAutoFightCheckTimer,
                                         &CStageProc::OnBagRentTimer, &CStageProc::OnRoomRefreshTimer,
                                         &CStageProc::OnMakeTimer, &CStageProc::OnSaleLicenceTimer};
constexpr GameTimerValue kSocialTimerCallback = 1;
constexpr GameTimerValue kAutoFightCheckCallback = 2;
constexpr GameTimerValue kBagRentCallback = 3;
constexpr GameTimerValue kRoomRefreshCallback = 4;
constexpr GameTimerValue kMakeCallback = 5;
constexpr GameTimerValue kSaleLicenceCallback = 6;
constexpr int kSaleLicenceTicks = 60;
constexpr int kRoomRefreshButton = 1209;
constexpr int kBagRentTicks = 60;

// The deferred-refresh callback 0.
void RefreshAchievementCallback() { CStageProc::RefreshAchievementWnd(); }
}  // namespace

// ---- construction and destruction ----

CStageProc::CStageProc(CProcManager* manager) : CBaseProc(manager), CGameTimer(kTimerSlots) {
    // Step 2.
    CurrentStageProc = this;
    // Half the game area by integer division, so a 1024 x 768 screen gives 512 and 384.
    viewCentreX = GameAreaWidth() / 2;
    viewCentreY = GameAreaHeight() / 2;
    // Step 3.
    InitMessageTable();
    // Like the message table, these tables are filled in the constructor, so they are ready before
    // Init can start any state.
    InitAttributeTables();
    routeMap->Build(GetRouteCacheEntries());
    // Step 4: the libraries, then PDComp with the proc's record as "gPDComp", then ItemData.
    RegisterGameLibraries();
    RegisterPDCompClass();
    // The result is kept so that the destructor withdraws the object only if publishing it
    // succeeded.
    pdCompPublished_ = PublishPDComp(&pdComp);
    RegisterItemDataClass();
    // Step 5: the feature records (each set creates its own), the picture-file client.
    progression_ = CreateProgressionRecords(*this);
    // Created after progression_ and released before it in the destructor.
    social_ = CreateSocialRecords(*this);
    const LoginState& login = GetLoginState();
    // The picture client connects at its first request, so a proc that never reaches the
    // world opens no connection.
    fileProc = std::make_unique<CFileProc>(login.pictureEndpoint.address, login.pictureEndpoint.port, true);
    // The maps work with the window manager every proc receives.
    CWndManager* windows = manager ? manager->wndManager_ : nullptr;
    // windows is null when the proc was made without a manager, and both maps are constructed with
    // that null pointer all the same.
    miniMap = std::make_unique<CMiniMap>(windows);
    stageMap = std::make_unique<CStageMap>(windows);
    // Step 6.
    pendingItemSlot = -1;
    itemKindTextIds = kItemKindTextIds;
    // The world and the toolkit reach the proc while it lives.
    SetStageLink(&worldLink_);
    // The registration is held as an object, so the destructor can end it at a chosen point,
    // before the links and record sets go.
    stageServicesRegistration_ = std::make_unique<UiServiceRegistration<UiStageServices>>(&stageServices_);
    RegisterSteamCallback();
    DebugPrint("stage created\n");
}

CStageProc::~CStageProc() {
    // Must come first: Exit still uses progression_, social_ and the window manager, and the
    // record sets are reset further down. If Exit already ran, its one-time steps are skipped.
    Exit();
    // No script reference the window side issued for this proc outlives it.
    ReleaseStageWindows();
    stageServicesRegistration_.reset();
    // The link and the global pointer are cleared only while they still refer to this proc, so one
    // that has since been set to another proc stays intact.
    if (GetStageLink() == &worldLink_) SetStageLink(nullptr);
    if (CurrentStageProc == this) CurrentStageProc = nullptr;
    // The record sets delete their records (the module manager, the GvG manager, the friend
    // list, ...) in their own order.
    social_.reset();
    // Goes after social_, the reverse of the order in which the constructor made the two sets.
    progression_.reset();
    // A script that kept "gPDComp" now holds an object that does nothing.
    if (pdCompPublished_) WithdrawPDComp(&pdComp);
    pdCompPublished_ = false;
    DebugPrint("stage destroyed\n");
}

// ---- Init ----

bool CStageProc::Init() {
    // May be null, so each use of the pad below is guarded.
    CPadControl* pad = GetPadControl();
    // Step 1: the pad's confirm button clicks.
    if (pad && pad->device() >= 0) SetJoyMouseButtons(pad->device(), 1, -1, -1);
    // Step 2.
    deferredRefresh.callbacks[0] = RefreshAchievementCallback;
    // Step 3.
    const int width = GameAreaWidth(), height = GameAreaHeight();
    // The rectangle is inset from the game area: 1024 x 768 gives {2, 2, 1021, 765}. Exit puts
    // back one computed from WndScreenSize.
    if (wndManager_) wndManager_->screenRect = {2, 2, width - 3, height - 3};
    CGameWnd* game = GetGameWnd();
    SetDrawOrigin(game ? game->screenRect_[0] : 0, game ? game->screenRect_[1] : 0);
    if (game) {
        // Copied only when a game window exists; otherwise startArgs keeps its present values, and
        // testStage is decided from those.
        startArgs[0] = game->startArgs_[0];
        startArgs[1] = game->startArgs_[1];
    }
    testStage = startArgs[1] == 1 || startArgs[1] == 2;
    // Step 4.
    SetMouseRepeat(250, 250);
    SoundSetDistances(60.0f, 2000.0f);
    SoundSetFlags(1);
    // Step 5.
    zBuffer = std::make_unique<CZBuffer>();
    AttachWndHandler();
    if (spriteManager_) spriteManager_->CLight::SetViewSize(width, height);
    // Step 6.
    if (testStage) {
        DebugPrint("stage init teststage\n");
        // The test stage takes its own path and returns here, so the waiting state, window events,
        // social timer, tracked quests, robot defaults, module manager and GvG manager below are
        // not set up by Init. Code that runs in both modes must not assume that they are.
        StartTestStage();
        return true;
    }
    DebugPrint("stage init\n");
    // Step 7.
    waitingStep = 0;
    // From here Process and Draw call these two members until another state is assigned or Exit
    // sets both pointers to null.
    updateState = &CStageProc::UpdateWaiting;
    drawState = &CStageProc::DrawWaiting;
    ShowSoftCursor(false);
    // Steps 8 to 10.
    BindWindowEvents();
    // The picture client holds a plain pointer to this proc; Exit destroys the client while the
    // proc is still alive.
    if (fileProc) fileProc->imageNotify = this;
    // The id is kept because Exit removes this timer by it.
    socialTimer = AddTimer(kSocialTimerTicks, kSocialTimerCallback);
    // Step 11.
    areaMusicName.clear();
    lastWhisperPartner.clear();
    GetLua().SetGlobalInt("PET_CURRENT_AI", 2);
    // Step 12.
    const LoginState& login = GetLoginState();
    // Reads the list for this server, account and character name, the same three values Exit uses
    // when it saves.
    LoadTrackedQuests(login.serverId, login.account, login.EnteredName());
    // Step 13.
    SetRobotBool("DATAID_AUTOROBOT_ISOPEN_CHECK", true);
    SetRobotBool("AF_BOL_ISAUTOFIGHT", false);
    SetRobotBool("DATAID_AUTO_GATHER_CHECK", false);
    // The origin position and map are set to -1 rather than 0, since 0 could be a real coordinate.
    SetRobotInt("AF_INT_ORGPOSX", -1);
    SetRobotInt("AF_INT_ORGPOSY", -1);
    SetRobotInt("AF_INT_ORGMAPID", -1);
    SetRobotBool("DATAID_EXERCISE_SKILL_CHECK", false);
    progression_->RobotClearDirty();
    SetRobotBool("AM_BOL_ENABLE_AUTOMALL", false);
    // Step 14.
    if (pad) pad->SetUiMode(false);
    ResetFarmAndQuiz();
    // Step 15.
    progression_->CreateModuleManager(wndManager_);
    // The modules follow the creation of their manager, and in the listed order, which is not
    // numerical: kind 6 comes second.
    for (int kind : {2, 6, 3, 4, 5}) progression_->CreateModule(kind);
    // Step 16.
    social_->CreateGvGManager(wndManager_);
    return true;
}

// The robot variables' ids live in Lua globals. When the global is missing or not a number, the
// result is false and *id is left as it was.
bool CStageProc::RobotVariableId(const char* globalName, int* id) {
    CLua& lua = GetLua();
    if (!lua.IsGlobalOfType(globalName, LUA_TNUMBER)) return false;
    *id = lua.GetGlobalInt(globalName);
    return true;
}

// Does nothing when there is no robot store or the script does not define the id, so callers get
// no sign that the value was dropped. The id is looked up afresh on each call.
void CStageProc::SetRobotBool(const char* globalName, bool value) {
    int id = 0;
    RobotStore* store = GetRobotStore();
    if (store && RobotVariableId(globalName, &id)) store->RobotSetBool(id, value);
}

void CStageProc::SetRobotInt(const char* globalName, int value) {
    int id = 0;
    RobotStore* store = GetRobotStore();
    if (store && RobotVariableId(globalName, &id)) store->RobotSetInt(id, value);
}

// Shared by Init and Exit, so leftovers of farm plots, final tower and quiz neither enter a new
// session nor outlast an old one.
void CStageProc::ResetFarmAndQuiz() {
    smallWindows_.ClearFarmPlots();
    dailyEvent_.ClearFinalTower();
    quiz_.ClearState();
}

// ---- ticks and frames ----

bool CStageProc::Process() {
    // Runs on each tick whatever the state is, even when updateState is null.
    progression_->ItemLockCheckTimeout();
    // Null before Init and after Exit, and nothing is updated then.
    if (updateState) (this->*updateState)();
    return true;
}

bool CStageProc::Draw() {
    // Without a draw state the whole game area is filled, so the previous frame's picture does not
    // stay on the screen.
    if (drawState) (this->*drawState)();
    else FillRect(0, 0, GameAreaWidth(), GameAreaHeight(), 0, 0);
    return true;
}

// ---- timers ----

int CStageProc::OnTimer(GameTimerValue callback, GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3,
                        GameTimerValue arg4) {
    // Rejects numbers outside the table before indexing: with six members, 1 to 6 are valid, and
    // callback 4 reaches kTimerMembers[3], OnRoomRefreshTimer. Anything else returns 0, the value
    // the handlers below give when their timer is done.
    if (callback == 0 || callback > std::size(kTimerMembers)) return 0;
    return (this->*kTimerMembers[callback - 1])(arg1, arg2, arg3, arg4);
}

int CStageProc::OnSocialTimer(GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    // Returns 1 each time, so this timer goes on until Exit removes it.
    social_->SendPendingFriendRefresh();
    return 1;
}

GameTimerId CStageProc::AddAutoFightCheckTimer(int ticks) {
    // The id is stored as well as returned, because StopAutoFightCheck and Exit remove the timer
    // through the member.
    autoFightCheckTimer = AddTimer(ticks, kAutoFightCheckCallback);
    return autoFightCheckTimer;
}

// The id stays stored after the timer ran out: the check's switch removes it (a no-op then).
int CStageProc::OnAutoFightCheckTimer(GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    return SendAutoFightCheck(nullptr);
}

void CStageProc::StartBagRentTimer() {
    // A repeated call while the timer runs changes nothing, so there is one countdown and one
    // stored id.
    if (!IsTimerActive(bagRentTimer)) bagRentTimer = AddTimer(kBagRentTicks, kBagRentCallback);
}

int CStageProc::OnBagRentTimer(GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    // The script is called before the rent is tested, so the tick that finds the rent over still
    // updates the window one last time.
    GetLua().CallFunction("UpdateBagRentUI");
    if (IsBagRented()) return 1;
    bagRentTimer = 0;
    return 0;
}

void CStageProc::StartRoomRefreshTimer() {
    if (!IsTimerActive(roomRefreshTimer)) roomRefreshTimer = AddTimer(kRoomRefreshTicks, kRoomRefreshCallback);
}

int CStageProc::OnRoomRefreshTimer(GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    // This timer fires once: the id is cleared and 0 returned whether or not the button is found,
    // so StartRoomRefreshTimer can start a new one.
    roomRefreshTimer = 0;
    const uint32_t friendWnd = GetLua().GetGlobalNumber("WND_FRIEND");
    // The lookup needs both a window manager and a non-zero WND_FRIEND; if either is missing, or
    // the window has no such button, there is nothing to enable.
    if (CWndBase* button = wndManager_ && friendWnd ? wndManager_->FindChild(friendWnd, kRoomRefreshButton) : nullptr)
        button->Enable(true);
    return 0;
}

void CStageProc::StartMakeTimer() { makeTimer = AddTimer(shop_ui::kMakeTimerTicks, kMakeCallback); }

int CStageProc::OnMakeTimer(GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    // One value serves twice: non-zero keeps the timer running, and zero ends it and clears the
    // stored id.
    const int counting = shopMake_.TickMakeCountdown(shop_ui::kMakeTimeText);
    if (!counting) makeTimer = 0;
    return counting;
}

void CStageProc::StartSaleLicenceTimer() {
    if (!IsTimerActive(saleLicenceTimer)) saleLicenceTimer = AddTimer(kSaleLicenceTicks, kSaleLicenceCallback);
}

int CStageProc::OnSaleLicenceTimer(GameTimerValue, GameTimerValue, GameTimerValue, GameTimerValue) {
    // The refresh decides how long the timer lives: true asks for another tick, false clears the
    // id so that a later start can add a timer again.
    if (GetStageUi().RefreshSaleLicence()) return 1;
    saleLicenceTimer = 0;
    return 0;
}

// ---- message boxes, leaving ----

void CStageProc::OnMBNotify(int answer, int boxId) {
    // The item lock sees each answer first; one it claims goes no further.
    if (progression_->ItemLockConfirmAnswer(answer, boxId)) return;
    // The answer itself is not looked at, so closing a connection box with any button leads to the
    // login proc.
    if ((boxId == kConnectionClosedText || boxId == kConnectionErrorText) && procManager_)
        procManager_->pendingKind_ = kProcLogin;
}

void CStageProc::SendCloseHouse() {
    // Sent only when the own character exists; before it has entered the world the call does
    // nothing.
    if (ownCharacter) SendFixedRequest(kCloseHouseLayout, {});
}

void CStageProc::LeaveGame() {
    DebugPrint("stage leave\n");
    progression_->ItemLockReset();
    // The house request goes out ahead of the leave request, while the server still has the
    // character in the world.
    SendCloseHouse();
    SendFixedRequest(kLeaveGameLayout, {});
    // The switches are put back before RobotSave so that the saved record holds these values, and
    // RobotDelete has to follow the save.
    SetRobotBool("DATAID_AUTOROBOT_ISOPEN_CHECK", true);
    SetRobotBool("AF_BOL_ISAUTOFIGHT", false);
    SetRobotBool("DATAID_AUTO_GATHER_CHECK", false);
    SetRobotBool("DATAID_EXERCISE_SKILL_CHECK", false);
    progression_->RobotSave();
    progression_->RobotDelete();
    // Only notes the proc to go to; this call tears nothing down itself, that is left to Exit.
    if (procManager_) procManager_->pendingKind_ = kProcLogin;
}

// ---- Exit ----

void CStageProc::Exit() {
    // Read before destroying is set, so it is true on the first run only. Steps that touch the
    // shared cursor and music depend on it.
    const bool first = !destroying;
    // Step 1.
    destroying = true;
    progression_->ItemLockReset();
    // Leaving the world ends a running trade: no offered item stays blocked.
    progression_->TradeClear();
    // Step 2.
    SoundStopAllEffects();
    ShowSoftCursor(true);
    CPadControl* pad = GetPadControl();
    if (pad && pad->device() >= 0) SetJoyMouseButtons(pad->device(), 1, -1, -1);
    if (pad) pad->SetUiMode(true);
    // Step 3.
    progression_->StopRobotScripts();
    // Step 4.
    if (layoutDirty) {
        // The file name carries the screen size, so each resolution keeps its own layout: 1024 x
        // 768 gives "save/cfg/vav_1024_768.xml".
        char path[64];
        std::snprintf(path, sizeof path, "save/cfg/%s_%d_%d.xml", "vav", GameAreaWidth(), GameAreaHeight());
        if (MakeDirectory("save") && MakeDirectory("save/cfg")) SaveLayoutFile(path);
        layoutDirty = false;
    }
    // Step 5.
    const LoginState& login = GetLoginState();
    const char* charName = login.EnteredName();
    if (ownCharacter && stallSetupDirty) {
        // 33 zeroed bytes with a copy limit of 32 leave the last byte as the terminator, even for
        // a name that fills the limit.
        char name[33] = {};
        CopyCharsN(name, charName, 32);
        social_->SaveStallList(login.serverId, name);
    }
    ScriptStopAll();
    // Has to run here: the ids are read from the quest window's tree, which goes with
    // DestroyAllWindows below, and ownCharacter is set to null soon after.
    if (ownCharacter) SaveTrackedQuests(login.serverId, login.account, charName);
    // Step 6.
    notices_.ClearSafeVerifyPictures();
    // Step 7: the objects made by the proc or by handlers.
    fileProc.reset();
    progression_->DeleteMiniGame();
    miniMap.reset();
    stageMap.reset();
    progression_->DeleteTreasureMaps();
    social_->DeletePreviews();
    // Step 8.
    DetachAllObjectWnds();
    // The references to view objects are dropped before the sprite manager deletes its objects, so
    // none is left pointing at freed memory.
    objects_.ForgetViewObjects();
    if (wndManager_) wndManager_->DestroyAllWindows();
    if (spriteManager_) spriteManager_->DeleteAll();
    ownCharacter = nullptr;
    keptOwnObject = 0;
    placedObjects.clear();
    // The global check path is a plain pointer into the stage, so it is cleared before the stage
    // is freed, and only if it is this stage's; another one is left alone.
    if (stage && CurrentCheckPath() == static_cast<ICheckPath*>(stage.get())) SetCurrentCheckPath(nullptr);
    stage.reset();
    autoWalk.reset();
    autoWalkRows.clear();
    RoomManager().Resize(0, 0, 0, 0, 0, 0);
    // Steps 9 and 10.
    zBuffer.reset();
    ownerRecords.clear();
    hitParade_.ClearHouses();
    // Step 11.
    if (connection > 0) {
        // Closed only for a positive handle. The member becomes -1 below, so the destructor's
        // second Exit does not close the handle again, when it might already belong to another
        // connection.
        NetClose(connection);
        TraceRecord("StageProc:Close", nullptr, connection);
        // The global index is cleared only when it names the connection just closed.
        if (GameConnectionIndex == connection) GameConnectionIndex = 0;
    }
    connection = -1;
    connected = false;
    // Each id is set to 0 after removal, so a second Exit does not use an old id that might have
    // been given out again.
    RemoveTimer(socialTimer);
    socialTimer = 0;
    RemoveTimer(autoFightCheckTimer);
    autoFightCheckTimer = 0;
    RemoveTimer(roomRefreshTimer);
    roomRefreshTimer = 0;
    // On the second run another proc may already have set its cursor and started its music, so
    // both are left alone.
    if (first) {
        SetCursorShape(1);
        SoundStopMusic(true);
    }
    Clear();
    // Step 12.
    SetDrawOrigin(0, 0);
    if (wndManager_) wndManager_->screenRect = {2, 2, WndScreenSize(true) - 3, WndScreenSize(false) - 3};
    ResetFarmAndQuiz();
    // With both pointers null, a late Process runs no state and a late Draw just fills the area.
    updateState = nullptr;
    drawState = nullptr;
    if (first) DebugPrint("stage exit\n");
}

// ---- quest tracking ----

bool CStageProc::LoadTrackedQuests(int serverNumber, const char* accountName, const char* charName) {
    // Cleared before the name is checked, so a failed load leaves an empty list and not the quests
    // of an earlier character.
    trackedQuests.clear();
    const std::string path = QuestTrackFileName(serverNumber, accountName, charName);
    if (path.empty()) {
        TraceRecord("StageProc:questTrackName", nullptr, serverNumber);
        return false;
    }
    return ReadTrackedQuestsFile(path, &trackedQuests);
}

bool CStageProc::SaveTrackedQuests(int serverNumber, const char* accountName, const char* charName) {
    // The ids come from the quest window's tree and not from trackedQuests; without that tree
    // nothing is written.
    const CWndTree* tree = FindQuestTree(wndManager_);
    if (!tree) return false;
    const std::vector<int> ids = TrackedQuestsOfTree(*tree);
    // A tree without roots says nothing about what is tracked, so the existing file is kept
    // instead of being overwritten with an empty list.
    if (!QuestTreeHasRoots(*tree)) return false;
    const std::string path = QuestTrackFileName(serverNumber, accountName, charName);
    if (path.empty()) {
        TraceRecord("StageProc:questTrackName", nullptr, serverNumber);
        return false;
    }
    return WriteTrackedQuestsFile(path, ids);
}

// ---- message tables and dispatch ----

void CStageProc::InitMessageTable() {
    // Ids that get no handler stay empty entries, which OnReceive ignores.
    messageTable_.fill({});
    for (const StageMessageRow& row : StageMessageRows())
        if (row.thunk) messageTable_[row.id] = {row.thunk, row.minLength};
    // Runs after the built-in rows, so a registered handler replaces the built-in one of the same
    // id, along with its minimum length.
    for (int id = 0; id < kStageMessageTableSize; ++id)
        if (!RegisteredMessageHandler(id).empty()) messageTable_[size_t(id)] = RegisteredMessageHandler(id);
}

void CStageProc::InitAttributeTables() {
    attributeTable_.fill({});
    eventTable_.fill({});
    // Codes whose row has no thunk keep the empty handler from the fill above; the event codes are
    // treated the same way.
    for (const AttributeCodeRow& row : AttributeCodeRows())
        if (row.thunk) attributeTable_[row.code].handler = row.thunk;
    for (const EventCodeRow& row : EventCodeRows())
        if (row.thunk) eventTable_[row.code].handler = row.thunk;
}

// The checks of the receive operation in their order; the length is used at every step that
// could otherwise read past the message.
void CStageProc::OnReceive(int handle, const uint8_t* bytes, int length) {
    // Tested first because the id is read from these bytes.
    if (!bytes) {
        ReportStageDrop("NetEvent:nullPacket", handle, -1, -1, length);
        return;
    }
    // A negative length becomes 0, so the later conversion to size_t cannot turn it into a huge
    // size.
    if (length < 0) length = 0;
    // The id is little-endian: bytes 0x34 0x12 give 0x1234. With fewer than two bytes it is -1,
    // which serves only the reports, as the length test below returns before any table access.
    int id = length >= 2 ? bytes[0] | bytes[1] << 8 : -1;
    // Messages can still arrive after Exit has begun, when the objects the handlers work on may be
    // gone.
    if (destroying || !wndManager_) {
        ReportStageDrop("NetEvent:stageDestroying", handle, id, id, length);
        return;
    }
    if (length < 2) {
        ReportStageDrop("NetEvent:shortPacket", handle, length, -1, length);
        return;
    }
    // Only the upper bound needs a test: two unsigned bytes cannot give a negative id.
    if (id >= kStageMessageTableSize) {
        ReportStageDrop("NetEvent:badPrtType", handle, id, id, length);
        return;
    }
    const MessageHandlerEntry& entry = messageTable_[size_t(id)];
    // An id without a handler is skipped without a report, unlike the malformed messages around
    // it.
    if (entry.empty()) return;
    // The minimum counts the two id bytes too, since length is that of the whole message. Handlers
    // may rely on that many bytes; anything longer or variable they must check themselves.
    if (length < entry.minLength) {
        ReportStageDrop("NetEvent:shortPacket", id, length, id, length);
        return;
    }
    entry.handler(*this, StageMessage(bytes, size_t(length)));
}

void CStageProc::OnConnected(int handle) {
    // The two handles are compared separately, since this proc's connection and the global game
    // connection need not be the same.
    if (handle == connection) connected = true;
    if (handle == GameConnectionIndex && reconnectPending) reconnectPending = false;
    TraceRecord("StageProc:Connected", nullptr, handle);
    DebugPrint("stage connected\n");
}

void CStageProc::OnClosed(int handle) {
    // The flag follows this proc's own connection, even when the event turns out below not to
    // concern the game connection.
    if (handle == connection) connected = false;
    TraceRecord("StageProc:Disconnected", nullptr, handle);
    // An index of 0 means there is no game connection, so a close reported for handle 0 must not
    // bring up the box.
    if (handle != GameConnectionIndex || GameConnectionIndex == 0) return;
    if (reconnectPending) {
        reconnectPending = false;  // the close was asked for by a map change
        return;
    }
    ShowConnectionLostBox(kConnectionClosedText);
}

void CStageProc::OnNetError(int handle) {
    if (handle == connection) connected = false;
    TraceRecord("StageProc:Error", nullptr, handle);
    // Unlike a close, an error on some other handle still marks the connection as lost, though
    // without a box.
    if (handle != GameConnectionIndex || GameConnectionIndex == 0) {
        connectionLost = true;
        return;
    }
    // As with a close, an expected loss uses up the flag, so the next one is reported to the
    // player.
    if (reconnectPending) {
        reconnectPending = false;
        return;
    }
    ShowConnectionLostBox(kConnectionErrorText);
}

void CStageProc::ShowConnectionLostBox(int textId) {
    // textId is passed a second time as the box id, and this proc as the receiver of the answer,
    // so OnMBNotify can match it.
    if (wndManager_) wndManager_->MessageBox(GetMsgString(textId), 0, 0, textId, this);
    ShowSoftCursor(true);
    connectionLost = true;
    DebugPrint("stage connection lost box %d\n", textId);
}

void CStageProc::AreaLinks::StopAutoFightCheck() {
    // Zero means no timer is stored. Resetting the id afterwards makes a second call harmless.
    if (proc_.autoFightCheckTimer) proc_.RemoveTimer(proc_.autoFightCheckTimer);
    proc_.autoFightCheckTimer = 0;
}

void CStageProc::NpcSaleBuy(WndHandle window) { shopMake_.NpcSaleBuy(window); }
void CStageProc::NpcSaleSell(WndHandle window) { shopMake_.NpcSaleSell(window); }
void CStageProc::SaleTradeBuy() { stall_.SaleTradeBuy(); }
void CStageProc::SaleTradeSell() { stall_.SaleTradeSell(); }
// safeVerifyWnd belongs to the proc, so it is handed over here and the caller need not know it.
void CStageProc::OpenWordBuyConfirm() { GetStageUi().OpenWordBuyConfirm(safeVerifyWnd); }
void CStageProc::ResumeGuildWarAction() { social().ResumeGvGPurchase(); }

void CStageProc::WorldLink::SendRequest(uint16_t messageId, std::span<const uint8_t> body) {
    // The size covers the two-byte message id before the body: a body of 5 bytes makes a request
    // of 7, and the body is written from offset 2.
    RequestWriter request(messageId, int64_t(body.size()) + 2);
    if (!body.empty()) request.bytes(2, body.data(), body.size());
    ::SendRequest(request);
}

void RegisterStageLinks() {
    // Registering a factory lets the shell create the proc by its kind without depending on this
    // class.
    RegisterProcFactory(kProcStage, [](CProcManager* manager) -> std::unique_ptr<CBaseProc> {
        return std::make_unique<CStageProc>(manager);
    });
    struct Links : ShellStageLinks {
        ClientIdentityDigest GetClientIdentityDigest(const char* extra) override { return ::GetClientIdentityDigest(extra); }
    };
    // Static, because the shell keeps the pointer after this function returns; a local object
    // would leave it dangling.
    static Links links;
    SetShellStageLinks(&links);
}
