// Tables, windows and fake services of the exchange-list tests: items with weights and pictures,
// three exchanges (two prizes for two materials; one with a timed limit; one whose materials take
// no amount), two exchange groups and the texts the lists show; the exchange window with its
// list, quantity bar and edit, the confirmation window and the activity board.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "tests/client/ui/game_controls/fake_game_services.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"
#include "tests/client/ui/game_controls/table_load_fixture.h"
#include "tests/support/test_support.h"

namespace game_controls_test {

inline bool LoadExchangeTables() {
    using testing_support::WriteFile;
    WriteFile("ex_sys.xml", R"(<root><string sheet="ex_sheet.xml"><load>ex_msg.xml</load></string>)"
                            R"(<item load="ex_items.xml"/><exchange load="ex_exchange.xml"/>)"
                            R"(<exchangegroup load="ex_group.xml"/></root>)");
    WriteFile("ex_msg.xml", R"(<root><string id="712" text="x"/><string id="2694" text="Missing material"/>)"
                            R"(<string id="377" text="Too heavy"/><string id="3834" text="Daily"/>)"
                            R"(<string id="3835" text="%s %d"/><string id="3836" text="Weekly"/>)"
                            R"(<string id="3837" text="No data"/><string id="3839" text="%d/%d"/>)"
                            R"(<string id="3845" text="Fri"/></root>)");
    WriteFile("ex_sheet.xml", R"(<root><sheetstring id="1140000001" text2="Gold"/>)"
                              R"(<sheetstring id="1140000002" text1="Fine " text2="Sword"/>)"
                              R"(<sheetstring id="1140000003" text2="Ore"/><sheetstring id="1140000004" text2="Wood"/>)"
                              R"(<sheetstring id="1140000005" text2="Potion"/>)"
                              R"(<sheetstring id="1110000001" text1="Bundle"/>)"
                              R"(<sheetstring id="1120000001" text1="Alpha"/><sheetstring id="1120000002" text1="Beta"/>)"
                              R"(</root>)");
    WriteFile("ex_items.xml", R"(<root><flag __name__="stack" __value__="0x10000000"/>)"
                              R"(<item id="1" type="1" icon="500" quality_color="4" weight="2"/>)"
                              R"(<item id="2" type="2" icon="500" weight="5"/>)"
                              R"(<item id="3" type="2" icon="501"/><item id="4" type="2" icon="502"/>)"
                              R"(<item id="5" type="27" icon="500" stack="1"/></root>)");
    WriteFile("ex_exchange.xml",
              R"(<root><exchange id="1" group="1" prize1="1" pnum1="2" prize2="2" pnum2="1" mat1="3" mnum1="2")"
              R"( mat2="4" mnum2="1"/>)"
              R"(<exchange id="2" group="1" prize1="2" pnum1="1" mat1="3" mnum1="5" limittype="2" param1="1523")"
              R"( param2="3"/>)"
              R"(<exchange id="3" group="1" prize1="1" pnum1="1" mat1="3" mnum1="0" limittype="1" param2="4"/></root>)");
    WriteFile("ex_group.xml", R"(<root><exchangegroup id="1" group="7"/><exchangegroup id="2" group="8"/></root>)");
    const bool ok = LoadGameTables("ex_sys.xml");
    return ok && datas::GetExchangeData(1) && datas::GetExchangeGroupData(2) && datas::GetItemData(4);
}

// The stage's side of the exchange window: bag slots, and a refill that counts its calls.
struct FakeExchangeServices : UiExchangeServices, FakeCalls {
    UiServiceRegistration<UiExchangeServices> registration{this};
    struct Slot {
        int itemId = 0, count = 0;
        uint32_t flags = 0;
    };
    std::map<int, Slot> slots;
    int refills = 0;
    void UpdateExchangeWnd(int resetFlag) override {
        ++refills;
        lastResetFlag = resetFlag;
    }
    int lastResetFlag = -1;
    bool BagSlot(int slot, int* itemId, int* count, uint32_t* flags) override {
        const auto it = slots.find(slot);
        if (it == slots.end()) return false;
        *itemId = it->second.itemId, *count = it->second.count, *flags = it->second.flags;
        return true;
    }
};

// Weights the test sets.
struct FakeWeightServices : UiBagServices {
    UiServiceRegistration<UiBagServices> registration{this};
    int maximum = 100, current = 0;
    bool Weights(int* m, int* c) override {
        *m = maximum, *c = current;
        return true;
    }
};

// A harness wide enough for exchange rows, with the item pictures 501 and 502, the group
// picture 16204 and a colour set whose down entry fills the selected row.
class ExchangeTest : public GameControlsTest {
protected:
    void SetUp() override { StartScreenWithTables(600, 140, &LoadExchangeTables); }
    static std::string ExchangeXml() {
        return "<icon id='501' dir='gc' normal='d5'/><icon id='502' dir='gc' normal='d6'/>"
               "<icon id='16204' dir='gc' normal='q0'/>"
               "<color id='95' normal='0,0,0,0' focus='40,60,160,255' down='120,30,30,255'/>"
               "<color id='96' normal='255,255,255,255' focus='255,255,0,255' down='0,255,0,255'/>"
               // The exchange window: list, quantity bar and edit.
               "<window id='27700' class='1' style='1' range='0,0,600,140'>"
               "<child>27701</child><child>27705</child><child>27706</child></window>"
               "<window id='27701' class='0x5009' style='0x1000001' range='0,0,560,88' cols='1' rows='2'"
               " bcolor='95' fcolor='96'/>"
               "<window id='27705' class='6' style='0x20001' range='0,100,100,10'/>"
               "<window id='27706' class='3' style='1' range='120,100,60,14'/>"
               // The confirmation window and its list.
               "<window id='27708' class='1' style='1' range='0,0,400,140'><child>27710</child></window>"
               "<window id='27710' class='0x40009' style='0x1000001' range='0,0,400,120' cols='1' rows='3'"
               " bcolor='95' fcolor='96'/>"
               // The activity board: the exchange-group list and the button panel.
               "<window id='16200' class='1' style='1' range='0,0,600,140'>"
               "<child>16201</child><child>16260</child></window>"
               "<window id='16201' class='0xA0009' style='0x1000001' range='0,0,480,80' cols='1' rows='2'/>"
               "<window id='16260' class='1' style='1' range='490,0,100,100'>"
               "<child>16264</child><child>16265</child><child>16266</child><child>16267</child></window>"
               "<window id='16264' class='5' style='0' range='490,0,40,12'/>"
               "<window id='16265' class='5' style='0' range='540,0,40,12'/>"
               "<window id='16266' class='5' style='0' range='490,40,40,12'/>"
               "<window id='16267' class='5' style='0' range='540,40,40,12'/>";
    }
    // The exchange window opened and named by its global; the list inside it.
    CWndExchangeList* OpenExchange() {
        CWndBase* wnd = Open(27700);
        if (!wnd || !h_->RunLua("WND_EXCHANGE = " + std::to_string(wnd->handle))) return nullptr;
        return dynamic_cast<CWndExchangeList*>(h_->Wnd().FindChild(wnd->handle, 27701));
    }
};

}  // namespace game_controls_test
