// Every opcode, one table row each (several rows for the opcodes with edge cases): each row is a
// script function whose results go to recording natives; the fixture checks that no string leaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/script.h"
#include "tests/engine/script/script_test_support.h"

using script_test::ScriptVmTest;

namespace {

struct OpCase {
    const char* name;
    const char* code;
    const char* expected;  // records joined by '|': numbers, 'texts', f:floats
};

// R = record the top of the stack; D = record the stack depth; F = record the top as a float.
#define R " CALLN 1, 1, 0\n"
#define D " CALLN 4, 0, 1\n CALLN 1, 1, 0\n"
#define F " CALLN 5, 1, 0\n"

const OpCase kOpCases[] = {
    {"nops", " PUSHI 1\n NOP\n NOP65\n NOP67\n NOP68\n" R D, "1|2"},
    {"retv", " PUSHI 4\n PUSHI 5\n CALL add2\n" R D, "9|2"},
    {"retv_text", " CALL give_text\n" R D, "'xy'|2"},
    {"ret", " PUSHI 1\n CALL drop1\n" D, "2"},
    {"locals", " LOCALS 3\n PUSHL 3\n" R D, "0|5"},
    {"locals_growth", " LOCALS 100\n PUSHL 100\n" R D, "0|102"},
    {"calln_float", " CALLN 6, 0, 2\n" F, "f:2.5"},
    {"calln_null_text", " CALLN 7, 0, 3\n" R D, "''|2"},
    {"calln_same_text", " PUSHS \"echo\"\n CALLN 8, 1, 3\n" R, "'echo'"},
    {"calln_no_result", " PUSHI 1\n CALLN 6, 1, 0\n" D, "2"},
    {"calln_bad_index", " CALLN -1, 0, 1\n" R " CALLN 5000, 0, 1\n" R, "0|0"},
    {"pushi", " PUSHI -123\n" R, "-123"},
    {"pushs", " PUSHS \"abc\"\n" R, "'abc'"},
    {"pushl_popl", " LOCALS 1\n PUSHI 7\n POPL 1\n PUSHL 1\n" R, "7"},
    {"popl_number_over_text", " LOCALS 1\n PUSHS \"a\"\n POPL 1\n PUSHI 3\n POPL 1\n PUSHL 1\n" R, "3"},
    {"popl_text_over_text", " LOCALS 1\n PUSHS \"a\"\n POPL 1\n PUSHS \"b\"\n POPL 1\n PUSHL 1\n PUSHL 1\n SCAT\n" R,
     "'bb'"},
    {"pushg_popg", " PUSHS \"g\"\n POPG 1\n PUSHG 1\n PUSHG 1\n SCAT\n" R " PUSHI 0\n POPG 1\n", "'gg'"},
    {"pushg_extra_cell", " PUSHI 6\n POPG 3\n PUSHG 3\n" R, "6"},
    {"pushx_popx", " PUSHI 9\n POPX 5\n PUSHX 5\n" R, "9"},
    {"popx_text", " PUSHS \"t\"\n POPX 6\n PUSHX 6\n" R, "0"},
    {"shared_out_of_range", " PUSHI 9\n POPX 64\n PUSHX 64\n PUSHX -1\n INCX 64\n DECX 99\n" D, "2"},
    {"pop", " PUSHI 1\n PUSHI 2\n POP\n" R, "1"},
    {"pop_empty", " POP\n POP\n POP\n POP\n" D, "0"},
    {"add", " PUSHI 0x7FFFFFFF\n PUSHI 1\n ADD\n" R, "-2147483648"},
    {"fadd", " PUSHF 1.5\n PUSHF 2.25\n FADD\n" F, "f:3.75"},
    {"scat", " PUSHS \"ab\"\n PUSHS \"c\"\n SCAT\n" R, "'abc'"},
    {"scat_number", " PUSHS \"ab\"\n PUSHI 5\n SCAT\n" R " PUSHI 5\n PUSHS \"c\"\n SCAT\n" R, "'ab'|'c'"},
    {"sub", " PUSHI 3\n PUSHI 10\n SUB\n" R, "-7"},
    {"fsub", " PUSHF 1\n PUSHF 2.5\n FSUB\n" F, "f:-1.5"},
    {"mul", " PUSHI 0x10001\n PUSHI 0x10001\n MUL\n" R, "131073"},
    {"fmul", " PUSHF 1.5\n PUSHF 4\n FMUL\n" F, "f:6"},
    {"div", " PUSHI -7\n PUSHI 2\n DIV\n" R, "-3"},
    {"div_zero", " PUSHI 5\n PUSHI 0\n DIV\n" R " PUSHI 0x80000000\n PUSHI -1\n DIV\n" R, "0|0"},
    {"fdiv", " PUSHF 1\n PUSHF 4\n FDIV\n" F " PUSHF 1\n PUSHF 0\n FDIV\n" F, "f:0.25|f:inf"},
    {"mod", " PUSHI -7\n PUSHI 2\n MOD\n" R " PUSHI 7\n PUSHI -2\n MOD\n" R, "-1|1"},
    {"mod_zero", " PUSHI 5\n PUSHI 0\n MOD\n" R " PUSHI 0x80000000\n PUSHI -1\n MOD\n" R, "0|0"},
    {"fmod", " PUSHF 7.5\n PUSHF 2\n FMOD\n" R, "0"},
    {"neg", " PUSHI 5\n NEG\n" R " PUSHI 0x80000000\n NEG\n" R, "-5|-2147483648"},
    {"fneg", " PUSHF 1.5\n FNEG\n" F, "f:-1.5"},
    {"not", " PUSHI 0\n NOT\n" R, "-1"},
    {"incl_decl", " LOCALS 1\n INCL 1\n INCL 1\n DECL 1\n PUSHL 1\n" R, "1"},
    {"incl_text", " LOCALS 1\n PUSHS \"s\"\n POPL 1\n INCL 1\n DECL 1\n PUSHL 1\n" R, "'s'"},
    {"incg_decg", " INCG 2\n INCG 2\n INCG 2\n DECG 2\n PUSHG 2\n" R " PUSHI 0\n POPG 2\n", "2"},
    {"incx_decx", " INCX 7\n INCX 7\n DECX 7\n PUSHX 7\n" R, "1"},
    {"and_or_xor", " PUSHI 12\n PUSHI 10\n AND\n" R " PUSHI 12\n PUSHI 10\n OR\n" R " PUSHI 12\n PUSHI 10\n XOR\n" R,
     "8|14|6"},
    {"eq_ne", " PUSHI 3\n PUSHI 3\n EQ\n" R " PUSHI 3\n PUSHI 4\n NE\n" R " PUSHI 3\n PUSHI 3\n NE\n" R, "1|1|0"},
    {"feq_fne_patterns",
     " PUSHI 0\n PUSHI 0x80000000\n FEQ\n" R " PUSHI 0x7FC00000\n PUSHI 0x7FC00000\n FEQ\n" R
     " PUSHI 0\n PUSHI 0x80000000\n FNE\n" R,
     "0|1|1"},
    {"seq_empty_number", " PUSHS \"\"\n PUSHI 5\n SEQ\n" R, "1"},
    {"sne", " PUSHS \"a\"\n PUSHS \"b\"\n SNE\n" R " PUSHS \"a\"\n PUSHS \"a\"\n SNE\n" R, "1|0"},
    {"slt_last_letter", " PUSHS \"abc\"\n PUSHS \"abd\"\n SLT\n" R " PUSHS \"abd\"\n PUSHS \"abc\"\n SLT\n" R, "1|0"},
    {"slt_prefix", " PUSHS \"ab\"\n PUSHS \"abc\"\n SLT\n" R, "1"},
    {"sgt_unsigned_bytes", " PUSHS \"\\xff\"\n PUSHS \"a\"\n SGT\n" R, "1"},
    {"sge_sle",
     " PUSHS \"b\"\n PUSHS \"b\"\n SGE\n" R " PUSHS \"a\"\n PUSHS \"b\"\n SLE\n" R
     " PUSHS \"c\"\n PUSHS \"b\"\n SLE\n" R,
     "1|1|0"},
    {"gt_ge_lt_le_signed",
     " PUSHI -1\n PUSHI 1\n GT\n" R " PUSHI 2\n PUSHI 2\n GE\n" R " PUSHI -1\n PUSHI 1\n LT\n" R
     " PUSHI 3\n PUSHI 2\n LE\n" R,
     "0|1|1|0"},
    {"float_compare",
     " PUSHF 2.5\n PUSHF 1\n FGT\n" R " PUSHF 1\n PUSHF 1\n FGE\n" R " PUSHF -1\n PUSHF 1\n FLT\n" R
     " PUSHF 3\n PUSHF 2\n FLE\n" R,
     "1|1|1|0"},
    {"float_compare_nan",
     " PUSHI 0x7FC00000\n PUSHF 1\n FGT\n" R " PUSHI 0x7FC00000\n PUSHF 1\n FLE\n" R
     " PUSHF 1\n PUSHI 0x7FC00000\n FGE\n" R " PUSHF 1\n PUSHI 0x7FC00000\n FLT\n" R,
     "0|0|0|0"},
    {"lnot_land_lor",
     " PUSHI 0\n LNOT\n" R " PUSHI 2\n PUSHI 3\n LAND\n" R " PUSHI 2\n PUSHI 0\n LAND\n" R
     " PUSHI 0\n PUSHI 0\n LOR\n" R " PUSHI 0\n PUSHI -4\n LOR\n" R,
     "1|1|0|0|1"},
    {"jmp", " JMP jmp_to\n PUSHI 1\n" R " RET 0\njmp_to:\n PUSHI 2\n" R, "2"},
    {"jz_empty_jumps", " POP\n POP\n JZ jz_to\n PUSHI 0\n" R " RET 0\njz_to:\n PUSHI 1\n" R, "1"},
    {"jnz_empty_stays", " POP\n POP\n JNZ jnz_to\n PUSHI 0\n" R " RET 0\njnz_to:\n PUSHI 1\n" R, "0"},
    {"jnz_jz_values", " PUSHI 5\n JNZ j1\n PUSHI 0\n" R "j1:\n PUSHI 5\n JZ j2\n PUSHI 1\n" R "j2:\n" D, "1|2"},
    {"shl_sar", " PUSHI 1\n PUSHI 33\n SHL\n" R " PUSHI -8\n PUSHI 1\n SAR\n" R " PUSHI -8\n PUSHI 33\n SAR\n" R,
     "2|-4|-4"},
    {"case_match", " PUSHI 5\n CASE 5, case_to\n PUSHI 0\n" R " RET 0\ncase_to:\n" D, "2"},
    {"case_fall_through", " PUSHI 6\n CASE 5, case_no\n" R D " RET 0\ncase_no:\n PUSHI 0\n" R, "6|2"},
    {"wait_zero", " PUSHI 0\n WAIT\n PUSHI 1\n" R D, "1|2"},
    {"waitrun_none", " PUSHS \"nobody\"\n WAITRUN\n PUSHI 4\n WAITRUN\n PUSHI 1\n" R D, "1|2"},
    {"isrun", " PUSHS \"isrun\"\n ISRUN\n" R " PUSHS \"nobody\"\n ISRUN\n" R " PUSHI 0\n ISRUN\n" R, "1|0|0"},
    {"start", " PUSHS \"child\"\n PUSHI 1\n PUSHI 2\n PUSHI 3\n PUSHI 4\n START\n" D, "2|1,2,3,4"},
    {"start_missing", " PUSHI 9\n PUSHI 1\n PUSHI 2\n PUSHI 3\n PUSHI 4\n START\n" D, "2"},
    {"itof_ftoi", " PUSHI 3\n ITOF\n" F " PUSHF -2.7\n FTOI\n" R " PUSHF 1e10\n FTOI\n" R, "f:3|-2|-2147483648"},
    {"itos", " PUSHI -3\n ITOS\n" R, "'-3'"},
    {"ftos", " PUSHF 1.5\n FTOS\n" R, "'1.500000'"},
    {"stoi_stof", " PUSHS \"123\"\n STOI\n" R " PUSHS \"1.5\"\n STOF\n" R, "0|0"},
    {"pushla_popla",
     " LOCALS 3\n PUSHI 8\n POPL 3\n PUSHI 2\n PUSHLA 1\n" R " PUSHI 9\n PUSHI 1\n POPLA 1\n PUSHL 2\n" R, "8|9"},
    {"pushla_arguments", " PUSHI 10\n PUSHI 20\n CALL pick\n" R, "20"},
    {"incla_decla",
     " LOCALS 2\n PUSHI 1\n INCLA 1\n PUSHI 1\n INCLA 1\n PUSHI 0\n DECLA 1\n PUSHL 2\n" R " PUSHL 1\n" R, "2|-1"},
    {"pushga_popga", " PUSHS \"q\"\n PUSHI 2\n POPGA 1\n PUSHI 2\n PUSHGA 1\n" R " PUSHI 0\n POPG 3\n", "'q'"},
    {"incga_decga", " PUSHI 1\n INCGA 0\n PUSHI 1\n INCGA 0\n PUSHI 1\n DECGA 0\n PUSHG 1\n" R " PUSHI 0\n POPG 1\n",
     "1"},
    {"pushxa_popxa",
     " PUSHI 77\n PUSHI 3\n POPXA 10\n PUSHI 3\n PUSHXA 10\n" R
     " PUSHI 1\n PUSHI 60\n POPXA 10\n PUSHI 60\n PUSHXA 10\n" D,
     "77|2"},
    {"incxa_decxa",
     " PUSHI 1\n INCXA 20\n PUSHI 1\n INCXA 20\n PUSHI 1\n DECXA 20\n PUSHX 21\n" R
     " PUSHI 100\n INCXA 0\n PUSHI -1\n DECXA 0\n" D,
     "1|2"},
    {"unknown_opcode_yields", " PUSHI 1\n" R " .word 200\n PUSHI 2\n" R, "1"},
};
#undef R
#undef D
#undef F

const char* kHelpers = R"(
.globals 3
func add2 2
  LOCALS 1
  PUSHL -3
  PUSHL -2
  ADD
  RETV 2
func give_text 0
  PUSHS "x"
  PUSHS "y"
  SCAT
  RETV 0
func drop1 1
  LOCALS 2
  PUSHS "freed with the frame"
  RET 1
func pick 2
  PUSHI 1
  PUSHLA -3
  RETV 2
func child 4
  PUSHL -5
  PUSHL -4
  PUSHL -3
  PUSHL -2
  CALLN 1, 4, 0
  RET 4
)";

std::string Format(const script_test::Call& c) {
    std::string s;
    for (size_t i = 0; i < c.ints.size(); ++i) {
        if (i) s += ",";
        s += c.native == 5 ? c.texts[i] : c.texts[i].empty() && !c.isText[i] ? std::to_string(c.ints[i]) : "'" + c.texts[i] + "'";
    }
    return s;
}

TEST_F(ScriptVmTest, EveryOpcode) {
    std::string source = kHelpers;
    for (const OpCase& c : kOpCases) source += std::string("func ") + c.name + " 0\n" + c.code + " RET 0\n";
    Load(source);
    ScriptRegisterNative(4, [](ScriptNativeCall& c) { c.ReturnInt(ScriptGetStackDepth()); });
    ScriptRegisterNative(5, [](ScriptNativeCall& c) {
        char text[32];
        std::snprintf(text, sizeof text, "f:%g", static_cast<double>(c.Float(0)));
        calls.push_back({5, tick, {0}, {text}, {true}});
    });
    ScriptRegisterNative(6, [](ScriptNativeCall& c) { c.ReturnFloat(2.5f); });
    ScriptRegisterNative(7, [](ScriptNativeCall& c) { c.ReturnText(nullptr); });
    ScriptRegisterNative(8, [](ScriptNativeCall& c) { c.ReturnText(c.Text(0)); });
    std::vector<bool> seen(90, false);
    for (const OpCase& c : kOpCases) {
        calls.clear();
        logLines.clear();
        ASSERT_NE(ScriptStart(nullptr, c.name), 0u) << c.name;
        Tick();
        ScriptStopAll();
        std::string got;
        for (size_t i = 0; i < calls.size(); ++i) got += (i ? "|" : "") + Format(calls[i]);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_TRUE(logLines.empty()) << c.name << ": " << (logLines.empty() ? "" : logLines[0]);
    }
}

// Code that breaks an index or runs off the file finishes with one log line and nothing else.
TEST_F(ScriptVmTest, IndexFaultsFinishTheInstance) {
    const struct {
        const char* name;
        const char* code;
        const char* line;
    } faults[] = {
        {"f_popl", " PUSHI 1\n POPL 5\n", "local index"},
        {"f_pushl_below", " PUSHL -3\n", "local index"},
        {"f_pushg", " PUSHG 2\n", "global index"},
        {"f_popg_negative", " PUSHS \"x\"\n POPG -1\n", "global index"},
        {"f_pushs", " PUSHS 7\n", "string index"},
        {"f_pushs_negative", " PUSHS -1\n", "string index"},
        {"f_pushla", " PUSHI 0x7FFFFFFF\n PUSHLA 0x7FFFFFFF\n", "local index"},
        {"f_popla", " PUSHS \"v\"\n PUSHI -2\n POPLA 0\n", "local index"},
        {"f_incga", " PUSHI 1\n INCGA 1\n", "global index"},
        {"f_locals", " LOCALS 0x7FFFFFFF\n", "stack overflow"},
        {"f_recursion", "f_recursion_top:\n CALL f_recursion_top\n", "stack overflow"},
        {"f_scat_limit", " PUSHS \"x\"\nf_grow:\n PUSHL 1\n PUSHL 1\n SCAT\n POPL 1\n JMP f_grow\n", "longer than the limit"},
        {"f_ip", " JMP -4\n", "code position outside"},
    };
    std::string source = ".globals 1\n";
    for (auto& f : faults) source += std::string("func ") + f.name + " 0\n" + f.code + " CALLN 1, 0, 0\n RET 0\n";
    Load(source);
    for (auto& f : faults) {
        logLines.clear();
        calls.clear();
        ScriptHandle h = ScriptStart(nullptr, f.name);
        Tick();
        EXPECT_FALSE(ScriptIsRunning(h)) << f.name;
        EXPECT_TRUE(calls.empty()) << f.name;
        ASSERT_EQ(logLines.size(), 1u) << f.name;
        EXPECT_NE(logLines[0].find(f.line), std::string::npos) << f.name << ": " << logLines[0];
    }
    // PUSHI as the file's last word, its operand missing.
    std::string bytes(68, '\0');
    const uint32_t words[][2] = {{24, 44}, {28, 1}, {32, 68}, {44, 64}, {52, 60}, {64, 6}};
    for (auto& w : words) std::memcpy(&bytes[w[0]], &w[1], 4);
    bytes[60] = 'e';
    ASSERT_EQ(ScriptLoadMemoryAt(bytes.data(), bytes.size(), "end.so", 1), 1);
    logLines.clear();
    ScriptStart(nullptr, "e");
    Tick();
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("operand outside the code"), std::string::npos) << logLines[0];
}

}  // namespace
