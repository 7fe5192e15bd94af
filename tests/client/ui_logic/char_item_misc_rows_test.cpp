// The smaller item rows of "game" through the real window side: the requests they send read byte
// for byte and decoded by the local server, the bind facts read from the server's item record,
// the items handed to scripts, the item lock mode's rows over the records' seam, the fuse window's
// cancel and pet-transfer test, and the split and sort refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/data/tables/item_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/player_object.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"
#include "tests/client/world/items/item_fixtures.h"

namespace char_item_misc_rows_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::WindowLogicHarness;

// The shout item's window (its text edit and send button), the fuse window with its four slots
// and attribute texts, an item slot for the quality frame, and the item window's carried slots
// for the drags.
const char* const kMiscRowWindows = R"(icon id=3101 dir=wnd normal=a
icon id=3102 dir=wnd normal=a
icon id=501 dir=wnd normal=a
window 23800 size=300,100
  controls 23802 class=3 at=10,10 size=200,20
  controls 23803 class=5 at=10,40 size=40,20
window 15000 size=300,100 at=0,100
  controls 15004-15007 class=0x105 at=0,0 size=20,20 step=22,22
  controls 15019-15022 class=2 at=0,30 size=60,16 step=62,0
window 16000 size=100,40 at=0,200
  controls 16001 class=0x105 at=0,0 size=20,20
window 3150 size=600,60 at=0,250
  controls 3151-3200 class=0x105 style=0x301 at=0,0 size=20,20 grid=25x2 step=22,22
)";

// A request body (from the out-id on): zeros of its length with fields written little-endian and
// an optional zero-terminated text.
struct Body {
    size_t size;
    std::vector<std::array<uint64_t, 3>> fields;  // offset, width, value
    size_t textAt = 0;
    std::string text{};
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out(size, 0);
        for (const auto& [at, width, value] : fields)
            for (size_t k = 0; k < width; ++k) out.at(at + k) = uint8_t(value >> (8 * k));
        for (size_t k = 0; k < text.size(); ++k) out.at(textAt + k) = uint8_t(text[k]);
        return out;
    }
};

class CharItemMiscRows : public ::testing::Test {
public:
    void SetUp() override {
        h.MakeProc(true);
        own = h.EnterOwnCharacter(1001, "Aster");
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(h.GenerateWindows(kMiscRowWindows));
        ItemDefine& herb = h.AddItemRecord(3001, 10, 501);
        herb.flag = 0x90000000u;  // stackable
        herb.quality_color = 3;
        h.AddItemRecord(2001, 9, 502).quality_color = 2;
        h.AddItemRecord(16074, 66, 503);
        h.AddItemRecord(74158, 10, 504);
        h.AddItemRecord(16080, 66, 505);
        ASSERT_NE(h.PutItem(items(), 30, 0x1111, 3001, 12), nullptr);
        ASSERT_NE(h.PutItem(items(), 31, 0x2222, 2001, 1), nullptr);
        h.UseTexts({2703, 2724, 3490, 4275});
        stage_test::SeamCalls().clear();
        stage_test::SeamAnswers().clear();
        ClearSystemMessages();
    }
    void TearDown() override {
        stage_test::SeamCalls().clear();
        stage_test::SeamAnswers().clear();
        ClearSystemMessages();
    }
    CItems& items() { return h.stage().ownItems; }
    static std::string Lines() {
        std::string out;
        for (const SystemMessage& m : GetSystemMessages()) out += m.text + "|";
        ClearSystemMessages();
        return out;
    }
    static void SetText(CWndBase* control, const char* text) {
        auto* s = dynamic_cast<CWndStatic*>(control);
        ASSERT_NE(s, nullptr);
        s->SetText(text);
    }
    // The icon definition an icon shape shows (-1: none).
    int IconIdOf(const CIconShape* shape) {
        if (!shape) return -1;
        for (const auto& [id, definition] : h.ui().Wnd().IconDefinitions())
            if (definition.sequences && definition.sequences == shape->sequences) return id;
        return 0;
    }
    WindowLogicHarness h{false};
    CPlayerObject* own = nullptr;
};

// Each row's request in one table: the Lua call, the body sent (from the out-id on), and all of
// them accepted by the local server's decoder.
TEST_F(CharItemMiscRows, EveryRowSendsItsRequestByteForByte) {
    CWndBase* shout = h.Open(23800, "WND_SUPERSHOUT");
    ASSERT_NE(shout, nullptr);
    CWndBase* send = h.Child(shout, 23803);
    ASSERT_NE(send, nullptr);
    const std::string button = std::to_string(send->handle);
    struct Case {
        const char* what;
        std::string lua;
        uint32_t shoutItem;  // the shout window's user value
        uint8_t sex;
        const char* shoutText;
        Body body;
    };
    const Case cases[] = {
        {"slot command", "game.changeitemslot(30, 70000)", 0, 0, "", {8, {{0, 2, 18}, {2, 2, 30}, {4, 4, 70000}}}},
        {"carried slot: item command with its id", "game.destroyitemslot(3161)", 0, 0, "",
         {8, {{0, 2, 19}, {2, 2, 30}, {4, 4, 3001}}}},
        {"slot given for a carried control", "game.destroyitemslot(3161, 31)", 0, 0, "",
         {8, {{0, 2, 19}, {2, 2, 31}, {4, 4, 2001}}}},
        {"bank control: kind 2", "game.destroyitemslot(2105)", 0, 0, "",
         {11, {{0, 2, 47}, {2, 1, 19}, {3, 4, 2}, {7, 4, 5}}}},
        {"mall storage control: kind 5", "game.destroyitemslot(12545)", 0, 0, "",
         {11, {{0, 2, 47}, {2, 1, 19}, {3, 4, 5}, {7, 4, 3}}}},
        {"outside every range: kind 255", "game.destroyitemslot(9999, 7)", 0, 0, "",
         {11, {{0, 2, 47}, {2, 1, 19}, {3, 4, 255}, {7, 4, 7}}}},
        {"the slot's low 16 bits", "game.destroyitemslot(2105, 65536 + 9)", 0, 0, "",
         {11, {{0, 2, 47}, {2, 1, 19}, {3, 4, 2}, {7, 4, 9}}}},
        {"a negative slot counts as absent", "game.destroyitemslot(2105, -3)", 0, 0, "",
         {11, {{0, 2, 47}, {2, 1, 19}, {3, 4, 2}, {7, 4, 5}}}},
        {"use", "game.useitem(30)", 0, 0, "", {15, {{0, 2, 46}, {2, 1, 30}, {3, 4, 0}, {7, 8, 0x1111}}}},
        {"use on a target", "game.useitem2target(31, 20001)", 0, 0, "",
         {15, {{0, 2, 46}, {2, 1, 31}, {3, 4, 20001}, {7, 8, 0x2222}}}},
        {"experience paper", "game.useexppaper(30, 77)", 0, 0, "",
         {15, {{0, 2, 46}, {2, 1, 30}, {3, 4, 77}, {7, 8, 0x1111}}}},
        {"super shout of the second kind", "game.useitemsupershout(" + button + ")", 2003, 1, "hear me",
         {24, {{0, 2, 296}, {6, 1, 11}, {7, 2, 9}}, 15, "1hear me"}},
        {"its other id", "game.useitemsupershout(" + button + ")", 79739, 0, "a",
         {18, {{0, 2, 296}, {6, 1, 11}, {7, 2, 3}}, 15, "0a"}},
        {"shout item 8658", "game.useitemsupershout(" + button + ")", 8658, 0, "hi all",
         {23, {{0, 2, 296}, {6, 1, 16}, {7, 2, 8}}, 15, "0hi all"}},
    };
    stage_test::RequestCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shout->appdata = c.shoutItem;
        own->sex = c.sex;
        SetText(h.Child(shout, 23802), c.shoutText);
        const size_t before = capture.frames().size();
        ASSERT_TRUE(h.Run(c.lua));
        ASSERT_EQ(capture.frames().size(), before + 1);
        const std::vector<uint8_t>& frame = capture.frames().back();
        EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 2, frame.end()), c.body.Bytes());
    }
    EXPECT_EQ(Lines(), "");
    std::string decoded;
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames(), &decoded)) << decoded;
}

// What sends nothing: an empty slot, a control of no slot, a shout with a percent sign (text
// 3490), without a text or window, of an item that is no shout item of the second kind.
TEST_F(CharItemMiscRows, RowsThatSendNothing) {
    CWndBase* shout = h.Open(23800, "WND_SUPERSHOUT");
    ASSERT_NE(shout, nullptr);
    const std::string button = std::to_string(h.Child(shout, 23803)->handle);
    struct Case {
        const char* what;
        std::string lua;
        uint32_t shoutItem;
        const char* shoutText;
        const char* lines;
    };
    const Case cases[] = {
        {"empty carried slot", "game.destroyitemslot(3163)", 0, "", ""},
        {"no slot control", "game.destroyitemslot(9999)", 0, "", ""},
        {"a percent sign", "game.useitemsupershout(" + button + ")", 2003, "100% sure %s", "T3490|"},
        {"no text", "game.useitemsupershout(" + button + ")", 2003, "", ""},
        {"a shout item of the first kind", "game.useitemsupershout(" + button + ")", 2002, "hi", ""},
        {"no window", "game.useitemsupershout(0)", 2003, "hi", ""},
        {"an empty slot used", "game.useitem(40)", 0, "", ""},
        {"the slot setting without the pet-inlay module", "assert(select('#', game.sendChangeSlotSetting()) == 1)", 0,
         "", ""},
    };
    stage_test::RequestCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shout->appdata = c.shoutItem;
        SetText(h.Child(shout, 23802), c.shoutText);
        ASSERT_TRUE(h.Run(c.lua));
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_TRUE(capture.frames().empty());
    }
}

// The bind facts come from the server's item record: flag byte bit 0, owner id at 52 to 55, bind
// count at 56; an empty slot has none.
TEST_F(CharItemMiscRows, BindFactsReadFromTheItemRecord) {
    ServerRecord bound;
    bound.Header(0x3333, 2001, 40, 1).Put32(52, 0x01020304).Put8(56, 3).Put32(57, 0x80000001u);
    ServerRecord locked;
    locked.Header(0x4444, 2001, 41, 1).Put8(56, 250).Put32(57, 0x4);
    ASSERT_TRUE(items().SetFromRecord(bound.bytes));
    ASSERT_TRUE(items().SetFromRecord(locked.bytes));
    struct Case {
        int slot;
        bool soulBound;
        int count;
        double owner;
    };
    const Case cases[] = {{40, true, 3, 0x01020304}, {41, false, 250, 0}, {42, false, 0, 0}, {-1, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const std::string slot = std::to_string(c.slot);
        EXPECT_EQ(h.True("game.issoulbounditem(" + slot + ")"), c.soulBound);
        EXPECT_EQ(h.Number("game.getitembindcount(" + slot + ")"), c.count);
        EXPECT_EQ(h.Number("game.getitembindid(" + slot + ")"), c.owner);
    }
    EXPECT_EQ(h.Number("game.getitemicon(3001)"), 501);
    EXPECT_EQ(h.Number("game.getitemicon(4242)"), 0);
}

// The quality frame of an item slot from the record's quality: only with exactly two arguments
// and only on an item slot; an id below 1 or without a record takes it away.
TEST_F(CharItemMiscRows, QualityFrameByTheRecord) {
    CWndBase* window = h.Open(16000);
    ASSERT_NE(window, nullptr);
    auto* slot = dynamic_cast<CWndItemButton*>(h.Child(window, 16001));
    ASSERT_NE(slot, nullptr);
    const std::string handle = std::to_string(slot->handle);
    struct Step {
        std::string lua;
        int frame;
    };
    const Step steps[] = {
        {"game.setitemqualityframebyproto(" + handle + ", 3001)", 3101},
        {"game.setitemqualityframebyproto(" + handle + ", 2001, 1)", 3101},  // three arguments
        {"game.setitemqualityframebyproto(" + std::to_string(window->handle) + ", 2001)", 3101},  // no item slot
        {"game.setitemqualityframebyproto(" + handle + ", 2001)", 3102},
        {"game.setitemqualityframebyproto(" + handle + ", 4242)", -1},
        {"game.setitemqualityframebyproto(" + handle + ", 2001)", 3102},
        {"game.setitemqualityframebyproto(" + handle + ", 0)", -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.lua);
        ASSERT_TRUE(h.Run(s.lua));
        EXPECT_EQ(IconIdOf(slot->qualityFrame.get()), s.frame);
    }
}

// Items reach scripts as ItemData: the same object for the same slot, nil for a negative or empty
// slot; the slot of a serial above 2^32 is found from its decimal text.
TEST_F(CharItemMiscRows, ItemsForScriptsAndSlotsBySerial) {
    const uint64_t big = 0x1234567890ull;
    ASSERT_NE(h.PutItem(items(), 150, big, 3001, 2), nullptr);
    EXPECT_TRUE(h.True("type(game.getcharitem(30)) == 'userdata' and rawequal(game.getcharitem(30), game.getcharitem(30))"));
    EXPECT_FALSE(h.True("rawequal(game.getcharitem(30), game.getcharitem(31))"));
    EXPECT_TRUE(h.True("game.getcharitem(-1) == nil and game.getcharitem(32) == nil"));
    EXPECT_TRUE(h.True("select('#', game.getcharitem(32)) == 1"));
    struct Case {
        std::string serial;
        int slot;
    };
    const Case cases[] = {{"'" + std::to_string(big) + "'", 150}, {"4369", 30}, {"'8738'", 31},
                          {"'" + std::to_string(big + (1ull << 32)) + "'", -1}, {"'0'", -1}, {"'12abc'", -1}};
    for (const Case& c : cases) EXPECT_EQ(h.Number("game.finditemslot(" + c.serial + ")"), c.slot) << c.serial;
}

// The item lock mode answers through the records' seam: the button, the close question with its
// flag, and the busy question; while busy an item is not used (here: put into the open bank).
TEST_F(CharItemMiscRows, ItemLockRowsAnswerAsTheLockRecordSays) {
    ASSERT_NE(h.Open(16000, "WND_BANK"), nullptr);
    ASSERT_TRUE(h.Run("CUR_BANK_TYPE = 0"));
    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("game.toggleitemlockmode()"));
    EXPECT_EQ(stage_test::SeamCallsOf("ItemLockToggle").size(), 1u);
    EXPECT_TRUE(h.True("game.requestcloseitemlock(1)")) << "the mode is off: the window may close";
    stage_test::SeamAnswers()["ItemLockAskExit"] = 0;
    EXPECT_FALSE(h.True("game.requestcloseitemlock(0)"));
    const auto asks = stage_test::SeamCallsOf("ItemLockAskExit");
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0].args, std::vector<std::string>{"true"});
    EXPECT_EQ(asks[1].args, std::vector<std::string>{"false"});

    EXPECT_FALSE(h.True("game.itemlockblocked()"));
    ASSERT_TRUE(h.Run("game.usecharitem(30)"));
    ASSERT_EQ(capture.frames().size(), 1u) << "idle: the item is used";
    EXPECT_EQ(window_logic_test::FrameField(capture.frames()[0], 4, 1), 17u) << "the bank deposit";
    stage_test::SeamAnswers()["ItemLockBusy"] = 1;
    EXPECT_TRUE(h.True("game.itemlockblocked()"));
    ASSERT_TRUE(h.Run("game.usecharitem(30)"));
    EXPECT_EQ(capture.frames().size(), 1u) << "busy: nothing";
}

// game.fusecancelitem empties its control and fuse slot (the main and second item's also the
// attribute texts); game.fuseclearpetattrib empties those texts.
TEST_F(CharItemMiscRows, FuseCancelEmptiesTheSlotAndItsControl) {
    CWndBase* fuse = h.Open(15000, "WND_FUSE");
    ASSERT_NE(fuse, nullptr);
    CItemFuse& slots = h.side().itemFuse;
    auto fill = [&]() {
        for (int k = 0; k < 4; ++k) slots.SetSlot(k, items().GetAt(30));
        for (int id = 15004; id <= 15007; ++id) {
            SetText(h.Child(fuse, id), "12");
            h.Child(fuse, id)->SetIcon(501, nullptr);
        }
        for (int id = 15019; id <= 15022; ++id) SetText(h.Child(fuse, id), "attribute");
    };
    struct Case {
        std::string lua;
        int control;    // emptied (0: none)
        int slot;       // emptied (-1: none)
        bool attributes;  // the attribute texts emptied
    };
    const Case cases[] = {
        {"game.fusecancelitem(15005)", 15005, 1, false},
        {"game.fusecancelitem(15007)", 15007, 3, true},
        {"game.fusecancelitem(15004)", 15004, 0, true},
        {"game.fuseclearpetattrib()", 0, -1, true},
        {"game.fusecancelitem(15010)", 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        fill();
        ASSERT_TRUE(h.Run(c.lua));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(slots.GetSlotSerial(k), k == c.slot ? 0u : 0x1111u) << k;
        for (int id = 15004; id <= 15007; ++id) {
            EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(fuse, id)), id == c.control ? "" : "12") << id;
            EXPECT_EQ(h.ControlIcon(h.Child(fuse, id)), id == c.control ? -1 : 501) << id;
        }
        for (int id = 15019; id <= 15022; ++id)
            EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(fuse, id)), c.attributes ? "" : "attribute") << id;
    }
}

// The pet-transfer test on fuse slot 1: its answer and lines by the item lying there.
TEST_F(CharItemMiscRows, PetTransferTestByTheStoneInSlotOne) {
    ASSERT_NE(h.PutItem(items(), 40, 0x5001, 16074, 1), nullptr);
    ASSERT_NE(h.PutItem(items(), 41, 0x5002, 74158, 1), nullptr);
    ASSERT_NE(h.PutItem(items(), 42, 0x5003, 16080, 1), nullptr);
    ASSERT_NE(h.PutItem(items(), 43, 0x5004, 16074, 1), nullptr);
    CItemFuse& slots = h.side().itemFuse;
    struct Case {
        const char* what;
        int bagSlot;  // put into fuse slot 1 (-1: empty)
        bool goneBefore;
        int answer;
        const char* lines;
    };
    const Case cases[] = {
        {"empty", -1, false, 0, "T2703|"},
        {"a transfer stone", 40, false, 1, ""},
        {"its other id, of another kind", 41, false, 1, "T2703|"},
        {"another stone of the kind", 42, false, 0, "T2724|"},
        {"another item", 30, false, 0, "T2703|T2724|"},
        {"a stone no longer in the bag", 43, true, 0, "T2724|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slots.ClearSlots();
        if (c.bagSlot >= 0) slots.SetSlot(1, items().GetAt(c.bagSlot));
        if (c.goneBefore) items().DeleteSlot(c.bagSlot);
        EXPECT_EQ(h.Number("game.fuseispettrans()"), c.answer);
        EXPECT_EQ(Lines(), c.lines);
    }
}

// The split count: n equal to the stack is a plain drag; 0 and below start none and leave the
// record as it was. The sort is refused while the making window is open.
TEST_F(CharItemMiscRows, SplitCountsAndTheSortRefusal) {
    CWndBase* carried = h.Open(3150, "WND_ITEM");
    ASSERT_NE(carried, nullptr);
    CWndManager& windows = h.ui().Wnd();
    DragRecord& record = h.side().dragRecord;
    struct Case {
        int n;
        bool drags;
        uint32_t slotWord;
    };
    const Case cases[] = {{12, true, 30}, {5, true, 30 | 5u << 16}, {0, false, 30}, {-5, false, 30}, {13, false, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        windows.drag.data = nullptr;
        record = DragRecord{h.Child(carried, 3161)->handle, 1, 0x90000000u, 3161, 30};
        ASSERT_TRUE(h.Run("game.setsplititemnum(" + std::to_string(c.n) + ")"));
        EXPECT_EQ(windows.drag.data == &record, c.drags);
        EXPECT_EQ(record.value, c.slotWord);
        EXPECT_EQ(record.sourceDefId, 3161u);
        windows.CancelDrag();
    }
    // A source control of no container: no drag.
    record = DragRecord{0, 1, 0, 9999, 30};
    ASSERT_TRUE(h.Run("game.setsplititemnum(1)"));
    EXPECT_EQ(windows.drag.data, nullptr);

    stage_test::RequestCapture capture;
    h.Open(15000, "WND_MAKE");
    EXPECT_FALSE(h.True("game.autosortitem()"));
    EXPECT_EQ(Lines(), "T4275|");
    EXPECT_TRUE(capture.frames().empty());
}

// The demo's fuse window with its own window file and script: the bag's Fuse button opens it, a
// travel coat, the stone and a second coat dragged from the bag onto its slots, the rate shown,
// a click on a slot takes its item out, and OK sends the fuse request the local server accepts.
TEST(DemoFuseWindow, ItemsDroppedOnItsSlotsAreFusedWithOk) {
    WindowLogicHarness h;
    std::string xml = testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/setting/window_items.xml");
    const size_t open = xml.find("<root>"), close = xml.rfind("</root>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    ASSERT_TRUE(h.LoadWindows("<icon id='2002' dir='wnd' normal='a'/><icon id='3002' dir='wnd' normal='a'/>" +
                              xml.substr(open + 6, close - open - 6)));
    ASSERT_TRUE(h.Run(testing_support::ReadFile(testing_support::SourceDir() + "/content/demo/script/items.lua")));
    h.UseTexts({5204, 2703});
    h.UseText(2721, {"%d"});
    h.AddItemRecord(2002, 3, 2002).level = 1;
    h.AddItemRecord(3003, 66, 3002).flag = 0x90000000u;
    ASSERT_NE(h.EnterOwnCharacter(20001, "Aster"), nullptr);
    CItems& own = h.stage().ownItems;
    ASSERT_NE(h.PutItem(own, 20, 0x101, 2002), nullptr);
    ASSERT_NE(h.PutItem(own, 22, 0x102, 2002), nullptr);
    ASSERT_NE(h.PutItem(own, 23, 0x103, 3003, 4), nullptr);
    ClearSystemMessages();

    ASSERT_TRUE(h.Run("OnCommandBag()"));
    CWndBase* carried = h.ui().Wnd().GetWnd(GetLua().GetGlobalNumber("WND_ITEM"));
    ASSERT_NE(carried, nullptr);
    ASSERT_TRUE(h.Run("OnCommandItemFuse()"));
    CWndBase* fuse = h.ui().Wnd().GetWnd(GetLua().GetGlobalNumber("WND_FUSE"));
    ASSERT_NE(fuse, nullptr);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(fuse, 15001)), "T5204");
    CWndManager& windows = h.ui().Wnd();
    const auto dropOn = [&](int control, int sourceControl, int bagSlot) {
        CWndBase* target = h.Child(fuse, control);
        ASSERT_NE(target, nullptr);
        DragRecord record{h.Child(carried, sourceControl)->handle, 1, 0x80000000u, uint32_t(sourceControl),
                          uint32_t(bagSlot)};
        windows.drag.data = &record;
        h.ui().Mouse(target->left + 5, target->top + 5);
        h.ui().Press();
        h.ui().Tick();
        h.ui().Release();
        h.ui().Tick();
        windows.drag.data = nullptr;
    };
    dropOn(15004, 3151, 20);
    dropOn(15005, 3154, 23);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(fuse, 15009)), "T2721[100]");
    dropOn(15007, 3153, 22);
    CItemFuse& slots = h.side().itemFuse;
    EXPECT_EQ(slots.GetSlotSerial(0), 0x101u);
    EXPECT_EQ(slots.GetSlotSerial(1), 0x103u);
    EXPECT_EQ(slots.GetSlotSerial(3), 0x102u);
    EXPECT_EQ(h.ControlIcon(h.Child(fuse, 15005)), 3002);

    // A click on the stone's slot takes it out; OK then refuses (no stone) and sends nothing.
    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.Run("OnFuseSlotCancel(0, 15005, 0, 0) OnCommandFuseOk()"));
    EXPECT_EQ(slots.GetSlotSerial(1), 0u);
    EXPECT_EQ(h.ControlIcon(h.Child(fuse, 15005)), -1);
    EXPECT_EQ(WindowLogicHarness::ControlText(h.Child(fuse, 15009)), "");
    EXPECT_TRUE(capture.frames().empty());
    std::string lines;
    for (const SystemMessage& m : GetSystemMessages()) lines += m.text + "|";
    EXPECT_EQ(lines, "T2703|");

    dropOn(15005, 3154, 23);
    ASSERT_TRUE(h.Run("OnCommandFuseOk()"));
    ASSERT_EQ(capture.frames().size(), 1u);
    const Body fuseRequest{11, {{0, 2, 327}, {2, 1, 0}, {3, 2, 20}, {5, 2, 22}, {7, 2, 23}, {9, 2, 0}}};
    EXPECT_EQ(std::vector<uint8_t>(capture.frames()[0].begin() + 2, capture.frames()[0].end()), fuseRequest.Bytes());
    EXPECT_TRUE(DecodeWithLocalServer(capture.frames()));

    // X empties the fuse and closes the window.
    ASSERT_TRUE(h.Run("OnCommandFuseClose()"));
    EXPECT_EQ(slots.GetSlotSerial(0), 0u);
    EXPECT_FALSE(h.True("window.isexist(WND_FUSE)"));
    ClearSystemMessages();
}

}  // namespace char_item_misc_rows_test
