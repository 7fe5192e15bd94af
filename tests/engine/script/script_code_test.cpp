// The decoded form of the code runs scripts exactly as the opcodes do one by one: every script
// here also runs with a NOP between any two opcodes (which keeps every opcode sequence from
// being fused and changes nothing else), and both runs must record the same values, the same
// stack and the same faults. Separate cases pin the positions where fused sequences stop (budget,
// faults) and code at positions that are not multiples of four.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/script/script.h"
#include "engine/script/script_instance.h"
#include "tests/engine/script/script_test_support.h"

using script_test::ScriptVmTest;

namespace {

// The same source with a NOP in front of every opcode line (labels, directives and function
// lines stay as they are).
std::string Unfused(const std::string& source) {
    std::istringstream in(source);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        const bool opcode = !line.empty() && line[0] == ' ';
        if (opcode) out << " NOP\n";
        out << line << "\n";
    }
    return out.str();
}

struct Outcome {
    std::vector<std::string> records;  // what natives 1 and 4 saw, in order
    size_t faults = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    for (const auto& r : o.records) os << r << " ";
    return os << "faults=" << o.faults;
}

struct FusionCase {
    const char* name;
    const char* source;  // "main" is started; R records the top of the stack
    const char* expected;
};

#define R " CALLN 1, 1, 0\n"
// Records the stack depth, the capacity and the last popped kind of the running instance.
#define S " CALLN 4, 0, 0\n"

const FusionCase kFusionCases[] = {
    {"compare_kinds",
     "func main 0\n LOCALS 1\n PUSHI 5\n POPL 1\n"
     " PUSHL 1\n PUSHI 5\n LT\n JZ a\n PUSHI 1\n" R "a:\n"
     " PUSHL 1\n PUSHI 5\n LE\n JZ b\n PUSHI 2\n" R "b:\n"
     " PUSHL 1\n PUSHI 4\n GT\n JZ c\n PUSHI 3\n" R "c:\n"
     " PUSHL 1\n PUSHI 6\n GE\n JZ d\n PUSHI 4\n" R "d:\n"
     " PUSHL 1\n PUSHI 5\n EQ\n JZ e\n PUSHI 5\n" R "e:\n"
     " PUSHL 1\n PUSHI 5\n NE\n JZ f\n PUSHI 6\n" R "f:\n" S " RET 0\n",
     "2 3 5 stack=3/32/0"},
    {"counting_loop",
     "func main 0\n LOCALS 2\ntop:\n PUSHL 1\n PUSHI 100\n LT\n JZ done\n"
     " PUSHL 2\n PUSHL 1\n ADD\n POPL 2\n PUSHL 2\n PUSHL 1\n SUB\n POPL 2\n PUSHL 2\n PUSHL 1\n ADD\n POPL 2\n"
     " INCL 1\n JMP top\ndone:\n PUSHL 2\n" R S " RET 0\n",
     "4950 stack=4/32/0"},
    {"text_locals_take_the_plain_path",
     "func main 0\n LOCALS 3\n PUSHS \"ab\"\n POPL 1\n PUSHS \"c\"\n POPL 3\n"
     " PUSHL 1\n PUSHI 5\n LT\n JZ a\n" "a:\n"                  // compare of a text
     " PUSHL 1\n PUSHI 1\n ADD\n POP\n"                        // arithmetic on a text
     " PUSHI 7\n POPL 2\n PUSHL 2\n PUSHL 2\n ADD\n POPL 3\n"  // number over a text target
     " PUSHL 3\n" R " PUSHL 1\n" R " INCL 1\n PUSHL 1\n" R S " RET 0\n",
     "14 'ab' 'ab' stack=5/32/2"},
    {"operand_is_the_cell_just_pushed",
     "func main 0\n LOCALS 2\n PUSHI 3\n POPL 1\n PUSHL 1\n PUSHL 3\n ADD\n POPL 2\n PUSHL 2\n" R S " RET 0\n",
     "6 stack=4/32/0"},
    {"fused_sequence_at_the_stack_limit",
     "func main 0\n LOCALS 27\n PUSHI 9\n POPL 1\n PUSHL 1\n PUSHI 10\n LT\n JZ a\n" S " PUSHL 1\n PUSHI 1\n ADD\n" S
     " POP\n PUSHL 1\n PUSHL 1\n ADD\n POPL 2\n PUSHL 2\n" R S "a:\n RET 0\n",
     "stack=29/64/0 stack=30/64/0 18 stack=29/64/0"},
    {"jump_into_a_fused_sequence",
     "func main 0\n LOCALS 1\n PUSHI 2\n JMP middle\n"
     " PUSHL 1\n" "middle:\n PUSHI 3\n LT\n JZ a\n PUSHI 1\n" R "a:\n"
     " PUSHI 0\n JMP inc\n INCL 1\n" "inc:\n JMP b\n" "b:\n" S " RET 0\n",
     "1 stack=4/32/0"},
    {"recursion",
     "func main 0\n PUSHI 15\n CALL fib\n" R S " RET 0\n"
     "func fib 1\n PUSHL -2\n PUSHI 2\n LT\n JZ more\n PUSHL -2\n RETV 1\n"
     "more:\n PUSHL -2\n PUSHI 1\n SUB\n CALL fib\n PUSHL -2\n PUSHI 2\n SUB\n CALL fib\n ADD\n RETV 1\n",
     "610 stack=2/64/0"},
    {"local_outside_the_frame_in_a_fused_compare",
     "func main 0\n PUSHL 9\n PUSHI 1\n LT\n JZ a\na:\n RET 0\n", "faults=1"},
    {"local_outside_the_frame_in_a_fused_store",
     "func main 0\n LOCALS 1\n PUSHL 1\n PUSHL 1\n ADD\n POPL 5\n RET 0\n", "faults=1"},
    {"local_outside_the_frame_in_increment_and_jump",
     "func main 0\n INCL 4\n JMP a\na:\n RET 0\n", "faults=1"},
};

class ScriptCodeTest : public ScriptVmTest {
protected:
    void SetUp() override {
        ScriptVmTest::SetUp();
        ScriptRegisterNative(4, [](ScriptNativeCall&) {
            const CScript* s = Vm().current;
            std::string row = "stack=" + std::to_string(s->stackLength) + "/" + std::to_string(s->capacity) + "/" +
                              std::to_string(s->lastPoppedKind);
            calls.push_back({4, 0, {}, {row}, {true}});
        });
    }

    Outcome Run(const std::string& source) {
        calls.clear();
        logLines.clear();
        int slot = Load(source);
        ScriptStart(nullptr, "main");
        Tick(3);
        EXPECT_EQ(ScriptGetInstanceCount(), 0);
        ScriptUnloadFile(slot);
        Outcome o;
        for (const auto& c : calls) {
            if (c.native == 4) o.records.push_back(c.texts[0]);
            else if (c.isText[0]) o.records.push_back("'" + c.texts[0] + "'");
            else o.records.push_back(std::to_string(c.ints[0]));
        }
        o.faults = logLines.size();
        return o;
    }
};

std::string Joined(const Outcome& o) {
    std::string s;
    for (const auto& r : o.records) s += (s.empty() ? "" : " ") + r;
    if (o.faults) s += (s.empty() ? "" : " ") + std::string("faults=") + std::to_string(o.faults);
    return s;
}

class FusedAndPlainRunsAgree : public ScriptCodeTest, public ::testing::WithParamInterface<FusionCase> {};

TEST_P(FusedAndPlainRunsAgree, Case) {
    const FusionCase& c = GetParam();
    Outcome fused = Run(c.source);
    Outcome plain = Run(Unfused(c.source));
    EXPECT_EQ(fused, plain);
    EXPECT_EQ(Joined(fused), c.expected);
}

INSTANTIATE_TEST_SUITE_P(ScriptCode, FusedAndPlainRunsAgree, ::testing::ValuesIn(kFusionCases),
                         [](const ::testing::TestParamInfo<FusionCase>& info) { return std::string(info.param.name); });

// Faults inside a fused sequence name the position of the opcode that faults, as one by one.
TEST_F(ScriptCodeTest, FaultPositionsInsideFusedSequences) {
    const struct {
        const char* source;
        const char* at;
    } cases[] = {
        {"func main 0\n PUSHL 9\n PUSHI 1\n LT\n JZ a\na:\n RET 0\n", "local index outside the frame at 52"},
        {"func main 0\n LOCALS 1\n PUSHL 1\n PUSHL 1\n ADD\n POPL 5\n RET 0\n", "local index outside the frame at 80"},
        {"func main 0\n LOCALS 1\n PUSHL 1\n PUSHL 7\n ADD\n POPL 1\n RET 0\n", "local index outside the frame at 68"},
        {"func main 0\n INCL 4\n JMP a\na:\n RET 0\n", "local index outside the frame at 52"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome o = Run(c.source);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(c.at), std::string::npos) << logLines[0];
    }
}

// A budget that runs out inside a fused compare-and-branch stops in front of the branch, with
// the comparison's result on the stack, as one by one.
TEST_F(ScriptCodeTest, BudgetStopsInFrontOfTheBranchOfAFusedSequence) {
    Load("func main 0\n LOCALS 1\ntop:\n PUSHL 1\n PUSHI 3\n LT\n JZ done\n INCL 1\n JMP top\ndone:\n PUSHL 1\n" R
         " RET 0\n");
    ScriptHandle h = ScriptStart(nullptr, "main");
    ScriptSetOpBudget(0);
    Tick();
    const CScript* s = ScriptGetInstance(h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ip, 72u);  // the JZ
    EXPECT_EQ(s->stackLength, 4);
    EXPECT_EQ(s->cells[3].value, 1);
    ScriptSetOpBudget(2);  // the JZ and the JMP
    Tick();
    s = ScriptGetInstance(h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ip, 72u);
    EXPECT_EQ(s->cells[2].value, 1);  // i
    ScriptSetOpBudget(-1);
    Tick();
    EXPECT_FALSE(ScriptIsRunning(h));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ints[0], 3);
}

// Returns: what the caller finds afterwards (the value, the stack depth, the kind of the last
// cell the return dropped), texts in the frame freed (the fixture checks for leaks), and return
// positions a callee overwrote.
TEST_F(ScriptCodeTest, ReturnsDropTheFrameAndContinueAtTheCaller) {
    const struct {
        const char* name;
        const char* source;
        const char* expected;
    } cases[] = {
        {"text_arguments_and_text_value",
         "func main 0\n PUSHS \"a\"\n PUSHS \"b\"\n CALL two\n" S R " RET 0\n"
         "func two 2\n PUSHL -3\n PUSHL -2\n SCAT\n RETV 2\n",
         "stack=3/32/2 'ab'"},
        {"no_arguments_last_dropped_is_the_return_position",
         "func main 0\n PUSHS \"x\"\n POP\n CALL one\n" S R " RET 0\n"
         "func one 0\n PUSHI 4\n RETV 0\n",
         "stack=3/32/0 4"},
        {"number_value_over_text_arguments",
         "func main 0\n PUSHI 9\n PUSHS \"t\"\n CALL two\n" S R " RET 0\n"
         "func two 2\n PUSHI 5\n RETV 2\n",
         "stack=3/32/0 5"},
        {"frame_with_locals",
         "func main 0\n PUSHI 2\n CALL two\n" S R " RET 0\n"
         "func two 1\n LOCALS 2\n PUSHS \"l\"\n POPL 1\n PUSHL -2\n PUSHI 3\n ADD\n RETV 1\n",
         "stack=3/32/0 5"},
        {"nested_calls_keep_each_frame_base",
         "func main 0\n LOCALS 1\n PUSHI 6\n POPL 1\n PUSHI 1\n CALL outer\n PUSHL 1\n ADD\n" R S " RET 0\n"
         "func outer 1\n PUSHL -2\n CALL inner\n PUSHL -2\n ADD\n RETV 1\n"
         "func inner 1\n PUSHL -2\n PUSHI 10\n ADD\n RETV 1\n",
         "18 stack=3/32/0"},
        {"return_position_past_the_code",
         "func main 0\n CALL bad\n" R " RET 0\n"
         "func bad 0\n PUSHI 100000\n POPL -1\n PUSHI 1\n RETV 0\n",
         "faults=1"},
        {"return_position_zero_finishes",
         "func main 0\n CALL done\n" R " RET 0\n"
         "func done 0\n PUSHI 0\n POPL -1\n PUSHS \"v\"\n RETV 0\n",
         ""},
        {"more_arguments_than_the_stack_holds",
         "func main 0\n PUSHS \"v\"\n RETV 5\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Joined(Run(c.source)), c.expected);
    }
}

// A return with no budget left is not run: the step yields in front of it with the frame whole.
TEST_F(ScriptCodeTest, BudgetStopsInFrontOfAReturn) {
    Load("func main 0\n CALL f\n" R " RET 0\nfunc f 0\n PUSHI 7\n RETV 0\n");
    ScriptHandle h = ScriptStart(nullptr, "main");
    ScriptSetOpBudget(1);  // the CALL
    Tick();
    const CScript* s = ScriptGetInstance(h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ip, 80u);  // the RETV
    ASSERT_EQ(s->stackLength, 5);
    EXPECT_EQ(s->cells[2].value, 52);  // the return position
    EXPECT_EQ(s->cells[4].value, 7);
    ScriptSetOpBudget(-1);
    Tick();
    EXPECT_FALSE(ScriptIsRunning(h));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ints[0], 7);
}

// Code at a position that is not a multiple of four runs like aligned code.
TEST_F(ScriptCodeTest, CodeAtOddPositions) {
    for (uint32_t pad : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(pad);
        calls.clear();
        const uint32_t b = 44 + pad;
        const uint32_t top = b + 8, done = b + 80;
        const uint32_t code[] = {3,  2,                                  // LOCALS 2
                                 8,  1, 6, 10, 50, 61, done,             // top: PUSHL 1; PUSHI 10; LT; JZ done
                                 8,  2, 8, 1,  15, 11, 2,                // PUSHL 2; PUSHL 1; ADD; POPL 2
                                 29, 1, 59, top,                         // INCL 1; JMP top
                                 8,  2, 5, 1,  1,  2,  0};               // done: PUSHL 2; CALLN 1 (1 argument); RET 0
        std::vector<uint8_t> file(b, 0);
        auto put = [&file](uint32_t v) {
            for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        for (uint32_t w : code) put(w);
        const uint32_t ftab = static_cast<uint32_t>(file.size());
        put(b);
        put(0);
        put(ftab + 16);
        put(1);
        for (char ch : std::string("main")) file.push_back(static_cast<uint8_t>(ch));
        file.push_back(0);
        const uint32_t header[5] = {ftab, 1, static_cast<uint32_t>(file.size()), 0, 0};
        std::memcpy(file.data() + 24, header, sizeof header);
        ASSERT_EQ(ScriptLoadMemoryAt(file.data(), file.size(), "odd.so", 0), 0);
        ScriptStart(nullptr, "main");
        Tick();
        ScriptUnloadFile(0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].ints[0], 45);
        EXPECT_TRUE(logLines.empty());
    }
}

}  // namespace

#undef R
#undef S
