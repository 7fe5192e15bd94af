// The diagnostic sink, the failure note and the loaders' standard-output stream.
#include "client/data/table/data_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "engine/timing/engine_math.h"

namespace {

DataLogSink g_sink = nullptr;
std::string g_failureNote;
bool g_stdoutToStderr = false;

bool DebugOutputOn() {
    static const bool on = std::getenv("VEYRUN_DEBUG") != nullptr;
    return on;
}

// The debug output holds each distinct report once, as a line: a getter asked every frame for a
// missing record (the map of a failed entry) would otherwise fill it. Past this many distinct
// reports nothing more is remembered and every report is written.
constexpr size_t kRememberedReports = 4096;

void DebugReportLine(const char* text) {
    static std::mutex lock;
    static std::unordered_set<std::string> written;
    std::string line(text);
    {
        std::lock_guard<std::mutex> hold(lock);
        if (written.count(line)) return;
        if (written.size() < kRememberedReports) written.insert(line);
    }
    if (line.empty() || line.back() != '\n') line += '\n';
    DebugPrintText(line.c_str());
}

}  // namespace

void SetDataLogSink(DataLogSink sink) { g_sink = sink; }

bool DataLogEnabled() { return g_sink != nullptr || DebugOutputOn(); }

void DataLogText(const char* text) {
    if (!text) return;
    if (g_sink)
        g_sink(text);
    else
        DebugPrintText(text);
}

void DataReportText(const char* text) {
    if (!text) return;
    if (g_sink)
        g_sink(text);
    else if (DebugOutputOn())
        DebugReportLine(text);
}

void SetLoadFailureNote(const std::string& note) { g_failureNote = note; }
const std::string& LoadFailureNote() { return g_failureNote; }
void ClearLoadFailureNote() { g_failureNote.clear(); }

void SetDataStdoutToStderr(bool toStderr) { g_stdoutToStderr = toStderr; }

void DataPrintStdout(const char* text) {
    if (!text) return;
    std::FILE* f = g_stdoutToStderr ? stderr : stdout;
    std::fputs(text, f);
    std::fflush(f);
}
