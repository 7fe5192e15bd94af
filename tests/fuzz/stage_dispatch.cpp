// Fuzz target: one message (the id in its first two bytes) dispatched through the stage proc's
// receive operation into a long-lived proc, rebuilt every few thousand inputs. Besides the
// list's built handlers, decoders in the handler pattern over the reader's record forms are
// registered for a few ids (counted records, tail records, names and texts). The proc has a
// sprite manager with an own character and the object kinds of the appear messages, and runs
// the update of the windows attached to objects after every message.
// fuzz-link: client_stage
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <cstdio>

#include "client/app/procs/proc_manager.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "tests/fuzz/stage_proc_harness.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"

namespace {

struct Decoded {
    uint64_t sum = 0;
    char name[33] = {};
    char text[256] = {};
};
volatile uint64_t g_sink = 0;

void Apply(const Decoded& d) { g_sink = g_sink + d.sum + uint8_t(d.name[0]) + uint8_t(d.text[0]); }

void AttributeRecords(CStageProc&, StageMessage message) {
    DecodeThenApply<Decoded>(
        message,
        [](MsgReader& r, Decoded& d) {
            d.sum = r.u32(2, "object");
            RecordRange range = r.records(7, r.u8(6, "count"), 5, "records");
            for (size_t k = 0; k < range.count; ++k) d.sum += r.u8(range.at(k), "code") + r.u32(range.at(k) + 1, "value");
        },
        Apply);
}

void MemberEntries(CStageProc&, StageMessage message) {
    DecodeThenApply<Decoded>(
        message,
        [](MsgReader& r, Decoded& d) {
            RecordWalk walk = r.walk(13, r.u16(11, "count"), TailRecordLayout{0, 40, 38}, "members");
            size_t offset = 0, size = 0;
            while (walk.Next(offset, size)) CopyMessageText(d.name, r.name(offset + 1, 33, "name"));
        },
        Apply);
}

void NameAndText(CStageProc&, StageMessage message) {
    DecodeThenApply<Decoded>(
        message,
        [](MsgReader& r, Decoded& d) {
            d.sum = r.i32(2, "value") + r.u64(6, "wide value");
            CopyMessageText(d.name, r.name(14, 33, "name"));
            CopyMessageText(d.text, r.text(47, "text"));
            d.sum += r.rest(47).size() + r.span(2, r.u8(2, "length"), "span").size();
        },
        Apply);
}

// The object kinds the appear messages make (players, NPCs, static objects, plain server
// objects, farm plots), so that the handlers of map objects run whole.
const char kObjectDefinitions[] =
    "[OBJECT]\nSequence = 1000\nProcess = 0x80000002\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5001\nProcess = 0x80000202\n[OBJECT]\nSequence = 5002\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5102\nProcess = 0x80000002\n[OBJECT]\nSequence = 6001\nProcess = 0x80000004\n"
    "[OBJECT]\nSequence = 6003\nProcess = 0x80000001\n[OBJECT]\nSequence = 6402\nProcess = 0x80000004\n"
    "[OBJECT]\nSequence = 6401\nProcess = 0x80000004\n[OBJECT]\nSequence = 6403\nProcess = 0x80002004\n";


// The test decoders and the object kinds registered before the first proc is made.
bool RegisterTestHandlers() {
    RegisterMessageHandler(19, AttributeRecords, 7);
    RegisterMessageHandler(291, MemberEntries, 13);
    RegisterMessageHandler(23, NameAndText, 41);
    LoadFuzzObjectDefinitions(kObjectDefinitions);
    return true;
}

struct DispatchHarness {
    bool registered = RegisterTestHandlers();
    StageProcHarness stage;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DispatchHarness harness;
    harness.stage.Receive(data, size);
    harness.stage.proc->UpdateAttachedWnds();
    if ((harness.stage.count & 63) == 0) harness.stage.sprites.UpdateAll();
    if (size == 0) harness.stage.proc->OnReceive(1, data, 0);
    return 0;
}
