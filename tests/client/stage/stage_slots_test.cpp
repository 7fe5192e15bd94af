// Slot controls filled with magic and item icons over small Magic and Item tables: greyed when
// unusable or when none is carried, highlighted for the item waiting for a target, scaled for
// items of the bag, cleared for other kinds, with the tooltips bound by the control's id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/world/items/item_fixtures.h"
#include "tests/support/test_support.h"

namespace stage_slots_test {

using stage_test::SeamCallsOf;

// Must equal the window id in the XML that SetUp hands to the loader, since CreateWnd finds the
// control by it.
constexpr int kSlotWnd = 13050;
constexpr int kUsableMagic = 11, kUnlearnedMagic = 12;
constexpr int kPotion = 501, kHeavySword = 502, kMissing = 503;

// Builds one slot control, one own character and small tables for each test. The magic table and
// the loaded object definitions outlive a test, so TearDown has to release them.
class SlotIcons : public testing::Test {
protected:
    void SetUp() override {
        testing_support::WriteFile(dir.path() + "/slots.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n");
        ASSERT_EQ(LoadThingsFile((dir.path() + "/slots.def").c_str()), 0);
        // The loader ignores the path it is given and returns this text, so the window resource
        // needs no file on disk.
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = "<root><window id=\"13050\" class=\"5\" style=\"0x1\" range=\"0,0,32,32\"/></root>";
            return true;
        });
        ASSERT_TRUE(h.wnd.LoadWindowResource("setting\\slots.xml", false));
        // The store needs its room before AddMagic can place records by id.
        kMagicTable.store->Allocate(size_t(kMagicTable.max));
        AddMagic(kUsableMagic, 301);
        AddMagic(kUnlearnedMagic, 302);
        items.AddItem(kPotion, 1).icon = 401;
        ItemDefine& sword = items.AddItem(kHeavySword, 1);
        sword.icon = 402;
        // The level is what makes the sword unusable for the own character; the potion keeps its
        // default and stays usable.
        sword.level = 90;
        h.stage().spriteManager_ = &sprites;
        own = dynamic_cast<CCharObject*>(h.stage().GetOrCreatePlayerObject(20001, true));
        ASSERT_NE(own, nullptr);
        // The sprite manager knows the main player by handle, not by pointer, and 0 means there is
        // none.
        sprites.mainPlayer = own->handle;
        h.stage().ownItems.Reset(743);
        slot = h.wnd.CreateWnd(kSlotWnd, 0, 0, nullptr);
        ASSERT_NE(slot, nullptr);
    }
    void TearDown() override {
        // The sprite manager is declared after the harness and so destroyed before it; the stage
        // must let go of the pointer first.
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        kMagicTable.store->Release();
        FreeAllThings();
    }
    void AddMagic(int id, uint32_t icon) {
        auto* m = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
        m->icon = icon;
        kMagicTable.store->Place(id, m);
    }
    // Fills the bag through a record in the server's form. The ASSERT inside ends only this
    // helper, not the test that called it.
    void Carry(uint64_t serial, int itemId, uint16_t bagSlot, int32_t count) {
        ServerRecord r;
        r.Header(serial, itemId, bagSlot, count);
        ASSERT_TRUE(h.stage().ownItems.SetFromRecord(r.bytes));
    }
    // Splits the 64-bit serial into its low and high halves: 0x200000001 is passed as 1 and 2.
    bool Set(int kind, int id, uint64_t serial = 0) {
        return h.stage().SetSlotIcon(slot->handle, kind, id, uint32_t(serial), uint32_t(serial >> 32));
    }
    // Also false when the slot has no icon, so a test that expects "not greyed" checks the icon
    // separately where that matters.
    bool Greyed() const { return slot->mainIcon && (slot->mainIcon->attrib & kIconAttribLevel) && slot->mainIcon->level == 8; }

    testing_support::TempDir dir;
    stage_test::RecordingSeams seams;
    stage_test::StageHarness h;
    ItemTableFixture items;
    CSpriteManager sprites;
    CCharObject* own = nullptr;
    CWndBase* slot = nullptr;
};

}  // namespace stage_slots_test

using namespace stage_slots_test;

TEST_F(SlotIcons, MagicIconsGreyUnlessTheOwnCharacterCanUseThem) {
    // Leaves a text behind, so that the empty text below shows that the filling cleared it.
    static_cast<CWndStatic*>(slot)->SetText("old");
    // The rules of learned magic are waived by the status bit, so only the unknown one is refused.
    if (auto* net = dynamic_cast<CNetObject*>(own)) net->status |= 0x80000000u;
    EXPECT_TRUE(Set(1, kUsableMagic));
    EXPECT_STREQ(static_cast<CWndStatic*>(slot)->GetText(), "");
    ASSERT_NE(slot->mainIcon, nullptr);
    EXPECT_FALSE(Greyed());
    EXPECT_EQ(SeamCallsOf("BindMagicTooltip").size(), 1u);
    // The tooltip is bound by the window id from the resource, not by the control's handle.
    EXPECT_EQ(SeamCallsOf("BindMagicTooltip")[0].args, std::vector<std::string>{std::to_string(kSlotWnd)});
    if (auto* net = dynamic_cast<CNetObject*>(own)) net->status &= ~0x80000000u;
    EXPECT_TRUE(Set(1, kUnlearnedMagic));
    EXPECT_TRUE(Greyed()) << "not learned";
    // The call still returns true for an id without a record; the result does not tell whether an
    // icon is shown.
    EXPECT_TRUE(Set(1, 999));
    EXPECT_EQ(slot->mainIcon, nullptr) << "no record: no icon";
}

TEST_F(SlotIcons, ItemsByIdCountTheBagAndGreyWhenNoneOrUnusable) {
    // Two stacks of the same item in different bag slots: the control's value is their sum, 3 + 2
    // = 5.
    Carry(0x100000001ull, kPotion, 71, 3);
    Carry(0x100000002ull, kPotion, 80, 2);
    EXPECT_TRUE(Set(2, kPotion));
    EXPECT_EQ(static_cast<CWndStatic*>(slot)->value, 5u);
    EXPECT_FALSE(Greyed());
    h.stage().ownItems.DeleteSlot(71);
    h.stage().ownItems.DeleteSlot(80);
    EXPECT_TRUE(Set(2, kPotion));
    EXPECT_EQ(static_cast<CWndStatic*>(slot)->value, 0u);
    EXPECT_TRUE(Greyed()) << "none carried";
    // One sword is carried, so the grey can't come from an empty count and must come from the
    // level.
    Carry(0x100000003ull, kHeavySword, 72, 1);
    EXPECT_TRUE(Set(2, kHeavySword));
    EXPECT_TRUE(Greyed()) << "level 90 needed";
    // One binding for each of the three fillings above, the greyed ones included.
    EXPECT_EQ(SeamCallsOf("BindItemTooltip").size(), 3u);
}

// The control's user value names what it shows: the kind in the top byte, the id below.
TEST_F(SlotIcons, TheControlsUserValueNamesItsKindAndId) {
    Carry(0x100000004ull, kPotion, 71, 3);
    // The shift binds tighter than the or: 2 << 24 | 501 gives 0x020001F5.
    slot->appdata = 2u << 24 | kPotion;
    EXPECT_TRUE(h.stage().SetSlotIconFromData(slot->handle));
    EXPECT_EQ(static_cast<CWndStatic*>(slot)->value, 3u) << "the potion's count in the bag";
    ASSERT_NE(slot->mainIcon, nullptr);
    slot->appdata = 1u << 24 | kUsableMagic;
    EXPECT_TRUE(h.stage().SetSlotIconFromData(slot->handle));
    ASSERT_NE(slot->mainIcon, nullptr);
    // Kind 0 with the potion's id in the low bits: cleared, not an item.
    slot->appdata = kPotion;
    EXPECT_FALSE(h.stage().SetSlotIconFromData(slot->handle));
    EXPECT_EQ(slot->mainIcon, nullptr);
    // The id takes all of the low 24 bits.
    slot->appdata = 2u << 24 | 0x00FFFFFFu;
    EXPECT_TRUE(h.stage().SetSlotIconFromData(slot->handle));
    EXPECT_EQ(static_cast<CWndStatic*>(slot)->value, 0u) << "an unknown item: none carried";
    EXPECT_FALSE(h.stage().SetSlotIconFromData(0)) << "no control";
}

TEST_F(SlotIcons, ItemsBySerialScaleHighlightAndClear) {
    Carry(0x200000001ull, kPotion, 75, 4);
    Carry(0x200000002ull, kPotion, 76, 0);
    // Filling by serial returns false even when it sets an icon, unlike kinds 1 and 2, so the icon
    // itself has to be checked.
    EXPECT_FALSE(Set(4, 0, 0x200000001ull));
    ASSERT_NE(slot->mainIcon, nullptr);
    // Scales are fixed point with 0x10000 as full size; 54613 is five sixths of it (54613.3 cut
    // down).
    EXPECT_EQ(slot->mainIcon->xScale, 54613);
    EXPECT_EQ(slot->mainIcon->yScale, 54613);
    EXPECT_FALSE(Greyed());
    EXPECT_FALSE(slot->mainIcon->attrib & 0x10);
    // The pending item is named by its bag slot, the 75 given to Carry above, not by its serial.
    h.stage().pendingItemSlot = 75;
    EXPECT_FALSE(Set(4, 0, 0x200000001ull));
    EXPECT_TRUE(slot->mainIcon->attrib & 0x10) << "the item waiting for a target";
    EXPECT_FALSE(Greyed());
    EXPECT_FALSE(Set(4, 0, 0x200000002ull));
    EXPECT_TRUE(Greyed()) << "a count below 1";
    static_cast<CWndStatic*>(slot)->SetText("x");
    EXPECT_FALSE(Set(4, 0, 0x2FFFFFFFFull));
    EXPECT_EQ(slot->mainIcon, nullptr) << "not in the bag: cleared";
    EXPECT_STREQ(static_cast<CWndStatic*>(slot)->GetText(), "");
    // Puts an icon back, because the serial that was not found has just cleared the slot and kind
    // 0 needs something to clear.
    Set(2, kPotion);
    for (int kind : {0, 3, 5, -1}) {
        EXPECT_FALSE(Set(kind, kPotion)) << kind;
        EXPECT_EQ(slot->mainIcon, nullptr) << kind;
    }
}

TEST_F(SlotIcons, NothingWithoutAnOwnCharacter) {
    // The character object still exists; only the manager's handle to it is gone, and that is
    // enough to refuse both kinds.
    sprites.mainPlayer = 0;
    EXPECT_FALSE(Set(1, kUsableMagic));
    EXPECT_FALSE(Set(2, kPotion));
    EXPECT_EQ(slot->mainIcon, nullptr);
}

// The reset filling forgets what the slot showed before (the auto-play windows' slots change
// kind): the held count, the text, the scale and the marks of the earlier picture.
TEST_F(SlotIcons, TheResetFillingForgetsTheEarlierFilling) {
    Carry(0x300000001ull, kPotion, 75, 5);
    // Waives the rules of learned magic, so a grey found after a magic filling could only be left
    // over from the earlier one.
    if (auto* net = dynamic_cast<CNetObject*>(own)) net->status |= 0x80000000u;
    // The before fields describe the first filling, kind and id the reset filling that follows;
    // icon and value are what the slot must show at the end.
    struct Case {
        const char* what;
        int beforeKind, beforeId;
        uint64_t beforeSerial;
        int kind, id;
        bool icon;
        uint32_t value;
    };
    // The sword is never carried here, so the last case starts greyed with a count of 0 and must
    // end with the potion's 5.
    const Case cases[] = {
        {"a counted item, then a magic", 2, kPotion, 0, 1, kUsableMagic, true, 0},
        {"a scaled, highlighted item by serial, then a magic", 4, 0, 0x300000001ull, 1, kUsableMagic, true, 0},
        {"a counted item, then cleared", 2, kPotion, 0, -1, 0, false, 0},
        {"a greyed item by id, then the potion by id", 2, kHeavySword, 0, 2, kPotion, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slot 75 is pending only during the first filling. It is withdrawn before the reset, so a
        // highlight seen afterwards would be a leftover.
        h.stage().pendingItemSlot = 75;
        Set(c.beforeKind, c.beforeId, c.beforeSerial);
        h.stage().pendingItemSlot = -1;
        static_cast<CWndStatic*>(slot)->SetText("old");
        h.stage().SetSlotIconReset(slot->handle, c.kind, c.id, 0, 0);
        EXPECT_EQ(static_cast<CWndStatic*>(slot)->value, c.value);
        EXPECT_STREQ(static_cast<CWndStatic*>(slot)->GetText(), "");
        // Stops the test on a mismatch, which keeps the icon checks below from following a null
        // pointer.
        ASSERT_EQ(slot->mainIcon != nullptr, c.icon);
        if (!c.icon) continue;
        EXPECT_FALSE(Greyed());
        EXPECT_FALSE(slot->mainIcon->attrib & 0x10) << "no highlight";
        // Full size again, although the filling by serial had scaled the icon to 54613.
        EXPECT_EQ(slot->mainIcon->xScale, 0x10000);
    }
    EXPECT_FALSE(h.stage().SetSlotIconReset(0, 1, kUsableMagic, 0, 0)) << "no control";
}
