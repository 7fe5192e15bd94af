// The fitting-room and salon previews.
#include "client/social/fitting/fitting_room.h"

namespace {
constexpr size_t kGlobalNameBytes = 127;
}

CFittingRoom::CFittingRoom(CWndManagerEx* wnd, CStageProc* proc, const char* globalName, int previewId, int listId)
    : wnd_(wnd),
      proc_(proc),
      globalName_(globalName ? std::string(globalName).substr(0, kGlobalNameBytes) : std::string()),
      previewId_(previewId),
      listId_(listId) {}
