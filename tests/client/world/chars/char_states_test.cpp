// Character states, tints and the objects over a character: the edge cases as one table,
// the tint cycle and blink against a Python model over random state sequences, end times on the
// injected wall clock and the server-time form, the compound buff window, head texts with their
// sounds, quest marks against a Python model of the evaluation order, speech bubbles, and golden
// pictures of a tinted character and of a chat line full of format characters.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/tables/chardef.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/world/chars/char_states.h"
#include "client/world/chars/player_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/map_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/config/ini_store.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/things/things_manager.h"
#include "platform/sound/dxsound.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/client/world/fixtures/golden.h"
#include "tests/client/world/fixtures/object_files.h"
#include "tests/support/test_support.h"

namespace {

// World positions are 16.16 fixed point. One pixel is 0x10000, so 100 pixels are stored as
// 0x640000, and a shift right by 16 gives the whole pixel back.
constexpr int32_t kStatesFix = 0x10000;
// OBJECT ids of the fixture: an other player, an NPC, the own character; the head text; the
// bubbles of groups 1 (short, medium, long) and 2.
constexpr int32_t kStatesPlayerBody = 1100, kStatesNpcBody = 1101, kStatesOwnBody = 1102, kStatesHeadObject = 681;
// These ids are repeated as the obdnum values in kBubbleCharDef, which link a bubble datum to its
// OBJECT. Change both places together, or the bubble data point to objects that are not defined.
constexpr int32_t kBubbleShort = 9001, kBubbleMedium = 9002, kBubbleLong = 9003, kBubbleGroup2 = 9004;
// AddQuest stores this number as a quest's area, and a quest counts for an NPC only when its area
// equals the stage. The low 16 bits must not be 0, since no quest mark is shown on such a stage.
constexpr int kStatesStageId = 7;
// The same two numbers stand as literals in kCompoundWindowXml and must be kept equal to them.
constexpr int kCompoundWindow = 30000, kCompoundList = 30001;

// Magic ids of the fixture and their state kinds.
struct StatesMagicRow {
    // The id is the index in the magic table. The kind goes to magic_effect and picks a tint or an
    // effect object. In the flags, 0x200 makes the duration a server time, and secondFlags 0x40
    // suppresses the effect object.
    int id;
    int32_t kind;
    uint32_t flag;
    int64_t secondFlags;
};
// Magics 101 and 115 share kind 1 on purpose, so that one of two magics behind the same tint can
// be removed. Kinds 5 and 8 have no row in the cycle of kTintModel, and kind 0 names no tint at
// all, which covers the branches where a new state brings no tint of its own.
const StatesMagicRow kStatesMagics[] = {
    {101, 1, 0, 0},   {102, 2, 0, 0},   {103, 15, 0, 0},  {104, 12, 0, 0}, {105, 18, 0, 0}, {106, 26, 0, 0},
    {107, 35, 0, 0},  {108, 44, 0, 0},  {109, 5, 0, 0},   {110, 8, 0, 0},  {111, 0, 0, 0},  {112, 14, 0, 0},
    {113, 13, 0, 0},  {114, 23, 0, 0},  {115, 1, 0, 0},   {116, 4, 0, 0x40},
    {200, 20, 0x200, 0}, {2292, 3, 0, 0}, {2296, 0, 0, 0},
};

// Builds the text of the definition file, one OBJECT section for each id, with a single Wait
// sprite. The sprite names must match the pictures of StateShapes without their chr directory.
std::string StateDefinitions() {
    std::string t;
    auto object = [&](int32_t id, const std::string& sprite, const std::string& extra = "") {
        t += "[OBJECT]\nSequence = " + std::to_string(id) + "\nDirectory = chr\n" + extra + "Sprite = Wait " + sprite + "\n";
    };
    // The Process values matter to the casts in the tests: the own body has to come out as a
    // CPlayerObject and the bubble objects as CSpeechBubble, or the dynamic casts give null.
    object(kStatesPlayerBody, "BODY", "Process = 0x80000102\n");
    object(kStatesNpcBody, "BODY", "Process = 0x80000202\n");
    object(kStatesOwnBody, "BODY", "Process = 0x1102\n");
    // The objects over characters are map objects (class code 2).
    for (int id = 691; id <= 698; ++id) object(id, "EFFECT", "Process = 2\n");
    object(kStatesHeadObject, "HEAD", "Process = 2\n");
    object(19998, "MARK0", "Process = 2\n");
    object(19999, "MARK1", "Process = 2\n");
    object(20000, "MARK2", "Process = 2\n");
    object(kBubbleShort, "BUB0", "Process = 0x1002\n");
    object(kBubbleMedium, "BUB1", "Process = 0x1002\n");
    object(kBubbleLong, "BUB2", "Process = 0x1002\n");
    object(kBubbleGroup2, "BUB3", "Process = 0x1002\n");
    return t;
}

// Each row holds the path, width, height, colour, and then half the width and the full height,
// such as 8 and 48 for the 16 by 48 body. The body's height is what the head text test expects as
// the head top offset of 48, so changing it breaks that test as well as the golden picture.
std::vector<world_test::FixtureShape> StateShapes() {
    return {
        {"chr\\BODY", 16, 48, 0x3366CC, 8, 48},   {"chr\\EFFECT", 10, 10, 0xFFCC00, 5, 10},
        {"chr\\HEAD", 20, 8, 0xFFFFFF, 10, 8},    {"chr\\MARK0", 8, 12, 0xFFFF00, 4, 12},
        {"chr\\MARK1", 8, 12, 0x00FF00, 4, 12},   {"chr\\MARK2", 8, 12, 0x00FFFF, 4, 12},
        {"chr\\BUB0", 40, 16, 0xEEEEEE, 20, 16},  {"chr\\BUB1", 80, 24, 0xDDDDDD, 40, 24},
        {"chr\\BUB2", 120, 32, 0xCCCCCC, 60, 32}, {"chr\\BUB3", 40, 16, 0xFFDDEE, 20, 16},
    };
}

// Bubble groups 1 (data 1, 2, 3) and 2 (data 4 for every length); group 3 names data that do
// not exist.
const char* kBubbleCharDef =
    "<?xml version=\"1.0\"?>\n<root>\n"
    "  <bubble_group number=\"1\" lbubble=\"1\" mbubble=\"2\" bbubble=\"3\"/>\n"
    "  <bubble_group number=\"2\" lbubble=\"4\" mbubble=\"4\" bbubble=\"4\"/>\n"
    "  <bubble_group number=\"3\" lbubble=\"90\" mbubble=\"91\" bbubble=\"92\"/>\n"
    "  <bubble_data number=\"1\" obdnum=\"9001\" toffsetx=\"2\" toffsety=\"3\" tcolor=\"0\"/>\n"
    "  <bubble_data number=\"2\" obdnum=\"9002\" toffsetx=\"4\" toffsety=\"5\" tcolor=\"0\"/>\n"
    "  <bubble_data number=\"3\" obdnum=\"9003\" toffsetx=\"6\" toffsety=\"7\" tcolor=\"0\"/>\n"
    "  <bubble_data number=\"4\" obdnum=\"9004\" toffsetx=\"1\" toffsety=\"1\" tcolor=\"16711680\"/>\n"
    "</root>\n";

// The list 30001 is a child of 30000, because the compound buff test finds it with FindChild from
// the window's handle and casts it to CWndList.
const char* kCompoundWindowXml =
    "<root><window id='30000' class='1' style='1' range='0,0,120,90'><child>30001</child></window>"
    "<window id='30001' class='9' style='0x1000001' range='0,0,100,60' rows='3'/></root>";

// Gives each test a temporary working directory, a 320 by 240 user interface, generated shapes and
// object definitions, small data tables, an empty stage and its own sprite manager. The tables and
// the shape system are global, so whatever SetUp fills TearDown has to release, or the next test
// starts with old records.
class CharStates : public ::testing::Test {
protected:
    // The order counts. The directory is changed first because the shape and setting paths are
    // relative, the shapes and definitions come before any object is made, and each table is
    // allocated before records are placed in it.
    void SetUp() override {
        // The skip returns from SetUp at once and the test body is not run, but gtest still calls
        // TearDown.
        if (!world_test::HaveFixturePictures()) GTEST_SKIP() << "python3 with PIL missing";
        chdir_ = std::make_unique<testing_support::ScopedChdir>(dir_.path());
        ui_ = std::make_unique<ui_harness::UiHarness>(320, 240);
        ui_->StartEventLog();
        ASSERT_TRUE(ui_->LoadXml("compound.xml", kCompoundWindowXml));
        g_render.frameSkip = g_render.flushSuppress = false;
        ::SetClipRect(0, 0, 320, 240);
        InitShapeSystem("shape");
        SetNullShapeName("nullshp.shp");
        ASSERT_TRUE(world_test::MakeFixtureShapes(dir_.path(), StateShapes()));
        ASSERT_EQ(world_test::LoadFixtureDefinitions(dir_ / "objects.def", StateDefinitions()), 0);
        ::mkdir("setting", 0755);
        testing_support::WriteFile("setting/chardef.xml", kBubbleCharDef);
        LoadCharDefTables("setting/chardef.xml");
        // The stores are sized to the full table range and start without records, so a test places
        // just the ids it needs and other ids have no record.
        kMagicTable.store->Allocate(static_cast<size_t>(kMagicTable.max));
        kQuestTable.store->Allocate(static_cast<size_t>(kQuestTable.max));
        kItemTable.store->Allocate(static_cast<size_t>(kItemTable.max));
        for (const StatesMagicRow& r : kStatesMagics) {
            auto* m = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
            m->magic_effect = static_cast<uint32_t>(r.kind);
            m->flag = r.flag;
            m->magic_status = r.secondFlags;
            kMagicTable.store->Place(r.id, m);
        }
        // The speech-bubble item of group 2.
        bubbleItem_ = static_cast<ItemDefine*>(kItemTable.store->NewRecord());
        // For a bubble item, outlook holds the bubble group number. The pointer is kept in a
        // member so that a test can change the group of an item that characters already carry.
        bubbleItem_->outlook = 2;
        kItemTable.store->Place(8800, bubbleItem_);
        ResetSharedShapes();
        stage_ = std::make_unique<CStage>();
        stage_->CreateEmpty(640, 1024, kStatesStageId);
        ASSERT_TRUE(m_.Init());
        stageLink_.sprites = &m_;
        // The list of played sounds is global. It is emptied here so that the head text test can
        // expect exactly one entry after its first sound.
        SoundClearEffectPlays();
        ResetDrawList();
    }
    // Also runs after a skip or a failed assertion in SetUp, so the smart pointers may still be
    // null here, which reset accepts. The objects go first, while the stage, definitions and
    // shapes they were made from still exist, and the working directory is restored last.
    void TearDown() override {
        m_.DeleteAll();
        stage_.reset();
        FreeAllThings();
        FreeCharDefTables();
        kMagicTable.store->Release();
        kQuestTable.store->Release();
        kItemTable.store->Release();
        IniClose();
        ResetSharedShapes();
        ShutdownShapes();
        SetNullShapeName("");
        ui_.reset();
        chdir_.reset();
    }
    // Takes whole pixels and returns null when the object is not a character, so callers assert
    // the result. The 700 item slots are needed because the own character's bubble item sits in
    // slot 691.
    CCharObject* Make(int32_t body, int x = 100, int y = 900) {
        auto* c = dynamic_cast<CCharObject*>(m_.CreateObject(body, 0, x * kStatesFix, y * kStatesFix, 0, 0));
        if (c) c->items.Reset(700);
        return c;
    }
    // Being the own character is a matter of the manager's mainPlayer handle and not just of the
    // class. The buff slot test clears that handle to turn the same object into an ordinary one.
    CPlayerObject* MakeOwn(int x = 160, int y = 900) {
        auto* c = dynamic_cast<CPlayerObject*>(Make(kStatesOwnBody, x, y));
        if (c) m_.mainPlayer = c->handle;
        return c;
    }
    // Looks the handle up afresh each time and gives null once the object is gone. Tests keep the
    // handle and not the pointer across ticks, since a tick can remove the object.
    CSprite* Child(ObjectHandle h) { return m_.GetObject(h); }
    // Ticks the sprite manager (the character's update ticks its timer base).
    void Tick(CCharObject* c, int n = 1) {
        (void)c;
        // Advances every object of the manager, so effects, head texts and bubbles age together
        // with the character.
        for (int i = 0; i < n; ++i) m_.UpdateAll();
    }
    ManualClock& Clock() { return ui_->Clock(); }
    // The wall time comes from the harness's manual clock, so it moves only when a test sets it
    // and remaining times can be compared exactly.
    int64_t Now() { return ClockWallSeconds(); }
    // The giver is matched against the NPC's tableId and the area against the stage id. Fields not
    // set here stay as NewRecord leaves them.
    void AddQuest(int id, int area, int giver, int kind, int repeat) {
        auto* q = static_cast<QuestDefine*>(kQuestTable.store->NewRecord());
        q->areaID = area, q->beginID = giver, q->quest_type = kind, q->repeat = repeat;
        kQuestTable.store->Place(id, q);
    }
    static void TakeQuest(CPlayerData& p, int id) {
        // A quest entry carries its id in bytes 4 and 5, low byte first: id 300 is 0x12C and is
        // stored as 0x2C, 0x01. The other bytes stay 0.
        uint8_t entry[QuestRecord::kEntrySize] = {};
        entry[4] = static_cast<uint8_t>(id), entry[5] = static_cast<uint8_t>(id >> 8);
        p.AddQuest(entry, nullptr);
    }
    // Flushes the draw list into a 16-bit picture. The second argument is the row length in bytes,
    // 640 for 320 pixels. The buffer starts at 0, so pixels that nothing covers compare equal
    // between runs.
    std::vector<uint16_t> Render() {
        std::vector<uint16_t> pixels(320 * 240, 0);
        RenderToBuffer(pixels.data(), 320 * 2);
        return pixels;
    }

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> chdir_;
    std::unique_ptr<ui_harness::UiHarness> ui_;
    std::unique_ptr<CStage> stage_;
    world_test::RecordingStage stageLink_;
    world_test::RecordingShell shell_;
    CSpriteManager m_;
    // The record belongs to the item table's store and not to the fixture, so it must not be used
    // once TearDown has released that table.
    ItemDefine* bubbleItem_ = nullptr;
};

// ---- the edge cases as one table

TEST_F(CharStates, EdgeCasesAsOneTable) {
    CPlayerObject* own = MakeOwn();
    CCharObject* other = Make(kStatesPlayerBody);
    CCharObject* npc = Make(kStatesNpcBody, 300, 900);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(npc, nullptr);
    // Removing the last state stops both timers and clears the tint.
    other->SetState(101, 60000);
    EXPECT_TRUE(other->IsTimerActive(other->blinkTimer));
    EXPECT_TRUE(other->IsTimerActive(other->tintCycleTimer));
    EXPECT_EQ(other->tint.kind, 1);
    // The ids are copied before the removal, because the character's own fields need not name the
    // old timers afterwards.
    const GameTimerId blink = other->blinkTimer, cycle = other->tintCycleTimer;
    other->SetState(101, 0);
    EXPECT_FALSE(other->IsTimerActive(blink));
    EXPECT_FALSE(other->IsTimerActive(cycle));
    EXPECT_EQ(other->tint.kind, 0);
    // With every slot free again, no timer of the state was left behind. A leak here would use up
    // the slots after enough states.
    EXPECT_EQ(other->FreeCount(), CCharObject::kTimerSlots);
    // A state of kind 14 shows OBJECT 691 for its duration and fades it after.
    other->SetState(112, 1000);  // 60 ticks
    CSprite* effect = Child(other->stateEffect);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->objectId, 691);
    EXPECT_EQ(effect->parent, other->handle);
    EXPECT_EQ(effect->z >> 16, 8 - other->GetFrameOffsetY());
    // The handle is copied so that the effect can still be looked up after the character has
    // dropped it.
    const ObjectHandle effectHandle = other->stateEffect;
    EXPECT_EQ(effect->fadeDelay, 60);
    // 58 ticks stay below the delay of 60, so the opacity is still at its starting 32.
    Tick(other, 58);
    ASSERT_NE(Child(effectHandle), nullptr) << "still shown during the state";
    EXPECT_EQ(Child(effectHandle)->opacity, 32);
    // 58 + 12 = 70 ticks, which is past the 60 of delay and the 8 of fading that end at 68.
    Tick(other, 12);
    EXPECT_EQ(Child(effectHandle), nullptr) << "faded over 8 ticks and removed";
    // "SpeechBubbleEffect": 1 over the own character only, 2 over nobody.
    struct Bubble {
        int effect;
        CCharObject* who;
        bool shown;
    };
    const Bubble bubbles[] = {{0, other, true}, {0, own, true},  {1, other, false},
                              {1, own, true},   {2, other, false}, {2, own, false}};
    for (const Bubble& b : bubbles) {
        // A bubble left by the previous row would make a refused one look shown, so each row
        // starts without one.
        b.who->RemoveBubble();
        GetLuaObj()->SetGlobalInt("SpeechBubbleEffect", b.effect);
        b.who->ShowSpeechBubble("hello");
        // bubbleObject is -1 when there is no bubble. Cast to a handle, that value finds no
        // object, so the lookup gives null.
        EXPECT_EQ(Child(static_cast<ObjectHandle>(b.who->bubbleObject)) != nullptr, b.shown)
            << "effect " << b.effect << (b.who == own ? " own" : " other");
    }
    GetLuaObj()->SetGlobalInt("SpeechBubbleEffect", 0);
    npc->ShowSpeechBubble("hello");
    EXPECT_EQ(npc->bubbleObject, -1) << "no bubbles over NPCs";
    // The bubble by the text's length in bytes.
    struct Length {
        size_t bytes;
        int32_t object;
    };
    for (const Length& l : {Length{1, kBubbleShort}, Length{10, kBubbleShort}, Length{11, kBubbleMedium},
                            Length{40, kBubbleMedium}, Length{41, kBubbleLong}, Length{300, kBubbleLong}}) {
        // The lengths lie on both sides of each limit: 10 bytes is still short and 11 is medium,
        // 40 is still medium and 41 is long. Each call replaces the bubble of the pass before.
        other->ShowSpeechBubble(std::string(l.bytes, 'a').c_str());
        CSprite* b = Child(static_cast<ObjectHandle>(other->bubbleObject));
        ASSERT_NE(b, nullptr) << l.bytes;
        EXPECT_EQ(b->objectId, l.object) << l.bytes;
    }
    // An NPC with an available quest of kind 0 shows 19998 although another of its quests is taken.
    world_test::RecordingProgression book;
    npc->tableId = 55;
    // Quest 1 has kind 1 and is taken below, which alone would leave the refusal code 7. Quest 2
    // has kind 0 and can be had, and an available quest outranks a refusal, so the state becomes
    // 9.
    AddQuest(1, kStatesStageId, 55, 1, 0);
    AddQuest(2, kStatesStageId, 55, 0, 0);
    TakeQuest(*own, 1);
    npc->UpdateQuestMark();
    EXPECT_EQ(npc->questMarkState, 9);
    ASSERT_NE(Child(npc->questMarkObject), nullptr);
    EXPECT_EQ(Child(npc->questMarkObject)->objectId, 19998);
    // A state with duration -1 reports 0 remaining from the start.
    other->SetState(103, -1);
    // The two results differ in meaning: 0 is a state that is held but has run out, while -1 on
    // the next line is a state the character does not have.
    EXPECT_EQ(other->GetBuffRemaining(103), 0);
    EXPECT_EQ(other->GetBuffRemaining(104), -1) << "absent";
}

// ---- tints against a Python model of the cycle and blink rules

const char* kTintModel = R"PY(
import sys
rows = [(1,1),(2,1),(15,0),(12,0),(18,1),(19,1),(20,1),(21,1),(22,1),(23,1),(24,1),(25,1),(26,0),(35,1),(44,1)]
effect = {14,13,4,17,3,6,7,27}
kinds = {}
noeffect = set()
events = {}
ticks = 0
cyclefirst = set()
for line in open(sys.argv[1]):
    w = line.split()
    if w[0] == 'magic':
        kinds[int(w[1])] = int(w[2])
        if int(w[3]) & 0x40: noeffect.add(int(w[1]))
    elif w[0] == 'ticks':
        ticks = int(w[1])
    elif w[0] == 'cyclefirst':
        cyclefirst.add(int(w[1]))
    else:
        events.setdefault(int(w[1]), []).append((w[0], int(w[2])))
state = {}
tint = None
timers = None
def kindset():
    return {kinds[m] for m in state if kinds.get(m, 0)}
def row_of(k):
    for i, r in enumerate(rows):
        if r[0] == k: return i
    return None
def cycle(k):
    global tint
    if k:
        i = row_of(k)
        if i is None: return
        tint = [k, rows[i][1], 1]
        return
    start = 0
    if tint is not None:
        i = row_of(tint[0])
        if i is not None: start = i + 1
    ks = kindset()
    for j in range(len(rows)):
        r = rows[(start + j) % len(rows)]
        if r[0] in ks:
            tint = [r[0], r[1], 1]
            return
    tint = None
out = []
for t in range(ticks):
    for what, m in events.get(t, []):
        k = kinds.get(m, 0)
        if what == 'add':
            if not state: timers = [20, 180]
            state[m] = 1
            if m in noeffect: pass
            elif k in effect: pass
            else: cycle(k)
        else:
            state.pop(m, None)
            if k and tint is not None and k == tint[0]:
                tint = None
                cycle(0)
            if not state:
                timers = None
                tint = None
    def blink():
        timers[0] -= 1
        if timers[0] == 0:
            timers[0] = 20
            if tint is not None and tint[1]: tint[2] ^= 1
    def cycle_tick():
        timers[1] -= 1
        if timers[1] == 0:
            timers[1] = 180
            cycle(0)
    if timers is not None:
        # The timer base fires its timers in slot order.
        if t in cyclefirst:
            cycle_tick(); blink()
        else:
            blink(); cycle_tick()
    out.append('%d %d' % ((tint[0], tint[2]) if tint else (0, 0)))
print('\n'.join(out))
)PY";

// Feeds the same random additions and removals to the character and to kTintModel and compares
// kind and blink phase after each tick. In the model the blink flips every 20 ticks and the tint
// moves on every 180, searching the row table from the row after the current one. With kinds 1 and
// 15 held, tint 1 is followed by 15, since kind 2 between them is not held, and then the search
// wraps round to 1.
TEST_F(CharStates, TintsFollowAPythonModelOverRandomSequences) {
    CCharObject* c = Make(kStatesPlayerBody);
    ASSERT_NE(c, nullptr);
    // A fixed seed gives the same sequences on each run. Plain remainders are used because
    // mt19937's output is set by the standard, while the library's distributions may differ
    // between implementations.
    std::mt19937 random(20261215);
    for (int run = 0; run < 6; ++run) {
        // 800 ticks leave room for four full tint periods of 180 and forty blink periods of 20, if
        // the character keeps at least one state throughout.
        constexpr int kTicks = 800;
        std::ostringstream events;
        // The kinds and flags are written from the same table that fills the magic records, so a
        // change to kStatesMagics reaches the model by itself.
        for (const StatesMagicRow& r : kStatesMagics) events << "magic " << r.id << " " << r.kind << " " << r.secondFlags << "\n";
        events << "ticks " << kTicks << "\n";
        std::vector<std::vector<std::pair<bool, int>>> plan(kTicks);
        // Magic 200 is left out, as its duration would be read as a server time. Adding 111, of
        // kind 0, makes the model step to the next tint, while 109 and 110 leave the tint alone
        // because their kinds have no row.
        const int candidates[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116};
        for (int t = 0; t < kTicks; ++t) {
            // About one tick in 23 gets an event, some 35 in a run, and no tick gets more than
            // one.
            if (random() % 23 != 0) continue;
            const int m = candidates[random() % std::size(candidates)];
            // Two events in three are additions, so states pile up and the cycle has several tints
            // to go through.
            const bool add = random() % 3 != 0;
            plan[static_cast<size_t>(t)].push_back({add, m});
            events << (add ? "add " : "remove ") << t << " " << m << "\n";
        }
        // Removals of the current tint's kind: at a few ticks, remove whatever gives the tint.
        const std::string file = dir_ / ("tints" + std::to_string(run) + ".txt");
        std::vector<std::string> got;
        std::ostringstream order;
        for (int t = 0; t < kTicks; ++t) {
            // Any duration other than 0 adds the state, and 0 removes it. The plan may remove a
            // magic that is not held. In the model, removing 115 while only 101 is held still
            // drops the shared tint of kind 1 and picks it again, with the blink phase set back to
            // on.
            for (const auto& [add, m] : plan[static_cast<size_t>(t)]) c->SetState(m, add ? 100000 : 0);
            // The timer base fires in slot order; the model takes the order the slots give.
            if (c->blinkTimer && (c->tintCycleTimer & 0xFFFF) < (c->blinkTimer & 0xFFFF)) order << "cyclefirst " << t << "\n";
            // Runs after this tick's events, as in the model, which applies the events first and
            // then counts its timers down.
            c->Tick();
            // Without a tint both numbers must be 0, because the model prints "0 0" then.
            got.push_back(std::to_string(c->tint.kind) + " " + std::to_string(c->tint.tintOn));
        }
        // The file can be written only after the character has run, since the cyclefirst lines
        // depend on the timer slots it was given. The model reads the whole file before it
        // simulates, so those lines may come last.
        testing_support::WriteFile(file, events.str() + order.str());
        std::string out;
        ASSERT_EQ(testing_support::RunTool({"python3", "-c", kTintModel, file}, &out), 0) << out;
        std::istringstream lines(out);
        std::string line;
        for (int t = 0; t < kTicks && std::getline(lines, line); ++t)
            ASSERT_EQ(got[static_cast<size_t>(t)], line) << "run " << run << " tick " << t;
        // The model starts each run with no states, tint or timers, so the character has to be
        // brought back to the same point.
        for (const StatesMagicRow& r : kStatesMagics) c->SetState(r.id, 0);
        EXPECT_EQ(c->FreeCount(), CCharObject::kTimerSlots);
    }
}

// ---- end times

TEST_F(CharStates, EndTimesOnTheWallClockAndTheServerTimeForm) {
    CCharObject* c = Make(kStatesPlayerBody);
    ASSERT_NE(c, nullptr);
    const int64_t now = Now();
    c->SetState(101, 90500);  // 90.5 s: 90 whole seconds
    EXPECT_EQ(c->GetBuffRemaining(101), 90);
    Clock().SetWallMicroseconds((now + 30) * 1000000);
    EXPECT_EQ(c->GetBuffRemaining(101), 60);
    Clock().SetWallMicroseconds((now + 200) * 1000000);
    EXPECT_EQ(c->GetBuffRemaining(101), 0) << "an end time in the past";
    // Running out does not remove a state. It stays in the map with 0 seconds left until SetState
    // is called with 0.
    EXPECT_TRUE(c->HasBuff(101));
    // Magic flag 0x200: the duration is a server time, less the stage's server-time offset.
    Clock().SetWallMicroseconds(now * 1000000);
    stageLink_.serverTimeOffset = 1000;
    // The server time now + 1045 less the offset of 1000 is stored as now + 45. The cast works
    // only while the clock's seconds fit in 32 bits.
    c->SetState(200, static_cast<int32_t>(now + 1000 + 45));
    EXPECT_EQ(c->stateMap[200], now + 45);
    EXPECT_EQ(c->GetBuffRemaining(200), 45);
    // An offset of 2^40 does not fit in 32 bits, so the subtraction has to be done in 64: 5 less
    // 2^40 must come out negative and not wrap round.
    stageLink_.serverTimeOffset = int64_t{1} << 40;
    c->SetState(200, 5);
    EXPECT_LT(c->stateMap[200], 0) << "a server time older than the offset lies in the past";
    EXPECT_EQ(c->GetBuffRemaining(200), 0);
    {
        // Without the stage link the offset is 0.
        SetStageLink(nullptr);
        c->SetState(200, static_cast<int32_t>(now + 12));
        // The link, with its offset of 2^40, is back before the remaining time is read. The answer
        // of 12 shows that the offset is applied when the state is set and not when it is queried.
        SetStageLink(&stageLink_);
        EXPECT_EQ(c->GetBuffRemaining(200), 12);
    }
    // An end time beyond 2^31 seconds from now reports the 32-bit limit.
    c->stateMap[105] = now + (int64_t{1} << 33);
    EXPECT_EQ(c->GetBuffRemaining(105), INT32_MAX);
    c->stateMap[105] = INT64_MAX;
    // With the end at INT64_MAX and the clock far below zero, the difference is larger than 64
    // bits can hold. A plain subtraction would overflow, yet the answer must still be the 32-bit
    // limit.
    Clock().SetWallMicroseconds(INT64_MIN / 2);
    EXPECT_EQ(c->GetBuffRemaining(105), INT32_MAX);
}

// Durations in milliseconds become ticks at 60 a second, rounded down: 1000 gives 60, and
// INT32_MAX gives 2147483647 * 60 / 1000 = 128849018. The product passes 32 bits from 35791395 ms
// on, so it needs a wider type. Negative durations give a delay of 0.
TEST_F(CharStates, HeadIconFadesAfterLongAndNegativeDurations) {
    CCharObject* c = Make(kStatesPlayerBody);
    ASSERT_NE(c, nullptr);
    struct Case {
        int32_t duration;
        int32_t delay;
    };
    for (const Case& k : {Case{1000000000, 60000000}, Case{INT32_MAX, 128849018}, Case{-5000, 0}, Case{INT32_MIN, 0},
                          Case{1000, 60}}) {
        c->ShowHeadIcon(694, k.duration);
        CSprite* o = Child(c->stateEffect);
        ASSERT_NE(o, nullptr) << k.duration;
        EXPECT_EQ(o->objectId, 694);
        EXPECT_EQ(o->fadeDelay, k.delay) << k.duration;
        EXPECT_NE(o->updateFlags & kUpdateRemove, 0u);
    }
    // The second-word bit 0x40 fades the effect object at once and forgets it.
    const ObjectHandle h = c->stateEffect;
    // The character drops the handle at once, but the object lives on to fade out, which is why h
    // is copied before and can still be looked up below.
    c->SetStateFlags(0, 0x40);
    EXPECT_EQ(c->stateEffect, 0u);
    EXPECT_EQ(Child(h)->fadeDelay, 0);
    // A magic whose second flags have 0x40 shows no effect object.
    c->SetState(116, 5000);
    EXPECT_EQ(c->stateEffect, 0u);
}

// ---- the compound buff window

TEST_F(CharStates, RemovingACompoundBuffClosesItsWindow) {
    CPlayerObject* own = MakeOwn();
    CCharObject* other = Make(kStatesPlayerBody);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    // Opens a new window with the wanted number of rows and puts its handle into the Lua global,
    // through which the state code finds it. Returns 0 if the window cannot be made.
    auto open = [&](int rows) -> WndHandle {
        CWndBase* w = ui_->Wnd().CreateWnd(kCompoundWindow, 0, 0, nullptr);
        if (!w) return 0;
        auto* list = dynamic_cast<CWndList*>(ui_->Wnd().FindChild(w->handle, kCompoundList));
        for (int i = 0; list && i < rows; ++i) list->AppendItem(kListItemText, "buff", -1);
        GetLuaObj()->SetGlobalInt("WND_COMPOUNDBUFFWND", static_cast<int>(w->handle));
        return w->handle;
    };
    struct Case {
        const char* what;
        CCharObject* who;
        int rows;
        int magic;
        bool closed;
        size_t texts;
    };
    // The system text appears only when the own character loses the buff while the list has rows.
    // An empty list or another character closes the window without a text, and magic 101 leaves
    // the window alone.
    const Case cases[] = {
        {"own, rows", own, 2, 2292, true, 1},   {"own, empty list", own, 0, 2292, true, 0},
        {"other, rows", other, 2, 2296, true, 0}, {"not a compound buff", own, 2, 101, false, 0},
    };
    for (const Case& k : cases) {
        // The recorded texts are emptied so that the count below belongs to this case alone.
        stageLink_.systemTexts.clear();
        const WndHandle h = open(k.rows);
        ASSERT_NE(h, 0u) << k.what;
        k.who->SetState(k.magic, 10000);
        k.who->SetState(k.magic, 0);
        EXPECT_EQ(ui_->Wnd().GetWnd(h) == nullptr, k.closed) << k.what;
        EXPECT_EQ(stageLink_.systemTexts.size(), k.texts) << k.what;
        if (k.texts) { EXPECT_EQ(stageLink_.systemTexts[0], 4420); }
        if (k.closed) { EXPECT_EQ(GetLuaObj()->GetGlobalInt("WND_COMPOUNDBUFFWND"), 0) << k.what; }
        // A window that stays open is destroyed here, so that none is left over from its case.
        if (!k.closed) ui_->Wnd().DestroyWnd(h);
    }
    // Without a window the global is still set to 0.
    GetLuaObj()->SetGlobalInt("WND_COMPOUNDBUFFWND", 12345);
    // Magic 2293 was never set and has no record in the fixture, and the handle 12345 names no
    // window of the test. The removal call by itself is enough to clear the global.
    other->SetState(2293, 0);
    EXPECT_EQ(GetLuaObj()->GetGlobalInt("WND_COMPOUNDBUFFWND"), 0);
}

// ---- head text

// The own character's buff slots (magics of kind 70 name slot 1 or 2 and a value) follow its
// states; another player has no slots to fill.
TEST_F(CharStates, TheOwnCharactersStatesFillAndClearItsBuffSlots) {
    struct SlotMagic {
        int id, slot, value;
    };
    // Slots 3 and 0 lie just outside the allowed 1 and 2, so magics 303 and 304 must change
    // nothing. The magic counts slots from 1 but GetBuffSlotValue from 0, so magic 301 with slot 1
    // shows up as value 0.
    const SlotMagic magics[] = {{301, 1, 40}, {302, 2, 55}, {303, 3, 9}, {304, 0, 9}};
    for (const SlotMagic& k : magics) {
        auto* m = static_cast<MagicDefine*>(kMagicTable.store->NewRecord());
        m->rule = 70, m->param1 = k.slot, m->param2 = k.value;
        kMagicTable.store->Place(k.id, m);
    }
    CPlayerObject* own = MakeOwn();
    CCharObject* other = Make(kStatesPlayerBody);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->PlayerData(), nullptr);
    own->SetState(301, 60000);
    own->SetState(302, 60000);
    own->SetState(303, 60000);
    own->SetState(304, 60000);
    EXPECT_EQ(own->GetBuffSlotValue(0), 40);
    EXPECT_EQ(own->GetBuffSlotValue(1), 55);
    own->SetState(301, 0);
    EXPECT_EQ(own->GetBuffSlotValue(0), 0);
    EXPECT_EQ(own->GetBuffSlotValue(1), 55);
    // Only while it is the own character (the sprite manager's main player).
    m_.mainPlayer = 0;
    // Without a main player neither call touches the slots: adding 301 leaves the first at 0, and
    // removing 302 leaves the second at 55.
    own->SetState(301, 60000);
    own->SetState(302, 0);
    EXPECT_EQ(own->GetBuffSlotValue(0), 0);
    EXPECT_EQ(own->GetBuffSlotValue(1), 55);
    m_.mainPlayer = own->handle;
    // State 302 was already removed above, while the object was not the own character. The slot is
    // cleared all the same, so clearing follows the removal call and not whether the state was
    // still held.
    own->SetState(302, 0);
    EXPECT_EQ(own->GetBuffSlotValue(1), 0);
    // A state of a magic that does not exist changes no slot.
    own->SetState(302, 60000);
    own->SetState(9999, 60000);
    own->SetState(9999, 0);
    EXPECT_EQ(own->GetBuffSlotValue(1), 55);
}

TEST_F(CharStates, HeadTextPlacementFadeAndSounds) {
    CCharObject* c = Make(kStatesPlayerBody);
    ASSERT_NE(c, nullptr);
    c->ShowHeadText(kStatesHeadObject, false, "work01");
    CSprite* t = Child(c->headText);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->parent, c->handle);
    // The 10 pixels are half the width of the 20-pixel HEAD picture.
    EXPECT_EQ(t->x, c->x - 10 * kStatesFix);
    EXPECT_EQ(t->y, c->y - 1 * kStatesFix);
    EXPECT_EQ(t->z, c->z + c->GetHeadTopOffset() * kStatesFix) << "created at height 84, then placed at the head top";
    EXPECT_EQ(c->GetHeadTopOffset(), 48);
    // A text that is not kept gets two times: a countdown of 360 on the character and a fade delay
    // of 300 on the object.
    EXPECT_EQ(c->headTextCountdown, 360);
    EXPECT_EQ(t->fadeDelay, 300);
    ASSERT_EQ(SoundRecentEffectPlays().size(), 1u);
    EXPECT_EQ(SoundRecentEffectPlays().back().name, "work01");
    EXPECT_EQ(SoundRecentEffectPlays().back().volume, 100);
    // Id -1 only moves it to the head top.
    c->rideHeight = 20;
    // The ride fields are set by hand to shift the head top, so that the call with -1 has a new
    // height to move the text to. They are set back afterwards.
    c->rideId = 1;
    const ObjectHandle h = c->headText;
    c->ShowHeadText(-1, false, "other");
    EXPECT_EQ(c->headText, h);
    EXPECT_EQ(Child(h)->z, c->z + c->GetHeadTopOffset() * kStatesFix);
    EXPECT_EQ(SoundRecentEffectPlays().size(), 1u) << "no sound for -1";
    c->rideId = 0, c->rideHeight = 0;
    // Kept: no fade; a new sound replaces the previous one.
    c->headTextCountdown = 0;
    // 682 - 1 is 681, the head object already shown, so the same object is used again and h stays
    // its handle, which the checks after the fade rely on. The countdown was set to 0 just before
    // to show that a kept text does not start it.
    c->ShowHeadText(682 - 1, true, "work02");
    EXPECT_EQ(c->headTextCountdown, 0);
    EXPECT_EQ(SoundRecentEffectPlays().back().name, "work02");
    // The fade ends the object.
    c->FadeHeadText();
    Tick(c, 15 + 9);
    EXPECT_EQ(Child(h), nullptr);
    // The character still holds the handle of the removed object, so the call has to look it up
    // and do nothing when it finds none.
    c->ShowHeadText(-1, false, "");
    EXPECT_EQ(c->headText, h) << "a gone head text is not made again by -1";
}

// ---- quest marks against a Python model of the evaluation

const char* kQuestModel = R"PY(
import sys
lines = [l.split() for l in open(sys.argv[1])]
stage, npc, taken_ok = int(lines[0][0]), int(lines[0][1]), int(lines[0][2])
quests = []
for w in lines[1:]:
    quests.append([int(v) for v in w])
state = 0
best_kind, best_pri = 0, 0
mark = {0: 9, 1: 11, 2: 11, 3: 11, 4: 11, 5: 10}
pri = {9: 3, 10: 2, 11: 1}
for q in sorted(quests):
    qid, area, giver, kind, repeat, side, window, pre, magics, life, finished, held, taken = q
    if best_pri >= 3: break
    if area != stage or giver != npc: continue
    fail = None
    if not side: fail = 0
    elif window < 0: fail = 1
    elif window > 0: fail = 2
    elif not pre: fail = 3
    elif not magics: fail = 4
    elif not life: fail = 5
    elif finished: fail = 6
    elif taken and taken_ok: fail = 7
    elif (1 <= kind <= 4 or repeat != 0) and held: fail = 8
    if fail is not None:
        state = fail
        continue
    k = mark.get(kind)
    if k and pri[k] > best_pri:
        best_pri, best_kind = pri[k], k
if best_kind: state = best_kind
print(state)
)PY";

// In kQuestModel quests are taken in ascending id. One that fails a check leaves its refusal code
// 0 to 8, and a later refusal replaces an earlier one. One that passes offers mark 9, 10 or 11
// with priority 3, 2 or 1, and a mark beats any refusal. If quest 3 lacks its prerequisite, quest
// 8 has kind 5 and quest 12 kind 2, the codes are 3, then 10, then 11, and the result is 10.
TEST_F(CharStates, QuestMarksFollowAPythonModel) {
    CPlayerObject* own = MakeOwn();
    CCharObject* npc = Make(kStatesNpcBody, 300, 900);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(npc, nullptr);
    npc->tableId = 40;
    world_test::RecordingProgression book;
    std::mt19937 random(777);
    std::map<int, int> seen;
    for (int run = 0; run < 60; ++run) {
        // A quest's data live in three places: the table, the fake's answers and the own
        // character's taken list. All three are emptied, or a quest of the last run would count in
        // this one.
        kQuestTable.store->Clear();
        book.quests.clear();
        own->ClearQuests();
        std::ostringstream text;
        // The header line gives the stage, the NPC and a 1 that lets the model honour taken
        // quests.
        text << kStatesStageId << " 40 1\n";
        const int count = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) {
            const int id = 1 + static_cast<int>(random() % 30);
            const int area = random() % 5 == 0 ? kStatesStageId + 1 : kStatesStageId;
            const int giver = random() % 6 == 0 ? 41 : 40;
            // Kinds run from 0 to 6, and 6 has no mark in the model, so a quest that passes every
            // check may still show nothing.
            const int kind = static_cast<int>(random() % 7);
            const int repeat = random() % 4 == 0 ? 1 : 0;
            world_test::RecordingProgression::QuestAnswers a;
            a.side = random() % 8 != 0;
            // The second draw is made only when the first misses, so -1 comes up in 8 of 64 cases,
            // 1 in 7 of 64 and 0 in the rest.
            a.levelWindow = random() % 8 == 0 ? -1 : random() % 8 == 0 ? 1 : 0;
            a.prerequisites = random() % 8 != 0;
            a.magics = random() % 10 != 0;
            a.lifeSkill = random() % 10 != 0;
            a.finished = random() % 8 == 0;
            a.held = random() % 3 == 0;
            const bool taken = random() % 6 == 0;
            // A repeated id is dropped before it reaches the table, the fake or the model, so a
            // run may hold fewer quests than count.
            if (kQuestTable.store->At(id)) continue;  // one record an id
            AddQuest(id, area, giver, kind, repeat);
            book.quests[id] = a;
            if (taken) TakeQuest(*own, id);
            // The column order must match the unpacking in kQuestModel, where the values are read
            // by position. The stream writes bools as 0 and 1, which the model reads as integers.
            text << id << " " << area << " " << giver << " " << kind << " " << repeat << " " << a.side << " "
                 << a.levelWindow << " " << a.prerequisites << " " << a.magics << " " << a.lifeSkill << " " << a.finished
                 << " " << a.held << " " << taken << "\n";
        }
        const std::string file = dir_ / "quests.txt";
        testing_support::WriteFile(file, text.str());
        std::string out;
        ASSERT_EQ(testing_support::RunTool({"python3", "-c", kQuestModel, file}, &out), 0) << out;
        npc->UpdateQuestMark();
        // Python's print ends its output with a line break, so one is added here before comparing.
        ASSERT_EQ(std::to_string(npc->questMarkState) + "\n", out) << text.str();
        ++seen[npc->questMarkState];
        const int32_t objectFor[] = {19998, 19999, 20000};
        CSprite* mark = Child(npc->questMarkObject);
        if (npc->questMarkState >= 9 && npc->questMarkState <= 11) {
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(mark->objectId, objectFor[npc->questMarkState - 9]);
            EXPECT_EQ(mark->drawLayer, 3964);
            EXPECT_EQ(mark->z, npc->z + (npc->GetMarkerHeight() + 15) * kStatesFix);
            EXPECT_EQ(mark->parent, npc->handle);
        } else {
            // The character lives through all runs, so this also checks that a mark from an
            // earlier run is taken away once no quest earns one.
            EXPECT_EQ(mark, nullptr);
        }
    }
    // Guards the test itself: if a change to the random draws made most runs end in the same few
    // states, agreement with the model would prove little.
    EXPECT_GE(seen.size(), 5u) << "the random fixtures reach most states";
}

// Takes away one condition at a time from a quest that would otherwise give a mark. The last call,
// with all conditions in place, does show one, so the earlier refusals came from the missing
// condition and not from the quest.
TEST_F(CharStates, NoQuestMarkWithoutItsConditions) {
    world_test::RecordingProgression book;
    CCharObject* npc = Make(kStatesNpcBody, 300, 900);
    ASSERT_NE(npc, nullptr);
    npc->tableId = 40;
    AddQuest(3, kStatesStageId, 40, 0, 0);
    npc->UpdateQuestMark();
    EXPECT_EQ(npc->questMarkObject, 0u) << "no own character";
    CPlayerObject* own = MakeOwn();
    ASSERT_NE(own, nullptr);
    // 0x10000 is not 0 as a whole, but its low 16 bits are, so the check has to look at the low
    // half.
    stage_->CreateEmpty(640, 1024, 0x10000 + 0);
    npc->UpdateQuestMark();
    EXPECT_EQ(npc->questMarkObject, 0u) << "a stage whose low 16 bits are 0";
    stage_->CreateEmpty(640, 1024, kStatesStageId);
    SetProgressionLink(nullptr);
    npc->UpdateQuestMark();
    EXPECT_EQ(npc->questMarkObject, 0u) << "no progression link";
    SetProgressionLink(&book);
    npc->UpdateQuestMark();
    EXPECT_NE(npc->questMarkObject, 0u);
    npc->HideQuestMarkObject();
    EXPECT_EQ(npc->questMarkObject, 0u);
    // No ground marker was shown in this test, so this exercises only the case with nothing to
    // hide.
    npc->HideGroundMarker();
}

// ---- speech bubbles

TEST_F(CharStates, BubbleGroupsFromTheBubbleItem) {
    CPlayerObject* own = MakeOwn();
    CCharObject* other = Make(kStatesPlayerBody);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    GetLuaObj()->SetGlobalInt("SpeechBubbleEffect", 0);
    other->ShowSpeechBubble("hi");
    EXPECT_EQ(other->bubbleGroup, 1) << "group 1 without a bubble item";
    ASSERT_TRUE(other->items.SetItemId(15, 8800));
    other->ShowSpeechBubble("hi");
    EXPECT_EQ(other->bubbleGroup, 2) << "the item in slot 15 names group 2";
    EXPECT_EQ(Child(static_cast<ObjectHandle>(other->bubbleObject))->objectId, kBubbleGroup2);
    ASSERT_TRUE(own->items.SetItemId(15, 8800));
    own->ShowSpeechBubble("hi");
    EXPECT_EQ(own->bubbleGroup, 1) << "the own character reads slot 691";
    ASSERT_TRUE(own->items.SetItemId(691, 8800));
    own->ShowSpeechBubble("hi");
    EXPECT_EQ(own->bubbleGroup, 2);
    // Loaded only on change: the data stay as loaded.
    const BubbleDataDefine* before = own->bubbleData[0];
    own->ShowSpeechBubble("again");
    EXPECT_EQ(own->bubbleData[0], before);
    // A group that fails to load keeps the current one.
    bubbleItem_->outlook = 77;
    // Group 77 has no record in the character definitions, so the load fails and the character
    // goes on with group 2.
    own->ShowSpeechBubble("still group 2");
    EXPECT_EQ(own->bubbleGroup, 2);
    EXPECT_EQ(Child(static_cast<ObjectHandle>(own->bubbleObject))->objectId, kBubbleGroup2);
    // No group at all: no bubble.
    CCharObject* fresh = Make(kStatesPlayerBody, 200, 800);
    // The item still names group 77, and this character has no earlier group to keep. It does not
    // fall back to group 1, which is used only when there is no bubble item.
    ASSERT_TRUE(fresh->items.SetItemId(15, 8800));
    fresh->ShowSpeechBubble("nothing");
    EXPECT_EQ(fresh->bubbleObject, -1);
    EXPECT_EQ(fresh->bubbleGroup, -1);
    // The bubble lives 300 ticks.
    const ObjectHandle b = static_cast<ObjectHandle>(other->bubbleObject);
    // No tick has passed since this bubble was made, so the count starts here. After 299 ticks it
    // must still exist, and after 301 it must be gone.
    Tick(other, 299);
    EXPECT_NE(Child(b), nullptr);
    Tick(other, 2);
    EXPECT_EQ(Child(b), nullptr);
}

// A sized bubble is chosen by size 0, 1 or 2 and filled with 10, 40 or 64 zeros as its text. The
// first two are the longest texts ShowSpeechBubble still puts into a short and a medium bubble.
TEST_F(CharStates, SizedBubblesMoveAndRemove) {
    CCharObject* c = Make(kStatesPlayerBody);
    ASSERT_NE(c, nullptr);
    struct Case {
        int size;
        size_t zeros;
        int32_t object;
    };
    for (const Case& k : {Case{0, 10, kBubbleShort}, Case{1, 40, kBubbleMedium}, Case{2, 64, kBubbleLong}}) {
        ASSERT_TRUE(c->ShowSizedBubble(1, k.size, 0x00FF00, 3, 4)) << k.size;
        auto* b = dynamic_cast<CSpeechBubble*>(Child(static_cast<ObjectHandle>(c->bubbleObject)));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectId, k.object);
        ASSERT_NE(b->Text(), nullptr);
        EXPECT_EQ(b->Text()->text, std::string(k.zeros, '0'));
        EXPECT_EQ(b->drawLayer, 3999);
        EXPECT_EQ(b->x >> 16, (c->x >> 16) + c->GetFrameWidth() / 2);
        // Here the head top offset is added to y, whereas a head text has it added to z.
        EXPECT_EQ(b->y >> 16, (c->y >> 16) + c->GetHeadTopOffset());
    }
    // Sizes run from 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE(c->ShowSizedBubble(1, 3, 0, 0, 0));
    EXPECT_FALSE(c->ShowSizedBubble(9, 0, 0, 0, 0)) << "a group without a record";
    // Group 3 names no data: the bubble goes and the state is reset.
    EXPECT_FALSE(c->ShowSizedBubble(3, 0, 0, 0, 0));
    EXPECT_EQ(c->bubbleObject, -1);
    EXPECT_EQ(c->bubbleGroup, -1);
    // MoveBubble and RemoveBubble after the object is gone reset the bubble state.
    ASSERT_TRUE(c->ShowSizedBubble(1, 0, 0, 0, 0));
    c->MoveBubble(50, 60);
    EXPECT_EQ(c->bubbleGroup, 1);
    // The object is deleted through the manager, so the character is not told and keeps the old
    // handle. MoveBubble has to notice that the lookup fails and reset the handle, group and data
    // together.
    m_.DeleteObject(static_cast<ObjectHandle>(c->bubbleObject));
    c->MoveBubble(50, 60);
    EXPECT_EQ(c->bubbleObject, -1);
    EXPECT_EQ(c->bubbleGroup, -1);
    EXPECT_EQ(c->bubbleData[0], nullptr);
    ASSERT_TRUE(c->ShowSizedBubble(1, 0, 0, 0, 0));
    m_.DeleteObject(static_cast<ObjectHandle>(c->bubbleObject));
    c->RemoveBubble();
    EXPECT_EQ(c->bubbleObject, -1);
    EXPECT_EQ(c->bubbleGroup, -1);
    // The title bubble of a group.
    c->ShowBubbleText(2);
    auto* title = dynamic_cast<CSpeechBubble*>(Child(static_cast<ObjectHandle>(c->bubbleObject)));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->objectId, kBubbleGroup2);
    // One layer above the 3999 of the sized bubbles.
    EXPECT_EQ(title->drawLayer, 4000);
    c->ShowBubbleText(3);
    EXPECT_EQ(c->bubbleObject, -1) << "no data: no bubble";
}

// ---- golden pictures

TEST_F(CharStates, GoldenTintedCharacterWithItsEffectAndABubble) {
    CCharObject* tinted = Make(kStatesPlayerBody, 60, 900);
    CCharObject* talker = Make(kStatesPlayerBody, 200, 900);
    ASSERT_NE(tinted, nullptr);
    ASSERT_NE(talker, nullptr);
    tinted->SetState(103, 100000);  // kind 15: red, steady
    // Kind 15 does not blink in the tint table, so the picture does not depend on a blink phase.
    ASSERT_EQ(tinted->tint.kind, 15);
    tinted->SetState(112, 100000);  // kind 14: the effect object over the head
    GetLuaObj()->SetGlobalInt("SpeechBubbleEffect", 0);
    // The text has to reach the picture exactly as typed. Passed on as a printf format, it would
    // ask for arguments that do not exist.
    talker->ShowSpeechBubble("%s%n%d%x");
    ResetDrawList();
    // DrawAll only fills the draw list, which Render then turns into pixels. No tick is run before
    // it, so neither the effect object nor the bubble has begun to fade.
    m_.DrawAll();
    const std::vector<uint16_t> pixels = Render();
    EXPECT_TRUE(world_test::MatchesGolden("char-states-tint-bubble", pixels, 320, 240));
}

}  // namespace
