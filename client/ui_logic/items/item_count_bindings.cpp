// The live numbers of the item slots.
#include "client/ui_logic/items/item_count_bindings.h"

#include "client/stage/stage_proc.h"
#include "client/ui/lua/script_refs.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"

uint32_t ItemCountBindings::CountToken(int container, int slot, uint64_t serial) {
    CountRecord& record = counts_[{container, slot}];
    record.bound = WndBoundNumber::Computed(&ReadCount, &record);
    record.container = container;
    record.slot = slot;
    record.serial = serial;
    return GetScriptRefs().Issue(&record, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

uint32_t ItemCountBindings::MoneyToken() {
    return GetScriptRefs().Issue(&money_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

void ItemCountBindings::RevokeAll() {
    ScriptRefs& refs = GetScriptRefs();
    for (auto& [key, record] : counts_) refs.RevokeObject(&record);
    counts_.clear();
    refs.RevokeObject(&money_);
}

bool ItemCountBindings::ReadCount(const void* context, uint32_t* out) {
    const auto* record = static_cast<const CountRecord*>(context);
    CItems* items = CurrentStageProc ? CurrentStageProc->GetContainer(record->container) : nullptr;
    const CItem* item = items ? items->GetAt(record->slot) : nullptr;
    if (!item || item->header.serial != record->serial) return false;
    *out = static_cast<uint32_t>(item->header.count);
    return true;
}

bool ItemCountBindings::ReadMoney(const void*, uint32_t* out) {
    if (!CurrentStageProc) return false;
    *out = static_cast<uint32_t>(CurrentStageProc->moneyMirror);
    return true;
}
