// The mail store: the inbox with its index by key, the sent box, and the setters of the mail
// messages.
#include "client/social/mail/mail_store.h"

#include <algorithm>
#include <cstring>

#include "engine/util/client_utils.h"

// Stores received mails in inbox_ and finds them through index_, which maps each MailKey to a
// position, while the sent box has no index and is searched by id alone. Appending, deleting and
// sorting all move positions, so each of these operations also repairs index_. The body,
// attachment and address setters look the record up through FindMail and fail when it is absent.
// References and pointers handed out point into the vectors, so they must not be kept across an
// append, a deletion or a sort.
MailRecord& CMailStore::AddOrUpdateMail(uint32_t id, const char* sender, const char* subject, uint32_t sendTime,
                                        uint32_t flags, uint16_t attachLength, int32_t expireTime, uint8_t isSystem) {
    const MailKey key{id, isSystem};
    MailRecord* record = FindMail(key);
    if (!record) {
        // The size is read before the append, so it is the position the new record will get: with
        // three mails stored, the key maps to 3.
        index_[key] = inbox_.size();
        record = &inbox_.emplace_back();
    } else if (!isSystem) {
        record->MailUrl.clear();
    }
    record->MailId = id;
    StrCopyN(record->Sender, sender ? sender : "", 32);
    StrCopyN(record->Subject, subject ? subject : "", 64);
    record->SendTime = static_cast<int64_t>(sendTime);
    record->MailFlags = flags;
    record->AttachLength = attachLength;
    record->ExpireTime = expireTime;
    record->IsSystem = isSystem;
    return *record;
}

MailRecord* CMailStore::FindMail(MailKey key, int page) {
    if (page != kMailPageInbox) {
        for (MailRecord& r : sentBox_)
            if (r.MailId == key.MailId) return &r;
        return nullptr;
    }
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &inbox_[it->second];
}

int CMailStore::IndexOf(MailKey key) const {
    auto it = index_.find(key);
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

bool CMailStore::DeleteMail(MailKey key, int page) {
    if (page != kMailPageInbox) {
        for (size_t i = 0; i < sentBox_.size(); ++i) {
            if (sentBox_[i].MailId != key.MailId) continue;
            // Filling the gap with the last record avoids shifting the rest but changes the box's
            // order; the test skips moving a record onto itself.
            if (i + 1 != sentBox_.size()) sentBox_[i] = std::move(sentBox_.back());
            sentBox_.pop_back();
            return true;
        }
        return false;
    }
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const size_t at = it->second;
    index_.erase(it);
    // Deleting position 1 of 4 moves the record at 3 into 1, so that record's key must then map to
    // 1. When the last record itself is deleted, nothing moves.
    if (at + 1 != inbox_.size()) {
        inbox_[at] = std::move(inbox_.back());
        index_[MailKey{inbox_[at].MailId, inbox_[at].IsSystem}] = at;
    }
    inbox_.pop_back();
    return true;
}

bool CMailStore::SetMailBody(uint32_t id, const char* text, uint8_t isSystem, int page) {
    MailRecord* r = FindMail({id, isSystem}, page);
    if (!r) return false;
    // Null text still stores an empty body, which counts as fetched, unlike a body that was never
    // set.
    r->Body = text ? text : "";
    r->MailFlags |= kMailRead;
    return true;
}

bool CMailStore::SetMailAttachments(uint32_t id, const uint8_t* bytes, uint16_t length, uint8_t isSystem, int page) {
    MailRecord* r = FindMail({id, isSystem}, page);
    if (!r) return false;
    // Null bytes give an empty range whatever the length says.
    r->Attachments.assign(bytes, bytes + (bytes ? length : 0));
    // System mail keeps its JSON text with a terminator.
    if (isSystem) r->Attachments.push_back(0);
    r->AttachLength = length;
    return true;
}

bool CMailStore::SetMailUrl(uint32_t id, const char* text, uint8_t isSystem, int page) {
    MailRecord* r = FindMail({id, isSystem}, page);
    if (!r) return false;
    r->MailUrl = text ? text : "";
    return true;
}

bool CMailStore::HasUnreadMail() const {
    for (const MailRecord& r : inbox_)
        if (!(r.MailFlags & kMailRead)) return true;
    return false;
}

void CMailStore::SortMail(int page) {
    std::vector<MailRecord>& box = page == kMailPageInbox ? inbox_ : sentBox_;
    const int column = sortColumn;
    const bool descending = sortDescending;
    // Equal records compare false in both directions, so the stable sort leaves ties in their
    // earlier order.
    std::stable_sort(box.begin(), box.end(), [column, descending](const MailRecord& a, const MailRecord& b) {
        int order = 0;
        if (column == 0) order = a.SendTime < b.SendTime ? -1 : a.SendTime > b.SendTime ? 1 : 0;
        else order = std::strcmp(column == 1 ? a.Subject : a.Sender, column == 1 ? b.Subject : b.Sender);
        return descending ? order > 0 : order < 0;
    });
    if (page != kMailPageInbox) return;
    // Sorting can change every position, so the whole index is rebuilt.
    index_.clear();
    for (size_t i = 0; i < inbox_.size(); ++i) index_[MailKey{inbox_[i].MailId, inbox_[i].IsSystem}] = i;
}
