// The item mall's messages (95 to 98, 435), its table of the server's records, its pages in the
// server's order and its requests.
#include "client/stage/mall/mall_area.h"

#include <algorithm>
#include <cstring>

#include "client/app/settings/login_state.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/data/text/text_functions.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/net/message_table.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/world/links/world_links.h"
#include "client/world/maps/map_marks.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"

extern "C" {
#include <lua.h>
}

namespace {

// Requests and their commands.
constexpr int kMallBagTakeCommand = 22, kMallPointsCommand = 20, kMallRecordsCommand = 21;
constexpr int kMallGateKind = 5;
// Texts: not enough free bag slots; the sale's date.
constexpr int kMallBagFullText = 1612, kMallDateText = 1943;
// Tested in an item's flag word both when buying, where it allows a count above one, and when
// taking from the mall bag, where it skips the free-slot check.
constexpr uint32_t kItemStackableFlag = 0x10000000u;
// An item type must stack at least this high before a purchase may carry a count above one.
constexpr int kMallBulkStack = 200;

// Both ends belong to the range: 3901 and 3916 are aliases, 3900 and 3917 are not.
bool IsMallAlias(int id) { return id >= kMallAliasFirst && id <= kMallAliasLast; }

// Page kinds the favourites page leaves out.
bool IsFavoriteExcludedKind(uint32_t kind) { return kind == 26 || (kind >= 36 && kind <= 39); }

}  // namespace

// The tests run from the lowest bit up, so the lowest set bit decides: 0xC00 holds both 0x400 and
// 0x800 and gives 1. Together the four bits make up kMallLimitedFlags.
int MallBadge(uint32_t flags) {
    if (flags & 0x400) return 1;
    if (flags & 0x800) return 2;
    if (flags & 0x1000) return 3;
    if (flags & 0x2000) return 4;
    return 0;
}

// Ids are tried in ascending order, so the lowest match wins. Aliases are skipped, which means the
// result can be given to ResolveMallId again without changing. kMallHiddenFlags contains the four
// badge bits, so a record with a badge is not found either.
int FindMallItemId(uint32_t itemId, uint32_t bundleCount, uint32_t thirdKey) {
    for (int id = 1; id <= kMallHighestId; ++id) {
        if (IsMallAlias(id)) continue;
        const MallDefine* m = datas::GetMallData(id);
        if (m && uint32_t(m->item) == itemId && uint32_t(m->number) == bundleCount &&
            uint32_t(m->time_limit) == thirdKey && !(m->flag & kMallHiddenFlags))
            return id;
    }
    return 0;
}

// The alias's own record supplies the three search keys. Falling back to the given id instead of 0
// means a caller can put the result straight into a request.
int ResolveMallId(int mallId) {
    if (!IsMallAlias(mallId)) return mallId;
    const MallDefine* alias = datas::GetMallData(mallId);
    if (!alias) return mallId;
    const int found = FindMallItemId(uint32_t(alias->item), uint32_t(alias->number), uint32_t(alias->time_limit));
    return found ? found : mallId;
}

// The digits are read as five pairs: "2503071430" gives 25, 3, 7, 14 and 30, and so "2025/03/07
// 14:30".
bool MallDateText(const char* digits, std::string* out) {
    if (!digits || std::strlen(digits) != 10) return false;
    int v[5];
    for (int k = 0; k < 5; ++k) {
        const char a = digits[2 * k], b = digits[2 * k + 1];
        // Testing both characters of a pair refuses signs and spaces, which a general number
        // parser could accept.
        if (a < '0' || a > '9' || b < '0' || b > '9') return false;
        v[k] = (a - '0') * 10 + (b - '0');
    }
    if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59) return false;
    *out = FormatCheckedString("20%02d/%02d/%02d %02d:%02d", v[0], v[1], v[2], v[3], v[4]);
    return true;
}

bool MallArea::FormatMallDate(std::string& buffer) {
    // The date is built in its own string, so the buffer still holds its old text when the check
    // fails.
    std::string date;
    if (!MallDateText(buffer.c_str(), &date)) return false;
    const char* format = GetMsgString(kMallDateText);
    // Without the text the bare date is used.
    buffer = FormatCheckedString(format ? format : "%s", date.c_str());
    return true;
}

MallArea::~MallArea() {
    // The Mall table lives outside this object, so it is freed here only if this area has reset it
    // or placed records in it.
    if (serverMall_) FreeMallTable();
}

// ---- Messages ----

void MallArea::ApplyAutoMallState() {
    // The sale counts belong to the records being dropped, so both are cleared together; a count
    // left behind could mark a new record with the same id as sold out. The flag is set even if no
    // record follows.
    ResetServerMall();
    serverMall_ = true;
    limited_.clear();
}

void MallArea::OnAutoMallData(StageMessage message) {
    // Bit 1 empties the table first, any nonzero flags store the records, and flags 0 or the bits
    // 2 and 4 redraw the lists. So flags 1 resets and stores without redrawing, flags 4 stores and
    // then redraws, and flags 0 only redraws and ignores the records. A long list can therefore
    // span several messages with one redraw at its end.
    DecodeThenApply<AutoMallDataRecord>(message, DecodeAutoMallData, [this](const AutoMallDataRecord& m) {
        if (m.flags != 0) {
            if (m.flags & 1) ApplyAutoMallState();
            for (const MallRecordEntry& e : m.records) {
                // The id is capped before the cast so that it cannot turn negative: 0xFFFFFFFF
                // becomes 0x7FFFFFFF. An entry that gets no record is skipped whole, its sale
                // count included.
                MallDefine* record = PlaceServerMallRecord(int(std::min<uint32_t>(e.mallId, 0x7FFFFFFF)));
                if (!record) continue;
                // Records may arrive without a reset before them, so the flag is set here too; the
                // destructor relies on it.
                serverMall_ = true;
                record->item = int32_t(e.itemId);
                record->flag = e.flags;
                record->sort = int32_t(e.sortValue);
                record->type = int32_t(e.pageKind);
                record->number = int32_t(e.bundleCount);
                record->price = int32_t(e.price);
                record->special_price = int32_t(e.salePrice);
                record->time_limit = int32_t(e.thirdKey);
                // The date only when the server sent exactly ten characters.
                if (std::memchr(e.dateText.data(), 0, e.dateText.size()) == e.dateText.data() + 10)
                    std::memcpy(record->dateText, e.dateText.data(), 11);
                record->updateValue = e.updateValue;
                record->extraValue = e.extraValue;
                record->extraValue2 = e.extraValue2;
                // A record sent again without a limit or limited flag loses its old count,
                // otherwise it could stay sold out. A flagged record with limit 0 is kept here,
                // but IsSoldOut does not count it as sold out.
                if (e.limit > 0 || (e.flags & kMallLimitedFlags)) limited_[int(e.mallId)] = {e.bought, e.limit};
                else limited_.erase(int(e.mallId));
            }
        }
        if (m.flags == 0 || (m.flags & 6)) {
            RefreshMallPage(pageKind_);
            LoadAutoMallItems();
        }
    });
}

void MallArea::OnMallItemUpdate(StageMessage message) {
    DecodeThenApply<MallItemUpdateRecord>(message, DecodeMessageFields<MallItemUpdateRecord>,
                                          [this](const MallItemUpdateRecord& m) {
                                              // The range is checked while the id is still
                                              // unsigned, so the cast to int below cannot
                                              // overflow.
                                              if (m.mallId < 1 || m.mallId > uint32_t(kMallHighestId)) return;
                                              // The lookup gives a read-only record; it is changed
                                              // in place so that later readers of the table see
                                              // the new value.
                                              auto* record = const_cast<MallDefine*>(datas::GetMallData(int(m.mallId)));
                                              if (!record) return;
                                              // A negative value leaves the stored one as it is,
                                              // yet the page is still redrawn.
                                              if (m.value >= 0) record->updateValue = uint32_t(m.value);
                                              RefreshMallPage(pageKind_);
                                          });
}

void MallArea::OnMallBagList(StageMessage message) {
    DecodeThenApply<MallBagListRecord>(message, DecodeMallBagList, [this](const MallBagListRecord& m) {
        // The message replaces the whole bag: slots it does not fill stay empty, and a zero key
        // ends the list even if entries follow.
        bag_.fill(MallBagEntryRecord{});
        for (size_t i = 0; i < m.entries.size() && i < bag_.size(); ++i) {
            if (m.entries[i].key == 0) break;
            bag_[i] = m.entries[i];
        }
        GetStageUi().UpdateMallStorage();
    });
}

void MallArea::OnMallPoints(StageMessage message) {
    DecodeThenApply<MallPointsRecord>(message, DecodeMessageFields<MallPointsRecord>, [this](const MallPointsRecord& m) {
        // The balance is stored as received. Pending points are subtracted only in
        // GetMallPointBalance, so either value may be updated first.
        points_ = m.balance;
        GetStageUi().UpdateMallPointUI();
    });
}

void MallArea::OnMallRecordList(StageMessage message) {
    DecodeThenApply<MallRecordListRecord>(message, DecodeMallRecordList,
                                          [this](const MallRecordListRecord& m) {
                                              // The records are handed to the social records, not
                                              // kept here, and this must come before the two
                                              // window updates so that they can show the new
                                              // state.
                                              context_.Social().ReceiveMallRecordList(m.total, m.count, m.records);
                                              GetStageUi().UpdateMallPointUI();
                                              GetStageUi().UpdatePendingCoin();
                                          });
}

// ---- Pages ----

bool MallArea::LimitOf(int mallId, uint32_t* bought, int32_t* limit) const {
    const auto it = limited_.find(mallId);
    // The outputs are left untouched for a record without a count, so callers must give them a
    // starting value.
    if (it == limited_.end()) return false;
    if (bought) *bought = it->second.first;
    if (limit) *limit = it->second.second;
    return true;
}

bool MallArea::IsSoldOut(int mallId) const {
    const auto it = limited_.find(mallId);
    // A limit of 0 or less never sells out. The 64-bit comparison avoids mixing an unsigned count
    // with a signed limit. With limit 5, a count of 4 is still on sale and 5 is sold out.
    return it != limited_.end() && it->second.second > 0 && int64_t(it->second.first) >= it->second.second;
}

std::vector<int> MallArea::PageMallIds(int pageKind) const {
    struct Keyed {
        // Compared as unsigned, so a value stored as negative comes after all positive ones.
        uint32_t sort;
        int id;
    };
    std::vector<Keyed> keyed;
    const bool withBasic = pageKind == 24 || pageKind == 25;
    for (int id = 1; id <= kMallHighestId; ++id) {
        const MallDefine* m = datas::GetMallData(id);
        if (!m) continue;
        const int kind = int(m->type);
        if (kind == pageKind || (withBasic && kind == 15)) keyed.push_back({uint32_t(m->sort), id});
    }
    // Ids are collected in ascending order, so a stable sort by the sort value keeps equal values
    // in id order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.sort < b.sort; });
    std::vector<int> ids;
    ids.reserve(keyed.size());
    for (const Keyed& k : keyed)
        if (!IsSoldOut(k.id)) ids.push_back(k.id);
    return ids;
}

MallListRow MallArea::RowOf(int mallId, const MallDefine& m) const {
    MallListRow row;
    row.mallId = mallId;
    row.itemId = uint32_t(m.item);
    row.flags = m.flag;
    row.bundleCount = uint32_t(m.number);
    row.price = uint32_t(m.price);
    row.salePrice = uint32_t(m.special_price);
    row.thirdKey = uint32_t(m.time_limit);
    std::memcpy(row.dateText, m.dateText, sizeof row.dateText);
    // The copy takes the whole array, so the last byte is forced to zero to keep the text
    // terminated whatever the record holds.
    row.dateText[sizeof row.dateText - 1] = 0;
    row.updateValue = m.updateValue;
    row.extraValue = m.extraValue;
    row.extraValue2 = m.extraValue2;
    // For a record without a sale count this changes nothing, and the row keeps its initial bought
    // and limit.
    LimitOf(mallId, &row.bought, &row.limit);
    row.badge = MallBadge(m.flag);
    return row;
}

int MallArea::CurrentListControl() const {
    const int main = GetLua().GetGlobalInt("MallMainPage");
    ISocialRecords& social = context_.Social();
    const int house = social.MallLayoutMainPage(0), doll = social.MallLayoutMainPage(1);
    // A negative layout value means there is no such page. Without the sign tests, a main page of
    // -1 would match a missing house page and pick the fitting list.
    return (house >= 0 && main == house) || (doll >= 0 && main == doll) ? kMallFittingList : kMallList;
}

int MallArea::SelectedMallId(int control) const { return GetStageUi().SelectedMallId(control); }

void MallArea::RefreshMallPage(int pageKind) {
    // Without the window the previous rows stay in place, so Rows() still gives the last list
    // shown.
    if (!GetStageUi().MallWndExists()) return;
    rows_.clear();
    if (pageKind == kMallFavoritesPage) {
        LoadMallFavorites();
        for (int id : favorites_) {
            const MallDefine* m = datas::GetMallData(id);
            // Favourites that cannot be shown now are only left out of the rows. They stay in
            // favorites_ and can appear again once the record returns or is back on sale.
            if (!m || IsSoldOut(id) || IsFavoriteExcludedKind(uint32_t(m->type))) continue;
            rows_.push_back(RowOf(id, *m));
        }
    } else {
        // The lookup needs no null test, because PageMallIds returns only ids that have a record.
        for (int id : PageMallIds(pageKind)) rows_.push_back(RowOf(id, *datas::GetMallData(id)));
    }
    GetStageUi().FillMallList(CurrentListControl(), rows_);
}

void MallArea::BuildMallPage(int mainPage, bool first) {
    // The page numbers reach the Lua globals before the tabs are shown, and only on the opening
    // call; later page changes pass false.
    if (first) {
        ISocialRecords& social = context_.Social();
        CLua& lua = GetLua();
        lua.SetGlobalInt("MALL_PAGE_HOUSE", social.MallLayoutMainPage(0));
        lua.SetGlobalInt("MALL_PAGE_PD", social.MallLayoutMainPage(1));
        lua.SetGlobalInt("MALL_PAGE_HELP", social.MallLayoutMainPage(2));
        lua.SetGlobalInt("MALL_PAGE_MY", social.MallLayoutMainPage(3));
    }
    GetStageUi().ShowMallTabs(mainPage, first);
}

void MallArea::SetMallPage(int mainPage, int subPage) {
    BuildMallPage(mainPage, false);
    const int kind = context_.Social().MallLayoutPageKind(mainPage, subPage);
    // A layout without a kind for this page gives a negative number, and the main page number then
    // serves as the kind. It is stored because the message handlers redraw whichever page is
    // current.
    pageKind_ = kind >= 0 ? kind : mainPage;
    RefreshMallPage(pageKind_);
    context_.MallPageShown();
}

void MallArea::InitItemMall() {
    SendMallOpen();
    CLua& lua = GetLua();
    const int main = lua.GetGlobalInt("MallMainPage"), sub = lua.GetGlobalInt("MallSubPage");
    // The first build must precede SetMallPage, which builds the tabs again with first as false
    // and so would not set the Lua page globals.
    BuildMallPage(main, true);
    SetMallPage(main, sub);
    GetStageUi().UpdatePendingCoin();
}

// ---- Requests ----

void MallArea::SendMallBuy(int count) {
    // The count is tested before the gate, so an invalid count never reaches the password check.
    if (count < 1 || count > 100 || context_.CheckSafeVerify(kMallGateKind) != 1) return;
    const int mallId = SelectedMallId(CurrentListControl());
    const MallDefine* m = mallId > 0 ? datas::GetMallData(mallId) : nullptr;
    if (!m) return;
    const ItemDefine* item = datas::GetItemData(m->item);
    // A count above one needs all of this: a stackable item with a high enough stack limit, a
    // bundle of one, no update value and no badge. Otherwise one is sent, so asking for 5 of a
    // badged record buys 1.
    const bool bulk = item && (item->flag & kItemStackableFlag) && GetItemTypeStackLimit(int(item->type)) >= kMallBulkStack &&
                      m->number == 1 && m->updateValue == 0 && MallBadge(m->flag) == 0;
    const uint32_t sent = count >= 2 && bulk ? uint32_t(count) : 1u;
    // The alias is resolved only here; the bulk test above used the record that was selected in
    // the list.
    SendFixedRequest(kMallBuyLayout, {uint32_t(ResolveMallId(mallId)), 0, sent});
}

// The id is resolved when it is stored, so GiftMallId already gives the real entry.
void MallArea::MallGiveCheckAgain(int mallId) { giftId_ = ResolveMallId(mallId); }

void MallArea::SetMallGiveName(const char* name) { CopyMessageText(giftName_, name ? name : ""); }

void MallArea::SendMallGive() {
    // Zero means no gift is waiting. Both fields are cleared after sending, so a second call sends
    // nothing until an id is set again.
    if (giftId_ == 0) return;
    SendFixedRequest(kMallGiveLayout,
                     {uint32_t(giftId_), std::span<const uint8_t>(RequestTextField<33>(giftName_))});
    giftId_ = 0;
    giftName_[0] = 0;
}

void MallArea::SendMallOpen() { SendFixedRequest(kMallOpenLayout, {}); }

void MallArea::RequestMallRefresh() {
    SendNetCommand(kMallPointsCommand, 0);
    SendNetCommand(kMallRecordsCommand, 0);
}

void MallArea::TakeMallBagItem(int index, int target) {
    if (index < 0 || index >= kMallBagSize || !context_.OwnCharacter()) return;
    const MallBagEntryRecord& entry = bag_[size_t(index)];
    // Read as signed, so an empty slot with key 0 and keys above 0x7FFFFFFF are both refused.
    if (int32_t(entry.key) < 1) return;
    if (entry.count > 1) {
        const ItemDefine* item = datas::GetItemData(int(entry.itemId));
        if (!item) return;
        // Goods that do not stack need one free slot each, so the room is counted first. With a
        // count of 3 and two free slots the player gets the message and no request goes out.
        // Single items and stackable goods skip this check.
        if (!(item->flag & kItemStackableFlag)) {
            const CItems& bag = context_.OwnItems();
            int free = 0;
            const int last = context_.IsBagRented() ? bag_rules::kRentedLast : bag_rules::kBaseBagLast;
            for (int s = ItemSlot::kCarryFirst; s <= last; ++s) free += bag.GetAt(s) ? 0 : 1;
            // The clamp keeps the loop below inside the extra slots even if the capacity is
            // negative or too large.
            const int extra = std::clamp<int32_t>(context_.BagCapacity(), 0, int32_t(bag_rules::kMaxExtraSlots));
            for (int s = bag_rules::kExtraFirst; s < bag_rules::kExtraFirst + extra; ++s) free += bag.GetAt(s) ? 0 : 1;
            if (free < int(entry.count)) {
                const char* text = GetMsgString(kMallBagFullText);
                UiWindowLogic().AddSystemMessage(text ? text : "", kSystemLineKind);
                return;
            }
        }
    }
    // The request names the entry by its key, not its index. The entry is not removed here; bag_
    // changes when the next bag list arrives.
    SendNetCommand2(kMallBagTakeCommand, entry.key, uint32_t(target));
}

const MallBagEntryRecord& MallArea::GetMallBagEntry(int index) const {
    // The reference points into bag_, so its contents change when the next bag list arrives.
    return bag_[index >= 0 && index < kMallBagSize ? size_t(index) : 0];
}

int32_t MallArea::GetMallPointBalance() const {
    // Worked out in 64 bits so that the difference can go below zero before it is clamped: 100
    // points with 150 pending give 0.
    const int64_t left = int64_t(points_) - pendingPoints_;
    return int32_t(std::clamp<int64_t>(left, 0, INT32_MAX));
}

// ---- The auto-play purchase list ----

namespace {

// The page kinds whose goods the robot may buy, its list control and the row's name width.
constexpr int kAutoMallPageKinds[] = {13, 14, 16, 19, 23, 26, 28, 29, 30, 31, 35};
constexpr int kAutoMallList = 10102;
constexpr int kAutoMallNameColumns = 38;

int AutoMallListVariable() { return GetLua().GetGlobalInt("AM_INT2LIST_MALLITEM"); }

}  // namespace

bool MallArea::MallItemLess(int a, int b) {
    const MallDefine* x = datas::GetMallData(a);
    const MallDefine* y = datas::GetMallData(b);
    // Two missing records count as equal, neither before the other, which std::stable_sort needs
    // from its comparison.
    if (!x || !y) return !x && y;
    if (x->type != y->type) return x->type < y->type;
    return x->sort < y->sort;
}

int MallArea::FindAutoMallItemIndex(int mallId) {
    RobotStore* robot = GetRobotStore();
    // Without a robot store the answer is also -1, so callers cannot tell this from an absent id.
    if (!robot) return -1;
    const int variable = AutoMallListVariable();
    const int count = robot->RobotListCount(variable);
    for (int i = 0; i < count; ++i)
        if (robot->RobotPairFirst(variable, i) == mallId) return i;
    return -1;
}

void MallArea::LoadAutoMallItems() {
    CLua& lua = GetLua();
    CWndManagerEx* windows = GetLuaWindowManager();
    if (!windows || !lua.IsGlobalOfType("WND_AUTOMALL", LUA_TNUMBER)) return;
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windows, maps::WindowOfGlobal(windows, "WND_AUTOMALL"), kAutoMallList));
    if (!list) return;
    // Taken before Clear and set again after the rows are back, so a redraw does not move the
    // player's view.
    const int scroll = list->GetScrollPos();
    list->Clear();
    std::vector<int> ids;
    for (int id = 1; id <= kMallHighestId; ++id)
        if (const MallDefine* m = datas::GetMallData(id))
            if (std::find(std::begin(kAutoMallPageKinds), std::end(kAutoMallPageKinds), int(m->type)) !=
                std::end(kAutoMallPageKinds))
                ids.push_back(id);
    // Ids come in ascending order: goods of equal keys keep it.
    std::stable_sort(ids.begin(), ids.end(), MallItemLess);
    RobotStore* robot = GetRobotStore();
    const int variable = AutoMallListVariable();
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(ids.size());
    for (int id : ids) {
        // The amounts come from the robot's old list and must be read before RobotSetPairList
        // replaces it, or the player's choices would be lost. Goods no longer in the table drop
        // out of the list, and without a robot every amount is 0.
        const int index = FindAutoMallItemIndex(id);
        const int kept = robot && index >= 0 ? robot->RobotPairSecond(variable, index) : 0;
        pairs.emplace_back(id, kept > 0 ? kept : 0);
    }
    if (robot) robot->RobotSetPairList(variable, pairs);
    for (const auto& [id, amount] : pairs) {
        const MallDefine* m = datas::GetMallData(id);
        const ItemDefine* item = datas::GetItemData(m->item);
        // Two bytes for each of the 38 columns plus the terminator, 77 in all, leaving room for
        // double-byte characters.
        char name[kAutoMallNameColumns * 2 + 1] = {};
        if (item) CopyCharsN(name, FormatCheckedString("%s%s", item->prefix ? item->prefix : "", item->name ? item->name : "").c_str(), int(sizeof name) - 1);
        PadTextToWidth(name, int(sizeof name) - 1, kAutoMallNameColumns);
        // A special price of 0 means there is none, and the normal price is shown.
        const int price = m->special_price != 0 ? m->special_price : m->price;
        list->AppendItem(kListItemText, FormatCheckedString("%sx%-4d%5d%5d", name, m->number, price, amount).c_str(), 0);
    }
    list->SetScrollPos(scroll);
}
