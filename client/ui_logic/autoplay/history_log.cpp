// The auto-play robot's history log.
#include "client/ui_logic/autoplay/history_log.h"

#include <ctime>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/links/world_links.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"

namespace {

// Turns a message into stamped, wrapped lines and appends them to the robot store's string list
// and, when its window exists, to the visible list control. AddAutoHistoryLog drives this, taking
// the stamp from the wall clock and the lines from AutoHistoryLines. Both copies get the same
// lines and are trimmed from the front to the same limit, so the oldest go first.
constexpr int kOneLineColumns = 50;
constexpr int kPieceColumns = 50;  // a piece stays narrower than this
constexpr size_t kPieceBytes = 100;
constexpr size_t kMaxPieces = 299;
constexpr const char* kIndent = "               ";

}  // namespace

std::string AutoHistoryStamp(int64_t wallSeconds) {
    const time_t t = time_t(wallSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "00/00 00:00:00";
    char stamp[32];
    // tm_mon counts from 0, hence the + 1: 5 March at 07:08:09 gives "03/05 07:08:09", as long as
    // the fallback above.
    std::snprintf(stamp, sizeof stamp, "%02d/%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return stamp;
}

std::vector<std::string> AutoHistoryLines(const std::string& stamp, const char* text) {
    std::vector<std::string> lines;
    if (!text) return lines;
    // Each character with its bytes and columns; a byte that starts no valid character counts as
    // one narrow character, so a broken text is cut and never read past its end.
    struct Char {
        size_t start, length;
        int columns;
    };
    std::vector<Char> chars;
    int columns = 0;
    for (size_t at = 0; text[at];) {
        int length = CharSetStepLen(text + at);
        // A step of 0 would keep the loop on the same byte for ever.
        if (length <= 0) length = 1;
        const int width = length > 1 && CharSetIsWideChar(text + at) ? 2 : 1;
        chars.push_back({at, size_t(length), width});
        columns += width;
        at += size_t(length);
    }
    // An empty text has 0 columns and still yields one line, the stamp and ">".
    if (columns <= kOneLineColumns) {
        lines.push_back(stamp + ">" + text);
        return lines;
    }
    size_t i = 0;
    // Text left over after the last permitted piece is dropped.
    while (i < chars.size() && lines.size() < kMaxPieces) {
        const size_t start = chars[i].start;
        int pieceColumns = 0;
        size_t pieceBytes = 0;
        // The column test is strict, so a piece holds at most 49 columns: 120 narrow characters
        // split into 49, 49 and 22, and wide ones stop at 24, as a 25th would reach 50.
        while (i < chars.size() && pieceColumns + chars[i].columns < kPieceColumns &&
               pieceBytes + chars[i].length <= kPieceBytes) {
            pieceColumns += chars[i].columns;
            pieceBytes += chars[i].length;
            ++i;
        }
        const std::string piece(text + start, pieceBytes);
        lines.push_back(lines.empty() ? stamp + ">" + piece : kIndent + piece);
    }
    return lines;
}

bool AddAutoHistoryLog(const char* text) {
    if (!text) return false;
    const std::vector<std::string> lines = AutoHistoryLines(AutoHistoryStamp(ClockWallSeconds()), text);
    CLua& lua = GetLua();
    // The lines are kept in the auto-play store too (its newest 300), so the log comes back with
    // the character's settings.
    RobotStore* store = GetRobotStore();
    // The type test matters because a missing global reads as 0, and the lines would then go to
    // that id.
    if (store && lua.IsGlobalOfType("DATAID_HISTORY_LOG_LIST", LUA_TNUMBER)) {
        const int id = lua.GetGlobalInt("DATAID_HISTORY_LOG_LIST");
        for (const std::string& line : lines) store->RobotAddStringListItem(id, line.c_str());
        while (store->RobotListCount(id) > int(kHistoryLogLines) && store->RobotRemoveStringListItem(id, 0)) {
        }
    }
    const uint32_t handle = lua.GetGlobalNumber("WND_AUTOHISTORYLOG");
    // No window handle counts as success; the store step has already run.
    if (!handle) return true;
    CWndManagerEx* manager = GetLuaWindowManager();
    CWndBase* window = manager ? manager->GetWnd(handle) : nullptr;
    CWndBase* control = window ? manager->FindChild(window->handle, int(lua.GetGlobalNumber("HISTORY_LOG_LIST_RES_ID")))
                               : nullptr;
    auto* list = dynamic_cast<CWndList*>(control);
    // A handle whose list can't be found gives false, though lines already added to the store stay
    // there.
    if (!list) return false;
    for (const std::string& line : lines) list->AddItem(kListItemText, line.c_str(), 0);
    while (list->GetItemCount() > int(kHistoryLogLines) && list->DeleteItem(0)) {
    }
    list->EnsureVisible(list->GetItemCount() - 1);
    return true;
}
