// The quick-command pages (4 pages of 12 entries: a kind and two values) and the request that
// stores a changed entry on the server.
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"

namespace {
// The setters and SendQuickKey all ask here before indexing, because their casts to size_t would
// turn a negative page into a huge one. Page 3 with index 11 passes; page 4 or index 12 does not.
bool InPages(int page, int index) {
    return page >= 0 && page < CStageProc::kQuickCommandPages && index >= 0 && index < CStageProc::kQuickCommandsPerPage;
}
}  // namespace

// Without notify only the local entry changes and the result is true; with it the result is that
// of the send.
bool CStageProc::SetQuickCommand(int page, int index, int kind, uint32_t value, bool notify) {
    if (!InPages(page, index)) return false;
    QuickCommandEntry& entry = quickCommands[size_t(page)][size_t(index)];
    entry.kind = uint8_t(kind);
    entry.first = value;
    if (!notify) return true;
    ResetQuickCommandSlots(page);
    return SendQuickKey(page, index);
}

bool CStageProc::SetQuickCommandItem(int page, int index, uint32_t serialLow, uint32_t serialHigh, bool notify) {
    if (!InPages(page, index)) return false;
    QuickCommandEntry& entry = quickCommands[size_t(page)][size_t(index)];
    entry.kind = kQuickItemBySerial;
    entry.first = serialLow;
    entry.second = serialHigh;
    if (!notify) return true;
    ResetQuickCommandSlots(page);
    return SendQuickKey(page, index);
}

// Sends the entry as the table holds it, so the setters store the new values before they call
// this.
bool CStageProc::SendQuickKey(int page, int index) {
    if (!InPages(page, index)) return false;
    const QuickCommandEntry& entry = quickCommands[size_t(page)][size_t(index)];
    return SendFixedRequest(kQuickKeyLayout, {uint32_t(page), uint32_t(index), entry.kind, entry.first, entry.second});
}
