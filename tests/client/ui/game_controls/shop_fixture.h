// Tables, windows and fake services of the shop, sale, store, item-grid, making, repair and
// friend-tree tests: items with weights and pictures (a stackable one), a making recipe whose
// stack is 5, the texts the lists show, the windows of each list and the totals fields.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "tests/client/ui/game_controls/fake_game_services.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"
#include "tests/client/ui/game_controls/table_load_fixture.h"
#include "tests/support/test_support.h"

namespace game_controls_test {

// Writes a small set of XML tables and loads them through the index sh_sys.xml. The index names
// the other files, so each must be on disk before LoadGameTables runs. The ids, weights and texts
// here are repeated as literals in the tests' expected strings and sums, so a change here must be
// carried over there.
inline bool LoadShopTables() {
    using testing_support::WriteFile;
    // The index gives the sheet of item names, the message file, the items and the recipes. The
    // names in it must match the files written below.
    WriteFile("sh_sys.xml", R"(<root><string sheet="sh_sheet.xml"><load>sh_msg.xml</load></string>)"
                            R"(<item load="sh_items.xml"/><make load="sh_make.xml"/></root>)");
    // Message texts by id. Some are plain labels with a trailing space, others are formats: 398
    // takes the repair fee, 4279 a whole purchase line ending in a 64-bit total. 302 contains a %s
    // for which the friend row has no argument, and the friend test relies on that.
    WriteFile("sh_msg.xml",
              R"(<root><string id="331" text="Price "/><string id="712" text="Qty "/>)"
              R"(<string id="629" text="%dd"/><string id="630" text="%dh"/><string id="631" text="%dm"/>)"
              R"(<string id="841" text="Cost "/><string id="842" text="Now "/><string id="843" text="Left "/>)"
              R"(<string id="873" text="NEW"/><string id="874" text="HOT"/><string id="1949" text="TOP"/>)"
              R"(<string id="1950" text="LTD"/><string id="4065" text="-10"/><string id="4066" text="-20"/>)"
              R"(<string id="4067" text="-30"/><string id="4068" text="OFF"/><string id="984" text="Fund "/>)"
              R"(<string id="398" text="Fee %d"/><string id="301" text=" on"/><string id="302" text=" away %s"/>)"
              R"(<string id="311" text=" off"/><string id="4279" text="%s: %d x %d (%d) = %I64u"/></root>)");
    // Item names are found under 1140000000 plus the item id, so item 2 reads 1140000002. That one
    // is split into text1 and text2 to show that both halves are joined, giving "Fine Sword"; the
    // other two have only text2.
    WriteFile("sh_sheet.xml", R"(<root><sheetstring id="1140000001" text2="Gold"/>)"
                              R"(<sheetstring id="1140000002" text1="Fine " text2="Sword"/>)"
                              R"(<sheetstring id="1140000005" text2="Potion"/></root>)");
    // Weights 2 and 5 of items 1 and 2 feed the weight totals. Item 5 has the stack attribute,
    // whose flag value is defined by the first element, and therefore shows its count in its name.
    // Ids such as 77 are left out on purpose for the tests of rows without an item record.
    WriteFile("sh_items.xml", R"(<root><flag __name__="stack" __value__="0x10000000"/>)"
                              R"(<item id="1" type="1" icon="500" quality_color="4" weight="2"/>)"
                              R"(<item id="2" type="2" icon="500" weight="5"/>)"
                              R"(<item id="5" type="27" icon="500" stack="1" weight="1"/></root>)");
    // Recipe 1 multiplies the number of makes by 5, so 3 makes show 15, while recipe 2 leaves the
    // number as it is.
    WriteFile("sh_make.xml", R"(<root><make id="1" stack="5"/><make id="2" stack="1"/></root>)");
    const bool ok = LoadGameTables("sh_sys.xml");
    // A true result of the load is not enough: one item and one recipe must also be found, so that
    // a table that came out empty stops the test in SetUp and not later with a puzzling text.
    return ok && datas::GetItemData(5) && datas::GetMakeData(1);
}

// The friend list and the store of the social services.
struct FakeFriends : UiSocialServices, FakeCalls {
    // Handing over this object on construction is what makes the widgets call the fake, so a test
    // only has to declare a FakeFriends before it draws or clicks.
    UiServiceRegistration<UiSocialServices> registration{this};
    // Keyed by the serial that a FriendMemberRow carries. A test fills the map directly, and a
    // serial left out stands for an unknown friend.
    std::map<uint32_t, UiFriend> friends;
    std::map<std::string, std::pair<int, int>> groups;  // name -> (members, online)
    // For an unknown serial it returns false and leaves *out as it was, which is the case behind
    // the empty row text of member 99.
    bool FindFriend(uint32_t serial, UiFriend* out) override {
        const auto it = friends.find(serial);
        if (it == friends.end()) return false;
        *out = it->second;
        return true;
    }
    // The [] lookup adds a missing group with zeros, so an unknown name gives 0 members and 0
    // online and not an error.
    int FriendGroupSize(const char* group) override { return groups[group].first; }
    int FriendGroupOnline(const char* group) override { return groups[group].second; }
    // Status 10 counts as offline and any other value as online. With statuses 0, 10 and 1 the
    // totals are 3 and 2, from which the tree shows Online(2) and Offline(1).
    bool FriendTotals(int* all, int* online) override {
        *all = static_cast<int>(friends.size());
        *online = 0;
        for (const auto& [serial, f] : friends) *online += f.status != 10;
        return true;
    }
    // Buys nothing; it records the call as text, so a test can compare calls with
    // "StartStorePurchase(101)".
    void StartStorePurchase(int productId) override { Add("StartStorePurchase", {productId}); }
};

// The bag's item qualities by cell number.
struct FakeCellQualities : UiBagServices {
    UiServiceRegistration<UiBagServices> registration{this};
    std::map<int32_t, int> quality;
    // A cell without an entry has quality 0, which the grid draws without a frame. The key is
    // signed because cell numbers such as -3 are used too. The count check keeps the lookup from
    // adding entries.
    int CellItemQuality(int32_t word) override { return quality.count(word) ? quality[word] : 0; }
};

// A harness with the shop tables, status and mark icons and the second-price mark shape.
class ShopTest : public GameControlsTest {
protected:
    // Does the whole setup itself and does not call GameControlsTest::SetUp, so a step added there
    // would not reach these tests. A skip or a failed ASSERT here keeps the test body from
    // running.
    void SetUp() override {
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        auto boxes = Boxes();
        boxes.push_back({"shape\\wnd01\\w070_10.shp", 6, 6, 0xFF00FF});
        // The picture files, with the extra 6 by 6 mark, have to exist before the shape system is
        // started on the shape directory further down.
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), boxes));
        // The screen is 480 by 240, and the windows of ShopXml are laid out to fit inside it.
        h_ = std::make_unique<ui_harness::UiHarness>(480, 240);
        InitShapeSystem("shape");
        ASSERT_TRUE(LoadShopTables());
    }
    // GoogleTest calls this even after SetUp skipped or failed, so the two free calls can run when
    // no table was loaded. The tables go before the base class tears down its part.
    void TearDown() override {
        FreeXmlDefine();
        FreeStringTables();
        GameControlsTest::TearDown();
    }
    // Icons, colours and the windows of every list.
    static std::string ShopXml() {
        // The class number picks the C++ type that OpenList later casts to, for example 0x109 for
        // CWndSaleList, 0xA09 for CWndMallList and 0xF009 for CWndIAPList. A range is x, y, width,
        // height: list 13411 is 300 by 120 with 3 rows, so a row is 40 high, and the tests draw
        // row 0 into 0,0 to 299,39. Colours 21001, 21005 and 102 are the sets the totals test
        // compares with.
        return "<icon id='2330' dir='gc' normal='close'/><icon id='2331' dir='gc' normal='lock'/>"
               "<icon id='2341' dir='gc' normal='mini'/>"
               "<color id='95' normal='0,0,0,0' focus='40,60,160,255' down='120,30,30,255'/>"
               "<color id='96' normal='255,255,255,255' focus='255,255,0,255' down='0,255,0,255'/>"
               "<color id='21001' normal='255,0,0,255'/><color id='21005' normal='200,200,200,255'/>"
               "<color id='102' normal='0,0,255,255'/>"
               // The mall page.
               "<window id='12400' class='1' style='1' range='0,0,480,200'><child>12404</child></window>"
               "<window id='12404' class='0xA09' style='0x1000001' range='0,0,480,200' cols='1' rows='5'"
               " bcolor='95' fcolor='96'/>"
               // The stall window: the sale list with its totals.
               "<window id='13400' class='1' style='1' range='0,0,480,240'><child>13411</child>"
               "<child>13424</child><child>13425</child><child>13421</child><child>13422</child></window>"
               "<window id='13411' class='0x109' style='0x5000001' range='0,0,300,120' cols='1' rows='3'"
               " bcolor='95' fcolor='96'/>"
               "<window id='13424' class='2' style='1' range='310,0,160,14'/>"
               "<window id='13425' class='2' style='1' range='310,20,160,14'/>"
               "<window id='13421' class='2' style='1' range='310,40,160,14'/>"
               "<window id='13422' class='7' style='1' range='310,60,160,10'/>"
               // The shop's sale list (a grandparent holds the fields).
               "<window id='13560' class='1' style='1' range='0,0,480,240'><child>13565</child>"
               "<child>13569</child><child>13570</child><child>13566</child><child>13567</child></window>"
               "<window id='13565' class='1' style='1' range='0,0,300,120'><child>13561</child>"
               "<child>13571</child></window>"
               "<window id='13571' class='0x909' style='0x5000001' range='0,0,300,120' cols='1' rows='3'/>"
               "<window id='13561' class='0x109' style='0x5000001' range='0,0,300,120' cols='1' rows='3'/>"
               "<window id='13569' class='2' style='1' range='310,0,160,14'/>"
               "<window id='13570' class='2' style='1' range='310,20,160,14'/>"
               "<window id='13566' class='2' style='1' range='310,40,160,14'/>"
               "<window id='13567' class='7' style='1' range='310,60,160,10'/>"
               // The purchase list of the buy-back window.
               "<window id='13430' class='1' style='1' range='0,0,480,240'><child>13431</child>"
               "<child>13444</child><child>13445</child></window>"
               "<window id='13431' class='0x909' style='0x5000001' range='0,0,380,120' cols='1' rows='3'/>"
               "<window id='13444' class='2' style='1' range='390,0,80,14'/>"
               "<window id='13445' class='2' style='1' range='390,20,80,14'/>"
               // The totem's list: one total, money only.
               "<window id='25190' class='1' style='1' range='0,0,480,240'><child>25193</child>"
               "<child>25201</child><child>25200</child></window>"
               "<window id='25193' class='0xC09' style='0x5000001' range='0,0,300,120' cols='1' rows='3'/>"
               "<window id='25201' class='2' style='1' range='310,0,160,14'/>"
               "<window id='25200' class='2' style='1' range='310,40,160,14'/>"
               // The store: list 25251 and the row panel 25253 with name, price and buy button.
               "<window id='25248' class='1' style='1' range='0,0,480,240'><child>25251</child></window>"
               "<window id='25251' class='0xF009' style='0x5000001' range='0,0,300,120' cols='1' rows='3'"
               " bcolor='95' fcolor='96'><child>25252</child></window>"
               "<window id='25252' class='6' style='0x20001' range='300,0,10,120'/>"
               "<window id='25253' class='1' style='1' range='0,0,280,40'><child>25255</child>"
               "<child>25256</child><child>25257</child></window>"
               "<window id='25255' class='2' style='1' range='4,4,150,14' fcolor='96'/>"
               "<window id='25256' class='2' style='1' range='4,20,150,14' fcolor='96'/>"
               "<window id='25257' class='5' style='1' range='200,8,60,20' icon='16616'/>"
               // The item grid, the making and repair lists and the friend tree.
               "<window id='27050' class='1' style='1' range='0,0,480,240'><child>27057</child>"
               "<child>27058</child><child>27059</child><child>27060</child></window>"
               "<window id='27057' class='0x4009' style='0x10001' range='0,0,160,40' cols='4' rows='1'"
               " bcolor='95' fcolor='96'/>"
               "<window id='27058' class='0x409' style='0x10001' range='0,50,160,40' cols='4' rows='1'"
               " bcolor='95' fcolor='96'/>"
               "<window id='27059' class='0x609' style='0x5000001' range='0,100,220,80' cols='1' rows='2'"
               " bcolor='95' fcolor='96'/>"
               "<window id='27060' class='0x10E' style='0x1' range='240,0,220,160' cols='1' rows='8'"
               " bcolor='95' fcolor='96'/>";
    }
    // Opens the window and returns the list below it as T. The result is null if the window does
    // not open, the id is not found or the object has another type, so a wrong class number in
    // ShopXml shows up at the caller's null check.
    template <class T>
    T* OpenList(int windowId, int listId) {
        CWndBase* wnd = Open(windowId);
        if (!wnd) return nullptr;
        return dynamic_cast<T*>(FindBelow(wnd->handle, listId));
    }
    // Asks the manager for the id first, then repeats the search from each child, depth first. A
    // handle without a window or a tree without the id gives null.
    CWndBase* FindBelow(WndHandle handle, int id) {
        if (CWndBase* w = h_->Wnd().FindChild(handle, id)) return w;
        CWndBase* parent = h_->Wnd().GetWnd(handle);
        if (!parent) return nullptr;
        // The loop runs over a copy of the handles, so it does not depend on the parent's own
        // vector staying unchanged.
        for (WndHandle child : std::vector<WndHandle>(parent->children))
            if (CWndBase* w = FindBelow(child, id)) return w;
        return nullptr;
    }
    // The text lines of the painter log since the last clear.
    std::vector<std::string> TextLines() const {
        std::vector<std::string> out;
        // rfind with position 0 is a test for the start of the line. Shape and other lines are
        // dropped, and the order of drawing is kept, so callers may compare by index.
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind("text at", 0) == 0) out.push_back(line);
        return out;
    }
};

}  // namespace game_controls_test
