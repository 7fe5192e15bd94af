// The auto-play robot's routines, started by name and stopped by their script files.
#include "client/progression/robot/robot_runner.h"

#include "engine/script/script.h"

namespace {
constexpr const char* kRobotRoutines[] = {"AutoFight", "AutoAssist", "AutoPet", "AutoProduce",
                                          "AutoOther", "AutoSupply", "AutoMall"};
constexpr const char* kRobotScriptFiles[] = {"script\\game.so", "script\\autosupply.so", "script\\automall.so"};
}  // namespace

void CRobotRunner::Start() {
    if (started) return;
    for (const char* routine : kRobotRoutines) ScriptStart(nullptr, routine);
    started = true;
}

void CRobotRunner::Stop() {
    for (const char* file : kRobotScriptFiles) ScriptStopFile(file);
    started = false;
}
