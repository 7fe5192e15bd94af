// The quiz through the offline stage proc: messages made by the local server's encoders, question
// parts enciphered and answer texts deciphered by the local server's own cipher (Python), the
// answer request as the local server decodes it, the join countdown, the ranking and the score
// sheet in the quiz windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/stage/quiz/quiz_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/core/clock.h"
#include "tests/client/stage/support/appear_messages.h"
#include "tests/client/stage/support/recorded_calls.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

extern "C" {
#include <lua.h>
}

namespace quiz_test {

namespace ts = testing_support;

constexpr const char* kKey = "QZ7f2Lk9Pw3xR8mB";
constexpr const char* kSeparator = "lIadQOdr";
constexpr int kQuizWnd = 24800, kJoinWnd = 24750, kRankWnd = 24796;

const char* kTexts = R"(<root>
  <string id="3205" text="starts in %d"/><string id="3206" text="Q%d: %s"/>
  <string id="3207" text="right %d"/><string id="3208" text="wrong %d"/>
  <string id="3209" text="score %d"/><string id="3210" text="questions %d"/><string id="3211" text="right %d"/>
  <string id="3212" text="wrong %d"/><string id="3213" text="left %d"/><string id="3214" text="points %d"/>
  <string id="3215" text="place %d"/><string id="3216" text="%d/%d/%d/%d"/><string id="3217" text="%d. %s %d"/>
</root>)";

const char* kWindows = R"(<root>
  <window id="24800" class="1" style="0x1" range="0,0,400,300"><child>24754</child><child>24755</child>
    <child>24756</child><child>24757</child><child>24735</child><child>24776</child><child>24787</child>
    <child>24788</child><child>24789</child><child>10002</child><child>24790</child><child>24791</child>
    <child>24799</child></window>
  <window id="24754" class="2" style="0x1" range="4,4,300,16"/>
  <window id="24755" class="5" style="0x1" range="4,24,100,16"/>
  <window id="24756" class="5" style="0x1" range="4,44,100,16"/>
  <window id="24757" class="5" style="0x1" range="4,64,100,16"/>
  <window id="24735" class="4" style="0x1" range="4,84,300,60"/>
  <window id="24776" class="2" style="0x1" range="4,150,300,16"/>
  <window id="24787" class="2" style="0x1" range="4,170,100,16"/>
  <window id="24788" class="2" style="0x1" range="110,170,100,16"/>
  <window id="24789" class="1" style="0x1" range="300,4,40,40"/>
  <window id="10002" class="5" style="0x1" range="300,250,60,16"/>
  <window id="24790" class="4" style="0x1" range="4,190,300,100"/>
  <window id="24791" class="1" style="0x1" range="340,4,40,40"/>
  <window id="24799" class="1" style="0x1" range="340,50,40,40"/>
  <window id="24750" class="1" style="0x1" range="0,0,200,60"><child>24751</child></window>
  <window id="24751" class="2" style="0x1" range="4,4,190,16"/>
  <window id="24796" class="1" style="0x1" range="0,0,200,200"><child>24797</child></window>
  <window id="24797" class="4" style="0x1" range="4,4,190,190"/>
</root>)";

// The Lua functions the quiz calls by name, each recording its name.
const char* kRecorder =
    "CALLS = '' "
    "local function rec(name) return function() CALLS = CALLS .. name .. ' ' end end "
    "CreateQtJoinWnd = rec('CreateQtJoinWnd') DestroyQtJoinWnd = rec('DestroyQtJoinWnd') "
    "CreateQuestionWnd = rec('CreateQuestionWnd') DestroyQuestionWnd = rec('DestroyQuestionWnd') "
    "CreateQTRank = rec('CreateQTRank')";

// The local server's text cipher (tools/loginserver/text_cipher.py): "e" enciphers each text
// (the results joined by the question separator), "d" deciphers one text.
std::string ServerCipher(const char* mode, const std::vector<std::string>& texts) {
    std::vector<std::string> argv = {
        "python3", "-c",
        "import sys\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import text_cipher as t\n"
        "mode, key, texts = sys.argv[2], sys.argv[3].encode('latin-1'), sys.argv[4:]\n"
        "if mode == 'e':\n"
        "    out = b'lIadQOdr'.join(t.encrypt_text(x.encode('latin-1'), key) for x in texts)\n"
        "else:\n"
        "    out = t.decrypt_text(texts[0].encode('latin-1'), key)\n"
        "sys.stdout.write('<none>' if out is None else out.decode('latin-1'))\n",
        ts::SourceDir() + "/tools/loginserver", mode, kKey};
    argv.insert(argv.end(), texts.begin(), texts.end());
    std::string out;
    EXPECT_EQ(ts::RunTool(argv, &out), 0) << out;
    return out;
}

std::string TextOf(CWndBase* control) {
    auto* s = dynamic_cast<CWndStatic*>(control);
    return s && s->GetText() ? s->GetText() : "<none>";
}

std::vector<std::string> LinesOf(CWndBase* control) {
    std::vector<std::string> out;
    if (auto* m = dynamic_cast<CWndMultiStatic*>(control))
        for (const MultiStaticLine& line : m->lines) out.push_back(line.text);
    return out;
}

// A field of one JSON line of the local server's decoder ("name": value or "name": "text").
std::string JsonField(const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\": ");
    if (at == std::string::npos) return "<absent>";
    size_t from = at + name.size() + 4;
    if (line[from] == '"') {
        const size_t end = line.find('"', from + 1);
        return line.substr(from + 1, end - from - 1);
    }
    const size_t end = line.find_first_of(",}", from);
    return line.substr(from, end - from);
}

// The offline proc with the recording window side, texts, the quiz windows open, recording Lua
// functions and a manual clock.
class QuizWorld {
public:
    QuizWorld() {
        SetClockSource(&clock);
        ts::WriteFile(dir_ / "msg.xml", kTexts);
        CreateStringArena();
        EXPECT_TRUE(LoadStringFile((dir_ / "msg.xml").c_str(), 2));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        EXPECT_TRUE(GetLuaObj()->RunBuffer(kRecorder, std::strlen(kRecorder), "recorder"));
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kWindows;
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\quiz.xml", false));
        quizWnd = Open(kQuizWnd, "WND_QUESTION");
        Clear();
    }
    ~QuizWorld() {
        DestroyWindowLua();
        FreeStringTables();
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
        capture.clear();
    }
    std::string Lua() { return stage_test::RecordedLuaCalls(); }
    std::string Seams() { return stage_test::SeamCallsText(); }
    void Send(int id, const std::string& values = "{}") { h.Receive(stage_test::EncodeServerMessage(id, values)); }
    void OpenQuiz() {
        Send(356, std::string(R"({"open": 1, "first_counter": 0, "second_counter": 0, "first_text": 4, "second_text": 5, "key": ")") +
                      ts::Hex(std::string(kKey)) + "\"}");
    }
    // A question whose text is the given parts, enciphered by the local server.
    void Ask(uint32_t questionId, uint32_t keyAnswer, const std::string& text, uint32_t index = 0) {
        Send(355, "{\"question_id\": " + std::to_string(questionId) + ", \"key_answer\": " + std::to_string(keyAnswer) +
                      ", \"first_counter\": 1, \"second_counter\": 2, \"question_index\": " + std::to_string(index) +
                      ", \"text\": \"" + text + "\"}");
    }
    CWndBase* Control(int id) { return quizWnd ? h.wnd.FindChild(quizWnd->handle, id) : nullptr; }
    QuizState& quiz() { return h.stage().Quiz().State(); }

    ManualClock clock;
    ts::TempDir dir_;
    stage_test::RecordingSeams seams;
    stage_test::RequestCapture capture;
    stage_test::StageHarness h;
    CWndBase* quizWnd = nullptr;
};

// The text with its part `index` replaced.
std::string WithPart(const std::string& text, int index, const std::string& part) {
    size_t from = 0;
    for (int i = 0; i < index; ++i) from = text.find(kSeparator, from) + std::strlen(kSeparator);
    const size_t to = text.find(kSeparator, from);
    return text.substr(0, from) + part + text.substr(to);
}

const std::vector<std::string> kParts = {"Which herb heals wounds?", "Sage", "Nettle", "Thistle", "Herbs", ""};

// A question enciphered by the local server shows its text, category and answers; over seeds
// every order of the three answers occurs, and the kept index always names the key answer's
// button (whose user value is the answer's number).
TEST(QuizQuestion, ServerEncipheredQuestionShowsItsAnswersInEveryOrder) {
    QuizWorld w;
    w.OpenQuiz();
    EXPECT_EQ(w.Lua(), "") << "the quiz window was open already";
    EXPECT_EQ(w.quiz().key, kKey);
    EXPECT_EQ(TextOf(w.Control(24787)), "right 4");
    EXPECT_EQ(TextOf(w.Control(24788)), "wrong 5");
    const std::string text = ServerCipher("e", kParts);
    w.Clear();
    w.Ask(901, 2, text, 2);
    EXPECT_EQ(TextOf(w.Control(24754)), "Which herb heals wounds?");
    EXPECT_EQ(TextOf(w.Control(24776)), "Q3: Herbs");
    EXPECT_EQ(w.quiz().questionId, 901u);
    EXPECT_EQ(w.quiz().countdown, 10);
    EXPECT_EQ(w.Seams(), "UpdateQuestionChances()");

    std::set<std::string> orders;
    for (int seed = 0; seed < 60; ++seed) {
        w.clock.Advance(1001);
        w.Ask(901 + seed, 2, text);
        std::string order;
        for (int i = 0; i < 3; ++i) {
            CWndBase* button = w.Control(24755 + i);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->visible);
            const std::string answer = TextOf(button);
            EXPECT_EQ(answer, kParts[button->appdata]) << "the button's value is its answer's number";
            order += answer + "|";
        }
        orders.insert(order);
        ASSERT_GE(w.quiz().keyIndex, 0);
        EXPECT_EQ(TextOf(w.Control(24755 + w.quiz().keyIndex)), "Nettle");
        std::vector<std::string> listed = LinesOf(w.Control(24735));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{"Nettle", "Sage", "Thistle"}));
    }
    EXPECT_EQ(orders.size(), 6u);

    // Answered right: the key answer's button is hidden and the right mark set.
    const int key = w.quiz().keyIndex;
    w.Clear();
    w.Send(357, R"({"value": 1})");
    EXPECT_FALSE(w.Control(24755 + key)->visible);
    EXPECT_EQ(w.quiz().answerMark, 0x0001);
    EXPECT_EQ(w.quiz().firstCounter, 1u);
    w.Send(358, R"({"value": 3})");
    EXPECT_EQ(w.quiz().answerMark, 0x0100);
    EXPECT_EQ(w.quiz().secondCounter, 3u);
    w.Send(361, R"({"result": 1, "first_text": 6, "second_text": 7})");
    EXPECT_EQ(TextOf(w.Control(24787)), "right 6");
    EXPECT_EQ(TextOf(w.Control(24788)), "wrong 7");
    EXPECT_EQ(w.Seams(), "UpdateQuestionChances() UpdateQuestionChances() SetQuestionResult(1)");
}

// A question text of another part count, or with a part that does not decipher, changes nothing.
TEST(QuizQuestion, TextsThatAreNotSixDecipheredPartsChangeNothing) {
    QuizWorld w;
    w.OpenQuiz();
    const std::string good = ServerCipher("e", kParts);
    w.Ask(901, 1, good);
    const std::string question = TextOf(w.Control(24754));
    const std::string first = TextOf(w.Control(24755));
    w.h.stage().CountDownQuiz();
    w.clock.Advance(2000);
    w.h.stage().CountDownQuiz();
    const int countdown = w.quiz().countdown;
    ASSERT_LT(countdown, 10);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"five parts", ServerCipher("e", {"Other?", "a", "b", "c", "d"})},
        {"seven parts", ServerCipher("e", {"Other?", "a", "b", "c", "d", "", ""})},
        {"an answer that is not Base64", WithPart(good, 2, "@@@@")},
        {"a category that is not whole blocks", WithPart(good, 4, "QUJD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Ask(902, 3, c.text);
        EXPECT_EQ(TextOf(w.Control(24754)), question);
        EXPECT_EQ(TextOf(w.Control(24755)), first);
        EXPECT_EQ(w.quiz().questionId, 901u);
        EXPECT_EQ(w.quiz().countdown, countdown);
    }
}

// The answer goes out as out-id 339: the local server decodes it without a breach, and its
// answer text, deciphered by the server's cipher, is the chosen value; the answer field is a
// decoy of 0 to 2 and the question ends (its buttons disabled, no countdown).
TEST(QuizAnswer, RequestCarriesTheChosenValueEnciphered) {
    QuizWorld w;
    w.OpenQuiz();
    w.Ask(905, 3, ServerCipher("e", kParts));
    w.h.stage().CountDownQuiz();
    w.clock.Advance(3000);
    w.h.stage().CountDownQuiz();
    ASSERT_EQ(w.quiz().countdown, 7);
    w.capture.clear();
    const CWndBase* chosen = w.Control(24757);
    w.h.stage().AnswerQuizRandomly(int(chosen->appdata));
    ASSERT_EQ(w.capture.frames().size(), 1u);
    std::string line = stage_test::DecodeRequestFrames(w.capture.frames());
    while (!line.empty() && line.back() == '\n') line.pop_back();
    const std::string decoy = JsonField(line, "answer");
    EXPECT_TRUE(decoy == "0" || decoy == "1" || decoy == "2") << line;
    const std::string text = ServerCipher("e", {std::to_string(chosen->appdata)});
    EXPECT_EQ(line, "{\"fields\": {\"answer\": " + decoy + ", \"answer_text\": \"" + text +
                        "\", \"countdown\": 7, \"first_counter\": 1, \"question_id\": 905, \"second_counter\": 2}, "
                        "\"id\": 339, \"name\": \"QuizAnswer\", \"violations\": []}");
    EXPECT_EQ(ServerCipher("d", {JsonField(line, "answer_text")}), std::to_string(chosen->appdata));
    EXPECT_EQ(w.quiz().countdown, -1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(w.Control(24755 + i)->enabled) << i;
    // Without a quiz key no text is made: the request carries an empty answer text.
    w.quiz().key.clear();
    w.capture.clear();
    w.h.stage().AnswerQuizRandomly(2);
    EXPECT_EQ(JsonField(stage_test::DecodeRequestFrames(w.capture.frames()), "answer_text"), "");
}

// The join window: open 0 closes it and still resets both countdowns; the join countdown is the
// seconds x 60, computed in 64 bits and kept within the countdown's range, and its line shows
// what the countdown shows as it runs.
TEST(QuizJoin, OpensCountsDownAndClosesWithTheCountdownsReset) {
    QuizWorld w;
    CWndBase* join = w.Open(kJoinWnd, "WND_QUESTION_JOIN");
    ASSERT_NE(join, nullptr);
    struct Case {
        const char* what;
        std::string values, lua;
        int64_t joinCountdown;
        std::string line;
    };
    const Case cases[] = {
        {"five", R"({"seconds": 5, "open": 1})", "DestroyQtJoinWnd CreateQtJoinWnd", 300, "starts in 5"},
        {"the largest seconds", R"({"seconds": 4294967295, "open": 1})", "DestroyQtJoinWnd CreateQtJoinWnd",
         INT32_MAX, "starts in 35791394"},
        {"closed", R"({"seconds": 9, "open": 0})", "DestroyQtJoinWnd", 0, "<kept>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.quiz().joinCountdown = 500;
        w.quiz().countdown = 4;
        w.Clear();
        const std::string before = TextOf(w.h.wnd.FindChild(join->handle, 24751));
        w.Send(354, c.values);
        EXPECT_EQ(w.Lua(), c.lua);
        EXPECT_EQ(w.quiz().joinCountdown, c.joinCountdown);
        EXPECT_EQ(w.quiz().countdown, -1);
        EXPECT_EQ(TextOf(w.h.wnd.FindChild(join->handle, 24751)), c.line == "<kept>" ? before : c.line);
    }
}

// Ranking entries: a key that arrives twice is counted once, the ranking window opens only when
// the count reaches the total, with one line an entry; entries beyond the total are not held.
TEST(QuizRank, EntriesAreCountedOnceAndShownAtTheTotal) {
    QuizWorld w;
    CWndBase* rank = w.Open(kRankWnd, "WND_QUESTION_RANK");
    ASSERT_NE(rank, nullptr);
    w.Send(359, R"({"total": 2, "key": 11, "name": "Aster", "score": 30})");
    w.Send(359, R"({"total": 2, "key": 11, "name": "Aster", "score": 30})");
    EXPECT_EQ(w.Lua(), "");
    EXPECT_TRUE(LinesOf(w.h.wnd.FindChild(rank->handle, 24797)).empty());
    w.Send(359, R"({"total": 2, "key": 12, "name": "Wren", "score": 20})");
    EXPECT_EQ(w.Lua(), "CreateQTRank");
    EXPECT_EQ(LinesOf(w.h.wnd.FindChild(rank->handle, 24797)), (std::vector<std::string>{"1. Aster 30", "2. Wren 20"}));
    // The next quiz's ranking starts afresh.
    w.Clear();
    w.Send(359, R"({"total": 1, "key": 40, "name": "Rook", "score": 5})");
    EXPECT_EQ(w.Lua(), "CreateQTRank");
    EXPECT_EQ(LinesOf(w.h.wnd.FindChild(rank->handle, 24797)), (std::vector<std::string>{"1. Rook 5"}));
    EXPECT_EQ(w.h.stage().Quiz().RankEntries().size(), 1u);
}

// The score sheet: ten values in their lines, the close button enabled and shown.
TEST(QuizScores, SheetListsTheValuesInTheirLines) {
    QuizWorld w;
    w.OpenQuiz();
    w.Send(360, R"({"values": [5, 29, 3, 2, 100, 7, 1, 2, 3, 4]})");
    EXPECT_EQ(LinesOf(w.Control(24790)),
              (std::vector<std::string>{"score 5", "questions 30", " ", "right 3", "wrong 2", "left 28", "points 100",
                                        "place 7", " ", "1/2/3/4"}));
    EXPECT_TRUE(w.Control(10002)->visible);
    EXPECT_TRUE(w.Control(10002)->enabled);
    EXPECT_TRUE(w.Control(24799)->visible);
}

}  // namespace quiz_test
