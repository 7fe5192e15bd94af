// The guild-application lists' records.
#include "client/social/guild_apply/guild_apply_lists.h"

#include <algorithm>

namespace {
uint32_t GuildApplyWord(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}
}  // namespace

GuildApplyEntry GuildApplyEntry::Decode(std::span<const uint8_t, kSize> record) {
    GuildApplyEntry e;
    std::copy(record.begin(), record.end(), e.bytes.begin());
    e.guildId = GuildApplyWord(record, 0);
    e.camp = GuildApplyWord(record, kCampAt);
    return e;
}

void CGuildApplyList::ResetPages() {
    pages.clear();
    for (int page = 0; page < kPages; ++page) ClearPage(page);
}

void CGuildApplyList::ClearPage(int page) {
    std::vector<GuildApplyEntry>& list = pages[page];
    list.clear();
    list.reserve(kPageCapacity);
}

bool CGuildApplyList::AddEntry(int page, const GuildApplyEntry& entry) {
    auto it = pages.find(page);
    if (it == pages.end() || it->second.size() >= Capacity(page)) return false;
    it->second.push_back(entry);
    return true;
}

bool CGuildApplyList::RemoveEntry(int page, uint32_t guildId) {
    auto it = pages.find(page);
    if (it == pages.end()) return false;
    auto& list = it->second;
    auto found = std::find_if(list.begin(), list.end(), [guildId](const GuildApplyEntry& e) { return e.guildId == guildId; });
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

void CGuildApplyList::SetAll(std::span<const uint8_t> pagedRecords) {
    ResetPages();
    for (size_t at = 0; at + kPagedRecordSize <= pagedRecords.size(); at += kPagedRecordSize) {
        const uint32_t page = GuildApplyWord(pagedRecords, at);
        if (!IsPage(page)) continue;
        AddEntry(int(page), GuildApplyEntry::Decode(pagedRecords.subspan(at + 4).first<GuildApplyEntry::kSize>()));
    }
}

void CGuildApplyList::SetPage(int page, std::span<const uint8_t> entries) {
    if (!IsPage(page) || !pages.count(page)) return;
    ClearPage(page);
    for (size_t at = 0; at + GuildApplyEntry::kSize <= entries.size(); at += GuildApplyEntry::kSize) {
        const GuildApplyEntry e = GuildApplyEntry::Decode(entries.subspan(at).first<GuildApplyEntry::kSize>());
        if (e.guildId != 0 && !AddEntry(page, e)) break;
    }
}

GuildApplicant GuildApplicant::Decode(std::span<const uint8_t, kSize> record) {
    GuildApplicant a;
    std::copy(record.begin(), record.end(), a.bytes.begin());
    a.id = GuildApplyWord(record, 0);
    return a;
}

void CGuildApplyReviewList::SetList(std::span<const uint8_t> records) {
    applicants.clear();
    for (size_t at = 0; at + GuildApplicant::kSize <= records.size() && applicants.size() < kCapacity;
         at += GuildApplicant::kSize) {
        const GuildApplicant a = GuildApplicant::Decode(records.subspan(at).first<GuildApplicant::kSize>());
        if (a.id != 0) applicants.push_back(a);
    }
}

bool CGuildApplyReviewList::Remove(uint32_t applicantId) {
    auto found = std::find_if(applicants.begin(), applicants.end(),
                              [applicantId](const GuildApplicant& a) { return a.id == applicantId; });
    if (found == applicants.end()) return false;
    applicants.erase(found);
    return true;
}
