// The auto-play robot's target searches, lists and walking steps through the VM: the enemy
// collection against a Python model of its selection sort, the auto-fight's preferences, the
// random walk against a Python model of the engine generator's draws, and the found and kind
// lists with their filters.
#include <set>
#include <sstream>

#include "client/world/script/world_natives.h"
#include "engine/core/engine.h"
#include "tests/client/world/script/autoplay_fixture.h"
#include "tests/support/test_support.h"

using namespace autoplay_test;

namespace {

// The target collection and ordering, written once more in Python: objects in server-id order
// (id, column, row, enemy, dead), appended while within range of the point, alive, enemies and
// not the excepted one, at most 80; then a selection sort by squared distance to the own cell
// that takes the first nearest of the rest.
const char* kCollectModel = R"(
import sys
data = sys.stdin.read().split()
px, py, rng, ox, oy, exc, n = map(int, data[:7])
objs = [tuple(map(int, data[7 + 5 * i: 12 + 5 * i])) for i in range(n)]
found = []
for (sid, c, r, enemy, dead) in sorted(objs):
    if len(found) >= 80: break
    if sid == exc: continue
    if abs(c - px) <= rng and abs(r - py) <= rng and not dead and enemy:
        found.append((sid, c, r))
for i in range(len(found)):
    best = i
    for j in range(i, len(found)):
        d = lambda t: (t[1] - ox) ** 2 + (t[2] - oy) ** 2
        if d(found[j]) < d(found[best]): best = j
    found[i], found[best] = found[best], found[i]
print(' '.join(str(t[0]) for t in found))
)";

}  // namespace

// Scatters characters at random, describes them to the Python model, and expects native 410 to
// count and native 444 to list the same targets in the same order. The fixed seed repeats the same
// six rounds in each run.
TEST_F(AutoPlayTest, CollectEnemiesEqualsAModelOfCollectionAndSelectionSort) {
    RandomSeed(7);
    for (int round = 0; round < 6; ++round) {
        // Rounds 0 to 2 create up to 40, 50 and 60 characters with a range of 3 to 10 cells. The
        // later ones create up to 130 with range 40, which covers the whole 40 x 40 area from any
        // centre drawn here, so the list limit decides.
        const int count = round < 3 ? 40 + round * 10 : 130;  // the last rounds overflow the 80
        std::map<int, CCharObject*> byId;
        std::ostringstream in;
        const int px = 10 + Random() % 20, py = 10 + Random() % 20, range = round < 3 ? 3 + Random() % 8 : 40;
        // Gathered apart from the header because the header carries the number of objects, which
        // is known only after duplicate ids have been dropped.
        std::ostringstream objects;
        int except = 0;
        for (int i = 0; i < count; ++i) {
            const int id = 1000 + Random() % 5000;
            // A server id must be unique, as the model's answer is translated back through it; a
            // repeated draw is skipped, so a round may hold fewer characters than count.
            if (byId.count(id)) continue;
            const bool friendly = Random() % 5 == 0, dead = Random() % 7 == 0;
            CCharObject* c = Monster(Random() % 40, Random() % 40, id, friendly);
            ASSERT_NE(c, nullptr);
            if (dead) c->specialPose = 7;
            byId[id] = c;
            // The model works in cells. Positions carry 16 fraction bits and a cell is 32 pixels
            // wide: 400 << 16 becomes 400 and then column 12.
            objects << id << ' ' << (c->x >> 16) / 32 << ' ' << (c->y >> 16) / 32 << ' ' << !friendly << ' ' << dead << '\n';
            if (i == 5) except = id;
        }
        in << px << ' ' << py << ' ' << range << " 20 20 " << except << ' ' << byId.size() << '\n' << objects.str();
        std::string model;
        ASSERT_EQ(testing_support::RunTool({"python3", "-c", kCollectModel}, &model, in.str()), 0);
        std::vector<int> expected;
        std::istringstream ms(model);
        // The model answers server ids while the script natives answer handles, so the ids are
        // translated here.
        for (int id; ms >> id;) expected.push_back(static_cast<int>(byId[id]->handle));

        // The point is given in pixels a little inside its cell, to exercise the conversion: px 12
        // gives 389.5, which still lies in column 12. Range is measured from this point, but the
        // order goes by distance to the own cell 20, 20.
        std::string body = Call(410, {F((std::to_string(px * 32 + 5) + ".5").c_str()), F((std::to_string(py * 32 + 5) + ".0").c_str()),
                                      I(range), Obj(byId[except])},
                                1);
        // Reads one place beyond the expected end as well. With the count from 410 in front, n
        // targets therefore give n + 2 results.
        for (int i = 0; i <= static_cast<int>(expected.size()); ++i) body += Call(444, {I(i)}, 1);
        auto r = Run(body);
        ASSERT_EQ(r.size(), expected.size() + 2);
        EXPECT_EQ(r[0].word, static_cast<int>(expected.size())) << "round " << round;
        EXPECT_LE(r[0].word, kAttackListSize);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r[i + 1].word, expected[i]) << "round " << round << " place " << i;
        EXPECT_EQ(r.back().word, 0) << "past the count";
        if (round >= 3) {
            // The limit must be reached exactly; a round that found fewer would not have tested
            // the overflow.
            EXPECT_EQ(r[0].word, 80);
        }
        // The characters of this round must be gone before the next one, which describes only its
        // own to the model.
        for (auto& [id, c] : byId) sprites.DeleteObject(c->handle);
        sprites.UpdateAll();
    }
}

// The steps share one set of characters, and exclusions, targets and counters carry over from one
// to the next, so their order matters.
TEST_F(AutoPlayTest, AutoFightPrefersAttackersOfThePartyAndNeverExcluded) {
    // The post is a pixel position, here 656, the centre of cell 20; the range below is in cells.
    SetInt("AF_INT_ORGPOSX", 1, 20 * 32 + 16);
    SetInt("AF_INT_ORGPOSY", 2, 20 * 32 + 16);
    SetInt("AF_INT_AUTOFIGHTRANGE", 3, 15);
    CCharObject* idle = Monster(21, 20, 501);
    // Stands 8 columns and 6 rows from the post, a straight distance of 10 cells, so it is inside
    // the 12 cells for party attackers but farther than the idle enemy beside the post.
    CCharObject* attacker = Monster(28, 26, 502);
    CCharObject* far = Monster(34, 20, 503);  // within the post's range but 14 cells away
    CCharObject* friendA = Monster(30, 30, 600, true, "Ally");
    ASSERT_TRUE(idle && attacker && far && friendA);
    links.AddMember(600, "Ally");
    attacker->targetHandle = friendA->handle;
    far->targetHandle = friendA->handle;

    EXPECT_EQ(RunInt(Call(411, {}, 1)), static_cast<int>(attacker->handle)) << "attacks a party member within 12 cells";
    // Without its target this one counts as idle too, and loses to the nearer enemy.
    attacker->targetHandle = 0;
    EXPECT_EQ(RunInt(Call(411, {}, 1)), static_cast<int>(idle->handle)) << "the nearest idle enemy";
    EXPECT_EQ(RunInt(Call(442, {Obj(idle)}, 0) + Call(411, {}, 1)), static_cast<int>(attacker->handle)) << "excluded";
    idle->engageCounter = 0;
    // The idle enemy is still excluded from the step before, so a counter above 0 on this one
    // leaves no candidate.
    attacker->engageCounter = 3;
    EXPECT_EQ(RunInt(Call(411, {}, 1)), 0) << "the far one has a target outside 12 cells, the other is engaged";
    EXPECT_EQ(RunInt(Call(360, {I(5)}, 0) + Call(411, {}, 1)), static_cast<int>(attacker->handle)) << "engage counted down";
    // 3 less 5 is -2: the countdown does not stop at 0, and a negative counter leaves the
    // character free to be chosen.
    EXPECT_EQ(attacker->engageCounter, -2);
    // Native 443 empties the exclusion list, which makes the nearest enemy available again.
    EXPECT_EQ(RunInt(Call(443, {}, 1) + Call(411, {}, 1)), static_cast<int>(idle->handle));

    // Named targets only: an attacker of the party with its name listed, else an idle listed one.
    SetBool("AF_BOL_ISATTACKTARGET", 4, true);
    SetTexts("AF_STRLIST_TARGET", 5, {"Boar"});
    EXPECT_EQ(RunInt(Call(411, {}, 1)), 0) << "no listed name";
    std::strcpy(far->name, "Boar");
    // As an idle enemy with a listed name it is taken even at 14 cells, because the 15 cells
    // around the post still cover it.
    far->targetHandle = 0;
    EXPECT_EQ(RunInt(Call(411, {}, 1)), static_cast<int>(far->handle));

    // The target queue comes first; a stale queued handle is passed over.
    links.queue = {0x7FFF0001u, far->handle, idle->handle};
    // The count includes the stale handle; it is not dropped when the queue is counted.
    EXPECT_EQ(RunInt(Call(440, {}, 1)), 3);
    EXPECT_EQ(RunInt(Call(411, {}, 1)), static_cast<int>(idle->handle)) << "the nearest queued one";
    // The chosen handle has left the queue and the other two were reordered. The name list is
    // still switched on, so a queued target is taken without having a listed name.
    EXPECT_EQ(links.queue, (std::deque<uint32_t>{far->handle, 0x7FFF0001u})) << "a stale handle sorts last";
    EXPECT_EQ(RunInt(Call(441, {}, 0) + Call(440, {}, 1)), 0);

    // Every character whose target is the own character forgets it.
    idle->targetHandle = own->handle;
    Run(Call(355, {}, 0));
    EXPECT_EQ(idle->targetHandle, 0u);
}

TEST_F(AutoPlayTest, BossesAreAvoidedOnlyWhileAskedAndTheExclusionListWraps) {
    SetInt("AF_INT_ORGPOSX", 1, 20 * 32);
    SetInt("AF_INT_ORGPOSY", 2, 20 * 32);
    SetInt("AF_INT_AUTOFIGHTRANGE", 3, 5);
    CCharObject* a = Monster(21, 21, 700);
    ASSERT_NE(a, nullptr);
    a->tableId = 9845;
    EXPECT_EQ(RunInt(Call(411, {}, 1)), 0) << "Npc 9845 is never taken";
    a->tableId = 0;
    std::string body;
    // Ten numbers fill the exclusion list, so the real character is the eleventh entry and must
    // replace the oldest one to be kept out.
    for (int i = 0; i < 10; ++i) body += Call(442, {I(1000 + i)}, 0);
    body += Call(442, {Obj(a)}, 0) + Call(411, {}, 1);
    EXPECT_EQ(RunInt(body), 0) << "the eleventh overwrote the first entry";
    // Clearing the list makes the character eligible again, which shows that the 0 before came
    // from the exclusion.
    EXPECT_EQ(RunInt(Call(443, {}, 1) + Call(411, {}, 1)), static_cast<int>(a->handle));
}

TEST_F(AutoPlayTest, RandomWalkFollowsTheGeneratorAndPushesSmallStepsOut) {
    // The engine generator: seed = seed * 214013 + 2531011, value seed & 0x7FFFFFFF.
    const char* model = R"(
import sys
seed, n, lo, hi = map(int, sys.argv[1:])
out = []
for _ in range(n):
    pair = []
    for _ in range(2):
        seed = (seed * 214013 + 2531011) & 0xFFFFFFFF
        v = -hi + (seed & 0x7FFFFFFF) % (2 * hi + 1)
        if -lo < v < lo: v += -lo if v < 0 else lo
        pair.append(v)
    out.append('%d %d' % tuple(pair))
print(' '.join(out))
)";
    constexpr int kWalks = 40;
    std::string drawn;
    // With limits 2 and 5 a draw modulo 11 gives -5 to 5, and values nearer to 0 than 2 are pushed
    // outward: -1 becomes -3, 0 becomes 2 and 1 becomes 3.
    ASSERT_EQ(testing_support::RunTool({"python3", "-c", model, "4242", std::to_string(kWalks), "2", "5"}, &drawn), 0);
    std::istringstream ds(drawn);
    // Seeded once for all 40 walks, as in the model: the sequence runs on through 80 draws, and
    // any further draw in between would shift the rest.
    RandomSeed(4242);
    for (int i = 0; i < kWalks; ++i) {
        // Each walk starts again from the centre of cell 20 with no waypoints, so the single new
        // waypoint can be compared with a fixed origin.
        PlaceOn(own, 20, 20);
        own->ClearWaypoints();
        Run(Call(365, {I(2), I(5)}, 0));
        int dx = 0, dy = 0;
        ds >> dx >> dy;
        EXPECT_GE(std::abs(dx), 2);
        EXPECT_GE(std::abs(dy), 2);
        ASSERT_EQ(own->waypoints.size(), 1u) << i;
        // The drawn step is subtracted from the position: a dx of 3 leads from 656 to 560, to the
        // left.
        EXPECT_EQ(own->waypoints[0].x, 20 * 32 + 16 - dx * 32) << i;
        EXPECT_EQ(own->waypoints[0].y, 20 * 32 + 16 - dy * 32) << i;
        EXPECT_NE(WorldMoveList()[0].x, 0);
    }
}

TEST_F(AutoPlayTest, WalkByAndPathPointsFillTheMoveList) {
    // Native 438 takes a point in map pixels, while 413 below takes an offset from the own
    // position.
    EXPECT_EQ(RunInt(Call(438, {I(25 * 32), I(20 * 32 + 16)}, 1)), 1);
    EXPECT_NE(WorldMoveList()[0].x, 0);
    EXPECT_EQ(RunInt(Call(413, {I(64), I(0)}, 1)), 1);
    ASSERT_EQ(own->waypoints.size(), 1u);
    // The offset counts from where the character stands, 656 + 64 = 720, and not from the point
    // 800 given to 438.
    EXPECT_EQ(own->waypoints[0].x, 20 * 32 + 16 + 64);
    // Outside the map there is no path: the character stops and nothing is added.
    own->ClearWaypoints();
    EXPECT_EQ(RunInt(Call(413, {I(-100000), I(0)}, 1)), 0);
    EXPECT_TRUE(own->waypoints.empty());
}

TEST_F(AutoPlayTest, FoundAndKindListsFollowTheirFilters) {
    CCharObject* plain = Monster(22, 20, 801, true, "Traveller");
    CCharObject* owned = Monster(23, 20, 802, true, "Pet");
    CCharObject* member = Monster(24, 20, 803, true, "Ally");
    CCharObject* enemy = Monster(21, 20, 804);
    ASSERT_TRUE(plain && owned && member && enemy);
    // The centre is friendly to everyone, so the own character's enemy is found too.
    std::strcpy(owned->ownerName, "Ally");
    // Makes the third character a party member and, through the owner name set above, makes the
    // second one belong to a member; filter 99906 finds both.
    links.AddMember(803, "Ally");
    links.ownPetServerId = 0;
    struct Case {
        int filter;
        std::vector<CSprite*> expected;
    } cases[] = {
        {99901, {own, plain, member, enemy}}, {99902, {owned}},       {99903, {own, plain, owned, member, enemy}},
        {99904, {member}},             {99905, {owned}},       {99906, {owned, member}},
        {12345, {}},
    };
    // The expected lists are in ascending server id, so 800 puts the own character first. Distance
    // does not decide: the enemy in column 21 comes after the member in column 24.
    own->SetServerId(800);
    for (const Case& c : cases) {
        auto r = Run(Call(454, {Obj(plain), F("656.0"), F("656.0"), I(5), I(c.filter)}, 1) + Call(455, {}, 1) +
                     Call(456, {I(0)}, 1) + Call(456, {I(1)}, 1) + Call(456, {I(2)}, 1));
        std::vector<CSprite*> expected;
        for (CSprite* o : c.expected)
            if (o != plain) expected.push_back(o);
        ASSERT_EQ(r[0].word, static_cast<int>(expected.size())) << c.filter;
        // Result 0 is the count from 454 and result 1 the answer of 455, so the handles start at
        // 2. The script reads three of them, while the longest list holds four.
        for (size_t i = 0; i < expected.size() && i < 3; ++i) EXPECT_EQ(r[i + 2].word, static_cast<int>(expected[i]->handle)) << c.filter;
    }
    // 802 is the server id of the owned character, the single one that filter 99902 found above.
    links.ownPetServerId = 802;
    EXPECT_EQ(RunInt(Call(454, {Obj(plain), F("656.0"), F("656.0"), I(5), I(99902)}, 1)), 0) << "the own pet is left out";

    // Static server objects by their kind (script value 0), nearest to the centre first.
    auto spot = [&](int column, int kind, int id) {
        auto* o = dynamic_cast<CNetObject*>(sprites.CreateBareObject(0x80000104, 0, 0, 0, 0, 0));
        o->scriptValues[0] = kind;
        o->SetServerId(id);
        PlaceOn(o, column, 20);
        return o;
    };
    CNetObject* s1 = spot(26, 2, 901);
    CNetObject* s2 = spot(22, 2, 902);
    CNetObject* s3 = spot(23, 3, 903);
    auto r = Run(Call(459, {Obj(own), F("656.0"), F("656.0"), I(8), I(99912)}, 1) + Call(460, {}, 1) + Call(461, {I(0)}, 1) +
                 Call(461, {I(1)}, 1) + Call(461, {I(2)}, 1));
    ASSERT_EQ(r.size(), 5u);
    // Filter 99912 keeps the two objects of kind 2. The one in column 22 comes before the one in
    // column 26 although it was created later, and the kind 3 object between them is skipped.
    EXPECT_EQ(r[0].word, 2);
    EXPECT_EQ(r[2].word, static_cast<int>(s2->handle));
    EXPECT_EQ(r[3].word, static_cast<int>(s1->handle));
    EXPECT_EQ(r[4].word, 0);
    EXPECT_EQ(RunInt(Call(459, {Obj(own), F("656.0"), F("656.0"), I(8), I(99910)}, 1)), 0) << "no life skills";
    // The same search is repeated with an active life skill, so a find now is due to the skill. It
    // is compared only when the character reports having skill 20.
    LifeSkillEntry skill;
    skill.kind = 20;
    skill.active = 1;
    own->SetLifeSkill(0, skill);
    r = Run(Call(459, {Obj(own), F("656.0"), F("656.0"), I(8), I(99910)}, 1) + Call(461, {I(0)}, 1));
    if (own->HasLifeSkillLevel(20, 0)) {
        EXPECT_EQ(r[0].word, 1) << "kind 3 for life skill 20";
        EXPECT_EQ(r[1].word, static_cast<int>(s3->handle));
    }
}

TEST_F(AutoPlayTest, WithoutACellSizeSearchesFindNothing) {
    Monster(21, 20, 501);
    // Without a check path and a stage there is no cell size to turn pixels into cells; the
    // searches must then answer 0 even though an enemy stands one cell away.
    SetCurrentCheckPath(nullptr);
    stage_.reset();
    EXPECT_EQ(RunInt(Call(410, {F("656.0"), F("656.0"), I(10), I(0)}, 1)), 0);
    EXPECT_EQ(RunInt(Call(411, {}, 1)), 0);
    EXPECT_EQ(RunInt(Call(454, {Obj(own), F("656.0"), F("656.0"), I(5), I(99903)}, 1)), 0);
}

TEST_F(AutoPlayTest, CommandsAndTargetQuestions) {
    CCharObject* m = Monster(21, 20, 501);
    ASSERT_NE(m, nullptr);
    Run(Call(417, {I(1)}, 0) + Call(417, {I(0)}, 0) + Call(420, {Obj(m)}, 0) + Call(475, {I(9), I(-3)}, 0));
    // Native 417 sends a different command for 1 and for 0, 420 sends the server id 501 rather
    // than the handle it was given, and 475 passes both numbers on, the negative one unchanged.
    EXPECT_EQ(links.net, (std::vector<std::vector<int>>{{4, 0}, {5, 0}, {12, 501}, {9, -3}}));
    // 439: the own character as target; a target whose server id equals the watched answers;
    // an untargeted character matches native 447's answer 0.
    m->targetHandle = own->handle;
    EXPECT_EQ(RunInt(Call(439, {Obj(m)}, 1)), 1);
    CCharObject* other = Monster(25, 20, 502, true, "Other");
    m->targetHandle = other->handle;
    EXPECT_EQ(RunInt(Call(439, {Obj(m)}, 1)), 0);
    links.watchedIds[2] = 502;
    EXPECT_EQ(RunInt(Call(439, {Obj(m)}, 1)), 1) << "the third watched id";
    m->targetHandle = 0;
    links.watchedIds[2] = 0;
    EXPECT_EQ(RunInt(Call(439, {Obj(m)}, 1)), 1) << "no target: server id 0 equals the answer 0";
    EXPECT_EQ(RunInt(Call(480, {S("line")}, 1)), 1);
    EXPECT_EQ(links.logs, std::vector<std::string>{"line"});
    // A nonzero argument is the slot to use and is also the answer; 0 falls back to the pending
    // item, 41 below.
    EXPECT_EQ(RunInt(Call(473, {I(33)}, 1)), 33);
    links.pendingItem = 41;
    EXPECT_EQ(RunInt(Call(473, {I(0)}, 1)), 41);
    EXPECT_EQ(links.usedSlots, (std::vector<int>{33, 41}));
    EXPECT_EQ(progression.setBools, (std::vector<std::pair<int, bool>>{{1038, true}}));
}

TEST(AutoPlayNativeTable, EveryRowIsInTheWorldTable) {
    std::set<int> world;
    for (const NativeRow& row : WorldNativeTable()) world.insert(row.index);
    // The rows are matched by index, the number scripts call them by; the search from position 0
    // then checks that the name begins with the prefix.
    for (const NativeRow& row : AutoPlayNativeTable()) {
        EXPECT_TRUE(world.count(row.index)) << row.name;
        EXPECT_EQ(std::string(row.name).rfind("Native", 0), 0u) << row.name;
    }
    // Fixes the number of rows, so adding or removing a native means changing this number too.
    EXPECT_EQ(AutoPlayNativeTable().size(), 52u);
}
