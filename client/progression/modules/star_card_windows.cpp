// The star-card module's fills of the star-card windows: each looks its controls up by
// definition id in the window of the handle it is given, and a window that no longer exists
// (or a control it lacks) is passed over.
#include <algorithm>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/star_card.h"
#include "client/progression/modules/star_card_module.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "engine/util/format_checked.h"

namespace {

// Control ids of the star-card windows.
constexpr int kEquippedIcons = 50021, kEquippedLevels = 50131, kEquippedCovers = 50036, kDrawCounter = 50052;
constexpr int kLevelUpIcon = 50071, kLevelUpLevel = 50149, kLevelUpDescription = 50073, kLevelUpName = 50075;
// Each of these ids is the first of a run, and slot - 1 is added to it. The level texts lie back
// to back: temporary 50111 to 50130, equipped 50131 to 50138, saved 50139 to 50148, then the
// level-up card at 50149 and the exchange texts from 50150. Raising a kShown count would make one
// run write into the next.
constexpr int kSavedIcons = 50101, kSavedLevels = 50139;
constexpr int kDrawButtons[] = {50350, 50360};
constexpr int kTempIcons = 50251, kTempLevels = 50111;
constexpr int kBingoCellsId = 50201, kBingoRewards = 50213;
constexpr int kAutoDrawButton = 50349, kCoinButtons = 50341, kCoinTexts = 50351, kCoinMarks = 50361, kCoinMarkCount = 4;
constexpr int kExchangeKinds[] = {50232, 50233};
constexpr int kExchangePageText = 50074;
constexpr int kExchangeRewardTexts = 50150, kExchangeRewardIcons = 50401, kExchangeButtons = 50301;
// An exchange row takes five ids, the reward and then four materials. Adding 251 to a text id
// gives its icon id: row 2 starts at text 50160 and icon 50411, which is also what
// kExchangeRewardIcons + 2 * 5 gives.
constexpr int kExchangeRowStride = 5, kMaterialIconOffset = 251;

constexpr int kBingoIconBase = 50215, kUnlitOffset = 15;
constexpr int kChosenMark = 50023, kOtherMark = 50022;
constexpr int kTextDraws = 3602, kTextAttributes = 3594, kTextLevel = 3592, kTextNextCost = 3595;
constexpr int kTextLineDone = 3599, kTextLineOpen = 3598;
// The reward names of line rewards by kind; other kinds have none.
constexpr std::pair<int, int> kLineRewardNames[] = {{1, 3600}, {4, 3601}};

void SetText(CWndBase* w, const std::string& text) {
    // The cast gives null both for a missing control and for one that is not a static text, so
    // either is passed over.
    if (auto* s = dynamic_cast<CWndStatic*>(w)) s->SetText(text.c_str());
}
void Show(CWndBase* w, bool show) {
    if (w) w->Show(show);
}
void Enable(CWndBase* w, bool enable) {
    if (w) w->Enable(enable);
}
void SetIcon(CWndBase* w, int icon) {
    if (w) w->SetIcon(icon, nullptr);
}
// The empty text for card 0 is what wipes the level of a slot that has become empty.
std::string LevelText(int32_t card) { return card ? FormatCheckedString("LV%d", card % 100) : ""; }

const StarCardInfo* CardRecord(int32_t card) {
    const auto& table = StarCardInfoTable();
    const auto it = table.find(card);
    return it == table.end() ? nullptr : &it->second;
}

// An unknown group and one without entries both give null, so a caller that gets a pointer can
// count on at least one entry and one page.
const std::vector<StarExchangeEntry>* ExchangeGroup(int group) {
    const auto& table = StarExchangeTable();
    const auto it = table.find(group);
    return it == table.end() || it->second.empty() ? nullptr : &it->second;
}

// Rounds up: 20 entries make 2 pages, 23 make 3. The 10 has to agree with kExchangeRows, by which
// ShowExchangePage steps.
int PageCount(size_t entries) { return int(entries / 10 + (entries % 10 ? 1 : 0)); }

}  // namespace

CWndBase* CModuleStarcardHandler::Control(WndHandle wnd, int id) const {
    CWndManagerEx* m = owner();
    // The window is looked up again on each call, so a handle whose window has gone gives null,
    // which the small helpers above accept.
    return m && wnd && m->GetWnd(wnd) ? m->FindChild(wnd, id) : nullptr;
}

// The icon and the level text of a card in a pair of controls (both empty for no card).
void CModuleStarcardHandler::ShowCard(WndHandle wnd, int iconId, int levelId, int32_t card) const {
    SetIcon(Control(wnd, iconId), StarCardIcon(card));
    SetText(Control(wnd, levelId), LevelText(card));
}

void CModuleStarcardHandler::ShowEquippedCards(WndHandle wnd) {
    // Leaves before the open count is touched, so filling a window that is gone changes no state.
    if (!owner() || !owner()->GetWnd(wnd)) return;
    // Each slot is an offset into runs of eight controls, so a larger count would reach into other
    // controls. The clamped value is stored, and openEquipped() answers it from then on.
    openEquipped_ = std::min(openEquipped_, int32_t{kShownEquipped});
    lastOpenEquipped_ = openEquipped_;
    // Hides the whole run first, so a slot that is no longer open does not keep showing its old
    // card.
    for (int i = 0; i < kShownEquipped; ++i) {
        Show(Control(wnd, kEquippedIcons + i), false);
        Show(Control(wnd, kEquippedLevels + i), false);
    }
    for (int slot = 1; slot <= openEquipped_; ++slot) {
        Show(Control(wnd, kEquippedCovers + slot - 1), false);
        ShowCard(wnd, kEquippedIcons + slot - 1, kEquippedLevels + slot - 1, GetEquippedCard(slot));
        Show(Control(wnd, kEquippedIcons + slot - 1), true);
        Show(Control(wnd, kEquippedLevels + slot - 1), true);
    }
    SetText(Control(wnd, kDrawCounter), MsgStringF(kTextDraws, drawCounter_));
}

void CModuleStarcardHandler::ShowLevelUpCard(WndHandle wnd) const {
    const int32_t card = levelUpCard_;
    ShowCard(wnd, kLevelUpIcon, kLevelUpLevel, card);
    std::string description;
    // Without a record the description stays empty, while the icon, the level and the name are
    // still filled from the id itself.
    if (card && CardRecord(card)) {
        description = GetMsgString(kTextAttributes) + AttributeLines(card, true) + MsgStringF(kTextLevel, card % 100);
        // A level above 9 is shown as the highest. Below that the cost comes from the next level's
        // record, and without such a record the line is left out.
        if (card % 100 > 9) description += "MAX\n";
        else if (const StarCardInfo* next = CardRecord(card + 1)) description += MsgStringF(kTextNextCost, next->upgrade);
    }
    SetText(Control(wnd, kLevelUpDescription), description);
    SetText(Control(wnd, kLevelUpName),
            card ? FormatCheckedString("%s %s", StarCardRankText(card / 10000), StarCardNameText(card / 100 % 100)) : "");
}

void CModuleStarcardHandler::ShowSavedCards(WndHandle wnd) const {
    for (int slot = 1; slot <= kShownSaved; ++slot)
        ShowCard(wnd, kSavedIcons + slot - 1, kSavedLevels + slot - 1, GetSavedCard(slot));
}

void CModuleStarcardHandler::ShowTempSlots(WndHandle wnd) const {
    if (!owner() || !owner()->GetWnd(wnd)) return;
    // While cards are drawn automatically the manual draw buttons are locked.
    for (int id : kDrawButtons) Enable(Control(wnd, id), !autoDraw_);
    for (int slot = 1; slot <= kShownTemp; ++slot)
        ShowCard(wnd, kTempIcons + slot - 1, kTempLevels + slot - 1, GetTempCard(slot));
    // The board and the coins are filled here too, so a caller needs just this one call for the
    // three parts.
    ShowBingoBoard(wnd);
    ShowCoins(wnd);
}

void CModuleStarcardHandler::ShowBingoBoard(WndHandle wnd) const {
    for (int i = 0; i < kBingoCells; ++i) {
        CWndBase* cell = Control(wnd, kBingoCellsId + i);
        if (!cell) continue;
        const int32_t value = bingoCells_[size_t(i)];
        // The name is a text of the string table, which lives as long as the program: the cell
        // keeps it as its tooltip text (and an open tooltip shows it at once).
        cell->tooltipText = StarCardNameTextOf(value);
        cell->SetTooltipText(cell->tooltipText);
        // Unlit icons lie 15 below the lit ones: value 3 gives 50218 when lit and 50203 when not.
        SetIcon(Control(wnd, kBingoCellsId + i), kBingoIconBase + value - (bingoLit_[size_t(i)] ? 0 : kUnlitOffset));
    }
    std::vector<std::string> lines;
    for (const auto& [line, reward] : lineRewards_) {
        std::string name;
        // A kind outside the table leaves the name empty, and the line is still listed.
        for (auto [kind, text] : kLineRewardNames)
            if (reward.kind == kind) name = GetMsgString(text);
        lines.push_back(MsgStringF(completedLines_ >= line ? kTextLineDone : kTextLineOpen, int(line), name, reward.count));
    }
    CWndBase* list = Control(wnd, kBingoRewards);
    // The control may be a list or a static text. A list gets one row for each line and is cleared
    // first; otherwise the lines are joined by line breaks into one text.
    if (auto* rows = dynamic_cast<CWndList*>(list)) {
        rows->Clear();
        for (const std::string& line : lines) rows->AddItem(0, ListValue(line.c_str()), 0);
    } else {
        std::string text;
        for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
        SetText(list, text);
    }
}

void CModuleStarcardHandler::ShowCoins(WndHandle wnd) const {
    Enable(Control(wnd, kAutoDrawButton), !autoDraw_);
    for (int coin = 1; coin <= kCoins; ++coin) {
        const int32_t value = coins_[size_t(coin - 1)];
        SetText(Control(wnd, kCoinTexts + coin - 1), FormatCheckedString("%d", value));
        CWndBase* button = Control(wnd, kCoinButtons + coin - 1);
        if (!button) continue;
        // Starts disabled, so a coin that is neither chosen nor held stays that way.
        button->Enable(false);
        const bool chosen = coin == chosenCoin_;
        // The chosen coin stays enabled even at value 0 and during automatic drawing. Another coin
        // needs a value above 0 and automatic drawing off.
        if (chosen || value > 0) button->Enable(!autoDraw_ || chosen);
    }
    // There are marks for coins 1 to 4, so choosing coin 5 leaves the four of them on the plain
    // mark.
    for (int mark = 1; mark <= kCoinMarkCount; ++mark)
        SetIcon(Control(wnd, kCoinMarks + mark - 1), mark == chosenCoin_ ? kChosenMark : kOtherMark);
}

void CModuleStarcardHandler::ShowExchangeKind(WndHandle wnd, int kind) {
    for (int i = 0; i < 2; ++i)
        if (CWndBase* button = Control(wnd, kExchangeKinds[i])) button->SetCheckFlag(kind == i + 1);
    // Just resets the stored page; the rows are drawn by ChangeStarCardExchangePage.
    exchangePage_ = 1;
}

int CModuleStarcardHandler::ChangeStarCardExchangePage(WndHandle wnd, int group, int page, int action) {
    const std::vector<StarExchangeEntry>* entries = ExchangeGroup(group);
    // Nothing is drawn and the stored page is kept, so the window goes on showing what it had.
    if (!entries) return page;
    const int pages = PageCount(entries->size());
    int next = page;
    switch (action) {
        case 1: next = 1; break;
        // Previous and next stop at the ends: with 23 entries, next on page 3 stays at 3 and
        // previous on page 1 stays at 1.
        case 2: next = std::max(page - 1, 1); break;
        case 3: next = std::min(page + 1, pages); break;
        case 4: next = pages; break;
        default: break;
    }
    if (next < 1) return 0;
    exchangePage_ = next;
    SetText(Control(wnd, kExchangePageText), FormatCheckedString("%d / %d", next, pages));
    ShowExchangePage(wnd, group, next);
    return next;
}

void CModuleStarcardHandler::ShowExchangePage(WndHandle wnd, int group, int page) const {
    if (!owner() || !owner()->GetWnd(wnd)) return;
    // Blanks all ten rows before filling, so a short last page shows nothing left over from the
    // page before.
    for (int row = 0; row < kExchangeRows; ++row) {
        // Runs up to and including kExchangeMaterials: 0 is the reward and 1 to 4 are the
        // materials.
        for (int k = 0; k <= kExchangeMaterials; ++k) {
            const int textId = kExchangeRewardTexts + row * kExchangeRowStride + k;
            SetText(Control(wnd, textId), "");
            if (CWndBase* icon = Control(wnd, textId + kMaterialIconOffset)) {
                icon->SetIcon(0, nullptr);
                icon->SetTooltipText("");
                icon->appdata = 0;
                SetText(Control(wnd, textId + kMaterialIconOffset), "");
            }
        }
        Enable(Control(wnd, kExchangeButtons + row), false);
    }
    const std::vector<StarExchangeEntry>* entries = ExchangeGroup(group);
    // A page below 1 must stop here, because page - 1 is turned into an unsigned size and would
    // wrap.
    if (!entries || page < 1) return;
    // Page 3 starts at entry 20, so with 23 entries rows 0 to 2 are filled and the others stay
    // blank.
    const size_t first = size_t(page - 1) * kExchangeRows;
    for (int row = 0; row < kExchangeRows && first + size_t(row) < entries->size(); ++row) {
        const StarExchangeEntry& entry = (*entries)[first + size_t(row)];
        // Both results are fetched before they are tested, so the materials are drawn even when
        // the reward is refused. The button opens when both succeed.
        const bool reward = ShowExchangeReward(wnd, row, entry.card);
        const bool materials = ShowExchangeMaterials(wnd, row, entry.materials);
        if (reward && materials) Enable(Control(wnd, kExchangeButtons + row), true);
    }
}

// The result tells whether the entry can be shown, not whether its controls were found.
bool CModuleStarcardHandler::ShowExchangeReward(WndHandle wnd, int row, int32_t card) const {
    if (card == 0 || row < 0 || row >= kExchangeRows) return false;
    if (CWndBase* icon = Control(wnd, kExchangeRewardIcons + row * kExchangeRowStride)) {
        icon->SetIcon(StarCardIcon(card), nullptr);
        icon->appdata = uint32_t(card);
    }
    SetText(Control(wnd, kExchangeRewardTexts + row * kExchangeRowStride), LevelText(card));
    return true;
}

// Materials in ascending card id: the count on the icon control, the card as its user value; the
// icon and the level text only while a saved card exists (card 99901 always has its icon).
bool CModuleStarcardHandler::ShowExchangeMaterials(WndHandle wnd, int row,
                                                   const std::map<int32_t, int32_t>& materials) const {
    // A recipe with more than four materials is refused as a whole, since a fifth would land on
    // the next row's reward controls.
    if (materials.size() > size_t(kExchangeMaterials) || row < 0 || row >= kExchangeRows) return false;
    int k = 0;
    for (auto [card, count] : materials) {
        // The 1 steps over the reward, and k grows after use: the second material of row 1 has
        // text 50150 + 5 + 1 + 1 = 50157 and icon 50408.
        const int textId = kExchangeRewardTexts + row * kExchangeRowStride + 1 + k++;
        const bool showCard = savedCount_ >= 1;
        if (CWndBase* icon = Control(wnd, textId + kMaterialIconOffset)) {
            // When neither holds, the icon stays as ShowExchangePage blanked it, so the rows must
            // be cleared before this runs.
            if (showCard || card == kSpecialCard) icon->SetIcon(StarCardIcon(card), nullptr);
            icon->appdata = uint32_t(card);
            SetText(Control(wnd, textId + kMaterialIconOffset), FormatCheckedString("%d", count));
        }
        if (showCard) SetText(Control(wnd, textId), LevelText(card));
    }
    return true;
}
