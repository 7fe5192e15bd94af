// The Kibra interpreter: runs the opcodes of one instance until it yields or finishes.
// Dispatch is a table of label addresses indexed by the opcode word; the stack, the frame base
// and the code position stay in locals and are written back before anything outside can look
// at the instance (natives, waits, starts, faults).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/script/script_instance.h"
#include "engine/script/script_opcodes.h"

namespace {

inline uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

// Copies the bits instead of converting the number, without breaking the aliasing rules:
// 0x3F800000 becomes 1.0f.
inline float AsFloat(int32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The reverse of AsFloat; float results go back into cells through it.
inline int32_t FromFloat(float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// Keeps the low 32 bits. Callers compute in 64 bits first, where a sum or product of two 32-bit
// values cannot overflow: 2147483647 + 1 becomes -2147483648.
inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Float to integer, truncated toward zero; out of range and NaN give the x86 "indefinite" value.
inline int32_t FloatToInt(float f) {
    // Both bounds are exact as floats, which 2147483647 would not be. NaN fails both comparisons,
    // so the negated test catches it as well.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Decimal text of a 32-bit integer (what "%d" gives); returns its length.
size_t DecimalText(int32_t v, char* out) {
    // Digits are produced last to first and then reversed: -305 collects 5, 0, 3 and writes
    // "-305", returning 4. The caller's buffer needs 12 bytes for a sign, ten digits and the
    // terminator.
    char digits[12];
    size_t n = 0;
    // Negating as unsigned gives INT32_MIN its magnitude 2147483648, which a signed negation could
    // not hold.
    uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    // The test comes after the first digit, so 0 gives "0" and not an empty text.
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m);
    size_t k = 0;
    if (v < 0) out[k++] = '-';
    while (n) out[k++] = digits[--n];
    out[k] = 0;
    return k;
}

// Releases the string but leaves the cell as it was. The caller must drop or overwrite the cell
// afterwards, or the same token would be freed twice.
inline void FreeIfText(const ScriptCell& c) {
    if (c.kind == kScriptKindString) ScriptStringFree(static_cast<uint32_t>(c.value));
}

// Text of an operand: a non-string counts as the empty text.
inline const char* TextOf(const ScriptCell& c, uint32_t& length) {
    if (c.kind != kScriptKindString) {
        length = 0;
        return "";
    }
    // The returned text belongs to the store, so it has to be used before the cell's string is
    // freed.
    length = ScriptStringLength(static_cast<uint32_t>(c.value));
    return ScriptStringText(static_cast<uint32_t>(c.value));
}

// Compares the common length byte by byte and lets the shorter text come first on a tie: "ab"
// against "abc" matches over 2 bytes and then gives -1. Two non-strings compare as equal, since
// both count as empty.
int CompareTexts(const ScriptCell& a, const ScriptCell& b) {
    uint32_t la, lb;
    const char* ta = TextOf(a, la);
    const char* tb = TextOf(b, lb);
    int c = std::memcmp(ta, tb, la < lb ? la : lb);
    if (c) return c;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// Takes the place of a native whose index is out of range. It leaves the call object untouched, so
// the result is the one that object starts with.
void EmptyNativeCall(ScriptNativeCall&) {}

// CALLN. Returns continue or yield.
int CallNative(CScript* s, int32_t index, uint32_t packed) {
    ScriptVm& vm = Vm();
    // The low half is the argument count and the high half the signed return kind: 0x00030002
    // means two arguments and a text result. Kinds 1 and 2 push the raw result word, 3 pushes a
    // string, and other kinds push nothing.
    uint32_t n = packed & 0xFFFFu;
    int32_t returnKind = static_cast<int16_t>(packed >> 16);
    int32_t resultWord = 0;
    uint32_t resultText = 0;
    // Too many arguments for the fixed arrays: the native is not called, the arguments are
    // dropped, and the result is 0 or an empty text so that the stack still gets the value the
    // script expects.
    if (n > static_cast<uint32_t>(kScriptMaxNativeArguments)) {
        s->Discard(n);
        if (returnKind == 3) resultText = ScriptStringNew("", 0);
    } else {
        int32_t values[kScriptMaxNativeArguments];
        int32_t kinds[kScriptMaxNativeArguments];
        const char* texts[kScriptMaxNativeArguments];
        // The last argument is on top, so the arrays are filled from the end and values[0] is the
        // first one pushed. The popped strings now belong to this function, which keeps them alive
        // until after the call because texts points into them.
        for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
            ScriptCell c = s->Pop();
            values[i] = c.value;
            kinds[i] = c.kind;
            texts[i] = c.kind == kScriptKindString ? ScriptStringText(static_cast<uint32_t>(c.value)) : "";
        }
        // The unsigned comparison sends negative indexes to the empty native too.
        ScriptNative fn = static_cast<uint32_t>(index) < static_cast<uint32_t>(kScriptNativeSlots)
                              ? vm.natives[static_cast<size_t>(index)]
                              : &EmptyNativeCall;
        ScriptNativeCall call(static_cast<int>(n), values, kinds, texts);
        fn(call);
        resultWord = call.ResultWord();
        // Copied before the arguments go: a native may hand back one of their texts.
        if (returnKind == 3) resultText = ScriptStringNew(call.ResultText());
        for (uint32_t i = 0; i < n; ++i)
            if (kinds[i] == kScriptKindString) ScriptStringFree(static_cast<uint32_t>(values[i]));
    }
    // The instance died during the call: nothing more is pushed on its stack, and the result text
    // made above has to be released here.
    if (s->dead) {
        ScriptStringFree(resultText);
        return kScriptYield;
    }
    bool pushed = false;
    if (returnKind == 1 || returnKind == 2) pushed = s->Push(resultWord, kScriptKindNumber);
    else if (returnKind == 3) pushed = s->Push(static_cast<int32_t>(resultText), kScriptKindString);
    if (pushed && s->pendingBuiltin != -1) {
        // The native set a wait: its arguments must stay on top for the poll.
        int32_t k = s->pendingArgCount;
        // Moves the result beneath the k wait arguments. With k = 2 the top cells a, b, result
        // become result, a, b. With no arguments, or fewer cells than needed, the order is left
        // alone.
        if (k > 0 && k < s->stackLength) {
            ScriptCell result = s->cells[s->stackLength - 1];
            std::memmove(&s->cells[s->stackLength - 1 - k + 1], &s->cells[s->stackLength - 1 - k],
                         static_cast<size_t>(k) * sizeof(ScriptCell));
            s->cells[s->stackLength - 1 - k] = result;
        }
    }
    // Bit 0 of the flags ends the step before a pending wait is polled.
    if (s->flags & 1u) return kScriptYield;
    if (s->pendingBuiltin != -1) {
        // A wait that is already over does not cost a step: the script goes on at once. The poll
        // can also leave the instance dead, hence the second test.
        if (ScriptPollPending(s)) return kScriptYield;
        if (s->dead) return kScriptYield;
    }
    return kScriptContinue;
}

// WAIT and WAITRUN: sets the pending built-in with one argument already pushed and polls it.
int WaitOn(CScript* s, int32_t builtin) {
    // The caller must have saved its state with the argument on top of the stack, because the poll
    // works on the instance and not on the interpreter's locals.
    s->pendingBuiltin = builtin;
    s->pendingArgCount = 1;
    if (ScriptPollPending(s)) return kScriptYield;
    if (s->dead) return kScriptYield;
    return kScriptContinue;
}

void StartFromScript(CScript* s) {
    // The script pushed the name first and then four arguments, so they come off in reverse and
    // a[3] is the first popped. Only the 32-bit values are handed on, without their kinds.
    ScriptCell a[4];
    for (int i = 3; i >= 0; --i) {
        a[i] = s->Pop();
        FreeIfText(a[i]);
    }
    ScriptCell name = s->Pop();
    uint32_t length;
    const char* text = TextOf(name, length);
    int32_t args[4] = {a[0].value, a[1].value, a[2].value, a[3].value};
    // The name's string is freed after this call because text points into it.
    ScriptStartArray(s->user, text, args, 4);
    FreeIfText(name);
}

// Walks the whole instance list and skips dead entries that are still linked. The cost grows with
// the number of instances.
bool FunctionRunningByName(const char* name) {
    for (CScript* s = Vm().head; s; s = s->next)
        if (!s->dead && std::strcmp(s->function->name, name) == 0) return true;
    return false;
}

}  // namespace

// Runs instructions until the step ends and returns yield, finished or the outcome of ScriptFault.
// Each handler jumps straight to the next one, so there is no central loop. Because stack length,
// frame base and budget are held in locals, code that calls out with the instance needs SAVE
// before the call and LOAD after it.
int ScriptExecute(CScript* s) {
    ScriptVm& vm = Vm();
    CScriptFile* file = s->file;
    ScriptCode& code = *file->Code();
    // The last position where a whole code word fits: 12 for an image of 16 bytes.
    const uint32_t lastWord = file->ImageSize() - 4;
    // Globals belong to the file and not to the instance, so a store here outlives this instance's
    // stack.
    ScriptCell* const globals = file->Globals();
    const uint32_t globalCount = static_cast<uint32_t>(file->GetGlobalCount());
    int32_t* const shared = vm.shared.data();

    // The instruction running is *pc, at position ((pc - base) * 4) | phase of the image.
    const ScriptInsn* const code0 = code.Table(0);
    const ScriptInsn* base = code0;
    uint32_t phase = 0;
    const ScriptInsn* pc = code0;
    uint32_t ip = s->ip;  // a position being entered (jumps, returns, the start of the step)
    ScriptCell* cells = s->cells;
    int32_t len = s->stackLength;
    int32_t cap = s->capacity;
    int32_t fb = s->frameBase;
    // The allowance is held by the VM and not by the instance. It is written back on every save
    // and read again on LOAD, so what other code spends in between counts too.
    int64_t budget = vm.budget;
    const char* fault = nullptr;
    uint32_t faultAt = 0;

// Turns a table entry back into an image position: entry 5 of phase 0 is 20, entry 3 of phase 2 is
// 14.
#define IP_AT(p) ((static_cast<uint32_t>((p) - base) << 2) | phase)
// Position after the running opcode's operands.
#define IP_NEXT() (IP_AT(pc) + 4u + 4u * kScriptHandlerWords[pc->handler])
// Cells and capacity are not written back because they change only through the instance. The kind
// of the last popped cell needs no saving either: handlers write it straight to the instance.
#define SAVE_AT(position)     \
    do {                      \
        s->ip = (position);   \
        s->stackLength = len; \
        s->frameBase = fb;    \
        vm.budget = budget;   \
    } while (0)
// Saves the position behind the running opcode, so a step that yields now resumes after it and
// does not run it twice.
#define SAVE() SAVE_AT(IP_NEXT())
// Needed after anything that may push, pop or grow the stack. Growing can move the cells, and the
// old pointer would then be stale.
#define LOAD()                \
    do {                      \
        cells = s->cells;     \
        len = s->stackLength; \
        cap = s->capacity;    \
        fb = s->frameBase;    \
        budget = vm.budget;   \
    } while (0)
// Any string already popped has to be freed or stored before this, since the jump leaves the
// handler with no further cleanup.
#define FAULT(what)          \
    do {                     \
        fault = (what);      \
        faultAt = IP_NEXT(); \
        goto on_fault;       \
    } while (0)
// Grows the stack while len + 2 >= cap: with a capacity of 16, a push at length 13 fits and one at
// 14 grows first. A pushed string passes to the stack, and if growing fails it is freed here, so
// callers need no cleanup. k is evaluated more than once and must have no side effects.
#define PUSH(v, k)                                                                    \
    do {                                                                              \
        if (__builtin_expect(len + 2 >= cap, 0)) {                                    \
            SAVE();                                                                   \
            if (!s->Reserve(2)) {                                                     \
                if ((k) == kScriptKindString) ScriptStringFree(static_cast<uint32_t>(v)); \
                FAULT("stack overflow");                                              \
            }                                                                         \
            LOAD();                                                                   \
        }                                                                             \
        cells[len].value = (v);                                                       \
        cells[len].kind = (k);                                                        \
        ++len;                                                                        \
    } while (0)
// The popped cell now belongs to the handler, which must free its string, store it or push it
// back. An empty stack is no fault: it gives the number 0 and leaves the last popped kind as it
// was. The frame base is not checked.
#define POP(c)                                  \
    do {                                        \
        if (__builtin_expect(len > 0, 1)) {     \
            c = cells[--len];                   \
            s->lastPoppedKind = c.kind;         \
        } else {                                \
            c.value = 0;                        \
            c.kind = kScriptKindNumber;         \
        }                                       \
    } while (0)
// Needs no bounds test. Build has checked that an instruction's words lie inside the image, so
// stepping over them reaches the END entry at the furthest.
#define DISPATCH() goto* kLabels[pc->handler]
// Falls through to the instruction `words` code words further on.
#define NEXT(words)     \
    do {                \
        pc += (words);  \
        DISPATCH();     \
    } while (0)
// Continues at a position computed at run time.
#define JUMP(position)  \
    do {                \
        ip = (position); \
        goto enter;     \
    } while (0)
// Continues at a target resolved at load (word-aligned table).
#define JUMP_TO(index)        \
    do {                      \
        pc = code0 + (index); \
        DISPATCH();           \
    } while (0)
// Control transfers (jumps, calls, returns, natives, starts) spend the budget; when it is used
// up the opcode is not run: the step yields in front of it and runs it in a later step.
#define TRANSFER()                                \
    do {                                          \
        if (__builtin_expect(--budget < 0, 0)) {  \
            budget = 0;                           \
            SAVE_AT(IP_AT(pc));                   \
            return kScriptYield;                  \
        }                                         \
    } while (0)
// Offsets count from the saved frame base: 1 is the first local, 0 the saved base, -1 the return
// position and -2 the last argument. With fb = 10, offset -2 is cell 8. The test runs against the
// whole live stack, and the unsigned cast refuses negative indexes too. It declares idx, so it
// needs a block of its own.
#define LOCAL(idx, k)                                             \
    int64_t idx = static_cast<int64_t>(fb) + (k);                 \
    if (static_cast<uint64_t>(idx) >= static_cast<uint64_t>(len)) FAULT("local index outside the frame")
// k is widened to 64 bits, so a negative index turns into a huge unsigned one and fails the same
// test.
#define GLOBAL(idx, k)                 \
    int64_t idx = (k);                 \
    if (static_cast<uint64_t>(idx) >= globalCount) FAULT("global index outside the file")
// x is the left operand and y the right, which was pushed last: 7, 3 and SUB give 4. Number is
// kind 0, so OR-ing the kinds tests both at once, and replacing in place can never need a bigger
// stack. The slow path covers strings, which are freed, and missing operands, which count as 0:
// SUB with just 5 on the stack gives -5.
#define BINARY(expr)                                                                          \
    {                                                                                         \
        if (__builtin_expect(len >= 2 && (cells[len - 1].kind | cells[len - 2].kind) == 0, 1)) { \
            /* Two numbers: the result replaces the left operand in place. */                 \
            const int32_t x = cells[len - 2].value;                                           \
            const int32_t y = cells[len - 1].value;                                           \
            (void)x;                                                                          \
            (void)y;                                                                          \
            cells[len - 2].value = (expr);                                                    \
            --len;                                                                            \
            s->lastPoppedKind = kScriptKindNumber;                                            \
            NEXT(1);                                                                          \
        }                                                                                     \
        ScriptCell b, a;                                                                      \
        POP(b);                                                                               \
        POP(a);                                                                               \
        FreeIfText(b);                                                                        \
        FreeIfText(a);                                                                        \
        const int32_t x = a.value;                                                            \
        const int32_t y = b.value;                                                            \
        (void)x;                                                                              \
        (void)y;                                                                              \
        PUSH((expr), kScriptKindNumber);                                                      \
        NEXT(1);                                                                              \
    }
// The operands' bits are read as floats. The expression has to yield an integer cell value:
// arithmetic wraps its result in FromFloat, while comparisons give a plain 1 or 0.
#define FBINARY(expr)                     \
    {                                     \
        ScriptCell b, a;                  \
        POP(b);                           \
        POP(a);                           \
        FreeIfText(b);                    \
        FreeIfText(a);                    \
        const float x = AsFloat(a.value); \
        const float y = AsFloat(b.value); \
        PUSH((expr), kScriptKindNumber);  \
        NEXT(1);                          \
    }
// The comparison must come before the frees because it reads the operands' texts. A number counts
// as the empty text, so it equals "".
#define TEXTCOMPARE(cond)                        \
    {                                            \
        ScriptCell b, a;                         \
        POP(b);                                  \
        POP(a);                                  \
        const int c = CompareTexts(a, b);        \
        FreeIfText(b);                           \
        FreeIfText(a);                           \
        PUSH((cond) ? 1 : 0, kScriptKindNumber); \
        NEXT(1);                                 \
    }
// Each string cell owns its token, so pushing one duplicates the text; sharing the token would
// free it twice. The source is copied out first because PUSH may move the cells it lies in.
#define PUSH_COPY(cellExpr)                                                              \
    do {                                                                                 \
        const ScriptCell src = (cellExpr);                                               \
        if (src.kind == kScriptKindString) {                                             \
            uint32_t t = ScriptStringCopy(static_cast<uint32_t>(src.value));             \
            PUSH(static_cast<int32_t>(t), kScriptKindString);                            \
        } else {                                                                         \
            PUSH(src.value, kScriptKindNumber);                                          \
        }                                                                                \
    } while (0)
// Store rule: the target's old string is freed; the target takes the popped cell.
#define STORE(target, c)                                                                 \
    do {                                                                                 \
        ScriptCell& t_ = (target);                                                       \
        FreeIfText(t_);                                                                  \
        t_.value = (c).value;                                                            \
        t_.kind = (c).kind == kScriptKindString ? kScriptKindString : kScriptKindNumber; \
    } while (0)
// A string target is left unchanged and raises no fault. Numbers wrap at the ends of the 32-bit
// range.
#define BUMP(target, delta)                                                                       \
    do {                                                                                          \
        ScriptCell& t_ = (target);                                                                \
        if (t_.kind != kScriptKindString) t_.value = Wrap(static_cast<int64_t>(t_.value) + (delta)); \
    } while (0)
// Fused PUSHL a; PUSHI b; <compare>; JZ c. The fast path needs what the plain opcodes would
// find: budget for the jump, a number in a valid local and room for two pushes without growing
// the stack; anything else runs the sequence opcode by opcode.
#define LCMPI_JZ(cond)                                                                          \
    {                                                                                           \
        const int64_t i = static_cast<int64_t>(fb) + pc->a;                                     \
        if (__builtin_expect(budget > 0 && static_cast<uint64_t>(i) < static_cast<uint64_t>(len) && \
                                 cells[i].kind != kScriptKindString && len + 3 < cap, 1)) {     \
            const int32_t x = cells[i].value;                                                   \
            const int32_t y = pc->b;                                                            \
            s->lastPoppedKind = kScriptKindNumber;                                              \
            --budget;                                                                           \
            if (!(cond)) JUMP_TO(pc->c);                                                        \
            NEXT(7);                                                                            \
        }                                                                                       \
        goto op_PUSHL;                                                                          \
    }
// Fused PUSHL a; PUSHL b; ADD|SUB; POPL c.
#define LLOP_POPL(expr)                                                                         \
    {                                                                                           \
        const int64_t i = static_cast<int64_t>(fb) + pc->a;                                     \
        const int64_t j = static_cast<int64_t>(fb) + pc->b;                                     \
        const int64_t t = static_cast<int64_t>(fb) + pc->c;                                     \
        const uint64_t n = static_cast<uint64_t>(len);                                          \
        if (__builtin_expect(static_cast<uint64_t>(i) < n && static_cast<uint64_t>(j) < n &&    \
                                 static_cast<uint64_t>(t) < n && len + 3 < cap &&               \
                                 cells[i].kind != kScriptKindString && cells[j].kind != kScriptKindString, 1)) { \
            const int32_t x = cells[i].value;                                                   \
            const int32_t y = cells[j].value;                                                   \
            FreeIfText(cells[t]);                                                               \
            cells[t].value = (expr);                                                            \
            cells[t].kind = kScriptKindNumber;                                                  \
            s->lastPoppedKind = kScriptKindNumber;                                              \
            NEXT(7);                                                                            \
        }                                                                                       \
        goto op_PUSHL;                                                                          \
    }
// Fused PUSHL a; PUSHI b; ADD|SUB.
#define LOPI(expr)                                                                              \
    {                                                                                           \
        const int64_t i = static_cast<int64_t>(fb) + pc->a;                                     \
        if (__builtin_expect(static_cast<uint64_t>(i) < static_cast<uint64_t>(len) &&           \
                                 cells[i].kind != kScriptKindString && len + 3 < cap, 1)) {     \
            const int32_t x = cells[i].value;                                                   \
            const int32_t y = pc->b;                                                            \
            cells[len].value = (expr);                                                          \
            cells[len].kind = kScriptKindNumber;                                                \
            ++len;                                                                              \
            s->lastPoppedKind = kScriptKindNumber;                                              \
            NEXT(5);                                                                            \
        }                                                                                       \
        goto op_PUSHL;                                                                          \
    }

    // Built from the same lists as the handler numbers, so the order agrees by construction. A new
    // opcode or handler does not compile until it has an op_ label in this function.
    static const void* const kLabels[kHandlerCount] = {
#define KIBRA_LABEL(name, number, operands) &&op_##name,
        KIBRA_OPCODES(KIBRA_LABEL)
#undef KIBRA_LABEL
#define KIBRA_EXTRA_LABEL(name, words) &&op_##name,
        KIBRA_EXTRA_HANDLERS(KIBRA_EXTRA_LABEL)
#undef KIBRA_EXTRA_LABEL
    };

enter:
    // Tested before the table lookup, so that the index computed below stays inside the table.
    if (__builtin_expect(ip > lastWord, 0)) goto bad_ip;
    // The low two bits choose the table and the rest the entry: position 14 is entry 3 of phase 2.
    phase = ip & 3u;
    base = phase ? code.Table(phase) : code0;
    pc = base + (ip >> 2);
    DISPATCH();

op_NOP:
op_NOP65:
op_NOP67:
op_NOP68:
    NEXT(1);

op_RETV: {
    // A frame without locals (the value on top, then the saved frame base, the return position
    // and the arguments) drops in one step and continues at its caller without the general walk.
    const int32_t n = pc->a;
    // With fb = 10 and n = 2, cells 7 and 8 are arguments, 9 the return position, 10 the saved
    // base and 11 the value. The value ends up in cell 7 and the length becomes 8.
    const int64_t lowest = static_cast<int64_t>(fb) - 1 - n;  // the first cell the return drops
    // Nothing is changed until every condition holds, so falling through to op_RET starts from an
    // intact frame. With no budget left, that path does the yielding.
    if (__builtin_expect(budget > 0 && static_cast<int64_t>(fb) + 2 == len && n >= 0 && lowest >= 0, 1)) {
        const ScriptCell v = cells[fb + 1];
        const ScriptCell savedBase = cells[fb];
        const ScriptCell back = cells[fb - 1];
        const uint32_t r = static_cast<uint32_t>(back.value);
        // Return position 0 marks the outermost frame; the general path below ends the script for
        // it.
        if (__builtin_expect(r != 0, 1)) {
            --budget;
            // A script can store into these cells with a POPL at offset 0 or -1, so they may hold
            // strings.
            FreeIfText(savedBase);
            FreeIfText(back);
            for (int64_t k = lowest; k < fb - 1; ++k) FreeIfText(cells[k]);
            // Records the kind that the general walk would have popped last. It must be read
            // before the result overwrites that cell.
            s->lastPoppedKind = cells[lowest].kind;
            cells[lowest].value = v.value;
            cells[lowest].kind = v.kind == kScriptKindString ? kScriptKindString : kScriptKindNumber;
            len = static_cast<int32_t>(lowest) + 1;
            fb = savedBase.value;
            if (__builtin_expect((r & 3u) == 0 && r <= lastWord, 1)) JUMP_TO(r >> 2);
            JUMP(r);
        }
    }
}
op_RET: {
    // Comes before the first pop: a yield here leaves the frame whole and the opcode runs again
    // from its start.
    TRANSFER();
    const bool withValue = pc->handler == kOpRETV;
    const int32_t n = pc->a;
    ScriptCell v{0, kScriptKindNumber};
    // The result is taken off first, since the loop below frees everything above the saved base.
    if (withValue) POP(v);
    // Stops when only the saved base is left on top, so that the next two pops find the base and
    // the return position.
    while (len > 0 && static_cast<int64_t>(len) > static_cast<int64_t>(fb) + 1) {
        ScriptCell c;
        POP(c);
        FreeIfText(c);
    }
    ScriptCell c;
    POP(c);
    FreeIfText(c);
    fb = c.value;
    POP(c);
    FreeIfText(c);
    const uint32_t r = static_cast<uint32_t>(c.value);
    // The arguments lie beneath the return position and are removed by the callee. The length test
    // ends the loop early on a short stack, even when n is huge.
    for (int32_t i = 0; i < n && len > 0; ++i) {
        POP(c);
        FreeIfText(c);
    }
    // Pushed after the arguments are gone, so the caller finds the result where its first argument
    // was.
    if (withValue) PUSH(v.value, v.kind == kScriptKindString ? kScriptKindString : kScriptKindNumber);
    if (r == 0) {
        // In the outermost frame the result stays on top of the saved stack.
        SAVE();
        return kScriptFinished;
    }
    JUMP(r);
}

op_LOCALS: {
    const int32_t n = pc->a;
    if (n > 0) {
        // The sum is taken in 64 bits, and the limit is tested before Reserve, so n + 1 is not
        // computed for a request beyond the limit.
        if (static_cast<int64_t>(len) + n + 1 >= cap) {
            SAVE();
            if (static_cast<int64_t>(len) + n + 1 > CScript::kMaxCapacity || !s->Reserve(n + 1)) FAULT("stack overflow");
            LOAD();
        }
        // All-zero cells are the number 0, because the number kind is 0. The cells above len may
        // still hold old tokens, which must not be seen as live strings.
        std::memset(cells + len, 0, static_cast<size_t>(n) * sizeof(ScriptCell));
        len += n;
    }
    NEXT(2);
}

op_CALL:
op_CALL_F: {
    TRANSFER();
    // The return position is behind the opcode and its one operand: a call at 20 returns to 28.
    PUSH(static_cast<int32_t>(IP_AT(pc) + 8), kScriptKindNumber);
    PUSH(fb, kScriptKindNumber);
    // The frame base points at the cell just pushed, which holds the caller's base; locals follow
    // directly above it.
    fb = len - 1;
    if (pc->handler == kHCALL_F) JUMP_TO(pc->c);
    // An unresolved target goes through enter, which runs an unaligned position from its own table
    // and faults on one outside the image.
    JUMP(static_cast<uint32_t>(pc->a));
}

op_CALLN: {
    TRANSFER();
    // The native works on the instance itself. The position saved is the one after the call, so a
    // wait set by the native resumes behind it.
    SAVE();
    const int r = CallNative(s, pc->a, static_cast<uint32_t>(pc->b));
    LOAD();
    // Yielding needs no second save, as the instance already holds the current state.
    if (r != kScriptContinue) return kScriptYield;
    NEXT(3);
}

op_PUSHI:
    PUSH(pc->a, kScriptKindNumber);
    NEXT(2);

op_PUSHS: {
    // This lookup also guards the length: StringLength does not check its index, so it may be
    // asked only after the null test.
    const char* text = file->GetString(pc->a);
    if (!text) FAULT("string index outside the file");
    PUSH(static_cast<int32_t>(ScriptStringNew(text, code.StringLength(pc->a))), kScriptKindString);
    NEXT(2);
}

op_PUSHL: {
    LOCAL(i, pc->a);
    PUSH_COPY(cells[i]);
    NEXT(2);
}

op_PUSHG: {
    GLOBAL(i, pc->a);
    PUSH_COPY(globals[i]);
    NEXT(2);
}

op_PUSHX: {
    const uint32_t k = static_cast<uint32_t>(pc->a);
    // Unlike locals and globals, an index outside the shared variables is no fault: nothing is
    // pushed and the script goes on.
    if (k < kScriptSharedVariables) PUSH(shared[k], kScriptKindNumber);
    NEXT(2);
}

op_POPL: {
    ScriptCell c;
    POP(c);
    // The bound uses the length after the pop, so the popped cell's own old place is not a valid
    // target.
    const int64_t i = static_cast<int64_t>(fb) + pc->a;
    if (static_cast<uint64_t>(i) >= static_cast<uint64_t>(len)) {
        // The cell has left the stack, so its string would leak if it were not freed before the
        // fault.
        FreeIfText(c);
        FAULT("local index outside the frame");
    }
    STORE(cells[i], c);
    NEXT(2);
}

op_POPG: {
    ScriptCell c;
    POP(c);
    const int64_t i = pc->a;
    if (static_cast<uint64_t>(i) >= globalCount) {
        FreeIfText(c);
        FAULT("global index outside the file");
    }
    STORE(globals[i], c);
    NEXT(2);
}

op_POPX: {
    ScriptCell c;
    POP(c);
    const uint32_t k = static_cast<uint32_t>(pc->a);
    // Shared variables are bare integers with no kind and cannot own a string; a text is freed and
    // stored as 0.
    if (c.kind == kScriptKindString) {
        FreeIfText(c);
        c.value = 0;
    }
    if (k < kScriptSharedVariables) shared[k] = c.value;
    NEXT(2);
}

op_POP: {
    ScriptCell c;
    POP(c);
    FreeIfText(c);
    NEXT(1);
}

op_ADD:
    BINARY(Wrap(static_cast<int64_t>(x) + y))
op_SUB:
    BINARY(Wrap(static_cast<int64_t>(x) - y))
op_MUL:
    BINARY(Wrap(static_cast<int64_t>(x) * y))
op_DIV:
    // Division by zero and INT32_MIN / -1 are undefined in C++ and can stop the process, so both
    // give 0. Other quotients truncate toward zero: -7 / 2 is -3.
    BINARY((y == 0 || (x == INT32_MIN && y == -1)) ? 0 : x / y)
op_MOD:
    // Same two exceptions as DIV. The result takes the sign of the left operand: -7 % 3 is -1.
    BINARY((y == 0 || (x == INT32_MIN && y == -1)) ? 0 : x % y)
op_AND:
    BINARY(x & y)
op_OR:
    BINARY(x | y)
op_XOR:
    BINARY(x ^ y)
op_EQ:
// The float forms share the integer code and so compare bit patterns: 0.0 and -0.0 count as
// different.
op_FEQ:
    BINARY(x == y ? 1 : 0)
op_NE:
op_FNE:
    BINARY(x != y ? 1 : 0)
op_GT:
    BINARY(x > y ? 1 : 0)
op_GE:
    BINARY(x >= y ? 1 : 0)
op_LT:
    BINARY(x < y ? 1 : 0)
op_LE:
    BINARY(x <= y ? 1 : 0)
op_LAND:
    BINARY((x != 0 && y != 0) ? 1 : 0)
op_LOR:
    BINARY((x != 0 || y != 0) ? 1 : 0)
op_SHL:
    // The count is cut to 0..31, since a larger shift is undefined: 33 shifts by 1. Shifting as
    // unsigned keeps a bit moved into the sign well defined.
    BINARY(static_cast<int32_t>(static_cast<uint32_t>(x) << (y & 31)))
op_SAR:
    // The sign is kept: -8 shifted by 1 gives -4.
    BINARY(x >> (y & 31))
op_FMOD:
    BINARY(0)

op_FADD:
    FBINARY(FromFloat(x + y))
op_FSUB:
    FBINARY(FromFloat(x - y))
op_FMUL:
    FBINARY(FromFloat(x * y))
op_FDIV:
    // No test for zero: the IEEE rules give an infinity or NaN and the script runs on.
    FBINARY(FromFloat(x / y))
op_FGT:
    // With a NaN operand, this and the next three comparisons give 0.
    FBINARY(x > y ? 1 : 0)
op_FGE:
    FBINARY(x >= y ? 1 : 0)
op_FLT:
    FBINARY(x < y ? 1 : 0)
op_FLE:
    FBINARY(x <= y ? 1 : 0)

op_SEQ:
    TEXTCOMPARE(c == 0)
op_SNE:
    TEXTCOMPARE(c != 0)
op_SGT:
    TEXTCOMPARE(c > 0)
op_SGE:
    TEXTCOMPARE(c >= 0)
op_SLT:
    TEXTCOMPARE(c < 0)
op_SLE:
    TEXTCOMPARE(c <= 0)

op_SCAT: {
    ScriptCell b, a;
    POP(b);
    POP(a);
    uint32_t la, lb;
    const char* ta = TextOf(a, la);
    const char* tb = TextOf(b, lb);
    // Added in 64 bits so the sum cannot wrap. At the limit of 1048576, lengths 1048570 and 6
    // still join, while 1048570 and 7 fault.
    if (static_cast<uint64_t>(la) + lb > kScriptMaxStringLength) {
        FreeIfText(a);
        FreeIfText(b);
        FAULT("text longer than the limit");
    }
    uint32_t t;
    // The token moves from a to the result without copying the text. Marking a as a number keeps
    // the free below from releasing the string that is about to be pushed.
    if (a.kind == kScriptKindString && lb == 0) {
        t = static_cast<uint32_t>(a.value);  // nothing to append: a is the result
        a.kind = kScriptKindNumber;
    } else {
        // Both texts must still be alive here, which is why the operands are freed only after the
        // join.
        t = ScriptStringJoin(ta, la, tb, lb);
    }
    FreeIfText(a);
    FreeIfText(b);
    PUSH(static_cast<int32_t>(t), kScriptKindString);
    NEXT(1);
}

op_NEG: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    // Widened before negating, so INT32_MIN wraps back to itself and does not overflow.
    PUSH(Wrap(-static_cast<int64_t>(a.value)), kScriptKindNumber);
    NEXT(1);
}
op_FNEG: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    // Flips the sign bit alone, which works for zero and NaN too: 2.5 (0x40200000) becomes
    // 0xC0200000.
    PUSH(static_cast<int32_t>(static_cast<uint32_t>(a.value) ^ 0x80000000u), kScriptKindNumber);
    NEXT(1);
}
op_NOT: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    PUSH(~a.value, kScriptKindNumber);
    NEXT(1);
}
op_LNOT: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    PUSH(a.value == 0 ? 1 : 0, kScriptKindNumber);
    NEXT(1);
}

op_INCL: {
    LOCAL(i, pc->a);
    // Changes the cell in place, so neither the stack nor the last popped kind is touched.
    BUMP(cells[i], 1);
    NEXT(2);
}
op_DECL: {
    LOCAL(i, pc->a);
    BUMP(cells[i], -1);
    NEXT(2);
}
op_INCG: {
    GLOBAL(i, pc->a);
    BUMP(globals[i], 1);
    NEXT(2);
}
op_DECG: {
    GLOBAL(i, pc->a);
    BUMP(globals[i], -1);
    NEXT(2);
}
op_INCX: {
    const uint32_t k = static_cast<uint32_t>(pc->a);
    if (k < kScriptSharedVariables) shared[k] = Wrap(static_cast<int64_t>(shared[k]) + 1);
    NEXT(2);
}
op_DECX: {
    const uint32_t k = static_cast<uint32_t>(pc->a);
    if (k < kScriptSharedVariables) shared[k] = Wrap(static_cast<int64_t>(shared[k]) - 1);
    NEXT(2);
}

op_JMP:
    TRANSFER();
    // The raw operand is checked at enter. The resolved form below can skip that, as Build has
    // already done it.
    JUMP(static_cast<uint32_t>(pc->a));
op_JMP_F:
    TRANSFER();
    JUMP_TO(pc->c);

op_JNZ:
op_JNZ_F: {
    // The budget is spent before the condition is popped, so the repeated opcode still finds it
    // after a yield. A jump that is not taken costs the same.
    TRANSFER();
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    if (a.value != 0) {
        if (pc->handler == kHJNZ_F) JUMP_TO(pc->c);
        JUMP(static_cast<uint32_t>(pc->a));
    }
    NEXT(2);
}

op_JZ:
op_JZ_F: {
    TRANSFER();
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    // The branch is taken on 0, the value the comparison opcodes leave when they fail.
    if (a.value == 0) {
        if (pc->handler == kHJZ_F) JUMP_TO(pc->c);
        JUMP(static_cast<uint32_t>(pc->a));
    }
    NEXT(2);
}

op_CASE:
op_CASE_F: {
    TRANSFER();
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    // A match consumes the value; otherwise it is pushed back for the next CASE to test. With 3 on
    // the stack, CASE 1 leaves it there and CASE 3 jumps with it gone.
    if (a.value == pc->a) {
        if (pc->handler == kHCASE_F) JUMP_TO(pc->c);
        JUMP(static_cast<uint32_t>(pc->b));
    }
    PUSH(a.value, kScriptKindNumber);
    NEXT(3);
}

op_WAIT: {
    ScriptCell n;
    POP(n);
    FreeIfText(n);
    // Pushed again as a number, so the wait finds exactly one argument and never a string.
    PUSH(n.value, kScriptKindNumber);
    // The saved position is behind WAIT, so a later step carries on with the next opcode once the
    // wait is over.
    SAVE();
    const int r = WaitOn(s, kScriptBuiltinWaitTicks);
    LOAD();
    if (r != kScriptContinue) return kScriptYield;
    NEXT(1);
}

op_WAITRUN: {
    TRANSFER();
    ScriptCell name;
    POP(name);
    if (name.kind == kScriptKindString) {
        PUSH(name.value, kScriptKindString);  // the popped name is the wait's own copy
    } else {
        // A name that is not a string becomes an empty text, so the wait finds a string argument
        // in either case.
        PUSH(static_cast<int32_t>(ScriptStringNew("", 0)), kScriptKindString);
    }
    SAVE();
    const int r = WaitOn(s, kScriptBuiltinWaitWhileRunning);
    LOAD();
    if (r != kScriptContinue) return kScriptYield;
    NEXT(1);
}

op_ISRUN: {
    ScriptCell name;
    POP(name);
    uint32_t length;
    // The name's text is read during the search, so it is freed only afterwards.
    const bool running = FunctionRunningByName(TextOf(name, length));
    FreeIfText(name);
    PUSH(running ? 1 : 0, kScriptKindNumber);
    NEXT(1);
}

op_START: {
    TRANSFER();
    // StartFromScript pops its five cells from the instance, so the length has to be written first
    // and read back afterwards. No result is pushed.
    SAVE();
    StartFromScript(s);
    LOAD();
    NEXT(1);
}

op_ITOF: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    // A float holds 24 significant bits, so large integers are rounded: 16777217 becomes
    // 16777216.0.
    PUSH(FromFloat(static_cast<float>(a.value)), kScriptKindNumber);
    NEXT(1);
}
op_ITOS: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    char buffer[16];
    const size_t n = DecimalText(a.value, buffer);
    PUSH(static_cast<int32_t>(ScriptStringNew(buffer, n)), kScriptKindString);
    NEXT(1);
}
op_FTOI: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    // Drops the fraction: -2.9 gives -2.
    PUSH(FloatToInt(AsFloat(a.value)), kScriptKindNumber);
    NEXT(1);
}
op_FTOS: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    char buffer[64];
    // Six decimals are written: 1.5 gives "1.500000". The largest float needs 47 characters with
    // its sign, so the buffer holds any value.
    int n = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(AsFloat(a.value)));
    // A failed conversion gives the empty text. The next test is needed because snprintf reports
    // the length it wanted, which may exceed what it stored.
    if (n < 0) n = 0;
    if (n >= static_cast<int>(sizeof buffer)) n = sizeof buffer - 1;
    PUSH(static_cast<int32_t>(ScriptStringNew(buffer, static_cast<size_t>(n))), kScriptKindString);
    NEXT(1);
}
op_STOI:
op_STOF: {
    ScriptCell a;
    POP(a);
    FreeIfText(a);
    PUSH(0, kScriptKindNumber);
    NEXT(1);
}

op_PUSHLA: {
    ScriptCell i;
    POP(i);
    FreeIfText(i);
    // The element index is popped first, so the bound is the shortened stack. With fb = 10,
    // operand 3 and index 2 this reads cell 15. Adding in 64 bits keeps a huge index from wrapping
    // into range.
    LOCAL(idx, static_cast<int64_t>(pc->a) + i.value);
    PUSH_COPY(cells[idx]);
    NEXT(2);
}
op_PUSHGA: {
    ScriptCell i;
    POP(i);
    FreeIfText(i);
    GLOBAL(idx, static_cast<int64_t>(pc->a) + i.value);
    PUSH_COPY(globals[idx]);
    NEXT(2);
}
op_PUSHXA: {
    ScriptCell i;
    POP(i);
    FreeIfText(i);
    const int64_t k = static_cast<int64_t>(pc->a) + i.value;
    // The sum is signed here, so both ends have to be tested. As with PUSHX, nothing is pushed for
    // an index outside the range.
    if (k >= 0 && k < kScriptSharedVariables) PUSH(shared[k], kScriptKindNumber);
    NEXT(2);
}
op_POPLA: {
    ScriptCell i, c;
    POP(i);
    FreeIfText(i);
    POP(c);
    // The index was on top and the value beneath it. Both are off the stack before the bound is
    // tested, so on failure the value must be freed by hand.
    const int64_t idx = static_cast<int64_t>(fb) + pc->a + i.value;
    if (static_cast<uint64_t>(idx) >= static_cast<uint64_t>(len)) {
        FreeIfText(c);
        FAULT("local index outside the frame");
    }
    STORE(cells[idx], c);
    NEXT(2);
}
op_POPGA: {
    ScriptCell i, c;
    POP(i);
    FreeIfText(i);
    POP(c);
    const int64_t idx = static_cast<int64_t>(pc->a) + i.value;
    if (static_cast<uint64_t>(idx) >= globalCount) {
        FreeIfText(c);
        FAULT("global index outside the file");
    }
    STORE(globals[idx], c);
    NEXT(2);
}
op_POPXA: {
    ScriptCell i, c;
    POP(i);
    FreeIfText(i);
    POP(c);
    // Follows the rule of POPX: a text is stored as 0.
    if (c.kind == kScriptKindString) {
        FreeIfText(c);
        c.value = 0;
    }
    const int64_t k = static_cast<int64_t>(pc->a) + i.value;
    if (k >= 0 && k < kScriptSharedVariables) shared[k] = c.value;
    NEXT(2);
}
op_INCLA:
op_DECLA: {
    ScriptCell i;
    POP(i);
    FreeIfText(i);
    LOCAL(idx, static_cast<int64_t>(pc->a) + i.value);
    // Both opcodes share this body. They have no fused or resolved form, so the handler number
    // still tells which one is running.
    BUMP(cells[idx], pc->handler == kOpINCLA ? 1 : -1);
    NEXT(2);
}
op_INCGA:
op_DECGA: {
    ScriptCell i;
    POP(i);
    FreeIfText(i);
    GLOBAL(idx, static_cast<int64_t>(pc->a) + i.value);
    BUMP(globals[idx], pc->handler == kOpINCGA ? 1 : -1);
    NEXT(2);
}
op_INCXA:
op_DECXA: {
    ScriptCell i;
    POP(i);
    FreeIfText(i);
    const int64_t k = static_cast<int64_t>(pc->a) + i.value;
    if (k >= 0 && k < kScriptSharedVariables)
        shared[k] = Wrap(static_cast<int64_t>(shared[k]) + (pc->handler == kOpINCXA ? 1 : -1));
    NEXT(2);
}

// The jump is taken when the comparison fails, as with a plain JZ. For a local tested against 10
// with LT, 9 steps over all seven words and 10 goes to c. Without budget, room or a number in the
// local, PUSHL runs at this position and the following entries do the rest.
op_LCMPI_JZ_LT:
    LCMPI_JZ(x < y)
op_LCMPI_JZ_LE:
    LCMPI_JZ(x <= y)
op_LCMPI_JZ_GT:
    LCMPI_JZ(x > y)
op_LCMPI_JZ_GE:
    LCMPI_JZ(x >= y)
op_LCMPI_JZ_EQ:
    LCMPI_JZ(x == y)
op_LCMPI_JZ_NE:
    LCMPI_JZ(x != y)
op_LLOP_POPL_ADD:
    // Both operands are read before the target is freed and written, so the target may be one of
    // them, as in a = a + b. It spends no budget, since the plain sequence has no control
    // transfer.
    LLOP_POPL(Wrap(static_cast<int64_t>(x) + y))
op_LLOP_POPL_SUB:
    LLOP_POPL(Wrap(static_cast<int64_t>(x) - y))
op_LOPI_ADD:
    // The result is left on the stack as the plain sequence would leave it. The room test covers
    // two pushes although one cell is kept, so growth happens at the same point as without fusing.
    LOPI(Wrap(static_cast<int64_t>(x) + y))
op_LOPI_SUB:
    LOPI(Wrap(static_cast<int64_t>(x) - y))

op_INCL_JMP: {
    const int64_t i = static_cast<int64_t>(fb) + pc->a;
    // The budget is tested before the increment. When it is used up, plain INCL runs and the step
    // yields in front of the JMP, so resuming does not increment a second time.
    if (__builtin_expect(budget > 0 && static_cast<uint64_t>(i) < static_cast<uint64_t>(len), 1)) {
        BUMP(cells[i], 1);
        --budget;
        JUMP_TO(pc->c);
    }
    goto op_INCL;
}

op_BADOPERAND: {
    // The operand words run past the image. Control transfers spend their budget first.
    const uint32_t op = static_cast<uint32_t>(pc->b);
    // With the budget used up, these opcodes yield first and fault in a later step, just as they
    // would yield before running.
    if (op == kOpRETV || op == kOpRET || op == kOpCALL || op == kOpCALLN || op == kOpJMP || op == kOpJNZ ||
        op == kOpJZ || op == kOpCASE)
        TRANSFER();
    fault = "operand outside the code";
    // The operand count comes from the opcode in b, since this handler's own entry is 0. A CALL at
    // 12 in an image of 16 bytes reports 20, which lies past the end.
    faultAt = IP_AT(pc) + 4u + 4u * kScriptHandlerWords[op];
    goto on_fault;
}

op_BADOP:
    // An unknown opcode word is consumed and the step yields.
    SAVE_AT(IP_AT(pc) + 4);
    return kScriptYield;

op_END:
    // Turns the END entry back into a position, so running off the end is reported in the same way
    // as a bad jump.
    ip = IP_AT(pc);
bad_ip:
    fault = "code position outside the file";
    // No opcode was read here, so the refused position itself is reported and no operand words are
    // added.
    faultAt = ip;

on_fault:
    // The instance must be up to date before ScriptFault receives it. What that function returns
    // becomes the outcome of the step.
    SAVE_AT(faultAt);
    return ScriptFault(s, fault, faultAt);

#undef IP_AT
#undef IP_NEXT
#undef SAVE_AT
#undef SAVE
#undef LOAD
#undef FAULT
#undef PUSH
#undef POP
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef JUMP_TO
#undef TRANSFER
#undef LOCAL
#undef GLOBAL
#undef BINARY
#undef FBINARY
#undef TEXTCOMPARE
#undef PUSH_COPY
#undef STORE
#undef BUMP
#undef LCMPI_JZ
#undef LLOP_POPL
#undef LOPI
}
