// The quest window through the window side and the "game" rows: the taken quests' tree with its
// tracking marks (at most 20, one count shared by the stage's switch, the row and the rebuild),
// the quest state, the offered lists from a recording quest book, the detail panel with the NPC
// location map, the quest-track window's lines, size and place, the conversation text with the
// server's parameters and its options' layout, and the requests the rows send, read from the
// capture sink and passed to the local server's decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "client/data/strings/language.h"
#include "client/data/tables/quest_tables.h"
#include "client/stage/quest_track.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/quest/quest_talk.h"
#include "client/ui_logic/quest/quest_window.h"
#include "client/world/chars/char_data.h"
#include "engine/charset/charset.h"
#include "gfx/font/text_draw.h"
#include "tests/client/data/table_fixture.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/engine/scoped_charset.h"

namespace quest_window_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::WindowLogicHarness;

constexpr int kQuestWnd = 16800, kTrackWnd = 670, kTalkWnd = 28010, kTalkText = 28011;

// WND_QUEST with its four lists, panel and buttons; WND_QUEST_TRACK (corner 672, lines 673);
// WND_MESSAGE with its text, option list and five option rows.
std::string QuestWindows() {
    std::string x = R"(<window id="16800" class="1" style="1" range="10,10,400,300">)";
    for (int id : {16808, 16809, 16811, 16813, 16815, 16817, 16819, 16826, 16827, 16828, 16829, 16830, 16831})
        x += "<child>" + std::to_string(id) + "</child>";
    x += "</window>";
    x += R"(<window id="16808" class="5" style="1" range="0,280,40,16"/><window id="16809" class="5" style="1" range="50,280,40,16"/>)";
    for (int id : {16811, 16813, 16815, 16817})
        x += R"(<window id=")" + std::to_string(id) + R"(" class="526" style="0x4000001" range="0,0,150,200" cols="1" rows="10"/>)";
    for (int id : {16819, 16826, 16827, 16828, 16829, 16830})
        x += R"(<window id=")" + std::to_string(id) + R"(" class="2" style="1" range="160,0,200,16"/>)";
    x += R"(<window id="16831" class="4" style="1" range="160,100,200,100"/>)";
    x += R"(<window id="670" class="1" style="1" range="0,0,60,20"><child>672</child><child>673</child></window>
<window id="672" class="2" style="1" range="0,0,14,14"/><window id="673" class="4" style="1" range="0,0,60,20"/>)";
    x += R"(<window id="28010" class="1" style="1" range="100,300,300,120">)";
    for (int id : {28011, 28012, 28014, 28015, 28016, 28017, 28018}) x += "<child>" + std::to_string(id) + "</child>";
    x += R"(</window><window id="28011" class="13" style="1" range="0,0,250,80"/>
<window id="28012" class="9" style="0x4000001" range="0,90,250,20" cols="1" rows="1"/>)";
    for (int id = 28014; id <= 28018; ++id)
        x += R"(<window id=")" + std::to_string(id) + R"(" class="2" style="1" range="0,0,250,18"/>)";
    return x;
}

// The quest book and the NPC location map as the window logic asks for them.
struct FakeQuestBook : UiProgressionServices {
    std::map<int, std::vector<int>> offered;
    std::map<std::string, std::pair<int, int>> places;
    bool OfferedQuests(int book, std::vector<int>* out) override {
        auto it = offered.find(book);
        if (it == offered.end()) return false;
        *out = it->second;
        return true;
    }
    bool NpcLocation(const char* name, int* x, int* y) override {
        auto it = places.find(name ? name : "");
        if (it == places.end()) return false;
        *x = it->second.first, *y = it->second.second;
        return true;
    }
};

// A taken quest's 17-byte entry: deadline word, id, step.
std::vector<uint8_t> QuestEntry(int id, int step, uint32_t deadline = 0) {
    std::vector<uint8_t> e(QuestRecord::kEntrySize, 0);
    for (int k = 0; k < 4; ++k) e[size_t(k)] = uint8_t(deadline >> (8 * k));
    e[4] = uint8_t(id), e[5] = uint8_t(id >> 8), e[6] = uint8_t(step);
    return e;
}

class QuestWindow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.LoadWindows(QuestWindows()));
        h.EnterOwnCharacter(1001, "Aster");
        h.UseText(3960, {"%d"});
        h.UseTexts({697, 722});
        ASSERT_TRUE(h.Run("WND_CURRENT_QUEST_PAGE_ID = 16811"));
        quest = h.Open(kQuestWnd, "WND_QUEST");
        ASSERT_NE(quest, nullptr);
        data = h.stage().OwnCharacter()->AsCharObject()->PlayerData();
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override { SetLanguage(1); }
    // A quest of the table with its name, giver, stage and steps (each step's NPC "Npc<k>").
    QuestDefine& AddQuest(int id, const char* name, int steps, int level = 3) {
        QuestDefine& q = quests.Add(id);
        q.name = name, q.area = "Morningwind", q.begin = "Elder", q.foreword = "About";
        q.afterword = "Reward";
        q.lower_level = level, q.step_count = steps;
        for (int k = 0; k < steps; ++k) {
            names.push_back("Step" + std::to_string(k));
            q.step[k] = names.back().c_str();
            npcs.push_back("Npc" + std::to_string(k));
            q.begin_texts[k] = npcs.back().c_str();
        }
        return q;
    }
    void Take(int id, int step, uint32_t deadline = 0) {
        int isNew = 0;
        const std::vector<uint8_t> e = QuestEntry(id, step, deadline);
        ASSERT_NE(data->AddQuest(e, &isNew), nullptr);
    }
    CWndQuestTree* Tree(int id = 16811) { return dynamic_cast<CWndQuestTree*>(h.Child(quest, id)); }
    std::string Text(int id) { return WindowLogicHarness::ControlText(h.Child(quest, id)); }
    // A multi-line control's lines, each followed by "|".
    std::string Lines(int id) {
        auto* lines = dynamic_cast<CWndMultiStatic*>(h.Child(quest, id));
        std::string out;
        if (lines)
            for (const auto& line : lines->lines) out += line.text + "|";
        return out;
    }
    // The frames sent since the last call as hex, each accepted by the local server's decoder.
    std::vector<std::string> Sent() {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
        std::vector<std::string> hex;
        for (const auto& frame : frames) hex.push_back(testing_support::Hex(frame));
        return hex;
    }

    stage_test::RequestCapture capture;
    WindowLogicHarness h;
    TableFixture<QuestDefine> quests{kQuestTable};
    std::list<std::string> names, npcs;
    FakeQuestBook book;
    UiServiceRegistration<UiProgressionServices> registration{&book};
    CWndBase* quest = nullptr;
    CPlayerData* data = nullptr;
};

TEST(QuestState, ByProgressAndDeadline) {
    TableFixture<QuestDefine> table{kQuestTable};
    QuestDefine& q = table.Add(5);
    q.step_count = 3;
    struct Case {
        int step;
        uint32_t deadline;
        int state;
    } cases[] = {
        {2, 0, 1}, {3, 0, 2}, {4, 0, 2}, {0, 0x12345678, 1}, {3, 0xFFFFFFFE, 2},
        {2, 0xFFFFFFFF, 3}, {3, 0xFFFFFFFF, 3}, {4, 0xFFFFFFFF, 3},
    };
    for (const Case& c : cases) {
        QuestRecord r;
        r.define = &q;
        const std::vector<uint8_t> e = QuestEntry(5, c.step, c.deadline);
        std::memcpy(r.entry.data(), e.data(), e.size());
        EXPECT_EQ(quest_window::GetQuestState(r), c.state) << "step " << c.step << " deadline " << c.deadline;
    }
}

// The tracking rules: the rebuild, the stage's switch and the row share one count of at most 20.
TEST_F(QuestWindow, AtMostTwentyTrackedQuestsOneCountForEverySwitch) {
    for (int id = 1; id <= 22; ++id) {
        names.push_back("Quest " + std::to_string(id));
        AddQuest(id, names.back().c_str(), 2);
        Take(id, 0);
    }
    // Quests 1 to 21 are in the quest-track set: the rebuild switches 20 of them on.
    for (int id = 1; id <= 21; ++id) h.stage().trackedQuests.insert(id);
    h.ForgetRecordedCalls();
    ASSERT_TRUE(h.Run("game.initquestlist()"));
    CWndQuestTree* tree = Tree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->trackedCount, 20);
    std::vector<int> expected;
    for (int id = 1; id <= 20; ++id) expected.push_back(id);
    EXPECT_EQ(TrackedQuestsOfTree(*tree), expected) << "the landed file writer reads the marks this code sets";
    EXPECT_TRUE(h.stage().trackedQuests.empty()) << "the rebuild consumes the set";
    EXPECT_EQ(h.RecordedCalls(), (std::vector<std::string>{"ShowHideQuestTrackList(true)"}));
    // With 20 tracked, a rebuild asked to track quest 21 switches nothing and calls nothing.
    h.stage().trackedQuests.insert(21);
    h.ForgetRecordedCalls();
    ASSERT_TRUE(h.Run("game.initquestlist()"));
    EXPECT_EQ(tree->trackedCount, 20);
    EXPECT_EQ(h.RecordedCalls(), std::vector<std::string>{});
    EXPECT_TRUE(h.True("game.isquesttrackfull()"));

    // The row on the selected row: header, 21st quest, a tracked one off and on again.
    auto select = [&](int questId) {
        for (int row = 0; row < tree->GetItemCount(); ++row)
            if (quest_window::IsQuestRowOf(tree->GetItem(row), questId)) return tree->SetSel(row, true, false);
        ADD_FAILURE() << "no row of quest " << questId;
    };
    struct Case {
        int questId;  // 0: the header row
        std::string call, result;
        int count;
    } cases[] = {
        {21, "game.enablequesttrack(1)", "false", 20},
        {21, "game.isquesttrackenable()", "false", 20},
        {3, "game.isquesttrackenable()", "true", 20},
        {3, "game.enablequesttrack(1)", "false", 20},  // switching on at 20 is refused even for a tracked quest
        {3, "game.enablequesttrack(0)", "true", 19},
        {3, "game.enablequesttrack(0)", "true", 19},   // no change, the count stays
        {21, "game.enablequesttrack(1)", "true", 20},
        {0, "game.enablequesttrack(1)", "nothing", 20},
        {0, "game.isquesttrackenable()", "nothing", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.questId) + " " + c.call);
        if (c.questId) select(c.questId);
        else tree->SetSel(0, true, false);
        ASSERT_TRUE(h.Run("R = {" + c.call + "}"));
        EXPECT_EQ(h.Text("#R == 0 and 'nothing' or tostring(R[1])"), c.result);
        EXPECT_EQ(tree->trackedCount, c.count);
    }
    // The stage's switch (message 34) uses the same rule; giving up a tracked quest lowers the
    // count, an untracked one leaves it.
    EXPECT_FALSE(quest_window::SetQuestTracked(22, true));
    data->DestroyQuest(21);
    quest_window::UpdateQuestListEntry(21, 0);
    EXPECT_EQ(tree->trackedCount, 19);
    data->DestroyQuest(22);
    quest_window::UpdateQuestListEntry(22, 0);
    EXPECT_EQ(tree->trackedCount, 19);
    EXPECT_TRUE(quest_window::SetQuestTracked(3, true));
    EXPECT_EQ(tree->trackedCount, 20);
    // Without a selection the row answers the top, and the full check stays true.
    tree->Clear();
    EXPECT_EQ(tree->trackedCount, 0) << "every tracked row went";
    ASSERT_TRUE(h.Run("R = {game.enablequesttrack(1)}"));
    EXPECT_EQ(h.Text("tostring(R[1])"), "1");
    EXPECT_EQ(h.Text("tostring(game.isquesttrackenable())"), "false");
}

// The lists: an empty offered book leaves its list empty and without keep-one-selected; the
// first group is expanded and its first quest selected; a done quest's row goes.
TEST_F(QuestWindow, ListsRowsAndTheDetailPanel) {
    AddQuest(1, "Letter", 3);
    AddQuest(2, "Herbs", 2);
    AddQuest(7, "Wolves", 1);
    book.offered[0] = {7};
    book.places["Npc1"] = {120, 45};
    Take(1, 1);
    Take(2, 0);
    for (int id : {16813, 16815, 16817}) Tree(id)->mustOneCheck = 0;
    ASSERT_TRUE(h.Run("game.initquestlist()"));
    CWndQuestTree* taken = Tree();
    EXPECT_EQ(WindowLogicHarness::ListRows(taken),
              (std::vector<std::string>{"Morningwind", "T3960[3]Letter", "T3960[3]Herbs"}));
    EXPECT_EQ(taken->GetSelIndex(), 1);
    EXPECT_TRUE(quest_window::IsQuestRowOf(taken->GetItem(1), 1));
    EXPECT_TRUE(quest_window::IsHeaderRowNamed(taken->GetItem(0), "Morningwind"));
    EXPECT_FALSE(quest_window::IsHeaderRowNamed(taken->GetItem(0), "Morning"));
    EXPECT_FALSE(quest_window::IsQuestRowOf(taken->GetItem(0), 1)) << "a header row is no quest row";
    EXPECT_EQ(WindowLogicHarness::ListRows(Tree(16813)), (std::vector<std::string>{"Morningwind", "T3960[3]Wolves"}));
    EXPECT_TRUE(Tree(16813)->mustOneCheck);
    EXPECT_EQ(Tree(16813)->GetSelIndex(), 1);
    for (int id : {16815, 16817}) {
        EXPECT_EQ(Tree(id)->GetItemCount(), 0);
        EXPECT_FALSE(Tree(id)->mustOneCheck) << id;
    }
    // The detail of quest 1 at step 1: its target has a map position; steps 0 and 1 listed.
    struct Case {
        int language;
        std::string lines;
    } cases[] = {{4, "Reward|Step0|Step1|"}, {1, "RewardStep0|Step1|"}};
    for (const Case& c : cases) {
        SetLanguage(c.language);
        ASSERT_TRUE(h.Run("game.updatequestcontent()"));
        EXPECT_EQ(Text(16826), "Letter");
        EXPECT_EQ(Text(16827), "About");
        EXPECT_EQ(Text(16828), "Step1");
        EXPECT_EQ(Text(16829), "Npc1(120,45)");
        EXPECT_EQ(Text(16830), "Elder");
        EXPECT_EQ(Lines(16831), c.lines) << c.language;
    }
    // Finding the NPC of the selected quest's current step for the world map, and forgetting it.
    ASSERT_TRUE(h.Run("game.findnpc(1)"));
    EXPECT_EQ(h.stage().trackedNpcName, "Npc1");
    ASSERT_TRUE(h.Run("game.findnpc(0)"));
    EXPECT_EQ(h.stage().trackedNpcName, "");
    // Quest 2's target has no position: its name alone.
    taken->SetSel(2, true, false);
    ASSERT_TRUE(h.Run("game.updatequestcontent()"));
    EXPECT_EQ(Text(16829), "Npc0");
    EXPECT_TRUE(WindowLogicHarness::Enabled(h.Child(quest, 16808)));
    // Quest 1 done: its row goes and the detail follows the selected row; on the header the page
    // is emptied and its buttons disabled.
    Take(1, 3);
    taken->SetSel(1, true, false);
    quest_window::UpdateQuestListEntry(1, 1);
    EXPECT_EQ(WindowLogicHarness::ListRows(taken), (std::vector<std::string>{"Morningwind", "T3960[3]Herbs"}));
    EXPECT_EQ(taken->GetSelIndex(), 1);
    EXPECT_EQ(Text(16826), "Herbs");
    taken->SetSel(0, true, false);
    ASSERT_TRUE(h.Run("game.updatequestcontent()"));
    EXPECT_EQ(Text(16826), "");
    EXPECT_EQ(Lines(16831), "");
    EXPECT_FALSE(WindowLogicHarness::Enabled(h.Child(quest, 16808)));
    EXPECT_FALSE(WindowLogicHarness::Enabled(h.Child(quest, 16809)));
    // The offered page's detail.
    ASSERT_TRUE(h.Run("WND_CURRENT_QUEST_PAGE_ID = 16813 game.updatequestcontent()"));
    EXPECT_EQ(Text(16826), "Wolves");
    EXPECT_EQ(Text(16828), "Step0");
}

// The requests: the selected quest given up (net command 8) and travelled to (out-id 360, none
// for a header row or quest id 0), a treasure map deleted after its panel is reset, the talk
// action.
TEST_F(QuestWindow, RequestsOfTheRows) {
    AddQuest(300, "Far", 2);
    Take(300, 0);
    ASSERT_TRUE(h.Run("game.initquestlist()"));
    capture.clear();
    const std::string handle = std::to_string(quest->handle);
    ASSERT_TRUE(h.Run("game.deletequest(" + handle + ")"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0700" "1600" "08" "2c010000"}));
    ASSERT_TRUE(h.Run("game.QuestJumpMapGo()"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0400" "6801" "2c01"}));
    Tree()->SetSel(0, true, false);
    ASSERT_TRUE(h.Run("game.deletequest(" + handle + ") game.QuestJumpMapGo()"));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    ASSERT_TRUE(h.Run("game.talkaction(3)"));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0300" "0b00" "03"}));
}

// The treasure-map reset hides the kind's slots, writes its count and text, then asks the
// server to delete the map of that kind.
TEST_F(QuestWindow, TreasureMapResetEmptiesItsPanelThenSends) {
    std::string x = R"(<window id="16801" class="1" style="1" range="0,0,100,100">)";
    std::vector<int> ids;
    for (int k = 0; k < 10; ++k) ids.push_back(12354 + k);
    for (int id : {12364, 12368, 12366}) ids.push_back(id);
    for (int id : ids) x += "<child>" + std::to_string(id) + "</child>";
    x += "</window>";
    for (int id : ids) x += R"(<window id=")" + std::to_string(id) + R"(" class="2" style="1" range="0,0,10,10"/>)";
    ASSERT_TRUE(h.LoadWindows(x));
    CWndBase* panel = h.Open(16801, "WND_QUEST");
    ASSERT_NE(panel, nullptr);
    capture.clear();
    ASSERT_TRUE(h.Run("game.deletetreasuremap(2)"));
    for (int k = 0; k < 10; ++k) EXPECT_FALSE(WindowLogicHarness::Shown(h.Child(panel, 12354 + k)));
    EXPECT_FALSE(WindowLogicHarness::Shown(h.Child(panel, 12364)));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(panel, 12368)), " 0/10");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(panel, 12366)), "T722");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0600" "2a01" "02000000"}));
    ASSERT_TRUE(h.Run("game.deletetreasuremap(4) game.deletetreasuremap(-1)"));
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

// The track window: titles cut to 30 bytes of whole Big5 characters, at most 20 quests, its
// size from the measured lines and its place inside the screen.
TEST_F(QuestWindow, TrackWindowLinesSizeAndPlace) {
    testing_support::ScopedCharSet big5(kCharSetBig5);
    h.UseTexts({3960});
    // 30 bytes stays whole; 40 bytes with a Big5 character over byte 30 is cut before it.
    const std::string thirty(30, 'a');
    const std::string forty = std::string(29, 'b') + "\xA4\x40" + std::string(9, 'c');
    EXPECT_EQ(quest_window::CutTrackTitle(thirty.c_str()), thirty);
    EXPECT_EQ(quest_window::CutTrackTitle(forty.c_str()), std::string(29, 'b'));
    const std::string even = std::string(28, 'd') + "\xA4\x40" + std::string(10, 'e');
    EXPECT_EQ(quest_window::CutTrackTitle(even.c_str()), even.substr(0, 30));

    CWndBase* track = h.Open(kTrackWnd, "WND_QUEST_TRACK");
    ASSERT_NE(track, nullptr);
    auto* lines = dynamic_cast<CWndMultiStatic*>(h.Child(track, 673));
    ASSERT_NE(lines, nullptr);
    // No quest: text 697, its width + 10.
    ASSERT_TRUE(h.Run("game.updatequesttrack()"));
    ASSERT_EQ(lines->LineCount(), 1);
    EXPECT_EQ(lines->lines[0].text, "T697");
    const int lineHeight = std::max(1, int(lines->lineHeight));
    EXPECT_EQ(track->Width(), 14 + GetRichTextWidth("T697", false) + 10);
    EXPECT_EQ(track->Height(), lineHeight + 10);

    // Titles "L<level> <name>": quest 1's name puts a Big5 character over byte 30 of its title.
    h.UseTextAs(3960, "L%d ");
    const std::string acrossThirty = std::string(26, 'b') + "\xA4\x40" + std::string(9, 'c');
    for (int id = 1; id <= 21; ++id) {
        names.push_back(id == 1 ? acrossThirty : "Q" + std::to_string(id));
        AddQuest(id, names.back().c_str(), 2);
        Take(id, 1);
        h.stage().trackedQuests.insert(id);
    }
    ASSERT_TRUE(h.Run("game.initquestlist()"));
    ASSERT_TRUE(quest_window::SetQuestTracked(20, false));
    ASSERT_TRUE(quest_window::SetQuestTracked(21, true));
    ASSERT_TRUE(h.Run("game.updatequesttrack()"));
    ASSERT_EQ(lines->LineCount(), 40) << "twenty of the 21 tracked quests, two lines each";
    EXPECT_EQ(lines->lines[0].text, "/c$2L3 " + std::string(26, 'b') + "/c*") << "title cut to 29 bytes";
    EXPECT_EQ(lines->lines[1].text, "Step1");
    EXPECT_EQ(lines->lines[36].text, "/c$2L3 Q19/c*");
    EXPECT_EQ(lines->lines[38].text, "/c$2L3 Q21/c*") << "quest 20 is not tracked";
    int widest = 0;
    for (int k = 0; k < 40; ++k) widest = std::max(widest, GetRichTextWidth(lines->lines[size_t(k)].text.c_str(), false));
    EXPECT_EQ(track->Width(), 14 + widest);
    EXPECT_EQ(track->Height(), 40 * lineHeight + 10);

    // Two tracked quests: at the right edge the window keeps touching it, past the bottom it
    // moves up; the corner control sits at its top-right corner.
    for (int id = 3; id <= 21; ++id) quest_window::SetQuestTracked(id, false);
    const std::string title1 = "/c$2L3 " + std::string(26, 'b') + "/c*";
    const int width = 14 + std::max(GetRichTextWidth(title1.c_str(), false), GetRichTextWidth("Step1", false));
    struct Place {
        int x, y, left, top;
    } places[] = {
        {640 - track->Width(), 470, 640 - width, 480 - (4 * lineHeight + 10)},
        {100, 50, 100, 50},
        {630, 20, 640 - width, 20},
    };
    for (const Place& p : places) {
        track->MoveTo(p.x, p.y);
        ASSERT_TRUE(h.Run("game.updatequesttrack()"));
        EXPECT_EQ(lines->LineCount(), 4);
        EXPECT_EQ(track->Width(), width);
        EXPECT_EQ(track->Height(), 4 * lineHeight + 10);
        EXPECT_EQ(track->left, p.left) << p.x;
        EXPECT_EQ(track->top, p.top) << p.y;
        CWndBase* corner = h.Child(track, 672);
        EXPECT_EQ(corner->left, track->left + track->Width() - 14 - 1);
        EXPECT_EQ(corner->top, track->top + 1);
        EXPECT_TRUE(WindowLogicHarness::Shown(corner));
    }
}

// The conversation text: the parameters of message 18 written in, at most 80 bytes of whole
// characters each; "%0", "%%1" and a final "%" as the Big5 and UTF-8 client writes them.
TEST(TalkText, ParametersWrittenInByWholeCharacters) {
    TalkTextTable params;
    params.Set(0, "Bob");
    const std::string eighty = std::string(80, 'x');
    const std::string big5Across = std::string(79, 'y') + "\xA4\x40";       // 81 bytes, Big5 over byte 80
    const std::string utf8Across = std::string(79, 'z') + "\xE4\xB8\x80";  // 82 bytes, UTF-8 over byte 80
    struct Case {
        int charSet;
        std::string param, text, expanded;
    } cases[] = {
        {kCharSetBig5, "", "Hi %1!", "Hi Bob!"},
        {kCharSetBig5, "", "%0 %%1 %", "%0 %Bob %"},
        {kCharSetBig5, "", "%9 and %", " and %"},
        {kCharSetBig5, eighty, "<%2>", "<" + eighty + ">"},
        {kCharSetBig5, big5Across, "<%2>", "<" + std::string(79, 'y') + ">"},
        {kCharSetBig5, "", "\xA4\x40%1\xA4", "\xA4\x40" "Bob"},  // a lone lead byte at the end is left out
        {kCharSetUTF8, utf8Across, "\xE4\xB8\x80%2", "\xE4\xB8\x80" + std::string(79, 'z')},
        // A parameter's invalid character, or one cut by its end, ends the parameter (the text
        // goes on): found by fuzzing.
        {kCharSetUTF8, "ab\xFF" "cd", "<%2>", "<ab>"},
        {kCharSetUTF8, "ab\xE4\xB8", "<%2>", "<ab>"},
        {kCharSetBig5, "ab\xA4", "<%2>", "<ab>"},
    };
    for (const Case& c : cases) {
        testing_support::ScopedCharSet set(c.charSet);
        params.Set(1, c.param.c_str());
        EXPECT_EQ(quest_talk::ExpandTalkText(c.text.c_str(), params), c.expanded) << c.text;
    }
}

// The conversation's layout: a long text moves up with the options shown under it.
TEST_F(QuestWindow, ConversationTextAndOptionsLayout) {
    CWndBase* talk = h.Open(kTalkWnd, "WND_MESSAGE");
    ASSERT_NE(talk, nullptr);
    h.stage().SetTalkText(0, "Bob");
    CWndBase* text = h.Child(talk, kTalkText);
    const std::string handle = std::to_string(text->handle);
    const int left = talk->left, top = talk->top;
    struct Case {
        std::string options, message;
        int result, textTop;
        std::vector<bool> rows;
        int listTop;  // -1: hidden
    } cases[] = {
        // Two lines and six options: f = 8.
        {"1,2,3,4,5,6", "Line one\nLine two %1", 1, top - 15, {true, false, false, false, false}, top - 31},
        {"0,0,0,0,0,0", "Line one\nLine two", 0, top + 20, {false, false, false, false, false}, -1},
        // One line, three options and a reward: 4 + 2 = 6, not above 6.
        {"1,1,1,0,0,0 MESSAGE_REWARD1 = 9", "One", 0, top + 20, {false, false, false, false, false}, -1},
        // Four lines and six options: f = 10, n = 4.
        {"1,0,0,0,0,6", "a\nb\nc\nd", 1, top - 55, {true, true, true, false, false}, top - 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string globals = "MESSAGE_REWARD1 = 0 ";
        std::string opts = c.options.substr(0, 11), rest = c.options.substr(11);
        for (int i = 0; i < 6; ++i) globals += "MESSAGE_OPTION" + std::to_string(i + 1) + " = " + opts.substr(size_t(2 * i), 1) + " ";
        ASSERT_TRUE(h.Run(globals + rest));
        h.UseTextAs(501, c.message);
        ASSERT_TRUE(h.Run("R = game.settalkmessage(" + handle + ", 501)"));
        EXPECT_EQ(h.Number("R"), c.result);
        EXPECT_EQ(text->left, left + 22);
        EXPECT_EQ(text->top, c.textTop);
        for (int i = 0; i < 5; ++i) {
            CWndBase* row = h.Child(talk, 28014 + i);
            EXPECT_EQ(WindowLogicHarness::Shown(row), c.rows[size_t(i)]) << i;
            if (c.rows[size_t(i)]) EXPECT_EQ(row->top, top - 20 * i + 1) << i;
        }
        CWndBase* list = h.Child(talk, 28012);
        EXPECT_EQ(WindowLogicHarness::Shown(list), c.listTop >= 0);
        if (c.listTop >= 0) EXPECT_EQ(list->top, c.listTop);
    }
}

}  // namespace quest_window_test

namespace quest_window_test {

// The demo's quest window file without its declaration and <root> element, and its script.
std::string DemoQuestWindows() {
    std::string xml = testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/setting/window_quest.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
    return xml.substr(open + 6, close - open - 6);
}

// The demo's quest window as a player uses it: a quest taken through message 34 is listed and
// followed in the track window; Alt+Q's function shows the window with the selected quest's
// details; Track stops and starts following it; Give up asks the server.
TEST(DemoQuestWindow, TakenQuestsAreListedFollowedAndGivenUp) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(DemoQuestWindows()));
    ASSERT_TRUE(h.Run(testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/script/quest.lua")));
    ASSERT_TRUE(h.Run("SYSTEM_SCREEN_WIDTH = 640 SYSTEM_SCREEN_HEIGHT = 480"));
    h.UseTextAs(3960, "Lv%d ");
    h.UseTexts({697});
    TableFixture<QuestDefine> quests{kQuestTable};
    QuestDefine& letter = quests.Add(1);
    letter.name = "Letter", letter.area = "Morningwind", letter.begin = "Elder", letter.step_count = 1;
    letter.step[0] = "Give the letter to the guard.", letter.begin_texts[0] = "Guard", letter.lower_level = 1;
    h.EnterOwnCharacter(1001, "Aster");
    ASSERT_TRUE(h.Run("CreateQuestWnd(0)"));
    stage_test::RequestCapture capture;
    h.stage().ChatLines().OnQuestTrackUpdate(
        stage_test::EncodeServerMessage(34, R"({"records": [{"quest_id": 1, "step": 0, "kind": 1}]})"));
    CWndBase* quest = h.ui().Wnd().GetWnd(GetLua().GetGlobalNumber("WND_QUEST"));
    CWndBase* track = h.ui().Wnd().GetWnd(GetLua().GetGlobalNumber("WND_QUEST_TRACK"));
    ASSERT_NE(quest, nullptr);
    ASSERT_NE(track, nullptr) << "taking a quest shows the track window";
    auto* tree = dynamic_cast<CWndQuestTree*>(h.Child(quest, 16811));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(WindowLogicHarness::ListRows(tree), (std::vector<std::string>{"Morningwind", "Lv1 Letter"}));
    EXPECT_EQ(tree->trackedCount, 1);
    auto* lines = dynamic_cast<CWndMultiStatic*>(h.Child(track, 673));
    ASSERT_NE(lines, nullptr);
    ASSERT_GE(lines->LineCount(), 2);
    EXPECT_EQ(lines->lines[0].text, "/c$2Lv1 Letter/c*");
    EXPECT_EQ(track->left + track->Width(), 640) << "at the right edge of the screen";
    EXPECT_FALSE(WindowLogicHarness::Shown(quest));
    ASSERT_TRUE(h.Run("OnCommandQuest()"));
    EXPECT_TRUE(WindowLogicHarness::Shown(quest));
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(quest, 16826)), "Letter");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(quest, 16829)), "Guard");
    // Track: off (the track window says no quest is followed), then on again.
    h.Fire(h.Child(quest, 16832), 1, 0, 0);
    EXPECT_EQ(tree->trackedCount, 0);
    ASSERT_EQ(lines->LineCount(), 1);
    EXPECT_EQ(lines->lines[0].text, "T697");
    h.Fire(h.Child(quest, 16832), 1, 0, 0);
    EXPECT_EQ(tree->trackedCount, 1);
    capture.clear();
    h.Fire(h.Child(quest, 16808), 1, 0, 0);
    const std::vector<std::vector<uint8_t>> frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(testing_support::Hex(frames[0]), "0700" "1600" "08" "01000000");
    EXPECT_TRUE(DecodeWithLocalServer(frames));
}

}  // namespace quest_window_test

namespace quest_window_test {

// The quest-item listing ("/showquestitem", with state bit 31): the items of the carried slots,
// the second bag, the quest slots and slot 241 between two dashed lines; an item name with a
// conversion in it is shown as it is.
TEST(QuestItems, ListedByIndexIdNameAndCount) {
    WindowLogicHarness h;
    CPlayerObject* own = h.EnterOwnCharacter(1001, "Aster");
    ASSERT_NE(own, nullptr);
    own->stateWord1 |= 0x80000000u;
    h.AddItemRecord(3001, 0).name = "Herb";
    h.AddItemRecord(3002, 0).name = "100%s %d Letter";
    h.AddItemRecord(4000, 0).name = "Licence";
    CItems& bag = h.stage().ownItems;
    struct Put {
        int slot, itemId, count;
    } puts[] = {{169, 3001, 1}, {170, 3001, 3}, {229, 3002, 1}, {230, 3001, 9}, {572, 3001, 2}, {631, 3002, 1},
                {231, 3001, 4}, {240, 3001, 5}, {241, 4000, 1}, {242, 3001, 6}};
    for (const Put& p : puts) h.PutItem(bag, p.slot, uint64_t(p.slot), p.itemId, p.count);
    ClearSystemMessages();
    ASSERT_TRUE(h.stage().ParseChatInput("/showquestitem"));
    std::vector<std::string> lines;
    for (const SystemMessage& m : GetSystemMessages()) lines.push_back(std::to_string(m.kind) + " " + m.text);
    const std::string dashes = "7 ------------------------";
    EXPECT_EQ(lines, (std::vector<std::string>{dashes, "7 [170](3001:Herb) (3)", "7 [229](3002:100%s %d Letter) (1)",
                                               "7 [572](3001:Herb) (2)", "7 [631](3002:100%s %d Letter) (1)",
                                               "7 [231](3001:Herb) (4)", "7 [240](3001:Herb) (5)", "7 [241](4000:Licence) (1)",
                                               dashes}));
}

}  // namespace quest_window_test
