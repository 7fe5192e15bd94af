// Alternate signal stacks: mapped memory of at least 64 KB per thread.
#include "engine/core/signal_stack.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

SignalStackScope::SignalStackScope() {
    const long minimum = sysconf(_SC_SIGSTKSZ);
    size_t size = std::max<size_t>(64 * 1024, minimum > 0 ? static_cast<size_t>(minimum) * 4 : 0);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, &previous_) != 0) {
        munmap(memory, size);
        return;
    }
    memory_ = memory;
    size_ = size;
    installed_ = true;
}

SignalStackScope::~SignalStackScope() {
    if (!installed_) return;
    // A thread that ends while running on this stack cannot get here.
    if (previous_.ss_flags & SS_DISABLE) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    } else {
        sigaltstack(&previous_, nullptr);
    }
    munmap(memory_, size_);
}
