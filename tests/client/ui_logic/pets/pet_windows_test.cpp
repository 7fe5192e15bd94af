// The own pet's windows and rows: the resurrection prices by level band; the dead pets listed in
// slot order (the carried items with their rented part before the bag) and resurrected all at
// once or by the selected row through the choice window; the suit choice sent as out-id 350; the
// pet window's stat colours against their bases, stars, live values and picture; the pet commands
// with the answer to the pet-aspect question over the pet. Every request is read from the capture
// sink and accepted by the local server's decoder.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "client/data/tables/npc_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/pets/pet_windows.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "gfx/things/things_manager.h"
#include "tests/support/test_support.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace pet_windows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::WindowLogicHarness;
using namespace pets;

constexpr int kPetItem = 9101, kOtherItem = 9102;
constexpr uint32_t kPetServerId = 60001, kPetRecord = 12;

// The pet window, the resurrection window (its list with two columns and the two buttons that
// open the choice), the choice window (943 with its confirm and cancel buttons) and a suit list.
const char* const kWindows = R"(window 880 size=400,300
  controls 881 class=2 at=0,0 size=100,16
  controls 883 class=2 at=110,0 size=40,16
  controls 884-886 class=7 at=0,20 size=100,8 step=0,10
  controls 887 class=1 at=300,0 size=50,50
  controls 904-919 class=2 at=0,60 size=40,12 step=0,13
  controls 920-922 class=1 at=200,60 size=20,20 step=22,0
  controls 923-925 class=7 at=200,90 size=60,8 step=0,10
  controls 926 class=5 at=200,130 size=60,16
  controls 16002-16011 class=1 at=200,150 size=10,10 step=12,0
window 2960 size=300,200
  controls 2964 class=9 style=0x5000001 at=0,0 size=200,150 cols=2 rows=10
  controls 2968-2969 class=5 at=0,160 size=60,16 step=70,0
window 943 size=100,60
  controls 945-946 class=5 at=0,40 size=40,16 step=50,0
window 3450 size=100,100
  controls 3451 class=9 at=0,0 size=100,100
icon id=321 dir=wnd normal=a
icon id=322 dir=wnd normal=a
icon id=323 dir=wnd normal=a
icon id=5120 dir=wnd normal=a
icon id=7501 dir=wnd normal=a
icon id=11597 dir=wnd normal=a
)";

// The head icons of the pet-aspect answers are map objects over the pet.
const char* const kThings = "[OBJECT]\nSequence = 699\nProcess = 2\n[OBJECT]\nSequence = 700\nProcess = 2\n"
                            "[OBJECT]\nSequence = 701\nProcess = 2\n";

class PetWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.GenerateWindows(kWindows));
        h.EnterOwnCharacter(1001, "Aster");
        h.UseTexts({3454, 3455, 3456, 3457});
        for (const TableSpec* t : kTables) t->store->Allocate(size_t(t->max));
        h.AddItemRecord(kPetItem, 23, 4400);
        testing_support::WriteFile(dir / "objects.def", kThings);
        ASSERT_EQ(LoadThingsFile((dir / "objects.def").c_str()), 0);
        ASSERT_TRUE(h.Run("function CreatePetInfoWnd() end"));
        capture.clear();
    }
    void TearDown() override {
        FreeAllThings();
        for (const TableSpec* t : kTables) t->store->Release();
    }
    template <class R>
    static R& Add(const TableSpec& table, int id) {
        auto* d = static_cast<R*>(table.store->NewRecord());
        table.store->Place(id, d);
        return *d;
    }
    // The frames sent since the last call, as hex, after the local server decoded them.
    std::vector<std::string> Sent() {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
        std::vector<std::string> hex;
        for (const auto& frame : frames) hex.push_back(testing_support::Hex(frame));
        return hex;
    }
    // A pet item (life `life`, level `level`) named `name` in an own slot.
    CItem* PutPet(int slot, int32_t life, uint32_t level, const char* name, int itemId = kPetItem) {
        CItem* pet = h.SummonPet(slot, 0x300000000 + uint64_t(slot), itemId, 0, name);
        h.stage().Objects().OwnPet() = {};
        if (!pet) return nullptr;
        pet->header.count = life;
        pet->pet.level = level;
        pet->pet.head[0] = kPetRecord;
        return pet;
    }
    // The summoned pet's map object.
    CCharObject* PetObject() {
        CSprite* o = h.sprites().CreateBareObject(0x80000102, 0, 0, 0, 0, 0);
        if (!o) return nullptr;
        h.sprites().RegisterServerId(kPetServerId, o->handle);
        return o->AsCharObject();
    }
    CWndBase* Child(CWndBase* window, int id) { return h.Child(window, id); }
    ColorSet* ColourSet(CWndBase* control, int id) { return control->manager->GetColorSet(id); }

    static constexpr const TableSpec* kTables[] = {&kPetTable, &kPetaspectTable, &kNpcTable};
    testing_support::TempDir dir;
    stage_test::RequestCapture capture;
    WindowLogicHarness h;
};

TEST_F(PetWindows, TheResurrectionPriceFollowsTheLevelBand) {
    struct Case {
        int32_t level, price;
    } cases[] = {{INT32_MIN, 10}, {-5, 10}, {0, 10}, {1, 10}, {5, 10}, {6, 20},      {10, 20},
                 {11, 30},        {50, 6600}, {51, 8700}, {95, 240000}, {96, 470000}, {1000, 470000}, {INT32_MAX, 470000}};
    for (const Case& c : cases) EXPECT_EQ(PetResurrectValueByLevel(c.level), c.price) << c.level;
}

TEST_F(PetWindows, DeadPetsAreListedAndResurrectedInSlotOrder) {
    h.AddItemRecord(kOtherItem, 1);
    // Alive and dead pets in the carried items (20 to 69, the rented part from 60) and the bag
    // (70 to 169); an item of another type with count 0 is not a pet.
    ASSERT_TRUE(PutPet(70, 0, 6, "Bagged"));
    ASSERT_TRUE(PutPet(169, -3, 96, "Last"));
    ASSERT_TRUE(PutPet(65, 0, 1, "Rented"));
    ASSERT_TRUE(PutPet(20, 0, 11, "First"));
    ASSERT_TRUE(PutPet(30, 5, 40, "Alive"));
    ASSERT_TRUE(PutPet(19, 0, 1, "Before"));
    ASSERT_TRUE(PutPet(170, 0, 1, "After"));
    ASSERT_TRUE(h.PutItem(h.stage().ownItems, 40, 0x400000001, kOtherItem, 0));
    EXPECT_EQ(DeadPetSlots(h.stage()), (std::vector<int32_t>{20, 65, 70, 169}));

    // The buttons reach their members through the window-event table, as the proc binds them.
    h.side().AttachWndHandler();
    h.side().BindWindowEvents();
    CWndBase* window = h.Open(2960, "WND_PET_RESURRECT", &h.side().wndHandler());
    ASSERT_NE(window, nullptr);
    auto* list = dynamic_cast<CWndList*>(Child(window, 2964));
    ASSERT_NE(list, nullptr);
    UpdatePetResurrectList();
    ASSERT_EQ(list->GetItemCount(), 4);
    std::vector<std::string> rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const ListItem* cell = list->GetItem(row);
        char name[ListItem::kTextSize] = {}, price[ListItem::kTextSize] = {};
        list->CellText(cell, name, sizeof name);
        if (cell->next) list->CellText(cell->next, price, sizeof price);
        rows.push_back(std::string(name) + "/" + price + "/" + std::to_string(cell->appValue));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"First/30/20", "Rented/10/65", "Bagged/20/70", "Last/470000/169"}));
    EXPECT_EQ(list->GetSelIndex(), 0);

    // The choice window: 2969 asks for all (choice 1), 2968 for the selected row (choice 0);
    // 945 confirms by the choice and closes, 946 only closes.
    CWndManager* windows = window->manager;
    auto choice = [&](int button) -> CWndBase* {
        h.Fire(Child(window, button), 1, 0, 0);
        CWndBase* opened = windows->FindChild(window->handle, 943);
        return opened;
    };
    CWndBase* all = choice(2969);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->appdata, 1u);
    EXPECT_EQ(all->left, window->left + (window->Width() - all->Width()) / 2) << "centred over the window";
    EXPECT_EQ(all->top, window->top + (window->Height() - all->Height()) / 2);
    EXPECT_TRUE(Sent().empty()) << "opening the choice sends nothing";
    h.Fire(Child(all, 945), 1, 0, 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0b00" "4a00" "04" "1400" "4100" "4600" "a900"}));
    EXPECT_EQ(windows->FindChild(window->handle, 943), nullptr);

    list->SetSel(0, false, false);
    list->SetSel(2, true, false);
    CWndBase* selected = choice(2968);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->appdata, 0u);
    h.Fire(Child(selected, 945), 1, 0, 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0500" "4a00" "01" "4600"}));
    CWndBase* cancelled = choice(2968);
    ASSERT_NE(cancelled, nullptr);
    h.Fire(Child(cancelled, 946), 1, 0, 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(windows->FindChild(window->handle, 943), nullptr);

    // A selected row whose pet came back to life, then no selection: nothing goes.
    h.stage().ownItems.GetAt(70)->header.count = 3;
    ResurrectSelectedPet();
    list->SetSel(2, false, false);
    ResurrectSelectedPet();
    EXPECT_TRUE(Sent().empty());

    // No dead pet: all of them is a request with count 0.
    for (int slot : {20, 65, 169}) h.stage().ownItems.DeleteSlot(slot);
    UpdatePetResurrectList();
    EXPECT_EQ(list->GetItemCount(), 0);
    ResurrectAllPets();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0300" "4a00" "00"}));
}

TEST_F(PetWindows, TheSuitChoiceIsSentAsOutId350) {
    CWndBase* window = h.Open(3450);
    ASSERT_NE(window, nullptr);
    auto* list = dynamic_cast<CWndList*>(Child(window, 3451));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(h.Run("game.clickpetsuitlist(" + std::to_string(list->handle) + ")"));
    EXPECT_EQ(WindowLogicHarness::ListRows(list), (std::vector<std::string>{"T3454", "T3455", "T3456", "T3457"}));
    for (int row = 0; row < 4; ++row) EXPECT_EQ(list->GetItem(row)->appValue, uint32_t(row));
    struct Case {
        std::string lua;
        std::vector<std::string> frames;
    } cases[] = {
        {"game.updatepetequipsuit(2)", {"0300" "5e01" "02"}},
        {"game.updatepetequipsuit(0)", {"0300" "5e01" "00"}},
        {"game.updatepetequipsuit(4) game.updatepetequipsuit(-1)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(Sent(), c.frames);
    }
    // The pet came into view: the suit module's choice (none here: 0).
    SendPetEquipSuit();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"0300" "5e01" "00"}));
}

// The stage's refresh of the pet window's stars (after the pet came into view or the own items
// changed) reaches the window side: the tens' icon and the units' stars of the summoned pet's star
// value, every star hidden first; without a summoned pet none shows.
TEST_F(PetWindows, TheStarIconsFollowTheSummonedPetsValue) {
    ASSERT_TRUE(h.SummonPet(30, 0x300000030, kPetItem, kPetServerId, "Pip"));
    CWndBase* window = h.Open(880, "WND_PET_INFO");
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* what;
        uint32_t value;
        bool summoned;
        int icon;    // the tens' icon, 0: hidden
        int stars;   // the units' stars shown
    } cases[] = {
        {"45: icon 323 and five stars", 45, true, 323, 5},
        {"9: no tens' icon, nine stars", 9, true, 0, 9},
        {"30: icon 322 and no star", 30, true, 322, 0},
        {"0: nothing", 0, true, 0, 0},
        {"no summoned pet: nothing", 45, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 9; ++k) Child(window, 16003 + k)->Show(true);  // the last case's stars
        h.stage().Objects().OwnPet().id = c.summoned ? kPetServerId : 0;
        h.stage().Objects().OwnPetMirror().digitValue = c.value;
        h.stage().Objects().UpdatePetInfoIcons();
        EXPECT_EQ(WindowLogicHarness::Shown(Child(window, 16002)), c.icon != 0);
        if (c.icon) EXPECT_EQ(h.ControlIcon(Child(window, 16002)), c.icon);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(WindowLogicHarness::Shown(Child(window, 16003 + k)), k < c.stars) << k;
    }
}

TEST_F(PetWindows, ThePetWindowShowsTheLivePetAgainstItsBase) {
    Add<PetDefine>(kPetTable, int(kPetRecord)).pic = 5120;
    Add<NpcDefine>(kNpcTable, 44).kind = 3;
    h.AddMagicRecord(501, 7501);
    ASSERT_TRUE(h.SummonPet(30, 0x300000030, kPetItem, kPetServerId, "Pip"));
    h.stage().ownItems.GetAt(30)->pet.head[0] = kPetRecord;
    h.stage().Objects().OwnPet().container = 1;  // the carried items
    PetMirror& p = h.stage().Objects().OwnPetMirror();
    std::snprintf(p.name, sizeof p.name, "%s", "Pip");
    p.level = 7, p.hp = 30, p.maxHp = 40, p.mp = 5, p.maxMp = 10;
    p.attribute53 = 35, p.attribute54 = 250, p.attribute55 = 3, p.attribute56 = 9;
    p.experienceLow = 1ull << 33, p.experienceHigh = 1ull << 34, p.experience = (1ull << 33) + 7;
    p.stats[0] = {120, 100};
    p.stats[1] = {80, 100};
    p.stats[2] = {50, 50};
    p.resistances[3] = {4, 9};  // stat 9
    p.resistances[5] = {12, 12};  // stat 11
    p.values = {501, 0, 999};
    p.digitValue = 23;
    CWndBase* window = h.Open(880, "WND_PET_INFO");
    ASSERT_NE(window, nullptr);
    InitPetInfoWnd();
    auto shown = [&](int id) {
        auto* text = dynamic_cast<CWndStatic*>(Child(window, id));
        return text ? text->ShownText() : "<none>";
    };
    auto bar = [&](int id) { return dynamic_cast<CWndProgress*>(Child(window, id)); };
    EXPECT_EQ(shown(881), "Pip");
    EXPECT_EQ(shown(883), "7");
    EXPECT_EQ(shown(904), "120");
    EXPECT_EQ(shown(913), "4");
    struct Colour {
        int control, colour;
    } colours[] = {{904, 21002}, {905, 21001}, {906, 103}, {913, 21001}, {915, 103}, {919, 103}};
    for (const Colour& c : colours) EXPECT_EQ(Child(window, c.control)->fgColors, ColourSet(window, c.colour)) << c.control;
    // The bonus value turns the four bonus stats to 21002.
    p.petByte = 1;
    ColourPetStats(window);
    for (int id : {913, 915, 917, 919}) EXPECT_EQ(Child(window, id)->fgColors, ColourSet(window, 21002)) << id;
    EXPECT_EQ(Child(window, 905)->fgColors, ColourSet(window, 21001));
    // Stars 23: icon 321 and the first three stars.
    EXPECT_TRUE(WindowLogicHarness::Shown(Child(window, 16002)));
    EXPECT_EQ(h.ControlIcon(Child(window, 16002)), 321);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(WindowLogicHarness::Shown(Child(window, 16003 + k)), k < 3) << k;
    ShowPetStars(window, 7);
    EXPECT_FALSE(WindowLogicHarness::Shown(Child(window, 16002)));
    for (int k = 0; k < 9; ++k) EXPECT_EQ(WindowLogicHarness::Shown(Child(window, 16003 + k)), k < 7) << k;
    // Skills: the icon of a magic with a record only.
    EXPECT_EQ(h.ControlIcon(Child(window, 920)), 7501);
    EXPECT_EQ(h.ControlIcon(Child(window, 922)), -1) << "a magic without a record changes nothing";
    // The picture: the Pet record's, or with an NPC id the icon of the NPC's kind.
    EXPECT_EQ(h.ControlIcon(Child(window, 887)), 5120);
    p.npcId = 44;
    UpdatePetPicture();
    EXPECT_EQ(h.ControlIcon(Child(window, 887)), 11597);
    // Live values: bars and numbers follow the pet without a refill; the percent bars stay
    // within 0 to 100.
    EXPECT_EQ(bar(885)->value, 30u);
    EXPECT_EQ(bar(885)->maximum, 40u);
    EXPECT_EQ(bar(884)->value, (1ull << 33) + 7);
    EXPECT_EQ(bar(923)->value, 35u);
    EXPECT_EQ(bar(924)->value, 100u);
    EXPECT_EQ(bar(925)->value, 3u);
    p.hp = 12, p.level = 8, p.stats[0] = {130, 100};
    bar(885)->Process();
    EXPECT_EQ(bar(885)->value, 12u);
    EXPECT_EQ(shown(883), "8");
    EXPECT_EQ(shown(904), "130");
    // Button 926 is enabled while the life and its maximum are both not 0.
    EXPECT_TRUE(WindowLogicHarness::Enabled(Child(window, 926)));
    p.attribute55 = 0;
    UpdatePetInfoEnable();
    EXPECT_FALSE(WindowLogicHarness::Enabled(Child(window, 926)));
    // A refresh of the open window takes the pet's new name and skills; with the window closed
    // nothing is opened.
    std::snprintf(p.name, sizeof p.name, "%s", "Pippin");
    p.values = {0, 501, 0};
    h.ForgetRecordedCalls();
    CStageProc::UpdatePetWnd();
    EXPECT_EQ(shown(881), "Pippin");
    EXPECT_EQ(h.ControlIcon(Child(window, 921)), 7501);
    EXPECT_TRUE(h.RecordedCalls().empty()) << "a refresh does not create the window";
    // The proc's end revokes the live values (its windows go with it).
    const uint32_t token = bar(885)->valueBinding;
    ASSERT_NE(GetScriptRefs().ResolveAny(token, ScriptRefKind::BoundNumber), nullptr);
    h.EndProc();
    EXPECT_EQ(GetScriptRefs().ResolveAny(token, ScriptRefKind::BoundNumber), nullptr);
}

TEST_F(PetWindows, ThePetCommandsAndTheAnswerOverThePet) {
    ASSERT_TRUE(h.SummonPet(30, 0x300000030, kPetItem, kPetServerId, "Pip"));
    CCharObject* pet = PetObject();
    ASSERT_NE(pet, nullptr);
    // Answers with values -3, 0 and 2: the first is negative (701), the second neutral (700),
    // the third positive (699).
    PetaspectDefine& aspect = Add<PetaspectDefine>(kPetaspectTable, 17);
    aspect.aspect1 = -3, aspect.aspect2 = 0, aspect.aspect3 = 2;
    uint32_t& question = h.stage().Events().petQuestion;
    auto icon = [&]() -> int {
        CSprite* o = pet->stateEffect ? h.sprites().GetObject(pet->stateEffect) : nullptr;
        return o ? o->objectId : 0;
    };
    struct Case {
        uint32_t question;
        std::string lua;
        std::string frame;
        int icon;
    } cases[] = {
        // Without a pending question: 699 + command - 4.
        {0, "game.petcommand(5)", "0300" "3e00" "05", 700},
        {0, "game.petcommand(4)", "0300" "3e00" "04", 699},
        // With question 17: by the sign of the record's value for the answer.
        {17, "game.petcommand(4)", "0300" "3e00" "04", 701},
        {17, "game.petcommand(6)", "0300" "3e00" "06", 699},
        {17, "game.petcommand(5)", "0300" "3e00" "05", 700},
        // A question without a record: as without one.
        {23, "game.petcommand(6)", "0300" "3e00" "06", 701},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua + " question " + std::to_string(c.question));
        question = c.question;
        pet->stateEffect = 0;
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(Sent(), std::vector<std::string>{c.frame});
        EXPECT_EQ(icon(), c.icon);
        EXPECT_EQ(question, 0u) << "answered";
        CSprite* shown = h.sprites().GetObject(pet->stateEffect);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->fadeDelay, 180) << "3000 ms of 60 ticks a second";
    }
    // Command 3 only sends the request; the question stays pending.
    question = 17;
    pet->stateEffect = 0;
    ASSERT_TRUE(h.Run("game.petcommand(3)"));
    EXPECT_EQ(Sent(), std::vector<std::string>{"0300" "3e00" "03"});
    EXPECT_EQ(pet->stateEffect, 0u);
    EXPECT_EQ(question, 17u);

    PetMirror& p = h.stage().Objects().OwnPetMirror();
    p.hp = 31, p.maxHp = 50, p.experience = (1ull << 40) + 1;
    EXPECT_EQ(h.Text("game.getpethp() .. '/' .. game.getpetmaxhp() .. '/' .. string.format('%.0f', game.getpetexp())"),
              "31/50/1099511627777");
    ASSERT_TRUE(h.Run("game.setpetname()"));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace pet_windows_test
