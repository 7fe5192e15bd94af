// Where the data loaders' texts go: one diagnostic sink for the load log and the reports (the
// getters' failure texts, the checks' findings), by default the debug output, silent unless
// VEYRUN_DEBUG is set (tools and tests replace it), the note of what made a load step fail, and the stream that the loaders' few
// standard-output texts are written to.
#pragma once
#include <string>

#include "engine/util/format_checked.h"

using DataLogSink = void (*)(const char* text);

// Null restores the default sink.
void SetDataLogSink(DataLogSink sink);
// True when a text handed to the sink would be shown; texts are formatted only then.
bool DataLogEnabled();
void DataLogText(const char* text);

template <class... Args>
void DataLog(const char* format, const Args&... args) {
    if (!DataLogEnabled()) return;
    DataLogText(FormatCheckedString(format, args...).c_str());
}

// A report of one whole line, written without its line end: the sink receives it as it is; the
// debug output writes each distinct report once, with a line end.
void DataReportText(const char* text);

template <class... Args>
void DataReport(const char* format, const Args&... args) {
    if (!DataLogEnabled()) return;
    DataReportText(FormatCheckedString(format, args...).c_str());
}

// The file that could not be opened or the check that failed, for the one line a failed
// load writes to stderr. Cleared before each load step.
void SetLoadFailureNote(const std::string& note);
const std::string& LoadFailureNote();
void ClearLoadFailureNote();

// The loaders' standard-output texts (progress texts some loaders print); tools that answer
// on stdout send them to stderr.
void SetDataStdoutToStderr(bool toStderr);
void DataPrintStdout(const char* text);
// A formatted text (the checked formatter) through DataPrintStdout.
template <class... Args>
void DataPrintf(const char* format, const Args&... args) {
    DataPrintStdout(FormatCheckedString(format, args...).c_str());
}
