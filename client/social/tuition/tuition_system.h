// The tutorial tip store of one character: which first-time events have shown their tip, a
// short queue of tips waiting to be read, and the two small text files under "save\data" that
// keep both ("TipRecord_..." appended one line per event, "TipScroll_..." rewritten whole).
#pragma once
#include <array>
#include <cstdint>
#include <string>

class CTuitionSystem {
public:
    static constexpr int kQueueSize = 8;
    static constexpr int kCounterCount = 5;
    static constexpr int kMaxRecords = 100;
    static constexpr int32_t kTimedTipTicks = 600;
    // Tips read back from the scroll keep ids up to this one.
    static constexpr int32_t kMaxStoredTipId = 90000;
    // The identity texts, in bytes of whole characters.
    static constexpr int kIdentityBytes = 39;
    // The record file is read up to this size.
    static constexpr uint32_t kMaxRecordFileBytes = 64 * 1024;

    struct Tip {
        int32_t id = 0;
        int32_t value = 0;
        int32_t timer = 0;  // ticks
    };
    struct EventRecord {
        int32_t kind = 0;
        int32_t argument = 0;
    };

    // The one store of the program, made on first use (destroy: deleted, null answered).
    static CTuitionSystem* Instance(bool destroy = false);

    // Makes the folders "save" and "save\data"; counters -1, tips enabled, nothing queued.
    CTuitionSystem();
    virtual ~CTuitionSystem();
    CTuitionSystem(const CTuitionSystem&) = delete;
    CTuitionSystem& operator=(const CTuitionSystem&) = delete;

    // The owner identity the file names are made of (texts cut within 39 bytes by whole
    // characters; null is empty).
    void SetIdentity(int32_t number, const char* first, const char* second);
    // Shows the tip of a first-time event once: kinds 1 to 16 but 4 call their Lua function in a
    // protected call, and a true answer records the pair (in memory and in the record file).
    void FireEvent(int32_t kind, int32_t argument);
    // Forgets the queue, the records and the flag, then reads both files.
    void Load();
    // Queues a tip (the oldest goes when 8 wait); a timed tip runs 600 ticks and saves the
    // scroll at once. Lua "TuitionResetTips" is called.
    void AddTip(int32_t id, int32_t value, bool timed);
    // Takes the tip at the index out and answers its id; 0 for an index outside the queue.
    int32_t RemoveTip(int index);
    // Clears the tips-enabled flag and saves the scroll.
    void DisableTips();
    // Lua global "TUITION_TIP_NUM" = the queue count.
    void PushTipNum();
    // The queue, 0 for an index outside it.
    int32_t GetTipId(int index) const;
    int32_t GetTipValue(int index) const;
    int GetCount() const { return count_; }
    // Index 0 to 4: every counter 1, then that one the value; another index changes nothing.
    void SetCounters(int index, int32_t value);
    // Index 0 to 4: decremented when 0 or more, answered; -1 for another index.
    int32_t DecCounter(int index);
    // Counts a queued tip's timer down while above 0.
    void TickTipTimer(int index);

    // The file names of the identity ("save/data/TipRecord_1_a_b.data"); empty when a text of
    // it makes no safe file name (then nothing is read or written).
    std::string RecordFilePath() const;
    std::string ScrollFilePath() const;

    bool tipsEnabled() const { return tipsEnabled_ != 0; }
    int recordCount() const { return recordCount_; }
    const EventRecord& record(int index) const { return records_[size_t(index)]; }
    bool HasRecord(int32_t kind, int32_t argument) const;
    int32_t counter(int index) const { return counters_[size_t(index)]; }
    int32_t tipTimer(int index) const { return InQueue(index) ? queue_[size_t(index)].timer : 0; }
    int32_t ownerNumber() const { return ownerNumber_; }
    const char* ownerFirst() const { return ownerFirst_; }
    const char* ownerSecond() const { return ownerSecond_; }

private:
    bool InQueue(int index) const { return index >= 0 && index < count_; }
    std::string FilePath(const char* prefix) const;
    void AddRecord(int32_t kind, int32_t argument);
    void ReadRecordFile();
    void ReadScrollFile();
    void SaveScroll();

    int32_t ownerNumber_ = 0;
    char ownerFirst_[kIdentityBytes + 1] = {};
    char ownerSecond_[kIdentityBytes + 1] = {};
    int count_ = 0;
    std::array<Tip, kQueueSize> queue_{};
    std::array<int32_t, kCounterCount> counters_{};
    int recordCount_ = 0;
    std::array<EventRecord, kMaxRecords> records_{};
    uint8_t tipsEnabled_ = 1;
};
