// The world requests that the stage proc keeps state for: the object information asked once per
// 30 ticks, the pet's new name kept in the proc, the pet item and the pet on the map; and the
// route search the scripts ask for.
#include <algorithm>
#include <cstring>

#include "client/stage/net/request_writer.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

void CStageProc::RequestObjectInfo(uint32_t objectId) { objectInfoRequests.Request(objectId, UiLogicTickCount()); }

void CStageProc::SendPetRename(const char* name) {
    if (!name) name = "";
    // Whole characters of the client code page within the 24 bytes the item and the request hold.
    const size_t n = RequestTextLength(name, PetExtra::kNameSize);
    petName.fill(0);
    std::memcpy(petName.data(), name, n);
    if (CItem* item = GetActivePetItem()) item->pet.name = petName;
    if (const uint32_t petId = objects_.OwnPet().id; petId != 0 && spriteManager_) {
        if (auto* pet = dynamic_cast<CNetObject*>(spriteManager_->GetObject(spriteManager_->FindHandleByServerId(petId)))) {
            std::fill(std::begin(pet->name), std::end(pet->name), 0);
            std::memcpy(pet->name, petName.data(), n);
        }
    }
    SendPetRenameRequest(petName.data());
}

bool CStageProc::WorldLink::WalkToTarget(int stageId) {
    return proc_.routeMap && proc_.stage && proc_.routeMap->FindRoute(proc_.stage->StageId(), stageId) == 1;
}

bool CStageProc::WorldLink::RoutePoint(int* x, int* y) {
    if (!proc_.routeMap) return false;
    if (x) *x = proc_.routeMap->GetRouteX();
    if (y) *y = proc_.routeMap->GetRouteY();
    return true;
}
