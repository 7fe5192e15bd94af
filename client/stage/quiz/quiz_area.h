// The quiz of the game world: the join window's countdown, the quiz window opening with the
// quiz's key, questions whose parts arrive enciphered with that key and whose three answers are
// shown in a random order, the player's answer going back enciphered (out-id 339), right and wrong
// answers, the score sheet and the ranking (messages 353 to 361 and 365).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "client/stage/countdown_clock.h"
#include "client/stage/net/msg_reader.h"

class CWndBase;
class CWndManagerEx;

// The windows and controls of the quiz.
namespace quiz_ui {
constexpr int kJoinText = 24751, kCloseButton = 10002;
constexpr int kQuestionText = 24754, kFirstAnswerButton = 24755, kAnswerList = 24735, kFirstAnswerPicture = 25133;
constexpr int kCategoryText = 24776, kFirstCounterText = 24787, kSecondCounterText = 24788, kResultPicture = 24789;
constexpr int kScoreLines = 24790, kScoreMark = 24791, kScoreShown = 24799, kRankLines = 24797;
constexpr int kTensDigit = 24784, kOnesDigit = 24785;
constexpr int kFirstDigitIcon = 12900;
constexpr int kOpenPicture = 27757, kScorePicture = 27762, kScoreMarkPicture = 27766;
}  // namespace quiz_ui

// The state of the quiz that the proc keeps (its countdowns run in the frame) and clears with
// the farm plots.
struct QuizState {
    // The question's countdown in seconds (-1: no question; at 0 the end step runs once).
    int countdown = -1, answerCountdown = 0;
    // The join window's countdown in seconds.
    int64_t joinCountdown = 0;
    // The answer text (the enciphered decimal answer, at most 31 characters; cleared at each
    // question) and the quiz key (at most 32 bytes).
    std::string answerText, key;
    // The current question: its id (0xFFFFFFFF after a reset), the key answer (1 to 3), the two
    // counters and the question's number minus 1.
    uint32_t questionId = 0, keyAnswer = 0, firstCounter = 0, secondCounter = 0, questionIndex = 0;
    // The button (0 to 2) that carries the key answer, -1 when none does.
    int keyIndex = -1;
    // Low byte: answered right; high byte: answered wrong.
    uint16_t answerMark = 0;
    // The shift of the answer buttons' values (QuizButtonValue); no message sets it.
    int shift = 0;
    // The deciphered question, its answers (in the question's order) and category, and the
    // answer each button carries (0 to 2, or -1 before a question).
    std::string question, category;
    std::array<std::string, 3> answers;
    std::array<int, 3> buttonAnswer{-1, -1, -1};
};

class QuizArea {
public:
    // What the quiz area reads and does outside itself.
    class Context {
    public:
        virtual ~Context() = default;
        virtual CWndManagerEx* Windows() = 0;
    };

    explicit QuizArea(Context& context) : context_(context) {}

    // The message handlers (stage_messages.def, area Quiz).
    void OnNoop353(StageMessage message);
    void OnQuizJoin(StageMessage message);
    void OnQuizQuestion(StageMessage message);
    void OnQuizStart(StageMessage message);
    void OnQuizAnswerRight(StageMessage message);
    void OnQuizAnswerWrong(StageMessage message);
    void OnQuizRank(StageMessage message);
    void OnQuizScores(StageMessage message);
    void OnQuizInfo(StageMessage message);
    void OnQuizMessage(StageMessage message);

    // The question's countdown as two digit pictures of the quiz window (only the last two
    // digits).
    void SetQuestionNumber(int number);
    // The question's end: its countdown stops and the answer buttons are disabled.
    void EndQuizQuestion();
    // Out-id 339 with the answer and the kept answer text.
    void SendQuizAnswer(uint32_t answer);
    // The answer text: the decimal value enciphered with the quiz key (empty when it does not
    // fit 31 characters or there is no key).
    void FormatQuizAnswerText(int value);
    // The chosen value goes enciphered in the answer text; the answer field carries a random
    // 0 to 2; the question ends.
    void AnswerQuizRandomly(int value);
    int QuizButtonValue(int value) const;
    void ResetQuizState();
    // The quiz's state (the quiz window's rows read and change it), and its emptying when the
    // world is left.
    QuizState& State() { return state_; }
    void ClearState() { state_ = QuizState{}; }
    // Once an in-game update: the question's countdown (its end step once at 0) and the join
    // window's countdown, by the whole seconds of the wall clock since the previous call.
    void CountDown(int64_t nowSeconds);

    // The ranking entries held (by entry key: score and name).
    struct RankEntry {
        uint32_t score = 0;
        std::string name;
    };
    const std::map<uint32_t, RankEntry>& RankEntries() const { return ranking_; }

private:
    CWndBase* QuizControl(const char* global, int control);
    void ShowAnswers(QuizState& quiz);

    Context& context_;
    QuizState state_;
    CountdownClock clock_;
    std::map<uint32_t, RankEntry> ranking_;
    // Entries counted toward the total since the last ranking was shown.
    uint32_t rankCount_ = 0;
};

// The parts of a question's text split at every separator; false unless there are exactly six.
bool SplitQuizParts(std::string_view text, std::array<std::string_view, 6>& parts);
