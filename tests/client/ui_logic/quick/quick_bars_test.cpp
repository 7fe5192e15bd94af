// The quick-command bar and the quick emotes through their "game" rows: what each drag kind
// stores into a quick key and which request it sends (each passing the local server's decoder),
// a quick key swapped with another or with itself, the lock, an item slot whose item left the
// bag, the slots' looks, the quick emotes stored, played and shown, and every index from a
// script or a drag record outside its table refused without a write or a request.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "client/app/settings/shell_settings.h"
#include "client/stage/stage_features.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/quick/quick_bars.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

namespace quick_bars_test {

using window_logic_test::DecodeWithLocalServer;
using window_logic_test::FrameField;
using window_logic_test::WindowLogicHarness;

// The emote records as the progression set keeps them: four signed-byte quick slots; an emote's
// icon is 4012 + its index (the emote table maps the first indexes to themselves).
class QuickEmoteRecords : public stage_test::RecordingProgressionRecords {
public:
    bool SetQuickEmote(int slot, int emote) override {
        if (slot < 0 || slot > 3) return false;
        quick[size_t(slot)] = int(int8_t(uint8_t(emote)));
        return true;
    }
    int GetQuickEmote(int slot) override { return slot >= 0 && slot <= 3 ? quick[size_t(slot)] : -1; }
    int EmoteIconId(int emote) override { return 4012 + emote; }
    std::array<int, 4> quick{-1, -1, -1, -1};
};

constexpr int kBarWnd = 9400, kEmotionWnd = 9410;
constexpr int kMagicIcon = 601, kItemIcon = 701, kPetIcon = 702;

const char* const kQuickWindows = R"(icon id=601 dir=wnd normal=a
icon id=701 dir=wnd normal=a
icon id=702 dir=wnd normal=a
icon id=4012 dir=wnd normal=a
icon id=4013 dir=wnd normal=a
icon id=4017 dir=wnd normal=a
icon id=4019 dir=wnd normal=a
window 9400 size=300,30
  controls 211-222 class=0x205 at=0,0 size=20,20 step=22,0
window 9410 size=100,30 at=0,40
  controls 3003-3006 class=0x105 at=0,0 size=20,20 step=22,0
)";

using Table = std::array<std::array<CharacterArea::QuickCommandEntry, CharacterArea::kQuickCommandsPerPage>,
                         CharacterArea::kQuickCommandPages>;
bool SameTable(const Table& a, const Table& b) {
    for (size_t p = 0; p < a.size(); ++p)
        for (size_t s = 0; s < a[p].size(); ++s)
            if (a[p][s].kind != b[p][s].kind || a[p][s].first != b[p][s].first || a[p][s].second != b[p][s].second)
                return false;
    return true;
}

class QuickBars : public testing::Test {
protected:
    void SetUp() override {
        RegisterProgressionRecords([](CStageProc&) -> std::unique_ptr<IProgressionRecords> {
            return std::make_unique<QuickEmoteRecords>();
        });
        h.MakeProc();
        RegisterProgressionRecords(nullptr);
        emotes = dynamic_cast<QuickEmoteRecords*>(&h.stage().progression());
        ASSERT_NE(emotes, nullptr);
        ASSERT_TRUE(h.GenerateWindows(kQuickWindows));
        h.EnterOwnCharacter(1001, "Aster");
        h.AddItemRecord(3001, 1, kItemIcon).flag = 0x40000000;   // a quick-key item
        h.AddItemRecord(3002, 1, kItemIcon).flag = 0;            // no quick-key flag
        h.AddItemRecord(3003, 82, kItemIcon).flag = 0x40000000;  // kind 82
        h.AddItemRecord(3004, 23, kPetIcon).flag = 0x40000000;   // a pet
        h.AddMagicRecord(11, kMagicIcon);
        h.PutItem(h.stage().ownItems, 21, 0x100000002, 3001, 5);
        h.PutItem(h.stage().ownItems, 22, 0x100000003, 3002, 1);
        h.PutItem(h.stage().ownItems, 23, 0x100000004, 3003, 1);
        ASSERT_NE(h.SummonPet(24, 0x700000005, 3004, 77, "Rex"), nullptr);
        h.stage().Objects().OwnPet().container = 1;  // the own items, as the pet's appear message names them
        h.Run("QUICK_COMMAND_PAGE = 0");
        bar = h.Open(kBarWnd, "WND_QUICK_COMMAND");
        emotion = h.Open(kEmotionWnd, "WND_EMOTION");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(emotion, nullptr);
        SetQuickKeyLock(false);
        capture.clear();
    }
    void TearDown() override { SetQuickKeyLock(false); }

    std::vector<std::vector<uint8_t>> Sent() {
        std::vector<std::vector<uint8_t>> frames = capture.frames();
        capture.clear();
        if (!frames.empty()) EXPECT_TRUE(DecodeWithLocalServer(frames));
        return frames;
    }
    uint32_t Record(uint32_t type, uint32_t value) {
        record = DragRecord{};
        record.type = type;
        record.value = value;
        return GetScriptRefs().Issue(&record, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
    }
    uint32_t DragSlot() {
        h.ui().Wnd().drag.data = nullptr;
        return GetScriptRefs().Issue(&h.ui().Wnd().drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
    }
    CharacterArea::QuickCommandEntry& Entry(int page, int slot) {
        return h.stage().Character().QuickCommands()[size_t(page)][size_t(slot)];
    }
    // A quick-key request's page, index, kind and two values.
    static std::array<uint64_t, 5> QuickKey(const std::vector<uint8_t>& frame) {
        EXPECT_EQ(FrameField(frame, 2, 2), 68u);
        return {FrameField(frame, 4, 1), FrameField(frame, 5, 1), FrameField(frame, 6, 1), FrameField(frame, 7, 4),
                FrameField(frame, 11, 4)};
    }
    static std::array<uint64_t, 2> NetCommand(const std::vector<uint8_t>& frame) {
        EXPECT_EQ(FrameField(frame, 2, 2), 22u);
        return {FrameField(frame, 4, 1), FrameField(frame, 5, 4)};
    }
    CWndBase* Slot(int id) { return h.Child(id >= 3003 ? emotion : bar, id); }

    stage_test::RequestCapture capture;
    WindowLogicHarness h{false};
    QuickEmoteRecords* emotes = nullptr;
    CWndBase* bar = nullptr;
    CWndBase* emotion = nullptr;
    DragRecord record;
};

// Each drag kind dropped on quick key (0, 3): the entry it leaves and the one request it sends.
TEST_F(QuickBars, EachDragKindStoresItsEntryAndSendsIt) {
    struct Case {
        const char* what;
        uint32_t type, value;
        bool stored;
        uint8_t kind;
        uint32_t first, second;
    };
    const Case cases[] = {
        {"item with the quick-key flag", 1, 21, true, 2, 3001, 0},
        {"split item, same slot", 1, 0x30000 | 21, true, 2, 3001, 0},
        {"pet by serial", 1, 24, true, 4, 0x00000005, 0x7},
        {"item without the flag", 1, 22, false, 0, 0, 0},
        {"item of kind 82", 1, 23, false, 0, 0, 0},
        {"empty bag slot", 1, 30, false, 0, 0, 0},
        {"emote", 2, 5, true, 3, 5, 0},
        {"magic", 3, 11, true, 1, 11, 0},
        {"quick emote", 0, 1, false, 0, 0, 0},
        {"unknown kind", 9, 11, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entry(0, 3) = {};
        const uint32_t token = Record(c.type, c.value);
        ASSERT_TRUE(h.Run("game.dropquickkey(0, 3, " + std::to_string(token) + ")"));
        const auto frames = Sent();
        EXPECT_EQ(Entry(0, 3).kind, c.kind);
        EXPECT_EQ(Entry(0, 3).first, c.first);
        if (c.kind == 4) EXPECT_EQ(Entry(0, 3).second, c.second);
        ASSERT_EQ(frames.size(), c.stored ? 1u : 0u);
        if (c.stored) EXPECT_EQ(QuickKey(frames[0]), (std::array<uint64_t, 5>{0, 3, c.kind, c.first, c.second}));
    }
}

// A quick key dropped on another swaps the two entries and sends the source, then the target; on
// itself it still sends two updates. The bar shows the swapped page.
TEST_F(QuickBars, QuickKeyDropSwapsAndSendsBothEntries) {
    Entry(0, 1) = {1, 11, 0};
    Entry(0, 5) = {2, 3001, 0};
    ASSERT_TRUE(h.Run("game.dropquickkey(0, 5, " + std::to_string(Record(4, 0 << 16 | 1)) + ")"));
    auto frames = Sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(QuickKey(frames[0]), (std::array<uint64_t, 5>{0, 1, 2, 3001, 0}));
    EXPECT_EQ(QuickKey(frames[1]), (std::array<uint64_t, 5>{0, 5, 1, 11, 0}));
    EXPECT_EQ(h.ControlIcon(Slot(212)), kItemIcon);
    EXPECT_EQ(h.ControlIcon(Slot(216)), kMagicIcon);
    EXPECT_EQ(Slot(216)->dropType, -1);
    EXPECT_EQ(Slot(216)->acceptOwnDrops, 1);

    ASSERT_TRUE(h.Run("game.dropquickkey(0, 5, " + std::to_string(Record(4, 0 << 16 | 5)) + ")"));
    frames = Sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(QuickKey(frames[0]), (std::array<uint64_t, 5>{0, 5, 1, 11, 0}));
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_EQ(Entry(0, 5).kind, 1);
}

// Dragging a quick key: the record names the page and slot; nothing while the keys are locked
// or for an empty entry.
TEST_F(QuickBars, QuickKeyDragHonoursTheLock) {
    Entry(0, 2) = {3, 7, 0};
    const std::string control = std::to_string(Slot(213)->handle);
    SetQuickKeyLock(true);
    ASSERT_TRUE(h.Run("game.dragquickkey(" + control + ", 213, 2, " + std::to_string(DragSlot()) + ")"));
    EXPECT_EQ(h.ui().Wnd().drag.data, nullptr) << "locked";
    SetQuickKeyLock(false);
    ASSERT_TRUE(h.Run("game.dragquickkey(" + control + ", 213, 3, " + std::to_string(DragSlot()) + ")"));
    EXPECT_EQ(h.ui().Wnd().drag.data, nullptr) << "empty entry";
    ASSERT_TRUE(h.Run("QUICK_COMMAND_PAGE = 2"));
    Entry(2, 2) = {1, 11, 0};
    ASSERT_TRUE(h.Run("game.dragquickkey(" + control + ", 213, 2, " + std::to_string(DragSlot()) + ")"));
    ASSERT_EQ(h.ui().Wnd().drag.data, &h.side().dragRecord);
    const DragRecord& r = h.side().dragRecord;
    EXPECT_EQ((std::array<uint32_t, 5>{r.sourceHandle, r.type, r.set, r.sourceDefId, r.value}),
              (std::array<uint32_t, 5>{Slot(213)->handle, 4, 0, 213, 2u << 16 | 2}));
    EXPECT_TRUE(Sent().empty());
}

// A bag item kept by serial: shown with the value 1 while it is in the bag, translucent when it is
// the pet that is out; once it left the bag the slot empties itself and the server learns it.
TEST_F(QuickBars, ItemSlotWhoseItemLeftTheBagEmptiesItself) {
    Entry(0, 0) = {4, 0x00000002, 0x1};  // the quick-key item in slot 21
    Entry(0, 1) = {4, 0x00000005, 0x7};  // the pet in slot 24
    h.stage().UpdateQuickCommandWnd();
    EXPECT_EQ(h.ControlIcon(Slot(211)), kItemIcon);
    EXPECT_EQ(dynamic_cast<CWndStatic*>(Slot(211))->value, 1u);
    ASSERT_EQ(h.ControlIcon(Slot(212)), kPetIcon);
    EXPECT_EQ(Slot(212)->mainIcon->attrib & 0x14u, 0x14u) << "the pet that is out";
    EXPECT_EQ(Slot(211)->mainIcon->attrib & kIconAttribTranslucent, 0u);
    EXPECT_TRUE(Sent().empty());

    h.stage().ownItems.DeleteSlot(21);
    h.stage().UpdateQuickCommandWnd();
    EXPECT_EQ(Entry(0, 0).kind, 0);
    EXPECT_EQ(h.ControlIcon(Slot(211)), -1);
    const auto frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(QuickKey(frames[0])[0], 0u);
    EXPECT_EQ(QuickKey(frames[0])[1], 0u);
    EXPECT_EQ(QuickKey(frames[0])[2], 0u);
    EXPECT_EQ(Entry(0, 1).kind, 4) << "the pet stays";
}

// The looks of the slot kinds: magic and item icons at 54613/65536, an item's count held by
// value, an emote's icon at 81920/65536, an entry of another kind shows nothing.
TEST_F(QuickBars, SlotKindsShowTheirIconsAtTheirScales) {
    Entry(0, 0) = {1, 11, 0};
    Entry(0, 1) = {2, 3001, 0};
    Entry(0, 2) = {3, 7, 0};
    Entry(0, 3) = {9, 11, 0};
    h.Run("game.initquickkeywnd(" + std::to_string(bar->handle) + ", 0)");
    struct Case {
        int control, icon;
        int32_t scale;
    };
    for (const Case& c : {Case{211, kMagicIcon, 54613}, Case{212, kItemIcon, 54613}, Case{213, 4019, 81920},
                          Case{214, -1, 0}}) {
        SCOPED_TRACE(c.control);
        CWndBase* slot = Slot(c.control);
        EXPECT_EQ(h.ControlIcon(slot), c.icon);
        if (c.icon < 0) continue;
        EXPECT_EQ(slot->mainIcon->xScale, c.scale);
        EXPECT_TRUE(slot->mainIcon->attrib & kIconAttribScale);
    }
    EXPECT_EQ(dynamic_cast<CWndStatic*>(Slot(212))->value, 5u) << "five owned";
    // The item's slot takes an emote, then nothing: its count goes with the item.
    for (uint8_t kind : {3, 0}) {
        Entry(0, 1) = {kind, 7, 0};
        h.stage().UpdateQuickCommandWnd();
        EXPECT_EQ(dynamic_cast<CWndStatic*>(Slot(212))->value, 0u) << int(kind);
    }
    EXPECT_EQ(h.ControlIcon(Slot(212)), -1);
    EXPECT_TRUE(Sent().empty());
}

// The stage's refill of a page reaches the bar only when the bar shows that page.
TEST_F(QuickBars, StageRefillOfAnotherPageLeavesTheBar) {
    h.Run("game.initquickkeywnd(" + std::to_string(bar->handle) + ", 0)");
    Entry(1, 0) = {1, 11, 0};
    h.stage().ResetQuickCommandSlots(1);
    EXPECT_EQ(h.ControlIcon(Slot(211)), -1);
    Entry(0, 0) = {1, 11, 0};
    h.stage().ResetQuickCommandSlots(0);
    EXPECT_EQ(h.ControlIcon(Slot(211)), kMagicIcon);
}

// Quick emotes: dropped (an emote, or the emote of another quick slot), shown, played, dragged
// off; an empty slot plays nothing.
TEST_F(QuickBars, QuickEmotesStoreShowPlayAndClear) {
    ASSERT_TRUE(h.Run("game.dropemot(3005, " + std::to_string(Record(2, 7)) + ")"));
    EXPECT_EQ(emotes->quick, (std::array<int, 4>{-1, -1, 7, -1}));
    auto frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(NetCommand(frames[0]), (std::array<uint64_t, 2>{6, 2u << 16 | 7}));
    EXPECT_EQ(h.ControlIcon(Slot(3005)), 4019);
    EXPECT_EQ(h.ControlIcon(Slot(3003)), -1);

    ASSERT_TRUE(h.Run("game.dropemot(3003, " + std::to_string(Record(0, 2)) + ")"));
    EXPECT_EQ(emotes->quick, (std::array<int, 4>{7, -1, 7, -1}));
    EXPECT_EQ(Sent().size(), 1u);

    ASSERT_TRUE(h.Run("game.quickemot(1)"));
    EXPECT_TRUE(Sent().empty()) << "an empty slot";
    ASSERT_TRUE(h.Run("game.quickemot(2)"));
    frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(NetCommand(frames[0]), (std::array<uint64_t, 2>{1, 7}));

    ASSERT_TRUE(h.Run("game.dropxquickemot(" + std::to_string(Record(0, 2)) + ")"));
    EXPECT_EQ(emotes->quick, (std::array<int, 4>{7, -1, -1, -1}));
    frames = Sent();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(NetCommand(frames[0]), (std::array<uint64_t, 2>{6, 2u << 16 | 0xFFFF}));
    EXPECT_EQ(h.ControlIcon(Slot(3005)), -1);

    ASSERT_TRUE(h.Run("game.dragquickemot(" + std::to_string(Slot(3004)->handle) + ", 3004, 1, " +
                      std::to_string(DragSlot()) + ")"));
    EXPECT_EQ(h.ui().Wnd().drag.data, nullptr) << "an empty slot is not dragged";
    ASSERT_TRUE(h.Run("game.dragemot(" + std::to_string(emotion->handle) + ", 77, 5, " + std::to_string(DragSlot()) +
                      ")"));
    const DragRecord& r = h.side().dragRecord;
    EXPECT_EQ((std::array<uint32_t, 5>{r.sourceHandle, r.type, r.set, r.sourceDefId, r.value}),
              (std::array<uint32_t, 5>{emotion->handle, 2, 0xFFFFFFFF, 77, 5}));
}

// Indexes outside their tables, from scripts and from drag records: nothing changes, nothing is
// sent.
TEST_F(QuickBars, OutOfRangeAttemptsChangeNothingAndSendNothing) {
    Entry(0, 0) = {1, 11, 0};
    Entry(3, 11) = {2, 3001, 0};
    emotes->quick = {3, -1, -1, 5};
    const std::vector<std::string> attempts = {
        "game.dropemot(3002, " + std::to_string(Record(2, 7)) + ")",
        "game.dropemot(3007, " + std::to_string(Record(2, 7)) + ")",
        "game.dropemot(3008, " + std::to_string(Record(2, 7)) + ")",
        "game.dropemot(3004, " + std::to_string(Record(0, 4)) + ")",
        "game.dropxquickemot(" + std::to_string(Record(0, 4)) + ")",
        "game.dropxquickemot(" + std::to_string(Record(0, 0xFFFFFFFF)) + ")",
        "game.dropquickkey(99, 0, " + std::to_string(Record(3, 11)) + ")",
        "game.dropquickkey(0, 12, " + std::to_string(Record(3, 11)) + ")",
        "game.dropquickkey(-1, 0, " + std::to_string(Record(3, 11)) + ")",
        "game.dropquickkey(0, 1, " + std::to_string(Record(4, 1000u << 16 | 0)) + ")",
        "game.dropquickkey(0, 1, " + std::to_string(Record(4, 0 << 16 | 12)) + ")",
        "game.dropxquickkey(4, " + std::to_string(Record(4, 0)) + ")",
        "game.dropxquickkey(0, " + std::to_string(Record(4, 12)) + ")",
        "game.quickemot(4)",
        "game.quickemot(-1)",
        "game.usequickkey(4, 0)",
        "game.usequickkey(-1, 0)",
        "game.usequickkey(0, 12)",
        "game.initquickkeywnd(" + std::to_string(bar->handle) + ", 4)",
        "game.dropemot(3004, 424242)",
        "game.dropquickkey(0, 1, 424242)",
    };
    const Table before = h.stage().Character().QuickCommands();
    for (const std::string& attempt : attempts) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(h.Run(attempt));
        EXPECT_TRUE(SameTable(h.stage().Character().QuickCommands(), before));
        EXPECT_EQ(emotes->quick, (std::array<int, 4>{3, -1, -1, 5}));
        EXPECT_TRUE(Sent().empty());
    }
    // A forged drag slot starts no drag.
    ASSERT_TRUE(h.Run("game.dragquickkey(" + std::to_string(bar->handle) + ", 211, 0, 424242)"));
    ASSERT_TRUE(h.Run("game.dragquickkey(" + std::to_string(bar->handle) + ", 211, 12, " + std::to_string(DragSlot()) +
                      ")"));
    EXPECT_EQ(h.ui().Wnd().drag.data, nullptr);
}

}  // namespace quick_bars_test
