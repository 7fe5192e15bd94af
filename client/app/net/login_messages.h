// The login and character server conversation: the client's requests (built field by field
// from descriptor tables into a CSendPacket), the records the answers carry, and one decoder
// table {id, minimum length, decoder} per receiving proc that reads a message whole through
// ByteReader into a record before anything is applied.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "client/app/net/send_packet.h"

// ---------------------------------------------------------------------------------------------
// Records

// One character slot (183 bytes on the wire).
struct CharSlotRecord {
    uint8_t slot = 0;
    uint32_t level = 0;
    uint8_t job = 0;
    uint8_t gender = 0;
    uint8_t hairStyle = 0;
    uint8_t bodyForm = 0;
    uint8_t face = 0;
    uint8_t hairColour = 0;
    uint32_t mapId = 0;
    uint32_t flags = 0;
    uint32_t formObjectId = 0;
    uint32_t deleteSeconds = 0;
    uint32_t enterValue = 0;  // replaced by offset 4 of the enter-game answer
    uint32_t characterId = 0;
    char name[33] = {};
    uint32_t mapEnterValue = 0;
    char account[21] = {};
    uint32_t equipment[8] = {};
    uint32_t status1 = 0;
    uint32_t unread129 = 0;
    uint32_t status2 = 0;
    uint32_t unread137 = 0;
    uint32_t createTime = 0;
    char caption[33] = {};
    uint8_t mayRename = 0;
    uint32_t logo = 0;
};
constexpr size_t kCharSlotRecordSize = 183;
constexpr int kCharSlotFlagPrestige = 0x02000000;
constexpr int kCharSlotFlagDefaultOutfit = 0x08000000;
constexpr int kCharSlotFlagSpecial = 0x10000000;
constexpr int kCharSlotFlagDeletePending = 0x40000000;

// The account's three slots (549 bytes on the wire).
struct AccountBlock {
    CharSlotRecord slots[3];
};
constexpr size_t kAccountBlockSize = 3 * kCharSlotRecordSize;

// Per-slot facts kept beside the account block.
struct CharSlotInfo {
    uint8_t birthMonth = 0;
    uint8_t birthDay = 0;
    uint8_t bloodType = 0;
    uint32_t status1Max = 0;
    uint32_t status2Max = 0;
    char classTitle[33] = {};
};

// Reads a CharSlotRecord at off (sticky failure in the reader).
CharSlotRecord ReadCharSlotRecord(ByteReader& in, size_t off);
// Writes it back in wire form (183 bytes at off).
void WriteCharSlotRecord(ByteWriter& out, size_t off, const CharSlotRecord& record);

// ---------------------------------------------------------------------------------------------
// Server messages as records

// Login proc.
struct LoginResultMessage {  // 0
    uint16_t code = 0;
    uint8_t hasSecondPassword = 0;
    // Error form.
    uint16_t marker = 0;
    std::string paramText;  // the parameterised message (JSON) when marker != 0
    // Success form.
    AccountBlock account;
    uint8_t birthMonth[3] = {};
    uint8_t birthDay[3] = {};
    uint8_t bloodType[3] = {};
    uint32_t status1Max[3] = {};
    uint32_t status2Max[3] = {};
    uint32_t skills[3][9] = {};
    uint32_t usableSlots = 0;
    uint32_t channelCount = 0;  // k as sent
    char secondNames[3][33] = {};
    std::vector<uint32_t> channelLoads;  // the loads the message holds (at most k)
};
struct AnnouncementMessage {  // 12
    uint32_t number = 0;
    std::string text;  // the bytes present, at most the stated length
};
struct LoginTokenMessage {  // 15
    std::string account;
    std::string token;
};
struct MemberPageMessage {  // 16
    std::string text;
};
struct NoticeMessage {  // 17
    uint16_t textId = 0;
    int64_t time = 0;
};
// Character proc.
struct CreateResultMessage {  // 1
    uint16_t code = 0;
    CharSlotRecord record;  // success only
    uint8_t birthMonth = 0, birthDay = 0, bloodType = 0;
};
struct DeleteResultMessage {  // 2 scheduled, 3 cancelled
    uint16_t code = 0;
    uint32_t characterId = 0;
};
struct EnterResultMessage {  // 4
    uint16_t code = 0;
    uint16_t marker = 0;
    std::string paramText;
    uint32_t enterValue = 0;
    char address[16] = {};  // a dotted IPv4 address
    uint16_t port = 0;
    uint32_t gameValue = 0;
    uint8_t gameByte = 0;
};
struct SecondPasswordResultMessage {  // 5 set, 7 change, 8 remove
    uint8_t success = 0;
};
struct PictureNoticeMessage {  // 9
    uint32_t characterId = 0;
    char name[129] = {};
    uint8_t held = 0;
};
struct NameResultMessage {  // 10 rename, 11 second name
    uint16_t code = 0;
};
struct NumberedTextMessage {  // 13
    uint32_t textId = 0;
    uint32_t number = 0;
};

using LoginServerMessage =
    std::variant<std::monostate, LoginResultMessage, AnnouncementMessage, LoginTokenMessage, MemberPageMessage,
                 NoticeMessage, CreateResultMessage, DeleteResultMessage, EnterResultMessage,
                 SecondPasswordResultMessage, PictureNoticeMessage, NameResultMessage, NumberedTextMessage>;

// One row of a proc's table: a message with fewer than minLength bytes (id included) is
// dropped; decode reads the whole message and answers false to refuse it.
struct LoginMessageEntry {
    uint16_t id;
    uint16_t minLength;
    bool (*decode)(ByteReader& in, LoginServerMessage& out);
};

enum class DecodeResult {
    Decoded,  // out holds the record
    Ignored,  // id 512 or above, or no row for the id
    Dropped,  // too short or refused (traced); out is untouched
};

std::span<const LoginMessageEntry> LoginProcMessageTable();
std::span<const LoginMessageEntry> CharProcMessageTable();
// Decodes a received message (bytes from its id on) with a proc's table; id in *id when given.
DecodeResult DecodeLoginServerMessage(std::span<const LoginMessageEntry> table, const uint8_t* bytes, size_t length,
                                      LoginServerMessage& out, uint16_t* id = nullptr);

// The per-slot facts of a successful login result: only slots whose character id is not 0 get
// the arrays; classTitle answers the title for a slot's nine skill ids (null or an empty answer:
// empty title; the Class table's lookup is wired in by the caller).
using ClassTitleLookup = std::function<std::string(const uint32_t skills[9])>;
void FillCharSlotInfo(const LoginResultMessage& result, CharSlotInfo out[3], const ClassTitleLookup& classTitle);

// ---------------------------------------------------------------------------------------------
// Requests

// What every login request carries besides the account and its secret.
struct LoginCommon {
    uint8_t identityDigest[16] = {};
    uint32_t language = 0;
    uint8_t steamFlag = 0;
    char fingerprint[65] = {};           // BuildDeviceFingerprint's text
    std::vector<uint8_t> adapterData;    // CollectAdapterRecords' enciphered records
};
// Fills the fingerprint and the adapter data from this machine (Linux facts).
void GatherLoginDeviceData(LoginCommon& common);

// Longest remembered token message 20 carries, so that it always fits a frame.
constexpr size_t kMaxLoginTokenBytes = 4096;

// Each Build* answers an empty packet (ok() false) when the request cannot be built.
CSendPacket BuildAccountLogin(const LoginCommon& common, const char* account, const char* password);          // 2
CSendPacket BuildCodeLogin(const LoginCommon& common, const char* account, const char* verificationCode);    // 19
CSendPacket BuildTokenLogin(const LoginCommon& common, const char* account, std::string_view token);          // 20
CSendPacket BuildWindowsVersion(uint32_t versionCode);                                                        // 17
struct CreateCharacterRequest {
    uint8_t slot = 0, gender = 0, hairStyle = 0, bodyForm = 0, face = 0, hairColour = 0;
    const char* name = "";
    uint32_t language = 0;
    uint8_t choices[7] = {};  // birth month, birth day, blood type, lists 2541 to 2544
};
CSendPacket BuildCreateCharacter(const CreateCharacterRequest& request);                                       // 3
// secondPassword: the second password last entered, null when none was entered.
CSendPacket BuildDeleteCharacter(uint8_t slot, const char* secondPassword);                                    // 4
CSendPacket BuildCancelDelete(uint8_t slot);                                                                   // 5
CSendPacket BuildEnterGame(uint8_t slot, uint8_t channel, const char* secondPassword);                         // 6
CSendPacket BuildSetSecondPassword(const char* account, const char* loginPassword, const char* newSecond);     // 7
CSendPacket BuildChangeSecondPassword(const char* oldSecond, const char* newSecond);                           // 9
CSendPacket BuildRemoveSecondPassword(const char* second);                                                     // 10
CSendPacket BuildFacePicture(int serverId, const char* characterName, uint32_t characterId,
                             std::span<const uint8_t> picture);                                                // 11
CSendPacket BuildRename(uint8_t slot, const char* newName);                                                   // 13
CSendPacket BuildSecondName(uint8_t slot, const char* newName);                                               // 14
CSendPacket BuildCharacterLogo(uint8_t slot, uint32_t logo);                                                  // 21

// The senders: build and hand to NetSend on the connection (nothing is sent when the request
// cannot be built; message 17 is not sent for version code 0). NetSend's result.
int SendAccountLogin(int handle, const LoginCommon& common, const char* account, const char* password);
int SendCodeLogin(int handle, const LoginCommon& common, const char* account, const char* verificationCode);
int SendTokenLogin(int handle, const LoginCommon& common, const char* account, std::string_view token);
int SendWindowsVersion(int handle, uint32_t versionCode);
int SendCreateCharacter(int handle, const CreateCharacterRequest& request);
int SendDeleteCharacter(int handle, uint8_t slot, const char* secondPassword);
int SendCancelDelete(int handle, uint8_t slot);
int SendEnterGame(int handle, uint8_t slot, uint8_t channel, const char* secondPassword);
int SendSetSecondPassword(int handle, const char* account, const char* loginPassword, const char* newSecond);
int SendChangeSecondPassword(int handle, const char* oldSecond, const char* newSecond);
int SendRemoveSecondPassword(int handle, const char* second);
int SendFacePicture(int handle, int serverId, const char* characterName, uint32_t characterId,
                    std::span<const uint8_t> picture);
int SendRename(int handle, uint8_t slot, const char* newName);
int SendSecondName(int handle, uint8_t slot, const char* newName);
int SendCharacterLogo(int handle, uint8_t slot, uint32_t logo);

// SHA-256 of size bytes as 64 lower-case hexadecimal characters and a zero; an empty text (and
// no hashing) for null data, size 0 or an output of 64 bytes or less.
void Sha256Hex(const void* data, size_t size, char* output, size_t outputSize);
// Enciphers bytes 40 to 71 of a message 2 body in place under the login-password key.
void EncipherLoginPassword(uint8_t* body, size_t bodyLength);
