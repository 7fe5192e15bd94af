// The auto-play robot's rows of the "game" library, registered by name for the window scripts.
#pragma once

void RegisterRobotRows();
