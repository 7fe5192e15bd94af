// Test support for the feature records (client/progression, client/social): a stage proc
// without a server with both real record sets, the real window side and the "game" library, the
// headless window toolkit with its manual clock installed, the request capture, a Lua recorder of
// the functions the records call by name, and fixtures the test makes: window definitions, texts
// of the string table and files under the fixture's own folder (the working folder while it
// lives). Messages come from the local server's encoders (server_messages.h).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/data/loader/table_description.h"
#include "client/progression/stage/progression_records.h"
#include "client/social/stage/social_records.h"
#include "client/stage/stage_proc.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/support/test_support.h"

namespace stage_test {

class FeatureFixture {
public:
    // withProc: the stage proc is made at once (with its record sets; Init is not run: a test
    // that needs the modules makes them, MakeModules).
    explicit FeatureFixture(bool withProc = true);
    ~FeatureFixture();
    FeatureFixture(const FeatureFixture&) = delete;
    FeatureFixture& operator=(const FeatureFixture&) = delete;

    // The proc and its records: made (again) or ended; the Lua state, the windows, the texts and
    // the folder stay.
    void MakeProc();
    void EndProc();
    CStageProc& stage() { return stage_->stage(); }
    StageHarness& stageHarness() { return *stage_; }
    ProgressionRecords& progression();
    SocialRecords& social();
    // The module manager and the modules in the order Init makes them (2, 6, 3, 4, 5).
    void MakeModules();

    ManualClock& clock() { return ui_.Clock(); }
    ui_harness::UiHarness& ui() { return ui_; }
    const testing_support::TempDir& folder() const { return dir_; }

    // ---- messages and requests ----
    // Dispatches the bytes into the proc (from a heap buffer of exactly their size).
    void Receive(const std::vector<uint8_t>& message) { stage_->Receive(message); }
    // The requests sent since the fixture was made (or Forget), each frame with its length word.
    const std::vector<std::vector<uint8_t>>& Requests() const { return capture_.frames(); }
    void ForgetRequests() { capture_.clear(); }
    // The local server's lines for the requests sent since (one JSON line a request, each
    // checked to break no rule of its layout), then forgotten.
    std::vector<std::string> DecodedRequests();

    // ---- Lua ----
    // Runs Lua text; false (and the error in the test's output) when it failed.
    bool Run(const std::string& code);
    // The value of a Lua expression as a boolean, a number or a text.
    bool True(const std::string& expression);
    double Number(const std::string& expression);
    std::string Text(const std::string& expression);
    // Makes each name a global function that records "name(arg, arg)" (tostring of each argument)
    // and returns nothing; RecordedCalls answers them in order, Forget empties the record.
    void Record(const std::vector<std::string>& names);
    std::vector<std::string> RecordedCalls();
    void ForgetRecordedCalls();

    // ---- fixtures ----
    // Window definitions from a small text (the <root> element is added around it) and a
    // top-level window of a definition (the Lua global `global` holds its handle when given).
    bool LoadWindows(const std::string& definitions);
    CWndBase* Open(int defId, const char* global = nullptr);
    // Texts of the message table by id (a file written and loaded as the string table's own
    // files are; texts are escaped for XML).
    bool LoadStrings(const std::map<int64_t, std::string>& texts);
    // A file under the fixture's folder ("setting/pet_inlay.xml"), its folders made.
    void WriteFile(const std::string& relativePath, const std::string& bytes);
    // Records of one data table from their XML elements ("<logingift id=\"1\" days=\"3\"/>"),
    // read by the table's own loader from a system file naming them; released with the fixture.
    bool LoadTable(const TableSpec& spec, bool (*load)(const char* systemFile), const std::string& records);

private:
    testing_support::TempDir dir_;
    testing_support::ScopedChdir chdir_{dir_.path()};
    ui_harness::UiHarness ui_;
    RequestCapture capture_;
    std::unique_ptr<StageHarness> stage_;
    int stringFiles_ = 0;
    std::vector<const TableSpec*> tables_;
};

// The local server's decoder over request frames (with their length words): fails on any
// violation of a request's layout; answers its output (one JSON line a frame).
::testing::AssertionResult DecodeRequestsWithLocalServer(const std::vector<std::vector<uint8_t>>& frames,
                                                         std::string* decoded = nullptr);

}  // namespace stage_test
