// Engine globals, time, random numbers, memory, locks, threads and the block string pool.
#include "engine/core/engine.h"

#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "engine/core/clock.h"
#include "engine/core/sanitizer.h"
#include "engine/core/signal_stack.h"

namespace {
int g_engineError = 0;
int g_ticksPerSecond = 1000;
uint32_t g_randomSeed = 0;
uint32_t g_crtRandSeed = 1;  // the C runtime starts as if seeded with 1
EngineLock* g_pakLock = nullptr;
}  // namespace

struct EngineLock {
    std::recursive_mutex mutex;
};

void EngineInit() {
    g_ticksPerSecond = 1000;
    if (!g_pakLock) g_pakLock = CreateLock();
}

void EngineShutdown() {
    DeleteLock(g_pakLock);
    g_pakLock = nullptr;
}

int SetEngineError(int code) { return g_engineError = code; }
int GetEngineError() { return g_engineError; }

uint32_t GetEngineTime() {
    uint64_t t = static_cast<uint64_t>(ClockTickCount()) * 1024u / 1000u;
    return static_cast<uint32_t>(t);
}

int GetTicksPerSecond() { return g_ticksPerSecond; }

void RandomSeed(uint32_t seed) { g_randomSeed = seed; }
uint32_t RandomGetSeed() { return g_randomSeed; }

int Random() {
    g_randomSeed = g_randomSeed * 214013u + 2531011u;
    return static_cast<int>(g_randomSeed & 0x7FFFFFFFu);
}

void CrtRandSeed(uint32_t seed) { g_crtRandSeed = seed; }

uint32_t CrtRandGetSeed() { return g_crtRandSeed; }

int CrtRand() { return CrtRandNext(g_crtRandSeed); }

int RandomRange(int n) {
    if (n == 0) return 0;
    return Random() % n;
}

int RandomPickWeightedArray(const int* weights, int count) {
    if (!weights || count <= 0) return -1;
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += weights[i] > 0 ? weights[i] : 0;
    if (sum == 0) return -1;
    // Sums beyond int range cannot be drawn by RandomRange; clamp like an int would refuse.
    if (sum > INT_MAX) sum = INT_MAX;
    int r = RandomRange(static_cast<int>(sum));
    for (int i = 0; i < count; ++i) {
        int w = weights[i] > 0 ? weights[i] : 0;
        if (r < w) return i;
        r -= w;
    }
    return -1;
}

int RandomPickWeighted(std::initializer_list<int> weights) {
    int buffer[256];
    int count = 0;
    for (int w : weights) {
        if (w < 0 || count == 256) break;
        buffer[count++] = w;
    }
    return RandomPickWeightedArray(buffer, count);
}

void* MemAlloc(size_t n) { return std::malloc(n); }
void* MemCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* MemRealloc(void* block, size_t n) { return std::realloc(block, n); }
void MemFree(void* block) { std::free(block); }

EngineLock* CreateLock() { return new (std::nothrow) EngineLock(); }
void DeleteLock(EngineLock* lock) { delete lock; }
void Lock(EngineLock* lock) {
    if (lock) lock->mutex.lock();
}
void Unlock(EngineLock* lock) {
    if (lock) lock->mutex.unlock();
}
EngineLock* GetPakLock() { return g_pakLock; }

// Thread holders share their state with the running thread, so that a holder freed (or a
// thread "killed") early never leaves the thread reading freed memory.
struct ThreadShared {
    EngineThreadEntry entry = nullptr;
    void* parameter = nullptr;
    std::atomic<bool> stopRequested{false};
};

struct ThreadHolder {
    pthread_t thread{};
    bool joined = false;
    std::shared_ptr<ThreadShared> shared;
};

namespace {
thread_local ThreadShared* t_current = nullptr;

void* ThreadTrampoline(void* arg) {
    auto* keep = static_cast<std::shared_ptr<ThreadShared>*>(arg);
    std::shared_ptr<ThreadShared> shared = std::move(*keep);
    delete keep;
    t_current = shared.get();
    SignalStackScope signalStack;
    shared->entry(shared->parameter);
    t_current = nullptr;
    return nullptr;
}

ThreadHolder* StartThread(size_t stackSize, EngineThreadEntry entry, void* parameter) {
    if (!entry) return nullptr;
    auto* holder = new (std::nothrow) ThreadHolder();
    if (!holder) return nullptr;
    holder->shared = std::make_shared<ThreadShared>();
    holder->shared->entry = entry;
    holder->shared->parameter = parameter;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize) {
#if defined(VEYRUN_ADDRESS_SANITIZED)
        stackSize *= 4;  // the sanitizer's redzones need room the design did not plan for
#endif
        if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN)) stackSize = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attr, stackSize);
    }
    auto* arg = new std::shared_ptr<ThreadShared>(holder->shared);
    int rc = pthread_create(&holder->thread, &attr, ThreadTrampoline, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        delete holder;
        return nullptr;
    }
    return holder;
}
}  // namespace

ThreadHolder* EngineStartThread(EngineThreadEntry entry, void* parameter) { return StartThread(0, entry, parameter); }

ThreadHolder* StartThreadEx(int /*tag*/, size_t stackSize, EngineThreadEntry entry, void* parameter) {
    return StartThread(stackSize, entry, parameter);
}

void ThreadDone() {}

void WaitThread(ThreadHolder* holder) {
    if (!holder || holder->joined) return;
    pthread_join(holder->thread, nullptr);
    holder->joined = true;
}

void KillThread(ThreadHolder* holder) {
    if (!holder) return;
    holder->shared->stopRequested = true;
    FreeThreadHolder(holder);
}

void FreeThreadHolder(ThreadHolder* holder) {
    if (!holder) return;
    if (!holder->joined) pthread_detach(holder->thread);
    delete holder;
}

bool ThreadStopRequested() { return t_current && t_current->stopRequested.load(); }

CStringMem::Block* CStringMem::NewBlock(size_t size) {
    void* raw = std::malloc(sizeof(Block) + size);
    if (!raw) return nullptr;
    auto* b = static_cast<Block*>(raw);
    b->next = nullptr;
    b->size = size;
    b->used = 0;
    return b;
}

CStringMem::CStringMem() { first_ = current_ = NewBlock(kBlockSize); }

CStringMem::~CStringMem() {
    for (Block* b = first_; b;) {
        Block* next = b->next;
        std::free(b);
        b = next;
    }
}

char* CStringMem::Alloc(size_t n) {
    if (n >= SIZE_MAX - sizeof(Block) - 1) return nullptr;
    size_t need = n + 1;
    Block* target = nullptr;
    if (need > kBlockSize) {
        // Too large for a pool block: a block of its own, chained behind the current one so
        // the current block keeps serving small strings.
        target = NewBlock(need);
        if (!target) return nullptr;
        if (current_) {
            target->next = current_->next;
            current_->next = target;
        } else {
            first_ = current_ = target;
        }
    } else {
        if (!current_ || current_->size - current_->used < need) {
            Block* b = NewBlock(kBlockSize);
            if (!b) return nullptr;
            b->next = first_;
            first_ = b;
            current_ = b;
        }
        target = current_;
    }
    char* p = target->data() + target->used;
    target->used += need;
    p[0] = '\0';
    p[n] = '\0';
    return p;
}

void CStringMem::Merge(CStringMem& other) {
    if (&other == this || !other.first_) return;
    Block* last = other.first_;
    while (last->next) last = last->next;
    last->next = first_;
    first_ = other.first_;
    if (!current_) current_ = other.current_;
    other.first_ = other.current_ = nullptr;
}

size_t CStringMem::BlockCount() const {
    size_t n = 0;
    for (Block* b = first_; b; b = b->next) ++n;
    return n;
}
