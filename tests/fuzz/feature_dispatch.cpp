// Fuzz target: one message (the id in its first two bytes) dispatched through the stage proc's
// receive operation into a long-lived proc that owns both real feature record sets (progression
// and social) with the feature links registered, and the five feature modules made as the proc's
// start makes them; rebuilt every few thousand inputs. The proc's frame steps of the modules run
// after every message.
// fuzz-link: client_progression client_social
#include <cstdint>
#include <memory>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/progression/robot/robot_data.h"
#include "client/progression/stage/progression_records.h"
#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"

namespace {

struct Harness {
    Harness() {
        RegisterProgressionLinks();
        RegisterSocialLinks();
        RegisterProgressionStageRecords();
        RegisterSocialStageRecords();
        manager.wndManager_ = &wnd;
        manager.spriteManager_ = &sprites;
        Rebuild();
    }
    void Rebuild() {
        proc.reset();
        sprites.DeleteAll();
        proc = std::make_unique<CStageProc>(&manager);
        proc->wndManager_ = &wnd;
        proc->spriteManager_ = &sprites;
        // The module manager and its modules, in the order the proc's start makes them.
        proc->progression().CreateModuleManager(&wnd);
        for (int kind : {2, 6, 3, 4, 5}) proc->progression().CreateModule(kind);
        if (CSprite* own = proc->GetOrCreatePlayerObject(20001, true)) sprites.mainPlayer = own->handle;
        count = 0;
    }
    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    if (++harness.count > 4096) harness.Rebuild();
    // A copy of exactly the input's size, so any read past the message is a finding.
    std::vector<uint8_t> message(data, data + size);
    harness.proc->OnReceive(1, message.empty() ? nullptr : message.data(), int(message.size()));
    harness.proc->progression().UpdateModules();
    harness.proc->progression().DrawModules();
    return 0;
}
