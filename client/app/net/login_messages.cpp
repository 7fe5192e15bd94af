// Requests, records and decoders of the login and character server conversation.
#include "client/app/net/login_messages.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "client/app/net/device_fingerprint.h"
#include "engine/charset/charset.h"
#include "engine/core/keys.h"
#include "engine/core/path.h"
#include "engine/crypto/blowfish.h"
#include "engine/crypto/digest.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "engine/util/user_files.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Request descriptors

enum class LoginFieldKind : uint8_t {
    U8,
    U16,
    U32,
    Text,   // text[width]: whole characters within width - 1 bytes and a zero
    Md5,    // md5hex[33] of a text; 33 zero bytes for a null text
    Bytes,  // raw bytes, at most width (0: as many as given)
};

// Offsets count from the start of the body, whose first two bytes hold the message id, so the
// first field sits at offset 2. Only Text and Bytes use width; the number kinds and Md5 have sizes
// set by their kind.
struct LoginFieldDesc {
    uint16_t offset;
    LoginFieldKind kind;
    uint16_t width;
};

// Slots of fields beyond count are zero-filled and not used. BuildRequest refuses a call whose
// number of values differs from count, so a new field needs its row, a higher count and a matching
// value at the call.
struct RequestDesc {
    uint16_t id;
    // Includes the id: kWindowsVersion has 2 id bytes and a 4-byte number, so 6; kDeleteCharacter
    // has 2 + 1 + 33 = 36.
    uint16_t length;  // L of the fixed part
    std::array<LoginFieldDesc, 12> fields;
    uint8_t count;
};

// A value for one field, in the descriptor's order.
struct FieldValue {
    // The constructors are implicit so that braced lists at the Build* calls convert by
    // themselves. A uint8_t promotes to int and takes the constructor below, but a uint32_t would
    // fit both number constructors equally well and not compile, hence the uint64_t casts at the
    // calls.
    FieldValue(uint64_t n) : number(n) {}
    // Going through uint32_t keeps a negative int from being sign-extended into the upper half of
    // number.
    FieldValue(int n) : number(uint64_t(uint32_t(n))) {}
    FieldValue(const char* t) : text(t), isText(true) {}
    FieldValue(std::span<const uint8_t> b) : bytes(b) {}
    uint64_t number = 0;
    // Borrowed, like the span below: the text must outlive the BuildRequest call that reads it.
    const char* text = nullptr;
    bool isText = false;
    std::span<const uint8_t> bytes;
};

constexpr RequestDesc kWindowsVersion{17, 6, {{{2, LoginFieldKind::U32, 4}}}, 1};
// The fields leave gaps: the name ends at 41 and the language starts at 66 and ends at 70, with
// the last seven bytes at 77 to 83. No field writes the bytes between, so they stay as Init left
// them.
constexpr RequestDesc kCreateCharacter{3,
                                       84,
                                       {{{2, LoginFieldKind::U8, 1},
                                         {3, LoginFieldKind::U8, 1},
                                         {4, LoginFieldKind::U8, 1},
                                         {5, LoginFieldKind::U8, 1},
                                         {6, LoginFieldKind::U8, 1},
                                         {7, LoginFieldKind::U8, 1},
                                         {8, LoginFieldKind::Text, 33},
                                         {66, LoginFieldKind::U32, 4},
                                         {77, LoginFieldKind::Bytes, 7}}},
                                       9};
constexpr RequestDesc kDeleteCharacter{4, 36, {{{2, LoginFieldKind::U8, 1}, {3, LoginFieldKind::Md5, 33}}}, 2};
constexpr RequestDesc kCancelDelete{5, 3, {{{2, LoginFieldKind::U8, 1}}}, 1};
constexpr RequestDesc kEnterGame{6, 37, {{{2, LoginFieldKind::U8, 1}, {3, LoginFieldKind::U8, 1}, {4, LoginFieldKind::Md5, 33}}}, 3};
// Two hashes back to back: 2 + 33 = 35 starts the second, and 35 + 33 = 68 is the length.
constexpr RequestDesc kSetSecondPassword{7, 68, {{{2, LoginFieldKind::Md5, 33}, {35, LoginFieldKind::Md5, 33}}}, 2};
constexpr RequestDesc kChangeSecondPassword{9, 68, {{{2, LoginFieldKind::Md5, 33}, {35, LoginFieldKind::Md5, 33}}}, 2};
constexpr RequestDesc kRemoveSecondPassword{10, 35, {{{2, LoginFieldKind::Md5, 33}}}, 1};
// The picture starts at 137, which is also the fixed length, so its bytes lie wholly in the tail.
// The caller must pass the picture's size as tail or there is no room for them.
constexpr RequestDesc kFacePicture{
    11, 137, {{{2, LoginFieldKind::Text, 129}, {131, LoginFieldKind::U16, 2}, {133, LoginFieldKind::U32, 4}, {137, LoginFieldKind::Bytes, 0}}}, 4};
constexpr RequestDesc kRename{13, 36, {{{2, LoginFieldKind::U8, 1}, {3, LoginFieldKind::Text, 33}}}, 2};
constexpr RequestDesc kSecondName{14, 36, {{{2, LoginFieldKind::U8, 1}, {3, LoginFieldKind::Text, 33}}}, 2};
constexpr RequestDesc kCharacterLogo{21, 7, {{{2, LoginFieldKind::U8, 1}, {3, LoginFieldKind::U32, 4}}}, 2};

// Whole characters of the current set within width - 1 bytes, zero-filled to width.
std::string FixedText(const char* text, size_t width) {
    // The spare byte gives the copy room and is dropped by the resize, so the result is exactly
    // width bytes. A null text gives all zeros, and width 0 skips the copy because width - 1 would
    // wrap around.
    std::string field(width + 1, '\0');
    if (text && width > 0) StrCopyN(field.data(), text, int(width - 1));
    field.resize(width);
    return field;
}

// Numbers are cut to the field's size without a check. A write that does not fit is not reported
// here; BuildRequest asks the writer once, after the last field.
void WriteField(ByteWriter& out, const LoginFieldDesc& field, const FieldValue& value) {
    switch (field.kind) {
    case LoginFieldKind::U8: out.put8(field.offset, uint8_t(value.number)); break;
    case LoginFieldKind::U16: out.put16(field.offset, uint16_t(value.number)); break;
    case LoginFieldKind::U32: out.put32(field.offset, uint32_t(value.number)); break;
    case LoginFieldKind::Text: {
        std::string text = FixedText(value.text, field.width);
        out.putBytes(field.offset, text.data(), text.size());
        break;
    }
    case LoginFieldKind::Md5: {
        // Starts as 33 zero bytes and stays so for a null text. An empty text is hashed all the
        // same, so null and "" give different fields on the wire.
        char hex[2 * kMd5Size + 1] = {};
        if (value.text) {
            Md5Context md5;
            Md5Init(md5);
            Md5Update(md5, value.text, std::strlen(value.text));
            Md5FinalHex(md5, hex);
        }
        out.putBytes(field.offset, hex, sizeof hex);
        break;
    }
    case LoginFieldKind::Bytes: {
        size_t n = value.bytes.size();
        // A longer span is cut to the width, while a shorter one leaves the rest of the field
        // unwritten. Width 0 sets no limit here, so the length given to Init has to cover the
        // bytes.
        if (field.width) n = std::min<size_t>(n, field.width);
        out.putBytes(field.offset, value.bytes.data(), n);
        break;
    }
    }
}

// Builds a request from its descriptor; tail bytes extend the fixed length.
CSendPacket BuildRequest(const RequestDesc& desc, std::initializer_list<FieldValue> values, size_t tail = 0) {
    CSendPacket packet;
    // The tail is bounded before it is added to the length, so the sum fits the int that Init
    // takes.
    if (values.size() != desc.count || tail > size_t(kSendPacketMaxBody)) return packet;
    if (!packet.Init(desc.id, int(desc.length + tail))) return packet;
    ByteWriter out = packet.Writer();
    size_t i = 0;
    // Values are matched to fields by position alone, so the order at the call must be the
    // descriptor's order.
    for (const FieldValue& v : values) WriteField(out, desc.fields[i++], v);
    // By now packet has passed Init, so a new empty packet is returned to make ok() answer false
    // to the caller.
    if (!out.ok()) return CSendPacket();
    return packet;
}

// The three login requests share their fields at different offsets.
struct LoginLayout {
    uint16_t id;
    uint16_t fixedLength;     // L without adapter data and token
    uint16_t secretOffset;    // password or verification code (0: none)
    uint16_t secretWidth;
    uint16_t languageOffset;
    uint16_t adapterCountOffset;
    // Also decides whether BuildLogin writes the token at all.
    uint16_t tokenLengthOffset;  // 0: none
    uint16_t steamOffset;
    uint16_t fingerprintOffset;
    // The adapter bytes start here and the token, if the layout has one, follows them directly.
    uint16_t adapterOffset;
};
// From the account at 19 on, the fields join without gaps: 19 + 21 = 40, 40 + 33 = 73, 73 + 4 =
// 77, 77 + 4 = 81, 81 + 1 = 82, and 82 + 65 = 147, where the adapter bytes begin. Changing one
// width moves every later offset and the fixed length.
constexpr LoginLayout kAccountLoginLayout{2, 147, 40, 33, 73, 77, 0, 81, 82, 147};
constexpr LoginLayout kCodeLoginLayout{19, 627, 40, 513, 553, 557, 0, 561, 562, 627};
// The fixed length is one more than the adapter offset: with 100 adapter bytes and a 50-byte token
// the token ends at 268 and the length is 269, which leaves one byte after the token.
constexpr LoginLayout kTokenLoginLayout{20, 119, 0, 0, 40, 44, 48, 52, 53, 118};

// Builds all three login requests; the layout's zero offsets switch off the secret or the token.
// The secret is written as plain text here, and BuildAccountLogin enciphers it afterwards.
CSendPacket BuildLogin(const LoginLayout& layout, const LoginCommon& common, const char* account, const char* secret,
                       std::string_view token) {
    const size_t n = common.adapterData.size();
    const size_t tail = n + token.size();
    CSendPacket packet;
    if (tail > size_t(kSendPacketMaxBody) || !packet.Init(layout.id, int(layout.fixedLength + tail))) return CSendPacket();
    ByteWriter out = packet.Writer();
    out.putBytes(2, common.identityDigest, sizeof common.identityDigest);
    out.put8(18, 0);
    // 21 bytes hold at most 20 bytes of account name and a zero. Lower-casing works on this copy,
    // so the caller's text is not changed.
    std::string accountField = FixedText(account, 21);
    StrToLowerChars(accountField.data());
    out.putBytes(19, accountField.data(), accountField.size());
    // The token layout has no secret, so its caller can pass null.
    if (layout.secretOffset) {
        std::string secretField = FixedText(secret, layout.secretWidth);
        out.putBytes(layout.secretOffset, secretField.data(), secretField.size());
    }
    out.put32(layout.languageOffset, common.language);
    // The value is the size of the adapter data in bytes, not a number of adapters.
    out.put32(layout.adapterCountOffset, uint32_t(n));
    if (layout.tokenLengthOffset) out.put32(layout.tokenLengthOffset, uint32_t(token.size()));
    out.put8(layout.steamOffset, common.steamFlag);
    std::string fingerprint = FixedText(common.fingerprint, 65);
    out.putBytes(layout.fingerprintOffset, fingerprint.data(), fingerprint.size());
    out.putBytes(layout.adapterOffset, common.adapterData.data(), n);
    if (layout.tokenLengthOffset) out.putBytes(layout.adapterOffset + n, token.data(), token.size());  // zero follows
    if (!out.ok()) return CSendPacket();
    return packet;
}

// A request that could not be built gives 0 and sends nothing; otherwise the result is that of
// Send.
int SendBuilt(int handle, CSendPacket packet) { return packet.ok() ? packet.Send(handle) : 0; }

// ---------------------------------------------------------------------------------------------
// Decoding

template <size_t N>
void ReadFixedText(ByteReader& in, size_t off, char (&out)[N]) {
    // At most N - 1 bytes are kept, so the zero always fits. A 33-byte field filled to its last
    // byte gives 32 characters.
    std::string_view t = in.fixedText(off, N);
    size_t n = std::min(t.size(), N - 1);
    std::memcpy(out, t.data(), n);
    out[n] = '\0';
}

// strnlen stops at the end of the array, so a text that fills it without a zero is not read past
// its end. The wire field has the array's own width N, as in ReadFixedText.
template <size_t N>
void WriteFixedText(ByteWriter& out, size_t off, const char (&text)[N]) {
    out.putFixedText(off, std::string_view(text, strnlen(text, N)), N);
}

// Code 0 selects the long success form, and other codes the short error form with an optional
// text. The second-password flag is read in both. As in the other decoders, out is assigned only
// after the last check.
bool DecodeLoginResult(ByteReader& in, LoginServerMessage& out) {
    LoginResultMessage m;
    m.code = in.u16(2);
    m.hasSecondPassword = in.u8(4);
    if (m.code != 0) {
        m.marker = in.u16(5);
        if (m.marker) m.paramText = std::string(in.text(7));
    } else {
        // 802 is where the fixed part ends: the second names start at 703 and take 3 * 33 = 99
        // bytes. The table's minimum of 7 covers only the error form, so the success form is
        // checked here.
        if (in.size() < 802) return false;  // the whole success form or nothing
        // Three records of 183 bytes from offset 5 end at 554, where the birth months start.
        for (int s = 0; s < 3; ++s) m.account.slots[s] = ReadCharSlotRecord(in, 5 + s * kCharSlotRecordSize);
        for (int s = 0; s < 3; ++s) {
            m.birthMonth[s] = in.u8(554 + s);
            m.birthDay[s] = in.u8(557 + s);
            m.bloodType[s] = in.u8(560 + s);
            m.status1Max[s] = in.u32(563 + 4 * s);
            m.status2Max[s] = in.u32(575 + 4 * s);
            // Row by row, nine ids per slot: slot 1, skill 2 is at 587 + 4 * 11 = 631. The last id
            // ends at 695, where usableSlots starts.
            for (int k = 0; k < 9; ++k) m.skills[s][k] = in.u32(587 + 4 * (9 * s + k));
            ReadFixedText(in, 703 + 33 * s, m.secondNames[s]);
        }
        m.usableSlots = in.u32(695);
        m.channelCount = in.u32(699);
        // Cannot go below zero because of the size check above.
        size_t present = (in.size() - 802) / 4;
        // The stated count is not used as a loop limit on its own. With 810 bytes and a count of
        // 5, two loads are present and two are read, while channelCount still says 5. The reserve
        // is bounded in the same way.
        size_t k = std::min<size_t>(m.channelCount, present);
        m.channelLoads.reserve(k);
        for (size_t i = 0; i < k; ++i) m.channelLoads.push_back(in.u32(802 + 4 * i));
    }
    if (!in.ok()) return false;
    out = std::move(m);
    return true;
}

bool DecodeAnnouncement(ByteReader& in, LoginServerMessage& out) {
    AnnouncementMessage m;
    m.number = in.u32(2);
    uint32_t stated = in.u32(6);
    // The stated length is cut to what follows offset 10: 25 bytes received and 100 stated give
    // 15. The inner min keeps the subtraction from wrapping on a message shorter than 10 bytes.
    size_t n = std::min<size_t>(stated, in.size() - std::min<size_t>(in.size(), 10));
    auto bytes = in.bytes(10, n);
    if (!in.ok()) return false;
    // Copied by length, so zero bytes inside the text are kept.
    m.text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    out = std::move(m);
    return true;
}

// The account field is 21 bytes wide from offset 2, so the token starts at 23, which is also the
// minimum length in the table.
bool DecodeLoginToken(ByteReader& in, LoginServerMessage& out) {
    LoginTokenMessage m;
    m.account = std::string(in.fixedText(2, 21));
    m.token = std::string(in.text(23));
    if (!in.ok()) return false;
    out = std::move(m);
    return true;
}

bool DecodeMemberPage(ByteReader& in, LoginServerMessage& out) {
    MemberPageMessage m;
    m.text = std::string(in.text(7));
    if (!in.ok()) return false;
    out = std::move(m);
    return true;
}

bool DecodeNotice(ByteReader& in, LoginServerMessage& out) {
    NoticeMessage m;
    m.textId = in.u16(2);
    m.time = int64_t(in.u64(4));
    if (!in.ok()) return false;
    out = m;
    return true;
}

bool DecodeCreateResult(ByteReader& in, LoginServerMessage& out) {
    CreateResultMessage m;
    m.code = in.u16(2);
    if (m.code == 0) {
        // The record takes 4 to 186 and the three single bytes 187 to 189, so success needs 190
        // bytes. The table asks for only 4, enough for a failure code.
        if (in.size() < 190) return false;
        m.record = ReadCharSlotRecord(in, 4);
        m.birthMonth = in.u8(187);
        m.birthDay = in.u8(188);
        m.bloodType = in.u8(189);
        if (m.record.slot > 2) return false;  // the proc writes the slot it names
    }
    if (!in.ok()) return false;
    out = m;
    return true;
}

// Serves ids 2 and 3. The record does not say which one arrived, so a caller that must tell them
// apart needs the id from DecodeLoginServerMessage.
bool DecodeDeleteResult(ByteReader& in, LoginServerMessage& out) {
    DeleteResultMessage m;
    m.code = in.u16(2);
    m.characterId = in.u32(4);
    if (!in.ok()) return false;
    out = m;
    return true;
}

// A dotted IPv4 address: digits and three dots that inet_pton reads.
bool IsDottedIPv4(const char* text) {
    in_addr a;
    for (const char* p = text; *p; ++p)
        if (!(*p == '.' || (*p >= '0' && *p <= '9'))) return false;
    // inet_pton answers 1 only for a complete address. An empty text passes the loop above but is
    // turned down here.
    return inet_pton(AF_INET, text, &a) == 1;
}

// Runs behind DecodeEnterResultChecked, which has already compared the length with the form that
// the code selects.
bool DecodeEnterResult(ByteReader& in, LoginServerMessage& out) {
    EnterResultMessage m;
    m.code = in.u16(2);
    if (m.code != 0) {
        m.marker = in.u16(5);
        if (m.marker) m.paramText = std::string(in.text(7));
    } else {
        m.enterValue = in.u32(4);
        // 16 bytes from 9 to 24, room for the longest dotted address of 15 characters and a zero;
        // the port follows at 25.
        ReadFixedText(in, 9, m.address);
        m.port = in.u16(25);
        m.gameValue = in.u32(27);
        m.gameByte = in.u8(31);
        // A success answer without a usable endpoint is refused as a whole, so a decoded success
        // record has a nonzero port and an address that inet_pton accepts.
        if (in.ok() && (m.port == 0 || !IsDottedIPv4(m.address))) return false;
    }
    if (!in.ok()) return false;
    out = std::move(m);
    return true;
}

// Shared by ids 5, 7 and 8; as with the delete results, only the id tells which request was
// answered.
bool DecodeSecondPasswordResult(ByteReader& in, LoginServerMessage& out) {
    SecondPasswordResultMessage m;
    m.success = in.u8(2);
    if (!in.ok()) return false;
    out = m;
    return true;
}

bool DecodePictureNotice(ByteReader& in, LoginServerMessage& out) {
    PictureNoticeMessage m;
    m.characterId = in.u32(2);
    ReadFixedText(in, 6, m.name);
    m.held = in.u8(135);
    if (!in.ok()) return false;
    // The name becomes part of a path under the picture folder (as UTF-8: see FacePicturePath).
    std::string file;
    // Only the verdict counts: the converted name in file is discarded and m.name stays as
    // received. An empty name is accepted without the check.
    if (m.name[0] && !UserFileComponent(m.name, &file)) return false;
    out = m;
    return true;
}

bool DecodeNameResult(ByteReader& in, LoginServerMessage& out) {
    NameResultMessage m;
    m.code = in.u16(2);
    if (!in.ok()) return false;
    out = m;
    return true;
}

bool DecodeNumberedText(ByteReader& in, LoginServerMessage& out) {
    NumberedTextMessage m;
    m.textId = in.u32(2);
    m.number = in.u32(6);
    if (!in.ok()) return false;
    out = m;
    return true;
}

bool DecodeEnterResultChecked(ByteReader& in, LoginServerMessage& out) {
    // The error form needs its marker; the success form everything up to offset 31.
    uint16_t code = in.u16(2);
    // The table holds one minimum per id, but this message has two forms, so its row asks for 4
    // bytes and the rest is checked here. A success answer of 20 bytes stops here.
    if (!in.ok() || in.size() < (code ? 7u : 32u)) return false;
    return DecodeEnterResult(in, out);
}

// Each minimum covers at least the fixed fields read in every form of the message, id included:
// for 17 that is 2 + 2 + 8 = 12. Ids must be unique within a table, as the search ends at the
// first match.
constexpr LoginMessageEntry kLoginProcTable[] = {
    {0, 7, DecodeLoginResult},
    {12, 10, DecodeAnnouncement},
    {15, 23, DecodeLoginToken},
    {16, 7, DecodeMemberPage},
    {17, 12, DecodeNotice},
};

// Kept apart from the login table, so an id known to one proc is ignored when it reaches the
// other.
constexpr LoginMessageEntry kCharProcTable[] = {
    {1, 4, DecodeCreateResult},
    {2, 8, DecodeDeleteResult},
    {3, 8, DecodeDeleteResult},
    {4, 4, DecodeEnterResultChecked},
    {5, 3, DecodeSecondPasswordResult},
    {7, 3, DecodeSecondPasswordResult},
    {8, 3, DecodeSecondPasswordResult},
    {9, 136, DecodePictureNotice},
    {10, 4, DecodeNameResult},
    {11, 4, DecodeNameResult},
    {13, 10, DecodeNumberedText},
};

// An exclusive limit: a row with an id of 512 or more would never be reached.
constexpr uint16_t kMessageTableSize = 512;

}  // namespace

// Fields are packed without padding, so level sits at offset 1. The last one, logo, ends at 179 +
// 4 = 183, which is kCharSlotRecordSize. No failure is reported here; callers must ask in.ok()
// before they use the record.
CharSlotRecord ReadCharSlotRecord(ByteReader& in, size_t off) {
    CharSlotRecord r;
    r.slot = in.u8(off + 0);
    r.level = in.u32(off + 1);
    r.job = in.u8(off + 5);
    r.gender = in.u8(off + 6);
    r.hairStyle = in.u8(off + 7);
    r.bodyForm = in.u8(off + 8);
    r.face = in.u8(off + 9);
    r.hairColour = in.u8(off + 10);
    r.mapId = in.u32(off + 11);
    r.flags = in.u32(off + 15);
    r.formObjectId = in.u32(off + 19);
    r.deleteSeconds = in.u32(off + 23);
    r.enterValue = in.u32(off + 27);
    r.characterId = in.u32(off + 31);
    ReadFixedText(in, off + 35, r.name);
    r.mapEnterValue = in.u32(off + 68);
    ReadFixedText(in, off + 72, r.account);
    for (int i = 0; i < 8; ++i) r.equipment[i] = in.u32(off + 93 + 4 * i);
    r.status1 = in.u32(off + 125);
    // Carried along, like unread137, so that WriteCharSlotRecord can put the same value back.
    r.unread129 = in.u32(off + 129);
    r.status2 = in.u32(off + 133);
    r.unread137 = in.u32(off + 137);
    r.createTime = in.u32(off + 141);
    ReadFixedText(in, off + 145, r.caption);
    r.mayRename = in.u8(off + 178);
    r.logo = in.u32(off + 179);
    return r;
}

// Mirrors ReadCharSlotRecord offset by offset; a layout change has to be made in both. The caller
// checks the writer for a failed write.
void WriteCharSlotRecord(ByteWriter& out, size_t off, const CharSlotRecord& r) {
    out.put8(off + 0, r.slot);
    out.put32(off + 1, r.level);
    out.put8(off + 5, r.job);
    out.put8(off + 6, r.gender);
    out.put8(off + 7, r.hairStyle);
    out.put8(off + 8, r.bodyForm);
    out.put8(off + 9, r.face);
    out.put8(off + 10, r.hairColour);
    out.put32(off + 11, r.mapId);
    out.put32(off + 15, r.flags);
    out.put32(off + 19, r.formObjectId);
    out.put32(off + 23, r.deleteSeconds);
    out.put32(off + 27, r.enterValue);
    out.put32(off + 31, r.characterId);
    WriteFixedText(out, off + 35, r.name);
    out.put32(off + 68, r.mapEnterValue);
    WriteFixedText(out, off + 72, r.account);
    for (int i = 0; i < 8; ++i) out.put32(off + 93 + 4 * i, r.equipment[i]);
    out.put32(off + 125, r.status1);
    out.put32(off + 129, r.unread129);
    out.put32(off + 133, r.status2);
    out.put32(off + 137, r.unread137);
    out.put32(off + 141, r.createTime);
    WriteFixedText(out, off + 145, r.caption);
    out.put8(off + 178, r.mayRename);
    out.put32(off + 179, r.logo);
}

// The spans point at constant tables with static storage, so they stay valid for the whole run.
std::span<const LoginMessageEntry> LoginProcMessageTable() { return kLoginProcTable; }
std::span<const LoginMessageEntry> CharProcMessageTable() { return kCharProcTable; }

// Reads the id, finds its row, checks the length and runs the decoder. Ignored messages leave no
// trace record, while dropped ones do.
DecodeResult DecodeLoginServerMessage(std::span<const LoginMessageEntry> table, const uint8_t* bytes, size_t length,
                                      LoginServerMessage& out, uint16_t* idOut) {
    ByteReader in(bytes, length);
    uint16_t id = in.u16(0);
    // Set before any check, so the caller gets the id of ignored and refused messages too.
    if (idOut) *idOut = id;
    if (!in.ok()) {
        TraceRecord("LoginMsg:noId", nullptr, int32_t(length));
        return DecodeResult::Dropped;
    }
    if (id >= kMessageTableSize) return DecodeResult::Ignored;
    for (const LoginMessageEntry& entry : table) {
        if (entry.id != id) continue;
        if (length < entry.minLength) {
            TraceRecord("LoginMsg:short", nullptr, id);
            return DecodeResult::Dropped;
        }
        // The decoder fills a local record, so a refusal leaves the caller's out as it was.
        LoginServerMessage decoded;
        if (!entry.decode(in, decoded)) {
            TraceRecord("LoginMsg:refused", nullptr, id);
            return DecodeResult::Dropped;
        }
        out = std::move(decoded);
        return DecodeResult::Decoded;
    }
    return DecodeResult::Ignored;
}

void FillCharSlotInfo(const LoginResultMessage& result, CharSlotInfo out[3], const ClassTitleLookup& classTitle) {
    for (int s = 0; s < 3; ++s) {
        // A fresh record for each slot, so an empty slot overwrites what out held before with
        // zeros and an empty title.
        CharSlotInfo info;
        if (result.account.slots[s].characterId != 0) {
            info.birthMonth = result.birthMonth[s];
            info.birthDay = result.birthDay[s];
            info.bloodType = result.bloodType[s];
            info.status1Max = result.status1Max[s];
            info.status2Max = result.status2Max[s];
            if (classTitle) {
                std::string title = classTitle(result.skills[s]);
                StrCopyN(info.classTitle, title.c_str(), int(sizeof info.classTitle - 1));
            }
        }
        out[s] = info;
    }
}

// ---------------------------------------------------------------------------------------------
// Requests

void Sha256Hex(const void* data, size_t size, char* output, size_t outputSize) {
    if (!output || outputSize == 0) return;
    // Done before the other checks, so refused input still leaves a terminated text.
    output[0] = '\0';
    // 32 digest bytes need 64 characters and a zero, so an output of 64 bytes is one too small.
    if (!data || size == 0 || outputSize <= 2 * kSha256Size) return;
    uint8_t digest[kSha256Size];
    ::Sha256(data, size, digest);
    static const char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < kSha256Size; ++i) {
        // High half first: a byte of 0xA7 becomes "a7".
        output[2 * i] = kHex[digest[i] >> 4];
        output[2 * i + 1] = kHex[digest[i] & 15];
    }
    output[2 * kSha256Size] = '\0';
}

void EncipherLoginPassword(uint8_t* body, size_t bodyLength) {
    // The enciphered range ends at 40 + 32 = 72, so a shorter body is left unchanged.
    if (!body || bodyLength < 72) return;
    std::string key = KeysGetString("LoginPasswordKey", kDefaultLoginPasswordKey);
    BlowfishContext context;
    BlowfishSetKey(context, key.data(), key.size());
    // 32 bytes are four whole Blowfish blocks of 8. The password field is 33 bytes wide, so its
    // last byte, at offset 72, stays outside and remains zero.
    BlowfishEncryptBuffer(context, body + 40, 32);
    std::memset(&context, 0, sizeof context);
    std::fill(key.begin(), key.end(), '\0');
}

void GatherLoginDeviceData(LoginCommon& common) {
    // One reading of the adapters serves the fingerprint's MAC and the records.
    const std::vector<NetAdapter> adapters = ReadNetAdapters();
    BuildDeviceFingerprintFromFacts(ReadDeviceFacts(adapters), common.fingerprint, sizeof common.fingerprint);
    common.adapterData.clear();
    // The first call, without a buffer, only asks for the size, and the second fills it. Both get
    // the same adapter list.
    int n = CollectAdapterRecordsFrom(adapters, nullptr, 0);
    // No records is not an error: adapterData stays empty and the login states 0 bytes.
    if (n <= 0) return;
    common.adapterData.assign(size_t(n), 0);
    // If the second pass gives another size, the data is dropped whole rather than sent in part.
    if (CollectAdapterRecordsFrom(adapters, common.adapterData.data(), common.adapterData.size()) != n)
        common.adapterData.clear();
}

CSendPacket BuildAccountLogin(const LoginCommon& common, const char* account, const char* password) {
    CSendPacket packet = BuildLogin(kAccountLoginLayout, common, account, password, {});
    // Must come after BuildLogin, which writes the plain password at offset 40. It suits this
    // layout alone: in the token request the same bytes hold the language and the lengths.
    if (packet.ok()) EncipherLoginPassword(packet.body, size_t(packet.length));
    return packet;
}
CSendPacket BuildCodeLogin(const LoginCommon& common, const char* account, const char* verificationCode) {
    return BuildLogin(kCodeLoginLayout, common, account, verificationCode, {});
}
CSendPacket BuildTokenLogin(const LoginCommon& common, const char* account, std::string_view token) {
    // The token is followed by a zero in the message, so a zero inside it would look like its end.
    // A token that is too long is refused, not cut.
    if (token.size() > kMaxLoginTokenBytes || token.find('\0') != std::string_view::npos) return CSendPacket();
    return BuildLogin(kTokenLoginLayout, common, account, nullptr, token);
}
CSendPacket BuildWindowsVersion(uint32_t versionCode) {
    if (versionCode == 0) return CSendPacket();
    return BuildRequest(kWindowsVersion, {uint64_t(versionCode)});
}
CSendPacket BuildCreateCharacter(const CreateCharacterRequest& r) {
    // The values follow kCreateCharacter's field order; choices fills the seven bytes from 77 on.
    return BuildRequest(kCreateCharacter, {r.slot, r.gender, r.hairStyle, r.bodyForm, r.face, r.hairColour, r.name,
                                           uint64_t(r.language), std::span<const uint8_t>(r.choices)});
}
CSendPacket BuildDeleteCharacter(uint8_t slot, const char* secondPassword) {
    // A null second password stays null here and gives 33 zero bytes, not the hash of an empty
    // text. BuildEnterGame does the same.
    return BuildRequest(kDeleteCharacter, {slot, secondPassword});
}
CSendPacket BuildCancelDelete(uint8_t slot) { return BuildRequest(kCancelDelete, {slot}); }
CSendPacket BuildEnterGame(uint8_t slot, uint8_t channel, const char* secondPassword) {
    return BuildRequest(kEnterGame, {slot, channel, secondPassword});
}
// The first field has three forms: 33 zero bytes for an account with '@', the hash of "" for a
// null login password, and otherwise the hash of the password. A null account counts as one
// without '@'.
CSendPacket BuildSetSecondPassword(const char* account, const char* loginPassword, const char* newSecond) {
    // Web-login accounts have no login password to confirm.
    const char* confirm = (account && std::strchr(account, '@')) ? nullptr : (loginPassword ? loginPassword : "");
    return BuildRequest(kSetSecondPassword, {confirm, newSecond ? newSecond : ""});
}
CSendPacket BuildChangeSecondPassword(const char* oldSecond, const char* newSecond) {
    // Null is turned into "", so both fields always carry a hash, unlike the delete and enter
    // requests.
    return BuildRequest(kChangeSecondPassword, {oldSecond ? oldSecond : "", newSecond ? newSecond : ""});
}
CSendPacket BuildRemoveSecondPassword(const char* second) {
    return BuildRequest(kRemoveSecondPassword, {second ? second : ""});
}
CSendPacket BuildFacePicture(int serverId, const char* characterName, uint32_t characterId,
                             std::span<const uint8_t> picture) {
    // The size travels in a U16 field, which would cut a larger number.
    if (picture.size() > 0xFFFF) return CSendPacket();
    // Server 3 and the name Abc give "03_Abc.png".
    std::string name = FormatCheckedString("%02d_%s.png", serverId, characterName ? characterName : "");
    // The size is passed twice, as a field value and as the tail: a picture of 1000 bytes makes a
    // length of 1137. The string name lives until the call has copied it.
    return BuildRequest(kFacePicture, {name.c_str(), uint64_t(picture.size()), uint64_t(characterId), picture},
                        picture.size());
}
// Same layout as BuildSecondName; only the message id, 13 or 14, tells the two requests apart.
CSendPacket BuildRename(uint8_t slot, const char* newName) { return BuildRequest(kRename, {slot, newName}); }
CSendPacket BuildSecondName(uint8_t slot, const char* newName) { return BuildRequest(kSecondName, {slot, newName}); }
CSendPacket BuildCharacterLogo(uint8_t slot, uint32_t logo) { return BuildRequest(kCharacterLogo, {slot, uint64_t(logo)}); }

// Like the senders below, passes its arguments to the matching Build* function and the packet to
// SendBuilt, so checks on the arguments belong in the builders.
int SendAccountLogin(int h, const LoginCommon& c, const char* account, const char* password) {
    return SendBuilt(h, BuildAccountLogin(c, account, password));
}
int SendCodeLogin(int h, const LoginCommon& c, const char* account, const char* code) {
    return SendBuilt(h, BuildCodeLogin(c, account, code));
}
int SendTokenLogin(int h, const LoginCommon& c, const char* account, std::string_view token) {
    return SendBuilt(h, BuildTokenLogin(c, account, token));
}
// Version code 0 gives an empty packet, so the result is 0 and nothing goes out.
int SendWindowsVersion(int h, uint32_t code) { return SendBuilt(h, BuildWindowsVersion(code)); }
int SendCreateCharacter(int h, const CreateCharacterRequest& r) { return SendBuilt(h, BuildCreateCharacter(r)); }
int SendDeleteCharacter(int h, uint8_t slot, const char* second) { return SendBuilt(h, BuildDeleteCharacter(slot, second)); }
int SendCancelDelete(int h, uint8_t slot) { return SendBuilt(h, BuildCancelDelete(slot)); }
int SendEnterGame(int h, uint8_t slot, uint8_t channel, const char* second) {
    return SendBuilt(h, BuildEnterGame(slot, channel, second));
}
int SendSetSecondPassword(int h, const char* account, const char* password, const char* second) {
    return SendBuilt(h, BuildSetSecondPassword(account, password, second));
}
int SendChangeSecondPassword(int h, const char* oldSecond, const char* newSecond) {
    return SendBuilt(h, BuildChangeSecondPassword(oldSecond, newSecond));
}
int SendRemoveSecondPassword(int h, const char* second) { return SendBuilt(h, BuildRemoveSecondPassword(second)); }
// A picture above 65535 bytes also ends as 0 without a send.
int SendFacePicture(int h, int serverId, const char* name, uint32_t id, std::span<const uint8_t> picture) {
    return SendBuilt(h, BuildFacePicture(serverId, name, id, picture));
}
int SendRename(int h, uint8_t slot, const char* name) { return SendBuilt(h, BuildRename(slot, name)); }
int SendSecondName(int h, uint8_t slot, const char* name) { return SendBuilt(h, BuildSecondName(slot, name)); }
int SendCharacterLogo(int h, uint8_t slot, uint32_t logo) { return SendBuilt(h, BuildCharacterLogo(slot, logo)); }
