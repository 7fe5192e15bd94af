// The item grid, the making and repair lists and the friend tree.
#include "client/ui/game_controls/make_lists.h"

#include <cstdlib>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/skill_tables.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/game_controls/list_row_draw.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/util/format_checked.h"
#include "engine/util/saturate.h"


namespace {

// The decimal number a text shows (0 without one).
int64_t ShownNumber(const char* text) { return std::strtoll(text, nullptr, 10); }
// Each further digit moves the text 6 pixels left: 7 starts at 29, 45 at 23, 450 at 17 and 4500 at
// 11. Anything longer stays at 11, and a text without a number counts as 0 and gets 29.
int OffsetOfShown(int64_t n) {
    if (n < 10) return 29;
    if (n < 100) return 23;
    if (n < 1000) return 17;
    return 11;
}

}  // namespace

// ---- the item grid ----

void CWndItemList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    // An empty cell returns before the fill, so it shows no highlight either.
    if (!item || item->appValue == 0) return;
    // The signed cast gives back the negative key of a pending record.
    const int32_t word = static_cast<int32_t>(item->appValue);
    const int state = list_row::DisplayState(item);
    // Both edges belong to the cell, hence the + 1: l = 10 and r = 45 make 36. The sum is done in
    // 64 bits so that extreme edges clamp instead of overflowing.
    const int w = ClampToInt32(int64_t{r} - l + 1), h = ClampToInt32(int64_t{b} - t + 1);
    // This call and the one at the end form a pair: backgroundLast lets just one of them paint, so
    // the highlight lies either under or over the content.
    list_row::Fill(*this, false, l, t, w, h, state);
    if (definitionId == kQualityFrameListId)
        if (UiBagServices* bag = GetUiService<UiBagServices>())
            DrawItemQualityFrame(manager, bag->CellItemQuality(word), l, t, plane);
    item->icon.Draw(l, t, plane, 0, 0);
    char text[ListItem::kTextSize + 16];
    CellText(item, text, sizeof text);
    if (text[0]) {
        const int colour = list_row::StateColour(*this, state);
        // The offset follows the number in the text, not the item's data, so it fits whatever the
        // cell shows.
        list_row::Text(*this, text, int64_t{l} + OffsetOfShown(ShownNumber(text)), int64_t{t} + 26, colour);
    }
    list_row::Fill(*this, true, l, t, w, h, state);
}

// ---- the making list ----

void CWndMakeList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int state = list_row::DisplayStateInCheckLists(*this, item);
    const int w = ClampToInt32(int64_t{r} - l + 1), h = ClampToInt32(int64_t{b} - t + 1);
    list_row::Fill(*this, false, l, t, w, h, state);
    char text[32] = {};
    if (item->flags & kListItemText) {
        // Unpacks what MakeCellWord packed: 0x00120003 is recipe 18 made 3 times, and with a stack
        // of 5 the cell shows 15. An unknown recipe counts as stack 0 and shows 0.
        const int64_t makes = item->appValue & 0xFFFF;
        const MakeDefine* recipe = datas::GetMakeData(static_cast<int>(item->appValue >> 16));
        const int64_t stack = recipe ? recipe->stack : 0;
        FormatChecked(text, sizeof text, "%lld", static_cast<long long>(makes * stack));
    }
    item->icon.Draw(l, t, plane, 0, 0);
    if (text[0]) {
        const int colour = list_row::StateColour(*this, state);
        // The text ends at the right edge: with r = 45 and a width of 12 it starts at 33.
        list_row::Text(*this, text, int64_t{r} - list_row::Width(text), int64_t{t} + 26, colour);
    }
    list_row::Fill(*this, true, l, t, w, h, state);
}

// ---- the repair list ----

CWndRepairList::~CWndRepairList() { ReleaseExtra(0); }
// Rows must come from new RepairRow. The destructor calls ReleaseExtra itself because virtual
// calls made from a base destructor no longer reach this override.
void CWndRepairList::FreeItemData(void* data) { delete static_cast<RepairRow*>(data); }

void CWndRepairList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int state = list_row::DisplayStateInCheckLists(*this, item);
    const int w = ClampToInt32(int64_t{r} - l + 1), h = ClampToInt32(int64_t{b} - t + 1);
    list_row::Fill(*this, false, l, t, w, h, state);
    char price[128] = {};
    const auto* row = static_cast<const RepairRow*>(item->data);
    // The price stays empty without the text flag, a record or the format string, and Text then
    // draws nothing for it; the name is drawn regardless.
    if ((item->flags & kListItemText) && row)
        if (const char* format = GetMsgString(398)) FormatChecked(price, sizeof price, format, row->price);
    item->icon.Draw(l, t, plane, 0, 0);
    char name[ListItem::kTextSize + 16];
    CellText(item, name, sizeof name);
    const int colour = list_row::StateColour(*this, state);
    list_row::Text(*this, name, int64_t{l} + 44, int64_t{t} + 7, colour);
    list_row::Text(*this, price, int64_t{l} + 44, int64_t{t} + 19, colour);
    list_row::Fill(*this, true, l, t, w, h, state);
}

// ---- the friend tree ----

CWndItemTree::~CWndItemTree() { ReleaseExtra(0); }
// The data must be a whole FriendTreeRow, not a bare member or group struct, since the variant's
// destructor also frees the group's name.
void CWndItemTree::FreeItemData(void* data) { delete static_cast<FriendTreeRow*>(data); }

namespace {

std::string StatusText(int status) {
    // Status texts lie in sequence from the first one: status 0 takes string 301, and kOffline
    // takes 311.
    const char* format = GetMsgString(int64_t{CWndItemTree::kFirstStatusText} + status);
    return format ? FormatCheckedString(format) : std::string();
}

struct GroupCounts {
    int all = 0, online = 0;
};
// A named group is counted by its name, while both summaries share the totals of the whole friend
// list. Without the service, or when the totals fail, both counts are 0.
GroupCounts CountsOf(const FriendGroupRow& group) {
    GroupCounts c;
    UiSocialServices* s = GetUiService<UiSocialServices>();
    if (!s) return c;
    if (group.kind == FriendGroupKind::Group) {
        c.all = s->FriendGroupSize(group.name.c_str());
        c.online = s->FriendGroupOnline(group.name.c_str());
    } else if (!s->FriendTotals(&c.all, &c.online)) {
        c = {};
    }
    return c;
}

}  // namespace

// Both draw methods take their text from here and measure that same string, so the fill width
// matches what is drawn.
std::string CWndItemTree::RowText(const FriendTreeRow& row) {
    if (const auto* member = std::get_if<FriendMemberRow>(&row)) {
        UiFriend f;
        if (!UiFindFriend(member->serial, &f)) return {};
        // Null names become empty strings, because %s must not be given a null pointer.
        return FormatCheckedString("%s(%s)%s", f.name ? f.name : "", f.secondName ? f.secondName : "",
                                   StatusText(f.status).c_str());
    }
    const auto& group = std::get<FriendGroupRow>(row);
    const GroupCounts c = CountsOf(group);
    switch (group.kind) {
        case FriendGroupKind::Group: return FormatCheckedString("%s(%d/%d)", group.name.c_str(), c.online, c.all);
        case FriendGroupKind::Online: return FormatCheckedString("%s(%d)", group.name.c_str(), c.online);
        // The offline count is derived: 12 friends with 5 online show 7.
        case FriendGroupKind::Offline: return FormatCheckedString("%s(%d)", group.name.c_str(), c.all - c.online);
    }
    return {};
}

void CWndItemTree::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* row = item ? static_cast<const FriendTreeRow*>(item->data) : nullptr;
    if (!row) return;
    if (const auto* member = std::get_if<FriendMemberRow>(row)) DrawMember(*member, l, t, r, b, item);
    else DrawGroup(std::get<FriendGroupRow>(*row), l, t, r, b, item);
}

void CWndItemTree::DrawMember(const FriendMemberRow& member, int l, int t, int r, int, ListItem* item) {
    UiFriend f;
    // A member no longer found leaves its row blank, without fill or mark.
    if (!UiFindFriend(member.serial, &f)) return;
    const std::string text = RowText(FriendTreeRow(member));
    const int state = list_row::DisplayState(item);
    const int statusIcon = ClampToInt32(int64_t{kFirstStatusIcon} + f.status);
    int64_t iconWidth = 0;
    // The icon is only measured here, as the fill and the text position need its width first. When
    // it is missing the width is 0 and the text moves left.
    if (const IconDefinition* def = manager ? manager->GetIconDefinition(statusIcon) : nullptr) {
        CIconShape icon;
        icon.Init(def);
        iconWidth = icon.GetWidth();
    }
    const int64_t textWidth = list_row::Width(text.c_str());
    const int64_t cell = int64_t{r} - l + 1;
    // The highlight covers the content, not the whole cell: offset 2, text 80, icon 16 and the gap
    // of 6 give 104, cut to the cell when that is narrower.
    const int fillWidth = ClampToInt32(std::min(cell, int64_t{textOffsetX} + textWidth + iconWidth + 6));
    list_row::Fill(*this, false, l, t, fillWidth, cellHeight, state);
    if (item->checked) DrawTableIcon(manager, kMarkIcon, ClampToInt32(int64_t{l} + 1), ClampToInt32(int64_t{t} - 1), plane);
    // Centres the text line in the cell: height 20 with line height 12 adds 4 to the offset.
    const int64_t y = int64_t{t} + textOffsetY + (int64_t{cellHeight} - lineHeight) / 2;
    list_row::Text(*this, text.c_str(), int64_t{l} + textOffsetX + iconWidth + 6, y, list_row::StateColour(*this, state));
    DrawTableIcon(manager, statusIcon, ClampToInt32(int64_t{l} + 4), t, plane);
    list_row::Fill(*this, true, l, t, fillWidth, cellHeight, state);
}

void CWndItemTree::DrawGroup(const FriendGroupRow& group, int l, int t, int r, int, ListItem* item) {
    // The group is copied into a variant because RowText takes a FriendTreeRow.
    const std::string text = RowText(FriendTreeRow(group));
    const int state = list_row::DisplayState(item);
    const int64_t cell = int64_t{r} - l + 1;
    // Groups have no status icon, so the width comes from the text alone, again limited to the
    // cell.
    const int fillWidth = ClampToInt32(std::min(cell, int64_t{textOffsetX} + list_row::Width(text.c_str()) + 2));
    list_row::Fill(*this, false, l, t, fillWidth, cellHeight, state);
    if (item->checked) DrawTableIcon(manager, kMarkIcon, ClampToInt32(int64_t{l} + 1), ClampToInt32(int64_t{t} - 1), plane);
    const int64_t y = int64_t{t} + textOffsetY + (int64_t{cellHeight} - lineHeight) / 2;
    list_row::Text(*this, text.c_str(), int64_t{l} + textOffsetX + 6, y, list_row::StateColour(*this, state));
    list_row::Fill(*this, true, l, t, fillWidth, cellHeight, state);
}
