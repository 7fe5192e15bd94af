// The star-card module (kind 5, message 383): the player's equipped, saved and temporary cards,
// the level-up card, star power, the five coins, the bingo board with its line rewards,
// automatic drawing and the pending exchange, as the server last reported them; the texts that
// describe cards and exchanges, and the fills of the star-card windows' controls.
//
// A card id is rank x 10000 + name number x 100 + level; 0 is an empty slot, 99901 a special
// card. Card records and exchange groups come from the star-card tables (star_card.h).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/progression/modules/module_manager.h"
#include "client/ui/wnd/wnd_handle.h"

class CWndBase;

// The icon id of a card (0 for an id whose name number is 0, unless the id's range gives one).
int StarCardIcon(int32_t card);
// A card's name through a format text (formatTextId below 1: "%s"): card 99901 its name text,
// card 0 " ", any other card its rank, name and level texts.
int FormatStarCardName(int32_t card, char* out, size_t size, int64_t formatTextId);
std::string StarCardName(int32_t card, int64_t formatTextId);
// The text id of an attribute's name (0 for a code without one).
int StarCardAttributeText(int code);
// The texts of a rank ("" for a rank without one) and of a name number.
std::string StarCardRankText(int rank);
std::string StarCardNameText(int nameNumber);
// The name text of a name number as the string table holds it (never null).
const char* StarCardNameTextOf(int nameNumber);

class CModuleStarcardHandler : public CModule {
public:
    static constexpr int kKind = 5;
    static constexpr int kSpecialCard = 99901;
    static constexpr int kShownEquipped = 8, kShownSaved = 10, kShownTemp = 20;
    static constexpr int kBingoCells = 9, kCoins = 5;
    static constexpr int kExchangeRows = 10, kExchangeMaterials = 4;

    struct LineReward {
        uint8_t line;
        uint8_t kind;
        int32_t count;
    };
    struct ExchangeReturn {
        int32_t slot;
        int32_t card;
        int32_t count;
    };

    explicit CModuleStarcardHandler(CWndManagerEx* owner) : CModule(kKind, owner) {}
    void OnMessage(std::span<const uint8_t> message) override;

    // ---- state ----
    int32_t GetStarPower() const { return starPower_; }
    // 0: the completed lines; 1..5: the coin's value; 0 for any other index.
    int32_t GetCoinValue(int index) const;
    // Kind 1 temporary, 2 saved, 3 equipped (the card of the slot), 4 the level-up card; 0 for
    // slot 0, an empty slot or another kind.
    int32_t GetSlotCard(int kind, int slot) const;
    int32_t GetEquippedCard(int slot) const { return CardIn(equipped_, slot); }
    int32_t GetSavedCard(int slot) const { return CardIn(saved_, slot); }
    int32_t GetTempCard(int slot) const { return CardIn(temp_, slot); }
    // One of temporary slots 1..20 is empty (holds an id below 1, or nothing).
    bool HasEmptyTempSlot() const;
    bool IsBingoFull() const;
    // Turns automatic drawing on (traced once while it was off) and asks the server (game
    // command 70 with value 13).
    void StartAutoDraw();

    int32_t chosenCoin() const { return chosenCoin_; }
    int32_t openEquipped() const { return openEquipped_; }
    int32_t drawCounter() const { return drawCounter_; }
    int32_t levelUpCard() const { return levelUpCard_; }
    bool autoDraw() const { return autoDraw_ != 0; }
    int32_t lineRewardCount() const { return lineRewardCount_; }
    int32_t completedLines() const { return completedLines_; }
    int32_t exchangePage() const { return exchangePage_; }
    int32_t exchangeTarget() const { return exchangeTarget_; }
    int32_t slotCount(int kind) const;  // 1 temporary, 2 saved, 3 equipped
    const std::map<uint8_t, LineReward>& lineRewards() const { return lineRewards_; }
    const std::vector<ExchangeReturn>& exchangeList() const { return exchange_; }
    int32_t bingoCell(int i) const { return i >= 0 && i < kBingoCells ? bingoCells_[size_t(i)] : 0; }
    bool bingoLit(int i) const { return i >= 0 && i < kBingoCells && bingoLit_[size_t(i)] != 0; }

    // ---- texts (each writes whole characters into out, terminated when size > 0) ----
    int DescribeCard(int32_t card, char* out, size_t size) const;
    int DescribeSlot(int kind, int slot, char* out, size_t size) const;
    // The card's attribute lines; the next level's cost (coloured by whether star power reaches
    // it) when the next level has a record and a cost buffer is given.
    void DescribeLevels(int32_t card, char* attributes, size_t attributesSize, char* cost, size_t costSize) const;
    // The level-up card now and at its next level; nothing unless it lies in 1..89999 at level 9
    // or below.
    int DescribeLevelUp(char* out, size_t size) const;
    // The cards an exchange gives back, summed by card, and the card it makes.
    int ExchangeConfirmText(char* out, size_t size) const;

    // ---- window fills (controls by definition id in the window of the handle; nothing when
    // the window does not exist) ----
    void ShowEquippedCards(WndHandle wnd);
    void ShowLevelUpCard(WndHandle wnd) const;
    void ShowSavedCards(WndHandle wnd) const;
    void ShowTempSlots(WndHandle wnd) const;
    void ShowBingoBoard(WndHandle wnd) const;
    void ShowCoins(WndHandle wnd) const;
    void ShowExchangeKind(WndHandle wnd, int kind);
    // Moves the exchange page of a group by an action (1 first, 2 previous, 3 next, 4 last, else
    // stay), shows "page / pages" and the page; answers the page (the page passed in for a group
    // without entries, 0 for a page below 1).
    int ChangeStarCardExchangePage(WndHandle wnd, int group, int page, int action);
    void ShowExchangePage(WndHandle wnd, int group, int page) const;
    bool ShowExchangeReward(WndHandle wnd, int row, int32_t card) const;
    bool ShowExchangeMaterials(WndHandle wnd, int row, const std::map<int32_t, int32_t>& materials) const;

private:
    using SlotMap = std::map<int32_t, int32_t>;
    static int32_t CardIn(const SlotMap& slots, int slot);
    std::string AttributeLines(int32_t card, bool nameFirst) const;
    CWndBase* Control(WndHandle wnd, int id) const;
    void ShowCard(WndHandle wnd, int iconId, int levelId, int32_t card) const;

    int32_t starPower_ = 0;
    int32_t chosenCoin_ = 0;
    int32_t tempCount_ = 0, savedCount_ = 0, equippedCount_ = 0;
    SlotMap saved_, temp_, equipped_;
    int32_t levelUpCard_ = 0;
    std::array<int32_t, kBingoCells> bingoCells_{};
    std::array<uint8_t, kBingoCells> bingoLit_{};
    std::map<uint8_t, LineReward> lineRewards_;
    int32_t lineRewardCount_ = 0;
    int32_t completedLines_ = 0;
    std::array<int32_t, kCoins> coins_{};
    int32_t openEquipped_ = 0;
    int32_t lastOpenEquipped_ = 0;
    int32_t drawCounter_ = 0;
    uint8_t autoDraw_ = 0;
    int32_t exchangePage_ = 0;
    std::vector<ExchangeReturn> exchange_;
    int32_t exchangeTarget_ = 0;
};
