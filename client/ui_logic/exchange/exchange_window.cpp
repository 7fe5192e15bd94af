// The item-exchange window: its rows in table order and the exchange check.
#include "client/ui_logic/exchange/exchange_window.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "client/data/tables/drop_tables.h"
#include "client/stage/shop/shop_area.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"

namespace {

// Refills the item-exchange window from the bag and the exchange table, and passes the player's
// choice on to the check and the request. A refill asked for by the window side and one caused by
// the server's records both end in UpdateExchangeWindow, which counts the bag again and then lets
// the rows claim their materials in list order. The choice, the selection and the used counts live
// in the list control, not here. Controls are looked up anew on each call, and a missing stage,
// window or control ends the work quietly.
constexpr int kExExchangeList = 27702, kExWeightBar = 27708, kExChosenCount = 27729;
// Records without a sort key follow the sorted ones from this key on.
constexpr int32_t kExUnsortedKeyStart = 10000;

CWndManagerEx* ExWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

CWndBase* ExExchangeWindow() { return maps::WindowOfGlobal(ExWindows(), "WND_EXCHANGE"); }

CWndExchangeList* ExExchangeList() {
    return dynamic_cast<CWndExchangeList*>(maps::ChildOf(ExWindows(), ExExchangeWindow(), kExExchangeList));
}

class ExExchangeServices : public UiExchangeServices {
public:
    void UpdateExchangeWnd(int resetFlag) override { UpdateExchangeWindow(resetFlag != 0); }
    // The pairs arrive flat as id, count, id, count. A last value without a partner is dropped: 5
    // values give 2 records. The leading :: on the call below is needed because this method hides
    // the free function of the same name.
    void AddExchangeRows(std::span<const int32_t> pairs) override {
        std::vector<ExchangeUsedRecord> records;
        records.reserve(pairs.size() / 2);
        for (size_t k = 0; k + 1 < pairs.size(); k += 2) records.push_back({pairs[k], pairs[k + 1]});
        ::AddExchangeRows(records);
    }
    // For an empty slot or without a stage the answer is false and the three outputs keep their
    // old values, so a caller must test the result first.
    bool BagSlot(int slot, int* itemId, int* count, uint32_t* flags) override {
        const CItem* item = CurrentStageProc ? CurrentStageProc->ownItems.GetAt(slot) : nullptr;
        if (!item) return false;
        *itemId = int(item->header.itemId);
        *count = int(item->header.count);
        *flags = item->header.flags;
        return true;
    }
};

// Declared before the registration that holds its address, so at program exit the registration is
// destroyed first.
ExExchangeServices exExchangeServices;
std::unique_ptr<UiServiceRegistration<UiExchangeServices>> exExchangeRegistration;

}  // namespace

std::vector<int32_t> ExchangeRowOrder(int group, const ExchangeDefine* (*record)(int id)) {
    // The map does the sorting and the replacing of equal keys. With ids 1 to 4 in the group and
    // sort keys 5, 0, 2, 0 the keys become 5, 10000, 2, 10001, and the result is 3, 1, 2, 4.
    std::map<int64_t, int32_t> ordered;
    int64_t unsorted = kExUnsortedKeyStart;
    for (int id = 1;; ++id) {
        const ExchangeDefine* exchange = record ? record(id) : nullptr;
        // The first id without a record ends the scan, so table ids must run without gaps.
        if (!exchange) break;
        if (exchange->group != group) continue;
        const int64_t key = exchange->sort >= 1 ? int64_t{exchange->sort} : unsorted++;
        ordered[key] = id;
    }
    std::vector<int32_t> ids;
    for (const auto& [key, id] : ordered) ids.push_back(id);
    return ids;
}

int CurrentExchangeGroup() { return CurrentStageProc ? CurrentStageProc->Exchange().ExchangeId() : 0; }

void UpdateExchangeWindow(bool init) {
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter()) return;
    CWndExchangeList* list = ExExchangeList();
    if (!list) return;
    list->ClearBagCounts();
    list->FillBagCounts();
    // Without init the choice and the selection stay, which lets new server records refresh the
    // rows while the player is choosing.
    if (init) {
        list->Clear();
        list->ClearChosen();
        list->ClearReserved();
        list->rowExchanges.clear();
        list->selectedRow = -1;
        list->selectedExchange = 0;
        list->addedWeight = 0;
    }
    int number = 0;
    for (int32_t id : ExchangeRowOrder(CurrentExchangeGroup(), &datas::GetExchangeData)) {
        // Not null here: ExchangeRowOrder returned this id because the same getter had a record
        // for it.
        const ExchangeDefine* exchange = datas::GetExchangeData(id);
        // -1 stands for an unused material place, 0 for missing and 1 for held.
        int8_t flags[4] = {-1, -1, -1, -1};
        // False for the row's first used material and true for later ones. Materials {0, 7, 0, 9}
        // ask for 7 with false and for 9 with true.
        bool first = false;
        for (int i = 0; i < 4; ++i) {
            if (exchange->mat[i] == 0) continue;
            flags[i] = list->TakeMaterial(exchange->mat[i], exchange->mnum[i], first) ? 1 : 0;
            first = true;
        }
        list->SetRow(id, ++number, flags);
    }
    if (init) {
        if (auto* bar = dynamic_cast<CWndProgress*>(maps::ChildOf(ExWindows(), ExExchangeWindow(), kExWeightBar))) {
            const ItemCountBindings::WeightTokens tokens = GetStageWindowUi().itemCounts().WeightTokensOf();
            bar->BindRange(tokens.zero, tokens.maximum);
            bar->BindPos(tokens.weight);
        }
        SetExchangeCount(0);
    }
    // The total is 64 bits wide and is capped before the narrowing to int.
    SetExchangeCount(int(std::min<int64_t>(list->ChosenTotal(), INT32_MAX)));
}

void SetExchangeCount(int value) {
    if (auto* count = dynamic_cast<CWndStatic*>(maps::ChildOf(ExWindows(), ExExchangeWindow(), kExChosenCount)))
        count->SetText(std::to_string(value).c_str());
}

void AddExchangeRows(std::span<const ExchangeUsedRecord> records) {
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter()) return;
    CWndExchangeList* list = ExExchangeList();
    if (!list) return;
    // The counts are stored before the refill so that the rows are made with them.
    for (const ExchangeUsedRecord& record : records) list->SetUsedCount(record.exchangeId, record.used);
    UpdateExchangeWindow(false);
}

void AttachExchangeServices() {
    exExchangeRegistration = std::make_unique<UiServiceRegistration<UiExchangeServices>>(&exExchangeServices);
}

void DetachExchangeServices() { exExchangeRegistration.reset(); }

void GameExchangeItemTooltip(LuaNum, LuaNum) {}

void GameCheckExItem() {
    if (CWndExchangeList* list = ExExchangeList()) list->CheckChoice();
}

void GameExchangeConfirm() {
    if (CurrentStageProc) CurrentStageProc->ShopMake().SendExchangeConfirm();
}
