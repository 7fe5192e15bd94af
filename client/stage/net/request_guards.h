// The checks that many request senders make before building a request: the own character, the
// item-lock mode, the bag arrangement's busy flags and the money rule (the second-password gate
// is CStageProc::CheckSafeVerify).
#pragma once
#include <cstdint>

class CStageProc;

// True when the proc's sprite manager holds the own character.
bool HasOwnCharacter(const CStageProc& proc);

// The item-lock mode's busy check (it shows its own text when busy). Until the item-lock mode
// exists no check is registered and the mode is idle.
using ItemLockBusyCheck = bool (*)();
void SetItemLockBusyCheck(ItemLockBusyCheck check);
bool ItemLockBusy();

// The two busy flags of the automatic bag arrangement; requests that move or use items wait for
// both to be clear.
struct BagArrangeFlags {
    bool arranging = false;
    bool waitingForServer = false;
};
BagArrangeFlags& GetBagArrangeFlags();
bool BagArrangeIdle();

// Money totals are formed in 64 bits (a saturating sum of price x count terms).
constexpr uint64_t kMoneyLimit = 2000000000;
class MoneyTotal {
public:
    void Add(uint64_t amount);
    void AddProduct(uint32_t price, uint32_t count) { Add(uint64_t(price) * count); }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0;
};
// True when the total may be sent (at most 2,000,000,000); otherwise text 343 becomes a system
// line of kind 7 and no request is built.
bool CheckMoneyTotal(uint64_t total);
