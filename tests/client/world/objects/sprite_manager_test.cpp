// The sprite manager: handles and slots, growth and its limit, serials, the class table, server
// ids, deferred deletion, visibility by space value, picking, and a model test against std::map.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "client/ui/wnd/game_services.h"
#include "client/world/objects/sprite_manager.h"

namespace {

// A class code used by these tests alone; SetUp binds it to HitSprite, so CreateBareObject can
// build one by number.
constexpr ClassCode kHitClass = 0x77;

// Reports a hit at every point, so in the picking test only the pickable flag and the creation
// order decide the result, not a picture or a position.
struct HitSprite : CSprite {
    bool HitTest(int, int) override { return true; }
};

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSpriteClass(kHitClass, [] { return std::unique_ptr<CSprite>(new HitSprite); });
        ASSERT_TRUE(m.Init());
    }
    // Class 2 at the origin. The manager owns the object, so the returned pointer dangles once it
    // is deleted; tests that look it up afterwards copy the handle first.
    CSprite* Make(ObjectHandle parent = 0, uint32_t link = 0) { return m.CreateBareObject(2, parent, 0, 0, 0, link); }
    CSpriteManager m;
};

TEST_F(Manager, FirstHandlesAndStaleLookups) {
    EXPECT_EQ(m.HighestSlot(), 1024);
    EXPECT_EQ(m.ambientLevel, 8);
    // The qualified name selects the drawLayer that the manager inherits from its CLight base.
    EXPECT_EQ(m.CLight::drawLayer, 3964);
    CSprite* a = Make();
    CSprite* b = Make();
    // A handle is the serial in the upper 16 bits and the slot in the lower 16. Slots are handed
    // out from the top down: 0x10400 is serial 1 in slot 1024, 0x203FF is serial 2 in slot 1023.
    EXPECT_EQ(a->handle, 0x10400u);
    EXPECT_EQ(b->handle, 0x203FFu);
    EXPECT_EQ(m.GetObject(0), nullptr);
    EXPECT_EQ(m.GetObject(0x10000 | 1025), nullptr);
    EXPECT_EQ(m.GetObject(0x20400), nullptr);  // right slot, wrong serial
    EXPECT_EQ(m.GetObject(a->handle), a);
}

TEST_F(Manager, GrowthKeepsOldHandlesAndSlotReuseTakesANewSerial) {
    std::vector<ObjectHandle> handles;
    // One object more than the first 1024 slots hold, so the last creation grows the table to 2048
    // and again takes the highest slot, 2048.
    for (int i = 0; i < 1025; ++i) handles.push_back(Make()->handle);
    EXPECT_EQ(m.HighestSlot(), 2048);
    EXPECT_EQ(handles.back() & 0xFFFF, 2048u);
    for (ObjectHandle h : handles) ASSERT_NE(m.GetObject(h), nullptr);
    const ObjectHandle old = handles[5];
    m.DeleteObject(old);
    CSprite* reused = Make();
    // The slot freed last is reused first, ahead of the 2048 - 1025 = 1023 that were still free.
    // Only the new serial keeps the old handle from reaching the new object.
    EXPECT_EQ(reused->handle & 0xFFFF, old & 0xFFFF);
    EXPECT_NE(reused->handle, old);
    EXPECT_EQ(m.GetObject(old), nullptr);
    EXPECT_EQ(m.GetObject(reused->handle), reused);
}

TEST_F(Manager, SerialWrapsToOne) {
    m.SetNextSerial(0xFFFF);
    EXPECT_EQ(Make()->handle >> 16, 0xFFFFu);
    // Serial 0 is skipped at the wrap, so the upper half of a handle stays non-zero.
    EXPECT_EQ(Make()->handle >> 16, 1u);
}

TEST_F(Manager, TableStopsAtTheLastSlot) {
    for (int i = 0; i < CSpriteManager::kMaxSlots; ++i) ASSERT_NE(Make(), nullptr) << i;
    // 65535 is the largest slot number that fits the lower 16 bits of a handle. Beyond it creation
    // returns null and AllocSlot returns 0, which is no valid slot.
    EXPECT_EQ(m.HighestSlot(), 65535);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(m.AllocSlot(), 0);
}

TEST_F(Manager, ClassCodesAreMaskedAndEffectsRefusedWhenNearlyFull) {
    // CreateByClass masks the code before it looks up the class: 0x10000 is dropped here and
    // 0x40000 in the next case, while 0x80000000 and 0x20000 stay. It returns an owning pointer,
    // so each object made in these expectations dies at the end of its statement.
    EXPECT_EQ(m.CreateByClass(0x10002)->classCode, 0x2u);
    EXPECT_EQ(m.CreateByClass(0x80040202)->classCode, 0x80000202u);
    EXPECT_EQ(m.CreateByClass(0x80020202)->classCode, 0x80020202u);
    EXPECT_NE(dynamic_cast<HitSprite*>(m.CreateByClass(kHitClass | 0x10000).get()), nullptr);
    EXPECT_NE(m.CreateByClass(0x802), nullptr);
    // 4696 objects need a table of 5120 slots when it grows by 1024 at a time, which leaves 424
    // free. Both conditions of the refusal are checked first: more than 4096 slots and fewer than
    // 512 free. Class 0x802 is then refused, while class 0x2 is still made.
    for (int i = 0; i < 4096 + 600; ++i) Make();
    ASSERT_GT(m.HighestSlot(), 4096);
    ASSERT_LT(m.FreeSlotCount(), 512);
    EXPECT_EQ(m.CreateByClass(0x802), nullptr);
    EXPECT_NE(m.CreateByClass(0x2), nullptr);
}

TEST_F(Manager, SpaceValueVisibility) {
    struct Case {
        int space, layer;
        bool visible;
    };
    // Layers -1 and 1 show under both space values. Layer 2 shows only under space 2, layers 0 and
    // 3 only under space 0.
    const Case cases[] = {{2, -1, true}, {2, 1, true}, {2, 2, true}, {2, 3, false}, {2, 0, false}, {2, 4, false},
                          {0, -1, true}, {0, 0, true}, {0, 1, true}, {0, 3, true},  {0, 2, false}};
    for (const Case& c : cases) {
        m.spaceValue = c.space;
        EXPECT_EQ(m.IsLayerVisible(c.layer), c.visible) << c.space << " " << c.layer;
    }
}

TEST_F(Manager, ChildrenLinkedForDeletionDieWithTheirParentAllOfThem) {
    CSprite* p = Make();
    const ObjectHandle ph = p->handle;
    std::vector<ObjectHandle> kids;
    // 1500 children outgrow the first 1024 slots, so deleting the parent has to reach children on
    // both sides of a table growth.
    for (int i = 0; i < 1500; ++i) kids.push_back(Make(ph)->handle);  // links 0x1 | 0x2 always
    EXPECT_EQ(m.GetObject(kids[0])->x, 0);
    m.DeleteObject(ph);
    for (ObjectHandle k : kids) ASSERT_EQ(m.GetObject(k), nullptr);
}

TEST_F(Manager, ADeletedChildLeavesItsParentsList) {
    CSprite* p = Make();
    CSprite* c = Make(p->handle);
    m.DeleteObject(c->handle);
    EXPECT_TRUE(p->children.empty());
}

TEST_F(Manager, ServerIdsSurviveTheRemovalOfAnEarlierHolder) {
    CSprite* a = Make();
    CSprite* b = Make();
    m.RegisterServerId(77, a->handle);
    EXPECT_EQ(m.FindHandleByServerId(77), a->handle);
    m.RegisterServerId(77, b->handle);
    // The id has already passed to b. ForgetServerId removes an entry only if the given handle
    // still holds it, so this late call for a must leave b registered.
    m.ForgetServerId(77, a->handle);
    EXPECT_EQ(m.FindHandleByServerId(77), b->handle);
    m.ForgetServerId(0, 0);
    m.ForgetServerId(77, b->handle);
    EXPECT_EQ(m.FindHandleByServerId(77), 0u);
}

// Random registrations and removals (ids from a small range, so they collide, 0 and the
// highest id among them) against std::map: every lookup and the walk in id order agree.
TEST_F(Manager, ServerIdsAgainstAMapModel) {
    std::mt19937 rng(91);
    std::map<uint32_t, ObjectHandle> model;
    const uint32_t ids[] = {0, 1, 2, 5, 9, 77, 1000, 65536, 0x7FFFFFFF, 0xFFFFFFFF};
    for (int step = 0; step < 3000; ++step) {
        const uint32_t id = ids[rng() % std::size(ids)];
        // No objects exist in this test; the handles 1 to 4 are plain numbers, which the id table
        // stores and returns without resolving them.
        const ObjectHandle h = 1 + rng() % 4;
        if (rng() % 3 == 0) {
            m.ForgetServerId(id, h);
            // Forgetting id 0 does nothing, even after id 0 was registered, so the model keeps its
            // entry too.
            if (id != 0)
                if (auto it = model.find(id); it != model.end() && it->second == h) model.erase(it);
        } else {
            m.RegisterServerId(id, h);
            model[id] = h;
        }
        for (uint32_t probe : ids) {
            const auto it = model.find(probe);
            ASSERT_EQ(m.FindHandleByServerId(probe), it == model.end() ? 0u : it->second) << "step " << step;
        }
        // With both end iterators given, std::equal also compares the lengths, so a leftover entry
        // fails. The order must be ascending as unsigned numbers, with 0xFFFFFFFF last.
        ASSERT_TRUE(std::equal(model.begin(), model.end(), m.ServerIds().begin(), m.ServerIds().end(),
                               [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }))
            << "step " << step;
    }
}

TEST_F(Manager, PickResultsOfADeletedObjectResolveToNothing) {
    CSprite* a = m.CreateBareObject(kHitClass, 0, 0, 0, 0, 0, kSpritePickable);
    CSprite* b = m.CreateBareObject(kHitClass, 0, 0, 0, 0, 0, kSpritePickable);
    m.CreateBareObject(kHitClass, 0, 0, 0, 0, 0, 0);  // not pickable
    EXPECT_EQ(m.PickAt(1, 1), a);
    EXPECT_EQ(m.GetPickCount(), 2);
    m.DeleteObject(a->handle);
    // Pick results keep their positions: the deleted first hit becomes null and b stays at index 1
    // instead of moving up. Index 2 lies past the count of two and gives null as well.
    EXPECT_EQ(m.GetPickResult(0), nullptr);
    EXPECT_EQ(m.GetPickResult(1), b);
    EXPECT_EQ(m.GetPickResult(2), nullptr);
}

TEST_F(Manager, DeleteAllExceptHandsBackTheKeptObject) {
    CSprite* kept = m.CreateBareObject(0x102, 0, 0, 0, 0, 0);
    Make(kept->handle);
    Make();
    m.mainPlayer = kept->handle;
    m.RegisterServerId(5, kept->handle);
    // Ownership passes to the caller. The kept object loses its slot, its server id, the main
    // player role and its places in the update and draw lists, but it stays in the character list
    // until it is destroyed.
    std::unique_ptr<CSprite> owned = m.DeleteAllExcept(kept);
    ASSERT_EQ(owned.get(), kept);
    EXPECT_EQ(m.GetObject(kept->handle), nullptr);
    EXPECT_EQ(m.mainPlayer, 0u);
    EXPECT_EQ(m.FindHandleByServerId(5), 0u);
    EXPECT_EQ(m.FreeSlotCount(), m.HighestSlot());
    EXPECT_EQ(m.updateList.head, nullptr);
    EXPECT_EQ(m.drawList.head, nullptr);
    EXPECT_EQ(m.charList.head, kept);
    owned.reset();  // leaves the character list (ASan would see a dangling link)
    EXPECT_EQ(m.charList.head, nullptr);
    EXPECT_NE(Make(), nullptr);
}

TEST_F(Manager, DeleteAllButHandleKeepsTheObjectInItsSlot) {
    CSprite* kept = m.CreateBareObject(0x102, 0, 0, 0, 0, 0);
    CSprite* child = Make(kept->handle);
    const ObjectHandle keptHandle = kept->handle, childHandle = child->handle;
    CSprite* other = Make();
    const ObjectHandle otherHandle = other->handle;
    Make(otherHandle);
    m.RegisterServerId(5, keptHandle);
    // Unlike DeleteAllExcept, this leaves the object in the manager: its handle, its child and its
    // server id stay valid, while the other parent goes. Handle 0 matches no object, so the later
    // call with 0 empties the table.
    m.DeleteAllButHandle(keptHandle);
    EXPECT_EQ(m.GetObject(keptHandle), kept);
    EXPECT_EQ(m.GetObject(childHandle), child);
    EXPECT_EQ(m.GetObject(otherHandle), nullptr);
    EXPECT_EQ(m.FindHandleByServerId(5), keptHandle);
    m.DeleteAllButHandle(0);
    EXPECT_EQ(m.GetObject(keptHandle), nullptr);
    EXPECT_EQ(m.FreeSlotCount(), m.HighestSlot());
    EXPECT_EQ(m.updateList.head, nullptr);
    EXPECT_EQ(m.drawList.head, nullptr);
}

TEST_F(Manager, OwnCharacterIsTheMainPlayerWhileItResolves) {
    std::string name = "stale";
    EXPECT_EQ(m.GetOwnCharacter(&name), 0u);  // none yet
    EXPECT_EQ(name, "");
    CSprite* own = Make();
    m.mainPlayer = own->handle;
    EXPECT_EQ(m.GetOwnCharacter(&name), own->handle);
    EXPECT_EQ(m.GetOwnCharacter(nullptr), own->handle);
    UiOwnCharacter answer;
    ASSERT_TRUE(m.AnswerOwnCharacter(&answer));
    // scriptUser carries the handle's number cast to a pointer, not the object's address, so it
    // must be cast back and resolved through GetObject.
    EXPECT_EQ(m.GetObject(static_cast<ObjectHandle>(reinterpret_cast<uintptr_t>(answer.scriptUser))), own);
    EXPECT_EQ(answer.name, nullptr);
    m.mainPlayer = own->handle + 0x10000;  // a stale handle of the same slot is nobody
    EXPECT_EQ(m.GetOwnCharacter(&name), 0u);
    m.mainPlayer = own->handle;
    m.DeleteObject(own->handle);
    EXPECT_EQ(m.GetOwnCharacter(&name), 0u);
    EXPECT_FALSE(m.AnswerOwnCharacter(&answer));
}

// A plain TEST without the fixture, because the manager has to be destroyed at the end of the
// inner block while the kept object lives on.
TEST(ManagerLifetime, AKeptObjectMayOutliveTheManager) {
    std::unique_ptr<CSprite> kept;
    {
        CSpriteManager m;
        m.Init();
        CSprite* s = m.CreateBareObject(2, 0, 0, 0, 0, 0, kSpritePickable);
        kept = m.DeleteAllExcept(s);
        ASSERT_EQ(kept.get(), s);
        EXPECT_EQ(kept->room, nullptr);
        CSprite* c = m.CreateBareObject(0x102, 0, 0, 0, 0, 0);
        std::unique_ptr<CSprite> character = m.DeleteAllExcept(c);
        EXPECT_EQ(character->room, &m);  // still in the character list
        // After the swap kept holds the 0x102 object, and the class 2 object is destroyed while
        // the manager still exists. The manager then goes first and must clear the room pointer of
        // what is left in its character list.
        kept.swap(character);
        character.reset();
    }
    EXPECT_EQ(kept->room, nullptr);  // the manager's lists let it go
}

// Random creations, deletions (directly and through the remove flag during the update pass),
// lookups and server ids against a std::map model.
TEST_F(Manager, RandomOperationsMatchAModel) {
    std::mt19937 rng(4321);
    std::map<ObjectHandle, CSprite*> live;
    // At most 30000 creations stay below the 65535 serials, so no handle repeats and a dead one
    // must stay unresolved to the end.
    std::vector<ObjectHandle> dead;
    std::map<uint32_t, ObjectHandle> ids;
    for (int step = 0; step < 30000; ++step) {
        const int op = static_cast<int>(rng() % 8);
        // The map is ordered by handle, not by address, so the fixed seed picks the same objects
        // on every run.
        auto pick = [&]() -> ObjectHandle {
            if (live.empty()) return 0;
            auto it = live.begin();
            std::advance(it, static_cast<long>(rng() % live.size()));
            return it->first;
        };
        // Three of eight operations create and two delete, so the live set grows by about one
        // object in eight steps, to some 3750, and the table grows several times on the way. An
        // empty set forces a creation, so the other branches have an object to pick.
        if (op <= 2 || live.empty()) {
            CSprite* s = Make();
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(live.count(s->handle), 0u);
            live[s->handle] = s;
        } else if (op == 3) {
            const ObjectHandle h = pick();
            m.DeleteObject(h);
            live.erase(h);
            dead.push_back(h);
            // The comma runs ForgetServerId before erase invalidates the iterator. Ids are dropped
            // by hand on both sides, so the comparison does not depend on what deletion does to
            // them.
            for (auto it = ids.begin(); it != ids.end();)
                it = it->second == h ? (m.ForgetServerId(it->first, h), ids.erase(it)) : std::next(it);
        } else if (op == 4) {
            const ObjectHandle h = pick();
            // The flag only marks the object; the update pass that follows deletes it.
            m.GetObject(h)->updateFlags |= kUpdateRemove;
            m.UpdateAll();
            live.erase(h);
            dead.push_back(h);
            for (auto it = ids.begin(); it != ids.end();)
                it = it->second == h ? (m.ForgetServerId(it->first, h), ids.erase(it)) : std::next(it);
        } else if (op == 5) {
            const uint32_t id = 1 + rng() % 50;
            const ObjectHandle h = pick();
            m.RegisterServerId(id, h);
            ids[id] = h;
        } else {
            for (int i = 0; i < 5 && !dead.empty(); ++i)
                ASSERT_EQ(m.GetObject(dead[rng() % dead.size()]), nullptr);
            const ObjectHandle h = pick();
            ASSERT_EQ(m.GetObject(h), live[h]);
            for (const auto& [id, holder] : ids) ASSERT_EQ(m.FindHandleByServerId(id), holder);
        }
    }
}

}  // namespace
