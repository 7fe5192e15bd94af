// The demo's NPC shop window with its own window file and script: the amount of an own item to
// sell is typed into the amount field (its scroll bar follows the number) or set with the scroll
// bar, always within what the item holds, and the sale's total follows.
#include <gtest/gtest.h>

#include <string>

#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/shop/shop_rows.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace demo_shop_window_test {

namespace ts = testing_support;
using window_logic_test::WindowLogicHarness;

std::string DemoShopWindows() {
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_shop.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    EXPECT_TRUE(open != std::string::npos && close != std::string::npos);
    xml = xml.substr(open + 6, close - open - 6);
    const size_t script = xml.find("<script ");
    if (script != std::string::npos) xml.erase(script, xml.find("/>", script) + 2 - script);
    return xml;
}

TEST(DemoShopWindow, TheSellAmountIsTypedOrScrolledWithinWhatTheItemHolds) {
    WindowLogicHarness h;
    ASSERT_TRUE(h.LoadWindows(DemoShopWindows()));
    ASSERT_TRUE(h.Run(ts::ReadFile(ts::SourceDir() + "/content/demo/script/shop.lua")));
    ASSERT_NE(h.EnterOwnCharacter(1001, "Aster"), nullptr);
    ItemDefine& herb = h.AddItemRecord(3001, 10, 3001);
    herb.recycle = 2, herb.weight = 1;
    h.AddItemRecord(1, 0);
    h.PutItem(h.stage().ownItems, 0, 0x100000001, 1, 5000);
    h.PutItem(h.stage().ownItems, 21, 0x100000002, 3001, 30);
    OpenNpcShopWindow(0);
    CWndBase* shop = h.ui().Wnd().GetWnd(WndHandle(GetLua().GetGlobalInt("WND_NPCSALE")));
    ASSERT_NE(shop, nullptr);
    auto* list = dynamic_cast<CWndSaleRowList*>(h.Child(shop, 13431));
    auto* field = dynamic_cast<CWndStatic*>(h.Child(shop, 13438));
    auto* scroll = dynamic_cast<CWndScroll*>(h.Child(shop, 13439));
    ASSERT_TRUE(list && field && scroll);
    ASSERT_EQ(list->GetItemCount(), 1);
    // The row's click chooses all thirty.
    ASSERT_TRUE(h.Run("NpcShopOwnRowClicked(" + std::to_string(list->handle) + ", 0, 0, 0)"));
    EXPECT_EQ(list->RowAt(0)->quantity, 30);
    struct Step {
        const char* typed;  // null: the scroll bar moved to `scrolled`
        int scrolled;
        int32_t amount;
        const char* total;
    };
    const Step steps[] = {
        {"12", 0, 12, "24"}, {"99", 0, 30, "60"}, {"-4", 0, 0, "0"}, {"7x", 0, 7, "14"}, {nullptr, 3, 3, "6"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed ? step.typed : std::to_string(step.scrolled));
        if (step.typed) {
            field->SetText(step.typed);
            ASSERT_TRUE(h.Run("NpcShopSellAmountTyped(" + std::to_string(field->handle) + ", 0, 0, 0)"));
        } else {
            scroll->SetPos(step.scrolled, true);
            ASSERT_TRUE(h.Run("NpcShopSellAmountScrolled(" + std::to_string(scroll->handle) + ", 0, 0, 0)"));
        }
        EXPECT_EQ(list->RowAt(0)->quantity, step.amount);
        EXPECT_EQ(WindowLogicHarness::ControlText(field), std::to_string(step.amount));
        EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(shop, 13444)), step.total);
    }
}

}  // namespace demo_shop_window_test
