// Test support for the feature records.
#include "tests/client/stage/support/feature_fixture.h"

#include <filesystem>
#include <sstream>

#include "client/data/strings/string_tables.h"
#include "client/progression/robot/robot_data.h"
#include "client/social/words/word_filter.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/stage/stage_window_ui.h"

namespace stage_test {

namespace {

// harness_recorder returns a closure that appends one line per call, so f(1, nil) is kept as "f(1,
// nil)". The loop runs to select('#', ...) because that count includes nil arguments, and the
// extra parentheses cut select's result to the single i-th value.
constexpr const char* kRecorderScript = R"LUA(
recorded_calls = {}
function harness_recorder(name)
  return function(...)
    local args = {}
    for i = 1, select('#', ...) do args[i] = tostring((select(i, ...))) end
    recorded_calls[#recorded_calls + 1] = name .. "(" .. table.concat(args, ", ") .. ")"
  end
end
)LUA";

// Works in one pass over the input, so the ampersands it writes are not escaped again: a<b becomes
// a&lt;b. Apostrophes stay as they are, which is fine only inside double-quoted attributes.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

FeatureFixture::FeatureFixture(bool withProc) {
    ui_.StartEventLog();
    // As the program starts: the libraries' links (and the feature rows of "game"), then the
    // record sets of every new stage proc.
    RegisterUiLogicLinks();
    RegisterProgressionLinks();
    RegisterSocialLinks();
    RegisterProgressionStageRecords();
    RegisterSocialStageRecords();
    // Must run before any call of Record, whose assignments call harness_recorder.
    EXPECT_TRUE(ui_.RunLua(kRecorderScript));
    if (withProc) MakeProc();
}

FeatureFixture::~FeatureFixture() {
    // The proc goes first, while the records, links and window manager it works with are still in
    // place.
    EndProc();
    RegisterProgressionRecords(nullptr);
    RegisterSocialRecords(nullptr);
    RegisterStageUi(nullptr);
    SetUiWindowLogic(nullptr);
    GetStageWindowUi().wndHandler().Clear();
    ClearSystemMessages();
    CRobotData::Instance(true);
    // tables_ holds only the addresses of the specs given to LoadTable, so each spec must outlive
    // the fixture.
    for (const TableSpec* spec : tables_) spec->store->Release();
    if (stringFiles_) FreeStringTables();
}

// An existing harness is kept, and a second call only sets its window manager again. After EndProc
// a call builds a new one.
void FeatureFixture::MakeProc() {
    if (!stage_) stage_ = std::make_unique<StageHarness>();
    // The proc works on the toolkit's window manager, the one the Lua libraries reach.
    stage_->stage().wndManager_ = &ui_.Wnd();
}

void FeatureFixture::EndProc() { stage_.reset(); }

// The casts are to references, so a stage holding another implementation throws std::bad_cast
// instead of giving null.
ProgressionRecords& FeatureFixture::progression() { return dynamic_cast<ProgressionRecords&>(stage().progression()); }
SocialRecords& FeatureFixture::social() { return dynamic_cast<SocialRecords&>(stage().social()); }

void FeatureFixture::MakeModules() {
    progression().CreateModuleManager(&ui_.Wnd());
    for (int kind : {2, 6, 3, 4, 5}) progression().CreateModule(kind);
}

bool FeatureFixture::Run(const std::string& code) { return ui_.RunLua(code); }

// The result travels through the Lua global harness_value, which Number and Text overwrite too.
// Code that fails to run counts as false.
bool FeatureFixture::True(const std::string& expression) {
    return Run("harness_value = (" + expression + ")") && GetLua().GetGlobalBool("harness_value");
}

// Gives 0 when the code fails and also when the value is not a number, so an expected 0 does not
// prove that the expression worked.
double FeatureFixture::Number(const std::string& expression) {
    if (!Run("harness_value = (" + expression + ")")) return 0;
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "harness_value");
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// tostring turns nil into "nil", so an empty result means an empty string or code that failed.
std::string FeatureFixture::Text(const std::string& expression) {
    if (!Run("harness_value = tostring(" + expression + ")")) return {};
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "harness_value");
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    // Copied with its length, which keeps embedded zero bytes, and before the pop, after which Lua
    // may collect the string.
    std::string out = text ? std::string(text, size) : std::string();
    lua_pop(L, 1);
    return out;
}

// Each name is pasted into Lua as an assignment target, so "A.B" works if table A exists. The
// replaced function is not put back.
void FeatureFixture::Record(const std::vector<std::string>& names) {
    for (const std::string& name : names) EXPECT_TRUE(Run(name + " = harness_recorder('" + name + "')")) << name;
}

std::vector<std::string> FeatureFixture::RecordedCalls() {
    std::vector<std::string> calls;
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "recorded_calls");
    // The table stays on the stack throughout, and the first entry that is not a string ends the
    // list.
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        calls.emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return calls;
}

// Recorders look the global up at each call, so those already installed write to the new table.
void FeatureFixture::ForgetRecordedCalls() { Run("recorded_calls = {}"); }

bool FeatureFixture::LoadWindows(const std::string& definitions) {
    return ui_.LoadXml("windows.xml", "<root>\n" + definitions + "\n<color id=\"1\" normal=\"255,255,255,255\"/>\n</root>");
}

// If the window can't be made, the global keeps its old value.
CWndBase* FeatureFixture::Open(int defId, const char* global) {
    CWndBase* wnd = ui_.Wnd().CreateWnd(defId, 0, 0, nullptr);
    if (wnd && global) GetLuaObj()->SetGlobalInt(global, int(wnd->handle));
    return wnd;
}

bool FeatureFixture::LoadStrings(const std::map<int64_t, std::string>& texts) {
    std::string xml = "<root>\n";
    for (const auto& [id, text] : texts)
        xml += "  <string id=\"" + std::to_string(id) + "\" text=\"" + XmlEscaped(text) + "\"/>\n";
    xml += "</root>\n";
    // The counter is still 0 only on the first call, so later files add to the same arena.
    if (!stringFiles_) CreateStringArena();
    const std::string name = "fixture_strings_" + std::to_string(++stringFiles_) + ".xml";
    WriteFile(name, xml);
    return LoadStringFile(name.c_str(), 2);
}

void FeatureFixture::WriteFile(const std::string& relativePath, const std::string& bytes) {
    const std::string path = dir_ / relativePath;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    testing_support::WriteFile(path, bytes);
}

bool FeatureFixture::LoadTable(const TableSpec& spec, bool (*load)(const char* systemFile), const std::string& records) {
    // The number keeps files apart when one tag is loaded twice: the first table gets
    // fixture_system_1.xml, the second fixture_system_2.xml.
    const std::string n = std::to_string(tables_.size() + 1);
    const std::string system = "fixture_system_" + n + ".xml", file = "fixture_" + std::string(spec.tag) + "_" + n + ".xml";
    WriteFile(system, "<root><" + std::string(spec.tag) + " load=\"" + file + "\"/></root>\n");
    WriteFile(file, "<root>\n" + records + "\n</root>\n");
    spec.store->Allocate(size_t(spec.max));
    // Listed before loading, so the destructor releases the store even when the load fails.
    tables_.push_back(&spec);
    return load(system.c_str());
}

std::vector<std::string> FeatureFixture::DecodedRequests() {
    std::string decoded;
    EXPECT_TRUE(DecodeRequestsWithLocalServer(Requests(), &decoded)) << decoded;
    // The next call therefore decodes only requests sent after this one.
    ForgetRequests();
    std::vector<std::string> lines;
    std::istringstream in(decoded);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

::testing::AssertionResult DecodeRequestsWithLocalServer(const std::vector<std::vector<uint8_t>>& frames,
                                                         std::string* decoded) {
    const std::string out = DecodeRequestFrames(frames);
    if (decoded) *decoded = out;
    // The pattern ends in an opening quote, so it matches only a list with a string in it;
    // "violations": [] passes. The decoded text is handed out before this check, so callers have
    // it on failure too.
    if (out.find(R"("violations": [")") != std::string::npos) return ::testing::AssertionFailure() << "violations: " << out;
    return ::testing::AssertionSuccess();
}

}  // namespace stage_test
