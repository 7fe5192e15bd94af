// The login reward's rows (login_rewards.h).
#include "client/ui_logic/events/login_rewards.h"

#include <ctime>
#include <iterator>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "engine/core/clock.h"

namespace login_rewards {
namespace {
constexpr int kFirstMonthText = 3244;

template <size_t N>
int Entry(const int32_t (&values)[N], int i) {
    return i >= 0 && size_t(i) < N ? values[i] : 0;
}
}  // namespace

int GiftCount(LuaInt id) {
    const LoginGiftDefine* gift = datas::GetLoginGiftData(id);
    return gift ? gift->gift_count : 0;
}

int GiftItem(LuaInt id, LuaInt i) {
    const LoginGiftDefine* gift = datas::GetLoginGiftData(id);
    return gift ? Entry(gift->item, i) : 0;
}

int GiftItemCount(LuaInt id, LuaInt i) {
    const LoginGiftDefine* gift = datas::GetLoginGiftData(id);
    return gift ? Entry(gift->num, i) : 0;
}

std::string MonthText() {
    const time_t now = time_t(ClockWallSeconds());
    tm local{};
    // The month index comes from the clock only: 0 to 11, or January when the time does not convert.
    const int month = localtime_r(&now, &local) ? local.tm_mon : 0;
    const char* text = GetMsgString(kFirstMonthText + (month >= 0 && month <= 11 ? month : 0));
    return text ? text : "";
}

}  // namespace login_rewards
