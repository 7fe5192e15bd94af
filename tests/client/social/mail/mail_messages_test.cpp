// The mail messages as the local server encodes them, dispatched into a stage proc with the real
// social records: headers, bodies and deletions in the inbox, text placeholders, masked
// subjects and bodies, the system lines, messages whose counts or lengths run past their end
// (dropped whole), system-mail JSON of every shape, and every strict prefix of every sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/social/mail/mail_store.h"
#include "client/social/stage/social_records.h"
#include "client/social/words/word_filter.h"
#include "client/ui/wnd/game_services.h"
#include "tests/client/stage/support/feature_fixture.h"
#include "tests/client/stage/support/prefix_sweep.h"

namespace {

namespace ts = testing_support;
using stage_test::EncodeServerMessage;

// The texts tagged with their own id let a failed comparison name the string that was shown. 993
// and 4300 are ordinary words because mail headers refer to them through STRING#$_ID$
// placeholders, and the ones with %s take the player name from the message.
const std::map<int64_t, std::string> kMailMessageTexts = {
    {212, "Saved:"},        {217, "T217 sent"},      {218, "T218 no player %s"}, {219, "T219 %s is full"},
    {220, "T220 %s refuses"}, {221, "T221 failed"},  {222, "T222 nearly full"}, {223, "T223 unreadable"},
    {758, "T758 failed"},   {993, "Town Crier"},     {3823, "T3823 items"},      {3985, "T3985"},
    {3986, "T3986"},        {3987, "T3987"},         {3988, "T3988"},            {1612, "T1612"},
    {4300, "From the Mayor"},
};

// A mail header entry of message 60 as JSON values.
std::string Entry(uint32_t id, const std::string& sender, const std::string& subject, uint32_t flags = 0) {
    // Sender and subject go into the JSON unescaped, so a caller must not pass quotes or
    // backslashes that are not already escaped.
    return "{\"mail_id\": " + std::to_string(id) + ", \"sender\": \"" + sender + "\", \"subject\": \"" + subject +
           "\", \"send_time\": 1772713800, \"flags\": " + std::to_string(flags) + "}";
}
// Joins ready-made entries with commas and gives no record count. Tests that need a count that
// disagrees with the records write the JSON by hand.
std::string List(const std::vector<std::string>& entries, int pending = 0) {
    std::string records;
    for (const std::string& e : entries) records += (records.empty() ? "" : ", ") + e;
    return "{\"pending\": " + std::to_string(pending) + ", \"records\": [" + records + "]}";
}

// Each test encodes JSON values into a server message, hands it to f_.Receive and then looks at
// two results: the records in the store and the system lines the player would see.
class MailMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(f_.LoadStrings(kMailMessageTexts));
        // System lines are kept where the test can read them.
        SetUiWindowLogic(nullptr);
        // Tests compare the complete list of lines, so one left from before the test would fail
        // its first comparison.
        ClearSystemMessages();
    }
    // The word filter is loaded through a free function and is not part of f_, so it has to be
    // freed here or its words could mask texts in a later test.
    void TearDown() override { FreeWordFilter(); }
    CMailStore& store() { return f_.social().mail; }
    // Reading also empties the list, so each call returns just the lines since the last one. A
    // second call right after the first gives nothing.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const SystemMessage& m : GetSystemMessages()) out.push_back(m.text);
        ClearSystemMessages();
        return out;
    }
    // The whole inbox as text: a change anywhere shows.
    std::string Inbox() {
        // Attachments are written as hex and a missing body as "no body", so an empty body
        // ("body:") and an absent one give different texts. The records are in inbox order, so a
        // reordering shows too.
        std::string text;
        for (const MailRecord& r : store().inbox()) {
            text += std::to_string(r.MailId) + "/" + std::to_string(r.IsSystem) + " " + r.Sender + " | " + r.Subject +
                    " | " + std::to_string(r.SendTime) + " " + std::to_string(r.MailFlags) + " " +
                    std::to_string(r.AttachLength) + " " + std::to_string(r.ExpireTime) + " [" +
                    ts::Hex(r.Attachments) + "] " + (r.Body ? "body:" + *r.Body : "no body") + " url:" + r.MailUrl + "\n";
        }
        return text;
    }

    stage_test::FeatureFixture f_;
};

TEST_F(MailMessages, HeadersBodiesAndDeletionsFromTheLocalServer) {
    f_.Receive(EncodeServerMessage(60, List({Entry(101, "Juna", "Tea"), Entry(5, "STRING#$_ID$993", "STRING#$_ID$4300")})));
    // This entry has no sender. The record is still expected to show "System", while its subject
    // placeholder is resolved just as in player mail.
    f_.Receive(EncodeServerMessage(415, R"({"records": [{"mail_id": 5, "subject": "STRING#$_ID$4300", "send_time": 9}]})"));
    ASSERT_EQ(store().inbox().size(), 3u) << "a normal and a system mail of one id are two records";
    EXPECT_STREQ(store().FindMail({5, 0})->Sender, "Town Crier");
    EXPECT_STREQ(store().FindMail({5, 0})->Subject, "From the Mayor");
    EXPECT_STREQ(store().FindMail({5, 1})->Sender, "System");
    EXPECT_STREQ(store().FindMail({5, 1})->Subject, "From the Mayor");
    EXPECT_TRUE(store().HasUnreadMail());

    // The attachments are given in hex: sixteen digits are eight bytes, hence the AttachLength of
    // 8 below. The header came with flags 0, so the read flag can only come from this message.
    f_.Receive(EncodeServerMessage(61, R"({"result": 0, "mail_id": 101, "attachments": "0100000002000000", "body": "Come at five."})"));
    // The pointer is read again after the next header message, so the test relies on a mail that
    // is listed again being updated in place, without its record moving in memory.
    const MailRecord* tea = store().FindMail({101, 0});
    ASSERT_NE(tea, nullptr);
    EXPECT_EQ(*tea->Body, "Come at five.");
    EXPECT_EQ(ts::Hex(tea->Attachments), "0100000002000000");
    EXPECT_EQ(tea->AttachLength, 8);
    EXPECT_TRUE(tea->MailFlags & kMailRead);

    // Listed again: the header changes, body and attachments stay.
    f_.Receive(EncodeServerMessage(60, List({Entry(101, "Juna", "Tea again", kMailProtected)})));
    EXPECT_STREQ(tea->Subject, "Tea again");
    // The flags are compared for equality: the new header replaces them as a whole and nothing is
    // merged in from before.
    EXPECT_EQ(tea->MailFlags, kMailProtected);
    EXPECT_EQ(*tea->Body, "Come at five.");
    EXPECT_EQ(store().inbox().size(), 3u);

    // Message 62 removes from the player mails and 418 from the system mails. Both kinds hold an
    // id 5 at this point, and only the system one may go.
    f_.Receive(EncodeServerMessage(62, R"({"mail_id": 101, "result": 0})"));
    f_.Receive(EncodeServerMessage(418, R"({"mail_id": 5, "result": 0})"));
    ASSERT_EQ(store().inbox().size(), 1u);
    EXPECT_EQ(store().inbox()[0].IsSystem, 0);
    // With the other two records removed, the survivor sits at position 0, and the index used for
    // lookups has to agree with that.
    EXPECT_EQ(store().IndexOf({5, 0}), 0);
    // Id 77 is not in the inbox and is passed over, while id 5 in the same message is still
    // removed.
    f_.Receive(EncodeServerMessage(388, R"({"records": [{"mail_id": 5}, {"mail_id": 77}]})"));
    EXPECT_TRUE(store().inbox().empty());
    EXPECT_FALSE(store().HasUnreadMail());
}

TEST_F(MailMessages, SubjectsAndBodiesOfPlayerMailAreMasked) {
    // The words are reached in two steps: system.xml names words.xml, and only the latter holds
    // the word.
    f_.WriteFile("words.xml", R"(<root><filter text="snork"/></root>)");
    f_.WriteFile("system.xml", R"(<root><filter load="words.xml"/></root>)");
    ASSERT_TRUE(LoadWordFilter("system.xml", 0));
    f_.Receive(EncodeServerMessage(60, List({Entry(1, "Juna", "You SNORK")})));
    f_.Receive(EncodeServerMessage(61, R"({"result": 0, "mail_id": 1, "body": "snork snork /c#ff0000"})"));
    f_.Receive(EncodeServerMessage(387, R"({"result": 0, "mail_id": 2, "sender": "Ivo", "subject": "snorkel"})"));
    // Case does not matter to the filter, and each masked character becomes one question mark: the
    // five letters of SNORK give five.
    EXPECT_STREQ(store().FindMail({1, 0})->Subject, "You ?????");
    // The three characters /c# that start a colour code are masked as well, one question mark
    // each, so the code loses its effect and ff0000 stays as plain text.
    EXPECT_EQ(*store().FindMail({1, 0})->Body, "????? ????? ???ff0000");
    // A word is also masked at the start of a longer one: snorkel keeps its last two letters.
    EXPECT_STREQ(store().FindMail({2, 0})->Subject, "?????el");
    // System mail is not filtered.
    f_.Receive(EncodeServerMessage(415, R"({"records": [{"mail_id": 3, "subject": "snork"}]})"));
    EXPECT_STREQ(store().FindMail({3, 1})->Subject, "snork");
}

TEST_F(MailMessages, SystemLinesOfResultsAndNotices) {
    // Each case gives the message id, its values and the exact lines expected, where an empty list
    // means silence. The name "%s%n" must come out unchanged, which shows that a name is inserted
    // as text and never read as a format. For 419, codes 1 and 6 share a line and 7 falls to the
    // general failure. For 387, a pending count of 3 warns and 0 does not.
    struct Case {
        int id;
        const char* values;
        std::vector<std::string> lines;
    } cases[] = {
        {59, R"({"result": 0, "name": "Juna"})", {"T217 sent"}},
        {59, R"({"result": 1, "name": "Juna"})", {"T218 no player Juna"}},
        {59, R"({"result": 2, "name": "Juna"})", {"T219 Juna is full"}},
        {59, R"({"result": 3, "name": "%s%n"})", {"T220 %s%n refuses"}},
        {59, R"({"result": 4, "name": "Juna"})", {"T221 failed"}},
        {386, R"({"result": 0})", {}},
        {386, R"({"result": 21})", {"T3823 items"}},
        {386, R"({"result": 5})", {"T758 failed"}},
        {417, R"({"result": 21, "mail_id": 1})", {"T3823 items"}},
        {417, R"({"result": 1, "mail_id": 1})", {"T758 failed"}},
        {419, R"({"code": 0})", {}},
        {419, R"({"code": 1})", {"T3985"}},
        {419, R"({"code": 2})", {"T3988"}},
        {419, R"({"code": 3})", {"T3986"}},
        {419, R"({"code": 4})", {"T3987"}},
        {419, R"({"code": 5})", {"T1612"}},
        {419, R"({"code": 6})", {"T3985"}},
        {419, R"({"code": 7})", {"T758 failed"}},
        {387, R"({"result": 0, "pending": 3, "mail_id": 9})", {"T222 nearly full"}},
        {387, R"({"result": 0, "pending": 0, "mail_id": 9})", {}},
        {416, R"({"result": 1, "mail_id": 9, "json": "{}"})", {"T223 unreadable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.values);
        f_.Receive(EncodeServerMessage(c.id, c.values));
        EXPECT_EQ(Lines(), c.lines);
    }
    // The clock moves on first, so the tick stored by the earlier successful send cannot pass for
    // the one expected here.
    f_.clock().Advance(5000);
    f_.Receive(EncodeServerMessage(59, R"({"result": 0})"));
    EXPECT_EQ(store().lastSendTick, ClockTickCount());
}

TEST_F(MailMessages, NinetyHeadersWarnThatTheMailboxIsNearlyFull) {
    // The two counts lie on either side of the limit. After the first round the inbox holds 89
    // player mails and 89 system mails, 178 in all, and still no line appears, so the limit is not
    // counted over the whole inbox.
    for (int count : {89, 90}) {
        SCOPED_TRACE(count);
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i) entries.push_back(Entry(1000 + i, "a", "s"));
        f_.Receive(EncodeServerMessage(60, List(entries)));
        EXPECT_EQ(Lines(), count >= 90 ? std::vector<std::string>{"T222 nearly full"} : std::vector<std::string>{});
        std::string records;
        for (int i = 0; i < count; ++i) records += std::string(i ? ", " : "") + "{\"mail_id\": " + std::to_string(i) + "}";
        f_.Receive(EncodeServerMessage(415, "{\"records\": [" + records + "]}"));
        EXPECT_EQ(Lines(), count >= 90 ? std::vector<std::string>{"T222 nearly full"} : std::vector<std::string>{});
    }
}

TEST_F(MailMessages, CountsAndLengthsPastTheEndDropTheWholeMessage) {
    // Both kinds of mail are present and share id 1, so a message applied to the wrong kind would
    // show in the comparison as well.
    f_.Receive(EncodeServerMessage(60, List({Entry(1, "Juna", "kept"), Entry(2, "Ivo", "kept")})));
    f_.Receive(EncodeServerMessage(415, R"({"records": [{"mail_id": 1, "subject": "kept"}]})"));
    const std::string before = Inbox();
    // The explicit count, length and attach_length values contradict the data beside them. In the
    // header case one complete entry is new and the other changes mail 1, so applying even the
    // part that is present would alter the inbox.
    struct Case {
        int id;
        std::string values;
    } cases[] = {
        // The attachment length runs past the message.
        {61, R"({"result": 0, "mail_id": 1, "attach_length": 500, "attachments": "0102", "body": "x"})"},
        // The JSON length runs past the message.
        {416, R"({"result": 0, "mail_id": 1, "length": 400, "json": "{\"content\": \"x\"}"})"},
        // 1,000 ids announced, 8 present.
        {388, R"({"count": 1000, "records": [{"mail_id": 1}, {"mail_id": 2}, {"mail_id": 3}, {"mail_id": 4},
                  {"mail_id": 5}, {"mail_id": 6}, {"mail_id": 7}, {"mail_id": 8}]})"},
        // Three headers announced, two present.
        {60, "{\"count\": 3, \"records\": [" + Entry(3, "a", "new") + ", " + Entry(1, "a", "changed") + "]}"},
        {415, R"({"count": 2, "records": [{"mail_id": 1, "subject": "changed"}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        f_.Receive(EncodeServerMessage(c.id, c.values));
        EXPECT_EQ(Inbox(), before);
        // Dropping is silent: a JSON length past the end gives no "unreadable" line, unlike
        // complete text that fails to parse.
        EXPECT_EQ(Lines(), std::vector<std::string>{});
    }
}

TEST_F(MailMessages, SystemMailJsonOfEveryShape) {
    f_.Receive(EncodeServerMessage(415, R"({"records": [{"mail_id": 7, "subject": "Gift"}]})"));
    ASSERT_TRUE(f_.LoadStrings({{4400, "Reward for %s"}}));
    // Only the value of "attach" is stored, written out again without spaces and with its keys
    // sorted, so {"itemid": 9, "count": 2} becomes {"count":2,"itemid":9}. Content may itself be
    // JSON with the header "pm", whose %s is filled from params. Nesting thousands of levels deep
    // must be reported as unreadable like any other bad text, even inside a proper object.
    struct Case {
        const char* what;
        std::string json;
        std::string attachments;  // as text, without the terminator; "-" when none stored
        std::string body;
        std::string url;
        std::vector<std::string> lines;
    } cases[] = {
        {"an array of items", R"({"attach": [{"itemid": 2001, "count": 1}, {"id": 3001, "count": 5}], "content": "Thanks", "url": "https://example.org/a"})",
         R"([{"count":1,"itemid":2001},{"count":5,"id":3001}])", "Thanks", "https://example.org/a", {}},
        {"an object", R"({"attach": {"itemid": 9, "count": 2}})", R"({"count":2,"itemid":9})", "", "", {}},
        {"no attachments, no content", R"({"url": "https://example.org/b"})", "-", "", "https://example.org/b", {}},
        {"a parameterised content",
         R"({"content": "{\"header\":\"pm\",\"type\":1,\"content\":\"Thanks, %s!\",\"params\":[{\"index\":0,\"type\":1,\"value\":\"Brin\"}]}"})",
         "-", "Thanks, Brin!", "", {}},
        {"not JSON", "{\"content\": ", "-", "", "", {"T223 unreadable"}},
        {"not an object", "[1, 2]", "-", "", "", {"T223 unreadable"}},
        {"nested 10,000 deep", std::string(10000, '[') + std::string(10000, ']'), "-", "", "", {"T223 unreadable"}},
        {"an object nested deeply", "{\"attach\": " + std::string(5000, '[') + std::string(5000, ']') + "}", "-", "", "",
         {"T223 unreadable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record anew each time: what an earlier case stored does not hide a missing one.
        f_.Receive(EncodeServerMessage(418, R"({"result": 0, "mail_id": 7})"));
        f_.Receive(EncodeServerMessage(415, R"({"records": [{"mail_id": 7, "subject": "Gift"}]})"));
        std::string values = "{\"result\": 0, \"mail_id\": 7, \"json\": \"";
        // The JSON under test travels as a string inside the message's own JSON, so its quotes and
        // backslashes are escaped once more. A \" in the parameterised case becomes \\\" here.
        for (char ch : c.json) values += ch == '"' ? std::string("\\\"") : ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        values += "\"}";
        f_.Receive(EncodeServerMessage(416, values));
        const MailRecord* r = f_.social().mail.FindMail({7, 1});
        ASSERT_NE(r, nullptr);
        if (c.attachments == "-") {
            EXPECT_TRUE(r->Attachments.empty());
        } else {
            ASSERT_FALSE(r->Attachments.empty());
            EXPECT_EQ(r->Attachments.back(), 0) << "kept with a terminator";
            EXPECT_EQ(std::string(r->Attachments.begin(), r->Attachments.end() - 1), c.attachments);
            // The length leaves out the terminator: {"count":2,"itemid":9} gives 22, while the
            // vector holds 23 bytes.
            EXPECT_EQ(r->AttachLength, c.attachments.size());
        }
        EXPECT_EQ(r->Body.value_or("(none)"), c.lines.empty() ? c.body : "(none)");
        EXPECT_EQ(r->MailUrl, c.url);
        EXPECT_EQ(Lines(), c.lines);
    }
}

TEST_F(MailMessages, ServerMessagesActOnTheInboxWhileTheSentBoxIsShown) {
    // The sent mails get ids 1 and 2, the same as the inbox mails received below, so a lookup by
    // id in the wrong box would find a record and change it.
    for (uint32_t id : {1, 2}) {
        MailRecord& r = store().sentBox().emplace_back();
        r.MailId = id;
        std::snprintf(r.Sender, sizeof r.Sender, "Juna%u", id);
        std::snprintf(r.Subject, sizeof r.Subject, "sent %u", id);
        r.Body = "sent body";
        r.archiveFile = "Juna_260305_0" + std::to_string(id) + ".xml";
    }
    // This is a copy, so later changes to the box cannot reach it.
    const std::vector<MailRecord> sent = store().sentBox();
    ASSERT_TRUE(f_.Run("MAIL_CUR_PAGE = 2"));
    f_.Receive(EncodeServerMessage(60, List({Entry(1, "Brin", "inbox one"), Entry(2, "Brin", "inbox two")})));
    f_.Receive(EncodeServerMessage(61, R"({"result": 0, "mail_id": 2, "body": "inbox body"})"));
    // Listing mail 2 again after its body arrived covers the update of an existing record, not
    // just the adding of new ones.
    f_.Receive(EncodeServerMessage(60, List({Entry(2, "Brin", "inbox two again")})));
    ASSERT_EQ(store().sentBox().size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const MailRecord& a = store().sentBox()[i];
        const MailRecord& b = sent[i];
        EXPECT_EQ(a.MailId, b.MailId);
        EXPECT_STREQ(a.Sender, b.Sender);
        EXPECT_STREQ(a.Subject, b.Subject);
        EXPECT_EQ(a.SendTime, b.SendTime);
        EXPECT_EQ(a.MailFlags, b.MailFlags);
        EXPECT_EQ(a.Body, b.Body);
        EXPECT_EQ(a.archiveFile, b.archiveFile);
    }
    ASSERT_EQ(store().inbox().size(), 2u);
    // Four records exist in the two boxes, but the index counts the inbox's two only.
    EXPECT_EQ(store().IndexSize(), 2u);
    EXPECT_STREQ(store().FindMail({2, 0})->Subject, "inbox two again");
    EXPECT_EQ(*store().FindMail({2, 0})->Body, "inbox body");
}

// Every strict prefix of every mail sample changes nothing; the whole samples do.
TEST(MailMessagePrefixes, ChangeNothing) {
    // Has to come before the harness is built, so that its stage holds the real SocialRecords. The
    // cast below checks this.
    RegisterSocialStageRecords();
    {
        // The harness lives in an inner block so that it is gone before the registration is
        // withdrawn at the end.
        stage_test::StageHarness h;
        auto* social = dynamic_cast<SocialRecords*>(&h.stage().social());
        ASSERT_NE(social, nullptr);
        // Also covers the pending count and the refresh flag, which a cut message could change
        // without touching any record.
        const auto snapshot = [&] {
            std::string text = "pending " + std::to_string(social->mail.pending) + " refresh " +
                               std::to_string(social->mail.refreshNeeded) + "\n";
            for (const MailRecord& r : social->mail.inbox())
                text += std::to_string(r.MailId) + "/" + std::to_string(r.IsSystem) + " " + r.Sender + " " + r.Subject +
                        " " + std::to_string(r.MailFlags) + " " + std::to_string(r.Attachments.size()) + " " +
                        r.Body.value_or("-") + " " + r.MailUrl + "\n";
            return text;
        };
        // Cleared first, so that finding it set after the sweep proves the samples had an effect.
        // Without that check, a sweep in which nothing was ever applied would pass too.
        social->mail.refreshNeeded = false;
        const int ids[] = {59, 60, 61, 62, 63, 65, 386, 387, 388, 414, 415, 416, 417, 418, 419};
        stage_test::SweepMessagePrefixes(h, ids, snapshot);
        EXPECT_TRUE(social->mail.refreshNeeded) << "the whole samples were applied";
    }
    RegisterSocialRecords(nullptr);
}

}  // namespace
