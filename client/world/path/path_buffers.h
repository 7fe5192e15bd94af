// The path-search buffers: made ready at start-up and after a map change, freed at shut-down.
#pragma once

void ResetPathBuffers();
void FreePathBuffers();
bool ArePathBuffersReady();
