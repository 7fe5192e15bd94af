// The demo's stall setup window with its own window file and script: two bag items dropped on the
// sell list and one on the buy list are priced through their price windows, the licence line
// shows, Open and its confirmation send the stall's rows to the server (the local server decodes
// the request), and Close closes it again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_static.h"
#include "tests/client/ui_logic/stall/stall_records.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace demo_stall_window_test {

namespace ts = testing_support;
using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

using stall_test::StallRecords;

std::string DemoWindows() {
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_stall.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
    return xml.substr(open + 6, close - open - 6);
}

class DemoStallWindow : public testing::Test {
protected:
    void SetUp() override {
        StallRecords::Register();
        h.MakeProc();
        StallRecords::Unregister();
        ASSERT_TRUE(h.LoadWindows(DemoWindows()));
        ASSERT_TRUE(h.Run(ts::ReadFile(ts::SourceDir() + "/content/demo/script/stall.lua")));
        h.UseText(887, {"%d", "%d"});
        ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
        h.AddItemRecord(3001, 10, 3001).flag = 0x10000000;  // herbs, stackable
        h.AddItemRecord(2001, 1, 2001);                      // a sword
        h.AddItemRecord(2725, 40);                           // a licence of level 1 that runs out
        h.AddItemRecord(1, 0);
        h.PutItem(h.stage().ownItems, 0, 0x100000001, 1, 5000);  // the money
        h.PutItem(h.stage().ownItems, 20, 0x100000020, 3001, 30);
        h.PutItem(h.stage().ownItems, 21, 0x100000021, 2001, 1);
        h.SetWallTime(1800000000);
        h.PutItem(h.stage().ownItems, 241, 0x100000241, 2725, 1)->header.timeLimit = 1800000000 + 1800;
    }
    CWndBase* Sale() { return h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_SALE"))); }
    CWndBase* ChildWindow(int defId) {
        for (WndHandle child : Sale()->children)
            if (CWndBase* w = h.ui().Wnd().GetWnd(child); w && w->definitionId == defId) return w;
        return nullptr;
    }
    // The script's drop handler with a drag of the bag slot.
    void Drop(const char* handler, int slot) {
        DragRecord record;
        record.type = 1;
        record.value = uint32_t(slot);
        const uint32_t token = GetScriptRefs().Issue(&record, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
        ASSERT_TRUE(h.Run(std::string(handler) + "(0, 0, 0, " + std::to_string(token) + ")"));
    }
    // Types into a price window's field and lets its change handler run.
    void Type(CWndBase* popup, int field, const std::string& text) {
        CWndBase* edit = h.Child(popup, field);
        dynamic_cast<CWndStatic*>(edit)->SetText(text.c_str());
        ASSERT_TRUE(h.Run("StallPriceEdit(" + std::to_string(edit->handle) + ", 0, 0, 0)"));
    }
    void Press(CWndBase* window, int button, const char* handler) {
        ASSERT_TRUE(h.Run(std::string(handler) + "(" + std::to_string(h.Child(window, button)->handle) + ", 0, 0, 0)"));
    }
    std::vector<std::string> Rows(int id) {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<CWndSaleRowList*>(h.Child(Sale(), id));
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (const SaleRow* r = list->RowAt(i))
                rows.push_back(std::to_string(r->itemId) + ":" + std::to_string(r->count) + ":" + std::to_string(r->price));
        return rows;
    }

    stage_test::RequestCapture capture;
    WindowLogicHarness h{false};
};

TEST_F(DemoStallWindow, TwoItemsForSaleAndOneWantedOpenTheStall) {
    ASSERT_TRUE(h.Run("OpenStallWnd()"));
    ASSERT_NE(Sale(), nullptr);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(Sale(), 3096)), "T887[10|30]");
    // Twelve herbs at 15 each, with the total shown as they are typed.
    Drop("StallSellDrop", 20);
    CWndBase* popup = ChildWindow(3721);
    ASSERT_NE(popup, nullptr);
    Type(popup, 3726, "12");
    Type(popup, 3723, "15");
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(popup, 3729)), "180");
    Press(popup, 33017, "StallSellMultiple");
    EXPECT_EQ(ChildWindow(3721), nullptr);
    // The sword at 400.
    Drop("StallSellDrop", 21);
    popup = ChildWindow(3711);
    ASSERT_NE(popup, nullptr);
    Type(popup, 3713, "400");
    Press(popup, 33012, "StallSellSingle");
    // Five more herbs wanted at 9.
    Drop("StallBuyDrop", 20);
    popup = ChildWindow(3773);
    ASSERT_NE(popup, nullptr);
    Type(popup, 3726, "5");
    Type(popup, 3723, "9");
    Press(popup, 33019, "StallBuyMultiple");
    EXPECT_EQ(Rows(3082), (std::vector<std::string>{"3001:12:15", "2001:1:400"}));
    EXPECT_EQ(Rows(3089), std::vector<std::string>{"3001:5:9"});
    EXPECT_TRUE(WindowLogicHarness::Enabled(h.Child(Sale(), 3087)));
    // Open, then its confirmation: the stall's rows go to the server.
    ASSERT_TRUE(h.Run("StallStart(0, 0, 0, 0)"));
    CWndBase* confirm = ChildWindow(13755);
    ASSERT_NE(confirm, nullptr);
    Press(confirm, 33021, "StallStartOk");
    const std::vector<std::vector<uint8_t>> frames = capture.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(DecodeWithLocalServer(frames));
    EXPECT_EQ(FrameField(frames[0], 2, 2), 34u);
    EXPECT_EQ(FrameField(frames[0], 4, 4), 2u);  // sell rows
    EXPECT_EQ(FrameField(frames[0], 8, 4), 1u);  // buy rows
    EXPECT_EQ(FrameField(frames[0], 12, 4), 1001u);
}

}  // namespace demo_stall_window_test
