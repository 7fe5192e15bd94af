// The mail store: keys of normal and system mail, headers listed again, deletions that move the
// last record, the setters, names cut in whole characters, and a long random run of headers and
// deletions held against a plain map of the mails.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "client/social/mail/mail_store.h"
#include "engine/charset/charset.h"

namespace {

// The last argument of AddOrUpdateMail is the system flag, and it is part of the key: {5, 0} and
// {5, 1} are separate records. Deleting one must leave the other findable under the same id.
TEST(MailStore, ANormalAndASystemMailOfOneIdAreTwoRecords) {
    CMailStore store;
    store.AddOrUpdateMail(5, "Brin", "hello", 100, 0, 0, 0, 0);
    store.AddOrUpdateMail(5, "System", "reward", 200, 0, 0, 0, 1);
    ASSERT_EQ(store.inbox().size(), 2u);
    ASSERT_NE(store.FindMail({5, 0}), nullptr);
    ASSERT_NE(store.FindMail({5, 1}), nullptr);
    EXPECT_STREQ(store.FindMail({5, 0})->Subject, "hello");
    EXPECT_STREQ(store.FindMail({5, 1})->Subject, "reward");
    EXPECT_TRUE(store.DeleteMail({5, 1}));
    EXPECT_EQ(store.FindMail({5, 1}), nullptr);
    EXPECT_STREQ(store.FindMail({5, 0})->Subject, "hello");
}

TEST(MailStore, ListingAMailAgainUpdatesItsHeaderAndKeepsWhatWasFetched) {
    CMailStore store;
    // Sixteen bytes, to match the attachment length of 16 given in the first listing below.
    const uint8_t items[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    for (uint8_t system : {0, 1}) {
        SCOPED_TRACE(int(system));
        store.AddOrUpdateMail(9, "Brin", "first", 100, 0, 16, 50, system);
        ASSERT_TRUE(store.SetMailBody(9, "the body", system));
        ASSERT_TRUE(store.SetMailAttachments(9, items, 16, system));
        ASSERT_TRUE(store.SetMailUrl(9, "https://example.org/m", system));
        // The time is above the largest signed 32-bit value, so widening it through a signed int
        // would give a negative SendTime. The new attachment length of 8 does not shorten the 16
        // bytes already fetched.
        MailRecord& r = store.AddOrUpdateMail(9, "Ivo", "second", 0xFFFFFFF0u, kMailProtected, 8, 60, system);
        EXPECT_STREQ(r.Sender, "Ivo");
        EXPECT_STREQ(r.Subject, "second");
        EXPECT_EQ(r.SendTime, int64_t{0xFFFFFFF0}) << "the high half stays 0";
        EXPECT_EQ(r.MailFlags, kMailProtected);
        EXPECT_EQ(r.AttachLength, 8);
        EXPECT_EQ(r.ExpireTime, 60);
        ASSERT_TRUE(r.Body.has_value());
        EXPECT_EQ(*r.Body, "the body");
        // The 16 bytes set above stay as they are for normal mail; for system mail one more byte
        // follows them, which makes 17.
        EXPECT_EQ(r.Attachments.size(), system ? 17u : 16u) << "system attachments keep a terminator";
        EXPECT_EQ(r.MailUrl, system ? "https://example.org/m" : "") << "only normal mail loses its address";
    }
    EXPECT_EQ(store.inbox().size(), 2u);
    EXPECT_FALSE(store.SetMailBody(10, "nobody's", 0)) << "a body for a mail not stored is dropped";
    EXPECT_EQ(store.inbox().size(), 2u);
}

// Deletion fills the gap with the last record instead of shifting the rest. Deleting 2 from 1, 2,
// 3, 4 puts 4 in the second place and gives 1, 4, 3, so a position held across a deletion may name
// another mail.
TEST(MailStore, DeletingMovesTheLastRecordIntoThePlace) {
    struct Case {
        uint32_t deleted;
        std::vector<uint32_t> order;  // ids in the inbox afterwards
    } cases[] = {
        {4, {1, 2, 3}},  // the last: the others stay where they were
        {2, {1, 4, 3}},  // an earlier one: the last takes its place
        {1, {4, 2, 3}},
        {7, {1, 2, 3, 4}},  // not stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        CMailStore store;
        for (uint32_t id : {1, 2, 3, 4}) store.AddOrUpdateMail(id, "a", "s", 0, 0, 0, 0, 0);
        // Ids 1 to 4 are stored, so the comparison is the expected result: true for those, false
        // for 7.
        EXPECT_EQ(store.DeleteMail({c.deleted, 0}), c.deleted <= 4);
        std::vector<uint32_t> order;
        for (const MailRecord& r : store.inbox()) order.push_back(r.MailId);
        EXPECT_EQ(order, c.order);
        // The moved record needs its index entry rewritten: after deleting 2, id 4 must be found
        // at 1 and no longer at 3.
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(store.IndexOf({order[i], 0}), static_cast<int>(i));
        // A stale entry for the deleted key would not show in the lookups above, but it would make
        // the index larger than the inbox.
        EXPECT_EQ(store.IndexSize(), order.size());
    }
}

TEST(MailStore, SentBoxPagesFindAndDeleteByIdOnly) {
    CMailStore store;
    for (uint32_t id : {1, 2, 3}) {
        // Sent records are appended directly, with only the id filled in; they do not pass through
        // AddOrUpdateMail.
        MailRecord& r = store.sentBox().emplace_back();
        r.MailId = id;
    }
    store.AddOrUpdateMail(2, "Brin", "inbox", 0, 0, 0, 0, 0);
    // The key asks for a system mail and still finds the record, since the system flag is ignored
    // on this page. Comparing addresses proves that the sent record came back and not the inbox
    // mail of the same id.
    EXPECT_EQ(store.FindMail({2, 1}, kMailPageSentBox), &store.sentBox()[1]);
    EXPECT_TRUE(store.SetMailBody(3, "kept", 0, kMailPageSentBox));
    EXPECT_TRUE(store.DeleteMail({1, 0}, kMailPageSentBox));
    ASSERT_EQ(store.sentBox().size(), 2u);
    // Record 3 was last and moved into the place of 1, and its body must move with it.
    EXPECT_EQ(store.sentBox()[0].MailId, 3u);
    EXPECT_EQ(*store.sentBox()[0].Body, "kept");
    EXPECT_EQ(store.inbox().size(), 1u);
    EXPECT_FALSE(store.inbox()[0].Body.has_value());
}

TEST(MailStore, NamesAreCutInWholeCharacters) {
    // The character set is global, so the old one is put back at the end for the tests that
    // follow.
    const int kind = CharSetGetKind();
    CharSetSelect(kCharSetBig5);
    CMailStore store;
    // 31 letters and a Big5 character: 33 bytes, the character does not fit in 32.
    const std::string sender = std::string(31, 's') + "\xA4\x40";
    // 63 letters and a two-byte character make 65 bytes, one too many for 64; the whole character
    // is dropped, not half of it.
    const std::string subject = std::string(63, 't') + "\xA4\x40";
    const MailRecord& r = store.AddOrUpdateMail(1, sender.c_str(), subject.c_str(), 0, 0, 0, 0, 0);
    EXPECT_EQ(std::string(r.Sender), std::string(31, 's'));
    EXPECT_EQ(std::string(r.Subject), std::string(63, 't'));
    CharSetSelect(kind);
}

TEST(MailStore, UnreadMailIsAnInboxMailWithoutItsBody) {
    CMailStore store;
    EXPECT_FALSE(store.HasUnreadMail());
    // The read flag is enough to count as read, even though this mail has no body.
    store.AddOrUpdateMail(1, "a", "s", 0, kMailRead, 0, 0, 0);
    EXPECT_FALSE(store.HasUnreadMail());
    store.AddOrUpdateMail(2, "a", "s", 0, 0, 0, 0, 1);
    EXPECT_TRUE(store.HasUnreadMail());
    store.SetMailBody(2, "{}", 1);
    EXPECT_FALSE(store.HasUnreadMail());
    // This record has neither a body nor the read flag, so it would count as unread if the sent
    // box were searched.
    store.sentBox().emplace_back();
    EXPECT_FALSE(store.HasUnreadMail()) << "the sent box does not count";
}

// Headers and deletions at random against a map of key to subject: the index and the records
// always agree, with no key twice.
TEST(MailStore, ARandomRunAgreesWithAMapOfTheMails) {
    // The fixed seed repeats the same run each time, so a failing step can be reproduced.
    std::mt19937 rng(167);
    CMailStore store;
    std::map<MailKey, std::string> model;
    for (int step = 0; step < 20000; ++step) {
        // 40 ids and two flags give 80 keys, few enough that 20000 steps often list a stored mail
        // again or delete one. Braces evaluate left to right, so the id is drawn before the flag.
        const MailKey key{static_cast<uint32_t>(rng() % 40), static_cast<uint8_t>(rng() % 2)};
        if (rng() % 3 == 0) {
            // Both sides delete in this one line: the store must report true exactly when the map
            // held the key.
            EXPECT_EQ(store.DeleteMail(key), model.erase(key) == 1);
        } else {
            const std::string subject = "s" + std::to_string(step);
            store.AddOrUpdateMail(key.MailId, "a", subject.c_str(), 0, 0, 0, 0, key.IsSystem);
            model[key] = subject;
        }
        // The full comparison walks all mails, so it runs on every 97th step, starting with step
        // 0.
        if (step % 97 != 0) continue;
        ASSERT_EQ(store.inbox().size(), model.size());
        // Equal sizes together with every map key being found below leave no room for extra or
        // doubled records.
        ASSERT_EQ(store.IndexSize(), model.size());
        for (const auto& [k, subject] : model) {
            const MailRecord* r = store.FindMail(k);
            ASSERT_NE(r, nullptr);
            ASSERT_EQ(r->Subject, subject);
            ASSERT_EQ(r->MailId, k.MailId);
            ASSERT_EQ(r->IsSystem, k.IsSystem);
        }
    }
}

}  // namespace
