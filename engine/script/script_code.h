// The executable form of a script file's code, built once at load: one decoded instruction per
// code word position (any word may be a jump target), with its operands read, jump targets
// resolved to instruction indexes and the most frequent opcode sequences fused into one
// instruction. The file image itself stays the authority; positions that are not multiples of
// four get their own table, built the first time code runs there.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script/script_opcodes.h"

// Handlers beyond the 90 opcodes (whose handler number is the opcode word).
//   BADOP       opcode word above 89 (consumed, the step yields)
//   BADOPERAND  the operand words run past the end of the image (b = the opcode)
//   END         a position past the last code word (the table's sentinel)
//   *_F         a jump, call or case whose target is a valid word position: c = its index
//   fused       a = the first opcode's operand, so that a fused instruction that cannot take
//               its fast path runs that first opcode plainly at the same position
#define KIBRA_EXTRA_HANDLERS(X)                                                    \
    X(BADOP, 0) X(BADOPERAND, 0) X(END, 0)                                         \
    X(JMP_F, 1) X(JZ_F, 1) X(JNZ_F, 1) X(CALL_F, 1) X(CASE_F, 2)                   \
    /* PUSHL a; PUSHI b; <compare>; JZ c */                                        \
    X(LCMPI_JZ_LT, 1) X(LCMPI_JZ_LE, 1) X(LCMPI_JZ_GT, 1) X(LCMPI_JZ_GE, 1)      \
    X(LCMPI_JZ_EQ, 1) X(LCMPI_JZ_NE, 1)                                            \
    /* PUSHL a; PUSHL b; ADD|SUB; POPL c */                                        \
    X(LLOP_POPL_ADD, 1) X(LLOP_POPL_SUB, 1)                                        \
    /* PUSHL a; PUSHI b; ADD|SUB */                                                \
    X(LOPI_ADD, 1) X(LOPI_SUB, 1)                                                  \
    /* INCL a; JMP c */                                                            \
    X(INCL_JMP, 1)

enum ScriptHandler : uint32_t {
#define KIBRA_HANDLER_ENUM(name, words) kH##name,
    kHFirstExtra = kOpCount - 1,
    KIBRA_EXTRA_HANDLERS(KIBRA_HANDLER_ENUM)
#undef KIBRA_HANDLER_ENUM
    kHandlerCount
};
static_assert(static_cast<int>(kHBADOP) == static_cast<int>(kOpCount));

// Operand words of the opcode a handler starts with (what a fault reports the position after).
extern const uint8_t kScriptHandlerWords[kHandlerCount];

struct ScriptInsn {
    uint32_t handler;
    int32_t a;  // first operand
    int32_t b;  // second operand
    int32_t c;  // resolved target index, or the third operand of a fused instruction
};
static_assert(sizeof(ScriptInsn) == 16);

class ScriptCode {
public:
    // image must stay valid and unchanged as long as this object lives; strings are the
    // file's string constants (their lengths are taken once here).
    ScriptCode(const uint8_t* image, uint32_t size, const std::vector<const char*>& strings);

    // The table of positions phase, phase + 4, ...; entry i is position phase + 4 * i, and the
    // entry after the last position is END. Phase 0 is built at load, the others on first use.
    const ScriptInsn* Table(uint32_t phase);
    uint32_t StringLength(int32_t index) const { return stringLengths_[static_cast<size_t>(index)]; }

private:
    std::unique_ptr<ScriptInsn[]> Build(uint32_t phase) const;

    const uint8_t* image_;
    uint32_t size_;
    std::vector<uint32_t> stringLengths_;
    std::unique_ptr<ScriptInsn[]> tables_[4];
};
