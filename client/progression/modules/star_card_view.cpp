// The star-card module as the star-card windows' rows use it (star_card_view.h).
#include "client/progression/modules/star_card_view.h"

// Passes what the star-card rows ask for on to the attached module. While no module is attached,
// numbers come back as 0, texts as empty, and the window calls do nothing. The text methods lend
// the module a zeroed local buffer and return its contents as a string.
uint32_t StarCardView::StarPower() const { return module_ ? uint32_t(module_->GetStarPower()) : 0; }

// The areas follow the kinds of GetSlotCard, except that the level-up card answers to index 1
// alone, where GetSlotCard gives it for any slot but 0.
int32_t StarCardView::CardAt(int area, int index) const {
    if (!module_) return 0;
    switch (area) {
        case 1: return module_->GetTempCard(index);
        case 2: return module_->GetSavedCard(index);
        case 3: return module_->GetEquippedCard(index);
        case 4: return index == 1 ? module_->levelUpCard() : 0;
        default: return 0;
    }
}

int StarCardView::CardIcon(int32_t card) const { return StarCardIcon(card); }

// Kind 0 has to be kept out here, because GetCoinValue(0) answers the completed bingo lines and
// not a coin.
int32_t StarCardView::PickCount(int kind) const {
    return module_ && kind >= 1 && kind <= CModuleStarcardHandler::kCoins ? module_->GetCoinValue(kind) : 0;
}

bool StarCardView::BingoPending() const { return module_ && module_->IsBingoFull(); }

int StarCardView::CoinState() const { return module_ && module_->HasEmptyTempSlot() ? 1 : 0; }

void StarCardView::ShowTempSlot(WndHandle wnd) {
    if (module_) module_->ShowTempSlots(wnd);
}

void StarCardView::ShowMainCard(WndHandle wnd) {
    if (!module_) return;
    module_->ShowEquippedCards(wnd);
    module_->ShowLevelUpCard(wnd);
    module_->ShowSavedCards(wnd);
}

void StarCardView::AutoTakeCards() {
    if (module_) module_->StartAutoDraw();
}

void StarCardView::ShowExchange(WndHandle wnd, int group) {
    if (module_) module_->ShowExchangeKind(wnd, group);
}

int StarCardView::ChangeExchangePage(WndHandle wnd, int group, int page, int action) {
    return module_ ? module_->ChangeStarCardExchangePage(wnd, group, page, action) : 0;
}

std::string StarCardView::ExchangeSummary() const {
    if (!module_) return {};
    // Twice what a confirmation shows, so the row cuts the text by whole characters itself.
    char text[2 * star_card_rows::kExchangeSummaryBytes + 1] = {};
    module_->ExchangeConfirmText(text, sizeof text);
    return text;
}

// The module's texts fit in 1024 bytes (the buffer its slot text describes a card into).
std::string StarCardView::PlaceText(int area, int index) const {
    if (!module_) return {};
    // Zeroed, so it reads as an empty string even before the module writes to it.
    char text[1024] = {};
    module_->DescribeSlot(area, index, text, sizeof text);
    return text;
}

std::string StarCardView::CardText(int32_t card) const {
    if (!module_) return {};
    char text[1024] = {};
    module_->DescribeCard(card, text, sizeof text);
    return text;
}

std::string StarCardView::LevelUpText() const {
    if (!module_) return {};
    // Larger than the other buffers, as this text holds the card at two levels and the cost
    // between them.
    char text[2048] = {};
    module_->DescribeLevelUp(text, sizeof text);
    return text;
}
