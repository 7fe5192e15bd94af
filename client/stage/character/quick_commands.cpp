// The quick-command pages of the character area (4 pages of 12 entries: a kind and two values)
// and the request that stores a changed entry on the server.
#include "client/stage/character/character_area.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_ui.h"

namespace {
// Holds the quick-command entries in memory and sends a changed one to the server on request. Both
// setters write the entry first, then reset the page's slots in the UI and send what was stored.
// Positions outside the pages are refused before the array is touched.
bool InPages(int page, int index) {
    return page >= 0 && page < CharacterArea::kQuickCommandPages && index >= 0 &&
           index < CharacterArea::kQuickCommandsPerPage;
}
}  // namespace

// Without notify only the stored entry changes and the result is true; with it, the result is that
// of the request.
bool CharacterArea::SetQuickCommand(int page, int index, int kind, uint32_t value, bool notify) {
    if (!InPages(page, index)) return false;
    QuickCommandEntry& entry = quickCommands_[size_t(page)][size_t(index)];
    entry.kind = uint8_t(kind);
    entry.first = value;
    if (!notify) return true;
    GetStageUi().ResetQuickCommandSlots(page);
    return SendQuickKey(page, index);
}

// The 64-bit serial is split over the two values, low half first.
bool CharacterArea::SetQuickCommandItem(int page, int index, uint32_t serialLow, uint32_t serialHigh, bool notify) {
    if (!InPages(page, index)) return false;
    QuickCommandEntry& entry = quickCommands_[size_t(page)][size_t(index)];
    entry.kind = kQuickItemBySerial;
    entry.first = serialLow;
    entry.second = serialHigh;
    if (!notify) return true;
    GetStageUi().ResetQuickCommandSlots(page);
    return SendQuickKey(page, index);
}

bool CharacterArea::SendQuickKey(int page, int index) {
    if (!InPages(page, index)) return false;
    const QuickCommandEntry& entry = quickCommands_[size_t(page)][size_t(index)];
    // Sends the stored entry, so it must be written beforehand.
    return SendFixedRequest(kQuickKeyLayout, {uint32_t(page), uint32_t(index), entry.kind, entry.first, entry.second});
}

// Either output may be null; a bad position leaves both untouched.
bool CharacterArea::QuickCommandAt(int page, int index, int* kind, uint32_t* value) const {
    if (!InPages(page, index)) return false;
    const QuickCommandEntry& e = quickCommands_[size_t(page)][size_t(index)];
    if (kind) *kind = e.kind;
    if (value) *value = e.first;
    return true;
}
