// The route cache: start-up collection of the jump points, the daily cache file and its safe write.
#include "client/world/route/route_cache.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "client/data/tables/stage_tables.h"
#include "client/world/map/stage.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"

namespace {

std::function<bool(int)>& WriteHook() {
    static std::function<bool(int)> hook;
    return hook;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%d" at text[at]: blanks, an optional sign, at least one digit.
bool ParseInt(std::string_view text, size_t& at, int32_t& out) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const size_t first = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        if (value > int64_t{INT32_MAX} + 1) return false;
    }
    if (at == first) return false;
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The whole of a plain disk file; false when it cannot be opened or read.
bool ReadDiskFile(const char* fileName, std::string& out) {
    const int handle = FileOpen(fileName, 0);
    if (handle < 0) return false;
    out.clear();
    char piece[65536];
    for (;;) {
        const uint32_t got = FileRead(handle, piece, sizeof piece);
        if (got == 0) break;
        out.append(piece, got);
    }
    FileClose(handle);
    return true;
}

}  // namespace

std::vector<RouteCacheEntry>& GetRouteCacheEntries() { return GetJumpPointList(); }

void SetRouteCacheWriteHook(std::function<bool(int lines)> hook) { WriteHook() = std::move(hook); }

std::string GetTodayText() {
    const time_t now = static_cast<time_t>(ClockWallSeconds());
    struct tm local {};
    char text[32] = "";
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

bool ParseRouteLine(std::string_view line, RouteCacheEntry& out) {
    size_t at = 0;
    int32_t v[4];
    for (int32_t& n : v)
        if (!ParseInt(line, at, n)) return false;
    out.mapId = v[0], out.destination = v[1], out.column = v[2], out.row = v[3];
    return true;
}

void ForEachRouteLine(std::string_view text, const std::function<void(std::string_view)>& visit) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        const size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
    }
}

bool ReadRouteCache(std::vector<RouteCacheEntry>& list, const char* fileName) {
    std::string text;
    if (!fileName || !ReadDiskFile(fileName, text)) return false;
    if (text.empty()) return true;
    const std::string today = GetTodayText();
    bool first = true, current = false;
    std::vector<RouteCacheEntry> found;
    ForEachRouteLine(text, [&](std::string_view line) {
        if (first) {
            first = false;
            current = line == today;
            return;
        }
        RouteCacheEntry e;
        if (current && ParseRouteLine(line, e)) found.push_back(e);
    });
    if (!current) return false;
    list.insert(list.end(), found.begin(), found.end());
    return true;
}

bool WriteRouteCache(const std::vector<RouteCacheEntry>& list, const char* fileName) {
    if (!fileName || !*fileName) return false;
    // A name of this process alone: two clients starting at once never share a temporary file.
    static std::atomic<unsigned> serial{0};
    const std::string temp = std::string(fileName) + "." + std::to_string(getpid()) + "." +
                             std::to_string(serial.fetch_add(1)) + ".tmp";
    const int handle = FileCreateNew(temp.c_str());
    if (handle < 0) return false;
    bool ok = true;
    int lines = 0;
    auto put = [&](const std::string& line) {
        ok = ok && FileWrite(handle, line.data(), static_cast<uint32_t>(line.size())) == line.size();
        ++lines;
        if (ok && WriteHook()) ok = WriteHook()(lines);
    };
    put(GetTodayText() + "\n");
    char line[64];
    for (const RouteCacheEntry& e : list) {
        if (!ok) break;
        std::snprintf(line, sizeof line, "%d %d %d %d\n", e.mapId, e.destination, e.column, e.row);
        put(line);
    }
    ok = FileClose(handle) == 0 && ok;
    if (ok && FileMoveReplace(temp.c_str(), fileName)) return true;
    FileDelete(temp.c_str());
    return false;
}

void LoadStageForRoutes(int stageId, std::vector<RouteCacheEntry>& list) {
    const StageDefine* record = datas::GetStageData(stageId);
    if (!record) return;
    char file[kMaxPath];
    // No house is entered at start-up: the house stage's routes come from its default map, which
    // is what GetStageMapFile answers for a furniture id without a house map (asked here without
    // one, so that no lookup of id 0 is logged).
    if (stageId == kHouseStageId) {
        std::snprintf(file, sizeof file, "%s", kHouseDefaultMapFile);
    } else {
        GetStageMapFile(record, stageId, 0, file, sizeof file);
    }
    CMapData::LoadJumpPoints(stageId, file, list);
}

bool InitRouteCache() {
    const bool save = MakeDirectory("save");
    const bool folders = MakeDirectory("save\\misc") && save;
    std::vector<RouteCacheEntry>& list = GetRouteCacheEntries();
    // Filled once a start; a second start in one process begins again.
    list.clear();
    if (folders && ReadRouteCache(list, kRouteCacheFile)) return true;
    list.clear();
    const int highest = datas::GetStageHighestId();
    for (int id = 1; id <= highest; ++id) LoadStageForRoutes(id, list);
    if (folders) WriteRouteCache(list, kRouteCacheFile);
    return folders;
}
