// An alternate signal stack for the calling thread, so that a fatal-signal handler still runs
// when the thread's own stack is exhausted. Every thread the program starts holds one for its
// life; the previous alternate stack (a sanitizer's, for example) is put back on destruction.
#pragma once
#include <signal.h>

#include <cstddef>

class SignalStackScope {
public:
    SignalStackScope();
    ~SignalStackScope();
    SignalStackScope(const SignalStackScope&) = delete;
    SignalStackScope& operator=(const SignalStackScope&) = delete;
    bool installed() const { return installed_; }

private:
    void* memory_ = nullptr;
    size_t size_ = 0;
    stack_t previous_{};
    bool installed_ = false;
};
