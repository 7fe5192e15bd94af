// Chat lines through the offline stage proc, with messages made by the local server's encoders:
// who speaks into the chat and how a line shows above its speaker (a player's speech bubble for
// 300 ticks, an NPC's bubble window on a hidden carrier), the NPC speaker names, the bubble and
// head texts of messages 24 and 67, the translation answers of message 408, the changes of the
// taken quests (message 34), the whole quest list (33) and the quests' done times (413); and the
// chat edit's Enter: the flood limit, the speech modes, the
// history and the line kept while no character stands in the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/chardef.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/chat_lines/chat_lines_area.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "gfx/things/things_manager.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace chat_lines_test {

constexpr uint32_t kOwnId = 20001, kOtherId = 30001, kNpcId = 10001, kAbsentId = 77777;
constexpr int32_t kNpcObject = 5101, kBubbleObject = 9001;
constexpr int kChatEdit = 103;

const char* kDefinitions =
    "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n"
    "[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5101\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 9001\nProcess = 0x1002\n";

// Bubble group 1: the same bubble for every length.
const char* kCharDef =
    "<?xml version=\"1.0\"?>\n<root>\n"
    "  <bubble_group number=\"1\" lbubble=\"1\" mbubble=\"1\" bbubble=\"1\"/>\n"
    "  <bubble_data number=\"1\" obdnum=\"9001\" toffsetx=\"0\" toffsety=\"0\" tcolor=\"0\"/>\n"
    "</root>\n";

const char* kTexts = R"(<root>
  <string id="776" text="slow down"/><string id="368" text="no party"/><string id="665" text="no guild"/>
  <string id="1843" text="no watch"/>
</root>)";

const char* kWindows = R"(<root>
  <window id="9500" class="1" style="0x1" range="0,0,300,40"><child>103</child></window>
  <window id="103" class="3" style="0x21" range="4,4,280,16"/>
</root>)";

using stage_test::EncodeServerMessages;
using stage_test::Join;
using stage_test::ServerMessage;

// A JSON string literal of a text (quotes and backslashes escaped).
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string ChatValues(uint32_t serverId, const std::string& name, const std::string& text) {
    return "{\"server_id\": " + std::to_string(serverId) + ", \"name\": " + Quoted(name) + ", \"text\": " + Quoted(text) +
           "}";
}

// The offline proc with the recording window side and records, the own character, another player
// (Wren) and an NPC in view, two NPC records, the bubble group, texts and the chat window's edit.
class ChatWorld {
public:
    ChatWorld() {
        testing_support::WriteFile(dir_ / "objects.def", kDefinitions);
        EXPECT_EQ(LoadThingsFile((dir_ / "objects.def").c_str()), 0);
        testing_support::WriteFile(dir_ / "chardef.xml", kCharDef);
        LoadCharDefTables((dir_ / "chardef.xml").c_str());
        testing_support::WriteFile(dir_ / "msg.xml", kTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        GetLua().SetGlobalInt("SpeechBubbleEffect", 0);
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kWindows;
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\chat.xml", false));
        if (CWndBase* chat = h.wnd.CreateWnd(9500, 0, 0, nullptr))
            edit_ = dynamic_cast<CWndEdit*>(h.wnd.FindChild(chat->handle, kChatEdit));
        NpcDefine& elder = npcs_.Add(1);
        elder.kind = ChatLinesArea::kChattingNpcKind;
        elder.name = "Elder";
        NpcDefine& guard = npcs_.Add(2);
        guard.kind = 3;
        guard.name = "Guard";
        h.stage().spriteManager_ = &sprites;
        sprites.spaceValue = 0;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(kOwnId, true)) sprites.mainPlayer = own->handle;
        h.Receive(stage_test::PlayerAppear(kOtherId, "Wren"));
        h.Receive(stage_test::NpcAppear(kNpcId, kNpcObject));
        h.stage().waitingStep = CStageProc::kInGameStep;
        stage_test::SeamCalls().clear();
    }
    ~ChatWorld() {
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        DestroyWindowLua();
        FreeStringTables();
        FreeCharDefTables();
        FreeAllThings();
    }
    CCharObject* Char(uint32_t serverId) {
        return dynamic_cast<CCharObject*>(sprites.GetObject(sprites.FindHandleByServerId(serverId)));
    }
    bool Ready() { return Char(kOwnId) && Char(kOtherId) && Char(kNpcId) && edit_; }
    // The text of a character's speech bubble ("-" without one).
    std::string BubbleText(uint32_t serverId) {
        CCharObject* ch = Char(serverId);
        auto* bubble = ch ? dynamic_cast<CSpeechBubble*>(sprites.GetObject(ObjectHandle(ch->bubbleObject))) : nullptr;
        return bubble && bubble->Text() ? bubble->Text()->text : "-";
    }
    // The hidden carriers that hold an NPC's bubble window.
    std::vector<CSprite*> Carriers() {
        std::vector<CSprite*> out;
        CCharObject* npc = Char(kNpcId);
        if (!npc) return out;
        for (const CSprite::Child& c : npc->children)
            if (CSprite* child = sprites.GetObject(c.handle))
                if (child->objectId == kNpcObject && (child->spriteFlags & ChatLinesArea::kCarrierFlag)) out.push_back(child);
        return out;
    }
    std::string Calls() {
        std::string out;
        for (const stage_test::SeamCall& c : stage_test::SeamCalls()) out += (out.empty() ? "" : " ") + c.name + "(" + Join(c.args) + ")";
        return out;
    }
    void Tick(int n) {
        for (int k = 0; k < n; ++k) sprites.UpdateAll();
    }
    // Types a line into the chat edit and presses Enter: what was sent and what the window side
    // was asked, and what stays in the edit.
    std::string Type(const std::string& line, std::string* kept = nullptr) {
        stage_test::RequestCapture capture;
        stage_test::SeamCalls().clear();
        edit_->SetText(line.c_str());
        h.stage().OnChatSend(edit_);
        std::string out;
        for (const auto& f : capture.frames()) {
            const int id = f[2] | f[3] << 8;
            out += (out.empty() ? "" : " ") + std::string("out-id ") + std::to_string(id);
        }
        for (const stage_test::SeamCall& c : stage_test::SeamCalls()) out += (out.empty() ? "" : " ") + c.name + "(" + Join(c.args) + ")";
        if (kept) *kept = edit_->GetText();
        return out.empty() ? "nothing" : out;
    }

    testing_support::TempDir dir_;
    stage_test::RecordingSeams seams;
    CSpriteManager sprites;
    stage_test::StageHarness h;
    TableFixture<NpcDefine> npcs_{kNpcTable};
    CWndEdit* edit_ = nullptr;
};


TEST(ChatLines, WhoSpeaksIntoTheChatAndHowTheLineShowsAboveTheSpeaker) {
    ChatWorld w;
    ASSERT_TRUE(w.Ready());
    const std::string greeting = R"({"header":"pm","type":1,"content":"Hi %s","params":[{"index":0,"type":1,"value":"all"}]})";
    struct Case {
        uint32_t serverId;
        std::string name, text;
        std::string calls;       // the window side's calls
        uint32_t bubbleOn = 0;   // the player whose speech bubble shows the line (0: none)
        bool npcWindow = false;  // the NPC's bubble window (on a hidden carrier)
    };
    const Case cases[] = {
        {kOwnId, "Hero", greeting, "AddChatLine(Hi all 0 Hero false)", kOwnId},
        {kOtherId, "Wren", "not a parameter message", "AddChatLine(not a parameter message 0 Wren false)", kOtherId},
        {kOtherId, "Wren", "{broken json", "AddChatLine({broken json 0 Wren false)", kOtherId},
        {kNpcId, "NPC#$_ID$1", "welcome", "AddChatLine(welcome 0 Elder false) CreateChatBubbleWnd(welcome 0)", 0, true},
        {kNpcId, "NPC#$_ID$2", "halt", "CreateChatBubbleWnd(halt 0)", 0, true},
        {kNpcId, "NPC#$_ID$99", "who", "AddChatLine(who 0  false) CreateChatBubbleWnd(who 0)", 0, true},
        // Ten digits are read: the eleventh digit is not part of the id.
        {kNpcId, "NPC#$_ID$00000000001", "ten", "AddChatLine(ten 0  false) CreateChatBubbleWnd(ten 0)", 0, true},
        {kNpcId, "NPC#$_ID$", "bare", "AddChatLine(bare 0  false) CreateChatBubbleWnd(bare 0)", 0, true},
        {kAbsentId, "Faraway", "out of view", "AddChatLine(out of view 0 Faraway false)"},
    };
    std::vector<ServerMessage> asked;
    for (const Case& c : cases) asked.push_back({23, ChatValues(c.serverId, c.name, c.text)});
    const std::vector<std::vector<uint8_t>> messages = EncodeServerMessages(asked);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name + ": " + c.text);
        for (uint32_t id : {kOwnId, kOtherId}) w.Char(id)->bubbleObject = -1;
        for (CSprite* carrier : w.Carriers()) w.sprites.DeleteObject(carrier->handle);
        stage_test::SeamCalls().clear();
        w.h.Receive(messages[k]);
        EXPECT_EQ(w.Calls(), c.calls);
        const std::string line = c.calls.substr(c.calls.find('(') + 1, c.calls.find(" 0") - c.calls.find('(') - 1);
        EXPECT_EQ(w.BubbleText(kOwnId), c.bubbleOn == kOwnId ? line : "-");
        EXPECT_EQ(w.BubbleText(kOtherId), c.bubbleOn == kOtherId ? line : "-");
        EXPECT_EQ(w.Carriers().size(), c.npcWindow ? 1u : 0u);
    }
}

TEST(ChatLines, ASpeechBubbleLivesThreeHundredTicksAndACarrierThreeHundredSixty) {
    ChatWorld w;
    ASSERT_TRUE(w.Ready());
    const std::vector<std::vector<uint8_t>> messages =
        EncodeServerMessages({{23, ChatValues(kOwnId, "Hero", "hello")}, {23, ChatValues(kNpcId, "NPC#$_ID$1", "hi")}});
    w.h.Receive(messages[0]);
    w.h.Receive(messages[1]);
    ASSERT_EQ(w.BubbleText(kOwnId), "hello");
    ASSERT_EQ(w.Carriers().size(), 1u);
    w.Tick(299);
    EXPECT_EQ(w.BubbleText(kOwnId), "hello");
    w.Tick(1);
    EXPECT_EQ(w.BubbleText(kOwnId), "-");
    w.Tick(59);
    EXPECT_EQ(w.Carriers().size(), 1u);
    w.Tick(1);
    EXPECT_EQ(w.Carriers().size(), 0u);
}

TEST(ChatLines, BubbleClearHeadTextsTranslationAnswersAndFinishedQuests) {
    ChatWorld w;
    ASSERT_TRUE(w.Ready());
    CStageProc& proc = w.h.stage();
    const ObjectHandle wren = w.Char(kOtherId)->handle;
    // Windows in slots 0 and 4 of Wren (the handles need no window behind them here).
    auto attach = [&](int slot, WndHandle window) { proc.attachedWnds.Attach(w.h.wnd, &w.sprites, slot, wren, window, 0, 0, -1, 0, true); };
    attach(0, 0x7001);
    attach(4, 0x7004);
    struct Case {
        int id;
        std::string values, calls;
        uint32_t notice = 0;
    };
    const std::string other = std::to_string(kOtherId), own = std::to_string(kOwnId);
    const Case cases[] = {
        {67, "{\"server_id\": " + other + ", \"kind\": 0, \"text\": \"for sale\"}", "SetBubbleText(28676 for sale)"},
        {67, "{\"server_id\": " + own + ", \"kind\": 0, \"text\": \"no bubble window\"}", ""},
        {67, "{\"server_id\": " + other + ", \"kind\": 1, \"text\": \"Sir\"}",
         "SetObjectTitle(" + std::to_string(wren) + " Sir)"},
        {67, "{\"server_id\": " + own + ", \"kind\": 2, \"text\": \"look\"}", ""},
        {67, "{\"server_id\": " + own + ", \"kind\": 2, \"text\": \"look\"}", "ShowHeadTextPopup(look)", 1},
        {67, "{\"server_id\": " + other + ", \"kind\": 3, \"text\": \"x\"}", ""},
        {67, "{\"server_id\": 77777, \"kind\": 1, \"text\": \"absent\"}", ""},
        {408, "{\"success\": 1, \"task_id\": 4294967298, \"text\": \"hola\"}", "OnTranslateResult(4294967298 hola true)"},
        {408, "{\"success\": 0, \"task_id\": 7, \"text\": \"\"}", "OnTranslateResult(7  false)"},
        {24, "{\"server_id\": 77777}", ""},
        // The finished quests: every id, the largest too; a count beyond the ids sent is dropped whole.
        {412, "{\"records\": [{\"quest_id\": 1}, {\"quest_id\": 513}, {\"quest_id\": 65535}]}",
         "MarkQuestFinished(1) MarkQuestFinished(513) MarkQuestFinished(65535)"},
        {412, "{\"records\": []}", ""},
        {412, "{\"count\": 3, \"records\": [{\"quest_id\": 9}, {\"quest_id\": 10}]}", ""},
    };
    std::vector<ServerMessage> asked;
    for (const Case& c : cases) asked.push_back({c.id, c.values});
    const std::vector<std::vector<uint8_t>> messages = EncodeServerMessages(asked);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].values);
        proc.noticeValue = cases[k].notice;
        stage_test::SeamCalls().clear();
        w.h.Receive(messages[k]);
        EXPECT_EQ(w.Calls(), cases[k].calls);
    }
    EXPECT_EQ(proc.GetObjectAttachedWnd(0, wren), 0x7001u) << "message 24 for another object";
    w.h.Receive(EncodeServerMessages({{24, "{\"server_id\": " + other + "}"}}).front());
    EXPECT_EQ(proc.GetObjectAttachedWnd(0, wren), 0u);
    EXPECT_EQ(proc.GetObjectAttachedWnd(4, wren), 0x7004u) << "only slot 0 closes";
}

// One quest change of message 34 as the local server's encoder takes it.
std::string QuestChange(int questId, int step, int kind) {
    return "{\"quest_id\": " + std::to_string(questId) + ", \"step\": " + std::to_string(step) +
           ", \"kind\": " + std::to_string(kind) + "}";
}

// The quests of the stories below on the map "Morningwind": quest 1 (given by the Elder here, step
// 0 at the Guard here, step 1 at the Merchant in Green Meadow) and quest 2 (the Merchant's, one
// step in Green Meadow).
struct QuestStory {
    explicit QuestStory(ChatWorld& w) {
        QuestDefine& letter = quests.Add(1);
        letter.area = "Morningwind", letter.begin = "Elder", letter.step_count = 2;
        letter.area_texts[0] = "Morningwind", letter.begin_texts[0] = "Guard";
        letter.area_texts[1] = "Green Meadow", letter.begin_texts[1] = "Merchant";
        QuestDefine& herbs = quests.Add(2);
        herbs.area = "Green Meadow", herbs.begin = "Merchant", herbs.step_count = 1;
        herbs.area_texts[0] = "Green Meadow", herbs.begin_texts[0] = "Merchant";
        stages.Add(1).name = "Morningwind";
        w.h.stage().currentMapId = 0x20001;  // the stage is the id's low 16 bits
    }
    TableFixture<QuestDefine> quests{kQuestTable};
    TableFixture<StageDefine> stages{kStageTable};
};

// The quests the own character holds (of 1, 2, 3 and 900) as id@step.
std::string HeldQuests(const CPlayerData& data) {
    std::string out;
    for (int id : {1, 2, 3, 900})
        if (const QuestRecord* q = data.FindActiveQuest(id)) out += (out.empty() ? "" : " ") + std::to_string(id) + "@" + std::to_string(q->entry[6]);
    return out;
}

// Message 34 told as a story on the map "Morningwind": quest 1 (given by the Elder here, step 1 at
// the Guard here, step 2 at the Merchant in Green Meadow) and quest 2 (the Merchant's, one step
// in Green Meadow) are taken, advanced and given up; each message's calls to the window side,
// the quest book and Lua, and the quests the own character holds afterwards (id@step).
TEST(ChatLines, QuestChangesReachTheQuestListTheTrackingTheQuestBookAndTheQuestMarks) {
    ChatWorld w;
    ASSERT_TRUE(w.Ready());
    QuestStory story(w);
    lua_State* L = GetLuaObj()->state();
    ASSERT_EQ(luaL_dostring(L, "LUA = '' function ShowHideQuestTrackList(on) LUA = LUA .. 'ShowHideQuestTrackList(' .. tostring(on) .. ')' end"), 0);
    CPlayerData* data = w.Char(kOwnId)->PlayerData();
    ASSERT_NE(data, nullptr);
    auto held = [&] { return HeldQuests(*data); };
    const std::string after = "UpdateQuestWnd() UpdateQuestTrack()";
    const std::string tracked = "ShowHideQuestTrackList(true)";
    struct Case {
        std::string what, records, calls, lua, held;
        std::string count = "";  // a count field other than the records' number
    };
    const Case cases[] = {
        {"quest 1 taken: tracked, taken in the book, its giver's and its first step's NPC marked",
         QuestChange(1, 0, 1),
         "UpdateQuestListEntry(1 1) SetQuestTracked(1 true) MarkQuestTaken(1) AddQuestMarkRequest(Morningwind Elder) "
         "AddQuestMarkRequest(Morningwind Guard) " + after, tracked, "1@0"},
        {"step 1: the NPCs of steps 0 and 1 that stand on this map", QuestChange(1, 1, 1),
         "UpdateQuestListEntry(1 1) AddQuestMarkRequest(Morningwind Guard) " + after, "", "1@1"},
        {"the last step reached: the quest refresh of the own character", QuestChange(1, 2, 1),
         "UpdateQuestListEntry(1 1) RefreshAvailableQuests(0 0) UpdateQuestWnd() QueueQuestNpcMarks() " + after, "",
         "1@2"},
        {"change kinds 0 and 3 leave the quests alone", QuestChange(2, 0, 3) + ", " + QuestChange(1, 0, 0), after, "",
         "1@2"},
        {"quest 2 taken and quest 1 given up in one message: 1's NPCs on this map are marked, the quest goes back",
         QuestChange(2, 0, 1) + ", " + QuestChange(1, 0, 2),
         "UpdateQuestListEntry(2 1) SetQuestTracked(2 true) MarkQuestTaken(2) AddQuestMarkRequest(Green Meadow Merchant) "
         "UpdateQuestListEntry(1 0) AddQuestMarkRequest(Morningwind Elder) AddQuestMarkRequest(Morningwind Guard) "
         "ReturnQuestToAvailable(1) " + after, tracked, "2@0"},
        {"quest 2 given up: none of its NPCs stands here, its giver is marked", QuestChange(2, 0, 2),
         "UpdateQuestListEntry(2 0) AddQuestMarkRequest(Green Meadow Merchant) ReturnQuestToAvailable(2) " + after, "",
         ""},
        {"a quest not held is not given up", QuestChange(1, 0, 2), after, "", ""},
        {"a quest without a record is held and tracked, with no NPC to mark", QuestChange(900, 0, 1),
         "UpdateQuestListEntry(900 1) SetQuestTracked(900 true) MarkQuestTaken(900) " + after, tracked, "900@0"},
        {"a count beyond the records sent drops the message whole", QuestChange(2, 0, 1), "", "", "900@0", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string values =
            "{" + (c.count.empty() ? std::string() : "\"count\": " + c.count + ", ") + "\"records\": [" + c.records + "]}";
        stage_test::SeamCalls().clear();
        luaL_dostring(L, "LUA = ''");
        w.h.Receive(EncodeServerMessages({{34, values}}).front());
        EXPECT_EQ(w.Calls(), c.calls);
        lua_getglobal(L, "LUA");
        EXPECT_EQ(std::string(lua_tostring(L, -1)), c.lua);
        lua_pop(L, 1);
        EXPECT_EQ(held(), c.held);
    }
    // The player data keeps the record's first 17 bytes whole.
    w.h.Receive(EncodeServerMessages({{34, "{\"records\": [{\"value\": 3000000001, \"quest_id\": 2, \"step\": 1, "
                                           "\"state\": \"0102030405060708090a\", \"kind\": 1}]}"}}).front());
    const QuestRecord* kept = data->FindActiveQuest(2);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(kept->entry.begin(), kept->entry.end()),
              (std::vector<uint8_t>{0x01, 0x5E, 0xD0, 0xB2, 2, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Without the own character nothing changes.
    stage_test::SeamCalls().clear();
    w.sprites.mainPlayer = 0;
    w.h.Receive(EncodeServerMessages({{34, "{\"records\": [" + QuestChange(1, 0, 1) + "]}"}}).front());
    EXPECT_EQ(w.Calls(), "");
    EXPECT_EQ(data->FindActiveQuest(1), nullptr);
}

// Message 33 replaces the own character's quest list: every quest is held with its record, marked
// taken in the quest book, and the NPC of its current step is marked when that NPC stands on this
// map; a count beyond the records sent, or no own character, changes nothing.
TEST(ChatLines, WholeQuestListReplacesTheHeldQuestsAndMarksTheCurrentStepsNpcs) {
    ChatWorld w;
    ASSERT_TRUE(w.Ready());
    QuestStory story(w);
    CPlayerData* data = w.Char(kOwnId)->PlayerData();
    ASSERT_NE(data, nullptr);
    auto held = [&] { return HeldQuests(*data); };
    w.h.Receive(EncodeServerMessages({{34, "{\"records\": [" + QuestChange(3, 0, 1) + "]}"}}).front());
    ASSERT_EQ(held(), "3@0");
    struct Case {
        std::string what, values, calls, held;
    };
    const Case cases[] = {
        {"the list replaces quest 3; quest 1's step 0 NPC stands here, quest 2's only step does not",
         R"({"records": [{"quest_id": 1, "step": 0}, {"quest_id": 2, "step": 0}, {"quest_id": 900, "step": 0}]})",
         "AddQuestMarkRequest(Morningwind Guard) MarkQuestList([1,2,900])", "1@0 2@0 900@0"},
        {"quest 1's step 1 NPC stands elsewhere", R"({"records": [{"quest_id": 1, "step": 1}]})", "MarkQuestList([1])",
         "1@1"},
        {"a step past the record's steps marks no NPC", R"({"records": [{"quest_id": 1, "step": 2}]})",
         "MarkQuestList([1])", "1@2"},
        {"a count beyond the records sent changes nothing", R"({"count": 2, "records": [{"quest_id": 2, "step": 0}]})",
         "", "1@2"},
        {"an empty list empties the held quests", R"({"records": []})", "MarkQuestList([])", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_test::SeamCalls().clear();
        w.h.Receive(EncodeServerMessages({{33, c.values}}).front());
        EXPECT_EQ(w.Calls(), c.calls);
        EXPECT_EQ(held(), c.held);
    }
    stage_test::SeamCalls().clear();
    w.sprites.mainPlayer = 0;
    w.h.Receive(EncodeServerMessages({{33, R"({"records": [{"quest_id": 1, "step": 1}]})"}}).front());
    EXPECT_EQ(w.Calls(), "");
    EXPECT_EQ(held(), "");
}

// Message 413: the done times go to the quest book with the repeat count, a time still ahead in
// server time (the injected wall clock plus the offset message 93 gave) lowered to the present;
// then the quest list is built again. A count beyond the records sent changes nothing.
TEST(ChatLines, QuestDoneTimesAreNeverLaterThanTheServersPresent) {
    ManualClock clock(0, 1700000000LL * 1000000);
    SetClockSource(&clock);
    {
        ChatWorld w;
        w.h.Receive(EncodeServerMessages({{93, R"({"server_time": 1700000100})"}}).front());
        const std::string now = "1700000100";
        struct Case {
            std::string what, values, calls;
        };
        const Case cases[] = {
            {"past, present, ahead and the largest time",
             R"({"repeat_count": 3, "records": [{"quest_id": 1, "time": 1699990000}, {"quest_id": 2, "time": 1700000100},
                 {"quest_id": 3, "time": 1700000101}, {"quest_id": 65535, "time": 4294967295}]})",
             "SetQuestCooldowns(3 [1,2,3,65535] [1699990000," + now + "," + now + "," + now + "]) InitQuestList()"},
            {"no records, a negative count of quests done", R"({"repeat_count": -1, "records": []})",
             "SetQuestCooldowns(-1 [] []) InitQuestList()"},
            {"a count beyond the records sent", R"({"count": 3, "repeat_count": 1, "records": [{"quest_id": 1, "time": 5}]})",
             ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            stage_test::SeamCalls().clear();
            w.h.Receive(EncodeServerMessages({{413, c.values}}).front());
            EXPECT_EQ(w.Calls(), c.calls);
        }
    }
    SetServerClockOffset(0);
    SetClockSource(nullptr);
}

TEST(ChatLines, EnterSendsByPrefixOrSpeechModeWithinTheFloodLimit) {
    ChatWorld w;
    ASSERT_TRUE(w.Ready());
    ManualClock clock(100000);
    SetClockSource(&clock);
    struct Restore {
        ~Restore() { SetClockSource(nullptr); }
    } restore;
    struct Case {
        int mode;
        std::string line, effect;
    };
    const Case cases[] = {
        {0, "hello", "out-id 14"},
        {1, "team", "out-id 296"},
        {2, "loud", "out-id 296"},
        {3, "party?", "AddSystemMessage(no party 7 0 null)"},
        {4, "guild?", "AddSystemMessage(no guild 7 0 null)"},
        {5, "watch?", "AddSystemMessage(no watch 7 0 null)"},
        {6, "special", "out-id 307"},
        {9, "unknown mode", "nothing"},
        {0, "\"Bob hi", "out-id 295"},
        {0, "#channel", "out-id 294"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clock.Advance(10000);  // a new burst each line
        GetLua().SetGlobalInt("SYSTEM_CUR_SPEECH", c.mode);
        std::string kept = "?";
        EXPECT_EQ(w.Type(c.line, &kept), c.effect);
        EXPECT_EQ(kept, "");
    }
    // With a watch id (message 106) the watch line goes to channel 14.
    w.h.stage().noticeValue = 4242;
    GetLua().SetGlobalInt("SYSTEM_CUR_SPEECH", 5);
    clock.Advance(10000);
    EXPECT_EQ(w.Type("watching"), "out-id 294");
    w.h.stage().noticeValue = 0;
    // Three lines within five seconds go; the fourth shows text 776 and is not sent, yet enters
    // the history; a line after the burst's five seconds goes again.
    GetLua().SetGlobalInt("SYSTEM_CUR_SPEECH", 0);
    clock.Advance(10000);
    EXPECT_EQ(w.Type("one"), "out-id 14");
    clock.Advance(1000);
    EXPECT_EQ(w.Type("two"), "out-id 14");
    EXPECT_EQ(w.Type("three"), "out-id 14");
    clock.Advance(3000);
    EXPECT_EQ(w.Type("four"), "AddSystemMessage(slow down 7 0 null)");
    clock.Advance(1001);
    EXPECT_EQ(w.Type("five"), "out-id 14");
    ASSERT_FALSE(w.h.stage().chatInput.history.empty());
    EXPECT_EQ(w.h.stage().chatInput.history.back(), "five");
    EXPECT_EQ(w.h.stage().chatInput.history[w.h.stage().chatInput.history.size() - 2], "four");
}

TEST(ChatLines, ALineWaitsInTheEditWithoutACharacterInTheWorld) {
    ChatWorld w;
    ASSERT_TRUE(w.Ready());
    GetLua().SetGlobalInt("SYSTEM_CUR_SPEECH", 0);
    std::string kept;
    w.h.stage().waitingStep = 10;  // a map change on the same server
    EXPECT_EQ(w.Type("wait for me", &kept), "nothing");
    EXPECT_EQ(kept, "wait for me");
    w.h.stage().waitingStep = CStageProc::kInGameStep;
    w.sprites.mainPlayer = 0;
    EXPECT_EQ(w.Type("nobody", &kept), "nothing");
    EXPECT_EQ(kept, "nobody");
    EXPECT_TRUE(w.h.stage().chatInput.history.empty());
}

TEST(ChatLines, TheHistoryKeepsTwentyLinesAndRecallsThemInTurn) {
    ChatInputState input;
    EXPECT_EQ(input.Recall(ChatInputState::kRecallPrevious), nullptr) << "an empty history";
    for (int k = 1; k <= 21; ++k) input.AddHistory(("line " + std::to_string(k)).c_str());
    ASSERT_EQ(input.history.size(), 20u);
    EXPECT_EQ(input.history.front(), "line 2") << "the oldest went";
    const std::string* line = input.Recall(ChatInputState::kRecallPrevious);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(*line, "line 21") << "previous right after a new line: the newest";
    EXPECT_EQ(*input.Recall(ChatInputState::kRecallPrevious), "line 20");
    input.AddHistory("line 22");
    EXPECT_EQ(*input.Recall(ChatInputState::kRecallNext), "line 3") << "next after a new line: the oldest";
    EXPECT_EQ(input.Recall(9), nullptr);
    // A long line is kept by whole characters within 120 bytes.
    input.AddHistory(std::string(300, 'x').c_str());
    EXPECT_EQ(input.history.back(), std::string(119, 'x'));
}

}  // namespace chat_lines_test
