// The game-world proc (kind 1): it takes the game window's start arguments, connects to the game
// server endpoint with the game ciphers, dispatches every received message through its message
// table and turns a lost game connection into the message box that leads back to the login proc.
// It draws a black frame; the world itself is built on it step by step.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/stage/net/message_table.h"
#include "client/world/route/route_map.h"
#include "client/ui/wnd/wnd_manager.h"
#include "platform/net/net_callback.h"

class CSprite;

class CStageProc : public CBaseProc, public INetCallback, public IMBNotify {
public:
    explicit CStageProc(CProcManager* manager);
    ~CStageProc() override;

    bool Init() override;
    // Sets the destroying flag first: no message is dispatched from then on.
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
    // IMBNotify: the answer of a message box; the lost-connection boxes switch to the login proc.
    void OnMsgBox(int result, WndHandle, int32_t userValue) override { OnMBNotify(userValue, result); }
    void OnMBNotify(int userValue, int result);

    // Clears the message table and fills it from the list's built rows and the registered
    // handlers. Called once by the constructor.
    void InitMessageTable();
    // Clears the attribute and event tables and fills them from their lists' built rows.
    void InitAttributeTables();
    const MessageHandlerEntry& MessageEntry(int id) const { return messageTable_[size_t(id)]; }
    const AttributeHandlerEntry& AttributeEntry(int code) const { return attributeTable_[size_t(code)]; }
    const EventHandlerEntry& EventEntry(int code) const { return eventTable_[size_t(code)]; }

    // The second-password gate of actions that spend money or give items away: 1 lets the action
    // go on. Until the gate's windows exist it answers 1 when the account has no second password
    // and 3 when it has one, so protected actions are refused rather than allowed.
    int CheckSafeVerify(int actionKind);

    // Writes a text of a message kind into the chat windows that accept it (here: kept and
    // printed to stdout).
    static void AddSystemMessage(const char* text, int kind, int value = 0, void* extra = nullptr);

    // The message handlers of the list (stage_messages.def); a row's handler is defined once its
    // built mark is set.
#define STAGE_MESSAGE(id, handler, minLength, area, built) void handler(StageMessage message);
#include "client/stage/net/stage_messages.def"
#undef STAGE_MESSAGE
    // The attribute and event handlers (attribute_codes.def, event_codes.def).
#define ATTRIBUTE_CODE(code, handler, built) void handler(CSprite* object, uint32_t value);
#include "client/stage/net/attribute_codes.def"
#undef ATTRIBUTE_CODE
#define EVENT_CODE(code, handler, built) void handler(CSprite* object, uint32_t a, uint32_t b);
#include "client/stage/net/event_codes.def"
#undef EVENT_CODE

    // Start arguments: a non-zero second argument selects a test start (1 "teststage" with the
    // first argument as its number, 2 "checkmsg").
    int startArgs[2] = {0, 0};
    int connection = -1;
    bool connected = false;
    // Set as the first step of Exit; no message is dispatched while set.
    bool destroying = false;
    // Set while a map change closes the game connection to reconnect elsewhere.
    bool reconnectPending = false;
    // Set when the game connection was lost (read by the waiting state).
    bool connectionLost = false;
    // The graph of stages, built from the route cache when the proc is constructed.
    std::unique_ptr<CRouteMap> routeMap = std::make_unique<CRouteMap>();

private:
    void ShowConnectionLostBox(int textId);

    std::array<MessageHandlerEntry, kStageMessageTableSize> messageTable_{};
    std::array<AttributeHandlerEntry, kAttributeTableSize> attributeTable_{};
    std::array<EventHandlerEntry, kEventTableSize> eventTable_{};
};

struct SystemMessage {
    std::string text;
    int kind = 0;
};
// The system messages added so far (tests; the chat windows come later).
const std::vector<SystemMessage>& GetSystemMessages();
void ClearSystemMessages();

// Registers kind 1 with the proc manager and the stage's entries of the shell's table.
void RegisterStageLinks();
