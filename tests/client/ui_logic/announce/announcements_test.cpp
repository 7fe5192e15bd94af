// The announcements through the window side, one logic tick at a time (the objects' update, then
// the frame's four banner steps): the speaker banner's states and places at a 1280 x 720 screen,
// the text split, the marquee's turns, the speaker and boss queues, and the world-boss notices'
// entry order and rows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/procs/file_proc.h"
#include "client/app/shell_links.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/world_boss.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui_logic/announce/announcements.h"
#include "client/world/objects/map_object.h"
#include "engine/charset/charset.h"
#include "tests/client/ui_logic/support/window_logic_harness.h"

using window_logic_test::WindowLogicHarness;

namespace {

constexpr int kAnnounceScreenW = 1280, kAnnounceScreenH = 720;
// The banner line of a 720-pixel screen: 0.8 x 720.
constexpr int kAnnounceLine = 576;

const char kAnnounceWindows[] = R"(
  <window id="23805" class="1" style="1" range="0,0,50,50"/>
  <window id="267" class="1" style="1" range="0,0,200,40"><child>268</child></window>
  <window id="268" class="2" style="1" range="4,4,190,30"/>
  <window id="16700" class="1" style="1" range="1100,10,170,170"><child>16701</child></window>
  <window id="16701" class="1" style="1" range="20,30,100,100"/>)";

// The word filter: "snork" is replaced with '?'.
class AnnounceWordFilter : public ShellSocialLinks {
public:
    bool FilterBannedWords(char* text, bool mask, bool) override {
        bool any = false;
        for (char* at = text; mask && (at = std::strstr(at, "snork")) != nullptr; any = true) std::memset(at, '?', 5);
        return any;
    }
};

struct AnnouncePlace {
    int x, y;
    bool operator==(const AnnouncePlace&) const = default;
};
std::ostream& operator<<(std::ostream& out, const AnnouncePlace& p) { return out << "(" << p.x << ", " << p.y << ")"; }

class AnnouncementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharSetSelectByName("big5");
        SetShellSocialLinks(&filter_);
        ASSERT_TRUE(h_.LoadWindows(kAnnounceWindows));
        ASSERT_NE(h_.Open(16700, "WND_MINIMAP"), nullptr);
        ASSERT_NE(h_.EnterOwnCharacter(1001, "Hero"), nullptr);
        ClearSystemMessages();
    }
    void TearDown() override {
        SetShellSocialLinks(nullptr);
        ClearSystemMessages();
    }
    announce::Announcements& A() { return h_.side().announcements(); }
    // One logic tick as the in-game frame runs it.
    void Tick() {
        h_.sprites().UpdateAll();
        StageWindowUi& side = h_.side();
        side.StepServerBanner();
        side.StepHeadPictureMessage();
        side.StepNoticeAnimations();
        side.StepNotices();
    }
    CSprite* Object(uint32_t handle) { return handle ? h_.sprites().GetObject(handle) : nullptr; }
    std::string TextOf(uint32_t handle) {
        auto* t = dynamic_cast<CTextSprite*>(Object(handle));
        return t ? t->text : "<none>";
    }
    AnnouncePlace PlaceOf(uint32_t handle) {
        CSprite* o = Object(handle);
        return o ? AnnouncePlace{o->x >> 16, o->y >> 16} : AnnouncePlace{-9999, -9999};
    }
    AnnouncePlace WndPlace(uint32_t handle) {
        CWndBase* w = h_.ui().Wnd().GetWnd(handle);
        return w ? AnnouncePlace{w->left, w->top} : AnnouncePlace{-9999, -9999};
    }
    std::vector<std::string> ChatCopies() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text + "/" + std::to_string(m.kind));
        return out;
    }

    AnnounceWordFilter filter_;
    WindowLogicHarness h_{true, kAnnounceScreenW, kAnnounceScreenH};
};

TEST(AnnounceTextSplit, CutsWholeCharactersThenSplitsAtTheFirstBackslashN) {
    CharSetSelectByName("big5");
    const std::string a255(255, 'a');
    struct Case {
        std::string text, line1, line2;
    } cases[] = {
        {"no break here", "no break here", ""},
        {R"(first\nsecond)", "first", "second"},
        {R"(one\ntwo\nthree)", "one", R"(two\nthree)"},
        {R"(\nonly second)", "", "only second"},
        {"ends with a backslash\\", "ends with a backslash\\", ""},
        // Big5: the second byte of U+8A31 is a backslash; it is no break.
        {"\xB3\\n\xA4\x40", "\xB3\\n\xA4\x40", ""},
        // A double-byte character across the 256-byte limit goes whole.
        {a255 + "\xA4\x40" "tail", a255, ""},
        // A break after the limit is cut away with the rest.
        {std::string(256, 'b') + R"(\nlost)", std::string(256, 'b'), ""},
        // A lone lead byte at the end is dropped.
        {"short\xA4", "short", ""},
    };
    for (const Case& c : cases) {
        const auto [line1, line2] = announce::SplitBannerText(c.text.c_str());
        EXPECT_EQ(line1, c.line1) << c.text;
        EXPECT_EQ(line2, c.line2) << c.text;
    }
}

// Every state change of the banner: where line 1, the name and the frame are at that moment, and
// the portrait window at the frame at every tick.
TEST_F(AnnouncementsTest, SpeakerBannerStatesPlacesAndHold) {
    struct KindCase {
        int kind;
        int frameIndex;  // 0: object 85, 1: 86, 2: 89
        int frameDy, portraitDy;
    } kinds[] = {{0, 0, 0, 5}, {1, 1, 0, 5}, {2, 2, -15, 20}, {7, 2, -15, 20}};
    for (const KindCase& k : kinds) {
        SCOPED_TRACE(k.kind);
        A().QueueChatRoomMessage("2hello there", "Mia", 30001, k.kind, 3, true, false);
        struct Change {
            int state;
            AnnouncePlace line1, name, frame;
            int tick;
        };
        std::vector<Change> changes;
        int last = A().bannerState();
        for (int tick = 1; tick < 1000 && !(last == 0 && !changes.empty()); ++tick) {
            Tick();
            const int state = A().bannerState();
            if (state != last) {
                const uint32_t frame = A().bannerFrame(k.frameIndex);
                changes.push_back({state, PlaceOf(A().bannerText(0)), PlaceOf(A().bannerText(2)), PlaceOf(frame), tick});
                last = state;
            }
            if (state != 0) {
                const AnnouncePlace f = PlaceOf(A().bannerFrame(k.frameIndex));
                ASSERT_EQ(WndPlace(A().portraitWnd()), (AnnouncePlace{f.x + 5, f.y + k.portraitDy})) << "tick " << tick;
                for (int other = 0; other < 3; ++other)
                    if (other != k.frameIndex) ASSERT_EQ(PlaceOf(A().bannerFrame(other)), (AnnouncePlace{0, -170}));
            }
        }
        const int fy = kAnnounceLine + k.frameDy;
        const std::vector<std::pair<int, std::pair<int, int>>> expected = {
            {1, {kAnnounceScreenW + 61, kAnnounceScreenW}}, {2, {409, 348}}, {3, {419, 358}}, {4, {399, 338}}, {5, {404, 343}},
            {6, {404, 343}},                {7, {409, 348}}, {8, {409, 348}}, {0, {-399, -460}}};
        ASSERT_EQ(changes.size(), expected.size());
        for (size_t i = 0; i < changes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(changes[i].state, expected[i].first);
            EXPECT_EQ(changes[i].line1, (AnnouncePlace{expected[i].second.first, kAnnounceLine + 44}));
            EXPECT_EQ(changes[i].name, (AnnouncePlace{expected[i].second.first, kAnnounceLine + 16}));
            EXPECT_EQ(changes[i].frame, (AnnouncePlace{expected[i].second.second, fy}));
        }
        // The hold: 100 ticks between the end of the bounce (state 7) and the exit (state 8).
        EXPECT_EQ(changes[7].tick - changes[6].tick, 100);
        // With nothing queued the next tick takes the banner down.
        Tick();
        EXPECT_EQ(Object(A().bannerText(0)), nullptr);
        EXPECT_EQ(h_.ui().Wnd().GetWnd(A().portraitWnd()), nullptr);
    }
}

TEST_F(AnnouncementsTest, SpeakerLinesTextsChatCopiesAndTurns) {
    // Kinds 0 and 1: the whole text on line 1; kind 2: split, the second line copied on its own.
    A().QueueChatRoomMessage(R"(1kind zero\nstays)", "Ann", 30001, 0, 3, true, false);
    A().QueueChatRoomMessage("1kind two whole", "Bo", 30002, 2, 3, true, false);
    A().QueueChatRoomMessage(R"(2upper\nlower)", "Cy", 30003, 2, 15, true, false);
    struct Shown {
        std::string line1, line2, name;
        AnnouncePlace line1Before;
    };
    std::vector<Shown> shown;
    std::string current = "<none>";
    AnnouncePlace before{0, 0};
    for (int tick = 0; tick < 3000 && shown.size() < 3; ++tick) {
        before = PlaceOf(A().bannerText(0));
        Tick();
        const std::string now = TextOf(A().bannerText(0));
        if (A().bannerState() == 1 && now != current) {
            shown.push_back({now, TextOf(A().bannerText(1)), TextOf(A().bannerText(2)), before});
            current = now;
        }
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].line1, R"(kind zero\nstays)");
    EXPECT_EQ(shown[0].line2, "");
    EXPECT_EQ(shown[1].line1, "kind two whole");
    EXPECT_EQ(shown[1].line2, "");
    EXPECT_EQ(shown[2].line1, "upper");
    EXPECT_EQ(shown[2].line2, "lower");
    EXPECT_EQ(shown[2].name, "Cy");
    // A second line starts only after the first has left the screen.
    EXPECT_EQ(shown[1].line1Before, (AnnouncePlace{-399, kAnnounceLine + 44}));
    EXPECT_EQ(shown[2].line1Before, (AnnouncePlace{-399, kAnnounceLine + 44}));
    EXPECT_EQ(ChatCopies(), (std::vector<std::string>{R"(Ann: kind zero\nstays/7)", "Bo: kind two whole/7", "Cy: upper/7",
                                                      "lower/7"}));
}

TEST_F(AnnouncementsTest, ThreeServerTextsScrollInTurnEachCopiedWhenItStarts) {
    for (const char* text : {"one", "two", "three"}) h_.side().ShowServerBanner(text);
    EXPECT_EQ(ChatCopies(), (std::vector<std::string>{"one/7"}));
    struct Turn {
        std::string text;
        AnnouncePlace start;
        size_t copies;
    };
    std::vector<Turn> turns{{"one", PlaceOf(A().marqueeText()), GetSystemMessages().size()}};
    int ticks = 0;
    while (A().marqueeText() && ticks < 20000) {
        Tick();
        ++ticks;
        const std::string now = TextOf(A().marqueeText());
        if (A().marqueeText() && now != turns.back().text)
            turns.push_back({now, PlaceOf(A().marqueeText()), GetSystemMessages().size()});
        if (A().marqueeText()) {
            // Never two texts at once: the one scrolling is the last one started.
            ASSERT_EQ(now, turns.back().text);
        }
    }
    ASSERT_EQ(turns.size(), 3u);
    for (size_t i = 0; i < turns.size(); ++i) {
        EXPECT_EQ(turns[i].start, (AnnouncePlace{kAnnounceScreenW, 2})) << turns[i].text;
        EXPECT_EQ(turns[i].copies, i + 1) << turns[i].text;
    }
    EXPECT_EQ(ChatCopies(), (std::vector<std::string>{"one/7", "two/7", "three/7"}));
    EXPECT_TRUE(A().marqueeQueue().empty());
    // The text gone, the backdrop leaves and is deleted once it stopped.
    for (int i = 0; i < 200 && A().marqueeBackdrop(); ++i) Tick();
    EXPECT_EQ(A().marqueeBackdrop(), 0u);
}

TEST_F(AnnouncementsTest, SpeakerQueueFilterAndHiddenShouts) {
    A().QueueChatRoomMessage("1a snork here", "Mia", 30001, 0, 3, true, false);
    A().QueueChatRoomMessage("1a snork here", "Mia", 30001, 0, 3, false, false);
    const std::string received = "2snork";
    A().QueueChatRoomMessage(received.c_str(), "Mia", 30001, 0, 3, false, false);
    ASSERT_EQ(A().speakerQueue().size(), 3u);
    EXPECT_EQ(A().speakerQueue()[0].text, "a snork here");
    EXPECT_EQ(A().speakerQueue()[0].sex, '1');
    EXPECT_EQ(A().speakerQueue()[1].text, "a ????? here");
    EXPECT_EQ(A().speakerQueue()[2].text, "?????");
    EXPECT_EQ(received, "2snork");

    // The option as the settings file sets it (a boolean) and as a script may write it (a number
    // counts by its value, a text or nil as off).
    struct Case {
        const char* name;
        bool system, unfiltered;
        const char* noShout;
        bool hidden;
    } cases[] = {
        {"Mia", false, false, "true", true},   {"Hero", false, false, "true", false},
        {"Mia", true, false, "true", false},   {"Mia", false, true, "true", false},
        {"Mia", false, false, "false", false}, {"Mia", false, false, "0", false},
        {"Mia", false, false, "1", true},      {"Mia", false, false, "'1'", false},
        {"Mia", false, false, "nil", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(h_.Run(std::string("NoShoutSP = ") + c.noShout));
        announce::SpeakerEntry e;
        std::strcpy(e.name, c.name);
        e.system = c.system;
        e.unfiltered = c.unfiltered;
        EXPECT_EQ(A().IsShoutHidden(e), c.hidden) << c.name << c.system << c.unfiltered << c.noShout;
    }
    // A hidden entry is dropped by the banner; the own one behind it shows.
    ASSERT_TRUE(h_.Run("NoShoutSP = true"));
    announce::Announcements fresh;
    A() = fresh;
    A().QueueChatRoomMessage("1hidden", "Mia", 30001, 0, 3, false, false);
    A().QueueChatRoomMessage("1mine", "Hero", 1001, 0, 3, false, false);
    Tick();
    EXPECT_EQ(TextOf(A().bannerText(0)), "mine");
    EXPECT_TRUE(A().speakerQueue().empty());
}

// A face portrait (index above 11) asks the picture client for "<server>_<name>.png"; a name
// that is no single safe file name asks nothing (the client's queue stays as it was).
TEST_F(AnnouncementsTest, LongAndUnsafeSpeakerNames) {
    h_.stage().fileProc = std::make_unique<CFileProc>("127.0.0.1", 9, true);
    CFileProc& pictures = *h_.stage().fileProc;
    pictures.connecting = true;  // requests wait in the queue
    // 60 bytes of Big5 characters: cut to 32 bytes of whole characters.
    std::string longName;
    for (int i = 0; i < 30; ++i) longName += "\xA4\x40";
    longName = "x" + longName;
    A().QueueChatRoomMessage("1hi", longName.c_str(), 30001, 0, 20, true, false);
    A().QueueChatRoomMessage("1hi", "..\\..\\evil", 30002, 0, 20, true, false);
    ASSERT_EQ(A().speakerQueue().size(), 2u);
    EXPECT_EQ(std::string(A().speakerQueue()[0].name), longName.substr(0, 31));
    Tick();
    EXPECT_EQ(TextOf(A().bannerText(2)), longName.substr(0, 31));
    EXPECT_EQ(pictures.sendQueue.size(), 1u);
    for (int i = 0; i < 1000 && TextOf(A().bannerText(2)) != "..\\..\\evil"; ++i) Tick();
    EXPECT_EQ(TextOf(A().bannerText(2)), "..\\..\\evil");
    EXPECT_EQ(pictures.sendQueue.size(), 1u);
    // The portrait window stays with no picture for the unsafe name.
    CWndBase* portrait = h_.ui().Wnd().GetWnd(A().portraitWnd());
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->mainIcon, nullptr);
}

class BossNoticesTest : public AnnouncementsTest {
protected:
    void SetUp() override {
        AnnouncementsTest::SetUp();
        std::filesystem::create_directories(dir_ / "setting");
        testing_support::WriteFile(dir_ / "setting/worldboss.xml",
                                   R"(<root><worldboss id="7" monster_id="901" boss_icon="3"/>)"
                                   R"(<worldboss id="8" monster_id="902" boss_icon="4"/>)"
                                   R"(<worldboss id="9" monster_id="999" boss_icon="5"/></root>)");
        ASSERT_TRUE(WorldBoss::Load());
        WorldBossInfo info{};
        ASSERT_TRUE(WorldBoss::GetInfo(7, &info));
        ASSERT_EQ(info.monster_id, 901);
        kNpcTable.store->Allocate(size_t(kNpcTable.max));
        for (auto [id, name] : {std::pair{901, "Old Wyrm"}, std::pair{902, "Stone Maw"}}) {
            NpcDefine npc{};
            npc.name = name;
            PlaceNpcRecord(id, npc);
        }
    }
    void TearDown() override {
        kNpcTable.store->Release();
        WorldBoss::Release();
        AnnouncementsTest::TearDown();
    }
    testing_support::TempDir dir_;
    testing_support::ScopedChdir cd_{dir_.path()};
};

TEST_F(BossNoticesTest, QueueNeedsTheBossNpcAndSecondEntersAfterTheFirstRested) {
    A().QueueNpcSpeech("I wake", 7);
    A().QueueNpcSpeech("no record", 9);
    A().QueueNpcSpeech("unknown boss", 77);
    A().QueueNpcSpeech("snork and stone", 8);
    ASSERT_EQ(A().bossQueue().size(), 2u);
    EXPECT_STREQ(A().bossQueue()[0].name, "Old Wyrm");
    EXPECT_EQ(A().bossQueue()[1].text, "????? and stone");

    int firstRestedAt = -1, secondStartedAt = -1;
    bool checkedRows = false;
    for (int tick = 1; tick < 2000 && !checkedRows; ++tick) {
        Tick();
        const auto& n = A().bossNotices();
        if (n.size() >= 1 && n[0].state == 7 && firstRestedAt < 0) firstRestedAt = tick;
        if (n.size() >= 2 && n[1].state != 0 && secondStartedAt < 0) secondStartedAt = tick;
        if (n.size() >= 1 && n[0].state < 7 && n.size() >= 2) ASSERT_EQ(n[1].state, 0) << "tick " << tick;
        if (n.size() == 2 && (n[0].state == 6 || n[0].state == 7) && (n[1].state == 6 || n[1].state == 7)) {
            // Newest at the first row (0.8 x 720 - 68 = 508), the older one row above.
            EXPECT_EQ(PlaceOf(n[1].frame).y, 508);
            EXPECT_EQ(PlaceOf(n[1].bossText).y, 508 + 44);
            EXPECT_EQ(PlaceOf(n[1].speakerText).y, 508 + 16);
            EXPECT_EQ(PlaceOf(n[0].frame).y, 440);
            EXPECT_EQ(PlaceOf(n[0].bossText).y, 440 + 44);
            EXPECT_EQ(PlaceOf(n[0].speakerText).y, 440 + 16);
            EXPECT_EQ(WndPlace(n[0].portrait), (AnnouncePlace{PlaceOf(n[0].frame).x + 5, 445}));
            checkedRows = true;
        }
    }
    EXPECT_TRUE(checkedRows);
    ASSERT_GT(firstRestedAt, 0);
    // The second starts in the tick the first has rested its 20 ticks (the first's step runs
    // first and lets it in).
    EXPECT_EQ(secondStartedAt, firstRestedAt);
    EXPECT_EQ(ChatCopies(), (std::vector<std::string>{"Old Wyrm: I wake/7", "Stone Maw: ????? and stone/7"}));
    // Both finish (fly to the mini map) and their objects and windows go.
    for (int i = 0; i < 2000 && !A().bossNotices().empty(); ++i) Tick();
    EXPECT_TRUE(A().bossNotices().empty());
}

TEST_F(AnnouncementsTest, CentreNoticeHangsAQuarterDownOneAtATime) {
    h_.side().QueueRoomBanner("first");
    h_.side().QueueRoomBanner("second");
    Tick();
    CWndBase* wnd = h_.ui().Wnd().GetWnd(A().centreNoticeWnd());
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ((AnnouncePlace{wnd->left, wnd->top}), (AnnouncePlace{640 - 100, 180 - 20}));
    EXPECT_EQ(WindowLogicHarness::ControlText(h_.Child(wnd, 268)), "first");
    EXPECT_EQ(ChatCopies(), (std::vector<std::string>{"first/7"}));
    int ticks = 1;
    while (A().centreQueue().size() == 1 && ticks < 1000) {
        Tick();
        ++ticks;
    }
    // The object lives 360 ticks (from the tick after the one that made it); the next notice
    // comes in the tick it goes.
    EXPECT_EQ(ticks, 361);
    EXPECT_EQ(ChatCopies(), (std::vector<std::string>{"first/7", "second/7"}));
}

}  // namespace
