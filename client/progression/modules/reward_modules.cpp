// The login-reward and online-reward modules.
#include "client/progression/modules/reward_modules.h"

#include <optional>

#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/shop_tables.h"

template <class Counted>
int CRewardCountModule<Counted>::State(int id) const {
    Counted required{};
    if (id < 1 || id > 10 || !Requirement(id, &required) || counted_ < required) return 0;
    return claimed_ & (1u << (id - 1)) ? -1 : 1;
}

template <class Counted>
bool CRewardCountModule<Counted>::HasClaimable() const {
    for (int id = 1; id <= 10; ++id)
        if (State(id) == 1) return true;
    return false;
}

// Header (the counted value, when the size field says so), then the entries: key 1 with a count
// and, when the count is at least 1, the claimed mask (a count of 0 or less clears it); other
// keys carry nothing. The whole message or nothing; the refresh function after it.
template <class Counted>
void CRewardCountModule<Counted>::OnMessage(std::span<const uint8_t> message) {
    ModuleReader reader(message);
    std::optional<Counted> counted;
    if (reader.HasHeader()) counted = ReadCounted(reader);
    std::optional<uint32_t> claimed;
    const bool whole = ReadModuleEntries(reader, [&](uint32_t key, ModuleReader& r) {
        if (key != 1) return;
        const int32_t count = r.ReadI32();
        claimed = count >= 1 ? r.ReadU32() : 0;
    });
    if (!whole) return;
    if (counted) counted_ = *counted;
    if (claimed) claimed_ = *claimed;
    CallModuleRefresh(refresh_);
}

template class CRewardCountModule<int32_t>;
template class CRewardCountModule<uint32_t>;

CLoginRewardHandler::CLoginRewardHandler(CWndManagerEx* owner)
    : CRewardCountModule(2, owner, 1, "UpdateABLoginRawardData") {}

bool CLoginRewardHandler::Requirement(int day, int32_t* required) const {
    const LoginGiftDefine* gift = datas::GetLoginGiftData(day);
    if (!gift) return false;
    *required = gift->days;
    return true;
}

CNewOnlineRewardHandler::CNewOnlineRewardHandler(CWndManagerEx* owner)
    : CRewardCountModule(6, owner, 0, "UpdateABOnlineRawardData") {}

bool CNewOnlineRewardHandler::Requirement(int step, uint32_t* required) const {
    const OnlineGiftDefine* gift = datas::GetOnlineGiftData(step);
    if (!gift) return false;
    *required = uint32_t(gift->OnlineMinute);
    return true;
}
