// The guild-application lists, their windows and their requests.
#include "client/social/guild_apply/guild_apply_lists.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/party/party_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "engine/core/clock.h"

namespace {

// The application window: rows 16601 to 16615 with their texts (name, level, members, camp)
// and two buttons (information, apply); the count label and the search edit.
constexpr int kApplyRow = 16601, kApplyRows = 15;
// ShowPage blanks a row's texts by looping from kRowName to kRowCamp, so these four ids must stay
// consecutive with those two at the ends.
constexpr int kRowName = 16616, kRowLevel = 16617, kRowMembers = 16618, kRowCamp = 16619;
constexpr int kInfoButton = 16620, kApplyButton = 16621, kCountLabel = 16623, kSearchEdit = 16624;
// The background colour set of a row that lists one of the player's own applications.
constexpr int kAppliedRowColours = 16601;
// The review window: rows 16651 to 16665 with level, name and class texts and the accept and
// refuse buttons; the page label.
constexpr int kReviewRow = 16651, kReviewPage2Row = 16636, kReviewRows = 15;
// Show blanks the texts by looping from kReviewLevel to kReviewClass, so no other id may fall
// between them.
constexpr int kReviewLevel = 16681, kReviewName = 16682, kReviewClass = 16683, kAcceptButton = 16684,
              kRefuseButton = 16685, kReviewPageLabel = 16666;

// kCampText is a base to which ShowRows adds the guild's camp: camp 2 takes text 1032.
constexpr int kTooSoonText = 2369, kCountText = 3993, kCampText = 1030;
constexpr int kAppliedText = 3992, kFullText = 3994, kOpenText = 3989, kClosedText = 3990, kOtherCampText = 3991;

// Generic commands of the application window and guild commands of the review window.
constexpr int kAskListsCommand = 75, kAskInfoCommand = 76, kApplyCommand = 77, kAskPageCommand = 78;
constexpr int kAskApplicationsCommand = 30, kAnswerApplicationCommand = 31;

// Members a guild of level 1 to 10 may hold.
constexpr uint32_t kMemberLimits[10] = {30, 40, 50, 60, 70, 70, 70, 70, 70, 70};

// Little-endian whatever the host's order: bytes 10 02 00 00 (hex) give 528. There is no bounds
// check, so the caller must make sure that four bytes follow `at`.
uint32_t Word(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}
// A text that ends inside its field (no zero: the whole field).
std::string FieldText(std::span<const uint8_t> bytes, size_t from, size_t end) {
    // strnlen stops at the zero or at the field's end, so a name that fills bytes 4 to 39 gives 36
    // bytes and does not run on into the level.
    const char* p = reinterpret_cast<const char*>(bytes.data() + from);
    return std::string(p, strnlen(p, end - from));
}
const char* Text(int64_t id) {
    const char* text = GetMsgString(id);
    return text ? text : "";
}

CWndManager* Windows(CStageProc* proc) { return proc ? proc->wndManager_ : nullptr; }
// The Lua global holds the window's handle, and 0 counts as no window. The window is looked up on
// every call instead of being kept, so callers must be ready for null.
CWndBase* WindowOf(CStageProc* proc, const char* global) {
    CWndManager* windows = Windows(proc);
    const WndHandle handle = GetLua().GetGlobalNumber(global);
    return windows && handle ? windows->GetWnd(handle) : nullptr;
}
CWndBase* Child(CStageProc* proc, CWndBase* parent, int id) {
    CWndManager* windows = Windows(proc);
    return windows && parent ? windows->FindChild(parent->handle, id) : nullptr;
}
// The cast gives null both for a missing window and for one of another class, so callers pass the
// result of Child unchecked.
void SetText(CWndBase* w, const char* text) {
    if (auto* s = dynamic_cast<CWndStatic*>(w)) s->SetText(text);
}
// The value stays on the button as appdata. For the application window it is the guild id, which
// ButtonGuild reads back for Apply and LookInfo.
void SetButton(CWndBase* w, uint32_t value, bool enable) {
    if (!w) return;
    w->appdata = value;
    w->Enable(enable);
}
void ShowSystemText(int id) { UiWindowLogic().AddSystemMessage(Text(id), kSystemLineKind); }

}  // namespace

// The span's fixed extent guarantees the 56 bytes, so the fields are read without length checks; a
// caller has to cut the record with first<kSize>().
GuildApplyEntry GuildApplyEntry::Decode(std::span<const uint8_t, kSize> record) {
    GuildApplyEntry e;
    e.guildId = Word(record, 0);
    e.name = FieldText(record, kNameAt, kNameEnd);
    e.level = Word(record, kLevelAt);
    e.members = Word(record, kMembersAt);
    e.camp = Word(record, kCampAt);
    e.open = record[kOpenAt];
    return e;
}

// Leaves six empty pages, not an empty map. ShowPage takes an empty map to mean that the lists
// were never received and asks the server for them, so even a reply without records has to pass
// through here.
void CGuildApplyList::ResetPages() {
    pages.clear();
    for (int page = 0; page < kPages; ++page) ClearPage(page);
}

// operator[] makes a missing page, which ResetPages relies on after it has cleared the map.
void CGuildApplyList::ClearPage(int page) {
    std::vector<GuildApplyEntry>& list = pages[page];
    list.clear();
    list.reserve(kPageCapacity);
}

// Duplicates are not looked for: the same guild added twice takes two places.
bool CGuildApplyList::AddEntry(int page, const GuildApplyEntry& entry) {
    auto it = pages.find(page);
    if (it == pages.end() || it->second.size() >= Capacity(page)) return false;
    it->second.push_back(entry);
    return true;
}

bool CGuildApplyList::RemoveEntry(int page, uint32_t guildId) {
    auto it = pages.find(page);
    if (it == pages.end()) return false;
    auto& list = it->second;
    auto found = std::find_if(list.begin(), list.end(), [guildId](const GuildApplyEntry& e) { return e.guildId == guildId; });
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

void CGuildApplyList::SetAll(std::span<const uint8_t> pagedRecords) {
    ResetPages();
    // Only whole records are read: 130 bytes give two records of 60, and the last 10 are ignored.
    for (size_t at = 0; at + kPagedRecordSize <= pagedRecords.size(); at += kPagedRecordSize) {
        const uint32_t page = Word(pagedRecords, at);
        // IsPage takes 64 bits, so a large unsigned page is refused here before the cast to int
        // could turn it negative.
        if (!IsPage(page)) continue;
        AddEntry(int(page), GuildApplyEntry::Decode(pagedRecords.subspan(at + 4).first<GuildApplyEntry::kSize>()));
    }
    Refresh();
}

// Before the pages exist the entries are dropped, and ShowPage then asks for the full lists
// instead. Page capacity is not applied here, as push_back is used in place of AddEntry.
void CGuildApplyList::SetPage(int page, std::span<const uint8_t> entries) {
    if (IsPage(page) && pages.count(page)) {
        ClearPage(page);
        for (size_t at = 0; at + GuildApplyEntry::kSize <= entries.size(); at += GuildApplyEntry::kSize) {
            const GuildApplyEntry e = GuildApplyEntry::Decode(entries.subspan(at).first<GuildApplyEntry::kSize>());
            if (e.guildId != 0) pages[page].push_back(e);
        }
    }
    if (!proc_) return;
    if (page == 0 || page == kAppliedPage) GetLua().CallFunction("GuildAppleWndSwitchPageToAll");
    ShowPage(uint32_t(page));
}

// Keeps a guild either among the applied ones or on its browsing pages. Page 0 is drawn with the
// applied guilds in front, so an entry left on page 0 would appear twice.
void CGuildApplyList::OnApplyAnswer(bool applied, uint32_t result, const GuildApplyEntry& entry) {
    if (result != 0) {
        // A result other than 0 is itself the id of the text to show; the limit keeps the cast to
        // int from going negative. The lists stay as they were.
        if (proc_) ShowSystemText(int(std::min<uint32_t>(result, INT32_MAX)));
        return;
    }
    if (applied) {
        AddEntry(kAppliedPage, entry);
        RemoveEntry(0, entry.guildId);
        // The page of its camp; a camp outside the pages names none.
        if (IsPage(entry.camp)) RemoveEntry(int(entry.camp), entry.guildId);
    } else {
        // The guild is not put back on page 0 or its camp's page; it shows there again once the
        // server sends those pages.
        RemoveEntry(kAppliedPage, entry.guildId);
    }
    Refresh();
}

// A true result also starts the next wait, so call this only when about to send. All requests of
// this window share the one time.
bool CGuildApplyList::CanSend() {
    const int64_t now = ClockWallSeconds();
    // At exactly 6 seconds the request passes. A clock that was set back also refuses, until it
    // has caught up with the last request.
    if (now < lastRequestTime || now - lastRequestTime < kRequestWaitSeconds) {
        ShowSystemText(kTooSoonText);
        return false;
    }
    lastRequestTime = now;
    return true;
}

void CGuildApplyList::SendThrottled(int command, uint32_t a, uint32_t b) {
    if (CanSend()) SendNetCommand2(command, a, b);
}

// One button serves both ways: the first value sent is 1 to apply, or 0 to withdraw when the guild
// is already on the applied page.
void CGuildApplyList::Apply(uint32_t guildId) {
    const auto applied = pages.find(kAppliedPage);
    const bool listed = applied != pages.end() &&
                        std::any_of(applied->second.begin(), applied->second.end(),
                                    [guildId](const GuildApplyEntry& e) { return e.guildId == guildId; });
    SendThrottled(kApplyCommand, listed ? 0 : 1, guildId);
}

void CGuildApplyList::LookInfo(uint32_t guildId) { SendThrottled(kAskInfoCommand, 0, guildId); }

void CGuildApplyList::RefreshPage() { SendThrottled(kAskPageCommand, GetLua().GetGlobalNumber("WND_GUILD_APPLY_PAGE"), 0); }

void CGuildApplyList::Search() {
    if (!CanSend()) return;
    CWndBase* edit = Child(proc_, Window(), kSearchEdit);
    auto* text = dynamic_cast<CWndStatic*>(edit);
    // A missing edit or an empty text sends nothing.
    if (!text || !text->GetText() || !text->GetText()[0]) return;
    const auto field = RequestTextField<33>(text->GetText());
    SendFixedRequest(kGuildApplySearchLayout, {std::span<const uint8_t>(field)});
    text->SetText("");
}

void CGuildApplyList::ShowGuildInfo(const char* a, const char* b) {
    if (GetLua().GetGlobalNumber("WND_GUILD_APPLY") != 0) GetLua().CallWith2Strings("OpenLookGuildInfoWnd", a ? a : "", b ? b : "");
}

void CGuildApplyList::Refresh() {
    if (!proc_) return;
    uint32_t page = GetLua().GetGlobalNumber("WND_GUILD_APPLY_PAGE");
    // The applied page, 5, falls under this too: its guilds are shown at the head of page 0, not
    // as a page to browse.
    if (page > 4) {
        GetLua().CallFunction("GuildAppleWndSwitchPageToAll");
        page = 0;
    }
    ShowPage(page);
}

CWndBase* CGuildApplyList::Window() const { return WindowOf(proc_, "WND_GUILD_APPLY"); }

// Works in two steps: every row is first blanked, disabled and hidden, then ShowRows fills and
// shows as many as there are entries. Without the first step, rows of a longer page would stay
// visible under a shorter one.
void CGuildApplyList::ShowPage(uint32_t page) {
    CWndBase* window = Window();
    for (int row = 0; window && row < kApplyRows; ++row) {
        CWndBase* r = Child(proc_, window, kApplyRow + row);
        if (!r) break;
        for (int id = kRowName; id <= kRowCamp; ++id) SetText(Child(proc_, r, id), "");
        SetButton(Child(proc_, r, kInfoButton), 0, false);
        CWndBase* apply = Child(proc_, r, kApplyButton);
        SetButton(apply, 0, false);
        SetText(apply, "");
        r->Show(false);
    }
    // Nothing received yet: ask for the lists and stop. This runs without a window too, and the
    // throttle keeps repeated calls from sending again.
    if (pages.empty()) {
        SendThrottled(kAskListsCommand, 0, 0);
        return;
    }
    const std::vector<GuildApplyEntry>& applied = pages[kAppliedPage];
    // Pointers into the page vectors, good only while no page changes; they are used up by
    // ShowRows below.
    std::vector<const GuildApplyEntry*> shown;
    if (page == 0)
        for (const GuildApplyEntry& e : applied) shown.push_back(&e);
    // A page above INT32_MAX, such as a negative one cast by SetPage, finds no page and shows no
    // entries.
    auto it = page <= uint32_t(INT32_MAX) ? pages.find(int(page)) : pages.end();
    if (it != pages.end())
        for (const GuildApplyEntry& e : it->second) shown.push_back(&e);
    ShowRows(window, shown, applied.size(), page == 0);
}

void CGuildApplyList::ShowRows(CWndBase* window, const std::vector<const GuildApplyEntry*>& shown, size_t applied,
                               bool allPage) {
    if (!window) return;
    SetText(Child(proc_, window, kCountLabel), MsgStringF(kCountText, int(applied)).c_str());
    CCharObject* own = proc_ ? AsCharObjectOf(proc_->OwnCharacter()) : nullptr;
    for (size_t i = 0; i < shown.size() && i < size_t(kApplyRows); ++i) {
        CWndBase* r = Child(proc_, window, kApplyRow + int(i));
        if (!r) break;
        const GuildApplyEntry& e = *shown[i];
        // Relies on ShowPage putting the applied guilds first: with 2 applied, rows 0 and 1 of
        // page 0 are marked. On other pages no row is.
        const bool isApplied = allPage && i < applied;
        r->SetBgColor(isApplied ? kAppliedRowColours : 0);
        r->Show(true);
        char line[48];
        SetText(Child(proc_, r, kRowName), e.name.c_str());
        std::snprintf(line, sizeof line, "%d", int32_t(e.level));
        SetText(Child(proc_, r, kRowLevel), line);
        // The check guards the table index: level 3 with 12 members reads kMemberLimits[2] and
        // shows "12/50", while level 0 or 11 shows "/err".
        if (e.level >= 1 && e.level <= 10)
            std::snprintf(line, sizeof line, "%d/%d", int32_t(e.members), int32_t(kMemberLimits[e.level - 1]));
        else
            std::snprintf(line, sizeof line, "%d/err", int32_t(e.members));
        SetText(Child(proc_, r, kRowMembers), line);
        SetText(Child(proc_, r, kRowCamp), Text(int64_t(kCampText) + e.camp));
        SetButton(Child(proc_, r, kInfoButton), e.guildId, true);
        CWndBase* button = Child(proc_, r, kApplyButton);
        if (!button) continue;
        button->appdata = e.guildId;
        if (isApplied) {
            SetText(button, Text(kAppliedText));
            button->Enable(true);
        } else if (applied >= kAppliedCapacity) {
            // The button stays disabled, as ShowPage left it; the same holds for the other
            // branches that do not call Enable. The applied count is passed for every page, so the
            // limit of 5 shows on camp pages too.
            SetText(button, Text(kFullText));
        } else if (!own) {
            SetText(button, "err");
        } else if ((own->side & 0x7FFFFFFFu) == e.camp) {
            // The top bit of side is masked off before the comparison, so 0x80000002 matches camp
            // 2. The open flag changes only the text; the button is enabled either way.
            SetText(button, Text(e.open ? kOpenText : kClosedText));
            button->Enable(true);
        } else {
            SetText(button, Text(kOtherCampText));
        }
    }
}

GuildApplicant GuildApplicant::Decode(std::span<const uint8_t, kSize> record) {
    GuildApplicant a;
    a.id = Word(record, 0);
    a.name = FieldText(record, kNameAt, kNameEnd);
    a.level = Word(record, kLevelAt);
    a.classId = record[kClassAt];
    return a;
}

void CGuildApplyReviewList::SetList(std::span<const uint8_t> records) {
    // Set before Show runs: with 0 still in the global, Show could take this very answer as a
    // reason to ask the server again.
    if (proc_) GetLua().SetGlobalInt("WND_GUILD_APPLY_REVIEW_PAGE", 1);
    applicants.clear();
    for (size_t at = 0; at + GuildApplicant::kSize <= records.size() && applicants.size() < kCapacity;
         at += GuildApplicant::kSize) {
        const GuildApplicant a = GuildApplicant::Decode(records.subspan(at).first<GuildApplicant::kSize>());
        // Empty records are skipped and do not count towards the 30.
        if (a.id != 0) applicants.push_back(a);
    }
    Show();
}

bool CGuildApplyReviewList::Remove(uint32_t applicantId) {
    auto found = std::find_if(applicants.begin(), applicants.end(),
                              [applicantId](const GuildApplicant& a) { return a.id == applicantId; });
    if (found != applicants.end()) applicants.erase(found);
    Show();
    return found != applicants.end();
}

void CGuildApplyReviewList::Reply(uint32_t applicantId, uint32_t answer) {
    SendGuildCommand(kAnswerApplicationCommand, applicantId, answer, nullptr);
}

bool CGuildApplyReviewList::CanRequest() {
    const int64_t now = ClockWallSeconds();
    // Stricter than the application window: exactly 30 seconds still refuses, 31 passes. No text
    // is shown for a refusal.
    if (now - lastRequestTime <= kRequestWaitSeconds) return false;
    lastRequestTime = now;
    return true;
}

// Blanks and hides the rows, then either asks the server for the applications or fills the rows
// from the list at hand.
void CGuildApplyReviewList::Show() {
    if (!proc_) return;
    CWndBase* window = WindowOf(proc_, "WND_GUILD_APPLY_REVIEW");
    if (window) {
        SetText(Child(proc_, window, kReviewPageLabel), "1 / 1");
        for (int row = 0; row < kReviewRows; ++row) {
            CWndBase* r = Child(proc_, window, kReviewRow + row);
            if (!r) break;
            for (int id = kReviewLevel; id <= kReviewClass; ++id) SetText(Child(proc_, r, id), "");
            SetButton(Child(proc_, r, kAcceptButton), 0, false);
            SetButton(Child(proc_, r, kRefuseButton), 0, false);
            r->Show(false);
        }
    }
    const uint32_t p = GetLua().GetGlobalNumber("WND_GUILD_APPLY_REVIEW_PAGE");
    // Any page above 2 counts as 0, the value that asks for the list anew. When the wait forbids
    // asking, 0 shows page 1 of the present list.
    const uint32_t b = p <= 2 ? p : 0;
    if (CanRequest() && b == 0) {
        SendGuildCommand(kAskApplicationsCommand, 0, 0, nullptr);
        return;
    }
    // Checked only after the request, so the list can be asked for while the window is closed.
    if (!window) return;
    const bool twoPages = applicants.size() > kPageRows;
    size_t page = b == 2 ? 2 : 1;
    // Page 2 needs at least 16 applicants. When a removal leaves 15, the global is put back to 1
    // so that Lua and the label agree.
    if (page == 2 && !twoPages) {
        GetLua().SetGlobalInt("WND_GUILD_APPLY_REVIEW_PAGE", 1);
        page = 1;
    }
    char label[48];
    std::snprintf(label, sizeof label, "%lu / %lu", static_cast<unsigned long>(page),
                  static_cast<unsigned long>(twoPages ? 2 : 1));
    SetText(Child(proc_, window, kReviewPageLabel), label);
    const size_t first = page == 2 ? kPageRows : 0;
    for (size_t d = first; d < applicants.size() && d < first + kPageRows; ++d) {
        // Both pages use the same 15 rows. On page 2 the index starts at 15, and 16636 + 15 =
        // 16651 is again the first row; 18 applicants fill rows 16651 to 16653 there.
        const int rowId = page == 2 ? int(d) + kReviewPage2Row : int(d) + kReviewRow;
        CWndBase* r = Child(proc_, window, rowId);
        if (!r) break;
        const GuildApplicant& a = applicants[d];
        char level[16];
        std::snprintf(level, sizeof level, "%d", int32_t(a.level));
        SetText(Child(proc_, r, kReviewLevel), level);
        SetText(Child(proc_, r, kReviewName), a.name.c_str());
        SetText(Child(proc_, r, kReviewClass), datas::GetClassValue(0, a.classId));
        // Both buttons carry the applicant's id, not the list index, so it still names the same
        // applicant after others have left the list.
        SetButton(Child(proc_, r, kAcceptButton), a.id, true);
        SetButton(Child(proc_, r, kRefuseButton), a.id, true);
        r->Show(true);
    }
}
