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
#include "tests/support/seam_doubles.h"
#include "tests/support/seam_recording.h"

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

// The text of the Lua global `name` (the recording Lua functions append their calls to one), set
// back to "" as it is taken; "" when it holds no text.
std::string TakeLuaText(const char* name);

// ---- Recording seams: the window side and the two feature record sets ----

// The recorded calls and the answers of the recording doubles (tests/support/seam_recording.h).
using seam_test::SeamAnswers;
using seam_test::SeamCall;
using seam_test::SeamCalls;
using seam_test::SeamCallsOf;

class RecordingStageUi : public IStageUi {
public:
#define STAGE_UI_OP SEAM_RECORDING
#include "client/stage/stage_ui_ops.def"
#undef STAGE_UI_OP
};

class RecordingUiWindowLogic : public UiWindowLogicServices {
public:
#define UI_WINDOW_LOGIC_OP SEAM_RECORDING
#include "client/ui/wnd/game_service_ops.def"
#undef UI_WINDOW_LOGIC_OP
};

// The progression record set with the auto-play store it registers for its life, as the real
// set does.
class RecordingProgressionRecords : public IProgressionRecords {
public:
    RecordingProgressionRecords() {
        SetRobotStore(&robotStore_);
        SeamCalls().push_back({"ProgressionRecords:created", {}});
    }
    ~RecordingProgressionRecords() override {
        ClearRobotStore(&robotStore_);
        SeamCalls().push_back({"ProgressionRecords:deleted", {}});
    }
#define PROGRESSION_OP SEAM_RECORDING
#include "client/stage/stage_feature_ops.def"
#undef PROGRESSION_OP

private:
    seam_test::RecordingRobotStore robotStore_;
};

class RecordingSocialRecords : public ISocialRecords {
public:
    RecordingSocialRecords() { SeamCalls().push_back({"SocialRecords:created", {}}); }
    ~RecordingSocialRecords() override { SeamCalls().push_back({"SocialRecords:deleted", {}}); }
#define SOCIAL_OP SEAM_RECORDING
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
    RecordingUiWindowLogic windowLogic;
    seam_test::RecordingUiExchangeServices exchange;
    UiServiceRegistration<UiExchangeServices> exchangeRegistration{&exchange};
};

}  // namespace stage_test
