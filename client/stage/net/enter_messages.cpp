// Decoders of the messages that take the own character onto a map.
#include "client/stage/net/enter_messages.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

void ReadBytes(MsgReader& r, size_t offset, std::span<uint8_t> out, const char* field) {
    StageMessage bytes = r.span(offset, out.size(), field);
    if (bytes.size() == out.size()) std::memcpy(out.data(), bytes.data(), out.size());
}

void ReadStatBlock(MsgReader& r, size_t at, SelfStatBlock& s) {
    s.hp = r.u32(at + 0, "hp");
    s.hpMax = r.u32(at + 4, "hp max");
    s.mp = r.u32(at + 8, "mp");
    s.mpMax = r.u32(at + 12, "mp max");
    s.attribute4 = r.u16(at + 16, "attribute 4");
    s.keptValue = r.u16(at + 18, "stat kept value");
    s.stat1 = r.u32(at + 20, "stat 1");
    s.stat1Base = r.u32(at + 24, "stat 1 base");
    s.stat1Base2 = r.u32(at + 28, "stat 1 second base");
    s.stat2 = r.u32(at + 32, "stat 2");
    s.stat2Base = r.u32(at + 36, "stat 2 base");
    s.stat3 = r.u32(at + 40, "stat 3");
    s.stat3Base = r.u32(at + 44, "stat 3 base");
    s.stat4 = r.u32(at + 48, "stat 4");
    s.stat4Base = r.u32(at + 52, "stat 4 base");
    s.stat5 = r.u16(at + 56, "stat 5");
    s.stat5Base = r.u16(at + 58, "stat 5 base");
    s.stat6 = r.u16(at + 60, "stat 6");
    s.stat6Base = r.u16(at + 62, "stat 6 base");
    s.stat7 = r.u16(at + 64, "stat 7");
    s.stat7Base = r.u16(at + 66, "stat 7 base");
    s.stat8 = r.u16(at + 68, "stat 8");
    s.stat8Base = r.u16(at + 70, "stat 8 base");
    s.stat9 = r.u16(at + 72, "stat 9");
    s.stat9Base = r.u16(at + 74, "stat 9 base");
}

void ReadResistBlock(MsgReader& r, size_t at, SelfResistBlock& b) {
    for (size_t k = 0; k < b.base.size(); ++k) {
        b.base[k] = r.u16(at + 4 * k, "resistance base");
        b.current[k] = r.u16(at + 4 * k + 2, "resistance");
    }
}

}  // namespace

void DecodeSelfAppear(MsgReader& r, SelfAppearRecord& o) {
    // The whole length first: a short message fails before any field is taken.
    if (!r.ok() || r.size() < kSelfAppearLength) {
        r.Fail(r.size(), "own character");
        return;
    }
    DecodePlayerHead(r, o, 32);
    o.playerByte = r.u8(98, "player byte");
    o.level = r.u32(99, "level");
    o.experience = r.u64(103, "experience");
    o.experienceLow = r.u64(111, "experience lower bound");
    o.experienceHigh = r.u64(119, "experience upper bound");
    o.attribute51 = r.u8(127, "attribute 51");
    o.attribute49 = r.u32(128, "attribute 49");
    o.attribute50 = r.u32(132, "attribute 50");
    ReadStatBlock(r, 136, o.stats);
    o.keptValue = r.u32(212, "kept value");
    ReadResistBlock(r, 216, o.resist);
    o.attribute7 = r.u32(236, "attribute 7");
    o.attribute6 = r.u32(240, "attribute 6");
    o.characterId = r.u32(244, "character id");
    ReadBytes(r, 248, o.playerData, "player data");
    for (int k = 0; k < kSelfSkillCount; ++k) {
        size_t at = 248 + size_t(k) * kSelfSkillEntrySize;
        SelfSkillEntry& s = o.skills[size_t(k)];
        s.kind = r.u8(at, "skill kind");
        s.id = r.u16(at + 1, "skill id");
        s.value = r.u32(at + 5, "skill value");
        s.value2 = r.u32(at + 9, "skill second value");
        s.inUse = r.u8(at + 13, "skill in use") != 0;
    }
    ReadBytes(r, 752, o.playerData2, "second player data");
    ReadBytes(r, 1776, o.crownBlock, "crown block");
    o.equippedCrown = r.u32(1904, "equipped crown");
    o.weaponSet = r.u8(1908, "weapon set");
    ReadBytes(r, 1909, o.recipes, "recipes");
    o.returnStage = r.u32(2421, "return stage");
    o.value64Low = r.u32(2425, "player value");
    o.attribute52 = r.u32(2429, "attribute 52");
    o.secondPasswordSet = r.u8(2433, "second password set");
    o.playerByte2 = r.u8(2434, "player byte 2");
    o.recordedStage = r.u32(2435, "recorded stage");
    o.recordedX = r.u16(2439, "recorded x");
    o.recordedY = r.u16(2441, "recorded y");
    o.killBoardSecond = r.u32(2443, "kill board second");
    o.killBoardFirst = r.u32(2447, "kill board first");
    o.stageKind = r.u32(2451, "stage kind");
    o.globalMapFlag = r.u8(2456, "global map flag");
    o.guildId = r.u32(2460, "guild id");
}

void DecodeItemsAdd(MsgReader& r, ItemsAddRecord& o) {
    o.count = r.u32(2, "count");
    RecordWalk walk = r.walk(6, o.count, kLeadItemRecordLayout, "items");
    if (!r.ok()) return;
    o.records.reserve(walk.remaining());
    size_t offset = 0, size = 0;
    while (walk.Next(offset, size)) o.records.push_back({r.u8(offset - 1, "lead"), r.span(offset, size, "item")});
    // A walk that ended early has failed the reader; the records gathered are then not applied.
    if (r.ok() && o.records.size() != o.count) r.Fail(6, "items");
}

bool IsGameServerHost(std::string_view host) {
    if (host.empty() || host.size() > kMapChangeHostWidth) return false;
    char text[kMapChangeHostWidth + 1] = {};
    for (size_t k = 0; k < host.size(); ++k) {
        char c = host[k];
        if (c != '.' && (c < '0' || c > '9')) return false;
        text[k] = c;
    }
    in_addr address{};
    return inet_pton(AF_INET, text, &address) == 1;
}

void DecodeMapChange(MsgReader& r, MapChangeRecord& o) {
    o.mapId = r.u32(2, "map id");
    o.port = r.u16(6, "port");
    std::string_view host = r.name(kMapChangeHostAt, kMapChangeHostWidth, "host");
    o.entryValue = r.u32(24, "entry value");
    o.entryByte = r.u8(28, "entry byte");
    if (!r.ok() || host.empty()) return;
    if (!IsGameServerHost(host)) {
        r.Fail(kMapChangeHostAt, "host");
        return;
    }
    if (o.port == 0) {
        r.Fail(6, "port");
        return;
    }
    std::memcpy(o.host, host.data(), host.size());
    o.host[host.size()] = 0;
}

void DecodeStageInfo(MsgReader& r, StageInfoRecord& o) {
    o.mapValue = r.u32(2, "map value");
    o.hour = r.u8(6, "hour");
    o.effectKind = r.u8(7, "effect kind");
    o.effectValue = r.u8(8, "effect value");
    o.region = r.i32(9, "region");
}

void DecodeEnvironmentChange(MsgReader& r, EnvironmentChangeRecord& o) {
    o.kind = r.u8(2, "kind");
    switch (o.kind) {
        case 0: o.mapValue = r.u32(3, "map value"); break;
        case 1: o.hour = r.u8(3, "hour"); break;
        case 2:
            o.effectKind = r.u8(3, "effect kind");
            o.effectValue = r.u8(4, "effect value");
            break;
        case 3: o.region = r.i32(3, "region"); break;
        default: break;
    }
}
