// The module messages go to the progression records' module of their kind; the proc's requests
// of the pet equipment modules.
#include "client/stage/features/features_area.h"

#include <array>

#include "client/stage/net/request_index.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"

void FeaturesArea::Route(int kind, StageMessage message) { context_.Progression().DispatchModuleMessage(kind, message); }

void CStageProc::SendPetSuitStyle(uint8_t style) {
    progression().SetPetSuitStyle(style);
    SendFixedRequest(kPetSuitStyleLayout, {style});
}

void CStageProc::SendChangeSlotSetting() {
    std::array<uint8_t, 15> request{};
    if (!progression().PetSlotSettingRequest(request.data())) return;
    auto u32 = [&](size_t at) {
        return uint32_t(request[at]) | uint32_t(request[at + 1]) << 8 | uint32_t(request[at + 2]) << 16 |
               uint32_t(request[at + 3]) << 24;
    };
    SendFixedRequest(kChangeSlotSettingLayout, {request[2], u32(3), u32(7), u32(11)});
}
