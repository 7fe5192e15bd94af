// The test stage in a running window manager: its set-up (map 999 when none is named, the test
// character, the tool windows and their edits, the message-check panel), the look buttons and
// the test input keys as one table against the look values, the typed parts, the colour pick of
// a frame pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "client/ui/lua/lua_obj.h"
#include "client/data/tables/chardef.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/ui_logic/test_stage/test_stage.h"
#include "client/ui_logic/test_stage/test_wnd_handler.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/util/text_convert.h"
#include "gfx/things/things_manager.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace test_stage_test {

using window_logic_test::WindowLogicHarness;

constexpr const char* kToolWindows = R"(window 1 size=60,20
window 20 size=200,100
  controls 21 class=2 at=0,0 size=100,16
  controls 25 class=2 at=0,20 size=40,16
  controls 28 class=2 at=50,20 size=40,16
window 30 size=400,200
  controls 32-56 class=3 at=0,0 size=40,16 step=44,0
  controls 82-84 class=2 at=0,20 size=20,16 step=22,0
  controls 92-96 class=3 at=0,40 size=40,16 step=44,0
window 61 size=300,24
  controls 62 class=3 at=0,0 size=300,20
window 20046 size=200,100
  controls 20047 class=2 at=0,0 size=200,16
  controls 20051 class=3 at=0,20 size=200,16
window 20049 size=100,40
window 20001 size=300,200
  controls 20003 class=3 at=0,100 size=60,16
  controls 20004 class=6 at=62,100 size=12,16
  controls 20007 class=3 at=0,0 size=20,16
  controls 20008 class=6 at=22,0 size=10,16
  controls 20010 class=3 at=34,0 size=20,16
  controls 20011 class=6 at=56,0 size=10,16
  controls 20013 class=3 at=68,0 size=20,16
  controls 20014 class=6 at=90,0 size=10,16
  controls 20016 class=3 at=102,0 size=20,16
  controls 20017 class=6 at=124,0 size=10,16
  controls 20019 class=3 at=136,0 size=20,16
  controls 20020 class=6 at=158,0 size=10,16
  controls 20022 class=3 at=170,0 size=20,16
  controls 20023 class=6 at=192,0 size=10,16
  controls 20025 class=3 at=204,0 size=20,16
  controls 20026 class=6 at=226,0 size=10,16
  controls 20028 class=3 at=238,0 size=20,16
  controls 20029 class=6 at=260,0 size=10,16
  controls 20033 class=2 at=0,20 size=200,16
  controls 20035 class=2 at=0,40 size=200,16
  controls 20038 class=5 at=0,60 size=20,16
  controls 20039-20042 class=2 at=22,60 size=20,16 step=22,0
  controls 20043 class=5 at=110,60 size=20,16
  controls 20044 class=2 at=132,60 size=20,16
icon id=5001 dir=wnd normal=a attrib=0x400 basebias=0xFE3F basecolor=0xF81F baserange=0x85 maskbias=0x1F0102 maskcolor=0x7E0 maskrange=12
window 20100 size=300,200
  controls 20102 class=3 at=0,0 size=60,16
  controls 20104 class=2 at=0,20 size=20,16
  controls 20105 class=6 at=22,20 size=12,16
  controls 20108 class=3 at=0,40 size=30,16
  controls 20109 class=6 at=32,40 size=12,16
  controls 20111 class=3 at=50,40 size=30,16
  controls 20112 class=6 at=82,40 size=12,16
  controls 20114 class=3 at=100,40 size=30,16
  controls 20115 class=6 at=132,40 size=12,16
  controls 20117 class=2 at=0,60 size=80,16
  controls 20119 class=3 at=0,80 size=30,16
  controls 20120 class=6 at=32,80 size=12,16
  controls 20122 class=3 at=50,80 size=30,16
  controls 20123 class=6 at=82,80 size=12,16
  controls 20127 class=2 at=0,100 size=200,16
)";

// Two bodies with three and two hair styles, two hair colours, three skin colours, two rides and
// two looks in each of the seven part lists.
constexpr const char* kCharDef = R"(<?xml version="1.0"?><root>
<boy number="1100"/><bhair><number>1</number><number>2</number><number>3</number></bhair>
<girl number="1000"/><ghair><number>7</number><number>8</number></ghair>
<hcolor color="1"/><hcolor color="2"/>
<scolor color="1"/><scolor color="2"/><scolor color="3"/>
<ride number="1400" height="12" layer="1" type="0"/><ride number="1500" height="20" layer="2" type="1"/>
<head><number>101</number></head><head><number>102</number></head>
<right><number>111</number></right><right><number>112</number></right>
<left><number>121</number></left><left><number>122</number></left>
<body><number>131</number></body><body><number>132</number></body>
<feet><number>141</number></feet><feet><number>142</number></feet>
<back><number>151</number></back><back><number>152</number></back>
<hands><number>161</number></hands><hands><number>162</number></hands>
<bubble_group number="1" lbubble="1" mbubble="2" bbubble="3"/>
<bubble_group number="2" lbubble="90" mbubble="1" bbubble="1"/>
<bubble_data number="1" obdnum="9001" toffsetx="2" toffsety="-3" tcolor="1193046"/>
<bubble_data number="2" obdnum="9002" toffsetx="4" toffsety="5" tcolor="255"/>
<bubble_data number="3" obdnum="9099" toffsetx="0" toffsety="0" tcolor="0"/>
</root>)";

// The bubbles' picture objects (9099 has none) and the cursors 1 (plain) and 26 (a pick armed).
constexpr const char* kBubbleObjects = "[OBJECT]\nSequence = 9001\nProcess = 0x1002\n"
                                       "[OBJECT]\nSequence = 9002\nProcess = 0x1002\n"
                                       "[OBJECT]\nSequence = 1\nDirectory = cur\nSprite = Wait W0\n"
                                       "[OBJECT]\nSequence = 26\nDirectory = cur\nSprite = Wait W1\n";

// A fixed text as the windows show it: in the game's character set.
std::string Shown(const char* utf8) {
    std::string out;
    return Utf8ToAnsiString(out, utf8) ? out : std::string("(no conversion)");
}

class TestStageTest : public testing::Test {
protected:
    void SetUp() override {
        FreeCharDefTables();
        const std::string path = dir.path() + "/chardef.xml";
        std::ofstream(path) << kCharDef;
        LoadCharDefTables(path.c_str());
        ASSERT_EQ(datas::GetSlotLookCount(6), 2);
        ASSERT_TRUE(h.GenerateWindows(kToolWindows));
        h.stage().spriteManager_ = &h.sprites();
        const std::string objects = dir.path() + "/objects.def";
        std::ofstream(objects) << kBubbleObjects;
        ASSERT_GE(LoadThingsFile(objects.c_str()), 0);
    }
    void TearDown() override {
        FreeAllThings();
        FreeCharDefTables();
    }
    CTestWndHandler& handler() { return h.side().testWndHandler(); }
    TestStage& stage() { return handler().stage(); }
    void Start(int map = 0, int mode = 1) {
        h.stage().startArgs[0] = map;
        h.stage().startArgs[1] = mode;
        CStageProc::StartTestStage();
    }
    CWndBase* Tool(int defId, int control) {
        for (WndHandle w : stage().tools)
            if (CWndBase* wnd = GetLuaWindowManager()->GetWnd(w); wnd && wnd->definitionId == defId)
                return h.Child(wnd, control);
        return nullptr;
    }
    std::string Text(int defId, int control) { return WindowLogicHarness::ControlText(Tool(defId, control)); }
    void Type(int control, const char* text) {
        auto* edit = dynamic_cast<CWndEdit*>(Tool(30, control));
        ASSERT_NE(edit, nullptr) << control;
        edit->SetText(text);
        h.Fire(edit, kWndOnEditInput, 0, 0);
    }
    void Press(int control) {
        CWndBase* button = Tool(30, control);
        if (!button) button = Tool(20, control);
        // Buttons the fixture leaves out are pressed through the window itself.
        if (!button) button = GetLuaWindowManager()->GetWnd(stage().tools[2]);
        ASSERT_NE(button, nullptr);
        handler().OnNotify(button, kWndOnCommand, control, 0, 0);
    }
    testing_support::TempDir dir;
    WindowLogicHarness h;
};

TEST_F(TestStageTest, StartEntersItsMapPlacesTheCharacterAndFillsTheTools) {
    struct Case {
        int map, mode;
        uint32_t entered;
    };
    for (const Case& c : {Case{0, 1, 999}, Case{7, 1, 7}, Case{0, 2, 999}}) {
        SCOPED_TRACE(c.map * 10 + c.mode);
        Start(c.map, c.mode);
        EXPECT_EQ(h.stage().currentMapId, c.entered);
        EXPECT_TRUE(h.stage().updateState == &CStageProc::TestUpdate);
        EXPECT_TRUE(h.stage().drawState == &CStageProc::DrawInGame);
        CCharObject* ch = stage().Character();
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(h.stage().OwnCharacter(), ch);
        EXPECT_EQ(h.sprites().mainPlayer, ch->handle);
        EXPECT_EQ(ch->x, 400 * 65536);
        EXPECT_EQ(ch->y, 300 * 65536);
        EXPECT_TRUE(ch->dollLayers());
        // The first look of each list, applied as shape ids through the layer order.
        for (int part = 0; part < 7; ++part) EXPECT_EQ(Text(30, 32 + 4 * part), std::to_string(101 + 10 * part));
        EXPECT_EQ(Text(30, 93), "111");
        EXPECT_EQ(Text(30, 94), "121");
        const CharLook look = ch->look();
        // Only the extras of parts 1 and 2 are typed (and become shape ids); the others keep
        // the list's first entry.
        const int partOfLayer[7] = {0, 3, 1, 2, 6, 4, 5};
        for (int layer = 0; layer < 7; ++layer) {
            const int part = partOfLayer[layer];
            const int32_t id = 20000 + 101 + 10 * part;
            const int32_t extra = part == 1 || part == 2 ? id : 101 + 10 * part;
            EXPECT_EQ(look.GetSlot(layer), (CharLookPair{id, extra})) << "layer " << layer;
        }
        EXPECT_EQ(look.GetSlot(7), CharLookPair{});
        // The window shows the name in Big5 (Python's codecs: "單手攻擊".encode("big5")).
        EXPECT_EQ(Text(20, 21), "\xb3\xe6\xa4\xe2\xa7\xf0\xc0\xbb");
        EXPECT_EQ(Text(20, 25), "100");
        CWndBase* console = GetLuaWindowManager()->GetWnd(stage().tools[3]);
        ASSERT_NE(console, nullptr);
        EXPECT_EQ(console->left, (WndScreenSize(true) - console->Width()) / 2);
        EXPECT_EQ(console->top, WndScreenSize(false) - 28);
        // The message-check mode hides the tools and shows the text panel.
        EXPECT_EQ(console->visible != 0, c.mode == 1);
        CWndBase* panel = GetLuaWindowManager()->FindChild(0, 20046);
        EXPECT_EQ(panel != nullptr, c.mode == 2);
        if (panel) {
            CWndBase* edit = h.Child(panel, 20051);
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->style & 0x800000);
            // Typed text shows in the panel's text.
            dynamic_cast<CWndEdit*>(edit)->SetText("[color=red]hello");
            h.Fire(edit, kWndOnEditInput, 0, 0);
            EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(panel, 20047)), "[color=red]hello");
        }
        // A second start (another test) begins again from the initial values.
        for (WndHandle w : stage().tools) GetLuaWindowManager()->DestroyWnd(w);
        if (panel) GetLuaWindowManager()->DestroyWnd(panel->handle);
        if (CWndBase* second = GetLuaWindowManager()->FindChild(0, 20049)) GetLuaWindowManager()->DestroyWnd(second->handle);
    }
}

// Key rows of the fixture's input: the slots pressed and held this tick.
class ScriptedKeys : public CommandKeyInput {
public:
    std::vector<int> pressed, held;
    bool Down(int slot) override { return std::count(held.begin(), held.end(), slot) > 0; }
    bool Pressed(int slot) override { return std::count(pressed.begin(), pressed.end(), slot) > 0; }
    bool CancelPressed() override { return false; }
};

class RecordedActions : public ITestStageActions {
public:
    std::vector<std::string> calls;
    void ShowObject(int32_t id) override { calls.push_back("show " + std::to_string(id)); }
    void ReloadWindowScripts() override { calls.push_back("window scripts"); }
    void RunLastConsoleLine() override { calls.push_back("last line"); }
    void ReloadObjectDefinitions() override { calls.push_back("objects"); }
    void ReloadMap() override { calls.push_back("map"); }
    void ReloadWorldScripts() override { calls.push_back("world scripts"); }
    void ReloadWindowDefinitions() override { calls.push_back("window definitions"); }
    void WalkTo(int x, int y) override { calls.push_back("walk " + std::to_string(x) + "," + std::to_string(y)); }
    void Attack(int x, int y, int style, int level) override {
        calls.push_back("attack " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(style) + " " +
                        std::to_string(level));
    }
    void Cast(int x, int y, int action, int32_t magic) override {
        calls.push_back("cast " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(action) + " " +
                        std::to_string(magic));
    }
    void PlaceAt(int x, int y) override { calls.push_back("place " + std::to_string(x) + "," + std::to_string(y)); }
};

// Every look button and the test keys as one table: a row presses buttons (or keys with the
// mouse) from the start and reads the look values and the tools' texts.
TEST_F(TestStageTest, LookButtonsAndTestKeysChangeTheLookValues) {
    struct Step {
        int button = 0;           // a look button
        std::vector<int> keys{};  // or keys pressed this tick
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        TestLookState expected;
        std::string attackName;
    };
    const auto repeat = [](int button, int n) { return std::vector<Step>(size_t(n), Step{button}); };
    const auto look = [](auto change) {
        TestLookState s;
        s.partIds = {20101, 20111, 20121, 20131, 20141, 20151, 20161};
        s.partExtras = s.partIds;
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"scale up stops at 400", repeat(24, 31), look([](TestLookState& s) { s.scale = 400; }), "單手攻擊"},
        {"scale down stops at 0", repeat(23, 11), look([](TestLookState& s) { s.scale = 0; }), "單手攻擊"},
        {"attack level up stops at 15", repeat(27, 16), look([](TestLookState& s) { s.attackLevel = 15; }), "單手攻擊"},
        {"attack level down stops at 0", repeat(26, 1), look([](TestLookState&) {}), "單手攻擊"},
        {"attack style steps and wraps", repeat(21, 10), look([](TestLookState& s) { s.attackStyle = 1; }), "雙手攻擊"},
        {"key 0 steps the attack style", {Step{0, {0}}, Step{0, {0}}}, look([](TestLookState& s) { s.attackStyle = 2; }),
         "雙武攻擊"},
        {"girl body", {Step{4}, Step{3}}, look([](TestLookState& s) { s.body = 0; }), "單手攻擊"},
        {"hair style wraps at the body's count", repeat(4, 4), look([](TestLookState& s) { s.hairStyle = 1; }), "單手攻擊"},
        {"girl hair wraps at two", {Step{3}, Step{4}, Step{4}, Step{4}},
         look([](TestLookState& s) { s.body = 0, s.hairStyle = 1; }), "單手攻擊"},
        {"hair colour", repeat(5, 3), look([](TestLookState& s) { s.hairColour = 1; }), "單手攻擊"},
        {"skin colour", repeat(6, 2), look([](TestLookState& s) { s.skinColour = 2; }), "單手攻擊"},
        {"height wraps after 2", repeat(7, 4), look([](TestLookState& s) { s.height = 1; }), "單手攻擊"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        RecordedActions actions;
        TestConsoleState console;
        for (const Step& step : c.steps) {
            if (!step.keys.empty()) {
                ScriptedKeys keys;
                keys.pressed = step.keys;
                TestInputTick tick;
                tick.keys = &keys;
                stage().RunInput(tick, console, actions);
            } else {
                Press(step.button);
            }
        }
        const TestLookState& s = stage().look();
        EXPECT_EQ(s.body, c.expected.body);
        EXPECT_EQ(s.hairStyle, c.expected.hairStyle);
        EXPECT_EQ(s.hairColour, c.expected.hairColour);
        EXPECT_EQ(s.skinColour, c.expected.skinColour);
        EXPECT_EQ(s.height, c.expected.height);
        EXPECT_EQ(s.scale, c.expected.scale);
        EXPECT_EQ(s.attackLevel, c.expected.attackLevel);
        EXPECT_EQ(s.attackStyle, c.expected.attackStyle);
        EXPECT_EQ(s.partIds, c.expected.partIds);
        EXPECT_EQ(Text(20, 21), Shown(c.attackName.c_str()));
        EXPECT_EQ(Text(20, 25), std::to_string(c.expected.scale));
        EXPECT_EQ(Text(20, 28), std::to_string(c.expected.attackLevel));
        EXPECT_EQ(stage().Character()->scaleX, c.expected.scale * 65536 / 100);
        for (WndHandle w : stage().tools) GetLuaWindowManager()->DestroyWnd(w);
    }
}

TEST_F(TestStageTest, TypedPartsBecomeShapeIdsAndZeroOrNegativeClearsThem) {
    Start();
    // The extras' edits apply with the next part edit.
    Type(93, "-1");
    Type(94, "9");
    EXPECT_EQ(stage().Character()->look().GetSlot(2), (CharLookPair{20111, 20111}));
    Type(32, "0");
    Type(36, "-5");
    Type(40, "7");
    const CharLook look = stage().Character()->look();
    EXPECT_EQ(look.GetSlot(0), (CharLookPair{0, 101}));        // part 0, its extra untouched
    EXPECT_EQ(look.GetSlot(3), (CharLookPair{20007, 20009}));  // part 2 with its typed extra
    EXPECT_EQ(look.GetSlot(2), (CharLookPair{0, 0}));          // part 1 and its extra cleared
    // The step buttons show the list's next and previous entries without applying them.
    Press(50);
    EXPECT_EQ(Text(30, 48), "142");
    Press(49);
    Press(49);
    EXPECT_EQ(Text(30, 48), "142") << "stepping back wraps through the two entries";
    EXPECT_EQ(stage().look().partIds[4], 20141);
    Press(59);
    EXPECT_EQ(stage().look().partIds[4], 20142);
    EXPECT_EQ(stage().Character()->look().GetSlot(5).value, 20142);
}

TEST_F(TestStageTest, TestInputKeysAndButtonsAsOneTable) {
    struct Case {
        const char* name;
        std::vector<int> pressed, held;
        bool left = false, right = false;
        int32_t shownObject = 0, magicA = 0, magicB = 0;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"key 1 without a shown object", {1}, {}, false, false, 0, 0, 0, {}},
        {"key 1 shows the next object", {1}, {}, false, false, 40, 0, 0, {"show 41"}},
        {"key 3", {3}, {}, false, false, 0, 0, 0, {"window scripts"}},
        {"key 4", {4}, {}, false, false, 0, 0, 0, {"last line"}},
        {"key 7", {7}, {}, false, false, 0, 0, 0, {"objects"}},
        {"key 8", {8}, {}, false, false, 0, 0, 0, {"map"}},
        {"key 9", {9}, {}, false, false, 0, 0, 0, {"world scripts"}},
        {"key 10", {10}, {}, false, false, 0, 0, 0, {"window definitions"}},
        {"left walks", {}, {}, true, false, 0, 0, 0, {"walk 50,60"}},
        {"left with key 5 attacks", {}, {5}, true, false, 0, 0, 0, {"attack 50,60 0 0"}},
        {"right places", {}, {}, false, true, 0, 0, 0, {"place 50,60"}},
        {"right with key 1 casts A", {}, {1}, false, true, 0, 31, 0, {"cast 50,60 4 31"}},
        {"right with key 3 casts A", {}, {3}, false, true, 0, 31, 32, {"cast 50,60 9 31"}},
    };
    RecordedActions actions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions.calls.clear();
        TestConsoleState console;
        console.shownObject = c.shownObject;
        console.magicA = c.magicA;
        console.magicB = c.magicB;
        ScriptedKeys keys;
        keys.pressed = c.pressed;
        keys.held = c.held;
        TestInputTick tick{&keys, c.left, c.right, 50, 60};
        stage().RunInput(tick, console, actions);
        EXPECT_EQ(actions.calls, c.calls);
    }
    // With a second magic id the casts alternate.
    actions.calls.clear();
    TestConsoleState console;
    console.magicA = 31;
    console.magicB = 32;
    ScriptedKeys keys;
    keys.held = {1};
    for (int i = 0; i < 3; ++i) stage().RunInput(TestInputTick{&keys, false, true, 1, 2}, console, actions);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"cast 1,2 4 31", "cast 1,2 4 32", "cast 1,2 4 31"}));
}

TEST_F(TestStageTest, ColourPickShowsTheFramePixelAndDisarms) {
    Start();
    CWndBase* picker = GetLuaWindowManager()->CreateWnd(20001, 0, 0, &handler());
    ASSERT_NE(picker, nullptr);
    const auto setText = [&](int id, const char* text) { dynamic_cast<CWndStatic*>(h.Child(picker, id))->SetText(text); };
    setText(20007, "3");
    setText(20010, "-2");
    setText(20013, "5");
    setText(20016, "17");
    h.Child(picker, 20040)->SetIcon(5001, nullptr);
    CIconShape& icon = *h.Child(picker, 20040)->mainIcon;
    icon.attrib = 0;
    struct Case {
        int mode;
        int swatch, text;
        std::string shown;
        // The test icon's values of that colour afterwards: adjustments, colour, level.
        int32_t bias;
        uint16_t colour;
        uint8_t range;
    };
    for (const Case& c : {Case{15, 20039, 20033, "0x5fe03, 0xf81f, 17", 0x5FE03, 0xF81F, 17},
                          Case{16, 20044, 20035, "0x0, 0xf81f, 0", 0, 0xF81F, 0}}) {
        stage().cursorMode = c.mode;
        stage().PickColour(0xF81F, picker->handle);
        EXPECT_EQ(stage().cursorMode, 0);
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(picker, c.text)), c.shown);
        ASSERT_NE(h.Child(picker, c.swatch)->bgColors, nullptr);
        const ColorEntry& colour = h.Child(picker, c.swatch)->bgColors->entry[0];
        EXPECT_EQ(int(colour.r), 248);
        EXPECT_EQ(int(colour.g), 0);
        EXPECT_EQ(int(colour.b), 248);
        const bool mask = c.mode == 16;
        EXPECT_EQ(mask ? icon.maskBias : icon.baseBias, c.bias);
        EXPECT_EQ(mask ? icon.maskColor : icon.baseColor, c.colour);
        EXPECT_EQ(mask ? icon.maskRange : icon.baseRange, c.range);
        EXPECT_EQ(icon.attrib & 0x400, 0x400u);
    }
    // A black pixel with no adjustments leaves the colour flag clear.
    for (int id : {20007, 20010, 20013, 20016}) setText(id, "0");
    icon.attrib = 0;
    stage().cursorMode = 15;
    stage().PickColour(0, picker->handle);
    EXPECT_EQ(icon.baseColor, 0);
    EXPECT_EQ(icon.attrib & 0x400, 0u);
    stage().cursorMode = 16;
    stage().PickColour(0x0001, picker->handle);
    EXPECT_EQ(icon.attrib & 0x400, 0x400u);
    // Unarmed, a pick does nothing.
    setText(20033, "");
    stage().PickColour(0x07E0, picker->handle);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(picker, 20033)), "");
}

// Each tick the cursor shows whether a colour pick is armed; a reload of the window definitions
// re-creates the tool windows and the open test window, whose new handles the test stage takes.
TEST_F(TestStageTest, TheCursorShowsAnArmedPickAndAReloadKeepsTheWindowsHandles) {
    Start();
    ScriptedKeys keys;
    h.ui().In().Mouse(5000, 5000);  // off the game area: no pick
    for (int mode : {15, 3, 16, 0}) {
        SCOPED_TRACE(mode);
        stage().cursorMode = mode;
        handler().TestTick(keys);
        EXPECT_EQ(GetCursorShapeId(), mode == 15 || mode == 16 ? 26 : 1);
    }
    handler().RunConsoleLine("win 20100");
    const uint32_t before = handler().console().testWnd;
    const auto oldTools = stage().tools;
    // The reload reads the resource files the game loaded with their scripts.
    ASSERT_TRUE(GetLuaWindowManager()->LoadWindowResource("generated.xml", true));
    GetLuaWindowManager()->ReloadWindows(true);
    CWndBase* test = GetLuaWindowManager()->GetWnd(handler().console().testWnd);
    ASSERT_NE(test, nullptr);
    EXPECT_NE(handler().console().testWnd, before);
    EXPECT_EQ(test->definitionId, 20100);
    EXPECT_EQ(stage().bubbleWnd(), test->handle);
    for (size_t i = 0; i < oldTools.size(); ++i) {
        CWndBase* tool = GetLuaWindowManager()->GetWnd(stage().tools[i]);
        ASSERT_NE(tool, nullptr) << i;
        EXPECT_NE(stage().tools[i], oldTools[i]);
        EXPECT_EQ(tool->definitionId, (std::array<int, 4>{1, 20, 30, 61})[i]);
    }
}

class DebugHost : public UiHost {
public:
    bool debug = false;
    bool DebugEnabled() const override { return debug; }
};

// The icon colour rows of "game" on the test window 20001: nothing without the debug setting;
// with it a colour set goes into the test icon and its text, the icon's values come back into the
// edits, the values reach the clipboard as icon text, a checked box arms the colour pick.
TEST_F(TestStageTest, IconColourRowsWorkOnlyWithTheDebugSetting) {
    Start();
    UiHost* previous = GetUiHost();
    DebugHost host;
    SetUiHost(&host);
    handler().RunConsoleLine("win 20001");
    CWndBase* picker = GetLuaWindowManager()->GetWnd(handler().console().testWnd);
    ASSERT_NE(picker, nullptr);
    const uint16_t pixel = 0;
    h.Child(picker, 20040)->SetIconImage(&pixel, 1, 1, nullptr);
    CIconShape& icon = *h.Child(picker, 20040)->mainIcon;
    const auto setText = [&](int id, const char* text) { dynamic_cast<CWndStatic*>(h.Child(picker, id))->SetText(text); };
    // The rows start from an icon without colours (the window's set-up showed icon 5001's).
    icon.baseBias = icon.maskBias = 0;
    icon.baseColor = icon.maskColor = 0;
    icon.baseRange = icon.maskRange = 0;
    icon.attrib = 0;
    setText(20033, "");
    const auto text = [&](int id) { return WindowLogicHarness::ControlText(h.Child(picker, id)); };
    setText(20007, "3");
    setText(20010, "-2");
    setText(20013, "5");
    setText(20016, "17");
    h.Child(picker, 20038)->SetCheckFlag(true);
    const std::string box = std::to_string(h.Child(picker, 20038)->handle);
    ui_harness::ScriptedInput& input = h.ui().In();
    input.SetClipboardText("before");
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        host.debug = debug;
        ASSERT_TRUE(h.Run("game.testbiascolor(" + std::to_string(picker->handle) + ", 0)"));
        ASSERT_TRUE(h.Run("game.testbasemode(" + box + ")"));
        ASSERT_TRUE(h.Run("game.testcopyvalues()"));
        if (!debug) {
            EXPECT_EQ(icon.baseBias, 0);
            EXPECT_EQ(icon.attrib & 0x400, 0u);
            EXPECT_EQ(text(20033), "");
            EXPECT_EQ(stage().cursorMode, 0);
            EXPECT_STREQ(input.GetClipboardText(), "before");
            continue;
        }
        EXPECT_EQ(icon.baseBias, 0x05FE03);
        EXPECT_EQ(int(icon.baseRange), 17 + 128);
        EXPECT_EQ(icon.attrib & 0x400, 0x400u);
        EXPECT_EQ(text(20033), "0x5fe03, 0x0, 145");
        EXPECT_EQ(stage().cursorMode, 15);
        EXPECT_STREQ(input.GetClipboardText(),
                     " basebias=\"0x5fe03\" basecolor=\"0x0\" baserange=\"145\" maskbias=\"0x0\" maskcolor=\"0x0\" "
                     "maskrange=\"0\">\n\t\t<attrib ICON_ATTRIB_BIAS=\"\"/>\n\t</icon>");
    }
    // Back from the icon: the adjustments with their signs, the level without its flag, the box.
    icon.maskBias = 0x80FF3F;
    icon.maskColor = 0xF81F;
    icon.maskRange = 0x85;
    ASSERT_TRUE(h.Run("game.testinitvalues()"));
    EXPECT_EQ(text(20019), "63");
    EXPECT_EQ(text(20022), "-1");
    EXPECT_EQ(text(20025), "-128");
    EXPECT_EQ(text(20028), "5");
    EXPECT_EQ(text(20035), "0x80ff3f, 0xf81f, 133");
    EXPECT_TRUE(h.Child(picker, 20043)->GetCheckFlag());
    EXPECT_EQ(text(20007), "3");
    // A set of zeros clears the colour flag; an unchecked box disarms.
    for (int id : {20007, 20010, 20013, 20016}) setText(id, "0");
    h.Child(picker, 20038)->SetCheckFlag(false);
    ASSERT_TRUE(h.Run("game.testbiascolor(" + std::to_string(picker->handle) + ", 0)"));
    ASSERT_TRUE(h.Run("game.testbasemode(" + box + ")"));
    EXPECT_EQ(icon.attrib & 0x400, 0u);
    EXPECT_EQ(stage().cursorMode, 0);
    SetUiHost(previous);
}

// "win 20001" sets the icon colour test up: the icon id 5001 in its edit, spin and the test icon,
// each adjustment edit and spin over its range, then icon 5001's own values read back (the
// first adjustment unsigned, the others signed, the level without its flag, the flag as a box).
TEST_F(TestStageTest, IconColourTestStartsFromIcon5001) {
    Start();
    handler().RunConsoleLine("win 20001");
    CWndBase* picker = GetLuaWindowManager()->GetWnd(handler().console().testWnd);
    ASSERT_NE(picker, nullptr);
    const auto text = [&](int id) { return WindowLogicHarness::ControlText(h.Child(picker, id)); };
    EXPECT_EQ(h.ControlIcon(h.Child(picker, 20040)), 5001);
    struct Field {
        int edit;
        int min, max;
        int value;
    };
    const Field fields[] = {
        {20003, 1, 9999999, 5001},
        // base 0xFE3F, level byte 0x85
        {20007, 0, 63, 63}, {20010, -31, 32, -2}, {20013, -31, 32, 0}, {20016, 0, 32, 5},
        // mask 0x1F0102, level byte 12
        {20019, 0, 63, 2}, {20022, -31, 32, 1}, {20025, -31, 32, 31}, {20028, 0, 32, 12},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.edit);
        auto* edit = dynamic_cast<CWndEdit*>(h.Child(picker, f.edit));
        auto* spin = dynamic_cast<CWndScroll*>(h.Child(picker, f.edit + 1));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(edit->GetText(), std::to_string(f.value));
        EXPECT_EQ(edit->minNumber, f.min);
        EXPECT_EQ(edit->maxNumber, f.max);
        EXPECT_EQ(spin->GetMin(), f.min);
        EXPECT_EQ(spin->GetMax(), f.max);
        EXPECT_EQ(spin->GetPos(), f.value);
    }
    EXPECT_EQ(text(20033), "0xfe3f, 0xf81f, 133");
    EXPECT_EQ(text(20035), "0x1f0102, 0x7e0, 12");
    EXPECT_TRUE(h.Child(picker, 20038)->GetCheckFlag());
    EXPECT_FALSE(h.Child(picker, 20043)->GetCheckFlag());
    ASSERT_NE(h.Child(picker, 20044)->bgColors, nullptr);
    const ColorEntry& mask = h.Child(picker, 20044)->bgColors->entry[0];
    EXPECT_EQ(int(mask.r), 0);
    EXPECT_EQ(int(mask.g), 252);
    EXPECT_EQ(int(mask.b), 0);
}

// The speech-bubble test of window 20100 ("win 20100", debug setting on): the bubble of the group
// and size picked with the record's colour and offsets, then the spins' values, the colour code
// read back into the spins; each of the four failures shows its status and resets the values;
// closing removes the bubble and the window. Without the debug setting the rows do nothing.
class BubbleTestTest : public TestStageTest {
protected:
    void SetUp() override {
        TestStageTest::SetUp();
        previous_ = GetUiHost();
        SetUiHost(&host_);
        host_.debug = true;
        Start();
        handler().RunConsoleLine("win 20100");
        wnd = GetLuaWindowManager()->GetWnd(handler().console().testWnd);
        ASSERT_NE(wnd, nullptr);
    }
    void TearDown() override {
        SetUiHost(previous_);
        TestStageTest::TearDown();
    }
    std::string Text(int id) { return WindowLogicHarness::ControlText(h.Child(wnd, id)); }
    void SetText(int id, const char* text) { dynamic_cast<CWndStatic*>(h.Child(wnd, id))->SetText(text); }
    CWndScroll* Spin(int id) { return dynamic_cast<CWndScroll*>(h.Child(wnd, id)); }
    int SpinPos(int id) { return Spin(id) ? Spin(id)->GetPos() : -12345; }
    CSpeechBubble* Bubble() {
        CCharObject* ch = stage().Character();
        return ch ? dynamic_cast<CSpeechBubble*>(h.sprites().GetObject(static_cast<ObjectHandle>(ch->bubbleObject))) : nullptr;
    }
    // Shows group 1 at size 0 from its record.
    void ShowGroupOne() {
        SetText(20102, "1");
        Spin(20105)->SetPos(0, true);
        ASSERT_TRUE(h.Run("game.testspeechbubbleinitvalues(1)"));
        ASSERT_NE(Bubble(), nullptr);
    }
    // The test's values after a reset (the colour code keeps its text).
    void ExpectReset() {
        EXPECT_EQ(Bubble(), nullptr);
        for (int id : {20102, 20108, 20111, 20114, 20119, 20122}) EXPECT_EQ(Text(id), "0") << id;
        EXPECT_EQ(Text(20104), Shown("小"));
        for (int id : {20105, 20109, 20112, 20115, 20120, 20123}) EXPECT_EQ(SpinPos(id), 0) << id;
    }
    static int To565(uint32_t rgb) { return int((rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F)); }
    DebugHost host_;
    UiHost* previous_ = nullptr;
    CWndBase* wnd = nullptr;
};

TEST_F(BubbleTestTest, ShowsTheGroupsBubbleFromItsRecordThenFromTheSpins) {
    // The set-up's group 0 has no record.
    EXPECT_EQ(Text(20127), Shown("沒有泡泡群組資料"));
    ExpectReset();
    EXPECT_EQ(Text(20117), "0x0");
    auto* groupEdit = dynamic_cast<CWndEdit*>(h.Child(wnd, 20102));
    EXPECT_EQ(groupEdit->minNumber, 0);
    EXPECT_EQ(groupEdit->maxNumber, 999999);
    EXPECT_EQ(Spin(20105)->GetMax(), 2);
    EXPECT_EQ(Spin(20109)->GetMax(), 255);
    EXPECT_EQ(Spin(20120)->GetMin(), -999);
    EXPECT_EQ(dynamic_cast<CWndEdit*>(h.Child(wnd, 20122))->minNumber, -999);

    // From the record: colour 0x123456, offsets 2 and -3, picture object 9001.
    SetText(20102, " 01");
    ASSERT_TRUE(h.Run("game.testspeechbubbleinitvalues(1)"));
    EXPECT_EQ(Text(20127), Shown("秀泡泡中.."));
    EXPECT_EQ(Text(20102), "1");
    EXPECT_EQ(Text(20104), Shown("小"));
    EXPECT_EQ((std::vector<int>{SpinPos(20109), SpinPos(20112), SpinPos(20115), SpinPos(20120), SpinPos(20123)}),
              (std::vector<int>{0x12, 0x34, 0x56, 2, -3}));
    EXPECT_EQ((std::vector<std::string>{Text(20108), Text(20111), Text(20114), Text(20117), Text(20119), Text(20122)}),
              (std::vector<std::string>{"18", "52", "86", "0x123456", "2", "-3"}));
    ASSERT_NE(Bubble(), nullptr);
    EXPECT_EQ(Bubble()->objectId, 9001);
    ASSERT_NE(Bubble()->Text(), nullptr);
    EXPECT_EQ(Bubble()->Text()->colour, To565(0x123456));

    // From the spins: the middle size (record 2, object 9002) in the spins' colour, not the record's.
    Spin(20105)->SetPos(1, true);
    Spin(20109)->SetPos(255, true);
    Spin(20120)->SetPos(-7, true);
    ASSERT_TRUE(h.Run("game.testspeechbubbleinitvalues(0)"));
    EXPECT_EQ(Text(20127), Shown("秀泡泡中.."));
    EXPECT_EQ(Text(20104), Shown("中"));
    EXPECT_EQ(Text(20108), "255");
    EXPECT_EQ(Text(20117), "0xff3456");
    EXPECT_EQ(Text(20119), "-7");
    ASSERT_NE(Bubble(), nullptr);
    EXPECT_EQ(Bubble()->objectId, 9002);
    EXPECT_EQ(Bubble()->Text()->colour, To565(0xFF3456));

    // The colour code typed back into the spins, bits 16-23, 8-15 and 0-7.
    SetText(20117, "0xABCDEF");
    ASSERT_TRUE(h.Run("game.testspeechbubblecolorcodechange()"));
    EXPECT_EQ((std::vector<int>{SpinPos(20109), SpinPos(20112), SpinPos(20115)}), (std::vector<int>{0xAB, 0xCD, 0xEF}));
    EXPECT_EQ((std::vector<std::string>{Text(20108), Text(20111), Text(20114), Text(20117)}),
              (std::vector<std::string>{"171", "205", "239", "0xabcdef"}));
    EXPECT_EQ(Bubble()->Text()->colour, To565(0xABCDEF));

    // Applying the look shows the test's bubble again.
    Spin(20115)->SetPos(0, true);
    Press(59);
    EXPECT_EQ(Text(20117), "0xabcd00");
    EXPECT_EQ(Bubble()->Text()->colour, To565(0xABCD00));

    // Closing removes the bubble and the window.
    const WndHandle handle = wnd->handle;
    ASSERT_TRUE(h.Run("game.testspeechbubbleclose()"));
    EXPECT_EQ(Bubble(), nullptr);
    EXPECT_EQ(GetLuaWindowManager()->GetWnd(handle), nullptr);
    EXPECT_EQ(handler().console().testWnd, 0u);
}

TEST_F(BubbleTestTest, EachFailureShowsItsStatusAndResets) {
    struct Case {
        const char* status;
        const char* group;
        int size;
    };
    const Case cases[] = {
        {"沒有泡泡群組資料", "7", 0},
        {"尺吋錯誤", "1", 3},
        {"沒有泡泡資料資料", "2", 0},  // group 2's small bubble names record 90, which is missing
        {"沒有OBD資料資料", "1", 2},   // record 3's picture object 9099 has no definition
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ShowGroupOne();
        SetText(20117, "0x777");
        SetText(20102, c.group);
        Spin(20105)->SetRange(0, 5);
        Spin(20105)->SetPos(c.size, true);
        ASSERT_TRUE(h.Run("game.testspeechbubbleinitvalues(0)"));
        EXPECT_EQ(Text(20127), Shown(c.status));
        ExpectReset();
        EXPECT_EQ(Text(20117), "0x777");
        Spin(20105)->SetRange(0, 2);
    }
}

TEST_F(BubbleTestTest, RowsDoNothingWithoutTheDebugSettingOrAnotherTestWindow) {
    ShowGroupOne();
    SetText(20102, "7");
    SetText(20117, "0xABCDEF");
    host_.debug = false;
    ASSERT_TRUE(h.Run("game.testspeechbubbleinitvalues(1)"));
    ASSERT_TRUE(h.Run("game.testspeechbubblecolorcodechange()"));
    ASSERT_TRUE(h.Run("game.testspeechbubbleclose()"));
    EXPECT_EQ(Text(20127), Shown("秀泡泡中.."));
    EXPECT_EQ(SpinPos(20109), 0x12);
    EXPECT_NE(Bubble(), nullptr);
    // Another test window replaces this one: the bubble goes, the rows find no bubble test.
    host_.debug = true;
    const WndHandle handle = wnd->handle;
    handler().RunConsoleLine("win 20001");
    EXPECT_EQ(Bubble(), nullptr);
    EXPECT_EQ(GetLuaWindowManager()->GetWnd(handle), nullptr);
    ASSERT_TRUE(h.Run("game.testspeechbubbleinitvalues(1)"));
    EXPECT_EQ(Bubble(), nullptr);
}

}  // namespace test_stage_test
