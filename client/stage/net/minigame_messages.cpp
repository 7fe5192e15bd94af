// Decoders of the mini-game messages.
#include "client/stage/net/minigame_messages.h"

#include <algorithm>
#include <cstring>

// Decodes mini-game messages: the fixed fields first, through their field lists, then the parts
// whose size the message itself gives. Decoding stops once the reader has failed, which can leave
// a record partly filled, so callers must check the reader first.
void DecodeMiniGameOffer(MsgReader& r, MiniGameOfferRecord& o) { DecodeMessageFields(r, o); }

void DecodeMiniGameState(MsgReader& r, MiniGameStateRecord& o) {
    DecodeMessageFields(r, o);
    if (!r.ok() || o.count <= 0) return;
    // Every record the count names must be in the message, though only four are kept.
    const RecordRange all = r.records(kMiniGamePlayersAt, uint64_t(o.count), kMiniGamePlayerSize, "players");
    if (!r.ok()) return;
    o.players = r.span(all.offset, std::min<size_t>(all.count, kMiniGameSlots) * kMiniGamePlayerSize, "players");
}

void DecodeDiceGame(MsgReader& r, DiceGameRecord& o) {
    DecodeMessageFields(r, o);
    // A messageId of 0 ends the decoding here, with the round, options and texts left untouched.
    if (!r.ok() || o.messageId == 0) return;
    DecodeMessageFields(r, o.round);
    if (!r.ok()) return;
    const size_t optionsAt = MsgFields<DiceRoundFields>::kEnd;
    const RecordRange block = r.records(optionsAt, o.round.options, 8, "options");
    if (!r.ok()) return;
    for (int n = 0; n < kDiceOptionGlobals && n < int(o.round.options); ++n)
        o.optionValues[n] = r.u32(block.offset + 4 * size_t(n), "option");
    // Steps over the whole block, however few values were kept: 3 options take 24 bytes.
    size_t at = block.offset + block.count * block.size;
    std::string key;
    for (int k = 0; k < int(o.round.strings); ++k) {
        // Each string ends with its zero byte inside the message.
        const StageMessage rest = r.rest(at, "strings");
        if (!r.ok()) return;
        const void* zero = std::memchr(rest.data(), 0, rest.size());
        if (!zero) {
            r.Fail(at, "string");
            return;
        }
        const size_t length = size_t(static_cast<const uint8_t*>(zero) - rest.data());
        std::string text(reinterpret_cast<const char*>(rest.data()), length);
        // Strings come in pairs, key then text. Of 5 strings, two pairs are stored and the fifth
        // is read but not kept.
        if (k % 2 == 0) key = std::move(text);
        else o.texts.emplace_back(std::move(key), std::move(text));
        at += length + 1;
    }
}
