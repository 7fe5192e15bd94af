// The house deed's requests (furnish the own house, register its password) and leaving the house:
// the deed is the own character's item in slot 451.
#include <array>
#include <cstring>

#include "client/data/strings/string_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/game_services.h"
#include "client/world/items/item.h"
#include "engine/crypto/digest.h"

namespace {

constexpr int kDeedBagSlot = 451, kDeedItemType = 57, kNoDeedText = 2360;

// The house password as the server keeps it: the hex MD5 of the hex MD5 of the password, and a
// zero byte; an empty password gives an empty text.
std::array<uint8_t, 33> HousePasswordDigest(const char* password) {
    std::array<uint8_t, 33> field{};
    if (!password || !*password) return field;
    char first[2 * kMd5Size + 1], second[2 * kMd5Size + 1];
    Md5Context context;
    Md5Init(context);
    Md5Update(context, password, std::strlen(password));
    Md5FinalHex(context, first);
    Md5Init(context);
    Md5Update(context, first, 2 * kMd5Size);
    Md5FinalHex(context, second);
    std::memcpy(field.data(), second, 2 * kMd5Size);
    return field;
}

}  // namespace

const CItem* CStageProc::HouseDeed() {
    if (!OwnCharacter()) return nullptr;
    const CItem* deed = ownItems.GetAt(kDeedBagSlot);
    if (!deed) {
        const char* text = GetMsgString(kNoDeedText);
        UiWindowLogic().AddSystemMessage(text ? text : "", kSystemLineKind);
        return nullptr;
    }
    return deed->ItemType() == kDeedItemType ? deed : nullptr;
}

void CStageProc::SendFurnishHouse() {
    if (const CItem* deed = HouseDeed()) SendFixedRequest(kFurnishHouseLayout, {uint32_t(deed->header.itemId)});
}

void CStageProc::SendHousePassword(const char* password) {
    const CItem* deed = HouseDeed();
    if (!deed) return;
    const std::array<uint8_t, 33> digest = HousePasswordDigest(password);
    SendFixedRequest(kHousePasswordLayout, {uint32_t(deed->header.itemId), std::span<const uint8_t>(digest)});
}

void CStageProc::SendLeaveHouse() {
    if (OwnCharacter()) SendFixedRequest(kLeaveHouseLayout, {});
}
