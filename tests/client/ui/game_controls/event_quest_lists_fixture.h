// Tables, windows and fake services of the quest, jump-map and event list tests: stages, jump
// maps of two classes (three on one map, one on another), the texts of the rows, offers' sheet
// texts, activity links, login reward days and items; the quest window page, the teleport window
// with its row buttons and count text, the daily-event window and the activity board.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/wnd/game_services.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"
#include "tests/client/ui/game_controls/table_load_fixture.h"
#include "tests/support/test_support.h"

namespace game_controls_test {

// Supplies the tests of the quest, jump-map, daily-event, activity, offer and roulette lists with
// tables, windows and answers from the game. The loader writes XML tables whose ids refer to one
// another, the fake services hold plain fields that a test changes between frames, and the fixture
// opens windows and reads the draw log. A test normally creates the services first, then opens a
// window, binds its handle to a Lua global, fills rows and runs a frame. The log helpers then
// count texts and shapes from that frame.
inline bool LoadEventTables() {
    using testing_support::WriteFile;
    // The master file names the other tables, so its load names must match the files written
    // below.
    WriteFile("ev_sys.xml", R"(<root><string sheet="ev_sheet.xml"><load>ev_msg.xml</load></string>)"
                            R"(<item load="ev_items.xml"/><stage load="ev_stage.xml"/><jumpmap load="ev_jump.xml"/>)"
                            R"(<jumpmapclass load="ev_jumpclass.xml"/><activityurl load="ev_url.xml"/>)"
                            R"(<logingift load="ev_login.xml"/></root>)");
    // Messages 3014, 3008 and 3013 are day names: day kind 0 reads "Daily" and kind 6 reads "Sat".
    // Message 3192 is a format that takes the number of scrolls carried.
    WriteFile("ev_msg.xml", R"(<root><string id="3014" text="Daily"/><string id="3008" text="Mon"/>)"
                            R"(<string id="3013" text="Sat"/><string id="3192" text="Scrolls: %d"/>)"
                            R"(<string id="500" text="Boss rush"/><string id="501" text="%s %n"/></root>)");
    // Sheet ids are a base per kind plus the record's id: jump map 4 is 1160000000 + 4, with "Town
    // Hall" as text1 and "Hall" as text2. A group or a lone destination shows text1, a child in a
    // group text2. The character reference in offer 2 becomes a real line break, which makes its
    // text one line longer.
    WriteFile("ev_sheet.xml", R"(<root><sheetstring id="1140000001" text2="Gold"/><sheetstring id="1140000002" text2="Coin"/>)"
                              R"(<sheetstring id="1290000001" text1="Town"/><sheetstring id="1290000002" text1="Cave"/>)"
                              R"(<sheetstring id="1160000001" text1="Town Gate" text2="Gate"/>)"
                              R"(<sheetstring id="1160000002" text1="Town Well" text2="Well"/>)"
                              R"(<sheetstring id="1160000003" text1="Cave Mouth"/>)"
                              R"(<sheetstring id="1160000004" text1="Town Hall" text2="Hall"/>)"
                              R"(<sheetstring id="1160000005" text1="Lost"/>)"
                              R"(<sheetstring id="1320000001" text1="Summer Pack"/>)"
                              R"(<sheetstring id="1320000002" text1="Two&#10;Lines"/></root>)");
    WriteFile("ev_items.xml", R"(<root><item id="1" type="1" icon="500" quality_color="4"/>)"
                              R"(<item id="2" type="2" icon="500"/></root>)");
    // Two stages are enough to give one group of several destinations and one destination standing
    // alone.
    WriteFile("ev_stage.xml", R"(<root><stage id="1" map="a"/><stage id="2" map="b"/></root>)");
    // Class 2 holds 1, 2 and 4 on stage 1 and 3 on stage 2; 5 names a stage that does not exist.
    WriteFile("ev_jump.xml", R"(<root><jumpmap id="1" stageid="1" class1="2"/><jumpmap id="2" stageid="1" class2="2"/>)"
                             R"(<jumpmap id="3" stageid="2" class1="2"/><jumpmap id="4" stageid="1" class5="2"/>)"
                             R"(<jumpmap id="5" stageid="9" class1="2"/></root>)");
    // Class 3 is listed by no destination, so its index must come out empty.
    WriteFile("ev_jumpclass.xml", R"(<root><jumpmapclass id="1"/><jumpmapclass id="2"/><jumpmapclass id="3"/></root>)");
    // Links 1 and 3 share icon 700, so the icon cannot tell them apart and the id has to.
    WriteFile("ev_url.xml", R"(<root><activityurl id="1" icon="700" url="https://a.example/"/>)"
                            R"(<activityurl id="2" icon="701" url="https://b.example/"/>)"
                            R"(<activityurl id="3" icon="700" url="https://c.example/"/></root>)");
    WriteFile("ev_login.xml", R"(<root><logingift id="1" days="3" gift_count="1" item1="1" num1="1"/></root>)");
    const bool ok = LoadGameTables("ev_sys.xml");
    // A successful load could still leave a table empty, so one record each of the jump maps,
    // their classes and the links is looked up as well.
    return ok && datas::GetJumpMapData(4) && datas::GetJumpMapClassData(3) && datas::GetActivityURLData(3);
}

// One object answers for four service interfaces. The general one is set in the constructor, the
// other three through registration members. Because the destructor clears the general one without
// restoring an earlier object, a test should hold one of these at a time.
struct FakeEventServices : UiGameServices, UiEventServices, UiBagServices, UiProgressionServices {
    FakeEventServices() { SetUiGameServices(this); }
    ~FakeEventServices() override { SetUiGameServices(nullptr); }
    // The registrations hold this object's address, and a copy's destructor would clear the shared
    // pointer while the original is still in use.
    FakeEventServices(const FakeEventServices&) = delete;
    FakeEventServices& operator=(const FakeEventServices&) = delete;
    UiServiceRegistration<UiEventServices> r1{this};
    UiServiceRegistration<UiBagServices> r2{this};
    UiServiceRegistration<UiProgressionServices> r3{this};
    // Set to false to play the state without an own character, in which the jump-map tree refuses
    // to show a class.
    bool player = true;
    // Ids of the quests the player's book holds; the page of available quests dims these.
    std::set<int> quests;
    int bag = 0;
    // Reward state of the login activity: 1 is a day that can be claimed, -1 one already claimed,
    // and 0 the neutral default.
    int loginState = 0;
    // The output record is left untouched, so a caller gets the yes or no and no character data.
    bool OwnCharacter(UiOwnCharacter*) override { return player; }
    bool HasQuest(int id) override { return quests.count(id) != 0; }
    // The same count is returned for any item id, so a test sees the number but not which item was
    // asked for.
    int CountBagItem(int) override { return bag; }
    // Kind 2 is the login reward; other kinds answer 0, which keeps the mark off the other
    // activities whatever loginState holds.
    int ModuleRewardState(int kind, int) override { return kind == 2 ? loginState : 0; }
    // Offer 1 and the rest get different texts, so a drawn line can be traced to its offer.
    const char* OfferRemainingText(int id) override { return id == 1 ? "2d 3h" : "5m"; }
};

class EventListsTest : public GameControlsTest {
protected:
    // The screen is wide enough for the windows to be open together, which the golden page needs.
    // The early return covers a skip or failure that ended only the helper.
    void SetUp() override {
        StartScreenWithTables(800, 600, &LoadEventTables);
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(Load(EventXml()));
    }
    // Row buttons are separate windows placed beside their list, one per visible line: the
    // teleport tree is 60 high with 3 lines, so its buttons stand 20 apart, and the event list is
    // 80 high with 2 lines, so they stand 40 apart. The link list has 2 lines of two links and
    // therefore four buttons. Changing a list's rows or height means changing its buttons too.
    static std::string EventXml() {
        std::string xml =
            "<icon id='669' dir='gc' normal='d1'/><icon id='3240' dir='gc' normal='ov0'/><icon id='445' dir='gc' normal='d2'/>"
            "<icon id='27436' dir='gc' normal='ov1'/><icon id='16300' dir='gc' normal='mini'/>"
            "<icon id='700' dir='gc' normal='d3'/><icon id='701' dir='gc' normal='d4'/>"
            "<icon id='16192' dir='gc' normal='f0'/><icon id='16193' dir='gc' normal='f1'/>"
            "<color id='97' normal='0,0,0,0' focus='40,60,160,255' down='120,30,30,255'/>"
            "<color id='98' normal='200,200,200,255' focus='255,255,0,255' down='0,255,0,255'/>"
            // The quest window's tree.
            "<window id='16800' class='0x20E' style='0x1000001' range='0,0,200,100' cols='1' rows='5' bcolor='97' fcolor='98'/>"
            // The teleport window: the tree, the count text and three row buttons.
            "<window id='28350' class='1' style='1' range='200,0,300,120'>"
            "<child>28351</child><child>28357</child><child>28360</child><child>28361</child><child>28362</child></window>"
            "<window id='28351' class='0x40E' style='0x1000001' range='0,0,200,60' cols='1' rows='3' bcolor='97' fcolor='98'/>"
            "<window id='28357' class='2' style='1' range='0,70,100,14'/>"
            "<window id='28360' class='5' style='1' range='210,0,40,14'/>"
            "<window id='28361' class='5' style='1' range='210,20,40,14'/>"
            "<window id='28362' class='5' style='1' range='210,40,40,14'/>"
            // The daily-event window: list and two row buttons.
            "<window id='28300' class='1' style='1' range='0,120,800,80'>"
            "<child>28310</child><child>28192</child><child>28193</child></window>"
            "<window id='28310' class='0xC009' style='0x1000001' range='0,0,620,80' cols='1' rows='2'/>"
            "<window id='28192' class='5' style='0' range='640,0,40,14'/>"
            "<window id='28193' class='5' style='0' range='640,40,40,14'/>"
            // The activity board: activities and their row windows, the link page.
            "<window id='16200' class='1' style='1' range='0,200,800,200'>"
            "<child>16201</child><child>16202</child><child>16250</child></window>"
            "<window id='16201' class='0x60009' style='0x1000001' range='0,0,200,120' cols='1' rows='2'/>"
            "<window id='16202' class='1' style='1' range='200,0,100,120'><child>16190</child><child>16191</child></window>"
            "<window id='16190' class='2' style='1' range='0,0,60,20'/>"
            "<window id='16191' class='2' style='1' range='0,60,60,20'/>"
            "<window id='16250' class='1' style='1' range='300,0,500,200'>"
            "<child>16251</child><child>16253</child><child>16254</child><child>16255</child><child>16256</child></window>"
            "<window id='16251' class='0x90009' style='0x1000001' range='0,0,480,80' cols='1' rows='2'/>"
            "<window id='16253' class='5' style='0' range='0,90,40,14'/><window id='16254' class='5' style='0' range='50,90,40,14'/>"
            "<window id='16255' class='5' style='0' range='0,110,40,14'/><window id='16256' class='5' style='0' range='50,110,40,14'/>"
            // Offers and the roulette log.
            "<window id='16400' class='0xF0009' style='0x1000001' range='0,400,300,100' cols='1' rows='2'/>"
            "<window id='16410' class='0x50009' style='0x1000001' range='300,400,400,100' cols='1' rows='2' bcolor='97'/>";
        return xml;
    }
    // Null when the window cannot be opened or has another type, so a wrong class code in the XML
    // shows up as a failed assertion in the test.
    template <class T>
    T* OpenList(int id) {
        return dynamic_cast<T*>(Open(id));
    }
    // Accepts a null parent, so it can be wrapped directly around OpenNamed and the test needs a
    // single check on the result.
    template <class T>
    T* ListIn(CWndBase* parent, int id) {
        return parent ? dynamic_cast<T*>(h_->Wnd().FindChild(parent->handle, id)) : nullptr;
    }
    // Opens a window and stores its handle in the Lua global of the given name. The handle exists
    // only once the window is open, hence the order; a script failure also gives null.
    CWndBase* OpenNamed(int id, const std::string& global) {
        CWndBase* w = Open(id);
        if (!w || !h_->RunLua(global + " = " + std::to_string(w->handle))) return nullptr;
        return w;
    }
    // Counts text lines of the log whose quoted text matches in full, so "Town" does not count
    // "Town Gate". A text with line breaks has to be looked for with HasLine instead.
    int CountText(const std::string& text) const {
        int n = 0;
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind("text", 0) == 0 && line.find("\"" + text + "\"") != std::string::npos) ++n;
        return n;
    }
    // Searches the whole log as one string, so the part may span several lines.
    bool HasLine(const std::string& part) const { return h_->Log().Text().find(part) != std::string::npos; }
    // Counts the shapes drawn at exactly this position. The closing space in the pattern keeps a
    // search for 5,1 from also matching 5,10.
    int ShapesAt(int x, int y) const {
        const std::string at = " at " + std::to_string(x) + "," + std::to_string(y) + " ";
        int n = 0;
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind("shape", 0) == 0 && line.find(at) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace game_controls_test
