// The auto-play robot's supply steps, party invitations and pet answers through the VM: the
// supply gate, buying with its money limits, selling, discarding and depositing over test windows
// named by Lua globals, requests 11, 39, 40 and 60 against bytes packed by Python's struct, the
// party rules and the pet-aspect answer over a Petaspect record.
#include <algorithm>
#include <set>

#include "engine/core/engine.h"
#include "tests/client/world/script/autoplay_fixture.h"

using namespace autoplay_test;

namespace {

// Starts each test with the supply gate open: the Lua switch is 1 and safe code 0 answers 1. With
// the gate shut the steps answer 1 and send nothing, so a test expecting just a 1 would pass
// without its step having run.
class AutoPlaySupply : public AutoPlayWindowTest {
protected:
    void SetUp() override {
        AutoPlayWindowTest::SetUp();
        GetLuaObj()->SetGlobalInt("ENABLE_SUPPLYPROCESS", 1);
        links.safe[0] = 1;
    }
};

}  // namespace

// Natives 373 to 377 share one gate, which needs the switch on and a safe state of 1 or 2. Shut,
// it makes all five answer 1 with no request sent.
TEST_F(AutoPlaySupply, TheGateAnswersOneAndDoesNothing) {
    struct Case {
        int enable, safe;
        bool passes;
    } cases[] = {{0, 1, false}, {1, 0, false}, {1, 3, false}, {1, 1, true}, {1, 2, true}};
    for (const Case& c : cases) {
        GetLuaObj()->SetGlobalInt("ENABLE_SUPPLYPROCESS", c.enable);
        links.safe[0] = c.safe;
        links.requests.clear();
        // One script makes all five calls and returns one result for each, hence the size of 5
        // below.
        auto r = Run(Call(373, {I(1)}, 1) + Call(374, {I(1)}, 1) + Call(375, {I(1)}, 1) + Call(376, {I(2)}, 1) + Call(377, {I(1)}, 1));
        ASSERT_EQ(r.size(), 5u);
        if (!c.passes) {
            for (const auto& v : r) EXPECT_EQ(v.word, 1) << c.enable << " " << c.safe;
            EXPECT_TRUE(links.requests.empty());
        } else {
            EXPECT_FALSE(links.requests.empty());
        }
    }
    // The last case left the gate open, so the 0 comes from the missing character and differs from
    // the 1 of a shut gate.
    sprites.mainPlayer = 0;
    EXPECT_EQ(RunInt(Call(373, {I(1)}, 1)), 0) << "no own character";
}

// Ids and wanted counts are two lists paired by position. Native 373 with 2 buys what is missing
// and with 3 closes the sale window.
TEST_F(AutoPlaySupply, BuyingChecksTheMoneyAndPacksRequest39) {
    tables.NamedItem(1, "Gold", 0);
    tables.NamedItem(501, "Potion", 30);
    tables.NamedItem(502, "Elixir", 1000000000);
    SetInts("AS_INTLIST_TOBUYID", 10, {501, 502, 503});
    SetInts("AS_INTLIST_TOBUYNUM", 11, {5, 0, 2});
    Put(20, 501, 2);
    // The first purchase costs 3 * 30 = 90, well within this amount.
    SetMoney(1000);

    EXPECT_EQ(RunInt(Call(373, {I(2)}, 1)), 0) << "the sale window is closed";
    ASSERT_EQ(Requests(11).size(), 1u);
    EXPECT_EQ(AsText(Requests(11)[0].body), StructPack("B", "10"));
    Open("WND_NPCSALE");
    EXPECT_EQ(RunInt(Call(373, {I(2)}, 1)), 1);
    // The body expected below is the number of pairs, then id and count for each; 502 is left out
    // because 0 are wanted.
    ASSERT_EQ(Requests(39).size(), 1u);
    // Missing: 3 potions (5 wanted, 2 carried) and 2 of an item without a record (price 0).
    EXPECT_EQ(AsText(Requests(39)[0].body), StructPack("IIIII", "2, 501, 3, 503, 2"));

    // A total above the money: text 338 and nothing sent; money covering a total above
    // 2,000,000,000: text 343.
    links.requests.clear();
    // Now 3 * 30 + 3 * 1,000,000,000 = 3,000,000,090, which is also beyond a signed 32-bit int, so
    // a total wrapped to a negative number would fail this check.
    SetInts("AS_INTLIST_TOBUYNUM", 11, {5, 3, 2});
    EXPECT_EQ(RunInt(Call(373, {I(2)}, 1)), 1);
    EXPECT_TRUE(Requests(39).empty());
    EXPECT_EQ(links.systemTexts.back(), 338);
    SetInts("AS_INTLIST_TOBUYNUM", 11, {5, 2, 2});  // 2,000,000,090
    // The largest int32 covers 2,000,000,090, so only the fixed limit can refuse the purchase.
    SetMoney(2147483647);
    EXPECT_EQ(RunInt(Call(373, {I(2)}, 1)), 1);
    EXPECT_TRUE(Requests(39).empty());
    EXPECT_EQ(links.systemTexts.back(), 343);

    // A list of 20,000 entries no longer fits one message: nothing is sent.
    std::vector<int> ids(20000), counts(20000, 1);
    // These ids have no records and so no price, which leaves the size as the reason for refusal:
    // 4 bytes plus 20,000 pairs of 8 make 160,004 bytes.
    for (int i = 0; i < 20000; ++i) ids[static_cast<size_t>(i)] = 100000 + i;
    SetInts("AS_INTLIST_TOBUYID", 10, ids);
    SetInts("AS_INTLIST_TOBUYNUM", 11, counts);
    EXPECT_EQ(RunInt(Call(373, {I(2)}, 1)), 1);
    EXPECT_TRUE(Requests(39).empty());

    EXPECT_EQ(RunInt(Call(373, {I(3)}, 1)), 1);
    EXPECT_EQ(links.destroyed, std::vector<std::string>{"WND_NPCSALE"});
}

// Native 371 answers 1 when there is nothing to buy, either because buying is off or because
// enough is carried, and 0 when something is short.
TEST_F(AutoPlaySupply, NeedsBuyComparesTheCarriedCounts) {
    tables.NamedItem(501, "Potion", 30);
    SetInts("AS_INTLIST_TOBUYID", 10, {501});
    SetInts("AS_INTLIST_TOBUYNUM", 11, {3});
    EXPECT_EQ(RunInt(Call(371, {}, 1)), 1) << "buying is off";
    SetBool("AS_BOL_ISBUYITEM", 12, true);
    EXPECT_EQ(RunInt(Call(371, {}, 1)), 0);
    // Exactly the 3 wanted: an equal count is enough.
    Put(21, 501, 3);
    EXPECT_EQ(RunInt(Call(371, {}, 1)), 1);
}

// Names and kinds are lists paired by position: kind 1 is deposited, 2 sold, 3 discarded. Five
// items differ in kind, quality and flags, so each step has to pick its own slots and leave the
// others alone.
TEST_F(AutoPlaySupply, SellingDiscardingAndDepositingFollowTheLists) {
    tables.NamedItem(1, "Gold", 0);
    ItemDefine& junk = tables.NamedItem(601, "Bone", 0);
    junk.recycle = 7;
    ItemDefine& ore = tables.NamedItem(602, "Ore", 0);
    ore.recycle = 100, ore.type = 26, ore.flag = 0x10000000;
    ItemDefine& gem = tables.NamedItem(603, "Gem", 0);
    gem.quality_color = 2;
    ItemDefine& bound = tables.NamedItem(604, "Ring", 0);
    // Same quality as the gem but flagged, so the deposit step must pass over it even while gold
    // items are asked for.
    bound.quality_color = 2, bound.flag = 0x1000000;
    tables.NamedItem(605, "Rag", 0);
    // Eight different bytes in the serial reveal a truncated or wrongly ordered 64-bit field in
    // request 40.
    Put(20, 601, 4, 0x1122334455667788ull);
    Put(21, 602, 50, 0x99);
    Put(22, 603, 1);
    Put(23, 604, 1);
    Put(24, 605, 2);
    SetMoney(100);
    // The names are read from the items in the slots, so the Put calls have to come first.
    SetTexts("AS_STRLIST_TODISCARD", 20, {GetItemDisplayName(own->GetItem(20)), GetItemDisplayName(own->GetItem(21)),
                                           GetItemDisplayName(own->GetItem(24))});
    SetInts("AS_INTLIST_TODISCARD", 21, {2, 2, 3});

    EXPECT_EQ(RunInt(Call(374, {I(1)}, 1)), 1);
    // Only the rag in slot 24 has kind 3.
    EXPECT_EQ(links.itemCommands, (std::vector<std::vector<int>>{{24, 605}}));

    EXPECT_EQ(RunInt(Call(375, {I(1)}, 1)), 0) << "no message window: the walk goes on";
    Open("WND_MESSAGE");
    EXPECT_EQ(RunInt(Call(375, {I(1)}, 1)), 1);
    Open("WND_NPCSALE");
    EXPECT_EQ(RunInt(Call(375, {I(2)}, 1)), 1);
    ASSERT_EQ(Requests(40).size(), 1u);
    // Count of entries, then serial and count for each: 4 + 2 * 12 = 28 bytes without padding. The
    // gem and the ring are not on the list, and the rag has another kind.
    EXPECT_EQ(AsText(Requests(40)[0].body), StructPack("IQIQI", "2, 0x1122334455667788, 4, 0x99, 50"));
    // Room for just 1 more below the limit, so the proceeds of this sale cannot fit.
    SetMoney(1999999999);
    links.requests.clear();
    EXPECT_EQ(RunInt(Call(375, {I(2)}, 1)), 1);
    EXPECT_TRUE(Requests(40).empty()) << "the money would pass 2,000,000,000";
    EXPECT_EQ(links.systemTexts.back(), 766);

    // Deposits: listed kind 1 only, gold items while asked, never flagged ones or other kinds.
    SetInts("AS_INTLIST_TODISCARD", 21, {1, 2, 3});
    SetBool("AS_BOL_ISDEPOSITGOLDITEM", 22, true);
    EXPECT_EQ(RunInt(Call(376, {I(3)}, 1)), 0) << "the bank window is closed";
    Open("WND_BANK");
    EXPECT_EQ(RunInt(Call(376, {I(3)}, 1)), 1);
    // Slot 20 comes in through its new kind 1 and slot 22 through the gold setting. Slot 21 has
    // kind 2, slot 23 is flagged and slot 24 has kind 3.
    EXPECT_EQ(links.bank, (std::vector<std::vector<int>>{{20, -1, 0}, {22, -1, 0}}));
    EXPECT_EQ(RunInt(Call(376, {I(4)}, 1)), 1);
    EXPECT_EQ(links.net.back(), (std::vector<int>{18, 0}));

    links.requests.clear();
    Open("WND_REPAIR");
    // RunInt checks only the answer of the second call; what the two calls send is checked below.
    EXPECT_EQ(RunInt(Call(377, {I(2)}, 1) + Call(377, {I(3)}, 1)), 1);
    ASSERT_EQ(Requests(60).size(), 1u);
    EXPECT_TRUE(Requests(60)[0].body.empty());
    EXPECT_EQ(links.net.back(), (std::vector<int>{34, 0}));
}

TEST_F(AutoPlaySupply, PartyInvitationsFollowTheRules) {
    // Names beginning with GM in any case are never invited.
    for (const char* name : {"GMx", "Gmx", "gmx", "gMx"}) Run(Call(471, {I(1), S(name)}, 0));
    EXPECT_TRUE(links.invites.empty());
    // The first argument is passed on as the value of the invitation.
    Run(Call(471, {I(2), S("Friend")}, 0));
    EXPECT_EQ(links.invites, (std::vector<std::pair<std::string, int>>{{"Friend", 2}}));

    // Random invitations: players in view in server-id order, from a random start.
    links.invites.clear();
    std::vector<CNetObject*> players;
    // Twelve players, of whom one is passed over, leave eleven candidates, so the limit of eight
    // is what ends the invitations.
    for (int i = 0; i < 12; ++i) {
        auto* p = dynamic_cast<CNetObject*>(sprites.CreateBareObject(0x80000102, 0, 0, 0, 0, 0));
        ASSERT_NE(p, nullptr);
        std::snprintf(p->name, sizeof p->name, "P%02d", i);
        p->SetServerId(100 + i);
        players.push_back(p);
    }
    own->SetServerId(50);
    players[3]->status = 0x80000000u;  // passed over
    // The seed makes the run repeatable; the checks use only counts and names, so they hold for
    // any starting player.
    RandomSeed(77);
    Run(Call(471, {I(0), S("")}, 0));
    EXPECT_EQ(links.invites.size(), 8u) << "outside a party eight invitations";
    std::set<std::string> names;
    for (const auto& [n, v] : links.invites) names.insert(n);
    // Eight different names: nobody is invited twice.
    EXPECT_EQ(names.size(), 8u);
    EXPECT_FALSE(names.count("P03"));

    // In a party only the leader invites; 8 - 2 x entries, but 4 with 3 entries.
    own->groupValue = 9;
    links.leaderId = 8;
    links.invites.clear();
    Run(Call(471, {I(0), S("")}, 0));
    EXPECT_TRUE(links.invites.empty()) << "not the leader";
    // Equal to the own groupValue, which makes the own character the leader.
    links.leaderId = 9;
    links.AddMember(101, "P01");
    links.AddMember(102, "P02");
    links.AddMember(104, "P04");
    Run(Call(471, {I(0), S("")}, 0));
    // The formula alone would give 8 - 2 * 3 = 2; three entries are the exception. Eight
    // candidates remain after the three members and the skipped player, so 4 is the limit and not
    // a shortage.
    EXPECT_EQ(links.invites.size(), 4u);
    for (const auto& [n, v] : links.invites) EXPECT_TRUE(n != "P01" && n != "P02" && n != "P04") << n;
    links.invites.clear();
    Run(Call(471, {I(0), S("P01")}, 0));
    EXPECT_TRUE(links.invites.empty()) << "already a member";
    // 8 - 2 * 4 = 0, and the full party also stops an invitation by name.
    links.AddMember(105, "P05");
    Run(Call(471, {I(0), S("Friend")}, 0));
    EXPECT_TRUE(links.invites.empty()) << "four entries";

    // Answers: only the named inviter is accepted; a decline needs no name.
    links.party.clear(), links.leaderId = 0;
    links.inviterName = "Boss", links.inviterId = 4242;
    Run(Call(472, {I(0), S("Boss")}, 0));
    EXPECT_TRUE(links.groupCommands.empty()) << "no invitation window";
    links.attachedTo = own->handle;
    // The wrong name sends nothing, the right one sends command 1 with the inviter's id, and 477
    // declines with command 7. The decline still finds the window because the fake leaves it
    // attached.
    Run(Call(472, {I(0), S("Other")}, 0) + Call(472, {I(0), S("Boss")}, 0) + Call(477, {}, 0));
    EXPECT_EQ(links.groupCommands, (std::vector<std::vector<int>>{{1, 4242}, {7, 0}}));
    EXPECT_EQ(links.detached.size(), 2u);
}

// The rank picks from the three aspect values in ascending order; the answer is the position of
// the chosen aspect in the record, sent as pet command 4 plus that position.
TEST_F(AutoPlaySupply, PetQuestionsAreAnsweredByRank) {
    auto& aspect = native_test::NativeTables::Add<PetaspectDefine>(kPetaspectTable, 12);
    aspect.aspect1 = 5, aspect.aspect2 = -3, aspect.aspect3 = 0;
    auto* pet = dynamic_cast<CCharObject*>(sprites.CreateBareObject(0x80000002, 0, 0, 0, 0, 0));
    ASSERT_NE(pet, nullptr);
    pet->SetServerId(900);
    // Ties the character to the own player by server id, so it has to equal the id set on the pet.
    links.ownPetServerId = 900;
    // A Lua function defined here counts its calls, which shows whether the native closes the
    // question window.
    ASSERT_TRUE(ui_->RunLua("CALLED = 0 function DestroyAskAspectWnd() CALLED = CALLED + 1 end"));
    // Ascending values: -3 (answer 1), 0 (answer 2), 5 (answer 0).
    struct Case {
        // Rank 1 picks -3, the second aspect, so position 1 and command 5; rank 3 picks 5, the
        // first aspect, so command 4.
        int rank, command;
    } cases[] = {{1, 5}, {2, 6}, {3, 4}};
    int calls = 0;
    for (const Case& c : cases) {
        // Set again for every case because the native clears it.
        links.petQuestion = 12;
        Run(Call(474, {I(c.rank)}, 0));
        EXPECT_EQ(links.petQuestion, 0);
        EXPECT_EQ(links.petCommands.back(), c.command) << c.rank;
        EXPECT_EQ(GetLuaObj()->GetGlobalInt("CALLED"), ++calls);
    }
    links.petCommands.clear();
    links.petQuestion = 12;
    Run(Call(474, {I(0)}, 0));
    EXPECT_EQ(links.petQuestion, 0) << "rank 0 clears the question";
    links.petQuestion = 13;  // no record
    Run(Call(474, {I(1)}, 0));
    Run(Call(474, {I(1)}, 0));  // no question
    EXPECT_TRUE(links.petCommands.empty());
    // Still the 3 from the loop: rank 0, a question without a record and no question at all leave
    // the window function uncalled.
    EXPECT_EQ(GetLuaObj()->GetGlobalInt("CALLED"), calls);
}
