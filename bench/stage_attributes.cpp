// The object attribute stream at a crowded town's rate: 10,000 messages 19 of 8 records each
// (HP, maximum HP, MP, maximum MP, attribute 4, level and the values 63 and 66) spread over 100
// other players, dispatched through the stage proc's receive operation; beside it in the same run,
// a loop that finds each message's character by its server id and writes the same eight values
// into it directly. Reports microseconds of each side and the ratio stream / direct (aim: at most
// 2).
// bench-link: client_stage
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_stage_proc.h"
#include "bench/bench_temp_folder.h"
#include "bench/bench_thread_clock.h"
#include "client/app/procs/proc_manager.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"

namespace {

constexpr int kCharacters = 100, kMessages = 10000, kRecords = 8;
constexpr uint32_t kFirstId = 30001;
constexpr uint8_t kCodes[kRecords] = {0, 1, 2, 3, 4, 29, 63, 66};

struct Message {
    uint32_t serverId;
    uint32_t values[kRecords];
    std::vector<uint8_t> bytes;
};

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Crowd {
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    std::vector<Message> messages;

    Crowd() {
        EnterBenchTempFolder();
        FILE* f = std::fopen("players.def", "w");
        if (!f) std::abort();
        std::fputs("[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n", f);
        std::fclose(f);
        if (LoadThingsFile("players.def") < 0) std::abort();
        sprites.Init();
        sprites.spaceValue = 0;
        proc = MakeBenchStageProc(wnd, sprites, manager);
        for (int i = 0; i < kCharacters; ++i)
            if (!dynamic_cast<CCharObject*>(proc->GetOrCreatePlayerObject(kFirstId + uint32_t(i), false))) std::abort();
        uint32_t seed = 12345;
        for (int m = 0; m < kMessages; ++m) {
            Message msg{kFirstId + uint32_t((m * 37) % kCharacters), {}, std::vector<uint8_t>(7 + 5 * kRecords, 0)};
            msg.bytes[0] = 19;
            Put32(msg.bytes, 2, msg.serverId);
            msg.bytes[6] = kRecords;
            for (int k = 0; k < kRecords; ++k) {
                seed = seed * 1103515245u + 12345u;
                // Values a character can hold (attribute 63 is 16 bits wide).
                msg.values[k] = (seed >> 8) & 0xFFFF;
                msg.bytes[7 + 5 * size_t(k)] = kCodes[k];
                Put32(msg.bytes, 8 + 5 * size_t(k), msg.values[k]);
            }
            messages.push_back(std::move(msg));
        }
    }
};

Crowd& TheCrowd() {
    static Crowd crowd;
    return crowd;
}

void BM_AttributeStreamBesideDirectWrites(benchmark::State& state) {
    Crowd& c = TheCrowd();
    Paired<ThreadCpuClock>(
        state,
        [&] {
            for (const Message& m : c.messages) c.proc->OnReceive(1, m.bytes.data(), int(m.bytes.size()));
        },
        [&] {
            for (const Message& m : c.messages) {
                CSprite* o = c.sprites.GetObject(c.sprites.FindHandleByServerId(m.serverId));
                CCharObject* ch = o ? o->AsCharObject() : nullptr;
                if (!ch) continue;
                ch->hp = int32_t(m.values[0]);
                ch->attrCode1 = int32_t(m.values[1]);
                ch->costPool1 = int32_t(m.values[2]);
                ch->attrCode3 = int32_t(m.values[3]);
                ch->costPool2 = int32_t(m.values[4]);
                ch->level = int32_t(m.values[5]);
                ch->pairC = uint16_t(m.values[6]);
                ch->attrCode66 = int32_t(m.values[7]);
                benchmark::ClobberMemory();
            }
        },
        "stream", "direct");
}
BENCHMARK(BM_AttributeStreamBesideDirectWrites)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
