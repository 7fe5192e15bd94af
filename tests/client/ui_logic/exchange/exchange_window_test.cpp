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
#include "client/ui/wnd/wnd_scroll.h"
#include "client/world/chars/player_object.h"
#include "client/ui_logic/exchange/exchange_window.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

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

// The demo's exchange window and script: the exchange message opens the window with
// the group's exchanges; a chosen row and its times, Check opens the confirmation with the prizes,
// Confirm sends the exchange (decoded by the local server) and closes both windows.
TEST(DemoExchangeWindow, TheMerchantsExchangeIsChosenCheckedAndSent) {
    namespace ts = testing_support;
    WindowLogicHarness h;
    ExchangeRecords records;
    h.AddItemRecord(3001, 1).weight = 1;
    h.AddItemRecord(3002, 1).weight = 2;
    records.Add(1, 1, 3001);
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_exchange.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    ASSERT_TRUE(h.LoadWindows(xml.substr(open + 6, close - open - 6)));
    CPlayerObject* own = h.EnterOwnCharacter(1001, "Aster");
    ASSERT_NE(own, nullptr);
    own->attrCode6 = 10, own->attrCode7 = 1000;  // the carried weight and its limit
    h.PutItem(h.stage().ownItems, 20, 0x100000020, 3001, 7);
    ASSERT_TRUE(h.Run(ts::ReadFile(ts::SourceDir() + "/content/demo/script/exchange.lua")));

    h.stage().Exchange().OnExchangeOpen(stage_test::EncodeServerMessage(337, R"({"exchange_id": 1})"));
    CWndBase* window = h.ui().Wnd().GetWnd(WndHandle(uint32_t(h.Number("WND_EXCHANGE"))));
    ASSERT_NE(window, nullptr);
    auto* list = dynamic_cast<CWndExchangeList*>(h.Child(window, 27702));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 1);

    // The pointer on the first row, a press chooses it; the bar asks for 2 times (7 herbs make 7).
    const int x = list->left + 20, y = list->top + 5;
    list->HitTest(x, y, 0, 0);
    list->HitTest(x, y, 0, 0x80000001u);
    ASSERT_EQ(list->selectedExchange, 1);
    auto* bar = dynamic_cast<CWndScroll*>(h.Child(window, 27705));
    ASSERT_NE(bar, nullptr);
    bar->SetPos(2, true);
    list->HitTest(x, y, 0, 0);
    EXPECT_EQ(list->GetChosen().at(1), 2);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(window, 27729)), "2");

    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("ExchangeCheck(0, 0, 0, 0)"));
    CWndBase* check = h.ui().Wnd().GetWnd(WndHandle(uint32_t(h.Number("WND_EXCHECK"))));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(dynamic_cast<CWndList*>(h.Child(check, 27710))->GetItemCount(), 1);
    const WndHandle windowHandle = window->handle;
    ASSERT_TRUE(h.Run("ExchangeConfirm(0, 0, 0, 0)"));
    std::string decoded;
    const auto frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(window_logic_test::DecodeWithLocalServer(frames, &decoded));
    EXPECT_NE(decoded.find("ExchangeConfirm"), std::string::npos) << decoded;
    EXPECT_EQ(window_logic_test::FrameField(frames[0], 2, 2), 328u);
    EXPECT_EQ(window_logic_test::FrameField(frames[0], 4, 4), 1u);
    EXPECT_EQ(window_logic_test::FrameField(frames[0], 8, 4), 2u);
    EXPECT_EQ(h.ui().Wnd().GetWnd(windowHandle), nullptr);
    EXPECT_EQ(h.Number("WND_EXCHANGE"), 0);
}
