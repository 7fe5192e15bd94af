// Test support for the in-game window logic.
#include "tests/client/ui_logic/support/window_logic_harness.h"

#include <fstream>
#include <sstream>

#include "client/ui/lua/lua_obj.h"
#include "tests/support/test_support.h"

namespace window_logic_test {

namespace {

std::string ReadRecorders() {
    std::ifstream in(testing_support::SourceDir() + "/tests/client/ui_logic/support/recorders.lua");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

WindowLogicHarness::WindowLogicHarness(bool withProc, int width, int height) : ui_(width, height) {
    ui_.StartEventLog();
    RegisterUiLogicLinks();
    const std::string recorders = ReadRecorders();
    EXPECT_FALSE(recorders.empty()) << "recorders.lua";
    EXPECT_TRUE(ui_.RunLua(recorders));
    if (withProc) MakeProc();
}

WindowLogicHarness::~WindowLogicHarness() {
    EndProc();
    RegisterStageUi(nullptr);
    GetStageWindowUi().wndHandler().Clear();
    ClearSystemMessages();
}

void WindowLogicHarness::MakeProc() {
    if (!stage_) stage_ = std::make_unique<stage_test::StageHarness>();
    // The proc works on the toolkit's window manager, the one the Lua libraries reach.
    stage_->stage().wndManager_ = &ui_.Wnd();
}

void WindowLogicHarness::EndProc() { stage_.reset(); }

bool WindowLogicHarness::LoadWindows(const std::string& definitions) {
    return ui_.LoadXml("windows.xml", "<root>\n" + definitions + "\n<color id=\"1\" normal=\"255,255,255,255\"/>\n</root>");
}

bool WindowLogicHarness::Run(const std::string& code) { return ui_.RunLua(code); }

bool WindowLogicHarness::True(const std::string& expression) {
    return Run("harness_value = (" + expression + ")") && GetLua().GetGlobalBool("harness_value");
}

double WindowLogicHarness::Number(const std::string& expression) {
    if (!Run("harness_value = (" + expression + ")")) return 0;
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "harness_value");
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

std::string WindowLogicHarness::Text(const std::string& expression) {
    if (!Run("harness_value = tostring(" + expression + ")")) return {};
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "harness_value");
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    std::string out = text ? std::string(text, size) : std::string();
    lua_pop(L, 1);
    return out;
}

CWndBase* WindowLogicHarness::Open(int defId, const char* global, IWndNotify* notify) {
    CWndBase* wnd = ui_.Wnd().CreateWnd(defId, 0, 0, notify);
    if (wnd && global) GetLuaObj()->SetGlobalInt(global, int(wnd->handle));
    return wnd;
}

CWndBase* WindowLogicHarness::Child(CWndBase* parent, int defId) {
    return ui_.Wnd().FindChild(parent ? parent->handle : 0, defId);
}

int WindowLogicHarness::Fire(CWndBase* control, int kind, uint32_t p1, uint32_t p2) {
    return control ? control->FireEvent(kind, p1, p2) : 0;
}

std::string WindowLogicHarness::ControlText(CWndBase* control) {
    if (!control) return {};
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "window");
    lua_getfield(L, -1, "gettitle");
    lua_pushnumber(L, control->handle);
    std::string out;
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) out = lua_tostring(L, -1);
    lua_pop(L, 2);
    return out;
}

std::vector<std::string> WindowLogicHarness::RecordedCalls() {
    std::vector<std::string> calls;
    lua_State* L = GetLuaObj()->state();
    lua_getglobal(L, "recorded_calls");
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

void WindowLogicHarness::ForgetRecordedCalls() { Run("recorded_calls = {}"); }

uint64_t FrameField(const std::vector<uint8_t>& frame, size_t offset, size_t width) {
    if (offset + width > frame.size()) {
        ADD_FAILURE() << "field at " << offset << " of width " << width << " beyond a frame of " << frame.size();
        return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint64_t(frame[offset + i]) << (8 * i);
    return value;
}

::testing::AssertionResult DecodeWithLocalServer(const std::vector<std::vector<uint8_t>>& frames, std::string* decoded) {
    std::string lines;
    for (const std::vector<uint8_t>& frame : frames) {
        if (frame.size() < 4) return ::testing::AssertionFailure() << "a frame of " << frame.size() << " bytes";
        lines += std::to_string(frame[2] | frame[3] << 8) + " " +
                 testing_support::Hex(std::string(frame.begin(), frame.end())) + "\n";
    }
    std::string out;
    const std::string server = testing_support::SourceDir() + "/tools/loginserver/loginserver.py";
    const int status = testing_support::RunTool({"python3", server, "--decode-requests"}, &out, lines);
    if (decoded) *decoded = out;
    if (status != 0) return ::testing::AssertionFailure() << "decoder exit " << status << ": " << out;
    if (out.find(R"("violations": [")") != std::string::npos)
        return ::testing::AssertionFailure() << "violations: " << out;
    return ::testing::AssertionSuccess();
}

}  // namespace window_logic_test
