// The card game (kind 3): classification and comparison of hands as pure functions, a sweep
// over every five-card selection of three dealt hands, and the game through the stage proc's
// message 31 and its window: selecting cards and the play button, playing and passing, the
// table's positions, the player count's guard, the deal results.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "client/progression/minigame/card_game.h"
#include "client/ui/wnd/wnd_manager.h"
#include "tests/client/progression/minigame/mini_game_fixture.h"

namespace card_game_test {

using namespace mini_game_fixture;

// Cards written as suit and rank pairs.
std::vector<PlayingCard> Cards(std::initializer_list<std::pair<int, int>> list) {
    // Order is kept as written. The cases below list their cards by ascending rank, the order in
    // which a sorted hand yields a selection.
    std::vector<PlayingCard> out;
    for (auto [suit, rank] : list) out.push_back({suit, rank});
    return out;
}
// Fills the slots from the front and leaves the rest as default cards, so a single is one pair
// plus four empty slots. The list must hold at most five pairs, because the index is not checked
// against the array.
std::array<PlayingCard, 5> Five(std::initializer_list<std::pair<int, int>> list) {
    std::array<PlayingCard, 5> out{};
    size_t i = 0;
    for (auto [suit, rank] : list) out[i++] = {suit, rank};
    return out;
}

// Runs ClassifyCards over hand-written selections. Several cases come in mirrored pairs, such as
// four then one and one then four, because with cards sorted by rank the odd card can stand at
// either end.
TEST(CardRules, ClassifiesTheSelection) {
    struct Case {
        const char* what;
        std::vector<PlayingCard> cards;
        int32_t type;
    };
    // Ranks run from 0 to 12 and suits from 0 to 3. The six-card case is a run in one suit, so
    // only its size can make it no hand. The case 0, 1, 10, 11, 12 shows that a straight does not
    // wrap round in general: 0 joins the high end only behind 9 to 12.
    const Case cases[] = {
        {"nothing", {}, kNoHand},
        {"a single", Cards({{2, 7}}), kSingle},
        {"a pair", Cards({{0, 7}, {3, 7}}), kPair},
        {"two ranks", Cards({{0, 7}, {0, 8}}), kNoHand},
        {"three of a rank", Cards({{0, 7}, {1, 7}, {2, 7}}), kNoHand},
        {"four of a rank alone", Cards({{0, 7}, {1, 7}, {2, 7}, {3, 7}}), kNoHand},
        {"a straight", Cards({{0, 3}, {2, 4}, {1, 5}, {0, 6}, {3, 7}}), kStraight},
        {"a straight starting with 1", Cards({{0, 1}, {2, 2}, {1, 3}, {0, 4}, {3, 5}}), kStraight},
        {"a straight starting with 0", Cards({{0, 0}, {2, 1}, {1, 2}, {0, 3}, {3, 4}}), kStraight},
        {"the straight 0, 9, 10, 11, 12", Cards({{1, 0}, {2, 9}, {1, 10}, {0, 11}, {3, 12}}), kStraight},
        {"8 to 12", Cards({{1, 8}, {2, 9}, {1, 10}, {0, 11}, {3, 12}}), kStraight},
        {"a straight flush", Cards({{2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}}), kStraightFlush},
        {"0, 9, 10, 11, 12 in one suit", Cards({{1, 0}, {1, 9}, {1, 10}, {1, 11}, {1, 12}}), kStraightFlush},
        {"a flush that is no straight", Cards({{3, 0}, {3, 2}, {3, 4}, {3, 6}, {3, 8}}), kNoHand},
        {"0, 1, 10, 11, 12 is no straight", Cards({{1, 0}, {2, 1}, {1, 10}, {0, 11}, {3, 12}}), kNoHand},
        {"four, then one", Cards({{0, 5}, {1, 5}, {2, 5}, {3, 5}, {0, 8}}), kFourOfAKind},
        {"one, then four", Cards({{0, 2}, {0, 8}, {1, 8}, {2, 8}, {3, 8}}), kFourOfAKind},
        {"a pair, then three", Cards({{0, 4}, {1, 4}, {0, 7}, {1, 7}, {2, 7}}), kFullHouse},
        {"three, then a pair", Cards({{0, 4}, {1, 4}, {2, 4}, {1, 7}, {2, 7}}), kFullHouse},
        {"two pairs", Cards({{0, 3}, {1, 3}, {0, 5}, {1, 5}, {2, 9}}), kNoHand},
        {"three and two singles", Cards({{0, 3}, {1, 3}, {2, 3}, {1, 5}, {2, 9}}), kNoHand},
        {"six cards", Cards({{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}), kNoHand},
    };
    for (const Case& c : cases) {
        // The trace adds the case's description to a failure message, which would otherwise show
        // only two type numbers.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassifyCards(c.cards), c.type);
    }
}

// Compares hands of the same type. By the cases below, rank strength runs 1, 0, 12, 11 and so on
// down to 2, and on equal ranks the lower suit wins. An identical card does not beat itself, so
// the comparison is strict.
TEST(CardRules, BeatingTheTable) {
    struct Case {
        const char* what;
        int32_t type;
        // The hand being played is a and the one on the table is t; swapping them turns most
        // expectations round.
        std::array<PlayingCard, 5> a, t;
        bool beats;
    };
    // Only the first slot matters for a single; the other four stay default cards.
    const auto s = [](int suit, int rank) { return Five({{suit, rank}}); };
    // Builds five consecutive ranks in which only the first and last suits can be chosen; the
    // three between are suit 1. For example, run(3, 1) gives (3,1) (1,2) (1,3) (1,4) (0,5). This
    // lets a case set the first suit against the fifth and show which one decides.
    const auto run = [](int firstSuit, int first, int lastSuit = 0) {
        std::array<PlayingCard, 5> out{};
        for (int k = 0; k < 5; ++k) out[size_t(k)] = {k == 0 ? firstSuit : k == 4 ? lastSuit : 1, first + k};
        return out;
    };
    // The fifth card is fixed at suit 0, rank 12, so two such hands differ only in their first
    // suit and nothing else can decide between them.
    const auto top = [](int firstSuit) { return Five({{firstSuit, 0}, {1, 9}, {2, 10}, {3, 11}, {0, 12}}); };
    // With equal fifth ranks, run(3, 3, 0) must beat run(0, 3, 2): the first suits, 3 against 0,
    // would say the opposite, so the case holds only if the fifth suit decides. In a sorted full
    // house or four the third card always belongs to the larger group, which is why comparing it
    // is enough: 4 4 7 7 7 and 4 4 4 7 7 have 7 and 4 there.
    const Case cases[] = {
        {"rank 1 is the strongest", kSingle, s(3, 1), s(0, 0), true},
        {"rank 0 beats 12", kSingle, s(3, 0), s(0, 12), true},
        {"rank 2 is the weakest", kSingle, s(0, 2), s(3, 3), false},
        {"equal ranks: the lower suit wins", kSingle, s(0, 5), s(1, 5), true},
        {"equal ranks: a higher suit loses", kSingle, s(2, 5), s(1, 5), false},
        {"the same card does not beat itself", kSingle, s(1, 5), s(1, 5), false},
        {"pairs by their first card", kPair, Five({{0, 9}, {3, 9}}), Five({{1, 9}, {2, 9}}), true},
        {"a pair of 2 loses to one of 3", kPair, Five({{0, 2}, {1, 2}}), Five({{2, 3}, {3, 3}}), false},
        {"full houses by the third card", kFullHouse, Five({{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}}),
         Five({{0, 3}, {1, 3}, {0, 9}, {1, 9}, {2, 9}}), true},
        {"a weaker three loses", kFullHouse, Five({{0, 4}, {1, 4}, {0, 7}, {1, 7}, {2, 7}}),
         Five({{0, 9}, {1, 9}, {2, 9}, {0, 3}, {1, 3}}), false},
        {"fours by the third card", kFourOfAKind, Five({{0, 2}, {0, 8}, {1, 8}, {2, 8}, {3, 8}}),
         Five({{0, 5}, {1, 5}, {2, 5}, {3, 5}, {0, 9}}), true},
        {"a straight from 1 beats 8 to 12", kStraight, run(3, 1), run(0, 8), true},
        {"a straight from 1 beats the top straight", kStraight, run(3, 1), top(0), true},
        {"from 1 against from 1: the lower first suit", kStraight, run(0, 1), run(2, 1), true},
        {"from 1 against from 1: a higher first suit loses", kStraight, run(2, 1), run(0, 1), false},
        {"the top straight loses to one from 1", kStraight, top(0), run(3, 1), false},
        {"the top straight beats 3 to 7", kStraight, top(3), run(0, 3), true},
        {"the top straight beats 0 to 4", kStraight, top(3), run(0, 0), true},
        {"top against top: the lower first suit", kStraightFlush, top(1), top(2), true},
        {"top against top: a higher first suit loses", kStraightFlush, top(2), top(1), false},
        {"3 to 7 loses to one from 1", kStraight, run(0, 3), run(3, 1), false},
        {"3 to 7 loses to the top straight", kStraight, run(0, 3), top(3), false},
        {"4 to 8 beats 3 to 7", kStraight, run(3, 4), run(0, 3), true},
        {"0 to 4 loses to 3 to 7", kStraight, run(0, 0), run(3, 3), false},
        {"equal fifth ranks: the lower fifth suit", kStraight, run(3, 3, 0), run(0, 3, 2), true},
        {"equal fifth ranks: a higher fifth suit loses", kStraight, run(0, 3, 2), run(3, 3, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BeatsTable(c.type, c.a, c.t), c.beats);
    }
}

// Checks the rule that combines the table's type, the selection's type and the opening flag. By
// these cases a four or a straight flush may go onto a weaker type, while other types must match
// the table and beat it.
TEST(CardRules, ThePlayButtonRule) {
    struct Case {
        const char* what;
        // The opening field stands for the opening card's condition: when it is false, even a
        // valid pair on an empty table is refused.
        int32_t table, selection;
        bool opening;
        bool allowed;
    };
    // The selected cards beat the table when types agree.
    const std::array<PlayingCard, 5> a = Five({{0, 1}}), t = Five({{0, 3}});
    // Both hands are the same in each case, rank 1 against rank 3, so the rows differ only in
    // types and flag. The rows with unequal types are therefore decided by the types and not by
    // the cards.
    const Case cases[] = {
        {"a free lead", kNoHand, kSingle, true, true},
        {"a free lead without the held opening card", kNoHand, kPair, false, false},
        {"nothing selected on a free lead", kNoHand, kNoHand, true, false},
        {"the same type that beats", kSingle, kSingle, true, true},
        {"another type", kSingle, kPair, true, false},
        {"a straight flush onto a four", kFourOfAKind, kStraightFlush, true, true},
        {"a straight flush onto a single", kSingle, kStraightFlush, true, true},
        {"a four onto a full house", kFullHouse, kFourOfAKind, true, true},
        {"a four onto a straight flush", kStraightFlush, kFourOfAKind, true, false},
        {"a full house onto a four", kFourOfAKind, kFullHouse, true, false},
        {"a straight onto a full house", kFullHouse, kStraight, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlayAllowed(c.table, c.selection, c.opening, a, t), c.allowed);
    }
    // Here the hands are swapped, so rank 3 is played onto rank 1. The types agree and the refusal
    // can come only from the comparison.
    EXPECT_FALSE(PlayAllowed(kSingle, kSingle, true, t, a)) << "the same type that does not beat";
}

// Every five-card selection of three dealt hands (1,287 each): the type agrees with the ranks'
// and suits' own shape, counted here without the game's rules.
TEST(CardRules, EveryFiveCardSelectionOfThreeHands) {
    std::vector<int> deck(52);
    for (int v = 0; v < 52; ++v) deck[size_t(v)] = v;
    // A fixed seed makes each run with the same standard library deal the same hands, so a failing
    // hand and mask can be reproduced.
    std::mt19937 random(1234);
    std::shuffle(deck.begin(), deck.end(), random);
    int selections = 0;
    std::map<int32_t, int> seen;
    for (int h = 0; h < 3; ++h) {
        std::vector<PlayingCard> hand;
        for (int k = 0; k < 13; ++k) hand.push_back(CardOfValue(deck[size_t(13 * h + k)]));
        // Sorting by suit first and then stably by rank leaves equal ranks in suit order: (2,7)
        // (0,7) (1,3) becomes (1,3) (0,7) (2,7). Reversing the two sorts would order the hand by
        // suit instead.
        std::stable_sort(hand.begin(), hand.end(), [](auto& x, auto& y) { return x.suit < y.suit; });
        std::stable_sort(hand.begin(), hand.end(), [](auto& x, auto& y) { return x.rank < y.rank; });
        // Each bit of the mask stands for one position of the hand. Of the 8192 masks, those with
        // exactly five bits set number 13 over 5, which is 1287.
        for (int mask = 0; mask < (1 << 13); ++mask) {
            if (__builtin_popcount(unsigned(mask)) != 5) continue;
            std::vector<PlayingCard> pick;
            // Walking the positions upwards keeps the selection in the hand's sorted order.
            for (int k = 0; k < 13; ++k)
                if (mask >> k & 1) pick.push_back(hand[size_t(k)]);
            ++selections;
            std::map<int, int> byRank;
            std::set<int> suits;
            for (const PlayingCard& c : pick) {
                ++byRank[c.rank];
                suits.insert(c.suit);
            }
            // Holds how often each rank occurs, sorted so that the position of the groups does not
            // matter: 4 4 7 7 7 and 4 4 4 7 7 both give {2, 3}.
            std::vector<int> shape;
            for (auto [rank, n] : byRank) shape.push_back(n);
            std::sort(shape.begin(), shape.end());
            // Five different ranks whose highest and lowest lie 4 apart can only be a run, for
            // example 3 to 7. Without the size check 3 3 3 7 7 would pass as well.
            bool consecutive = byRank.size() == 5 && byRank.rbegin()->first - byRank.begin()->first == 4;
            // The one straight that the distance test misses, since its ranks 0 and 12 lie 12
            // apart.
            const bool top = byRank.size() == 5 && byRank.count(0) && byRank.count(9) && byRank.count(10) &&
                             byRank.count(11) && byRank.count(12);
            const int32_t type = ClassifyCards(pick);
            ++seen[type];
            SCOPED_TRACE(testing::Message() << "hand " << h << " selection " << mask);
            // Straights are tested before the shapes, and suits only tell the two straight types
            // apart. A flush without a run has five single ranks and falls through to no hand.
            if (consecutive || top) EXPECT_EQ(type, suits.size() == 1 ? kStraightFlush : kStraight);
            else if (shape == std::vector<int>{1, 4}) EXPECT_EQ(type, kFourOfAKind);
            else if (shape == std::vector<int>{2, 3}) EXPECT_EQ(type, kFullHouse);
            else EXPECT_EQ(type, kNoHand);
            if (type == kStraightFlush) EXPECT_EQ(suits.size(), 1u);
        }
    }
    // Guards the sweep itself: a wrong mask loop or a short hand would otherwise let the test pass
    // after checking too little.
    EXPECT_EQ(selections, 3 * 1287);
    EXPECT_GT(seen[kNoHand], 0);
}

// Drives a card game by sending the server's messages and reading back its state, controls and
// pictures. The usual order is Begin, Totals, Deal, then Played for each play and Results at the
// end; the tests also break that order to show what is ignored.
class CardGame : public TableGames {
protected:
    // The cast is unchecked, so it may be used only while a game of kind 3 exists, that is after
    // Begin and before the game is closed with message 4.
    CMiniGame03& Cards3() { return *static_cast<CMiniGame03*>(Game()); }
    // A game of n players (this client, Wren, Rook, Finch in seat order).
    void Begin(int players) {
        // There are four names, so Begin can be called with at most four players.
        const char* names[] = {"Aster", "Wren", "Rook", "Finch"};
        std::string list;
        // Ids count up from 1001 in seat order, which puts this client, own_id 1001, at seat 0 in
        // these tests.
        for (int i = 0; i < players; ++i)
            list += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(1001 + i) + ", \"name\": \"" + names[i] + "\"}";
        Step(3, "\"own_id\": 1001, \"kind\": 3, \"players\": [" + list + "]");
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_NE(Game(), nullptr);
    }
    void Totals(std::vector<int> totals) { Step(25, "\"totals\": " + Json(totals)); }
    void Deal(int turn, std::vector<int> cards) { Step(26, "\"turn\": " + std::to_string(turn) + ", \"cards\": " + Json(cards)); }
    // The turn is the seat that plays next, so the play belongs to the seat before it: turn 1
    // reports a play of seat 0. A pass is sent as kNoHand without cards.
    void Played(int turn, int type, std::vector<int> cards, int newTrick = 0, int over = 0) {
        // The message carries five values in any case; -1 fills the unused ones, so {14} becomes
        // 14, -1, -1, -1, -1 and a pass is five times -1.
        cards.resize(5, -1);
        Step(27, "\"game_over\": " + std::to_string(over) + ", \"new_trick\": " + std::to_string(newTrick) +
                     ", \"turn\": " + std::to_string(turn) + ", \"type\": " + std::to_string(type) +
                     ", \"cards\": " + Json(cards));
    }
    void Results(std::vector<int> changes) { Step(28, "\"changes\": " + Json(changes)); }
    static std::string Json(const std::vector<int>& values) {
        std::string out = "[";
        for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
        return out + "]";
    }
    // Selecting is a toggle: a second call for the same position takes the card back.
    void Select(int position) { Cards3().Press(MiniGamePress::SelectCard, 0, position); }
    // A lifted card is seen by its smaller top value. A played card has no control any more, and
    // -1 stands for that.
    int Top(int position) {
        CWndBase* w = Control(9021 + position);
        return w ? w->top : -1;
    }
    int Count(int32_t objectId) {
        int n = 0;
        for (const MiniGamePicture& p : Game()->Pictures()) n += p.objectId == objectId;
        return n;
    }
    bool Has(int32_t objectId, int x, int y) {
        for (const MiniGamePicture& p : Game()->Pictures())
            if (p.objectId == objectId && p.x == x && p.y == y) return true;
        return false;
    }
};

// The hand of the deal below in hand order: (suit, rank) 0,0 1,0 2,0 3,0 3,2 (card 41) 0,5 1,5
// 2,5 3,5 0,7 1,7 2,7 3,7.
const std::vector<int> kHand = {41, 0, 13, 26, 39, 5, 18, 31, 44, 7, 20, 33, 46};

TEST_F(CardGame, SelectingCardsAndThePlayButton) {
    Begin(2);
    Totals({100000, 100000});
    EXPECT_TRUE(Cards3().started());
    // The hand is not dealt yet, so the press must leave no selection behind that would show up
    // after the deal.
    Select(4);
    EXPECT_FALSE(Cards3().Selected(4)) << "no selection before the deal";
    Deal(0, kHand);
    // Card 41 comes first in the deal but lands at position 4, as the hand is sorted by rank and
    // then suit. A card's value is 13 times its suit plus its rank: 41 = 3 * 13 + 2.
    EXPECT_EQ(Cards3().hand()[4], (PlayingCard{3, 2}));
    // Controls count by position and icons by card value, both from 9021: position 4 is control
    // 9025, and its icon is 9062.
    EXPECT_EQ(IconOf(9025), 9021 + 41);
    EXPECT_EQ(IconOf(9021), 9021);
    EXPECT_FALSE(Cards3().openingCardFlag()) << "card 41 is held";
    // Kept as the reference height: selected cards rise 12 pixels and must return to exactly this
    // value.
    const int resting = Top(0);
    // A free lead: without card 41 the play button stays off.
    Select(0);
    EXPECT_EQ(Top(0), resting - 12);
    EXPECT_EQ(Cards3().selectionType(), kSingle);
    EXPECT_FALSE(Enabled(9013));
    Select(1);
    EXPECT_EQ(Cards3().selectionType(), kPair);
    EXPECT_FALSE(Enabled(9013));
    // Card 41 is now selected, but together with the two cards of rank 0 it forms no hand, so the
    // button stays off for another reason than before.
    Select(4);
    EXPECT_EQ(Cards3().selectionType(), kNoHand);
    EXPECT_FALSE(Enabled(9013));
    Select(0);
    Select(1);
    EXPECT_EQ(Top(0), resting) << "unselected, the card is back";
    EXPECT_EQ(Cards3().selectionType(), kSingle);
    EXPECT_TRUE(Cards3().openingCardFlag());
    EXPECT_TRUE(Enabled(9013)) << "card 41 alone";
    // Five at most; unselecting always works.
    for (int p : {5, 6, 7, 8}) Select(p);
    EXPECT_EQ(Cards3().selectedPositions(), (std::array<int32_t, 5>{4, 5, 6, 7, 8}));
    EXPECT_EQ(Cards3().selectionType(), kFourOfAKind) << "card 41 and the four 5s";
    EXPECT_TRUE(Enabled(9013));
    // All five places are taken, so a sixth card is refused and does not rise.
    Select(9);
    EXPECT_FALSE(Cards3().Selected(9));
    EXPECT_EQ(Top(9), resting);
    // The same presses now unselect, leaving card 41 at the front and -1 in the freed places.
    for (int p : {5, 6, 7, 8}) Select(p);
    EXPECT_EQ(Cards3().selectedPositions(), (std::array<int32_t, 5>{4, -1, -1, -1, -1}));
    // Positions a script may give that are no card of the hand.
    for (int p : {13, -1, 1000}) {
        Select(p);
        EXPECT_EQ(Cards3().selectedPositions(), (std::array<int32_t, 5>{4, -1, -1, -1, -1}));
    }
    // Playing card 41: the request, the hand's windows closing up.
    f.ForgetRequests();
    // Position 5 is the right-hand neighbour of the card about to be played; its left edge shows
    // whether the gap closes.
    const int left5 = Control(9026)->left;
    Cards3().Press(MiniGamePress::ConfirmSelection, 0, 0);
    // The request names card values, not positions, and pads them with -1. The opening play goes
    // out with free_lead 0, unlike the lead after all others passed.
    EXPECT_EQ(Sent(), std::vector<std::string>{
                          R"({"cards": [41, -1, -1, -1, -1], "command": "play cards", "free_lead": 0, "sub_command": 25, "type": 1})"});
    EXPECT_EQ(Control(9025), nullptr);
    EXPECT_EQ(Control(9026)->left, left5 - 13);
    EXPECT_FALSE(Enabled(9013));
    EXPECT_FALSE(Enabled(9014));
    // Positions do not move up after a play: 4 stays empty and the remaining cards keep their
    // numbers, so later presses still mean the same cards.
    Select(4);
    EXPECT_FALSE(Cards3().Selected(4)) << "a played card is no longer in the hand";
}

// All others pass: on its turn the client sees its own cards still on the table, clears it,
// disables pass and leads freely.
TEST_F(CardGame, AfterAllOthersPassTheClientLeadsFreely) {
    // Two and three players differ in how many passes are needed before the turn returns.
    for (int players : {2, 3}) {
        SCOPED_TRACE(players);
        Begin(players);
        Totals(std::vector<int>(size_t(players), 100000));
        Deal(0, kHand);
        Select(4);
        Cards3().Press(MiniGamePress::ConfirmSelection, 0, 0);
        // The server reports this client's own play back: turn 1 means that seat 0 played. Only
        // this message puts the cards on the table.
        Played(1, kSingle, {41}, 1);
        EXPECT_EQ(TextOf(9020), "T1022");
        EXPECT_EQ(Cards3().tableType(), kSingle);
        // The last pass carries a turn equal to the player count, 2 of 2 or 3 of 3, which must
        // wrap to seat 0 for the client to see its own turn.
        for (int seat = 1; seat < players; ++seat) Played(seat + 1, kNoHand, {});
        EXPECT_EQ(Cards3().tableType(), kNoHand);
        EXPECT_TRUE(Cards3().freeLead());
        EXPECT_FALSE(Enabled(9014));
        EXPECT_EQ(TextOf(9020), "T1021");
        f.ForgetRequests();
        Select(0);
        // Card 0 alone is enough here; card 41 has been played and no longer holds the button
        // back.
        EXPECT_TRUE(Enabled(9013));
        Cards3().Press(MiniGamePress::ConfirmSelection, 0, 0);
        EXPECT_EQ(Sent(), std::vector<std::string>{
                              R"({"cards": [0, -1, -1, -1, -1], "command": "play cards", "free_lead": 1, "sub_command": 25, "type": 1})"});
        // Another player's single: pass is offered, and passing sends the pass.
        Played(1, kSingle, {0}, 1);
        EXPECT_FALSE(Cards3().freeLead()) << "the new trick clears the free lead";
        Played(2, kSingle, {14});
        // With three players seat 2 still has to answer before the turn is back at seat 0; with
        // two, turn 2 already wraps to it.
        if (players == 3) Played(3, kNoHand, {});
        EXPECT_TRUE(Enabled(9014));
        f.ForgetRequests();
        const int resting = Top(1);
        // A card is selected before passing to show that the pass drops the selection and lowers
        // the card.
        Select(1);
        EXPECT_EQ(Top(1), resting - 12);
        Cards3().Press(MiniGamePress::Pass, 0, 0);
        EXPECT_EQ(Sent(), std::vector<std::string>{R"({"command": "pass cards", "sub_command": 26})"});
        EXPECT_FALSE(Cards3().Selected(1));
        EXPECT_EQ(Top(1), resting);
        EXPECT_FALSE(Enabled(9014));
        // Closes the game so that the next round starts from a fresh one.
        Step(4);
        ASSERT_EQ(Game(), nullptr);
    }
}

// Where plays show: seat T - 1 with a non-negative modulo, its position counted from this
// client; the opponents' backs follow their counts; the turn marker goes to seat T.
TEST_F(CardGame, PlaysShowAtTheirSeatsPosition) {
    Begin(3);
    Totals({100000, 100000, 100000});
    Deal(1, kHand);
    EXPECT_EQ(Count(64168), 13) << "position 1 of three players: the left side";
    EXPECT_EQ(Count(64167), 13) << "position 2: across";
    EXPECT_TRUE(Has(64170, 130, 28)) << "seat 1 to play sits across: " << Pictures();
    EXPECT_EQ(IconOf(9035), 9078);
    EXPECT_EQ(TextOf(9020), "T1020");
    // T = 0: seat 2 played (position 1, the left side), seat 0 plays next.
    Played(0, kSingle, {14}, 1);
    // Turn 0 means seat -1, which wraps to seat 2 of 3. Positions count the seats backwards from
    // this client, so seat 2 is position 1 and seat 1 is position 2.
    EXPECT_TRUE(Has(64114 + 14, 53, 74)) << Pictures();
    EXPECT_EQ(Cards3().OpponentCards(1), 12);
    EXPECT_EQ(Count(64168), 12);
    // The backs stand 10 pixels apart from y 26, so the last of twelve, index 11, is at 136.
    EXPECT_TRUE(Has(64168, 9, 26 + 10 * 11));
    EXPECT_TRUE(Has(64169, 130, 146)) << "the marker at this client's place";
    EXPECT_EQ(IconOf(9036), 9075);
    EXPECT_EQ(IconOf(9034), 9077);
    EXPECT_EQ(TextOf(9020), "T1021");
    // T = 2: seat 1 played a pair (position 2, across).
    Played(2, kPair, {15, 28});
    // Cards lie 13 pixels apart and are centred on x 112: a pair starts 13 / 2 = 6 to the left, at
    // 106, and five cards start 26 to the left, at 86.
    EXPECT_TRUE(Has(64114 + 15, 106, 27));
    EXPECT_TRUE(Has(64114 + 28, 119, 27));
    EXPECT_EQ(Cards3().OpponentCards(2), 11);
    EXPECT_EQ(Count(64167), 11);
    // T = -3: seat 2 passed; the pass replaces its single.
    Played(-3, kNoHand, {});
    EXPECT_TRUE(Has(64113, 53, 74));
    EXPECT_FALSE(Has(64114 + 14, 53, 74));
    EXPECT_EQ(Cards3().OpponentCards(1), 12) << "a pass spends nothing";
    // A five-card hand of seat 1 and a new trick: only its cards stay on the table.
    Played(2, kStraight, {2, 16, 30, 44, 6}, 1);
    EXPECT_FALSE(Has(64113, 53, 74));
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(Has(64114 + std::vector<int>{2, 16, 30, 44, 6}[size_t(k)], 112 + 13 * k - 26, 27));
    EXPECT_EQ(Cards3().OpponentCards(2), 6);
    // The count falls from 6 to 1, then would go to -4 and -9, but stops at 0.
    for (int i = 0; i < 3; ++i) Played(2, kStraight, {3, 17, 31, 45, 7});
    EXPECT_EQ(Cards3().OpponentCards(2), 0) << "never below 0";
    EXPECT_EQ(Count(64167), 0);
    // Two players: position 1 is across.
    Step(4);
    Begin(2);
    Totals({100000, 100000});
    Deal(0, kHand);
    Played(0, kSingle, {14}, 1);
    EXPECT_TRUE(Has(64114 + 14, 112, 27));
    EXPECT_EQ(Count(64167), 12);
}

// The player count: 0, 1, 5 and -3 are ignored (the last valid count stays; before one, the
// messages that need it do nothing).
TEST_F(CardGame, AnInvalidPlayerCountIsIgnored) {
    // One player is too few, yet the game object is still created, so the later messages reach a
    // game whose player count is 0.
    Step(3, R"("own_id": 1001, "kind": 3, "players": [{"id": 1001, "name": "Aster"}])");
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Cards3().playerCount(), 0);
    Totals({100000});
    Deal(0, kHand);
    Played(0, kSingle, {14});
    Results({1});
    EXPECT_FALSE(Cards3().started());
    EXPECT_FALSE(Cards3().inDeal());
    EXPECT_EQ(Pictures(), "");
    Begin(3);
    EXPECT_EQ(Cards3().playerCount(), 3);
    Totals({100000, 100000, 100000});
    Deal(0, kHand);
    for (const char* players : {R"([])", R"([{"id": 1001, "name": "Aster"}])"}) {
        Step(3, std::string(R"("own_id": 1001, "kind": 3, "players": )") + players);
        EXPECT_EQ(Cards3().playerCount(), 3);
    }
    // Here the count is given directly without a player list, the only way to announce a negative
    // one.
    Step(3, R"("own_id": 1001, "kind": 3, "count": -3)");
    EXPECT_EQ(Cards3().playerCount(), 3);
    std::string five;
    for (int i = 0; i < 5; ++i) five += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(1001 + i) + ", \"name\": \"P\"}";
    Step(3, R"("own_id": 1001, "kind": 3, "players": [)" + five + "]");
    EXPECT_EQ(Cards3().playerCount(), 3);
    // A play after them still divides by 3.
    Played(0, kSingle, {14});
    // With 3 players turn 0 is seat 2 on the left side, so the card's place shows which count was
    // used.
    EXPECT_TRUE(Has(64114 + 14, 53, 74));
}

// A deal of values outside 0 to 51 shows empty cards; an announced seat value missing from the
// message drops it.
TEST_F(CardGame, BadCardsAndShortSeatValues) {
    Begin(3);
    Totals({100000, 100000});
    EXPECT_FALSE(Cards3().started()) << "three totals announced, two present";
    Totals({100000, 100000, 100000});
    // Two values lie outside the deck, one too high and one negative; the other eleven are the
    // ranks 0 to 10 of suit 0.
    Deal(0, {52, -7, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_TRUE(Cards3().hand()[0].empty());
    EXPECT_TRUE(Cards3().hand()[1].empty());
    // Empty cards still have their controls, with icon 9001 in place of a card's picture.
    EXPECT_EQ(IconOf(9021), 9001);
    EXPECT_EQ(IconOf(9022), 9001);
    EXPECT_EQ(IconOf(9023), 9021);
    Select(0);
    EXPECT_FALSE(Cards3().Selected(0)) << "an empty card cannot be selected";
    // A value outside the deck in a play is handled as in a deal: the table's first place holds an
    // empty card.
    Played(1, kSingle, {60}, 1);
    EXPECT_EQ(Cards3().tableCards()[0], PlayingCard{});
    Results({1, 2});
    EXPECT_TRUE(Cards3().inDeal()) << "the short results are dropped";
    EXPECT_FALSE(Shown(9016));
}

// The deal results: changes x 100 limited, the table sorted by totals with the places of equal
// totals, the names and changes of the sorted seats, rows 3 and 4 blanked.
TEST_F(CardGame, TheResultsTable) {
    Begin(3);
    Totals({100000, 100000, 100000});
    Deal(0, kHand);
    // Zero changes leave the totals alone but still end the deal, which the next call relies on.
    Results({0, 0, 0});
    EXPECT_TRUE(Shown(9016));
    EXPECT_FALSE(Shown(9015));
    EXPECT_EQ(TextOf(9062) + " " + TextOf(9063) + " " + TextOf(9064), "1 1 2");
    EXPECT_EQ(TextOf(9065), " ");
    EXPECT_EQ(TextOf(9053), " ");
    EXPECT_FALSE(Cards3().inDeal());
    Results({5, 5, 5});
    EXPECT_EQ(Cards3().scores()[0].total, 100000) << "only in a deal";
    Deal(0, kHand);
    // Changes count in hundreds: 5, -2 and 1 turn three totals of 100000 into 100500, 99800 and
    // 100100, so Rook passes Wren in the table.
    Results({5, -2, 1});
    EXPECT_EQ(TextOf(9050) + " " + TextOf(9051) + " " + TextOf(9052), "Aster Rook Wren");
    EXPECT_EQ(TextOf(9054) + " " + TextOf(9055) + " " + TextOf(9056), "500 100 -200");
    EXPECT_EQ(TextOf(9058) + " " + TextOf(9059) + " " + TextOf(9060), "100500 100100 99800");
    EXPECT_EQ(TextOf(9062) + " " + TextOf(9063) + " " + TextOf(9064), "1 2 3");
    // Only the displayed rows are sorted. The stored totals must keep their seat order, since the
    // next changes are added by seat.
    EXPECT_EQ(Cards3().scores()[1].total, 99800) << "totals stay in seat order";
    EXPECT_EQ(Cards3().scores()[2].total, 100100);
    // The limits, computed without overflow.
    Step(4);
    Begin(2);
    // Both totals lie 50 short of a round limit, so one change of 100 crosses it: 1000000050 is
    // cut to 999999999 and -100000050 to -99999999.
    Totals({999999950, -99999950});
    Deal(0, kHand);
    Results({1, -1});
    EXPECT_EQ(TextOf(9058) + " " + TextOf(9059), "999999999 -99999999");
    Deal(0, kHand);
    // A hundred times these values does not fit 32 bits. The lowest int is written as a
    // subtraction because 2147483648 by itself is no int literal.
    Results({2147483647, -2147483647 - 1});
    EXPECT_EQ(Cards3().scores()[0].total, kHighestTotal);
    EXPECT_EQ(Cards3().scores()[1].total, kLowestTotal);
}

// The end of a deal in a play, and a player leaving.
TEST_F(CardGame, GameOverAndAPlayerLeaving) {
    Begin(3);
    Totals({100000, 200000, 300000});
    Deal(0, kHand);
    // The last argument sets game_over, so this play also ends the deal.
    Played(1, kSingle, {41}, 1, 1);
    EXPECT_EQ(TextOf(9020), "T1023");
    EXPECT_TRUE(Has(64108, 0, 0));
    EXPECT_EQ(IconOf(9074), 9082);
    Step(2, "\"player\": 1002");
    // Wren, id 1002, sat at seat 1. The seat behind moves up with its total of 300000, and the
    // freed last seat gets the start total again.
    EXPECT_EQ(Cards3().scores()[1].total, 300000);
    EXPECT_EQ(Cards3().scores()[2].total, kStartTotal);
    EXPECT_TRUE(Has(64110, 0, 0));
    EXPECT_EQ(TextOf(9020), "T1024");
}

}  // namespace card_game_test
