// The game-world proc (kind 1): created by the proc manager when character selection asks for
// the world, it fills its message tables, registers the Lua libraries and classes, owns the
// game connection, the feature records and the world's windows, runs its timers and update and
// draw states, and leaves the world on logout or after a lost connection, saving the tracked
// quests, the window layout and the stall setup on the way out.
#pragma once
#include <array>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "client/app/procs/file_proc.h"
#include "client/app/procs/proc_manager.h"
#include "client/stage/attached_wnds.h"
#include "client/stage/attributes/attributes_area.h"
#include "client/stage/character/character_area.h"
#include "client/stage/chat_conversation/conversation_area.h"
#include "client/stage/chat_input.h"
#include "client/stage/chat_lines/chat_lines_area.h"
#include "client/stage/daily_event/daily_event_area.h"
#include "client/stage/combat/combat_area.h"
#include "client/stage/events/events_area.h"
#include "client/stage/exit_labels.h"
#include "client/stage/features/features_area.h"
#include "client/stage/guild/guild_area.h"
#include "client/stage/hit_parade/hit_parade_area.h"
#include "client/stage/house/house_area.h"
#include "client/stage/minigame/minigame_area.h"
#include "client/stage/party/party_area.h"
#include "client/stage/input/pad_targets.h"
#include "client/stage/picking/stage_picking.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/object_messages.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/mall/mall_area.h"
#include "client/stage/map/map_area.h"
#include "client/stage/name_template.h"
#include "client/stage/notices/notices_area.h"
#include "client/stage/objects/objects_area.h"
#include "client/stage/quiz/quiz_area.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/stage/store/store_area.h"
#include "client/stage/exchange/exchange_area.h"
#include "client/stage/stage_places.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_ui.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/stall/stall_area.h"
#include "client/stage/trade/trade_area.h"
#include "client/ui/lua/pd_comp.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/items/items.h"
#include "client/world/links/world_links.h"
#include "client/world/route/route_map.h"
#include "engine/timing/game_timer.h"
#include "engine/util/weather_control.h"
#include "platform/net/net_callback.h"

class CSprite;
class CItem;
class CStage;
class CPathAStar;
class CZBuffer;
struct MapCell;
struct LoginState;
class CWndTree;
struct DragRecord;
// The mini map and the world map of the map windows; the proc holds them from construction to
// Exit step 7 once the map windows' classes exist (until then the slots stay empty).
class CMiniMap;
class CStageMap;

// What the command keys read in one tick: the command key device's bindings held and pressed
// this tick, and the keyboard's cancel key pressed this tick.
class CommandKeyInput {
public:
    virtual ~CommandKeyInput() = default;
    virtual bool Down(int binding) = 0;
    virtual bool Pressed(int binding) = 0;
    virtual bool CancelPressed() = 0;
    // A binding of the game pad pressed this tick (the pad control's IsBindingDown).
    virtual bool PadDown(int binding) { return (void)binding, false; }
    // A new stick angle of the game pad (degrees, -360 once when the stick comes to rest); false
    // while there is nothing new to report.
    virtual bool PadStick(float* angle) { return (void)angle, false; }
    // A quick-slot binding (the second binding set) pressed this tick.
    virtual bool QuickPressed(int slot) { return (void)slot, false; }
};

// The game window's command key device as the stage reads it each tick.
class GameWindowKeys : public CommandKeyInput {
public:
    GameWindowKeys();
    bool Down(int slot) override;
    bool Pressed(int slot) override;
    bool CancelPressed() override;
    bool QuickPressed(int slot) override;
    bool PadDown(int binding) override;
    bool PadStick(float* angle) override;

private:
    int device_ = -1, quickDevice_ = -1;
};

class CStageProc;
// The one stage proc while it lives (null otherwise): the Lua functions, the free request
// senders and the map objects reach the proc through it.
extern CStageProc* CurrentStageProc;

class CStageProc : public CBaseProc, public INetCallback, public IMBNotify, public CGameTimer, public IImageNotify {
public:
    static constexpr int kTimerSlots = 64;
    // The social timer's period in logic ticks (5 seconds at 60 ticks a second).
    static constexpr int kSocialTimerTicks = 300;
    // The first sixteen entries of the item-kind text ids (the window binding reads them).
    static constexpr std::array<int, 16> kItemKindTextIds = {12940, 12943, 12949, 12946, 12911, 12915, 12914, 12918,
                                                             12920, 12923, 12922, 12926, 12930, 12933, 12932, 12936};

    explicit CStageProc(CProcManager* manager);
    ~CStageProc() override;

    bool Init() override;
    // Frees only what exists: it also runs after a start that stopped early (test stage) and
    // after a connection that never came. Sets the destroying flag first.
    void Exit() override;
    bool Process() override;
    bool Draw() override;

    // INetCallback: the library's close and error events are the proc's OnClosed and OnNetError.
    void OnConnected(int handle) override;
    void OnDisconnected(int handle) override { OnClosed(handle); }
    void OnError(int handle) override { OnNetError(handle); }
    void OnReceive(int handle, const uint8_t* bytes, int length) override;

    void OnClosed(int handle);
    void OnNetError(int handle);
    // IMBNotify: the answer of a message box; the item-lock mode is asked first, then the
    // lost-connection boxes switch to the login proc.
    void OnMsgBox(int result, WndHandle, int32_t userValue) override { OnMBNotify(result, userValue); }
    void OnMBNotify(int answer, int boxId);
    // IImageNotify: a requested picture arrived (client/stage/picture_arrival.cpp), 50 x 50
    // pixels of 16 bits tagged with the face owner's character id or the asking window's handle;
    // shown where that tag is open, only while the own character exists.
    void OnPictureLoaded(uint32_t ownerId, const uint16_t* pixels, int fromServer) override;

    // CGameTimer: the callback is an index (from 1) into the proc's table of timer members; the
    // member's result re-arms (non-zero) or ends (zero) the timer.
    int OnTimer(GameTimerValue callback, GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3,
                GameTimerValue arg4) override;
    // Every 300 ticks: the social records send the friend-list refresh when one is pending.
    int OnSocialTimer(GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3, GameTimerValue arg4);
    // The auto-fight check: a timer of the given ticks whose callback sends out-id 78 once and
    // ends (SendAutoFightCheck answers 0); its id is kept in autoFightCheckTimer (0: none armed),
    // also after it ran out.
    GameTimerId AddAutoFightCheckTimer(int ticks);
    int OnAutoFightCheckTimer(GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3, GameTimerValue arg4);
    GameTimerId autoFightCheckTimer = 0;
    // The rented bag's refresh: every 60 ticks Lua "UpdateBagRentUI", until the rented bag is no
    // longer active; started by the item messages unless it runs (its id, 0 when none).
    void StartBagRentTimer();
    int OnBagRentTimer(GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3, GameTimerValue arg4);
    GameTimerId bagRentTimer = 0;
    // The room list's refresh: after a list request the refresh button of WND_FRIEND (control
    // 1209) waits 1800 ticks before it is enabled again (the timer's id, 0 when none runs).
    static constexpr int kRoomRefreshTicks = 1800;
    void StartRoomRefreshTimer();
    int OnRoomRefreshTimer(GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3, GameTimerValue arg4);
    GameTimerId roomRefreshTimer = 0;
    // The making timer: one second of ticks, repeating while the making window's countdown
    // (its time text) runs (0: none started).
    void StartMakeTimer();
    int OnMakeTimer(GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3, GameTimerValue arg4);
    GameTimerId makeTimer = 0;
    // The stall setup window's licence line: refreshed every 60 ticks while the window lives
    // (started only when none runs, so reopening the window adds none).
    void StartSaleLicenceTimer();
    int OnSaleLicenceTimer(GameTimerValue arg1, GameTimerValue arg2, GameTimerValue arg3, GameTimerValue arg4);
    GameTimerId saleLicenceTimer = 0;

    // Logout, relogin and server-subset change: leaves the item-lock mode, sends the close-house
    // request and out-id 17, resets and saves the auto-play data and asks for the login proc.
    void LeaveGame();
    // Out-id 313 with no payload (L = 2), only while the own character exists.
    void SendCloseHouse();
    // The house deed's requests (the deed: the own item in slot 451 of type 57; without an item
    // there text 2360 shows, with another item nothing is sent): furnishing the house, its
    // password (keys.ini's HouseRegisterPassword for the slash command); leaving the house.
    void SendFurnishHouse();
    void SendHousePassword(const char* password);
    void SendLeaveHouse();
    const CItem* HouseDeed();
    // The pet equipment: the suit style kept in its module and sent (out-id 350, the style byte),
    // and the pet-inlay module's slot-setting request (out-id 348) when its values are in range.
    void SendPetSuitStyle(uint8_t style);
    void SendChangeSlotSetting();
    // game.isBagHaveItem (kind 1 to 3, the window, inlay slot 1 to 40): the first item of the
    // pet-inlay module's usable list of the kind that lies in the bag (slots 20 to 169, items of
    // type 32) opens the kind's check window; without one, text 3417 as a system line.
    void CheckPetEquip(int kind, uint32_t window, int slot);

    // The quest-track file of the owner identity: loaded in Init, saved in Exit. False when no
    // file was read or written.
    bool LoadTrackedQuests(int serverNumber, const char* accountName, const char* charName);
    bool SaveTrackedQuests(int serverNumber, const char* accountName, const char* charName);

    // The waiting states (entering the world and changing maps).
    void UpdateWaiting();
    void DrawWaiting();
    // Sets the waiting step, with the debug line "stage step A -> B".
    void SetWaitingStep(int step);

    // Entering a map: the stage, the rooms, the auto-walk grid, the placed objects, the exit
    // labels, the camera, the display name and the markers.
    void EnterStage(uint32_t mapId, uint32_t houseLayoutId, uint8_t yardLevel);
    void EnterChosenSlotStage(const LoginState& login, int slot);
    // After a map entry that could not load its map: leaves for the character selection, which
    // shows the data error in a box. False when the map was entered.
    bool LeaveAfterFailedEntry();
    void SpawnStageObjects();
    void BuildExitLabels(uint32_t mapId, uint32_t houseLayoutId);
    // False while there is no own character.
    bool UpdateCamera();
    void SwitchToInGame();
    // True once the own character (message 2) and the item list (message 26) have arrived.
    bool IsEntered() const { return (entryBits & 3u) == 3u; }
    // The requests of the entry: out-ids 2, 3 and 9.
    void SendEnterStage();
    void SendStageReady();
    void SendStageLoaded();
    // The in-game states: the update runs the steps of InGameSteps() in their order, once a
    // logic tick (stage_frame.cpp).
    void UpdateInGame();
    // The test stage's update: the window side's tick, then the camera and the fades.
    void TestUpdate();
    void DrawInGame();
    // The command keys of keyboard and pad, read from the game window's devices, and the same
    // over a given input; the cancel key (fromWindow: pressed in a window, not on the keyboard);
    // whether the large map's window (the Lua global "WND_STAGEMAP") is shown.
    void UpdateCommandKeys(bool clicksAllowed);
    void RunCommandKeys(CommandKeyInput& keys, bool clicksAllowed);
    // A changed mode is stored and the list under the mouse re-evaluates its row's tooltip.
    void SetPetDetailMode(int mode);
    // Binding 5 pressed: the comparison with the worn item in the shown tooltip on or off.
    void UpdateTipCompareToggle();
    // The quick-slot bindings, the target binding and the command-key table (the first that acts).
    void RunCommandKeyBindings(CommandKeyInput& keys, bool clicksAllowed);
    void OnCancelKey(bool fromWindow);
    // One column of a command-key row: its action (an index of the table's actions) and, for a
    // feature, the feature id.
    void RunCommandKeyAction(int action, int feature);
    bool IsStageMapOpen() const;
    // Uses the quick command at (page, index); a negative page is the Lua global
    // QUICK_COMMAND_PAGE's page.
    void UseQuickCommand(int index, int page, bool fromQuickKey);
    // Using an own item of a bag slot (character/item_use.cpp): equipped, moved to its special
    // slot, a cursor armed for the next target click, or the use sent.
    void UseCharItem(int slot);
    bool UseItemBySerial(uint32_t serialLow, uint32_t serialHigh);
    void UnequipToBag(int slot);
    static bool IsSuperShoutItem(int itemId, bool second);
    static bool IsBankBagItem(int itemId, int kind);
    // A magic cast from a quick slot or a skill list: at once, on the target, or by arming the
    // cursor for the next click (the magic waits in pendingMagicId).
    void CastMagic(int magicId, bool fromQuickKey);
    bool castFromQuickKey = false;
    // The salon window's previewed item and page, and a bag item dropped on the collection book
    // (the character area), which the window side asks.
    int GetSalonWndObject() { return character_.GetSalonWndObject(); }
    void InitSalonWndPage(unsigned window, int kind) { character_.InitSalonWndPage(window, kind); }
    void DropItemOnCollection(const DragRecord& record, unsigned targetWindow) {
        character_.DropItemOnCollection(record, targetWindow);
    }
    // The window side's answers of the item-use confirmations (the character area).
    void OpenPartnerItemConfirm(int memberIndex) { character_.OpenPartnerItemConfirm(memberIndex); }
    void OnNetCommandConfirm(CWndBase* button) { character_.OnNetCommandConfirm(button); }
    void OnUseItemConfirm(CWndBase* button) { character_.OnUseItemConfirm(button); }
    // The other players in view of a guild (a non-empty name) lose its name and guild value.
    void ClearGuildNameOfPlayers(const char* guildName);
    // The making flag: set while a making run goes on; the script natives ask it.
    bool making = false;
    // The own character's make-speed percentage: a recipe's time shrinks by it (0 until set).
    int32_t makeSpeedPercent = 0;
    // The level that lowers the NPC shop's prices (ApplyPriceDiscount).
    bool IsAutoMakeRunning() const { return making; }
    // A pet equipment window (18151 to 18189) dropped on warns with text 3425; the quiz window's
    // five answers disabled and its timer hidden.
    void WarnPetEquipDrop(const CWndBase* wnd);
    void DisableQuizAnswers();
    void HideQuizTimer();
    // Set when a portable bank item opened the bank (the bank window's handlers read it).
    bool portableBank = false;
    // The summoned pet's server id (0: none) and a treasure map's deletion (out-id 298).
    uint32_t GetActivePetServerId();
    void SendDeleteTreasureMap(uint32_t id);
    // The quick emotes of the number keys 1 to 4 with Alt (0: none set).
    std::array<int32_t, 4> quickEmotes{};
    // The target stepping: the next enemy on screen after the remembered one (the first when
    // none is remembered) becomes the target; false when none is found.
    bool StepTarget();
    ObjectHandle steppedTarget = 0;
    // Whether the debug binding's object-id plates are shown (they go when it is released).
    bool objectIdPlatesShown = false;
    // The pet-detail mode: 1 while binding 6 is held (the command keys set it each tick).
    uint8_t petDetailMode = 0;
    // Game-pad play, once per in-game tick: the first pad binding pressed acts (the table in
    // stage_command_keys.cpp), then the stick walks the own character and binding 3 acts on the
    // current target (input/pad_play.cpp). The Run forms read a given input.
    void OnPadCommand();
    void RunPadCommand(CommandKeyInput& keys);
    void UpdatePadMovement();
    void RunPadMovement(CommandKeyInput& keys);
    // The pad's target cycles (input/pad_targets), which the pad bindings step.
    PadTargetCycles& PadTargets() { return padTargets_; }
    // The pad's quick-slot cursor (0 to 11) and the marks of WND_QUICK_COMMAND that show it.
    int quickSlotCursor = 0;
    void DrawQuickSlotMarks();
    // The serial of the item the pad's quick-item binding used last.
    uint64_t lastQuickItemSerial = 0;
    struct InGameStep {
        int number;
        const char* name;
        void (*run)(CStageProc& proc);
    };
    static std::span<const InGameStep> InGameSteps();
    // Called before each step of the in-game update when set (the order is observable in tests).
    void (*inGameStepHook)(int number, const char* name) = nullptr;
    // The walk-target marker (OBJECT 6): shown at (x, y) in map pixels, or faded out and forgotten.
    void SetWalkTargetMarker(bool show, int x, int y);
    // Whether the mouse goes to the map: no blocking window open, the mouse over the game area
    // without the help cursor, and no hovered window or one that lets clicks through.
    bool IsStageInputFree(WndHandle hovered);
    void RunDeferredRefresh();
    // The NPC talk window's clicks: complete the typing text or send talk action 1 (out-id 11).
    void UpdateTalkClicks();
    void RemarkFurnitureBlocks();
    // The countdowns of the farm plots, the quiz and the final tower, each by the whole seconds
    // of the wall clock since its own previous call.
    void CountDownTimedEntries();
    void CountDownQuiz();
    void CountDownFinalTower();
    // The cursor picture of the cursor mode and the hover cursor (sets mode 0 when furniture
    // placing has no furniture).
    void ChooseCursor(int hoverCursor);
    // The click on the map at a screen point, each in-game tick: the hover cursor
    // (client/stage/input/stage_click.cpp).
    int OnStageClick(int x, int y);
    int OnStageClick(int x, int y, CommandKeyInput& keys);
    // Carries out and clears the pending cursor action on the picked object (null: none) or the
    // map point (client/stage/input/cursor_actions.cpp).
    void RunCursorAction(CCharObject* own, CSprite* picked, int x, int y);
    // The bag slot of the tool item whose use waits for a target (-1: none).
    int GetTargetingItemSlot() const { return pendingItemSlot; }
    void SetTargetingItemSlot(int slot) { pendingItemSlot = slot; }
    // The remembered hover window (the plate over the hovered object; 0: none) still exists.
    bool HasHoverWnd() const;
    WndHandle hoverPlateWnd = 0;
    // The magic a cursor action casts (modes 17 to 20).
    int pendingMagicId = 0;
    // Set when a pad binding made the click; clicks start actions on picked objects while the
    // flag of object actions is set.
    bool padPick = false;
    bool objectActionsAllowed = true;
    // The target window keeps its target while locked.
    bool targetWndLocked = false;
    // The members of the invitations and placements that cursor actions reach; each feature's
    // own code carries them out.
    void InviteSelectedPlayer(const char* name) { miniGame_.InviteSelectedPlayer(name); }
    void SendFriendInviteByName(const char* name) { (void)name; }
    void SendTradeInvite(uint32_t characterId) { trade_.SendTradeInvite(characterId); }
    // The furniture placed at a map point: 1 placed, 0 the house grid refuses it, -1 nothing to
    // place.
    int PlaceFurniture(int x, int y);
    // The object under a map point with its pick kind and hover cursor (client/stage/picking).
    CSprite* PickAt(int* kind, int* cursor, int x, int y) { return picking_.PickAt(kind, cursor, x, y); }
    StagePicking& picking() { return picking_; }
    // The object under the cursor for the scripts (0: none), set by each click update.
    ObjectHandle hoverTarget = 0;
    // The current target (a handle; 0: none) that the characters' attacks and casts set.
    ObjectHandle currentTarget = 0;
    // Asks the server about an object not in view (out-id 79), once while no more than 30 ticks
    // of the game window's tick count have passed since the last request about it.
    void RequestObjectInfo(uint32_t objectId);
    ObjectInfoRequests objectInfoRequests;
    // The pet name kept since the last rename (at most 24 bytes of whole characters).
    const char* GetExtraDataName() const { return petName.data(); }
    // Keeps the new name, writes it into the pet's item and into the pet's map object when it is
    // in view, then sends out-id 61.
    void SendPetRename(const char* name);
    std::array<char, 25> petName{};
    // Walks an object from (x, y) to the target point, map pixels (quiet: no walk-target marker).
    void WalkTo(CSprite* object, int x, int y, int targetX, int targetY, bool quiet);
    // Steps the straight cell line; the last free cell goes to (cellX, cellY); true when the whole
    // line is free. Cells outside the grid are blocked.
    bool TraceWalkableLine(int column0, int row0, int column1, int row1, int* cellX, int* cellY) const;
    // One leg of the automatic walk to a target cell (mode 1 stops): 0 walking, 2 no path,
    // 3 stopped, 5 arrived, 6 stuck three times in a row (client/stage/input/auto_walk.cpp).
    int AutoWalkStep(int targetColumn, int targetRow, int mode);
    // The automatic walk's state: its waypoints (map pixels), the next one to take, the last
    // taken, the steps the own cell stayed the same and the searches made anew in a row.
    struct WalkingState {
        bool active = false, begun = false;
        std::vector<std::pair<int32_t, int32_t>> waypoints;
        size_t next = 0;
        int64_t lastColumn = 0, lastRow = 0;
        int stuckSteps = 0;
        int retries = 0;
        void Reset() {
            active = begun = false;
            waypoints.clear();
            next = 0;
            stuckSteps = 0;
        }
    } walking;
    // The mall's balance and data asked anew (the 180-second refresh, the timed mall entries).
    void RequestMallRefresh() { mall_.RequestMallRefresh(); }
    // The quiz (quiz/quiz_area.h): the question's countdown digits, its end step and the answer.
    void SetQuestionNumber(int number) { quiz_.SetQuestionNumber(number); }
    void EndQuizQuestion() { quiz_.EndQuizQuestion(); }
    void SendQuizAnswer(uint32_t answer) { quiz_.SendQuizAnswer(answer); }
    void FormatQuizAnswerText(int value) { quiz_.FormatQuizAnswerText(value); }
    void AnswerQuizRandomly(int value) { quiz_.AnswerQuizRandomly(value); }
    int QuizButtonValue(int value) const { return quiz_.QuizButtonValue(value); }
    void ResetQuizState() { quiz_.ResetQuizState(); }
    // The NPC quest marks' queue (the chat-lines area), which the window side fills.
    bool QueueQuestMarkNames(const char* first, const char* second) { return chatLines_.QueueQuestMarkNames(first, second); }

    // Stage objects.
    CSprite* GetOrCreatePlayerObject(uint32_t serverId, bool own);
    CSprite* GetOrCreateObject(uint32_t serverId, int objectId);
    void SetObjectCell(CSprite* object, int64_t x, int64_t y, bool inCells);
    void RefreshStageObjects();
    void UpdateDepthRegions();
    // The own character while it resolves (the sprite manager's main player), else null.
    CSprite* OwnCharacter() const;
    // A line typed into the chat input, addressed by its first character (after blanks): '"' a
    // whisper to the first word, '#' and '@' channels 4 and 5, '$' and '&' shouts of kinds 10
    // and 2, '/' a slash command (or the line after the slash as plain chat). True when the line
    // was taken; false without an own character, for a prefix with nothing after it, and for any
    // other line (the chat window then sends it by its speech mode).
    bool ParseChatInput(const char* line);
    // The chat edit's Enter (its edit-input event): the typed line goes to ParseChatInput, else by
    // the speech mode in the Lua global SYSTEM_CUR_SPEECH, at most three lines in five seconds
    // (text 776 otherwise); it then enters the history and the edit is emptied. Without the own
    // character in the world (no character, or a map being entered) the line stays in the edit.
    // True when the line was sent.
    bool OnChatSend(CWndBase* wnd);
    // The edit's history keys (3 the previous line, 4 the next) put a kept line into the edit.
    void OnChatHistoryKey(CWndBase* wnd, uint32_t key);
    // Sends a line by the chat window's speech mode.
    void SendBySpeechMode(const char* line);
    ChatInputState chatInput;
    // The waiting step while the world is entered and played.
    static constexpr int kInGameStep = -1;

    // Windows attached to map objects (nine head slots an object, attached_wnds.h). The update
    // runs once an in-game tick; the placing alone is the camera's per-tick check.
    int32_t AttachWndToObject(int slot, ObjectHandle object, WndHandle window, int32_t offsetX, int32_t offsetY,
                              int32_t lifetime, int32_t extra, bool replace);
    void DetachObjectWnd(int slot, ObjectHandle object);
    WndHandle GetObjectAttachedWnd(int slot, ObjectHandle object) const;
    void DetachAllObjectWnds();
    void DetachSlotFromAll(int slot);
    void UpdateAttachedWnds();
    void PlaceAttachedWnds();
    // The house editor's furniture objects.
    void ClearPlacedFurniture();
    void RemoveFurnitureObject(ObjectHandle object);
    void RemovePlacedFurniture(const CItem* item);
    int CountFreeFurnitureSlots(CSprite* character);

    // Map change (message 12): the proc stops the robot scripts, asks the old server to let it
    // go when the new map is on another, returns to the waiting states and closes the old map's
    // windows.
    void ChangeMap(const MapChangeRecord& change);
    // Map change: the windows of the old map close, the achievement done list is kept.
    void CloseMapWindows();
    void SaveDoneTable(std::vector<uint8_t>& destination) {
        character_.SaveOverMapChange();
        destination = character_.savedDoneTable;
    }
    // Chooses the area music (or plays the given name) and plays it unless it already plays.
    void PlayAreaMusic(int fadeA = 0, int fadeB = 0, const char* name = nullptr);
    void StopAreaMusic();
    // The quick-command pages (the character area), which the window side sets and sends.
    bool SetQuickCommand(int page, int index, int kind, uint32_t value, bool notify) {
        return character_.SetQuickCommand(page, index, kind, value, notify);
    }
    // A newly learned magic replaces the older magic of its skill group among the quick
    // commands of kind 1 (the window is refreshed when one changed); a magic without a group
    // changes nothing. True when an entry changed.
    bool ReplaceSkillInQuickCommands(int magicId);
    // The same among the auto-play skill settings (AF_INT_SKILL1 to 3, AF_INT_INVOKEID,
    // AF_INT_CLONINGID, AF_INT_SPSKILL, AF_INT_GROUPATTACKSKILL; the auto-fight window is
    // refreshed when one changed) and in the support skill (AO_INT_SUPPORTSKILL; the auto-other
    // window is refreshed). True when a setting changed.
    bool ReplaceSkillInRobotSettings(int magicId);
    bool ReplaceSupportSkill(int magicId);
    // The doll switch (0 every costume shown, 1 other characters' hidden, 2 all hidden) and the
    // head switch (0 hides the head layer), each followed by the dressed characters' looks
    // (game.dollswitch, game.dollheadswitch).
    void SetDollSwitch(int value);
    void SetDollHeadSwitch(int value);
    // The talk texts of the NPC conversation (keys 0 to 8, 80 bytes each).
    void SetTalkText(int key, const char* text) { talkTexts.Set(key, text); }
    TalkTextTable talkTexts;
    // A 16-bit server option value, kept when it is at most 40, else 0.
    void SetServerOption(int value) { serverOption = value >= 0 && value <= 40 ? uint16_t(value) : 0; }
    uint16_t serverOption = 0;
    // The proc's status set of keys.
    void SetStatusKey(int key, bool present) {
        if (present) statusKeys.insert(key);
        else statusKeys.erase(key);
    }
    std::set<int> statusKeys;
    // The window to return to after the second-password check.
    void SetSafeVerifyWnd(WndHandle window) { safeVerifyWnd = window; }
    WndHandle safeVerifyWnd = 0;
    bool SetQuickCommandItem(int page, int index, uint32_t serialLow, uint32_t serialHigh, bool notify) {
        return character_.SetQuickCommandItem(page, index, serialLow, serialHigh, notify);
    }
    bool SendQuickKey(int page, int index) { return character_.SendQuickKey(page, index); }
    // Fills a slot control: kind 1 a magic (true), 2 an item by id with its count in the bag
    // (true), 4 an item of the bag by serial (false), any other kind clears it (false); false
    // without an own character. Unusable or missing ones are greyed, the item waiting for a
    // target is highlighted, and the control under the mouse shows its new tooltip.
    bool SetSlotIcon(WndHandle control, int kind, int id, uint32_t serialLow, uint32_t serialHigh);
    // The same from the control's user value: the kind in bits 24 to 31, the id in bits 0 to 23.
    bool SetSlotIconFromData(WndHandle control);
    // SetSlotIcon on a control whose earlier filling is forgotten first: its picture with its
    // marks, its text and its held count (the auto-play windows' slots change kind).
    bool SetSlotIconReset(WndHandle control, int kind, int id, uint32_t serialLow, uint32_t serialHigh);
    // A party member's, friend's or speaker's head in the window: the class logo for classes 0
    // to 11 (a negative class: the own one), else the default head, the stored face picture and
    // a request for a newer one when the picture client says it is due. The slot is not used.
    void SetPartnerHead(WndHandle window, uint32_t characterId, const char* name, int headKind, int slot,
                        int classId);
    // The guild logo chosen in "save/pic" (the chooser of the settings file, "web.ini" beside the
    // program when null) and uploaded; false when nothing was sent.
    bool ChooseGuildLogo(const char* chooserSettings = nullptr);
    // Loads the picture by its extension (".tga", ".jpg", ".bmp", ".png"), stores it as the 50 x 50
    // PNG "<base>/save/pic/%02d_<guild>_logo.png" and sends it (out-id 63). False (nothing sent)
    // for another extension, a failed load, an unsafe or empty guild name, a failed write or a
    // file too large for one request.
    bool UploadGuildLogo(const char* path, const char* baseFolder);
    // Asks for the guild's default logo (out-id 63 without picture bytes) and deletes the cached
    // "<base>/save/pic/%02d_<guild>_logo.png"; an unsafe or empty guild name sends and deletes
    // nothing (false).
    bool SendDefaultGuildLogo(const char* baseFolder);
    // The own guild's logo file name (server number, guild name); false (traced) when unsafe.
    bool GuildLogoFileName(std::string* file) const;
    // The own guild's name (the guild messages set it).
    std::string ownGuildName;
    // A character died (the combat area).
    void OnCharacterDead(CSprite* character, bool stopped, CSprite* killer) { combat_.OnCharacterDead(character, stopped, killer); }
    // The yard of the house map (its level from the map entry) from the house entrance kept by
    // the stage objects' spawn; its objects join the placed objects, so the next spawn removes
    // them with the map's own.
    void BuildHouseYard();

    // The Steam purchase callback: nothing is registered on this platform.
    void RegisterSteamCallback() {}

    // Clears the message table and fills it from the list's built rows and the registered
    // handlers. Called once by the constructor.
    void InitMessageTable();
    // Clears the attribute and event tables and fills them from their lists' built rows.
    void InitAttributeTables();
    const MessageHandlerEntry& MessageEntry(int id) const { return messageTable_[size_t(id)]; }
    const AttributeHandlerEntry& AttributeEntry(int code) const { return attributeTable_[size_t(code)]; }
    const EventHandlerEntry& EventEntry(int code) const { return eventTable_[size_t(code)]; }

    // The second-password gate of actions that spend money or give items away (the notices
    // area): 1 lets the action go on.
    int CheckSafeVerify(int actionKind) { return notices_.CheckSafeVerify(actionKind); }
    bool IsSafeVerifySet() { return notices_.IsSafeVerifySet(); }
    void ResumeVerifiedAction(int action) { notices_.ResumeVerifiedAction(action); }
    void CancelVerifiedAction(int action) { notices_.CancelVerifiedAction(action); }
    void CancelPendingVerifiedAction() { notices_.CancelPendingVerifiedAction(); }
    void OpenSafeVerifyChange() { notices_.OpenSafeVerifyChange(); }
    void SendSafeVerifyChange(const char* first, const char* second) { notices_.SendSafeVerifyChange(first, second); }
    bool IsCode355FlagSet() const { return notices_.Code355Flag(); }
    // The stall licence in bag slot 241: its level (0 without one) and the sale tax in per cent
    // it gives; the furniture state value and the shape id of a kind (stage_members.cpp).
    int GetStallLicenceLevel();
    int GetSaleTaxPercent();
    static int FurnitureStateValue(int kind);
    static int ShapeIdByKind(int kind);
    // Whether the own bag holds a bank key of the kind: kind 1 item 1999 or 79744, kind 30 item
    // 2001 or 79743, any other kind the given item or 79742.
    bool HasBankKey(int itemId, int kind) const;
    // 1 to 5 for the first of the own character's states 2292 to 2296 that is on, else 0.
    int FindOwnSpecialState();
    // Empties the texts of the fuse window's slot controls 15019 to 15022.
    void ClearFuseSlotTexts(WndHandle window);
    // The remembered gathering object (0: none), and forgetting it: when it still exists it fades
    // out and is removed.
    ObjectHandle gatherTarget = 0;
    void ClearGatherTarget();
    // With an own character and no current target: the nearest friendly character within 16
    // cells becomes the target, shown in the target window.
    void SelectNearestCharacter();
    // The magic armed for a target click (cursor modes 17 and 20; the pet only 17) cast on party
    // member 0 to 4 or on the own summoned pet; the mode is cleared.
    void CastOnPartner(int member);
    void CastOnPet();
    void SetGroupType(int value) { groupType = value; }
    int groupType = 0;
    // The talk text with "%1" to "%9" replaced by the talk-text slots; the replacements made.
    int ExpandTalkText(char* buffer, size_t size, const char* text) const { return talkTexts.Expand(text, buffer, size); }
    bool HasSafeVerifyPictures() const { return notices_.HasSafeVerifyPictures(); }
    ShapeHandle* GetSafeVerifyPicture(int index) { return notices_.GetSafeVerifyPicture(index); }
    void ClearCode355Flag() { notices_.ClearCode355Flag(); }
    // The actions that wait for the second password and belong to the shops, the stalls, the
    // word prize (for the window remembered for the password) and the guild wars.
    void NpcSaleBuy(WndHandle window);
    void NpcSaleSell(WndHandle window);
    void SaleTradeBuy();
    void SaleTradeSell();
    void OpenWordBuyConfirm();
    void ResumeGuildWarAction();

    // The members the window logic carries out (stage_ui_ops.def), forwarding to the registered
    // implementation.
    // The exchange window refilled (its list asks the same of the toolkit's exchange services).
    static void UpdateExchangeWnd(int resetFlag) { UiUpdateExchangeWnd(resetFlag); }
#define STAGE_UI_OP(R, name, params, args, absent) \
    static R name params { return GetStageUi().name args; }
#include "client/stage/stage_ui_ops.def"
#undef STAGE_UI_OP
    // The window logic's services to the libraries below it that the stage calls by these names
    // (game_service_ops.def), forwarding the same way.
#define UI_WINDOW_LOGIC_OP(R, name, params, args, neutral) \
    static R name params { return UiWindowLogic().name args; }
#include "client/ui/wnd/game_service_ops.def"
#undef UI_WINDOW_LOGIC_OP

    // The message areas (stage_messages.def's area column): the proc owns one object an area
    // and the dispatch rows call the handlers on it (message_table.cpp); the attribute and event
    // codes of messages 19 and 29 reach the Attributes and Events areas the same way. The frame
    // is the proc's own.
    PartyArea& Party() { return party_; }
    MiniGameArea& MiniGame() { return miniGame_; }
    FeaturesArea& Features() { return features_; }
    ObjectsArea& Objects() { return objects_; }
    CharacterArea& Character() { return character_; }
    AttributesArea& Attributes() { return attributes_; }
    EventsArea& Events() { return events_; }
    MapArea& Map() { return map_; }
    SmallWindowsArea& SmallWindows() { return smallWindows_; }
    ChatLinesArea& ChatLines() { return chatLines_; }
    CombatArea& Combat() { return combat_; }
    // The translation answers reach the chat lines area, which hands them to the records.
    ChatLinesArea& Translate() { return chatLines_; }
    TradeArea& Trade() { return trade_; }
    ShopArea& ShopMake() { return shopMake_; }
    NoticesArea& Notices() { return notices_; }
    ConversationArea& Conversation() { return conversation_; }
    MallArea& Mall() { return mall_; }
    StoreArea& Store() { return store_; }
    ExchangeArea& Exchange() { return exchange_; }
    HouseArea& House() { return house_; }
    StallArea& Stall() { return stall_; }
    QuizArea& Quiz() { return quiz_; }
    DailyEventArea& DailyEvent() { return dailyEvent_; }
    GuildArea& Guild() { return guild_; }
    HitParadeArea& HitParade() { return hitParade_; }
    // Fills the ranking window's list for the selected page (the hit-parade area).
    void ShowHitParadeData() { hitParade_.ShowHitParadeData(); }
    CStageProc& Frame() { return *this; }
    // The frame's handler.
    void OnTimingReportStart(StageMessage message);

    IProgressionRecords& progression() { return *progression_; }
    ISocialRecords& social() { return *social_; }

    // The update and draw states: member operations; an empty state is never called (the
    // update then does nothing and the draw fills the frame black).
    using StateMember = void (CStageProc::*)();
    StateMember updateState = nullptr;
    StateMember drawState = nullptr;
    // 0 to 5 while entering the world, 10 to 13 while changing maps on the same server.
    int waitingStep = 0;

    // Start arguments: a non-zero second argument selects a test start (1 "teststage" with the
    // first argument as its number, 2 "checkmsg").
    int startArgs[2] = {0, 0};
    int connection = -1;
    bool connected = false;
    // Set as the first step of Exit; no message is dispatched while set.
    bool destroying = false;
    // Set while a map change closes the game connection to reconnect elsewhere.
    bool reconnectPending = false;
    // Set when the game connection was lost: the waiting update keeps the pad and the windows
    // alive so that the box can be answered.
    bool connectionLost = false;
    // Set in Init from the start arguments: "teststage" or "checkmsg" (the command line takes
    // them only with the debug setting on).
    bool testStage = false;
    // When set, Exit saves the window layout, and the stall setup.
    bool layoutDirty = false;
    bool stallSetupDirty = false;
    int viewCentreX = 0, viewCentreY = 0;
    // 0 for plain play, 1 to 36 while a cursor action waits for a target.
    int cursorMode = 0;
    GameTimerId socialTimer = 0;
    // The own character's map object (set by the map entry; null outside the world).
    CSprite* ownCharacter = nullptr;
    // Entry bits: 0 the own character arrived, 1 the item list arrived.
    uint32_t entryBits = 0;
    // The own character's object kept over a map load, by its handle (0: none).
    uint32_t keptOwnObject = 0;
    // The map entered (full id) and the map of the entry in progress.
    uint32_t currentMapId = 0;
    int houseYardLevel = 0;
    // The house entrance of a house map (its kind-101 entry moved by (16, -16)), the yard's origin
    // in map pixels; (0, 0) elsewhere.
    int houseEntranceX = 0, houseEntranceY = 0;
    // Why the last map entry could not load its map (no stage record, a map file that does not
    // load); empty when it was entered.
    std::string mapEntryError;
    std::unique_ptr<CStage> stage;
    std::unique_ptr<CPathAStar> autoWalk;
    std::vector<const MapCell*> autoWalkRows;
    // The handles of the objects made for the map's placed entries.
    std::vector<uint32_t> placedObjects;
    std::vector<ExitLabel> exitLabels;
    // The NPC position table and the point lists of the map.
    StagePlaces places;
    StageDisplayName displayName;
    bool mapOverlays = true;
    int32_t battleSide = 0;
    // Held by message 12 so that the item window is not refilled during a map change.
    bool itemWindowHold = false;
    // Refresh the stage objects at the next camera update.
    bool stageObjectsDirty = false;
    bool commandBarLaidOut = false;
    // The third and fourth own containers beside the items and the bank (reset by message 2).
    CItems thirdItems, fourthItems;
    // The notice value that messages 104 and 106 set and 107 clears (the head-text popup shows
    // only while it is set).
    uint32_t noticeValue = 0;
    // The quests marked as tracked.
    std::set<int> trackedQuests;
    // Request bits and their callbacks: a handler sets bit 0, the in-game update calls callback 0
    // once and clears the bits.
    struct DeferredRefresh {
        uint32_t requests = 0;
        std::array<void (*)(), 1> callbacks{};
    } deferredRefresh;
    std::array<int, 16> itemKindTextIds{};
    int pendingItemSlot = -1;
    // The name of the playing area music (empty: the next area music starts) and the last
    // whisper partner.
    std::string areaMusicName;
    std::string lastWhisperPartner;
    // The in-game frame's state: the click-consumed byte, the walk-target marker, the room at
    // the start of the update, the hovered window and the hover cursor of this tick.
    bool clickConsumed = false;
    ObjectHandle walkTargetMarker = 0;
    int32_t rememberedRoom = 0;
    WndHandle hoveredWnd = 0;
    int hoverCursor = 1;
    // The ticks the move button repeated while the character did not walk by itself.
    int stuckWalkTicks = 0;
    // While set, the click update leaves the hover plate alone.
    bool hoverSuspended = false;
    // The party HP bars were made by the first click update after the map was entered.
    bool partyHpBarsMade = false;
    // Whether the hit-parade window was open in the previous update.
    bool hitParadeWasOpen = false;
    int mouseX = 0, mouseY = 0;
    // The bag auto-sort request and whether one runs.
    bool autoSortRequested = false, autoSortRunning = false;
    // Wall-clock seconds of the last mall refresh, robot-data check and timed-entries request.
    int64_t mallRefreshTime = 0, robotSaveTime = 0, timedMallRequestTime = 0;
    // The item containers held by the proc: the own character's items, the bank, and the items
    // of a stall being looked at. Scripts' ItemData objects naming their items answer 0 once a
    // container goes.
    CItems ownItems;
    CItems bankItems;
    CItems stallItems;
    // The own money and the bank money as plain values that windows show (value source kind 20),
    // taken again from the containers by the item and bank messages.
    void UpdateMoneyMirror() { moneyMirror = ownItems.GetMoney(); }
    // The own bag's rules over the own items and the wall clock (character/bag_rules.h).
    bool IsBagRented() const;
    int32_t GetBagCapacity() const;
    int32_t GetBagSize() const;
    // False, with text 4255 as a system line, for a slot the bag does not offer now.
    bool CheckBagSlotUsable(int slot);
    void UpdateBankMoneyMirror() { bankMoneyMirror = bankItems.GetMoney(); }
    int32_t moneyMirror = 0, bankMoneyMirror = 0;
    // The own container of a kind: 1 the items, 2 and 3 the bank; null for any other kind.
    CItems* GetContainer(int kind);
    // The item that holds the summoned pet (its container and slot from the pet's appear
    // message), or null.
    CItem* GetActivePetItem();
    // The windows attached to map objects.
    CAttachedWnds attachedWnds;
    // The world map's target NPC by name (empty: none; the quest window's "find NPC" sets it).
    // The tracked object the maps mark is the NPC in view of that name.
    std::string trackedNpcName;
    uint32_t TrackedNpcServerId() const;
    // The player looked for by name (empty: none) and the handle of the one found.
    std::string watchedPlayerName;
    ObjectHandle foundPlayer = 0;
    // The window hidden while the second password is asked (0: none).
    WndHandle passwordHiddenWnd = 0;
    // The owner records of message 305 by key, emptied by Exit.
    std::map<uint32_t, std::vector<uint8_t>> ownerRecords;
    // The store-purchase callback object of the Steam layer (callback id 152, 24 bytes of data):
    // held, never registered on this platform.
    struct SteamMicroTxnCallback {
        uint8_t registered = 0;
        int callbackId = 152;
        CStageProc* object = nullptr;
        int dataSize = 24;
    } steamMicroTxnCallback;
    // The proc's own PDComp record, the Lua global "gPDComp" while the proc lives.
    PDComp pdComp;
    std::unique_ptr<CZBuffer> zBuffer;
    std::unique_ptr<CFileProc> fileProc;
    // The mini map and the large map, made with the proc and deleted when it leaves the world.
    std::unique_ptr<CMiniMap> miniMap;
    std::unique_ptr<CStageMap> stageMap;
    // The graph of stages, built from the route cache when the proc is constructed.
    std::unique_ptr<CRouteMap> routeMap = std::make_unique<CRouteMap>();

private:
    // The proc as the world and the toolkit see it while it lives.
    class WorldLink : public StageLink {
    public:
        explicit WorldLink(CStageProc& proc) : proc_(proc) {}
        void SendRequest(uint16_t messageId, std::span<const uint8_t> body) override;
        CSpriteManager* Sprites() override { return proc_.spriteManager_; }
        // The maps' marks: message 314's stage value and two markers, the player looked for.
        int FlagPointStage() override;
        bool FlagPoint(int index, int* x, int* y) override;
        const char* HighlightedPlayerName() override;
        uint32_t TrackedServerId() override;
        // The region owners of message 305, by region key.
        bool FindOwnerRecord(int key, StageOwnerRecord* out) override {
            return FindOwnerRecordIn(proc_.ownerRecords, uint32_t(key), out);
        }
        // The party list (the party area).
        int IndexOfMember(uint32_t serverId) override { return proc_.party_.IndexOfMember(serverId); }
        std::span<const StagePartyMember> PartyMembers() override { return proc_.party_.PartyMembers(); }
        int32_t PartyLeaderId() override { return proc_.party_.PartyLeaderId(); }
        // The last invitation's inviter and the party requests (client/stage/party).
        const char* LastInviterName() override { return proc_.party_.LastInviterName(); }
        int32_t LastInviterId() override { return proc_.party_.LastInviterId(); }
        void SendGroupInvite(const char* name, int value) override;
        void SendGroupCommand(int command, int32_t value) override;
        // The windows attached to map objects (the invitation's, which the natives answer).
        uint32_t GetObjectAttachedWnd(int slot, uint32_t handle) override;
        void DetachObjectWnd(int slot, uint32_t handle) override;
        // What the script natives ask (stage_script_links.cpp): copies of characters, the target
        // queue (the attacker list) and its live pop, the safety check.
        uint32_t CloneCharacter(uint32_t handle) override;
        std::deque<uint32_t>* TargetQueue() override;
        uint32_t PopLiveTarget() override;
        int CheckSafeVerify(int code) override;
        // Walking and the small world requests (client/stage/input/stage_walk_links.cpp).
        void WalkTo(uint32_t handle, int fromX, int fromY, int toX, int toY, int walkFlag) override;
        bool TraceWalkableLine(int column0, int row0, int column1, int row1, int* cellX, int* cellY) override;
        int AutoWalkStep(int x, int y, int stop) override { return proc_.AutoWalkStep(x, y, stop); }
        // The scripts' chat line (out-id 1).
        void SendChat(const char* text) override;
        // The route search from the current map to a map and the first hop's point it keeps.
        bool WalkToTarget(int stageId) override;
        bool RoutePoint(int* x, int* y) override;
        void SetCurrentTarget(uint32_t handle) override { proc_.currentTarget = handle; }
        // The own summoned pet's server id (message 80; 0: none).
        uint32_t OwnPetServerId() override { return proc_.objects_.OwnPet().id; }
        void SendCommand7(int direction) override;
        void SendCommand12(int direction) override;
        void SendCommand13(int32_t otherServerId, int32_t ownServerId, int kind) override;
        void SendCommand45(int cellX, int cellY) override;
        void SendPetCommand(int command) override;
        uint32_t MouseOverObject() override;
        void ShowSystemTextById(int textId) override;
        int CollectMagicTargets(uint32_t handle, int magicId, int x, int y, std::span<uint32_t> out) override;
        // The bag and the item senders (character/bag_links.cpp).
        bool IsBagRented() override { return proc_.IsBagRented(); }
        int32_t BagCapacity() override { return proc_.GetBagCapacity(); }
        // The item mall (the mall area).
        int32_t GetMallPointBalance() override { return proc_.mall_.GetMallPointBalance(); }
        bool GetMallBagEntry(int index, StageMallBagEntry* out) override;
        void TakeMallBagItem(int index, int slot) override { proc_.mall_.TakeMallBagItem(index, slot); }
        void UpdateAutoMallWnd(const char* line) override { GetStageUi().AddAutoMallLine(line); }
        bool AddAutoHistoryLog(const char* text) override { return GetStageUi().AddAutoHistoryLine(text); }
        void SendItemCommand(int slot, int32_t itemId) override;
        void SendBankTransfer(int slot, int32_t a, int32_t b) override;
        void SendUseItem(int slot, uint32_t target) override;
        void UseCharItem(int slot) override { proc_.UseCharItem(slot); }
        bool IsMaking() override { return proc_.IsAutoMakeRunning(); }
        bool IsMakeLearned(int makeId) override { return makeId >= 0 && proc_.events_.RecipeKnown(uint32_t(makeId)); }
        // The robot's item use: the item waiting for a target (its bag slot, -1 none), and the
        // capsule queue that the opening script empties.
        int GetPendingItem() override;
        bool HasQueuedItemUse() override;
        void UseQueuedItem() override;
        void ClearItemUseFlag() override;

    private:
        CStageProc& proc_;
    };
    // What the areas read and do outside themselves, answered by the proc.
    class AreaLinks : public PartyArea::Context,
                      public FeaturesArea::Context,
                      public MapArea::Context,
                      public ObjectsArea::Context,
                      public CharacterArea::Context,
                      public AttributesArea::Context,
                      public EventsArea::Context,
                      public ChatLinesArea::Context,
                      public ConversationArea::Context,
                      public CombatArea::Context,
                      public StagePicking::Context,
                      public TradeArea::Context,
                      public ShopArea::Context,
                      public StallArea::Context,
                      public MiniGameArea::Context,
                      public NoticesArea::Context,
                      public MallArea::Context,
                      public StoreArea::Context,
                      public ExchangeArea::Context,
                      public QuizArea::Context,
                      public SmallWindowsArea::Context,
                      public DailyEventArea::Context,
                      public GuildArea::Context,
                      public HitParadeArea::Context,
                      public PadTargetCycles::Context {
    public:
        explicit AreaLinks(CStageProc& proc) : proc_(proc) {}
        CSpriteManager* Sprites() override { return proc_.spriteManager_; }
        CWndManagerEx* Windows() override { return proc_.wndManager_; }
        uint32_t OwnId() override { return proc_.character_.Own().id; }
        const char* OwnName() override { return proc_.character_.Own().name; }
        bool OwnCell(uint32_t* mapId, int* column, int* row) override;
        CSprite* OwnCharacter() override { return proc_.OwnCharacter(); }
        void SetOwnCharacter(CSprite* own) override;
        CItems& OwnItems() override { return proc_.ownItems; }
        void ResetOwnContainers() override;
        void DetachObjectWnd(int slot, ObjectHandle object) override { proc_.DetachObjectWnd(slot, object); }
        WndHandle GetObjectAttachedWnd(int slot, ObjectHandle object) override {
            return proc_.GetObjectAttachedWnd(slot, object);
        }
        int32_t AttachWndToObject(int slot, ObjectHandle object, WndHandle window, int32_t offsetX, int32_t offsetY,
                                  int32_t lifetime, int32_t extra, bool replace) override {
            return proc_.AttachWndToObject(slot, object, window, offsetX, offsetY, lifetime, extra, replace);
        }
        bool CheckBagSlotUsable(int slot) override { return proc_.CheckBagSlotUsable(slot); }
        void SetPartnerHead(WndHandle window, uint32_t characterId, const char* name, int headKind, int slot,
                            int classId) override {
            proc_.SetPartnerHead(window, characterId, name, headKind, slot, classId);
        }
        IProgressionRecords& Progression() override { return proc_.progression(); }
        const CStage* CurrentStage() override { return proc_.stage.get(); }
        uint32_t CurrentMapId() override { return proc_.currentMapId; }
        // Picking while furnishing: the placed pieces of the house editor are picked first.
        bool FurnitureEditorActive() override { return proc_.social().IsFurnitureEditing(); }
        bool IsPlacedFurniture(const CSprite* object) override {
            HouseFurnitureRecord record{};
            return object && proc_.social().FindFurnitureRecord(object->handle, &record);
        }
        StagePlaces& Places() override { return proc_.places; }
        CSprite* GetOrCreatePlayerObject(uint32_t serverId, bool own) override {
            return proc_.GetOrCreatePlayerObject(serverId, own);
        }
        CSprite* GetOrCreateObject(uint32_t serverId, int objectId) override {
            return proc_.GetOrCreateObject(serverId, objectId);
        }
        void SetObjectCell(CSprite* object, int64_t x, int64_t y, bool inCells) override {
            proc_.SetObjectCell(object, x, y, inCells);
        }
        void RefreshStageObjects() override { proc_.RefreshStageObjects(); }
        const std::string& WatchedPlayerName() override { return proc_.watchedPlayerName; }
        int DollSwitch() override { return proc_.character_.DollSwitch(); }
        bool DollHeadSwitch() override { return proc_.character_.DollHeadSwitch(); }
        void RebuildCharLook(CSprite* character) override { proc_.objects_.RebuildCharLook(character); }
        void OnCharacterDead(CSprite* killer) override { proc_.OnCharacterDead(proc_.OwnCharacter(), true, killer); }
        // The combat area.
        CStage* MutableStage() override { return proc_.stage.get(); }
        void RememberAttacker(ObjectHandle attacker) override { proc_.objects_.RememberAttacker(attacker); }
        void RequestObjectInfo(uint32_t serverId) override { proc_.RequestObjectInfo(serverId); }
        bool HasHoverWnd() override { return proc_.HasHoverWnd(); }
        ObjectHandle CurrentTarget() override { return proc_.currentTarget; }
        void SetCurrentTarget(ObjectHandle target) override { proc_.currentTarget = target; }
        bool& BankOpen() override { return proc_.events_.bankOpen; }
        uint32_t MapValue() override { return proc_.map_.MapValue(); }
        void EntryPartArrived(uint32_t bit) override { proc_.entryBits |= bit; }
        bool UpdateCamera() override { return proc_.UpdateCamera(); }
        void PlayAreaMusic() override { proc_.PlayAreaMusic(); }
        int EnteredSlot() override;
        void ChangeMap(const MapChangeRecord& change) override { proc_.ChangeMap(change); }
        CCharObject* OwnChar() override;
        int CursorMode() override { return proc_.cursorMode; }
        void SetCursorMode(int mode) override { proc_.cursorMode = mode; }
        std::span<const StagePartyMember> PartyMembers() override { return proc_.party_.PartyMembers(); }
        // The event stream (stage_event_links.cpp).
        void RunEventCode(int code, CSprite* object, uint32_t a, uint32_t b) override;
        void RunAttributeCode(int code, CSprite* object, uint32_t value) override;
        bool SetQuickCommand(int page, int index, int kind, uint32_t value, bool notify) override {
            return proc_.character_.SetQuickCommand(page, index, kind, value, notify);
        }
        bool QuickCommandAt(int page, int index, int* kind, uint32_t* value) override {
            return proc_.character_.QuickCommandAt(page, index, kind, value);
        }
        void RefreshCharacter(CSprite* character) override { proc_.objects_.RefreshCharacter(character); }
        void RefreshCrown(CSprite* character, bool show, int value) override {
            proc_.objects_.RefreshCrown(character, show, value);
        }
        void UpdateCrownIcon(bool show) override { proc_.objects_.UpdateCrownIcon(show); }
        int StartLightChange(int64_t holdTicks, int colourCode) override {
            return proc_.map_.StartLightChange(holdTicks, colourCode);
        }
        ISocialRecords& Social() override { return proc_.social(); }
        int StallLicenceLevel() override { return proc_.GetStallLicenceLevel(); }
        CItems& ViewedStallItems() override { return proc_.stallItems; }
        const int32_t* OwnMoneyMirror() override { return &proc_.moneyMirror; }
        const char* SecondName() override;
        bool OwnHasGuild() override { return !proc_.ownGuildName.empty(); }
        void ForgetSummonedPet() override;
        void RefreshQuests(CSprite* object) override;
        void ReplaceLearnedSkill(int magicId) override;
        uint32_t SummonedPetId() override;
        PetMirror& PetValues() override;
        CItem* GetActivePetItem() override { return proc_.GetActivePetItem(); }
        OwnMirror& Mirror() override { return proc_.attributes_.ownMirror; }
        CItems* GetContainer(int kind) override { return proc_.GetContainer(kind); }
        std::string& WatchedName() override { return proc_.watchedPlayerName; }
        void UpdateBankMoneyMirror() override { proc_.UpdateBankMoneyMirror(); }
        void UpdateMoneyMirror() override { proc_.UpdateMoneyMirror(); }
        int CheckSafeVerify(int actionKind) override { return proc_.CheckSafeVerify(actionKind); }
        void RemovePlacedFurniture(const CItem* item) override { proc_.RemovePlacedFurniture(item); }
        bool IsBagRented() override { return proc_.IsBagRented(); }
        void StartBagRentTimer() override { proc_.StartBagRentTimer(); }
        // The mall area.
        int32_t BagCapacity() override { return proc_.GetBagCapacity(); }
        void MallPageShown() override;
        void UpdatePetInfoIcons() override { proc_.objects_.UpdatePetInfoIcons(); }
        void ReloadStallList() override;
        EventsArea& EventLists() override { return proc_.events_; }
        void ClearSummonedPetSlot() override;
        int LanguageIndex() override;
        void RequestRefresh(uint32_t bits) override { proc_.deferredRefresh.requests |= bits; }
        uint32_t NoticeValue() override { return proc_.noticeValue; }
        const char* OwnNameInWorld() override { return proc_.OwnCharacter() ? proc_.character_.Own().name : nullptr; }
        int OwnServerNumber() override;
        // The notices area.
        uint8_t& SafeVerifySetFlag() override { return proc_.character_.Own().secondPasswordSet; }
        void SetTalkText(int key, const char* text) override { proc_.SetTalkText(key, text); }
        void SetTalkId(uint32_t id) override { proc_.notices_.SetTalkId(id); }
        void SetNoticeValue(uint32_t value) override { proc_.noticeValue = value; }
        void SetServerOption(int value) override { proc_.SetServerOption(value); }
        void StopAutoFightCheck() override;
        void DetachAllObjectWnds() override { proc_.DetachAllObjectWnds(); }
        WndHandle SafeVerifyWnd() override { return proc_.safeVerifyWnd; }
        void SetSafeVerifyWnd(WndHandle window) override { proc_.SetSafeVerifyWnd(window); }
        // Making (the shop area).
        bool RecipeKnown(uint32_t recipe) override { return proc_.events_.RecipeKnown(recipe); }
        bool& MakingFlag() override { return proc_.making; }
        bool MakeTimerRunning() override { return proc_.IsTimerActive(proc_.makeTimer); }
        void StartMakeTimer() override { proc_.StartMakeTimer(); }
        void StopMakeTimer() override {
            proc_.RemoveTimer(proc_.makeTimer);
            proc_.makeTimer = 0;
        }
        void SetPasswordHiddenWnd(WndHandle window) override { proc_.passwordHiddenWnd = window; }
        void ResumeTradeInvite() override { proc_.trade_.SendTradeInvite(proc_.trade_.PendingTarget()); }
        void SendTradeClose() override { proc_.trade_.SendTradeClose(); }
        void OpenBankVerified() override { proc_.character_.OpenBankVerified(); }
        void ClearBankOpen() override { proc_.events_.bankOpen = false; }
        void NpcSaleBuy(WndHandle window) override { proc_.NpcSaleBuy(window); }
        void NpcSaleSell(WndHandle window) override { proc_.NpcSaleSell(window); }
        void SaleTradeBuy() override { proc_.SaleTradeBuy(); }
        void SaleTradeSell() override { proc_.SaleTradeSell(); }
        void OpenWordBuyConfirm() override { proc_.OpenWordBuyConfirm(); }
        void ResumeGuildWarAction() override { proc_.ResumeGuildWarAction(); }
        // The exchange area.
        PDComp& PDCompRecord() override { return proc_.pdComp; }
        // The item-use confirmations (the character area).
        int PendingItemSlot() override { return proc_.pendingItemSlot; }
        void MousePosition(int* x, int* y) override {
            *x = proc_.mouseX;
            *y = proc_.mouseY;
        }
        bool SendUseItem(int slot) override;
        // The quiz area.
        bool HasOwnCharacter() override { return proc_.OwnCharacter() != nullptr; }
        // The daily-event area.
        std::map<uint32_t, std::vector<uint8_t>>& OwnerRecords() override { return proc_.ownerRecords; }
        bool FindOwnerRecord(int key, StageOwnerRecord* out) override {
            return FindOwnerRecordIn(proc_.ownerRecords, uint32_t(key), out);
        }
        int32_t& CurrentOwnerValue() override { return proc_.battleSide; }
        uint32_t CurrentRegionKey() override;
        // The guild area.
        const std::vector<uint32_t>& PlayersInView() override { return proc_.objects_.Companions(); }
        void ClearGuildNameOfPlayers(const char* guildName) override { proc_.ClearGuildNameOfPlayers(guildName); }
        void SetOwnGuildName(const std::string& name) override { proc_.ownGuildName = name; }
        void UpdateCrownInfo(CSprite* character, bool show) override { proc_.objects_.UpdateCrownInfo(character, show); }
        // The hit-parade area.
        void KeepTotemPlate(uint32_t serverId, int32_t hp) override { proc_.attributes_.totem = {serverId, hp}; }

    private:
        CStageProc& proc_;
    };
    // The proc's values as the toolkit and the world read them.
    class StageServices : public UiStageServices {
    public:
        explicit StageServices(CStageProc& proc) : proc_(proc) {}
        bool IsEntered() override { return proc_.IsEntered(); }

    private:
        CStageProc& proc_;
    };

    void ShowConnectionLostBox(int textId);
    void ResetFarmAndQuiz();
    // The auto-play variable that the Lua global of that name numbers; false when the global is
    // missing or not a number.
    static bool RobotVariableId(const char* globalName, int* id);
    void SetRobotBool(const char* globalName, bool value);
    void SetRobotInt(const char* globalName, int value);

    std::array<MessageHandlerEntry, kStageMessageTableSize> messageTable_{};
    std::array<AttributeHandlerEntry, kAttributeTableSize> attributeTable_{};
    std::array<EventHandlerEntry, kEventTableSize> eventTable_{};
    std::unique_ptr<IProgressionRecords> progression_;
    std::unique_ptr<ISocialRecords> social_;
    WorldLink worldLink_{*this};
    AreaLinks areaLinks_{*this};
    PartyArea party_{areaLinks_};
    FeaturesArea features_{areaLinks_};
    MapArea map_{areaLinks_};
    StagePicking picking_{areaLinks_};
    PadTargetCycles padTargets_{areaLinks_};
    SmallWindowsArea smallWindows_{areaLinks_};
    ObjectsArea objects_{areaLinks_};
    CharacterArea character_{areaLinks_};
    AttributesArea attributes_{areaLinks_};
    EventsArea events_{areaLinks_};
    ChatLinesArea chatLines_{areaLinks_};
    ConversationArea conversation_{areaLinks_};
    CombatArea combat_{areaLinks_};
    TradeArea trade_{areaLinks_};
    ShopArea shopMake_{areaLinks_};
    MiniGameArea miniGame_{areaLinks_};
    NoticesArea notices_{areaLinks_};
    MallArea mall_{areaLinks_};
    StoreArea store_{areaLinks_};
    ExchangeArea exchange_{areaLinks_};
    HouseArea house_{*this};
    QuizArea quiz_{areaLinks_};
    StallArea stall_{areaLinks_};
    DailyEventArea dailyEvent_{areaLinks_};
    GuildArea guild_{areaLinks_};
    HitParadeArea hitParade_{areaLinks_};
    StageServices stageServices_{*this};
    std::unique_ptr<UiServiceRegistration<UiStageServices>> stageServicesRegistration_;
    bool pdCompPublished_ = false;
};

// The game area's size in pixels (the screen's).
int GameAreaWidth();
int GameAreaHeight();
// Registers kind 1 with the proc manager and the stage's entries of the shell's table.
void RegisterStageLinks();

