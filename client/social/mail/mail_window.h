// The mail pages of the social window ("WND_FRIEND"): the inbox (panel 3205), the writing page
// (3206) and the sent box (3207), one shown at a time by the Lua global "MAIL_CUR_PAGE"; the
// mail lists with their sort, the mail on display with its attachments, blocking a sender,
// deleting and saving mails, the writing page with its receiver and copy pickers, and a system
// mail's web address. The window scripts reach it through the "game" rows "mailcommand",
// "showlisttooltip" and "OnOpenMailURL".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/social/mail/mail_store.h"

class CStageProc;
class CWndBase;
class CWndManagerEx;
class SocialRecords;

// The subject as the list shows it: at most 18 display columns (spaces and tabs left out), a cut
// subject ending in ".." or, when a wide character did not fit at column 17, "...".
std::string ShortMailSubject(const char* subject);

// The subject of a reply or a forward: a subject that already begins with the prefix stays; the
// whole prefix and as many whole characters of the subject as keep it within 64 bytes.
std::string PrefixSubject(const char* subject, const char* prefix);

// The names of a copy field: split at ';', spaces and tabs left out, each cut to 32 display
// columns, empty names not counted, at most 50. The count.
int CountCopyNames(const char* copyText, std::vector<std::string>* names = nullptr);
// The index-th name of a copy field as typed (between the index-th and the next ';').
std::string GetCopyName(const char* copyText, int index);

// A mail's web address with its "?need=" placeholders expanded for the language index (1 to 5):
// "__LANG__" gives "lang=" and the index minus 1, other placeholders nothing, items with '='
// stay, the others go; the results joined with '&' after the '?'.
std::string ExpandMailUrl(const std::string& address, int languageIndex);

// Opens an address in the player's browser (only http and https addresses) and tells the player
// in game that the page continues there. False when nothing was opened.
bool OpenWebPage(const std::string& address);

// The mail window's commands and queries over the stage proc's mail store.
class MailPages {
public:
    MailPages(CStageProc& proc, SocialRecords& social);

    // One command by control id (row: a list event's row index; handle: the window the script
    // names, which command 1 remembers as the one holding the mail pages); false for an id that
    // is no mail command.
    bool MailCommand(int id, int row, uint32_t handle = 0);
    // Rebuilds the current page's list (sorted, the selection kept by key).
    void RefreshMailList(bool selectFirst);
    // Shows one mail of the current page (null: none).
    void ShowMail(const MailKey* key);
    void SelectFirstMail();
    // The tooltip of a list cell: column 0 the full subject, other columns the send time.
    std::string ListTooltip(int row, int column);
    void ShowListTooltip(int row, int column);
    void OpenMailEditor(const char* receiver, const char* subject, const char* body);
    void OpenMailUrl();

    int Page() const;
    // The window that holds the mail pages, and whether its inbox page shows.
    CWndBase* Friend();
    bool InboxShown();
    CWndBase* Control(int id);
    // The key of the current page's selected row, or null.
    const MailKey* SelectedKey();

private:
    std::vector<MailKey>& RowKeys();
    CWndBase* NameList(int id);
    CWndBase* PageList();
    MailRecord* SelectedMail();
    // The five slots and the take button (null: empty slots).
    void ShowAttachments(const MailRecord* mail);
    void SetPanel(int page);
    void OpenMailbox();
    void SortBy(int column);
    void AskToBlock();
    void BlockSender();
    void AskToDelete();
    void DeleteSelected();
    void TakeAttachments();
    void ReplyOrForward(bool reply);
    void Send();
    void OpenCopyWindow();
    void CopyWindowCommand(int id);
    void OpenReceiverWindow();
    void ReceiverWindowCommand(int id);
    void SetPostage(CWndBase* control, int copies);
    CWndBase* Popup(const char* global, int id);

    CStageProc& proc_;
    SocialRecords& social_;
    CMailStore& store_;
    CWndManagerEx* windows_;
};

// What the server's mail messages do to the inbox page while it shows (nothing while the social
// window is closed or another page shows; opening the mailbox rebuilds the list).
enum class MailListUpdate { SelectFirst, KeepSelection, FirstAfterDeletion };
void UpdateOpenMailList(CStageProc& proc, SocialRecords& social, MailListUpdate update);
// Shows the inbox's selected mail again when it is stored and, with `only`, is that mail.
void ReshowSelectedMail(CStageProc& proc, SocialRecords& social, const MailKey* only);

// The text of a text control of the mail windows (nothing for another control or none).
void SetMailText(CWndBase* w, const char* text);

// Registers the "game" rows "mailcommand", "showlisttooltip" and "OnOpenMailURL".
void RegisterMailRows();
