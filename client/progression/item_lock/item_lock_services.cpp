// The game world's answers to the window toolkit.
#include "client/progression/item_lock/item_lock_services.h"

#include "client/stage/stage_proc.h"
#include "client/world/objects/sprite_manager.h"

ItemLockGameServices::ItemLockGameServices(CItemLockMode& mode, CStageProc& proc) : mode_(mode), proc_(proc) {
    SetUiGameServices(this);
}

// Only the registration that is still this one is cleared (a later proc's stays).
ItemLockGameServices::~ItemLockGameServices() {
    if (GetUiGameServices() == this) SetUiGameServices(nullptr);
}

bool ItemLockGameServices::OwnCharacter(UiOwnCharacter* own) {
    return own && proc_.spriteManager_ && proc_.spriteManager_->AnswerOwnCharacter(own);
}
