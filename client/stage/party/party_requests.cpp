// The party, guild and marriage requests and the mini-game commands.
#include "client/stage/party/party_requests.h"

#include "client/stage/net/request_index.h"
#include "client/stage/net/request_writer.h"

namespace {
constexpr int kGuildCommandOutId = 67;
constexpr int kGuildContribOutId = 75;
// The command byte sits at 6 and the two 4-byte values at 11 and 15. The text begins at 23, which
// is also the whole length when there is no text.
constexpr size_t kGuildCommandAt = 6, kGuildFirstAt = 11, kGuildSecondAt = 15, kGuildTextAt = 23;
// The longest guild text (a notice) the request takes.
constexpr size_t kGuildTextLimit = 1024;
// Each record is a 2-byte item id followed by a 4-byte count, so a full list of 100 rows takes 4 +
// 6 * 100 = 604 bytes.
constexpr size_t kContribRecordsAt = 4, kContribRecordSize = 6;
constexpr int kGameInvite = 0, kGameJoin = 1, kGameLeave = 2, kGameStart = 3;
}  // namespace

// A null name goes out as an empty one.
void SendGroupInvite(const char* name, int lootRule) {
    const auto field = RequestTextField<33>(name ? name : "");
    SendFixedRequest(kGroupInviteLayout, {std::span<const uint8_t>(field), uint32_t(lootRule)});
}

void SendGroupCommand(int command, uint32_t value) { SendFixedRequest(kGroupCommandLayout, {uint32_t(command), value}); }

void SendCreateGuild(const char* name, uint32_t kind) {
    const auto field = RequestTextField<33>(name ? name : "");
    SendFixedRequest(kCreateGuildLayout, {std::span<const uint8_t>(field), kind});
}

void SendGuildInvite(const char* name) {
    const auto field = RequestTextField<33>(name ? name : "");
    SendFixedRequest(kGuildInviteLayout, {std::span<const uint8_t>(field)});
}

bool SendGuildCommand(int command, uint32_t first, uint32_t second, const char* text) {
    // Null and empty text differ: null gives 23 bytes, "" gives 24 and "abc" gives 27. The length
    // and the write below must use the same limit, or the declared size would not match the text.
    const int64_t length =
        int64_t(kGuildTextAt) + (text ? int64_t(RequestTextLength(text, kGuildTextLimit)) + 1 : 0);
    RequestWriter request(kGuildCommandOutId, length);
    request.u8(kGuildCommandAt, uint32_t(command));
    request.u32(kGuildFirstAt, first);
    request.u32(kGuildSecondAt, second);
    if (text) request.textz(kGuildTextAt, text, kGuildTextLimit);
    return SendRequest(request);
}

// Two passes over the rows: the first counts what will go, because the request needs its length up
// front, and the second writes exactly that many. Both must skip rows by the same test.
bool SendGuildContrib(std::span<GuildContribRow> rows, bool restore, int kind) {
    size_t n = 0;
    for (GuildContribRow& row : rows) {
        // This changes the caller's rows, including those beyond the 100 that are sent. A kept
        // count of 0 or less leaves the chosen count as it was.
        if (restore && row.kept > 0) row.chosen = row.kept;
        if (row.chosen > 0 && n < size_t(kGuildContribRows)) ++n;
    }
    RequestWriter request(kGuildContribOutId, int64_t(kContribRecordsAt + kContribRecordSize * n));
    // The count fits its single byte because the first pass stops counting at 100.
    request.u8(2, uint32_t(n));
    request.u8(3, uint32_t(kind));
    size_t at = kContribRecordsAt, written = 0;
    for (const GuildContribRow& row : rows) {
        if (row.chosen <= 0 || written == n) continue;
        request.u16(at, row.itemId);
        request.u32(at + 2, uint32_t(row.chosen));
        at += kContribRecordSize;
        ++written;
    }
    return SendRequest(request);
}

// Any nonzero answer goes out as 1.
void SendMarryAskCancel(int answer, uint32_t questionId) {
    SendFixedRequest(kMarryAnswerLayout, {uint32_t(answer ? 1 : 0), questionId});
}

void SendGvGInfuseMaterial(uint32_t first, int second, int third) {
    SendFixedRequest(kGvGMaterialLayout, {first, uint32_t(second), uint32_t(third)});
}

// The length of 39 leaves 33 bytes for the name from offset 6.
void SendGameInviteCommand(const char* name, int kind) {
    RequestWriter request = RequestWriter::GameCommand(kGameInvite, 39, true);
    request.u16(4, uint32_t(kind));
    request.name32(6, name);
    SendRequest(request);
}

void SendJoinMiniGameCommand(uint32_t offerId, int answer) {
    RequestWriter request = RequestWriter::GameCommand(kGameJoin, 9, true);
    request.u32(4, offerId);
    request.u8(8, uint32_t(answer));
    SendRequest(request);
}

void SendLeaveGameCommand() {
    RequestWriter request = RequestWriter::GameCommand(kGameLeave, 4, true);
    SendRequest(request);
}

void SendDoStartCommand(uint32_t value) {
    RequestWriter request = RequestWriter::GameCommand(kGameStart, 8, true);
    request.u32(4, value);
    SendRequest(request);
}
