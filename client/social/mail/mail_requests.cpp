// The mailbox's requests over the request index's field lists, and the mail itself, whose length
// follows its body and copy names.
#include "client/social/mail/mail_requests.h"

#include <array>
#include <cstring>
#include <string_view>

#include "client/app/settings/login_state.h"
#include "client/data/strings/string_tables.h"
#include "client/social/mail/mail_messages.h"
#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"
#include "engine/charset/charset.h"

namespace {
constexpr int kSendMailOutId = 256;
// Equals 50 names of 32 bytes with one separator each: 50 * 33.
constexpr size_t kCopyFieldBytes = 1650;
constexpr size_t kCopyNameBytes = 32;
// Offsets of a sent mail.
constexpr size_t kReceiverAt = 6, kCopyCountAt = 39, kSubjectAt = 80, kBodyAt = 159;
constexpr int kNoGiftCodeText = 3984;

// The 32 reserved bytes of the normal mail's requests.
const std::array<uint8_t, 32> kReserved{};
// A view of kReserved, which must therefore have static lifetime as well and be defined first.
const std::span<const uint8_t> kReservedBlock(kReserved);
}  // namespace

// For "ab;;cd" the result is a count of 2 and 6 packed bytes, "ab" and "cd" each with its zero.
// Spaces are not trimmed and repeated names are kept. A null list gives no names.
MailCopyNames ParseCopyNames(const char* copyList) {
    MailCopyNames out;
    if (!copyList) return out;
    char field[kCopyFieldBytes + 1] = {};
    CopyCharsN(field, copyList, static_cast<int>(kCopyFieldBytes));
    std::string_view rest(field);
    while (out.count < uint32_t(kMailMaxCopyNames)) {
        const size_t semicolon = rest.find(';');
        const std::string_view name = rest.substr(0, semicolon);
        // A name that is too long is dropped whole, not cut, and takes none of the 50 places.
        if (!name.empty() && name.size() <= kCopyNameBytes) {
            out.packed.append(name);
            out.packed.push_back('\0');
            ++out.count;
        }
        // Must come before the prefix is removed: npos + 1 wraps to 0, so the rest would not
        // shrink and its last name would be read again.
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return out;
}

bool SendMail(const char* subject, const char* receiver, const char* copyList, const char* body) {
    const MailCopyNames copies = ParseCopyNames(copyList);
    // The body's length fixes both the message size and the place of the copy names, so it is
    // computed first, with the same limit as the textz call below. A body of 10 bytes takes 11;
    // the names then start at 170, and 12 packed bytes make a message of 182.
    const size_t bodyBytes = RequestTextLength(body ? body : "", kMailBodyBytes - 1) + 1;
    RequestWriter writer(kSendMailOutId, int64_t(kBodyAt + bodyBytes + copies.packed.size()));
    writer.name32(kReceiverAt, receiver ? receiver : "");
    writer.u32(kCopyCountAt, copies.count);
    writer.textz(kSubjectAt, subject ? subject : "", kMailSubjectBytes);
    writer.textz(kBodyAt, body ? body : "", kMailBodyBytes - 1);
    writer.bytes(kBodyAt + bodyBytes, copies.packed.data(), copies.packed.size());
    return SendRequest(writer);
}

bool SendMailKeepingCopy(const SentMailFields& fields, bool keepCopy) {
    if (!SendMail(fields.subject, fields.receiver, fields.copyList, fields.body)) return false;
    MailArchiveSave saved;
    // The copy is written after the mail was handed on, so a failed send leaves no file. A failed
    // save shows no line and does not change the result.
    if (keepCopy && SaveSentMail(fields, &saved)) ShowMailLine(MailSavedLine(saved).c_str());
    return true;
}

void SendMailListRequest(const char* ownName) {
    // The field is a local array and the request gets a view of it, so it must stay alive until
    // the call returns. A null name is sent as an empty one.
    const auto name = RequestTextField<33>(ownName ? ownName : "");
    SendFixedRequest(kMailListLayout, {0u, std::span<const uint8_t>(name)});
}
// This and the other normal mail requests by id differ in their layout alone.
void SendMailReadRequest(uint32_t mailId) { SendFixedRequest(kMailReadLayout, {0u, 0u, kReservedBlock, mailId}); }
void SendMailDeleteRequest(uint32_t mailId) { SendFixedRequest(kMailDeleteLayout, {0u, 0u, kReservedBlock, mailId}); }
void SendMailTakeRequest(uint32_t mailId) { SendFixedRequest(kMailTakeLayout, {0u, 0u, kReservedBlock, mailId}); }
void SendMailPendingRequest(uint32_t pending) { SendFixedRequest(kMailPendingLayout, {0u, 0u, kReservedBlock, pending}); }
void SendBlacklistAdd(const char* name) {
    const auto field = RequestTextField<33>(name ? name : "");
    SendFixedRequest(kBlacklistAddLayout, {0u, 0u, kReservedBlock, std::span<const uint8_t>(field)});
}
void SendBlacklistRemove(const char* name) {
    const auto field = RequestTextField<33>(name ? name : "");
    SendFixedRequest(kBlacklistRemoveLayout, {0u, 0u, kReservedBlock, std::span<const uint8_t>(field)});
}
void SendMailZeroRequest() { SendFixedRequest(kMailZeroLayout, {0u, 0u, kReservedBlock}); }
void SendMailOwnNameRequest(const char* ownName) {
    const auto name = RequestTextField<33>(ownName ? ownName : "");
    SendFixedRequest(kMailOwnNameLayout, {0u, std::span<const uint8_t>(name)});
}
void SendSystemMailListRequest() { SendFixedRequest(kSystemMailListLayout, {}); }
// System mail requests carry the id without the reserved block.
void SendSystemMailReadRequest(uint32_t mailId) { SendFixedRequest(kSystemMailReadLayout, {mailId}); }
void SendSystemMailTakeRequest(uint32_t mailId) { SendFixedRequest(kSystemMailTakeLayout, {mailId}); }
void SendSystemMailDeleteRequest(uint32_t mailId) { SendFixedRequest(kSystemMailDeleteLayout, {mailId}); }

void RequestBothMailLists() {
    SendMailListRequest(GetLoginState().EnteredName());
    SendSystemMailListRequest();
}

// Null and empty codes are treated alike.
bool SendGiftCode(const char* code) {
    if (!code || !*code) {
        ShowMailLine(GetMsgString(kNoGiftCodeText));
        return false;
    }
    // The field's 64 bytes include the zero, which leaves 63 for the code.
    const auto field = RequestTextField<64>(code);
    return SendFixedRequest(kGiftCodeLayout, {std::span<const uint8_t>(field)});
}
