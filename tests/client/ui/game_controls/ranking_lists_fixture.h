// Tables, windows and a fake record service of the ranking-list tests: achievements of two
// pages (one disabled, one hidden), crowns, prestige ranks, a contribution, the texts the rows
// show; one window per list with a colour set whose focus entry the tests know.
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
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"
#include "tests/client/ui/game_controls/table_load_fixture.h"
#include "tests/support/test_support.h"

namespace game_controls_test {

// Writes a system file that names the other table files, then those files, and loads them all
// through that one name. The tables are tied together by id: a sheet id ends in the id of the
// record it names, so 1010000003 gives achievement 3 the name Hero and 1090000002 gives crown 2
// the name Champion. The result is true when the load succeeded and achievement 9 and crown 2 can
// be looked up.
inline bool LoadRankingTables() {
    using testing_support::WriteFile;
    WriteFile("rk_sys.xml", R"(<root><string sheet="rk_sheet.xml"><load>rk_msg.xml</load></string>)"
                            R"(<item load="rk_items.xml"/><achievement load="rk_ach.xml"/><crown load="rk_crown.xml"/>)"
                            R"(<prestige load="rk_prestige.xml"/><gcontrib load="rk_contrib.xml"/></root>)");
    // These are format strings as well as plain texts: a progress of 50 put into text 2874 gives
    // 50%, and 160 put into text 2977 gives "160 and up".
    WriteFile("rk_msg.xml", R"(<root><string id="2874" text="%d%%"/><string id="2913" text="Worn"/>)"
                            R"(<string id="2925" text="Reached"/><string id="2972" text="Rank 2"/>)"
                            R"(<string id="2976" text="Beginner"/><string id="2977" text="%d and up"/>)"
                            R"(<string id="2018" text="Nobody"/><string id="1033" text="Mage"/>)"
                            R"(<string id="1758" text="Total %d"/><string id="1759" text="%s x%d"/>)"
                            R"(<string id="1760" text="%d/%d"/></root>)");
    WriteFile("rk_sheet.xml", R"(<root><sheetstring id="1140000001" text2="Gold"/>)"
                              R"(<sheetstring id="1010000003" text1="Battle" text2="Solo" text3="Hero"/>)"
                              R"(<sheetstring id="1010000004" text1="Battle" text2="Solo" text3="Off"/>)"
                              R"(<sheetstring id="1010000005" text1="Battle" text2="Solo" text3="Walker"/>)"
                              R"(<sheetstring id="1010000006" text1="Battle" text2="Solo" text3="Hidden"/>)"
                              R"(<sheetstring id="1010000007" text1="Battle" text2="Duo" text3="Pair"/>)"
                              R"(<sheetstring id="1010000009" text1="Battle" text2="Solo" text3="Sage"/>)"
                              R"(<sheetstring id="1090000002" text1="Champion" text2="Lord"/>)"
                              R"(<sheetstring id="1240000004" text1="Brave"/><sheetstring id="1240000006" text1="Bold"/>)"
                              R"(</root>)");
    WriteFile("rk_items.xml", R"(<root><item id="1" type="1" icon="500"/></root>)");
    // A fill of the page (Battle, Solo) is left with ids 3, 5 and 9: id 4 is disabled, id 6 has
    // visible 0 and id 7 has another sub type. Id 9 shows that visible 2 counts as visible as
    // well. The special_name 2 of id 3 leads to the crown Champion.
    WriteFile("rk_ach.xml", R"(<root><achievement id="3" main_type="1" sub_type="2" ach_points="10" visible="1")"
                            R"( special_name="2"/>)"
                            R"(<achievement id="4" main_type="1" sub_type="2" visible="1" ach_disable="1"/>)"
                            R"(<achievement id="5" main_type="1" sub_type="2" visible="1" ach_points="5"/>)"
                            R"(<achievement id="6" main_type="1" sub_type="2" visible="0"/>)"
                            R"(<achievement id="7" main_type="1" sub_type="3" visible="1"/>)"
                            R"(<achievement id="9" main_type="1" sub_type="2" visible="2" special_name="1024"/></root>)");
    // Crown 2 is the one entry, so a row with crown id 1024 finds no record here.
    WriteFile("rk_crown.xml", R"(<root><crown id="2" prestige="50" value="3"/></root>)");
    WriteFile("rk_prestige.xml", R"(<root><prestige id="4" prestige_value="40"/><prestige id="6" prestige_value="60"/>)"
                                 R"(</root>)");
    WriteFile("rk_contrib.xml", R"(<root><gcontrib id="1" item="1" num="1" fame="3"/></root>)");
    const bool ok = LoadGameTables("rk_sys.xml");
    return ok && datas::GetAchievementData(9) && datas::GetCrownData(2);
}

// The world-boss records and an own character with achievement values; `player = true` makes the
// own character exist (registers it), `player = false` takes it away.
struct FakeRecordServices : UiRecordServices, UiOwnCharacterServices {
    // Lets a test write "s.player = true" as if it were a plain flag, while the assignment really
    // creates or destroys a registration of the owner as the own character.
    struct Presence {
        FakeRecordServices* owner;
        std::unique_ptr<UiServiceRegistration<UiOwnCharacterServices>> registration;
        Presence& operator=(bool on) {
            // The old registration is destroyed before a new one is built, so two of them do not
            // exist at once even when true is assigned twice.
            registration.reset();
            if (on) registration = std::make_unique<UiServiceRegistration<UiOwnCharacterServices>>(owner);
            return *this;
        }
    };
    UiServiceRegistration<UiRecordServices> registration{this};
    // Starts without a registration: a new fake offers the record services at once, but has no own
    // character until a test assigns true.
    Presence player{this, nullptr};
    std::set<int> flags;
    std::map<int, int> news, progress;
    std::vector<WorldBossInfoRecord> bosses;
    std::vector<int> asked;
    bool CanUseMagic(int) override { return true; }
    bool CanUseItemMagic(int) override { return true; }
    bool IsMagicLearned(int) override { return false; }
    bool AchievementFlag(int id) override { return flags.count(id) != 0; }
    // The lookup by count comes first because operator[] would insert a zero for an unknown id.
    int AchievementNew(int id) override { return news.count(id) ? news[id] : 0; }
    int AchievementProgress(int id) override { return progress.count(id) ? progress[id] : 0; }
    int WorldBossCount() override { return static_cast<int>(bosses.size()); }
    bool WorldBossRecord(int i, WorldBossInfoRecord* out) override {
        // Noted before the range check, so a list that asks beyond the end is caught by the tests
        // as well.
        asked.push_back(i);
        // On a bad index the caller's record stays as it was.
        if (i < 0 || i >= static_cast<int>(bosses.size())) return false;
        *out = bosses[static_cast<size_t>(i)];
        return true;
    }
};

class RankingListsTest : public GameControlsTest {
protected:
    // The order matters: the harness has to exist before the shape system and the windows, and the
    // tables are loaded before any list can look up its texts.
    void SetUp() override {
        // The skip leaves SetUp here and the test body does not run, but googletest still calls
        // TearDown.
        if (!icon_test::HaveIconFixtures()) GTEST_SKIP() << "python3 with PIL missing";
        ASSERT_TRUE(icon_test::MakeIconBoxes(folder_.dir.path(), Boxes()));
        h_ = std::make_unique<ui_harness::UiHarness>(800, 600);
        InitShapeSystem("shape");
        ASSERT_TRUE(LoadRankingTables());
        // Colour 98 is the text colour set of all the lists, and its focus entry 255,255,0 is the
        // value FocusRgb returns; change the two together.
        std::string xml = "<icon id='14600' dir='gc' normal='ov0'/><icon id='2321' dir='gc' normal='ov1'/>"
                          "<color id='97' normal='0,0,0,0' focus='40,60,160,255' down='120,30,30,255'/>"
                          "<color id='98' normal='200,200,200,255' focus='255,255,0,255' down='0,255,0,255'/>";
        // Lists 30100.. in a column of pages: kind, y, rows.
        const struct {
            int id;
            const char* kind;
            // The ranges are stacked without overlap and end at the screen height, 540 + 60 = 600,
            // so a test can open several lists and draw them in one frame. Most rows are 20 pixels
            // high, for example 40 / 2 or 240 / 12; the contribution list has a single row of 60.
            int y, h, rows;
        } lists[] = {{30100, "0x7009", 0, 40, 2},   {30101, "0xA009", 40, 40, 2},  {30102, "0x6009", 80, 40, 2},
                     {30103, "0x8009", 120, 40, 2}, {30104, "0xF09", 160, 40, 2},  {30105, "0xD009", 200, 40, 2},
                     {30106, "0xE0009", 240, 240, 12}, {30107, "0xD0009", 480, 60, 3}, {30108, "0xE09", 540, 60, 1}};
        for (const auto& l : lists)
            xml += "<window id='" + std::to_string(l.id) + "' class='" + l.kind + "' style='0x1000001' range='0," +
                   std::to_string(l.y) + ",800," + std::to_string(l.h) + "' cols='1' rows='" + std::to_string(l.rows) +
                   "' bcolor='97' fcolor='98'/>";
        ASSERT_TRUE(Load(xml));
    }
    void TearDown() override {
        FreeXmlDefine();
        // Matters beyond this fixture: a plain test in the same program expects an empty label
        // because text 2977 is not loaded.
        FreeStringTables();
        GameControlsTest::TearDown();
    }
    // Gives null both when the window does not open and when its class creates another type than
    // T, so tests check the pointer before using it.
    template <class T>
    T* OpenList(int id) {
        return dynamic_cast<T*>(Open(id));
    }
    template <class R>
    static void AddRow(CWndList* list, R* record) {
        // The count before the insertion is the index of the row about to be appended. Callers
        // pass a newly allocated record for every row and do not touch it afterwards.
        const int row = list->GetItemCount();
        list->AddItem(kListItemText, "", 0);
        list->SetItemData(row, record);
    }
    static uint32_t FocusRgb() { return 0xFFFF00; }
    // The draw log writes colours as four hex digits of a 16-bit value, so an expected RGB colour
    // has to be packed the same way before it is compared.
    static std::string Hex565(uint32_t rgb) {
        char s[8];
        std::snprintf(s, sizeof s, "%04X", Rgb565(rgb));
        return s;
    }
    // A text line drawn with the text, whose attributes include the given part.
    bool HasText(const std::string& part, const std::string& text) const {
        // The text is searched with its quotes, so "10" does not match a drawn "100"; an empty
        // part accepts any attributes.
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind("text at", 0) == 0 && line.find("\"" + text + "\"") != std::string::npos &&
                line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Counts over the whole log, so the log must be cleared before the frame under test or earlier
    // frames count too.
    int CountText(const std::string& text) const {
        int n = 0;
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind("text at", 0) == 0 && line.find("\"" + text + "\"") != std::string::npos) ++n;
        return n;
    }
    bool HasTextAt(int x, int y, const std::string& text) const {
        // The space at the end closes the y value; without it a search for y 4 would also match y
        // 47.
        return HasText("text at " + std::to_string(x) + "," + std::to_string(y) + " ", text);
    }
    int TextY(const std::string& text) const {
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind("text at", 0) == 0 && line.find("\"" + text + "\"") != std::string::npos) {
                // The line starts with "text at x,y", so its first comma is the one between the
                // coordinates even if the drawn text has commas. stoi stops at the space after y.
                const size_t comma = line.find(',');
                return std::stoi(line.substr(comma + 1));
            }
        return -1;
    }
};

}  // namespace game_controls_test
