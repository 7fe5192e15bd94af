// Guild territory and the daily event through the offline stage proc, with messages made by the
// local server's encoders: the totem window's relation check and plate texts, the final tower's
// board, the region owners' records and the current region's owner value, and the daily
// statistics lines by kind (a message without its kind's values is dropped).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/daily_event/daily_event_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace daily_event_test {

namespace ts = testing_support;

constexpr uint32_t kOwnId = 20001, kTotemId = 40001;

const char* kDailyTexts = R"(<root>
  <string id="3031" text="Attackers"/><string id="3032" text="Defenders"/><string id="3033" text="North"/>
  <string id="3034" text="East"/><string id="3035" text="South"/><string id="3036" text="West"/>
  <string id="3037" text="  %d points"/><string id="3205" text="Ember Totem"/>
</root>)";

const char* kDailyWindows = R"(<root>
  <window id="12700" class="1" style="0x1" range="0,0,200,200"><child>12701</child><child>12704</child>
    <child>12706</child><child>12708</child><child>12710</child><child>12713</child><child>12714</child>
    <child>12715</child><child>12716</child></window>
  <window id="12701" class="1" style="0x0" range="0,0,20,20"/>
  <window id="12704" class="2" style="0x1" range="0,20,60,16"/>
  <window id="12706" class="2" style="0x1" range="0,40,100,16"/>
  <window id="12708" class="2" style="0x1" range="0,60,60,16"/>
  <window id="12710" class="2" style="0x1" range="0,80,60,16"/>
  <window id="12713" class="5" style="0x1" range="0,100,20,20"/>
  <window id="12714" class="5" style="0x1" range="20,100,20,20"/>
  <window id="12715" class="5" style="0x1" range="40,100,20,20"/>
  <window id="12716" class="5" style="0x1" range="60,100,20,20"/>
  <window id="12730" class="1" style="0x1" range="0,0,100,100"><child>12731</child><child>12734</child>
    <child>12735</child></window>
  <window id="12731" class="1" style="0x1" range="0,0,20,20"/>
  <window id="12734" class="1" style="0x1" range="20,0,20,20"/>
  <window id="12735" class="1" style="0x1" range="40,0,20,20"/>
  <window id="28316" class="1" style="0x1" range="0,0,200,200"><child>28317</child></window>
  <window id="28317" class="4" style="0x1" range="4,4,190,16"/>
</root>)";

const char* kDailyRecorder =
    "CALLS = '' "
    "local function rec(name) return function() CALLS = CALLS .. name .. ' ' end end "
    "CreateTotemWnd = rec('CreateTotemWnd') CreateDailyStatWnd = rec('CreateDailyStatWnd') "
    "CreateTowerbaseWnd = rec('CreateTowerbaseWnd')";

class DailyWorld {
public:
    DailyWorld() {
        SetClockSource(&clock);
        ts::WriteFile(dir_ / "objects.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
                                            "[OBJECT]\nSequence = 1001\nProcess = 0x80020202\n"
                                            "[OBJECT]\nSequence = 1002\nProcess = 0x80020202\n");
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        ts::WriteFile(dir_ / "msg.xml", kDailyTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        EXPECT_TRUE(GetLuaObj()->RunBuffer(kDailyRecorder, std::strlen(kDailyRecorder), "recorder"));
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kDailyWindows;
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\daily.xml", false));
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites.mainPlayer = own->handle;
        EXPECT_NE(h.stage().GetOrCreateObject(kTotemId, 1000), nullptr);
        Clear();
    }
    ~DailyWorld() {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
        SetClockSource(nullptr);
    }
    CWndBase* Open(int defId, const char* global) {
        CWndBase* w = h.wnd.CreateWnd(defId, 0, 0, nullptr);
        EXPECT_NE(w, nullptr);
        if (w) GetLua().SetGlobalInt(global, int(w->handle));
        return w;
    }
    void Clear() {
        stage_test::SeamCalls().clear();
        lua_State* L = GetLua().state();
        lua_pushstring(L, "");
        lua_setfield(L, LUA_GLOBALSINDEX, "CALLS");
    }
    std::string Lua() { return stage_test::RecordedLuaCalls(); }
    std::string Seams() { return stage_test::SeamCallsText(); }
    void Send(int id, const std::string& values = "{}") { h.Receive(stage_test::EncodeServerMessage(id, values)); }
    CCharObject* Own() { return dynamic_cast<CCharObject*>(h.stage().OwnCharacter()); }

    ManualClock clock;
    ts::TempDir dir_;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
};

std::string StaticText(CWndManagerEx& wnd, CWndBase* window, int control) {
    auto* s = dynamic_cast<CWndStatic*>(wnd.FindChild(window->handle, control));
    return s && s->GetText() ? s->GetText() : "<none>";
}

// The totem window opens only for a totem of the own side (the relation's top bit aside); its
// level shows as " 8/08" for level 7, its values right-aligned and a value c of 0 as "-".
TEST(DailyEventTotem, WindowForTheOwnSideWithItsPlateTexts) {
    DailyWorld w;
    ASSERT_NE(w.Own(), nullptr);
    w.Own()->side = 1;
    CWndBase* totem = w.Open(12700, "WND_TOTEM");
    ASSERT_NE(totem, nullptr);
    struct Case {
        const char* what;
        std::string values, lua, level, name, ab, c;
    };
    const Case cases[] = {
        {"another side", R"({"server_id": 40001, "relation": 2, "name": "Ash", "level": 1, "a": 1, "b": 2, "c": 3})", "",
         "", "", "", ""},
        {"the own side with the top bit set, level 7, c 0",
         R"({"server_id": 40001, "relation": 2147483649, "name": "Oak Totem", "level": 7, "a": 3, "b": 10, "c": 0})",
         "CreateTotemWnd", " 8/08", "Oak Totem", " 3/10", "-"},
        {"the own side, level 0, c 12", R"({"server_id": 40001, "relation": 1, "name": "Elm", "level": 0, "a": 12, "b": 7, "c": 12})",
         "CreateTotemWnd", " 1/08", "Elm", "12/ 7", "12"},
        {"refresh only keeps the window", R"({"server_id": 40001, "relation": 1, "name": "Elm", "level": 2, "a": 1, "b": 1, "c": -4, "refresh_only": 1})",
         "", " 3/08", "Elm", " 1/ 1", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Clear();
        w.Send(303, c.values);
        EXPECT_EQ(w.Lua(), c.lua);
        EXPECT_EQ(StaticText(w.h.wnd, totem, 12704), c.level);
        EXPECT_EQ(StaticText(w.h.wnd, totem, 12706), c.name);
        EXPECT_EQ(StaticText(w.h.wnd, totem, 12708), c.ab);
        EXPECT_EQ(StaticText(w.h.wnd, totem, 12710), c.c);
    }
    EXPECT_TRUE(w.h.wnd.FindChild(totem->handle, 12701)->visible);
}

// The final tower's board: a negative countdown shows 0 minutes and 0 seconds; the second phase
// and the end set and clear the phase flags.
TEST(DailyEventFinalTower, BoardMinutesSecondsAndPhases) {
    DailyWorld w;
    FinalTowerState& tower = w.h.stage().DailyEvent().FinalTower();
    w.Send(362, R"({"seconds": 125})");
    EXPECT_EQ(tower.remaining, 125);
    EXPECT_TRUE(tower.firstPhase);
    EXPECT_FALSE(tower.secondPhase);
    w.Send(362, R"({"seconds": -5})");
    EXPECT_EQ(tower.remaining, 0);
    w.Send(364, R"({"seconds": 61})");
    EXPECT_TRUE(tower.secondPhase);
    w.Send(364, R"({"seconds": -61})");
    w.Send(363);
    EXPECT_FALSE(tower.firstPhase);
    EXPECT_FALSE(tower.secondPhase);
    EXPECT_EQ(w.Seams(), "ShowFinalTowerBoard(2 5) ShowFinalTowerBoard(0 0) ShowFinalTowerBoard(1 1) "
                         "ShowFinalTowerBoard(0 0) DestroyFinalTowerBoard()");
}

// Message 305 keeps each region's 44-byte record (b, a, the name zero-filled) by key; the
// record of the current server's region changes the owner value; a count that claims more records
// than the message holds changes nothing.
TEST(DailyEventOwners, RecordsByRegionKeyAndTheCurrentOwner) {
    DailyWorld w;
    GetLoginState().serverId = 2;
    w.h.stage().battleSide = 0;
    const std::vector<uint8_t> owners = stage_test::EncodeServerMessage(
        305, R"({"records": [{"key": 1, "a": 7, "b": 3, "name": "Dawn"}, {"key": 2, "a": 9, "b": 4, "name": "Dusk"}]})");
    const std::vector<uint8_t> cut(owners.begin(), owners.end() - 1);
    w.h.Receive(cut);
    EXPECT_TRUE(w.h.stage().ownerRecords.empty());
    EXPECT_EQ(w.h.stage().battleSide, 0);
    EXPECT_TRUE(w.Seams().empty());
    w.h.Receive(owners);
    const auto& kept = w.h.stage().ownerRecords;
    ASSERT_EQ(kept.size(), 2u);
    std::vector<uint8_t> dawn(44, 0);
    dawn[0] = 3, dawn[4] = 7;
    std::memcpy(dawn.data() + 8, "Dawn", 4);
    EXPECT_EQ(kept.at(1), dawn);
    EXPECT_EQ(kept.at(2)[0], 4);
    EXPECT_EQ(w.h.stage().battleSide, 9);
    EXPECT_EQ(w.Seams(), "UpdateGuildWnd()");
    // The maps and the pointer rules read the kept records through the world link: the first
    // word is b, the kind is the owner value a; an unknown key has no record.
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    StageOwnerRecord owner;
    ASSERT_TRUE(link->FindOwnerRecord(2, &owner));
    EXPECT_EQ(owner.firstWord, 4);
    EXPECT_EQ(owner.kind, 9);
    EXPECT_STREQ(owner.name, "Dusk");
    EXPECT_FALSE(link->FindOwnerRecord(3, &owner));
    GetLoginState().serverId = 0;
}

// The statistics lines by kind; a message without the values of its kind is dropped whole.
TEST(DailyEventStats, LinesByKindAndShortMessagesDropped) {
    DailyWorld w;
    CWndBase* stats = w.Open(28316, "DAILYEVENT_STAT_WND");
    ASSERT_NE(stats, nullptr);
    auto lines = [&] {
        std::vector<std::string> out;
        if (auto* m = dynamic_cast<CWndMultiStatic*>(w.h.wnd.FindChild(stats->handle, 28317)))
            for (const MultiStaticLine& line : m->lines) out.push_back(line.text);
        return out;
    };
    w.Send(346, R"({"kind": 5, "values": [4, 9]})");
    EXPECT_EQ(lines(), (std::vector<std::string>{"Attackers", "  4 points", "Defenders", "  9 points"}));
    EXPECT_EQ(w.Lua(), "CreateDailyStatWnd CreateDailyStatWnd") << "an open window is made again";
    w.Clear();
    w.Send(348, R"({"kind": 6, "values": [1, 2, 3, 4]})");
    EXPECT_EQ(lines(), (std::vector<std::string>{"North", "  1 points", "East", "  2 points", "South", "  3 points",
                                                 "West", "  4 points"}));
    EXPECT_EQ(w.Lua(), "") << "348 makes the window only when none is set";
    std::vector<uint8_t> kindSixWithTwoValues = stage_test::EncodeServerMessage(346, R"({"kind": 5, "values": [4, 9]})");
    kindSixWithTwoValues[2] = 6;
    w.h.Receive(kindSixWithTwoValues);
    EXPECT_EQ(w.Lua(), "");
    EXPECT_EQ(lines().size(), 8u) << "unchanged";
    w.Send(346, R"({"kind": 0})");
    EXPECT_TRUE(lines().empty()) << "another kind empties the lines";
}

// Message 302 places a totem at its cell with its definition, facing, caption (a token for a text
// id shows that text) and values, keeps its id and HP for the plate, and refreshes the plate only
// while the plate exists; a new definition id changes the totem's definition. Without the own
// character nothing happens.
TEST(DailyEventTotem, UpdatePlacesTheTotemWithItsValuesAndRefreshesAnOpenPlate) {
    DailyWorld w;
    CSpriteManager& sprites = w.sprites;
    auto totem = [&]() { return dynamic_cast<CCharObject*>(sprites.GetObject(sprites.FindHandleByServerId(40005))); };
    const std::string first = R"({"server_id": 40005, "state_flags": 5, "cell_x": 5, "cell_y": 6, "facing": 3,
        "object_id": 1001, "relation": 1, "level": 2, "npc_id": 77, "caption": "Oak Totem", "hp": 900, "max_hp": 1000,
        "bar_value": 4, "bar_range": 9})";
    const ObjectHandle own = sprites.mainPlayer;
    sprites.mainPlayer = 0;
    w.Send(302, first);
    EXPECT_EQ(totem(), nullptr) << "no own character";
    sprites.mainPlayer = own;
    w.Send(302, first);
    CCharObject* t = totem();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectId, 1001);
    EXPECT_EQ(t->x, (5 * 32 + 16) << 16);
    EXPECT_EQ(t->y, (6 * 32 + 16) << 16);
    EXPECT_EQ(t->facing, 3 << 21);
    EXPECT_STREQ(t->name, "Oak Totem");
    EXPECT_EQ(t->status, 5u);
    EXPECT_EQ(t->side, 1u);
    EXPECT_EQ(t->level, 2);
    EXPECT_EQ(t->tableId, 77);
    EXPECT_EQ(t->hp, 900);
    EXPECT_EQ(t->attrCode1, 1000);
    EXPECT_EQ(t->plateBar[0], 4);
    EXPECT_EQ(t->plateBar[1], 9);
    EXPECT_EQ(w.h.stage().Attributes().totem.serverId, 40005u);
    EXPECT_EQ(w.h.stage().Attributes().totem.hp, 900);
    EXPECT_EQ(w.Seams(), "HasTotemPlate()") << "no plate: none is made";
    w.Clear();
    stage_test::SeamAnswers()["HasTotemPlate"] = 1;
    w.Send(302, R"({"server_id": 40005, "object_id": 1002, "caption": "STRING#$_ID$3205", "cell_x": 7, "cell_y": 1,
        "hp": 450, "max_hp": 1000})");
    ASSERT_EQ(totem(), t) << "the same object";
    EXPECT_EQ(t->objectId, 1002);
    EXPECT_STREQ(t->name, "Ember Totem");
    EXPECT_EQ(t->x, (7 * 32 + 16) << 16);
    EXPECT_EQ(w.h.stage().Attributes().totem.hp, 450);
    EXPECT_EQ(w.Seams(), "HasTotemPlate() ShowTotemPlate(" + std::to_string(t->handle) + ")");
    stage_test::SeamAnswers().clear();
}

// Message 304: the tower base's window shows 12731 and 12735 for state 1 and 12734 for state 2;
// nothing without the tower base's object.
TEST(DailyEventTowerBase, StateChoosesTheShownControls) {
    DailyWorld w;
    CWndBase* base = w.Open(12730, "WND_TOWERBASE");
    ASSERT_NE(base, nullptr);
    w.Send(304, R"({"server_id": 40007, "state": 1})");
    EXPECT_EQ(w.Lua(), "") << "a tower base not in view (none can be made without its definition)";
    ASSERT_NE(w.h.stage().GetOrCreateObject(40007, 1001), nullptr);
    struct Case {
        uint32_t state;
        bool one, two, oneMark;
    };
    for (const Case& c : {Case{1, true, false, true}, Case{2, false, true, false}, Case{0, false, false, false}}) {
        SCOPED_TRACE(c.state);
        w.Clear();
        w.Send(304, R"({"server_id": 40007, "state": )" + std::to_string(c.state) + "}");
        EXPECT_EQ(w.Lua(), "CreateTowerbaseWnd");
        EXPECT_EQ(w.h.wnd.FindChild(base->handle, 12731)->visible, c.one);
        EXPECT_EQ(w.h.wnd.FindChild(base->handle, 12734)->visible, c.two);
        EXPECT_EQ(w.h.wnd.FindChild(base->handle, 12735)->visible, c.oneMark);
        EXPECT_EQ(w.h.stage().DailyEvent().TowerBaseShown(), 40007u);
    }
}

// Message 306: a gone totem that is the target clears the target and closes the target window;
// another totem closes the target window only while the hover plate exists; the totem window is
// destroyed either way.
TEST(DailyEventTotem, GoneTotemLeavesTheTargetAndTheTotemWindow) {
    DailyWorld w;
    CStageProc& proc = w.h.stage();
    const ObjectHandle totem = w.sprites.FindHandleByServerId(kTotemId);
    ASSERT_NE(totem, 0u);
    CWndBase* hover = w.Open(12730, "HOVER_TEST");
    ASSERT_NE(hover, nullptr);
    struct Case {
        const char* what;
        ObjectHandle target;
        WndHandle hoverWnd;
        std::string seams;
        ObjectHandle targetAfter;
    };
    const Case cases[] = {
        {"the target", totem, 0, "UpdateNpcInfoWnd(0) DestroyWndByName(WND_TOTEM)", 0},
        {"another target, hover plate shown", 77, hover->handle, "UpdateNpcInfoWnd(0) DestroyWndByName(WND_TOTEM)", 77},
        {"another target, no hover plate", 77, 0, "DestroyWndByName(WND_TOTEM)", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proc.currentTarget = c.target;
        proc.hoverPlateWnd = c.hoverWnd;
        w.Clear();
        w.Send(306, R"({"server_id": 40001})");
        EXPECT_EQ(w.Seams(), c.seams);
        EXPECT_EQ(proc.currentTarget, c.targetAfter);
    }
    proc.hoverPlateWnd = 0;
}

}  // namespace daily_event_test
