// The master data loader: every table named by the system define file loaded once at start-up
// in a fixed order of steps, the text store of the records, the stop request, the release, and
// the trace of the steps run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/seam_list.h"

class CStaticString;
struct TableSpec;

// True when every step succeeded or a stop was requested; false when a step that fails the load
// failed (one line "LoadXmlDefine: step <n> <work> failed: <file or check>" goes to stderr).
bool LoadXmlDefine(const char* systemFile);
void FreeXmlDefine();

// The stop request: set by the game window's close request, never cleared by the program.
// ClearLoadStop is for a process that starts another client after one has closed (tests).
bool IsLoadStopRequested();
void RequestLoadStop();
void ClearLoadStop();

// The text store of the data records (valid between LoadXmlDefine and FreeXmlDefine).
CStaticString& DataTextStore();
// Every record, derived store and stored text freed; the arrays stay allocated (for readers
// that load again and again, such as fuzz targets).
void ClearXmlDefineRecords();

// Loaders of the libraries above the data tables (data_loader_ops.def), which each registers at
// start-up for the program's life (this library never includes them); null unregisters. The
// loading thread reads the registrations.
// The rows' neutral answer: notes "no loader registered" as the step's failure, false.
bool NoDataLoader();
class ProgressionDataLoader {
public:
    virtual ~ProgressionDataLoader() = default;
#define PROGRESSION_DATA_OP SEAM_VIRTUAL
#include "client/data/loader/data_loader_ops.def"
#undef PROGRESSION_DATA_OP
};
class SocialDataLoader {
public:
    virtual ~SocialDataLoader() = default;
#define SOCIAL_DATA_OP SEAM_VIRTUAL
#include "client/data/loader/data_loader_ops.def"
#undef SOCIAL_DATA_OP
};
void SetProgressionDataLoader(ProgressionDataLoader* loader);
void SetSocialDataLoader(SocialDataLoader* loader);

// The load order: one row per step and sub-step.
enum class StepPolicy : uint8_t {
    FailsLoad,      // a false result fails the load
    ResultIgnored,  // the result is recorded and ignored
    NoResult,       // the work has no result
};
struct LoadStepRow {
    const char* step;                     // "1" .. "49"
    const char* work;                     // the table's name text, or the function's name
    bool (*run)(const char* systemFile);
    StepPolicy policy;
    bool stopTest;                        // the stop test follows this row
};
std::span<const LoadStepRow> LoadOrder();
// Called with the row's index in LoadOrder just before each row runs (progress displays and
// tests); null removes it.
using LoadStepHook = void (*)(size_t row);
void SetLoadStepHook(LoadStepHook hook);

enum class StepResult : uint8_t { Ok, Failed };
const char* StepResultName(StepResult result);  // "ok", "failed"
struct LoadTraceEntry {
    std::string step;  // the row's step, or "post"
    std::string work;
    StepResult result;
};
// The rows run by the last LoadXmlDefine, in order, then the two post-steps.
const std::vector<LoadTraceEntry>& LastLoadTrace();

// Stores beside the tables, with their entry counts (the tools list them).
struct StoreCount {
    const char* name;
    size_t (*count)();
};
std::span<const StoreCount> AllStoreCounts();

// Every described table (the tools list them); those marked storeOnly are among the stores.
std::span<const TableSpec* const> AllTableSpecs();
const TableSpec* FindTableSpec(const char* name);  // by name text, any letter case

// True for a described table or a side file whose records the tools show ("worldboss",
// "starcard").
bool IsDescribableTable(const char* name);
// A record through its getter by name (any letter case) and keys, printed as "<field> = <value>"
// lines; false when the table is unknown, the keys do not fit or the getter answers null.
bool DescribeTableRecord(const char* table, std::span<const long long> keys, std::string& out);
