// The star-card module as the star-card windows' rows use it (UiStarCards): the card areas map
// onto the module's temporary, saved and equipped slots and its level-up card.
#pragma once
#include <string>

#include "client/progression/modules/star_card_module.h"
#include "client/ui_logic/starcard/star_card_rows.h"

class StarCardView : public UiStarCards {
public:
    // The module the view answers for; set before each use (the module manager owns it).
    void Attach(CModuleStarcardHandler* module) { module_ = module; }

    uint32_t StarPower() const override;
    int32_t CardAt(int area, int index) const override;
    int CardIcon(int32_t card) const override;
    // Kinds 1 to 5 are the coins: a coin's value.
    int32_t PickCount(int kind) const override;
    // A full bingo board is waiting to be cashed.
    bool BingoPending() const override;
    // 1 while a temporary slot is free for a card a coin draws, else 0.
    int CoinState() const override;
    void ShowTempSlot(WndHandle wnd) override;
    void ShowMainCard(WndHandle wnd) override;
    void AutoTakeCards() override;
    void ShowExchange(WndHandle wnd, int group) override;
    int ChangeExchangePage(WndHandle wnd, int group, int page, int action) override;
    std::string ExchangeSummary() const override;
    std::string PlaceText(int area, int index) const override;
    std::string CardText(int32_t card) const override;
    std::string LevelUpText() const override;

private:
    CModuleStarcardHandler* module_ = nullptr;
};
