// The skill bars against a Python model of the width and percentage, the assist list's entries
// (refusals, updates in place, the count's alignment, the refresh from the character's checks),
// the pet-equipment quantities and count places, the slot-effect texts; a golden frame.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/pet_inlay.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "gfx/font/text_draw.h"
#include "tests/client/ui/game_controls/game_controls_fixture.h"
#include "tests/client/ui/game_controls/table_load_fixture.h"
#include "tests/support/test_support.h"

namespace {

using game_controls_test::GameControlsTest;

// Writes a small set of tables into the current folder and loads them. The result is true only if
// the rows the tests rely on can be found, so a broken fixture shows up in SetUp and not as a
// puzzling failure later.
bool PsLoadTables() {
    using testing_support::WriteFile;
    // The master file names the others, so it is the only one passed to the loader. The pet
    // settings are not part of it and are loaded separately below.
    WriteFile("ps_sys.xml", R"(<root><string sheet="ps_sheet.xml"><load>ps_msg.xml</load></string>)"
                            R"(<item load="ps_items.xml"/><magic load="ps_magic.xml"/></root>)");
    WriteFile("ps_msg.xml", R"(<root><string id="959" text="Lv %d"/><string id="3429" text="Qty"/>)"
                            R"(<string id="3415" text="%s+%d"/><string id="3416" text="%s slot %d"/>)"
                            R"(<string id="3260" text="HP"/><string id="3418" text="Crit"/><string id="520" text="MP"/>)"
                            R"(<string id="1951" text="Heal"/><string id="1952" text="Buff"/></root>)");
    WriteFile("ps_sheet.xml", R"(<root><sheetstring id="1140000001" text2="Gold"/><sheetstring id="1140000005" text2="Potion"/>)"
                              R"(</root>)");
    WriteFile("ps_items.xml", R"(<root><flag __name__="stack" __value__="0x10000000"/>)"
                              R"(<item id="1" type="1" icon="500"/><item id="5" type="27" icon="500" stack="1"/></root>)");
    // Skill 11 carries the flag defined here as 0x80, and skill 10 does not. This pair lets the
    // assist test tell a refused skill from an accepted one.
    WriteFile("ps_magic.xml", R"(<root><flag __name__="noassist" __value__="0x80"/><magic id="10" icon="500"/>)"
                              R"(<magic id="11" icon="500" noassist="1"/></root>)");
    // LoadPetInlaySettings takes no path, so the file has to lie in this folder under the current
    // one.
    std::filesystem::create_directories("setting");
    // The single entry yields both texts checked later: attribute 3 with open count 2 becomes "HP
    // slot 2", while the pairs 70/5 and 3/2 become "Crit+5%" and "HP+2".
    WriteFile("setting/pet_inlay.xml", R"(<root><SlotEffect EffectID="1" SlotAttrib="3" SlotOpenCount="2")"
                                       R"( SlotEffectAttrib1="70" SlotEffectValue1="5" SlotEffectAttrib2="3")"
                                       R"( SlotEffectValue2="2"/></root>)");
    const bool ok = game_controls_test::LoadGameTables("ps_sys.xml");
    LoadPetInlaySettings();
    // The table size must be exactly 1, because the effect test uses number 2 as the first one
    // beyond the end.
    return ok && datas::GetMagicData(11) && datas::GetItemData(5) && PetSlotEffectTable().size() == 1;
}

// Plays the player's character for as long as it lives: tests create it at the point where a
// character should appear. The two registration members cover the bag and the character, while the
// game services are set and cleared in the constructor and destructor.
struct PsCharacter : UiGameServices, UiBagServices, UiOwnCharacterServices {
    UiServiceRegistration<UiBagServices> bagRegistration{this};
    UiServiceRegistration<UiOwnCharacterServices> characterRegistration{this};
    bool present = true;
    int bag = 1234;
    // One set serves both skills and items, so an id in it is unusable as either. Id 10 is used as
    // a skill and id 5 as an item, so the tests do not mix them up.
    std::set<int> unusable;
    PsCharacter() { SetUiGameServices(this); }
    ~PsCharacter() override { SetUiGameServices(nullptr); }
    bool OwnCharacter(UiOwnCharacter*) override { return present; }
    // The same count is given whatever item is asked for. A test changes bag to see when a list
    // asks again.
    int CountBagItem(int) override { return bag; }
    bool CanUseMagic(int id) override { return !unusable.count(id); }
    bool CanUseItemMagic(int id) override { return !unusable.count(id); }
};

// Loads the tables and defines one window for each list under test. The lists are opened by the
// tests themselves, so each starts empty.
class PetSkillTest : public GameControlsTest {
protected:
    void SetUp() override {
        GameControlsTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the tables
        // would still be loaded for a test that is not going to run.
        if (IsSkipped()) return;
        ASSERT_TRUE(PsLoadTables());
        // Windows 13411 and 4 have the same class and the same place and differ only in their id,
        // which lets the quantity test show that the limit depends on the id.
        ASSERT_TRUE(Load("<icon id='330' dir='gc' normal='slot'/><icon id='14211' dir='gc' normal='d1'/>"
                         "<icon id='14212' dir='gc' normal='d2'/><icon id='14213' dir='gc' normal='d3'/>"
                         "<icon id='14214' dir='gc' normal='d4'/><icon id='2383' dir='gc' normal='ov0'/>"
                         "<color id='98' normal='200,200,200,255' focus='255,255,0,255' down='0,255,0,255'/>"
                         "<window id='1' class='0x309' style='0x1000001' range='0,0,320,60' cols='1' rows='2' fcolor='98'/>"
                         "<window id='2' class='0x1009' style='0x1000001' range='0,60,320,60' cols='1' rows='2' fcolor='98'/>"
                         "<window id='13411' class='0x10009' style='0x1000001' range='0,120,320,60' cols='1' rows='2'"
                         " fcolor='98'/>"
                         "<window id='4' class='0x10009' style='0x1000001' range='0,120,320,60' cols='1' rows='2'"
                         " fcolor='98'/>"
                         "<window id='5' class='0x30009' style='0x1000001' range='0,180,320,60' cols='1' rows='2'"
                         " fcolor='98'/>"));
    }
    // The tables go before the base fixture is torn down. GoogleTest also calls this after a
    // skipped SetUp, so the releases can run with nothing loaded.
    void TearDown() override {
        ReleasePetInlaySettings();
        FreeXmlDefine();
        FreeStringTables();
        GameControlsTest::TearDown();
    }
    template <class T>
    T* OpenList(int id) {
        // Gives null both when the window does not open and when it has another class, so callers
        // check the result before using it.
        return dynamic_cast<T*>(Open(id));
    }
    // Returns the first logged text call that drew exactly this text. The quotes belong to the
    // search, so "0" does not match a drawn "1500". If nothing was drawn the result is empty, and
    // a search for a position in it fails as it should.
    std::string TextLine(const std::string& text) const {
        for (const std::string& line : h_->Log().Lines())
            if (line.rfind("text at", 0) == 0 && line.find("\"" + text + "\"") != std::string::npos) return line;
        return "";
    }
};

// Computes the same cases in Python and in C++ and compares the two results as one string, with
// one "width|percentage" line per case.
TEST(SkillBars, WidthAndPercentageEqualAPythonModel) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    // The pairs cover half, empty, a zero maximum and more than full. 48258060 * 89 is 4294967340,
    // just over 32 bits: a wrapped product would give width 0 instead of 89. 67108865 cannot be
    // held exactly by a float, so it tests the rounding.
    const std::pair<uint32_t, uint32_t> cases[] = {{300, 600},       {0, 600},        {5, 0},         {900, 600},
                                                   {48258060, 48258060}, {67108865, 100000000}, {4294967295u, 4294967295u},
                                                   {4294967295u, 1}, {1, 3},         {2, 3}};
    // Python calculates in double precision. Packing a value as 'f' and unpacking it rounds it to
    // a float, and the model does this after every step to match single-precision arithmetic.
    std::string script = "import struct, sys\nf = lambda v: struct.unpack('f', struct.pack('f', v))[0]\nout = []\n";
    for (const auto& [e, m] : cases)
        script += "e, m = " + std::to_string(e) + ", " + std::to_string(m) +
                  "\nout.append('%d|%s' % (e * 89 // m if m else 0, ('%6.2f%%' % f(f(f(e) / f(m)) * 100)) if m else "
                  "'  0.00%'))\n";
    // Joined without a newline at the end, just as the C++ loop below puts newlines only between
    // its lines.
    script += "sys.stdout.write('\\n'.join(out))\n";
    std::string expected;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", script}, &expected), 0);
    std::string ours;
    for (const auto& [e, m] : cases) {
        if (!ours.empty()) ours += "\n";
        // The width is not capped at 89: for 900 of 600 the model gives 900 * 89 / 600, cut to
        // 133, and the function must agree.
        ours += std::to_string(SkillBarWidth(e, m)) + "|" + SkillPercentText(e, m);
    }
    EXPECT_EQ(ours, expected);
    // 300 * 89 / 600 is 44.5, and the integer division cuts it to 44. These two fixed values keep
    // the test from resting on the model alone.
    EXPECT_EQ(SkillBarWidth(300, 600), 44);
    // The number is padded to six places, hence the space before 50.00.
    EXPECT_EQ(SkillPercentText(300, 600), " 50.00%");
}

TEST_F(PetSkillTest, SkillRowFillsItsBarAndShowsThePercentage) {
    auto* list = OpenList<CWndSkillList>(1);
    ASSERT_NE(list, nullptr);
    list->AddItem(kListItemText, "Fire", 0);
    // The second field is the 7 expected as text below, and the last two are the value and the
    // maximum of the bar. The row is handed to the list and not deleted here.
    list->SetItemData(0, new SkillListRow{1, 7, 300, 600});
    // Cleared so that the searches below see only what this one frame draws.
    h_->Log().Clear();
    h_->Frame();
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(0, &l, &t, &r, &b));
    const std::string log = h_->Log().Text();
    // The bar is drawn through a clip whose width is SkillBarWidth(300, 600), that is 44, at a
    // fixed offset from the row's corner.
    EXPECT_NE(log.find("clip set " + std::to_string(l + 138) + "," + std::to_string(t + 12) + " 44x11"), std::string::npos)
        << log;
    // The comma after the number closes it, so a longer coordinate beginning with the same digits
    // cannot match.
    EXPECT_NE(TextLine(" 50.00%").find("at " + std::to_string(l + 161) + ","), std::string::npos);
    EXPECT_NE(TextLine("7"), "");
    EXPECT_NE(TextLine("LV"), "");
}

// SetEntry returns -2 when it refuses, -1 when it adds a row, and otherwise the index of the row
// it changed. The steps build on each other: refusals on an empty list, two additions, then
// updates.
TEST_F(PetSkillTest, AssistEntriesRefuseUpdateAndRefresh) {
    auto* list = OpenList<CWndAssistList>(2);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->labels[0], "Heal");
    EXPECT_EQ(list->SetEntry(1, 10, 0x11, -1), -2) << "no own character";
    // Created only now, because the call above must be refused for want of a character. From here
    // on, refusals come from the entry itself.
    PsCharacter own;
    EXPECT_EQ(list->SetEntry(1, 99, 0, -1), -2) << "unknown skill";
    EXPECT_EQ(list->SetEntry(1, 11, 0, -1), -2) << "flag 0x80";
    EXPECT_EQ(list->SetEntry(2, 77, 0, -1), -2) << "unknown item";
    EXPECT_EQ(list->SetEntry(3, 1, 0, -1), -2) << "unknown kind";
    // The same skill is accepted two lines below with index -1, so here it is the index that
    // causes the refusal.
    EXPECT_EQ(list->SetEntry(1, 10, 0x11, 0), -2) << "an index that names no row";
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(list->SetEntry(1, 10, 0x11, -1), -1);
    EXPECT_EQ(list->SetEntry(2, 1, 0x1000, -1), -1);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->SetEntry(1, 10, 0x100, -1), 0) << "the same (kind, id) updates its row";
    EXPECT_EQ(list->GetItemCount(), 2);
    // The new flags replace the old 0x11; they are not combined with it.
    EXPECT_EQ(static_cast<AssistRow*>(list->GetItemData(0))->flags, 0x100);
    EXPECT_EQ(list->SetEntry(2, 5, 0, 1), 1) << "an index reuses that row";
    EXPECT_EQ(static_cast<AssistRow*>(list->GetItemData(1))->id, 5);
    // Item 5 is already in row 1, yet the bad index is refused and the match by kind and id does
    // not rescue it.
    EXPECT_EQ(list->SetEntry(2, 5, 0, 7), -2);
    h_->Log().Clear();
    h_->Frame();
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(1, &l, &t, &r, &b));
    // The count is measured in the font it is drawn with, since its width decides where it starts.
    // PopFont then undoes the change.
    Painter().GetFont();
    Painter().SetFont(3);
    const int w = GetTextWidth("1234", false);
    Painter().PopFont();
    // The text is right-aligned: it starts its own width before l + 36, so that its end stays
    // there for any number of digits.
    EXPECT_NE(TextLine("1234").find("at " + std::to_string(l + 36 - w) + ","), std::string::npos) << TextLine("1234");
    EXPECT_EQ(TextLine("0"), "") << "a skill shows no count";
    // Refresh: unusable entries are disabled and item counts recounted.
    own.unusable = {10};
    own.bag = 3;
    // The new bag count and the unusable skill reach the rows through this call, which writes
    // disabled and count into each.
    list->Refresh();
    EXPECT_EQ(static_cast<AssistRow*>(list->GetItemData(0))->disabled, 1);
    EXPECT_EQ(static_cast<AssistRow*>(list->GetItemData(1))->disabled, 0);
    EXPECT_EQ(static_cast<AssistRow*>(list->GetItemData(1))->count, 3);
    h_->Log().Clear();
    h_->Frame();
    EXPECT_NE(h_->Log().Text().find("level"), std::string::npos) << "the disabled entry's pictures are greyed";
}

// Runs the same steps on both windows. Navigate with 2 raises the selected row's quantity by one,
// and with 1 lowers it by one.
TEST_F(PetSkillTest, EquipmentQuantitiesStopAtTheirLimits) {
    for (int id : {13411, 4}) {
        SCOPED_TRACE(id);
        auto* list = OpenList<CWndEquipPetUseList>(id);
        ASSERT_NE(list, nullptr);
        list->AddItem(kListItemText, "", 0);
        // Starting at 1999, two steps up would reach 2001. Window 13411 stops at 2000, while
        // window 4 goes on, still below the row's 2500.
        list->SetItemData(0, new SaleRow{1, 1999, 2500, 10});
        list->AddItem(kListItemText, "", 0);
        list->SetItemData(1, new SaleRow{1, -1, 7, 10});
        list->SetSel(0, true, false);
        EXPECT_TRUE(list->Navigate(2, 0, 0));
        EXPECT_TRUE(list->Navigate(2, 0, 0));
        EXPECT_EQ(list->RowAt(0)->quantity, id == 13411 ? 2000 : 2001);
        // The quantity is also mirrored in the selected item's user data, so both must be changed
        // together.
        EXPECT_EQ(GetSelItemUserData(*list), list->RowAt(0)->quantity);
        // 3000 steps are more than either quantity, so the last ones press against the lower
        // limit, which must hold at 0 and not slide on to -1, the value with a meaning of its own.
        for (int i = 0; i < 3000; ++i) list->Navigate(1, 0, 0);
        EXPECT_EQ(list->RowAt(0)->quantity, 0);
        list->SetSel(1, true, false);
        list->Navigate(2, 0, 0);
        EXPECT_EQ(list->RowAt(1)->quantity, -1) << "-1 is never changed";
        h_->Wnd().DestroyWnd(list->handle);
    }
}

TEST_F(PetSkillTest, EquipmentCountsAndSlotEffectTexts) {
    auto* list = OpenList<CWndEquipPetUseList>(4);
    ASSERT_NE(list, nullptr);
    list->AddItem(kListItemText, "", 0);
    list->SetItemData(0, new SaleRow{1, 2, 7, 10});
    list->AddItem(kListItemText, "", 0);
    list->SetItemData(1, new SaleRow{1, -1, 1500, 10});
    h_->Log().Clear();
    h_->Frame();
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(list->GetItemRect(0, &l, &t, &r, &b));
    // The count's place depends on its value: 7 starts 29 pixels into the row, but 1500 starts at
    // 11. Both are fixed offsets, not taken from a measured text width.
    EXPECT_NE(TextLine("7").find("at " + std::to_string(l + 29) + "," + std::to_string(t + 26)), std::string::npos);
    // The same variables now take the second row's corner, so the checks for the first row have to
    // stand above this line.
    ASSERT_TRUE(list->GetItemRect(1, &l, &t, &r, &b));
    EXPECT_NE(TextLine("1500").find("at " + std::to_string(l + 11) + "," + std::to_string(t + 26)), std::string::npos);
    std::string slot, effects;
    // Effects are numbered from 1. With one entry loaded, both 0 and 2 are out of range.
    ASSERT_TRUE(FormatPetSlotEffect(1, &slot, &effects));
    EXPECT_EQ(slot, "HP slot 2");
    // Attribute 70 gets a percent sign and attribute 3 does not. The order also differs from the
    // file, where 70 comes first.
    EXPECT_EQ(effects, "HP+2,Crit+5%");
    EXPECT_FALSE(FormatPetSlotEffect(0, &slot, &effects));
    EXPECT_FALSE(FormatPetSlotEffect(2, &slot, &effects)) << "beyond the number of entries";
    // The string held "HP slot 2" before, so a failed call leaves no old text behind.
    EXPECT_EQ(slot, "");
    EXPECT_EQ(GetPetInlayAttrTextId(8), 520);
    // An attribute without a text of its own falls back to this id.
    EXPECT_EQ(GetPetInlayAttrTextId(99), 3259);
}

TEST_F(PetSkillTest, GoldenSkillAssistEquipmentAndEffects) {
    // Text is part of the compared picture, so without the fonts the comparison would say nothing
    // about the lists.
    if (!LoadFont()) GTEST_SKIP() << "font packages missing";
    PsCharacter own;
    // Item 5 is made unusable so that the picture contains a disabled assist row next to a usable
    // one; Refresh below applies it.
    own.unusable = {5};
    auto* skills = OpenList<CWndSkillList>(1);
    auto* assist = OpenList<CWndAssistList>(2);
    auto* equip = OpenList<CWndEquipPetUseList>(4);
    auto* effects = OpenList<CWndEPNewAchieveList>(5);
    ASSERT_TRUE(skills && assist && equip && effects);
    skills->AddItem(kListItemText, "Fire", 500);
    skills->SetItemData(0, new SkillListRow{1, 7, 300, 600});
    skills->AddItem(kListItemText, "Ice", 500);
    // A maximum of 0 puts the division guard into the picture: the bar has width 0 and the text
    // reads 0.00%.
    skills->SetItemData(1, new SkillListRow{2, 1, 5, 0});
    assist->SetEntry(1, 10, 0x1011, -1);
    assist->SetEntry(2, 5, 0x100, -1);
    assist->Refresh();
    equip->AddItem(kListItemText, "", 0);
    equip->SetItemData(0, new SaleRow{1, 3, 7, 10});
    effects->AddItem(kListItemText, "", 0);
    effects->SetItemData(0, new EPAchieveRow{1, 1});
    h_->Frame();
    EXPECT_TRUE(h_->ExpectGolden("game_pet_skill_lists"));
}

}  // namespace
