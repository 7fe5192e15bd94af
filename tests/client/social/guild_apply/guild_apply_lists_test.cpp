// The guild-application lists: the six browsing pages with their capacities (5 applied guilds,
// 15 on every other page), pages made only by the whole list, entries without a guild id left
// out; the review list keeping at most 30 applicants with an id.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/social/guild_apply/guild_apply_lists.h"

namespace guild_apply_test {

// Writes the value low byte first: 1000 (0x3E8) becomes E8 03 00 00. The vector must already reach
// at + 4 bytes, since nothing is grown or checked here.
void PutApplyWord(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (size_t k = 0; k < 4; ++k) out[at + k] = uint8_t(v >> (8 * k));
}

// Entries of 56 bytes with the ids (and camps), or, paged, each led by its page.
std::vector<uint8_t> ApplyEntries(const std::vector<uint32_t>& ids, uint32_t camp = 1) {
    // The buffer starts as zeros, so every field except the id and the camp stays zero in each
    // entry.
    std::vector<uint8_t> out(ids.size() * GuildApplyEntry::kSize);
    for (size_t k = 0; k < ids.size(); ++k) {
        PutApplyWord(out, k * GuildApplyEntry::kSize, ids[k]);
        PutApplyWord(out, k * GuildApplyEntry::kSize + GuildApplyEntry::kCampAt, camp);
    }
    return out;
}
// Each record has the page in its first four bytes and the entry right after it, so the guild id,
// first in an entry, lands at offset 4.
std::vector<uint8_t> PagedEntries(const std::vector<std::pair<uint32_t, uint32_t>>& pageAndId) {
    std::vector<uint8_t> out;
    for (const auto& [page, id] : pageAndId) {
        std::vector<uint8_t> record(CGuildApplyList::kPagedRecordSize);
        PutApplyWord(record, 0, page);
        PutApplyWord(record, 4, id);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}
std::string PageIds(const CGuildApplyList& list, int page) {
    // A lookup with find leaves the map unchanged, where indexing would add the page. It also
    // keeps a page that does not exist ("none") apart from one without entries (an empty string).
    auto it = list.pages.find(page);
    if (it == list.pages.end()) return "none";
    std::string out;
    for (const GuildApplyEntry& e : it->second) out += (out.empty() ? "" : ",") + std::to_string(e.guildId);
    return out;
}

TEST(GuildApplyList, PagesHoldTheirCapacityAndOnlyTheSixExist) {
    CGuildApplyList list;
    list.SetPage(0, ApplyEntries({1}));
    EXPECT_EQ(PageIds(list, 0), "none") << "no page before the whole list arrived";
    // The whole list makes all six pages, even those without a record. A record with guild id 0 is
    // kept here, so page 0 reads "7,0", while a single page set later leaves such entries out.
    list.SetAll(PagedEntries({{0, 7}, {1, 7}, {5, 8}, {9, 10}, {0, 0}}));
    EXPECT_EQ(list.pages.size(), 6u);
    EXPECT_EQ(PageIds(list, 0), "7,0");
    EXPECT_EQ(PageIds(list, 1), "7");
    EXPECT_EQ(PageIds(list, 5), "8");
    EXPECT_EQ(PageIds(list, 9), "none") << "a record naming page 9 is dropped";

    struct Case {
        int page;
        std::vector<uint32_t> ids;
        std::string kept;
    };
    // Pages 6 and -1 lie just outside the valid 0 to 5. The last case for page 5 leaves five
    // entries there, which the adding and removing after the loop start from.
    const Case cases[] = {
        {2, {1, 0, 2}, "1,2"},
        // A whole page from the server is kept however long (the window shows 15).
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
        {5, {1, 2, 3, 4, 5, 6, 7}, "1,2,3,4,5,6,7"},
        {5, {1, 2, 3, 4, 5}, "1,2,3,4,5"},
        {6, {1}, "none"},
        {-1, {1}, "none"},
    };
    // The cases share one list, and each page set replaces what the page held: page 5 goes from
    // seven entries to five.
    for (const Case& c : cases) {
        list.SetPage(c.page, ApplyEntries(c.ids));
        EXPECT_EQ(PageIds(list, c.page), c.kept) << "page " << c.page;
    }
    // The capacity of five binds single additions, though a whole page of seven was accepted
    // above. The span points into a temporary vector, which lives until the end of the full
    // expression and so through the decoding.
    EXPECT_FALSE(list.AddEntry(5, GuildApplyEntry::Decode(std::span<const uint8_t, 56>(ApplyEntries({99}).data(), 56))))
        << "a sixth application is not added";
    EXPECT_EQ(PageIds(list, 5), "1,2,3,4,5");
    EXPECT_TRUE(list.RemoveEntry(5, 3));
    EXPECT_FALSE(list.RemoveEntry(5, 3));
    EXPECT_FALSE(list.RemoveEntry(8, 1));
    // Removing guild 3 made room, so the same guild now fits and goes to the end. Camp 4 instead
    // of the default 1 shows that the camp is decoded too.
    EXPECT_TRUE(list.AddEntry(5, GuildApplyEntry::Decode(std::span<const uint8_t, 56>(ApplyEntries({99}, 4).data(), 56))));
    EXPECT_EQ(PageIds(list, 5), "1,2,4,5,99");
    EXPECT_EQ(list.pages[5].back().camp, 4u);
}

TEST(GuildApplyReviewList, KeepsThirtyApplicantsWithAnIdAndRemovesTheFirstOfOne) {
    CGuildApplyReviewList review;
    std::vector<uint8_t> records(40 * GuildApplicant::kSize);
    // Records 3, 13, 23 and 33 get id 0. Up to record 32 there are 33 records, three of them
    // empty, which gives the 30 kept; the last one therefore has id 1032.
    for (uint32_t k = 0; k < 40; ++k) PutApplyWord(records, k * GuildApplicant::kSize, k % 10 == 3 ? 0 : 1000 + k);
    // Byte 4 of the second record is the first byte of its name; the zeros after it end the text.
    records[GuildApplicant::kSize + 4] = 'W';
    review.SetList(records);
    ASSERT_EQ(review.applicants.size(), 30u);
    EXPECT_EQ(review.applicants.front().id, 1000u);
    EXPECT_EQ(review.applicants[1].name, "W") << "the name is read from its field";
    EXPECT_EQ(review.applicants[3].id, 1004u) << "an empty record is skipped";
    EXPECT_EQ(review.applicants.back().id, 1032u);
    EXPECT_TRUE(review.Remove(1004));
    EXPECT_FALSE(review.Remove(1004));
    EXPECT_EQ(review.applicants.size(), 29u);
    // A new list replaces the 29 applicants still held, even when it brings none.
    review.SetList(std::vector<uint8_t>(GuildApplicant::kSize + 5));
    EXPECT_TRUE(review.applicants.empty()) << "a record of zeros and a cut one give an empty list";
}

}  // namespace guild_apply_test
