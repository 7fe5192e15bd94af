// The local mail archive: received mails saved on request into "Mail/inbox", a copy of every sent
// mail into "Mail/send" (the sent box reads them back), one small XML file a mail whose element
// and attribute names are texts of the player's language, with an ALIAS line that maps the fixed
// names to them. Files are UTF-8 and written whole under a name nobody holds yet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/social/mail/mail_store.h"

// The time text of an archive file ("26/03/05 12:30": year from 2000, month, day, hour, minute
// and an optional second) as seconds since 1970, read as local time without daylight saving.
// Non-digits are skipped, each digit starts a number of at most two digits, the scan ends at the
// text's end, a line feed or after 12 digits; missing numbers are 0.
int64_t ParseMailTime(const char* text);

// What a save wrote: the file's name as the player is told it ("Mail\inbox\<name>"), in the
// client's code page.
struct MailArchiveSave {
    std::string shownName;
    std::string path;  // the file on disk (UTF-8)
};

// Saves a received mail (sender, subject, the mail's time, body; a body not fetched yet is saved
// empty). False when nothing was written.
bool SaveReceivedMail(const MailRecord& mail, MailArchiveSave* saved = nullptr);

// The writing page's fields of a sent mail (texts in the client's code page).
struct SentMailFields {
    const char* receiver = "";
    const char* copyList = "";
    const char* subject = "";
    const char* body = "";
};
// Saves a sent mail with the current local time. False when nothing was written.
bool SaveSentMail(const SentMailFields& fields, MailArchiveSave* saved = nullptr);

// Replaces the sent box with the mails of "Mail/send" in the order of their file names: files
// that do not parse or lack the receiver, subject, time or content are passed over and take no
// number; the others are numbered from 1. Answers how many were read.
size_t LoadSentMails(std::vector<MailRecord>& sentBox);

// Deletes the sent-box mail of the id and the file it was read from. False when there is none.
bool DeleteArchivedMail(CMailStore& store, uint32_t id);

// The line the player is shown after a save: text 212 and the file's name.
std::string MailSavedLine(const MailArchiveSave& saved);

// The archive's part of a file name made from a sender or receiver: characters that a file name
// may not hold ('/', '\', ':', control characters) become '_', a name that is then empty, "." or
// ".." is "_"; in UTF-8 (*utf8) for the disk and in the code page (*shown) for the player.
void MailFileNamePart(const char* codePageName, std::string* utf8, std::string* shown);
