// The diagnostic sink, the failure note and the loaders' standard-output stream.
#include "client/data/table/data_log.h"

#include <cstdio>
#include <cstdlib>

#include "engine/timing/engine_math.h"

namespace {

DataLogSink g_sink = nullptr;
std::string g_failureNote;
bool g_stdoutToStderr = false;

bool DebugOutputOn() {
    static const bool on = std::getenv("VEYRUN_DEBUG") != nullptr;
    return on;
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
