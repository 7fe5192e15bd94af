// Test support for the game world.
#include "tests/client/stage/support/stage_harness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "client/app/settings/shell_settings.h"
#include "client/app/shell_links.h"
#include "client/stage/net/game_connection.h"
#include "client/stage/net/request_writer.h"
#include "client/ui/lua/lua_obj.h"
#include "engine/util/client_utils.h"
#include "platform/net/net.h"

extern "C" {
#include <lua.h>
}

namespace stage_test {

// sin_port stays zero, so the kernel picks a free port and getsockname reads it back. After
// listen, a connect can complete in the kernel's queue before Accept is called, so client and stub
// can share one thread.
GameServerStub::GameServerStub() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

GameServerStub::~GameServerStub() {
    if (peer_ >= 0) close(peer_);
    close(fd_);
}

// Polls without waiting, so a test may call it between ticks. While a peer is held, further
// clients stay queued until ClosePeer.
bool GameServerStub::Accept() {
    if (peer_ >= 0) return true;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return false;
    peer_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
}

void GameServerStub::ClosePeer() {
    if (peer_ >= 0) close(peer_);
    peer_ = -1;
}

// End of stream shows as a readable socket whose recv gives 0. Unread data answers false and loses
// one byte per call; without a peer, poll ignores the negative descriptor and the answer is false.
bool GameServerStub::PeerClosed() {
    pollfd p{peer_, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return false;
    char c;
    return recv(peer_, &c, 1, MSG_DONTWAIT) == 0;
}

StageHarness::StageHarness(Mode mode) : mode_(mode) {
    manager.wndManager_ = &wnd;
    if (mode == kOffline) {
        owned_ = std::make_unique<CStageProc>(&manager);
        owned_->wndManager_ = &wnd;
        // stage_ does not own the proc: owned_ holds it here, while in connected mode it comes
        // from the manager and is null when the switch made no stage proc.
        stage_ = owned_.get();
        return;
    }
    NetStartup();
    server = std::make_unique<GameServerStub>();
    GameServerEndpoint& endpoint = GetGameServerEndpoint();
    // The endpoint is global, so its old value is kept for the destructor. The stub's port must be
    // in place before the tick below connects.
    std::memcpy(savedAddress_, endpoint.address, sizeof savedAddress_);
    savedPort_ = endpoint.port;
    std::snprintf(endpoint.address, sizeof endpoint.address, "%s", "127.0.0.1");
    endpoint.port = server->port();
    RegisterStageLinks();
    manager.SwitchTo(kProcStage);
    stage_ = dynamic_cast<CStageProc*>(manager.proc());
    // The first tick of the waiting state connects.
    if (stage_) stage_->Process();
}

// Ends the stage proc first, while the window manager, the stub and the network still exist, then
// undoes the global registrations and the endpoint.
StageHarness::~StageHarness() {
    owned_.reset();
    if (mode_ == kConnected) {
        manager.SwitchTo(0);
        RegisterProcFactory(kProcStage, nullptr);
        ResetShellLinks();
        NetCleanup();
        GameServerEndpoint& endpoint = GetGameServerEndpoint();
        std::memcpy(endpoint.address, savedAddress_, sizeof savedAddress_);
        endpoint.port = savedPort_;
    }
    GameConnectionIndex = 0;
}

void StageHarness::Receive(const std::vector<uint8_t>& message, int handle) {
    // A buffer of exactly the message's size, so a read past its end is a sanitizer finding.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[message.size() ? message.size() : 1]);
    if (!message.empty()) std::memcpy(exact.get(), message.data(), message.size());
    stage_->OnReceive(handle, exact.get(), int(message.size()));
}

namespace {
// The sink is a plain function with no object to reach, so the frames live in one static list. Two
// RequestCapture objects alive at once would clear each other's frames and sink.
std::vector<std::vector<uint8_t>>& Captured() {
    static std::vector<std::vector<uint8_t>> frames;
    return frames;
}
void CaptureSink(const uint8_t* frame, size_t size) { Captured().emplace_back(frame, frame + size); }
}  // namespace

RequestCapture::RequestCapture() {
    Captured().clear();
    SetRequestSinkForTests(CaptureSink);
}
RequestCapture::~RequestCapture() {
    SetRequestSinkForTests(nullptr);
    Captured().clear();
}
const std::vector<std::vector<uint8_t>>& RequestCapture::frames() const { return Captured(); }
void RequestCapture::clear() { Captured().clear(); }

std::vector<HandlerCall>& Calls() {
    static std::vector<HandlerCall> calls;
    return calls;
}

void RecordingHandler(CStageProc&, StageMessage message) {
    MsgReader reader(message);
    Calls().push_back({reader.u16(0, "id"), message.size()});
}

std::string TakeLuaText(const char* name) {
    lua_State* L = GetLua().state();
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    const char* text = lua_tostring(L, -1);
    // Copied before the pop, since Lua may free the string once nothing refers to it.
    std::string out = text ? text : "";
    lua_pop(L, 1);
    lua_pushstring(L, "");
    lua_setfield(L, LUA_GLOBALSINDEX, name);
    return out;
}

std::vector<TraceEvent> TracesSince(uint32_t from) {
    std::vector<TraceEvent> events;
    CTraceRing& ring = GetTraceRing();
    // The test is != so that a counter that wraps still works: from 0xFFFFFFFE to 1 reads three
    // records. from must be an earlier value of Counter().
    for (uint32_t i = from; i != ring.Counter(); ++i) {
        const CTraceRing::Entry& e = ring.At(i);
        events.push_back({e.name ? e.name : "", reinterpret_cast<intptr_t>(e.data), e.value});
    }
    return events;
}

// The record sets come from the factories registered here, so make this object before the stage
// proc. End the proc first too: the doubles log their deletion, and the registered pointers lead
// to members of this object.
RecordingSeams::RecordingSeams() {
    SeamCalls().clear();
    SeamAnswers().clear();
    RegisterStageUi(&ui);
    SetUiWindowLogic(&windowLogic);
    RegisterProgressionRecords([](CStageProc&) -> std::unique_ptr<IProgressionRecords> {
        return std::make_unique<RecordingProgressionRecords>();
    });
    RegisterSocialRecords([](CStageProc&) -> std::unique_ptr<ISocialRecords> {
        return std::make_unique<RecordingSocialRecords>();
    });
}

RecordingSeams::~RecordingSeams() {
    RegisterStageUi(nullptr);
    SetUiWindowLogic(nullptr);
    RegisterProgressionRecords(nullptr);
    RegisterSocialRecords(nullptr);
    SeamCalls().clear();
    SeamAnswers().clear();
}

}  // namespace stage_test
