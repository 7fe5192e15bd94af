// The game-world proc (kind 1) as far as the pre-game shell needs it: it takes the game window's
// start arguments, leaves the pad control's user-interface mode while it runs, connects to the
// game server endpoint and draws a black frame. The world itself replaces this later.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "platform/net/net_callback.h"

class CStageProc : public CBaseProc, public INetCallback {
public:
    explicit CStageProc(CProcManager* manager);
    ~CStageProc() override;

    bool Init() override;
    void Exit() override;
    bool Process() override;
    bool Draw() override;

    void OnConnected(int handle) override;
    void OnDisconnected(int handle) override;
    void OnError(int handle) override;
    void OnReceive(int handle, const uint8_t* bytes, int length) override;

    // Writes a text of a message kind into the chat windows that accept it (here: kept and
    // printed to stdout).
    static void AddSystemMessage(const char* text, int kind, int value = 0, void* extra = nullptr);

    // Start arguments: a non-zero second argument selects a test start (1 "teststage" with the
    // first argument as its number, 2 "checkmsg").
    int startArgs[2] = {0, 0};
    int connection = -1;
    bool connected = false;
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
