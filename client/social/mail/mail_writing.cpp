// The writing page of the mail window: new mails, replies and forwards, the checks and postage of
// a send, the copy-name and receiver pickers, and a system mail's web address.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "client/app/web/external_page.h"
#include "client/app/web/game_web_view.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/social/mail/mail_messages.h"
#include "client/social/mail/mail_requests.h"
#include "client/social/mail/mail_window.h"
#include "client/social/stage/social_records.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/world/chars/char_object.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"

namespace {

// These functions fill the mail writing page and its two picker popups and read them back. The
// draft itself lives in the controls: a picker loads the page's text into its lists, changes the
// lists, and writes the page only when confirmed. Copy names travel as one string with ';' between
// them, and the postage is worked out from their number. Send reads all fields afresh, stops at
// the first check that fails and otherwise hands them to SendMailKeepingCopy. Separately, a mail's
// web address is expanded and then opened together with the single held browser object.
constexpr int kReceiverField = 3232, kCopyField = 3234, kSubjectField = 3236, kPostageField = 3238, kKeepCopyBox = 3240,
              kBodyField = 3241;
constexpr int kCopyFriends = 3305, kCopyGuild = 3307, kCopyChosen = 3314, kCopyPostage = 3303;
constexpr int kReceiverFriends = 3335, kReceiverGuild = 3337, kReceiverChosen = 3344;
constexpr int kNoReceiverText = 213, kOwnReceiverText = 3824, kNoSubjectText = 214, kNoBodyText = 215,
              kPostageText = 216;
// Postage is charged for each copy name; the main receiver adds nothing to it.
constexpr int kPostageEach = 100, kShortColour = 1102, kPostageColour = 103;
constexpr int kCopyNameColumns = 32;
constexpr size_t kQuotedBodyBytes = 4099, kReceiverBytes = 35;
constexpr uint32_t kEncryptedBodyStyle = 0x800000;

// A missing control, one that is not a CWndStatic and a null text all read as "", so callers need
// only test for an empty string.
std::string TextOf(CWndBase* w) {
    auto* s = dynamic_cast<CWndStatic*>(w);
    return s && s->GetText() ? s->GetText() : "";
}
bool GlobalSet(const char* name) { return GetLua().GetGlobalInt(name) != 0; }

// The names of a list's rows in order.
std::vector<std::string> RowTexts(const CWndList* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (int i = 0; i < list->GetItemCount(); ++i) out.emplace_back(list->GetItemText(i));
    return out;
}
void Fill(CWndList* list, const std::vector<std::string>& names) {
    // Null is accepted because callers pass the result of a dynamic_cast straight in; an empty
    // vector leaves the list cleared.
    if (!list) return;
    list->Clear();
    for (const std::string& n : names) list->AddItem(kListItemText, n.c_str(), 0);
}

void ConsoleLine(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// The browser object of the last page opened (the design's embedded view, here the message that
// the page continues in the player's browser).
std::unique_ptr<GameWebView>& HeldWebView() {
    // Built on first use and kept until the program ends, so at most one view is owned at a time.
    static std::unique_ptr<GameWebView> view;
    return view;
}

}  // namespace

std::string PrefixSubject(const char* subject, const char* prefix) {
    const std::string s = subject ? subject : "", p = prefix ? prefix : "";
    // A subject that already carries the prefix comes back unchanged, so answering "RE: x" does
    // not give "RE: RE: x", while forwarding it gives "FW: RE: x". A null or empty prefix also
    // ends here.
    if (s.compare(0, p.size(), p) == 0) return s;
    if (p.size() + s.size() <= kMailSubjectBytes) return p + s;
    std::string out = p;
    for (const char* c = s.c_str(); *c;) {
        const int n = CharSetCharLen(c);
        // Whole characters are added so that the cut never splits a multi-byte one. A length of
        // zero or less must end the loop, since the pointer would not move on. A cut subject stays
        // below kMailSubjectBytes, though an uncut one may equal it.
        if (n <= 0 || out.size() + static_cast<size_t>(n) >= kMailSubjectBytes) break;
        out.append(c, static_cast<size_t>(n));
        c += n;
    }
    return out;
}

// Splits at ';' and drops spaces and tabs, even inside a name, so "Ann; ;B ob" counts 2 and yields
// "Ann" and "Bob". Names are appended to the vector without clearing it first. Null text counts 0.
int CountCopyNames(const char* copyText, std::vector<std::string>* names) {
    int count = 0;
    std::string name;
    int columns = 0;
    const auto finish = [&] {
        // Empty pieces are not counted, and names past kMailMaxCopyNames are dropped without a
        // sign to the caller.
        if (!name.empty() && count < kMailMaxCopyNames) {
            ++count;
            if (names) names->push_back(name);
        }
        name.clear();
        columns = 0;
    };
    for (const char* p = copyText ? copyText : ""; *p;) {
        if (*p == ';') {
            finish();
            ++p;
            continue;
        }
        const int n = CharSetCharLen(p);
        if (n <= 0) break;
        if (*p != ' ' && *p != '\t') {
            const int width = n > 1 ? 2 : 1;
            // A multi-byte character takes two columns, so a name holds 32 narrow or 16 wide ones.
            // One that does not fit is skipped, but the scan goes on: at 31 columns a wide
            // character is left out and a narrow one after it still goes in.
            if (columns + width <= kCopyNameColumns) {
                name.append(p, static_cast<size_t>(n));
                columns += width;
            }
        }
        p += n;
    }
    // The last name has no ';' behind it and would be lost without this call.
    finish();
    return count;
}

// Returns the raw piece at a position, blanks and empty pieces included: in "Ann;;Bob" index 1
// gives "" and index 2 gives "Bob". An index past the last piece also gives "", so the result
// alone does not tell the two apart.
std::string GetCopyName(const char* copyText, int index) {
    if (!copyText || index < 0 || index >= kMailMaxCopyNames) return {};
    const char* p = copyText;
    for (int i = 0; i < index; ++i) {
        p = std::strchr(p, ';');
        if (!p) return {};
        ++p;
    }
    std::string out;
    while (*p && *p != ';') {
        const int n = CharSetCharLen(p);
        if (n <= 0) break;
        out.append(p, static_cast<size_t>(n));
        p += n;
    }
    return out;
}

// Turns the comma list after "?need=" into query parameters. With language index 3,
// "page?need=__LANG__,a=1,b" becomes "page?lang=2&a=1": the placeholder is replaced, "a=1" is kept
// for its '=', and "b" is dropped. An address without "?need=" is returned as it is.
std::string ExpandMailUrl(const std::string& address, int languageIndex) {
    const size_t need = address.find("?need=");
    if (need == std::string::npos) return address;
    std::string out = address.substr(0, need + 1);
    const std::string items = address.substr(need + 6);
    std::string joined;
    size_t start = 0;
    // The last item sets start to size + 1, which ends the loop; an empty list still makes one
    // pass and adds nothing.
    while (start <= items.size()) {
        size_t comma = items.find(',', start);
        if (comma == std::string::npos) comma = items.size();
        const std::string item = items.substr(start, comma - start);
        std::string result;
        // Four characters are the least that can hold both pairs of underscores; "___" would
        // otherwise match at both ends with the same characters. An unknown placeholder gives no
        // parameter, even if it contains '='.
        if (item.size() >= 4 && item.compare(0, 2, "__") == 0 && item.compare(item.size() - 2, 2, "__") == 0) {
            if (item == "__LANG__") result = "lang=" + std::to_string(languageIndex - 1);
        } else if (item.find('=') != std::string::npos) {
            result = item;
        }
        if (!result.empty()) joined += (joined.empty() ? "" : "&") + result;
        start = comma + 1;
    }
    return out + joined;
}

bool OpenWebPage(const std::string& address) {
    if (address.empty()) return false;
    std::unique_ptr<GameWebView>& held = HeldWebView();
    // The earlier view is closed before its object is replaced below.
    if (held) held->Close();
    held = std::make_unique<GameWebView>();
    if (held->Create(100, 100, 1024, 768, u"", false) != 0) {
        held.reset();
        return false;
    }
    GameWebView* view = held.get();
    held->SetCloseCallback([view] {
        // The pointer is compared with the view held now, so a late callback from a replaced view
        // cannot close its successor.
        if (HeldWebView().get() == view) HeldWebView()->Close();
    });
    // No page talks back to this client; a message would be named by its length only.
    held->SetWebMessageCallback([](const std::string& message) {
        ConsoleLine(FormatCheckedString("收到網頁訊息: <%d bytes>\n", static_cast<int>(message.size())).c_str());
    });
    // The address goes to OpenExternalPage alone; the view is not given it and is shown only if
    // that call succeeds.
    const bool opened = OpenExternalPage(address);
    ConsoleLine(opened ? "網頁載入完成\n" : "網頁載入失敗\n");
    if (opened) held->Show(true);
    return opened;
}

void MailPages::OpenMailUrl() {
    if (store_.urlOnDisplay.empty()) return;
    // The expanded address is held as the design's one shared string.
    static std::string expanded;
    expanded = ExpandMailUrl(store_.urlOnDisplay, GetLanguageIndex());
    OpenWebPage(expanded);
}

// New mails, replies and forwards share this entry. It overwrites any earlier draft and empties
// the copy field, which is why the postage starts at 0.
void MailPages::OpenMailEditor(const char* receiver, const char* subject, const char* body) {
    SetMailText(Control(kReceiverField), receiver);
    SetMailText(Control(kCopyField), "");
    SetMailText(Control(kSubjectField), subject);
    SetMailText(Control(kBodyField), body);
    if (CWndBase* field = Control(kBodyField)) {
        // Both branches set the style explicitly, because the control is reused and would
        // otherwise keep the state of an earlier draft.
        const auto* own = dynamic_cast<const CCharObject*>(proc_.OwnCharacter());
        if (own && (own->stateWord1 & 0x80000000u)) field->ModifyStyle(kEncryptedBodyStyle, 0);
        else field->ModifyStyle(0, kEncryptedBodyStyle);
    }
    SetPostage(Control(kPostageField), 0);
    SetPanel(kMailPageWriting);
}

void MailPages::ReplyOrForward(bool reply) {
    // Only a reply needs a selected mail; a forward goes on with whatever the reading page shows.
    if (reply && !SelectedKey()) return;
    std::string body;
    if (auto* lines = dynamic_cast<CWndMultiStatic*>(Control(kMailBodyText))) {
        for (const MultiStaticLine& line : lines->lines) {
            // The break is added only once there is some text, so empty lines at the top vanish
            // while later ones remain.
            if (!body.empty()) body += '\n';
            body += line.text;
        }
    } else {
        body = TextOf(Control(kMailBodyText));
    }
    // The cut length comes from CharSetFitBytes, since a plain cut at 4099 bytes could fall inside
    // a multi-byte character.
    if (body.size() > kQuotedBodyBytes) body.resize(static_cast<size_t>(CharSetFitBytes(body.c_str(), kQuotedBodyBytes)));
    const std::string subject = PrefixSubject(TextOf(Control(kMailSubjectText)).c_str(), reply ? "RE: " : "FW: ");
    // The temporary string behind the receiver pointer lives until this whole call has finished. A
    // forward leaves the receiver for the player to fill in.
    OpenMailEditor(reply ? TextOf(Control(kMailSenderText)).c_str() : "", subject.c_str(), body.c_str());
}

void MailPages::SetPostage(CWndBase* control, int copies) {
    if (!control) return;
    const int postage = copies * kPostageEach;
    SetMailText(control, FormatCheckedString("%d", postage).c_str());
    // Three copies cost 300: with 299 money the figure takes kShortColour, with exactly 300
    // kPostageColour.
    control->SetFgColor(proc_.ownItems.GetMoney() < postage ? kShortColour : kPostageColour);
}

void MailPages::Send() {
    const std::string receiver = TextOf(Control(kReceiverField)), copies = TextOf(Control(kCopyField));
    const std::string subject = TextOf(Control(kSubjectField)), body = TextOf(Control(kBodyField));
    int refusal = 0;
    // The checks run in the order of the fields and only the first failure is reported. The draft
    // stays in place for the player to correct.
    if (receiver.empty()) refusal = kNoReceiverText;
    else if (receiver == proc_.Character().Own().name) refusal = kOwnReceiverText;
    else if (subject.empty()) refusal = kNoSubjectText;
    else if (body.empty()) refusal = kNoBodyText;
    if (refusal) {
        ShowMailLine(GetMsgString(refusal));
        return;
    }
    // The names are counted again from the text rather than taken from the postage shown, which
    // changes only through SetPostage. Having exactly the amount is enough.
    if (proc_.ownItems.GetMoney() < CountCopyNames(copies.c_str()) * kPostageEach) {
        if (windows_) windows_->MessageBox(GetMsgString(kPostageText), 0, 0, 0, nullptr);
        return;
    }
    SentMailFields fields;
    fields.receiver = receiver.c_str();
    fields.copyList = copies.c_str();
    fields.subject = subject.c_str();
    fields.body = body.c_str();
    CWndBase* keep = Control(kKeepCopyBox);
    // A missing check box counts as not ticked.
    SendMailKeepingCopy(fields, keep && keep->GetCheckFlag());
    SetPanel(kMailPageInbox);
}

void MailPages::OpenCopyWindow() {
    Fill(dynamic_cast<CWndList*>(Popup("WND_COPY", kCopyFriends)), social_.friends.GetFriendNames());
    // The guild's members come with the guild member list, which this client does not keep yet.
    Fill(dynamic_cast<CWndList*>(Popup("WND_COPY", kCopyGuild)), {});
    const std::string field = TextOf(Control(kCopyField));
    auto* chosen = dynamic_cast<CWndList*>(Popup("WND_COPY", kCopyChosen));
    if (!field.empty() && chosen) {
        // The names as typed, one a counted name: a part that holds only blanks is passed over
        // (taking the index-th part for the index-th name would shift past an empty one).
        std::vector<std::string> names;
        for (int i = 0; i < kMailMaxCopyNames && static_cast<int>(names.size()) < kMailMaxCopyNames; ++i) {
            const std::string name = GetCopyName(field.c_str(), i);
            if (CountCopyNames(name.c_str()) > 0) names.push_back(name);
        }
        Fill(chosen, names);
    }
    SetPostage(Popup("WND_COPY", kCopyPostage), chosen ? chosen->GetItemCount() : 0);
}

// 3311 adds the selected source rows and 3312 removes the selected chosen rows; any other id
// confirms, writing the names and postage back to the page.
void MailPages::CopyWindowCommand(int id) {
    auto* chosen = dynamic_cast<CWndList*>(Popup("WND_COPY", kCopyChosen));
    if (!chosen) return;
    if (id == 3311) {
        auto* source = dynamic_cast<CWndList*>(Popup("WND_COPY", GlobalSet("COPY_CUR_PAGE") ? kCopyGuild : kCopyFriends));
        std::vector<std::string> names = RowTexts(chosen);
        int index = source ? source->GetSelIndex() : -1;
        while (index >= 0) {
            // This call also moves index on to the next selected row, so the continue below cannot
            // loop on the same one.
            const int row = source->GetNextSel(&index);
            // Rows chosen earlier count towards the limit too; the rest of the selection is then
            // ignored.
            if (static_cast<int>(names.size()) >= kMailMaxCopyNames) break;
            const std::string name = source->GetItemText(row);
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            names.push_back(name);
            chosen->AddItem(kListItemText, name.c_str(), 0);
        }
    } else if (id == 3312) {
        while (chosen->GetSelIndex() >= 0) chosen->DeleteSelItem();
    } else {
        std::string joined;
        const std::vector<std::string> names = RowTexts(chosen);
        for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kMailMaxCopyNames); ++i)
            joined += (i ? ";" : "") + names[i];
        SetMailText(Control(kCopyField), joined.c_str());
        SetPostage(Control(kPostageField), std::min(static_cast<int>(names.size()), kMailMaxCopyNames));
        // Confirming has already updated the page's postage; the popup's own figure is refreshed
        // only after adding or removing.
        return;
    }
    SetPostage(Popup("WND_COPY", kCopyPostage), chosen->GetItemCount());
}

void MailPages::OpenReceiverWindow() {
    Fill(dynamic_cast<CWndList*>(Popup("WND_RECEIVER", kReceiverFriends)), social_.friends.GetFriendNames());
    Fill(dynamic_cast<CWndList*>(Popup("WND_RECEIVER", kReceiverGuild)), {});
    const std::string receiver = TextOf(Control(kReceiverField));
    // The list is refilled even when the field is empty, so no row is left from an earlier
    // opening.
    Fill(dynamic_cast<CWndList*>(Popup("WND_RECEIVER", kReceiverChosen)),
         receiver.empty() ? std::vector<std::string>{} : std::vector<std::string>{receiver});
}

void MailPages::ReceiverWindowCommand(int id) {
    auto* chosen = dynamic_cast<CWndList*>(Popup("WND_RECEIVER", kReceiverChosen));
    if (!chosen) return;
    if (id == 3341) {
        auto* source =
            dynamic_cast<CWndList*>(Popup("WND_RECEIVER", GlobalSet("RECE_CUR_PAGE") ? kReceiverGuild : kReceiverFriends));
        const int row = source ? source->GetSelIndex() : -1;
        // A row of 0 or more implies that source is not null. Only an empty list takes a name, so
        // a different receiver can be picked only after the present one is removed.
        if (row >= 0 && chosen->GetItemCount() == 0) chosen->AddItem(kListItemText, source->GetItemText(row), 0);
    } else if (id == 3342) {
        if (chosen->GetItemCount() > 0 && chosen->GetSelIndex() == 0) chosen->DeleteItem(0);
    } else {
        // The zeroed array is one byte longer than strncpy may fill, so the name is always
        // terminated. With no row chosen, the empty name clears the page's field.
        char name[kReceiverBytes + 1] = {};
        if (chosen->GetItemCount() > 0) std::strncpy(name, chosen->GetItemText(0), kReceiverBytes);
        SetMailText(Control(kReceiverField), name);
    }
}
