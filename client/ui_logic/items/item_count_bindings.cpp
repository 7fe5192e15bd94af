// The live numbers of the item slots.
#include "client/ui_logic/items/item_count_bindings.h"

#include "client/stage/stage_proc.h"
#include "client/ui/lua/script_refs.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"

// Pairs every number it offers with a static reader function and issues a script reference to the
// pair, so that what a control holds is a token and not a value. A count record is its own
// reader's context, so its address must stay fixed while the token lives; the map gives that,
// since adding other slots moves no entry. Money and weight need no context and read the current
// stage proc. RevokeAll must run while the records still exist.
uint32_t ItemCountBindings::CountToken(int container, int slot, uint64_t serial) {
    CountRecord& record = counts_[{container, slot}];
    record.bound = WndBoundNumber::Computed(&ReadCount, &record);
    record.container = container;
    record.slot = slot;
    // A second call for the same slot overwrites this record, so tokens given out earlier for the
    // slot follow the new serial too.
    record.serial = serial;
    return GetScriptRefs().Issue(&record, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

uint32_t ItemCountBindings::MoneyToken() {
    return GetScriptRefs().Issue(&money_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned);
}

ItemCountBindings::WeightTokens ItemCountBindings::WeightTokensOf() {
    ScriptRefs& refs = GetScriptRefs();
    return {refs.Issue(&zero_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned),
            refs.Issue(&weightMaximum_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned),
            refs.Issue(&weight_, ScriptRefKind::BoundNumber, ScriptRefLife::Owned)};
}

void ItemCountBindings::RevokeAll() {
    ScriptRefs& refs = GetScriptRefs();
    // Revoking comes before the clear, because clearing destroys the records the references point
    // to.
    for (auto& [key, record] : counts_) refs.RevokeObject(&record);
    counts_.clear();
    for (WndBoundNumber* own : {&money_, &zero_, &weight_, &weightMaximum_}) refs.RevokeObject(own);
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

bool ItemCountBindings::ReadZero(const void*, uint32_t* out) {
    *out = 0;
    return true;
}

bool ItemCountBindings::ReadWeight(const void*, uint32_t* out) {
    if (!CurrentStageProc) return false;
    *out = static_cast<uint32_t>(CurrentStageProc->Attributes().ownMirror.attribute6);
    return true;
}

bool ItemCountBindings::ReadWeightMaximum(const void*, uint32_t* out) {
    // Keeps the bar's range from being empty: its lower end is the bound zero, so a maximum of 0
    // would leave no span.
    constexpr int32_t kNoLimitRange = 99999;
    if (!CurrentStageProc) return false;
    const int32_t maximum = CurrentStageProc->Attributes().ownMirror.attribute7;
    *out = static_cast<uint32_t>(maximum < 1 ? kNoLimitRange : maximum);
    return true;
}
