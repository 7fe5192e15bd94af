// Fuzz target: one message (the id in its first two bytes) dispatched through the stage proc's
// receive operation into a long-lived proc that owns both real feature record sets (progression
// and social) with the feature links registered, the five feature modules and the
// guild-versus-guild manager made as the proc's start makes them; rebuilt every few thousand inputs. The proc's frame steps of the modules run
// after every message. A table game is kept running between inputs (the stone game, the number
// grid, the card game and the flipping stones in turn, this client as player 1), so that the
// games' own steps of message 31 reach a game.
// fuzz-link: client_progression client_social
#include <cstdint>

#include "client/progression/robot/robot_data.h"
#include "client/progression/stage/progression_records.h"
#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/stage/stage_proc.h"
#include "tests/fuzz/stage_proc_harness.h"

namespace {

// The feature links and record sets registered before the first proc is made.
bool RegisterFeatures() {
    RegisterProgressionLinks();
    RegisterSocialLinks();
    RegisterProgressionStageRecords();
    RegisterSocialStageRecords();
    return true;
}

struct Harness {
    bool registered = RegisterFeatures();
    // The module manager and its modules, in the order the proc's start makes them.
    StageProcHarness stage{[](CStageProc& proc) {
        proc.progression().CreateModuleManager(proc.wndManager_);
        for (int kind : {2, 6, 3, 4, 5}) proc.progression().CreateModule(kind);
        proc.social().CreateGvGManager(proc.wndManager_);
    }};
};

}  // namespace

// Starts a game of kind 1 to 4 (in turn) when none runs: own id 1001 against 1002; the card game
// also gets its player count (2) as the state message gives it.
void KeepAGameRunning(CStageProc& proc) {
    static int kind = 1;
    if (proc.progression().HasMiniGame()) return;
    uint8_t players[2 * 37] = {0xE9, 0x03, 0, 0, 'A', 0};
    players[37] = 0xEA;
    players[38] = 0x03;
    players[41] = 'B';
    proc.progression().StartMiniGame(kind, 1001, players);
    if (kind == 3) {
        const uint8_t state[18] = {31, 0, 3, 0, 0, 0, 0, 0, 0xE9, 0x03, 0, 0, 2, 0, 0, 0, 3, 0};
        proc.progression().MiniGamePacket(state);
    }
    kind = kind % 4 + 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    KeepAGameRunning(*harness.stage.proc);
    harness.stage.Receive(data, size);
    harness.stage.proc->progression().UpdateModules();
    harness.stage.proc->progression().DrawModules();
    return 0;
}
