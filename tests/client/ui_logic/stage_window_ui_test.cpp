// The window side of the stage proc: the window-event table (replacing bindings, lookup per kind
// and id, the Lua handler first), the libraries "game" and "system" registered with the proc,
// the main windows made through Lua with the table as their notify reference, the system lines
// in the chat windows and strips, the windows closed by their Lua names and the test stage's
// tool windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/chat_statics.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace {

// The calls of the bound test members: (member, window's definition id, p1, p2).
struct BoundCall {
    std::string member;
    // The window's definition id, or -1 when the member was called without a window.
    int defId;
    uint32_t p1, p2;
    // Compares all four fields, so a test can check the whole log, order included, with one
    // EXPECT_EQ on the vector.
    bool operator==(const BoundCall&) const = default;
};
// One log for the whole program run, made at the first call. It outlives each test, so the tests
// that read it clear it first.
std::vector<BoundCall>& BoundCalls() {
    static std::vector<BoundCall> calls;
    return calls;
}
// MemberA and MemberB differ only in the letter they record, which tells the tests which of two
// competing bindings was called.
void MemberA(CStageProc&, CWndBase* wnd, uint32_t p1, uint32_t p2) {
    BoundCalls().push_back({"A", wnd ? wnd->definitionId : -1, p1, p2});
}
void MemberB(CStageProc&, CWndBase* wnd, uint32_t p1, uint32_t p2) {
    BoundCalls().push_back({"B", wnd ? wnd->definitionId : -1, p1, p2});
}

// HANDLERS in window 50 is a placeholder that SetUp replaces before loading. Window 30 is left out
// on purpose, as the test-stage test expects that id to be skipped.
const char kWindowsXml[] = R"(<root>
  <window id="40" class="0x104" style="1" range="0,0,200,60" fcolor="1" lines="8" words="40"/>
  <window id="42" class="0x204" style="1" range="0,100,200,40" fcolor="1" lines="2" words="40"/>
  <window id="50" class="1" style="1" range="0,0,50,50" HANDLERS/>
  <window id="51" class="1" style="1" range="0,0,50,50"/>
  <window id="1" class="1" style="1" range="0,0,40,40"/>
  <window id="20" class="1" style="1" range="0,0,40,40"/>
  <window id="61" class="1" style="1" range="0,0,100,20"/>
  <window id="24250" class="1" style="1" range="0,0,100,20"><child>24251</child></window>
  <window id="24251" class="2" style="1" range="0,0,100,20"/>
  <window id="15030" class="1" style="1" range="0,0,100,20"><child>15035</child></window>
  <window id="15035" class="2" style="1" range="0,0,100,20"/>
  <color id="1" normal="255,255,255,255"/>
</root>)";

// Loads the windows above and links the window logic, but makes no stage proc. Tests that need a
// living proc make a StageHarness themselves.
class StageWindowUiTest : public testing::Test {
protected:
    void SetUp() override {
        BoundCalls().clear();
        ClearSystemMessages();
        ui_.StartEventLog();
        std::string xml = kWindowsXml;
        // The 8 is the length of "HANDLERS". If the placeholder were gone from the XML, find would
        // give npos and replace would throw, so the two must be changed together.
        xml.replace(xml.find("HANDLERS"), 8, ui_harness::UiHarness::LogHandlers());
        ASSERT_TRUE(ui_.LoadXml("stage.xml", xml));
        RegisterUiLogicLinks();
    }
    // The binding table and the system messages are reached through global accessors and live
    // longer than the fixture, so bindings made here would otherwise still be there in the next
    // test.
    void TearDown() override {
        RegisterStageUi(nullptr);
        GetStageWindowUi().wndHandler().Clear();
        ClearSystemMessages();
    }
    // Makes a window without a notify object. With a global given, its handle is stored under that
    // Lua name, which is how the stage's code finds windows by name.
    CWndBase* Open(int id, const char* global = nullptr) {
        CWndBase* wnd = ui_.Wnd().CreateWnd(id, 0, 0, nullptr);
        if (wnd && global) GetLuaObj()->SetGlobalInt(global, int(wnd->handle));
        return wnd;
    }
    // Evaluates the expression inside an assignment to a Lua global and reads that back. A script
    // that fails to run also counts as false.
    bool LuaTrue(const std::string& expression) {
        return ui_.RunLua("lua_result = (" + expression + ")") && GetLua().GetGlobalBool("lua_result");
    }
    ui_harness::UiHarness ui_{320, 240};
};

}  // namespace

// The table holds at most one binding per pair of kind and id, so binding the same pair again
// replaces the member and does not add an entry.
TEST(WndHandler, ALaterBindingReplacesAndLookupIsPerKindAndId) {
    CWndHandler table;
    // Bound before the range that contains it, so the later BindRange must win for 12527.
    table.Bind(5, 12527, MemberA);
    table.BindRange(5, 12502, 12551, MemberB);
    table.BindRange(1, 545, 549, MemberA);
    // Overlaps the range above in 545 to 547 only: 546 turns to MemberB while 548 keeps MemberA.
    table.BindRange(1, 539, 547, MemberB);
    table.Bind(1, 510, MemberA);
    table.Bind(9, 510, MemberB);
    // Kinds 0 and 20 lie outside what the table accepts. These binds must be ignored, so they are
    // neither found nor counted.
    table.Bind(0, 7, MemberA);
    table.Bind(20, 7, MemberA);
    struct Case {
        int kind;
        uint32_t id;
        WindowMember expected;
    } cases[] = {
        {5, 12527, MemberB}, {1, 546, MemberB}, {1, 548, MemberA}, {1, 510, MemberA},
        {9, 510, MemberB},   {0, 7, nullptr},   {20, 7, nullptr},  {5, 12552, nullptr},
    };
    for (const Case& c : cases) {
        const WindowBinding* binding = table.Find(c.kind, c.id);
        EXPECT_EQ(binding ? binding->function : nullptr, c.expected) << c.kind << "/" << c.id;
    }
    // Ranges include both ends: 12502 to 12551 gives 50 ids, 539 to 549 gives 11 after the
    // overlap, and id 510 counts twice because it is bound for kinds 1 and 9.
    EXPECT_EQ(table.BindingCount(), 50u + 11u + 2u) << "12527 and 539..549 once each";
}

// The answer 1 says nothing about whether a member ran, so the log of calls has to prove that.
TEST(WndHandler, NotifyCallsTheMemberOnTheLivingProcAndAlwaysAnswersOne) {
    BoundCalls().clear();
    CWndHandler table;
    table.Bind(1, 40, MemberA);
    // A bare window outside the window manager is enough, since the member only reads its
    // definition id.
    CWndBase window;
    window.definitionId = 40;
    EXPECT_EQ(table.OnNotify(&window, 1, 40, 3, 4), 1);
    EXPECT_TRUE(BoundCalls().empty()) << "no proc lives";
    {
        // The proc lives only inside this block. The same event that did nothing above now reaches
        // MemberA.
        stage_test::StageHarness h;
        EXPECT_EQ(table.OnNotify(&window, 1, 40, 3, 4), 1);
        EXPECT_EQ(table.OnNotify(&window, 2, 40, 5, 6), 1) << "another kind";
        EXPECT_EQ(table.OnNotify(&window, 1, 41, 5, 6), 1) << "another id";
        EXPECT_EQ(table.OnNotify(&window, 20, 40, 5, 6), 1);
        // Kinds -1 and 20 must be turned away before any lookup by kind, and still answer 1.
        EXPECT_EQ(table.OnNotify(&window, -1, 40, 5, 6), 1);
    }
    // Of all the events sent, only the first one inside the block matches kind 1 and id 40 with a
    // living proc.
    EXPECT_EQ(BoundCalls(), (std::vector<BoundCall>{{"A", 40, 3, 4}}));
}

TEST_F(StageWindowUiTest, TheProcRegistersGameAndSystemAndGameLogoutLeavesTheWorld) {
    // Making the proc is what registers the two Lua libraries, so it has to come before the first
    // script.
    stage_test::StageHarness h;
    EXPECT_TRUE(LuaTrue("type(game) == 'table' and type(system) == 'table'"));
    EXPECT_TRUE(LuaTrue("type(game.logout) == 'function' and type(game.addsystemmessage) == 'function'"));
    stage_test::RequestCapture capture;
    ASSERT_TRUE(ui_.RunLua("game.logout()"));
    ASSERT_EQ(capture.frames().size(), 1u) << "no own character: only out-id 17";
    // Both numbers are two bytes, low byte first: 2 matches the two bytes that follow, and 17 is
    // the out-id.
    EXPECT_EQ(capture.frames()[0], (std::vector<uint8_t>{2, 0, 17, 0}));
    // The logout only asks for the change. The login proc is still pending here, as nothing has
    // carried out the switch.
    EXPECT_EQ(h.manager.pendingKind_, kProcLogin);
    ASSERT_TRUE(ui_.RunLua("game.addsystemmessage(165)"));
    ASSERT_EQ(GetSystemMessages().size(), 1u);
    EXPECT_EQ(GetSystemMessages()[0].kind, 7) << "a system line of the system kind";
    // pcall turns the Lua error into a result, so RunLua itself succeeds and the message can be
    // read. The plain search below finds the text wherever it stands in the message.
    ASSERT_TRUE(ui_.RunLua("ok, message = pcall(game.addsystemmessage)"));
    EXPECT_TRUE(LuaTrue("not ok and string.find(message, 'Not enough parameters', 1, true) ~= nil"));
}

TEST_F(StageWindowUiTest, TheMainWindowsAreMadeWithTheTableAsTheirNotifyAndTheLuaHandlerRunsFirst) {
    // These functions must exist before Init, which calls them. Each adds its name to order, and
    // CreateMainWnd passes the notify number it is given on to window.create, as a real script
    // would.
    ASSERT_TRUE(ui_.RunLua(
        "order = '' "
        "function CreateMainWnd(n) order = order .. 'main ' notify = n main = window.create(50, 0, 0, n) end "
        "function CreateTuitionWnd() order = order .. 'tuition ' WND_TUTIONWINDOW = 77 end "
        "function TuitionResetTips() order = order .. 'tips' end "
        "WND_CHAR_INFO = 88"));
    stage_test::StageHarness h;
    h.stage().Init();
    StageWindowUi& side = GetStageWindowUi();
    EXPECT_TRUE(LuaTrue("order == 'main tuition tips'"));
    // The script only sees a number. It must resolve to the table itself, cast to IWndNotify so
    // that the same base pointer is compared.
    EXPECT_EQ(GetScriptRefs().Resolve<IWndNotify>(GetLua().GetGlobalNumber("notify"), ScriptRefKind::NotifyObject),
              static_cast<IWndNotify*>(&side.wndHandler()));
    // Init reads the handles the scripts left in their globals. 77 and 88 are made-up numbers that
    // only show which global ends up in which field.
    EXPECT_EQ(side.tuitionWnd, 77u);
    EXPECT_EQ(side.charInfoWnd, 88u);
    EXPECT_TRUE(side.wndHandler().bound);
    CWndBase* main = ui_.Wnd().GetWnd(GetLua().GetGlobalNumber("main"));
    ASSERT_NE(main, nullptr);
    // Bound after Init, so the binding is added to the table the window already uses as its notify
    // object.
    side.wndHandler().Bind(1, 50, MemberA);
    // The Lua handler runs first and lets the event through, so MemberA gets 7 and 8. With the
    // handler's result set to 0 below, the second event stops in Lua.
    main->FireEvent(1, 7, 8);
    ui_.SetEventResult("OnCommand", 0);
    main->FireEvent(1, 9, 10);
    EXPECT_EQ(BoundCalls(), (std::vector<BoundCall>{{"A", 50, 7, 8}})) << "a handler answering 0 ends the event";
    // Both events reached the Lua handler, though only one reached the table.
    EXPECT_EQ(ui_.EventNames(), "OnCommand OnCommand");
}

TEST_F(StageWindowUiTest, SystemLinesGoToTheChatWindowsTheirFiltersShowAndElseToStdout) {
    // With no chat window open the line is kept in the list that GetSystemMessages returns.
    CStageProc::AddSystemMessage("no window yet", 7);
    ASSERT_EQ(GetSystemMessages().size(), 1u);
    EXPECT_EQ(GetSystemMessages()[0].text, "no window yet");
    ClearSystemMessages();
    CWndChatStatic* chats[4];
    // All four windows share definition 40 and differ only in the Lua global that names them,
    // WND_CHAT_CONTENT_0 to WND_CHAT_CONTENT_3.
    for (int i = 0; i < 4; ++i) {
        chats[i] = dynamic_cast<CWndChatStatic*>(Open(40, ("WND_CHAT_CONTENT_" + std::to_string(i)).c_str()));
        ASSERT_NE(chats[i], nullptr);
    }
    auto* strip = dynamic_cast<CWndExpGoldStatic*>(Open(42, "WND_EXPGOLD"));
    auto* stripBack = dynamic_cast<CWndExpGoldStatic*>(Open(42, "WND_EXPGOLDBACK"));
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(stripBack, nullptr);
    ASSERT_TRUE(ui_.RunLua("ShowObjMsg = true ShowCharExpMsg = true ShowSkillExpMsg = true"));
    GetStageWindowUi().AttachWndHandler();
    CStageProc::AddSystemMessage("refused", 7);
    CStageProc::AddSystemMessage("gold", 3);
    CStageProc::AddSystemMessage("beyond the filter", 8);
    // With the third argument 1 the line is not sent to every chat window, and none of the four
    // shows it here.
    CStageProc::AddSystemMessage("current only", 7, 1);
    EXPECT_TRUE(GetSystemMessages().empty()) << "the chat windows took the lines";
    for (CWndChatStatic* chat : chats) {
        // Four lines were sent, but only the first two are expected in each window. The other two
        // must not fall back to the message list either.
        ASSERT_EQ(chat->LineCount(), 2);
        EXPECT_EQ(chat->lines[0].text, "refused") << "without a text 195 the line is the text itself";
        EXPECT_EQ(chat->lines[1].text, "gold");
    }
    EXPECT_EQ(strip->LineCount(), 1) << "kind 3 runs along both strips";
    EXPECT_EQ(stripBack->LineCount(), 1);
}

TEST_F(StageWindowUiTest, MapWindowsCloseByTheirLuaNamesAndIds) {
    CWndBase* quest = Open(51, "WND_QUEST");
    CWndBase* make = Open(51, "WND_MAKE");
    CWndBase* byId = Open(20);
    ASSERT_TRUE(quest && make && byId);
    // The handles are copied now because the window pointers must not be used once the windows are
    // destroyed. A lookup by handle then shows whether a window is gone.
    const WndHandle makeHandle = make->handle, byIdHandle = byId->handle;
    // Hiding keeps the window alive, so quest may still be read afterwards.
    CStageProc::HideWndIfShown("WND_QUEST");
    EXPECT_FALSE(quest->visible);
    CStageProc::HideWndIfShown("WND_NONE");
    // Destroying by name also sets the Lua global to nil. That is why the second call below finds
    // nothing and answers false.
    EXPECT_TRUE(CStageProc::DestroyWndByName("WND_MAKE"));
    EXPECT_EQ(ui_.Wnd().GetWnd(makeHandle), nullptr);
    EXPECT_TRUE(LuaTrue("WND_MAKE == nil"));
    EXPECT_FALSE(CStageProc::DestroyWndByName("WND_MAKE")) << "closed already";
    EXPECT_FALSE(CStageProc::DestroyWndByName("WND_NONE"));
    const WndHandle saleTrade = Open(51, "WND_SALE_TRADE")->handle;
    CStageProc::CloseSaleTradeWnd();
    EXPECT_EQ(ui_.Wnd().GetWnd(saleTrade), nullptr);
    EXPECT_TRUE(LuaTrue("WND_SALE_TRADE == nil"));
    CStageProc::CloseSaleTradeWnd();  // closed already: nothing happens
    // This takes a definition id, not a handle, so it finds the window that was opened without a
    // Lua name.
    CStageProc::DestroyWndById(20);
    EXPECT_EQ(ui_.Wnd().GetWnd(byIdHandle), nullptr);
    CStageProc::DestroyWndById(12970);  // none open: nothing happens
    ASSERT_TRUE(ui_.RunLua("closed = 0 function DoRouletteClose() closed = closed + 1 end"));
    CStageProc::CallWndFunction("DoRouletteClose");
    CStageProc::CallWndFunction("CloseActBoardWnd");  // missing: only reported
    EXPECT_EQ(GetLua().GetGlobalInt("closed"), 1);
}

// The partner's name window (24250) opens with the line as given; without an own character the
// head-text popup opens nothing; the pet-fusion preview's result line fills the open result window.
TEST_F(StageWindowUiTest, PartnerNameAndPetPreviewLines) {
    // Collects the text shown in each open window 24250, so the size of the result is also the
    // number of popups.
    auto popups = [&] {
        std::vector<std::string> lines;
        for (WndHandle handle : ui_.Wnd().TopDownOrder())
            if (CWndBase* w = ui_.Wnd().GetWnd(handle); w && w->definitionId == 24250)
                if (auto* text = dynamic_cast<CWndStatic*>(ui_.Wnd().FindChild(w->handle, 24251)))
                    lines.push_back(text->ShownText());
        return lines;
    };
    // A printf-style formatter would take the "% W" in this name for a conversion, so the text
    // only survives if it is passed on as plain data.
    CStageProc::OpenPartnerNameWnd("Partner 100% Wren");
    EXPECT_EQ(popups(), (std::vector<std::string>{"Partner 100% Wren"})) << "the line is not formatted again";
    CStageProc::ShowHeadTextPopup("look");
    // The one popup counted is the partner's name window from before, which is still open.
    EXPECT_EQ(popups().size(), 1u) << "no own character: no popup";
    CStageProc::ShowPetPreviewResult("no window: nothing");
    CWndBase* result = Open(15030, "WND_FUSE_PET_PREVIEW_RES");
    ASSERT_NE(result, nullptr);
    CStageProc::ShowPetPreviewResult("Fluffy Drake");
    auto* line = dynamic_cast<CWndStatic*>(ui_.Wnd().FindChild(result->handle, 15035));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ShownText(), "Fluffy Drake");
}

TEST_F(StageWindowUiTest, TheTestStageOpensItsToolWindowsWithItsHandler) {
    CStageProc::StartTestStage();
    StageWindowUi& side = GetStageWindowUi();
    std::vector<int> opened;
    CWndBase* console = nullptr;
    for (int id : {1, 20, 30, 61}) {
        // Parent 0 searches the top-level windows. A tool window without a definition is skipped,
        // so the list checked below says which ones really opened.
        CWndBase* wnd = ui_.Wnd().FindChild(0, id);
        if (!wnd) continue;
        opened.push_back(id);
        if (id == 61) console = wnd;
        // The counter belongs to one handler shared by all the tool windows, so each window is
        // checked by the difference of one and not by a total.
        const int before = side.testWndHandler().events;
        EXPECT_EQ(wnd->FireEvent(1, 0, 0), 1);
        EXPECT_EQ(side.testWndHandler().events, before + 1) << "window " << id << " reports to the test handler";
    }
    EXPECT_EQ(opened, (std::vector<int>{1, 20, 61})) << "window 30 has no definition here";
    ASSERT_NE(console, nullptr);
    // Window 61 is centred and sits 28 above the bottom edge: on the 320 by 240 screen, at a width
    // of 100, that gives left 110 and top 212.
    EXPECT_EQ(console->left, (WndScreenSize(true) - console->Width()) / 2);
    EXPECT_EQ(console->top, WndScreenSize(false) - 28);
}

// The own character back to normal closes the gathering and making windows through their
// scripts: the gathering window only while WND_GATHERING names a window (with text 346 as a
// system line), and neither without the own character; the own head text fades either way.
TEST(StageWindowUiClosing, GatherAndMakeWindowsCloseThroughTheirScriptsForTheOwnCharacter) {
    // calls lists the Lua calls in the order they are expected, and lines holds each system line
    // as text/kind, so "T346/7" is text 346 in the system kind.
    struct Case {
        bool own, gathering;
        std::vector<std::string> calls;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {true, true, {"HideGatherWnd()", "HideMakeWnd()"}, {"T346/7"}},
        {true, false, {"HideMakeWnd()"}, {}},
        {false, true, {}, {}},
    };
    for (const Case& c : cases) {
        // A new harness for each case keeps windows, Lua globals and the own character from
        // carrying over.
        window_logic_test::WindowLogicHarness h;
        h.UseTexts({346});
        ASSERT_TRUE(h.LoadWindows(R"(<window id="51" class="1" style="1" range="0,0,50,50"/>)"));
        CSprite* text = nullptr;
        if (c.own) {
            CPlayerObject* own = h.EnterOwnCharacter();
            ASSERT_NE(own, nullptr);
            text = h.sprites().CreateBareObject(0x80000004, own->handle, 0, 0, 0, 0);
            ASSERT_NE(text, nullptr);
            // The head text is a separate sprite that the character only refers to by handle, so
            // the test links the two by hand.
            own->headText = text->handle;
        }
        // A global of 0 names no window and must count the same as a closed gathering window.
        if (c.gathering) ASSERT_NE(h.Open(51, "WND_GATHERING"), nullptr);
        else ASSERT_TRUE(h.Run("WND_GATHERING = 0"));
        ClearSystemMessages();
        // Drops what the set-up recorded, so that only the two hide calls below are compared.
        h.ForgetRecordedCalls();
        CStageProc::HideGatherWnd();
        CStageProc::HideMakeWnd();
        EXPECT_EQ(h.RecordedCalls(), c.calls) << c.own << c.gathering;
        std::vector<std::string> lines;
        for (const SystemMessage& m : GetSystemMessages()) lines.push_back(m.text + "/" + std::to_string(m.kind));
        EXPECT_EQ(lines, c.lines) << c.own << c.gathering;
        // The sprite is not deleted at once but only flagged for removal, so it can still be read
        // here. This holds for both cases with an own character, with or without a gathering
        // window.
        if (text) EXPECT_TRUE(text->updateFlags & kUpdateRemove) << "the head text fades out";
        ClearSystemMessages();
    }
}
