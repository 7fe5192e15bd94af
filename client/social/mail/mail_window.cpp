// The mail pages of the social window: one table from control id to action, the lists with
// their sort and selection kept by key, the mail on display, blocking, deleting, saving and
// taking attachments. The writing page and the web address are in mail_writing.cpp.
#include "client/social/mail/mail_window.h"

#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "client/data/message/json_document.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/social/mail/mail_archive.h"
#include "client/social/mail/mail_messages.h"
#include "client/social/mail/mail_requests.h"
#include "client/social/stage/social_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/row_registry.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "engine/charset/charset.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"

namespace {

// Turns control ids sent by the window scripts into actions on the mail store and the mail
// controls. A short-lived MailPages is built for each call, so lasting state sits in the store
// (row keys, sort, window handle, address) and in the Lua page global. RefreshMailList sorts the
// current box and fills the list and the row keys in the same order, which lets a selected row
// lead back to a mail. ShowMail then draws that mail, or asks the server for a body not yet
// fetched; ReshowSelectedMail can draw it later. Deleting an inbox mail and taking attachments
// only send requests, while the sent box is changed locally.
constexpr int kInboxPanel = 3205, kWritingPanel = 3206, kSentPanel = 3207;
constexpr int kInboxList = 3214, kSentList = 3254;
constexpr int kInboxMarkers = 3271, kSentMarkers = 3274;
// These are icon ids given to SetIcon; 3271 is also the control id of the first inbox marker, so
// the two uses must be kept apart.
constexpr int kMarkerDescending = 3271, kMarkerAscending = 3272;
constexpr int kFirstMailButton = 3221, kLastMailButton = 3225, kLastGuardedButton = 3224;
constexpr int kTakeButton = 3230, kFirstSlot = 3244, kSlotCount = 5, kUrlButton = 25241;
constexpr int kSentReceiver = 3257, kSentSubject = 3259, kSentBody = 3260;
constexpr int kBlockWnd = 3291, kBlockText = 3292, kDeleteWnd = 3281;
constexpr int kPartnerList = 2336, kBlockedList = 2337;
constexpr int kExpiryText = 3822, kOwnNameText = 204, kBlockAskText = 205, kFriendText = 223, kBlackListFullText = 323,
              kBlockedText = 206;
constexpr int kColumnWidths[3] = {72, 120, 47};
constexpr size_t kShortSubjectBytes = 18;

void Show(CWndBase* w, bool show) {
    if (w) w->Show(show);
}
void Enable(CWndBase* w, bool enable) {
    if (w) w->Enable(enable);
}
// localtime_r writes into the caller's own struct, so two results can be held at once without one
// overwriting the other. The time is in the machine's local zone.
std::tm LocalTime(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}
void Line(int textId) { ShowMailLine(GetMsgString(textId)); }

// The pairs of a system mail's JSON attachments: the first five object elements, each kept when
// its item id ("itemid", else "id") and count are positive integers.
std::vector<std::pair<int, int>> SystemAttachments(const MailRecord& mail) {
    std::vector<std::pair<int, int>> pairs;
    if (mail.Attachments.empty()) return pairs;
    const char* text = reinterpret_cast<const char*>(mail.Attachments.data());
    // The scan is bounded by the stored size, so text without a terminator does not read past the
    // vector.
    const size_t length = strnlen(text, mail.Attachments.size());
    Json::Value doc;
    if (!ParseJsonDocument(std::string_view(text, length), &doc) || !doc.isArray()) return pairs;
    // The isInt test comes before asInt because a whole number outside the int range cannot be
    // converted. Booleans, strings, missing members, zero and negatives all become 0, which the
    // caller treats as invalid.
    const auto positive = [](const Json::Value& v) {
        return v.isIntegral() && !v.isBool() && v.isInt() && v.asInt() > 0 ? v.asInt() : 0;
    };
    int objects = 0;
    for (const Json::Value& e : doc) {
        if (!e.isObject()) continue;
        // Objects are counted before their values are checked, so an invalid one still uses up a
        // place: one bad object followed by five good ones yields four pairs. Elements that are
        // not objects use none.
        if (++objects > kSlotCount) break;
        // When "itemid" exists but is not a positive integer, "id" is not tried and the element is
        // dropped.
        const int item = positive(e.isMember("itemid") ? e["itemid"] : e["id"]);
        const int count = positive(e["count"]);
        if (item > 0 && count > 0) pairs.emplace_back(item, count);
    }
    return pairs;
}

// A normal mail's 8-byte entries: only those the stored bytes hold.
std::vector<std::pair<int, int>> NormalAttachments(const MailRecord& mail) {
    std::vector<std::pair<int, int>> pairs;
    // The smaller of the announced and the stored length is the limit. With 20 bytes in both,
    // entries are read at 0 and 8, and the last 4 bytes are ignored because 16 + 8 exceeds 20.
    const size_t bytes = std::min<size_t>(mail.AttachLength, mail.Attachments.size());
    for (size_t at = 0; at + 8 <= bytes; at += 8) {
        uint32_t item = 0, count = 0;
        // The vector holds plain bytes, so the numbers are copied out rather than read through a
        // cast pointer, which could break alignment rules. The bytes are taken in the machine's
        // own order.
        std::memcpy(&item, mail.Attachments.data() + at, 4);
        std::memcpy(&count, mail.Attachments.data() + at + 4, 4);
        pairs.emplace_back(static_cast<int>(item), static_cast<int>(count));
    }
    return pairs;
}

}  // namespace

// A subject of up to 18 bytes is returned untouched, spaces included; only a longer one is rebuilt
// without spaces and tabs. Null gives an empty string.
std::string ShortMailSubject(const char* subject) {
    if (!subject) return {};
    if (std::strlen(subject) <= kShortSubjectBytes) return subject;
    std::string out;
    int columns = 0;
    for (const char* p = subject; *p;) {
        const int n = CharSetCharLen(p);
        // A length of zero or less would keep the pointer from advancing, so the loop ends with
        // what has been gathered so far.
        if (n <= 0) break;
        if (*p == ' ' || *p == '\t') {
            p += n;
            continue;
        }
        const bool wide = n > 1;
        // The test runs before the character is added: a narrow one needs one free column of the
        // 18, a wide one two. Twenty narrow letters give 18 letters and ".."; one narrow and nine
        // wide characters stop at column 17 and get "...". Both results fill 20 columns.
        if (wide ? columns > 16 : columns > 17) {
            out += wide && columns == 17 ? "..." : "..";
            return out;
        }
        out.append(p, static_cast<size_t>(n));
        columns += wide ? 2 : 1;
        p += n;
    }
    // Reached without dots when everything fits once blanks are gone: 20 narrow characters, five
    // of them spaces, come out as 15.
    return out;
}

MailPages::MailPages(CStageProc& proc, SocialRecords& social)
    : proc_(proc), social_(social), store_(social.mail), windows_(proc.wndManager_) {}

// The page is read from Lua on each call, so a change made by a script takes effect at once.
// RowKeys and PageList depend on it too.
int MailPages::Page() const { return GetLua().GetGlobalInt("MAIL_CUR_PAGE"); }

CWndBase* MailPages::Friend() {
    if (!windows_) return nullptr;
    // The window set up by command 1; before that the social window.
    if (store_.friendWnd) return windows_->GetWnd(store_.friendWnd);
    return windows_->GetWnd(GetLua().GetGlobalNumber("WND_FRIEND"));
}

// Server updates check this before touching the list. The page global alone is not enough, as it
// can still name the inbox while the panel is hidden or the window is gone.
bool MailPages::InboxShown() {
    CWndBase* panel = Control(kInboxPanel);
    return panel && panel->visible && Control(kInboxList) && Page() == kMailPageInbox;
}

CWndBase* MailPages::NameList(int id) {
    // The recent partners and the black list are the social window's, wherever the mail pages are.
    CWndBase* social = windows_ ? windows_->GetWnd(GetLua().GetGlobalNumber("WND_FRIEND")) : nullptr;
    CWndBase* list = social ? windows_->FindChild(social->handle, id) : nullptr;
    return list ? list : Control(id);
}

CWndBase* MailPages::Control(int id) {
    CWndBase* f = Friend();
    return f ? windows_->FindChild(f->handle, id) : nullptr;
}

CWndBase* MailPages::Popup(const char* global, int id) {
    if (!windows_) return nullptr;
    CWndBase* w = windows_->GetWnd(GetLua().GetGlobalNumber(global));
    return w ? windows_->FindChild(w->handle, id) : nullptr;
}

std::vector<MailKey>& MailPages::RowKeys() { return Page() == kMailPageInbox ? store_.inboxRows : store_.sentRows; }

CWndBase* MailPages::PageList() { return Control(Page() == kMailPageInbox ? kInboxList : kSentList); }

// The pointer leads into the row key vector, which RefreshMailList clears and refills, so copy the
// key before anything that may rebuild the list. A row outside the vector gives null.
const MailKey* MailPages::SelectedKey() {
    auto* list = dynamic_cast<CWndList*>(PageList());
    if (!list) return nullptr;
    const int row = list->GetSelIndex();
    std::vector<MailKey>& keys = RowKeys();
    return row >= 0 && static_cast<size_t>(row) < keys.size() ? &keys[static_cast<size_t>(row)] : nullptr;
}

MailRecord* MailPages::SelectedMail() {
    const MailKey* key = SelectedKey();
    return key ? store_.FindMail(*key, Page()) : nullptr;
}

// Call this before RefreshMailList, which picks its box, list and row keys by the global set here.
// Panels that do not exist are skipped by Show.
void MailPages::SetPanel(int page) {
    GetLua().SetGlobalInt("MAIL_CUR_PAGE", page);
    Show(Control(kInboxPanel), page == kMailPageInbox);
    Show(Control(kWritingPanel), page == kMailPageWriting);
    Show(Control(kSentPanel), page == kMailPageSentBox);
}

// The selected key is remembered before sorting, because the row number means nothing once the
// order changes. The keys are rebuilt even without a list control, so ShowMail still has something
// to work with.
void MailPages::RefreshMailList(bool selectFirst) {
    const int page = Page();
    const int markers = page == kMailPageInbox ? kInboxMarkers : kSentMarkers;
    // Markers above the sender, subject and date columns; sort columns 2, 1 and 0.
    for (int i = 0; i < 3; ++i) {
        CWndBase* marker = Control(markers + i);
        const bool current = store_.sortColumn == 2 - i;
        Show(marker, current);
        if (marker && current) marker->SetIcon(store_.sortDescending ? kMarkerDescending : kMarkerAscending, nullptr);
    }
    std::vector<MailKey>& keys = RowKeys();
    auto* list = dynamic_cast<CWndList*>(PageList());
    std::optional<MailKey> remembered;
    if (list) {
        const int row = list->GetSelIndex();
        // The key is copied by value since the vector it comes from is cleared below.
        if (row >= 0 && static_cast<size_t>(row) < keys.size()) remembered = keys[static_cast<size_t>(row)];
    }
    store_.SortMail(page);
    const std::vector<MailRecord>& box = page == kMailPageInbox ? store_.inbox() : store_.sentBox();
    keys.clear();
    if (list) list->Clear();
    int selected = -1;
    for (const MailRecord& r : box) {
        const MailKey key{r.MailId, r.IsSystem};
        // One key is pushed for each row added, in the same order; this pairing is what makes a
        // row index valid as an index into the keys.
        keys.push_back(key);
        if (!list) continue;
        const int row = list->GetItemCount();
        list->AddItem(kListItemText, r.Sender, 0);
        const std::string subject = ShortMailSubject(r.Subject);
        list->SetSubItem(row, 0, kListItemText, subject.c_str(), 0);
        const std::tm t = LocalTime(r.SendTime);
        const std::string date = FormatCheckedString("%02d/%02d", t.tm_mon + 1, t.tm_mday);
        list->SetSubItem(row, 1, kListItemText, date.c_str(), 0);
        if (remembered && key == *remembered) selected = row;
    }
    // A selected row can only have been found when the list exists, so no null check is needed
    // here.
    if (selected >= 0) {
        list->SetSel(selected, true, true);
        ShowMail(&keys[static_cast<size_t>(selected)]);
        // With selectFirst the code goes on to row 0, which replaces the remembered mail as the
        // selection.
        if (!selectFirst) return;
    }
    if (keys.empty()) {
        ShowMail(nullptr);
        return;
    }
    if (list) list->SetSel(0, true, true);
    ShowMail(&keys[0]);
}

// Draws according to the current page, so the key must belong to that page. A key whose mail is no
// longer stored is treated like null.
void MailPages::ShowMail(const MailKey* key) {
    const int page = Page();
    MailRecord* mail = key ? store_.FindMail(*key, page) : nullptr;
    // Sent mails come from local files, so nothing is requested here; a missing body is shown as
    // empty text.
    if (page != kMailPageInbox) {
        SetMailText(Control(kSentReceiver), mail ? mail->Sender : "");
        SetMailText(Control(kSentSubject), mail ? mail->Subject : "");
        SetMailText(Control(kSentBody), mail && mail->Body ? mail->Body->c_str() : "");
        return;
    }
    if (!mail) {
        for (int id : {kMailSenderText, kMailSubjectText, kMailBodyText}) SetMailText(Control(id), "");
        // An earlier protected mail may have hidden some of these buttons, so they are shown again
        // when no mail is displayed.
        for (int id = kFirstMailButton; id <= kLastMailButton; ++id) Show(Control(id), true);
        Show(Control(kUrlButton), false);
        store_.urlOnDisplay.clear();
        ShowAttachments(nullptr);
        return;
    }
    // Only a body that was never set triggers a request; one that arrived empty is drawn as it is.
    // Returning here leaves the previous contents on display, and the mail must be shown again
    // once its body is stored.
    if (!mail->Body) {
        if (mail->IsSystem) SendSystemMailReadRequest(mail->MailId);
        else SendMailReadRequest(mail->MailId);
        return;
    }
    SetMailText(Control(kMailSenderText), mail->Sender);
    SetMailText(Control(kMailSubjectText), mail->Subject);
    const bool guarded = mail->MailFlags & kMailProtected;
    if (auto* body = dynamic_cast<CWndMultiStatic*>(Control(kMailBodyText))) {
        // AddText appends, so the old text is emptied first, or the bodies of successive mails
        // would pile up.
        body->SetText("");
        body->AddText(mail->Body->c_str(), 1);
        if (guarded && mail->ExpireTime != 0) {
            const std::tm t = LocalTime(mail->ExpireTime);
            // The tm struct counts years from 1900 and months from 0, so a tm_year of 125 and a
            // tm_mon of 0 are passed as 2025 and 1.
            body->AddText(MsgStringF(kExpiryText, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec).c_str(), 1);
        }
        body->SetScrollPos(0);
    } else {
        SetMailText(Control(kMailBodyText), mail->Body->c_str());
    }
    // Shown or hidden on each display, so an unprotected mail brings back what a protected one
    // hid.
    for (int id = kFirstMailButton; id <= kLastGuardedButton; ++id) Show(Control(id), !guarded);
    // Copied even when empty, so that the address of the mail shown before does not linger.
    store_.urlOnDisplay = mail->MailUrl;
    Show(Control(kUrlButton), !mail->MailUrl.empty());
    ShowAttachments(mail);
}

// System mail can be taken when its JSON yields at least one valid pair. Normal mail needs a
// nonzero announced length and an expiry later than the present. In both cases the taken flag
// disables the button.
void MailPages::ShowAttachments(const MailRecord* mail) {
    const bool taken = mail && (mail->MailFlags & kMailTaken);
    std::vector<std::pair<int, int>> pairs;
    bool takeable = false;
    if (mail && mail->IsSystem) {
        pairs = SystemAttachments(*mail);
        takeable = !pairs.empty();
    } else if (mail) {
        pairs = NormalAttachments(*mail);
        takeable = mail->AttachLength != 0 && mail->ExpireTime > ClockWallSeconds();
    }
    Enable(Control(kTakeButton), takeable && !taken);
    for (int i = 0; i < kSlotCount; ++i) {
        CWndBase* slot = Control(kFirstSlot + i);
        if (!slot) continue;
        // Each slot is reset before the check for a pair, so leftovers of another mail vanish:
        // with two pairs, slots 0 and 1 are filled and 2 to 4 stay blank. Pairs beyond the fifth
        // are not shown.
        slot->SetIcon(0, nullptr);
        SetMailText(slot, "");
        slot->appdata = 0;
        // The taken mark: a taken attachment's slot is shown disabled.
        slot->Enable(true);
        if (static_cast<size_t>(i) >= pairs.size()) continue;
        const auto [item, count] = pairs[static_cast<size_t>(i)];
        const ItemDefine* record = datas::GetItemData(item);
        // An item missing from the tables gets icon 0, but its count and id are still set.
        slot->SetIcon(record ? static_cast<int>(record->icon) : 0, nullptr);
        SetMailText(slot, FormatCheckedString("%d", count).c_str());
        slot->appdata = static_cast<uint32_t>(item);
        if (taken) slot->Enable(false);
    }
}

// Relies on row keys that match the present inbox, so the list must be rebuilt first, as
// UpdateOpenMailList does. With no rows or no mails the display is emptied.
void MailPages::SelectFirstMail() {
    auto* list = dynamic_cast<CWndList*>(Control(kInboxList));
    if (store_.inboxRows.empty() || store_.inbox().empty()) {
        ShowMail(nullptr);
        return;
    }
    if (list) list->SetSel(0, true, true);
    ShowMail(&store_.inboxRows[0]);
}

// The list puts the sender in its main text, so column 0 here is the first sub-item, the shortened
// subject. A row out of range or a mail no longer stored gives an empty string.
std::string MailPages::ListTooltip(int row, int column) {
    const std::vector<MailKey>& keys = RowKeys();
    if (row < 0 || column < 0 || static_cast<size_t>(row) >= keys.size()) return {};
    const MailRecord* mail = store_.FindMail(keys[static_cast<size_t>(row)], Page());
    if (!mail) return {};
    if (column == 0) return mail->Subject;
    const std::tm t = LocalTime(mail->SendTime);
    return FormatCheckedString("%02d/%02d/%02d %02d:%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

void MailPages::ShowListTooltip(int row, int column) {
    // The tooltip keeps the text's address: the text lives here until the next tooltip.
    static std::string shown;
    shown = ListTooltip(row, column);
    if (CWndBase* list = PageList()) list->SetTooltipText(shown.c_str());
}

// Asking the server does not delay the display: the inbox is drawn at once from what the store
// already holds. The flag is cleared after the request, so later openings do not ask again until
// it is set.
void MailPages::OpenMailbox() {
    ShowMailIcon(proc_, social_, false);
    if (store_.refreshNeeded) {
        RequestBothMailLists();
        store_.refreshNeeded = false;
    }
    SetPanel(kMailPageInbox);
    RefreshMailList(false);
}

// Choosing the current column again reverses the direction; choosing another keeps the direction
// in force. From time descending, a click on subject sorts subjects descending, and a second click
// ascending.
void MailPages::SortBy(int column) {
    if (store_.sortColumn == column) store_.sortDescending = !store_.sortDescending;
    else store_.sortColumn = column;
    RefreshMailList(false);
}

// Only opens the question; nothing is blocked until command 3264's neighbour in the table, 3293,
// reaches BlockSender. The player's own name is refused before a window is created.
void MailPages::AskToBlock() {
    const MailRecord* mail = SelectedMail();
    if (!mail || !windows_) return;
    if (std::strcmp(mail->Sender, proc_.Character().Own().name) == 0) {
        Line(kOwnNameText);
        return;
    }
    CWndBase* panel = Control(kInboxPanel);
    CWndBase* ask = windows_->CreateWnd(kBlockWnd, panel ? panel->handle : 0, 0, nullptr);
    if (!ask) return;
    if (panel) ask->MoveTo(panel->left + 60, panel->top + 250);
    SetMailText(windows_->FindChild(ask->handle, kBlockText), MsgStringF(kBlockAskText, mail->Sender).c_str());
}

// Reads the selection afresh and repeats the own-name check, because the selection may have
// changed since the question was opened. Friends are refused as well.
void MailPages::BlockSender() {
    const MailRecord* mail = SelectedMail();
    if (!mail) return;
    const std::string name = mail->Sender;
    if (name == proc_.Character().Own().name) {
        Line(kOwnNameText);
        return;
    }
    if (social_.friends.HasName(name.c_str())) {
        ShowMailLine(MsgStringF(kFriendText, name).c_str());
        return;
    }
    CBlackList& lists = social_.blackList;
    // Checked before the name leaves the recent partners, so a refusal on a full list changes
    // nothing.
    if (lists.IsFull(CBlackList::kBlocked)) {
        Line(kBlackListFullText);
        return;
    }
    // A name moves from the partners to the blocked list rather than standing in both. The partner
    // control is refilled from the stored page only when a name was removed.
    if (lists.Remove(CBlackList::kPartners, name.c_str())) {
        if (auto* partners = dynamic_cast<CWndList*>(NameList(kPartnerList))) {
            partners->Clear();
            for (const std::string& n : lists.GetPage(CBlackList::kPartners)) partners->AddItem(kListItemText, n.c_str(), 0);
        }
    }
    // The server keeps the black list: every name added is sent, a recent partner or not.
    SendBlacklistAdd(name.c_str());
    lists.Add(CBlackList::kBlocked, name.c_str());
    // The control shows at most kPageNames names; past that, the name is stored and sent but gets
    // no row.
    if (auto* blocked = dynamic_cast<CWndList*>(NameList(kBlockedList)))
        if (blocked->GetItemCount() < CBlackList::kPageNames) blocked->AddItem(kListItemText, name.c_str(), 0);
    ShowMailLine(MsgStringF(kBlockedText, name).c_str());
}

void MailPages::AskToDelete() {
    if (!SelectedKey() || !windows_) return;
    CWndBase* panel = Control(Page() == kMailPageInbox ? kInboxPanel : kSentPanel);
    CWndBase* ask = windows_->CreateWnd(kDeleteWnd, panel ? panel->handle : 0, 0, nullptr);
    if (ask && panel) ask->MoveTo(panel->left + 60, panel->top + 250);
}

// For the sent box the record is removed through the archive and the list rebuilt, so the mail
// pointer must not be used after that call. For the inbox only a request goes out, and the record
// stays in the store at this point.
void MailPages::DeleteSelected() {
    const MailRecord* mail = SelectedMail();
    if (!mail) return;
    if (Page() != kMailPageInbox) {
        DeleteArchivedMail(store_, mail->MailId);
        RefreshMailList(false);
        return;
    }
    if (mail->IsSystem) SendSystemMailDeleteRequest(mail->MailId);
    else SendMailDeleteRequest(mail->MailId);
}

// Sends the request without marking the mail as taken, so the slots and the button do not change
// here. System and normal mail use separate requests.
void MailPages::TakeAttachments() {
    const MailRecord* mail = SelectedMail();
    if (!mail) return;
    if (mail->IsSystem) SendSystemMailTakeRequest(mail->MailId);
    else SendMailTakeRequest(mail->MailId);
}

// Several ids share an action because the inbox and the sent box each have their own control for
// it; the current page, not the id, decides which box is affected.
bool MailPages::MailCommand(int id, int row, uint32_t handle) {
    switch (id) {
    // Run this before the other commands when the pages live in a window other than the social
    // one, since Control searches under the handle stored here. If neither window is found, the
    // old handle stays.
    case 1:
        // The window that holds the mail pages: the one the script names, else the social window.
        if (CWndBase* f = windows_ ? windows_->GetWnd(handle) : nullptr) store_.friendWnd = f->handle;
        else if (CWndBase* social = windows_ ? windows_->GetWnd(GetLua().GetGlobalNumber("WND_FRIEND")) : nullptr)
            store_.friendWnd = social->handle;
        for (int listId : {kInboxList, kSentList}) {
            auto* list = dynamic_cast<CWndList*>(Control(listId));
            if (!list) continue;
            // Bounded by the columns the list really has, so a list with fewer than three is not
            // overrun.
            for (size_t i = 0; i < list->columnWidths.size() && i < 3; ++i)
                list->columnWidths[i] = static_cast<uint16_t>(kColumnWidths[i]);
            list->SetMustOneCheck(true);
        }
        store_.urlOnDisplay.clear();
        return true;
    case 2321:
    case 3226: OpenMailbox(); return true;
    case 3211:
    case 3251: SortBy(2); return true;
    case 3212:
    case 3252: SortBy(1); return true;
    case 3213:
    case 3253: SortBy(0); return true;
    case 3214:
    case 3254:
        if (row >= 0 && static_cast<size_t>(row) < RowKeys().size()) {
            // The row is looked up in the keys of the current page, whichever of the two lists
            // raised the event. The key is copied so that ShowMail does not depend on the vector.
            const MailKey key = RowKeys()[static_cast<size_t>(row)];
            ShowMail(&key);
        }
        return true;
    case 3223:
    case 3261:
        if (const MailRecord* mail = SelectedMail()) {
            MailArchiveSave saved;
            if (SaveReceivedMail(*mail, &saved)) ShowMailLine(MailSavedLine(saved).c_str());
        }
        return true;
    case 3224: AskToBlock(); return true;
    case 3293: BlockSender(); return true;
    case 3225:
    case 3262: AskToDelete(); return true;
    case 3283: DeleteSelected(); return true;
    case 3228:
        // The box is filled before the page is switched, so the refresh below sorts and lists the
        // loaded mails.
        LoadSentMails(store_.sentBox());
        // The sent box's own list is filled (the page is set first).
        SetPanel(kMailPageSentBox);
        RefreshMailList(false);
        return true;
    case 3230: TakeAttachments(); return true;
    case 3221: ReplyOrForward(true); return true;
    case 3222: ReplyOrForward(false); return true;
    case 3227: OpenMailEditor("", "", ""); return true;
    case 3231: OpenReceiverWindow(); return true;
    case 3233: OpenCopyWindow(); return true;
    case 3242: Send(); return true;
    case 3243: SetMailText(Control(3241), ""); return true;
    case 3311:
    case 3312:
    case 3316: CopyWindowCommand(id); return true;
    case 3341:
    case 3342:
    case 3346: ReceiverWindowCommand(id); return true;
    default: return false;
    }
}

// FirstAfterDeletion first rebuilds the list with the selection kept, then selects row 0 from the
// fresh keys; without the rebuild the keys could still name the deleted mail.
void UpdateOpenMailList(CStageProc& proc, SocialRecords& social, MailListUpdate update) {
    MailPages pages(proc, social);
    if (!pages.InboxShown()) return;
    pages.RefreshMailList(update == MailListUpdate::SelectFirst);
    if (update == MailListUpdate::FirstAfterDeletion) pages.SelectFirstMail();
}

void ReshowSelectedMail(CStageProc& proc, SocialRecords& social, const MailKey* only) {
    MailPages pages(proc, social);
    if (!pages.InboxShown()) return;
    const MailKey* selected = pages.SelectedKey();
    // FindMail searches the inbox by default, which fits because InboxShown has already confirmed
    // the page. A null "only" accepts whichever mail is selected.
    if (!selected || !social.mail.FindMail(*selected) || (only && !(*only == *selected))) return;
    const MailKey key = *selected;
    pages.ShowMail(&key);
}

// A dynamic_cast of null gives null, so callers can pass the result of Control without checking
// it.
void SetMailText(CWndBase* w, const char* text) {
    if (auto* s = dynamic_cast<CWndStatic*>(w)) s->SetText(text);
}

// ---- the rows of "game" ----

namespace {

// game.mailcommand(handle, control id, event, data): data is a list event's row.
bool MailCommandRow(LuaNum handle, LuaInt id, LuaOpt<LuaInt>, LuaOpt<LuaInt> data) {
    // Without a current stage there is no mail store to work on, so the script gets false, the
    // same answer as for an unknown id.
    SocialRecords* social = CurrentStageSocial();
    if (!social) return false;
    MailPages pages(*CurrentStageProc, *social);
    return pages.MailCommand(id.value, data.value.value, handle.value);
}

// game.showlisttooltip(row, column)
void ShowListTooltipRow(LuaInt row, LuaInt column) {
    if (SocialRecords* social = CurrentStageSocial()) MailPages(*CurrentStageProc, *social).ShowListTooltip(row, column);
}

// game.OnOpenMailURL()
void OpenMailUrlRow() {
    if (SocialRecords* social = CurrentStageSocial()) MailPages(*CurrentStageProc, *social).OpenMailUrl();
}

}  // namespace

// Scripts call the functions by these exact names, so renaming one here breaks the scripts that
// use it.
void RegisterMailRows() {
    RegisterRowFunction("mailcommand", LuaFn<&MailCommandRow>);
    RegisterRowFunction("showlisttooltip", LuaFn<&ShowListTooltipRow>);
    RegisterRowFunction("OnOpenMailURL", LuaFn<&OpenMailUrlRow>);
}
