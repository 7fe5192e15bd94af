// Game kind 3: a shedding card game for two to four players with a 52-card deck. Each player is
// dealt 13 cards; in seat order the players play a hand of one, two or five cards that beats the
// hand on the table, or pass; when all others have passed, the last player to play leads freely.
// The server deals, referees and scores; the client classifies the selected cards, enables the
// play button only for a legal play and draws the table, the opponents' backs, the turn marker
// and the score table.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "client/progression/minigame/mini_game.h"

// A card as suit (0 to 3) and rank (0 to 12); both -1 for no card. Its value is suit x 13 + rank.
struct PlayingCard {
    int32_t suit = -1, rank = -1;
    bool empty() const { return suit < 0; }
    int32_t value() const { return empty() ? -1 : suit * 13 + rank; }
    bool operator==(const PlayingCard&) const = default;
};
// The card of a value 0 to 51; any other value is no card.
PlayingCard CardOfValue(int64_t value);
// Strength of a rank for singles, pairs, full houses and fours: rank 2 is the weakest, rank 1 the
// strongest.
int RankStrength(int32_t rank);

// The hand types.
enum CardHand : int32_t {
    kNoHand = 0,
    kSingle = 1,
    kPair = 2,
    kStraight = 3,
    kFullHouse = 4,
    kFourOfAKind = 5,
    kStraightFlush = 6,
};
// The type of the selected cards (in hand order: ascending rank, then suit).
int32_t ClassifyCards(std::span<const PlayingCard> cards);
// Whether the selected cards `a` beat the table's cards `t` of the same type (five places each,
// in order).
bool BeatsTable(int32_t type, std::span<const PlayingCard, 5> a, std::span<const PlayingCard, 5> t);
// Whether a selection may be played onto the table: on a free lead (table type 0) any hand once
// the opening card is among it (or not held), the same type only when it beats the table, a
// straight flush onto any other type and a four of a kind onto any other type but a straight
// flush.
bool PlayAllowed(int32_t tableType, int32_t selectionType, bool openingCardFlag, std::span<const PlayingCard, 5> a,
                 std::span<const PlayingCard, 5> t);

inline constexpr int kHandCards = 13, kPlayCards = 5, kCardSeats = 4;
// The opening card (suit 3, rank 2).
inline constexpr int32_t kOpeningCard = 41;
// Totals start here and stay within these limits.
inline constexpr int32_t kStartTotal = 100000, kHighestTotal = 999999999, kLowestTotal = -99999999;

class CMiniGame03 : public CMiniGame {
public:
    struct ScoreRecord {
        int32_t lastChange = 0, total = kStartTotal, index = 0;
    };

    using CMiniGame::CMiniGame;

    // Cards are picked through their windows (SelectCard), not on the board.
    WndHandle OnMouse(WndHandle handle, int, int, int, uint32_t) override { return handle; }
    WndHandle CreateWnd() override;
    void OnPacket(std::span<const uint8_t> message) override;
    // SelectCard (a hand position), ConfirmSelection (play) and Pass.
    void Press(MiniGamePress press, WndHandle wnd, int position) override;

    void SelectCard(int64_t position);
    void Play();
    void Pass();

    bool inDeal() const { return inDeal_; }
    bool freeLead() const { return freeLead_; }
    bool openingCardFlag() const { return openingCard_; }
    bool started() const { return started_; }
    int32_t selectionType() const { return selectionType_; }
    int32_t tableType() const { return tableType_; }
    int32_t turnValue() const { return turnValue_; }
    int32_t playerCount() const { return playerCount_; }
    const std::array<PlayingCard, kHandCards>& hand() const { return hand_; }
    const std::array<int32_t, kPlayCards>& selectedPositions() const { return selectedPositions_; }
    bool Selected(int position) const { return selected_[size_t(position)] != 0; }
    const std::array<PlayingCard, kPlayCards>& tableCards() const { return table_; }
    // The card count of the opponent at position 1 to 3.
    int32_t OpponentCards(int position) const { return opponentCards_[size_t(position - 1)]; }
    const std::array<ScoreRecord, kCardSeats>& scores() const { return scores_; }
    // The handles of the pictures a table position shows (its played cards or its pass).
    const std::array<uint32_t, kPlayCards>& PlayedAt(int position) const { return playedObjects_[size_t(position)]; }
    // The table position (0 this client, p the seat p places earlier in playing order) of a seat.
    int PositionOfSeat(int64_t seat) const;

private:
    void OnPlayerLeft(std::span<const uint8_t> message);
    void OnPlayers(std::span<const uint8_t> message);
    void OnMatchStarts(std::span<const uint8_t> message);
    void OnDeal(std::span<const uint8_t> message);
    void OnPlay(std::span<const uint8_t> message);
    void OnResults(std::span<const uint8_t> message);
    void ResetTable();
    void FillSeats();
    void SetStatus(int textId) const;
    // The seat of a turn value (modulo the player count, never negative).
    int SeatOf(int64_t turn) const;
    int OwnSeat() const;
    bool SeatIsOwn(int seat) const;
    void RecomputePlayButton();
    // The selected cards in selection order (empty places after them).
    std::array<PlayingCard, kPlayCards> SelectedCards() const;
    CWndBase* CardWindow(int position) const;
    void DrawBacks(int position);
    void DrawPlayed(int position, int32_t type, const std::array<PlayingCard, kPlayCards>& cards);
    void DrawTurnMarker();
    void ShowResultWindow(int icon);

    bool inDeal_ = false, freeLead_ = false, openingCard_ = true, started_ = false;
    std::array<uint8_t, kHandCards> selected_{};
    std::array<int32_t, kPlayCards> selectedPositions_ = {-1, -1, -1, -1, -1};
    std::array<PlayingCard, kHandCards> hand_{};
    int32_t selectionType_ = kNoHand, tableType_ = kNoHand;
    int32_t turnValue_ = 0;
    std::array<PlayingCard, kPlayCards> table_{};
    std::array<int32_t, 3> opponentCards_ = {kHandCards, kHandCards, kHandCards};
    // 0 until the server names a count of 2 to 4.
    int32_t playerCount_ = 0;
    std::array<ScoreRecord, kCardSeats> scores_{};
    std::array<std::array<uint32_t, kPlayCards>, kCardSeats> playedObjects_{};
    std::array<std::array<uint32_t, kHandCards>, 3> backObjects_{};
    uint32_t turnMarker_ = 0;
};

std::unique_ptr<CMiniGame> MakeCardGame(CWndManagerEx* wnd, CStageProc* proc);
