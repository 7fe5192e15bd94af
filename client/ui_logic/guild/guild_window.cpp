// The guild window's pages, filled from the own guild of the stage.
#include "client/ui_logic/guild/guild_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "client/app/procs/face_pictures.h"
#include "client/app/procs/file_proc.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/drop_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/net/msg_reader.h"
#include "client/stage/stage_pictures.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_bound_value.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/items/items.h"
#include "client/world/maps/map_marks.h"
#include "engine/core/byte_reader.h"
#include "engine/core/clock.h"
#include "engine/core/file_api.h"

namespace guild_window {
namespace {

// Fills the pages of the guild window from the own guild, whose blocks are partly raw bytes read
// at fixed offsets. InitGuildWnd prepares an existing window by binding the live texts and the
// level and setting list columns and the spin range; UpdateGuildWnd then refills the pages whose
// panels are visible. List rows carry records, and a refill reads the selection and the chosen
// amounts back from them before clearing the list. The contribution amounts are kept in those row
// records, from which UpdateContribTotal forms the sum. The bound texts and level number are
// static and outlive a stage.
constexpr size_t kIdAt = 0, kLevelAt = 8, kSecondTextAt = 44, kTextWidth = 33;
// Offsets in a member's bytes. The name takes 33 bytes from 4, so the days start at 37, and their
// four bytes end right before the class at 41.
constexpr size_t kMemberNameAt = 4, kMemberDaysAt = 37, kMemberClassAt = 41, kMemberOnlineAt = 43;
constexpr int kNoticeLines = 10;
constexpr int kContribSpinMax = 1000;
constexpr std::array<uint16_t, 4> kMemberColumns = {45, 74, 74, 74};
constexpr int kMemberLimits[] = {30, 30, 40, 50, 60, 70};

OwnGuild& GuildOf(CStageProc& proc) { return proc.Guild().Guild(); }

CWndBase* GuildWnd(CStageProc& proc) { return maps::WindowOfGlobal(proc.wndManager_, "WND_GUILD"); }
CWndBase* Child(CStageProc& proc, CWndBase* parent, int id) { return maps::ChildOf(proc.wndManager_, parent, id); }
// A page's panel while it is shown.
CWndBase* ShownPanel(CStageProc& proc, int panel) {
    // A panel that exists but is hidden counts as missing, which lets UpdateGuildWnd skip its
    // page.
    CWndBase* p = Child(proc, GuildWnd(proc), panel);
    return p && p->visible ? p : nullptr;
}

void SetText(CStageProc& proc, CWndBase* parent, int id, const std::string& text) {
    // The cast gives null for a missing control as well as for one of another type, so both are
    // passed over.
    if (auto* field = dynamic_cast<CWndStatic*>(Child(proc, parent, id))) field->SetText(text.c_str());
}
// Values outside 32 bits stick at the limits instead of wrapping: 3000000000 is shown as
// 2147483647. The cast to unsigned keeps the bits of a negative number, and kWndTextSigned has the
// field read them as signed.
void SetSigned(CStageProc& proc, CWndBase* parent, int id, int64_t value) {
    if (auto* field = dynamic_cast<CWndStatic*>(Child(proc, parent, id)))
        field->SetNumber(uint32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)), kWndTextSigned);
}
void SetTick(CStageProc& proc, CWndBase* parent, int id, bool on) {
    if (CWndBase* box = Child(proc, parent, id)) box->SetCheckFlag(on);
}

std::string FieldText(const uint8_t* p, size_t width) {
    // The text ends at the first zero byte or at the field's width, so a field filled to its last
    // byte is not read past its end. Callers keep the width within kTextWidth, which leaves room
    // for the terminator in the buffer.
    const size_t n = size_t(std::find(p, p + width, uint8_t(0)) - p);
    char out[kTextWidth + 1] = {};
    CopyMessageText(out, std::string_view(reinterpret_cast<const char*>(p), n));
    return out;
}

// The texts the information page shows live: the window side keeps them (they outlive every
// proc), each refill writes them again.
struct LiveTexts {
    char name[kTextWidth + 1] = {};
    char second[kTextWidth + 1] = {};
    char third[kTextWidth + 1] = {};
    // The bound texts are built on the arrays of this same object, so the object has to stay in
    // place; Live() therefore keeps one static instance.
    WndBoundText bound[3] = {{name}, {second}, {third}};
};
LiveTexts& Live() {
    static LiveTexts texts;
    return texts;
}
void RefreshLiveTexts(CStageProc& proc) {
    const OwnGuild& guild = GuildOf(proc);
    LiveTexts& live = Live();
    // Written into the bound buffers in place, so the controls need no new binding. snprintf cuts
    // at 33 bytes and adds the terminator.
    std::snprintf(live.name, sizeof live.name, "%s", guild.block.name);
    std::snprintf(live.second, sizeof live.second, "%s", SecondText(guild).c_str());
}

// The guild level as the information page reads it at each look.
bool ReadLevel(const void*, uint32_t* out) {
    // The reader gets no context pointer (the binding passes null), so it takes the stage from the
    // global at each look. Without a stage it returns false and leaves the output untouched.
    CStageProc* proc = CurrentStageProc;
    if (!proc) return false;
    *out = uint32_t(GuildLevel(GuildOf(*proc)));
    return true;
}
WndBoundNumber& LevelNumber() {
    // Static because the control goes on using the number after InitGuildWnd has returned.
    static WndBoundNumber number = WndBoundNumber::Computed(&ReadLevel, nullptr);
    return number;
}

GuildMemberRow RowOf(const MemberView& m) {
    GuildMemberRow row;
    row.active = m.online;
    row.memberId = m.id;
    row.days = m.days;
    std::snprintf(row.name, sizeof row.name, "%s", m.name.c_str());
    row.cls = m.cls;
    row.rank = m.rank;
    return row;
}

int CompareRows(const ListItem* a, const ListItem* b, void* user) {
    const auto* x = a ? static_cast<const GuildMemberRow*>(a->data) : nullptr;
    const auto* y = b ? static_cast<const GuildMemberRow*>(b->data) : nullptr;
    // Rows without a record count as equal, since there is nothing to order them by.
    if (!x || !y) return 0;
    // The last argument is the sort key that FillMembers passes by address.
    return CompareGuildMembers(*x, *y, *static_cast<int*>(user));
}

CWndList* MemberList(CStageProc& proc) {
    return dynamic_cast<CWndList*>(Child(proc, Child(proc, GuildWnd(proc), kMemberPanel), kMemberList));
}

void FillMembers(CStageProc& proc, CWndBase* panel) {
    auto* list = dynamic_cast<CWndList*>(Child(proc, panel, kMemberList));
    if (!list) return;
    // Has to be read before Clear, because the selection is found through the record of the
    // selected row.
    const GuildMember* selected = SelectedMember(proc);
    const uint32_t keep = selected ? selected->id : 0;
    list->Clear();
    const OwnGuild& guild = GuildOf(proc);
    // Without the tick box only members who are on-line are listed.
    const bool showOffline = [&] {
        CWndBase* tick = Child(proc, panel, kShowOffline);
        return tick && tick->GetCheckFlag();
    }();
    int keepRow = -1;
    for (const auto& [id, member] : guild.members) {
        const MemberView m = ViewOf(member);
        if (!showOffline && m.online != 1) continue;
        // From one day on the text carries the number; 0 or a negative value shows the text for
        // today.
        const std::string days = m.days >= 1 ? MsgStringF(kDaysText, m.days) : std::string(GetMsgString(kTodayText));
        // Taken before the append, so it is the index the new row will get.
        const int row = list->GetItemCount();
        if (!list->AddItem(kListItemText, days.c_str(), 0)) break;
        const std::string cells[3] = {m.name, datas::GetClassValue(0, m.cls), RankName(guild, m.rank)};
        // The row's own text is the days column; sub-items 0 to 2 are the name, class and rank
        // columns.
        for (int n = 0; n < 3; ++n) list->SetSubItem(row, n, kListItemText, cells[n].c_str(), 0);
        const GuildMemberRow record = RowOf(m);
        // The row and each cell hold their own copy, which the list frees with the cell.
        for (int n = -1; n < 3; ++n) {
            // Four copies for a row, with n = -1 for the row itself and 0 to 2 for its cells. One
            // shared copy would be freed several times, and a copy the list did not take is
            // deleted here.
            auto* copy = new GuildMemberRow(record);
            const bool held = n < 0 ? list->SetItemData(row, copy) : list->SetSubItemData(row, n, copy);
            if (!held) delete copy;
        }
        if (id == keep && keep != 0) keepRow = row;
    }
    // The member selected before stays selected; one who is gone or filtered out gives way to the
    // first row.
    if (keepRow >= 0)
        list->SetSel(keepRow, true, true);
    else if (list->GetItemCount() > 0)
        list->SetSel(0, true, true);
    auto& lua = GetLua();
    // The key is a local whose address goes to CompareRows, so it is valid only for the duration
    // of this Sort call.
    int key = lua.GetGlobalInt("GUILD_SORT_KIND");
    // The direction is turned around on the way: a global of 0 passes 1 to Sort, and another value
    // passes 0.
    list->Sort(lua.GetGlobalInt("GUILD_SORT_DIR") == 0 ? 1 : 0, &CompareRows, &key);
}

void FillInformation(CStageProc& proc, CWndBase* panel) {
    const OwnGuild& guild = GuildOf(proc);
    // The window's pointer is used without a test. That holds because UpdateGuildWnd calls this
    // with a shown panel, which is itself found through that window.
    ShowGuildLogo(proc, GuildWnd(proc)->handle, kLogo);
    const GuildMember* own = OwnMember(proc);
    // The stored contribution is read as a signed 32-bit number before it is widened, so a
    // negative one stays negative. Someone missing from the member list shows 0.
    SetSigned(proc, panel, kOwnContribution, own ? int64_t(int32_t(own->contribution)) : 0);
    // A guild of level 3 with 12 members shows "12 / 50".
    SetText(proc, panel, kMemberCountText,
            FormatCheckedString("%d / %d", int(guild.members.size()), GuildMemberLimit(GuildLevel(guild))));
    SetText(proc, panel, kTotalText, FormatCheckedString("%lu", (unsigned long)guild.block.value));
    // Two tick boxes for each of the four ranks: rank 2 uses the first id plus 4 for bit 1 and
    // plus 5 for bit 2. These are the bits ChangeGuildPerm edits.
    for (int k = 0; k < 4; ++k) {
        const uint32_t word = RankPermission(guild, uint64_t(k));
        SetTick(proc, panel, kPermissionTickFirst + 2 * k, (word & 1) != 0);
        SetTick(proc, panel, kPermissionTickFirst + 2 * k + 1, (word & 2) != 0);
        SetText(proc, panel, kRankNameFirst + k, RankName(guild, uint64_t(k)));
    }
    SetTick(proc, panel, kOptionTickA, guild.block.flagA);
    SetTick(proc, panel, kOptionTickB, guild.block.flagB);
}

// The territory: the region whose owner is this guild names the stage.
std::string TerritoryName(CStageProc& proc) {
    const uint32_t id = GuildId(GuildOf(proc));
    // Has to come before the search: with id 0 a region whose owner field is 0 would match and be
    // shown as the guild's territory.
    if (id == 0) return GetMsgString(kNoTerritoryText);
    for (const auto& [stageId, record] : proc.ownerRecords) {
        // The owner id takes the first four bytes, so a shorter record cannot name an owner.
        if (record.size() < 4) continue;
        ByteReader r(record.data(), record.size());
        if (r.u32(0) != id) continue;
        const StageDefine* stage = datas::GetStageData(int(stageId));
        // The first region with this owner decides; when its stage has no name the search ends and
        // the text for no territory is shown.
        if (!stage || !stage->name) break;
        // Cut to 32 bytes, which fits the buffer in FieldText; the width from strlen keeps the
        // scan inside the stage's name.
        return FieldText(reinterpret_cast<const uint8_t*>(stage->name), std::min<size_t>(std::strlen(stage->name), 32));
    }
    return GetMsgString(kNoTerritoryText);
}

}  // namespace

// Joins two sources: id, rank and contribution come from the member's own fields, while name,
// days, class and on-line state are decoded from its bytes at each call.
MemberView ViewOf(const GuildMember& member) {
    MemberView v;
    ByteReader r(member.bytes.data(), member.bytes.size());
    v.id = member.id;
    v.name = FieldText(member.bytes.data() + kMemberNameAt, kTextWidth);
    v.days = int32_t(r.u32(kMemberDaysAt));
    v.cls = r.u8(kMemberClassAt);
    v.rank = member.rank;
    v.online = r.u8(kMemberOnlineAt);
    v.contribution = member.contribution;
    return v;
}

uint32_t GuildId(const OwnGuild& guild) { return ByteReader(guild.block.bytes.data(), guild.block.bytes.size()).u32(kIdAt); }
int32_t GuildLevel(const OwnGuild& guild) {
    return int32_t(ByteReader(guild.block.bytes.data(), guild.block.bytes.size()).u32(kLevelAt));
}
std::string SecondText(const OwnGuild& guild) { return FieldText(guild.block.bytes.data() + kSecondTextAt, kTextWidth); }
uint32_t RankPermission(const OwnGuild& guild, uint64_t rank) {
    // A rank outside the table has no permissions, so IsAllowGuild refuses it whatever the flag.
    return rank < GuildBlock::kRanks ? guild.block.values[rank] : 0;
}
std::string RankName(const OwnGuild& guild, uint64_t rank) {
    return rank < GuildBlock::kRanks ? guild.block.rankNames[rank] : "";
}

int GuildMemberLimit(int32_t level) {
    // The level is the index, with the ends held: level 0 or less gives 30, level 2 gives 40, and
    // level 5 or more gives 70.
    if (level < 1) return kMemberLimits[0];
    return level >= 5 ? kMemberLimits[5] : kMemberLimits[level];
}

int CompareGuildMembers(const GuildMemberRow& a, const GuildMemberRow& b, int key) {
    auto sign = [](int64_t d) { return d < 0 ? -1 : d > 0 ? 1 : 0; };
    switch (key) {
        // The difference is formed in 64 bits, since two 32-bit values far apart, such as
        // 2000000000 and -2000000000, would overflow and turn the order around.
        case 0: return sign(int64_t(a.days) - b.days);
        case 1: return sign(std::strcmp(a.name, b.name));  // strcmp compares as unsigned bytes
        case 2: return sign(int(a.cls) - b.cls);
        case 3: return sign(int(a.rank) - b.rank);
        // An unknown key makes all rows equal.
        default: return 0;
    }
}

const GuildMember* OwnMember(CStageProc& proc) {
    const auto& members = GuildOf(proc).members;
    const auto it = members.find(proc.Character().Own().id);
    // Null when the own character is not among the members. The pointer leads into the guild's
    // member list, so it should not be kept across changes to that list.
    return it != members.end() ? &it->second : nullptr;
}

const GuildMember* SelectedMember(CStageProc& proc) {
    CWndList* list = MemberList(proc);
    const auto* row = list ? static_cast<const GuildMemberRow*>(GetSelItemData(*list)) : nullptr;
    if (!row) return nullptr;
    const auto& members = GuildOf(proc).members;
    // The row record is a copy from the last fill; looking the id up again gives the member's
    // current data, or null once the member has left.
    const auto it = members.find(row->memberId);
    return it != members.end() ? &it->second : nullptr;
}

CWndList* ContribList(CStageProc& proc) {
    return dynamic_cast<CWndList*>(Child(proc, Child(proc, GuildWnd(proc), kContribPanel), kContribList));
}

void InitGuildWnd(CStageProc& proc) {
    CWndBase* wnd = GuildWnd(proc);
    if (!wnd) return;
    // Done before the binding, so the fields have the current name and second text from the start.
    RefreshLiveTexts(proc);
    ScriptRefs& refs = GetScriptRefs();
    LiveTexts& live = Live();
    CWndBase* info = Child(proc, wnd, kInfoPanel);
    const int texts[3] = {kGuildNameText, kSecondText, kThirdText};
    // Control and buffer are paired by position: name, second and third text in the order of
    // LiveTexts::bound.
    for (int i = 0; i < 3; ++i)
        if (auto* field = dynamic_cast<CWndStatic*>(Child(proc, info, texts[i])))
            field->BindText(refs.Issue(&live.bound[i], ScriptRefKind::BoundValue, ScriptRefLife::Owned));
    if (auto* field = dynamic_cast<CWndStatic*>(Child(proc, info, kLevelText)))
        field->BindNumber(refs.Issue(&LevelNumber(), ScriptRefKind::BoundNumber, ScriptRefLife::Owned), kWndTextSigned);
    if (auto* list = dynamic_cast<CWndList*>(Child(proc, Child(proc, wnd, kMemberPanel), kMemberList))) {
        // The list is widened to at least four columns before the copy, which would otherwise
        // write past the end; further columns keep their widths.
        if (list->columnWidths.size() < kMemberColumns.size()) list->columnWidths.resize(kMemberColumns.size());
        std::copy(kMemberColumns.begin(), kMemberColumns.end(), list->columnWidths.begin());
        list->SetMustOneCheck(true);
    }
    if (auto* spin = dynamic_cast<CWndScroll*>(Child(proc, Child(proc, wnd, kContribPanel), kContribSpin)))
        spin->SetRange(0, kContribSpinMax);
}

void UpdateGuildWnd(CStageProc& proc) {
    if (CWndBase* wnd = GuildWnd(proc)) {
        RefreshLiveTexts(proc);
        SetText(proc, wnd, kTerritoryText, TerritoryName(proc));
        // Only visible pages are filled, so a page opened later needs another UpdateGuildWnd to
        // show current data.
        if (CWndBase* notice = ShownPanel(proc, kNoticePanel)) {
            if (auto* field = dynamic_cast<CWndStatic*>(Child(proc, notice, kNoticeText))) {
                field->Enable(true);
                if (auto* edit = dynamic_cast<CWndMultiEdit*>(field)) edit->SetMaxLines(kNoticeLines);
                field->SetText(GuildOf(proc).Notice().c_str());
            }
            if (CWndBase* button = Child(proc, notice, kNoticeButton)) button->Enable(true);
        }
        if (CWndBase* info = ShownPanel(proc, kInfoPanel)) FillInformation(proc, info);
        if (CWndBase* members = ShownPanel(proc, kMemberPanel)) FillMembers(proc, members);
        if (ShownPanel(proc, kContribPanel)) UpdateGuildContribList(proc);
    }
    // Called without a guild window too, so the script is told of guild changes while the window
    // is closed.
    GetLua().CallFunction("UpdateGuildButton");
}

void UpdateGuildContribList(CStageProc& proc) {
    CWndBase* wnd = GuildWnd(proc);
    CWndBase* panel = Child(proc, wnd, kContribPanel);
    auto* list = dynamic_cast<CWndList*>(Child(proc, panel, kContribList));
    if (!proc.OwnCharacter() || !list) return;
    // The amounts already chosen exist only in the row records, so they are collected by
    // contribution id before Clear drops the rows.
    std::map<int32_t, int32_t> chosen;
    int32_t keep = 0;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const auto* k = static_cast<const ContribRow*>(list->GetItemData(row));
        if (k && k->count >= 1) chosen[k->contribId] = k->count;
    }
    if (const auto* k = static_cast<const ContribRow*>(GetSelItemData(*list))) keep = k->contribId;
    list->Clear();
    const bool onlyEnough = GetLua().GetGlobalInt("GUILD_CAN_CONTRIB_ONLY") == 1;
    SetTick(proc, panel, kContribOnlyTick, onlyEnough);
    int keepRow = -1;
    for (int id = 1; id <= datas::GetGcontribHighestId(); ++id) {
        const GcontribDefine* d = datas::GetGcontribData(id);
        const ItemDefine* item = d ? datas::GetItemData(d->item) : nullptr;
        if (!item) continue;
        int32_t owned = 0;  // carried and in the bag
        proc.ownItems.SumCount(ItemSlot::kCarryFirst, ItemSlot::kBagLast, d->item, &owned);
        // With the option on, an entry is left out when not even one unit can be given: 9 items
        // owned are too few when a unit takes 10.
        if (onlyEnough && owned < d->num) continue;
        // The limit is the number of whole units: 25 items at 10 a unit give 2. A unit size of 0
        // gives limit 0 and avoids a division by zero.
        auto* record = new ContribRow{id, 0, d->num > 0 ? owned / d->num : 0};
        const auto was = chosen.find(id);
        // An earlier choice is cut to what is still owned: 4 chosen with a limit of 2 now becomes
        // 2.
        record->count = was != chosen.end() ? std::min(was->second, record->limit) : 0;
        char name[160] = {};
        if (!datas::FormatItemName(d->item, name, sizeof name, 0)) name[0] = 0;
        const int row = list->GetItemCount();
        // The list owns the record only once SetItemData succeeds, so after a failure of either
        // call it is deleted here and the filling ends with the rows made so far.
        if (!list->AddItem(kListItemText, name, int(item->icon)) || !list->SetItemData(row, record)) {
            delete record;
            break;
        }
        if (id == keep) keepRow = row;
    }
    // Falls back to the first row when the entry selected before is no longer listed.
    const int row = keepRow >= 0 ? keepRow : 0;
    int32_t count = 0;
    if (list->GetItemCount() > 0) {
        list->SetSel(row, true, true);
        if (const auto* k = static_cast<const ContribRow*>(list->GetItemData(row))) count = k->count;
    }
    // Called for an empty list too: the count and the sum then go to 0 and the button is disabled.
    UpdateContribTotal(proc, wnd, count);
}

void UpdateContribTotal(CStageProc& proc, CWndBase* window, int32_t count) {
    CWndBase* panel = Child(proc, window, kContribPanel);
    SetText(proc, panel, kContribCount, FormatCheckedString("%d", count));
    if (auto* spin = dynamic_cast<CWndScroll*>(Child(proc, panel, kContribSpin))) spin->SetPos(count, false);
    // Summed in 64 bits, as count times fame over many rows can exceed 32 bits; SetSigned limits
    // it for display. Counts 3 and 2 with fame 50 and 10 give 170.
    int64_t sum = 0;
    if (auto* list = dynamic_cast<CWndList*>(Child(proc, panel, kContribList))) {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            const auto* k = static_cast<const ContribRow*>(list->GetItemData(row));
            const GcontribDefine* d = k ? datas::GetGcontribData(k->contribId) : nullptr;
            if (d) sum += int64_t(k->count) * d->fame;
        }
    }
    SetSigned(proc, panel, kContribSum, sum);
    // Enabled only while the chosen amounts are worth something, so an empty choice cannot be sent
    // with the button.
    if (CWndBase* button = Child(proc, panel, kContribButton)) button->Enable(sum > 0);
    const GuildMember* own = OwnMember(proc);
    SetSigned(proc, panel, kContribOwn, own ? int64_t(int32_t(own->contribution)) : 0);
}

void SetContribNum(CStageProc& proc, int32_t amount) {
    if (!proc.OwnCharacter()) return;
    // From this guild level on the amount cannot be changed: the player gets a message and the
    // rows stay as they are.
    if (GuildLevel(GuildOf(proc)) >= kContribLevelLimit) {
        if (CWndManagerEx* windows = proc.wndManager_) windows->MessageBox(GetMsgString(kHighLevelContribText), 0, 0, 0, nullptr);
        return;
    }
    CWndList* list = ContribList(proc);
    auto* row = list && list->GetItemCount() > 0 ? static_cast<ContribRow*>(GetSelItemData(*list)) : nullptr;
    if (!row) return;
    // The inner max keeps the upper bound from falling below 0, as std::clamp is undefined with
    // crossed bounds. With a limit of 2, an amount of 9 becomes 2 and -1 becomes 0.
    row->count = std::clamp(amount, 0, std::max(row->limit, 0));
    // The amount is stored in the row first, because the sum is formed from the row records.
    UpdateContribTotal(proc, GuildWnd(proc), row->count);
}

void ShowGuildLogo(CStageProc& proc, uint32_t window, int control) {
    CWndManagerEx* windows = proc.wndManager_;
    CWndBase* logo = windows ? windows->FindChild(WndHandle(window), control) : nullptr;
    if (!logo) return;
    // Set first, so the returns below leave the default icon in place when no better picture is
    // found.
    logo->SetIcon(kDefaultLogoIcon, nullptr);
    const OwnGuild& guild = GuildOf(proc);
    if (guild.block.mark != 0) {
        // A guild with a mark uses a built-in icon and needs no picture file. The sum is formed in
        // 64 bits, so a large mark does not overflow before the cast.
        logo->SetIcon(int(int64_t{kLogoIconBase} + guild.block.mark), nullptr);
        return;
    }
    // The guild's name is the server's: it names a file only when it is one safe component.
    std::string file;
    if (!proc.GuildLogoFileName(&file)) return;
    const std::string path = FacePicturePath(file);
    if (path.empty()) return;
    // A picture already on disk is shown at once, and the request below may still go out for it.
    if (FileExists(path.c_str())) LoadHeadImage(logo, nullptr, path.c_str(), logo->Width(), logo->Height(), false);
    const uint32_t id = GuildId(guild);
    // CanRequestAgain is asked with the guild id and the present time before a request, as this
    // function runs at every refill of the information page.
    if (proc.fileProc && proc.fileProc->CanRequestAgain(id, ClockWallSeconds())) proc.fileProc->RequestPicture(file.c_str(), id);
}

}  // namespace guild_window
