// The quest and jump-map trees and the daily event, activity board, link, offer and roulette lists.
#include "client/ui/game_controls/event_quest_lists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"
#include "engine/util/saturate.h"
#include "engine/util/time_format.h"
#include "gfx/font/text_draw.h"

namespace {


// Draws the rows of the quest, jump-map, event, activity, link, offer and roulette lists and frees
// the records attached to them. Drawing is not passive: several lists find the surrounding window
// through a Lua global and show or hide the button belonging to a visible line while they paint
// it. Those button ids are counted from the first visible row, so scrolling changes which record a
// button stands for. Hit tests do the bookkeeping that row drawing cannot, such as hiding buttons
// under the last row and noting the first visible row for later lookups. Destructors release the
// records themselves, while their own FreeItemData can still be reached.
UiEventServices* EqServices() { return GetUiService<UiEventServices>(); }

// Hover alone does not highlight a tree row: focus is turned into down for a checked row and into
// normal for an unchecked one. A null item counts as state 0, and values outside 0..3 are clamped
// so the result can index a colour table.
int EqState(const ListItem* item) {
    const int s = item ? std::clamp(static_cast<int>(item->state), 0, 3) : 0;
    if (s == kWndStateFocus) return item->checked ? kWndStateDown : kWndStateNormal;
    return s;
}
// After EqState the down state is the one that passes here. The roulette list clamps the raw state
// instead, so its focused rows pass too.
bool EqHighlighted(int s) { return s == kWndStateFocus || s == kWndStateDown; }

// A negative shadow asks for the one derived from the text colour, while 0 is a real shadow value.
// Positions arrive in 64 bits so that offsets added by the callers cannot overflow before the
// clamp.
void EqText(const CWndList& list, const std::string& text, int64_t x, int64_t y, int colour, int shadow = -1) {
    if (!text.empty())
        Painter().DrawText(text.c_str(), ClampToInt32(x), ClampToInt32(y), list.plane, colour, shadow >= 0 ? shadow : WndTextShadow(colour));
}

// A text formatted into a string and cut to n bytes at a whole character.
std::string EqFormat(size_t n, const char* format, std::initializer_list<FormatArg> args) {
    std::string s = FormatCheckedArgs(format ? format : "", std::span<const FormatArg>(args.begin(), args.size()));
    if (s.size() > n) {
        // The cut happens inside the character buffer and the string object does not notice it, so
        // the length is taken again from the terminator.
        StrTruncateBytes(s.data(), static_cast<int>(n));
        s.resize(std::strlen(s.c_str()));
    }
    return s;
}
// The text goes in as an argument and not as the format, so a percent sign in a table string is
// printed as it stands.
std::string EqCut(const char* text, size_t n) { return EqFormat(n, "%s", {text ? text : ""}); }

// The global holds the window's handle, looked up anew on each call, so a closed window gives null
// instead of a stale pointer. The id is 64 bits wide because callers add row offsets to it;
// anything outside 1..INT32_MAX finds nothing.
CWndBase* EqGlobalChild(CWndManager* m, const char* global, int64_t id) {
    const WndHandle top = m ? GetLua().GetGlobalNumber(global) : 0;
    CWndBase* w = top ? m->GetWnd(top) : nullptr;
    return w && id > 0 && id <= INT32_MAX ? m->FindChild(w->handle, static_cast<int>(id)) : nullptr;
}

// Called from row drawing, so Show runs just when the visibility really changes and not on each
// repaint.
void EqShow(CWndBase* w, bool show) {
    if (w && (w->visible != 0) != show) w->Show(show);
}

// The tree rows' shared layout: the highlight's width, the text's place and the cell icon's.
struct TreeCell {
    std::string text;
    int64_t textX = 0, textY = 0, fillW = 0, cellH = 0;
    int iconW = 0, iconH = 0;
};
TreeCell TreeCellOf(const CWndList& list, ListItem* item, int l, int t, int r, int b, bool shifted) {
    TreeCell c;
    char text[ListItem::kTextSize + 16] = {};
    list.CellText(item, text, sizeof text);
    c.text = text;
    c.iconW = item->icon.GetWidth(), c.iconH = item->icon.GetHeight();
    // The row's bounds are inclusive: t = 100 and b = 119 give a height of 20, and a line height
    // of 14 then puts the text 3 below the top, before the list's own offset.
    c.cellH = int64_t{b} - t + 1;
    // With l = 10, a text offset of 2 and an icon 16 wide, the text starts at 31, or at 43 in a
    // shifted row. The 12 leaves room for the mark drawn at the left edge and must match the 12
    // used for the selection mark in both DrawItem methods.
    c.textX = int64_t{l} + list.textOffsetX + c.iconW + 3 + (shifted ? 12 : 0);
    c.textY = int64_t{t} + list.textOffsetY + (c.cellH - list.lineHeight) / 2;
    const int64_t tw = c.text.empty() ? 0 : GetTextWidth(c.text.c_str(), false);
    // The highlight follows the text and not the row: offset 2, text 50 and icon 16 give 72, cut
    // to the row's width when the text is longer.
    c.fillW = std::min<int64_t>(int64_t{r} - l + 1, int64_t{list.textOffsetX} + tw + c.iconW + 4);
    return c;
}
// Each tree calls this before and after its contents. The backgroundLast switch lets exactly one
// of the two calls paint, so the highlight lies either under or over the text.
void TreeFill(CWndList& list, bool after, int l, int t, const TreeCell& c, int s) {
    if (EqHighlighted(s) && (list.backgroundLast != 0) == after) list.FillBackground(l, t, ClampToInt32(c.fillW), ClampToInt32(c.cellH), s);
}
void TreeIcon(ListItem* item, int l, int t, const TreeCell& c, int plane) {
    item->icon.Draw(ClampToInt32(int64_t{l} + 1), ClampToInt32(int64_t{t} + (c.cellH - c.iconH) / 2), plane, c.iconW, c.iconH);
}

}  // namespace

// ---- quest tree ----

CWndQuestTree::CWndQuestTree() { SetMustOneCheck(true); }
// Once the base destructor runs, virtual calls no longer reach this class's FreeItemData, so the
// rows have to be released here.
CWndQuestTree::~CWndQuestTree() { ReleaseExtra(0); }

void CWndQuestTree::FreeItemData(void* data) {
    if (!data) return;
    auto* q = static_cast<QuestRowRecord*>(data);
    // Only a tracked quest row counted: a heading or an untracked row going keeps the count.
    if (q->header == 0 && q->tracked && trackedCount > 0) --trackedCount;
    delete q;
}

// Together with FreeItemData this is where trackedCount moves. Code that writes a record's tracked
// field directly has to move the count too, or the limit and the dimmed boxes no longer fit the
// rows.
CWndQuestTree::TrackSwitch CWndQuestTree::SetRowTracked(QuestRowRecord* q, bool on) {
    if (!q || q->header != 0) return TrackSwitch::Refused;
    if (on && trackedCount >= kMaxTracked) return TrackSwitch::Refused;
    if ((q->tracked != 0) == on) return TrackSwitch::Unchanged;
    q->tracked = on ? 1 : 0;
    trackedCount = on ? trackedCount + 1 : std::max(0, trackedCount - 1);
    return TrackSwitch::Changed;
}

// Without a selected record the switch is refused, which comes out as false just like an unchanged
// mark.
bool CWndQuestTree::SetSelectedTracked(bool on) {
    return SetRowTracked(static_cast<QuestRowRecord*>(GetItemData(GetSelIndex())), on) == TrackSwitch::Changed;
}

void CWndQuestTree::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    if (!item) return;
    const auto* q = static_cast<const QuestRowRecord*>(item->data);
    // A row without a record is drawn like a heading: no tracking box and no indent.
    const bool questRow = q && q->header == 0;
    const int s = EqState(item);
    const TreeCell c = TreeCellOf(*this, item, l, t, r, b, questRow);
    TreeFill(*this, false, l, t, c, s);
    const int page = GetLua().GetGlobalInt(kPageGlobal);
    const int y = ClampToInt32(int64_t{t} - 1);
    if (questRow && page == kTakenPage) {
        // With 20 quests tracked, the boxes of the untracked rows are dimmed to show that they
        // cannot be switched on, while tracked rows keep the normal box because they can still be
        // switched off.
        const bool dim = trackedCount >= kMaxTracked && !q->tracked;
        DrawTableIcon(manager, 669, l, y, plane, dim ? static_cast<uint32_t>(kIconAttribLevel) : 0u);
        if (q->tracked) DrawTableIcon(manager, 3240, l, y, plane);
    }
    // The selection mark moves right by the same 12 as the text, so it does not cover the tracking
    // box.
    if (s == kWndStateDown) DrawTableIcon(manager, 445, ClampToInt32(int64_t{l} + (questRow ? 12 : 0)), y, plane);
    int colour = 0xFFFF;
    if (questRow && page == kAvailablePage) {
        UiEventServices* sv = EqServices();
        // On the page of available quests, one already in the quest book is greyed. Without the
        // service the row keeps the normal colour.
        if (sv && sv->HasQuest(q->questId)) colour = 0x4228;
    }
    EqText(*this, c.text, c.textX, c.textY, colour, colour == 0xFFFF ? 0x7BEF : -1);
    TreeIcon(item, l, t, c, plane);
    TreeFill(*this, true, l, t, c, s);
}

// ---- jump-map tree ----

CWndJumpMapTree::CWndJumpMapTree() {
    SetMustOneCheck(true);
    // ShowClass reads the index and not the class table, so the jump-map tables must be loaded
    // before a tree is created, or the index has to be built again afterwards.
    BuildClassIndex();
}
CWndJumpMapTree::~CWndJumpMapTree() { ReleaseExtra(0); }
void CWndJumpMapTree::FreeItemData(void* data) { delete static_cast<JumpMapRow*>(data); }

// The function-local static is shared by all instances and outlives them, so a newly created tree
// first compares its rows with the count left by its predecessor.
int& CWndJumpMapTree::RememberedRowCount() {
    static int count = 0;
    return count;
}

void CWndJumpMapTree::BuildClassIndex() {
    classIndex.clear();
    const int highestMap = datas::GetJumpMapHighestId();
    for (int i = 1; i <= datas::GetJumpMapClassHighestId(); ++i) {
        std::set<int32_t> ids;
        // Class 1 collects every existing destination and needs no class record. Its null pointer
        // is harmless because member starts as true and the loop that reads cls->id is then not
        // entered.
        const JumpMapClassDefine* cls = i == 1 ? nullptr : datas::GetJumpMapClassData(i);
        if (i != 1 && !cls) continue;
        for (int id = 1; id <= highestMap; ++id) {
            const JumpMapDefine* f = datas::GetJumpMapData(id);
            if (!f) continue;
            bool member = i == 1;
            // A destination can belong to several classes: with 3 and 5 among its five entries it
            // lands in the sets of classes 3, 5 and 1.
            for (int k = 0; k < 5 && !member; ++k) member = f->class_[k] == cls->id;
            if (member) ids.insert(id);
        }
        classIndex[i] = std::move(ids);
    }
}

int CWndJumpMapTree::ShowClass(int classId) {
    // Set before the character check, so even a refused call lets HitTest write the item count
    // once the own character exists.
    stageKnown = true;
    if (!UiHasOwnCharacter()) return 0;
    Clear();
    const auto found = classIndex.find(classId);
    // A lasting empty set gives the reference something to bind to. An unknown class therefore
    // empties the tree and still returns 1.
    static const std::set<int32_t> none;
    const std::set<int32_t>& ids = found == classIndex.end() ? none : found->second;
    // Counting first tells the second pass, at the first destination of a stage, whether a group
    // is needed. If ids 4 and 7 share stage 30 and id 9 is alone on stage 31, 4 opens a group with
    // a child, 7 becomes its second child and 9 is a plain row.
    std::map<int32_t, int> perStage;
    for (int32_t id : ids)
        if (const JumpMapDefine* f = datas::GetJumpMapData(id)) ++perStage[f->stageid];
    std::map<int32_t, ListItem*> groups;  // stage id -> its group row
    const auto addChild = [&](ListItem* group, const char* text, int32_t id) {
        // Groups are remembered by item and turned into a row number at the moment of use, so the
        // map holds no positions that could shift as children are added.
        const int row = RowOf(group);
        if (row < 0 || !AddChildItem(row, kListItemText, text ? text : "", 0)) return;
        auto* data = new JumpMapRow{id};
        // The tree owns the record once it has accepted it; on failure it is still ours to delete.
        // The child just added is the last one, hence the count less one.
        if (!SetChildItemData(row, GetChildCount(row) - 1, data)) delete data;
    };
    for (int32_t id : ids) {
        const JumpMapDefine* f = datas::GetJumpMapData(id);
        // Destinations of a missing stage were counted above, but all of them are skipped here, so
        // the counts of the other stages stay right.
        if (!f || !datas::GetStageData(f->stageid)) continue;
        const char* name = f->name ? f->name : "";
        const char* second = f->name2 ? f->name2 : "";
        if (const auto g = groups.find(f->stageid); g != groups.end()) {
            addChild(g->second, second, id);
        } else if (perStage[f->stageid] == 1) {
            const int row = GetItemCount();
            if (!AppendItem(kListItemText, name, 0)) continue;
            auto* data = new JumpMapRow{id};
            if (!SetItemData(row, data)) delete data;
        } else {
            const int row = GetItemCount();
            if (!AppendItem(kListItemText, name, 0)) continue;
            // The group row gets no record. DrawItem relies on that to hide its button, since a
            // group is not a destination itself.
            groups[f->stageid] = GetItem(row);
            addChild(GetItem(row), second[0] ? second : name, id);
        }
    }
    EnsureSelVisible();
    return 1;
}

WndHandle CWndJumpMapTree::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    const WndHandle self = handle;
    CWndManager* m = manager;
    const WndHandle result = CWndTree::HitTest(x, y, wheel, mouseCode);
    // The base hit test can run handlers that destroy this window. Handle and manager were copied
    // beforehand, so the check touches no member of a dead object.
    if (!m || m->GetWnd(self) != this) return result;
    const int n = GetItemCount();
    int& remembered = RememberedRowCount();
    if (n != remembered && n < rows) {
        // DrawItem runs for existing rows and cannot hide the buttons of lines that have become
        // empty. With 10 lines and 7 rows, buttons 28367 to 28369 are hidden here.
        for (int k = n; k < rows; ++k) {
            CWndBase* button = EqGlobalChild(m, kWindowGlobal, int64_t{kFirstRowButton} + k);
            if (button && button->visible) button->Show(false);
        }
    }
    remembered = n;
    if (stageKnown && UiHasOwnCharacter()) {
        if (auto* text = dynamic_cast<CWndStatic*>(EqGlobalChild(m, kWindowGlobal, kItemCountText)))
            text->SetText(EqFormat(255, GetMsgString(kCountTextId), {UiCountBagItem(kTeleportItem)}).c_str());
    }
    return result;
}

void CWndJumpMapTree::DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool) {
    if (!item) return;
    // The button belongs to the visible line: row 12 with first visible row 10 uses id 28362. It
    // is set again on each draw because scrolling puts another record on the same line.
    EqShow(EqGlobalChild(manager, kWindowGlobal, int64_t{kFirstRowButton} + row - GetFirstVisible()), item->data != nullptr);
    const bool child = (item->flags & kListItemChild) != 0;
    const int s = EqState(item);
    const TreeCell c = TreeCellOf(*this, item, l, t, r, b, child);
    TreeFill(*this, false, l, t, c, s);
    const int y = ClampToInt32(int64_t{t} + 1);
    if (child) DrawTableIcon(manager, 669, l, y, plane);
    if (s == kWndStateDown) DrawTableIcon(manager, 445, ClampToInt32(int64_t{l} + (child ? 12 : 0)), y, plane);
    EqText(*this, c.text, c.textX, c.textY, fgColors ? WndColor565(fgColors->entry[s]) : 0);
    TreeIcon(item, l, t, c, plane);
    TreeFill(*this, true, l, t, c, s);
}

// ---- daily events ----

CWndDailyEventList::~CWndDailyEventList() { ReleaseExtra(0); }
void CWndDailyEventList::FreeItemData(void* data) { delete static_cast<DailyEventRecord*>(data); }

// Fills the store alone; the rows show the event after Rebuild, UpdateRow or SetEvent.
void CWndDailyEventList::StoreEvent(const DailyEventRecord& record) { events[record.number] = record; }

int CWndDailyEventList::RowOfEvent(int32_t number) const {
    for (int row = 0; row < GetItemCount(); ++row) {
        const auto* e = static_cast<const DailyEventRecord*>(GetItemData(row));
        if (e && e->number == number) return row;
    }
    return -1;
}

// The row holds its own copy, so the stored event stays as it was. Unless StoreEvent is called as
// well, the next Rebuild brings the old values back.
void CWndDailyEventList::UpdateRow(const DailyEventRecord& record) {
    const int row = RowOfEvent(record.number);
    if (row >= 0) *static_cast<DailyEventRecord*>(GetItemData(row)) = record;
}

void CWndDailyEventList::Rebuild() {
    Clear();
    for (const auto& [number, record] : events) SetEvent(record, true);
}

void CWndDailyEventList::SetEvent(const DailyEventRecord& record, bool append) {
    int row = -1;
    if (append) {
        row = GetItemCount();
        if (!AddItem(kListItemText, "", 0)) return;
        auto* copy = new DailyEventRecord(record);
        // If the list refuses the copy, the empty row remains without a record, and DrawItem and
        // RowOfEvent pass over it.
        if (!SetItemData(row, copy)) {
            delete copy;
            return;
        }
    } else {
        row = RowOfEvent(record.number);
        if (row < 0) return;
        *static_cast<DailyEventRecord*>(GetItemData(row)) = record;
    }
    SetSel(row, true, true);
}

const DailyEventRecord* CWndDailyEventList::RecordOfLine(int k) const {
    if (k < 0 || k >= rows) return nullptr;
    const int64_t row = int64_t{firstVisibleRow} + k;
    return row < GetItemCount() ? static_cast<const DailyEventRecord*>(GetItemData(static_cast<int>(row))) : nullptr;
}
int32_t CWndDailyEventList::GetRowMapId(int k) const {
    const DailyEventRecord* e = RecordOfLine(k);
    return e ? e->targetMapId : 0;
}
int32_t CWndDailyEventList::GetRowHelpId(int k) const {
    const DailyEventRecord* e = RecordOfLine(k);
    return e ? e->helpId : 0;
}

WndHandle CWndDailyEventList::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    const WndHandle self = handle;
    CWndManager* m = manager;
    const WndHandle result = CWndList::HitTest(x, y, wheel, mouseCode);
    // Stored after the base call, which may have scrolled the list, and just if the list survived
    // it.
    if (m && m->GetWnd(self) == this) firstVisibleRow = GetFirstVisible();
    return result;
}

const char* CWndDailyEventList::DayText(int32_t dayKind) {
    if (dayKind == 0) return GetMsgString(3014);
    if (dayKind >= 1 && dayKind <= 6) return GetMsgString(3007 + dayKind);
    return "";
}

void CWndDailyEventList::DrawItem(int l, int t, int, int, int row, ListItem* item, bool) {
    const auto* e = item ? static_cast<const DailyEventRecord*>(item->data) : nullptr;
    if (!e) return;
    const StageDefine* stage = datas::GetStageData(e->stageId);
    const std::string texts[6] = {
        EqCut(DayText(e->dayKind), 255),
        EqCut(GetMsgString(e->nameId), 255),
        EqFormat(255, "%02d:%02d~%02d:%02d", {e->start1Hour, e->start1Minute, e->end1Hour, e->end1Minute}),
        EqFormat(255, "%02d:%02d~%02d:%02d", {e->start2Hour, e->start2Minute, e->end2Hour, e->end2Minute}),
        EqFormat(255, "%d~%d", {e->levelMin, e->levelMax}),
        EqCut(stage && stage->name ? stage->name : "", 255)};
    // Column positions in the order of the texts above: day, name, first time span, second time
    // span, level range, stage. The two arrays must stay in step.
    static const int xs[6] = {12, 65, 206, 288, 372, 445};
    Painter().GetFont();
    Painter().SetFont(font);
    for (int i = 0; i < 6; ++i) EqText(*this, texts[i], int64_t{l} + xs[i], int64_t{t} + 3, 0xFFFF, 0x7BEF);
    Painter().PopFont();
    CWndBase* button = EqGlobalChild(manager, kWindowGlobal, int64_t{kFirstButton} + row - GetFirstVisible());
    if (!button) return;
    // A done event keeps its button and gains the mark beside it. A state outside 0..2 leaves the
    // button as the previous draw of that line left it.
    switch (e->buttonState) {
        case 0: EqShow(button, false); break;
        case 2:
            DrawTableIcon(manager, kDoneMark, ClampToInt32(int64_t{l} + 580), t, plane);
            EqShow(button, true);
            break;
        case 1: EqShow(button, true); break;
        default: break;
    }
}

// ---- activity board ----

bool RewardModuleHasClaimable(int moduleKind) {
    // Looks through days 1 to 10 and stops at the first one with a gift whose state is 1; days
    // without a gift entry are passed over.
    for (int id = 1; id <= 10; ++id) {
        RewardDayGift gift;
        if (GetRewardDayGift(moduleKind, id, &gift) && UiModuleRewardState(moduleKind, id) == 1) return true;
    }
    return false;
}

CWndActivityBoardList::~CWndActivityBoardList() { ReleaseExtra(0); }
void CWndActivityBoardList::FreeItemData(void* data) { delete static_cast<ActivityBoardRow*>(data); }

void CWndActivityBoardList::DrawItem(int l, int t, int, int, int row, ListItem* item, bool) {
    const auto* a = item ? static_cast<const ActivityBoardRow*>(item->data) : nullptr;
    if (!a) return;
    const bool lit = item->state == kWndStateFocus || item->state == kWndStateDown || item->checked;
    // The lit picture is the table entry right after the normal one, so icon 500 becomes 501.
    DrawTableIcon(manager, lit ? ClampToInt32(int64_t{a->icon} + 1) : a->icon, l, ClampToInt32(int64_t{t} + 2), plane);
    if ((a->kind == 1 && RewardModuleHasClaimable(kLoginRewardParams.moduleKind)) ||
        (a->kind == 2 && RewardModuleHasClaimable(kOnlineRewardParams.moduleKind)))
        DrawTableIcon(manager, kNoticeIcon, ClampToInt32(int64_t{l} + 135), t, plane);
    CWndBase* panel = EqGlobalChild(manager, kBoardGlobal, kRowPanel);
    const int64_t rowWindow = int64_t{kFirstRowWindow} + row - GetFirstVisible();
    // The window beside a line is visible while that line's row is checked, so it has to be looked
    // up by visible line and set again after scrolling.
    if (panel && rowWindow > 0 && rowWindow <= INT32_MAX)
        EqShow(manager->FindChild(panel->handle, static_cast<int>(rowWindow)), item->checked != 0);
    // The field may fill its 35 bytes without a terminator, so the length is bounded by the array.
    EqText(*this, std::string(a->endText, strnlen(a->endText, sizeof a->endText)), int64_t{l} + 23, int64_t{t} + 40,
           0xFFFF, 0x7BEF);
}

CWndActURLList::~CWndActURLList() { ReleaseExtra(0); }
void CWndActURLList::FreeItemData(void* data) { delete static_cast<ActURLRow*>(data); }

void CWndActURLList::DrawItem(int l, int t, int, int, int row, ListItem* item, bool) {
    const auto* u = item ? static_cast<const ActURLRow*>(item->data) : nullptr;
    CWndBase* page = EqGlobalChild(manager, CWndActivityBoardList::kBoardGlobal, kPage);
    if (!u || !page) return;
    const WndHandle pageHandle = page->handle;
    const int32_t ids[2] = {u->firstId, u->secondId};
    // Each line has two buttons: the fourth visible line (offset 3) uses 16259 and 16260.
    const int64_t first = int64_t{kFirstButton} + 2 * (int64_t{row} - GetFirstVisible());
    for (int i = 0; i < 2; ++i) {
        const ActivityURLDefine* rec = ids[i] > 0 ? datas::GetActivityURLData(ids[i]) : nullptr;
        if (rec) DrawTableIcon(manager, rec->icon, ClampToInt32(int64_t{l} + 240 * i), t, plane);
        const int64_t id = first + i;
        // Showing or hiding a button may run code that closes windows. The page and the button are
        // therefore found again by handle instead of being reached through pointers taken earlier.
        CWndBase* button = manager->GetWnd(pageHandle) && id > 0 && id <= INT32_MAX
                               ? manager->FindChild(pageHandle, static_cast<int>(id))
                               : nullptr;
        if (!button) continue;
        const WndHandle h = button->handle;
        EqShow(button, rec != nullptr);
        // The button carries the id of the link now on its line. It is renewed on each draw, as
        // scrolling gives the same button another link.
        if (rec && (button = manager->GetWnd(h))) button->appdata = static_cast<uint32_t>(ids[i]);
    }
}

CWndTimeLimitBuyList::~CWndTimeLimitBuyList() { ReleaseExtra(0); }
void CWndTimeLimitBuyList::FreeItemData(void* data) { delete static_cast<OfferRow*>(data); }

std::string CWndTimeLimitBuyList::OfferText(int32_t offerId) {
    // The key is summed in 64 bits because an offer id above 827483647 would overflow a 32-bit
    // sum.
    const std::string name = EqCut(GetSheetString(int64_t{1320000000} + offerId, 0, 48), 127);
    return name + "\n" + EqCut(UiOfferRemainingText(offerId), 127);
}

void CWndTimeLimitBuyList::DrawItem(int l, int t, int, int, int, ListItem* item, bool) {
    const auto* o = item ? static_cast<const OfferRow*>(item->data) : nullptr;
    if (!o) return;
    const bool lit = item->state == kWndStateFocus || item->state == kWndStateDown || item->checked;
    DrawTableIcon(manager, lit ? 16193 : 16192, l, ClampToInt32(int64_t{t} + 2), plane);
    const std::string name = EqCut(GetSheetString(int64_t{1320000000} + o->id, 0, 48), 127);
    const std::string text = OfferText(o->id);
    // A name that already contains a line break needs one line more, so the box gets another font,
    // starts 2 higher and is given 3 instead of 2.
    const bool twoLineName = name.find('\n') != std::string::npos;
    Painter().GetFont();
    Painter().SetFont(twoLineName ? 1 : 2);
    Painter().DrawTextBox(text.c_str(), ClampToInt32(int64_t{l} + 13), ClampToInt32(int64_t{t} + (twoLineName ? 10 : 12)), plane,
                          0xFFFF, 0x7BEF, 24, twoLineName ? 3 : 2, 2);
    Painter().PopFont();
}

CWndRouletteLogList::~CWndRouletteLogList() { ReleaseExtra(0); }
void CWndRouletteLogList::FreeItemData(void* data) { delete static_cast<RouletteLogRow*>(data); }

void CWndRouletteLogList::DrawItem(int l, int t, int r, int b, int, ListItem* item, bool) {
    const auto* g = item ? static_cast<const RouletteLogRow*>(item->data) : nullptr;
    if (!g) return;
    // EqState is not used here, so a focused row is highlighted without being checked.
    const int s = std::clamp(static_cast<int>(item->state), 0, 3);
    const auto fill = [&](bool after) {
        if (EqHighlighted(s) && (backgroundLast != 0) == after)
            FillBackground(l, t, ClampToInt32(int64_t{r} - l + 1), ClampToInt32(int64_t{b} - t + 1), s);
    };
    fill(false);
    char when[64];
    FormatDateTime(g->time, when, sizeof when);
    EqText(*this, when, int64_t{l} + 22, int64_t{t} + 14, 0xC618, 0x630C);
    const auto itemBox = [&](int32_t id, int32_t count, int x) {
        // An id missing from the item table loses its frame and picture, but the count is still
        // written.
        if (const ItemDefine* def = datas::GetItemData(id)) {
            DrawItemQualityFrame(manager, def->quality_color, ClampToInt32(int64_t{l} + x), ClampToInt32(int64_t{t} + 2), plane);
            DrawTableIcon(manager, static_cast<int>(def->icon), ClampToInt32(int64_t{l} + x), ClampToInt32(int64_t{t} + 2), plane);
        }
        Painter().GetFont();
        Painter().SetFont(3);
        EqText(*this, EqFormat(31, "%d", {count}), int64_t{l} + x + 23, int64_t{t} + 27, 0xC618, 0x630C);
        Painter().PopFont();
    };
    if (g->prizeId > 0) itemBox(g->prizeId, g->prizeCount, 157);
    // A spin without a token shows the word in place of the token box; the prize box is drawn
    // independently of it.
    if (g->tokenId < 1) {
        Painter().GetFont();
        Painter().SetFont(24);
        EqText(*this, "Free", int64_t{l} + 285, int64_t{t} + 12, 0xC618, 0x630C);
        Painter().PopFont();
    } else {
        itemBox(g->tokenId, g->tokenCount, 279);
    }
    fill(true);
}
