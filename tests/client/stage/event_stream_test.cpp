// The object event stream (message 29) through the stage proc's dispatch: every code as one
// table for the own character, another player and an object not in view (what each record
// changes and calls, and nothing else), the edge cases of the codes, and records whose indexes
// lie outside their tables between two valid records.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/fuse_file.h"
#include "client/data/tables/object_env.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace event_stream_test {

const char* kDefinitions =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
    "[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000002\n"
    "[OBJECT]\nSequence = 6003\nProcess = 0x80000001\n";

constexpr uint32_t kOwnId = 20001, kOtherId = 30001, kNpcId = 10001, kAbsentId = 77777;

// The texts the stream prints, each naming its arguments.
const char* kTexts = R"(<root>
  <string id="629" text="%dd"/><string id="630" text="%dh"/><string id="631" text="%dm"/><string id="632" text="%ds"/>
  <string id="692" text="time %s"/><string id="973" text="reward %s x%d"/><string id="522" text="gold"/>
  <string id="2615" text="has guild"/><string id="608" text="ai 0"/><string id="609" text="ai 1"/>
  <string id="942" text="ai 2"/><string id="2779" text="attr %s"/><string id="2780" text="attr %s %d"/>
  <string id="4000" text="battle on"/><string id="948" text="partner %s"/><string id="2725" text="pet [%s|%s]"/>
</root>)";

// The Lua functions the stream calls, each recording its name and arguments.
const char* kLuaStubs = R"(
CALLS = ""
local function stub(name)
  return function(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    CALLS = CALLS .. "lua:" .. name .. "(" .. table.concat(parts, ",") .. ") "
  end
end
for _, name in ipairs({"ShowGatherWnd", "DestroyBankWnd", "SetPetAI", "HidePetWnd", "DestroyAskAspectWnd",
                       "CreateAskAspectWnd", "CreateRegisterGuildWnd", "CreateAchimententWnd", "UpdateCrownPage", "CreatePetPreRes",
                       "UpdatePrestigePage", "CloseCltnWnd", "CreateHitParadeHouse", "ShowTuitionIcon"}) do
  _G[name] = stub(name)
end
)";

// A message 29 for an object with its records.
struct Record {
    uint8_t code;
    uint32_t a, b;
};
std::vector<uint8_t> Events(uint32_t serverId, const std::vector<Record>& records, int count = -1) {
    std::vector<uint8_t> m(7 + 9 * records.size(), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) m[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    m[0] = 29;
    put32(2, serverId);
    m[6] = uint8_t(count < 0 ? records.size() : size_t(count));
    for (size_t k = 0; k < records.size(); ++k) {
        m[7 + 9 * k] = records[k].code;
        put32(8 + 9 * k, records[k].a);
        put32(12 + 9 * k, records[k].b);
    }
    return m;
}

using stage_test::Join;
using stage_test::NpcAppear;
using stage_test::PlayerAppear;

// The offline stage proc with the recording window side and records, a sprite manager with the
// own character, another player (Wren) and a character of kind 0x80000002, the texts, the Lua
// stubs and two item records.
class World {
public:
    World() {
        testing_support::WriteFile(dir_ / "objects.def", kDefinitions);
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        testing_support::WriteFile(dir_ / "msg.xml", kTexts);
        // The tuition icon counts from the language index.
        language_ = GetLanguageIndex();
        SetLanguage(3);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        L_ = GetLuaObj()->state();
        EXPECT_EQ(luaL_dostring(L_, kLuaStubs), 0) << lua_tostring(L_, -1);
        h.stage().spriteManager_ = &sprites;
        sprites.spaceValue = 0;
        CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true);
        if (own) sprites.mainPlayer = own->handle;
        h.stage().ownItems.Reset(743);
        // The worn items the records put on: a sword and a coat.
        items_.AddItem(2001, 1).outlook = 2001;
        items_.AddItem(2002, 3).outlook = 2002;
        h.Receive(PlayerAppear(kOtherId, "Wren"));
        h.Receive(NpcAppear(kNpcId, 5101));
        ClearCalls();
    }
    bool Ready() { return Own() && Char(kOtherId) && Char(kNpcId); }
    ~World() {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeAllThings();
        SetLanguage(language_);
    }
    CStageProc& proc() { return h.stage(); }
    EventsArea& events() { return proc().Events(); }
    CCharObject* Char(uint32_t serverId) {
        return dynamic_cast<CCharObject*>(sprites.GetObject(sprites.FindHandleByServerId(serverId)));
    }
    CPlayerObject* Own() { return dynamic_cast<CPlayerObject*>(Char(kOwnId)); }
    void ClearCalls() {
        stage_test::SeamCalls().clear();
        luaL_dostring(L_, "CALLS = ''");
    }
    // The recorded calls: the window side's and the feature records' (with their arguments),
    // then the Lua functions'.
    std::string Calls() {
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls()) out += c.name + "(" + Join(c.args) + ") ";
        lua_getglobal(L_, "CALLS");
        if (const char* lua = lua_tostring(L_, -1)) out += lua;
        lua_pop(L_, 1);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    std::string LuaGlobal(const char* name) {
        lua_getglobal(L_, name);
        std::string v = lua_isnil(L_, -1) ? "nil" : lua_isboolean(L_, -1) ? (lua_toboolean(L_, -1) ? "true" : "false")
                                                                           : lua_tostring(L_, -1) ? lua_tostring(L_, -1) : "?";
        lua_pop(L_, 1);
        return v;
    }
    static std::string CharState(CCharObject* ch) {
        std::ostringstream out;
        std::vector<std::string> worn;
        for (int s = 0; s < ch->items.Size(); ++s)
            if (const CItem* item = ch->items.GetAt(s)) worn.push_back(std::to_string(s) + ":" + std::to_string(item->header.itemId));
        std::vector<int> states;
        for (const auto& [id, end] : ch->stateMap) states.push_back(id);
        const int rules = ch->IsMode1() ? 1 : ch->IsMode2() ? 2 : ch->IsMode3() ? 3 : 0;
        out << "worn[" << Join(worn) << "] status[" << Join(ch->statusSet) << "] states[" << Join(states) << "] pairs "
            << ch->pairA << "/" << ch->pairB << "/" << ch->pairC << " side " << std::hex << ch->side << std::dec
            << " crown " << ch->crownId << " rules " << rules;
        return out.str();
    }
    // The state the stream may write, by name.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> s;
        EventsArea& e = events();
        s["skill0"] = std::to_string(e.skills[0].value) + "/" + std::to_string(e.skillMirror[0]);
        std::vector<size_t> recipes;
        for (size_t k = 0; k < e.recipeBits.size(); ++k)
            if (e.recipeBits.test(k)) recipes.push_back(k);
        s["recipes"] = Join(recipes);
        s["flags"] = std::to_string(e.bankOpen) + std::to_string(e.battleMode) + std::to_string(e.toggle36) +
                     std::to_string(e.toggle62);
        s["return"] = std::to_string(e.returnStage);
        s["recorded"] = std::to_string(e.recordedPosition.stage) + ":" + std::to_string(e.recordedPosition.x) + "," +
                        std::to_string(e.recordedPosition.y);
        s["battleValue"] = std::to_string(e.battleValue);
        s["petQuestion"] = std::to_string(e.petQuestion);
        std::vector<std::string> quick;
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < 12; ++i)
                if (const auto& q = proc().Character().QuickCommands()[size_t(p)][size_t(i)]; q.kind)
                    quick.push_back(std::to_string(p) + "." + std::to_string(i) + "=" + std::to_string(q.kind) + ":" +
                                    std::to_string(q.first));
        s["quick"] = Join(quick);
        s["refresh"] = std::to_string(proc().deferredRefresh.requests);
        s["hold"] = std::to_string(proc().Map().DayLight().holdTicks);
        s["marks"] = std::to_string(Own()->marksOff) + std::to_string(Char(kOtherId)->marksOff) +
                     std::to_string(Char(kNpcId)->marksOff);
        s["own"] = CharState(Own());
        s["other"] = CharState(Char(kOtherId));
        s["npc"] = CharState(Char(kNpcId));
        CPlayerData* data = Own()->PlayerData();
        std::vector<int> learned;
        for (int slot = 0; slot < CPlayerData::kMagicSlots; ++slot)
            if (data->IsMagicSlotBit(slot)) learned.push_back(slot);
        s["learned"] = Join(learned);
        std::vector<std::string> achievements;
        for (int n = 0; n < CPlayerData::kAchievements; ++n)
            if (data->GetAchievementProgress(n) || data->TestFlag(n))
                achievements.push_back(std::to_string(n) + ":" + std::to_string(data->GetAchievementProgress(n)) +
                                       (data->TestFlag(n) ? "done" : ""));
        s["achievements"] = Join(achievements);
        s["v64"] = std::to_string(data->GetValue64(0)) + "," + std::to_string(data->GetValue64(1)) + "," +
                   std::to_string(data->GetValue64(2));
        for (const char* g : {"NoAnonymous", "NoEquipView", "PET_CURRENT_AI", "MESSAGE_TUITION_ICON",
                              "MESSAGE_TUITION_ICON_POS"})
            s[g] = LuaGlobal(g);
        return s;
    }
    // What a message did: its calls, then every state entry that changed as "name: before -> after".
    std::string Effect(const std::vector<uint8_t>& message) {
        const auto before = Snapshot();
        ClearCalls();
        h.Receive(message);
        const auto after = Snapshot();
        std::string out = Calls();
        for (const auto& [name, value] : after)
            if (before.at(name) != value) out += (out.empty() ? "" : " | ") + name + ": " + before.at(name) + " -> " + value;
        return out;
    }

    void Receive(const std::vector<uint8_t>& message) { h.Receive(message); }

    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    ItemTableFixture items_;
    CSpriteManager sprites;
    stage_test::StageHarness h;
    lua_State* L_ = nullptr;
    int language_ = 1;
};

class EventStream : public testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { w.reset(); }
    // A new world for each case that must start from the same state.
    void Fresh() {
        w.reset();
        w = std::make_unique<World>();
        ASSERT_TRUE(w->Ready());
    }
    std::unique_ptr<World> w;
};

}  // namespace event_stream_test

// The cases stay inside the namespace: in a unity batch a using-directive would reach the
// files that follow.
namespace event_stream_test {

// Every code once with the own character named, once with another player, and once with an
// object not in view (the whole message dropped: nothing at all).
TEST_F(EventStream, EveryCodeForTheOwnCharacterAnotherPlayerAndAnObjectNotInView) {
    struct Row {
        Record record;
        std::string own;
        std::string other;  // "=": the same as for the own character
    };
    // A character's state as it starts.
    const std::string Char0 = "worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0";
    const std::vector<Row> rows = {
        {{0, 1, 300}, "", ""},
        {{3, 5, 1}, "UpdateItemUI() UpdateQuickCommandWnd() UpdateSkillWnds() | own: " + Char0 + " -> worn[] status[5] states[] pairs 0/0/0 side 0 crown 0 rules 0", ""},
        {{4, 1001, 30000}, "UpdateItemUI() UpdateQuickCommandWnd() UpdateStateIcons() | own: " + Char0 + " -> worn[] status[] states[1001] pairs 0/0/0 side 0 crown 0 rules 0",
         "other: " + Char0 + " -> worn[] status[] states[1001] pairs 0/0/0 side 0 crown 0 rules 0"},
        {{5, 7, 0}, "lua:ShowGatherWnd(,7)", "="},
        {{6, 1, 3}, "SetQuickEmote(1 3) UpdateQuickEmotes()", "="},
        {{7, 2, 0x80E1}, "SetChatFilter(2 1 135)", "="},
        {{8, 3 << 16 | 11, 1 << 16 | 2001}, "quick:  -> 3.11=1:2001", "="},
        {{10, 1, 0}, "OpenSkillChangeWnd(0)", "="},
        {{11, 5, 1}, "UpdateSkillList(1) UpdateSkillList(0) MakeWndItemKind() | recipes:  -> 5", "="},
        {{12, 0, 0}, "OpenClassSkillsWnd(0)", "="},
        {{13, 0, 0}, "lua:DestroyBankWnd()", "="},
        {{14, 9, 0}, "return: 0 -> 9", "="},
        {{15, 1, 0}, "CompleteQuest(1) UpdateQuestWnd()", "="},
        {{16, 0, 0}, "", "="},
        {{17, 0, 0}, "AddSystemMessage(ai 0 7 0 null) lua:SetPetAI(1)", "="},
        {{17, 11, 0}, "UpdateItemUI() UpdateQuickCommandWnd() lua:HidePetWnd() lua:DestroyAskAspectWnd() | PET_CURRENT_AI: nil -> 2", "="},
        {{19, 125, 0}, "AddSystemMessage(time 2m 7 0 null)", "="},
        {{20, 0, 0}, "lua:CreateRegisterGuildWnd()", "="},
        {{21, kOtherId, 0}, "", "="},
        {{22, 1, 4000}, "ShowRoundKillBoard(-1 -1 true) AddSystemMessage(battle on 7 0 null) | flags: 0000 -> 0100 | own: worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0 -> worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 1",
         "flags: 0000 -> 0100"},
        {{23, 4, 2}, "AddSystemMessage(reward gold x2 7 0 null)", "="},
        {{24, 1, 10 << 16 | 14}, "recorded: 0:0,0 -> 1:10,14", "="},
        {{25, 12, 345}, "ShowRoundKillBoard(12 345 true)", "="},
        {{26, 0, 0}, "CreateHitParadeWin()", "="},
        {{27, 1, 1}, "", "="},
        {{28, 1, 0}, "NoAnonymous: nil -> true", "="},
        {{30, 1000, 1}, "v64: 0,0,0 -> 4294968296,0,0", ""},
        {{31, 2000, 0}, "v64: 0,0,0 -> 0,2000,0", ""},
        {{32, 1500, 0}, "v64: 0,0,0 -> 0,0,1500", ""},
        {{33, 1, 1}, "", "="},
        {{34, 1, 1}, "", "="},
        {{36, 1, 0}, "flags: 0000 -> 0010 | own: worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0 -> worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 2",
         "flags: 0000 -> 0010"},
        {{38, 2, 7}, "ShowScoreDigits(1 7)", "="},
        {{38, 9, 44}, "UpdateEventMapSpeech() | battleValue: 0 -> 44", "="},
        {{39, 3, 4}, "", ""},
        {{40, 1, 0}, "NoEquipView: nil -> true", "="},
        {{41, kOtherId, 1}, "marks: 000 -> 010", ""},
        {{41, kNpcId, 1}, "marks: 000 -> 001", ""},
        {{41, kOwnId, 1}, "marks: 000 -> 100", ""},
        {{41, kOtherId, 2}, "", ""},
        {{42, kOtherId, 1}, "other: worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0 -> worn[] status[] states[] pairs 0/0/0 side 80000000 crown 0 rules 0", ""},
        {{43, 0, 0}, "SetupHitParadeHouseLists() UpdateHitParadeHouseList() lua:CreateHitParadeHouse()", "="},
        {{44, 1, 1}, "", "="},
        {{46, 0, 0}, "UpdateNpcInfoWnd(0)", "="},
        {{48, 0, 2}, "", "="},
        {{50, 20, 0}, "OnEventFuse(20 0)", "="},
        {{50, 0xFFFFFFFF, 0xFFFFFFFF}, "OnEventFuse(2147483647 -1)", "="},
        {{52, 3, 0xFFFFFFFF}, "AddSystemMessage(attr  7 0 null)", "="},
        {{53, 5, 40}, "achievements:  -> 5:40 | refresh: 0 -> 1", "="},
        {{55, 0, 0}, "lua:CreateAchimententWnd()", "="},
        {{56, 1, 1}, "CrownSetOwned(1 true) lua:UpdateCrownPage() lua:UpdatePrestigePage()", "="},
        {{56, 1024, 1}, "", "="},
        {{58, 3, 0}, "CrownSetPrestigeLevel(3) UpdateCrownPrestigePanel() UpdatePrestigeList()", "="},
        {{59, 0, 0}, "CloseCollection() lua:CloseCltnWnd()", "="},
        {{60, 3, 0x40123456}, "CollectionAddCode(3 1074934870)", "="},
        {{60, 0xFFFFFFFF, 0x40123456}, "", "="},
        {{61, 12, 0}, "CollectionSetSlotMask(12) UpdateCollectionWnd()", "="},
        {{62, 1, 0}, "flags: 0000 -> 0001 | own: worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0 -> worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 3",
         "flags: 0000 -> 0001"},
        {{62, 2, 4000}, "flags: 0000 -> 0001", "="},
        {{63, 5, 6}, "GvGEvent63(20001 5 6)", "GvGEvent63(30001 5 6)"},
        {{64, 5, 6}, "GvGEvent64(5)", "="},
        {{65, 2, 123}, "hold: 0 -> 100", "="},
        {{66, 0, 9}, "lua:ShowTuitionIcon() | MESSAGE_TUITION_ICON: nil -> 0 | MESSAGE_TUITION_ICON_POS: nil -> 0", "="},
        {{66, 2, 9}, "lua:ShowTuitionIcon() | MESSAGE_TUITION_ICON: nil -> 4 | MESSAGE_TUITION_ICON_POS: nil -> 9", "="},
        // No handler: codes 2, 18 and 67 and above are skipped.
        {{2, 1, 1}, "", "="},
        {{18, 1, 1}, "", "="},
        {{67, 1, 1}, "", "="},
        {{255, 1, 1}, "", "="},
    };
    for (const Row& row : rows) {
        const std::string what = "code " + std::to_string(row.record.code) + " a " + std::to_string(row.record.a);
        // Each row starts from the same state.
        Fresh();
        EXPECT_EQ(w->Effect(Events(kAbsentId, {row.record})), "") << what << " for an object not in view";
        EXPECT_EQ(w->Effect(Events(kOwnId, {row.record})), row.own) << what << " for the own character";
        Fresh();
        EXPECT_EQ(w->Effect(Events(kOtherId, {row.record})), row.other == "=" ? row.own : row.other)
            << what << " for another player";
    }
}

// The edge cases of the codes, each from a fresh world: what the record does and, beside it,
// what a neighbouring value does.
TEST_F(EventStream, EdgeCasesOfTheCodes) {
    struct Case {
        const char* what;
        uint32_t target;
        std::vector<Record> records;
        std::string effect;
    };
    const std::string c0 = "worn[] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0";
    // The rebuilt look ends with the crown display refreshed: the other player's crown plate.
    const std::string plate = "AttachCrownPlate(" + std::to_string(w->Char(kOtherId)->handle) + ") ";
    const std::string crown = plate + "| ";
    const std::vector<Case> cases = {
        {"code 8 page 4 is ignored", kOwnId, {{8, 4 << 16 | 0, 1 << 16 | 7}}, ""},
        {"code 8 index 12 is ignored", kOwnId, {{8, 0 << 16 | 12, 1 << 16 | 7}}, ""},
        {"code 8 page 3 index 11 sets the last entry", kOwnId, {{8, 3 << 16 | 11, 2 << 16 | 9}}, "quick:  -> 3.11=2:9"},
        {"code 7 without bit 0x8000 changes nothing", kOwnId, {{7, 0, 0x7FFF}}, ""},
        {"code 7 with 0x80E1: channel 0 on, mode 0x87", kOwnId, {{7, 1, 0x80E1}}, "SetChatFilter(1 1 135)"},
        {"code 7 with every channel and no mode bit", kOwnId, {{7, 3, 0x801F}}, "SetChatFilter(3 31 128)"},
        {"code 1 for another player: slot 249 sets slot 10", kOtherId, {{1, 249, 2001}},
         crown + "other: " + c0 + " -> worn[10:2001] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0"},
        {"code 1 for another player: slot 3 also sets slot 13", kOtherId, {{1, 3, 2001}},
         crown + "other: " + c0 + " -> worn[3:2001 13:2001] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0"},
        {"code 1 for another player: slots 242 to 248 become 1 to 7, 250 becomes 14", kOtherId,
         {{1, 242, 2001}, {1, 248, 2002}, {1, 250, 2002}},
         plate + plate + crown +
             "other: " + c0 + " -> worn[1:2001 7:2002 14:2002] status[] states[] pairs 0/0/0 side 0 crown 0 rules 0"},
        {"code 23 with a = 18 prints nothing", kOwnId, {{23, 18, 2}}, ""},
        {"code 23 with b = 0 prints nothing", kOwnId, {{23, 4, 0}}, ""},
        {"code 23 with a = 17", kOwnId, {{23, 17, 1}}, "AddSystemMessage(reward  x1 7 0 null)"},
        {"code 19 with 125 formats 120 seconds", kOwnId, {{19, 125, 0}}, "AddSystemMessage(time 2m 7 0 null)"},
        {"code 19 with 59 formats 59 seconds", kOwnId, {{19, 59, 0}}, "AddSystemMessage(time 59s 7 0 null)"},
        {"code 19 with 60 formats 60 seconds", kOwnId, {{19, 60, 0}}, "AddSystemMessage(time 1m 7 0 null)"},
        {"code 19 with 119 formats 60 seconds", kOwnId, {{19, 119, 0}}, "AddSystemMessage(time 1m 7 0 null)"},
        {"code 19 with a day and more", kOwnId, {{19, 90061, 0}}, "AddSystemMessage(time 1d1h1m 7 0 null)"},
        {"code 53 with 100 marks the entry done", kOwnId, {{53, 7, 100}},
         "RefreshAvailableQuests(0 0) UpdateQuestWnd() QueueQuestNpcMarks() | achievements:  -> 7:100done | refresh: 0 -> 1"},
        {"code 53 with a negative progress changes nothing but the refresh bit", kOwnId, {{53, 7, 0xFFFFFFFF}},
         "refresh: 0 -> 1"},
        {"code 53 with 0 resets the entry", kOwnId, {{53, 7, 100}, {53, 8, 30}, {53, 7, 0}},
         "RefreshAvailableQuests(0 0) UpdateQuestWnd() QueueQuestNpcMarks() | achievements:  -> 8:30 | refresh: 0 -> 1"},
        {"code 53 entry 0 with 0 resets every entry", kOwnId, {{53, 7, 100}, {53, 8, 30}, {53, 0, 0}},
         "RefreshAvailableQuests(0 0) UpdateQuestWnd() QueueQuestNpcMarks() | refresh: 0 -> 1"},
        {"code 62 with 2 leaves the rules and prints nothing", kOwnId, {{62, 2, 4000}}, "flags: 0000 -> 0001"},
        {"code 65 holds a x 50 ticks", kOwnId, {{65, 3, 0}}, "hold: 0 -> 150"},
        {"code 65 with the largest hold is clamped", kOwnId, {{65, 0xFFFFFFFF, 0}}, "hold: 0 -> 2147483647"},
        {"code 66 with a negative a clears both", kOwnId, {{66, 0xFFFFFFFF, 9}},
         "lua:ShowTuitionIcon() | MESSAGE_TUITION_ICON: nil -> 0 | MESSAGE_TUITION_ICON_POS: nil -> 0"},
        {"code 30 and 31 carry both halves", kOwnId, {{30, 0xFFFFFFFF, 0xFFFFFFFF}, {31, 0, 2}},
         "v64: 0,0,0 -> 18446744073709551615,8589934592,0"},
    };
    for (const Case& c : cases) {
        Fresh();
        EXPECT_EQ(w->Effect(Events(c.target, c.records)), c.effect) << c.what;
    }
}

// Code 21 names a party member by server id: the partner window shows the member's name; an id
// outside the party, or no own character, opens nothing.
TEST_F(EventStream, PartnerNameOpensTheWindowForAPartyMemberOnly) {
    StagePartyMember rook, wren;
    rook.present = wren.present = true;
    rook.characterId = 7, rook.serverId = 40001;
    wren.characterId = 8, wren.serverId = kOtherId;
    CGroupData::SetName(rook, "Rook");
    CGroupData::SetName(wren, "Wren");
    ASSERT_TRUE(w->proc().Party().List().AddMember(rook));
    ASSERT_TRUE(w->proc().Party().List().AddMember(wren));
    EXPECT_EQ(w->Effect(Events(kOwnId, {{21, kOtherId, 0}})), "OpenPartnerNameWnd(partner Wren)");
    EXPECT_EQ(w->Effect(Events(kOwnId, {{21, 40001, 0}})), "OpenPartnerNameWnd(partner Rook)")
        << "a member that is not in view is named too";
    EXPECT_EQ(w->Effect(Events(kOwnId, {{21, 40002, 0}, {21, 0, 0}})), "");
}

// Code 51 names a fuse record of the type-1 list: the preview window opens and its result line
// shows the record's item with its prefix; a missing record or item changes nothing.
TEST_F(EventStream, PetPreviewShowsTheItemOfTheFuseRecord) {
    testing_support::WriteFile(w->dir_ / "fuse.xml",
                               "<root><fuse item_id=\"2001\" fuse_id=\"4\" type=\"1\"/>"
                               "<fuse item_id=\"9999\" fuse_id=\"5\" type=\"1\"/>"
                               "<fuse item_id=\"2002\" fuse_id=\"6\" type=\"2\"/></root>");
    struct FreeLists {
        ~FreeLists() { FreeFuseLists(); }
    } freeLists;
    ASSERT_TRUE(LoadFuseFile((w->dir_ / "fuse.xml").c_str()));
    ItemDefine* sword = const_cast<ItemDefine*>(datas::GetItemData(2001));
    ASSERT_NE(sword, nullptr);
    sword->prefix = "Old ";
    sword->name = "Sword";
    EXPECT_EQ(w->Effect(Events(kOwnId, {{51, 4, 0}})), "ShowPetPreviewResult(pet [Old |Sword]) lua:CreatePetPreRes()");
    for (uint32_t missing : {5u, 6u, 7u, 10000u, 0xFFFFFFFFu})
        EXPECT_EQ(w->Effect(Events(kOwnId, {{51, missing, 0}})), "") << "fuse id " << missing;
}

// Learning magic 5406 (id folded to its slot 1429) fills quick slot 1 of page 0 only while it is
// empty, and sends the entry; forgetting clears the one bit; magic 0 forgets all.
TEST_F(EventStream, LearnedMagicFillsAnEmptyBasicQuickSlotAndForgets) {
    w->Receive(Events(kOwnId, {{9, 5406, 1}}));
    EXPECT_EQ(w->Snapshot()["learned"], "1429");
    EXPECT_EQ(w->Snapshot()["quick"], "0.1=1:5406");
    Fresh();
    ASSERT_TRUE(w->h.stage().SetQuickCommand(0, 1, 2, 3001, false));
    w->Receive(Events(kOwnId, {{9, 5406, 1}, {9, 101, 1}, {9, 2000, 1}}));
    EXPECT_EQ(w->Snapshot()["learned"], "101 1429") << "2000 lies outside the folded ranges";
    EXPECT_EQ(w->Snapshot()["quick"], "0.0=1:101 0.1=2:3001") << "an occupied slot keeps its entry";
    w->ClearCalls();
    w->Receive(Events(kOwnId, {{9, 101, 0}}));
    EXPECT_EQ(w->Snapshot()["learned"], "1429");
    EXPECT_EQ(w->Calls(), "UpdateSkillList(1) UpdateSkillList(0) UpdateQuickCommandWnd()");
    w->Receive(Events(kOwnId, {{9, 0, 0}}));
    EXPECT_EQ(w->Snapshot()["learned"], "");
    // Another player's record changes nothing.
    w->ClearCalls();
    w->Receive(Events(kOtherId, {{9, 5406, 1}}));
    EXPECT_EQ(w->Snapshot()["learned"], "");
    EXPECT_EQ(w->Calls(), "");
}

// A newly learned magic replaces the older magic of its skill group wherever the player placed
// it: quick commands of kind 1, the auto-play skill settings (only those whose Lua global is
// there) and the support skill; a magic without a group, or settings holding another group,
// change nothing.
TEST_F(EventStream, LearnedMagicReplacesTheOlderMagicOfItsGroup) {
    TableFixture<MagicDefine> magics(kMagicTable);
    // 210 and 211 share group 7; 220 has group 8; 230 has none.
    for (const auto& [id, group] : {std::pair{210, 7}, {211, 7}, {220, 8}, {230, 0}}) magics.Add(id).group = group;
    ASSERT_EQ(luaL_dostring(w->L_, "AF_INT_SKILL1 = 7001 AF_INT_SPSKILL = 7006 AO_INT_SUPPORTSKILL = 7010"), 0);
    struct Case {
        const char* what;
        uint32_t magic;
        int placed;  // what every auto-play setting holds
        std::string effect;
    };
    const std::string quickBefore = "2.4=1:210 3.0=1:220 3.1=2:210";
    const std::vector<Case> cases = {
        {"the group's settings take the new magic", 211, 210,
         "ResetQuickCommandSlots(2) UpdateQuickCommandWnd() RobotInt(7001) RobotSetInt(7001 211) RobotInt(7006) "
         "RobotSetInt(7006 211) UpdateAutoFightWnd() RobotInt(7010) RobotSetInt(7010 211) UpdateAutoOtherWnd() "
         "UpdateSkillList(1) UpdateSkillList(0) UpdateQuickCommandWnd() | learned:  -> 211 | quick: " +
             quickBefore + " -> 2.4=1:211 3.0=1:220 3.1=2:210"},
        {"auto-play settings of another group stay", 211, 220,
         "ResetQuickCommandSlots(2) UpdateQuickCommandWnd() RobotInt(7001) RobotInt(7006) RobotInt(7010) "
         "UpdateAutoOtherWnd() UpdateSkillList(1) UpdateSkillList(0) UpdateQuickCommandWnd() | learned:  -> 211 | "
         "quick: " + quickBefore + " -> 2.4=1:211 3.0=1:220 3.1=2:210"},
        {"the same magic again changes nothing", 210, 210,
         "RobotInt(7001) RobotInt(7006) RobotInt(7010) UpdateAutoOtherWnd() UpdateSkillList(1) "
         "UpdateSkillList(0) UpdateQuickCommandWnd() | learned:  -> 210 | quick: " + quickBefore + " -> " + quickBefore},
        {"a magic without a group replaces nothing", 230, 210,
         "UpdateSkillList(1) UpdateSkillList(0) UpdateQuickCommandWnd() | learned:  -> 230 | quick: " + quickBefore +
             " -> " + quickBefore},
    };
    for (const Case& c : cases) {
        stage_test::SeamAnswers()["RobotInt"] = c.placed;
        w->proc().Character().QuickCommands() = {};
        ASSERT_TRUE(w->proc().SetQuickCommand(2, 4, 1, 210, false));
        ASSERT_TRUE(w->proc().SetQuickCommand(3, 0, 1, 220, false));
        ASSERT_TRUE(w->proc().SetQuickCommand(3, 1, 2, 210, false));
        w->Own()->PlayerData()->ClearLearnedSkills();
        // The quick commands' line of the snapshot compared before and after, whatever changed.
        std::string effect = w->Effect(Events(kOwnId, {{9, c.magic, 1}}));
        EXPECT_EQ(effect.substr(0, effect.find(" | quick")) + " | quick: " + quickBefore + " -> " + w->Snapshot()["quick"],
                  c.effect)
            << c.what;
    }
    stage_test::SeamAnswers().erase("RobotInt");
}

// Records whose index lies outside the table they write, each between two valid records: the
// record changes nothing and both neighbours apply (ASan watches the writes).
TEST_F(EventStream, OutOfRangeRecordsBetweenTwoValidOnesChangeNothing) {
    struct Case {
        const char* what;
        uint32_t target;
        Record bad;
    };
    const std::vector<Case> cases = {
        {"code 1 slot 70000 (own)", kOwnId, {1, 70000, 2001}},
        {"code 1 slot 70000 (other)", kOtherId, {1, 70000, 2001}},
        {"code 1 slot 0xFFFFFFFF (other)", kOtherId, {1, 0xFFFFFFFF, 2001}},
        {"code 6 slot 4", kOwnId, {6, 4, 3}},
        {"code 7 tab 255", kOwnId, {7, 255, 0x80E1}},
        {"code 7 tab 4", kOwnId, {7, 4, 0x80E1}},
        {"code 11 bit 4096", kOwnId, {11, 4096, 1}},
        {"code 11 bit 0xFFFFFFFF", kOwnId, {11, 0xFFFFFFFF, 1}},
        {"code 53 entry 6400", kOwnId, {53, 6400, 40}},
        {"code 53 entry 0xFFFFFFFF", kOwnId, {53, 0xFFFFFFFF, 0}},
        {"code 56 crown 1024", kOwnId, {56, 1024, 1}},
        {"code 8 page 0xFFFF", kOwnId, {8, 0xFFFF000B, 1}},
    };
    // The two neighbours: a return stage before and a recorded position after.
    const Record first{14, 9, 0}, last{24, 2, 3 << 16 | 4};
    Fresh();
    const std::string both = w->Effect(Events(kOwnId, {first, last}));
    ASSERT_EQ(both, "recorded: 0:0,0 -> 2:3,4 | return: 0 -> 9");
    for (const Case& c : cases) {
        Fresh();
        EXPECT_EQ(w->Effect(Events(c.target, {first, c.bad, last})), both) << c.what;
    }
    // The checks are of the table, not of the code: the last valid index of each applies.
    Fresh();
    EXPECT_EQ(w->Effect(Events(kOwnId, {{11, 4095, 1}})), "UpdateSkillList(1) UpdateSkillList(0) MakeWndItemKind() | recipes:  -> 4095");
    Fresh();
    EXPECT_EQ(w->Effect(Events(kOwnId, {{53, 6399, 3}})), "achievements:  -> 6399:3 | refresh: 0 -> 1");
    Fresh();
    EXPECT_EQ(w->Effect(Events(kOwnId, {{6, 3, 0xFF}})), "SetQuickEmote(3 -1) UpdateQuickEmotes()");
}

// A count that claims more records than the message holds drops the whole message; the object
// is looked up once and every record of a good message applies in order.
TEST_F(EventStream, AShortMessageAppliesNoRecord) {
    std::vector<uint8_t> m = Events(kOwnId, {{14, 9, 0}, {24, 2, 3 << 16 | 4}}, 3);
    EXPECT_EQ(w->Effect(m), "");
    m.resize(m.size() - 1);
    EXPECT_EQ(w->Effect(Events(kOwnId, {{14, 9, 0}, {14, 10, 0}}, 2)), "return: 0 -> 10");
}

}  // namespace event_stream_test
