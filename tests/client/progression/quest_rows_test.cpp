// The quest book inside the stage proc: the server's quest messages (33, 412, 413, the
// quest-finished event) feed it, the in-game update refreshes the cooling set of the quest
// window's repeatable page at most once a wall-clock second, the quest window lists its pages and
// its repeat count and dims the quests still cooling, the quest-giver mark's tests follow it, and
// the tracked quests come back tracked through the tracking file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/data/tables/quest_tables.h"
#include "client/progression/quest/quest_book.h"
#include "client/stage/quest_track.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/quest/quest_window.h"
#include "client/world/chars/player_object.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/server_messages.h"

namespace quest_rows_test {

constexpr int64_t kNow = 1700000000;
constexpr uint32_t kOwnId = 1001;

// WND_QUEST with the taken list 16811, the three page lists, the summary line, the repeat
// count 16820 and the detail panel's name, step and target lines.
std::string QuestWindows() {
    std::string x = R"(<window id="16800" class="1" style="1" range="10,10,400,300">)";
    for (int id : {16811, 16813, 16815, 16817, 16819, 16820, 16826, 16828, 16829})
        x += "<child>" + std::to_string(id) + "</child>";
    x += "</window>";
    for (int id : {16811, 16813, 16815, 16817})
        x += R"(<window id=")" + std::to_string(id) + R"(" class="526" style="0x4000001" range="0,0,150,200" cols="1" rows="10"/>)";
    for (int id : {16819, 16820, 16826, 16828, 16829})
        x += R"(<window id=")" + std::to_string(id) + R"(" class="2" style="1" range="160,0,200,16"/>)";
    return x;
}

std::string Ids(const QuestIdSet& set) {
    const std::set<int> ids(set.begin(), set.end());
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

std::string QuestRecords(const std::vector<int>& ids) {
    std::string records;
    for (int id : ids) records += std::string(records.empty() ? "" : ", ") + "{\"quest_id\": " + std::to_string(id) + "}";
    return "{\"records\": [" + records + "]}";
}

class QuestRows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f.LoadStrings({{3960, "[Lv%d] "}, {3963, "Done %d/%d"}, {697, "No quest tracked"}}));
        ASSERT_TRUE(f.LoadWindows(QuestWindows()));
        f.clock().SetWallMicroseconds(kNow * 1000000);
        f.Record({"ShowHideQuestTrackList"});
        SetUiWindowLogic(nullptr);
        ClearSystemMessages();
        // Quests 1 to 40: normal ones (type 0 and 5), daily, weekly and thirty-day ones, one
        // repeatable by its flag, level windows, limit types and prerequisites.
        for (int id = 1; id <= 40; ++id) {
            QuestDefine& q = quests.Add(id);
            names.push_back("Quest " + std::to_string(id));
            q.name = names.back().c_str();
            q.area = "Town";
            q.quest_type = id % 8 == 1 ? 1 : id % 8 == 2 ? 2 : id % 8 == 3 ? 3 : id % 8 == 4 ? 5 : 0;
            q.repeat = id == 6 ? 1 : 0;
            q.limit_type = id == 7 ? 6 : id == 8 ? 3 : 0;
            q.lower_level = id == 9 ? 10 : id == 10 ? 30 : 0;
            q.upper_level = id == 11 ? 5 : 0;
            if (id == 12) q.required_quest_count = 1, q.required_quests[0] = 5;
            q.step[0] = "Go.";
            q.step_count = 1;
        }
        PlaceOwnCharacter();
    }
    void TearDown() override {
        SetServerClockOffset(0);
        f.EndProc();
    }
    void PlaceOwnCharacter() {
        CStageProc& proc = f.stage();
        proc.spriteManager_ = &sprites;
        own = dynamic_cast<CPlayerObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
        ASSERT_NE(own, nullptr);
        own->SetServerId(int32_t(kOwnId));
        own->level = 20;
        own->side = 2;
        sprites.mainPlayer = own->handle;
        proc.ownCharacter = own;
        proc.Character().Own().id = kOwnId;
        proc.ownItems.Reset(743);
    }
    CQuestBook& Book() { return f.progression().questBook; }
    CWndBase* Control(int id) {
        CWndBase* quest = f.ui().Wnd().GetWnd(WndHandle(f.Number("WND_QUEST")));
        return quest ? f.ui().Wnd().FindChild(quest->handle, id) : nullptr;
    }
    std::string ListIds(int id) {
        auto* list = dynamic_cast<CWndQuestTree*>(Control(id));
        std::string out;
        if (!list) return "no list";
        for (int row = 0; row < list->GetItemCount(); ++row) {
            for (const ListItem* item = list->GetItem(row); item; item = item->next) {
                const auto* record = static_cast<const QuestRowRecord*>(item->data);
                if (record && !record->header) out += (out.empty() ? "" : ",") + std::to_string(record->questId);
            }
        }
        return out;
    }

    stage_test::FeatureFixture f;
    TableFixture<QuestDefine> quests{kQuestTable};
    std::vector<std::string> names = std::vector<std::string>(0);
    CSpriteManager sprites;
    CPlayerObject* own = nullptr;

public:
    QuestRows() { names.reserve(64); }
};

TEST_F(QuestRows, CooldownsAreWorkedOutOnceASecondWhileTheRepeatablePageIsShown) {
    ASSERT_NE(f.Open(16800, "WND_QUEST"), nullptr);
    struct Case {
        const char* what;
        bool window, visible;
        int page;
        int64_t advanceMs;
        int recomputes;
    } const cases[] = {
        {"shown", true, true, 16815, 0, 1},
        {"the same second again", true, true, 16815, 0, 0},
        {"999 ms later, the same second", true, true, 16815, 999, 0},
        {"the next second", true, true, 16815, 1, 1},
        {"the available page", true, true, 16813, 1000, 0},
        {"control 16820 hidden", true, false, 16815, 1000, 0},
        {"no quest window", false, true, 16815, 1000, 0},
        {"shown again", true, true, 16815, 0, 1},
    };
    const double window = f.Number("WND_QUEST");
    CWndBase* repeatLine = Control(CQuestBook::kCooldownControl);
    ASSERT_NE(repeatLine, nullptr);
    for (const Case& c : cases) {
        f.clock().Advance(uint64_t(c.advanceMs));
        ASSERT_TRUE(f.Run("WND_CURRENT_QUEST_PAGE_ID = " + std::to_string(c.page)));
        ASSERT_TRUE(f.Run(c.window ? "WND_QUEST = " + std::to_string(int64_t(window)) : std::string("WND_QUEST = nil")));
        repeatLine->Show(c.visible);
        const int before = Book().cooldownRecomputes;
        // Three in-game ticks.
        for (int tick = 0; tick < 3; ++tick) f.stage().progression().StepQuestResetPeriods();
        EXPECT_EQ(Book().cooldownRecomputes - before, c.recomputes) << c.what;
    }
    // A daily quest done 86399 seconds before the last refresh stops cooling at the next one.
    Book().SetDoneTime(1, uint32_t(ClockWallSeconds() - 86399));
    Book().RecomputeCooldowns();
    EXPECT_TRUE(Book().IsCooling(1));
    f.clock().Advance(1000);
    f.stage().progression().StepQuestResetPeriods();
    EXPECT_FALSE(Book().IsCooling(1));
}

TEST_F(QuestRows, ServerMessagesFeedTheBookAndTheQuestWindowShowsIt) {
    ASSERT_NE(f.Open(16800, "WND_QUEST"), nullptr);
    ASSERT_TRUE(f.Run("WND_CURRENT_QUEST_PAGE_ID = 16811"));
    // The server's clock runs 100 seconds ahead of the local one.
    SetServerClockOffset(100);
    // Taken: 17 (daily) and 20; completed: 5 and 13; done times: daily 1 a minute ago, weekly 2
    // a week ago, daily 9 in the future (taken as the server's present), 4 (type 5) now.
    f.Receive(stage_test::EncodeServerMessage(33, R"({"records": [{"quest_id": 17, "step": 0}, {"quest_id": 20, "step": 0}]})"));
    f.Receive(stage_test::EncodeServerMessage(412, QuestRecords({5, 13})));
    f.Receive(stage_test::EncodeServerMessage(
        413, R"({"repeat_count": 3, "records": [{"quest_id": 1, "time": 1699999940}, {"quest_id": 2, "time": 1699395200},)"
             R"( {"quest_id": 9, "time": 4294967295}, {"quest_id": 4, "time": 1700000000}]})"));
    EXPECT_EQ(Ids(Book().taken), "17,20");
    EXPECT_EQ(Ids(Book().completed), "5,13");
    EXPECT_EQ(Book().repeatCount, 3);
    EXPECT_EQ(Book().doneTimes[9], uint32_t(kNow + 100)) << "clamped to the server's present";
    EXPECT_EQ(Ids(Book().cooling), "1,9");

    // The rebuild after 413 offered the quests for level 20 and relation 2: limit type 6 (7) and
    // 3 (8), level 30 (10) and up to 5 (11) are not; 12 needs 5, which is done.
    EXPECT_EQ(Ids(Book().available), "4,12,14,15,16,21,22,23,24,28,29,30,31,32,36,37,38,39,40");
    EXPECT_EQ(Ids(Book().repeatable), "1,2,3,6,9,18,19,25,26,27,33,34,35");

    // The window's pages in id order, the repeat count, and the cooling quests dimmed.
    EXPECT_EQ(ListIds(16813), "4,12,14,15,16,21,22,23,24,28,29,30,31,32,36,37,38,39,40");
    EXPECT_EQ(ListIds(16815), "1,2,3,6,9,18,19,25,26,27,33,34,35");
    EXPECT_EQ(ListIds(16817), "5,13");
    EXPECT_EQ(ListIds(16811), "17,20");
    auto* repeats = dynamic_cast<CWndStatic*>(Control(16820));
    ASSERT_NE(repeats, nullptr);
    EXPECT_STREQ(repeats->GetText(), "Done 3/20");
    UiEventServices* events = GetUiService<UiEventServices>();
    ASSERT_NE(events, nullptr);
    for (int id : {1, 9}) EXPECT_TRUE(events->HasQuest(id)) << id;
    for (int id : {2, 3, 4, 17}) EXPECT_FALSE(events->HasQuest(id)) << id;

    // The quest-finished event: the taken daily quest 17 is done now, offered again, cooling
    // once worked out again, and the count goes up with a chat line; normal quest 20 completes.
    f.Receive(stage_test::EncodeServerMessage(
        29, R"({"server_id": 1001, "records": [{"code": 15, "a": 17, "b": 0}, {"code": 15, "a": 20, "b": 0}]})"));
    EXPECT_EQ(Ids(Book().taken), "");
    EXPECT_EQ(Book().doneTimes[17], uint32_t(kNow));
    EXPECT_EQ(Book().repeatCount, 4);
    ASSERT_EQ(GetSystemMessages().size(), 1u);
    EXPECT_EQ(GetSystemMessages()[0].text, "Done 4/20");
    EXPECT_EQ(Ids(Book().completed), "5,13,20");
    Book().RecomputeCooldowns();
    EXPECT_TRUE(events->HasQuest(17));
}

TEST_F(QuestRows, TheQuestGiversTestsFollowTheBook) {
    ProgressionLink* link = GetProgressionLink();
    ASSERT_NE(link, nullptr);
    struct Case {
        int id;
        bool side;
        int window;
    } const cases[] = {
        {1, true, 0}, {7, false, 0}, {8, false, 0}, {9, true, 0}, {10, true, -1}, {11, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(link->QuestSideAllowed(c.id), c.side) << c.id;
        EXPECT_EQ(link->QuestLevelWindow(c.id), c.window) << c.id;
    }
    // Quest 12 waits for quest 5: the mark's prerequisite test turns when 5 is reported done, and
    // the book offers 12 from then on.
    Book().RefreshAvailable(own->level, own->side);
    EXPECT_FALSE(link->QuestPrerequisitesDone(12));
    EXPECT_FALSE(Book().available.count(12));
    EXPECT_FALSE(link->QuestFinished(5));
    // Quest 12 (type 5) is given by NPC 40 on map 3: its mark waits for the prerequisite (state
    // 3), then shows the mark of its type (10).
    QuestDefine& given = const_cast<QuestDefine&>(*datas::GetQuestData(12));
    given.areaID = 3, given.beginID = 40;
    CStage map;
    map.CreateEmpty(640, 1024, 3);
    auto* npc = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000202, 0, 0, 0, 0, 0));
    ASSERT_NE(npc, nullptr);
    npc->tableId = 40;
    npc->UpdateQuestMark();
    EXPECT_EQ(npc->questMarkState, 3);
    f.Receive(stage_test::EncodeServerMessage(412, QuestRecords({5})));
    EXPECT_TRUE(link->QuestFinished(5));
    EXPECT_TRUE(link->QuestPrerequisitesDone(12));
    npc->UpdateQuestMark();
    EXPECT_EQ(npc->questMarkState, 10);
    Book().RefreshAvailable(own->level, own->side);
    EXPECT_TRUE(Book().available.count(12));
    // Achievements and the exploit value the quest asks.
    QuestDefine& q = const_cast<QuestDefine&>(*datas::GetQuestData(14));
    q.required_ach_count = 1, q.required_achs[0] = 40, q.req_exploit = 7;
    EXPECT_FALSE(link->QuestMagicsLearned(14));
    EXPECT_FALSE(link->QuestLifeSkillReached(14));
    own->PlayerData()->SetFlag(40, true);
    own->PlayerData()->attrCode49 = 7;
    EXPECT_TRUE(link->QuestMagicsLearned(14));
    EXPECT_TRUE(link->QuestLifeSkillReached(14));
}

// The quest givers in view are queued by name once each (a dead one, one without the quest-giver
// flag and the own character are not), and a name's refresh reaches only its quest givers.
TEST_F(QuestRows, QuestGiversInViewAreQueuedByNameAndRefreshedByName) {
    QuestDefine& given = const_cast<QuestDefine&>(*datas::GetQuestData(1));
    given.areaID = 3, given.beginID = 40;
    CStage map;
    map.CreateEmpty(640, 1024, 3);
    struct Npc {
        const char* name;
        uint32_t flags;
        uint8_t pose;
        CCharObject* object;
    } npcs[] = {
        {"Elder", 1, 0, nullptr}, {"Elder", 0, 0, nullptr}, {"Smith", 1, 0, nullptr},
        {"Guard", 1, 7, nullptr},  {"Smith", 1, 0, nullptr},
    };
    for (Npc& n : npcs) {
        n.object = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000202, 0, 0, 0, 0, 0));
        ASSERT_NE(n.object, nullptr);
        std::snprintf(n.object->name, sizeof n.object->name, "%s", n.name);
        n.object->tableId = 40;
        n.object->stateWord1 = n.flags;
        n.object->specialPose = n.pose;
        n.object->questMarkState = -1;
    }
    own->stateWord1 = 1;
    std::snprintf(own->name, sizeof own->name, "%s", "Elder");
    CStageProc& proc = f.stage();
    CStageProc::QueueQuestNpcMarks();
    std::vector<std::string> queued;
    for (const ChatLinesArea::QuestMarkNames& pair : proc.ChatLines().QueuedQuestMarkNames())
        queued.push_back(std::string(pair.first) + "/" + pair.second);
    EXPECT_EQ(queued, (std::vector<std::string>{"/Elder", "/Smith"}));
    CStageProc::UpdateQuestMarksByName("", "Elder");
    std::vector<int> states;
    for (const Npc& n : npcs) states.push_back(n.object->questMarkState);
    // Quest 1 (type 1) is open to the own character: its giver shows the mark of that type.
    EXPECT_NE(states[0], -1) << "the quest giver named Elder is refreshed";
    EXPECT_EQ(states, (std::vector<int>{states[0], -1, -1, -1, -1}));
}

// The detail panel's target line places the step's NPC by the stage's table of known NPC
// positions (filled at the map's entry and as NPCs appear): a name in it shows its cell, one not
// (yet) in it shows the name alone, on the offered page and on the taken page.
TEST_F(QuestRows, TheDetailsTargetLineTakesItsPlaceFromTheStagesNpcPositions) {
    const_cast<QuestDefine&>(*datas::GetQuestData(4)).begin_texts[0] = "Elder";
    const_cast<QuestDefine&>(*datas::GetQuestData(17)).begin_texts[0] = "Stranger";
    const_cast<QuestDefine&>(*datas::GetQuestData(21)).begin_texts[0] = "Elder(Old)";
    f.stage().places.SetNpcCell("Elder", {12, 345});
    f.stage().places.SetNpcCell("Elder(Old)", {0, 65535});
    ASSERT_NE(f.Open(16800, "WND_QUEST"), nullptr);
    auto text = [&](int id) {
        auto* control = dynamic_cast<CWndStatic*>(Control(id));
        return std::string(control ? control->GetText() : "no control");
    };

    // The offered page: its first quest (4) is selected and detailed.
    ASSERT_TRUE(f.Run("WND_CURRENT_QUEST_PAGE_ID = 16813"));
    f.Receive(stage_test::EncodeServerMessage(33, R"({"records": [{"quest_id": 17, "step": 0}]})"));
    f.Receive(stage_test::EncodeServerMessage(413, R"({"repeat_count": 0, "records": []})"));
    ASSERT_EQ(ListIds(16813).substr(0, 2), "4,");
    EXPECT_EQ(text(16826), "Quest 4");
    EXPECT_EQ(text(16829), "Elder(12,345)");
    // Another row of the page, whose target's own name holds brackets.
    auto* offered = dynamic_cast<CWndQuestTree*>(Control(16813));
    ASSERT_NE(offered, nullptr);
    int row21 = -1;
    for (int row = 0; row < offered->GetItemCount(); ++row)
        if (quest_window::IsQuestRowOf(offered->GetItem(row), 21)) row21 = row;
    ASSERT_GE(row21, 0);
    offered->SetSel(row21, true, true);
    quest_window::UpdateQuestInfoPanel(16813);
    EXPECT_EQ(text(16829), "Elder(Old)(0,65535)");

    // The taken page: the step's NPC has not been seen, then appears.
    ASSERT_TRUE(f.Run("WND_CURRENT_QUEST_PAGE_ID = 16811"));
    quest_window::UpdateQuestContent();
    ASSERT_EQ(ListIds(16811), "17");
    EXPECT_EQ(text(16826), "Quest 17");
    EXPECT_EQ(text(16828), "Go.");
    EXPECT_EQ(text(16829), "Stranger");
    f.stage().places.SetNpcCell("Stranger", {7, 8});
    quest_window::UpdateQuestContent();
    EXPECT_EQ(text(16829), "Stranger(7,8)");
}

TEST_F(QuestRows, TrackedQuestsComeBackTrackedAtTheNextEntry) {
    ASSERT_NE(f.Open(16800, "WND_QUEST"), nullptr);
    ASSERT_TRUE(f.Run("WND_CURRENT_QUEST_PAGE_ID = 16811"));
    const std::string taken = R"({"records": [{"quest_id": 3, "step": 0}, {"quest_id": 7, "step": 0}, {"quest_id": 12, "step": 0}]})";
    f.Receive(stage_test::EncodeServerMessage(33, taken));
    ASSERT_TRUE(f.Run("game.initquestlist()"));
    ASSERT_TRUE(quest_window::SetQuestTracked(7, true));
    ASSERT_TRUE(quest_window::SetQuestTracked(12, true));
    ASSERT_TRUE(f.stage().SaveTrackedQuests(2, "alice", "Aster"));
    const std::string path = "save/data/Quest_2_alice_Aster.data";
    EXPECT_EQ(testing_support::ReadFile(path), "7\n12\n");

    // The next stay: a new proc reads the file into its pending set, and the quest list's rebuild
    // tracks 7 and 12 again and shows the track list once.
    f.EndProc();
    f.MakeProc();
    PlaceOwnCharacter();
    ASSERT_NE(f.Open(16800, "WND_QUEST"), nullptr);
    ASSERT_TRUE(f.stage().LoadTrackedQuests(2, "alice", "Aster"));
    EXPECT_EQ(f.stage().trackedQuests, (std::set<int>{7, 12}));
    f.Receive(stage_test::EncodeServerMessage(33, taken));
    f.ForgetRecordedCalls();
    ASSERT_TRUE(f.Run("game.initquestlist()"));
    const CWndTree* tree = FindQuestTree(&f.ui().Wnd());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(TrackedQuestsOfTree(*tree), (std::vector<int>{7, 12}));
    EXPECT_EQ(f.RecordedCalls(), (std::vector<std::string>{"ShowHideQuestTrackList(true)"}));
    EXPECT_TRUE(f.stage().trackedQuests.empty());

    // Leaving with no tracked quest rewrites the file empty.
    ASSERT_TRUE(quest_window::SetQuestTracked(7, false));
    ASSERT_TRUE(quest_window::SetQuestTracked(12, false));
    ASSERT_TRUE(f.stage().SaveTrackedQuests(2, "alice", "Aster"));
    EXPECT_EQ(testing_support::ReadFile(path), "");

    // Leaving with an empty quest list leaves the file as it was, byte for byte.
    testing_support::WriteFile(path, "12\n7\n");
    auto* list = dynamic_cast<CWndQuestTree*>(Control(16811));
    ASSERT_NE(list, nullptr);
    list->Clear();
    EXPECT_FALSE(f.stage().SaveTrackedQuests(2, "alice", "Aster"));
    EXPECT_EQ(testing_support::ReadFile(path), "12\n7\n");

    // A file of another hand: only quest ids, read up to the first text that is no number.
    testing_support::WriteFile(path, "7\n99999\n-3\nx\n12\n");
    ASSERT_TRUE(f.stage().LoadTrackedQuests(2, "alice", "Aster"));
    EXPECT_EQ(f.stage().trackedQuests, (std::set<int>{7}));
    // An account that is no single name reads and writes no file.
    for (const char* account : {"../x", "a/b"}) {
        f.stage().trackedQuests = {1};
        EXPECT_FALSE(f.stage().LoadTrackedQuests(2, account, "Aster")) << account;
        EXPECT_TRUE(f.stage().trackedQuests.empty());
    }
}

// A writer killed in the middle of its write leaves a whole file: the one before or one it wrote.
TEST_F(QuestRows, AWriteKilledInTheMiddleLeavesAWholeFile) {
    ASSERT_NE(f.Open(16800, "WND_QUEST"), nullptr);
    ASSERT_TRUE(f.Run("WND_CURRENT_QUEST_PAGE_ID = 16811"));
    std::string records;
    for (int id = 1; id <= 40; ++id)
        records += std::string(records.empty() ? "" : ", ") + R"({"quest_id": )" + std::to_string(id) + R"(, "step": 0})";
    f.Receive(stage_test::EncodeServerMessage(33, "{\"records\": [" + records + "]}"));
    ASSERT_TRUE(f.Run("game.initquestlist()"));
    const std::string path = "save/data/Quest_2_alice_Aster.data";
    ASSERT_TRUE(f.stage().SaveTrackedQuests(2, "alice", "Aster"));
    ASSERT_EQ(testing_support::ReadFile(path), "");
    // The 20 tracked quests of round r are r+1 .. r+20, in list order.
    auto roundText = [](int round) {
        std::string text;
        for (int id = round + 1; id <= round + 20; ++id) text += std::to_string(id) + "\n";
        return text;
    };
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int round = 0;; round = (round + 1) % 20) {
            // All off first: at most 20 quests are tracked at a time.
            for (int id = 1; id <= 40; ++id) quest_window::SetQuestTracked(id, false);
            for (int id = round + 1; id <= round + 20; ++id) quest_window::SetQuestTracked(id, true);
            f.stage().SaveTrackedQuests(2, "alice", "Aster");
            if (round == 0 && write(started[1], "1", 1) != 1) _exit(1);
        }
    }
    close(started[1]);
    char got = 0;
    ASSERT_EQ(read(started[0], &got, 1), 1) << "the child wrote once";
    close(started[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string left = testing_support::ReadFile(path);
    bool whole = false;
    for (int round = 0; round < 20; ++round) whole = whole || left == roundText(round);
    EXPECT_TRUE(whole) << left;
}

}  // namespace quest_rows_test

namespace quest_rows_test {

// The demo's quest window with the demo's quest table, fed what the local server sends at entry
// (quest 4 completed, daily quest 3 done a minute ago): its tabs show the quests that may be
// taken, the repeatable ones with the cooling one dimmed and the count done, and the completed one.
TEST(DemoQuestPages, TheTabsShowTheQuestBooksPages) {
    stage_test::FeatureFixture f;
    f.clock().SetWallMicroseconds(kNow * 1000000);
    const std::string source = testing_support::SourceDir() + "/content/demo/";
    std::string windows = testing_support::ReadFile(source + "setting/window_quest.xml");
    windows = windows.substr(windows.find("<root>") + 6, windows.rfind("</root>") - windows.find("<root>") - 6);
    windows = windows.substr(0, windows.find("<script"));
    ASSERT_TRUE(f.LoadWindows(windows));
    std::string table = testing_support::ReadFile(source + "setting/quest/eng/quest.xml");
    table = table.substr(table.find("<root>") + 6, table.rfind("</root>") - table.find("<root>") - 6);
    ASSERT_TRUE(f.LoadTable(kQuestTable, LoadQuestTable, table));
    PrepareQuestSteps();
    ASSERT_TRUE(f.LoadStrings({{3960, "Lv%d "}, {3963, "Repeatable quests done: %d / %d"}}));
    ASSERT_TRUE(f.Run(testing_support::ReadFile(source + "script/quest.lua")));
    f.Record({"ShowHideQuestTrackList"});

    CSpriteManager sprites;
    f.stage().spriteManager_ = &sprites;
    auto* own = dynamic_cast<CPlayerObject*>(sprites.CreateBareObject(0x1102, 0, 0, 0, 0, 0));
    ASSERT_NE(own, nullptr);
    own->level = 5;
    sprites.mainPlayer = own->handle;
    f.stage().ownCharacter = own;
    f.stage().ownItems.Reset(743);

    f.Receive(stage_test::EncodeServerMessage(412, QuestRecords({4})));
    f.Receive(stage_test::EncodeServerMessage(413, R"({"repeat_count": 1, "records": [{"quest_id": 3, "time": 1699999940}]})"));
    ASSERT_TRUE(f.Run("OnCommandQuest()"));
    CWndManagerEx& wnd = f.ui().Wnd();
    CWndBase* quest = wnd.GetWnd(WndHandle(f.Number("WND_QUEST")));
    ASSERT_NE(quest, nullptr);
    auto rows = [&](int id) {
        std::string out;
        auto* list = dynamic_cast<CWndList*>(wnd.FindChild(quest->handle, id));
        for (int row = 0; list && row < list->GetItemCount(); ++row)
            for (const ListItem* item = list->GetItem(row); item; item = item->next) {
                const auto* record = static_cast<const QuestRowRecord*>(item->data);
                if (record && !record->header) out += (out.empty() ? "" : ",") + std::to_string(record->questId);
            }
        return out;
    };
    auto shown = [&](int id) {
        CWndBase* control = wnd.FindChild(quest->handle, id);
        return control && control->visible;
    };
    struct Case {
        const char* tab;
        int page;
        std::string ids;
    } const cases[] = {
        {"QuestOfferedPageClicked", 16813, "5,7,8"},
        {"QuestRepeatPageClicked", 16815, "1,3,6"},
        {"QuestDonePageClicked", 16817, "4"},
        {"QuestTakenPageClicked", 16811, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(f.Run(std::string(c.tab) + "(0, 0, 0, 0)"));
        EXPECT_EQ(f.Number("WND_CURRENT_QUEST_PAGE_ID"), c.page);
        for (int list : {16811, 16813, 16815, 16817}) EXPECT_EQ(shown(list), list == c.page) << c.tab << " " << list;
        EXPECT_EQ(shown(16820), c.page == 16815) << c.tab;
        EXPECT_EQ(rows(c.page), c.ids) << c.tab;
    }
    auto* count = dynamic_cast<CWndStatic*>(wnd.FindChild(quest->handle, 16820));
    ASSERT_NE(count, nullptr);
    EXPECT_STREQ(count->GetText(), "Repeatable quests done: 1 / 20");
    UiEventServices* events = GetUiService<UiEventServices>();
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(events->HasQuest(3)) << "drawn dimmed on the repeatable page";
    EXPECT_FALSE(events->HasQuest(1));
    f.EndProc();
}

}  // namespace quest_rows_test
