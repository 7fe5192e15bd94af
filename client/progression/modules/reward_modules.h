// The login-reward and online-reward modules (kinds 2 and 6): what the server last reported of
// the days logged in this month (or the minutes online) and which of the ten rewards are taken.
// The reward records (LoginGift, OnlineGift) give each day's or step's requirement.
#pragma once
#include <cstdint>

#include "client/progression/modules/module_manager.h"

// The rule both share: a reward id 1..10 is 0 (not reached: outside 1..10, no record, or the
// counted value below the record's requirement), -1 (reached and taken) or 1 (reached, to claim).
template <class Counted>
class CRewardCountModule : public CModule {
public:
    int State(int id) const;
    bool HasClaimable() const;
    Counted counted() const { return counted_; }
    uint32_t claimedMask() const { return claimed_; }

protected:
    CRewardCountModule(int kind, CWndManagerEx* owner, Counted start, const char* refresh)
        : CModule(kind, owner), counted_(start), refresh_(refresh) {}
    // The header value as this module reads it.
    virtual Counted ReadCounted(ModuleReader& reader) = 0;
    // The record's requirement for the id; false without a record.
    virtual bool Requirement(int id, Counted* required) const = 0;

public:
    void OnMessage(std::span<const uint8_t> message) override;

private:
    Counted counted_;
    uint32_t claimed_ = 0;
    const char* refresh_;
};

// Kind 2, message 367: the login days (one header byte, stored as is; 1 until the server says).
class CLoginRewardHandler : public CRewardCountModule<int32_t> {
public:
    explicit CLoginRewardHandler(CWndManagerEx* owner);
    int GetDayState(int day) const { return State(day); }
    int32_t loginDays() const { return counted(); }

private:
    int32_t ReadCounted(ModuleReader& reader) override { return reader.ReadU8(); }
    bool Requirement(int day, int32_t* required) const override;
};

// Kind 6, message 394: the minutes online (a 32-bit header, compared unsigned).
class CNewOnlineRewardHandler : public CRewardCountModule<uint32_t> {
public:
    explicit CNewOnlineRewardHandler(CWndManagerEx* owner);
    int GetStepState(int step) const { return State(step); }
    uint32_t onlineMinutes() const { return counted(); }

private:
    uint32_t ReadCounted(ModuleReader& reader) override { return reader.ReadU32(); }
    bool Requirement(int step, uint32_t* required) const override;
};
