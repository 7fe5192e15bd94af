// The mail store of the game world: the inbox of the mails the server has listed (normal mail
// between players and system mail from the game) with their fetched bodies and attachments, the
// sent box read from the local archive, and the small state of the mailbox around them.
#pragma once
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// MailFlags bits; the others come from the server and are kept as they are.
inline constexpr uint32_t kMailRead = 1u << 0;       // the body was fetched
inline constexpr uint32_t kMailProtected = 1u << 3;  // no reply, forward, delete or block; shows the expiry
inline constexpr uint32_t kMailTaken = 1u << 4;      // the attachments were taken

struct MailRecord {
    uint32_t MailId = 0;      // the server's id; in the sent box the file's position at load (from 1)
    char Sender[33] = {};     // "System" for system mail; in the sent box the receiver
    char Subject[65] = {};
    int64_t SendTime = 0;     // seconds since 1970
    uint32_t MailFlags = 0;
    uint16_t AttachLength = 0;
    int32_t ExpireTime = 0;   // expiry of the attachments, 0 none
    // Normal mail: entries of 8 bytes (item id, count); system mail: JSON text ending in a NUL.
    // Readers take the entries from the bytes stored, not from AttachLength.
    std::vector<uint8_t> Attachments;
    std::optional<std::string> Body;  // none until fetched
    std::string MailUrl;              // system mail only
    uint8_t IsSystem = 0;
    // Sent box: the archive file the record was read from (its name inside "Mail/send").
    std::string archiveFile;
};

struct MailKey {
    uint32_t MailId = 0;
    uint8_t IsSystem = 0;
    auto operator<=>(const MailKey&) const = default;
};

// The mail window's pages, the value of the Lua global "MAIL_CUR_PAGE".
enum MailPage : int { kMailPageInbox = 0, kMailPageWriting = 1, kMailPageSentBox = 2 };

class CMailStore {
public:
    // A header from the server: the inbox record of the key is updated in place (for normal mail
    // its MailUrl emptied; body and attachments stay) or a new record without body is appended.
    // Sender and subject are cut to 32 and 64 bytes in whole characters.
    MailRecord& AddOrUpdateMail(uint32_t id, const char* sender, const char* subject, uint32_t sendTime, uint32_t flags,
                                uint16_t attachLength, int32_t expireTime, uint8_t isSystem);
    // The inbox page: the record of the key; other pages: the first sent-box record of the id.
    MailRecord* FindMail(MailKey key, int page = kMailPageInbox);
    // Removes the record: the last record of its box moves into its place. False when absent.
    bool DeleteMail(MailKey key, int page = kMailPageInbox);
    // Setters of what a mail's body message brings; false when the mail is not stored.
    bool SetMailBody(uint32_t id, const char* text, uint8_t isSystem, int page = kMailPageInbox);
    bool SetMailAttachments(uint32_t id, const uint8_t* bytes, uint16_t length, uint8_t isSystem, int page = kMailPageInbox);
    bool SetMailUrl(uint32_t id, const char* text, uint8_t isSystem, int page = kMailPageInbox);
    // True when an inbox mail's body has not been fetched (the new-mail icon shows).
    bool HasUnreadMail() const;
    // Sorts the page's box by the sort state (time: newest first when descending; subject and
    // sender: by bytes); the inbox is indexed again.
    void SortMail(int page);

    const std::vector<MailRecord>& inbox() const { return inbox_; }
    std::vector<MailRecord>& sentBox() { return sentBox_; }
    const std::vector<MailRecord>& sentBox() const { return sentBox_; }
    // Where the index puts the key (tests): the position in the inbox, or -1.
    int IndexOf(MailKey key) const;
    size_t IndexSize() const { return index_.size(); }

    // The list's sort: 0 time, 1 subject, 2 sender; descending at start.
    int sortColumn = 0;
    bool sortDescending = true;
    // The next opening of the mailbox asks the server for both lists.
    bool refreshNeeded = true;
    // The server's pending value (messages 60 and 387).
    uint32_t pending = 0;
    // Tick of the last send the server accepted (0 none).
    uint32_t lastSendTick = 0;
    // The new-mail icon window (definition 3351) while it is shown, else 0.
    uint32_t iconHandle = 0;
    // The mail window: the social window's handle, the key of each list row by page (inbox,
    // sent box) and the web address of the mail on display.
    uint32_t friendWnd = 0;
    std::vector<MailKey> inboxRows, sentRows;
    std::string urlOnDisplay;

private:
    std::vector<MailRecord> inbox_;
    std::map<MailKey, size_t> index_;
    std::vector<MailRecord> sentBox_;
};
