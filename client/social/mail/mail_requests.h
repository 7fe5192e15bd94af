// The mailbox's requests: sending a mail with its copy names, the two lists, bodies, deletions
// and attachments of normal and system mail, the pending-mail request and gift codes. Each fixed
// request is one field list of the request index; a sent mail's length follows its texts.
#pragma once
#include <cstdint>
#include <string>

#include "client/social/mail/mail_archive.h"

// A mail's body with its zero byte, at most.
constexpr size_t kMailBodyBytes = 4096;
// A mail's subject (without its zero byte) and its copy names at most.
constexpr size_t kMailSubjectBytes = 64;
constexpr int kMailMaxCopyNames = 50;
// The reading panel's sender, subject and body texts (the mail window and the reply read them).
constexpr int kMailSenderText = 3217, kMailSubjectText = 3219, kMailBodyText = 3220;

// The copy names of a mail as they are sent: the copy field (at most 1,650 bytes in whole
// characters) split at ';', empty names and names over 32 bytes left out, at most 50 names, each
// followed by its zero byte.
struct MailCopyNames {
    std::string packed;
    uint32_t count = 0;
};
MailCopyNames ParseCopyNames(const char* copyList);

// Sends a mail (out-id 256): receiver (32 bytes), copy count, subject (64 bytes), the body with
// its zero byte (at most 4,096 bytes, cut in whole characters) and the copy names. True when it
// was handed on.
bool SendMail(const char* subject, const char* receiver, const char* copyList, const char* body);

// Sends the writing page's mail and, when the keep-a-copy box is ticked, saves it into the sent-mail
// archive and tells the player the file's name (text 212 and the name, a system line). True when
// the mail was sent.
bool SendMailKeepingCopy(const SentMailFields& fields, bool keepCopy);

// The normal-mail list of the own character (out-id 257).
void SendMailListRequest(const char* ownName);
// A normal mail's body, its deletion, the taking of its attachments (out-ids 258, 259, 353).
void SendMailReadRequest(uint32_t mailId);
void SendMailDeleteRequest(uint32_t mailId);
void SendMailTakeRequest(uint32_t mailId);
// After a deletion while the server holds mail back (out-id 354).
void SendMailPendingRequest(uint32_t pending);
// Two mail requests that nothing in the client sends yet: out-id 264 (a zero byte at 6) and
// out-id 355 (the own character's name, at most 32 bytes in whole characters).
void SendMailZeroRequest();
void SendMailOwnNameRequest(const char* ownName);
// The system-mail list, a system mail's body, taking its attachments, deleting it (out-ids 267
// to 270).
void SendSystemMailListRequest();
void SendSystemMailReadRequest(uint32_t mailId);
void SendSystemMailTakeRequest(uint32_t mailId);
void SendSystemMailDeleteRequest(uint32_t mailId);
// Both lists again: the normal mail of the character the player entered with, then the system mail.
void RequestBothMailLists();

// A name put on the black list (out-id 262; at most 32 bytes in whole characters).
void SendBlacklistAdd(const char* name);
// A name taken off the black list (out-id 263, the same layout).
void SendBlacklistRemove(const char* name);

// Redeems the code typed into the gift-code window (out-id 361, at most 63 bytes); without a
// code the player is told so (text 3984) and nothing is sent. True when it was sent.
bool SendGiftCode(const char* code);
