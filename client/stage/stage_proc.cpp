// The game-world proc, its dispatch of server messages and its connection events.
#include "client/stage/stage_proc.h"

#include <cstdio>

#include "client/app/gameWnd.h"
#include "client/app/procs/pad_control.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/client_identity.h"
#include "client/stage/net/game_connection.h"
#include "client/ui/wnd/soft_cursor.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"
#include "gfx/render/render_state.h"
#include "platform/net/net.h"

namespace {
std::vector<SystemMessage>& Messages() {
    static std::vector<SystemMessage> messages;
    return messages;
}

constexpr int kConnectionClosedText = 165;
constexpr int kConnectionErrorText = 166;
}  // namespace

CStageProc::CStageProc(CProcManager* manager) : CBaseProc(manager) {
    InitMessageTable();
    InitAttributeTables();
    routeMap->Build(GetRouteCacheEntries());
}

CStageProc::~CStageProc() { Exit(); }

bool CStageProc::Init() {
    if (CPadControl* pad = GetPadControl()) pad->SetUiMode(false);  // the pad drives the world now
    if (CGameWnd* wnd = GetGameWnd()) {
        startArgs[0] = wnd->startArgs_[0];
        startArgs[1] = wnd->startArgs_[1];
    }
    const GameServerEndpoint& endpoint = GetGameServerEndpoint();
    connection = NetConnect(endpoint.address, endpoint.port, this);
    GameConnectionIndex = connection > 0 ? connection : 0;
    reconnectPending = false;
    if (connection > 0) SelectGameCiphers(connection);
    TraceRecord("StageProc:Connect", nullptr, connection);
    std::printf("stage: connecting to %s:%d\n", endpoint.address, endpoint.port);
    return true;
}

void CStageProc::Exit() {
    destroying = true;
    if (connection > 0) {
        NetClose(connection);
        TraceRecord("StageProc:Close", nullptr, connection);
        std::printf("stage: connection closed\n");
        if (GameConnectionIndex == connection) GameConnectionIndex = 0;
    }
    connection = -1;
    connected = false;
    if (CPadControl* pad = GetPadControl()) pad->SetUiMode(true);
}

bool CStageProc::Process() { return true; }

bool CStageProc::Draw() {
    FillRect(0, 0, g_render.screenWidth, g_render.screenHeight, 0, 0);
    return true;
}

void CStageProc::InitMessageTable() {
    messageTable_.fill({});
    for (const StageMessageRow& row : StageMessageRows())
        if (row.thunk) messageTable_[row.id] = {row.thunk, row.minLength};
    for (int id = 0; id < kStageMessageTableSize; ++id)
        if (!RegisteredMessageHandler(id).empty()) messageTable_[size_t(id)] = RegisteredMessageHandler(id);
}

void CStageProc::InitAttributeTables() {
    attributeTable_.fill({});
    eventTable_.fill({});
    for (const AttributeCodeRow& row : AttributeCodeRows())
        if (row.thunk) attributeTable_[row.code].handler = row.thunk;
    for (const EventCodeRow& row : EventCodeRows())
        if (row.thunk) eventTable_[row.code].handler = row.thunk;
}

// The checks of the receive operation in their order; the length is used at every step that
// could otherwise read past the message.
void CStageProc::OnReceive(int handle, const uint8_t* bytes, int length) {
    if (!bytes) {
        ReportStageDrop("NetEvent:nullPacket", handle, -1, -1, length);
        return;
    }
    if (length < 0) length = 0;
    int id = length >= 2 ? bytes[0] | bytes[1] << 8 : -1;
    if (destroying || !wndManager_) {
        ReportStageDrop("NetEvent:stageDestroying", handle, id, id, length);
        return;
    }
    if (length < 2) {
        ReportStageDrop("NetEvent:shortPacket", handle, length, -1, length);
        return;
    }
    if (id >= kStageMessageTableSize) {
        ReportStageDrop("NetEvent:badPrtType", handle, id, id, length);
        return;
    }
    const MessageHandlerEntry& entry = messageTable_[size_t(id)];
    if (entry.empty()) return;
    if (length < entry.minLength) {
        ReportStageDrop("NetEvent:shortPacket", id, length, id, length);
        return;
    }
    entry.handler(*this, StageMessage(bytes, size_t(length)));
}

void CStageProc::OnConnected(int handle) {
    if (handle == connection) connected = true;
    if (handle == GameConnectionIndex && reconnectPending) reconnectPending = false;
    TraceRecord("StageProc:Connected", nullptr, handle);
    std::printf("stage: connected\n");
}

void CStageProc::OnClosed(int handle) {
    if (handle == connection) connected = false;
    TraceRecord("StageProc:Disconnected", nullptr, handle);
    if (handle != GameConnectionIndex || GameConnectionIndex == 0) return;
    if (reconnectPending) {
        reconnectPending = false;  // the close was asked for by a map change
        return;
    }
    std::printf("stage: the game server closed the connection\n");
    ShowConnectionLostBox(kConnectionClosedText);
}

void CStageProc::OnNetError(int handle) {
    if (handle == connection) connected = false;
    TraceRecord("StageProc:Error", nullptr, handle);
    if (handle != GameConnectionIndex || GameConnectionIndex == 0) {
        connectionLost = true;
        return;
    }
    if (reconnectPending) {
        reconnectPending = false;
        return;
    }
    std::printf("stage: connection error\n");
    ShowConnectionLostBox(kConnectionErrorText);
}

void CStageProc::ShowConnectionLostBox(int textId) {
    if (wndManager_) wndManager_->MessageBox(GetMsgString(textId), 0, 0, textId, this);
    ShowSoftCursor(true);
    connectionLost = true;
    DebugPrint("stage connection lost box %d\n", textId);
}

void CStageProc::OnMBNotify(int userValue, int) {
    if ((userValue == kConnectionClosedText || userValue == kConnectionErrorText) && procManager_)
        procManager_->pendingKind_ = kProcLogin;
}

int CStageProc::CheckSafeVerify(int) { return GetStageLoginFacts().hasSecondPassword ? 3 : 1; }

void CStageProc::AddSystemMessage(const char* text, int kind, int, void*) {
    Messages().push_back({text ? text : "", kind});
    std::printf("%s\n", text ? text : "");
}

const std::vector<SystemMessage>& GetSystemMessages() { return Messages(); }
void ClearSystemMessages() { Messages().clear(); }

void RegisterStageLinks() {
    RegisterProcFactory(kProcStage, [](CProcManager* manager) -> std::unique_ptr<CBaseProc> {
        return std::make_unique<CStageProc>(manager);
    });
    ShellLinks& links = GetShellLinks();
    links.addSystemMessage = [](const char* text, int kind) { CStageProc::AddSystemMessage(text, kind, 0, nullptr); };
    links.getClientIdentityDigest = GetClientIdentityDigest;
}
