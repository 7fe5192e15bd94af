// Decoding of a script file's code into the executable form: one instruction per word position,
// operands read, targets resolved, frequent sequences fused.
#include "engine/script/script_code.h"

#include <cstring>

namespace {

// Operand words per opcode, indexed by the opcode word itself, so the opcode list has to stay in
// the order of its numbers. Build uses it to find where an instruction ends.
constexpr uint8_t kOpcodeWords[kOpCount] = {
#define KIBRA_OPCODE_WORDS(name, number, operands) operands,
    KIBRA_OPCODES(KIBRA_OPCODE_WORDS)
#undef KIBRA_OPCODE_WORDS
};

}  // namespace

// The opcodes come first and the extra handlers after them, in the same order as the ScriptHandler
// enum, which lets the interpreter index this by any decoded handler.
const uint8_t kScriptHandlerWords[kHandlerCount] = {
#define KIBRA_OPCODE_WORDS(name, number, operands) operands,
    KIBRA_OPCODES(KIBRA_OPCODE_WORDS)
#undef KIBRA_OPCODE_WORDS
#define KIBRA_HANDLER_WORDS(name, words) words,
    KIBRA_EXTRA_HANDLERS(KIBRA_HANDLER_WORDS)
#undef KIBRA_HANDLER_WORDS
};

ScriptCode::ScriptCode(const uint8_t* image, uint32_t size, const std::vector<const char*>& strings)
    : image_(image), size_(size) {
    // The strings must not be null, since each one is measured here. Keeping the lengths spares a
    // scan of the text each time a constant is pushed.
    stringLengths_.reserve(strings.size());
    for (const char* t : strings) stringLengths_.push_back(static_cast<uint32_t>(std::strlen(t)));
    tables_[0] = Build(0);
}

// The phase is cut to 0..3. A table is built once and then kept, so a returned pointer stays good
// for the life of this object.
const ScriptInsn* ScriptCode::Table(uint32_t phase) {
    phase &= 3;
    if (!tables_[phase]) tables_[phase] = Build(phase);
    return tables_[phase].get();
}

std::unique_ptr<ScriptInsn[]> ScriptCode::Build(uint32_t phase) const {
    const uint32_t size = size_;
    // Counts the positions where a whole word fits. With size 16, phase 0 gives 12 / 4 + 1 = 4 and
    // phase 1 gives 11 / 4 + 1 = 3 (positions 1, 5 and 9). A smaller image gives 0, leaving only
    // the END entry.
    const uint32_t count = size >= 4 + phase ? (size - 4 - phase) / 4 + 1 : 0;
    std::unique_ptr<ScriptInsn[]> table(new ScriptInsn[static_cast<size_t>(count) + 1]);
    // The word at a position, or a value that is no opcode when it lies past the image.
    auto word = [this, size](uint64_t at) -> uint32_t {
        if (at + 4 > size) return 0xFFFFFFFFu;
        uint32_t v;
        std::memcpy(&v, image_ + at, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap32(v);
#endif
        return v;
    };
    // Index of a jump target in the word-aligned table, or -1 when it is not a valid position there.
    auto target = [size](uint32_t t) -> int32_t {
        // A target may be at most the last whole word: with size 16, 12 gives index 3 while 14 and
        // 16 give -1.
        if ((t & 3) != 0 || t > size - 4) return -1;
        return static_cast<int32_t>(t >> 2);
    };
    // 0 can mean "no compare" because the fused handlers are numbered after the opcodes.
    auto compareJz = [](uint32_t op) -> uint32_t {
        switch (op) {
            case kOpLT: return kHLCMPI_JZ_LT;
            case kOpLE: return kHLCMPI_JZ_LE;
            case kOpGT: return kHLCMPI_JZ_GT;
            case kOpGE: return kHLCMPI_JZ_GE;
            case kOpEQ: return kHLCMPI_JZ_EQ;
            case kOpNE: return kHLCMPI_JZ_NE;
            default: return 0;
        }
    };

    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = phase + 4ull * i;
        ScriptInsn& in = table[i];
        const uint32_t op = word(at);
        in = {op, 0, 0, -1};
        if (op >= static_cast<uint32_t>(kOpCount)) {
            in.handler = kHBADOP;
            continue;
        }
        const uint32_t n = kOpcodeWords[op];
        // With size 16, a one-operand opcode at 12 would end at 20, so it is refused. The opcode
        // goes into b because the handler number no longer tells it.
        if (at + 4 + 4ull * n > size) {
            in.handler = kHBADOPERAND;
            in.b = static_cast<int32_t>(op);
            continue;
        }
        if (n >= 1) in.a = static_cast<int32_t>(word(at + 4));
        if (n >= 2) in.b = static_cast<int32_t>(word(at + 8));
        // Resolved targets and fused sequences only in the word-aligned table, where compiled
        // code lives; an odd position runs every opcode plainly.
        if (phase != 0) continue;
        switch (op) {
            case kOpJMP:
            case kOpJZ:
            case kOpJNZ:
            case kOpCALL:
                // When the target does not resolve, the plain handler stays and checks the raw
                // operand at run time.
                if ((in.c = target(static_cast<uint32_t>(in.a))) >= 0)
                    in.handler = op == kOpJMP ? kHJMP_F : op == kOpJZ ? kHJZ_F : op == kOpJNZ ? kHJNZ_F : kHCALL_F;
                break;
            case kOpCASE:
                if ((in.c = target(static_cast<uint32_t>(in.b))) >= 0) in.handler = kHCASE_F;
                break;
            case kOpPUSHL:
                // Offsets 0 to 24 hold PUSHL a, PUSHI b, the compare and JZ with its target: seven
                // words. The entries behind this one are still decoded by themselves, so a jump
                // into the middle of the sequence works.
                if (word(at + 8) == kOpPUSHI && compareJz(word(at + 16)) && word(at + 20) == kOpJZ &&
                    target(word(at + 24)) >= 0) {
                    in.handler = compareJz(word(at + 16));
                    in.b = static_cast<int32_t>(word(at + 12));
                    in.c = target(word(at + 24));
                } else if (word(at + 8) == kOpPUSHL && (word(at + 16) == kOpADD || word(at + 16) == kOpSUB) &&
                           word(at + 20) == kOpPOPL && at + 28 <= size) {
                    in.handler = word(at + 16) == kOpADD ? kHLLOP_POPL_ADD : kHLLOP_POPL_SUB;
                    in.b = static_cast<int32_t>(word(at + 12));
                    in.c = static_cast<int32_t>(word(at + 24));
                } else if (word(at + 8) == kOpPUSHI && (word(at + 16) == kOpADD || word(at + 16) == kOpSUB)) {
                    in.handler = word(at + 16) == kOpADD ? kHLOPI_ADD : kHLOPI_SUB;
                    in.b = static_cast<int32_t>(word(at + 12));
                }
                break;
            case kOpINCL:
                if (word(at + 8) == kOpJMP && target(word(at + 12)) >= 0) {
                    in.handler = kHINCL_JMP;
                    in.c = target(word(at + 12));
                }
                break;
            default:
                break;
        }
    }
    // Execution that runs off the last word lands here, which spares the interpreter a bounds test
    // per instruction.
    table[count] = {kHEND, 0, 0, -1};
    return table;
}
