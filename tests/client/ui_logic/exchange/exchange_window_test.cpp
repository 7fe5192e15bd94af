// The exchange window driven by the server through the real window side: the exchange that the
// open message names is the group the list shows, and the exchanges already made (message 395)
// reach the list's rows by their keys. Messages come from the local server's encoders.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/data/tables/drop_tables.h"
#include "client/stage/exchange/exchange_area.h"
#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui_logic/exchange/exchange_window.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace exchange_window_test {

using window_logic_test::WindowLogicHarness;

const char* kExchangeWindows = R"(
<window id="27700" class="1" style="1" range="0,0,600,200"><child>27702</child><child>27729</child></window>
<window id="27702" class="0x5009" style="0x1000001" range="0,0,560,120" cols="1" rows="2"/>
<window id="27729" class="2" style="1" range="0,150,60,14" title=""/>
)";

// Exchange records of the table for the test's life: {id, group, material} each.
class ExchangeRecords {
public:
    ExchangeRecords() { kExchangeTable.store->Allocate(size_t(kExchangeTable.max)); }
    ~ExchangeRecords() { kExchangeTable.store->Release(); }
    void Add(int id, int group, int material) {
        auto* d = static_cast<ExchangeDefine*>(kExchangeTable.store->NewRecord());
        d->id = id;
        d->group = group;
        d->prize[0] = material;
        d->pnum[0] = 1;
        d->mat[0] = material;
        d->mnum[0] = 1;
        kExchangeTable.store->Place(id, d);
    }
};

}  // namespace exchange_window_test

using namespace exchange_window_test;

TEST(ExchangeWindowFromTheServer, TheOpenedGroupIsListedAndTheServersCountsReachItsRows) {
    WindowLogicHarness h;
    ExchangeRecords records;
    h.AddItemRecord(3001, 1);
    records.Add(1, 1, 3001);
    records.Add(2, 2, 3001);
    records.Add(3, 2, 3001);
    records.Add(4, 1, 3001);
    ASSERT_TRUE(h.LoadWindows(kExchangeWindows));
    ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
    CWndBase* window = h.Open(27700, "WND_EXCHANGE");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(h.Run("function CreateItemWnd() end function CreateExchangeWnd() end"));
    auto* list = dynamic_cast<CWndExchangeList*>(h.Child(window, 27702));
    ASSERT_NE(list, nullptr);
    auto exchanges = [&] {
        std::string out;
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (const auto* row = static_cast<const ExchangeRowData*>(list->GetItemData(r)))
                out += (out.empty() ? "" : " ") + std::to_string(row->exchangeId);
        return out;
    };

    h.stage().Exchange().OnExchangeOpen(stage_test::EncodeServerMessage(337, R"({"exchange_id": 2})"));
    EXPECT_EQ(CurrentExchangeGroup(), 2);
    EXPECT_EQ(exchanges(), "2 3") << "the exchanges of group 2 in table order";
    h.stage().Exchange().OnExchangeUpdate(
        stage_test::EncodeServerMessage(395, R"({"records": [{"key": 3, "value": 5}, {"key": 2, "value": 1}]})"));
    EXPECT_EQ(list->usedCounts, (std::map<int32_t, int64_t>{{2, 1}, {3, 5}}));
    EXPECT_EQ(exchanges(), "2 3") << "the window refilled with its group";

    h.stage().Exchange().OnExchangeOpen(stage_test::EncodeServerMessage(337, R"({"exchange_id": 1})"));
    EXPECT_EQ(exchanges(), "1 4");
}
