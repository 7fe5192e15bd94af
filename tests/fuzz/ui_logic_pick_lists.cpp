// Fuzz target: the sums of the item-picking windows over random rows: vote-draw rows with any
// item ids, counts and values through the draw check (items with any weight, type and stack
// flag, some missing) and the draw request, totem rows with any amounts, prices and unit values
// through the totals and the investment request, and exchange tables with any groups and sort
// keys through the row order. Every request sent must carry a length word equal to its body.
// fuzz-link: client_ui_logic
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/request_writer.h"
#include "client/ui_logic/exchange/exchange_window.h"
#include "client/ui_logic/exchange/pick_lists.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

uint32_t PickU32(FuzzBytes& in) { return uint32_t(in.U16()) | uint32_t(in.U16()) << 16; }

void CheckFrame(const uint8_t* frame, size_t size) {
    // The length word counts the body (the out-id and the payload) exactly.
    if (size < 4 || size_t(frame[0] | frame[1] << 8) != size - 2) std::abort();
}

std::vector<ExchangeDefine> pickExchanges;
const ExchangeDefine* PickExchange(int id) {
    return id >= 1 && size_t(id) <= pickExchanges.size() ? &pickExchanges[size_t(id - 1)] : nullptr;
}

int64_t PickUnitValue(int32_t itemId) { return int64_t(itemId) * 7919 - 123456789; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in{data, size};
    static bool tables = false;
    if (!tables) {
        kItemTable.store->Allocate(size_t(kItemTable.max));
        tables = true;
    }
    kItemTable.store->Clear();
    const int items = in.U8() % 8;
    for (int i = 0; i < items; ++i) {
        auto* record = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        record->type = in.U8();
        record->weight = int32_t(PickU32(in));
        record->flag = (in.U8() & 1) ? 0x10000000 : 0;
        kItemTable.store->Place(1 + i, record);
    }
    SetRequestSinkForTests(&CheckFrame);

    std::vector<VtDrawRow> rows(in.U8() & 1 ? size_t(in.U16() % 2100) : size_t(in.U8() % 12));
    std::vector<const VtDrawRow*> ticked;
    for (VtDrawRow& row : rows) {
        for (VtDrawRow::Item& pair : row.items) pair = {int32_t(in.U8() % 10), int32_t(PickU32(in))};
        row.value = in.U16();
        row.checked = in.U8() & 1;
        if (row.checked) ticked.push_back(&row);
    }
    const VoteDrawNeed need = CheckVoteDraw(ticked, int64_t(int32_t(PickU32(in))), int32_t(PickU32(in)), int32_t(PickU32(in)));
    if (need.refusal == 0) {
        // Each item once, in ascending id order.
        for (size_t i = 1; i < need.items.size(); ++i)
            if (need.items[i - 1].first >= need.items[i].first) std::abort();
    }
    SendVoteDrawConfirm(ticked);

    std::vector<SaleRow> invest(in.U8() % 16);
    std::vector<const SaleRow*> investRows;
    for (SaleRow& row : invest) {
        row = SaleRow{int32_t(in.U8()), int32_t(PickU32(in)), int32_t(PickU32(in)), int32_t(PickU32(in)), uint64_t(PickU32(in)) << 16};
        investRows.push_back(&row);
    }
    SumInvestRows(investRows, &PickUnitValue);
    SendTotemInvest(investRows);

    pickExchanges.assign(in.U8() % 40, ExchangeDefine{});
    for (ExchangeDefine& e : pickExchanges) e.group = in.U8() % 3, e.sort = int32_t(PickU32(in)) % 20000;
    const std::vector<int32_t> order = ExchangeRowOrder(in.U8() % 3, &PickExchange);
    if (order.size() > pickExchanges.size()) std::abort();

    SetRequestSinkForTests(nullptr);
    return 0;
}
