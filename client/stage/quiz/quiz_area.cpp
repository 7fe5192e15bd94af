// The quiz's handlers and requests. The question's parts are enciphered with the quiz key and
// are deciphered whole before anything changes, so a question that does not decipher leaves the
// window as it was; texts with values always go through the checked formatter.
#include "client/stage/quiz/quiz_area.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>

#include "client/data/strings/msg_format.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/quiz_messages.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/crypto/text_cipher.h"

extern "C" {
#include <lua.h>
}

using namespace quiz_ui;

namespace {

// The separator stands in plain text between the enciphered parts, so the text is split first and
// each part deciphered by itself.
constexpr std::string_view kQuizPartSeparator = "lIadQOdr";
constexpr int kTextJoin = 3205, kTextCategory = 3206, kTextFirstCounter = 3207, kTextSecondCounter = 3208;
// The first of eight consecutive text numbers, 3209 to 3216, that the score sheet reaches by
// adding 0 to 7; the rank line's text follows directly.
constexpr int kTextScoreFirst = 3209, kTextRank = 3217;
// The question's countdown in seconds when it arrives.
constexpr int kQuestionSeconds = 10;
// The questions's deciphered parts are kept in buffers of these sizes (with their zero byte).
constexpr size_t kQuestionBytes = 512, kAnswerBytes = 256, kCategoryBytes = 128;
// The answer text holds at most 31 characters.
constexpr size_t kAnswerTextLimit = 31;

// Lines of a sheet are all kept: the control grows to hold them.
constexpr int kKeepAllLines = 1;

// A text cut by whole characters of the client code page to a buffer of `bytes` (its zero byte
// included).
std::string CutToBuffer(std::string_view text, size_t bytes) {
    std::string buffer(bytes, '\0');
    CopyMessageText(buffer.data(), buffer.size(), text);
    // The length is cut back to the first zero byte, so the padding of the buffer does not become
    // part of the string.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

void SetQuizText(CWndBase* control, const std::string& text) {
    // The cast is also the null test: a control that is missing or not derived from CWndStatic is
    // left alone, so callers pass QuizControl's answer on unchecked.
    if (auto* s = dynamic_cast<CWndStatic*>(control)) s->SetText(text.c_str());
}

void ShowEnabled(CWndBase* control, bool show, bool enable) {
    if (!control) return;
    control->Show(show);
    control->Enable(enable);
}

// Draws a random order of three from the generator over a state seeded with the clock.
std::array<int, 3> DrawQuizOrder(uint32_t& seed) {
    std::array<int, 3> order{0, 1, 2};
    // A Fisher-Yates shuffle: the last place swaps with one of three, then the middle with one of
    // two. Draws of 4 and 3 give 4 % 3 = 1, so {0, 1, 2} becomes {0, 2, 1}, and 3 % 2 = 1, which
    // swaps the middle with itself.
    for (int i = 2; i > 0; --i) std::swap(order[size_t(i)], order[size_t(CrtRandNext(seed) % (i + 1))]);
    return order;
}

}  // namespace

// Succeeds for exactly six parts, that is five separators. The parts are views into the caller's
// text and live no longer than it. An empty part counts, also one behind a closing separator. On
// false the array may already be partly filled.
bool SplitQuizParts(std::string_view text, std::array<std::string_view, 6>& parts) {
    size_t count = 0;
    for (;;) {
        const size_t at = text.find(kQuizPartSeparator);
        // Tested before the write, so a seventh part is refused instead of being stored past the
        // end of the array.
        if (count == parts.size()) return false;
        parts[count++] = text.substr(0, at);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + kQuizPartSeparator.size());
    }
    return count == parts.size();
}

// Finds a control of the window whose handle a Lua global holds. Control 0 asks for the window
// itself, which the handlers use to test whether it is open. The answer is null when the global is
// not a number, when the handle no longer names a window, or when the control is not found.
CWndBase* QuizArea::QuizControl(const char* global, int control) {
    CWndManagerEx* windows = context_.Windows();
    CLua& lua = GetLua();
    if (!windows || !lua.IsGlobalOfType(global, LUA_TNUMBER)) return nullptr;
    const uint32_t handle = lua.GetGlobalNumber(global);
    if (!handle || !windows->GetWnd(WndHandle(handle))) return nullptr;
    return control ? windows->FindChild(WndHandle(handle), control) : windows->GetWnd(WndHandle(handle));
}

// Moves both countdowns on by the seconds passed since the last step. The question's countdown has
// three states: above 0 it runs, 0 means the time is up and the question has still to be ended,
// and -1 means no question is running.
void QuizArea::CountDown(int64_t nowSeconds) {
    const int64_t elapsed = CountdownElapsed(clock_, nowSeconds);
    if (elapsed <= 0) return;
    QuizState& quiz = state_;
    if (quiz.countdown > 0) {
        // The clamp stops at 0 because -1 would read as no question, and the answer buttons would
        // never be disabled. With 2 left and 3 elapsed the display shows 0, and the next call that
        // finds time elapsed ends the question.
        quiz.countdown = int(std::clamp<int64_t>(int64_t{quiz.countdown} - elapsed, 0, INT32_MAX));
        SetQuestionNumber(quiz.countdown);
    } else if (quiz.countdown == 0) {
        EndQuizQuestion();
        quiz.countdown = -1;
    }
    if (quiz.joinCountdown >= 1) {
        quiz.joinCountdown = std::clamp<int64_t>(quiz.joinCountdown - elapsed, 0, INT32_MAX);
        // The division drops the remainder: 300 left shows 5, and one second later 299 shows 4.
        SetQuizText(QuizControl("WND_QUESTION_JOIN", kJoinText), MsgStringF(kTextJoin, int(quiz.joinCountdown / 60)));
    }
}

// Takes the message without decoding it and changes nothing.
void QuizArea::OnNoop353(StageMessage) {}

void QuizArea::OnQuizJoin(StageMessage message) {
    DecodeThenApply<QuizJoinRecord>(message, DecodeMessageFields<QuizJoinRecord>, [this](const QuizJoinRecord& m) {
        QuizState& quiz = state_;
        // Both countdowns stop before the open flag is looked at, so a closing message leaves
        // neither running.
        quiz.joinCountdown = 0;
        quiz.countdown = -1;
        CLua& lua = GetLua();
        if (!m.open) {
            lua.CallFunction("DestroyQtJoinWnd");
            return;
        }
        // A window still open from an earlier message is destroyed first, so that the one filled
        // below is new.
        if (QuizControl("WND_QUESTION_JOIN", 0)) lua.CallFunction("DestroyQtJoinWnd");
        lua.CallFunction("CreateQtJoinWnd");
        ShowEnabled(QuizControl("WND_QUESTION_JOIN", kCloseButton), false, false);
        // Seconds x 60 in 64 bits, kept within the countdown's range.
        quiz.joinCountdown = std::clamp<int64_t>(int64_t{m.seconds} * 60, 0, INT32_MAX);
        // The text shows the seconds the countdown starts from.
        SetQuizText(QuizControl("WND_QUESTION_JOIN", kJoinText), MsgStringF(kTextJoin, int(quiz.joinCountdown / 60)));
    });
}

void QuizArea::OnQuizStart(StageMessage message) {
    struct Start {
        QuizStartRecord head;
        QuizStartOpenRecord open;
    };
    auto decode = [](MsgReader& r, Start& out) {
        DecodeMessageFields(r, out.head);
        // The second record is decoded only when the head says open; in a closing message it stays
        // at its initial values, and the handler returns before using it.
        if (r.ok() && out.head.open) DecodeMessageFields(r, out.open);
    };
    DecodeThenApply<Start>(message, decode, [this](const Start& m) {
        CLua& lua = GetLua();
        if (!m.head.open) {
            lua.CallFunction("DestroyQuestionWnd");
            return;
        }
        QuizState& quiz = state_;
        const auto& key = m.open.key;
        // The key ends at its first zero byte, or fills the whole field when there is none. It is
        // kept in the state because later questions are deciphered and answers enciphered with it.
        quiz.key.assign(reinterpret_cast<const char*>(key.data()),
                        size_t(std::find(key.begin(), key.end(), uint8_t(0)) - key.begin()));
        // An open window is kept and only emptied by the lines below; the opening picture is set
        // just for a newly created one.
        if (!QuizControl("WND_QUESTION", 0)) {
            lua.CallFunction("DestroyQuestionWnd");
            lua.CallFunction("CreateQuestionWnd");
            if (CWndBase* picture = QuizControl("WND_QUESTION", kResultPicture)) {
                picture->SetIcon(kOpenPicture, nullptr);
                picture->Show(true);
            }
        }
        SetQuizText(QuizControl("WND_QUESTION", kQuestionText), "");
        // The answer buttons stay hidden and disabled until a question arrives and ShowAnswers
        // fills them.
        for (int i = 0; i < 3; ++i) ShowEnabled(QuizControl("WND_QUESTION", kFirstAnswerButton + i), false, false);
        SetQuestionNumber(0);
        ShowEnabled(QuizControl("WND_QUESTION", kCloseButton), false, false);
        quiz.firstCounter = m.open.firstCounter;
        quiz.secondCounter = m.open.secondCounter;
        SetQuizText(QuizControl("WND_QUESTION", kFirstCounterText), MsgStringF(kTextFirstCounter, int64_t{m.open.firstText}));
        SetQuizText(QuizControl("WND_QUESTION", kSecondCounterText),
                    MsgStringF(kTextSecondCounter, int64_t{m.open.secondText}));
    });
}

void QuizArea::OnQuizQuestion(StageMessage message) {
    DecodeThenApply<QuizQuestionRecord>(message, DecodeMessageFields<QuizQuestionRecord>, [this](
                                                                                              const QuizQuestionRecord& m) {
        QuizState& quiz = state_;
        // Without the window the question is dropped, and the old answer text and countdown are
        // cleared so that nothing of the previous question keeps running.
        if (!QuizControl("WND_QUESTION", 0)) {
            quiz.answerText.clear();
            quiz.countdown = -1;
            return;
        }
        // Every part is deciphered before anything changes: a text of another part count, or a
        // part that does not decipher, leaves the question as it was.
        std::array<std::string_view, 6> parts;
        if (!SplitQuizParts(m.parts, parts)) return;
        // One size for each of the five parts used: question, three answers, category. The sixth
        // part must be present for the split to succeed but is not read.
        constexpr size_t kBytes[] = {kQuestionBytes, kAnswerBytes, kAnswerBytes, kAnswerBytes, kCategoryBytes};
        std::array<std::string, 5> plain;
        for (size_t i = 0; i < plain.size(); ++i) {
            const std::string text = DecryptText(parts[i], quiz.key);
            // An empty result counts as a failure only when the part itself held something; an
            // empty part is accepted as an empty text.
            if (text.empty() && !parts[i].empty()) return;
            plain[i] = CutToBuffer(text, kBytes[i]);
        }
        // From here on nothing can refuse the question, so the previous one may be overwritten.
        quiz.answerText.clear();
        quiz.countdown = -1;
        quiz.question = plain[0];
        quiz.answers = {plain[1], plain[2], plain[3]};
        quiz.category = plain[4];
        SetQuizText(QuizControl("WND_QUESTION", kQuestionText), quiz.question);
        SetQuizText(QuizControl("WND_QUESTION", kCategoryText),
                    MsgStringF(kTextCategory, int64_t{m.questionIndex} + 1, quiz.category.c_str()));
        quiz.answerMark = 0;
        quiz.questionId = m.questionId;
        quiz.firstCounter = m.firstCounter;
        quiz.secondCounter = m.secondCounter;
        quiz.questionIndex = m.questionIndex;
        // Must be stored before ShowAnswers runs, which compares each answer's number with it to
        // find the button.
        quiz.keyAnswer = m.keyAnswer;
        quiz.countdown = kQuestionSeconds;
        SetQuestionNumber(kQuestionSeconds);
        GetStageUi().UpdateQuestionChances();
        ShowAnswers(quiz);
    });
}

// Deals the three answers to the buttons in one random order and to the list in another, so a
// place in the list says nothing about the button. The second draw goes on with the same seed
// variable. With buttons {2, 0, 1} and a key answer of 1, the second button holds answer 0, and
// keyIndex becomes 1.
void QuizArea::ShowAnswers(QuizState& quiz) {
    uint32_t seed = ClockTickCount() ^ uint32_t(ClockWallSeconds());
    const std::array<int, 3> buttons = DrawQuizOrder(seed);
    const std::array<int, 3> listed = DrawQuizOrder(seed);
    // Stays -1 when the key answer is not 1 to 3; OnQuizAnswerRight then hides no button.
    quiz.keyIndex = -1;
    for (int i = 0; i < 3; ++i) {
        const int answer = buttons[size_t(i)];
        // Recorded before the control is looked up, so the mapping is complete even when a button
        // is missing.
        quiz.buttonAnswer[size_t(i)] = answer;
        // The key names the answer by its number, 1 to 3.
        if (uint32_t(answer + 1) == quiz.keyAnswer) quiz.keyIndex = i;
        CWndBase* button = QuizControl("WND_QUESTION", kFirstAnswerButton + i);
        if (!button) continue;
        SetQuizText(button, quiz.answers[size_t(answer)]);
        // The button carries its answer's number, 1 to 3, in the shifted form of QuizButtonValue,
        // and not its place on the screen.
        button->appdata = uint32_t(QuizButtonValue(answer + 1));
        ShowEnabled(button, true, true);
    }
    if (auto* list = dynamic_cast<CWndMultiStatic*>(QuizControl("WND_QUESTION", kAnswerList))) {
        list->SetText("");
        for (int answer : listed) list->AddText(quiz.answers[size_t(answer)].c_str(), kKeepAllLines);
    }
    for (int i = 0; i < 3; ++i) ShowEnabled(QuizControl("WND_QUESTION", kFirstAnswerPicture + i), true, false);
}

void QuizArea::OnQuizAnswerRight(StageMessage message) {
    DecodeThenApply<QuizCounterRecord>(message, DecodeMessageFields<QuizCounterRecord>, [this](const QuizCounterRecord& m) {
        QuizState& quiz = state_;
        // Only the low byte is set and the high byte is kept: 0x0100 left by a wrong answer
        // becomes 0x0101. A wrong answer replaces the whole mark instead.
        quiz.answerMark = uint16_t((quiz.answerMark & 0xFF00) | 1);
        // The counter is stored before the window test, so the state follows the server even while
        // the window is closed.
        quiz.firstCounter = m.value;
        if (!QuizControl("WND_QUESTION", 0)) return;
        if (quiz.keyIndex >= 0 && quiz.keyIndex <= 2)
            if (CWndBase* button = QuizControl("WND_QUESTION", kFirstAnswerButton + quiz.keyIndex)) button->Show(false);
        GetStageUi().UpdateQuestionChances();
    });
}

void QuizArea::OnQuizAnswerWrong(StageMessage message) {
    DecodeThenApply<QuizCounterRecord>(message, DecodeMessageFields<QuizCounterRecord>, [this](const QuizCounterRecord& m) {
        QuizState& quiz = state_;
        quiz.answerMark = 0x0100;
        quiz.secondCounter = m.value;
        if (QuizControl("WND_QUESTION", 0)) GetStageUi().UpdateQuestionChances();
    });
}

// The ranking arrives one entry a message and is shown once as many different keys as the total
// have come in. A repeated key keeps its first entry and does not raise the count: with a total of
// 3, the keys 1, 1, 2 leave the count at 2.
void QuizArea::OnQuizRank(StageMessage message) {
    DecodeThenApply<QuizRankRecord>(message, DecodeMessageFields<QuizRankRecord>, [this](const QuizRankRecord& m) {
        // A count of 0 marks the start of a new ranking; the entries of the last one are kept
        // until then.
        if (rankCount_ == 0) ranking_.clear();
        // One entry a key, and never more than the total the server names.
        if (rankCount_ < m.total && ranking_.emplace(m.key, RankEntry{m.score, m.name}).second) ++rankCount_;
        if (rankCount_ == 0 || rankCount_ != m.total) return;
        // Reset before the window is built, so the next message starts afresh even when the list
        // control is not found.
        rankCount_ = 0;
        GetLua().CallFunction("CreateQTRank");
        auto* lines = dynamic_cast<CWndMultiStatic*>(QuizControl("WND_QUESTION_RANK", kRankLines));
        if (!lines) return;
        lines->SetText("");
        int i = 0;
        // The places 1, 2, 3 follow the order in which the container yields its keys; the scores
        // are not compared here.
        for (const auto& [key, entry] : ranking_)
            lines->AddText(MsgStringF(kTextRank, ++i, entry.name.c_str(), int64_t{entry.score}).c_str(), kKeepAllLines);
    });
}

void QuizArea::OnQuizScores(StageMessage message) {
    DecodeThenApply<QuizScoresRecord>(message, DecodeMessageFields<QuizScoresRecord>, [this](const QuizScoresRecord& m) {
        if (CWndBase* picture = QuizControl("WND_QUESTION", kResultPicture)) picture->SetIcon(kScorePicture, nullptr);
        // Widened to 64 bits for the formatter, so that the sums and differences below are not
        // taken in the record's own type.
        const auto v = [&m](size_t i) { return int64_t{m.values[i]}; };
        auto* sheet = dynamic_cast<CWndMultiStatic*>(QuizControl("WND_QUESTION", kScoreLines));
        if (sheet) {
            // Values 0 to 9 fill eight texts, with two blank lines between the groups. Value 1 is
            // shown one higher, and value 3 appears twice, as itself and as what is left of 30: 12
            // gives 12 and 18.
            const std::string lines[] = {
                MsgStringF(kTextScoreFirst, v(0)),     MsgStringF(kTextScoreFirst + 1, v(1) + 1), " ",
                MsgStringF(kTextScoreFirst + 2, v(2)), MsgStringF(kTextScoreFirst + 3, v(3)),
                MsgStringF(kTextScoreFirst + 4, 30 - v(3)), MsgStringF(kTextScoreFirst + 5, v(4)),
                MsgStringF(kTextScoreFirst + 6, v(5)), " ",
                MsgStringF(kTextScoreFirst + 7, v(6), v(7), v(8), v(9))};
            sheet->SetText("");
            for (const std::string& line : lines) sheet->AddText(line.c_str(), kKeepAllLines);
            sheet->Show(true);
        }
        // Compares the raw value, not the shown one: 29 still sets the mark although the sheet
        // reads 30.
        if (m.values[1] < 30)
            if (CWndBase* mark = QuizControl("WND_QUESTION", kScoreMark)) mark->SetIcon(kScoreMarkPicture, nullptr);
        if (CWndBase* shown = QuizControl("WND_QUESTION", kScoreShown)) shown->Show(true);
        // The close button, hidden and disabled by OnQuizStart, becomes usable only with the
        // scores.
        ShowEnabled(QuizControl("WND_QUESTION", kCloseButton), true, true);
    });
}

void QuizArea::OnQuizInfo(StageMessage message) {
    DecodeThenApply<QuizInfoRecord>(message, DecodeMessageFields<QuizInfoRecord>, [this](const QuizInfoRecord& m) {
        // Changes the two texts alone; the counters in the state, which go out with an answer,
        // keep their values.
        SetQuizText(QuizControl("WND_QUESTION", kFirstCounterText), MsgStringF(kTextFirstCounter, int64_t{m.firstText}));
        SetQuizText(QuizControl("WND_QUESTION", kSecondCounterText), MsgStringF(kTextSecondCounter, int64_t{m.secondText}));
        GetStageUi().SetQuestionResult(int(m.result));
    });
}

void QuizArea::OnQuizMessage(StageMessage message) {
    DecodeThenApply<QuizMessageRecord>(message, DecodeMessageFields<QuizMessageRecord>, [this](const QuizMessageRecord& m) {
        SetQuizText(QuizControl("WND_QUESTION", kFirstCounterText), MsgStringF(kTextFirstCounter, int64_t{m.value}));
    });
}

// Shows the last two decimal digits, with a negative number shown as 0: 10 gives tens 1 and ones
// 0, while 107 would show 07. The digit icons must lie in a row from kFirstDigitIcon, 0 to 9.
// Neither digit changes unless both controls exist.
void QuizArea::SetQuestionNumber(int number) {
    CWndBase* tens = QuizControl("WND_QUESTION", kTensDigit);
    CWndBase* ones = QuizControl("WND_QUESTION", kOnesDigit);
    if (!tens || !ones) return;
    const unsigned n = unsigned(std::max(number, 0));
    ones->SetIcon(kFirstDigitIcon + int(n % 10), nullptr);
    tens->SetIcon(kFirstDigitIcon + int(n / 10 % 10), nullptr);
}

// Disables the buttons but leaves them visible, and sets the countdown to -1 so that CountDown
// does not end the question again.
void QuizArea::EndQuizQuestion() {
    state_.countdown = -1;
    for (int i = 0; i < 3; ++i)
        if (CWndBase* button = QuizControl("WND_QUESTION", kFirstAnswerButton + i)) button->Enable(false);
}

// Sends the answer with the state as it stands, so FormatQuizAnswerText has to run before it and
// EndQuizQuestion after it. The counters go out as their low bytes, so 256 would be sent as 0.
void QuizArea::SendQuizAnswer(uint32_t answer) {
    const QuizState& quiz = state_;
    const auto text = RequestTextField<33>(quiz.answerText.c_str());
    SendFixedRequest(kQuizAnswerLayout, {quiz.questionId, answer, uint8_t(quiz.firstCounter), uint8_t(quiz.secondCounter),
                                         uint32_t(std::max(quiz.countdown, 0)), std::span<const uint8_t>(text)});
}

// Enciphers the value's decimal digits with the quiz key. Without a key the text is left empty.
void QuizArea::FormatQuizAnswerText(int value) {
    QuizState& quiz = state_;
    const std::string text = quiz.key.empty() ? std::string() : EncryptText(std::to_string(value), quiz.key);
    // A text over the limit is dropped whole, because a shortened cipher text would not decipher
    // to the value.
    quiz.answerText = text.size() <= kAnswerTextLimit ? text : std::string();
}

void QuizArea::AnswerQuizRandomly(int value) {
    FormatQuizAnswerText(value);
    SendQuizAnswer(uint32_t(RandomRange(3)));
    // Comes last because it sets the countdown to -1, and the request would then carry 0 instead
    // of the seconds left.
    EndQuizQuestion();
}

// With a shift of 2 the answer 1 becomes (1 + 2) << 2 = 12; with 0 the value is unchanged. The
// clamp keeps the shift within 0 to 15, so it is always valid for 32 bits.
int QuizArea::QuizButtonValue(int value) const {
    const int shift = std::clamp(state_.shift, 0, 15);
    return int(uint32_t(value + shift) << shift);
}

// Covers the question's id, mark, counters and countdown; the key, the texts and the join
// countdown are not touched.
void QuizArea::ResetQuizState() {
    QuizState& quiz = state_;
    quiz.questionId = 0xFFFFFFFFu;
    quiz.answerMark = 0;
    quiz.firstCounter = quiz.secondCounter = 0;
    quiz.countdown = -1;
}
