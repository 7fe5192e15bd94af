// The mail messages: each is decoded whole through a MsgReader (fixed parts as field lists,
// counted entries and the tails of 61 and 416 checked against the message's end) and only then
// applied to the inbox. Subjects and bodies of player mail are masked by the word filter; system
// mail bodies are JSON read with a small nesting limit.
#include "client/social/mail/mail_messages.h"

#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/data/message/json_document.h"
#include "client/data/message/param_message.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/social/mail/mail_requests.h"
#include "client/social/mail/mail_store.h"
#include "client/social/mail/mail_window.h"
#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/stage/net/message_fields.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"
#include "engine/util/client_utils.h"

using veyrun::message::ParamMessage;

namespace {

constexpr int kMailIconWindow = 3351;
// ReplaceTextToken passes this kind to ParseTokenId, so a field holding a token of another kind
// stays as it came.
constexpr int kStringTokenKind = 4;
// A mailbox this full is told so.
constexpr uint32_t kFullMailboxWarning = 90;
// Text ids of the client's string table. SystemText looks them up when a line is shown, so none is
// held here as text.
constexpr int kSentText = 217, kMailboxFullText = 222, kBodyFailedText = 223, kNoSuchReceiverText = 221;
// Indexed by result - 1, so result 2 takes text 219. FormatMsgString puts the receiver's name into
// it.
constexpr int kResultTexts[3] = {218, 219, 220};  // results 1 to 3, with the name
constexpr int kItemLimitText = 3823, kFailedText = 758;
// JSON documents of system mail nest no deeper than this.

void SystemText(int textId) { ShowMailLine(GetMsgString(textId)); }


// A sender or subject that is a text token (kind 4) becomes that text, cut to `limit` bytes.
void ReplaceTextToken(char* field, size_t size, int limit) {
    // A field that is no token returns here unchanged, so callers can pass each sender and subject
    // through without testing it first.
    int id = 0;
    if (!ParamMessage::ParseTokenId(field, kStringTokenKind, &id)) return;
    std::string text = GetMsgString(id);
    // One byte more than limit, all zero, so the cut text still ends when the copy fills all limit
    // bytes. The cut is made here because size is the room in the field, which may be larger than
    // the length wanted.
    std::vector<char> cut(static_cast<size_t>(limit) + 1, '\0');
    StrCopyN(cut.data(), text.c_str(), limit);
    CopyMessageText(field, size, std::string_view(cut.data()));
}

// A body as the player reads it: a parameterised message rendered, else the text as it came.
std::string RenderBody(std::string_view text) {
    // The view need not end in a zero byte, and Parse takes a C string, so the text is copied
    // first.
    const std::string copy(text);
    // Both paths write into this buffer of kMailBodyBytes, and the returned string ends at its
    // first zero. A rendered body therefore has at most 4,095 bytes, which is also the limit for a
    // sent body.
    std::vector<char> out(kMailBodyBytes, '\0');
    if (const ParamMessage* m = ParamMessage::Parse(copy.c_str())) {
        ParamMessage::BuildText(m, out.data(), out.size());
        return out.data();
    }
    CopyMessageText(out.data(), out.size(), text);
    return out.data();
}

// ---- the messages' records ----

#define VR_MAIL_RESULT_FIELDS(F, R) F(U16, result, 6, 1)
// The field list gives type, name and offset from the start of the message. The name is text and
// stands outside the list: DecodeMailResult reads it at offset 10.
struct MailResultRecord {
    VR_MAIL_RESULT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    char name[33] = {};
};

// The pending value ends at byte 14, where the entries start (kMailEntryAt).
#define VR_MAIL_LIST_FIELDS(F, R) F(U32, count, 6, 1) F(U32, pending, 10, 1)
// One shape for normal and system mail headers. The subject has room for the longer system
// subject; normal mail fills at most 64 bytes of it. System entries carry no sender, so that
// member stays empty for them.
struct MailHeader {
    uint32_t id = 0;
    char sender[33] = {};
    char subject[129] = {};
    uint32_t sendTime = 0, expireTime = 0, flags = 0;
    uint16_t attachLength = 0;
};
struct MailListRecord {
    VR_MAIL_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<MailHeader> headers;
};
// An entry's last field is a 16-bit length at 114, which gives the size of 116. Entry 2, counted
// from 0, thus starts at 14 + 2 * 116 = 246.
constexpr size_t kMailEntryAt = 14, kMailEntrySize = 116;

// The attachment length ends at byte 124, where the attachment bytes begin. The body follows them,
// so its place depends on this value.
#define VR_MAIL_READ_FIELDS(F, R) F(U16, result, 6, 1) F(U32, id, 8, 1) F(U16, attachLength, 122, 1)
struct MailReadRecord {
    VR_MAIL_READ_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<uint8_t> attachments;
    std::string body;
};
constexpr size_t kMailAttachmentsAt = 124;

// Here the id comes before the result, the reverse of MailReadRecord and MailIdResultRecord.
#define VR_MAIL_DELETED_FIELDS(F, R) F(U32, id, 6, 1) F(U16, result, 10, 1)
struct MailDeletedRecord {
    VR_MAIL_DELETED_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
#define VR_MAIL_NOTIFY_FIELDS(F, R) F(U32, count, 6, 1)
struct MailNotifyRecord {
    VR_MAIL_NOTIFY_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
#define VR_MAIL_CODE_FIELDS(F, R) F(U16, code, 2, 1)
struct MailCodeRecord {
    VR_MAIL_CODE_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};
// The gap between id and send time holds the two texts: the sender at 16 (33 bytes) and the
// subject at 49 (65 bytes), which ends at 114. DecodeMailDetail reads both.
#define VR_MAIL_DETAIL_FIELDS(F, R)                                                                    \
    F(U16, result, 6, 1) F(U32, pending, 8, 1) F(U32, id, 12, 1) F(U32, sendTime, 114, 1)              \
    F(U32, expireTime, 118, 1) F(U32, flags, 122, 1) F(U16, attachLength, 126, 1)
struct MailDetailRecord {
    VR_MAIL_DETAIL_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    char sender[33] = {};
    char subject[129] = {};
};
// Serves messages 388 and 414. Only 388 has its ids decoded; for 414 the vector stays empty
// whatever the count says.
#define VR_MAIL_COUNT_FIELDS(F, R) F(U32, count, 2, 1)
struct MailCountRecord {
    VR_MAIL_COUNT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<uint32_t> ids;
};
#define VR_SYSTEM_MAIL_LIST_FIELDS(F, R) F(U16, count, 2, 1)
struct SystemMailListRecord {
    VR_SYSTEM_MAIL_LIST_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::vector<MailHeader> headers;
};
// The entries follow the 16-bit count at 2 directly. An entry ends with its 16-bit attachment
// length at 144, hence 146 bytes.
constexpr size_t kSystemEntryAt = 4, kSystemEntrySize = 146;
#define VR_MAIL_BODY_FIELDS(F, R) F(U16, result, 2, 1) F(U32, id, 4, 1) F(U16, length, 8, 1)
struct MailBodyRecord {
    VR_MAIL_BODY_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
    std::string json;
};
constexpr size_t kMailJsonAt = 10;
// Serves both the take result (417) and the system mail deletion (418), which share this layout.
#define VR_MAIL_ID_RESULT_FIELDS(F, R) F(U16, result, 2, 1) F(U32, id, 4, 1)
struct MailIdResultRecord {
    VR_MAIL_ID_RESULT_FIELDS(VR_MSG_MEMBER, VR_MSG_RECORD_MEMBER)
};

}  // namespace

// Each list is expanded twice, for the struct's members and here for the decoder, so a field is
// moved or added in the list alone. The constants for the parts behind the fixed fields, such as
// kMailEntryAt, must then be adjusted by hand.
VR_MESSAGE_FIELDS(MailResultRecord, VR_MAIL_RESULT_FIELDS)
VR_MESSAGE_FIELDS(MailListRecord, VR_MAIL_LIST_FIELDS)
VR_MESSAGE_FIELDS(MailReadRecord, VR_MAIL_READ_FIELDS)
VR_MESSAGE_FIELDS(MailDeletedRecord, VR_MAIL_DELETED_FIELDS)
VR_MESSAGE_FIELDS(MailNotifyRecord, VR_MAIL_NOTIFY_FIELDS)
VR_MESSAGE_FIELDS(MailCodeRecord, VR_MAIL_CODE_FIELDS)
VR_MESSAGE_FIELDS(MailDetailRecord, VR_MAIL_DETAIL_FIELDS)
VR_MESSAGE_FIELDS(MailCountRecord, VR_MAIL_COUNT_FIELDS)
VR_MESSAGE_FIELDS(SystemMailListRecord, VR_SYSTEM_MAIL_LIST_FIELDS)
VR_MESSAGE_FIELDS(MailBodyRecord, VR_MAIL_BODY_FIELDS)
VR_MESSAGE_FIELDS(MailIdResultRecord, VR_MAIL_ID_RESULT_FIELDS)

namespace {

// ---- decoders ----

void DecodeMailResult(MsgReader& r, MailResultRecord& o) {
    DecodeMessageFields(r, o);
    CopyMessageText(o.name, r.name(10, 33, "name"));
}

// Reads the fixed fields first because the entry count comes from them. The range is checked
// against the message before the vector is sized, so a count that the message cannot hold
// allocates nothing.
void DecodeMailList(MsgReader& r, MailListRecord& o) {
    DecodeMessageFields(r, o);
    const RecordRange entries = r.records(kMailEntryAt, o.count, kMailEntrySize, "entries");
    if (!r.ok()) return;
    o.headers.resize(entries.count);
    for (size_t i = 0; i < entries.count; ++i) {
        const size_t at = entries.at(i);
        MailHeader& h = o.headers[i];
        h.id = r.u32(at, "mail id");
        CopyMessageText(h.sender, r.name(at + 4, 33, "sender"));
        // The limit of 65 is given because the member is larger: a normal subject keeps at most 64
        // bytes and its zero. The source field runs from 37 to 102, where the send time starts.
        CopyMessageText(h.subject, 65, r.name(at + 37, 65, "subject"));
        h.sendTime = r.u32(at + 102, "send time");
        h.expireTime = r.u32(at + 106, "expiry");
        h.flags = r.u32(at + 110, "flags");
        h.attachLength = r.u16(at + 114, "attachment length");
    }
}

// Three parts in a row: fixed fields, attachment bytes, body. With an attachment length of 20 the
// body starts at 144, and a body of 5 bytes needs a message of at least 150 bytes, since its zero
// stands at 149.
void DecodeMailRead(MsgReader& r, MailReadRecord& o) {
    DecodeMessageFields(r, o);
    const StageMessage bytes = r.span(kMailAttachmentsAt, o.attachLength, "attachments");
    const size_t bodyAt = kMailAttachmentsAt + o.attachLength;
    const std::string_view body = r.text(bodyAt, "body");
    // The body ends with its zero inside the message: a message cut inside it is no message.
    if (r.ok() && bodyAt + body.size() >= r.size()) r.Fail(bodyAt + body.size(), "body");
    // The record's attachments and body are filled only after all checks have passed.
    if (!r.ok()) return;
    o.attachments.assign(bytes.begin(), bytes.end());
    o.body.assign(body);
}

// Decodes a single header of normal mail. The limits of 32 and 64 count the zero byte.
void DecodeMailDetail(MsgReader& r, MailDetailRecord& o) {
    DecodeMessageFields(r, o);
    // Copied as plain text: at most 31 and 63 bytes.
    CopyMessageText(o.sender, 32, r.name(16, 33, "sender"));
    CopyMessageText(o.subject, 64, r.name(49, 65, "subject"));
}

// The ids are 4 bytes each from offset 6, so a count of 3 takes bytes 6 to 17.
void DecodeMailsDropped(MsgReader& r, MailCountRecord& o) {
    DecodeMessageFields(r, o);
    const RecordRange ids = r.records(6, o.count, 4, "mail ids");
    if (!r.ok()) return;
    for (size_t i = 0; i < ids.count; ++i) o.ids.push_back(r.u32(ids.at(i), "mail id"));
}

// Works like DecodeMailList, but the entry has another order: both times come before the subject,
// and there is no sender.
void DecodeSystemMailList(MsgReader& r, SystemMailListRecord& o) {
    DecodeMessageFields(r, o);
    const RecordRange entries = r.records(kSystemEntryAt, o.count, kSystemEntrySize, "entries");
    if (!r.ok()) return;
    o.headers.resize(entries.count);
    for (size_t i = 0; i < entries.count; ++i) {
        const size_t at = entries.at(i);
        MailHeader& h = o.headers[i];
        h.id = r.u32(at, "mail id");
        h.sendTime = r.u32(at + 4, "send time");
        h.expireTime = r.u32(at + 8, "expiry");
        CopyMessageText(h.subject, r.name(at + 12, 128, "subject"));
        h.flags = r.u32(at + 140, "flags");
        h.attachLength = r.u16(at + 144, "attachment length");
    }
}

// The JSON text is taken by its length and needs no zero byte behind it.
void DecodeMailBody(MsgReader& r, MailBodyRecord& o) {
    DecodeMessageFields(r, o);
    const StageMessage json = r.span(kMailJsonAt, o.length, "json");
    if (r.ok()) o.json.assign(reinterpret_cast<const char*>(json.data()), json.size());
}

// ---- what the messages do ----

void AfterHeaders(CStageProc& proc, SocialRecords& social, uint32_t count) {
    // Runs after the headers are stored, since the list and the icon are built from the store. The
    // count is that of the one message just applied: 89 entries show no line, 90 show text 222.
    UpdateOpenMailList(proc, social, MailListUpdate::SelectFirst);
    UpdateMailIcon(proc, social);
    if (count >= kFullMailboxWarning) SystemText(kMailboxFullText);
}

// The order matters: tokens are replaced first so that the word filter sees the text the player
// will read, and the mail is stored last, with its subject already masked. The closing 0 marks
// normal mail; system mail is stored with 1, and the two are looked up by id and this kind
// together.
void StoreNormalHeader(CMailStore& store, MailHeader& h) {
    ReplaceTextToken(h.sender, sizeof h.sender, 32);
    ReplaceTextToken(h.subject, 65, 64);
    FilterBannedWords(h.subject, true, false);
    store.AddOrUpdateMail(h.id, h.sender, h.subject, h.sendTime, h.flags, h.attachLength,
                          static_cast<int32_t>(h.expireTime), 0);
}

// Results 1 to 3 name the receiver; all others except 0 show text 221. The outcome is shown even
// when there are no social records, in which case just the send time is not noted.
void OnMailResult(CStageProc& proc, StageMessage message) {
    DecodeThenApply<MailResultRecord>(message, DecodeMailResult, [&](const MailResultRecord& o) {
        if (o.result == 0) {
            SystemText(kSentText);
            if (SocialRecords* social = SocialRecordsOf(proc)) social->mail.lastSendTick = ClockTickCount();
        } else if (o.result >= 1 && o.result <= 3) {
            char line[512];
            FormatMsgString(line, sizeof line, kResultTexts[o.result - 1], o.name);
            ShowMailLine(line);
        } else {
            SystemText(kNoSuchReceiverText);
        }
    });
}

// Adds or updates the headers of the message and removes none. The pending value is kept because
// OnMailDeleted sends it back once a place is free. The record is taken as non-const, since
// StoreNormalHeader rewrites the texts in place.
void OnMailList(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailListRecord>(message, DecodeMailList, [&](MailListRecord& o) {
        social->mail.pending = o.pending;
        for (MailHeader& h : o.headers) StoreNormalHeader(social->mail, h);
        AfterHeaders(proc, *social, o.count);
    });
}

void OnMailRead(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailReadRecord>(message, DecodeMailRead, [&](const MailReadRecord& o) {
        if (o.result != 0) return;
        CMailStore& store = social->mail;
        // The mail can have been deleted between the request and this answer; the answer is then
        // dropped.
        if (!store.FindMail({o.id, 0})) return;
        // The cast loses nothing, as the size came from a 16-bit field.
        store.SetMailAttachments(o.id, o.attachments.data(), static_cast<uint16_t>(o.attachments.size()), 0);
        // Rendered before filtering, so that texts filled in by a parameterised message are masked
        // too. The filter works in place on the string's own buffer.
        std::string body = RenderBody(o.body);
        FilterBannedWords(body.data(), true, false);
        store.SetMailBody(o.id, body.c_str(), 0);
        const MailKey key{o.id, 0};
        ReshowSelectedMail(proc, *social, &key);
        // Must follow SetMailBody: the icon stands for mails whose body has not been fetched, and
        // this one has just got its body.
        UpdateMailIcon(proc, *social);
    });
}

// Nothing is removed when the request is sent, so a refused deletion leaves the mail in the list.
// The list and icon are updated after DeleteMail because they read the store.
void OnMailDeleted(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailDeletedRecord>(message, DecodeMessageFields<MailDeletedRecord>, [&](const MailDeletedRecord& o) {
        if (o.result != 0) return;
        social->mail.DeleteMail({o.id, 0});
        UpdateOpenMailList(proc, *social, MailListUpdate::FirstAfterDeletion);
        UpdateMailIcon(proc, *social);
        // The server held mail back: the freed place lets it come.
        if (social->mail.pending != 0) SendMailPendingRequest(social->mail.pending);
    });
}

void OnMailNotify(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailNotifyRecord>(message, DecodeMessageFields<MailNotifyRecord>, [&](const MailNotifyRecord& o) {
        // A count of 0 leaves the icon as it is and does not hide it.
        if (o.count > 0) ShowMailIcon(proc, *social, true);
    });
}

// The message tells only that mail came, so nothing is decoded. The icon is shown directly and not
// through UpdateMailIcon, because the store does not hold the new mail yet and could answer that
// nothing is unread.
void OnMailArrived(CStageProc& proc, StageMessage) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    social->mail.refreshNeeded = true;
    ShowMailIcon(proc, *social, true);
}

void OnMailSendResult(CStageProc&, StageMessage message) {
    DecodeThenApply<MailCodeRecord>(message, DecodeMessageFields<MailCodeRecord>, [&](const MailCodeRecord& o) {
        // Code 0 is silent, 21 shows text 3823 and the rest show 758.
        if (o.code != 0) SystemText(o.code == 21 ? kItemLimitText : kFailedText);
    });
}

void OnMailDetail(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailDetailRecord>(message, DecodeMailDetail, [&](MailDetailRecord& o) {
        if (o.result != 0) return;
        // The record is turned into a MailHeader so that one mail passes through the same token
        // and filter steps as a whole list.
        MailHeader h;
        h.id = o.id;
        // The arrays have the same sizes in both structs (33 and 129). The byte count comes from
        // the target, so a change to one struct must be made in the other.
        std::memcpy(h.sender, o.sender, sizeof h.sender);
        std::memcpy(h.subject, o.subject, sizeof h.subject);
        h.sendTime = o.sendTime;
        h.expireTime = o.expireTime;
        h.flags = o.flags;
        h.attachLength = o.attachLength;
        StoreNormalHeader(social->mail, h);
        social->mail.pending = o.pending;
        // The selection is kept, unlike after a full list, so a mail that comes in while the
        // player is reading does not move them to another one.
        UpdateOpenMailList(proc, *social, MailListUpdate::KeepSelection);
        UpdateMailIcon(proc, *social);
        if (o.pending != 0) SystemText(kMailboxFullText);
    });
}

void OnMailsDropped(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailCountRecord>(message, DecodeMailsDropped, [&](const MailCountRecord& o) {
        // All the mails are deleted before the window and icon are updated once. Both lists are
        // then requested again.
        for (uint32_t id : o.ids) social->mail.DeleteMail({id, 0});
        UpdateOpenMailList(proc, *social, MailListUpdate::FirstAfterDeletion);
        UpdateMailIcon(proc, *social);
        RequestBothMailLists();
    });
}

void OnMailCount(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    // Uses the plain field decoder, not DecodeMailsDropped, so no ids are expected behind the
    // count.
    DecodeThenApply<MailCountRecord>(message, DecodeMessageFields<MailCountRecord>, [&](const MailCountRecord& o) {
        if (o.count > 0) ShowMailIcon(proc, *social, true);
    });
}

void OnSystemMailList(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<SystemMailListRecord>(message, DecodeSystemMailList, [&](SystemMailListRecord& o) {
        for (MailHeader& h : o.headers) {
            // The member holds 129 bytes, so 127 bytes of text and the zero fit. The word filter
            // is not applied to system mail, and the sender is a fixed text because the entries
            // carry none.
            ReplaceTextToken(h.subject, sizeof h.subject, 127);
            social->mail.AddOrUpdateMail(h.id, "System", h.subject, h.sendTime, h.flags, h.attachLength,
                                         static_cast<int32_t>(h.expireTime), 1);
        }
        AfterHeaders(proc, *social, o.count);
    });
}

void OnMailBody(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailBodyRecord>(message, DecodeMailBody, [&](const MailBodyRecord& o) {
        Json::Value doc;
        // The check for an object is needed as well as the parse: a text such as [1] is valid
        // JSON, but the lookups by name below work on objects.
        if (o.result != 0 || !ParseJsonDocument(o.json, &doc) || !doc.isObject()) {
            SystemText(kBodyFailedText);
            return;
        }
        CMailStore& store = social->mail;
        if (!store.FindMail({o.id, 1})) return;
        // On a non-const value the lookup adds a null member when the name is absent, so isNull
        // covers both a missing and a null "attach". The mail's attachments are then left
        // untouched.
        const Json::Value& attach = doc["attach"];
        if (!attach.isNull()) {
            Json::StreamWriterBuilder writer;
            // An empty indentation makes the writer put the whole value on one line.
            writer["indentation"] = "";
            const std::string compact = Json::writeString(writer, attach);
            // SetMailAttachments takes a 16-bit length. Without this limit a size of 65,540 would
            // wrap to 4 in the cast.
            const size_t n = std::min<size_t>(compact.size(), UINT16_MAX);
            store.SetMailAttachments(o.id, reinterpret_cast<const uint8_t*>(compact.data()), static_cast<uint16_t>(n), 1);
        }
        const Json::Value& content = doc["content"];
        // Content that is missing or not a string is stored as an empty body, and no error line is
        // shown.
        store.SetMailBody(o.id, RenderBody(content.isString() ? content.asString() : std::string()).c_str(), 1);
        const Json::Value& url = doc["url"];
        store.SetMailUrl(o.id, url.isString() ? url.asCString() : "", 1);
        ReshowSelectedMail(proc, *social, nullptr);
        UpdateMailIcon(proc, *social);
    });
}

void OnMailTakeResult(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailIdResultRecord>(message, DecodeMessageFields<MailIdResultRecord>, [&](const MailIdResultRecord& o) {
        if (o.result != 0) {
            SystemText(o.result == 21 ? kItemLimitText : kFailedText);
            return;
        }
        // The mail may be gone by now, hence the test. The flag is set on the stored record
        // itself, before the selected mail is shown again, so that the display reads the new
        // state.
        if (MailRecord* r = social->mail.FindMail({o.id, 1})) r->MailFlags |= kMailTaken;
        const MailKey key{o.id, 1};
        ReshowSelectedMail(proc, *social, &key);
        UpdateMailIcon(proc, *social);
    });
}

// The counterpart of OnMailDeleted for system mail, with kind 1 in the key. It sends no pending
// request.
void OnSystemMailDeleted(CStageProc& proc, StageMessage message) {
    SocialRecords* social = SocialRecordsOf(proc);
    if (!social) return;
    DecodeThenApply<MailIdResultRecord>(message, DecodeMessageFields<MailIdResultRecord>, [&](const MailIdResultRecord& o) {
        if (o.result != 0) return;
        social->mail.DeleteMail({o.id, 1});
        UpdateOpenMailList(proc, *social, MailListUpdate::FirstAfterDeletion);
        UpdateMailIcon(proc, *social);
    });
}

void OnMailBoxState(CStageProc&, StageMessage message) {
    DecodeThenApply<MailCodeRecord>(message, DecodeMessageFields<MailCodeRecord>, [&](const MailCodeRecord& o) {
        // Indexed by the code itself. Entry 0 just fills the place, as code 0 returns before the
        // lookup. Code 4 shows text 3987, codes 1 and 6 share 3985, and codes from 7 up show 758.
        static constexpr int kTexts[7] = {0, 3985, 3988, 3986, 3987, 1612, 3985};
        if (o.code == 0) return;
        SystemText(o.code < 7 ? kTexts[o.code] : kFailedText);
    });
}

// The mail rows of the message list: id, handler and the minimum length (the fixed part).
struct MailHandlerRow {
    int id;
    MessageHandlerFn handler;
    // Covers the fixed part alone; counted entries and tails are checked by the decoders.
    size_t minLength;
};
// Row 59 needs 43 bytes because its name, at 10 with 33 bytes, lies behind the field list. For 387
// the list's end is enough, since both texts lie before its last field.
const MailHandlerRow kMailHandlers[] = {
    {59, OnMailResult, 43},
    {60, OnMailList, MsgFields<MailListRecord>::kEnd},
    {61, OnMailRead, kMailAttachmentsAt},
    {62, OnMailDeleted, MsgFields<MailDeletedRecord>::kEnd},
    {63, OnMailNotify, MsgFields<MailNotifyRecord>::kEnd},
    {65, OnMailArrived, 2},
    {386, OnMailSendResult, MsgFields<MailCodeRecord>::kEnd},
    {387, OnMailDetail, MsgFields<MailDetailRecord>::kEnd},
    {388, OnMailsDropped, MsgFields<MailCountRecord>::kEnd},
    {414, OnMailCount, MsgFields<MailCountRecord>::kEnd},
    {415, OnSystemMailList, MsgFields<SystemMailListRecord>::kEnd},
    {416, OnMailBody, kMailJsonAt},
    {417, OnMailTakeResult, MsgFields<MailIdResultRecord>::kEnd},
    {418, OnSystemMailDeleted, MsgFields<MailIdResultRecord>::kEnd},
    {419, OnMailBoxState, MsgFields<MailCodeRecord>::kEnd},
};

}  // namespace

void ShowMailLine(const char* text) { UiWindowLogic().AddSystemMessage(text, kSystemLineKind); }

void RegisterMailMessageHandlers() {
    for (const MailHandlerRow& row : kMailHandlers) RegisterMessageHandler(row.id, row.handler, static_cast<int>(row.minLength));
}

void ShowMailIcon(CStageProc& proc, SocialRecords& social, bool show) {
    CWndManagerEx* windows = proc.wndManager_;
    // An old icon is destroyed before a new one is made, so repeated calls with show do not pile
    // up windows.
    if (social.mail.iconHandle && windows) windows->DestroyWnd(social.mail.iconHandle);
    // Cleared even when there is no window manager or the new window cannot be made, so no stale
    // handle is left for the next call to destroy.
    social.mail.iconHandle = 0;
    CWndBase* icon = show && windows ? windows->CreateWnd(kMailIconWindow, 0, 0, nullptr) : nullptr;
    if (icon) social.mail.iconHandle = icon->handle;
    // The icon's place in the chat windows' layout: just above the chat window's top edge, at
    // the layout's left. (Stacking the chat-room windows beside it comes with those windows.)
    CWndBase* chat = icon ? windows->GetWnd(GetLua().GetGlobalNumber("WND_CHAT")) : nullptr;
    if (chat) {
        // With the chat window's top at 600 and a channel size of 0, y is 582 and the icon goes to
        // 581; with another size it goes to 595. Without a chat window the icon stays at 0, 0,
        // where it was made.
        const int y = chat->top - (GetLua().GetGlobalInt("SYSTEM_CHANNEL_SIZE") == 0 ? 18 : 4);
        icon->MoveTo(153, y - 1);
    }
}

void UpdateMailIcon(CStageProc& proc, SocialRecords& social) { ShowMailIcon(proc, social, social.mail.HasUnreadMail()); }
