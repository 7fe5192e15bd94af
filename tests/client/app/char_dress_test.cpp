// Dressing a slot figure, as a table over small item and paper-doll fixtures: the default
// outfit, a changed form, a full costume, two-handed kinds, the paper-doll order with the
// main-and-off-hand skip, the body default and the shape-id offset.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/app/procs/char_dress.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/world/chars/paper_doll.h"

namespace {

// Checks how a record of worn items becomes the dress of a figure, and how that dress lands on a
// character object. The fixture keeps two tables, items and paper dolls, and hands lookups over
// them to DressFigure, so a case is only a list of item ids with flags and a form id. Tables must
// be filled before Dress is called, since an absent id then counts as unknown. The table test
// compares returned dresses field by field; the second test applies one to a CCharObject and reads
// its layers.
struct CharDressFixture {
    std::map<uint32_t, ItemDefine> items;
    std::map<int, DollDefine> dolls;
    void Item(uint32_t id, uint32_t type, uint32_t outlook, uint32_t shine = 0, uint32_t flag = 0) {
        ItemDefine d{};
        d.type = type;
        d.outlook = outlook;
        d.shine = shine;
        d.flag = flag;
        items[id] = d;
    }
    // A paper-doll item (kind 46) whose look names the doll record.
    void Doll(uint32_t itemId, int dollId, uint32_t flag, int head, int body, int mainhand, int offhand,
              int hands = 0, int feet = 0, int back = 0, int ride = 0, int robot = 0) {
        // The item's outlook carries the doll id while its own shine and flag stay 0, so the head,
        // body and hand flags of a doll case come from the doll record.
        Item(itemId, kItemKindCostume, static_cast<uint32_t>(dollId));
        DollDefine d{};
        d.flag = flag;
        d.head = head, d.body = body, d.mainhand = mainhand, d.offhand = offhand;
        d.hands = hands, d.feet = feet, d.back = back, d.ride = ride, d.robot = robot;
        dolls[dollId] = d;
    }
    // Both lookups return a pointer into the map, or null for an id that is not there. Item 555
    // takes the first null path; item 109, whose outlook 999 has no doll, takes the second.
    FigureDress Dress(const CharSlotRecord& r) const {
        return DressFigure(
            r,
            [this](uint32_t id) -> const ItemDefine* {
                auto it = items.find(id);
                return it == items.end() ? nullptr : &it->second;
            },
            [this](int id) -> const DollDefine* {
                auto it = dolls.find(id);
                return it == dolls.end() ? nullptr : &it->second;
            });
    }
};

CharSlotRecord CharDressRecord(std::initializer_list<uint32_t> worn, uint32_t flags = 0, uint32_t form = 0) {
    CharSlotRecord r;
    int p = 0;
    // The position in the list is the equipment place, so a 0 keeps a place empty: {18, 0, 12}
    // puts item 12 at place 2. The list must be no longer than the equipment array.
    for (uint32_t w : worn) r.equipment[p++] = w;
    r.flags = flags;
    r.formObjectId = form;
    return r;
}

CharLook CharDressLook(std::initializer_list<CharLookPair> pairs) {
    CharLook look;
    int n = 0;
    for (const CharLookPair& p : pairs) look.pairs[n++] = p;
    return look;
}

}  // namespace

TEST(CharDress, CasesAsOneTable) {
    CharDressFixture f;
    f.Item(10, 1, 5, 0, 0x400);       // hat: full head
    f.Item(11, 2, 30, 3, 0x800);      // armour with the body flag
    f.Item(12, 15, 40);               // two-handed weapon
    f.Item(13, 3, 41);                // one-handed weapon
    f.Item(14, 4, 42);                // shield
    f.Item(16, 7, 60, 0, 0x1000);     // cape with the back flag
    f.Item(17, 9, 70, 2);             // mount
    f.Item(18, 1, 6, 0, 0x200);       // half head
    f.Doll(100, 1, 0x2000, 0, 77, 0, 0);                           // full costume
    f.Doll(101, 2, 0x80, 0, 0, 0, 0, 0, 0, 0, 88);                 // ride
    f.Doll(102, 3, 0x1 | 0x400, 3, 0, 0, 0);                       // doll head
    f.Doll(103, 4, 0x4 | 0x8, 0, 0, 50, 51);                       // both hands: main wins
    f.Doll(104, 5, 0x4 | 0x8, 0, 0, 0, 52);                        // both hands, no main: off
    f.Doll(105, 6, 0x4, 0, 0, 53, 0);                              // main hand alone
    f.Doll(106, 7, 0x10 | 0x20, 0, 0, 0, 0, 61, 62);               // gloves and boots
    f.Doll(107, 8, 0x2 | 0x800, 0, 90, 0, 0);                      // doll body
    f.Doll(108, 9, 0x80 | 0x100, 0, 0, 0, 0, 0, 0, 0, 91, 92);     // ride then robot
    f.Item(109, kItemKindCostume, 999);                          // paper doll without a record

    // This case's record also has two worn items and form id 55, yet changeThing keeps its initial
    // value here: the default-outfit flag wins over both.
    FigureDress defaultOutfit;
    defaultOutfit.dollLayers = true, defaultOutfit.look = GetDefaultLookA(), defaultOutfit.setLook = true;
    defaultOutfit.rebuildMask = -1;
    FigureDress form;
    // Everything else stays as FigureDress starts, so the worn hat and armour must leave no trace.
    form.changeThing = 1234;

    const struct {
        const char* name;
        CharSlotRecord record;
        FigureDress expected;
    } cases[] = {
        {"default outfit", CharDressRecord({10, 11}, kCharSlotFlagDefaultOutfit, 55), defaultOutfit},
        {"changed form", CharDressRecord({10, 11}, 0, 1234), form},
        {"full costume with a doll ride", CharDressRecord({10, 100, 13, 0, 0, 0, 0, 101}),
         [] {
             // headMode 2 belongs to the costume, not to the hat at place 0: the next costume case
             // wears no hat and expects the same.
             FigureDress d;
             d.dollLayers = true, d.fullCostume = true, d.headMode = 2, d.setLook = true;
             d.look = CharLook::MakeBodyOnly(20077);
             // The ride at place 7 survives a full costume, but goes into extraPair, and its 88
             // gets no 20000 added.
             d.extraPair = {88, 0};
             d.rebuildMask = 102;
             return d;
         }()},
        {"full costume with a plain mount", CharDressRecord({0, 100, 0, 0, 0, 0, 0, 17}),
         [] {
             FigureDress d;
             d.dollLayers = true, d.fullCostume = true, d.headMode = 2, d.setLook = true;
             d.look = CharLook::MakeBodyOnly(20077);
             // A plain mount passes on both outlook and shine, 70 and 2, where a ride doll gives 0
             // as the second number.
             d.extraPair = {70, 2};
             d.rebuildMask = 102;
             return d;
         }()},
        {"plain items, full head, body and back flags, ride untouched",
         CharDressRecord({10, 11, 13, 14, 0, 0, 16, 17}),
         [] {
             FigureDress d;
             d.dollLayers = true, d.headMode = 2, d.bodyFlag = true, d.backFlag = true, d.setLook = true;
             // Looks and shines are raised by 20000: armour with outlook 30 and shine 3 gives
             // {20030, 20003}. A shine of 0 stays 0, as the hat's {20005, 0} shows, and the
             // mount's pair is not raised at all.
             d.look = CharDressLook({{20005, 0}, {20030, 20003}, {20041, 0}, {20042, 0}, {}, {}, {20060, 0}, {70, 2}});
             d.extraPair = {70, 2};
             d.rebuildMask = -1;
             return d;
         }()},
        {"two-handed kind moves pair 2 to 3; empty body defaults to 264", CharDressRecord({18, 0, 12}),
         [] {
             FigureDress d;
             // bodyFlag is true with nothing worn at place 1, because the default body brings the
             // flag with it.
             d.dollLayers = true, d.headMode = 1, d.bodyFlag = true, d.setLook = true;
             d.look = CharDressLook({{20006, 0}, {20264, 0}, {}, {20040, 0}});
             d.rebuildMask = -1;
             return d;
         }()},
        {"doll order: head at place 0, both hands at 2 skip place 3, ride then robot",
         CharDressRecord({102, 107, 103, 105, 106, 0, 0, 108}),
         [] {
             FigureDress d;
             // The worn items have flag 0, so headMode 2 comes from doll 3's 0x400 and bodyFlag
             // from doll 8's 0x800.
             d.dollLayers = true, d.headMode = 2, d.bodyFlag = true, d.setLook = true;
             // place 3's main-hand doll is skipped after the two-handed doll at place 2
             d.look = CharDressLook({{20003, 0}, {20090, 0}, {20050, 0}, {}, {20061, 0}, {20062, 0}, {}, {92, 0}});
             // Doll 9 has both the ride and the robot flag; robot 92 is taken after ride 91 and
             // replaces it, here and in pair 7.
             d.extraPair = {92, 0};
             d.rebuildMask = -1;
             return d;
         }()},
        {"both hands without a main hand give the off hand; a doll at place 3 clears pairs 2 and 3",
         CharDressRecord({0, 11, 13, 104}),
         [] {
             FigureDress d;
             d.dollLayers = true, d.bodyFlag = true, d.setLook = true;
             // Item 13 at place 2 alone would give 20041 in pair 2. The doll at place 3 empties
             // that pair and puts its off hand, 52, into pair 3 as 20052.
             d.look = CharDressLook({{}, {20030, 20003}, {}, {20052, 0}});
             d.rebuildMask = -1;
             return d;
         }()},
        {"main hand alone at place 3 lands in pair 3; unknown items and a doll without record are empty",
         CharDressRecord({555, 109, 0, 105}),
         [] {
             FigureDress d;
             d.dollLayers = true, d.bodyFlag = true, d.setLook = true;
             // Item 109 at place 1 finds no doll, so the body counts as empty and becomes 20000 +
             // 264.
             d.look = CharDressLook({{}, {20264, 0}, {}, {20053, 0}});
             d.rebuildMask = -1;
             return d;
         }()},
        {"special character: pair 1 is 129 whatever is worn", CharDressRecord({0, 107}, kCharSlotFlagSpecial),
         [] {
             FigureDress d;
             // Doll 8 would give body 20090 and set bodyFlag through 0x800; for a special
             // character both are dropped, so the flag stays false.
             d.dollLayers = true, d.setLook = true;
             d.look = CharDressLook({{}, {20129, 0}});
             d.rebuildMask = -1;
             return d;
         }()},
    };
    for (const auto& c : cases) {
        const FigureDress got = f.Dress(c.record);
        EXPECT_EQ(got.changeThing, c.expected.changeThing) << c.name;
        EXPECT_EQ(got.dollLayers, c.expected.dollLayers) << c.name;
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(got.look.GetSlot(n), c.expected.look.GetSlot(n)) << c.name << " pair " << n;
        EXPECT_EQ(got.extraPair, c.expected.extraPair) << c.name;
        EXPECT_EQ(got.headMode, c.expected.headMode) << c.name;
        EXPECT_EQ(got.bodyFlag, c.expected.bodyFlag) << c.name;
        EXPECT_EQ(got.backFlag, c.expected.backFlag) << c.name;
        EXPECT_EQ(got.fullCostume, c.expected.fullCostume) << c.name;
        EXPECT_EQ(got.rebuildMask, c.expected.rebuildMask) << c.name;
    }
}

TEST(CharDress, AppliedToACharacterObject) {
    CharDressFixture f;
    f.Item(11, 2, 30, 3, 0x800);
    CCharObject figure;
    // Item 11 is the only thing worn, so the swap and the two body looks checked below stem from
    // its 0x800 flag, outlook 30 and shine 3.
    ApplyFigureDress(&figure, f.Dress(CharDressRecord({0, 11})));
    EXPECT_TRUE(figure.dollLayers());
    EXPECT_EQ(figure.look().GetSlot(1), (CharLookPair{20030, 20003}));
    EXPECT_TRUE(figure.layer3Swap);
    // Rebuilt whole: with the layer-3 swap the body look is on layer 10.
    EXPECT_EQ(figure.PrimaryLayer(10)->lookId, 20030);
    EXPECT_EQ(figure.SecondaryLayer(10)->lookId, 20003);
    EXPECT_EQ(figure.PrimaryLayer(3)->lookId, 0);
    // No EXPECT follows: returning normally is the whole check.
    ApplyFigureDress(nullptr, f.Dress(CharDressRecord({0, 11})));  // no figure: nothing
}
