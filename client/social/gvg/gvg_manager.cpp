// The guild-versus-guild manager's windows, shop and battlefield.
#include "client/social/gvg/gvg_manager.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/stage/net/request_writer.h"
#include "client/stage/small_windows/small_windows_area.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/game_controls/img_number.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"

namespace {

// The window "WND_GVG".
constexpr int kAttendButton = 25126, kEnterButton = 25127, kBattleList = 25132, kRankList = 25167;
constexpr int kSwitchA = 25181, kSwitchB = 25182, kGuildName = 25183, kCamp = 25184, kValue253 = 25185,
              kByte248 = 25186, kByte249 = 25187, kByte250 = 25188, kByte301 = 25189, kValue246 = 25190;
constexpr int kShopList = 25193, kGvGCountLabel = 25194, kPoints = 25200;
// The purchase confirmation under it.
constexpr int kConfirmWnd = 25202, kConfirmList = 13452, kConfirmPrice = 13454, kConfirmWeight = 13455;
// The score window's picture numbers and the battlefield window's labels.
constexpr int kScore1 = 25151, kScore2 = 25152;
constexpr int kLeader = 25212, kOwnName = 25214, kOwnValue = 25215, kOwnScore = 25216, kOtherName = 25218,
              kOtherValue = 25219, kOtherScore = 25220;

constexpr int kAttendText = 3363, kAttendedText = 3364, kEnterText = 3365, kEnterText5 = 3366, kEnterText4 = 3367;
constexpr int kGvGCampText = 1030, kNothingChosenText = 421, kOverLimitText = 343, kTooFewPointsText = 3393,
              kTooHeavyText = 377, kTieText = 3391, kNameText = 3394, kScoreText = 3390, kValueText = 3389;
// The second-password gate of the purchase.
constexpr int kSafeVerifyPurchase = 15;
// The number flags of a static showing an unsigned number.
constexpr uint32_t kUnsignedNumber = 16;
// The score window's digit step and pictures.
constexpr int32_t kScoreDigitStep = 28;
constexpr int kScore1Digits = 24410, kScore2Digits = 12900;
constexpr size_t kSideNameBytes = 32;

// A missing string becomes an empty one, so the result can go to SetText and AddSystemMessage
// without a null check.
const char* GvGText(int64_t id) {
    const char* text = GetMsgString(id);
    return text ? text : "";
}
// A null pointer or a control that is not a static fails the cast and is skipped, so callers pass
// the result of Control straight in, even when the window is closed.
void GvGSetText(CWndBase* w, const char* text) {
    if (auto* s = dynamic_cast<CWndStatic*>(w)) s->SetText(text);
}
void GvGNumberText(CWndBase* w, int64_t n) { GvGSetText(w, FormatCheckedString("%" PRId64, n).c_str()); }
void GvGSystemText(int id) { UiWindowLogic().AddSystemMessage(GvGText(id), kSystemLineKind); }

// The cast is unchecked: the list's item data must be SaleRow objects, as AddSaleRow stores them.
SaleRow* RowAt(CWndList* list, int row) { return list ? static_cast<SaleRow*>(list->GetItemData(row)) : nullptr; }
// The stack limit of a shop row's item.
int32_t StackLimitOf(const ItemDefine* item) { return IsStackableType26Or27(item) ? GetItemTypeStackLimit(item->type) : 1; }
// Adds a copy of a row to a sale list (the list owns it); false when the list refuses it.
bool AddSaleRow(CWndList& list, const SaleRow& row) {
    // The count before the insertion is the index of the item about to be added.
    const int at = list.GetItemCount();
    if (!list.AddItem(kListItemText, "", 0)) return false;
    auto* copy = new SaleRow(row);
    // The list owns the copy only once SetItemData accepts it. On refusal the copy is freed here
    // and the bare item removed, so no sale item stays without its row.
    if (!list.SetItemData(at, copy)) {
        delete copy;
        list.DeleteItem(at);
        return false;
    }
    return true;
}

}  // namespace

CGvGManager::CGvGManager(CWndManagerEx* wnd, CStageProc* proc) : wnd_(wnd), proc_(proc) {}

CGvGManager::~CGvGManager() = default;

// Finds a window through the Lua global that holds its handle. A handle of 0 means there is no
// such window, and most updates here use that null result to do nothing.
CWndBase* CGvGManager::Window(const char* global) const {
    CWndManager* windows = static_cast<CWndManager*>(wnd_);
    const WndHandle handle = GetLua().GetGlobalNumber(global);
    return windows && handle ? windows->GetWnd(handle) : nullptr;
}

CWndBase* CGvGManager::Control(const char* global, int id) const {
    CWndBase* w = Window(global);
    // A window found by Window implies a window manager, so wnd_ needs no second check here.
    return w ? static_cast<CWndManager*>(wnd_)->FindChild(w->handle, id) : nullptr;
}

// The cast also checks the control's class; a control of another class counts as no shop, and
// callers treat both cases alike.
CWndList* CGvGManager::ShopList() const { return dynamic_cast<CWndSaleRowList*>(Control("WND_GVG", kShopList)); }

// The side comes from pairC, which event kind 1 sets in OnEvent. On false the output is left
// untouched, so callers initialise it themselves.
bool CGvGManager::OwnSide(uint32_t* side) const {
    CCharObject* own = proc_ ? AsCharObjectOf(proc_->OwnCharacter()) : nullptr;
    if (!own) return false;
    *side = own->pairC;
    return true;
}

void CGvGManager::CloseUI() { GetLua().CallFunction("OnCloseGvGUI"); }

void CGvGManager::SetBattleList(std::span<const GvGBattleEntry> entries) {
    auto* list = dynamic_cast<CWndGvGBattleList*>(Control("WND_GVG", kBattleList));
    if (!list) return;
    // The server's time is the local clock plus the known offset, taken once so that all entries
    // of the message are judged against the same moment.
    const int32_t serverTime = int32_t(ClockWallSeconds() + ServerClockOffset());
    for (const GvGBattleEntry& e : entries) {
        const GvGBattleRow row{e.battleId, e.round, e.value, e.date, e.start1, e.end1, e.start2, e.end2, e.flags, e.state};
        list->SetBattle(row, serverTime);
    }
    // The buttons depend on the selected battle's state, which these entries may have just
    // changed.
    RefreshButtons();
}

void CGvGManager::RefreshButtons() {
    CWndBase* attend = Control("WND_GVG", kAttendButton);
    CWndBase* enter = Control("WND_GVG", kEnterButton);
    // Both buttons first go back to disabled with their default captions. Without a selected
    // battle the method ends in that state, so nothing from an earlier selection survives.
    for (auto [button, text] : {std::pair{attend, kAttendText}, std::pair{enter, kEnterText}}) {
        if (!button) continue;
        button->Enable(false);
        GvGSetText(button, GvGText(text));
    }
    auto* list = dynamic_cast<CWndList*>(Control("WND_GVG", kBattleList));
    const auto* entry = list ? static_cast<const GvGBattleRow*>(GetSelItemData(*list)) : nullptr;
    if (!entry) return;
    if (attend && CanAttend(*entry)) attend->Enable(true);
    if (enter && CanLeave(*entry)) enter->Enable(true);
    // Any state but 0 shows the attended caption. CanAttend needs state 0, so a button with this
    // caption is also disabled.
    if (entry->state != 0) GvGSetText(attend, GvGText(kAttendedText));
    // States 5 and 4 change only the caption; CanLeave accepts just 2 and 3, so the enter button
    // stays disabled for them.
    if (entry->state == 5) GvGSetText(enter, GvGText(kEnterText5));
    if (entry->state == 4) GvGSetText(enter, GvGText(kEnterText4));
}

// Attending needs bit 0 of the flags, state 0, an own character with a guild name, a guild bank
// value of at least 3 and the own member entry at rank 0. One failed condition is enough to
// refuse.
bool CGvGManager::CanAttend(const GvGBattleRow& entry) {
    if (!(entry.flags & 1) || entry.state != 0 || !proc_ || !proc_->OwnCharacter()) return false;
    if (proc_->ownGuildName.empty()) return false;
    const OwnGuild& guild = proc_->Guild().Guild();
    if (guild.block.bank < 3) return false;
    // The own character may be absent from the member map; that counts as not allowed, just like a
    // rank other than 0.
    const auto member = guild.members.find(proc_->Character().Own().id);
    return member != guild.members.end() && member->second.rank == 0;
}

// Despite its name this decides whether the enter button is enabled: bit 1 of the flags, state 2
// or 3, and no battle under way. EnterBattlefield and LeaveBattlefield change currentBattle and
// then refresh the buttons for that reason.
bool CGvGManager::CanLeave(const GvGBattleRow& entry) {
    return (entry.flags & 2) && (entry.state == 2 || entry.state == 3) && currentBattle == 0;
}

void CGvGManager::ShowInfo(const GvGInfoRecord& info) {
    CWndBase* window = Window("WND_GVG");
    CCharObject* own = proc_ ? AsCharObjectOf(proc_->OwnCharacter()) : nullptr;
    // Without the window or the own character the whole record is dropped, its points included.
    if (!window || !own) return;
    GvGSetText(Control("WND_GVG", kGuildName), info.guildName);
    CStageProc::ShowGuildEmblem(window->handle);
    // The camp's string id is the base plus the side without its top bit: side 2 and side
    // 0x80000002 both give 1030 + 2 = 1032.
    GvGSetText(Control("WND_GVG", kCamp), GvGText(int64_t(kGvGCampText) + (own->side & 0x7FFFFFFFu)));
    GvGNumberText(Control("WND_GVG", kValue253), info.value253);
    GvGNumberText(Control("WND_GVG", kByte248), info.byte248);
    GvGNumberText(Control("WND_GVG", kByte249), info.byte249);
    GvGNumberText(Control("WND_GVG", kByte250), info.byte250);
    GvGNumberText(Control("WND_GVG", kValue246), info.value246);
    GvGNumberText(Control("WND_GVG", kByte301), info.pointBlock.shown);
    if (CWndBase* a = Control("WND_GVG", kSwitchA)) a->Enable(info.pointBlock.switchA == 1);
    if (CWndBase* b = Control("WND_GVG", kSwitchB)) b->Enable(info.pointBlock.switchB == 1);
    // The points go through SetPoints so that the stored balance, the label and the shop totals
    // change together.
    SetPoints(info.pointBlock.points);
}

// Stores the balance that ClickBuy and ConfirmBuy check prices against. It is kept even when the
// window is closed; only the label and the totals need the controls.
void CGvGManager::SetPoints(uint32_t value) {
    points = value;
    if (auto* label = dynamic_cast<CWndStatic*>(Control("WND_GVG", kPoints))) label->SetNumber(value, kUnsignedNumber);
    if (CWndList* shop = ShopList()) shop->UpdateTotals();
}

void CGvGManager::SetRankList(std::span<const GvGRankRecord> records) {
    auto* list = dynamic_cast<CWndGvGHitparadeList*>(Control("WND_GVG", kRankList));
    if (!list) return;
    list->Clear();
    int32_t position = 0;
    for (const GvGRankRecord& record : records) {
        GvGRankRow row;
        // Ranks count from 0 in the order of the records, so the first record gets rank 0.
        row.rank = position++;
        row.value = record.value;
        // The name keeps whole characters within 32 bytes (the decoder's cut).
        static_assert(sizeof(row.name) >= sizeof(record.name));
        std::memcpy(row.name, record.name, sizeof(record.name));
        row.valueA = record.valueA;
        row.valueB = record.valueB;
        const int item = list->GetItemCount();
        if (!list->AddItem(kListItemText, row.name, 0)) break;
        auto* copy = new GvGRankRow(row);
        // Ownership passes to the list only when it accepts the data; otherwise the copy is freed
        // here.
        if (!list->SetItemData(item, copy)) delete copy;
    }
}

void CGvGManager::SetShopList(std::span<const GvGShopRecord> records) {
    CWndList* list = ShopList();
    if (!list) return;
    list->Clear();
    list->SetMustOneCheck(true);
    for (const GvGShopRecord& record : records) {
        // An id above the signed range would turn negative in the cast, so it is treated as an
        // unknown item and the record is skipped below.
        const ItemDefine* item = record.itemId <= uint32_t(INT32_MAX) ? datas::GetItemData(int(record.itemId)) : nullptr;
        // A price the row cannot hold (above the signed range) is no price either.
        if (!item || record.price < 1 || record.price > uint32_t(INT32_MAX)) continue;
        SaleRow row;
        // The serial carries the record's key through the shop and the confirmation; ConfirmBuy
        // sends its low 32 bits back to name the goods.
        row.serial = uint64_t(int64_t(record.key));
        row.itemId = int32_t(record.itemId);
        // In a shop row quantity is the number the player wants to buy, starting at 0, while count
        // holds the item's stack limit.
        row.quantity = 0;
        row.count = StackLimitOf(item);
        row.price = int32_t(record.price);
        if (!AddSaleRow(*list, row)) break;
    }
    // Selecting the first row gives the count buttons a target, since they act on the selected row
    // alone. ShowSelectedCount then needs that selection to fill the label.
    if (list->GetItemCount() > 0) list->SetSel(0, true, true);
    list->UpdateTotals();
    ShowSelectedCount();
}

void CGvGManager::ShowSelectedCount() {
    CWndList* list = ShopList();
    const SaleRow* row = list ? RowAt(list, list->GetSelIndex()) : nullptr;
    // With no row selected the label keeps its last text.
    if (row) GvGNumberText(Control("WND_GVG", kGvGCountLabel), row->quantity);
}

// The count changes from the buttons, the typed number and the row click all end here, so the
// clamp, the label and the totals stay in step.
void CGvGManager::SetSelectedCount(int64_t count) {
    CWndList* list = ShopList();
    SaleRow* row = list ? RowAt(list, list->GetSelIndex()) : nullptr;
    if (!row) return;
    // The 64-bit argument is clamped before it is narrowed: 1990 + 20 = 2010 becomes 2000, and 5 -
    // 10 = -5 becomes 0.
    row->quantity = int32_t(std::clamp<int64_t>(count, 0, kMaxBuyCount));
    ShowSelectedCount();
    list->UpdateTotals();
}

void CGvGManager::AddBuyCount(int32_t step) {
    CWndList* list = ShopList();
    const SaleRow* row = list ? RowAt(list, list->GetSelIndex()) : nullptr;
    // The sum is formed in 64 bits, so a large step cannot overflow before SetSelectedCount clamps
    // it.
    if (row) SetSelectedCount(int64_t(row->quantity) + step);
}

void CGvGManager::SetBuyCount(int32_t n) { SetSelectedCount(n); }

void CGvGManager::ClickListItem() {
    CWndList* list = ShopList();
    const SaleRow* row = list ? RowAt(list, list->GetSelIndex()) : nullptr;
    if (!row) return;
    // A click toggles between none and one piece but keeps a larger choice: 0 becomes 1, 1 becomes
    // 0, and 7 stays 7.
    SetSelectedCount(row->quantity == 0 ? 1 : row->quantity == 1 ? 0 : row->quantity);
}

// First step of a purchase: totals the rows with a count, checks the limits and opens a
// confirmation filled with copies of those rows. Nothing is sent until ConfirmBuy.
void CGvGManager::ClickBuy() {
    CWndBase* window = Window("WND_GVG");
    if (!window || !proc_ || !proc_->OwnCharacter()) return;
    // The window is registered before the second-password check; a result other than 1 ends this
    // click without a purchase.
    proc_->SetSafeVerifyWnd(window->handle);
    if (proc_->CheckSafeVerify(kSafeVerifyPurchase) != 1) return;
    CWndList* list = ShopList();
    if (!list || list->GetItemCount() == 0) return;
    // Both totals in 64 bits: 2,000 pieces of a heavy item overflow 32 bits.
    uint64_t price = 0;
    int64_t weight = 0;
    std::vector<SaleRow> chosen;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const SaleRow* row = RowAt(list, i);
        if (!row || row->quantity < 1) continue;
        price += uint64_t(uint32_t(row->price)) * uint64_t(row->quantity);
        if (const ItemDefine* item = datas::GetItemData(row->itemId)) weight += int64_t(item->weight) * row->quantity;
        // The rows are copied because the originals belong to the shop list, while the
        // confirmation list must own rows of its own.
        chosen.push_back(*row);
    }
    int maximum = 0, current = 0;
    UiBagServices* bag = GetUiService<UiBagServices>();
    // Without the bag service, or when it gives no weights, the weight test below is skipped
    // rather than failed.
    const bool weighed = bag && bag->Weights(&maximum, &current);
    // The first matching case alone gives a message. With 500 points, two pieces at 300 cost 600
    // and stop at the points test, even if they would also be too heavy.
    if (chosen.empty()) {
        GvGSystemText(kNothingChosenText);
    } else if (price > kMaxTotalPrice) {
        GvGSystemText(kOverLimitText);
    } else if (price > points) {
        GvGSystemText(kTooFewPointsText);
    } else if (weighed && int64_t(maximum) < int64_t(current) + weight) {
        GvGSystemText(kTooHeavyText);
    } else {
        CWndManager& windows = *wnd_;
        // The confirmation is made as a child of the main window, which is where ConfirmBuy looks
        // for it again.
        CWndBase* confirm = windows.CreateWnd(kConfirmWnd, window->handle, 0, GetStageUi().StageWndNotify());
        if (!confirm) return;
        GvGSetText(windows.FindChild(confirm->handle, kConfirmPrice), FormatCheckedString("%" PRIu64, price).c_str());
        GvGNumberText(windows.FindChild(confirm->handle, kConfirmWeight), weight);
        auto* copy = dynamic_cast<CWndSaleRowList*>(windows.FindChild(confirm->handle, kConfirmList));
        if (!copy) return;
        copy->Clear();
        copy->SetMustOneCheck(true);
        for (SaleRow row : chosen) {
            row.count = StackLimitOf(datas::GetItemData(row.itemId));
            if (!AddSaleRow(*copy, row)) break;
        }
    }
}

// Second step of a purchase. It reads the rows of the confirmation list, not the shop's, so what
// is sent is what ClickBuy put before the player.
void CGvGManager::ConfirmBuy() {
    CWndBase* window = Window("WND_GVG");
    if (!window || !proc_ || !proc_->OwnCharacter()) return;
    CWndManager& windows = *wnd_;
    auto* list = dynamic_cast<CWndList*>(windows.FindChild(window->handle, kConfirmList));
    if (list && list->GetItemCount() > 0) {
        uint64_t price = 0;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const SaleRow* row = RowAt(list, i);
            if (!row || row->quantity < 1) continue;
            // The total is built again because points may have changed through SetPoints since the
            // confirmation opened.
            price += uint64_t(uint32_t(row->price)) * uint64_t(row->quantity);
            pairs.emplace_back(uint32_t(row->serial), uint32_t(row->quantity));
        }
        if (price > points) {
            GvGSystemText(kTooFewPointsText);
        } else if (price > kMaxTotalPrice) {
            GvGSystemText(kOverLimitText);
        } else {
            // The request holds the number of pairs at byte 2 and then 8 bytes for each pair, key
            // before quantity. Two rows make 6 + 16 = 22 bytes, with pairs at bytes 6 and 14.
            RequestWriter w(347, int64_t(6 + 8 * pairs.size()));
            w.u32(2, uint32_t(pairs.size()));
            for (size_t j = 0; j < pairs.size(); ++j) {
                w.u32(6 + 8 * j, pairs[j].first);
                w.u32(10 + 8 * j, pairs[j].second);
            }
            SendRequest(w);
        }
    }
    // From here on the steps run after a refusal as well as after a send: the confirmation closes
    // and the shop counts start again from 0.
    if (CWndBase* confirm = windows.FindChild(window->handle, kConfirmWnd)) windows.DestroyWnd(confirm->handle);
    if (CWndList* shop = ShopList()) {
        for (int i = 0; i < shop->GetItemCount(); ++i)
            if (SaleRow* row = RowAt(shop, i)) row->quantity = 0;
        shop->UpdateTotals();
    }
    // The label is set directly because the rows were zeroed without going through
    // SetSelectedCount.
    GvGSetText(Control("WND_GVG", kGvGCountLabel), "0");
}

void CGvGManager::OnEvent(uint32_t serverId, uint32_t kind, uint32_t value) {
    if (!proc_) return;
    CSpriteManager* sprites = proc_->spriteManager_;
    CSprite* object = sprites && serverId ? sprites->GetObject(sprites->FindHandleByServerId(serverId)) : nullptr;
    CCharObject* ch = AsCharObjectOf(object);
    // An event is dropped, whatever its kind, unless its server id leads to a character or the own
    // player.
    if (!ch || !(object->IsKindOf(class_code::kOwnPlayer) || object->IsKindOf(class_code::kCharacter))) return;
    switch (kind) {
        // For the own character this is the side that OwnSide reports, which decides whether later
        // updates go to the own or the other labels.
        case 1: ch->pairC = uint16_t(value); break;
        // Kinds 2 and 3 are the scores of sides 1 and 2, so 3 - 1 = 2 gives the second side. Kinds
        // 4 and 5 map to the same sides by subtracting 3.
        case 2: case 3: SetSideScore(kind - 1, value); break;
        case 4: case 5: SetSideValue(kind - 3, value); break;
        case 6:
            // The value is the battle's id; 0 means that the character is out of battle.
            if (value > 0) EnterBattlefield(value);
            else LeaveBattlefield();
            break;
        default: break;
    }
}

void CGvGManager::EnterBattlefield(uint32_t battle) {
    // The battle must be stored before the refresh, because CanLeave reads it to disable the enter
    // button.
    currentBattle = battle;
    RefreshButtons();
    GetLua().CallFunction("CreateGvGBattlefieldWnd");
    // The Lua calls have to come before the loop, which looks up the picture numbers inside the
    // score window.
    GetLua().CallFunction("CreateGvGScoreWnd");
    for (auto [id, digits] : {std::pair{kScore1, kScore1Digits}, std::pair{kScore2, kScore2Digits}}) {
        auto* number = dynamic_cast<CWndImgNumber*>(Control("WND_GVG_BF_SCORE", id));
        if (!number) continue;
        number->advance = kScoreDigitStep;
        number->SetDigitIcons(digits);
    }
}

void CGvGManager::LeaveBattlefield() {
    // Cleared before the refresh so that CanLeave can allow entering again for the selected
    // battle.
    currentBattle = 0;
    RefreshButtons();
    GetLua().CallFunction("DestroyGvGBattlefieldWnd");
    GetLua().CallFunction("DestroyGvGScoreWnd");
}

void CGvGManager::SetSideName(uint32_t side, std::string_view name) {
    if (side >= kSides) return;
    // The name is first cut to 32 bytes, and RequestTextLength then sets the length to keep, so
    // that the cut does not split a character.
    const std::string text(name.substr(0, std::min(name.size(), kSideNameBytes)));
    sides[side].name = text.substr(0, RequestTextLength(text.c_str(), kSideNameBytes));
    uint32_t own = 0;
    // The name is already stored at this point, so SetSideScore can show it as the leader later
    // even if the window is not open yet.
    if (!Window("WND_GVG_BATTLEFIELD") || !OwnSide(&own)) return;
    GvGSetText(Control("WND_GVG_BATTLEFIELD", side == own ? kOwnName : kOtherName),
            MsgStringF(kNameText, sides[side].name.c_str()).c_str());
}

void CGvGManager::SetSideScore(uint32_t side, uint32_t score) {
    if (side >= kSides) return;
    sides[side].score = score;
    if (Window("WND_GVG_BF_SCORE")) {
        // While the score window is open, side 0 stops here and does not reach the battlefield
        // labels.
        if (side != 1 && side != 2) return;
        if (auto* number = dynamic_cast<CWndImgNumber*>(Control("WND_GVG_BF_SCORE", side == 1 ? kScore1 : kScore2)))
            number->value = score;
    }
    uint32_t own = 0;
    if (!Window("WND_GVG_BATTLEFIELD") || !OwnSide(&own)) return;
    GvGSetText(Control("WND_GVG_BATTLEFIELD", side == own ? kOwnScore : kOtherScore), MsgStringF(kScoreText, score).c_str());
    // The leader label is worked out again on each score change: 3 against 5 shows the name of
    // side 2, and equal scores show the tie text.
    const GvGSide& a = sides[1];
    const GvGSide& b = sides[2];
    GvGSetText(Control("WND_GVG_BATTLEFIELD", kLeader),
            a.score > b.score ? a.name.c_str() : b.score > a.score ? b.name.c_str() : GvGText(kTieText));
}

// The value is not stored, so one that arrives while the battlefield window is closed is not shown
// later. The side only picks a label and never indexes sides, hence no range check.
void CGvGManager::SetSideValue(uint32_t side, uint32_t value) {
    uint32_t own = 0;
    if (!Window("WND_GVG_BATTLEFIELD") || !OwnSide(&own)) return;
    GvGSetText(Control("WND_GVG_BATTLEFIELD", side == own ? kOwnValue : kOtherValue), MsgStringF(kValueText, value).c_str());
}
