// The mini map: scrolling at the picture's edges, the hidden-position stage, the coordinates
// label, the blink of quest icons, the three marker passes, every marker kind on the recorded
// draws, and the marker positions against a Python model of the mapping.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "client/data/strings/language.h"
#include "gfx/shape/shape_frame.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "tests/client/world/map/map_test_support.h"
#include "tests/client/world/maps/maps_fixture.h"
#include "tests/support/test_support.h"

namespace {

using maps_test::Drawn;
using maps_test::MapsWorld;

class MiniMapTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil is missing";
        ASSERT_TRUE(w.Build());
        ASSERT_TRUE(w.LoadStage(1));  // the town: 1280 x 960 pixels, cells of 32
        w.StageWindow()->Show(false);  // the large map draws some of the same markers
    }
    void TearDown() override { SetLanguage(1); }
    std::string LabelText() {
        auto* label = dynamic_cast<CWndStatic*>(w.wnd().FindChild(w.MiniWindow()->handle, kMiniMapCoordinatesId));
        return label && label->GetText() ? label->GetText() : "<none>";
    }
    MapsWorld w;
};

TEST_F(MiniMapTest, PictureEdgesHiddenStagesLabelAndBlink) {
    CWndBase* host = w.MiniHost();
    const int centreX = host->left + host->Width() / 2;
    w.mini().SetPicture("pic\\p3");  // 517 x 389, wider and higher than the 160 x 110 control

    // Left edge: the picture's left edge stays on the control's, the own marker left of the centre.
    w.SetOwn(10, 480);
    w.Draw();
    ASSERT_EQ(w.log().Count("p3"), 1);
    EXPECT_EQ(w.log().Of("p3")[0].x, host->left);
    ASSERT_EQ(w.log().Count("w033_09"), 1);
    EXPECT_EQ(w.log().Of("w033_09")[0].x, host->left + 517 * 10 / 1280);
    EXPECT_LT(w.log().Of("w033_09")[0].x, centreX);
    // Right edge: the mirror case.
    w.SetOwn(1275, 480);
    w.Draw();
    EXPECT_EQ(w.log().Of("p3")[0].x + 517 - 1, host->right);
    EXPECT_GT(w.log().Of("w033_09")[0].x, centreX);
    // Inside: the own marker in the middle.
    w.SetOwn(640, 480);
    w.Draw();
    EXPECT_EQ(w.log().Of("w033_09")[0].x, centreX);
    EXPECT_EQ(w.log().Of("w033_09")[0].y, host->top + host->Height() / 2);

    // The coordinates label: (95, 40) with cells of 32 reads (2,1), on its own line below the
    // title in every language.
    w.SetOwn(95, 40);
    CWndBase* label = w.wnd().FindChild(w.MiniWindow()->handle, kMiniMapCoordinatesId);
    for (int language : {1, 2, 3, 4, 5}) {
        SetLanguage(language);
        w.Draw();
        EXPECT_EQ(LabelText(), "(2,1)");
        EXPECT_EQ(label->left, w.MiniWindow()->left + 86) << language;
        EXPECT_EQ(label->top, w.MiniWindow()->top + 98) << language;
    }
    SetLanguage(1);

    // Flags masked with 0x60 giving 0x20: a black area, no label text, markers still drawn;
    // 0x60 itself is not a hidden position.
    w.Add(maps::kOtherPlayerCode, 501, 100, 100);
    struct Case {
        int stage;
        bool hidden;
    } cases[] = {{3, true}, {4, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(w.LoadStage(c.stage));
        w.SetOwn(100, 100);
        w.Draw();
        bool blackArea = false;
        for (const Drawn& d : w.log().items)
            if (d.what == "fill" && d.colour == 0 && d.x == host->left && d.y == host->top && d.w == host->Width() &&
                d.h == host->Height() && d.layer == 4000)
                blackArea = true;
        EXPECT_EQ(blackArea, c.hidden) << c.stage;
        EXPECT_EQ(LabelText(), c.hidden ? "" : "(3,3)") << c.stage;
        EXPECT_EQ(w.log().Count("w033_08"), 1) << c.stage;
    }

    // A quest NPC of kind 9 alternates its two icons every 10 drawn frames.
    ASSERT_TRUE(w.LoadStage(1));
    w.Values(w.Add(maps::kNpcCode, 502, 300, 300)).questKind = 9;
    std::string seen;
    for (int frame = 0; frame < 30; ++frame) {
        w.Draw();
        const bool on = w.log().Count("quest_main_04") == 1, off = w.log().Count("quest_main_05") == 1;
        ASSERT_NE(on, off) << frame;
        seen += on ? '1' : '0';
    }
    // Every run of one icon between two changes is 10 frames long.
    std::vector<int> changes;
    for (size_t i = 1; i < seen.size(); ++i)
        if (seen[i] != seen[i - 1]) changes.push_back(static_cast<int>(i));
    ASSERT_GE(changes.size(), 2u) << seen;
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 10) << seen;
}

TEST_F(MiniMapTest, MarkerPassesOnTheRecordedDraws) {
    w.mini().SetPicture("smap\\town");
    w.SetOwn(640, 480);
    w.link().party = {{true, 11, 1, 5, 5}, {true, 12, 1, 6, 6}};
    w.link().highlightedName = "Wanted";
    CSprite* partyA = w.Add(maps::kOtherPlayerCode, 11, 600, 500);
    CSprite* partyB = w.Add(maps::kOtherPlayerCode, 12, 610, 500);
    CSprite* stranger = w.Add(maps::kOtherPlayerCode, 13, 620, 500);
    w.Values(w.Add(maps::kOtherPlayerCode, 14, 630, 500)).name = "Wanted";
    w.Values(w.Add(maps::kOtherPlayerCode, 15, 640, 500)).playerFlags = 0x40;   // hidden player
    CSprite* always = w.Add(maps::kOtherPlayerCode, 16, 650, 500);
    always->objectId = 60241;
    w.Values(always).playerFlags = 0x40;
    CSprite* monster = w.Add(maps::kNpcCode, 21, 700, 400);
    w.Values(monster).enemy = true;
    auto& sleeping = w.Values(w.Add(maps::kNpcCode, 22, 710, 400));
    sleeping.enemy = true, sleeping.state = 7;
    CSprite* hiddenMonster = w.Add(maps::kNpcCode, 23, 720, 400);
    w.Values(hiddenMonster).enemy = true;
    hiddenMonster->spriteFlags |= 0x2000000;
    w.Add(maps::kNpcCode, 24, 730, 400);                                          // a plain NPC
    w.Values(w.Add(maps::kNpcCode, 25, 740, 400)).questKind = 10;
    w.Values(w.Add(maps::kNpcCode, 26, 750, 400)).questKind = 11;
    w.Add(maps::kStaticObjectCode, 31, 800, 300);
    w.Add(maps::kNpcCode, 41, 900, 200);
    w.link().trackedServerId = 41;
    w.link().flagStage = 2;  // another stage: no flag points
    w.link().flagPoints[0][0] = 100, w.link().flagPoints[0][1] = 100;
    w.link().flagPoints[1][0] = 0, w.link().flagPoints[1][1] = 200;
    w.Draw();

    CWndBase* host = w.MiniHost();
    const int pw = 80, ph = 60;  // the town's picture: 40 x 30 cells at 2 pixels
    // The picture is smaller than the control: its corner stays on the control's corner.
    auto at = [&](int x, int y) { return std::make_pair(host->left + pw * x / 1280, host->top + (960 - y - 1) * ph / 960); };
    struct Expect {
        const char* shape;
        int count;
        int x, y;  // the map point of the first draw
        bool alpha;
    } expects[] = {
        {"w033_01", 2, 600, 500, false},  // party member 0 in the second and the third pass
        {"w033_02", 2, 610, 500, false},
        {"w033_08", 2, 620, 500, false},  // the stranger and object 60241 (hidden flag ignored)
        {"w033_14", 1, 630, 500, false},  // the highlighted player
        {"w033_06", 1, 700, 400, false},  // one monster: the sleeping one and the hidden one unmarked
        {"w033_07", 2, 730, 400, false},  // the plain NPC and the tracked NPC's own marker
        {"quest_dungeon_05", 1, 740, 400, true},
        {"quest_repeat_05", 1, 750, 400, true},
        {"w033_11", 1, 800, 300, false},
        {"w033_15", 1, 900, 200, false},  // the tracked object
        {"w033_17", 0, 0, 0, false},
        {"w033_16", 0, 0, 0, false},
        {"w033_09", 1, 640, 480, false},
    };
    for (const auto& e : expects) {
        const auto drawn = w.log().Of(e.shape);
        ASSERT_EQ(static_cast<int>(drawn.size()), e.count) << e.shape;
        if (!e.count) continue;
        const auto [x, y] = at(e.x, e.y);
        EXPECT_EQ(drawn[0].x, x) << e.shape;
        EXPECT_EQ(drawn[0].y, y) << e.shape;
        EXPECT_EQ(drawn[0].layer, 4000) << e.shape;
        EXPECT_EQ(drawn[0].alpha, e.alpha) << e.shape;
    }
    // Pass order: the monster first, the party members last (the second pass draws them too).
    auto index = [&](const std::string& name, int n) {
        int k = 0;
        for (size_t i = 0; i < w.log().items.size(); ++i)
            if (w.log().Of(name).size() && w.log().items[i].what.ends_with(name) && k++ == n) return static_cast<int>(i);
        return -1;
    };
    EXPECT_LT(index("w033_06", 0), index("w033_01", 0));
    EXPECT_LT(index("w033_11", 0), index("w033_01", 1));
    EXPECT_LT(index("w033_01", 1), index("w033_15", 0));
    (void)partyA, (void)partyB, (void)stranger;

    // A sixth party record has no marker; flag points only on their own stage, on layer 4010,
    // and only those with both coordinates positive.
    w.link().party.resize(6);
    w.link().party[5] = {true, 13, 1, 0, 0};
    w.link().flagStage = 1;
    w.Draw();
    EXPECT_EQ(w.log().Count("w033_08"), 1) << "the stranger is now the sixth party member";
    ASSERT_EQ(w.log().Count("w033_17"), 1);
    EXPECT_EQ(w.log().Of("w033_17")[0].layer, 4010);
    EXPECT_EQ(w.log().Of("w033_17")[0].x, at(100, 100).first);
    EXPECT_EQ(w.log().Count("w033_16"), 0);

    // Markers off: the picture alone.
    w.mini().markers = false;
    w.Draw();
    EXPECT_EQ(w.log().Count("w033_09"), 0);
    EXPECT_EQ(w.log().Count("town"), 1);
    // Not shown: nothing.
    w.mini().shown = false;
    w.Draw();
    EXPECT_TRUE(w.log().items.empty());
}

// Marker positions over random maps, pictures and positions against the Python model.
TEST_F(MiniMapTest, MarkerPositionsFollowTheMapping) {
    std::mt19937 rng(20261215);
    const std::pair<const char*, std::pair<int, int>> pictures[] = {
        {"pic\\p1", {60, 40}}, {"pic\\p2", {300, 200}}, {"pic\\p3", {517, 389}}, {"pic\\p4", {1000, 90}}};
    CWndBase* host = w.MiniHost();
    Json::Value cases(Json::arrayValue);
    std::vector<std::vector<std::pair<int, int>>> drawn;
    std::vector<std::pair<int, int>> owns, pics;
    std::vector<CSprite*> objects;
    for (int k = 0; k < 12; ++k) objects.push_back(w.Add(maps::kOtherPlayerCode, 900 + k, 0, 0));
    for (int c = 0; c < 40; ++c) {
        const auto& [pic, size] = pictures[c % 4];
        // The stage's grid covers the size in whole cells of 32: its sizes are the map's.
        w.EmptyStage(std::uniform_int_distribution<int>(1, 3000)(rng), std::uniform_int_distribution<int>(1, 3000)(rng));
        const int mapW = w.stage().MapWidth(), mapH = w.stage().MapHeight();
        w.mini().SetPicture(pic);
        const int ox = std::uniform_int_distribution<int>(0, mapW - 1)(rng), oy = std::uniform_int_distribution<int>(0, mapH - 1)(rng);
        w.SetOwn(ox, oy);
        Json::Value cs;
        cs["W"] = mapW, cs["H"] = mapH, cs["PW"] = size.first, cs["PH"] = size.second;
        cs["left"] = host->left, cs["top"] = host->top, cs["right"] = host->right, cs["bottom"] = host->bottom;
        cs["own"].append(ox), cs["own"].append(oy);
        cs["objects"] = Json::Value(Json::arrayValue);
        for (size_t k = 0; k < objects.size(); ++k) {
            int x = std::uniform_int_distribution<int>(-1000, mapW + 1000)(rng);
            int y = std::uniform_int_distribution<int>(-1000, mapH + 1000)(rng);
            if (k == 0) x = y = -1000;
            if (k == 1) x = 0, y = 0;
            if (k == 2) x = mapW - 1, y = mapH - 1;
            objects[k]->x = x * 65536, objects[k]->y = y * 65536;
            Json::Value p(Json::arrayValue);
            p.append(x), p.append(y);
            cs["objects"].append(p);
        }
        cases.append(cs);
        w.Draw();
        std::vector<std::pair<int, int>> got;
        for (const Drawn& d : w.log().Of("w033_08")) got.push_back({d.x, d.y});
        drawn.push_back(got);
        owns.push_back({w.log().Of("w033_09").at(0).x, w.log().Of("w033_09").at(0).y});
        pics.push_back({w.log().items.at(0).x, w.log().items.at(0).y});
    }
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", testing_support::SourceDir() + "/tests/client/world/maps/maps_model.py"},
                                       &out, Json::FastWriter().write(cases)),
              0);
    Json::Value model;
    ASSERT_TRUE(Json::Reader().parse(out, model));
    ASSERT_EQ(model.size(), cases.size());
    for (Json::ArrayIndex c = 0; c < model.size(); ++c) {
        EXPECT_EQ(owns[c].first, model[c]["cx"].asInt()) << c;
        EXPECT_EQ(owns[c].second, model[c]["cy"].asInt()) << c;
        ASSERT_EQ(drawn[c].size(), model[c]["markers"].size()) << c;
        for (Json::ArrayIndex k = 0; k < model[c]["markers"].size(); ++k) {
            EXPECT_EQ(drawn[c][k].first, model[c]["markers"][k][0].asInt()) << c << " " << k;
            EXPECT_EQ(drawn[c][k].second, model[c]["markers"][k][1].asInt()) << c << " " << k;
        }
    }
}

// Without a stage, with a map of no size, with a picture too narrow, and with random object sets
// at the map's extremes nothing is drawn past what the rules allow (sanitizers watch).
TEST_F(MiniMapTest, DrawsCleanWithoutMapsOrPictures) {
    w.mini().SetPicture("smap\\town");
    w.SetOwn(10, 10);
    w.EmptyStage(0, 0);
    w.Draw();
    EXPECT_EQ(w.log().Count("town"), 0) << "no map size: nothing";
    w.EmptyStage(100, 0);
    w.Draw();
    EXPECT_EQ(w.log().Count("w033_09"), 0);
    ASSERT_TRUE(w.LoadStage(1));
    w.mini().SetPicture("pic\\tiny");
    w.Draw();
    EXPECT_EQ(w.log().Count("w033_09"), 0) << "a picture narrower than 4 pixels";
    w.mini().SetPicture("no\\such");
    w.Draw();
    EXPECT_EQ(w.log().Count("w033_09"), 0);
    w.mini().SetPicture("smap\\town");
    std::mt19937 rng(7);
    const int32_t extremes[] = {INT32_MIN, -1000, -1, 0, 1, 959, 960, 1279, 1280, INT32_MAX};
    const ClassCode codes[] = {maps::kOtherPlayerCode, maps::kNpcCode, maps::kStaticObjectCode};
    for (int k = 0; k < 300; ++k) {
        CSprite* o = w.Add(codes[k % 3], 2000 + k, 0, 0);
        o->x = extremes[rng() % 10] & ~0xFFFF, o->y = extremes[rng() % 10] & ~0xFFFF;
        if (k % 5 == 0) o->x = o->y = -1000 * 65536;
        w.Values(o).questKind = 8 + k % 5;
        w.Values(o).enemy = k % 2;
    }
    w.link().trackedServerId = 2003;
    w.link().flagStage = 1;
    w.link().flagPoints[0][0] = INT32_MAX, w.link().flagPoints[0][1] = INT32_MAX;
    for (int frame = 0; frame < 3; ++frame) w.Draw();
    EXPECT_GT(w.log().items.size(), 100u);
    // No own character: nothing.
    w.sprites().mainPlayer = 0;
    w.Draw();
    EXPECT_TRUE(w.log().items.empty());
}

}  // namespace

namespace {

// Without a replaced table the maps ask the characters themselves: the relation rule, the
// owner-name and own-character exceptions, the quest-mark state and the class value; objects
// that are no characters get the neutral answers.
TEST(MapCharacterAnswers, TheCharactersAnswerByDefault) {
    maps::SetCharacterQueries(nullptr);
    auto own = std::make_unique<CCharObject>();
    auto other = std::make_unique<CCharObject>();
    CSprite plain;
    std::snprintf(own->name, sizeof own->name, "%s", "Aster");
    own->pairA = 1;
    other->pairA = 2;  // the partner of 1: hostile
    struct Case {
        const char* what;
        const char* ownerName;
        uint16_t pair;
        bool enemy;
    } cases[] = {
        {"partner side", "", 2, true},
        {"same side", "", 1, false},
        {"the own pet", "Aster", 2, false},
        {"someone else's pet", "Birch", 2, true},
    };
    for (const Case& c : cases) {
        std::snprintf(other->ownerName, sizeof other->ownerName, "%s", c.ownerName);
        other->pairA = c.pair;
        EXPECT_EQ(maps::IsEnemyOf(other.get(), own.get()), c.enemy) << c.what;
    }
    EXPECT_FALSE(maps::IsEnemyOf(own.get(), own.get()));
    EXPECT_FALSE(maps::IsEnemyOf(&plain, own.get()));
    other->questMarkState = 10;
    other->classValue = 3;
    EXPECT_EQ(maps::QuestKind(other.get()), 10);
    EXPECT_EQ(maps::ClassValue(other.get()), 3);
    EXPECT_EQ(maps::QuestKind(&plain), 0);
    EXPECT_EQ(maps::StateValue(other.get()), 0);
    EXPECT_EQ(maps::PlayerFlags(other.get()), 0u);
}

}  // namespace
