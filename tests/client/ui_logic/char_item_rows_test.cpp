// The own item slots under the mouse: drags, splits and drops through the window manager and
// the slots' scripts (the requests read byte for byte and decoded by the local server), the
// refusals and targeting modes of game.dragcharitem, the drop rules of game.dropcharitem, where
// game.usecharitem sends an item, and the item-use confirmation's record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_definition.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/stage/support/server_messages.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/support/test_support.h"

namespace char_item_rows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// The carried items (slots 20 to 69), a bag page (slots 70 + 25 x page), the equipment, the bank,
// the pet equipment and the recycler's slots, each taking drags and drops through the scripts
// as the demo's windows do; the confirmation windows of the item use.
const char* const kSlotWindows = R"(window 3150 size=600,60
  controls 3151-3200 class=0x105 style=0x301 at=0,0 size=20,20 grid=25x2 step=22,22 OnDrag=OnSlotDrag OnDrop=OnSlotDrop
window 3800 size=600,30 at=0,60
  controls 3801-3825 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22 OnDrag=OnSlotDrag OnDrop=OnSlotDrop
window 3900 size=600,60 at=0,100
  controls 3901-3912 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22 OnDrag=OnSlotDrag OnDrop=OnSlotDrop
  controls 16110-16118 class=0x105 style=0x301 at=0,30 size=20,20 step=22,22 OnDrag=OnSlotDrag OnDrop=OnSlotDrop
window 2100 size=600,30 at=0,170
  controls 2101-2110 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22 OnDrag=OnSlotDrag OnDrop=OnSlotDrop
window 12500 size=600,30 at=0,140
  controls 12502-12526 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22 OnDrag=OnSlotDrag OnDrop=OnSlotDrop
window 27300 size=200,30 at=0,210
  controls 27303-27307 class=0x105 style=0x301 at=0,0 size=20,20 step=22,22
window 23600 size=200,100 at=200,250
  controls 23601 class=2 at=10,10 size=180,40
  controls 23602 class=5 at=10,60 size=40,20
  controls 23603 class=5 at=60,60 size=40,20
window 23604 size=200,100 at=200,250
  controls 23605 class=2 at=10,10 size=180,16
  controls 23606-23608 class=2 at=10,30 size=60,16 step=62,0
  controls 23609 class=5 at=10,60 size=40,20
  controls 23610 class=5 at=60,60 size=40,20
window 944 size=100,40
  controls 945 class=2 at=0,0 size=100,40
)";

// OnSlotDrop stores how many values game.dropcharitem returns, not what they are, because
// select('#', ...) counts its arguments. A refused drop therefore records 0 and an accepted one 1.
// The handler itself returns 1 in both cases. OnSlotDrag passes its four arguments on unchanged;
// the last one is the token of the drag state the row fills.
const char* const kSlotScripts = R"(
dropped = {}
function OnSlotDrag(h, id, p1, p2) game.dragcharitem(h, id, p1, p2) end
function OnSlotDrop(h, id, p1, p2)
  local n = select('#', game.dropcharitem(h, id, p1, p2))
  dropped[#dropped + 1] = n
  return 1
end
)";

// The fixture enters the game with one bag item worn in slot 7, three windows of item slots and a
// few item records. PutItem takes slot, serial, item id and count in that order. Item records live
// in shared tables, so a test that edits one through a reference or const_cast has to put the old
// value back before its next case.
class CharItemRows : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_NE(h.EnterOwnCharacter(), nullptr);
        ASSERT_TRUE(h.GenerateWindows(kSlotWindows));
        ASSERT_TRUE(h.Run(kSlotScripts));
        carried = h.Open(3150, "WND_ITEM");
        bag = h.Open(3800, "WND_PACKAGE");
        equip = h.Open(3900, "WND_EQUIP");
        ASSERT_TRUE(carried && bag && equip);
        // A test that empties the inventory has to put item 5001 back into slot 7, since these 40
        // slots come from it.
        h.AddItemRecord(5001, 1).param1 = 40;  // the bag item: 40 bag slots, 70 to 109
        ItemDefine& herb = h.AddItemRecord(3001, 10, 501);
        herb.flag = 0x80000000u | 0x10000000u;  // stackable
        herb.name = "Herb";
        ItemDefine& sword = h.AddItemRecord(2001, 9, 502);
        // The sword lacks the 0x10000000 bit the herb carries, so it does not stack.
        sword.flag = 0x80000008u;
        sword.name = "Sword";
        // The level counts in targeting mode 13: a tool of level 30 is accepted for this sword, a
        // tool of level 10 is refused.
        sword.level = 25;
        ItemDefine& collar = h.AddItemRecord(7501, 75, 503);
        collar.name = "Collar";
        ASSERT_NE(h.PutItem(own(), 7, 1, 5001), nullptr);
        // The slots' drop filters, as the item windows' scripts give them.
        ASSERT_TRUE(
            h.Run("game.inititemwnd(WND_ITEM, 0) game.inititemwnd(WND_PACKAGE, 1) game.inititemwnd(WND_EQUIP, 2)"));
        // A registered text comes out as its number, so text 375 reads "T375". Texts with
        // arguments add them in brackets, as in "T824[Doll]" or "T737[Sword|62]". The expected
        // lines in the tables below can thus name the text without its wording. Each format must
        // match the number and kind of arguments the client passes.
        h.UseTexts({375, 549, 689, 763, 764, 1605, 1618, 2246, 2699, 3275, 3666, 4281, 4310, 4420});
        for (int64_t id : {823, 824, 825, 922, 1606, 2020, 2021, 2345, 2388, 2389, 3424, 3663, 3664, 3665, 3755, 3800})
            h.UseText(id, {"%s"});
        for (int64_t id : {735, 768}) h.UseText(id, {"%s", "%s"});
        for (int64_t id : {736, 737}) h.UseText(id, {"%s", "%d"});
        // The message list is global to the process, so anything shown while entering the game is
        // dropped here before a test compares lines.
        ClearSystemMessages();
    }
    void TearDown() override { ClearSystemMessages(); }
    CItems& own() { return h.stage().ownItems; }
    // A missing control fails the test but still returns null, and most callers use the result at
    // once. A wrong id therefore shows first as this failure, with the id printed.
    CWndBase* Slot(CWndBase* window, int id) {
        CWndBase* c = h.Child(window, id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    // A press on the control (the window manager's drag and drop run on presses).
    void Click(CWndBase* control) {
        // Five pixels in lies well inside the 20 by 20 slots. The tick after the press and the one
        // after the release let the window manager handle both changes. A drag outlives the
        // release: the first click picks the item up and the next click drops it.
        h.ui().Mouse(control->left + 5, control->top + 5);
        h.ui().Press();
        h.ui().Tick();
        h.ui().Release();
        h.ui().Tick();
    }
    // Reading the lines also empties the list, so a second call returns "" unless something new
    // was shown. Each line ends in "|", which makes one line "T375|" and keeps two lines apart.
    static std::string Lines() {
        std::string out;
        for (const SystemMessage& m : GetSystemMessages()) out += m.text + "|";
        ClearSystemMessages();
        return out;
    }
    CWndManager& windows() { return h.ui().Wnd(); }
    // The top-level window of a definition (null: none).
    CWndBase* TopLevel(int defId) {
        // The search runs from the top of the window order down, so with two windows of one
        // definition the upper one is returned.
        for (WndHandle handle : windows().TopDownOrder())
            if (CWndBase* w = windows().GetWnd(handle); w && w->definitionId == defId) return w;
        return nullptr;
    }
    // The drop row's answer through Lua with a record {source control, slot word}.
    int Drop(int sourceDefId, uint32_t slotWord, int targetDefId) {
        // The fields are source handle, type, set, source control and slot word. The slot word
        // holds the slot in its low 16 bits and a split count above them; a count of 0 means the
        // whole stack. Calling the row with a hand-made record skips the pickup, so a case can
        // name source slots that no open window shows.
        DragRecord record{0, 1, 0, uint32_t(sourceDefId), slotWord};
        // The token refers to this local record, so it must be used before the function returns.
        const uint32_t token = GetScriptRefs().Issue(&record, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
        // The answer is the number of values the row returns: 1 when it returns one, 0 when it
        // returns none.
        return int(h.Number("select('#', game.dropcharitem(0, " + std::to_string(targetDefId) + ", 0, " +
                            std::to_string(token) + "))"));
    }
    WindowLogicHarness h;
    CWndBase* carried = nullptr;
    CWndBase* bag = nullptr;
    CWndBase* equip = nullptr;
};

// The player's drag from slot 30 to slot 31 and a split of 5 from a stack of 12: the drag record's
// words, the requests byte for byte, and both accepted by the local server's decoder.
TEST_F(CharItemRows, DragAndSplitThroughTheWindowManagerSendTheMoveRequests) {
    // Carried control 3151 shows slot 20, so control 3161 shows slot 30 and control 3162 shows
    // slot 31. The stack has serial 11 and 12 herbs.
    ASSERT_NE(h.PutItem(own(), 30, 11, 3001, 12), nullptr);
    stage_test::RequestCapture capture;
    CWndBase* from = Slot(carried, 3161);
    Click(from);
    // The window manager holds a pointer to the one drag record of the UI side. The reference
    // taken below therefore shows the new words after each later drag without being fetched again.
    ASSERT_EQ(windows().drag.data, &h.side().dragRecord);
    const DragRecord& r = h.side().dragRecord;
    EXPECT_EQ(r.sourceHandle, from->handle);
    EXPECT_EQ(r.type, 1u);
    EXPECT_EQ(r.set, 0x90000000u);
    EXPECT_EQ(r.sourceDefId, 3161u);
    EXPECT_EQ(r.value, 30u);
    Click(Slot(carried, 3162));
    EXPECT_EQ(windows().drag.data, nullptr);
    // The first click sends nothing; the single frame comes from the drop.
    ASSERT_EQ(capture.frames().size(), 1u);
    const std::vector<uint8_t>& move = capture.frames()[0];
    // A frame begins with a two-byte length, so the request id is at offset 2 and the fields start
    // at offset 4. Request 18 carries the source slot in two bytes and the target slot in four.
    EXPECT_EQ(FrameField(move, 2, 2), 18u);
    EXPECT_EQ(FrameField(move, 4, 2), 30u);
    EXPECT_EQ(FrameField(move, 6, 4), 31u);

    // With the split modifier held the stack asks for a count, and nothing is dragged.
    h.ForgetRecordedCalls();
    // The key is held for the pickup click alone and let go before the count is given, so the
    // later drop click runs without it.
    h.ui().In().SetCommandKey(5, true);
    Click(from);
    h.ui().In().SetCommandKey(5, false);
    EXPECT_EQ(windows().drag.data, nullptr);
    EXPECT_EQ(h.RecordedCalls(),
              (std::vector<std::string>{"CreateSplitItemWnd(" + std::to_string(from->handle) + ", 12)"}));
    // A count above the stack of 12 starts no drag but leaves the question open: the next call
    // with 5 still works without another click on the slot.
    ASSERT_TRUE(h.Run("game.setsplititemnum(13)"));
    EXPECT_EQ(windows().drag.data, nullptr) << "more than the stack";
    ASSERT_TRUE(h.Run("game.setsplititemnum(5)"));
    ASSERT_EQ(windows().drag.data, &h.side().dragRecord);
    // Slot 30 with a count of 5 in the upper half gives 30 + 5 x 65536 = 327710.
    EXPECT_EQ(r.value, 30u | 5u << 16);
    Click(Slot(carried, 3162));
    ASSERT_EQ(capture.frames().size(), 2u);
    const std::vector<uint8_t>& split = capture.frames()[1];
    EXPECT_EQ(FrameField(split, 2, 2), 47u);
    // This 11 is a fixed value of the request and not the item's serial, although both are 11
    // here. The drop table below moves a stack of serial 21 and still expects 11.
    EXPECT_EQ(FrameField(split, 4, 1), 11u);
    // Target slot in the low half, source slot in the high half: 31 + 30 x 65536 = 1966111, the
    // number the drop table below spells out in decimal.
    EXPECT_EQ(FrameField(split, 5, 4), 31u | 30u << 16);
    EXPECT_EQ(FrameField(split, 9, 4), 5u);
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));

    // The whole stack named by its count is an ordinary drag (no split count).
    h.ui().In().SetCommandKey(5, true);
    Click(from);
    h.ui().In().SetCommandKey(5, false);
    // The two requests have not changed the local stack, which still has 12 herbs. Naming 12 is
    // therefore the whole stack, and the slot word stays a plain 30.
    ASSERT_TRUE(h.Run("game.setsplititemnum(12)"));
    EXPECT_EQ(r.value, 30u);
    windows().CancelDrag();
    EXPECT_EQ(Lines(), "");
}

// The refusals before any drag and the split modifier's cases: the line shown (or none) and
// whether a drag or the split window starts.
// An item changed under the drag ends it: another item stored in the dragged slot or the slot
// emptied; the same item with another count, or a change in another slot, leaves the drag.
TEST_F(CharItemRows, AChangeOfTheDraggedItemEndsTheDrag) {
    // Builds one inventory change as JSON for the message encoder. Kind 1 stores an item in a
    // slot, and the last case of the table uses kind 2 to empty one.
    auto item = [](uint64_t serial, int id, int slot, int count) {
        return "{\"kind\": 1, \"item\": {\"serial\": " + std::to_string(serial) + ", \"item_id\": " + std::to_string(id) +
               ", \"container\": 1, \"slot\": " + std::to_string(slot) + ", \"count\": " + std::to_string(count) + "}}";
    };
    auto receive = [&](const std::string& change) {
        // The change is encoded as server message 27 and handed to the stage's receive call, so
        // the drag is ended by the same path that handles a message from the server.
        std::vector<uint8_t> bytes = stage_test::EncodeServerMessage(27, "{\"changes\": [" + change + "]}");
        h.stage().OnReceive(1, bytes.data(), int(bytes.size()));
    };
    struct Case {
        const char* what;
        std::string change;
        bool kept;
    };
    // Serial and item id together decide whether the dragged item is still the same. Serial 11
    // with id 3001 and a count of 9 keeps the drag; serial 13 with the same id ends it, and so
    // does serial 11 with id 2001.
    const Case cases[] = {
        {"the same item, another count", item(11, 3001, 30, 9), true},
        {"another slot changed", item(12, 3001, 31, 2), true},
        {"another item in the slot", item(13, 3001, 30, 12), false},
        {"another kind of item with the serial", item(11, 2001, 30, 1), false},
        {"the slot emptied", "{\"kind\": 2, \"container\": 1, \"slot\": 30}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case that changes another slot leaves an item in slot 31. It is removed so that each
        // case starts from the single stack in slot 30.
        own().DeleteSlot(31);
        ASSERT_NE(h.PutItem(own(), 30, 11, 3001, 12), nullptr);
        Click(Slot(carried, 3161));
        ASSERT_EQ(windows().drag.data, &h.side().dragRecord);
        // The first argument is the container, 1 for the own items; the second is the slot, where
        // -1 stands for any slot of that container. The four checks cover the right slot, any
        // slot, a wrong slot and a wrong container.
        EXPECT_TRUE(CStageProc::IsDraggingFrom(1, 30));
        EXPECT_TRUE(CStageProc::IsDraggingFrom(1, -1));
        EXPECT_FALSE(CStageProc::IsDraggingFrom(1, 31));
        EXPECT_FALSE(CStageProc::IsDraggingFrom(2, -1));
        receive(c.change);
        EXPECT_EQ(windows().drag.data != nullptr, c.kept);
        // Cases that keep the drag still hold the item here. Without this the next click would
        // count as a drop and not as a pickup.
        windows().CancelDrag();
    }
    EXPECT_FALSE(CStageProc::IsDraggingFrom(1, -1)) << "no drag";
}

// Calls game.dragcharitem directly for each case and compares three results: the line shown,
// whether a drag started and whether the split window was asked for. The split key changes a drag
// only on the carried items. Slot 170 drags plainly with the key held, while bound and locked
// stacks are refused with a line of their own when it is held.
TEST_F(CharItemRows, DragRefusalsAndSplitsByCase) {
    struct Case {
        const char* what;
        int control;  // of the carried items or the bag page
        int slot;
        uint32_t flags;  // the item's flag word (bit 0 soul-bound, bit 2 locked)
        uint32_t owner;  // the bound owner
        bool splitKey;
        bool inFuse;
        bool inRecycler;
        int cursorMode;
        std::string lines;
        bool drags;
        bool splitWindow;
    };
    const Case cases[] = {
        {"a plain drag", 3161, 30, 0, 0, false, false, false, 0, "", true, false},
        {"split on the carried items", 3161, 30, 0, 0, true, false, false, 0, "", false, true},
        {"split of slot 170 is a plain drag", 12502, 170, 0, 0, true, false, false, 0, "", true, false},
        {"split of a bound stack", 3161, 30, 0, 77, true, false, false, 0, "T4281|", false, false},
        {"split of a locked stack", 3161, 30, 4, 0, true, false, false, 0, "T4310|", false, false},
        {"in the fuse", 3161, 30, 0, 0, false, true, false, 0, "T2699|", false, false},
        {"in the recycler, silently", 3161, 30, 0, 0, false, false, true, 0, "", false, false},
        {"an unknown cursor mode drags", 3161, 30, 0, 0, false, false, false, 5, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This empties slot 7 too, which is why the bag item goes back in on the next line.
        own().DeleteAll();
        ASSERT_NE(h.PutItem(own(), 7, 1, 5001), nullptr);
        // The mall's page 6 shows own slots 170 to 194.
        h.side().mallPage = 6;
        // Checks the control-to-slot mapping before the row is called. With the mall on page 6,
        // control 12502 shows slot 170, the first of that page. A wrong page would otherwise look
        // like a wrong refusal.
        ASSERT_EQ(h.side().GetItemSlot(LuaInt{c.control}), c.slot);
        CItem* item = h.PutItem(own(), c.slot, 21, 3001, 9);
        ASSERT_NE(item, nullptr);
        if (item) {
            item->header.flags = c.flags;
            // Only the low byte of the owner is written. The 77 of the bound case fits in it, and
            // a value that is a multiple of 256 would leave the item unbound.
            item->header.unused52[0] = uint8_t(c.owner);
        }
        h.side().itemFuse.ClearSlots();
        if (c.inFuse && item) h.side().itemFuse.SetSlot(0, item);
        CWndBase* recycler = c.inRecycler ? h.Open(27300, "WND_FURNITURE_RECYCLE") : nullptr;
        // The recycler keeps the own slot number in the control's appdata. Writing it there marks
        // the item as placed in the recycler without a drop.
        if (recycler) Slot(recycler, 27305)->appdata = uint32_t(c.slot);
        h.stage().cursorMode = c.cursorMode;
        h.ForgetRecordedCalls();
        h.ui().In().SetCommandKey(5, c.splitKey);
        // Control 12502 belongs to the mall window, which is opened just for the case that needs
        // it; the other cases use the carried window.
        CWndBase* mall = c.control == 12502 ? h.Open(12500) : nullptr;
        CWndBase* control = Slot(mall ? mall : carried, c.control);
        // A drag starts through the row; the test only needs the start, not the drop.
        const uint32_t token =
            GetScriptRefs().Issue(&windows().drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
        ASSERT_TRUE(h.Run("game.dragcharitem(" + std::to_string(control->handle) + ", " + std::to_string(c.control) +
                          ", 0, " + std::to_string(token) + ")"));
        h.ui().In().SetCommandKey(5, false);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(windows().drag.data != nullptr, c.drags);
        // The one call recorded in the split case is the request for the split window. The other
        // cases must record none, so a refusal cannot open it as well.
        EXPECT_EQ(h.RecordedCalls().size(), c.splitWindow ? 1u : 0u);
        windows().drag.data = nullptr;
        if (recycler) windows().DestroyWnd(recycler->handle);
        if (mall) windows().DestroyWnd(mall->handle);
        // The script global would otherwise keep the handle of a destroyed window into the next
        // case.
        ASSERT_TRUE(h.Run("WND_FURNITURE_RECYCLE = nil"));
    }
}

// The refusals of the trade offer and the stall's lists, in their order among the fuse and the
// recycler: the proc's record sets answer as the table says (recording record sets).
TEST_F(CharItemRows, TradeOfferAndStallRefusalsInTheirOrder) {
    // The proc is built again with recording record sets, whose answers the test sets by name. The
    // new proc needs its own character, window, texts and items, so these are set up once more.
    // The item records need no second setup. Of the fixture's windows only the carried one is
    // reopened, so this test must not use bag or equip.
    h.EndProc();
    h.MakeProc(true);
    ASSERT_NE(h.EnterOwnCharacter(), nullptr);
    carried = h.Open(3150, "WND_ITEM");
    ASSERT_NE(carried, nullptr);
    h.UseTexts({375, 376, 2699});
    ASSERT_NE(h.PutItem(own(), 7, 1, 5001), nullptr);
    CItem* herb = h.PutItem(own(), 30, 21, 3001, 9);
    ASSERT_NE(herb, nullptr);
    struct Case {
        const char* what;
        bool inTrade, inFuse, inRecycler, stallSetup, stallLists;
        std::string lines;
        bool drags;
    };
    // The cases overlap on purpose to fix the order. Trade offer with fuse and stall shows T375,
    // so the offer is checked first; fuse with stall shows T2699 and recycler with stall shows
    // nothing, so both come before the stall. The stall refuses only when it is being set up and
    // also lists the item; either condition alone lets the drag start.
    const Case cases[] = {
        {"in the trade offer", true, false, false, false, false, "T375|", false},
        {"in the trade offer and the fuse", true, true, false, true, true, "T375|", false},
        {"listed by the stall being set up", false, false, false, true, true, "T376|", false},
        {"in the fuse and the stall", false, true, false, true, true, "T2699|", false},
        {"in the recycler and the stall: silently", false, false, true, true, true, "", false},
        {"listed while no stall is set up", false, false, false, false, true, "", true},
        {"a stall set up without it", false, false, false, true, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answers are kept by name in a shared map and replaced for each case. They stay after
        // the test, so they are erased by name at its end.
        stage_test::SeamAnswers()["TradeOfferContainsSerial"] = c.inTrade;
        stage_test::SeamAnswers()["StallSetupActive"] = c.stallSetup;
        stage_test::SeamAnswers()["StallListsItem"] = c.stallLists;
        h.side().itemFuse.ClearSlots();
        if (c.inFuse) h.side().itemFuse.SetSlot(0, herb);
        CWndBase* recycler = c.inRecycler ? h.Open(27300, "WND_FURNITURE_RECYCLE") : nullptr;
        if (recycler) Slot(recycler, 27304)->appdata = 30;
        ClearSystemMessages();
        const uint32_t token =
            GetScriptRefs().Issue(&windows().drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
        ASSERT_TRUE(h.Run("game.dragcharitem(" + std::to_string(Slot(carried, 3161)->handle) + ", 3161, 0, " +
                          std::to_string(token) + ")"));
        EXPECT_EQ(Lines(), c.lines);
        // A silent refusal and a successful drag both show no line; this check is what tells the
        // recycler case from the last two.
        EXPECT_EQ(windows().drag.data != nullptr, c.drags);
        windows().drag.data = nullptr;
        if (recycler) windows().DestroyWnd(recycler->handle);
        ASSERT_TRUE(h.Run("WND_FURNITURE_RECYCLE = nil"));
    }
    for (const char* name : {"TradeOfferContainsSerial", "StallSetupActive", "StallListsItem"})
        stage_test::SeamAnswers().erase(name);
}

}  // namespace char_item_rows_test

namespace char_item_rows_test {

// The requests of the capture as "id(field,field)" texts, by the field lists of the item
// requests (offsets from the frame's start, the length word included).
std::string Requests(const std::vector<std::vector<uint8_t>>& frames) {
    std::string out;
    for (const std::vector<uint8_t>& f : frames) {
        const uint64_t id = FrameField(f, 2, 2);
        auto field = [&f](size_t offset, size_t width) { return std::to_string(FrameField(f, offset, width)); };
        // The offsets follow each request's layout. Request 46 has a one-byte tool slot and a
        // four-byte target slot, so a tool in slot 40 used on slot 30 reads "46(40,30)".
        switch (id) {
            case 18:
                out += "18(" + field(4, 2) + "," + field(6, 4) + ")";
                break;
            case 47:
                out += "47(" + field(4, 1) + "," + field(5, 4) + "," + field(9, 4) + ")";
                break;
            case 57:
                out += "57(" + field(4, 2) + "," + field(6, 2) + "," + field(8, 4) + ")";
                break;
            case 46:
                out += "46(" + field(4, 1) + "," + field(5, 4) + ")";
                break;
            case 358:
                out += "358(" + field(4, 4) + ")";
                break;
            default:
                // An id without a field list still appears in the text, so an unexpected request
                // makes the comparison fail with its number visible.
                out += std::to_string(id) + "(?)";
                break;
        }
    }
    return out;
}

// The drop rules by case: the row's answer (1: the top, 0: refused), the request sent and the
// line shown.
TEST_F(CharItemRows, DropRulesByCase) {
    // The second argument is the item kind. The doll's 46 is what the doll bag accepts, while it
    // refuses the herb's kind 10.
    ItemDefine& doll = h.AddItemRecord(6001, 46, 504);
    doll.name = "Doll";
    // Replaces the bind confirmation window with a recorder. Each argument goes through tostring,
    // since one is a boolean that table.concat would reject, and the extra parentheses around
    // select keep just the first of the values it returns.
    ASSERT_TRUE(h.Run(R"(
function CreateBindItemConfirmWnd(...)
  local a = {}
  for i = 1, select('#', ...) do a[i] = tostring((select(i, ...))) end
  bind_asked[#bind_asked + 1] = table.concat(a, ',')
end)"));
    struct Case {
        const char* what;
        void (*setup)(CharItemRows&);
        int sourceDefId;
        uint32_t slotWord;
        int targetDefId;
        // An answer of 1 does not mean that a request was sent. A soul-bound sword without binds
        // left and a split out of the bank both answer 1, show a line and send nothing.
        int answer;
        std::string requests;
        std::string lines;
        std::string asked = "";  // the bind confirmation's arguments
    };
    auto herbs = [](CharItemRows& t) { t.h.PutItem(t.own(), 30, 21, 3001, 9); };
    // Target slots follow from the control ids: 3162 is carried slot 31, 3196 is carried slot 65
    // in the rented part, 3905 is equipment slot 5 and 16110 is slot 674. The split sends 1966111,
    // which is 30 x 65536 + 31. The bag item gives slots 70 to 109, so an item left in slot 150
    // lies beyond it: it may go back into the bag but not onto the equipment.
    const Case cases[] = {
        {"onto the rented part without a rented bag", herbs, 3161, 30, 3196, 0, "", ""},
        {"a stack split between carried slots", herbs, 3161, 30 | 4 << 16, 3162, 1, "47(11,1966111,4)", ""},
        {"onto itself", herbs, 3161, 30, 3161, 0, "", ""},
        {"onto a control that is no slot", herbs, 3161, 30, 3034, 1, "", ""},
        {"from a control that is no slot", herbs, 3034, 30, 3162, 1, "", ""},
        {"left beyond the shrunken bag, onto equipment",
         [](CharItemRows& t) { t.h.PutItem(t.own(), 150, 21, 2001, 1); }, 3801, 150, 3905, 0, "", ""},
        {"left beyond the shrunken bag, into the bag",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 150, 21, 2001, 1);
             // On page 1 control 3806 shows slot 70 + 25 x 1 + 5 = 100, the target expected in the
             // request.
             t.h.side().bagPage = 1;
         },
         3801, 150, 3806, 1, "18(150,100)", ""},
        {"pet equipment of the wrong kind", [](CharItemRows& t) { t.h.PutItem(t.own(), 30, 21, 7501, 1); }, 3161, 30,
         16111, 0, "", "T3664[Collar]|"},
        {"pet equipment of its kind", [](CharItemRows& t) { t.h.PutItem(t.own(), 30, 21, 7501, 1); }, 3161, 30, 16110,
         1, "18(30,674)", ""},
        {"a doll-bag slot refuses a herb", herbs, 3161, 30, 14800, 0, "", "T2020[Herb]|"},
        {"a doll swapped with a herb the doll bag refuses",
         [](CharItemRows& t) {
             // Slot 251 is the doll-bag slot behind control 14800. Dropping the doll on the herb
             // would swap the two, so the herb has to suit the doll bag as well, and the refusal
             // names the herb.
             t.h.PutItem(t.own(), 251, 22, 6001, 1);
             t.h.PutItem(t.own(), 30, 21, 3001, 9);
         },
         14800, 251, 3161, 0, "", "T2020[Herb]|"},
        {"a doll onto an empty carried slot", [](CharItemRows& t) { t.h.PutItem(t.own(), 251, 22, 6001, 1); }, 14800,
         251, 3161, 1, "18(251,30)", ""},
        {"onto an item in the fuse",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 30, 21, 3001, 9);
             // The fuse holds the item under the drop, not the dragged one, so this covers the
             // check of the target slot.
             t.h.side().itemFuse.SetSlot(1, t.h.PutItem(t.own(), 31, 23, 3001, 2));
         },
         3161, 30, 3162, 0, "", "T2699|"},
        {"a sword worn", [](CharItemRows& t) { t.h.PutItem(t.own(), 30, 21, 2001, 1); }, 3161, 30, 3905, 1, "18(30,5)",
         ""},
        {"a sword of the other sex",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 30, 21, 2001, 1);
             // Edits the shared record of item 2001, not just this sword. The loop sets the value
             // back to 0 after each case.
             const_cast<ItemDefine*>(t.own().GetAt(30)->define)->sex = 2;
         },
         3161, 30, 3905, 0, "", ""},
        {"a soul-bound sword asks first",
         [](CharItemRows& t) {
             CItem* sword = t.h.PutItem(t.own(), 30, 21, 2001, 1);
             sword->header.flags = 1;
             // This byte holds the binds left. With 2 the confirmation is asked, its second and
             // third arguments being source slot 30 and target slot 5; the next case leaves it at
             // 0 and gets T689.
             sword->header.unused52[4] = 2;
         },
         3161, 30, 3905, 1, "", "", "664,30,5,true,913"},
        {"a soul-bound sword without binds left",
         [](CharItemRows& t) { t.h.PutItem(t.own(), 30, 21, 2001, 1)->header.flags = 1; }, 3161, 30, 3905, 1, "",
         "T689|"},
        {"a bank item split onto the bag", herbs, 2101, 1 | 3 << 16, 3161, 1, "", "T549|"},
        {"a bank item taken", herbs, 2101, 1, 3162, 1, "57(1,31,0)", ""},
        {"a bank item onto a locked item going into bank kind 1",
         [](CharItemRows& t) {
             // The lock is on the item in the target slot. Taking the bank item would send this
             // one into the bank in exchange, and bank kind 1 refuses a locked item.
             t.h.PutItem(t.own(), 30, 21, 3001, 9)->header.flags = 4;
             t.h.Run("CUR_BANK_TYPE = 1");
         },
         2101, 1, 3161, 0, "", "T4310|"},
    };
    std::vector<std::vector<uint8_t>> sent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own().DeleteAll();
        ASSERT_NE(h.PutItem(own(), 7, 1, 5001), nullptr);
        h.side().itemFuse.ClearSlots();
        h.side().bagPage = 0;
        // Both globals outlive a case: the bank kind decides whether locked items are refused, and
        // bind_asked would still hold the previous confirmation.
        ASSERT_TRUE(h.Run("CUR_BANK_TYPE = 0 bind_asked = {}"));
        c.setup(*this);
        ClearSystemMessages();
        // The capture starts after the setup, so it holds the requests of the drop alone. It ends
        // with the case, which is why the frames are copied to the longer-lived list for the
        // decoder.
        stage_test::RequestCapture capture;
        EXPECT_EQ(Drop(c.sourceDefId, c.slotWord, c.targetDefId), c.answer);
        EXPECT_EQ(Requests(capture.frames()), c.requests);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(h.Text("table.concat(bind_asked, '|')"), c.asked);
        sent.insert(sent.end(), capture.frames().begin(), capture.frames().end());
        const_cast<ItemDefine*>(datas::GetItemData(2001))->sex = 0;
    }
    EXPECT_TRUE(DecodeWithLocalServer(sent));
}

}  // namespace char_item_rows_test

namespace char_item_rows_test {

// A tool item picked first (slot 40, the targeting slot) and the item dragged next (slot 30):
// the line or the confirmation's text, the request, and the cursor mode and targeting slot reset.
TEST_F(CharItemRows, TargetingModesByCase) {
    // The tools differ by kind: 37 for mode 13, 38 for mode 14 and 29 for modes 10 and 12.
    ItemDefine& gem = h.AddItemRecord(9401, 37, 505);
    gem.name = "Gem";
    gem.level = 30;
    ItemDefine& stone = h.AddItemRecord(9402, 38, 505);
    stone.name = "Stone";
    stone.level = 30;
    ItemDefine& scroll = h.AddItemRecord(9403, 29, 505);
    scroll.name = "Scroll";
    h.AddItemRecord(6001, 46, 504).name = "Doll";
    struct Case {
        const char* what;
        int mode;
        int tool;
        int dragged;
        // The first grade is written to the item's gem count and the second to its enhance level.
        // Mode 13 is refused by the first, mode 14 by the second.
        int firstGrade, secondGrade;
        int serverBonus;
        int toolLevel;
        std::string lines;
        std::string confirmation;  // the text of the confirmation (none: "")
        std::string requests;
    };
    // The last value of a confirmation is the success rate. In mode 13 the server's bonus is added
    // to it: 62 + 30 = 92. In mode 14 at grade 10 a bonus of 40 raises 20 to 60, while at grade 14
    // a bonus of 10 raises 20 to 40, so the two grades do not treat the bonus alike. Mode 10 asks
    // nothing and sends the request straight away.
    const Case cases[] = {
        {"mode 13, first grade 5", 13, 9401, 2001, 5, 0, 0, 30, "T1606[Sword]|", "", ""},
        {"mode 13 confirms with rate A", 13, 9401, 2001, 2, 0, 0, 30, "", "T737[Sword|62]", ""},
        {"mode 13 with the server's bonus", 13, 9401, 2001, 2, 0, 30, 30, "", "T737[Sword|92]", ""},
        {"mode 13, a tool below the item", 13, 9401, 2001, 2, 0, 0, 10, "T1605|", "", ""},
        {"mode 13, no equipment", 13, 9401, 6001, 0, 0, 0, 30, "T824[Doll]|", "", ""},
        {"mode 14, grade 10, bonus 0", 14, 9402, 2001, 0, 10, 0, 30, "", "T736[Sword|20]", ""},
        {"mode 14, grade 10, bonus 40", 14, 9402, 2001, 0, 10, 40, 30, "", "T736[Sword|60]", ""},
        {"mode 14, grade 14, bonus 0", 14, 9402, 2001, 0, 14, 0, 30, "", "T736[Sword|20]", ""},
        {"mode 14, grade 14, bonus 10", 14, 9402, 2001, 0, 14, 10, 30, "", "T736[Sword|40]", ""},
        {"mode 14, grade 2 always succeeds", 14, 9402, 2001, 0, 2, 0, 30, "", "T736[Sword|100]", ""},
        {"mode 14, grade 15", 14, 9402, 2001, 0, 15, 0, 30, "T3275|", "", ""},
        {"mode 14, a kind the stone refuses", 14, 9402, 6001, 0, 0, 0, 30, "T823[Doll]|", "", ""},
        {"mode 12 takes equipment", 12, 9403, 2001, 0, 0, 0, 30, "", "T735[Scroll|Sword]", ""},
        {"mode 12 refuses a doll", 12, 9403, 6001, 0, 0, 0, 30, "T825[Doll]|", "", ""},
        {"mode 10 uses the tool at once", 10, 9403, 2001, 0, 0, 0, 30, "", "", "46(40,30)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own().DeleteAll();
        ASSERT_NE(h.PutItem(own(), 7, 1, 5001), nullptr);
        // The level belongs to the shared tool record and keeps its value between cases, so it is
        // set each time. Otherwise the 10 of the low-level case would carry over to the next one.
        const_cast<ItemDefine*>(datas::GetItemData(c.tool))->level = c.toolLevel;
        ASSERT_NE(h.PutItem(own(), 40, 31, c.tool, 1), nullptr);
        CItem* dragged = h.PutItem(own(), 30, 32, c.dragged, 1);
        ASSERT_NE(dragged, nullptr);
        dragged->header.gemCount = uint8_t(c.firstGrade);
        dragged->header.enhanceLevel = uint8_t(c.secondGrade);
        h.side().serverRateBonus = c.serverBonus;
        h.stage().cursorMode = c.mode;
        // Cursor mode and targeting slot belong together: the mode says what the tool does, and
        // the slot says which item is the tool.
        h.stage().SetTargetingItemSlot(40);
        ClearSystemMessages();
        stage_test::RequestCapture capture;
        CWndBase* control = Slot(carried, 3161);
        const uint32_t token =
            GetScriptRefs().Issue(&windows().drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
        ASSERT_TRUE(h.Run("game.dragcharitem(" + std::to_string(control->handle) + ", 3161, 0, " +
                          std::to_string(token) + ")"));
        EXPECT_EQ(Lines(), c.lines);
        // The confirmation is looked up beneath the carried window, whose slot started the use.
        CWndBase* confirmation = windows().FindChild(carried->handle, 23600);
        EXPECT_EQ(confirmation ? WindowLogicHarness::ControlText(h.Child(confirmation, 23601)) : "", c.confirmation);
        EXPECT_EQ(Requests(capture.frames()), c.requests);
        // Mode and targeting slot are reset on refusal, confirmation and immediate use alike, so
        // the next press on a slot is an ordinary drag again.
        EXPECT_EQ(h.stage().cursorMode, 0);
        EXPECT_EQ(h.stage().GetTargetingItemSlot(), -1);
        EXPECT_EQ(windows().drag.data, nullptr) << "no drag in a targeting mode";
        // A confirmation left open would be found by the next case and hide that it opened none.
        if (confirmation) windows().DestroyWnd(confirmation->handle);
    }
    h.side().serverRateBonus = 0;
}

// Mode 27 with a tool naming an attribute (its second range value): the dragged item's look must
// carry the attribute and the item must have a word free for it; the confirmation then shows the
// one attribute in one line, and its record sends the use.
TEST_F(CharItemRows, TheAttributeTransferNeedsTheLooksAttributeAndAFreeWord) {
    // The attribute table is global. Releasing it in a destructor also covers the early returns of
    // the ASSERT macros.
    struct AdvTableGuard {
        AdvTableGuard() { kAdvTable.store->Allocate(size_t(kAdvTable.max)); }
        ~AdvTableGuard() { kAdvTable.store->Release(); }
    } advTable;
    auto* adv = static_cast<AdvDefine*>(kAdvTable.store->NewRecord());
    adv->entry_count = 2;
    // Each entry is an attribute with its lowest and highest value. Attribute 7 runs from 0 to 50,
    // which the confirmation shows as "0 - 50".
    adv->entry[0] = {5, 0, 20};
    adv->entry[1] = {7, 0, 50};
    // The look is found by kind, level and enchant. Kind 3, level 12 and enchant 0 must match the
    // glove's record below, or the glove would not find these attributes.
    const int lookSlot = datas::GetLookIndex(3, 12, 0);
    ASSERT_GT(lookSlot, 0);
    kAdvTable.store->Place(lookSlot, adv);
    ItemDefine& tool = h.AddItemRecord(9404, 40, 505);
    tool.name = "Oil";
    tool.level = 30;
    ItemDefine& glove = h.AddItemRecord(3301, 3, 505);
    glove.name = "Glove";
    glove.level = 12;
    ItemDefine& variant = h.AddItemRecord(3302, 3, 505);  // another variant: a look without attributes
    variant.level = 12;
    // The different enchant leads to another look slot, which has no attribute record here.
    variant.enchant = 0x21;
    ASSERT_NE(datas::GetLookIndex(3, 12, 0x21), lookSlot);
    h.UseTexts({586, 2134});
    // An attribute word holds its kind from bit 26 up and its value in the low bits. The word 7 <<
    // 26 | 9 is attribute 7 with value 9.
    constexpr uint32_t kOtherKind = 1u << 26, kSameKind = 7u << 26;
    struct Case {
        const char* what;
        int dragged;
        int attribute;  // the tool's second range value
        std::vector<uint32_t> words;
        std::string lines;
        std::vector<std::string> columns;  // none: no confirmation
    };
    // A word counts as taken when it is not zero, even with a value of 0: five words of another
    // kind and no value still refuse. An item whose words are full passes if one already carries
    // the tool's attribute, and that word's 9 is shown in colour. Without such a word the current
    // value is a plain "0". A look without attributes ends the use with neither line nor window.
    const Case cases[] = {
        {"a free word", 3301, 7, {kOtherKind | 3}, "", {"T586", "0", "/c#00FF000 - 50/c*"}},
        {"a word of the attribute", 3301, 7, {kOtherKind | 3, kOtherKind | 1, kSameKind | 9, kOtherKind, kOtherKind},
         "", {"T586", "/c#00FF009/c*", "/c#00FF000 - 50/c*"}},
        {"every word taken", 3301, 7, {kOtherKind, kOtherKind, kOtherKind, kOtherKind, kOtherKind}, "T2134|", {}},
        {"an attribute the look lacks", 3301, 8, {}, "T2134|", {}},
        {"a look without attributes", 3302, 7, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own().DeleteAll();
        ASSERT_NE(h.PutItem(own(), 7, 1, 5001), nullptr);
        // The tool's attribute is read from its record, so changing the record here changes the
        // tool put into slot 40 as well.
        tool.param2 = c.attribute;
        ASSERT_NE(h.PutItem(own(), 40, 31, 9404, 1), nullptr);
        CItem* dragged = h.PutItem(own(), 30, 32, c.dragged, 1);
        ASSERT_NE(dragged, nullptr);
        dragged->header.attrWords = {};
        for (size_t i = 0; i < c.words.size(); ++i) dragged->header.attrWords[i] = c.words[i];
        h.stage().cursorMode = 27;
        h.stage().SetTargetingItemSlot(40);
        ClearSystemMessages();
        CWndBase* control = Slot(carried, 3161);
        // The token is 0 because a targeting mode starts no drag and so has no drag state to fill.
        ASSERT_TRUE(h.Run("game.dragcharitem(" + std::to_string(control->handle) + ", 3161, 0, 0)"));
        EXPECT_EQ(Lines(), c.lines);
        CWndBase* confirmation = windows().FindChild(carried->handle, 23604);
        ASSERT_EQ(confirmation != nullptr, !c.columns.empty());
        // The refused cases end here. They opened no window, so there is nothing to measure or
        // destroy.
        if (!confirmation) continue;
        // With a single attribute line the window loses 84 of its 100 pixels of height. The
        // buttons below the lines move up by the same 84 from their place at 60.
        EXPECT_EQ(confirmation->Height(), 100 - 84);
        for (int id : {23609, 23610}) EXPECT_EQ(h.Child(confirmation, id)->top, confirmation->top + 60 - 84) << id;
        for (int i = 0; i < 3; ++i) {
            CWndBase* column = h.Child(confirmation, 23606 + i);
            EXPECT_EQ(WindowLogicHarness::ControlText(column), c.columns[size_t(i)]) << i;
            // The column's height changes from the defined 16 to 12, while its width stays at 60.
            EXPECT_EQ(column->Height(), 12);
            EXPECT_EQ(column->Width(), 60);
        }
        stage_test::RequestCapture capture;
        ASSERT_TRUE(h.Run("game.useitem2itemconfirm(" + std::to_string(h.Child(confirmation, 23609)->handle) + ")"));
        EXPECT_EQ(Requests(capture.frames()), "46(40,30)");
        windows().DestroyWnd(confirmation->handle);
    }
}

// The confirmation's record answers only its own buttons while the window lives: a pressed button
// of the window sends the use, a forged handle, a window without a record and the same button
// after the window is gone send nothing.
TEST_F(CharItemRows, TheConfirmationAnswersOnlyWhileItsWindowLives) {
    ItemDefine& scroll = h.AddItemRecord(9403, 29, 505);
    scroll.name = "Scroll";
    ASSERT_NE(h.PutItem(own(), 40, 31, 9403, 1), nullptr);
    ASSERT_NE(h.PutItem(own(), 30, 32, 2001, 1), nullptr);
    h.stage().cursorMode = 12;
    h.stage().SetTargetingItemSlot(40);
    CWndBase* control = Slot(carried, 3161);
    ASSERT_TRUE(h.Run("game.dragcharitem(" + std::to_string(control->handle) + ", 3161, 0, 0)"));
    CWndBase* confirmation = windows().FindChild(carried->handle, 23600);
    ASSERT_NE(confirmation, nullptr);
    // The handle is kept as a number, since it is used again after the window and its button are
    // gone.
    const uint32_t yes = h.Child(confirmation, 23602)->handle;
    stage_test::RequestCapture capture;
    // The three handles are one that belongs to no known control, a live slot in a window without
    // a record, and zero.
    for (uint32_t handle : {uint32_t(12345), uint32_t(Slot(carried, 3152)->handle), uint32_t(0)})
        ASSERT_TRUE(h.Run("game.useitem2itemconfirm(" + std::to_string(handle) + ")"));
    EXPECT_EQ(Requests(capture.frames()), "");
    ASSERT_TRUE(h.Run("game.useitem2itemconfirm(" + std::to_string(yes) + ")"));
    EXPECT_EQ(Requests(capture.frames()), "46(40,30)");
    windows().DestroyWnd(confirmation->handle);
    ASSERT_TRUE(h.Run("game.useitem2itemconfirm(" + std::to_string(yes) + ")"));
    // The capture collects over the whole test, so the unchanged text means that the last call
    // added no request.
    EXPECT_EQ(Requests(capture.frames()), "46(40,30)") << "nothing more once the window is gone";
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
}

// Where game.usecharitem sends an item, by case.
TEST_F(CharItemRows, UseRoutesTheItemByCase) {
    h.AddItemRecord(5801, 58, 505).name = "Chair";
    h.AddItemRecord(8201, 82, 505).name = "Chest";
    h.AddItemRecord(1200, 1, 505).name = "Bank";
    struct Case {
        const char* what;
        void (*setup)(CharItemRows&);
        int slot;
        std::string requests;
        std::string lines;
        std::string confirmation = "";
    };
    // House storage is slots 452 to 551. The bank counts as open through the global WND_BANK, and
    // its request carries 30 as the source slot and 0 as the count although the stack has 4 herbs.
    const Case cases[] = {
        {"furniture into the first free house-storage slot",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 30, 21, 5801, 1);
             // Slot 452 is taken, so the first free one is 453.
             t.h.PutItem(t.own(), 452, 22, 5801, 1);
         },
         30, "18(30,453)", ""},
        {"furniture with the house storage full",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 30, 21, 5801, 1);
             // Fills all 100 slots. The serials run from 552 to 651 and so stay clear of the 21 of
             // the item being used.
             for (int s = 452; s <= 551; ++s) t.h.PutItem(t.own(), s, uint64_t(100 + s), 5801, 1);
         },
         30, "", ""},
        {"into the open bank",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 30, 21, 3001, 4);
             t.h.Open(2100, "WND_BANK");
         },
         30, "47(17,30,0)", ""},
        {"a locked item is kept out of bank kind 1",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 30, 21, 3001, 4)->header.flags = 4;
             t.h.Open(2100, "WND_BANK");
             t.h.Run("CUR_BANK_TYPE = 1");
         },
         30, "", "T4310|"},
        {"a worn sword goes to the first free carried slot",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 5, 21, 2001, 1);
             // Slot 20 is the first carried slot. With a herb in it the sword has to go to slot
             // 21.
             t.h.PutItem(t.own(), 20, 22, 3001, 1);
         },
         5, "18(5,21)", ""},
        {"a kind-82 item asks first", [](CharItemRows& t) { t.h.PutItem(t.own(), 30, 21, 8201, 1); }, 30, "", "",
         "T3800[Chest]"},
        {"below the item's level",
         [](CharItemRows& t) {
             t.h.PutItem(t.own(), 30, 21, 2001, 1);
             // The limit is set on the shared record, above the character's level; the loop puts
             // it back to 0.
             const_cast<ItemDefine*>(datas::GetItemData(2001))->level_limit = 50;
         },
         30, "", "T763|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own().DeleteAll();
        ASSERT_NE(h.PutItem(own(), 7, 1, 5001), nullptr);
        // The bank case leaves both globals behind, and a remaining WND_BANK would send the next
        // item towards a closed bank.
        ASSERT_TRUE(h.Run("WND_BANK = nil CUR_BANK_TYPE = 0"));
        c.setup(*this);
        ClearSystemMessages();
        stage_test::RequestCapture capture;
        ASSERT_TRUE(
            h.Run("game.usecharitem(" + std::to_string(c.slot) + ", 0, " + std::to_string(carried->handle) + ")"));
        EXPECT_EQ(Requests(capture.frames()), c.requests);
        EXPECT_EQ(Lines(), c.lines);
        // Here the confirmation is looked up among the top-level windows, unlike the targeting
        // tests, which look beneath the carried window.
        CWndBase* confirmation = TopLevel(23600);
        EXPECT_EQ(confirmation ? WindowLogicHarness::ControlText(h.Child(confirmation, 23601)) : "", c.confirmation);
        if (confirmation) {
            // Its yes button sends the confirmed use of kind 82.
            ASSERT_TRUE(
                h.Run("game.useitem2itemconfirm(" + std::to_string(h.Child(confirmation, 23602)->handle) + ")"));
            // Using the item sent nothing, so this request is the first of the capture: the button
            // alone triggers it.
            EXPECT_EQ(Requests(capture.frames()), "358(30)");
            windows().DestroyWnd(confirmation->handle);
        }
        const_cast<ItemDefine*>(datas::GetItemData(2001))->level_limit = 0;
        if (CWndBase* bank = TopLevel(2100)) windows().DestroyWnd(bank->handle);
    }
}

}  // namespace char_item_rows_test

namespace char_item_rows_test {

namespace ts = testing_support;

// The demo's own windows and script: a stack clicked with the split key opens the split window
// with half the stack; OK drags that many (the split count in the record), and the drop on an
// empty carried slot sends the split request.
TEST(DemoSplitWindow, TheSplitKeyAsksHowManyAndOkDragsThem) {
    WindowLogicHarness h;
    std::string xml = ts::ReadFile(ts::SourceDir() + "/content/demo/setting/window_items.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    // LoadWindows gets just what stands between the root tags. The 6 is the length of "<root>",
    // and the search for the closing tag runs from the end of the file.
    ASSERT_TRUE(h.LoadWindows(xml.substr(open + 6, close - open - 6)));
    ASSERT_TRUE(h.Run(ts::ReadFile(ts::SourceDir() + "/content/demo/script/items.lua")));
    h.UseTexts({5201, 5202, 5203});
    h.AddItemRecord(3001, 10, 0).flag = 0x90000000u;
    ASSERT_NE(h.EnterOwnCharacter(20001, "Aster"), nullptr);
    // A stack of 5 in slot 21, shown by control 3152. The drop target 3155 shows slot 24.
    ASSERT_NE(h.PutItem(h.stage().ownItems, 21, 7, 3001, 5), nullptr);
    // The demo's own script opens the bag and stores its handle in WND_ITEM, so the script must be
    // loaded and the item in place before this call.
    ASSERT_TRUE(h.Run("OnCommandBag()"));
    CWndBase* bag = h.ui().Wnd().GetWnd(WndHandle(h.Number("WND_ITEM")));
    ASSERT_NE(bag, nullptr);
    CWndBase* herbs = h.Child(bag, 3152);
    CWndBase* empty = h.Child(bag, 3155);
    ASSERT_TRUE(herbs && empty);
    h.ui().In().SetCommandKey(5, true);
    h.ui().Mouse(herbs->left + 5, herbs->top + 5);
    h.ui().Press();
    h.ui().Tick();
    h.ui().Release();
    h.ui().Tick();
    h.ui().In().SetCommandKey(5, false);
    CWndBase* split = h.ui().Wnd().GetWnd(WndHandle(h.Number("WND_SPLIT_ITEM")));
    ASSERT_NE(split, nullptr) << "the split window";
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(split, 24421)), "T5203");
    // Half of 5 is rounded down to 2.
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(split, 24422)), "2");
    EXPECT_EQ(h.ui().Wnd().drag.data, nullptr);
    // Sends the command event straight to the OK button. The split window must close and the drag
    // begin within this one call.
    h.Fire(h.Child(split, 24423), kWndEvCommand, 0, 0);
    EXPECT_FALSE(h.True("window.isexist(WND_SPLIT_ITEM)"));
    ASSERT_EQ(h.ui().Wnd().drag.data, &h.side().dragRecord);
    // Slot 21 with a count of 2 above it: 21 + 2 x 65536 = 131093.
    EXPECT_EQ(h.side().dragRecord.value, 21u | 2u << 16);
    stage_test::RequestCapture capture;
    h.ui().Mouse(empty->left + 5, empty->top + 5);
    h.ui().Press();
    h.ui().Tick();
    h.ui().Release();
    h.ui().Tick();
    // The middle field is target slot 24 plus source slot 21 in the upper half: 21 x 65536 + 24 =
    // 1376280.
    EXPECT_EQ(Requests(capture.frames()), "47(11,1376280,2)");
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));
}

}  // namespace char_item_rows_test
