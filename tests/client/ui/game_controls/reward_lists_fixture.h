// Tables, windows and a fake progression service of the reward-list tests: login and online
// reward days, items with and without pictures, the texts of the rows and claim buttons; the
// activity board with its button pages, the battle-pass window with its progress bars and the
// reward-condition window; a fake whose module states follow the reward-module rule.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/wnd/game_services.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"
#include "tests/client/ui/game_controls/table_load_fixture.h"
#include "tests/support/test_support.h"

namespace game_controls_test {

// Works like the loader of the ranking tables: one system file names the rest, and the result also
// needs an item, the last login gift and the online gift to be found.
inline bool LoadRewardTables() {
    using testing_support::WriteFile;
    WriteFile("rw_sys.xml", R"(<root><string sheet="rw_sheet.xml"><load>rw_msg.xml</load></string>)"
                            R"(<item load="rw_items.xml"/><logingift load="rw_login.xml"/>)"
                            R"(<onlinegift load="rw_online.xml"/></root>)");
    // Text 4100 takes one number, while 4101 holds %s and %n, which printf would read as pointers;
    // the two must not be formatted with the same arguments.
    WriteFile("rw_msg.xml", R"(<root><string id="3829" text="Day %d/%d"/><string id="3828" text="%d min"/>)"
                            R"(<string id="3257" text="Claim"/><string id="3258" text="Claimed"/>)"
                            R"(<string id="3887" text="Win %s %d times"/><string id="3888" text="Use %s x%d"/>)"
                            R"(<string id="1203" text="Arena"/><string id="4100" text="Log in %d days"/>)"
                            R"(<string id="4101" text="Bad %s %n"/></root>)");
    // The trailing space in "Fine " separates the two parts of the name when they are joined to
    // "Fine Sword".
    WriteFile("rw_sheet.xml", R"(<root><sheetstring id="1140000001" text2="Gold"/>)"
                              R"(<sheetstring id="1140000002" text1="Fine " text2="Sword"/>)"
                              R"(<sheetstring id="1140000005" text2="Potion"/></root>)");
    // Item 5 sets the stack attribute that the flag element defines. RewardXml has icons 501 and
    // 502 for items 2 and 5, but none with the id 999 of item 6.
    WriteFile("rw_items.xml", R"(<root><flag __name__="stack" __value__="0x10000000"/>)"
                              R"(<item id="1" type="1" icon="500" quality_color="4"/>)"
                              R"(<item id="2" type="2" icon="501"/>)"
                              R"(<item id="5" type="27" icon="502" stack="1"/>)"
                              R"(<item id="6" type="2" icon="999"/></root>)");
    // The gifts hold the edge cases: gift 1 announces five items but names three, and gift 2 names
    // item 7, which is not in the item table, and item -1 with a number.
    WriteFile("rw_login.xml", R"(<root><logingift id="1" days="3" gift_count="5" item1="1" num1="2" item2="2")"
                              R"( num2="1" item3="5" num3="30"/>)"
                              R"(<logingift id="2" days="7" gift_count="2" item1="7" num1="4" item2="-1" num2="9"/>)"
                              R"(</root>)");
    WriteFile("rw_online.xml", R"(<root><onlinegift id="1" OnlineMinute="30" gift_count="1" item1="2" num1="1"/>)"
                               R"(</root>)");
    const bool ok = LoadGameTables("rw_sys.xml");
    return ok && datas::GetItemData(1) && datas::GetLoginGiftData(2) && datas::GetOnlineGiftData(1);
}

// Modules 2 and 6 with a counted value and a claimed mask (their states by the reward-module
// rule), the battle pass, task values by (kind, id), condition progress and notices; claims and
// selections are recorded.
struct FakeRewardServices : UiProgressionServices {
    // Registers the fake for as long as the object lives, so a test just declares one before it
    // draws or claims.
    UiServiceRegistration<UiProgressionServices> registration{this};
    bool module = true;
    // Chosen to lie between the two login gifts: 5 counted days are enough for the gift of 3 days
    // but not for the one of 7.
    int counted = 5;
    uint32_t mask = 0;
    UiBattlePass pass;
    // A pair that is not listed reads as 0, so a test enters just the tasks that have progress.
    std::map<std::pair<int, int>, int> taskValues;
    std::map<std::pair<int, int>, std::pair<uint64_t, uint8_t>> progress;
    std::set<int> notices;
    std::vector<std::pair<int, int>> claims;
    std::vector<int> selected;
    // Keeps the order of the calls and repeated kinds, so a test can see which kinds were asked
    // for and how often.
    std::vector<int> taskKindsAsked;

    // The module number is ignored: both modules share one count, and it is written even when the
    // result says that the module is absent.
    bool ModuleCount(int, int* c) override {
        *c = counted;
        return module;
    }
    // The state is not stored but worked out anew on each call, from the requirement in the loaded
    // tables, the count and the mask. A test that changes counted or mask therefore sees the new
    // state at once, and the fake cannot drift from the rule the lists use.
    int ModuleRewardState(int kind, int id) override {
        RewardDayGift gift;
        GetRewardDayGift(kind, id, &gift);
        return RewardModuleState(counted, gift.required, mask, id);
    }
    // The comma operator copies the pass first and then returns true, so the battle pass is always
    // present here.
    bool BattlePass(UiBattlePass* out) override { return *out = pass, true; }
    int BattlePassTaskValue(int kind, int id) override {
        taskKindsAsked.push_back(kind);
        // Uses find, because operator[] would add an entry for every task asked about.
        const auto it = taskValues.find({kind, id});
        return it == taskValues.end() ? 0 : it->second;
    }
    bool RewardProgress(int a, int c, uint64_t* value, uint8_t* claimed) override {
        const auto it = progress.find({a, c});
        // An unknown pair returns false and leaves both output values untouched.
        if (it == progress.end()) return false;
        *value = it->second.first, *claimed = it->second.second;
        return true;
    }
    // Records the claim and nothing else: the mask and the progress stay as they are, so a test
    // that wants the claimed state afterwards has to set it itself.
    void ClaimReward(int a, int c) override { claims.emplace_back(a, c); }
    void SelectActivity(int a) override { selected.push_back(a); }
    bool HasRewardNotice(int a) override { return notices.count(a) != 0; }
};

class RewardListsTest : public GameControlsTest {
protected:
    void SetUp() override {
        StartScreenWithTables(800, 600, &LoadRewardTables);
        // A skip or a fatal assertion inside the helper returns from the helper alone, so SetUp
        // has to check for both before it loads windows.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(Load(RewardXml()));
    }
    // Builds the window tree with parents naming their children by id. Each list stands beside a
    // page of buttons or bars whose positions follow the rows: the login list is 120 high with 2
    // rows, so a row takes 60 pixels, and its buttons lie at y 20 and y 80, exactly one row apart.
    static std::string RewardXml() {
        // Windows 16741 and 16742 form a small button that no parent here lists as a child, unlike
        // the buttons of the activity board. The two bars under 16521 match the two rows of the
        // task list.
        return "<icon id='501' dir='gc' normal='d5'/><icon id='502' dir='gc' normal='d6'/>"
               "<icon id='16201' dir='gc' normal='c2'/><icon id='16515' dir='gc' normal='f1'/>"
               "<icon id='16516' dir='gc' normal='ov0'/><icon id='16518' dir='gc' normal='lock'/>"
               "<icon id='16522' dir='gc' normal='d1'/><icon id='16523' dir='gc' normal='d2'/>"
               "<icon id='16664' dir='gc' normal='f3'/><icon id='16667' dir='gc' normal='q4' attrib='2'/>"
               "<icon id='16300' dir='gc' normal='mini'/><icon id='700' dir='gc' normal='d3'/>"
               "<icon id='701' dir='gc' normal='d4'/>"
               // The activity board: login list and its button page, online list and its page.
               "<window id='16200' class='1' style='1' range='0,0,540,200'>"
               "<child>16210</child><child>16211</child><child>16230</child><child>16231</child></window>"
               "<window id='16210' class='0x70009' style='0x1000001' range='0,0,400,120' cols='1' rows='2'/>"
               "<window id='16211' class='1' style='1' range='420,0,100,120'>"
               "<child>16221</child><child>16222</child></window>"
               "<window id='16221' class='5' style='0' range='0,20,60,14'/>"
               "<window id='16222' class='5' style='0' range='0,80,60,14'/>"
               "<window id='16230' class='0x80009' style='0x1000001' range='0,130,400,60' cols='1' rows='1'/>"
               "<window id='16231' class='1' style='1' range='420,130,100,60'><child>16241</child></window>"
               "<window id='16241' class='5' style='0' range='0,20,60,14'/>"
               // The battle-pass window: prizes, tasks and the task bars.
               "<window id='16500' class='1' style='1' range='0,200,560,280'>"
               "<child>16510</child><child>16520</child><child>16521</child></window>"
               "<window id='16510' class='0xB0009' style='0x1000001' range='0,0,60,270' cols='1' rows='1'/>"
               "<window id='16520' class='0xC0009' style='0x1000001' range='70,0,480,100' cols='1' rows='2'/>"
               "<window id='16521' class='1' style='1' range='70,110,300,40'>"
               "<child>16524</child><child>16525</child></window>"
               "<window id='16524' class='7' style='0' range='0,0,200,8' picon='16616'/>"
               "<window id='16525' class='7' style='0' range='0,20,200,8' picon='16616'/>"
               // The reward-condition window: activities, conditions and the row button.
               "<window id='16730' class='1' style='1' range='0,0,800,600'>"
               "<child>16732</child><child>16740</child></window>"
               "<window id='16732' class='0x200009' style='0x1000001' range='580,200,200,200' cols='1' rows='2'/>"
               "<window id='16740' class='0x100009' style='0x1000001' range='0,490,560,100' cols='1' rows='2'/>"
               "<window id='16741' class='5' style='1' range='0,0,50,14'><child>16742</child></window>"
               "<window id='16742' class='2' style='1' range='2,2,10,10'/>";
    }
    // Searches below the given parent by its handle. A null parent, an unknown id and a window of
    // another class all give null, so one check in the test covers them.
    template <class T>
    T* ListIn(CWndBase* parent, int id) {
        return parent ? dynamic_cast<T*>(h_->Wnd().FindChild(parent->handle, id)) : nullptr;
    }
    // Opens the window and stores its handle in a Lua global, so that scripts can reach the window
    // under that name. Null means that the window did not open or that the Lua assignment failed.
    CWndBase* OpenNamed(int id, const std::string& global) {
        CWndBase* w = Open(id);
        if (!w || !h_->RunLua(global + " = " + std::to_string(w->handle))) return nullptr;
        return w;
    }
    // Shape lines drawn at (x, y).
    int ShapesAt(int x, int y) const {
        // The spaces on both sides make the match exact: " at 5,2 " is not found in a line at
        // 5,20.
        const std::string at = " at " + std::to_string(x) + "," + std::to_string(y) + " ";
        int n = 0;
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind("shape", 0) == 0 && line.find(at) != std::string::npos) ++n;
        return n;
    }
    // The lines from the first "level" line to the shape after it, at (x, y).
    bool DimmedAt(int x, int y) const {
        const std::string at = " at " + std::to_string(x) + "," + std::to_string(y) + " ";
        const auto& lines = h_->Log().Lines();
        // Written as i + 1 < size because size() - 1 would wrap round to a huge number on an empty
        // log. Just directly neighbouring lines count: any line between the level and the shape
        // breaks the match.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].rfind("level", 0) == 0 && lines[i + 1].rfind("shape", 0) == 0 &&
                lines[i + 1].find(at) != std::string::npos)
                return true;
        return false;
    }
};

}  // namespace game_controls_test
