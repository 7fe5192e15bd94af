// The stage's window-event bindings: the effective table against the written table (later rows
// replacing earlier ones), events through real windows (the Lua handler first, kinds outside 1 to
// 19, rebinding, the not-built members' traces), the order of BindWindowEvents with the
// auto-play load, the Lua calls and the globals it reads, and the table's notify reference in
// the scripts' hands before and after the proc.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/lua/wnd_notify.h"
#include "client/ui_logic/binding/binding_table.h"
#include "client/ui_logic/commands/command_members.h"
#include "client/ui_logic/tooltips/tooltip_members.h"
#include "engine/util/client_utils.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

using window_logic_test::WindowLogicHarness;

namespace {

using Key = std::pair<int, uint32_t>;  // kind, control id

// The written table expanded in its order: a later row replaces an earlier binding of the same
// kind and id. A Lua global's name stands for the id given.
std::map<Key, std::string> ExpectedBindings(uint32_t assistListId, size_t* rows) {
    std::ifstream in(testing_support::SourceDir() + "/tests/data/client/ui_logic/window_event_bindings.txt");
    EXPECT_TRUE(in.good());
    std::map<Key, std::string> out;
    *rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++*rows;
        const size_t bar1 = line.find('|'), bar2 = line.rfind('|');
        const int kind = std::stoi(line.substr(0, bar1));
        std::string member = line.substr(bar2 + 1);
        member.erase(0, member.find_first_not_of(' '));
        std::stringstream ids(line.substr(bar1 + 1, bar2 - bar1 - 1));
        for (std::string range; std::getline(ids, range, ',');) {
            range.erase(0, range.find_first_not_of(' '));
            range.erase(range.find_last_not_of(' ') + 1);
            if (range == "ASSIST_LIST_RES_ID") {
                out[{kind, assistListId}] = member;
                continue;
            }
            const size_t dash = range.find('-');
            const uint32_t first = uint32_t(std::stoul(range.substr(0, dash)));
            const uint32_t last = dash == std::string::npos ? first : uint32_t(std::stoul(range.substr(dash + 1)));
            for (uint32_t id = first; id <= last; ++id) out[{kind, id}] = member;
        }
    }
    return out;
}

std::map<Key, std::string> EffectiveBindings(const CWndHandler& table) {
    std::map<Key, std::string> out;
    for (int kind = 0; kind < CWndHandler::kKinds + 2; ++kind)
        for (const auto& [id, binding] : table.Bindings(kind)) {
            const char* name = WindowMemberName(binding.function);
            out[{kind, id}] = name ? name : "(unnamed)";
        }
    return out;
}

// A member that records its calls: (window's definition id, p1, p2).
struct MemberCall {
    int defId;
    uint32_t p1, p2;
    bool operator==(const MemberCall&) const = default;
};
std::vector<MemberCall>& MemberCalls() {
    static std::vector<MemberCall> calls;
    return calls;
}
void RecordingMember(CStageProc&, CWndBase* wnd, uint32_t p1, uint32_t p2) {
    MemberCalls().push_back({wnd ? wnd->definitionId : -1, p1, p2});
}
void OtherMember(CStageProc&, CWndBase* wnd, uint32_t p1, uint32_t p2) {
    MemberCalls().push_back({wnd ? -wnd->definitionId : 0, p1, p2});
}

// The names of the members traced as not built since the counter.
std::vector<std::string> NotBuiltTracesSince(uint32_t from) {
    std::vector<std::string> names;
    for (const stage_test::TraceEvent& e : stage_test::TracesSince(from))
        if (e.name == "NotBuiltMember") names.emplace_back(reinterpret_cast<const char*>(e.data));
    return names;
}

void BindForNewProc(WindowLogicHarness& h) {
    h.side().AttachWndHandler();
    h.side().BindWindowEvents();
}

// Handlers of every kind that answer the Lua global `answer` and count their calls.
std::string Handlers(const char* function) {
    std::string out;
    for (const char* event : {"OnCommand", "OnEditInput", "OnTooltip", "OnCommandEx", "OnFocus", "OnEnter"})
        out += std::string(" ") + event + "=\"" + function + "\"";
    return out;
}

}  // namespace

TEST(WindowBindings, TheEffectiveTableIsTheWrittenTableWithLaterRowsReplacingEarlierOnes) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.Run("ASSIST_LIST_RES_ID = 12345"));
    BindForNewProc(h);
    size_t rows = 0;
    const std::map<Key, std::string> expected = ExpectedBindings(12345, &rows);
    EXPECT_EQ(rows, 94u) << "every row of the written table";
    const std::map<Key, std::string> effective = EffectiveBindings(h.side().wndHandler());
    EXPECT_EQ(effective, expected);
    EXPECT_EQ(h.side().wndHandler().BindingCount(), expected.size());
    EXPECT_TRUE(h.side().wndHandler().bound);
    // The two places where a later row replaces an earlier one, and the two ids it leaves.
    const struct {
        int kind;
        uint32_t id;
        const char* member;
    } replaced[] = {
        {5, 12527, "TipItemSlot"},         {5, 3035, "TipLabelledPair"},      {1, 545, "OnSkillSlotClick"},
        {1, 546, "OnSkillSlotClick"},      {1, 547, "OnSkillSlotClick"},      {1, 548, "OnSkillClassSelect"},
        {1, 549, "OnSkillClassSelect"},    {1, 510, "OnTargetCommand"},       {9, 510, "OnTargetMagic"},
        {5, 12345, "TipAssistListRow"},
    };
    for (const auto& c : replaced) {
        auto it = effective.find({c.kind, c.id});
        ASSERT_NE(it, effective.end()) << c.kind << "/" << c.id;
        EXPECT_EQ(it->second, c.member) << c.kind << "/" << c.id;
    }
}

TEST(WindowBindings, EventsOfRealWindowsReachTheirMembersAfterTheLuaHandler) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(R"(<window id="853" class="1" style="1" range="0,0,20,20" fcolor="1")" +
                              Handlers("Answer") + R"(/>
<window id="3003" class="1" style="1" range="0,0,20,20" fcolor="1")" + Handlers("Answer") + R"(/>
<window id="8301" class="1" style="1" range="0,0,20,20" fcolor="1")" + Handlers("Answer") + R"(/>)"));
    ASSERT_TRUE(h.Run("answer = 1 answered = 0 function Answer(handle, id, p1, p2) answered = answered + 1 return answer end"));
    BindForNewProc(h);
    CWndHandler& table = h.side().wndHandler();
    CWndBase* target = h.Open(853, nullptr, &table);
    CWndBase* preset = h.Open(3003, nullptr, &table);
    CWndBase* probe = h.Open(8301, nullptr, &table);
    ASSERT_TRUE(target && preset && probe);

    // 853 and 3003: OnTooltip runs each id's member; both are built and trace nothing (an
    // unbuilt member would trace its name once); OnCommandEx is bound to neither.
    ForgetNotBuiltMemberTraces();
    uint32_t from = GetTraceRing().Counter();
    h.Fire(target, 5, 0, 0);
    h.Fire(target, 9, 0, 0);
    h.Fire(preset, 5, 0, 0);
    h.Fire(target, 5, 0, 0);  // traced once only
    EXPECT_EQ(NotBuiltTracesSince(from), std::vector<std::string>{});

    // A handler answering 0 ends the event before the member; every kind 1 to 19 reaches one,
    // kinds 0, 20 and above (and negative ones) none.
    MemberCalls().clear();
    for (int kind = 1; kind < CWndHandler::kKinds; ++kind) table.Bind(kind, 8301, RecordingMember);
    ASSERT_TRUE(h.Run("answer = 0 answered = 0"));
    h.Fire(probe, 1, 7, 8);
    EXPECT_TRUE(MemberCalls().empty()) << "the Lua handler answered 0";
    EXPECT_EQ(h.Number("answered"), 1) << "the handler ran";
    ASSERT_TRUE(h.Run("answer = 1"));
    for (int kind : {0, 20, 21, 25, -1}) h.Fire(probe, kind, uint32_t(kind), 0);
    EXPECT_TRUE(MemberCalls().empty());
    for (int kind = 1; kind < CWndHandler::kKinds; ++kind) h.Fire(probe, kind, uint32_t(kind), 100);
    ASSERT_EQ(MemberCalls().size(), 19u);
    for (uint32_t k = 1; k < 20; ++k) EXPECT_EQ(MemberCalls()[k - 1], (MemberCall{8301, k, 100}));

    // Binding the same kind and id twice keeps the second.
    MemberCalls().clear();
    table.Bind(1, 8301, OtherMember);
    h.Fire(probe, 1, 3, 4);
    EXPECT_EQ(MemberCalls(), (std::vector<MemberCall>{{-8301, 3, 4}}));
}

namespace {

int SeamsSoFar(lua_State* L) {
    std::string names;
    for (const auto& call : stage_test::SeamCalls())
        if (call.name.rfind("Robot", 0) == 0) names += (names.empty() ? "" : " ") + call.name;
    lua_pushstring(L, names.c_str());
    return 1;
}
int BindingsSoFar(lua_State* L) {
    lua_pushnumber(L, double(GetStageWindowUi().wndHandler().BindingCount()));
    return 1;
}

}  // namespace

TEST(WindowBindings, BindWindowEventsLoadsTheAutoPlayDataThenCallsTheScriptsThenBinds) {
    WindowLogicHarness h(false);
    h.MakeProc(/*recordingRecords=*/true);
    stage_test::SeamCalls().clear();
    lua_State* L = GetLuaObj()->state();
    lua_register(L, "seams_so_far", SeamsSoFar);
    lua_register(L, "bindings_so_far", BindingsSoFar);
    // Each script function notes what happened before it; the window globals are set by the
    // functions that make the windows, and changed by the next ones (read at the step's moment).
    ASSERT_TRUE(h.Run(R"(
trail = {}
function CreateMainWnd(n) trail[#trail + 1] = 'CreateMainWnd ' .. seams_so_far() .. ' ' .. bindings_so_far() end
function CreateTuitionWnd()
  trail[#trail + 1] = 'CreateTuitionWnd ' .. bindings_so_far()
  WND_TUTIONWINDOW = 41
end
function TuitionResetTips()
  trail[#trail + 1] = 'TuitionResetTips ' .. bindings_so_far()
  WND_TUTIONWINDOW = 43
  WND_CHAR_INFO = 42
  ASSIST_LIST_RES_ID = 777
end
)"));
    BindForNewProc(h);
    std::vector<std::string> trail;
    for (int i = 1; h.True("trail[" + std::to_string(i) + "] ~= nil"); ++i)
        trail.push_back(h.Text("trail[" + std::to_string(i) + "]"));
    EXPECT_EQ(trail, (std::vector<std::string>{"CreateMainWnd RobotLoad 0", "CreateTuitionWnd 0", "TuitionResetTips 0"}));
    EXPECT_EQ(stage_test::SeamCallsOf("RobotLoad").size(), 1u);
    const CWndHandler& table = h.side().wndHandler();
    const size_t all = table.BindingCount();
    EXPECT_EQ(h.side().tuitionWnd, 41u) << "read before TuitionResetTips";
    EXPECT_EQ(h.side().charInfoWnd, 42u);
    ASSERT_NE(table.Find(5, 777), nullptr);
    EXPECT_STREQ(WindowMemberName(table.Find(5, 777)->function), "TipAssistListRow");

    // The global is read when the step runs: changing it later rebinds nothing.
    ASSERT_TRUE(h.Run("ASSIST_LIST_RES_ID = 778"));
    EXPECT_NE(table.Find(5, 777), nullptr);
    EXPECT_EQ(table.Find(5, 778), nullptr);

    // Without the global (or with one that is no number) that row binds nothing.
    ASSERT_TRUE(h.Run("function TuitionResetTips() end"));
    for (const char* missing : {"nil", "'list'"}) {
        ASSERT_TRUE(h.Run(std::string("ASSIST_LIST_RES_ID = ") + missing));
        BindForNewProc(h);
        EXPECT_EQ(table.BindingCount(), all - 1) << missing;
        for (const auto& [id, binding] : table.Bindings(5))
            EXPECT_STRNE(WindowMemberName(binding.function), "TipAssistListRow") << id;
    }

    // A script without the window functions: the failing calls are reported and the bindings are
    // still made.
    ASSERT_TRUE(h.Run("CreateMainWnd = nil CreateTuitionWnd = nil TuitionResetTips = nil ASSIST_LIST_RES_ID = 777"));
    BindForNewProc(h);
    EXPECT_EQ(table.BindingCount(), all);
    EXPECT_TRUE(table.bound);
}

TEST(WindowBindings, TheScriptsNotifyReferenceReachesTheMembersWhileAProcLivesAndIsNeverAnAddress) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(R"(<window id="8400" class="1" style="1" range="0,0,20,20" fcolor="1" OnCommand="Count"/>)"));
    ASSERT_TRUE(h.Run(R"(
handled = 0
function Count(handle, id, p1, p2) handled = handled + 1 return 1 end
function CreateMainWnd(n)
  notify = n
  main = window.create(8400, 0, 0, n)
  forged = window.create(8400, 0, 0, n + 1000003)
end)"));
    BindForNewProc(h);
    const double notify = h.Number("notify");
    EXPECT_GT(notify, 0);
    EXPECT_LT(notify, 2147483648.0);
    CWndBase* main = h.ui().Wnd().GetWnd(WndHandle(h.Number("main")));
    CWndBase* forged = h.ui().Wnd().GetWnd(WndHandle(h.Number("forged")));
    ASSERT_TRUE(main && forged);
    EXPECT_EQ(main->notify, static_cast<IWndNotify*>(&h.side().wndHandler()));
    EXPECT_EQ(forged->notify, static_cast<IWndNotify*>(luawnd::GetWndNotify())) << "a forged number: the Lua notify";

    MemberCalls().clear();
    h.side().wndHandler().Bind(1, 8400, RecordingMember);
    h.Fire(main, 1, 5, 6);
    h.Fire(forged, 1, 7, 8);
    EXPECT_EQ(MemberCalls(), (std::vector<MemberCall>{{8400, 5, 6}}));
    EXPECT_EQ(h.Number("handled"), 2);

    // The proc ends (and with it its windows). The scripts keep the number: a window made with it
    // now still has the table as its notify, and its events run the Lua handler only.
    h.EndProc();
    EXPECT_EQ(h.ui().Wnd().GetWnd(WndHandle(h.Number("main"))), nullptr);
    ASSERT_TRUE(h.Run("again = window.create(8400, 0, 0, notify)"));
    CWndBase* again = h.ui().Wnd().GetWnd(WndHandle(h.Number("again")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->notify, static_cast<IWndNotify*>(&h.side().wndHandler()));
    h.Fire(again, 1, 9, 9);
    EXPECT_EQ(MemberCalls().size(), 1u);
    EXPECT_EQ(h.Number("handled"), 3);
}
