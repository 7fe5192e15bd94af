// The achievement, collection, crown, prestige, social, guild and ranking lists.
#include "client/ui/game_controls/ranking_lists.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/shop_tables.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/own_character_services.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"
#include "engine/util/saturate.h"
#include "gfx/font/font_slots.h"
#include "gfx/font/text_draw.h"

namespace {


// Turns the records behind ranking, guild, crown and collection rows into aligned, coloured text,
// and fills the achievement and guild battle lists. A typical DrawItem resolves the row's state
// with RankDisplayState, looks up table data by the record's id, formats the strings and paints
// them between two RkFill passes, one of which draws the highlight. Lists that override
// FreeItemData keep a heap record per row and delete it there. CWndWBInfoList instead asks the
// record service for its row at each draw. Coordinates are computed in 64 bits and clamped when
// handed to the painter.
constexpr int kRkGrey = 0xBDF7, kRkBright = 0xFFDF, kRkBrightShadow = 0x7BEF;

// The state is held to 0..3 to match the four colour entries. A list without a colour table gets
// 0.
int RkStateColour(const CWndList& list, int s) {
    return list.fgColors ? WndColor565(list.fgColors->entry[std::clamp(s, 0, 3)]) : 0;
}
bool RkHighlighted(int s) { return s == kWndStateFocus || s == kWndStateDown; }

// The highlight of the whole cell, before the content (after = false) while the background-last
// flag is 0, after it while 1.
void RkFill(CWndList& list, bool after, int l, int t, int64_t w, int64_t h, int s) {
    if (RkHighlighted(s) && (list.backgroundLast != 0) == after) list.FillBackground(l, t, ClampToInt32(w), ClampToInt32(h), s);
}

// A negative shadow, the default, asks for the one derived from the text colour; 0 is a real
// shadow colour and is passed on.
void RkText(const CWndList& list, const std::string& text, int64_t x, int64_t y, int colour, int shadow = -1) {
    if (text.empty()) return;
    Painter().DrawText(text.c_str(), ClampToInt32(x), ClampToInt32(y), list.plane, colour, shadow >= 0 ? shadow : WndTextShadow(colour));
}

// The span points into the temporary array behind the braces, which is valid just for the duration
// of the call. A null format is treated as an empty one.
std::string RkFormat(const char* format, std::initializer_list<FormatArg> args) {
    return FormatCheckedArgs(format ? format : "", std::span<const FormatArg>(args.begin(), args.size()));
}

// A text cut to n bytes at a whole character.
std::string RkCut(const char* text, int n) {
    std::string s = text ? text : "";
    if (static_cast<int>(s.size()) > n) {
        // The cut happens inside the string's buffer and does not change its size. The resize then
        // drops the bytes after the new terminator, which would otherwise still count in size()
        // and in joined strings. With two-byte characters and n = 5, four bytes remain.
        StrTruncateBytes(s.data(), n);
        s.resize(std::strlen(s.c_str()));
    }
    return s;
}

// A record's fixed text field as a string (terminated even when the record is not).
template <size_t N>
std::string RkField(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

UiRecordServices* RkServices() { return GetUiService<UiRecordServices>(); }

// Both edges belong to the cell, so t = 20 and b = 39 give a height of 20.
int64_t CellH(int t, int b) { return int64_t{b} - t + 1; }
int64_t CellW(int l, int r) { return int64_t{r} - l + 1; }

}  // namespace

// ---- shared conventions ----

int RankRowCentredY(int cellHeight) { return static_cast<int>((int64_t{cellHeight} - 1 - GetWideFontHeight()) / 2); }

// Returns the left edge that centres the text in a column: x = 96, w = 110 and a text 50 wide give
// 126. A text wider than the column spills over evenly on both sides. Null and empty texts count
// as width 0.
int64_t CentredIn(const char* text, int64_t x, int64_t w) {
    return x + (w - (text && text[0] ? GetTextWidth(text, false) : 0)) / 2;
}
// Centres on a point instead of in a column: a text 51 wide around x = 101 starts at 101 - 25 =
// 76, the half being rounded down.
int64_t CentredAt(const char* text, int64_t x) { return x - (text && text[0] ? GetTextWidth(text, false) : 0) / 2; }

// Turns the stored state into the one to draw. Only the focus state is ever changed, and only if
// the rule applies to this list: a checked row then appears pressed, and an unchecked one keeps
// its hover look under the two KeepHover rules and turns normal under the others.
// RankStateRule::Current never applies, so it returns the clamped state as it is.
int RankDisplayState(const CWndList& list, const ListItem* item, RankStateRule rule) {
    const int s = item ? std::clamp(static_cast<int>(item->state), 0, 3) : 0;
    const bool applies = rule == RankStateRule::Always || rule == RankStateRule::AlwaysKeepHover ||
                         ((rule == RankStateRule::InCheckLists || rule == RankStateRule::InCheckListsKeepHover) &&
                          list.IsCheckList());
    if (!applies || s != kWndStateFocus) return s;
    if (item->checked) return kWndStateDown;
    const bool keep = rule == RankStateRule::AlwaysKeepHover || rule == RankStateRule::InCheckListsKeepHover;
    return keep ? s : kWndStateNormal;
}

// ---- texts ----

std::string FormatCollectionLevelLabel(int pageType, int bracket) {
    // Page type 7 has its own run of texts, starting at 2971 for bracket 1. Without a positive
    // bracket it yields an empty label, and CWndCltnList1 then draws neither label nor values for
    // the row.
    if (pageType == 7) return bracket <= 0 ? std::string() : GetMsgString(int64_t{2970} + bracket);
    if (bracket == 0) return GetMsgString(2976);
    if (bracket >= 4) return RkFormat(GetMsgString(2977), {160});
    // Brackets 1 to 3 are spans of twenty levels: 1 gives 100~119, 2 gives 120~139 and 3 gives
    // 140~159. The 160 used above for bracket 4 and up continues that series.
    return RkFormat("%d~%d", {int64_t{20} * bracket + 80, int64_t{20} * bracket + 99});
}

// Used for crowns that are owned but not equipped. Values outside 1 to 5 share the default colour.
int GetCrownRankColor(int value) {
    switch (value) {
        case 1: return 0x07E0;
        case 2: return 0xFFFF;
        case 3: return 0x2FFF;
        case 4: return 0xFE62;
        case 5: return 0xC41F;
        default: return 0x8410;
    }
}

// The type decides how the same 64-bit value is read: two packed numbers, a duration in seconds or
// a plain count.
std::string FormatHitParadeValue(uint32_t type, uint64_t mainValue) {
    char out[64];
    if (type >= 11 && type <= 15) {
        char value[48];
        // Types 11 to 15 carry a whole number above the lowest seven decimal digits and a
        // percentage in hundredths within them. 120005075 splits into 12 and 5075 and reads
        // "12/50.75%", which is then padded on the left to 15 characters.
        std::snprintf(value, sizeof value, "%" PRIu64 "/%0.2f%%", mainValue / 10000000u,
                      static_cast<double>(mainValue % 10000000u) / 100.0);
        std::snprintf(out, sizeof out, "%15s", value);
        return out;
    }
    if (type == 38 || type == 39) {
        // Just the low 32 bits are used, read as signed, so a value with bit 31 set counts as
        // negative and shows zero time. 3725 seconds become 01:02:05; hours are not wrapped at 24.
        const auto seconds = static_cast<int32_t>(static_cast<uint32_t>(mainValue));
        if (seconds <= 0) return "00:00:00";
        std::snprintf(out, sizeof out, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        return out;
    }
    std::snprintf(out, sizeof out, "%" PRIu64, mainValue);
    return out;
}

// The number holds year, month and day as decimal digits, the last two pairs being month and day.
// 10203 is split into 1, 2 and 3, and no leading zeros are added.
std::string FormatBattleDate(int32_t date) {
    return RkFormat("%d/%d/%d", {date / 10000, date / 100 % 100, date % 100});
}

// Both times are minutes since midnight: 1230 and 1290 give 20:30~21:30.
std::string FormatBattleRange(int32_t start, int32_t end) {
    return RkFormat("%02d:%02d~%02d:%02d", {start / 60, start % 60, end / 60, end % 60});
}

// Distance of the total from the start of the name in a contribution row. Language index 5 puts it
// at l + 44 + 160.
int ContribTotalOffset(int language) { return language == 5 ? 160 : language == 4 ? 180 : 110; }

// The list keeps ownership of the returned record, and the caller must know which row type the
// list holds. With no selection the result is null.
void* GetSelItemData(const CWndList& list) {
    const int sel = list.GetSelIndex();
    return sel >= 0 ? list.GetItemData(sel) : nullptr;
}

// ---- achievements ----

CWndAchList::CWndAchList() { SetMustOneCheck(true); }
// ReleaseExtra runs here, while the object is still of this class; from the base destructor, a
// virtual call would no longer arrive at this FreeItemData. The other record-holding lists below
// do the same.
CWndAchList::~CWndAchList() { ReleaseExtra(0); }
void CWndAchList::FreeItemData(void* data) { delete static_cast<AchRow*>(data); }

// A negative category or subcategory matches nothing, even a record with the same negative number.
bool CWndAchList::MatchesPage(int cat, int sub, int recordCategory, int recordSubcategory) {
    return cat >= 0 && sub >= 0 && recordCategory == cat && recordSubcategory == sub;
}

// Appends one row and hands it a new record. The row index is read before AddItem, since the new
// row goes to the end.
bool CWndAchList::AddAchievement(int achievementId, bool completed, int isNew, int progress) {
    const int row = GetItemCount();
    if (!AddItem(kListItemText, "", 0)) return false;
    auto* rec = new AchRow{static_cast<uint8_t>(isNew), static_cast<uint8_t>(completed ? 1 : 0), achievementId,
                           static_cast<uint8_t>(progress)};
    // Until SetItemData succeeds the record belongs to this method, so a failure deletes it and
    // takes the empty row out again.
    if (!SetItemData(row, rec)) {
        delete rec;
        DeleteItem(row);
        return false;
    }
    return true;
}

// Rebuilds the list for one page in rising id order. Without the character service it returns 0
// before anything changes, so the old rows and page remain; otherwise it returns 1, even if no
// achievement matched.
int CWndAchList::Fill(int cat, int sub) {
    UiOwnCharacterServices* own = GetUiService<UiOwnCharacterServices>();
    if (!own) return 0;
    category = cat, subcategory = sub;
    Clear();
    for (int id = 1; id <= 6000; ++id) {
        const AchievementDefine* a = datas::GetAchievementData(id);
        // An id may have no definition, so the null test has to come first. Disabled entries and
        // those with a visible value of 0 or less are left out.
        if (!a || a->ach_disable == 1 || !MatchesPage(cat, sub, a->main_type, a->sub_type) || a->visible <= 0) continue;
        AddAchievement(id, own->AchievementFlag(id), own->AchievementNew(id), own->AchievementProgress(id));
    }
    // The first row is selected only when there is one; an empty page has no row 0.
    if (GetItemCount() > 0) {
        SetSel(0, true, true);
        EnsureSelVisible();
    }
    return 1;
}

void CWndAchList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool firstCell) {
    const auto* rec = item ? static_cast<const AchRow*>(item->data) : nullptr;
    if (!rec) return;
    const int s = RankDisplayState(*this, item, RankStateRule::InCheckListsKeepHover);
    const auto back = [&](bool after) {
        RkFill(*this, after, l, t, CellW(l, r), CellH(t, b), s);
        // The flag comparison lets this icon through in one of the two back calls, the same one in
        // which RkFill may paint, so the mark always lies above the highlight.
        if ((backgroundLast != 0) == after && firstCell && IsCheckList() && checkIcon)
            checkIcon->Draw(l, t, plane, checkIcon->GetWidth(), checkIcon->GetHeight());
    };
    back(false);
    const AchievementDefine* a = datas::GetAchievementData(rec->achievementId);
    if (a) {
        // Completion at 100 outranks the highlight colour, and the grey is left for unfinished
        // rows that are not highlighted.
        const int c = rec->progress == 100 ? kRkBright : RkHighlighted(s) ? RkStateColour(*this, s) : kRkGrey;
        const bool inProgress = rec->progress >= 1 && rec->progress <= 99;
        if (rec->isNew == 1) DrawTableIcon(manager, kNewIcon, ClampToInt32(int64_t{l} + 5), ClampToInt32(int64_t{t} - 1), plane);
        RkText(*this, a->name ? a->name : "", int64_t{l} + 48, t, c);
        RkText(*this, RkFormat("%3d", {a->ach_points}), int64_t{l} + 240, t, c);
        // A progress of 1 to 99 gets its own colour in this column while the row is in state 0. A
        // highlighted row uses the common colour throughout.
        RkText(*this, RkFormat(GetMsgString(2874), {rec->progress}), int64_t{l} + 290, t,
               inProgress && s == 0 ? 0x2FDF : c);
        // Ids outside 1 to 1023 are never looked up, so an achievement without a crown simply
        // leaves the last column empty.
        const CrownDefine* crown = a->special_name >= 1 && a->special_name <= 1023 ? datas::GetCrownData(a->special_name)
                                                                                   : nullptr;
        if (crown && crown->name) RkText(*this, crown->name, int64_t{l} + 335, t, c);
    }
    back(true);
}

CWndAchCondList::~CWndAchCondList() { ReleaseExtra(0); }
void CWndAchCondList::FreeItemData(void* data) { delete static_cast<AchCondRow*>(data); }

void CWndAchCondList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool firstCell) {
    const auto* rec = item ? static_cast<const AchCondRow*>(item->data) : nullptr;
    if (!rec) return;
    const int s = RankDisplayState(*this, item, RankStateRule::InCheckListsKeepHover);
    BaseItemLook look;
    look.state = s;
    look.textAtCellOrigin = true;
    // Conditions not met stay grey in every state. For met ones the colour table is tested here
    // because RkStateColour would return 0 without it, whereas this list falls back to 0xDCDC.
    look.colour = rec->met != 1 ? kRkGrey : fgColors ? RkStateColour(*this, s) : 0xDCDC;
    DrawBaseItem(l, t, r, b, item, firstCell, look);
}

// ---- collection ----

CWndCltnList1::~CWndCltnList1() { ReleaseExtra(0); }
void CWndCltnList1::FreeItemData(void* data) { delete static_cast<CltnScoreRow*>(data); }

// A row without a record still goes through both highlight passes, which keeps hover feedback
// working on it.
void CWndCltnList1::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* k = item ? static_cast<const CltnScoreRow*>(item->data) : nullptr;
    const int s = RankDisplayState(*this, item, RankStateRule::AlwaysKeepHover);
    RkFill(*this, false, l, t, CellW(l, r), CellH(t, b), s);
    if (k) {
        const std::string label = RkCut(FormatCollectionLevelLabel(pageType, k->bracket).c_str(), 128);
        if (!label.empty()) {
            const int64_t y = int64_t{t} + RankRowCentredY(ClampToInt32(CellH(t, b)));
            // The label text follows the list's pageType while the column layout follows the
            // record's layoutKind. Whoever fills the rows has to keep the two in step, with 7 as
            // the special value in both.
            const bool wide = k->layoutKind == 7;
            const int64_t labelW = GetTextWidth(label.c_str(), false);
            RkText(*this, label, int64_t{l} + 5 + ((wide ? 220 : 110) - labelW) / 2, y, kRkBright, kRkBrightShadow);
            const int64_t start = int64_t{l} + (wide ? 225 : 115);
            for (int j = 0; j < 5; ++j) {
                // An empty pair is skipped without moving the rest, since each column's position
                // comes from j.
                if (k->first[j] <= 0 && k->second[j] <= 0) continue;
                const std::string t1 = RkFormat("%d", {k->first[j]});
                const std::string t2 = k->second[j] >= 1 ? RkFormat("+%d", {k->second[j]}) : std::string();
                // Both numbers are centred as one string, then drawn separately for their two
                // colours. In the narrow layout, column 1 with parts 14 and 16 wide starts at l +
                // 115 + 110 + 40 = l + 265, and the second part follows at l + 279.
                const int64_t x = start + 110 * j + (110 - GetTextWidth((t1 + t2).c_str(), false)) / 2;
                RkText(*this, t1, x, y, kRkBright, kRkBrightShadow);
                RkText(*this, t2, x + GetTextWidth(t1.c_str(), false), y, 0xFF80, 0x7BC0);
            }
        }
    }
    RkFill(*this, true, l, t, CellW(l, r), CellH(t, b), s);
}

CWndCltnList2::~CWndCltnList2() { ReleaseExtra(0); }
void CWndCltnList2::FreeItemData(void* data) { delete static_cast<CltnRow*>(data); }

void CWndCltnList2::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* k = item ? static_cast<const CltnRow*>(item->data) : nullptr;
    const int s = RankDisplayState(*this, item, RankStateRule::AlwaysKeepHover);
    RkFill(*this, false, l, t, CellW(l, r), CellH(t, b), s);
    const CollectionDefine* c = k && k->collectionId > 0 ? datas::GetCollectionData(k->collectionId) : nullptr;
    // A definition is found only through a record, which in turn comes from an item, so item
    // cannot be null once c is set.
    if (c && (item->flags & kListItemText)) {
        const std::string level = RkFormat("%d", {c->level});
        const std::string text = GetMsgString(k->textId);
        const std::string value = RkFormat("%d", {c->cltn_value});
        const std::string description = c->name ? c->name : "";
        // A finished entry keeps its bright colour under the pointer; only unfinished ones take
        // the state colour when highlighted.
        const int colour = k->done ? kRkBright : RkHighlighted(s) ? RkStateColour(*this, s) : kRkGrey;
        if (!level.empty() && !text.empty()) {
            const int64_t y = int64_t{t} + RankRowCentredY(ClampToInt32(CellH(t, b)));
            RkText(*this, level, CentredIn(level.c_str(), int64_t{l}, 92), y, colour);
            RkText(*this, text, CentredIn(text.c_str(), int64_t{l} + 96, 110), y, colour);
            RkText(*this, value, CentredIn(value.c_str(), int64_t{l} + 205, 100), y, colour);
            // The description is centred on a point, so a long one grows equally to both sides of
            // l + 449.
            RkText(*this, description, CentredAt(description.c_str(), int64_t{l} + 449), y, colour);
            if (k->done) {
                const std::string done = GetMsgString(2925);
                RkText(*this, done, CentredAt(done.c_str(), int64_t{l} + 633), y, colour);
            }
        }
    }
    RkFill(*this, true, l, t, CellW(l, r), CellH(t, b), s);
}

// ---- crowns and prestige ----

CWndCrownList::~CWndCrownList() { ReleaseExtra(0); }
void CWndCrownList::FreeItemData(void* data) { delete static_cast<CrownRow*>(data); }

void CWndCrownList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* k = item ? static_cast<const CrownRow*>(item->data) : nullptr;
    const int s = RankDisplayState(*this, item, RankStateRule::AlwaysKeepHover);
    RkFill(*this, false, l, t, CellW(l, r), CellH(t, b), s);
    // The bounds are the same 1 to 1023 that the achievement list applies before a crown lookup.
    const CrownDefine* c = k && k->id >= 1 && k->id <= 1023 ? datas::GetCrownData(k->id) : nullptr;
    if (c && (item->flags & kListItemText)) {
        const std::string equipped = k->equipped ? GetMsgString(2913) : "";
        const std::string name = c->name ? c->name : "";
        const std::string prestige = RkFormat("%d", {c->prestige});
        const std::string second = c->text2 ? c->text2 : "";
        // Ownership is tested first: an owned crown shows the equipped colour or that of its
        // value, while one not owned follows the highlight or stays grey.
        int colour = k->owned ? (k->equipped ? 0xFC85 : GetCrownRankColor(c->value))
                              : RkHighlighted(s) ? RkStateColour(*this, s) : kRkGrey;
        // Applied after the general choice because hovering over an equipped crown must replace
        // whichever colour was picked there.
        if (s == kWndStateFocus && k->equipped) colour = 0x4838;
        if (!name.empty() && !prestige.empty()) {
            const int64_t y = int64_t{t} + RankRowCentredY(ClampToInt32(CellH(t, b)));
            // The new icon and the equipped text share the left column, so a crown that is both
            // shows just the icon.
            if (k->isNew)
                DrawTableIcon(manager, CWndAchList::kNewIcon, ClampToInt32(int64_t{l} + 5), ClampToInt32(y), plane);
            else if (k->equipped)
                RkText(*this, equipped, CentredIn(equipped.c_str(), l, 40), y, colour);
            RkText(*this, name, CentredIn(name.c_str(), int64_t{l} + 43, 212), y, colour);
            RkText(*this, prestige, CentredIn(prestige.c_str(), int64_t{l} + 260, 92), y, colour);
            RkText(*this, second, CentredIn(second.c_str(), int64_t{l} + 357, 92), y, colour);
        }
    }
    RkFill(*this, true, l, t, CellW(l, r), CellH(t, b), s);
}

CWndPrestigeList::~CWndPrestigeList() { ReleaseExtra(0); }
void CWndPrestigeList::FreeItemData(void* data) { delete static_cast<PrestigeRow*>(data); }

void CWndPrestigeList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* k = item ? static_cast<const PrestigeRow*>(item->data) : nullptr;
    const int s = RankDisplayState(*this, item, RankStateRule::AlwaysKeepHover);
    RkFill(*this, false, l, t, CellW(l, r), CellH(t, b), s);
    const PrestigeDefine* p = k ? datas::GetPrestigeData(k->id) : nullptr;
    if (p && (item->flags & kListItemText)) {
        const std::string id = RkFormat("%d", {k->id});
        const std::string value = RkFormat("%d", {p->prestige_value});
        // RkCut turns a null name into an empty string, and the test below then leaves the whole
        // row without text.
        const std::string description = RkCut(p->name, 500);
        const std::string reached = RkCut(GetMsgString(2925), 30);
        // The id doubles as the threshold: entry 5 counts as reached with a value of 7 but not
        // with 4.
        const bool got = k->value >= k->id;
        const int colour = got ? kRkBright : RkHighlighted(s) ? RkStateColour(*this, s) : kRkGrey;
        if (!id.empty() && !description.empty()) {
            const int64_t y = int64_t{t} + RankRowCentredY(ClampToInt32(CellH(t, b)));
            RkText(*this, id, CentredIn(id.c_str(), int64_t{l} + 1, 43), y, colour);
            RkText(*this, value, CentredIn(value.c_str(), int64_t{l} + 51, 72), y, colour);
            RkText(*this, description, CentredIn(description.c_str(), int64_t{l} + 118, 270), y, colour);
            if (got) RkText(*this, reached, CentredIn(reached.c_str(), int64_t{l} + 401, 56), y, colour);
        }
    }
    RkFill(*this, true, l, t, CellW(l, r), CellH(t, b), s);
}

// ---- social and guild ----

void CWndBlackList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int s = RankDisplayState(*this, item, RankStateRule::Always);
    const std::string text = (item->flags & kListItemText) ? RkField(item->text) : std::string();
    // The highlight width follows the text instead of the row, and the minimum keeps it from
    // running past the cell.
    const int64_t w = std::min<int64_t>(CellW(l, r), int64_t{textOffsetX} + GetTextWidth(text.c_str(), false) + 2);
    const int64_t x = int64_t{l} + 6 + textOffsetX;
    // Vertical centring relies on the list's lineHeight here, not on the wide font height that
    // RankRowCentredY uses.
    const int64_t y = int64_t{t} + textOffsetY + (CellH(t, b) - lineHeight) / 2;
    RkFill(*this, false, l, t, w, CellH(t, b), s);
    if (item->checked) DrawTableIcon(manager, kCheckedIcon, ClampToInt32(int64_t{l} + 1), ClampToInt32(int64_t{t} - 1), plane);
    RkText(*this, text, x, y, RkStateColour(*this, s));
    RkFill(*this, true, l, t, w, CellH(t, b), s);
}

CWndMemberList::~CWndMemberList() { ReleaseExtra(0); }
void CWndMemberList::FreeItemData(void* data) { delete static_cast<GuildMemberRow*>(data); }

void CWndMemberList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool firstCell) {
    if (!item) return;
    const int s = RankDisplayState(*this, item, RankStateRule::InCheckLists);
    const auto* m = static_cast<const GuildMemberRow*>(item->data);
    BaseItemLook look;
    look.state = s;
    look.checkIconEveryCell = true;
    // An inactive member, or a row with no record, is grey except while it is drawn pressed.
    look.colour = (m && m->active) || s == kWndStateDown ? RkStateColour(*this, s) : kRkGrey;
    DrawBaseItem(l, t, r, b, item, firstCell, look);
}

CWndContribList::~CWndContribList() { ReleaseExtra(0); }
void CWndContribList::FreeItemData(void* data) { delete static_cast<ContribRow*>(data); }

void CWndContribList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const int s = RankDisplayState(*this, item, RankStateRule::InCheckLists);
    RkFill(*this, false, l, t, CellW(l, r), CellH(t, b), s);
    // Drawn before the record is looked at, so the icon appears even when the contribution has no
    // definition.
    item->icon.Draw(l, t, plane, 0, 0);
    const auto* k = static_cast<const ContribRow*>(item->data);
    const GcontribDefine* d = k ? datas::GetGcontribData(k->contribId) : nullptr;
    if (d) {
        char name[160] = {};
        // The buffer is emptied on failure so that text 1759 is formatted with an empty name and
        // not with whatever may have been left in it.
        if (!datas::FormatItemName(d->item, name, sizeof name, 0)) name[0] = 0;
        const int c = RkStateColour(*this, s);
        Painter().GetFont();
        // Applies to all four texts of the row, and PopFont ends it before the closing highlight
        // pass.
        Painter().SetFont(1);
        RkText(*this, RkField(item->text), int64_t{l} + 44, int64_t{t} + 7, c);
        // The total in 64 bits, then held to the 32-bit range of the text's number.
        const int64_t total = std::clamp<int64_t>(int64_t{k->count} * d->fame, INT32_MIN, INT32_MAX);
        RkText(*this, RkFormat(GetMsgString(1758), {total}),
               int64_t{l} + 44 + ContribTotalOffset(GetLanguageIndex()), int64_t{t} + 7, c);
        RkText(*this, RkFormat(GetMsgString(1759), {name, d->fame}), int64_t{l} + 44, int64_t{t} + 19, c);
        RkText(*this, RkFormat(GetMsgString(1760), {k->count, k->limit}), int64_t{l} + 154, int64_t{t} + 19, c);
        Painter().PopFont();
    }
    RkFill(*this, true, l, t, CellW(l, r), CellH(t, b), s);
}

// ---- rankings ----

CWndHitParadeList::~CWndHitParadeList() { ReleaseExtra(0); }
void CWndHitParadeList::FreeItemData(void* data) { delete static_cast<HitParadeRow*>(data); }

void CWndHitParadeList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* h = item ? static_cast<const HitParadeRow*>(item->data) : nullptr;
    if (!h) return;
    const int s = RankDisplayState(*this, item, RankStateRule::Always);
    std::string texts[6];
    if (item->flags & kListItemText) {
        // Ranks are stored from 0 and shown from 1. The addition is done in 64 bits, so the
        // largest 32-bit rank does not overflow.
        texts[0] = RkFormat("%5d", {int64_t{h->rank} + 1});
        // A record with an empty name shows text 2018 in its place.
        texts[1] = h->name[0] ? RkField(h->name) : std::string(GetMsgString(2018));
        texts[2] = RkFormat("%7d", {h->valueA});
        texts[3] = RkFormat("%7d", {h->valueB});
        texts[4] = GetMsgString(int64_t{1031} + h->cls);
        texts[5] = FormatHitParadeValue(h->type, h->mainValue);
    }
    RkFill(*this, false, l, t, CellW(l, r), CellH(t, b), s);
    // Without the text flag the strings are still empty, and only the highlight is painted.
    if (!texts[0].empty() && !texts[1].empty()) {
        static const int xs[6] = {10, 72, 169, 230, 291, 353};
        for (int i = 0; i < 6; ++i) RkText(*this, texts[i], int64_t{l} + xs[i], t, RkStateColour(*this, s));
    }
    RkFill(*this, true, l, t, CellW(l, r), CellH(t, b), s);
}

CWndGvGBattleList::~CWndGvGBattleList() { ReleaseExtra(0); }
void CWndGvGBattleList::FreeItemData(void* data) { delete static_cast<GvGBattleRow*>(data); }

// Keeps one row per battle id: a known id has its record overwritten in place, and a new one is
// added at the end. The value is remembered in lastValue in either case.
void CWndGvGBattleList::SetBattle(const GvGBattleRow& record, int32_t value) {
    lastValue = value;
    // Either of the two low flag bits selects the row: 1, 2 and 3 do, 4 does not. When both are
    // clear, SetSel is called with false.
    const bool select = (record.flags & 3) != 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        auto* rec = static_cast<GvGBattleRow*>(GetItemData(row));
        if (rec && rec->battleId == record.battleId) {
            *rec = record;
            SetSel(row, select, true);
            return;
        }
    }
    const int row = GetItemCount();
    // This text goes into the list item alone; DrawItem builds the visible columns from the
    // record.
    const std::string text = RkFormat("BattleID:%d", {record.battleId});
    if (!AddItem(kListItemText, text.c_str(), 0)) return;
    auto* copy = new GvGBattleRow(record);
    if (!SetItemData(row, copy)) {
        delete copy;
        return;
    }
    SetSel(row, select, true);
}

void CWndGvGBattleList::DrawItem(int l, int t, int, int, int, ListItem* item, bool) {
    const auto* rec = item ? static_cast<const GvGBattleRow*>(item->data) : nullptr;
    if (!rec) return;
    // Being checked is the only distinction made here; the item's state plays no part and no
    // highlight is painted.
    const int colour = item->checked ? 0xFFFF : 0x3186;
    const std::string texts[3] = {FormatBattleDate(rec->date), FormatBattleRange(rec->start1, rec->end1),
                                  FormatBattleRange(rec->start2, rec->end2)};
    Painter().GetFont();
    Painter().SetFont(font);
    static const int xs[3] = {42, 129, 212};
    for (int i = 0; i < 3; ++i)
        RkText(*this, texts[i], CentredAt(texts[i].c_str(), int64_t{l} + xs[i]), int64_t{t} + 3, colour);
    Painter().PopFont();
}

CWndGvGHitparadeList::~CWndGvGHitparadeList() { ReleaseExtra(0); }
void CWndGvGHitparadeList::FreeItemData(void* data) { delete static_cast<GvGRankRow*>(data); }

void CWndGvGHitparadeList::DrawItem(int l, int t, int, int, int, ListItem* item, bool) {
    const auto* g = item ? static_cast<const GvGRankRow*>(item->data) : nullptr;
    if (!g) return;
    const int colour = RkStateColour(*this, RankDisplayState(*this, item, RankStateRule::Current));
    // The string behind c_str() is a temporary, but it lives until the full expression ends, by
    // which time RkCut has made its own copy.
    const std::string texts[4] = {RkFormat("%d", {int64_t{g->rank} + 1}),
                                  RkCut(g->name[0] ? RkField(g->name).c_str() : GetMsgString(2018), 127),
                                  RkFormat("%d", {g->valueA}), RkFormat("%d", {g->valueB})};
    static const int xs[4] = {25, 101, 175, 230};
    for (int i = 0; i < 4; ++i) RkText(*this, texts[i], CentredAt(texts[i].c_str(), int64_t{l} + xs[i]), t, colour);
}

void CWndWBInfoList::DrawItem(int l, int t, int, int b, int row, ListItem*, bool) {
    UiRecordServices* s = RkServices();
    WorldBossInfoRecord rec;
    // The row number is itself the index into the service's records and the list item is ignored.
    // A row beyond the current count, or one the service cannot supply, is left blank.
    if (!s || row < 0 || row >= s->WorldBossCount() || !s->WorldBossRecord(row, &rec)) return;
    const int colour = rec.alive ? 0xFF80 : kRkBright;
    const int shadow = rec.alive ? 0x7BC0 : kRkBrightShadow;
    const int64_t y = int64_t{t} + RankRowCentredY(ClampToInt32(CellH(t, b)));
    const std::string texts[4] = {RkField(rec.name), RkField(rec.text2), RkField(rec.text3), RkField(rec.text4)};
    static const int xs[4] = {69, 213, 327, 411};
    for (int i = 0; i < 4; ++i)
        RkText(*this, texts[i], CentredAt(texts[i].c_str(), int64_t{l} + xs[i]), y, colour, shadow);
}

CWndWBRankList::~CWndWBRankList() { ReleaseExtra(0); }
void CWndWBRankList::FreeItemData(void* data) { delete static_cast<WBRankRow*>(data); }

void CWndWBRankList::DrawItem(int l, int t, int, int b, int row, ListItem* item, bool) {
    const auto* w = item ? static_cast<const WBRankRow*>(item->data) : nullptr;
    // Rank 0 marks a row with nothing to show, even if its other fields are filled.
    if (!w || w->rank == 0) return;
    // Row 10, the eleventh, sits 4 pixels below the centred position and the others 3 above it,
    // which sets it apart from the row before by 7 extra pixels.
    const int64_t y = int64_t{t} + RankRowCentredY(ClampToInt32(CellH(t, b))) + (row == 10 ? 4 : -3);
    // Limits the number to its first seven characters, so 12345678 would appear as 1234567.
    const std::string rank = RkFormat("%d", {w->rank}).substr(0, 7);
    const std::string texts[6] = {RkField(w->name), RkField(w->texts[0]), RkField(w->texts[1]), RkField(w->texts[2]),
                                  RkField(w->last), rank};
    RkText(*this, rank, CentredAt(rank.c_str(), int64_t{l} + 29), y, kRkBright, kRkBrightShadow);
    static const int xs[5] = {108, 187, 248, 309, 395};
    // Takes the first five strings; the rank has already been drawn at its own position.
    for (int i = 0; i < 5; ++i)
        RkText(*this, texts[i], CentredAt(texts[i].c_str(), int64_t{l} + xs[i]), y, kRkBright, kRkBrightShadow);
}
