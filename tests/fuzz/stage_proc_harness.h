// The long-lived stage proc of the dispatch fuzz targets: a proc over its own window and sprite
// managers with an own character, rebuilt every few thousand inputs so that state built up by
// earlier inputs does not grow without end.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"

// Object definitions for the proc's objects, loaded from a temporary file of their text.
inline void LoadFuzzObjectDefinitions(const std::string& text) {
    char path[] = "/tmp/stage_fuzz_objects_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (written) LoadThingsFile(path);
    unlink(path);
}

struct StageProcHarness {
    // prepare runs on each new proc before the own character is made.
    explicit StageProcHarness(std::function<void(CStageProc&)> prepare = {}) : prepare_(std::move(prepare)) {
        manager.wndManager_ = &wnd;
        manager.spriteManager_ = &sprites;
        // A store address from an input (message 428) never starts a browser.
        StoreArea::SetPageOpenerForFuzzing([](const std::string&, const std::string&) { return true; });
        Rebuild();
    }
    void Rebuild() {
        proc.reset();
        sprites.DeleteAll();
        proc = std::make_unique<CStageProc>(&manager);
        proc->wndManager_ = &wnd;
        proc->spriteManager_ = &sprites;
        if (prepare_) prepare_(*proc);
        // The own character (server id 20001).
        if (CSprite* own = proc->GetOrCreatePlayerObject(20001, true)) sprites.mainPlayer = own->handle;
        count = 0;
    }
    // Hands one input to the proc as a message, from a copy of exactly its size, so that any read
    // past the message is a finding.
    void Receive(const uint8_t* data, size_t size) {
        if (++count > 4096) Rebuild();
        std::vector<uint8_t> message(data, data + size);
        proc->OnReceive(1, message.empty() ? nullptr : message.data(), int(message.size()));
    }

    CWndManagerEx wnd;
    CSpriteManager sprites;
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
    int count = 0;

private:
    std::function<void(CStageProc&)> prepare_;
};
