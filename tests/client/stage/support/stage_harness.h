// Test support for the game world: a proc manager with the stage proc and a headless window
// manager, a game server stub on 127.0.0.1 (port 0), the capture sink for requests and recording
// message handlers.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/wnd/wnd_manager.h"

namespace stage_test {

// A listening socket on 127.0.0.1 with port 0 that accepts one client.
class GameServerStub {
public:
    GameServerStub();
    ~GameServerStub();
    GameServerStub(const GameServerStub&) = delete;
    GameServerStub& operator=(const GameServerStub&) = delete;
    int port() const { return port_; }
    bool Accept();          // true once a client was accepted
    void ClosePeer();       // closes the accepted client's socket
    bool PeerClosed();      // true once the client closed its end

private:
    int fd_ = -1, peer_ = -1, port_ = 0;
};

// The proc manager with a headless window manager. Connected: the stage proc is made through the
// manager (its Init connects to the stub). Offline: the proc is made directly, without Init, for
// dispatch tests.
class StageHarness {
public:
    enum Mode { kOffline, kConnected };
    explicit StageHarness(Mode mode = kOffline);
    ~StageHarness();
    StageHarness(const StageHarness&) = delete;
    StageHarness& operator=(const StageHarness&) = delete;

    CStageProc& stage() { return *stage_; }
    // Dispatches the bytes through OnReceive from a heap buffer of exactly their size.
    void Receive(const std::vector<uint8_t>& message, int handle = 1);

    CWndManagerEx wnd;
    CProcManager manager;
    std::unique_ptr<GameServerStub> server;

private:
    std::unique_ptr<CStageProc> owned_;
    CStageProc* stage_ = nullptr;
    char savedAddress_[16] = {};
    int savedPort_ = 0;
    Mode mode_;
};

// Requests captured by the sink while a RequestCapture exists: each the frame as queued (the
// length word, then the body).
class RequestCapture {
public:
    RequestCapture();
    ~RequestCapture();
    const std::vector<std::vector<uint8_t>>& frames() const;
    void clear();
};

// Recording handlers: every call is appended to Calls() (id and length).
struct HandlerCall {
    int id;
    size_t length;
};
std::vector<HandlerCall>& Calls();
void RecordingHandler(CStageProc& proc, StageMessage message);

// Trace records since `from` (counter value) with their name, data and value.
struct TraceEvent {
    std::string name;
    intptr_t data;
    int32_t value;
};
std::vector<TraceEvent> TracesSince(uint32_t from);

// ---- Recording seams: the window side and the two feature record sets ----

// One recorded call of a seam operation with its arguments as text (numbers in decimal, texts
// as they are, "(null)" for a null text, pointers as "ptr" or "null", booleans "true"/"false").
struct SeamCall {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const SeamCall&) const = default;
};
// Every recorded call of the three recording implementations, in order.
std::vector<SeamCall>& SeamCalls();
// The calls of one operation.
std::vector<SeamCall> SeamCallsOf(const std::string& name);
// Answers given instead of the neutral value by name (numbers; bool rows take 0 and 1).
std::map<std::string, int>& SeamAnswers();

inline std::string SeamArgText(const char* text) { return text ? text : "(null)"; }
inline std::string SeamArgText(bool value) { return value ? "true" : "false"; }
template <class T>
std::string SeamArgText(const T& value) {
    if constexpr (std::is_pointer_v<T>) return value ? "ptr" : "null";
    else return std::to_string(value);
}
template <class R, class... A>
R RecordSeamCall(const char* name, const std::tuple<A...>& args) {
    SeamCall call{name, {}};
    std::apply([&](const auto&... a) { (call.args.push_back(SeamArgText(a)), ...); }, args);
    SeamCalls().push_back(std::move(call));
    if constexpr (!std::is_void_v<R>) {
        auto it = SeamAnswers().find(name);
        return it == SeamAnswers().end() ? R{} : static_cast<R>(it->second);
    }
}

class RecordingStageUi : public IStageUi {
public:
#define STAGE_UI_OP(R, name, params, args, absent) \
    R name params override { return RecordSeamCall<R>(#name, std::make_tuple args); }
#include "client/stage/stage_ui_ops.def"
#undef STAGE_UI_OP
};

class RecordingProgressionRecords : public IProgressionRecords {
public:
    RecordingProgressionRecords() { SeamCalls().push_back({"ProgressionRecords:created", {}}); }
    ~RecordingProgressionRecords() override { SeamCalls().push_back({"ProgressionRecords:deleted", {}}); }
#define PROGRESSION_OP(R, name, params, args, neutral) \
    R name params override { return RecordSeamCall<R>(#name, std::make_tuple args); }
#include "client/stage/stage_feature_ops.def"
#undef PROGRESSION_OP
};

class RecordingSocialRecords : public ISocialRecords {
public:
    RecordingSocialRecords() { SeamCalls().push_back({"SocialRecords:created", {}}); }
    ~RecordingSocialRecords() override { SeamCalls().push_back({"SocialRecords:deleted", {}}); }
#define SOCIAL_OP(R, name, params, args, neutral) \
    R name params override { return RecordSeamCall<R>(#name, std::make_tuple args); }
#include "client/stage/stage_feature_ops.def"
#undef SOCIAL_OP
};

// While it exists, the stage proc uses the recording window side and record sets; the log and
// the answers start empty and are emptied again at the end.
class RecordingSeams {
public:
    RecordingSeams();
    ~RecordingSeams();
    RecordingSeams(const RecordingSeams&) = delete;
    RecordingSeams& operator=(const RecordingSeams&) = delete;
    RecordingStageUi ui;
};

}  // namespace stage_test
