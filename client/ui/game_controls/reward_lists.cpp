// The reward, battle-pass and reward-condition lists.
#include "client/ui/game_controls/reward_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/shop_tables.h"
#include "client/ui/game_controls/item_draw.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "engine/charset/charset.h"
#include "engine/util/saturate.h"
#include "gfx/font/text_draw.h"

namespace {


// Text colours paired with their shadows: white for ordinary text, and the second pair for item
// counts and a task's experience points.
constexpr int kRwWhite = 0xFFFF, kRwWhiteShadow = 0x7BEF;
constexpr int kRwCountColour = 0xC618, kRwCountShadow = 0x630C;

// Draws a text in a font slot (-1: the current font), anchored at x or centred at x.
void RwText(const std::string& text, int64_t x, int64_t y, int plane, int colour, int shadow, int font, bool centred) {
    // Leaving here, before the font is touched, keeps the font switch and the PopFont at the end
    // paired.
    if (text.empty()) return;
    if (font >= 0) {
        Painter().GetFont();
        Painter().SetFont(font);
    }
    // The width is measured after SetFont because it depends on the font in use. A text 41 wide
    // moves left by 20, since the division drops the remainder.
    if (centred) x -= GetTextWidth(text.c_str(), false) / 2;
    // Coordinates stay 64-bit until this point, so sums of a row origin and an offset cannot
    // overflow; they are narrowed with saturation here.
    Painter().DrawText(text.c_str(), ClampToInt32(x), ClampToInt32(y), plane, colour, shadow);
    if (font >= 0) Painter().PopFont();
}

// The count of an item icon: "%d" in font 3 at (x + 25, y + 25).
void RwCount(int32_t count, int x, int y, int plane) {
    RwText(RewardText("%d", {count}), int64_t{x} + 25, int64_t{y} + 25, plane, kRwCountColour, kRwCountShadow, 3,
           false);
}

// The quality frame and icon of an item; false when the item is not in the table.
bool RwItem(CWndManager* m, int32_t itemId, int x, int y, int plane, uint32_t attrib = 0) {
    const ItemDefine* item = datas::GetItemData(itemId);
    if (!item) return false;
    DrawItemQualityFrame(m, item->quality_color, x, y, plane);
    // The attribute goes to the icon alone, so a dimmed item keeps its quality frame at normal
    // brightness.
    DrawTableIcon(m, static_cast<int>(item->icon), x, y, plane, attrib);
    return true;
}

// The id arrives as 64 bits because callers add a row offset to a base id. Zero, negative and too
// large ids give null before the cast to int could change them.
CWndBase* RwChild(CWndManager* m, CWndBase* parent, int64_t id) {
    return m && parent && id > 0 && id <= INT32_MAX ? m->FindChild(parent->handle, static_cast<int>(id)) : nullptr;
}

// Reads a window handle from a Lua global on each call, so a window that was recreated under a new
// handle is still found. Null without a manager or when the global is 0.
CWndBase* RwGlobalWnd(CWndManager* m, const char* global) {
    const WndHandle h = m ? GetLua().GetGlobalNumber(global) : 0;
    return h ? m->GetWnd(h) : nullptr;
}

// Labels and enables a claim button by a state (-1 claimed, 0 not reached, 1 claimable).
void RwClaimButton(CWndManager* m, WndHandle handle, int state) {
    CWndBase* w = m->GetWnd(handle);
    if (auto* text = dynamic_cast<CWndStatic*>(w)) text->SetText(GetMsgString(state == -1 ? 3258 : 3257));
    w = m->GetWnd(handle);  // the label's notify may have destroyed it
    if (!w) return;
    const bool on = state == 1;
    // Enable is called only when the state really changes, since this runs on every draw of the
    // row.
    if ((w->enabled != 0) != on) w->Enable(on);
}

// ---- the login and online reward layout ----

UiProgressionServices* RwProgression() { return GetUiService<UiProgressionServices>(); }

// The count is zeroed before the service is asked, so a caller that ignores the result, as
// DayCounted does, reads 0 without a service.
bool RwModuleCount(int kind, int* counted) {
    *counted = 0;
    UiProgressionServices* s = RwProgression();
    return s && s->ModuleCount(kind, counted);
}

// The condition shared by every step of the day layout: the gift must be in its table and the
// module must report a count. If either fails, the whole row stays blank, and GetTooltipItem
// applies the same test.
template <int Kind>
bool DayPresent(const RowContext& c) {
    RewardDayGift gift;
    int counted = 0;
    return GetRewardDayGift(Kind, c.As<RewardDayRow>().id, &gift) && RwModuleCount(Kind, &counted);
}
// Looks the gift up again for each value asked of a row. An unknown id yields an all-zero gift,
// because GetRewardDayGift resets its output first.
template <int Kind>
RewardDayGift DayGift(const RowContext& c) {
    RewardDayGift gift;
    GetRewardDayGift(Kind, c.As<RewardDayRow>().id, &gift);
    return gift;
}
template <int Kind, int I>
int32_t DayItem(const RowContext& c) {
    const RewardDayGift g = DayGift<Kind>(c);
    // The gift's own item count is capped at the three slots stored. With an itemCount of 2, slots
    // 0 and 1 return their items and slot 2 returns 0, whatever the table holds there.
    return I < std::min(g.itemCount, 3) ? g.items[I] : 0;
}
template <int Kind, int I>
int32_t DayItemCount(const RowContext& c) {
    return DayGift<Kind>(c).counts[I];
}
template <int Kind>
int32_t DayRequired(const RowContext& c) {
    return DayGift<Kind>(c).required;
}
template <int Kind>
int32_t DayCounted(const RowContext& c) {
    int counted = 0;
    RwModuleCount(Kind, &counted);
    return counted;
}
int32_t DayId(const RowContext& c) { return c.As<RewardDayRow>().id; }
template <int Kind>
int32_t DayLabel(const RowContext& c) {
    // Uses the same two message ids as RwClaimButton, so a claimed reward reads alike in the day
    // lists and the condition list.
    return UiModuleRewardState(Kind, c.As<RewardDayRow>().id) == -1 ? 3258 : 3257;
}
template <int Kind>
int32_t DayEnabled(const RowContext& c) {
    // Only state 1, reached but not yet claimed, enables the button; 0 and -1 both leave it
    // disabled.
    return UiModuleRewardState(Kind, c.As<RewardDayRow>().id) == 1;
}

// Builds the row layout shared by the login and online lists. Kind is a template argument because
// the callbacks receive only the row context, so the module they ask about has to be part of the
// function itself.
template <int Kind>
RowLayout MakeDayLayout(const RewardDayParams& p) {
    RowLayout l;
    // Ownership and the release function go together: CWndLayoutTooltipList::FreeItemData deletes
    // a row's record only when both are set.
    l.dataPolicy = RowDataPolicy::Owned;
    l.release = RowDelete<RewardDayRow>;
    RowStep bg;
    bg.kind = RowStepKind::Icon;
    bg.when = DayPresent<Kind>;
    bg.y = 2;
    bg.icon = RowValue(16201);
    l.steps.push_back(bg);
    const auto item = [&](RowIntFn id, RowIntFn count, int i) {
        RowStep s;
        s.kind = RowStepKind::ItemBox;
        s.when = DayPresent<Kind>;
        const RewardPoint pos = LoginRewardItemPos(i);
        s.x = pos.x, s.y = pos.y;
        s.itemId = RowValue(id);
        s.count = RowValue(count);
        s.countWithoutItem = true;
        l.steps.push_back(s);
    };
    item(DayItem<Kind, 0>, DayItemCount<Kind, 0>, 0);
    item(DayItem<Kind, 1>, DayItemCount<Kind, 1>, 1);
    item(DayItem<Kind, 2>, DayItemCount<Kind, 2>, 2);
    RowStep text;
    text.kind = RowStepKind::Text;
    text.when = DayPresent<Kind>;
    text.source = RowTextSource::StringFormat;
    text.textId = RowValue(p.textId);
    // The login text takes two values, the days counted and the days required, while the online
    // text takes only the requirement. The message behind p.textId has to match that number of
    // arguments.
    if (Kind == kLoginRewardParams.moduleKind) {
        text.args[0] = RowArg(DayCounted<Kind>);
        text.args[1] = RowArg(DayRequired<Kind>);
        text.argCount = 2;
    } else {
        text.args[0] = RowArg(DayRequired<Kind>);
        text.argCount = 1;
    }
    text.x = 133, text.y = 26;
    text.anchor = RowAnchor::CentreAt;
    text.colour = kRwWhite, text.shadow = kRwWhiteShadow;
    l.steps.push_back(text);
    RowStep button;
    button.kind = RowStepKind::RowWindow;
    button.when = DayPresent<Kind>;
    button.global = "WND_ACTBOARD";
    button.path[0] = p.pageId;
    button.childBase = p.firstButtonId;
    button.ops[0] = {RowWindowAction::Show, {}};
    button.ops[1] = {RowWindowAction::AppValue, RowValue(DayId)};
    button.ops[2] = {RowWindowAction::Label, RowValue(DayLabel<Kind>)};
    button.ops[3] = {RowWindowAction::Enable, RowValue(DayEnabled<Kind>)};
    // Has to equal the number of ops filled in above.
    button.opCount = 4;
    l.steps.push_back(button);
    return l;
}

}  // namespace

// ---- shared rules ----

int RewardModuleState(int64_t counted, int64_t required, uint32_t claimedMask, int id) {
    // Ids 1 to 10 map to mask bits 0 to 9, and the range check also keeps the shift below valid.
    // The requirement is tested before the claim bit, so an id whose count is too low gives 0 even
    // if its bit is set.
    if (id < 1 || id > 10 || counted < required) return 0;
    // With mask 5 (binary 101) and the requirement met, id 3 tests bit 2 and gives -1, while id 2
    // tests bit 1 and gives 1.
    return (claimedMask >> (id - 1)) & 1u ? -1 : 1;
}

std::string FormatRewardEndText(const char* stamp, const char* suffix) {
    // The stamp is read as five pairs of characters, so anything but exactly ten gives an empty
    // text. Whether they are digits is not checked.
    if (!stamp || std::strlen(stamp) != 10) return {};
    const char* s = stamp;
    std::string out = "~20";
    // "2405311830" becomes "~2024/05/31 18:30 ", with the suffix following the last space.
    out += {s[0], s[1], '/', s[2], s[3], '/', s[4], s[5], ' ', s[6], s[7], ':', s[8], s[9], ' '};
    out += suffix ? suffix : "";
    return out;
}

// Slots 0, 1 and 2 start at x 253, 294 and 335 within the row. The layout and the tooltip test
// both take positions from here, so icon and hit area move together.
RewardPoint LoginRewardItemPos(int i) { return {ClampToInt32(253 + int64_t{41} * i), 13}; }
RewardPoint RCConditionItemPos(int i) { return {ClampToInt32(253 + int64_t{41} * i), 11}; }
// Prizes stand in one column per level: the free ones at y 51 and 97, the paid ones at 178 and
// 224. Drawing and tooltip share these positions.
RewardPoint BPPrizeItemPos(int i, bool paid) { return {8, ClampToInt32((paid ? 178 : 51) + int64_t{46} * i)}; }

std::string RewardText(const char* format, std::initializer_list<FormatArg> args) {
    std::string text = FormatCheckedArgs(format ? format : "", std::span<const FormatArg>(args.begin(), args.size()));
    // Limits the text to 511 bytes plus a terminator. The string is first cut to a 512-byte
    // buffer, StrTruncateBytes shortens it in place, and the final size is taken from the
    // terminator because the cut may fall earlier.
    if (text.size() > 511) {
        text.resize(512);
        StrTruncateBytes(text.data(), 511);
        text.resize(std::strlen(text.c_str()));
    }
    return text;
}

bool GetRewardDayGift(int moduleKind, int id, RewardDayGift* out) {
    *out = RewardDayGift{};
    // Generic because the login and online tables have different record types with the same gift
    // fields. Only the requirement has its own name in each, days or OnlineMinute, so it is passed
    // in.
    const auto copy = [&](const auto* g, int32_t required) {
        out->required = required;
        // Copied as the table has it, without a cap, so readers of items must bound their index by
        // both this count and 3.
        out->itemCount = g->gift_count;
        for (int i = 0; i < 3; ++i) out->items[i] = g->item[i], out->counts[i] = g->num[i];
        return true;
    };
    if (moduleKind == kLoginRewardParams.moduleKind) {
        const LoginGiftDefine* g = datas::GetLoginGiftData(id);
        // A missing record stops before copy is called; copy itself returns true, so the result
        // says whether the record was found.
        return g && copy(g, g->days);
    }
    if (moduleKind == kOnlineRewardParams.moduleKind) {
        const OnlineGiftDefine* g = datas::GetOnlineGiftData(id);
        return g && copy(g, g->OnlineMinute);
    }
    return false;
}

const RowLayout& LoginRewardListLayout() {
    // Built once on first use and then shared. The template argument must equal the moduleKind of
    // the parameters: with a number that belongs to neither module, GetRewardDayGift finds no gift
    // and the rows stay blank.
    static const RowLayout layout = MakeDayLayout<2>(kLoginRewardParams);
    return layout;
}

const RowLayout& OnlineRewardListLayout() {
    static const RowLayout layout = MakeDayLayout<6>(kOnlineRewardParams);
    return layout;
}

// Called here, while virtual calls still reach this class's FreeItemData and layout_ still exists.
// From the base destructor they would resolve to the base version. The other lists with records of
// their own do the same.
CWndLayoutTooltipList::~CWndLayoutTooltipList() { ReleaseExtra(0); }

void CWndLayoutTooltipList::FreeItemData(void* data) {
    // Records that the layout does not own are left alone.
    if (data && layout_.dataPolicy == RowDataPolicy::Owned && layout_.release) layout_.release(data);
}

void CWndLayoutTooltipList::DrawItem(int l, int t, int r, int b, int row, ListItem* item, bool firstCell) {
    DrawLayoutRow(*this, layout_, l, t, r, b, row, item, firstCell);
}

bool CWndRewardDayList::GetTooltipItem(int row, int pointX, int pointY, int* itemId) {
    const auto* rec = static_cast<const RewardDayRow*>(GetItemData(row));
    RewardDayGift gift;
    int counted = 0;
    // The same conditions as DayPresent, so a row that is drawn blank offers no tooltip either.
    if (!rec || !GetRewardDayGift(params_.moduleKind, rec->id, &gift) || !RwModuleCount(params_.moduleKind, &counted))
        return false;
    for (int i = 0; i < 3 && i < gift.itemCount; ++i) {
        if (gift.items[i] <= 0) continue;
        const RewardPoint p = LoginRewardItemPos(i);
        // The slot position is compared without adding the row's origin, so the point must be
        // relative to the row.
        if (IsInItemBox(pointX, pointY, p.x, p.y)) {
            *itemId = gift.items[i];
            return true;
        }
    }
    return false;
}

// ---- battle-pass prizes ----

CWndBPPrizeList::~CWndBPPrizeList() { ReleaseExtra(0); }

// The cast restores the type that delete needs, so each row's data must be a BPPrizeRecord
// allocated with new, or null.
void CWndBPPrizeList::FreeItemData(void* data) { delete static_cast<BPPrizeRecord*>(data); }

void CWndBPPrizeList::DrawItem(int l, int t, int, int, int, ListItem* item, bool) {
    if (!item) return;
    CWndManager* m = manager;
    DrawTableIcon(m, 16515, l, t, plane);
    const auto* r = static_cast<const BPPrizeRecord*>(item->data);
    // The background is already drawn by now, so a row without a record or with a level below 1
    // shows as an empty column.
    if (!r || r->level < 1) return;
    RwText(RewardText("%d", {r->level}), int64_t{l} + 25, int64_t{t} + 9, plane, kRwWhite, kRwWhiteShadow, 1, true);
    UiBattlePass pass;
    UiBattlePassState(&pass);
    for (int paid = 0; paid < 2; ++paid) {
        for (int i = 0; i < 2; ++i) {
            const int32_t id = paid ? r->payItem[i] : r->freeItem[i];
            const int32_t count = paid ? r->payCount[i] : r->freeCount[i];
            // An unknown item is skipped whole, so no count or mark appears over an empty slot.
            if (id <= 0 || !datas::GetItemData(id)) continue;
            const RewardPoint p = BPPrizeItemPos(i, paid != 0);
            const int x = ClampToInt32(int64_t{l} + p.x), y = ClampToInt32(int64_t{t} + p.y);
            // A prize is dimmed while its level is not reached, and a paid one also while the paid
            // track is locked. At pass level 5, the row of level 6 is dim in both tracks, and the
            // row of level 5 only in a locked paid track.
            const bool dim = pass.level < r->level || (paid && !pass.paidUnlocked);
            RwItem(m, id, x, y, plane, dim ? static_cast<uint32_t>(kIconAttribLevel) : 0u);
            RwCount(count, x, y, plane);
            // The mark of the locked paid track takes precedence over the claimed mark. Claims are
            // kept as one highest level per track, so a paidClaimedLevel of 4 marks the paid
            // prizes of rows 1 to 4.
            if (paid && !pass.paidUnlocked)
                DrawTableIcon(m, 16518, ClampToInt32(int64_t{x} - 3), ClampToInt32(int64_t{y} + 15), plane);
            else if ((paid ? pass.paidClaimedLevel : pass.freeClaimedLevel) >= r->level)
                DrawTableIcon(m, 16516, x, y, plane);
        }
    }
}

bool CWndBPPrizeList::GetTooltipItem(int row, int pointX, int pointY, int* itemId) {
    const auto* r = static_cast<const BPPrizeRecord*>(GetItemData(row));
    int32_t found = 0;
    if (r && r->level >= 1) {
        for (int i = 0; i < 2; ++i) {
            const RewardPoint f = BPPrizeItemPos(i, false), p = BPPrizeItemPos(i, true);
            // There is no early exit, so if boxes overlapped, the last one tested would win.
            if (r->freeItem[i] > 0 && IsInItemBox(pointX, pointY, f.x, f.y)) found = r->freeItem[i];
            if (r->payItem[i] > 0 && IsInItemBox(pointX, pointY, p.x, p.y)) found = r->payItem[i];
        }
    }
    *itemId = found;
    const ItemDefine* item = found ? datas::GetItemData(found) : nullptr;
    // The result depends on the item's icon being defined as well. itemId is written in either
    // case, so callers must go by the return value.
    return item && manager && manager->GetIconDefinition(static_cast<int>(item->icon));
}

// ---- battle-pass tasks ----

CWndBPTaskList::~CWndBPTaskList() { ReleaseExtra(0); }

void CWndBPTaskList::FreeItemData(void* data) { delete static_cast<BPTaskRecord*>(data); }

std::string CWndBPTaskList::TaskText(const BPTaskRecord& task) {
    // ruleType is both the message id of the format and the selector of its arguments: two for
    // 3887 and 3888, one for the rest.
    const char* format = GetMsgString(task.ruleType);
    // The first argument is itself a message, picked by offset: a param2 of 3 takes message 1203.
    // The sum is 64-bit, so a large param2 cannot overflow it.
    if (task.ruleType == 3887) return RewardText(format, {GetMsgString(int64_t{1200} + task.param2), task.param1});
    if (task.ruleType == 3888) {
        char name[256] = {};
        // The name is formatted only for an item that is in the table; if either step fails, the
        // text shows "null" in its place.
        if (!datas::GetItemData(task.param2) || !datas::FormatItemName(task.param2, name, sizeof name, 0))
            std::snprintf(name, sizeof name, "%s", "null");
        return RewardText(format, {name, task.param1});
    }
    return RewardText(format, {task.param1});
}

void CWndBPTaskList::DrawItem(int l, int t, int, int, int row, ListItem* item, bool) {
    const auto* task = item ? static_cast<const BPTaskRecord*>(item->data) : nullptr;
    if (!task) return;
    CWndManager* m = manager;
    const int value = UiBattlePassTaskValue(task->kind, task->id);
    const bool done = value >= task->param1;
    DrawTableIcon(m, done ? 16523 : 16522, l, ClampToInt32(int64_t{t} + 2), plane);
    RwText(TaskText(*task), int64_t{l} + 22, int64_t{t} + 7, plane, kRwWhite, kRwWhiteShadow, 2, false);
    CWndBase* panel = RwChild(m, RwGlobalWnd(m, kWindowGlobal), kBarPanelId);
    // The progress bars are child windows reused by position on screen, not by task. With first
    // visible row 3, row 5 uses the bar kFirstBarId + 2.
    CWndBase* barWnd = RwChild(m, panel, int64_t{kFirstBarId} + row - GetFirstVisible());
    if (auto* bar = dynamic_cast<CWndProgress*>(barWnd)) {
        const WndHandle h = bar->handle;
        if (!bar->visible) bar->Show(true);
        // Show can run handlers that destroy the bar, so it is fetched again by its saved handle
        // before use.
        if ((bar = dynamic_cast<CWndProgress*>(m->GetWnd(h)))) {
            // The range comes first, so that the position is set against this task's maximum and
            // not that of the task which used the bar before.
            bar->SetRange(0, task->param1);
            bar->SetPos(value);
        }
    }
    // The experience reward is shown only while the task is still open.
    if (!done)
        RwText(RewardText("%d", {task->exp}), int64_t{l} + 450, int64_t{t} + 25, plane, kRwCountColour,
               kRwCountShadow, 5, true);
}

// ---- reward-condition activities ----

CWndRCScheduleList::CWndRCScheduleList() { SetMustOneCheck(true); }

CWndRCScheduleList::~CWndRCScheduleList() { ReleaseExtra(0); }

void CWndRCScheduleList::FreeItemData(void* data) { delete static_cast<RCActivityRow*>(data); }

// Notices a change of selection after the base class has handled the mouse, and reports the chosen
// activity to the progression service. The hit result itself is passed on unchanged.
WndHandle CWndRCScheduleList::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    const WndHandle result = CWndList::HitTest(x, y, wheel, mouseCode);
    const int sel = GetSelIndex();
    if (sel >= 0 && sel != lastSelected) {
        // Stored before the service is called, so each change is reported once, even if the call
        // leads back into this method. An empty selection leaves the value as it is, so choosing
        // the same row again afterwards reports nothing.
        lastSelected = sel;
        const auto* a = static_cast<const RCActivityRow*>(GetItemData(sel));
        if (UiProgressionServices* s = RwProgression(); a && s) s->SelectActivity(a->id);
    }
    return result;
}

void CWndRCScheduleList::Process() {
    CWndList::Process();
    // The frame does not exist until a checked row has been drawn once.
    if (selectionFrame) selectionFrame->Animate();
}

void CWndRCScheduleList::DrawItem(int l, int t, int, int, int, ListItem* item, bool) {
    const auto* a = item ? static_cast<const RCActivityRow*>(item->data) : nullptr;
    if (!a) return;
    CWndManager* m = manager;
    int icon = a->icon;
    // The highlighted picture is the icon with the next id, so 100 becomes 101. Icon 0 stays 0
    // instead of turning into icon 1.
    if (icon != 0 && (item->state == kWndStateFocus || item->state == kWndStateDown || item->checked)) ++icon;
    int w = 0, h = 0;
    DrawTableIcon(m, icon, l, ClampToInt32(int64_t{t} + 2), plane, 0, &w, &h);
    // The selection frame is fitted to the icon's size, so it is left out while that size is zero.
    if (item->checked && w > 0 && h > 0) {
        // Created at the first checked row and kept for later ones. If the icon definition is
        // missing, the next draw tries again.
        if (!selectionFrame && m) {
            if (const IconDefinition* def = m->GetIconDefinition(kSelectionFrameIcon)) {
                selectionFrame = std::make_unique<CIconShape>();
                selectionFrame->Init(def);
            }
        }
        if (selectionFrame) selectionFrame->Draw(ClampToInt32(int64_t{l} + 10), ClampToInt32(int64_t{t} + 50), plane, w, h);
    }
    if (UiProgressionServices* s = RwProgression(); s && s->HasRewardNotice(a->id))
        DrawTableIcon(m, kNoticeIcon, ClampToInt32(int64_t{l} + 135), t, plane);
    char end[sizeof a->endText + 1] = {};
    std::memcpy(end, a->endText, sizeof a->endText);  // terminated even when the record is not
    RwText(end, int64_t{l} + 23, int64_t{t} + 40, plane, kRwWhite, kRwWhiteShadow, 1, false);
}

// ---- reward-condition conditions ----

CWndRCConditionList::CWndRCConditionList() { SetMustOneCheck(true); }

CWndRCConditionList::~CWndRCConditionList() { ReleaseExtra(0); }

void CWndRCConditionList::FreeItemData(void* data) {
    if (!data) return;
    // A row button's reference to the record names nothing from now on.
    GetScriptRefs().RevokeObject(data);
    // Deleted only after the revocation, which goes by the record's address; a later allocation
    // may receive the same address.
    delete static_cast<RCConditionRow*>(data);
}

// Call this before the rows are drawn. The first call creates the buttons and later ones hide them
// all; DrawItem then shows those that have a row, so none stays visible beside an empty place.
void CWndRCConditionList::PrepareRowButtons(WndHandle parentHandle) {
    if (!buttonsCreated) {
        CreateRowButtons(parentHandle);
        buttonsCreated = 1;
        return;
    }
    // Each handle is looked up anew, as a button may have failed to be created or may be gone by
    // now.
    for (WndHandle h : rowButtons)
        if (CWndBase* w = manager ? manager->GetWnd(h) : nullptr; w && w->visible) w->Show(false);
}

namespace {
// Style bit 0x4000 on a window and every window below it (children last first).
void RwPassWheel(CWndManager* m, WndHandle h, int depth) {
    CWndBase* w = m->GetWnd(h);
    // The depth limit ends the recursion even if the window tree were to contain a loop.
    if (!w || depth > 64) return;
    w->style |= 0x4000;
    // Works on a copy of the handles, so the walk does not depend on the window's own child list
    // staying unchanged.
    const std::vector<WndHandle> children = w->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) RwPassWheel(m, *it, depth + 1);
}
}  // namespace

void CWndRCConditionList::CreateRowButtons(WndHandle parentHandle) {
    CWndManager* m = manager;
    if (!m) return;
    // Saved up front, because the member can no longer be read once the list has been destroyed.
    const WndHandle self = handle;
    for (int i = 0; i < rows; ++i) {
        CWndBase* w = m->CreateWnd(kRowButtonDef, parentHandle, 0, nullptr, 0);
        if (m->GetWnd(self) != this) return;  // a creation handler destroyed the list
        const WndHandle h = w ? w->handle : 0;
        // A failed creation is stored as 0 so that the index in rowButtons still equals the
        // position of the visible row, which DrawItem relies on.
        rowButtons.push_back(h);
        if (!h) continue;
        RwPassWheel(m, h, 0);
        if (CWndBase* b = m->GetWnd(h); b && b->visible) b->Show(false);
    }
}

// Finds the record behind a button in two steps: the reference in appdata must resolve to row
// data, and the result must still belong to a row of this list. Null if either fails.
const RCConditionRow* CWndRCConditionList::RecordOfButton(const CWndBase* button) const {
    if (!button || !button->appdata) return nullptr;
    const auto* rec = GetScriptRefs().Resolve<const RCConditionRow>(button->appdata, ScriptRefKind::RowData);
    if (!rec) return nullptr;
    for (const ListItem* row : items)
        if (row && row->data == rec) return rec;
    return nullptr;
}

void CWndRCConditionList::DrawItem(int l, int t, int, int, int row, ListItem* item, bool) {
    auto* c = item ? static_cast<RCConditionRow*>(item->data) : nullptr;
    if (!c) return;
    CWndManager* m = manager;
    DrawTableIcon(m, kBackgroundIcon, l, t, plane);
    char description[sizeof c->description + 1] = {};
    std::memcpy(description, c->description, sizeof c->description);
    RwText(description, int64_t{l} + 133, int64_t{t} + 24, plane, kRwWhite, kRwWhiteShadow, -1, true);
    for (int i = 0; i < 3; ++i) {
        if (c->itemIds[i] <= 0) continue;
        const RewardPoint p = RCConditionItemPos(i);
        const int x = ClampToInt32(int64_t{l} + p.x), y = ClampToInt32(int64_t{t} + p.y);
        RwItem(m, c->itemIds[i], x, y, plane);
        // A single item shows no number; only counts from 2 up are drawn.
        if (c->itemCounts[i] > 1) RwCount(c->itemCounts[i], x, y, plane);
    }
    // Turns the row into a position on screen, which selects the button. With first visible row 4,
    // row 6 uses button 2; rows outside the range of buttons get none.
    const int64_t k = int64_t{row} - GetFirstVisible();
    CWndBase* button = k >= 0 && k < static_cast<int64_t>(rowButtons.size()) && m
                           ? m->GetWnd(rowButtons[static_cast<size_t>(k)])
                           : nullptr;
    if (!button) return;
    const WndHandle h = button->handle;
    if (!button->visible) button->Show(true);
    // Showing the button can run handlers that destroy it, so it is fetched again by handle.
    if (!(button = m->GetWnd(h))) return;
    button->MoveTo(ClampToInt32(int64_t{l} + 380), ClampToInt32(int64_t{t} + 20));
    // Renewed on every draw, because after scrolling the same button serves another row and must
    // lead to that row's record.
    button->appdata = GetScriptRefs().Issue(c, ScriptRefKind::RowData, ScriptRefLife::Owned);
    // Sends the button's command to this list's OnNotify, although its parent is another window.
    button->notify = this;
    button->notifyLost = 0;
    uint64_t value = 0;
    uint8_t claimed = 0;
    UiRewardProgress(c->activityId, c->conditionId, &value, &claimed);
    // A claimed condition gives -1 whatever its progress, unlike RewardModuleState, which tests
    // the requirement first. With 10 required and nothing claimed, 7 gives 0 and 10 gives 1.
    int state = 1;
    if (claimed)
        state = -1;
    else if (static_cast<int64_t>(value) < int64_t{c->required})
        state = 0;
    RwClaimButton(m, h, state);
}

bool CWndRCConditionList::GetTooltipItem(int row, int pointX, int pointY, int* itemId) {
    const auto* c = static_cast<const RCConditionRow*>(GetItemData(row));
    if (!c) return false;
    for (int i = 0; i < 3; ++i) {
        const RewardPoint p = RCConditionItemPos(i);
        if (c->itemIds[i] > 0 && IsInItemBox(pointX, pointY, p.x, p.y)) {
            *itemId = c->itemIds[i];
            return true;
        }
    }
    return false;
}

// Returns 1 for anything but a command from a row button, and 0 once such a command is taken, even
// if its record can no longer be found and nothing is claimed.
int CWndRCConditionList::OnNotify(CWndBase* wnd, int event, int, uint32_t, uint32_t) {
    if (!wnd || event != kWndEvCommand || wnd->definitionId != kRowButtonDef) return 1;
    const RCConditionRow* c = RecordOfButton(wnd);
    if (UiProgressionServices* s = RwProgression(); c && s) s->ClaimReward(c->activityId, c->conditionId);
    return 0;
}
