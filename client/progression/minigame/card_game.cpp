// The card game for two to four players (game kind 3).
#include "client/progression/minigame/card_game.h"

#include <algorithm>

#include "client/data/strings/string_tables.h"
#include "client/stage/net/message_fields.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_writer.h"
#include "client/ui/wnd/wnd_manager.h"

// Runs one client's side of a card game for up to four seats: the hand, the choice of cards, the
// pictures on the table and the scores. OnPacket hands each sub-command to a handler that decodes
// the message into a struct and then applies it. A player count has to arrive first, because seats
// and table positions are computed modulo it and the match, deal, play and result handlers ignore
// their messages while it is 0. A match message then resets the table, a deal fills the hand, each
// play moves the turn on, and the results close the deal. On the player's side SelectCard
// classifies the chosen cards and sets the play button, and Play or Pass sends the decision.
#define VR_CARD_LEFT_FIELDS(F, R) F(U32, player, 4, 1)
struct CardPlayerLeft {
    // The field list is written once and expanded twice, here into the struct's members and below
    // for the decoder, so an offset or count is changed in the list alone.
    VR_CARD_LEFT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(CardPlayerLeft, VR_CARD_LEFT_FIELDS)

#define VR_CARD_PLAYERS_FIELDS(F, R) F(I32, count, 12, 1)
struct CardPlayers {
    VR_CARD_PLAYERS_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(CardPlayers, VR_CARD_PLAYERS_FIELDS)

#define VR_CARD_DEAL_FIELDS(F, R) F(I32, turn, 4, 1) F(I32, cards, 8, 13)
struct CardDeal {
    // The turn takes bytes 4 to 7 and the thirteen card values bytes 8 to 59.
    VR_CARD_DEAL_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(CardDeal, VR_CARD_DEAL_FIELDS)

#define VR_CARD_PLAY_FIELDS(F, R)                                                                          \
    F(U8, gameOver, 4, 1) F(U8, newTrick, 5, 1) F(I32, turn, 6, 1) F(I32, type, 10, 1) F(I32, cards, 14, 5)
struct CardPlay {
    // Two single bytes come first, so turn and type lie unaligned at 6 and 10; the five card
    // values fill bytes 14 to 33.
    VR_CARD_PLAY_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
VR_MESSAGE_FIELDS(CardPlay, VR_CARD_PLAY_FIELDS)

// Sub-commands 25 and 28: one value per seat of the player count.
struct CardSeatValues {
    // Always room for four; values past the player count stay 0.
    std::array<int32_t, kCardSeats> values{};
};

namespace {

constexpr int kCardWindow = 9001, kResultWindow = 9071;
// Several ids are bases to which an index is added: the thirteen card windows take 9021 to 9033,
// followed by four seat markers from 9034, four names from 9038 and four totals from 9042.
constexpr int kPlayButton = 9013, kPassButton = 9014, kTablePanel = 9015, kResultsPanel = 9016, kStatus = 9020,
              kFirstCardWindow = 9021, kSeatMarkers = 9034, kSeatNames = 9038, kSeatTotals = 9042,
              kResultPicture = 9074;
// Icon numbers are separate from control ids although some are equal. A card's icon is 9021 plus
// its value, so values 0 to 51 reach 9072, right before the idle markers.
constexpr int kFaceDown = 9001, kCardIcons = 9021, kIdleMarkers = 9073, kActiveMarkers = 9077, kEmptySeat = 9081;
constexpr int kWonIcon = 9082, kLostIcon = 9083, kAbortedIcon = 9084;
constexpr int kTextMatch = 1019, kTextDeal = 1020, kTextYourPlay = 1021, kTextTheirPlay = 1022, kTextWon = 1023,
              kTextLost = 1024;
// Card objects are numbered by value as well, from 64114 to 64165; the turn markers add the seat
// to their base.
constexpr int32_t kPassObject = 64113, kCardObjects = 64114, kTurnMarkers = 64169;
constexpr int32_t kWonObject = 64108, kLostObject = 64109, kAbortedObject = 64110;
// Number format of this game's displays.
constexpr uint32_t kCardNumberFormat = 2;
// A selected card stands this much above the hand; a card played from before another moves
// that one left by this much.
constexpr int kLiftPixels = 12, kCardStep = 13;
// Requests and messages number their sub-commands independently: 25 is a play when sent but the
// start of a match when received.
constexpr int kSubPlay = 25, kSubPass = 26;
constexpr int kSubLeft = 2, kSubPlayers = 3, kSubMatch = 25, kSubDeal = 26, kSubPlayed = 27, kSubResults = 28;

struct Point {
    int x, y;
};
// Where a table position shows its played cards and turn marker, and its backs (object, first
// place, step per card).
struct PositionLayout {
    Point played, marker;
    int32_t back;
    Point firstBack, backStep;
};
// The back object is 0 because the own cards are child windows, not pictures; DrawBacks turns
// position 0 away.
constexpr PositionLayout kOwnPosition = {{112, 121}, {130, 146}, 0, {0, 0}, {0, 0}};
constexpr PositionLayout kAcross = {{112, 27}, {130, 28}, 64167, {172, 9}, {-10, 0}};
constexpr PositionLayout kLeftSide = {{53, 74}, {36, 87}, 64168, {9, 26}, {0, 10}};
// Backs on this side are laid upwards: the first at y 146, the thirteenth at 146 - 120 = 26. The
// left side runs the other way, from 26 to 146.
constexpr PositionLayout kRightSide = {{172, 74}, {225, 87}, 64166, {235, 146}, {0, -10}};

const PositionLayout& LayoutOf(int position, int32_t count) {
    switch (position) {
        // With two players the only opponent sits across. With three, positions 1 and 2 are left
        // and across, and the right side is used by four players alone.
        case 1: return count == 2 ? kAcross : kLeftSide;
        case 2: return kAcross;
        case 3: return kRightSide;
        default: return kOwnPosition;
    }
}

// Unlike the plain remainder, the result is never negative for a positive divisor: -1 by 4 gives
// ((-1) + 4) % 4 = 3.
int64_t Modulo(int64_t value, int64_t by) { return ((value % by) + by) % by; }

// The straight (0, 9, 10, 11, 12).
bool IsTopStraight(std::span<const PlayingCard, 5> c) {
    // Rank 0 sorts first but here follows rank 12, so this run is not found by the step-by-one
    // test.
    return c[0].rank == 0 && c[1].rank == 9 && c[2].rank == 10 && c[3].rank == 11 && c[4].rank == 12;
}

// Expects the cards in ascending rank order, as SelectCard delivers them from the sorted hand.
bool IsStraight(std::span<const PlayingCard, 5> c) {
    bool run = true;
    for (size_t i = 1; i < 5; ++i) run = run && c[i].rank == c[i - 1].rank + 1;
    return run || IsTopStraight(c);
}

}  // namespace

PlayingCard CardOfValue(int64_t value) {
    // A value outside the 52 cards gives an empty card, so odd numbers in a message never become a
    // suit or rank.
    if (value < 0 || value > 51) return {};
    // For example, 40 is suit 40 / 13 = 3 and rank 40 % 13 = 1.
    return {int32_t(value / 13), int32_t(value % 13)};
}

// Turns a rank into its order in play: rank 2 gives 13 % 13 = 0 and is the weakest, rank 12 gives
// 10, rank 0 gives 11, and rank 1 gives 12 and is the strongest.
int RankStrength(int32_t rank) { return int((rank + 11) % 13); }

// The number of cards decides first: one, two or five can form a hand, and any other number is
// none. The five-card tests rely on ascending ranks.
int32_t ClassifyCards(std::span<const PlayingCard> cards) {
    switch (cards.size()) {
        case 1: return kSingle;
        case 2: return cards[0].rank == cards[1].rank ? kPair : kNoHand;
        case 5: break;
        default: return kNoHand;
    }
    const std::span<const PlayingCard, 5> c(cards.data(), 5);
    int32_t r[5];
    for (size_t i = 0; i < 5; ++i) r[i] = c[i].rank;
    if (IsStraight(c)) {
        // One suit matters only together with a run; five cards of one suit without a run are no
        // hand.
        const bool oneSuit = std::all_of(c.begin(), c.end(), [&](const PlayingCard& k) { return k.suit == c[0].suit; });
        return oneSuit ? kStraightFlush : kStraight;
    }
    // In sorted order four equal ranks are either the first four cards or the last four, so two
    // comparisons are enough.
    if ((r[0] == r[1] && r[1] == r[2] && r[2] == r[3]) || (r[1] == r[2] && r[2] == r[3] && r[3] == r[4]))
        return kFourOfAKind;
    // Covers both sorted forms, the pair in front as in 2 2 3 3 3 and the triple in front as in 2
    // 2 2 3 3.
    if (r[0] == r[1] && ((r[2] == r[3] && r[3] == r[4]) || (r[1] == r[2] && r[3] == r[4]))) return kFullHouse;
    return kNoHand;
}

// Compares two hands of the same type, both sorted by rank and then suit; PlayAllowed deals with
// differing types.
bool BeatsTable(int32_t type, std::span<const PlayingCard, 5> a, std::span<const PlayingCard, 5> t) {
    switch (type) {
        case kSingle:
        case kPair: {
            const int sa = RankStrength(a[0].rank), st = RankStrength(t[0].rank);
            // At equal rank the lower suit number wins. For a pair the first card holds the lower
            // suit of the two because of the sort.
            return sa != st ? sa > st : a[0].suit < t[0].suit;
        }
        case kFullHouse:
        // The middle card always belongs to the triple or the four: in 5 5 5 9 9 it is a 5, in 5 5
        // 9 9 9 a 9, and in 3 7 7 7 7 a 7.
        case kFourOfAKind: return RankStrength(a[2].rank) > RankStrength(t[2].rank);
        case kStraight:
        case kStraightFlush: {
            const bool aOne = a[0].rank == 1, tOne = t[0].rank == 1;
            const bool aTop = IsTopStraight(a), tTop = IsTopStraight(t);
            // A straight starting at rank 1 is the highest and loses only to another of its kind
            // whose first card has a lower or the same suit number.
            if (aOne) return !tOne || a[0].suit < t[0].suit;
            if (aTop) {
                // The straight (0, 9, 10, 11, 12) is second: it yields to one starting at rank 1,
                // and against its equal the first card's suit decides.
                if (tOne) return false;
                if (tTop) return a[0].suit < t[0].suit;
                return true;  // any straight starting with neither 1 nor (0, 9, ...)
            }
            if (tOne || tTop) return false;
            // Ordinary straights compare by their last card, so 5 to 9 beats 4 to 8; at the same
            // last rank its lower suit number wins.
            return a[4].rank != t[4].rank ? a[4].rank > t[4].rank : a[4].suit < t[4].suit;
        }
        default: return false;
    }
}

bool PlayAllowed(int32_t tableType, int32_t selectionType, bool openingCardFlag, std::span<const PlayingCard, 5> a,
                 std::span<const PlayingCard, 5> t) {
    if (selectionType == kNoHand) return false;
    // On an empty table any valid hand may lead, provided the flag holds: it is false for the
    // holder of the opening card until that card is among the chosen ones.
    if (tableType == kNoHand) return openingCardFlag;
    if (selectionType == tableType) return BeatsTable(selectionType, a, t);
    // From here on the types differ. A straight flush goes over any other type and four of a kind
    // over all but a straight flush; every other mixture is refused.
    if (selectionType == kStraightFlush) return true;
    return selectionType == kFourOfAKind && tableType != kStraightFlush;
}

std::unique_ptr<CMiniGame> MakeCardGame(CWndManagerEx* wnd, CStageProc* proc) {
    return std::make_unique<CMiniGame03>(wnd, proc);
}

WndHandle CMiniGame03::CreateWnd() { return CreateGameWindow(kCardWindow); }

void CMiniGame03::SetStatus(int textId) const { SetControlText(kStatus, GetMsgString(textId)); }

// The turn is a running number, so with four players turn 5 is seat 1. Without a player count the
// answer is 0 and no division by zero takes place.
int CMiniGame03::SeatOf(int64_t turn) const { return playerCount_ > 0 ? int(Modulo(turn, playerCount_)) : 0; }

int CMiniGame03::OwnSeat() const {
    for (int seat = 0; seat < playerCount_ && seat < kCardSeats; ++seat)
        if (players[size_t(seat)].id == ownId) return seat;
    return 0;
}

bool CMiniGame03::SeatIsOwn(int seat) const { return seat >= 0 && seat < playerCount_ && IsOwnRecord(seat); }

// Counts backwards from the own seat, which is always position 0. With the own seat 1 of four,
// seat 0 is at position 1 on the left and seat 2 at position 3 on the right.
int CMiniGame03::PositionOfSeat(int64_t seat) const {
    return playerCount_ > 0 ? int(Modulo(int64_t(OwnSeat()) - seat, playerCount_)) : 0;
}

CWndBase* CMiniGame03::CardWindow(int position) const { return Control(kFirstCardWindow + position); }

std::array<PlayingCard, kPlayCards> CMiniGame03::SelectedCards() const {
    std::array<PlayingCard, kPlayCards> cards{};
    // Unused places stay empty cards, and the order is that of the hand, from the left.
    for (size_t i = 0; i < kPlayCards; ++i)
        if (selectedPositions_[i] >= 0) cards[i] = hand_[size_t(selectedPositions_[i])];
    return cards;
}

void CMiniGame03::RecomputePlayButton() {
    const std::array<PlayingCard, kPlayCards> a = SelectedCards();
    EnableControl(kPlayButton, PlayAllowed(tableType_, selectionType_, openingCard_, a, table_));
}

void CMiniGame03::Press(MiniGamePress press, WndHandle, int position) {
    switch (press) {
        case MiniGamePress::SelectCard: SelectCard(position); break;
        case MiniGamePress::ConfirmSelection: Play(); break;
        case MiniGamePress::Pass: Pass(); break;
        default: break;
    }
}

void CMiniGame03::SelectCard(int64_t position) {
    // The position comes from a script: only a card of the hand whose window is there.
    if (!inDeal_ || playerCount_ == 0 || !SeatIsOwn(SeatOf(turnValue_))) return;
    // The range is tested before the hand is read. A position that was not dealt a card is refused
    // as well.
    if (position < 0 || position >= kHandCards || hand_[size_t(position)].empty()) return;
    CWndBase* window = CardWindow(int(position));
    // Play leaves the played cards in hand_ and destroys only their windows, so the missing window
    // is what keeps a played card from being chosen again.
    if (!window) return;
    const size_t p = size_t(position);
    const bool opening = hand_[p].value() == kOpeningCard;
    if (selected_[p]) {
        // Down on the screen is positive, so this undoes the lift made when the card was chosen.
        window->Offset(0, kLiftPixels);
        selected_[p] = 0;
        if (opening) openingCard_ = false;
    } else {
        const auto count = std::count(selected_.begin(), selected_.end(), uint8_t(1));
        // A sixth card is ignored before anything has moved, which keeps the lift and selected_ in
        // step.
        if (count >= kPlayCards) return;
        window->Offset(0, -kLiftPixels);
        selected_[p] = 1;
        if (opening) openingCard_ = true;
    }
    // The list is rebuilt from the start instead of patched, so the positions always ascend
    // whatever the order of the clicks; ClassifyCards depends on that.
    selectedPositions_.fill(-1);
    std::array<PlayingCard, kPlayCards> cards{};
    size_t n = 0;
    for (int i = 0; i < kHandCards && n < kPlayCards; ++i)
        if (selected_[size_t(i)]) {
            selectedPositions_[n] = i;
            cards[n++] = hand_[size_t(i)];
        }
    // Passes just the n chosen cards, since the size of the span tells a single from a pair or
    // five cards. With none chosen the result is no hand.
    selectionType_ = ClassifyCards(std::span<const PlayingCard>(cards.data(), n));
    RecomputePlayButton();
}

void CMiniGame03::Play() {
    // Both buttons go off at once and stay off until a later message or selection turns them on
    // again.
    EnableControl(kPlayButton, false);
    EnableControl(kPassButton, false);
    // The 29 bytes end with five card values of four bytes each from byte 9: 9 + 20 = 29.
    RequestWriter request = RequestWriter::GameCommand(kSubPlay, 29, true);
    request.u8(4, freeLead_ ? 1 : 0);
    request.u32(5, uint32_t(selectionType_));
    const std::array<PlayingCard, kPlayCards> cards = SelectedCards();
    // Five values are always written; places beyond the chosen cards carry the value of an empty
    // card.
    for (size_t i = 0; i < kPlayCards; ++i) request.u32(9 + 4 * i, uint32_t(cards[i].value()));
    SendRequest(request);
    int before = 0;
    for (int i = 0; i < kHandCards; ++i) {
        CWndBase* window = CardWindow(i);
        if (selected_[size_t(i)]) {
            if (window) wndManager()->DestroyWnd(window->handle);
            selected_[size_t(i)] = 0;
            ++before;
        } else if (window && before > 0) {
            // Closes the gaps in the hand. With cards 2 and 5 played, cards 3 and 4 move left by
            // 13 pixels and cards 6 and up by 26.
            window->Offset(-kCardStep * before, 0);
        }
    }
    // selectedPositions_ keeps the played cards; OnPlay compares the first of them with the table
    // to notice that nobody has beaten them.
    selectionType_ = kNoHand;
}

void CMiniGame03::Pass() {
    EnableControl(kPlayButton, false);
    EnableControl(kPassButton, false);
    for (int i = 0; i < kHandCards; ++i)
        if (selected_[size_t(i)]) {
            // Puts the raised cards back in line, as the next choice lifts them from there.
            if (CWndBase* window = CardWindow(i)) window->Offset(0, kLiftPixels);
            selected_[size_t(i)] = 0;
            // The opening card stays in the hand unselected.
            if (hand_[size_t(i)].value() == kOpeningCard) openingCard_ = false;
        }
    // Cleared here, unlike in Play: after a pass the cards on the table are not this client's, so
    // the free-lead test in OnPlay must fail.
    selectedPositions_.fill(-1);
    selectionType_ = kNoHand;
    SendGameRequest(kSubPass, 4, {});
}

void CMiniGame03::OnPacket(std::span<const uint8_t> message) {
    MsgReader reader(message);
    const uint16_t sub = reader.u16(kMiniGameSubCommandAt, "sub-command");
    // A message too short to hold a sub-command is dropped.
    if (!reader.ok()) return;
    switch (sub) {
        case kSubLeft: OnPlayerLeft(message); break;
        case kSubPlayers: OnPlayers(message); break;
        case kSubMatch: OnMatchStarts(message); break;
        case kSubDeal: OnDeal(message); break;
        case kSubPlayed: OnPlay(message); break;
        case kSubResults: OnResults(message); break;
        default: break;
    }
}

void CMiniGame03::FillSeats() {
    // An accepted count is at least 2, so only seats 2 and 3 can be empty. They are blanked first
    // and filled by the loop below when they are taken.
    for (int seat = 2; seat < kCardSeats; ++seat) {
        SetControlIcon(kSeatMarkers + seat, kEmptySeat);
        SetControlText(kSeatNames + seat, " ");
        SetControlText(kSeatTotals + seat, " ");
    }
    for (int seat = 0; seat < playerCount_; ++seat) {
        SetControlIcon(kSeatMarkers + seat, kIdleMarkers + seat);
        SetControlText(kSeatNames + seat, players[size_t(seat)].name);
        SetNumberDisplay(kSeatTotals + seat, scores_[size_t(seat)].total, kCardNumberFormat);
    }
}

void CMiniGame03::ResetTable() {
    inDeal_ = false;
    freeLead_ = false;
    // True until a deal brings this client the opening card, so the other players are not held to
    // playing it.
    openingCard_ = true;
    started_ = false;
    selectionType_ = tableType_ = kNoHand;
    turnValue_ = 0;
    opponentCards_.fill(kHandCards);
    hand_.fill({});
    selected_.fill(0);
    selectedPositions_.fill(-1);
    table_.fill({});
    // The pictures are deleted first; the stored handles are then dead and are zeroed so that
    // nothing deletes them again.
    DeletePictures();
    for (auto& row : playedObjects_) row.fill(0);
    for (auto& row : backObjects_) row.fill(0);
    turnMarker_ = 0;
    if (wndManager() && windowHandle)
        for (int i = 0; i < kHandCards; ++i) {
            // Plays destroy some card windows and shift others, so all thirteen are made anew at
            // their original places, face down until the deal.
            if (CWndBase* old = CardWindow(i)) wndManager()->DestroyWnd(old->handle);
            if (CWndBase* made = CreateChildWindow(kFirstCardWindow + i)) made->SetIcon(kFaceDown, nullptr);
        }
    ShowControl(kTablePanel, true);
    FillSeats();
    ShowControl(kResultsPanel, false);
}

void CMiniGame03::DrawBacks(int position) {
    // Position 0 is the own hand, and the arrays for the opponents start at position 1, hence the
    // minus one below.
    if (position < 1 || position > 3) return;
    auto& handles = backObjects_[size_t(position - 1)];
    for (uint32_t& h : handles) {
        DeletePicture(h);
        h = 0;
    }
    const PositionLayout& at = LayoutOf(position, playerCount_);
    // The clamp keeps the loop within the row of handles whatever the stored count is.
    const int32_t count = std::clamp(opponentCards_[size_t(position - 1)], 0, kHandCards);
    for (int j = 0; j < count; ++j)
        handles[size_t(j)] =
            CreatePicture(at.back, at.firstBack.x + at.backStep.x * j, at.firstBack.y + at.backStep.y * j);
}

void CMiniGame03::DrawPlayed(int position, int32_t type, const std::array<PlayingCard, kPlayCards>& cards) {
    if (position < 0 || position >= kCardSeats) return;
    auto& handles = playedObjects_[size_t(position)];
    for (uint32_t& h : handles) {
        DeletePicture(h);
        h = 0;
    }
    const Point at = LayoutOf(position, playerCount_).played;
    // No hand stands for a pass, shown by a single picture in place of cards.
    if (type == kNoHand) {
        handles[0] = CreatePicture(kPassObject, at.x, at.y);
        return;
    }
    std::array<Point, kPlayCards> places{};
    size_t shown = 0;
    if (type == kSingle) {
        places[0] = at;
        shown = 1;
    } else if (type == kPair) {
        // The two cards lie 13 pixels apart around the place: for x 112 they go to 106 and 119.
        places[0] = {at.x - 6, at.y};
        places[1] = {at.x + 7, at.y};
        shown = 2;
    } else {
        // Five cards are centred on the place in steps of 13: for x 112 they go to 86, 99, 112,
        // 125 and 138.
        for (int k = 0; k < kPlayCards; ++k) places[size_t(k)] = {at.x + 13 * k - 26, at.y};
        shown = kPlayCards;
    }
    for (size_t k = 0; k < shown; ++k)
        if (!cards[k].empty()) handles[k] = CreatePicture(kCardObjects + cards[k].value(), places[k].x, places[k].y);
}

void CMiniGame03::DrawTurnMarker() {
    DeletePicture(turnMarker_);
    const int seat = SeatOf(turnValue_);
    const Point at = LayoutOf(PositionOfSeat(seat), playerCount_).marker;
    // The picture depends on the seat and its place on the table position, so each client sees the
    // same marker for a player at a different spot.
    turnMarker_ = CreatePicture(kTurnMarkers + seat, at.x, at.y);
}

void CMiniGame03::ShowResultWindow(int icon) {
    if (CWndBase* result = CreateChildWindow(kResultWindow))
        if (CWndBase* picture = wndManager()->FindChild(result->handle, kResultPicture)) picture->SetIcon(icon, nullptr);
}

void CMiniGame03::OnPlayers(std::span<const uint8_t> message) {
    DecodeThenApply<CardPlayers>(message, DecodeMessageFields<CardPlayers>, [this](const CardPlayers& m) {
        // A count outside 2 to 4 is ignored: it divides seats and indexes the four seats.
        if (m.count < 2 || m.count > kCardSeats) return;
        playerCount_ = m.count;
        // Before the match there is nothing to refresh; ResetTable fills the seats when it starts.
        if (started_) FillSeats();
    });
}

void CMiniGame03::OnMatchStarts(std::span<const uint8_t> message) {
    if (playerCount_ == 0) return;
    const int32_t count = playerCount_;
    auto decode = [count](MsgReader& r, CardSeatValues& m) {
        // One value of four bytes per seat from byte 4: three players take bytes 4 to 15.
        for (int i = 0; i < count; ++i) m.values[size_t(i)] = r.i32(4 + 4 * size_t(i), "total");
    };
    DecodeThenApply<CardSeatValues>(message, decode, [this, count](const CardSeatValues& m) {
        // The totals must be in place before ResetTable, which shows them through FillSeats.
        for (int i = 0; i < count; ++i) scores_[size_t(i)].total = m.values[size_t(i)];
        ResetTable();
        // The full stacks of the three places of the four-player table, not kept.
        for (int position : {3, 2, 1}) {
            // Drawn for four seats whatever the player count. OnDeal removes these pictures with
            // DeletePictures, so their handles are not needed.
            const PositionLayout& at = LayoutOf(position, kCardSeats);
            for (int j = 0; j < kHandCards; ++j)
                CreatePicture(at.back, at.firstBack.x + at.backStep.x * j, at.firstBack.y + at.backStep.y * j);
        }
        // Set after ResetTable, which clears it; deal results and departures are ignored until
        // then.
        started_ = true;
        SetStatus(kTextMatch);
    });
}

void CMiniGame03::OnDeal(std::span<const uint8_t> message) {
    DecodeThenApply<CardDeal>(message, DecodeMessageFields<CardDeal>, [this](const CardDeal& m) {
        if (playerCount_ == 0) return;
        // From here on SelectCard accepts clicks, provided it is this client's turn.
        inDeal_ = true;
        turnValue_ = m.turn;
        for (size_t i = 0; i < kHandCards; ++i) {
            hand_[i] = CardOfValue(m.cards[i]);
            // The holder of the opening card cannot lead until it is selected, which sets the flag
            // again.
            if (hand_[i].value() == kOpeningCard) openingCard_ = false;
        }
        // Two stable sorts give rank order with suits ascending inside a rank: suit 2 rank 5, suit
        // 0 rank 5, suit 1 rank 3 become suit 1 rank 3, suit 0 rank 5, suit 2 rank 5.
        // Classification and comparison of hands rest on this order.
        std::stable_sort(hand_.begin(), hand_.end(), [](const PlayingCard& a, const PlayingCard& b) { return a.suit < b.suit; });
        std::stable_sort(hand_.begin(), hand_.end(), [](const PlayingCard& a, const PlayingCard& b) { return a.rank < b.rank; });
        for (int i = 0; i < kHandCards; ++i)
            if (CWndBase* window = CardWindow(i))
                window->SetIcon(hand_[size_t(i)].empty() ? kFaceDown : kCardIcons + hand_[size_t(i)].value(), nullptr);
        DeletePictures();
        // DeletePictures has removed the pictures behind these handles, so they are zeroed before
        // DrawBacks would delete them once more.
        for (auto& row : playedObjects_) row.fill(0);
        for (auto& row : backObjects_) row.fill(0);
        turnMarker_ = 0;
        for (int position = 1; position < playerCount_; ++position) DrawBacks(position);
        SetStatus(kTextDeal);
        const int seat = SeatOf(turnValue_);
        SetControlIcon(kSeatMarkers + seat, kActiveMarkers + seat);
        DrawTurnMarker();
    });
}

void CMiniGame03::OnPlay(std::span<const uint8_t> message) {
    DecodeThenApply<CardPlay>(message, DecodeMessageFields<CardPlay>, [this](const CardPlay& m) {
        if (playerCount_ == 0) return;
        turnValue_ = m.turn;
        // The message names the turn that follows, so the player who acted is one turn back. With
        // four players turn 4 means that seat 3 played and seat 0 is next; the 64-bit step cannot
        // overflow.
        const int played = SeatOf(int64_t(m.turn) - 1), next = SeatOf(m.turn);
        const int playedAt = PositionOfSeat(played);
        if (m.newTrick) {
            // A new trick clears the cards shown at the other places; DrawPlayed replaces those of
            // the player who acted.
            for (int position = 0; position < kCardSeats; ++position)
                if (position != playedAt) {
                    for (uint32_t& h : playedObjects_[size_t(position)]) {
                        DeletePicture(h);
                        h = 0;
                    }
                }
            freeLead_ = false;
        }
        std::array<PlayingCard, kPlayCards> cards{};
        for (size_t i = 0; i < kPlayCards; ++i) cards[i] = CardOfValue(m.cards[i]);
        // A pass leaves the table type and cards as they are, so the next player still has to beat
        // the last real hand.
        if (m.type != kNoHand) {
            tableType_ = m.type;
            table_ = cards;
            // Opponents alone have a counted stack of backs; the own hand loses its card windows
            // in Play.
            if (playedAt >= 1) {
                const int32_t spent = m.type == kSingle ? 1 : m.type == kPair ? 2 : 5;
                int32_t& left = opponentCards_[size_t(playedAt - 1)];
                left = std::max(left - spent, 0);
                DrawBacks(playedAt);
            }
        }
        DrawPlayed(playedAt, m.type, cards);
        if (m.gameOver) {
            // The last cards played end the game, so whoever played them has won. The return skips
            // the turn display, as no turn follows.
            const bool won = SeatIsOwn(played);
            SetStatus(won ? kTextWon : kTextLost);
            CreatePicture(won ? kWonObject : kLostObject, 0, 0);
            ShowResultWindow(won ? kWonIcon : kLostIcon);
            return;
        }
        if (SeatIsOwn(next)) {
            EnableControl(kPassButton, true);
            // The table still shows this client's own cards: everyone else passed, a free lead.
            if (tableType_ != kNoHand && selectedPositions_[0] >= 0 &&
                hand_[size_t(selectedPositions_[0])] == table_[0]) {
                // An empty table lets any type of hand be led, and freeLead_ tells the server so
                // in the next play. Passing is switched off again because a free lead has nothing
                // to pass on.
                tableType_ = kNoHand;
                selectionType_ = kNoHand;
                freeLead_ = true;
                EnableControl(kPassButton, false);
            }
            SetStatus(kTextYourPlay);
        } else {
            SetStatus(kTextTheirPlay);
        }
        DrawTurnMarker();
        // The marker that goes idle and the one that lights up belong to different seats, as there
        // are at least two players.
        SetControlIcon(kSeatMarkers + played, kIdleMarkers + played);
        SetControlIcon(kSeatMarkers + next, kActiveMarkers + next);
    });
}

void CMiniGame03::OnResults(std::span<const uint8_t> message) {
    if (playerCount_ == 0) return;
    const int32_t count = playerCount_;
    auto decode = [count](MsgReader& r, CardSeatValues& m) {
        for (int i = 0; i < count; ++i) m.values[size_t(i)] = r.i32(4 + 4 * size_t(i), "score change");
    };
    DecodeThenApply<CardSeatValues>(message, decode, [this, count](const CardSeatValues& m) {
        // Results count only once per deal: the end of this handler clears inDeal_, so a repeated
        // message does not add the changes again.
        if (!started_ || !inDeal_) return;
        for (int i = 0; i < count; ++i) {
            ScoreRecord& record = scores_[size_t(i)];
            // A received unit is worth 100 points, so -3 becomes -300. The product is made in 64
            // bits and clamped before it is stored, as is the new total.
            const int64_t change = int64_t(m.values[size_t(i)]) * 100;
            record.lastChange = int32_t(std::clamp<int64_t>(change, INT32_MIN, INT32_MAX));
            record.total = int32_t(std::clamp<int64_t>(int64_t(record.total) + change, kLowestTotal, kHighestTotal));
            // Remembers the seat, because the sort below moves totals away from their seats.
            record.index = i;
        }
        // The seat order of the totals is saved here and put back at the end; the sort serves the
        // display alone.
        std::array<int32_t, kCardSeats> totals{};
        for (size_t i = 0; i < kCardSeats; ++i) totals[i] = scores_[i].total;
        // Highest total first; only totals and indices move (the changes stay in seat order).
        for (int pass = 0; pass < count - 1; ++pass)
            for (int i = 0; i + 1 < count - pass; ++i)
                if (scores_[size_t(i)].total < scores_[size_t(i + 1)].total) {
                    std::swap(scores_[size_t(i)].total, scores_[size_t(i + 1)].total);
                    std::swap(scores_[size_t(i)].index, scores_[size_t(i + 1)].index);
                }
        ShowControl(kTablePanel, false);
        ShowControl(kResultsPanel, true);
        // Blanks the four columns of rows 3 and 4, which two or three players leave partly or
        // wholly unused; the loop below fills the rows in use.
        for (int id : {9052, 9053, 9056, 9057, 9060, 9061, 9064, 9065}) SetControlText(id, " ");
        int place = 1;
        for (int r = 1; r <= count; ++r) {
            const ScoreRecord& record = scores_[size_t(r - 1)];
            place = r == 1 ? 1 : record.total == scores_[size_t(r - 2)].total ? r - 1 : r;
            // The row follows the sorted order, while the name and the change are looked up by the
            // seat stored in the record.
            const int seat = record.index;
            SetNumberDisplay(9061 + r, place, kCardNumberFormat);
            SetControlText(9049 + r, players[size_t(seat)].name);
            SetNumberDisplay(9053 + r, scores_[size_t(seat)].lastChange, kCardNumberFormat);
            SetNumberDisplay(9057 + r, record.total, kCardNumberFormat);
        }
        for (size_t i = 0; i < kCardSeats; ++i) {
            // Later messages address scores_ by seat, so the order from before the sort has to
            // return.
            scores_[i].total = totals[i];
            scores_[i].index = int32_t(i);
        }
        inDeal_ = false;
    });
}

void CMiniGame03::OnPlayerLeft(std::span<const uint8_t> message) {
    DecodeThenApply<CardPlayerLeft>(message, DecodeMessageFields<CardPlayerLeft>, [this](const CardPlayerLeft& m) {
        if (!started_ || playerCount_ == 0) return;
        EnableControl(kPlayButton, false);
        EnableControl(kPassButton, false);
        for (int seat = 0; seat < playerCount_; ++seat)
            if (players[size_t(seat)].id == m.player) {
                // The later totals move down one seat: when seat 1 of four leaves, seats 2 and 3
                // hand theirs to seats 1 and 2, and seat 3 gets the starting total. The player
                // count itself changes only with a players message.
                for (int i = seat; i + 1 < playerCount_; ++i) scores_[size_t(i)].total = scores_[size_t(i + 1)].total;
                scores_[size_t(playerCount_ - 1)].total = kStartTotal;
                break;
            }
        // Between deals nothing is broken off, so the aborted result is shown only during one.
        if (inDeal_) {
            ShowResultWindow(kAbortedIcon);
            SetStatus(kTextLost);
            CreatePicture(kAbortedObject, 0, 0);
        }
    });
}
