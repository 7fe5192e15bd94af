// Engine globals, start and stop, engine time, the one random generator, memory, threads and
// locks: the plain functions every other part uses instead of calling the system directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Start and stop.
void EngineInit();
void EngineShutdown();
int SetEngineError(int code);
int GetEngineError();

// Clock: engine time counts 1/1024 seconds.
uint32_t GetEngineTime();
int GetTicksPerSecond();

// Random numbers: seed = seed * 214013 + 2531011; result = seed & 0x7FFFFFFF.
void RandomSeed(uint32_t seed);
uint32_t RandomGetSeed();
int Random();
int RandomRange(int n);
// The C runtime's generator (range 0..32767) with a state of its own, for the readers whose
// design draws from it: seed = seed * 214013 + 2531011; result = (seed >> 16) & 0x7FFF.
void CrtRandSeed(uint32_t seed);
uint32_t CrtRandGetSeed();
int CrtRand();
// The same generator over a state the caller holds (a loop drawing many numbers keeps it in a
// register and hands it back with CrtRandSeed).
inline int CrtRandNext(uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    return static_cast<int>((seed >> 16) & 0x7FFFu);
}
// Weights end at the first negative value (or at the end of the list).
int RandomPickWeighted(std::initializer_list<int> weights);
int RandomPickWeightedArray(const int* weights, int count);

// Memory: the C runtime's allocator; null on failure.
void* MemAlloc(size_t n);
void* MemCalloc(size_t count, size_t size);
void* MemRealloc(void* block, size_t n);
void MemFree(void* block);

// Locks: recursive, like the Win32 critical section; null locks are ignored.
struct EngineLock;
EngineLock* CreateLock();
void DeleteLock(EngineLock* lock);
void Lock(EngineLock* lock);
void Unlock(EngineLock* lock);
// The pak lock made by EngineInit (null before it and after EngineShutdown).
EngineLock* GetPakLock();

class EngineLockGuard {
public:
    explicit EngineLockGuard(EngineLock* lock) : lock_(lock) { Lock(lock_); }
    ~EngineLockGuard() { Unlock(lock_); }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;
private:
    EngineLock* lock_;
};

// Threads. A kill request is cooperative: the thread sees ThreadStopRequested() turn true.
struct ThreadHolder;
using EngineThreadEntry = unsigned (*)(void* parameter);
ThreadHolder* EngineStartThread(EngineThreadEntry entry, void* parameter);
ThreadHolder* StartThreadEx(int tag, size_t stackSize, EngineThreadEntry entry, void* parameter);
void ThreadDone();
void WaitThread(ThreadHolder* holder);
void KillThread(ThreadHolder* holder);
void FreeThreadHolder(ThreadHolder* holder);
bool ThreadStopRequested();

// Block string pool: strings are never freed one at a time, only with the pool.
class CStringMem {
public:
    static constexpr size_t kBlockSize = 32102;
    CStringMem();
    virtual ~CStringMem();
    CStringMem(const CStringMem&) = delete;
    CStringMem& operator=(const CStringMem&) = delete;
    // Room for n characters and a terminator (terminated at [0] and [n]); null only when memory is short.
    char* Alloc(size_t n);
    // Moves every block of other into this pool; other is left empty.
    void Merge(CStringMem& other);
    size_t BlockCount() const;

private:
    struct Block {
        Block* next;
        size_t size;
        size_t used;
        char* data() { return reinterpret_cast<char*>(this + 1); }
    };
    static Block* NewBlock(size_t size);
    Block* first_ = nullptr;
    Block* current_ = nullptr;
};
