// Path-search buffer state; the search itself comes with the path finder.
#include "client/world/path/path_buffers.h"

namespace {
bool ready = false;
}

void ResetPathBuffers() { ready = true; }
void FreePathBuffers() { ready = false; }
bool ArePathBuffersReady() { return ready; }
