// The fitting-room and salon previews: the look built from the worn items (one table of
// equipment sets), pieces, mounts and star-card figures tried on through the "game" rows of the
// mall, furniture shown at its kind's scale, turned and mirrored and drawn at the preview's
// centre, and the salon's heights and picks on its four pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "client/data/tables/chardef.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/social/fitting/fitting_room.h"
#include "client/social/mall/mall_layout.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/items.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/support/box_shapes.h"
#include "tests/support/fixture_cache.h"
#include "tests/support/test_support.h"

namespace fitting_room_test {

// ---- table fixtures: records placed straight into their stores ----

class Tables {
public:
    // The stores are global and not members, so only one Tables may exist at a time. Every store
    // listed in kSpecs is sized to its table's maximum here, before a record can be placed.
    Tables() {
        for (const TableSpec* t : kSpecs) t->store->Allocate(size_t(t->max));
    }
    ~Tables() {
        for (const TableSpec* t : kSpecs) t->store->Release();
    }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;

    // The returned reference lets a caller fill in fields that have no parameter, as the furniture
    // fixtures do with param1.
    ItemDefine& Item(int id, uint32_t type, uint32_t outlook, uint32_t shine = 0, uint32_t flag = 0, int sex = 0) {
        auto* d = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        d->type = type, d->outlook = outlook, d->shine = shine, d->flag = flag, d->sex = sex;
        kItemTable.store->Place(id, d);
        return *d;
    }
    struct DollParts {
        int32_t head = 0, body = 0, mainhand = 0, offhand = 0, hands = 0, feet = 0, back = 0, ride = 0, robot = 0;
    };
    void Doll(int id, uint32_t flag, DollParts p) {
        auto* d = static_cast<DollDefine*>(kDollTable.store->NewRecord());
        d->flag = flag, d->head = p.head, d->body = p.body, d->mainhand = p.mainhand, d->offhand = p.offhand;
        d->hands = p.hands, d->feet = p.feet, d->back = p.back, d->ride = p.ride, d->robot = p.robot;
        kDollTable.store->Place(id, d);
    }
    void Furniture(int id, int decorate, uint32_t flag, const char* alternate = "") {
        auto* f = static_cast<FurnitureDefine*>(kFurnitureTable.store->NewRecord());
        f->decorate = decorate, f->flag = flag, f->param1 = alternate;
        kFurnitureTable.store->Place(id, f);
    }

private:
    static constexpr const TableSpec* kSpecs[] = {&kItemTable, &kDollTable, &kFurnitureTable};
};

// Worn items (slot: look, shine, flags) and costumes (type 46, look = Doll id).
void WornFixtures(Tables& t) {
    // Outlook and shine reappear in the expected looks with 20000 added: this helmet's 11 and 1
    // become 20011/20001. Mounts are the exception, where ride 1025 with 91 and 3 stays 91/3.
    t.Item(101, 1, 11, 1, 0x400);  // a helmet: no hair
    t.Item(102, 1, 12, 0, 0x200);  // a hat: short hair
    t.Item(201, 2, 21, 2, 0x800);  // armour drawn on the swapped body layer
    t.Item(301, 3, 31);
    t.Item(315, 15, 35);  // two-handed weapons
    t.Item(316, 16, 36);
    t.Item(401, 4, 41);
    t.Item(501, 5, 51);
    t.Item(601, 6, 61);
    t.Item(701, 7, 71, 0, 0x1000);
    t.Item(1024, 24, 90);     // a robot
    t.Item(1025, 25, 91, 3);  // a ride
    using P = Tables::DollParts;
    // Read against the expected looks, the low bits name the parts a costume dresses, from 0x1 for
    // the head, 0x2 for the body, 0x4 and 0x8 for main and off hand up to 0x80 and 0x100 for ride
    // and robot. 0x2000 makes it a full costume, while 0x200 to 0x1000 are the same hair, body and
    // back flags the worn items use.
    t.Doll(1, 0x1 | 0x400, P{.head = 5});
    t.Doll(2, 0x2 | 0x800, P{.body = 6});
    t.Doll(3, 0x4 | 0x8, P{.mainhand = 7, .offhand = 8});
    t.Doll(4, 0x8, P{.offhand = 9});
    t.Doll(5, 0x4, P{.mainhand = 10});
    t.Doll(6, 0x10 | 0x20, P{.hands = 11, .feet = 12});
    t.Doll(7, 0x40 | 0x1000, P{.back = 13});
    t.Doll(8, 0x80 | 0x100, P{.ride = 14, .robot = 15});
    t.Doll(9, 0x2000 | 0x2 | 0x80, P{.body = 16, .ride = 17});
    // Doll 10 is flagged for both hands but has a look only for the off hand, which is what makes
    // it take that hand instead of the main one.
    t.Doll(10, 0x4 | 0x8, P{.offhand = 18});
    // Item 4601 stands for Doll 1 and so on to 4610 for Doll 10, so the last two digits of a
    // costume item in the cases give its Doll record.
    for (int d = 1; d <= 10; ++d) t.Item(4600 + d, 46, uint32_t(d));
    t.Item(4699, 46, 99);  // its Doll record is missing
}

// The look, flags and mount of a character in one line: the eight pairs ("v/e", "v" without
// extra, "0" when empty), then head mode, body, back and costume flags and the mount pair.
std::string LookLine(const CCharObject& c) {
    std::string out;
    for (const CharLookPair& p : c.look().pairs) {
        // The extra part is left out when it is 0, so armour 201 prints as 20021/20002 and a plain
        // weapon 301 as 20031. The eighth pair is the mount's look; the final r pair comes from
        // separate fields and can differ, as for a seated character, who has 91/3 in the look and
        // r0/0 after it.
        out += p.value == 0 && p.extra == 0 ? "0" : std::to_string(p.value) + (p.extra ? "/" + std::to_string(p.extra) : "");
        out += " ";
    }
    return out + "h" + std::to_string(c.headCovering) + " b" + std::to_string(c.layer3Swap) + " k" +
           std::to_string(c.layer5Swap) + " c" + std::to_string(c.costume) + " r" + std::to_string(c.rideId) + "/" +
           std::to_string(c.rideValue);
}

// Each case dresses a fresh preview from a list of worn items and compares the whole look as one
// line. The cases use slots 1 to 10 for worn items and 242 to 249 for costumes, which are laid
// over them. With nothing worn the second pair is still 20264, the default body, and it stays
// wherever no armour or body costume replaces it.
TEST(BuildLookFromEquipment, EquipmentSetsMakeTheirLooks) {
    Tables t;
    WornFixtures(t);
    CSpriteManager sprites;
    ASSERT_TRUE(sprites.Init());
    struct Worn {
        int slot, item;
    };
    // The first two pass the fourth argument of BuildLookFromEquipment as false and true; the
    // salon uses the call with three arguments, which leaves the mount fields at r0/0.
    enum Variant { kFitting, kIgnoreCostume, kSalon };
    struct Case {
        const char* what;
        std::vector<Worn> worn;
        Variant variant;
        int pose;
        const char* look;
    } cases[] = {
        {"nothing worn: the default body", {}, kFitting, 0, "0 20264 0 0 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"every place worn",
         {{1, 101}, {2, 201}, {3, 301}, {4, 401}, {5, 501}, {6, 601}, {7, 701}, {10, 1025}},
         kFitting, 0, "20011/20001 20021/20002 20031 20041 20051 20061 20071 91/3 h2 b1 k1 c0 r91/3"},
        {"a hat and a type-15 weapon in slot 3 move to the off hand", {{1, 102}, {3, 315}}, kFitting, 0,
         "20012 20264 0 20035 0 0 0 0 h1 b1 k0 c0 r0/0"},
        {"a type-16 weapon replaces the shield", {{3, 316}, {4, 401}, {2, 201}}, kFitting, 0,
         "0 20021/20002 0 20036 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"a costume item in a worn place dresses nothing", {{1, 4601}, {2, 4602}}, kFitting, 0,
         "0 20264 0 0 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"a hand costume in 244 clears both hands, then dresses the main hand", {{3, 301}, {4, 401}, {244, 4605}},
         kFitting, 0, "0 20264 20010 0 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"a main-hand costume in 245 dresses the off hand", {{245, 4605}}, kFitting, 0,
         "0 20264 0 20010 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"a main-hand costume in another slot dresses nothing", {{246, 4605}}, kFitting, 0,
         "0 20264 0 0 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"a two-hand costume takes the main hand and skips the next slot", {{244, 4603}, {245, 4604}}, kFitting, 0,
         "0 20264 20007 0 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"a two-hand costume without main hand takes the off hand", {{244, 4610}, {245, 4604}}, kFitting, 0,
         "0 20264 0 20018 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"an off-hand costume", {{246, 4604}}, kFitting, 0, "0 20264 0 20009 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"costume head, body, hands, feet and back over worn items",
         {{1, 102}, {2, 201}, {242, 4601}, {243, 4602}, {246, 4606}, {248, 4607}}, kFitting, 0,
         "20005 20006 0 0 20011 20012 20013 0 h2 b1 k1 c0 r0/0"},
        {"the mount costume with a ride", {{10, 1025}, {249, 4608}}, kFitting, 0,
         "0 20264 0 0 0 0 0 14 h0 b1 k0 c0 r14/0"},
        {"the mount costume with a robot", {{10, 1024}, {249, 4608}}, kFitting, 0,
         "0 20264 0 0 0 0 0 15 h0 b1 k0 c0 r15/0"},
        {"the mount costume without a mount", {{249, 4608}}, kFitting, 0, "0 20264 0 0 0 0 0 0 h0 b1 k0 c0 r0/0"},
        {"a seated character shows no mount", {{10, 1025}}, kFitting, 7, "0 20264 0 0 0 0 0 91/3 h0 b1 k0 c0 r0/0"},
        {"a dead character shows no mount", {{10, 1025}}, kFitting, 8, "0 20264 0 0 0 0 0 91/3 h0 b1 k0 c0 r0/0"},
        {"a full costume: its body alone, the later costumes add nothing",
         {{1, 101}, {2, 201}, {10, 1025}, {242, 4601}, {243, 4609}, {246, 4606}}, kFitting, 0,
         "0 20016 0 0 0 0 0 17 h2 b1 k0 c1 r17/0"},
        {"a full costume ignored: dressed piece by piece", {{10, 1025}, {243, 4609}, {246, 4606}}, kIgnoreCostume, 0,
         "0 20264 0 0 20011 20012 0 17 h0 b1 k0 c0 r17/0"},
        {"the salon dresses a full costume piece by piece and keeps the mount pair",
         {{10, 1025}, {243, 4609}, {246, 4606}}, kSalon, 0, "0 20264 0 0 20011 20012 0 17 h0 b1 k0 c0 r0/0"},
        {"a costume without its Doll record", {{246, 4699}}, kFitting, 0, "0 20264 0 0 0 0 0 0 h0 b1 k0 c0 r0/0"},
    };
    // Tracing the two-hand costume: 4603 in slot 244 leads to Doll 3, whose main hand 7 gives
    // 20007 in the third pair. Its off-hand look 8 is not shown, and slot 245 is skipped, so the
    // 20009 of item 4604 does not appear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CItems worn;
        worn.Reset(250);
        for (const Worn& w : c.worn) ASSERT_TRUE(worn.SetItemId(w.slot, w.item)) << w.slot;
        // The source lends its state, here the pose that decides whether the mount is shown; the
        // preview receives the look. Both are made anew per case and deleted after it, so no hair,
        // costume or mount value carries over.
        auto* source = AsCharObjectOf(sprites.CreateBareObject(class_code::kCharacterClient, 0, 0, 0, 0, 0));
        auto* preview = AsCharObjectOf(sprites.CreateBareObject(class_code::kCharacterClient, 0, 0, 0, 0, 0));
        ASSERT_TRUE(source && preview);
        source->specialPose = uint8_t(c.pose);
        preview->EnableDollLayers(true);
        if (c.variant == kSalon) BuildLookFromEquipment(worn, *source, *preview);
        else BuildLookFromEquipment(worn, *source, *preview, c.variant == kIgnoreCostume);
        EXPECT_EQ(LookLine(*preview), c.look);
        sprites.DeleteObject(source->handle);
        sprites.DeleteObject(preview->handle);
    }
    sprites.DeleteAll();
}

// ---- the mall's fitting room and the salon over the stage ----

// The mall: the fitting preview 12610 (a custom control at (0, 0), 260 x 200) and the goods
// list 12602. The salon: per page its preview, list (page 1: the height text) and confirm button.
const char* kWindows = R"(
<window id="12400" class="1" style="1" range="0,0,640,400"><child>12610</child><child>12602</child></window>
<window id="12610" class="12" style="1" range="0,0,260,200"/>
<window id="12602" class="9" style="0x4000001" range="380,20,200,300" cols="1" rows="12"/>
<window id="12900" class="1" style="1" range="0,0,640,400">
  <child>12943</child><child>12949</child><child>12946</child>
  <child>12915</child><child>12914</child><child>12918</child>
  <child>12923</child><child>12922</child><child>12926</child>
</window>
<window id="12943" class="12" style="1" range="10,10,100,150"/>
<window id="12949" class="2" style="1" range="10,170,60,16"/>
<window id="12946" class="5" style="1" range="80,170,40,16"/>
<window id="12915" class="12" style="1" range="200,10,100,150"/>
<window id="12914" class="9" style="0x4000001" range="200,170,200,200" cols="1" rows="12"/>
<window id="12918" class="5" style="1" range="420,170,40,16"/>
<window id="12923" class="12" style="1" range="200,10,100,150"/>
<window id="12922" class="9" style="0x4000001" range="200,170,200,200" cols="1" rows="12"/>
<window id="12926" class="5" style="1" range="420,170,40,16"/>
)";

// OBJECT ids: furniture pictures 6601-6609, the star-card figure 7001.
const char* kObjects = "[OBJECT]\nSequence = 6601\nDirectory = fur\nSprite = Wait F40\n"
                       "[OBJECT]\nSequence = 6602\nDirectory = fur\nSprite = Wait F260\n"
                       "[OBJECT]\nSequence = 6603\nDirectory = fur\nSprite = Wait F261\n"
                       "[OBJECT]\nSequence = 6608\nDirectory = fur\nSprite = Wait F40\n"
                       "[OBJECT]\nSequence = 6609\nDirectory = fur\nSprite = Wait F40\n"
                       "[OBJECT]\nSequence = 7001\nDirectory = fur\nSprite = Wait F40\n";

class Previews : public ::testing::Test {
protected:
    // Builds from the bottom up: item, costume and ride tables, then pictures, then the OBJECT
    // definitions, then the sprite manager and the own character, and the windows last.
    void SetUp() override {
        WornFixtures(tables_);
        // Furniture items (type 58, param1 = Furniture id, outlook = OBJECT).
        struct Piece {
            int item, furniture, decorate;
            uint32_t flag, object;
            const char* alternate;
        } pieces[] = {
            {5801, 1, 1, 2, 6601, ""},  {5802, 2, 2, 0, 6601, ""},     {5804, 4, 4, 0, 6601, ""},
            {5805, 5, 5, 0, 6602, ""},  {5806, 6, 5, 0, 6603, ""},     {5807, 7, 6, 0, 6601, ""},
            {5808, 8, 3, 1, 6608, "6609"}, {5809, 9, 3, 0, 6608, ""}, {5810, 10, 10, 1, 6608, "6609"},
        };
        for (const Piece& p : pieces) {
            // param1 carries the Furniture id, so the goods item leads to its kind and flags,
            // while its outlook gives the picture. Item 5808, for example, leads to Furniture 8 of
            // kind 3, with picture 6608 and 6609 as its alternate.
            tables_.Item(p.item, 58, p.object).param1 = p.furniture;
            tables_.Furniture(p.furniture, p.decorate, p.flag, p.alternate);
        }
        tables_.Item(8101, 81, 7001);  // a star card
        using P = Tables::DollParts;
        tables_.Doll(20, 0x2, P{.body = 30});
        tables_.Doll(21, 0x1 | 0x200, P{.head = 31});
        tables_.Doll(22, 0x2 | 0x2000, P{.body = 32});
        // The Doll record says which part a piece dresses, whatever the item's own low bits.
        tables_.Item(4620, 46, 20, 0, 0x1, 2);     // a body piece for sex 1
        // The item's sex field is the wanted sex plus one, so 1 here means sex 0 and 2 on 4620
        // means sex 1; the 0 on 4622 sets no restriction.
        tables_.Item(4621, 46, 21, 0, 0x2, 1);     // a head piece for sex 0
        tables_.Item(4622, 46, 22, 0, 0x801, 0);   // a full costume on the swapped body layer
        tables_.Item(4623, 46, 8);                // the mount costume (ride 14, robot 15)
        // The ride table: ride 1 is 60 pixels high.
        f_.WriteFile("setting/chardef.xml", R"(<root><ride number="1" height="60" layer="1" type="0"/>)"
                                            R"(<ride number="2" height="12" layer="1" type="0"/></root>)");
        LoadCharDefTables("setting/chardef.xml");
        ASSERT_EQ(datas::GetRideRow(1)->height, 60);
        PrepareShapes();
        // A failed assertion in PrepareShapes returns only from that function, so the failure has
        // to be looked for here to stop the set-up as well.
        if (HasFatalFailure()) return;
        f_.WriteFile("objects.def", kObjects);
        ASSERT_EQ(LoadThingsFile("objects.def"), 0);
        // The layout: page 2 is the house page, page 1 the paper-doll page.
        f_.WriteFile("layout.xml", R"(<root><main title="1"/><main title="2"/><main title="3"/><page house="2" pd="1"/></root>)");
        ASSERT_TRUE(ParseMallLayout("layout.xml"));
        ASSERT_TRUE(sprites_.Init());
        proc().spriteManager_ = &sprites_;
        CSprite* own = sprites_.CreateBareObject(class_code::kOwnPlayer, 0, 100 << 16, 100 << 16, 0, 0);
        ASSERT_NE(own, nullptr);
        sprites_.mainPlayer = own->handle;
        own_ = AsCharObjectOf(own);
        proc().ownItems.Reset(743);
        ASSERT_TRUE(f_.LoadWindows(kWindows));
        mall_ = f_.Open(12400, "WND_MALL");
        salon_ = f_.Open(12900, "WND_SALON");
        ASSERT_TRUE(mall_ && salon_);
        list_ = dynamic_cast<CWndList*>(Child(mall_, 12602));
        ASSERT_NE(list_, nullptr);
    }
    // The previews go first, while the stage still has its sprite manager and the sprites exist.
    // The stage's pointer is cleared before the sprites are deleted, and the definitions and
    // tables are freed after them.
    void TearDown() override {
        f_.social().DeletePreviews();
        proc().spriteManager_ = nullptr;
        sprites_.DeleteAll();
        FreeAllThings();
        FreeCharDefTables();
        ResetMallLayout();
    }
    // Pictures for the OBJECT definitions, made before these are read (none by default).
    virtual void PrepareShapes() {}
    CStageProc& proc() { return f_.stage(); }
    CWndBase* Child(CWndBase* window, int id) { return f_.ui().Wnd().FindChild(window->handle, id); }
    void Wear(int slot, int item) { ASSERT_TRUE(proc().ownItems.SetItemId(slot, item)) << slot; }
    // The goods list holds the items as its rows' item data; one row selected.
    void Select(int itemId) {
        // Clearing first means row 0 is the one just added, so each call leaves exactly one row
        // and it is selected. An id of 0 gives a row with no item, as the reset step uses.
        list_->Clear();
        list_->AppendItem(kListItemText, "goods", 0);
        list_->GetItem(0)->appValue = uint32_t(itemId);
        list_->SetSel(0, true, false);
    }
    // The mall rows read the current page from these two script variables, so the page must be set
    // before the call whose behaviour depends on it.
    void ShowPage(int main, int sub) {
        ASSERT_TRUE(f_.Run("MallMainPage = " + std::to_string(main) + " MallSubPage = " + std::to_string(sub)));
    }
    CFittingRoom* Room() { return f_.social().fittingRoom.get(); }
    CCharObject* Preview() { return Room() ? Room()->preview() : nullptr; }

    // Declared first and so destroyed last: the records outlive the windows, previews and sprites
    // that were built from them.
    Tables tables_;
    stage_test::FeatureFixture f_;
    CSpriteManager sprites_;
    CCharObject* own_ = nullptr;
    CWndBase* mall_ = nullptr;
    CWndBase* salon_ = nullptr;
    CWndList* list_ = nullptr;
};

// Runs the paper-doll page through a chain of steps on one preview, where an expected look
// includes what earlier steps left on. The head piece 20031, for instance, is still there when the
// ride adds r91/3, and a full costume then hides both.
TEST_F(Previews, TryingOnWornPiecesMountsAndFigures) {
    Wear(2, 201);
    ShowPage(1, 0);
    ASSERT_TRUE(f_.Run("game.inimallfitting(0)"));
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Room()->furniture(), nullptr);
    auto* custom = dynamic_cast<CWndCustom*>(Child(mall_, 12610));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->content, Room());
    EXPECT_EQ((Preview()->facing >> 16) & 0xFF, 192);
    const std::string worn = "0 20021/20002 0 0 0 0 0 0 h0 b1 k0 c0 r0/0";
    EXPECT_EQ(LookLine(*Preview()), worn);
    struct Step {
        const char* what;
        int main, sub, item;
        const char* row;
        std::string look;
    } steps[] = {
        {"a piece for the other sex is not tried on", 1, 0, 4620, "mallfitting", worn},
        {"a head piece with short hair", 1, 1, 4621, "mallfitting", "20031 20021/20002 0 0 0 0 0 0 h1 b1 k0 c0 r0/0"},
        {"a ride goods item", 1, 2, 1025, "mallfitting", "20031 20021/20002 0 0 0 0 0 0 h1 b1 k0 c0 r91/3"},
        {"a full costume hides the rest and the mount", 1, 0, 4622, "mallfitting", "0 20032 0 0 0 0 0 0 h2 b1 k0 c1 r0/0"},
        {"the next piece first puts the own look back", 1, 0, 4621, "mallfitting",
         "20031 20021/20002 0 0 0 0 0 0 h1 b1 k0 c0 r0/0"},
        {"a mount costume: its robot after its ride", 1, 2, 4623, "mallfitting",
         "20031 20021/20002 0 0 0 0 0 0 h1 b1 k0 c0 r15/0"},
        {"off the paper-doll page nothing is tried on", 0, 0, 4622, "mallfitting",
         "20031 20021/20002 0 0 0 0 0 0 h1 b1 k0 c0 r15/0"},
        {"turned", 1, 0, 4622, "turnmallfitting(70)", "20031 20021/20002 0 0 0 0 0 0 h1 b1 k0 c0 r15/0"},
        {"reset to the own look", 1, 0, 0, "resetmallfitting", worn},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ShowPage(s.main, s.sub);
        Select(s.item);
        // Steps name a row either bare or with its argument: mallfitting gets empty brackets
        // added, while turnmallfitting(70) already has its own and runs as written.
        ASSERT_TRUE(f_.Run(std::string("game.") + s.row + (std::string(s.row).find('(') == std::string::npos ? "()" : "")));
        EXPECT_EQ(LookLine(*Preview()), s.look);
    }
    // Turning wraps: 192 + 70 = 262 -> 6; the reset faces 192 again.
    EXPECT_EQ((Preview()->facing >> 16) & 0xFF, 192);
    // The star card shows its figure beside the preview; the reset removes it.
    ShowPage(1, 2);
    Select(8101);
    ASSERT_TRUE(f_.Run("game.mallfitting()"));
    const ObjectHandle figure = Preview()->GetStarCardFigure();
    ASSERT_NE(figure, 0u);
    ASSERT_TRUE(f_.Run("game.resetmallfitting()"));
    EXPECT_EQ(Preview()->GetStarCardFigure(), 0u);
    // Nothing selected: nothing tried on.
    list_->Clear();
    ASSERT_TRUE(f_.Run("game.mallfitting()"));
    EXPECT_EQ(LookLine(*Preview()), worn);
}

TEST_F(Previews, TurningWraps) {
    ShowPage(1, 0);
    ASSERT_TRUE(f_.Run("game.inimallfitting(0) game.turnmallfitting(70)"));
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ((Preview()->facing >> 16) & 0xFF, 6);
    // 6 minus 7 is -1, which the byte mask shows as 255, one step short of a full turn of 256.
    ASSERT_TRUE(f_.Run("game.turnmallfitting(-7)"));
    EXPECT_EQ((Preview()->facing >> 16) & 0xFF, 255);
}

TEST_F(Previews, WithoutItsControlOrOwnCharacterThereIsNoPreview) {
    ShowPage(1, 0);
    sprites_.mainPlayer = 0;
    ASSERT_TRUE(f_.Run("game.inimallfitting(0)"));
    ASSERT_NE(Room(), nullptr);
    EXPECT_EQ(Preview(), nullptr);
    // Every row is safe without a preview.
    Select(4621);
    ASSERT_TRUE(f_.Run("game.mallfitting() game.resetmallfitting() game.turnmallfitting(1) game.mallfittingmirror(1)"));
    // mall_ and list_ belong to the destroyed window and are not used after this line; the calls
    // that follow must succeed without its controls.
    f_.ui().Wnd().DestroyWnd(mall_->handle);
    ASSERT_TRUE(f_.Run("game.inimallfitting(0) game.mallfittingchecksex()"));
    EXPECT_EQ(Preview(), nullptr);
}

TEST_F(Previews, FurnitureFacesAndMirrors) {
    ShowPage(2, 0);
    // The argument is kept as the room's value and does not choose what is shown: page 2, the
    // house page, is what makes the room hold furniture instead of a character.
    ASSERT_TRUE(f_.Run("game.inimallfitting(5)"));
    ASSERT_NE(Room()->furniture(), nullptr);
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_EQ(Room()->value(), 5);
    // One sprite serves every selection in this test, so this reference stays valid while
    // mallfittingchecksex changes its picture.
    CSprite& sprite = *Room()->furniture();
    Select(5808);
    ASSERT_TRUE(f_.Run("game.mallfittingchecksex()"));
    EXPECT_EQ(Room()->shownDecorateKind(), 3);
    auto state = [&] {
        return std::to_string((sprite.facing >> 16) & 0xFF) + " " + std::to_string(sprite.objectId) +
               ((sprite.spriteFlags & kSpriteMirrored) ? " mirrored" : "");
    };
    EXPECT_EQ(state(), "0 6608");
    // Four quarter turns of 64 make the circle. Picture 6608 serves 0 and 64 and the alternate
    // 6609 serves 128 and 192, with 64 and 128 mirrored, so mirroring and picture together give
    // four views. True or 1 steps forward and false or 0 back, which takes 0 to 192.
    struct Step {
        const char* call;
        const char* state;
    } steps[] = {
        {"game.mallfittingmirror(true)", "64 6608 mirrored"}, {"game.mallfittingmirror(1)", "128 6609 mirrored"},
        {"game.mallfittingmirror(true)", "192 6609"},          {"game.mallfittingmirror(true)", "0 6608"},
        {"game.mallfittingmirror(false)", "192 6609"},         {"game.mallfittingmirror(0)", "128 6609 mirrored"},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(f_.Run(s.call));
        EXPECT_EQ(state(), s.state) << s.call;
    }
    // Furniture that does not turn toggles its mirror; decorate 10 does nothing.
    Select(5809);
    // Furniture 9 has the same kind and picture as 8 but lacks flag 1, the one that allowed
    // turning above. Selecting it also starts again from facing 0, though the last steps left the
    // sprite at 128 with the alternate picture.
    ASSERT_TRUE(f_.Run("game.mallfittingchecksex()"));
    EXPECT_EQ(state(), "0 6608");
    ASSERT_TRUE(f_.Run("game.mallfittingmirror(true)"));
    EXPECT_EQ(state(), "0 6608 mirrored");
    ASSERT_TRUE(f_.Run("game.mallfittingmirror(false)"));
    EXPECT_EQ(state(), "0 6608");
    Select(5810);
    ASSERT_TRUE(f_.Run("game.mallfittingchecksex() game.mallfittingmirror(true)"));
    EXPECT_EQ(state(), "0 6608");
    // A plain item, then no row: nothing shown.
    Select(301);
    ASSERT_TRUE(f_.Run("game.mallfittingchecksex()"));
    EXPECT_EQ(Room()->shownDecorateKind(), 0);
    Select(5808);
    ASSERT_TRUE(f_.Run("game.mallfittingchecksex()"));
    list_->Clear();
    ASSERT_TRUE(f_.Run("game.mallfittingchecksex()"));
    EXPECT_EQ(Room()->shownDecorateKind(), 0);
    Select(5808);
    ASSERT_TRUE(f_.Run("game.mallfittingchecksex() game.resetmallfittingfurniture()"));
    EXPECT_EQ(Room()->shownDecorateKind(), 0);
}

class FurnitureDraw : public Previews {
protected:
    // The folder matches the Directory = fur of the OBJECT definitions under the root given to
    // InitShapeSystem. The widths of F260 and F261 stand on either side of a scale limit.
    void PrepareShapes() override {
        ASSERT_TRUE(testing_support::MakeBoxShapes(f_.folder().path() + "/shape/fur",
                                                   {{"F40", 40, 30}, {"F260", 260, 10}, {"F261", 261, 10}}));
        InitShapeSystem("shape");
        ResetDrawList();
    }
    void TearDown() override {
        // The base goes first so that previews and sprites are gone before the shapes they draw
        // are shut down.
        Previews::TearDown();
        ShutdownShapes();
        ResetDrawList();
    }
    std::vector<const DrawCommand*> Drawn() {
        std::vector<const DrawCommand*> out;
        for (int i = 0; const DrawCommand* c = GetLayerCommand(kPreviewDrawLayer, i); ++i) out.push_back(c);
        return out;
    }
};

TEST_F(FurnitureDraw, EachKindAtItsScaleAtTheControlsCentre) {
    ShowPage(2, 0);
    ASSERT_TRUE(f_.Run("game.inimallfitting(0)"));
    CWndBase* control = Child(mall_, 12610);
    // The edges are inclusive, hence the added 1: the 260 by 200 control at the origin has its
    // centre at 130, 100.
    const int cx = (control->right - control->left + 1) / 2 + control->left;
    const int cy = (control->bottom - control->top + 1) / 2 + control->top;
    // Scales are fixed point with 0x10000 as full size, so 0x6000 is 0.375, 0x4000 a quarter and
    // 0x8000 a half. Items 5805 and 5806 are of the same kind 5 and differ in picture width: 260
    // is drawn in full, 261 at half size. Kind 6 keeps full size and sits 50 lower.
    struct Case {
        int item;
        int32_t scale;
        bool mirrored;
        int lower;
    } cases[] = {
        {5801, 0x6000, true, 0},   {5802, 0x6000, false, 0}, {5804, 0x4000, false, 0},
        {5805, 0x10000, false, 0}, {5806, 0x8000, false, 0}, {5807, 0x10000, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Select(c.item);
        ASSERT_TRUE(f_.Run("game.mallfittingchecksex()"));
        CSprite& sprite = *Room()->furniture();
        EXPECT_EQ(sprite.scaleX, c.scale);
        EXPECT_EQ(sprite.scaleY, c.scale);
        EXPECT_EQ((sprite.spriteFlags & kSpriteMirrored) != 0, c.mirrored);
        ResetDrawList();
        Room()->Draw(control->left, control->top);
        const std::vector<const DrawCommand*> drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0]->y, cy + c.lower);
        // A mirrored picture is drawn from its right edge.
        if (!c.mirrored) EXPECT_EQ(drawn[0]->x, cx);
    }
    // Cleared: nothing drawn.
    ASSERT_TRUE(f_.Run("game.resetmallfittingfurniture()"));
    ResetDrawList();
    Room()->Draw(control->left, control->top);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(FurnitureDraw, TheFigureStandsBesideTheCharacterAndAMountRaisesBoth) {
    ShowPage(1, 2);
    ASSERT_TRUE(f_.Run("game.inimallfitting(0)"));
    ASSERT_NE(Preview(), nullptr);
    CWndBase* control = Child(mall_, 12610);
    Select(8101);
    ASSERT_TRUE(f_.Run("game.mallfitting()"));
    // The expected point is the figure's base place, moved right by half the preview's frame width
    // and up by its head offset, so the check follows the preview's own measurements.
    auto figureAt = [&](int expectX, int expectY) {
        ResetDrawList();
        Room()->Draw(control->left, control->top);
        const std::vector<const DrawCommand*> drawn = Drawn();
        ASSERT_EQ(drawn.size(), 1u) << "the figure (the preview has no pictures)";
        EXPECT_EQ(drawn[0]->x, expectX + Preview()->GetFrameWidth() / 2);
        EXPECT_EQ(drawn[0]->y, expectY - Preview()->GetHeadTopOffset());
    };
    figureAt(control->left + 89, control->top + 179);
    // A ride of 60 pixels: 32 lower, and 20 more beside a figure.
    Preview()->rideId = 1;
    // The height of 60 comes from row 1 of the ride table loaded in SetUp, reached by setting
    // rideId directly instead of trying on a ride item. The base line moves from 179 to 179 + 32 +
    // 20 = 231 below the control's top.
    figureAt(control->left + 89, control->top + 179 + 32 + 20);
}

// ---- the salon ----

class Salon : public Previews {
protected:
    void SetUp() override {
        Previews::SetUp();
        if (HasFatalFailure()) return;
        // These are the own character's values that picks are compared with: choosing style 3 or
        // height 1 leaves nothing to confirm.
        own_->hairStyle = 3;
        own_->heightIndex = 1;
    }
    // The page's list refilled by the test: 13 rows "row0".. with item data 77.
    CWndList* FillList(int id) {
        auto* list = dynamic_cast<CWndList*>(Child(salon_, id));
        if (!list) return nullptr;
        list->Clear();
        // Thirteen rows are one more than the twelve hair styles, which gives a row past the
        // choices. The 77 marks a row as untouched, since the salon writes its own item data, 0 or
        // a control id.
        for (int row = 0; row < 13; ++row) {
            list->AppendItem(kListItemText, ("row" + std::to_string(row)).c_str(), 0);
            list->GetItem(row)->appValue = 77;
        }
        return list;
    }
    void Open(int page) {
        // The page is given twice, as the script variable that later salonfitting calls depend on
        // and as the argument of this call.
        ASSERT_TRUE(f_.Run("WND_SALON_TYPE = " + std::to_string(page) + " game.initsalonwnd(WND_SALON, " + std::to_string(page) + ")"));
        ASSERT_NE(f_.social().salon, nullptr);
        salonPreview_ = f_.social().salon->preview();
        ASSERT_NE(salonPreview_, nullptr);
    }
    std::string Label() {
        auto* s = dynamic_cast<CWndStatic*>(Child(salon_, 12949));
        return s && s->GetText() ? s->GetText() : "";
    }
    bool ConfirmOn(int id) { return Child(salon_, id)->enabled != 0; }
    CCharObject* salonPreview_ = nullptr;
};

// The label and the stored index number the heights differently: index 2 is shown as 1, 0 as 2 and
// 1 as 3. A step moves the shown number, which is held within 1 to 3 and then turned back into the
// index. From index 0, shown 2, a step of 1 gives 3 and so index 1, which is the own height and
// leaves the button off.
TEST_F(Salon, HeightStepsStayAmongTheThreeHeights) {
    Open(1);
    struct Case {
        int height, step;
        const char* label;
        int heightAfter;
        bool confirm;
    } cases[] = {
        {1, 1, "03/03", 1, false},   // shown 3 stays 3: the own height
        {2, -1, "01/03", 2, true},   // shown 1 stays 1
        {0, 0, "02/03", 0, true},
        {0, 1, "03/03", 1, false},
        {1, -2, "01/03", 2, true},
        {2, 2147483647, "03/03", 1, false},
        {1, -2147483647 - 1, "01/03", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " " + std::to_string(c.step));
        // The height is set anew for each case, so the cases do not build on one another. The two
        // extreme steps, the largest and the smallest int, must still end at 3 and 1 and not wrap
        // round.
        salonPreview_->heightIndex = uint8_t(c.height);
        ASSERT_TRUE(f_.Run("game.salontallfitting(" + std::to_string(c.step) + ")"));
        EXPECT_EQ(Label(), c.label);
        EXPECT_EQ(salonPreview_->heightIndex, c.heightAfter);
        EXPECT_EQ(ConfirmOn(12946), c.confirm);
        EXPECT_EQ(f_.social().salon->GetHeightIndex(), c.heightAfter);
    }
}

TEST_F(Salon, APickWithinThePagesChoicesIsPreviewed) {
    Open(2);
    EXPECT_EQ(salonPreview_->hairStyle, 3);
    CWndList* list = FillList(12914);
    ASSERT_NE(list, nullptr);
    Child(salon_, 12918)->Enable(true);
    // Row 12 is past the 12 hair styles: nothing changes.
    list->SetSel(12, true, false);
    ASSERT_TRUE(f_.Run("game.salonfitting()"));
    EXPECT_EQ(salonPreview_->hairStyle, 3);
    EXPECT_TRUE(ConfirmOn(12918));
    EXPECT_STREQ(list->GetItemText(0), "row0");
    // Row 5: the preview's hair style, the row marked, the other rows emptied.
    list->SetSel(5, true, false);
    ASSERT_TRUE(f_.Run("game.salonfitting()"));
    EXPECT_EQ(salonPreview_->hairStyle, 5);
    EXPECT_TRUE(ConfirmOn(12918));
    // The picked row gets the id of the page's preview control as item data, and the other rows
    // among the twelve lose text and data. Row 12 lies past them and keeps both.
    EXPECT_EQ(list->GetItem(5)->appValue, 12915u);
    EXPECT_EQ(list->GetItem(4)->appValue, 0u);
    EXPECT_STREQ(list->GetItemText(4), "");
    EXPECT_STREQ(list->GetItemText(12), "row12");
    EXPECT_EQ(list->GetItem(12)->appValue, 77u);
    // The own hair style again: nothing to confirm.
    list->SetSel(3, true, false);
    ASSERT_TRUE(f_.Run("game.salonfitting()"));
    EXPECT_EQ(salonPreview_->hairStyle, 3);
    EXPECT_FALSE(ConfirmOn(12918));
    // Another page's type without its window's controls changes nothing.
    ASSERT_TRUE(f_.Run("WND_SALON_TYPE = 4 game.salonfitting() WND_SALON_TYPE = 9 game.salonfitting()"));
    EXPECT_EQ(salonPreview_->skinColor, own_->skinColor);
}

TEST_F(Salon, AFullCostumeOnThePreviewIsTakenOffBeforeAPick) {
    Wear(2, 201);
    Open(3);
    // The costume is put on by setting flag and look directly, not through an item. The look
    // afterwards is the own one rebuilt from the worn armour, without the body 20099.
    salonPreview_->costume = 1;
    salonPreview_->SetLook(CharLook::MakeBodyOnly(20099));
    CWndList* list = FillList(12922);
    ASSERT_NE(list, nullptr);
    list->SetSel(7, true, false);
    ASSERT_TRUE(f_.Run("game.salonfitting()"));
    EXPECT_EQ(LookLine(*salonPreview_), "0 20021/20002 0 0 0 0 0 0 h0 b1 k0 c0 r0/0");
    EXPECT_EQ(salonPreview_->hairColor, 7);
    // On this page the row's mark is the id of the list itself, 12922, not that of the preview
    // control as on page 2.
    EXPECT_EQ(list->GetItem(7)->appValue, 12922u);
}

TEST_F(Salon, BeginNeedsItsControl) {
    // A local object goes at the end of the test, before TearDown deletes the sprites and while
    // the windows still exist.
    CSalonFitting salon(&f_.ui().Wnd(), &proc());
    EXPECT_FALSE(salon.Begin(salon_->handle, 12345));
    EXPECT_EQ(salon.preview(), nullptr);
    EXPECT_EQ(salon.GetHeightIndex(), -1);
    EXPECT_FALSE(salon.Begin(0, 12943));
    Wear(3, 301);
    Wear(4, 401);
    ASSERT_TRUE(salon.Begin(salon_->handle, 12943));
    ASSERT_NE(salon.preview(), nullptr);
    EXPECT_EQ(dynamic_cast<CWndCustom*>(Child(salon_, 12943))->content, &salon);
    EXPECT_EQ(salon.GetHeightIndex(), 1);
    // The preview holds its own item list of 249 slots, shorter than the own character's 743, with
    // the worn items at the same slot numbers.
    EXPECT_EQ(salon.preview()->items.Size(), 249);
    ASSERT_NE(salon.preview()->items.GetAt(3), nullptr);
    EXPECT_EQ(salon.preview()->items.GetAt(3)->header.itemId, 301);
    EXPECT_EQ(salon.preview()->items.GetAt(4)->header.itemId, 401);
    EXPECT_EQ(LookLine(*salon.preview()), "0 20264 20031 20041 0 0 0 0 h0 b1 k0 c0 r0/0");
}

}  // namespace fitting_room_test
