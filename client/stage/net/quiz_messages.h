// The quiz's server messages as field lists (message_fields.h): the join window (354), a question
// (355, its text of six enciphered parts read after the list), the quiz window opening (356, its
// values and key only when it opens), right and wrong answers (357, 358), a ranking entry (359),
// the score sheet (360), an answer's result (361) and the counter text (365).
#pragma once
#include <cstdint>

#include "client/stage/net/message_fields.h"

#define VR_QUIZ_JOIN_FIELDS(F, R) F(U32, seconds, 2, 1) F(U8, open, 9, 1)
struct QuizJoinRecord {
    VR_QUIZ_JOIN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizJoinRecord, VR_QUIZ_JOIN_FIELDS)

#define VR_QUIZ_QUESTION_FIELDS(F, R)                                                                   \
    F(U32, questionId, 2, 1) F(U32, keyAnswer, 6, 1) F(U32, firstCounter, 10, 1) F(U32, secondCounter, 14, 1) \
    F(U32, questionIndex, 18, 1) F(Text, parts, 22, 0)
struct QuizQuestionRecord {
    VR_QUIZ_QUESTION_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizQuestionRecord, VR_QUIZ_QUESTION_FIELDS)

// Message 356: the open byte; while it opens, four values and the quiz key (32 bytes that need
// hold no zero byte).
#define VR_QUIZ_START_FIELDS(F, R) F(U8, open, 2, 1)
struct QuizStartRecord {
    VR_QUIZ_START_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizStartRecord, VR_QUIZ_START_FIELDS)
#define VR_QUIZ_START_OPEN_FIELDS(F, R)                                                                  \
    F(U32, firstCounter, 3, 1) F(U32, secondCounter, 7, 1) F(U32, firstText, 11, 1) F(U32, secondText, 15, 1) \
    F(Bytes, key, 19, 32)
struct QuizStartOpenRecord {
    VR_QUIZ_START_OPEN_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizStartOpenRecord, VR_QUIZ_START_OPEN_FIELDS)

// Messages 357 and 358: the counter's new value.
#define VR_QUIZ_COUNTER_FIELDS(F, R) F(U32, value, 3, 1)
struct QuizCounterRecord {
    VR_QUIZ_COUNTER_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizCounterRecord, VR_QUIZ_COUNTER_FIELDS)

#define VR_QUIZ_RANK_FIELDS(F, R) F(U32, total, 2, 1) F(U32, key, 6, 1) F(Name, name, 10, 32) F(U32, score, 43, 1)
struct QuizRankRecord {
    VR_QUIZ_RANK_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizRankRecord, VR_QUIZ_RANK_FIELDS)

#define VR_QUIZ_SCORES_FIELDS(F, R) F(U32, values, 2, 10)
struct QuizScoresRecord {
    VR_QUIZ_SCORES_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizScoresRecord, VR_QUIZ_SCORES_FIELDS)

#define VR_QUIZ_INFO_FIELDS(F, R) F(U32, result, 2, 1) F(U32, firstText, 6, 1) F(U32, secondText, 10, 1)
struct QuizInfoRecord {
    VR_QUIZ_INFO_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizInfoRecord, VR_QUIZ_INFO_FIELDS)

#define VR_QUIZ_MESSAGE_FIELDS(F, R) F(U32, value, 2, 1)
struct QuizMessageRecord {
    VR_QUIZ_MESSAGE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(QuizMessageRecord, VR_QUIZ_MESSAGE_FIELDS)
