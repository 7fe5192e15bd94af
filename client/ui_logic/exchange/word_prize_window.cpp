// The word-prize window: the word list, the amount editor, the exchange's two steps and the
// requirement lines of a word.
#include "client/ui_logic/exchange/word_prize_window.h"

#include <algorithm>
#include <map>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/shop/shop_rules.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "engine/util/format_checked.h"

namespace {

// Trades the letters held in the bag for a word's prize, from choosing the word to sending the
// request. UpdateWordPrizeList fills the list control and wpRows together, and each list row
// carries its index into wpRows. SetWordBuyValue then keeps the selected row's amount within
// WordExchangeLimit and shows the resulting weight. GameWordBuy checks that amount and copies the
// row into wpConfirmRow, which GameWordBuyConfirm sends, so the confirmation has to be opened
// first. The tooltip functions at the end read the word records and the bag directly and don't
// depend on the list.
constexpr int kWpList = 2485, kWpAmountEdit = 2487, kWpAmountScroll = 2488, kWpMoney = 2489, kWpWeightBar = 2490;
constexpr int kWpZero = 2492, kWpWeight = 2493, kWpOnlyCheck = 2494;
constexpr int kWpConfirmWnd = 2495, kWpConfirmList = 2496, kWpConfirmZero = 2498, kWpConfirmWeight = 2499;
constexpr int kWpNothingChosenText = 421, kWpTooHeavyText = 377;
constexpr int kWpSafeVerifyAction = 13;
constexpr int kWpLastWord = 256;
constexpr int kWpWarningColour = 21001, kWpNormalColour = 21005;
constexpr int kWpTipWrapColumns = 44;
constexpr int kWpBuyOutId = 308;
constexpr int kWpBuyLength = 10;
constexpr int kWpRequirementText = 2320, kWpOwnedLetterText = 2321, kWpLetterGapText = 2322;
constexpr int kWpMissingLetterText = 2329, kWpCollectTextBase = 2319;

// The rows of the word list and of the confirmation's list; a list row's value is its index.
std::vector<WordPrizeRow> wpRows;
// A copy rather than a pointer into wpRows, so a refill of the list or a changed amount behind the
// open confirmation does not alter what is sent.
WordPrizeRow wpConfirmRow;

// Null without a stage. Callers rely on this: once the result is not null, CurrentStageProc may be
// used without another check.
CWndManagerEx* WpWindows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

// A control that is absent or is not a CWndStatic fails the cast and is left alone, so callers
// pass lookup results unchecked.
void WpSetText(CWndBase* control, const std::string& text) {
    if (auto* field = dynamic_cast<CWndStatic*>(control)) field->SetText(text.c_str());
}

// The bounds test catches a list row whose index no longer fits wpRows. The pointer is good only
// until wpRows is next cleared or grown.
WordPrizeRow* WpRowOf(const CWndList& list, int row) {
    const ListItem* item = list.GetItem(row);
    return item && item->appValue < wpRows.size() ? &wpRows[item->appValue] : nullptr;
}

// Sums over separate stacks, both end slots included: stacks of 5 and 7 of one item give 12.
int64_t WpBagCount(int32_t itemId) {
    int64_t count = 0;
    const CItems& bag = CurrentStageProc->ownItems;
    for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot)
        if (const CItem* item = bag.GetAt(slot); item && int32_t(item->header.itemId) == itemId) count += item->header.count;
    return count;
}

// Widened to 64 bits before the multiplication, so a large amount cannot overflow. An amount of 0
// or a prize without an item record weighs 0.
int64_t WpPrizeWeight(const WordPrizeRow& row) {
    const ItemDefine* prize = datas::GetItemData(row.prizeItemId);
    return row.chosen > 0 && prize ? int64_t{row.chosen} * prize->weight : 0;
}

}  // namespace

// Translates the word record and the bag into the plain structures of MaxWordExchangeCount, which
// does the actual counting. It walks the whole bag on every call, so calling it once per word is
// comparatively costly.
int64_t WordExchangeLimit(int wordId) {
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter() || wordId < 1 || wordId > kWpLastWord) return 0;
    const WordDefine* record = datas::GetWordData(wordId);
    if (!record) return 0;
    WordRecord word;
    word.kind = record->method;
    word.param = record->type;
    word.letterCount = record->collect;
    for (int i = 0; i < 12; ++i) word.letters[i] = uint32_t(record->word[i]);
    std::map<uint32_t, BagStack> stacks;
    const CItems& bag = CurrentStageProc->ownItems;
    for (int slot = ItemSlot::kCarryFirst; slot <= ItemSlot::kBagLast; ++slot) {
        const CItem* item = bag.GetAt(slot);
        // Type and parameter come from the item's definition, so an item without one cannot be
        // counted.
        if (!item || !item->define) continue;
        // Stacks of the same item id are merged into one entry, created empty at its first slot,
        // so the count is the total over the bag.
        BagStack& stack = stacks[item->header.itemId];
        stack.itemId = item->header.itemId;
        stack.count += item->header.count;
        stack.itemType = int(item->define->type);
        stack.param = item->define->param1;
    }
    std::vector<BagStack> held;
    for (const auto& [id, stack] : stacks) held.push_back(stack);
    return MaxWordExchangeCount(word, held);
}

void UpdateWordPrizeList() {
    CWndManagerEx* windows = WpWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    CWndBase* window = maps::WindowOfGlobal(windows, "WND_WORD_PRIZE");
    if (!window) return;
    ItemCountBindings& live = GetStageWindowUi().itemCounts();
    if (auto* money = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, window, kWpMoney)))
        money->BindNumber(live.MoneyToken(), kWndTextUnsigned);
    if (auto* bar = dynamic_cast<CWndProgress*>(maps::ChildOf(windows, window, kWpWeightBar))) {
        const ItemCountBindings::WeightTokens tokens = live.WeightTokensOf();
        bar->BindRange(tokens.zero, tokens.maximum);
        bar->BindPos(tokens.weight);
    }
    WpSetText(maps::ChildOf(windows, window, kWpAmountEdit), "0");
    if (auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, window, kWpAmountScroll))) scroll->SetPos(0, true);
    // The option is read once, so the check mark and the filter below agree for the whole fill.
    const bool onlyExchangeable = ScriptOptionOn("WORD_PRIZE_ONLY");
    if (CWndBase* check = maps::ChildOf(windows, window, kWpOnlyCheck)) check->SetCheckFlag(onlyExchangeable);
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windows, window, kWpList));
    if (!list) return;
    list->Clear();
    wpRows.clear();
    for (int wordId = 1; wordId <= kWpLastWord; ++wordId) {
        const WordDefine* record = datas::GetWordData(wordId);
        const ItemDefine* prize = record ? datas::GetItemData(record->proto) : nullptr;
        // The limit is computed only when the filter is on, which spares a bag walk per word
        // otherwise.
        if (!prize || (onlyExchangeable && WordExchangeLimit(wordId) < 1)) continue;
        // Stopping before the push keeps wpRows free of rows the list has no entry for.
        if (!list->AppendItem(0, "", int(prize->icon))) break;
        // Taken before the push, the size is the index the new row is about to get: 0 for the
        // first, 1 for the second.
        list->GetItem(list->GetItemCount() - 1)->appValue = uint32_t(wpRows.size());
        wpRows.push_back(WordPrizeRow{wordId, 0, record->proto, 0, record->num, -1});
    }
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
    // Runs after the selection and with the scroll bar at 0, so the first row starts with amount 0
    // while the editor gets that word's limit. With an empty list it disables the editor.
    SetWordBuyValue(window->handle, false);
}

// The only place that changes a row's chosen amount after the fill. A row click toggles it and any
// other call takes it from the scroll bar; the edit field, the weight text and the bar colour are
// then brought into line.
void SetWordBuyValue(uint32_t windowHandle, bool rowClicked) {
    CWndManagerEx* windows = WpWindows();
    CWndBase* window = windows ? windows->GetWnd(windowHandle) : nullptr;
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windows, window, kWpList));
    if (!list) return;
    CWndBase* edit = maps::ChildOf(windows, window, kWpAmountEdit);
    auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, window, kWpAmountScroll));
    const int selected = list->GetSelIndex();
    WordPrizeRow* row = selected >= 0 ? WpRowOf(*list, selected) : nullptr;
    if (list->GetItemCount() == 0 || !row) {
        WpSetText(edit, "0");
        if (edit) edit->Enable(false);
        if (scroll) scroll->SetPos(0, true), scroll->Enable(false);
        return;
    }
    // Only one word is exchanged at a time, so an amount left on a previously selected row is
    // dropped.
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (i != selected)
            if (WordPrizeRow* other = WpRowOf(*list, i)) other->chosen = 0;
    // Clamped while still 64 bits wide, because narrowing first could turn a huge limit into a
    // negative one.
    const int32_t limit = int32_t(std::clamp<int64_t>(WordExchangeLimit(row->wordId), 0, INT32_MAX));
    if (auto* number = dynamic_cast<CWndEdit*>(edit)) number->maxNumber = limit;
    if (scroll) scroll->SetRange(0, limit);
    if (edit) edit->Enable(true);
    if (scroll) scroll->Enable(true);
    if (rowClicked) {
        // A click turns 0 into 1 when at least one exchange is possible, and 1 back into 0. A
        // larger amount, such as 5 set by the scroll bar, survives the click.
        if (row->chosen == 0 || row->chosen == 1) {
            row->chosen = row->chosen == 0 ? (limit > 0 ? 1 : 0) : 0;
            WpSetText(edit, std::to_string(row->chosen));
            if (scroll) scroll->SetPos(row->chosen, true);
        }
    } else if (scroll) {
        // The position is read from the scroll bar, not from the edit text, and clamped again:
        // position 8 with a limit of 5 gives 5.
        row->chosen = std::clamp(scroll->GetPos(), 0, limit);
        WpSetText(edit, std::to_string(row->chosen));
    }
    const int64_t weight = WpPrizeWeight(*row);
    const auto& mirror = CurrentStageProc->Attributes().ownMirror;
    // Reaching the limit exactly is still normal. With attribute7 at 100 and attribute6 at 90, a
    // prize weight of 10 keeps the normal colour and 11 gives the warning, matching the refusal in
    // GameWordBuy.
    if (CWndBase* bar = maps::ChildOf(windows, window, kWpWeightBar))
        bar->SetFgColor(int64_t{mirror.attribute7} < weight + mirror.attribute6 ? kWpWarningColour : kWpNormalColour);
    WpSetText(maps::ChildOf(windows, window, kWpZero), "0");
    WpSetText(maps::ChildOf(windows, window, kWpWeight), std::to_string(weight));
}

void GameSetWordBuyValue(LuaNum window, bool rowClicked) { SetWordBuyValue(window.value, rowClicked); }

// Resets only the shown amount and the scroll position; the row's stored amount is left for
// SetWordBuyValue to write.
void GameWordBuyEx(LuaNum windowHandle, LuaInt row) {
    CWndManagerEx* windows = WpWindows();
    CWndBase* window = windows ? windows->GetWnd(windowHandle.value) : nullptr;
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windows, window, kWpList));
    const ListItem* item = list ? list->GetItem(row.value) : nullptr;
    if (!item || item->state == kWndStateDisable) return;
    list->SetSel(row.value, true, true);
    WpSetText(maps::ChildOf(windows, window, kWpAmountEdit), "0");
    if (auto* scroll = dynamic_cast<CWndScroll*>(maps::ChildOf(windows, window, kWpAmountScroll))) scroll->SetPos(0, true);
}

void GameWordBuy(LuaNum windowHandle) {
    CWndManagerEx* windows = WpWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    // The window is handed over before the check, and any result other than 1 ends the purchase
    // here without a message from this function.
    CurrentStageProc->SetSafeVerifyWnd(windowHandle.value);
    if (CurrentStageProc->CheckSafeVerify(kWpSafeVerifyAction) != 1) return;
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windows, windows->GetWnd(windowHandle.value), kWpList));
    const int selected = list ? list->GetSelIndex() : -1;
    const WordPrizeRow* row = selected >= 0 ? WpRowOf(*list, selected) : nullptr;
    if (!row) return;
    if (row->chosen == 0) {
        GetStageWindowUi().ShowSystemTextById(kWpNothingChosenText);
        return;
    }
    const int64_t weight = WpPrizeWeight(*row);
    const auto& mirror = CurrentStageProc->Attributes().ownMirror;
    // Subtracting in 64 bits avoids overflow. The comparison is strict, so prizes that fill the
    // remaining capacity exactly pass.
    if (weight > int64_t{mirror.attribute7} - mirror.attribute6) {
        GetStageWindowUi().ShowSystemTextById(kWpTooHeavyText);
        return;
    }
    CWndBase* parent = maps::WindowOfGlobal(windows, "WND_WORD_PRIZE");
    CWndBase* confirm = parent ? windows->CreateWnd(kWpConfirmWnd, parent->handle, 0, GetStageUi().StageWndNotify()) : nullptr;
    if (!confirm) return;
    WpSetText(maps::ChildOf(windows, confirm, kWpConfirmZero), "0");
    WpSetText(maps::ChildOf(windows, confirm, kWpConfirmWeight), std::to_string(weight));
    auto* chosen = dynamic_cast<CWndList*>(maps::ChildOf(windows, confirm, kWpConfirmList));
    if (!chosen) return;
    chosen->Clear();
    // From here on the confirmation is independent of wpRows; its single list entry stands for
    // this copy.
    wpConfirmRow = *row;
    const ItemDefine* prize = datas::GetItemData(row->prizeItemId);
    chosen->AppendItem(0, "", prize ? int(prize->icon) : 0);
}

void GameWordBuyConfirm(LuaNum windowHandle) {
    CWndManagerEx* windows = WpWindows();
    if (!windows || !CurrentStageProc->OwnCharacter()) return;
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windows, windows->GetWnd(windowHandle.value), kWpConfirmList));
    if (list && list->GetItemCount() > 0) {
        // Ten bytes: the word id occupies 2 to 5 and the amount 6 to 9. The first two bytes are
        // not written here.
        RequestWriter writer(kWpBuyOutId, kWpBuyLength);
        writer.u32(2, uint32_t(wpConfirmRow.wordId));
        writer.u32(6, uint32_t(wpConfirmRow.chosen));
        SendRequest(writer);
    }
    // Runs even when nothing was sent, so confirming closes the window either way. The global is
    // zeroed so that scripts do not keep the old handle.
    GetStageWindowUi().DestroyWndByName("WND_WORD_PRIZE");
    GetLua().SetGlobalInt("WND_WORD_PRIZE", 0);
}

// The list's definition id decides which storage is read. Don't keep a pointer to a word-list row
// across UpdateWordPrizeList, which clears that storage.
const WordPrizeRow* WordPrizeRowAt(const CWndBase* wnd, int row) {
    const auto* list = dynamic_cast<const CWndList*>(wnd);
    if (!list || !list->GetItem(row)) return nullptr;
    if (list->definitionId == kWpList) return WpRowOf(*list, row);
    // The confirmation holds one row, the word chosen when it opened.
    if (list->definitionId == kWpConfirmList && row == 0) return &wpConfirmRow;
    return nullptr;
}

std::string WordRequirementText(int wordId) {
    const WordDefine* record = datas::GetWordData(wordId);
    if (!record || !CurrentStageProc) return "";
    std::string text = GetMsgString(kWpRequirementText);
    if (record->method == 0) {
        std::map<int32_t, int64_t> seen;
        bool first = true;
        // The record has room for 12 letters, so a larger count must not drive the loop past the
        // array.
        const int letters = std::clamp<int>(record->collect, 0, 12);
        for (int i = 0; i < letters; ++i) {
            const int32_t letter = record->word[i];
            const ItemDefine* item = datas::GetItemData(letter);
            // Skipped before the separator is added, so an unknown letter leaves no double gap.
            if (!item) continue;
            // The k-th occurrence of a letter is owned when the bag holds k of it.
            const int64_t occurrence = ++seen[letter];
            char name[256] = {};
            datas::FormatItemName(letter, name, sizeof name, 0);
            if (!first) text += GetMsgString(kWpLetterGapText);
            first = false;
            // For a word with the same letter twice and one of it in the bag, the first is shown
            // as owned (1 >= 1) and the second as missing (1 >= 2 fails).
            text += MsgStringF(WpBagCount(letter) >= occurrence ? kWpOwnedLetterText : kWpMissingLetterText, name);
        }
    } else if (record->method == 1 || record->method == 2) {
        // The text id follows from method and type: method 1 with type 1 gives 2319 + 3 + 1 =
        // 2323, method 2 with type 1 gives 2326.
        const std::string amount = MsgStringF(int64_t{kWpCollectTextBase} + 3 * record->method + record->type, int(record->collect));
        char coloured[1024];
        // Red when the bag cannot make the exchange even once, white otherwise.
        if (WordExchangeLimit(wordId) < 1)
            FormatChecked(coloured, sizeof coloured, "/c#ff0000%s/c*", amount.c_str());
        else
            FormatChecked(coloured, sizeof coloured, "/c#ffffff%s/c*", amount.c_str());
        text += coloured;
    }
    return text;
}

void TipWordRequirement(CWndBase* control, int wordId) {
    if (!control) return;
    const std::string text = WordRequirementText(wordId);
    // Checked before the blank line is added, so a word without a record leaves the tooltip
    // unchanged.
    if (text.empty()) return;
    control->AddTooltipLine(" ");
    TooltipWrapScope wrap(control, kWpTipWrapColumns);
    control->AddTooltipLine(text.c_str());
}

// The leading :: selects the free function; without it the method would call itself endlessly.
void StageWindowUi::UpdateWordPrizeList() { ::UpdateWordPrizeList(); }
