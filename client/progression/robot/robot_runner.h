// The runner of the three auto-play robot scripts, held by the stage proc for its life. Starting
// and stopping the scripts comes with the auto-play robot control; until then nothing runs.
#pragma once

class CRobotRunner {};
