// The runner of the auto-play robot's routines, held by the stage proc for its life: the seven
// routines of the robot scripts are started once the own items have arrived and stopped, with
// every routine of the three robot script files, when the map changes or the proc ends.
#pragma once

class CRobotRunner {
public:
    void Reset() { started = false; }
    // Nothing while started; else each routine that a loaded script holds is started (one that
    // none holds is skipped) and the runner counts as started.
    void Start();
    bool IsStarted() const { return started; }
    // Every routine of the three robot script files stops; the runner counts as stopped.
    void Stop();

private:
    bool started = false;
};
