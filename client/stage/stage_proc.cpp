// The placeholder game-world proc and the stage's registrations.
#include "client/stage/stage_proc.h"

#include <cstdio>

#include "client/app/gameWnd.h"
#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/stage/client_identity.h"
#include "engine/util/client_utils.h"
#include "gfx/render/render_state.h"
#include "platform/net/net.h"

namespace {
std::vector<SystemMessage>& Messages() {
    static std::vector<SystemMessage> messages;
    return messages;
}
}  // namespace

CStageProc::CStageProc(CProcManager* manager) : CBaseProc(manager) {}

CStageProc::~CStageProc() { Exit(); }

bool CStageProc::Init() {
    if (CGameWnd* wnd = GetGameWnd()) {
        startArgs[0] = wnd->startArgs_[0];
        startArgs[1] = wnd->startArgs_[1];
    }
    const GameServerEndpoint& endpoint = GetGameServerEndpoint();
    connection = NetConnect(endpoint.address, endpoint.port, this);
    TraceRecord("StageProc:Connect", nullptr, connection);
    std::printf("stage: connecting to %s:%d\n", endpoint.address, endpoint.port);
    return true;
}

void CStageProc::Exit() {
    if (connection > 0) {
        NetClose(connection);
        TraceRecord("StageProc:Close", nullptr, connection);
        std::printf("stage: connection closed\n");
    }
    connection = -1;
    connected = false;
}

bool CStageProc::Process() { return true; }

bool CStageProc::Draw() {
    FillRect(0, 0, g_render.screenWidth, g_render.screenHeight, 0, 0);
    return true;
}

void CStageProc::OnConnected(int handle) {
    connected = true;
    TraceRecord("StageProc:Connected", nullptr, handle);
    std::printf("stage: connected\n");
}

void CStageProc::OnDisconnected(int handle) {
    connected = false;
    TraceRecord("StageProc:Disconnected", nullptr, handle);
    std::printf("stage: the game server closed the connection\n");
}

void CStageProc::OnError(int handle) {
    connected = false;
    TraceRecord("StageProc:Error", nullptr, handle);
    std::printf("stage: connection error\n");
}

void CStageProc::OnReceive(int, const uint8_t*, int) {}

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
